// The popup-menu loop driven by the simulated user, the open-menu queries and
// accelerator tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <optional>
#include <set>
#include <vector>

#include "simulated_user.h"
#include "standin_gdi.h"
#include "standin_win.h"
#include "windows.h"

namespace {

struct Seen {
  UINT msg;
  WPARAM wp;
  LPARAM lp;
};

std::vector<Seen> g_seen;
std::vector<DRAWITEMSTRUCT> g_drawn;
std::function<std::optional<LRESULT>(UINT, WPARAM, LPARAM)> g_answer;

LRESULT CALLBACK owner_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  g_seen.push_back(Seen{msg, wp, lp});
  if (msg == WM_DRAWITEM) g_drawn.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(lp));
  if (g_answer)
    if (auto r = g_answer(msg, wp, lp)) return *r;
  return DefWindowProcW(hwnd, msg, wp, lp);
}

const std::set<UINT> kMenuMessages = {WM_ENTERMENULOOP,   WM_INITMENU,     WM_INITMENUPOPUP, WM_MENUSELECT,
                                      WM_UNINITMENUPOPUP, WM_EXITMENULOOP, WM_COMMAND};

// A COLORREF as the screen surface stores it (0x00RRGGBB).
DWORD screen_rgb(COLORREF c) {
  return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

enum : UINT { kNew = 100, kOpen = 101, kGrayed = 102, kExit = 103, kFileA = 200, kFileB = 201 };

class MenuLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    standin::reset_desktop();
    // The reset drops idle hooks: the user comes to a clean desktop.
    user_.emplace();
    g_seen.clear();
    g_drawn.clear();
    g_answer = nullptr;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = owner_proc;
    wc.lpszClassName = L"MenuLoopOwner";
    RegisterClassExW(&wc);
    owner_ = CreateWindowExW(0, L"MenuLoopOwner", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 500, 400,
                             nullptr, nullptr, nullptr, nullptr);
    SetFocus(owner_);
    user_->pump_until_idle();
    // New, Open, separator, Recent > (File A, File B), Grayed, Exit.
    menu_ = CreatePopupMenu();
    recent_ = CreatePopupMenu();
    AppendMenuW(recent_, MF_STRING, kFileA, L"File &A");
    AppendMenuW(recent_, MF_STRING, kFileB, L"File &B");
    AppendMenuW(menu_, MF_STRING, kNew, L"&New");
    AppendMenuW(menu_, MF_STRING, kOpen, L"&Open\tCtrl+O");
    AppendMenuW(menu_, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu_, MF_POPUP, reinterpret_cast<UINT_PTR>(recent_), L"&Recent");
    AppendMenuW(menu_, MF_STRING | MF_GRAYED, kGrayed, L"&Grayed");
    AppendMenuW(menu_, MF_STRING, kExit, L"E&xit");
    g_seen.clear();
  }
  void TearDown() override {
    user_.reset();
    g_answer = nullptr;
    DestroyMenu(menu_);
    standin::reset_desktop();
  }

  std::vector<UINT> menu_sequence() const {
    std::vector<UINT> out;
    for (const Seen& s : g_seen)
      if (kMenuMessages.count(s.msg)) out.push_back(s.msg);
    return out;
  }
  std::vector<Seen> seen(UINT msg) const {
    std::vector<Seen> out;
    for (const Seen& s : g_seen)
      if (s.msg == msg) out.push_back(s);
    return out;
  }
  static POINT center_of(HMENU menu, int item) {
    RECT r{};
    EXPECT_TRUE(GetMenuItemRect(nullptr, menu, item, &r));
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  // The command posted to the owner by the loop, if any.
  std::optional<WPARAM> posted_command() {
    MSG m;
    if (PeekMessageW(&m, owner_, WM_COMMAND, WM_COMMAND, PM_REMOVE)) return m.wParam;
    return std::nullopt;
  }
  int track(UINT flags) { return TrackPopupMenu(menu_, flags, 40, 30, 0, owner_, nullptr); }

  std::optional<standin::SimulatedUser> user_;
  HWND owner_ = nullptr;
  HMENU menu_ = nullptr;
  HMENU recent_ = nullptr;
};

