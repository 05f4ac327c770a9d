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
  // The list is in ascending rank: the first entry of a greater rank is found by halving.
  INT_PTR lo = 0, hi = items.GetSize();
  while (lo < hi) {
    const INT_PTR mid = lo + (hi - lo) / 2;
    IVroCmdItem* pExisting = items.GetAt(mid);
    if (pExisting == nullptr || RankOf(pExisting) <= rank)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo < items.GetSize())
    items.InsertAt(lo, spItem);
  else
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
  CWEXCommandStates store(kUnit);
  return GetIdState(nID, spNode, pLink, bDisabled, bChecked, store);
}

int CWEXTreeCtrl::GetIdState(WORD nID, const CComPtr<IVroNode>& spNode, CWEXDataLink* pLink, int& bDisabled,
                             int& bChecked, CWEXCommandStates& store) {
  if (nID == 0) return 0;
  int visible = 0;
  WEX_TRY {
    const bool bStoreDisabled = store.Is(nID, L"Disabled");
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
  if (pMenu == nullptr || !::IsMenu(pMenu->m_hMenu)) return 1;
  CWEXCommandStates store(kUnit);
  return UpdateMenuWith(pMenu, store);
}

int CWEXTreeCtrl::UpdateMenuWith(CMenu* pMenu, CWEXCommandStates& store) {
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
          result =
              UpdateMenuWith(CMenu::FromHandle(::GetSubMenu(hMenu, static_cast<int>(nPos))), store) && result;
          continue;
        }
        if (nState & MF_SEPARATOR) continue;
        const UINT nID = ::GetMenuItemID(hMenu, static_cast<int>(nPos));
        if (GetIdState(static_cast<WORD>(nID), spNode, pLink, bDisabled, bChecked, store))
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
    // (-1, -1) comes from the keyboard (Shift+F10, the menu key) when the tree's key filter did not
    // see the key: the menu of the selected item, at it, as the filter opens it.
    if (point.x == -1 && point.y == -1 && GetSelectedItem() != nullptr) {
      m_hCurrentItem = GetSelectedItem();
      OpenContextMenuFromKeyboard();
      return;
    }
    CPoint pt = point;
    if (pt.x <= 0 || pt.y <= 0) pt = MessagePoint();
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
        handled = OnHelpCommand(bQuery);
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

// --- The selected item's commands in the menu bar -------------------------------------------------

namespace {

constexpr WORD kNotInMenuBar = 0xFFFF;  // a command's GetType value that keeps it out of the bar

// One entry of a menu-bar pop-up while a merge orders it: a command of the new item or one already
// there.
struct WEXItem {
  UINT nID;   // command id (16-bit value)
  UINT nCat;  // first the rank, then the category number
  bool bNew;  // a command of the new item that the pop-up does not hold yet
};

// A command of the new item that goes into the menu bar, with its position there.
struct BarCommand {
  IVroCmdItem* pItem;  // held by the gathered list
  WORD nID;
  UINT nPos;
};

// The working state of one pop-up during a merge, given back however the merge of it ends: the
// records, the pop-up's wrapper, and a pop-up made for the merge that the bar did not take.
struct PopupMerge {
  CWEXMenu* pPopup = nullptr;
  bool bCreated = false;   // the pop-up was made for this merge
  bool bAttached = false;  // the bar took the pop-up made here
  CTypedPtrArray<CPtrArray, WEXItem*> records;
  PopupMerge() = default;
  PopupMerge(const PopupMerge&) = delete;
  PopupMerge& operator=(const PopupMerge&) = delete;
  ~PopupMerge() {
    for (INT_PTR r = 0; r < records.GetSize(); ++r) delete records[r];
    if (pPopup == nullptr) return;
    if (bCreated && !bAttached) ::DestroyMenu(pPopup->m_hMenu);
    pPopup->LockHandleOnDestroy(true);
    delete pPopup;
  }
};

}  // namespace

UINT CWEXTreeCtrl::GetMenuRang(UINT nID) {
  return (nID == ID_WEXGOTOITEM || nID == ID_WEXREFRESH) ? 65535u : 0u;
}

UINT CWEXTreeCtrl::InterpreteMenuDispatch(UINT nType) {
  return nType;
}

void CWEXTreeCtrl::InitMenuOwner() {
  if (m_pMenuOwner != nullptr && ::IsWindow(m_hMenuOwnerWnd) &&
      CWnd::FromHandlePermanent(m_hMenuOwnerWnd) == m_pMenuOwner)
    return;
  m_pMenuOwner = nullptr;
  m_hMenuOwnerWnd = nullptr;
  for (HWND h = m_hWnd; h != nullptr && ::IsWindow(h); h = ::GetParent(h)) {
    if ((::GetWindowLongW(h, GWL_STYLE) & WS_CHILD) == 0) return;
    CWnd* pWnd = CWnd::FromHandlePermanent(h);
    if (pWnd != nullptr && pWnd->IsKindOf(RUNTIME_CLASS(CFrameWnd))) {
      m_pMenuOwner = static_cast<CFrameWnd*>(pWnd);
      m_hMenuOwnerWnd = h;
      return;
    }
  }
}

UINT CWEXTreeCtrl::MenuBarOffset() {
  // A maximized document window's own menu takes the first place of its frame's bar. A maximized
  // top-level frame puts nothing there.
  CFrameWnd* pParent = GetParentFrame();
  if (pParent == nullptr) return 0;
  if ((pParent->GetStyle() & WS_CHILD) != 0 && pParent->IsZoomed()) return 1;
  CFrameWnd* pTop = GetTopLevelFrame();
  if (pTop != nullptr && pTop->IsKindOf(RUNTIME_CLASS(CMDIFrameWnd))) {
    BOOL bMaximized = FALSE;
    if (static_cast<CMDIFrameWnd*>(pTop)->MDIGetActive(&bMaximized) != nullptr && bMaximized) return 1;
  }
  return 0;
}

void CWEXTreeCtrl::TakeOutMergedCommands() {
  // Newest first, so that an entry is looked for before the ones merged ahead of it.
  std::vector<CMergedEntry> entries;
  entries.swap(m_aMergedEntries);
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    if (!::IsMenu(it->hPopup)) continue;
    WEX_TRY {
      CWEXMenu popup(it->hPopup, nullptr);
      if (it->hSubMenu == nullptr) {
        popup.DeleteItem(it->nID, false, nullptr, 0);
        continue;
      }
      const int nCount = ::GetMenuItemCount(it->hPopup);
      for (int i = 0; i < nCount; ++i) {
        if (::GetSubMenu(it->hPopup, i) != it->hSubMenu) continue;
        ::DeleteMenu(it->hPopup, static_cast<UINT>(i), MF_BYPOSITION);  // destroys the sub-menu
        popup.CleanSeparator(it->hPopup);
        break;
      }
    }
    WEX_CATCH(kUnit)
  }
}

