// The status bar control: docking, parts and their texts, simple mode,
// painting and notifications, all through its messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commctrl.h"
#include "standin_gdi.h"
#include "standin_win.h"
#include "windows.h"

namespace {

struct Seen {
  std::vector<UINT> notify_codes;
  std::vector<DWORD_PTR> notify_items;
  std::vector<DRAWITEMSTRUCT> draw_items;
};
Seen g_seen;

LRESULT CALLBACK host_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NOTIFY) {
    const auto* hdr = reinterpret_cast<const NMHDR*>(lp);
    g_seen.notify_codes.push_back(hdr->code);
    if (hdr->code == NM_CLICK || hdr->code == NM_RCLICK)
      g_seen.notify_items.push_back(reinterpret_cast<const NMMOUSE*>(lp)->dwItemSpec);
    return 0;
  }
  if (msg == WM_DRAWITEM) {
    g_seen.draw_items.push_back(*reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
    return TRUE;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

class StatusBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    standin::reset_desktop();
    g_seen = Seen{};
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = host_proc;
    wc.lpszClassName = L"StatusBarTestHost";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    RegisterClassExW(&wc);
    host_ = CreateWindowExW(0, L"StatusBarTestHost", L"host", WS_POPUP | WS_VISIBLE, 50, 40, 400, 300,
                            nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(host_, nullptr);
  }
  void TearDown() override { standin::reset_desktop(); }

  HWND create(DWORD style = 0, LPCWSTR text = L"Ready") {
    return CreateWindowExW(0, STATUSCLASSNAMEW, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, host_,
                           reinterpret_cast<HMENU>(static_cast<UINT_PTR>(77)), nullptr, nullptr);
  }
  RECT in_host(HWND bar) {
    RECT r;
    GetWindowRect(bar, &r);
    MapWindowPoints(nullptr, host_, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  std::wstring text(HWND bar, int part) {
    LRESULT info = SendMessageW(bar, SB_GETTEXTLENGTHW, static_cast<WPARAM>(part), 0);
    std::wstring s(LOWORD(info), L'\0');
    std::vector<wchar_t> buf(LOWORD(info) + 1u);
    SendMessageW(bar, SB_GETTEXTW, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(buf.data()));
    return std::wstring(buf.data());
  }
  int font_height() {
    HDC dc = GetDC(host_);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(host_, dc);
    return tm.tmHeight;
  }
  // Pixels in a client rectangle of the bar that are not the face colour.
  int ink_in(HWND bar, RECT r) {
    POINT o{0, 0};
    ClientToScreen(bar, &o);
    uint32_t face = GetSysColor(COLOR_BTNFACE);
    uint32_t face_px = (GetRValue(face) << 16) | (GetGValue(face) << 8) | GetBValue(face);
    uint32_t shadow = GetSysColor(COLOR_BTNSHADOW), light = GetSysColor(COLOR_BTNHIGHLIGHT);
    uint32_t shadow_px = (GetRValue(shadow) << 16) | (GetGValue(shadow) << 8) | GetBValue(shadow);
    uint32_t light_px = (GetRValue(light) << 16) | (GetGValue(light) << 8) | GetBValue(light);
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        uint32_t p = standin::screen_pixel(o.x + x, o.y + y);
        n += p != face_px && p != shadow_px && p != light_px;
      }
    return n;
  }
  HWND host_ = nullptr;
};

}  // namespace

TEST_F(StatusBarTest, ClassIsRegisteredWhenTheLibraryLoads) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  EXPECT_TRUE(GetClassInfoExW(nullptr, STATUSCLASSNAMEW, &wc));
  INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_BAR_CLASSES};
  EXPECT_TRUE(InitCommonControlsEx(&icc));
  EXPECT_TRUE(InitCommonControlsEx(&icc)) << "initialising twice is harmless";
  INITCOMMONCONTROLSEX bad{0, ICC_BAR_CLASSES};
  EXPECT_FALSE(InitCommonControlsEx(&bad));
}

