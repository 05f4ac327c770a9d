// Pixels, lines, shapes, pattern fills, block transfers, and the window
// manager's drawing helpers (FillRect, FrameRect, InvertRect, DrawFocusRect,
// DrawEdge).
//
// Known gaps: wide pens are stamped as squares (no round caps or joins);
// the dash pattern restarts with every segment; DrawEdge does not draw
// diagonal edges (BF_DIAGONAL fails).
#include <algorithm>
#include <cmath>

#include "gdi_internal.h"

namespace standin::gdi {

// Turns pixel, line, shape, block-transfer and window-manager drawing calls into writes on a DC's
// surface. Entries that touch a DC take the shared recursive lock, directly or through the helper
// they call, and map logical coordinates to surface ones with to_surface. Areas go through
// fill_surface_rect, which cuts them by each clip rectangle and combines brush and destination
// through a ternary raster operation. Outlines go through PenDraw, which resolves the selected pen
// once and walks Bresenham lines pixel by pixel. Transfers go through stretch_blt, which samples a
// snapshot of the source.
void fill_surface_rect(DeviceContext& dc, const RECT& r, GdiObject* brush, uint8_t rop) {
  Surface* s = dc_output(dc);
  if (!s) return;
  // A rop3 reads the pattern only when its nibbles differ: bit i is the result for pattern bit (i
  // & 4), so 0xF0 depends on the pattern alone and 0x55 (0101 0101) not at all.
  bool uses_pattern = ((rop >> 4) & 0x0F) != (rop & 0x0F);
  // A solid brush is one colour everywhere: resolved once, and a plain copy of it fills whole rows.
  bool solid = !uses_pattern || (brush && brush->brush_.log_.lbStyle == BS_SOLID);
  uint32_t colour = 0;
  // Sampled once, at the rectangle's corner, and only for rops that read the pattern; for rops
  // like 0x55 the brush may be null and is never touched.
  if (uses_pattern && solid) brush_pixel(dc, brush, r.left, r.top, &colour);
  // 0xF0 (pattern), 0x00 (black) and 0xFF (white) ignore the destination, so every covered pixel
  // gets one value and whole rows can be filled at once.
  const bool copy = solid && (rop == 0xF0 || rop == 0x00 || rop == 0xFF);
  if (copy) {
    colour = apply_rop3(rop, colour, 0, 0);
    // std::fill bypasses Surface::set, so the monochrome reduction that set would apply is done
    // here, once.
    if (s->mono_) colour = Surface::mono_of(colour);
  }
  for (const RECT& c : clip_rects(dc)) {
    RECT i;
    // Only the part of r inside this clip rectangle is touched; an empty intersection skips it.
    if (!IntersectRect(&i, &c, &r)) continue;
    for (int y = i.top; y < i.bottom; ++y) {
      uint32_t* row = s->row(y);
      if (copy) {
        std::fill(row + i.left, row + i.right, colour);
        continue;
      }
      for (int x = i.left; x < i.right; ++x) {
        uint32_t p = colour;
        // A patterned brush is sampled per pixel because it varies with position; where
        // brush_pixel yields no pattern pixel, the destination is left as is.
        if (!solid && !brush_pixel(dc, brush, x, y, &p)) continue;
        // The source operand is 0 because a fill has no source.
        s->set(x, y, apply_rop3(rop, p, 0, row[x]));
      }
    }
  }
}

namespace {

// One pen drawing: colour, width, dash pattern and the clip, resolved once.
struct PenDraw {
  DeviceContext& dc_;
  Surface* s_;
  std::vector<RECT> clips_;
  uint32_t color_ = 0;
  // Dash gaps are painted in the background colour only when the background mode is OPAQUE;
  // otherwise they are left untouched.
  uint32_t gap_color_ = 0;
  bool gaps_opaque_ = false;
  int width_ = 1;
  std::vector<int> dashes_;  // on, off, on, off ... pixels
  // Makes line() draw nothing: set for a missing pen, a missing surface or PS_NULL.
  bool null_ = false;
  // Pixels plotted since line() last reset it; selects the place in dashes_.
  int step_ = 0;

