// The update engine: each change of the model is applied to the items it
// concerns; where that cannot be done, the whole tree is built again and what
// the user saw is restored through a display context.
#include <ole2.h>

#include <memory>
#include <vector>

#include "wexiterateur.h"
#include "wexmi_internal.h"
#include "wextree.h"

namespace {

constexpr LPCWSTR kUnit = L"wexui/wexupdate";
constexpr LPCWSTR kReleaseUnit = L"vrobjects/public/vromacro";
constexpr HRESULT kReferenceFault = static_cast<HRESULT>(0xE0AD4003L);

DWORD_PTR KeyOf(const void* p) {
  return reinterpret_cast<DWORD_PTR>(p);
}

// A failure while a reference is taken or given back is reported under its own code and goes no
// further: the step that asked goes on.
void ReportReferenceFault(LPCWSTR unit, int line) {
  try {
    ::VroHandleUnknownException(unit, line, kReferenceFault, false);
  } catch (...) {
  }
}

void HoldReference(IUnknown* p) {
  try {
    if (p != nullptr) p->AddRef();
  } catch (...) {
    ReportReferenceFault(kUnit, __LINE__);
  }
}

void DropReference(IVroNode*& p) {
  try {
    if (p != nullptr) p->Release();
  } catch (...) {
    ReportReferenceFault(kReleaseUnit, __LINE__);
  }
  p = nullptr;
}

// A record the engine makes itself: it holds a reference on each of its nodes until it ends.
struct OwnedRecord {
  UpdateTreeStruct record{};
  OwnedRecord(IVroNode* pNode, IVroNode* pParent, IVroNode* pNext, IVroNode* pOldParent) {
    record = UpdateTreeStruct{pNode, pParent, pNext, pOldParent};
    HoldReference(record.pNode);
    HoldReference(record.pParent);
    HoldReference(record.pNext);
    HoldReference(record.pOldParent);
  }
  ~OwnedRecord() {
    DropReference(record.pNode);
    DropReference(record.pParent);
    DropReference(record.pNext);
    DropReference(record.pOldParent);
  }
  OwnedRecord(const OwnedRecord&) = delete;
  OwnedRecord& operator=(const OwnedRecord&) = delete;
};

// Whether an item shows `text`. The comparison walk asks this of every item: a label that fits
// the stack buffer is compared where it lies, without making a string of it.
// Whether the item's text, read into a buffer of 260 characters as `shown`, is exactly `text`.
bool TextMatches(CTreeCtrl& tree, HTREEITEM hItem, LPCWSTR shown, const CString& text) {
  const size_t length = wcslen(shown);
  if (length >= 259) return tree.GetItemText(hItem) == text;  // it may be longer than the buffer
  return length == static_cast<size_t>(text.GetLength()) && wmemcmp(shown, text.GetString(), length) == 0;
}

}  // namespace

// What a walk below a node does after a visit.
enum class Walk { kDescend, kSkip, kStop };

// Visits the descendants of pStart depth first, children in order, with an explicit stack so that
// the depth of the model does not matter: visit(holder, child) for each child, holder being the node
// whose child list holds it. Statuses go to the status check; an exception ends the walk.
// False when the model failed to give a child list whole (a failure the status check let pass reads
// as the end of the list).
template <class Visit>
bool WalkBelow(IVroNode* pStart, Visit visit) {
  bool whole = true;
  struct Level {
    CComPtr<IVroNode> spNode;
    CComPtr<IVroNode> spChild;  // the child last visited (null: none yet)
  };
  std::vector<Level> stack;
  stack.push_back(Level{CComPtr<IVroNode>(pStart), nullptr});
  while (!stack.empty()) {
    Level& top = stack.back();
    CComPtr<IVroNode> spNext;
    const HRESULT hr = top.spChild == nullptr ? top.spNode->GetFirstChild(&spNext)
                                              : top.spNode->GetNextChild(top.spChild, &spNext);
    WEXCheckStatus(hr);
    if (hr < 0) whole = false;
    if (spNext == nullptr) {
      stack.pop_back();
      continue;
    }
    top.spChild = spNext;
    const Walk next = visit(top.spNode.p, spNext.p);
    if (next == Walk::kStop) return whole;
    if (next == Walk::kDescend) stack.push_back(Level{spNext, nullptr});
  }
  return whole;
}

// The short-lived worker of one change: it knows the tree only while it lives, and every step does
// nothing (and fails) without it.
class CWEXTreeUpdater {
 public:
  explicit CWEXTreeUpdater(CWEXTreeCtrl* pTree) : m_pTree(pTree) {}
  ~CWEXTreeUpdater() { m_pTree = nullptr; }
  CWEXTreeUpdater(const CWEXTreeUpdater&) = delete;
  CWEXTreeUpdater& operator=(const CWEXTreeUpdater&) = delete;

