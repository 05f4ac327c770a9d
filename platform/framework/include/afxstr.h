// The framework's string class: a wide-character string with value
// semantics (every copy owns its characters, so writing to one never shows in
// another). Case-insensitive comparison and case conversion follow Unicode
// simple case mapping, whatever the process's global locale is.
#pragma once

#include <cstdarg>
#include <string>
#include <type_traits>
#include <windows.h>

#ifndef _BSTR_DEFINED
#define _BSTR_DEFINED
typedef OLECHAR* BSTR;
#endif

class CString;

namespace standin {
// Arguments handed to CString::Format pass through this first, so that a
// CString given for %s travels as its character pointer.
template <typename T>
inline const T& format_arg(const T& value) {
  return value;
}
inline LPCWSTR format_arg(const CString& value);
}  // namespace standin

class CString {
 public:
  typedef WCHAR XCHAR;
  typedef WCHAR* PXSTR;
  typedef const WCHAR* PCXSTR;
  typedef char YCHAR;
  typedef const char* PCYSTR;

  CString() = default;
  CString(const CString& other) = default;
  CString(CString&& other) noexcept = default;
  // A resource id in place of the pointer (MAKEINTRESOURCE) loads that string.
  CString(PCXSTR psz);
  CString(PCXSTR pch, int nLength);
  // Narrow text is taken as UTF-8.
  CString(PCYSTR psz);
  CString(PCYSTR pch, int nLength);
  CString(const unsigned char* psz) : CString(reinterpret_cast<PCYSTR>(psz)) {}
  explicit CString(XCHAR ch, int nRepeat = 1);
  explicit CString(const std::wstring& s) : str_(s) {}
  ~CString() = default;

  CString& operator=(const CString& other) = default;
  CString& operator=(CString&& other) noexcept = default;
  CString& operator=(PCXSTR psz);
  CString& operator=(PCYSTR psz);
  CString& operator=(XCHAR ch);

  // Length and access
  int GetLength() const { return static_cast<int>(str_.size()); }
  int GetAllocLength() const { return static_cast<int>(str_.capacity()); }
  bool IsEmpty() const { return str_.empty(); }
  void Empty() { str_.clear(); }
  // An index outside the string asserts and reads as L'\0' (writes are ignored).
  XCHAR GetAt(int iChar) const;
  void SetAt(int iChar, XCHAR ch);
  XCHAR operator[](int iChar) const { return GetAt(iChar); }
  PCXSTR GetString() const { return str_.c_str(); }
  operator PCXSTR() const { return str_.c_str(); }

  // Direct buffer access: the string may be written up to the requested
  // length; ReleaseBuffer fixes the length (-1: up to the first L'\0').
  PXSTR GetBuffer();
  PXSTR GetBuffer(int nMinBufferLength);
  PXSTR GetBufferSetLength(int nLength);
  void ReleaseBuffer(int nNewLength = -1);
  void ReleaseBufferSetLength(int nNewLength) { ReleaseBuffer(nNewLength); }
  PXSTR LockBuffer() { return GetBuffer(); }
  void UnlockBuffer() {}
  void Preallocate(int nLength);
  void FreeExtra() { str_.shrink_to_fit(); }
  void Truncate(int nNewLength);

  // Assembly
  void SetString(PCXSTR psz);
  void SetString(PCXSTR pch, int nLength);
  void Append(PCXSTR psz);
  void Append(PCXSTR pch, int nLength);
  void Append(const CString& s) { str_ += s.str_; }
  void AppendChar(XCHAR ch) { str_ += ch; }
  CString& operator+=(const CString& s) {
    str_ += s.str_;
    return *this;
  }
  CString& operator+=(PCXSTR psz) {
    Append(psz);
    return *this;
  }
  CString& operator+=(PCYSTR psz) { return *this += CString(psz); }
  CString& operator+=(XCHAR ch) {
    str_ += ch;
    return *this;
  }
  CString& operator+=(char ch) { return *this += static_cast<XCHAR>(static_cast<unsigned char>(ch)); }

  friend CString operator+(const CString& a, const CString& b);
  friend CString operator+(const CString& a, PCXSTR b);
  friend CString operator+(PCXSTR a, const CString& b);
  friend CString operator+(const CString& a, XCHAR b);
  friend CString operator+(XCHAR a, const CString& b);

  // Comparison: Compare is ordinal; CompareNoCase folds case first.
  int Compare(PCXSTR psz) const;
  int CompareNoCase(PCXSTR psz) const;
  int Collate(PCXSTR psz) const;
  int CollateNoCase(PCXSTR psz) const;

