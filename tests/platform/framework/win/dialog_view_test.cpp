// Dialogs and views of the framework: a modal CDialog driven by the
// simulated user through its message map (EN_CHANGE, LBN_SELCHANGE,
// BN_CLICKED), data exchange in and out, a check list box toggled by Space
// and by a click on its box and drawn with its marks, Cancel, and a form
// view made from a template inside a frame, with its scroll size, its
// controls' keyboard interface and its activation; and the frame's help mode
// (Shift+F1), which asks the clicked window, then its parents, for a help
// context with WM_HELPHITTEST.
#include <standin_gdi.h>

#include <functional>
#include <observation.h>

#include "win_test_util.h"

namespace {

constexpr int IDD_GOTO = 2000;
constexpr int IDD_FORM = 2001;
constexpr int IDC_NAME = 1001;
constexpr int IDC_ITEMS = 1002;
constexpr int IDC_NEXT = 1003;
constexpr int IDC_FORM_EDIT = 1101;
constexpr int IDC_FORM_LIST = 1102;

using fwtest::log;
using fwtest::note;

class GotoDialog : public CDialog {
 public:
  GotoDialog() : CDialog(IDD_GOTO) {}
  CCheckListBox m_list;
  CString m_strText;
  int m_nNext = 0;

  void DoDataExchange(CDataExchange* pDX) override {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_ITEMS, m_list);
    DDX_Text(pDX, IDC_NAME, m_strText);
  }
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    note("init");
    m_list.SetCheckStyle(BS_AUTOCHECKBOX);
    const wchar_t* names[] = {L"Pump", L"Valve", L"Tank"};
    for (int i = 0; i < 3; ++i) m_list.SetItemData(m_list.AddString(names[i]), 10 * (i + 1));
    return TRUE;
  }
  afx_msg void OnChangeText() {
    UpdateData(TRUE);
    int found = m_list.FindString(-1, m_strText);
    m_list.SetCurSel(m_strText.IsEmpty() ? -1 : found);
    note("change " + std::to_string(m_list.GetCurSel()));
  }
  afx_msg void OnSelChange() {
    UpdateData(TRUE);
    int i = m_list.GetCurSel();
    if (i >= 0) m_list.GetText(i, m_strText);
    UpdateData(FALSE);
    note("selchange " + std::to_string(i));
  }
  afx_msg void OnNext() { ++m_nNext; }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(GotoDialog, CDialog)
  ON_EN_CHANGE(IDC_NAME, OnChangeText)
  ON_LBN_SELCHANGE(IDC_ITEMS, OnSelChange)
  ON_BN_CLICKED(IDC_NEXT, OnNext)
END_MESSAGE_MAP()

class DialogTest : public fwtest::WindowTest {
 protected:
  void SetUp() override {
    fwtest::WindowTest::SetUp();
    // The user comes after the desktop's reset, which drops the idle hook its script runs through.
    user_ptr_ = std::make_unique<standin::SimulatedUser>();
    // A loop still running when the virtual clock gets here fails the test and is ended.
    watchdog_ = ::SetTimer(nullptr, 0, 20000, [](HWND, UINT, UINT_PTR, DWORD) {
      ADD_FAILURE() << "a modal loop outlived its watchdog";
      ::PostQuitMessage(1);
    });
  }
  void TearDown() override {
    ::KillTimer(nullptr, watchdog_);
    user().clear_script();
    fwtest::WindowTest::TearDown();
    user_ptr_.reset();
  }
  // The centre of a line's check box, on the screen.
  static POINT box_point(CCheckListBox& list, int line) {
    CRect r;
    list.GetItemRect(line, &r);
    CPoint p(r.left + list.CheckBoxWidth() / 2, (r.top + r.bottom) / 2);
    list.ClientToScreen(&p);
    return p;
  }
  static DWORD rgb(COLORREF c) {
    return static_cast<DWORD>((GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c));
  }
  // The idle rule jumps the clock to the next timer before it presses Escape, so a script that
  // is to run dry stops the watchdog with its last step.
  void then_run_dry() {
    user().script([this](standin::SimulatedUser&) { ::KillTimer(nullptr, watchdog_); });
  }

