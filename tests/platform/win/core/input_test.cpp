// Input: focus and activation, keyboard routing and state, characters,
// double clicks, context menus and help from the default procedure, mouse
// routing, cursors, and the logged calls a person would notice.
#include "fixture.h"

using namespace wintest;

namespace {

class Focus : public DesktopTest {};
class Keyboard : public DesktopTest {};
class Mouse : public DesktopTest {};
class ContextAndHelp : public DesktopTest {};
class Observations : public DesktopTest {};

// A visible top-level window at (100,100) with a child filling (10,10)-(110,110) of it.
struct Scene {
  HWND top;
  HWND child;
  explicit Scene(bool dblclks = true, DWORD child_style = 0) {
    top = create_recorder(WS_POPUP | WS_VISIBLE, nullptr, 100, 100, 300, 300);
    child = create_recorder(WS_CHILD | WS_VISIBLE | child_style, top, 10, 10, 100, 100, 5, dblclks);
    pump();
    MessageLog::get().clear();
  }
};

}  // namespace

TEST_F(Focus, MovingTheFocusSendsKillFocusThenSetFocus) {
  Scene s;
  HWND other = create_recorder(WS_CHILD | WS_VISIBLE, s.top, 150, 150, 20, 20);
  SetFocus(s.child);
  log().clear();
  EXPECT_EQ(SetFocus(other), s.child);
  std::vector<Step> expected = {{s.child, WM_KILLFOCUS}, {other, WM_SETFOCUS}};
  EXPECT_EQ(log().steps({WM_KILLFOCUS, WM_SETFOCUS}), expected);
  EXPECT_EQ(reinterpret_cast<HWND>(log().last(s.child, WM_KILLFOCUS)->wp), other);
  EXPECT_EQ(reinterpret_cast<HWND>(log().last(other, WM_SETFOCUS)->wp), s.child);
  HWND dead = create_recorder(WS_POPUP, nullptr, 0, 0, 1, 1);
  DestroyWindow(dead);
  EXPECT_EQ(SetFocus(dead), nullptr);
  EXPECT_EQ(GetFocus(), other);
}

TEST_F(Focus, FocusInAnotherTopLevelWindowActivatesItFirst) {
  Scene s;
  HWND second = create_recorder(WS_POPUP | WS_VISIBLE, nullptr, 500, 500, 100, 100);
  ASSERT_EQ(GetActiveWindow(), second);
  log().clear();
  SetFocus(s.child);
  EXPECT_EQ(GetActiveWindow(), s.top);
  auto deactivate = log().last(second, WM_ACTIVATE);
  ASSERT_TRUE(deactivate);
  EXPECT_EQ(LOWORD(deactivate->wp), WA_INACTIVE);
  EXPECT_EQ(LOWORD(log().last(s.top, WM_ACTIVATE)->wp), WA_ACTIVE);
  EXPECT_EQ(GetFocus(), s.child);
}

TEST_F(Focus, DisablingTheFocusWindowTakesTheFocusAway) {
  Scene s;
  SetFocus(s.child);
  EXPECT_FALSE(EnableWindow(s.child, FALSE));
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_FALSE(IsWindowEnabled(s.child));
  EXPECT_EQ(log().last(s.child, WM_ENABLE)->wp, static_cast<WPARAM>(FALSE));
  EXPECT_TRUE(EnableWindow(s.child, TRUE)) << "returns that it was disabled";
}

TEST_F(Focus, CaptureChangesAreAnnounced) {
  Scene s;
  SetCapture(s.child);
  EXPECT_EQ(SetCapture(s.top), s.child);
  EXPECT_EQ(reinterpret_cast<HWND>(log().last(s.child, WM_CAPTURECHANGED)->lp), s.top);
  ReleaseCapture();
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(log().last(s.top, WM_CAPTURECHANGED)->lp, 0);
}

