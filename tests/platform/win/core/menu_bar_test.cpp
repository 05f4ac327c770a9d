// Menus in columns and empty menus, item changes the platform refuses, the
// menu bar's geometry and GetMenuBarInfo, and the menu-bar loop entered with
// the keyboard (F10, Alt, Alt+mnemonic) or the mouse.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "menu_test_support.h"
#include "simulated_user.h"
#include "standin_win.h"
#include "windows.h"

namespace {

using menu_test::Seen;

// Every message frame_proc receives, in arrival order; SetUp and attach_bar clear it after their
// own setup, so tests see only what their own actions caused.
std::vector<Seen> g_seen;
// The DRAWITEMSTRUCT is valid only while WM_DRAWITEM is being handled, so each one is copied here
// by value; its rectangles can then be checked after the popup has gone.
std::vector<DRAWITEMSTRUCT> g_drawn;
// Per-test hook: a returned value becomes the window's answer, and std::nullopt lets the message
// fall through to DefWindowProcW.
std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)> g_answer;
// Ended menu loops that would otherwise run on: each WM_ENTERIDLE ticks it, a false tick calls
// EndMenu, and TearDown fails the test if it fired.
std::optional<menu_test::Watchdog> g_dog;

LRESULT CALLBACK frame_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // The message is recorded before the hook runs, so messages the hook answers still appear in
  // g_seen.
  g_seen.push_back(Seen{msg, wp, lp});
  // EndMenu is called from inside WM_ENTERIDLE, while the menu loop is waiting for input, so even
  // a test whose scripted keys never end the loop still returns.
  if (msg == WM_ENTERIDLE && g_dog && !g_dog->tick()) EndMenu();
  if (msg == WM_DRAWITEM) g_drawn.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(lp));
  if (g_answer)
    if (auto r = g_answer(hwnd, msg, wp, lp)) return *r;
  return DefWindowProcW(hwnd, msg, wp, lp);
}

// The messages menu_sequence keeps; WM_ENTERIDLE, WM_NCHITTEST and the rest are left out, so the
// expected sequences list only the menu protocol.
const std::set<UINT> kMenuMessages = {WM_ENTERMENULOOP,   WM_INITMENU,     WM_INITMENUPOPUP, WM_MENUSELECT,
                                      WM_UNINITMENUPOPUP, WM_EXITMENULOOP, WM_COMMAND};

enum : UINT { kOpen = 10, kExit = 11, kCopy = 20, kPaste = 21, kAbout = 30 };

class MenuBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Desktop state left by earlier tests is cleared before anything is created.
    standin::reset_desktop();
    user_.emplace();
    g_seen.clear();
    g_drawn.clear();
    g_answer = nullptr;
    // A fresh watchdog for each test, so ticks counted in one test never count against the next.
    g_dog.emplace();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = frame_proc;
    wc.lpszClassName = L"MenuBarFrame";
    RegisterClassExW(&wc);
    frame_ = CreateWindowExW(0, L"MenuBarFrame", L"frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 500, 400,
                             nullptr, nullptr, nullptr, nullptr);
    SetFocus(frame_);
    // File (Open, Exit), Edit (Copy, Paste), Help (About).
    bar_ = CreateMenu();
    file_ = CreatePopupMenu();
    edit_ = CreatePopupMenu();
    help_ = CreatePopupMenu();
    AppendMenuW(file_, MF_STRING, kOpen, L"&Open");
    AppendMenuW(file_, MF_STRING, kExit, L"E&xit");
    AppendMenuW(edit_, MF_STRING, kCopy, L"&Copy");
    AppendMenuW(edit_, MF_STRING, kPaste, L"&Paste");
    AppendMenuW(help_, MF_STRING, kAbout, L"&About");
    // For MF_POPUP the submenu handle goes where a command id would go, which is why it is cast to
    // UINT_PTR.
    AppendMenuW(bar_, MF_POPUP, reinterpret_cast<UINT_PTR>(file_), L"&File");
    AppendMenuW(bar_, MF_POPUP, reinterpret_cast<UINT_PTR>(edit_), L"&Edit");
    AppendMenuW(bar_, MF_POPUP, reinterpret_cast<UINT_PTR>(help_), L"&Help");
    // Creation, focus and menu-building messages are drained and then forgotten.
    user_->pump_until_idle();
    g_seen.clear();
  }
  void TearDown() override {
    // This is checked before user_ is reset and the desktop is cleared.
    EXPECT_FALSE(g_dog->fired()) << "a menu loop ran past the watchdog";
    user_.reset();
    g_answer = nullptr;
    standin::reset_desktop();
  }
  // bar_ is attached only on request, so the geometry test can measure the frame's client area
  // without a menu first.
  void attach_bar() {
    ASSERT_TRUE(SetMenu(frame_, bar_));
    // SetMenu's own messages are drained and dropped, so each expected sequence starts with the
    // test's input.
    user_->pump_until_idle();
    g_seen.clear();
  }
  // The bar's item `i` (from 1) as GetMenuBarInfo reports it.
  MENUBARINFO bar_info(LONG item) const {
    // Item 0 means the whole bar and 1..n the bar's items; a failed call becomes a test failure,
    // and mbi is then returned zeroed apart from cbSize.
    MENUBARINFO mbi{};
    mbi.cbSize = sizeof(mbi);
    EXPECT_TRUE(GetMenuBarInfo(frame_, OBJID_MENU, item, &mbi));
    return mbi;
  }

  // Keeps order and duplicates, since several WM_MENUSELECT in a row are part of the expected
  // sequences.
  std::vector<UINT> menu_sequence() const {
    std::vector<UINT> out;
    for (const Seen& s : g_seen)
      if (kMenuMessages.count(s.msg)) out.push_back(s.msg);
    return out;
  }
  std::vector<Seen> seen(UINT msg) const { return menu_test::only(g_seen, msg); }
  // The wParam of each WM_COMMAND in order: the low word is the item id, and the high word is 0
  // for a menu choice.
  std::vector<WPARAM> commands() const {
    std::vector<WPARAM> out;
    for (const Seen& s : seen(WM_COMMAND)) out.push_back(s.wp);
    return out;
  }

  // An optional, so SetUp can build a new user after reset_desktop and TearDown can destroy it
  // before clearing the desktop.
  std::optional<standin::SimulatedUser> user_;
  HWND frame_ = nullptr;
  HMENU bar_ = nullptr, file_ = nullptr, edit_ = nullptr, help_ = nullptr;
};

// --- Popup menus: columns and empty menus ---------------------------------------------

TEST_F(MenuBarTest, AMenuBreakStartsAColumnForOwnerDrawnItems) {
  HMENU m = CreatePopupMenu();
  // For owner-drawn items the string argument is stored as item data; 0x11 to 0x13 only tell the
  // items apart in WM_MEASUREITEM and WM_DRAWITEM.
  AppendMenuW(m, MF_OWNERDRAW, 1, reinterpret_cast<LPCWSTR>(0x11));
  AppendMenuW(m, MF_OWNERDRAW, 2, reinterpret_cast<LPCWSTR>(0x12));
  // MF_MENUBREAK puts item 3 at the top of a new column instead of below item 2.
  AppendMenuW(m, MF_OWNERDRAW | MF_MENUBREAK, 3, reinterpret_cast<LPCWSTR>(0x13));
  g_answer = [](HWND, UINT msg, WPARAM, LPARAM lp) -> std::optional<LRESULT> {
    if (msg != WM_MEASUREITEM) return std::nullopt;
    auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
    // Item 3 is 90 wide and the others 60, all 20 high. So with item 1 at top T, item 2 starts at
    // T+20 and item 3 starts at T again, 60 to the right.
    mis->itemWidth = mis->itemData == 0x13 ? 90 : 60;
    mis->itemHeight = 20;
    return TRUE;
  };
  RECT r[3]{};
  // Runs while the popup is shown, so the item rectangles are taken from the open menu; a null
  // window is passed for a popup menu.
  user_->script([&](standin::SimulatedUser&) {
    for (int i = 0; i < 3; ++i) GetMenuItemRect(nullptr, m, i, &r[i]);
  });
  // TPM_RETURNCMD makes the result the chosen id; no item is chosen here, so it is 0.
  EXPECT_EQ(TrackPopupMenu(m, TPM_RETURNCMD, 50, 50, 0, frame_, nullptr), 0);
  EXPECT_EQ(r[1].top, r[0].bottom);
  EXPECT_EQ(r[2].top, r[0].top) << "the break starts a new column at the top";
  EXPECT_EQ(r[2].left, r[0].right);
  EXPECT_EQ(r[2].right - r[2].left, 90);
  EXPECT_EQ(r[0].right - r[0].left, 60);
  // The owner draws each item in the place it was given.
  std::set<UINT> drawn;
  for (const DRAWITEMSTRUCT& d : g_drawn) {
    drawn.insert(d.itemID);
    if (d.itemID == 3) {
      // rcItem is relative to the menu window, so the first row of the second column starts at 0.
      EXPECT_EQ(d.rcItem.top, 0);
    }
  }
  EXPECT_EQ(drawn, (std::set<UINT>{1, 2, 3}));
  DestroyMenu(m);
}

