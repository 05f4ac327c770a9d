// Variants: initialisation, clearing, copying, comparison and type
// conversion.
//
// Known gaps: safe arrays, records and decimals are not supported (clearing,
// copying or converting them answers DISP_E_BADVARTYPE); dates convert as
// numbers but not to or from text.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <limits>
#include <string>

#include "oleauto.h"
#include "standin_com.h"

namespace {

// Covers the numeric, date, currency, boolean and error types: plain values held in the union,
// with nothing to free.
bool is_scalar(VARTYPE vt) {
  switch (vt) {
    case VT_I1:
    case VT_I2:
    case VT_I4:
    case VT_INT:
    case VT_I8:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_UINT:
    case VT_UI8:
    case VT_R4:
    case VT_R8:
    case VT_DATE:
    case VT_CY:
    case VT_BOOL:
    case VT_ERROR:
      return true;
    default:
      return false;
  }
}

// The base types a variant of this runtime can hold.
bool is_supported(VARTYPE vt) {
  return is_scalar(vt) || vt == VT_EMPTY || vt == VT_NULL || vt == VT_BSTR || vt == VT_UNKNOWN ||
         vt == VT_DISPATCH;
}

// Supported by reference: the base types, plus a variant by reference.
bool is_supported_byref(VARTYPE base) {
  // A by-reference empty or null is refused, while VT_VARIANT is allowed only by reference.
  return base != VT_EMPTY && base != VT_NULL && (is_supported(base) || base == VT_VARIANT);
}

// The pointed-to value of a by-reference variant, as a variant by value
// that borrows (does not own) strings and interfaces.
HRESULT dereference(const VARIANT* src, VARIANT* out) {
  VARTYPE base = src->vt & ~VT_BYREF;
  if (!is_supported_byref(base)) return DISP_E_BADVARTYPE;
  if (src->byref == nullptr) return E_INVALIDARG;
  if (base == VT_VARIANT) {
    const VARIANT* inner = src->pvarVal;
    // Only one level of indirection is allowed: a referenced variant that is itself by reference
    // is refused. Otherwise the copy is shallow, so out borrows what the inner variant owns.
    if (inner->vt & VT_BYREF) return DISP_E_BADVARTYPE;
    *out = *inner;
    return S_OK;
  }
  VariantInit(out);
  out->vt = base;
  switch (base) {
    case VT_I1:
      out->cVal = *src->pcVal;
      break;
    case VT_UI1:
      out->bVal = *src->pbVal;
      break;
    case VT_I2:
      out->iVal = *src->piVal;
      break;
    case VT_UI2:
      out->uiVal = *src->puiVal;
      break;
    case VT_I4:
      out->lVal = *src->plVal;
      break;
    case VT_UI4:
      out->ulVal = *src->pulVal;
      break;
    case VT_INT:
      out->intVal = *src->pintVal;
      break;
    case VT_UINT:
      out->uintVal = *src->puintVal;
      break;
    case VT_I8:
      out->llVal = *src->pllVal;
      break;
    case VT_UI8:
      out->ullVal = *src->pullVal;
      break;
    case VT_R4:
      out->fltVal = *src->pfltVal;
      break;
    case VT_R8:
      out->dblVal = *src->pdblVal;
      break;
    case VT_DATE:
      out->date = *src->pdate;
      break;
    case VT_CY:
      out->cyVal = *src->pcyVal;
      break;
    case VT_BOOL:
      out->boolVal = *src->pboolVal;
      break;
    case VT_ERROR:
      out->scode = *src->pscode;
      break;
    case VT_BSTR:
      out->bstrVal = *src->pbstrVal;
      break;
    case VT_UNKNOWN:
      out->punkVal = *src->ppunkVal;
      break;
    case VT_DISPATCH:
      out->pdispVal = *src->ppdispVal;
      break;
    default:
      return DISP_E_BADVARTYPE;
  }
  return S_OK;
}

// Copies a by-value variant: strings duplicated, interfaces AddRef'd.
HRESULT copy_value(VARIANT* dest, const VARIANT* src) {
  // Starts from a shallow copy, then swaps in a duplicate string or adds a reference to the
  // interface, so dest and src own separate references. *dest is written only on success and is
  // not cleared first, so the caller clears or initialises it.
  VARIANT out = *src;
  if (src->vt == VT_BSTR && src->bstrVal != nullptr) {
    // Copying by byte length keeps embedded nulls and an odd byte count.
    out.bstrVal =
        SysAllocStringByteLen(reinterpret_cast<const char*>(src->bstrVal), SysStringByteLen(src->bstrVal));
    if (out.bstrVal == nullptr) return E_OUTOFMEMORY;
  } else if ((src->vt == VT_UNKNOWN || src->vt == VT_DISPATCH) && src->punkVal != nullptr) {
    src->punkVal->AddRef();
  }
  *dest = out;
  return S_OK;
}

// ---- conversion through a common value ----------------------------------

enum class Kind { kSigned, kUnsigned, kReal, kBool };

// Only the field matching kind is meaningful. The braced initialisers below fill kind, i, u, d and
// b in that order.
struct Value {
  Kind kind;
  LONGLONG i = 0;
  ULONGLONG u = 0;
  double d = 0;
  bool b = false;
};

HRESULT read_scalar(const VARIANT& v, Value* out) {
  switch (v.vt) {
    // Empty reads as the signed number 0, so it becomes 0 for any number and False for a boolean.
    case VT_EMPTY:
      *out = {Kind::kSigned, 0};
      return S_OK;
    case VT_I1:
      *out = {Kind::kSigned, v.cVal};
      return S_OK;
    case VT_I2:
      *out = {Kind::kSigned, v.iVal};
      return S_OK;
    case VT_I4:
      *out = {Kind::kSigned, v.lVal};
      return S_OK;
    case VT_INT:
      *out = {Kind::kSigned, v.intVal};
      return S_OK;
    case VT_I8:
      *out = {Kind::kSigned, v.llVal};
      return S_OK;
    case VT_UI1:
      *out = {Kind::kUnsigned, 0, v.bVal};
      return S_OK;
    case VT_UI2:
      *out = {Kind::kUnsigned, 0, v.uiVal};
      return S_OK;
    case VT_UI4:
      *out = {Kind::kUnsigned, 0, v.ulVal};
      return S_OK;
    case VT_UINT:
      *out = {Kind::kUnsigned, 0, v.uintVal};
      return S_OK;
    case VT_UI8:
      *out = {Kind::kUnsigned, 0, v.ullVal};
      return S_OK;
    case VT_R4:
      *out = {Kind::kReal, 0, 0, v.fltVal};
      return S_OK;
    case VT_R8:
      *out = {Kind::kReal, 0, 0, v.dblVal};
      return S_OK;
    case VT_DATE:
      *out = {Kind::kReal, 0, 0, v.date};
      return S_OK;
    // Currency is a count of ten-thousandths, so an int64 of 15000 reads as 1.5.
    case VT_CY:
      *out = {Kind::kReal, 0, 0, static_cast<double>(v.cyVal.int64) / 10000.0};
      return S_OK;
    // Any nonzero boolean reads as true.
    case VT_BOOL:
      *out = {Kind::kBool, 0, 0, 0, v.boolVal != VARIANT_FALSE};
      return S_OK;
    default:
      return DISP_E_TYPEMISMATCH;
  }
}

std::wstring trimmed(const OLECHAR* s, UINT len) {
  UINT a = 0, b = len;
  while (a < b && std::iswspace(s[a])) ++a;
  while (b > a && std::iswspace(s[b - 1])) --b;
  return std::wstring(s + a, b - a);
}

bool equals_ignoring_case(const std::wstring& s, const wchar_t* word) {
  size_t n = std::wcslen(word);
  if (s.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (std::towlower(s[i]) != std::towlower(word[i])) return false;
  }
  return true;
}

// Text to a number: integers exactly, anything else through a double.
// "True" and "False" are accepted only when a boolean is wanted.
HRESULT read_text(BSTR s, VARTYPE target, Value* out) {
  // A null string has length 0, so it reads as empty text, which is refused as a mismatch below.
  std::wstring t = trimmed(s != nullptr ? s : L"", SysStringLen(s));
  // The words are matched after trimming and ignoring case, so " TRUE " works. For other targets
  // they are a mismatch.
  if (target == VT_BOOL) {
    if (equals_ignoring_case(t, L"true")) {
      *out = {Kind::kBool, 0, 0, 0, true};
      return S_OK;
    }
    if (equals_ignoring_case(t, L"false")) {
      *out = {Kind::kBool, 0, 0, 0, false};
      return S_OK;
    }
  }
  // An embedded null would stop the parsers early yet pass the end check, so it is refused here.
  if (t.empty() || t.find(L'\0') != std::wstring::npos) return DISP_E_TYPEMISMATCH;
  const wchar_t* begin = t.c_str();
  wchar_t* end = nullptr;
  errno = 0;
  // A leading minus is parsed signed and anything else unsigned, so values up to the 64-bit
  // unsigned maximum fit. Text like "12.5" stops at the dot, fails the end check and falls through
  // to wcstod.
  if (t[0] == L'-') {
    long long v = std::wcstoll(begin, &end, 10);
    if (*end == 0) {
      // A range error counts only when the whole text was an integer.
      if (errno == ERANGE) return DISP_E_OVERFLOW;
      *out = {Kind::kSigned, v};
      return S_OK;
    }
  } else {
    unsigned long long v = std::wcstoull(begin, &end, 10);
    if (*end == 0) {
      if (errno == ERANGE) return DISP_E_OVERFLOW;
      *out = {Kind::kUnsigned, 0, v};
      return S_OK;
    }
  }
  errno = 0;
  double d = std::wcstod(begin, &end);
  if (*end != 0 || end == begin) return DISP_E_TYPEMISMATCH;
  // Only an overflow to infinity is an error; an underflow to zero or a tiny value is kept.
  if (errno == ERANGE && std::isinf(d)) return DISP_E_OVERFLOW;
  // wcstod accepts "nan", which is refused here.
  if (std::isnan(d)) return DISP_E_TYPEMISMATCH;
  *out = {Kind::kReal, 0, 0, d};
  return S_OK;
}

// Rounds half to even, as the platform's numeric conversions do.
double round_even(double d) {
  double r = std::round(d);
  // At exactly one half, the value is halved, rounded and doubled to reach the even neighbour. So
  // 2.5 gives 2 * round(1.25) = 2, 3.5 gives 2 * round(1.75) = 4, and -2.5 gives -2. Other values
  // use std::round.
  if (std::fabs(d - std::trunc(d)) == 0.5) r = 2.0 * std::round(d / 2.0);
  return r;
}

HRESULT to_signed(const Value& v, LONGLONG lo, LONGLONG hi, LONGLONG* out) {
  switch (v.kind) {
    // True becomes -1, the platform's VARIANT_TRUE.
    case Kind::kBool:
      *out = v.b ? -1 : 0;
      return S_OK;
    case Kind::kSigned:
      if (v.i < lo || v.i > hi) return DISP_E_OVERFLOW;
      *out = v.i;
      return S_OK;
    case Kind::kUnsigned:
      if (v.u > static_cast<ULONGLONG>(hi)) return DISP_E_OVERFLOW;
      *out = static_cast<LONGLONG>(v.u);
      return S_OK;
    case Kind::kReal: {
      double r = round_even(v.d);
      // The test is written negated so that a NaN also fails and counts as overflow.
      if (!(r >= static_cast<double>(lo) && r <= static_cast<double>(hi))) return DISP_E_OVERFLOW;
      // INT64_MAX as a double rounds up to 2^63, which the bound check above lets through. This
      // refuses it before the cast.
      if (hi == std::numeric_limits<LONGLONG>::max() && r >= 9223372036854775807.0) return DISP_E_OVERFLOW;
      *out = static_cast<LONGLONG>(r);
      return S_OK;
    }
  }
  return DISP_E_TYPEMISMATCH;
}

// A true boolean becomes all bits set, as the platform casts VARIANT_TRUE.
HRESULT to_unsigned(const Value& v, ULONGLONG hi, ULONGLONG* out) {
  switch (v.kind) {
    // With hi at 0xff, a true boolean gives 255.
    case Kind::kBool:
      *out = v.b ? hi : 0;
      return S_OK;
    case Kind::kSigned:
      if (v.i < 0 || static_cast<ULONGLONG>(v.i) > hi) return DISP_E_OVERFLOW;
      *out = static_cast<ULONGLONG>(v.i);
      return S_OK;
    case Kind::kUnsigned:
      if (v.u > hi) return DISP_E_OVERFLOW;
      *out = v.u;
      return S_OK;
    case Kind::kReal: {
      double r = round_even(v.d);
      // The test is negated so that NaN fails. Also, -0.4 rounds to -0, which passes and is stored
      // as 0.
      if (!(r >= 0 && r <= static_cast<double>(hi))) return DISP_E_OVERFLOW;
      // Same as the signed case: UINT64_MAX as a double is 2^64 itself.
      if (hi == std::numeric_limits<ULONGLONG>::max() && r >= 18446744073709551615.0) return DISP_E_OVERFLOW;
      *out = static_cast<ULONGLONG>(r);
      return S_OK;
    }
  }
  return DISP_E_TYPEMISMATCH;
}

double to_double(const Value& v) {
  switch (v.kind) {
    case Kind::kBool:
      // True becomes -1.0, matching the integer conversions.
      return v.b ? -1.0 : 0.0;
    case Kind::kSigned:
      return static_cast<double>(v.i);
    case Kind::kUnsigned:
      return static_cast<double>(v.u);
    case Kind::kReal:
      return v.d;
  }
  return 0;
}

bool to_bool(const Value& v) {
  switch (v.kind) {
    case Kind::kBool:
      return v.b;
    case Kind::kSigned:
      return v.i != 0;
    case Kind::kUnsigned:
      return v.u != 0;
    case Kind::kReal:
      return v.d != 0;
  }
  return false;
}

// out is reset first and vt is set only at the end, so on any failure out stays VT_EMPTY even if a
// union member was written.
HRESULT write_scalar(const Value& v, VARTYPE vt, VARIANT* out) {
  LONGLONG s = 0;
  ULONGLONG u = 0;
  HRESULT hr = S_OK;
  VariantInit(out);
  switch (vt) {
    case VT_I1:
      hr = to_signed(v, -128, 127, &s);
      out->cVal = static_cast<CHAR>(s);
      break;
    case VT_I2:
      hr = to_signed(v, -32768, 32767, &s);
      out->iVal = static_cast<SHORT>(s);
      break;
    case VT_I4:
      hr = to_signed(v, INT32_MIN, INT32_MAX, &s);
      out->lVal = static_cast<LONG>(s);
      break;
    case VT_INT:
      hr = to_signed(v, INT32_MIN, INT32_MAX, &s);
      out->intVal = static_cast<INT>(s);
      break;
    case VT_I8:
      hr = to_signed(v, INT64_MIN, INT64_MAX, &s);
      out->llVal = s;
      break;
    case VT_UI1:
      hr = to_unsigned(v, 0xff, &u);
      out->bVal = static_cast<BYTE>(u);
      break;
    case VT_UI2:
      hr = to_unsigned(v, 0xffff, &u);
      out->uiVal = static_cast<USHORT>(u);
      break;
    case VT_UI4:
      hr = to_unsigned(v, 0xffffffffu, &u);
      out->ulVal = static_cast<ULONG>(u);
      break;
    case VT_UINT:
      hr = to_unsigned(v, 0xffffffffu, &u);
      out->uintVal = static_cast<UINT>(u);
      break;
    case VT_UI8:
      hr = to_unsigned(v, UINT64_MAX, &u);
      out->ullVal = u;
      break;
    case VT_R4: {
      double d = to_double(v);
      // Magnitudes beyond the largest float overflow rather than becoming infinity.
      if (std::fabs(d) > std::numeric_limits<float>::max()) return DISP_E_OVERFLOW;
      out->fltVal = static_cast<float>(d);
      break;
    }
    case VT_R8:
      out->dblVal = to_double(v);
      break;
    case VT_DATE:
      out->date = to_double(v);
      break;
    case VT_CY: {
      // The value is scaled to ten-thousandths and rounded half to even: 1.23456 becomes 12345.6
      // and then 12346.
      double d = round_even(to_double(v) * 10000.0);
      // The upper bound is exclusive because 2^63 does not fit, and the negated form also refuses
      // NaN.
      if (!(d >= -9.2233720368547758e18 && d < 9.2233720368547758e18)) return DISP_E_OVERFLOW;
      out->cyVal.int64 = static_cast<LONGLONG>(d);
      break;
    }
    case VT_BOOL:
      // Any nonzero value is true, and true is stored as VARIANT_TRUE.
      out->boolVal = to_bool(v) ? VARIANT_TRUE : VARIANT_FALSE;
      break;
    default:
      return DISP_E_TYPEMISMATCH;
  }
  if (FAILED(hr)) return hr;
  out->vt = vt;
  return S_OK;
}

// Builds the text of a by-value scalar. 64 characters hold the longest form any case here writes.
HRESULT write_text(const VARIANT& src, USHORT flags, VARIANT* out) {
  wchar_t buf[64];
  switch (src.vt) {
    case VT_EMPTY:
      // Empty becomes the empty string.
      buf[0] = 0;
      break;
    case VT_BOOL:
      // Either flag gives the English words True and False; without them the numbers are -1 and 0.
      if (flags & (VARIANT_ALPHABOOL | VARIANT_LOCALBOOL))
        std::swprintf(buf, 64, L"%ls", src.boolVal != VARIANT_FALSE ? L"True" : L"False");
      else
        std::swprintf(buf, 64, L"%d", src.boolVal != VARIANT_FALSE ? -1 : 0);
      break;
    case VT_R4:
      // %G keeps 7 significant digits for floats and 15 for doubles, drops trailing zeros, and
      // switches to exponent form for very large or very small values.
      std::swprintf(buf, 64, L"%.7G", static_cast<double>(src.fltVal));
      break;
    case VT_R8:
      std::swprintf(buf, 64, L"%.15G", src.dblVal);
      break;
    case VT_CY: {
      LONGLONG c = src.cyVal.int64;
      // The magnitude is taken in unsigned arithmetic, so INT64_MIN does not overflow.
      ULONGLONG mag = c < 0 ? 0 - static_cast<ULONGLONG>(c) : static_cast<ULONGLONG>(c);
      unsigned frac = static_cast<unsigned>(mag % 10000);
      int n = std::swprintf(buf, 64, L"%ls%llu", c < 0 ? L"-" : L"", mag / 10000);
      // An int64 of -12500 gives magnitude 12500, prints "-1", then ".2500", which is trimmed to
      // "-1.25". An int64 of 30000 prints just "3".
      if (frac != 0) {
        std::swprintf(buf + n, 64 - n, L".%04u", frac);
        size_t len = std::wcslen(buf);
        while (buf[len - 1] == L'0') buf[--len] = 0;
      }
      break;
    }
    case VT_DATE:
    case VT_ERROR:
      return DISP_E_TYPEMISMATCH;
    // The integer types go through read_scalar: signed values print with their sign, unsigned ones
    // without.
    default: {
      Value v;
      HRESULT hr = read_scalar(src, &v);
      if (FAILED(hr)) return hr;
      if (v.kind == Kind::kSigned)
        std::swprintf(buf, 64, L"%lld", static_cast<long long>(v.i));
      else
        std::swprintf(buf, 64, L"%llu", static_cast<unsigned long long>(v.u));
    }
  }
  VariantInit(out);
  out->bstrVal = SysAllocString(buf);
  if (out->bstrVal == nullptr) return E_OUTOFMEMORY;
  out->vt = VT_BSTR;
  return S_OK;
}

// The value property of an automation object (DISPID_VALUE), as a variant
// the caller clears.
HRESULT value_property(IDispatch* disp, VARIANT* out) {
  // out is initialised first, so it can be cleared even when the call fails.
  VariantInit(out);
  if (disp == nullptr) return DISP_E_TYPEMISMATCH;
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  // Makes a property get with no arguments and no exception info.
  HRESULT hr = disp->Invoke(DISPID_VALUE, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, out, nullptr, nullptr);
  // Any failure of the call reads as a type mismatch, with the partial result cleared.
  if (FAILED(hr)) {
    VariantClear(out);
    return DISP_E_TYPEMISMATCH;
  }
  return S_OK;
}

// Converts a by-value source into *out (uninitialised on entry).
HRESULT convert(const VARIANT& src, USHORT flags, VARTYPE vt, VARIANT* out, int depth) {
  // The checks run in a fixed order: same type, empty target, null, interface targets, an object
  // as source, then text, then the numeric path.
  VariantInit(out);
  // The same type is a copy, with strings duplicated and interfaces referenced.
  if (vt == src.vt) return copy_value(out, &src);
  // Any source converts to empty, leaving out empty.
  if (vt == VT_EMPTY) return S_OK;
  if (src.vt == VT_NULL || vt == VT_NULL) return DISP_E_TYPEMISMATCH;
  if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
    // Empty becomes a null IUnknown but not a null IDispatch.
    if (src.vt == VT_EMPTY && vt == VT_UNKNOWN) {
      out->vt = vt;
      out->punkVal = nullptr;
      return S_OK;
    }
    if (src.vt != VT_UNKNOWN && src.vt != VT_DISPATCH) return DISP_E_TYPEMISMATCH;
    // A null interface converts to a null of either interface type.
    if (src.punkVal == nullptr) {
      out->vt = vt;
      out->punkVal = nullptr;
      return S_OK;
    }
    void* p = nullptr;
    // The reference from the query is the one out owns.
    HRESULT hr = src.punkVal->QueryInterface(vt == VT_UNKNOWN ? IID_IUnknown : IID_IDispatch, &p);
    if (FAILED(hr)) return hr;
    out->vt = vt;
    out->punkVal = static_cast<IUnknown*>(p);
    return S_OK;
  }
  if (src.vt == VT_DISPATCH) {
    // Only one hop through a value property is made: a value property that is itself an object is
    // refused at depth 1.
    if ((flags & VARIANT_NOVALUEPROP) || depth > 0) return DISP_E_TYPEMISMATCH;
    VARIANT value;
    HRESULT hr = value_property(src.pdispVal, &value);
    if (FAILED(hr)) return hr;
    hr = convert(value, flags, vt, out, depth + 1);
    VariantClear(&value);
    return hr;
  }
  // Plain interfaces and error codes have no numeric or text form here.
  if (src.vt == VT_UNKNOWN || src.vt == VT_ERROR || vt == VT_ERROR) return DISP_E_TYPEMISMATCH;
  if (vt == VT_BSTR) {
    if (src.vt == VT_DATE) return DISP_E_TYPEMISMATCH;
    return write_text(src, flags, out);
  }
  if (!is_scalar(vt)) return DISP_E_BADVARTYPE;
  Value v;
  HRESULT hr;
  if (src.vt == VT_BSTR) {
    // Dates are not read from text.
    if (vt == VT_DATE) return DISP_E_TYPEMISMATCH;
    hr = read_text(src.bstrVal, vt, &v);
  } else {
    hr = read_scalar(src, &v);
  }
  if (FAILED(hr)) return hr;
  return write_scalar(v, vt, out);
}

}  // namespace

