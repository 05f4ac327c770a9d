// Image lists: equally sized images kept as pixels with an optional mask,
// drawn into any device context through the graphics interface (the
// destination is read into a DIB section, composed there and written back,
// so clipping and origins are the graphics interface's own).
//
// Known gaps: icons are not supported (ImageList_ReplaceIcon fails), nor is
// loading from a file (LR_LOADFROMFILE); ILD_ROP, ILD_SCALE, ILD_PRESERVEALPHA
// and the fState effects are ignored; all lists hold 32-bit colour whatever
// ILC_COLOR* asks for.
#include <algorithm>
#include <cstddef>
#include <unordered_set>

#include "imagelist_internal.h"

namespace standin::controls {
namespace {

using Image = _IMAGELIST::Image;
constexpr DWORD kErrorNotSupported = 50;  // ERROR_NOT_SUPPORTED

// ---------------------------------------------------------------- state
std::unordered_set<_IMAGELIST*>& live_lists() {
  // Registry of every list made by ImageList_Create and not yet passed to ImageList_Destroy;
  // image_list_of checks handles against it, so a stale or unknown handle is turned away before
  // any member is read.
  static std::unordered_set<_IMAGELIST*> lists;
  return lists;
}

// Converts a COLORREF, which keeps red in its low byte, to the 0x00RRGGBB layout of the pixel
// vectors; for example RGB(255,0,0), stored as 0x000000FF, becomes 0x00FF0000.
DWORD dib_of(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

bool has_mask(const _IMAGELIST& l) { return (l.flags_ & ILC_MASK) != 0; }

// Guards every indexed access into images_; negative indexes and indexes at or past the count both
// fail.
bool valid_index(const _IMAGELIST& l, int i) { return i >= 0 && i < static_cast<int>(l.images_.size()); }

// Gives cx_*cy_ black, opaque pixels, so a 16x16 list yields 256 entries in each vector; used to
// pad short strips and new slots from SetImageCount.
Image blank_image(const _IMAGELIST& l) {
  size_t n = static_cast<size_t>(l.cx_) * static_cast<size_t>(l.cy_);
  return Image{std::vector<DWORD>(n, 0), std::vector<uint8_t>(n, 0)};
}

// Marks only the strips returned by GetImageInfo as out of date; rebuild_info_strips redraws them
// on the next request, so every change to images_ must come through here.
void changed(_IMAGELIST& l) { l.info_stale_ = true; }

// ------------------------------------------------------------- bitmaps
struct Pixels {
  // A whole bitmap as read_bitmap returns it; data_ holds width_*height_ entries.
  int width_ = 0;
  int height_ = 0;
  std::vector<DWORD> data_;  // row by row from the top, 0x00RRGGBB
};

// The negative height makes the DIB top-down, so pixel (x, y) sits at y*w+x with row 0 at the top,
// the layout Pixels and Image use.
BITMAPINFO top_down_info(int w, int h) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  return bi;
}

// Reads any bitmap as 32-bit top-down pixels through a screen-compatible memory DC. It fails on a
// null handle, a zero size, or when GetDIBits copies no scan line.
bool read_bitmap(HBITMAP bm, Pixels& out) {
  BITMAP info{};
  if (!bm || !GetObjectW(bm, sizeof(info), &info) || info.bmWidth <= 0 || info.bmHeight <= 0) return false;
  out.width_ = info.bmWidth;
  out.height_ = info.bmHeight;
  out.data_.assign(static_cast<size_t>(out.width_) * static_cast<size_t>(out.height_), 0);
  BITMAPINFO bi = top_down_info(out.width_, out.height_);
  HDC dc = CreateCompatibleDC(nullptr);
  int lines = GetDIBits(dc, bm, 0, static_cast<UINT>(out.height_), out.data_.data(), &bi, DIB_RGB_COLORS);
  DeleteDC(dc);
  // Clearing the top byte lets later equality tests against dib_of colours compare RGB alone.
  for (DWORD& p : out.data_) p &= 0x00FFFFFF;
  return lines > 0;
}

// Makes a device-dependent bitmap, 1 bit per pixel when mono, else 32, and fills it from w*h
// top-down 32-bit pixels via SetDIBits; the caller owns the handle.
HBITMAP write_bitmap(int w, int h, const std::vector<DWORD>& data, bool mono) {
  HBITMAP bm = CreateBitmap(w, h, 1, mono ? 1 : 32, nullptr);
  if (!bm) return nullptr;
  BITMAPINFO bi = top_down_info(w, h);
  HDC dc = CreateCompatibleDC(nullptr);
  SetDIBits(dc, bm, 0, static_cast<UINT>(h), data.data(), &bi, DIB_RGB_COLORS);
  DeleteDC(dc);
  return bm;
}

// Cuts the strip into images of the list's size, left to right. A mask
// strip, where given, marks white pixels transparent.
std::vector<Image> cut_images(const _IMAGELIST& l, const Pixels& strip, const Pixels* mask) {
  std::vector<Image> out;
  // Only whole images are cut. A 50-pixel strip with cx_ 16 gives 3 images and drops the last 2
  // columns; a strip narrower than cx_ gives none, which add_images reports as -1.
  int count = strip.width_ / l.cx_;
  for (int k = 0; k < count; ++k) {
    Image img = blank_image(l);
    // Rows past the strip's height stay black and opaque from blank_image; strip rows past cy_ are
    // ignored.
    for (int y = 0; y < std::min(l.cy_, strip.height_); ++y) {
      for (int x = 0; x < l.cx_; ++x) {
        size_t src = static_cast<size_t>(y) * static_cast<size_t>(strip.width_) +
                     static_cast<size_t>(k * l.cx_ + x);
        size_t dst = static_cast<size_t>(y * l.cx_ + x);
        img.pixels_[dst] = strip.data_[src];
        // The mask may be smaller than the strip; pixels outside it stay opaque.
        if (mask && k * l.cx_ + x < mask->width_ && y < mask->height_) {
          size_t m = static_cast<size_t>(y) * static_cast<size_t>(mask->width_) +
                     static_cast<size_t>(k * l.cx_ + x);
          // Any non-black mask pixel makes the image pixel transparent; black keeps it opaque.
          img.transparent_[dst] = (mask->data_[m] & 0x00FFFFFF) != 0;
        }
      }
    }
    out.push_back(std::move(img));
  }
  return out;
}

// Marks the pixels of the mask colour transparent and blackens them in the
// stored image, as masked images are kept.
void apply_mask_colour(std::vector<Image>& images, COLORREF mask_colour) {
  // Exact RGB match; read_bitmap already cleared the top byte of each pixel.
  DWORD key = dib_of(mask_colour);
  for (Image& img : images) {
    for (size_t p = 0; p < img.pixels_.size(); ++p) {
      if (img.pixels_[p] == key) {
        img.transparent_[p] = 1;
        img.pixels_[p] = 0;
      }
    }
  }
}

// Appends the images and returns the index of the first one, or -1 if there are none; a list
// holding 3 images that takes a 2-image strip returns 3.
int add_images(_IMAGELIST& l, std::vector<Image> images) {
  if (images.empty()) return -1;
  // Images stored in a list without ILC_MASK are kept fully opaque.
  if (!has_mask(l))
    for (Image& img : images) std::fill(img.transparent_.begin(), img.transparent_.end(), 0);
  int first = static_cast<int>(l.images_.size());
  for (Image& img : images) l.images_.push_back(std::move(img));
  changed(l);
  return first;
}

// Builds the GetImageInfo bitmaps: one colour strip with the images side by side and, for masked
// lists, a 1-bit strip where transparent pixels are white. The list owns both handles; they are
// freed here on the next rebuild or in ImageList_Destroy, so handles given out earlier stop being
// valid after any change.
void rebuild_info_strips(_IMAGELIST& l) {
  if (!l.info_stale_) return;
  if (l.info_image_) DeleteObject(l.info_image_);
  if (l.info_mask_) DeleteObject(l.info_mask_);
  l.info_image_ = l.info_mask_ = nullptr;
  // At least one cell wide, so the bitmaps never have zero width.
  int n = std::max<int>(1, static_cast<int>(l.images_.size()));
  int w = l.cx_ * n;
  std::vector<DWORD> colour(static_cast<size_t>(w) * static_cast<size_t>(l.cy_), 0);
  std::vector<DWORD> mask(colour.size(), 0);
  for (size_t k = 0; k < l.images_.size(); ++k) {
    const Image& img = l.images_[k];
    for (int y = 0; y < l.cy_; ++y)
      for (int x = 0; x < l.cx_; ++x) {
        size_t src = static_cast<size_t>(y * l.cx_ + x);
        // Image k fills columns k*cx_ up to (k+1)*cx_-1, the same cell GetImageInfo reports in
        // rcImage.
        size_t dst = static_cast<size_t>(y) * static_cast<size_t>(w) + k * static_cast<size_t>(l.cx_) +
                     static_cast<size_t>(x);
        colour[dst] = img.pixels_[src];
        mask[dst] = img.transparent_[src] ? 0x00FFFFFF : 0;
      }
  }
  l.info_image_ = write_bitmap(w, l.cy_, colour, false);
  if (has_mask(l)) l.info_mask_ = write_bitmap(w, l.cy_, mask, true);
  l.info_stale_ = false;
}

// ------------------------------------------------------------- drawing
DWORD blend(DWORD under, DWORD over, int over_percent) {
  auto mix = [&](int shift) {
    int a = static_cast<int>((under >> shift) & 0xFF);
    int b = static_cast<int>((over >> shift) & 0xFF);
    return static_cast<DWORD>((a * (100 - over_percent) + b * over_percent) / 100) << shift;
  };
  return mix(16) | mix(8) | mix(0);
}

struct DrawPlan {
  int sx = 0, sy = 0;  // offset of the drawn part inside the image
  int cx = 0, cy = 0;
  bool transparent_bk = false;  // masked pixels leave the destination alone
  DWORD bk = 0;                 // otherwise they take this colour
  // Whether transparent_ flags count; false for unmasked lists and under ILD_IMAGE.
  bool use_mask = false;
  // Draws the mask itself: transparent pixels white, opaque ones black.
  bool mask_only = false;
  int blend_percent = 0;  // weight of the blend colour over image pixels
  // Blends with the destination pixel instead of fg.
  bool blend_with_dest = false;
  DWORD fg = 0;
};

// Composes one image over the destination pixels in `dst` (plan.cx wide).
void compose(const _IMAGELIST& l, const Image& img, const DrawPlan& plan, bool overlay, DWORD* dst) {
  for (int y = 0; y < plan.cy; ++y) {
    for (int x = 0; x < plan.cx; ++x) {
      size_t s = static_cast<size_t>((plan.sy + y) * l.cx_ + plan.sx + x);
      DWORD& d = dst[y * plan.cx + x];
      bool hidden = plan.use_mask && img.transparent_[s];
      if (plan.mask_only) {
        if (!overlay || !hidden) d = hidden ? 0x00FFFFFF : 0;
        continue;
      }
      if (hidden) {
        if (!overlay && !plan.transparent_bk) d = plan.bk;
        continue;
      }
      DWORD p = img.pixels_[s];
      // When blending with the destination, d already holds what was read back from the device
      // context.
      if (plan.blend_percent) p = blend(p, plan.blend_with_dest ? d : plan.fg, plan.blend_percent);
      d = p;
    }
  }
}

// Clips the requested part to the image, builds a plan from the style flags, then reads the
// destination into a DIB section, composes the base image and any overlay there, and writes it
// back.
bool draw(const IMAGELISTDRAWPARAMS& p) {
  _IMAGELIST* l = image_list_of(p.himl);
  if (!l || !valid_index(*l, p.i) || !p.hdcDst) return false;
  DrawPlan plan;
  // Start offsets are clamped into the image, and the width is the requested one, or the full
  // width, cut at the image's right edge. With cx_ 16, xBitmap 10 and cx 0 this gives sx 10 and cx
  // 6; an empty area counts as success.
  plan.sx = std::clamp(p.xBitmap, 0, l->cx_);
  plan.sy = std::clamp(p.yBitmap, 0, l->cy_);
  plan.cx = std::min(p.cx > 0 ? p.cx : l->cx_, l->cx_ - plan.sx);
  plan.cy = std::min(p.cy > 0 ? p.cy : l->cy_, l->cy_ - plan.sy);
  if (plan.cx <= 0 || plan.cy <= 0) return true;

  UINT style = p.fStyle;
  // CLR_DEFAULT takes the list's own colour; CLR_NONE, from either source, leaves masked pixels
  // see-through.
  COLORREF bk = p.rgbBk == CLR_DEFAULT ? l->bk_ : p.rgbBk;
  plan.use_mask = has_mask(*l) && !(style & ILD_IMAGE);
  plan.mask_only = has_mask(*l) && (style & ILD_MASK);
  plan.transparent_bk = (style & ILD_TRANSPARENT) || bk == CLR_NONE;
  plan.bk = dib_of(bk);
  if (style & (ILD_BLEND50 | ILD_BLEND25)) {
    // ILD_BLEND50 wins when both blend flags are set.
    plan.blend_percent = (style & ILD_BLEND50) ? 50 : 25;
    plan.blend_with_dest = p.rgbFg == CLR_NONE;
    // CLR_DEFAULT blends with the system highlight colour.
    plan.fg = dib_of(p.rgbFg == CLR_DEFAULT ? GetSysColor(COLOR_HIGHLIGHT) : p.rgbFg);
  }

  BITMAPINFO bi = top_down_info(plan.cx, plan.cy);
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(p.hdcDst, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!section || !bits) return false;
  HDC mem = CreateCompatibleDC(p.hdcDst);
  HGDIOBJ old = SelectObject(mem, section);
  // The destination is read first so transparent and blend-with-destination pixels keep what was
  // there; both copies go through the device context's own clipping and origin.
  BitBlt(mem, 0, 0, plan.cx, plan.cy, p.hdcDst, p.x, p.y, SRCCOPY);
  auto* dst = static_cast<DWORD*>(bits);
  compose(*l, l->images_[static_cast<size_t>(p.i)], plan, false, dst);
  // The overlay number sits in the style bits from 8 up, so INDEXTOOVERLAYMASK(2) selects
  // overlays_[1]. An unset slot (-1) or an index no longer in the list fails valid_index and is
  // skipped.
  int overlay = static_cast<int>((style & ILD_OVERLAYMASK) >> 8);
  if (overlay >= 1 && overlay <= 15 && valid_index(*l, l->overlays_[overlay - 1]))
    compose(*l, l->images_[static_cast<size_t>(l->overlays_[overlay - 1])], plan, true, dst);
  BitBlt(p.hdcDst, p.x, p.y, plan.cx, plan.cy, mem, 0, 0, SRCCOPY);
  // The section is deselected before the DC and bitmap are deleted, since GDI will not delete a
  // bitmap still selected into a DC.
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(section);
  return true;
}

}  // namespace

_IMAGELIST* image_list_of(HIMAGELIST himl) {
  return himl && live_lists().count(himl) ? himl : nullptr;
}

// Creates a masked single-image list sized to the union of the back image at the origin and the
// front image at (dx, dy). Two 16x16 images with dx 4 and dy -2 give 20x18, with back painted at
// (0,2) and front at (4,0).
HIMAGELIST merge_images(HIMAGELIST back, int bi, HIMAGELIST front, int fi, int dx, int dy) {
  _IMAGELIST* a = image_list_of(back);
  _IMAGELIST* b = image_list_of(front);
  if (!a || !b || !valid_index(*a, bi) || !valid_index(*b, fi)) return nullptr;
  int left = std::min(0, dx), top = std::min(0, dy);
  int right = std::max(a->cx_, dx + b->cx_), bottom = std::max(a->cy_, dy + b->cy_);
  HIMAGELIST out = ImageList_Create(right - left, bottom - top, ILC_MASK | ILC_COLOR32, 1, 1);
  _IMAGELIST* m = image_list_of(out);
  Image img = blank_image(*m);
  // Starts fully transparent, so area covered by neither image stays transparent.
  std::fill(img.transparent_.begin(), img.transparent_.end(), 1);
  auto paint = [&](const _IMAGELIST& src, const Image& s, int ox, int oy) {
    for (int y = 0; y < src.cy_; ++y)
      for (int x = 0; x < src.cx_; ++x) {
        size_t sp = static_cast<size_t>(y * src.cx_ + x);
        // Every pixel of a source without ILC_MASK is painted.
        if (has_mask(src) && s.transparent_[sp]) continue;
        size_t dp = static_cast<size_t>((oy + y) * m->cx_ + ox + x);
        img.pixels_[dp] = s.pixels_[sp];
        img.transparent_[dp] = 0;
      }
  };
  paint(*a, a->images_[static_cast<size_t>(bi)], -left, -top);
  // The front is painted second, so it covers the back where they overlap.
  paint(*b, b->images_[static_cast<size_t>(fi)], dx - left, dy - top);
  m->images_.push_back(std::move(img));
  return out;
}

}  // namespace standin::controls