int CWEXTreeCtrl::DispatchItemSpecificMenus(CWEXDataLink* pOldLink, CWEXDataLink* pNewLink, int bSkipIfSame) {
  if (pOldLink == pNewLink && bSkipIfSame) return FALSE;
  int result = FALSE;
  // Wrappers made while building a command's sub-menu: the first is a temporary top pop-up, destroyed
  // with what is still attached to it; the others only let their menus go.
  CTypedPtrArray<CPtrArray, CWEXMenu*> subMenus;
  auto dropSubMenus = [&subMenus] {
    for (INT_PTR i = 0; i < subMenus.GetSize(); ++i) {
      if (i > 0) subMenus[i]->LockHandleOnDestroy(true);
      delete subMenus[i];
    }
    subMenus.RemoveAll();
  };
  WEX_TRY {
    const HMENU hBar = GetMenuBar();
    const UINT nOffset = MenuBarOffset();
    if (hBar == nullptr || !::IsMenu(hBar)) return FALSE;

    // What goes into the bar: the new link's commands that name a position there. The old link's
    // commands are not read: what this tree merged is known and taken out as it was put in.
    CVroSafeInterfacePtrArray<IVroCmdItem> items;
    const unsigned nDeletedBefore = m_nDeletedItems;
    GetAllMenus(pNewLink, items, 1);
    std::vector<BarCommand> commands;
    CUIntArray positions;
    {
      CWEXCommandStates store(kUnit);
      for (IVroCmdItem* pItem : items) {
        if (pItem == nullptr) continue;
        WORD nType = kNotInMenuBar;
        WEXCheckStatus(pItem->GetType(&nType));
        if (nType == kNotInMenuBar) continue;
        const WORD nID = IdOf(pItem);
        // A command the store removes is in no menu, the bar's included.
        if (store.Is(nID, L"Removed")) continue;
        const UINT nPos = InterpreteMenuDispatch(nType) + nOffset;
        commands.push_back({pItem, nID, nPos});
        bool bKnown = false;
        for (INT_PTR i = 0; i < positions.GetSize() && !bKnown; ++i) bKnown = positions[i] == nPos;
        if (!bKnown) positions.Add(nPos);
      }
    }
    if (commands.empty() && m_aMergedEntries.empty()) return TRUE;
    // A hook that deleted items may have taken the new link with them.
    if (m_nDeletedItems != nDeletedBefore && pNewLink != nullptr &&
        FindTreeItem(reinterpret_cast<DWORD_PTR>(pNewLink)) == nullptr)
      pNewLink = nullptr;

    TakeOutMergedCommands();

    CWEXMenu bar(hBar, nullptr);
    for (INT_PTR p = 0; p < positions.GetSize(); ++p) {
      const UINT nPos = positions[p];
      PopupMerge merge;
      merge.pPopup = bar.WEXGetSubMenu(static_cast<int>(nPos));
      if (merge.pPopup == nullptr) {
        merge.pPopup = new CWEXMenu(static_cast<CWnd*>(nullptr));
        merge.bCreated = merge.pPopup->CreatePopupMenu() != FALSE;
        if (!merge.bCreated) continue;
      }
      CWEXMenu* pPopup = merge.pPopup;
      pPopup->LockHandleOnDestroy(true);
      const HMENU hPopup = pPopup->m_hMenu;
      const size_t nMergedBefore = m_aMergedEntries.size();

      // The new commands and the entries already there, in rank order, numbered by category.
      CTypedPtrArray<CPtrArray, WEXItem*>& records = merge.records;
      for (const BarCommand& c : commands)
        if (c.nPos == nPos) records.Add(new WEXItem{c.nID, RankOf(c.pItem), true});
      const int nEntries = ::GetMenuItemCount(hPopup);
      for (int i = 0; i < nEntries; ++i) {
        const WORD nID = static_cast<WORD>(::GetMenuItemID(hPopup, i));
        if (nID == 0) continue;
        WEXItem* pKnown = nullptr;
        for (INT_PTR r = 0; r < records.GetSize() && pKnown == nullptr; ++r)
          if (records[r]->nID == nID) pKnown = records[r];
        if (pKnown != nullptr) {
          pKnown->bNew = false;
          continue;
        }
        const UINT nRank = GetMenuRang(nID);
        INT_PTR at = 0;
        while (at < records.GetSize() && records[at]->nCat <= nRank) ++at;
        records.InsertAt(at, new WEXItem{nID, nRank, false});
      }
      WORD nCounter = 0;
      UINT nPreviousRank = records.GetSize() > 0 ? records[0]->nCat : 0;
      for (INT_PTR r = 0; r < records.GetSize(); ++r) {
        const UINT nRank = records[r]->nCat;
        if (nRank > nPreviousRank) ++nCounter;
        nPreviousRank = nRank;
        records[r]->nCat = nCounter;
      }
      for (INT_PTR r = 0; r < records.GetSize(); ++r)
        if (!records[r]->bNew) pPopup->ForceCat(records[r]->nID, records[r]->nCat);

      for (const BarCommand& c : commands) {
        if (c.nPos != nPos) continue;
        UINT nCat = 0;
        for (INT_PTR r = 0; r < records.GetSize(); ++r)
          if (records[r]->nID == c.nID) {
            nCat = records[r]->nCat;
            break;
          }
        CString text;
        LoadItemText(c.pItem, text);
        if (!AcceptMenu(pNewLink, c.nID, text)) continue;
        CComPtr<IVroCmdItem> spFirstSub;
        WEXCheckStatus(c.pItem->GetSubItemAt(0, &spFirstSub));
        int nFound = -1;
        if (spFirstSub == nullptr) {
          if (pPopup->FindItem(c.nID, nFound) == nullptr && pPopup->InsertItem(c.nID, text, nCat, false))
            m_aMergedEntries.push_back({hPopup, c.nID, nullptr});
          continue;
        }
        // A command with sub-items brings its sub-menu, built as in a context menu, unless its first
        // command is already in the pop-up.
        dropSubMenus();
        CVroSafeInterfacePtrArray<IVroCmdItem> one;
        one.Add(c.pItem);
        CreateDynPopup(pNewLink, one, subMenus);
        const HMENU hTop = subMenus.GetSize() > 0 ? subMenus[0]->m_hMenu : nullptr;
        const HMENU hSub = ::IsMenu(hTop) ? ::GetSubMenu(hTop, 0) : nullptr;
        if (hSub == nullptr) continue;
        ::RemoveMenu(hTop, 0, MF_BYPOSITION);
        const UINT nFirst = ::GetMenuItemID(hSub, 0);
        if ((nFirst != kNone && pPopup->FindItem(nFirst, nFound) != nullptr) ||
            !pPopup->InsertItem(static_cast<UINT>(reinterpret_cast<UINT_PTR>(hSub)), text, nCat, true)) {
          ::DestroyMenu(hSub);
          continue;
        }
        m_aMergedEntries.push_back({hPopup, 0, hSub});
      }
      pPopup->CleanSeparator(hPopup);

      if (merge.bCreated) {
        // A pop-up made here opens from the bar entry at nPos, which keeps its text; one that stayed
        // empty, or whose entry cannot take it, is destroyed.
        if (::GetMenuItemCount(hPopup) > 0 && ::GetMenuState(hBar, nPos, MF_BYPOSITION) != kNone) {
          WCHAR szText[256] = {};
          ::GetMenuStringW(hBar, nPos, szText, 256, MF_BYPOSITION);
          merge.bAttached = ::ModifyMenuW(hBar, nPos, MF_BYPOSITION | MF_POPUP,
                                          reinterpret_cast<UINT_PTR>(hPopup), szText) != FALSE;
        }
        if (!merge.bAttached) m_aMergedEntries.resize(nMergedBefore);
      }
    }
    bar.SetAccel();
    dropSubMenus();
    if (CWnd* pBarWnd = MenuOwnerWindow()) ::DrawMenuBar(pBarWnd->m_hWnd);
    result = TRUE;
  }
  WEX_CATCH(kUnit)
  dropSubMenus();
  return result;
}

