// The tree's menus: context menus assembled from the command items of an item's link and node (rank
// groups, sub-menus, states from the node, the link and the command state store), the background
// menu, the states set when a menu opens, the prompt of the highlighted entry, and the routing of a
// chosen command or an accelerator key back to the node of the selected item.
#include <utility>

#include "wexcmdstates.h"
#include "wextree.h"

namespace {

constexpr LPCWSTR kUnit = L"wexui/wextraitmenus";
constexpr UINT kNotOnItem = TVHT_NOWHERE | TVHT_ONITEMINDENT | TVHT_ONITEMBUTTON | TVHT_ONITEMRIGHT |
                            TVHT_ABOVE | TVHT_BELOW | TVHT_TORIGHT | TVHT_TOLEFT;  // 0xF39
constexpr LONG kFarRight = 0x1400;  // a context-menu x beyond this takes the cursor position
constexpr UINT kNone = 0xFFFFFFFFu;
constexpr WORD kMaxIndex = 0xFFFF;  // enumerations by a 16-bit index end here at the latest

WORD RankOf(IVroCmdItem* pItem) {
  WORD rank = 0;
  WEXCheckStatus(pItem->GetRank(&rank));
  return rank;
}

DWORD FlagsOf(IVroCmdItem* pItem) {
  DWORD flags = 0;
  WEXCheckStatus(pItem->GetFlags(&flags));
  return flags;
}

WORD IdOf(IVroCmdItem* pItem) {
  WORD id = 0;
  WEXCheckStatus(pItem->GetId(&id));
  return id;
}

// The position of the current message, each coordinate read as an unsigned 16-bit value.
CPoint MessagePoint() {
  const DWORD pos = ::GetMessagePos();
  return CPoint(LOWORD(pos), HIWORD(pos));
}

// The point the keyboard's context menu opens at: on the selected item, scrolled into view, 5 pixels
// into its row and moved right in steps of 5 until it is on the item. False without a selection.
bool PointOnSelectedItem(CTreeCtrl& tree, CPoint& point) {
  const HTREEITEM hItem = tree.GetSelectedItem();
  if (hItem == nullptr) return false;
  tree.EnsureVisible(hItem);
  CRect row;
  if (!tree.GetItemRect(hItem, &row, FALSE)) return false;
  CPoint pt = row.TopLeft() + CPoint(5, 5);
  UINT nFlags = 0;
  tree.HitTest(pt, &nFlags);
  while ((nFlags & kNotOnItem) != 0 && pt.x < row.right) {
    pt.x += 5;
    tree.HitTest(pt, &nFlags);
  }
  tree.ClientToScreen(&pt);
  point = pt;
  return true;
}

// Resets a flag on every way out of a scope.
struct FlagScope {
  BYTE& flag;
  bool active;
  ~FlagScope() {
    if (active) flag = 0;
  }
};

}  // namespace

// --- Hooks ----------------------------------------------------------------------------------------

int CWEXTreeCtrl::AcceptMenu(CWEXDataLink* /*pLink*/, UINT /*nID*/, CString& /*strText*/) {
  return TRUE;
}

int CWEXTreeCtrl::AutoCreateSubMenuAt(CWEXMenu* /*pMenu*/, UINT /*nID*/, CString& /*strText*/,
                                      const CWEXDataLink* /*pLink*/,
                                      const CVroSafeInterfacePtrArray<IVroCmdItem>& /*subItems*/,
                                      CTypedPtrArray<CPtrArray, CWEXMenu*>& /*menus*/) {
  return FALSE;
}

int CWEXTreeCtrl::CustomizeContextualMenu(CComPtr<IVroNode> /*spNode*/) {
  return TRUE;
}

int CWEXTreeCtrl::ModifyPromptMenu(UINT /*nID*/, CString& /*strPrompt*/) {
  return 0;
}

void CWEXTreeCtrl::LoadBackwardMenu(CWEXMenu& menu) {
  menu.LoadWEXMenu(IDR_WEXBACKGROUNDMENU, 0);
}

