// CWnd's wrappers of the windowing system: relations between windows, state,
// geometry, painting, focus and capture, timers, help and message boxes.
#include "win_internal.h"

#include <string>

#if __has_include(<oleauto.h>)
#include <oleauto.h>
#endif

// The menu bar of a window, bound when the windowing system offers menus.
extern "C" HMENU WINAPI GetMenu(HWND hWnd);
#pragma weak GetMenu

// --- Messages ------------------------------------------------------------------------------
BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  return ::PostMessageW(m_hWnd, message, wParam, lParam);
}

// Walks the children of hWnd in z-order. With bOnlyPerm, only children that already have a
// permanent CWnd get the message, handed straight to AfxCallWndProc with that object. Children
// without one are skipped. Otherwise every child gets the message through SendMessageW.
static void send_to_descendants(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep,
                                BOOL bOnlyPerm) {
  for (HWND child = ::GetWindow(hWnd, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
    if (bOnlyPerm) {
      CWnd* pWnd = CWnd::FromHandlePermanent(child);
      if (pWnd != nullptr) AfxCallWndProc(pWnd, child, message, wParam, lParam);
    } else {
      ::SendMessageW(child, message, wParam, lParam);
    }
    // A handler may have destroyed the child during the send, so recursion into it happens only
    // while it is still a window. With bDeep FALSE, only direct children are reached.
    if (bDeep && ::IsWindow(child)) send_to_descendants(child, message, wParam, lParam, bDeep, bOnlyPerm);
  }
}

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep, BOOL bOnlyPerm) {
  send_to_descendants(m_hWnd, message, wParam, lParam, bDeep, bOnlyPerm);
}

// --- Relations -------------------------------------------------------------------------------
CWnd* CWnd::GetParent() const {
  return FromHandle(::GetParent(m_hWnd));
}

CWnd* CWnd::SetParent(CWnd* pWndNewParent) {
  // The result is the previous parent, wrapped by FromHandle.
  return FromHandle(::SetParent(m_hWnd, afx_hwnd_of(pWndNewParent)));
}

// A child's parent, or else a window's owner.
static HWND parent_owner(HWND hWnd) {
  // Used by GetTopLevelParent: a WS_CHILD window steps to its parent, any other window steps to
  // its owner.
  if (static_cast<DWORD>(::GetWindowLongW(hWnd, GWL_STYLE)) & WS_CHILD) return ::GetParent(hWnd);
  return ::GetWindow(hWnd, GW_OWNER);
}

CWnd* CWnd::GetParentOwner() const {
  HWND hWnd = m_hWnd;
  HWND hParent;
  // Climbs only through WS_CHILD windows that have a parent, and stops at the first window that is
  // not a child. Owner links are not followed, so a control in a dialog yields the dialog, not the
  // window that owns the dialog.
  while ((static_cast<DWORD>(::GetWindowLongW(hWnd, GWL_STYLE)) & WS_CHILD) &&
         (hParent = ::GetParent(hWnd)) != nullptr)
    hWnd = hParent;
  return FromHandle(hWnd);
}

CFrameWnd* CWnd::GetParentFrame() const {
  if (m_hWnd == nullptr) return nullptr;
  // The search starts at the parent, so this window is never returned even if it is a frame; the
  // nearest CFrameWnd above it wins.
  for (CWnd* pParent = GetParent(); pParent != nullptr; pParent = pParent->GetParent()) {
    if (pParent->IsKindOf(RUNTIME_CLASS(CFrameWnd))) return static_cast<CFrameWnd*>(pParent);
  }
  return nullptr;
}

CWnd* CWnd::GetTopLevelParent() const {
  if (m_hWnd == nullptr) return nullptr;
  HWND hWnd = m_hWnd;
  // Alternates parent and owner links until neither exists. Example: a control in a dialog owned
  // by the main frame goes control, then dialog (parent), then main frame (owner), and the main
  // frame is returned.
  for (HWND next; (next = parent_owner(hWnd)) != nullptr;) hWnd = next;
  return FromHandle(hWnd);
}

