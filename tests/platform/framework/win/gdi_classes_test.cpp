// The framework's graphics objects and device-context members, drawn onto
// the virtual screen through a window's client area and checked pixel by
// pixel.
#include <standin_gdi.h>

#include "data/fwgdi_test_ids.h"
#include "win_test_util.h"

namespace {

constexpr int kLeft = 100;  // screen position of the canvas window
constexpr int kTop = 120;

class GdiClassesTest : public fwtest::WindowTest {
 protected:
  void SetUp() override {
    fwtest::WindowTest::SetUp();
    ASSERT_TRUE(canvas_.CreateEx(0, nullptr, L"canvas", WS_POPUP | WS_VISIBLE, kLeft, kTop, 200, 150, nullptr,
                                 nullptr));
    own(canvas_.m_hWnd);
  }
  void TearDown() override {
    canvas_.DestroyWindow();
    CGdiObject::DeleteTempMap();
    fwtest::WindowTest::TearDown();
  }
  // The screen pixel at a client point of the canvas, as a COLORREF.
  static COLORREF at(int x, int y) {
    DWORD p = standin::screen_pixel(kLeft + x, kTop + y);
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
  CWnd canvas_;
};

TEST_F(GdiClassesTest, SelectedPenDrawsLinesAndSelectingBackReturnsIt) {
  CClientDC dc(&canvas_);
  CPen red(PS_SOLID, 1, RGB(255, 0, 0));
  CPen* old = dc.SelectObject(&red);
  ASSERT_NE(nullptr, old);
  EXPECT_EQ(::GetStockObject(BLACK_PEN), old->GetSafeHandle());
  EXPECT_TRUE(old->IsKindOf(RUNTIME_CLASS(CPen)));
  EXPECT_EQ(&red, dc.GetCurrentPen());

  EXPECT_EQ(CPoint(0, 0), dc.MoveTo(10, 20));
  dc.LineTo(40, 20);
  EXPECT_EQ(CPoint(40, 20), dc.GetCurrentPosition());
  EXPECT_EQ(RGB(255, 0, 0), at(10, 20));
  EXPECT_EQ(RGB(255, 0, 0), at(39, 20));
  EXPECT_NE(RGB(255, 0, 0), at(10, 21));

  EXPECT_EQ(&red, dc.SelectObject(old));
  EXPECT_EQ(::GetStockObject(BLACK_PEN), dc.GetCurrentPen()->GetSafeHandle());
}

TEST_F(GdiClassesTest, DeletingASelectedObjectFailsUntilItIsDeselected) {
  CClientDC dc(&canvas_);
  CBrush brush(RGB(1, 2, 3));
  CBrush* old = dc.SelectObject(&brush);
  HGDIOBJ handle = brush.GetSafeHandle();
  EXPECT_FALSE(brush.DeleteObject());
  EXPECT_EQ(handle, brush.GetSafeHandle());
  dc.SelectObject(old);
  EXPECT_TRUE(brush.DeleteObject());
  EXPECT_EQ(nullptr, brush.GetSafeHandle());
  EXPECT_EQ(0u, static_cast<UINT>(::GetObjectType(handle)));
}

TEST_F(GdiClassesTest, DestructorDeletesTheObjectAndDetachKeepsIt) {
  HGDIOBJ deleted = nullptr;
  HGDIOBJ kept = nullptr;
  {
    CPen pen(PS_SOLID, 1, RGB(0, 0, 255));
    CBrush brush(RGB(0, 255, 0));
    deleted = pen.GetSafeHandle();
    kept = brush.Detach();
  }
  EXPECT_EQ(0u, static_cast<UINT>(::GetObjectType(deleted)));
  EXPECT_EQ(static_cast<DWORD>(OBJ_BRUSH), ::GetObjectType(kept));
  ::DeleteObject(kept);
}

TEST_F(GdiClassesTest, FromHandleAnswersTheOwnerThenATemporaryOfTheHandlesKind) {
  CBrush brush(RGB(9, 9, 9));
  HBRUSH handle = brush;
  EXPECT_EQ(&brush, CGdiObject::FromHandle(handle));
  EXPECT_EQ(&brush, CBrush::FromHandle(handle));
  brush.Detach();
  CGdiObject* temp = CGdiObject::FromHandle(handle);
  ASSERT_NE(nullptr, temp);
  EXPECT_NE(static_cast<CGdiObject*>(&brush), temp);
  EXPECT_TRUE(temp->IsKindOf(RUNTIME_CLASS(CBrush)));
  EXPECT_EQ(temp, CGdiObject::FromHandle(handle));
  LOGBRUSH lb = {};
  EXPECT_EQ(static_cast<int>(sizeof(LOGBRUSH)), static_cast<CBrush*>(temp)->GetLogBrush(&lb));
  EXPECT_EQ(RGB(9, 9, 9), lb.lbColor);
  // Freeing the temporaries leaves the handle alive.
  CGdiObject::DeleteTempMap();
  EXPECT_EQ(static_cast<DWORD>(OBJ_BRUSH), ::GetObjectType(handle));
  EXPECT_TRUE(brush.Attach(handle));
}

TEST_F(GdiClassesTest, RectangleFramesWithThePenAndFillsWithTheBrush) {
  CClientDC dc(&canvas_);
  CPen pen(PS_SOLID, 1, RGB(0, 0, 128));
  CBrush brush(RGB(200, 100, 0));
  CPen* old_pen = dc.SelectObject(&pen);
  CBrush* old_brush = dc.SelectObject(&brush);
  dc.Rectangle(CRect(20, 30, 60, 50));
  EXPECT_EQ(RGB(0, 0, 128), at(20, 30));
  EXPECT_EQ(RGB(0, 0, 128), at(59, 49));
  EXPECT_EQ(RGB(200, 100, 0), at(21, 31));
  EXPECT_EQ(RGB(200, 100, 0), at(58, 48));
  EXPECT_NE(RGB(0, 0, 128), at(60, 50));
  dc.SelectObject(old_pen);
  dc.SelectObject(old_brush);
}

TEST_F(GdiClassesTest, FillSolidRectFillsAndLeavesTheBackgroundColourSet) {
  CClientDC dc(&canvas_);
  dc.SetBkColor(RGB(1, 1, 1));
  dc.FillSolidRect(CRect(5, 5, 15, 10), RGB(10, 200, 30));
  EXPECT_EQ(RGB(10, 200, 30), at(5, 5));
  EXPECT_EQ(RGB(10, 200, 30), at(14, 9));
  EXPECT_NE(RGB(10, 200, 30), at(15, 9));
  EXPECT_NE(RGB(10, 200, 30), at(14, 10));
  EXPECT_EQ(RGB(10, 200, 30), dc.GetBkColor());
  // A negative extent fills the same area from the other corner.
  dc.FillSolidRect(40, 40, -5, -5, RGB(90, 0, 90));
  EXPECT_EQ(RGB(90, 0, 90), at(35, 35));
  EXPECT_EQ(RGB(90, 0, 90), at(39, 39));
  EXPECT_NE(RGB(90, 0, 90), at(40, 40));
}

TEST_F(GdiClassesTest, Draw3dRectGivesTopLeftAndBottomRightTheirColours) {
  CClientDC dc(&canvas_);
  const COLORREF light = RGB(250, 250, 250), dark = RGB(60, 60, 60), inside = RGB(7, 70, 140);
  dc.FillSolidRect(10, 10, 20, 10, inside);
  dc.Draw3dRect(10, 10, 20, 10, light, dark);
  EXPECT_EQ(light, at(10, 10));
  EXPECT_EQ(light, at(28, 10));
  EXPECT_EQ(light, at(10, 18));
  EXPECT_EQ(dark, at(29, 10));  // the top-right corner belongs to the right side
  EXPECT_EQ(dark, at(10, 19));  // the bottom-left corner to the bottom side
  EXPECT_EQ(dark, at(29, 19));
  EXPECT_EQ(inside, at(11, 11));
  EXPECT_EQ(inside, at(28, 18));
}

TEST_F(GdiClassesTest, MemoryBitmapIsDrawnAndBlittedOntoTheScreen) {
  CClientDC dc(&canvas_);
  CDC mem;
  ASSERT_TRUE(mem.CreateCompatibleDC(&dc));
  CBitmap bitmap;
  ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&dc, 20, 10));
  BITMAP info = {};
  ASSERT_TRUE(bitmap.GetBitmap(&info));
  EXPECT_EQ(20, info.bmWidth);
  EXPECT_EQ(10, info.bmHeight);

