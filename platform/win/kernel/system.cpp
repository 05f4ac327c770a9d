// Process and thread identity, interlocked operations, wide-string helpers and the reported system
// version.
#include <unistd.h>

#include <atomic>
#include <locale.h>
#include <wctype.h>
#include <cstdio>
#include <cwchar>
#include <cwctype>

#include "kernel_internal.h"
#include "sysinfoapi.h"
#include "standin_win.h"
#include "winbase.h"

namespace {

// These values are reported until set_reported_version replaces them. GetVersionExW and GetVersion
// both read this record.
struct ReportedVersion {
  DWORD major = 10, minor = 0, build = 19045, platform = VER_PLATFORM_WIN32_NT;
};
ReportedVersion& version() {
  static ReportedVersion v;
  return v;
}

// Case mapping follows the C.UTF-8 locale's simple mapping. The locale is private to the library, so
// the program's own locale setting neither changes it nor is changed by it.
locale_t case_locale() {
  // The lambda runs once, on first use. If the C.UTF-8 locale cannot be created, the plain C
  // locale is used instead.
  static locale_t loc = [] {
    locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (l == static_cast<locale_t>(0)) l = newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
    return l;
  }();
  return loc;
}

// std::atomic_ref needs a non-volatile reference, so the volatile is cast away. The object must be
// suitably aligned for atomic access.
template <typename T>
std::atomic_ref<T> atomic(T volatile* p) {
  return std::atomic_ref<T>(*const_cast<T*>(p));
}

}  // namespace

namespace standin::kernel {
wchar_t to_lower(wchar_t c) {
  return static_cast<wchar_t>(towlower_l(static_cast<wint_t>(c), case_locale()));
}
wchar_t to_upper(wchar_t c) {
  return static_cast<wchar_t>(towupper_l(static_cast<wint_t>(c), case_locale()));
}
}  // namespace standin::kernel

namespace standin {
void set_reported_version(DWORD major, DWORD minor, DWORD build, DWORD platform_id) {
  version() = {major, minor, build, platform_id};
}
}  // namespace standin

extern "C" {

DWORD GetCurrentThreadId(void) {
  return standin::current_thread_id();  // asked of the kernel once per thread
}
DWORD GetCurrentProcessId(void) {
  return static_cast<DWORD>(getpid());
}
void Sleep(DWORD) {}
void OutputDebugStringW(LPCWSTR) {}

LONG InterlockedIncrement(LONG volatile* p) {
  // fetch_add returns the old value, so adding 1 gives the new value that callers expect.
  // InterlockedDecrement works the same way.
  return atomic(p).fetch_add(1) + 1;
}
LONG InterlockedDecrement(LONG volatile* p) {
  return atomic(p).fetch_sub(1) - 1;
}
LONG InterlockedExchange(LONG volatile* p, LONG v) {
  return atomic(p).exchange(v);
}
LONG InterlockedCompareExchange(LONG volatile* p, LONG exchange, LONG comparand) {
  // On failure, compare_exchange_strong writes the current value into comparand. On success,
  // comparand already equals it, so either way the initial value is returned.
  atomic(p).compare_exchange_strong(comparand, exchange);
  return comparand;
}
PVOID InterlockedExchangePointer(PVOID volatile* p, PVOID v) {
  return atomic(p).exchange(v);
}
PVOID InterlockedCompareExchangePointer(PVOID volatile* p, PVOID exchange, PVOID comparand) {
  atomic(p).compare_exchange_strong(comparand, exchange);
  return comparand;
}

int MulDiv(int nNumber, int nNumerator, int nDenominator) {
  if (nDenominator == 0) return -1;
  // The product of two ints always fits in 64 bits.
  long long v = static_cast<long long>(nNumber) * nNumerator;
  // Rounded half away from zero, as the platform does.
  long long half = (nDenominator < 0 ? -nDenominator : nDenominator) / 2;
  // Half the divisor is added away from zero before dividing: MulDiv(5,1,2) gives (5+1)/2 = 3, and
  // MulDiv(-5,1,2) gives (-5-1)/2 = -3.
  long long r = ((v < 0) != (nDenominator < 0)) ? (v - ((v < 0) ? half : -half)) / nDenominator
                                                : (v + ((v < 0) ? -half : half)) / nDenominator;
  // A result outside the int range gives -1, the same as division by zero.
  if (r > 0x7FFFFFFF || r < -0x7FFFFFFFLL - 1) return -1;
  return static_cast<int>(r);
}

int lstrlenW(LPCWSTR s) {
  return s ? static_cast<int>(std::wcslen(s)) : 0;
}

LPWSTR lstrcpynW(LPWSTR dst, LPCWSTR src, int cchMax) {
  if (dst == nullptr || cchMax <= 0) return dst;
  int i = 0;
  // At most cchMax - 1 characters are copied, and the result is always terminated. A null src
  // gives an empty string.
  for (; src && i < cchMax - 1 && src[i]; ++i) dst[i] = src[i];
  dst[i] = 0;
  return dst;
}

int lstrcmpW(LPCWSTR a, LPCWSTR b) {
  int r = std::wcscmp(a ? a : L"", b ? b : L"");
  // wcscmp's result is reduced to -1, 0 or 1.
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

int lstrcmpiW(LPCWSTR a, LPCWSTR b) {
  a = a ? a : L"";
  b = b ? b : L"";
  for (;; ++a, ++b) {
    // Both characters are lower-cased with the library's private locale. A null argument compares
    // as an empty string.
    wint_t ca = standin::kernel::to_lower(*a), cb = standin::kernel::to_lower(*b);
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
}

BOOL GetVersionExW(LPOSVERSIONINFOW info) {
  // dwOSVersionInfoSize must match one of the two structure sizes exactly. The extended fields are
  // written only for the larger one.
  if (info == nullptr || (info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOW) &&
                          info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOEXW))) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  const ReportedVersion& v = version();
  info->dwMajorVersion = v.major;
  info->dwMinorVersion = v.minor;
  info->dwBuildNumber = v.build;
  info->dwPlatformId = v.platform;
  info->szCSDVersion[0] = 0;
  if (info->dwOSVersionInfoSize == sizeof(OSVERSIONINFOEXW)) {
    auto* ex = reinterpret_cast<LPOSVERSIONINFOEXW>(info);
    ex->wServicePackMajor = ex->wServicePackMinor = ex->wSuiteMask = 0;
    ex->wProductType = 1;
    ex->wReserved = 0;
  }
  return TRUE;
}

DWORD GetVersion(void) {
  const ReportedVersion& v = version();
  // The version is packed as major in the low byte, minor in the next byte and build in bits 16 to
  // 30, with the top bit set for non-NT platforms. For 10.0.19045 this gives 0x4A65000A.
  DWORD r = (v.major & 0xFF) | ((v.minor & 0xFF) << 8);
  if (v.platform != VER_PLATFORM_WIN32_NT) r |= 0x80000000u;
  return r | ((v.build & 0x7FFF) << 16);
}

}  // extern "C"
