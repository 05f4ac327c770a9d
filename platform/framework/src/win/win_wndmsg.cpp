// CWnd's message handling: the message-map dispatch of window messages, the
// routing of commands and notifications (offered to the child first as a
// reflection), pre-translation, and the default handlers.
#include <typeinfo>

#include "win_internal.h"

namespace {

// A window handle from a message parameter.
HWND hwnd_of(LPARAM lParam) {
  return reinterpret_cast<HWND>(lParam);
}

CPoint point_of(LPARAM lParam) {
  return CPoint((short)LOWORD(lParam), (short)HIWORD(lParam));
}

// The window message a handler is filed under: the colour messages of all
// controls share WM_CTLCOLOR.
UINT map_message_of(UINT message) {
  if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) return WM_CTLCOLOR;
  return message;
}

// The child a message that can be reflected came from, or null.
HWND reflecting_child(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DRAWITEM: {
      auto* dis = reinterpret_cast<LPDRAWITEMSTRUCT>(lParam);
      return dis != nullptr && dis->CtlType != ODT_MENU ? dis->hwndItem : nullptr;
    }
    case WM_MEASUREITEM: {
      auto* mis = reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam);
      return mis != nullptr && mis->CtlType != ODT_MENU ? ::GetDlgItem(hWnd, static_cast<int>(mis->CtlID))
                                                        : nullptr;
    }
    case WM_DELETEITEM:
      return lParam != 0 ? reinterpret_cast<LPDELETEITEMSTRUCT>(lParam)->hwndItem : nullptr;
    case WM_COMPAREITEM:
      return lParam != 0 ? reinterpret_cast<LPCOMPAREITEMSTRUCT>(lParam)->hwndItem : nullptr;
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      return hwnd_of(lParam);
    case WM_PARENTNOTIFY:
      (void)wParam;
      return nullptr;
    default:
      return nullptr;
  }
}

// Whether a message is one that reflecting_child may offer to a child.
bool may_reflect(UINT message) {
  switch (message) {
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_COMPAREITEM:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      return true;
    default:
      return false;
  }
}

// The first handler of a message along a chain of message maps, remembered per thread: maps are
// constant tables, and most messages (every control message passed on to the control's own
// procedure) are found in none of them, which otherwise costs a scan of every map of the chain.
struct MsgCacheSlot {
  const AFX_MSGMAP* chain = nullptr;  // the most derived map the search began with
  UINT message = 0;
  const AFX_MSGMAP_ENTRY* entry = nullptr;  // null: no map of the chain handles it
  const AFX_MSGMAP* owner = nullptr;        // the map that holds the entry
  bool passes = false;  // no handler and no reflection: OnWndMsg has nothing to do for the message
};
constexpr size_t kMsgCacheSlots = 512;
constinit thread_local MsgCacheSlot t_msg_cache[kMsgCacheSlots];

inline MsgCacheSlot& msg_cache_slot(const AFX_MSGMAP* chain, UINT message) {
  return t_msg_cache[((reinterpret_cast<uintptr_t>(chain) >> 3) ^ (message * 0x9E3779B1u)) % kMsgCacheSlots];
}

const AFX_MSGMAP_ENTRY* find_handler(const AFX_MSGMAP* chain, UINT message, const AFX_MSGMAP** owner) {
  MsgCacheSlot& slot = msg_cache_slot(chain, message);
  if (slot.chain == chain && slot.message == message && chain != nullptr) {
    *owner = slot.owner;
    return slot.entry;
  }
  const AFX_MSGMAP_ENTRY* entry = nullptr;
  const AFX_MSGMAP* map = chain;
  for (; map != nullptr; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    entry = afx_find_entry(map->lpEntries, message, 0, 0);
    if (entry != nullptr) break;
  }
  slot = MsgCacheSlot{chain, message, entry, entry != nullptr ? map : nullptr,
                      entry == nullptr && chain != nullptr && !may_reflect(message)};
  *owner = slot.owner;
  return entry;
}

