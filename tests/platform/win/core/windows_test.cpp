// Windows: creation and its failure paths, destruction order, handles,
// subclassing, the window tree, longs, text, classes and geometry.
#include <set>

#include "fixture.h"

using namespace wintest;

namespace {

// Message filters for log().steps(): kLifetime tracks creation and destruction together, kDestroy
// destruction alone.
const std::set<UINT> kLifetime = {WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY};
const std::set<UINT> kDestroy = {WM_DESTROY, WM_NCDESTROY};

// Handle that sent the earliest logged message, or null when the log is empty; lets
// failing-creation tests get the handle even though CreateWindow returns null.
HWND first_window_logged() {
  return MessageLog::get().entries().empty() ? nullptr : MessageLog::get().entries()[0].hwnd;
}

// Empty fixtures that group the tests by subject under DesktopTest.
class WindowLifetime : public DesktopTest {};
class WindowTree : public DesktopTest {};
class WindowData : public DesktopTest {};
class WindowGeometry : public DesktopTest {};
class WindowClasses : public DesktopTest {};

}  // namespace

// Returning -1 from WM_CREATE fails creation: the window still receives WM_DESTROY and
// WM_NCDESTROY before the call returns null, and its handle is then invalid.
TEST_F(WindowLifetime, CreateReturningMinusOneDestroysTheWindowAndFails) {
  set_behaviour([](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (msg == WM_CREATE) return -1;
    return std::nullopt;
  });
  HWND h = create_recorder(WS_OVERLAPPEDWINDOW, nullptr, 0, 0, 100, 100);
  EXPECT_EQ(h, nullptr);
  HWND made = first_window_logged();
  ASSERT_NE(made, nullptr);
  EXPECT_FALSE(IsWindow(made));
  std::vector<Step> expected = {
      {made, WM_NCCREATE}, {made, WM_CREATE}, {made, WM_DESTROY}, {made, WM_NCDESTROY}};
  EXPECT_EQ(log().steps(kLifetime), expected);
}

// FALSE from WM_NCCREATE aborts before WM_CREATE, so WM_DESTROY is never sent and only
// WM_NCDESTROY follows.
TEST_F(WindowLifetime, NcCreateReturningFalseDeliversOnlyNcDestroy) {
  set_behaviour([](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (msg == WM_NCCREATE) return FALSE;
    return std::nullopt;
  });
  HWND h = create_recorder(WS_POPUP, nullptr, 0, 0, 10, 10);
  EXPECT_EQ(h, nullptr);
  HWND made = first_window_logged();
  std::vector<Step> expected = {{made, WM_NCCREATE}, {made, WM_NCDESTROY}};
  EXPECT_EQ(log().steps(kLifetime), expected);
  EXPECT_FALSE(IsWindow(made));
}

TEST_F(WindowLifetime, VisibleChildIsCreatedSizedMovedThenShownAndParentNotified) {
  HWND parent = create_recorder(WS_POPUP | WS_VISIBLE, nullptr, 0, 0, 200, 200);
  log().clear();
  // The trailing 7 is the child's control id, which reappears in the HIWORD of the parent's
  // WM_PARENTNOTIFY wParam.
  HWND child = create_recorder(WS_CHILD | WS_VISIBLE, parent, 10, 20, 50, 40, 7);
  ASSERT_NE(child, nullptr);
  std::vector<UINT> expected = {WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW};
  EXPECT_EQ(log().messages(child, {WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW}),
            expected);
  auto size = log().last(child, WM_SIZE);
  ASSERT_TRUE(size);
  // The child has no border, so its client size is the full 50x40 it was created with.
  EXPECT_EQ(size->lp, MAKELPARAM(50, 40));
  auto notify = log().last(parent, WM_PARENTNOTIFY);
  ASSERT_TRUE(notify);
  EXPECT_EQ(LOWORD(notify->wp), WM_CREATE);
  EXPECT_EQ(HIWORD(notify->wp), 7);
  EXPECT_EQ(reinterpret_cast<HWND>(notify->lp), child);
  EXPECT_TRUE(IsWindowVisible(child));
}

