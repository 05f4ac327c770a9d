// Fonts and text: every font resolves to a DejaVu face found through
// fontconfig and is rasterised by FreeType with anti-aliasing. Glyphs are
// cached per face and size; text is measured with the same hinted integer
// advances it is drawn with, so a measured width is the drawn width.
//
// Known gaps: escapement and orientation are ignored (text runs left to
// right on the baseline); no kerning, shaping or font fallback for missing
// characters (they show the face's missing-glyph box).
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwctype>
#include <tuple>

#include "gdi_internal.h"
#include "standin_win.h"

namespace standin::gdi {
namespace {

FT_Library library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    FT_Init_FreeType(&l);
    return l;
  }();
  return lib;
}

std::string narrow(const wchar_t* w) {
  return standin::to_utf8(w);
}

bool face_mentions(const LOGFONTW& lf, const char* word) {
  std::string face = narrow(lf.lfFaceName);
  std::string lower;
  for (char c : face) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.find(word) != std::string::npos;
}

// The DejaVu family a logical font maps to.
std::string family_for(const LOGFONTW& lf) {
  int pitch = lf.lfPitchAndFamily & 3;
  int family = lf.lfPitchAndFamily & 0xF0;
  if (pitch == FIXED_PITCH || family == FF_MODERN || face_mentions(lf, "mono") ||
      face_mentions(lf, "courier") || face_mentions(lf, "fixedsys") || face_mentions(lf, "terminal") ||
      face_mentions(lf, "consol"))
    return "DejaVu Sans Mono";
  if ((family == FF_ROMAN || face_mentions(lf, "times") || face_mentions(lf, "serif")) &&
      !face_mentions(lf, "sans"))
    return "DejaVu Serif";
  return "DejaVu Sans";
}

// Fontconfig's configuration lives from the first lookup to the end of the
// process; nothing else in the process uses the library.
struct Fontconfig {
  bool ready_ = FcInit() == FcTrue;
  ~Fontconfig() {
    if (ready_) FcFini();
  }
};

std::string find_font_file(const std::string& family, bool bold, bool italic) {
  static Fontconfig fc;
  if (!fc.ready_) return std::string();
  static std::map<std::tuple<std::string, bool, bool>, std::string> found;
  auto key = std::make_tuple(family, bold, italic);
  if (auto it = found.find(key); it != found.end()) return it->second;
  FcPattern* pat = FcPatternCreate();
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_OBLIQUE : FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pat, &result);
  std::string path;
  if (match) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
      path = reinterpret_cast<const char*>(file);
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pat);
  found[key] = path;
  return path;
}

struct FontKey {
  std::string file_;
  LONG height_;
  LONG width_;
  LONG weight_;
  BYTE italic_, underline_, strike_, pitch_;
  bool operator<(const FontKey& o) const {
    return std::tie(file_, height_, width_, weight_, italic_, underline_, strike_, pitch_) <
           std::tie(o.file_, o.height_, o.width_, o.weight_, o.italic_, o.underline_, o.strike_, o.pitch_);
  }
};

long round_div(long long num, long long den) {
  return static_cast<long>(std::llround(static_cast<double>(num) / static_cast<double>(den)));
}

