// The default window procedure: the behaviour every window has unless its
// own procedure handles a message.
//
// Keyboard context menus: Shift+F10 gives WM_CONTEXTMENU when its (system)
// key goes down, the menu key when it is released; both with lParam -1.
#include "wm_internal.h"

namespace standin {
namespace {

// The last system key pressed on this thread, to tell Alt or F10 pressed
// alone from one used with another key.
WORD& last_system_key() {
  thread_local WORD vk = 0;
  return vk;
}

bool key_down(int vk) {
  return (GetKeyState(vk) & 0x8000) != 0;
}

HWND parent_of_child(HWND hwnd) {
  if (!(GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD)) return nullptr;
  return GetParent(hwnd);
}

LRESULT erase_background(HWND hwnd, HDC dc) {
  HBRUSH brush = reinterpret_cast<HBRUSH>(GetClassLongPtrW(hwnd, GCLP_HBRBACKGROUND));
  if (!brush || !dc) return 0;
  UINT_PTR value = reinterpret_cast<UINT_PTR>(brush);
  if (value <= COLOR_MENUBAR + 1) brush = GetSysColorBrush(static_cast<int>(value) - 1);
  RECT r;
  GetClientRect(hwnd, &r);
  FillRect(dc, &r, brush);
  return 1;
}

void send_help(HWND hwnd) {
  HWND target = GetFocus();
  if (!target) target = hwnd;
  HELPINFO hi{};
  hi.cbSize = sizeof(hi);
  hi.iContextType = HELPINFO_WINDOW;
  hi.iCtrlId = GetDlgCtrlID(target);
  hi.hItemHandle = target;
  hi.dwContextId = GetWindowContextHelpId(target);
  GetCursorPos(&hi.MousePos);
  SendMessageW(target, WM_HELP, 0, reinterpret_cast<LPARAM>(&hi));
}

LRESULT set_cursor(HWND hwnd, WPARAM wp, LPARAM lp) {
  if (HWND parent = parent_of_child(hwnd))
    if (SendMessageW(parent, WM_SETCURSOR, wp, lp)) return TRUE;
  if (reinterpret_cast<HWND>(wp) != hwnd && static_cast<short>(LOWORD(lp)) != HTCLIENT) return FALSE;
  int hit = static_cast<short>(LOWORD(lp));
  UINT mouse = HIWORD(lp);
  if (hit == HTERROR) {
    if (mouse == WM_LBUTTONDOWN || mouse == WM_RBUTTONDOWN || mouse == WM_MBUTTONDOWN) MessageBeep(0);
    return FALSE;
  }
  if (hit == HTCLIENT) {
    // Only the window under the cursor sets its class cursor; a parent asked
    // first on a child's behalf leaves the choice to the child.
    if (reinterpret_cast<HWND>(wp) != hwnd) return FALSE;
    HCURSOR c = reinterpret_cast<HCURSOR>(GetClassLongPtrW(hwnd, GCLP_HCURSOR));
    if (!c) return FALSE;
    SetCursor(c);
    return TRUE;
  }
  LPCWSTR shape = IDC_ARROW;
  switch (hit) {
    case HTLEFT:
    case HTRIGHT:
      shape = IDC_SIZEWE;
      break;
    case HTTOP:
    case HTBOTTOM:
      shape = IDC_SIZENS;
      break;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT:
      shape = IDC_SIZENWSE;
      break;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT:
      shape = IDC_SIZENESW;
      break;
    default:
      break;
  }
  SetCursor(LoadCursorW(nullptr, shape));
  return TRUE;
}

void window_pos_changed(HWND hwnd, const WINDOWPOS* wp) {
  if (!wp) return;
  constexpr UINT kNoClientSize = 0x0800, kNoClientMove = 0x1000;
  RECT client;
  GetClientRect(hwnd, &client);
  if (!(wp->flags & kNoClientMove)) {
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    if (HWND parent = parent_of_child(hwnd)) ScreenToClient(parent, &origin);
    SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
  }
  if (!(wp->flags & kNoClientSize)) {
    WPARAM kind = IsIconic(hwnd) ? SIZE_MINIMIZED : IsZoomed(hwnd) ? SIZE_MAXIMIZED : SIZE_RESTORED;
    SendMessageW(hwnd, WM_SIZE, kind, MAKELPARAM(client.right, client.bottom));
  }
}

}  // namespace
}  // namespace standin

