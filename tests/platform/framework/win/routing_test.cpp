// Command routing: a frame offers commands to its active view, then itself,
// then the application; update handlers enable items and can keep the
// routing going; disabled menu commands are not run.
#include "win_test_util.h"

namespace {

using fwtest::note;

enum : UINT {
  ID_ALL = 1001,        // handled by view, frame and application
  ID_FRAME_APP = 1002,  // frame and application
  ID_APP_ONLY = 1003,
  ID_VIEW_EX = 1004,   // the view declines (ON_COMMAND_EX), the frame runs it
  ID_DISABLED = 1005,  // the frame disables it
  ID_RANGE_FIRST = 1010,
  ID_RANGE_LAST = 1019,
  ID_NOBODY = 1099,
  IDC_BUTTON = 300,
};

CWnd* g_main_seen_by_app = nullptr;

class TestApp : public CWinApp {
 public:
  TestApp() : CWinApp(L"RoutingApp") {}
  afx_msg void OnAll() { note("app all"); }
  afx_msg void OnFrameApp() { note("app frame-app"); }
  afx_msg void OnHelp() { note("app help"); }
  afx_msg void OnAppOnly() {
    note("app only");
    g_main_seen_by_app = AfxGetMainWnd();
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TestApp, CWinApp)
  ON_COMMAND(ID_ALL, OnAll)
  ON_COMMAND(ID_FRAME_APP, OnFrameApp)
  ON_COMMAND(ID_APP_ONLY, OnAppOnly)
  ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

class TestView : public CWnd {
 public:
  BOOL continue_update = FALSE;
  afx_msg void OnAll() { note("view all"); }
  afx_msg BOOL OnViewEx(UINT id) {
    note("view ex " + std::to_string(id));
    return FALSE;
  }
  afx_msg void OnUpdateAll(CCmdUI* pCmdUI) {
    note("view update");
    pCmdUI->Enable(TRUE);
    if (continue_update) pCmdUI->ContinueRouting();
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TestView, CWnd)
  ON_COMMAND(ID_ALL, OnAll)
  ON_COMMAND_EX(ID_VIEW_EX, OnViewEx)
  ON_UPDATE_COMMAND_UI(ID_ALL, OnUpdateAll)
END_MESSAGE_MAP()

class TestFrame : public CFrameWnd {
 public:
  afx_msg void OnAll() { note("frame all"); }
  afx_msg void OnFrameApp() { note("frame frame-app"); }
  afx_msg void OnViewEx() { note("frame ex"); }
  afx_msg void OnDisabled() { note("frame disabled ran"); }
  afx_msg void OnUpdateDisabled(CCmdUI* pCmdUI) { pCmdUI->Enable(FALSE); }
  afx_msg void OnUpdateAll(CCmdUI*) { note("frame update"); }
  afx_msg void OnRange(UINT id) { note("range " + std::to_string(id)); }
  afx_msg void OnButton() { note("button clicked"); }
  afx_msg void OnNotifyRange(UINT id, NMHDR*, LRESULT*) { note("notify " + std::to_string(id)); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TestFrame, CFrameWnd)
  ON_COMMAND(ID_ALL, OnAll)
  ON_COMMAND(ID_FRAME_APP, OnFrameApp)
  ON_COMMAND(ID_VIEW_EX, OnViewEx)
  ON_COMMAND(ID_DISABLED, OnDisabled)
  ON_UPDATE_COMMAND_UI(ID_DISABLED, OnUpdateDisabled)
  ON_UPDATE_COMMAND_UI(ID_ALL, OnUpdateAll)
  ON_COMMAND_RANGE(ID_RANGE_FIRST, ID_RANGE_LAST, OnRange)
  ON_BN_CLICKED(IDC_BUTTON, OnButton)
  ON_NOTIFY_RANGE(static_cast<UINT>(-900), ID_RANGE_FIRST, ID_RANGE_LAST, OnNotifyRange)
END_MESSAGE_MAP()

// An update object that only records what it was told.
class RecordingCmdUI : public CCmdUI {
 public:
  int enabled = -1;
  void Enable(BOOL bOn) override {
    enabled = bOn ? 1 : 0;
    m_bEnableChanged = TRUE;
  }
};

class RoutingTest : public fwtest::WindowTest {
 protected:
  void SetUp() override {
    fwtest::WindowTest::SetUp();
    app_ = std::make_unique<TestApp>();
    frame_ = new TestFrame;  // deletes itself when its window goes
    ASSERT_TRUE(frame_->Create(nullptr, L"frame", WS_OVERLAPPEDWINDOW, fwtest::screen_rect(0, 0, 400, 300)));
    own(frame_->m_hWnd);
    ASSERT_TRUE(view_.Create(nullptr, L"view", WS_VISIBLE, CRect(0, 0, 10, 10), frame_, AFX_IDW_PANE_FIRST));
    frame_->SetActiveView(&view_);
    g_main_seen_by_app = nullptr;
  }
  void TearDown() override {
    view_.DestroyWindow();
    fwtest::WindowTest::TearDown();
    app_.reset();
  }
  void command(UINT id) { frame_->SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0); }

