// The tree and the user's hands: selection changes, clicks and double clicks, the loss of the focus,
// the wheel, and the keyboard filtered before the control sees it. Keys and default actions reach the
// selected item's commands as key codes posted to the tree (WM_WEXTREEACTION, handled with the menu
// routing); Shift+F10 and the menu key open the selected item's context menu at the item, scrolled
// into view first.
#include "wextree.h"

namespace {

constexpr LPCWSTR kUnit = L"wexui/wexinput";
constexpr UINT kNotOnItem = TVHT_NOWHERE | TVHT_ONITEMINDENT | TVHT_ONITEMBUTTON | TVHT_ONITEMRIGHT |
                            TVHT_ABOVE | TVHT_BELOW | TVHT_TORIGHT | TVHT_TOLEFT;  // 0xF39
constexpr LONG kFarRight = 5120;  // a message x beyond this (a point left of the screen) takes the cursor
constexpr UINT kLastKeyMessage = 0x109;
constexpr int kMenuPointStep = 5;  // the keyboard's menu point: this far into the row, moved on by it
constexpr int kMaxPages = 64;      // pages scrolled at most to bring a label into view

// Key code modifier bits.
constexpr WORD kCtrlBit = 0x4000;
constexpr WORD kShiftBit = 0x2000;
constexpr WORD kAltBit = 0x8000;

bool IsHeld(int vk) {
  return ::GetKeyState(vk) < 0;  // the pressed bit; the toggle bit alone does not count
}

bool IsAnyModifierHeld() {
  return IsHeld(VK_CONTROL) || IsHeld(VK_SHIFT) || IsHeld(VK_MENU);
}

// The position of the current message, each coordinate read as an unsigned 16-bit value.
CPoint MessagePoint() {
  const DWORD pos = ::GetMessagePos();
  return CPoint(LOWORD(pos), HIWORD(pos));
}

bool IsKeyDown(UINT message) {
  return message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
}
bool IsChar(UINT message) {
  return message == WM_CHAR || message == WM_SYSCHAR;
}
bool IsKeyUpOrChar(UINT message) {
  return IsChar(message) || message == WM_KEYUP || message == WM_SYSKEYUP;
}

// Codes whose release or character posts nothing: Return, Shift, Ctrl, Alt, Escape, Home, the menu
// key and F2, which act when pressed or have no command of their own.
bool IsSilentOnRelease(WPARAM wParam) {
  switch (wParam) {
    case VK_RETURN:
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_ESCAPE:
    case VK_HOME:
    case VK_APPS:
    case VK_F2:
      return true;
    default:
      return false;
  }
}

}  // namespace

// --- Hooks ----------------------------------------------------------------------------------------

void CWEXTreeCtrl::OnChangeSelection(HTREEITEM /*hOldItem*/, HTREEITEM /*hNewItem*/) {}

void CWEXTreeCtrl::OnClickItem(CWEXDataLink* /*pLink*/, HTREEITEM /*hItem*/, UINT /*nHitFlags*/) {}

int CWEXTreeCtrl::OnReturnKey(HTREEITEM hItem) {
  PostMessage(WM_WEXTREEACTION, VK_RETURN, reinterpret_cast<LPARAM>(hItem));
  return 0;
}

int CWEXTreeCtrl::IsItemVisible(HTREEITEM hItem) {
  int visible = 0;
  WEX_TRY {
    if (hItem == nullptr) return 0;
    CRect client;
    GetClientRect(&client);
    client.NormalizeRect();
    // The shown items from the first visible one down; rows below the client area cannot meet it,
    // so the walk ends at the window's bottom rather than at the last open item.
    for (HTREEITEM h = GetFirstVisibleItem(); h != nullptr; h = GetNextVisibleItem(h)) {
      CRect row;
      if (!GetItemRect(h, &row, FALSE)) break;
      row.NormalizeRect();
      if (h == hItem) {
        CRect meet;
        visible = meet.IntersectRect(&row, &client) ? 1 : 0;
        break;
      }
      if (row.top >= client.bottom) break;
    }
  }
  WEX_CATCH(kUnit)
  return visible;
}

