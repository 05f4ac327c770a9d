// Conversions between wide strings and multibyte ones. The stand-in's ANSI and OEM
// code pages are UTF-8 (as a system set to use UTF-8 for its ANSI code page), so CP_ACP,
// CP_OEMCP, CP_THREAD_ACP and CP_UTF8 all convert to and from UTF-8; other code pages are
// not installed. A wide character is one code point here (wchar_t holds 32 bits).
#include <cstring>
#include <string>

#include "kernel_internal.h"
#include "standin_win.h"
#include "windows.h"

namespace {

bool known_code_page(UINT cp) {
  return cp == CP_ACP || cp == CP_OEMCP || cp == CP_THREAD_ACP || cp == CP_UTF8;
}

bool is_scalar(uint32_t c) { return c < 0x110000 && (c < 0xD800 || c > 0xDFFF); }

// Appends the UTF-8 form of c (U+FFFD for what is no Unicode scalar value).
void put_utf8(std::string& out, uint32_t c) {
  if (!is_scalar(c)) c = 0xFFFD;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Decodes one UTF-8 sequence at s[i..n); returns its code point and moves i past it, or returns
// U+FFFD and moves i past the longest ill-formed start (one byte at least) and sets *bad.
uint32_t take_utf8(const unsigned char* s, size_t n, size_t& i, bool* bad) {
  const unsigned char b = s[i++];
  if (b < 0x80) return b;
  int extra;
  uint32_t c, min;
  if (b >= 0xC2 && b <= 0xDF) {
    extra = 1, c = b & 0x1F, min = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    extra = 2, c = b & 0x0F, min = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    extra = 3, c = b & 0x07, min = 0x10000;
  } else {
    *bad = true;
    return 0xFFFD;
  }
  for (int k = 0; k < extra; ++k) {
    if (i >= n || (s[i] & 0xC0) != 0x80) {
      *bad = true;
      return 0xFFFD;
    }
    c = (c << 6) | (s[i++] & 0x3F);
  }
  if (c < min || !is_scalar(c)) {
    *bad = true;
    return 0xFFFD;
  }
  return c;
}

}  // namespace

namespace standin {

std::string to_utf8(const wchar_t* s, size_t n) {
  std::string out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) put_utf8(out, static_cast<uint32_t>(s[i]));
  return out;
}

std::string to_utf8(const wchar_t* s) { return s ? to_utf8(s, wcslen(s)) : std::string(); }

std::wstring from_utf8(const char* s, size_t n) {
  std::wstring out;
  out.reserve(n);
  bool bad = false;
  for (size_t i = 0; i < n;) out += static_cast<wchar_t>(take_utf8(reinterpret_cast<const unsigned char*>(s), n, i, &bad));
  return out;
}

std::wstring from_utf8(const char* s) { return s ? from_utf8(s, strlen(s)) : std::wstring(); }

}  // namespace standin

extern "C" {

int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWCH lpWideCharStr, int cchWideChar,
                               LPSTR lpMultiByteStr, int cbMultiByte, LPCCH lpDefaultChar,
                               LPBOOL lpUsedDefaultChar) {
  if (lpWideCharStr == nullptr || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 ||
      (cbMultiByte > 0 && lpMultiByteStr == nullptr) ||
      (cbMultiByte > 0 && static_cast<const void*>(lpMultiByteStr) == static_cast<const void*>(lpWideCharStr))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!known_code_page(CodePage)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // UTF-8 has no default character: asking for one is an error.
  if (lpDefaultChar != nullptr || lpUsedDefaultChar != nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (dwFlags & ~static_cast<DWORD>(WC_ERR_INVALID_CHARS)) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  const size_t n = cchWideChar == -1 ? wcslen(lpWideCharStr) + 1 : static_cast<size_t>(cchWideChar);
  if (dwFlags & WC_ERR_INVALID_CHARS) {
    for (size_t i = 0; i < n; ++i)
      if (!is_scalar(static_cast<uint32_t>(lpWideCharStr[i]))) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
      }
  }
  const std::string out = standin::to_utf8(lpWideCharStr, n);
  if (cbMultiByte == 0) return static_cast<int>(out.size());
  if (out.size() > static_cast<size_t>(cbMultiByte)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  memcpy(lpMultiByteStr, out.data(), out.size());
  return static_cast<int>(out.size());
}

int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCCH lpMultiByteStr, int cbMultiByte,
                               LPWSTR lpWideCharStr, int cchWideChar) {
  if (lpMultiByteStr == nullptr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 ||
      (cchWideChar > 0 && lpWideCharStr == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!known_code_page(CodePage)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (dwFlags & ~static_cast<DWORD>(MB_ERR_INVALID_CHARS)) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  const size_t n = cbMultiByte == -1 ? strlen(lpMultiByteStr) + 1 : static_cast<size_t>(cbMultiByte);
  std::wstring out;
  out.reserve(n);
  bool bad = false;
  const auto* bytes = reinterpret_cast<const unsigned char*>(lpMultiByteStr);
  for (size_t i = 0; i < n;) out += static_cast<wchar_t>(take_utf8(bytes, n, i, &bad));
  if (bad && (dwFlags & MB_ERR_INVALID_CHARS)) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  if (cchWideChar == 0) return static_cast<int>(out.size());
  if (out.size() > static_cast<size_t>(cchWideChar)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  wmemcpy(lpWideCharStr, out.data(), out.size());
  return static_cast<int>(out.size());
}

}  // extern "C"