  standin::SimulatedUser& user() { return *user_ptr_; }
  std::unique_ptr<standin::SimulatedUser> user_ptr_;
  UINT_PTR watchdog_ = 0;
};

TEST_F(DialogTest, ModalDialogTypedBrowsedCheckedAndConfirmed) {
  GotoDialog dlg;
  dlg.m_strText = L"";
  std::vector<int> checks;
  std::vector<DWORD_PTR> data;
  DWORD checked_mark = 0, unchecked_mark = 0;
  CString shown;
  user().script([](standin::SimulatedUser& u) { u.type_text(L"va"); });
  user().script([](standin::SimulatedUser& u) {
    u.press(VK_TAB);  // to the list
    u.press(VK_DOWN);
  });
  user().script([&](standin::SimulatedUser& u) {
    dlg.GetDlgItem(IDC_NAME)->GetWindowText(shown);
    u.press(VK_SPACE);  // checks the selected line
  });
  user().script([&](standin::SimulatedUser& u) { u.click(box_point(dlg.m_list, 0)); });
  user().script([&](standin::SimulatedUser& u) {
    for (int i = 0; i < 3; ++i) {
      checks.push_back(dlg.m_list.GetCheck(i));
      data.push_back(dlg.m_list.GetItemData(i));
    }
    dlg.m_list.UpdateWindow();
    POINT on = box_point(dlg.m_list, 0), off = box_point(dlg.m_list, 1);
    checked_mark = standin::screen_pixel(on.x, on.y) & 0xFFFFFF;
    unchecked_mark = standin::screen_pixel(off.x, off.y) & 0xFFFFFF;
    u.press(VK_RETURN);  // the list has the focus: the default button, OK
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_hWnd, nullptr) << "the dialog's window is gone after DoModal";
  EXPECT_EQ(shown, CString(L"Tank")) << "the selection handler put the line's text into the field";
  EXPECT_EQ(checks, (std::vector<int>{1, 0, 1}));
  EXPECT_EQ(data, (std::vector<DWORD_PTR>{10, 20, 30})) << "the caller's item data survives the checks";
  EXPECT_EQ(checked_mark, rgb(::GetSysColor(COLOR_WINDOWTEXT)));
  EXPECT_EQ(unchecked_mark, rgb(::GetSysColor(COLOR_WINDOW)));
  EXPECT_EQ(dlg.m_strText, CString(L"Pump")) << "OK saved the field, which the click on line 0 filled";
  // Putting the chosen line into the field is a change of the field, heard inside the selection handler.
  std::vector<std::string> expected{"init", "change 1", "change 1", "change 2", "selchange 2"};
  ASSERT_GE(log().size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(log().begin(), log().begin() + 5), expected);
}

TEST_F(DialogTest, CancelKeepsTheMembersAndNextButtonReachesItsHandler) {
  GotoDialog dlg;
  dlg.m_strText = L"Valve";
  CString initial;
  user().script([&](standin::SimulatedUser& u) {
    dlg.GetDlgItem(IDC_NAME)->GetWindowText(initial);
    u.type_text(L"x");
    RECT r;
    ::GetWindowRect(::GetDlgItem(dlg.m_hWnd, IDC_NEXT), &r);
    u.click(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  });
  then_run_dry();
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(initial, CString(L"Valve")) << "OnInitDialog exchanged the member into the field";
  EXPECT_EQ(dlg.m_nNext, 1);
  // The first control got the focus with its text selected, so the typed letter replaced it.
  EXPECT_EQ(dlg.m_strText, CString(L"x")) << "the change handler read the field; Cancel saved nothing more";
}

TEST_F(DialogTest, MissingTemplateFailsDoModal) {
  CDialog dlg(4242);
  EXPECT_EQ(dlg.DoModal(), -1);
}

// Checks and disabled lines stay with their lines as lines are inserted above them, deleted,
// added and cleared, and the caller's item data stays its own throughout.
TEST_F(DialogTest, CheckListStateFollowsItsLines) {
  GotoDialog dlg;
  ASSERT_TRUE(dlg.Create(MAKEINTRESOURCEW(IDD_GOTO), nullptr));
  own(dlg.m_hWnd);
  dlg.ShowWindow(SW_SHOWNA);
  CCheckListBox& list = dlg.m_list;  // Pump 10, Valve 20, Tank 30
  list.SetCheck(1, BST_CHECKED);
  list.Enable(2, FALSE);
  list.SetItemData(list.InsertString(0, L"Boiler"), 5);
  ASSERT_EQ(list.DeleteString(1), 3);  // Pump
  list.SetItemData(list.AddString(L"Fan"), 40);
  const auto state = [&list] {
    std::vector<std::wstring> lines;
    for (int i = 0; i < list.GetCount(); ++i) {
      CString text;
      list.GetText(i, text);
      lines.push_back(std::wstring(text.GetString()) + L" " + std::to_wstring(list.GetItemData(i)) + L" " +
                      std::to_wstring(list.GetCheck(i)) + (list.IsEnabled(i) ? L"" : L" off"));
    }
    return lines;
  };
  EXPECT_EQ(state(),
            (std::vector<std::wstring>{L"Boiler 5 0", L"Valve 20 1", L"Tank 30 0 off", L"Fan 40 0"}));
  EXPECT_EQ(list.SetItemData(7, 1), LB_ERR);
  list.SetCheck(7, BST_CHECKED);  // no such line: nothing changes
  list.UpdateWindow();
  POINT checked = box_point(list, 1), plain = box_point(list, 3);
  EXPECT_EQ(standin::screen_pixel(checked.x, checked.y) & 0xFFFFFF, rgb(::GetSysColor(COLOR_WINDOWTEXT)));
  EXPECT_EQ(standin::screen_pixel(plain.x, plain.y) & 0xFFFFFF, rgb(::GetSysColor(COLOR_WINDOW)));
  list.ResetContent();
  list.AddString(L"Pump");
  list.AddString(L"Valve");
  EXPECT_EQ(state(), (std::vector<std::wstring>{L"Pump 0 0", L"Valve 0 0"}))
      << "cleared lines leave no state";
  dlg.DestroyWindow();
}

// --- Form view --------------------------------------------------------------------------------------
class TestForm : public CFormView {
 public:
  TestForm() : CFormView(IDD_FORM) {}
  CString m_text = L"Reactor";
  void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, IDC_FORM_EDIT, m_text); }
  void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override {
    note(std::string(bActivate ? "activate" : "deactivate") +
         (pActivateView == pDeactiveView ? " same" : ""));
    CFormView::OnActivateView(bActivate, pActivateView, pDeactiveView);
  }
};

