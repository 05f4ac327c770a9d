// Resource ids of the graphics and common-control class suites.
#pragma once

#define IDB_STRIP 310
#define IDR_MENUS 320
