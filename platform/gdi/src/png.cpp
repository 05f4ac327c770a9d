// Screen snapshots as PNG files (8-bit RGB, no alpha).
#include <png.h>

#include <cstdio>
#include <string>

#include "gdi_internal.h"
#include "standin_win.h"

namespace standin {
namespace {

std::string utf8(const wchar_t* w) { return standin::to_utf8(w); }

}  // namespace

// The area is clipped to the screen; an area with nothing left fails, as
// does a file that cannot be written.
bool save_screen_png(const wchar_t* path, const RECT& area) {
  if (!path) return false;
  std::vector<png_byte> pixels;
  int width, height;
  {
    gdi::Lock lock(gdi::gdi_mutex());
    gdi::Surface& s = gdi::screen();
    RECT bounds{0, 0, s.width_, s.height_}, r;
    if (!IntersectRect(&r, &area, &bounds)) return false;
    width = r.right - r.left;
    height = r.bottom - r.top;
    pixels.reserve(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        uint32_t p = s.get(x, y);
        pixels.push_back(static_cast<png_byte>((p >> 16) & 0xFF));
        pixels.push_back(static_cast<png_byte>((p >> 8) & 0xFF));
        pixels.push_back(static_cast<png_byte>(p & 0xFF));
      }
  }
  FILE* f = fopen(utf8(path).c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, nullptr);
    fclose(f);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y)
    png_write_row(png, &pixels[static_cast<size_t>(y) * static_cast<size_t>(width) * 3]);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return fclose(f) == 0;
}

}  // namespace standin
