// The edit control's answers to messages as hosts rely on them: results of
// key messages, Tab, password protection, the length limit, character
// positions and lines, where notifications go and the format rectangle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commctrl.h"
#include "simulated_user.h"
#include "standin_win.h"
#include "windows.h"

namespace {

constexpr int kEditId = 7;
struct Note {
  HWND to;
  WORD code;
};
std::vector<Note> g_notes;  // EN_ codes the edits sent, with their receiver

LRESULT CALLBACK host_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_COMMAND && lp) g_notes.push_back(Note{hwnd, HIWORD(wp)});
  return DefWindowProcW(hwnd, msg, wp, lp);
}

class EditMessagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    standin::reset_desktop();
    g_notes.clear();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = host_proc;
    wc.lpszClassName = L"EditMessagesHost";
    RegisterClassExW(&wc);
    host_ = CreateWindowExW(0, L"EditMessagesHost", L"host", WS_POPUP | WS_VISIBLE, 50, 50, 400, 200, nullptr,
                            nullptr, nullptr, nullptr);
  }
  void TearDown() override { standin::reset_desktop(); }

  HWND child(DWORD style, DWORD ex = 0, int height = 24) {
    return CreateWindowExW(ex, WC_EDITW, L"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | style, 10, 10, 200,
                           height, host_, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kEditId)), nullptr,
                           nullptr);
  }
  static std::wstring text(HWND edit) {
    wchar_t buf[256] = {};
    GetWindowTextW(edit, buf, 256);
    return buf;
  }
  static int line_height(HWND edit) {
    HDC dc = GetDC(edit);
    auto font = reinterpret_cast<HFONT>(SendMessageW(edit, WM_GETFONT, 0, 0));
    HGDIOBJ old = SelectObject(dc, font ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(edit, dc);
    return tm.tmHeight;
  }
  static void put_clipboard(const std::wstring& s) {
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, (s.size() + 1) * sizeof(wchar_t));
    auto* p = static_cast<wchar_t*>(GlobalLock(mem));
    std::copy(s.begin(), s.end(), p);
    p[s.size()] = 0;
    GlobalUnlock(mem);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    SetClipboardData(CF_UNICODETEXT, mem);
    CloseClipboard();
  }
  static std::wstring clipboard() {
    std::wstring s;
    if (!OpenClipboard(nullptr)) return s;
    if (HANDLE mem = GetClipboardData(CF_UNICODETEXT)) {
      s = static_cast<const wchar_t*>(GlobalLock(mem));
      GlobalUnlock(mem);
    }
    CloseClipboard();
    return s;
  }

  standin::SimulatedUser user_;
  HWND host_ = nullptr;
};

TEST_F(EditMessagesTest, KeyMessagesTheEditActsOnReturnOneAndTabIsTextOnlyWhenMultiline) {
  HWND edit = child(0);
  EXPECT_EQ(SendMessageW(edit, WM_CHAR, L'a', 0), 1);
  EXPECT_EQ(SendMessageW(edit, WM_CHAR, L'b', 0), 1);
  EXPECT_EQ(SendMessageW(edit, WM_KEYDOWN, VK_LEFT, 0), 1);
  EXPECT_EQ(SendMessageW(edit, WM_KEYDOWN, VK_DELETE, 0), 1);
  EXPECT_EQ(SendMessageW(edit, WM_KEYDOWN, VK_F5, 0), 0);
  EXPECT_EQ(text(edit), L"a");

  SetFocus(edit);
  user_.type_text(L"x\ty");
  user_.pump_until_idle();
  EXPECT_EQ(text(edit), L"axy");

  HWND multi = child(ES_MULTILINE, 0, 60);
  SetFocus(multi);
  user_.type_text(L"x\ty");
  user_.pump_until_idle();
  EXPECT_EQ(text(multi), L"x\ty");
}

TEST_F(EditMessagesTest, APasswordIsNeitherCutNorCopied) {
  HWND edit = child(ES_PASSWORD);
  SetWindowTextW(edit, L"secret");
  put_clipboard(L"kept");
  SendMessageW(edit, EM_SETSEL, 0, -1);
  SendMessageW(edit, WM_COPY, 0, 0);
  SendMessageW(edit, WM_CUT, 0, 0);
  SetFocus(edit);
  SendMessageW(edit, EM_SETSEL, 0, 3);
  user_.press('X', standin::kCtrl);
  user_.press(VK_DELETE, standin::kShift);
  user_.press('C', standin::kCtrl);
  user_.pump_until_idle();
  EXPECT_EQ(text(edit), L"secret");
  EXPECT_EQ(clipboard(), L"kept");

  // Without its password character it is plain text again.
  SendMessageW(edit, EM_SETPASSWORDCHAR, 0, 0);
  EXPECT_FALSE(GetWindowLongPtrW(edit, GWL_STYLE) & ES_PASSWORD);
  SendMessageW(edit, EM_SETSEL, 0, 3);
  SendMessageW(edit, WM_CUT, 0, 0);
  EXPECT_EQ(text(edit), L"ret");
  EXPECT_EQ(clipboard(), L"sec");
  SendMessageW(edit, EM_SETPASSWORDCHAR, L'#', 0);
  EXPECT_TRUE(GetWindowLongPtrW(edit, GWL_STYLE) & ES_PASSWORD);
}