TEST_F(MenuLoopTest, MoveDownAndEnterPostTheCommandAfterTheFullMessageSequence) {
  std::vector<standin::OpenMenu> shown;
  user_->script([&](standin::SimulatedUser& u) {
    shown = standin::open_menus();
    u.mouse_move(center_of(menu_, 0));
  });
  user_->script([](standin::SimulatedUser& u) { u.press(VK_DOWN); });
  user_->script([](standin::SimulatedUser& u) { u.press(VK_RETURN); });
  EXPECT_TRUE(track(TPM_LEFTALIGN));

  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].menu, menu_);
  EXPECT_EQ(shown[0].highlighted, -1);
  EXPECT_FALSE(IsWindow(shown[0].window));
  EXPECT_TRUE(standin::open_menus().empty());
  std::vector<UINT> expected = {WM_ENTERMENULOOP, WM_INITMENU,   WM_INITMENUPOPUP,   WM_MENUSELECT,
                                WM_MENUSELECT,    WM_MENUSELECT, WM_UNINITMENUPOPUP, WM_EXITMENULOOP};
  EXPECT_EQ(menu_sequence(), expected);
  auto selects = seen(WM_MENUSELECT);
  ASSERT_EQ(selects.size(), 3u);
  EXPECT_EQ(LOWORD(selects[0].wp), kNew);
  EXPECT_TRUE(HIWORD(selects[0].wp) & MF_MOUSESELECT);
  EXPECT_EQ(LOWORD(selects[1].wp), kOpen);
  EXPECT_EQ(selects[1].lp, reinterpret_cast<LPARAM>(menu_));
  EXPECT_EQ(HIWORD(selects[2].wp), 0xFFFF);
  EXPECT_EQ(selects[2].lp, 0);
  EXPECT_EQ(seen(WM_INITMENU)[0].wp, reinterpret_cast<WPARAM>(menu_));
  EXPECT_EQ(posted_command(), std::optional<WPARAM>(MAKEWPARAM(kOpen, 0)));
  EXPECT_EQ(standin::synthetic_escapes_total(), 0);
}

TEST_F(MenuLoopTest, ReturnCommandGivesTheIdInsteadOfPostingIt) {
  user_->script([](standin::SimulatedUser& u) { u.press(VK_END); });
  user_->script([](standin::SimulatedUser& u) { u.press(VK_RETURN); });
  EXPECT_EQ(track(TPM_RETURNCMD), static_cast<int>(kExit));
  EXPECT_EQ(posted_command(), std::nullopt);
}

TEST_F(MenuLoopTest, AClickOnAnItemChoosesItAndAClickOutsideCancels) {
  user_->script([&](standin::SimulatedUser& u) { u.click(center_of(menu_, 5)); });
  EXPECT_EQ(track(TPM_RETURNCMD), static_cast<int>(kExit));

  g_seen.clear();
  user_->script([](standin::SimulatedUser& u) { u.click(POINT{480, 380}); });
  EXPECT_EQ(track(TPM_RETURNCMD), 0);
  EXPECT_EQ(standin::synthetic_escapes_total(), 0);
  EXPECT_TRUE(seen(WM_LBUTTONDOWN).empty());
  EXPECT_EQ(menu_sequence().back(), static_cast<UINT>(WM_EXITMENULOOP));
}

TEST_F(MenuLoopTest, EscapeFromTheIdleRuleClosesTheMenuWithoutACommand) {
  EXPECT_TRUE(track(0));
  EXPECT_GE(standin::synthetic_escapes_total(), 1);
  EXPECT_EQ(posted_command(), std::nullopt);
  EXPECT_EQ(seen(WM_EXITMENULOOP).size(), 1u);
  EXPECT_TRUE(standin::open_menus().empty());
}

