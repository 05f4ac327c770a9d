// Command targets: the message-map walk of OnCmdMsg, the calling of command
// and notification handlers, command-update objects and the wait cursor.
// Construction and automation are in win_automation.cpp.
#include "win_internal.h"

// Menu functions of the windowing system, bound when the system offers them
// (the menu part of the platform is optional for the window classes).
extern "C" {
BOOL WINAPI EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable);
DWORD WINAPI CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck);
BOOL WINAPI CheckMenuRadioItem(HMENU hmenu, UINT first, UINT last, UINT check, UINT flags);
BOOL WINAPI ModifyMenuW(HMENU hMnu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem);
UINT WINAPI GetMenuState(HMENU hMenu, UINT uId, UINT uFlags);
}
#pragma weak EnableMenuItem
#pragma weak CheckMenuItem
#pragma weak CheckMenuRadioItem
#pragma weak ModifyMenuW
#pragma weak GetMenuState

#ifndef MF_BYPOSITION
#define MF_BYCOMMAND 0x00000000L
#define MF_BYPOSITION 0x00000400L
#define MF_ENABLED 0x00000000L
#define MF_GRAYED 0x00000001L
#define MF_DISABLED 0x00000002L
#define MF_UNCHECKED 0x00000000L
#define MF_CHECKED 0x00000008L
#define MF_STRING 0x00000000L
#define MF_POPUP 0x00000010L
#define MF_OWNERDRAW 0x00000100L
#define MF_SEPARATOR 0x00000800L
#endif

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* PASCAL CCmdTarget::GetThisMessageMap() {
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, AfxSig_end, nullptr, nullptr}};
  static const AFX_MSGMAP map = {nullptr, &entries[0]};
  return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const {
  return GetThisMessageMap();
}

const AFX_MSGMAP_ENTRY* afx_find_entry(const AFX_MSGMAP_ENTRY* lpEntry, UINT nMsg, UINT nCode, UINT nID) {
  for (; lpEntry->nSig != AfxSig_end; ++lpEntry) {
    if (lpEntry->nMessage == nMsg && lpEntry->nCode == nCode && nID >= lpEntry->nID &&
        nID <= lpEntry->nLastID)
      return lpEntry;
  }
  return nullptr;
}

namespace {

// The first entry along a class's chain of maps for a command or notification: the maps are fixed
// for the life of the program, so what a search found (or did not) is remembered per thread, and a
// notification sent for every item (a tree's deletions, say) searches the maps once.
struct CommandSlot {
  const AFX_MSGMAP* chain = nullptr;
  UINT message = 0;
  UINT code = 0;
  UINT id = 0;
  const AFX_MSGMAP_ENTRY* entry = nullptr;
};
constexpr size_t kCommandSlots = 256;
constinit thread_local CommandSlot t_command_cache[kCommandSlots];

const AFX_MSGMAP_ENTRY* find_command_entry(const AFX_MSGMAP* chain, UINT nMsg, UINT code, UINT nID) {
  const size_t at = ((reinterpret_cast<uintptr_t>(chain) >> 4) ^ (nMsg * 0x9E3779B1u) ^ (code * 0x85EBCA77u) ^
                     (nID * 0xC2B2AE3Du)) %
                    kCommandSlots;
  CommandSlot& slot = t_command_cache[at];
  if (slot.chain == chain && slot.message == nMsg && slot.code == code && slot.id == nID && chain != nullptr)
    return slot.entry;
  const AFX_MSGMAP_ENTRY* entry = nullptr;
  for (const AFX_MSGMAP* map = chain; map != nullptr && entry == nullptr;
       map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr)
    entry = afx_find_entry(map->lpEntries, nMsg, code, nID);
  slot = CommandSlot{chain, nMsg, code, nID, entry};
  return entry;
}

}  // namespace

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // The code carries the message in its high word (WM_NOTIFY, a reflected
  // message) and the notification in its low word; plain commands have 0.
  UINT nMsg = 0;
  UINT code = static_cast<UINT>(nCode);
  if (code != CN_UPDATE_COMMAND_UI) {
    nMsg = HIWORD(code);
    code = LOWORD(code);
  }
  if (nMsg == 0) nMsg = WM_COMMAND;

  const AFX_MSGMAP_ENTRY* entry = find_command_entry(GetMessageMap(), nMsg, code, nID);
  if (entry == nullptr) return FALSE;
  if (pHandlerInfo != nullptr) {
    pHandlerInfo->pTarget = this;
    pHandlerInfo->pmf = entry->pfn;
    return TRUE;
  }
  return DispatchCmdMsg(this, nID, nCode, entry->pfn, pExtra, entry->nSig, pHandlerInfo);
}

