// Bitmaps: device-dependent bitmaps (32-bit colour or monochrome), DIB
// sections, conversions to and from device-independent bitmaps, and
// bitmaps loaded from a module's resources.
//
// Known gaps: DIB sections exist at 32 bits per pixel only; compressed DIBs
// (run-length, JPEG, PNG) are refused; DIB_PAL_COLORS colour tables are read
// as RGB colours; there are no predefined system bitmaps (OBM_...).
#include <algorithm>
#include <cstring>

#include "gdi_internal.h"

namespace standin::gdi {
namespace {

struct DibFormat {
  int width_ = 0;
  int height_ = 0;  // rows, always positive
  bool bottom_up_ = true;
  int bpp_ = 0;
  DWORD compression_ = BI_RGB;
  DWORD masks_[3] = {0, 0, 0};
  std::vector<uint32_t> palette_;  // pixels
  size_t stride_ = 0;              // bytes per row
};

int mask_shift(DWORD m) {
  int s = 0;
  while (m && !(m & 1)) {
    m >>= 1;
    ++s;
  }
  return s;
}

uint32_t channel(DWORD v, DWORD mask) {
  if (!mask) return 0;
  DWORD c = (v & mask) >> mask_shift(mask);
  DWORD max = mask >> mask_shift(mask);
  return max ? (c * 255 + max / 2) / max : 0;
}

// Reads the header and colour table of a packed DIB.
bool read_format(const BITMAPINFO* info, DibFormat& f) {
  if (!info) return false;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  const uint8_t* table;
  size_t entry = 4;
  if (h.biSize == sizeof(BITMAPCOREHEADER)) {
    const auto* c = reinterpret_cast<const BITMAPCOREHEADER*>(info);
    f.width_ = c->bcWidth;
    f.height_ = c->bcHeight;
    f.bpp_ = c->bcBitCount;
    table = reinterpret_cast<const uint8_t*>(info) + sizeof(BITMAPCOREHEADER);
    entry = 3;
  } else if (h.biSize >= sizeof(BITMAPINFOHEADER)) {
    f.width_ = h.biWidth;
    f.bottom_up_ = h.biHeight > 0;
    f.height_ = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    f.bpp_ = h.biBitCount;
    f.compression_ = h.biCompression;
    table = reinterpret_cast<const uint8_t*>(info) + h.biSize;
    if (f.compression_ == BI_BITFIELDS) {
      // The masks follow a plain header; longer headers carry them inside.
      const DWORD* m = h.biSize == sizeof(BITMAPINFOHEADER)
                           ? reinterpret_cast<const DWORD*>(table)
                           : reinterpret_cast<const DWORD*>(reinterpret_cast<const uint8_t*>(info) + 40);
      memcpy(f.masks_, m, sizeof(f.masks_));
      if (h.biSize == sizeof(BITMAPINFOHEADER)) table += 12;
    }
  } else {
    return false;
  }
  if (f.width_ <= 0 || f.height_ <= 0) return false;
  if (f.compression_ != BI_RGB && f.compression_ != BI_BITFIELDS) return false;
  switch (f.bpp_) {
    case 1:
    case 4:
    case 8:
    case 24:
      if (f.compression_ != BI_RGB) return false;
      break;
    case 16:
      if (f.compression_ == BI_RGB) {
        f.masks_[0] = 0x7C00;
        f.masks_[1] = 0x03E0;
        f.masks_[2] = 0x001F;
      }
      break;
    case 32:
      if (f.compression_ == BI_RGB) {
        f.masks_[0] = 0xFF0000;
        f.masks_[1] = 0x00FF00;
        f.masks_[2] = 0x0000FF;
      }
      break;
    default:
      return false;
  }
  if (f.bpp_ <= 8) {
    size_t n = dib_colors(h);
    if (h.biSize == sizeof(BITMAPCOREHEADER)) n = size_t{1} << f.bpp_;
    for (size_t i = 0; i < n; ++i) {
      const uint8_t* e = table + i * entry;
      f.palette_.push_back((uint32_t{e[2]} << 16) | (uint32_t{e[1]} << 8) | e[0]);
    }
  }
  f.stride_ = ((static_cast<size_t>(f.width_) * static_cast<size_t>(f.bpp_) + 31) / 32) * 4;
  return true;
}

uint32_t read_pixel(const DibFormat& f, const uint8_t* row, int x) {
  auto pal = [&](size_t i) { return i < f.palette_.size() ? f.palette_[i] : 0u; };
  switch (f.bpp_) {
    case 1:
      return pal((row[x / 8] >> (7 - x % 8)) & 1);
    case 4:
      return pal((row[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F);
    case 8:
      return pal(row[x]);
    case 24: {
      const uint8_t* p = row + static_cast<size_t>(x) * 3;
      return (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
    }
    case 16: {
      DWORD v = row[x * 2] | (DWORD{row[x * 2 + 1]} << 8);
      return (channel(v, f.masks_[0]) << 16) | (channel(v, f.masks_[1]) << 8) | channel(v, f.masks_[2]);
    }
    default: {
      DWORD v;
      memcpy(&v, row + static_cast<size_t>(x) * 4, 4);
      return (channel(v, f.masks_[0]) << 16) | (channel(v, f.masks_[1]) << 8) | channel(v, f.masks_[2]);
    }
  }
}

bool is_black_white(const std::vector<uint32_t>& palette) {
  return palette.size() == 2 && palette[0] == 0 && palette[1] == 0xFFFFFF;
}

// Writes a bitmap's rows as DIB scan lines of the requested depth.
int write_dib(const Surface& s, UINT start, UINT lines, uint8_t* out, BITMAPINFO* info) {
  BITMAPINFOHEADER& h = info->bmiHeader;
  int bpp = h.biBitCount;
  if (bpp != 1 && bpp != 24 && bpp != 32) return 0;
  bool bottom_up = h.biHeight > 0;
  int height = s.height_;
  size_t stride = ((static_cast<size_t>(s.width_) * static_cast<size_t>(bpp) + 31) / 32) * 4;
  if (bpp == 1) {
    info->bmiColors[0] = RGBQUAD{0, 0, 0, 0};
    (&info->bmiColors[0])[1] = RGBQUAD{255, 255, 255, 0};
  }
  int copied = 0;
  for (UINT scan = start; scan < start + lines && static_cast<int>(scan) < height; ++scan, ++copied) {
    int y = bottom_up ? height - 1 - static_cast<int>(scan) : static_cast<int>(scan);
    uint8_t* row = out + stride * (scan - start);
    memset(row, 0, stride);
    for (int x = 0; x < s.width_; ++x) {
      uint32_t p = s.get(x, y);
      if (bpp == 32) {
        memcpy(row + static_cast<size_t>(x) * 4, &p, 4);
      } else if (bpp == 24) {
        row[x * 3] = p & 0xFF;
        row[x * 3 + 1] = (p >> 8) & 0xFF;
        row[x * 3 + 2] = (p >> 16) & 0xFF;
      } else if (Surface::mono_of(p)) {
        row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      }
    }
  }
  return copied;
}

GdiObject* bitmap_object(HBITMAP h) {
  return find_object(h, OBJ_BITMAP);
}

std::shared_ptr<Surface> new_surface(int cx, int cy, bool mono) {
  auto s = std::make_shared<Surface>();
  s->mono_ = mono;
  s->bits_pixel_ = mono ? 1 : 32;
  s->allocate(cx, cy, 0);
  return s;
}

// Decodes a DIB into a temporary surface and draws it through a temporary
// memory DC, so that the device transfers share StretchBlt's clipping and
// raster operations.
int draw_dib(HDC hdc, int xd, int yd, int wd, int hd, int xs, int ys, int ws, int hs, const void* bits,
             const BITMAPINFO* info, DWORD rop) {
  std::shared_ptr<Surface> s = decode_dib(info, bits, SIZE_MAX);
  if (!s) return 0;
  DibFormat f;
  read_format(info, f);
  // Source coordinates of a bottom-up DIB count from its lower-left corner.
  if (f.bottom_up_) ys = s->height_ - ys - hs;
  HBITMAP bm = bitmap_from_surface(s);
  HDC mem = CreateCompatibleDC(hdc);
  HGDIOBJ old = SelectObject(mem, bm);
  BOOL ok = StretchBlt(hdc, xd, yd, wd, hd, mem, xs, ys, ws, hs, rop);
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(bm);
  return ok ? hs : 0;
}

}  // namespace

size_t dib_colors(const BITMAPINFOHEADER& h) {
  if (h.biBitCount > 8) return 0;
  return h.biClrUsed ? h.biClrUsed : size_t{1} << h.biBitCount;
}

std::shared_ptr<Surface> decode_dib(const BITMAPINFO* info, const void* bits, size_t bits_size) {
  DibFormat f;
  if (!read_format(info, f) || !bits) return nullptr;
  if (bits_size != SIZE_MAX && bits_size < f.stride_ * static_cast<size_t>(f.height_)) return nullptr;
  auto s = new_surface(f.width_, f.height_, f.bpp_ == 1 && is_black_white(f.palette_));
  const auto* base = static_cast<const uint8_t*>(bits);
  for (int y = 0; y < f.height_; ++y) {
    const uint8_t* row = base + f.stride_ * static_cast<size_t>(f.bottom_up_ ? f.height_ - 1 - y : y);
    for (int x = 0; x < f.width_; ++x) s->set(x, y, read_pixel(f, row, x));
  }
  return s;
}

HBITMAP bitmap_from_surface(std::shared_ptr<Surface> s) {
  Lock lock(gdi_mutex());
  GdiObject o;
  o.type_ = OBJ_BITMAP;
  o.bitmap_.surface_ = std::move(s);
  return static_cast<HBITMAP>(add_object(std::move(o)));
}

}  // namespace standin::gdi

using namespace standin::gdi;

extern "C" {

// Bitmaps of 1 bit per pixel are monochrome; every other depth is kept as
// 32-bit colour, and initial bits are taken in the 1- and 32-bit formats.
HBITMAP WINAPI CreateBitmap(int cx, int cy, UINT planes, UINT bpp, const void* bits) {
  if (cx < 0 || cy < 0 || planes != 1 || bpp == 0 || bpp > 32) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  bool mono = bpp == 1;
  auto s = new_surface(std::max(cx, 1), std::max(cy, 1), mono);
  HBITMAP h = bitmap_from_surface(s);
  if (bits && cx > 0 && cy > 0 && (bpp == 1 || bpp == 32))
    SetBitmapBits(h, static_cast<DWORD>(((cx * static_cast<int>(bpp) + 15) / 16) * 2 * cy), bits);
  return h;
}

HBITMAP WINAPI CreateBitmapIndirect(const BITMAP* bm) {
  if (!bm) return nullptr;
  return CreateBitmap(bm->bmWidth, bm->bmHeight, bm->bmPlanes, bm->bmBitsPixel, bm->bmBits);
}

// Compatible with what the DC draws on: a memory DC still holding its
// initial one-pixel bitmap gives a monochrome bitmap, as on the platform.
HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy) {
  Lock lock(gdi_mutex());
  DeviceContext* dc = find_dc(hdc);
  if (!dc || cx < 0 || cy < 0) return nullptr;
  Surface* s = dc_surface(*dc);
  bool mono = !dc->screen_ && s && s->mono_;
  return bitmap_from_surface(new_surface(std::max(cx, 1), std::max(cy, 1), mono));
}

HBITMAP WINAPI CreateDIBSection(HDC, const BITMAPINFO* info, UINT, void** bits, HANDLE section, DWORD) {
  if (bits) *bits = nullptr;
  if (!info || section) return nullptr;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biBitCount != 32 || h.biWidth <= 0 || h.biHeight == 0 ||
      (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Lock lock(gdi_mutex());
  int cy = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  auto s = std::make_shared<Surface>();
  s->allocate(h.biWidth, cy, 0);
  if (h.biHeight > 0) {
    s->base_ = s->own_.data() + static_cast<ptrdiff_t>(h.biWidth) * (cy - 1);
    s->stride_ = -h.biWidth;
  }
  GdiObject o;
  o.type_ = OBJ_BITMAP;
  o.bitmap_.surface_ = s;
  o.bitmap_.dib_section_ = true;
  o.bitmap_.dib_header_ = h;
  o.bitmap_.dib_header_.biSizeImage = static_cast<DWORD>(h.biWidth * cy * 4);
  if (bits) *bits = s->own_.data();
  return static_cast<HBITMAP>(add_object(std::move(o)));
}

HBITMAP WINAPI CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                              const BITMAPINFO* info, UINT usage) {
  if (!header) return nullptr;
  int cy = header->biHeight < 0 ? -header->biHeight : header->biHeight;
  HBITMAP h = CreateBitmap(header->biWidth, cy, 1, 32, nullptr);
  if (h && (init & CBM_INIT) && bits && info) SetDIBits(hdc, h, 0, static_cast<UINT>(cy), bits, info, usage);
  return h;
}

int WINAPI GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info, UINT) {
  Lock lock(gdi_mutex());
  GdiObject* o = bitmap_object(hbm);
  if (!find_dc(hdc) || !o || !info) return 0;
  const Surface& s = *o->bitmap_.surface_;
  BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biSize < sizeof(BITMAPINFOHEADER)) return 0;
  if (!bits) {
    // Without a buffer: describe the bitmap (when no depth is asked for) or
    // the buffer size the requested format needs.
    if (h.biBitCount == 0) {
      h.biWidth = s.width_;
      h.biHeight = s.height_;
      h.biPlanes = 1;
      h.biBitCount = static_cast<WORD>(s.mono_ ? 1 : 32);
      h.biCompression = BI_RGB;
      h.biClrUsed = 0;
    }
    size_t stride = ((static_cast<size_t>(s.width_) * h.biBitCount + 31) / 32) * 4;
    h.biSizeImage = static_cast<DWORD>(stride * static_cast<size_t>(s.height_));
    return 1;
  }
  if (h.biWidth != s.width_) return 0;
  return write_dib(s, start, lines, static_cast<uint8_t*>(bits), info);
}

int WINAPI SetDIBits(HDC, HBITMAP hbm, UINT start, UINT lines, const void* bits, const BITMAPINFO* info,
                     UINT) {
  Lock lock(gdi_mutex());
  GdiObject* o = bitmap_object(hbm);
  if (!o || !info || !bits || lines == 0) return 0;
  Surface& dst = *o->bitmap_.surface_;
  // Decode just the scan lines given, then place them.
  std::vector<uint8_t> header(sizeof(BITMAPINFOHEADER) + 12 + 256 * sizeof(RGBQUAD));
  size_t info_size = info->bmiHeader.biSize + dib_colors(info->bmiHeader) * sizeof(RGBQUAD) +
                     (info->bmiHeader.biCompression == BI_BITFIELDS ? 12 : 0);
  if (info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) return 0;
  header.resize(std::max(header.size(), info_size));
  memcpy(header.data(), info, info_size);
  auto* h = reinterpret_cast<BITMAPINFOHEADER*>(header.data());
  bool bottom_up = info->bmiHeader.biHeight > 0;
  h->biHeight = bottom_up ? static_cast<LONG>(lines) : -static_cast<LONG>(lines);
  std::shared_ptr<Surface> part =
      decode_dib(reinterpret_cast<const BITMAPINFO*>(header.data()), bits, SIZE_MAX);
  if (!part) return 0;
  int rows = 0;
  for (int r = 0; r < part->height_; ++r) {
    int scan = bottom_up ? static_cast<int>(start + lines) - 1 - r : static_cast<int>(start) + r;
    int y = bottom_up ? dst.height_ - 1 - scan : scan;
    if (y < 0 || y >= dst.height_) continue;
    for (int x = 0; x < std::min(dst.width_, part->width_); ++x) dst.set(x, y, part->get(x, r));
    ++rows;
  }
  return rows;
}

int WINAPI SetDIBitsToDevice(HDC hdc, int xd, int yd, DWORD w, DWORD h, int xs, int ys, UINT start,
                             UINT lines, const void* bits, const BITMAPINFO* info, UINT) {
  if (!info || start != 0) return 0;
  int height = info->bmiHeader.biHeight < 0 ? -info->bmiHeader.biHeight : info->bmiHeader.biHeight;
  if (static_cast<int>(lines) < height) return 0;
  return draw_dib(hdc, xd, yd, static_cast<int>(w), static_cast<int>(h), xs, ys, static_cast<int>(w),
                  static_cast<int>(h), bits, info, SRCCOPY);
}

int WINAPI StretchDIBits(HDC hdc, int xd, int yd, int wd, int hd, int xs, int ys, int ws, int hs,
                         const void* bits, const BITMAPINFO* info, UINT, DWORD rop) {
  return draw_dib(hdc, xd, yd, wd, hd, xs, ys, ws, hs, bits, info, rop);
}

// Bitmap bits in the device format: rows padded to 16 bits; 1 bit per pixel
// (set = white) for monochrome bitmaps, 32 bits (0x00RRGGBB) otherwise.
LONG WINAPI GetBitmapBits(HBITMAP hbm, LONG cb, LPVOID out) {
  Lock lock(gdi_mutex());
  GdiObject* o = bitmap_object(hbm);
  if (!o) return 0;
  const Surface& s = *o->bitmap_.surface_;
  size_t stride = s.mono_ ? static_cast<size_t>((s.width_ + 15) / 16) * 2 : static_cast<size_t>(s.width_) * 4;
  size_t total = stride * static_cast<size_t>(s.height_);
  if (!out) return static_cast<LONG>(total);
  size_t limit = std::min(total, static_cast<size_t>(std::max(cb, 0)));
  std::vector<uint8_t> buf(total, 0);
  for (int y = 0; y < s.height_; ++y)
    for (int x = 0; x < s.width_; ++x) {
      uint32_t p = s.get(x, y);
      if (s.mono_) {
        if (p)
          buf[stride * static_cast<size_t>(y) + static_cast<size_t>(x / 8)] |=
              static_cast<uint8_t>(0x80 >> (x % 8));
      } else {
        memcpy(&buf[stride * static_cast<size_t>(y) + static_cast<size_t>(x) * 4], &p, 4);
      }
    }
  memcpy(out, buf.data(), limit);
  return static_cast<LONG>(limit);
}

LONG WINAPI SetBitmapBits(HBITMAP hbm, DWORD cb, const void* in) {
  Lock lock(gdi_mutex());
  GdiObject* o = bitmap_object(hbm);
  if (!o || !in) return 0;
  Surface& s = *o->bitmap_.surface_;
  size_t stride = s.mono_ ? static_cast<size_t>((s.width_ + 15) / 16) * 2 : static_cast<size_t>(s.width_) * 4;
  const auto* b = static_cast<const uint8_t*>(in);
  size_t used = 0;
  for (int y = 0; y < s.height_; ++y) {
    if (stride * static_cast<size_t>(y + 1) > cb) break;
    const uint8_t* row = b + stride * static_cast<size_t>(y);
    for (int x = 0; x < s.width_; ++x) {
      if (s.mono_) {
        s.set(x, y, (row[x / 8] >> (7 - x % 8)) & 1 ? 0xFFFFFF : 0);
      } else {
        uint32_t p;
        memcpy(&p, row + static_cast<size_t>(x) * 4, 4);
        s.set(x, y, p);
      }
    }
    used += stride;
  }
  return static_cast<LONG>(used);
}

BOOL WINAPI GetBitmapDimensionEx(HBITMAP hbm, LPSIZE size) {
  Lock lock(gdi_mutex());
  if (!bitmap_object(hbm) || !size) return FALSE;
  *size = SIZE{0, 0};  // no physical dimension was ever set
  return TRUE;
}

// A bitmap resource holds a .bmp file's bytes without the file header.
HBITMAP WINAPI LoadBitmapW(HINSTANCE inst, LPCWSTR name) {
  HRSRC res = FindResourceW(inst, name, RT_BITMAP);
  if (!res) return nullptr;
  HGLOBAL data = LoadResource(inst, res);
  const void* p = data ? LockResource(data) : nullptr;
  DWORD size = SizeofResource(inst, res);
  if (!p || size < sizeof(BITMAPINFOHEADER)) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  const auto* bytes = static_cast<const uint8_t*>(p);
  const auto* info = reinterpret_cast<const BITMAPINFO*>(bytes);
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biSize < sizeof(BITMAPCOREHEADER) || h.biSize > size) return nullptr;
  size_t table = 0;
  if (h.biSize == sizeof(BITMAPCOREHEADER)) {
    const auto* c = reinterpret_cast<const BITMAPCOREHEADER*>(bytes);
    table = c->bcBitCount <= 8 ? (size_t{1} << c->bcBitCount) * 3 : 0;
  } else {
    table = dib_colors(h) * sizeof(RGBQUAD) +
            (h.biCompression == BI_BITFIELDS && h.biSize == sizeof(BITMAPINFOHEADER) ? 12 : 0);
  }
  size_t offset = h.biSize + table;
  if (offset > size) return nullptr;
  Lock lock(gdi_mutex());
  std::shared_ptr<Surface> s = decode_dib(info, bytes + offset, size - offset);
  if (!s) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return bitmap_from_surface(std::move(s));
}

}  // extern "C"
