// Extension libraries: their records, the CDynLinkLibrary objects that join
// them to the application, and their classes.
#include <afx.h>

#include "kernel_bridge.h"

IMPLEMENT_DYNAMIC(CDynLinkLibrary, CObject)

namespace {
bool g_fail_next_init = false;
}

namespace standin {
void fail_next_extension_init() {
  g_fail_next_init = true;
}
}  // namespace standin

BOOL AFXAPI AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HMODULE hModule) {
  if (g_fail_next_init) {
    g_fail_next_init = false;
    return FALSE;
  }
  if (hModule == nullptr || !standin::framework::is_loaded_module(hModule)) return FALSE;
  // Loaded once: a second initialisation of the same record keeps the first.
  if (state.bInitialized) return TRUE;
  state.hModule = hModule;
  state.hResource = hModule;
  state.pFirstSharedFactory = nullptr;

  // The library's classes registered themselves with the application while
  // it was loading; they move to the record, keeping their order.
  CRuntimeClassList& appClasses = AfxGetModuleState()->m_classList;
  CRuntimeClassList moved;
  for (CRuntimeClass* p = appClasses.GetHead(); p != nullptr;) {
    CRuntimeClass* next = p->m_pNextClass;
    if (standin::framework::module_of_address(p) == hModule) {
      appClasses.Remove(p);
      moved.AddTail(p);
    }
    p = next;
  }
  // Chain them for the record, appending to any classes it already lists.
  CRuntimeClass** tail = &state.pFirstSharedClass;
  while (*tail != nullptr) tail = &(*tail)->m_pNextClass;
  *tail = moved.GetHead();
  state.bInitialized = TRUE;
  return TRUE;
}

void AFXAPI AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL bAll) {
  AFX_MODULE_STATE* app = AfxGetAppModuleState();
  for (CDynLinkLibrary* lib = app->m_pFirstLibrary; lib != nullptr;) {
    CDynLinkLibrary* next = lib->m_pNextDLL;
    if (bAll || (state.hModule != nullptr && lib->m_hModule == state.hModule)) delete lib;
    lib = next;
  }
  state.bInitialized = FALSE;
  state.pFirstSharedClass = nullptr;
  state.pFirstSharedFactory = nullptr;
}

CDynLinkLibrary::CDynLinkLibrary(AFX_EXTENSION_MODULE& state, BOOL bSystem)
    : m_hModule(state.hModule), m_hResource(state.hResource), m_bSystem(bSystem), m_pNextDLL(nullptr) {
  // The record keeps its chain; the library list reads the same chain.
  m_classList.SetHead(state.pFirstSharedClass);
  Join();
}

CDynLinkLibrary::CDynLinkLibrary(HINSTANCE hModule, HINSTANCE hResource)
    : m_hModule(hModule), m_hResource(hResource), m_bSystem(FALSE), m_pNextDLL(nullptr) {
  Join();
}

void CDynLinkLibrary::Join() {
  AFX_MODULE_STATE* app = AfxGetAppModuleState();
  CDynLinkLibrary** link = &app->m_pFirstLibrary;
  while (*link != nullptr) link = &(*link)->m_pNextDLL;
  *link = this;
}

CDynLinkLibrary::~CDynLinkLibrary() {
  AFX_MODULE_STATE* app = AfxGetAppModuleState();
  for (CDynLinkLibrary** link = &app->m_pFirstLibrary; *link != nullptr; link = &(*link)->m_pNextDLL) {
    if (*link == this) {
      *link = m_pNextDLL;
      break;
    }
  }
}