// Types must match exactly, so 1 as VT_I4 differs from 1 as VT_I2.
bool standin::variant_equal(const VARIANT& a, const VARIANT& b) {
  if (a.vt != b.vt) return false;
  // By-reference variants are equal only when they point at the same storage.
  if (a.vt & VT_BYREF) return a.byref == b.byref;
  switch (a.vt) {
    case VT_EMPTY:
    case VT_NULL:
      return true;
    case VT_I1:
      return a.cVal == b.cVal;
    case VT_UI1:
      return a.bVal == b.bVal;
    case VT_I2:
      return a.iVal == b.iVal;
    case VT_UI2:
      return a.uiVal == b.uiVal;
    case VT_BOOL:
      return a.boolVal == b.boolVal;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_ERROR:
      // These types share a 32-bit union member, so one comparison serves them all.
      return a.lVal == b.lVal;
    case VT_I8:
    case VT_UI8:
    case VT_CY:
      return a.llVal == b.llVal;
    case VT_R4:
      return a.fltVal == b.fltVal;
    case VT_R8:
    case VT_DATE:
      // Compared as doubles: NaN is unequal to itself, and 0.0 equals -0.0.
      return a.dblVal == b.dblVal;
    case VT_BSTR: {
      UINT la = SysStringByteLen(a.bstrVal), lb = SysStringByteLen(b.bstrVal);
      // Byte lengths are compared first, then bytes. A null string has byte length 0, so it equals
      // an empty one.
      return la == lb && (la == 0 || std::memcmp(a.bstrVal, b.bstrVal, la) == 0);
    }
    case VT_UNKNOWN:
    case VT_DISPATCH:
      // Interfaces are equal only as the same pointer; no identity query is made.
      return a.punkVal == b.punkVal;
    default:
      return false;
  }
}

