// Internal state of the window manager, shared by its source files.
//
// Locking: one process-wide recursive mutex (`wm_mutex()`) guards the window
// table, the tree links, the queues, the timers and the input state. It is
// never held while a window procedure, hook or idle hook runs, so a procedure
// may call any API and another thread may send to us meanwhile. A window's
// other fields belong to the thread that owns the window.
#pragma once
#include <atomic>
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "standin_win.h"
#include "windows.h"

namespace standin {

using Lock = std::unique_lock<std::recursive_mutex>;
std::recursive_mutex& wm_mutex();

struct WindowClass {
  std::wstring name_;
  ATOM atom_ = 0;
  UINT style_ = 0;
  WNDPROC proc_ = nullptr;
  int cls_extra_ = 0;
  int wnd_extra_ = 0;
  HINSTANCE instance_ = nullptr;
  HICON icon_ = nullptr;
  HICON icon_small_ = nullptr;
  HCURSOR cursor_ = nullptr;
  HBRUSH background_ = nullptr;
  LPCWSTR menu_name_ = nullptr;  // points into menu_name_text_ or is an integer resource
  std::wstring menu_name_text_;
  std::vector<BYTE> extra_;  // cbClsExtra bytes
  int windows_ = 0;          // live windows of this class
};

struct ScrollBar {
  SCROLLINFO info_{sizeof(SCROLLINFO), 0, 0, 100, 0, 0, 0};
  bool disabled_ = false;
};

struct Window {
  HWND handle_ = nullptr;
  DWORD thread_ = 0;
  WindowClass* cls_ = nullptr;
  WNDPROC proc_ = nullptr;
  DWORD style_ = 0;
  DWORD ex_style_ = 0;
  HINSTANCE instance_ = nullptr;
  UINT_PTR id_ = 0;       // control id of a child window
  HMENU menu_ = nullptr;  // menu bar of a top-level window
  LONG_PTR user_data_ = 0;
  std::vector<BYTE> extra_;  // cbWndExtra bytes
  std::wstring text_;
  DWORD help_id_ = 0;
  HICON icon_big_ = nullptr;
  HICON icon_small_ = nullptr;

  Window* parent_ = nullptr;  // desktop for top-level windows, null for the desktop itself
  Window* owner_ = nullptr;
  std::vector<Window*> children_;  // z-order: front is the top

  RECT rect_{};    // window rectangle in the parent's client coordinates
  RECT client_{};  // client rectangle in window coordinates (relative to rect_ top-left)
  RECT normal_{};  // restored rectangle while minimized or maximized

  bool has_update_ = false;
  RECT update_{};  // client coordinates
  bool erase_ = false;
  bool internal_paint_ = false;
  bool redraw_off_ = false;  // WM_SETREDRAW FALSE
  bool nc_update_ = false;   // the non-client area waits to be drawn (WM_NCPAINT from BeginPaint)
  bool nc_active_ = false;   // the caption shows the active look (WM_NCACTIVATE)

  bool destroying_ = false;
  bool message_only_ = false;
  std::map<std::wstring, HANDLE> props_;
  ScrollBar hscroll_, vscroll_;
  // Freed by another thread (a child going with its parent of that thread): no longer a window, its
  // memory left for its own thread to delete, which may have it among the windows it sent to lately.
  std::atomic<bool> gone_{false};
};

struct SentMessage {
  HWND hwnd = nullptr;
  UINT msg = 0;
  WPARAM wparam = 0;
  LPARAM lparam = 0;
  LRESULT result = 0;
  bool done = false;
  bool notify = false;  // no one waits for the result
  struct ThreadQueue* sender = nullptr;
};

struct QueuedMessage {
  MSG msg;
  LPARAM extra_info;
};

struct ThreadQueue {
  DWORD tid_ = 0;
  bool alive_ = true;
  std::deque<std::shared_ptr<SentMessage>> sent_;  // from other threads
  std::deque<QueuedMessage> posted_;
  bool quit_ = false;
  int quit_code_ = 0;
  std::condition_variable_any cv_;
  uint64_t activity_ = 0;  // bumped whenever something arrives

  DWORD last_time_ = 0;
  POINT last_pos_{};
  LPARAM last_extra_ = 0;
  std::vector<SentMessage*> receiving_;  // cross-thread sends being handled, innermost last
  int idle_clock_jumps_ = 0;
  std::vector<Window*> orphans_;  // its windows other threads freed, to delete on this thread
};

struct Timer {
  HWND hwnd;
  UINT_PTR id;
  DWORD thread;
  UINT elapse;
  TIMERPROC proc;
  uint64_t due;
};

struct Hook {
  HHOOK handle;
  int type;
  HOOKPROC proc;
  DWORD thread;  // 0 for all threads
};

// A raw hardware event waiting to be routed to a window.
struct RawInput {
  uint64_t seq;
  bool keyboard;
  // keyboard
  WORD vk;
  WORD scan;
  bool up;
  bool extended;
  WCHAR ch;  // VK_PACKET character
  // mouse
  UINT mouse_msg;  // WM_MOUSEMOVE, WM_LBUTTONDOWN, ..., WM_MOUSEWHEEL
  WORD mk;         // MK_* state at the time of the event
  short wheel;
  WORD xbutton;
  POINT pt;
  DWORD time;
  LPARAM extra;
  bool synthetic;
};

struct Desktop {
  std::map<HWND, Window*> windows_;
  // The window last found by its handle: most calls in a row name the same window.
  HWND last_found_hwnd_ = nullptr;
  Window* last_found_ = nullptr;
  uintptr_t next_handle_ = 0x10000;
  Window* desktop_ = nullptr;
  Window* message_root_ = nullptr;

