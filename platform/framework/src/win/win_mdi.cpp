// Multiple-document frames: the frame with its MDI client and the child
// frames inside it, their activation, maximizing and menu bar, and the
// routing of commands and accelerators through the active child.
#include "afxext.h"
#include "win_internal.h"

IMPLEMENT_DYNCREATE(CMDIFrameWnd, CFrameWnd)
IMPLEMENT_DYNCREATE(CMDIChildWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CMDIFrameWnd, CFrameWnd)
  ON_WM_CREATE()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CMDIChildWnd, CFrameWnd)
  ON_MESSAGE(WM_MDIACTIVATE, OnMDIActivateMessage)
END_MESSAGE_MAP()

// --- The frame --------------------------------------------------------------------------------
CMDIFrameWnd::CMDIFrameWnd() : m_hWndMDIClient(nullptr) {}

int CMDIFrameWnd::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CFrameWnd::OnCreate(lpCreateStruct) == -1) return -1;
  // The window menu is the last pop-up but one of the bar, as applications lay it out.
  CMenu* pWindowMenu = nullptr;
  if (HMENU bar = ::GetMenu(m_hWnd)) {
    int count = ::GetMenuItemCount(bar);
    if (count >= 2) pWindowMenu = CMenu::FromHandle(::GetSubMenu(bar, count - 2));
  }
  return CreateClient(lpCreateStruct, pWindowMenu) ? 0 : -1;
}

BOOL CMDIFrameWnd::CreateClient(LPCREATESTRUCTW /*lpCreateStruct*/, CMenu* pWindowMenu) {
  if (m_hWndMDIClient != nullptr) return TRUE;
  CLIENTCREATESTRUCT ccs = {};
  ccs.hWindowMenu = pWindowMenu != nullptr ? pWindowMenu->m_hMenu : nullptr;
  ccs.idFirstChild = AFX_IDM_FIRST_MDICHILD;
  CRect client;
  GetClientRect(&client);
  m_hWndMDIClient = ::CreateWindowExW(
      0, L"MDIClient", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, 0,
      client.Width(), client.Height(), m_hWnd,
      reinterpret_cast<HMENU>(static_cast<UINT_PTR>(AFX_IDW_MDICLIENT)), AfxGetInstanceHandle(), &ccs);
  return m_hWndMDIClient != nullptr;
}

CMDIChildWnd* CMDIFrameWnd::MDIGetActive(BOOL* pbMaximized) const {
  if (pbMaximized != nullptr) *pbMaximized = FALSE;
  if (m_hWndMDIClient == nullptr) return nullptr;
  BOOL maximized = FALSE;
  HWND hActive = reinterpret_cast<HWND>(
      ::SendMessageW(m_hWndMDIClient, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&maximized)));
  CWnd* pActive = CWnd::FromHandlePermanent(hActive);
  // Only the framework's own child frames count.
  if (pActive == nullptr || !pActive->IsKindOf(RUNTIME_CLASS(CMDIChildWnd))) return nullptr;
  if (pbMaximized != nullptr) *pbMaximized = maximized;
  return static_cast<CMDIChildWnd*>(pActive);
}

void CMDIFrameWnd::MDIActivate(CWnd* pWndActivate) {
  if (m_hWndMDIClient != nullptr && pWndActivate != nullptr)
    ::SendMessageW(m_hWndMDIClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(pWndActivate->m_hWnd), 0);
}

void CMDIFrameWnd::MDIMaximize(CWnd* pWnd) {
  if (m_hWndMDIClient != nullptr && pWnd != nullptr)
    ::SendMessageW(m_hWndMDIClient, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(pWnd->m_hWnd), 0);
}

void CMDIFrameWnd::MDIRestore(CWnd* pWnd) {
  if (m_hWndMDIClient != nullptr && pWnd != nullptr)
    ::SendMessageW(m_hWndMDIClient, WM_MDIRESTORE, reinterpret_cast<WPARAM>(pWnd->m_hWnd), 0);
}

void CMDIFrameWnd::MDINext() {
  if (m_hWndMDIClient != nullptr) ::SendMessageW(m_hWndMDIClient, WM_MDINEXT, 0, 0);
}

void CMDIFrameWnd::MDIPrev() {
  if (m_hWndMDIClient != nullptr) ::SendMessageW(m_hWndMDIClient, WM_MDINEXT, 0, 1);
}

CMenu* CMDIFrameWnd::MDISetMenu(CMenu* pFrameMenu, CMenu* pWindowMenu) {
  if (m_hWndMDIClient == nullptr) return nullptr;
  HMENU old = reinterpret_cast<HMENU>(
      ::SendMessageW(m_hWndMDIClient, WM_MDISETMENU,
                     reinterpret_cast<WPARAM>(pFrameMenu != nullptr ? pFrameMenu->m_hMenu : nullptr),
                     reinterpret_cast<LPARAM>(pWindowMenu != nullptr ? pWindowMenu->m_hMenu : nullptr)));
  return old != nullptr ? CMenu::FromHandle(old) : nullptr;
}

CFrameWnd* CMDIFrameWnd::GetActiveFrame() {
  CMDIChildWnd* pActive = MDIGetActive();
  if (pActive != nullptr) return pActive;
  return this;
}

BOOL CMDIFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // The active document (and its view) comes first.
  CMDIChildWnd* pActive = MDIGetActive();
  if (pActive != nullptr && pActive->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CMDIFrameWnd::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST) {
    // The active document's table first; its commands come to this frame,
    // which routes them to the document.
    CMDIChildWnd* pActive = MDIGetActive();
    if (pActive != nullptr && pActive->m_hAccelTable != nullptr &&
        ::TranslateAcceleratorW(m_hWnd, pActive->m_hAccelTable, pMsg))
      return TRUE;
  }
  return CFrameWnd::PreTranslateMessage(pMsg);
}