void CWEXTreeCtrl::UpdateMenuItem(CMenu* pMenu, UINT nID, UINT nPos, int bDisabled, int bChecked) {
  // The tree's own commands are always there for the user.
  if (nID == ID_WEXGOTOITEM || nID == ID_WEXREFRESH) bDisabled = bChecked = 0;
  if (pMenu == nullptr || !::IsMenu(pMenu->m_hMenu)) return;
  ::CheckMenuItem(pMenu->m_hMenu, nPos, MF_BYPOSITION | (bChecked ? MF_CHECKED : MF_UNCHECKED));
  ::EnableMenuItem(pMenu->m_hMenu, nPos, MF_BYPOSITION | (bDisabled ? MF_GRAYED : MF_ENABLED));
}

// --- Assembly -------------------------------------------------------------------------------------

void CWEXTreeCtrl::InsertMenuItemW(CComPtr<IVroCmdItem> spItem,
                                   CVroSafeInterfacePtrArray<IVroCmdItem>& items) {
  if (spItem == nullptr) return;
  const WORD rank = RankOf(spItem);
  for (INT_PTR i = 0; i < items.GetSize(); ++i) {
    IVroCmdItem* pExisting = items.GetAt(i);
    if (pExisting != nullptr && RankOf(pExisting) > rank) {
      items.InsertAt(i, spItem);
      return;
    }
  }
  items.Add(spItem);
}

void CWEXTreeCtrl::GetAllMenus(CWEXDataLink* pLink, CVroSafeInterfacePtrArray<IVroCmdItem>& items,
                               int bFilter) {
  if (pLink == nullptr) return;
  WEX_TRY {
    const DWORD mask = GetMaskVisibility();
    auto consider = [&](const CComPtr<IVroCmdItem>& spItem) {
      const WORD id = IdOf(spItem);
      const DWORD flags = FlagsOf(spItem);
      CString text;
      LoadItemText(spItem, text);
      const int accepted = AcceptMenu(pLink, id, text);
      if ((flags & mask) != 0 && (bFilter == 0 || accepted != 0)) InsertMenuItemW(spItem, items);
    };
    for (int i = 0; i < kMaxIndex; ++i) {
      CComPtr<IVroCmdItem> spItem = pLink->GetMenuInfoItemAt(i);
      if (spItem == nullptr) break;
      consider(spItem);
    }
    CComPtr<IVroNode> spNode = pLink->GetVroNode();
    if (spNode == nullptr) return;
    for (WORD i = 0; i < kMaxIndex; ++i) {
      CComPtr<IVroCmdItem> spItem;
      WEXCheckStatus(spNode->GetCmdItemAt(i, &spItem));
      if (spItem == nullptr) break;
      consider(spItem);
    }
  }
  WEX_CATCH(kUnit)
}

int CWEXTreeCtrl::CreateDynPopup(CWEXDataLink* pLink, const CVroSafeInterfacePtrArray<IVroCmdItem>& items,
                                 CTypedPtrArray<CPtrArray, CWEXMenu*>& menus) {
  if (items.IsEmpty()) return FALSE;
  int result = FALSE;
  WEX_TRY {
    CWEXMenu* pMenu = new CWEXMenu(static_cast<CWnd*>(nullptr));
    menus.Add(pMenu);
    result = pMenu->CreatePopupMenu();
    if (!result) return FALSE;
    CWEXCommandStates store(kUnit);
    const DWORD mask = GetMaskVisibility();
    bool bHaveRank = false;
    WORD currentRank = 0;
    // A group's separator is appended with the group's first entry, so that a group whose entries
    // all came out empty leaves no separator behind.
    bool bSeparatorDue = false;
    auto append = [&](UINT nFlags, UINT_PTR nIDNew, const CString& text) {
      if (bSeparatorDue && ::GetMenuItemCount(pMenu->m_hMenu) > 0)
        ::AppendMenuW(pMenu->m_hMenu, MF_SEPARATOR, 0, nullptr);
      bSeparatorDue = false;
      ::AppendMenuW(pMenu->m_hMenu, nFlags, nIDNew, text);
    };
    for (IVroCmdItem* pItem : items) {
      if (pItem == nullptr || (FlagsOf(pItem) & mask) == 0) continue;
      const WORD id = IdOf(pItem);
      if (store.Is(id, L"Removed")) continue;
      CString text;
      LoadItemText(pItem, text);
      if (!AcceptMenu(pLink, id, text)) continue;
      const WORD rank = RankOf(pItem);
      if (bHaveRank && rank != currentRank) bSeparatorDue = true;
      bHaveRank = true;
      currentRank = rank;

      CVroSafeInterfacePtrArray<IVroCmdItem> subItems;
      for (WORD i = 0; i < kMaxIndex; ++i) {
        CComPtr<IVroCmdItem> spSub;
        WEXCheckStatus(pItem->GetSubItemAt(i, &spSub));
        if (spSub == nullptr) break;
        subItems.Add(spSub);
      }
      if (AutoCreateSubMenuAt(pMenu, id, text, pLink, subItems, menus)) continue;
      if (subItems.IsEmpty()) {
        append(MF_STRING, id, text);
        continue;
      }
      const INT_PTR nSub = menus.GetSize();
      result = CreateDynPopup(pLink, subItems, menus) && result;
      CWEXMenu* pSub = nSub < menus.GetSize() ? menus[nSub] : nullptr;
      if (pSub == nullptr) continue;
      if (::IsMenu(pSub->m_hMenu) && ::GetMenuItemCount(pSub->m_hMenu) > 0) {
        append(MF_POPUP, reinterpret_cast<UINT_PTR>(pSub->m_hMenu), text);
        // The parent destroys its sub-menus with itself: the wrapper only borrows it from now on.
        pSub->LockHandleOnDestroy(true);
      } else {
        // An empty sub-menu has no sub-menus of its own in the list: it is the last entry.
        menus.RemoveAt(nSub);
        delete pSub;
      }
    }
    pMenu->SetAccel();
  }
  WEX_CATCH(kUnit)
  return result;
}

