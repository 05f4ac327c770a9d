// The thread state, the handle maps' temporary objects, the thread and
// application objects with their message pump, help and wait cursor.
#include <cwchar>

#include <standin_win.h>

#include "win_internal.h"

// --- Thread state ----------------------------------------------------------------------
// The thread's state as a plain pointer: every message asks for it, and reading a plain
// thread-local pointer needs no check whether the object was constructed yet.
constinit thread_local _AFX_THREAD_STATE* t_afx_thread_state = nullptr;

_AFX_THREAD_STATE::_AFX_THREAD_STATE()
    : m_pCurrentWinThread(nullptr),
      m_pWndInit(nullptr),
      m_lastSentMsg{},
      m_msgCur{},
      m_hTrackingWindow(nullptr),
      m_hTrackingMenu(nullptr),
      m_nLastHit(-1),
      m_nIDTracking(0),
      m_nIDLastMessage(0),
      m_pRoutingFrame(nullptr),
      m_hLockoutNotifyWindow(nullptr),
      m_nTempMapLock(0),
      m_pHandleMaps(new CWndHandleMaps) {}

_AFX_THREAD_STATE::~_AFX_THREAD_STATE() {
  m_pHandleMaps->delete_temporaries();
  delete m_pHandleMaps;
  t_afx_thread_state = nullptr;
}

_AFX_THREAD_STATE* afx_make_thread_state() {
  thread_local _AFX_THREAD_STATE state;
  t_afx_thread_state = &state;
  return &state;
}

_AFX_THREAD_STATE* AFXAPI AfxGetThreadState() {
  return afx_thread_state();
}

void CWndHandleMaps::delete_temporaries() {
  // Temporary objects never own their handles: clear them before deleting.
  auto windows = std::move(temporary_windows_);
  temporary_windows_.clear();
  for (auto& [hwnd, wnd] : windows) {
    wnd->m_hWnd = nullptr;
    delete wnd;
  }
  auto menus = std::move(temporary_menus_);
  temporary_menus_.clear();
  for (auto& [hmenu, menu] : menus) {
    menu->m_hMenu = nullptr;
    delete menu;
  }
  auto dcs = std::move(temporary_dcs_);
  temporary_dcs_.clear();
  for (auto& [hdc, dc] : dcs) {
    dc->m_hDC = dc->m_hAttribDC = nullptr;
    delete dc;
  }
  afx_delete_temporary_gdi_objects(*this);
  afx_delete_temporary_image_lists(*this);
}

void AFXAPI AfxLockTempMaps() {
  ++afx_thread_state()->m_nTempMapLock;
}

BOOL AFXAPI AfxUnlockTempMaps(BOOL bDeleteTemps) {
  _AFX_THREAD_STATE* state = afx_thread_state();
  if (state->m_nTempMapLock > 0 && --state->m_nTempMapLock == 0) {
    if (bDeleteTemps) state->m_pHandleMaps->delete_temporaries();
    return TRUE;
  }
  return FALSE;
}

void PASCAL CWnd::DeleteTempMap() {
  afx_handle_maps().delete_temporaries();
}

int standin::temporary_window_count() {
  return static_cast<int>(afx_handle_maps().temporary_windows_.size());
}

// --- Global accessors ---------------------------------------------------------------
CWinApp* AFXAPI AfxGetApp() {
  CWinApp* app = AfxGetModuleState()->m_pCurrentWinApp;
  return app != nullptr ? app : AfxGetAppModuleState()->m_pCurrentWinApp;
}

CWinThread* AFXAPI AfxGetThread() {
  CWinThread* thread = afx_thread_state()->m_pCurrentWinThread;
  if (thread != nullptr) return thread;
  // Without a thread object of its own, a thread is served by the application's.
  return AfxGetApp();
}

CWnd* AFXAPI AfxGetMainWnd() {
  _AFX_THREAD_STATE* state = afx_thread_state();
  if (state->m_pRoutingFrame != nullptr) return state->m_pRoutingFrame;
  CWinThread* thread = AfxGetThread();
  return thread != nullptr ? thread->GetMainWnd() : nullptr;
}

BOOL AFXAPI AfxPreTranslateMessage(MSG* pMsg) {
  CWinThread* thread = AfxGetThread();
  if (thread != nullptr) return thread->PreTranslateMessage(pMsg);
  return CWnd::WalkPreTranslateTree(nullptr, pMsg);
}

BOOL AFXAPI AfxPumpMessage() {
  _AFX_THREAD_STATE* state = afx_thread_state();
  if (!::GetMessageW(&state->m_msgCur, nullptr, 0, 0)) return FALSE;
  if (!AfxPreTranslateMessage(&state->m_msgCur)) {
    ::TranslateMessage(&state->m_msgCur);
    ::DispatchMessageW(&state->m_msgCur);
  }
  return TRUE;
}

