// The simulated user drives windows only through hardware input and time;
// these tests watch what a window receives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "observation.h"
#include "simulated_user.h"

using standin::SimulatedUser;

namespace {

struct Seen {
  std::wstring chars;
  std::vector<UINT> messages;
  std::vector<POINT> moves;
  POINT last_up{-1, -1};
  int timers = 0;
  std::vector<bool> ctrl_shift_at_key;
  short wheel = 0;
  LPARAM context_lp = 0;
};
Seen g_seen;
bool g_capture_on_down = false;

LRESULT CALLBACK probe_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  g_seen.messages.push_back(msg);
  switch (msg) {
    case WM_CHAR:
      g_seen.chars.push_back(static_cast<wchar_t>(wp));
      return 0;
    case WM_KEYUP:
      if (wp == 'A')
        g_seen.ctrl_shift_at_key.push_back(GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_SHIFT) < 0);
      break;
    case WM_LBUTTONDOWN:
      if (g_capture_on_down) SetCapture(h);
      return 0;
    case WM_MOUSEMOVE:
      if (GetCapture() == h) g_seen.moves.push_back(POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
      return 0;
    case WM_LBUTTONUP:
      g_seen.last_up = POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      if (GetCapture() == h) ReleaseCapture();
      return 0;
    case WM_TIMER:
      ++g_seen.timers;
      return 0;
    case WM_MOUSEWHEEL:
      g_seen.wheel = GET_WHEEL_DELTA_WPARAM(wp);
      return 0;
    case WM_CONTEXTMENU:
      g_seen.context_lp = lp;
      return 0;
    default:
      break;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

class SimulatedUserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    standin::reset_desktop();
    g_seen = Seen{};
    g_capture_on_down = false;
    static bool registered = [] {
      WNDCLASSEXW wc{};
      wc.cbSize = sizeof(wc);
      wc.style = CS_DBLCLKS;
      wc.lpfnWndProc = probe_proc;
      wc.lpszClassName = L"UserTestProbe";
      return RegisterClassExW(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    // Client area at screen (50,50)-(250,250).
    hwnd_ = CreateWindowExW(0, L"UserTestProbe", L"", WS_POPUP | WS_VISIBLE, 50, 50, 200, 200, nullptr,
                            nullptr, nullptr, nullptr);
    SetFocus(hwnd_);
    user_ = std::make_unique<SimulatedUser>();
    user_->pump_until_idle();
    g_seen = Seen{};
  }
  void TearDown() override {
    user_.reset();
    standin::reset_desktop();
  }
  int count(UINT msg) const {
    return static_cast<int>(std::count(g_seen.messages.begin(), g_seen.messages.end(), msg));
  }

  HWND hwnd_ = nullptr;
  std::unique_ptr<SimulatedUser> user_;
};

}  // namespace

TEST_F(SimulatedUserTest, TypedTextArrivesAsCharactersIncludingShiftedAndUnicodeOnes) {
  user_->type_text(L"Hi, \u00e9t\u00e9 #1!");
  user_->pump_until_idle();
  EXPECT_EQ(g_seen.chars, L"Hi, \u00e9t\u00e9 #1!");
  EXPECT_GE(GetKeyState(VK_SHIFT), 0) << "no key is left held";
}

TEST_F(SimulatedUserTest, PressHoldsTheModifiersAroundTheKey) {
  user_->press('A', standin::kCtrl | standin::kShift);
  user_->pump_until_idle();
  EXPECT_EQ(g_seen.ctrl_shift_at_key, (std::vector<bool>{true}));
  EXPECT_EQ(g_seen.chars, std::wstring(1, wchar_t(1))) << "Ctrl+Shift+A types control-A";
  EXPECT_GE(GetKeyState(VK_CONTROL), 0);
}

TEST_F(SimulatedUserTest, EachPressOfAModifierFlipsItsToggleBitAndOnlyHoldingItSetsThePressedBit) {
  for (int vk : {VK_CONTROL, VK_SHIFT, VK_MENU}) {
    SCOPED_TRACE(vk);
    const SHORT before = GetKeyState(vk);
    user_->key_down(static_cast<WORD>(vk));
    user_->pump_until_idle();
    EXPECT_LT(GetKeyState(vk), 0) << "held";
    user_->key_up(static_cast<WORD>(vk));
    user_->pump_until_idle();
    EXPECT_GE(GetKeyState(vk), 0) << "released";
    EXPECT_EQ(GetKeyState(vk) & 1, (before & 1) ^ 1) << "toggled by the press";
    user_->press(static_cast<WORD>(vk));
    user_->pump_until_idle();
    EXPECT_EQ(GetKeyState(vk), before) << "toggled back";
  }
}

TEST_F(SimulatedUserTest, DoubleClickRightClickAndWheel) {
  user_->double_click(POINT{100, 100});
  user_->pump_until_idle();
  EXPECT_EQ(count(WM_LBUTTONDOWN), 1);
  EXPECT_EQ(count(WM_LBUTTONDBLCLK), 1);
  user_->wait(1000);
  user_->right_click(POINT{120, 130});
  user_->pump_until_idle();
  EXPECT_EQ(g_seen.context_lp, MAKELPARAM(120, 130));
  user_->wheel(-2 * WHEEL_DELTA, POINT{100, 100});
  user_->pump_until_idle();
  EXPECT_EQ(g_seen.wheel, -240);
}

TEST_F(SimulatedUserTest, DragMovesWithTheButtonHeldAndReleasesAtTheEnd) {
  g_capture_on_down = true;
  user_->drag(POINT{60, 60}, POINT{300, 160}, 4);
  user_->pump_until_idle();
  ASSERT_EQ(g_seen.moves.size(), 4u);
  EXPECT_EQ(g_seen.moves.back().x, 250) << "captured moves come in client coordinates, even outside";
  EXPECT_EQ(g_seen.last_up.x, 250);
  EXPECT_EQ(g_seen.last_up.y, 110);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(SimulatedUserTest, WaitingLetsTimersFireOnTheNextPump) {
  SetTimer(hwnd_, 1, 200, nullptr);
  EXPECT_EQ(user_->pump_until_idle(), 0);
  user_->wait(200);
  EXPECT_EQ(user_->pump_until_idle(), 1);
  EXPECT_EQ(g_seen.timers, 1);
  EXPECT_EQ(user_->pump_until_idle(), 0) << "the next period has not come";
}

TEST_F(SimulatedUserTest, ScriptFeedsAModalLoopOneStepPerWait) {
  user_->script([](SimulatedUser& u) { u.type_text(L"ab"); });
  user_->script([](SimulatedUser& u) { u.type_text(L"c"); });
  user_->script([](SimulatedUser& u) { u.press(VK_RETURN); });
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0)) {
    if (m.message == WM_KEYDOWN && m.wParam == VK_RETURN) break;
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  EXPECT_EQ(g_seen.chars, L"abc");
  EXPECT_EQ(user_->script_steps_left(), 0u);
  EXPECT_EQ(standin::synthetic_escapes_total(), 0);
}

TEST_F(SimulatedUserTest, ALoopWhoseScriptRunsDryEndsAsIfEscapeWasPressed) {
  user_->script([](SimulatedUser& u) { u.type_text(L"x"); });
  MSG m;
  bool escaped = false;
  while (!escaped && GetMessageW(&m, nullptr, 0, 0)) {
    if (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE) escaped = true;
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  EXPECT_TRUE(escaped);
  EXPECT_EQ(g_seen.chars, L"x");
  EXPECT_EQ(standin::synthetic_escapes_total(), 1);
}

TEST_F(SimulatedUserTest, ObservationsGatherTheWindowManagersLogs) {
  MessageBeep(MB_ICONEXCLAMATION);
  EXPECT_EQ(standin::observe::beep_count(), 1u);
  SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  EXPECT_EQ(standin::observe::cursor_id(), 32514);
  standin::observe::reset_observations();
  EXPECT_EQ(standin::observe::beep_count(), 0u);
}