int CWEXTreeCtrl::GetIdState(WORD nID, const CComPtr<IVroNode>& spNode, CWEXDataLink* pLink, int& bDisabled,
                             int& bChecked) {
  if (nID == 0) return 0;
  int visible = 0;
  WEX_TRY {
    const bool bStoreDisabled = CWEXCommandStates(kUnit).Is(nID, L"Disabled");
    const DWORD mask = GetMaskVisibility();
    if (spNode != nullptr) {
      CComPtr<IVroCmdItem> spItem;
      if (spNode->FindCmdItem(nID, &spItem) >= 0 && spItem != nullptr) {
        const HRESULT hr = spNode->GetCmdState(nID, &bDisabled, &bChecked);
        WEXCheckStatus(hr);
        if (hr >= 0) {
          if (bStoreDisabled) bDisabled = 1;
          return (FlagsOf(spItem) & mask) != 0 ? 1 : 0;
        }
      }
    }
    if (pLink != nullptr) {
      CComPtr<IVroCmdItem> spItem = pLink->FindItem(nID);
      if (spItem != nullptr && pLink->GetStateMenuItem(nID, &bDisabled, &bChecked)) {
        if (bStoreDisabled) bDisabled = 1;
        visible = (FlagsOf(spItem) & mask) != 0 ? 1 : 0;
      }
    }
  }
  WEX_CATCH(kUnit)
  return visible;
}

BOOL CWEXTreeCtrl::RouteMenuUpdate(CMenu* pMenu, UINT nID, UINT nPos, UINT nCount, CMenu* pSubMenu) {
  CCmdUI state;
  state.m_nID = nID;
  state.m_pMenu = pMenu;
  state.m_pSubMenu = pSubMenu;
  state.m_nIndex = nPos;
  state.m_nIndexMax = nCount;
  state.m_bEnableChanged = TRUE;
  return OnCmdMsg(nID, static_cast<int>(CN_UPDATE_COMMAND_UI), &state, nullptr);
}

