// The component object model's umbrella header.
#pragma once

#include "combaseapi.h"
#include "unknwn.h"
#include "wtypes.h"
