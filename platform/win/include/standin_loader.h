// The stand-in's module registrations: how a shared library declares its entry point, its exports by
// ordinal and its resources to the loader. The real platform reads these from the module's headers;
// here each module registers them from static initialisers when it is mapped.
#pragma once
#include <cstddef>

#include "windef.h"

namespace standin {

typedef BOOL(WINAPI* ModuleEntry)(HINSTANCE, DWORD, LPVOID);

// One resource of a module. `type` and `name` are numbers (MAKEINTRESOURCEW) or strings.
struct ResourceEntry {
  LPCWSTR type;
  LPCWSTR name;
  const void* data;
  DWORD size;
};

// The module that contains `address` (its load base), or null.
HMODULE module_of_address(const void* address);

// Registrations keyed by the module that contains `anchor`.
bool register_module_entry(const void* anchor, ModuleEntry entry);
bool register_export(const void* anchor, WORD ordinal, const char* name, FARPROC fn);
// The entries (and their data) must stay valid while the module is loaded.
bool register_resources(const void* anchor, const ResourceEntry* entries, size_t count);
// A string table built from (id, text) pairs, stored in blocks of 16 as the platform keeps them.
struct StringResource {
  UINT id;
  LPCWSTR text;
};
bool register_strings(const void* anchor, const StringResource* strings, size_t count);
// Forgets the resources registered for the module containing `anchor` (tests).
void unregister_resources(const void* anchor);

// Modules linked into the program get their attach call at the first use of the loader or the
// resources, or here.
void attach_linked_modules();

}  // namespace standin

#define WEX_LOADER_CAT2_(a, b) a##b
#define WEX_LOADER_CAT_(a, b) WEX_LOADER_CAT2_(a, b)

// The module's entry point, called with DLL_PROCESS_ATTACH when the module is loaded and with
// DLL_PROCESS_DETACH when its last reference is freed.
#define WEX_MODULE_ENTRY(fn)                                                        \
  static const bool WEX_LOADER_CAT_(wex_module_entry_, __LINE__) [[maybe_unused]] = \
      ::standin::register_module_entry(reinterpret_cast<const void*>(&(fn)), (fn))

// An export found by GetProcAddress by ordinal and by name. (The detour through void (*)() is the
// generic function pointer type, which converts to any other without a warning.)
#define WEX_EXPORT_ORDINAL(ordinal, name, fn)                                             \
  static const bool WEX_LOADER_CAT_(wex_module_export_, __LINE__) [[maybe_unused]] =      \
      ::standin::register_export(reinterpret_cast<const void*>(&(fn)), (ordinal), (name), \
                                 reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&(fn))))
