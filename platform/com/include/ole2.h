// Object linking and embedding: its initialisation on top of the component
// runtime, and the automation types it carries.
#pragma once

#include "objbase.h"
#include "oleauto.h"
#include "oleidl.h"

#ifdef __cplusplus
extern "C" {
#endif

// Initialises the thread as a single-threaded apartment (counted like
// CoInitialize) and answers S_OK the first time, S_FALSE afterwards.
HRESULT OleInitialize(LPVOID pvReserved);
void OleUninitialize(void);

#ifdef __cplusplus
}
#endif
