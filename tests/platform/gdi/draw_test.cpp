// Lines, shapes, fills, raster operations and block transfers.
#include <gtest/gtest.h>

#include "gdi_test_util.h"

using gditest::Canvas;

namespace {
// A Canvas made without a colour starts white, which the white counts in these tests depend on.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
}  // namespace

TEST(GdiLines, LineToDrawsUpToButNotIncludingTheEndPoint) {
  Canvas c(30, 30);
  MoveToEx(c.dc(), 5, 5, nullptr);
  LineTo(c.dc(), 15, 5);
  EXPECT_EQ(c.at(5, 5), kBlack);
  EXPECT_EQ(c.at(14, 5), kBlack);
  EXPECT_EQ(c.at(15, 5), kWhite);
  // From x = 5 to 14 inclusive is 10 pixels, with the end point left out.
  EXPECT_EQ(c.count(kBlack), 10);
  POINT pos;
  GetCurrentPositionEx(c.dc(), &pos);
  EXPECT_EQ(pos.x, 15);
  // Continuing from the end draws its pixel as the next line's start.
  LineTo(c.dc(), 15, 10);
  EXPECT_EQ(c.at(15, 5), kBlack);
  EXPECT_EQ(c.at(15, 10), kWhite);
  c.clear(kWhite);
  MoveToEx(c.dc(), 0, 0, nullptr);
  LineTo(c.dc(), 4, 4);
  // The diagonal covers (0,0) through (3,3), and the end point (4,4) is left out.
  EXPECT_EQ(c.count(kBlack), 4);
  EXPECT_EQ(c.at(3, 3), kBlack);
  EXPECT_EQ(c.at(4, 4), kWhite);
}

TEST(GdiLines, DottedPenLeavesGapsThatOpaqueModeFills) {
  Canvas c(30, 4);
  HPEN dot = CreatePen(PS_DOT, 1, RGB(255, 0, 0));
  SelectObject(c.dc(), dot);
  SetBkMode(c.dc(), TRANSPARENT);
  MoveToEx(c.dc(), 0, 1, nullptr);
  LineTo(c.dc(), 24, 1);
  int red = c.count(RGB(255, 0, 0));
  EXPECT_GT(red, 0);
  EXPECT_LT(red, 24);
  // Every other pixel is still white, so in transparent mode the gaps keep the background.
  EXPECT_EQ(c.count(kWhite), 30 * 4 - red);
  SetBkMode(c.dc(), OPAQUE);
  SetBkColor(c.dc(), RGB(0, 0, 255));
  MoveToEx(c.dc(), 0, 2, nullptr);
  LineTo(c.dc(), 24, 2);
  // Opaque mode paints exactly the gaps of the same dot pattern in the background colour.
  EXPECT_EQ(c.count(RGB(0, 0, 255)), 24 - red);
  // The stock pen goes back in first, so the pen being deleted is no longer selected.
  SelectObject(c.dc(), GetStockObject(BLACK_PEN));
  DeleteObject(dot);
}

TEST(GdiShapes, RectangleOutlinesWithThePenAndFillsWithTheBrush) {
  Canvas c(30, 30);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  SelectObject(c.dc(), red);
  // The outline covers x 5 to 14 and y 5 to 11, so the red inside is 8 by 5 pixels.
  Rectangle(c.dc(), 5, 5, 15, 12);
  EXPECT_EQ(c.at(5, 5), kBlack);
  EXPECT_EQ(c.at(14, 11), kBlack);
  EXPECT_EQ(c.at(15, 11), kWhite);
  EXPECT_EQ(c.at(14, 12), kWhite);
  EXPECT_EQ(c.at(6, 6), RGB(255, 0, 0));
  EXPECT_EQ(c.count(RGB(255, 0, 0)), 8 * 5);
  c.clear(kWhite);
  SelectObject(c.dc(), GetStockObject(NULL_PEN));
  Rectangle(c.dc(), 5, 5, 15, 12);
  EXPECT_EQ(c.count(RGB(255, 0, 0)), 9 * 6) << "without a pen the fill is one pixel smaller each way";
  SelectObject(c.dc(), GetStockObject(WHITE_BRUSH));
  DeleteObject(red);
}

