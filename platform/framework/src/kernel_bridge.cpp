// The framework core's use of the kernel: module handles, resources and
// string tables through the platform's loader API.
#include "kernel_bridge.h"

#include <winuser_kernel.h>

namespace standin::framework {

HINSTANCE default_instance() {
  return GetModuleHandleW(nullptr);
}

HMODULE module_of_address(const void* p) {
  HMODULE h = nullptr;
  if (!GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          static_cast<LPCWSTR>(p), &h))
    return nullptr;
  return h;
}

bool is_loaded_module(HMODULE h) {
  WCHAR path[MAX_PATH];
  return h != nullptr && GetModuleFileNameW(h, path, MAX_PATH) > 0;
}

bool has_resource(HINSTANCE h, LPCWSTR name, LPCWSTR type) {
  return FindResourceW(h, name, type) != nullptr;
}

int load_string(HINSTANCE h, UINT id, LPWSTR buffer, UINT max) {
  if (h == nullptr || buffer == nullptr || max == 0) return 0;
  return LoadStringW(h, id, buffer, static_cast<int>(max));
}

}  // namespace standin::framework