class PlainView : public CView {
 public:
  void OnDraw(CDC*) override {}
};

TEST_F(DialogTest, FormViewFromTemplateInsideAFrame) {
  auto* frame = new CFrameWnd;
  ASSERT_TRUE(frame->Create(nullptr, L"Forms", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(20, 20, 520, 420)));
  own(frame->m_hWnd);
  auto* form = new TestForm;
  ASSERT_TRUE(
      form->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), frame, AFX_IDW_PANE_FIRST));
  EXPECT_EQ(frame->GetActiveView(), form) << "the first view becomes the frame's active view";
  frame->RecalcLayout();
  form->OnInitialUpdate();

  CWnd* edit = form->GetDlgItem(IDC_FORM_EDIT);
  ASSERT_NE(edit, nullptr) << "the template's controls are the view's children";
  ASSERT_NE(form->GetDlgItem(IDC_FORM_LIST), nullptr);
  CString text;
  edit->GetWindowText(text);
  EXPECT_EQ(text, CString(L"Reactor"));
  CRect client, frame_client;
  form->GetClientRect(&client);
  frame->GetClientRect(&frame_client);
  EXPECT_EQ(client.Width(), frame_client.Width()) << "the frame's layout sizes the view";
  CRect units(0, 0, 180, 100);
  ::MapDialogRect(form->m_hWnd, &units);
  EXPECT_EQ(form->GetTotalSize(), CSize(units.Width(), units.Height()))
      << "the template gives the scroll size";
  EXPECT_FALSE(form->GetStyle() & WS_CAPTION);

  // Tab moves among the form's controls through the framework's pre-translation.
  edit->SetFocus();
  user().press(VK_TAB);
  fwtest::pump();
  EXPECT_EQ(CWnd::GetFocus(), form->GetDlgItem(IDC_FORM_LIST));

  // Another view made active: the form hears it leaves, then comes back.
  auto* other = new PlainView;
  ASSERT_TRUE(other->Create(nullptr, nullptr, WS_CHILD, CRect(0, 0, 10, 10), frame, AFX_IDW_PANE_FIRST + 1));
  log().clear();
  frame->SetActiveView(other);
  frame->SetActiveView(form);
  AfxNotifyViewOfFrameActivation(frame, FALSE);
  EXPECT_EQ(log(), (std::vector<std::string>{"deactivate", "activate", "deactivate same"}));
  EXPECT_EQ(CWnd::GetFocus(), form->GetDlgItem(IDC_FORM_LIST))
      << "the form gave the focus back to its control";
}