  // The surface and the clip list are fetched once here and reused by every line drawn with this
  // object.
  explicit PenDraw(DeviceContext& dc) : dc_(dc), s_(dc_output(dc)), clips_(clip_rects(dc)) {
    GdiObject* pen = find_object(dc.state_.pen_, OBJ_PEN);
    if (!pen || !s_) {
      null_ = true;
      return;
    }
    const LOGPEN& lp = pen->pen_.log_;
    // The stock DC_PEN takes its colour from the DC state's dc_pen_color_ rather than from its
    // LOGPEN.
    bool dc_pen = pen == find_object(stock_object(DC_PEN));
    color_ = to_pixel(dc_pen ? dc.state_.dc_pen_color_ : lp.lopnColor);
    gap_color_ = to_pixel(dc.state_.bk_color_);
    gaps_opaque_ = dc.state_.bk_mode_ == OPAQUE;
    // Widths of zero or below draw one pixel wide.
    width_ = std::max<int>(lp.lopnWidth.x, 1);
    switch (lp.lopnStyle & PS_STYLE_MASK) {
      case PS_NULL:
        null_ = true;
        break;
      case PS_DASH:
        // Each list alternates on and off run lengths in pixels; PS_DASHDOT, for instance, repeats
        // every 24 pixels.
        dashes_ = {18, 6};
        break;
      case PS_DOT:
        dashes_ = {3, 3};
        break;
      case PS_DASHDOT:
        dashes_ = {9, 6, 3, 6};
        break;
      case PS_DASHDOTDOT:
        dashes_ = {9, 3, 3, 3, 3, 3};
        break;
      case PS_ALTERNATE:
        dashes_ = {1, 1};
        break;
      // Any other style keeps dashes_ empty, so every pixel is on.
      default:
        break;
    }
  }

  void put(int x, int y, uint32_t color) {
    if (!point_visible(clips_, x, y)) return;
    // The pen colour meets the existing pixel through the DC's binary raster operation: apply_rop2
    // uses rop2 - 1 as a truth table, so R2_COPYPEN (13) gives 12, binary 1100, whose set bits are
    // the pen-set terms, yielding the pen.
    s_->set(x, y, apply_rop2(dc_.state_.rop2_, color, s_->get(x, y)));
  }

  void stamp(int x, int y, uint32_t color) {
    if (width_ == 1) {
      put(x, y, color);
      return;
    }
    // The square is centred on the point, leaning up-left for even widths: width 4 at x = 10
    // covers columns 8 to 11.
    int x0 = x - width_ / 2, y0 = y - width_ / 2;
    for (int j = 0; j < width_; ++j)
      for (int i = 0; i < width_; ++i) put(x0 + i, y0 + j, color);
  }

  void plot(int x, int y) {
    bool on = true;
    if (!dashes_.empty()) {
      int period = 0;
      for (int d : dashes_) period += d;
      // Walks the on/off runs to find the one holding this step; even indices are on. For PS_DOT
      // at step 4: pos 4 passes the first 3-pixel run, leaving 1 in run 1, which is off.
      int pos = step_ % period;
      size_t k = 0;
      while (pos >= dashes_[k]) pos -= dashes_[k++];
      on = (k % 2) == 0;
    }
    ++step_;
    if (on)
      stamp(x, y, color_);
    else if (gaps_opaque_)
      stamp(x, y, gap_color_);
  }

