// Objects: selection, deletion, queries, stock objects, regions, clipping
// and saved DC states.
#include <gtest/gtest.h>

#include <algorithm>

#include "gdi_test_util.h"

using gditest::Canvas;

TEST(GdiObjects, SelectObjectReturnsThePreviousObjectOfThatKind) {
  Canvas c(10, 10);
  HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  EXPECT_EQ(SelectObject(c.dc(), red), GetStockObject(BLACK_PEN));
  EXPECT_EQ(SelectObject(c.dc(), blue), GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(GetCurrentObject(c.dc(), OBJ_PEN), red);
  EXPECT_EQ(SelectObject(c.dc(), GetStockObject(BLACK_PEN)), red);
  EXPECT_EQ(SelectObject(c.dc(), GetStockObject(WHITE_BRUSH)), blue);
  EXPECT_TRUE(DeleteObject(red));
  EXPECT_TRUE(DeleteObject(blue));
  EXPECT_FALSE(DeleteObject(red)) << "a deleted handle is gone";
}

TEST(GdiObjects, DeletingASelectedObjectFailsAndKeepsItUsable) {
  Canvas c(10, 10);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 128, 0));
  SelectObject(c.dc(), pen);
  EXPECT_FALSE(DeleteObject(pen));
  EXPECT_FALSE(DeleteObject(c.bitmap()));
  MoveToEx(c.dc(), 0, 0, nullptr);
  LineTo(c.dc(), 5, 0);
  EXPECT_EQ(c.at(2, 0), RGB(0, 128, 0));
  SelectObject(c.dc(), GetStockObject(BLACK_PEN));
  EXPECT_TRUE(DeleteObject(pen));
}

TEST(GdiObjects, ABitmapLivesInOneMemoryDcAtATime) {
  Canvas c(4, 4);
  HDC other = CreateCompatibleDC(nullptr);
  EXPECT_EQ(SelectObject(other, c.bitmap()), nullptr);
  HBITMAP free_bm = CreateBitmap(2, 2, 1, 32, nullptr);
  HGDIOBJ initial = SelectObject(other, free_bm);
  ASSERT_NE(initial, nullptr);
  BITMAP bm{};
  ASSERT_EQ(GetObjectW(initial, sizeof(bm), &bm), static_cast<int>(sizeof(BITMAP)));
  EXPECT_EQ(bm.bmWidth, 1);
  EXPECT_EQ(bm.bmBitsPixel, 1) << "a memory DC starts with a one-pixel monochrome bitmap";
  SelectObject(other, initial);
  EXPECT_TRUE(DeleteObject(free_bm));
  DeleteDC(other);
}

TEST(GdiObjects, CompatibleBitmapOfAFreshMemoryDcIsMonochrome) {
  HDC mem = CreateCompatibleDC(nullptr);
  HBITMAP mono = CreateCompatibleBitmap(mem, 8, 8);
  BITMAP bm{};
  GetObjectW(mono, sizeof(bm), &bm);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  HDC screen = standin::create_screen_dc(POINT{0, 0}, RECT{0, 0, 100, 100});
  HBITMAP color = CreateCompatibleBitmap(screen, 8, 8);
  GetObjectW(color, sizeof(bm), &bm);
  EXPECT_EQ(bm.bmBitsPixel, 32);
  EXPECT_EQ(bm.bmWidth, 8);
  standin::delete_screen_dc(screen);
  DeleteObject(mono);
  DeleteObject(color);
  DeleteDC(mem);
}

TEST(GdiObjects, GetObjectDescribesPensBrushesAndFonts) {
  HPEN pen = CreatePen(PS_DOT, 1, RGB(1, 2, 3));
  LOGPEN lp{};
  EXPECT_EQ(GetObjectW(pen, sizeof(lp), &lp), static_cast<int>(sizeof(LOGPEN)));
  EXPECT_EQ(lp.lopnStyle, static_cast<UINT>(PS_DOT));
  EXPECT_EQ(lp.lopnColor, RGB(1, 2, 3));
  HBRUSH brush = CreateSolidBrush(RGB(9, 8, 7));
  LOGBRUSH lb{};
  GetObjectW(brush, sizeof(lb), &lb);
  EXPECT_EQ(lb.lbStyle, static_cast<UINT>(BS_SOLID));
  EXPECT_EQ(lb.lbColor, RGB(9, 8, 7));
  LOGFONTW lf{};
  ASSERT_EQ(GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf),
            static_cast<int>(sizeof(LOGFONTW)));
  EXPECT_LT(lf.lfHeight, 0);
  lf.lfWeight = FW_BOLD;
  HFONT bold = CreateFontIndirectW(&lf);
  LOGFONTW back{};
  GetObjectW(bold, sizeof(back), &back);
  EXPECT_EQ(back.lfWeight, FW_BOLD);
  EXPECT_EQ(std::wstring(back.lfFaceName), std::wstring(lf.lfFaceName));
  EXPECT_EQ(GetObjectW(pen, 0, nullptr), static_cast<int>(sizeof(LOGPEN)));
  DeleteObject(pen);
  DeleteObject(brush);
  DeleteObject(bold);
}

