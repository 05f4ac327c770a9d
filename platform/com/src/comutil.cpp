// _bstr_t and _variant_t.
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "comdef.h"
#include "standin_com.h"
#include "standin_win.h"

namespace {

// UTF-8 <-> wide text; wide characters are code points here.
std::wstring from_utf8(const char* s) { return standin::from_utf8(s); }

std::string to_utf8(const wchar_t* s, size_t n) { return standin::to_utf8(s, n); }

// Failure goes through _com_issue_error; if an installed handler returns instead of throwing, the
// null string reaches the caller.
BSTR alloc_or_raise(const wchar_t* s, UINT n) {
  BSTR b = SysAllocStringLen(s, n);
  if (b == nullptr) _com_issue_error(E_OUTOFMEMORY);
  return b;
}

BSTR copy_bstr(BSTR s) {
  if (s == nullptr) return nullptr;
  // Copies by byte length, so embedded nulls and odd byte counts survive; a null input gives null.
  BSTR b = SysAllocStringByteLen(reinterpret_cast<const char*>(s), SysStringByteLen(s));
  if (b == nullptr) _com_issue_error(E_OUTOFMEMORY);
  return b;
}

void check(HRESULT hr) {
  // Successful codes, S_FALSE included, pass silently.
  if (FAILED(hr)) _com_issue_error(hr);
}

}  // namespace

// ---- _bstr_t -----------------------------------------------------------------

_bstr_t::Data_t* _bstr_t::make(BSTR owned) {
  // A fresh block has one owner and no narrow copy. On failure the owned string is freed before
  // raising, so it does not leak.
  auto* d = new (std::nothrow) Data_t{owned, nullptr, {1}};
  if (d == nullptr) {
    SysFreeString(owned);
    _com_issue_error(E_OUTOFMEMORY);
  }
  return d;
}

void _bstr_t::release() noexcept {
  // The last owner frees the wide string and the cached narrow text. This object is always left
  // empty, whoever else still holds the block.
  if (m_Data != nullptr && --m_Data->refs == 0) {
    SysFreeString(m_Data->wstr);
    delete[] m_Data->str;
    delete m_Data;
  }
  m_Data = nullptr;
}

void _bstr_t::unshare() {
  // A sole owner drops its cached narrow text, because the caller may be about to change the wide
  // string. A shared block is replaced by a private copy: with refs at 2, this gets a new block
  // with refs 1 and the old one falls to 1.
  if (m_Data == nullptr || m_Data->refs == 1) {
    if (m_Data != nullptr) {
      delete[] m_Data->str;
      m_Data->str = nullptr;
    }
    return;
  }
  Data_t* fresh = make(copy_bstr(m_Data->wstr));
  release();
  m_Data = fresh;
}

_bstr_t::_bstr_t(const char* s) : m_Data(nullptr) {
  if (s == nullptr) return;
  // The UTF-8 text is converted to wide first; a null pointer leaves the string empty with no data
  // block.
  std::wstring w = from_utf8(s);
  m_Data = make(alloc_or_raise(w.data(), static_cast<UINT>(w.size())));
}

_bstr_t::_bstr_t(const wchar_t* s) : m_Data(nullptr) {
  if (s == nullptr) return;
  m_Data = make(alloc_or_raise(s, static_cast<UINT>(std::wcslen(s))));
}

_bstr_t::_bstr_t(BSTR bstr, bool fCopy) : m_Data(nullptr) {
  if (bstr == nullptr) return;
  // With fCopy false the string is adopted, and this object frees it.
  m_Data = make(fCopy ? copy_bstr(bstr) : bstr);
}