  // Bresenham from (x0, y0) towards (x1, y1); the end point is not drawn.
  void line(int x0, int y0, int x1, int y1) {
    if (null_) return;
    step_ = 0;
    // All-octant Bresenham: dy is kept negative so err = dx + dy balances both axes, and comparing
    // 2 * err with each decides whether x, y or both advance.
    int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    // Stopping before the end point means consecutive Polyline segments share each vertex without
    // plotting it twice; a zero-length line draws nothing.
    while (x0 != x1 || y0 != y1) {
      plot(x0, y0);
      int e2 = 2 * err;
      if (e2 >= dy) {
        err += dy;
        x0 += sx;
      }
      if (e2 <= dx) {
        err += dx;
        y0 += sy;
      }
    }
  }
};

GdiObject* resolve_brush(HBRUSH hbr) {
  // A system colour index plus one stands for that colour's brush.
  UINT_PTR v = reinterpret_cast<UINT_PTR>(hbr);
  // (HBRUSH)(COLOR_BTNFACE + 1) becomes the system brush for COLOR_BTNFACE; values above
  // COLOR_MENUBAR + 1 are looked up as handles.
  if (v > 0 && v <= COLOR_MENUBAR + 1) hbr = GetSysColorBrush(static_cast<int>(v) - 1);
  return find_object(hbr, OBJ_BRUSH);
}

// Corners may come in any order: (10, 10, 2, 2) gives the same rectangle as (2, 2, 10, 10).
RECT ordered(int l, int t, int r, int b) {
  return RECT{std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
}

// Spans of an ellipse inscribed in a surface rectangle: for every row,
// the first and one-past-last column inside it.
std::vector<std::pair<int, int>> ellipse_spans(const RECT& r, int inset) {
  // One entry per row of r; rows outside the ellipse keep {0, 0}, which callers read as empty
  // because the start is not below the end.
  std::vector<std::pair<int, int>> spans(static_cast<size_t>(std::max<LONG>(r.bottom - r.top, 0)), {0, 0});
  double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
  // inset shrinks both radii, which is how Ellipse gets an inner boundary one pen width in; radii
  // at or below zero leave every span empty.
  double rx = (r.right - r.left) / 2.0 - inset, ry = (r.bottom - r.top) / 2.0 - inset;
  if (rx <= 0 || ry <= 0) return spans;
  for (int y = r.top; y < r.bottom; ++y) {
    // Rows are tested at their centres. For r = {0, 0, 10, 10} and inset 0, row 0 gives dy = -0.9
    // and hw ≈ 2.18, so the span is columns 3 to 7 (exclusive).
    double dy = (y + 0.5 - cy) / ry;
    if (dy * dy > 1.0) continue;
    double hw = rx * std::sqrt(1.0 - dy * dy);
    int a = static_cast<int>(std::lround(cx - hw)), b = static_cast<int>(std::lround(cx + hw));
    spans[static_cast<size_t>(y - r.top)] = {a, b};
  }
  return spans;
}

// Shared by PatBlt, BitBlt, StretchBlt and TransparentBlt. Only the third byte of rop, the rop3
// index, is used; keyed mode skips source pixels equal to key.
BOOL stretch_blt(HDC hdst, int xd, int yd, int wd, int hd, HDC hsrc, int xs, int ys, int ws, int hs,
                 DWORD rop, bool keyed, uint32_t key) {
  Lock lock(gdi_mutex());
  DeviceContext* dst = find_dc(hdst);
  if (!dst) return FALSE;
  uint8_t r3 = static_cast<uint8_t>((rop >> 16) & 0xFF);
  // The rop reads the source when its source-set bits differ from its source-clear bits: the 0x33
  // mask keeps the source-clear ones and the shift lines up the source-set ones. 0xCC gives 0x33
  // against 0x00 and reads the source; 0xF0 gives 0x30 twice and becomes a fill.
  bool uses_source = keyed || (((r3 >> 2) & 0x33) != (r3 & 0x33));
  Surface* ds = dc_output(*dst);
  if (!ds) return FALSE;
  // Without a source read the call is a plain fill, and hsrc is never looked up, which lets PatBlt
  // pass nullptr.
  if (!uses_source) {
    POINT a = to_surface(*dst, xd, yd);
    RECT area = ordered(a.x, a.y, a.x + wd, a.y + hd);
    fill_surface_rect(*dst, area, find_object(dst->state_.brush_, OBJ_BRUSH), r3);
    return TRUE;
  }
  DeviceContext* src = find_dc(hsrc);
  if (!src) return FALSE;
  Surface* ss = dc_surface(*src);
  // Zero extents draw nothing, yet succeed when the source has a surface.
  if (!ss || wd == 0 || hd == 0 || ws == 0 || hs == 0) return ss != nullptr;
  POINT sp = to_surface(*src, xs, ys);
  POINT dp = to_surface(*dst, xd, yd);
  // A negative extent mirrors: the rectangle runs leftwards (upwards) from its origin.
  bool flip_x = (wd < 0) != (ws < 0), flip_y = (hd < 0) != (hs < 0);
  int awd = std::abs(wd), ahd = std::abs(hd), aws = std::abs(ws), ahs = std::abs(hs);
  // A negative width puts the origin at the rightmost column: dp.x = 20 with wd = -5 gives dleft =
  // 16, covering 16 to 20.
  int dleft = wd < 0 ? dp.x + wd + 1 : dp.x, dtop = hd < 0 ? dp.y + hd + 1 : dp.y;
  int sleft = ws < 0 ? sp.x + ws + 1 : sp.x, stop = hs < 0 ? sp.y + hs + 1 : sp.y;
  // Read the source first so that overlapping transfers within one surface
  // see the original pixels.
  std::vector<uint32_t> copy(static_cast<size_t>(aws) * static_cast<size_t>(ahs), 0);
  // Marks the source pixels that lie inside the source surface; the others are skipped at the
  // destination instead of being read out of bounds.
  std::vector<bool> valid(copy.size(), false);
  for (int y = 0; y < ahs; ++y)
    for (int x = 0; x < aws; ++x)
      if (ss->contains(sleft + x, stop + y)) {
        copy[static_cast<size_t>(y * aws + x)] = ss->get(sleft + x, stop + y);
        valid[static_cast<size_t>(y * aws + x)] = true;
      }
  uint32_t dst_text = to_pixel(dst->state_.text_color_), dst_bk = to_pixel(dst->state_.bk_color_);
  uint32_t src_bk = to_pixel(src->state_.bk_color_);
  GdiObject* brush = find_object(dst->state_.brush_, OBJ_BRUSH);
  bool uses_pattern = ((r3 >> 4) & 0x0F) != (r3 & 0x0F);
  std::vector<RECT> clips = clip_rects(*dst);
  for (int j = 0; j < ahd; ++j) {
    // Nearest-neighbour sampling at pixel centres: halving 4 rows into 2 picks rows 1 and 3,
    // doubling 2 into 4 picks 0, 0, 1, 1. 64-bit products keep large extents from overflowing.
    int sy = static_cast<int>((2LL * j + 1) * ahs / (2LL * ahd));
    // Mirrors only when exactly one of the two extents on this axis is negative.
    if (flip_y) sy = ahs - 1 - sy;
    for (int i = 0; i < awd; ++i) {
      int sx = static_cast<int>((2LL * i + 1) * aws / (2LL * awd));
      if (flip_x) sx = aws - 1 - sx;
      size_t k = static_cast<size_t>(sy * aws + sx);
      if (!valid[k]) continue;
      int x = dleft + i, y = dtop + j;
      if (!point_visible(clips, x, y)) continue;
      uint32_t s = copy[k];
      // The key is compared with the raw source pixel, before any monochrome conversion.
      if (keyed && s == key) continue;
      // Monochrome sources draw black in the text colour and white in the
      // background colour; colour sources become white where they match the
      // source's background colour when the destination is monochrome.
      if (ss->mono_ && !ds->mono_)
        s = s ? dst_bk : dst_text;
      else if (!ss->mono_ && ds->mono_)
        s = s == src_bk ? 0xFFFFFF : 0;
      uint32_t p = 0;
      // The pattern is fetched only for rops that read it; where brush_pixel yields none, the
      // pixel is left untouched.
      if (uses_pattern && !brush_pixel(*dst, brush, x, y, &p)) continue;
      ds->set(x, y, apply_rop3(r3, p, s, ds->get(x, y)));
    }
  }
  return TRUE;
}

// A system colour as a surface pixel, for DrawEdge's borders.
uint32_t sys(int index) {
  return to_pixel(GetSysColor(index));
}

}  // namespace

}  // namespace standin::gdi

using namespace standin::gdi;

extern "C" {

// Writes the colour directly, without the DC's rop2, and returns what was stored, which on a
// monochrome surface is black or white rather than color.
COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color) {
  Lock lock(gdi_mutex());
  DeviceContext* dc = find_dc(hdc);
  if (!dc) return CLR_INVALID;
  Surface* s = dc_output(*dc);
  POINT p = to_surface(*dc, x, y);
  // Points outside the surface clip report CLR_INVALID and change nothing.
  if (!s || !dc_point_visible(*dc, p.x, p.y)) return CLR_INVALID;
  s->set(p.x, p.y, to_pixel(color));
  return to_colorref(s->get(p.x, p.y));
}

BOOL WINAPI SetPixelV(HDC hdc, int x, int y, COLORREF color) {
  return SetPixel(hdc, x, y, color) != CLR_INVALID;
}

COLORREF WINAPI GetPixel(HDC hdc, int x, int y) {
  Lock lock(gdi_mutex());
  DeviceContext* dc = find_dc(hdc);
  if (!dc) return CLR_INVALID;
  // Reading takes dc_surface, not the output accessor, since nothing is drawn.
  Surface* s = dc_surface(*dc);
  POINT p = to_surface(*dc, x, y);
  if (!s || !dc_point_visible(*dc, p.x, p.y)) return CLR_INVALID;
  return to_colorref(s->get(p.x, p.y));
}

BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT old) {
  Lock lock(gdi_mutex());
  DeviceContext* dc = find_dc(hdc);
  if (!dc) return FALSE;
  // The position stays in logical coordinates; LineTo maps it to the surface only when it draws.
  if (old) *old = dc->state_.position_;
  dc->state_.position_ = POINT{x, y};
  return TRUE;
}

