// Atoms, registered messages and formats, and the clipboard's ownership rules.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "windows.h"

namespace {

// Turns an integer into an HWND used only as an identity token that the tests compare with what
// the clipboard reports.
HWND fake_window(ULONG_PTR n) {
  return reinterpret_cast<HWND>(n);
}

// Movable global block holding s with its terminator: "hello" takes 6 wchar_t.
HGLOBAL text_block(const wchar_t* s) {
  size_t bytes = (std::wcslen(s) + 1) * sizeof(wchar_t);
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes);
  std::memcpy(GlobalLock(h), s, bytes);
  GlobalUnlock(h);
  return h;
}

class ClipboardTest : public ::testing::Test {
 protected:
  // CloseClipboard first in case a failed test left it open, then open with no window to empty it.
  void TearDown() override {
    // Leave it closed and empty for the next test.
    CloseClipboard();
    if (OpenClipboard(nullptr)) {
      EmptyClipboard();
      CloseClipboard();
    }
  }
};

TEST_F(ClipboardTest, RegisteredIdsAreStableCaseInsensitiveAndShared) {
  // Registered formats fall in 0xC000..0xFFFF; names match without regard to case and share ids
  // with registered window messages.
  UINT fmt = RegisterClipboardFormatW(L"Kernel Test Format");
  EXPECT_GE(fmt, 0xC000u);
  EXPECT_LE(fmt, 0xFFFFu);
  EXPECT_EQ(RegisterClipboardFormatW(L"KERNEL test FORMAT"), fmt);
  EXPECT_EQ(RegisterWindowMessageW(L"kernel test format"), fmt);
  UINT other = RegisterWindowMessageW(L"Kernel Test Message");
  EXPECT_NE(other, fmt);
  EXPECT_EQ(RegisterClipboardFormatW(L"Kernel Test Message"), other);
  // Case folding goes beyond ASCII.
  EXPECT_EQ(RegisterWindowMessageW(L"\u00c9cole"), RegisterWindowMessageW(L"\u00e9COLE"));

  WCHAR name[64];
  // "Kernel Test Format" is 18 characters; a 7-character buffer holds 6 plus the terminator.
  EXPECT_EQ(GetClipboardFormatNameW(fmt, name, 64), 18);
  EXPECT_STREQ(name, L"Kernel Test Format");  // as first registered
  EXPECT_EQ(GetClipboardFormatNameW(fmt, name, 7), 6);
  EXPECT_STREQ(name, L"Kernel");
  // Predefined formats have no name, and an empty string registers nothing.
  EXPECT_EQ(GetClipboardFormatNameW(CF_TEXT, name, 64), 0);
  EXPECT_EQ(RegisterWindowMessageW(L""), 0u);
}

TEST_F(ClipboardTest, GlobalAtomsAreCountedAndShareTheTable) {
  ATOM a = GlobalAddAtomW(L"Kernel Test Atom");
  ASSERT_GE(a, 0xC000);
  EXPECT_EQ(GlobalAddAtomW(L"kernel test atom"), a);
  EXPECT_EQ(GlobalFindAtomW(L"KERNEL TEST ATOM"), a);
  // Atoms and registered messages share one table, so the same name gives the same value.
  EXPECT_EQ(RegisterWindowMessageW(L"Kernel Test Atom"), a);
  WCHAR name[32];
  EXPECT_EQ(GlobalGetAtomNameW(a, name, 32), 16u);

  // Atoms are reference counted: added twice, the first delete leaves the name findable and the
  // second removes it; GlobalDeleteAtom returns 0 each time.
  ATOM b = GlobalAddAtomW(L"Kernel Test Counted");
  EXPECT_EQ(GlobalAddAtomW(L"Kernel Test Counted"), b);
  EXPECT_EQ(GlobalDeleteAtom(b), 0);
  EXPECT_EQ(GlobalFindAtomW(L"Kernel Test Counted"), b);
  EXPECT_EQ(GlobalDeleteAtom(b), 0);
  EXPECT_EQ(GlobalFindAtomW(L"Kernel Test Counted"), 0);

  // "#123" and MAKEINTATOM produce integer atoms equal to the number itself, whose name reads back
  // as "#123", 4 characters.
  EXPECT_EQ(GlobalAddAtomW(L"#123"), 123);
  EXPECT_EQ(GlobalAddAtomW(MAKEINTATOM(77)), 77);
  EXPECT_EQ(GlobalGetAtomNameW(123, name, 32), 4u);
  EXPECT_STREQ(name, L"#123");
}

