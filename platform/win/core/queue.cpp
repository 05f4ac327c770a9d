// Message queues, one per thread. Retrieval order: messages sent from other
// threads (handled, never returned), posted messages, hardware input, WM_QUIT,
// WM_PAINT, WM_TIMER. SendMessageW to a window of another thread queues the
// call on that thread and waits, handling messages sent to the waiting thread
// meanwhile. Blocking loops on the user-interface thread follow the idle rule
// of standin_win.h so that nothing waits forever.
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>

#include "wm_internal.h"

namespace standin {
namespace {

// Keeps one queue per thread. The queue is created on first use, registered by thread id in the
// desktop table so other threads can post or send to it, and torn down with the thread by a
// thread-local holder. peek_internal first runs sent messages, then searches posted messages,
// input, quit, paint and timers in turn; GetMessageW and WaitMessage loop on it and wait between
// tries. Each wait compares an activity counter read before the try with its current value, so a
// wake_queue landing between the try and the wait is not lost. Shared state is guarded by
// wm_mutex, which is released around every window-procedure call.
constexpr int kEscapesBeforeQuit = 64;
// Caps the number of clock jumps in a row made for this thread's timers. Once it is reached, the
// idle step falls through to an Escape press, so timers alone cannot keep the thread idle forever.
constexpr int kMaxIdleClockJumps = 256;
// How long an idle step waits for windows of other threads to cause activity before acting itself.
constexpr auto kOtherThreadsGrace = std::chrono::milliseconds(50);

// Process-wide idle bookkeeping, read and written under wm_mutex. The user-interface thread
// defaults to the process id, which is also the thread id the kernel gives the main thread.
struct IdleState {
  IdleHook hook_;
  // Synthetic Escapes since the last idle-hook success or real input; reaching kEscapesBeforeQuit
  // also queues WM_QUIT and restarts the count, while escapes_total_ keeps counting until
  // reset_idle_state.
  int escapes_in_row_ = 0;
  int escapes_total_ = 0;
  DWORD ui_thread_ = static_cast<DWORD>(getpid());
};

IdleState& idle() {
  // Allocated once and never freed, so it stays usable from destructors of thread-locals and
  // statics that run at exit.
  static IdleState* s = new IdleState;
  return *s;
}

// The same queue as a plain pointer: reading it needs no guard of a thread-local object, and every
// message reads it. Cleared when the holder ends the queue.
thread_local ThreadQueue* t_queue_ptr = nullptr;

// Ends a thread's queue with the thread: its windows go without messages and
// whoever waits on a message sent to it is released with a zero result.
struct QueueHolder {
  std::shared_ptr<ThreadQueue> q_;
  // Windows are destroyed first, without the lock, because destroying runs their procedures. Only
  // then is the queue marked dead, every pending sent message completed with its initial result 0,
  // and the thread's timers and table entry removed.
  ~QueueHolder() {
    // Cleared first so code run while the windows are destroyed takes current_queue's slow path,
    // which still finds q_ and sets the pointer again.
    t_queue_ptr = nullptr;
    if (!q_) return;
    destroy_thread_windows(q_->tid_);
    Lock lock(wm_mutex());
    delete_orphans(q_.get());
    // Waiting senders test this after every wake and return 0.
    q_->alive_ = false;
    for (auto& s : q_->sent_) {
      s->done = true;
      // Notify messages have no waiting sender to wake.
      if (s->sender && !s->notify) s->sender->cv_.notify_all();
    }
    q_->sent_.clear();
    auto& t = desk().timers_;
    t.erase(std::remove_if(t.begin(), t.end(), [&](const Timer& x) { return x.thread == q_->tid_; }),
            t.end());
    desk().queues_.erase(q_->tid_);
    // Every queue is woken, so any thread blocked on a send to this one rechecks alive_.
    wake_all_queues();
    t_queue_ptr = nullptr;  // the windows' last messages may have asked for the queue again
  }
};

thread_local QueueHolder t_queue;

// A range of 0,0 means every message; otherwise min and max are both inclusive. For example, min
// 0x100 and max 0x108 accept 0x108, and any min above max accepts nothing.
bool in_range(UINT msg, UINT min, UINT max) {
  return (min == 0 && max == 0) || (msg >= min && msg <= max);
}

// Handles every message other threads have sent to this one.
void process_sent(ThreadQueue* q) {
  // Each round pops one message under the lock, then calls the procedure without it, because the
  // procedure may itself send, post or wait. Pending orphans of the queue are deleted before each
  // message.
  for (;;) {
    std::shared_ptr<SentMessage> s;
    Window* w;
    {
      Lock lock(wm_mutex());
      if (!q->orphans_.empty()) delete_orphans(q);
      if (q->sent_.empty()) return;
      s = q->sent_.front();
      q->sent_.pop_front();
      w = window_from_handle(s->hwnd);
      // Kept as a stack, so that during nested handling InSendMessageEx and ReplyMessage act on
      // the innermost sent message.
      q->receiving_.push_back(s.get());
    }
    // A handle destroyed after the message was sent yields result 0 without any call.
    LRESULT r = w ? call_window_proc(w, s->msg, s->wparam, s->lparam) : 0;
    Lock lock(wm_mutex());
    q->receiving_.pop_back();
    // done is already set if ReplyMessage ran inside the procedure; the replied result then stands
    // and the return value is dropped.
    if (!s->done) {
      s->result = r;
      s->done = true;
      if (s->sender && !s->notify) s->sender->cv_.notify_all();
    }
  }
}

// Sent messages are handled first on every call, even when nothing is then found. Without
// PM_REMOVE the message stays in place, a pending quit stays set and the paint flag stays set.
bool peek_internal(ThreadQueue* q, MSG* out, HWND filter, UINT min, UINT max, UINT flags) {
  bool remove = (flags & PM_REMOVE) != 0;
  process_sent(q);
  bool found = false;
  {
    Lock lock(wm_mutex());
    for (auto it = q->posted_.begin(); it != q->posted_.end(); ++it)
      if (message_matches(it->msg, filter, min, max)) {
        *out = it->msg;
        // Set on a peek without PM_REMOVE too, so GetMessageExtraInfo reflects the last message
        // seen, not the last one removed.
        q->last_extra_ = it->extra_info;
        if (remove) q->posted_.erase(it);
        found = true;
        break;
      }
  }
  if (!found) found = take_input(q, out, filter, min, max, remove);
  if (!found) {
    Lock lock(wm_mutex());
    // WM_QUIT comes only when no posted or input message matched, and it ignores the window and
    // range filters. It carries the stored exit code in wParam and has a null hwnd. When it is
    // returned, paint is not checked.
    if (q->quit_) {
      *out =
          MSG{nullptr,           WM_QUIT, static_cast<WPARAM>(q->quit_code_), 0, static_cast<DWORD>(now_ms()),
              desk().cursor_pos_};
      if (remove) q->quit_ = false;
      found = true;
    } else if (in_range(WM_PAINT, min, max)) {
      if (Window* w = find_paint_window(q->tid_, filter)) {
        *out = MSG{w->handle_, WM_PAINT, 0, 0, static_cast<DWORD>(now_ms()), desk().cursor_pos_};
        if (remove) w->internal_paint_ = false;
        found = true;
      }
    }
    if (!found && in_range(WM_TIMER, min, max)) found = take_due_timer(q->tid_, filter, remove, out);
  }
  if (!found) return false;
  {
    Lock lock(wm_mutex());
    // Every retrieved message, peeked or removed, sets what GetMessageTime and GetMessagePos
    // return.
    q->last_time_ = out->time;
    q->last_pos_ = out->pt;
    // A non-timer message restarts the clock-jump budget, while timer messages leave it alone;
    // this is what lets kMaxIdleClockJumps end a loop fed only by timers.
    if (out->message != WM_TIMER) q->idle_clock_jumps_ = 0;
  }
  if (has_hooks(WH_GETMESSAGE)) {
    bool handled;
    // The hook receives a pointer to the caller's MSG; handled is not read.
    call_hooks(WH_GETMESSAGE, HC_ACTION, remove ? PM_REMOVE : PM_NOREMOVE, reinterpret_cast<LPARAM>(out),
               &handled);
  }
  return true;
}

// Called with wm_mutex held. Only the desktop window is excluded; any other window of another
// thread counts, whatever its state.
bool other_threads_own_windows(DWORD me) {
  for (auto& [h, w] : desk().windows_)
    if (w->thread_ != me && !is_desktop(w)) return true;
  return false;
}

// One step of the idle rule. Returns after something was done that may have
// made a message available.
void idle_step(ThreadQueue* q, uint64_t seen_activity) {
  // Acts on the first case that applies: the idle hook returns true; activity arrived since
  // seen_activity; activity arrives within kOtherThreadsGrace while other threads own windows; a
  // clock jump to this thread's next timer is still allowed; otherwise an Escape press and
  // release.
  IdleHook hook;
  {
    Lock lock(wm_mutex());
    hook = idle().hook_;
  }
  // The hook is copied under the lock and called without it, so it may post, send or replace the
  // hook.
  if (hook && hook()) {
    Lock lock(wm_mutex());
    idle().escapes_in_row_ = 0;
    q->idle_clock_jumps_ = 0;
    return;
  }
  Lock lock(wm_mutex());
  // Something arrived after the caller's failed peek, so return and let it retry.
  if (q->activity_ != seen_activity) return;
  if (other_threads_own_windows(q->tid_)) {
    // The predicate form returns true on activity and false once the grace period runs out.
    if (q->cv_.wait_for(lock, kOtherThreadsGrace, [&] { return q->activity_ != seen_activity; })) return;
  }
  uint64_t due;
  // Example: with a timer due 500 ms from now and fewer than 256 jumps made, the clock advances
  // 500 ms and the caller retries. A timer that is already due advances the clock by 0.
  if (next_timer_due(q->tid_, &due) && q->idle_clock_jumps_ < kMaxIdleClockJumps) {
    ++q->idle_clock_jumps_;
    uint64_t now = now_ms();
    lock.unlock();
    advance_clock(due > now ? due - now : 0);
    return;
  }
  q->idle_clock_jumps_ = 0;
  ++idle().escapes_in_row_;
  ++idle().escapes_total_;
  // With the limit at 64, the 64th Escape in a row also queues WM_QUIT with code 0 and restarts
  // the count. This way a program that ignores Escape still leaves its GetMessageW loop.
  bool quit = idle().escapes_in_row_ >= kEscapesBeforeQuit;
  if (quit) idle().escapes_in_row_ = 0;
  lock.unlock();
  // Both key events are pushed as input after the lock is released.
  push_key_event(VK_ESCAPE, 0, false, 0, true);
  push_key_event(VK_ESCAPE, 0, true, 0, true);
  if (quit) {
    Lock relock(wm_mutex());
    q->quit_ = true;
    q->quit_code_ = 0;
    wake_queue(q->tid_);
  }
}

// Blocks until something may be retrievable.
void wait_for_activity(ThreadQueue* q, uint64_t seen_activity) {
  // Only the user-interface thread takes idle steps; every other thread blocks until it is woken.
  if (is_ui_thread_now()) {
    idle_step(q, seen_activity);
    return;
  }
  Lock lock(wm_mutex());
  // A pending sent message also ends the wait, so a thread blocked in GetMessageW still answers
  // SendMessageW calls from other threads.
  q->cv_.wait(lock, [&] { return q->activity_ != seen_activity || !q->sent_.empty(); });
}

// Read before a peek and passed to wait_for_activity. A wake between the two changes the counter,
// so the wait returns at once instead of missing it.
uint64_t activity_of(ThreadQueue* q) {
  Lock lock(wm_mutex());
  return q->activity_;
}

// Fails for an invalid handle or when the owning thread has no listed queue, either never created
// or already torn down. Time and cursor position are taken when the message is posted, and the
// extra info is 0.
bool post_to(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Lock lock(wm_mutex());
  Window* w = checked_window(hwnd);
  if (!w) return false;
  auto q = queue_of(w->thread_);
  if (!q) return false;
  q->posted_.push_back(
      QueuedMessage{MSG{hwnd, msg, wp, lp, static_cast<DWORD>(now_ms()), desk().cursor_pos_}, 0});
  wake_queue(w->thread_);
  return true;
}

}  // namespace

namespace {
// The kernel's id of the calling thread, asked once per thread: every message needs it. A forked
// child's thread has a new id, so the child forgets the one it inherited.
thread_local DWORD t_thread_id = 0;
void forget_thread_id_in_child() {
  t_thread_id = 0;
  t_own_window = OwnWindowCache{};  // the parent's windows belong to another thread now
}
// The child handler runs in the child process after every fork.
[[maybe_unused]] const bool g_fork_handler =
    pthread_atfork(nullptr, nullptr, &forget_thread_id_in_child) == 0;
}  // namespace

DWORD current_thread_id() {
  // Zero doubles as "not asked yet"; gettid never returns 0.
  if (t_thread_id == 0) t_thread_id = static_cast<DWORD>(syscall(SYS_gettid));
  return t_thread_id;
}

void set_ui_thread(DWORD tid) {
  Lock lock(wm_mutex());
  // A tid of 0 selects the calling thread.
  idle().ui_thread_ = tid ? tid : current_thread_id();
}

DWORD ui_thread() {
  Lock lock(wm_mutex());
  return idle().ui_thread_;
}

bool is_ui_thread_now() {
  return current_thread_id() == ui_thread();
}

IdleHook set_idle_hook(IdleHook hook) {
  Lock lock(wm_mutex());
  // Returns the previous hook so the caller can restore it.
  IdleHook old = std::move(idle().hook_);
  idle().hook_ = std::move(hook);
  return old;
}

int synthetic_escapes_in_a_row() {
  Lock lock(wm_mutex());
  return idle().escapes_in_row_;
}

int synthetic_escapes_total() {
  Lock lock(wm_mutex());
  return idle().escapes_total_;
}

void reset_idle_state() {
  Lock lock(wm_mutex());
  idle().escapes_in_row_ = 0;
  idle().escapes_total_ = 0;
}

// Resets the Escape count in a row but not the total, and resets the clock-jump budget only if the
// calling thread already has a queue; it never creates one.
void note_real_input() {
  Lock lock(wm_mutex());
  idle().escapes_in_row_ = 0;
  if (auto q = queue_of(current_thread_id())) q->idle_clock_jumps_ = 0;
}

// A thread's queue becomes visible to queue_of only through this call, so other threads can post
// or send to it only after it has made a call that reaches here. After teardown cleared the
// pointer, the slow path sets it again from the holder without creating a new queue.
ThreadQueue* current_queue() {
  if (t_queue_ptr) return t_queue_ptr;
  if (!t_queue.q_) {
    auto q = std::make_shared<ThreadQueue>();
    q->tid_ = current_thread_id();
    Lock lock(wm_mutex());
    desk().queues_[q->tid_] = q;
    t_queue.q_ = q;
  }
  t_queue_ptr = t_queue.q_.get();
  return t_queue_ptr;
}

// Expects wm_mutex to be held, as every caller here does. Returns null for a thread with no queue.
std::shared_ptr<ThreadQueue> queue_of(DWORD tid) {
  auto& qs = desk().queues_;
  auto it = qs.find(tid);
  return it == qs.end() ? nullptr : it->second;
}

void wake_queue(DWORD tid) {
  if (auto q = queue_of(tid)) {
    // Bumping activity_ before notifying lets waiters tell a real wake from a spurious one.
    ++q->activity_;
    q->cv_.notify_all();
  }
}

void wake_all_queues() {
  for (auto& [tid, q] : desk().queues_) {
    ++q->activity_;
    q->cv_.notify_all();
  }
}

bool message_matches(const MSG& m, HWND filter, UINT min, UINT max) {
  if (!in_range(m.message, min, max)) return false;
  if (!filter) return true;
  // (HWND)-1 selects only messages without a window, such as those from PostThreadMessageW.
  if (filter == (HWND)(LONG_PTR)-1) return m.hwnd == nullptr;
  if (m.hwnd == filter) return true;
  Window* f = window_from_handle(filter);
  Window* w = window_from_handle(m.hwnd);
  // A filter window also matches messages for its descendants; a destroyed handle on either side
  // fails the match.
  return f && w && is_descendant(f, w);
}

LRESULT send_message(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  return SendMessageW(hwnd, msg, wp, lp);
}

// Destroys the calling thread's windows that are children of the desktop or the message root. It
// then drops the idle hook, hooks, posted messages, pending quit, the thread's timers, focus,
// activation, capture, input, cursor, caret and system records. Handles are collected under the
// lock and destroyed without it; IsWindow skips ones already destroyed along with an earlier
// window.
void reset_desktop() {
  DWORD me = current_thread_id();
  std::vector<HWND> tops;
  {
    Lock lock(wm_mutex());
    for (Window* root : {desk().desktop_, desk().message_root_})
      for (Window* c : root->children_)
        if (c->thread_ == me) tops.push_back(c->handle_);
  }
  set_idle_hook(nullptr);
  for (HWND h : tops)
    if (IsWindow(h)) DestroyWindow(h);
  clear_hooks();
  {
    Lock lock(wm_mutex());
    ThreadQueue* q = current_queue();
    q->posted_.clear();
    q->quit_ = false;
    q->idle_clock_jumps_ = 0;
    auto& t = desk().timers_;
    t.erase(std::remove_if(t.begin(), t.end(), [&](const Timer& x) { return x.thread == me; }), t.end());
    desk().focus_ = desk().active_ = desk().capture_ = nullptr;
    reset_input_state();
  }
  clear_cursor_and_caret();
  clear_system_state();
}

// SendMessageW for a window looked up in the handle table: broadcasts, the first message to a
// window of this thread, and messages to another thread's window (queued, answered there).
__attribute__((noinline)) LRESULT send_message_looked_up(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // A broadcast goes to each child of the desktop in turn, not to message-only windows, and always
  // returns 1.
  if (hwnd == HWND_BROADCAST) {
    std::vector<HWND> tops;
    {
      Lock lock(wm_mutex());
      for (Window* c : desk().desktop_->children_) tops.push_back(c->handle_);
    }
    for (HWND h : tops)
      if (IsWindow(h)) SendMessageW(h, msg, wp, lp);
    return 1;
  }
  ThreadQueue* me = current_queue();
  Window* w;
  std::shared_ptr<ThreadQueue> target;
  std::shared_ptr<SentMessage> sent;
  {
    Lock lock(wm_mutex());
    w = checked_window(hwnd);
    if (!w) return 0;
    if (w->thread_ == me->tid_) {
      // Remembered so the next SendMessageW to this handle skips the table lookup.
      t_own_window.remember(hwnd, w);
      lock.unlock();
      return call_window_proc(w, msg, wp, lp);
    }
    target = queue_of(w->thread_);
    // A thread with no queue, or a torn-down queue, gets 0 at once.
    if (!target || !target->alive_) return 0;
    // Starts with result 0, not done and not a notify, with this queue as the sender whose cv_ the
    // receiver wakes on reply.
    sent = std::make_shared<SentMessage>(SentMessage{hwnd, msg, wp, lp, 0, false, false, me});
    target->sent_.push_back(sent);
    wake_queue(target->tid_);
  }
  // Returns the result once done, or 0 if the receiver's queue dies. Between checks it handles
  // messages sent to this thread, so two threads sending to each other do not deadlock.
  for (;;) {
    Lock lock(wm_mutex());
    if (sent->done) return sent->result;
    if (!target->alive_) return 0;
    if (!me->sent_.empty()) {
      lock.unlock();
      process_sent(me);
      continue;
    }
    me->cv_.wait(lock);
  }
}

}  // namespace standin

