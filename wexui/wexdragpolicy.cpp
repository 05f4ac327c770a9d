// The tree's drag-and-drop rules: what may be dragged, where it may be dropped, the effect, the
// status-bar prompt during a drag, and the drop handed to the object model. The tree never moves
// items itself: it follows the model's change notifications.
#include <afxadv.h>

#include <vector>

#include "wexdragdrop.h"
#include "wextree.h"

namespace {

constexpr LPCWSTR kUnit = L"wexui/wexdragdrop";
constexpr int kBeginDragLine = 205;  // line of the argument check in this unit's fault reports
// Hit-test flags of a point beside an item's icon, label and state icon: no drag starts there.
constexpr UINT kNotOnItem = TVHT_NOWHERE | TVHT_ONITEMINDENT | TVHT_ONITEMBUTTON | TVHT_ONITEMRIGHT |
                            TVHT_ABOVE | TVHT_BELOW | TVHT_TORIGHT | TVHT_TOLEFT;
static_assert(kNotOnItem == 0xF39);
constexpr DWORD kDropInto = 1;  // the drop kind of a redirect that drops into its target
// The most ancestors the container search climbs: a model whose parents loop ends the search.
constexpr int kMaxContainerSearch = 4096;

bool KeyDown(int nKey) {
  // The low bit is the key's toggle state, not whether it is held.
  return (static_cast<unsigned short>(::GetKeyState(nKey)) & 0xFFFEu) != 0;
}

BYTE ShiftFlag() {
  return KeyDown(VK_SHIFT) ? 1 : 0;
}

// The node a redirecting node sends a drop to; empty when it names none.
CComPtr<IVroNode> RedirectTarget(IVroDropRedirect* pRedirect, IVroNode* pDrag, BYTE nShift) {
  CComPtr<IUnknown> spUnknown;
  WEXCheckStatus(pRedirect->GetDropTarget(pDrag, nShift, &spUnknown));
  CComQIPtr<IVroNode> spTarget(spUnknown.p);
  return CComPtr<IVroNode>(spTarget.p);
}

CString NodeName(IVroNode* pNode) {
  if (pNode == nullptr) return CString();
  CComBSTR name;
  if (FAILED(pNode->GetName(&name))) return CString();
  return CString(name.m_str != nullptr ? static_cast<LPCWSTR>(name.m_str) : L"");
}

bool SameObject(IVroNode* pA, IVroNode* pB) {
  if (pA == pB) return true;
  if (pA == nullptr || pB == nullptr) return false;
  CComPtr<IUnknown> spA, spB;
  pA->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&spA));
  pB->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&spB));
  return spA == spB;
}

CString LoadText(UINT nId) {
  CString text;
  text.LoadString(nId);
  return text;
}

// Opens the item and every closed item above it, as making it visible would, but leaves the view where
// it is: the user's cursor is on the item under it, and scrolling to a target above would carry that
// item away from the cursor (and the edge band would scroll it back on the next poll, for ever).
void OpenWithoutScrolling(CTreeCtrl& tree, HTREEITEM hItem) {
  std::vector<HTREEITEM> closed;
  for (HTREEITEM h = tree.GetParentItem(hItem); h != nullptr; h = tree.GetParentItem(h))
    if ((tree.GetItemState(h, TVIS_EXPANDED) & TVIS_EXPANDED) == 0) closed.push_back(h);
  for (auto it = closed.rbegin(); it != closed.rend(); ++it) tree.Expand(*it, TVE_EXPAND);
  tree.Expand(hItem, TVE_EXPAND);
}

// The busy flag of the tree, put back on every way out of a drop.
class CDroppingScope {
 public:
  explicit CDroppingScope(BYTE& flag) : m_flag(flag), m_saved(flag) { m_flag = 1; }
  ~CDroppingScope() { m_flag = m_saved; }
  CDroppingScope(const CDroppingScope&) = delete;
  CDroppingScope& operator=(const CDroppingScope&) = delete;

 private:
  BYTE& m_flag;
  BYTE m_saved;
};

}  // namespace

CWEXDropSource* CWEXTreeCtrl::m_lpDropSource = nullptr;

BOOL CWEXTreeCtrl::IsValidObjectForDrag(const CComPtr<IVroNode>& /*node*/) {
  return FALSE;
}

