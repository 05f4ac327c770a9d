// The compiler's support classes for automation types: _bstr_t, a shared,
// reference-counted binary string, and _variant_t, a variant that clears
// itself and converts on extraction. Failures are raised through
// _com_issue_error (see comdef.h).
#pragma once

#include <atomic>

#include "oleauto.h"

class _variant_t;

void _com_issue_error(HRESULT hr);

class _bstr_t {
 public:
  _bstr_t() noexcept : m_Data(nullptr) {}
  _bstr_t(const _bstr_t& s) noexcept : m_Data(s.m_Data) { addref(); }
  _bstr_t(_bstr_t&& s) noexcept : m_Data(s.m_Data) { s.m_Data = nullptr; }
  _bstr_t(const char* s);
  _bstr_t(const wchar_t* s);
  _bstr_t(const _variant_t& var);
  // With fCopy false the string is taken over (and freed by _bstr_t).
  _bstr_t(BSTR bstr, bool fCopy);
  ~_bstr_t() { release(); }

  _bstr_t& operator=(const _bstr_t& s) noexcept;
  _bstr_t& operator=(_bstr_t&& s) noexcept;
  _bstr_t& operator=(const char* s);
  _bstr_t& operator=(const wchar_t* s);
  _bstr_t& operator+=(const _bstr_t& s);
  _bstr_t operator+(const _bstr_t& s) const;
  friend _bstr_t operator+(const wchar_t* s1, const _bstr_t& s2) { return _bstr_t(s1) + s2; }
  friend _bstr_t operator+(const char* s1, const _bstr_t& s2) { return _bstr_t(s1) + s2; }

  operator const wchar_t*() const noexcept { return m_Data != nullptr ? m_Data->wstr : nullptr; }
  operator wchar_t*() const noexcept { return m_Data != nullptr ? m_Data->wstr : nullptr; }
  // The text in UTF-8, made on first use and kept with the string.
  operator const char*() const;
  operator char*() const;

  bool operator!() const noexcept { return m_Data == nullptr || m_Data->wstr == nullptr; }
  bool operator==(const _bstr_t& s) const noexcept { return compare(s) == 0; }
  bool operator!=(const _bstr_t& s) const noexcept { return compare(s) != 0; }
  bool operator<(const _bstr_t& s) const noexcept { return compare(s) < 0; }
  bool operator>(const _bstr_t& s) const noexcept { return compare(s) > 0; }
  bool operator<=(const _bstr_t& s) const noexcept { return compare(s) <= 0; }
  bool operator>=(const _bstr_t& s) const noexcept { return compare(s) >= 0; }

  // A fresh copy the caller frees (fCopy), or the string itself.
  BSTR copy(bool fCopy = true) const;
  unsigned int length() const noexcept { return m_Data != nullptr ? ::SysStringLen(m_Data->wstr) : 0; }
  void Assign(BSTR s);
  // Gives up the string without freeing it.
  BSTR Detach() noexcept;
  void Attach(BSTR s);
  BSTR& GetBSTR();
  BSTR* GetAddress();

 private:
  struct Data_t {
    BSTR wstr;
    mutable char* str;  // UTF-8 copy, made on demand
    std::atomic<long> refs;
  };
  void addref() noexcept {
    if (m_Data != nullptr) ++m_Data->refs;
  }
  void release() noexcept;
  int compare(const _bstr_t& s) const noexcept;
  static Data_t* make(BSTR owned);
  // Makes sure this _bstr_t is the only holder of its data.
  void unshare();

  Data_t* m_Data;
};

class _variant_t : public tagVARIANT {
 public:
  _variant_t() noexcept { ::VariantInit(this); }
  _variant_t(const VARIANT& varSrc);
  _variant_t(const VARIANT* pSrc);
  _variant_t(const _variant_t& varSrc);
  _variant_t(_variant_t&& varSrc) noexcept {
    *static_cast<VARIANT*>(this) = varSrc;
    varSrc.vt = VT_EMPTY;
  }
  // With fCopy false the variant is taken over and varSrc left empty.
  _variant_t(VARIANT& varSrc, bool fCopy);
  _variant_t(short sSrc, VARTYPE vtSrc = VT_I2);
  _variant_t(LONG lSrc, VARTYPE vtSrc = VT_I4);
  _variant_t(float fltSrc) noexcept;
  _variant_t(double dblSrc, VARTYPE vtSrc = VT_R8);
  _variant_t(const _bstr_t& bstrSrc);
  _variant_t(const wchar_t* pSrc);
  _variant_t(const char* pSrc);
  _variant_t(IDispatch* pSrc, bool fAddRef = true) noexcept;
  _variant_t(bool boolSrc) noexcept;
  _variant_t(IUnknown* pSrc, bool fAddRef = true) noexcept;
  _variant_t(BYTE bSrc) noexcept;
  _variant_t(char cSrc) noexcept;
  _variant_t(unsigned short usSrc) noexcept;
  _variant_t(ULONG ulSrc) noexcept;
  _variant_t(LONGLONG llSrc) noexcept;
  _variant_t(ULONGLONG ullSrc) noexcept;
  ~_variant_t() { ::VariantClear(this); }

  _variant_t& operator=(const VARIANT& varSrc);
  _variant_t& operator=(const _variant_t& varSrc);
  _variant_t& operator=(_variant_t&& varSrc) noexcept;
  template <class V>
  _variant_t& operator=(const V& value) {
    return *this = _variant_t(value);
  }

  // Extraction converts as VariantChangeType does and raises on failure.
  operator short() const;
  operator LONG() const;
  operator float() const;
  operator double() const;
  operator bool() const;
  operator BYTE() const;
  operator ULONG() const;
  operator LONGLONG() const;
  operator _bstr_t() const;
  operator IDispatch*() const;  // AddRef'd for the caller
  operator IUnknown*() const;   // AddRef'd for the caller

  bool operator==(const VARIANT& varSrc) const noexcept;
  bool operator!=(const VARIANT& varSrc) const noexcept { return !(*this == varSrc); }

  void Clear();
  void Attach(VARIANT& varSrc);
  VARIANT Detach();
  VARIANT& GetVARIANT() noexcept { return *this; }
  VARIANT* GetAddress();
  // Converts in place (or from pSrc into this); raises on failure.
  void ChangeType(VARTYPE vartype, const _variant_t* pSrc = nullptr);
  void SetString(const char* pSrc);

 private:
  _variant_t converted(VARTYPE vartype) const;
};

// A variant that stands for an omitted optional argument.
extern const _variant_t vtMissing;
