// Fonts, text output and measurement: what is measured is what is drawn.
#include <gtest/gtest.h>

#include <string>

#include "gdi_test_util.h"

using gditest::Canvas;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);

class GdiText : public ::testing::Test {
 protected:
  GdiText() : c_(300, 120) { SelectObject(c_.dc(), GetStockObject(DEFAULT_GUI_FONT)); }
  ~GdiText() override {
    SelectObject(c_.dc(), GetStockObject(SYSTEM_FONT));
    for (HFONT f : fonts_) DeleteObject(f);
  }
  HFONT font(LONG height, LONG weight = FW_NORMAL, bool underline = false) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfUnderline = underline;
    wcscpy(lf.lfFaceName, L"MS Shell Dlg");
    fonts_.push_back(CreateFontIndirectW(&lf));
    return fonts_.back();
  }
  SIZE extent(const std::wstring& s) {
    SIZE sz{};
    GetTextExtentPoint32W(c_.dc(), s.c_str(), static_cast<int>(s.size()), &sz);
    return sz;
  }
  TEXTMETRICW metrics() {
    TEXTMETRICW tm{};
    GetTextMetricsW(c_.dc(), &tm);
    return tm;
  }
  // Whether any pixel of row y between x0 and x1 is inked.
  int inked_in_row(int y, int x0, int x1) {
    int n = 0;
    for (int x = x0; x < x1; ++x) n += c_.at(x, y) != kWhite;
    return n;
  }
  Canvas c_;
  std::vector<HFONT> fonts_;
};

}  // namespace

TEST_F(GdiText, InterfaceFontIsAThirteenPixelCell) {
  TEXTMETRICW tm = metrics();
  EXPECT_EQ(tm.tmHeight, 13);
  EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
  EXPECT_EQ(tm.tmInternalLeading, tm.tmHeight - 11);
  EXPECT_GT(tm.tmAveCharWidth, 3);
  EXPECT_GE(tm.tmMaxCharWidth, tm.tmAveCharWidth);
  wchar_t face[LF_FACESIZE];
  GetTextFaceW(c_.dc(), LF_FACESIZE, face);
  EXPECT_EQ(std::wstring(face), L"DejaVu Sans");
}

TEST_F(GdiText, HeightSignSelectsCellOrCharacterHeight) {
  SelectObject(c_.dc(), font(20));
  EXPECT_EQ(metrics().tmHeight, 20) << "a positive height is the cell";
  SelectObject(c_.dc(), font(-20));
  TEXTMETRICW tm = metrics();
  EXPECT_GT(tm.tmHeight, 20);
  EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 20) << "a negative height is the character";
}

TEST_F(GdiText, TextExtentMatchesTheDrawnInk) {
  const std::wstring s = L"Hamburgefonstiv 123";
  SIZE sz = extent(s);
  TextOutW(c_.dc(), 20, 30, s.c_str(), static_cast<int>(s.size()));
  RECT ink = c_.ink();
  EXPECT_GE(ink.left, 20);
  EXPECT_LE(ink.left, 22);
  EXPECT_LE(ink.right, 20 + sz.cx);
  EXPECT_GE(ink.right, 20 + sz.cx - 3);
  EXPECT_GE(ink.top, 30);
  EXPECT_LE(ink.bottom, 30 + sz.cy);
  EXPECT_EQ(sz.cy, metrics().tmHeight);
  // Without kerning, a run measures the sum of its parts.
  EXPECT_EQ(extent(L"Hambu").cx + extent(L"rgefonstiv 123").cx, sz.cx);
}

TEST_F(GdiText, BoldTextIsWiderAndDarker) {
  const std::wstring s = L"Status bar";
  int regular = extent(s).cx;
  TextOutW(c_.dc(), 0, 0, s.c_str(), static_cast<int>(s.size()));
  int regular_ink = 300 * 120 - c_.count(kWhite);
  c_.clear(kWhite);
  SelectObject(c_.dc(), font(-11, FW_BOLD));
  EXPECT_GT(extent(s).cx, regular);
  TextOutW(c_.dc(), 0, 0, s.c_str(), static_cast<int>(s.size()));
  EXPECT_GT(300 * 120 - c_.count(kWhite), regular_ink);
}