TEST_F(MenuLoopTest, RightOpensASubmenuLeftClosesItAndEnterChoosesInside) {
  std::vector<standin::OpenMenu> with_sub, after_left;
  for (int i = 0; i < 3; ++i) user_->script([](standin::SimulatedUser& u) { u.press(VK_DOWN); });
  user_->script([](standin::SimulatedUser& u) { u.press(VK_RIGHT); });
  user_->script([&](standin::SimulatedUser& u) {
    with_sub = standin::open_menus();
    u.press(VK_LEFT);
  });
  user_->script([&](standin::SimulatedUser& u) {
    after_left = standin::open_menus();
    u.press(VK_RIGHT);
  });
  user_->script([](standin::SimulatedUser& u) { u.press(VK_DOWN); });
  user_->script([](standin::SimulatedUser& u) { u.press(VK_RETURN); });
  EXPECT_EQ(track(TPM_RETURNCMD), static_cast<int>(kFileB));

  ASSERT_EQ(with_sub.size(), 2u);
  EXPECT_EQ(with_sub[0].highlighted, 3);  // the separator was skipped
  EXPECT_EQ(with_sub[1].menu, recent_);
  EXPECT_EQ(with_sub[1].highlighted, 0);
  ASSERT_EQ(after_left.size(), 1u);
  auto inits = seen(WM_INITMENUPOPUP);
  ASSERT_EQ(inits.size(), 3u);
  EXPECT_EQ(inits[1].wp, reinterpret_cast<WPARAM>(recent_));
  EXPECT_EQ(LOWORD(inits[1].lp), 3);
  auto uninits = seen(WM_UNINITMENUPOPUP);
  ASSERT_EQ(uninits.size(), 3u);
  EXPECT_EQ(uninits[0].wp, reinterpret_cast<WPARAM>(recent_));
  EXPECT_EQ(uninits[2].wp, reinterpret_cast<WPARAM>(menu_));
}

TEST_F(MenuLoopTest, HoveringAPopupItemOpensItsSubmenuForTheMouse) {
  user_->script([&](standin::SimulatedUser& u) { u.mouse_move(center_of(menu_, 3)); });
  user_->script([&](standin::SimulatedUser& u) { u.click(center_of(recent_, 0)); });
  EXPECT_EQ(track(TPM_RETURNCMD), static_cast<int>(kFileA));
}

TEST_F(MenuLoopTest, AGrayedItemCannotBeChosenByClickOrEnter) {
  std::vector<standin::OpenMenu> after_click;
  user_->script([&](standin::SimulatedUser& u) { u.click(center_of(menu_, 4)); });
  user_->script([&](standin::SimulatedUser& u) {
    after_click = standin::open_menus();
    u.press(VK_RETURN);
  });
  EXPECT_EQ(track(TPM_RETURNCMD), 0);
  ASSERT_EQ(after_click.size(), 1u);
  EXPECT_EQ(after_click[0].highlighted, 4);
  EXPECT_GE(standin::synthetic_escapes_total(), 1);
}

TEST_F(MenuLoopTest, MnemonicsChooseAndUnknownOnesAskTheOwner) {
  user_->script([](standin::SimulatedUser& u) { u.type_text(L"x"); });
  EXPECT_EQ(track(TPM_RETURNCMD), static_cast<int>(kExit));

  g_answer = [](UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (msg == WM_MENUCHAR) return MAKELRESULT(5, MNC_EXECUTE);
    return std::nullopt;
  };
  user_->script([](standin::SimulatedUser& u) { u.type_text(L"q"); });
  EXPECT_EQ(track(TPM_RETURNCMD), static_cast<int>(kExit));
  auto asked = seen(WM_MENUCHAR);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(LOWORD(asked[0].wp), L'q');
  EXPECT_EQ(asked[0].lp, reinterpret_cast<LPARAM>(menu_));
}

TEST_F(MenuLoopTest, NoNotifySendsNoMenuMessagesAndPostsNothing) {
  user_->script([](standin::SimulatedUser& u) { u.press(VK_DOWN); });
  user_->script([](standin::SimulatedUser& u) { u.press(VK_RETURN); });
  EXPECT_TRUE(track(TPM_NONOTIFY));
  EXPECT_TRUE(menu_sequence().empty());
  EXPECT_EQ(posted_command(), std::nullopt);
}

TEST_F(MenuLoopTest, ItemRectsAndHitTestingFollowTheShownMenu) {
  RECT r0{}, r1{};
  int hit = -2, miss = -2, sep = -2;
  user_->script([&](standin::SimulatedUser&) {
    GetMenuItemRect(owner_, menu_, 0, &r0);
    GetMenuItemRect(owner_, menu_, 1, &r1);
    hit = MenuItemFromPoint(owner_, menu_, POINT{(r1.left + r1.right) / 2, r1.top + 1});
    miss = MenuItemFromPoint(owner_, menu_, POINT{r0.left - 20, r0.top});
    RECT rs{};
    GetMenuItemRect(owner_, menu_, 2, &rs);
    sep = MenuItemFromPoint(owner_, menu_, POINT{rs.left + 2, (rs.top + rs.bottom) / 2});
  });
  EXPECT_EQ(track(TPM_RETURNCMD), 0);
  EXPECT_GE(r0.left, 40);  // the menu opens at the point asked for
  EXPECT_GE(r0.top, 30);
  EXPECT_EQ(r1.top, r0.bottom);
  EXPECT_GT(r0.right - r0.left, 20);
  EXPECT_EQ(hit, 1);
  EXPECT_EQ(miss, -1);
  EXPECT_EQ(sep, 2);
  RECT after;
  EXPECT_FALSE(GetMenuItemRect(nullptr, menu_, 0, &after));
}

