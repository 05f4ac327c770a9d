// Image lists: adding, removing and replacing images, drawing them with
// masks, overlays and blending, loading them from a bitmap resource, and the
// drag image's life cycle.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "commctrl.h"
#include "standin_controls.h"
#include "standin_gdi.h"
#include "standin_loader.h"
#include "standin_win.h"
#include "test_bitmaps.h"
#include "windows.h"

namespace {

void anchor() {}

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kMagenta = RGB(255, 0, 255);
constexpr COLORREF kYellow = RGB(255, 255, 0);


HBITMAP solid_strip(std::vector<COLORREF> colours, int cx, int cy) {
  return make_bitmap(cx * static_cast<int>(colours.size()), cy,
                     [&](int x, int) { return colours[static_cast<size_t>(x / cx)]; });
}

// A memory surface to draw images on, filled with one colour.
class Canvas {
 public:
  Canvas(int w, int h, COLORREF fill) {
    bm_ = make_bitmap(w, h, [&](int, int) { return fill; });
    dc_ = CreateCompatibleDC(nullptr);
    old_ = SelectObject(dc_, bm_);
  }
  ~Canvas() {
    SelectObject(dc_, old_);
    DeleteDC(dc_);
    DeleteObject(bm_);
  }
  HDC dc() const { return dc_; }
  COLORREF at(int x, int y) const { return GetPixel(dc_, x, y); }