std::shared_ptr<RealFont> realize(const LOGFONTW& lf) {
  static std::map<FontKey, std::shared_ptr<RealFont>> cache;
  bool bold = lf.lfWeight >= FW_SEMIBOLD;
  bool italic = lf.lfItalic != 0;
  std::string family = family_for(lf);
  std::string file = find_font_file(family, bold, italic);
  if (file.empty()) file = find_font_file("DejaVu Sans", bold, italic);
  FontKey key{file,        lf.lfHeight,    lf.lfWidth,     lf.lfWeight,
              lf.lfItalic, lf.lfUnderline, lf.lfStrikeOut, lf.lfPitchAndFamily};
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;

  auto rf = std::make_shared<RealFont>();
  FT_Face face = nullptr;
  if (file.empty() || FT_New_Face(library(), file.c_str(), 0, &face) != 0) face = nullptr;
  TEXTMETRICW& tm = rf->metrics_;
  memset(&tm, 0, sizeof(tm));
  long upem = 2048, win_asc = 1901, win_desc = 483, avg = 1038, line_gap = 0, hhea_total = 2384;
  long ul_pos = -130, ul_thick = 90, strike_pos = 530;
  if (face) {
    upem = face->units_per_EM ? face->units_per_EM : 2048;
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
      win_asc = os2->usWinAscent;
      win_desc = os2->usWinDescent;
      avg = os2->xAvgCharWidth;
      strike_pos = os2->yStrikeoutPosition;
    }
    if (auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA))) {
      line_gap = hhea->Line_Gap;
      hhea_total = hhea->Ascender - hhea->Descender;
    }
    ul_pos = face->underline_position;
    ul_thick = face->underline_thickness;
  }
  // A negative height is the character (em) height, a positive one the
  // cell height (ascent plus descent); zero picks the interface size.
  LONG h = lf.lfHeight == 0 ? -11 : lf.lfHeight;
  double em =
      h < 0 ? -h
            : static_cast<double>(h) * static_cast<double>(upem) / static_cast<double>(win_asc + win_desc);
  LONG ascent = round_div(static_cast<long long>(std::llround(em * 64)) * win_asc, 64LL * upem);
  LONG descent =
      h > 0 ? h - ascent : round_div(static_cast<long long>(std::llround(em * 64)) * win_desc, 64LL * upem);
  double natural_avg = em * static_cast<double>(avg) / static_cast<double>(upem);
  double x_scale = lf.lfWidth > 0 && natural_avg > 0 ? lf.lfWidth / natural_avg : 1.0;
  if (face)
    FT_Set_Char_Size(face, static_cast<FT_F26Dot6>(std::llround(em * x_scale * 64)),
                     static_cast<FT_F26Dot6>(std::llround(em * 64)), 72, 72);
  rf->face_ = face;
  tm.tmAscent = ascent;
  tm.tmDescent = descent;
  tm.tmHeight = ascent + descent;
  tm.tmInternalLeading = std::max<LONG>(0, tm.tmHeight - static_cast<LONG>(std::lround(em)));
  tm.tmExternalLeading = std::max<LONG>(
      0, static_cast<LONG>(std::lround(em * static_cast<double>(hhea_total + line_gap - win_asc - win_desc) /
                                       static_cast<double>(upem))));
  tm.tmAveCharWidth = std::max<LONG>(1, static_cast<LONG>(std::lround(natural_avg * x_scale)));
  tm.tmMaxCharWidth =
      face ? std::max<LONG>(1, static_cast<LONG>(std::lround(static_cast<double>(face->max_advance_width) *
                                                             em * x_scale / static_cast<double>(upem))))
           : tm.tmAveCharWidth * 2;
  tm.tmWeight = lf.lfWeight ? lf.lfWeight : FW_NORMAL;
  tm.tmOverhang = 0;
  tm.tmDigitizedAspectX = 96;
  tm.tmDigitizedAspectY = 96;
  tm.tmFirstChar = 0x20;
  tm.tmLastChar = 0xFFFC;
  tm.tmDefaultChar = 0x1F;
  tm.tmBreakChar = 0x20;
  tm.tmItalic = italic ? 1 : 0;
  tm.tmUnderlined = lf.lfUnderline ? 1 : 0;
  tm.tmStruckOut = lf.lfStrikeOut ? 1 : 0;
  bool mono = family == "DejaVu Sans Mono";
  // TMPF_FIXED_PITCH set means a variable-pitch font, as on the platform.
  tm.tmPitchAndFamily = static_cast<BYTE>(TMPF_TRUETYPE | TMPF_VECTOR | (mono ? 0 : TMPF_FIXED_PITCH) |
                                          (mono                       ? FF_MODERN
                                           : family == "DejaVu Serif" ? FF_ROMAN
                                                                      : FF_SWISS));
  tm.tmCharSet = lf.lfCharSet == DEFAULT_CHARSET ? ANSI_CHARSET : lf.lfCharSet;
  rf->underline_thick_ = std::max(
      1, static_cast<int>(std::lround(em * static_cast<double>(ul_thick) / static_cast<double>(upem))));
  rf->underline_pos_ = std::max(
      1, static_cast<int>(std::lround(-em * static_cast<double>(ul_pos) / static_cast<double>(upem))));
  if (rf->underline_pos_ + rf->underline_thick_ > descent)
    rf->underline_pos_ = std::max(0, descent - rf->underline_thick_);
  rf->strike_pos_ = std::max(
      1, static_cast<int>(std::lround(em * static_cast<double>(strike_pos) / static_cast<double>(upem))));
  std::string fam = face && face->family_name ? face->family_name : family;
  rf->face_name_.assign(fam.begin(), fam.end());
  cache[key] = rf;
  return rf;
}