  CBitmap* old = mem.SelectObject(&bitmap);
  ASSERT_NE(nullptr, old);
  EXPECT_EQ(&bitmap, mem.GetCurrentBitmap());
  mem.FillSolidRect(0, 0, 20, 10, RGB(0, 128, 255));
  mem.SetPixel(3, 4, RGB(255, 255, 0));
  EXPECT_EQ(RGB(255, 255, 0), mem.GetPixel(3, 4));
  EXPECT_TRUE(dc.BitBlt(50, 60, 20, 10, &mem, 0, 0, SRCCOPY));
  EXPECT_EQ(RGB(0, 128, 255), at(50, 60));
  EXPECT_EQ(RGB(255, 255, 0), at(53, 64));
  EXPECT_EQ(RGB(0, 128, 255), at(69, 69));
  EXPECT_NE(RGB(0, 128, 255), at(70, 60));

  // A pattern operation needs no source.
  CBrush black(RGB(0, 0, 0));
  CBrush* old_brush = dc.SelectObject(&black);
  EXPECT_TRUE(dc.PatBlt(50, 60, 2, 2, PATCOPY));
  EXPECT_EQ(RGB(0, 0, 0), at(51, 61));
  dc.SelectObject(old_brush);

  mem.SelectObject(old);
  EXPECT_TRUE(mem.DeleteDC());
  EXPECT_EQ(nullptr, mem.GetSafeHdc());
  EXPECT_FALSE(mem.DeleteDC());
}

