// How a popup-menu loop ends from outside (WM_CANCELMODE, EndMenu, destroyed
// submenus), what WM_ENTERIDLE tells the owner about the menu window, and
// keyboard input reaching the menu whatever window has the focus.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "menu_test_support.h"
#include "simulated_user.h"
#include "standin_win.h"
#include "windows.h"

namespace {

using menu_test::Seen;

// Every message owner_ or any other window of its class receives; the focus test's child window
// shares owner_proc, so its messages land here too.
std::vector<Seen> g_seen;
// Per-test hook: a returned value answers the message, and std::nullopt falls through to
// DefWindowProcW.
std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)> g_answer;

LRESULT CALLBACK owner_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  g_seen.push_back(Seen{msg, wp, lp});
  if (g_answer)
    if (auto r = g_answer(hwnd, msg, wp, lp)) return *r;
  return DefWindowProcW(hwnd, msg, wp, lp);
}

using menu_test::Watchdog;

// kNew and kOpen sit at positions 0 and 1 of menu_; kFileA and kFileB are in recent_, which is at
// position 2.
enum : UINT { kNew = 100, kOpen = 101, kFileA = 200, kFileB = 201 };

class MenuLoopEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    standin::reset_desktop();
    user_.emplace();
    g_seen.clear();
    g_answer = nullptr;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = owner_proc;
    wc.lpszClassName = L"MenuLoopEndOwner";
    RegisterClassExW(&wc);
    owner_ = CreateWindowExW(0, L"MenuLoopEndOwner", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 500,
                             400, nullptr, nullptr, nullptr, nullptr);
    SetFocus(owner_);
    // Creation and focus messages are drained before the menus are built and g_seen is cleared.
    user_->pump_until_idle();
    // New, Open, Recent > (File A, File B).
    menu_ = CreatePopupMenu();
    recent_ = CreatePopupMenu();
    AppendMenuW(recent_, MF_STRING, kFileA, L"File &A");
    AppendMenuW(recent_, MF_STRING, kFileB, L"File &B");
    AppendMenuW(menu_, MF_STRING, kNew, L"&New");
    AppendMenuW(menu_, MF_STRING, kOpen, L"&Open");
    AppendMenuW(menu_, MF_POPUP, reinterpret_cast<UINT_PTR>(recent_), L"&Recent");
    g_seen.clear();
  }
  void TearDown() override {
    user_.reset();
    g_answer = nullptr;
    // DestroyMenu on menu_ also destroys recent_ while it is still attached; tests that destroyed
    // recent_ themselves leave menu_ alone.
    DestroyMenu(menu_);
    standin::reset_desktop();
  }

  std::vector<Seen> seen(UINT msg) const { return menu_test::only(g_seen, msg); }
  // Tracks menu_ at screen point (40,30), owned by owner_; all tests pass TPM_RETURNCMD, so the
  // result is the chosen id or 0.
  int track(UINT flags) { return TrackPopupMenu(menu_, flags, 40, 30, 0, owner_, nullptr); }

  std::optional<standin::SimulatedUser> user_;
  HWND owner_ = nullptr;
  HMENU menu_ = nullptr;
  HMENU recent_ = nullptr;
};

