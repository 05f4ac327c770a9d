// Status classification and the exception guard shared by the object model's clients.
//
// Failures are reported through the maker's error-reporting library, reached as every component
// reaches it: "ZFault.dll" is loaded once and its functions are taken by ordinal. The guard catches
// every C++ exception. It does not catch crashes: the platform has no structured exceptions, so a bad
// pointer is kept out by the pointer test and the readability check before it is touched.
//
//   VRO_TRY {
//     ...body...
//   } VRO_CATCH(L"wexui/wextree")          // report and carry on after the block
//
//   VRO_TRY { ... } VRO_CATCH_PASSON(L"vrobjects/public/vroclientgenerictemplate")
//                                          // report; a CZFault leaves the block again unchanged
#pragma once

#include "windows.h"
#include "comdef.h"
#include "zfault.h"

// Codes of the faults built for exceptions that are neither a CZFault nor a _com_error: the plain
// guard's and the passing-on guard's.
#define VRO_E_UNKNOWN_EXCEPTION ((HRESULT)0xE0000000L)
#define VRO_E_UNKNOWN_EXCEPTION_PASSON ((HRESULT)0xE0ADFFF9L)

// ---------------------------------------------------------------------------------------------------
// Status classification (the maker's scheme: bit 29 set and bit 28 clear, severity in bits 31-30).
// ---------------------------------------------------------------------------------------------------

inline bool VroIsMakerStatus(HRESULT hr) {
  const DWORD v = static_cast<DWORD>(hr);
  return (v & 0x20000000u) != 0 && (v & 0x10000000u) == 0;
}
inline DWORD VroMakerSeverity(HRESULT hr) { return static_cast<DWORD>(hr) >> 30; }

inline bool VroIsError(HRESULT hr) {
  if (VroIsMakerStatus(hr)) return VroMakerSeverity(hr) == 3;
  return hr < 0 && hr != E_FAIL;
}
inline bool VroIsWarning(HRESULT hr) {
  if (VroIsMakerStatus(hr)) return VroMakerSeverity(hr) == 2;
  return hr == E_FAIL;
}
inline bool VroIsInformation(HRESULT hr) { return VroIsMakerStatus(hr) && VroMakerSeverity(hr) == 1; }

// ---------------------------------------------------------------------------------------------------
// ZFault by ordinal.
// ---------------------------------------------------------------------------------------------------

// The library is loaded once per process and kept: records built by it must outlive any one caller.
inline HMODULE VroZFaultModule() {
  static HMODULE module = [] {
    HMODULE h = GetModuleHandleW(L"ZFault.dll");
    if (h == nullptr) h = LoadLibraryW(L"ZFault.dll");
    return h;
  }();
  return module;
}

// The function at an ordinal of ZFault, or null when the library or the ordinal is missing.
template <typename Fn>
inline Fn VroZFaultProc(WORD ordinal) {
  HMODULE h = VroZFaultModule();
  if (h == nullptr) return nullptr;
  return reinterpret_cast<Fn>(GetProcAddress(h, MAKEINTRESOURCEA(ordinal)));
}

// Thin callers of each ordinal; a missing library makes them do nothing (null records).
inline void* VroBuildFault(LPCWSTR unit, int line, HRESULT status) {
  auto fn = VroZFaultProc<PFN_ZFAULT_BUILD_FAULT>(ZFAULT_ORD_BUILD_FAULT);
  return fn ? fn(unit, line, status) : nullptr;
}
inline void VroDestroyFault(void* record) {
  if (auto fn = VroZFaultProc<PFN_ZFAULT_DESTROY_FAULT>(ZFAULT_ORD_DESTROY_FAULT)) fn(record);
}
inline void VroReportFault(void* record) {
  if (auto fn = VroZFaultProc<PFN_ZFAULT_REPORT_FAULT>(ZFAULT_ORD_REPORT_FAULT)) fn(record);
}
inline void VroReportFaultText(void* record, LPCWSTR text) {
  if (auto fn = VroZFaultProc<PFN_ZFAULT_REPORT_FAULT_TEXT>(ZFAULT_ORD_REPORT_FAULT_TEXT)) fn(record, text);
}

// Raises the fault as a CZFault. Should ZFault be missing, the raise still leaves the caller, with a
// CZFault built here, so that no caller ever continues past a raise.
[[noreturn]] inline void VroRaiseFault(LPCWSTR unit, int line, HRESULT status, LPCWSTR caption) {
  void* record = VroBuildFault(unit, line, status);
  if (auto fn = VroZFaultProc<PFN_ZFAULT_RAISE_FAULT>(ZFAULT_ORD_RAISE_FAULT)) fn(record, caption);
  throw CZFault(status, unit ? unit : L"", line, caption ? caption : L"");
}