TEST_F(StatusBarTest, DocksToTheParentsBottomAndFollowsItsSize) {
  HWND bar = create();
  ASSERT_NE(bar, nullptr);
  RECT r = in_host(bar);
  RECT client;
  GetClientRect(host_, &client);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.right, client.right);
  EXPECT_EQ(r.bottom, client.bottom);
  int height = r.bottom - r.top;
  EXPECT_GT(height, font_height());
  EXPECT_LT(height, 2 * font_height());
  SetWindowPos(host_, nullptr, 0, 0, 500, 200, SWP_NOMOVE | SWP_NOZORDER);
  SendMessageW(bar, WM_SIZE, 0, 0);
  r = in_host(bar);
  EXPECT_EQ(r.right, 500);
  EXPECT_EQ(r.bottom, 200);
  EXPECT_EQ(r.bottom - r.top, height);
}

TEST_F(StatusBarTest, HeightFollowsTheFontAndTheMinimumHeight) {
  HWND bar = create();
  int height = in_host(bar).bottom - in_host(bar).top;
  LOGFONTW lf{};
  lf.lfHeight = -30;
  HFONT big = CreateFontIndirectW(&lf);
  SendMessageW(bar, WM_SETFONT, reinterpret_cast<WPARAM>(big), FALSE);
  EXPECT_EQ(SendMessageW(bar, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(big));
  SendMessageW(bar, WM_SIZE, 0, 0);
  int big_height = in_host(bar).bottom - in_host(bar).top;
  EXPECT_GT(big_height, height + 15);
  SendMessageW(bar, WM_SETFONT, 0, FALSE);
  SendMessageW(bar, SB_SETMINHEIGHT, 60, 0);
  SendMessageW(bar, WM_SIZE, 0, 0);
  EXPECT_GT(in_host(bar).bottom - in_host(bar).top, 60);
  DestroyWindow(bar);
  DeleteObject(big);
}

TEST_F(StatusBarTest, NoResizeStyleKeepsTheGivenGeometry) {
  HWND bar =
      CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE | CCS_NORESIZE | CCS_NOPARENTALIGN, 10,
                      20, 150, 30, host_, nullptr, nullptr, nullptr);
  SendMessageW(bar, WM_SIZE, 0, 0);
  RECT r = in_host(bar);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 20);
  EXPECT_EQ(r.right, 160);
  EXPECT_EQ(r.bottom, 50);
}

TEST_F(StatusBarTest, PartsKeepTheirTextsAndTypes) {
  HWND bar = create();
  EXPECT_EQ(text(bar, 0), L"Ready") << "the window text starts part 0";
  int edges[] = {100, 200, -1};
  ASSERT_TRUE(SendMessageW(bar, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(edges)));
  EXPECT_TRUE(SendMessageW(bar, SB_SETTEXTW, 1 | SBT_POPOUT, reinterpret_cast<LPARAM>(L"CAPS")));
  EXPECT_TRUE(SendMessageW(bar, SB_SETTEXTW, 2, reinterpret_cast<LPARAM>(L"NUM")));
  EXPECT_FALSE(SendMessageW(bar, SB_SETTEXTW, 3, reinterpret_cast<LPARAM>(L"none")));
  EXPECT_EQ(text(bar, 0), L"Ready");
  EXPECT_EQ(text(bar, 1), L"CAPS");
  LRESULT info = SendMessageW(bar, SB_GETTEXTLENGTHW, 1, 0);
  EXPECT_EQ(LOWORD(info), 4);
  EXPECT_EQ(HIWORD(info), SBT_POPOUT);
  int back[3] = {};
  EXPECT_EQ(SendMessageW(bar, SB_GETPARTS, 3, reinterpret_cast<LPARAM>(back)), 3);
  EXPECT_EQ(back[1], 200);
  EXPECT_EQ(back[2], -1);
  int fewer[] = {150, -1};
  SendMessageW(bar, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(fewer));
  EXPECT_EQ(SendMessageW(bar, SB_GETPARTS, 0, 0), 2);
  EXPECT_EQ(text(bar, 1), L"CAPS") << "texts of remaining parts stay";
  SetWindowTextW(bar, L"Copying...");
  EXPECT_EQ(text(bar, 0), L"Copying...");
  wchar_t buf[32];
  GetWindowTextW(bar, buf, 32);
  EXPECT_EQ(std::wstring(buf), L"Copying...");
}

