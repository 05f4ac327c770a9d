// A test module whose entry point refuses to attach.
#include <dlfcn.h>

#include "standin_loader.h"
#include "winbase.h"

namespace {

BOOL WINAPI refuse_entry(HINSTANCE instance, DWORD reason, LPVOID) {
  using Record = void (*)(const char*, DWORD, HINSTANCE);
  if (auto fn = reinterpret_cast<Record>(dlsym(RTLD_DEFAULT, "kernel_test_record")))
    fn("KTestRefuse", reason, instance);
  return reason == DLL_PROCESS_ATTACH ? FALSE : TRUE;
}

}  // namespace

WEX_MODULE_ENTRY(refuse_entry);
