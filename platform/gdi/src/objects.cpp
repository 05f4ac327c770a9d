// Pens, brushes and fonts; selecting, querying and deleting objects.
//
// Deleting an object that a DC still holds (selected now or in a saved
// state) fails and leaves the object alive, so a DC never draws with a freed
// object. Stock objects and system-colour brushes are never freed; deleting
// one succeeds and does nothing.
#include <algorithm>
#include <cstring>

#include "gdi_internal.h"

namespace standin::gdi {

bool brush_pixel(DeviceContext& dc, GdiObject* brush, int sx, int sy, uint32_t* out) {
  if (!brush) return false;
  const LOGBRUSH& lb = brush->brush_.log_;
  switch (lb.lbStyle) {
    case BS_SOLID:
      *out = to_pixel(brush == find_object(stock_object(DC_BRUSH)) ? dc.state_.dc_brush_color_ : lb.lbColor);
      return true;
    case BS_PATTERN: {
      const Surface* p = brush->brush_.pattern_.get();
      if (!p || p->width_ <= 0 || p->height_ <= 0) return false;
      int px = sx - dc.origin_.x - dc.state_.brush_org_.x;
      int py = sy - dc.origin_.y - dc.state_.brush_org_.y;
      px = ((px % p->width_) + p->width_) % p->width_;
      py = ((py % p->height_) + p->height_) % p->height_;
      uint32_t v = p->get(px, py);
      // A monochrome pattern draws its black in the text colour and its
      // white in the background colour.
      if (p->mono_) v = to_pixel(v ? dc.state_.bk_color_ : dc.state_.text_color_);
      *out = v;
      return true;
    }
    case BS_HATCHED: {
      int px = ((sx - dc.origin_.x - dc.state_.brush_org_.x) % 8 + 8) % 8;
      int py = ((sy - dc.origin_.y - dc.state_.brush_org_.y) % 8 + 8) % 8;
      bool on = false;
      switch (lb.lbHatch) {
        case HS_HORIZONTAL:
          on = py == 7;
          break;
        case HS_VERTICAL:
          on = px == 7;
          break;
        case HS_FDIAGONAL:
          on = px == py;
          break;
        case HS_BDIAGONAL:
          on = px == 7 - py;
          break;
        case HS_CROSS:
          on = px == 7 || py == 7;
          break;
        case HS_DIAGCROSS:
          on = px == py || px == 7 - py;
          break;
        default:
          break;
      }
      if (on) {
        *out = to_pixel(lb.lbColor);
        return true;
      }
      if (dc.state_.bk_mode_ == TRANSPARENT) return false;
      *out = to_pixel(dc.state_.bk_color_);
      return true;
    }
    default:
      return false;
  }
}

namespace {

HBRUSH new_brush(const LOGBRUSH& lb, std::shared_ptr<Surface> pattern = nullptr) {
  Lock lock(gdi_mutex());
  GdiObject o;
  o.type_ = OBJ_BRUSH;
  o.brush_.log_ = lb;
  o.brush_.pattern_ = std::move(pattern);
  return static_cast<HBRUSH>(add_object(std::move(o)));
}

}  // namespace

}  // namespace standin::gdi

using namespace standin::gdi;

extern "C" {

HGDIOBJ WINAPI GetStockObject(int index) {
  Lock lock(gdi_mutex());
  return stock_object(index);
}

HBRUSH WINAPI GetSysColorBrush(int index) {
  Lock lock(gdi_mutex());
  static std::map<int, HBRUSH> brushes;
  if (index < 0 || index > COLOR_MENUBAR) return nullptr;
  auto it = brushes.find(index);
  if (it != brushes.end()) {
    // Follow the current system colour.
    if (GdiObject* o = find_object(it->second, OBJ_BRUSH)) o->brush_.log_.lbColor = GetSysColor(index);
    return it->second;
  }
  GdiObject o;
  o.type_ = OBJ_BRUSH;
  o.stock_ = true;
  o.brush_.log_ = LOGBRUSH{BS_SOLID, GetSysColor(index), 0};
  HBRUSH h = static_cast<HBRUSH>(add_object(std::move(o)));
  brushes[index] = h;
  return h;
}

HPEN WINAPI CreatePen(int style, int width, COLORREF color) {
  Lock lock(gdi_mutex());
  int s = style & PS_STYLE_MASK;
  if (s > PS_ALTERNATE) return nullptr;
  GdiObject o;
  o.type_ = OBJ_PEN;
  // Wide pens draw solid, as on the platform.
  if (width > 1 && s != PS_NULL && s != PS_INSIDEFRAME) s = PS_SOLID;
  o.pen_.log_ = LOGPEN{static_cast<UINT>(s), POINT{std::max(width, 0), 0}, color & 0xFFFFFF};
  return static_cast<HPEN>(add_object(std::move(o)));
}

HPEN WINAPI CreatePenIndirect(const LOGPEN* lp) {
  if (!lp) return nullptr;
  return CreatePen(static_cast<int>(lp->lopnStyle), lp->lopnWidth.x, lp->lopnColor);
}

HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
  return new_brush(LOGBRUSH{BS_SOLID, color & 0xFFFFFF, 0});
}

