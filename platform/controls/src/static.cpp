// The static control (class Static): a text left, centred or right in its
// rectangle, with '&' mnemonics underlined unless SS_NOPREFIX, or an icon
// (SS_ICON, STM_SETICON/STM_GETICON). Its parent picks the colours through
// WM_CTLCOLORSTATIC. Without SS_NOTIFY it is transparent to the mouse
// (HTTRANSPARENT), so clicks reach the window below; with it, it tells its
// parent of clicks, double clicks and enabling through WM_COMMAND (STN_).
//
// Known gaps: icons have no pixels in this system, so an icon is kept and
// sized for but not drawn; no bitmaps (SS_BITMAP, STM_SETIMAGE), frames and
// rectangles (SS_BLACKRECT ...) are filled plainly, no SS_OWNERDRAW, no
// ellipses.
#include <string>

#include "commctrl.h"
#include "controls_internal.h"
#include "standin_win.h"
#include "wingdi.h"
#include "winuser.h"

namespace standin::controls {
namespace {

// ---------------------------------------------------------------- state
struct Static {
  HWND hwnd_ = nullptr;
  HFONT font_ = nullptr;
  HICON icon_ = nullptr;
};

Static* state(HWND hwnd) {
  return reinterpret_cast<Static*>(GetWindowLongPtrW(hwnd, 0));
}

LONG_PTR style_of(HWND hwnd) {
  return GetWindowLongPtrW(hwnd, GWL_STYLE);
}

LONG_PTR type_of(HWND hwnd) {
  return style_of(hwnd) & SS_TYPEMASK;
}

// ------------------------------------------------------------ notifications
void notify(HWND hwnd, WORD code) {
  if (!(style_of(hwnd) & SS_NOTIFY)) return;
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  SendMessageW(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(hwnd)), code),
               reinterpret_cast<LPARAM>(hwnd));
}

// ----------------------------------------------------------------- painting
// The text's DrawText format from the control's style.
UINT text_format(LONG_PTR style) {
  UINT format = 0;
  switch (style & SS_TYPEMASK) {
    case SS_CENTER:
      format = DT_CENTER | DT_WORDBREAK;
      break;
    case SS_RIGHT:
      format = DT_RIGHT | DT_WORDBREAK;
      break;
    case SS_SIMPLE:
      format = DT_LEFT | DT_SINGLELINE;
      break;
    case SS_LEFTNOWORDWRAP:
      format = DT_LEFT | DT_EXPANDTABS;
      break;
    default:
      format = DT_LEFT | DT_WORDBREAK | DT_EXPANDTABS;
      break;
  }
  if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
  if (style & SS_CENTERIMAGE) format |= DT_VCENTER | DT_SINGLELINE;
  return format;
}

bool is_text(LONG_PTR type) {
  return type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT || type == SS_SIMPLE ||
         type == SS_LEFTNOWORDWRAP;
}

void paint(Static& s, HDC dc) {
  RECT c;
  GetClientRect(s.hwnd_, &c);
  LONG_PTR type = type_of(s.hwnd_);
  // The parent answers the brush and may set the text colours in the DC.
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  HBRUSH brush = nullptr;
  if (HWND parent = GetParent(s.hwnd_))
    brush = reinterpret_cast<HBRUSH>(SendMessageW(parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                                  reinterpret_cast<LPARAM>(s.hwnd_)));
  if (!brush) brush = GetSysColorBrush(COLOR_BTNFACE);
  switch (type) {
    case SS_BLACKRECT:
    case SS_BLACKFRAME:
      FillRect(dc, &c, GetSysColorBrush(COLOR_WINDOWFRAME));
      return;
    case SS_GRAYRECT:
    case SS_GRAYFRAME:
      FillRect(dc, &c, GetSysColorBrush(COLOR_BTNSHADOW));
      return;
    case SS_WHITERECT:
    case SS_WHITEFRAME:
      FillRect(dc, &c, GetSysColorBrush(COLOR_WINDOW));
      return;
    default:
      break;
  }
  FillRect(dc, &c, brush);
  if (!is_text(type)) return;
  int n = GetWindowTextLengthW(s.hwnd_);
  std::wstring text(static_cast<size_t>(n) + 1, L'\0');
  n = GetWindowTextW(s.hwnd_, text.data(), n + 1);
  text.resize(static_cast<size_t>(n));
  if (text.empty()) return;
  HGDIOBJ old = SelectObject(dc, s.font_ ? s.font_ : GetStockObject(DEFAULT_GUI_FONT));
  if (!IsWindowEnabled(s.hwnd_)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  SetBkMode(dc, TRANSPARENT);
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &c, text_format(style_of(s.hwnd_)));
  SelectObject(dc, old);
}

