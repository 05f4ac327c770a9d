// The template library's base header: smart pointers, strings and variants
// for clients, and the assertion and tracing macros.
#pragma once

#include "objbase.h"
#include "oleauto.h"
#include "ocidl.h"
#include "atlcomcli.h"

#ifndef ATLTRACE
#define ATLTRACE(...) ((void)0)
#endif
#ifndef ATLVERIFY
#define ATLVERIFY(expr) ((void)(expr))
#endif
#define ATL_NO_VTABLE