TEST_F(Keyboard, KeysGoToTheFocusOrAsSystemKeysToTheActiveWindow) {
  Scene s;
  SetFocus(s.child);
  tap('K');
  pump();
  EXPECT_EQ(log().messages(s.child, {WM_KEYDOWN, WM_KEYUP, WM_CHAR}),
            (std::vector<UINT>{WM_KEYDOWN, WM_CHAR, WM_KEYUP}));
  EXPECT_EQ(log().last(s.child, WM_CHAR)->wp, static_cast<WPARAM>(L'k'));
  SetFocus(nullptr);
  log().clear();
  tap('K');
  pump();
  EXPECT_EQ(log().messages(s.top, {WM_SYSKEYDOWN, WM_SYSKEYUP}),
            (std::vector<UINT>{WM_SYSKEYDOWN, WM_SYSKEYUP}));
}

TEST_F(Keyboard, KeyStateFollowsRetrievedMessagesNotInjectedOnes) {
  Scene s;
  SetFocus(s.child);
  std::vector<bool> shift_seen;
  set_behaviour([&](HWND, UINT msg, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
    if ((msg == WM_KEYDOWN || msg == WM_KEYUP) && wp == 'A') shift_seen.push_back(GetKeyState(VK_SHIFT) < 0);
    return std::nullopt;
  });
  key(VK_SHIFT, false);
  tap('A');
  key(VK_SHIFT, true);
  EXPECT_EQ(GetAsyncKeyState(VK_SHIFT), 0) << "the hardware key is already up";
  EXPECT_GE(GetKeyState(VK_SHIFT), 0) << "nothing retrieved yet";
  pump();
  EXPECT_EQ(shift_seen, (std::vector<bool>{true, true}));
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);
  EXPECT_EQ(log().last(s.child, WM_CHAR)->wp, static_cast<WPARAM>(L'A'));
  EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 0);
  tap(VK_CAPITAL);
  pump();
  EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 1);
  tap('B');
  pump();
  EXPECT_EQ(log().last(s.child, WM_CHAR)->wp, static_cast<WPARAM>(L'B')) << "caps lock toggled on";
}

TEST_F(Keyboard, TranslateGivesControlAndSystemCharacters) {
  Scene s;
  SetFocus(s.child);
  key(VK_CONTROL, false);
  tap('C');
  key(VK_CONTROL, true);
  pump();
  EXPECT_EQ(log().last(s.child, WM_CHAR)->wp, 3u);
  log().clear();
  key(VK_MENU, false);
  tap('X');
  key(VK_MENU, true);
  pump();
  EXPECT_EQ(log().messages(s.child, {WM_SYSKEYDOWN, WM_SYSCHAR, WM_SYSKEYUP, WM_KEYUP}),
            (std::vector<UINT>{WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_SYSCHAR, WM_SYSKEYUP, WM_SYSKEYUP}));
  EXPECT_EQ(log().last(s.child, WM_SYSCHAR)->wp, static_cast<WPARAM>(L'x'));
  EXPECT_TRUE(log().last(s.child, WM_SYSCHAR)->lp & (1 << 29)) << "context code: Alt is down";
  EXPECT_EQ(VkKeyScanW(L'?'), 0x100 | VK_OEM_2);
}

