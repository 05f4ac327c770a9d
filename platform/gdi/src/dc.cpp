// Device contexts: memory DCs, attributes, coordinates, saved states and
// clipping. Only the MM_TEXT mapping exists: one logical unit is one pixel
// and the window and viewport origins are the whole transformation.
#include <algorithm>

#include "gdi_internal.h"

namespace standin::gdi {

POINT to_surface(const DeviceContext& dc, int x, int y) {
  const DcState& s = dc.state_;
  return POINT{x - s.window_org_.x + s.viewport_org_.x + dc.origin_.x,
               y - s.window_org_.y + s.viewport_org_.y + dc.origin_.y};
}

RECT to_surface(const DeviceContext& dc, const RECT& r) {
  POINT a = to_surface(dc, r.left, r.top);
  POINT b = to_surface(dc, r.right, r.bottom);
  return RECT{a.x, a.y, b.x, b.y};
}

namespace {

// Device coordinates of a logical point (without the surface origin).
POINT to_device(const DeviceContext& dc, int x, int y) {
  return POINT{x - dc.state_.window_org_.x + dc.state_.viewport_org_.x,
               y - dc.state_.window_org_.y + dc.state_.viewport_org_.y};
}

// The drawable area in surface coordinates.
RECT drawable(DeviceContext& dc) {
  Surface* s = dc_surface(dc);
  RECT bounds{0, 0, s ? s->width_ : 0, s ? s->height_ : 0};
  if (!dc.screen_) return bounds;
  RECT r;
  IntersectRect(&r, &dc.base_clip_, &bounds);
  return r;
}

int clip_result(DeviceContext& dc) {
  std::vector<RECT> rects = clip_rects(dc);
  Region r;
  for (const RECT& x : rects) r.add_disjoint(x);
  return r.complexity();
}

// Applies a combination to the DC's clip region, in device coordinates.
int combine_clip(DeviceContext& dc, const Region& with, int mode) {
  Region current = device_clip(dc);
  dc.state_.clip_ = mode == RGN_COPY ? with : Region::combine(current, with, mode);
  dc.state_.has_clip_ = true;
  return clip_result(dc);
}

void track_bitmap(HBITMAP old_bm, HBITMAP new_bm, HDC hdc) {
  if (old_bm == new_bm) return;
  if (GdiObject* o = find_object(old_bm, OBJ_BITMAP)) o->bitmap_.selected_in_ = nullptr;
  if (GdiObject* n = find_object(new_bm, OBJ_BITMAP); n && !n->stock_) n->bitmap_.selected_in_ = hdc;
}

}  // namespace

Region device_clip(DeviceContext& dc) {
  if (dc.state_.has_clip_) return dc.state_.clip_;
  Region r;
  RECT d = drawable(dc);
  OffsetRect(&d, -dc.origin_.x, -dc.origin_.y);
  if (!IsRectEmpty(&d)) r.rects_.push_back(d);
  return r;
}

std::vector<RECT> clip_rects(DeviceContext& dc) {
  RECT area = drawable(dc);
  std::vector<RECT> out;
  if (IsRectEmpty(&area)) return out;
  if (!dc.state_.has_clip_) {
    out.push_back(area);
    return out;
  }
  for (RECT r : dc.state_.clip_.rects_) {
    OffsetRect(&r, dc.origin_.x, dc.origin_.y);
    RECT i;
    if (IntersectRect(&i, &r, &area)) out.push_back(i);
  }
  return out;
}

bool dc_point_visible(DeviceContext& dc, int x, int y) {
  RECT area = drawable(dc);
  if (x < area.left || x >= area.right || y < area.top || y >= area.bottom) return false;
  if (!dc.state_.has_clip_) return true;
  const int dx = x - dc.origin_.x, dy = y - dc.origin_.y;
  for (const RECT& r : dc.state_.clip_.rects_)
    if (dx >= r.left && dx < r.right && dy >= r.top && dy < r.bottom) return true;
  return false;
}

bool point_visible(const std::vector<RECT>& clips, int x, int y) {
  for (const RECT& r : clips)
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
  return false;
}

namespace {

BOOL set_point(HDC hdc, POINT DcState::*field, int x, int y, bool relative, LPPOINT old) {
  Lock lock(gdi_mutex());
  DeviceContext* dc = find_dc(hdc);
  if (!dc) return FALSE;
  POINT& p = dc->state_.*field;
  if (old) *old = p;
  if (relative) {
    p.x += x;
    p.y += y;
  } else {
    p = POINT{x, y};
  }
  return TRUE;
}

BOOL get_point(HDC hdc, POINT DcState::*field, LPPOINT out) {
  Lock lock(gdi_mutex());
  DeviceContext* dc = find_dc(hdc);
  if (!dc || !out) return FALSE;
  *out = dc->state_.*field;
  return TRUE;
}

template <typename T>
T swap_attr(HDC hdc, T DcState::*field, T value, T failure) {
  Lock lock(gdi_mutex());
  DeviceContext* dc = find_dc(hdc);
  if (!dc) return failure;
  T old = dc->state_.*field;
  dc->state_.*field = value;
  return old;
}

template <typename T>
T get_attr(HDC hdc, T DcState::*field, T failure) {
  Lock lock(gdi_mutex());
  DeviceContext* dc = find_dc(hdc);
  return dc ? dc->state_.*field : failure;
}

}  // namespace

}  // namespace standin::gdi

