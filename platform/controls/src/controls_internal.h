// Registration of the common controls' window classes. Each control
// registers its class once; asking again does nothing.
#pragma once
#include "commctrl.h"

namespace standin::controls {

bool register_status_class();

// Registers a control's class now and again whenever the window manager asks
// for that class name (compared without regard to case) and does not have it.
// Returns whether the class is registered now.
bool register_class_on_demand(const wchar_t* class_name, bool (*register_class)());

}  // namespace standin::controls