TEST_F(MenuBarTest, AnEmptyPopupIsInitialisedAndTheLoopEnds) {
  HMENU empty = CreatePopupMenu();
  std::vector<standin::OpenMenu> during;
  g_answer = [&](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (msg == WM_INITMENUPOPUP) during = standin::open_menus();
    return std::nullopt;
  };
  EXPECT_EQ(TrackPopupMenu(empty, TPM_RETURNCMD, 50, 50, 0, frame_, nullptr), 0);
  // Just one WM_MENUSELECT, no WM_UNINITMENUPOPUP and no WM_COMMAND: the empty popup's loop ends
  // at once, with nothing chosen.
  std::vector<UINT> expected = {WM_ENTERMENULOOP, WM_INITMENU, WM_INITMENUPOPUP, WM_MENUSELECT,
                                WM_EXITMENULOOP};
  EXPECT_EQ(menu_sequence(), expected);
  // A flags word of 0xFFFF in WM_MENUSELECT marks the menu as closed.
  EXPECT_EQ(HIWORD(seen(WM_MENUSELECT)[0].wp), 0xFFFF);
  // The loop ended by itself rather than through a simulated Escape, and it ended before any idle
  // message.
  EXPECT_EQ(standin::synthetic_escapes_total(), 0);
  EXPECT_TRUE(seen(WM_ENTERIDLE).empty());

  // Filled by its owner when it opens, it shows as usual.
  g_seen.clear();
  g_answer = [&](HWND, UINT msg, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
    // The count check fills the menu only while it is still empty, so a later open can't append a
    // second "Late".
    if (msg == WM_INITMENUPOPUP && GetMenuItemCount(reinterpret_cast<HMENU>(wp)) == 0)
      AppendMenuW(reinterpret_cast<HMENU>(wp), MF_STRING, 77, L"Late");
    return std::nullopt;
  };
  // Down selects the only item, "Late", and Return chooses it, so TrackPopupMenu returns its id,
  // 77.
  user_->script([](standin::SimulatedUser& u) { u.press(VK_DOWN); });
  user_->script([](standin::SimulatedUser& u) { u.press(VK_RETURN); });
  EXPECT_EQ(TrackPopupMenu(empty, TPM_RETURNCMD, 50, 50, 0, frame_, nullptr), 77);
  DestroyMenu(empty);
}

TEST_F(MenuBarTest, AnEmptySubmenuDoesNotOpen) {
  HMENU m = CreatePopupMenu();
  HMENU empty = CreatePopupMenu();
  AppendMenuW(m, MF_POPUP, reinterpret_cast<UINT_PTR>(empty), L"&Nothing");
  AppendMenuW(m, MF_STRING, 5, L"&Five");
  size_t open_after_right = 0;
  // Down selects "Nothing", Right tries to open its empty submenu, Down moves to "Five", and
  // Return chooses 5.
  user_->script([](standin::SimulatedUser& u) { u.press(VK_DOWN); });
  user_->script([](standin::SimulatedUser& u) { u.press(VK_RIGHT); });
  user_->script([&](standin::SimulatedUser& u) {
    // Read before the next key: only the top popup is open, so Right did not show the empty
    // submenu.
    open_after_right = standin::open_menus().size();
    u.press(VK_DOWN);
  });
  user_->script([](standin::SimulatedUser& u) { u.press(VK_RETURN); });
  EXPECT_EQ(TrackPopupMenu(m, TPM_RETURNCMD, 50, 50, 0, frame_, nullptr), 5);
  EXPECT_EQ(open_after_right, 1u);
  auto inits = seen(WM_INITMENUPOPUP);
  ASSERT_EQ(inits.size(), 2u);
  // The empty submenu is still sent WM_INITMENUPOPUP, after the top menu's own one, even though it
  // never shows.
  EXPECT_EQ(inits[1].wp, reinterpret_cast<WPARAM>(empty));
  DestroyMenu(m);
}

