// A client of a connection-point server: the server object (the data part,
// a virtual base built first) and an event sink for one outgoing interface
// of that server (the template part), which subscribes when it is built and
// unsubscribes when it goes.
//
//   class CMyWnd : public CWnd, public CVroClientTemplate<_IVroNotifyEvents, &IID__IVroNotifyEvents,
//                                                         &CLSID_VroNotify> { ... };
//
// The whole object is counted: it starts with one reference, its owner's, and destroys itself through
// the data part's virtual destructor when the count falls to zero. Every COM entry point runs in the
// application's module state, so that resources are found in the host's resource chain.
//
// What the connection point holds is a small relay, not the client itself: the relay passes each
// event on while the client is subscribed and its events are open, and answers S_OK doing nothing
// otherwise; it lives as long as its own references. A server that still holds the relay (a
// broadcast under way on this or another thread) may therefore release it after the client has gone.
// While subscribed, the client's count shows the connection's reference, as if the point held the
// client.
#pragma once

#include <afxwin.h>
#include <atlbase.h>
#include <ocidl.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "vromacro.h"
#include "vroobjects.h"

#define VRO_CLIENT_UNIT L"vrobjects/public/vroclientgenerictemplate"

// The client's interface map: which interface ids the sink answers, at which offset.
struct VroInterfaceMapEntry {
  const IID* piid;  // null ends the map
  DWORD_PTR dw;     // offset of the interface in the object
  int kind;         // kVroSimpleMapEntry for an interface of the object itself
};
constexpr int kVroSimpleMapEntry = 1;

template <const CLSID* pclsid>
class CVroClientData {
 public:
  CVroClientData() : m_cRef(1), m_bReinit(false) {
    VRO_TRY { Init(); }
    VRO_CATCH_PASSON(VRO_CLIENT_UNIT)
  }
  // A destructor cannot pass an exception on (it would end the process): it reports and ends here.
  virtual ~CVroClientData() {
    VRO_TRY { m_spServer.Release(); }
    VRO_CATCH(VRO_CLIENT_UNIT)
  }

 protected:
  // Creates the server unless there is one. The creation's result is not examined: without a server
  // the client simply never subscribes.
  virtual void Init() {
    VRO_TRY {
      if (m_spServer == nullptr)
        ::CoCreateInstance(GetServerCLSID(), nullptr, CLSCTX_ALL, IID_IUnknown,
                           reinterpret_cast<void**>(&m_spServer));
    }
    VRO_CATCH_PASSON(VRO_CLIENT_UNIT)
  }
  static const CLSID& GetServerCLSID() { return *pclsid; }

  CComPtr<IUnknown> m_spServer;  // the server; null until Init succeeds
  std::atomic<LONG> m_cRef;      // references to the whole object; the owner holds the first
  bool m_bReinit;                // set once ReinitComRefs has run
};

