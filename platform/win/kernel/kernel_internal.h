// Shared between the kernel's source files.
#pragma once
#include <mutex>
#include <string>

#include "windef.h"

namespace standin::kernel {

// Lower-cased module name without directory, "lib" prefix and ".dll"/".so" suffix.
std::string normalize_module_name(const std::string& name);
std::string narrow(LPCWSTR s);
std::wstring widen(const std::string& s);
// The program's own module handle.
HMODULE program_module();
// Runs the attach of linked modules that registered an entry point but were not loaded through
// LoadLibraryW (a no-op once done).
void attach_pending_modules();
// Simple (one-to-one) case mapping of the C.UTF-8 locale, independent of the program's locale.
wchar_t to_lower(wchar_t c);
wchar_t to_upper(wchar_t c);

}  // namespace standin::kernel
