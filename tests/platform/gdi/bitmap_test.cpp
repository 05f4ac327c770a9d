// Bitmaps from resources and device-independent bitmaps.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gdi_test_util.h"
#include "standin_loader.h"

using gditest::Canvas;

namespace {

// The address of this function lies inside this module. Resources are registered against it, and
// module_of_address turns it into the HMODULE that LoadBitmapW needs.
void anchor() {}

// Builds the bytes of a bitmap resource: header, colour table, bits.
std::vector<uint8_t> dib(int w, int h, int bpp, const std::vector<RGBQUAD>& palette,
                         const std::vector<uint8_t>& bits) {
  // Writes a packed DIB: the info header, then biClrUsed four-byte colour entries, then the pixel
  // rows. biSizeImage stays 0, which BI_RGB allows.
  BITMAPINFOHEADER hdr{};
  hdr.biSize = sizeof(hdr);
  hdr.biWidth = w;
  hdr.biHeight = h;
  hdr.biPlanes = 1;
  hdr.biBitCount = static_cast<WORD>(bpp);
  hdr.biCompression = BI_RGB;
  hdr.biClrUsed = static_cast<DWORD>(palette.size());
  std::vector<uint8_t> out(sizeof(hdr));
  memcpy(out.data(), &hdr, sizeof(hdr));
  for (const RGBQUAD& q : palette) {
    const auto* p = reinterpret_cast<const uint8_t*>(&q);
    // Copies the RGBQUAD bytes in their memory order: blue, green, red, reserved.
    out.insert(out.end(), p, p + 4);
  }
  // The caller must pad each row to four bytes. For example, a 2-pixel row at 24 bits is 6 bytes
  // padded to 8, so b24_'s bits are 16 bytes.
  out.insert(out.end(), bits.begin(), bits.end());
  return out;
}

class GdiBitmapResources : public ::testing::Test {
 protected:
  void SetUp() override {
    // 24 bits, 2x2, bottom-up: the first row in memory is the bottom one.
    b24_ = dib(2, 2, 24, {}, {0, 0, 255, 0, 255, 0, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0});
    // 8 bits with a palette, 3x1.
    b8_ = dib(3, 1, 8, {{0, 0, 0, 0}, {255, 0, 0, 0}, {0, 128, 255, 0}}, {2, 1, 0, 0});
    // 1 bit, black and white, 3x1: white, black, white.
    b1_ = dib(3, 1, 1, {{0, 0, 0, 0}, {255, 255, 255, 0}}, {0xA0, 0, 0, 0});
    // 4 bits, 2x1.
    b4_ = dib(2, 1, 4, {{0, 0, 0, 0}, {10, 20, 30, 0}}, {0x10, 0, 0, 0});
    // The entries point into b24_ and the other vectors, which must therefore stay alive and
    // unchanged until TearDown unregisters them.
    entries_ = {{RT_BITMAP, MAKEINTRESOURCEW(0x5AA0), b24_.data(), static_cast<DWORD>(b24_.size())},
                {RT_BITMAP, MAKEINTRESOURCEW(0x5AA1), b8_.data(), static_cast<DWORD>(b8_.size())},
                {RT_BITMAP, MAKEINTRESOURCEW(0x5AA2), b1_.data(), static_cast<DWORD>(b1_.size())},
                {RT_BITMAP, MAKEINTRESOURCEW(0x5AA3), b4_.data(), static_cast<DWORD>(b4_.size())}};
    ASSERT_TRUE(standin::register_resources(reinterpret_cast<const void*>(&anchor), entries_.data(),
                                            entries_.size()));
    module_ = standin::module_of_address(reinterpret_cast<const void*>(&anchor));
  }
  void TearDown() override { standin::unregister_resources(reinterpret_cast<const void*>(&anchor)); }

  // Pixels of a loaded bitmap, row by row.
  std::vector<COLORREF> pixels(HBITMAP bm) {
    BITMAP info{};
    // Reads the size and then reads pixels through a memory DC. The old bitmap is selected back
    // before DeleteDC, so the bitmap is not still selected when the caller deletes it.
    GetObjectW(bm, sizeof(info), &info);
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mem, bm);
    std::vector<COLORREF> out;
    // Pixels are pushed top row first, so the index is y * width + x; in the 2x2 bitmap, p[2] is
    // bottom-left.
    for (int y = 0; y < info.bmHeight; ++y)
      for (int x = 0; x < info.bmWidth; ++x) out.push_back(GetPixel(mem, x, y));
    SelectObject(mem, old);
    DeleteDC(mem);
    return out;
  }

