// Message maps: handlers are called with the framework's signatures, the
// most derived class's entry wins, and base classes serve what it leaves.
#include <string>

#include "win_test_util.h"

namespace {

using fwtest::note;

UINT g_registered_message = 0;

class BaseWnd : public CWnd {
 public:
  int create_result = 0;
  CPoint last_point{-999, -999};
  short last_delta = 0;
  UINT last_key = 0;
  CWnd* context_wnd = nullptr;
  CPoint context_pos{-999, -999};

  afx_msg int OnCreate(LPCREATESTRUCTW cs) {
    note("base create " + std::to_string(cs->cx) + "x" + std::to_string(cs->cy));
    if (create_result != 0) return create_result;
    return CWnd::OnCreate(cs);
  }
  afx_msg void OnSize(UINT, int cx, int cy) {
    note("base size " + std::to_string(cx) + "," + std::to_string(cy));
  }
  afx_msg void OnLButtonDown(UINT, CPoint point) {
    last_point = point;
    note("lbuttondown");
  }
  afx_msg BOOL OnMouseWheel(UINT, short zDelta, CPoint) {
    last_delta = zDelta;
    return TRUE;
  }
  afx_msg void OnKeyDown(UINT nChar, UINT, UINT) { last_key = nChar; }
  afx_msg void OnContextMenu(CWnd* pWnd, CPoint pos) {
    context_wnd = pWnd;
    context_pos = pos;
  }
  afx_msg void OnTimer(UINT_PTR id) { note("timer " + std::to_string(id)); }
  afx_msg LRESULT OnPrivate(WPARAM w, LPARAM l) { return static_cast<LRESULT>(w) + l; }
  afx_msg LRESULT OnRegistered(WPARAM w, LPARAM) { return static_cast<LRESULT>(w) * 2; }
  // Records the one message that the maps leave to the default procedure in some tests.
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_USER + 9) note("default " + std::to_string(wParam));
    return CWnd::DefWindowProc(message, wParam, lParam);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(BaseWnd, CWnd)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_LBUTTONDOWN()
  ON_WM_MOUSEWHEEL()
  ON_WM_KEYDOWN()
  ON_WM_CONTEXTMENU()
  ON_WM_TIMER()
  ON_MESSAGE(WM_USER + 7, OnPrivate)
  ON_REGISTERED_MESSAGE(g_registered_message, OnRegistered)
END_MESSAGE_MAP()

class DerivedWnd : public BaseWnd {
 public:
  afx_msg void OnSize(UINT, int cx, int cy) {
    note("derived size " + std::to_string(cx) + "," + std::to_string(cy));
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(DerivedWnd, BaseWnd)
  ON_WM_SIZE()
END_MESSAGE_MAP()

// Answers the private message of its base differently and leaves every other message to it.
class SiblingWnd : public BaseWnd {
 public:
  afx_msg LRESULT OnPrivateToo(WPARAM w, LPARAM l) { return static_cast<LRESULT>(w) * 100 + l; }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(SiblingWnd, BaseWnd)
  ON_MESSAGE(WM_USER + 7, OnPrivateToo)
END_MESSAGE_MAP()

// Handles a message that no map of its base's chain knows.
class LateWnd : public BaseWnd {
 public:
  afx_msg LRESULT OnLate(WPARAM w, LPARAM) { return static_cast<LRESULT>(w) + 1000; }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(LateWnd, BaseWnd)
  ON_MESSAGE(WM_USER + 9, OnLate)
END_MESSAGE_MAP()

class MessageMapTest : public fwtest::WindowTest {
 protected:
  // A visible top-level window at (100, 100), 200 x 150, with the focus.
  template <typename W>
  void create(W& wnd) {
    ASSERT_TRUE(
        wnd.CreateEx(0, nullptr, L"test", WS_POPUP | WS_VISIBLE, 100, 100, 200, 150, nullptr, nullptr));
    own(wnd.m_hWnd);
    wnd.SetFocus();
    fwtest::pump();
  }
  standin::SimulatedUser user_;
};

TEST_F(MessageMapTest, OnCreateRunsInsideCreationWithTheCreationParameters) {
  BaseWnd wnd;
  create(wnd);
  ASSERT_FALSE(fwtest::log().empty());
  EXPECT_EQ(fwtest::log().front(), "base create 200x150");
  EXPECT_EQ(CWnd::FromHandlePermanent(wnd.m_hWnd), &wnd);
}

TEST_F(MessageMapTest, CreationFailsWhenOnCreateRefusesAndLeavesTheObjectUnbound) {
  BaseWnd wnd;
  wnd.create_result = -1;
  EXPECT_FALSE(wnd.CreateEx(0, nullptr, L"refused", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr));
  EXPECT_EQ(wnd.m_hWnd, nullptr);
  EXPECT_EQ(fwtest::log().size(), 1u);
}

TEST_F(MessageMapTest, DerivedEntryWinsAndBaseEntryServesWhatTheDerivedMapLeaves) {
  DerivedWnd wnd;
  create(wnd);
  fwtest::log().clear();
  wnd.SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(40, 30));
  wnd.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(-5, 7));
  EXPECT_EQ(fwtest::log(), (std::vector<std::string>{"derived size 40,30", "lbuttondown"}));
  // Coordinates are signed 16-bit values.
  EXPECT_EQ(wnd.last_point, CPoint(-5, 7));
}

TEST_F(MessageMapTest, UserInputReachesHandlersWithUnpackedParameters) {
  BaseWnd wnd;
  create(wnd);
  user_.click(POINT{150, 130});
  user_.wheel(-WHEEL_DELTA, POINT{150, 130});
  user_.press(VK_F5);
  fwtest::pump();
  EXPECT_EQ(wnd.last_point, CPoint(50, 30));
  EXPECT_EQ(wnd.last_delta, -WHEEL_DELTA);
  EXPECT_EQ(wnd.last_key, static_cast<UINT>(VK_F5));
}

TEST_F(MessageMapTest, RightClickGivesTheContextMenuHandlerTheWindowAndScreenPoint) {
  BaseWnd wnd;
  create(wnd);
  user_.right_click(POINT{160, 140});
  fwtest::pump();
  EXPECT_EQ(wnd.context_wnd, &wnd);
  EXPECT_EQ(wnd.context_pos, CPoint(160, 140));
}

TEST_F(MessageMapTest, PrivateAndRegisteredMessagesReturnTheirHandlersResults) {
  g_registered_message = ::RegisterWindowMessageW(L"fwwin.test.registered");
  ASSERT_GE(g_registered_message, 0xC000u);
  BaseWnd wnd;
  create(wnd);
  EXPECT_EQ(wnd.SendMessage(WM_USER + 7, 3, 4), 7);
  EXPECT_EQ(wnd.SendMessage(g_registered_message, 21, 0), 42);
  // A message nobody maps goes to the default procedure.
  EXPECT_EQ(wnd.SendMessage(WM_USER + 8, 3, 4), 0);
}

TEST_F(MessageMapTest, TimerMessagesCarryTheTimerId) {
  BaseWnd wnd;
  create(wnd);
  fwtest::log().clear();
  ASSERT_NE(wnd.SetTimer(17, 100, nullptr), 0u);
  user_.wait(150);
  fwtest::pump();
  wnd.KillTimer(17);
  ASSERT_FALSE(fwtest::log().empty());
  EXPECT_EQ(fwtest::log().front(), "timer 17");
}

// Command targets of two classes sharing command numbers, one derived from the other.
class CmdBase : public CCmdTarget {
 public:
  afx_msg void OnOpen() { note(name + " base open"); }
  afx_msg void OnPick(UINT id) { note(name + " base pick " + std::to_string(id)); }
  std::string name;
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CmdBase, CCmdTarget)
  ON_COMMAND(100, OnOpen)
  ON_COMMAND_RANGE(200, 210, OnPick)
END_MESSAGE_MAP()

class CmdDerived : public CmdBase {
 public:
  afx_msg void OnOpenToo() { note(name + " derived open"); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CmdDerived, CmdBase)
  ON_COMMAND(100, OnOpenToo)
END_MESSAGE_MAP()

TEST_F(MessageMapTest, CommandsReachEachClassesOwnHandlerWhateverWasRoutedBefore) {
  CmdBase base;
  base.name = "b";
  CmdDerived derived;
  derived.name = "d";
  CCmdTarget plain;
  fwtest::log().clear();
  std::vector<std::string> expected;
  for (int round = 0; round < 2; ++round) {
    for (UINT id = 195; id <= 215; ++id) {
      for (CmdBase* target : {static_cast<CmdBase*>(&derived), &base}) {
        const bool handled = target->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr) != FALSE;
        EXPECT_EQ(handled, id >= 200 && id <= 210) << id;
        if (handled) expected.push_back(target->name + " base pick " + std::to_string(id));
      }
      EXPECT_FALSE(plain.OnCmdMsg(id, CN_COMMAND, nullptr, nullptr));
    }
    EXPECT_TRUE(base.OnCmdMsg(100, CN_COMMAND, nullptr, nullptr));
    EXPECT_TRUE(derived.OnCmdMsg(100, CN_COMMAND, nullptr, nullptr));
    EXPECT_FALSE(plain.OnCmdMsg(100, CN_COMMAND, nullptr, nullptr));
    expected.push_back("b base open");
    expected.push_back("d derived open");
    AFX_CMDHANDLERINFO info{};
    EXPECT_TRUE(derived.OnCmdMsg(205, CN_COMMAND, nullptr, &info));
    EXPECT_EQ(info.pTarget, &derived) << "a handler asked for is named, not called";
  }
  EXPECT_EQ(fwtest::log(), expected);
}

}  // namespace

TEST_F(MessageMapTest, EachClassKeepsItsOwnHandlersWhileMessagesAlternateBetweenWindows) {
  BaseWnd base;
  DerivedWnd derived;
  SiblingWnd sibling;
  create(base);
  create(derived);
  create(sibling);
  fwtest::log().clear();
  for (int round = 0; round < 3; ++round) {
    derived.SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(1, 2));
    base.SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(3, 4));
    sibling.SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(5, 6));
    EXPECT_EQ(base.SendMessage(WM_USER + 7, 2, 3), 5);
    EXPECT_EQ(sibling.SendMessage(WM_USER + 7, 2, 3), 203);
    EXPECT_EQ(derived.SendMessage(WM_USER + 7, 2, 3), 5)
        << "the derived class has no entry: its base answers";
  }
  const std::vector<std::string> once{"derived size 1,2", "base size 3,4", "base size 5,6"};
  std::vector<std::string> expected;
  for (int round = 0; round < 3; ++round) expected.insert(expected.end(), once.begin(), once.end());
  EXPECT_EQ(fwtest::log(), expected);
}