// Whether the message is known to have no handler along the chain and to be no reflection:
// OnWndMsg has nothing to do for it. A message not yet looked up is not known. Commands,
// notifications and registered messages are never remembered; the colour messages are remembered
// under WM_CTLCOLOR, so their own numbers never match.
inline bool known_unhandled(const AFX_MSGMAP* chain, UINT message) {
  const MsgCacheSlot& slot = msg_cache_slot(chain, message);
  return slot.passes && slot.chain == chain && slot.message == message;
}

}  // namespace

constinit thread_local AfxPassSlot t_afx_pass_cache[kAfxPassSlots];

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  // Most messages (every control message passed on to the control's procedure) have no handler
  // anywhere along the chain and cannot be reflected: they leave at once.
  if (afx_message_passes(this, message)) return FALSE;
  return DispatchThroughMaps(message, wParam, lParam, pResult);
}

BOOL CWnd::DispatchThroughMaps(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  LRESULT lResult = 0;
  if (message == WM_COMMAND) {
    if (!OnCommand(wParam, lParam)) return FALSE;
    if (pResult != nullptr) *pResult = 1;
    return TRUE;
  }
  if (message == WM_NOTIFY) {
    NMHDR* pNMHDR = reinterpret_cast<NMHDR*>(lParam);
    if (pNMHDR == nullptr || pNMHDR->hwndFrom == nullptr || !OnNotify(wParam, lParam, &lResult)) return FALSE;
    if (pResult != nullptr) *pResult = lResult;
    return TRUE;
  }

  UINT map_message = map_message_of(message);
  const AFX_MSGMAP* map = GetMessageMap();
  if (!(message >= 0xC000 && message <= 0xFFFF)) {
    // The search along the chain starts at the first map with a handler; a handler that declines
    // (a signature it cannot call) passes the search on to the maps below it.
    const AFX_MSGMAP* owner = nullptr;
    const AFX_MSGMAP_ENTRY* first = find_handler(map, map_message, &owner);
    if (first == nullptr) {
      if (known_unhandled(map, message))
        afx_pass_slot(&typeid(*this), message) = AfxPassSlot{&typeid(*this), message};
      map = nullptr;
    } else {
      if (DispatchWindowMessage(first, message, wParam, lParam, &lResult)) {
        if (pResult != nullptr) *pResult = lResult;
        return TRUE;
      }
      map = owner->pfnGetBaseMap ? owner->pfnGetBaseMap() : nullptr;
    }
  }
  for (; map != nullptr; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    const AFX_MSGMAP_ENTRY* entry = nullptr;
    if (message >= 0xC000 && message <= 0xFFFF) {
      // Registered messages: the number is read from the entry's variable.
      for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nSig != AfxSig_end; ++e) {
        if (e->nMessage == 0xC000 && e->pnRegisteredMessage != nullptr &&
            *e->pnRegisteredMessage == message) {
          entry = e;
          break;
        }
      }
    } else {
      entry = afx_find_entry(map->lpEntries, map_message, 0, 0);
    }
    if (entry != nullptr) {
      if (!DispatchWindowMessage(entry, message, wParam, lParam, &lResult)) continue;
      if (pResult != nullptr) *pResult = lResult;
      return TRUE;
    }
  }

  // Owner-drawn menu items go to their menu object, as CWnd's default
  // WM_DRAWITEM / WM_MEASUREITEM handlers do.
  if ((message == WM_DRAWITEM || message == WM_MEASUREITEM) && lParam != 0 &&
      (message == WM_DRAWITEM ? reinterpret_cast<LPDRAWITEMSTRUCT>(lParam)->CtlType
                              : reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam)->CtlType) == ODT_MENU &&
      AfxRouteOwnerDrawnMenuItem(this, message, lParam)) {
    if (pResult != nullptr) *pResult = TRUE;
    return TRUE;
  }

  // Messages about a child's drawing, scrolling and colours are offered to
  // the child when the parent does not handle them.
  HWND child = reflecting_child(m_hWnd, message, wParam, lParam);
  if (child != nullptr && ReflectLastMsg(child, &lResult)) {
    if (pResult != nullptr) *pResult = lResult;
    return TRUE;
  }
  return FALSE;
}

