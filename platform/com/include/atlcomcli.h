// Client-side smart types: interface pointers that count references for
// their holder, binary strings and variants that free what they own, and the
// subscription helpers for connection points.
#pragma once

#include <cassert>
#include <cstddef>
#include <memory>
#include <utility>

#include "objbase.h"
#include "oleauto.h"
#include "ocidl.h"

#ifndef ATLASSERT
// The default maps to the standard assert, so the checks disappear when NDEBUG is defined; a
// header included earlier may supply its own definition.
#define ATLASSERT(expr) assert(expr)
#endif

// Stores lp (AddRef'd) into *pp after releasing what *pp held.
inline IUnknown* AtlComPtrAssign(IUnknown** pp, IUnknown* lp) {
  // The new pointer is AddRef'd before the old one is released, so storing the pointer a slot
  // already holds never lets that object's count pass through zero.
  if (lp != nullptr) lp->AddRef();
  if (*pp != nullptr) (*pp)->Release();
  *pp = lp;
  return lp;
}

// Stores the riid interface of lp into *pp (null if lp lacks it).
inline IUnknown* AtlComQIPtrAssign(IUnknown** pp, IUnknown* lp, REFIID riid) {
  // The slot is saved and emptied before the query so QueryInterface writes into a null slot; the
  // old pointer is released only afterwards, which keeps its object alive while lp, possibly the
  // same object, is queried.
  IUnknown* old = *pp;
  *pp = nullptr;
  // The slot is reset on failure in case the callee wrote into it, so a null result means lp was
  // null or lacks riid.
  if (lp != nullptr && FAILED(lp->QueryInterface(riid, reinterpret_cast<void**>(pp)))) *pp = nullptr;
  if (old != nullptr) old->Release();
  return *pp;
}

// Subscribes pUnk to the connection point iid of the object pUnkCP.
inline HRESULT AtlAdvise(IUnknown* pUnkCP, IUnknown* pUnk, const IID& iid, LPDWORD pdw) {
  // Container, then point, then Advise: each interface obtained on the way is released before
  // returning, and the first failing HRESULT is the answer. Example: with no point for iid,
  // FindConnectionPoint's error comes back and Advise is never called.
  if (pUnkCP == nullptr) return E_INVALIDARG;
  IConnectionPointContainer* cpc = nullptr;
  HRESULT hr = pUnkCP->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&cpc));
  if (SUCCEEDED(hr)) {
    IConnectionPoint* cp = nullptr;
    hr = cpc->FindConnectionPoint(iid, &cp);
    if (SUCCEEDED(hr)) {
      hr = cp->Advise(pUnk, pdw);
      cp->Release();
    }
    cpc->Release();
  }
  return hr;
}

// Reaches the same point as AtlAdvise, by container and IID, and unsubscribes cookie dw; a null
// pUnkCP gives E_INVALIDARG.
inline HRESULT AtlUnadvise(IUnknown* pUnkCP, const IID& iid, DWORD dw) {
  if (pUnkCP == nullptr) return E_INVALIDARG;
  IConnectionPointContainer* cpc = nullptr;
  HRESULT hr = pUnkCP->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&cpc));
  if (SUCCEEDED(hr)) {
    IConnectionPoint* cp = nullptr;
    hr = cpc->FindConnectionPoint(iid, &cp);
    if (SUCCEEDED(hr)) {
      hr = cp->Unadvise(dw);
      cp->Release();
    }
    cpc->Release();
  }
  return hr;
}

// An interface pointer that holds one reference while it is not null.
template <class T>
class CComPtr {
 public:
  typedef T _PtrClass;

  CComPtr() noexcept : p(nullptr) {}
  CComPtr(std::nullptr_t) noexcept : p(nullptr) {}
  // The pointer takes a reference of its own and leaves the caller's untouched. An object fresh
  // from CComObject<T>::CreateInstance has a count of 0, so wrapping it here brings it to 1, and
  // this pointer's release then destroys it.
  CComPtr(T* lp) noexcept : p(lp) {
    if (p != nullptr) p->AddRef();
  }
  CComPtr(const CComPtr& lp) noexcept : CComPtr(lp.p) {}
  // The reference moves without counting; the source is left null.
  CComPtr(CComPtr&& lp) noexcept : p(lp.p) { lp.p = nullptr; }
  // From a pointer of another interface: asks it for T.
  template <class Q>
  CComPtr(const CComPtr<Q>& lp) noexcept : p(nullptr) {
    // A successful QueryInterface has already AddRef'd, so no extra AddRef follows; on failure p
    // stays null.
    if (lp.p != nullptr) lp.p->QueryInterface(__uuidof(T), reinterpret_cast<void**>(&p));
  }
  ~CComPtr() {
    if (p != nullptr) p->Release();
  }