TEST_F(ClipboardTest, OnlyOneWindowHasItOpen) {
  ASSERT_TRUE(OpenClipboard(fake_window(0x10)));
  EXPECT_EQ(GetOpenClipboardWindow(), fake_window(0x10));
  SetLastError(0);
  // While 0x10 has it open, another window is refused with ERROR_ACCESS_DENIED; a second close
  // fails.
  EXPECT_FALSE(OpenClipboard(fake_window(0x20)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(CloseClipboard());
  EXPECT_FALSE(CloseClipboard());
  EXPECT_TRUE(OpenClipboard(fake_window(0x20)));
  EXPECT_TRUE(CloseClipboard());
}

TEST_F(ClipboardTest, AnotherThreadCannotUseItWhileOpen) {
  ASSERT_TRUE(OpenClipboard(fake_window(0x10)));
  BOOL opened = TRUE, closed = TRUE;
  // A different thread, even passing the same window value, can neither open nor close it.
  std::thread other([&] {
    opened = OpenClipboard(fake_window(0x10));
    closed = CloseClipboard();
  });
  other.join();
  EXPECT_FALSE(opened);
  EXPECT_FALSE(closed);
  EXPECT_TRUE(CloseClipboard());
}

TEST_F(ClipboardTest, DataNeedsTheClipboardOpen) {
  HGLOBAL h = text_block(L"x");
  SetLastError(0);
  EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, h), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLIPBOARD_NOT_OPEN));
  EXPECT_FALSE(EmptyClipboard());
  EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr);
  GlobalFree(h);  // not taken
}

TEST_F(ClipboardTest, EmptyingMakesTheOpenerTheOwnerAndFormatsAreListedInOrder) {
  UINT custom = RegisterClipboardFormatW(L"Kernel Test Custom");
  ASSERT_TRUE(OpenClipboard(fake_window(0x30)));
  // Emptying makes the opener the owner.
  ASSERT_TRUE(EmptyClipboard());
  EXPECT_EQ(GetClipboardOwner(), fake_window(0x30));
  HGLOBAL text = text_block(L"hello");
  HGLOBAL mine = text_block(L"custom");
  EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, text), text);
  EXPECT_EQ(SetClipboardData(custom, mine), mine);
  EXPECT_EQ(CountClipboardFormats(), 2);
  // Formats are enumerated in placement order, ending with 0 after the last.
  EXPECT_EQ(EnumClipboardFormats(0), static_cast<UINT>(CF_UNICODETEXT));
  EXPECT_EQ(EnumClipboardFormats(CF_UNICODETEXT), custom);
  EXPECT_EQ(EnumClipboardFormats(custom), 0u);
  EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), text);
  EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
  EXPECT_TRUE(CloseClipboard());

  // Availability does not need the clipboard open; the data does.
  EXPECT_TRUE(IsClipboardFormatAvailable(custom));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
  EXPECT_EQ(GetClipboardData(custom), nullptr);
  // Ownership outlasts the close.
  EXPECT_EQ(GetClipboardOwner(), fake_window(0x30));

  ASSERT_TRUE(OpenClipboard(fake_window(0x40)));
  // A different window reads data placed by 0x30.
  const wchar_t* s = static_cast<const wchar_t*>(GlobalLock(GetClipboardData(CF_UNICODETEXT)));
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s, L"hello");
  GlobalUnlock(text);
  EXPECT_EQ(GetClipboardOwner(), fake_window(0x30));  // opening does not take ownership
  EXPECT_TRUE(CloseClipboard());
}

TEST_F(ClipboardTest, ClipboardFreesTheMemoryItOwns) {
  ASSERT_TRUE(OpenClipboard(fake_window(0x50)));
  ASSERT_TRUE(EmptyClipboard());
  HGLOBAL first = text_block(L"first");
  HGLOBAL second = text_block(L"second");
  SetClipboardData(CF_UNICODETEXT, first);
  SetClipboardData(CF_UNICODETEXT, second);  // replaces and frees the first
  EXPECT_EQ(CountClipboardFormats(), 1);
  // The replaced block has been freed: GlobalSize returns 0 and sets ERROR_INVALID_HANDLE.
  EXPECT_EQ(GlobalSize(first), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // "second" is 6 characters plus the terminator, 7 wchar_t.
  EXPECT_EQ(GlobalSize(second), 7u * sizeof(wchar_t));
  // Emptying frees the remaining block too.
  ASSERT_TRUE(EmptyClipboard());
  EXPECT_EQ(GlobalSize(second), 0u);
  EXPECT_EQ(CountClipboardFormats(), 0);
  EXPECT_TRUE(CloseClipboard());
}

// Single-byte counterpart of text_block: strlen plus the terminator.
HGLOBAL ansi_block(const char* s) {
  size_t bytes = std::strlen(s) + 1;
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes);
  std::memcpy(GlobalLock(h), s, bytes);
  GlobalUnlock(h);
  return h;
}

