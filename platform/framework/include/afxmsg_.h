// Message-map entries. Each macro checks the handler against the framework's
// signature for its message (a handler of the wrong type does not compile),
// then stores it in the class's table with a signature code that tells the
// dispatcher how to unpack the message's parameters.
//
// Entries are used between BEGIN_MESSAGE_MAP and END_MESSAGE_MAP, where
// ThisClass names the class whose map is being defined.
#pragma once

// How a stored handler is called. Window-message signatures unpack wParam and
// lParam; command and notification signatures are used by OnCmdMsg.
enum AfxSig : UINT_PTR {
  AfxSig_end = 0,
  // window messages
  AfxSig_is,         // int (LPCREATESTRUCT)
  AfxSig_vv,         // void ()
  AfxSig_vwii,       // void (UINT, int, int)
  AfxSig_vW,         // void (CWnd*)
  AfxSig_vwp,        // void (UINT, CPoint)
  AfxSig_bwsp,       // BOOL (UINT, short, CPoint)
  AfxSig_vwww,       // void (UINT, UINT, UINT)
  AfxSig_vWp,        // void (CWnd*, CPoint)
  AfxSig_vn,         // void (UINT_PTR)
  AfxSig_bWww,       // BOOL (CWnd*, UINT, UINT)
  AfxSig_bD,         // BOOL (CDC*)
  AfxSig_vDRAW,      // void (int, LPDRAWITEMSTRUCT)
  AfxSig_vMEASURE,   // void (int, LPMEASUREITEMSTRUCT)
  AfxSig_vwwh,       // void (UINT, UINT, HMENU)
  AfxSig_vMwb,       // void (CMenu*, UINT, BOOL)
  AfxSig_vM,         // void (CMenu*)
  AfxSig_lwwM,       // LRESULT (UINT, UINT, CMenu*)
  AfxSig_bHELPINFO,  // BOOL (HELPINFO*)
  AfxSig_wv,         // UINT ()
  AfxSig_vwwX,       // void (UINT, UINT, CScrollBar*)
  AfxSig_vbw,        // void (BOOL, UINT)
  AfxSig_vwWb,       // void (UINT, CWnd*, BOOL)
  AfxSig_vwW,        // void (UINT, CWnd*)
  AfxSig_hDWw,       // HBRUSH (CDC*, CWnd*, UINT)
  AfxSig_lwl,        // LRESULT (WPARAM, LPARAM)
  // commands and notifications
  AfxSig_cmd_v,      // void ()                       ON_COMMAND, ON_CONTROL, ON_CONTROL_REFLECT
  AfxSig_cmd_w,      // void (UINT)                   ON_COMMAND_RANGE
  AfxSig_cmd_bw,     // BOOL (UINT)                   ON_COMMAND_EX
  AfxSig_cmd_b,      // BOOL ()                       ON_CONTROL_REFLECT_EX
  AfxSig_cmdui,      // void (CCmdUI*)                ON_UPDATE_COMMAND_UI(_RANGE)
  AfxSig_notify_v,   // void (NMHDR*, LRESULT*)       ON_NOTIFY, ON_NOTIFY_REFLECT
  AfxSig_notify_w,   // void (UINT, NMHDR*, LRESULT*) ON_NOTIFY_RANGE
  AfxSig_notify_bw,  // BOOL (UINT, NMHDR*, LRESULT*) ON_NOTIFY_EX
  AfxSig_notify_b,   // BOOL (NMHDR*, LRESULT*)       ON_NOTIFY_REFLECT_EX
};

// Member pointers are stored as AFX_PMSG and cast back to their checked type
// by the dispatcher; the round trip through reinterpret_cast keeps the value.
#define AFX_MSG_ENTRY(msg, code, id, lastId, sig, pfn) \
  {(UINT)(msg), (UINT)(code), (UINT)(id), (UINT)(lastId), sig, AfxPmsgCast<AFX_PMSG>(pfn), nullptr},

#define AFX_WND_ENTRY(msg, sig, type, memberFxn) \
  AFX_MSG_ENTRY(msg, 0, 0, 0, sig, static_cast<type>(&ThisClass::memberFxn))

