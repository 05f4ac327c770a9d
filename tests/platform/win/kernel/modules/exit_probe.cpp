// A program linked with a module: prints the module's entry calls, so a test can see that the attach
// waits for the first use of the loader and that the detach comes at exit.
#include <cstdio>

#include "standin_loader.h"
#include "winbase.h"

extern "C" int ktest_linked_attaches();

extern "C" __attribute__((visibility("default"))) void kernel_test_record(const char* module, DWORD reason,
                                                                          HINSTANCE) {
  std::printf("%s %s\n", module,
              reason == DLL_PROCESS_ATTACH   ? "attach"
              : reason == DLL_PROCESS_DETACH ? "detach"
                                             : "other");
  std::fflush(stdout);
}

int main() {
  std::printf("before %d\n", ktest_linked_attaches());
  GetModuleHandleW(nullptr);
  std::printf("after %d\n", ktest_linked_attaches());
  standin::attach_linked_modules();
  std::printf("again %d\n", ktest_linked_attaches());
  std::fflush(stdout);
  return 0;
}