using namespace standin::gdi;

extern "C" {

HDC WINAPI CreateCompatibleDC(HDC hdc) {
  Lock lock(gdi_mutex());
  if (hdc && !find_dc(hdc)) return nullptr;
  return add_dc(DeviceContext{});
}

// Screen DCs belong to the window manager, which frees them with
// ReleaseDC/EndPaint; DeleteDC refuses them.
BOOL WINAPI DeleteDC(HDC hdc) {
  Lock lock(gdi_mutex());
  DeviceContext* dc = find_dc(hdc);
  if (!dc || dc->screen_) return FALSE;
  return remove_dc(hdc);
}

int WINAPI SaveDC(HDC hdc) {
  Lock lock(gdi_mutex());
  DeviceContext* dc = find_dc(hdc);
  if (!dc) return 0;
  dc->saved_.push_back(dc->state_);
  return static_cast<int>(dc->saved_.size());
}

BOOL WINAPI RestoreDC(HDC hdc, int saved) {
  Lock lock(gdi_mutex());
  DeviceContext* dc = find_dc(hdc);
  if (!dc) return FALSE;
  int count = static_cast<int>(dc->saved_.size());
  int level = saved < 0 ? count + saved + 1 : saved;
  if (level < 1 || level > count) return FALSE;
  HBITMAP before = dc->state_.bitmap_;
  dc->state_ = dc->saved_[static_cast<size_t>(level - 1)];
  dc->saved_.resize(static_cast<size_t>(level - 1));
  track_bitmap(before, dc->state_.bitmap_, hdc);
  return TRUE;
}

int WINAPI GetDeviceCaps(HDC hdc, int index) {
  Lock lock(gdi_mutex());
  DeviceContext* dc = find_dc(hdc);
  if (!dc) return 0;
  Surface* s = dc_surface(*dc);
  switch (index) {
    case HORZRES:
      return dc->screen_ ? screen().width_ : (s ? s->width_ : 0);
    case VERTRES:
      return dc->screen_ ? screen().height_ : (s ? s->height_ : 0);
    case BITSPIXEL:
      return s && s->mono_ ? 1 : 32;
    case PLANES:
      return 1;
    case NUMCOLORS:
      return -1;
    case LOGPIXELSX:
    case LOGPIXELSY:
      return 96;
    case HORZSIZE:
      return screen().width_ * 254 / 960;
    case VERTSIZE:
      return screen().height_ * 254 / 960;
    case ASPECTX:
    case ASPECTY:
      return 36;
    case ASPECTXY:
      return 51;
    case SIZEPALETTE:
      return 0;
    case RASTERCAPS:
      return RC_BITBLT | RC_STRETCHBLT | RC_DI_BITMAP;
    default:
      return 0;
  }
}

BOOL WINAPI GetCurrentPositionEx(HDC hdc, LPPOINT pt) {
  Lock lock(gdi_mutex());
  DeviceContext* dc = find_dc(hdc);
  if (!dc || !pt) return FALSE;
  *pt = dc->state_.position_;
  return TRUE;
}

// --- Coordinates -------------------------------------------------------------
int WINAPI SetMapMode(HDC hdc, int mode) {
  Lock lock(gdi_mutex());
  if (!find_dc(hdc) || mode != MM_TEXT) return 0;
  return MM_TEXT;
}

int WINAPI GetMapMode(HDC hdc) {
  Lock lock(gdi_mutex());
  return find_dc(hdc) ? MM_TEXT : 0;
}

BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT old) {
  return set_point(hdc, &DcState::viewport_org_, x, y, false, old);
}
BOOL WINAPI GetViewportOrgEx(HDC hdc, LPPOINT pt) {
  return get_point(hdc, &DcState::viewport_org_, pt);
}
BOOL WINAPI OffsetViewportOrgEx(HDC hdc, int x, int y, LPPOINT old) {
  return set_point(hdc, &DcState::viewport_org_, x, y, true, old);
}
BOOL WINAPI SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT old) {
  return set_point(hdc, &DcState::window_org_, x, y, false, old);
}
BOOL WINAPI GetWindowOrgEx(HDC hdc, LPPOINT pt) {
  return get_point(hdc, &DcState::window_org_, pt);
}
BOOL WINAPI OffsetWindowOrgEx(HDC hdc, int x, int y, LPPOINT old) {
  return set_point(hdc, &DcState::window_org_, x, y, true, old);
}
BOOL WINAPI SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT old) {
  return set_point(hdc, &DcState::brush_org_, x, y, false, old);
}
BOOL WINAPI GetBrushOrgEx(HDC hdc, LPPOINT pt) {
  return get_point(hdc, &DcState::brush_org_, pt);
}

