// The application and frame: the message pump with its idle time, help,
// the wait cursor, the status bar's prompts and indicators, and the frame's
// layout of bar and view.
#include <standin_loader.h>

#include "win_test_util.h"

namespace {

using fwtest::note;

// Command and indicator ids for this file's tests; ID_FILE_SAVE_TEST and ID_INDICATOR_TEST have
// string entries in kStrings below, which the prompt and indicator tests read back.
enum : UINT {
  ID_FILE_SAVE_TEST = 2100,
  ID_INDICATOR_TEST = 2101,
  ID_NO_STRING = 2102,
};

// AFX_IDS_IDLEMESSAGE supplies the idle prompt that a popped message or a closed menu brings back;
// the save string's prompt is the part before the newline, and the indicator string is the pane's
// text until the first idle update replaces it.
const standin::StringResource kStrings[] = {
    {AFX_IDS_IDLEMESSAGE, L"Ready"},
    {ID_FILE_SAVE_TEST, L"Saves the document\nSave"},
    {ID_INDICATOR_TEST, L"IND"},
};
// Registered during static initialisation, so the strings exist before any fixture creates the
// frame; the count 3 must match the entries in kStrings.
const bool g_strings [[maybe_unused]] = standin::register_strings(kStrings, kStrings, 3);

// Records every lCount the framework passes to OnIdle before deferring to the base, so the Run
// test can check the counter's order within one idle period.
class TestApp : public CWinApp {
 public:
  TestApp() : CWinApp(L"FrameApp") {}
  std::vector<LONG> idle_counts;
  BOOL OnIdle(LONG lCount) override {
    idle_counts.push_back(lCount);
    return CWinApp::OnIdle(lCount);
  }
};

// The status bar has the message pane 0 and the indicator pane 1; the view uses AFX_IDW_PANE_FIRST
// so the frame's layout gives it the area the bar leaves; indicator_text and indicator_enabled
// drive the update handler.
class TestFrame : public CFrameWnd {
 public:
  CStatusBar status;
  CWnd view;
  CString indicator_text = L"NUM";
  BOOL indicator_enabled = TRUE;
  // The base runs first so the frame window exists before its children; any -1 makes
  // frame_->Create fail in SetUp.
  afx_msg int OnCreate(LPCREATESTRUCTW cs) {
    if (CFrameWnd::OnCreate(cs) == -1) return -1;
    if (!status.Create(this)) return -1;
    const UINT indicators[] = {ID_SEPARATOR, ID_INDICATOR_TEST};
    status.SetIndicators(indicators, 2);
    if (!view.Create(nullptr, L"view", WS_VISIBLE, CRect(0, 0, 1, 1), this, AFX_IDW_PANE_FIRST)) return -1;
    SetActiveView(&view);
    return 0;
  }
  // Reached through ON_UPDATE_COMMAND_UI when idle time updates the status bar's indicators, so
  // changing the two fields takes effect only on the next OnIdle.
  afx_msg void OnUpdateIndicator(CCmdUI* pCmdUI) {
    pCmdUI->SetText(indicator_text);
    pCmdUI->Enable(indicator_enabled);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TestFrame, CFrameWnd)
  ON_WM_CREATE()
  ON_UPDATE_COMMAND_UI(ID_INDICATOR_TEST, OnUpdateIndicator)
END_MESSAGE_MAP()

class AppFrameTest : public fwtest::WindowTest {
 protected:
  // The status control is made available before the frame's OnCreate builds the bar; m_pMainWnd is
  // set so Run ends with this window and help calls report its handle.
  void SetUp() override {
    fwtest::WindowTest::SetUp();
    fwtest::ensure_status_control();
    app_ = std::make_unique<TestApp>();
    // Not owned by the fixture: the frame deletes itself when its window is destroyed, as the Run
    // test relies on.
    frame_ = new TestFrame;
    ASSERT_TRUE(frame_->Create(nullptr, L"frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                               fwtest::screen_rect(10, 10, 500, 400)));
    own(frame_->m_hWnd);
    app_->m_pMainWnd = frame_;
  }
  // The windows go first, in the base TearDown, then the queue is drained, and only then is the
  // app released.
  void TearDown() override {
    fwtest::WindowTest::TearDown();
    // Destroying the main window asked the loop to end; nothing runs it here.
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    app_.reset();
  }
  // Pane 0 is the ID_SEPARATOR pane that SetIndicators made the message pane.
  CString message_pane() { return frame_->status.GetPaneText(0); }

  std::unique_ptr<TestApp> app_;
  TestFrame* frame_ = nullptr;
};

TEST_F(AppFrameTest, MessageTextGoesToTheStatusBarsMessagePane) {
  ASSERT_EQ(frame_->GetMessageBar(), &frame_->status);
  frame_->SetMessageText(L"Copying");
  EXPECT_EQ(message_pane(), CString(L"Copying"));
  // By id: the prompt is the string's first line.
  frame_->SetMessageText(ID_FILE_SAVE_TEST);
  EXPECT_EQ(message_pane(), CString(L"Saves the document"));
}

TEST_F(AppFrameTest, HighlightedMenuEntryShowsItsPromptAndClosingTheMenuShowsTheIdlePrompt) {
  // Low word is the item id, high word the flags; flags 0 is an ordinary command entry, so its
  // prompt shows.
  frame_->SendMessage(WM_MENUSELECT, MAKEWPARAM(ID_FILE_SAVE_TEST, 0), 0);
  EXPECT_EQ(message_pane(), CString(L"Saves the document"));
  // Separators and pop-up entries have no prompt.
  frame_->SendMessage(WM_MENUSELECT, MAKEWPARAM(0, 0x0800), 0);
  EXPECT_EQ(message_pane(), CString(L""));
  // Flags 0xFFFF with no menu handle is the closing of the menu, for which the frame shows the
  // idle string, "Ready".
  frame_->SendMessage(WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
  EXPECT_EQ(message_pane(), CString(L"Ready"));
}

TEST_F(AppFrameTest, PromptPlacedOnPurposeSurvivesAPoppedMessage) {
  frame_->SetMessageText(L"kept");
  // While WF_NOPOPMSG is set, WM_POPMESSAGESTRING leaves the pane alone; once cleared, the same
  // message restores the idle prompt.
  frame_->m_nFlags |= WF_NOPOPMSG;
  frame_->SendMessage(WM_POPMESSAGESTRING, AFX_IDS_IDLEMESSAGE);
  EXPECT_EQ(message_pane(), CString(L"kept"));
  frame_->m_nFlags &= ~WF_NOPOPMSG;
  frame_->SendMessage(WM_POPMESSAGESTRING, AFX_IDS_IDLEMESSAGE);
  EXPECT_EQ(message_pane(), CString(L"Ready"));
}

// The bar takes the bottom GetBarHeight rows at full width and the view the rest; with a bar 20
// high in a client 300 tall, the bar is rows 280 to 300 and the view rows 0 to 280.
TEST_F(AppFrameTest, LayoutPutsTheStatusBarAtTheBottomAndTheViewAboveIt) {
  CRect client, bar, view;
  frame_->GetClientRect(&client);
  frame_->status.GetWindowRect(&bar);
  frame_->ScreenToClient(&bar);
  frame_->view.GetWindowRect(&view);
  frame_->ScreenToClient(&view);
  int height = frame_->status.GetBarHeight();
  ASSERT_GT(height, 0);
  EXPECT_EQ(bar, CRect(0, client.bottom - height, client.Width(), client.bottom));
  EXPECT_EQ(view, CRect(0, 0, client.Width(), client.bottom - height));
  // And again after a resize.
  frame_->MoveWindow(10, 10, 300, 250);
  frame_->GetClientRect(&client);
  frame_->view.GetWindowRect(&view);
  frame_->ScreenToClient(&view);
  EXPECT_EQ(view.Width(), client.Width());
  EXPECT_EQ(view.bottom, client.bottom - frame_->status.GetBarHeight());
}

TEST_F(AppFrameTest, IdleTimeUpdatesIndicatorsThroughTheFramesRouting) {
  // Before any idle time the pane holds the string loaded for ID_INDICATOR_TEST; OnIdle(0) then
  // routes the update through the frame to OnUpdateIndicator.
  EXPECT_EQ(frame_->status.GetPaneText(1), CString(L"IND"));
  EXPECT_TRUE(app_->OnIdle(0));
  EXPECT_EQ(frame_->status.GetPaneText(1), CString(L"NUM"));
  // A disabled indicator keeps its text but the control shows none.
  frame_->indicator_enabled = FALSE;
  app_->OnIdle(0);
  EXPECT_EQ(frame_->status.GetPaneText(1), CString(L"NUM"));
  wchar_t shown[32] = L"?";
  // SB_GETTEXTW asks the control itself, while GetPaneText returns the text the bar keeps, which
  // is why the two answers differ for a disabled pane.
  frame_->status.SendMessage(SB_GETTEXTW, 1, reinterpret_cast<LPARAM>(shown));
  EXPECT_STREQ(shown, L"");
  frame_->indicator_enabled = TRUE;
  app_->OnIdle(0);
  frame_->status.SendMessage(SB_GETTEXTW, 1, reinterpret_cast<LPARAM>(shown));
  EXPECT_STREQ(shown, L"NUM");
}

TEST_F(AppFrameTest, RunPumpsIdlesAndEndsWhenTheMainWindowIsDestroyed) {
  HWND hwnd = frame_->m_hWnd;
  // The user closes the frame once the loop has gone idle.
  standin::SimulatedUser user;
  // The script runs once the loop has gone idle; the posted WM_CLOSE destroys the main window,
  // which makes Run return 0 and clears m_pMainWnd.
  user.script([hwnd](standin::SimulatedUser&) { ::PostMessageW(hwnd, WM_CLOSE, 0, 0); });
  EXPECT_EQ(app_->Run(), 0);
  // The frame deleted itself with its window.
  frame_ = nullptr;
  EXPECT_FALSE(::IsWindow(hwnd));
  EXPECT_EQ(app_->m_pMainWnd, nullptr);
  // The first idle call gets 0 and the next 1: the count rises while the loop stays idle.
  ASSERT_GE(app_->idle_counts.size(), 2u);
  EXPECT_EQ(app_->idle_counts[0], 0);
  EXPECT_EQ(app_->idle_counts[1], 1);
}

TEST_F(AppFrameTest, HelpFromAnyWindowReachesTheHelpEngineForTheMainWindow) {
  standin::reset_observations();
  // Help asked by a child goes to the main window's handle, and the help file name comes from the
  // app's name, "FrameApp" giving "FrameApp.HLP".
  frame_->view.WinHelp(0x55, HELP_CONTEXT);
  ASSERT_EQ(standin::help_calls().size(), 1u);
  const standin::WinHelpCall& call = standin::help_calls().back();
  EXPECT_EQ(call.hwnd, frame_->m_hWnd);
  EXPECT_EQ(call.command, static_cast<UINT>(HELP_CONTEXT));
  EXPECT_EQ(call.data, 0x55u);
  EXPECT_EQ(call.file, std::wstring(L"FrameApp.HLP"));
}

TEST_F(AppFrameTest, WaitCursorNestsAndRestoresTheCursorShownBefore) {
  ::SetCursor(::LoadCursorW(nullptr, IDC_IBEAM));
  frame_->BeginWaitCursor();
  frame_->BeginWaitCursor();
  // Begins nest in the app's counter: one End with the count still above zero leaves the wait
  // cursor, and only the End reaching zero brings back the cursor set above.
  EXPECT_EQ(app_->m_nWaitCursorCount, 2);
  EXPECT_EQ(standin::cursor_resource_id(standin::current_cursor()), 32514);
  frame_->EndWaitCursor();
  EXPECT_EQ(standin::cursor_resource_id(standin::current_cursor()), 32514);
  frame_->EndWaitCursor();
  EXPECT_EQ(app_->m_nWaitCursorCount, 0);
  EXPECT_EQ(standin::cursor_resource_id(standin::current_cursor()), 32513);
  // More ends than begins stay at zero.
  frame_->EndWaitCursor();
  EXPECT_EQ(app_->m_nWaitCursorCount, 0);
}

TEST_F(AppFrameTest, WaitCursorComesBackWhileWaitingAndScopedWaitEnds) {
  {
    // CWaitCursor begins a wait on construction and ends it at the end of this block, so the count
    // returns to 0 below; Restore shows the wait cursor again after something replaced it.
    CWaitCursor wait;
    ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
    wait.Restore();
    EXPECT_EQ(standin::cursor_resource_id(standin::current_cursor()), 32514);
    // The frame keeps the wait cursor when the system asks for one.
    ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
    // A WM_SETCURSOR for the client area while a wait is open keeps the wait cursor instead of the
    // arrow set just before.
    frame_->SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(frame_->m_hWnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(standin::cursor_resource_id(standin::current_cursor()), 32514);
  }
  EXPECT_EQ(app_->m_nWaitCursorCount, 0);
}

}  // namespace
