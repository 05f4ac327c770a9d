// Connection points, their container, and the enumerators over both.
#include <algorithm>

#include "atlcom.h"

namespace {

// An enumerator over a snapshot taken when it was made. Item holds its own
// reference; hand_out gives the receiver one more.
template <class Base, class Item, class Out>
class SnapshotEnum : public CComObjectRoot, public Base {
 public:
  typedef SnapshotEnum<Base, Item, Out> Self;
  // Only Base is mapped, so a QueryInterface for IUnknown also answers with the Base pointer,
  // which is the first entry.
  BEGIN_COM_MAP(Self)
  COM_INTERFACE_ENTRY(Base)
  END_COM_MAP()

  SnapshotEnum(std::vector<Item> items, size_t pos) : items_(std::move(items)), pos_(pos) {}

  // Hands out up to celt items from pos_ onward and moves pos_ past them. With three items and
  // pos_ at 2, Next(2) fills one slot, sets the count to 1 and answers S_FALSE; pos_ is then 3 and
  // later calls fetch nothing.
  STDMETHOD(Next)(ULONG celt, Out* rgelt, ULONG* pceltFetched) override {
    // A null count is accepted only when exactly one item is asked for.
    if (rgelt == nullptr || (celt != 1 && pceltFetched == nullptr)) return E_POINTER;
    ULONG fetched = 0;
    while (fetched < celt && pos_ < items_.size()) {
      hand_out(items_[pos_++], &rgelt[fetched]);
      ++fetched;
    }
    if (pceltFetched != nullptr) *pceltFetched = fetched;
    return fetched == celt ? S_OK : S_FALSE;
  }
  // Past the end the position is clamped and S_FALSE given. With five items and pos_ at 3, Skip(2)
  // lands on 5 with S_OK, while Skip(3) also lands on 5 but answers S_FALSE.
  STDMETHOD(Skip)(ULONG celt) override {
    size_t left = items_.size() - pos_;
    if (celt > left) {
      pos_ = items_.size();
      return S_FALSE;
    }
    pos_ += celt;
    return S_OK;
  }
  STDMETHOD(Reset)() override {
    pos_ = 0;
    return S_OK;
  }
  // The clone gets a copy of the snapshot and the current position, so it goes on from the same
  // item and then moves independently.
  STDMETHOD(Clone)(Base** ppEnum) override {
    if (ppEnum == nullptr) return E_POINTER;
    return CreateComObject<Self>(__uuidof(Base), reinterpret_cast<void**>(ppEnum), items_, pos_);
  }

 private:
  static void hand_out(const std::pair<DWORD, CComPtr<IUnknown>>& item, CONNECTDATA* out) {
    out->dwCookie = item.first;
    out->pUnk = item.second;
    if (out->pUnk != nullptr) out->pUnk->AddRef();
  }
  static void hand_out(const CComPtr<IConnectionPoint>& item, IConnectionPoint** out) {
    *out = item;
    if (*out != nullptr) (*out)->AddRef();
  }

  std::vector<Item> items_;  // the snapshot
  size_t pos_;               // index of the next item to hand out
};

// Each cookie is paired with a sink held by CComPtr, so a snapshot keeps its sinks alive even
// after they are unadvised.
typedef SnapshotEnum<IEnumConnections, std::pair<DWORD, CComPtr<IUnknown>>, CONNECTDATA> ConnectionEnumerator;
typedef SnapshotEnum<IEnumConnectionPoints, CComPtr<IConnectionPoint>, IConnectionPoint*> PointEnumerator;

}  // namespace

// ---- connection point ------------------------------------------------------

CComConnectionPoint::CComConnectionPoint(IConnectionPointContainer* container, REFIID iid)
    : m_pContainer(container), m_iid(iid), m_dwNextCookie(1) {}

CComConnectionPoint::~CComConnectionPoint() {
  UnadviseAll();
}

// IUnknown and IConnectionPoint both answer with this point itself; any other interface gives
// E_NOINTERFACE.
STDMETHODIMP CComConnectionPoint::QueryInterface(REFIID riid, void** ppvObject) {
  if (ppvObject == nullptr) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IConnectionPoint)) {
    *ppvObject = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
  }
  *ppvObject = nullptr;
  return E_NOINTERFACE;
}

// The point keeps no count of its own. Every reference is counted on the container, which owns the
// point through m_points, so the number returned is the container's.
STDMETHODIMP_(ULONG) CComConnectionPoint::AddRef() {
  return m_pContainer->AddRef();
}

STDMETHODIMP_(ULONG) CComConnectionPoint::Release() {
  return m_pContainer->Release();
}

STDMETHODIMP CComConnectionPoint::GetConnectionInterface(IID* pIID) {
  if (pIID == nullptr) return E_POINTER;
  *pIID = m_iid;
  return S_OK;
}

STDMETHODIMP CComConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** ppCPC) {
  if (ppCPC == nullptr) return E_POINTER;
  *ppCPC = m_pContainer;
  m_pContainer->AddRef();
  return S_OK;
}

