// The dialog manager: templates from resources laid out in dialog units,
// the modal loop driven by the simulated user (Tab, Shift+Tab, Return,
// Escape, a script that runs dry), the default button, modeless dialogs
// with IsDialogMessageW, and misuse answered with failure values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commctrl.h"
#include "simulated_user.h"
#include "standin_win.h"
#include "windows.h"

namespace {

constexpr int IDC_TEXT = 10;
constexpr int IDC_LIST = 11;
constexpr int IDC_NEXT = 12;
constexpr int IDC_CHECK = 13;

// What the dialog procedure saw, and what it does.
struct Seen {
  std::vector<std::pair<int, int>> commands;  // (id, BN_CLICKED) of every click
  HWND init_focus = nullptr;                  // WM_INITDIALOG's wParam
  LPARAM init_param = 0;
  bool end_on_ok = true;             // IDOK ends the dialog with IDOK
  bool end_on_cancel = true;         // IDCANCEL ends it with IDCANCEL
  bool enabled_owner_inside = true;  // whether the owner was enabled while the loop ran
  HWND owner = nullptr;
  std::vector<HWND> focus_trail;  // focus after each scripted step
};
Seen* g_seen = nullptr;

INT_PTR CALLBACK dialog_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  Seen& s = *g_seen;
  switch (msg) {
    case WM_INITDIALOG:
      s.init_focus = reinterpret_cast<HWND>(wp);
      s.init_param = lp;
      return TRUE;
    case WM_COMMAND:
      if (HIWORD(wp) == BN_CLICKED) s.commands.emplace_back(LOWORD(wp), HIWORD(wp));
      if (LOWORD(wp) == IDOK && s.end_on_ok) EndDialog(dlg, IDOK);
      if (LOWORD(wp) == IDCANCEL && s.end_on_cancel) EndDialog(dlg, IDCANCEL);
      return TRUE;
    case WM_ENTERIDLE:
      return FALSE;
    default:
      return FALSE;
  }
}

LRESULT CALLBACK owner_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_ENTERIDLE && g_seen && wp == MSGF_DIALOGBOX)
    g_seen->enabled_owner_inside = g_seen->enabled_owner_inside && IsWindowEnabled(hwnd);
  return DefWindowProcW(hwnd, msg, wp, lp);
}

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_seen = &seen_;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = owner_proc;
    wc.lpszClassName = L"DialogTestOwner";
    RegisterClassExW(&wc);
    owner_ = CreateWindowExW(0, L"DialogTestOwner", L"Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 30, 600,
                             400, nullptr, nullptr, nullptr, nullptr);
    seen_.owner = owner_;
    SetActiveWindow(owner_);
    // A loop still running when the virtual clock gets here fails the test and is ended.
    watchdog_ = SetTimer(nullptr, 0, 20000, [](HWND, UINT, UINT_PTR, DWORD) {
      ADD_FAILURE() << "a modal loop outlived its watchdog";
      PostQuitMessage(1);
    });
  }
  void TearDown() override {
    KillTimer(nullptr, watchdog_);
    user_.clear_script();
    g_seen = nullptr;
  }
  INT_PTR run(int id = 100, LPARAM param = 0) {
    return DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), owner_, dialog_proc, param);
  }
  // The dialog shown now: the active window while the loop runs.
  static HWND shown() { return GetActiveWindow(); }
  void step(std::function<void(standin::SimulatedUser&, HWND)> f) {
    user_.script([f](standin::SimulatedUser& u) { f(u, shown()); });
  }
  // The last step of a script that lets it run dry: the idle rule jumps the clock to the next
  // timer before it presses Escape, so the watchdog goes once nothing scripted is left.
  void then_run_dry() {
    user_.script([this](standin::SimulatedUser&) { KillTimer(nullptr, watchdog_); });
  }

  struct DesktopReset {
    DesktopReset() { standin::reset_desktop(); }
  } reset_;
  standin::SimulatedUser user_;
  Seen seen_;
  HWND owner_ = nullptr;
  UINT_PTR watchdog_ = 0;
};