// Copies the block's text out, or an empty string when h is null.
std::string ansi_of(HANDLE h) {
  std::string s = h ? static_cast<const char*>(GlobalLock(h)) : "";
  if (h) GlobalUnlock(h);
  return s;
}

std::wstring wide_of(HANDLE h) {
  std::wstring s = h ? static_cast<const wchar_t*>(GlobalLock(h)) : L"";
  if (h) GlobalUnlock(h);
  return s;
}

TEST_F(ClipboardTest, TextPlacedInOneFormatIsReadInTheOthersOnceClosed) {
  ASSERT_TRUE(OpenClipboard(fake_window(0x60)));
  ASSERT_TRUE(EmptyClipboard());
  // The other text formats appear only after the close, making three in all.
  SetClipboardData(CF_TEXT, ansi_block("caf\xc3\xa9 au lait"));
  EXPECT_EQ(CountClipboardFormats(), 1);  // offered from the close on
  EXPECT_TRUE(CloseClipboard());
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_OEMTEXT));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
  EXPECT_EQ(CountClipboardFormats(), 3);

  ASSERT_TRUE(OpenClipboard(fake_window(0x61)));
  // Placed formats are enumerated first, then the synthesized ones: CF_TEXT, CF_OEMTEXT,
  // CF_UNICODETEXT.
  EXPECT_EQ(EnumClipboardFormats(0), static_cast<UINT>(CF_TEXT));
  EXPECT_EQ(EnumClipboardFormats(CF_TEXT), static_cast<UINT>(CF_OEMTEXT));
  EXPECT_EQ(EnumClipboardFormats(CF_OEMTEXT), static_cast<UINT>(CF_UNICODETEXT));
  EXPECT_EQ(EnumClipboardFormats(CF_UNICODETEXT), 0u);
  HANDLE wide = GetClipboardData(CF_UNICODETEXT);
  EXPECT_EQ(wide_of(wide), L"caf\u00e9 au lait");
  EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), wide);  // converted once
  EXPECT_EQ(ansi_of(GetClipboardData(CF_OEMTEXT)), "caf\xc3\xa9 au lait");
  EXPECT_TRUE(CloseClipboard());

  // And the reverse: wide text read as CF_TEXT, by any program.
  ASSERT_TRUE(OpenClipboard(fake_window(0x62)));
  ASSERT_TRUE(EmptyClipboard());
  SetClipboardData(CF_UNICODETEXT, text_block(L"\u00fcber"));
  // While the placing window still has it open, no CF_TEXT conversion exists yet.
  EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
  EXPECT_TRUE(CloseClipboard());
  // Opened with no window, reading CF_TEXT yields the converted text.
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_EQ(ansi_of(GetClipboardData(CF_TEXT)),
            "\xc3\xbc"
            "ber");
  // A format placed later replaces the conversion.
  SetClipboardData(CF_TEXT, ansi_block("own"));
  EXPECT_EQ(ansi_of(GetClipboardData(CF_TEXT)), "own");
  EXPECT_EQ(wide_of(GetClipboardData(CF_UNICODETEXT)), L"\u00fcber");
  EXPECT_TRUE(CloseClipboard());
  // After the close, the placed CF_UNICODETEXT, the placed CF_TEXT and the synthesized CF_OEMTEXT
  // give a count of 3.
  EXPECT_EQ(CountClipboardFormats(), 3);

  // Emptying drops the synthesized formats with the placed ones.
  ASSERT_TRUE(OpenClipboard(nullptr));
  ASSERT_TRUE(EmptyClipboard());
  EXPECT_TRUE(CloseClipboard());
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_EQ(CountClipboardFormats(), 0);
}

}  // namespace