BOOL WINAPI LineTo(HDC hdc, int x, int y) {
  Lock lock(gdi_mutex());
  DeviceContext* dc = find_dc(hdc);
  if (!dc) return FALSE;
  POINT a = to_surface(*dc, dc->state_.position_.x, dc->state_.position_.y);
  POINT b = to_surface(*dc, x, y);
  // A fresh PenDraw per call restarts the dashes, and the end point is left for the next LineTo to
  // draw as its start.
  PenDraw(*dc).line(a.x, a.y, b.x, b.y);
  dc->state_.position_ = POINT{x, y};
  return TRUE;
}

BOOL WINAPI Polyline(HDC hdc, const POINT* pts, int count) {
  Lock lock(gdi_mutex());
  DeviceContext* dc = find_dc(hdc);
  // Unlike LineTo, the current position is neither read nor updated.
  if (!dc || !pts || count < 2) return FALSE;
  PenDraw pen(*dc);
  for (int i = 1; i < count; ++i) {
    POINT a = to_surface(*dc, pts[i - 1].x, pts[i - 1].y);
    POINT b = to_surface(*dc, pts[i].x, pts[i].y);
    pen.line(a.x, a.y, b.x, b.y);
  }
  return TRUE;
}

BOOL WINAPI PolylineTo(HDC hdc, const POINT* pts, DWORD count) {
  Lock lock(gdi_mutex());
  if (!find_dc(hdc) || !pts) return FALSE;
  // Each point goes through LineTo, which retakes the recursive lock and advances the current
  // position; a count of 0 succeeds without drawing.
  for (DWORD i = 0; i < count; ++i) LineTo(hdc, pts[i].x, pts[i].y);
  return TRUE;
}