// The relay's counting and its link to the client, for any event interface; CVroEventsRelay adds the
// interface's own methods.
template <class Events, const IID* piid>
class CVroRelayBase : public Events {
 public:
  CVroRelayBase(Events* pClient, bool bOpen) : m_pClient(pClient), m_bOpen(bOpen) {}
  CVroRelayBase(const CVroRelayBase&) = delete;
  CVroRelayBase& operator=(const CVroRelayBase&) = delete;

  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, *piid)) {
      *ppv = static_cast<Events*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHOD_(ULONG, AddRef)() override { return static_cast<ULONG>(++m_cRef); }
  STDMETHOD_(ULONG, Release)() override {
    const LONG count = --m_cRef;
    if (count == 0) delete this;
    return static_cast<ULONG>(count);
  }

  // Called by the client when it unsubscribes: no event reaches it after this returns. A call under
  // way on another thread may be waiting for this thread to handle the message it sent, so the
  // messages sent to this thread are handled while the call ends.
  void Detach() {
    std::unique_lock lock(m_mutex);
    m_pClient = nullptr;
    WaitForOtherCallers(lock);
  }

  // Opens or closes the client's events: a closed relay calls nobody. Closing waits as Detach does;
  // opening publishes everything the client's thread wrote before to the threads that call it next.
  void SetOpen(bool bOpen) {
    std::unique_lock lock(m_mutex);
    m_bOpen = bOpen;
    if (!bOpen) WaitForOtherCallers(lock);
  }

 protected:
  virtual ~CVroRelayBase() = default;

  // The client for one call (null once it has gone or while its events are closed); every non-null
  // answer is followed by Leave().
  Events* Enter() {
    std::lock_guard lock(m_mutex);
    if (m_pClient == nullptr || !m_bOpen) return nullptr;
    m_callers.push_back(std::this_thread::get_id());
    return m_pClient;
  }
  void Leave() {
    std::lock_guard lock(m_mutex);
    auto it = std::find(m_callers.begin(), m_callers.end(), std::this_thread::get_id());
    if (it != m_callers.end()) m_callers.erase(it);
  }
  // The client (null once it has gone), for the client's own thread.
  Events* Client() {
    std::lock_guard lock(m_mutex);
    return m_pClient;
  }

 private:
  void WaitForOtherCallers(std::unique_lock<std::mutex>& lock) {
    const std::thread::id me = std::this_thread::get_id();
    auto otherCallers = [&] {
      return std::any_of(m_callers.begin(), m_callers.end(), [&](std::thread::id id) { return id != me; });
    };
    while (otherCallers()) {
      lock.unlock();
      MSG msg;
      ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
      std::this_thread::yield();
      lock.lock();
    }
  }

  std::atomic<LONG> m_cRef{1};             // the client's reference and the connection point's
  std::mutex m_mutex;                      // guards the three below
  Events* m_pClient;                       // null once the client has unsubscribed
  bool m_bOpen;                            // the client takes events now
  std::vector<std::thread::id> m_callers;  // threads inside a call to the client
};

template <class Events, const IID* piid>
class CVroEventsRelay;  // one for each event interface a client is made for

template <const IID* piid>
class CVroEventsRelay<_IVroNotifyEvents, piid> : public CVroRelayBase<_IVroNotifyEvents, piid> {
  using Base = CVroRelayBase<_IVroNotifyEvents, piid>;
  using Forward = HRESULT (*)(_IVroNotifyEvents*, WORD, UpdateTreeStruct*);

 public:
  using Base::Base;

  // Opening, on the client's thread with the client whole, also finds in the client's table of
  // virtual functions the one its events reach: a call from another thread then reads no table,
  // which the client's destructors rewrite before the last of them unsubscribes. (Without a way to
  // find it, every call goes through the table.)
  void SetOpen(bool bOpen) {
    if (bOpen) {
      Forward forward = nullptr;
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
      if (_IVroNotifyEvents* pClient = this->Client())
        forward = reinterpret_cast<Forward>(pClient->*(&_IVroNotifyEvents::OnNotifyModif));
#pragma GCC diagnostic pop
#endif
      m_pfnForward.store(forward, std::memory_order_relaxed);  // published by the opening's lock
    }
    Base::SetOpen(bOpen);
  }

  STDMETHOD(OnNotifyModif)(WORD code, UpdateTreeStruct* pInfo) override {
    _IVroNotifyEvents* pClient = this->Enter();
    if (pClient == nullptr) return S_OK;
    struct Leaving {
      CVroEventsRelay* relay;
      ~Leaving() { relay->Leave(); }
    } leaving{this};
    const Forward forward = m_pfnForward.load(std::memory_order_relaxed);
    return forward != nullptr ? forward(pClient, code, pInfo) : pClient->OnNotifyModif(code, pInfo);
  }

 private:
  std::atomic<Forward> m_pfnForward{nullptr};  // the client's function for the event, once opened
};

