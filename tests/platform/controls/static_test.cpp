// The static control: its text and how it is painted by style, mnemonics,
// colours from the parent, icons, and the mouse with and without SS_NOTIFY.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commctrl.h"
#include "simulated_user.h"
#include "standin_gdi.h"
#include "standin_win.h"
#include "windows.h"

namespace {

// Every static in a test gets this id; the parent records only notices that carry it.
constexpr int kId = 31;
std::vector<WORD> g_codes;  // STN_ codes from the statics, in order
// Counts button-down messages that reach the parent window itself, not its controls.
int g_parent_clicks = 0;
HBRUSH g_brush = nullptr;       // what the parent answers WM_CTLCOLORSTATIC with
COLORREF g_text = CLR_INVALID;  // the text colour the parent sets, if any

// Records the statics' notices and clicks that come to the parent. When a test has chosen colours,
// it answers the static's colour question with them.
LRESULT CALLBACK parent_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_COMMAND:
      if (LOWORD(wp) == kId) g_codes.push_back(HIWORD(wp));
      return 0;
    case WM_LBUTTONDOWN:
      ++g_parent_clicks;
      return 0;
    case WM_CTLCOLORSTATIC:
      // wp is the DC the static is about to draw with, so the text colour set here is the one the
      // static's text is drawn in.
      if (g_text != CLR_INVALID) SetTextColor(reinterpret_cast<HDC>(wp), g_text);
      // A returned brush is used for the static's background; with no brush, the break leaves the
      // answer to DefWindowProcW.
      if (g_brush) return reinterpret_cast<LRESULT>(g_brush);
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

DWORD rgb(COLORREF c) {
  // Packs a COLORREF into 0xRRGGBB, the form standin::screen_pixel returns, so the two can be
  // compared.
  return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

class StaticTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Resets the desktop and every global the parent procedure reads or writes before this test's
    // windows exist.
    standin::reset_desktop();
    g_codes.clear();
    g_parent_clicks = 0;
    g_brush = nullptr;
    g_text = CLR_INVALID;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = parent_proc;
    wc.lpszClassName = L"StaticTestParent";
    // COLOR_WINDOW + 1 is the standard way to give a system colour as a class brush. The statics
    // themselves are expected to paint COLOR_BTNFACE, which the tests use as the background.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    RegisterClassExW(&wc);
    parent_ = CreateWindowExW(0, L"StaticTestParent", L"", WS_POPUP | WS_VISIBLE, 50, 50, 400, 300, nullptr,
                              nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    // The brush was made by the test, so it is deleted here before the desktop is reset.
    if (g_brush) DeleteObject(g_brush);
    standin::reset_desktop();
  }

  HWND create(const wchar_t* text, DWORD style, int y = 10, int width = 200) {
    HWND s = CreateWindowExW(0, L"static", text, WS_CHILD | WS_VISIBLE | style, 10, y, width, 30, parent_,
                             reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kId)), nullptr, nullptr);
    // Pumping lets the new control paint before any pixel is read.
    user_.pump_until_idle();
    return s;
  }
  // Columns of the control that hold pixels other than `back`, as [first, last]
  // in client coordinates; {-1, -1} when none.
  static std::pair<int, int> ink_columns(HWND s, DWORD back) {
    RECT r;
    GetWindowRect(s, &r);
    int first = -1, last = -1;
    // Goes column by column and stops each column at its first ink pixel. first is set once, and
    // last moves on to every column that has ink.
    for (int x = r.left; x < r.right; ++x)
      for (int y = r.top; y < r.bottom; ++y)
        if (standin::screen_pixel(x, y) != back) {
          if (first < 0) first = x - r.left;
          last = x - r.left;
          break;
        }
    return {first, last};
  }
  // The longest horizontal run of ink in one row below the font's baseline.
  static int longest_run_below_baseline(HWND s, DWORD back) {
    // The band checked runs from the ascent down to the full height of DEFAULT_GUI_FONT, which is
    // where an underline lies.
    HDC dc = GetDC(s);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    // The old font is put back before the DC is released.
    SelectObject(dc, old);
    ReleaseDC(s, dc);
    RECT r;
    GetWindowRect(s, &r);
    int best = 0;
    for (int y = r.top + tm.tmAscent; y < r.top + tm.tmHeight; ++y) {
      int run = 0;
      for (int x = r.left; x < r.right; ++x) {
        // Any background pixel resets the run, so only unbroken ink counts.
        run = standin::screen_pixel(x, y) != back ? run + 1 : 0;
        best = std::max(best, run);
      }
    }
    return best;
  }

  standin::SimulatedUser user_;
  HWND parent_ = nullptr;
};

