// Memory checks on mapped, read-only and unmapped pages.
#include <afx.h>
#include <gtest/gtest.h>

#include <cstring>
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

}  // namespace
