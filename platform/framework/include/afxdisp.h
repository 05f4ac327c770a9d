// Automation of command targets: the dispatch map that names the members an
// IDispatch client may read, write and call.
//
//   class CCounter : public CCmdTarget {
//     ...
//     long m_nCount;
//     CString GetLabel();
//     void SetLabel(LPCWSTR lpszLabel);
//     long Add(long nDelta);
//     DECLARE_DISPATCH_MAP()
//   };
//   BEGIN_DISPATCH_MAP(CCounter, CCmdTarget)
//     DISP_PROPERTY(CCounter, "Count", m_nCount, VT_I4)
//     DISP_PROPERTY_EX(CCounter, "Label", GetLabel, SetLabel, VT_BSTR)
//     DISP_FUNCTION(CCounter, "Add", Add, VT_I4, VTS_I4)
//   END_DISPATCH_MAP()
//
// The constructor calls EnableAutomation; GetIDispatch then hands out the
// interface. Member ids are the position in the map (from 1) in the low word
// and the distance from the most derived class's map in the high word; names
// are matched without regard to case. Arguments are converted to the C++
// parameter types of the member (integers, bool, floating point, CString,
// LPCWSTR, VARIANT), results and properties to the declared VT_ type.
// A CException thrown by a member reaches the client as DISP_E_EXCEPTION.
//
// A target may also implement interfaces itself, as nested classes listed in
// its interface map:
//
//   class CGreeter : public CCmdTarget {
//     BEGIN_INTERFACE_PART(Greeting, IGreeting)
//       STDMETHOD(Greet)(BSTR* pbstrText) override;
//     END_INTERFACE_PART(Greeting)
//     DECLARE_INTERFACE_MAP()
//   };
//   BEGIN_INTERFACE_MAP(CGreeter, CCmdTarget)
//     INTERFACE_PART(CGreeter, IID_IGreeting, Greeting)
//   END_INTERFACE_MAP()
//
// INTERFACE_DISPATCH_PART(theClass, iid) answers iid with the object's own
// IDispatch (from EnableAutomation).
//
// The part's methods reach their object with METHOD_PROLOGUE(CGreeter,
// Greeting), which declares pThis; AddRef, Release and QueryInterface usually
// forward to pThis's External... members.
//
// Known gaps: no type information (GetTypeInfoCount answers 0), no named
// arguments other than the value of a property put, no optional parameters,
// no aggregation.
#pragma once

#include <oleauto.h>

#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

#include "afxwin.h"

// One member seen by automation clients. A property has pfnGet and (unless
// read-only) pfnPut; a method has pfnCall.
struct AFX_DISPMAP_ENTRY {
  LPCWSTR lpszName;  // external name; null ends the table
  VARTYPE vt;        // the property's type, or the method's result type
  HRESULT (*pfnGet)(CCmdTarget* pTarget, VARTYPE vt, VARIANT* pResult);
  HRESULT (*pfnPut)(CCmdTarget* pTarget, VARTYPE vt, const VARIANT* pValue);
  HRESULT (*pfnCall)(CCmdTarget* pTarget, VARTYPE vt, DISPPARAMS* pParams, VARIANT* pResult, UINT* puArgErr);
};

struct AFX_DISPMAP {
  const AFX_DISPMAP* (*pfnGetBaseMap)();
  const AFX_DISPMAP_ENTRY* lpEntries;
};

// One interface implemented by a nested part of the object.
struct AFX_INTERFACEMAP_ENTRY {
  const IID* piid;                       // null ends the table
  IUnknown* (*pfnGetPart)(CCmdTarget*);  // the part inside the object
};

struct AFX_INTERFACEMAP {
  const AFX_INTERFACEMAP* (*pfnGetBaseMap)();
  const AFX_INTERFACEMAP_ENTRY* pEntry;
};

// Parameter type strings, as the platform spells them; they document a
// method's parameters in its map entry (the C++ signature is what converts).
#define VTS_NONE ""
#define VTS_I2 "\x02"
#define VTS_I4 "\x03"
#define VTS_R4 "\x04"
#define VTS_R8 "\x05"
#define VTS_BSTR "\x08"
#define VTS_BOOL "\x0B"
#define VTS_VARIANT "\x0C"
#define VTS_UI1 "\x11"