TEST_F(Mouse, DoubleClicksNeedTimeDistanceButtonAndClassStyle) {
  Scene s;
  auto down_messages = [&](HWND h) {
    return log().messages(h, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN, WM_RBUTTONDBLCLK});
  };
  click(150, 150);
  standin::advance_clock(100);
  click(151, 150);
  pump();
  EXPECT_EQ(down_messages(s.child), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}));

  log().clear();
  standin::advance_clock(1000);
  click(150, 150);
  standin::advance_clock(600);
  click(150, 150);
  pump();
  EXPECT_EQ(down_messages(s.child), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDOWN})) << "too slow";

  log().clear();
  standin::advance_clock(1000);
  click(150, 150);
  click(156, 150);
  pump();
  EXPECT_EQ(down_messages(s.child), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDOWN})) << "too far";

  log().clear();
  standin::advance_clock(1000);
  click(150, 150);
  mouse_button(150, 150, MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP);
  pump();
  EXPECT_EQ(down_messages(s.child), (std::vector<UINT>{WM_LBUTTONDOWN, WM_RBUTTONDOWN})) << "other button";

  log().clear();
  standin::advance_clock(1000);
  SetDoubleClickTime(800);
  click(150, 150);
  standin::advance_clock(700);
  click(150, 150);
  click(150, 150);
  pump();
  EXPECT_EQ(down_messages(s.child), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONDOWN}))
      << "a third click starts a new pair";
}

TEST_F(Mouse, NoDoubleClicksWithoutTheClassStyle) {
  Scene s(false);
  click(150, 150);
  click(150, 150);
  pump();
  EXPECT_EQ(log().messages(s.child, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}),
            (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDOWN}));
}

TEST_F(Mouse, ClicksArriveInClientCoordinatesAfterHitTestAndCursor) {
  Scene s;
  click(125, 135);
  pump();
  EXPECT_EQ(log().messages(s.child, {WM_NCHITTEST, WM_SETCURSOR, WM_LBUTTONDOWN}),
            (std::vector<UINT>{WM_NCHITTEST, WM_SETCURSOR, WM_NCHITTEST, WM_SETCURSOR, WM_LBUTTONDOWN,
                               WM_NCHITTEST, WM_SETCURSOR}));
  auto down = log().last(s.child, WM_LBUTTONDOWN);
  EXPECT_EQ(down->lp, MAKELPARAM(15, 25));
  EXPECT_EQ(down->wp & MK_LBUTTON, static_cast<WPARAM>(MK_LBUTTON));
  EXPECT_EQ(standin::cursor_resource_id(GetCursor()), 32512) << "the class cursor";
}

TEST_F(Mouse, CaptureTakesTheMouseAndDisabledWindowsGetNothing) {
  Scene s;
  SetCapture(s.child);
  click(350, 350);
  pump();
  auto down = log().last(s.child, WM_LBUTTONDOWN);
  ASSERT_TRUE(down);
  EXPECT_EQ(down->lp, MAKELPARAM(240, 240));
  ReleaseCapture();
  log().clear();
  EnableWindow(s.child, FALSE);
  click(150, 150);
  pump();
  EXPECT_EQ(log().count(s.child, WM_LBUTTONDOWN), 0);
  EXPECT_EQ(log().count(s.top, WM_LBUTTONDOWN), 0);
}

TEST_F(Mouse, NonClientAreaGetsNonClientMessagesWithTheHitCode) {
  HWND top = create_recorder(WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, nullptr, 0, 0, 200, 200);
  pump();
  log().clear();
  click(50, 10);
  pump();
  auto down = log().last(top, WM_NCLBUTTONDOWN);
  ASSERT_TRUE(down);
  EXPECT_EQ(down->wp, static_cast<WPARAM>(HTCAPTION));
  EXPECT_EQ(down->lp, MAKELPARAM(50, 10));
  EXPECT_EQ(log().count(top, WM_LBUTTONDOWN), 0);
}

TEST_F(Mouse, ClickingAnInactiveWindowActivatesIt) {
  Scene s;
  HWND other = create_recorder(WS_POPUP | WS_VISIBLE, nullptr, 600, 600, 50, 50);
  ASSERT_EQ(GetActiveWindow(), other);
  click(150, 150);
  pump();
  EXPECT_EQ(GetActiveWindow(), s.top);
  EXPECT_EQ(LOWORD(log().last(s.top, WM_ACTIVATE)->wp), WA_CLICKACTIVE);
  EXPECT_EQ(log().count(s.child, WM_MOUSEACTIVATE), 1);
}