  std::map<DWORD, std::shared_ptr<ThreadQueue>> queues_;
  std::vector<Timer> timers_;
  UINT_PTR next_thread_timer_ = 0x7FFE;
  std::vector<Hook> hooks_;
  uintptr_t next_hook_ = 1;

  HWND focus_ = nullptr;
  HWND active_ = nullptr;
  HWND capture_ = nullptr;

  std::deque<RawInput> input_;
  uint64_t input_seq_ = 0;
  BYTE async_keys_[256]{};
  BYTE sync_keys_[256]{};
  POINT cursor_pos_{};
  RECT clip_cursor_{};
  bool clip_cursor_on_ = false;

  // double-click detection
  UINT last_click_msg_ = 0;
  HWND last_click_hwnd_ = nullptr;
  DWORD last_click_time_ = 0;
  POINT last_click_pt_{};
  bool last_was_dblclk_ = false;
  UINT double_click_time_ = 500;
  UINT wheel_lines_ = 3;
};

Desktop& desk();  // requires wm_mutex() for access

// --- Queues and threads -----------------------------------------------------
ThreadQueue* current_queue();                      // created on first use
std::shared_ptr<ThreadQueue> queue_of(DWORD tid);  // null if none; lock held
void wake_queue(DWORD tid);                        // lock held
void wake_all_queues();                            // lock held
bool is_ui_thread_now();

// --- Classes -------------------------------------------------------------------
WindowClass* find_class(LPCWSTR name, HINSTANCE instance);  // lock NOT held (may call providers)

// --- Windows -------------------------------------------------------------------
Window* window_from_handle(HWND hwnd);  // lock held; null if not a live window
// Looks up a window and sets ERROR_INVALID_WINDOW_HANDLE when it is not one.
Window* checked_window(HWND hwnd);
// The calling thread's own windows that it sent messages to last: two, because a control and the
// parent it notifies take turns. Only a window's own thread deletes it (free_window clears its entry
// there; a window another thread frees is only marked gone until then), so the entries stay
// readable without the lock.
struct OwnWindowCache {
  HWND hwnd = nullptr;
  Window* window = nullptr;
  HWND other_hwnd = nullptr;  // the one before
  Window* other_window = nullptr;

