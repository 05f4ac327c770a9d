// In-place renaming of a tree item: the editor that takes over the tree view's edit control for the
// time of one edit, and the tree's side of the edit (whether it may begin, what it starts with, what
// becomes of the typed name). The label always shows the node's name afterwards, never the typed
// text itself: the control is told to keep nothing.
#include "wexitemedit.h"

#include <ole2.h>

#include "wextree.h"

namespace {

constexpr LPCWSTR kUnit = L"wexui/wexitemedit";
constexpr int kDefaultMaxTxtLength = 255;
constexpr UINT kErrorBeep = 0xFFFFFFFF;
constexpr int kMenuOffset = 5;  // the keyboard's menu opens this far inside the editor's corner

}  // namespace

// --- The editor ---------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CWEXItemEdit, CEdit)

BEGIN_MESSAGE_MAP(CWEXItemEdit, CEdit)
  ON_WM_CONTEXTMENU()
  ON_WM_GETDLGCODE()
  ON_WM_CHAR()
END_MESSAGE_MAP()

namespace {

// Counts a message of the editor being handled; the last one out deletes an editor disposed of
// meanwhile. Nothing of the editor may be touched once the scope has ended.
class CHandlingScope {
 public:
  CHandlingScope(CWEXItemEdit* pEdit, int& nHandling, const bool& bDisposed)
      : m_pEdit(pEdit), m_nHandling(nHandling), m_bDisposed(bDisposed) {
    ++m_nHandling;
  }
  ~CHandlingScope() {
    if (--m_nHandling == 0 && m_bDisposed) delete m_pEdit;
  }
  CHandlingScope(const CHandlingScope&) = delete;
  CHandlingScope& operator=(const CHandlingScope&) = delete;

 private:
  CWEXItemEdit* m_pEdit;
  int& m_nHandling;
  const bool& m_bDisposed;
};

}  // namespace

CWEXItemEdit::CWEXItemEdit() : m_hWndTree(nullptr) {}

CWEXItemEdit::~CWEXItemEdit() {
  // The edit window is the tree view's: it goes back to it, never down with the editor.
  if (m_hWnd != nullptr) UnsubclassWindow();
}

void CWEXItemEdit::Dispose() {
  if (m_hWnd != nullptr) UnsubclassWindow();
  m_hWndTree = nullptr;
  if (m_nHandling > 0)
    m_bDisposed = true;
  else
    delete this;
}

LRESULT CWEXItemEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  CHandlingScope scope(this, m_nHandling, m_bDisposed);
  return CEdit::WindowProc(message, wParam, lParam);
}

BOOL CWEXItemEdit::PreTranslateMessage(MSG* pMsg) {
  const bool bMenuKey = (pMsg->message == WM_KEYDOWN || pMsg->message == WM_SYSKEYDOWN) &&
                        pMsg->wParam == VK_F10 && (::GetKeyState(VK_SHIFT) & 0x8000) != 0;
  if (pMsg->message != WM_CONTEXTMENU && !bMenuKey) return CEdit::PreTranslateMessage(pMsg);
  CHandlingScope scope(this, m_nHandling, m_bDisposed);
  CRect client;
  GetClientRect(&client);
  CPoint point(client.left + kMenuOffset, client.top + kMenuOffset);
  ClientToScreen(&point);
  OnContextMenu(this, point);
  return TRUE;
}

UINT CWEXItemEdit::OnGetDlgCode() {
  return DLGC_WANTALLKEYS;
}

void CWEXItemEdit::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (m_hWndTree != nullptr) {
    if (nChar == VK_RETURN)
      ::SendMessageW(m_hWndTree, TVM_ENDEDITLABELNOW, 0, 0);
    else if (nChar == VK_ESCAPE)
      ::SendMessageW(m_hWndTree, TVM_ENDEDITLABELNOW, 1, 0);
  }
  // An edit that has just ended took the window back: nothing is left to type into.
  if (m_hWnd != nullptr) CEdit::OnChar(nChar, nRepCnt, nFlags);
}

void CWEXItemEdit::OnContextMenu(CWnd* /*pWnd*/, CPoint point) {
  WEX_TRY {
    if (m_hWnd == nullptr) return;
    // A menu asked for from the keyboard comes without a point.
    if (point.x == -1 && point.y == -1) {
      CRect client;
      GetClientRect(&client);
      point = CPoint(client.left + kMenuOffset, client.top + kMenuOffset);
      ClientToScreen(&point);
    }
    LPCWSTR lpszMenu = MAKEINTRESOURCEW(IDR_WEXITEMEDITMENU);
    HMENU hMenu = ::LoadMenuW(AfxFindResourceHandle(lpszMenu, RT_MENU), lpszMenu);
    if (hMenu == nullptr) return;
    // Commands go to the first window above the editor that is not a child: the host's frame.
    HWND hOwner = m_hWnd;
    while ((::GetWindowLongW(hOwner, GWL_STYLE) & WS_CHILD) != 0 && ::GetParent(hOwner) != nullptr)
      hOwner = ::GetParent(hOwner);
    if (HMENU hPopup = ::GetSubMenu(hMenu, 0))
      ::TrackPopupMenu(hPopup, TPM_RIGHTBUTTON, point.x, point.y, 0, hOwner, nullptr);
    ::DestroyMenu(hMenu);
  }
  WEX_CATCH(kUnit)
}