TEST_F(WindowLifetime, HandlesAreNeverReusedAndDeadHandlesAreRejected) {
  std::set<HWND> seen;
  HWND last = nullptr;
  // Fifty create/destroy cycles, each required to yield a handle not seen before.
  for (int i = 0; i < 50; ++i) {
    HWND h = create_recorder(WS_POPUP, nullptr, 0, 0, 10, 10);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(seen.insert(h).second) << "handle reused";
    ASSERT_TRUE(DestroyWindow(h));
    last = h;
  }
  EXPECT_FALSE(IsWindow(last));
  // The error code is reset before each call so that any ERROR_INVALID_WINDOW_HANDLE seen must
  // come from that call.
  SetLastError(0);
  EXPECT_EQ(GetWindowLongPtrW(last, GWL_STYLE), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  SetLastError(0);
  EXPECT_FALSE(DestroyWindow(last));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  SetLastError(0);
  EXPECT_EQ(SendMessageW(last, WM_USER, 0, 0), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  // Posting to and querying the dead handle simply fail.
  EXPECT_FALSE(PostMessageW(last, WM_USER, 0, 0));
  RECT r;
  EXPECT_FALSE(GetWindowRect(last, &r));
}

TEST_F(WindowLifetime, DestroyGoesOwnedPopupsFirstThenParentBeforeChildrenAndNcDestroyAfterThem) {
  HWND parent = create_recorder(WS_OVERLAPPEDWINDOW, nullptr, 0, 0, 300, 300);
  HWND child1 = create_recorder(WS_CHILD, parent, 0, 0, 50, 50, 1);
  HWND grandchild = create_recorder(WS_CHILD, child1, 0, 0, 10, 10, 3);
  HWND child2 = create_recorder(WS_CHILD, parent, 60, 0, 50, 50, 2);
  // A WS_POPUP given a parent becomes an owned top-level window, not a child.
  HWND owned = create_recorder(WS_POPUP, parent, 0, 0, 20, 20);
  ASSERT_EQ(GetWindow(owned, GW_OWNER), parent);
  log().clear();
  ASSERT_TRUE(DestroyWindow(parent));
  // Owned popups are destroyed completely first; then the parent gets WM_DESTROY, children follow
  // depth-first in creation order, each child's WM_NCDESTROY comes after its descendants', and the
  // parent's WM_NCDESTROY comes last.
  std::vector<Step> expected = {{owned, WM_DESTROY},    {owned, WM_NCDESTROY},    {parent, WM_DESTROY},
                                {child1, WM_DESTROY},   {grandchild, WM_DESTROY}, {grandchild, WM_NCDESTROY},
                                {child1, WM_NCDESTROY}, {child2, WM_DESTROY},     {child2, WM_NCDESTROY},
                                {parent, WM_NCDESTROY}};
  EXPECT_EQ(log().steps(kDestroy), expected);
  for (HWND h : {parent, child1, grandchild, child2, owned}) EXPECT_FALSE(IsWindow(h));
}

TEST_F(WindowLifetime, WindowsStayValidDuringTheirOwnDestroyMessages) {
  HWND parent = create_recorder(WS_POPUP, nullptr, 0, 0, 100, 100);
  HWND child = create_recorder(WS_CHILD, parent, 0, 0, 10, 10);
  std::vector<bool> child_alive_at_parent_destroy;
  set_behaviour([&](HWND h, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (h == parent && (msg == WM_DESTROY || msg == WM_NCDESTROY)) {
      // Records whether the child is alive at each of the parent's two destroy messages: alive at
      // WM_DESTROY, already gone at WM_NCDESTROY, while the parent itself stays valid through
      // both.
      child_alive_at_parent_destroy.push_back(IsWindow(child) != FALSE);
      EXPECT_TRUE(IsWindow(parent));
    }
    return std::nullopt;
  });
  DestroyWindow(parent);
  EXPECT_EQ(child_alive_at_parent_destroy, (std::vector<bool>{true, false}));
}

TEST_F(WindowLifetime, DestroyClearsFocusCaptureTimersAndQueuedMessages) {
  HWND top = create_recorder(WS_POPUP | WS_VISIBLE, nullptr, 0, 0, 100, 100);
  HWND child = create_recorder(WS_CHILD | WS_VISIBLE, top, 0, 0, 50, 50);
  SetFocus(child);
  SetCapture(child);
  ASSERT_EQ(GetFocus(), child);
  SetTimer(child, 5, 100, nullptr);
  // The first post is pumped out; the second is still queued when the window is destroyed, to
  // check that it is discarded.
  PostMessageW(child, WM_USER + 1, 0, 0);
  pump();
  PostMessageW(child, WM_USER + 2, 0, 0);
  log().clear();
  ASSERT_TRUE(DestroyWindow(child));
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(log().count(child, WM_KILLFOCUS), 1);
  EXPECT_EQ(log().count(child, WM_CAPTURECHANGED), 1);
  // The clock moves past the timer's 100 period, so a timer that survived destruction would now be
  // due.
  standin::advance_clock(1000);
  MSG m;
  // Neither the queued WM_USER+2 nor any WM_TIMER remains for the destroyed child.
  EXPECT_FALSE(PeekMessageW(&m, nullptr, WM_USER, WM_USER + 10, PM_REMOVE));
  EXPECT_FALSE(PeekMessageW(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
}

TEST_F(WindowLifetime, CloseByDefaultDestroys) {
  HWND h = create_recorder(WS_POPUP, nullptr, 0, 0, 10, 10);
  SendMessageW(h, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(h));
}

namespace {
// g_calls records which layer handled WM_USER, in order: 0 for the behaviour, 1 for inner_proc, 2
// for outer_proc; each *_prev holds the procedure that layer wraps.
std::vector<int> g_calls;
WNDPROC g_inner_prev = nullptr, g_outer_prev = nullptr;
// Adds 10 to whatever the wrapped procedure returned for WM_USER.
LRESULT CALLBACK inner_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_USER) g_calls.push_back(1);
  LRESULT r = CallWindowProcW(g_inner_prev, h, m, w, l);
  return m == WM_USER ? r + 10 : r;
}
// Adds 100 to the inner chain's WM_USER result.
LRESULT CALLBACK outer_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_USER) g_calls.push_back(2);
  LRESULT r = CallWindowProcW(g_outer_prev, h, m, w, l);
  return m == WM_USER ? r + 100 : r;
}
}  // namespace