TEST_F(EditMessagesTest, ANewEditTakesThirtyThousandCharactersUntilTheLimitChanges) {
  HWND edit = child(0);
  EXPECT_EQ(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0), 30000);
  std::wstring many(30005, L'w');
  SendMessageW(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(many.c_str()));
  EXPECT_EQ(GetWindowTextLengthW(edit), 30000);
  ASSERT_FALSE(g_notes.empty());
  EXPECT_EQ(g_notes.front().code, EN_MAXTEXT);

  SendMessageW(edit, EM_SETLIMITTEXT, 0, 0);
  EXPECT_EQ(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0), 0x7FFFFFFE);
  SendMessageW(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L"more"));
  EXPECT_EQ(GetWindowTextLengthW(edit), 30004);
  SendMessageW(edit, EM_LIMITTEXT, 12, 0);
  EXPECT_EQ(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0), 12);
}

TEST_F(EditMessagesTest, ASingleLineHasNoPositionAfterItsTextAndGivesItsTextForAnyLine) {
  HWND edit = child(0);
  SetWindowTextW(edit, L"abc");
  LRESULT first = SendMessageW(edit, EM_POSFROMCHAR, 0, 0);
  LRESULT last = SendMessageW(edit, EM_POSFROMCHAR, 2, 0);
  EXPECT_NE(first, -1);
  EXPECT_GT(LOWORD(last), LOWORD(first));
  EXPECT_EQ(SendMessageW(edit, EM_POSFROMCHAR, 3, 0), -1);
  EXPECT_EQ(SendMessageW(edit, EM_POSFROMCHAR, 4, 0), -1);

  for (WPARAM line : {0, 1, 5}) {
    wchar_t buf[16] = {};
    buf[0] = 16;
    EXPECT_EQ(SendMessageW(edit, EM_GETLINE, line, reinterpret_cast<LPARAM>(buf)), 3) << line;
    EXPECT_EQ(std::wstring(buf, 3), L"abc");
  }
  wchar_t small[2] = {2, 0};
  EXPECT_EQ(SendMessageW(edit, EM_GETLINE, 0, reinterpret_cast<LPARAM>(small)), 2);
  EXPECT_EQ(small[1], L'b');
}

TEST_F(EditMessagesTest, NotificationsGoToTheWindowTheEditWasCreatedFor) {
  HWND owned = CreateWindowExW(0, WC_EDITW, L"", WS_POPUP | WS_VISIBLE, 300, 300, 120, 30, host_, nullptr,
                               nullptr, nullptr);
  ASSERT_NE(owned, nullptr);
  g_notes.clear();
  SendMessageW(owned, WM_CHAR, L'a', 0);
  ASSERT_EQ(g_notes.size(), 2u);
  EXPECT_EQ(g_notes[0].to, host_);
  EXPECT_EQ(g_notes[0].code, EN_UPDATE);
  EXPECT_EQ(g_notes[1].code, EN_CHANGE);

  HWND alone = CreateWindowExW(0, WC_EDITW, L"", WS_POPUP | WS_VISIBLE, 300, 300, 120, 30, nullptr, nullptr,
                               nullptr, nullptr);
  g_notes.clear();
  SendMessageW(alone, EM_LIMITTEXT, 1, 0);
  SendMessageW(alone, WM_CHAR, L'a', 0);
  SendMessageW(alone, WM_CHAR, L'b', 0);
  EXPECT_EQ(text(alone), L"a");
  EXPECT_TRUE(g_notes.empty());
}

TEST_F(EditMessagesTest, TheFormatRectangleKeepsOffTheFrameAndIsOneLineHigh) {
  auto rect_of = [](HWND edit) {
    RECT r{};
    SendMessageW(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
    return r;
  };
  HWND plain = child(0);
  int line = line_height(plain);
  LRESULT margins = SendMessageW(plain, EM_GETMARGINS, 0, 0);
  RECT client;
  GetClientRect(plain, &client);
  ASSERT_GT(client.bottom, line);
  RECT r = rect_of(plain);
  EXPECT_EQ(r.left, LOWORD(margins));
  EXPECT_EQ(r.right, client.right - HIWORD(margins));
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.bottom, line);

  int border = GetSystemMetrics(SM_CXBORDER);
  for (auto [style, ex] : {std::pair<DWORD, DWORD>{WS_BORDER, 0}, {0, WS_EX_CLIENTEDGE}}) {
    HWND framed = child(style, ex);
    GetClientRect(framed, &client);
    RECT f = rect_of(framed);
    EXPECT_EQ(f.left, border + LOWORD(margins));
    EXPECT_EQ(f.right, client.right - border - HIWORD(margins));
    EXPECT_EQ(f.top, border);
    EXPECT_EQ(f.bottom, border + line);
  }
  // Too low for the inset: the line starts at the top.
  HWND low = child(WS_BORDER, 0, line + 1);
  EXPECT_EQ(rect_of(low).top, 0);

  // A top-level edit grows to hold one line; a child keeps its size.
  HWND top = CreateWindowExW(0, WC_EDITW, L"", WS_POPUP, 0, 0, 100, 4, nullptr, nullptr, nullptr, nullptr);
  GetClientRect(top, &client);
  EXPECT_EQ(client.bottom, line);
  HWND thin = child(0, 0, 4);
  GetClientRect(thin, &client);
  EXPECT_EQ(client.bottom, 4);
}

TEST_F(EditMessagesTest, TextAnotherProgramPutAsAnsiIsPasted) {
  const char ansi[] = "na\xc3\xafve";
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, sizeof(ansi));
  std::copy(ansi, ansi + sizeof(ansi), static_cast<char*>(GlobalLock(mem)));
  GlobalUnlock(mem);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  SetClipboardData(CF_TEXT, mem);
  CloseClipboard();
  HWND edit = child(0);
  SendMessageW(edit, WM_PASTE, 0, 0);
  EXPECT_EQ(text(edit), L"na\u00efve");
}

}  // namespace
