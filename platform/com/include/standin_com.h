// Observation points of the stand-in component runtime, for tests that check
// that nothing leaks and for the other stand-in libraries.
#pragma once

#include "oleauto.h"

namespace standin {

// Number of objects built on CComObjectRoot currently alive in the process.
LONG live_com_objects();
// Number of binary strings allocated and not yet freed in the process.
LONG live_bstrs();
// Whether the calling thread has initialised the runtime (CoInitialize(Ex)
// or OleInitialize not yet balanced).
bool com_initialized_on_this_thread();
// Whether two variants hold the same type and value (strings by content,
// interfaces by pointer).
bool variant_equal(const VARIANT& a, const VARIANT& b);

}  // namespace standin
