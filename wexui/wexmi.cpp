// The module's entry point, its exported functions, and the module-wide services behind them: the
// callback slots, the default error display, the default resource policy, the resource scope, the
// argument check and the pointer test.
#include "wexmi.h"

#include "wexmi_internal.h"

#include "afxdll_.h"
#include "handlebook.h"
#include "standin_loader.h"
#include "windows.h"

namespace wexmi_internal {
std::atomic<WEXErrorDisplayProc> g_pfnErrorDisplay{nullptr};
}  // namespace wexmi_internal

using wexmi_internal::g_pfnErrorDisplay;

namespace {

const wchar_t kUnit[] = L"wexui/wexmi";
const int kDisplayLine = 86;  // the line every report of the default error display carries

// The callback slots. Empty when the module is loaded; each use installs the default if empty. Any
// thread of the host may be the first to use one, or set one while another thread reads it.
std::atomic<WEXRegisterResourcePolicyProc> g_pfnRegisterResourcePolicy{nullptr};
std::atomic<WEXEnableResourceProc> g_pfnEnableResource{nullptr};
std::atomic<WEXRestoreResourceProc> g_pfnRestoreResource{nullptr};

// The slot's function, the default installed first when the slot is empty.
template <class Proc>
Proc Installed(std::atomic<Proc>& slot, Proc fallback) {
  Proc proc = slot.load(std::memory_order_acquire);
  if (proc != nullptr) return proc;
  return slot.compare_exchange_strong(proc, fallback, std::memory_order_acq_rel) ? fallback : proc;
}

AFX_EXTENSION_MODULE g_wexDLL = {};        // the module's extension-module record
CDynLinkLibrary* g_pWexLibrary = nullptr;  // puts the module in the host's resource and class chain
UINT g_nSecToolbarWndNotify = 0;           // id of "WM_SECTOOLBARWNDNOTIFY"

// The maker's resource service from the catalogue, or null when the catalogue has none. The caller
// does not release it: the service lives as long as the catalogue.
IHBResourceService* GetResourceService(BOOL* pCatalogueResult = nullptr) {
  void* pService = nullptr;
  BOOL bResult = WEXGetCatalogueService(HANDLEBOOK_SERVICE_RESOURCES, &pService);
  if (pCatalogueResult) *pCatalogueResult = bResult;
  if (!bResult) return nullptr;
  return static_cast<IHBResourceService*>(pService);
}

WEXErrorDisplayProc ErrorDisplay() {
  return Installed(g_pfnErrorDisplay, &WEXDefaultErrorDisplay);
}
WEXRegisterResourcePolicyProc RegisterResourcePolicy() {
  return Installed(g_pfnRegisterResourcePolicy, &WEXDefaultRegisterResourcePolicy);
}
WEXEnableResourceProc EnableResource() {
  return Installed(g_pfnEnableResource, &WEXDefaultEnableResource);
}
WEXRestoreResourceProc RestoreResource() {
  return Installed(g_pfnRestoreResource, &WEXDefaultRestoreResource);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Exported functions
// ---------------------------------------------------------------------------------------------------

extern "C" void WEXSETErrorDispay(WEXErrorDisplayProc pfnDisplay) {
  g_pfnErrorDisplay.store(pfnDisplay ? pfnDisplay : &WEXDefaultErrorDisplay, std::memory_order_release);
}
extern "C" void WEXSETRegisterResourcePolicy(WEXRegisterResourcePolicyProc pfnRegister) {
  g_pfnRegisterResourcePolicy.store(pfnRegister ? pfnRegister : &WEXDefaultRegisterResourcePolicy,
                                    std::memory_order_release);
}
extern "C" void WEXSETEnableResource(WEXEnableResourceProc pfnEnable) {
  g_pfnEnableResource.store(pfnEnable ? pfnEnable : &WEXDefaultEnableResource, std::memory_order_release);
}
extern "C" void WEXSETRestoreResource(WEXRestoreResourceProc pfnRestore) {
  g_pfnRestoreResource.store(pfnRestore ? pfnRestore : &WEXDefaultRestoreResource, std::memory_order_release);
}

WEX_EXPORT_ORDINAL(2002, "WEXSETErrorDispay", WEXSETErrorDispay);
WEX_EXPORT_ORDINAL(2003, "WEXSETRegisterResourcePolicy", WEXSETRegisterResourcePolicy);
WEX_EXPORT_ORDINAL(2004, "WEXSETEnableResource", WEXSETEnableResource);
WEX_EXPORT_ORDINAL(2005, "WEXSETRestoreResource", WEXSETRestoreResource);

// ---------------------------------------------------------------------------------------------------
// Status check and default error display
// ---------------------------------------------------------------------------------------------------

void WEXCheckStatus(HRESULT status) {
  const WEXErrorDisplayProc display = ErrorDisplay();
  // The default display has nothing to say of a plain success, the status of nearly every call.
  if (status == S_OK && display == &WEXDefaultErrorDisplay) return;
  display(status);
}

void WEXDefaultErrorDisplay(HRESULT status) {
  if (status < 0 && WEXIsError(status)) VroRaiseFault(kUnit, kDisplayLine, status, L"");
  if (WEXIsInformation(status) || WEXIsWarning(status) || WEXIsError(status)) {
    void* record = VroBuildFault(kUnit, kDisplayLine, status);
    VroReportFaultText(record, L"");
    VroDestroyFault(record);
  }
}

// ---------------------------------------------------------------------------------------------------
// Default resource policy
// ---------------------------------------------------------------------------------------------------

BOOL WEXDefaultRegisterResourcePolicy(void* pResourceHandle) {
  BOOL bCatalogue = FALSE;
  IHBResourceService* pService = GetResourceService(&bCatalogue);
  if (pService == nullptr) return bCatalogue;
  WEXCheckStatus(pService->RegisterModuleName(WEX_RESOURCE_KEY, L"WEXUI"));
  WEXCheckStatus(pService->RegisterResourceHandle(WEX_RESOURCE_KEY, pResourceHandle));
  return TRUE;
}

BOOL WEXDefaultEnableResource() {
  IHBResourceService* pService = GetResourceService();
  HINSTANCE hModule = nullptr;
  if (pService != nullptr &&
      pService->EnterResources(WEX_RESOURCE_KEY, AfxGetResourceHandle(), &hModule) != 1) {
    AfxSetResourceHandle(hModule);
    return TRUE;
  }
  WEXCheckStatus(WEX_W_RESOURCEPOLICY);
  return FALSE;
}

BOOL WEXDefaultRestoreResource() {
  IHBResourceService* pService = GetResourceService();
  HINSTANCE hPrevious = nullptr;
  if (pService != nullptr && pService->LeaveResources(&hPrevious) != 1) {
    AfxSetResourceHandle(hPrevious);
    return TRUE;
  }
  WEXCheckStatus(WEX_W_RESOURCEPOLICY);
  return FALSE;
}

WEXResourceHandler::WEXResourceHandler() : m_bEnabled(EnableResource()()) {}

WEXResourceHandler::~WEXResourceHandler() {
  if (m_bEnabled) m_bEnabled = RestoreResource()();
}

// ---------------------------------------------------------------------------------------------------
// Pointer test and argument check
// ---------------------------------------------------------------------------------------------------

BOOL WEXIsPointerSet(const void* p) {
  return wexmi_internal::IsPointerSet(p);
}

void WEXCheckArgument(const void* p, size_t size, LPCWSTR unit, int line) {
  if (WEXIsPointerSet(p) && AfxIsValidAddress(p, size, FALSE)) return;
  VroRaiseFault(unit, line, WEX_E_BADARGUMENT, L"V_KORA  Error");
}

BOOL WEXGetCatalogueService(UINT nService, void** ppService) {
  if (ppService != nullptr) *ppService = nullptr;
  HMODULE hBook = GetModuleHandleW(L"handlebook.dll");
  if (hBook == nullptr) hBook = LoadLibraryW(L"handlebook.dll");
  if (hBook == nullptr) return FALSE;
  auto pfnGetService = reinterpret_cast<PFN_HANDLEBOOK_GET_SERVICE>(
      GetProcAddress(hBook, MAKEINTRESOURCEA(HANDLEBOOK_ORD_GET_SERVICE)));
  if (pfnGetService == nullptr) return FALSE;
  return pfnGetService(nService, ppService);
}

UINT WEXGetSecToolbarWndNotifyMessage() {
  return g_nSecToolbarWndNotify;
}

// ---------------------------------------------------------------------------------------------------
// Entry point
// ---------------------------------------------------------------------------------------------------

namespace {

BOOL WINAPI WexDllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID) {
  if (dwReason == DLL_PROCESS_ATTACH) {
    if (!AfxInitExtensionModule(g_wexDLL, hInstance)) return FALSE;
    WEXSETErrorDispay(nullptr);
    // The registration runs once, now, before a host can set its own policy. A failure it reports
    // must not leave the loader's call.
    WEX_TRY {
      RegisterResourcePolicy()(&g_wexDLL.hResource);
    }
    WEX_CATCH(kUnit)
    g_nSecToolbarWndNotify = RegisterWindowMessageW(L"WM_SECTOOLBARWNDNOTIFY");
    g_pWexLibrary = new CDynLinkLibrary(g_wexDLL, FALSE);
  } else if (dwReason == DLL_PROCESS_DETACH) {
    AfxTermExtensionModule(g_wexDLL, FALSE);
    g_pWexLibrary = nullptr;
  }
  return TRUE;
}

}  // namespace

WEX_MODULE_ENTRY(WexDllMain);