// Mixes a text colour into the pixels under a glyph by the glyph's coverage.
// Text mostly lies on one background colour: the mixes over the first
// background met are kept, so each coverage level over it is computed once a
// run (pixels where glyphs overlap are mixed afresh).
class Blender {
 public:
  Blender(Surface& s, uint32_t color) : s_(s), color_(color) {}

  void put(int x, int y, uint8_t cov) {
    if (cov == 0) return;
    if (s_.mono_) {
      if (cov >= 128) s_.set(x, y, color_);
      return;
    }
    if (cov == 255) {
      s_.set(x, y, color_);
      return;
    }
    uint32_t& pixel = s_.row(y)[x];
    const uint32_t d = pixel & 0xFFFFFF;
    if (background_ == kNone) background_ = d;
    if (d != background_) {
      pixel = mix(d, cov);
      return;
    }
    if (!known_[cov]) {
      mixed_[cov] = mix(d, cov);
      known_[cov] = true;
    }
    pixel = mixed_[cov];
  }

 private:
  uint32_t mix(uint32_t d, uint32_t cov) const {
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
      const uint32_t a = (color_ >> shift) & 0xFF, b = (d >> shift) & 0xFF;
      out |= ((a * cov + b * (255 - cov) + 127) / 255) << shift;
    }
    return out;
  }

  Surface& s_;
  uint32_t color_;
  static constexpr uint32_t kNone = 0xFFFFFFFF;  // no pixel has this value
  uint32_t background_ = kNone;
  bool known_[256] = {};
  uint32_t mixed_[256] = {};
};

}  // namespace

// Map nodes never move, so the direct table can point into the map.
const Glyph& RealFont::render(wchar_t c) {
  auto it = glyphs_.find(c);
  if (it != glyphs_.end()) return it->second;
  Glyph g;
  auto* face = static_cast<FT_Face>(face_);
  if (face && FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_DEFAULT) == 0 &&
      FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
    FT_GlyphSlot slot = face->glyph;
    g.advance_ = static_cast<int>((slot->advance.x + 32) >> 6);
    g.left_ = slot->bitmap_left;
    g.top_ = slot->bitmap_top;
    g.width_ = static_cast<int>(slot->bitmap.width);
    g.rows_ = static_cast<int>(slot->bitmap.rows);
    g.coverage_.resize(static_cast<size_t>(g.width_) * static_cast<size_t>(g.rows_));
    for (int y = 0; y < g.rows_; ++y)
      memcpy(&g.coverage_[static_cast<size_t>(y * g.width_)], slot->bitmap.buffer + y * slot->bitmap.pitch,
             static_cast<size_t>(g.width_));
    g.ink_.assign(static_cast<size_t>(g.rows_), std::pair<int, int>{0, 0});
    for (int y = 0; y < g.rows_; ++y) {
      const uint8_t* row = &g.coverage_[static_cast<size_t>(y * g.width_)];
      int lo = 0, hi = g.width_;
      while (lo < hi && row[lo] == 0) ++lo;
      while (hi > lo && row[hi - 1] == 0) --hi;
      g.ink_[static_cast<size_t>(y)] = {lo, hi};
    }
  } else {
    g.advance_ = metrics_.tmAveCharWidth;
  }
  const Glyph& kept = glyphs_.emplace(c, std::move(g)).first->second;
  if (static_cast<uint32_t>(c) < 256) latin_[c] = &kept;
  return kept;
}

RealFont& dc_font(DeviceContext& dc) {
  GdiObject* f = find_object(dc.state_.font_, OBJ_FONT);
  if (!f) f = find_object(stock_object(SYSTEM_FONT), OBJ_FONT);
  if (!f->font_.real_) f->font_.real_ = realize(f->font_.log_);
  return *f->font_.real_;
}

int text_width(DeviceContext& dc, const wchar_t* s, int n) {
  RealFont& f = dc_font(dc);
  int w = 0;
  for (int i = 0; i < n; ++i) w += f.glyph(s[i]).advance_ + dc.state_.char_extra_;
  return w;
}

