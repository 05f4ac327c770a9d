// Messages and queues: sending across threads, filters, retrieval order,
// timers on the virtual clock and the idle rule of blocking loops.
#include <atomic>
#include <future>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "fixture.h"

using namespace wintest;

namespace {

class MessageQueues : public DesktopTest {};
class CrossThread : public DesktopTest {};
class Timers : public DesktopTest {};
class IdleRule : public DesktopTest {};

std::atomic<DWORD> g_handled_on{0};
std::atomic<bool> g_in_send{false};
std::atomic<HWND> g_main_window{nullptr};

LRESULT CALLBACK worker_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_USER:
      g_handled_on = standin::current_thread_id();
      g_in_send = InSendMessage() != FALSE;
      return static_cast<LRESULT>(wp * 2);
    case WM_USER + 1:
      // While the main thread waits for this answer, ask it something.
      return SendMessageW(g_main_window, WM_USER + 2, 0, 0) + 1;
    case WM_DESTROY:
      PostQuitMessage(3);
      return 0;
    default:
      return DefWindowProcW(h, msg, wp, lp);
  }
}

const wchar_t* worker_class() {
  static bool once = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = worker_proc;
    wc.lpszClassName = L"WinTestWorker";
    return RegisterClassExW(&wc) != 0;
  }();
  (void)once;
  return L"WinTestWorker";
}

// A thread that owns one window and pumps its messages until WM_QUIT.
struct Worker {
  std::promise<HWND> ready;
  std::thread thread;
  int exit_code = -1;
  Worker() {
    thread = std::thread([this] {
      HWND h =
          CreateWindowExW(0, worker_class(), L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
      ready.set_value(h);
      MSG m;
      while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
      exit_code = static_cast<int>(m.wParam);
    });
  }
};

}  // namespace

TEST_F(CrossThread, SendRunsOnTheOwnersThreadWhileTheSenderWaits) {
  Worker worker;
  HWND remote = worker.ready.get_future().get();
  ASSERT_NE(remote, nullptr);
  EXPECT_NE(GetWindowThreadProcessId(remote, nullptr), standin::current_thread_id());
  EXPECT_EQ(SendMessageW(remote, WM_USER, 21, 0), 42);
  EXPECT_EQ(g_handled_on.load(), GetWindowThreadProcessId(remote, nullptr));
  EXPECT_TRUE(g_in_send.load());

  // The sender handles a message sent to it while it waits for its own answer.
  HWND local = create_recorder(WS_POPUP, nullptr, 0, 0, 10, 10);
  g_main_window = local;
  DWORD local_handled_on = 0;
  set_behaviour([&](HWND h, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (h == local && msg == WM_USER + 2) {
      local_handled_on = standin::current_thread_id();
      return 7;
    }
    return std::nullopt;
  });
  EXPECT_EQ(SendMessageW(remote, WM_USER + 1, 0, 0), 8);
  EXPECT_EQ(local_handled_on, standin::current_thread_id());
  EXPECT_FALSE(InSendMessage());

  EXPECT_TRUE(PostMessageW(remote, WM_CLOSE, 0, 0));
  worker.thread.join();
  EXPECT_EQ(worker.exit_code, 3);
  EXPECT_FALSE(IsWindow(remote));
  EXPECT_EQ(SendMessageW(remote, WM_USER, 1, 0), 0) << "a window of an ended thread is gone";
}

// A child window of another thread goes with its parent: its own thread then finds it gone, even
// right after it sent it a message (which the thread remembers to find it quickly).
TEST_F(CrossThread, AChildOfAnotherThreadGoneWithItsParentIsGoneForItsThreadToo) {
  static bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = [](HWND h, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
      return msg == WM_USER ? static_cast<LRESULT>(wp + 1) : DefWindowProcW(h, msg, wp, lp);
    };
    wc.lpszClassName = L"WinTestPlainChild";
    return RegisterClassExW(&wc) != 0;
  }();
  ASSERT_TRUE(registered);
  HWND parent = create_recorder(WS_POPUP, nullptr, 0, 0, 50, 50);
  std::atomic<HWND> child{nullptr};
  std::atomic<DWORD> tid{0};
  std::atomic<int> alive{-1};
  std::atomic<LRESULT> answer{-1};
  std::thread worker([&] {
    HWND made = CreateWindowExW(0, L"WinTestPlainChild", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent,
                                nullptr, nullptr, nullptr);
    EXPECT_EQ(SendMessageW(made, WM_USER, 1, 0), 2);  // remembered by this thread
    tid = standin::current_thread_id();
    child = made;
    // The child's last messages, sent from the main thread, arrive while this thread waits.
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0 && m.message != WM_APP) DispatchMessageW(&m);
    answer = SendMessageW(made, WM_USER, 5, 0);
    alive = IsWindow(made) != FALSE ? 1 : 0;
  });
  // The parent hears of its child's creation while the worker waits for it.
  while (child.load() == nullptr) {
    pump();
    std::this_thread::yield();
  }
  EXPECT_TRUE(DestroyWindow(parent));
  PostThreadMessageW(tid, WM_APP, 0, 0);
  worker.join();
  EXPECT_EQ(alive.load(), 0);
  EXPECT_EQ(answer.load(), 0);
  EXPECT_FALSE(IsWindow(child.load()));
}

