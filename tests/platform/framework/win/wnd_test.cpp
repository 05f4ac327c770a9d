// Windows and their objects: permanent and temporary handle maps,
// subclassing existing windows and controls, the end of a window's life,
// and pre-translation from the target window up through its parents.
#include "win_test_util.h"

namespace {

using fwtest::note;

// The original procedure answers 42. HookedWnd has no handler for this message, so a 42 at the
// handle shows that unhandled messages still reach the class procedure.
constexpr UINT kAskOriginal = WM_USER + 20;  // answered only by the original procedure
// original_proc does not handle this message, so DefWindowProcW gives 0; HookedWnd's handler adds
// 1000, which gives the 1000 the tests expect.
constexpr UINT kAskObject = WM_USER + 21;    // answered by the object's map

LRESULT CALLBACK original_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kAskOriginal) return 42;
  // The note shows whether the class procedure's create step runs after the object's create
  // handler.
  if (msg == WM_CREATE) note("original create");
  return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

const wchar_t kPlainClass[] = L"FwWinPlainControl";

// The result of RegisterClassW is not checked, so several tests can call this even when the class
// already exists from an earlier test.
void register_plain_class() {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = original_proc;
  wc.lpszClassName = kPlainClass;
  ::RegisterClassW(&wc);
}

class HookedWnd : public CWnd {
 public:
  bool presubclassed = false;
  afx_msg int OnCreate(LPCREATESTRUCTW) {
    note("object create");
    // Default hands the message on to the procedure the object replaced, which is why a subclassed
    // control logs "object create" before "original create".
    return static_cast<int>(Default());
  }
  afx_msg LRESULT OnAskObject(WPARAM, LPARAM) { return static_cast<LRESULT>(Default()) + 1000; }
  // Records that the framework called the pre-subclass hook when it bound the object to an
  // existing or newly created control.
  void PreSubclassWindow() override { presubclassed = true; }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(HookedWnd, CWnd)
  ON_WM_CREATE()
  ON_MESSAGE(kAskObject, OnAskObject)
END_MESSAGE_MAP()

// Deletes itself after its window is gone and says so.
class SelfDeletingWnd : public CWnd {
 public:
  explicit SelfDeletingWnd(bool* deleted) : deleted_(deleted) {}
  ~SelfDeletingWnd() override { *deleted_ = true; }
  // By this point the framework has already cleared m_hWnd, so the note reads "unbound". The
  // delete then runs the destructor, which sets the flag the test reads.
  void PostNcDestroy() override {
    note(m_hWnd == nullptr ? "post-ncdestroy unbound" : "post-ncdestroy still bound");
    delete this;
  }

 private:
  bool* deleted_;
};

// Records every pre-translation it is offered; consumes the keys it is told to.
class TranslatingWnd : public CWnd {
 public:
  explicit TranslatingWnd(std::string name) : name_(std::move(name)) {}
  UINT consume_key = 0;
  // Only WM_KEYDOWN is logged. Returning FALSE lets the walk go on to the parent, and returning
  // TRUE for consume_key ends both the walk and the dispatch.
  BOOL PreTranslateMessage(MSG* pMsg) override {
    if (pMsg->message != WM_KEYDOWN) return FALSE;
    note(name_ + " pretranslate");
    return pMsg->wParam == consume_key;
  }
  afx_msg void OnKeyDown(UINT nChar, UINT, UINT) { note(name_ + " keydown " + std::to_string(nChar)); }
  DECLARE_MESSAGE_MAP()

