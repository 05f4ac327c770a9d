// Painting: one update rectangle per window (the union of what was
// invalidated), WM_PAINT synthesized when a queue is otherwise empty, parents
// before their children, and device contexts on the screen surface.
//
// Known gap: update areas are rectangles, not regions, and scrolling does not
// move pixels; the scrolled area is invalidated and repainted instead.
#include "standin_gdi.h"
#include "wm_internal.h"

namespace standin {
namespace {

std::map<HDC, HWND>& dc_owners() {
  static std::map<HDC, HWND> m;
  return m;
}

bool redraw_suppressed(const Window* w) {
  for (; w && !is_desktop(w); w = w->parent_)
    if (w->redraw_off_) return true;
  return false;
}

RECT client_size_rect(const Window* w) {
  return RECT{0, 0, w->client_.right - w->client_.left, w->client_.bottom - w->client_.top};
}

// The part of the screen where a window's client area shows: clipped by
// every ancestor's client area.
RECT visible_client_screen(const Window* w, bool whole_window) {
  RECT r = whole_window ? window_rect_screen(w) : client_rect_screen(w);
  for (const Window* p = w->parent_; p && !is_desktop(p); p = p->parent_) {
    RECT pc = client_rect_screen(p);
    IntersectRect(&r, &r, &pc);
  }
  SIZE s = screen_size();
  RECT screen{0, 0, s.cx, s.cy};
  IntersectRect(&r, &r, &screen);
  if (!visible_chain(w)) SetRectEmpty(&r);
  return r;
}

HDC make_dc(HWND hwnd, bool whole_window, const RECT* client_clip) {
  POINT origin;
  RECT clip;
  {
    Lock lock(wm_mutex());
    Window* w = window_from_handle(hwnd);
    if (!w) return nullptr;
    if (is_desktop(w)) {
      SIZE s = screen_size();
      origin = POINT{0, 0};
      clip = RECT{0, 0, s.cx, s.cy};
    } else {
      RECT wr = window_rect_screen(w);
      origin = whole_window ? POINT{wr.left, wr.top} : client_origin_screen(w);
      clip = visible_client_screen(w, whole_window);
      if (client_clip) {
        RECT c = *client_clip;
        POINT co = client_origin_screen(w);
        OffsetRect(&c, co.x, co.y);
        IntersectRect(&clip, &clip, &c);
      }
    }
  }
  HDC dc = create_screen_dc(origin, clip);
  if (dc) {
    Lock lock(wm_mutex());
    dc_owners()[dc] = hwnd;
  }
  return dc;
}

void collect_paint_order(Window* w, std::vector<HWND>& out) {
  out.push_back(w->handle_);
  for (Window* c : w->children_) collect_paint_order(c, out);
}

Window* find_paint_in(Window* w, DWORD tid, Window* filter) {
  if (!(w->style_ & WS_VISIBLE) || w->redraw_off_) return nullptr;
  bool in_filter = !filter || w == filter || is_descendant(filter, w);
  if (in_filter && w->thread_ == tid &&
      ((w->has_update_ && !IsRectEmpty(&w->update_)) || w->internal_paint_ || w->nc_update_))
    return w;
  for (Window* c : w->children_)
    if (Window* found = find_paint_in(c, tid, filter)) return found;
  return nullptr;
}

}  // namespace

void invalidate_window(Window* w, const RECT* rect, bool erase, bool children) {
  if (!w || is_desktop(w)) return;
  if (!visible_chain(w) || redraw_suppressed(w)) return;
  RECT area = client_size_rect(w);
  if (rect) IntersectRect(&area, &area, rect);
  if (IsRectEmpty(&area)) return;
  if (w->has_update_)
    UnionRect(&w->update_, &w->update_, &area);
  else
    w->update_ = area;
  w->has_update_ = true;
  if (erase) w->erase_ = true;
  wake_queue(w->thread_);
  if (!children || (w->style_ & WS_CLIPCHILDREN)) return;
  for (Window* c : w->children_) {
    RECT cr = area;
    OffsetRect(&cr, -(c->rect_.left + c->client_.left), -(c->rect_.top + c->client_.top));
    invalidate_window(c, &cr, erase, true);
  }
}

bool draws_nonclient(const Window* w) {
  if (!w || is_desktop(w) || w->message_only_ || !w->parent_) return false;
  if (!is_desktop(w->parent_) && (w->style_ & WS_CAPTION) != WS_CAPTION) return false;
  const int width = w->rect_.right - w->rect_.left, height = w->rect_.bottom - w->rect_.top;
  return w->client_.left > 0 || w->client_.top > 0 || w->client_.right < width || w->client_.bottom < height;
}

void invalidate_frame(Window* w) {
  if (!draws_nonclient(w) || !visible_chain(w) || redraw_suppressed(w)) return;
  w->nc_update_ = true;
  wake_queue(w->thread_);
}

void invalidate_parent_area(Window* w, const RECT& rect_in_parent) {
  if (w && w->parent_) invalidate_window(w->parent_, &rect_in_parent, true, true);
}

Window* find_paint_window(DWORD tid, HWND filter) {
  if (filter == (HWND)(LONG_PTR)-1) return nullptr;
  Window* f = filter ? window_from_handle(filter) : nullptr;
  if (filter && !f) return nullptr;
  for (Window* top : desk().desktop_->children_)
    if (Window* found = find_paint_in(top, tid, f)) return found;
  return nullptr;
}

void drop_window_dcs(HWND hwnd) {
  std::vector<HDC> dcs;
  {
    Lock lock(wm_mutex());
    for (auto it = dc_owners().begin(); it != dc_owners().end();) {
      if (it->second == hwnd) {
        dcs.push_back(it->first);
        it = dc_owners().erase(it);
      } else {
        ++it;
      }
    }
  }
  for (HDC dc : dcs) delete_screen_dc(dc);
}

}  // namespace standin

