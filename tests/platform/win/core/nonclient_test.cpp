// The non-client area of a top-level window as the system draws it: border, caption in the active
// and inactive look with the window's text, and the menu bar with its entries (mnemonic underlines,
// greyed entries, the entry a bar loop highlights), redrawn by DrawMenuBar; checked pixel by pixel.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "menu_test_support.h"
#include "simulated_user.h"
#include "standin_gdi.h"
#include "standin_win.h"
#include "windows.h"

namespace {

using menu_test::Seen;

std::vector<Seen> g_seen;
std::optional<menu_test::Watchdog> g_dog;
bool g_own_frame = false;  // the window draws its frame itself

LRESULT CALLBACK frame_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  g_seen.push_back(Seen{msg, wp, lp});
  if (msg == WM_ENTERIDLE && g_dog && !g_dog->tick()) EndMenu();
  if (msg == WM_NCPAINT && g_own_frame) return 0;
  if (msg == WM_NCACTIVATE && g_own_frame) return TRUE;
  return DefWindowProcW(hwnd, msg, wp, lp);
}

DWORD rgb(int color) {
  COLORREF c = GetSysColor(color);
  return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

// The screen pixels of a rectangle.
struct Shot {
  explicit Shot(const RECT& r) : area(r) {
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) pixels.push_back(standin::screen_pixel(x, y));
  }
  DWORD at(int x, int y) const { return pixels[(y - area.top) * (area.right - area.left) + (x - area.left)]; }
  int count(DWORD c) const {
    int n = 0;
    for (DWORD p : pixels) n += p == c;
    return n;
  }
  // Rows in which this shot and another of the same area differ.
  std::vector<int> rows_differing(const Shot& other) const {
    std::vector<int> rows;
    for (int y = area.top; y < area.bottom; ++y)
      for (int x = area.left; x < area.right; ++x)
        if (at(x, y) != other.at(x, y)) {
          rows.push_back(y);
          break;
        }
    return rows;
  }
  RECT area;
  std::vector<DWORD> pixels;
};

class NonClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    standin::reset_desktop();
    user_.emplace();
    g_seen.clear();
    g_dog.emplace();
    g_own_frame = false;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = frame_proc;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = L"NonClientFrame";
    RegisterClassExW(&wc);
    bar_ = CreateMenu();
    AppendMenuW(bar_, MF_POPUP, reinterpret_cast<UINT_PTR>(popup(L"&Open")), L"&File");
    AppendMenuW(bar_, MF_POPUP, reinterpret_cast<UINT_PTR>(popup(L"&Copy")), L"&Edit");
    AppendMenuW(bar_, MF_POPUP, reinterpret_cast<UINT_PTR>(popup(L"&About")), L"&Help");
  }
  void TearDown() override {
    EXPECT_FALSE(g_dog->fired()) << "a menu loop ran past the watchdog";
    user_.reset();
    standin::reset_desktop();
  }
  static HMENU popup(const wchar_t* item) {
    HMENU m = CreatePopupMenu();
    AppendMenuW(m, MF_STRING, 100, item);
    return m;
  }
  HWND make_frame(const wchar_t* title, int x = 20) {
    HWND w = CreateWindowExW(0, L"NonClientFrame", title, WS_OVERLAPPEDWINDOW, x, 20, 400, 300, nullptr, bar_,
                             nullptr, nullptr);
    ShowWindow(w, SW_SHOW);
    user_->pump_until_idle();
    return w;
  }
  RECT bar_item(HWND w, LONG item) const {
    MENUBARINFO mbi{};
    mbi.cbSize = sizeof(mbi);
    EXPECT_TRUE(GetMenuBarInfo(w, OBJID_MENU, item, &mbi));
    return mbi.rcBar;
  }
  // The caption bar in screen coordinates: between the frame and the menu bar.
  static RECT caption(HWND w) {
    RECT r;
    GetWindowRect(w, &r);
    const int frame = GetSystemMetrics(SM_CXFRAME);
    return RECT{r.left + frame, r.top + frame, r.right - frame,
                r.top + frame + GetSystemMetrics(SM_CYCAPTION)};
  }

  std::optional<standin::SimulatedUser> user_;
  HMENU bar_ = nullptr;
};

