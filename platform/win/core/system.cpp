// System metrics and colours, system parameters, and the calls a person
// would see or hear (beeps, message boxes, help), which are logged for tests.
#include <mutex>

#include "standin_gdi.h"
#include "wm_internal.h"

namespace standin {
namespace {

// Answers system metric, colour and parameter queries from fixed values or the current screen
// size. It records beeps, help requests and message boxes in one process-wide Observations object
// for later inspection. A message box asks the installed responder, copied under wm_mutex and
// called without it, or else picks the default button for its type, then appends the call with its
// result. reset_observations empties the records and idle counters, while clear_system_state also
// removes the responder.
struct Observations {
  std::vector<UINT> beeps_;
  std::vector<WinHelpCall> help_;
  std::vector<MessageBoxCall> boxes_;
  MessageBoxResponder responder_;
};

Observations& obs() {
  static Observations o;
  return o;
}

// The platform's default colour scheme.
const COLORREF kSysColors[] = {
    RGB(200, 200, 200),  // COLOR_SCROLLBAR
    RGB(0, 0, 0),        // COLOR_BACKGROUND
    RGB(153, 180, 209),  // COLOR_ACTIVECAPTION
    RGB(191, 205, 219),  // COLOR_INACTIVECAPTION
    RGB(240, 240, 240),  // COLOR_MENU
    RGB(255, 255, 255),  // COLOR_WINDOW
    RGB(100, 100, 100),  // COLOR_WINDOWFRAME
    RGB(0, 0, 0),        // COLOR_MENUTEXT
    RGB(0, 0, 0),        // COLOR_WINDOWTEXT
    RGB(0, 0, 0),        // COLOR_CAPTIONTEXT
    RGB(180, 180, 180),  // COLOR_ACTIVEBORDER
    RGB(244, 247, 252),  // COLOR_INACTIVEBORDER
    RGB(171, 171, 171),  // COLOR_APPWORKSPACE
    RGB(0, 120, 215),    // COLOR_HIGHLIGHT
    RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
    RGB(240, 240, 240),  // COLOR_BTNFACE
    RGB(160, 160, 160),  // COLOR_BTNSHADOW
    RGB(109, 109, 109),  // COLOR_GRAYTEXT
    RGB(0, 0, 0),        // COLOR_BTNTEXT
    RGB(0, 0, 0),        // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
    RGB(105, 105, 105),  // COLOR_3DDKSHADOW
    RGB(227, 227, 227),  // COLOR_3DLIGHT
    RGB(0, 0, 0),        // COLOR_INFOTEXT
    RGB(255, 255, 225),  // COLOR_INFOBK
    RGB(0, 0, 0),        // 25: unused
    RGB(0, 102, 204),    // COLOR_HOTLIGHT
    RGB(185, 209, 234),  // COLOR_GRADIENTACTIVECAPTION
    RGB(215, 228, 242),  // COLOR_GRADIENTINACTIVECAPTION
    RGB(51, 153, 255),   // COLOR_MENUHILIGHT
    RGB(240, 240, 240),  // COLOR_MENUBAR
};

// Rows follow the MB_TYPEMASK values 0 to 6, and columns follow the default-button bits shifted
// down by 8. An unknown type uses row 0, and an index past the row's buttons falls back to the
// first. Example: MB_YESNOCANCEL with MB_DEFBUTTON3 gives IDCANCEL, and MB_OK with MB_DEFBUTTON2
// gives IDOK.
int default_button(UINT type) {
  static const int kButtons[][3] = {
      {IDOK, 0, 0},     {IDOK, IDCANCEL, 0},    {IDABORT, IDRETRY, IDIGNORE},      {IDYES, IDNO, IDCANCEL},
      {IDYES, IDNO, 0}, {IDRETRY, IDCANCEL, 0}, {IDCANCEL, IDTRYAGAIN, IDCONTINUE}};
  UINT kind = type & MB_TYPEMASK;
  if (kind > 6) kind = 0;
  UINT index = (type & MB_DEFMASK) >> 8;
  if (index > 2 || kButtons[kind][index] == 0) index = 0;
  return kButtons[kind][index];
}

}  // namespace

// Returns references into the shared records, which later calls append to.
const std::vector<UINT>& beeps() {
  return obs().beeps_;
}
const std::vector<WinHelpCall>& help_calls() {
  return obs().help_;
}
const std::vector<MessageBoxCall>& message_boxes() {
  return obs().boxes_;
}
// A null responder brings back default-button answers.
void set_message_box_responder(MessageBoxResponder responder) {
  obs().responder_ = std::move(responder);
}

void reset_observations() {
  {
    Lock lock(wm_mutex());
    obs().beeps_.clear();
    obs().help_.clear();
    obs().boxes_.clear();
    // Also zeroes the synthetic Escape counts. The cursor history is cleared after the lock is
    // released.
    reset_idle_state();
  }
  clear_cursor_history();
}

void clear_system_state() {
  reset_observations();
  obs().responder_ = nullptr;
}

}  // namespace standin

