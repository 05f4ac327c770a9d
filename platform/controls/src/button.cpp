// The button control (class Button): push buttons (the default one framed
// in black), check boxes (two- and three-state, automatic or not), radio
// buttons (automatic ones uncheck the others of their group) and group
// boxes. A click, or Space pressed and released while it has the focus,
// tells the parent through WM_COMMAND BN_CLICKED; a disabled button draws
// its text grayed and takes no input. BS_OWNERDRAW buttons are drawn by the
// parent through WM_DRAWITEM.
//
// Known gaps: no images (BM_SETIMAGE keeps nothing), no BS_PUSHLIKE, BS_FLAT
// or BS_MULTILINE drawing, no mnemonics, no hot tracking.
#include <string>

#include "commctrl.h"
#include "controls_internal.h"
#include "standin_win.h"
#include "wingdi.h"
#include "winuser.h"

namespace standin::controls {
namespace {

// ---------------------------------------------------------------- state
struct Button {
  HWND hwnd_ = nullptr;
  HFONT font_ = nullptr;
  UINT check_ = BST_UNCHECKED;  // BST_CHECKED / BST_INDETERMINATE
  bool pushed_ = false;         // drawn pressed (mouse held over it, or Space down)
  bool focused_ = false;
  bool tracking_ = false;  // the left button went down on it and is held
};

Button* state(HWND hwnd) {
  return reinterpret_cast<Button*>(GetWindowLongPtrW(hwnd, 0));
}

LONG_PTR style_of(HWND hwnd) {
  return GetWindowLongPtrW(hwnd, GWL_STYLE);
}

LONG_PTR type_of(HWND hwnd) {
  return style_of(hwnd) & BS_TYPEMASK;
}

bool is_push(LONG_PTR type) {
  return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_PUSHBOX || type == BS_USERBUTTON;
}
bool is_check(LONG_PTR type) {
  return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
}
bool is_radio(LONG_PTR type) {
  return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

// ------------------------------------------------------------ notifications
void notify(HWND hwnd, WORD code) {
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  SendMessageW(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(hwnd)), code),
               reinterpret_cast<LPARAM>(hwnd));
}

void set_pushed(Button& b, bool pushed) {
  if (b.pushed_ == pushed) return;
  b.pushed_ = pushed;
  InvalidateRect(b.hwnd_, nullptr, TRUE);
}

void set_check(Button& b, UINT check) {
  LONG_PTR type = type_of(b.hwnd_);
  if (!is_check(type) && !is_radio(type)) return;
  if (check == BST_INDETERMINATE && type != BS_3STATE && type != BS_AUTO3STATE) check = BST_CHECKED;
  if (b.check_ == check) return;
  b.check_ = check;
  // A checked radio button is the one Tab stops at within its group.
  if (is_radio(type)) {
    LONG_PTR style = style_of(b.hwnd_);
    SetWindowLongPtrW(b.hwnd_, GWL_STYLE, check ? (style | WS_TABSTOP) : (style & ~WS_TABSTOP));
  }
  InvalidateRect(b.hwnd_, nullptr, TRUE);
}

// What a completed click does: automatic buttons change their check first,
// then the parent hears of it.
void click(Button& b) {
  HWND hwnd = b.hwnd_;
  switch (type_of(hwnd)) {
    case BS_AUTOCHECKBOX:
      set_check(b, b.check_ == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
      break;
    case BS_AUTO3STATE:
      set_check(b, b.check_ == BST_UNCHECKED ? BST_CHECKED
                   : b.check_ == BST_CHECKED ? BST_INDETERMINATE
                                             : BST_UNCHECKED);
      break;
    case BS_AUTORADIOBUTTON: {
      HWND parent = GetParent(hwnd);
      if (parent) {
        for (HWND other = GetNextDlgGroupItem(parent, hwnd, FALSE); other && other != hwnd;
             other = GetNextDlgGroupItem(parent, other, FALSE)) {
          if (SendMessageW(other, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)
            SendMessageW(other, BM_SETCHECK, BST_UNCHECKED, 0);
        }
      }
      set_check(b, BST_CHECKED);
      break;
    }
    default:
      break;
  }
  if (IsWindow(hwnd)) notify(hwnd, BN_CLICKED);
}

// ----------------------------------------------------------------- painting
HBRUSH background(Button& b, HDC dc) {
  HWND parent = GetParent(b.hwnd_);
  UINT msg = is_push(type_of(b.hwnd_)) ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC;
  HBRUSH brush = parent ? reinterpret_cast<HBRUSH>(SendMessageW(parent, msg, reinterpret_cast<WPARAM>(dc),
                                                                reinterpret_cast<LPARAM>(b.hwnd_)))
                        : nullptr;
  return brush ? brush : GetSysColorBrush(COLOR_BTNFACE);
}

std::wstring text_of(HWND hwnd) {
  int n = GetWindowTextLengthW(hwnd);
  std::wstring text(static_cast<size_t>(n) + 1, L'\0');
  n = GetWindowTextW(hwnd, text.data(), n + 1);
  text.resize(static_cast<size_t>(n > 0 ? n : 0));
  return text;
}

void draw_text(Button& b, HDC dc, RECT rc, UINT format) {
  std::wstring text = text_of(b.hwnd_);
  if (text.empty()) return;
  SetTextColor(dc, GetSysColor(IsWindowEnabled(b.hwnd_) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  SetBkMode(dc, TRANSPARENT);
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rc, format);
}

void paint_push(Button& b, HDC dc, RECT rc) {
  FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
  if (type_of(b.hwnd_) == BS_DEFPUSHBUTTON) {
    FrameRect(dc, &rc, GetSysColorBrush(COLOR_WINDOWFRAME));
    InflateRect(&rc, -1, -1);
  }
  RECT edge = rc;
  DrawEdge(dc, &edge, b.pushed_ ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
  RECT text = rc;
  if (b.pushed_) OffsetRect(&text, 1, 1);
  draw_text(b, dc, text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  if (b.focused_) {
    RECT focus = rc;
    InflateRect(&focus, -3, -3);
    DrawFocusRect(dc, &focus);
  }
}

// A check box's square or a radio button's circle (drawn square here), with its mark.
void paint_check(Button& b, HDC dc, RECT rc, HBRUSH brush) {
  FillRect(dc, &rc, brush);
  int box = 13;
  RECT mark{rc.left, rc.top + (rc.bottom - rc.top - box) / 2, 0, 0};
  if (style_of(b.hwnd_) & BS_LEFTTEXT) mark.left = rc.right - box;
  mark.right = mark.left + box;
  mark.bottom = mark.top + box;
  FillRect(dc, &mark,
           GetSysColorBrush(b.pushed_ || !IsWindowEnabled(b.hwnd_) ? COLOR_BTNFACE : COLOR_WINDOW));
  FrameRect(dc, &mark, GetSysColorBrush(COLOR_BTNSHADOW));
  if (b.check_ != BST_UNCHECKED) {
    RECT inner = mark;
    InflateRect(&inner, -3, -3);
    FillRect(dc, &inner,
             GetSysColorBrush(b.check_ == BST_INDETERMINATE || !IsWindowEnabled(b.hwnd_) ? COLOR_GRAYTEXT
                                                                                         : COLOR_WINDOWTEXT));
  }
  RECT text = rc;
  if (style_of(b.hwnd_) & BS_LEFTTEXT)
    text.right = mark.left - 4;
  else
    text.left = mark.right + 4;
  draw_text(b, dc, text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  if (b.focused_) DrawFocusRect(dc, &text);
}

void paint_group(Button& b, HDC dc, RECT rc, HBRUSH brush) {
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  RECT frame = rc;
  frame.top += tm.tmHeight / 2;
  FrameRect(dc, &frame, GetSysColorBrush(COLOR_BTNSHADOW));
  std::wstring text = text_of(b.hwnd_);
  if (text.empty()) return;
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  RECT label{rc.left + 8, rc.top, rc.left + 8 + size.cx + 4, rc.top + tm.tmHeight};
  FillRect(dc, &label, brush);
  label.left += 2;
  draw_text(b, dc, label, DT_LEFT | DT_TOP | DT_SINGLELINE);
}

void paint_owner_drawn(Button& b, HDC dc, RECT rc) {
  DRAWITEMSTRUCT dis{};
  dis.CtlType = ODT_BUTTON;
  dis.CtlID = static_cast<UINT>(GetDlgCtrlID(b.hwnd_));
  dis.itemAction = ODA_DRAWENTIRE;
  dis.itemState = (b.pushed_ ? ODS_SELECTED : 0) | (b.focused_ ? ODS_FOCUS : 0) |
                  (IsWindowEnabled(b.hwnd_) ? 0 : ODS_DISABLED);
  dis.hwndItem = b.hwnd_;
  dis.hDC = dc;
  dis.rcItem = rc;
  HWND parent = GetParent(b.hwnd_);
  if (parent) SendMessageW(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

void paint(Button& b, HDC dc) {
  RECT rc;
  GetClientRect(b.hwnd_, &rc);
  HGDIOBJ old = SelectObject(dc, b.font_ ? b.font_ : GetStockObject(DEFAULT_GUI_FONT));
  HBRUSH brush = background(b, dc);
  LONG_PTR type = type_of(b.hwnd_);
  if (type == BS_OWNERDRAW)
    paint_owner_drawn(b, dc, rc);
  else if (type == BS_GROUPBOX)
    paint_group(b, dc, rc, brush);
  else if (is_check(type) || is_radio(type))
    paint_check(b, dc, rc, brush);
  else
    paint_push(b, dc, rc);
  SelectObject(dc, old);
}

// ----------------------------------------------------------------- input
void on_button_down(Button& b) {
  if (type_of(b.hwnd_) == BS_GROUPBOX) return;
  SetFocus(b.hwnd_);
  SetCapture(b.hwnd_);
  b.tracking_ = true;
  set_pushed(b, true);
}

void on_button_up(Button& b, LPARAM lp) {
  if (!b.tracking_) return;
  b.tracking_ = false;
  bool was_pushed = b.pushed_;
  set_pushed(b, false);
  if (GetCapture() == b.hwnd_) ReleaseCapture();
  RECT rc;
  GetClientRect(b.hwnd_, &rc);
  POINT pt{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
  if (was_pushed && PtInRect(&rc, pt)) click(b);
}

LRESULT dlg_code(HWND hwnd) {
  LONG_PTR type = type_of(hwnd);
  if (type == BS_GROUPBOX) return DLGC_STATIC;
  if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
  if (is_push(type)) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
  if (is_radio(type)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
  return DLGC_BUTTON;
}

// ------------------------------------------------------------ window procedure
LRESULT CALLBACK button_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Button* b = state(hwnd);
  if (!b) {
    if (msg != WM_NCCREATE) return DefWindowProcW(hwnd, msg, wp, lp);
    b = new Button;
    b->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(b));
    return DefWindowProcW(hwnd, msg, wp, lp);
  }
  switch (msg) {
    case WM_NCDESTROY:
      SetWindowLongPtrW(hwnd, 0, 0);
      delete b;
      return DefWindowProcW(hwnd, msg, wp, lp);
    case WM_NCHITTEST:
      return type_of(hwnd) == BS_GROUPBOX ? HTTRANSPARENT : HTCLIENT;
    case WM_GETDLGCODE:
      return dlg_code(hwnd);
    case WM_SETTEXT: {
      LRESULT r = DefWindowProcW(hwnd, msg, wp, lp);
      InvalidateRect(hwnd, nullptr, TRUE);
      return r;
    }
    case WM_SETFONT:
      b->font_ = reinterpret_cast<HFONT>(wp);
      if (LOWORD(lp)) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(b->font_);
    case WM_ENABLE:
      if (!wp) {
        b->tracking_ = false;
        set_pushed(*b, false);
      }
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_SETFOCUS:
      b->focused_ = true;
      InvalidateRect(hwnd, nullptr, TRUE);
      if (style_of(hwnd) & BS_NOTIFY) notify(hwnd, BN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      b->focused_ = false;
      b->tracking_ = false;
      set_pushed(*b, false);
      if (GetCapture() == hwnd) ReleaseCapture();
      InvalidateRect(hwnd, nullptr, TRUE);
      if (style_of(hwnd) & BS_NOTIFY) notify(hwnd, BN_KILLFOCUS);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (is_radio(type_of(hwnd)) || (style_of(hwnd) & BS_NOTIFY)) {
        notify(hwnd, BN_DOUBLECLICKED);
        return 0;
      }
      [[fallthrough]];  // elsewhere a double click is a second press
    case WM_LBUTTONDOWN:
      on_button_down(*b);
      return 0;
    case WM_MOUSEMOVE:
      if (b->tracking_) {
        RECT rc;
        GetClientRect(hwnd, &rc);
        POINT pt{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        set_pushed(*b, PtInRect(&rc, pt) != FALSE);
      }
      return 0;
    case WM_LBUTTONUP:
      on_button_up(*b, lp);
      return 0;
    case WM_CAPTURECHANGED:
      if (b->tracking_ && reinterpret_cast<HWND>(lp) != hwnd) {
        b->tracking_ = false;
        set_pushed(*b, false);
      }
      return 0;
    case WM_KEYDOWN:
      if (wp == VK_SPACE && !b->tracking_) set_pushed(*b, true);
      return 0;
    case WM_KEYUP:
      if (wp == VK_SPACE && b->pushed_ && !b->tracking_) {
        set_pushed(*b, false);
        click(*b);
      }
      return 0;
    case WM_CHAR:
      return 0;  // Space works through the key messages
    case BM_CLICK:
      if (IsWindowEnabled(hwnd) && type_of(hwnd) != BS_GROUPBOX) click(*b);
      return 0;
    case BM_GETCHECK:
      return b->check_;
    case BM_SETCHECK:
      set_check(*b, static_cast<UINT>(wp));
      return 0;
    case BM_GETSTATE:
      return b->check_ | (b->pushed_ ? BST_PUSHED : 0) | (b->focused_ ? BST_FOCUS : 0);
    case BM_SETSTATE:
      set_pushed(*b, wp != 0);
      return 0;
    case BM_SETSTYLE: {
      LONG_PTR style = style_of(hwnd);
      SetWindowLongPtrW(hwnd, GWL_STYLE, (style & ~0xFFFF) | (static_cast<LONG_PTR>(wp) & 0xFFFF));
      if (lp) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case BM_GETIMAGE:
    case BM_SETIMAGE:
      return 0;
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT fills the whole button
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (dc) paint(*b, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    default:
      return DefWindowProcW(hwnd, msg, wp, lp);
  }
}

bool register_button_class() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.style = CS_GLOBALCLASS | CS_DBLCLKS | CS_PARENTDC;
  wc.lpfnWndProc = button_proc;
  wc.cbWndExtra = sizeof(Button*);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = WC_BUTTONW;
  if (RegisterClassExW(&wc)) return true;
  return GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

const bool g_registered_at_load [[maybe_unused]] =
    register_class_on_demand(WC_BUTTONW, register_button_class);

}  // namespace
}  // namespace standin::controls