TEST_F(WindowData, SubclassesChainThroughCallWindowProcAndUnwindInOrder) {
  HWND h = create_recorder(WS_POPUP, nullptr, 0, 0, 10, 10);
  set_behaviour([](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (msg == WM_USER) {
      g_calls.push_back(0);
      return 1;
    }
    return std::nullopt;
  });
  g_calls.clear();
  // SetWindowLongPtrW returns the procedure being replaced: first the recorder's, then inner_proc,
  // which is what outer_proc forwards to.
  g_inner_prev =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(inner_proc)));
  g_outer_prev =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(outer_proc)));
  EXPECT_EQ(g_outer_prev, inner_proc);
  // outer_proc runs first: the behaviour returns 1, inner adds 10, outer adds 100, giving 111 with
  // calls recorded as 2, 1, 0.
  EXPECT_EQ(SendMessageW(h, WM_USER, 0, 0), 111);
  EXPECT_EQ(g_calls, (std::vector<int>{2, 1, 0}));
  // Removing the outer layer restores the inner one.
  SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_outer_prev));
  g_calls.clear();
  // Only inner_proc and the behaviour remain: 1 + 10 = 11.
  EXPECT_EQ(SendMessageW(h, WM_USER, 0, 0), 11);
  EXPECT_EQ(g_calls, (std::vector<int>{1, 0}));
}