 private:
  std::string name_;
};

BEGIN_MESSAGE_MAP(TranslatingWnd, CWnd)
  ON_WM_KEYDOWN()
END_MESSAGE_MAP()

using WndTest = fwtest::WindowTest;

TEST_F(WndTest, TemporaryObjectServesAWindowWithoutObjectUntilIdle) {
  register_plain_class();
  HWND plain = own(::CreateWindowExW(0, kPlainClass, L"plain", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                     nullptr));
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(CWnd::FromHandlePermanent(plain), nullptr);
  CWnd* temp = CWnd::FromHandle(plain);
  ASSERT_NE(temp, nullptr);
  EXPECT_EQ(temp->m_hWnd, plain);
  EXPECT_EQ(CWnd::FromHandle(plain), temp);
  // The temporary object is counted here and is reused by the second FromHandle call instead of
  // being created again.
  EXPECT_EQ(standin::temporary_window_count(), 1);

  CWinApp app(L"TempApp");
  // An idle pass with count 0 keeps temporary objects; only the pass with count 1 frees them.
  app.OnIdle(0);
  EXPECT_EQ(standin::temporary_window_count(), 1);
  app.OnIdle(1);
  EXPECT_EQ(standin::temporary_window_count(), 0);
  // The window itself is untouched.
  EXPECT_TRUE(::IsWindow(plain));
}

TEST_F(WndTest, TemporaryObjectsSurviveIdleWhileTheMapsAreLocked) {
  register_plain_class();
  HWND plain = own(::CreateWindowExW(0, kPlainClass, L"plain", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                     nullptr));
  CWinApp app(L"TempApp");
  // While the maps are locked, the idle pass must leave the temporary object in place.
  AfxLockTempMaps();
  CWnd::FromHandle(plain);
  app.OnIdle(1);
  EXPECT_EQ(standin::temporary_window_count(), 1);
  // The unlock that brings the lock count back to zero returns TRUE and frees the temporary
  // objects at once.
  EXPECT_TRUE(AfxUnlockTempMaps());
  EXPECT_EQ(standin::temporary_window_count(), 0);
}

TEST_F(WndTest, AttachBindsOneObjectPerHandleAndDetachUnbinds) {
  register_plain_class();
  HWND plain = own(::CreateWindowExW(0, kPlainClass, L"plain", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                     nullptr));
  CWnd first, second;
  EXPECT_TRUE(first.Attach(plain));
  // The handle is already bound to first, so a second object cannot attach to it.
  EXPECT_FALSE(second.Attach(plain));
  EXPECT_EQ(CWnd::FromHandle(plain), &first);
  EXPECT_EQ(first.Detach(), plain);
  EXPECT_EQ(CWnd::FromHandlePermanent(plain), nullptr);
  EXPECT_TRUE(::IsWindow(plain));
}

TEST_F(WndTest, AHandleLookedUpJustBeforeDetachIsUnboundAfterAndBindsAgain) {
  register_plain_class();
  HWND plain = own(::CreateWindowExW(0, kPlainClass, L"plain", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                     nullptr));
  CWnd first, second;
  ASSERT_TRUE(first.Attach(plain));
  EXPECT_EQ(CWnd::FromHandlePermanent(plain), &first);
  // Looking the handle up again gives the same object, which shows that a lookup does not leave a
  // separate entry that Detach would miss.
  EXPECT_EQ(CWnd::FromHandlePermanent(plain), &first);
  first.Detach();
  EXPECT_EQ(CWnd::FromHandlePermanent(plain), nullptr);
  ASSERT_TRUE(second.Attach(plain));
  EXPECT_EQ(CWnd::FromHandlePermanent(plain), &second);
  second.Detach();
  EXPECT_EQ(CWnd::FromHandlePermanent(plain), nullptr);
}

TEST_F(WndTest, SubclassedWindowRoutesThroughTheMapAndDefaultReachesTheOriginalProcedure) {
  register_plain_class();
  HWND plain = own(::CreateWindowExW(0, kPlainClass, L"plain", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                     nullptr));
  HookedWnd wnd;
  ASSERT_TRUE(wnd.SubclassWindow(plain));
  EXPECT_TRUE(wnd.presubclassed);
  EXPECT_EQ(::SendMessageW(plain, kAskOriginal, 0, 0), 42);
  // The object's handler adds to what the original procedure answers.
  EXPECT_EQ(::SendMessageW(plain, kAskObject, 0, 0), 1000);
  // Unsubclassing puts the original procedure back, as the next line checks, and returns the
  // handle.
  EXPECT_EQ(wnd.UnsubclassWindow(), plain);
  EXPECT_EQ(reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(plain, GWLP_WNDPROC)), original_proc);
  // With the object gone, the message reaches original_proc and then DefWindowProcW, which answers
  // 0.
  EXPECT_EQ(::SendMessageW(plain, kAskObject, 0, 0), 0);
}