 private:
  HBITMAP bm_;
  HDC dc_;
  HGDIOBJ old_;
};

COLORREF average(COLORREF a, COLORREF b, int b_percent) {
  auto mix = [&](int x, int y) { return (x * (100 - b_percent) + y * b_percent) / 100; };
  return RGB(mix(GetRValue(a), GetRValue(b)), mix(GetGValue(a), GetGValue(b)), mix(GetBValue(a), GetBValue(b)));
}

class ImageListTest : public ::testing::Test {
 protected:
  void SetUp() override { list_ = ImageList_Create(4, 4, ILC_COLOR32 | ILC_MASK, 4, 4); }
  void TearDown() override {
    if (list_) ImageList_Destroy(list_);
    standin::unregister_resources(reinterpret_cast<const void*>(&anchor));
  }
  // The colour image `i` of the list leaves at its centre on a white canvas.
  COLORREF drawn(HIMAGELIST list, int i, UINT style = ILD_NORMAL) {
    Canvas c(8, 8, RGB(255, 255, 255));
    EXPECT_TRUE(ImageList_Draw(list, i, c.dc(), 0, 0, style));
    return c.at(2, 2);
  }
  HIMAGELIST list_ = nullptr;
};

TEST_F(ImageListTest, AddedStripsBecomeImagesInOrderAndRemovalShiftsThem) {
  HBITMAP three = solid_strip({kRed, kGreen, kBlue}, 4, 4);
  HBITMAP two = solid_strip({kYellow, kMagenta}, 4, 4);
  EXPECT_EQ(ImageList_Add(list_, three, nullptr), 0);
  EXPECT_EQ(ImageList_Add(list_, two, nullptr), 3);
  EXPECT_EQ(ImageList_GetImageCount(list_), 5);
  EXPECT_EQ(drawn(list_, 3), kYellow);

  EXPECT_TRUE(ImageList_Remove(list_, 1));
  EXPECT_EQ(ImageList_GetImageCount(list_), 4);
  EXPECT_EQ(drawn(list_, 1), kBlue) << "the images after a removed one move down";
  EXPECT_FALSE(ImageList_Remove(list_, 4));
  EXPECT_FALSE(ImageList_Draw(list_, 4, nullptr, 0, 0, ILD_NORMAL));

  EXPECT_TRUE(ImageList_Remove(list_, -1));
  EXPECT_EQ(ImageList_GetImageCount(list_), 0);
  EXPECT_TRUE(ImageList_SetImageCount(list_, 2));
  EXPECT_EQ(ImageList_GetImageCount(list_), 2);

  HBITMAP narrow = solid_strip({kRed}, 3, 4);
  EXPECT_EQ(ImageList_Add(list_, narrow, nullptr), -1) << "a bitmap narrower than one image adds nothing";
  DeleteObject(three);
  DeleteObject(two);
  DeleteObject(narrow);
}

TEST_F(ImageListTest, ReplaceCopyAndDuplicateWorkOnSingleImages) {
  HBITMAP strip = solid_strip({kRed, kGreen}, 4, 4);
  HBITMAP blue = solid_strip({kBlue}, 4, 4);
  ImageList_Add(list_, strip, nullptr);
  EXPECT_TRUE(ImageList_Replace(list_, 1, blue, nullptr));
  EXPECT_EQ(drawn(list_, 1), kBlue);
  EXPECT_FALSE(ImageList_Replace(list_, 2, blue, nullptr));

  HIMAGELIST copy = ImageList_Duplicate(list_);
  EXPECT_TRUE(ImageList_Copy(list_, 0, list_, 1, ILCF_SWAP));
  EXPECT_EQ(drawn(list_, 0), kBlue);
  EXPECT_EQ(drawn(list_, 1), kRed);
  EXPECT_EQ(drawn(copy, 0), kRed) << "a duplicate does not follow later changes";
  ImageList_Destroy(copy);
  EXPECT_FALSE(ImageList_Destroy(copy)) << "a destroyed list is no longer a list";
  DeleteObject(strip);
  DeleteObject(blue);
}

TEST_F(ImageListTest, MaskColourMakesItsPixelsTransparentOrBackground) {
  // Left half magenta (the mask colour), right half red.
  HBITMAP bm = make_bitmap(4, 4, [](int x, int) { return x < 2 ? kMagenta : kRed; });
  ASSERT_EQ(ImageList_AddMasked(list_, bm, kMagenta), 0);
  {
    Canvas c(8, 8, kBlue);
    ImageList_Draw(list_, 0, c.dc(), 1, 1, ILD_TRANSPARENT);
    EXPECT_EQ(c.at(1, 1), kBlue) << "masked pixels leave the destination alone";
    EXPECT_EQ(c.at(4, 1), kRed);
    EXPECT_EQ(c.at(6, 1), kBlue) << "nothing is drawn outside the image";
  }
  {
    ImageList_SetBkColor(list_, kGreen);
    Canvas c(8, 8, kBlue);
    ImageList_Draw(list_, 0, c.dc(), 0, 0, ILD_NORMAL);
    EXPECT_EQ(c.at(0, 0), kGreen) << "with a background colour, masked pixels take it";
    Canvas t(8, 8, kBlue);
    ImageList_Draw(list_, 0, t.dc(), 0, 0, ILD_TRANSPARENT);
    EXPECT_EQ(t.at(0, 0), kBlue) << "ILD_TRANSPARENT ignores the background colour";
    Canvas m(8, 8, kBlue);
    ImageList_Draw(list_, 0, m.dc(), 0, 0, ILD_MASK);
    EXPECT_EQ(m.at(0, 0), RGB(255, 255, 255));
    EXPECT_EQ(m.at(3, 0), RGB(0, 0, 0));
  }
  HIMAGELIST plain = ImageList_Create(4, 4, ILC_COLOR32, 1, 1);
  HBITMAP again = make_bitmap(4, 4, [](int x, int) { return x < 2 ? kMagenta : kRed; });
  ImageList_AddMasked(plain, again, kMagenta);
  Canvas p(8, 8, kBlue);
  ImageList_Draw(plain, 0, p.dc(), 0, 0, ILD_TRANSPARENT);
  EXPECT_EQ(p.at(0, 0), kMagenta) << "a list without ILC_MASK draws every pixel";
  ImageList_Destroy(plain);
  DeleteObject(bm);
  DeleteObject(again);
}

TEST_F(ImageListTest, MaskBitmapHidesItsWhitePixels) {
  HBITMAP image = solid_strip({kRed}, 4, 4);
  // Monochrome mask: the top row white (hidden), the rest black (shown).
  BYTE rows[4 * 2] = {0xF0, 0, 0, 0, 0, 0, 0, 0};
  HBITMAP mask = CreateBitmap(4, 4, 1, 1, rows);
  ASSERT_EQ(ImageList_Add(list_, image, mask), 0);
  Canvas c(4, 4, kBlue);
  ImageList_Draw(list_, 0, c.dc(), 0, 0, ILD_TRANSPARENT);
  EXPECT_EQ(c.at(1, 0), kBlue);
  EXPECT_EQ(c.at(1, 1), kRed);

  IMAGEINFO info{};
  ASSERT_TRUE(ImageList_GetImageInfo(list_, 0, &info));
  EXPECT_EQ(info.rcImage.right - info.rcImage.left, 4);
  ASSERT_NE(info.hbmMask, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, info.hbmImage);
  EXPECT_EQ(GetPixel(dc, info.rcImage.left + 1, 1), kRed);
  SelectObject(dc, info.hbmMask);
  EXPECT_EQ(GetPixel(dc, info.rcImage.left + 1, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, info.rcImage.left + 1, 1), RGB(0, 0, 0));
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(image);
  DeleteObject(mask);
}

TEST_F(ImageListTest, OverlayImageIsDrawnOverTheImageWhenTheStyleNamesIt) {
  HBITMAP base = solid_strip({kRed}, 4, 4);
  // The overlay: a yellow pixel block at (2..3, 2..3), magenta elsewhere.
  HBITMAP over = make_bitmap(4, 4, [](int x, int y) { return x >= 2 && y >= 2 ? kYellow : kMagenta; });
  ImageList_Add(list_, base, nullptr);
  ImageList_AddMasked(list_, over, kMagenta);
  ASSERT_TRUE(ImageList_SetOverlayImage(list_, 1, 1));
  EXPECT_FALSE(ImageList_SetOverlayImage(list_, 1, 16)) << "there are fifteen overlays";
  EXPECT_FALSE(ImageList_SetOverlayImage(list_, 7, 2));

  Canvas c(4, 4, kBlue);
  ImageList_Draw(list_, 0, c.dc(), 0, 0, ILD_TRANSPARENT | INDEXTOOVERLAYMASK(1));
  EXPECT_EQ(c.at(3, 3), kYellow);
  EXPECT_EQ(c.at(0, 0), kRed) << "the overlay's masked pixels let the image show";
  Canvas plain(4, 4, kBlue);
  ImageList_Draw(list_, 0, plain.dc(), 0, 0, ILD_TRANSPARENT | INDEXTOOVERLAYMASK(2));
  EXPECT_EQ(plain.at(3, 3), kRed) << "an unset overlay draws nothing";
  DeleteObject(base);
  DeleteObject(over);
}

TEST_F(ImageListTest, SelectedAndFocusedStylesBlendWithTheHighlightColour) {
  HBITMAP bm = solid_strip({kRed}, 4, 4);
  ImageList_Add(list_, bm, nullptr);
  COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
  EXPECT_EQ(drawn(list_, 0, ILD_SELECTED), average(kRed, highlight, 50));
  EXPECT_EQ(drawn(list_, 0, ILD_FOCUS), average(kRed, highlight, 25));

  Canvas c(4, 4, kBlue);
  ImageList_DrawEx(list_, 0, c.dc(), 0, 0, 0, 0, CLR_NONE, kGreen, ILD_BLEND50);
  EXPECT_EQ(c.at(1, 1), average(kRed, kGreen, 50)) << "an explicit foreground colour replaces the highlight";

  IMAGELISTDRAWPARAMS p{};
  p.cbSize = sizeof(p);
  p.himl = list_;
  p.i = 0;
  p.hdcDst = c.dc();
  p.x = 2;
  p.y = 2;
  p.cx = 1;
  p.cy = 1;
  p.rgbBk = CLR_NONE;
  p.rgbFg = CLR_NONE;
  p.fStyle = ILD_NORMAL;
  Canvas d(4, 4, kBlue);
  p.hdcDst = d.dc();
  ASSERT_TRUE(ImageList_DrawIndirect(&p));
  EXPECT_EQ(d.at(2, 2), kRed);
  EXPECT_EQ(d.at(3, 3), kBlue) << "cx and cy limit the part drawn";
  DeleteObject(bm);
}

TEST_F(ImageListTest, LoadedBitmapResourceIsCutIntoImagesWithTheCornerAsMask) {
  // A 24-bit 6x2 bitmap, bottom-up: columns cyan | red, green | blue, red | cyan per 2-pixel image;
  // the top-left pixel (cyan) is the mask colour with CLR_DEFAULT.
  const COLORREF cyan = RGB(0, 255, 255);
  COLORREF top[6] = {cyan, kRed, kGreen, kBlue, kRed, cyan};
  COLORREF bottom[6] = {kRed, kRed, kGreen, kGreen, kBlue, kBlue};
  BITMAPINFOHEADER hdr{};
  hdr.biSize = sizeof(hdr);
  hdr.biWidth = 6;
  hdr.biHeight = 2;
  hdr.biPlanes = 1;
  hdr.biBitCount = 24;
  std::vector<uint8_t> res(sizeof(hdr));
  memcpy(res.data(), &hdr, sizeof(hdr));
  for (const COLORREF* row : {bottom, top}) {
    for (int x = 0; x < 6; ++x) {
      res.push_back(GetBValue(row[x]));
      res.push_back(GetGValue(row[x]));
      res.push_back(GetRValue(row[x]));
    }
    res.push_back(0);
    res.push_back(0);  // rows are padded to four bytes
  }
  standin::ResourceEntry entry{RT_BITMAP, MAKEINTRESOURCEW(0x111), res.data(), static_cast<DWORD>(res.size())};
  ASSERT_TRUE(standin::register_resources(reinterpret_cast<const void*>(&anchor), &entry, 1));
  HMODULE module = standin::module_of_address(reinterpret_cast<const void*>(&anchor));

  HIMAGELIST loaded = ImageList_LoadBitmap(module, MAKEINTRESOURCEW(0x111), 2, 1, CLR_DEFAULT);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(ImageList_GetImageCount(loaded), 3);
  int cx = 0, cy = 0;
  ImageList_GetIconSize(loaded, &cx, &cy);
  EXPECT_EQ(cx, 2);
  EXPECT_EQ(cy, 2);
  Canvas c(6, 2, kYellow);
  for (int i = 0; i < 3; ++i) ImageList_Draw(loaded, i, c.dc(), 2 * i, 0, ILD_TRANSPARENT);
  EXPECT_EQ(c.at(0, 0), kYellow) << "the corner colour is transparent";
  EXPECT_EQ(c.at(5, 0), kYellow) << "everywhere in the strip";
  EXPECT_EQ(c.at(1, 0), kRed);
  EXPECT_EQ(c.at(3, 0), kBlue);
  EXPECT_EQ(c.at(4, 1), kBlue);
  ImageList_Destroy(loaded);

  HIMAGELIST unmasked = ImageList_LoadImageW(module, MAKEINTRESOURCEW(0x111), 3, 1, CLR_NONE, IMAGE_BITMAP, 0);
  ASSERT_NE(unmasked, nullptr);
  EXPECT_EQ(ImageList_GetImageCount(unmasked), 2);
  EXPECT_EQ(drawn(unmasked, 0, ILD_TRANSPARENT), RGB(255, 255, 255)) << "the canvas shows past the 2x2 image";
  ImageList_Destroy(unmasked);
  EXPECT_EQ(ImageList_LoadBitmap(module, MAKEINTRESOURCEW(0x112), 2, 1, CLR_DEFAULT), nullptr);
  EXPECT_EQ(ImageList_LoadImageW(module, MAKEINTRESOURCEW(0x111), 2, 1, CLR_NONE, IMAGE_ICON, 0), nullptr);
}

TEST_F(ImageListTest, MergeLaysTheSecondImageOverTheFirstAtItsOffset) {
  HBITMAP red = solid_strip({kRed}, 4, 4);
  HBITMAP dot = make_bitmap(4, 4, [](int x, int y) { return x == 0 && y == 0 ? kGreen : kMagenta; });
  ImageList_Add(list_, red, nullptr);
  ImageList_AddMasked(list_, dot, kMagenta);
  HIMAGELIST merged = ImageList_Merge(list_, 0, list_, 1, 2, 6);
  ASSERT_NE(merged, nullptr);
  int cx = 0, cy = 0;
  ImageList_GetIconSize(merged, &cx, &cy);
  EXPECT_EQ(cx, 6);
  EXPECT_EQ(cy, 10);
  Canvas c(6, 10, kBlue);
  ImageList_Draw(merged, 0, c.dc(), 0, 0, ILD_TRANSPARENT);
  EXPECT_EQ(c.at(1, 1), kRed);
  EXPECT_EQ(c.at(2, 6), kGreen);
  EXPECT_EQ(c.at(3, 7), kBlue) << "what neither image covers stays transparent";
  ImageList_Destroy(merged);
  DeleteObject(red);
  DeleteObject(dot);
}

LRESULT CALLBACK white_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  return DefWindowProcW(hwnd, msg, wp, lp);
}