TEST_F(NonClientTest, CaptionBorderAndBarAreDrawnBeforeTheClientArea) {
  HWND w = make_frame(L"Plant");
  // The frame is drawn when the window is shown, before its client area is painted.
  size_t ncpaint = g_seen.size(), paint = g_seen.size();
  for (size_t i = 0; i < g_seen.size(); ++i) {
    if (g_seen[i].msg == WM_NCPAINT && ncpaint == g_seen.size()) ncpaint = i;
    if (g_seen[i].msg == WM_ERASEBKGND && paint == g_seen.size()) paint = i;
  }
  ASSERT_LT(ncpaint, g_seen.size());
  EXPECT_LT(ncpaint, paint);

  RECT wr;
  GetWindowRect(w, &wr);
  Shot cap(caption(w));
  EXPECT_EQ(cap.at(cap.area.right - 40, cap.area.top + 1), rgb(COLOR_ACTIVECAPTION));
  // The title is written at the left, the close box at the right.
  Shot title(RECT{cap.area.left, cap.area.top, cap.area.left + 60, cap.area.bottom});
  EXPECT_GT(title.count(rgb(COLOR_CAPTIONTEXT)), 10);
  Shot close(RECT{cap.area.right - 20, cap.area.top + 3, cap.area.right - 3, cap.area.bottom - 3});
  EXPECT_GT(close.count(rgb(COLOR_BTNFACE)), 0);
  EXPECT_GT(close.count(rgb(COLOR_BTNTEXT)), 0);
  // A sizing frame: a raised edge, then the border colour.
  EXPECT_EQ(standin::screen_pixel(wr.left + 2, wr.top + 100), rgb(COLOR_ACTIVEBORDER));
  EXPECT_NE(standin::screen_pixel(wr.left, wr.top + 100), rgb(COLOR_DESKTOP));

  // Every entry of the bar shows its text in the menu text colour on the menu colour.
  for (LONG i = 1; i <= 3; ++i) {
    Shot item(bar_item(w, i));
    EXPECT_EQ(item.at(item.area.left + 1, item.area.top + 1), rgb(COLOR_MENU)) << i;
    EXPECT_GT(item.count(rgb(COLOR_MENUTEXT)), 5) << i;
  }
  // Right of the last entry, the bar is empty.
  RECT last = bar_item(w, 3);
  Shot rest(RECT{last.right, last.top, last.right + 40, last.bottom});
  EXPECT_EQ(rest.count(rgb(COLOR_MENU)), 40 * (last.bottom - last.top));
}

TEST_F(NonClientTest, AMnemonicIsUnderlinedAndDrawMenuBarShowsChangedEntries) {
  HWND w = make_frame(L"Plant");
  Shot with(bar_item(w, 1));
  // Without its ampersand the entry keeps its place and text; only the underline row goes.
  ModifyMenuW(bar_, 0, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(GetSubMenu(bar_, 0)), L"File");
  user_->pump_until_idle();
  Shot unchanged(bar_item(w, 1));
  EXPECT_TRUE(unchanged.rows_differing(with).empty()) << "the bar is redrawn only on request";
  DrawMenuBar(w);
  user_->pump_until_idle();
  Shot without(bar_item(w, 1));
  std::vector<int> rows = without.rows_differing(with);
  ASSERT_EQ(rows.size(), 1u);
  // The underline lies below the letters, inside the entry.
  EXPECT_GT(rows[0], (with.area.top + with.area.bottom) / 2);
  EXPECT_LT(rows[0], with.area.bottom);
  int underline = 0;
  for (int x = with.area.left; x < with.area.right; ++x)
    underline += with.at(x, rows[0]) == rgb(COLOR_MENUTEXT);
  EXPECT_GE(underline, 3);
}

