// A loadable test module: an entry point that reports its calls to the program, two exports by
// ordinal and its own string resources.
#include <dlfcn.h>

#include "standin_loader.h"
#include "winbase.h"

namespace {

// The program records entry calls; it is looked up at run time so the module links without it.
void report(const char* module, DWORD reason, HINSTANCE instance) {
  using Record = void (*)(const char*, DWORD, HINSTANCE);
  if (auto fn = reinterpret_cast<Record>(dlsym(RTLD_DEFAULT, "kernel_test_record")))
    fn(module, reason, instance);
}

BOOL WINAPI module_a_entry(HINSTANCE instance, DWORD reason, LPVOID) {
  report("KTestModA", reason, instance);
  return TRUE;
}

int add_numbers(int a, int b) {
  return a + b;
}

HMODULE own_handle() {
  return standin::module_of_address(reinterpret_cast<const void*>(&own_handle));
}

}  // namespace

WEX_MODULE_ENTRY(module_a_entry);
WEX_EXPORT_ORDINAL(1, "AddNumbers", add_numbers);
WEX_EXPORT_ORDINAL(7, "OwnHandle", own_handle);
