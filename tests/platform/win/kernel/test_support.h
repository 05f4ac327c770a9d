// Records of module entry calls, reported by the test modules.
#pragma once
#include <string>
#include <vector>

#include "windows.h"

struct EntryCall {
  std::string module;
  DWORD reason;
  HINSTANCE instance;
};

std::vector<EntryCall>& entry_calls();
// How many calls `module` got with `reason`.
int count_calls(const std::string& module, DWORD reason);