  // The item under which the node's item lives: that of its nearest shown ancestor-or-self.
  HTREEITEM FindItemForNode(IVroNode* pNode);
  // Where the children of the node are shown: in hItem, the item of its nearest shown
  // ancestor-or-self, or null for the top level when that walk reaches the tree's structure node
  // unshown. False when the node is shown nowhere in this tree (a node of another model). pKey, if
  // given, receives the key hItem was found under (0 for the top level).
  bool FindPlaceForNode(IVroNode* pNode, HTREEITEM& hItem, DWORD_PTR* pKey = nullptr);
  // Whether the item found under the key before deletions happened is still there (a hook may
  // have deleted it): asked of the item map, never of the control with a handle that may be gone.
  bool StillThere(HTREEITEM hItem, DWORD_PTR dwKey, unsigned deletedBefore) const;
  // The item of the first shown node from the sibling on (or, with bAfterIt, after the sibling and
  // its descendants), looking into unshown siblings and up through unshown parents; null when
  // nothing follows.
  HTREEITEM FindInsertBefore(IVroNode* pSibling, bool bAfterIt = false);
  // The item of the first shown node below an unshown one, in the order of the model; null if none.
  HTREEITEM FirstShownItem(IVroNode* pNode);
  // The parent under which the tree places the node in the given mode (a new reference).
  CComPtr<IVroNode> GetHierarchyParent(int nMode, IVroNode* pNode);
  // The node below pStart whose child list holds pTarget (a new reference); null if none.
  CComPtr<IVroNode> FindChildParent(IVroNode* pStart, IVroNode* pTarget);
  // Deletes the items of the node and of all its descendants, wherever they are placed.
  bool RemoveNodeItems(IVroNode* pNode);

  int DeleteStep(UpdateTreeStruct* pRecord);
  int InsertStep(UpdateTreeStruct* pRecord);
  int RefreshStep(UpdateTreeStruct* pRecord);
  int MoveStep(UpdateTreeStruct* pRecord);
  int RecalcStep(UpdateTreeStruct* pRecord);
  int ImageStep(UpdateTreeStruct* pRecord);
  int VisibilityStep(UpdateTreeStruct* pRecord);
  // The node's items go to the place its parent in the given mode gives it, before its next sibling
  // there, with the items open in it kept open.
  int PlaceAgainStep(UpdateTreeStruct* pRecord, int nMode);

 private:
  CWEXTreeCtrl* m_pTree;
};

HTREEITEM CWEXTreeUpdater::FindItemForNode(IVroNode* pNode) {
  HTREEITEM hItem = nullptr;
  return FindPlaceForNode(pNode, hItem) ? hItem : nullptr;
}

bool CWEXTreeUpdater::StillThere(HTREEITEM hItem, DWORD_PTR dwKey, unsigned deletedBefore) const {
  return m_pTree != nullptr && hItem != nullptr &&
         (m_pTree->m_nDeletedItems == deletedBefore || m_pTree->FindTreeItem(dwKey) == hItem);
}

bool CWEXTreeUpdater::FindPlaceForNode(IVroNode* pNode, HTREEITEM& hItem, DWORD_PTR* pKey) {
  hItem = nullptr;
  if (pKey != nullptr) *pKey = 0;
  bool found = false;
  WEX_TRY {
    if (m_pTree == nullptr) return false;
    const int mode = m_pTree->GetMode();
    CComPtr<IVroNode> spCurrent(pNode);
    CComPtr<IVroNode> spStruct;  // asked for only once an unshown node is met
    bool structAsked = false;
    while (spCurrent != nullptr && !m_pTree->AcceptNode(spCurrent)) {
      if (!structAsked) {
        spStruct = m_pTree->GetStructApp();
        structAsked = true;
      }
      // An unshown structure node leaves its shown descendants at the top level.
      if (spStruct != nullptr && spCurrent.p == spStruct.p) return true;
      spCurrent = GetHierarchyParent(mode, spCurrent);
    }
    if (spCurrent != nullptr) {
      hItem = m_pTree->FindTreeItem(KeyOf(spCurrent.p));
      found = hItem != nullptr;
      if (found && pKey != nullptr) *pKey = KeyOf(spCurrent.p);
    }
  }
  WEX_CATCH(kUnit)
  return found;
}

HTREEITEM CWEXTreeUpdater::FindInsertBefore(IVroNode* pSibling, bool bAfterIt) {
  HTREEITEM hItem = nullptr;
  WEX_TRY {
    if (m_pTree == nullptr) return nullptr;
    const int mode = m_pTree->GetMode();
    // Each round looks along one level; a level that runs out goes on after its parent.
    CComPtr<IVroNode> spFrom(pSibling);
    bool skipFirst = bAfterIt;
    while (spFrom != nullptr) {
      CComPtr<IVroNode> spParent = GetHierarchyParent(mode, spFrom);
      CComPtr<IVroNode> spCurrent = spFrom;
      if (skipFirst) {
        // Past the node itself: a shown one ends the search with its own item (nothing follows in it).
        if (m_pTree->AcceptNode(spCurrent)) return m_pTree->FindTreeItem(KeyOf(spCurrent.p));
        if (spParent == nullptr) return nullptr;
        CComPtr<IVroNode> spNext;
        WEXCheckStatus(spParent->GetNextChild(spCurrent, &spNext));
        spCurrent = spNext;
      }
      while (spCurrent != nullptr && !m_pTree->AcceptNode(spCurrent)) {
        // A node without item has its shown descendants in its place: the first of them is next.
        hItem = FirstShownItem(spCurrent);
        if (hItem != nullptr) return hItem;
        if (spParent == nullptr) {
          spCurrent = nullptr;
          break;
        }
        CComPtr<IVroNode> spNext;
        WEXCheckStatus(spParent->GetNextChild(spCurrent, &spNext));
        spCurrent = spNext;
      }
      if (spCurrent != nullptr) return m_pTree->FindTreeItem(KeyOf(spCurrent.p));
      spFrom = spParent;
      skipFirst = true;
    }
  }
  WEX_CATCH(kUnit)
  return hItem;
}