TEST_F(MenuLoopTest, TheHighlightIsPaintedInTheSelectionColour) {
  DWORD first = 0, second = 0;
  user_->script([](standin::SimulatedUser& u) { u.press(VK_DOWN); });
  user_->script([&](standin::SimulatedUser&) {
    RECT a{}, b{};
    GetMenuItemRect(nullptr, menu_, 0, &a);
    GetMenuItemRect(nullptr, menu_, 1, &b);
    first = standin::screen_pixel(a.left + 2, a.top + 2);
    second = standin::screen_pixel(b.left + 2, b.top + 2);
  });
  EXPECT_EQ(track(TPM_RETURNCMD), 0);
  EXPECT_EQ(first, screen_rgb(GetSysColor(COLOR_HIGHLIGHT)));
  EXPECT_EQ(second, screen_rgb(GetSysColor(COLOR_MENU)));
}

TEST_F(MenuLoopTest, OwnerDrawnItemsAreMeasuredAndDrawnByTheOwner) {
  HMENU od = CreatePopupMenu();
  AppendMenuW(od, MF_OWNERDRAW, 400, reinterpret_cast<LPCWSTR>(0x1234));
  AppendMenuW(od, MF_STRING, 401, L"Plain");
  g_answer = [](UINT msg, WPARAM, LPARAM lp) -> std::optional<LRESULT> {
    if (msg != WM_MEASUREITEM) return std::nullopt;
    auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
    if (mis->CtlType == ODT_MENU && mis->itemData == 0x1234) {
      mis->itemWidth = 150;
      mis->itemHeight = 33;
    }
    return TRUE;
  };
  RECT r{};
  user_->script([&](standin::SimulatedUser& u) {
    GetMenuItemRect(nullptr, od, 0, &r);
    u.press(VK_DOWN);
  });
  EXPECT_EQ(TrackPopupMenu(od, TPM_RETURNCMD, 10, 10, 0, owner_, nullptr), 0);
  EXPECT_EQ(r.bottom - r.top, 33);
  EXPECT_GE(r.right - r.left, 150);
  auto measured = seen(WM_MEASUREITEM);
  ASSERT_EQ(measured.size(), 1u);
  ASSERT_GE(g_drawn.size(), 2u);
  EXPECT_EQ(g_drawn[0].CtlType, static_cast<UINT>(ODT_MENU));
  EXPECT_EQ(g_drawn[0].itemID, 400u);
  EXPECT_EQ(g_drawn[0].itemData, 0x1234u);
  EXPECT_EQ(g_drawn[0].hwndItem, reinterpret_cast<HWND>(od));
  EXPECT_FALSE(g_drawn[0].itemState & ODS_SELECTED);
  EXPECT_TRUE(g_drawn.back().itemState & ODS_SELECTED);
  DestroyMenu(od);
}

TEST_F(MenuLoopTest, EndMenuFromTheOwnerEndsTheLoop) {
  g_answer = [](UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (msg == WM_ENTERIDLE) EndMenu();
    return std::nullopt;
  };
  EXPECT_EQ(track(TPM_RETURNCMD), 0);
  EXPECT_EQ(standin::synthetic_escapes_total(), 0);
  EXPECT_EQ(seen(WM_EXITMENULOOP).size(), 1u);
}

TEST_F(MenuLoopTest, ABadMenuOrWindowIsRefused) {
  EXPECT_FALSE(TrackPopupMenu(reinterpret_cast<HMENU>(0x77), 0, 0, 0, 0, owner_, nullptr));
  EXPECT_FALSE(TrackPopupMenu(menu_, 0, 0, 0, 0, reinterpret_cast<HWND>(0x77), nullptr));
  EXPECT_TRUE(g_seen.empty());
}

