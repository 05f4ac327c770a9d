// The notification server, class CLSID_VroNotify. There is one server object
// per process: every CoCreateInstance hands out a new reference to it, so all
// subscribers share its one connection point and hear every change of every
// model. The class is registered when the library loads.
#include <atlcom.h>
#include <objbase.h>
#include <vromodel.h>

#include <mutex>

#include "vronotifybroadcast.h"

namespace {

class CVroNotifyServer : public CComObjectRoot, public CComConnectionPointContainer {
 public:
  BEGIN_COM_MAP(CVroNotifyServer)
  COM_INTERFACE_ENTRY(IConnectionPointContainer)
  END_COM_MAP()

  CVroNotifyServer() { events_ = AddConnectionPoint(IID__IVroNotifyEvents); }

  CComConnectionPoint* events() const { return events_; }

 private:
  CComConnectionPoint* events_;  // owned by the container part
};

// Hands out the process's server instead of making a new object each time.
class CVroNotifyFactory : public CComObjectRoot, public IClassFactory {
 public:
  BEGIN_COM_MAP(CVroNotifyFactory)
  COM_INTERFACE_ENTRY(IClassFactory)
  END_COM_MAP()

  explicit CVroNotifyFactory(CVroNotifyServer* server) : server_(server) {}

  STDMETHOD(CreateInstance)(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) override {
    if (!ppvObject) return E_POINTER;
    *ppvObject = nullptr;
    if (pUnkOuter) return CLASS_E_NOAGGREGATION;
    return server_->QueryInterface(riid, ppvObject);
  }
  STDMETHOD(LockServer)(BOOL) override { return S_OK; }

 private:
  CVroNotifyServer* server_;  // the process's server; the library holds its reference
};

struct Registration {
  std::mutex mutex;
  CVroNotifyServer* server = nullptr;    // one reference, kept for the life of the process
  CVroNotifyFactory* factory = nullptr;  // one reference, likewise
  DWORD cookie = 0;                      // class registration; 0 while not registered
};

Registration& registration() {
  // Never destroyed: subscribers may still hold the server while the process exits.
  static auto* state = new Registration;
  return *state;
}

// The server, made on first use.
CVroNotifyServer* server_locked(Registration& r) {
  if (!r.server) {
    CComObject<CVroNotifyServer>* server = nullptr;
    if (FAILED(CComObject<CVroNotifyServer>::CreateInstance(&server))) return nullptr;
    server->AddRef();
    r.server = server;
  }
  return r.server;
}

// Registers the class when the library loads and withdraws it when the
// library is unloaded, so the registry never points into unloaded code.
struct AutoRegistration {
  AutoRegistration() { VroRegisterNotifyServer(); }
  ~AutoRegistration() {
    Registration& r = registration();
    std::lock_guard lock(r.mutex);
    if (r.cookie) CoRevokeClassObject(r.cookie);
    r.cookie = 0;
  }
} g_auto_registration;

}  // namespace

HRESULT VroRegisterNotifyServer() {
  Registration& r = registration();
  std::lock_guard lock(r.mutex);
  if (r.cookie) return S_FALSE;
  CVroNotifyServer* server = server_locked(r);
  if (!server) return E_OUTOFMEMORY;
  if (!r.factory) {
    CComObject<CVroNotifyFactory>* factory = nullptr;
    HRESULT hr = CComObject<CVroNotifyFactory>::CreateInstance(&factory, server);
    if (FAILED(hr)) return hr;
    factory->AddRef();
    r.factory = factory;
  }
  DWORD cookie = 0;
  HRESULT hr = CoRegisterClassObject(CLSID_VroNotify, r.factory->GetUnknown(), CLSCTX_INPROC_SERVER,
                                     REGCLS_MULTIPLEUSE, &cookie);
  if (FAILED(hr)) return hr;
  r.cookie = cookie;
  return S_OK;
}

HRESULT VroRevokeNotifyServer() {
  Registration& r = registration();
  std::lock_guard lock(r.mutex);
  if (!r.cookie) return S_FALSE;
  HRESULT hr = CoRevokeClassObject(r.cookie);
  r.cookie = 0;
  return hr;
}

void vro_broadcast(WORD code, UpdateTreeStruct* record) {
  CComConnectionPoint* events;
  {
    Registration& r = registration();
    std::lock_guard lock(r.mutex);
    if (!r.server) return;
    events = r.server->events();
  }
  // The point calls a snapshot of its sinks, skipping any unsubscribed meanwhile.
  events->Broadcast<_IVroNotifyEvents>([&](_IVroNotifyEvents* sink) { sink->OnNotifyModif(code, record); });
}