  // Equal pointers skip counting entirely; p is set before old is released, so code run by that
  // release sees this pointer already holding the new value.
  T* operator=(T* lp) noexcept {
    if (lp != p) {
      if (lp != nullptr) lp->AddRef();
      T* old = p;
      p = lp;
      if (old != nullptr) old->Release();
    }
    return p;
  }
  T* operator=(const CComPtr& lp) noexcept { return *this = lp.p; }
  T* operator=(CComPtr&& lp) noexcept {
    if (this != std::addressof(lp)) {
      T* old = p;
      p = lp.p;
      lp.p = nullptr;
      if (old != nullptr) old->Release();
    }
    return p;
  }
  // Clears through Release(), so the pointer is emptied before the old object's count drops.
  T* operator=(std::nullptr_t) noexcept {
    Release();
    return nullptr;
  }
  template <class Q>
  T* operator=(const CComPtr<Q>& lp) noexcept {
    // A different interface type goes through AtlComQIPtrAssign, so the result is null when lp's
    // object does not offer T.
    return static_cast<T*>(AtlComQIPtrAssign(reinterpret_cast<IUnknown**>(&p), lp.p, __uuidof(T)));
  }

  operator T*() const noexcept { return p; }
  T& operator*() const {
    ATLASSERT(p != nullptr);
    return *p;
  }
  // The interface itself: AddRef and Release through it are the caller's to balance.
  T* operator->() const noexcept {
    ATLASSERT(p != nullptr);
    return p;
  }
  // For out-parameters: the pointer must be empty, or what it holds leaks.
  T** operator&() noexcept {
    // Enforces the empty-slot rule in debug builds only.
    ATLASSERT(p == nullptr);
    return &p;
  }
  bool operator!() const noexcept { return p == nullptr; }
  bool operator<(T* pT) const noexcept { return p < pT; }
  bool operator==(T* pT) const noexcept { return p == pT; }
  bool operator!=(T* pT) const noexcept { return p != pT; }
  bool operator==(std::nullptr_t) const noexcept { return p == nullptr; }
  bool operator!=(std::nullptr_t) const noexcept { return p != nullptr; }

  // p is cleared before old->Release so anything the final release triggers finds this pointer
  // already empty.
  void Release() noexcept {
    T* old = p;
    if (old != nullptr) {
      p = nullptr;
      old->Release();
    }
  }
  // True when both pointers lead to the same object (same IUnknown identity).
  bool IsEqualObject(IUnknown* pOther) const noexcept {
    // Two nulls are equal and a null never equals a non-null. Otherwise both sides are asked for
    // IID_IUnknown, whose answer is the object's identity, so two different interfaces of one
    // object compare equal.
    if (p == nullptr && pOther == nullptr) return true;
    if (p == nullptr || pOther == nullptr) return false;
    IUnknown* a = nullptr;
    IUnknown* b = nullptr;
    p->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a));
    pOther->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b));
    bool same = a == b;
    if (a != nullptr) a->Release();
    if (b != nullptr) b->Release();
    return same;
  }
  // Takes over a reference the caller owns.
  void Attach(T* p2) noexcept {
    // p2 is not AddRef'd: its reference passes to this pointer, while the reference held before is
    // released.
    if (p != nullptr) p->Release();
    p = p2;
  }
  // Hands the reference to the caller and empties the pointer.
  T* Detach() noexcept {
    T* pt = p;
    p = nullptr;
    return pt;
  }
  // The caller receives a reference of its own; an empty pointer yields null and still S_OK.
  HRESULT CopyTo(T** ppT) const noexcept {
    if (ppT == nullptr) return E_POINTER;
    *ppT = p;
    if (p != nullptr) p->AddRef();
    return S_OK;
  }
  HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter = nullptr, DWORD dwClsContext = CLSCTX_ALL) {
    // The created interface is written straight into p without releasing anything, hence the
    // pointer must be empty.
    ATLASSERT(p == nullptr);
    return ::CoCreateInstance(rclsid, pUnkOuter, dwClsContext, __uuidof(T), reinterpret_cast<void**>(&p));
  }
  template <class Q>
  HRESULT QueryInterface(Q** pp) const noexcept {
    // A null out-parameter and an empty pointer both give E_POINTER, and *pp is left untouched in
    // either case.
    if (pp == nullptr) return E_POINTER;
    if (p == nullptr) return E_POINTER;
    return p->QueryInterface(__uuidof(Q), reinterpret_cast<void**>(pp));
  }
  HRESULT Advise(IUnknown* pUnk, const IID& iid, LPDWORD pdw) noexcept {
    // p is the connectable object; when it is null, AtlAdvise answers E_INVALIDARG.
    return AtlAdvise(p, pUnk, iid, pdw);
  }

  T* p;
};