BOOL PASCAL CCmdTarget::DispatchCmdMsg(CCmdTarget* pTarget, UINT nID, int nCode, AFX_PMSG pfn, void* pExtra,
                                       UINT_PTR nSig, AFX_CMDHANDLERINFO* /*pHandlerInfo*/) {
  AFX_NOTIFY* notify = static_cast<AFX_NOTIFY*>(pExtra);
  switch (nSig) {
    case AfxSig_cmd_v:
      (pTarget->*pfn)();
      return TRUE;
    case AfxSig_cmd_w:
      (pTarget->*AfxPmsgCast<void (CCmdTarget::*)(UINT)>(pfn))(nID);
      return TRUE;
    case AfxSig_cmd_bw:
      return (pTarget->*AfxPmsgCast<BOOL (CCmdTarget::*)(UINT)>(pfn))(nID);
    case AfxSig_cmd_b:
      return (pTarget->*AfxPmsgCast<BOOL (CCmdTarget::*)()>(pfn))();
    case AfxSig_cmdui: {
      if (static_cast<UINT>(nCode) != CN_UPDATE_COMMAND_UI || pExtra == nullptr) return FALSE;
      CCmdUI* pCmdUI = static_cast<CCmdUI*>(pExtra);
      pCmdUI->m_bContinueRouting = FALSE;
      (pTarget->*AfxPmsgCast<void (CCmdTarget::*)(CCmdUI*)>(pfn))(pCmdUI);
      BOOL bResult = !pCmdUI->m_bContinueRouting;
      pCmdUI->m_bContinueRouting = FALSE;
      return bResult;
    }
    case AfxSig_notify_v:
      if (notify == nullptr) return FALSE;
      (pTarget->*AfxPmsgCast<void (CCmdTarget::*)(NMHDR*, LRESULT*)>(pfn))(notify->pNMHDR, notify->pResult);
      return TRUE;
    case AfxSig_notify_w:
      if (notify == nullptr) return FALSE;
      (pTarget->*AfxPmsgCast<void (CCmdTarget::*)(UINT, NMHDR*, LRESULT*)>(pfn))(nID, notify->pNMHDR,
                                                                                 notify->pResult);
      return TRUE;
    case AfxSig_notify_bw:
      if (notify == nullptr) return FALSE;
      return (pTarget->*AfxPmsgCast<BOOL (CCmdTarget::*)(UINT, NMHDR*, LRESULT*)>(pfn))(nID, notify->pNMHDR,
                                                                                        notify->pResult);
    case AfxSig_notify_b:
      if (notify == nullptr) return FALSE;
      return (pTarget->*AfxPmsgCast<BOOL (CCmdTarget::*)(NMHDR*, LRESULT*)>(pfn))(notify->pNMHDR,
                                                                                  notify->pResult);
    default:
      return FALSE;
  }
}

// --- Wait cursor ---------------------------------------------------------------------
void CCmdTarget::BeginWaitCursor() {
  if (CWinApp* app = AfxGetApp()) app->DoWaitCursor(1);
}

void CCmdTarget::EndWaitCursor() {
  if (CWinApp* app = AfxGetApp()) app->DoWaitCursor(-1);
}

void CCmdTarget::RestoreWaitCursor() {
  if (CWinApp* app = AfxGetApp()) app->DoWaitCursor(0);
}

