// Controls' header: here only the connection errors it is known for.
#pragma once

#include "ocidl.h"
#include "winerror.h"