int AFXAPI AfxMessageBox(LPCWSTR lpszText, UINT nType, UINT /*nIDHelp*/) {
  CWnd* owner = AfxGetMainWnd();
  CWinApp* app = AfxGetApp();
  LPCWSTR caption = app != nullptr && app->m_pszAppName != nullptr ? app->m_pszAppName : AfxGetAppName();
  return ::MessageBoxW(owner != nullptr ? afx_hwnd_of(owner) : nullptr, lpszText, caption, nType);
}

int AFXAPI AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp) {
  CString text;
  text.LoadString(nIDPrompt);
  return AfxMessageBox(text.GetString(), nType, nIDHelp == (UINT)-1 ? nIDPrompt : nIDHelp);
}

// --- CWinThread ---------------------------------------------------------------------
IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)

CWinThread::CWinThread()
    : m_pMainWnd(nullptr),
      m_pActiveWnd(nullptr),
      m_bAutoDelete(TRUE),
      m_hThread(nullptr),
      m_nThreadID(standin::current_thread_id()),
      m_msgCur{} {}

CWinThread::~CWinThread() {
  _AFX_THREAD_STATE* state = afx_thread_state();
  if (state->m_pCurrentWinThread == this) state->m_pCurrentWinThread = nullptr;
}

CWnd* CWinThread::GetMainWnd() {
  if (m_pActiveWnd != nullptr) return m_pActiveWnd;
  return m_pMainWnd;
}

BOOL CWinThread::InitInstance() {
  return FALSE;
}

int CWinThread::ExitInstance() {
  return static_cast<int>(m_msgCur.wParam);
}

BOOL CWinThread::PumpMessage() {
  if (!::GetMessageW(&m_msgCur, nullptr, 0, 0)) return FALSE;
  afx_thread_state()->m_msgCur = m_msgCur;
  if (!PreTranslateMessage(&m_msgCur)) {
    ::TranslateMessage(&m_msgCur);
    ::DispatchMessageW(&m_msgCur);
  }
  return TRUE;
}

BOOL CWinThread::IsIdleMessage(MSG* pMsg) {
  // Mouse moves that do not move and the caret's blink timer do not end idle time.
  thread_local POINT last_pos = {-1, -1};
  thread_local UINT last_message = 0;
  if (pMsg->message == WM_MOUSEMOVE || pMsg->message == WM_NCMOUSEMOVE) {
    if (pMsg->message == last_message && pMsg->pt.x == last_pos.x && pMsg->pt.y == last_pos.y) return FALSE;
    last_pos = pMsg->pt;
    last_message = pMsg->message;
    return TRUE;
  }
  return pMsg->message != WM_PAINT && pMsg->message != 0x0118 /* the caret's blink */;
}

int CWinThread::Run() {
  BOOL bIdle = TRUE;
  LONG lIdleCount = 0;
  MSG peek;
  for (;;) {
    while (bIdle && !::PeekMessageW(&peek, nullptr, 0, 0, PM_NOREMOVE)) {
      if (!OnIdle(lIdleCount++)) bIdle = FALSE;
    }
    do {
      if (!PumpMessage()) return ExitInstance();
      if (IsIdleMessage(&m_msgCur)) {
        bIdle = TRUE;
        lIdleCount = 0;
      }
    } while (::PeekMessageW(&peek, nullptr, 0, 0, PM_NOREMOVE));
  }
}

BOOL CWinThread::OnIdle(LONG lCount) {
  if (lCount <= 0) {
    // Bars and other user-interface items of the main window refresh their
    // states from the command routing.
    CWnd* pMainWnd = m_pMainWnd;
    if (pMainWnd != nullptr && pMainWnd->m_hWnd != nullptr && pMainWnd->IsWindowVisible()) {
      AfxCallWndProc(pMainWnd, pMainWnd->m_hWnd, WM_IDLEUPDATECMDUI, TRUE, 0);
      pMainWnd->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
    }
    return TRUE;
  }
  if (lCount == 1) {
    if (afx_thread_state()->m_nTempMapLock == 0) CWnd::DeleteTempMap();
  }
  return FALSE;
}

