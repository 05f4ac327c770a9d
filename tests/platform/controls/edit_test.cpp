// The edit control: typing, caret keys and selection, the length limit,
// undo and the clipboard, the notifications to the parent and the painted
// selection, driven by the simulated user.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "commctrl.h"
#include "simulated_user.h"
#include "standin_gdi.h"
#include "standin_win.h"
#include "windows.h"

namespace {

constexpr int kEditId = 42;
std::vector<WORD> g_codes;  // notification codes from the edit, in order

LRESULT CALLBACK host_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_COMMAND && LOWORD(wp) == kEditId) g_codes.push_back(HIWORD(wp));
  return DefWindowProcW(hwnd, msg, wp, lp);
}

class EditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    standin::reset_desktop();
    g_codes.clear();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = host_proc;
    wc.lpszClassName = L"EditTestHost";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    RegisterClassExW(&wc);
    host_ = CreateWindowExW(0, L"EditTestHost", L"host", WS_POPUP | WS_VISIBLE, 100, 100, 400, 200, nullptr,
                            nullptr, nullptr, nullptr);
    edit_ = create(ES_AUTOHSCROLL);
    ASSERT_NE(edit_, nullptr);
    user_.pump_until_idle();
  }
  void TearDown() override { standin::reset_desktop(); }

  HWND create(DWORD style, int y = 20) {
    return CreateWindowExW(0, WC_EDITW, L"", WS_CHILD | WS_VISIBLE | style, 20, y, 200, 24, host_,
                           reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kEditId)), nullptr, nullptr);
  }
  std::wstring text() {
    wchar_t buf[256] = {};
    GetWindowTextW(edit_, buf, 256);
    return buf;
  }
  std::pair<DWORD, DWORD> sel() {
    DWORD s = 0, e = 0;
    SendMessageW(edit_, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    return {s, e};
  }
  void focus() {
    user_.click(POINT{100 + 25, 100 + 30});
    user_.pump_until_idle();
  }
  void press(WORD vk, unsigned mods = standin::kNoModifier) {
    user_.press(vk, mods);
    user_.pump_until_idle();
  }
  void type(const std::wstring& s) {
    user_.type_text(s);
    user_.pump_until_idle();
  }
  int count(WORD code) { return static_cast<int>(std::count(g_codes.begin(), g_codes.end(), code)); }

  standin::SimulatedUser user_;
  HWND host_ = nullptr;
  HWND edit_ = nullptr;
};

TEST_F(EditTest, TypedCharactersGoInAtTheCaretAndNotifyTheParent) {
  focus();
  EXPECT_EQ(GetFocus(), edit_);
  ASSERT_EQ(g_codes, std::vector<WORD>{EN_SETFOCUS});
  type(L"hello");
  EXPECT_EQ(text(), L"hello");
  EXPECT_EQ(sel(), std::make_pair(DWORD{5}, DWORD{5}));
  EXPECT_EQ(count(EN_CHANGE), 5);
  EXPECT_EQ(g_codes[1], EN_UPDATE) << "each change is announced before it shows";
  EXPECT_EQ(g_codes[2], EN_CHANGE);
  EXPECT_TRUE(SendMessageW(edit_, EM_GETMODIFY, 0, 0));
  press(VK_LEFT);
  press(VK_LEFT);
  type(L"X");
  EXPECT_EQ(text(), L"helXlo");
  press(VK_BACK);
  press(VK_HOME);
  press(VK_DELETE);
  EXPECT_EQ(text(), L"ello");
  EXPECT_EQ(SendMessageW(edit_, WM_GETDLGCODE, 0, 0), DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS);
}

TEST_F(EditTest, ShiftExtendsTheSelectionAndTypingReplacesIt) {
  SetWindowTextW(edit_, L"hello world");
  EXPECT_EQ(count(EN_CHANGE), 1) << "setting the text is a change too";
  EXPECT_FALSE(SendMessageW(edit_, EM_GETMODIFY, 0, 0));
  focus();
  press(VK_END);
  press(VK_LEFT, standin::kCtrl | standin::kShift);
  EXPECT_EQ(sel(), std::make_pair(DWORD{6}, DWORD{11}));
  type(L"there");
  EXPECT_EQ(text(), L"hello there");
  press(VK_HOME);
  press(VK_RIGHT, standin::kShift);
  press(VK_RIGHT, standin::kShift);
  press(VK_DELETE);
  EXPECT_EQ(text(), L"llo there");
  press(0x41, standin::kCtrl);  // Ctrl+A
  EXPECT_EQ(sel(), std::make_pair(DWORD{0}, DWORD{9}));
  type(L"z");
  EXPECT_EQ(text(), L"z");
  ASSERT_TRUE(SendMessageW(edit_, EM_CANUNDO, 0, 0));
  SendMessageW(edit_, EM_UNDO, 0, 0);
  EXPECT_EQ(text(), L"llo there");
}

TEST_F(EditTest, LimitStopsInputAndReportsMaxText) {
  SendMessageW(edit_, EM_LIMITTEXT, 3, 0);
  EXPECT_EQ(SendMessageW(edit_, EM_GETLIMITTEXT, 0, 0), 3);
  focus();
  type(L"abcd");
  EXPECT_EQ(text(), L"abc");
  EXPECT_EQ(count(EN_MAXTEXT), 1);
  SendMessageW(edit_, EM_SETSEL, 1, 2);
  SendMessageW(edit_, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"XYZ"));
  EXPECT_EQ(text(), L"aXc") << "a replacement is cut to what fits";
  EXPECT_EQ(count(EN_MAXTEXT), 2);
  SendMessageW(edit_, EM_LIMITTEXT, 0, 0);
  SendMessageW(edit_, EM_SETSEL, 0, -1);
  EXPECT_EQ(sel(), std::make_pair(DWORD{0}, DWORD{3}));
  SendMessageW(edit_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L"a longer text now"));
  EXPECT_EQ(text(), L"a longer text now");
  SendMessageW(edit_, EM_SETSEL, static_cast<WPARAM>(-1), 0);
  EXPECT_EQ(sel(), std::make_pair(DWORD{17}, DWORD{17})) << "a start of -1 only drops the selection";
}