class ImageListDragTest : public ImageListTest {
 protected:
  void SetUp() override {
    ImageListTest::SetUp();
    standin::reset_desktop();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = white_proc;
    wc.lpszClassName = L"ImageListDragHost";
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    RegisterClassExW(&wc);
    host_ = CreateWindowExW(0, L"ImageListDragHost", L"", WS_POPUP | WS_VISIBLE, 100, 100, 200, 150, nullptr,
                            nullptr, nullptr, nullptr);
    UpdateWindow(host_);
    HBITMAP bm = solid_strip({kRed, kGreen}, 4, 4);
    ImageList_Add(list_, bm, nullptr);
    DeleteObject(bm);
  }
  void TearDown() override {
    ImageList_EndDrag();
    standin::reset_desktop();
    ImageListTest::TearDown();
  }
  HWND host_ = nullptr;
};

TEST_F(ImageListDragTest, DragImageFollowsBeginEnterMoveShowLeaveEnd) {
  EXPECT_FALSE(ImageList_DragEnter(host_, 0, 0)) << "no drag has begun";
  ASSERT_TRUE(ImageList_BeginDrag(list_, 1, 1, 2));
  standin::DragImageState s = standin::drag_image_state();
  EXPECT_TRUE(s.dragging);
  EXPECT_FALSE(s.shown);
  EXPECT_EQ(s.image_count, 1);
  EXPECT_NE(s.image_list, list_) << "the drag works on a copy of the image";

  ASSERT_TRUE(ImageList_DragEnter(host_, 20, 30));
  s = standin::drag_image_state();
  EXPECT_TRUE(s.shown);
  EXPECT_EQ(s.lock_window, host_);
  EXPECT_EQ(s.position.x, 20);
  EXPECT_EQ(s.hotspot.y, 2);
  // The image's top left is the position less the hotspot, in the window's coordinates.
  EXPECT_EQ(standin::screen_pixel(100 + 19, 100 + 28), dib(kGreen));

  ASSERT_TRUE(ImageList_DragMove(60, 70));
  EXPECT_EQ(standin::screen_pixel(100 + 19, 100 + 28), dib(RGB(255, 255, 255))) << "the old place is restored";
  EXPECT_EQ(standin::screen_pixel(100 + 59, 100 + 68), dib(kGreen));
  POINT pt{}, hot{};
  EXPECT_EQ(ImageList_GetDragImage(&pt, &hot), s.image_list);
  EXPECT_EQ(pt.x, 60);
  EXPECT_EQ(hot.x, 1);

  ASSERT_TRUE(ImageList_DragShowNolock(FALSE));
  EXPECT_FALSE(standin::drag_image_state().shown);
  EXPECT_EQ(standin::screen_pixel(100 + 59, 100 + 68), dib(RGB(255, 255, 255)));
  ASSERT_TRUE(ImageList_DragShowNolock(TRUE));
  EXPECT_TRUE(standin::drag_image_state().shown);

  ASSERT_TRUE(ImageList_DragLeave(host_));
  s = standin::drag_image_state();
  EXPECT_FALSE(s.shown);
  EXPECT_TRUE(s.dragging);
  ImageList_EndDrag();
  EXPECT_FALSE(standin::drag_image_state().dragging);
  EXPECT_EQ(ImageList_GetDragImage(nullptr, nullptr), nullptr);
  EXPECT_FALSE(ImageList_DragMove(1, 1));
}