using namespace standin;

extern "C" {

LRESULT WINAPI CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (!proc) return 0;
  return proc(hwnd, msg, wp, lp);
}

LRESULT WINAPI DefWindowProcW(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_NCCREATE: {
      const CREATESTRUCTW* cs = reinterpret_cast<const CREATESTRUCTW*>(lp);
      if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) {
        Lock lock(wm_mutex());
        if (Window* w = window_from_handle(hwnd)) w->text_ = cs->lpszName;
      }
      return TRUE;
    }
    case WM_NCCALCSIZE: {
      Lock lock(wm_mutex());
      Window* w = window_from_handle(hwnd);
      if (!w || !lp) return 0;
      RECT* r = wp ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lp)->rgrc[0] : reinterpret_cast<RECT*>(lp);
      *r = default_client_from_window(w, *r);
      return 0;
    }
    case WM_NCHITTEST: {
      Lock lock(wm_mutex());
      Window* w = window_from_handle(hwnd);
      if (!w) return HTNOWHERE;
      return default_hit_test(w, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
    }
    case WM_SETTEXT: {
      Lock lock(wm_mutex());
      Window* w = window_from_handle(hwnd);
      if (!w) return FALSE;
      w->text_ = lp ? reinterpret_cast<LPCWSTR>(lp) : L"";
      if ((w->style_ & WS_CAPTION) == WS_CAPTION) invalidate_frame(w);  // the caption shows the text
      return TRUE;
    }
    case WM_GETTEXT: {
      Lock lock(wm_mutex());
      Window* w = window_from_handle(hwnd);
      LPWSTR buf = reinterpret_cast<LPWSTR>(lp);
      if (!w || !buf || wp == 0) return 0;
      size_t n = std::min<size_t>(w->text_.size(), wp - 1);
      wmemcpy(buf, w->text_.data(), n);
      buf[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: {
      Lock lock(wm_mutex());
      Window* w = window_from_handle(hwnd);
      return w ? static_cast<LRESULT>(w->text_.size()) : 0;
    }
    case WM_ERASEBKGND:
    case WM_ICONERASEBKGND:
      return erase_background(hwnd, reinterpret_cast<HDC>(wp));
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_SETCURSOR:
      return set_cursor(hwnd, wp, lp);
    case WM_MOUSEACTIVATE:
      if (HWND parent = parent_of_child(hwnd)) {
        LRESULT r = SendMessageW(parent, WM_MOUSEACTIVATE, wp, lp);
        if (r) return r;
      }
      return MA_ACTIVATE;
    case WM_ACTIVATE:
      if (LOWORD(wp) != WA_INACTIVE && !IsIconic(hwnd)) SetFocus(hwnd);
      return 0;
    case WM_NCACTIVATE: {
      // The caption takes the active or inactive look at once; lParam -1 keeps the frame as it is.
      bool draw;
      {
        Lock lock(wm_mutex());
        Window* w = window_from_handle(hwnd);
        if (!w) return TRUE;
        w->nc_active_ = wp != FALSE;
        draw = lp != -1 && draws_nonclient(w) && visible_chain(w);
      }
      if (draw) paint_nonclient(hwnd);
      return TRUE;
    }
    case WM_NCPAINT:
      paint_nonclient(hwnd);
      return 0;
    case WM_WINDOWPOSCHANGED:
      window_pos_changed(hwnd, reinterpret_cast<const WINDOWPOS*>(lp));
      return 0;
    case WM_SETREDRAW: {
      Lock lock(wm_mutex());
      Window* w = window_from_handle(hwnd);
      if (w) w->redraw_off_ = wp == FALSE;
      return 0;
    }
    case WM_CANCELMODE:
      cancel_menu_loops_of(hwnd);
      if (GetCapture() == hwnd) ReleaseCapture();
      return 0;
    case WM_RBUTTONUP: {
      POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      ClientToScreen(hwnd, &p);
      SendMessageW(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(p.x, p.y));
      return 0;
    }
    case WM_NCRBUTTONUP:
      SendMessageW(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), lp);
      return 0;
    case WM_CONTEXTMENU:
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
      if (HWND parent = parent_of_child(hwnd)) return SendMessageW(parent, msg, wp, lp);
      return 0;
    case WM_HELP: {
      HWND up = parent_of_child(hwnd);
      if (!up) up = GetWindow(hwnd, GW_OWNER);
      if (up) return SendMessageW(up, WM_HELP, wp, lp);
      return 0;
    }
    case WM_KEYDOWN:
      last_system_key() = 0;
      if (wp == VK_F1 && !key_down(VK_SHIFT) && !key_down(VK_CONTROL)) send_help(hwnd);
      return 0;
    case WM_SYSKEYDOWN:
      last_system_key() = static_cast<WORD>(wp);
      if (wp == VK_F10 && key_down(VK_SHIFT)) {
        SendMessageW(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), static_cast<LPARAM>(-1));
      } else if (wp == VK_F4 && (HIWORD(lp) & KF_ALTDOWN)) {
        HWND root = GetAncestor(hwnd, GA_ROOT);
        if (root) SendMessageW(root, WM_SYSCOMMAND, SC_CLOSE, 0);
      }
      return 0;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      if (wp == VK_APPS)
        SendMessageW(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), static_cast<LPARAM>(-1));
      // F10 or Alt pressed and released alone enters the menu bar.
      if (msg == WM_SYSKEYUP && (wp == VK_F10 || wp == VK_MENU) && last_system_key() == wp &&
          !key_down(VK_SHIFT) && !key_down(VK_CONTROL)) {
        last_system_key() = 0;
        if (HWND root = GetAncestor(hwnd, GA_ROOT)) SendMessageW(root, WM_SYSCOMMAND, SC_KEYMENU, 0);
      }
      return 0;
    case WM_SYSCHAR:
      // Alt with a character: the menu bar's item with that mnemonic.
      if ((HIWORD(lp) & KF_ALTDOWN) && wp != VK_ESCAPE)
        if (HWND root = GetAncestor(hwnd, GA_ROOT)) SendMessageW(root, WM_SYSCOMMAND, SC_KEYMENU, wp);
      return 0;
    case WM_NCLBUTTONDOWN:
      if (wp == HTMENU) SendMessageW(hwnd, WM_SYSCOMMAND, SC_MOUSEMENU, lp);
      return 0;
    case WM_SYSCOMMAND:
      switch (wp & 0xFFF0) {
        case SC_CLOSE:
          SendMessageW(hwnd, WM_CLOSE, 0, 0);
          break;
        case SC_MINIMIZE:
          ShowWindow(hwnd, SW_MINIMIZE);
          break;
        case SC_MAXIMIZE:
          ShowWindow(hwnd, SW_MAXIMIZE);
          break;
        case SC_RESTORE:
          ShowWindow(hwnd, SW_RESTORE);
          break;
        case SC_KEYMENU:
          track_menu_bar(hwnd, static_cast<WCHAR>(lp), nullptr);
          break;
        case SC_MOUSEMENU: {
          POINT at{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
          track_menu_bar(hwnd, 0, &at);
          break;
        }
        default:
          break;
      }
      return 0;
    case WM_QUERYENDSESSION:
    case WM_QUERYOPEN:
      return TRUE;
    case WM_GETICON: {
      Lock lock(wm_mutex());
      Window* w = window_from_handle(hwnd);
      if (!w) return 0;
      return reinterpret_cast<LRESULT>(wp == 0 /* ICON_SMALL */ ? w->icon_small_ : w->icon_big_);
    }
    case WM_SETICON: {
      Lock lock(wm_mutex());
      Window* w = window_from_handle(hwnd);
      if (!w) return 0;
      HICON& slot = wp == 0 ? w->icon_small_ : w->icon_big_;
      HICON old = slot;
      slot = reinterpret_cast<HICON>(lp);
      return reinterpret_cast<LRESULT>(old);
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORSCROLLBAR:
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_3DFACE));
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    default:
      return 0;
  }
}

}  // extern "C"
