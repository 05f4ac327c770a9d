// Module states, the thread's current state and the resource chain.
#include <afx.h>

#include "kernel_bridge.h"

namespace {
thread_local AFX_MODULE_STATE* t_current_state = nullptr;

AFX_MODULE_STATE& app_state() {
  // Built on first use: extension libraries register classes from their
  // static constructors, possibly before this library's own run.
  static AFX_MODULE_STATE* state = [] {
    AFX_MODULE_STATE* s = new AFX_MODULE_STATE(FALSE);
    s->m_hCurrentInstanceHandle = standin::framework::default_instance();
    s->m_hCurrentResourceHandle = s->m_hCurrentInstanceHandle;
    return s;
  }();
  return *state;
}
}  // namespace

AFX_MODULE_STATE::AFX_MODULE_STATE(BOOL bDLL)
    : m_pCurrentWinApp(nullptr),
      m_hCurrentInstanceHandle(nullptr),
      m_hCurrentResourceHandle(nullptr),
      m_lpszCurrentAppName(nullptr),
      m_bDLL(static_cast<BYTE>(bDLL)),
      m_bSystem(FALSE),
      m_pFirstLibrary(nullptr) {}

AFX_MODULE_STATE::~AFX_MODULE_STATE() {
  if (t_current_state == this) t_current_state = nullptr;
}

AFX_MODULE_STATE* AFXAPI AfxGetAppModuleState() {
  return &app_state();
}

AFX_MODULE_STATE* AFXAPI AfxGetModuleState() {
  return t_current_state != nullptr ? t_current_state : &app_state();
}

AFX_MODULE_STATE* AFXAPI AfxSetModuleState(AFX_MODULE_STATE* pNewState) {
  AFX_MODULE_STATE* previous = AfxGetModuleState();
  t_current_state = pNewState;
  return previous;
}

AFX_MAINTAIN_STATE2::AFX_MAINTAIN_STATE2(AFX_MODULE_STATE* pModuleState)
    : m_pPrevModuleState(t_current_state) {
  t_current_state = pModuleState;
}

AFX_MAINTAIN_STATE2::~AFX_MAINTAIN_STATE2() {
  t_current_state = m_pPrevModuleState;
}

HINSTANCE AFXAPI AfxGetInstanceHandle() {
  return AfxGetModuleState()->m_hCurrentInstanceHandle;
}
HINSTANCE AFXAPI AfxGetResourceHandle() {
  return AfxGetModuleState()->m_hCurrentResourceHandle;
}
void AFXAPI AfxSetResourceHandle(HINSTANCE hInstResource) {
  AfxGetModuleState()->m_hCurrentResourceHandle = hInstResource;
}
LPCWSTR AFXAPI AfxGetAppName() {
  return AfxGetModuleState()->m_lpszCurrentAppName;
}

namespace {
// Walks the resource chain: the current module's resources first, then the
// application's extension libraries in load order (the framework's own
// system libraries after the others). Stops at the first module `found`
// accepts and returns it, or null.
template <typename Found>
HINSTANCE walk_resource_chain(Found found) {
  AFX_MODULE_STATE* state = AfxGetModuleState();
  HINSTANCE current = state->m_hCurrentResourceHandle;
  if (!state->m_bSystem && current != nullptr && found(current)) return current;
  for (int pass = 0; pass < 2; ++pass) {
    for (CDynLinkLibrary* lib = AfxGetAppModuleState()->m_pFirstLibrary; lib != nullptr;
         lib = lib->m_pNextDLL) {
      if ((lib->m_bSystem != FALSE) != (pass == 1) || lib->m_hResource == nullptr) continue;
      if (found(lib->m_hResource)) return lib->m_hResource;
    }
  }
  return nullptr;
}
}  // namespace

HINSTANCE AFXAPI AfxFindResourceHandle(LPCWSTR lpszName, LPCWSTR lpszType) {
  HINSTANCE h = walk_resource_chain(
      [&](HINSTANCE candidate) { return standin::framework::has_resource(candidate, lpszName, lpszType); });
  return h != nullptr ? h : AfxGetResourceHandle();
}

int AFXAPI AfxLoadString(UINT nIDResource, LPWSTR lpszBuf, UINT nMaxBuf) {
  if (lpszBuf == nullptr || nMaxBuf == 0) return 0;
  lpszBuf[0] = L'\0';
  // Strings are kept in blocks of sixteen, so a module may hold the block
  // without the string: the string itself decides.
  int n = 0;
  walk_resource_chain([&](HINSTANCE candidate) {
    n = standin::framework::load_string(candidate, nIDResource, lpszBuf, nMaxBuf);
    return n > 0;
  });
  return n;
}

BOOL CString::LoadString(HINSTANCE hInstance, UINT nID) {
  WCHAR buffer[1024];
  int n = standin::framework::load_string(hInstance, nID, buffer, 1024);
  if (n <= 0) return FALSE;
  *this = CString(buffer, n);
  return TRUE;
}