TEST_F(MenuLoopEndTest, CancelModePostedFromEnterIdleEndsTheLoop) {
  Watchdog dog(2000);
  int posted = 0;
  g_answer = [&](HWND hwnd, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    // tick() is checked first, and posted++ == 0 lets only the first idle post, so exactly one
    // WM_CANCELMODE is queued.
    if (msg == WM_ENTERIDLE && dog.tick() && posted++ == 0) PostMessageW(hwnd, WM_CANCELMODE, 0, 0);
    return std::nullopt;
  };
  EXPECT_EQ(track(TPM_RETURNCMD), 0);
  EXPECT_FALSE(dog.fired());
  EXPECT_EQ(standin::synthetic_escapes_total(), 0);
  EXPECT_EQ(seen(WM_CANCELMODE).size(), 1u);
  EXPECT_EQ(seen(WM_EXITMENULOOP).size(), 1u);
  EXPECT_TRUE(standin::open_menus().empty());
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(MenuLoopEndTest, CancelModeSentWhileASubmenuIsOpenClosesEveryLevel) {
  Watchdog dog(2000);
  // End selects Recent, the last item, and Right opens it, so two menus are open when the cancel
  // is sent.
  user_->script([&](standin::SimulatedUser& u) { u.press(VK_END); });
  user_->script([&](standin::SimulatedUser& u) { u.press(VK_RIGHT); });
  size_t open_before = 0;
  user_->script([&](standin::SimulatedUser&) {
    open_before = standin::open_menus().size();
    SendMessageW(owner_, WM_CANCELMODE, 0, 0);
  });
  EXPECT_EQ(track(TPM_RETURNCMD), 0);
  EXPECT_EQ(open_before, 2u);
  EXPECT_EQ(standin::synthetic_escapes_total(), 0);
  // One WM_UNINITMENUPOPUP for each of the two levels that were open.
  EXPECT_EQ(seen(WM_UNINITMENUPOPUP).size(), 2u);
  EXPECT_TRUE(standin::open_menus().empty());
}

TEST_F(MenuLoopEndTest, EndMenuCalledFromATimerEndsTheLoop) {
  Watchdog dog(2000);
  g_answer = [&](HWND, UINT msg, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
    if (msg == WM_ENTERIDLE) dog.tick();
    // The timer is killed first so it fires only once, and returning 0 keeps the message from
    // DefWindowProcW.
    if (msg == WM_TIMER && wp == 7) {
      KillTimer(owner_, 7);
      EndMenu();
      return 0;
    }
    return std::nullopt;
  };
  SetTimer(owner_, 7, 100, nullptr);
  EXPECT_EQ(track(TPM_RETURNCMD), 0);
  EXPECT_FALSE(dog.fired());
  EXPECT_EQ(seen(WM_TIMER).size(), 1u);
  EXPECT_EQ(standin::synthetic_escapes_total(), 0);
  EXPECT_EQ(seen(WM_EXITMENULOOP).size(), 1u);
}

TEST_F(MenuLoopEndTest, EnterIdleNamesTheMenuWindowWhichAnswersWithTheTrackedMenu) {
  std::vector<std::pair<WPARAM, HMENU>> idle;  // (wParam, MN_GETHMENU of lParam)
  std::vector<HWND> windows;
  Watchdog dog(2000);
  g_answer = [&](HWND, UINT msg, WPARAM wp, LPARAM lp) -> std::optional<LRESULT> {
    // The lParam of WM_ENTERIDLE is the menu window; MN_GETHMENU asks that window which menu it
    // shows.
    if (msg == WM_ENTERIDLE && dog.tick()) {
      HWND w = reinterpret_cast<HWND>(lp);
      windows.push_back(w);
      idle.emplace_back(wp, reinterpret_cast<HMENU>(SendMessageW(w, MN_GETHMENU, 0, 0)));
    }
    return std::nullopt;
  };
  std::vector<standin::OpenMenu> shown;
  user_->script([&](standin::SimulatedUser& u) { u.press(VK_END); });
  user_->script([&](standin::SimulatedUser& u) { u.press(VK_RIGHT); });
  user_->script([&](standin::SimulatedUser& u) {
    shown = standin::open_menus();
    u.press(VK_RETURN);
  });
  EXPECT_EQ(track(TPM_RETURNCMD), static_cast<int>(kFileA));
  ASSERT_EQ(shown.size(), 2u);
  // At least three idles are expected: with menu_ shown, then with Recent open, and before Return.
  ASSERT_GE(idle.size(), 3u);
  // Each idle's wParam is MSGF_MENU, since the idle comes from the menu loop.
  for (auto& [wp, m] : idle) EXPECT_EQ(wp, static_cast<WPARAM>(MSGF_MENU));
  EXPECT_EQ(windows.front(), shown[0].window);
  EXPECT_EQ(idle.front().second, menu_);
  EXPECT_EQ(windows.back(), shown[1].window);
  EXPECT_EQ(idle.back().second, recent_);
  // Once the loop has ended, the windows are gone and answer nothing.
  EXPECT_EQ(SendMessageW(shown[0].window, MN_GETHMENU, 0, 0), 0);
}

TEST_F(MenuLoopEndTest, AChoiceIsStillReturnedAfterTheSubmenuWasDestroyed) {
  // Destroyed while closed: the other items remain usable.
  Watchdog dog(2000);
  g_answer = [&](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    // Recent is destroyed at the first idle while it is closed; the IsMenu check stops further
    // calls on a dead handle.
    if (msg == WM_ENTERIDLE && dog.tick() && IsMenu(recent_)) DestroyMenu(recent_);
    return std::nullopt;
  };
  // Down selects New, Down selects Open, and Return chooses it, without touching the destroyed
  // Recent.
  user_->script([&](standin::SimulatedUser& u) { u.press(VK_DOWN); });
  user_->script([&](standin::SimulatedUser& u) { u.press(VK_DOWN); });
  user_->script([&](standin::SimulatedUser& u) { u.press(VK_RETURN); });
  EXPECT_EQ(track(TPM_RETURNCMD), static_cast<int>(kOpen));
  EXPECT_FALSE(IsMenu(recent_));
  EXPECT_EQ(standin::synthetic_escapes_total(), 0);
}

TEST_F(MenuLoopEndTest, AnOpenSubmenuThatIsDestroyedClosesAndTheLoopGoesOn) {
  Watchdog dog(2000);
  std::vector<standin::OpenMenu> after;
  // End selects Recent and Right opens it; the next script destroys it while open, and Home moves
  // to New.
  user_->script([&](standin::SimulatedUser& u) { u.press(VK_END); });
  user_->script([&](standin::SimulatedUser& u) { u.press(VK_RIGHT); });
  user_->script([&](standin::SimulatedUser& u) {
    DestroyMenu(recent_);
    u.press(VK_HOME);
  });
  user_->script([&](standin::SimulatedUser& u) {
    // By now the destroyed submenu has closed and only menu_ is still shown.
    after = standin::open_menus();
    u.press(VK_RETURN);
  });
  g_answer = [&](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (msg == WM_ENTERIDLE) dog.tick();
    return std::nullopt;
  };
  // The hook was installed before tracking began, so its order after the scripts doesn't matter.
  EXPECT_EQ(track(TPM_RETURNCMD), static_cast<int>(kNew));
  EXPECT_FALSE(dog.fired());
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].menu, menu_);
  EXPECT_EQ(standin::synthetic_escapes_total(), 0);
}