TEST_F(StaticTest, TextIsKeptAndPaintedWhereItsStyleAligns) {
  // The background all three statics are expected to paint.
  DWORD face = rgb(GetSysColor(COLOR_BTNFACE));
  HWND left = create(L"Label", SS_LEFT, 10);
  HWND centre = create(L"Label", SS_CENTER, 50);
  HWND right = create(L"Label", SS_RIGHT, 90);
  wchar_t buf[16] = {};
  EXPECT_EQ(GetWindowTextW(left, buf, 16), 5);
  EXPECT_STREQ(buf, L"Label");
  EXPECT_EQ(SendMessageW(left, WM_GETDLGCODE, 0, 0), DLGC_STATIC);

  auto l = ink_columns(left, face), c = ink_columns(centre, face), r = ink_columns(right, face);
  ASSERT_GE(l.first, 0);
  // The ink width of the left-aligned text; the centred copy must match it exactly.
  int width = l.second - l.first;
  EXPECT_LE(l.first, 2);
  // Centred text starts half the spare width in, give or take 3 pixels.
  EXPECT_NEAR(c.first, (200 - width) / 2, 3);
  // Right-aligned text ends within 3 pixels of the 200-pixel edge.
  EXPECT_GE(r.second, 200 - 3);
  EXPECT_EQ(c.second - c.first, width);

  // A new text is shown at once.
  SetWindowTextW(left, L"A much longer label");
  user_.pump_until_idle();
  // The text is reset without any InvalidateRect call, yet after pumping the ink is wider.
  EXPECT_GT(ink_columns(left, face).second - ink_columns(left, face).first, width);
}

TEST_F(StaticTest, MnemonicsAreUnderlinedUnlessNoPrefix) {
  DWORD face = rgb(GetSysColor(COLOR_BTNFACE));
  HWND marked = create(L"&Save", SS_LEFT, 10);
  HWND literal = create(L"&Save", SS_LEFT | SS_NOPREFIX, 50);
  HWND plain = create(L"Save", SS_LEFT, 90);
  auto m = ink_columns(marked, face), lit = ink_columns(literal, face), p = ink_columns(plain, face);
  // The ampersand only marks the S, so the ink is as wide as in plain "Save".
  EXPECT_EQ(m.second - m.first, p.second - p.first) << "the '&' itself is not drawn";
  EXPECT_GT(lit.second - lit.first, p.second - p.first) << "with SS_NOPREFIX it is";
  // The underline under S is a run of at least 4 pixels below the baseline. "Save" has no
  // descenders, so the plain text has no such run.
  EXPECT_GE(longest_run_below_baseline(marked, face), 4);
  EXPECT_LT(longest_run_below_baseline(plain, face), 4);
}

TEST_F(StaticTest, TheParentChoosesTheColours) {
  // The brush is deleted in TearDown.
  g_brush = CreateSolidBrush(RGB(200, 40, 40));
  g_text = RGB(0, 0, 255);
  // SS_CENTERIMAGE centres the single line vertically, which leaves the corner checked below free
  // of text.
  HWND s = create(L"MMMM", SS_LEFT | SS_CENTERIMAGE);
  RECT r;
  GetWindowRect(s, &r);
  // A pixel near the bottom-right corner, away from the four letters, shows the parent's brush.
  EXPECT_EQ(standin::screen_pixel(r.right - 2, r.bottom - 2), rgb(RGB(200, 40, 40)));
  bool blue = false;
  for (int y = r.top; y < r.bottom && !blue; ++y)
    for (int x = r.left; x < r.left + 60 && !blue; ++x) blue = standin::screen_pixel(x, y) == rgb(g_text);
  EXPECT_TRUE(blue);
}