HBRUSH WINAPI CreateHatchBrush(int hatch, COLORREF color) {
  if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return nullptr;
  return new_brush(LOGBRUSH{BS_HATCHED, color & 0xFFFFFF, static_cast<ULONG_PTR>(hatch)});
}

HBRUSH WINAPI CreatePatternBrush(HBITMAP hbm) {
  Lock lock(gdi_mutex());
  GdiObject* bm = find_object(hbm, OBJ_BITMAP);
  if (!bm || !bm->bitmap_.surface_) return nullptr;
  // The brush keeps its own copy, so the bitmap may be deleted afterwards.
  const Surface& src = *bm->bitmap_.surface_;
  auto copy = std::make_shared<Surface>();
  copy->mono_ = src.mono_;
  copy->bits_pixel_ = src.bits_pixel_;
  copy->allocate(src.width_, src.height_, 0);
  for (int y = 0; y < src.height_; ++y)
    for (int x = 0; x < src.width_; ++x) copy->set(x, y, src.get(x, y));
  return new_brush(LOGBRUSH{BS_PATTERN, 0, reinterpret_cast<ULONG_PTR>(hbm)}, std::move(copy));
}

HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* lb) {
  if (!lb) return nullptr;
  switch (lb->lbStyle) {
    case BS_SOLID:
      return CreateSolidBrush(lb->lbColor);
    case BS_NULL:
      return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    case BS_HATCHED:
      return CreateHatchBrush(static_cast<int>(lb->lbHatch), lb->lbColor);
    case BS_PATTERN:
      return CreatePatternBrush(reinterpret_cast<HBITMAP>(lb->lbHatch));
    default:
      return nullptr;
  }
}

HFONT WINAPI CreateFontIndirectW(const LOGFONTW* lf) {
  if (!lf) return nullptr;
  Lock lock(gdi_mutex());
  GdiObject o;
  o.type_ = OBJ_FONT;
  o.font_.log_ = *lf;
  o.font_.log_.lfFaceName[LF_FACESIZE - 1] = 0;
  return static_cast<HFONT>(add_object(std::move(o)));
}

HFONT WINAPI CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                         DWORD underline, DWORD strike, DWORD charset, DWORD out_precision,
                         DWORD clip_precision, DWORD quality, DWORD pitch, LPCWSTR face) {
  LOGFONTW lf;
  memset(&lf, 0, sizeof(lf));
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = static_cast<BYTE>(italic != 0);
  lf.lfUnderline = static_cast<BYTE>(underline != 0);
  lf.lfStrikeOut = static_cast<BYTE>(strike != 0);
  lf.lfCharSet = static_cast<BYTE>(charset);
  lf.lfOutPrecision = static_cast<BYTE>(out_precision);
  lf.lfClipPrecision = static_cast<BYTE>(clip_precision);
  lf.lfQuality = static_cast<BYTE>(quality);
  lf.lfPitchAndFamily = static_cast<BYTE>(pitch);
  if (face) wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirectW(&lf);
}

BOOL WINAPI DeleteObject(HGDIOBJ h) {
  Lock lock(gdi_mutex());
  GdiObject* o = find_object(h);
  if (!o) return FALSE;
  if (o->stock_) return TRUE;
  if (o->type_ == OBJ_BITMAP && o->bitmap_.selected_in_) return FALSE;
  if (object_in_use(h)) return FALSE;
  remove_object(h);
  return TRUE;
}

