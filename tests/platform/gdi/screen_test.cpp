// The screen surface, screen device contexts and PNG snapshots.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <unistd.h>
#include <string>
#include <vector>

#include "standin_gdi.h"
#include "windows.h"

namespace {

uint32_t pixel_of(COLORREF c) {
  return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

struct Png {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB
};

bool read_png(const std::string& path, Png& out) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  out.width = static_cast<int>(png_get_image_width(png, info));
  out.height = static_cast<int>(png_get_image_height(png, info));
  bool rgb = png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB && png_get_bit_depth(png, info) == 8;
  std::vector<png_byte> row(png_get_rowbytes(png, info));
  for (int y = 0; y < out.height && rgb; ++y) {
    png_read_row(png, row.data(), nullptr);
    for (int x = 0; x < out.width; ++x)
      out.pixels.push_back((uint32_t{row[x * 3]} << 16) | (uint32_t{row[x * 3 + 1]} << 8) | row[x * 3 + 2]);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  fclose(f);
  return rgb;
}

class GdiScreen : public ::testing::Test {
 protected:
  void SetUp() override { standin::set_screen_size(320, 240); }
  void TearDown() override {
    standin::set_screen_size(1280, 1024);
    std::remove(path_.c_str());
  }
  // ctest runs the tests of this fixture in parallel processes: each writes its own file.
  std::string path_ = ::testing::TempDir() + "gdi_screen_" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                      std::to_string(getpid()) + ".png";
  std::wstring wpath() const { return std::wstring(path_.begin(), path_.end()); }
};

}  // namespace

TEST_F(GdiScreen, SurfaceStartsInTheDesktopColour) {
  SIZE s = standin::screen_size();
  EXPECT_EQ(s.cx, 320);
  EXPECT_EQ(s.cy, 240);
  EXPECT_EQ(standin::screen_pixel(0, 0), pixel_of(GetSysColor(COLOR_DESKTOP)));
  EXPECT_EQ(standin::screen_pixel(319, 239), pixel_of(GetSysColor(COLOR_DESKTOP)));
}

TEST_F(GdiScreen, ScreenDcMapsItsOriginAndKeepsToItsClip) {
  HDC dc = standin::create_screen_dc(POINT{100, 50}, RECT{100, 50, 110, 60});
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT all{-100, -100, 100, 100};
  FillRect(dc, &all, red);
  EXPECT_EQ(standin::screen_pixel(100, 50), 0xFF0000u);
  EXPECT_EQ(standin::screen_pixel(109, 59), 0xFF0000u);
  EXPECT_NE(standin::screen_pixel(110, 59), 0xFF0000u);
  EXPECT_NE(standin::screen_pixel(99, 50), 0xFF0000u);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0));
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
  RECT box;
  GetClipBox(dc, &box);
  EXPECT_EQ(box.right, 10);
  EXPECT_FALSE(DeleteDC(dc)) << "screen DCs belong to the window manager";
  standin::delete_screen_dc(dc);
  EXPECT_EQ(GetPixel(dc, 0, 0), CLR_INVALID);
  DeleteObject(red);
}

TEST_F(GdiScreen, BitBltCopiesFromTheScreenIntoMemory) {
  HDC dc = standin::create_screen_dc(POINT{0, 0}, RECT{0, 0, 320, 240});
  SetPixel(dc, 30, 40, RGB(1, 2, 3));
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP bm = CreateCompatibleBitmap(dc, 4, 4);
  HGDIOBJ old = SelectObject(mem, bm);
  BitBlt(mem, 0, 0, 4, 4, dc, 29, 39, SRCCOPY);
  EXPECT_EQ(GetPixel(mem, 1, 1), RGB(1, 2, 3));
  EXPECT_EQ(GetPixel(mem, 0, 0), GetSysColor(COLOR_DESKTOP));
  SelectObject(mem, old);
  DeleteObject(bm);
  DeleteDC(mem);
  standin::delete_screen_dc(dc);
}

TEST_F(GdiScreen, SnapshotOfAnAreaReadsBackPixelForPixel) {
  HDC dc = standin::create_screen_dc(POINT{0, 0}, RECT{0, 0, 320, 240});
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  RECT r{10, 10, 20, 15};
  FillRect(dc, &r, blue);
  SetPixel(dc, 12, 12, RGB(0x12, 0x34, 0x56));
  ASSERT_TRUE(standin::save_screen_png(wpath().c_str(), RECT{5, 5, 25, 20}));
  Png png;
  ASSERT_TRUE(read_png(path_, png));
  EXPECT_EQ(png.width, 20);
  EXPECT_EQ(png.height, 15);
  for (int y = 0; y < png.height; ++y)
    for (int x = 0; x < png.width; ++x)
      ASSERT_EQ(png.pixels[static_cast<size_t>(y * png.width + x)], standin::screen_pixel(x + 5, y + 5))
          << x << "," << y;
  EXPECT_EQ(png.pixels[static_cast<size_t>(7 * 20 + 7)], 0x123456u);
  DeleteObject(blue);
  standin::delete_screen_dc(dc);
}