// --- The tree's side ----------------------------------------------------------------------------

int CWEXTreeCtrl::OnEnterModifText(CWEXDataLink* /*pLink*/) {
  return 0;
}

int CWEXTreeCtrl::OnQuitModifText(CWEXDataLink* /*pLink*/, CString& /*strText*/) {
  return 1;
}

int CWEXTreeCtrl::GetMaxTxtLength() {
  return kDefaultMaxTxtLength;
}

void CWEXTreeCtrl::ReleaseItemEdit() {
  if (m_pEdit == nullptr) return;
  CWEXItemEdit* pEdit = m_pEdit;
  m_pEdit = nullptr;
  pEdit->Dispose();
}

void CWEXTreeCtrl::OnBeginlabeledit(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 1;
  WEX_TRY {
    const HTREEITEM hItem = reinterpret_cast<NMTVDISPINFOW*>(pNMHDR)->item.hItem;
    CWEXDataLink* pLink = hItem != nullptr ? GetCurentLink(hItem) : nullptr;
    if (pLink == nullptr) return;
    if (!OnEnterModifText(pLink)) {
      ::MessageBeep(kErrorBeep);
      return;
    }
    // The hook may have taken the item away.
    if (GetCurentLink(hItem) != pLink) return;
    const HWND hEdit = reinterpret_cast<HWND>(SendMessage(TVM_GETEDITCONTROL, 0, 0));
    const CString strText = GetStringNameForModif(pLink);
    if (hEdit == nullptr || !::IsWindow(hEdit) || strText.IsEmpty() || GetCurentLink(hItem) != pLink) return;

    // An editor left from an edit whose end never reached the tree goes first.
    ReleaseItemEdit();
    auto* pEdit = new CWEXItemEdit;
    if (!pEdit->SubclassWindow(hEdit)) {
      delete pEdit;
      return;
    }
    pEdit->m_hWndTree = m_hWnd;
    m_pEdit = pEdit;
    ::SetParent(hEdit, m_hWnd);
    ::SendMessageW(hEdit, EM_LIMITTEXT, static_cast<WPARAM>(GetMaxTxtLength()), 0);
    ::SetWindowTextW(hEdit, strText);
    ::SendMessageW(hEdit, EM_SETSEL, 0, -1);
    ::SendMessageW(hEdit, EM_SCROLLCARET, 0, 0);
    *pResult = 0;
  }
  WEX_CATCH(kUnit)
}

void CWEXTreeCtrl::OnEndlabeledit(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  WEX_TRY {
    const TVITEMW& item = reinterpret_cast<NMTVDISPINFOW*>(pNMHDR)->item;
    const HTREEITEM hItem = item.hItem;
    // A cancelled edit comes without text.
    CString strNew = item.pszText != nullptr ? CString(item.pszText) : CString();
    CWEXDataLink* pLink = hItem != nullptr ? GetCurentLink(hItem) : nullptr;
    ReleaseItemEdit();
    if (pLink == nullptr || strNew.IsEmpty()) return;

    CWaitCursor wait;
    // Held across the hooks and the rename, which may delete the item and its link.
    CComPtr<IVroNode> spNode = pLink->GetVroNode();
    if (spNode != nullptr) {
      const CString strOld = GetObjectStringName(pLink);
      if (GetCurentLink(hItem) == pLink && strNew != strOld && OnQuitModifText(pLink, strNew)) {
        HRESULT hr = E_FAIL;
        bool bChecked = false;
        WEX_TRY {
          CComBSTR bstrName(static_cast<LPCWSTR>(strNew));
          hr = spNode->SetName(bstrName);
          WEXCheckStatus(hr);
          bChecked = true;
        }
        WEX_CATCH(kUnit)
        if (!bChecked || hr < 0) ::MessageBeep(kErrorBeep);
      }
    }
    // Whatever happened, the label shows the name the node has now.
    if (::IsWindow(m_hWnd) && GetCurentLink(hItem) == pLink) SetItemText(hItem, GetObjectStringName(pLink));
  }
  WEX_CATCH(kUnit)
}