TEST_F(DialogTest, TemplateControlsArePlacedInDialogUnitsOfTheDialogFont) {
  HWND dlg = nullptr;
  RECT list{}, expect{7, 25, 7 + 120, 25 + 80}, client{}, want_client{0, 0, 200, 120};
  std::wstring caption, next_text, list_class;
  HFONT dlg_font = nullptr, edit_font = nullptr;
  LONG base = 0;
  step([&](standin::SimulatedUser&, HWND d) {
    dlg = d;
    HWND l = GetDlgItem(d, IDC_LIST);
    GetWindowRect(l, &list);
    MapWindowPoints(nullptr, d, reinterpret_cast<POINT*>(&list), 2);
    MapDialogRect(d, &expect);
    GetClientRect(d, &client);
    MapDialogRect(d, &want_client);
    wchar_t buf[64];
    GetWindowTextW(d, buf, 64);
    caption = buf;
    GetDlgItemTextW(d, IDC_NEXT, buf, 64);
    next_text = buf;
    GetClassNameW(l, buf, 64);
    list_class = buf;
    dlg_font = reinterpret_cast<HFONT>(SendMessageW(d, WM_GETFONT, 0, 0));
    edit_font = reinterpret_cast<HFONT>(SendDlgItemMessageW(d, IDC_TEXT, WM_GETFONT, 0, 0));
    RECT unit{0, 0, 4, 8};
    MapDialogRect(d, &unit);
    base = MAKELONG(unit.right, unit.bottom);
  });
  then_run_dry();
  EXPECT_EQ(run(100, 77), IDCANCEL) << "the script ran dry: Escape cancels";
  EXPECT_FALSE(IsWindow(dlg)) << "the modal loop destroys its dialog";
  EXPECT_EQ(seen_.init_param, 77);
  EXPECT_EQ(caption, L"Find");
  EXPECT_EQ(next_text, L"&Next");
  EXPECT_EQ(list_class, L"ListBox");
  EXPECT_EQ(list.left, expect.left);
  EXPECT_EQ(list.top, expect.top);
  EXPECT_EQ(list.right, expect.right);
  EXPECT_EQ(list.bottom, expect.bottom);
  EXPECT_EQ(client.right, want_client.right);
  EXPECT_EQ(client.bottom, want_client.bottom);
  ASSERT_NE(dlg_font, nullptr) << "the template names a font";
  EXPECT_EQ(edit_font, dlg_font) << "every control gets the dialog's font";
  // Dialog units follow the font: a horizontal unit is a quarter of a character.
  EXPECT_GT(LOWORD(base), 2);
  EXPECT_GT(HIWORD(base), 8);
}

TEST_F(DialogTest, TabAndShiftTabWalkTheTabStopsAndWrap) {
  std::vector<int> ids;
  HWND first = nullptr;
  const unsigned mods[] = {standin::kNoModifier, standin::kNoModifier, standin::kShift, standin::kShift,
                           standin::kShift};
  for (unsigned m : mods)
    step([&, m](standin::SimulatedUser& u, HWND) {
      if (!first) first = GetFocus();
      ids.push_back(GetDlgCtrlID(GetFocus()));
      u.press(VK_TAB, m);
    });
  step([&](standin::SimulatedUser&, HWND) { ids.push_back(GetDlgCtrlID(GetFocus())); });
  then_run_dry();
  run();
  EXPECT_EQ(seen_.init_focus, first) << "WM_INITDIALOG names the first tab stop, which gets the focus";
  // The static has no tab stop; Shift+Tab from the first stop wraps to the last one.
  EXPECT_EQ(ids, (std::vector<int>{IDC_TEXT, IDC_LIST, IDC_NEXT, IDC_LIST, IDC_TEXT, IDCANCEL}));
}