TEST_F(CrossThread, NotifyMessagesFromOtherThreadsAreHandledBeforePostedOnes) {
  HWND h = create_recorder(WS_POPUP, nullptr, 0, 0, 10, 10);
  PostMessageW(h, WM_USER + 1, 0, 0);
  std::thread([h] { SendNotifyMessageW(h, WM_USER + 2, 0, 0); }).join();
  MSG m;
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 1));
  EXPECT_EQ(log().count(h, WM_USER + 2), 1)
      << "the sent message ran inside PeekMessageW and was not returned";
}

TEST_F(MessageQueues, PeekFiltersByWindowFamilyThreadMessagesAndRange) {
  HWND a = create_recorder(WS_POPUP, nullptr, 0, 0, 10, 10);
  HWND a_child = create_recorder(WS_CHILD, a, 0, 0, 5, 5);
  HWND b = create_recorder(WS_POPUP, nullptr, 0, 0, 10, 10);
  pump();
  PostMessageW(b, WM_USER + 1, 0, 0);
  PostMessageW(a_child, WM_USER + 2, 0, 0);
  PostThreadMessageW(standin::current_thread_id(), WM_USER + 3, 0, 0);
  PostMessageW(a, WM_USER + 4, 0, 0);
  MSG m;
  ASSERT_TRUE(PeekMessageW(&m, a, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.hwnd, a_child) << "a window filter takes its children's messages too";
  ASSERT_TRUE(PeekMessageW(&m, a, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 2)) << "PM_NOREMOVE left it in place";
  ASSERT_TRUE(PeekMessageW(&m, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 3));
  EXPECT_EQ(m.hwnd, nullptr);
  EXPECT_FALSE(PeekMessageW(&m, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE));
  ASSERT_TRUE(PeekMessageW(&m, nullptr, WM_USER + 4, WM_USER + 10, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 4)) << "the range skips the earlier WM_USER+1";
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 1));
  EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessageQueues, PostedComeBeforeInputBeforePaintBeforeTimers) {
  HWND h = create_recorder(WS_POPUP | WS_VISIBLE, nullptr, 0, 0, 50, 50);
  SetFocus(h);
  SetTimer(h, 1, 10, nullptr);
  standin::advance_clock(10);
  tap('A');
  PostMessageW(h, WM_USER, 0, 0);
  std::vector<UINT> order;
  MSG m;
  while (order.size() < 10 && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    order.push_back(m.message);
    if (m.message == WM_PAINT) ValidateRect(m.hwnd, nullptr);
  }
  EXPECT_EQ(order, (std::vector<UINT>{WM_USER, WM_KEYDOWN, WM_KEYUP, WM_PAINT, WM_TIMER}));
}