int CWEXTreeCtrl::UpdateMenu(CMenu* pMenu) {
  int result = 1;
  if (pMenu == nullptr || !::IsMenu(pMenu->m_hMenu)) return result;
  WEX_TRY {
    const HMENU hMenu = pMenu->m_hMenu;
    const UINT nCount = static_cast<UINT>(::GetMenuItemCount(hMenu));
    if (m_hCurrentItem != nullptr) {
      CWEXDataLink* pLink = GetCurentLink(m_hCurrentItem);
      CComPtr<IVroNode> spNode;
      if (pLink != nullptr) spNode = pLink->GetVroNode();
      int bDisabled = 1, bChecked = 0;
      for (UINT nPos = 0; nPos < nCount; ++nPos) {
        const UINT nState = ::GetMenuState(hMenu, nPos, MF_BYPOSITION);
        if (nState == kNone) continue;
        if (nState & MF_POPUP) {
          result = UpdateMenu(CMenu::FromHandle(::GetSubMenu(hMenu, static_cast<int>(nPos)))) && result;
          continue;
        }
        if (nState & MF_SEPARATOR) continue;
        const UINT nID = ::GetMenuItemID(hMenu, static_cast<int>(nPos));
        if (GetIdState(static_cast<WORD>(nID), spNode, pLink, bDisabled, bChecked))
          UpdateMenuItem(pMenu, nID, nPos, bDisabled, bChecked);
        else
          result = RouteMenuUpdate(pMenu, nID, nPos, nCount, nullptr);
      }
    } else {
      for (UINT nPos = 0; nPos < nCount; ++nPos) {
        const UINT nState = ::GetMenuState(hMenu, nPos, MF_BYPOSITION);
        if (nState == kNone || ((nState & MF_SEPARATOR) && !(nState & MF_POPUP))) continue;
        CMenu* pSub =
            (nState & MF_POPUP) ? CMenu::FromHandle(::GetSubMenu(hMenu, static_cast<int>(nPos))) : nullptr;
        result = RouteMenuUpdate(pMenu, ::GetMenuItemID(hMenu, static_cast<int>(nPos)), nPos, nCount, pSub);
      }
    }
  }
  WEX_CATCH(kUnit)
  return result;
}

// --- Showing --------------------------------------------------------------------------------------

CWnd* CWEXTreeCtrl::MenuOwnerWindow() {
  if (CFrameWnd* pFrame = GetTopLevelFrame()) return pFrame;
  HWND h = m_hWnd;
  while (h != nullptr && (::GetWindowLongW(h, GWL_STYLE) & WS_CHILD) != 0) h = ::GetParent(h);
  return h != nullptr ? CWnd::FromHandle(h) : nullptr;
}

void CWEXTreeCtrl::OnContextMenu(CWnd* /*pWnd*/, CPoint point) {
  CTypedPtrArray<CPtrArray, CWEXMenu*> menus;
  CWEXMenu background(static_cast<CWnd*>(nullptr));
  bool bRefused = false;
  WEX_TRY {
    CPoint pt = point;
    // (-1, -1) comes from the keyboard (Shift+F10, the menu key): the menu of the selected item, at it.
    const bool bKeyboard = point.x == -1 && point.y == -1 && PointOnSelectedItem(*this, pt);
    if (!bKeyboard && (pt.x <= 0 || pt.y <= 0)) pt = MessagePoint();
    if (point.x > kFarRight) ::GetCursorPos(&pt);
    ScreenToClient(&pt);

    UINT nFlags = 0;
    m_hCurrentItem = HitTest(pt, &nFlags);
    bool bOnItem = m_hCurrentItem != nullptr && (nFlags & kNotOnItem) == 0;
    CWEXMenu* pMenu = nullptr;
    if (bOnItem) {
      const HTREEITEM hItem = m_hCurrentItem;
      SelectItem(hItem);
      // The selection's notifications may have taken the item away.
      CWEXDataLink* pLink = GetCurentLink(hItem);
      CComPtr<IVroNode> spNode;
      if (pLink != nullptr) spNode = pLink->GetVroNode();
      if (spNode == nullptr) {
        bOnItem = false;
      } else {
        if (!CustomizeContextualMenu(spNode)) {
          bRefused = true;
          return;
        }
        m_hCurrentItem = hItem;
        CVroSafeInterfacePtrArray<IVroCmdItem> items;
        GetAllMenus(pLink, items, 1);
        CreateDynPopup(pLink, items, menus);
        if (menus.GetSize() > 0) {
          pMenu = menus[0];
          WORD nDefault = 0;
          WEXCheckStatus(spNode->GetMenuId(&nDefault));
          pMenu->SetDefaultItem(nDefault);
        }
      }
    }
    if (!bOnItem) {
      m_hCurrentItem = nullptr;
      LoadBackwardMenu(background);
      if (::IsMenu(background.m_hMenu) && ::GetMenuItemCount(background.m_hMenu) > 0) {
        pMenu = &background;
        background.SetAccel();
      }
    }
    m_nIdHelp = 0;
    if (pMenu != nullptr && ::IsMenu(pMenu->m_hMenu)) {
      ClientToScreen(&pt);
      pMenu->TrackPopupMenu(TPM_RIGHTBUTTON, pt.x, pt.y, MenuOwnerWindow());
    }
  }
  WEX_CATCH(kUnit)
  if (!::IsWindow(m_hWnd)) {
    for (INT_PTR i = 0; i < menus.GetSize(); ++i) delete menus[i];
    return;
  }
  // A menu the host refused ends here, leaving the status bar alone.
  if (bRefused) return;
  PostMessage(WM_WEXSETHELPID, 0, 0);
  for (INT_PTR i = 0; i < menus.GetSize(); ++i) delete menus[i];
  m_hCurrentItem = nullptr;
  if (CFrameWnd* pFrame = GetTopLevelFrame()) pFrame->SetMessageText(AFX_IDS_IDLEMESSAGE);
}