using standin::controls::image_list_of;

extern "C" {

// Rejects non-positive sizes and a negative initial count, which only reserves space. Overlay
// slots start at -1, meaning unassigned.
HIMAGELIST WINAPI ImageList_Create(int cx, int cy, UINT flags, int initial, int grow) {
  if (cx <= 0 || cy <= 0 || initial < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* l = new _IMAGELIST;
  l->cx_ = cx;
  l->cy_ = cy;
  l->flags_ = flags;
  l->grow_ = grow;
  std::fill(std::begin(l->overlays_), std::end(l->overlays_), -1);
  l->images_.reserve(static_cast<size_t>(initial));
  standin::controls::live_lists().insert(l);
  return l;
}

// The handle leaves the registry first, so later calls with it fail; the GetImageInfo strips are
// freed with the list.
BOOL WINAPI ImageList_Destroy(HIMAGELIST himl) {
  _IMAGELIST* l = image_list_of(himl);
  if (!l) return FALSE;
  standin::controls::live_lists().erase(l);
  if (l->info_image_) DeleteObject(l->info_image_);
  if (l->info_mask_) DeleteObject(l->info_mask_);
  delete l;
  return TRUE;
}

int WINAPI ImageList_GetImageCount(HIMAGELIST himl) {
  _IMAGELIST* l = image_list_of(himl);
  return l ? static_cast<int>(l->images_.size()) : 0;
}

BOOL WINAPI ImageList_SetImageCount(HIMAGELIST himl, UINT count) {
  _IMAGELIST* l = image_list_of(himl);
  if (!l) return FALSE;
  // Grows with black, opaque images or cuts from the end.
  l->images_.resize(count, standin::controls::blank_image(*l));
  standin::controls::changed(*l);
  return TRUE;
}

// Returns the first new index, or -1 for a bad handle, an unreadable bitmap or a strip narrower
// than one image; the mask bitmap is ignored for unmasked lists.
int WINAPI ImageList_Add(HIMAGELIST himl, HBITMAP image, HBITMAP mask) {
  using namespace standin::controls;
  _IMAGELIST* l = image_list_of(himl);
  Pixels strip, mask_pixels;
  if (!l || !read_bitmap(image, strip)) return -1;
  bool with_mask = has_mask(*l) && mask && read_bitmap(mask, mask_pixels);
  return add_images(*l, cut_images(*l, strip, with_mask ? &mask_pixels : nullptr));
}

int WINAPI ImageList_AddMasked(HIMAGELIST himl, HBITMAP image, COLORREF mask_colour) {
  using namespace standin::controls;
  _IMAGELIST* l = image_list_of(himl);
  Pixels strip;
  if (!l || !read_bitmap(image, strip)) return -1;
  std::vector<Image> images = cut_images(*l, strip, nullptr);
  // An unmasked list or CLR_NONE leaves the pixels untouched.
  if (has_mask(*l) && mask_colour != CLR_NONE) apply_mask_colour(images, mask_colour);
  return add_images(*l, std::move(images));
}

// Icons carry no pixels this system can read, so they cannot be added.
int WINAPI ImageList_ReplaceIcon(HIMAGELIST, int, HICON) {
  SetLastError(standin::controls::kErrorNotSupported);
  return -1;
}

// Index -1 empties the list. Later images shift down one place; overlay slots hold plain indexes
// and are not changed here.
BOOL WINAPI ImageList_Remove(HIMAGELIST himl, int i) {
  _IMAGELIST* l = image_list_of(himl);
  if (!l) return FALSE;
  if (i == -1) {
    l->images_.clear();
  } else {
    if (!standin::controls::valid_index(*l, i)) return FALSE;
    l->images_.erase(l->images_.begin() + i);
  }
  standin::controls::changed(*l);
  return TRUE;
}

BOOL WINAPI ImageList_Replace(HIMAGELIST himl, int i, HBITMAP image, HBITMAP mask) {
  using namespace standin::controls;
  _IMAGELIST* l = image_list_of(himl);
  Pixels strip, mask_pixels;
  // The width check ensures cut_images returns at least one image, so front() below has an
  // element; only the strip's leftmost image is used.
  if (!l || !valid_index(*l, i) || !read_bitmap(image, strip) || strip.width_ < l->cx_) return FALSE;
  bool with_mask = has_mask(*l) && mask && read_bitmap(mask, mask_pixels);
  std::vector<Image> images = cut_images(*l, strip, with_mask ? &mask_pixels : nullptr);
  l->images_[static_cast<size_t>(i)] = std::move(images.front());
  changed(*l);
  return TRUE;
}

BOOL WINAPI ImageList_Copy(HIMAGELIST dst, int idst, HIMAGELIST src, int isrc, UINT flags) {
  using namespace standin::controls;
  _IMAGELIST* d = image_list_of(dst);
  _IMAGELIST* s = image_list_of(src);
  // Sizes must match because images are copied as raw vectors laid out by cx_ and cy_.
  if (!d || !s || !valid_index(*d, idst) || !valid_index(*s, isrc) || d->cx_ != s->cx_ || d->cy_ != s->cy_)
    return FALSE;
  Image& to = d->images_[static_cast<size_t>(idst)];
  Image& from = s->images_[static_cast<size_t>(isrc)];
  // With ILCF_SWAP the two entries trade places, so both lists change; both are marked stale
  // either way.
  if (flags & ILCF_SWAP)
    std::swap(to, from);
  else
    to = from;
  changed(*d);
  changed(*s);
  return TRUE;
}

BOOL WINAPI ImageList_Draw(HIMAGELIST himl, int i, HDC dc, int x, int y, UINT style) {
  // Zero sizes draw the whole image; CLR_DEFAULT takes the list's background and the highlight
  // blend colour.
  return ImageList_DrawEx(himl, i, dc, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, style);
}

BOOL WINAPI ImageList_DrawEx(HIMAGELIST himl, int i, HDC dc, int x, int y, int dx, int dy, COLORREF bk,
                             COLORREF fg, UINT style) {
  IMAGELISTDRAWPARAMS p{};
  p.cbSize = sizeof(p);
  p.himl = himl;
  p.i = i;
  p.hdcDst = dc;
  p.x = x;
  p.y = y;
  p.cx = dx;
  p.cy = dy;
  p.rgbBk = bk;
  p.rgbFg = fg;
  p.fStyle = style;
  return standin::controls::draw(p) ? TRUE : FALSE;
}

BOOL WINAPI ImageList_DrawIndirect(IMAGELISTDRAWPARAMS* p) {
  // draw reads no field from fState onward, so structures ending just before it are accepted.
  if (!p || p->cbSize < offsetof(IMAGELISTDRAWPARAMS, fState)) return FALSE;
  return standin::controls::draw(*p) ? TRUE : FALSE;
}

BOOL WINAPI ImageList_SetOverlayImage(HIMAGELIST himl, int image, int overlay) {
  _IMAGELIST* l = image_list_of(himl);
  // Image -1 clears the slot; the index is checked only against the current count.
  if (!l || overlay < 1 || overlay > 15 || image < -1 || image >= static_cast<int>(l->images_.size()))
    return FALSE;
  l->overlays_[overlay - 1] = image;
  return TRUE;
}

BOOL WINAPI ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy) {
  _IMAGELIST* l = image_list_of(himl);
  if (!l || !cx || !cy) return FALSE;
  *cx = l->cx_;
  *cy = l->cy_;
  return TRUE;
}

// A new size empties the list: the old images no longer fit.
BOOL WINAPI ImageList_SetIconSize(HIMAGELIST himl, int cx, int cy) {
  _IMAGELIST* l = image_list_of(himl);
  if (!l || cx <= 0 || cy <= 0) return FALSE;
  l->cx_ = cx;
  l->cy_ = cy;
  l->images_.clear();
  standin::controls::changed(*l);
  return TRUE;
}

BOOL WINAPI ImageList_GetImageInfo(HIMAGELIST himl, int i, IMAGEINFO* info) {
  _IMAGELIST* l = image_list_of(himl);
  if (!l || !info || !standin::controls::valid_index(*l, i)) return FALSE;
  standin::controls::rebuild_info_strips(*l);
  info->hbmImage = l->info_image_;
  info->hbmMask = l->info_mask_;
  info->Unused1 = info->Unused2 = 0;
  // Image i's cell in the shared strip: with cx_ 16 and i 3, columns 48 to 64. hbmMask is null for
  // unmasked lists.
  info->rcImage = RECT{i * l->cx_, 0, (i + 1) * l->cx_, l->cy_};
  return TRUE;
}

COLORREF WINAPI ImageList_SetBkColor(HIMAGELIST himl, COLORREF bk) {
  _IMAGELIST* l = image_list_of(himl);
  // Returns the previous colour, or CLR_NONE for an unknown handle.
  if (!l) return CLR_NONE;
  COLORREF old = l->bk_;
  l->bk_ = bk;
  return old;
}

COLORREF WINAPI ImageList_GetBkColor(HIMAGELIST himl) {
  _IMAGELIST* l = image_list_of(himl);
  return l ? l->bk_ : CLR_NONE;
}

HIMAGELIST WINAPI ImageList_LoadImageW(HINSTANCE hi, LPCWSTR name, int cx, int grow, COLORREF mask_colour,
                                       UINT type, UINT flags) {
  using namespace standin::controls;
  // Only bitmap resources are loaded; other types and file loading set a not-supported error.
  if (type != IMAGE_BITMAP || (flags & LR_LOADFROMFILE)) {
    SetLastError(kErrorNotSupported);
    return nullptr;
  }
  HBITMAP bm = LoadBitmapW(hi, name);
  Pixels strip;
  bool ok = read_bitmap(bm, strip);
  if (bm) DeleteObject(bm);
  if (!ok) return nullptr;
  // A cx of 0 gives square images, so a 64x16 strip yields four 16x16 images.
  if (cx <= 0) cx = strip.height_;
  if (strip.width_ < cx) return nullptr;
  // Rows are top-down, so element 0 is the top-left pixel, the default mask colour.
  DWORD corner = strip.data_[0];
  // LR_LOADTRANSPARENT repaints every pixel matching the top-left one in the window colour; with
  // CLR_DEFAULT that colour becomes the mask key, so those pixels then turn transparent.
  if (flags & LR_LOADTRANSPARENT) {
    DWORD window = dib_of(GetSysColor(COLOR_WINDOW));
    for (DWORD& p : strip.data_)
      if (p == corner) p = window;
    if (mask_colour == CLR_DEFAULT) corner = window;
  }
  UINT il_flags = ILC_COLOR32 | (mask_colour != CLR_NONE ? ILC_MASK : 0);
  // All arguments are positive here, so the parameter checks in ImageList_Create pass.
  HIMAGELIST himl = ImageList_Create(cx, strip.height_, il_flags, strip.width_ / cx, grow);
  _IMAGELIST* l = image_list_of(himl);
  std::vector<Image> images = cut_images(*l, strip, nullptr);
  if (mask_colour != CLR_NONE) {
    // Converts the pixel back to COLORREF so apply_mask_colour's dib_of gets the same value again.
    COLORREF key = mask_colour == CLR_DEFAULT
                       ? RGB((corner >> 16) & 0xFF, (corner >> 8) & 0xFF, corner & 0xFF)
                       : mask_colour;
    apply_mask_colour(images, key);
  }
  add_images(*l, std::move(images));
  return himl;
}

HIMAGELIST WINAPI ImageList_Merge(HIMAGELIST a, int ia, HIMAGELIST b, int ib, int dx, int dy) {
  return standin::controls::merge_images(a, ia, b, ib, dx, dy);
}

HIMAGELIST WINAPI ImageList_Duplicate(HIMAGELIST himl) {
  _IMAGELIST* l = image_list_of(himl);
  if (!l) return nullptr;
  // The copy takes images, flags, grow, background and overlays; its GetImageInfo strips are built
  // separately when asked for.
  HIMAGELIST copy = ImageList_Create(l->cx_, l->cy_, l->flags_, 0, l->grow_);
  _IMAGELIST* c = image_list_of(copy);
  c->images_ = l->images_;
  c->bk_ = l->bk_;
  std::copy(std::begin(l->overlays_), std::end(l->overlays_), std::begin(c->overlays_));
  return copy;
}

}  // extern "C"