CWnd* CWnd::GetTopLevelOwner() const {
  if (m_hWnd == nullptr) return nullptr;
  HWND hWnd = m_hWnd;
  // Follows owner links only, never parents, and stops at the first window with no owner.
  for (HWND next; (next = ::GetWindow(hWnd, GW_OWNER)) != nullptr;) hWnd = next;
  return FromHandle(hWnd);
}

CFrameWnd* CWnd::GetTopLevelFrame() const {
  if (m_hWnd == nullptr) return nullptr;
  // A frame starts from itself, any other window from its nearest parent frame. The loop then
  // climbs frame by frame to the outermost, e.g. a child frame inside a main frame yields the main
  // frame.
  CFrameWnd* pFrame = IsKindOf(RUNTIME_CLASS(CFrameWnd))
                          ? const_cast<CFrameWnd*>(static_cast<const CFrameWnd*>(this))
                          : GetParentFrame();
  if (pFrame != nullptr) {
    for (CFrameWnd* pNext; (pNext = pFrame->GetParentFrame()) != nullptr;) pFrame = pNext;
  }
  return pFrame;
}

CWnd* CWnd::GetOwner() const {
  // An owner set through SetOwner takes precedence; without one the parent stands in as owner.
  return m_hWndOwner != nullptr ? FromHandle(m_hWndOwner) : GetParent();
}

void CWnd::SetOwner(CWnd* pOwnerWnd) {
  m_hWndOwner = afx_hwnd_of(pOwnerWnd);
}

CWnd* PASCAL CWnd::GetSafeOwner_(HWND hParent, HWND* pWndTop) {
  HWND hWnd = hParent;
  // A null parent falls back to the main window. If there is none either, the result is null.
  if (hWnd == nullptr) {
    CWnd* pMain = AfxGetMainWnd();
    hWnd = afx_hwnd_of(pMain);
  }
  // Up to the top-level window, whose enabled last pop-up owns the new one.
  while (hWnd != nullptr && (static_cast<DWORD>(::GetWindowLongW(hWnd, GWL_STYLE)) & WS_CHILD))
    hWnd = ::GetParent(hWnd);
  HWND hWndTop = hWnd;
  // pWndTop receives the top-level window itself, before the pop-up lookup replaces hWnd.
  if (pWndTop != nullptr) *pWndTop = hWndTop;
  // The last active pop-up of the top-level window may be that window itself when it has no active
  // pop-up.
  if (hWnd != nullptr) hWnd = ::GetLastActivePopup(hWnd);
  return FromHandle(hWnd);
}

CWnd* CWnd::GetSafeOwner(CWnd* pParent, HWND* pWndTop) {
  return GetSafeOwner_(afx_hwnd_of(pParent), pWndTop);
}

CWnd* CWnd::GetDlgItem(int nID) const {
  return FromHandle(::GetDlgItem(m_hWnd, nID));
}

int CWnd::GetDlgCtrlID() const {
  return ::GetDlgCtrlID(m_hWnd);
}

int CWnd::SetDlgCtrlID(int nID) {
  // Returns the previous id stored in GWLP_ID, narrowed to int.
  return static_cast<int>(::SetWindowLongPtrW(m_hWnd, GWLP_ID, nID));
}

CWnd* CWnd::GetWindow(UINT nCmd) const {
  return FromHandle(::GetWindow(m_hWnd, nCmd));
}

BOOL CWnd::IsChild(const CWnd* pWnd) const {
  return ::IsChild(m_hWnd, afx_hwnd_of(pWnd));
}

CWnd* PASCAL CWnd::GetDesktopWindow() {
  return FromHandle(::GetDesktopWindow());
}

// --- State and geometry ---------------------------------------------------------------------
DWORD CWnd::GetStyle() const {
  return static_cast<DWORD>(::GetWindowLongW(m_hWnd, GWL_STYLE));
}

DWORD CWnd::GetExStyle() const {
  return static_cast<DWORD>(::GetWindowLongW(m_hWnd, GWL_EXSTYLE));
}