TEST_F(NonClientTest, AGreyedEntryIsDrawnInTheGreyTextColour) {
  EnableMenuItem(bar_, 1, MF_BYPOSITION | MF_GRAYED);
  HWND w = make_frame(L"Plant");
  Shot edit(bar_item(w, 2));
  EXPECT_GT(edit.count(rgb(COLOR_GRAYTEXT)), 5);
  EXPECT_EQ(edit.count(rgb(COLOR_MENUTEXT)), 0);
  EnableMenuItem(bar_, 1, MF_BYPOSITION | MF_ENABLED);
  DrawMenuBar(w);
  user_->pump_until_idle();
  Shot enabled(bar_item(w, 2));
  EXPECT_EQ(enabled.count(rgb(COLOR_GRAYTEXT)), 0);
  EXPECT_GT(enabled.count(rgb(COLOR_MENUTEXT)), 5);
}

TEST_F(NonClientTest, TheEntryTheBarLoopHighlightsIsDrawnInTheSelectionColours) {
  HWND w = make_frame(L"Plant");
  SetFocus(w);
  DWORD during_file = 0, during_edit = 0;
  int text_seen = 0;
  user_->script([&](standin::SimulatedUser& u) {
    Shot file(bar_item(w, 1));
    during_file = file.at(file.area.left + 1, file.area.top + 1);
    text_seen = file.count(rgb(COLOR_HIGHLIGHTTEXT));
    Shot edit(bar_item(w, 2));
    during_edit = edit.at(edit.area.left + 1, edit.area.top + 1);
    u.press(VK_ESCAPE);
  });
  user_->press(VK_F10);
  user_->pump_until_idle();
  EXPECT_EQ(during_file, rgb(COLOR_HIGHLIGHT));
  EXPECT_GT(text_seen, 5);
  EXPECT_EQ(during_edit, rgb(COLOR_MENU));
  // The loop over, the entry is plain again.
  Shot after(bar_item(w, 1));
  EXPECT_EQ(after.at(after.area.left + 1, after.area.top + 1), rgb(COLOR_MENU));
  EXPECT_EQ(after.count(rgb(COLOR_HIGHLIGHT)), 0);
}

TEST_F(NonClientTest, TheCaptionFollowsActivationAndTheWindowText) {
  HWND first = make_frame(L"First");
  const RECT cap = caption(first);
  Shot active(cap);
  EXPECT_EQ(active.at(cap.right - 40, cap.top + 1), rgb(COLOR_ACTIVECAPTION));
  HWND second = make_frame(L"Second", 500);
  ASSERT_EQ(GetActiveWindow(), second);
  Shot inactive(cap);
  EXPECT_EQ(inactive.at(cap.right - 40, cap.top + 1), rgb(COLOR_INACTIVECAPTION));
  EXPECT_EQ(standin::screen_pixel(caption(second).right - 40, cap.top + 1), rgb(COLOR_ACTIVECAPTION));

  SetWindowTextW(first, L"First, renamed to a longer title");
  user_->pump_until_idle();
  Shot renamed(cap);
  EXPECT_FALSE(renamed.rows_differing(inactive).empty());
  EXPECT_EQ(renamed.at(cap.right - 40, cap.top + 1), rgb(COLOR_INACTIVECAPTION));
}

TEST_F(NonClientTest, AWindowThatDrawsItsOwnFrameKeepsIt) {
  g_own_frame = true;
  // Earlier windows left their pixels on the screen.
  HDC screen = GetDC(nullptr);
  RECT all{0, 0, 1000, 400};
  FillRect(screen, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  ReleaseDC(nullptr, screen);
  HWND w = make_frame(L"Own");
  Shot cap(caption(w));
  EXPECT_EQ(cap.count(rgb(COLOR_ACTIVECAPTION)), 0);
  EXPECT_EQ(cap.count(rgb(COLOR_INACTIVECAPTION)), 0);
}

}  // namespace
