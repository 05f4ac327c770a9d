// Notifications from a child: the child's own object sees them first as
// reflections; what it leaves goes to the parent's map.
#include "win_test_util.h"

namespace {

using fwtest::note;

constexpr UINT kCodeConsumed = static_cast<UINT>(-2);  // reflected handler consumes it
constexpr UINT kCodeShared = static_cast<UINT>(-5);    // reflected _EX handler may pass it on
constexpr UINT kCodeUnreflected = static_cast<UINT>(-7);
constexpr int kChildId = 40;

class ChildCtrl : public CWnd {
 public:
  BOOL consume_shared = FALSE;
  afx_msg void OnConsumed(NMHDR* pNMHDR, LRESULT* pResult) {
    note("child consumed from " + std::to_string(pNMHDR->idFrom));
    *pResult = 77;
  }
  afx_msg BOOL OnShared(NMHDR*, LRESULT*) {
    note("child shared");
    return consume_shared;
  }
  afx_msg void OnChange() { note("child change"); }
  afx_msg LRESULT OnInner(WPARAM, LPARAM) {
    note("inner sees " + std::to_string(GetCurrentMessage()->wParam));
    return 0;
  }
  // Drawing and scrolling messages the parent leaves come back here.
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
    if (message == WM_DRAWITEM || message == WM_HSCROLL) {
      note("child took " + std::to_string(message));
      if (pResult != nullptr) *pResult = 9;
      return TRUE;
    }
    return CWnd::OnChildNotify(message, wParam, lParam, pResult);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ChildCtrl, CWnd)
  ON_NOTIFY_REFLECT(kCodeConsumed, OnConsumed)
  ON_NOTIFY_REFLECT_EX(kCodeShared, OnShared)
  ON_CONTROL_REFLECT(EN_CHANGE, OnChange)
  ON_MESSAGE(WM_USER + 8, OnInner)
END_MESSAGE_MAP()

class ParentWnd : public CWnd {
 public:
  afx_msg void OnConsumed(NMHDR*, LRESULT*) { note("parent consumed"); }
  afx_msg void OnShared(NMHDR*, LRESULT* pResult) {
    note("parent shared");
    *pResult = 5;
  }
  afx_msg void OnAny(UINT id, NMHDR*, LRESULT*) { note("parent range " + std::to_string(id)); }
  afx_msg void OnChange() { note("parent change"); }
  // Reads the message it handles before and after another message went through the framework.
  afx_msg LRESULT OnOuter(WPARAM wParam, LPARAM) {
    note("outer sees " + std::to_string(GetCurrentMessage()->wParam));
    GetDlgItem(kChildId)->SendMessage(WM_USER + 8, wParam + 1, 0);
    const MSG* now = GetCurrentMessage();
    note("outer then sees " + std::to_string(now->message - WM_USER) + " " + std::to_string(now->wParam));
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ParentWnd, CWnd)
  ON_NOTIFY(kCodeConsumed, kChildId, OnConsumed)
  ON_NOTIFY(kCodeShared, kChildId, OnShared)
  ON_NOTIFY_RANGE(kCodeUnreflected, kChildId, kChildId + 9, OnAny)
  ON_EN_CHANGE(kChildId, OnChange)
  ON_MESSAGE(WM_USER + 7, OnOuter)
END_MESSAGE_MAP()

class ReflectionTest : public fwtest::WindowTest {
 protected:
  void SetUp() override {
    fwtest::WindowTest::SetUp();
    ASSERT_TRUE(
        parent_.CreateEx(0, nullptr, L"parent", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr));
    own(parent_.m_hWnd);
    ASSERT_TRUE(child_.Create(nullptr, L"child", WS_VISIBLE, CRect(0, 0, 50, 50), &parent_, kChildId));
  }
  void TearDown() override {
    child_.DestroyWindow();
    parent_.DestroyWindow();
    fwtest::WindowTest::TearDown();
  }
  LRESULT notify(HWND from, UINT code, int id = kChildId) {
    NMHDR hdr = {from, static_cast<UINT_PTR>(id), code};
    return parent_.SendMessage(WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&hdr));
  }
  ParentWnd parent_;
  ChildCtrl child_;
};

TEST_F(ReflectionTest, ReflectedHandlerOfTheChildConsumesTheNotification) {
  EXPECT_EQ(notify(child_.m_hWnd, kCodeConsumed), 77);
  EXPECT_EQ(fwtest::log(), (std::vector<std::string>{"child consumed from 40"}));
}

TEST_F(ReflectionTest, ReflectedExHandlerReturningFalseLetsTheParentHandleItToo) {
  EXPECT_EQ(notify(child_.m_hWnd, kCodeShared), 5);
  EXPECT_EQ(fwtest::log(), (std::vector<std::string>{"child shared", "parent shared"}));
  fwtest::log().clear();
  child_.consume_shared = TRUE;
  notify(child_.m_hWnd, kCodeShared);
  EXPECT_EQ(fwtest::log(), (std::vector<std::string>{"child shared"}));
}

TEST_F(ReflectionTest, NotificationTheChildDoesNotReflectGoesToTheParent) {
  notify(child_.m_hWnd, kCodeUnreflected);
  EXPECT_EQ(fwtest::log(), (std::vector<std::string>{"parent range 40"}));
}

TEST_F(ReflectionTest, ChildWithoutFrameworkObjectNotifiesTheParentDirectly) {
  HWND plain = ::CreateWindowExW(0, AFX_WND, L"plain", WS_CHILD, 0, 0, 5, 5, parent_.m_hWnd,
                                 reinterpret_cast<HMENU>((UINT_PTR)kChildId), nullptr, nullptr);
  ASSERT_NE(plain, nullptr);
  notify(plain, kCodeConsumed);
  EXPECT_EQ(fwtest::log(), (std::vector<std::string>{"parent consumed"}));
}

TEST_F(ReflectionTest, ReflectedControlNotificationKeepsItFromTheParent) {
  parent_.SendMessage(WM_COMMAND, MAKEWPARAM(kChildId, EN_CHANGE), reinterpret_cast<LPARAM>(child_.m_hWnd));
  EXPECT_EQ(fwtest::log(), (std::vector<std::string>{"child change"}));
}

TEST_F(ReflectionTest, DrawingAndScrollingTheParentLeavesReachTheChildEveryTime) {
  // Messages nobody handles pass through many times in a row; the ones a child may take must
  // still be offered to it each time.
  DRAWITEMSTRUCT dis = {};
  dis.CtlType = ODT_BUTTON;
  dis.CtlID = kChildId;
  dis.hwndItem = child_.m_hWnd;
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(parent_.SendMessage(WM_USER + 3, 0, 0), 0);
    EXPECT_EQ(parent_.SendMessage(WM_DRAWITEM, kChildId, reinterpret_cast<LPARAM>(&dis)), 9);
    EXPECT_EQ(parent_.SendMessage(WM_HSCROLL, SB_LINEDOWN, reinterpret_cast<LPARAM>(child_.m_hWnd)), 9);
  }
  const std::string drawn = "child took " + std::to_string(WM_DRAWITEM);
  const std::string scrolled = "child took " + std::to_string(WM_HSCROLL);
  EXPECT_EQ(fwtest::log(), (std::vector<std::string>{drawn, scrolled, drawn, scrolled, drawn, scrolled}));
  // A scroll bar of the parent itself (no child) is the parent's alone, and answered by default.
  EXPECT_EQ(parent_.SendMessage(WM_HSCROLL, SB_LINEDOWN, 0), 0);
  EXPECT_EQ(fwtest::log().size(), 6u);
}

TEST_F(ReflectionTest, AHandlerStillSeesItsOwnMessageAfterSendingAnother) {
  parent_.SendMessage(WM_USER + 7, 40, 0);
  parent_.SendMessage(WM_USER + 7, 50, 0);
  EXPECT_EQ(fwtest::log(),
            (std::vector<std::string>{"outer sees 40", "inner sees 41", "outer then sees 7 40",
                                      "outer sees 50", "inner sees 51", "outer then sees 7 50"}));
}

}  // namespace
