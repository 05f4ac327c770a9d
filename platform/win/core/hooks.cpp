// Hooks: chains per type, newest first. A hook set for thread 0 applies to
// every thread of the process.
#include <atomic>

#include "wm_internal.h"

namespace standin {

// Total number of installed hooks. recount_hooks stores it with a release store after every change
// to the chain, so it can be read without taking wm_mutex().
std::atomic<int> g_hook_count{0};
// One counter per hook type, indexed by type - WH_MSGFILTER for the types that SetWindowsHookExW
// accepts.
std::atomic<int> g_hook_type_count[kHookTypes];

namespace {

// Called under wm_mutex() after the chains changed.
void recount_hooks() {
  const auto& hooks = desk().hooks_;
  int counts[kHookTypes] = {};
  // The counts are rebuilt from the whole chain on each call rather than adjusted by the change.
  for (const Hook& h : hooks) ++counts[h.type - WH_MSGFILTER];
  for (int t = 0; t < kHookTypes; ++t) g_hook_type_count[t].store(counts[t], std::memory_order_release);
  g_hook_count.store(static_cast<int>(hooks.size()), std::memory_order_release);
}

bool applies(const Hook& h, int type, DWORD tid) {
  return h.type == type && (h.thread == 0 || h.thread == tid);
}

// The hook after `after` in the chain of `type` (the first one if `after` is null).
bool next_hook(int type, HHOOK after, Hook* out) {
  Lock lock(wm_mutex());
  auto& hooks = desk().hooks_;
  DWORD tid = current_thread_id();
  // SetWindowsHookExW appends with push_back, so the newest hook is at the back and the walk runs
  // from the end toward the front.
  int i = static_cast<int>(hooks.size()) - 1;
  if (after) {
    for (; i >= 0 && hooks[i].handle != after; --i) {
    }
    // A handle that is no longer in the chain, for example one unhooked during the call, has no
    // next hook.
    if (i < 0) return false;
    --i;
  }
  // Example: for the chain [A type 2, B type 3, C type 2] with after = C, i stops at 2 and then
  // becomes 1. B is skipped for its type, and A is returned.
  for (; i >= 0; --i)
    if (applies(hooks[i], type, tid)) {
      *out = hooks[i];
      return true;
    }
  return false;
}

}  // namespace

bool any_hook_applies(int type) {
  Lock lock(wm_mutex());
  DWORD tid = current_thread_id();
  for (const Hook& h : desk().hooks_)
    if (applies(h, type, tid)) return true;
  return false;
}

LRESULT call_hooks(int type, int code, WPARAM wp, LPARAM lp, bool* handled) {
  Hook h;
  *handled = next_hook(type, nullptr, &h);
  if (!*handled) return 0;
  // Only the newest applicable hook is called, with wm_mutex() already released by next_hook.
  // Older hooks run only if its proc calls CallNextHookEx.
  return h.proc(code, wp, lp);
}

void clear_hooks() {
  Lock lock(wm_mutex());
  desk().hooks_.clear();
  recount_hooks();
}

}  // namespace standin

using namespace standin;

extern "C" {

HHOOK WINAPI SetWindowsHookExW(int type, HOOKPROC proc, HINSTANCE, DWORD tid) {
  if (!proc || type < WH_MSGFILTER || type > WH_CALLWNDPROCRET) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Lock lock(wm_mutex());
  // Each new handle is the counter advanced by 4. Handles are not reused while the counter does
  // not wrap.
  HHOOK h = reinterpret_cast<HHOOK>(desk().next_hook_ += 4);
  desk().hooks_.push_back(Hook{h, type, proc, tid});
  recount_hooks();
  return h;
}

BOOL WINAPI UnhookWindowsHookEx(HHOOK hhk) {
  Lock lock(wm_mutex());
  auto& hooks = desk().hooks_;
  for (auto it = hooks.begin(); it != hooks.end(); ++it)
    if (it->handle == hhk) {
      hooks.erase(it);
      recount_hooks();
      return TRUE;
    }
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

LRESULT WINAPI CallNextHookEx(HHOOK hhk, int code, WPARAM wp, LPARAM lp) {
  int type;
  {
    Lock lock(wm_mutex());
    auto& hooks = desk().hooks_;
    auto it = std::find_if(hooks.begin(), hooks.end(), [&](const Hook& h) { return h.handle == hhk; });
    // An unknown handle ends the chain with 0.
    if (it == hooks.end()) return 0;
    type = it->type;
  }
  Hook next;
  // The lock is dropped before next_hook takes it again. If hhk is unhooked in between, next_hook
  // fails and 0 is returned.
  if (!next_hook(type, hhk, &next)) return 0;
  return next.proc(code, wp, lp);
}

BOOL WINAPI CallMsgFilterW(LPMSG msg, int code) {
  bool handled;
  // The message goes in lParam. The result is TRUE only when a hook ran and returned nonzero.
  return call_hooks(WH_MSGFILTER, code, 0, reinterpret_cast<LPARAM>(msg), &handled) != 0;
}

}  // extern "C"
