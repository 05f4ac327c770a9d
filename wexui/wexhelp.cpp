// Help and tooltips of the tree: the help id of the menu command last pointed at, help opened for it
// (or for the tree window) while the keyboard focus is in the tree's parent, and the tree's tooltip
// kept on top of the windows.
#include "wextree.h"

namespace {

constexpr LPCWSTR kUnit = L"wexui/wexhelp";

}  // namespace

LRESULT CWEXTreeCtrl::OnSetIdHelp(WPARAM wParam, LPARAM /*lParam*/) {
  const WORD nPrevious = m_nIdHelp;
  m_nIdHelp = static_cast<WORD>(wParam);
  return nPrevious;
}

UINT CWEXTreeCtrl::GetMenuIdHelp() {
  return m_nIdHelp;
}

int CWEXTreeCtrl::OnQueryHelp(CWEXDataLink* /*pLink*/, UINT& nId, BOOL /*bFromMenu*/) {
  return nId != 0 ? 1 : 0;
}

int CWEXTreeCtrl::Help(UINT nId, BOOL bFromMenu) {
  int result = 0;
  WEX_TRY {
    const HWND hParent = ::GetParent(m_hWnd);
    const HWND hFocus = ::GetFocus();
    if (hParent == nullptr || !::IsWindow(hFocus) || !::IsWindow(hParent) ||
        (hFocus != hParent && !::IsChild(hParent, hFocus)))
      return 0;
    if (nId == 0) nId = GetMenuIdHelp();
    if (bFromMenu || GetMenuIdHelp() != 0) {
      CWEXDataLink* pLink = m_hMenuItem != nullptr ? GetCurentLink(m_hMenuItem) : nullptr;
      result = OnQueryHelp(pLink, nId, 1);
    } else {
      if (nId == 0) nId = GetWindowContextHelpId();
      result = OnQueryHelp(nullptr, nId, 0);
    }
    if (result != 0)
      if (CWinApp* pApp = AfxGetApp()) pApp->WinHelp(nId, HELP_CONTEXT);
  }
  WEX_CATCH(kUnit)
  return result;
}

BOOL CWEXTreeCtrl::OnHelpCommand(bool bQuery) {
  const UINT nId = m_nIdHelp;
  if (bQuery) return nId == 0 ? TRUE : FALSE;
  m_nIdHelp = static_cast<WORD>(nId);
  return Help(nId, nId != 0 ? TRUE : FALSE) != 0 ? TRUE : FALSE;
}

BOOL CWEXTreeCtrl::OnToolTips(UINT /*nId*/, NMHDR* pNMHDR, LRESULT* pResult) {
  WEX_TRY {
    // Left where it is while a frame is routing a command.
    if (AfxGetThreadState()->m_pRoutingFrame == nullptr && pNMHDR != nullptr && ::IsWindow(pNMHDR->hwndFrom))
      ::SetWindowPos(pNMHDR->hwndFrom, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
  }
  WEX_CATCH(kUnit)
  if (pResult != nullptr) *pResult = 0;
  // Not handled: the control answers with its own text.
  return FALSE;
}