// An interface pointer that asks for its interface whenever it is given
// another one.
template <class T, const IID* piid = &__uuidof(T)>
class CComQIPtr : public CComPtr<T> {
 public:
  CComQIPtr() noexcept {}
  CComQIPtr(std::nullptr_t) noexcept {}
  CComQIPtr(T* lp) noexcept : CComPtr<T>(lp) {}
  CComQIPtr(const CComQIPtr& lp) noexcept : CComPtr<T>(lp.p) {}
  CComQIPtr(IUnknown* lp) noexcept {
    // Unlike the T* constructor, this one always queries for *piid, so a pointer to an object
    // lacking that interface leaves p null.
    if (lp != nullptr) lp->QueryInterface(*piid, reinterpret_cast<void**>(&this->p));
  }
  template <class Q>
  CComQIPtr(const CComPtr<Q>& lp) noexcept : CComQIPtr(static_cast<IUnknown*>(lp.p)) {}

  T* operator=(T* lp) noexcept { return CComPtr<T>::operator=(lp); }
  T* operator=(const CComQIPtr& lp) noexcept { return CComPtr<T>::operator=(lp.p); }
  T* operator=(std::nullptr_t) noexcept { return CComPtr<T>::operator=(nullptr); }
  T* operator=(IUnknown* lp) noexcept {
    return static_cast<T*>(AtlComQIPtrAssign(reinterpret_cast<IUnknown**>(&this->p), lp, *piid));
  }
  template <class Q>
  T* operator=(const CComPtr<Q>& lp) noexcept {
    // Routed through the IUnknown* overload, so the assignment queries for *piid.
    return *this = static_cast<IUnknown*>(lp.p);
  }
};

// IUnknown itself needs no query: any interface already is one.
template <>
class CComQIPtr<IUnknown, &IID_IUnknown> : public CComPtr<IUnknown> {
 public:
  CComQIPtr() noexcept {}
  CComQIPtr(std::nullptr_t) noexcept {}
  CComQIPtr(IUnknown* lp) noexcept {
    // Asking for IID_IUnknown yields the identity pointer, so pointers built from two different
    // interfaces of one object hold the same value and compare equal.
    if (lp != nullptr) lp->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&p));
  }
  CComQIPtr(const CComQIPtr& lp) noexcept : CComPtr<IUnknown>(lp.p) {}
  IUnknown* operator=(const CComQIPtr& lp) noexcept { return CComPtr<IUnknown>::operator=(lp.p); }
  IUnknown* operator=(IUnknown* lp) noexcept { return AtlComQIPtrAssign(&p, lp, IID_IUnknown); }
};

// A binary string that frees itself.
class CComBSTR {
 public:
  // The string is owned by this object; null is treated as an empty string by Length and the
  // comparisons.
  BSTR m_str;

  CComBSTR() noexcept : m_str(nullptr) {}
  CComBSTR(std::nullptr_t) noexcept : m_str(nullptr) {}
  // A size of 0 gives null; otherwise nSize characters are allocated but not filled in.
  CComBSTR(int nSize)
      : m_str(nSize == 0 ? nullptr : ::SysAllocStringLen(nullptr, static_cast<UINT>(nSize))) {}
  CComBSTR(int nSize, LPCOLESTR sz) : m_str(::SysAllocStringLen(sz, static_cast<UINT>(nSize))) {}
  CComBSTR(LPCOLESTR pSrc) : m_str(::SysAllocString(pSrc)) {}
  // Makes a deep copy, so each CComBSTR frees only its own buffer.
  CComBSTR(const CComBSTR& src) : m_str(src.Copy()) {}
  CComBSTR(CComBSTR&& src) noexcept : m_str(src.m_str) { src.m_str = nullptr; }
  ~CComBSTR() { ::SysFreeString(m_str); }