static BOOL modify_style(HWND hWnd, int nStyleOffset, DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
  DWORD dwStyle = static_cast<DWORD>(::GetWindowLongW(hWnd, nStyleOffset));
  // Removal is applied before addition, so a bit in both masks ends up set. Example: style 0x3
  // with remove 0x1 and add 0x4 gives 0x6.
  DWORD dwNewStyle = (dwStyle & ~dwRemove) | dwAdd;
  // When nothing changes, the window is left untouched and the caller gets FALSE.
  if (dwStyle == dwNewStyle) return FALSE;
  ::SetWindowLongW(hWnd, nStyleOffset, static_cast<LONG>(dwNewStyle));
  // A non-zero nFlags (such as SWP_FRAMECHANGED) makes the system re-read the new style without
  // moving, sizing, reordering or activating the window.
  if (nFlags != 0)
    ::SetWindowPos(hWnd, nullptr, 0, 0, 0, 0,
                   SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
  return TRUE;
}

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
  return modify_style(m_hWnd, GWL_STYLE, dwRemove, dwAdd, nFlags);
}

BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
  return modify_style(m_hWnd, GWL_EXSTYLE, dwRemove, dwAdd, nFlags);
}

void CWnd::GetWindowText(CString& rString) const {
  // The buffer holds nLen characters, and nLen + 1 is passed so the terminator the system writes
  // still fits.
  int nLen = ::GetWindowTextLengthW(m_hWnd);
  ::GetWindowTextW(m_hWnd, rString.GetBufferSetLength(nLen), nLen + 1);
  rString.ReleaseBuffer();
}

int CWnd::GetWindowText(LPWSTR lpszStringBuf, int nMaxCount) const {
  return ::GetWindowTextW(m_hWnd, lpszStringBuf, nMaxCount);
}

int CWnd::GetWindowTextLength() const {
  return ::GetWindowTextLengthW(m_hWnd);
}

void CWnd::SetWindowText(LPCWSTR lpszString) {
  ::SetWindowTextW(m_hWnd, lpszString);
}

void CWnd::GetClientRect(LPRECT lpRect) const {
  ::GetClientRect(m_hWnd, lpRect);
}

void CWnd::GetWindowRect(LPRECT lpRect) const {
  ::GetWindowRect(m_hWnd, lpRect);
}

void CWnd::ClientToScreen(LPPOINT lpPoint) const {
  ::ClientToScreen(m_hWnd, lpPoint);
}

// A RECT holds left/top and right/bottom as two adjacent POINTs, so the two corners are converted
// separately.
void CWnd::ClientToScreen(LPRECT lpRect) const {
  ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(&lpRect->left));
  ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(&lpRect->right));
}

void CWnd::ScreenToClient(LPPOINT lpPoint) const {
  ::ScreenToClient(m_hWnd, lpPoint);
}

void CWnd::ScreenToClient(LPRECT lpRect) const {
  ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(&lpRect->left));
  ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(&lpRect->right));
}

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint) {
  ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
}

void CWnd::MoveWindow(LPCRECT lpRect, BOOL bRepaint) {
  // Converts corners to a size, e.g. {10, 20, 110, 70} moves to (10, 20) with a size of 100 by 50.
  MoveWindow(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top, bRepaint);
}

BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
  return ::SetWindowPos(m_hWnd, afx_hwnd_of(pWndInsertAfter), x, y, cx, cy, nFlags);
}

BOOL CWnd::ShowWindow(int nCmdShow) {
  return ::ShowWindow(m_hWnd, nCmdShow);
}

BOOL CWnd::IsWindowVisible() const {
  return ::IsWindowVisible(m_hWnd);
}

BOOL CWnd::IsWindowEnabled() const {
  return ::IsWindowEnabled(m_hWnd);
}

BOOL CWnd::EnableWindow(BOOL bEnable) {
  return ::EnableWindow(m_hWnd, bEnable);
}

BOOL CWnd::IsIconic() const {
  return ::IsIconic(m_hWnd);
}