void CWEXTreeCtrl::OnRclick(NMHDR* /*pNMHDR*/, LRESULT* pResult) {
  OnContextMenu(this, MessagePoint());
  if (pResult != nullptr) *pResult = 1;
}

LRESULT CWEXTreeCtrl::OnSetIdHelp(WPARAM wParam, LPARAM /*lParam*/) {
  const WORD nFormer = m_nIdHelp;
  m_nIdHelp = static_cast<WORD>(wParam);
  return nFormer;
}

UINT CWEXTreeCtrl::GetMenuIdHelp() {
  return m_nIdHelp;
}

BOOL CWEXTreeCtrl::OnQueryHelp(CWEXDataLink* /*pLink*/, UINT& nId, BOOL /*bFromMenu*/) {
  return nId != 0;
}

int CWEXTreeCtrl::Help(UINT nId, BOOL bFromMenu) {
  int result = 0;
  WEX_TRY {
    const HWND hParent = ::GetParent(m_hWnd);
    const HWND hFocus = ::GetFocus();
    if (hParent == nullptr || !::IsWindow(hParent) || !::IsWindow(hFocus)) return 0;
    if (hFocus != hParent && !::IsChild(hParent, hFocus)) return 0;
    if (nId == 0) nId = GetMenuIdHelp();
    if (bFromMenu || GetMenuIdHelp() != 0) {
      CWEXDataLink* pLink = m_hMenuItem != nullptr ? GetCurentLink(m_hMenuItem) : nullptr;
      result = OnQueryHelp(pLink, nId, 1);
    } else {
      if (nId == 0) nId = ::GetWindowContextHelpId(m_hWnd);
      result = OnQueryHelp(nullptr, nId, 0);
    }
    if (CWinApp* pApp = AfxGetApp(); pApp != nullptr && result != 0) pApp->WinHelp(nId, HELP_CONTEXT);
  }
  WEX_CATCH(kUnit)
  return result;
}

void CWEXTreeCtrl::OnInitMenu(CMenu* pMenu) {
  Default();
  UpdateMenu(pMenu);
}

void CWEXTreeCtrl::OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu) {
  Default();
  WEX_TRY {
    if (pPopupMenu == nullptr || pPopupMenu->m_hMenu == AfxGetThreadState()->m_hTrackingMenu) return;
    if (UpdateMenu(pPopupMenu)) return;
    // Entries nobody here answered for are left to the application's main window.
    CWnd* pMain = AfxGetMainWnd();
    if (pMain != nullptr && pMain != this && ::IsWindow(pMain->m_hWnd))
      pMain->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(pPopupMenu->m_hMenu),
                         MAKELPARAM(nIndex, bSysMenu ? 1 : 0));
  }
  WEX_CATCH(kUnit)
}

// --- Prompts --------------------------------------------------------------------------------------

