// The menu object's default item as the platform asks for it: measured from the owner's font in
// bold, drawn with its mnemonic underline, embossed when disabled, with the colour guard and the
// hand-drawn tick, checked pixel by pixel; and the owner window handing the requests to the object.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>

#include "module_fixture.h"
#include "simulated_user.h"
#include "standin_gdi.h"
#include "wexmenu.h"

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 30;
constexpr UINT kId = 77;

// A memory context with the GUI font selected and a known background.
struct Canvas {
  explicit Canvas(COLORREF back) : back_(back) {
    HDC screen = GetDC(nullptr);
    dc = CreateCompatibleDC(screen);
    bitmap_ = CreateCompatibleBitmap(screen, kWidth, kHeight);
    ReleaseDC(nullptr, screen);
    old_bitmap_ = SelectObject(dc, bitmap_);
    old_font_ = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    HBRUSH brush = CreateSolidBrush(back);
    RECT all{0, 0, kWidth, kHeight};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    SetBkColor(dc, back);
  }
  ~Canvas() {
    SelectObject(dc, old_font_);
    SelectObject(dc, old_bitmap_);
    DeleteObject(bitmap_);
    DeleteDC(dc);
  }
  COLORREF at(int x, int y) const { return GetPixel(dc, x, y); }
  int count(COLORREF c) const {
    int n = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) n += at(x, y) == c;
    return n;
  }
  int ink() const { return kWidth * kHeight - count(back_); }

  HDC dc;
  COLORREF back_;
  HBITMAP bitmap_;
  HGDIOBJ old_bitmap_;
  HGDIOBJ old_font_;
};

// The bold version of a context's current font, selected until the scope ends.
struct BoldFont {
  explicit BoldFont(HDC dc) : dc_(dc) {
    LOGFONTW lf{};
    GetObjectW(GetCurrentObject(dc, OBJ_FONT), sizeof(lf), &lf);
    lf.lfWeight = FW_BOLD;
    font_ = CreateFontIndirectW(&lf);
    old_ = SelectObject(dc, font_);
  }
  ~BoldFont() {
    SelectObject(dc_, old_);
    DeleteObject(font_);
  }
  HDC dc_;
  HFONT font_;
  HGDIOBJ old_;
};

int TextWidth(HDC dc, const std::wstring& s) {
  SIZE size{};
  GetTextExtentPoint32W(dc, s.c_str(), static_cast<int>(s.size()), &size);
  return size.cx;
}

const RECT kItem{0, 2, kWidth, 2 + 24};

class WexMenuDrawTest : public ModuleFixture {
 protected:
  void SetUp() override {
    ModuleFixture::SetUp();
    menu_.Attach(CreatePopupMenu());
    AppendMenuW(menu_, MF_STRING, 1, L"First");
    AppendMenuW(menu_, MF_STRING, kId, text_.c_str());
  }
  void MakeDefault(const std::wstring& text) {
    text_ = text;
    ModifyMenuW(menu_, kId, MF_BYCOMMAND | MF_STRING, kId, text.c_str());
    menu_.SetDefaultItem(kId);
  }
  void Draw(Canvas& c, UINT state, UINT id = kId) {
    DRAWITEMSTRUCT dis{
        ODT_MENU,       0,     id,
        ODA_DRAWENTIRE, state, reinterpret_cast<HWND>(menu_.m_hMenu),
        c.dc,           kItem, reinterpret_cast<ULONG_PTR>(menu_.m_strDefaultText.GetString())};
    menu_.DrawItem(&dis);
  }
  int TextX() const { return kItem.left + GetSystemMetrics(SM_CXMENUCHECK) + 5; }
  // The row of the mnemonic underline of text drawn at the top of the item in c's bold font.
  int UnderlineRow(Canvas& c) {
    BoldFont bold(c.dc);
    TEXTMETRICW tm{};
    GetTextMetricsW(c.dc, &tm);
    return kItem.top + 1 + tm.tmHeight - tm.tmInternalLeading;
  }
  // Every pixel of a and b outside row `skipRow` agree.
  static void ExpectSameOutsideRow(const Canvas& a, const Canvas& b, int skipRow) {
    int differences = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        if (y != skipRow && a.at(x, y) != b.at(x, y)) ++differences;
    EXPECT_EQ(differences, 0);
  }

  std::wstring text_ = L"Item";
  CWEXMenu menu_;
};

