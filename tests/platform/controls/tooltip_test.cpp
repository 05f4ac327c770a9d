// The tooltip control: tips shown after the mouse rests over a tool, with
// text asked of the owner, wrapped at the maximum width, hidden again by
// moves, clicks and TTM_POP; tracking tips placed where they are told.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commctrl.h"
#include "simulated_user.h"
#include "standin_win.h"
#include "windows.h"

namespace {

struct Seen {
  std::vector<UINT> codes;  // tooltip notifications, in order
  std::wstring answer = L"Callback text";
};
Seen g_seen;

LRESULT CALLBACK host_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NOTIFY) {
    auto* hdr = reinterpret_cast<NMHDR*>(lp);
    g_seen.codes.push_back(hdr->code);
    if (hdr->code == TTN_GETDISPINFOW) {
      auto* di = reinterpret_cast<NMTTDISPINFOW*>(lp);
      di->lpszText = const_cast<LPWSTR>(g_seen.answer.c_str());
    }
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

class TooltipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    standin::reset_desktop();
    g_seen = Seen{};
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = host_proc;
    wc.lpszClassName = L"TooltipTestHost";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    RegisterClassExW(&wc);
    host_ = CreateWindowExW(0, L"TooltipTestHost", L"host", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300, nullptr,
                            nullptr, nullptr, nullptr);
    tip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                           CW_USEDEFAULT, CW_USEDEFAULT, host_, nullptr, nullptr, nullptr);
    ASSERT_NE(tip_, nullptr);
    SendMessageW(tip_, TTM_SETDELAYTIME, TTDT_INITIAL, MAKELPARAM(400, 0));
    user_.pump_until_idle();
  }
  void TearDown() override { standin::reset_desktop(); }

  TOOLINFOW tool(UINT id, RECT r, LPWSTR text, UINT flags = TTF_SUBCLASS) {
    TOOLINFOW ti{};
    ti.cbSize = sizeof(ti);
    ti.uFlags = flags;
    ti.hwnd = host_;
    ti.uId = id;
    ti.rect = r;
    ti.lpszText = text;
    return ti;
  }
  void add(TOOLINFOW ti) { ASSERT_TRUE(SendMessageW(tip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti))); }
  // Moves the mouse to a client point of the host and lets `ms` pass.
  void rest_at(int x, int y, uint64_t ms) {
    user_.mouse_move(POINT{100 + x, 100 + y});
    user_.pump_until_idle();
    user_.wait(ms);
    user_.pump_until_idle();
  }
  bool shown() { return IsWindowVisible(tip_) != FALSE; }
  std::wstring tip_text() {
    wchar_t buf[256] = {};
    GetWindowTextW(tip_, buf, 256);
    return buf;
  }
  int line_height() {
    HDC dc = GetDC(tip_);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(tip_, dc);
    return tm.tmHeight;
  }

  standin::SimulatedUser user_;
  HWND host_ = nullptr;
  HWND tip_ = nullptr;
};

TEST_F(TooltipTest, TipAppearsAfterTheInitialDelayWithTextAskedOfTheOwner) {
  add(tool(1, RECT{10, 10, 110, 60}, LPSTR_TEXTCALLBACKW));
  EXPECT_EQ(SendMessageW(tip_, TTM_GETTOOLCOUNT, 0, 0), 1);
  rest_at(50, 30, 300);
  EXPECT_FALSE(shown()) << "the initial delay has not passed";
  user_.wait(150);
  user_.pump_until_idle();
  ASSERT_TRUE(shown());
  EXPECT_EQ(tip_text(), L"Callback text");
  EXPECT_EQ(g_seen.codes, (std::vector<UINT>{TTN_GETDISPINFOW, TTN_SHOW}));
  RECT r;
  GetWindowRect(tip_, &r);
  EXPECT_GT(r.top, 100 + 30) << "the tip shows below the cursor";

  rest_at(200, 200, 10);
  EXPECT_FALSE(shown()) << "leaving the tool hides the tip";
  EXPECT_EQ(g_seen.codes.back(), TTN_POP);
}