TEST_F(Mouse, WheelGoesToTheFocusWithScreenCoordinatesAndBubblesUp) {
  Scene s;
  SetFocus(s.child);
  mouse_move(120, 130);
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dwFlags = MOUSEEVENTF_WHEEL;
  in.mi.mouseData = static_cast<DWORD>(-WHEEL_DELTA);
  SendInput(1, &in, sizeof(in));
  pump();
  auto w = log().last(s.child, WM_MOUSEWHEEL);
  ASSERT_TRUE(w);
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(w->wp), -WHEEL_DELTA);
  EXPECT_EQ(w->lp, MAKELPARAM(120, 130));
  EXPECT_EQ(log().count(s.top, WM_MOUSEWHEEL), 1) << "the default procedure passes it to the parent";
  UINT lines = 0;
  SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  EXPECT_EQ(lines, 3u);
}

TEST_F(ContextAndHelp, RightButtonReleaseGivesContextMenuWithScreenPositionUpToTheParent) {
  Scene s;
  mouse_button(130, 140, MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP);
  pump();
  auto child_menu = log().last(s.child, WM_CONTEXTMENU);
  ASSERT_TRUE(child_menu);
  EXPECT_EQ(reinterpret_cast<HWND>(child_menu->wp), s.child);
  EXPECT_EQ(child_menu->lp, MAKELPARAM(130, 140));
  auto parent_menu = log().last(s.top, WM_CONTEXTMENU);
  ASSERT_TRUE(parent_menu);
  EXPECT_EQ(reinterpret_cast<HWND>(parent_menu->wp), s.child);
  std::vector<UINT> order = log().messages(s.child, {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_CONTEXTMENU});
  EXPECT_EQ(order, (std::vector<UINT>{WM_RBUTTONDOWN, WM_RBUTTONUP, WM_CONTEXTMENU}));
}

TEST_F(ContextAndHelp, ShiftF10OnPressAndMenuKeyOnReleaseGiveContextMenuFromTheKeyboard) {
  Scene s;
  SetFocus(s.child);
  key(VK_SHIFT, false);
  key(VK_F10, false);
  pump();
  auto m = log().last(s.child, WM_CONTEXTMENU);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->lp, static_cast<LPARAM>(-1));
  EXPECT_EQ(GET_X_LPARAM(m->lp), -1);
  key(VK_F10, true);
  key(VK_SHIFT, true);
  pump();
  EXPECT_EQ(log().count(s.child, WM_CONTEXTMENU), 1);
  tap(VK_F10);
  pump();
  EXPECT_EQ(log().count(s.child, WM_CONTEXTMENU), 1) << "F10 alone is no context menu";

  log().clear();
  key(VK_APPS, false);
  pump();
  EXPECT_EQ(log().count(s.child, WM_CONTEXTMENU), 0) << "not on the press";
  key(VK_APPS, true);
  pump();
  ASSERT_EQ(log().count(s.child, WM_CONTEXTMENU), 1);
  EXPECT_EQ(log().last(s.child, WM_CONTEXTMENU)->lp, static_cast<LPARAM>(-1));
  EXPECT_EQ(log().count(s.top, WM_CONTEXTMENU), 1);
}

TEST_F(ContextAndHelp, F1SendsHelpAboutTheFocusWhichReachesTheParent) {
  Scene s;
  SetWindowContextHelpId(s.child, 4321);
  SetFocus(s.child);
  HELPINFO seen{};
  set_behaviour([&](HWND h, UINT msg, WPARAM, LPARAM lp) -> std::optional<LRESULT> {
    if (h == s.top && msg == WM_HELP) {
      seen = *reinterpret_cast<HELPINFO*>(lp);
      return TRUE;
    }
    return std::nullopt;
  });
  mouse_move(200, 210);
  tap(VK_F1);
  pump();
  EXPECT_EQ(log().count(s.child, WM_HELP), 1);
  EXPECT_EQ(seen.cbSize, sizeof(HELPINFO));
  EXPECT_EQ(seen.iContextType, HELPINFO_WINDOW);
  EXPECT_EQ(seen.hItemHandle, static_cast<HANDLE>(s.child));
  EXPECT_EQ(seen.iCtrlId, 5);
  EXPECT_EQ(seen.dwContextId, 4321u);
  EXPECT_EQ(seen.MousePos.x, 200);
  EXPECT_EQ(seen.MousePos.y, 210);
}