// Filled with the brush by the even-odd rule at pixel centres, outlined with the pen.
BOOL WINAPI Polygon(HDC hdc, const POINT* pts, int count) {
  Lock lock(gdi_mutex());
  DeviceContext* dc = find_dc(hdc);
  if (!dc || !pts || count < 2) return FALSE;
  std::vector<POINT> sp;
  // Points are mapped first, so fill and outline share the same integer vertices.
  for (int i = 0; i < count; ++i) sp.push_back(to_surface(*dc, pts[i].x, pts[i].y));
  GdiObject* brush = find_object(dc->state_.brush_, OBJ_BRUSH);
  int top = sp[0].y, bottom = sp[0].y;
  for (const POINT& p : sp) {
    top = std::min<int>(top, p.y);
    bottom = std::max<int>(bottom, p.y);
  }
  for (int y = top; y < bottom; ++y) {
    double cy = y + 0.5;
    std::vector<double> xs;
    for (size_t i = 0; i < sp.size(); ++i) {
      const POINT& a = sp[i];
      const POINT& b = sp[(i + 1) % sp.size()];
      // An edge counts for this row when exactly one end lies at or above the row centre, so
      // horizontal edges never count and a shared vertex is not counted twice.
      if ((a.y <= cy) == (b.y <= cy)) continue;
      xs.push_back(a.x + (cy - a.y) * (b.x - a.x) / static_cast<double>(b.y - a.y));
    }
    std::sort(xs.begin(), xs.end());
    for (size_t i = 0; i + 1 < xs.size(); i += 2) {
      // Each crossing rounds to the first column whose centre lies at or right of it: crossings
      // 2.3 and 6.5 fill columns 2 to 5.
      int l = static_cast<int>(std::ceil(xs[i] - 0.5)), r = static_cast<int>(std::ceil(xs[i + 1] - 0.5));
      fill_surface_rect(*dc, RECT{l, y, r, y + 1}, brush, 0xF0);
    }
  }
  // The outline is drawn after the fill so it lies over the fill's edge pixels; the modulo closes
  // the last edge back to the first point.
  PenDraw pen(*dc);
  for (size_t i = 0; i < sp.size(); ++i) {
    const POINT& a = sp[i];
    const POINT& b = sp[(i + 1) % sp.size()];
    pen.line(a.x, a.y, b.x, b.y);
  }
  return TRUE;
}