BOOL CWnd::IsZoomed() const {
  return ::IsZoomed(m_hWnd);
}

void CWnd::CenterWindow(CWnd* pAlternateOwner) {
  CRect rcWindow;
  GetWindowRect(&rcWindow);
  CRect rcArea;
  DWORD dwStyle = GetStyle();
  HWND hWndCenter = afx_hwnd_of(pAlternateOwner);
  if (dwStyle & WS_CHILD) {
    // A child centres in its parent's client area.
    HWND hParent = ::GetParent(m_hWnd);
    ::GetClientRect(hParent, &rcArea);
    // Without an alternate, the child centres on its parent.
    if (hWndCenter == nullptr) hWndCenter = hParent;
    CRect rcCenter;
    ::GetClientRect(hWndCenter, &rcCenter);
    ::MapWindowPoints(hWndCenter, hParent, reinterpret_cast<LPPOINT>(&rcCenter), 2);
    // Example: a centre rect of (0, 0, 400, 300) and a window 100 wide and 50 high give x = 200 -
    // 50 = 150 and y = 150 - 25 = 125. No clamping is done for children.
    int x = rcCenter.CenterPoint().x - rcWindow.Width() / 2;
    int y = rcCenter.CenterPoint().y - rcWindow.Height() / 2;
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return;
  }
  // A top-level window centres on its owner (or the main window), kept on the screen.
  if (hWndCenter == nullptr) hWndCenter = ::GetWindow(m_hWnd, GW_OWNER);
  if (hWndCenter == nullptr) {
    CWnd* pMain = AfxGetMainWnd();
    // The main window is skipped when it is this window, so a window never centres on itself.
    if (pMain != nullptr && pMain->m_hWnd != m_hWnd) hWndCenter = pMain->m_hWnd;
  }
  rcArea.SetRect(0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
  CRect rcCenter = rcArea;
  // A hidden or minimised owner is ignored and the window centres on the whole screen.
  if (hWndCenter != nullptr && ::IsWindowVisible(hWndCenter) && !::IsIconic(hWndCenter))
    ::GetWindowRect(hWndCenter, &rcCenter);
  int x = rcCenter.CenterPoint().x - rcWindow.Width() / 2;
  int y = rcCenter.CenterPoint().y - rcWindow.Height() / 2;
  // The right edge is clamped before the left, so a window wider than the screen ends up at the
  // left edge. Example: screen width 1024, window width 300, centre x 1000 gives x = 850, which is
  // pulled back to 724.
  if (x + rcWindow.Width() > rcArea.right) x = rcArea.right - rcWindow.Width();
  if (x < rcArea.left) x = rcArea.left;
  if (y + rcWindow.Height() > rcArea.bottom) y = rcArea.bottom - rcWindow.Height();
  if (y < rcArea.top) y = rcArea.top;
  ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// --- Painting ------------------------------------------------------------------------------------
void CWnd::Invalidate(BOOL bErase) {
  ::InvalidateRect(m_hWnd, nullptr, bErase);
}

void CWnd::InvalidateRect(LPCRECT lpRect, BOOL bErase) {
  ::InvalidateRect(m_hWnd, lpRect, bErase);
}

void CWnd::ValidateRect(LPCRECT lpRect) {
  ::ValidateRect(m_hWnd, lpRect);
}

void CWnd::UpdateWindow() {
  ::UpdateWindow(m_hWnd);
}

BOOL CWnd::RedrawWindow(LPCRECT lpRectUpdate, HRGN hrgnUpdate, UINT flags) {
  return ::RedrawWindow(m_hWnd, lpRectUpdate, hrgnUpdate, flags);
}

// While redraw is off the window does not repaint. Turning it back on does not repaint by itself,
// so callers invalidate afterwards.
void CWnd::SetRedraw(BOOL bRedraw) {
  ::SendMessageW(m_hWnd, WM_SETREDRAW, bRedraw, 0);
}

CDC* CWnd::GetDC() {
  // Each DC obtained here must be given back through ReleaseDC on this same window.
  return CDC::FromHandle(::GetDC(m_hWnd));
}

CDC* CWnd::GetWindowDC() {
  return CDC::FromHandle(::GetWindowDC(m_hWnd));
}

int CWnd::ReleaseDC(CDC* pDC) {
  // A null pDC passes a null DC handle.
  return ::ReleaseDC(m_hWnd, (pDC != nullptr ? pDC->m_hDC : nullptr));
}

// --- Focus, capture, activation, timers --------------------------------------------------------------
CWnd* CWnd::SetFocus() {
  // Returns the window that had the focus before, or null if none did.
  return FromHandle(::SetFocus(m_hWnd));
}

CWnd* PASCAL CWnd::GetFocus() {
  return FromHandle(::GetFocus());
}

CWnd* CWnd::SetCapture() {
  return FromHandle(::SetCapture(m_hWnd));
}

CWnd* PASCAL CWnd::GetCapture() {
  return FromHandle(::GetCapture());
}

CWnd* CWnd::SetActiveWindow() {
  return FromHandle(::SetActiveWindow(m_hWnd));
}

CWnd* PASCAL CWnd::GetActiveWindow() {
  return FromHandle(::GetActiveWindow());
}

UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer) {
  // With a null lpfnTimer, the window receives WM_TIMER messages; the return value is the timer
  // id, or 0 on failure.
  return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer);
}

