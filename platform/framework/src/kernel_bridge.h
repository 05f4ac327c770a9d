// The few kernel services the framework core uses (module handles, resource
// lookup, string loading, global memory), in one place so that the rest of
// the framework is written against this small surface.
#pragma once

#include <afx.h>

namespace standin::framework {
// The application's instance handle (the main program's module).
HINSTANCE default_instance();
// The module that holds an address; null when none does.
HMODULE module_of_address(const void* p);
// Whether the handle names a loaded module.
bool is_loaded_module(HMODULE h);
bool has_resource(HINSTANCE h, LPCWSTR name, LPCWSTR type);
int load_string(HINSTANCE h, UINT id, LPWSTR buffer, UINT max);
}  // namespace standin::framework
