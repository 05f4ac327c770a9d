// Binary strings, raw and through CComBSTR and _bstr_t.
#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <string>
#include <thread>
#include <vector>

#include "atlbase.h"
#include "comdef.h"
#include "standin_com.h"

namespace {

// The fixture takes the count of live strings before each test and expects the same count after,
// so every test must free each string it makes, including strings made on other threads.
class BstrTest : public ::testing::Test {
 protected:
  void SetUp() override { live_ = standin::live_bstrs(); }
  void TearDown() override { EXPECT_EQ(live_, standin::live_bstrs()) << "a binary string leaked"; }
  LONG live_ = 0;
};

TEST_F(BstrTest, LengthIsStoredNotScannedSoEmbeddedNullsCount) {
  // The array holds five characters with nulls at positions 1 and 3.
  const OLECHAR text[] = {L'a', 0, L'b', 0, L'c'};
  BSTR s = SysAllocStringLen(text, 5);
  ASSERT_NE(nullptr, s);
  // SysStringLen gives 5 from the stored length, while wcslen below stops at the first null and
  // gives 1.
  EXPECT_EQ(5u, SysStringLen(s));
  EXPECT_EQ(5u * sizeof(OLECHAR), SysStringByteLen(s));
  EXPECT_EQ(0, std::wmemcmp(text, s, 5));
  // A null is expected one past the given length, at s[5], even though the source text has no null
  // there.
  EXPECT_EQ(0, s[5]);
  EXPECT_EQ(1u, std::wcslen(s));
  SysFreeString(s);
}

TEST_F(BstrTest, NullAndEmptyStringsBehaveAsThePlatformSays) {
  EXPECT_EQ(nullptr, SysAllocString(nullptr));
  EXPECT_EQ(0u, SysStringLen(nullptr));
  EXPECT_EQ(0u, SysStringByteLen(nullptr));
  SysFreeString(nullptr);
  // A null source with length zero still gives a real allocation, so a null BSTR and an empty BSTR
  // are distinct values even though both report length 0.
  BSTR empty = SysAllocStringLen(nullptr, 0);
  ASSERT_NE(nullptr, empty);
  EXPECT_EQ(0u, SysStringLen(empty));
  EXPECT_EQ(0, empty[0]);
  SysFreeString(empty);
}

TEST_F(BstrTest, ByteLengthStringsKeepOddByteCounts) {
  // Three bytes is not a whole number of OLECHARs, so SysStringLen rounds down to 0 while
  // SysStringByteLen keeps the exact 3.
  BSTR s = SysAllocStringByteLen("abc", 3);
  ASSERT_NE(nullptr, s);
  EXPECT_EQ(3u, SysStringByteLen(s));
  EXPECT_EQ(0u, SysStringLen(s));
  EXPECT_EQ(0, std::memcmp("abc", s, 3));
  SysFreeString(s);
}

// Strings freed and made again in a loop, of every length around the sizes a freed block is kept
// for, each with its own text: a block handed out again holds the new text, the new length and a
// null after them, never anything of the string that had it before.
TEST_F(BstrTest, StringsMadeAfterOthersWereFreedHoldOnlyTheirOwnText) {
  for (UINT round = 0; round < 3; ++round) {
    for (UINT len = 0; len < 200; ++len) {
      // The fill character depends on both length and round, e.g. len 3 in round 1 gives 'e', so a
      // reused block still holding an earlier string's text fails the comparison.
      const std::wstring text(len, static_cast<wchar_t>(L'a' + (len + round) % 26));
      std::vector<BSTR> made;
      // Six strings of one length are live at the same time, and all of them are freed at the end
      // of each pass, so later passes get blocks of nearby sizes back.
      for (int i = 0; i < 6; ++i) made.push_back(SysAllocStringLen(text.c_str(), len));
      // With a null source the text is expected to be all zeros, checked from index 0 through
      // len/2 inclusive, so any leftover fill from a freed block is caught.
      BSTR zeroed = SysAllocStringLen(nullptr, len / 2);
      for (BSTR s : made) {
        ASSERT_NE(nullptr, s);
        ASSERT_EQ(len, SysStringLen(s));
        ASSERT_EQ(0, std::wmemcmp(text.c_str(), s, len));
        ASSERT_EQ(0, s[len]);
      }
      ASSERT_EQ(len / 2, SysStringLen(zeroed));
      for (UINT i = 0; i <= len / 2; ++i) ASSERT_EQ(0, zeroed[i]) << "length " << len << " at " << i;
      BSTR bytes = SysAllocStringByteLen("xyz", 3);
      ASSERT_EQ(3u, SysStringByteLen(bytes));
      ASSERT_EQ(0, std::memcmp("xyz", bytes, 3));
      // Both bytes 3 and 4 must be zero: after the three bytes the test expects a whole zero
      // OLECHAR, not just one zero byte.
      ASSERT_EQ(0, reinterpret_cast<const char*>(bytes)[3]);
      ASSERT_EQ(0, reinterpret_cast<const char*>(bytes)[4]);
      SysFreeString(bytes);
      SysFreeString(zeroed);
      for (BSTR s : made) SysFreeString(s);
    }
  }
}

// Strings made on one thread and freed on another, threads that end holding freed strings, and a
// string made by a thread that ended: the count of live strings follows all of them.
TEST_F(BstrTest, LiveStringsAreCountedAcrossThreads) {
  std::vector<BSTR> handed;
  std::thread maker([&] {
    // handed is written only on maker and read only after join, and join orders those accesses.
    for (int i = 0; i < 20; ++i) handed.push_back(SysAllocString(L"made elsewhere"));
    BSTR kept = SysAllocString(L"freed before the end");
    SysFreeString(kept);
  });
  maker.join();
  // The 20 strings still count as live after the thread that made them has ended, and kept adds
  // nothing because it was freed before the end.
  EXPECT_EQ(live_ + 20, standin::live_bstrs());
  std::thread freer([&] {
    for (size_t i = 0; i < 10; ++i) SysFreeString(handed[i]);
    // Freeing half of them on a second thread lowers the count by 10 at once, checked from inside
    // that thread.
    EXPECT_EQ(live_ + 10, standin::live_bstrs());
  });
  freer.join();
  EXPECT_EQ(live_ + 10, standin::live_bstrs());
  // The other 10 are freed on the test thread, which brings the count back to where the fixture
  // started.
  for (size_t i = 10; i < handed.size(); ++i) SysFreeString(handed[i]);
  EXPECT_EQ(live_, standin::live_bstrs());
}

TEST_F(BstrTest, ReallocationMayUseTextFromTheOldString) {
  BSTR s = SysAllocString(L"hello world");
  // s + 6 points into the string being replaced, and the test expects "world", so the call must
  // read that text before the old block is released.
  ASSERT_TRUE(SysReAllocString(&s, s + 6));
  EXPECT_STREQ(L"world", s);
  EXPECT_EQ(5u, SysStringLen(s));
  // Only the given count is copied, 2 of the 3 characters, and a null follows them.
  ASSERT_TRUE(SysReAllocStringLen(&s, L"xyz", 2));
  EXPECT_STREQ(L"xy", s);
  // A null BSTR* leaves nowhere to store the result, so the call returns FALSE.
  EXPECT_FALSE(SysReAllocString(nullptr, L"x"));
  SysFreeString(s);
}

TEST_F(BstrTest, CComBstrAppendsCopiesAndHandsOver) {
  CComBSTR s(L"ab");
  ASSERT_EQ(S_OK, s.Append(L"cd"));
  // Appending L'\0' adds a real character: "ab" + "cd" + null + "e" gives 6, with 'e' at index 5,
  // past the embedded null.
  ASSERT_EQ(S_OK, s.Append(L'\0'));
  ASSERT_EQ(S_OK, s.Append(L"e", 1));
  EXPECT_EQ(6u, s.Length());
  EXPECT_EQ(6u * sizeof(OLECHAR), s.ByteLength());
  EXPECT_EQ(L'e', s.m_str[5]);

  // The copy gets its own allocation, and == compares the whole stored text; after index 5 changes
  // from 'e' to 'f', s sorts lower.
  CComBSTR copy(s);
  EXPECT_NE(s.m_str, copy.m_str);
  EXPECT_TRUE(copy == s);
  copy.m_str[5] = L'f';
  EXPECT_FALSE(copy == s);
  EXPECT_TRUE(s < copy);

  // Detach leaves s empty and gives ownership to the caller, and Attach takes it back so the
  // destructor frees it, which keeps the live count balanced.
  BSTR detached = s.Detach();
  EXPECT_EQ(nullptr, s.m_str);
  EXPECT_EQ(6u, SysStringLen(detached));
  s.Attach(detached);
  EXPECT_EQ(6u, s.Length());

  BSTR out = nullptr;
  // CopyTo makes a new string that the caller owns, hence the SysFreeString.
  ASSERT_EQ(S_OK, copy.CopyTo(&out));
  EXPECT_EQ(6u, SysStringLen(out));
  SysFreeString(out);
}

TEST_F(BstrTest, CComBstrOutParameterAndComparisonWithText) {
  CComBSTR s;
  *&s = SysAllocString(L"Été");
  EXPECT_TRUE(s == L"Été");
  EXPECT_TRUE(s != L"Et");
  // ToUpper also converts the accented letters, so "Été" becomes "ÉTÉ".
  ASSERT_EQ(S_OK, s.ToUpper());
  EXPECT_TRUE(s == L"ÉTÉ");
  CComBSTR none;
  // A default-constructed CComBSTR holds null, yet it compares equal to an empty string, which
  // follows the null-as-empty rule.
  EXPECT_TRUE(none == nullptr);
  EXPECT_TRUE(none == CComBSTR(L""));
  EXPECT_EQ(0u, none.Length());
}

TEST_F(BstrTest, BstrTSharesOneStringBetweenCopiesAndConvertsToUtf8) {
  _bstr_t a(L"d\u00e9j\u00e0");
  _bstr_t b = a;
  // A _bstr_t copy shares one underlying string, so both yield the same wchar_t pointer.
  EXPECT_EQ(static_cast<const wchar_t*>(a), static_cast<const wchar_t*>(b));
  // length counts UTF-16 units, so d, é, j, à give 4, while the char* conversion is UTF-8, where
  // each accented letter takes two bytes.
  EXPECT_EQ(4u, b.length());
  EXPECT_STREQ("d\xc3\xa9j\xc3\xa0", static_cast<const char*>(b));

  // Concatenation makes a new string and leaves a unchanged.
  _bstr_t c = a + L" vu";
  EXPECT_STREQ(L"d\u00e9j\u00e0 vu", static_cast<const wchar_t*>(c));
  EXPECT_STREQ(L"d\u00e9j\u00e0", static_cast<const wchar_t*>(a));
  // Building from a narrow string decodes the UTF-8, so the result equals a.
  EXPECT_TRUE(_bstr_t("d\xc3\xa9j\xc3\xa0") == a);

  // copy() returns a separate allocation owned by the caller.
  BSTR mine = c.copy();
  EXPECT_NE(static_cast<const wchar_t*>(c), mine);
  SysFreeString(mine);
  // With false, taken adopts the allocation instead of copying it, so its destructor frees the
  // only string.
  _bstr_t taken(SysAllocString(L"owned"), false);
  EXPECT_EQ(5u, taken.length());
}

}  // namespace