BOOL CWinThread::PreTranslateMessage(MSG* pMsg) {
  CWnd* pMainWnd = AfxGetMainWnd();
  if (CWnd::WalkPreTranslateTree(afx_hwnd_of(pMainWnd), pMsg)) return TRUE;
  // A message for a window outside the main window's tree (a modeless
  // pop-up) still gets the main window's accelerators.
  if (pMainWnd != nullptr && pMsg->hwnd != nullptr) {
    CWnd* pWnd = CWnd::FromHandle(pMsg->hwnd);
    if (pWnd->GetTopLevelParent() != pMainWnd) return pMainWnd->PreTranslateMessage(pMsg);
  }
  return FALSE;
}

// --- CWinApp ----------------------------------------------------------------------------
IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

CWinApp::CWinApp(LPCWSTR lpszAppName)
    : m_pszAppName(nullptr),
      m_pszHelpFilePath(nullptr),
      m_pszExeName(nullptr),
      m_hInstance(AfxGetInstanceHandle()),
      m_nCmdShow(SW_SHOWNORMAL),
      m_nWaitCursorCount(0),
      m_hcurWaitCursorRestore(nullptr) {
  AFX_MODULE_STATE* module = AfxGetModuleState();
  module->m_pCurrentWinApp = this;
  afx_thread_state()->m_pCurrentWinThread = this;
  if (lpszAppName == nullptr) lpszAppName = module->m_lpszCurrentAppName;
  app_name_ = lpszAppName != nullptr ? lpszAppName : L"";
  m_pszAppName = app_name_.GetString();
  if (module->m_lpszCurrentAppName == nullptr) module->m_lpszCurrentAppName = m_pszAppName;
  help_path_ = app_name_ + L".HLP";
  m_pszHelpFilePath = help_path_.GetString();
  m_pszExeName = m_pszAppName;
}

CWinApp::~CWinApp() {
  AFX_MODULE_STATE* module = AfxGetModuleState();
  if (module->m_pCurrentWinApp == this) module->m_pCurrentWinApp = nullptr;
  if (module->m_lpszCurrentAppName == m_pszAppName) module->m_lpszCurrentAppName = nullptr;
  AFX_MODULE_STATE* app_module = AfxGetAppModuleState();
  if (app_module->m_pCurrentWinApp == this) app_module->m_pCurrentWinApp = nullptr;
}

BOOL CWinApp::InitInstance() {
  return TRUE;
}

int CWinApp::ExitInstance() {
  return static_cast<int>(m_msgCur.wParam);
}

int CWinApp::Run() {
  if (m_pMainWnd == nullptr) {
    // Nothing to show: the application ends at once.
    ::PostQuitMessage(0);
  }
  return CWinThread::Run();
}

BOOL CWinApp::OnIdle(LONG lCount) {
  return CWinThread::OnIdle(lCount);
}

void CWinApp::WinHelp(DWORD_PTR dwData, UINT nCmd) {
  CWnd* pMainWnd = AfxGetMainWnd();
  HWND hWnd = pMainWnd != nullptr ? afx_hwnd_of(pMainWnd) : nullptr;
  ::WinHelpW(hWnd, m_pszHelpFilePath, nCmd, dwData);
}

void CWinApp::OnContextHelp() {
  CWnd* pMainWnd = AfxGetMainWnd();
  if (pMainWnd != nullptr && pMainWnd->IsKindOf(RUNTIME_CLASS(CFrameWnd)))
    static_cast<CFrameWnd*>(pMainWnd)->OnContextHelp();
}

void CWinApp::DoWaitCursor(int nCode) {
  m_nWaitCursorCount += nCode;
  if (m_nWaitCursorCount > 0) {
    HCURSOR previous = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
    // Only the first level remembers what to go back to.
    if (nCode > 0 && m_nWaitCursorCount == 1) m_hcurWaitCursorRestore = previous;
  } else {
    m_nWaitCursorCount = 0;
    ::SetCursor(m_hcurWaitCursorRestore);
  }
}

HCURSOR CWinApp::LoadCursor(LPCWSTR lpszResourceName) const {
  return ::LoadCursorW(AfxGetResourceHandle(), lpszResourceName);
}

HCURSOR CWinApp::LoadCursor(UINT nIDResource) const {
  return LoadCursor(MAKEINTRESOURCEW(nIDResource));
}

HCURSOR CWinApp::LoadStandardCursor(LPCWSTR lpszCursorName) const {
  return ::LoadCursorW(nullptr, lpszCursorName);
}

HICON CWinApp::LoadIcon(LPCWSTR lpszResourceName) const {
  return ::LoadIconW(AfxGetResourceHandle(), lpszResourceName);
}

HICON CWinApp::LoadIcon(UINT nIDResource) const {
  return LoadIcon(MAKEINTRESOURCEW(nIDResource));
}

HICON CWinApp::LoadStandardIcon(LPCWSTR lpszIconName) const {
  return ::LoadIconW(nullptr, lpszIconName);
}
