// Shared helpers of the framework suites: readable test output for strings.
#pragma once

#include <afx.h>

#include <ostream>

// Prints a CString as UTF-8 in assertion messages.
inline void PrintTo(const CString& s, std::ostream* os) {
  *os << '"';
  for (int i = 0; i < s.GetLength(); ++i) {
    unsigned c = static_cast<unsigned>(s.GetString()[i]);
    if (c < 0x80) {
      *os << static_cast<char>(c);
    } else if (c < 0x800) {
      *os << static_cast<char>(0xC0 | (c >> 6)) << static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      *os << static_cast<char>(0xE0 | (c >> 12)) << static_cast<char>(0x80 | ((c >> 6) & 0x3F))
          << static_cast<char>(0x80 | (c & 0x3F));
    } else {
      *os << static_cast<char>(0xF0 | (c >> 18)) << static_cast<char>(0x80 | ((c >> 12) & 0x3F))
          << static_cast<char>(0x80 | ((c >> 6) & 0x3F)) << static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  *os << '"';
}