_bstr_t::_bstr_t(const _variant_t& var) : m_Data(nullptr) {
  // A BSTR is copied directly. Any other type is converted by VariantChangeType, and a failure is
  // raised before anything is adopted.
  if (var.vt == VT_BSTR) {
    *this = _bstr_t(var.bstrVal, true);
    return;
  }
  _variant_t text;
  check(VariantChangeType(&text, &var, 0, VT_BSTR));
  m_Data = make(text.bstrVal);
  // The converted string now belongs to this object, so the temporary is marked empty to keep its
  // destructor from freeing it.
  text.vt = VT_EMPTY;
}

_bstr_t& _bstr_t::operator=(const _bstr_t& s) noexcept {
  // The copy takes a new reference, the swap gives it the old data, and its destructor drops that
  // data. Matching data is left alone.
  if (m_Data != s.m_Data) {
    _bstr_t copy(s);
    std::swap(m_Data, copy.m_Data);
  }
  return *this;
}

_bstr_t& _bstr_t::operator=(_bstr_t&& s) noexcept {
  if (this != &s) {
    release();
    m_Data = s.m_Data;
    s.m_Data = nullptr;
  }
  return *this;
}

_bstr_t& _bstr_t::operator=(const char* s) {
  return *this = _bstr_t(s);
}
_bstr_t& _bstr_t::operator=(const wchar_t* s) {
  return *this = _bstr_t(s);
}

_bstr_t& _bstr_t::operator+=(const _bstr_t& s) {
  UINT a = length(), b = s.length();
  // Appending an empty string to a non-empty one changes nothing. Every other case builds a new
  // block, so other sharers keep the old text; null plus null yields a zero-length, non-null
  // string. With "ab" += "cde", a=2 and b=3, and five zeroed characters are filled in turn.
  if (b == 0 && m_Data != nullptr) return *this;
  BSTR joined = alloc_or_raise(nullptr, a + b);
  if (a != 0) std::wmemcpy(joined, m_Data->wstr, a);
  if (b != 0) std::wmemcpy(joined + a, s.m_Data->wstr, b);
  release();
  m_Data = make(joined);
  return *this;
}

_bstr_t _bstr_t::operator+(const _bstr_t& s) const {
  _bstr_t r(*this);
  r += s;
  return r;
}

_bstr_t::operator const char*() const {
  if (m_Data == nullptr || m_Data->wstr == nullptr) return nullptr;
  // The narrow text is made on first use and cached in the shared block, so every copy sees it. It
  // covers the full stored length, embedded nulls included, and lasts until unshare or the last
  // release.
  if (m_Data->str == nullptr) {
    std::string u = to_utf8(m_Data->wstr, SysStringLen(m_Data->wstr));
    m_Data->str = new char[u.size() + 1];
    std::memcpy(m_Data->str, u.c_str(), u.size() + 1);
  }
  return m_Data->str;
}

_bstr_t::operator char*() const {
  return const_cast<char*>(static_cast<const char*>(*this));
}