TEST_F(WexMenuDrawTest, DefaultItemIsBoldWithAOnePixelUnderlineUnderItsMnemonicOnly) {
  MakeDefault(L"&Start");
  const COLORREF back = RGB(0xF0, 0xF0, 0xF0);
  Canvas drawn(back);
  Draw(drawn, 0);

  // The same word in bold at the text origin, filling the item.
  Canvas expected(back);
  {
    BoldFont bold(expected.dc);
    SetTextColor(expected.dc, GetSysColor(COLOR_MENUTEXT));
    ExtTextOutW(expected.dc, TextX(), kItem.top, ETO_OPAQUE, &kItem, L"Start", 5, nullptr);
  }
  const int row = UnderlineRow(drawn);
  ExpectSameOutsideRow(drawn, expected, row);
  int underlineWidth = 0;
  {
    BoldFont bold(drawn.dc);
    underlineWidth = TextWidth(drawn.dc, L"S");
  }
  for (int x = 0; x < kWidth; ++x) {
    const bool under = x >= TextX() && x < TextX() + underlineWidth;
    EXPECT_EQ(drawn.at(x, row), under ? GetSysColor(COLOR_MENUTEXT) : expected.at(x, row)) << x;
  }

  // Bold: more ink than the same text in the plain font.
  Canvas plain(back);
  SetTextColor(plain.dc, GetSysColor(COLOR_MENUTEXT));
  ExtTextOutW(plain.dc, TextX(), kItem.top, ETO_OPAQUE, &kItem, L"Start", 5, nullptr);
  EXPECT_GT(expected.ink(), plain.ink());
  // The drawing leaves the context as it found it.
  EXPECT_EQ(GetBkColor(drawn.dc), back);
  EXPECT_EQ(GetBkMode(drawn.dc), OPAQUE);
  EXPECT_EQ(GetCurrentObject(drawn.dc, OBJ_FONT), GetStockObject(DEFAULT_GUI_FONT));
}

TEST_F(WexMenuDrawTest, OnlyTheFirstAmpersandIsRemovedAndUnderlined) {
  MakeDefault(L"R&&D");
  const COLORREF back = RGB(255, 255, 255);
  Canvas drawn(back);
  Draw(drawn, 0);
  Canvas expected(back);
  int left = 0, width = 0;
  {
    BoldFont bold(expected.dc);
    SetTextColor(expected.dc, GetSysColor(COLOR_MENUTEXT));
    ExtTextOutW(expected.dc, TextX(), kItem.top, ETO_OPAQUE, &kItem, L"R&D", 3, nullptr);
    left = TextX() + TextWidth(expected.dc, L"R");
    width = TextWidth(expected.dc, L"&");
  }
  const int row = UnderlineRow(drawn);
  ExpectSameOutsideRow(drawn, expected, row);
  for (int x = 0; x < kWidth; ++x) {
    const bool under = x >= left && x < left + width;
    EXPECT_EQ(drawn.at(x, row), under ? GetSysColor(COLOR_MENUTEXT) : expected.at(x, row)) << x;
  }
}

TEST_F(WexMenuDrawTest, TextWithoutAmpersandHasNoUnderline) {
  MakeDefault(L"Stop");
  Canvas drawn(RGB(255, 255, 255));
  Draw(drawn, 0);
  Canvas expected(RGB(255, 255, 255));
  {
    BoldFont bold(expected.dc);
    SetTextColor(expected.dc, GetSysColor(COLOR_MENUTEXT));
    ExtTextOutW(expected.dc, TextX(), kItem.top, ETO_OPAQUE, &kItem, L"Stop", 4, nullptr);
  }
  ExpectSameOutsideRow(drawn, expected, -1);
}