BOOL CWEXTreeCtrl::IsValidObjectForDrop(const CComPtr<IVroNode>& /*spDrag*/,
                                        const CComPtr<IVroNode>& /*spDrop*/) {
  return FALSE;
}

BOOL CWEXTreeCtrl::ConfirmDrop(const CComPtr<IVroNode>& /*spDrag*/, const CComPtr<IVroNode>& /*spDrop*/) {
  return FALSE;
}

BOOL CWEXTreeCtrl::InitDropTarget() {
  return m_dropTarget.Register(this);
}

void CWEXTreeCtrl::DestroyDragData(CWEXDragData* pData) {
  if (WEXIsPointerSet(pData)) delete pData;
}

CWEXDragData* CWEXTreeCtrl::CreateDragData(CWEXDataLink* pLink) {
  if (!CWEXDataLink::IsReadable(pLink)) return nullptr;
  auto* pData = new CWEXDragData;
  pData->m_spNode = pLink->GetVroNode();
  return pData;
}

BOOL CWEXTreeCtrl::AcceptDragFrom(CWnd* pSrcWnd) {
  return pSrcWnd == this;
}

DROPEFFECT CWEXTreeCtrl::GetDropEffect(CWnd* pSrcWnd, DWORD dwEffect) {
  return AcceptDragFrom(pSrcWnd) ? dwEffect : DROPEFFECT_NONE;
}

BOOL CWEXTreeCtrl::IsInsertMarkBehaviorAvailable() {
  return 1;
}

CComPtr<IVroNode> CWEXTreeCtrl::GetDragObject() const {
  return m_dropTarget.GetDragObject(nullptr);
}

void CWEXTreeCtrl::ClearDropFeedback() {
  SelectDropTarget(nullptr);
  if (IsInsertMarkBehaviorAvailable() == 1) SetInsertMark(nullptr, TRUE);
}

void CWEXTreeCtrl::OnBegindrag(NMHDR* pNMHDR, LRESULT* pResult) {
  AFX_MANAGE_STATE(AfxGetAppModuleState());
  WEX_TRY {
    WEXCheckArgument(pNMHDR, sizeof(NMTREEVIEWW), kUnit, kBeginDragLine);
    const CPoint ptDrag = reinterpret_cast<NMTREEVIEWW*>(pNMHDR)->ptDrag;
    UINT nFlags = 0;
    const HTREEITEM hItem = HitTest(ptDrag, &nFlags);
    // One drag at a time in the process: the drop source is its only record.
    if (hItem != nullptr && (nFlags & kNotOnItem) == 0) {
      SelectItem(hItem);
      CComPtr<IVroNode> spNode = GetCurentUserObject(hItem);
      if (m_lpDropSource == nullptr && ::IsWindow(m_hWnd) && IsValidObjectForDrag(spNode)) {
        CRect rect;
        GetItemRect(hItem, &rect, FALSE);
        CWEXDragData* pData = CreateDragData(GetCurentLink(hItem));
        m_lpDropSource = new CWEXDropSource(CreateDragImage(hItem));
        // The drag's records go on every way out, an exception included.
        struct CDragEnd {
          CWEXTreeCtrl* pTree;
          CWEXDragData* pData;
          ~CDragEnd() {
            if (WEXIsPointerSet(m_lpDropSource) && m_lpDropSource->IsKindOf(RUNTIME_CLASS(CWEXDropSource)))
              delete m_lpDropSource;
            m_lpDropSource = nullptr;
            pTree->DestroyDragData(pData);
          }
        } end{this, pData};
        m_lpDropSource->StartDrag(this, ptDrag, m_cfTreeFormat, rect, pData);
      }
      m_dropTarget.m_spDragObject.Release();
      if (::IsWindow(m_hWnd)) ClearDropFeedback();
    }
  }
  WEX_CATCH(kUnit)
  if (pResult != nullptr) *pResult = 0;
}

