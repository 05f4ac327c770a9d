// A subscriber of the notification server that records what it hears.
#include <objbase.h>
#include <ocidl.h>
#include <vromodel.h>

#include <atomic>
#include <mutex>

// Event sink handed to the server's connection point; it stores each notification it receives and
// passes it to the optional callback.
struct CVroNotifyRecorder::Sink final : public _IVroNotifyEvents {
  // Starts at one, the recorder's own reference, given back in its destructor; the connection
  // point adds its own while subscribed.
  std::atomic<LONG> refs{1};
  std::mutex mutex;  // notifications may come from another thread
  std::vector<VroNotification> list;
  std::function<void(const VroNotification&)> callback;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID__IVroNotifyEvents)) return E_NOINTERFACE;
    *ppv = static_cast<_IVroNotifyEvents*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs); }
  ULONG STDMETHODCALLTYPE Release() override {
    LONG left = --refs;
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }
  HRESULT STDMETHODCALLTYPE OnNotifyModif(WORD code, UpdateTreeStruct* pInfo) override {
    // Copies the record by value, so the stored entry stays valid after the broadcast returns; a
    // null record is stored as a default record flagged absent.
    VroNotification n{code, pInfo != nullptr, pInfo ? *pInfo : UpdateTreeStruct{}, {}};
    if (pInfo && pInfo->pNode) {
      if (auto* node = dynamic_cast<CVroModelNode*>(pInfo->pNode)) n.node_name = node->name();
    }
    // The callback is copied under the lock and run after the lock is released, so a callback that
    // calls clear or set_callback does not block on this mutex.
    std::function<void(const VroNotification&)> call;
    {
      std::lock_guard lock(mutex);
      list.push_back(n);
      call = callback;
    }
    if (call) call(n);
    return S_OK;
  }
};

namespace {

// The server's connection point for the notification events; null if there is none.
IConnectionPoint* find_point(IUnknown* server) {
  if (!server) return nullptr;
  IConnectionPointContainer* container = nullptr;
  if (FAILED(server->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container))) ||
      !container)
    return nullptr;
  IConnectionPoint* point = nullptr;
  // A failed lookup leaves point null; the container is released either way, and the caller owns
  // the returned reference.
  if (FAILED(container->FindConnectionPoint(IID__IVroNotifyEvents, &point))) point = nullptr;
  container->Release();
  return point;
}

}  // namespace

CVroNotifyRecorder::CVroNotifyRecorder() : sink_(new Sink) {
  if (FAILED(CoCreateInstance(CLSID_VroNotify, nullptr, CLSCTX_ALL, IID_IUnknown,
                              reinterpret_cast<void**>(&server_))))
    server_ = nullptr;
  if (IConnectionPoint* point = find_point(server_)) {
    // A cookie of 0 means not subscribed, which subscribed reports and the destructor checks
    // before unadvising.
    if (FAILED(point->Advise(sink_, &cookie_))) cookie_ = 0;
    point->Release();
  }
}

CVroNotifyRecorder::~CVroNotifyRecorder() {
  // Unsubscribes before releasing the server and the sink, so the point drops its reference to the
  // sink first.
  if (cookie_) {
    if (IConnectionPoint* point = find_point(server_)) {
      point->Unadvise(cookie_);
      point->Release();
    }
  }
  if (server_) server_->Release();
  sink_->Release();
}

bool CVroNotifyRecorder::subscribed() const {
  return cookie_ != 0;
}

const std::vector<VroNotification>& CVroNotifyRecorder::notifications() const {
  return sink_->list;
}

void CVroNotifyRecorder::clear() {
  std::lock_guard lock(sink_->mutex);
  sink_->list.clear();
}

void CVroNotifyRecorder::set_callback(std::function<void(const VroNotification&)> callback) {
  std::lock_guard lock(sink_->mutex);
  sink_->callback = std::move(callback);
}