BOOL CWnd::KillTimer(UINT_PTR nIDEvent) {
  return ::KillTimer(m_hWnd, nIDEvent);
}

// --- Help and message boxes -------------------------------------------------------------------------
BOOL CWnd::SetWindowContextHelpId(DWORD dwContextHelpId) {
  return ::SetWindowContextHelpId(m_hWnd, dwContextHelpId);
}

DWORD CWnd::GetWindowContextHelpId() const {
  return ::GetWindowContextHelpId(m_hWnd);
}

void CWnd::WinHelp(DWORD_PTR dwData, UINT nCmd) {
  CWinApp* app = AfxGetApp();
  if (app != nullptr) {
    // The application's WinHelp takes precedence whenever an application object exists.
    app->WinHelp(dwData, nCmd);
    return;
  }
  ::WinHelpW(afx_hwnd_of(GetTopLevelParent()), nullptr, nCmd, dwData);
}

int CWnd::MessageBox(LPCWSTR lpszText, LPCWSTR lpszCaption, UINT nType) {
  if (lpszCaption == nullptr) {
    CWinApp* app = AfxGetApp();
    // Caption falls back first to the application's m_pszAppName, then to AfxGetAppName.
    lpszCaption = app != nullptr && app->m_pszAppName != nullptr ? app->m_pszAppName : AfxGetAppName();
  }
  return ::MessageBoxW(m_hWnd, lpszText, lpszCaption, nType);
}

CMenu* CWnd::GetMenu() const {
  // Child windows carry an id in place of a menu.
  if ((GetStyle() & WS_CHILD) || ::GetMenu == nullptr) return nullptr;
  // GetMenu is a weak symbol; when the platform does not bind it, its address is null and no menu
  // is reported.
  return CMenu::FromHandle(::GetMenu(m_hWnd));
}

#if WEX_FRAMEWORK_ACCESSIBILITY
// --- Accessibility ----------------------------------------------------------------------------------

namespace {

// The child window that stands for child id `id` (1, 2, ... in z-order), or null.
HWND accessible_child(HWND hWnd, LONG id) {
  // Ids count from 1 through all children, hidden ones included, so an id of 0, a negative id or
  // one past the last child yields null.
  LONG n = 0;
  for (HWND h = ::GetWindow(hWnd, GW_CHILD); h != nullptr; h = ::GetWindow(h, GW_HWNDNEXT))
    if (++n == id) return h;
  return nullptr;
}

// The window a child variant names: the window itself for CHILDID_SELF, else one of its children.
HWND accessible_window(HWND hWnd, const VARIANT& varChild) {
  // Only a VT_I4 variant names a window; any other type gives null, which callers turn into
  // E_INVALIDARG.
  if (varChild.vt != VT_I4) return nullptr;
  return varChild.lVal == CHILDID_SELF ? hWnd : accessible_child(hWnd, varChild.lVal);
}

}  // namespace