TEST_F(MessageMapTest, AMessageWithoutHandlerReachesTheDefaultProcedureEveryTime) {
  BaseWnd wnd;
  create(wnd);
  // No map of the chain handles WM_SETTEXT: the default procedure stores the text each time.
  for (const wchar_t* text : {L"one", L"two"}) {
    wnd.SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
    CString now;
    wnd.GetWindowText(now);
    EXPECT_EQ(now, CString(text));
  }
}

// A window class that looks at every message itself, before its maps: it sees a message that no
// map handles each time, not only before the framework learnt that the message passes the maps.
class WatchingWnd : public BaseWnd {
 public:
  int seen = 0;
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
    if (message == WM_USER + 9) ++seen;
    return BaseWnd::OnWndMsg(message, wParam, lParam, pResult);
  }
};

TEST_F(MessageMapTest, AClassThatReplacesOnWndMsgSeesEveryMessage) {
  WatchingWnd wnd;
  create(wnd);
  fwtest::log().clear();
  for (int i = 0; i < 3; ++i) wnd.SendMessage(WM_USER + 9, static_cast<WPARAM>(i), 0);
  EXPECT_EQ(wnd.seen, 3);
  EXPECT_EQ(fwtest::log(), (std::vector<std::string>{"default 0", "default 1", "default 2"}));
}