using namespace standin;

extern "C" {

int WINAPI GetSystemMetrics(int index) {
  // Metrics sized to the screen follow screen_size() on every call. The virtual screen starts at
  // 0,0 and there is one monitor. Any index not listed gives 0.
  SIZE screen = screen_size();
  switch (index) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN:
    case SM_CXVIRTUALSCREEN:
    case SM_CXMAXIMIZED:
    case SM_CXMAXTRACK:
      return screen.cx;
    case SM_CYSCREEN:
    case SM_CYFULLSCREEN:
    case SM_CYVIRTUALSCREEN:
    case SM_CYMAXIMIZED:
    case SM_CYMAXTRACK:
      return screen.cy;
    case SM_XVIRTUALSCREEN:
    case SM_YVIRTUALSCREEN:
      return 0;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
      return 17;
    case SM_CYCAPTION:
      return 23;
    case SM_CYSMCAPTION:
      return 19;
    case SM_CXBORDER:
    case SM_CYBORDER:
    case SM_CXFOCUSBORDER:
    case SM_CYFOCUSBORDER:
      return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
      return 3;
    case SM_CXFRAME:
    case SM_CYFRAME:
      return 4;
    case SM_CXEDGE:
    case SM_CYEDGE:
      return 2;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
      return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
      return 16;
    case SM_CYMENU:
      return 20;
    case SM_CXMENUSIZE:
    case SM_CYMENUSIZE:
    case SM_CXSMSIZE:
    case SM_CYSMSIZE:
      return 19;
    case SM_CXSIZE:
    case SM_CYSIZE:
      return 36;
    case SM_CXMENUCHECK:
    case SM_CYMENUCHECK:
      return 15;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
    case SM_CXDRAG:
    case SM_CYDRAG:
      return 4;
    case SM_CXMIN:
    case SM_CXMINTRACK:
      return 136;
    case SM_CYMIN:
    case SM_CYMINTRACK:
      return 39;
    case SM_CXMINIMIZED:
      return 160;
    case SM_CYMINIMIZED:
      return 28;
    case SM_CXICONSPACING:
    case SM_CYICONSPACING:
      return 75;
    case SM_MOUSEPRESENT:
    case SM_MOUSEWHEELPRESENT:
    case SM_CMONITORS:
    case SM_SAMEDISPLAYFORMAT:
    case SM_NETWORK:
      return 1;
    case SM_CMOUSEBUTTONS:
      return 5;
    default:
      return 0;
  }
}

DWORD WINAPI GetSysColor(int index) {
  // A negative index or one past the end of the table gives 0, which is also the value for black.
  if (index < 0 || index >= static_cast<int>(sizeof(kSysColors) / sizeof(kSysColors[0]))) return 0;
  return kSysColors[index];
}

}  // extern "C"