// A window with a help context of its own, or none (0): it notes the point each WM_HELPHITTEST
// gives it and every button press that reaches it.
class HelpSpot : public CWnd {
 public:
  explicit HelpSpot(LRESULT context) : m_context(context) {}
  LRESULT m_context;
  std::vector<CPoint> asked;
  int presses = 0;

 protected:
  afx_msg LRESULT OnHelpHitTest(WPARAM, LPARAM lParam) {
    asked.emplace_back(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
    return m_context;
  }
  afx_msg void OnLButtonDown(UINT, CPoint) { ++presses; }
  afx_msg void OnLButtonUp(UINT, CPoint) { ++presses; }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(HelpSpot, CWnd)
  ON_MESSAGE(WM_HELPHITTEST, OnHelpHitTest)
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

class HelpModeTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    frame_ = new CFrameWnd;
    ASSERT_TRUE(frame_->Create(nullptr, L"Help", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(20, 20, 420, 320)));
    own(frame_->m_hWnd);
    frame_->m_nIDHelp = 0x42;
    ACCEL shift_f1{FVIRTKEY | FSHIFT, VK_F1, ID_CONTEXT_HELP};
    frame_->m_hAccelTable = ::CreateAcceleratorTableW(&shift_f1, 1);
    const LPCWSTR cls = AfxRegisterWndClass(0);
    // A spot with its own context; a container with one, holding a spot without.
    ASSERT_TRUE(
        answering_.CreateEx(0, cls, L"", WS_CHILD | WS_VISIBLE, 10, 10, 100, 50, frame_->m_hWnd, nullptr));
    ASSERT_TRUE(
        container_.CreateEx(0, cls, L"", WS_CHILD | WS_VISIBLE, 150, 10, 200, 150, frame_->m_hWnd, nullptr));
    ASSERT_TRUE(
        silent_.CreateEx(0, cls, L"", WS_CHILD | WS_VISIBLE, 20, 20, 80, 40, container_.m_hWnd, nullptr));
    frame_->SetFocus();
    fwtest::pump();
    standin::reset_observations();
  }
  void TearDown() override {
    if (frame_->m_hAccelTable != nullptr) ::DestroyAcceleratorTable(frame_->m_hAccelTable);
    frame_->m_hAccelTable = nullptr;
    DialogTest::TearDown();
  }
  static POINT Screen(CWnd& wnd, int x, int y) {
    CPoint p(x, y);
    wnd.ClientToScreen(&p);
    return p;
  }
  // Shift+F1, then what the script does while help mode waits.
  void HelpModeThen(std::function<void(standin::SimulatedUser&)> step) {
    user().press(VK_F1, standin::kShift);
    user().script([this, step](standin::SimulatedUser& u) {
      in_mode_ = frame_->m_bHelpMode != FALSE;
      cursor_in_mode_ = standin::observe::cursor_id();
      step(u);
    });
    fwtest::pump();
  }
  std::vector<DWORD_PTR> HelpContexts() {
    std::vector<DWORD_PTR> out;
    for (const auto& call : standin::help_calls()) {
      EXPECT_EQ(call.command, static_cast<UINT>(HELP_CONTEXT));
      out.push_back(call.data);
    }
    return out;
  }

  CFrameWnd* frame_ = nullptr;
  HelpSpot answering_{0x50101}, container_{777}, silent_{0};
  bool in_mode_ = false;
  int cursor_in_mode_ = 0;
};

