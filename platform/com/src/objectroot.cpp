// The reference-counted root of server objects and its interface lookup.
#include <atomic>

#include "atlcom.h"

namespace {
std::atomic<LONG> g_live_objects{0};
}

LONG standin::live_com_objects() {
  return g_live_objects.load();
}

CComObjectRoot::CComObjectRoot() noexcept : m_dwRef(0) {
  ++g_live_objects;
}

CComObjectRoot::~CComObjectRoot() {
  --g_live_objects;
}

ULONG CComObjectRoot::InternalRelease() noexcept {
  LONG left = --m_dwRef;
  if (left == 0) {
    // Keep the count above zero while the hook runs, so that references it
    // takes and gives back do not destroy the object a second time.
    m_dwRef = 1;
    FinalRelease();
    delete this;
    return 0;
  }
  return static_cast<ULONG>(left);
}

HRESULT CComObjectRoot::InternalQueryInterface(void* pThis, const standin::ComInterfaceEntry* entries,
                                               REFIID riid, void** ppvObject) noexcept {
  if (ppvObject == nullptr) return E_POINTER;
  *ppvObject = nullptr;
  if (entries == nullptr || entries[0].iid == nullptr) return E_NOINTERFACE;
  IUnknown* found = nullptr;
  if (IsEqualIID(riid, IID_IUnknown)) {
    found = entries[0].cast(pThis);
  } else {
    for (const standin::ComInterfaceEntry* e = entries; e->iid != nullptr; ++e) {
      if (IsEqualIID(*e->iid, riid)) {
        found = e->cast(pThis);
        break;
      }
    }
  }
  if (found == nullptr) return E_NOINTERFACE;
  found->AddRef();
  *ppvObject = found;
  return S_OK;
}