TEST_F(WindowTree, ParentOwnerAncestorsAndSiblingsFollowTheirDefinitions) {
  HWND top = create_recorder(WS_OVERLAPPEDWINDOW, nullptr, 0, 0, 300, 300);
  HWND a = create_recorder(WS_CHILD, top, 0, 0, 10, 10, 101);
  HWND b = create_recorder(WS_CHILD, top, 0, 0, 10, 10, 102);
  HWND aa = create_recorder(WS_CHILD, a, 0, 0, 5, 5, 103);
  HWND popup = create_recorder(WS_POPUP, aa, 0, 0, 5, 5);
  // WS_OVERLAPPED without WS_CHILD: top becomes its owner, so GetParent reports null.
  HWND owned_overlapped = create_recorder(WS_OVERLAPPED, top, 0, 0, 5, 5);

  EXPECT_EQ(GetParent(a), top);
  EXPECT_EQ(GetParent(aa), a);
  EXPECT_EQ(GetParent(top), nullptr);
  EXPECT_EQ(GetParent(popup), top) << "a popup's parent is its owner, the root of the window it was given";
  EXPECT_EQ(GetParent(owned_overlapped), nullptr);
  EXPECT_EQ(GetWindow(owned_overlapped, GW_OWNER), top);
  EXPECT_EQ(GetAncestor(aa, GA_ROOT), top);
  EXPECT_EQ(GetAncestor(aa, GA_PARENT), a);
  EXPECT_EQ(GetAncestor(top, GA_PARENT), GetDesktopWindow());
  EXPECT_EQ(GetAncestor(popup, GA_ROOTOWNER), top);
  EXPECT_TRUE(IsChild(top, aa));
  EXPECT_FALSE(IsChild(a, b));
  // The popup is owned, not part of top's child tree.
  EXPECT_FALSE(IsChild(top, popup));

  // Siblings are linked in creation order, a before b.
  EXPECT_EQ(GetWindow(top, GW_CHILD), a) << "children keep creation order";
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
  EXPECT_EQ(GetWindow(b, GW_HWNDPREV), a);
  EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), nullptr);
  EXPECT_EQ(GetWindow(b, GW_HWNDFIRST), a);
  EXPECT_EQ(GetTopWindow(top), a);
  EXPECT_EQ(GetDlgItem(top, 102), b);
  EXPECT_EQ(GetDlgItem(top, 103), nullptr) << "only direct children";
  EXPECT_EQ(GetDlgCtrlID(aa), 103);

  std::vector<HWND> all;
  // Enumeration is depth-first over all descendants, so aa comes after a and before b.
  EnumChildWindows(
      top,
      [](HWND h, LPARAM lp) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&all));
  EXPECT_EQ(all, (std::vector<HWND>{a, aa, b}));
  int visited = 0;
  // Trace: the first call makes 1 < 2 true, the second makes 2 < 2 false, which stops enumeration
  // with visited at 2.
  EnumChildWindows(
      top, [](HWND, LPARAM lp) -> BOOL { return ++*reinterpret_cast<int*>(lp) < 2; },
      reinterpret_cast<LPARAM>(&visited));
  EXPECT_EQ(visited, 2);

  // SetParent returns the previous parent.
  EXPECT_EQ(SetParent(b, a), top);
  EXPECT_EQ(GetParent(b), a);
  EXPECT_EQ(GetWindow(a, GW_CHILD), b) << "a re-parented window goes on top";
  // aa is a's child, so the move is refused and null returned.
  EXPECT_EQ(SetParent(a, aa), nullptr) << "a window cannot move under its own descendant";
}

TEST_F(WindowData, TextLivesInDefWindowProcAndGoesThroughMessages) {
  // The window name passed at creation becomes the window text.
  HWND h = CreateWindowExW(0, recorder_class(), L"Hello", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                           nullptr);
  wchar_t buf[16];
  EXPECT_EQ(GetWindowTextW(h, buf, 16), 5);
  EXPECT_STREQ(buf, L"Hello");
  // A 3-character buffer holds two characters plus the terminator, so the copy is truncated to
  // "He" and 2 is returned.
  EXPECT_EQ(GetWindowTextW(h, buf, 3), 2);
  EXPECT_STREQ(buf, L"He");
  EXPECT_TRUE(SetWindowTextW(h, L"Bonjour"));
  EXPECT_EQ(GetWindowTextLengthW(h), 7);
  // The behaviour answers WM_GETTEXT itself, so GetWindowTextW sees "X" rather than the stored
  // "Bonjour"; the wp > 1 check keeps room for "X" and its terminator.
  set_behaviour([](HWND, UINT msg, WPARAM wp, LPARAM lp) -> std::optional<LRESULT> {
    if (msg == WM_GETTEXT && wp > 1) {
      wcscpy(reinterpret_cast<wchar_t*>(lp), L"X");
      return 1;
    }
    return std::nullopt;
  });
  EXPECT_EQ(GetWindowTextW(h, buf, 16), 1);
  EXPECT_STREQ(buf, L"X");
}