TEST(GdiObjects, StockObjectsSurviveDeletion) {
  HGDIOBJ white = GetStockObject(WHITE_BRUSH);
  EXPECT_TRUE(DeleteObject(white));
  EXPECT_EQ(GetObjectType(white), static_cast<DWORD>(OBJ_BRUSH));
  EXPECT_EQ(GetObjectType(GetStockObject(NULL_PEN)), static_cast<DWORD>(OBJ_PEN));
  EXPECT_EQ(GetStockObject(HOLLOW_BRUSH), GetStockObject(NULL_BRUSH));
  HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
  EXPECT_TRUE(DeleteObject(face));
  LOGBRUSH lb{};
  GetObjectW(face, sizeof(lb), &lb);
  EXPECT_EQ(lb.lbColor, GetSysColor(COLOR_BTNFACE));
}

TEST(GdiRegions, CombinationsOfRectanglesFollowSetRules) {
  HRGN a = CreateRectRgn(0, 0, 10, 10);
  HRGN b = CreateRectRgn(5, 5, 15, 15);
  HRGN r = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(CombineRgn(r, a, b, RGN_AND), SIMPLEREGION);
  RECT box;
  GetRgnBox(r, &box);
  EXPECT_EQ(box.left, 5);
  EXPECT_EQ(box.right, 10);
  EXPECT_EQ(CombineRgn(r, a, b, RGN_OR), COMPLEXREGION);
  EXPECT_TRUE(PtInRegion(r, 14, 14));
  EXPECT_FALSE(PtInRegion(r, 14, 2));
  EXPECT_EQ(CombineRgn(r, a, b, RGN_DIFF), COMPLEXREGION);
  EXPECT_TRUE(PtInRegion(r, 2, 2));
  EXPECT_FALSE(PtInRegion(r, 7, 7));
  EXPECT_EQ(CombineRgn(r, a, b, RGN_XOR), COMPLEXREGION);
  EXPECT_FALSE(PtInRegion(r, 7, 7));
  EXPECT_TRUE(PtInRegion(r, 12, 12));
  HRGN right = CreateRectRgn(10, 0, 20, 10);
  EXPECT_EQ(CombineRgn(r, a, right, RGN_OR), SIMPLEREGION) << "two halves make one rectangle";
  EXPECT_EQ(CombineRgn(r, a, a, RGN_DIFF), NULLREGION);
  for (HRGN h : {a, b, r, right}) DeleteObject(h);
}

TEST(GdiClipping, ClipRectanglesLimitEveryOutput) {
  Canvas c(40, 40);
  EXPECT_EQ(IntersectClipRect(c.dc(), 10, 10, 30, 30), SIMPLEREGION);
  EXPECT_EQ(ExcludeClipRect(c.dc(), 15, 15, 20, 20), COMPLEXREGION);
  RECT box;
  EXPECT_EQ(GetClipBox(c.dc(), &box), COMPLEXREGION);
  EXPECT_EQ(box.left, 10);
  EXPECT_EQ(box.bottom, 30);
  c.clear(RGB(0, 0, 0));
  EXPECT_EQ(c.at(9, 9), CLR_INVALID) << "pixels outside the clip cannot be read either";
  EXPECT_EQ(SetPixel(c.dc(), 5, 5, RGB(1, 1, 1)), CLR_INVALID);
  SelectClipRgn(c.dc(), nullptr);
  EXPECT_EQ(c.at(9, 9), RGB(255, 255, 255));
  EXPECT_EQ(c.at(10, 10), RGB(0, 0, 0));
  EXPECT_EQ(c.at(17, 17), RGB(255, 255, 255)) << "excluded";
  EXPECT_EQ(c.at(29, 29), RGB(0, 0, 0));
  EXPECT_EQ(c.at(30, 30), RGB(255, 255, 255));
  EXPECT_EQ(c.at(5, 5), RGB(255, 255, 255));
}

TEST(GdiClipping, SelectedRegionsAreInDeviceCoordinatesAndSaveDcRestoresThem) {
  Canvas c(40, 40);
  int level = SaveDC(c.dc());
  HRGN rgn = CreateRectRgn(0, 0, 10, 10);
  HRGN second = CreateRectRgn(20, 20, 30, 30);
  CombineRgn(rgn, rgn, second, RGN_OR);
  EXPECT_EQ(SelectClipRgn(c.dc(), rgn), COMPLEXREGION);
  DeleteObject(rgn);  // the DC keeps its own copy
  SetViewportOrgEx(c.dc(), 5, 5, nullptr);
  HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  SelectObject(c.dc(), red);
  c.clear(RGB(0, 0, 255));
  EXPECT_EQ(c.at(3, 3), RGB(0, 0, 255));
  EXPECT_EQ(c.at(15, 15), RGB(0, 0, 255)) << "logical (15,15) is device (20,20)";
  EXPECT_EQ(c.at(8, 8), CLR_INVALID) << "device (13,13) lies outside the clip region";
  ASSERT_TRUE(RestoreDC(c.dc(), level));
  EXPECT_EQ(c.at(13, 13), RGB(255, 255, 255)) << "nothing was drawn outside the clip region";
  EXPECT_EQ(GetCurrentObject(c.dc(), OBJ_PEN), GetStockObject(BLACK_PEN));
  POINT org;
  GetViewportOrgEx(c.dc(), &org);
  EXPECT_EQ(org.x, 0);
  c.clear(RGB(0, 255, 0));
  EXPECT_EQ(c.at(15, 15), RGB(0, 255, 0)) << "no clip after restoring";
  EXPECT_TRUE(DeleteObject(red));
  DeleteObject(second);
}