TEST_F(MenuLoopTest, AcceleratorTextIsDrawnOnTheRightAndChecksInTheirColumn) {
  CheckMenuItem(menu_, kNew, MF_BYCOMMAND | MF_CHECKED);
  // Counts pixels of a rectangle that differ from the menu background.
  auto ink = [](const RECT& r) {
    DWORD back = screen_rgb(GetSysColor(COLOR_MENU));
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += standin::screen_pixel(x, y) != back;
    return n;
  };
  int accel_ink = -1, plain_ink = -1, check_ink = -1, unchecked_ink = -1;
  user_->script([&](standin::SimulatedUser&) {
    RECT a{}, b{}, e{};
    GetMenuItemRect(nullptr, menu_, 0, &a);
    GetMenuItemRect(nullptr, menu_, 1, &b);
    GetMenuItemRect(nullptr, menu_, 5, &e);
    int cx = GetSystemMetrics(SM_CXMENUCHECK);
    // The right third of a row holds only accelerator text.
    int third = (b.right - b.left) / 3;
    accel_ink = ink(RECT{b.right - third, b.top, b.right, b.bottom});
    plain_ink = ink(RECT{e.right - third, e.top, e.right, e.bottom});
    check_ink = ink(RECT{a.left, a.top, a.left + cx, a.bottom});
    unchecked_ink = ink(RECT{e.left, e.top, e.left + cx, e.bottom});
  });
  EXPECT_EQ(track(TPM_RETURNCMD), 0);
  EXPECT_GT(accel_ink, 0);
  EXPECT_EQ(plain_ink, 0);
  EXPECT_GT(check_ink, 0);
  EXPECT_EQ(unchecked_ink, 0);
}

TEST_F(MenuLoopTest, SeveralItemsWithOneMnemonicAreCycledThrough) {
  ModifyMenuW(menu_, kNew, MF_BYCOMMAND | MF_STRING, kNew, L"&One");
  std::vector<int> hilites;
  auto note = [&] { hilites.push_back(standin::open_menus()[0].highlighted); };
  user_->script([&](standin::SimulatedUser& u) { u.type_text(L"o"); });
  user_->script([&](standin::SimulatedUser& u) {
    note();
    u.type_text(L"o");
  });
  user_->script([&](standin::SimulatedUser& u) {
    note();
    u.type_text(L"o");
  });
  user_->script([&](standin::SimulatedUser&) { note(); });
  EXPECT_EQ(track(TPM_RETURNCMD), 0);
  EXPECT_EQ(hilites, (std::vector<int>{0, 1, 0}));
}