// --- Item changes ------------------------------------------------------------------------

TEST_F(MenuBarTest, TheTypeAloneCannotTurnAStringItemIntoABitmap) {
  MENUITEMINFOW mii{};
  mii.cbSize = sizeof(mii);
  // Only the type is changed, and no bitmap comes with it, so MFT_BITMAP is refused.
  mii.fMask = MIIM_FTYPE;
  mii.fType = MFT_BITMAP;
  SetLastError(0);
  EXPECT_FALSE(SetMenuItemInfoW(file_, kOpen, FALSE, &mii));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  wchar_t buf[16];
  // The refused call left the label alone: 5 is the length of "&Open", not counting the
  // terminator.
  EXPECT_EQ(GetMenuStringW(file_, kOpen, buf, 16, MF_BYCOMMAND), 5);
  EXPECT_EQ(GetMenuState(file_, kOpen, MF_BYCOMMAND) & MF_BITMAP, 0u);

  // Other type bits are taken, and a bitmap given with it is accepted.
  mii.fType = MFT_RADIOCHECK;
  EXPECT_TRUE(SetMenuItemInfoW(file_, kOpen, FALSE, &mii));
  mii.fMask = MIIM_TYPE;
  mii.fType = MFT_BITMAP;
  // With MIIM_TYPE and MFT_BITMAP, dwTypeData carries the bitmap handle instead of text.
  mii.dwTypeData = reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(0x5000));
  EXPECT_TRUE(SetMenuItemInfoW(file_, kOpen, FALSE, &mii));
  EXPECT_TRUE(GetMenuState(file_, kOpen, MF_BYCOMMAND) & MF_BITMAP);
}

// --- The menu bar ----------------------------------------------------------------------

