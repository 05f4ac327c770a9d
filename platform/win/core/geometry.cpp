// Window geometry: the non-client frame, client rectangles, coordinate
// mapping, SetWindowPos and ShowWindow, hit testing and the standard scroll
// bars' values.
#include "standin_gdi.h"
#include "wm_internal.h"

namespace standin {
namespace {

constexpr UINT kNoClientSize = 0x0800;  // WM_WINDOWPOSCHANGED: the client size did not change
constexpr UINT kNoClientMove = 0x1000;  // WM_WINDOWPOSCHANGED: the client origin did not move

int caption_height(DWORD style, DWORD ex) {
  if ((style & WS_CAPTION) != WS_CAPTION) return 0;
  return GetSystemMetrics((ex & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
}

int frame_thickness(DWORD style, DWORD ex) {
  int t = 0;
  if (style & WS_THICKFRAME)
    t = GetSystemMetrics(SM_CXFRAME);
  else if ((style & WS_DLGFRAME) || (ex & WS_EX_DLGMODALFRAME))
    t = GetSystemMetrics(SM_CXDLGFRAME);
  else if (style & WS_BORDER)
    t = GetSystemMetrics(SM_CXBORDER);
  if (ex & WS_EX_CLIENTEDGE) t += GetSystemMetrics(SM_CXEDGE);
  if (ex & WS_EX_STATICEDGE) t += GetSystemMetrics(SM_CXBORDER);
  return t;
}

void apply_z_order(Window* w, HWND after) {
  Window* p = w->parent_;
  if (!p) return;
  auto& c = p->children_;
  if (after == HWND_TOPMOST) w->ex_style_ |= WS_EX_TOPMOST;
  if (after == HWND_NOTOPMOST) w->ex_style_ &= ~WS_EX_TOPMOST;
  Window* ref = nullptr;
  if (after != HWND_TOP && after != HWND_BOTTOM && after != HWND_TOPMOST && after != HWND_NOTOPMOST) {
    ref = window_from_handle(after);
    if (!ref || ref->parent_ != p || ref == w) return;
  }
  c.erase(std::remove(c.begin(), c.end(), w), c.end());
  if (after == HWND_BOTTOM) {
    c.push_back(w);
  } else if (ref) {
    c.insert(std::find(c.begin(), c.end(), ref) + 1, w);
  } else {
    c.insert(c.begin(), w);
  }
}

Window* deepest_at(Window* w, POINT screen) {
  RECT cr = client_rect_screen(w);
  if (!PtInRect(&cr, screen)) return w;
  for (Window* c : w->children_) {
    if (!(c->style_ & WS_VISIBLE)) continue;
    RECT r = window_rect_screen(c);
    if (PtInRect(&r, screen)) return deepest_at(c, screen);
  }
  return w;
}

struct DeferredPos {
  HWND hwnd, after;
  int x, y, cx, cy;
  UINT flags;
};
std::map<HDWP, std::vector<DeferredPos>>& deferred() {
  static std::map<HDWP, std::vector<DeferredPos>> d;
  return d;
}

ScrollBar* bar_of(Window* w, int bar) {
  if (bar == SB_HORZ) return &w->hscroll_;
  if (bar == SB_VERT) return &w->vscroll_;
  return nullptr;
}

void clamp_scroll(SCROLLINFO& si) {
  int max_pos = si.nMax - std::max<int>(static_cast<int>(si.nPage) - 1, 0);
  if (max_pos < si.nMin) max_pos = si.nMin;
  si.nPos = std::clamp(si.nPos, si.nMin, max_pos);
  si.nTrackPos = std::clamp(si.nTrackPos, si.nMin, max_pos);
}

bool show_bar(HWND hwnd, int bar, bool show) {
  DWORD bits = (bar == SB_HORZ ? WS_HSCROLL : bar == SB_VERT ? WS_VSCROLL : (WS_HSCROLL | WS_VSCROLL));
  bool changed;
  {
    Lock lock(wm_mutex());
    Window* w = checked_window(hwnd);
    if (!w) return false;
    DWORD old = w->style_;
    if (show)
      w->style_ |= bits;
    else
      w->style_ &= ~bits;
    changed = old != w->style_;
  }
  if (changed)
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return true;
}

}  // namespace

int menu_bar_height(const Window* w) {
  return w->menu_ && !(w->style_ & WS_CHILD) ? GetSystemMetrics(SM_CYMENU) : 0;
}

FrameMetrics frame_metrics(DWORD style, DWORD ex) {
  int t = frame_thickness(style, ex);
  FrameMetrics m{t, t + caption_height(style, ex), t, t};
  if (style & WS_VSCROLL) m.right += GetSystemMetrics(SM_CXVSCROLL);
  if (style & WS_HSCROLL) m.bottom += GetSystemMetrics(SM_CYHSCROLL);
  return m;
}

void update_client_rect_default(Window* w) {
  FrameMetrics m = frame_metrics(w->style_, w->ex_style_);
  m.top += menu_bar_height(w);
  int width = w->rect_.right - w->rect_.left, height = w->rect_.bottom - w->rect_.top;
  RECT c{m.left, m.top, width - m.right, height - m.bottom};
  if (c.right < c.left) c.right = c.left;
  if (c.bottom < c.top) c.bottom = c.top;
  w->client_ = c;
}

// The client rectangle that the default non-client calculation leaves of a
// window rectangle (both in the same coordinates).
RECT default_client_from_window(Window* w, const RECT& r) {
  FrameMetrics m = frame_metrics(w->style_, w->ex_style_);
  m.top += menu_bar_height(w);
  RECT c{r.left + m.left, r.top + m.top, r.right - m.right, r.bottom - m.bottom};
  if (c.right < c.left) c.right = c.left;
  if (c.bottom < c.top) c.bottom = c.top;
  return c;
}

LRESULT default_hit_test(Window* w, POINT pt) {
  RECT wr = window_rect_screen(w);
  if (!PtInRect(&wr, pt)) return HTNOWHERE;
  RECT cr = client_rect_screen(w);
  if (PtInRect(&cr, pt)) return HTCLIENT;
  if ((w->style_ & WS_VSCROLL) && pt.x >= cr.right && pt.x < cr.right + GetSystemMetrics(SM_CXVSCROLL) &&
      pt.y >= cr.top && pt.y < cr.bottom)
    return HTVSCROLL;
  if ((w->style_ & WS_HSCROLL) && pt.y >= cr.bottom && pt.y < cr.bottom + GetSystemMetrics(SM_CYHSCROLL) &&
      pt.x >= cr.left && pt.x < cr.right)
    return HTHSCROLL;
  int t = frame_thickness(w->style_, w->ex_style_);
  int cap = caption_height(w->style_, w->ex_style_);
  if ((w->style_ & WS_THICKFRAME)) {
    bool left = pt.x < wr.left + t, right = pt.x >= wr.right - t;
    bool top = pt.y < wr.top + t, bottom = pt.y >= wr.bottom - t;
    if (top && left) return HTTOPLEFT;
    if (top && right) return HTTOPRIGHT;
    if (bottom && left) return HTBOTTOMLEFT;
    if (bottom && right) return HTBOTTOMRIGHT;
    if (left) return HTLEFT;
    if (right) return HTRIGHT;
    if (top) return HTTOP;
    if (bottom) return HTBOTTOM;
  }
  if (cap && pt.y >= wr.top + t && pt.y < wr.top + t + cap) {
    if ((w->style_ & WS_SYSMENU) && pt.x >= wr.right - t - cap) return HTCLOSE;
    if ((w->style_ & WS_SYSMENU) && pt.x < wr.left + t + cap) return HTSYSMENU;
    return HTCAPTION;
  }
  if (int bar = menu_bar_height(w); bar && pt.y >= wr.top + t + cap && pt.y < wr.top + t + cap + bar)
    return HTMENU;
  return HTBORDER;
}

Window* window_at_point(POINT screen) {
  for (Window* top : desk().desktop_->children_) {
    if (!(top->style_ & WS_VISIBLE)) continue;
    RECT r = window_rect_screen(top);
    if (PtInRect(&r, screen)) return deepest_at(top, screen);
  }
  return nullptr;
}

}  // namespace standin

using namespace standin;

extern "C" {

BOOL WINAPI GetClientRect(HWND hwnd, LPRECT r) {
  Lock lock(wm_mutex());
  Window* w = checked_window(hwnd);
  if (!w || !r) return FALSE;
  if (is_desktop(w)) {
    *r = window_rect_screen(w);
    return TRUE;
  }
  *r = RECT{0, 0, w->client_.right - w->client_.left, w->client_.bottom - w->client_.top};
  return TRUE;
}

BOOL WINAPI GetWindowRect(HWND hwnd, LPRECT r) {
  Lock lock(wm_mutex());
  Window* w = checked_window(hwnd);
  if (!w || !r) return FALSE;
  *r = window_rect_screen(w);
  return TRUE;
}

BOOL WINAPI ClientToScreen(HWND hwnd, LPPOINT p) {
  Lock lock(wm_mutex());
  Window* w = checked_window(hwnd);
  if (!w || !p) return FALSE;
  POINT o = client_origin_screen(w);
  p->x += o.x;
  p->y += o.y;
  return TRUE;
}

BOOL WINAPI ScreenToClient(HWND hwnd, LPPOINT p) {
  Lock lock(wm_mutex());
  Window* w = checked_window(hwnd);
  if (!w || !p) return FALSE;
  POINT o = client_origin_screen(w);
  p->x -= o.x;
  p->y -= o.y;
  return TRUE;
}

int WINAPI MapWindowPoints(HWND from, HWND to, LPPOINT pts, UINT count) {
  Lock lock(wm_mutex());
  POINT of{0, 0}, ot{0, 0};
  if (from) {
    Window* w = checked_window(from);
    if (!w) return 0;
    of = client_origin_screen(w);
  }
  if (to) {
    Window* w = checked_window(to);
    if (!w) return 0;
    ot = client_origin_screen(w);
  }
  int dx = of.x - ot.x, dy = of.y - ot.y;
  for (UINT i = 0; pts && i < count; ++i) {
    pts[i].x += dx;
    pts[i].y += dy;
  }
  SetLastError(0);
  return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

BOOL WINAPI SetWindowPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
  WINDOWPOS wp;
  bool was_visible;
  {
    Lock lock(wm_mutex());
    Window* w = checked_window(hwnd);
    if (!w) return FALSE;
    if (is_desktop(w)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    was_visible = (w->style_ & WS_VISIBLE) != 0;
    if ((flags & SWP_SHOWWINDOW) && was_visible) flags &= ~SWP_SHOWWINDOW;
    if ((flags & SWP_HIDEWINDOW) && !was_visible) flags &= ~SWP_HIDEWINDOW;
    if (flags & SWP_NOMOVE) {
      x = w->rect_.left;
      y = w->rect_.top;
    }
    if (flags & SWP_NOSIZE) {
      cx = w->rect_.right - w->rect_.left;
      cy = w->rect_.bottom - w->rect_.top;
    }
    wp = WINDOWPOS{hwnd, after, x, y, std::max(cx, 0), std::max(cy, 0), flags};
  }
  if (!(flags & SWP_NOSENDCHANGING))
    send_message(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
  RECT old_rect, old_client, new_rect;
  {
    Lock lock(wm_mutex());
    Window* w = window_from_handle(hwnd);
    if (!w) return FALSE;
    old_rect = w->rect_;
    old_client = w->client_;
    OffsetRect(&old_client, old_rect.left, old_rect.top);
    new_rect = RECT{wp.x, wp.y, wp.x + std::max(wp.cx, 0), wp.y + std::max(wp.cy, 0)};
  }
  bool moved = new_rect.left != old_rect.left || new_rect.top != old_rect.top;
  bool sized = (new_rect.right - new_rect.left) != (old_rect.right - old_rect.left) ||
               (new_rect.bottom - new_rect.top) != (old_rect.bottom - old_rect.top);
  RECT new_client = old_client;
  if (moved || sized || (flags & SWP_FRAMECHANGED)) {
    NCCALCSIZE_PARAMS p{{new_rect, old_rect, old_client}, &wp};
    send_message(hwnd, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&p));
    new_client = p.rgrc[0];
  }
  bool activate = false;
  bool hidden_active = false;
  HWND owner_to_activate = nullptr;
  {
    Lock lock(wm_mutex());
    Window* w = window_from_handle(hwnd);
    if (!w) return FALSE;
    Window* parent = w->parent_;
    bool parent_visible = parent && (is_desktop(parent) ? true : visible_chain(parent));
    w->rect_ = new_rect;
    w->client_ = RECT{new_client.left - new_rect.left, new_client.top - new_rect.top,
                      new_client.right - new_rect.left, new_client.bottom - new_rect.top};
    if (!(wp.flags & SWP_NOZORDER)) apply_z_order(w, wp.hwndInsertAfter);
    if (wp.flags & SWP_SHOWWINDOW) w->style_ |= WS_VISIBLE;
    if (wp.flags & SWP_HIDEWINDOW) w->style_ &= ~WS_VISIBLE;
    bool now_visible = (w->style_ & WS_VISIBLE) != 0;
    UINT final_flags = wp.flags;
    if (!moved) final_flags |= SWP_NOMOVE;
    if (!sized) final_flags |= SWP_NOSIZE;
    if (new_client.left == old_client.left && new_client.top == old_client.top) final_flags |= kNoClientMove;
    if (new_client.right - new_client.left == old_client.right - old_client.left &&
        new_client.bottom - new_client.top == old_client.bottom - old_client.top)
      final_flags |= kNoClientSize;
    wp.flags = final_flags;
    wp.x = new_rect.left;
    wp.y = new_rect.top;
    bool changed = moved || sized || (flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW | SWP_FRAMECHANGED)) ||
                   !(flags & SWP_NOZORDER);
    if (!(flags & SWP_NOREDRAW) && changed && parent_visible) {
      if (was_visible && parent && !is_desktop(parent)) invalidate_window(parent, &old_rect, true, true);
      if (now_visible) {
        invalidate_window(w, nullptr, true, true);
        invalidate_frame(w);
      }
    }
    bool top_level = parent && is_desktop(parent) && !w->message_only_;
    activate = top_level && now_visible && !(flags & SWP_NOACTIVATE) && desk().active_ != hwnd;
    if ((flags & SWP_HIDEWINDOW) && desk().active_ == hwnd) {
      hidden_active = true;
      if (w->owner_ && (w->owner_->style_ & WS_VISIBLE) && !(w->owner_->style_ & WS_DISABLED))
        owner_to_activate = w->owner_->handle_;
    }
  }
  if (activate) activate_window(hwnd, false);
  if (hidden_active) activate_window(owner_to_activate, false);
  send_message(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
  return TRUE;
}

BOOL WINAPI MoveWindow(HWND hwnd, int x, int y, int cx, int cy, BOOL repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, cx, cy,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

HDWP WINAPI BeginDeferWindowPos(int n) {
  if (n < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  static uintptr_t next = 0x5000;
  Lock lock(wm_mutex());
  HDWP h = reinterpret_cast<HDWP>(next += 4);
  deferred()[h];
  return h;
}

HDWP WINAPI DeferWindowPos(HDWP info, HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
  Lock lock(wm_mutex());
  auto it = deferred().find(info);
  if (it == deferred().end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (!checked_window(hwnd)) {
    deferred().erase(it);
    return nullptr;
  }
  // A later request for the same window replaces the earlier one.
  for (auto& d : it->second)
    if (d.hwnd == hwnd) {
      d = DeferredPos{hwnd, after, x, y, cx, cy, flags};
      return info;
    }
  it->second.push_back(DeferredPos{hwnd, after, x, y, cx, cy, flags});
  return info;
}

BOOL WINAPI EndDeferWindowPos(HDWP info) {
  std::vector<DeferredPos> list;
  {
    Lock lock(wm_mutex());
    auto it = deferred().find(info);
    if (it == deferred().end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    list = std::move(it->second);
    deferred().erase(it);
  }
  BOOL ok = TRUE;
  for (auto& d : list)
    if (!SetWindowPos(d.hwnd, d.after, d.x, d.y, d.cx, d.cy, d.flags)) ok = FALSE;
  return ok;
}

BOOL WINAPI BringWindowToTop(HWND hwnd) {
  return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

BOOL WINAPI ShowWindow(HWND hwnd, int cmd) {
  bool was_visible, top_level, minimized, maximized;
  RECT target;
  {
    Lock lock(wm_mutex());
    Window* w = checked_window(hwnd);
    if (!w || is_desktop(w)) return FALSE;
    was_visible = (w->style_ & WS_VISIBLE) != 0;
    top_level = w->parent_ && is_desktop(w->parent_);
    minimized = (w->style_ & WS_MINIMIZE) != 0;
    maximized = (w->style_ & WS_MAXIMIZE) != 0;
    target = w->rect_;
  }
  UINT flags = SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE;
  bool show = true;
  bool activate = top_level;
  auto set_state = [&](DWORD add, DWORD remove, const RECT& r) {
    Lock lock(wm_mutex());
    Window* w = window_from_handle(hwnd);
    if (!w) return;
    if (!(w->style_ & (WS_MINIMIZE | WS_MAXIMIZE))) w->normal_ = w->rect_;
    w->style_ = (w->style_ | add) & ~remove;
    target = r;
    flags &= ~(SWP_NOMOVE | SWP_NOSIZE);
  };
  switch (cmd) {
    case SW_HIDE:
      show = false;
      break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE:
      activate = activate && cmd == SW_SHOWMINIMIZED;
      if (!minimized) {
        int mw = GetSystemMetrics(SM_CXMINIMIZED), mh = GetSystemMetrics(SM_CYMINIMIZED);
        RECT r = top_level ? RECT{-32000, -32000, -32000 + mw, -32000 + mh} : RECT{0, 0, mw, mh};
        set_state(WS_MINIMIZE, WS_MAXIMIZE, r);
      }
      break;
    case SW_SHOWMAXIMIZED:
      if (!maximized) {
        RECT r;
        {
          Lock lock(wm_mutex());
          Window* w = window_from_handle(hwnd);
          if (top_level) {
            SIZE s = screen_size();
            r = RECT{0, 0, s.cx, s.cy};
          } else {
            r = w && w->parent_ ? RECT{0, 0, w->parent_->client_.right - w->parent_->client_.left,
                                       w->parent_->client_.bottom - w->parent_->client_.top}
                                : target;
          }
        }
        set_state(WS_MAXIMIZE, WS_MINIMIZE, r);
      }
      break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
    case SW_SHOWNOACTIVATE:
      activate = activate && cmd != SW_SHOWNOACTIVATE;
      if (minimized || maximized) {
        RECT r;
        {
          Lock lock(wm_mutex());
          Window* w = window_from_handle(hwnd);
          r = w ? w->normal_ : target;
        }
        set_state(0, WS_MINIMIZE | WS_MAXIMIZE, r);
      }
      break;
    case SW_SHOW:
      break;
    case SW_SHOWNA:
      activate = false;
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
  }
  if (!show) {
    if (!was_visible) return FALSE;
    send_message(hwnd, WM_SHOWWINDOW, FALSE, 0);
    bool had_focus;
    HWND parent = nullptr;
    {
      Lock lock(wm_mutex());
      Window* w = window_from_handle(hwnd);
      Window* f = window_from_handle(desk().focus_);
      had_focus = w && f && (f == w || is_descendant(w, f));
      if (w && w->parent_ && !is_desktop(w->parent_)) parent = w->parent_->handle_;
    }
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | (top_level ? 0 : SWP_NOACTIVATE));
    if (had_focus && IsWindow(hwnd) && !top_level) SetFocus(parent);
    return TRUE;
  }
  if (!was_visible) send_message(hwnd, WM_SHOWWINDOW, TRUE, 0);
  if (!IsWindow(hwnd)) return FALSE;
  if (!activate) flags |= SWP_NOACTIVATE;
  SetWindowPos(hwnd, HWND_TOP, target.left, target.top, target.right - target.left,
               target.bottom - target.top, flags | SWP_SHOWWINDOW);
  return was_visible;
}

BOOL WINAPI IsWindowVisible(HWND hwnd) {
  Lock lock(wm_mutex());
  Window* w = window_from_handle(hwnd);
  return w && visible_chain(w);
}

BOOL WINAPI IsIconic(HWND hwnd) {
  Lock lock(wm_mutex());
  Window* w = window_from_handle(hwnd);
  return w && (w->style_ & WS_MINIMIZE);
}

BOOL WINAPI IsZoomed(HWND hwnd) {
  Lock lock(wm_mutex());
  Window* w = window_from_handle(hwnd);
  return w && (w->style_ & WS_MAXIMIZE);
}

BOOL WINAPI GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* wp) {
  Lock lock(wm_mutex());
  Window* w = checked_window(hwnd);
  if (!w || !wp) return FALSE;
  wp->flags = 0;
  wp->showCmd = !(w->style_ & WS_VISIBLE)   ? SW_HIDE
                : (w->style_ & WS_MINIMIZE) ? SW_SHOWMINIMIZED
                : (w->style_ & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED
                                            : SW_SHOWNORMAL;
  wp->ptMinPosition = POINT{-1, -1};
  wp->ptMaxPosition = POINT{-1, -1};
  wp->rcNormalPosition = (w->style_ & (WS_MINIMIZE | WS_MAXIMIZE)) ? w->normal_ : w->rect_;
  return TRUE;
}

BOOL WINAPI SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* wp) {
  if (!wp || !IsWindow(hwnd)) {
    SetLastError(wp ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  bool normal;
  {
    Lock lock(wm_mutex());
    Window* w = window_from_handle(hwnd);
    normal = !(w->style_ & (WS_MINIMIZE | WS_MAXIMIZE));
    w->normal_ = wp->rcNormalPosition;
  }
  const RECT& r = wp->rcNormalPosition;
  if (normal)
    SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(hwnd, static_cast<int>(wp->showCmd));
  return TRUE;
}

HWND WINAPI WindowFromPoint(POINT pt) {
  Lock lock(wm_mutex());
  Window* w = window_at_point(pt);
  while (w && (w->style_ & WS_DISABLED) && (w->style_ & WS_CHILD) && w->parent_ && !is_desktop(w->parent_))
    w = w->parent_;
  return w ? w->handle_ : nullptr;
}

HWND WINAPI ChildWindowFromPointEx(HWND parent, POINT pt, UINT flags) {
  Lock lock(wm_mutex());
  Window* p = checked_window(parent);
  if (!p) return nullptr;
  RECT client;
  if (is_desktop(p)) {
    client = window_rect_screen(p);
  } else {
    client = RECT{0, 0, p->client_.right - p->client_.left, p->client_.bottom - p->client_.top};
  }
  if (!PtInRect(&client, pt)) return nullptr;
  for (Window* c : p->children_) {
    if ((flags & CWP_SKIPINVISIBLE) && !(c->style_ & WS_VISIBLE)) continue;
    if ((flags & CWP_SKIPDISABLED) && (c->style_ & WS_DISABLED)) continue;
    if ((flags & CWP_SKIPTRANSPARENT) && (c->ex_style_ & WS_EX_TRANSPARENT)) continue;
    if (PtInRect(&c->rect_, pt)) return c->handle_;
  }
  return parent;
}

HWND WINAPI ChildWindowFromPoint(HWND parent, POINT pt) {
  return ChildWindowFromPointEx(parent, pt, CWP_ALL);
}

HWND WINAPI RealChildWindowFromPoint(HWND parent, POINT pt) {
  return ChildWindowFromPointEx(parent, pt, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT);
}

BOOL WINAPI AdjustWindowRectEx(LPRECT r, DWORD style, BOOL menu, DWORD ex) {
  if (!r) return FALSE;
  FrameMetrics m = frame_metrics(style & ~(WS_VSCROLL | WS_HSCROLL), ex);
  r->left -= m.left;
  r->top -= m.top + (menu ? GetSystemMetrics(SM_CYMENU) : 0);
  r->right += m.right;
  r->bottom += m.bottom;
  return TRUE;
}

BOOL WINAPI AdjustWindowRect(LPRECT r, DWORD style, BOOL menu) {
  return AdjustWindowRectEx(r, style, menu, 0);
}

// --- Scroll bars -------------------------------------------------------------------
// SB_CTL goes to the scroll-bar control itself through its messages.
#define SBM_SETSCROLLINFO 0x00E9
#define SBM_GETSCROLLINFO 0x00EA

int WINAPI SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO si, BOOL redraw) {
  if (!si) return 0;
  if (bar == SB_CTL)
    return static_cast<int>(SendMessageW(hwnd, SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(si)));
  bool needed, disable_no_scroll = (si->fMask & SIF_DISABLENOSCROLL) != 0;
  int pos;
  {
    Lock lock(wm_mutex());
    Window* w = checked_window(hwnd);
    if (!w) return 0;
    ScrollBar* sb = bar_of(w, bar);
    if (!sb) return 0;
    SCROLLINFO& s = sb->info_;
    if (si->fMask & SIF_RANGE) {
      s.nMin = si->nMin;
      s.nMax = si->nMax;
    }
    if (si->fMask & SIF_PAGE) s.nPage = si->nPage;
    if (si->fMask & SIF_POS) s.nPos = si->nPos;
    if (si->fMask & SIF_TRACKPOS) s.nTrackPos = si->nTrackPos;
    unsigned range = static_cast<unsigned>(s.nMax - s.nMin);
    if (s.nPage > range + 1) s.nPage = range + 1;
    clamp_scroll(s);
    pos = s.nPos;
    needed = s.nMax > s.nMin && (s.nPage == 0 || s.nPage <= static_cast<UINT>(s.nMax - s.nMin));
    if (!(si->fMask & (SIF_RANGE | SIF_PAGE))) return pos;
    sb->disabled_ = !needed && disable_no_scroll;
  }
  show_bar(hwnd, bar, needed || disable_no_scroll);
  return pos;
}

BOOL WINAPI GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO si) {
  if (!si) return FALSE;
  if (bar == SB_CTL)
    return static_cast<BOOL>(SendMessageW(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(si)));
  Lock lock(wm_mutex());
  Window* w = checked_window(hwnd);
  if (!w) return FALSE;
  ScrollBar* sb = bar_of(w, bar);
  if (!sb) return FALSE;
  const SCROLLINFO& s = sb->info_;
  if (si->fMask & SIF_RANGE) {
    si->nMin = s.nMin;
    si->nMax = s.nMax;
  }
  if (si->fMask & SIF_PAGE) si->nPage = s.nPage;
  if (si->fMask & SIF_POS) si->nPos = s.nPos;
  if (si->fMask & SIF_TRACKPOS) si->nTrackPos = s.nTrackPos;
  return TRUE;
}

int WINAPI SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
  SCROLLINFO si{sizeof(si), SIF_POS, 0, 0, 0, 0, 0};
  if (!GetScrollInfo(hwnd, bar, &si)) return 0;
  int old = si.nPos;
  si.nPos = pos;
  SetScrollInfo(hwnd, bar, &si, redraw);
  return old;
}

int WINAPI GetScrollPos(HWND hwnd, int bar) {
  SCROLLINFO si{sizeof(si), SIF_POS, 0, 0, 0, 0, 0};
  return GetScrollInfo(hwnd, bar, &si) ? si.nPos : 0;
}

BOOL WINAPI SetScrollRange(HWND hwnd, int bar, int min, int max, BOOL redraw) {
  SCROLLINFO si{sizeof(si), SIF_RANGE, min, max, 0, 0, 0};
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  SetScrollInfo(hwnd, bar, &si, redraw);
  return TRUE;
}

BOOL WINAPI GetScrollRange(HWND hwnd, int bar, LPINT min, LPINT max) {
  SCROLLINFO si{sizeof(si), SIF_RANGE, 0, 0, 0, 0, 0};
  if (!GetScrollInfo(hwnd, bar, &si)) return FALSE;
  if (min) *min = si.nMin;
  if (max) *max = si.nMax;
  return TRUE;
}

BOOL WINAPI ShowScrollBar(HWND hwnd, int bar, BOOL show) {
  return show_bar(hwnd, bar, show != FALSE);
}

BOOL WINAPI EnableScrollBar(HWND hwnd, UINT bar, UINT arrows) {
  Lock lock(wm_mutex());
  Window* w = checked_window(hwnd);
  if (!w) return FALSE;
  bool disable = arrows == ESB_DISABLE_BOTH;
  if (bar == SB_HORZ || bar == SB_BOTH) w->hscroll_.disabled_ = disable;
  if (bar == SB_VERT || bar == SB_BOTH) w->vscroll_.disabled_ = disable;
  return TRUE;
}

}  // extern "C"