TEST_F(ImageListDragTest, CursorImageCombinesWithTheDragImageAtTheHotspot) {
  ASSERT_TRUE(ImageList_BeginDrag(list_, 1, 0, 0));
  HIMAGELIST cursor = ImageList_Create(4, 4, ILC_COLOR32 | ILC_MASK, 1, 1);
  HBITMAP bm = solid_strip({kBlue}, 4, 4);
  ImageList_Add(cursor, bm, nullptr);
  // The cursor's hotspot (2,2) goes on the drag position: the cursor image
  // reaches two pixels above and left of the drag image.
  ASSERT_TRUE(ImageList_SetDragCursorImage(cursor, 0, 2, 2));
  standin::DragImageState s = standin::drag_image_state();
  int cx = 0, cy = 0;
  ImageList_GetIconSize(s.image_list, &cx, &cy);
  EXPECT_EQ(cx, 6);
  EXPECT_EQ(cy, 6);
  EXPECT_EQ(s.hotspot.x, 2);
  EXPECT_EQ(s.hotspot.y, 2);
  Canvas c(6, 6, RGB(255, 255, 255));
  ImageList_Draw(s.image_list, 0, c.dc(), 0, 0, ILD_TRANSPARENT);
  EXPECT_EQ(c.at(0, 0), kBlue);
  EXPECT_EQ(c.at(5, 5), kGreen);
  ImageList_Destroy(cursor);
  DeleteObject(bm);
}

}  // namespace