TEST_F(MenuBarTest, TheBarTakesARowAboveTheClientAreaAndReportsItsItems) {
  RECT before, after;
  GetClientRect(frame_, &before);
  MENUBARINFO mbi{};
  mbi.cbSize = sizeof(mbi);
  // Fails because no menu is attached yet.
  EXPECT_FALSE(GetMenuBarInfo(frame_, OBJID_MENU, 0, &mbi)) << "no menu yet";
  attach_bar();
  GetClientRect(frame_, &after);
  // The bar takes SM_CYMENU from the client height: if it were 20, a client bottom of 300 would
  // become 280.
  EXPECT_EQ(after.bottom, before.bottom - GetSystemMetrics(SM_CYMENU));

  MENUBARINFO whole = bar_info(0);
  POINT origin{0, 0};
  ClientToScreen(frame_, &origin);
  // In screen coordinates the bar ends exactly where the client area starts.
  EXPECT_EQ(whole.rcBar.bottom, origin.y);
  EXPECT_EQ(whole.rcBar.top, origin.y - GetSystemMetrics(SM_CYMENU));
  EXPECT_EQ(whole.hMenu, bar_);
  EXPECT_FALSE(whole.fBarFocused);
  EXPECT_FALSE(whole.fFocused);
  EXPECT_EQ(whole.hwndMenu, nullptr);
  RECT items[3];
  for (int i = 0; i < 3; ++i) {
    // GetMenuBarInfo counts bar items from 1, but GetMenuItemRect and MenuItemFromPoint count from
    // 0, hence i + 1 against i.
    items[i] = bar_info(i + 1).rcBar;
    EXPECT_EQ(items[i].top, whole.rcBar.top);
    EXPECT_GT(items[i].right, items[i].left);
    RECT same{};
    EXPECT_TRUE(GetMenuItemRect(frame_, bar_, i, &same));
    EXPECT_TRUE(EqualRect(&same, &items[i]));
  }
  // The items run left to right with no gaps, starting at the bar's left edge.
  EXPECT_EQ(items[0].left, whole.rcBar.left);
  EXPECT_EQ(items[1].left, items[0].right);
  EXPECT_EQ(items[2].left, items[1].right);
  // The centre of Edit, so MenuItemFromPoint gives its position, 1.
  POINT in_edit{(items[1].left + items[1].right) / 2, (items[1].top + items[1].bottom) / 2};
  EXPECT_EQ(MenuItemFromPoint(frame_, bar_, in_edit), 1);
  EXPECT_EQ(SendMessageW(frame_, WM_NCHITTEST, 0, MAKELPARAM(in_edit.x, in_edit.y)), HTMENU);

  // Refused: an item past the three on the bar, the system menu, and a cbSize of 8.
  EXPECT_FALSE(GetMenuBarInfo(frame_, OBJID_MENU, 4, &mbi));
  EXPECT_FALSE(GetMenuBarInfo(frame_, OBJID_SYSMENU, 0, &mbi));
  mbi.cbSize = 8;
  EXPECT_FALSE(GetMenuBarInfo(frame_, OBJID_MENU, 0, &mbi));

  // Detaching gives the row back, and the bar stays alive until the DestroyMenu below.
  SetMenu(frame_, nullptr);
  GetClientRect(frame_, &after);
  EXPECT_EQ(after.bottom, before.bottom) << "the row is given back";
  DestroyMenu(bar_);
}

TEST_F(MenuBarTest, F10EntersTheBarAndArrowsOpenAndChooseWithTheUsualMessages) {
  attach_bar();
  MENUBARINFO on_bar{}, on_edit{}, popup{};
  HWND popup_window = nullptr;
  // Scripts run in the order they were queued, each while the loop waits for input; this one runs
  // with File highlighted on the bar.
  user_->script([&](standin::SimulatedUser& u) {
    on_bar = bar_info(1);
    u.press(VK_RIGHT);
  });
  user_->script([&](standin::SimulatedUser& u) { u.press(VK_DOWN); });
  user_->script([&](standin::SimulatedUser& u) {
    on_edit = bar_info(2);
    popup_window = standin::open_menus().at(0).window;
    popup.cbSize = sizeof(popup);
    GetMenuBarInfo(popup_window, OBJID_CLIENT, 1, &popup);
    u.press(VK_DOWN);
  });
  user_->script([&](standin::SimulatedUser& u) { u.press(VK_RETURN); });
  user_->press(VK_F10);
  user_->pump_until_idle();

  // Trace: F10 highlights File (select 0), Right highlights Edit (select 1), Down opens Edit and
  // selects Copy, Down selects Paste, and Return closes it with 0xFFFF, then WM_UNINITMENUPOPUP,
  // WM_EXITMENULOOP and WM_COMMAND.
  std::vector<UINT> expected = {WM_ENTERMENULOOP,   WM_INITMENU,     WM_MENUSELECT, WM_MENUSELECT,
                                WM_INITMENUPOPUP,   WM_MENUSELECT,   WM_MENUSELECT, WM_MENUSELECT,
                                WM_UNINITMENUPOPUP, WM_EXITMENULOOP, WM_COMMAND};
  EXPECT_EQ(menu_sequence(), expected);
  // FALSE in WM_ENTERMENULOOP and WM_EXITMENULOOP marks a loop not started by TrackPopupMenu.
  EXPECT_EQ(seen(WM_ENTERMENULOOP)[0].wp, static_cast<WPARAM>(FALSE));
  EXPECT_EQ(seen(WM_INITMENU)[0].wp, reinterpret_cast<WPARAM>(bar_));
  auto selects = seen(WM_MENUSELECT);
  // Bar selections carry the position in the low word and MF_POPUP | MF_HILITE in the high word,
  // with the bar as lParam.
  EXPECT_EQ(selects[0].wp, MAKEWPARAM(0, MF_POPUP | MF_HILITE));
  EXPECT_EQ(selects[0].lp, reinterpret_cast<LPARAM>(bar_));
  EXPECT_EQ(selects[1].wp, MAKEWPARAM(1, MF_POPUP | MF_HILITE));
  EXPECT_EQ(LOWORD(selects[2].wp), kCopy);
  EXPECT_EQ(selects[2].lp, reinterpret_cast<LPARAM>(edit_));
  EXPECT_EQ(LOWORD(selects[3].wp), kPaste);
  EXPECT_EQ(HIWORD(selects[4].wp), 0xFFFF);
  auto init = seen(WM_INITMENUPOPUP);
  EXPECT_EQ(init[0].wp, reinterpret_cast<WPARAM>(edit_));
  // The low word of lParam is Edit's position on the bar.
  EXPECT_EQ(LOWORD(init[0].lp), 1);
  EXPECT_EQ(commands(), std::vector<WPARAM>{MAKEWPARAM(kPaste, 0)});
  EXPECT_EQ(seen(WM_EXITMENULOOP)[0].wp, static_cast<WPARAM>(FALSE));

  EXPECT_TRUE(on_bar.fBarFocused);
  EXPECT_TRUE(on_bar.fFocused);
  EXPECT_TRUE(on_edit.fFocused);
  EXPECT_EQ(on_edit.hwndMenu, popup_window);
  EXPECT_EQ(popup.hMenu, edit_);
  // Item 1 of the Edit popup is Copy, which the Down key selected when it opened the menu.
  EXPECT_TRUE(popup.fFocused) << "the first item is selected when the keyboard opens a menu";
  EXPECT_FALSE(bar_info(2).fBarFocused) << "the loop is over";
  EXPECT_EQ(standin::synthetic_escapes_total(), 0);
}