  void remember(HWND h, Window* w) {
    if (h != hwnd) {
      other_hwnd = hwnd;
      other_window = window;
    }
    hwnd = h;
    window = w;
  }
  // The window h when it is one of the two and still a window, else null.
  Window* find(HWND h) const {
    Window* w = h == hwnd ? window : h == other_hwnd ? other_window : nullptr;
    return w != nullptr && !w->gone_.load(std::memory_order_acquire) ? w : nullptr;
  }
  void forget(HWND h) {
    if (other_hwnd == h) {
      other_hwnd = nullptr;
      other_window = nullptr;
    }
    if (hwnd == h) {
      hwnd = other_hwnd;
      window = other_window;
      other_hwnd = nullptr;
      other_window = nullptr;
    }
  }
};
extern constinit thread_local OwnWindowCache t_own_window;
bool is_desktop(const Window* w);
Window* root_of(Window* w);  // top-level ancestor (itself for a top-level)
bool is_descendant(const Window* ancestor, const Window* w);
bool visible_chain(const Window* w);  // WS_VISIBLE on it and on every ancestor
bool enabled_chain(const Window* w);
// Screen position of the window's rectangle and of its client area.
RECT window_rect_screen(const Window* w);
RECT client_rect_screen(const Window* w);
POINT client_origin_screen(const Window* w);
// Calls the window's procedure on this thread (WH_CALLWNDPROC hooks first); lock NOT held. Inline:
// every same-thread SendMessageW comes through here.
inline LRESULT call_window_proc(Window* w, UINT msg, WPARAM wp, LPARAM lp);
LRESULT send_message(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
void destroy_thread_windows(DWORD tid);  // on thread exit, without messages
// Deletes this thread's windows that other threads freed (its own queue); lock held.
void delete_orphans(ThreadQueue* q);

// --- Geometry --------------------------------------------------------------------
struct FrameMetrics {
  int left, top, right, bottom;  // non-client thickness
};
FrameMetrics frame_metrics(DWORD style, DWORD ex_style);
// Height of the menu-bar row of a top-level window with a menu (one row), else 0.
int menu_bar_height(const Window* w);
void update_client_rect_default(Window* w);
RECT default_client_from_window(Window* w, const RECT& window_rect);
LRESULT default_hit_test(Window* w, POINT screen);
// Deepest visible window at a screen point, ignoring enabled state.
Window* window_at_point(POINT screen);

// --- Painting ----------------------------------------------------------------------
void invalidate_window(Window* w, const RECT* client_rect, bool erase, bool children);
void invalidate_parent_area(Window* w, const RECT& rect_in_parent);
Window* find_paint_window(DWORD tid, HWND filter);  // lock held
void drop_window_dcs(HWND hwnd);
// Marks the non-client area of a window that draws one for drawing with its next WM_PAINT. Lock held.
void invalidate_frame(Window* w);
// Whether a window's non-client area is drawn by the system: top-level windows and captioned
// children (documents) with a frame, caption or menu bar. Lock held.
bool draws_nonclient(const Window* w);
// DefWindowProcW's WM_NCPAINT: border, caption and menu bar. No lock held.
void paint_nonclient(HWND hwnd);

// --- Timers -----------------------------------------------------------------------
void kill_window_timers(HWND hwnd);                                  // lock held
bool next_timer_due(DWORD tid, uint64_t* due);                       // lock held
bool take_due_timer(DWORD tid, HWND filter, bool remove, MSG* out);  // lock held
bool timer_proc_valid(HWND hwnd, UINT_PTR id, TIMERPROC proc);

// --- Focus and activation -----------------------------------------------------------
void window_destroyed_state(Window* w);  // clears focus/active/capture pointing into w
void activate_window(HWND hwnd, bool by_mouse);

// --- Input ---------------------------------------------------------------------------
void push_key_event(WORD vk, WORD scan, bool up, WCHAR ch, bool synthetic);
void push_mouse_event(UINT msg, POINT pt, short wheel, WORD xbutton, bool synthetic);
// Finds the next hardware message for this thread matching the filter.
bool take_input(ThreadQueue* q, MSG* out, HWND filter, UINT min, UINT max, bool remove);
void reset_input_state();
void note_real_input();

// --- Hooks -----------------------------------------------------------------------
LRESULT call_hooks(int type, int code, WPARAM wp, LPARAM lp, bool* handled);
// How many hooks are set, of any type: every message asks whether a hook applies, and while none
// is set the answer needs neither the lock nor the thread id. Changed only under wm_mutex().
extern std::atomic<int> g_hook_count;
// The same per type (WH_MSGFILTER ... WH_CALLWNDPROCRET), so that a hook of one type, such as the
// creation hook a dialog keeps while it initialises, costs the messages nothing.
constexpr int kHookTypes = WH_CALLWNDPROCRET - WH_MSGFILTER + 1;
extern std::atomic<int> g_hook_type_count[kHookTypes];
bool any_hook_applies(int type);
inline bool has_hooks(int type) {
  return g_hook_type_count[type - WH_MSGFILTER].load(std::memory_order_acquire) != 0 &&
         any_hook_applies(type);
}
void clear_hooks();

void call_window_proc_hooks(HWND h, UINT msg, WPARAM wp, LPARAM lp);  // WH_CALLWNDPROC, lock NOT held
inline LRESULT call_window_proc(Window* w, UINT msg, WPARAM wp, LPARAM lp) {
  HWND h = w->handle_;
  WNDPROC p = w->proc_;
  if (g_hook_type_count[WH_CALLWNDPROC - WH_MSGFILTER].load(std::memory_order_acquire) != 0)
    call_window_proc_hooks(h, msg, wp, lp);
  return p ? p(h, msg, wp, lp) : DefWindowProcW(h, msg, wp, lp);
}

// --- Menus -------------------------------------------------------------------------
// Destroys a menu and its submenus if it is still a menu (the menu bar of a
// window being freed). Lock held.
void destroy_menu_of_window(HMENU menu);
// The window of the innermost popup of the newest running menu loop, or null:
// keyboard input goes to that loop while it runs. Lock held.
HWND menu_loop_window();
// Ends the menu loops that `hwnd` owns or shows (WM_CANCELMODE). No lock held.
void cancel_menu_loops_of(HWND hwnd);
// Runs the menu-bar loop of a top-level window (WM_SYSCOMMAND SC_KEYMENU with
// the mnemonic typed or 0, SC_MOUSEMENU with the point clicked). No lock held.
void track_menu_bar(HWND hwnd, WCHAR key, const POINT* click);
// Draws the menu bar of a top-level window into a context on its whole window (GetWindowDC), the
// item a running bar loop highlights included. No lock held.
void draw_menu_bar(HWND hwnd, HDC window_dc);
// The menu font of the non-client metrics, bold for default items; the caller deletes it.
HFONT create_menu_font(bool bold);

// --- System ----------------------------------------------------------------------------
NONCLIENTMETRICSW nonclient_metrics();

// --- Misc ----------------------------------------------------------------------------
bool message_matches(const MSG& m, HWND filter, UINT min, UINT max);
void clear_cursor_and_caret();
void clear_cursor_history();
void clear_system_state();
void reset_idle_state();
void reset_class_state_for_desktop();
LPARAM keyboard_lparam(WORD vk, WORD scan, bool up, bool extended, bool was_down, bool alt);

}  // namespace standin