HCURSOR CWEXTreeCtrl::SetTreeCursor(LPCWSTR lpszId) {
  if (HCURSOR hCursor = ::LoadCursorW(nullptr, lpszId)) ::SetCursor(hCursor);
  return ::GetCursor();
}

// --- Operations -----------------------------------------------------------------------------------

void CWEXTreeCtrl::Select(IVroNode* pNode) {
  if (HTREEITEM hItem = FindTreeItem(reinterpret_cast<DWORD_PTR>(pNode))) SelectItem(hItem);
}

void CWEXTreeCtrl::Select(CWEXDataLink* pLink) {
  if (HTREEITEM hItem = FindTreeItem(reinterpret_cast<DWORD_PTR>(pLink))) SelectItem(hItem);
}

// --- Notifications of the control -----------------------------------------------------------------

BOOL CWEXTreeCtrl::OnSelchanged(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  WEX_TRY {
    const NMTREEVIEWW* pInfo = reinterpret_cast<NMTREEVIEWW*>(pNMHDR);
    m_hCurrentItem = pInfo->itemNew.hItem;
    OnChangeSelection(pInfo->itemOld.hItem, pInfo->itemNew.hItem);
    if (!::IsWindow(m_hWnd)) return FALSE;
    if (CFrameWnd* pFrame = GetTopLevelFrame()) pFrame->SetMessageText(AFX_IDS_IDLEMESSAGE);
  }
  WEX_CATCH(kUnit)
  // A host's window above the tree may follow the selection too (a status line, a detail pane).
  return FALSE;
}

void CWEXTreeCtrl::OnClick(NMHDR* /*pNMHDR*/, LRESULT* pResult) {
  *pResult = 0;
  WEX_TRY {
    CPoint pt = MessagePoint();
    ScreenToClient(&pt);
    UINT nFlags = 0;
    const HTREEITEM hItem = HitTest(pt, &nFlags);
    if (hItem == nullptr) return;
    if (CWEXDataLink* pLink = GetCurentLink(hItem)) OnClickItem(pLink, hItem, nFlags);
  }
  WEX_CATCH(kUnit)
}

void CWEXTreeCtrl::OnDblclk(NMHDR* /*pNMHDR*/, LRESULT* pResult) {
  *pResult = 0;  // the control still opens or closes the item
  WEX_TRY {
    CPoint pt = MessagePoint();
    // A point left of or above the screen reads as a large unsigned value: the cursor tells better.
    if (pt.x > kFarRight) ::GetCursorPos(&pt);
    ScreenToClient(&pt);
    UINT nFlags = 0;
    const HTREEITEM hItem = HitTest(pt, &nFlags);
    m_hCurrentItem = hItem;
    // The button, the indent and the space beside the label toggle the item and run nothing.
    if (hItem == nullptr || (nFlags & kNotOnItem) != 0) return;
    SelectItem(hItem);
    if (::IsWindow(m_hWnd)) PostMessage(WM_WEXTREEACTION, VK_RETURN, reinterpret_cast<LPARAM>(hItem));
  }
  WEX_CATCH(kUnit)
}

bool CWEXTreeCtrl::IsFocusInParent() const {
  const HWND hFocus = ::GetFocus();
  const HWND hParent = ::GetParent(m_hWnd);
  return hParent != nullptr && ::IsWindow(hFocus) && ::IsWindow(hParent) &&
         (hFocus == hParent || ::IsChild(hParent, hFocus));
}

void CWEXTreeCtrl::OnKillfocus(NMHDR* /*pNMHDR*/, LRESULT* pResult) {
  *pResult = 0;
  if (!IsFocusInParent()) m_nIdHelp = 0;
}