TEST_F(EditTest, WithoutAutoScrollTheTextStopsAtTheControlsWidth) {
  HWND narrow = create(0, 60);
  SetFocus(narrow);
  g_codes.clear();
  edit_ = narrow;
  type(std::wstring(200, L'W'));
  EXPECT_LT(text().size(), 200u);
  EXPECT_GT(text().size(), 0u);
  EXPECT_GE(count(EN_MAXTEXT), 1);
}

TEST_F(EditTest, ALongTextScrollsToKeepTheCaretInView) {
  focus();
  type(std::wstring(60, L'W') + L"end");
  RECT client;
  GetClientRect(edit_, &client);
  // The caret at the end is inside the control; the first character has scrolled out to the left.
  const LRESULT last = SendMessageW(edit_, EM_POSFROMCHAR, 62, 0);
  ASSERT_NE(last, -1);
  EXPECT_LT(static_cast<short>(LOWORD(last)), client.right);
  EXPECT_LT(static_cast<short>(LOWORD(SendMessageW(edit_, EM_POSFROMCHAR, 0, 0))), 0);
  // Home brings the start back.
  press(VK_HOME);
  EXPECT_GE(static_cast<short>(LOWORD(SendMessageW(edit_, EM_POSFROMCHAR, 0, 0))), 0);
  // A selection set by a program shows once the caret is scrolled into view.
  SendMessageW(edit_, EM_SETSEL, 0, 61);
  SendMessageW(edit_, EM_SCROLLCARET, 0, 0);
  const short end_x = static_cast<short>(LOWORD(SendMessageW(edit_, EM_POSFROMCHAR, 60, 0)));
  EXPECT_GE(end_x, 0);
  EXPECT_LT(end_x, client.right);
}

TEST_F(EditTest, ClipboardAndMouseSelection) {
  SetWindowTextW(edit_, L"copy me");
  focus();
  SendMessageW(edit_, EM_SETSEL, 0, 4);
  press(0x43, standin::kCtrl);  // Ctrl+C
  press(VK_END);
  press(0x56, standin::kCtrl);  // Ctrl+V
  EXPECT_EQ(text(), L"copy mecopy");

  // Dragging from the first character's left edge across the first two.
  LRESULT first = SendMessageW(edit_, EM_POSFROMCHAR, 0, 0);
  LRESULT third = SendMessageW(edit_, EM_POSFROMCHAR, 2, 0);
  int y = 100 + 20 + HIWORD(first) + 2;
  user_.drag(POINT{100 + 20 + LOWORD(first), y}, POINT{100 + 20 + LOWORD(third), y}, 4);
  user_.pump_until_idle();
  EXPECT_EQ(sel(), std::make_pair(DWORD{0}, DWORD{2}));
}

TEST_F(EditTest, SelectionIsPaintedInTheHighlightColourWhileFocused) {
  SetWindowTextW(edit_, L"MMMM");
  focus();
  SendMessageW(edit_, EM_SETSEL, 0, 2);
  user_.pump_until_idle();
  RECT r;
  GetWindowRect(edit_, &r);
  LRESULT p1 = SendMessageW(edit_, EM_POSFROMCHAR, 1, 0);
  LRESULT p3 = SendMessageW(edit_, EM_POSFROMCHAR, 3, 0);
  COLORREF hl = GetSysColor(COLOR_HIGHLIGHT);
  DWORD hl_dib = (GetRValue(hl) << 16) | (GetGValue(hl) << 8) | GetBValue(hl);
  // The top row of the text line holds no glyph ink in "M" at its first pixel row.
  int y = r.top + HIWORD(p1);
  EXPECT_EQ(standin::screen_pixel(r.left + LOWORD(p1), y), hl_dib);
  EXPECT_NE(standin::screen_pixel(r.left + LOWORD(p3), y), hl_dib);

  SetFocus(host_);
  user_.pump_until_idle();
  EXPECT_EQ(g_codes.back(), EN_KILLFOCUS);
  EXPECT_NE(standin::screen_pixel(r.left + LOWORD(p1), y), hl_dib) << "the selection hides without focus";
}

TEST_F(EditTest, LargerFontMovesTheCharacterPositions) {
  SetWindowTextW(edit_, L"abc");
  LRESULT before = SendMessageW(edit_, EM_POSFROMCHAR, 2, 0);
  LOGFONTW lf{};
  lf.lfHeight = -30;
  wcscpy(lf.lfFaceName, L"DejaVu Sans");
  HFONT big = CreateFontIndirectW(&lf);
  SendMessageW(edit_, WM_SETFONT, reinterpret_cast<WPARAM>(big), TRUE);
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(edit_, WM_GETFONT, 0, 0)), big);
  LRESULT after = SendMessageW(edit_, EM_POSFROMCHAR, 2, 0);
  EXPECT_GT(LOWORD(after), LOWORD(before));
  DestroyWindow(edit_);
  DeleteObject(big);
}

}  // namespace
