// The tree iterator: the next sibling is pushed before the first child, so an
// item's whole subtree is visited before its next sibling.
#include "wexiterateur.h"

namespace {
constexpr LPCWSTR kUnit = L"wexui/wexiterateur";
}  // namespace

IMPLEMENT_DYNAMIC(CWEXIterateur, CObject)

namespace {
// Whether the iterator keeps the stack, the filter and the data as this class does: its walk then
// needs no call through the virtual table per item. Without a way to tell, every call goes there.
bool IsPlainIterator(CWEXIterateur* pIt) {
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
  class Access : public CWEXIterateur {
   public:
    using CWEXIterateur::Depile;
    using CWEXIterateur::Empile;
    using CWEXIterateur::IsValidItem;
  };
  using Pop = HTREEITEM (*)(CWEXIterateur*);
  using Push = void (*)(CWEXIterateur*, HTREEITEM);
  using Accept = bool (*)(CWEXIterateur*, HTREEITEM);
  using Data = DWORD_PTR (*)(CWEXIterateur*);
  HTREEITEM (CWEXIterateur::*pop)() = &Access::Depile;
  void (CWEXIterateur::*push)(HTREEITEM) = &Access::Empile;
  bool (CWEXIterateur::*accept)(HTREEITEM) = &Access::IsValidItem;
  DWORD_PTR (CWEXIterateur::*data)() = &CWEXIterateur::GetCurent;
  return reinterpret_cast<Pop>(pIt->*pop) == reinterpret_cast<Pop>(&Access::Depile) &&
         reinterpret_cast<Push>(pIt->*push) == reinterpret_cast<Push>(&Access::Empile) &&
         reinterpret_cast<Accept>(pIt->*accept) == reinterpret_cast<Accept>(&Access::IsValidItem) &&
         reinterpret_cast<Data>(pIt->*data) == reinterpret_cast<Data>(&CWEXIterateur::GetCurent);
#pragma GCC diagnostic pop
#else
  (void)pIt;
  return false;
#endif
}
}  // namespace

CWEXIterateur::CWEXIterateur(CTreeCtrl* pTree)
    : m_pTree(pTree), m_hCurrent(nullptr), m_dataRead(0), m_bDataRead(false), m_bPlain(false) {}

CWEXIterateur::~CWEXIterateur() {
  m_pTree = nullptr;
  m_stack.RemoveAll();
}

DWORD_PTR CWEXIterateur::First(HTREEITEM hStart) {
  WEX_TRY {
    if (m_pTree != nullptr) {
      m_bPlain = IsPlainIterator(this);
      m_stack.RemoveAll();
      HTREEITEM hFrom = IsValidItem(hStart) ? hStart : m_pTree->GetRootItem();
      if (hFrom != nullptr) Empile(hFrom);
    }
    return Next();
  }
  WEX_CATCH(kUnit)
  return 0;
}

DWORD_PTR CWEXIterateur::Next() {
  WEX_TRY {
    m_bDataRead = false;
    if (m_pTree != nullptr && m_bPlain) {
      // The steps below with this class's own stack, filter and data, the same queries in the
      // same order: the top item is replaced by its next sibling, or taken off when it has none.
      const INT_PTR size = m_stack.GetSize();
      if (size == 0) {
        m_hCurrent = nullptr;
        return 0;
      }
      m_hCurrent = m_stack.GetData()[size - 1];
      if (HTREEITEM hNext = m_pTree->GetNextSiblingItem(m_hCurrent))
        m_stack.GetData()[size - 1] = hNext;
      else
        m_stack.RemoveAt(size - 1);
      TVITEMW item = {};
      item.mask = TVIF_CHILDREN | TVIF_PARAM | TVIF_HANDLE;
      item.hItem = m_hCurrent;
      const bool known = m_pTree->GetItem(&item) != FALSE;
      if (known && item.cChildren != 0)
        if (HTREEITEM hChild = m_pTree->GetChildItem(m_hCurrent)) m_stack.Add(hChild);
      return known ? static_cast<DWORD_PTR>(item.lParam) : 0;
    }
    if (m_pTree == nullptr) {
      m_hCurrent = nullptr;
    } else {
      m_hCurrent = Depile();
      if (m_hCurrent != nullptr) {
        Empile(m_pTree->GetNextSiblingItem(m_hCurrent));
        // Whether the item has children and its data come in one query; the data answers the
        // GetCurent below, which a derived iterator may still replace.
        TVITEMW item = {};
        item.mask = TVIF_CHILDREN | TVIF_PARAM | TVIF_HANDLE;
        item.hItem = m_hCurrent;
        const bool known = m_pTree->GetItem(&item) != FALSE;
        if (known && item.cChildren != 0) Empile(m_pTree->GetChildItem(m_hCurrent));
        m_bDataRead = true;
        m_dataRead = known ? static_cast<DWORD_PTR>(item.lParam) : 0;
      }
    }
    const DWORD_PTR data = GetCurent();
    m_bDataRead = false;
    return data;
  }
  WEX_CATCH(kUnit)
  return 0;
}

DWORD_PTR CWEXIterateur::GetCurent() {
  WEX_TRY {
    if (m_pTree == nullptr || m_hCurrent == nullptr) return 0;
    if (m_bDataRead) return m_dataRead;
    return m_pTree->GetItemData(m_hCurrent);
  }
  WEX_CATCH(kUnit)
  return 0;
}

HTREEITEM CWEXIterateur::GetCurentItem() {
  return m_hCurrent;
}

bool CWEXIterateur::IsValidItem(HTREEITEM hItem) {
  return m_pTree != nullptr && hItem != nullptr;
}

HTREEITEM CWEXIterateur::Depile() {
  WEX_TRY {
    const INT_PTR size = m_stack.GetSize();
    if (size == 0) return nullptr;
    HTREEITEM hTop = m_stack.GetAt(size - 1);
    m_stack.RemoveAt(size - 1);
    return hTop;
  }
  WEX_CATCH(kUnit)
  return nullptr;
}

void CWEXIterateur::Empile(HTREEITEM hItem) {
  WEX_TRY {
    if (IsValidItem(hItem)) m_stack.Add(hItem);
  }
  WEX_CATCH(kUnit)
}