  CComBSTR& operator=(const CComBSTR& src) {
    if (m_str != src.m_str) {
      // The copy is made before the free, so a self-assignment through an alias still copies valid
      // memory; a failed copy leaves m_str null.
      BSTR copy = src.Copy();
      ::SysFreeString(m_str);
      m_str = copy;
    }
    return *this;
  }
  CComBSTR& operator=(CComBSTR&& src) noexcept {
    if (this != std::addressof(src)) {
      ::SysFreeString(m_str);
      m_str = src.m_str;
      src.m_str = nullptr;
    }
    return *this;
  }
  CComBSTR& operator=(LPCOLESTR pSrc) {
    // Assigning the string's own buffer is skipped, since freeing first would leave the copy
    // reading freed memory.
    if (pSrc != m_str) {
      BSTR copy = ::SysAllocString(pSrc);
      ::SysFreeString(m_str);
      m_str = copy;
    }
    return *this;
  }
  CComBSTR& operator=(std::nullptr_t) noexcept {
    Empty();
    return *this;
  }

  unsigned int Length() const noexcept { return ::SysStringLen(m_str); }
  unsigned int ByteLength() const noexcept { return ::SysStringByteLen(m_str); }
  operator BSTR() const noexcept { return m_str; }
  // For out-parameters: the string must be empty, or what it holds leaks.
  BSTR* operator&() noexcept {
    ATLASSERT(m_str == nullptr);
    return &m_str;
  }
  bool operator!() const noexcept { return m_str == nullptr; }

  BSTR Copy() const {
    if (m_str == nullptr) return nullptr;
    // Copies by byte length, so embedded nulls and an odd byte count carry over exactly.
    return ::SysAllocStringByteLen(reinterpret_cast<const char*>(m_str), ::SysStringByteLen(m_str));
  }
  HRESULT CopyTo(BSTR* pbstr) const {
    if (pbstr == nullptr) return E_POINTER;
    *pbstr = Copy();
    // A null result from a non-null source means the allocation failed; a null source gives null
    // with S_OK.
    if (*pbstr == nullptr && m_str != nullptr) return E_OUTOFMEMORY;
    return S_OK;
  }
  void Attach(BSTR src) noexcept {
    // Attaching the buffer already held does nothing, so the string is not freed out from under
    // itself.
    if (m_str != src) {
      ::SysFreeString(m_str);
      m_str = src;
    }
  }
  BSTR Detach() noexcept {
    BSTR s = m_str;
    m_str = nullptr;
    return s;
  }
  void Empty() noexcept {
    ::SysFreeString(m_str);
    m_str = nullptr;
  }

  HRESULT Append(LPCOLESTR lpsz, int nLen) {
    // A null source is accepted only with a length of 0.
    if (lpsz == nullptr) return nLen == 0 ? S_OK : E_INVALIDARG;
    if (nLen < 0) return E_INVALIDARG;
    UINT old = Length();
    // The joined buffer is allocated before the old one is freed, so on failure the string is
    // unchanged. Example: "ab" plus ("cd", 2) allocates 4 characters and copies "ab" and then
    // "cd".
    BSTR joined = ::SysAllocStringLen(nullptr, old + static_cast<UINT>(nLen));
    if (joined == nullptr) return E_OUTOFMEMORY;
    for (UINT i = 0; i < old; ++i) joined[i] = m_str[i];
    for (int i = 0; i < nLen; ++i) joined[old + i] = lpsz[i];
    ::SysFreeString(m_str);
    m_str = joined;
    return S_OK;
  }
  HRESULT Append(LPCOLESTR lpsz) {
    if (lpsz == nullptr) return S_OK;
    int n = 0;
    while (lpsz[n] != 0) ++n;
    return Append(lpsz, n);
  }
  HRESULT Append(const CComBSTR& bstrSrc) {
    // Appending the string to itself works: the old characters are read twice before the old
    // buffer is freed, so "ab" becomes "abab".
    return Append(bstrSrc.m_str, static_cast<int>(bstrSrc.Length()));
  }
  // A single character needs no terminator, since the length passed is 1.
  HRESULT Append(wchar_t ch) { return Append(&ch, 1); }
  HRESULT AppendBSTR(BSTR p) { return Append(p, static_cast<int>(::SysStringLen(p))); }
  CComBSTR& operator+=(const CComBSTR& s) {
    // The HRESULT is dropped; a failed append leaves the string as it was.
    Append(s);
    return *this;
  }
  CComBSTR& operator+=(LPCOLESTR s) {
    Append(s);
    return *this;
  }