TEST_F(GdiText, UnderlinedFontDrawsALineAcrossTheRun) {
  const std::wstring s = L"under";
  SelectObject(c_.dc(), font(-11, FW_NORMAL, true));
  TextOutW(c_.dc(), 10, 10, s.c_str(), static_cast<int>(s.size()));
  int width = extent(s).cx;
  TEXTMETRICW tm = metrics();
  bool found = false;
  for (int y = 10 + tm.tmAscent; y < 10 + tm.tmHeight; ++y) found |= inked_in_row(y, 10, 10 + width) == width;
  EXPECT_TRUE(found) << "a fully inked row below the baseline";
}

TEST_F(GdiText, BackgroundModeDecidesWhetherTheCellIsFilled) {
  SetBkColor(c_.dc(), RGB(0, 0, 255));
  SetBkMode(c_.dc(), OPAQUE);
  TextOutW(c_.dc(), 0, 0, L"ab", 2);
  SIZE sz = extent(L"ab");
  EXPECT_EQ(c_.at(0, 0), RGB(0, 0, 255));
  EXPECT_EQ(c_.at(sz.cx - 1, sz.cy - 1), RGB(0, 0, 255));
  EXPECT_EQ(c_.at(sz.cx, 0), kWhite);
  c_.clear(kWhite);
  SetBkMode(c_.dc(), TRANSPARENT);
  TextOutW(c_.dc(), 0, 0, L"ab", 2);
  EXPECT_EQ(c_.count(RGB(0, 0, 255)), 0);
}

TEST_F(GdiText, ExtTextOutOpaqueFillsAndClippedLimits) {
  SetBkColor(c_.dc(), RGB(0, 255, 0));
  SetBkMode(c_.dc(), TRANSPARENT);
  RECT r{5, 5, 25, 40};
  ExtTextOutW(c_.dc(), 5, 5, ETO_OPAQUE | ETO_CLIPPED, &r, L"WWWWWWWW", 8, nullptr);
  EXPECT_EQ(c_.at(24, 39), RGB(0, 255, 0));
  RECT ink = c_.ink();
  EXPECT_EQ(ink.right, 25) << "text cut at the rectangle";
  c_.clear(kWhite);
  ExtTextOutW(c_.dc(), 5, 5, 0, &r, L"WWWWWWWW", 8, nullptr);
  EXPECT_GT(c_.ink().right, 25) << "without ETO_CLIPPED the rectangle does not clip";
}

TEST_F(GdiText, TextAlignmentMovesTheReferencePoint) {
  SetTextAlign(c_.dc(), TA_RIGHT | TA_BASELINE);
  TextOutW(c_.dc(), 200, 50, L"x", 1);
  RECT ink = c_.ink();
  EXPECT_LE(ink.right, 200);
  EXPECT_GE(ink.right, 200 - 2);
  EXPECT_EQ(ink.bottom, 50) << "x sits on the baseline";
}

TEST_F(GdiText, ClippingLimitsText) {
  IntersectClipRect(c_.dc(), 0, 0, 15, 120);
  TextOutW(c_.dc(), 0, 0, L"Clipped text here", 17);
  SelectClipRgn(c_.dc(), nullptr);
  EXPECT_LE(c_.ink().right, 15);
  EXPECT_GT(c_.ink().right, 10);
}

TEST_F(GdiText, CalcRectMeasuresWhatDrawTextCovers) {
  const std::wstring s = L"The quick brown fox jumps over the lazy dog";
  RECT calc{10, 10, 110, 10};
  int h = DrawTextW(c_.dc(), s.c_str(), -1, &calc, DT_WORDBREAK | DT_CALCRECT);
  TEXTMETRICW tm = metrics();
  EXPECT_EQ(h, calc.bottom - calc.top);
  EXPECT_GT(h, tm.tmHeight) << "wrapped onto several lines";
  EXPECT_EQ(h % tm.tmHeight, 0);
  EXPECT_LE(calc.right, 110);
  RECT draw{10, 10, 110, 110};
  EXPECT_EQ(DrawTextW(c_.dc(), s.c_str(), -1, &draw, DT_WORDBREAK), h);
  RECT ink = c_.ink();
  EXPECT_GE(ink.left, calc.left);
  EXPECT_LE(ink.right, calc.right);
  EXPECT_LE(ink.bottom, calc.bottom);
  EXPECT_GT(ink.bottom, calc.bottom - tm.tmHeight) << "the last line is where the measure says";
}