using namespace standin;

extern "C" {

BOOL WINAPI InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  Lock lock(wm_mutex());
  if (!hwnd) {
    for (Window* top : desk().desktop_->children_) invalidate_window(top, nullptr, erase, true);
    return TRUE;
  }
  Window* w = checked_window(hwnd);
  if (!w) return FALSE;
  invalidate_window(w, rect, erase != FALSE, true);
  return TRUE;
}

BOOL WINAPI ValidateRect(HWND hwnd, const RECT* rect) {
  Lock lock(wm_mutex());
  if (!hwnd) return TRUE;
  Window* w = checked_window(hwnd);
  if (!w) return FALSE;
  if (!rect) {
    w->has_update_ = false;
    w->erase_ = false;
    SetRectEmpty(&w->update_);
    // A window that validates instead of painting still gets its frame, so that no WM_PAINT stays due.
    if (w->nc_update_) {
      w->nc_update_ = false;
      lock.unlock();
      SendMessageW(hwnd, WM_NCPAINT, 1, 0);
    }
    return TRUE;
  }
  if (w->has_update_) {
    RECT left;
    if (!SubtractRect(&left, &w->update_, rect)) {
      w->has_update_ = false;
      w->erase_ = false;
      SetRectEmpty(&w->update_);
    } else {
      w->update_ = left;
    }
  }
  return TRUE;
}

BOOL WINAPI GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase) {
  RECT r{};
  bool needs_erase;
  {
    Lock lock(wm_mutex());
    Window* w = checked_window(hwnd);
    if (!w) return FALSE;
    if (w->has_update_) r = w->update_;
    needs_erase = w->has_update_ && w->erase_;
  }
  if (rect) *rect = r;
  if (erase && needs_erase) {
    HDC dc = GetDC(hwnd);
    bool erased = SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) != 0;
    ReleaseDC(hwnd, dc);
    Lock lock(wm_mutex());
    if (Window* w = window_from_handle(hwnd); w && erased) w->erase_ = false;
  }
  return !IsRectEmpty(&r);
}

BOOL WINAPI UpdateWindow(HWND hwnd) {
  std::vector<HWND> order;
  {
    Lock lock(wm_mutex());
    Window* w = checked_window(hwnd);
    if (!w) return FALSE;
    collect_paint_order(w, order);
  }
  for (HWND h : order) {
    bool paint;
    {
      Lock lock(wm_mutex());
      Window* w = window_from_handle(h);
      paint = w && visible_chain(w) && !redraw_suppressed(w) &&
              ((w->has_update_ && !IsRectEmpty(&w->update_)) || w->internal_paint_ || w->nc_update_);
      if (paint) w->internal_paint_ = false;
    }
    if (paint) SendMessageW(h, WM_PAINT, 0, 0);
  }
  return TRUE;
}