TEST_F(HelpModeTest, ClickAsksTheWindowUnderItAndItsParentsAndNeverReachesThem) {
  HelpModeThen([this](standin::SimulatedUser& u) { u.click(Screen(answering_, 30, 20)); });
  EXPECT_TRUE(in_mode_);
  EXPECT_EQ(cursor_in_mode_, 32651) << "the help cursor while help mode waits";
  EXPECT_EQ(HelpContexts(), (std::vector<DWORD_PTR>{0x50101}));
  EXPECT_EQ(answering_.asked, (std::vector<CPoint>{CPoint(30, 20)}))
      << "the point in the window's own client area";
  EXPECT_EQ(answering_.presses, 0) << "the click chose help; the window never saw it";
  EXPECT_FALSE(frame_->m_bHelpMode);
  EXPECT_NE(standin::observe::cursor_id(), 32651);
  EXPECT_EQ(::GetCapture(), nullptr);

  // A window without an answer passes the question to its parent, with the parent's own point.
  standin::reset_observations();
  HelpModeThen([this](standin::SimulatedUser& u) { u.click(Screen(silent_, 5, 6)); });
  EXPECT_EQ(silent_.asked, (std::vector<CPoint>{CPoint(5, 6)}));
  EXPECT_EQ(container_.asked, (std::vector<CPoint>{CPoint(25, 26)}));
  EXPECT_EQ(HelpContexts(), (std::vector<DWORD_PTR>{777}));
  EXPECT_EQ(silent_.presses, 0);

  // Nothing below answers: the frame gives its own resource's help.
  standin::reset_observations();
  HelpModeThen([this](standin::SimulatedUser& u) { u.click(Screen(*frame_, 5, 200)); });
  EXPECT_EQ(HelpContexts(), (std::vector<DWORD_PTR>{HID_BASE_RESOURCE + 0x42}));
}

TEST_F(HelpModeTest, EscapeAnotherButtonOrADryScriptLeaveWithoutHelp) {
  HelpModeThen([](standin::SimulatedUser& u) { u.press(VK_ESCAPE); });
  EXPECT_TRUE(in_mode_);
  EXPECT_TRUE(standin::help_calls().empty());
  EXPECT_FALSE(frame_->m_bHelpMode);
  HelpModeThen([this](standin::SimulatedUser& u) { u.right_click(Screen(answering_, 30, 20)); });
  EXPECT_TRUE(standin::help_calls().empty());
  EXPECT_TRUE(answering_.asked.empty());
  HelpModeThen([this](standin::SimulatedUser&) { ::KillTimer(nullptr, watchdog_); });
  EXPECT_TRUE(standin::help_calls().empty());
  EXPECT_FALSE(frame_->m_bHelpMode);
  EXPECT_EQ(::GetCapture(), nullptr);
  // Help mode is over: the next click is an ordinary one.
  user().click(Screen(answering_, 30, 20));
  fwtest::pump();
  EXPECT_EQ(answering_.presses, 2);
}

TEST_F(HelpModeTest, DialogAnswersWithItsTemplatesHelpId) {
  GotoDialog dialog;
  ASSERT_TRUE(dialog.Create(MAKEINTRESOURCEW(IDD_GOTO), frame_));
  own(dialog.m_hWnd);
  // Beside the frame, which keeps the keyboard for Shift+F1.
  dialog.SetWindowPos(nullptr, 450, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  const CWnd& as_window = dialog;
  EXPECT_EQ(as_window.m_nIDHelp, static_cast<UINT>(IDD_GOTO)) << "one help id, seen as a window too";
  CRect list;
  dialog.GetDlgItem(IDC_ITEMS)->GetWindowRect(&list);
  frame_->SetFocus();
  HelpModeThen([&list](standin::SimulatedUser& u) { u.click(list.CenterPoint()); });
  EXPECT_EQ(HelpContexts(), (std::vector<DWORD_PTR>{HID_BASE_RESOURCE + IDD_GOTO}))
      << "the list has no answer; its dialog has";
  dialog.DestroyWindow();  // while its check list still frees its lines' records
}

}  // namespace
