// Bitmaps for the control tests, drawn pixel by pixel.
#pragma once

#include "windows.h"

// A colour as a 32-bit DIB stores it.
inline DWORD dib(COLORREF c) {
  return static_cast<DWORD>((GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c));
}

// A 32-bit bitmap whose pixels come from `colour(x, y)`.
template <typename F>
HBITMAP make_bitmap(int w, int h, F colour) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bm = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  auto* p = static_cast<DWORD*>(bits);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p[y * w + x] = dib(colour(x, y));
  return bm;
}