BOOL CWEXTreeCtrl::OnMouseWheel(UINT nFlags, short zDelta, CPoint pt) {
  PostMessage(WM_WEXVIEWCHANGED, 0, 0);
  return CWEXWnd<CTreeCtrl>::OnMouseWheel(nFlags, zDelta, pt);
}

BOOL CWEXTreeCtrl::OnEraseBkgnd(CDC* /*pDC*/) {
  return FALSE;  // the control paints every pixel of its rows itself
}

// --- Keyboard -------------------------------------------------------------------------------------

WORD CWEXTreeCtrl::KeyCodeOf(WPARAM wParam) {
  if (!IsAnyModifierHeld()) return static_cast<WORD>(wParam);
  WORD nKey = LOBYTE(wParam);
  if (IsHeld(VK_CONTROL)) nKey |= kCtrlBit;
  if (IsHeld(VK_SHIFT)) nKey |= kShiftBit;
  if (IsHeld(VK_MENU)) nKey |= kAltBit;
  return nKey;
}

void CWEXTreeCtrl::OpenContextMenuFromKeyboard() {
  CPoint pt(0, 0);
  // Every step below may call out to the host, which may take the item away: m_hCurrentItem is
  // cleared with its item, and is read again after each of them.
  if (m_hCurrentItem != nullptr && !IsItemVisible(m_hCurrentItem)) {
    EnsureVisible(m_hCurrentItem);
    SendMessage(WM_WEXVIEWCHANGED, 0, 0);
  }
  // A label beside the client area is paged in from the side it lies on: a tree scrolled to the
  // right has its shallow labels on the left. Each page must move the view, so this ends.
  CRect label, client;
  for (int nPages = 0; nPages < kMaxPages && m_hCurrentItem != nullptr && ::IsWindow(m_hWnd); ++nPages) {
    if (!GetItemRect(m_hCurrentItem, &label, TRUE)) break;
    GetClientRect(&client);
    label.NormalizeRect();
    client.NormalizeRect();
    CRect meet;
    if (meet.IntersectRect(&label, &client)) break;
    const int nBefore = ::GetScrollPos(m_hWnd, SB_HORZ);
    SendMessage(WM_HSCROLL, label.right <= client.left ? SB_PAGELEFT : SB_PAGERIGHT, 0);
    if (!::IsWindow(m_hWnd) || ::GetScrollPos(m_hWnd, SB_HORZ) == nBefore) break;
  }
  if (!::IsWindow(m_hWnd)) return;  // the host closed the tree meanwhile
  CRect row;
  if (m_hCurrentItem != nullptr && GetItemRect(m_hCurrentItem, &row, FALSE)) {
    pt = row.TopLeft() + CPoint(kMenuPointStep, kMenuPointStep);
    UINT nFlags = 0;
    HitTest(pt, &nFlags);
    while ((nFlags & kNotOnItem) != 0 && pt.x < row.Width()) {
      pt.x += kMenuPointStep;
      HitTest(pt, &nFlags);
    }
    ClientToScreen(&pt);
  }
  OnContextMenu(this, pt);
}

