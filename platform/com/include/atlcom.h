// Server-side building blocks for component objects: a reference-counted
// root with a table-driven QueryInterface, a creator, a ready-made connection
// point and a connection point container.
//
// A class lists its interfaces in a map; the map also supplies the three
// IUnknown methods, so the class is a complete object:
//
//   class CThing : public CComObjectRoot, public IThing, public CComConnectionPointContainer {
//    public:
//     BEGIN_COM_MAP(CThing)
//       COM_INTERFACE_ENTRY(IThing)
//       COM_INTERFACE_ENTRY(IConnectionPointContainer)
//     END_COM_MAP()
//   };
//
// Objects start with a count of 0; CComObject<T>::CreateInstance makes one
// and runs FinalConstruct, and the first AddRef belongs to the creator.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "atlbase.h"
#include "standin_com.h"

namespace standin {

// One row of an interface map: the IID and how to reach that interface from
// the object. The first row is also the object's IUnknown identity.
struct ComInterfaceEntry {
  const IID* iid;
  IUnknown* (*cast)(void* object);
};

}  // namespace standin

// The reference-counted root of an object. Counts change atomically; when the
// count falls to zero FinalRelease runs and the object is deleted.
class CComObjectRoot {
 public:
  CComObjectRoot() noexcept;
  CComObjectRoot(const CComObjectRoot&) = delete;
  CComObjectRoot& operator=(const CComObjectRoot&) = delete;
  virtual ~CComObjectRoot();

  // Called once after construction by CComObject<T>::CreateInstance; a failure
  // destroys the object.
  HRESULT FinalConstruct() { return S_OK; }
  // Called once when the last reference goes, before the destructor.
  virtual void FinalRelease() {}

  ULONG InternalAddRef() noexcept { return static_cast<ULONG>(++m_dwRef); }
  ULONG InternalRelease() noexcept;
  LONG GetRefCount() const noexcept { return m_dwRef.load(); }

  // Looks riid up in entries (terminated by a null row); IID_IUnknown gives
  // the first row. A found interface is AddRef'd.
  static HRESULT InternalQueryInterface(void* pThis, const standin::ComInterfaceEntry* entries, REFIID riid,
                                        void** ppvObject) noexcept;

 protected:
  std::atomic<LONG> m_dwRef;  // references held by clients
};
typedef CComObjectRoot CComObjectRootEx;

#define BEGIN_COM_MAP(Class)                                          \
 public:                                                              \
  typedef Class _ComMapClass;                                         \
  static const ::standin::ComInterfaceEntry* _GetEntries() noexcept { \
    static const ::standin::ComInterfaceEntry entries[] = {
#define COM_INTERFACE_ENTRY_IID(iid, I) \
  {&(iid), [](void* object) -> IUnknown* { return static_cast<I*>(static_cast<_ComMapClass*>(object)); }},
#define COM_INTERFACE_ENTRY(I) COM_INTERFACE_ENTRY_IID(__uuidof(I), I)
// For an interface reached through more than one base: x names the base to
// take the path through.
#define COM_INTERFACE_ENTRY2(I, x)                                                \
  {&__uuidof(I), [](void* object) -> IUnknown* {                                  \
     return static_cast<I*>(static_cast<x*>(static_cast<_ComMapClass*>(object))); \
   }},
#define END_COM_MAP()                                                    \
  { nullptr, nullptr }                                                   \
  }                                                                      \
  ;                                                                      \
  return entries;                                                        \
  }                                                                      \
  IUnknown* GetUnknown() noexcept {                                      \
    return _GetEntries()[0].cast(this);                                  \
  }                                                                      \
  STDMETHOD(QueryInterface)(REFIID riid, void** ppvObject) override {    \
    return InternalQueryInterface(this, _GetEntries(), riid, ppvObject); \
  }                                                                      \
  template <class Q>                                                     \
  HRESULT QueryInterface(Q** pp) {                                       \
    return QueryInterface(__uuidof(Q), reinterpret_cast<void**>(pp));    \
  }                                                                      \
  STDMETHOD_(ULONG, AddRef)() override {                                 \
    return InternalAddRef();                                             \
  }                                                                      \
  STDMETHOD_(ULONG, Release)() override {                                \
    return InternalRelease();                                            \
  }

// Creates objects of a class with a COM map.
template <class Base>
class CComObject : public Base {
 public:
  template <class... Args>
  explicit CComObject(Args&&... args) : Base(std::forward<Args>(args)...) {}

  // Makes an object with a count of 0 and runs FinalConstruct; on failure the
  // object is destroyed and *pp is null.
  template <class... Args>
  static HRESULT CreateInstance(CComObject<Base>** pp, Args&&... args) {
    if (pp == nullptr) return E_POINTER;
    *pp = nullptr;
    auto* object = new (std::nothrow) CComObject<Base>(std::forward<Args>(args)...);
    if (object == nullptr) return E_OUTOFMEMORY;
    // A temporary reference keeps FinalConstruct's own AddRef/Release pairs
    // from destroying the object early.
    object->InternalAddRef();
    HRESULT hr = object->FinalConstruct();
    object->m_dwRef.fetch_sub(1);
    if (FAILED(hr)) {
      delete object;
      return hr;
    }
    *pp = object;
    return S_OK;
  }
};