TEST(GdiShapes, EllipseStaysInsideItsBoundingBox) {
  Canvas c(40, 40);
  SelectObject(c.dc(), GetStockObject(BLACK_BRUSH));
  Ellipse(c.dc(), 10, 10, 30, 20);
  // ink() gives the box around the drawn pixels, which must lie within the ellipse's bounds.
  RECT ink = c.ink();
  EXPECT_GE(ink.left, 10);
  EXPECT_LE(ink.right, 30);
  EXPECT_GE(ink.top, 10);
  EXPECT_LE(ink.bottom, 20);
  EXPECT_EQ(c.at(20, 15), kBlack);
  EXPECT_EQ(c.at(10, 10), kWhite) << "corners stay outside";
}

TEST(GdiFills, FillFrameAndInvertRect) {
  Canvas c(20, 20);
  RECT r{2, 2, 8, 6};
  // A system colour index plus one, cast to HBRUSH, fills with that system colour; 6 by 4 gives 24
  // pixels.
  FillRect(c.dc(), &r, reinterpret_cast<HBRUSH>(static_cast<UINT_PTR>(COLOR_HIGHLIGHT + 1)));
  EXPECT_EQ(c.count(GetSysColor(COLOR_HIGHLIGHT)), 6 * 4);
  c.clear(kWhite);
  FrameRect(c.dc(), &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  // A one-pixel frame has top and bottom rows of 6 plus 2 side pixels on each of the 2 middle
  // rows, 16 in all.
  EXPECT_EQ(c.count(kBlack), 2 * 6 + 2 * 2);
  EXPECT_EQ(c.at(4, 4), kWhite);
  // InvertRect inverts the whole rectangle, so the white inside turns black and the black frame
  // turns white; a second call undoes it.
  InvertRect(c.dc(), &r);
  EXPECT_EQ(c.at(4, 4), kBlack);
  EXPECT_EQ(c.at(2, 2), kWhite);
  InvertRect(c.dc(), &r);
  EXPECT_EQ(c.at(4, 4), kWhite);
  EXPECT_EQ(c.at(2, 2), kBlack);
}

TEST(GdiFills, FocusRectangleIsDottedAndRemovedByDrawingItAgain) {
  Canvas c(20, 20);
  RECT r{2, 2, 12, 10};
  DrawFocusRect(c.dc(), &r);
  int dots = c.count(kBlack);
  EXPECT_GT(dots, 10);
  // The border of the 10 by 8 rectangle is 32 pixels, and only some of them are drawn.
  EXPECT_LT(dots, 2 * 10 + 2 * 6) << "every other border pixel";
  EXPECT_NE(c.at(2, 2), c.at(3, 2));
  // The focus rectangle is drawn with XOR, so drawing it again restores every pixel.
  DrawFocusRect(c.dc(), &r);
  EXPECT_EQ(c.count(kBlack), 0);
}

TEST(GdiFills, SunkenEdgeDrawsShadowAboveAndAdjustsTheRectangle) {
  const COLORREF ground = RGB(1, 2, 3);
  Canvas c(20, 20, ground);
  RECT r{2, 2, 12, 12};
  ASSERT_TRUE(DrawEdge(c.dc(), &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST));
  // BF_ADJUST shrinks the rectangle by the two-pixel edge on each side: left 2 becomes 4 and
  // bottom 12 becomes 10.
  EXPECT_EQ(r.left, 4);
  EXPECT_EQ(r.bottom, 10);
  // Sunken edges have the outer shadow on row 2 and the inner dark shadow on row 3; at the bottom,
  // the outer highlight is on row 11 and the inner light on row 10.
  EXPECT_EQ(c.at(5, 2), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(c.at(5, 11), GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(c.at(5, 3), GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(c.at(5, 10), GetSysColor(COLOR_3DLIGHT));
  EXPECT_EQ(c.at(6, 6), ground);
  RECT raised{0, 0, 6, 6};
  c.clear(ground);
  // A raised top edge puts the outer light on row 0 and the inner highlight on row 1.
  DrawEdge(c.dc(), &raised, EDGE_RAISED, BF_TOP);
  EXPECT_EQ(c.at(3, 0), GetSysColor(COLOR_3DLIGHT));
  EXPECT_EQ(c.at(3, 1), GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(c.at(0, 5), ground) << "only the top edge";
}

// The edges follow the viewport origin and stop at the clip region, which may cut a line in several places.
TEST(GdiFills, EdgesKeepToTheClipRegionAndTheOrigin) {
  const COLORREF ground = RGB(1, 2, 3);
  Canvas c(30, 30, ground);
  HRGN clip = CreateRectRgn(0, 0, 8, 30);
  HRGN more = CreateRectRgn(12, 0, 30, 30);
  // The clip region is two bands, x below 8 and x from 12 up, leaving columns 8 to 11 unpainted.
  CombineRgn(clip, clip, more, RGN_OR);
  SelectClipRgn(c.dc(), clip);
  // With the origin at (3, 2), the rectangle maps to device x 3 to 22 and y 2 to 11, which are the
  // rows and columns checked below.
  SetViewportOrgEx(c.dc(), 3, 2, nullptr);
  RECT r{0, 0, 20, 10};
  DrawEdge(c.dc(), &r, BDR_SUNKENOUTER, BF_RECT);
  SetViewportOrgEx(c.dc(), 0, 0, nullptr);
  SelectClipRgn(c.dc(), nullptr);
  DeleteObject(clip);
  DeleteObject(more);
  const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW), light = GetSysColor(COLOR_BTNHIGHLIGHT);
  for (int x = 0; x < 30; ++x) {
    const bool on_line = x >= 3 && x < 23;
    const bool clipped = x >= 8 && x < 12;
    // The top-right pixel at x = 22 belongs to the right edge, which is drawn in the light colour.
    EXPECT_EQ(c.at(x, 2), on_line && !clipped ? (x == 22 ? light : shadow) : ground) << x;
    EXPECT_EQ(c.at(x, 11), on_line && !clipped ? light : ground) << x;
  }
  EXPECT_EQ(c.at(3, 6), shadow);
  EXPECT_EQ(c.at(22, 6), light);
  EXPECT_EQ(c.at(2, 6), ground);
  EXPECT_EQ(c.at(3, 12), ground);
}

TEST(GdiRasterOps, PatBltCombinesBrushAndDestination) {
  Canvas c(10, 10, RGB(0x12, 0x34, 0x56));
  HBRUSH b = CreateSolidBrush(RGB(0xF0, 0x0F, 0xFF));
  SelectObject(c.dc(), b);
  PatBlt(c.dc(), 0, 0, 2, 2, PATCOPY);
  PatBlt(c.dc(), 2, 0, 2, 2, DSTINVERT);
  PatBlt(c.dc(), 4, 0, 2, 2, BLACKNESS);
  PatBlt(c.dc(), 6, 0, 2, 2, WHITENESS);
  PatBlt(c.dc(), 8, 0, 2, 2, PATINVERT);
  EXPECT_EQ(c.at(1, 1), RGB(0xF0, 0x0F, 0xFF));
  // DSTINVERT subtracts each channel from 0xFF: 0xFF - 0x12 = 0xED, 0xFF - 0x34 = 0xCB, 0xFF -
  // 0x56 = 0xA9.
  EXPECT_EQ(c.at(3, 1), RGB(0xED, 0xCB, 0xA9));
  EXPECT_EQ(c.at(5, 1), kBlack);
  EXPECT_EQ(c.at(7, 1), kWhite);
  EXPECT_EQ(c.at(9, 1), RGB(0x12 ^ 0xF0, 0x34 ^ 0x0F, 0x56 ^ 0xFF));
  // Row 2 is outside the two-pixel-tall blocks and keeps the canvas colour.
  EXPECT_EQ(c.at(1, 2), RGB(0x12, 0x34, 0x56));
  // A negative extent reaches back from the origin.
  PatBlt(c.dc(), 5, 8, -2, -2, BLACKNESS);
  // The block covers x 3 to 4 and y 6 to 7, so (5, 8) is just outside it.
  EXPECT_EQ(c.at(3, 6), kBlack);
  EXPECT_EQ(c.at(5, 8), RGB(0x12, 0x34, 0x56));
  SelectObject(c.dc(), GetStockObject(WHITE_BRUSH));
  DeleteObject(b);
}

TEST(GdiRasterOps, BitBltAppliesTheSourceOperations) {
  const COLORREF src = RGB(0xCC, 0xAA, 0x0F), dst = RGB(0xAA, 0x0F, 0xF0), pat = RGB(0x0F, 0xF0, 0x3C);
  Canvas s(1, 1, src);
  // NOTSRCCOPY inverts the source (0xCC becomes 0x33), MERGECOPY ands the source with the brush,
  // and SRCERASE ands the source with the inverted destination (0xAA inverted is 0x55).
  struct Case {
    DWORD rop;
    COLORREF expect;
  } cases[] = {
      {SRCCOPY, src},
      {SRCAND, RGB(0xCC & 0xAA, 0xAA & 0x0F, 0x0F & 0xF0)},
      {SRCPAINT, RGB(0xCC | 0xAA, 0xAA | 0x0F, 0x0F | 0xF0)},
      {SRCINVERT, RGB(0xCC ^ 0xAA, 0xAA ^ 0x0F, 0x0F ^ 0xF0)},
      {NOTSRCCOPY, RGB(0x33, 0x55, 0xF0)},
      {MERGECOPY, RGB(0xCC & 0x0F, 0xAA & 0xF0, 0x0F & 0x3C)},
      {SRCERASE, RGB(0xCC & 0x55, 0xAA & 0xF0, 0x0F & 0x0F)},
  };
  for (const Case& k : cases) {
    // Each case gets a new destination and brush, so the results do not carry over from one
    // operation to the next.
    Canvas d(1, 1, dst);
    HBRUSH b = CreateSolidBrush(pat);
    HGDIOBJ old = SelectObject(d.dc(), b);
    ASSERT_TRUE(BitBlt(d.dc(), 0, 0, 1, 1, s.dc(), 0, 0, k.rop));
    EXPECT_EQ(d.at(0, 0), k.expect) << std::hex << k.rop;
    SelectObject(d.dc(), old);
    DeleteObject(b);
  }
}

TEST(GdiRasterOps, MonochromeSourcesTakeTheDestinationColours) {
  HDC mem = CreateCompatibleDC(nullptr);
  // A new memory DC holds a monochrome bitmap, so a bitmap made compatible with it is monochrome
  // too.
  HBITMAP mono = CreateCompatibleBitmap(mem, 2, 1);
  HGDIOBJ old = SelectObject(mem, mono);
  SetPixel(mem, 0, 0, kBlack);
  SetPixel(mem, 1, 0, kWhite);
  Canvas d(2, 1);
  SetTextColor(d.dc(), RGB(200, 0, 0));
  SetBkColor(d.dc(), RGB(0, 0, 200));
  // When a monochrome source is copied into a colour DC, black takes the destination's text colour
  // and white takes its background colour.
  BitBlt(d.dc(), 0, 0, 2, 1, mem, 0, 0, SRCCOPY);
  EXPECT_EQ(d.at(0, 0), RGB(200, 0, 0));
  EXPECT_EQ(d.at(1, 0), RGB(0, 0, 200));
  // Colour to monochrome: the source's background colour becomes white.
  Canvas colour(2, 1, RGB(10, 20, 30));
  SetPixel(colour.dc(), 1, 0, RGB(250, 250, 250));
  SetBkColor(colour.dc(), RGB(10, 20, 30));
  // When a colour source is copied into a monochrome bitmap, pixels that match the source DC's
  // background colour become white and all others black.
  BitBlt(mem, 0, 0, 2, 1, colour.dc(), 0, 0, SRCCOPY);
  EXPECT_EQ(GetPixel(mem, 0, 0), kWhite);
  EXPECT_EQ(GetPixel(mem, 1, 0), kBlack);
  SelectObject(mem, old);
  DeleteObject(mono);
  DeleteDC(mem);
}

TEST(GdiRasterOps, StretchBltScalesAndMirrors) {
  Canvas s(2, 1);
  SetPixel(s.dc(), 0, 0, RGB(255, 0, 0));
  SetPixel(s.dc(), 1, 0, RGB(0, 255, 0));
  Canvas d(4, 2);
  // Scaling 2x1 to 4x2 gives each source pixel a 2 by 2 block.
  StretchBlt(d.dc(), 0, 0, 4, 2, s.dc(), 0, 0, 2, 1, SRCCOPY);
  EXPECT_EQ(d.at(0, 1), RGB(255, 0, 0));
  EXPECT_EQ(d.at(1, 0), RGB(255, 0, 0));
  EXPECT_EQ(d.at(2, 1), RGB(0, 255, 0));
  // A negative width starting at x = 3 draws leftward, so the source pixels land in reverse order.
  StretchBlt(d.dc(), 3, 0, -4, 1, s.dc(), 0, 0, 2, 1, SRCCOPY);
  EXPECT_EQ(d.at(0, 0), RGB(0, 255, 0)) << "mirrored";
  EXPECT_EQ(d.at(3, 0), RGB(255, 0, 0));
}

TEST(GdiRasterOps, TransparentBltSkipsTheKeyColour) {
  Canvas s(2, 1, RGB(255, 0, 255));
  SetPixel(s.dc(), 1, 0, RGB(1, 2, 3));
  Canvas d(2, 1, RGB(9, 9, 9));
  // The first pixel matches the key colour and is skipped; the second is copied.
  TransparentBlt(d.dc(), 0, 0, 2, 1, s.dc(), 0, 0, 2, 1, RGB(255, 0, 255));
  EXPECT_EQ(d.at(0, 0), RGB(9, 9, 9));
  EXPECT_EQ(d.at(1, 0), RGB(1, 2, 3));
}

TEST(GdiRasterOps, OverlappingBlitWithinOneBitmapCopiesTheOriginalPixels) {
  Canvas c(6, 1);
  for (int x = 0; x < 3; ++x) SetPixel(c.dc(), x, 0, RGB(x * 50, 0, 0));
  // The result is as if the source were read before any writes, so x 1 to 3 get the old values of
  // x 0 to 2.
  BitBlt(c.dc(), 1, 0, 3, 1, c.dc(), 0, 0, SRCCOPY);
  EXPECT_EQ(c.at(1, 0), RGB(0, 0, 0));
  EXPECT_EQ(c.at(2, 0), RGB(50, 0, 0));
  EXPECT_EQ(c.at(3, 0), RGB(100, 0, 0));
}

TEST(GdiLines, XorPenDrawnTwiceRestoresThePixels) {
  Canvas c(20, 5, RGB(0x10, 0x20, 0x30));
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0xFF, 0x00, 0x0F));
  SelectObject(c.dc(), pen);
  // SetROP2 returns the previous mode, and the DC starts in R2_COPYPEN.
  EXPECT_EQ(SetROP2(c.dc(), R2_XORPEN), R2_COPYPEN);
  MoveToEx(c.dc(), 0, 2, nullptr);
  LineTo(c.dc(), 10, 2);
  // XOR with the pen gives 0x10 ^ 0xFF = 0xEF, 0x20 ^ 0x00 = 0x20, and 0x30 ^ 0x0F = 0x3F.
  EXPECT_EQ(c.at(4, 2), RGB(0x10 ^ 0xFF, 0x20, 0x30 ^ 0x0F));
  MoveToEx(c.dc(), 0, 2, nullptr);
  LineTo(c.dc(), 10, 2);
  // After the second XOR pass, all 20 x 5 = 100 pixels have the canvas colour again.
  EXPECT_EQ(c.count(RGB(0x10, 0x20, 0x30)), 100);
  SetROP2(c.dc(), R2_NOT);
  MoveToEx(c.dc(), 0, 0, nullptr);
  LineTo(c.dc(), 3, 0);
  EXPECT_EQ(c.at(1, 0), RGB(0xEF, 0xDF, 0xCF)) << "R2_NOT ignores the pen colour";
  SelectObject(c.dc(), GetStockObject(BLACK_PEN));
  DeleteObject(pen);
}

TEST(GdiLines, WidePenCoversItsWidthAcrossTheLine) {
  Canvas c(30, 30);
  HPEN pen = CreatePen(PS_SOLID, 5, RGB(0, 0, 0));
  SelectObject(c.dc(), pen);
  MoveToEx(c.dc(), 5, 15, nullptr);
  LineTo(c.dc(), 25, 15);
  RECT ink = c.ink();
  EXPECT_EQ(ink.bottom - ink.top, 5);
  // Five rows from 13 to 17 are centred on row 15.
  EXPECT_EQ(ink.top, 13) << "centred on the line";
  SelectObject(c.dc(), GetStockObject(BLACK_PEN));
  DeleteObject(pen);
}

TEST(GdiShapes, PolygonFillsItsInsideByTheEvenOddRule) {
  Canvas c(40, 40);
  SelectObject(c.dc(), GetStockObject(GRAY_BRUSH));
  SelectObject(c.dc(), GetStockObject(NULL_PEN));
  // The hypotenuse runs along x + y = 30, so (14, 14), with a sum of 28, is inside and (16, 16),
  // with 32, is outside.
  POINT tri[] = {{0, 0}, {30, 0}, {0, 30}};
  Polygon(c.dc(), tri, 3);
  EXPECT_EQ(c.at(5, 5), RGB(128, 128, 128));
  EXPECT_EQ(c.at(25, 25), RGB(255, 255, 255)) << "beyond the diagonal";
  EXPECT_EQ(c.at(14, 14), RGB(128, 128, 128));
  EXPECT_EQ(c.at(16, 16), RGB(255, 255, 255));
}

TEST(GdiFills, PatternBrushesTileFromTheBrushOrigin) {
  HDC mem = CreateCompatibleDC(nullptr);
  HBITMAP mono = CreateCompatibleBitmap(mem, 2, 1);
  HGDIOBJ old = SelectObject(mem, mono);
  SetPixel(mem, 0, 0, RGB(0, 0, 0));
  SetPixel(mem, 1, 0, RGB(255, 255, 255));
  SelectObject(mem, old);
  HBRUSH pattern = CreatePatternBrush(mono);
  DeleteObject(mono);  // the brush keeps its own copy
  Canvas c(6, 2);
  SetTextColor(c.dc(), RGB(200, 0, 0));
  SetBkColor(c.dc(), RGB(0, 200, 0));
  RECT r{0, 0, 6, 2};
  FillRect(c.dc(), &r, pattern);
  // The 2-pixel pattern repeats, so x = 4 matches x = 0 and the odd columns take the background
  // colour.
  EXPECT_EQ(c.at(0, 0), RGB(200, 0, 0)) << "black draws in the text colour";
  EXPECT_EQ(c.at(1, 1), RGB(0, 200, 0)) << "white in the background colour";
  EXPECT_EQ(c.at(4, 0), RGB(200, 0, 0));
  // Moving the brush origin to x = 1 shifts the pattern one pixel, so black now falls on odd
  // columns.
  SetBrushOrgEx(c.dc(), 1, 0, nullptr);
  FillRect(c.dc(), &r, pattern);
  EXPECT_EQ(c.at(1, 0), RGB(200, 0, 0)) << "shifted by the brush origin";
  HBRUSH hatch = CreateHatchBrush(HS_HORIZONTAL, RGB(0, 0, 255));
  Canvas h(8, 8);
  SetBkMode(h.dc(), TRANSPARENT);
  RECT all{0, 0, 8, 8};
  FillRect(h.dc(), &all, hatch);
  // On the 8 by 8 canvas, the horizontal hatch paints a single row of 8 pixels, and transparent
  // mode leaves the rest white.
  EXPECT_EQ(h.count(RGB(0, 0, 255)), 8) << "one line in eight, gaps left alone";
  DeleteObject(pattern);
  DeleteObject(hatch);
  DeleteDC(mem);
}

TEST(GdiCoordinates, ViewportAndWindowOriginsShiftOutput) {
  Canvas c(20, 20);
  SetViewportOrgEx(c.dc(), 5, 5, nullptr);
  SetWindowOrgEx(c.dc(), 2, 0, nullptr);
  // Logical (2, 0) minus the window origin (2, 0) gives (0, 0), plus the viewport origin (5, 5)
  // gives device (5, 5).
  SetPixel(c.dc(), 2, 0, RGB(0, 0, 0));
  SetViewportOrgEx(c.dc(), 0, 0, nullptr);
  SetWindowOrgEx(c.dc(), 0, 0, nullptr);
  EXPECT_EQ(c.at(5, 5), RGB(0, 0, 0));
  POINT p{3, 4};
  SetViewportOrgEx(c.dc(), 10, 10, nullptr);
  // With the window origin back at 0, x maps to 3 + 10 = 13.
  LPtoDP(c.dc(), &p, 1);
  EXPECT_EQ(p.x, 13);
  POINT old;
  // The offset call returns the previous origin (10, 10) and leaves (10 - 4, 10 + 1) = (6, 11).
  OffsetViewportOrgEx(c.dc(), -4, 1, &old);
  EXPECT_EQ(old.x, 10);
  GetViewportOrgEx(c.dc(), &p);
  EXPECT_EQ(p.x, 6);
  EXPECT_EQ(p.y, 11);
}