// One report record through its life: built by `build`, logged (211), shown (215), optionally
// passed on (209), destroyed (214).
template <typename Build>
inline void VroReportAndDestroy(Build&& build, bool pass_on) {
  void* report = build();
  if (auto fn = VroZFaultProc<PFN_ZFAULT_LOG_REPORT>(ZFAULT_ORD_LOG_REPORT)) fn(report);
  if (auto fn = VroZFaultProc<PFN_ZFAULT_SHOW_REPORT>(ZFAULT_ORD_SHOW_REPORT)) fn(report);
  if (pass_on) {
    if (auto fn = VroZFaultProc<PFN_ZFAULT_PASS_ON_REPORT>(ZFAULT_ORD_PASS_ON_REPORT)) fn(report);
  }
  if (auto fn = VroZFaultProc<PFN_ZFAULT_DESTROY_REPORT>(ZFAULT_ORD_DESTROY_REPORT)) fn(report);
}

inline void VroReportZFault(const CZFault& fault, LPCWSTR unit, int line, bool pass_on) {
  VroReportAndDestroy(
      [&]() -> void* {
        auto fn = VroZFaultProc<PFN_ZFAULT_BUILD_REPORT_FAULT>(ZFAULT_ORD_BUILD_REPORT_FAULT);
        return fn ? fn(fault, unit, line) : nullptr;
      },
      pass_on);
}

inline void VroReportComError(const _com_error& error, LPCWSTR unit, int line, bool pass_on) {
  VroReportAndDestroy(
      [&]() -> void* {
        auto fn = VroZFaultProc<PFN_ZFAULT_BUILD_REPORT_COM>(ZFAULT_ORD_BUILD_REPORT_COM);
        return fn ? fn(error, unit, line) : nullptr;
      },
      pass_on);
}

// ---------------------------------------------------------------------------------------------------
// The handlers behind the guard macros. Each is called from inside a catch (...) block and rethrows
// the exception in flight to learn its type.
// ---------------------------------------------------------------------------------------------------

// An exception of a type the guard does not know: a report record for the code, then a nested guard
// that still tells a CZFault apart (an exception type derived from it) from anything else.
inline void VroHandleUnknownException(LPCWSTR unit, int line, HRESULT code, bool pass_on) {
  void* report = nullptr;
  if (auto fn = VroZFaultProc<PFN_ZFAULT_BUILD_REPORT_CODE>(ZFAULT_ORD_BUILD_REPORT_CODE))
    report = fn(code, unit, line);
  try {
    throw;
  } catch (const CZFault& fault) {
    VroReportZFault(fault, unit, line, pass_on);
  } catch (...) {
    void* record = VroBuildFault(unit, line, code);
    VroReportFault(record);
    VroDestroyFault(record);
  }
  if (auto fn = VroZFaultProc<PFN_ZFAULT_DESTROY_REPORT>(ZFAULT_ORD_DESTROY_REPORT)) fn(report);
}

// The plain guard: every exception is reported and none leaves.
inline void VroHandleException(LPCWSTR unit, int line) noexcept {
  try {
    throw;
  } catch (const CZFault& fault) {
    VroReportZFault(fault, unit, line, false);
  } catch (const _com_error& error) {
    VroReportComError(error, unit, line, false);
  } catch (...) {
    try {
      VroHandleUnknownException(unit, line, VRO_E_UNKNOWN_EXCEPTION, false);
    } catch (...) {
      // Reporting itself failed; the guard's promise is that nothing leaves it.
    }
  }
}

// The passing-on guard: a CZFault is reported and thrown on unchanged; a _com_error and other
// exceptions are reported, marked as passed on, and end here.
inline void VroHandleExceptionPassOn(LPCWSTR unit, int line) {
  try {
    throw;
  } catch (const CZFault& fault) {
    VroReportZFault(fault, unit, line, false);
    throw;
  } catch (const _com_error& error) {
    VroReportComError(error, unit, line, true);
  } catch (...) {
    try {
      VroHandleUnknownException(unit, line, VRO_E_UNKNOWN_EXCEPTION_PASSON, true);
    } catch (...) {
    }
  }
}

#define VRO_TRY try
#define VRO_CATCH(unit) \
  catch (...) {         \
    ::VroHandleException(unit, __LINE__); \
  }
#define VRO_CATCH_PASSON(unit) \
  catch (...) {                \
    ::VroHandleExceptionPassOn(unit, __LINE__); \
  }