BOOL WINAPI LPtoDP(HDC hdc, LPPOINT pts, int count) {
  Lock lock(gdi_mutex());
  DeviceContext* dc = find_dc(hdc);
  if (!dc || (!pts && count > 0)) return FALSE;
  for (int i = 0; i < count; ++i) pts[i] = to_device(*dc, pts[i].x, pts[i].y);
  return TRUE;
}

BOOL WINAPI DPtoLP(HDC hdc, LPPOINT pts, int count) {
  Lock lock(gdi_mutex());
  DeviceContext* dc = find_dc(hdc);
  if (!dc || (!pts && count > 0)) return FALSE;
  const DcState& s = dc->state_;
  for (int i = 0; i < count; ++i) {
    pts[i].x += s.window_org_.x - s.viewport_org_.x;
    pts[i].y += s.window_org_.y - s.viewport_org_.y;
  }
  return TRUE;
}

// --- Attributes ------------------------------------------------------------------
COLORREF WINAPI SetTextColor(HDC hdc, COLORREF c) {
  return swap_attr<COLORREF>(hdc, &DcState::text_color_, c & 0xFFFFFF, CLR_INVALID);
}
COLORREF WINAPI GetTextColor(HDC hdc) {
  return get_attr<COLORREF>(hdc, &DcState::text_color_, CLR_INVALID);
}
COLORREF WINAPI SetBkColor(HDC hdc, COLORREF c) {
  return swap_attr<COLORREF>(hdc, &DcState::bk_color_, c & 0xFFFFFF, CLR_INVALID);
}
COLORREF WINAPI GetBkColor(HDC hdc) {
  return get_attr<COLORREF>(hdc, &DcState::bk_color_, CLR_INVALID);
}
int WINAPI SetBkMode(HDC hdc, int mode) {
  if (mode != OPAQUE && mode != TRANSPARENT) return 0;
  return swap_attr<int>(hdc, &DcState::bk_mode_, mode, 0);
}
int WINAPI GetBkMode(HDC hdc) {
  return get_attr<int>(hdc, &DcState::bk_mode_, 0);
}
UINT WINAPI SetTextAlign(HDC hdc, UINT align) {
  return swap_attr<UINT>(hdc, &DcState::text_align_, align & TA_MASK, GDI_ERROR);
}
UINT WINAPI GetTextAlign(HDC hdc) {
  return get_attr<UINT>(hdc, &DcState::text_align_, GDI_ERROR);
}
int WINAPI SetROP2(HDC hdc, int rop2) {
  if (rop2 < R2_BLACK || rop2 > R2_LAST) return 0;
  return swap_attr<int>(hdc, &DcState::rop2_, rop2, 0);
}
int WINAPI GetROP2(HDC hdc) {
  return get_attr<int>(hdc, &DcState::rop2_, 0);
}
int WINAPI SetStretchBltMode(HDC hdc, int mode) {
  if (mode < BLACKONWHITE || mode > HALFTONE) return 0;
  return swap_attr<int>(hdc, &DcState::stretch_mode_, mode, 0);
}
int WINAPI GetStretchBltMode(HDC hdc) {
  return get_attr<int>(hdc, &DcState::stretch_mode_, 0);
}
COLORREF WINAPI SetDCBrushColor(HDC hdc, COLORREF c) {
  return swap_attr<COLORREF>(hdc, &DcState::dc_brush_color_, c & 0xFFFFFF, CLR_INVALID);
}
COLORREF WINAPI GetDCBrushColor(HDC hdc) {
  return get_attr<COLORREF>(hdc, &DcState::dc_brush_color_, CLR_INVALID);
}
COLORREF WINAPI SetDCPenColor(HDC hdc, COLORREF c) {
  return swap_attr<COLORREF>(hdc, &DcState::dc_pen_color_, c & 0xFFFFFF, CLR_INVALID);
}
COLORREF WINAPI GetDCPenColor(HDC hdc) {
  return get_attr<COLORREF>(hdc, &DcState::dc_pen_color_, CLR_INVALID);
}
int WINAPI SetTextCharacterExtra(HDC hdc, int extra) {
  return swap_attr<int>(hdc, &DcState::char_extra_, extra, static_cast<int>(0x80000000));
}
int WINAPI GetTextCharacterExtra(HDC hdc) {
  return get_attr<int>(hdc, &DcState::char_extra_, static_cast<int>(0x80000000));
}