DWORD WINAPI GetObjectType(HGDIOBJ h) {
  Lock lock(gdi_mutex());
  if (DeviceContext* dc = find_dc(static_cast<HDC>(h))) return dc->screen_ ? OBJ_DC : OBJ_MEMDC;
  GdiObject* o = find_object(h);
  return o ? o->type_ : 0;
}

int WINAPI GetObjectW(HANDLE h, int size, LPVOID out) {
  Lock lock(gdi_mutex());
  GdiObject* o = find_object(h);
  if (!o) return 0;
  auto copy = [&](const void* data, int n) {
    if (!out) return n;
    int c = std::min(size, n);
    if (c <= 0) return 0;
    memcpy(out, data, static_cast<size_t>(c));
    return c;
  };
  switch (o->type_) {
    case OBJ_PEN:
      return copy(&o->pen_.log_, sizeof(LOGPEN));
    case OBJ_BRUSH:
      return copy(&o->brush_.log_, sizeof(LOGBRUSH));
    case OBJ_FONT:
      return copy(&o->font_.log_, sizeof(LOGFONTW));
    case OBJ_BITMAP: {
      const Surface& s = *o->bitmap_.surface_;
      DIBSECTION ds;
      memset(&ds, 0, sizeof(ds));
      ds.dsBm.bmType = 0;
      ds.dsBm.bmWidth = s.width_;
      ds.dsBm.bmHeight = s.height_;
      ds.dsBm.bmPlanes = 1;
      ds.dsBm.bmBitsPixel = static_cast<WORD>(s.bits_pixel_);
      ds.dsBm.bmWidthBytes = ((s.width_ * s.bits_pixel_ + 15) / 16) * 2;
      if (o->bitmap_.dib_section_) {
        ds.dsBm.bmWidthBytes = s.width_ * 4;
        ds.dsBm.bmBits = o->bitmap_.dib_header_.biHeight > 0 ? static_cast<void*>(s.row(s.height_ - 1))
                                                             : static_cast<void*>(s.base_);
        ds.dsBmih = o->bitmap_.dib_header_;
        if (size >= static_cast<int>(sizeof(DIBSECTION))) return copy(&ds, sizeof(DIBSECTION));
      }
      return copy(&ds.dsBm, sizeof(BITMAP));
    }
    default:
      return 0;
  }
}

HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) {
  Lock lock(gdi_mutex());
  DeviceContext* dc = find_dc(hdc);
  GdiObject* o = find_object(h);
  if (!dc || !o) return nullptr;
  DcState& s = dc->state_;
  HGDIOBJ old = nullptr;
  switch (o->type_) {
    case OBJ_PEN:
      old = s.pen_;
      s.pen_ = static_cast<HPEN>(h);
      return old;
    case OBJ_BRUSH:
      old = s.brush_;
      s.brush_ = static_cast<HBRUSH>(h);
      return old;
    case OBJ_FONT:
      old = s.font_;
      s.font_ = static_cast<HFONT>(h);
      return old;
    case OBJ_BITMAP: {
      // Only memory DCs take bitmaps, and a bitmap lives in one DC at a time.
      if (dc->screen_) return nullptr;
      if (o->bitmap_.selected_in_ && o->bitmap_.selected_in_ != hdc) return nullptr;
      old = s.bitmap_;
      if (GdiObject* prev = find_object(old, OBJ_BITMAP)) prev->bitmap_.selected_in_ = nullptr;
      s.bitmap_ = static_cast<HBITMAP>(h);
      if (!o->stock_) o->bitmap_.selected_in_ = hdc;
      return old;
    }
    case OBJ_REGION: {
      int r = ExtSelectClipRgn(hdc, static_cast<HRGN>(h), RGN_COPY);
      return r == ERROR ? HGDI_ERROR : reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(r));
    }
    default:
      return nullptr;
  }
}

HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type) {
  Lock lock(gdi_mutex());
  DeviceContext* dc = find_dc(hdc);
  if (!dc) return nullptr;
  switch (type) {
    case OBJ_PEN:
      return dc->state_.pen_;
    case OBJ_BRUSH:
      return dc->state_.brush_;
    case OBJ_FONT:
      return dc->state_.font_;
    case OBJ_BITMAP:
      return dc->state_.bitmap_;
    default:
      return nullptr;
  }
}

}  // extern "C"
