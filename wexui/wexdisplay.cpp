// Display contexts and the tree's operations on them.
#include "wexdisplay.h"

#include "wextree.h"

namespace {

constexpr LPCWSTR kUnit = L"wexui/wexdisplay";

DWORD_PTR KeyOf(const void* p) { return reinterpret_cast<DWORD_PTR>(p); }

}  // namespace

IMPLEMENT_DYNCREATE(CWEXDisplayTreeContext, CObject)

CWEXDisplayTreeContext::CWEXDisplayTreeContext() : m_nMode(0), m_dwSelected(0), m_dwFirstVisible(0) {
  WEX_TRY { Reset(); }
  WEX_CATCH(kUnit)
}

CWEXDisplayTreeContext::~CWEXDisplayTreeContext() {
  WEX_TRY { Reset(); }
  WEX_CATCH(kUnit)
}

void CWEXDisplayTreeContext::Reset() {
  WEX_TRY {
    m_nMode = 0;
    m_dwSelected = 0;
    m_dwFirstVisible = 0;
    m_arrExpanded.RemoveAll();
  }
  WEX_CATCH(kUnit)
}

bool CWEXDisplayTreeContext::CopyFrom(CWEXDisplayTreeContext* pOther) {
  bool copied = false;
  WEX_TRY {
    if (!WEXIsPointerSet(pOther)) return false;
    if (pOther == this) {
      Purify();
      return true;
    }
    Reset();
    m_nMode = pOther->m_nMode;
    m_dwSelected = pOther->m_dwSelected;
    m_dwFirstVisible = pOther->m_dwFirstVisible;
    m_arrExpanded.Append(pOther->m_arrExpanded);
    Purify();
    copied = true;
  }
  WEX_CATCH(kUnit)
  return copied;
}

void CWEXDisplayTreeContext::Purify() {
  WEX_TRY {
    // One forward pass that keeps the plausible entries in their order.
    INT_PTR kept = 0;
    const INT_PTR count = m_arrExpanded.GetSize();
    for (INT_PTR i = 0; i < count; ++i) {
      const DWORD_PTR entry = m_arrExpanded[i];
      if (WEXIsPointerSet(reinterpret_cast<const void*>(entry))) m_arrExpanded[kept++] = entry;
    }
    m_arrExpanded.SetSize(kept);
  }
  WEX_CATCH(kUnit)
}

// --- The tree's operations ----------------------------------------------------------------------

int CWEXTreeCtrl::GetDisplayContext(CWEXDisplayTreeContext* pCtx) {
  int result = 0;
  WEX_TRY {
    if (!WEXIsPointerSet(pCtx)) return 0;
    // Both nodes are taken before the context is touched.
    IVroNode* pSelected = GetCurentUserObject(GetSelectedItem());
    IVroNode* pFirstVisible = GetCurentUserObject(GetFirstVisibleItem());
    pCtx->Reset();
    pCtx->m_nMode = GetMode();
    pCtx->m_dwSelected = KeyOf(pSelected);
    pCtx->m_dwFirstVisible = KeyOf(pFirstVisible);
    result = GetTreeExpandedState(GetRootItem(), pCtx->m_arrExpanded);
  }
  WEX_CATCH(kUnit)
  return result;
}

int CWEXTreeCtrl::SetDisplayContext(CWEXDisplayTreeContext* pCtx) {
  int result = 0;
  WEX_TRY {
    if (!WEXIsPointerSet(pCtx)) return 0;
    CWaitCursor wait;
    pCtx->Purify();
    if (IsSameDisplayContext(pCtx) == 0 && pCtx->m_nMode != GetMode()) SetMode(pCtx->m_nMode);
    result = SetTreeExpandedState(pCtx->m_arrExpanded);
    if (pCtx->m_dwSelected != 0) SelectItem(FindTreeItem(pCtx->m_dwSelected));
    if (pCtx->m_dwFirstVisible != 0) {
      if (HTREEITEM hTop = FindTreeItem(pCtx->m_dwFirstVisible)) {
        // Visible first (its ancestors open), then at the top of the view, where it was.
        EnsureVisible(hTop);
        SelectSetFirstVisible(hTop);
      }
      // Back to the left edge once the scrolling is done.
      PostMessage(WM_HSCROLL, SB_PAGELEFT, 0);
    }
    PostMessage(WM_WEXVIEWCHANGED, 0, 0);
  }
  WEX_CATCH(kUnit)
  return result;
}

int CWEXTreeCtrl::IsSameDisplayContext(CWEXDisplayTreeContext* pCtx) {
  int same = 0;
  WEX_TRY {
    if (!WEXIsPointerSet(pCtx)) return 0;
    same = pCtx->m_nMode == GetMode() ? 1 : 0;
  }
  WEX_CATCH(kUnit)
  return same;
}

int CWEXTreeCtrl::CreateDisplayContext(CWEXDisplayTreeContext** ppCtx) {
  int result = 0;
  WEX_TRY {
    if (!WEXIsPointerSet(ppCtx)) return 0;
    auto* pCtx = new CWEXDisplayTreeContext;
    *ppCtx = pCtx;
    result = 1;
    GetDisplayContext(pCtx);
  }
  WEX_CATCH(kUnit)
  return result;
}
