// Windows: creation and destruction, the window tree, window longs, text,
// help ids and properties. Handles come from a counter and are never reused.
#include <unistd.h>

#include "standin_gdi.h"
#include "wm_internal.h"

namespace standin {
namespace {

constexpr DWORD kErrorChildWithoutParent = 1406;  // ERROR_TLW_WITH_WSCHILD
constexpr DWORD kErrorControlIdNotFound = 1421;   // ERROR_CONTROL_ID_NOT_FOUND

// Each built-in class is created on the first request for its name and kept for the life of the
// process. Its procedure is DefWindowProcW. std::map never moves its nodes, so cls_ pointers into
// it stay valid.
WindowClass& builtin_class(const wchar_t* name) {
  static std::map<std::wstring, WindowClass> classes;
  WindowClass& c = classes[name];
  if (c.name_.empty()) {
    c.name_ = name;
    c.proc_ = DefWindowProcW;
  }
  return c;
}

// Roots take handles from the same counter as CreateWindowExW. They are owned by the process id,
// and their children are the top-level windows or the message-only windows.
Window* make_root_window(Desktop& d, const wchar_t* cls) {
  Window* w = new Window;
  d.next_handle_ += 2;
  w->handle_ = reinterpret_cast<HWND>(d.next_handle_);
  w->cls_ = &builtin_class(cls);
  w->proc_ = DefWindowProcW;
  w->thread_ = static_cast<DWORD>(getpid());
  w->style_ = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  d.windows_[w->handle_] = w;
  return w;
}

// The front of children_ is the top of the z-order, so at_top places w above its siblings.
void link_child(Window* parent, Window* w, bool at_top) {
  if (at_top)
    parent->children_.insert(parent->children_.begin(), w);
  else
    parent->children_.push_back(w);
  w->parent_ = parent;
}

// Does nothing for a window without a parent, so freeing a window twice over this path is
// harmless.
void unlink_child(Window* w) {
  if (!w->parent_) return;
  auto& c = w->parent_->children_;
  c.erase(std::remove(c.begin(), c.end(), w), c.end());
  w->parent_ = nullptr;
}

// Frees a window whose WM_NCDESTROY has been delivered (or that never got
// messages): drops its timers, queued messages, DCs and its place in the tree.
void free_window(Window* w) {
  // The DCs are dropped before the window-manager lock is taken.
  HWND h = w->handle_;
  drop_window_dcs(h);
  Lock lock(wm_mutex());
  Desktop& d = desk();
  kill_window_timers(h);
  // Messages posted to this window are discarded, so later retrieval never returns its dead
  // handle.
  if (auto q = queue_of(w->thread_)) {
    auto& p = q->posted_;
    p.erase(std::remove_if(p.begin(), p.end(), [&](const QueuedMessage& m) { return m.msg.hwnd == h; }),
            p.end());
  }
  // Windows owned by this one lose their owner pointer rather than keep a dangling one.
  for (auto& [handle, other] : d.windows_)
    if (other->owner_ == w) other->owner_ = nullptr;
  if (d.last_click_hwnd_ == h) d.last_click_hwnd_ = nullptr;
  if (d.focus_ == h) d.focus_ = nullptr;
  if (d.active_ == h) d.active_ = nullptr;
  if (d.capture_ == h) d.capture_ = nullptr;
  if (!(w->style_ & WS_CHILD) && w->menu_) destroy_menu_of_window(w->menu_);
  unlink_child(w);
  d.windows_.erase(h);
  t_own_window.forget(h);
  // window_from_handle's one-entry cache must be cleared, or a later lookup of this handle would
  // return freed memory.
  if (d.last_found_hwnd_ == h) {
    d.last_found_hwnd_ = nullptr;
    d.last_found_ = nullptr;
  }
  w->cls_->windows_--;
  // A window of another thread that lives on is deleted there.
  if (w->thread_ != current_thread_id())
    if (auto q = queue_of(w->thread_); q && q->alive_) {
      // A window freed from another thread may still sit in the owning thread's t_own_window
      // cache, so it is flagged gone and left for delete_orphans to delete, instead of being
      // deleted here.
      w->gone_.store(true, std::memory_order_release);
      q->orphans_.push_back(w);
      return;
    }
  delete w;
}

// The order is WM_DESTROY to the window, then the whole destruction of each child, depth-first,
// then WM_NCDESTROY, then the free. The lock is never held across a send, and the handle is looked
// up again after each one, because a handler may already have destroyed the window.
void destroy_tree(HWND hwnd) {
  Window* w;
  {
    Lock lock(wm_mutex());
    w = window_from_handle(hwnd);
    if (!w) return;
    // With destroying_ set, a DestroyWindow call made from inside these handlers returns TRUE at
    // once instead of starting over.
    w->destroying_ = true;
  }
  send_message(hwnd, WM_DESTROY, 0, 0);
  std::vector<HWND> children;
  {
    Lock lock(wm_mutex());
    w = window_from_handle(hwnd);
    if (!w) return;
    for (Window* c : w->children_) children.push_back(c->handle_);
  }
  for (HWND c : children) destroy_tree(c);
  send_message(hwnd, WM_NCDESTROY, 0, 0);
  Lock lock(wm_mutex());
  if ((w = window_from_handle(hwnd))) free_window(w);
}

// Integer atoms become "#<n>", so MAKEINTRESOURCE(5) becomes L"#5", and string names and atoms
// share one property map.
std::wstring prop_key(LPCWSTR s) {
  if (IS_INTRESOURCE(s)) return L"#" + std::to_wstring(LOWORD(s));
  return s;
}

// Preorder: each window comes before its own descendants, which destroy_thread_windows relies on
// when it walks the list backwards.
void collect_descendants(Window* w, std::vector<HWND>& out) {
  for (Window* c : w->children_) {
    out.push_back(c->handle_);
    collect_descendants(c, out);
  }
}

// Each default-placed overlapped window moves 26 px further along the diagonal, and the ninth one
// starts again at (0,0). The default size is 3/4 of the screen, 768x576 on 1024x768. y and cy are
// overwritten whenever x or cx asks for the default.
void default_position(DWORD style, int& x, int& y, int& cx, int& cy, bool overlapped) {
  if (overlapped) {
    static int cascade = 0;
    SIZE s = screen_size();
    if (x == CW_USEDEFAULT) {
      x = 26 * (cascade % 8);
      y = 26 * (cascade % 8);
      ++cascade;
    }
    if (cx == CW_USEDEFAULT) {
      cx = s.cx * 3 / 4;
      cy = s.cy * 3 / 4;
    }
  } else {
    if (x == CW_USEDEFAULT) x = y = 0;
    if (cx == CW_USEDEFAULT) cx = cy = 0;
  }
  (void)style;
}

}  // namespace

// A recursive mutex, so code that holds it can call code that takes it again; destroy_tree holds
// it while free_window locks it. It is never destroyed, so calls made during program exit still
// find it.
std::recursive_mutex& wm_mutex() {
  static std::recursive_mutex* m = new std::recursive_mutex;
  return *m;
}

// The desktop and the message-only root are created together on the first call and take the first
// two handles from the counter.
Desktop& desk() {
  static Desktop* d = [] {
    Desktop* dd = new Desktop;
    dd->desktop_ = make_root_window(*dd, L"#32769");
    dd->message_root_ = make_root_window(*dd, L"Message");
    return dd;
  }();
  return *d;
}

// The last hit is cached per desktop. Every path that frees a window must clear this cache, as
// free_window does.
Window* window_from_handle(HWND hwnd) {
  if (!hwnd) return nullptr;
  Desktop& d = desk();
  if (hwnd == d.last_found_hwnd_) return d.last_found_;
  auto it = d.windows_.find(hwnd);
  if (it == d.windows_.end()) return nullptr;
  d.last_found_hwnd_ = hwnd;
  d.last_found_ = it->second;
  return it->second;
}

constinit thread_local OwnWindowCache t_own_window;

Window* checked_window(HWND hwnd) {
  Window* w = window_from_handle(hwnd);
  if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

bool is_desktop(const Window* w) {
  return w == desk().desktop_ || w == desk().message_root_;
}

// Climbs to the window just below a desktop root; a top-level window is its own root.
Window* root_of(Window* w) {
  while (w && w->parent_ && !is_desktop(w->parent_)) w = w->parent_;
  return w;
}

// Strict: a window does not count as its own descendant.
bool is_descendant(const Window* ancestor, const Window* w) {
  for (const Window* p = w ? w->parent_ : nullptr; p; p = p->parent_)
    if (p == ancestor) return true;
  return false;
}

// Requires every window up to the root to have WS_VISIBLE, and the chain to end at the desktop
// rather than the message-only root, so a message-only window never counts as visible.
bool visible_chain(const Window* w) {
  for (; w && !is_desktop(w); w = w->parent_)
    if (!(w->style_ & WS_VISIBLE)) return false;
  return w && w == desk().desktop_;
}

// Unlike visible_chain, this does not require the chain to reach the desktop.
bool enabled_chain(const Window* w) {
  for (; w && !is_desktop(w); w = w->parent_)
    if (w->style_ & WS_DISABLED) return false;
  return true;
}

// rect_ is relative to the parent's client area, so each ancestor adds its window offset and
// client offset. For a parent at (100,50) with its client at (4,24), the result is (104,74).
POINT client_origin_screen(const Window* w) {
  POINT p{0, 0};
  for (; w && !is_desktop(w); w = w->parent_) {
    p.x += w->rect_.left + w->client_.left;
    p.y += w->rect_.top + w->client_.top;
  }
  return p;
}

// Continuing that example, a child whose rect_ starts at (10,10) lies at (114,84) on screen. Null
// and both roots cover the whole screen.
RECT window_rect_screen(const Window* w) {
  if (!w || is_desktop(w)) {
    SIZE s = screen_size();
    return RECT{0, 0, s.cx, s.cy};
  }
  POINT o = client_origin_screen(w->parent_);
  RECT r = w->rect_;
  OffsetRect(&r, o.x, o.y);
  return r;
}

RECT client_rect_screen(const Window* w) {
  if (!w || is_desktop(w)) return window_rect_screen(w);
  RECT wr = window_rect_screen(w);
  RECT r = w->client_;
  OffsetRect(&r, wr.left, wr.top);
  return r;
}

// The hooks only observe: their result is thrown away and the message goes on regardless.
void call_window_proc_hooks(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (!any_hook_applies(WH_CALLWNDPROC)) return;
  CWPSTRUCT cwp{lp, wp, msg, h};
  bool handled;
  call_hooks(WH_CALLWNDPROC, HC_ACTION, 0, reinterpret_cast<LPARAM>(&cwp), &handled);
}

void delete_orphans(ThreadQueue* q) {
  for (Window* w : q->orphans_) {
    t_own_window.forget(w->handle_);
    delete w;
  }
  q->orphans_.clear();
}

// Only top-level windows of the thread are collected. Each subtree is freed in reverse preorder,
// so children are freed before their parent, and no messages are sent.
void destroy_thread_windows(DWORD tid) {
  std::vector<Window*> doomed;
  Lock lock(wm_mutex());
  for (auto& [h, w] : desk().windows_)
    if (w->thread_ == tid && !is_desktop(w) && w->parent_ && is_desktop(w->parent_)) doomed.push_back(w);
  for (Window* top : doomed) {
    std::vector<HWND> all{top->handle_};
    collect_descendants(top, all);
    for (auto it = all.rbegin(); it != all.rend(); ++it)
      if (Window* w = window_from_handle(*it)) free_window(w);
  }
}

// window_menu and set_window_menu live with the menus (menu.cpp).

}  // namespace standin

using namespace standin;

extern "C" {

HWND WINAPI CreateWindowExW(DWORD ex_style, LPCWSTR class_name, LPCWSTR title, DWORD style, int x, int y,
                            int cx, int cy, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  current_queue();
  WindowClass* cls = find_class(class_name, instance);
  if (!cls) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  Window* w = new Window;
  HWND hwnd;
  DWORD initial_style;
  {
    Lock lock(wm_mutex());
    Desktop& d = desk();
    Window* parent_w = nullptr;
    Window* owner = nullptr;
    // HWND_MESSAGE puts the window under the message-only root.
    bool message_only = parent == HWND_MESSAGE;
    if (message_only) {
      parent_w = d.message_root_;
    } else if (parent) {
      parent_w = checked_window(parent);
      if (!parent_w) {
        delete w;
        return nullptr;
      }
    }
    if (style & WS_CHILD) {
      if (!parent_w) {
        delete w;
        SetLastError(kErrorChildWithoutParent);
        return nullptr;
      }
    } else {
      // A non-child with a real parent is owned by that parent's root and is itself placed under
      // the desktop. Overlapped windows get a caption, popups do not.
      if (parent_w && !message_only && !is_desktop(parent_w)) owner = root_of(parent_w);
      if (!message_only) parent_w = d.desktop_;
      style |= WS_CLIPSIBLINGS;
      if (!(style & WS_POPUP)) style |= WS_CAPTION;
    }
    bool overlapped = !(style & (WS_CHILD | WS_POPUP));
    default_position(style, x, y, cx, cy, overlapped);
    // Negative sizes, including those left after the defaults, become 0.
    if (cx < 0) cx = 0;
    if (cy < 0) cy = 0;

    // Handles advance by 2 and the counter never goes back, so a handle is never reused.
    d.next_handle_ += 2;
    hwnd = reinterpret_cast<HWND>(d.next_handle_);
    w->handle_ = hwnd;
    w->thread_ = current_thread_id();
    w->cls_ = cls;
    w->proc_ = cls->proc_;
    initial_style = style;
    // Visibility and the minimized/maximized state are applied once the window exists.
    w->style_ = style & ~(WS_VISIBLE | WS_MAXIMIZE | WS_MINIMIZE);
    w->ex_style_ = ex_style;
    w->instance_ = instance;
    // For a child, the menu argument is its control id.
    if (style & WS_CHILD)
      w->id_ = reinterpret_cast<UINT_PTR>(menu);
    else
      w->menu_ = menu;
    // The extra bytes are sized by the class and zero-filled, and the window-long accessors index
    // into them.
    w->extra_.assign(cls->wnd_extra_, 0);
    w->owner_ = owner;
    w->message_only_ = message_only;
    w->rect_ = RECT{x, y, x + cx, y + cy};
    w->normal_ = w->rect_;
    update_client_rect_default(w);
    // New top-level windows go to the top of the desktop's z-order; children go to the bottom of
    // their parent's.
    link_child(parent_w, w, !(style & WS_CHILD));
    d.windows_[hwnd] = w;
    cls->windows_++;
  }

  // Like w->style_, the style handed to the handlers leaves out WS_VISIBLE.
  CREATESTRUCTW cs{
      param, instance,   menu,    parent, cy, cx, y, x, static_cast<LONG>(initial_style & ~WS_VISIBLE),
      title, class_name, ex_style};
  if (has_hooks(WH_CBT)) {
    CBT_CREATEWNDW cbt{&cs, HWND_TOP};
    bool handled;
    // A CBT hook that returns nonzero cancels the creation: the window is freed without receiving
    // any message.
    if (call_hooks(WH_CBT, HCBT_CREATEWND, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(&cbt),
                   &handled)) {
      Lock lock(wm_mutex());
      if ((w = window_from_handle(hwnd))) free_window(w);
      return nullptr;
    }
  }
  // Only top-level windows get WM_GETMINMAXINFO, and the answer is not read afterwards.
  if (!(initial_style & WS_CHILD)) {
    SIZE s = screen_size();
    MINMAXINFO mmi{{0, 0},
                   {s.cx, s.cy},
                   {0, 0},
                   {GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)},
                   {s.cx, s.cy}};
    send_message(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
  }
  // When WM_NCCREATE returns 0, the window gets only WM_NCDESTROY, with no WM_DESTROY, before it
  // is freed.
  if (!send_message(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    send_message(hwnd, WM_NCDESTROY, 0, 0);
    Lock lock(wm_mutex());
    if ((w = window_from_handle(hwnd))) free_window(w);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  RECT r;
  {
    Lock lock(wm_mutex());
    if (!(w = window_from_handle(hwnd))) return nullptr;
    r = w->rect_;
  }
  // The handler turns the window rect, given in parent coordinates, into the client rect. A result
  // of (14,44,206,166) for a window at (10,20,210,170) is stored as a client rect of
  // (4,24,196,146), relative to the window.
  send_message(hwnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&r));
  {
    Lock lock(wm_mutex());
    if (!(w = window_from_handle(hwnd))) return nullptr;
    w->client_ =
        RECT{r.left - w->rect_.left, r.top - w->rect_.top, r.right - w->rect_.left, r.bottom - w->rect_.top};
  }
  // A result of -1 goes through DestroyWindow, so the window still receives WM_DESTROY and
  // WM_NCDESTROY.
  if (send_message(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(hwnd);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  RECT client;
  POINT origin;
  Window* parent_w;
  {
    Lock lock(wm_mutex());
    if (!(w = window_from_handle(hwnd))) return nullptr;
    client = w->client_;
    origin = POINT{w->rect_.left + w->client_.left, w->rect_.top + w->client_.top};
    parent_w = w->parent_;
  }
  send_message(hwnd, WM_SIZE, SIZE_RESTORED,
               MAKELPARAM(client.right - client.left, client.bottom - client.top));
  // The WM_MOVE position is the client origin in parent coordinates.
  send_message(hwnd, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
  if ((initial_style & WS_CHILD) && !(ex_style & WS_EX_NOPARENTNOTIFY) && parent_w) {
    // The menu argument is the child's id, as stored above.
    UINT_PTR id = reinterpret_cast<UINT_PTR>(menu);
    send_message(parent_w->handle_, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, id),
                 reinterpret_cast<LPARAM>(hwnd));
  }
  if (!IsWindow(hwnd)) return nullptr;
  // The visible, maximized and minimized bits held back earlier are applied now through
  // ShowWindow.
  if (initial_style & WS_MAXIMIZE)
    ShowWindow(hwnd, (initial_style & WS_VISIBLE) ? SW_SHOWMAXIMIZED : SW_MAXIMIZE);
  else if (initial_style & WS_MINIMIZE)
    ShowWindow(hwnd, (initial_style & WS_VISIBLE) ? SW_SHOWMINIMIZED : SW_MINIMIZE);
  else if (initial_style & WS_VISIBLE)
    ShowWindow(hwnd, SW_SHOW);
  return IsWindow(hwnd) ? hwnd : nullptr;
}

BOOL WINAPI DestroyWindow(HWND hwnd) {
  Window* w;
  bool child;
  bool visible;
  HWND parent = nullptr;
  UINT_PTR id;
  DWORD ex;
  std::vector<HWND> owned;
  {
    Lock lock(wm_mutex());
    w = checked_window(hwnd);
    if (!w) return FALSE;
    // Only the owning thread can destroy a window, and the two roots can never be destroyed.
    if (is_desktop(w) || w->thread_ != current_thread_id()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    // A window already being destroyed reports success, so nested calls from its handlers do
    // nothing.
    if (w->destroying_) return TRUE;
  }
  if (has_hooks(WH_CBT)) {
    bool handled;
    if (call_hooks(WH_CBT, HCBT_DESTROYWND, reinterpret_cast<WPARAM>(hwnd), 0, &handled)) return FALSE;
  }
  {
    Lock lock(wm_mutex());
    if (!(w = window_from_handle(hwnd))) return TRUE;
    w->destroying_ = true;
    child = (w->style_ & WS_CHILD) != 0;
    visible = (w->style_ & WS_VISIBLE) != 0;
    if (w->parent_ && !is_desktop(w->parent_)) parent = w->parent_->handle_;
    id = w->id_;
    ex = w->ex_style_;
    // Owned windows are collected under the lock but destroyed after it is released, each through
    // a full DestroyWindow of its own.
    for (auto& [h, other] : desk().windows_)
      if (other->owner_ == w) owned.push_back(h);
  }
  for (HWND o : owned) DestroyWindow(o);
  if (child && parent && !(ex & WS_EX_NOPARENTNOTIFY))
    send_message(parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, id), reinterpret_cast<LPARAM>(hwnd));
  // A visible window is hidden before its destruction messages are sent.
  if (visible && IsWindow(hwnd))
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  {
    Lock lock(wm_mutex());
    if (!(w = window_from_handle(hwnd))) return TRUE;
  }
  window_destroyed_state(w);
  destroy_tree(hwnd);
  return TRUE;
}

BOOL WINAPI IsWindow(HWND hwnd) {
  // A window of this thread sent to lately lives until it is freed, which marks it or forgets it.
  if (hwnd != nullptr && t_own_window.find(hwnd) != nullptr) return TRUE;
  Lock lock(wm_mutex());
  return window_from_handle(hwnd) != nullptr;
}

// Every live window reports as Unicode.
BOOL WINAPI IsWindowUnicode(HWND hwnd) {
  return IsWindow(hwnd);
}

DWORD WINAPI GetWindowThreadProcessId(HWND hwnd, LPDWORD pid) {
  Lock lock(wm_mutex());
  Window* w = checked_window(hwnd);
  if (!w) return 0;
  // Every window reports the one process id.
  if (pid) *pid = static_cast<DWORD>(getpid());
  return w->thread_;
}

// --- Window longs --------------------------------------------------------------

LONG_PTR WINAPI GetWindowLongPtrW(HWND hwnd, int index) {
  Lock lock(wm_mutex());
  Window* w = checked_window(hwnd);
  if (!w) return 0;
  switch (index) {
    case GWL_STYLE:
      // The style passes through LONG, so on 64-bit builds a set high bit such as WS_POPUP is
      // sign-extended.
      return static_cast<LONG_PTR>(static_cast<LONG>(w->style_));
    case GWL_EXSTYLE:
      return static_cast<LONG_PTR>(static_cast<LONG>(w->ex_style_));
    case GWLP_WNDPROC:
      return reinterpret_cast<LONG_PTR>(w->proc_);
    case GWLP_HINSTANCE:
      return reinterpret_cast<LONG_PTR>(w->instance_);
    case GWLP_USERDATA:
      return w->user_data_;
    case GWLP_ID:
      // A non-child answers GWLP_ID with its menu handle.
      return (w->style_ & WS_CHILD) ? static_cast<LONG_PTR>(w->id_) : reinterpret_cast<LONG_PTR>(w->menu_);
    case GWLP_HWNDPARENT:
      if (w->style_ & WS_CHILD) return w->parent_ ? reinterpret_cast<LONG_PTR>(w->parent_->handle_) : 0;
      return w->owner_ ? reinterpret_cast<LONG_PTR>(w->owner_->handle_) : 0;
    default:
      // index is a byte offset into the extra bytes, and the whole value must fit. With 16 extra
      // bytes and an 8-byte LONG_PTR, offsets 0 to 8 work and 9 fails.
      if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG_PTR) <= w->extra_.size()) {
        LONG_PTR v;
        memcpy(&v, w->extra_.data() + index, sizeof(v));
        return v;
      }
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
  }
}

LONG_PTR WINAPI SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  Window* w;
  // Style changes are announced with WM_STYLECHANGING, whose handler may rewrite ss.styleNew; that
  // rewritten value is what gets stored. The lock is not held across either send.
  if (index == GWL_STYLE || index == GWL_EXSTYLE) {
    STYLESTRUCT ss;
    {
      Lock lock(wm_mutex());
      if (!(w = checked_window(hwnd))) return 0;
      ss.styleOld = index == GWL_STYLE ? w->style_ : w->ex_style_;
      ss.styleNew = static_cast<DWORD>(value);
    }
    send_message(hwnd, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
    {
      Lock lock(wm_mutex());
      // If the window was destroyed during WM_STYLECHANGING, nothing is stored and 0 is returned.
      if (!(w = window_from_handle(hwnd))) return 0;
      (index == GWL_STYLE ? w->style_ : w->ex_style_) = ss.styleNew;
    }
    send_message(hwnd, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
    return static_cast<LONG_PTR>(static_cast<LONG>(ss.styleOld));
  }
  Lock lock(wm_mutex());
  if (!(w = checked_window(hwnd))) return 0;
  LONG_PTR old;
  switch (index) {
    case GWLP_WNDPROC:
      old = reinterpret_cast<LONG_PTR>(w->proc_);
      w->proc_ = reinterpret_cast<WNDPROC>(value);
      return old;
    case GWLP_HINSTANCE:
      old = reinterpret_cast<LONG_PTR>(w->instance_);
      w->instance_ = reinterpret_cast<HINSTANCE>(value);
      return old;
    case GWLP_USERDATA:
      old = w->user_data_;
      w->user_data_ = value;
      return old;
    case GWLP_ID:
      if (w->style_ & WS_CHILD) {
        old = static_cast<LONG_PTR>(w->id_);
        w->id_ = static_cast<UINT_PTR>(value);
      } else {
        old = reinterpret_cast<LONG_PTR>(w->menu_);
        w->menu_ = reinterpret_cast<HMENU>(value);
      }
      return old;
    // A child keeps its owner, and the old owner is still returned. Otherwise the new owner is the
    // root of the given window, and a window that would own itself gets no owner.
    case GWLP_HWNDPARENT: {
      old = w->owner_ ? reinterpret_cast<LONG_PTR>(w->owner_->handle_) : 0;
      if (w->style_ & WS_CHILD) return old;
      Window* o = value ? window_from_handle(reinterpret_cast<HWND>(value)) : nullptr;
      w->owner_ = o ? root_of(o) : nullptr;
      if (w->owner_ == w) w->owner_ = nullptr;
      return old;
    }
    default:
      if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG_PTR) <= w->extra_.size()) {
        memcpy(&old, w->extra_.data() + index, sizeof(old));
        memcpy(w->extra_.data() + index, &value, sizeof(value));
        return old;
      }
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
  }
}

LONG WINAPI GetWindowLongW(HWND hwnd, int index) {
  // A nonnegative index reads only 4 bytes, so it succeeds at offsets where the pointer-sized read
  // would fail.
  if (index >= 0) {
    Lock lock(wm_mutex());
    Window* w = checked_window(hwnd);
    if (!w) return 0;
    if (static_cast<size_t>(index) + sizeof(LONG) > w->extra_.size()) {
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
    }
    LONG v;
    memcpy(&v, w->extra_.data() + index, sizeof(v));
    return v;
  }
  return static_cast<LONG>(GetWindowLongPtrW(hwnd, index));
}

LONG WINAPI SetWindowLongW(HWND hwnd, int index, LONG value) {
  if (index >= 0) {
    Lock lock(wm_mutex());
    Window* w = checked_window(hwnd);
    if (!w) return 0;
    if (static_cast<size_t>(index) + sizeof(LONG) > w->extra_.size()) {
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
    }
    LONG old;
    memcpy(&old, w->extra_.data() + index, sizeof(old));
    memcpy(w->extra_.data() + index, &value, sizeof(value));
    return old;
  }
  // The style is zero-extended, so a high bit such as WS_POPUP does not spread into the upper half
  // of LONG_PTR.
  if (index == GWL_STYLE || index == GWL_EXSTYLE)
    return static_cast<LONG>(
        SetWindowLongPtrW(hwnd, index, static_cast<LONG_PTR>(static_cast<DWORD>(value))));
  return static_cast<LONG>(SetWindowLongPtrW(hwnd, index, value));
}

// --- Tree ------------------------------------------------------------------------

HWND WINAPI GetDesktopWindow(void) {
  Lock lock(wm_mutex());
  return desk().desktop_->handle_;
}

HWND WINAPI GetParent(HWND hwnd) {
  Lock lock(wm_mutex());
  Window* w = checked_window(hwnd);
  if (!w) return nullptr;
  // A child reports its parent unless that parent is a root. A popup reports its owner, and an
  // overlapped window reports null even when it has an owner.
  if (w->style_ & WS_CHILD) return w->parent_ && !is_desktop(w->parent_) ? w->parent_->handle_ : nullptr;
  if ((w->style_ & WS_POPUP) && w->owner_) return w->owner_->handle_;
  return nullptr;
}

HWND WINAPI SetParent(HWND child, HWND new_parent) {
  Window* w;
  RECT old_area;
  HWND old_parent;
  {
    Lock lock(wm_mutex());
    w = checked_window(child);
    if (!w || is_desktop(w)) return nullptr;
    // A null new parent means the desktop.
    Window* p = new_parent ? (new_parent == HWND_MESSAGE ? desk().message_root_ : checked_window(new_parent))
                           : desk().desktop_;
    if (!p) return nullptr;
    // Refuses to make a window its own parent or descendant, which would create a loop in the
    // tree.
    if (p == w || is_descendant(w, p)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    // Every non-root window has a parent, since creation always links one. The old parent is
    // returned even when it is a root.
    old_parent = w->parent_->handle_;
    old_area = w->rect_;
    Window* old = w->parent_;
    unlink_child(w);
    // The window goes to the top of its new siblings, and its WS_CHILD style stays as it was.
    link_child(p, w, true);
    w->message_only_ = p == desk().message_root_;
    if (visible_chain(old)) invalidate_window(old, &old_area, true, true);
    if (visible_chain(w)) invalidate_window(w, nullptr, true, true);
  }
  return old_parent;
}

BOOL WINAPI IsChild(HWND parent, HWND hwnd) {
  Lock lock(wm_mutex());
  Window* p = window_from_handle(parent);
  Window* w = window_from_handle(hwnd);
  if (!p || !w) return FALSE;
  // The climb stops at the first window without WS_CHILD, so an owned or top-level window never
  // counts as a child.
  for (Window* x = w; x && (x->style_ & WS_CHILD); x = x->parent_)
    if (x->parent_ == p) return TRUE;
  return FALSE;
}

HWND WINAPI GetWindow(HWND hwnd, UINT cmd) {
  Lock lock(wm_mutex());
  Window* w = checked_window(hwnd);
  if (!w) return nullptr;
  auto siblings = [&]() -> std::vector<Window*>* { return w->parent_ ? &w->parent_->children_ : nullptr; };
  switch (cmd) {
    case GW_CHILD:
      return w->children_.empty() ? nullptr : w->children_.front()->handle_;
    case GW_OWNER:
      return w->owner_ ? w->owner_->handle_ : nullptr;
    case GW_HWNDFIRST:
    case GW_HWNDLAST: {
      auto* s = siblings();
      // For a window with no siblings list, such as a root, the first and last windows are the
      // window itself.
      if (!s || s->empty()) return hwnd;
      return cmd == GW_HWNDFIRST ? s->front()->handle_ : s->back()->handle_;
    }
    case GW_HWNDNEXT:
    case GW_HWNDPREV: {
      auto* s = siblings();
      if (!s) return nullptr;
      auto it = std::find(s->begin(), s->end(), w);
      if (it == s->end()) return nullptr;
      if (cmd == GW_HWNDNEXT) return (it + 1) == s->end() ? nullptr : (*(it + 1))->handle_;
      return it == s->begin() ? nullptr : (*(it - 1))->handle_;
    }
    // Returns the first match met in windows_, which may not be the topmost one.
    case GW_ENABLEDPOPUP:
      for (auto& [h, o] : desk().windows_)
        if (o->owner_ == w && (o->style_ & WS_VISIBLE) && !(o->style_ & WS_DISABLED)) return h;
      return nullptr;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

HWND WINAPI GetAncestor(HWND hwnd, UINT flags) {
  Lock lock(wm_mutex());
  Window* w = checked_window(hwnd);
  if (!w) return nullptr;
  // Both roots have no ancestors.
  if (is_desktop(w)) return nullptr;
  switch (flags) {
    case GA_PARENT:
      return w->parent_ ? w->parent_->handle_ : nullptr;
    case GA_ROOT:
      return root_of(w)->handle_;
    case GA_ROOTOWNER: {
      Window* r = root_of(w);
      while (r->owner_) r = root_of(r->owner_);
      return r->handle_;
    }
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

HWND WINAPI GetTopWindow(HWND hwnd) {
  Lock lock(wm_mutex());
  Window* w = hwnd ? checked_window(hwnd) : desk().desktop_;
  if (!w || w->children_.empty()) return nullptr;
  return w->children_.front()->handle_;
}

HWND WINAPI GetLastActivePopup(HWND hwnd) {
  return IsWindow(hwnd) ? hwnd : nullptr;
}

// The descendants are captured first and the callbacks run without the lock. Windows destroyed
// meanwhile are skipped, windows created meanwhile are not visited, and stopping early still
// returns TRUE.
BOOL WINAPI EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lp) {
  if (!parent) return EnumWindows(proc, lp);
  std::vector<HWND> all;
  {
    Lock lock(wm_mutex());
    Window* w = checked_window(parent);
    if (!w) return FALSE;
    collect_descendants(w, all);
  }
  for (HWND h : all) {
    if (!IsWindow(h)) continue;
    if (!proc(h, lp)) break;
  }
  return TRUE;
}

// Lists only the desktop's direct children, so message-only windows are never included; stopping
// early returns FALSE.
BOOL WINAPI EnumWindows(WNDENUMPROC proc, LPARAM lp) {
  std::vector<HWND> tops;
  {
    Lock lock(wm_mutex());
    for (Window* c : desk().desktop_->children_) tops.push_back(c->handle_);
  }
  for (HWND h : tops) {
    if (!IsWindow(h)) continue;
    if (!proc(h, lp)) return FALSE;
  }
  return TRUE;
}

BOOL WINAPI EnumThreadWindows(DWORD tid, WNDENUMPROC proc, LPARAM lp) {
  std::vector<HWND> tops;
  {
    Lock lock(wm_mutex());
    for (Window* c : desk().desktop_->children_)
      if (c->thread_ == tid) tops.push_back(c->handle_);
  }
  for (HWND h : tops) {
    if (!IsWindow(h)) continue;
    if (!proc(h, lp)) return FALSE;
  }
  // Returns TRUE only when the thread had at least one top-level window.
  return !tops.empty();
}

HWND WINAPI FindWindowExW(HWND parent, HWND after, LPCWSTR cls, LPCWSTR title) {
  Lock lock(wm_mutex());
  Window* p = !parent                  ? desk().desktop_
              : parent == HWND_MESSAGE ? desk().message_root_
                                       : checked_window(parent);
  if (!p) return nullptr;
  // after must be a direct child of the parent; otherwise the search never starts and nothing is
  // found.
  bool started = after == nullptr;
  for (Window* c : p->children_) {
    if (!started) {
      started = c->handle_ == after;
      continue;
    }
    if (cls) {
      if (IS_INTRESOURCE(cls)) {
        // An atom is compared by number, and a class name without regard to case.
        if (c->cls_->atom_ != LOWORD(cls)) continue;
      } else if (wcscasecmp(c->cls_->name_.c_str(), cls) != 0) {
        continue;
      }
    }
    // The title must match exactly, case included.
    if (title && c->text_ != title) continue;
    return c->handle_;
  }
  SetLastError(ERROR_NOT_FOUND);
  return nullptr;
}

HWND WINAPI FindWindowW(LPCWSTR cls, LPCWSTR title) {
  return FindWindowExW(nullptr, nullptr, cls, title);
}

HWND WINAPI GetDlgItem(HWND dlg, int id) {
  Lock lock(wm_mutex());
  Window* w = checked_window(dlg);
  if (!w) return nullptr;
  for (Window* c : w->children_)
    if (static_cast<int>(c->id_) == id && (c->style_ & WS_CHILD)) return c->handle_;
  SetLastError(kErrorControlIdNotFound);
  return nullptr;
}

int WINAPI GetDlgCtrlID(HWND hwnd) {
  Lock lock(wm_mutex());
  Window* w = checked_window(hwnd);
  if (!w || !(w->style_ & WS_CHILD)) return 0;
  return static_cast<int>(w->id_);
}

LRESULT WINAPI SendDlgItemMessageW(HWND dlg, int id, UINT msg, WPARAM wp, LPARAM lp) {
  HWND item = GetDlgItem(dlg, id);
  return item ? SendMessageW(item, msg, wp, lp) : 0;
}

BOOL WINAPI SetDlgItemTextW(HWND dlg, int id, LPCWSTR text) {
  HWND item = GetDlgItem(dlg, id);
  return item ? SetWindowTextW(item, text) : FALSE;
}

UINT WINAPI GetDlgItemTextW(HWND dlg, int id, LPWSTR buffer, int max) {
  HWND item = GetDlgItem(dlg, id);
  if (!item) {
    if (buffer && max > 0) buffer[0] = 0;
    return 0;
  }
  return static_cast<UINT>(GetWindowTextW(item, buffer, max));
}

BOOL WINAPI SetDlgItemInt(HWND dlg, int id, UINT value, BOOL is_signed) {
  std::wstring s = is_signed ? std::to_wstring(static_cast<int>(value)) : std::to_wstring(value);
  return SetDlgItemTextW(dlg, id, s.c_str());
}

UINT WINAPI GetDlgItemInt(HWND dlg, int id, BOOL* ok, BOOL is_signed) {
  wchar_t buf[64];
  if (ok) *ok = FALSE;
  // Text that is empty or missing fails here; text longer than 63 characters is cut off.
  if (!GetDlgItemTextW(dlg, id, buf, 64)) return 0;
  wchar_t* end = nullptr;
  const wchar_t* s = buf;
  while (*s == L' ') ++s;
  long long v = wcstoll(s, &end, 10);
  if (end == s) return 0;
  while (*end == L' ') ++end;
  if (*end) return 0;
  // A negative number passes only when is_signed is set and comes back as its bit pattern, so -5
  // gives 0xFFFFFFFB. In unsigned mode "-1" fails.
  if (is_signed ? (v < INT32_MIN || v > INT32_MAX) : (v < 0 || v > UINT32_MAX)) return 0;
  if (ok) *ok = TRUE;
  return static_cast<UINT>(v);
}

// --- Text, help ids, properties ---------------------------------------------------

BOOL WINAPI SetWindowTextW(HWND hwnd, LPCWSTR text) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // The text is set through WM_SETTEXT, so the window procedure decides how it is stored.
  return static_cast<BOOL>(SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)));
}

int WINAPI GetWindowTextW(HWND hwnd, LPWSTR buffer, int max) {
  if (!buffer || max <= 0) return 0;
  // The buffer is emptied first, so a failure leaves an empty string in it.
  buffer[0] = 0;
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return static_cast<int>(
      SendMessageW(hwnd, WM_GETTEXT, static_cast<WPARAM>(max), reinterpret_cast<LPARAM>(buffer)));
}

int WINAPI GetWindowTextLengthW(HWND hwnd) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return static_cast<int>(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

BOOL WINAPI SetWindowContextHelpId(HWND hwnd, DWORD id) {
  Lock lock(wm_mutex());
  Window* w = checked_window(hwnd);
  if (!w) return FALSE;
  w->help_id_ = id;
  return TRUE;
}

DWORD WINAPI GetWindowContextHelpId(HWND hwnd) {
  Lock lock(wm_mutex());
  Window* w = checked_window(hwnd);
  return w ? w->help_id_ : 0;
}

BOOL WINAPI SetPropW(HWND hwnd, LPCWSTR name, HANDLE data) {
  Lock lock(wm_mutex());
  Window* w = checked_window(hwnd);
  // Unlike GetPropW and RemovePropW, this sets an error for a bad handle. A null name fails
  // without one.
  if (!w || !name) return FALSE;
  // Setting an existing name replaces its value.
  w->props_[prop_key(name)] = data;
  return TRUE;
}

HANDLE WINAPI GetPropW(HWND hwnd, LPCWSTR name) {
  Lock lock(wm_mutex());
  Window* w = window_from_handle(hwnd);
  if (!w || !name) return nullptr;
  auto it = w->props_.find(prop_key(name));
  return it == w->props_.end() ? nullptr : it->second;
}

HANDLE WINAPI RemovePropW(HWND hwnd, LPCWSTR name) {
  Lock lock(wm_mutex());
  Window* w = window_from_handle(hwnd);
  if (!w || !name) return nullptr;
  auto it = w->props_.find(prop_key(name));
  if (it == w->props_.end()) return nullptr;
  HANDLE h = it->second;
  w->props_.erase(it);
  return h;
}

}  // extern "C"