// Creates an object and asks it for riid; the answer holds the only reference.
template <class Base, class... Args>
HRESULT CreateComObject(REFIID riid, void** ppv, Args&&... args) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  CComObject<Base>* object = nullptr;
  HRESULT hr = CComObject<Base>::CreateInstance(&object, std::forward<Args>(args)...);
  if (FAILED(hr)) return hr;
  object->InternalAddRef();
  hr = object->QueryInterface(riid, ppv);
  object->InternalRelease();
  return hr;
}

// A class factory for a class with a COM map; register it with
// CoRegisterClassObject. Aggregation is not supported.
template <class Base>
class CComClassFactory : public CComObjectRoot, public IClassFactory {
 public:
  BEGIN_COM_MAP(CComClassFactory)
  COM_INTERFACE_ENTRY(IClassFactory)
  END_COM_MAP()

  STDMETHOD(CreateInstance)(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) override {
    if (ppvObject == nullptr) return E_POINTER;
    *ppvObject = nullptr;
    if (pUnkOuter != nullptr) return CLASS_E_NOAGGREGATION;
    return CreateComObject<Base>(riid, ppvObject);
  }
  STDMETHOD(LockServer)(BOOL fLock) override {
    if (fLock)
      ++m_nLocks;
    else
      --m_nLocks;
    return S_OK;
  }
  LONG GetLockCount() const noexcept { return m_nLocks.load(); }

 private:
  std::atomic<LONG> m_nLocks{0};  // LockServer(TRUE) calls not yet balanced
};

class CComConnectionPointContainer;

// One outgoing interface of a connectable object and the sinks subscribed to
// it. The point is part of its container: its references are the
// container's, so a client holding the point keeps the container alive.
//
// Cookies start at 1 and are never reused. A broadcast works on a snapshot of
// the sinks that holds a reference to each, and skips a sink unadvised while
// the broadcast runs, so sinks may unadvise (themselves or others) from
// inside a notification.
class CComConnectionPoint : public IConnectionPoint {
 public:
  CComConnectionPoint(IConnectionPointContainer* container, REFIID iid);
  CComConnectionPoint(const CComConnectionPoint&) = delete;
  CComConnectionPoint& operator=(const CComConnectionPoint&) = delete;
  virtual ~CComConnectionPoint();

  // IUnknown: IUnknown and IConnectionPoint; counts go to the container.
  STDMETHOD(QueryInterface)(REFIID riid, void** ppvObject) override;
  STDMETHOD_(ULONG, AddRef)() override;
  STDMETHOD_(ULONG, Release)() override;

  // IConnectionPoint. Advise asks the sink for the point's IID and keeps that
  // pointer (CONNECT_E_CANNOTCONNECT if the sink lacks it); Unadvise of a
  // cookie not connected answers CONNECT_E_NOCONNECTION.
  STDMETHOD(GetConnectionInterface)(IID* pIID) override;
  STDMETHOD(GetConnectionPointContainer)(IConnectionPointContainer** ppCPC) override;
  STDMETHOD(Advise)(IUnknown* pUnkSink, DWORD* pdwCookie) override;
  STDMETHOD(Unadvise)(DWORD dwCookie) override;
  STDMETHOD(EnumConnections)(IEnumConnections** ppEnum) override;

  // Server side.
  REFIID GetIID() const noexcept { return m_iid; }
  size_t GetConnectionCount() const;
  bool IsConnected(DWORD dwCookie) const;
  // The connected sinks in subscription order, each as the point's interface
  // and with a reference.
  std::vector<std::pair<DWORD, CComPtr<IUnknown>>> GetConnections() const;
  // Drops every connection (releasing the sinks), e.g. when the server shuts down.
  void UnadviseAll();

  // Calls fn(I*) for each sink connected when the broadcast starts and still
  // connected when its turn comes; answers the number of sinks called.
  template <class I, class Fn>
  int Broadcast(Fn&& fn) {
    int called = 0;
    for (auto& [cookie, sink] : GetConnections()) {
      if (!IsConnected(cookie)) continue;
      fn(static_cast<I*>(sink.p));
      ++called;
    }
    return called;
  }

 private:
  IConnectionPointContainer* m_pContainer;   // owner; not counted (the point is part of it)
  IID m_iid;                                 // the outgoing interface
  mutable std::mutex m_mutex;                // guards the connection table
  std::map<DWORD, IUnknown*> m_connections;  // cookie -> sink as m_iid, one reference each
  DWORD m_dwNextCookie;                      // next cookie to give out
};

// Implements IConnectionPointContainer over connection points that it owns.
// A class adds its points in its constructor and lists
// IConnectionPointContainer in its COM map.
class CComConnectionPointContainer : public IConnectionPointContainer {
 public:
  CComConnectionPointContainer() = default;
  CComConnectionPointContainer(const CComConnectionPointContainer&) = delete;
  CComConnectionPointContainer& operator=(const CComConnectionPointContainer&) = delete;
  virtual ~CComConnectionPointContainer();

  // FindConnectionPoint answers CONNECT_E_NOCONNECTION for an IID it has no
  // point for; EnumConnectionPoints lists the points in the order added.
  STDMETHOD(EnumConnectionPoints)(IEnumConnectionPoints** ppEnum) override;
  STDMETHOD(FindConnectionPoint)(REFIID riid, IConnectionPoint** ppCP) override;

  // Adds (or finds) the point for riid; the container keeps ownership.
  CComConnectionPoint* AddConnectionPoint(REFIID riid);
  // The point for riid, or null.
  CComConnectionPoint* GetConnectionPoint(REFIID riid) const noexcept;

 private:
  std::vector<std::unique_ptr<CComConnectionPoint>> m_points;  // in the order added
};