BOOL CWEXTreeCtrl::DoDrop(CPoint point, const CComPtr<IVroNode>& spDrag, const CComPtr<IVroNode>& spDrop) {
  AFX_MANAGE_STATE(AfxGetAppModuleState());
  BOOL result = FALSE;
  WEX_TRY {
    if (CFrameWnd* pFrame = GetTopLevelFrame()) pFrame->SetMessageText(LoadText(AFX_IDS_IDLEMESSAGE));
    if (WEXIsPointerSet(spDrag.p) && WEXIsPointerSet(spDrop.p)) {
      BeginWaitCursor();
      struct CWaitEnd {
        CWEXTreeCtrl* pTree;
        ~CWaitEnd() { pTree->EndWaitCursor(); }
      } waitEnd{this};
      CRect client;
      GetClientRect(&client);
      if (client.PtInRect(point)) {
        BOOL bSame = spDrag.p == spDrop.p;
        BOOL bAfter = FALSE;
        if (!bSame) {
          if (HTREEITEM hDrop = GetDropHilightItem()) {
            CRect rect;
            GetItemRect(hDrop, &rect, FALSE);
            bAfter = point.y > (rect.top + rect.bottom) / 2;
            // Dropping a node right beside itself changes nothing.
            const HTREEITEM hBeside = bAfter ? GetNextSiblingItem(hDrop) : GetPrevSiblingItem(hDrop);
            if (hBeside != nullptr && GetCurentUserObject(hBeside) == spDrag.p) bSame = TRUE;
          }
        }
        if (bSame) {
          ::MessageBeep(0xFFFFFFFF);
        } else if (!IsValidObjectForDrop(spDrag, spDrop)) {
          ::MessageBeep(0xFFFFFFFF);
        } else if (ConfirmDrop(spDrag, spDrop)) {
          CDroppingScope dropping(m_bDropping);
          UINT nSrcMode = static_cast<UINT>(GetMode());
          CWnd* pSource = m_lpDropSource != nullptr ? m_lpDropSource->GetSourceWindow() : nullptr;
          if (pSource != nullptr && pSource->IsKindOf(RUNTIME_CLASS(CWEXTreeCtrl)))
            nSrcMode = static_cast<UINT>(static_cast<CWEXTreeCtrl*>(pSource)->GetMode());
          result = DropOn(spDrag, spDrop, nSrcMode, static_cast<UINT>(GetMode()), bAfter);
          if (::IsWindow(m_hWnd)) Select(spDrag.p);
        }
      }
    }
    if (::IsWindow(m_hWnd)) UpdateWindow();
  }
  WEX_CATCH(kUnit)
  return result;
}

BOOL CWEXTreeCtrl::DropOn(const CComPtr<IVroNode>& spDrag, const CComPtr<IVroNode>& spDrop, UINT /*nSrcMode*/,
                          UINT nDstMode, BOOL bAfter) {
  AFX_MANAGE_STATE(AfxGetAppModuleState());
  WEX_TRY {
    if (spDrag == nullptr || spDrop == nullptr) return FALSE;
    CComPtr<IVroNode> spTarget = spDrop;
    if (CComQIPtr<IVroDropRedirect> spRedirect{spDrop})
      spTarget = RedirectTarget(spRedirect, spDrag, ShiftFlag());
    const bool bCandidate = CComQIPtr<IVroDropCandidate>{spDrag} != nullptr;
    // A restricted container takes only candidates.
    auto containerOf = [bCandidate](IVroNode* pNode) {
      CComQIPtr<IVroDropContainer> spContainer(static_cast<IUnknown*>(pNode));
      if (spContainer != nullptr && !bCandidate && CComQIPtr<IVroDropRestricted>{spContainer} != nullptr)
        spContainer.Release();
      return spContainer;
    };
    CComQIPtr<IVroDropContainer> spContainer;
    if (spTarget != nullptr) spContainer = containerOf(spTarget);
    for (int nClimbed = 0; spContainer == nullptr && spTarget != nullptr && nClimbed < kMaxContainerSearch;
         ++nClimbed) {
      CComPtr<IVroNode> spUp;
      WEXCheckStatus(nDstMode == 0 ? spTarget->GetParent(&spUp) : spTarget->GetDropParent(&spUp));
      spTarget = spUp;
      if (spTarget != nullptr) spContainer = containerOf(spTarget);
    }
    // The container is told the node under the cursor, not the node the drop was redirected to.
    if (spContainer != nullptr)
      WEXCheckStatus(spContainer->DropNode(spDrag, spDrop, static_cast<WORD>(bAfter)));
  }
  WEX_CATCH(kUnit)
  return FALSE;
}

