// CString: value semantics, editing, searching, case and formatting.
#include <afx.h>
#include <gtest/gtest.h>

#include "framework_test_util.h"

#include <clocale>
#include <vector>

namespace {

TEST(StringTest, CopiesAreIndependentOnWrite) {
  CString a(L"alpha");
  // b is a separate copy: SetAt and += on b leave a intact.
  CString b = a;
  b.SetAt(0, L'A');
  b += L"!";
  EXPECT_EQ(CString(L"alpha"), a);
  EXPECT_EQ(CString(L"Alpha!"), b);
  // After writing through the buffer, ReleaseBuffer without a length takes the length from the
  // terminator, giving 5 for "omega"; b is not affected.
  LPWSTR buffer = a.GetBuffer(10);
  wcscpy(buffer, L"omega");
  a.ReleaseBuffer();
  EXPECT_EQ(5, a.GetLength());
  EXPECT_EQ(CString(L"Alpha!"), b);
}

TEST(StringTest, ConstructionForms) {
  // (character, count) repeats the character; (pointer, count) takes the first count characters.
  EXPECT_EQ(CString(L"xxx"), CString(L'x', 3));
  EXPECT_EQ(CString(L"ab"), CString(L"abcdef", 2));
  // Narrow text is UTF-8.
  EXPECT_EQ(CString(L"caf\u00e9"), CString("caf\xc3\xa9"));
  // As MultiByteToWideChar gives it: a byte that starts no valid sequence, a sequence cut short and an
  // overlong form each become U+FFFD; the text around them stays, also through assignment and a
  // counted construction.
  EXPECT_EQ(CString(L"a\uFFFDb\uFFFD"), CString("a\xff" "b\xc3"));
  // The overlong pair C0 AF gives one U+FFFD per byte, and the following z is kept.
  EXPECT_EQ(CString(L"\uFFFD\uFFFDz"), CString("\xc0\xafz"));
  CString narrow;
  // Assignment from narrow text that ends in a cut sequence gives a single U+FFFD.
  narrow = "x\xe2\x82";
  EXPECT_EQ(CString(L"x\uFFFD"), narrow);
  // The count is in bytes: 3 bytes form one euro sign, and the '!' is left out.
  EXPECT_EQ(CString(L"\u20ac"), CString("\xe2\x82\xac!", 3));
  EXPECT_TRUE(CString(static_cast<LPCWSTR>(nullptr)).IsEmpty());
  CString s(L"abc");
  s.Empty();
  EXPECT_TRUE(s.IsEmpty());
  // operator[] at the index equal to the length returns the terminator.
  EXPECT_EQ(L'\0', s[0]);
}

TEST(StringTest, OutOfRangeAccessIsHarmless) {
  CString s(L"abc");
  // GetAt outside 0 to length - 1 returns L'\0', and SetAt out of range changes nothing.
  EXPECT_EQ(L'\0', s.GetAt(3));
  EXPECT_EQ(L'\0', s.GetAt(-1));
  s.SetAt(10, L'z');
  EXPECT_EQ(CString(L"abc"), s);
}

TEST(StringTest, BufferWithExplicitLength) {
  CString s;
  LPWSTR p = s.GetBufferSetLength(4);
  p[0] = L'w';
  p[1] = L'x';
  p[2] = L'y';
  p[3] = L'z';
  // ReleaseBuffer(2) sets the length to 2, whatever characters were written after that point.
  s.ReleaseBuffer(2);
  EXPECT_EQ(CString(L"wx"), s);
}

TEST(StringTest, ConcatenationAndComparison) {
  CString a(L"left");
  CString joined = a + L"-" + CString(L"right") + L'!';
  EXPECT_EQ(CString(L"left-right!"), joined);
  EXPECT_TRUE(CString(L"abc") < CString(L"abd"));
  // == and != compare case-sensitively; Compare returns only a sign, checked below.
  EXPECT_TRUE(L"abc" == CString(L"abc"));
  EXPECT_TRUE(CString(L"abc") != L"ABC");
  EXPECT_LT(CString(L"a").Compare(L"b"), 0);
  EXPECT_GT(CString(L"b").Compare(L"a"), 0);
  EXPECT_EQ(0, CString(L"same").Compare(L"same"));
}

TEST(StringTest, CaseFoldingHandlesAccentedLettersWhateverTheGlobalLocale) {
  // Forcing the C locale shows that CompareNoCase and the case mapping do not depend on the global
  // locale.
  setlocale(LC_ALL, "C");
  EXPECT_EQ(0, CString(L"\u00c9l\u00e9ment").CompareNoCase(L"\u00e9L\u00c9MENT"));
  EXPECT_EQ(0, CString(L"\u0160koda").CompareNoCase(L"\u0161KODA"));
  // Accents are not stripped: é still differs from e.
  EXPECT_NE(0, CString(L"\u00e9t\u00e9").CompareNoCase(L"ete"));
  EXPECT_LT(CString(L"apple").CompareNoCase(L"BANANA"), 0);
  CString upper(L"\u00e9l\u00e8ve \u00e7a \u00fc\u00df");
  upper.MakeUpper();
  // ß comes out unchanged, while the accented letters map to their capitals.
  EXPECT_EQ(CString(L"\u00c9L\u00c8VE \u00c7A \u00dc\u00df"), upper);
  CString lower(L"\u00c0\u00d6\u0178");
  lower.MakeLower();
  EXPECT_EQ(CString(L"\u00e0\u00f6\u00ff"), lower);
}

TEST(StringTest, ExtractionClampsToTheString) {
  CString s(L"framework");
  EXPECT_EQ(CString(L"frame"), s.Left(5));
  EXPECT_EQ(CString(L"work"), s.Right(4));
  EXPECT_EQ(CString(L"mew"), s.Mid(3, 3));
  EXPECT_EQ(CString(L"ework"), s.Mid(4));
  // Counts beyond the string clamp to its length, and negative counts give an empty result.
  EXPECT_EQ(s, s.Left(100));
  EXPECT_TRUE(s.Mid(50).IsEmpty());
  EXPECT_TRUE(s.Left(-3).IsEmpty());
  // SpanIncluding stops at the first character outside the set, here the 'a' at index 2.
  EXPECT_EQ(CString(L"fr"), s.SpanIncluding(L"rf"));
  // SpanExcluding stops at the first 'm', at index 3.
  EXPECT_EQ(CString(L"fra"), s.SpanExcluding(L"m"));
}

TEST(StringTest, Search) {
  CString s(L"a.b.c;d");
  EXPECT_EQ(1, s.Find(L'.'));
  // Starting at index 2 skips the first dot; a start past the end gives -1.
  EXPECT_EQ(3, s.Find(L'.', 2));
  EXPECT_EQ(-1, s.Find(L'.', 20));
  EXPECT_EQ(4, s.Find(L"c;"));
  EXPECT_EQ(-1, s.Find(L"zz"));
  EXPECT_EQ(3, s.ReverseFind(L'.'));
  EXPECT_EQ(5, s.FindOneOf(L";:"));
  EXPECT_EQ(-1, s.FindOneOf(L"xyz"));
}

TEST(StringTest, EditingOperations) {
  CString s(L"one two one");
  // Replace returns the number of replacements: 2 here, then 3 for the t's of "three two three".
  EXPECT_EQ(2, s.Replace(L"one", L"three"));
  EXPECT_EQ(CString(L"three two three"), s);
  EXPECT_EQ(3, s.Replace(L't', L'T'));
  EXPECT_EQ(CString(L"Three Two Three"), s);
  EXPECT_EQ(2, s.Remove(L' '));
  EXPECT_EQ(CString(L"ThreeTwoThree"), s);
  // Insert returns the new length: 13 + 1 = 14. An index past the end appends: 14 + 2 = 16.
  EXPECT_EQ(14, s.Insert(5, L'-'));
  EXPECT_EQ(16, s.Insert(100, L"!!"));
  EXPECT_EQ(CString(L"Three-TwoThree!!"), s);
  // The count is clamped to what remains, so from length 16 only "e!!" is removed and 13 is
  // returned.
  EXPECT_EQ(13, s.Delete(13, 10));
  EXPECT_EQ(CString(L"Three-TwoThre"), s);
  CString padded(L"  \t value \n ");
  EXPECT_EQ(CString(L"value"), padded.Trim());
  CString marks(L"xx-core-yy");
  // TrimLeft and TrimRight strip any characters of the set from their own end and return the
  // string, so the calls chain on marks.
  EXPECT_EQ(CString(L"core-yy"), marks.TrimLeft(L"x-"));
  EXPECT_EQ(CString(L"core"), marks.TrimRight(L"-y"));
  CString rev(L"abc");
  EXPECT_EQ(CString(L"cba"), rev.MakeReverse());
}

TEST(StringTest, SetStringTakesTextFromAnywhereIncludingItself) {
  CString s(L"hello world");
  const CString before = s;
  // The source points into s's own buffer, yet the result is correct and the earlier copy keeps
  // its text.
  s.SetString(s.GetString() + 6, 3);
  EXPECT_EQ(CString(L"wor"), s);
  EXPECT_EQ(CString(L"hello world"), before);
  s.SetString(L"a longer text than the string had room for", 13);
  EXPECT_EQ(CString(L"a longer text"), s);
  s.SetString(s.GetString(), s.GetLength());
  EXPECT_EQ(CString(L"a longer text"), s);
  // A count of 0 empties the string, whatever the pointer.
  s.SetString(L"xyz", 0);
  EXPECT_TRUE(s.IsEmpty());
}

TEST(StringTest, TokenizeWalksAllTokensThenStops) {
  CString s(L";alpha;;beta gamma;");
  int pos = 0;
  std::vector<CString> tokens;
  // Runs of delimiters are skipped, so ";;" produces no empty token. pos becomes -1 after the last
  // token, and the token returned with -1 is not pushed.
  for (CString t = s.Tokenize(L"; ", pos); pos != -1; t = s.Tokenize(L"; ", pos)) tokens.push_back(t);
  ASSERT_EQ(3u, tokens.size());
  EXPECT_EQ(CString(L"alpha"), tokens[0]);
  EXPECT_EQ(CString(L"beta"), tokens[1]);
  EXPECT_EQ(CString(L"gamma"), tokens[2]);
}

TEST(StringTest, FormatUsesTheWideConventions) {
  CString s;
  CString name(L"N\u0153ud");
  // %s and %ls take wide strings, %S and %hs narrow ones; %c takes a wide character and %C a
  // narrow one.
  s.Format(L"[%s|%ls|%S|%hs|%c|%C]", L"wide", name, "narrow", "h", L'\u00e9', 'n');
  EXPECT_EQ(CString(L"[wide|N\u0153ud|narrow|h|\u00e9|n]"), s);
  s.Format(L"%d %u %x %X %05d %-4d| %+d", -42, 42u, 255, 255, 42, 7, 3);
  EXPECT_EQ(CString(L"-42 42 ff FF 00042 7   | +3"), s);
  s.Format(L"%ld %lu %I64d %I64u %lld", static_cast<LONG>(-5), static_cast<DWORD>(4000000000u),
           static_cast<LONGLONG>(-9000000000LL), static_cast<ULONGLONG>(18000000000ULL), -1LL);
  EXPECT_EQ(CString(L"-5 4000000000 -9000000000 18000000000 -1"), s);
  // %p prints 16 upper-case hex digits, padded with zeros.
  s.Format(L"%p", reinterpret_cast<void*>(0x12345678ABull));
  EXPECT_EQ(CString(L"00000012345678AB"), s);
  // In %8.3s the precision cuts the text to "abc" and the width right-aligns it in 8; %* takes the
  // width 4 from the argument list.
  s.Format(L"%.2f|%8.3s|%-6s|%*d|%%", 3.14159, L"abcdef", L"ab", 4, 9);
  EXPECT_EQ(CString(L"3.14|     abc|ab    |   9|%"), s);
  // A null %s argument prints "(null)"; AppendFormat then adds to the existing text instead of
  // replacing it.
  s.Format(L"%s", static_cast<LPCWSTR>(nullptr));
  EXPECT_EQ(CString(L"(null)"), s);
  s.AppendFormat(L"+%d", 1);
  EXPECT_EQ(CString(L"(null)+1"), s);
}

TEST(StringTest, ResourceIdOfUnknownStringLoadsNothing) {
  CString s(L"keep");
  // A failed LoadString leaves the earlier content in place.
  EXPECT_FALSE(s.LoadString(65000));
  EXPECT_EQ(CString(L"keep"), s);
}

}  // namespace