LRESULT CWEXTreeCtrl::OnNotifyMenuDispatch(WPARAM wParam, LPARAM lParam) {
  WEX_TRY {
    const HTREEITEM hItem = reinterpret_cast<HTREEITEM>(wParam);
    const bool bSameBar = lParam != 0;
    CFrameWnd* pTop = GetTopLevelFrame();
    CFrameWnd* pActive = pTop != nullptr ? pTop->GetActiveFrame() : nullptr;
    InitMenuOwner();
    if (m_pMenuOwner == nullptr || m_pMenuOwner != pActive) return 0;
    // A request that is ignored leaves the resource policy alone: a tree outside any document
    // window is asked at every paint of its selected item.
    WEXResourceHandler resources;
    if (m_pMenuOwner->m_hAccelTable == nullptr)
      m_pMenuOwner->LoadAccelTable(MAKEINTRESOURCEW(IDR_WEXACCELERATORS));
    if (m_hMenuBar == nullptr || !::IsMenu(m_hMenuBar)) {
      m_hMenuItem = nullptr;
      TakeOutMergedCommands();
      return 0;
    }
    if (m_hMenuItem == hItem && bSameBar) return 0;
    auto* pOld = reinterpret_cast<CWEXDataLink*>(GetData(m_hMenuItem));
    auto* pNew = reinterpret_cast<CWEXDataLink*>(GetData(hItem));
    if (!DispatchItemSpecificMenus(pOld, pNew, bSameBar ? 1 : 0) || !::IsWindow(m_hWnd)) return 0;
    // The merge called out: an item that went meanwhile takes its commands with it.
    if (hItem != nullptr && reinterpret_cast<CWEXDataLink*>(GetData(hItem)) != pNew) {
      m_hMenuItem = nullptr;
      TakeOutMergedCommands();
      return 0;
    }
    m_hMenuItem = hItem;
  }
  WEX_CATCH(kUnit)
  return 0;
}
