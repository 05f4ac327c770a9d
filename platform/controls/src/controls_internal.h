// Registration of the common controls' window classes. Each control
// registers its class once; asking again does nothing.
#pragma once
#include "commctrl.h"

namespace standin::controls {

bool register_status_class();

}  // namespace standin::controls
