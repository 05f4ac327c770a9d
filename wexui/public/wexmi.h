// The module's core services: the status check, the callback slots a host fills through the exported
// functions, the resource scope, the argument check and the pointer test, and the exception guard with
// the source unit of each report.
#pragma once

#include "afx.h"
#include "vromacro.h"

#ifndef WEXUI_API
#define WEXUI_API __attribute__((visibility("default")))
#endif

// Callback types of the four slots.
typedef void (*WEXErrorDisplayProc)(HRESULT status);
typedef BOOL (*WEXRegisterResourcePolicyProc)(void* pResourceHandle);  // result not used by the module
typedef BOOL (*WEXEnableResourceProc)();
typedef BOOL (*WEXRestoreResourceProc)();

// Fault codes the module produces itself.
#define WEX_E_BADARGUMENT ((HRESULT)0xE8A92710L)     // an argument pointer that cannot be read
#define WEX_W_RESOURCEPOLICY ((HRESULT)0xA8A92AE2L)  // the default resource policy failed
#define WEX_E_UNKNOWNEXCEPTION VRO_E_UNKNOWN_EXCEPTION

// Key under which the module names itself to the maker's resource service.
#define WEX_RESOURCE_KEY 173u

extern "C" {
// Store a callback in its slot; null installs the default. Exported by name and at ordinals 2002-2005.
WEXUI_API void WEXSETErrorDispay(WEXErrorDisplayProc pfnDisplay);
WEXUI_API void WEXSETRegisterResourcePolicy(WEXRegisterResourcePolicyProc pfnRegister);
WEXUI_API void WEXSETEnableResource(WEXEnableResourceProc pfnEnable);
WEXUI_API void WEXSETRestoreResource(WEXRestoreResourceProc pfnRestore);
}

// The status check: hands every object-model status to the error display. The default display raises
// an error as a CZFault, reports a warning or an information and ignores success.
WEXUI_API void WEXCheckStatus(HRESULT status);

// The default behaviours behind the slots, for hosts that wrap them.
WEXUI_API void WEXDefaultErrorDisplay(HRESULT status);
WEXUI_API BOOL WEXDefaultRegisterResourcePolicy(void* pResourceHandle);
WEXUI_API BOOL WEXDefaultEnableResource();
WEXUI_API BOOL WEXDefaultRestoreResource();

// Status classification of the maker's scheme and of other statuses.
inline bool WEXIsError(HRESULT status) {
  return VroIsError(status);
}
inline bool WEXIsWarning(HRESULT status) {
  return VroIsWarning(status);
}
inline bool WEXIsInformation(HRESULT status) {
  return VroIsMakerStatus(status) ? VroMakerSeverity(status) == 1 : status > 0;
}

// The resource scope: switches the module state's resources to the module's through the
// enable-resource callback, and back through the restore callback if the switch succeeded.
class WEXUI_API WEXResourceHandler {
 public:
  WEXResourceHandler();
  virtual ~WEXResourceHandler();
  WEXResourceHandler(const WEXResourceHandler&) = delete;
  WEXResourceHandler& operator=(const WEXResourceHandler&) = delete;

  BOOL m_bEnabled;  // result of the enable-resource callback
};

// The pointer test: not null and none of the memory-fill patterns, at pointer width or as 32 bits.
WEXUI_API BOOL WEXIsPointerSet(const void* p);

// The argument check: raises the fault 0xE8A92710 with the caption "V_KORA  Error" when `p` cannot be
// read for `size` bytes (checked without touching it). Returns only when the memory is readable.
WEXUI_API void WEXCheckArgument(const void* p, size_t size, LPCWSTR unit, int line);
#define WEX_CHECK_ARGUMENT(p, unit) WEXCheckArgument((p), sizeof(*(p)), (unit), __LINE__)

// A service of the maker's catalogue by number, with a reference taken for the caller; FALSE (and
// *ppService null) when the catalogue or the service is missing.
WEXUI_API BOOL WEXGetCatalogueService(UINT nService, void** ppService);

// The module's id of the registered window message "WM_SECTOOLBARWNDNOTIFY".
WEXUI_API UINT WEXGetSecToolbarWndNotifyMessage();

// The exception guard with the module's unit names. The framework throws its exceptions as objects on
// the heap (an archive that ends early, memory or a resource that runs out): they are reported like any
// exception of an unknown type and then deleted, so that none is lost.
inline void WEXHandleFrameworkException(CException* e, LPCWSTR unit, int line, bool pass_on) noexcept {
  try {
    if (pass_on)
      ::VroHandleExceptionPassOn(unit, line);
    else
      ::VroHandleException(unit, line);
  } catch (...) {
  }
  if (e != nullptr) e->Delete();
}
#define WEX_TRY VRO_TRY
#define WEX_CATCH(unit)                                                          \
  catch (CException * wexFrameworkException) {                                   \
    ::WEXHandleFrameworkException(wexFrameworkException, unit, __LINE__, false); \
  }                                                                              \
  VRO_CATCH(unit)
#define WEX_CATCH_PASSON(unit)                                                  \
  catch (CException * wexFrameworkException) {                                  \
    ::WEXHandleFrameworkException(wexFrameworkException, unit, __LINE__, true); \
  }                                                                             \
  VRO_CATCH_PASSON(unit)