// The outline runs along the rectangle's inside edge (right and bottom
// excluded); without a pen the filled area is one pixel smaller each way.
BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  Lock lock(gdi_mutex());
  DeviceContext* dc = find_dc(hdc);
  if (!dc) return FALSE;
  RECT r = to_surface(*dc, ordered(left, top, right, bottom));
  PenDraw pen(*dc);
  GdiObject* brush = find_object(dc->state_.brush_, OBJ_BRUSH);
  if (pen.null_) {
    // With no pen, the brush covers the rectangle minus its right column and bottom row.
    fill_surface_rect(*dc, RECT{r.left, r.top, r.right - 1, r.bottom - 1}, brush, 0xF0);
    return TRUE;
  }
  fill_surface_rect(*dc, RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, brush, 0xF0);
  // With a pen, rectangles under two pixels across are filled whole with the brush instead of
  // outlined.
  if (r.right - r.left < 2 || r.bottom - r.top < 2) {
    fill_surface_rect(*dc, r, brush, 0xF0);
    return TRUE;
  }
  // Each segment stops short of its end point, so each corner is drawn once, by the segment that
  // starts there.
  pen.line(r.left, r.top, r.right - 1, r.top);
  pen.line(r.right - 1, r.top, r.right - 1, r.bottom - 1);
  pen.line(r.right - 1, r.bottom - 1, r.left, r.bottom - 1);
  pen.line(r.left, r.bottom - 1, r.left, r.top);
  return TRUE;
}

BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom) {
  Lock lock(gdi_mutex());
  DeviceContext* dc = find_dc(hdc);
  if (!dc) return FALSE;
  RECT r = to_surface(*dc, ordered(left, top, right, bottom));
  PenDraw pen(*dc);
  GdiObject* brush = find_object(dc->state_.brush_, OBJ_BRUSH);
  // A null pen leaves w at 0: inner spans equal outer ones and no outline is drawn. Outline pixels
  // go through put, so they use the rop2 but no dashes.
  int w = pen.null_ ? 0 : pen.width_;
  auto outer = ellipse_spans(r, 0);
  auto inner = ellipse_spans(r, w);
  for (int y = r.top; y < r.bottom; ++y) {
    auto [ol, orr] = outer[static_cast<size_t>(y - r.top)];
    auto [il, ir] = inner[static_cast<size_t>(y - r.top)];
    if (il < ir) fill_surface_rect(*dc, RECT{il, y, ir, y + 1}, brush, 0xF0);
    if (w == 0 || ol >= orr) continue;
    // The outline is every outer-span pixel outside the inner span, a ring about one pen width
    // thick.
    for (int x = ol; x < orr; ++x)
      if (il >= ir || x < il || x >= ir) pen.put(x, y, pen.color_);
  }
  return TRUE;
}

BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
  // Passes no source; stretch_blt fills without one when the rop does not read a source.
  return stretch_blt(hdc, x, y, w, h, nullptr, 0, 0, 0, 0, rop, false, 0);
}

BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC src, int x1, int y1, DWORD rop) {
  // Equal extents on both sides make stretch_blt's sampling one-to-one.
  return stretch_blt(hdc, x, y, cx, cy, src, x1, y1, cx, cy, rop, false, 0);
}

BOOL WINAPI StretchBlt(HDC hdc, int xd, int yd, int wd, int hd, HDC src, int xs, int ys, int ws, int hs,
                       DWORD rop) {
  return stretch_blt(hdc, xd, yd, wd, hd, src, xs, ys, ws, hs, rop, false, 0);
}

BOOL WINAPI TransparentBlt(HDC hdc, int xd, int yd, int wd, int hd, HDC src, int xs, int ys, int ws, int hs,
                           UINT transparent) {
  // Negative extents, which would mirror, are refused; the copy skips pixels equal to the
  // transparent colour.
  if (wd < 0 || hd < 0 || ws < 0 || hs < 0) return FALSE;
  return stretch_blt(hdc, xd, yd, wd, hd, src, xs, ys, ws, hs, SRCCOPY, true, to_pixel(transparent));
}

BOOL WINAPI GdiFlush(void) {
  // Drawing happens at once under the lock, so nothing is waiting to be flushed.
  return TRUE;
}