using namespace standin;

extern "C" {

LRESULT WINAPI SendMessageW(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // A window of this thread sent to last: its procedure at once, with hooks observed.
  if (hwnd != nullptr)
    if (Window* w = t_own_window.find(hwnd)) return call_window_proc(w, msg, wp, lp);
  return send_message_looked_up(hwnd, msg, wp, lp);
}

// The flags are ignored. For the same thread the procedure runs at once and no timeout applies.
// Otherwise the timeout counts from when the message is queued, and handling messages sent to this
// thread meanwhile uses up the same time. Returns 1 with the result, or 0 for a bad handle, a dead
// receiver or a timeout; only the timeout sets ERROR_TIMEOUT.
LRESULT WINAPI SendMessageTimeoutW(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT, UINT timeout,
                                   PDWORD_PTR result) {
  ThreadQueue* me = current_queue();
  std::shared_ptr<ThreadQueue> target;
  auto sent = std::make_shared<SentMessage>();
  {
    Lock lock(wm_mutex());
    Window* w = checked_window(hwnd);
    if (!w) return 0;
    if (w->thread_ == me->tid_) {
      lock.unlock();
      LRESULT r = call_window_proc(w, msg, wp, lp);
      if (result) *result = static_cast<DWORD_PTR>(r);
      return 1;
    }
    target = queue_of(w->thread_);
    if (!target || !target->alive_) return 0;
    *sent = SentMessage{hwnd, msg, wp, lp, 0, false, false, me};
    target->sent_.push_back(sent);
    wake_queue(target->tid_);
  }
  // With a timeout of 0 the message is still queued, but the first wait times out at once unless
  // it was answered already.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout);
  for (;;) {
    Lock lock(wm_mutex());
    if (sent->done) {
      if (result) *result = static_cast<DWORD_PTR>(sent->result);
      return 1;
    }
    if (!target->alive_) return 0;
    if (!me->sent_.empty()) {
      lock.unlock();
      process_sent(me);
      continue;
    }
    // done is rechecked, so a reply that lands exactly at the deadline still succeeds.
    if (me->cv_.wait_until(lock, deadline) == std::cv_status::timeout && !sent->done) {
      sent->notify = true;  // the receiver may still run it; nobody waits any more
      SetLastError(ERROR_TIMEOUT);
      return 0;
    }
  }
}

// For another thread's window, the message is queued with no sender and TRUE is returned without
// waiting; the reply wakes nobody.
BOOL WINAPI SendNotifyMessageW(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  ThreadQueue* me = current_queue();
  Lock lock(wm_mutex());
  Window* w = checked_window(hwnd);
  if (!w) return FALSE;
  if (w->thread_ == me->tid_) {
    lock.unlock();
    call_window_proc(w, msg, wp, lp);
    return TRUE;
  }
  auto target = queue_of(w->thread_);
  if (!target) return FALSE;
  auto sent = std::make_shared<SentMessage>(SentMessage{hwnd, msg, wp, lp, 0, false, true, nullptr});
  target->sent_.push_back(sent);
  wake_queue(target->tid_);
  return TRUE;
}

// A null hwnd posts a thread message to the calling thread. A broadcast posts to every child of
// the desktop and returns TRUE even if some of the posts fail.
BOOL WINAPI PostMessageW(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (!hwnd) return PostThreadMessageW(current_thread_id(), msg, wp, lp);
  if (hwnd == HWND_BROADCAST) {
    std::vector<HWND> tops;
    {
      Lock lock(wm_mutex());
      for (Window* c : desk().desktop_->children_) tops.push_back(c->handle_);
    }
    for (HWND h : tops) post_to(h, msg, wp, lp);
    return TRUE;
  }
  current_queue();
  return post_to(hwnd, msg, wp, lp);
}

BOOL WINAPI PostThreadMessageW(DWORD tid, UINT msg, WPARAM wp, LPARAM lp) {
  // Posting to oneself creates the queue if needed; another thread must already have a live queue,
  // else the call fails with ERROR_INVALID_THREAD_ID.
  if (tid == current_thread_id()) current_queue();
  Lock lock(wm_mutex());
  auto q = queue_of(tid);
  if (!q || !q->alive_) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  q->posted_.push_back(
      QueuedMessage{MSG{nullptr, msg, wp, lp, static_cast<DWORD>(now_ms()), desk().cursor_pos_}, 0});
  wake_queue(tid);
  return TRUE;
}

// Sets a flag instead of queueing a message, so WM_QUIT comes after all matching posted and input
// messages; a second call only replaces the code.
void WINAPI PostQuitMessage(int code) {
  ThreadQueue* q = current_queue();
  Lock lock(wm_mutex());
  q->quit_ = true;
  q->quit_code_ = code;
  wake_queue(q->tid_);
}

BOOL WINAPI PeekMessageW(LPMSG msg, HWND hwnd, UINT min, UINT max, UINT flags) {
  if (!msg) return FALSE;
  // (HWND)-1 is the thread-message filter, not a window, so it skips the handle check.
  if (hwnd && hwnd != (HWND)(LONG_PTR)-1 && !IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return peek_internal(current_queue(), msg, hwnd, min, max, flags);
}

BOOL WINAPI GetMessageW(LPMSG msg, HWND hwnd, UINT min, UINT max) {
  if (!msg) return -1;
  if (hwnd && hwnd != (HWND)(LONG_PTR)-1 && !IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  ThreadQueue* q = current_queue();
  for (;;) {
    uint64_t seen = activity_of(q);
    // Returns FALSE for WM_QUIT and TRUE otherwise; -1 comes only from the argument errors above.
    if (peek_internal(q, msg, hwnd, min, max, PM_REMOVE)) return msg->message != WM_QUIT;
    wait_for_activity(q, seen);
  }
}

BOOL WINAPI WaitMessage(void) {
  ThreadQueue* q = current_queue();
  for (;;) {
    uint64_t seen = activity_of(q);
    MSG m;
    // Returns as soon as any message could be peeked without removing it, so a message already
    // waiting ends it at once.
    if (peek_internal(q, &m, nullptr, 0, 0, PM_NOREMOVE)) return TRUE;
    wait_for_activity(q, seen);
  }
}

LRESULT WINAPI DispatchMessageW(const MSG* msg) {
  if (!msg) return 0;
  // A WM_TIMER with a callback in lParam calls that callback instead of a window procedure, once
  // timer_proc_valid accepts it; hwnd may be null.
  if (msg->message == WM_TIMER && msg->lParam) {
    TIMERPROC proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    if (!timer_proc_valid(msg->hwnd, msg->wParam, proc)) return 0;
    proc(msg->hwnd, WM_TIMER, msg->wParam, static_cast<DWORD>(now_ms()));
    return 0;
  }
  // Thread messages have no window and are dropped with result 0.
  if (!msg->hwnd) return 0;
  Window* w;
  {
    Lock lock(wm_mutex());
    w = checked_window(msg->hwnd);
    if (!w) return 0;
    if (w->thread_ != current_thread_id()) {
      SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
      return 0;
    }
  }
  // The procedure is called directly with the lock released; a window without one falls back to
  // DefWindowProcW.
  WNDPROC proc = w->proc_;
  return proc ? proc(msg->hwnd, msg->message, msg->wParam, msg->lParam)
              : DefWindowProcW(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

DWORD WINAPI GetMessagePos(void) {
  ThreadQueue* q = current_queue();
  Lock lock(wm_mutex());
  // x goes in the low 16 bits and y in the high 16 bits, each cut to a WORD; for example (-1, 5)
  // gives 0x0005FFFF.
  return static_cast<DWORD>(MAKELONG(static_cast<WORD>(q->last_pos_.x), static_cast<WORD>(q->last_pos_.y)));
}

LONG WINAPI GetMessageTime(void) {
  ThreadQueue* q = current_queue();
  Lock lock(wm_mutex());
  return static_cast<LONG>(q->last_time_);
}

LPARAM WINAPI GetMessageExtraInfo(void) {
  ThreadQueue* q = current_queue();
  Lock lock(wm_mutex());
  return q->last_extra_;
}

BOOL WINAPI InSendMessage(void) {
  ThreadQueue* q = current_queue();
  Lock lock(wm_mutex());
  // True while handling a message sent from another thread, notify messages included.
  return !q->receiving_.empty();
}

DWORD WINAPI InSendMessageEx(LPVOID) {
  ThreadQueue* q = current_queue();
  Lock lock(wm_mutex());
  if (q->receiving_.empty()) return ISMEX_NOSEND;
  SentMessage* s = q->receiving_.back();
  return (s->notify ? ISMEX_NOTIFY : ISMEX_SEND) | (s->done ? ISMEX_REPLIED : 0);
}

// Answers the innermost sent message early so a waiting sender can go on while the procedure still
// runs; process_sent later drops the procedure's own return value. Returns FALSE when no sent
// message is being handled or it was already answered.
BOOL WINAPI ReplyMessage(LRESULT result) {
  ThreadQueue* q = current_queue();
  Lock lock(wm_mutex());
  if (q->receiving_.empty()) return FALSE;
  SentMessage* s = q->receiving_.back();
  if (s->done) return FALSE;
  s->result = result;
  s->done = true;
  if (s->sender && !s->notify) s->sender->cv_.notify_all();
  return TRUE;
}

DWORD WINAPI GetQueueStatus(UINT flags) {
  ThreadQueue* q = current_queue();
  Lock lock(wm_mutex());
  UINT status = 0;
  // A pending quit counts as a posted message.
  if (!q->posted_.empty() || q->quit_) status |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
  if (!q->sent_.empty()) status |= QS_SENDMESSAGE;
  // The input bits come from the whole desktop input list, whichever thread the input is for.
  for (const RawInput& r : desk().input_)
    status |= r.keyboard ? QS_KEY : (r.mouse_msg == WM_MOUSEMOVE ? QS_MOUSEMOVE : QS_MOUSEBUTTON);
  if (find_paint_window(q->tid_, nullptr)) status |= QS_PAINT;
  uint64_t due;
  // A timer counts only once it is already due.
  if (next_timer_due(q->tid_, &due) && due <= now_ms()) status |= QS_TIMER;
  status &= flags;
  // The low and high words carry the same bits.
  return MAKELONG(status, status);
}

BOOL WINAPI GetInputState(void) {
  return (HIWORD(GetQueueStatus(QS_INPUT)) & QS_INPUT) != 0;
}

}  // extern "C"