TEST_F(WindowData, LongsAddressExtraBytesAndStylesNotifyTheirChange) {
  // A child with id 42 under a popup created inline.
  HWND h = create_recorder(WS_CHILD, create_recorder(WS_POPUP, nullptr, 0, 0, 10, 10), 0, 0, 5, 5, 42);
  // Extra bytes start at zero, so the previous value is 0; GetWindowLongW then reads the low 32
  // bits, 0x1234567890 giving 0x34567890.
  EXPECT_EQ(SetWindowLongPtrW(h, 8, 0x1234567890LL), 0);
  EXPECT_EQ(GetWindowLongPtrW(h, 8), 0x1234567890LL);
  EXPECT_EQ(GetWindowLongW(h, 8), 0x34567890);
  SetLastError(0);
  // An 8-byte read at offset 9 would reach byte 17.
  EXPECT_EQ(GetWindowLongPtrW(h, 9), 0) << "16 extra bytes end at offset 16";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
  EXPECT_EQ(GetWindowLongPtrW(h, GWLP_ID), 42);
  SetWindowLongPtrW(h, GWLP_USERDATA, 77);
  EXPECT_EQ(GetWindowLongPtrW(h, GWLP_USERDATA), 77);
  log().clear();
  // The previous style, just WS_CHILD, is returned, and the change is announced by
  // WM_STYLECHANGING then WM_STYLECHANGED.
  LONG_PTR old = SetWindowLongPtrW(h, GWL_STYLE, WS_CHILD | WS_BORDER);
  EXPECT_EQ(old, static_cast<LONG_PTR>(WS_CHILD));
  EXPECT_EQ(log().messages(h, {WM_STYLECHANGING, WM_STYLECHANGED}),
            (std::vector<UINT>{WM_STYLECHANGING, WM_STYLECHANGED}));
  EXPECT_EQ(GetWindowLongPtrW(h, GWL_STYLE) & WS_BORDER, static_cast<LONG_PTR>(WS_BORDER));
  EXPECT_TRUE(SetWindowContextHelpId(h, 0x5150));
  EXPECT_EQ(GetWindowContextHelpId(h), 0x5150u);
  // Properties are keyed by string; RemovePropW returns the stored handle and leaves none behind.
  EXPECT_TRUE(SetPropW(h, L"key", reinterpret_cast<HANDLE>(5)));
  EXPECT_EQ(GetPropW(h, L"key"), reinterpret_cast<HANDLE>(5));
  EXPECT_EQ(RemovePropW(h, L"key"), reinterpret_cast<HANDLE>(5));
  EXPECT_EQ(GetPropW(h, L"key"), nullptr);
}

TEST_F(WindowGeometry, FrameStylesShapeTheClientArea) {
  HWND top = create_recorder(WS_OVERLAPPED | WS_CAPTION, nullptr, 100, 50, 300, 200);
  RECT c;
  GetClientRect(top, &c);
  // A captioned window has a dialog frame on each side, so the client is 300 - 2*frame wide and
  // additionally loses the caption height vertically.
  int frame = GetSystemMetrics(SM_CXDLGFRAME);
  EXPECT_EQ(c.right, 300 - 2 * frame);
  EXPECT_EQ(c.bottom, 200 - 2 * frame - GetSystemMetrics(SM_CYCAPTION));
  HWND child = create_recorder(WS_CHILD | WS_BORDER, top, 10, 20, 60, 40);
  GetClientRect(child, &c);
  // WS_BORDER costs one pixel per side: 60 - 2 = 58 and 40 - 2 = 38.
  EXPECT_EQ(c.right, 58);
  EXPECT_EQ(c.bottom, 38);
  POINT p{0, 0};
  ClientToScreen(child, &p);
  // Screen x adds the top window's left 100, its frame, the child's offset 10 and the child's
  // 1-pixel border.
  EXPECT_EQ(p.x, 100 + frame + 10 + 1);
  EXPECT_EQ(p.y, 50 + frame + GetSystemMetrics(SM_CYCAPTION) + 20 + 1);
  RECT w;
  GetWindowRect(child, &w);
  EXPECT_EQ(w.left, p.x - 1);
  POINT q{5, 5};
  MapWindowPoints(child, top, &q, 1);
  // The child's client origin sits at (10+1, 20+1) in top's client area, so (5,5) maps to (16,26).
  EXPECT_EQ(q.x, 16);
  EXPECT_EQ(q.y, 26);
  RECT adj{0, 0, 100, 100};
  AdjustWindowRectEx(&adj, WS_CHILD | WS_BORDER, FALSE, 0);
  // AdjustWindowRectEx grows the rect by the 1-pixel border on each side: -1 to 101.
  EXPECT_EQ(adj.left, -1);
  EXPECT_EQ(adj.right, 101);
}