  // Strings compare by their characters, embedded nulls included; a null
  // string equals an empty one.
  bool operator==(const CComBSTR& other) const noexcept { return compare(other.m_str, other.Length()) == 0; }
  bool operator!=(const CComBSTR& other) const noexcept { return !(*this == other); }
  // Orders by the first differing code unit, and otherwise puts the shorter string first: "ab" <
  // "abc" and "b" > "abc".
  bool operator<(const CComBSTR& other) const noexcept { return compare(other.m_str, other.Length()) < 0; }
  bool operator==(LPCOLESTR psz) const noexcept {
    // A null psz counts as length 0, so it equals a null or empty string.
    UINT n = 0;
    if (psz != nullptr)
      while (psz[n] != 0) ++n;
    return compare(psz, n) == 0;
  }
  bool operator!=(LPCOLESTR psz) const noexcept { return !(*this == psz); }
  // Tests the pointer only: an allocated empty string is not == nullptr, though it does == an
  // empty literal.
  bool operator==(std::nullptr_t) const noexcept { return m_str == nullptr; }
  bool operator!=(std::nullptr_t) const noexcept { return m_str != nullptr; }

  // Up- and lower-casing follow the simple case mapping of the C.UTF-8 locale.
  HRESULT ToLower();
  HRESULT ToUpper();

 private:
  int compare(const OLECHAR* other, UINT otherLen) const noexcept {
    UINT n = Length();
    // Only the common prefix of m characters is compared; for example, "abc" against "abd" differs
    // at index 2.
    UINT m = n < otherLen ? n : otherLen;
    for (UINT i = 0; i < m; ++i) {
      if (m_str[i] != other[i]) return m_str[i] < other[i] ? -1 : 1;
    }
    return n == otherLen ? 0 : (n < otherLen ? -1 : 1);
  }
};

// A variant that clears itself.
class CComVariant : public tagVARIANT {
 public:
  CComVariant() noexcept { ::VariantInit(this); }
  ~CComVariant() { Clear(); }
  // VariantCopy clears its destination first, so this variant must be initialized beforehand, or
  // garbage would be freed.
  CComVariant(const VARIANT& varSrc) {
    ::VariantInit(this);
    ::VariantCopy(this, &varSrc);
  }
  CComVariant(const CComVariant& varSrc) : CComVariant(static_cast<const VARIANT&>(varSrc)) {}
  // The union is copied bitwise and the source is marked VT_EMPTY, so its destructor's
  // VariantClear frees nothing and ownership passes here.
  CComVariant(CComVariant&& varSrc) noexcept {
    *static_cast<VARIANT*>(this) = varSrc;
    varSrc.vt = VT_EMPTY;
  }
  CComVariant(LPCOLESTR lpszSrc) {
    ::VariantInit(this);
    vt = VT_BSTR;
    bstrVal = ::SysAllocString(lpszSrc);
  }
  CComVariant(const CComBSTR& src) {
    ::VariantInit(this);
    vt = VT_BSTR;
    // Takes its own copy, so this variant and src each free separate strings.
    bstrVal = src.Copy();
  }
  CComVariant(bool bSrc) noexcept {
    ::VariantInit(this);
    vt = VT_BOOL;
    boolVal = bSrc ? VARIANT_TRUE : VARIANT_FALSE;
  }
  CComVariant(int nSrc, VARTYPE vtSrc = VT_I4) noexcept {
    ::VariantInit(this);
    vt = vtSrc;
    // vtSrc picks the union member: VT_INT fills intVal, VT_ERROR fills scode, and any other type
    // fills lVal; for example, (5, VT_ERROR) stores 5 in scode.
    if (vtSrc == VT_INT)
      intVal = nSrc;
    else if (vtSrc == VT_ERROR)
      scode = nSrc;
    else
      lVal = nSrc;
  }
  CComVariant(BYTE nSrc) noexcept {
    ::VariantInit(this);
    vt = VT_UI1;
    bVal = nSrc;
  }
  CComVariant(short nSrc) noexcept {
    ::VariantInit(this);
    vt = VT_I2;
    iVal = nSrc;
  }
  CComVariant(unsigned short nSrc) noexcept {
    ::VariantInit(this);
    vt = VT_UI2;
    uiVal = nSrc;
  }
  CComVariant(unsigned int nSrc, VARTYPE vtSrc = VT_UI4) noexcept {
    ::VariantInit(this);
    vt = vtSrc;
    // VT_UINT fills uintVal; any other vtSrc fills ulVal.
    if (vtSrc == VT_UINT)
      uintVal = nSrc;
    else
      ulVal = nSrc;
  }
  CComVariant(LONGLONG nSrc) noexcept {
    ::VariantInit(this);
    vt = VT_I8;
    llVal = nSrc;
  }
  CComVariant(ULONGLONG nSrc) noexcept {
    ::VariantInit(this);
    vt = VT_UI8;
    ullVal = nSrc;
  }
  CComVariant(float fltSrc) noexcept {
    ::VariantInit(this);
    vt = VT_R4;
    fltVal = fltSrc;
  }
  CComVariant(double dblSrc, VARTYPE vtSrc = VT_R8) noexcept {
    ::VariantInit(this);
    vt = vtSrc;
    // dblVal is filled whatever vtSrc is, so a double-based type such as VT_DATE can be tagged
    // here.
    dblVal = dblSrc;
  }
  CComVariant(IUnknown* pSrc) noexcept {
    ::VariantInit(this);
    vt = VT_UNKNOWN;
    punkVal = pSrc;
    // The variant holds its own reference, which Clear releases.
    if (punkVal != nullptr) punkVal->AddRef();
  }
  CComVariant(IDispatch* pSrc) noexcept;