BOOL CWnd::DispatchWindowMessage(const AFX_MSGMAP_ENTRY* entry, UINT message, WPARAM wParam, LPARAM lParam,
                                 LRESULT* pResult) {
  AFX_PMSG pfn = entry->pfn;
  LRESULT lResult = 0;
  switch (entry->nSig) {
    case AfxSig_is:
      lResult = (this->*AfxPmsgCast<int (CWnd::*)(LPCREATESTRUCTW)>(pfn))(
          reinterpret_cast<LPCREATESTRUCTW>(lParam));
      break;
    case AfxSig_vv:
      (this->*AfxPmsgCast<void (CWnd::*)()>(pfn))();
      break;
    case AfxSig_vwii:
      (this->*AfxPmsgCast<void (CWnd::*)(UINT, int, int)>(pfn))(static_cast<UINT>(wParam),
                                                                (short)LOWORD(lParam), (short)HIWORD(lParam));
      break;
    case AfxSig_vW:
      (this->*AfxPmsgCast<void (CWnd::*)(CWnd*)>(pfn))(
          CWnd::FromHandle(message == WM_CAPTURECHANGED ? hwnd_of(lParam) : reinterpret_cast<HWND>(wParam)));
      break;
    case AfxSig_vwp:
      (this->*AfxPmsgCast<void (CWnd::*)(UINT, CPoint)>(pfn))(static_cast<UINT>(wParam), point_of(lParam));
      break;
    case AfxSig_bwsp:
      lResult = (this->*AfxPmsgCast<BOOL (CWnd::*)(UINT, short, CPoint)>(pfn))(
          LOWORD(wParam), (short)HIWORD(wParam), point_of(lParam));
      break;
    case AfxSig_vwww:
      (this->*AfxPmsgCast<void (CWnd::*)(UINT, UINT, UINT)>(pfn))(static_cast<UINT>(wParam), LOWORD(lParam),
                                                                  HIWORD(lParam));
      break;
    case AfxSig_vWp:
      (this->*AfxPmsgCast<void (CWnd::*)(CWnd*, CPoint)>(pfn))(
          CWnd::FromHandle(reinterpret_cast<HWND>(wParam)), point_of(lParam));
      break;
    case AfxSig_vn:
      (this->*AfxPmsgCast<void (CWnd::*)(UINT_PTR)>(pfn))(static_cast<UINT_PTR>(wParam));
      break;
    case AfxSig_bWww:
      lResult = (this->*AfxPmsgCast<BOOL (CWnd::*)(CWnd*, UINT, UINT)>(pfn))(
          CWnd::FromHandle(reinterpret_cast<HWND>(wParam)), LOWORD(lParam), HIWORD(lParam));
      break;
    case AfxSig_bD:
      lResult =
          (this->*AfxPmsgCast<BOOL (CWnd::*)(CDC*)>(pfn))(CDC::FromHandle(reinterpret_cast<HDC>(wParam)));
      break;
    case AfxSig_vDRAW:
      (this->*AfxPmsgCast<void (CWnd::*)(int, LPDRAWITEMSTRUCT)>(pfn))(
          static_cast<int>(wParam), reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
      lResult = TRUE;
      break;
    case AfxSig_vMEASURE:
      (this->*AfxPmsgCast<void (CWnd::*)(int, LPMEASUREITEMSTRUCT)>(pfn))(
          static_cast<int>(wParam), reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
      lResult = TRUE;
      break;
    case AfxSig_vwwh:
      (this->*AfxPmsgCast<void (CWnd::*)(UINT, UINT, HMENU)>(pfn))(LOWORD(wParam), HIWORD(wParam),
                                                                   reinterpret_cast<HMENU>(lParam));
      break;
    case AfxSig_vMwb:
      (this->*AfxPmsgCast<void (CWnd::*)(CMenu*, UINT, BOOL)>(pfn))(
          CMenu::FromHandle(reinterpret_cast<HMENU>(wParam)), LOWORD(lParam), HIWORD(lParam));
      break;
    case AfxSig_vM:
      (this->*AfxPmsgCast<void (CWnd::*)(CMenu*)>(pfn))(CMenu::FromHandle(reinterpret_cast<HMENU>(wParam)));
      break;
    case AfxSig_lwwM:
      lResult = (this->*AfxPmsgCast<LRESULT (CWnd::*)(UINT, UINT, CMenu*)>(pfn))(
          LOWORD(wParam), HIWORD(wParam), CMenu::FromHandle(reinterpret_cast<HMENU>(lParam)));
      break;
    case AfxSig_bHELPINFO:
      lResult = (this->*AfxPmsgCast<BOOL (CWnd::*)(HELPINFO*)>(pfn))(reinterpret_cast<HELPINFO*>(lParam));
      break;
    case AfxSig_wv:
      lResult = (this->*AfxPmsgCast<UINT (CWnd::*)()>(pfn))();
      break;
    case AfxSig_vwwX:
      (this->*AfxPmsgCast<void (CWnd::*)(UINT, UINT, CScrollBar*)>(pfn))(
          LOWORD(wParam), HIWORD(wParam), static_cast<CScrollBar*>(CWnd::FromHandle(hwnd_of(lParam))));
      break;
    case AfxSig_vbw:
      (this->*AfxPmsgCast<void (CWnd::*)(BOOL, UINT)>(pfn))(static_cast<BOOL>(wParam),
                                                            static_cast<UINT>(lParam));
      break;
    case AfxSig_vwWb:
      (this->*AfxPmsgCast<void (CWnd::*)(UINT, CWnd*, BOOL)>(pfn))(
          LOWORD(wParam), CWnd::FromHandle(hwnd_of(lParam)), HIWORD(wParam) != 0);
      break;
    case AfxSig_vwW:
      (this->*AfxPmsgCast<void (CWnd::*)(UINT, CWnd*)>(pfn))(static_cast<UINT>(wParam),
                                                             CWnd::FromHandle(hwnd_of(lParam)));
      break;
    case AfxSig_hDWw: {
      UINT kind = message - WM_CTLCOLORMSGBOX;
      lResult = reinterpret_cast<LRESULT>((this->*AfxPmsgCast<HBRUSH (CWnd::*)(CDC*, CWnd*, UINT)>(pfn))(
          CDC::FromHandle(reinterpret_cast<HDC>(wParam)), CWnd::FromHandle(hwnd_of(lParam)), kind));
      break;
    }
    case AfxSig_lwl:
      lResult = (this->*AfxPmsgCast<LRESULT (CWnd::*)(WPARAM, LPARAM)>(pfn))(wParam, lParam);
      break;
    default:
      // A command or notification signature filed under a window message
      // cannot be called from here.
      return FALSE;
  }
  *pResult = lResult;
  return TRUE;
}

// --- Commands and notifications -----------------------------------------------------------
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  UINT nID = LOWORD(wParam);
  HWND hWndCtrl = hwnd_of(lParam);
  int nCode = HIWORD(wParam);
  _AFX_THREAD_STATE* state = afx_thread_state();
  if (hWndCtrl == nullptr) {
    // A menu or accelerator command: a command its update handler disables
    // is not run.
    if (nID == 0) return FALSE;
    struct EnabledProbe : CCmdUI {
      BOOL enabled = TRUE;
      void Enable(BOOL bOn) override {
        enabled = bOn;
        m_bEnableChanged = TRUE;
      }
      void SetCheck(int) override {}
      void SetRadio(BOOL) override {}
      void SetText(LPCWSTR) override {}
    } update;
    update.m_nID = nID;
    OnCmdMsg(nID, static_cast<int>(CN_UPDATE_COMMAND_UI), &update, nullptr);
    if (!update.enabled) return FALSE;
    nCode = CN_COMMAND;
  } else {
    if (ReflectLastMsg(hWndCtrl)) return TRUE;  // the control handled its own notification
    if (state->m_hLockoutNotifyWindow == m_hWnd) return TRUE;
  }
  return OnCmdMsg(nID, nCode, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM /*wParam*/, LPARAM lParam, LRESULT* pResult) {
  NMHDR* pNMHDR = reinterpret_cast<NMHDR*>(lParam);
  HWND hWndCtrl = pNMHDR->hwndFrom;
  int nCode = static_cast<int>(pNMHDR->code);
  if (ReflectLastMsg(hWndCtrl, pResult)) return TRUE;
  if (afx_thread_state()->m_hLockoutNotifyWindow == m_hWnd) return TRUE;
  // The sender's id is read from its window, not from the header: a tooltip's header carries its
  // tool's id. A notification its control takes back never needs it.
  UINT nID = static_cast<UINT>(::GetDlgCtrlID(hWndCtrl));
  AFX_NOTIFY notify = {pResult, pNMHDR};
  return OnCmdMsg(nID, MAKELONG(nCode, WM_NOTIFY), &notify, nullptr);
}

BOOL PASCAL CWnd::ReflectLastMsg(HWND hWndChild, LRESULT* pResult) {
  CWnd* pWnd = FromHandlePermanent(hWndChild);
  if (pWnd == nullptr) return FALSE;
  return pWnd->SendChildNotifyLastMsg(pResult);
}

BOOL CWnd::SendChildNotifyLastMsg(LRESULT* pResult) {
  const MSG& msg = afx_thread_state()->m_lastSentMsg;
  return OnChildNotify(msg.message, msg.wParam, msg.lParam, pResult);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  return ReflectChildNotify(message, wParam, lParam, pResult);
}

BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  switch (message) {
    case WM_COMMAND: {
      int nCode = HIWORD(wParam);
      // Called without the derived OnCmdMsg: a reflection is the control's
      // own business, not a command to route.
      if (CCmdTarget::OnCmdMsg(0, MAKELONG(nCode, WM_REFLECT_BASE + WM_COMMAND), nullptr, nullptr)) {
        if (pResult != nullptr) *pResult = 1;
        return TRUE;
      }
      return FALSE;
    }
    case WM_NOTIFY: {
      NMHDR* pNMHDR = reinterpret_cast<NMHDR*>(lParam);
      int nCode = static_cast<int>(pNMHDR->code);
      AFX_NOTIFY notify = {pResult, pNMHDR};
      return CCmdTarget::OnCmdMsg(0, MAKELONG(nCode, WM_REFLECT_BASE + WM_NOTIFY), &notify, nullptr);
    }
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_COMPAREITEM:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      // Reflected to the control as WM_REFLECT_BASE + message (ON_MESSAGE).
      return CWnd::OnWndMsg(WM_REFLECT_BASE + message, wParam, lParam, pResult);
    default:
      return FALSE;
  }
}

// --- Pre-translation ----------------------------------------------------------------------------
BOOL CWnd::PreTranslateMessage(MSG* /*pMsg*/) {
  return FALSE;
}

BOOL PASCAL CWnd::WalkPreTranslateTree(HWND hWndStop, MSG* pMsg) {
  for (HWND hWnd = pMsg->hwnd; hWnd != nullptr; hWnd = ::GetParent(hWnd)) {
    CWnd* pWnd = FromHandlePermanent(hWnd);
    if (pWnd != nullptr && pWnd->PreTranslateMessage(pMsg)) return TRUE;
    if (hWnd == hWndStop) break;
  }
  return FALSE;
}

// --- Default handlers ------------------------------------------------------------------------------
int CWnd::OnCreate(LPCREATESTRUCTW) {
  return static_cast<int>(Default());
}
void CWnd::OnDestroy() {
  Default();
}
void CWnd::OnPaint() {
  Default();
}
void CWnd::OnClose() {
  Default();
}
void CWnd::OnSize(UINT, int, int) {
  Default();
}
void CWnd::OnMoveWindow(UINT, int, int) {
  Default();
}
void CWnd::OnSetFocus(CWnd*) {
  Default();
}
void CWnd::OnKillFocus(CWnd*) {
  Default();
}
void CWnd::OnCaptureChanged(CWnd*) {
  Default();
}
void CWnd::OnLButtonDown(UINT, CPoint) {
  Default();
}
void CWnd::OnLButtonUp(UINT, CPoint) {
  Default();
}
void CWnd::OnLButtonDblClk(UINT, CPoint) {
  Default();
}
void CWnd::OnRButtonDown(UINT, CPoint) {
  Default();
}
void CWnd::OnRButtonUp(UINT, CPoint) {
  Default();
}
void CWnd::OnRButtonDblClk(UINT, CPoint) {
  Default();
}
void CWnd::OnMouseMove(UINT, CPoint) {
  Default();
}
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) {
  return static_cast<BOOL>(Default());
}
void CWnd::OnKeyDown(UINT, UINT, UINT) {
  Default();
}
void CWnd::OnKeyUp(UINT, UINT, UINT) {
  Default();
}
void CWnd::OnChar(UINT, UINT, UINT) {
  Default();
}
void CWnd::OnSysKeyDown(UINT, UINT, UINT) {
  Default();
}
void CWnd::OnSysKeyUp(UINT, UINT, UINT) {
  Default();
}
void CWnd::OnSysChar(UINT, UINT, UINT) {
  Default();
}
void CWnd::OnContextMenu(CWnd*, CPoint) {
  Default();
}
void CWnd::OnTimer(UINT_PTR) {
  Default();
}
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) {
  return static_cast<BOOL>(Default());
}
BOOL CWnd::OnEraseBkgnd(CDC*) {
  return static_cast<BOOL>(Default());
}
void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT lpDrawItemStruct) {
  if (lpDrawItemStruct != nullptr && lpDrawItemStruct->CtlType == ODT_MENU &&
      AfxRouteOwnerDrawnMenuItem(this, WM_DRAWITEM, reinterpret_cast<LPARAM>(lpDrawItemStruct)))
    return;
  if (lpDrawItemStruct != nullptr && lpDrawItemStruct->CtlType != ODT_MENU &&
      ReflectLastMsg(lpDrawItemStruct->hwndItem))
    return;
  Default();
}
void CWnd::OnMeasureItem(int, LPMEASUREITEMSTRUCT lpMeasureItemStruct) {
  if (lpMeasureItemStruct != nullptr && lpMeasureItemStruct->CtlType == ODT_MENU &&
      AfxRouteOwnerDrawnMenuItem(this, WM_MEASUREITEM, reinterpret_cast<LPARAM>(lpMeasureItemStruct)))
    return;
  if (lpMeasureItemStruct != nullptr && lpMeasureItemStruct->CtlType != ODT_MENU &&
      ReflectLastMsg(::GetDlgItem(m_hWnd, static_cast<int>(lpMeasureItemStruct->CtlID))))
    return;
  Default();
}
void CWnd::OnMenuSelect(UINT, UINT, HMENU) {
  Default();
}
void CWnd::OnInitMenu(CMenu*) {
  Default();
}
void CWnd::OnInitMenuPopup(CMenu*, UINT, BOOL) {
  Default();
}
LRESULT CWnd::OnMenuChar(UINT, UINT, CMenu*) {
  return Default();
}
// Help asked for with F1 climbs from the focus to the top-level window, which turns it into the
// help command of the main window, unless a modifier key is held.
BOOL CWnd::OnHelpInfo(HELPINFO*) {
  if ((GetStyle() & WS_CHILD) == 0) {
    CWnd* pMainWnd = AfxGetMainWnd();
    if (pMainWnd != nullptr && ::IsWindow(pMainWnd->m_hWnd) && ::GetKeyState(VK_SHIFT) >= 0 &&
        ::GetKeyState(VK_CONTROL) >= 0 && ::GetKeyState(VK_MENU) >= 0) {
      pMainWnd->SendMessage(WM_COMMAND, ID_HELP, 0);
      return TRUE;
    }
  }
  return static_cast<BOOL>(Default());
}
UINT CWnd::OnGetDlgCode() {
  return static_cast<UINT>(Default());
}
void CWnd::OnVScroll(UINT, UINT, CScrollBar* pScrollBar) {
  if (pScrollBar != nullptr && ReflectLastMsg(pScrollBar->m_hWnd)) return;
  Default();
}
void CWnd::OnHScroll(UINT, UINT, CScrollBar* pScrollBar) {
  if (pScrollBar != nullptr && ReflectLastMsg(pScrollBar->m_hWnd)) return;
  Default();
}
void CWnd::OnShowWindow(BOOL, UINT) {
  Default();
}
void CWnd::OnActivate(UINT, CWnd*, BOOL) {
  Default();
}
HBRUSH CWnd::OnCtlColor(CDC*, CWnd* pWnd, UINT) {
  LRESULT lResult = 0;
  if (pWnd != nullptr && ReflectLastMsg(pWnd->m_hWnd, &lResult)) return reinterpret_cast<HBRUSH>(lResult);
  return reinterpret_cast<HBRUSH>(Default());
}
void CWnd::OnEnterIdle(UINT, CWnd*) {
  Default();
}