CWaitCursor::CWaitCursor() {
  if (CWinApp* app = AfxGetApp()) app->DoWaitCursor(1);
}

CWaitCursor::~CWaitCursor() {
  if (CWinApp* app = AfxGetApp()) app->DoWaitCursor(-1);
}

void CWaitCursor::Restore() {
  if (CWinApp* app = AfxGetApp()) app->DoWaitCursor(0);
}

// --- CCmdUI ---------------------------------------------------------------------------
CCmdUI::CCmdUI()
    : m_nID(0),
      m_nIndex(0),
      m_pMenu(nullptr),
      m_pSubMenu(nullptr),
      m_pOther(nullptr),
      m_pParentMenu(nullptr),
      m_nIndexMax(0),
      m_bEnableChanged(FALSE),
      m_bContinueRouting(FALSE) {}

void CCmdUI::Enable(BOOL bOn) {
  if (m_pMenu != nullptr) {
    // A pop-up entry has no command of its own to enable.
    if (m_pSubMenu == nullptr && EnableMenuItem != nullptr) {
      EnableMenuItem(m_pMenu->m_hMenu, m_nIndex,
                     MF_BYPOSITION | (bOn ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
    }
  } else if (m_pOther != nullptr) {
    // A control that is about to be disabled gives the focus back to its parent.
    if (!bOn && ::GetFocus() == m_pOther->m_hWnd) {
      HWND parent = ::GetParent(m_pOther->m_hWnd);
      if (parent != nullptr) ::SetFocus(parent);
    }
    m_pOther->EnableWindow(bOn);
  }
  m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int nCheck) {
  if (m_pMenu != nullptr) {
    if (m_pSubMenu == nullptr && CheckMenuItem != nullptr)
      CheckMenuItem(m_pMenu->m_hMenu, m_nIndex, MF_BYPOSITION | (nCheck ? MF_CHECKED : MF_UNCHECKED));
  } else if (m_pOther != nullptr) {
    // Only buttons have a check state.
    if (m_pOther->SendMessage(WM_GETDLGCODE) & DLGC_BUTTON) m_pOther->SendMessage(BM_SETCHECK, nCheck);
  }
}

void CCmdUI::SetRadio(BOOL bOn) {
  if (m_pMenu != nullptr && m_pSubMenu == nullptr && CheckMenuRadioItem != nullptr && bOn) {
    CheckMenuRadioItem(m_pMenu->m_hMenu, m_nIndex, m_nIndex, m_nIndex, MF_BYPOSITION);
    return;
  }
  SetCheck(bOn ? 1 : 0);
}

void CCmdUI::SetText(LPCWSTR lpszText) {
  if (lpszText == nullptr) lpszText = L"";
  if (m_pMenu != nullptr) {
    if (m_pSubMenu == nullptr && ModifyMenuW != nullptr) {
      UINT state = GetMenuState != nullptr ? GetMenuState(m_pMenu->m_hMenu, m_nIndex, MF_BYPOSITION) : 0;
      state &= ~(MF_BYPOSITION | MF_POPUP | MF_OWNERDRAW | MF_SEPARATOR);
      ModifyMenuW(m_pMenu->m_hMenu, m_nIndex, MF_BYPOSITION | MF_STRING | state, m_nID, lpszText);
    }
  } else if (m_pOther != nullptr) {
    m_pOther->SetWindowText(lpszText);
  }
}

BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) {
  // Separators and the system's own entries have nothing to update.
  if (m_nID == 0 || LOWORD(m_nID) == 0xFFFF) return TRUE;
  m_bEnableChanged = FALSE;
  BOOL bResult = pTarget->OnCmdMsg(m_nID, static_cast<int>(CN_UPDATE_COMMAND_UI), this, nullptr);
  if (bDisableIfNoHndler && !m_bEnableChanged) {
    AFX_CMDHANDLERINFO info = {nullptr, nullptr};
    if (!pTarget->OnCmdMsg(m_nID, CN_COMMAND, this, &info)) Enable(FALSE);
  }
  return bResult;
}
