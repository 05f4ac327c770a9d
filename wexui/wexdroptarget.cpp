// The drop target of a tree: the platform's drag events over the tree turned into the drop
// highlight, the insert mark, the drag prompt and the drop, decided by the tree's rules.
#include <afxadv.h>

#include "wexdragdrop.h"
#include "wextree.h"

namespace {

constexpr LPCWSTR kUnit = L"wexui/wexdragdrop";
// Hit-test flags of a point on an item's row.
constexpr UINT kOnItemRow = TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMINDENT | TVHT_ONITEMBUTTON |
                            TVHT_ONITEMRIGHT | TVHT_ONITEMSTATEICON;
constexpr UINT kNotScrolling = 0xFFFF;  // the scroll direction code while no scrolling runs

CWEXTreeCtrl* TreeOf(CWnd* pWnd) {
  if (pWnd == nullptr || !pWnd->IsKindOf(RUNTIME_CLASS(CWEXTreeCtrl))) return nullptr;
  return static_cast<CWEXTreeCtrl*>(pWnd);
}

CWnd* SourceWindow() {
  CWEXDropSource* pSource = CWEXTreeCtrl::m_lpDropSource;
  return pSource != nullptr ? pSource->GetSourceWindow() : nullptr;
}

// The drag image is hidden while the window under it paints, and shown again afterwards.
void HideImage() {
  if (CWEXTreeCtrl::m_lpDropSource != nullptr) CWEXTreeCtrl::m_lpDropSource->DragImageLock(FALSE);
}
void ShowImage() {
  if (CWEXTreeCtrl::m_lpDropSource != nullptr) CWEXTreeCtrl::m_lpDropSource->DragImageLock(TRUE);
}

bool InsertMarksOn(CWEXTreeCtrl* pTree) {
  return pTree->IsInsertMarkBehaviorAvailable() == 1;
}

void ClearInsertMark(CWEXTreeCtrl* pTree) {
  pTree->SetInsertMark(nullptr, TRUE);
}

// The proposed effect: a move inside the tree the drag came from, a copy anywhere else.
DROPEFFECT ProposedEffect(CWnd* pWnd) {
  CWEXDropSource* pSource = CWEXTreeCtrl::m_lpDropSource;
  return pSource != nullptr && pSource->IsOnSourceWindow(pWnd) ? DROPEFFECT_MOVE : DROPEFFECT_COPY;
}

}  // namespace

IMPLEMENT_DYNAMIC(CWEXDropTarget, COleDropTarget)

CWEXDropTarget::CWEXDropTarget() : m_cfFormat(0), m_bSourceAvailable(false) {}

CWEXDropTarget::~CWEXDropTarget() {
  m_spDragObject.Release();
}

void CWEXDropTarget::SetClipFormat(UINT cf) {
  m_cfFormat = cf;
}

void CWEXDropTarget::UnLock(bool b) {
  m_bSourceAvailable = b;
}

bool CWEXDropTarget::IsSourceAvailable() {
  return m_bSourceAvailable;
}

void CWEXDropTarget::Revoke() {
  COleDropTarget::Revoke();
}

bool CWEXDropTarget::OffersFormat(COleDataObject* pDataObject) const {
  return pDataObject != nullptr && m_cfFormat != 0 &&
         pDataObject->IsDataAvailable(static_cast<CLIPFORMAT>(m_cfFormat));
}

CComPtr<IVroNode> CWEXDropTarget::GetDragObject(COleDataObject* pDataObject) const {
  AFX_MANAGE_STATE(AfxGetAppModuleState());
  CComPtr<IVroNode> spNode;
  // The payload is an address: it is read only while a drop source of this process runs a drag.
  if (CWEXTreeCtrl::m_lpDropSource == nullptr) return spNode;
  WEX_TRY {
    if (WEXIsPointerSet(pDataObject) && AfxIsValidAddress(pDataObject, sizeof(COleDataObject), FALSE)) {
      spNode = WEXReadDragNode(pDataObject, m_cfFormat);
    } else if (m_lpDataObject != nullptr) {
      COleDataObject current;
      current.Attach(m_lpDataObject, FALSE);
      spNode = WEXReadDragNode(&current, m_cfFormat);
    }
  }
  WEX_CATCH(kUnit)
  return spNode;
}