TEST_F(WndTest, FrameworkClassWindowIsBoundBeforeItsCreationMessages) {
  HookedWnd wnd;
  // A null class name makes CreateEx use the framework's own class. Only the object's handler
  // logs, and it is bound in time to see WM_CREATE.
  ASSERT_TRUE(wnd.CreateEx(0, nullptr, L"hooked", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  own(wnd.m_hWnd);
  EXPECT_EQ(fwtest::log(), (std::vector<std::string>{"object create"}));
}

TEST_F(WndTest, ControlIsSubclassedBeforeItsFirstMessageAndReachesItsOwnProcedure) {
  register_plain_class();
  HookedWnd wnd;
  ASSERT_TRUE(wnd.CreateEx(0, kPlainClass, L"control", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  own(wnd.m_hWnd);
  // The object is bound before WM_CREATE even for a foreign class, and Default then reaches
  // original_proc.
  EXPECT_EQ(fwtest::log(), (std::vector<std::string>{"object create", "original create"}));
  EXPECT_TRUE(wnd.presubclassed);
  EXPECT_EQ(CWnd::FromHandlePermanent(wnd.m_hWnd), &wnd);
  EXPECT_EQ(wnd.SendMessage(kAskObject), 1000);
  EXPECT_EQ(wnd.SendMessage(kAskOriginal), 42);
}

TEST_F(WndTest, DestroyedWindowUnbindsItsObjectBeforePostNcDestroy) {
  bool deleted = false;
  auto* wnd = new SelfDeletingWnd(&deleted);
  ASSERT_TRUE(wnd->CreateEx(0, nullptr, L"gone", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  HWND hwnd = wnd->m_hWnd;
  ::DestroyWindow(hwnd);
  EXPECT_TRUE(deleted);
  EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), nullptr);
  EXPECT_EQ(fwtest::log(), (std::vector<std::string>{"post-ncdestroy unbound"}));
}

TEST_F(WndTest, ObjectGoingOutOfScopeDestroysItsWindow) {
  HWND hwnd = nullptr;
  {
    CWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, L"scoped", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    hwnd = wnd.m_hWnd;
  }
  // The CWnd destructor destroys a window that is still attached and removes it from the permanent
  // map.
  EXPECT_FALSE(::IsWindow(hwnd));
  EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), nullptr);
}

class PreTranslateTest : public fwtest::WindowTest {
 protected:
  void SetUp() override {
    fwtest::WindowTest::SetUp();
    ASSERT_TRUE(top_.CreateEx(0, nullptr, L"top", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, nullptr, nullptr));
    own(top_.m_hWnd);
    // Builds the chain top, middle, leaf, so a key sent to leaf has two parents to offer it to.
    ASSERT_TRUE(middle_.Create(nullptr, L"middle", WS_VISIBLE, CRect(0, 0, 200, 200), &top_, 1));
    ASSERT_TRUE(leaf_.Create(nullptr, L"leaf", WS_VISIBLE, CRect(0, 0, 100, 100), &middle_, 2));
    // Focus on leaf sends keyboard messages to it. Pumping and then clearing the log drops the
    // setup messages, so each test logs only its own key.
    leaf_.SetFocus();
    fwtest::pump();
    fwtest::log().clear();
  }
  void TearDown() override {
    // Children are destroyed before their parents, and all of them before the base TearDown resets
    // the desktop.
    leaf_.DestroyWindow();
    middle_.DestroyWindow();
    top_.DestroyWindow();
    fwtest::WindowTest::TearDown();
  }
  // These members are constructed before SetUp runs and destroyed after TearDown, so their windows
  // are already gone when the objects are destroyed.
  TranslatingWnd top_{"top"}, middle_{"middle"}, leaf_{"leaf"};
  standin::SimulatedUser user_;
};

TEST_F(PreTranslateTest, KeyIsOfferedFromTheFocusUpThroughEveryParentThenDispatched) {
  user_.key_down('A');
  fwtest::pump();
  EXPECT_EQ(fwtest::log(),
            (std::vector<std::string>{"leaf pretranslate", "middle pretranslate", "top pretranslate", "leaf keydown 65"}));
  user_.key_up('A');
}

TEST_F(PreTranslateTest, ParentThatConsumesTheKeyStopsTheWalkAndTheDispatch) {
  middle_.consume_key = VK_F2;
  user_.press(VK_F2);
  fwtest::pump();
  // middle returns TRUE for F2, so top is never asked and leaf's OnKeyDown never runs.
  EXPECT_EQ(fwtest::log(), (std::vector<std::string>{"leaf pretranslate", "middle pretranslate"}));
}

TEST_F(PreTranslateTest, WalkStopsAtTheGivenWindow) {
  MSG msg = {leaf_.m_hWnd, WM_KEYDOWN, 'B', 0, 0, {0, 0}};
  // The walk starts at msg.hwnd (leaf) and ends at the given window, middle, so top is never
  // offered the key. It returns FALSE because no window consumed the key.
  EXPECT_FALSE(CWnd::WalkPreTranslateTree(middle_.m_hWnd, &msg));
  EXPECT_EQ(fwtest::log(), (std::vector<std::string>{"leaf pretranslate", "middle pretranslate"}));
}

}  // namespace