template <class Events, const IID* piid, const CLSID* pclsid>
class CVroClientTemplate : public Events, public virtual CVroClientData<pclsid> {
  using Data = CVroClientData<pclsid>;

 public:
  CVroClientTemplate() : m_dwCookie(0), m_bAdvised(false) {
    VRO_TRY { Advise(); }
    VRO_CATCH_PASSON(VRO_CLIENT_UNIT)
  }
  // A client whose events stay closed until it opens them (SetEventsOpen): one that other threads
  // must not call before the rest of the object is built, though it subscribes now.
  explicit CVroClientTemplate(bool bEventsOpen)
      : m_dwCookie(0), m_bAdvised(false), m_bEventsOpen(bEventsOpen) {
    VRO_TRY { Advise(); }
    VRO_CATCH_PASSON(VRO_CLIENT_UNIT)
  }
  // clang-format off
  virtual ~CVroClientTemplate() {
    VRO_TRY { EndSubscription(false); }
    VRO_CATCH(VRO_CLIENT_UNIT)
  }
  // clang-format on

  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override {
    AFX_MANAGE_STATE(AfxGetAppModuleState());
    HRESULT hr = E_INVALIDARG;
    VRO_TRY {
      if (!IsPlausibleOut(ppv)) return E_INVALIDARG;
      hr = _InternalQueryInterfaceEX(riid, ppv);
      if (SUCCEEDED(hr) && *ppv != nullptr) static_cast<IUnknown*>(*ppv)->AddRef();
    }
    VRO_CATCH(VRO_CLIENT_UNIT)
    return hr;
  }
  STDMETHOD_(ULONG, AddRef)() override {
    AFX_MANAGE_STATE(AfxGetAppModuleState());
    ULONG count = 0;
    VRO_TRY { count = static_cast<ULONG>(++this->m_cRef); }
    VRO_CATCH_PASSON(VRO_CLIENT_UNIT)
    return count;
  }
  STDMETHOD_(ULONG, Release)() override {
    AFX_MANAGE_STATE(AfxGetAppModuleState());
    ULONG count = 0;
    VRO_TRY {
      if (--this->m_cRef != 0) return static_cast<ULONG>(this->m_cRef.load());
      // The last reference: the whole object goes, through the data part's virtual destructor.
      delete static_cast<Data*>(this);
    }
    VRO_CATCH_PASSON(VRO_CLIENT_UNIT)
    return count;
  }

  // Subscribes to the server's connection point for Events. A failed subscription still counts as
  // done: it is neither reported nor retried.
  virtual void Advise() {
    AFX_MANAGE_STATE(AfxGetAppModuleState());
    VRO_TRY {
      if (this->m_spServer == nullptr) this->Init();
      if (!m_bAdvised && this->m_spServer != nullptr) {
        IUnknown* pSink = nullptr;
        _InternalQueryInterfaceEX(IID_IUnknown, reinterpret_cast<void**>(&pSink));
        if (pSink != nullptr) {
          CComPtr<IConnectionPoint> spPoint = FindPoint();
          if (spPoint != nullptr) {
            auto* pRelay = new CVroEventsRelay<Events, piid>(static_cast<Events*>(this), m_bEventsOpen);
            if (SUCCEEDED(spPoint->Advise(static_cast<Events*>(pRelay), &m_dwCookie))) {
              m_pRelay = pRelay;
              ++this->m_cRef;  // the connection's reference
            } else {
              pRelay->Release();
            }
          }
          m_bAdvised = true;
        }
      }
    }
    VRO_CATCH_PASSON(VRO_CLIENT_UNIT)
  }
  virtual void Unadvise() {
    AFX_MANAGE_STATE(AfxGetAppModuleState());
    VRO_TRY {
      EndSubscription(true);
    }
    VRO_CATCH_PASSON(VRO_CLIENT_UNIT)
  }