TEST_F(StatusBarTest, PartRectanglesFollowTheEdges) {
  HWND bar = create();
  int edges[] = {120, -1};
  SendMessageW(bar, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(edges));
  int borders[3] = {};
  ASSERT_TRUE(SendMessageW(bar, SB_GETBORDERS, 0, reinterpret_cast<LPARAM>(borders)));
  RECT p0, p1, client;
  ASSERT_TRUE(SendMessageW(bar, SB_GETRECT, 0, reinterpret_cast<LPARAM>(&p0)));
  ASSERT_TRUE(SendMessageW(bar, SB_GETRECT, 1, reinterpret_cast<LPARAM>(&p1)));
  EXPECT_FALSE(SendMessageW(bar, SB_GETRECT, 2, reinterpret_cast<LPARAM>(&p1)));
  GetClientRect(bar, &client);
  EXPECT_EQ(p0.right, 120);
  EXPECT_EQ(p1.left, 120 + borders[2]);
  EXPECT_EQ(p1.right, client.right - borders[0]);
  EXPECT_EQ(p0.top, borders[1]);
  EXPECT_EQ(p0.bottom, client.bottom);
}

TEST_F(StatusBarTest, PaintsEachPartsTextInsideItsRectangle) {
  HWND bar = create(0, L"");
  int edges[] = {150, -1};
  SendMessageW(bar, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(edges));
  SendMessageW(bar, SB_SETTEXTW, 1, reinterpret_cast<LPARAM>(L"Line 12"));
  UpdateWindow(bar);
  RECT p0, p1;
  SendMessageW(bar, SB_GETRECT, 0, reinterpret_cast<LPARAM>(&p0));
  SendMessageW(bar, SB_GETRECT, 1, reinterpret_cast<LPARAM>(&p1));
  EXPECT_EQ(ink_in(bar, p0), 0) << "an empty part shows only its face and edge";
  EXPECT_GT(ink_in(bar, p1), 20);
  // The sunken edge: shadow on the top-left.
  POINT o{p1.left, p1.top};
  ClientToScreen(bar, &o);
  COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
  EXPECT_EQ(standin::screen_pixel(o.x + 5, o.y),
            static_cast<DWORD>((GetRValue(shadow) << 16) | (GetGValue(shadow) << 8) | GetBValue(shadow)));
  SendMessageW(bar, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(L"Now here"));
  UpdateWindow(bar);
  EXPECT_GT(ink_in(bar, p0), 20);
}

