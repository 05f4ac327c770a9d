// A 32-bit memory canvas for graphics tests, and pixel scans over it.
#pragma once
#include <gtest/gtest.h>

#include "standin_gdi.h"
#include "windows.h"

namespace gditest {

class Canvas {
 public:
  Canvas(int cx, int cy, COLORREF fill = RGB(255, 255, 255)) : cx_(cx), cy_(cy) {
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateBitmap(cx, cy, 1, 32, nullptr);
    old_ = SelectObject(dc_, bitmap_);
    clear(fill);
  }
  ~Canvas() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  HDC dc() const { return dc_; }
  HBITMAP bitmap() const { return bitmap_; }
  void clear(COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    RECT r{0, 0, cx_, cy_};
    FillRect(dc_, &r, b);
    DeleteObject(b);
  }
  COLORREF at(int x, int y) const { return GetPixel(dc_, x, y); }

  // Bounding box of the pixels that differ from `background`; empty when none do.
  RECT ink(COLORREF background = RGB(255, 255, 255)) const {
    RECT r{cx_, cy_, 0, 0};
    for (int y = 0; y < cy_; ++y)
      for (int x = 0; x < cx_; ++x)
        if (at(x, y) != background) {
          r.left = std::min<LONG>(r.left, x);
          r.top = std::min<LONG>(r.top, y);
          r.right = std::max<LONG>(r.right, x + 1);
          r.bottom = std::max<LONG>(r.bottom, y + 1);
        }
    if (r.right == 0) return RECT{0, 0, 0, 0};
    return r;
  }
  int count(COLORREF c) const {
    int n = 0;
    for (int y = 0; y < cy_; ++y)
      for (int x = 0; x < cx_; ++x) n += at(x, y) == c;
    return n;
  }

 private:
  int cx_, cy_;
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
};

}  // namespace gditest