  CComVariant& operator=(const CComVariant& varSrc) {
    // Copy goes through VariantCopy, which frees the current contents before copying.
    if (this != &varSrc) Copy(&varSrc);
    return *this;
  }
  CComVariant& operator=(const VARIANT& varSrc) {
    if (static_cast<const VARIANT*>(this) != &varSrc) Copy(&varSrc);
    return *this;
  }
  CComVariant& operator=(CComVariant&& varSrc) noexcept {
    if (this != &varSrc) {
      // Old contents are cleared before the bitwise take-over; the source is then marked VT_EMPTY.
      Clear();
      *static_cast<VARIANT*>(this) = varSrc;
      varSrc.vt = VT_EMPTY;
    }
    return *this;
  }
  template <class V>
  CComVariant& operator=(const V& value) {
    // Any other value is built with the matching constructor and then moved in; for example,
    // assigning 3.5 stores a VT_R8.
    return *this = CComVariant(value);
  }

  HRESULT Clear() { return ::VariantClear(this); }
  HRESULT Copy(const VARIANT* pSrc) { return ::VariantCopy(this, pSrc); }
  HRESULT CopyTo(BSTR* pstrDest) const {
    if (pstrDest == nullptr) return E_POINTER;
    if (vt != VT_BSTR) return DISP_E_TYPEMISMATCH;
    *pstrDest = ::SysAllocStringByteLen(reinterpret_cast<const char*>(bstrVal), ::SysStringByteLen(bstrVal));
    return S_OK;
  }
  // Takes over the contents of pSrc, which is left empty.
  HRESULT Attach(VARIANT* pSrc) {
    if (pSrc == nullptr) return E_INVALIDARG;
    // The current contents are freed first; if clearing fails, nothing is taken over.
    HRESULT hr = Clear();
    if (FAILED(hr)) return hr;
    *static_cast<VARIANT*>(this) = *pSrc;
    pSrc->vt = VT_EMPTY;
    return S_OK;
  }
  // Moves the contents into pDest (cleared first); this variant is left empty.
  HRESULT Detach(VARIANT* pDest) {
    if (pDest == nullptr) return E_POINTER;
    // pDest's old contents are freed before the bitwise move; afterwards only pDest owns the data.
    HRESULT hr = ::VariantClear(pDest);
    if (FAILED(hr)) return hr;
    *pDest = *static_cast<VARIANT*>(this);
    vt = VT_EMPTY;
    return S_OK;
  }
  HRESULT ChangeType(VARTYPE vtNew, const VARIANT* pSrc = nullptr) {
    // With no pSrc, the variant converts in place, source and destination being the same variant.
    const VARIANT* src = pSrc != nullptr ? pSrc : this;
    return ::VariantChangeType(this, src, 0, vtNew);
  }

  // Equal when of the same type and value; strings compare by content,
  // interfaces by pointer.
  bool operator==(const VARIANT& varSrc) const noexcept;
  bool operator!=(const VARIANT& varSrc) const noexcept { return !(*this == varSrc); }
};

inline CComVariant::CComVariant(IDispatch* pSrc) noexcept {
  ::VariantInit(this);
  vt = VT_DISPATCH;
  pdispVal = pSrc;
  // Like the IUnknown constructor, this takes a reference of its own, which Clear releases.
  if (pSrc != nullptr) pSrc->AddRef();
}
