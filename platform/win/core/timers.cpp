// The virtual clock and timers. A timer does not queue messages: when a loop
// looks for messages and a timer of its thread is due, it yields one WM_TIMER
// however many periods have passed, and the next period starts then.
#include <algorithm>
#include <atomic>

#include "wm_internal.h"

namespace standin {
namespace {
// The clock starts at 10000 ms and moves only when advance_clock adds to it, so all times, due
// times and tick counts come from this counter.
std::atomic<uint64_t> g_clock{10000};
// SetTimer raises any shorter requested period to this value.
constexpr UINT kMinimumElapse = 10;  // USER_TIMER_MINIMUM
}  // namespace

uint64_t now_ms() {
  return g_clock.load();
}

// The time is added before the queues are woken, so every loop that wakes up already sees the new
// time when it rechecks its timers.
void advance_clock(uint64_t ms) {
  g_clock.fetch_add(ms);
  Lock lock(wm_mutex());
  wake_all_queues();
}

// free_window calls this with the window-manager lock held; it removes every timer of the window,
// whatever thread set it.
void kill_window_timers(HWND hwnd) {
  auto& t = desk().timers_;
  t.erase(std::remove_if(t.begin(), t.end(), [&](const Timer& x) { return x.hwnd == hwnd; }), t.end());
}

// Finds the earliest due time among the thread's timers, including ones already overdue, so a
// waiting loop can tell how long to sleep; with no timers it returns false and leaves *due as it
// was.
bool next_timer_due(DWORD tid, uint64_t* due) {
  bool found = false;
  for (const Timer& t : desk().timers_) {
    if (t.thread != tid) continue;
    if (!found || t.due < *due) *due = t.due;
    found = true;
  }
  return found;
}

// Of the thread's timers that are already due, picks the one with the earliest due time. A filter
// of (HWND)-1 accepts only thread timers, a null filter accepts all, and any other filter accepts
// timers of that window or its descendants.
bool take_due_timer(DWORD tid, HWND filter, bool remove, MSG* out) {
  uint64_t now = now_ms();
  Timer* best = nullptr;
  for (Timer& t : desk().timers_) {
    if (t.thread != tid || t.due > now) continue;
    if (filter == (HWND)(LONG_PTR)-1 && t.hwnd) continue;
    if (filter && filter != (HWND)(LONG_PTR)-1) {
      Window* w = window_from_handle(t.hwnd);
      Window* f = window_from_handle(filter);
      // A timer whose window is gone, or a filter handle that no longer resolves, means the timer
      // is skipped.
      if (!w || !f || !(w == f || is_descendant(f, w))) continue;
    }
    if (!best || t.due < best->due) best = &t;
  }
  if (!best) return false;
  out->hwnd = best->hwnd;
  out->message = WM_TIMER;
  out->wParam = best->id;
  // The callback travels in lParam; timer_proc_valid checks a (hwnd, id, proc) triple against the
  // live timers.
  out->lParam = reinterpret_cast<LPARAM>(best->proc);
  out->time = static_cast<DWORD>(now);
  out->pt = desk().cursor_pos_;
  // Only a removing take restarts the period, counted from now: with elapse 100 and due 10100,
  // taking it at 10350 makes it due at 10450, so the missed periods give one message. A peek
  // leaves it due.
  if (remove) best->due = now + best->elapse;
  return true;
}

bool timer_proc_valid(HWND hwnd, UINT_PTR id, TIMERPROC proc) {
  Lock lock(wm_mutex());
  for (const Timer& t : desk().timers_)
    if (t.hwnd == hwnd && t.id == id && t.proc == proc) return true;
  return false;
}

}  // namespace standin

using namespace standin;

extern "C" {

UINT_PTR WINAPI SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  Lock lock(wm_mutex());
  DWORD thread = current_thread_id();
  if (hwnd) {
    Window* w = checked_window(hwnd);
    if (!w) return 0;
    if (w->thread_ != thread) {
      SetLastError(ERROR_ACCESS_DENIED);
      return 0;
    }
  }
  // Clamps the period to [10, 0x7FFFFFFF] ms, so an elapse of 0 becomes 10.
  elapse = std::max(elapse, kMinimumElapse);
  if (elapse > 0x7FFFFFFF) elapse = 0x7FFFFFFF;
  auto& timers = desk().timers_;
  uint64_t due = now_ms() + elapse;
  if (!hwnd) {
    // Thread timers get an identifier of their own unless an existing one is named.
    for (Timer& t : timers)
      if (!t.hwnd && t.id == id && t.thread == thread && id != 0) {
        t.elapse = elapse;
        t.proc = proc;
        t.due = due;
        return id;
      }
    UINT_PTR new_id;
    bool used;
    do {
      // Ids come from a counter; an id held by any thread timer is skipped, and so is 0 after the
      // counter wraps, because 0 is the failure return.
      new_id = ++desk().next_thread_timer_;
      used = false;
      for (const Timer& t : timers)
        if (!t.hwnd && t.id == new_id) used = true;
    } while (used || new_id == 0);
    timers.push_back(Timer{nullptr, new_id, thread, elapse, proc, due});
    return new_id;
  }
  // Window timers are keyed by (hwnd, id); setting an existing pair again replaces its callback
  // and period in place.
  for (Timer& t : timers)
    if (t.hwnd == hwnd && t.id == id) {
      t.elapse = elapse;
      t.proc = proc;
      t.due = due;
      // An id of 0 is stored as 0 but reported as 1, so the caller does not read it as failure.
      return id ? id : 1;
    }
  timers.push_back(Timer{hwnd, id, thread, elapse, proc, due});
  return id ? id : 1;
}

BOOL WINAPI KillTimer(HWND hwnd, UINT_PTR id) {
  Lock lock(wm_mutex());
  auto& t = desk().timers_;
  auto it = std::find_if(t.begin(), t.end(), [&](const Timer& x) {
    // A thread timer can be killed only from the thread that owns it; any thread can kill a window
    // timer.
    return x.hwnd == hwnd && x.id == id && (hwnd || x.thread == current_thread_id());
  });
  if (it == t.end()) {
    // The error code tells a dead window handle apart from an unknown id.
    if (hwnd && !window_from_handle(hwnd))
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    else
      SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  t.erase(it);
  return TRUE;
}

DWORD WINAPI GetTickCount(void) {
  // Truncating to 32 bits wraps the count every 2^32 ms.
  return static_cast<DWORD>(now_ms());
}
ULONGLONG WINAPI GetTickCount64(void) {
  return now_ms();
}
DWORD WINAPI timeGetTime(void) {
  return static_cast<DWORD>(now_ms());
}

}  // extern "C"