// Two windows looked up in turn (a control and the parent it notifies): the one destroyed is no
// longer found, whichever of the two was looked up last, and the other still is.
TEST_F(MessageMapTest, DestroyedWindowIsNoLongerFoundAfterLookupsInTurn) {
  for (bool destroy_latest : {false, true}) {
    BaseWnd first, second;
    create(first);
    create(second);
    const HWND hFirst = first.m_hWnd, hSecond = second.m_hWnd;
    for (int i = 0; i < 2; ++i) {
      ASSERT_EQ(CWnd::FromHandlePermanent(hFirst), &first);
      ASSERT_EQ(CWnd::FromHandlePermanent(hSecond), &second);
    }
    BaseWnd& gone = destroy_latest ? second : first;
    const HWND hGone = gone.m_hWnd;
    gone.DestroyWindow();
    EXPECT_EQ(CWnd::FromHandlePermanent(hGone), nullptr);
    BaseWnd& kept = destroy_latest ? first : second;
    EXPECT_EQ(CWnd::FromHandlePermanent(kept.m_hWnd), &kept);
    EXPECT_EQ(CWnd::FromHandlePermanent(hGone), nullptr);
    kept.DestroyWindow();
  }
}

// A message that no map of one class handles leaves that class's windows for their previous
// procedure at once, while a derived class that handles it still gets it, whichever was sent last.
TEST_F(MessageMapTest, AMessageTheBaseClassPassesOnStillReachesTheDerivedClassHandler) {
  BaseWnd base;
  LateWnd late;
  create(base);
  create(late);
  fwtest::log().clear();
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(base.SendMessage(WM_USER + 9, round, 0), 0);
    EXPECT_EQ(late.SendMessage(WM_USER + 9, round, 0), 1000 + round);
  }
  EXPECT_EQ(fwtest::log(), (std::vector<std::string>{"default 0", "default 1", "default 2"}));
}
