// Memory checks on mapped, read-only and unmapped pages.
#include <afx.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

class ValidAddressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // Three pages: read-write, read-only, then unmapped.
    void* p = mmap(nullptr, page_ * 3, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(MAP_FAILED, p);
    base_ = static_cast<char*>(p);
    ASSERT_EQ(0, mprotect(base_ + page_, page_, PROT_READ));
    ASSERT_EQ(0, munmap(base_ + 2 * page_, page_));
  }
  void TearDown() override { munmap(base_, page_ * 2); }

  size_t page_ = 0;
  char* base_ = nullptr;
};

TEST_F(ValidAddressTest, NullIsNeverValid) {
  EXPECT_FALSE(AfxIsValidAddress(nullptr, 1, FALSE));
  EXPECT_FALSE(AfxIsValidAddress(nullptr, 0, FALSE));
  EXPECT_FALSE(AfxIsValidString(static_cast<LPCWSTR>(nullptr)));
}

TEST_F(ValidAddressTest, UnmappedMemoryIsRejectedWithoutFaulting) {
  char* unmapped = base_ + 2 * page_;
  EXPECT_FALSE(AfxIsValidAddress(unmapped, 1, FALSE));
  EXPECT_FALSE(AfxIsValidAddress(reinterpret_cast<void*>(0xCDCDCDCDCDCDCDCDull), 8, FALSE));
  // A range that starts readable and runs into the hole.
  EXPECT_FALSE(AfxIsValidAddress(base_ + 2 * page_ - 4, 8, FALSE));
  EXPECT_TRUE(AfxIsValidAddress(base_ + 2 * page_ - 4, 4, FALSE));
}

TEST_F(ValidAddressTest, ReadOnlyPagesAreValidForReadingOnly) {
  char* ro = base_ + page_;
  EXPECT_TRUE(AfxIsValidAddress(ro, 16, FALSE));
  EXPECT_FALSE(AfxIsValidAddress(ro, 16, TRUE));
  EXPECT_TRUE(AfxIsValidAddress(base_, page_, TRUE));
  EXPECT_FALSE(AfxIsValidAddress(base_, page_ + 1, TRUE));
  int local = 0;
  EXPECT_TRUE(AfxIsValidAddress(&local, sizeof(local)));
}

TEST_F(ValidAddressTest, StringsMustBeTerminatedInsideReadableMemory) {
  // A wide string that ends exactly at the hole, with and without terminator.
  wchar_t* end = reinterpret_cast<wchar_t*>(base_ + page_ + page_) - 3;
  // The read-only page was writable before; write through the first page's mapping.
  ASSERT_EQ(0, mprotect(base_ + page_, page_, PROT_READ | PROT_WRITE));
  end[0] = L'a';
  end[1] = L'b';
  end[2] = L'\0';
  EXPECT_TRUE(AfxIsValidString(end));
  end[2] = L'c';
  EXPECT_FALSE(AfxIsValidString(end));
  EXPECT_TRUE(AfxIsValidString(end, 3));
  EXPECT_FALSE(AfxIsValidString(end, 4));
  const char* narrow = "narrow";
  EXPECT_TRUE(AfxIsValidString(narrow));
}

TEST_F(ValidAddressTest, HeapObjectsAndStringsAreValidUntilTheirPagesGo) {
  auto small = std::make_unique<char[]>(64);
  EXPECT_TRUE(AfxIsValidAddress(small.get(), 64, FALSE));
  EXPECT_TRUE(AfxIsValidAddress(small.get(), 64, TRUE));
  std::wstring text(40, L'x');
  EXPECT_TRUE(AfxIsValidString(text.c_str()));
  EXPECT_TRUE(AfxIsValidString(text.c_str(), 40));
  // A range reaching past the end of the address space wraps around and is refused.
  EXPECT_FALSE(AfxIsValidAddress(small.get(), ~static_cast<UINT_PTR>(0), FALSE));
}

TEST_F(ValidAddressTest, AForkedChildChecksItsOwnMemory) {
  EXPECT_TRUE(AfxIsValidAddress(base_, 16, FALSE));  // asked once in the parent
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A page that exists only in the child, and one the child gave back.
    void* fresh = mmap(nullptr, page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    const bool mapped_only_here = fresh != MAP_FAILED && AfxIsValidAddress(fresh, 16, FALSE);
    munmap(base_, page_);
    const bool gone_here = !AfxIsValidAddress(base_, 16, FALSE);
    _exit(mapped_only_here && gone_here ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(AfxIsValidAddress(base_, 16, FALSE)) << "the parent's page stays";
}

}  // namespace