namespace standin {

// Converting between C++ values and variants. A value goes out as its
// natural variant type and is then changed into the declared one.
template <class T>
using DispBare = std::remove_cv_t<std::remove_reference_t<T>>;

template <class T>
HRESULT disp_to_variant(const T& value, VARTYPE vt, VARIANT* out) {
  VARIANT natural;
  VariantInit(&natural);
  using U = DispBare<T>;
  if constexpr (std::is_same_v<U, bool>) {
    natural.vt = VT_BOOL;
    natural.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
  } else if constexpr (std::is_integral_v<U> && sizeof(U) <= 4) {
    if (vt == VT_BOOL) {
      natural.vt = VT_BOOL;
      natural.boolVal = value != 0 ? VARIANT_TRUE : VARIANT_FALSE;
    } else {
      natural.vt = VT_I4;
      natural.lVal = static_cast<LONG>(value);
    }
  } else if constexpr (std::is_integral_v<U>) {
    natural.vt = VT_I8;
    natural.llVal = static_cast<LONGLONG>(value);
  } else if constexpr (std::is_floating_point_v<U>) {
    natural.vt = VT_R8;
    natural.dblVal = static_cast<double>(value);
  } else if constexpr (std::is_same_v<U, CString>) {
    natural.vt = VT_BSTR;
    natural.bstrVal = value.AllocSysString();
  } else if constexpr (std::is_same_v<U, VARIANT>) {
    HRESULT hr = VariantCopy(&natural, &value);
    if (FAILED(hr)) return hr;
  } else {
    static_assert(sizeof(U) == 0, "this type cannot go into a variant");
  }
  if (vt == VT_VARIANT || vt == natural.vt) {
    *out = natural;
    return S_OK;
  }
  VariantInit(out);
  HRESULT hr = VariantChangeType(out, &natural, 0, vt);
  VariantClear(&natural);
  return hr;
}

// Holds one argument converted from a variant for the call it is passed to.
template <class T>
struct DispArg {
  using U = DispBare<T>;
  VARIANT converted_;
  U value_{};
  DispArg() { VariantInit(&converted_); }
  ~DispArg() { VariantClear(&converted_); }
  DispArg(const DispArg&) = delete;
  DispArg& operator=(const DispArg&) = delete;