TEST_F(StaticTest, WithoutNotifyClicksGoThroughToTheParent) {
  HWND quiet = create(L"quiet", SS_LEFT, 10);
  HWND told = create(L"told", SS_LEFT | SS_NOTIFY, 50);
  RECT q, t;
  GetWindowRect(quiet, &q);
  GetWindowRect(told, &t);
  // The quiet static lets the hit test pass through to the window beneath it; the notifying one
  // keeps it.
  EXPECT_EQ(SendMessageW(quiet, WM_NCHITTEST, 0, MAKELPARAM(q.left + 5, q.top + 5)), HTTRANSPARENT);
  EXPECT_EQ(SendMessageW(told, WM_NCHITTEST, 0, MAKELPARAM(t.left + 5, t.top + 5)), HTCLIENT);

  user_.click(POINT{q.left + 5, q.top + 5});
  user_.pump_until_idle();
  // The click fell through to the parent, and the quiet static sent no notice.
  EXPECT_EQ(g_parent_clicks, 1);
  EXPECT_TRUE(g_codes.empty());

  user_.click(POINT{t.left + 5, t.top + 5});
  user_.pump_until_idle();
  // The notifying static took this click, so the parent's count stays at 1 and STN_CLICKED
  // arrives.
  EXPECT_EQ(g_parent_clicks, 1);
  EXPECT_EQ(g_codes, std::vector<WORD>{STN_CLICKED});
  user_.wait(2000);  // apart from the click before
  // Expected to give one more STN_CLICKED and then STN_DBLCLK.
  user_.double_click(POINT{t.left + 5, t.top + 5});
  user_.pump_until_idle();
  EnableWindow(told, FALSE);
  // Disabling and then enabling the control adds STN_DISABLE and then STN_ENABLE.
  EnableWindow(told, TRUE);
  std::vector<WORD> expected = {STN_CLICKED, STN_CLICKED, STN_DBLCLK, STN_DISABLE, STN_ENABLE};
  EXPECT_EQ(g_codes, expected);
}

TEST_F(StaticTest, AnIconControlKeepsItsIconAndTakesItsSize) {
  // An icon static created with no name starts with no icon.
  HWND s = create(nullptr, SS_ICON, 10, 100);
  EXPECT_EQ(SendMessageW(s, STM_GETICON, 0, 0), 0);
  HICON first = LoadIconW(nullptr, IDI_APPLICATION);
  HICON second = LoadIconW(nullptr, IDI_HAND);
  ASSERT_NE(first, nullptr);
  // STM_SETICON answers with the previous icon, none here.
  EXPECT_EQ(SendMessageW(s, STM_SETICON, reinterpret_cast<WPARAM>(first), 0), 0);
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(s, STM_GETICON, 0, 0)), first);
  RECT r;
  GetClientRect(s, &r);
  // The client area shrinks from the 100 by 30 it was created with to the system icon size.
  EXPECT_EQ(r.right, GetSystemMetrics(SM_CXICON));
  EXPECT_EQ(r.bottom, GetSystemMetrics(SM_CYICON));
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(s, STM_SETICON, reinterpret_cast<WPARAM>(second), 0)),
            first);
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(s, STM_GETICON, 0, 0)), second);

  // Created with the name of a system icon, it loads it; the name is no text.
  HWND named = CreateWindowExW(0, WC_STATICW, MAKEINTRESOURCEW(32512), WS_CHILD | SS_ICON, 0, 0, 10, 10,
                               parent_, nullptr, nullptr, nullptr);
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(named, STM_GETICON, 0, 0)), first);
}

}  // namespace