// --- Clipping ----------------------------------------------------------------------
int WINAPI SelectClipRgn(HDC hdc, HRGN hrgn) {
  return ExtSelectClipRgn(hdc, hrgn, RGN_COPY);
}

int WINAPI ExtSelectClipRgn(HDC hdc, HRGN hrgn, int mode) {
  Lock lock(gdi_mutex());
  DeviceContext* dc = find_dc(hdc);
  if (!dc) return ERROR;
  if (!hrgn) {
    if (mode != RGN_COPY) return ERROR;
    dc->state_.has_clip_ = false;
    dc->state_.clip_ = Region{};
    return clip_result(*dc);
  }
  GdiObject* rgn = find_object(hrgn, OBJ_REGION);
  if (!rgn || mode < RGN_MIN || mode > RGN_MAX) return ERROR;
  return combine_clip(*dc, rgn->region_, mode);
}

int WINAPI GetClipRgn(HDC hdc, HRGN hrgn) {
  Lock lock(gdi_mutex());
  DeviceContext* dc = find_dc(hdc);
  GdiObject* rgn = find_object(hrgn, OBJ_REGION);
  if (!dc || !rgn) return -1;
  if (!dc->state_.has_clip_) return 0;
  rgn->region_ = dc->state_.clip_;
  return 1;
}

int WINAPI IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
  Lock lock(gdi_mutex());
  DeviceContext* dc = find_dc(hdc);
  if (!dc) return ERROR;
  POINT a = to_device(*dc, left, top), b = to_device(*dc, right, bottom);
  Region r;
  if (a.x < b.x && a.y < b.y) r.rects_.push_back(RECT{a.x, a.y, b.x, b.y});
  return combine_clip(*dc, r, RGN_AND);
}

int WINAPI ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
  Lock lock(gdi_mutex());
  DeviceContext* dc = find_dc(hdc);
  if (!dc) return ERROR;
  POINT a = to_device(*dc, left, top), b = to_device(*dc, right, bottom);
  Region r;
  if (a.x < b.x && a.y < b.y) r.rects_.push_back(RECT{a.x, a.y, b.x, b.y});
  return combine_clip(*dc, r, RGN_DIFF);
}

int WINAPI OffsetClipRgn(HDC hdc, int x, int y) {
  Lock lock(gdi_mutex());
  DeviceContext* dc = find_dc(hdc);
  if (!dc) return ERROR;
  if (dc->state_.has_clip_) dc->state_.clip_.offset(x, y);
  return clip_result(*dc);
}

int WINAPI GetClipBox(HDC hdc, LPRECT out) {
  Lock lock(gdi_mutex());
  DeviceContext* dc = find_dc(hdc);
  if (!dc || !out) return ERROR;
  Region r;
  for (const RECT& x : clip_rects(*dc)) r.add_disjoint(x);
  RECT box = r.box();
  POINT zero = to_surface(*dc, 0, 0);
  OffsetRect(&box, -zero.x, -zero.y);
  *out = box;
  return r.complexity();
}

BOOL WINAPI PtVisible(HDC hdc, int x, int y) {
  Lock lock(gdi_mutex());
  DeviceContext* dc = find_dc(hdc);
  if (!dc) return FALSE;
  POINT p = to_surface(*dc, x, y);
  return point_visible(clip_rects(*dc), p.x, p.y);
}

BOOL WINAPI RectVisible(HDC hdc, const RECT* r) {
  Lock lock(gdi_mutex());
  DeviceContext* dc = find_dc(hdc);
  if (!dc || !r) return FALSE;
  RECT s = to_surface(*dc, *r);
  for (const RECT& c : clip_rects(*dc)) {
    RECT i;
    if (IntersectRect(&i, &c, &s)) return TRUE;
  }
  return FALSE;
}

}  // extern "C"