// ------------------------------------------------------------------ get/set
// Keeps a new icon and sizes the control to it; gives the previous one.
HICON set_icon(Static& s, HICON icon) {
  HICON old = s.icon_;
  s.icon_ = icon;
  if (icon && !(style_of(s.hwnd_) & (SS_CENTERIMAGE | SS_REALSIZEIMAGE)))
    SetWindowPos(s.hwnd_, nullptr, 0, 0, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(s.hwnd_, nullptr, TRUE);
  return old;
}

// ------------------------------------------------------------ window procedure
LRESULT CALLBACK static_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Static* s = state(hwnd);
  if (!s) {
    if (msg != WM_NCCREATE) return DefWindowProcW(hwnd, msg, wp, lp);
    s = new Static;
    s->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(s));
    // An icon control's window text names its icon, not a text to show.
    const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lp);
    if (cs && (cs->style & SS_TYPEMASK) == SS_ICON) {
      if (cs->lpszName) s->icon_ = LoadIconW(cs->hInstance, cs->lpszName);
      CREATESTRUCTW copy = *cs;
      copy.lpszName = nullptr;
      return DefWindowProcW(hwnd, msg, wp, reinterpret_cast<LPARAM>(&copy));
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
  }
  switch (msg) {
    case WM_NCDESTROY:
      SetWindowLongPtrW(hwnd, 0, 0);
      delete s;
      return DefWindowProcW(hwnd, msg, wp, lp);
    case WM_NCHITTEST:
      return (style_of(hwnd) & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case WM_SETTEXT: {
      LRESULT r = DefWindowProcW(hwnd, msg, wp, lp);
      InvalidateRect(hwnd, nullptr, TRUE);
      return r;
    }
    case WM_SETFONT:
      s->font_ = reinterpret_cast<HFONT>(wp);
      InvalidateRect(hwnd, nullptr, TRUE);
      if (LOWORD(lp)) UpdateWindow(hwnd);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(s->font_);
    case STM_SETICON:
      return reinterpret_cast<LRESULT>(set_icon(*s, reinterpret_cast<HICON>(wp)));
    case STM_GETICON:
      return reinterpret_cast<LRESULT>(s->icon_);
    case WM_LBUTTONDOWN:
      notify(hwnd, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
      notify(hwnd, STN_DBLCLK);
      return 0;
    case WM_ENABLE:
      notify(hwnd, wp ? STN_ENABLE : STN_DISABLE);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT fills the whole control
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (dc) paint(*s, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    default:
      return DefWindowProcW(hwnd, msg, wp, lp);
  }
}

bool register_static_class() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.style = CS_GLOBALCLASS | CS_DBLCLKS | CS_PARENTDC;
  wc.lpfnWndProc = static_proc;
  wc.cbWndExtra = sizeof(Static*);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = WC_STATICW;
  if (RegisterClassExW(&wc)) return true;
  return GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

const bool g_registered_at_load [[maybe_unused]] =
    register_class_on_demand(WC_STATICW, register_static_class);

}  // namespace
}  // namespace standin::controls