TEST_F(MenuLoopTest, AQuitMessageEndsTheLoopAndIsKeptForTheCaller) {
  user_->script([](standin::SimulatedUser&) { PostQuitMessage(7); });
  EXPECT_EQ(track(TPM_RETURNCMD), 0);
  EXPECT_EQ(standin::synthetic_escapes_total(), 0);
  MSG m;
  ASSERT_TRUE(PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(m.wParam, 7u);
}

TEST_F(MenuLoopTest, DestroyingTheOwnerEndsTheLoopAndItsWindows) {
  std::vector<standin::OpenMenu> shown;
  user_->script([&](standin::SimulatedUser&) {
    shown = standin::open_menus();
    DestroyWindow(owner_);
  });
  EXPECT_EQ(track(TPM_RETURNCMD), 0);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_FALSE(IsWindow(shown[0].window));
  EXPECT_TRUE(standin::open_menus().empty());
}

TEST_F(MenuLoopTest, ASecondMenuNeedsRecurseWhileOneIsOpen) {
  HMENU inner = CreatePopupMenu();
  AppendMenuW(inner, MF_STRING, 600, L"Inner");
  BOOL refused = TRUE;
  int nested = -1;
  size_t open_inside = 0;
  user_->script([&](standin::SimulatedUser&) {
    refused = TrackPopupMenu(inner, TPM_RETURNCMD, 200, 200, 0, owner_, nullptr);
    user_->script([&](standin::SimulatedUser& u) {
      open_inside = standin::open_menus().size();
      u.press(VK_RETURN);  // nothing highlighted yet: stays open
      u.press(VK_DOWN);
      u.press(VK_RETURN);
    });
    nested = TrackPopupMenu(inner, TPM_RETURNCMD | TPM_RECURSE, 200, 200, 0, owner_, nullptr);
  });
  EXPECT_EQ(track(TPM_RETURNCMD), 0);
  EXPECT_FALSE(refused);
  EXPECT_EQ(nested, 600);
  EXPECT_EQ(open_inside, 2u);
  DestroyMenu(inner);
}

TEST_F(MenuLoopTest, TheMenuKeepsClearOfTheExcludedRectangle) {
  RECT placed{};
  user_->script([&](standin::SimulatedUser&) {
    RECT wr;
    GetWindowRect(standin::open_menus()[0].window, &wr);
    placed = wr;
  });
  TPMPARAMS params{sizeof(TPMPARAMS), RECT{30, 20, 120, 60}};
  EXPECT_EQ(TrackPopupMenuEx(menu_, TPM_RETURNCMD | TPM_VERTICAL, 40, 30, owner_, &params), 0);
  EXPECT_GE(placed.top, 60);
  EXPECT_EQ(placed.left, 40);
}

// --- Accelerators -------------------------------------------------------------------

class AcceleratorTest : public MenuLoopTest {
 protected:
  // Retrieves everything queued, offering each message to the table first.
  int pump_with(HACCEL table) {
    int translated = 0;
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (TranslateAcceleratorW(owner_, table, &m)) {
        ++translated;
        continue;
      }
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
    return translated;
  }
  std::vector<WPARAM> commands() const {
    std::vector<WPARAM> out;
    for (const Seen& s : seen(WM_COMMAND)) out.push_back(s.wp);
    return out;
  }
};

TEST_F(AcceleratorTest, VirtualKeysMatchOnlyWithExactlyTheirModifiers) {
  ACCEL entries[] = {
      {FVIRTKEY | FCONTROL, 'O', 501}, {FVIRTKEY | FCONTROL | FSHIFT, 'O', 502}, {FVIRTKEY, VK_F2, 503}};
  HACCEL table = CreateAcceleratorTableW(entries, 3);
  ASSERT_NE(table, nullptr);
  user_->press('O', standin::kCtrl);
  user_->press('O', standin::kCtrl | standin::kShift);
  user_->press('O');
  user_->press(VK_F2, standin::kAlt);
  user_->press(VK_F2);
  EXPECT_EQ(pump_with(table), 3);
  std::vector<WPARAM> expected = {MAKEWPARAM(501, 1), MAKEWPARAM(502, 1), MAKEWPARAM(503, 1)};
  EXPECT_EQ(commands(), expected);
  DestroyAcceleratorTable(table);
}

TEST_F(AcceleratorTest, CharacterEntriesMatchTypedCharacters) {
  ACCEL entries[] = {{0, 'x', 510}, {0, 3, 511}};  // "x" and Ctrl+C
  HACCEL table = CreateAcceleratorTableW(entries, 2);
  user_->type_text(L"axX");
  user_->press('C', standin::kCtrl);
  EXPECT_EQ(pump_with(table), 2);
  std::vector<WPARAM> expected = {MAKEWPARAM(510, 1), MAKEWPARAM(511, 1)};
  EXPECT_EQ(commands(), expected);
  DestroyAcceleratorTable(table);
}

TEST_F(AcceleratorTest, ACommandOnTheWindowsMenuInitialisesItAndIsRefusedWhenDisabled) {
  HMENU bar = CreateMenu();
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(menu_), L"&File");
  SetMenu(owner_, bar);
  ACCEL entries[] = {{FVIRTKEY | FCONTROL, 'O', kOpen}, {FVIRTKEY | FCONTROL, 'G', kGrayed}};
  HACCEL table = CreateAcceleratorTableW(entries, 2);
  user_->pump_until_idle();
  g_seen.clear();

  user_->press('O', standin::kCtrl);
  EXPECT_EQ(pump_with(table), 1);
  std::vector<UINT> expected = {WM_INITMENU, WM_INITMENUPOPUP, WM_COMMAND};
  EXPECT_EQ(menu_sequence(), expected);
  EXPECT_EQ(seen(WM_INITMENU)[0].wp, reinterpret_cast<WPARAM>(bar));
  EXPECT_EQ(seen(WM_INITMENUPOPUP)[0].wp, reinterpret_cast<WPARAM>(menu_));
  EXPECT_EQ(LOWORD(seen(WM_INITMENUPOPUP)[0].lp), 0);

  g_seen.clear();
  user_->press('G', standin::kCtrl);
  EXPECT_EQ(pump_with(table), 1);
  EXPECT_TRUE(commands().empty());
  EXPECT_EQ(seen(WM_INITMENU).size(), 1u);

  // An item enabled by the owner while the menu is initialised may be used.
  g_seen.clear();
  g_answer = [this](UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (msg == WM_INITMENUPOPUP) EnableMenuItem(menu_, kGrayed, MF_BYCOMMAND | MF_ENABLED);
    return std::nullopt;
  };
  user_->press('G', standin::kCtrl);
  EXPECT_EQ(pump_with(table), 1);
  EXPECT_EQ(commands(), std::vector<WPARAM>{MAKEWPARAM(kGrayed, 1)});
  SetMenu(owner_, nullptr);
  RemoveMenu(bar, 0, MF_BYPOSITION);
  DestroyMenu(bar);
  DestroyAcceleratorTable(table);
}

