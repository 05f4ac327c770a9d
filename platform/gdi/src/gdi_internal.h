// Shared state of the graphics interface: pixel surfaces, the object table
// (pens, brushes, fonts, bitmaps, regions), device contexts and the helpers
// the drawing, text and bitmap code share.
//
// Locking: one recursive mutex guards the object table and every surface;
// each public entry point takes it for its whole run. No window procedure
// is ever called with it held (the graphics interface calls none).
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "standin_gdi.h"
#include "wingdi.h"
#include "winuser.h"

namespace standin::gdi {

using Lock = std::lock_guard<std::recursive_mutex>;
std::recursive_mutex& gdi_mutex();

// Pixels are 0x00RRGGBB; COLORREF is 0x00BBGGRR.
inline uint32_t to_pixel(COLORREF c) {
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
inline COLORREF to_colorref(uint32_t p) {
  return ((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16);
}

// A rectangle of pixels. Memory is owned unless it belongs to a DIB
// section, whose caller-visible bits are the pixels themselves (32 bits per
// pixel, rows bottom-up or top-down, hence the signed row stride).
struct Surface {
  int width_ = 0;
  int height_ = 0;
  bool mono_ = false;    // a monochrome bitmap: every pixel is black or white
  int bits_pixel_ = 32;  // depth reported to callers
  std::vector<uint32_t> own_;
  uint32_t* base_ = nullptr;  // pixel (0, 0)
  ptrdiff_t stride_ = 0;      // pixels from one row to the next

  void allocate(int cx, int cy, uint32_t fill);
  uint32_t* row(int y) const { return base_ + stride_ * y; }
  uint32_t get(int x, int y) const { return row(y)[x]; }
  // A monochrome surface keeps white for light colours and black for dark ones.
  void set(int x, int y, uint32_t p) { row(y)[x] = mono_ ? mono_of(p) : (p & 0xFFFFFF); }
  static uint32_t mono_of(uint32_t p) {
    uint32_t lum = ((p >> 16) & 0xFF) * 299 + ((p >> 8) & 0xFF) * 587 + (p & 0xFF) * 114;
    return lum >= 128 * 1000 ? 0xFFFFFF : 0;
  }
  bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
};

// A region as a list of disjoint rectangles.
struct Region {
  std::vector<RECT> rects_;
  int complexity() const {
    return rects_.empty() ? NULLREGION : rects_.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
  }
  RECT box() const;
  bool contains(int x, int y) const;
  void offset(int dx, int dy);
  static Region combine(const Region& a, const Region& b, int mode);
  void add_disjoint(const RECT& r);  // adds the part of r not yet covered
};

struct RealFont;  // the face and size a font resolves to (text.cpp)

struct PenData {
  LOGPEN log_{};
};
struct BrushData {
  LOGBRUSH log_{};
  std::shared_ptr<Surface> pattern_;  // BS_PATTERN: a copy of the bitmap's pixels
};
struct FontData {
  LOGFONTW log_{};
  std::shared_ptr<RealFont> real_;  // resolved on first use
};
struct BitmapData {
  std::shared_ptr<Surface> surface_;
  bool dib_section_ = false;
  BITMAPINFOHEADER dib_header_{};
  HDC selected_in_ = nullptr;  // the memory DC it is selected into
};

struct DeviceContext;

struct GdiObject {
  DWORD type_ = 0;      // OBJ_...
  bool stock_ = false;  // stock objects are never freed
  PenData pen_;
  BrushData brush_;
  FontData font_;
  BitmapData bitmap_;
  Region region_;
};

// What SaveDC keeps and RestoreDC brings back.
struct DcState {
  HPEN pen_ = nullptr;
  HBRUSH brush_ = nullptr;
  HFONT font_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  COLORREF text_color_ = RGB(0, 0, 0);
  COLORREF bk_color_ = RGB(255, 255, 255);
  int bk_mode_ = OPAQUE;
  UINT text_align_ = TA_LEFT | TA_TOP;
  int rop2_ = R2_COPYPEN;
  int stretch_mode_ = BLACKONWHITE;
  int char_extra_ = 0;
  COLORREF dc_brush_color_ = RGB(255, 255, 255);
  COLORREF dc_pen_color_ = RGB(0, 0, 0);
  POINT viewport_org_{0, 0};
  POINT window_org_{0, 0};
  POINT brush_org_{0, 0};
  POINT position_{0, 0};
  bool has_clip_ = false;
  Region clip_;  // device coordinates, valid when has_clip_
};

struct DeviceContext {
  bool screen_ = false;         // draws on the screen surface
  POINT origin_{0, 0};          // surface position of device point (0, 0)
  RECT base_clip_{0, 0, 0, 0};  // surface coordinates the owner allows (screen DCs)
  DcState state_;
  std::vector<DcState> saved_;
};

// --- Object table ------------------------------------------------------------
HGDIOBJ add_object(GdiObject obj);
GdiObject* find_object(HGDIOBJ h, DWORD type = 0);
DeviceContext* find_dc(HDC hdc);
void remove_object(HGDIOBJ h);
HGDIOBJ stock_object(int index);
HDC add_dc(DeviceContext dc);
bool remove_dc(HDC hdc);
// Whether any DC (current or saved state) holds the object.
bool object_in_use(HGDIOBJ h);
// The one-pixel monochrome bitmap a memory DC starts with.
HBITMAP default_bitmap();

// --- Surfaces and coordinates --------------------------------------------------
Surface& screen();
// The surface a DC draws on (the screen or its selected bitmap).
Surface* dc_surface(DeviceContext& dc);
// The same for output: on the screen, the part of the DC's clip that output may touch is
// recorded as damaged for whoever shows the screen. Every drawing path takes its surface here.
Surface* dc_output(DeviceContext& dc);
// Logical to surface coordinates.
POINT to_surface(const DeviceContext& dc, int x, int y);
RECT to_surface(const DeviceContext& dc, const RECT& logical);
// The rectangles output may touch, in surface coordinates.
std::vector<RECT> clip_rects(DeviceContext& dc);
bool point_visible(const std::vector<RECT>& clips, int x, int y);
// The same for one surface point, without building the list.
bool dc_point_visible(DeviceContext& dc, int x, int y);
// The DC's clip region in device coordinates (without a clip region: the
// whole drawable area).
Region device_clip(DeviceContext& dc);

// --- Raster operations ----------------------------------------------------------
// A ternary raster operation on pattern, source and destination pixels.
inline uint32_t apply_rop3(uint8_t rop, uint32_t p, uint32_t s, uint32_t d) {
  switch (rop) {
    case 0xCC:
      return s;
    case 0xF0:
      return p;
    case 0x00:
      return 0;
    case 0xFF:
      return 0xFFFFFF;
    default:
      break;
  }
  uint32_t r = 0;
  for (int i = 0; i < 8; ++i) {
    if (!((rop >> i) & 1)) continue;
    r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  }
  return r & 0xFFFFFF;
}
inline uint32_t apply_rop2(int rop2, uint32_t pen, uint32_t d) {
  int code = rop2 - 1;
  uint32_t r = 0;
  for (int i = 0; i < 4; ++i) {
    if (!((code >> i) & 1)) continue;
    r |= ((i & 2) ? pen : ~pen) & ((i & 1) ? d : ~d);
  }
  return r & 0xFFFFFF;
}
// Pattern pixel of the DC's brush at a surface point; false for a hollow brush.
bool brush_pixel(DeviceContext& dc, GdiObject* brush, int sx, int sy, uint32_t* out);
// Fills a surface rectangle with a brush through the clip, combining with rop3.
void fill_surface_rect(DeviceContext& dc, const RECT& surface_rect, GdiObject* brush, uint8_t rop3);

// --- Bitmaps -----------------------------------------------------------------------
// Pixels decoded from a packed DIB (header, colour table, bits); null when
// the format is not understood.
std::shared_ptr<Surface> decode_dib(const BITMAPINFO* info, const void* bits, size_t bits_size);
HBITMAP bitmap_from_surface(std::shared_ptr<Surface> s);
size_t dib_colors(const BITMAPINFOHEADER& h);

// --- Fonts -------------------------------------------------------------------------
struct Glyph {
  int advance_ = 0;
  int left_ = 0;  // ink offset from the pen position
  int top_ = 0;   // ink rows above the baseline
  int width_ = 0;
  int rows_ = 0;
  std::vector<uint8_t> coverage_;
  // Per row, the columns from the first to past the last covered pixel.
  std::vector<std::pair<int, int>> ink_;
};
struct RealFont {
  void* face_ = nullptr;  // FT_Face
  TEXTMETRICW metrics_{};
  int underline_pos_ = 1;  // rows below the baseline
  int underline_thick_ = 1;
  int strike_pos_ = 3;  // rows above the baseline
  std::wstring face_name_;
  std::map<wchar_t, Glyph> glyphs_;
  const Glyph* latin_[256] = {};  // the glyphs of the first 256 characters once rendered, by character
  const Glyph& glyph(wchar_t c) {
    if (static_cast<uint32_t>(c) < 256 && latin_[c] != nullptr) return *latin_[c];
    return render(c);
  }
  const Glyph& render(wchar_t c);
};
RealFont& dc_font(DeviceContext& dc);
// Width of a run as it is drawn (advances plus the character extra).
int text_width(DeviceContext& dc, const wchar_t* s, int n);
// Draws a run with its top-left cell corner at the logical point (TA_ flags
// handled by the caller). Underlines the characters at `underline`
// positions as well as the whole run when the font is underlined.
void draw_text_run(DeviceContext& dc, int x, int y, const wchar_t* s, int n, const RECT* clip_logical,
                   const INT* dx, const std::vector<int>& underline);

}  // namespace standin::gdi