CComPtr<IVroNode> CWEXDropTarget::GetDropObject(CWnd* pWnd) const {
  AFX_MANAGE_STATE(AfxGetAppModuleState());
  CComPtr<IVroNode> spNode;
  WEX_TRY {
    CWEXTreeCtrl* pTree = TreeOf(pWnd);
    if (pTree != nullptr) {
      // Without a highlighted item there is no drop object (a null item would name the selection).
      if (HTREEITEM hItem = pTree->GetDropHilightItem()) spNode = pTree->GetCurentUserObject(hItem);
    }
  }
  WEX_CATCH(kUnit)
  return spNode;
}

DROPEFFECT CWEXDropTarget::OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState,
                                       CPoint point) {
  AFX_MANAGE_STATE(AfxGetAppModuleState());
  DROPEFFECT result = DROPEFFECT_NONE;
  WEX_TRY {
    m_spDragObject.Release();
    bool bBase = true;
    CWEXTreeCtrl* pTree = TreeOf(pWnd);
    if (pTree != nullptr && OffersFormat(pDataObject)) {
      UnLock(pTree->AcceptDragFrom(SourceWindow()) != 0);
      if (IsSourceAvailable()) {
        m_spDragObject = GetDragObject(pDataObject);
        if (m_spDragObject != nullptr) {
          bBase = false;
          result = OnDragOver(pWnd, pDataObject, dwKeyState, point);
        }
      }
    }
    if (bBase) result = COleDropTarget::OnDragEnter(pWnd, pDataObject, dwKeyState, point);
  }
  WEX_CATCH(kUnit)
  ShowImage();
  return result;
}

DROPEFFECT CWEXDropTarget::OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState,
                                      CPoint point) {
  AFX_MANAGE_STATE(AfxGetAppModuleState());
  DROPEFFECT result = DROPEFFECT_NONE;
  WEX_TRY {
    bool bBase = true;
    CWEXTreeCtrl* pTree = TreeOf(pWnd);
    if (pTree != nullptr) {
      UINT nFlags = 0;
      const HTREEITEM hItem = pTree->HitTest(point, &nFlags);
      HideImage();
      if (InsertMarksOn(pTree)) ClearInsertMark(pTree);
      if (hItem == nullptr || (nFlags & kOnItemRow) == 0) {
        // Off the items the drop highlight stays where it was.
        ShowImage();
        return DROPEFFECT_NONE;
      }
      pTree->SelectDropTarget(hItem);
      bool bMarked = false;
      if (IsSourceAvailable() && m_spDragObject != nullptr && OffersFormat(pDataObject)) {
        CComPtr<IVroNode> spNode = pTree->GetCurentUserObject(hItem);
        if (spNode != nullptr && pTree->IsValidObjectForDrop(m_spDragObject, spNode)) {
          bBase = false;
          CRect rect;
          pTree->GetItemRect(hItem, &rect, FALSE);
          const BOOL bAfter = point.y > (rect.top + rect.bottom) / 2;
          if (InsertMarksOn(pTree)) {
            pTree->SetInsertMark(hItem, bAfter);
            bMarked = true;
          }
          pTree->DragPromptText(m_spDragObject, spNode, TRUE, bAfter);
          result = pTree->GetDropEffect(SourceWindow(), ProposedEffect(pWnd));
        }
      }
      if (!bMarked) ClearInsertMark(pTree);
    }
    if (bBase) result = COleDropTarget::OnDragOver(pWnd, pDataObject, dwKeyState, point);
  }
  WEX_CATCH(kUnit)
  ShowImage();
  return result;
}

void CWEXDropTarget::OnDragLeave(CWnd* pWnd) {
  AFX_MANAGE_STATE(AfxGetAppModuleState());
  WEX_TRY {
    m_spDragObject.Release();
    HideImage();
    if (CWEXTreeCtrl* pTree = TreeOf(pWnd)) {
      pTree->SelectDropTarget(nullptr);
      if (InsertMarksOn(pTree)) ClearInsertMark(pTree);
      // Windows that derive from or subclass the tree learn that the drag has left it.
      pTree->PostMessage(WM_WEXVIEWCHANGED, 0, 0);
    }
    if (pWnd != nullptr && ::IsWindow(pWnd->GetSafeHwnd())) pWnd->UpdateWindow();
  }
  WEX_CATCH(kUnit)
  ShowImage();
}

