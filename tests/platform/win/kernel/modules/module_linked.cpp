// A test module linked into programs (not loaded by name): it counts its entry calls and reports them.
#include <dlfcn.h>

#include "standin_loader.h"
#include "winbase.h"

namespace {

int g_attaches = 0;
int g_detaches = 0;

BOOL WINAPI linked_entry(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) ++g_attaches;
  if (reason == DLL_PROCESS_DETACH) ++g_detaches;
  using Record = void (*)(const char*, DWORD, HINSTANCE);
  if (auto fn = reinterpret_cast<Record>(dlsym(RTLD_DEFAULT, "kernel_test_record")))
    fn("KTestLinked", reason, instance);
  return TRUE;
}

}  // namespace

WEX_MODULE_ENTRY(linked_entry);

extern "C" int ktest_linked_attaches() {
  return g_attaches;
}
extern "C" int ktest_linked_detaches() {
  return g_detaches;
}
extern "C" HMODULE ktest_linked_handle() {
  return standin::module_of_address(reinterpret_cast<const void*>(&ktest_linked_attaches));
}
