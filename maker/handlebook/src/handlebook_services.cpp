// The resource service and the command state store.
#include "handlebook_state.h"

namespace standin::handlebook {

ULONG ServiceRefs::release() {
  long current = outstanding_.load();
  while (current > 0) {
    if (outstanding_.compare_exchange_weak(current, current - 1)) return static_cast<ULONG>(current);
  }
  ++over_releases_;
  return 1;
}

bool State::should_fail(HandlebookOp op, HRESULT* status) {
  int index = static_cast<int>(op);
  ++calls_[index];
  Failure& failure = failures_[index];
  if (failure.remaining_ == 0) return false;
  if (failure.remaining_ > 0) --failure.remaining_;
  *status = failure.status_;
  return true;
}

void State::reset() {
  registrations_.clear();
  entered_.clear();
  values_.clear();
  for (int i = 0; i < kOpCount; ++i) {
    failures_[i] = Failure();
    calls_[i] = 0;
  }
  resources_available_ = true;
  states_available_ = true;
  store_interface_offered_ = true;
}

State& state() {
  static State* instance = new State();
  return *instance;
}

ResourceService& resource_service() {
  static ResourceService* instance = new ResourceService();
  return *instance;
}

StateStore& state_store() {
  static StateStore* instance = new StateStore();
  return *instance;
}

// ---- resource service ----------------------------------------------------------------------------

HRESULT ResourceService::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  if (IsEqualIID(riid, __uuidof(IUnknown)) || IsEqualIID(riid, __uuidof(IHBResourceService))) {
    *ppv = static_cast<IHBResourceService*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

HRESULT ResourceService::GetVersion(DWORD* pVersion) {
  std::lock_guard<std::mutex> lock(state().mutex_);
  HRESULT status = S_OK;
  if (state().should_fail(HandlebookOp::GetVersion, &status)) return status;
  if (pVersion == nullptr) return E_POINTER;
  *pVersion = 0x00010000;
  return S_OK;
}

HRESULT ResourceService::GetModuleCount(UINT* pCount) {
  std::lock_guard<std::mutex> lock(state().mutex_);
  HRESULT status = S_OK;
  if (state().should_fail(HandlebookOp::GetModuleCount, &status)) return status;
  if (pCount == nullptr) return E_POINTER;
  *pCount = static_cast<UINT>(state().registrations_.size());
  return S_OK;
}

HRESULT ResourceService::RegisterModuleName(UINT key, LPCWSTR name) {
  std::lock_guard<std::mutex> lock(state().mutex_);
  HRESULT status = S_OK;
  if (state().should_fail(HandlebookOp::RegisterModuleName, &status)) return status;
  if (name == nullptr || *name == 0) return E_INVALIDARG;
  state().registrations_[key].name_ = name;
  return S_OK;
}

HRESULT ResourceService::GetModuleName(UINT key, BSTR* pName) {
  std::lock_guard<std::mutex> lock(state().mutex_);
  if (pName != nullptr) *pName = nullptr;
  HRESULT status = S_OK;
  if (state().should_fail(HandlebookOp::GetModuleName, &status)) return status;
  if (pName == nullptr) return E_POINTER;
  auto it = state().registrations_.find(key);
  if (it == state().registrations_.end() || it->second.name_.empty()) return S_FALSE;
  *pName = SysAllocString(it->second.name_.c_str());
  return *pName == nullptr ? E_OUTOFMEMORY : S_OK;
}

HRESULT ResourceService::UnregisterModule(UINT key) {
  std::lock_guard<std::mutex> lock(state().mutex_);
  HRESULT status = S_OK;
  if (state().should_fail(HandlebookOp::UnregisterModule, &status)) return status;
  return state().registrations_.erase(key) == 0 ? S_FALSE : S_OK;
}

int ResourceService::EnterResources(UINT key, HINSTANCE current, HINSTANCE* pOut) {
  std::lock_guard<std::mutex> lock(state().mutex_);
  HRESULT status = S_OK;
  if (state().should_fail(HandlebookOp::EnterResources, &status)) return 1;
  if (pOut == nullptr) return 1;
  auto it = state().registrations_.find(key);
  if (it == state().registrations_.end() || it->second.resource_handle_ == nullptr) return 1;
  // Read now, not at registration: the component fills its handle field after it registers.
  HINSTANCE handle = *static_cast<HINSTANCE*>(it->second.resource_handle_);
  if (handle == nullptr) return 1;
  state().entered_.push_back(Entered{key, current});
  *pOut = handle;
  return 0;
}

int ResourceService::LeaveResources(HINSTANCE* pOut) {
  std::lock_guard<std::mutex> lock(state().mutex_);
  HRESULT status = S_OK;
  if (state().should_fail(HandlebookOp::LeaveResources, &status)) return 1;
  if (pOut == nullptr || state().entered_.empty()) return 1;
  *pOut = state().entered_.back().previous_;
  state().entered_.pop_back();
  return 0;
}

HRESULT ResourceService::RegisterResourceHandle(UINT key, void* pResourceHandle) {
  std::lock_guard<std::mutex> lock(state().mutex_);
  HRESULT status = S_OK;
  if (state().should_fail(HandlebookOp::RegisterResourceHandle, &status)) return status;
  if (pResourceHandle == nullptr) return E_INVALIDARG;
  state().registrations_[key].resource_handle_ = pResourceHandle;
  return S_OK;
}

// ---- command state store -------------------------------------------------------------------------

HRESULT StateStore::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  bool offered = false;
  {
    std::lock_guard<std::mutex> lock(state().mutex_);
    offered = state().store_interface_offered_;
  }
  if (IsEqualIID(riid, __uuidof(IUnknown)) || (offered && IsEqualIID(riid, __uuidof(IHBStateStore)))) {
    *ppv = static_cast<IHBStateStore*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

HRESULT StateStore::GetValue(LPCWSTR key, LPCWSTR name, BSTR* pValue) {
  std::lock_guard<std::mutex> lock(state().mutex_);
  if (pValue != nullptr) *pValue = nullptr;
  HRESULT status = S_OK;
  if (state().should_fail(HandlebookOp::GetValue, &status)) return status;
  if (pValue == nullptr) return E_POINTER;
  if (key == nullptr || name == nullptr) return E_INVALIDARG;
  auto it = state().values_.find(std::pair<std::wstring_view, std::wstring_view>(key, name));
  if (it == state().values_.end()) return S_FALSE;
  *pValue = SysAllocString(it->second.c_str());
  return *pValue == nullptr ? E_OUTOFMEMORY : S_OK;
}

HRESULT StateStore::SetValue(LPCWSTR key, LPCWSTR name, LPCWSTR value) {
  std::lock_guard<std::mutex> lock(state().mutex_);
  HRESULT status = S_OK;
  if (state().should_fail(HandlebookOp::SetValue, &status)) return status;
  if (key == nullptr || name == nullptr) return E_INVALIDARG;
  if (value == nullptr) return state().values_.erase({key, name}) == 0 ? S_FALSE : S_OK;
  state().values_[{key, name}] = value;
  return S_OK;
}

}  // namespace standin::handlebook