HTREEITEM CWEXTreeUpdater::FirstShownItem(IVroNode* pNode) {
  HTREEITEM hItem = nullptr;
  WEX_TRY {
    if (m_pTree == nullptr || pNode == nullptr) return nullptr;
    // Stopping at the first shown node that has an item: it is the first that the node's place holds.
    WalkBelow(pNode, [&](IVroNode* /*pHolder*/, IVroNode* pChild) {
      if (!m_pTree->AcceptNode(pChild)) return Walk::kDescend;
      hItem = m_pTree->FindTreeItem(KeyOf(pChild));
      return hItem != nullptr ? Walk::kStop : Walk::kSkip;
    });
  }
  WEX_CATCH(kUnit)
  return hItem;
}

CComPtr<IVroNode> CWEXTreeUpdater::GetHierarchyParent(int nMode, IVroNode* pNode) {
  CComPtr<IVroNode> spParent;
  WEX_TRY {
    if (m_pTree == nullptr || pNode == nullptr) return nullptr;
    if (nMode == 1) {
      CComPtr<IVroNode> spDropParent;
      WEXCheckStatus(pNode->GetDropParent(&spDropParent));
      // A drop parent that does not list the node leaves it where the model holds it.
      if (spDropParent != nullptr)
        if (CComPtr<IVroNode> spHolder = FindChildParent(spDropParent, pNode)) return spHolder;
    }
    WEXCheckStatus(pNode->GetParent(&spParent));
  }
  WEX_CATCH(kUnit)
  return spParent;
}

CComPtr<IVroNode> CWEXTreeUpdater::FindChildParent(IVroNode* pStart, IVroNode* pTarget) {
  CComPtr<IVroNode> spFound;
  WEX_TRY {
    if (m_pTree == nullptr || pStart == nullptr || pTarget == nullptr) return nullptr;
    WalkBelow(pStart, [&](IVroNode* pHolder, IVroNode* pChild) {
      if (pChild != pTarget && !CComPtr<IVroNode>(pChild).IsEqualObject(pTarget)) return Walk::kDescend;
      HoldReference(pHolder);
      spFound.Attach(pHolder);
      return Walk::kStop;
    });
  }
  WEX_CATCH(kUnit)
  return spFound;
}

bool CWEXTreeUpdater::RemoveNodeItems(IVroNode* pNode) {
  WEX_TRY {
    if (m_pTree == nullptr || pNode == nullptr) return true;
    if (HTREEITEM hItem = m_pTree->FindTreeItem(KeyOf(pNode))) m_pTree->DeleteItem(hItem);
    if (WalkBelow(pNode, [&](IVroNode* /*pHolder*/, IVroNode* pChild) {
          if (HTREEITEM hItem = m_pTree->FindTreeItem(KeyOf(pChild))) m_pTree->DeleteItem(hItem);
          return Walk::kDescend;
        }))
      return true;
  }
  WEX_CATCH(kUnit)
  // A walk the model ended may have left items of the node's descendants behind: they show nodes
  // the tree can no longer reach, and only a rebuild finds them. It comes once the current message
  // is done, answering every such walk of a burst together.
  if (m_pTree != nullptr && ::IsWindow(m_pTree->m_hWnd))
    m_pTree->PostMessage(WM_WEXINVALIDITEM, 0, reinterpret_cast<LPARAM>(pNode));
  return false;
}

int CWEXTreeUpdater::DeleteStep(UpdateTreeStruct* pRecord) {
  int result = 0;
  WEX_TRY {
    if (m_pTree == nullptr || pRecord == nullptr) return 0;
    if (m_pTree->FindTreeItem(KeyOf(pRecord->pNode)) == nullptr) {
      // A node the tree does not show has left its shown descendants under its nearest shown
      // ancestor: they go with it. A walk the model ended counts as an interrupted step.
      if (!RemoveNodeItems(pRecord->pNode)) return 0;
    }
    // Each deletion takes the item's keys out of the map, so the next lookup finds the node's next
    // item; an item that would not go ends the loop instead of repeating it.
    while (HTREEITEM hItem = m_pTree->FindTreeItem(KeyOf(pRecord->pNode))) {
      if (!m_pTree->DeleteItem(hItem) || m_pTree->FindTreeItem(KeyOf(pRecord->pNode)) == hItem) break;
    }
    result = 1;
  }
  WEX_CATCH(kUnit)
  return result;
}