  HRESULT load(const VARIANT* in) {
    VARIANT direct;
    VariantInit(&direct);
    HRESULT hr = VariantCopyInd(&direct, in);  // follows VT_BYREF
    if (FAILED(hr)) return hr;
    if constexpr (std::is_same_v<U, VARIANT>) {
      converted_ = direct;
      value_ = converted_;
      return S_OK;
    } else {
      VARTYPE want;
      if constexpr (std::is_same_v<U, bool>) {
        want = VT_BOOL;
      } else if constexpr (std::is_integral_v<U> && sizeof(U) <= 4) {
        want = direct.vt == VT_BOOL ? VT_BOOL : VT_I4;
      } else if constexpr (std::is_integral_v<U>) {
        want = VT_I8;
      } else if constexpr (std::is_floating_point_v<U>) {
        want = VT_R8;
      } else if constexpr (std::is_same_v<U, CString> || std::is_same_v<U, LPCWSTR>) {
        want = VT_BSTR;
      } else {
        static_assert(sizeof(U) == 0, "this type cannot come from a variant");
      }
      hr = VariantChangeType(&converted_, &direct, 0, want);
      VariantClear(&direct);
      if (FAILED(hr)) return hr;
      if constexpr (std::is_same_v<U, bool>) {
        value_ = converted_.boolVal != VARIANT_FALSE;
      } else if constexpr (std::is_integral_v<U> && sizeof(U) <= 4) {
        // A true boolean is 1 for the C++ side, not the variant's -1.
        value_ = want == VT_BOOL ? static_cast<U>(converted_.boolVal != VARIANT_FALSE ? 1 : 0)
                                 : static_cast<U>(converted_.lVal);
      } else if constexpr (std::is_integral_v<U>) {
        value_ = static_cast<U>(converted_.llVal);
      } else if constexpr (std::is_floating_point_v<U>) {
        value_ = static_cast<U>(converted_.dblVal);
      } else if constexpr (std::is_same_v<U, CString>) {
        value_ = CString(converted_.bstrVal != nullptr ? converted_.bstrVal : L"");
      } else {
        value_ = converted_.bstrVal != nullptr ? converted_.bstrVal : L"";
      }
      return S_OK;
    }
  }
  U& get() { return value_; }
};

// Runs a member for a client; a thrown CException becomes the HRESULT
// DISP_E_EXCEPTION (defined in win_automation.cpp).
HRESULT disp_guard_exception(void (*run)(void* context), void* context);

template <class F>
HRESULT disp_guarded(F&& body) {
  struct Context {
    F* body;
    HRESULT hr;
  } context{&body, S_OK};
  HRESULT guard = disp_guard_exception(
      [](void* raw) {
        auto* c = static_cast<Context*>(raw);
        c->hr = (*c->body)();
      },
      &context);
  return FAILED(guard) ? guard : context.hr;
}

template <class T>
struct DispMember;
template <class C, class M>
struct DispMember<M C::*> {
  using Class = C;
  using Type = M;
};

template <auto Member>
HRESULT disp_get_member(CCmdTarget* target, VARTYPE vt, VARIANT* result) {
  using Info = DispMember<decltype(Member)>;
  return disp_to_variant(static_cast<typename Info::Class*>(target)->*Member, vt, result);
}

template <auto Member>
HRESULT disp_put_member(CCmdTarget* target, VARTYPE, const VARIANT* value) {
  using Info = DispMember<decltype(Member)>;
  DispArg<typename Info::Type> arg;
  HRESULT hr = arg.load(value);
  if (FAILED(hr)) return hr;
  static_cast<typename Info::Class*>(target)->*Member = arg.get();
  return S_OK;
}

template <auto Member, auto Notify>
HRESULT disp_put_member_notify(CCmdTarget* target, VARTYPE vt, const VARIANT* value) {
  using Info = DispMember<decltype(Member)>;
  HRESULT hr = disp_put_member<Member>(target, vt, value);
  if (SUCCEEDED(hr)) {
    auto* object = static_cast<typename Info::Class*>(target);
    hr = disp_guarded([&]() -> HRESULT {
      (object->*Notify)();
      return S_OK;
    });
  }
  return hr;
}

template <class T>
struct DispMethod;
template <class C, class R, class... A>
struct DispMethod<R (C::*)(A...)> {
  using Class = C;
  using Result = R;
  using Args = std::tuple<A...>;
  static constexpr size_t arity = sizeof...(A);
};

// A getter or setter given as GetNotSupported / SetNotSupported.
template <auto Fn>
constexpr bool disp_not_supported = std::is_same_v<decltype(Fn), void (CCmdTarget::*)()>;

template <auto Getter>
HRESULT disp_get_by_function(CCmdTarget* target, VARTYPE vt, VARIANT* result) {
  using Info = DispMethod<decltype(Getter)>;
  auto* object = static_cast<typename Info::Class*>(target);
  return disp_guarded([&]() -> HRESULT { return disp_to_variant((object->*Getter)(), vt, result); });
}

template <auto Setter>
HRESULT disp_put_by_function(CCmdTarget* target, VARTYPE, const VARIANT* value) {
  using Info = DispMethod<decltype(Setter)>;
  static_assert(Info::arity == 1, "a property setter takes one value");
  DispArg<std::tuple_element_t<0, typename Info::Args>> arg;
  HRESULT hr = arg.load(value);
  if (FAILED(hr)) return hr;
  auto* object = static_cast<typename Info::Class*>(target);
  return disp_guarded([&]() -> HRESULT {
    (object->*Setter)(arg.get());
    return S_OK;
  });
}

template <auto Getter>
constexpr auto disp_getter() {
  if constexpr (disp_not_supported<Getter>) {
    return static_cast<HRESULT (*)(CCmdTarget*, VARTYPE, VARIANT*)>(nullptr);
  } else {
    return &disp_get_by_function<Getter>;
  }
}

template <auto Setter>
constexpr auto disp_setter() {
  if constexpr (disp_not_supported<Setter>) {
    return static_cast<HRESULT (*)(CCmdTarget*, VARTYPE, const VARIANT*)>(nullptr);
  } else {
    return &disp_put_by_function<Setter>;
  }
}

// Arguments arrive last first: C++ parameter i is rgvarg[cArgs - 1 - i].
template <auto Method, size_t... I>
HRESULT disp_call_with(CCmdTarget* target, VARTYPE vt, DISPPARAMS* params, VARIANT* result, UINT* arg_err,
                       std::index_sequence<I...>) {
  using Info = DispMethod<decltype(Method)>;
  constexpr UINT count = static_cast<UINT>(Info::arity);
  if (params->cArgs != count) return DISP_E_BADPARAMCOUNT;
  std::tuple<DispArg<std::tuple_element_t<I, typename Info::Args>>...> args;
  HRESULT hr = S_OK;
  // Converts parameter `index`, stopping at the first that does not convert.
  auto load_one = [&](auto index) -> bool {
    constexpr UINT slot = count - 1 - static_cast<UINT>(decltype(index)::value);
    hr = std::get<decltype(index)::value>(args).load(&params->rgvarg[slot]);
    if (FAILED(hr) && arg_err != nullptr) *arg_err = slot;
    return SUCCEEDED(hr);
  };
  (void)load_one;
  if (!(true && ... && load_one(std::integral_constant<size_t, I>{}))) return hr;
  auto* object = static_cast<typename Info::Class*>(target);
  return disp_guarded([&]() -> HRESULT {
    if constexpr (std::is_void_v<typename Info::Result>) {
      (object->*Method)(std::get<I>(args).get()...);
      return S_OK;
    } else {
      auto value = (object->*Method)(std::get<I>(args).get()...);
      if (result == nullptr || vt == VT_EMPTY) return S_OK;
      return disp_to_variant(value, vt, result);
    }
  });
}

template <auto Method>
HRESULT disp_call(CCmdTarget* target, VARTYPE vt, DISPPARAMS* params, VARIANT* result, UINT* arg_err) {
  using Info = DispMethod<decltype(Method)>;
  return disp_call_with<Method>(target, vt, params, result, arg_err, std::make_index_sequence<Info::arity>{});
}

// The object holding an interface part, found from the part's place in it.
// The member's offset is measured on raw storage of the owner's size, which
// is never constructed.
template <class Owner, class Part>
Owner* interface_owner(Part* part, Part Owner::*member) {
  alignas(Owner) static unsigned char probe[sizeof(Owner)];
  auto* layout = reinterpret_cast<Owner*>(probe);
  std::ptrdiff_t offset = reinterpret_cast<unsigned char*>(&(layout->*member)) - probe;
  return reinterpret_cast<Owner*>(reinterpret_cast<unsigned char*>(part) - offset);
}

}  // namespace standin

