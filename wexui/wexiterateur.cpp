// The tree iterator: the next sibling is pushed before the first child, so an
// item's whole subtree is visited before its next sibling.
#include "wexiterateur.h"

namespace {
constexpr LPCWSTR kUnit = L"wexui/wexiterateur";
}  // namespace

IMPLEMENT_DYNAMIC(CWEXIterateur, CObject)

CWEXIterateur::CWEXIterateur(CTreeCtrl* pTree)
    : m_pTree(pTree), m_hCurrent(nullptr), m_dataRead(0), m_bDataRead(false) {}

CWEXIterateur::~CWEXIterateur() {
  m_pTree = nullptr;
  m_stack.RemoveAll();
}

DWORD_PTR CWEXIterateur::First(HTREEITEM hStart) {
  WEX_TRY {
    if (m_pTree != nullptr) {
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