TEST_F(WexMenuDrawTest, DisabledItemIsEmbossedUnlessHighlighted) {
  MakeDefault(L"Halt");
  const COLORREF back = RGB(0xD4, 0xD0, 0xC8);
  Canvas drawn(back);
  Draw(drawn, ODS_GRAYED);
  // The light copy one pixel down and right, then the grey text over it without a background.
  Canvas expected(back);
  {
    BoldFont bold(expected.dc);
    SetTextColor(expected.dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    ExtTextOutW(expected.dc, TextX() + 1, kItem.top + 1, ETO_OPAQUE, &kItem, L"Halt", 4, nullptr);
    SetBkMode(expected.dc, TRANSPARENT);
    SetTextColor(expected.dc, GetSysColor(COLOR_GRAYTEXT));
    ExtTextOutW(expected.dc, TextX(), kItem.top, ETO_CLIPPED, &kItem, L"Halt", 4, nullptr);
  }
  ExpectSameOutsideRow(drawn, expected, -1);
  EXPECT_GT(drawn.count(GetSysColor(COLOR_BTNHIGHLIGHT)), 0);
  EXPECT_GT(drawn.count(GetSysColor(COLOR_GRAYTEXT)), 0);

  // Highlighted: grey text on the highlight colour, no light copy.
  Canvas selected(back);
  Draw(selected, ODS_DISABLED | ODS_SELECTED);
  EXPECT_EQ(selected.count(GetSysColor(COLOR_BTNHIGHLIGHT)), 0);
  EXPECT_GT(selected.count(GetSysColor(COLOR_GRAYTEXT)), 0);
  EXPECT_EQ(selected.at(kItem.right - 2, kItem.bottom - 2), GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(selected.at(kItem.left, kItem.top - 1), back);  // nothing outside the item

  // Enabled and highlighted: the highlight text colour.
  Canvas hot(back);
  Draw(hot, ODS_SELECTED);
  EXPECT_GT(hot.count(GetSysColor(COLOR_HIGHLIGHTTEXT)), 0);
  EXPECT_EQ(hot.count(GetSysColor(COLOR_GRAYTEXT)), 0);
}

TEST_F(WexMenuDrawTest, TextTheColourOfItsBackgroundIsLightenedHalfwayToWhite) {
  MakeDefault(L"Halt");
  menu_.m_clrHighlight = menu_.m_clrGrayText;  // grey text on a grey highlight
  const COLORREF grey = menu_.m_clrGrayText;
  const COLORREF lighter =
      RGB((GetRValue(grey) + 255) / 2, (GetGValue(grey) + 255) / 2, (GetBValue(grey) + 255) / 2);
  Canvas drawn(RGB(255, 255, 255));
  Draw(drawn, ODS_GRAYED | ODS_SELECTED);
  EXPECT_GT(drawn.count(lighter), 0);
  EXPECT_EQ(drawn.at(kItem.right - 2, kItem.bottom - 2), grey);
}

TEST_F(WexMenuDrawTest, TickIsDrawnLeftOfTheTextBelowTheCentreOfTheCheckCell) {
  MakeDefault(L"Lock");
  const COLORREF back = RGB(255, 255, 255);
  const COLORREF text = GetSysColor(COLOR_MENUTEXT);
  const int cx = kItem.left + 1 + GetSystemMetrics(SM_CXMENUCHECK) / 2;
  const int cy = kItem.top + GetSystemMetrics(SM_CYMENUCHECK) / 2 + 2;
  Canvas drawn(back);
  Draw(drawn, ODS_CHECKED);
  for (int i = -2; i <= 4; ++i) {
    const int top = cy - std::abs(i);
    EXPECT_EQ(drawn.at(cx + i, top), text) << i;
    EXPECT_EQ(drawn.at(cx + i, top - 1), text) << i;
    EXPECT_EQ(drawn.at(cx + i, top - 2), back) << i;
    EXPECT_EQ(drawn.at(cx + i, top + 1), back) << i;
  }
  for (int y = kItem.top; y < kItem.bottom; ++y) {
    EXPECT_EQ(drawn.at(cx - 3, y), back) << y;
    EXPECT_EQ(drawn.at(cx + 5, y), back) << y;
  }
  // Unticked: the check column stays empty.
  Canvas unticked(back);
  Draw(unticked, 0);
  EXPECT_EQ(unticked.at(cx, cy), back);
}

TEST_F(WexMenuDrawTest, DisabledTickCarriesALightShadowUnlessHighlighted) {
  MakeDefault(L"Lock");
  const COLORREF back = RGB(0xD4, 0xD0, 0xC8);
  const int cx = kItem.left + 1 + GetSystemMetrics(SM_CXMENUCHECK) / 2;
  const int cy = kItem.top + GetSystemMetrics(SM_CYMENUCHECK) / 2 + 2;
  Canvas drawn(back);
  Draw(drawn, ODS_CHECKED | ODS_GRAYED);
  EXPECT_EQ(drawn.at(cx, cy), GetSysColor(COLOR_GRAYTEXT));
  EXPECT_EQ(drawn.at(cx + 1, cy + 1), GetSysColor(COLOR_BTNHIGHLIGHT));  // the shadow's lowest point
  EXPECT_EQ(drawn.at(cx + 5, cy - 3), GetSysColor(COLOR_BTNHIGHLIGHT));  // and its right arm's end
  Canvas selected(back);
  Draw(selected, ODS_CHECKED | ODS_GRAYED | ODS_SELECTED);
  EXPECT_EQ(selected.at(cx, cy), GetSysColor(COLOR_GRAYTEXT));
  EXPECT_EQ(selected.at(cx + 1, cy + 1), GetSysColor(COLOR_HIGHLIGHT));
}

TEST_F(WexMenuDrawTest, OnlyTheOwnerDrawnDefaultItemIsDrawn) {
  MakeDefault(L"Start");
  const COLORREF back = RGB(1, 2, 3);
  Canvas other(back);
  Draw(other, 0, 1);
  EXPECT_EQ(other.ink(), 0);
  // Turned back into a plain item behind the object's back: left to the platform.
  ModifyMenuW(menu_, kId, MF_BYCOMMAND | MF_STRING, kId, L"Start");
  Canvas plain(back);
  Draw(plain, 0);
  EXPECT_EQ(plain.ink(), 0);
  EXPECT_TRUE(ZFaultLog().empty());
}

// The argument fault the guard reported for the menu unit, with its caption.
int ArgumentFaults() {
  int n = 0;
  for (const ZFaultLogEntry& e : ZFaultLog())
    if (e.kind == ZFaultEntryKind::FaultRaised && e.status == static_cast<HRESULT>(0xE8A92710) &&
        e.unit == L"wexui/wexmenu" && e.caption == L"V_KORA  Error")
      ++n;
  return n;
}

TEST_F(WexMenuDrawTest, BadStructurePointersAreReportedAndNothingIsDrawnOrMeasured) {
  MakeDefault(L"Start");
  menu_.DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(static_cast<uintptr_t>(0xCDCDCDCD)));
  menu_.DrawItem(nullptr);
  menu_.DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(static_cast<uintptr_t>(0x10)));
  menu_.MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(static_cast<uintptr_t>(0xDDDDDDDDDDDDDDDDull)));
  menu_.MeasureItem(nullptr);
  EXPECT_EQ(ArgumentFaults(), 5);

  // A context without a font is a bad pointer too.
  ZFaultClearLog();
  DRAWITEMSTRUCT dis{ODT_MENU,
                     0,
                     kId,
                     ODA_DRAWENTIRE,
                     0,
                     reinterpret_cast<HWND>(menu_.m_hMenu),
                     reinterpret_cast<HDC>(static_cast<uintptr_t>(0x5151)),
                     kItem,
                     reinterpret_cast<ULONG_PTR>(menu_.m_strDefaultText.GetString())};
  menu_.DrawItem(&dis);
  bool reported = false;
  for (const ZFaultLogEntry& e : ZFaultLog())
    reported |=
        e.kind == ZFaultEntryKind::FaultRaised && e.status == E_POINTER && e.caption == L"V_KORA  Error";
  EXPECT_TRUE(reported);
}

