// The root interface of every component object, the class factory, and the
// macros in which interfaces and their methods are declared.
#pragma once

#include "windef.h"
#include "winerror.h"
#include "guiddef.h"
#include "wtypes.h"

#ifndef interface
#define interface struct
#endif
// The IID cannot ride on the declaration as on the original compiler; bind it
// with WEX_DECLARE_UUID (or declare the interface with WEX_DEFINE_IID).
#define MIDL_INTERFACE(x) struct
#define DECLSPEC_UUID(x)
#define DECLSPEC_NOVTABLE

#define STDMETHOD(method) virtual HRESULT STDMETHODCALLTYPE method
#define STDMETHOD_(type, method) virtual type STDMETHODCALLTYPE method
#define STDMETHODIMP HRESULT STDMETHODCALLTYPE
#define STDMETHODIMP_(type) type STDMETHODCALLTYPE
#define IFACEMETHOD(method) STDMETHOD(method)
#define IFACEMETHOD_(type, method) STDMETHOD_(type, method)
#define IFACEMETHODIMP STDMETHODIMP
#define IFACEMETHODIMP_(type) STDMETHODIMP_(type)
#define PURE = 0
#define THIS_
#define THIS void
#define DECLARE_INTERFACE(iface) struct iface
#define DECLARE_INTERFACE_(iface, base) struct iface : public base
#define BEGIN_INTERFACE
#define END_INTERFACE
#define STDAPI EXTERN_C HRESULT STDAPICALLTYPE
#define STDAPI_(type) EXTERN_C type STDAPICALLTYPE

WEX_DEFINE_IID(IUnknown, "00000000-0000-0000-C000-000000000046");
WEX_DEFINE_IID(IClassFactory, "00000001-0000-0000-C000-000000000046");

struct IUnknown {
  STDMETHOD(QueryInterface)(REFIID riid, void** ppvObject) = 0;
  STDMETHOD_(ULONG, AddRef)() = 0;
  STDMETHOD_(ULONG, Release)() = 0;

  // Asks for the interface whose IID is bound to Q.
  template <class Q>
  HRESULT STDMETHODCALLTYPE QueryInterface(Q** pp) {
    return QueryInterface(__uuidof(Q), reinterpret_cast<void**>(pp));
  }

 protected:
  // Objects are destroyed through Release, never through an interface pointer.
  ~IUnknown() = default;
};
typedef IUnknown* LPUNKNOWN;

struct IClassFactory : public IUnknown {
  STDMETHOD(CreateInstance)(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) = 0;
  STDMETHOD(LockServer)(BOOL fLock) = 0;

 protected:
  ~IClassFactory() = default;
};
typedef IClassFactory* LPCLASSFACTORY;

// Convenience used with QueryInterface and CoCreateInstance: the IID of the
// pointed-to type and the pointer as void**.
#define IID_PPV_ARGS(pp) __uuidof(decltype(**(pp))), reinterpret_cast<void**>(pp)
