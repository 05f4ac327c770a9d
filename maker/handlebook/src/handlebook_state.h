// The catalogue's state: the two services, their data, and the knobs the control API turns.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "handlebook.h"

namespace standin::handlebook {

constexpr int kOpCount = static_cast<int>(HandlebookOp::SetValue) + 1;

// Reference count of a service that lives as long as the library. The catalogue holds one reference
// of its own, so callers' releases never bring the service to zero; a release beyond what callers
// took is counted instead of being applied.
class ServiceRefs {
 public:
  ULONG add_ref() { return static_cast<ULONG>(++outstanding_ + 1); }
  ULONG release();
  long outstanding() const { return outstanding_.load(); }
  long over_releases() const { return over_releases_.load(); }
  void reset() {
    outstanding_ = 0;
    over_releases_ = 0;
  }

 private:
  std::atomic<long> outstanding_{0};
  std::atomic<long> over_releases_{0};
};

class ResourceService final : public IHBResourceService {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return refs_.add_ref(); }
  ULONG STDMETHODCALLTYPE Release() override { return refs_.release(); }

  HRESULT STDMETHODCALLTYPE GetVersion(DWORD* pVersion) override;
  HRESULT STDMETHODCALLTYPE GetModuleCount(UINT* pCount) override;
  HRESULT STDMETHODCALLTYPE RegisterModuleName(UINT key, LPCWSTR name) override;
  HRESULT STDMETHODCALLTYPE GetModuleName(UINT key, BSTR* pName) override;
  HRESULT STDMETHODCALLTYPE UnregisterModule(UINT key) override;
  int STDMETHODCALLTYPE EnterResources(UINT key, HINSTANCE current, HINSTANCE* pOut) override;
  int STDMETHODCALLTYPE LeaveResources(HINSTANCE* pOut) override;
  HRESULT STDMETHODCALLTYPE RegisterResourceHandle(UINT key, void* pResourceHandle) override;

  ServiceRefs& refs() { return refs_; }

 private:
  ServiceRefs refs_;
};

class StateStore final : public IHBStateStore {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return refs_.add_ref(); }
  ULONG STDMETHODCALLTYPE Release() override { return refs_.release(); }

  HRESULT STDMETHODCALLTYPE GetValue(LPCWSTR key, LPCWSTR name, BSTR* pValue) override;
  HRESULT STDMETHODCALLTYPE SetValue(LPCWSTR key, LPCWSTR name, LPCWSTR value) override;

  ServiceRefs& refs() { return refs_; }

 private:
  ServiceRefs refs_;
};

struct Registration {
  std::wstring name_;
  void* resource_handle_ = nullptr;  // address of the component's HINSTANCE field
};

struct Entered {
  UINT key_ = 0;
  HINSTANCE previous_ = nullptr;  // the caller's handle before the enter
};

struct Failure {
  int remaining_ = 0;  // calls still to fail; negative: all of them
  HRESULT status_ = E_FAIL;
};

// Orders the store's (key, name) pairs, and finds one from two views of the caller's strings
// without copying them first.
struct ValueKeyLess {
  using is_transparent = void;
  template <class A, class B>
  bool operator()(const A& a, const B& b) const {
    const int c = std::wstring_view(a.first).compare(std::wstring_view(b.first));
    if (c != 0) return c < 0;
    return std::wstring_view(a.second) < std::wstring_view(b.second);
  }
};

// Everything the services and the control API share, under one lock.
struct State {
  std::mutex mutex_;
  std::map<UINT, Registration> registrations_;
  std::vector<Entered> entered_;  // latest enter last
  std::map<std::pair<std::wstring, std::wstring>, std::wstring, ValueKeyLess> values_;
  Failure failures_[kOpCount];
  int calls_[kOpCount] = {};
  bool resources_available_ = true;
  bool states_available_ = true;
  bool store_interface_offered_ = true;

  // Counts a call of `op` and says whether it must fail, with the status to fail with. Caller holds
  // the lock.
  bool should_fail(HandlebookOp op, HRESULT* status);
  void reset();
};

State& state();
ResourceService& resource_service();
StateStore& state_store();

}  // namespace standin::handlebook
