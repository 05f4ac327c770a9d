// The default drawing of a window's non-client area (WM_NCPAINT and WM_NCACTIVATE in
// DefWindowProcW): the border its style asks for, the caption with the window's text in the active
// or inactive look and its close button, the client edge, and the menu bar.
//
// Known gaps: no caption icon, no minimize or maximize buttons, scroll bars are not drawn.
#include "wm_internal.h"

namespace standin {
namespace {

void fill(HDC dc, const RECT& r, int color) {
  FillRect(dc, &r, GetSysColorBrush(color));
}

// Fills what lies between `outer` and `inner`.
void fill_ring(HDC dc, const RECT& outer, const RECT& inner, int color) {
  fill(dc, RECT{outer.left, outer.top, outer.right, inner.top}, color);
  fill(dc, RECT{outer.left, inner.bottom, outer.right, outer.bottom}, color);
  fill(dc, RECT{outer.left, inner.top, inner.left, inner.bottom}, color);
  fill(dc, RECT{inner.right, inner.top, outer.right, inner.bottom}, color);
}

// A raised button face with a cross, as the close box of a caption.
void draw_close_button(HDC dc, RECT box) {
  fill(dc, box, COLOR_BTNFACE);
  DrawEdge(dc, &box, EDGE_RAISED, BF_RECT | BF_ADJUST);
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
  HGDIOBJ old = SelectObject(dc, pen);
  const int m = (box.right - box.left) / 4;
  for (int d = 0; d < 2; ++d) {
    MoveToEx(dc, box.left + m + d, box.top + m, nullptr);
    LineTo(dc, box.right - m + d, box.bottom - m);
    MoveToEx(dc, box.right - m - 1 + d, box.top + m, nullptr);
    LineTo(dc, box.left + m - 1 + d, box.bottom - m);
  }
  SelectObject(dc, old);
  DeleteObject(pen);
}

void draw_caption(HDC dc, const RECT& bar, const std::wstring& text, bool active, bool close_box) {
  fill(dc, bar, active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
  const int height = bar.bottom - bar.top;
  RECT place{bar.left + 4, bar.top, bar.right - 2, bar.bottom};
  if (close_box) {
    draw_close_button(dc, RECT{bar.right - height + 2, bar.top + 2, bar.right - 2, bar.bottom - 2});
    place.right = bar.right - height;
  }
  NONCLIENTMETRICSW metrics = nonclient_metrics();
  HFONT font = CreateFontIndirectW(&metrics.lfCaptionFont);
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &place,
            DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  SelectObject(dc, old);
  DeleteObject(font);
}

}  // namespace

void paint_nonclient(HWND hwnd) {
  DWORD style, ex;
  RECT client;
  int width, height;
  std::wstring text;
  bool active, menu;
  {
    Lock lock(wm_mutex());
    Window* w = window_from_handle(hwnd);
    if (!w || !draws_nonclient(w) || !visible_chain(w)) return;
    style = w->style_;
    ex = w->ex_style_;
    client = w->client_;
    width = w->rect_.right - w->rect_.left;
    height = w->rect_.bottom - w->rect_.top;
    text = w->text_;
    active = w->nc_active_;
    menu = menu_bar_height(w) > 0;
  }
  HDC dc = GetWindowDC(hwnd);
  if (!dc) return;
  const RECT whole{0, 0, width, height};
  FrameMetrics m = frame_metrics(style & ~(WS_VSCROLL | WS_HSCROLL), ex);
  const int edge = ((ex & WS_EX_CLIENTEDGE) ? GetSystemMetrics(SM_CXEDGE) : 0) +
                   ((ex & WS_EX_STATICEDGE) ? GetSystemMetrics(SM_CXBORDER) : 0);
  const int border = m.left - edge;
  const int caption = m.top - m.left;
  RECT inside = whole;
  InflateRect(&inside, -border, -border);

  // The border: a raised edge around a dialog or sizing frame, a plain line around a thin border.
  if ((style & (WS_THICKFRAME | WS_DLGFRAME)) || (ex & WS_EX_DLGMODALFRAME)) {
    RECT r = whole;
    DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
    int color = (style & WS_THICKFRAME) ? (active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER) : COLOR_3DFACE;
    if (r.left < inside.left) fill_ring(dc, r, inside, color);
  } else if (style & WS_BORDER) {
    fill_ring(dc, whole, inside, COLOR_WINDOWFRAME);
  }
  if (caption > 0)
    draw_caption(dc, RECT{inside.left, inside.top, inside.right, inside.top + caption}, text, active,
                 (style & WS_SYSMENU) != 0);
  if (menu) draw_menu_bar(hwnd, dc);
  if (edge > 0) {
    // The sunken edge goes around the client area and its scroll bars.
    RECT r{client.left - edge, client.top - edge, client.right + edge, client.bottom + edge};
    if (style & WS_VSCROLL) r.right += GetSystemMetrics(SM_CXVSCROLL);
    if (style & WS_HSCROLL) r.bottom += GetSystemMetrics(SM_CYHSCROLL);
    DrawEdge(dc, &r, (ex & WS_EX_CLIENTEDGE) ? EDGE_SUNKEN : BDR_SUNKENOUTER, BF_RECT);
  }
  ReleaseDC(hwnd, dc);
}

}  // namespace standin
