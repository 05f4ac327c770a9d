// Process identity, interlocked operations, arithmetic and string helpers, the reported version.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "windows.h"

namespace {

class SystemTest : public ::testing::Test {
 protected:
  void TearDown() override { standin::set_reported_version(10, 0, 19045, VER_PLATFORM_WIN32_NT); }
};

TEST_F(SystemTest, ThreadIdsDifferBetweenThreads) {
  DWORD mine = GetCurrentThreadId();
  DWORD theirs = mine;
  std::thread([&] { theirs = GetCurrentThreadId(); }).join();
  EXPECT_NE(mine, theirs);
  EXPECT_NE(GetCurrentProcessId(), 0u);
}

TEST_F(SystemTest, InterlockedOperationsReturnTheDocumentedValues) {
  volatile LONG v = 5;
  EXPECT_EQ(InterlockedIncrement(&v), 6);
  EXPECT_EQ(InterlockedDecrement(&v), 5);
  EXPECT_EQ(InterlockedExchange(&v, 9), 5);
  EXPECT_EQ(InterlockedCompareExchange(&v, 1, 8), 9);  // no match: unchanged
  EXPECT_EQ(v, 9);
  EXPECT_EQ(InterlockedCompareExchange(&v, 1, 9), 9);
  EXPECT_EQ(v, 1);
  int a = 0, b = 0;
  PVOID volatile p = &a;
  EXPECT_EQ(InterlockedCompareExchangePointer(&p, &b, &b), &a);
  EXPECT_EQ(p, &a);
  EXPECT_EQ(InterlockedExchangePointer(&p, &b), &a);
  EXPECT_EQ(p, &b);
}

TEST_F(SystemTest, MulDivRoundsAndReportsOverflow) {
  EXPECT_EQ(MulDiv(10, 3, 4), 8);  // 7.5 rounds away from zero
  EXPECT_EQ(MulDiv(-10, 3, 4), -8);
  EXPECT_EQ(MulDiv(10, 3, -4), -8);
  EXPECT_EQ(MulDiv(7, 1, 3), 2);
  EXPECT_EQ(MulDiv(0x40000000, 8, 2), -1);
  EXPECT_EQ(MulDiv(1, 1, 0), -1);
  EXPECT_EQ(MulDiv(0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF), 0x7FFFFFFF);
}

TEST_F(SystemTest, WideStringHelpers) {
  EXPECT_EQ(lstrlenW(L"abc"), 3);
  EXPECT_EQ(lstrlenW(nullptr), 0);
  WCHAR buf[4];
  EXPECT_EQ(lstrcpynW(buf, L"abcdef", 4), buf);
  EXPECT_STREQ(buf, L"abc");
  EXPECT_EQ(lstrcmpiW(L"Hello", L"hELLO"), 0);
  EXPECT_EQ(lstrcmpiW(L"\u00c9COLE", L"\u00e9cole"), 0);
  EXPECT_EQ(lstrcmpiW(L"\u0394", L"\u03b4"), 0);  // Greek delta
  EXPECT_LT(lstrcmpiW(L"apple", L"Banana"), 0);
  EXPECT_GT(lstrcmpiW(L"abc", L"AB"), 0);
  EXPECT_NE(lstrcmpW(L"a", L"A"), 0);
}

// The ANSI code page is UTF-8: every code point takes its UTF-8 bytes and comes back unchanged.
TEST_F(SystemTest, WideAndMultibyteTextConvertThroughUtf8) {
  const wchar_t* wide = L"A\u00e9\u20ac\U0001F600";  // 1, 2, 3 and 4 bytes
  const char utf8[] = "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
  // The size asked first counts the terminator when the length is -1.
  ASSERT_EQ(WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr), 11);
  char out[16];
  ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, wide, -1, out, sizeof out, nullptr, nullptr), 11);
  EXPECT_STREQ(out, utf8);
  // An explicit length converts just that many characters, without a terminator.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, wide, 2, out, sizeof out, nullptr, nullptr), 3);
  WCHAR back[8];
  ASSERT_EQ(MultiByteToWideChar(CP_UTF8, 0, utf8, -1, back, 8), 5);
  EXPECT_STREQ(back, wide);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, utf8, 3, nullptr, 0), 2);

  // Too small a buffer, a default character with UTF-8, an unknown code page, bad flags.
  SetLastError(0);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, wide, -1, out, 10, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  BOOL used = FALSE;
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, wide, -1, out, sizeof out, nullptr, &used), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(MultiByteToWideChar(1252, 0, utf8, -1, back, 8), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0x1000, utf8, -1, back, 8), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, utf8, 0, back, 8), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  // Ill-formed input: overlong forms, stray continuation bytes, encoded surrogates and a cut-off
  // sequence each become U+FFFD, unless the caller asks for failure.
  const char bad[] = "a\xC0\xAF" "b\x80" "c\xED\xA0\x80" "d\xE2\x82";
  WCHAR fixed[16];
  const int n = MultiByteToWideChar(CP_UTF8, 0, bad, -1, fixed, 16);
  ASSERT_GT(n, 0);
  const std::wstring got(fixed, static_cast<size_t>(n - 1));
  EXPECT_EQ(got.substr(0, 1), L"a");
  EXPECT_EQ(got.find_first_not_of(L"abcd\uFFFD"), std::wstring::npos) << "only letters and U+FFFD";
  EXPECT_EQ(got.back(), L'\uFFFD');
  EXPECT_EQ(got.find(L'\xC0'), std::wstring::npos);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bad, -1, fixed, 16), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
  const wchar_t lone_surrogate[] = {L'x', static_cast<wchar_t>(0xD800), 0};
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone_surrogate, -1, out, sizeof out, nullptr,
                                nullptr),
            0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
  ASSERT_EQ(WideCharToMultiByte(CP_UTF8, 0, lone_surrogate, -1, out, sizeof out, nullptr, nullptr), 5);
  EXPECT_STREQ(out, "x\xEF\xBF\xBD");
}

TEST_F(SystemTest, VersionNeedsTheStructureSize) {
  OSVERSIONINFOW info = {};
  SetLastError(0);
  EXPECT_FALSE(GetVersionExW(&info));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  info.dwOSVersionInfoSize = sizeof(info);
  ASSERT_TRUE(GetVersionExW(&info));
  EXPECT_EQ(info.dwMajorVersion, 10u);
  EXPECT_EQ(info.dwMinorVersion, 0u);
  EXPECT_EQ(info.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));

  standin::set_reported_version(6, 1, 7601, VER_PLATFORM_WIN32_NT);
  OSVERSIONINFOEXW ex = {};
  ex.dwOSVersionInfoSize = sizeof(ex);
  ASSERT_TRUE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&ex)));
  EXPECT_EQ(ex.dwMajorVersion, 6u);
  EXPECT_EQ(ex.dwMinorVersion, 1u);
  EXPECT_EQ(ex.dwBuildNumber, 7601u);
  EXPECT_EQ(GetVersion(), 0x1DB10106u);  // build in the high word, minor then major in the low
}

}  // namespace