void CWEXTreeCtrl::ComposePrompt(UINT nID, CString& strPrompt, bool& bFromItem, int& bHookAnswered) {
  strPrompt.Empty();
  bFromItem = false;
  bHookAnswered = 0;
  CComPtr<IVroCmdItem> spItem;
  CWEXDataLink* pLink = m_hMenuItem != nullptr ? GetCurentLink(m_hMenuItem) : nullptr;
  CComPtr<IVroNode> spNode;
  if (pLink != nullptr) spNode = pLink->GetVroNode();
  if (spNode != nullptr && GetSelectedItem() != nullptr) {
    if (spNode->FindCmdItem(static_cast<WORD>(nID), &spItem) < 0) spItem = nullptr;
    if (spItem == nullptr) spItem = pLink->FindItem(nID);
  }
  if (spItem == nullptr) {
    bHookAnswered = ModifyPromptMenu(nID, strPrompt);
    return;
  }
  bFromItem = true;
  LoadItemPrompt(spItem, strPrompt);
  if (!pLink->ModifyPromptMenu(nID, strPrompt) && !ModifyPromptMenu(nID, strPrompt))
    LoadItemPrompt(spItem, strPrompt);
}

void CWEXTreeCtrl::ShowMenuPrompt(const CString& strPrompt) {
  CFrameWnd* pFrame = GetTopLevelFrame();
  if (pFrame == nullptr || pFrame->GetMessageBar() == nullptr) return;
  pFrame->SendMessage(WM_ENTERIDLE, MSGF_MENU, reinterpret_cast<LPARAM>(pFrame->m_hWnd));
  pFrame->SetMessageText(strPrompt);
  pFrame->m_nFlags |= WF_NOPOPMSG;
}

void CWEXTreeCtrl::OnMenuSelect(UINT nItemID, UINT nFlags, HMENU /*hSysMenu*/) {
  Default();
  m_nIdHelp = 0;
  WEX_TRY {
    const HWND hFocus = ::GetFocus();
    const HWND hParent = ::GetParent(m_hWnd);
    if (hFocus == nullptr || hParent == nullptr || (hFocus != hParent && !::IsChild(hParent, hFocus))) return;
    if (nItemID == 0 || (nFlags & (MF_POPUP | MF_SEPARATOR)) != 0) return;
    m_nIdHelp = static_cast<WORD>(nItemID);
    CString prompt;
    bool bFromItem = false;
    int bHook = 0;
    ComposePrompt(nItemID, prompt, bFromItem, bHook);
    if (!prompt.IsEmpty()) {
      ShowMenuPrompt(prompt);
    } else if (CFrameWnd* pFrame = GetTopLevelFrame()) {
      pFrame->SendMessage(WM_SETMESSAGESTRING, nItemID, 0);
    }
  }
  WEX_CATCH(kUnit)
}

LRESULT CWEXTreeCtrl::OnNotifyMenuSelect(WPARAM wParam, LPARAM /*lParam*/) {
  m_nIdHelp = 0;
  WEX_TRY {
    const UINT nItemID = LOWORD(wParam);
    const UINT nFlags = HIWORD(wParam);
    const HWND hFocus = ::GetFocus();
    const HWND hParent = ::GetParent(m_hWnd);
    if (hFocus == nullptr || hParent == nullptr || (hFocus != hParent && !::IsChild(hParent, hFocus)))
      return -1;
    if (nItemID == 0 || (nFlags & (MF_POPUP | MF_SEPARATOR)) != 0) return -1;
    m_nIdHelp = static_cast<WORD>(nItemID);
    CString prompt;
    bool bFromItem = false;
    int bHook = 0;
    ComposePrompt(nItemID, prompt, bFromItem, bHook);
    if (!prompt.IsEmpty() && (bFromItem || bHook)) ShowMenuPrompt(prompt);
  }
  WEX_CATCH(kUnit)
  return -1;
}

// --- Routing --------------------------------------------------------------------------------------