BOOL WINAPI FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbr) {
  Lock lock(gdi_mutex());
  DeviceContext* dc = find_dc(hdc);
  GdiObject* rgn = find_object(hrgn, OBJ_REGION);
  GdiObject* brush = resolve_brush(hbr);
  if (!dc || !rgn || !brush) return FALSE;
  // Each region rectangle is mapped with to_surface and filled through the DC clip.
  for (const RECT& r : rgn->region_.rects_) fill_surface_rect(*dc, to_surface(*dc, r), brush, 0xF0);
  return TRUE;
}

BOOL WINAPI PaintRgn(HDC hdc, HRGN hrgn) {
  Lock lock(gdi_mutex());
  DeviceContext* dc = find_dc(hdc);
  if (!dc) return FALSE;
  // Uses the DC's selected brush; FillRgn retakes the recursive lock.
  return FillRgn(hdc, hrgn, dc->state_.brush_);
}

BOOL WINAPI InvertRgn(HDC hdc, HRGN hrgn) {
  Lock lock(gdi_mutex());
  DeviceContext* dc = find_dc(hdc);
  GdiObject* rgn = find_object(hrgn, OBJ_REGION);
  if (!dc || !rgn) return FALSE;
  // 0x55 yields the inverted destination, so no brush is needed.
  for (const RECT& r : rgn->region_.rects_) fill_surface_rect(*dc, to_surface(*dc, r), nullptr, 0x55);
  return TRUE;
}

// --- The window manager's drawing helpers ----------------------------------------
int WINAPI FillRect(HDC hdc, const RECT* rc, HBRUSH hbr) {
  Lock lock(gdi_mutex());
  DeviceContext* dc = find_dc(hdc);
  GdiObject* brush = resolve_brush(hbr);
  // resolve_brush lets hbr be a system colour index plus one; failure returns 0 rather than FALSE.
  if (!dc || !rc || !brush) return 0;
  fill_surface_rect(*dc, to_surface(*dc, *rc), brush, 0xF0);
  return 1;
}

int WINAPI FrameRect(HDC hdc, const RECT* rc, HBRUSH hbr) {
  Lock lock(gdi_mutex());
  DeviceContext* dc = find_dc(hdc);
  GdiObject* brush = resolve_brush(hbr);
  if (!dc || !rc || !brush) return 0;
  RECT r = to_surface(*dc, *rc);
  // An empty rectangle succeeds without drawing.
  if (r.right <= r.left || r.bottom <= r.top) return 1;
  // Four one-pixel strips; the corners are written twice, which a pattern copy leaves unchanged.
  fill_surface_rect(*dc, RECT{r.left, r.top, r.right, r.top + 1}, brush, 0xF0);
  fill_surface_rect(*dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, brush, 0xF0);
  fill_surface_rect(*dc, RECT{r.left, r.top, r.left + 1, r.bottom}, brush, 0xF0);
  fill_surface_rect(*dc, RECT{r.right - 1, r.top, r.right, r.bottom}, brush, 0xF0);
  return 1;
}

BOOL WINAPI InvertRect(HDC hdc, const RECT* rc) {
  Lock lock(gdi_mutex());
  DeviceContext* dc = find_dc(hdc);
  if (!dc || !rc) return FALSE;
  fill_surface_rect(*dc, to_surface(*dc, *rc), nullptr, 0x55);
  return TRUE;
}

// Inverts every other pixel of the border (a checkerboard in device
// coordinates), so drawing the same rectangle twice removes it.
BOOL WINAPI DrawFocusRect(HDC hdc, const RECT* rc) {
  Lock lock(gdi_mutex());
  DeviceContext* dc = find_dc(hdc);
  if (!dc || !rc) return FALSE;
  Surface* s = dc_output(*dc);
  if (!s) return FALSE;
  RECT r = to_surface(*dc, *rc);
  if (r.right <= r.left || r.bottom <= r.top) return TRUE;
  std::vector<RECT> clips = clip_rects(*dc);
  auto flip = [&](int x, int y) {
    // Parity counts from the DC origin: device (0, 0) flips, device (1, 0) does not.
    if (((x - dc->origin_.x + y - dc->origin_.y) & 1) != 0 || !point_visible(clips, x, y)) return;
    s->set(x, y, s->get(x, y) ^ 0xFFFFFF);
  };
  for (int x = r.left; x < r.right; ++x) {
    flip(x, r.top);
    // The checks keep rectangles one pixel high or wide from flipping a pixel twice, which would
    // cancel it.
    if (r.bottom - 1 > r.top) flip(x, r.bottom - 1);
  }
  // The side columns skip the top and bottom rows already flipped.
  for (int y = r.top + 1; y < r.bottom - 1; ++y) {
    flip(r.left, y);
    if (r.right - 1 > r.left) flip(r.right - 1, y);
  }
  return TRUE;
}

