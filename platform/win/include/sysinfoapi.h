// The version of the system as programs see it. Tests choose what it reports.
#pragma once
#include "windef.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct _OSVERSIONINFOW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
} OSVERSIONINFOW, *LPOSVERSIONINFOW;

typedef struct _OSVERSIONINFOEXW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
  WORD wServicePackMajor;
  WORD wServicePackMinor;
  WORD wSuiteMask;
  BYTE wProductType;
  BYTE wReserved;
} OSVERSIONINFOEXW, *LPOSVERSIONINFOEXW;

#define VER_PLATFORM_WIN32s 0
#define VER_PLATFORM_WIN32_WINDOWS 1
#define VER_PLATFORM_WIN32_NT 2

// Fails (ERROR_INSUFFICIENT_BUFFER) unless dwOSVersionInfoSize is the size of one of the structures.
BOOL GetVersionExW(LPOSVERSIONINFOW lpVersionInformation);
DWORD GetVersion(void);

#ifdef __cplusplus
}

namespace standin {
// What GetVersionExW reports from now on (default 10.0, build 19045, NT).
void set_reported_version(DWORD major, DWORD minor, DWORD build, DWORD platform_id);
}  // namespace standin
#endif