TEST_F(AcceleratorTest, TablesAreCopiedAndDestroyed) {
  ACCEL entries[] = {{FVIRTKEY, VK_F3, 1}, {FVIRTKEY | FALT, 'K', 2}};
  HACCEL table = CreateAcceleratorTableW(entries, 2);
  EXPECT_EQ(CopyAcceleratorTableW(table, nullptr, 0), 2);
  ACCEL out[3]{};
  EXPECT_EQ(CopyAcceleratorTableW(table, out, 1), 1);
  EXPECT_EQ(out[0].key, VK_F3);
  EXPECT_EQ(out[1].key, 0);
  EXPECT_EQ(CreateAcceleratorTableW(entries, 0), nullptr);
  EXPECT_TRUE(DestroyAcceleratorTable(table));
  EXPECT_FALSE(DestroyAcceleratorTable(table));
  EXPECT_EQ(CopyAcceleratorTableW(table, nullptr, 0), 0);
  MSG m{owner_, WM_KEYDOWN, VK_F3, 0, 0, {}};
  EXPECT_EQ(TranslateAcceleratorW(owner_, table, &m), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ACCEL_HANDLE));
}

TEST_F(AcceleratorTest, TablesLoadFromCompiledResources) {
  HACCEL table = LoadAcceleratorsW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(LoadAcceleratorsW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1)), table);
  ACCEL out[4]{};
  ASSERT_EQ(CopyAcceleratorTableW(table, out, 4), 3);
  EXPECT_EQ(out[0].fVirt, FVIRTKEY | FCONTROL);
  EXPECT_EQ(out[0].key, 'N');
  EXPECT_EQ(out[0].cmd, 300);
  EXPECT_EQ(out[2].fVirt, 0);  // the end mark is not part of the entry
  EXPECT_EQ(out[2].key, 17);   // ^Q
  EXPECT_EQ(LoadAcceleratorsW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(9)), nullptr);

  user_->press(VK_F5, standin::kShift);
  user_->press('Q', standin::kCtrl);
  user_->press('N', standin::kCtrl);
  EXPECT_EQ(pump_with(table), 3);
  std::vector<WPARAM> expected = {MAKEWPARAM(301, 1), MAKEWPARAM(302, 1), MAKEWPARAM(300, 1)};
  EXPECT_EQ(commands(), expected);
}

}  // namespace

// Pixels of a screen rectangle that differ from the menu colour, and how wide they spread.
struct Ink {
  explicit Ink(const RECT& r) {
    const DWORD back = screen_rgb(GetSysColor(COLOR_MENU));
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        if (standin::screen_pixel(x, y) != back) {
          ++count;
          left = std::min<int>(left, x);
          right = std::max<int>(right, x + 1);
          bottom = std::max<int>(bottom, y + 1);
        }
  }
  int count = 0, left = 1 << 20, right = 0, bottom = 0;
};

TEST_F(MenuLoopTest, ItemsUseTheMenuFontAndTheDefaultItemIsBold) {
  HMENU m = CreatePopupMenu();
  AppendMenuW(m, MF_STRING, 1, L"Acknowledge");
  AppendMenuW(m, MF_STRING, 2, L"Acknowledge");
  SetMenuDefaultItem(m, 2, FALSE);
  Ink plain(RECT{}), bold(RECT{});
  user_->script([&](standin::SimulatedUser& u) {
    RECT a{}, b{};
    GetMenuItemRect(nullptr, m, 0, &a);
    GetMenuItemRect(nullptr, m, 1, &b);
    plain = Ink(a);
    bold = Ink(b);
    u.press(VK_ESCAPE);
  });
  TrackPopupMenu(m, TPM_RETURNCMD, 10, 10, 0, owner_, nullptr);
  DestroyMenu(m);
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof(metrics);
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0));
  HDC dc = GetDC(nullptr);
  HFONT font = CreateFontIndirectW(&metrics.lfMenuFont);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE extent{};
  GetTextExtentPoint32W(dc, L"Acknowledge", 11, &extent);
  SelectObject(dc, old);
  DeleteObject(font);
  ReleaseDC(nullptr, dc);
  // The plain text spreads as the menu font measures it; the default one is heavier and wider.
  EXPECT_LE(plain.right - plain.left, extent.cx + 1);
  EXPECT_GE(plain.right - plain.left, extent.cx - 3);
  EXPECT_GT(bold.count, plain.count * 5 / 4);
  EXPECT_GT(bold.right - bold.left, plain.right - plain.left);
}