TEST_F(TooltipTest, LongTextWrapsAtTheMaximumTipWidth) {
  g_seen.answer = L"alpha beta gamma delta epsilon zeta";
  add(tool(1, RECT{10, 10, 110, 60}, LPSTR_TEXTCALLBACKW));
  rest_at(50, 30, 500);
  ASSERT_TRUE(shown());
  RECT one;
  GetWindowRect(tip_, &one);
  SendMessageW(tip_, TTM_POP, 0, 0);
  EXPECT_FALSE(shown());

  EXPECT_EQ(SendMessageW(tip_, TTM_SETMAXTIPWIDTH, 0, 80), -1);
  EXPECT_EQ(SendMessageW(tip_, TTM_GETMAXTIPWIDTH, 0, 0), 80);
  rest_at(60, 30, 10);  // a new rest over the tool
  rest_at(200, 200, 10);
  rest_at(50, 30, 500);
  ASSERT_TRUE(shown());
  RECT wrapped;
  GetWindowRect(tip_, &wrapped);
  EXPECT_LT(wrapped.right - wrapped.left, one.right - one.left);
  EXPECT_LE(wrapped.right - wrapped.left, 80 + 16) << "no line is wider than the maximum";
  int extra_lines = ((wrapped.bottom - wrapped.top) - (one.bottom - one.top)) / line_height();
  EXPECT_GE(extra_lines, 2) << "the text takes at least three lines";
  EXPECT_EQ(tip_text(), g_seen.answer);
}

TEST_F(TooltipTest, ButtonPressHidesTheTipAndMovesWithinTheToolKeepIt) {
  wchar_t text[] = L"Fixed";
  add(tool(1, RECT{10, 10, 110, 60}, text));
  rest_at(50, 30, 500);
  ASSERT_TRUE(shown());
  EXPECT_EQ(tip_text(), L"Fixed");
  EXPECT_EQ(g_seen.codes, (std::vector<UINT>{TTN_SHOW})) << "a tool with its own text is not asked";
  rest_at(60, 40, 50);
  EXPECT_TRUE(shown());
  user_.click(POINT{100 + 60, 100 + 40});
  user_.pump_until_idle();
  EXPECT_FALSE(shown());
}

TEST_F(TooltipTest, WindowToolsRelayedEventsAndDeletion) {
  HWND child = CreateWindowExW(0, L"TooltipTestHost", L"", WS_CHILD | WS_VISIBLE, 200, 150, 80, 40, host_,
                               nullptr, nullptr, nullptr);
  wchar_t text[] = L"Child tool";
  TOOLINFOW ti = tool(0, RECT{}, text, TTF_IDISHWND);
  ti.uId = reinterpret_cast<UINT_PTR>(child);
  add(ti);
  // Without TTF_SUBCLASS the owner relays the mouse itself.
  MSG m{child, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5), 0, {}};
  user_.mouse_move(POINT{100 + 205, 100 + 155});
  SendMessageW(tip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
  user_.wait(500);
  user_.pump_until_idle();
  ASSERT_TRUE(shown());
  EXPECT_EQ(tip_text(), L"Child tool");

  wchar_t buf[80] = {};
  TOOLINFOW q = ti;
  q.lpszText = buf;
  SendMessageW(tip_, TTM_GETTEXTW, 80, reinterpret_cast<LPARAM>(&q));
  EXPECT_STREQ(buf, L"Child tool");
  wchar_t updated[] = L"Updated";
  q.lpszText = updated;
  SendMessageW(tip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&q));
  EXPECT_EQ(tip_text(), L"Updated") << "the shown tip follows its new text";

  SendMessageW(tip_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
  EXPECT_FALSE(shown());
  EXPECT_EQ(SendMessageW(tip_, TTM_GETTOOLCOUNT, 0, 0), 0);
  SendMessageW(tip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
  user_.wait(500);
  user_.pump_until_idle();
  EXPECT_FALSE(shown());
}

TEST_F(TooltipTest, TrackingTipShowsAtOnceWhereItIsPlaced) {
  wchar_t text[] = L"Tracked";
  TOOLINFOW ti = tool(9, RECT{}, text, TTF_TRACK | TTF_ABSOLUTE);
  add(ti);
  SendMessageW(tip_, TTM_TRACKPOSITION, 0, MAKELPARAM(300, 250));
  SendMessageW(tip_, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&ti));
  ASSERT_TRUE(shown());
  RECT r;
  GetWindowRect(tip_, &r);
  EXPECT_EQ(r.left, 300);
  EXPECT_EQ(r.top, 250);
  SendMessageW(tip_, TTM_TRACKPOSITION, 0, MAKELPARAM(320, 260));
  GetWindowRect(tip_, &r);
  EXPECT_EQ(r.left, 320);
  SendMessageW(tip_, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&ti));
  EXPECT_FALSE(shown());
}

}  // namespace