TEST_F(GdiText, SingleLineAlignmentCentresAndRightAligns) {
  RECT r{0, 0, 200, 60};
  SIZE sz = extent(L"Mid");
  DrawTextW(c_.dc(), L"Mid", 3, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  RECT ink = c_.ink();
  EXPECT_NEAR((ink.left + ink.right) / 2.0, 100, 3);
  EXPECT_NEAR((ink.top + ink.bottom) / 2.0, 30, 4);
  c_.clear(kWhite);
  DrawTextW(c_.dc(), L"Mid", 3, &r, DT_SINGLELINE | DT_RIGHT | DT_BOTTOM);
  ink = c_.ink();
  EXPECT_LE(ink.right, 200);
  EXPECT_GE(ink.left, 200 - sz.cx);
  EXPECT_LE(ink.bottom, 60);
  EXPECT_GT(ink.top, 60 - sz.cy - 1);
}

TEST_F(GdiText, PrefixUnderlinesOnlyTheMnemonic) {
  RECT r{10, 10, 200, 40};
  DrawTextW(c_.dc(), L"&File", -1, &r, DT_SINGLELINE);
  TEXTMETRICW tm = metrics();
  int f = extent(L"F").cx, whole = extent(L"File").cx;
  int underline_row = -1;
  for (int y = 10 + tm.tmAscent; y < 10 + tm.tmHeight; ++y)
    if (inked_in_row(y, 10, 10 + f) == f) underline_row = y;
  ASSERT_GE(underline_row, 0) << "F is underlined";
  EXPECT_EQ(inked_in_row(underline_row, 10 + f + 1, 10 + whole), 0) << "the rest is not";
  RECT calc = r;
  DrawTextW(c_.dc(), L"&File", -1, &calc, DT_SINGLELINE | DT_CALCRECT);
  EXPECT_EQ(calc.right - calc.left, whole) << "the ampersand takes no room";
  calc = r;
  DrawTextW(c_.dc(), L"&File", -1, &calc, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
  EXPECT_EQ(calc.right - calc.left, extent(L"&File").cx);
  calc = r;
  DrawTextW(c_.dc(), L"A&&B", -1, &calc, DT_SINGLELINE | DT_CALCRECT);
  EXPECT_EQ(calc.right - calc.left, extent(L"A&B").cx);
}

TEST_F(GdiText, EndEllipsisShortensTextToFit) {
  wchar_t buf[64] = L"A rather long status message";
  RECT r{0, 0, 80, 20};
  RECT calc = r;
  DrawTextW(c_.dc(), buf, -1, &calc, DT_SINGLELINE | DT_END_ELLIPSIS | DT_CALCRECT);
  EXPECT_LE(calc.right, 80);
  DrawTextW(c_.dc(), buf, -1, &r, DT_SINGLELINE | DT_END_ELLIPSIS | DT_MODIFYSTRING);
  std::wstring shown = buf;
  ASSERT_GE(shown.size(), 3u);
  EXPECT_EQ(shown.substr(shown.size() - 3), L"...");
  EXPECT_LE(extent(shown).cx, 80);
  EXPECT_GT(extent(shown + L"x").cx, 80 - extent(L"...").cx) << "as much text as fits";
  EXPECT_LE(c_.ink().right, 80);
}

TEST_F(GdiText, ExpandTabsUsesEightAverageCharacters) {
  RECT r{0, 0, 300, 20};
  DrawTextW(c_.dc(), L"a\tb", -1, &r, DT_SINGLELINE | DT_EXPANDTABS | DT_CALCRECT);
  EXPECT_EQ(r.right, 8 * metrics().tmAveCharWidth + extent(L"b").cx);
}

TEST_F(GdiText, LineBreaksStartNewLines) {
  RECT r{0, 0, 300, 0};
  int h = DrawTextW(c_.dc(), L"one\r\ntwo\nthree", -1, &r, DT_CALCRECT);
  EXPECT_EQ(h, 3 * metrics().tmHeight);
  EXPECT_EQ(r.right, extent(L"three").cx);
}

TEST_F(GdiText, WordWrapKeepsAnOverlongWordWholeOnItsOwnLine) {
  RECT r{0, 0, 40, 0};
  int h = DrawTextW(c_.dc(), L"a extraordinarily b", -1, &r, DT_WORDBREAK | DT_CALCRECT);
  EXPECT_EQ(h, 3 * metrics().tmHeight);
  EXPECT_EQ(r.right, extent(L"extraordinarily").cx) << "the widest line is the long word";
}

TEST_F(GdiText, ExtentExPointCountsTheCharactersThatFit) {
  const std::wstring s = L"abcdefghij";
  int fit = 0;
  std::vector<int> dx(s.size());
  SIZE sz{};
  int limit = extent(L"abcd").cx;
  ASSERT_TRUE(
      GetTextExtentExPointW(c_.dc(), s.c_str(), static_cast<int>(s.size()), limit, &fit, dx.data(), &sz));
  EXPECT_EQ(fit, 4);
  EXPECT_EQ(dx[3], limit);
  EXPECT_EQ(sz.cx, extent(s).cx);
  std::vector<INT> widths(s.size());
  GetCharWidth32W(c_.dc(), L'a', L'j', widths.data());
  int sum = 0;
  for (INT w : widths) sum += w;
  EXPECT_EQ(sum, sz.cx);
}

TEST_F(GdiText, CharacterExtraWidensMeasureAndDrawingAlike) {
  int plain = extent(L"spread").cx;
  SetTextCharacterExtra(c_.dc(), 3);
  EXPECT_EQ(extent(L"spread").cx, plain + 6 * 3);
  TextOutW(c_.dc(), 0, 0, L"spread", 6);
  EXPECT_GT(c_.ink().right, plain + 10);
}

// Anti-aliased text mixes with whatever lies under each pixel: over a ground of two colours, each half
// matches the same text drawn over that colour alone, and overlapping runs mix over earlier ink.
TEST_F(GdiText, AntialiasedTextMixesWithThePixelsUnderEachGlyph) {
  const COLORREF left = RGB(255, 255, 255), right = RGB(20, 60, 200);
  const std::wstring s = L"Wavy glyphs mix";
  auto draw = [&](Canvas& c, COLORREF ground, bool split) {
    c.clear(ground);
    if (split) {
      HBRUSH b = CreateSolidBrush(right);
      RECT half{60, 0, 300, 120};
      FillRect(c.dc(), &half, b);
      DeleteObject(b);
    }
    SelectObject(c.dc(), GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(c.dc(), TRANSPARENT);
    SetTextColor(c.dc(), RGB(200, 30, 10));
    TextOutW(c.dc(), 4, 4, s.c_str(), static_cast<int>(s.size()));
    SelectObject(c.dc(), GetStockObject(SYSTEM_FONT));
  };
  Canvas white(300, 120), blue(300, 120), both(300, 120);
  draw(white, left, false);
  draw(blue, right, false);
  draw(both, left, true);
  int partial = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 120; ++x) {
      const COLORREF want = x < 60 ? white.at(x, y) : blue.at(x, y);
      ASSERT_EQ(both.at(x, y), want) << x << "," << y;
      partial += want != left && want != right && want != RGB(200, 30, 10);
    }
  EXPECT_GT(partial, 10) << "the text has pixels mixed from both colours";
  // The same run drawn twice over itself darkens its partly covered pixels.
  draw(white, left, false);
  SelectObject(white.dc(), GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(white.dc(), TRANSPARENT);
  SetTextColor(white.dc(), RGB(200, 30, 10));
  TextOutW(white.dc(), 5, 4, s.c_str(), static_cast<int>(s.size()));
  SelectObject(white.dc(), GetStockObject(SYSTEM_FONT));
  Canvas once(300, 120);
  SelectObject(once.dc(), GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(once.dc(), TRANSPARENT);
  SetTextColor(once.dc(), RGB(200, 30, 10));
  TextOutW(once.dc(), 5, 4, s.c_str(), static_cast<int>(s.size()));
  SelectObject(once.dc(), GetStockObject(SYSTEM_FONT));
  int changed = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 120; ++x) changed += white.at(x, y) != once.at(x, y);
  EXPECT_GT(changed, 10);
}