BOOL CWEXTreeCtrl::PreTranslateMessage(MSG* pMsg) {
  BOOL bConsumed = FALSE;
  bool bShow = false;
  WEX_TRY {
    if (pMsg == nullptr) return FALSE;
    // A new menu bar while the user works in the tree's window: the next paint of the selected
    // item merges its commands again.
    if (m_hMenuBar != GetMenuBar() && IsFocusInParent()) m_hMenuBar = nullptr;

    // An owner that is no longer a frame above the tree (its window went, or the tree moved) is
    // looked up again rather than used.
    if (m_pMenuOwner != nullptr) {
      bool bAbove = false;
      for (HWND h = ::GetParent(m_hWnd); h != nullptr && !bAbove; h = ::GetParent(h))
        bAbove = CWnd::FromHandlePermanent(h) == m_pMenuOwner;
      if (!bAbove) m_pMenuOwner = nullptr;
    }
    InitMenuOwner();

    const UINT message = pMsg->message;
    if (message >= WM_KEYFIRST && message <= kLastKeyMessage) {
      for (CFrameWnd* pFrame = m_pMenuOwner; pFrame != nullptr; pFrame = pFrame->GetParentFrame()) {
        const HACCEL hAccel = pFrame->GetDefaultAccelerator();
        // The command may destroy the tree: it is touched afterwards only when its window is still
        // its own.
        const HWND hTree = m_hWnd;
        if (hAccel != nullptr && ::TranslateAcceleratorW(pFrame->m_hWnd, hAccel, pMsg)) {
          // The press ran a command: its release must not run the node's command for the same key
          // a second time.
          if (IsKeyDown(message) && CWnd::FromHandlePermanent(hTree) == this) m_nAccelKey = pMsg->wParam;
          return TRUE;
        }
      }
    }

    m_hCurrentItem = GetSelectedItem();
    const WPARAM wParam = pMsg->wParam;

    if (m_pEdit != nullptr) {
      // Return and Escape end the edit here, so the editor never sees them pressed.
      if (IsKeyDown(message) && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
        SendMessage(TVM_ENDEDITLABELNOW, wParam == VK_ESCAPE ? 1 : 0, 0);
        return TRUE;
      }
      // The editor has subclassed the control's edit window: its object is the window's own.
      const HWND hEditor = reinterpret_cast<HWND>(SendMessage(TVM_GETEDITCONTROL, 0, 0));
      if (CWnd* pEditor = hEditor != nullptr ? CWnd::FromHandlePermanent(hEditor) : nullptr)
        if (pEditor->PreTranslateMessage(pMsg)) return TRUE;
      return CWEXWnd<CTreeCtrl>::PreTranslateMessage(pMsg);
    }

    const LPARAM lItem = reinterpret_cast<LPARAM>(m_hCurrentItem);
    // Keys typed into a window inside the tree that is not the module's editor (the control's own
    // label editor when no editor took it over) are the text of that window, not commands.
    if (pMsg->hwnd != m_hWnd) return CWEXWnd<CTreeCtrl>::PreTranslateMessage(pMsg);
    if (message == WM_CONTEXTMENU) {
      bShow = true;
    } else if (IsKeyDown(message)) {
      switch (wParam) {
        case VK_HOME:
          PostMessage(WM_HSCROLL, SB_LEFT, 0);
          break;
        case VK_APPS:
          bShow = true;
          break;
        case VK_F2:
          if (m_hCurrentItem != nullptr) EditLabel(m_hCurrentItem);
          break;
        case VK_F5:
          PostMessage(WM_COMMAND, ID_WEXREFRESH, 0);
          break;
        case VK_F10:
          bShow = IsHeld(VK_SHIFT);
          break;
        default:
          break;
      }
    } else if (IsKeyUpOrChar(message)) {
      if (IsChar(message) && (wParam == VK_RETURN || wParam == VK_ESCAPE))
        PostMessage(WM_WEXTREEACTION, KeyCodeOf(wParam), lItem);
      bool bSilent = IsSilentOnRelease(wParam) || (wParam == VK_F10 && IsHeld(VK_SHIFT));
      if (!IsChar(message) && m_nAccelKey != 0 && wParam == m_nAccelKey) {
        m_nAccelKey = 0;
        bSilent = true;
      }
      // A character beyond 0xFF typed alone would read as a key code with modifier bits (U+2026
      // as Shift+Up): it has no key code and runs nothing.
      const bool bNoCode = IsChar(message) && wParam > 0xFF && !IsAnyModifierHeld();
      if (!bSilent && !bNoCode) PostMessage(WM_WEXTREEACTION, KeyCodeOf(wParam), lItem);
    }
    if (bShow) {
      bConsumed = TRUE;
      OpenContextMenuFromKeyboard();
      return TRUE;
    }
  }
  WEX_CATCH(kUnit)
  if (bConsumed) return TRUE;
  return CWEXWnd<CTreeCtrl>::PreTranslateMessage(pMsg);
}