int _bstr_t::compare(const _bstr_t& s) const noexcept {
  BSTR a = m_Data != nullptr ? m_Data->wstr : nullptr;
  BSTR b = s.m_Data != nullptr ? s.m_Data->wstr : nullptr;
  if (a == b) return 0;
  // A null string and an empty one compare equal.
  if (a == nullptr) return b == nullptr || SysStringLen(b) == 0 ? 0 : -1;
  if (b == nullptr) return SysStringLen(a) == 0 ? 0 : 1;
  UINT la = SysStringLen(a), lb = SysStringLen(b);
  UINT n = la < lb ? la : lb;
  // Code units are compared by value. When one string is a prefix of the other, the shorter sorts
  // first: "ab" against "abc" gives -1.
  for (UINT i = 0; i < n; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return la == lb ? 0 : (la < lb ? -1 : 1);
}

BSTR _bstr_t::copy(bool fCopy) const {
  if (m_Data == nullptr) return nullptr;
  // With fCopy false the internal pointer is returned, and this object still owns it.
  return fCopy ? copy_bstr(m_Data->wstr) : m_Data->wstr;
}

void _bstr_t::Assign(BSTR s) {
  *this = _bstr_t(s, true);
}

BSTR _bstr_t::Detach() noexcept {
  if (m_Data == nullptr) return nullptr;
  BSTR s;
  // A sole owner hands over its string without copying and nulls its slot so that release does not
  // free it. A shared string is copied instead, and that copy can be null if memory runs out.
  if (m_Data->refs == 1) {
    s = m_Data->wstr;
    m_Data->wstr = nullptr;
  } else {
    s = SysAllocStringByteLen(reinterpret_cast<const char*>(m_Data->wstr), SysStringByteLen(m_Data->wstr));
  }
  release();
  return s;
}

void _bstr_t::Attach(BSTR s) {
  // Takes ownership of s; a null s leaves the string empty.
  release();
  if (s != nullptr) m_Data = make(s);
}

BSTR& _bstr_t::GetBSTR() {
  // Makes sure a private block exists, so a caller who writes through the returned reference
  // changes only this object.
  if (m_Data == nullptr) m_Data = make(nullptr);
  unshare();
  return m_Data->wstr;
}

// Empties the string and gives the address of its slot, for an out-parameter.
BSTR* _bstr_t::GetAddress() {
  release();
  // The slot starts null, and whatever BSTR the callee stores there is then owned and freed by
  // this object.
  m_Data = make(nullptr);
  return &m_Data->wstr;
}

// ---- _variant_t ----------------------------------------------------------------

_variant_t::_variant_t(const VARIANT& varSrc) {
  // The variant is initialised first because VariantCopy clears its destination before filling it.
  VariantInit(this);
  check(VariantCopy(this, &varSrc));
}

_variant_t::_variant_t(const VARIANT* pSrc) {
  VariantInit(this);
  // A null source is raised as E_POINTER.
  if (pSrc == nullptr) _com_issue_error(E_POINTER);
  check(VariantCopy(this, pSrc));
}

_variant_t::_variant_t(const _variant_t& varSrc) : _variant_t(static_cast<const VARIANT&>(varSrc)) {}

_variant_t::_variant_t(VARIANT& varSrc, bool fCopy) {
  VariantInit(this);
  // With fCopy false the contents are moved: a plain struct copy, then the source is marked empty
  // so only this object owns them.
  if (fCopy) {
    check(VariantCopy(this, &varSrc));
  } else {
    *static_cast<VARIANT*>(this) = varSrc;
    varSrc.vt = VT_EMPTY;
  }
}

_variant_t::_variant_t(short sSrc, VARTYPE vtSrc) {
  VariantInit(this);
  // Only VT_BOOL and VT_I2 are accepted; any nonzero value becomes VARIANT_TRUE (-1).
  if (vtSrc == VT_BOOL) {
    vt = VT_BOOL;
    boolVal = sSrc ? VARIANT_TRUE : VARIANT_FALSE;
  } else if (vtSrc == VT_I2) {
    vt = VT_I2;
    iVal = sSrc;
  } else {
    _com_issue_error(E_INVALIDARG);
  }
}

_variant_t::_variant_t(LONG lSrc, VARTYPE vtSrc) {
  VariantInit(this);
  // Accepts VT_I4, VT_ERROR, VT_BOOL and VT_INT; any other tag raises E_INVALIDARG.
  switch (vtSrc) {
    case VT_I4:
      vt = VT_I4;
      lVal = lSrc;
      break;
    case VT_ERROR:
      vt = VT_ERROR;
      scode = lSrc;
      break;
    case VT_BOOL:
      vt = VT_BOOL;
      boolVal = lSrc ? VARIANT_TRUE : VARIANT_FALSE;
      break;
    case VT_INT:
      vt = VT_INT;
      intVal = lSrc;
      break;
    default:
      _com_issue_error(E_INVALIDARG);
  }
}

_variant_t::_variant_t(float fltSrc) noexcept {
  VariantInit(this);
  vt = VT_R4;
  fltVal = fltSrc;
}

_variant_t::_variant_t(double dblSrc, VARTYPE vtSrc) {
  VariantInit(this);
  // A DATE is also stored as a double, so only VT_R8 and VT_DATE are allowed.
  if (vtSrc != VT_R8 && vtSrc != VT_DATE) _com_issue_error(E_INVALIDARG);
  vt = vtSrc;
  dblVal = dblSrc;
}

_variant_t::_variant_t(const _bstr_t& bstrSrc) {
  VariantInit(this);
  vt = VT_BSTR;
  // The variant gets its own copy of the string, independent of bstrSrc's shared data.
  bstrVal = bstrSrc.copy();
}

_variant_t::_variant_t(const wchar_t* pSrc) {
  VariantInit(this);
  vt = VT_BSTR;
  // A null pointer gives a VT_BSTR holding a null string.
  bstrVal = pSrc != nullptr ? alloc_or_raise(pSrc, static_cast<UINT>(std::wcslen(pSrc))) : nullptr;
}

_variant_t::_variant_t(const char* pSrc) {
  VariantInit(this);
  SetString(pSrc);
}

_variant_t::_variant_t(IDispatch* pSrc, bool fAddRef) noexcept {
  VariantInit(this);
  vt = VT_DISPATCH;
  pdispVal = pSrc;
  // With fAddRef false the variant takes over the caller's reference; it is released when the
  // variant is cleared.
  if (pSrc != nullptr && fAddRef) pSrc->AddRef();
}

_variant_t::_variant_t(bool boolSrc) noexcept {
  VariantInit(this);
  vt = VT_BOOL;
  boolVal = boolSrc ? VARIANT_TRUE : VARIANT_FALSE;
}

_variant_t::_variant_t(IUnknown* pSrc, bool fAddRef) noexcept {
  VariantInit(this);
  vt = VT_UNKNOWN;
  punkVal = pSrc;
  if (pSrc != nullptr && fAddRef) pSrc->AddRef();
}

_variant_t::_variant_t(BYTE bSrc) noexcept {
  VariantInit(this);
  vt = VT_UI1;
  bVal = bSrc;
}

_variant_t::_variant_t(char cSrc) noexcept {
  VariantInit(this);
  vt = VT_I1;
  cVal = cSrc;
}

_variant_t::_variant_t(unsigned short usSrc) noexcept {
  VariantInit(this);
  vt = VT_UI2;
  uiVal = usSrc;
}

_variant_t::_variant_t(ULONG ulSrc) noexcept {
  VariantInit(this);
  vt = VT_UI4;
  ulVal = ulSrc;
}

_variant_t::_variant_t(LONGLONG llSrc) noexcept {
  VariantInit(this);
  vt = VT_I8;
  llVal = llSrc;
}

_variant_t::_variant_t(ULONGLONG ullSrc) noexcept {
  VariantInit(this);
  vt = VT_UI8;
  ullVal = ullSrc;
}

_variant_t& _variant_t::operator=(const VARIANT& varSrc) {
  // VariantCopy releases this variant's old contents before copying.
  check(VariantCopy(this, &varSrc));
  return *this;
}

_variant_t& _variant_t::operator=(const _variant_t& varSrc) {
  check(VariantCopy(this, &varSrc));
  return *this;
}

_variant_t& _variant_t::operator=(_variant_t&& varSrc) noexcept {
  if (this != &varSrc) {
    // The old contents are freed, then the source's bits are taken over and the source is marked
    // empty without being cleared.
    VariantClear(this);
    *static_cast<VARIANT*>(this) = varSrc;
    varSrc.vt = VT_EMPTY;
  }
  return *this;
}

_variant_t _variant_t::converted(VARTYPE vartype) const {
  _variant_t out;
  // Conversion always produces a new variant; a failure is raised, never returned.
  check(VariantChangeType(&out, this, 0, vartype));
  return out;
}

_variant_t::operator short() const {
  // A variant already holding the wanted type is read directly; any other type goes through
  // converted, which raises on failure. The same pattern holds for each numeric conversion below.
  return vt == VT_I2 ? iVal : converted(VT_I2).iVal;
}
_variant_t::operator LONG() const {
  return vt == VT_I4 ? lVal : converted(VT_I4).lVal;
}
_variant_t::operator float() const {
  return vt == VT_R4 ? fltVal : converted(VT_R4).fltVal;
}
_variant_t::operator double() const {
  return vt == VT_R8 ? dblVal : converted(VT_R8).dblVal;
}
_variant_t::operator bool() const {
  // Any value other than VARIANT_FALSE counts as true.
  return (vt == VT_BOOL ? boolVal : converted(VT_BOOL).boolVal) != VARIANT_FALSE;
}
_variant_t::operator BYTE() const {
  return vt == VT_UI1 ? bVal : converted(VT_UI1).bVal;
}
_variant_t::operator ULONG() const {
  return vt == VT_UI4 ? ulVal : converted(VT_UI4).ulVal;
}
_variant_t::operator LONGLONG() const {
  return vt == VT_I8 ? llVal : converted(VT_I8).llVal;
}
_variant_t::operator _bstr_t() const {
  if (vt == VT_BSTR) return _bstr_t(bstrVal, true);
  _variant_t text = converted(VT_BSTR);
  // The converted string is adopted, then the temporary is emptied so it is not freed twice.
  _bstr_t r(text.bstrVal, false);
  text.vt = VT_EMPTY;
  return r;
}
_variant_t::operator IDispatch*() const {
  // Copying the variant adds a reference, which the caller then owns and must release. The same
  // holds for IUnknown* below.
  _variant_t d = vt == VT_DISPATCH ? *this : converted(VT_DISPATCH);
  IDispatch* p = d.pdispVal;
  d.vt = VT_EMPTY;  // the reference passes to the caller
  return p;
}
_variant_t::operator IUnknown*() const {
  _variant_t u = vt == VT_UNKNOWN ? *this : converted(VT_UNKNOWN);
  IUnknown* p = u.punkVal;
  u.vt = VT_EMPTY;
  return p;
}

bool _variant_t::operator==(const VARIANT& varSrc) const noexcept {
  return standin::variant_equal(*this, varSrc);
}

void _variant_t::Clear() {
  check(VariantClear(this));
}

void _variant_t::Attach(VARIANT& varSrc) {
  // The current contents are released before the source's are taken over and the source is marked
  // empty.
  Clear();
  *static_cast<VARIANT*>(this) = varSrc;
  varSrc.vt = VT_EMPTY;
}

VARIANT _variant_t::Detach() {
  // The caller now owns the contents and must clear the returned VARIANT.
  VARIANT v = *this;
  vt = VT_EMPTY;
  return v;
}

VARIANT* _variant_t::GetAddress() {
  // Cleared so a callee can write into it without leaking the old value.
  Clear();
  return this;
}

void _variant_t::ChangeType(VARTYPE vartype, const _variant_t* pSrc) {
  const VARIANT* src = pSrc != nullptr ? static_cast<const VARIANT*>(pSrc) : this;
  // Converting a variant in place to the type it already has is skipped.
  if (src == this && vt == vartype) return;
  check(VariantChangeType(this, src, 0, vartype));
}

void _variant_t::SetString(const char* pSrc) {
  // The text is built before Clear, so a failed conversion leaves the old value intact; the
  // variant then gets its own copy.
  _bstr_t text(pSrc);
  Clear();
  vt = VT_BSTR;
  bstrVal = text.copy();
}

// An error variant carrying DISP_E_PARAMNOTFOUND, the form an omitted optional argument takes in
// IDispatch calls.
const _variant_t vtMissing(static_cast<LONG>(DISP_E_PARAMNOTFOUND), VT_ERROR);