int CWEXTreeUpdater::InsertStep(UpdateTreeStruct* pRecord) {
  int result = 0;
  WEX_TRY {
    if (m_pTree == nullptr || pRecord == nullptr) return 0;
    result = 1;
    CComPtr<IVroNode> spNode(pRecord->pNode);
    if (spNode == nullptr) return result;
    HTREEITEM hParent = nullptr;  // null: the top level
    DWORD_PTR parentKey = 0;
    if (!FindPlaceForNode(pRecord->pParent, hParent, &parentKey)) return result;

    // Inserting closes no item and makes items only for nodes without one, so the open items stay
    // open as they are. Only a node that is shown already (a notification that a rebuild overtook)
    // has open items to carry over: its items go, and it is placed where the record says. A host
    // that lists or restores open items its own way is asked around every insertion.
    HTREEITEM hOld = m_pTree->FindTreeItem(KeyOf(spNode.p));
    const bool shown = hOld != nullptr || (!m_pTree->AcceptNode(spNode) && FirstShownItem(spNode) != nullptr);
    const bool keepOpen = shown || !m_pTree->HasDefaultExpandedStateHooks();
    CDWordPtrArray expanded;
    if (keepOpen)
      m_pTree->GetTreeExpandedState(hParent != nullptr ? hParent : m_pTree->GetRootItem(), expanded);
    if (shown) {
      if (hOld != nullptr) m_pTree->GetTreeExpandedState(hOld, expanded);
      RemoveNodeItems(spNode);
    }

    // Before the next shown sibling. Appended to a parent the tree does not show, the node goes
    // before whatever follows that parent among the shown items.
    HTREEITEM hBefore = nullptr;
    if (pRecord->pNext != nullptr)
      hBefore = FindInsertBefore(pRecord->pNext);
    else if (pRecord->pParent != nullptr && !m_pTree->AcceptNode(pRecord->pParent))
      hBefore = FindInsertBefore(pRecord->pParent, true);
    HTREEITEM hAfter = TVI_LAST;
    if (hBefore != nullptr && m_pTree->GetParentItem(hBefore) == hParent) {
      HTREEITEM hPrevious = m_pTree->GetPrevSiblingItem(hBefore);
      hAfter = hPrevious != nullptr ? hPrevious : TVI_FIRST;
    }
    const unsigned deletedBefore = m_pTree->m_nDeletedItems;
    m_pTree->CreateSubTreeItems(spNode, hParent, hAfter);
    if (keepOpen) m_pTree->SetTreeExpandedState(expanded);
    if (StillThere(hParent, parentKey, deletedBefore)) m_pTree->Expand(hParent, TVE_EXPAND);
  }
  WEX_CATCH(kUnit)
  return result;
}

int CWEXTreeUpdater::RefreshStep(UpdateTreeStruct* pRecord) {
  int result = 0;
  WEX_TRY {
    if (m_pTree == nullptr || pRecord == nullptr) return 0;
    result = 1;
    CComPtr<IVroNode> spNode(pRecord->pNode);
    if (spNode == nullptr) return result;
    HTREEITEM hItem = m_pTree->FindTreeItem(KeyOf(spNode.p));
    if (hItem == nullptr) return result;
    CWEXDataLink* pLink = m_pTree->GetCurentLink(hItem);
    if (pLink == nullptr) return result;
    // A hook that deleted items may have taken this one (and its link): the step ends there.
    const unsigned deletedBefore = m_pTree->m_nDeletedItems;
    auto lost = [&] { return !StillThere(hItem, KeyOf(pLink), deletedBefore); };

    const UINT bits = m_pTree->GetItemState(hItem, TVIS_STATEIMAGEMASK | TVIS_OVERLAYMASK);
    WORD state = 0;
    WEXCheckStatus(spNode->GetState(&state));
    const UINT stateImage = m_pTree->StateToBmp(pLink, state);
    if (lost()) return result;
    if (stateImage != ((bits & TVIS_STATEIMAGEMASK) >> 12))
      m_pTree->SetItemState(hItem, stateImage << 12, TVIS_STATEIMAGEMASK);
    WORD overlay = 0;
    WEXCheckStatus(spNode->GetOverlay(&overlay));
    const UINT overlayImage = m_pTree->OverlayToBmp(pLink, overlay);
    if (lost()) return result;
    if (overlayImage != ((bits & TVIS_OVERLAYMASK) >> 8))
      m_pTree->SetItemState(hItem, overlayImage << 8, TVIS_OVERLAYMASK);
    const CString text = m_pTree->GetObjectStringName(pLink);
    if (lost()) return result;
    if (text != m_pTree->GetItemText(hItem)) m_pTree->SetItemText(hItem, text);
  }
  WEX_CATCH(kUnit)
  return result;
}

int CWEXTreeUpdater::MoveStep(UpdateTreeStruct* pRecord) {
  int result = 0;
  WEX_TRY {
    if (m_pTree == nullptr || pRecord == nullptr) return 0;
    if (m_pTree->FindTreeItem(KeyOf(pRecord->pNode)) != nullptr) {
      HTREEITEM hPlace = nullptr;
      if (FindPlaceForNode(pRecord->pOldParent, hPlace)) {
        OwnedRecord old(pRecord->pNode, pRecord->pOldParent, pRecord->pNext, nullptr);
        DeleteStep(&old.record);
      } else {
        OwnedRecord old(pRecord->pNode, pRecord->pParent, pRecord->pNext, nullptr);
        RefreshStep(&old.record);
        // The old item cannot stay beside the new one: a node is shown once.
        if (FindPlaceForNode(pRecord->pParent, hPlace)) DeleteStep(&old.record);
      }
    } else {
      // A node without item of its own takes its shown descendants along.
      RemoveNodeItems(pRecord->pNode);
    }
    result = InsertStep(pRecord);
  }
  WEX_CATCH(kUnit)
  return result;
}

