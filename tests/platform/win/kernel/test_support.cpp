#include "test_support.h"

std::vector<EntryCall>& entry_calls() {
  // Never destroyed: modules still report their detach while the program exits.
  static auto* calls = new std::vector<EntryCall>;
  return *calls;
}

int count_calls(const std::string& module, DWORD reason) {
  int n = 0;
  for (const EntryCall& c : entry_calls())
    if (c.module == module && c.reason == reason) ++n;
  return n;
}

// Looked up by the test modules at run time.
extern "C" __attribute__((visibility("default"))) void kernel_test_record(const char* module, DWORD reason,
                                                                          HINSTANCE instance) {
  entry_calls().push_back({module, reason, instance});
}