TEST_F(Observations, CursorsAreStableAndDistinct) {
  HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  HCURSOR wait = LoadCursorW(nullptr, IDC_WAIT);
  ASSERT_NE(arrow, nullptr);
  EXPECT_NE(arrow, wait);
  EXPECT_EQ(arrow, LoadCursorW(nullptr, IDC_ARROW));
  EXPECT_EQ(standin::cursor_resource_id(LoadCursorW(nullptr, IDC_SIZEWE)), 32644);
  EXPECT_EQ(LoadCursorW(reinterpret_cast<HINSTANCE>(0x1000), MAKEINTRESOURCEW(7)), nullptr);
  SetCursor(arrow);
  EXPECT_EQ(SetCursor(wait), arrow);
  EXPECT_EQ(standin::current_cursor(), wait);

  // Setting the cursor already shown returns it and changes nothing; the history lists changes,
  // the latest ones kept however many a long session makes.
  standin::reset_observations();
  EXPECT_EQ(SetCursor(wait), wait);
  EXPECT_TRUE(standin::cursor_history().empty());
  for (int i = 0; i < 20000; ++i) EXPECT_EQ(SetCursor(i % 2 == 0 ? arrow : wait), i % 2 == 0 ? wait : arrow);
  const std::vector<HCURSOR>& history = standin::cursor_history();
  EXPECT_GE(history.size(), 4096u);
  EXPECT_LE(history.size(), 8192u);
  ASSERT_GE(history.size(), 2u);
  EXPECT_EQ(history.back(), wait);
  EXPECT_EQ(history[history.size() - 2], arrow);
  EXPECT_EQ(standin::current_cursor(), wait);
}

TEST_F(Observations, BeepsHelpAndMessageBoxesAreLoggedAndAnswered) {
  MessageBeep(MB_ICONHAND);
  MessageBeep(0xFFFFFFFF);
  EXPECT_EQ(standin::beeps(), (std::vector<UINT>{MB_ICONHAND, 0xFFFFFFFF}));
  WinHelpW(nullptr, L"app.hlp", HELP_CONTEXT, 77);
  ASSERT_EQ(standin::help_calls().size(), 1u);
  EXPECT_EQ(standin::help_calls()[0].file, L"app.hlp");
  EXPECT_EQ(standin::help_calls()[0].data, 77u);
  EXPECT_EQ(MessageBoxW(nullptr, L"Sure?", L"Q", MB_YESNO | MB_DEFBUTTON2), IDNO)
      << "Enter on the default button";
  EXPECT_EQ(MessageBoxW(nullptr, L"Hi", nullptr, MB_OK), IDOK);
  standin::set_message_box_responder(
      [](const standin::MessageBoxCall& c) { return c.text == L"Retry?" ? IDRETRY : IDCANCEL; });
  EXPECT_EQ(MessageBoxW(nullptr, L"Retry?", L"E", MB_RETRYCANCEL), IDRETRY);
  ASSERT_EQ(standin::message_boxes().size(), 3u);
  EXPECT_EQ(standin::message_boxes()[2].result, IDRETRY);
  EXPECT_EQ(standin::message_boxes()[0].type, static_cast<UINT>(MB_YESNO | MB_DEFBUTTON2));
  standin::reset_observations();
  EXPECT_TRUE(standin::beeps().empty());
}
