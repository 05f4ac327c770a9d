// The module as a host that does not link it sees it: loaded and unloaded through the loader, its
// exported functions found by name and by ordinal.
#include <gtest/gtest.h>

#include "afx.h"
#include "handlebook.h"
#include "wexmi.h"
#include "windows.h"
#include "zfault.h"

namespace {

// Function-pointer types with the same signatures as the exported setters, so a host that only
// loaded the module can call what GetProcAddress returns.
typedef void (*PFN_SETERRORDISPLAY)(WEXErrorDisplayProc);
typedef void (*PFN_SETREGISTERPOLICY)(WEXRegisterResourcePolicyProc);

// Counts calls to CountingRegister. When that function is installed as the registration policy,
// any registration it handles shows up here as a count above zero.
int g_registerCalls = 0;
BOOL CountingRegister(void*) {
  ++g_registerCalls;
  return TRUE;
}

// The names are listed in ordinal order, so name i must resolve to the same address as ordinal
// 2002 + i. For example, WEXSETRegisterResourcePolicy is ordinal 2003, which the next test calls.
// No export is expected at 2006.
TEST(WexmiLoader, ExportsAreFoundByNameAndByOrdinal) {
  HMODULE hModule = LoadLibraryW(L"wexui.dll");
  ASSERT_NE(hModule, nullptr) << GetLastError();
  const char* names[] = {"WEXSETErrorDispay", "WEXSETRegisterResourcePolicy", "WEXSETEnableResource",
                         "WEXSETRestoreResource"};
  for (WORD i = 0; i < 4; ++i) {
    FARPROC byName = GetProcAddress(hModule, names[i]);
    // MAKEINTRESOURCEA turns the number into a pointer whose high bits are zero, and
    // GetProcAddress reads such a pointer as an ordinal rather than a name.
    FARPROC byOrdinal = GetProcAddress(hModule, MAKEINTRESOURCEA(2002 + i));
    EXPECT_NE(byName, nullptr) << names[i];
    EXPECT_EQ(byName, byOrdinal) << names[i];
  }
  EXPECT_EQ(GetProcAddress(hModule, MAKEINTRESOURCEA(2006)), nullptr);
  EXPECT_TRUE(FreeLibrary(hModule));
}

TEST(WexmiLoader, LoadRegistersWithResourceServiceAndLaterPolicyIsNeverCalled) {
  // Clears the service's catalogue first, so the only registration counted is the one this load
  // makes.
  HandlebookReset();
  HMODULE hModule = LoadLibraryW(L"wexui.dll");
  ASSERT_NE(hModule, nullptr);
  std::vector<HandlebookRegistration> regs = HandlebookRegistrations();
  ASSERT_EQ(regs.size(), 1u);
  EXPECT_EQ(regs[0].key, 173u);
  EXPECT_EQ(regs[0].name, L"WEXUI");

  // The counter is reset and the policy installed only after the load. Registration already
  // happened during attach, so a count of zero here and after FreeLibrary shows that neither use
  // nor unload registers again.
  g_registerCalls = 0;
  auto setPolicy = reinterpret_cast<PFN_SETREGISTERPOLICY>(GetProcAddress(hModule, MAKEINTRESOURCEA(2003)));
  ASSERT_NE(setPolicy, nullptr);
  setPolicy(&CountingRegister);
  // Using the module's resources does not register again.
  auto setDisplay = reinterpret_cast<PFN_SETERRORDISPLAY>(GetProcAddress(hModule, "WEXSETErrorDispay"));
  setDisplay(nullptr);
  EXPECT_EQ(g_registerCalls, 0);
  EXPECT_TRUE(FreeLibrary(hModule));
  EXPECT_EQ(g_registerCalls, 0);
}

TEST(WexmiLoader, LoadFailsWhenExtensionModuleInitialisationFails) {
  // Makes the next extension-module initialisation fail. SetLastError(0) ensures
  // ERROR_DLL_INIT_FAILED comes from this load and not from an earlier call.
  standin::fail_next_extension_init();
  SetLastError(0);
  HMODULE hModule = LoadLibraryW(L"wexui.dll");
  EXPECT_EQ(hModule, nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_DLL_INIT_FAILED);

  // The next load works again.
  hModule = LoadLibraryW(L"wexui.dll");
  ASSERT_NE(hModule, nullptr);
  EXPECT_TRUE(FreeLibrary(hModule));
}

TEST(WexmiLoader, MissingCatalogueServiceMakesRegistrationDoNothing) {
  HandlebookReset();
  // With the resource service unavailable, the load must still succeed and must neither register
  // nor log a fault. The service is switched back on at the end so that later tests see it.
  HandlebookSetServiceAvailable(HANDLEBOOK_SERVICE_RESOURCES, false);
  ZFaultClearLog();
  HMODULE hModule = LoadLibraryW(L"wexui.dll");
  ASSERT_NE(hModule, nullptr);
  EXPECT_TRUE(HandlebookRegistrations().empty());
  EXPECT_TRUE(ZFaultLog().empty());
  EXPECT_TRUE(FreeLibrary(hModule));
  HandlebookSetServiceAvailable(HANDLEBOOK_SERVICE_RESOURCES, true);
}

}  // namespace
