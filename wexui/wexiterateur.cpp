// The tree iterator: the next sibling is pushed before the first child, so an
// item's whole subtree is visited before its next sibling.
#include "wexiterateur.h"

namespace {
constexpr LPCWSTR kUnit = L"wexui/wexiterateur";
}  // namespace

IMPLEMENT_DYNAMIC(CWEXIterateur, CObject)

CWEXIterateur::CWEXIterateur(CTreeCtrl* pTree) : m_pTree(pTree), m_hCurrent(nullptr) {}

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
    if (m_pTree == nullptr) {
      m_hCurrent = nullptr;
    } else {
      m_hCurrent = Depile();
      if (m_hCurrent != nullptr) {
        Empile(m_pTree->GetNextSiblingItem(m_hCurrent));
        if (m_pTree->ItemHasChildren(m_hCurrent)) Empile(m_pTree->GetChildItem(m_hCurrent));
      }
    }
    return GetCurent();
  }
  WEX_CATCH(kUnit)
  return 0;
}

DWORD_PTR CWEXIterateur::GetCurent() {
  WEX_TRY {
    if (m_pTree == nullptr || m_hCurrent == nullptr) return 0;
    return m_pTree->GetItemData(m_hCurrent);
  }
  WEX_CATCH(kUnit)
  return 0;
}

HTREEITEM CWEXIterateur::GetCurentItem() { return m_hCurrent; }

bool CWEXIterateur::IsValidItem(HTREEITEM hItem) { return m_pTree != nullptr && hItem != nullptr; }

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