TEST_F(DialogTest, FocusOrderNamesTheControlsOfTheTemplate) {
  std::vector<int> ids;
  for (int k = 0; k < 6; ++k)
    step([&](standin::SimulatedUser& u, HWND) {
      ids.push_back(GetDlgCtrlID(GetFocus()));
      u.press(VK_TAB);
    });
  then_run_dry();
  run();
  EXPECT_EQ(ids, (std::vector<int>{IDC_TEXT, IDC_LIST, IDC_NEXT, IDC_CHECK, IDOK, IDCANCEL}));
}

TEST_F(DialogTest, ReturnPressesTheDefaultButtonOrTheFocusedPushButton) {
  seen_.end_on_ok = false;
  step([](standin::SimulatedUser& u, HWND) {
    u.type_text(L"pump");
    u.press(VK_RETURN);  // in the edit field: the default button, OK
  });
  step([](standin::SimulatedUser& u, HWND d) {
    SetFocus(GetDlgItem(d, IDC_NEXT));
    u.press(VK_RETURN);  // a focused push button is pressed itself
  });
  std::wstring typed;
  step([&](standin::SimulatedUser& u, HWND d) {
    wchar_t buf[32];
    GetDlgItemTextW(d, IDC_TEXT, buf, 32);
    typed = buf;
    u.press(VK_ESCAPE);
  });
  EXPECT_EQ(run(), IDCANCEL);
  EXPECT_EQ(typed, L"pump") << "Return typed no character into the edit field";
  std::vector<std::pair<int, int>> clicks;
  for (auto c : seen_.commands)
    if (c.first == IDOK || c.first == IDC_NEXT || c.first == IDCANCEL) clicks.push_back(c);
  EXPECT_EQ(clicks, (std::vector<std::pair<int, int>>{
                        {IDOK, BN_CLICKED}, {IDC_NEXT, BN_CLICKED}, {IDCANCEL, BN_CLICKED}}));
  EXPECT_TRUE(seen_.enabled_owner_inside == false) << "the owner is disabled while the dialog runs";
  EXPECT_TRUE(IsWindowEnabled(owner_)) << "and enabled again after";
}

TEST_F(DialogTest, SetDefIdMovesTheDefaultButtonAndItsLook) {
  LRESULT before = 0, after = 0;
  LONG_PTR ok_style = 0, next_style = 0;
  step([&](standin::SimulatedUser& u, HWND d) {
    before = SendMessageW(d, DM_GETDEFID, 0, 0);
    SendMessageW(d, DM_SETDEFID, IDC_NEXT, 0);
    after = SendMessageW(d, DM_GETDEFID, 0, 0);
    ok_style = GetWindowLongPtrW(GetDlgItem(d, IDOK), GWL_STYLE) & BS_TYPEMASK;
    next_style = GetWindowLongPtrW(GetDlgItem(d, IDC_NEXT), GWL_STYLE) & BS_TYPEMASK;
    u.press(VK_RETURN);  // focus in the edit field: the new default
  });
  then_run_dry();
  run();
  EXPECT_EQ(before, MAKELONG(IDOK, DC_HASDEFID));
  EXPECT_EQ(after, MAKELONG(IDC_NEXT, DC_HASDEFID));
  EXPECT_EQ(ok_style, BS_PUSHBUTTON);
  EXPECT_EQ(next_style, BS_DEFPUSHBUTTON);
  ASSERT_FALSE(seen_.commands.empty());
  EXPECT_EQ(seen_.commands.front(), std::make_pair(IDC_NEXT, static_cast<int>(BN_CLICKED)));
}

TEST_F(DialogTest, DisabledDefaultButtonBeepsOnReturn) {
  size_t beeps = 0;
  step([&](standin::SimulatedUser& u, HWND d) {
    EnableWindow(GetDlgItem(d, IDOK), FALSE);
    beeps = standin::beeps().size();
    u.press(VK_RETURN);
  });
  step([&](standin::SimulatedUser&, HWND) { beeps = standin::beeps().size() - beeps; });
  then_run_dry();
  run();
  EXPECT_EQ(beeps, 1u);
  for (auto c : seen_.commands) EXPECT_NE(c.first, IDOK);
}