TEST_F(StatusBarTest, SimpleModeShowsItsOwnText) {
  HWND bar = create();
  int edges[] = {100, -1};
  SendMessageW(bar, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(edges));
  SendMessageW(bar, SB_SETTEXTW, SB_SIMPLEID, reinterpret_cast<LPARAM>(L"Menu help"));
  EXPECT_FALSE(SendMessageW(bar, SB_ISSIMPLE, 0, 0));
  SendMessageW(bar, SB_SIMPLE, TRUE, 0);
  EXPECT_TRUE(SendMessageW(bar, SB_ISSIMPLE, 0, 0));
  ASSERT_EQ(g_seen.notify_codes.size(), 1u);
  EXPECT_EQ(g_seen.notify_codes[0], static_cast<UINT>(SBN_SIMPLEMODECHANGE));
  EXPECT_EQ(text(bar, SB_SIMPLEID), L"Menu help");
  EXPECT_EQ(text(bar, 0), L"Ready") << "the parts keep their texts";
  RECT r, client;
  SendMessageW(bar, SB_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
  GetClientRect(bar, &client);
  EXPECT_GT(r.right, 300) << "one part across the bar";
  UpdateWindow(bar);
  EXPECT_GT(ink_in(bar, RECT{0, 0, 100, client.bottom}), 20);
  SendMessageW(bar, SB_SIMPLE, FALSE, 0);
  EXPECT_EQ(g_seen.notify_codes.size(), 2u);
}

TEST_F(StatusBarTest, OwnerDrawnPartsAreDrawnByTheParent) {
  HWND bar = create();
  int edges[] = {100, -1};
  SendMessageW(bar, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(edges));
  SendMessageW(bar, SB_SETTEXTW, 1 | SBT_OWNERDRAW, 0x1234);
  EXPECT_EQ(SendMessageW(bar, SB_GETTEXTW, 1, 0), 0x1234);
  InvalidateRect(bar, nullptr, TRUE);
  UpdateWindow(bar);
  ASSERT_EQ(g_seen.draw_items.size(), 1u);
  EXPECT_EQ(g_seen.draw_items[0].itemID, 1u);
  EXPECT_EQ(g_seen.draw_items[0].itemData, 0x1234u);
  EXPECT_EQ(g_seen.draw_items[0].CtlID, 77u);
  EXPECT_GE(g_seen.draw_items[0].rcItem.left, 100);
}

TEST_F(StatusBarTest, ClicksNameThePartUnderTheMouse) {
  HWND bar = create();
  int edges[] = {100, -1};
  SendMessageW(bar, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(edges));
  SendMessageW(bar, WM_LBUTTONUP, 0, MAKELPARAM(150, 5));
  SendMessageW(bar, WM_RBUTTONUP, 0, MAKELPARAM(20, 5));
  ASSERT_EQ(g_seen.notify_items.size(), 2u);
  EXPECT_EQ(g_seen.notify_codes[0], static_cast<UINT>(NM_CLICK));
  EXPECT_EQ(g_seen.notify_items[0], 1u);
  EXPECT_EQ(g_seen.notify_codes[1], static_cast<UINT>(NM_RCLICK));
  EXPECT_EQ(g_seen.notify_items[1], 0u);
}

TEST_F(StatusBarTest, SizeGripAnswersTheHitTest) {
  HWND bar = create(SBARS_SIZEGRIP);
  RECT client;
  GetClientRect(bar, &client);
  POINT corner{client.right - 2, client.bottom - 2}, middle{10, 5};
  ClientToScreen(bar, &corner);
  ClientToScreen(bar, &middle);
  EXPECT_EQ(SendMessageW(bar, WM_NCHITTEST, 0, MAKELPARAM(corner.x, corner.y)), HTBOTTOMRIGHT);
  EXPECT_EQ(SendMessageW(bar, WM_NCHITTEST, 0, MAKELPARAM(middle.x, middle.y)), HTCLIENT);
}

TEST_F(StatusBarTest, CreateStatusWindowMakesADockedBar) {
  HWND bar = CreateStatusWindowW(WS_CHILD | WS_VISIBLE, L"Hello", host_, 5);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(GetDlgCtrlID(bar), 5);
  EXPECT_EQ(text(bar, 0), L"Hello");
  RECT client;
  GetClientRect(host_, &client);
  EXPECT_EQ(in_host(bar).bottom, client.bottom);
}

namespace {

// The bar's client pixels as they are on the screen.
std::vector<uint32_t> bar_pixels(HWND bar) {
  RECT c;
  GetClientRect(bar, &c);
  POINT o{0, 0};
  ClientToScreen(bar, &o);
  std::vector<uint32_t> px;
  for (int y = 0; y < c.bottom; ++y)
    for (int x = 0; x < c.right; ++x) px.push_back(standin::screen_pixel(o.x + x, o.y + y));
  return px;
}

// What a whole repaint of the bar shows.
std::vector<uint32_t> repainted(HWND bar) {
  InvalidateRect(bar, nullptr, TRUE);
  UpdateWindow(bar);
  return bar_pixels(bar);
}

}  // namespace

// A new text repaints only inside its own part, and leaves exactly what a whole repaint would: the old
// text gone whether it was longer, split by tabs or in another drawing style.
TEST_F(StatusBarTest, NewTextsRepaintTheirPartAsAWholeRepaintWould) {
  HWND bar = create(0, L"");
  int edges[] = {220, -1};
  SendMessageW(bar, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(edges));
  SendMessageW(bar, SB_SETTEXTW, 1, reinterpret_cast<LPARAM>(L"Line 12"));
  UpdateWindow(bar);
  RECT p0, p1;
  SendMessageW(bar, SB_GETRECT, 0, reinterpret_cast<LPARAM>(&p0));
  SendMessageW(bar, SB_GETRECT, 1, reinterpret_cast<LPARAM>(&p1));
  struct Step {
    WPARAM type;
    LPCWSTR text;
  };
  const Step steps[] = {
      {0, L"Move \u00ABPump 1\u00BB after \u00ABValve 7\u00BB"},
      {0, L"Move \u00ABPump 1\u00BB before \u00ABValve 8\u00BB"},
      {0, L"Move \u00ABPump 1\u00BB before \u00ABValve 8\u00BB and a tail too long for the part"},
      {0, L"Move \u00ABPump 1\u00BB before \u00ABValve 9\u00BB and a tail too long for the part"},
      {0, L"Move \u00ABPump 1\u00BB"},
      {0, L"Move \u00ABPump 1\u00BB into \u00ABjjj\u00BB"},
      {0, L"Copy"},
      {0, L"Left\tMiddle\tRight"},
      {0, L"Plain again"},
      {SBT_POPOUT, L"Raised"},
      {SBT_NOTABPARSING, L"Tabs\tkept"},
      {0, L""}};
  for (const Step& step : steps) {
    SendMessageW(bar, SB_SETTEXTW, 0 | step.type, reinterpret_cast<LPARAM>(step.text));
    RECT update{};
    if (GetUpdateRect(bar, &update, FALSE)) {
      RECT outside;
      EXPECT_TRUE(IntersectRect(&outside, &update, &p0)) << "the changed part";
      EXPECT_LE(update.right, p0.right) << "part 1 keeps its pixels";
    }
    UpdateWindow(bar);
    const std::vector<uint32_t> shown = bar_pixels(bar);
    EXPECT_EQ(shown, repainted(bar)) << "after \"" << std::string(step.text, step.text + wcslen(step.text))
                                     << "\"";
  }
  // A text cut short with dots, then the longest start of it that fits: the dots stood where the
  // shorter text still has letters.
  const std::wstring longer = L"Move the pump from its area into the other area of the plant and on";
  HDC dc = GetDC(bar);
  HGDIOBJ old_font = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  size_t fits = longer.size();
  SIZE extent{};
  for (; fits > 0; --fits) {
    GetTextExtentPoint32W(dc, longer.c_str(), static_cast<int>(fits), &extent);
    if (extent.cx <= p0.right - p0.left - 6) break;
  }
  SelectObject(dc, old_font);
  ReleaseDC(bar, dc);
  ASSERT_LT(fits, longer.size());
  SendMessageW(bar, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(longer.c_str()));
  UpdateWindow(bar);
  SendMessageW(bar, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(longer.substr(0, fits).c_str()));
  UpdateWindow(bar);
  const std::vector<uint32_t> cut = bar_pixels(bar);
  EXPECT_EQ(cut, repainted(bar));
  // A part hidden by simple mode repaints nothing; the simple text repaints as a whole repaint would.
  SendMessageW(bar, SB_SIMPLE, TRUE, 0);
  UpdateWindow(bar);
  SendMessageW(bar, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(L"Hidden"));
  RECT none{};
  EXPECT_FALSE(GetUpdateRect(bar, &none, FALSE));
  SendMessageW(bar, SB_SETTEXTW, SB_SIMPLEID,
               reinterpret_cast<LPARAM>(L"A long help line over the whole bar"));
  UpdateWindow(bar);
  SendMessageW(bar, SB_SETTEXTW, SB_SIMPLEID, reinterpret_cast<LPARAM>(L"Short"));
  UpdateWindow(bar);
  const std::vector<uint32_t> shown = bar_pixels(bar);
  EXPECT_EQ(shown, repainted(bar));
  EXPECT_GT(ink_in(bar, p0), 10);
}