TEST_F(GdiClassesTest, PointFontFollowsTheScreenResolutionAndTextStaysInItsExtent) {
  CClientDC dc(&canvas_);
  CFont font;
  ASSERT_TRUE(font.CreatePointFont(120, L"DejaVu Sans"));
  LOGFONTW lf = {};
  ASSERT_TRUE(font.GetLogFont(&lf));
  int dpi = dc.GetDeviceCaps(LOGPIXELSY);
  EXPECT_EQ(-MulDiv(12, dpi, 72), lf.lfHeight);
  EXPECT_STREQ(L"DejaVu Sans", lf.lfFaceName);

  CFont* old = dc.SelectObject(&font);
  EXPECT_EQ(&font, dc.GetCurrentFont());
  TEXTMETRICW tm = {};
  ASSERT_TRUE(dc.GetTextMetrics(&tm));
  EXPECT_GE(tm.tmHeight, -lf.lfHeight);
  CSize wide = dc.GetTextExtent(CString(L"WWWW"));
  CSize narrow = dc.GetTextExtent(L"ii", 2);
  EXPECT_EQ(tm.tmHeight, wide.cy);
  EXPECT_GT(wide.cx, 2 * narrow.cx);

  dc.FillSolidRect(0, 0, 200, 150, RGB(255, 255, 255));
  dc.SetTextColor(RGB(0, 0, 0));
  EXPECT_EQ(RGB(0, 0, 0), dc.GetTextColor());
  dc.SetBkMode(TRANSPARENT);
  dc.TextOut(10, 10, CString(L"WWWW"));
  int dark_inside = 0, dark_outside = 0;
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 150; ++x) {
      bool dark = GetRValue(at(x, y)) < 128;
      bool inside = x >= 10 && x < 10 + wide.cx && y >= 10 && y < 10 + wide.cy;
      (inside ? dark_inside : dark_outside) += dark ? 1 : 0;
    }
  }
  EXPECT_GT(dark_inside, 20);
  EXPECT_EQ(0, dark_outside);
  dc.SelectObject(old);
}

TEST_F(GdiClassesTest, ClipRectLimitsDrawingUntilTheSavedStateIsRestored) {
  CClientDC dc(&canvas_);
  dc.SetTextColor(RGB(1, 2, 3));
  CPen pen(PS_SOLID, 1, RGB(0, 255, 0));
  CPen* stock = dc.SelectObject(&pen);
  int saved = dc.SaveDC();
  ASSERT_NE(0, saved);

  dc.SetTextColor(RGB(9, 9, 9));
  dc.SelectStockObject(BLACK_PEN);
  EXPECT_NE(ERROR, dc.IntersectClipRect(CRect(10, 10, 30, 30)));
  CRect box;
  EXPECT_EQ(SIMPLEREGION, dc.GetClipBox(&box));
  EXPECT_EQ(CRect(10, 10, 30, 30), box);
  dc.FillSolidRect(0, 0, 50, 50, RGB(255, 0, 0));
  EXPECT_EQ(RGB(255, 0, 0), at(10, 10));
  EXPECT_EQ(RGB(255, 0, 0), at(29, 29));
  EXPECT_NE(RGB(255, 0, 0), at(9, 10));
  EXPECT_NE(RGB(255, 0, 0), at(30, 29));

  EXPECT_TRUE(dc.RestoreDC(saved));
  EXPECT_EQ(RGB(1, 2, 3), dc.GetTextColor());
  EXPECT_EQ(&pen, dc.GetCurrentPen());
  dc.FillSolidRect(0, 0, 5, 5, RGB(255, 0, 0));
  EXPECT_EQ(RGB(255, 0, 0), at(0, 0));
  dc.SelectObject(stock);
}