// Regions are not supported: a region argument counts as the whole client area.
BOOL WINAPI RedrawWindow(HWND hwnd, const RECT* rect, HRGN, UINT flags) {
  std::vector<HWND> targets;
  {
    Lock lock(wm_mutex());
    if (!hwnd) {
      for (Window* top : desk().desktop_->children_) targets.push_back(top->handle_);
    } else {
      if (!checked_window(hwnd)) return FALSE;
      targets.push_back(hwnd);
    }
    for (HWND h : targets) {
      Window* w = window_from_handle(h);
      const RECT* r = hwnd ? rect : nullptr;
      if (flags & RDW_INVALIDATE) {
        bool erase = (flags & RDW_ERASE) != 0;
        if (flags & RDW_ALLCHILDREN) {
          std::vector<HWND> all;
          collect_paint_order(w, all);
          invalidate_window(w, r, erase, false);
          for (size_t i = 1; i < all.size(); ++i)
            invalidate_window(window_from_handle(all[i]), nullptr, erase, false);
        } else {
          invalidate_window(w, r, erase, !(flags & RDW_NOCHILDREN));
        }
      }
      if ((flags & (RDW_INVALIDATE | RDW_FRAME)) == (RDW_INVALIDATE | RDW_FRAME)) invalidate_frame(w);
      if (flags & RDW_INTERNALPAINT) {
        w->internal_paint_ = true;
        wake_queue(w->thread_);
      }
      if (flags & RDW_NOINTERNALPAINT) w->internal_paint_ = false;
      if (flags & RDW_VALIDATE) {
        ValidateRect(h, r);
      }
      if (flags & RDW_NOERASE) w->erase_ = false;
    }
  }
  if (flags & (RDW_UPDATENOW | RDW_ERASENOW))
    for (HWND h : targets) UpdateWindow(h);
  return TRUE;
}

HDC WINAPI BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
  if (!ps) return nullptr;
  RECT area{};
  bool erase, frame;
  {
    Lock lock(wm_mutex());
    Window* w = checked_window(hwnd);
    if (!w) return nullptr;
    frame = w->nc_update_;
    w->nc_update_ = false;
    if (w->has_update_) area = w->update_;
    erase = w->erase_;
    w->has_update_ = false;
    w->erase_ = false;
    w->internal_paint_ = false;
    SetRectEmpty(&w->update_);
  }
  // The frame is drawn first, as the system does when a window's frame is part of its update.
  if (frame) SendMessageW(hwnd, WM_NCPAINT, 1, 0);
  HideCaret(hwnd);
  HDC dc = make_dc(hwnd, false, &area);
  memset(ps, 0, sizeof(*ps));
  ps->hdc = dc;
  ps->rcPaint = area;
  ps->fErase = FALSE;
  if (erase) ps->fErase = SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0;
  return dc;
}

BOOL WINAPI EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  if (!ps) return FALSE;
  if (ps->hdc) ReleaseDC(hwnd, ps->hdc);
  ShowCaret(hwnd);
  return TRUE;
}

HDC WINAPI GetDC(HWND hwnd) {
  if (!hwnd) hwnd = GetDesktopWindow();
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  return make_dc(hwnd, false, nullptr);
}

HDC WINAPI GetDCEx(HWND hwnd, HRGN, DWORD flags) {
  if (!hwnd) hwnd = GetDesktopWindow();
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  return make_dc(hwnd, (flags & DCX_WINDOW) != 0, nullptr);
}

HDC WINAPI GetWindowDC(HWND hwnd) {
  if (!hwnd) hwnd = GetDesktopWindow();
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  return make_dc(hwnd, true, nullptr);
}

int WINAPI ReleaseDC(HWND, HDC dc) {
  {
    Lock lock(wm_mutex());
    auto it = dc_owners().find(dc);
    if (it == dc_owners().end()) return 0;
    dc_owners().erase(it);
  }
  delete_screen_dc(dc);
  return 1;
}

HWND WINAPI WindowFromDC(HDC dc) {
  Lock lock(wm_mutex());
  auto it = dc_owners().find(dc);
  return it == dc_owners().end() ? nullptr : it->second;
}

int WINAPI ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN,
                          LPRECT update, UINT flags) {
  RECT area;
  std::vector<std::pair<HWND, RECT>> moves;
  {
    Lock lock(wm_mutex());
    Window* w = checked_window(hwnd);
    if (!w) return ERROR;
    area = client_size_rect(w);
    if (scroll) IntersectRect(&area, &area, scroll);
    if (clip) IntersectRect(&area, &area, clip);
    if ((flags & SW_SCROLLCHILDREN) || !scroll)
      for (Window* c : w->children_) moves.emplace_back(c->handle_, c->rect_);
    invalidate_window(w, &area, (flags & SW_ERASE) != 0, true);
  }
  for (auto& [child, r] : moves)
    SetWindowPos(child, nullptr, r.left + dx, r.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (update) *update = area;
  return IsRectEmpty(&area) ? NULLREGION : SIMPLEREGION;
}

BOOL WINAPI ScrollWindow(HWND hwnd, int dx, int dy, const RECT* rect, const RECT* clip) {
  return ScrollWindowEx(hwnd, dx, dy, rect, clip, nullptr, nullptr,
                        rect ? SW_INVALIDATE : (SW_INVALIDATE | SW_SCROLLCHILDREN)) != ERROR;
}

}  // extern "C"
