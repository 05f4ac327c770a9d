// The catalogue's exported function (ordinal 4), the library's entry point and the control API.
#include <type_traits>

#include "windows.h"
#include "standin_loader.h"
#include "handlebook_state.h"

namespace standin::handlebook {
namespace {

BOOL get_service(UINT service_id, void** pp_service) {
  if (pp_service == nullptr) return FALSE;
  *pp_service = nullptr;
  bool resources = false;
  bool states = false;
  {
    std::lock_guard<std::mutex> lock(state().mutex_);
    HRESULT status = S_OK;
    if (state().should_fail(HandlebookOp::GetService, &status)) return FALSE;
    resources = service_id == HANDLEBOOK_SERVICE_RESOURCES && state().resources_available_;
    states = service_id == HANDLEBOOK_SERVICE_COMMAND_STATES && state().states_available_;
  }
  // The caller gets its own reference, as with any interface handed out.
  if (resources) {
    resource_service().AddRef();
    *pp_service = static_cast<IHBResourceService*>(&resource_service());
    return TRUE;
  }
  if (states) {
    state_store().AddRef();
    *pp_service = static_cast<IUnknown*>(&state_store());
    return TRUE;
  }
  return FALSE;
}
static_assert(std::is_same_v<decltype(&get_service), PFN_HANDLEBOOK_GET_SERVICE>);

BOOL WINAPI handlebook_entry(HINSTANCE, DWORD, LPVOID) {
  return TRUE;
}

ServiceRefs* refs_of(UINT service_id) {
  if (service_id == HANDLEBOOK_SERVICE_RESOURCES) return &resource_service().refs();
  if (service_id == HANDLEBOOK_SERVICE_COMMAND_STATES) return &state_store().refs();
  return nullptr;
}

}  // namespace
}  // namespace standin::handlebook

WEX_MODULE_ENTRY(standin::handlebook::handlebook_entry);
WEX_EXPORT_ORDINAL(4, "HBGetService", standin::handlebook::get_service);

using standin::handlebook::state;

void HandlebookReset() {
  {
    std::lock_guard<std::mutex> lock(state().mutex_);
    state().reset();
  }
  standin::handlebook::resource_service().refs().reset();
  standin::handlebook::state_store().refs().reset();
}

void HandlebookSetServiceAvailable(UINT serviceId, bool available) {
  std::lock_guard<std::mutex> lock(state().mutex_);
  if (serviceId == HANDLEBOOK_SERVICE_RESOURCES) state().resources_available_ = available;
  if (serviceId == HANDLEBOOK_SERVICE_COMMAND_STATES) state().states_available_ = available;
}

void HandlebookFailNext(HandlebookOp op, int count, HRESULT status) {
  std::lock_guard<std::mutex> lock(state().mutex_);
  auto& failure = state().failures_[static_cast<int>(op)];
  failure.remaining_ = count;
  failure.status_ = status;
}

int HandlebookCallCount(HandlebookOp op) {
  std::lock_guard<std::mutex> lock(state().mutex_);
  return state().calls_[static_cast<int>(op)];
}

long HandlebookOutstandingRefs(UINT serviceId) {
  auto* refs = standin::handlebook::refs_of(serviceId);
  return refs == nullptr ? 0 : refs->outstanding();
}

long HandlebookOverReleases(UINT serviceId) {
  auto* refs = standin::handlebook::refs_of(serviceId);
  return refs == nullptr ? 0 : refs->over_releases();
}

std::vector<HandlebookRegistration> HandlebookRegistrations() {
  std::lock_guard<std::mutex> lock(state().mutex_);
  std::vector<HandlebookRegistration> out;
  for (const auto& [key, registration] : state().registrations_)
    out.push_back(HandlebookRegistration{key, registration.name_, registration.resource_handle_});
  return out;
}

size_t HandlebookResourceDepth() {
  std::lock_guard<std::mutex> lock(state().mutex_);
  return state().entered_.size();
}

void HandlebookSetStateValue(const std::wstring& key, const std::wstring& name, const std::wstring& value) {
  std::lock_guard<std::mutex> lock(state().mutex_);
  state().values_[{key, name}] = value;
}

void HandlebookClearStateValue(const std::wstring& key, const std::wstring& name) {
  std::lock_guard<std::mutex> lock(state().mutex_);
  state().values_.erase({key, name});
}

void HandlebookClearStateValues() {
  std::lock_guard<std::mutex> lock(state().mutex_);
  state().values_.clear();
}

void HandlebookSetCommandState(UINT commandId, const std::wstring& value) {
  HandlebookSetStateValue(std::to_wstring(commandId), L"state", value);
}

void HandlebookSetStateStoreInterface(bool offered) {
  std::lock_guard<std::mutex> lock(state().mutex_);
  state().store_interface_offered_ = offered;
}
