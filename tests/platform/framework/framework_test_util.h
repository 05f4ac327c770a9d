// Shared helpers of the framework suites: readable test output for strings.
#pragma once

#include <afx.h>

#include <ostream>

#include "standin_win.h"

// Prints a CString as UTF-8 in assertion messages.
inline void PrintTo(const CString& s, std::ostream* os) {
  *os << '"' << standin::to_utf8(s.GetString(), static_cast<size_t>(s.GetLength())) << '"';
}