BOOL CWEXTreeCtrl::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  BOOL handled = FALSE;
  bool bDecided = false;
  WEX_TRY {
    if (nCode == CN_COMMAND) {
      const bool bQuery = pHandlerInfo != nullptr;
      if (!bQuery) m_bDropping = 1;
      FlagScope dropping{m_bDropping, !bQuery};
      if (nID == ID_HELP) {
        // The help of the entry last pointed at; a query finds the command available only without one.
        const UINT nHelp = m_nIdHelp;
        if (bQuery) {
          handled = nHelp == 0;
        } else {
          m_nIdHelp = static_cast<WORD>(nHelp);
          handled = Help(nHelp, nHelp != 0);
        }
        bDecided = true;
      } else if (CWEXDataLink* pLink = GetCurentLink(nullptr)) {
        const CCmdUI* pState = static_cast<const CCmdUI*>(pExtra);
        const bool bCandidate =
            !bQuery || pState == nullptr || pState->m_pMenu != nullptr || pState->m_pSubMenu != nullptr;
        if (bCandidate) {
          CComPtr<IVroNode> spNode = pLink->GetVroNode();
          CComPtr<IVroCmdItem> spItem;
          if (spNode != nullptr && spNode->FindCmdItem(static_cast<WORD>(nID), &spItem) >= 0 &&
              spItem != nullptr) {
            int bDisabled = 1, bChecked = 0;
            const HRESULT hr = spNode->GetCmdState(static_cast<WORD>(nID), &bDisabled, &bChecked);
            WEXCheckStatus(hr);
            if (hr >= 0) {
              if (!bQuery) WEXCheckStatus(spNode->ExecuteCmd(static_cast<WORD>(nID)));
              handled = TRUE;
              bDecided = true;
            }
          }
        }
        // The command may have taken the item and its link away.
        if (!bDecided && GetCurentLink(nullptr) == pLink &&
            pLink->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) {
          handled = TRUE;
          bDecided = true;
        }
      }
      if (!bDecided) {
        handled = CWEXWnd<CTreeCtrl>::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
        bDecided = true;
      }
    } else if (static_cast<UINT>(nCode) == CN_UPDATE_COMMAND_UI) {
      CCmdUI* pState = static_cast<CCmdUI*>(pExtra);
      CWEXDataLink* pLink = GetCurentLink(nullptr);
      if (pState != nullptr && (pState->m_pMenu != nullptr || pState->m_pSubMenu != nullptr) &&
          pLink != nullptr) {
        int bDisabled = 1, bChecked = 0;
        if (GetIdState(static_cast<WORD>(nID), pLink->GetVroNode(), pLink, bDisabled, bChecked)) {
          pState->SetCheck(bChecked ? 1 : 0);
          pState->Enable(bDisabled == 0);
          handled = TRUE;
          bDecided = true;
        } else if (pLink->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) {
          handled = TRUE;
          bDecided = true;
        }
      }
    }
    if (!bDecided) handled = CWEXWnd<CTreeCtrl>::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
  }
  WEX_CATCH(kUnit)
  return handled;
}

// --- Keys -----------------------------------------------------------------------------------------

void CWEXTreeCtrl::ExecuteKey(CWEXDataLink* pLink, WORD nKey) {
  if (pLink == nullptr) return;
  WEX_TRY {
    CComPtr<IVroNode> spNode = pLink->GetVroNode();
    if (spNode == nullptr) return;
    WORD id = 0;
    if (spNode->TranslateKey(nKey, &id) < 0) return;
    CComPtr<IVroCmdItem> spItem;
    if (spNode->FindCmdItem(id, &spItem) < 0 || spItem == nullptr) return;
    CString empty;
    if ((FlagsOf(spItem) & GetMaskVisibility()) == 0 || !AcceptMenu(pLink, id, empty)) return;
    int bDisabled = 1, bChecked = 0;
    WEXCheckStatus(spNode->GetCmdState(id, &bDisabled, &bChecked));
    if (bDisabled == 0) WEXCheckStatus(spNode->ExecuteCmd(id));
  }
  WEX_CATCH(kUnit)
}

void CWEXTreeCtrl::OnDbClickItem(CWEXDataLink* pLink, HTREEITEM /*hItem*/) {
  ExecuteKey(pLink, VK_RETURN);
}

LRESULT CWEXTreeCtrl::OnNotifyAction(WPARAM wParam, LPARAM lParam) {
  WEX_TRY {
    const HTREEITEM hItem = reinterpret_cast<HTREEITEM>(lParam);
    CWEXDataLink* pLink = GetCurentLink(hItem);
    if (pLink == nullptr) return 0;
    const WORD nKey = static_cast<WORD>(wParam);
    if (nKey == 0)
      OnDbClickItem(pLink, hItem);
    else
      ExecuteKey(pLink, nKey);
  }
  WEX_CATCH(kUnit)
  return 0;
}