TEST_F(MessageQueues, QuitComesAfterPostedMessagesWithItsExitCode) {
  HWND h = create_recorder(WS_POPUP, nullptr, 0, 0, 10, 10);
  PostQuitMessage(9);
  PostMessageW(h, WM_USER, 0, 0);
  MSG m;
  ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER));
  EXPECT_FALSE(GetMessageW(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(m.wParam, 9u);
}

TEST_F(MessageQueues, MessagePositionAndTimeComeFromTheLastRetrievedMessage) {
  HWND h = create_recorder(WS_POPUP | WS_VISIBLE, nullptr, 0, 0, 200, 200);
  pump();
  mouse_move(30, 40);
  DWORD t = GetTickCount();
  standin::advance_clock(500);
  MSG m;
  ASSERT_TRUE(PeekMessageW(&m, h, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE));
  EXPECT_EQ(GET_X_LPARAM(GetMessagePos()), 30);
  EXPECT_EQ(GET_Y_LPARAM(GetMessagePos()), 40);
  EXPECT_EQ(static_cast<DWORD>(GetMessageTime()), t);
}

TEST_F(Timers, FireOnTheVirtualClockOncePerRetrievalUntilKilled) {
  HWND h = create_recorder(WS_POPUP, nullptr, 0, 0, 10, 10);
  ASSERT_EQ(SetTimer(h, 7, 100, nullptr), 7u);
  MSG m;
  standin::advance_clock(99);
  EXPECT_FALSE(PeekMessageW(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
  standin::advance_clock(1);
  ASSERT_TRUE(PeekMessageW(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
  EXPECT_EQ(m.hwnd, h);
  EXPECT_EQ(m.wParam, 7u);
  standin::advance_clock(1000);
  int fired = 0;
  while (PeekMessageW(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) ++fired;
  EXPECT_EQ(fired, 1) << "missed periods do not pile up";
  EXPECT_TRUE(KillTimer(h, 7));
  standin::advance_clock(1000);
  EXPECT_FALSE(PeekMessageW(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
  EXPECT_FALSE(KillTimer(h, 7));
}

namespace {
std::vector<UINT_PTR> g_timer_ids;
void CALLBACK on_timer(HWND, UINT msg, UINT_PTR id, DWORD) {
  if (msg == WM_TIMER) g_timer_ids.push_back(id);
}
}  // namespace

TEST_F(Timers, ThreadTimersCallTheirProcedureFromDispatch) {
  g_timer_ids.clear();
  UINT_PTR id = SetTimer(nullptr, 0, 50, on_timer);
  ASSERT_NE(id, 0u);
  DWORD before = GetTickCount();
  standin::advance_clock(50);
  EXPECT_EQ(GetTickCount() - before, 50u);
  EXPECT_EQ(pump(), 1);
  EXPECT_EQ(g_timer_ids, (std::vector<UINT_PTR>{id}));
  KillTimer(nullptr, id);
}

TEST_F(IdleRule, BlockingLoopJumpsTheClockToTheNextTimer) {
  HWND h = create_recorder(WS_POPUP, nullptr, 0, 0, 10, 10);
  SetTimer(h, 1, 5000, nullptr);
  uint64_t before = standin::now_ms();
  MSG m;
  ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_TIMER));
  EXPECT_GE(standin::now_ms() - before, 5000u);
  EXPECT_EQ(standin::synthetic_escapes_total(), 0);
}

TEST_F(IdleRule, EmptyLoopGetsEscapesAtTheFocusThenQuit) {
  HWND h = create_recorder(WS_POPUP | WS_VISIBLE, nullptr, 0, 0, 10, 10);
  SetFocus(h);
  int escapes = 0;
  set_behaviour([&](HWND, UINT msg, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
    if (msg == WM_KEYDOWN && wp == VK_ESCAPE) ++escapes;
    return std::nullopt;
  });
  MSG m;
  int guard = 0;
  while (GetMessageW(&m, nullptr, 0, 0) && ++guard < 100000) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(escapes, 64);
  EXPECT_EQ(standin::synthetic_escapes_total(), 64);
}

TEST_F(IdleRule, ALoopThatEndsOnEscapeEndsAfterOne) {
  HWND h = create_recorder(WS_POPUP | WS_VISIBLE, nullptr, 0, 0, 10, 10);
  SetFocus(h);
  bool done = false;
  set_behaviour([&](HWND, UINT msg, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
    if (msg == WM_KEYDOWN && wp == VK_ESCAPE) done = true;
    return std::nullopt;
  });
  MSG m;
  while (!done && GetMessageW(&m, nullptr, 0, 0)) DispatchMessageW(&m);
  EXPECT_TRUE(done);
  EXPECT_EQ(standin::synthetic_escapes_total(), 1);
}

TEST_F(IdleRule, IdleHookInputComesBeforeAnyEscape) {
  HWND h = create_recorder(WS_POPUP | WS_VISIBLE, nullptr, 0, 0, 10, 10);
  SetFocus(h);
  pump();
  int calls = 0;
  standin::set_idle_hook([&] {
    if (calls++ > 0) return false;
    tap('Q');
    return true;
  });
  MSG m;
  ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_KEYDOWN));
  EXPECT_EQ(m.wParam, static_cast<WPARAM>('Q'));
  EXPECT_EQ(standin::synthetic_escapes_total(), 0);
  standin::set_idle_hook(nullptr);
}

// --- Sends on the window's own thread -------------------------------------------------------------

namespace {

class SameThreadSends : public DesktopTest {};

std::vector<UINT>* g_hooked = nullptr;

LRESULT CALLBACK record_callwndproc(int code, WPARAM wp, LPARAM lp) {
  if (code == HC_ACTION && g_hooked != nullptr)
    g_hooked->push_back(reinterpret_cast<CWPSTRUCT*>(lp)->message);
  return CallNextHookEx(nullptr, code, wp, lp);
}

}  // namespace

TEST_F(SameThreadSends, AHookSetBetweenSendsSeesOnlyTheSendsWhileItIsSet) {
  HWND w = create_recorder(WS_POPUP, nullptr, 0, 0, 10, 10);
  std::vector<UINT> hooked;
  g_hooked = &hooked;
  SendMessageW(w, WM_USER + 10, 0, 0);  // no hook yet
  HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, record_callwndproc, nullptr, GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  SendMessageW(w, WM_USER + 11, 0, 0);
  ASSERT_TRUE(UnhookWindowsHookEx(hook));
  SendMessageW(w, WM_USER + 12, 0, 0);
  // A hook of all threads counts as well, and leaves with the desktop's reset.
  SetWindowsHookExW(WH_CALLWNDPROC, record_callwndproc, nullptr, 0);
  SendMessageW(w, WM_USER + 13, 0, 0);
  EXPECT_EQ(hooked, (std::vector<UINT>{WM_USER + 11, WM_USER + 13}));
  standin::reset_desktop();
  w = create_recorder(WS_POPUP, nullptr, 0, 0, 10, 10);
  hooked.clear();
  SendMessageW(w, WM_USER + 14, 0, 0);
  g_hooked = nullptr;
  EXPECT_TRUE(hooked.empty());
  EXPECT_EQ(log().count(w, WM_USER + 14), 1);
}

TEST_F(SameThreadSends, TheHookChainStaysWholeWhenOneOfSeveralHooksLeaves) {
  HWND w = create_recorder(WS_POPUP, nullptr, 0, 0, 10, 10);
  std::vector<UINT> hooked;
  g_hooked = &hooked;
  HHOOK first = SetWindowsHookExW(WH_CALLWNDPROC, record_callwndproc, nullptr, GetCurrentThreadId());
  HHOOK second = SetWindowsHookExW(
      WH_CBT, [](int, WPARAM, LPARAM) -> LRESULT { return 0; }, nullptr, 0);
  ASSERT_TRUE(UnhookWindowsHookEx(second));
  SendMessageW(w, WM_USER + 20, 0, 0);
  ASSERT_TRUE(UnhookWindowsHookEx(first));
  SendMessageW(w, WM_USER + 21, 0, 0);
  g_hooked = nullptr;
  EXPECT_EQ(hooked, (std::vector<UINT>{WM_USER + 20}));
}

TEST_F(SameThreadSends, ADestroyedWindowIsForgottenAtOnce) {
  HWND first = create_recorder(WS_POPUP, nullptr, 0, 0, 10, 10);
  HWND second = create_recorder(WS_POPUP, nullptr, 0, 0, 10, 10);
  SendMessageW(first, WM_USER + 30, 0, 0);
  ASSERT_TRUE(DestroyWindow(first));
  SetLastError(0);
  EXPECT_EQ(SendMessageW(first, WM_USER + 31, 0, 0), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_FALSE(IsWindow(first));
  EXPECT_EQ(log().count(first, WM_USER + 31), 0);
  // The other window, looked up after, still answers.
  SendMessageW(second, WM_USER + 32, 0, 0);
  EXPECT_EQ(log().count(second, WM_USER + 32), 1);
  EXPECT_TRUE(IsWindow(second));
}

TEST_F(SameThreadSends, EachThreadAndAForkedChildHaveTheirOwnThreadId) {
  const DWORD mine = GetCurrentThreadId();
  EXPECT_EQ(mine, standin::current_thread_id());
  DWORD other = 0;
  std::thread([&] { other = GetCurrentThreadId(); }).join();
  EXPECT_NE(other, 0u);
  EXPECT_NE(other, mine);
  EXPECT_EQ(GetCurrentThreadId(), mine);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The only thread of the child is its main thread: its id is the child's process id.
    _exit(GetCurrentThreadId() == static_cast<DWORD>(getpid()) && GetCurrentThreadId() != mine ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