#define DECLARE_INTERFACE_MAP()                                \
 protected:                                                    \
  static const AFX_INTERFACEMAP* PASCAL GetThisInterfaceMap(); \
  const AFX_INTERFACEMAP* GetInterfaceMap() const override;

#define BEGIN_INTERFACE_MAP(theClass, theBase)                     \
  const AFX_INTERFACEMAP* theClass::GetInterfaceMap() const {      \
    return GetThisInterfaceMap();                                  \
  }                                                                \
  const AFX_INTERFACEMAP* PASCAL theClass::GetThisInterfaceMap() { \
    typedef theBase TheBaseClass;                                  \
    static const AFX_INTERFACEMAP_ENTRY _interfaceEntries[] = {
#define INTERFACE_PART(theClass, iid, localClass) \
  {&(iid), [](CCmdTarget* p) -> IUnknown* { return &static_cast<theClass*>(p)->m_x##localClass; }},
// The object's own IDispatch (from EnableAutomation) answered under another interface id, as a class
// that exposes its dispatch interface under the class's own id does (the real framework spells this
// INTERFACE_PART(theClass, iid, Dispatch) with its embedded dispatch part).
#define INTERFACE_DISPATCH_PART(theClass, iid) \
  {&(iid), [](CCmdTarget* p) -> IUnknown* { return static_cast<theClass*>(p)->GetIDispatch(FALSE); }},
#define END_INTERFACE_MAP()                                                                                 \
  { nullptr, nullptr }                                                                                      \
  }                                                                                                         \
  ;                                                                                                         \
  static const AFX_INTERFACEMAP interfaceMap = {&TheBaseClass::GetThisInterfaceMap, &_interfaceEntries[0]}; \
  return &interfaceMap;                                                                                     \
  }

// A nested class implementing baseClass, as member m_x<localClass>.
#define BEGIN_INTERFACE_PART(localClass, baseClass) \
  class X##localClass : public baseClass {          \
   public:                                          \
    STDMETHOD_(ULONG, AddRef)() override;           \
    STDMETHOD_(ULONG, Release)() override;          \
    STDMETHOD(QueryInterface)(REFIID iid, LPVOID* ppvObj) override;
#define END_INTERFACE_PART(localClass) \
  }                                    \
  m_x##localClass;                     \
  friend class X##localClass;

// Inside a part's method: pThis is the object holding the part.
#define METHOD_PROLOGUE(theClass, localClass)                                   \
  theClass* pThis = standin::interface_owner(this, &theClass::m_x##localClass); \
  (void)pThis;
#define METHOD_PROLOGUE_EX(theClass, localClass) METHOD_PROLOGUE(theClass, localClass)

#define DECLARE_DISPATCH_MAP()                           \
 protected:                                              \
  static const AFX_DISPMAP* PASCAL GetThisDispatchMap(); \
  const AFX_DISPMAP* GetDispatchMap() const override;

#define BEGIN_DISPATCH_MAP(theClass, baseClass)              \
  const AFX_DISPMAP* theClass::GetDispatchMap() const {      \
    return GetThisDispatchMap();                             \
  }                                                          \
  const AFX_DISPMAP* PASCAL theClass::GetThisDispatchMap() { \
    typedef baseClass TheBaseClass;                          \
    static const AFX_DISPMAP_ENTRY _dispatchEntries[] = {
#define END_DISPATCH_MAP()                                                                          \
  { nullptr, VT_EMPTY, nullptr, nullptr, nullptr }                                                  \
  }                                                                                                 \
  ;                                                                                                 \
  static const AFX_DISPMAP dispatchMap = {&TheBaseClass::GetThisDispatchMap, &_dispatchEntries[0]}; \
  return &dispatchMap;                                                                              \
  }

// A data member read and written directly.
#define DISP_PROPERTY(theClass, szExternalName, memberName, vtPropType)                                    \
  {L"" szExternalName, static_cast<VARTYPE>(vtPropType), &standin::disp_get_member<&theClass::memberName>, \
   &standin::disp_put_member<&theClass::memberName>, nullptr},
// A data member whose writes are followed by a call of pfnAfterSet().
#define DISP_PROPERTY_NOTIFY(theClass, szExternalName, memberName, pfnAfterSet, vtPropType)                \
  {L"" szExternalName, static_cast<VARTYPE>(vtPropType), &standin::disp_get_member<&theClass::memberName>, \
   &standin::disp_put_member_notify<&theClass::memberName, &theClass::pfnAfterSet>, nullptr},
// A property served by a getter and a setter (GetNotSupported or
// SetNotSupported for a write-only or read-only one).
#define DISP_PROPERTY_EX(theClass, szExternalName, pfnGet, pfnSet, vtPropType)                      \
  {L"" szExternalName, static_cast<VARTYPE>(vtPropType), standin::disp_getter<&theClass::pfnGet>(), \
   standin::disp_setter<&theClass::pfnSet>(), nullptr},
// A method; vtRetVal VT_EMPTY for none.
#define DISP_FUNCTION(theClass, szExternalName, pfnMember, vtRetVal, vtsParams) \
  {L"" szExternalName, static_cast<VARTYPE>(vtRetVal), nullptr, nullptr,        \
   &standin::disp_call<&theClass::pfnMember>},