int CWEXTreeUpdater::RecalcStep(UpdateTreeStruct* pRecord) {
  int result = 0;
  WEX_TRY {
    if (m_pTree == nullptr || pRecord == nullptr) return 0;
    CComPtr<IVroNode> spNode(pRecord->pNode);
    if (spNode == nullptr) return 0;
    HTREEITEM hRoot = m_pTree->GetRootItem();
    if (hRoot == nullptr || m_pTree->FindTreeItem(KeyOf(spNode.p)) == hRoot) return 0;
    HTREEITEM hParent = nullptr;
    DWORD_PTR parentKey = 0;
    if (FindPlaceForNode(pRecord->pParent, hParent, &parentKey) && hParent == nullptr) {
      // The children of an unshown structure node are the whole tree: it is built again.
      return 0;
    }
    if (hParent != nullptr) {
      const bool keep = !m_pTree->ItemHasChildren(hParent) ||
                        (m_pTree->GetItemState(hParent, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
      // Only the items below the parent are built again: theirs are the expansions to carry over
      // (the parent itself is opened explicitly, and nothing outside it changes). A host's own
      // listing is asked from the parent on.
      CDWordPtrArray expanded;
      if (keep)
        m_pTree->GetTreeExpandedState(
            m_pTree->HasDefaultExpandedStateHooks() ? m_pTree->GetChildItem(hParent) : hParent, expanded);
      const unsigned deletedBefore = m_pTree->m_nDeletedItems;
      m_pTree->RecalcFilsItems(hParent);
      if (keep) {
        if (StillThere(hParent, parentKey, deletedBefore)) m_pTree->Expand(hParent, TVE_EXPAND);
        m_pTree->SetTreeExpandedState(expanded);
      }
    }
    result = 1;
  }
  WEX_CATCH(kUnit)
  return result;
}

int CWEXTreeUpdater::ImageStep(UpdateTreeStruct* pRecord) {
  int result = 0;
  WEX_TRY {
    if (m_pTree == nullptr || pRecord == nullptr) return 0;
    result = 1;
    CComPtr<IVroNode> spNode(pRecord->pNode);
    if (spNode == nullptr) return result;
    HTREEITEM hItem = m_pTree->FindTreeItem(KeyOf(spNode.p));
    if (hItem == nullptr) return result;
    if (CWEXDataLink* pLink = m_pTree->GetCurentLink(hItem)) {
      WORD image = 0, open = 0;
      WEXCheckStatus(spNode->GetImages(&image, &open));
      int nImage = image, nOpen = open;
      const unsigned deletedBefore = m_pTree->m_nDeletedItems;
      m_pTree->IndicesToBmp(pLink, nImage, nOpen);
      // A hook that deleted the item leaves nothing to ask again nor to paint.
      if (!StillThere(hItem, KeyOf(pLink), deletedBefore)) return result;
      // The control asks again when it paints the item.
      m_pTree->SetItem(hItem, TVIF_IMAGE | TVIF_SELECTEDIMAGE, nullptr, I_IMAGECALLBACK, I_IMAGECALLBACK, 0,
                       0, 0);
    }
    CRect row;
    if (m_pTree->GetItemRect(hItem, &row, FALSE)) m_pTree->InvalidateRect(&row, TRUE);
  }
  WEX_CATCH(kUnit)
  return result;
}

int CWEXTreeUpdater::VisibilityStep(UpdateTreeStruct* pRecord) {
  int result = 0;
  WEX_TRY {
    if (m_pTree == nullptr || pRecord == nullptr) return 0;
    result = 1;
    HTREEITEM hItem = m_pTree->FindTreeItem(KeyOf(pRecord->pNode));
    CComPtr<IVroNode> spNode(pRecord->pNode);
    if (spNode == nullptr) return result;
    const bool accepted = m_pTree->AcceptNode(spNode) != 0;
    if (accepted && hItem != nullptr) return result;
    // The structure node shown or hidden changes the level of the whole tree: it is built again.
    if (CComPtr<IVroNode> spStruct = m_pTree->GetStructApp(); spStruct.p == spNode.p) return 0;
    // Shown or not, the node's descendants are placed again with it: while it was not shown they
    // stood in its place, and once it is hidden they take its place.
    RemoveNodeItems(spNode);
    if (m_pTree->GetMode() == 1) {
      CComPtr<IVroNode> spParent = GetHierarchyParent(1, spNode);
      OwnedRecord placed(spNode, spParent, pRecord->pNext, pRecord->pOldParent);
      result = InsertStep(&placed.record);
    } else {
      result = InsertStep(pRecord);
    }
  }
  WEX_CATCH(kUnit)
  return result;
}

int CWEXTreeUpdater::PlaceAgainStep(UpdateTreeStruct* pRecord, int nMode) {
  int result = 0;
  WEX_TRY {
    if (m_pTree == nullptr || pRecord == nullptr) return 0;
    result = 1;
    CComPtr<IVroNode> spNode(pRecord->pNode);
    if (spNode == nullptr) return result;
    CComPtr<IVroNode> spParent = GetHierarchyParent(nMode, spNode);
    if (spParent == nullptr) return result;  // a node without parent keeps its place
    CComPtr<IVroNode> spNext;
    WEXCheckStatus(spParent->GetNextChild(spNode, &spNext));
    OwnedRecord placed(spNode, spParent, spNext, nullptr);
    result = InsertStep(&placed.record);
  }
  WEX_CATCH(kUnit)
  return result;
}

// --- The tree's side ----------------------------------------------------------------------------

// One update of the tree. Change notifications that arrive while one runs (a hook changed the model)
// wait, and the outermost update applies them when it ends.
class CWEXUpdateScope {
 public:
  explicit CWEXUpdateScope(CWEXTreeCtrl* pTree) : m_pTree(pTree) { ++m_pTree->m_nUpdateDepth; }
  ~CWEXUpdateScope() {
    if (--m_pTree->m_nUpdateDepth == 0) m_pTree->ApplyQueuedChanges();
  }
  CWEXUpdateScope(const CWEXUpdateScope&) = delete;
  CWEXUpdateScope& operator=(const CWEXUpdateScope&) = delete;

 private:
  CWEXTreeCtrl* m_pTree;
};

void CWEXTreeCtrl::QueueChange(int nCode, const UpdateTreeStruct* pRecord) {
  WEX_TRY {
    switch (nCode) {
      case UT_DELETE:
      case UT_INSERT:
      case UT_MOVE:
      case UT_RECALC:
      case UT_VISIBILITY:
        // Items come or go: the tree is built again once, whatever else waits.
        m_bRebuildQueued = true;
        return;
      case UT_HIERARCHY:
        if (GetMode() == 1) {
          m_bRebuildQueued = true;
          return;
        }
        break;
      case UT_CHANGE:
      case UT_CHANGE_ALT:
      case UT_IMAGE:
      case UT_SHOW:
      case UT_SELECT:
      case UT_REFRESH:
        break;
      default:
        return;  // nothing to do for it
    }
    CQueuedChange change{nCode, pRecord != nullptr, nullptr, nullptr};
    if (pRecord != nullptr) {
      change.spNode = pRecord->pNode;
      change.spParent = pRecord->pParent;
    }
    m_aQueuedChanges.push_back(std::move(change));
  }
  WEX_CATCH(kUnit)
}

namespace {
// Rounds of waiting changes applied in one go: a host that changes the model in every build would
// otherwise keep the tree rebuilding for ever.
constexpr int kMaxQueuedRounds = 8;
}  // namespace

void CWEXTreeCtrl::KeepSelectionOn(IVroNode* pNode) {
  if (pNode == nullptr) return;
  HTREEITEM hItem = FindTreeItem(KeyOf(pNode));
  if (hItem == nullptr) {
    // Shown nowhere now; a rebuild that waits may show it again.
    if (m_bRebuildQueued) m_spKeptSelection = pNode;
    return;
  }
  if (hItem != GetSelectedItem()) SelectItem(hItem);
}

void CWEXTreeCtrl::ApplyQueuedChanges() {
  if (m_bApplyingQueued) return;  // the running round takes what arrived
  struct Applying {
    bool& flag;
    explicit Applying(bool& f) : flag(f) { flag = true; }
    ~Applying() { flag = false; }
  } applying(m_bApplyingQueued);
  WEX_TRY {
    for (int round = 0; round < kMaxQueuedRounds && (m_bRebuildQueued || !m_aQueuedChanges.empty());
         ++round) {
      const bool rebuild = m_bRebuildQueued;
      m_bRebuildQueued = false;
      std::vector<CQueuedChange> changes;
      changes.swap(m_aQueuedChanges);
      CComPtr<IVroNode> spKept;
      spKept.Attach(m_spKeptSelection.Detach());
      if (!::IsWindow(m_hWnd)) break;
      if (rebuild) {
        UpdateAllTree(true);
        KeepSelectionOn(spKept);
      }
      for (CQueuedChange& change : changes) {
        // A rebuild shows every node as it is now; only what the user is shown to do remains.
        if (rebuild && change.nCode != UT_SHOW && change.nCode != UT_SELECT) continue;
        UpdateTreeStruct record{change.spNode, change.spParent, nullptr, nullptr};
        OnModifieTree(static_cast<WPARAM>(change.nCode),
                      change.bRecord ? reinterpret_cast<LPARAM>(&record) : 0);
      }
    }
  }
  WEX_CATCH(kUnit)
  // Whatever is still waiting after the last round is dropped with its references.
  m_bRebuildQueued = false;
  m_aQueuedChanges.clear();
  m_spKeptSelection.Release();
}

// Remembers what the user sees before a rebuild and puts it back afterwards.
class CWEXTreeStateKeeper {
 public:
  // Without a context the keeper makes (and later deletes) one; a caller's context is filled.
  CWEXTreeStateKeeper(CWEXTreeCtrl* pTree, CWEXDisplayTreeContext* pCtx = nullptr)
      : m_pTree(pTree), m_pContext(pCtx), m_bGiven(pCtx != nullptr) {
    WEX_TRY {
      if (m_pTree == nullptr) return;
      if (m_bGiven)
        m_pTree->GetDisplayContext(m_pContext);
      else
        m_pTree->CreateDisplayContext(&m_pContext);
    }
    WEX_CATCH(kUnit)
  }
  // Applies the context; a context the keeper made is deleted.
  void End() {
    WEX_TRY {
      if (m_pTree != nullptr && m_pContext != nullptr) m_pTree->SetDisplayContext(m_pContext);
    }
    WEX_CATCH(kUnit)
    Forget();
  }
  ~CWEXTreeStateKeeper() { Forget(); }
  CWEXTreeStateKeeper(const CWEXTreeStateKeeper&) = delete;
  CWEXTreeStateKeeper& operator=(const CWEXTreeStateKeeper&) = delete;

 private:
  void Forget() {
    if (!m_bGiven) delete m_pContext;
    m_pContext = nullptr;
    m_pTree = nullptr;
  }

  CWEXTreeCtrl* m_pTree;
  CWEXDisplayTreeContext* m_pContext;
  bool m_bGiven;
};

void CWEXTreeCtrl::UpdateAllTree(bool bKeepState) {
  if (!::IsWindow(m_hWnd)) return;
  CWEXUpdateScope scope(this);
  // Drawing comes back on and the window is repainted whatever happens in between.
  struct Redraw {
    CWEXTreeCtrl* tree;
    ~Redraw() {
      tree->SetRedraw(TRUE);
      tree->Invalidate(TRUE);
    }
  } redraw{this};
  WEX_TRY {
    CFrameWnd* pFrame = GetParentFrame();
    if (pFrame != nullptr && !pFrame->IsIconic()) SetRedraw(FALSE);
  }
  WEX_CATCH(kUnit)
  WEX_TRY {
    CWaitCursor wait;
    std::unique_ptr<CWEXTreeStateKeeper> keeper;
    if (bKeepState) keeper = std::make_unique<CWEXTreeStateKeeper>(this);
    // Every item goes: its keys leave the map at once, in one pass, instead of one lookup each.
    // A host's deletion hooks find each item's keys until its own notification has run.
    const bool ownDeletion = HasDefaultDeletionHooks();
    if (ownDeletion) m_mapItems.RemoveAll();
    DeleteAllItems();
    if (!ownDeletion) m_mapItems.RemoveAll();  // whatever no notification took
    CComPtr<IVroNode> spStruct = GetStructApp();
    CreateTreeItems(spStruct, GetRootItem());
    if (keeper != nullptr) keeper->End();
    keeper.reset();
    if (GetSelectedItem() == nullptr)
      if (HTREEITEM hRoot = GetRootItem()) SelectItem(hRoot);
  }
  WEX_CATCH(kUnit)
}

int CWEXTreeCtrl::UpdateTree(int nCode, UpdateTreeStruct* pRecord) {
  int result = 0;
  CWEXUpdateScope scope(this);
  WEX_TRY {
    CWEXTreeUpdater updater(this);
    bool restore = true;
    HTREEITEM hSelected = GetSelectedItem();
    // Its link tells afterwards whether the item is still there: a deleted item's handle is never
    // handed back to the control.
    const DWORD_PTR selectedLink = GetData(hSelected);
    // The selected node too: a change that builds the selected item again gives it a new handle.
    CComPtr<IVroNode> spSelected(hSelected != nullptr ? GetCurentUserObject(hSelected) : nullptr);
    HTREEITEM hNodeItem = pRecord != nullptr ? FindTreeItem(KeyOf(pRecord->pNode)) : nullptr;
    CWaitCursor wait;
    switch (nCode) {
      case UT_DELETE:
        restore = hSelected != hNodeItem || hSelected == nullptr;
        result = updater.DeleteStep(pRecord);
        break;
      case UT_INSERT:
        result = updater.InsertStep(pRecord);
        if (pRecord != nullptr)
          if (HTREEITEM hItem = FindTreeItem(KeyOf(pRecord->pNode))) Expand(hItem, TVE_EXPAND);
        break;
      case UT_CHANGE:
      case UT_CHANGE_ALT:
        result = updater.RefreshStep(pRecord);
        break;
      case UT_MOVE:
        result = updater.MoveStep(pRecord);
        // A full comparison once the current message is done.
        PostMessage(WM_WEXTREEMODIF, UT_REFRESH, 0);
        break;
      case UT_RECALC:
        result = updater.RecalcStep(pRecord);
        break;
      case UT_SHOW:
        restore = false;
        if (hNodeItem != nullptr) {
          Expand(hNodeItem, TVE_EXPAND);
          EnsureVisible(hNodeItem);
        }
        result = 1;
        break;
      case UT_IMAGE:
        result = updater.ImageStep(pRecord);
        break;
      case UT_REFRESH:
        result = 1;
        break;
      case UT_VISIBILITY:
        result = updater.VisibilityStep(pRecord);
        break;
      case UT_HIERARCHY:
        if (hNodeItem != nullptr) {
          // In mode 1 the node's place follows its drop parent: its items are placed again there
          // (taken away only, they would leave the node shown nowhere).
          if (GetMode() == 1)
            updater.PlaceAgainStep(pRecord, 1);
          else
            updater.RefreshStep(pRecord);
        }
        result = pRecord != nullptr ? 1 : 0;
        break;
      case UT_SELECT:
        restore = false;
        if (hNodeItem != nullptr) {
          EnsureVisible(hNodeItem);
          SelectItem(hNodeItem);
        }
        result = 1;
        break;
      default:
        result = 1;
        break;
    }
    if (restore && hSelected != nullptr && GetSelectedItem() != hSelected) {
      const bool stillThere = selectedLink != 0 && FindTreeItem(selectedLink) == hSelected;
      if (!stillThere || !SelectItem(hSelected)) KeepSelectionOn(spSelected);
    }
  }
  WEX_CATCH(kUnit)
  return result;
}

LRESULT CWEXTreeCtrl::OnModifieTree(WPARAM wParam, LPARAM lParam) {
  LRESULT result = -1;
  int nCode = static_cast<int>(wParam);
  auto* pRecord = reinterpret_cast<UpdateTreeStruct*>(lParam);
  ++m_nChangesSeen;
  if (m_nUpdateDepth > 0) {
    // A hook changed the model while the tree updates: the change waits until the update is done.
    QueueChange(nCode, pRecord);
    return result;
  }
  CWEXUpdateScope scope(this);
  try {
    CWEXTreeUpdater updater(this);
    CComPtr<IVroNode> spMovedSelection;  // the selected node, when a move is turned into a recalculation
    // A sibling that is not shown cannot give a position: the parent's children are built again,
    // unless the tree itself runs the command or drop that made the change.
    if ((nCode == UT_INSERT || nCode == UT_MOVE) && pRecord != nullptr && pRecord->pNext != nullptr &&
        (pRecord->pParent == nullptr || FindTreeItem(KeyOf(pRecord->pParent)) != nullptr) &&
        FindTreeItem(KeyOf(pRecord->pNext)) == nullptr && m_bDropping == 0) {
      // A moved node leaves its old place first; the recalculation only builds the new one. The
      // selection follows its node there, as it does when the move is placed exactly.
      if (nCode == UT_MOVE) {
        spMovedSelection = GetCurentUserObject(GetSelectedItem());
        updater.DeleteStep(pRecord);
      }
      nCode = UT_RECALC;
    }
    if (nCode != UT_REFRESH) {
      if (UpdateTree(nCode, pRecord) == 0) {
        UpdateAllTree(true);
        result = 0;
      }
      KeepSelectionOn(spMovedSelection);
    } else {
      HTREEITEM hStart = nullptr;
      if (pRecord != nullptr && pRecord->pNode != nullptr) hStart = updater.FindItemForNode(pRecord->pParent);
      // The iterator's order (the start, its descendants, then its later siblings with theirs), with
      // one query per item for its link, whether it has children, its state bits and its text; the
      // walk ends at the first item without a link, as the iterator's walk does.
      std::vector<HTREEITEM> pending;
      if (HTREEITEM hFrom = hStart != nullptr ? hStart : GetRootItem()) pending.push_back(hFrom);
      wchar_t shown[260];
      const bool defaultNameHook = HasDefaultNameHook();
      while (!pending.empty()) {
        const HTREEITEM hItem = pending.back();
        pending.pop_back();
        shown[0] = L'\0';
        shown[259] = L'x';  // stays unless the text fills the buffer
        TVITEMW item{};
        item.mask = TVIF_PARAM | TVIF_CHILDREN | TVIF_STATE | TVIF_TEXT | TVIF_HANDLE;
        item.hItem = hItem;
        item.stateMask = TVIS_STATEIMAGEMASK | TVIS_OVERLAYMASK;
        item.pszText = shown;
        item.cchTextMax = 260;
        const BOOL read = GetItem(&item);
        if (HTREEITEM hNext = GetNextSiblingItem(hItem)) pending.push_back(hNext);
        if (read && item.cChildren != 0)
          if (HTREEITEM hChild = GetChildItem(hItem)) pending.push_back(hChild);
        auto* pLink = read ? reinterpret_cast<CWEXDataLink*>(item.lParam) : nullptr;
        if (pLink == nullptr) break;
        // An unreadable link gives no node: the item is walked past.
        if (!CWEXDataLink::IsReadable(pLink)) continue;
        CComPtr<IVroNode> spNode(pLink->PeekVroNode());
        if (spNode == nullptr) continue;
        // A hook that deleted items may have taken the walk's place away: the walk ends and the
        // tree is built again.
        const unsigned deletedBefore = m_nDeletedItems;
        auto lost = [&] { return m_nDeletedItems != deletedBefore; };
        const UINT bits = item.state;
        bool differs = false;
        WORD state = 0;
        wexmi_internal::CheckStatus(spNode->GetState(&state));
        const UINT stateImage = StateToBmp(pLink, state);
        if (!lost() && stateImage != ((bits & TVIS_STATEIMAGEMASK) >> 12)) {
          differs = true;
        } else if (!lost()) {
          WORD overlay = 0;
          wexmi_internal::CheckStatus(spNode->GetOverlay(&overlay));
          const UINT overlayImage = OverlayToBmp(pLink, overlay);
          if (!lost() && overlayImage != ((bits & TVIS_OVERLAYMASK) >> 8)) {
            differs = true;
          } else if (!lost()) {
            LPCWSTR pszShown = item.pszText != nullptr ? item.pszText : shown;
            // A text that fills the buffer may go on past it (the control ends what it copies
            // with a null at the buffer's last place).
            const bool whole = pszShown != shown || shown[259] != L'\0';
            if (defaultNameHook && whole) {
              // The default hook's name, compared where the model put it. Nothing was deleted
              // since the link was read, so it is alive, and the walk holds its node.
              differs = ShownNameOf(spNode, pszShown) == 0 && !lost();
            } else {
              const CString text = GetObjectStringName(pLink);
              differs = !lost() && !TextMatches(*this, hItem, pszShown, text);
            }
          }
        }
        if (lost()) {
          UpdateAllTree(true);
          result = 0;
          break;
        }
        if (!differs) continue;
        CComPtr<IVroNode> spParent;
        WEXCheckStatus(spNode->GetParent(&spParent));
        OwnedRecord change(spNode, spParent, nullptr, nullptr);
        spParent.Release();
        if (UpdateTree(UT_CHANGE, &change.record) == 0 || lost()) {
          UpdateAllTree(true);
          result = 0;
          break;
        }
      }
    }
  } catch (...) {
    // Not reported: the answer to any failure here is the rebuild.
    UpdateAllTree(true);
    return 1;
  }
  UpdateWindow();
  return result;
}

void CWEXTreeCtrl::OnRefresh() {
  WEX_TRY {
    UpdateAllTree(true);
  }
  WEX_CATCH(kUnit)
}