TEST_F(WexMenuDrawTest, MeasureGivesTheBoldTextBesideTheCheckColumn) {
  CreateHostWindow(200, 100);
  CWEXMenu menu(&parent_);
  MEASUREITEMSTRUCT mis{ODT_MENU, 0, kId, 0, 0, reinterpret_cast<ULONG_PTR>(L"&Acknowledge")};
  menu.MeasureItem(&mis);

  HDC dc = GetDC(parent_.m_hWnd);
  int width = 0;
  TEXTMETRICW tm{};
  {
    BoldFont bold(dc);
    width = TextWidth(dc, L"Acknowledge");
    GetTextMetricsW(dc, &tm);
  }
  ReleaseDC(parent_.m_hWnd, dc);
  EXPECT_EQ(mis.itemWidth, static_cast<UINT>(width + 5 + GetSystemMetrics(SM_CXMENUCHECK)));
  EXPECT_EQ(mis.itemHeight, static_cast<UINT>(tm.tmHeight + tm.tmExternalLeading));

  MEASUREITEMSTRUCT other{ODT_LISTBOX, 0, kId, 7, 9, reinterpret_cast<ULONG_PTR>(L"x")};
  menu.MeasureItem(&other);
  EXPECT_EQ(other.itemWidth, 7u);
  EXPECT_EQ(other.itemHeight, 9u);
}

// A menu object that records what its owner window hands it.
class RecordingMenu : public CWEXMenu {
 public:
  using CWEXMenu::CWEXMenu;
  void MeasureItem(LPMEASUREITEMSTRUCT lpMIS) override {
    ++measured;
    CWEXMenu::MeasureItem(lpMIS);
  }
  void DrawItem(LPDRAWITEMSTRUCT lpDIS) override {
    drawn[lpDIS->itemState & ODS_SELECTED]++;
    CWEXMenu::DrawItem(lpDIS);
  }
  int measured = 0;
  std::map<UINT, int> drawn;
};