TEST_F(MenuBarTest, AltAloneEntersTheBarAndEscapeLeavesItStepByStep) {
  attach_bar();
  // Starts at 9 rather than 0, so a script that never ran can't pass the zero checks.
  size_t open_after_first = 9, open_after_second = 9;
  bool focused_after_first = false;
  // Trace: Alt alone enters the bar, Down opens File, the first Escape closes File and leaves the
  // bar highlighted, and the second Escape ends the loop.
  user_->script([&](standin::SimulatedUser& u) { u.press(VK_DOWN); });
  user_->script([&](standin::SimulatedUser& u) { u.press(VK_ESCAPE); });
  user_->script([&](standin::SimulatedUser& u) {
    open_after_first = standin::open_menus().size();
    focused_after_first = bar_info(1).fFocused;
    u.press(VK_ESCAPE);
  });
  user_->press(VK_MENU);
  user_->pump_until_idle();
  open_after_second = standin::open_menus().size();
  EXPECT_EQ(open_after_first, 0u);
  EXPECT_TRUE(focused_after_first) << "the first Escape goes back to the bar";
  EXPECT_EQ(open_after_second, 0u);
  EXPECT_EQ(seen(WM_EXITMENULOOP).size(), 1u);
  EXPECT_TRUE(commands().empty());
  EXPECT_EQ(standin::synthetic_escapes_total(), 0);

  // Alt used with another key is no menu key.
  g_seen.clear();
  // Alt pressed together with F3 must not start the bar loop.
  user_->press(VK_F3, standin::kAlt);
  user_->pump_until_idle();
  EXPECT_TRUE(seen(WM_ENTERMENULOOP).empty());
}