// --- Window messages ----------------------------------------------------------
#define ON_WM_CREATE() AFX_WND_ENTRY(WM_CREATE, AfxSig_is, int (CWnd::*)(LPCREATESTRUCTW), OnCreate)
#define ON_WM_DESTROY() AFX_WND_ENTRY(WM_DESTROY, AfxSig_vv, void (CWnd::*)(), OnDestroy)
#define ON_WM_PAINT() AFX_WND_ENTRY(WM_PAINT, AfxSig_vv, void (CWnd::*)(), OnPaint)
#define ON_WM_CLOSE() AFX_WND_ENTRY(WM_CLOSE, AfxSig_vv, void (CWnd::*)(), OnClose)
#define ON_WM_NCDESTROY() AFX_WND_ENTRY(WM_NCDESTROY, AfxSig_vv, void (CWnd::*)(), OnNcDestroy)
#define ON_WM_SIZE() AFX_WND_ENTRY(WM_SIZE, AfxSig_vwii, void (CWnd::*)(UINT, int, int), OnSize)
#define ON_WM_MOVE() AFX_WND_ENTRY(WM_MOVE, AfxSig_vwii, void (CWnd::*)(UINT, int, int), OnMoveWindow)
#define ON_WM_SETFOCUS() AFX_WND_ENTRY(WM_SETFOCUS, AfxSig_vW, void (CWnd::*)(CWnd*), OnSetFocus)
#define ON_WM_KILLFOCUS() AFX_WND_ENTRY(WM_KILLFOCUS, AfxSig_vW, void (CWnd::*)(CWnd*), OnKillFocus)
#define ON_WM_CAPTURECHANGED() \
  AFX_WND_ENTRY(WM_CAPTURECHANGED, AfxSig_vW, void (CWnd::*)(CWnd*), OnCaptureChanged)
#define ON_WM_LBUTTONDOWN() \
  AFX_WND_ENTRY(WM_LBUTTONDOWN, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnLButtonDown)
