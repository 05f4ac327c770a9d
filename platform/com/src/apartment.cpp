// Per-thread initialisation, the process-wide class registry, object
// creation and task memory.
#include <cstdlib>
#include <map>
#include <mutex>

#include "ole2.h"
#include "standin_com.h"

namespace {

// What a thread has asked of the runtime.
struct ThreadState {
  int init_count = 0;  // CoInitialize(Ex) and OleInitialize calls not yet balanced
  DWORD model = 0;     // COINIT_APARTMENTTHREADED or COINIT_MULTITHREADED, while init_count > 0
  int ole_count = 0;   // OleInitialize calls not yet balanced
};
thread_local ThreadState t_state;

struct Registration {
  CLSID clsid;
  IUnknown* object;   // one reference, released on revoke
  DWORD context;      // CLSCTX_* the object serves
  DWORD flags;        // REGCLS_*
  bool used = false;  // a single-use object that has been handed out
};

struct ClassRegistry {
  std::mutex mutex;
  std::map<DWORD, Registration> by_cookie;  // cookie -> registration, in order of registration
  DWORD next_cookie = 1;                    // cookies are never reused
};

ClassRegistry& registry() {
  // Never destroyed, so that components unregistering during process exit
  // still find it.
  static ClassRegistry* r = new ClassRegistry;
  return *r;
}

bool visible(const Registration& r) {
  return !(r.flags & REGCLS_SUSPENDED) && !(r.flags == REGCLS_SINGLEUSE && r.used);
}

// The class object registered for clsid in a context the caller accepts,
// AddRef'd; null if none.
IUnknown* find_class_object(REFCLSID clsid, DWORD context) {
  ClassRegistry& reg = registry();
  std::lock_guard<std::mutex> lock(reg.mutex);
  for (auto& [cookie, r] : reg.by_cookie) {
    if (!IsEqualCLSID(r.clsid, clsid) || !(r.context & context) || !visible(r)) continue;
    if (r.flags == REGCLS_SINGLEUSE) r.used = true;
    r.object->AddRef();
    return r.object;
  }
  return nullptr;
}

}  // namespace

bool standin::com_initialized_on_this_thread() {
  return t_state.init_count > 0;
}

extern "C" {

HRESULT CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit) {
  if (pvReserved != nullptr) return E_INVALIDARG;
  DWORD model = (dwCoInit & COINIT_APARTMENTTHREADED) ? COINIT_APARTMENTTHREADED : COINIT_MULTITHREADED;
  if (t_state.init_count > 0) {
    if (t_state.model != model) return RPC_E_CHANGED_MODE;
    ++t_state.init_count;
    return S_FALSE;
  }
  t_state.model = model;
  t_state.init_count = 1;
  return S_OK;
}

HRESULT CoInitialize(LPVOID pvReserved) {
  return CoInitializeEx(pvReserved, COINIT_APARTMENTTHREADED);
}

void CoUninitialize(void) {
  if (t_state.init_count > 0) --t_state.init_count;
}

HRESULT OleInitialize(LPVOID pvReserved) {
  HRESULT hr = CoInitializeEx(pvReserved, COINIT_APARTMENTTHREADED);
  if (FAILED(hr)) return hr;
  ++t_state.ole_count;
  return t_state.ole_count == 1 ? S_OK : S_FALSE;
}

void OleUninitialize(void) {
  if (t_state.ole_count == 0) return;
  --t_state.ole_count;
  CoUninitialize();
}

HRESULT CoRegisterClassObject(REFCLSID rclsid, LPUNKNOWN pUnk, DWORD dwClsContext, DWORD flags,
                              LPDWORD lpdwRegister) {
  if (lpdwRegister == nullptr || pUnk == nullptr) return E_INVALIDARG;
  *lpdwRegister = 0;
  ClassRegistry& reg = registry();
  std::lock_guard<std::mutex> lock(reg.mutex);
  for (auto& [cookie, r] : reg.by_cookie) {
    if (IsEqualCLSID(r.clsid, rclsid) && (r.context & dwClsContext) && visible(r)) return CO_E_OBJISREG;
  }
  pUnk->AddRef();
  DWORD cookie = reg.next_cookie++;
  reg.by_cookie.emplace(cookie, Registration{rclsid, pUnk, dwClsContext, flags});
  *lpdwRegister = cookie;
  return S_OK;
}

HRESULT CoRevokeClassObject(DWORD dwRegister) {
  IUnknown* object = nullptr;
  {
    ClassRegistry& reg = registry();
    std::lock_guard<std::mutex> lock(reg.mutex);
    auto it = reg.by_cookie.find(dwRegister);
    if (it == reg.by_cookie.end()) return E_INVALIDARG;
    object = it->second.object;
    reg.by_cookie.erase(it);
  }
  // Released outside the lock: the class object's destructor may call back.
  object->Release();
  return S_OK;
}

HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, COSERVERINFO* pServerInfo, REFIID riid,
                         LPVOID* ppv) {
  (void)pServerInfo;
  if (ppv == nullptr) return E_INVALIDARG;
  *ppv = nullptr;
  if (t_state.init_count == 0) return CO_E_NOTINITIALIZED;
  IUnknown* object = find_class_object(rclsid, dwClsContext);
  if (object == nullptr) return REGDB_E_CLASSNOTREG;
  HRESULT hr = object->QueryInterface(riid, ppv);
  object->Release();
  return hr;
}

HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  IClassFactory* factory = nullptr;
  HRESULT hr =
      CoGetClassObject(rclsid, dwClsContext, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return hr;
  hr = factory->CreateInstance(pUnkOuter, riid, ppv);
  factory->Release();
  if (FAILED(hr)) *ppv = nullptr;
  return hr;
}

LPVOID CoTaskMemAlloc(SIZE_T cb) {
  return std::malloc(cb == 0 ? 1 : cb);
}

LPVOID CoTaskMemRealloc(LPVOID pv, SIZE_T cb) {
  if (cb == 0 && pv != nullptr) {
    std::free(pv);
    return nullptr;
  }
  return std::realloc(pv, cb == 0 ? 1 : cb);
}

void CoTaskMemFree(LPVOID pv) {
  std::free(pv);
}

}  // extern "C"