TEST_F(WindowGeometry, SetWindowPosSendsSizeOnlyWhenTheSizeChanges) {
  HWND top = create_recorder(WS_POPUP | WS_VISIBLE, nullptr, 0, 0, 300, 300);
  HWND child = create_recorder(WS_CHILD | WS_VISIBLE, top, 0, 0, 50, 50);
  log().clear();
  // The size stays 50x50, so only WM_MOVE follows the position messages.
  MoveWindow(child, 10, 10, 50, 50, TRUE);
  EXPECT_EQ(log().messages(child, {WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE}),
            (std::vector<UINT>{WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_MOVE}));
  log().clear();
  // SWP_NOMOVE keeps the left edge at 10, so width 80 puts the right edge at 90.
  SetWindowPos(child, nullptr, 0, 0, 80, 30, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(log().messages(child, {WM_MOVE, WM_SIZE}), (std::vector<UINT>{WM_SIZE}));
  EXPECT_EQ(log().last(child, WM_SIZE)->lp, MAKELPARAM(80, 30));
  RECT r;
  GetWindowRect(child, &r);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.right, 90);
  // A window procedure may change the position while it is being changed.
  set_behaviour([&](HWND h, UINT msg, WPARAM, LPARAM lp) -> std::optional<LRESULT> {
    // Changing cx in WM_WINDOWPOSCHANGING turns the requested width of 100 into 5.
    if (h == child && msg == WM_WINDOWPOSCHANGING) reinterpret_cast<WINDOWPOS*>(lp)->cx = 5;
    return std::nullopt;
  });
  SetWindowPos(child, nullptr, 0, 0, 100, 100, SWP_NOMOVE | SWP_NOZORDER);
  GetWindowRect(child, &r);
  EXPECT_EQ(r.right - r.left, 5);
}

