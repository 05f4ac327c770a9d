// Initialisation of the common controls. The classes are registered when
// the library is loaded and again on demand (a class the window manager
// cannot find, or InitCommonControlsEx), so registering is idempotent.
#include <cwctype>

#include "controls_internal.h"
#include "standin_win.h"

namespace standin::controls {
namespace {

bool same_class(const wchar_t* a, const wchar_t* b) {
  for (; *a && *b; ++a, ++b)
    if (std::towlower(*a) != std::towlower(*b)) return false;
  return *a == *b;
}

const bool g_registered_at_load [[maybe_unused]] = register_class_on_demand(STATUSCLASSNAMEW, register_status_class);

}  // namespace

bool register_class_on_demand(const wchar_t* class_name, bool (*register_class)()) {
  add_class_provider([class_name, register_class](const wchar_t* name) {
    return name != nullptr && same_class(name, class_name) && register_class();
  });
  return register_class();
}

}  // namespace standin::controls

extern "C" {

void WINAPI InitCommonControls(void) {
  standin::controls::register_status_class();
}

BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* icc) {
  if (!icc || icc->dwSize != sizeof(INITCOMMONCONTROLSEX)) return FALSE;
  if (icc->dwICC & ICC_BAR_CLASSES) return standin::controls::register_status_class() ? TRUE : FALSE;
  return TRUE;
}

}  // extern "C"