HRESULT CWnd::get_accChildCount(long* pcountChildren) {
  if (pcountChildren == nullptr) return E_POINTER;
  long n = 0;
  // Counts direct children only, hidden ones included, matching the numbering in accessible_child.
  for (HWND h = ::GetWindow(m_hWnd, GW_CHILD); h != nullptr; h = ::GetWindow(h, GW_HWNDNEXT)) ++n;
  *pcountChildren = n;
  return S_OK;
}

HRESULT CWnd::get_accChild(VARIANT varChild, IDispatch** ppdispChild) {
  if (ppdispChild == nullptr) return E_POINTER;
  *ppdispChild = nullptr;
  if (varChild.vt != VT_I4 || varChild.lVal == CHILDID_SELF ||
      accessible_child(m_hWnd, varChild.lVal) == nullptr)
    return E_INVALIDARG;
  // S_FALSE with a null dispatch pointer reports the child as a simple element with no object of
  // its own. CHILDID_SELF and unknown ids are rejected.
  return S_FALSE;
}

HRESULT CWnd::get_accName(VARIANT varChild, BSTR* pszName) {
  if (pszName == nullptr) return E_POINTER;
  *pszName = nullptr;
  HWND hWnd = accessible_window(m_hWnd, varChild);
  if (hWnd == nullptr) return E_INVALIDARG;
  const int length = ::GetWindowTextLengthW(hWnd);
  // An empty title gives S_FALSE with a null name, not an empty string.
  if (length <= 0) return S_FALSE;
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  // The string is cut to the count actually copied, which can be shorter than the length reported
  // before.
  text.resize(static_cast<size_t>(::GetWindowTextW(hWnd, text.data(), length + 1)));
  *pszName = ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  // The caller owns the returned BSTR and frees it with SysFreeString.
  return *pszName != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT CWnd::accLocation(long* pxLeft, long* pyTop, long* pcxWidth, long* pcyHeight, VARIANT varChild) {
  if (pxLeft == nullptr || pyTop == nullptr || pcxWidth == nullptr || pcyHeight == nullptr) return E_POINTER;
  HWND hWnd = accessible_window(m_hWnd, varChild);
  RECT r;
  // On failure the four outputs are left untouched.
  if (hWnd == nullptr || !::GetWindowRect(hWnd, &r)) return E_INVALIDARG;
  *pxLeft = r.left;
  *pyTop = r.top;
  *pcxWidth = r.right - r.left;
  *pcyHeight = r.bottom - r.top;
  return S_OK;
}

HRESULT CWnd::accHitTest(long xLeft, long yTop, VARIANT* pvarChild) {
  if (pvarChild == nullptr) return E_POINTER;
  // Cleared first so a point outside the window leaves an empty variant with S_FALSE.
  pvarChild->vt = VT_EMPTY;
  RECT r;
  const POINT pt{static_cast<LONG>(xLeft), static_cast<LONG>(yTop)};
  if (!::GetWindowRect(m_hWnd, &r) || !::PtInRect(&r, pt)) return S_FALSE;
  pvarChild->vt = VT_I4;
  // The answer is the window itself unless a visible child contains the point.
  pvarChild->lVal = CHILDID_SELF;
  LONG n = 0;
  for (HWND h = ::GetWindow(m_hWnd, GW_CHILD); h != nullptr; h = ::GetWindow(h, GW_HWNDNEXT)) {
    ++n;
    // The first match in z-order wins, the topmost child. Hidden children still advance n, so the
    // id agrees with accessible_child.
    if (::IsWindowVisible(h) && ::GetWindowRect(h, &r) && ::PtInRect(&r, pt)) {
      pvarChild->lVal = n;
      break;
    }
  }
  return S_OK;
}
#endif
