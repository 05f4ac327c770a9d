// Frames and their menus as a user meets them: prompts of highlighted
// entries in the status bar, entry states asked of the command routing when
// a pop-up opens, accelerators reaching the active view, and documents of a
// multiple-document frame with activation and a maximized document.
#include <standin_loader.h>

#include <optional>

#include "win_test_util.h"

namespace {

using fwtest::note;

enum : UINT {
  ID_MF_SAVE = 2300,
  ID_MF_FIND = 2301,  // the accelerator of resource 7 (Ctrl+K)
  ID_MF_GREY = 2302,
  ID_MF_TICK = 2303,
  ID_MF_ORPHAN = 2304,  // no handler at all
  ID_MF_LIST = 2305,    // its handler takes the entries of the list out
  ID_MF_LIST2 = 2306,
  ID_MF_LIST3 = 2307,
  ID_MF_AFTER = 2308,
  ID_MF_SUB = 2309,  // first command of a sub-menu
};

// The idle prompt "Ready" comes from the application suite's strings in this program.
const standin::StringResource kStrings[] = {
    {ID_MF_SAVE, L"Saves the plant\nSave"},
    {ID_MF_FIND, L"Finds an item"},
};
const bool g_strings [[maybe_unused]] = standin::register_strings(kStrings, kStrings, 2);

// A view that notes the commands it handles under its name.
class NamedView : public CWnd {
 public:
  std::string name;
  afx_msg void OnFind() { note(name + ":find"); }
  afx_msg void OnTick() { note(name + ":tick"); }
  afx_msg void OnUpdateTick(CCmdUI* pCmdUI) { pCmdUI->SetCheck(1); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(NamedView, CWnd)
  ON_COMMAND(ID_MF_FIND, OnFind)
  ON_COMMAND(ID_MF_TICK, OnTick)
  ON_UPDATE_COMMAND_UI(ID_MF_TICK, OnUpdateTick)
END_MESSAGE_MAP()

// A frame with a status bar and a view, as an application has it.
class MenuFrame : public CFrameWnd {
 public:
  CStatusBar status;
  NamedView view;
  afx_msg int OnCreate(LPCREATESTRUCTW cs) {
    if (CFrameWnd::OnCreate(cs) == -1) return -1;
    if (!status.Create(this)) return -1;
    view.name = "view";
    if (!view.Create(nullptr, L"view", WS_VISIBLE, CRect(0, 0, 1, 1), this, AFX_IDW_PANE_FIRST)) return -1;
    SetActiveView(&view);
    return 0;
  }
  afx_msg void OnSave() { note("frame:save"); }
  afx_msg void OnGrey() { note("frame:grey"); }
  afx_msg void OnUpdateGrey(CCmdUI* pCmdUI) { pCmdUI->Enable(FALSE); }
  afx_msg void OnList() {}
  afx_msg void OnAfter() {}
  afx_msg void OnSub() {}
  afx_msg void OnUpdateList(CCmdUI* pCmdUI) {
    // A list that shrinks to its first entry each time the pop-up opens.
    ::DeleteMenu(pCmdUI->m_pMenu->m_hMenu, ID_MF_LIST2, MF_BYCOMMAND);
    ::DeleteMenu(pCmdUI->m_pMenu->m_hMenu, ID_MF_LIST3, MF_BYCOMMAND);
  }
  afx_msg void OnUpdateAfter(CCmdUI* pCmdUI) { pCmdUI->SetCheck(1); }
  afx_msg void OnUpdateSub(CCmdUI* pCmdUI) {
    note(pCmdUI->m_pSubMenu != nullptr ? "sub:asked as pop-up" : "sub:asked as entry");
    pCmdUI->Enable(FALSE);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(MenuFrame, CFrameWnd)
  ON_WM_CREATE()
  ON_COMMAND(ID_MF_SAVE, OnSave)
  ON_COMMAND(ID_MF_GREY, OnGrey)
  ON_UPDATE_COMMAND_UI(ID_MF_GREY, OnUpdateGrey)
  ON_COMMAND(ID_MF_LIST, OnList)
  ON_UPDATE_COMMAND_UI(ID_MF_LIST, OnUpdateList)
  ON_COMMAND(ID_MF_AFTER, OnAfter)
  ON_UPDATE_COMMAND_UI(ID_MF_AFTER, OnUpdateAfter)
  ON_COMMAND(ID_MF_SUB, OnSub)
  ON_UPDATE_COMMAND_UI(ID_MF_SUB, OnUpdateSub)
END_MESSAGE_MAP()

class MenuFrameTest : public fwtest::WindowTest {
 protected:
  void SetUp() override {
    fwtest::WindowTest::SetUp();
    fwtest::ensure_status_control();
    user_.emplace();
    app_ = std::make_unique<CWinApp>(L"MenuFrameApp");
    frame_ = new MenuFrame;
    ASSERT_TRUE(frame_->Create(nullptr, L"frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                               fwtest::screen_rect(10, 10, 500, 400)));
    own(frame_->m_hWnd);
    app_->m_pMainWnd = frame_;
    frame_->view.SetFocus();
    popup_ = ::CreatePopupMenu();
    arm_watchdog();
  }
  void TearDown() override {
    ::KillTimer(nullptr, watchdog_);
    user_.reset();
    fwtest::WindowTest::TearDown();
    if (::IsMenu(popup_)) ::DestroyMenu(popup_);
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    app_.reset();
  }
  // A loop still running when the virtual clock gets here fails the test.
  void arm_watchdog() {
    watchdog_ = ::SetTimer(nullptr, 0, 10000, [](HWND, UINT, UINT_PTR, DWORD) {
      ADD_FAILURE() << "a modal loop outlived its watchdog";
      ::PostQuitMessage(1);
    });
  }
  POINT center_of(HMENU menu, int pos) {
    RECT r{};
    EXPECT_TRUE(::GetMenuItemRect(nullptr, menu, static_cast<UINT>(pos), &r));
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  // Opens the pop-up for the frame and runs the user's steps inside it; the
  // user then closes it with Escape.
  void track(std::initializer_list<std::function<void(standin::SimulatedUser&)>> steps) {
    for (const auto& step : steps) user_->script(step);
    user_->script([](standin::SimulatedUser& u) { u.press(VK_ESCAPE); });
    ::TrackPopupMenu(popup_, TPM_LEFTALIGN, 100, 100, 0, frame_->m_hWnd, nullptr);
  }
  CString message_pane() { return frame_->status.GetPaneText(0); }

  std::optional<standin::SimulatedUser> user_;
  std::unique_ptr<CWinApp> app_;
  MenuFrame* frame_ = nullptr;
  HMENU popup_ = nullptr;
  UINT_PTR watchdog_ = 0;
};

TEST_F(MenuFrameTest, HighlightedEntryShowsItsPromptUntilTheMenuCloses) {
  HMENU sub = ::CreatePopupMenu();
  ::AppendMenuW(sub, MF_STRING, ID_MF_SUB, L"Inner");
  ::AppendMenuW(popup_, MF_STRING, ID_MF_SAVE, L"&Save");
  ::AppendMenuW(popup_, MF_SEPARATOR, 0, nullptr);
  ::AppendMenuW(popup_, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), L"&More");
  ::AppendMenuW(popup_, MF_STRING, ID_MF_FIND, L"&Find");
  CString on_save, on_more, on_find;
  HMENU tracked = nullptr;
  track({[&](standin::SimulatedUser& u) { u.mouse_move(center_of(popup_, 0)); },
         [&](standin::SimulatedUser& u) {
           on_save = message_pane();
           tracked = AfxGetThreadState()->m_hTrackingMenu;
           u.mouse_move(center_of(popup_, 2));
         },
         [&](standin::SimulatedUser& u) {
           on_more = message_pane();
           u.mouse_move(center_of(popup_, 3));
         },
         [&](standin::SimulatedUser&) { on_find = message_pane(); }});
  // The prompt is the string up to its line break; a sub-menu shows none.
  EXPECT_EQ(on_save, L"Saves the plant");
  EXPECT_EQ(on_more, L"");
  EXPECT_EQ(on_find, L"Finds an item");
  EXPECT_EQ(tracked, popup_);
  EXPECT_EQ(message_pane(), L"Ready");
  EXPECT_EQ(AfxGetThreadState()->m_hTrackingMenu, nullptr);
}

TEST_F(MenuFrameTest, OpeningAPopupAsksTheRoutingForEveryEntrysState) {
  HMENU sub = ::CreatePopupMenu();
  ::AppendMenuW(sub, MF_STRING, ID_MF_SUB, L"Inner");
  ::AppendMenuW(popup_, MF_STRING, ID_MF_SAVE, L"&Save");
  ::AppendMenuW(popup_, MF_STRING, ID_MF_GREY, L"&Grey");
  ::AppendMenuW(popup_, MF_STRING, ID_MF_TICK, L"&Tick");
  ::AppendMenuW(popup_, MF_STRING, ID_MF_ORPHAN, L"&Orphan");
  ::AppendMenuW(popup_, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), L"&More");
  UINT save = 0, grey = 0, tick = 0, orphan = 0, more = 0;
  track({[&](standin::SimulatedUser&) {
    save = ::GetMenuState(popup_, 0, MF_BYPOSITION);
    grey = ::GetMenuState(popup_, 1, MF_BYPOSITION);
    tick = ::GetMenuState(popup_, 2, MF_BYPOSITION);
    orphan = ::GetMenuState(popup_, 3, MF_BYPOSITION);
    more = ::GetMenuState(popup_, 4, MF_BYPOSITION);
  }});
  EXPECT_FALSE(save & MF_GRAYED);
  EXPECT_TRUE(grey & MF_GRAYED);   // its update handler disables it
  EXPECT_TRUE(tick & MF_CHECKED);  // the view's update handler ticks it
  EXPECT_FALSE(tick & MF_GRAYED);
  EXPECT_TRUE(orphan & MF_GRAYED);  // nobody handles it
  // The sub-menu entry is asked for by its first command but stays usable.
  EXPECT_FALSE(more & MF_GRAYED);
  EXPECT_EQ(fwtest::log(), std::vector<std::string>{"sub:asked as pop-up"});

  // Without automatic disabling, an entry nobody handles keeps its state.
  frame_->m_bAutoMenuEnable = FALSE;
  ::EnableMenuItem(popup_, 3, MF_BYPOSITION | MF_ENABLED);
  track({[&](standin::SimulatedUser&) { orphan = ::GetMenuState(popup_, 3, MF_BYPOSITION); }});
  EXPECT_FALSE(orphan & MF_GRAYED);
}

TEST_F(MenuFrameTest, EntriesAfterOnesAHandlerTookOutAreStillUpdated) {
  // The handler of the third entry takes the two before it out.
  ::AppendMenuW(popup_, MF_STRING, ID_MF_LIST2, L"Two");
  ::AppendMenuW(popup_, MF_STRING, ID_MF_LIST3, L"Three");
  ::AppendMenuW(popup_, MF_STRING, ID_MF_LIST, L"One");
  ::AppendMenuW(popup_, MF_STRING, ID_MF_AFTER, L"After");
  ::AppendMenuW(popup_, MF_STRING, ID_MF_ORPHAN, L"Orphan");
  int count = 0;
  UINT after = 0, orphan = 0;
  track({[&](standin::SimulatedUser&) {
    count = ::GetMenuItemCount(popup_);
    after = ::GetMenuState(popup_, ID_MF_AFTER, MF_BYCOMMAND);
    orphan = ::GetMenuState(popup_, ID_MF_ORPHAN, MF_BYCOMMAND);
  }});
  EXPECT_EQ(count, 3);
  EXPECT_TRUE(after & MF_CHECKED);
  EXPECT_TRUE(orphan & MF_GRAYED);
}

TEST_F(MenuFrameTest, AcceleratorOfTheLoadedTableReachesTheActiveView) {
  EXPECT_TRUE(frame_->LoadAccelTable(MAKEINTRESOURCEW(7)));
  HACCEL loaded = frame_->m_hAccelTable;
  // The frame keeps the table it has.
  EXPECT_FALSE(frame_->LoadAccelTable(MAKEINTRESOURCEW(7)));
  EXPECT_EQ(frame_->m_hAccelTable, loaded);
  frame_->view.SetFocus();
  user_->press('K', standin::kCtrl);
  fwtest::pump();
  EXPECT_EQ(fwtest::log(), std::vector<std::string>{"view:find"});

  // With no view active the command finds no handler.
  fwtest::log().clear();
  frame_->SetActiveView(nullptr);
  user_->press('K', standin::kCtrl);
  fwtest::pump();
  EXPECT_TRUE(fwtest::log().empty());
}

// --- Multiple documents ---------------------------------------------------------------------------
class DocFrame : public CMDIChildWnd {
 public:
  NamedView view;
  std::string name;
  afx_msg int OnCreate(LPCREATESTRUCTW cs) {
    if (CMDIChildWnd::OnCreate(cs) == -1) return -1;
    view.name = name;
    if (!view.Create(nullptr, L"doc view", WS_VISIBLE, CRect(0, 0, 1, 1), this, AFX_IDW_PANE_FIRST))
      return -1;
    SetActiveView(&view);
    return 0;
  }
  void OnMDIActivate(BOOL bActivate, CWnd* pActivateWnd, CWnd* pDeactivateWnd) override {
    note(name + (bActivate ? ":on" : ":off"));
    CMDIChildWnd::OnMDIActivate(bActivate, pActivateWnd, pDeactivateWnd);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(DocFrame, CMDIChildWnd)
  ON_WM_CREATE()
END_MESSAGE_MAP()

class MainFrame : public CMDIFrameWnd {
 public:
  CStatusBar status;
  afx_msg int OnCreate(LPCREATESTRUCTW cs) {
    if (CMDIFrameWnd::OnCreate(cs) == -1) return -1;
    return status.Create(this) ? 0 : -1;
  }
  afx_msg void OnSave() { note("main:save"); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(MainFrame, CMDIFrameWnd)
  ON_WM_CREATE()
  ON_COMMAND(ID_MF_SAVE, OnSave)
END_MESSAGE_MAP()

class MdiTest : public fwtest::WindowTest {
 protected:
  void SetUp() override {
    fwtest::WindowTest::SetUp();
    fwtest::ensure_status_control();
    user_.emplace();
    app_ = std::make_unique<CWinApp>(L"MdiApp");
    bar_ = ::CreateMenu();
    for (const wchar_t* title : {L"&File", L"&Edit", L"&Window"}) {
      HMENU pop = ::CreatePopupMenu();
      ::AppendMenuW(pop, MF_STRING, ID_MF_SAVE, L"&Save");
      ::AppendMenuW(bar_, MF_POPUP, reinterpret_cast<UINT_PTR>(pop), title);
    }
    main_ = new MainFrame;
    ASSERT_TRUE(main_->CreateEx(0, nullptr, L"main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 600, 450,
                                nullptr, bar_));
    own(main_->m_hWnd);
    app_->m_pMainWnd = main_;
    ASSERT_NE(main_->m_hWndMDIClient, nullptr);
    first_ = open("first");
    second_ = open("second");
  }
  void TearDown() override {
    user_.reset();
    fwtest::WindowTest::TearDown();
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    app_.reset();
  }
  DocFrame* open(const char* name) {
    auto* doc = new DocFrame;
    doc->name = name;
    EXPECT_TRUE(doc->Create(nullptr, L"doc", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                            CFrameWnd::rectDefault, main_));
    return doc;
  }
  std::wstring bar_text(int pos) {
    wchar_t text[32] = {};
    ::GetMenuStringW(bar_, static_cast<UINT>(pos), text, 32, MF_BYPOSITION);
    return text;
  }
  void command(UINT id) { main_->SendMessage(WM_COMMAND, id, 0); }

  std::optional<standin::SimulatedUser> user_;
  std::unique_ptr<CWinApp> app_;
  HMENU bar_ = nullptr;
  MainFrame* main_ = nullptr;
  DocFrame* first_ = nullptr;
  DocFrame* second_ = nullptr;
};

TEST_F(MdiTest, ActivationSwitchesTheFrameAndViewCommandsGoTo) {
  EXPECT_EQ(main_->MDIGetActive(), second_);
  EXPECT_EQ(main_->GetActiveFrame(), second_);
  EXPECT_EQ(main_->GetActiveFrame()->GetActiveView(), &second_->view);
  EXPECT_EQ(second_->GetParentFrame(), main_);
  EXPECT_EQ(second_->GetMDIFrame(), main_);
  fwtest::log().clear();
  command(ID_MF_FIND);
  command(ID_MF_SAVE);  // only the main frame handles it
  main_->MDIActivate(first_);
  command(ID_MF_FIND);
  EXPECT_EQ(fwtest::log(),
            (std::vector<std::string>{"second:find", "main:save", "second:off", "first:on", "first:find"}));
  EXPECT_EQ(main_->GetActiveFrame(), first_);

  // While another window is active, a click into the other document (where
  // the active one does not cover it) makes it the active one.
  auto* other = new CFrameWnd;
  ASSERT_TRUE(other->Create(nullptr, L"other", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                            fwtest::screen_rect(700, 10, 100, 100)));
  own(other->m_hWnd);
  ::SetActiveWindow(other->m_hWnd);
  CRect r;
  second_->view.GetWindowRect(&r);
  fwtest::log().clear();
  user_->click(POINT{r.right - 2, r.bottom - 2});
  user_->pump_until_idle();
  EXPECT_EQ(main_->MDIGetActive(), second_);
  EXPECT_EQ(fwtest::log(), (std::vector<std::string>{"first:off", "second:on"}));
}

TEST_F(MdiTest, ActiveDocumentsAcceleratorsReachItsView) {
  second_->LoadAccelTable(MAKEINTRESOURCEW(7));
  second_->view.SetFocus();
  fwtest::log().clear();
  user_->press('K', standin::kCtrl);
  fwtest::pump();
  // The other document has no table: the key does nothing there.
  main_->MDIActivate(first_);
  first_->view.SetFocus();
  user_->press('K', standin::kCtrl);
  fwtest::pump();
  EXPECT_EQ(fwtest::log(), (std::vector<std::string>{"second:find", "second:off", "first:on"}));
}

TEST_F(MdiTest, MaximizedDocumentPutsItsMenuAtTheFrontOfTheBar) {
  ASSERT_EQ(::GetMenuItemCount(bar_), 3);
  BOOL maximized = TRUE;
  main_->MDIGetActive(&maximized);
  EXPECT_FALSE(maximized);
  second_->MDIMaximize();
  main_->MDIGetActive(&maximized);
  EXPECT_TRUE(maximized);
  EXPECT_TRUE(second_->IsZoomed());
  // Every entry of the bar moves one place on.
  ASSERT_EQ(::GetMenuItemCount(bar_), 4);
  HMENU front = ::GetSubMenu(bar_, 0);
  ASSERT_NE(front, nullptr);
  EXPECT_EQ(::GetMenuState(front, SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED, 0u);
  EXPECT_NE(::GetMenuState(front, SC_CLOSE, MF_BYCOMMAND), static_cast<UINT>(-1));
  EXPECT_EQ(bar_text(1), L"&File");
  EXPECT_EQ(bar_text(3), L"&Window");
  // Its client area fills the MDI client; its caption and frame lie outside, hidden.
  CRect client, doc, frame;
  ::GetClientRect(main_->m_hWndMDIClient, &client);
  second_->GetClientRect(&doc);
  ::MapWindowPoints(second_->m_hWnd, main_->m_hWndMDIClient, reinterpret_cast<POINT*>(&doc), 2);
  EXPECT_EQ(doc, client);
  second_->GetWindowRect(&frame);
  ::ScreenToClient(main_->m_hWndMDIClient, reinterpret_cast<POINT*>(&frame));
  EXPECT_LT(frame.top, client.top);

  // Activating the other document hands the maximized state over.
  main_->MDIActivate(first_);
  EXPECT_TRUE(first_->IsZoomed());
  EXPECT_FALSE(second_->IsZoomed());
  EXPECT_EQ(::GetMenuItemCount(bar_), 4);
  EXPECT_NE(::GetSubMenu(bar_, 0), front);

  // A new bar takes the document's menu along.
  HMENU other = ::CreateMenu();
  ::AppendMenuW(other, MF_STRING, ID_MF_SAVE, L"&Only");
  CMenu* old = main_->MDISetMenu(CMenu::FromHandle(other), nullptr);
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old->m_hMenu, bar_);
  EXPECT_EQ(::GetMenuItemCount(bar_), 3);
  EXPECT_EQ(::GetMenuItemCount(other), 2);
  main_->MDISetMenu(CMenu::FromHandle(bar_), nullptr);
  ::DestroyMenu(other);

  // Restoring takes it out again, and the bar is as it was.
  first_->MDIRestore();
  main_->MDIGetActive(&maximized);
  EXPECT_FALSE(maximized);
  EXPECT_EQ(::GetMenuItemCount(bar_), 3);
  EXPECT_EQ(bar_text(0), L"&File");
}

TEST_F(MdiTest, ClosingTheMaximizedDocumentFromTheBarActivatesTheOtherOne) {
  second_->MDIMaximize();
  fwtest::log().clear();
  // Close from the document's menu at the front of the bar.
  command(SC_CLOSE);
  EXPECT_EQ(main_->MDIGetActive(), first_);
  EXPECT_TRUE(first_->IsZoomed());
  EXPECT_EQ(::GetMenuItemCount(bar_), 4);
  first_->MDIDestroy();
  EXPECT_EQ(main_->MDIGetActive(), nullptr);
  EXPECT_EQ(main_->GetActiveFrame(), main_);
  EXPECT_EQ(::GetMenuItemCount(bar_), 3);
  EXPECT_EQ(bar_text(0), L"&File");
}

}  // namespace