TEST_F(MenuBarTest, AltWithAMnemonicOpensThatMenuAndLeftRightMoveAlongTheBar) {
  attach_bar();
  std::vector<HMENU> shown;
  auto note = [&] {
    auto open = standin::open_menus();
    shown.push_back(open.empty() ? nullptr : open[0].menu);
  };
  // Alt+E opens Edit. Each note is taken before that script's key, so the order is Edit, then File
  // after Left, then Help after Left (wrapping past the start), then File after Right (wrapping
  // past the end).
  user_->script([&](standin::SimulatedUser& u) {
    note();
    u.press(VK_LEFT);
  });
  user_->script([&](standin::SimulatedUser& u) {
    note();
    u.press(VK_LEFT);
  });
  user_->script([&](standin::SimulatedUser& u) {
    note();
    u.press(VK_RIGHT);
  });
  user_->script([&](standin::SimulatedUser& u) {
    note();
    u.press(VK_LEFT);
  });
  // With Help open again after the last Left, "a" is About's mnemonic and chooses kAbout.
  user_->script([&](standin::SimulatedUser& u) { u.type_text(L"a"); });
  user_->press('E', standin::kAlt);
  user_->pump_until_idle();
  EXPECT_EQ(shown, (std::vector<HMENU>{edit_, file_, help_, file_})) << "the bar wraps round";
  EXPECT_EQ(commands(), std::vector<WPARAM>{MAKEWPARAM(kAbout, 0)});
}

TEST_F(MenuBarTest, AnUnknownMnemonicAsksTheOwnerAndBeeps) {
  attach_bar();
  user_->press('Q', standin::kAlt);
  user_->pump_until_idle();
  auto asked = seen(WM_MENUCHAR);
  ASSERT_EQ(asked.size(), 1u);
  // The owner is asked with the lower-case character and the bar's handle.
  EXPECT_EQ(LOWORD(asked[0].wp), L'q');
  EXPECT_EQ(asked[0].lp, reinterpret_cast<LPARAM>(bar_));
  EXPECT_EQ(standin::beeps().size(), 1u);
  // No bar item matched, so the loop ended once, with only a beep.
  EXPECT_EQ(seen(WM_EXITMENULOOP).size(), 1u) << "nothing on the bar was reached";
}

TEST_F(MenuBarTest, AClickOnTheBarOpensItsMenuAndAClickOnAnItemChoosesIt) {
  attach_bar();
  RECT file{};
  GetMenuItemRect(frame_, bar_, 0, &file);
  std::vector<standin::OpenMenu> shown;
  RECT placed{};
  // Runs with File open after the click: it records the popup and its window, then clicks the
  // centre of Exit.
  user_->script([&](standin::SimulatedUser& u) {
    shown = standin::open_menus();
    if (!shown.empty()) GetWindowRect(shown[0].window, &placed);
    RECT exit{};
    GetMenuItemRect(nullptr, file_, 1, &exit);
    u.click(POINT{(exit.left + exit.right) / 2, (exit.top + exit.bottom) / 2});
  });
  // Clicks the centre of File on the bar, which starts the loop that the queued script runs in.
  user_->click(POINT{(file.left + file.right) / 2, (file.top + file.bottom) / 2});
  user_->pump_until_idle();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].menu, file_);
  EXPECT_EQ(shown[0].highlighted, -1) << "the mouse selects nothing yet";
  EXPECT_EQ(placed.top, file.bottom) << "the menu opens below its bar item";
  EXPECT_EQ(commands(), std::vector<WPARAM>{MAKEWPARAM(kExit, 0)});
  // The first WM_MENUSELECT carries MF_MOUSESELECT because the mouse started the loop.
  EXPECT_EQ(HIWORD(seen(WM_MENUSELECT)[0].wp) & MF_MOUSESELECT, static_cast<UINT>(MF_MOUSESELECT));
}

TEST_F(MenuBarTest, CancelModeEndsTheBarLoop) {
  attach_bar();
  user_->script([&](standin::SimulatedUser& u) { u.press(VK_DOWN); });
  // Runs after Down has opened File, and posts the cancel rather than sending it, so it arrives
  // through the loop's message queue.
  user_->script([&](standin::SimulatedUser&) { PostMessageW(frame_, WM_CANCELMODE, 0, 0); });
  user_->press(VK_F10);
  user_->pump_until_idle();
  EXPECT_EQ(seen(WM_EXITMENULOOP).size(), 1u);
  // One WM_UNINITMENUPOPUP for the one open popup, and no mouse capture left after the loop.
  EXPECT_EQ(seen(WM_UNINITMENUPOPUP).size(), 1u);
  EXPECT_EQ(standin::synthetic_escapes_total(), 0);
  EXPECT_EQ(GetCapture(), nullptr);
}

}  // namespace