  std::vector<uint8_t> b24_, b8_, b1_, b4_;
  std::vector<standin::ResourceEntry> entries_;
  HMODULE module_ = nullptr;
};

}  // namespace

TEST_F(GdiBitmapResources, TrueColourBitmapLoadsBottomUp) {
  HBITMAP bm = LoadBitmapW(module_, MAKEINTRESOURCEW(0x5AA0));
  ASSERT_NE(bm, nullptr);
  BITMAP info{};
  GetObjectW(bm, sizeof(info), &info);
  EXPECT_EQ(info.bmWidth, 2);
  EXPECT_EQ(info.bmHeight, 2);
  std::vector<COLORREF> p = pixels(bm);
  EXPECT_EQ(p[0], RGB(255, 0, 0)) << "top left comes from the last row in memory";
  EXPECT_EQ(p[1], RGB(255, 255, 255));
  EXPECT_EQ(p[2], RGB(255, 0, 0));
  EXPECT_EQ(p[3], RGB(0, 255, 0));
  DeleteObject(bm);
}

TEST_F(GdiBitmapResources, PalettedBitmapsMapIndicesThroughTheirColourTable) {
  HBITMAP b8 = LoadBitmapW(module_, MAKEINTRESOURCEW(0x5AA1));
  ASSERT_NE(b8, nullptr);
  std::vector<COLORREF> p = pixels(b8);
  // Pixel 0 uses index 2, whose entry holds blue 0, green 128, red 255. Index 1's entry holds blue
  // 255 only.
  EXPECT_EQ(p[0], RGB(255, 128, 0));
  EXPECT_EQ(p[1], RGB(0, 0, 255));
  EXPECT_EQ(p[2], RGB(0, 0, 0));
  HBITMAP b4 = LoadBitmapW(module_, MAKEINTRESOURCEW(0x5AA3));
  ASSERT_NE(b4, nullptr);
  p = pixels(b4);
  // At 4 bits the high nibble is the first pixel, so pixel 0 takes index 1, whose entry holds blue
  // 10, green 20, red 30.
  EXPECT_EQ(p[0], RGB(30, 20, 10));
  EXPECT_EQ(p[1], RGB(0, 0, 0));
  HBITMAP b1 = LoadBitmapW(module_, MAKEINTRESOURCEW(0x5AA2));
  BITMAP info{};
  GetObjectW(b1, sizeof(info), &info);
  // A two-entry black-and-white colour table loads as a 1-bit bitmap instead of being converted to
  // the display format.
  EXPECT_EQ(info.bmBitsPixel, 1) << "a black-and-white bitmap stays monochrome";
  p = pixels(b1);
  EXPECT_EQ(p[0], RGB(255, 255, 255));
  EXPECT_EQ(p[1], RGB(0, 0, 0));
  EXPECT_EQ(p[2], RGB(255, 255, 255));
  for (HBITMAP h : {b8, b4, b1}) DeleteObject(h);
}

TEST_F(GdiBitmapResources, MissingBitmapGivesNull) {
  // An id that was never registered under the anchor module gives null.
  EXPECT_EQ(LoadBitmapW(module_, MAKEINTRESOURCEW(0x1234)), nullptr);
}

TEST(GdiDib, GetAndSetDibitsRoundTrip) {
  Canvas c(3, 2, RGB(10, 20, 30));
  SetPixel(c.dc(), 2, 0, RGB(200, 100, 50));
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  // With a null bits pointer, GetDIBits only fills in the header, which reports the bitmap's
  // 3-pixel width and 32-bit format.
  ASSERT_TRUE(GetDIBits(c.dc(), c.bitmap(), 0, 2, nullptr, &bi, DIB_RGB_COLORS));
  EXPECT_EQ(bi.bmiHeader.biWidth, 3);
  EXPECT_EQ(bi.bmiHeader.biBitCount, 32);
  // A negative height asks for top-down rows, so px holds row y at y * 3 + x.
  bi.bmiHeader.biHeight = -2;  // top-down
  std::vector<uint32_t> px(6);
  HDC screen = standin::create_screen_dc(POINT{0, 0}, RECT{0, 0, 10, 10});
  HBITMAP copy = CreateBitmap(3, 2, 1, 32, nullptr);
  EXPECT_EQ(GetDIBits(screen, c.bitmap(), 0, 2, px.data(), &bi, DIB_RGB_COLORS), 2);
  // px[2] is row 0, column 2, which is RGB(200, 100, 50). In blue-green-red order that is C8 64 32
  // in hex, read as 0x00C86432.
  EXPECT_EQ(px[2], 0x00C86432u) << "32-bit DIB pixels are blue, green, red, unused";
  // px[3] starts row 1, which still has the canvas colour 10, 20, 30, that is 0A 14 1E in hex.
  EXPECT_EQ(px[3], 0x000A141Eu);
  // SetDIBits writes into copy while copy is not selected into any DC, using the same top-down
  // header.
  EXPECT_EQ(SetDIBits(screen, copy, 0, 2, px.data(), &bi, DIB_RGB_COLORS), 2);
  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mem, copy);
  EXPECT_EQ(GetPixel(mem, 2, 0), RGB(200, 100, 50));
  EXPECT_EQ(GetPixel(mem, 0, 1), RGB(10, 20, 30));
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(copy);
  standin::delete_screen_dc(screen);
}