BOOL WINAPI DrawEdge(HDC hdc, LPRECT qrc, UINT edge, UINT flags) {
  Lock lock(gdi_mutex());
  DeviceContext* dc = find_dc(hdc);
  if (!dc || !qrc) return FALSE;
  if (flags & BF_DIAGONAL) return FALSE;
  // r stays in logical coordinates; span maps each line to the surface.
  RECT r = *qrc;
  Surface* s = dc_output(*dc);
  if (!s) return FALSE;
  std::vector<RECT> clips = clip_rects(*dc);
  // A one-pixel line is a thin rectangle: each clip rectangle cuts it once.
  auto span = [&](RECT line, uint32_t c) {
    line = to_surface(*dc, line);
    for (const RECT& clip : clips) {
      RECT in;
      if (!IntersectRect(&in, &clip, &line)) continue;
      for (int y = in.top; y < in.bottom; ++y)
        for (int x = in.left; x < in.right; ++x) s->set(x, y, c);
    }
  };
  auto hline = [&](int x0, int x1, int y, uint32_t c) { span(RECT{x0, y, x1, y + 1}, c); };
  auto vline = [&](int x, int y0, int y1, uint32_t c) { span(RECT{x, y0, x + 1, y1}, c); };
  // Each border is one pixel: the top-left colour first, then the
  // bottom-right one, which owns the two far corners.
  auto border = [&](uint32_t tl, uint32_t br) {
    // Once r has shrunk to nothing, later borders are skipped.
    if (r.right <= r.left || r.bottom <= r.top) return;
    if (flags & BF_TOP) hline(r.left, r.right, r.top, tl);
    if (flags & BF_LEFT) vline(r.left, r.top, r.bottom, tl);
    if (flags & BF_BOTTOM) hline(r.left, r.right, r.bottom - 1, br);
    if (flags & BF_RIGHT) vline(r.right - 1, r.top, r.bottom, br);
    // Shrinks r past the sides just drawn so the next border and the middle land inside them.
    if (flags & BF_TOP) ++r.top;
    if (flags & BF_LEFT) ++r.left;
    if (flags & BF_BOTTOM) --r.bottom;
    if (flags & BF_RIGHT) --r.right;
  };
  // outer and inner keep only their own bit pairs; a 3D style draws only when its pair matches
  // exactly.
  UINT outer = edge & BDR_OUTER, inner = edge & BDR_INNER;
  if (flags & BF_MONO) {
    if (outer) border(sys(COLOR_WINDOWFRAME), sys(COLOR_WINDOWFRAME));
    if (inner) border(sys(COLOR_WINDOW), sys(COLOR_WINDOW));
  } else if (flags & BF_FLAT) {
    if (outer) border(sys(COLOR_BTNSHADOW), sys(COLOR_BTNSHADOW));
    if (inner) border(sys(COLOR_BTNFACE), sys(COLOR_BTNFACE));
  } else {
    // Raised edges are light at top-left and sunken ones dark there; outer borders come before
    // inner ones because each border shrinks r.
    if (outer == BDR_RAISEDOUTER) border(sys(COLOR_3DLIGHT), sys(COLOR_3DDKSHADOW));
    if (outer == BDR_SUNKENOUTER) border(sys(COLOR_BTNSHADOW), sys(COLOR_BTNHIGHLIGHT));
    if (inner == BDR_RAISEDINNER) border(sys(COLOR_BTNHIGHLIGHT), sys(COLOR_BTNSHADOW));
    if (inner == BDR_SUNKENINNER) border(sys(COLOR_3DDKSHADOW), sys(COLOR_3DLIGHT));
  }
  if (flags & BF_MIDDLE) {
    RECT m = r;
    // The middle is what remains of r after the borders, filled through FillRect, which retakes
    // the lock.
    FillRect(hdc, &m, GetSysColorBrush((flags & BF_MONO) ? COLOR_WINDOW : COLOR_BTNFACE));
  }
  // BF_ADJUST hands that remaining rectangle back to the caller.
  if (flags & BF_ADJUST) *qrc = r;
  return TRUE;
}

}  // extern "C"