// The sink is asked for m_iid, and the reference that query returns is the one the table keeps
// until Unadvise or UnadviseAll releases it. A sink lacking the interface gets
// CONNECT_E_CANNOTCONNECT and a cookie of 0.
STDMETHODIMP CComConnectionPoint::Advise(IUnknown* pUnkSink, DWORD* pdwCookie) {
  if (pdwCookie == nullptr) return E_POINTER;
  *pdwCookie = 0;
  if (pUnkSink == nullptr) return E_POINTER;
  IUnknown* sink = nullptr;
  if (FAILED(pUnkSink->QueryInterface(m_iid, reinterpret_cast<void**>(&sink))) || sink == nullptr) {
    return CONNECT_E_CANNOTCONNECT;
  }
  // The lock is taken only after the query, so the sink's QueryInterface never runs under m_mutex.
  std::lock_guard<std::mutex> lock(m_mutex);
  // Cookies start at 1 and go up by one for each successful Advise.
  DWORD cookie = m_dwNextCookie++;
  m_connections.emplace(cookie, sink);
  *pdwCookie = cookie;
  return S_OK;
}

// An unknown cookie, or one already unadvised, gives CONNECT_E_NOCONNECTION and leaves the table
// as it was.
STDMETHODIMP CComConnectionPoint::Unadvise(DWORD dwCookie) {
  IUnknown* sink = nullptr;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_connections.find(dwCookie);
    if (it == m_connections.end()) return CONNECT_E_NOCONNECTION;
    sink = it->second;
    m_connections.erase(it);
  }
  // Released outside the lock: the sink's destruction may call back here.
  sink->Release();
  return S_OK;
}

// The enumerator works on a copy taken now, so connections added or dropped later do not show in
// it.
STDMETHODIMP CComConnectionPoint::EnumConnections(IEnumConnections** ppEnum) {
  if (ppEnum == nullptr) return E_POINTER;
  *ppEnum = nullptr;
  return CreateComObject<ConnectionEnumerator>(IID_IEnumConnections, reinterpret_cast<void**>(ppEnum),
                                               GetConnections(), size_t{0});
}

size_t CComConnectionPoint::GetConnectionCount() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_connections.size();
}

bool CComConnectionPoint::IsConnected(DWORD dwCookie) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_connections.count(dwCookie) != 0;
}

// The table is copied under the lock, each sink with its own reference, in ascending cookie order,
// which is the order of Advise.
std::vector<std::pair<DWORD, CComPtr<IUnknown>>> CComConnectionPoint::GetConnections() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::vector<std::pair<DWORD, CComPtr<IUnknown>>> out;
  out.reserve(m_connections.size());
  for (const auto& [cookie, sink] : m_connections) out.emplace_back(cookie, CComPtr<IUnknown>(sink));
  return out;
}

// The swap empties the table in one step under the lock. The sinks are then released with no lock
// held, so a release that calls back into Advise or Unadvise does not deadlock, and sinks advised
// meanwhile stay connected.
void CComConnectionPoint::UnadviseAll() {
  std::map<DWORD, IUnknown*> dropped;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    dropped.swap(m_connections);
  }
  for (auto& [cookie, sink] : dropped) sink->Release();
}

// ---- container ---------------------------------------------------------------

CComConnectionPointContainer::~CComConnectionPointContainer() {
  // Sinks are let go before the points themselves disappear, in the order
  // the points were added.
  for (auto& point : m_points) point->UnadviseAll();
}

// Each point is AddRef'd through CComPtr, which counts on the container, so an enumerator keeps
// the container alive. Points come in the order they were added.
STDMETHODIMP CComConnectionPointContainer::EnumConnectionPoints(IEnumConnectionPoints** ppEnum) {
  if (ppEnum == nullptr) return E_POINTER;
  *ppEnum = nullptr;
  std::vector<CComPtr<IConnectionPoint>> points;
  points.reserve(m_points.size());
  for (auto& point : m_points) points.emplace_back(point.get());
  return CreateComObject<PointEnumerator>(IID_IEnumConnectionPoints, reinterpret_cast<void**>(ppEnum),
                                          std::move(points), size_t{0});
}

// When no point serves riid, *ppCP is left null. Otherwise the added reference lands on the
// container.
STDMETHODIMP CComConnectionPointContainer::FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) {
  if (ppCP == nullptr) return E_POINTER;
  *ppCP = GetConnectionPoint(riid);
  if (*ppCP == nullptr) return CONNECT_E_NOCONNECTION;
  (*ppCP)->AddRef();
  return S_OK;
}

// There is at most one point per IID: asking again returns the existing point. That point stays
// owned by the container.
CComConnectionPoint* CComConnectionPointContainer::AddConnectionPoint(REFIID riid) {
  if (CComConnectionPoint* existing = GetConnectionPoint(riid)) return existing;
  m_points.push_back(std::make_unique<CComConnectionPoint>(this, riid));
  return m_points.back().get();
}

// Searches linearly in the order the points were added and gives no reference.
CComConnectionPoint* CComConnectionPointContainer::GetConnectionPoint(REFIID riid) const noexcept {
  for (const auto& point : m_points) {
    if (IsEqualIID(point->GetIID(), riid)) return point.get();
  }
  return nullptr;
}