TEST_F(MenuLoopEndTest, KeysReachTheMenuWithoutAFocusOrActiveWindow) {
  // Neither a focus nor an active window remains, yet Down, Down and Return must still reach the
  // menu and choose Open.
  SetFocus(nullptr);
  SetActiveWindow(nullptr);
  ASSERT_EQ(GetFocus(), nullptr);
  user_->script([&](standin::SimulatedUser& u) { u.press(VK_DOWN); });
  user_->script([&](standin::SimulatedUser& u) { u.press(VK_DOWN); });
  user_->script([&](standin::SimulatedUser& u) { u.press(VK_RETURN); });
  EXPECT_EQ(track(TPM_RETURNCMD), static_cast<int>(kOpen));
  EXPECT_EQ(standin::synthetic_escapes_total(), 0);
}

TEST_F(MenuLoopEndTest, KeysReachTheMenuWhileAnotherWindowHasTheFocus) {
  // A child of the owner's own class, so any key message it got would be recorded in g_seen.
  HWND edit = CreateWindowExW(0, L"MenuLoopEndOwner", L"other", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, owner_,
                              nullptr, nullptr, nullptr);
  SetFocus(edit);
  g_seen.clear();
  user_->script([&](standin::SimulatedUser& u) { u.type_text(L"o"); });
  // "o" is Open's mnemonic; the menu takes it even though the child has the focus.
  EXPECT_EQ(track(TPM_RETURNCMD), static_cast<int>(kOpen));
  EXPECT_TRUE(seen(WM_CHAR).empty());
  EXPECT_TRUE(seen(WM_KEYDOWN).empty());
}

}  // namespace