TEST_F(WexMenuDrawTest, TheOwnerWindowHandsOwnerDrawnRequestsToTheMenuObject) {
  CreateHostWindow(300, 200);
  RecordingMenu menu(&parent_);
  ASSERT_TRUE(menu.CreatePopupMenu());
  menu.AppendMenu(MF_STRING, 1, L"Other");
  menu.AppendMenu(MF_STRING, kId, L"&Default");
  menu.SetDefaultItem(kId);

  std::optional<standin::SimulatedUser> user;
  user.emplace();
  const UINT_PTR watchdog = SetTimer(nullptr, 0, 10000, [](HWND, UINT, UINT_PTR, DWORD) {
    ADD_FAILURE() << "a modal loop outlived its watchdog";
    PostQuitMessage(1);
  });
  user->script([](standin::SimulatedUser& u) {
    u.press(VK_DOWN);
    u.press(VK_DOWN);
    u.press(VK_ESCAPE);
  });
  menu.TrackPopupMenu(TPM_LEFTALIGN, 20, 20, &parent_);
  KillTimer(nullptr, watchdog);
  EXPECT_EQ(menu.measured, 1);
  EXPECT_GE(menu.drawn[0], 1);
  EXPECT_GE(menu.drawn[ODS_SELECTED], 1);
  user.reset();

  // Sent by hand, the structure names the menu; other menus stay with the window.
  Canvas c(RGB(255, 255, 255));
  DRAWITEMSTRUCT dis{ODT_MENU,       0,     kId,
                     ODA_DRAWENTIRE, 0,     reinterpret_cast<HWND>(menu.m_hMenu),
                     c.dc,           kItem, reinterpret_cast<ULONG_PTR>(menu.m_strDefaultText.GetString())};
  EXPECT_EQ(SendMessageW(parent_.m_hWnd, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis)), TRUE);
  EXPECT_GT(c.ink(), 0);
  const int before = menu.drawn[0];
  HMENU foreign = CreatePopupMenu();
  dis.hwndItem = reinterpret_cast<HWND>(foreign);
  SendMessageW(parent_.m_hWnd, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
  DestroyMenu(foreign);
  EXPECT_EQ(menu.drawn[0], before);
}

// Pixels of a screen rectangle that differ from the menu colour, and the lowest row they reach.
struct ScreenInk {
  explicit ScreenInk(const RECT& r) {
    const COLORREF menu = GetSysColor(COLOR_MENU);
    const DWORD back = (GetRValue(menu) << 16) | (GetGValue(menu) << 8) | GetBValue(menu);
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        if (standin::screen_pixel(x, y) != back) {
          ++count;
          bottom = std::max<int>(bottom, y + 1);
        }
  }
  int count = 0, bottom = 0;
};

TEST_F(WexMenuDrawTest, AShownMenuHasItsDefaultItemBoldAndItsLastUnderlineInside) {
  CreateHostWindow(300, 200);
  CWEXMenu menu(&parent_);
  ASSERT_TRUE(menu.CreatePopupMenu());
  menu.AppendMenu(MF_STRING, 1, L"&Acknowledge");
  menu.AppendMenu(MF_STRING, kId, L"&Acknowledge");
  menu.SetDefaultItem(kId);
  ScreenInk plain(RECT{}), bold(RECT{}), below(RECT{});
  RECT item{};
  std::optional<standin::SimulatedUser> user;
  user.emplace();
  const UINT_PTR watchdog = SetTimer(nullptr, 0, 10000, [](HWND, UINT, UINT_PTR, DWORD) {
    ADD_FAILURE() << "a modal loop outlived its watchdog";
    PostQuitMessage(1);
  });
  user->script([&](standin::SimulatedUser& u) {
    RECT first{};
    GetMenuItemRect(nullptr, menu.m_hMenu, 0, &first);
    GetMenuItemRect(nullptr, menu.m_hMenu, 1, &item);
    plain = ScreenInk(first);
    bold = ScreenInk(item);
    below = ScreenInk(RECT{item.left, item.bottom, item.right, item.bottom + 1});
    u.press(VK_ESCAPE);
  });
  menu.TrackPopupMenu(TPM_LEFTALIGN, 20, 20, &parent_);
  KillTimer(nullptr, watchdog);
  user.reset();
  EXPECT_GT(plain.count, 0);
  EXPECT_GT(bold.count, plain.count * 5 / 4) << "the default item stands out in bold";
  EXPECT_GT(bold.bottom, item.top);
  EXPECT_LE(bold.bottom, item.bottom);
  EXPECT_EQ(below.count, 0) << "the frame's menu-coloured row follows the last item";
}

}  // namespace