TEST_F(GdiClassesTest, RegionSelectedAsClipLimitsFillsToItsShape) {
  CRgn a, b, both;
  ASSERT_TRUE(a.CreateRectRgn(0, 0, 20, 20));
  ASSERT_TRUE(b.CreateRectRgn(40, 0, 60, 20));
  ASSERT_TRUE(both.CreateRectRgn(0, 0, 0, 0));
  EXPECT_EQ(COMPLEXREGION, both.CombineRgn(&a, &b, RGN_OR));
  EXPECT_TRUE(both.PtInRegion(45, 5));
  EXPECT_FALSE(both.PtInRegion(30, 5));
  CRect box;
  both.GetRgnBox(&box);
  EXPECT_EQ(CRect(0, 0, 60, 20), box);

  CClientDC dc(&canvas_);
  EXPECT_EQ(COMPLEXREGION, dc.SelectObject(&both));
  CBrush blue(RGB(0, 0, 255));
  dc.FillRect(CRect(0, 0, 100, 100), &blue);
  EXPECT_EQ(RGB(0, 0, 255), at(5, 5));
  EXPECT_EQ(RGB(0, 0, 255), at(59, 19));
  EXPECT_NE(RGB(0, 0, 255), at(30, 5));
  EXPECT_NE(RGB(0, 0, 255), at(5, 20));
  // The context holds a copy: the region object is free to go.
  EXPECT_TRUE(both.DeleteObject());
}

TEST_F(GdiClassesTest, BitmapResourceLoadsThroughTheResourceChain) {
  CBitmap strip;
  ASSERT_TRUE(strip.LoadBitmap(IDB_STRIP));
  BITMAP info = {};
  strip.GetBitmap(&info);
  EXPECT_EQ(48, info.bmWidth);
  EXPECT_EQ(16, info.bmHeight);
  CBitmap missing;
  EXPECT_FALSE(missing.LoadBitmap(IDB_STRIP + 1));
  EXPECT_EQ(nullptr, missing.GetSafeHandle());

  CClientDC dc(&canvas_);
  CDC mem;
  ASSERT_TRUE(mem.CreateCompatibleDC(&dc));
  CBitmap* old = mem.SelectObject(&strip);
  EXPECT_EQ(RGB(255, 0, 255), mem.GetPixel(0, 0));
  EXPECT_EQ(RGB(255, 0, 0), mem.GetPixel(8, 8));
  EXPECT_EQ(RGB(0, 160, 0), mem.GetPixel(24, 8));
  EXPECT_EQ(RGB(0, 0, 255), mem.GetPixel(40, 15));
  mem.SelectObject(old);
}

TEST(GeometryClasses, SubtractDeflateAndCombinationOperators) {
  CRect r;
  EXPECT_TRUE(r.SubtractRect(CRect(0, 0, 100, 50), CRect(0, 0, 30, 50)));
  EXPECT_EQ(CRect(30, 0, 100, 50), r);
  // A hole in the middle leaves the first rectangle unchanged.
  EXPECT_TRUE(r.SubtractRect(CRect(0, 0, 100, 50), CRect(10, 10, 20, 20)));
  EXPECT_EQ(CRect(0, 0, 100, 50), r);

  CRect frame(10, 10, 110, 60);
  const RECT margins = {1, 2, 3, 4};
  const CRect& fixed = frame;
  EXPECT_EQ(CRect(11, 12, 107, 56), fixed - &margins);
  EXPECT_EQ(CRect(9, 8, 113, 64), fixed + &margins);
  frame -= &margins;
  EXPECT_EQ(CRect(11, 12, 107, 56), frame);

  CRect a(0, 0, 10, 10), b(5, 5, 20, 8);
  EXPECT_EQ(CRect(5, 5, 10, 8), a & b);
  EXPECT_EQ(CRect(0, 0, 20, 10), a | b);
  EXPECT_EQ(CRect(0, 0, 0, 0), a & CRect(50, 50, 60, 60));
  EXPECT_EQ(CPoint(12, 6), b.CenterPoint());
  EXPECT_TRUE(b.PtInRect(CPoint(19, 7)));
  EXPECT_FALSE(b.PtInRect(CPoint(20, 7)));
}

}  // namespace