TEST(GdiDib, DibSectionBitsAreThePixels) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = 4;
  bi.bmiHeader.biHeight = 2;  // bottom-up: memory starts with the bottom row
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(dib, nullptr);
  ASSERT_NE(bits, nullptr);
  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mem, dib);
  SetPixel(mem, 1, 0, RGB(0, 0, 255));
  auto* p = static_cast<uint32_t*>(bits);
  // A row is 4 pixels and the bottom row comes first, so top-row pixel x = 1 is at index 4 + 1.
  // Blue is in the low byte.
  EXPECT_EQ(p[4 + 1], 0x000000FFu) << "top row is the second in memory";
  // Index 0 is the bottom-left pixel (0, 1); 0x00FF0000 has red in the third byte.
  p[0] = 0x00FF0000;
  EXPECT_EQ(GetPixel(mem, 0, 1), RGB(255, 0, 0));
  DIBSECTION ds{};
  // Passing the size of DIBSECTION makes GetObjectW fill in the full section data and return that
  // size.
  EXPECT_EQ(GetObjectW(dib, sizeof(ds), &ds), static_cast<int>(sizeof(DIBSECTION)));
  EXPECT_EQ(ds.dsBmih.biHeight, 2);
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(dib);
}

TEST(GdiDib, StretchDibitsDrawsABottomUpDibUpright) {
  // 2x2, 32 bits, bottom-up: memory row 0 is the bottom row.
  uint32_t px[4] = {0x0000FF00, 0x0000FF00, 0x00FF0000, 0x000000FF};
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = 2;
  bi.bmiHeader.biHeight = 2;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  Canvas c(4, 4);
  // Returns 2, the number of source scan lines. Each source pixel becomes a 2x2 block, and memory
  // row 1 (red, blue) forms the top of the canvas.
  EXPECT_EQ(StretchDIBits(c.dc(), 0, 0, 4, 4, 0, 0, 2, 2, px, &bi, DIB_RGB_COLORS, SRCCOPY), 2);
  EXPECT_EQ(c.at(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(c.at(3, 1), RGB(0, 0, 255));
  EXPECT_EQ(c.at(1, 3), RGB(0, 255, 0));
  Canvas d(2, 2);
  SetDIBitsToDevice(d.dc(), 0, 0, 2, 2, 0, 0, 0, 2, px, &bi, DIB_RGB_COLORS);
  EXPECT_EQ(d.at(1, 0), RGB(0, 0, 255));
}

TEST(GdiDib, MonochromeBitmapBitsArePackedWordRows) {
  const uint8_t bits[4] = {0xA0, 0x00, 0x40, 0x00};  // rows of 16 bits: 101..., 010...
  HBITMAP bm = CreateBitmap(3, 2, 1, 1, bits);
  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mem, bm);
  EXPECT_EQ(GetPixel(mem, 0, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(mem, 1, 0), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(mem, 1, 1), RGB(255, 255, 255));
  // The colour is nearer white than black, so the pixel is set to white.
  SetPixel(mem, 2, 1, RGB(250, 250, 250));
  SelectObject(mem, old);
  uint8_t back[4] = {};
  EXPECT_EQ(GetBitmapBits(bm, 4, back), 4);
  EXPECT_EQ(back[0], 0xA0);
  // Row 1's second byte of the 16-bit row is padding. Its first byte changes from 0x40 to 0x40 |
  // 0x20 = 0x60 once x = 2 is set.
  EXPECT_EQ(back[2], 0x60) << "a light colour turns white";
  DeleteDC(mem);
  DeleteObject(bm);
}