#define ON_WM_LBUTTONUP() AFX_WND_ENTRY(WM_LBUTTONUP, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() \
  AFX_WND_ENTRY(WM_LBUTTONDBLCLK, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() \
  AFX_WND_ENTRY(WM_RBUTTONDOWN, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnRButtonDown)
#define ON_WM_RBUTTONUP() AFX_WND_ENTRY(WM_RBUTTONUP, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnRButtonUp)
#define ON_WM_RBUTTONDBLCLK() \
  AFX_WND_ENTRY(WM_RBUTTONDBLCLK, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnRButtonDblClk)
#define ON_WM_MOUSEMOVE() AFX_WND_ENTRY(WM_MOUSEMOVE, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnMouseMove)
#define ON_WM_MOUSEWHEEL() \
  AFX_WND_ENTRY(WM_MOUSEWHEEL, AfxSig_bwsp, BOOL (CWnd::*)(UINT, short, CPoint), OnMouseWheel)
#define ON_WM_KEYDOWN() AFX_WND_ENTRY(WM_KEYDOWN, AfxSig_vwww, void (CWnd::*)(UINT, UINT, UINT), OnKeyDown)
#define ON_WM_KEYUP() AFX_WND_ENTRY(WM_KEYUP, AfxSig_vwww, void (CWnd::*)(UINT, UINT, UINT), OnKeyUp)
#define ON_WM_CHAR() AFX_WND_ENTRY(WM_CHAR, AfxSig_vwww, void (CWnd::*)(UINT, UINT, UINT), OnChar)
#define ON_WM_SYSKEYDOWN() \
  AFX_WND_ENTRY(WM_SYSKEYDOWN, AfxSig_vwww, void (CWnd::*)(UINT, UINT, UINT), OnSysKeyDown)
#define ON_WM_SYSKEYUP() AFX_WND_ENTRY(WM_SYSKEYUP, AfxSig_vwww, void (CWnd::*)(UINT, UINT, UINT), OnSysKeyUp)
#define ON_WM_SYSCHAR() AFX_WND_ENTRY(WM_SYSCHAR, AfxSig_vwww, void (CWnd::*)(UINT, UINT, UINT), OnSysChar)
#define ON_WM_CONTEXTMENU() \
  AFX_WND_ENTRY(WM_CONTEXTMENU, AfxSig_vWp, void (CWnd::*)(CWnd*, CPoint), OnContextMenu)
#define ON_WM_TIMER() AFX_WND_ENTRY(WM_TIMER, AfxSig_vn, void (CWnd::*)(UINT_PTR), OnTimer)
#define ON_WM_SETCURSOR() \
  AFX_WND_ENTRY(WM_SETCURSOR, AfxSig_bWww, BOOL (CWnd::*)(CWnd*, UINT, UINT), OnSetCursor)
#define ON_WM_ERASEBKGND() AFX_WND_ENTRY(WM_ERASEBKGND, AfxSig_bD, BOOL (CWnd::*)(CDC*), OnEraseBkgnd)
#define ON_WM_DRAWITEM() \
  AFX_WND_ENTRY(WM_DRAWITEM, AfxSig_vDRAW, void (CWnd::*)(int, LPDRAWITEMSTRUCT), OnDrawItem)
#define ON_WM_MEASUREITEM() \
  AFX_WND_ENTRY(WM_MEASUREITEM, AfxSig_vMEASURE, void (CWnd::*)(int, LPMEASUREITEMSTRUCT), OnMeasureItem)
#define ON_WM_MENUSELECT() \
  AFX_WND_ENTRY(WM_MENUSELECT, AfxSig_vwwh, void (CWnd::*)(UINT, UINT, HMENU), OnMenuSelect)
#define ON_WM_INITMENU() AFX_WND_ENTRY(WM_INITMENU, AfxSig_vM, void (CWnd::*)(CMenu*), OnInitMenu)
#define ON_WM_INITMENUPOPUP() \
  AFX_WND_ENTRY(WM_INITMENUPOPUP, AfxSig_vMwb, void (CWnd::*)(CMenu*, UINT, BOOL), OnInitMenuPopup)
#define ON_WM_MENUCHAR() \
  AFX_WND_ENTRY(WM_MENUCHAR, AfxSig_lwwM, LRESULT (CWnd::*)(UINT, UINT, CMenu*), OnMenuChar)
#define ON_WM_HELPINFO() AFX_WND_ENTRY(WM_HELP, AfxSig_bHELPINFO, BOOL (CWnd::*)(HELPINFO*), OnHelpInfo)
#define ON_WM_GETDLGCODE() AFX_WND_ENTRY(WM_GETDLGCODE, AfxSig_wv, UINT (CWnd::*)(), OnGetDlgCode)
#define ON_WM_VSCROLL() \
  AFX_WND_ENTRY(WM_VSCROLL, AfxSig_vwwX, void (CWnd::*)(UINT, UINT, CScrollBar*), OnVScroll)
#define ON_WM_HSCROLL() \
  AFX_WND_ENTRY(WM_HSCROLL, AfxSig_vwwX, void (CWnd::*)(UINT, UINT, CScrollBar*), OnHScroll)
#define ON_WM_SHOWWINDOW() AFX_WND_ENTRY(WM_SHOWWINDOW, AfxSig_vbw, void (CWnd::*)(BOOL, UINT), OnShowWindow)
#define ON_WM_ACTIVATE() \
  AFX_WND_ENTRY(WM_ACTIVATE, AfxSig_vwWb, void (CWnd::*)(UINT, CWnd*, BOOL), OnActivate)
#define ON_WM_ENTERIDLE() AFX_WND_ENTRY(WM_ENTERIDLE, AfxSig_vwW, void (CWnd::*)(UINT, CWnd*), OnEnterIdle)
// The colour messages of all control kinds arrive at one handler, with the
// kind (CTLCOLOR_EDIT ...) as its third argument.
#define ON_WM_CTLCOLOR() \
  AFX_WND_ENTRY(WM_CTLCOLOR, AfxSig_hDWw, HBRUSH (CWnd::*)(CDC*, CWnd*, UINT), OnCtlColor)

// Any message, by number or by registered number (the variable is read at
// dispatch time, so it may be registered after the map was built).
#define ON_MESSAGE(message, memberFxn)        \
  AFX_MSG_ENTRY(message, 0, 0, 0, AfxSig_lwl, \
                static_cast<LRESULT (CWnd::*)(WPARAM, LPARAM)>(&ThisClass::memberFxn))
#define ON_REGISTERED_MESSAGE(nMessageVariable, memberFxn)                                            \
  {0xC000,                                                                                            \
   0,                                                                                                 \
   0,                                                                                                 \
   0,                                                                                                 \
   AfxSig_lwl,                                                                                        \
   AfxPmsgCast<AFX_PMSG>(static_cast<LRESULT (CWnd::*)(WPARAM, LPARAM)>(&ThisClass::memberFxn)), \
   &(nMessageVariable)},

// --- Commands -------------------------------------------------------------------
#define ON_COMMAND(id, memberFxn) \
  AFX_MSG_ENTRY(WM_COMMAND, CN_COMMAND, id, id, AfxSig_cmd_v, static_cast<AFX_PMSG>(&ThisClass::memberFxn))
#define ON_COMMAND_RANGE(id, idLast, memberFxn)                   \
  AFX_MSG_ENTRY(WM_COMMAND, CN_COMMAND, id, idLast, AfxSig_cmd_w, \
                static_cast<void (CCmdTarget::*)(UINT)>(&ThisClass::memberFxn))
// The handler returns FALSE to let the command go on to the next target.
#define ON_COMMAND_EX(id, memberFxn)                           \
  AFX_MSG_ENTRY(WM_COMMAND, CN_COMMAND, id, id, AfxSig_cmd_bw, \
                static_cast<BOOL (CCmdTarget::*)(UINT)>(&ThisClass::memberFxn))
#define ON_UPDATE_COMMAND_UI(id, memberFxn)                             \
  AFX_MSG_ENTRY(WM_COMMAND, CN_UPDATE_COMMAND_UI, id, id, AfxSig_cmdui, \
                static_cast<void (CCmdTarget::*)(CCmdUI*)>(&ThisClass::memberFxn))
#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, memberFxn)                   \
  AFX_MSG_ENTRY(WM_COMMAND, CN_UPDATE_COMMAND_UI, id, idLast, AfxSig_cmdui, \
                static_cast<void (CCmdTarget::*)(CCmdUI*)>(&ThisClass::memberFxn))

// --- Control notifications (WM_COMMAND from a child) -------------------------------
#define ON_CONTROL(wNotifyCode, id, memberFxn)                         \
  AFX_MSG_ENTRY(WM_COMMAND, (WORD)(wNotifyCode), id, id, AfxSig_cmd_v, \
                static_cast<AFX_PMSG>(&ThisClass::memberFxn))
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(BN_DOUBLECLICKED, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(EN_SETFOCUS, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(EN_KILLFOCUS, id, memberFxn)
#define ON_LBN_DBLCLK(id, memberFxn) ON_CONTROL(LBN_DBLCLK, id, memberFxn)
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(LBN_SELCHANGE, id, memberFxn)

// --- WM_NOTIFY from a child ------------------------------------------------------------
#define ON_NOTIFY(wNotifyCode, id, memberFxn)                                 \
  AFX_MSG_ENTRY(WM_NOTIFY, (WORD)(int)(wNotifyCode), id, id, AfxSig_notify_v, \
                static_cast<void (CCmdTarget::*)(NMHDR*, LRESULT*)>(&ThisClass::memberFxn))
#define ON_NOTIFY_RANGE(wNotifyCode, id, idLast, memberFxn)                       \
  AFX_MSG_ENTRY(WM_NOTIFY, (WORD)(int)(wNotifyCode), id, idLast, AfxSig_notify_w, \
                static_cast<void (CCmdTarget::*)(UINT, NMHDR*, LRESULT*)>(&ThisClass::memberFxn))
#define ON_NOTIFY_EX(wNotifyCode, id, memberFxn)                               \
  AFX_MSG_ENTRY(WM_NOTIFY, (WORD)(int)(wNotifyCode), id, id, AfxSig_notify_bw, \
                static_cast<BOOL (CCmdTarget::*)(UINT, NMHDR*, LRESULT*)>(&ThisClass::memberFxn))

// --- Notifications reflected back to the control that sent them ---------------------------
// A plain reflected handler consumes the notification; an _EX handler returns
// FALSE to let the parent see it too.
#define ON_NOTIFY_REFLECT(wNotifyCode, memberFxn)                                             \
  AFX_MSG_ENTRY(WM_REFLECT_BASE + WM_NOTIFY, (WORD)(int)(wNotifyCode), 0, 0, AfxSig_notify_v, \
                static_cast<void (CCmdTarget::*)(NMHDR*, LRESULT*)>(&ThisClass::memberFxn))
#define ON_NOTIFY_REFLECT_EX(wNotifyCode, memberFxn)                                          \
  AFX_MSG_ENTRY(WM_REFLECT_BASE + WM_NOTIFY, (WORD)(int)(wNotifyCode), 0, 0, AfxSig_notify_b, \
                static_cast<BOOL (CCmdTarget::*)(NMHDR*, LRESULT*)>(&ThisClass::memberFxn))
#define ON_CONTROL_REFLECT(wNotifyCode, memberFxn)                                     \
  AFX_MSG_ENTRY(WM_REFLECT_BASE + WM_COMMAND, (WORD)(wNotifyCode), 0, 0, AfxSig_cmd_v, \
                static_cast<AFX_PMSG>(&ThisClass::memberFxn))
#define ON_CONTROL_REFLECT_EX(wNotifyCode, memberFxn)                                  \
  AFX_MSG_ENTRY(WM_REFLECT_BASE + WM_COMMAND, (WORD)(wNotifyCode), 0, 0, AfxSig_cmd_b, \
                static_cast<BOOL (CCmdTarget::*)()>(&ThisClass::memberFxn))