  friend bool operator==(const CString& a, const CString& b) { return a.str_ == b.str_; }
  friend bool operator==(const CString& a, PCXSTR b) { return a.Compare(b) == 0; }
  friend bool operator==(PCXSTR a, const CString& b) { return b.Compare(a) == 0; }
  friend bool operator!=(const CString& a, const CString& b) { return a.str_ != b.str_; }
  friend bool operator!=(const CString& a, PCXSTR b) { return a.Compare(b) != 0; }
  friend bool operator!=(PCXSTR a, const CString& b) { return b.Compare(a) != 0; }
  friend bool operator<(const CString& a, const CString& b) { return a.Compare(b) < 0; }
  friend bool operator<(const CString& a, PCXSTR b) { return a.Compare(b) < 0; }
  friend bool operator<(PCXSTR a, const CString& b) { return b.Compare(a) > 0; }
  friend bool operator>(const CString& a, const CString& b) { return a.Compare(b) > 0; }
  friend bool operator>(const CString& a, PCXSTR b) { return a.Compare(b) > 0; }
  friend bool operator>(PCXSTR a, const CString& b) { return b.Compare(a) < 0; }
  friend bool operator<=(const CString& a, const CString& b) { return a.Compare(b) <= 0; }
  friend bool operator<=(const CString& a, PCXSTR b) { return a.Compare(b) <= 0; }
  friend bool operator<=(PCXSTR a, const CString& b) { return b.Compare(a) >= 0; }
  friend bool operator>=(const CString& a, const CString& b) { return a.Compare(b) >= 0; }
  friend bool operator>=(const CString& a, PCXSTR b) { return a.Compare(b) >= 0; }
  friend bool operator>=(PCXSTR a, const CString& b) { return b.Compare(a) <= 0; }

  // Case and order
  CString& MakeUpper();
  CString& MakeLower();
  CString& MakeReverse();

  // Extraction: counts and positions are clamped to the string.
  CString Left(int nCount) const;
  CString Right(int nCount) const;
  CString Mid(int iFirst) const;
  CString Mid(int iFirst, int nCount) const;
  CString SpanIncluding(PCXSTR pszCharSet) const;
  CString SpanExcluding(PCXSTR pszCharSet) const;

  // Search: -1 when not found.
  int Find(XCHAR ch, int iStart = 0) const;
  int Find(PCXSTR pszSub, int iStart = 0) const;
  int ReverseFind(XCHAR ch) const;
  int FindOneOf(PCXSTR pszCharSet) const;

  // Editing
  int Replace(XCHAR chOld, XCHAR chNew);
  int Replace(PCXSTR pszOld, PCXSTR pszNew);
  int Remove(XCHAR chRemove);
  int Insert(int iIndex, XCHAR ch);
  int Insert(int iIndex, PCXSTR psz);
  int Delete(int iIndex, int nCount = 1);
  CString& Trim();
  CString& Trim(XCHAR chTarget);
  CString& Trim(PCXSTR pszTargets);
  CString& TrimLeft();
  CString& TrimLeft(XCHAR chTarget);
  CString& TrimLeft(PCXSTR pszTargets);
  CString& TrimRight();
  CString& TrimRight(XCHAR chTarget);
  CString& TrimRight(PCXSTR pszTargets);
  // Next token after iStart (delimiters skipped first); iStart becomes -1 and
  // the result empty once no token is left.
  CString Tokenize(PCXSTR pszTokens, int& iStart) const;

  // Formatting in the platform's wide convention: %s and %c take wide
  // arguments, %S / %hs / %C / %hc narrow ones, %ls / %lc wide ones; %I64d,
  // %I32d, %Id and the C length modifiers are understood; %p prints the
  // address as upper-case hex at pointer width.
  template <typename... Args>
  void Format(PCXSTR pszFormat, const Args&... args) {
    FormatRaw(pszFormat, standin::format_arg(args)...);
  }
  template <typename... Args>
  void Format(UINT nFormatID, const Args&... args) {
    CString format;
    if (format.LoadString(nFormatID)) FormatRaw(format.GetString(), standin::format_arg(args)...);
  }
  template <typename... Args>
  void AppendFormat(PCXSTR pszFormat, const Args&... args) {
    AppendFormatRaw(pszFormat, standin::format_arg(args)...);
  }
  void FormatV(PCXSTR pszFormat, va_list args);
  void AppendFormatV(PCXSTR pszFormat, va_list args);
  void FormatRaw(PCXSTR pszFormat, ...);
  void AppendFormatRaw(PCXSTR pszFormat, ...);

  // Resources: the string table entry, found through the framework's
  // resource chain (or in the given module).
  BOOL LoadString(UINT nID);
  BOOL LoadString(HINSTANCE hInstance, UINT nID);

  // Binary strings of the component runtime.
  BSTR AllocSysString() const;
  BSTR SetSysString(BSTR* pbstr) const;

 private:
  std::wstring str_;
};

inline LPCWSTR standin::format_arg(const CString& value) {
  return value.GetString();
}

typedef CString CStringW;

// Formats as CString::Format does, into a string.
CString AFXAPI AfxFormatStringV(LPCWSTR pszFormat, va_list args);
