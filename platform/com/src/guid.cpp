// GUIDs as text, and fresh GUIDs.
#include <cwchar>
#include <random>

#include "combaseapi.h"

namespace {

// Digits are upper case, so text made here is upper case even though parsing takes either case.
const wchar_t kHex[] = L"0123456789ABCDEF";

// Writes the low digits of v, most significant first, and advances out. For example, put_hex(out,
// 0x1A, 2) writes '1' then 'A'.
void put_hex(wchar_t*& out, uint32_t v, int digits) {
  for (int i = digits - 1; i >= 0; --i) *out++ = kHex[(v >> (4 * i)) & 0xf];
}

int hex_value(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

// At most 8 digits are read, so r cannot overflow 32 bits. *v is written only when every digit is
// hex.
bool read_hex(const wchar_t* s, int digits, uint32_t* v) {
  uint32_t r = 0;
  for (int i = 0; i < digits; ++i) {
    int d = hex_value(s[i]);
    if (d < 0) return false;
    r = (r << 4) | static_cast<uint32_t>(d);
  }
  *v = r;
  return true;
}

// Accepts exactly "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", either case.
bool parse_braced(const wchar_t* s, GUID* g) {
  // Length 38 and the braces fix the shape, and the dashes sit at 9, 14, 19 and 24. *g is written
  // only when the whole text parses.
  if (std::wcslen(s) != 38 || s[0] != L'{' || s[37] != L'}') return false;
  if (s[9] != L'-' || s[14] != L'-' || s[19] != L'-' || s[24] != L'-') return false;
  uint32_t v;
  GUID r{};
  if (!read_hex(s + 1, 8, &v)) return false;
  r.Data1 = v;
  if (!read_hex(s + 10, 4, &v)) return false;
  r.Data2 = static_cast<uint16_t>(v);
  if (!read_hex(s + 15, 4, &v)) return false;
  r.Data3 = static_cast<uint16_t>(v);
  // The fourth group fills Data4[0..1] and the last twelve digits fill Data4[2..7], two digits per
  // byte.
  for (int i = 0; i < 2; ++i) {
    if (!read_hex(s + 20 + 2 * i, 2, &v)) return false;
    r.Data4[i] = static_cast<uint8_t>(v);
  }
  for (int i = 0; i < 6; ++i) {
    if (!read_hex(s + 25 + 2 * i, 2, &v)) return false;
    r.Data4[2 + i] = static_cast<uint8_t>(v);
  }
  *g = r;
  return true;
}

// Allocates room for the 38 characters and the terminator; the caller frees it with CoTaskMemFree.
HRESULT string_from(REFGUID g, LPOLESTR* out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = static_cast<LPOLESTR>(CoTaskMemAlloc(CHARS_IN_GUID * sizeof(OLECHAR)));
  if (*out == nullptr) return E_OUTOFMEMORY;
  StringFromGUID2(g, *out, CHARS_IN_GUID);
  return S_OK;
}

}  // namespace

extern "C" {

int StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax) {
  // A buffer that is too small gives 0 and nothing written. Otherwise the count returned includes
  // the terminator.
  if (lpsz == nullptr || cchMax < CHARS_IN_GUID) return 0;
  wchar_t* out = lpsz;
  *out++ = L'{';
  put_hex(out, rguid.Data1, 8);
  *out++ = L'-';
  put_hex(out, rguid.Data2, 4);
  *out++ = L'-';
  put_hex(out, rguid.Data3, 4);
  *out++ = L'-';
  put_hex(out, rguid.Data4[0], 2);
  put_hex(out, rguid.Data4[1], 2);
  *out++ = L'-';
  for (int i = 2; i < 8; ++i) put_hex(out, rguid.Data4[i], 2);
  *out++ = L'}';
  *out = 0;
  return CHARS_IN_GUID;
}

HRESULT StringFromCLSID(REFCLSID rclsid, LPOLESTR* lplpsz) {
  return string_from(rclsid, lplpsz);
}
HRESULT StringFromIID(REFIID riid, LPOLESTR* lplpsz) {
  return string_from(riid, lplpsz);
}

// There are no program identifiers here, so only the braced form is a class.
HRESULT CLSIDFromString(LPCOLESTR lpsz, LPCLSID pclsid) {
  if (pclsid == nullptr) return E_INVALIDARG;
  // A null string reads as GUID_NULL and succeeds.
  if (lpsz == nullptr) {
    *pclsid = GUID_NULL;
    return S_OK;
  }
  if (!parse_braced(lpsz, pclsid)) return CO_E_CLASSSTRING;
  return S_OK;
}

HRESULT IIDFromString(LPCOLESTR lpsz, LPIID lpiid) {
  if (lpiid == nullptr) return E_INVALIDARG;
  if (lpsz == nullptr) {
    *lpiid = GUID_NULL;
    return S_OK;
  }
  // Bad text answers E_INVALIDARG here, where CLSIDFromString answers CO_E_CLASSSTRING.
  if (!parse_braced(lpsz, lpiid)) return E_INVALIDARG;
  return S_OK;
}

// A random (version 4) GUID.
HRESULT CoCreateGuid(GUID* pguid) {
  if (pguid == nullptr) return E_INVALIDARG;
  // Each thread seeds its own engine once, on first use.
  thread_local std::mt19937_64 engine{std::random_device{}()};
  uint64_t a = engine(), b = engine();
  pguid->Data1 = static_cast<uint32_t>(a);
  pguid->Data2 = static_cast<uint16_t>(a >> 32);
  // Keeps 12 random bits and sets the top nibble to 4, the version.
  pguid->Data3 = static_cast<uint16_t>(((a >> 48) & 0x0fff) | 0x4000);
  for (int i = 0; i < 8; ++i) pguid->Data4[i] = static_cast<uint8_t>(b >> (8 * i));
  // Sets the top two bits to 10, the variant of standard GUIDs.
  pguid->Data4[0] = static_cast<uint8_t>((pguid->Data4[0] & 0x3f) | 0x80);
  return S_OK;
}

}  // extern "C"