LRESULT CMDIFrameWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::DefFrameProcW(m_hWnd, m_hWndMDIClient, message, wParam, lParam);
}

// --- The child frame ----------------------------------------------------------------------------
CMDIChildWnd::CMDIChildWnd() = default;

BOOL CMDIChildWnd::PreCreateWindow(CREATESTRUCTW& cs) {
  if (!CFrameWnd::PreCreateWindow(cs)) return FALSE;
  cs.style |= WS_CHILD;
  return TRUE;
}

BOOL CMDIChildWnd::Create(LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                          CWnd* pParentWnd, LPCWSTR /*lpszMenuName*/, DWORD dwExStyle, void* pContext) {
  if (pParentWnd == nullptr) pParentWnd = AfxGetMainWnd();
  if (pParentWnd == nullptr || !pParentWnd->IsKindOf(RUNTIME_CLASS(CMDIFrameWnd))) return FALSE;
  CMDIFrameWnd* pFrame = static_cast<CMDIFrameWnd*>(pParentWnd);
  if (pFrame->m_hWndMDIClient == nullptr) return FALSE;

  CREATESTRUCTW cs = {};
  cs.lpszClass = lpszClassName;
  cs.lpszName = lpszWindowName;
  cs.style = dwStyle | WS_CHILD;
  cs.dwExStyle = dwExStyle;
  cs.hwndParent = pFrame->m_hWndMDIClient;
  cs.hInstance = AfxGetInstanceHandle();
  cs.lpCreateParams = pContext;
  if (rect.left == CW_USEDEFAULT) {
    cs.x = cs.y = cs.cx = cs.cy = CW_USEDEFAULT;
  } else {
    cs.x = rect.left;
    cs.y = rect.top;
    cs.cx = rect.right - rect.left;
    cs.cy = rect.bottom - rect.top;
  }
  if (!PreCreateWindow(cs)) {
    PostNcDestroy();
    return FALSE;
  }

  MDICREATESTRUCTW mcs = {};
  mcs.szClass = cs.lpszClass;
  mcs.szTitle = cs.lpszName;
  mcs.hOwner = cs.hInstance;
  mcs.x = cs.x;
  mcs.y = cs.y;
  mcs.cx = cs.cx;
  mcs.cy = cs.cy;
  mcs.style = static_cast<DWORD>(cs.style) & ~(WS_MAXIMIZE | WS_VISIBLE);
  mcs.lParam = reinterpret_cast<LPARAM>(cs.lpCreateParams);

  // The client creates the window; its first message binds it to this object.
  _AFX_THREAD_STATE* state = AfxGetThreadState();
  CWnd* previous_init = state->m_pWndInit;
  state->m_pWndInit = this;
  HWND hWnd = reinterpret_cast<HWND>(
      ::SendMessageW(pFrame->m_hWndMDIClient, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
  if (state->m_pWndInit == this || state->m_pWndInit == nullptr) state->m_pWndInit = previous_init;
  if (hWnd == nullptr) return FALSE;
  if (cs.style & WS_MAXIMIZE) MDIMaximize();
  return TRUE;
}

CMDIFrameWnd* CMDIChildWnd::GetMDIFrame() const {
  HWND client = ::GetParent(m_hWnd);
  CWnd* pFrame = client != nullptr ? CWnd::FromHandlePermanent(::GetParent(client)) : nullptr;
  return pFrame != nullptr && pFrame->IsKindOf(RUNTIME_CLASS(CMDIFrameWnd))
             ? static_cast<CMDIFrameWnd*>(pFrame)
             : nullptr;
}

void CMDIChildWnd::MDIDestroy() {
  ::SendMessageW(::GetParent(m_hWnd), WM_MDIDESTROY, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

void CMDIChildWnd::MDIActivate() {
  ::SendMessageW(::GetParent(m_hWnd), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

void CMDIChildWnd::MDIMaximize() {
  ::SendMessageW(::GetParent(m_hWnd), WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

void CMDIChildWnd::MDIRestore() {
  ::SendMessageW(::GetParent(m_hWnd), WM_MDIRESTORE, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

BOOL CMDIChildWnd::PreTranslateMessage(MSG* pMsg) {
  // A document has no menu of its own: its accelerators are translated by the
  // frame it lives in, so the commands go through the frame's routing.
  return CWnd::PreTranslateMessage(pMsg);
}

LRESULT CMDIChildWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::DefMDIChildProcW(m_hWnd, message, wParam, lParam);
}

LRESULT CMDIChildWnd::OnMDIActivateMessage(WPARAM wParam, LPARAM lParam) {
  HWND hDeactivate = reinterpret_cast<HWND>(wParam);
  HWND hActivate = reinterpret_cast<HWND>(lParam);
  OnMDIActivate(hActivate == m_hWnd, CWnd::FromHandle(hActivate), CWnd::FromHandle(hDeactivate));
  return 0;
}

void CMDIChildWnd::OnMDIActivate(BOOL bActivate, CWnd* /*pActivateWnd*/, CWnd* /*pDeactivateWnd*/) {
  AfxNotifyViewOfFrameActivation(this, bActivate);
  // The keyboard goes to the view of the document that became active.
  CWnd* pView = GetActiveView();
  if (bActivate && pView != nullptr && ::IsWindow(pView->m_hWnd)) {
    HWND focus = ::GetFocus();
    bool inside = false;
    for (HWND w = focus; w != nullptr; w = ::GetParent(w))
      if (w == pView->m_hWnd) inside = true;
    if (!inside && (focus == nullptr || focus == m_hWnd || ::IsChild(::GetParent(m_hWnd), focus)))
      pView->SetFocus();
  }
}
