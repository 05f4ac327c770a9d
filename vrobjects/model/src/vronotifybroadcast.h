// The model's side of the notification server: one broadcast list for the
// whole process.
#pragma once

#include <vroobjects.h>

// Calls every subscriber of the notification server once, on the calling
// thread, over a snapshot of the subscribers taken when the call begins (a
// subscriber removed meanwhile is skipped).
void vro_broadcast(WORD code, UpdateTreeStruct* record);