extern "C" {

void VariantInit(VARIANTARG* pvarg) {
  if (pvarg == nullptr) return;
  pvarg->vt = VT_EMPTY;
  // Zeroing llVal clears the first eight bytes of the value union.
  pvarg->wReserved1 = pvarg->wReserved2 = pvarg->wReserved3 = 0;
  pvarg->llVal = 0;
}

HRESULT VariantClear(VARIANTARG* pvarg) {
  if (pvarg == nullptr) return E_INVALIDARG;
  VARTYPE vt = pvarg->vt;
  // A by-reference variant does not own what it points at, so only its type is checked.
  if (vt & VT_BYREF) {
    if (!is_supported_byref(vt & ~VT_BYREF)) return DISP_E_BADVARTYPE;
  } else if (!is_supported(vt)) {
    // An unsupported type fails and leaves the variant as it was.
    return DISP_E_BADVARTYPE;
  } else if (vt == VT_BSTR) {
    SysFreeString(pvarg->bstrVal);
  } else if ((vt == VT_UNKNOWN || vt == VT_DISPATCH) && pvarg->punkVal != nullptr) {
    // Emptied first: the release may reach this variant again.
    IUnknown* unk = pvarg->punkVal;
    pvarg->vt = VT_EMPTY;
    pvarg->punkVal = nullptr;
    unk->Release();
  }
  // Every supported variant ends empty with a zeroed value.
  pvarg->vt = VT_EMPTY;
  pvarg->llVal = 0;
  return S_OK;
}

HRESULT VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc) {
  if (pvargDest == nullptr || pvargSrc == nullptr) return E_INVALIDARG;
  // Copying onto itself does nothing, since clearing dest first would free the source.
  if (pvargDest == pvargSrc) return S_OK;
  VARTYPE vt = pvargSrc->vt;
  // The source is checked before dest is cleared, so a bad source leaves dest intact.
  if ((vt & VT_BYREF) ? !is_supported_byref(vt & ~VT_BYREF) : !is_supported(vt)) return DISP_E_BADVARTYPE;
  HRESULT hr = VariantClear(pvargDest);
  if (FAILED(hr)) return hr;
  // By reference only the pointer is copied, and both variants refer to the same storage.
  if (vt & VT_BYREF) {
    *pvargDest = *pvargSrc;
    return S_OK;
  }
  return copy_value(pvargDest, pvargSrc);
}