void draw_text_run(DeviceContext& dc, int x, int y, const wchar_t* s, int n, const RECT* clip_logical,
                   const INT* dx, const std::vector<int>& underline) {
  Surface* surf = dc_output(dc);
  if (!surf) return;
  RealFont& f = dc_font(dc);
  const TEXTMETRICW& tm = f.metrics_;
  std::vector<RECT> clips = clip_rects(dc);
  if (clip_logical) {
    RECT c = to_surface(dc, *clip_logical);
    std::vector<RECT> cut;
    for (const RECT& r : clips) {
      RECT i;
      if (IntersectRect(&i, &r, &c)) cut.push_back(i);
    }
    clips.swap(cut);
  }
  std::vector<int> pens(static_cast<size_t>(n) + 1, 0);
  for (int i = 0; i < n; ++i)
    pens[static_cast<size_t>(i) + 1] =
        pens[static_cast<size_t>(i)] + (dx ? dx[i] : f.glyph(s[i]).advance_ + dc.state_.char_extra_);
  POINT o = to_surface(dc, x, y);
  int baseline = o.y + tm.tmAscent;
  uint32_t color = to_pixel(dc.state_.text_color_);
  auto fill = [&](const RECT& r, uint32_t c) {
    for (const RECT& clip : clips) {
      RECT i;
      if (!IntersectRect(&i, &clip, &r)) continue;
      for (int yy = i.top; yy < i.bottom; ++yy)
        for (int xx = i.left; xx < i.right; ++xx) surf->set(xx, yy, c);
    }
  };
  if (dc.state_.bk_mode_ == OPAQUE)
    fill(RECT{o.x, o.y, o.x + pens.back(), o.y + tm.tmHeight}, to_pixel(dc.state_.bk_color_));
  Blender blender(*surf, color);
  for (int i = 0; i < n; ++i) {
    const Glyph& g = f.glyph(s[i]);
    int gx = o.x + pens[static_cast<size_t>(i)] + g.left_;
    int gy = baseline - g.top_;
    // Each clip rectangle cuts the glyph's box once; the pixels inside are blended without tests.
    const RECT box{gx, gy, gx + g.width_, gy + g.rows_};
    for (const RECT& clip : clips) {
      RECT in;
      if (!IntersectRect(&in, &clip, &box)) continue;
      for (int py = in.top; py < in.bottom; ++py) {
        const uint8_t* cov = g.coverage_.data() + static_cast<ptrdiff_t>(py - gy) * g.width_;
        const std::pair<int, int>& ink = g.ink_[static_cast<size_t>(py - gy)];
        const int from = std::max<int>(in.left, gx + ink.first),
                  to = std::min<int>(in.right, gx + ink.second);
        for (int px = from; px < to; ++px) blender.put(px, py, cov[px - gx]);
      }
    }
  }
  int ul = baseline + f.underline_pos_;
  if (tm.tmUnderlined) fill(RECT{o.x, ul, o.x + pens.back(), ul + f.underline_thick_}, color);
  if (tm.tmStruckOut) {
    int st = baseline - f.strike_pos_;
    fill(RECT{o.x, st, o.x + pens.back(), st + f.underline_thick_}, color);
  }
  for (int i : underline) {
    if (i < 0 || i >= n) continue;
    fill(RECT{o.x + pens[static_cast<size_t>(i)], ul, o.x + pens[static_cast<size_t>(i) + 1],
              ul + f.underline_thick_},
         color);
  }
}

}  // namespace standin::gdi

using namespace standin::gdi;

extern "C" {

BOOL WINAPI ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCWSTR s, UINT count,
                        const INT* dx) {
  Lock lock(gdi_mutex());
  DeviceContext* dc = find_dc(hdc);
  if (!dc || (!s && count > 0)) return FALSE;
  if ((options & ETO_OPAQUE) && rect) {
    GdiObject brush;
    brush.type_ = OBJ_BRUSH;
    brush.brush_.log_ = LOGBRUSH{BS_SOLID, dc->state_.bk_color_, 0};
    fill_surface_rect(*dc, to_surface(*dc, *rect), &brush, 0xF0);
  }
  if (count == 0) return TRUE;
  int n = static_cast<int>(count);
  RealFont& f = dc_font(*dc);
  int width = 0;
  if (dx)
    for (int i = 0; i < n; ++i) width += dx[i];
  else
    width = text_width(*dc, s, n);
  UINT align = dc->state_.text_align_;
  if (align & TA_UPDATECP) {
    x = dc->state_.position_.x;
    y = dc->state_.position_.y;
  }
  int left = x;
  if ((align & TA_CENTER) == TA_CENTER)
    left = x - width / 2;
  else if (align & TA_RIGHT)
    left = x - width;
  int top = y;
  if ((align & TA_BASELINE) == TA_BASELINE)
    top = y - f.metrics_.tmAscent;
  else if (align & TA_BOTTOM)
    top = y - f.metrics_.tmHeight;
  draw_text_run(*dc, left, top, s, n, (options & ETO_CLIPPED) ? rect : nullptr, dx, {});
  if (align & TA_UPDATECP) {
    if ((align & TA_CENTER) != TA_CENTER) dc->state_.position_.x = (align & TA_RIGHT) ? x - width : x + width;
  }
  return TRUE;
}