void CWEXTreeCtrl::DragPromptText(const CComPtr<IVroNode>& spDrag, const CComPtr<IVroNode>& spDrop,
                                  BOOL bShow, BOOL bAfter) {
  AFX_MANAGE_STATE(AfxGetAppModuleState());
  WEX_TRY {
    if (spDrag == nullptr) return;
    WEXResourceHandler resources;
    const bool bMarks = IsInsertMarkBehaviorAvailable() == 1;
    CString prompt;
    if (!bShow || spDrop == nullptr) {
      prompt = LoadText(IDS_WEXDRAG_NODROP);
    } else {
      prompt = LoadText(KeyDown(VK_CONTROL) ? IDS_WEXDRAG_PROMPTCTRL : IDS_WEXDRAG_PROMPT);
      const BYTE nShift = ShiftFlag();
      DWORD nKind = 0;
      CComPtr<IVroNode> spTarget = spDrop;
      if (CComQIPtr<IVroDropRedirect> spRedirect{spDrop}) {
        WEXCheckStatus(spRedirect->GetDropKind(spDrag, nShift, &nKind));
        spTarget = RedirectTarget(spRedirect, spDrag, nShift);
      }
      // Only a drop into the target is worded "into"; every other kind places the node beside it.
      const CString place =
          LoadText(nKind == kDropInto ? IDS_WEXDRAG_INTO : (bAfter ? IDS_WEXDRAG_AFTER : IDS_WEXDRAG_BEFORE));
      const bool bRedirected = !SameObject(spTarget, spDrop);
      HTREEITEM hDropItem = nullptr;
      if (bRedirected) {
        hDropItem = FindTreeItem(reinterpret_cast<DWORD_PTR>(spDrop.p));
        if (hDropItem != nullptr && ItemHasChildren(hDropItem)) {
          OpenWithoutScrolling(*this, hDropItem);
        }
      }
      const HTREEITEM hTarget = FindTreeItem(reinterpret_cast<DWORD_PTR>(spTarget.p));
      // The mark moves once, to where it ends: no row repaints for a mark set and taken back.
      HTREEITEM hMark = nullptr;
      BOOL bMarkAfter = TRUE;
      if (nKind == kDropInto) {
        if (hTarget != nullptr && ItemHasChildren(hTarget)) {
          OpenWithoutScrolling(*this, hTarget);
          HTREEITEM hLast = GetChildItem(hTarget);
          // With its first children scrolled above the view, the walk starts at the first child shown:
          // from the first visible row up to the child of the target that holds it.
          if (hLast != nullptr && !IsItemVisible(hLast))
            for (HTREEITEM h = GetFirstVisibleItem(); h != nullptr; h = GetParentItem(h))
              if (GetParentItem(h) == hTarget) {
                hLast = h;
                break;
              }
          for (HTREEITEM hNext = hLast != nullptr ? GetNextSiblingItem(hLast) : nullptr;
               hNext != nullptr && IsItemVisible(hNext); hNext = GetNextSiblingItem(hNext))
            hLast = hNext;
          hMark = hLast;
        } else {
          hMark = hTarget;
        }
      } else {
        hMark = hDropItem != nullptr ? hDropItem : hTarget;
        bMarkAfter = bAfter;
      }
      if (bMarks) SetInsertMark(hMark, bMarkAfter);
      prompt += L" \u00AB" + NodeName(spDrag) + L"\u00BB " + place + L" \u00AB";
      if (bRedirected && spTarget != nullptr) {
        CComPtr<IVroNode> spParent;
        WEXCheckStatus(spTarget->GetParent(&spParent));
        // A failed relation check is an answer (not related), not an error to report.
        if (spParent == nullptr || spDrop->CheckRelation(spTarget) >= 0) prompt += NodeName(spDrop) + L" - ";
      }
      prompt += NodeName(spTarget) + L"\u00BB ";
    }
    if (CFrameWnd* pFrame = GetTopLevelFrame()) pFrame->SetMessageText(prompt);
  }
  WEX_CATCH(kUnit)
}