namespace standin {

// The interface fonts of the non-client area: the caption's in bold, the menus', the status bar's and
// message boxes' at the interface size. They resolve to DejaVu Sans.
NONCLIENTMETRICSW nonclient_metrics() {
  NONCLIENTMETRICSW m{};
  m.cbSize = sizeof(m);
  auto font = [](LONG weight) {
    LOGFONTW lf{};
    // A negative height asks for the character height, not the cell height.
    lf.lfHeight = -11;
    lf.lfWeight = weight;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    wcscpy(lf.lfFaceName, L"Segoe UI");
    return lf;
  };
  m.iBorderWidth = 1;
  m.iScrollWidth = GetSystemMetrics(SM_CXVSCROLL);
  m.iScrollHeight = GetSystemMetrics(SM_CYHSCROLL);
  // The caption, small caption and menu sizes are one less than their metrics; for example, the
  // caption gives 23 - 1 = 22.
  m.iCaptionWidth = m.iCaptionHeight = GetSystemMetrics(SM_CYCAPTION) - 1;
  m.lfCaptionFont = font(FW_BOLD);
  m.iSmCaptionWidth = m.iSmCaptionHeight = GetSystemMetrics(SM_CYSMCAPTION) - 1;
  m.lfSmCaptionFont = font(FW_BOLD);
  m.iMenuWidth = m.iMenuHeight = GetSystemMetrics(SM_CYMENU) - 1;
  m.lfMenuFont = font(FW_NORMAL);
  m.lfStatusFont = font(FW_NORMAL);
  m.lfMessageFont = font(FW_NORMAL);
  return m;
}

}  // namespace standin

extern "C" {

BOOL WINAPI SystemParametersInfoW(UINT action, UINT param, PVOID pv, UINT) {
  // Each get action writes one UINT through pv and fails on a null pv. param is read only by
  // SPI_SETWHEELSCROLLLINES.
  auto put_uint = [&](UINT v) {
    if (!pv) return FALSE;
    *static_cast<UINT*>(pv) = v;
    return TRUE;
  };
  switch (action) {
    case SPI_GETWHEELSCROLLLINES: {
      Lock lock(wm_mutex());
      return put_uint(desk().wheel_lines_);
    }
    case SPI_SETWHEELSCROLLLINES: {
      Lock lock(wm_mutex());
      // The value is stored as given, with no range check.
      desk().wheel_lines_ = param;
      return TRUE;
    }
    case SPI_GETWHEELSCROLLCHARS:
      return put_uint(3);
    case SPI_GETWORKAREA: {
      if (!pv) return FALSE;
      SIZE s = screen_size();
      *static_cast<RECT*>(pv) = RECT{0, 0, s.cx, s.cy};
      return TRUE;
    }
    case SPI_GETNONCLIENTMETRICS: {
      auto* m = static_cast<NONCLIENTMETRICSW*>(pv);
      // cbSize must match this struct exactly, so a caller passing a smaller layout is refused.
      if (!m || m->cbSize != sizeof(NONCLIENTMETRICSW)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
      }
      *m = nonclient_metrics();
      return TRUE;
    }
    case SPI_GETKEYBOARDDELAY:
      return put_uint(1);
    case SPI_GETKEYBOARDSPEED:
      return put_uint(31);
    case SPI_GETMOUSEHOVERWIDTH:
    case SPI_GETMOUSEHOVERHEIGHT:
      return put_uint(4);
    case SPI_GETMOUSEHOVERTIME:
    case SPI_GETMENUSHOWDELAY:
      return put_uint(400);
    case SPI_GETDRAGFULLWINDOWS:
    case SPI_GETBEEP:
      return put_uint(TRUE);
    case SPI_GETKEYBOARDCUES:
    case SPI_GETFLATMENU:
      return put_uint(FALSE);
    default:
      // Every action not listed, including every other set action, fails with
      // ERROR_INVALID_PARAMETER.
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
  }
}

BOOL WINAPI MessageBeep(UINT type) {
  Lock lock(wm_mutex());
  obs().beeps_.push_back(type);
  return TRUE;
}

int WINAPI MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  // Null text is recorded as empty, and a null caption as "Error".
  MessageBoxCall call{owner, text ? text : L"", caption ? caption : L"Error", type, 0};
  MessageBoxResponder responder;
  {
    Lock lock(wm_mutex());
    responder = obs().responder_;
  }
  // The responder runs without the lock, so it may call back into these functions.
  call.result = responder ? responder(call) : default_button(type);
  Lock lock(wm_mutex());
  obs().boxes_.push_back(call);
  return call.result;
}

int WINAPI MessageBoxExW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type, WORD) {
  // The language argument is ignored.
  return MessageBoxW(owner, text, caption, type);
}

BOOL WINAPI WinHelpW(HWND hwnd, LPCWSTR file, UINT command, ULONG_PTR data) {
  Lock lock(wm_mutex());
  // A null file name is recorded as empty; the call always succeeds.
  obs().help_.push_back(WinHelpCall{hwnd, file ? file : L"", command, data});
  return TRUE;
}

}  // extern "C"