  std::unique_ptr<TestApp> app_;
  TestFrame* frame_ = nullptr;
  TestView view_;
};

TEST_F(RoutingTest, ViewIsAskedBeforeTheFrameAndTheFrameBeforeTheApplication) {
  command(ID_ALL);
  command(ID_FRAME_APP);
  command(ID_APP_ONLY);
  // A menu command's state is asked for before it runs.
  EXPECT_EQ(fwtest::log(),
            (std::vector<std::string>{"view update", "view all", "frame frame-app", "app only"}));
}

TEST_F(RoutingTest, ApplicationHandlerSeesTheRoutingFrameAsMainWindow) {
  ASSERT_EQ(app_->m_pMainWnd, nullptr);
  command(ID_APP_ONLY);
  EXPECT_EQ(g_main_seen_by_app, frame_);
  // Outside the routing, there is no main window.
  EXPECT_EQ(AfxGetMainWnd(), nullptr);
}

TEST_F(RoutingTest, CommandHandlerReturningFalseLetsTheNextTargetRunIt) {
  command(ID_VIEW_EX);
  EXPECT_EQ(fwtest::log(), (std::vector<std::string>{"view ex 1004", "frame ex"}));
}

TEST_F(RoutingTest, MenuCommandDisabledByItsUpdateHandlerIsNotRun) {
  command(ID_DISABLED);
  EXPECT_TRUE(fwtest::log().empty());
  // The same id reported by a control (not a menu) is a notification and runs.
  frame_->SendMessage(WM_COMMAND, MAKEWPARAM(ID_DISABLED, BN_CLICKED),
                      reinterpret_cast<LPARAM>(view_.m_hWnd));
  EXPECT_EQ(fwtest::log(), (std::vector<std::string>{"frame disabled ran"}));
}

TEST_F(RoutingTest, RangeHandlerReceivesTheCommandId) {
  command(ID_RANGE_FIRST + 3);
  command(ID_RANGE_LAST + 1);
  EXPECT_EQ(fwtest::log(), (std::vector<std::string>{"range 1013"}));
}

TEST_F(RoutingTest, ControlNotificationFromAChildReachesTheParentsMap) {
  HWND button = ::CreateWindowExW(0, AFX_WND, L"button", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, frame_->m_hWnd,
                                  reinterpret_cast<HMENU>((UINT_PTR)IDC_BUTTON), nullptr, nullptr);
  ASSERT_NE(button, nullptr);
  ::SendMessageW(frame_->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_BUTTON, BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
  EXPECT_EQ(fwtest::log(), (std::vector<std::string>{"button clicked"}));
}

TEST_F(RoutingTest, F1BecomesTheHelpCommandOfTheMainWindowUnlessAModifierIsHeld) {
  app_->m_pMainWnd = frame_;
  frame_->ShowWindow(SW_SHOW);
  view_.SetFocus();
  standin::SimulatedUser user;
  user.press(VK_F1);
  user.pump_until_idle();
  EXPECT_EQ(fwtest::log(), (std::vector<std::string>{"app help"}));
  fwtest::log().clear();
  user.press(VK_F1, standin::kCtrl);
  user.press(VK_F1, standin::kShift);
  user.pump_until_idle();
  EXPECT_TRUE(fwtest::log().empty());
  // Without a main window nobody is asked.
  app_->m_pMainWnd = nullptr;
  user.press(VK_F1);
  user.pump_until_idle();
  EXPECT_TRUE(fwtest::log().empty());
}

TEST_F(RoutingTest, NotificationIsRoutedUnderTheSendersOwnIdNotTheHeadersId) {
  HWND sender = ::CreateWindowExW(0, AFX_WND, L"child", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, frame_->m_hWnd,
                                  reinterpret_cast<HMENU>((UINT_PTR)ID_RANGE_FIRST), nullptr, nullptr);
  ASSERT_NE(sender, nullptr);
  // A header whose id names something else (as a tooltip's names its tool).
  NMHDR hdr{sender, 4711, static_cast<UINT>(-900)};
  frame_->SendMessage(WM_NOTIFY, hdr.idFrom, reinterpret_cast<LPARAM>(&hdr));
  EXPECT_EQ(fwtest::log(), (std::vector<std::string>{"notify 1010"}));
}

TEST_F(RoutingTest, UpdateHandlerOfTheViewStopsTheRoutingUnlessAskedToContinue) {
  RecordingCmdUI ui;
  ui.m_nID = ID_ALL;
  EXPECT_TRUE(ui.DoUpdate(frame_, FALSE));
  EXPECT_EQ(fwtest::log(), (std::vector<std::string>{"view update"}));
  fwtest::log().clear();
  view_.continue_update = TRUE;
  ui.DoUpdate(frame_, FALSE);
  EXPECT_EQ(fwtest::log(), (std::vector<std::string>{"view update", "frame update"}));
}

TEST_F(RoutingTest, ItemsWithoutHandlerAreDisabledOnlyWhenAsked) {
  RecordingCmdUI ui;
  ui.m_nID = ID_NOBODY;
  EXPECT_FALSE(ui.DoUpdate(frame_, FALSE));
  EXPECT_EQ(ui.enabled, -1);
  ui.DoUpdate(frame_, TRUE);
  EXPECT_EQ(ui.enabled, 0);
  // A command with a handler but no update handler stays as it is.
  RecordingCmdUI handled;
  handled.m_nID = ID_APP_ONLY;
  handled.DoUpdate(frame_, TRUE);
  EXPECT_EQ(handled.enabled, -1);
}

TEST_F(RoutingTest, UpdateOfAControlEnablesAndDisablesTheWindow) {
  CCmdUI ui;
  ui.m_nID = ID_DISABLED;
  ui.m_pOther = &view_;
  ui.DoUpdate(frame_, TRUE);
  EXPECT_FALSE(view_.IsWindowEnabled());
  EXPECT_TRUE(ui.m_bEnableChanged);
  ui.m_nID = ID_ALL;
  ui.DoUpdate(frame_, TRUE);
  EXPECT_TRUE(view_.IsWindowEnabled());
}

TEST_F(RoutingTest, QueryWithHandlerInfoFindsTheTargetWithoutRunningIt) {
  AFX_CMDHANDLERINFO info = {nullptr, nullptr};
  EXPECT_TRUE(frame_->OnCmdMsg(ID_FRAME_APP, CN_COMMAND, nullptr, &info));
  EXPECT_EQ(info.pTarget, frame_);
  EXPECT_TRUE(fwtest::log().empty());
}

}  // namespace