TEST_F(MenuLoopTest, OwnerDrawnItemsAreDrawnWithTheMenuFontAndColours) {
  HMENU od = CreatePopupMenu();
  AppendMenuW(od, MF_STRING, 401, L"Plain");
  AppendMenuW(od, MF_OWNERDRAW, 400, reinterpret_cast<LPCWSTR>(0x1234));
  struct Context {
    LOGFONTW font;
    COLORREF back, text;
    bool selected;
  };
  std::vector<Context> contexts;
  g_answer = [&](UINT msg, WPARAM, LPARAM lp) -> std::optional<LRESULT> {
    if (msg == WM_MEASUREITEM) {
      auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
      mis->itemWidth = 80;
      mis->itemHeight = 20;
      return TRUE;
    }
    if (msg != WM_DRAWITEM) return std::nullopt;
    auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
    Context c{};
    GetObjectW(GetCurrentObject(dis->hDC, OBJ_FONT), sizeof(c.font), &c.font);
    c.back = GetBkColor(dis->hDC);
    c.text = GetTextColor(dis->hDC);
    c.selected = (dis->itemState & ODS_SELECTED) != 0;
    contexts.push_back(c);
    return TRUE;
  };
  user_->script([](standin::SimulatedUser& u) { u.press(VK_UP); });
  user_->script([](standin::SimulatedUser& u) { u.press(VK_ESCAPE); });
  TrackPopupMenu(od, TPM_RETURNCMD, 10, 10, 0, owner_, nullptr);
  DestroyMenu(od);
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof(metrics);
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0));
  ASSERT_GE(contexts.size(), 2u);
  EXPECT_EQ(contexts[0].font.lfHeight, metrics.lfMenuFont.lfHeight);
  EXPECT_EQ(contexts[0].font.lfWeight, metrics.lfMenuFont.lfWeight);
  EXPECT_EQ(std::wstring(contexts[0].font.lfFaceName), std::wstring(metrics.lfMenuFont.lfFaceName));
  EXPECT_FALSE(contexts[0].selected);
  EXPECT_EQ(contexts[0].back, GetSysColor(COLOR_MENU));
  EXPECT_EQ(contexts[0].text, GetSysColor(COLOR_MENUTEXT));
  EXPECT_TRUE(contexts.back().selected);
  EXPECT_EQ(contexts.back().back, GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(contexts.back().text, GetSysColor(COLOR_HIGHLIGHTTEXT));
}

// The items fill the popup's client area to its last row, so the frame around it must be drawn and
// keep the last item's mnemonic underline apart from the menu's edge.
TEST_F(MenuLoopTest, ARaisedFrameSurroundsTheItemsBelowTheLastUnderline) {
  RECT window{}, last{};
  Ink exit_ink(RECT{});
  std::vector<DWORD> inner_row, edge_row;
  user_->script([&](standin::SimulatedUser& u) {
    GetWindowRect(standin::open_menus().at(0).window, &window);
    GetMenuItemRect(nullptr, menu_, 5, &last);
    exit_ink = Ink(last);
    for (int x = window.left + 3; x < window.right - 3; ++x) {
      inner_row.push_back(standin::screen_pixel(x, window.bottom - 3));
      edge_row.push_back(standin::screen_pixel(x, window.bottom - 1));
    }
    u.press(VK_ESCAPE);
  });
  EXPECT_EQ(track(TPM_RETURNCMD), 0);
  EXPECT_EQ(last.bottom, window.bottom - 3);
  EXPECT_GT(exit_ink.count, 0);
  EXPECT_LE(exit_ink.bottom, last.bottom);
  for (DWORD p : inner_row) EXPECT_EQ(p, screen_rgb(GetSysColor(COLOR_MENU)));
  for (DWORD p : edge_row) EXPECT_EQ(p, screen_rgb(GetSysColor(COLOR_3DDKSHADOW)));
}