BOOL CWEXDropTarget::OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point) {
  AFX_MANAGE_STATE(AfxGetAppModuleState());
  BOOL result = FALSE;
  WEX_TRY {
    CWEXTreeCtrl* pTree = TreeOf(pWnd);
    if (pTree != nullptr && OffersFormat(pDataObject) && m_spDragObject != nullptr && IsSourceAvailable()) {
      const HTREEITEM hItem = pTree->HitTest(point);
      if (hItem != nullptr) {
        HideImage();
        pTree->SelectDropTarget(hItem);
        // The dragged node is held here: a hook that ends the visit does not take it away.
        CComPtr<IVroNode> spDrag = m_spDragObject;
        if (pTree->IsValidObjectForDrop(spDrag, GetDropObject(pWnd)))
          result = pTree->DoDrop(point, spDrag, GetDropObject(pWnd));
        if (::IsWindow(pTree->GetSafeHwnd())) {
          pTree->SelectDropTarget(nullptr);
          if (InsertMarksOn(pTree)) ClearInsertMark(pTree);
        }
        ShowImage();
        m_spDragObject.Release();
        return result;
      }
      if (InsertMarksOn(pTree)) ClearInsertMark(pTree);
    }
    result = COleDropTarget::OnDrop(pWnd, pDataObject, dropEffect, point);
    if (pWnd != nullptr && ::IsWindow(pWnd->GetSafeHwnd())) pWnd->UpdateWindow();
  }
  WEX_CATCH(kUnit)
  return result;
}

DROPEFFECT CWEXDropTarget::OnDragScroll(CWnd* pWnd, DWORD dwKeyState, CPoint point) {
  AFX_MANAGE_STATE(AfxGetAppModuleState());
  DROPEFFECT result = DROPEFFECT_NONE;
  WEX_TRY {
    const DROPEFFECT proposed = DROPEFFECT_SCROLL | ProposedEffect(pWnd);
    UINT nCode = kNotScrolling;
    if (pWnd != nullptr) {
      CRect client;
      pWnd->GetClientRect(&client);
      CRect inner = client;
      inner.InflateRect(-nScrollInset, -nScrollInset);
      if (client.PtInRect(point) && !inner.PtInRect(point)) {
        if (point.x < inner.left) nCode = SB_LINELEFT;
        if (point.x >= inner.right) nCode = SB_LINERIGHT;
        if (nCode != kNotScrolling) {
          HideImage();
          if (pWnd->SendMessage(WM_HSCROLL, nCode, 0) == 0) nCode = kNotScrolling;
          ShowImage();
        }
        const bool bVertical = point.y < inner.top || point.y >= inner.bottom;
        if (point.y < inner.top) nCode = SB_LINEUP;
        if (point.y >= inner.bottom) nCode = SB_LINEDOWN;
        if (bVertical) {
          HideImage();
          // The line is scrolled at once, on every call in the band; a tree answers 0, so it never
          // waits for the scroll delay.
          if (pWnd->SendMessage(WM_VSCROLL, nCode, 0) == 0) nCode = kNotScrolling;
          ShowImage();
        }
      }
    }
    if (nCode == kNotScrolling) {
      if (m_nTimerID != kNotScrolling) {
        COleDataObject current;
        current.Attach(m_lpDataObject, FALSE);
        COleDropTarget::OnDragEnter(pWnd, &current, dwKeyState, point);
        m_nTimerID = kNotScrolling;
      }
      return DROPEFFECT_NONE;
    }
    const DWORD now = ::GetTickCount();
    if (nCode != m_nTimerID) {
      m_dwLastTick = now;
      m_nScrollDelay = nScrollDelay;
    }
    if (now - m_dwLastTick > m_nScrollDelay) {
      m_dwLastTick = now;
      m_nScrollDelay = nScrollInterval;
    }
    if (m_nTimerID == kNotScrolling) COleDropTarget::OnDragLeave(pWnd);
    m_nTimerID = nCode;
    result = proposed;
  }
  WEX_CATCH(kUnit)
  return result;
}
