// Keyboard focus, activation, mouse capture and the enabled state. There is
// one desktop and one person at it, so these are kept once for the process.
#include "wm_internal.h"

namespace standin {

void activate_window(HWND hwnd, bool by_mouse) {
  HWND old;
  {
    Lock lock(wm_mutex());
    Window* w = hwnd ? window_from_handle(hwnd) : nullptr;
    if (hwnd && !w) return;
    if (w) hwnd = root_of(w)->handle_;
    old = desk().active_;
    if (old == hwnd) return;
  }
  if (has_hooks(WH_CBT) && hwnd) {
    CBTACTIVATESTRUCT cas{by_mouse, old};
    bool handled;
    if (call_hooks(WH_CBT, HCBT_ACTIVATE, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(&cas),
                   &handled))
      return;
  }
  if (old && IsWindow(old)) {
    send_message(old, WM_NCACTIVATE, FALSE, 0);
    send_message(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(old)), reinterpret_cast<LPARAM>(hwnd));
  }
  {
    Lock lock(wm_mutex());
    if (hwnd && !window_from_handle(hwnd)) hwnd = nullptr;
    desk().active_ = hwnd;
  }
  if (!hwnd) {
    SetFocus(nullptr);
    return;
  }
  SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  send_message(hwnd, WM_NCACTIVATE, TRUE, 0);
  send_message(hwnd, WM_ACTIVATE, MAKEWPARAM(by_mouse ? WA_CLICKACTIVE : WA_ACTIVE, IsIconic(hwnd)),
               reinterpret_cast<LPARAM>(old));
}

// A window about to be destroyed gives up the capture, the focus and the
// activation (to its owner when it has a usable one).
void window_destroyed_state(Window* w) {
  HWND capture = nullptr, focus = nullptr, activate_owner = nullptr;
  bool was_active = false;
  HWND hwnd;
  {
    Lock lock(wm_mutex());
    Desktop& d = desk();
    hwnd = w->handle_;
    Window* c = window_from_handle(d.capture_);
    if (c && (c == w || is_descendant(w, c))) capture = d.capture_;
    Window* f = window_from_handle(d.focus_);
    if (f && (f == w || is_descendant(w, f))) focus = d.focus_;
    if (d.active_ == hwnd) {
      was_active = true;
      if (w->owner_ && (w->owner_->style_ & WS_VISIBLE) && !(w->owner_->style_ & WS_DISABLED))
        activate_owner = w->owner_->handle_;
    }
  }
  if (capture) ReleaseCapture();
  if (was_active) {
    activate_window(activate_owner, false);
  }
  {
    Lock lock(wm_mutex());
    Window* f = window_from_handle(desk().focus_);
    focus = (f && (f == w || is_descendant(w, f))) ? desk().focus_ : nullptr;
    if (focus) desk().focus_ = nullptr;
  }
  if (focus) send_message(focus, WM_KILLFOCUS, 0, 0);
  (void)hwnd;
}

}  // namespace standin

using namespace standin;

extern "C" {

HWND WINAPI SetFocus(HWND hwnd) {
  HWND old;
  HWND root = nullptr;
  {
    Lock lock(wm_mutex());
    old = desk().focus_;
    if (hwnd) {
      Window* w = checked_window(hwnd);
      if (!w) return nullptr;
      if (is_desktop(w)) return nullptr;
      root = root_of(w)->handle_;
    }
  }
  if (hwnd == old) return old;
  if (has_hooks(WH_CBT)) {
    bool handled;
    if (call_hooks(WH_CBT, HCBT_SETFOCUS, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(old),
                   &handled))
      return nullptr;
  }
  if (root) {
    HWND active;
    {
      Lock lock(wm_mutex());
      active = desk().active_;
    }
    if (active != root) {
      activate_window(root, false);
      Lock lock(wm_mutex());
      if (!window_from_handle(hwnd)) return nullptr;
      old = desk().focus_;
      if (old == hwnd) return old;
    }
  }
  {
    Lock lock(wm_mutex());
    desk().focus_ = hwnd;
  }
  if (old && IsWindow(old)) send_message(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  {
    Lock lock(wm_mutex());
    // The window may have moved the focus elsewhere while it was losing it.
    if (desk().focus_ != hwnd) return old;
  }
  if (hwnd && IsWindow(hwnd)) send_message(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

HWND WINAPI GetFocus(void) {
  Lock lock(wm_mutex());
  return desk().focus_;
}

HWND WINAPI SetActiveWindow(HWND hwnd) {
  HWND old;
  {
    Lock lock(wm_mutex());
    old = desk().active_;
    if (hwnd && !checked_window(hwnd)) return nullptr;
  }
  activate_window(hwnd, false);
  return old;
}

HWND WINAPI GetActiveWindow(void) {
  Lock lock(wm_mutex());
  return desk().active_;
}

BOOL WINAPI SetForegroundWindow(HWND hwnd) {
  if (!IsWindow(hwnd)) return FALSE;
  activate_window(hwnd, false);
  return TRUE;
}

HWND WINAPI GetForegroundWindow(void) {
  return GetActiveWindow();
}

HWND WINAPI SetCapture(HWND hwnd) {
  HWND old;
  {
    Lock lock(wm_mutex());
    if (!checked_window(hwnd)) return nullptr;
    old = desk().capture_;
    desk().capture_ = hwnd;
  }
  if (old && old != hwnd && IsWindow(old))
    send_message(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  return old;
}

BOOL WINAPI ReleaseCapture(void) {
  HWND old;
  {
    Lock lock(wm_mutex());
    old = desk().capture_;
    desk().capture_ = nullptr;
  }
  if (old && IsWindow(old)) send_message(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND WINAPI GetCapture(void) {
  Lock lock(wm_mutex());
  return desk().capture_;
}

BOOL WINAPI EnableWindow(HWND hwnd, BOOL enable) {
  bool was_disabled;
  bool lose_focus = false;
  {
    Lock lock(wm_mutex());
    Window* w = checked_window(hwnd);
    if (!w) return FALSE;
    was_disabled = (w->style_ & WS_DISABLED) != 0;
    if (was_disabled == !enable) return was_disabled;
    if (!enable) {
      Window* f = window_from_handle(desk().focus_);
      lose_focus = f && (f == w || is_descendant(w, f));
    }
  }
  if (!enable) {
    send_message(hwnd, WM_CANCELMODE, 0, 0);
    Lock lock(wm_mutex());
    if (Window* w = window_from_handle(hwnd)) w->style_ |= WS_DISABLED;
  } else {
    Lock lock(wm_mutex());
    if (Window* w = window_from_handle(hwnd)) w->style_ &= ~WS_DISABLED;
  }
  if (lose_focus) SetFocus(nullptr);
  if (IsWindow(hwnd)) send_message(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return was_disabled;
}

BOOL WINAPI IsWindowEnabled(HWND hwnd) {
  Lock lock(wm_mutex());
  Window* w = window_from_handle(hwnd);
  return w && !(w->style_ & WS_DISABLED);
}

}  // extern "C"