TEST_F(GdiScreen, SnapshotIsClippedToTheScreenAndFailsWhenNothingIsLeft) {
  ASSERT_TRUE(standin::save_screen_png(wpath().c_str(), RECT{300, 230, 400, 300}));
  Png png;
  ASSERT_TRUE(read_png(path_, png));
  EXPECT_EQ(png.width, 20);
  EXPECT_EQ(png.height, 10);
  EXPECT_FALSE(standin::save_screen_png(wpath().c_str(), RECT{400, 400, 500, 500}));
  EXPECT_FALSE(standin::save_screen_png(L"/nonexistent-dir/x.png", RECT{0, 0, 10, 10}));
}

namespace {

bool same_rect(const RECT& a, const RECT& b) {
  return EqualRect(&a, &b) != FALSE;
}

}  // namespace

// What a presenter reads to show the screen: the areas drawn on, and their pixels.
TEST_F(GdiScreen, DamageNamesTheClippedAreasOutputTouchedAndEmptiesWhenTaken) {
  auto damage = standin::take_screen_damage();
  ASSERT_EQ(damage.size(), 1u) << "resizing the screen damages all of it";
  EXPECT_TRUE(same_rect(damage[0], RECT{0, 0, 320, 240}));
  EXPECT_TRUE(standin::take_screen_damage().empty());

  // A DC whose owner allows 100,50-200,150 and which clips itself further: its output damages the
  // clipped part only, whatever the call drew.
  HDC dc = standin::create_screen_dc(POINT{100, 50}, RECT{100, 50, 200, 150});
  IntersectClipRect(dc, 10, 10, 30, 20);
  RECT all{0, 0, 100, 100};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  damage = standin::take_screen_damage();
  ASSERT_EQ(damage.size(), 1u);
  EXPECT_TRUE(same_rect(damage[0], RECT{110, 60, 130, 70}));
  EXPECT_EQ(standin::screen_pixel(115, 65), 0u);

  // Reading the screen damages nothing; text, lines and pixels damage their DC's area.
  GetPixel(dc, 15, 15);
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP bm = CreateCompatibleBitmap(dc, 10, 10);
  HGDIOBJ old = SelectObject(mem, bm);
  BitBlt(mem, 0, 0, 10, 10, dc, 10, 10, SRCCOPY);
  EXPECT_TRUE(standin::take_screen_damage().empty());
  HDC other = standin::create_screen_dc(POINT{0, 200}, RECT{0, 200, 50, 240});
  TextOutW(other, 0, 0, L"Pump", 4);
  MoveToEx(dc, 12, 12, nullptr);
  LineTo(dc, 20, 12);
  SetPixel(dc, 11, 11, RGB(255, 0, 0));
  damage = standin::take_screen_damage();
  ASSERT_EQ(damage.size(), 2u) << "the same area again adds nothing";
  EXPECT_TRUE(same_rect(damage[0], RECT{0, 200, 50, 240}));
  EXPECT_TRUE(same_rect(damage[1], RECT{110, 60, 130, 70}));
  // Memory DCs draw off the screen.
  FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  EXPECT_TRUE(standin::take_screen_damage().empty());

  SelectObject(mem, old);
  DeleteObject(bm);
  DeleteDC(mem);
  standin::delete_screen_dc(other);
  standin::delete_screen_dc(dc);
}

TEST_F(GdiScreen, DamageStaysBoundedAndCoversEveryAreaDrawn) {
  standin::take_screen_damage();
  HDC dc = standin::create_screen_dc(POINT{0, 0}, RECT{0, 0, 320, 240});
  std::vector<RECT> drawn;
  for (int i = 0; i < 100; ++i) {
    RECT r{(i * 37) % 300, (i * 53) % 220, (i * 37) % 300 + 3, (i * 53) % 220 + 3};
    SaveDC(dc);
    IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
    PatBlt(dc, r.left, r.top, 3, 3, WHITENESS);
    RestoreDC(dc, -1);
    drawn.push_back(r);
  }
  const auto damage = standin::take_screen_damage();
  EXPECT_LE(damage.size(), 64u);
  for (const RECT& r : drawn) {
    bool covered = false;
    for (const RECT& d : damage)
      covered |= r.left >= d.left && r.top >= d.top && r.right <= d.right && r.bottom <= d.bottom;
    EXPECT_TRUE(covered) << r.left << "," << r.top;
  }
  standin::delete_screen_dc(dc);
}

TEST_F(GdiScreen, CopyOfAnAreaPutsEachPixelAtItsScreenPlace) {
  HDC dc = standin::create_screen_dc(POINT{0, 0}, RECT{0, 0, 320, 240});
  HBRUSH brush = CreateSolidBrush(RGB(0x12, 0x34, 0x56));
  RECT r{300, 230, 320, 240};
  FillRect(dc, &r, brush);
  std::vector<DWORD> image(320 * 240, 0xABCDEFu);
  ASSERT_TRUE(standin::copy_screen_area(RECT{290, 220, 400, 400}, image.data(), 320));
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      const bool inside = x >= 290 && y >= 220;
      ASSERT_EQ(image[static_cast<size_t>(y * 320 + x)], inside ? standin::screen_pixel(x, y) : 0xABCDEFu)
          << x << "," << y;
    }
  EXPECT_EQ(image[235 * 320 + 310], 0x123456u);
  EXPECT_FALSE(standin::copy_screen_area(RECT{400, 0, 500, 10}, image.data(), 320));
  DeleteObject(brush);
  standin::delete_screen_dc(dc);
}