  static const IID& GetIID() { return *piid; }
  static const VroInterfaceMapEntry* _GetEntries() {
    static const VroInterfaceMapEntry vro_map_entries[] = {
        {piid, 0, kVroSimpleMapEntry},
        {nullptr, 0, 0},
    };
    return vro_map_entries;
  }

 protected:
  // Takes one reference and gives one back while others than the owner's are held, once.
  void ReinitComRefs() {
    if (this->m_bReinit) return;
    while (this->m_cRef > 1) {
      const LONG before = this->m_cRef.load();
      AddRef();
      --this->m_cRef;
      if (this->m_cRef.load() == before) break;
      this->m_bReinit = true;
    }
  }

  // Opens or closes the events (open by default); closing returns once no other thread is inside an
  // event of this client.
  void SetEventsOpen(bool bOpen) {
    m_bEventsOpen = bOpen;
    if (m_pRelay != nullptr) m_pRelay->SetOpen(bOpen);
  }

  DWORD m_dwCookie;           // the connection's cookie; 0 when not subscribed
  bool m_bAdvised;            // the subscription step has run
  bool m_bEventsOpen = true;  // events reach the client (a relay made later starts so)

 private:
  CVroEventsRelay<Events, piid>* m_pRelay = nullptr;  // what the connection point holds; one reference

 private:
  // Null and the debug heap's fill patterns (at 32 bits and at pointer width) are not places to
  // write an interface pointer to.
  static bool IsPlausibleOut(void** ppv) {
    const UINT_PTR v = reinterpret_cast<UINT_PTR>(ppv);
    if (v == 0) return false;
    for (unsigned long long fill : {0xCDCDCDCDull, 0xFDFDFDFDull, 0xDDDDDDDDull}) {
      if (v == static_cast<UINT_PTR>(fill)) return false;
      if (sizeof(UINT_PTR) == 8 && v == static_cast<UINT_PTR>(fill | (fill << 32))) return false;
    }
    return true;
  }

  virtual HRESULT _InternalQueryInterfaceEX(REFIID riid, void** ppv) {
    AFX_MANAGE_STATE(AfxGetAppModuleState());
    HRESULT hr = E_INVALIDARG;
    VRO_TRY {
      if (!IsPlausibleOut(ppv)) return E_INVALIDARG;
      if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, *piid)) {
        *ppv = static_cast<Events*>(this);
        hr = S_OK;
      } else {
        *ppv = nullptr;
        hr = E_NOINTERFACE;
      }
    }
    VRO_CATCH(VRO_CLIENT_UNIT)
    return hr;
  }

  // Unsubscribes and cuts the relay off. The connection's reference goes with it; the object is
  // destroyed if that was the last one, unless it is being destroyed already.
  void EndSubscription(bool bMayDestroy) {
    if (!m_bAdvised || this->m_spServer == nullptr) return;
    CComPtr<IConnectionPoint> spPoint = FindPoint();
    if (spPoint != nullptr) spPoint->Unadvise(m_dwCookie);
    m_bAdvised = false;
    m_dwCookie = 0;
    if (m_pRelay == nullptr) return;
    CVroEventsRelay<Events, piid>* pRelay = m_pRelay;
    m_pRelay = nullptr;
    pRelay->Detach();
    pRelay->Release();
    if (--this->m_cRef == 0 && bMayDestroy) delete static_cast<Data*>(this);
  }

  CComPtr<IConnectionPoint> FindPoint() {
    CComPtr<IConnectionPoint> spPoint;
    CComPtr<IConnectionPointContainer> spContainer;
    if (SUCCEEDED(this->m_spServer->QueryInterface(IID_IConnectionPointContainer,
                                                   reinterpret_cast<void**>(&spContainer))) &&
        spContainer != nullptr)
      spContainer->FindConnectionPoint(GetIID(), &spPoint);
    return spPoint;
  }
};