HRESULT VariantCopyInd(VARIANT* pvarDest, const VARIANTARG* pvargSrc) {
  if (pvarDest == nullptr || pvargSrc == nullptr) return E_INVALIDARG;
  // A by-value source is an ordinary copy.
  if (!(pvargSrc->vt & VT_BYREF)) return VariantCopy(pvarDest, pvargSrc);
  VARIANT value;
  HRESULT hr = dereference(pvargSrc, &value);
  if (FAILED(hr)) return hr;
  VARIANT copy;
  // The pointed-to value is copied before dest is cleared, so dest may be the source itself.
  hr = copy_value(&copy, &value);
  if (FAILED(hr)) return hr;
  hr = VariantClear(pvarDest);
  if (FAILED(hr)) {
    VariantClear(&copy);
    return hr;
  }
  *pvarDest = copy;
  return S_OK;
}

HRESULT VariantChangeTypeEx(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, LCID lcid, USHORT wFlags,
                            VARTYPE vt) {
  (void)lcid;
  if (pvargDest == nullptr || pvarSrc == nullptr) return E_INVALIDARG;
  // The target must be a supported by-value type.
  if ((vt & VT_BYREF) || !(is_supported(vt))) return DISP_E_BADVARTYPE;
  VARIANT value;
  if (pvarSrc->vt & VT_BYREF) {
    HRESULT hr = dereference(pvarSrc, &value);
    if (FAILED(hr)) return hr;
  } else {
    if (!is_supported(pvarSrc->vt)) return DISP_E_BADVARTYPE;
    // A shallow copy: convert reads it without taking ownership.
    value = *pvarSrc;
  }
  // Converted aside first: the destination may be the source, and a failure
  // leaves it untouched.
  VARIANT result;
  HRESULT hr = convert(value, wFlags, vt, &result, 0);
  if (FAILED(hr)) return hr;
  hr = VariantClear(pvargDest);
  if (FAILED(hr)) {
    VariantClear(&result);
    return hr;
  }
  *pvargDest = result;
  return S_OK;
}

HRESULT VariantChangeType(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, USHORT wFlags, VARTYPE vt) {
  // Same conversion with locale 0; the locale is unused either way.
  return VariantChangeTypeEx(pvargDest, pvarSrc, 0, wFlags, vt);
}

}  // extern "C"