TEST_F(WindowGeometry, DeferredPositionsApplyTogetherAtTheEnd) {
  HWND top = create_recorder(WS_POPUP | WS_VISIBLE, nullptr, 0, 0, 300, 300);
  HWND a = create_recorder(WS_CHILD | WS_VISIBLE, top, 0, 0, 50, 50);
  HWND b = create_recorder(WS_CHILD | WS_VISIBLE, top, 0, 0, 50, 50);
  // Each DeferWindowPos returns the handle to pass on; moves are held until EndDeferWindowPos.
  HDWP d = BeginDeferWindowPos(2);
  d = DeferWindowPos(d, a, nullptr, 100, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  d = DeferWindowPos(d, b, nullptr, 0, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  RECT r;
  GetWindowRect(a, &r);
  EXPECT_EQ(r.left, 0) << "nothing moves before EndDeferWindowPos";
  EXPECT_TRUE(EndDeferWindowPos(d));
  GetWindowRect(a, &r);
  EXPECT_EQ(r.left, 100);
  GetWindowRect(b, &r);
  EXPECT_EQ(r.top, 100);
}

TEST_F(WindowGeometry, PointLookupsFindTheDeepestVisibleWindow) {
  // Screen rects: top (100,100)-(300,300), child (110,110)-(210,210), inner (120,120)-(140,140),
  // hidden (250,250)-(290,290).
  HWND top = create_recorder(WS_POPUP | WS_VISIBLE, nullptr, 100, 100, 200, 200);
  HWND child = create_recorder(WS_CHILD | WS_VISIBLE, top, 10, 10, 100, 100);
  HWND inner = create_recorder(WS_CHILD | WS_VISIBLE, child, 10, 10, 20, 20);
  HWND hidden = create_recorder(WS_CHILD, top, 150, 150, 40, 40);
  // (125,125) is inside inner; (115,115) is in child but outside inner; (260,260) lies in hidden's
  // rect but it is not visible; (5,5) is outside every window.
  EXPECT_EQ(WindowFromPoint(POINT{125, 125}), inner);
  EXPECT_EQ(WindowFromPoint(POINT{115, 115}), child);
  EXPECT_EQ(WindowFromPoint(POINT{260, 260}), top) << "hidden windows are skipped";
  EXPECT_EQ(WindowFromPoint(POINT{5, 5}), nullptr);
  EnableWindow(inner, FALSE);
  EXPECT_EQ(WindowFromPoint(POINT{125, 125}), child) << "a disabled child gives way to its parent";
  // ChildWindowFromPoint takes top's client coordinates: (15,15) falls in child at 10..110, and
  // (160,160) in hidden at 150..190.
  EXPECT_EQ(ChildWindowFromPoint(top, POINT{15, 15}), child);
  EXPECT_EQ(ChildWindowFromPoint(top, POINT{160, 160}), hidden) << "CWP_ALL includes hidden children";
  // Skipping invisible children returns the parent itself, since the point is still within it.
  EXPECT_EQ(ChildWindowFromPointEx(top, POINT{160, 160}, CWP_SKIPINVISIBLE), top);
  // A point outside the parent returns null.
  EXPECT_EQ(ChildWindowFromPoint(top, POINT{500, 500}), nullptr);
}

TEST_F(WindowGeometry, ShowWindowReportsPreviousVisibilityAndMaximizeFillsTheScreen) {
  HWND h = create_recorder(WS_OVERLAPPEDWINDOW, nullptr, 10, 10, 100, 100);
  // ShowWindow returns the previous visibility: false the first time, true the second.
  EXPECT_FALSE(ShowWindow(h, SW_SHOW));
  EXPECT_TRUE(ShowWindow(h, SW_SHOW));
  EXPECT_TRUE(IsWindowVisible(h));
  ShowWindow(h, SW_SHOWMAXIMIZED);
  EXPECT_TRUE(IsZoomed(h));
  RECT r;
  GetWindowRect(h, &r);
  EXPECT_EQ(r.right - r.left, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(log().last(h, WM_SIZE)->wp, static_cast<WPARAM>(SIZE_MAXIMIZED));
  // Restoring returns to the original rect, left 10 and right 110.
  ShowWindow(h, SW_RESTORE);
  EXPECT_FALSE(IsZoomed(h));
  GetWindowRect(h, &r);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.right, 110);
  EXPECT_TRUE(ShowWindow(h, SW_HIDE));
  EXPECT_FALSE(IsWindowVisible(h));
  // Hiding sends WM_SHOWWINDOW with wParam FALSE.
  EXPECT_EQ(log().last(h, WM_SHOWWINDOW)->wp, static_cast<WPARAM>(FALSE));
}

TEST_F(WindowClasses, RegistrationLookupAndOnDemandProviders) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = L"WinTestClassA";
  wc.style = CS_DBLCLKS;
  ATOM atom = RegisterClassExW(&wc);
  ASSERT_NE(atom, 0);
  SetLastError(0);
  // Registering the same class twice fails with ERROR_CLASS_ALREADY_EXISTS.
  EXPECT_EQ(RegisterClassExW(&wc), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
  WNDCLASSEXW info{};
  info.cbSize = sizeof(info);
  EXPECT_TRUE(GetClassInfoExW(nullptr, L"wintestclassa", &info)) << "class names ignore case";
  EXPECT_EQ(info.style, static_cast<UINT>(CS_DBLCLKS));

  HWND h =
      CreateWindowExW(0, MAKEINTATOM(atom), L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  wchar_t name[32];
  // "WinTestClassA" is 13 characters, as first registered.
  EXPECT_EQ(GetClassNameW(h, name, 32), 13);
  EXPECT_STREQ(name, L"WinTestClassA");
  SetLastError(0);
  // A class with a live window cannot be unregistered until that window is destroyed.
  EXPECT_FALSE(UnregisterClassW(L"WinTestClassA", nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_HAS_WINDOWS));
  DestroyWindow(h);
  EXPECT_TRUE(UnregisterClassW(L"WinTestClassA", nullptr));

  SetLastError(0);
  EXPECT_EQ(CreateWindowExW(0, L"WinTestNoSuchClass", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                            nullptr),
            nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));

  int asked = 0;
  // The provider is asked about class names not found; for this name it registers the class on
  // demand. asked stays 1 because the second creation finds the class already registered.
  standin::add_class_provider([&asked](const wchar_t* n) {
    if (wcscmp(n, L"WinTestLazyClass") != 0) return false;
    ++asked;
    WNDCLASSEXW lazy{};
    lazy.cbSize = sizeof(lazy);
    lazy.style = CS_GLOBALCLASS;
    lazy.lpfnWndProc = DefWindowProcW;
    lazy.lpszClassName = L"WinTestLazyClass";
    return RegisterClassExW(&lazy) != 0;
  });
  HWND lazy =
      CreateWindowExW(0, L"WinTestLazyClass", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  EXPECT_NE(lazy, nullptr);
  EXPECT_NE(
      CreateWindowExW(0, L"WinTestLazyClass", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
      nullptr);
  EXPECT_EQ(asked, 1);
}

TEST_F(WindowClasses, CreationHookSeesTheWindowBeforeItsFirstMessage) {
  // Static so the captureless hook lambda, which converts to a plain function pointer, can reach
  // the local vector.
  static std::vector<UINT>* order;
  std::vector<UINT> seen;
  order = &seen;
  HHOOK hook = SetWindowsHookExW(
      WH_CBT,
      [](int code, WPARAM, LPARAM) -> LRESULT {
        // A marker value unlike WM_NCCREATE, recorded when the hook hears of the creation.
        if (code == HCBT_CREATEWND) order->push_back(0xC0DE);
        return 0;
      },
      nullptr, standin::current_thread_id());
  set_behaviour([](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (msg == WM_NCCREATE) order->push_back(msg);
    return std::nullopt;
  });
  create_recorder(WS_POPUP, nullptr, 0, 0, 1, 1);
  // The hook runs before the window's first message, WM_NCCREATE.
  EXPECT_EQ(seen, (std::vector<UINT>{0xC0DE, WM_NCCREATE}));
  EXPECT_TRUE(UnhookWindowsHookEx(hook));
}

// A control and the parent it notifies take turns receiving messages; whichever of the two goes first,
// the one destroyed is never reached again and the other still is.
TEST_F(WindowLifetime, WindowsSentToInTurnStopBeingReachedOnceDestroyed) {
  // First pass destroys the window created first, second pass the one created later.
  for (bool destroy_latest : {false, true}) {
    HWND a = create_recorder(WS_POPUP, nullptr, 0, 0, 10, 10);
    HWND b = create_recorder(WS_POPUP, nullptr, 0, 0, 10, 10);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    for (int i = 0; i < 3; ++i) {
      SendMessageW(a, WM_USER, i, 0);
      SendMessageW(b, WM_USER, i, 0);
    }
    HWND gone = destroy_latest ? b : a;
    HWND kept = destroy_latest ? a : b;
    ASSERT_TRUE(DestroyWindow(gone));
    // Cleared after destruction so the counts below reflect only the sends that follow.
    MessageLog::get().clear();
    SetLastError(0);
    EXPECT_EQ(SendMessageW(gone, WM_USER + 1, 0, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    SendMessageW(kept, WM_USER + 1, 0, 0);
    // A second send to the dead window after reaching the live one still delivers nothing.
    SendMessageW(gone, WM_USER + 1, 0, 0);
    EXPECT_EQ(MessageLog::get().count(gone, WM_USER + 1), 0);
    EXPECT_EQ(MessageLog::get().count(kept, WM_USER + 1), 1);
    DestroyWindow(kept);
  }
}