BOOL WINAPI TextOutW(HDC hdc, int x, int y, LPCWSTR s, int c) {
  if (c < 0) return FALSE;
  return ExtTextOutW(hdc, x, y, 0, nullptr, s, static_cast<UINT>(c), nullptr);
}

BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR s, int c, LPSIZE size) {
  Lock lock(gdi_mutex());
  DeviceContext* dc = find_dc(hdc);
  if (!dc || !size || c < 0 || (!s && c > 0)) return FALSE;
  size->cx = text_width(*dc, s, c);
  size->cy = dc_font(*dc).metrics_.tmHeight;
  return TRUE;
}

BOOL WINAPI GetTextExtentExPointW(HDC hdc, LPCWSTR s, int c, int max_extent, LPINT fit, LPINT dx,
                                  LPSIZE size) {
  Lock lock(gdi_mutex());
  DeviceContext* dc = find_dc(hdc);
  if (!dc || !size || c < 0 || (!s && c > 0)) return FALSE;
  RealFont& f = dc_font(*dc);
  int w = 0, fitted = 0;
  for (int i = 0; i < c; ++i) {
    w += f.glyph(s[i]).advance_ + dc->state_.char_extra_;
    if (dx) dx[i] = w;
    if (w <= max_extent) fitted = i + 1;
  }
  if (fit) *fit = fitted;
  size->cx = w;
  size->cy = f.metrics_.tmHeight;
  return TRUE;
}

BOOL WINAPI GetTextMetricsW(HDC hdc, LPTEXTMETRICW tm) {
  Lock lock(gdi_mutex());
  DeviceContext* dc = find_dc(hdc);
  if (!dc || !tm) return FALSE;
  *tm = dc_font(*dc).metrics_;
  return TRUE;
}

BOOL WINAPI GetCharWidth32W(HDC hdc, UINT first, UINT last, LPINT out) {
  Lock lock(gdi_mutex());
  DeviceContext* dc = find_dc(hdc);
  if (!dc || !out || last < first) return FALSE;
  RealFont& f = dc_font(*dc);
  for (UINT c = first; c <= last; ++c) out[c - first] = f.glyph(static_cast<wchar_t>(c)).advance_;
  return TRUE;
}

BOOL WINAPI GetCharWidthW(HDC hdc, UINT first, UINT last, LPINT out) {
  return GetCharWidth32W(hdc, first, last, out);
}

BOOL WINAPI GetCharABCWidthsW(HDC hdc, UINT first, UINT last, LPABC out) {
  Lock lock(gdi_mutex());
  DeviceContext* dc = find_dc(hdc);
  if (!dc || !out || last < first) return FALSE;
  RealFont& f = dc_font(*dc);
  for (UINT c = first; c <= last; ++c) {
    const Glyph& g = f.glyph(static_cast<wchar_t>(c));
    ABC& abc = out[c - first];
    abc.abcA = g.left_;
    abc.abcB = static_cast<UINT>(g.width_);
    abc.abcC = g.advance_ - g.left_ - g.width_;
  }
  return TRUE;
}

int WINAPI GetTextFaceW(HDC hdc, int c, LPWSTR name) {
  Lock lock(gdi_mutex());
  DeviceContext* dc = find_dc(hdc);
  if (!dc) return 0;
  const std::wstring& face = dc_font(*dc).face_name_;
  if (!name) return static_cast<int>(face.size()) + 1;
  if (c <= 0) return 0;
  size_t n = std::min(face.size(), static_cast<size_t>(c - 1));
  wmemcpy(name, face.data(), n);
  name[n] = 0;
  return static_cast<int>(n) + 1;
}

}  // extern "C"