TEST_F(DialogTest, ClickOnAButtonAndSpaceOnACheckBoxReachTheDialog) {
  UINT checked = 0;
  step([](standin::SimulatedUser& u, HWND d) {
    RECT r;
    GetWindowRect(GetDlgItem(d, IDC_NEXT), &r);
    u.click(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  });
  step([](standin::SimulatedUser& u, HWND d) {
    SetFocus(GetDlgItem(d, IDC_CHECK));
    u.press(VK_SPACE);
  });
  step([&](standin::SimulatedUser& u, HWND d) {
    checked = IsDlgButtonChecked(d, IDC_CHECK);
    RECT r;
    GetWindowRect(GetDlgItem(d, IDOK), &r);
    u.click(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  });
  EXPECT_EQ(run(), IDOK);
  EXPECT_EQ(checked, static_cast<UINT>(BST_CHECKED));
  std::vector<int> ids;
  for (auto c : seen_.commands)
    if (c.second == BN_CLICKED) ids.push_back(c.first);
  EXPECT_EQ(ids, (std::vector<int>{IDC_NEXT, IDC_CHECK, IDOK}));
}

TEST_F(DialogTest, ADialogThatIgnoresEscapeEndsWhenTheIdleRuleQuits) {
  seen_.end_on_cancel = false;
  then_run_dry();
  EXPECT_EQ(run(), IDCANCEL);
  MSG msg;
  EXPECT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
      << "WM_QUIT is put back for the caller";
  EXPECT_TRUE(IsWindowEnabled(owner_));
}

TEST_F(DialogTest, ClosingTheDialogCancels) {
  step([](standin::SimulatedUser&, HWND d) { PostMessageW(d, WM_CLOSE, 0, 0); });
  step([](standin::SimulatedUser& u, HWND) { u.press(VK_RETURN); });  // never reached
  EXPECT_EQ(run(), IDCANCEL);
  ASSERT_FALSE(seen_.commands.empty());
  EXPECT_EQ(seen_.commands.front().first, IDCANCEL);
}

TEST_F(DialogTest, ModelessDialogUsesIsDialogMessageInTheCallersLoop) {
  HWND d = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(101), owner_, dialog_proc, 5);
  ASSERT_NE(d, nullptr);
  EXPECT_FALSE(IsWindowVisible(d)) << "the template has no WS_VISIBLE";
  ShowWindow(d, SW_SHOW);
  SetActiveWindow(d);
  HWND go = GetDlgItem(d, IDOK);
  ASSERT_NE(go, nullptr);
  EXPECT_EQ(GetFocus(), go);
  user_.press(VK_RETURN);
  MSG msg;
  int eaten = 0;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (IsDialogMessageW(d, &msg))
      ++eaten;
    else {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  EXPECT_GT(eaten, 0);
  ASSERT_FALSE(seen_.commands.empty());
  EXPECT_EQ(seen_.commands.front(), std::make_pair(IDOK, static_cast<int>(BN_CLICKED)));
  EXPECT_TRUE(IsWindow(d)) << "EndDialog does not destroy a modeless dialog";
  DestroyWindow(d);
}

TEST_F(DialogTest, MisuseGivesFailureValues) {
  EXPECT_EQ(DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(999), owner_, dialog_proc, 0), -1);
  EXPECT_EQ(CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(999), owner_, dialog_proc, 0),
            nullptr);
  EXPECT_FALSE(EndDialog(owner_, 1)) << "not a dialog";
  RECT r{1, 1, 2, 2};
  EXPECT_FALSE(MapDialogRect(owner_, &r));
  MSG msg{};
  msg.hwnd = owner_;
  msg.message = WM_KEYDOWN;
  msg.wParam = VK_TAB;
  EXPECT_FALSE(IsDialogMessageW(nullptr, &msg));
  EXPECT_TRUE(IsWindowEnabled(owner_));
}

}  // namespace
