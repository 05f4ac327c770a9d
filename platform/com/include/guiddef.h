// Globally unique identifiers: GUID, IID and CLSID, their comparison, and the
// compile-time binding of an interface type to its IID.
//
// DEFINE_GUID defines a C++17 inline constant, so every translation unit and
// every shared library of the process sees the same object; INITGUID is
// accepted and has no effect.
//
// __uuidof(T) takes a type only (not an expression). The IID is attached to a
// type with WEX_DECLARE_UUID(Type, "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx"),
// written at global scope after the type has been declared; the string is
// parsed at compile time and a malformed string does not compile.
#pragma once

#include <cstring>
#include <type_traits>

#include "windef.h"

#ifndef GUID_DEFINED
#define GUID_DEFINED
typedef struct _GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
} GUID;
#endif
static_assert(sizeof(GUID) == 16, "a GUID is 16 bytes");

typedef GUID IID;
typedef GUID CLSID;
typedef GUID FMTID;
typedef GUID* LPGUID;
typedef const GUID* LPCGUID;
typedef IID* LPIID;
typedef CLSID* LPCLSID;
typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;
typedef const FMTID& REFFMTID;

#define DEFINE_GUID(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
  inline constexpr GUID name = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}}
#define DEFINE_OLEGUID(name, l, w1, w2) DEFINE_GUID(name, l, w1, w2, 0xC0, 0, 0, 0, 0, 0, 0, 0x46)

inline constexpr bool IsEqualGUID(REFGUID a, REFGUID b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i) {
    if (a.Data4[i] != b.Data4[i]) return false;
  }
  return true;
}
inline constexpr bool IsEqualIID(REFIID a, REFIID b) {
  return IsEqualGUID(a, b);
}
inline constexpr bool IsEqualCLSID(REFCLSID a, REFCLSID b) {
  return IsEqualGUID(a, b);
}
inline constexpr bool InlineIsEqualGUID(REFGUID a, REFGUID b) {
  return IsEqualGUID(a, b);
}
inline constexpr bool operator==(REFGUID a, REFGUID b) {
  return IsEqualGUID(a, b);
}
inline constexpr bool operator!=(REFGUID a, REFGUID b) {
  return !IsEqualGUID(a, b);
}

DEFINE_GUID(GUID_NULL, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
#define IID_NULL GUID_NULL
#define CLSID_NULL GUID_NULL

namespace standin {

// Parses "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" (optionally in braces) at
// compile time; in a constant expression a malformed string is an error.
constexpr int guid_hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  throw "invalid hexadecimal digit in GUID string";
}

constexpr uint32_t guid_hex(const char* s, int digits) {
  uint32_t v = 0;
  for (int i = 0; i < digits; ++i) v = (v << 4) | static_cast<uint32_t>(guid_hex_digit(s[i]));
  return v;
}

template <size_t N>
constexpr GUID parse_guid(const char (&text)[N]) {
  const char* s = text;
  size_t len = N - 1;
  if (len == 38 && s[0] == '{' && s[37] == '}') {
    s += 1;
    len = 36;
  }
  if (len != 36 || s[8] != '-' || s[13] != '-' || s[18] != '-' || s[23] != '-') {
    throw "GUID string must look like xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx";
  }
  GUID g{};
  g.Data1 = guid_hex(s, 8);
  g.Data2 = static_cast<uint16_t>(guid_hex(s + 9, 4));
  g.Data3 = static_cast<uint16_t>(guid_hex(s + 14, 4));
  g.Data4[0] = static_cast<uint8_t>(guid_hex(s + 19, 2));
  g.Data4[1] = static_cast<uint8_t>(guid_hex(s + 21, 2));
  for (int i = 0; i < 6; ++i) g.Data4[2 + i] = static_cast<uint8_t>(guid_hex(s + 24 + 2 * i, 2));
  return g;
}

// The IID bound to a type. Only specialisations made by WEX_DECLARE_UUID have
// a value; asking for an unbound type fails to compile.
template <class T>
struct uuid_of;

}  // namespace standin

#define WEX_DECLARE_UUID(Type, text)                           \
  template <>                                                  \
  struct standin::uuid_of<Type> {                              \
    static constexpr GUID value = ::standin::parse_guid(text); \
  }

// Declares an interface type, binds its IID and defines the IID_<Name> constant.
#define WEX_DEFINE_IID(Name, text) \
  struct Name;                     \
  WEX_DECLARE_UUID(Name, text);    \
  inline constexpr IID IID_##Name = ::standin::uuid_of<Name>::value

// Declares a class type, binds its CLSID and defines the CLSID_<Name> constant.
#define WEX_DEFINE_CLSID(Name, text) \
  class Name;                        \
  WEX_DECLARE_UUID(Name, text);      \
  inline constexpr CLSID CLSID_##Name = ::standin::uuid_of<Name>::value

#define __uuidof(T) \
  (::standin::uuid_of<std::remove_cv_t<std::remove_pointer_t<std::remove_reference_t<T>>>>::value)
