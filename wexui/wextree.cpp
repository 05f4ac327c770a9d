// The tree control: creation, the building of items from nodes, the images
// asked for at paint time and the deletion of items with their links.
#include "wextree.h"

#include "wexmi_internal.h"

#include <ole2.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr LPCWSTR kUnit = L"wexui/wextree";
constexpr COLORREF kImageMask = 0xFFFF00;  // blue and green full: the transparent colour
constexpr UINT kHitOnItemParts = TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON;

DWORD_PTR KeyOf(const void* p) {
  return reinterpret_cast<DWORD_PTR>(p);
}

}  // namespace

// The change-notification window the module exports (declared in wextemplatenotif.h).
template class CVroClientTemplate<_IVroNotifyEvents, &IID__IVroNotifyEvents, &CLSID_VroNotify>;
template class CWEXWnd<CTreeCtrl>;

IMPLEMENT_DYNCREATE(CWEXTreeCtrl, CTreeCtrl)

BEGIN_MESSAGE_MAP(CWEXTreeCtrl, CTreeCtrl)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_NOTIFY_REFLECT(TVN_GETDISPINFOW, OnGetdispinfo)
  ON_NOTIFY_REFLECT(TVN_DELETEITEMW, OnDeleteItem)
  ON_MESSAGE(WM_WEXTREEMODIF, OnModifieTree)
  ON_MESSAGE(WM_WEXINVALIDITEM, OnInvalidItem)
  ON_COMMAND(ID_WEXREFRESH, OnRefresh)
  ON_COMMAND(ID_WEXGOTOITEM, OnItemAtteindre)
  ON_UPDATE_COMMAND_UI(ID_WEXGOTOITEM, OnUpdateItemAtteindre)
  ON_WM_CONTEXTMENU()
  ON_NOTIFY_REFLECT(NM_RCLICK, OnRclick)
  ON_WM_INITMENU()
  ON_WM_INITMENUPOPUP()
  ON_WM_MENUSELECT()
  ON_MESSAGE(WM_WEXMENUSELECT, OnNotifyMenuSelect)
  ON_MESSAGE(WM_WEXTREEACTION, OnNotifyAction)
  ON_MESSAGE(WM_WEXSETHELPID, OnSetIdHelp)
  ON_NOTIFY_REFLECT_EX(TVN_SELCHANGEDW, OnSelchanged)
  ON_NOTIFY_REFLECT(NM_CLICK, OnClick)
  ON_NOTIFY_REFLECT(NM_DBLCLK, OnDblclk)
  ON_NOTIFY_REFLECT(NM_KILLFOCUS, OnKillfocus)
  ON_WM_MOUSEWHEEL()
  ON_WM_ERASEBKGND()
  ON_NOTIFY_REFLECT(TVN_BEGINLABELEDITW, OnBeginlabeledit)
  ON_NOTIFY_REFLECT(TVN_ENDLABELEDITW, OnEndlabeledit)
  ON_NOTIFY_EX(TTN_NEEDTEXTW, 0, OnToolTips)
  ON_MESSAGE(WM_WEXMENUDISPATCH, OnNotifyMenuDispatch)
  ON_NOTIFY_REFLECT(TVN_BEGINDRAGW, OnBegindrag)
END_MESSAGE_MAP()

// No members for automation clients; the dispatch interface answers under the tree's own id too.
BEGIN_DISPATCH_MAP(CWEXTreeCtrl, CTreeCtrl)
END_DISPATCH_MAP()

BEGIN_INTERFACE_MAP(CWEXTreeCtrl, CTreeCtrl)
  INTERFACE_DISPATCH_PART(CWEXTreeCtrl, IID_IWEXTreeCtrl)
END_INTERFACE_MAP()

// The formatter takes this guarded block for a braced initialiser.
// clang-format off
CWEXTreeCtrl::CWEXTreeCtrl()
    : m_pEdit(nullptr),
      m_hCurrentItem(nullptr),
      m_nBitmapSize(20),
      m_hMenuItem(nullptr),
      m_nIdHelp(0),
      m_hMenuBar(nullptr),
      m_pMenuOwner(nullptr),
      m_nMode(0),
      m_bDropping(0),
      m_cfTreeFormat(0) {
  WEX_TRY {
    ::OleInitialize(nullptr);
    EnableAutomation();
    m_cfTreeFormat = ::RegisterClipboardFormatW(GetClipboardStringFormat());
    m_dropTarget.SetClipFormat(m_cfTreeFormat);
  }
  WEX_CATCH(kUnit)
}
// clang-format on

CWEXTreeCtrl::~CWEXTreeCtrl() {
  WEX_TRY {
    // No notification reaches a tree that is going, nor waits for it: a server that still holds
    // the sink finds it unsubscribed.
    Unadvise();
    // An editor whose edit never ended here lets the edit window go.
    ReleaseItemEdit();
    // A window still alive deletes its items (and their links) now, while the tree is whole.
    if (::IsWindow(m_hWnd)) DestroyWindow();
    // A tree whose items went without deletion notifications leaves no commands in the menu bar.
    TakeOutMergedCommands();
    m_mapItems.RemoveAll();
    ::OleUninitialize();
  }
  WEX_CATCH(kUnit)
}

void CWEXTreeCtrl::OnFinalRelease() {
  m_mapItems.RemoveAll();
  CWEXWnd<CTreeCtrl>::OnFinalRelease();
}

// --- Creation -----------------------------------------------------------------------------------

int CWEXTreeCtrl::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  int result = -1;
  WEX_TRY {
    if (CWEXWnd<CTreeCtrl>::OnCreate(lpCreateStruct) == -1) return -1;
    if (InitalizeTree() == 0) return -1;
    InitDropTarget();
    // Long tips wrap into several lines, at half a logical inch.
    if (HWND hTips = reinterpret_cast<HWND>(SendMessage(TVM_GETTOOLTIPS, 0, 0))) {
      HDC hdc = ::GetDC(m_hWnd);
      const int dpi = ::GetDeviceCaps(hdc, LOGPIXELSX);
      ::ReleaseDC(m_hWnd, hdc);
      ::SendMessageW(hTips, TTM_SETMAXTIPWIDTH, 0, dpi / 2);
    }
    result = 0;
  }
  WEX_CATCH(kUnit)
  return result;
}

int CWEXTreeCtrl::InitalizeTree() {
  return 1;
}

CString CWEXTreeCtrl::GetClipboardStringFormat() const {
  return CString(L"_WEXTREE_");
}

// --- Lookups ------------------------------------------------------------------------------------

DWORD_PTR CWEXTreeCtrl::GetData(HTREEITEM hItem) {
  if (hItem == nullptr) return 0;
  TVITEMW item{};
  item.mask = TVIF_PARAM;
  item.hItem = hItem;
  if (!GetItem(&item)) return 0;
  return static_cast<DWORD_PTR>(item.lParam);
}

CWEXDataLink* CWEXTreeCtrl::GetCurentLink(HTREEITEM hItem) {
  CWEXDataLink* pLink = nullptr;
  WEX_TRY {
    if (hItem == nullptr) hItem = GetSelectedItem();
    pLink = reinterpret_cast<CWEXDataLink*>(GetData(hItem));
  }
  WEX_CATCH(kUnit)
  return pLink;
}

IVroNode* CWEXTreeCtrl::GetCurentUserObject(HTREEITEM hItem) {
  CWEXDataLink* pLink = GetCurentLink(hItem);
  if (!CWEXDataLink::IsReadable(pLink)) return nullptr;
  // The link keeps its reference; the caller borrows the node.
  return pLink->PeekVroNode();
}

HTREEITEM CWEXTreeCtrl::FindTreeItem(DWORD_PTR dwKey) {
  if (dwKey == 0) return nullptr;
  HTREEITEM hItem = nullptr;
  return m_mapItems.Lookup(dwKey, hItem) ? hItem : nullptr;
}

void CWEXTreeCtrl::MapItem(DWORD_PTR dwKey, HTREEITEM hItem) {
  if (dwKey != 0) m_mapItems.SetAt(dwKey, hItem);
}

int CWEXTreeCtrl::GetLevel(HTREEITEM hItem) {
  int level = 0;
  if (hItem == nullptr) return 0;
  for (HTREEITEM h = GetParentItem(hItem); h != nullptr; h = GetParentItem(h)) ++level;
  return level;
}

CComPtr<IVroNode> CWEXTreeCtrl::GetStructApp() {
  return nullptr;
}

HMENU CWEXTreeCtrl::GetMenuBar() const {
  HWND h = m_hWnd;
  while (h != nullptr && (::GetWindowLongW(h, GWL_STYLE) & WS_CHILD) != 0) h = ::GetParent(h);
  return h != nullptr ? ::GetMenu(h) : nullptr;
}

// --- Hooks --------------------------------------------------------------------------------------

void CWEXTreeCtrl::OnChangeMode(int /*nMode*/) {}
void CWEXTreeCtrl::OnCreateItem(HTREEITEM /*hItem*/, CWEXDataLink* /*pLink*/) {}
void CWEXTreeCtrl::PrepareDrawItem(TVITEMW& /*item*/) {}
void CWEXTreeCtrl::IndicesToBmp(CWEXDataLink* /*pLink*/, int& /*nImage*/, int& /*nExpandedImage*/) {}
UINT CWEXTreeCtrl::StateToBmp(CWEXDataLink* /*pLink*/, UINT nState) {
  return nState;
}
UINT CWEXTreeCtrl::OverlayToBmp(CWEXDataLink* /*pLink*/, UINT nOverlay) {
  return nOverlay;
}
DWORD CWEXTreeCtrl::GetMaskVisibility() {
  return 0xFFFFFFFFu;
}
int CWEXTreeCtrl::GetFirstOverlayindex() {
  return 94;
}
int CWEXTreeCtrl::OnPrepareDeleteLink(CWEXDataLink* pLink) {
  return pLink != nullptr ? 1 : 0;
}
CWEXDataLink* CWEXTreeCtrl::CreateLink(IVroNode* pNode) {
  return new CWEXDataLink(pNode, nullptr);
}

BOOL CWEXTreeCtrl::SetOverlayImage(int nImage, int nOverlay) {
  return m_imageList.SetOverlayImage(nImage, nOverlay);
}

void CWEXTreeCtrl::BoldItem(HTREEITEM hItem, BOOL bBold) {
  SetItemState(hItem, bBold ? TVIS_BOLD : 0, TVIS_BOLD);
}

int CWEXTreeCtrl::AcceptNode(IVroNode* pNode) {
  int accepted = 0;
  WEX_TRY {
    if (pNode == nullptr) return 0;
    DWORD mask = 0;
    WEXCheckStatus(pNode->GetKindMask(&mask));
    accepted = (mask & GetMaskVisibility()) != 0 ? 1 : 0;
  }
  WEX_CATCH(kUnit)
  return accepted;
}

CString CWEXTreeCtrl::GetObjectStringName(CWEXDataLink* pLink) {
  CString name;
  ReadObjectName(pLink, &name);
  return name;
}

namespace {
// Whether the name (its length, or up to a null inside it) is the shown text.
bool NameIsShown(LPCWSTR pText, UINT nText, LPCWSTR pszShown) {
  const size_t nShown = wcslen(pszShown);
  return (nText == nShown || (nText > nShown && pText[nShown] == L'\0')) &&
         wmemcmp(pText, pszShown, nShown) == 0;
}
}  // namespace

// The full comparison's reading of the default name hook, for a node its caller holds: the node's
// string is compared with the shown text where it lies.
int CWEXTreeCtrl::ShownNameOf(IVroNode* pNode, LPCWSTR pszShown) {
  WEX_TRY {
    CComBSTR bstrName;
    const HRESULT hr = pNode->GetName(&bstrName);
    wexmi_internal::CheckStatus(hr);
    if (hr < 0 || bstrName.m_str == nullptr) return pszShown[0] == L'\0' ? 1 : 0;
    return NameIsShown(bstrName.m_str, ::SysStringLen(bstrName.m_str), pszShown) ? 1 : 0;
  }
  WEX_CATCH(kUnit)
  return pszShown[0] == L'\0' ? 1 : 0;
}

int CWEXTreeCtrl::ReadObjectName(CWEXDataLink* pLink, CString* pName, CComBSTR* pNodeText) {
  if (pName != nullptr) pName->Empty();
  if (pNodeText != nullptr) pNodeText->Empty();
  WEX_TRY {
    if (!CWEXDataLink::IsReadable(pLink)) return 0;
    // Held for the call: the node may let its link go while it answers.
    CComPtr<IVroNode> spNode(pLink->PeekVroNode());
    if (spNode == nullptr) return 0;
    return ReadNodeName(spNode, pName, pNodeText);
  }
  WEX_CATCH(kUnit)
  return 0;
}

int CWEXTreeCtrl::ReadNodeName(IVroNode* pNode, CString* pName, CComBSTR* pNodeText) {
  // Until the node gives a name, it is empty.
  int result = 0;
  WEX_TRY {
    CComBSTR bstrName;
    const HRESULT hr = pNode->GetName(&bstrName);
    WEXCheckStatus(hr);
    LPCWSTR pText = hr >= 0 && bstrName.m_str != nullptr ? bstrName.m_str : L"";
    const UINT nText = hr >= 0 ? ::SysStringLen(bstrName.m_str) : 0;
    result = static_cast<int>(wcsnlen(pText, nText));
    if (pNodeText != nullptr) {
      if (hr >= 0) pNodeText->Attach(bstrName.Detach());  // the node's own string, not copied
    } else if (pName != nullptr && result > 0) {
      // Into the string's own buffer, which a caller reading many names keeps from one to the next.
      pName->SetString(pText, result);
    }
  }
  WEX_CATCH(kUnit)
  return result;
}

// Whether a virtual call of a name hook on the tree reaches this class's own function: the function
// the object's table holds for it, compared without calling it.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
#define WEX_REACHES_OWN(hook)                                    \
  (reinterpret_cast<void (*)()>(this->*(&CWEXTreeCtrl::hook)) == \
   reinterpret_cast<void (*)()>(&CWEXTreeCtrl::hook))
#else
#define WEX_REACHES_OWN(hook) false  // no portable way to tell: the hook is always called
#endif

bool CWEXTreeCtrl::HasDefaultNameHook() {
  return WEX_REACHES_OWN(GetObjectStringName);
}

bool CWEXTreeCtrl::HasDefaultModifNameHook() {
  return WEX_REACHES_OWN(GetStringNameForModif) && WEX_REACHES_OWN(GetObjectStringName);
}

bool CWEXTreeCtrl::HasDefaultExpandedStateHooks() {
  return WEX_REACHES_OWN(GetTreeExpandedState) && WEX_REACHES_OWN(SetTreeExpandedState);
}

bool CWEXTreeCtrl::HasDefaultDeletionHooks() {
  return WEX_REACHES_OWN(OnPrepareDeleteLink) && WEX_REACHES_OWN(DispatchItemSpecificMenus) &&
         WEX_REACHES_OWN(FindTreeItem);
}

#undef WEX_REACHES_OWN
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

CString CWEXTreeCtrl::GetStringNameForModif(CWEXDataLink* pLink) {
  if (pLink == nullptr) return CString();
  return GetObjectStringName(pLink);
}

// --- Modes and rebuilding -----------------------------------------------------------------------

void CWEXTreeCtrl::SetMode(int nMode) {
  if (nMode == m_nMode) return;
  m_nMode = nMode;
  OnChangeMode(nMode);
  UpdateAllTree(true);
}

// --- Expanded state ----------------------------------------------------------------------------

int CWEXTreeCtrl::GetTreeExpandedState(HTREEITEM hStart, CDWordPtrArray& arr) {
  int result = 0;
  WEX_TRY {
    if (hStart == nullptr) return 0;
    // The iterator's order (the start, its descendants, its later siblings with theirs; an item's
    // whole subtree before its next sibling), with one query per item for both its state and
    // whether it has children: a rebuild walks every item this way. Items without a link are walked
    // past, not ended on: their expanded descendants count too.
    std::vector<HTREEITEM> pending{hStart};
    while (!pending.empty()) {
      const HTREEITEM hItem = pending.back();
      pending.pop_back();
      TVITEMW item{};
      item.mask = TVIF_STATE | TVIF_CHILDREN | TVIF_HANDLE;
      item.hItem = hItem;
      item.stateMask = TVIS_EXPANDED;
      const BOOL read = GetItem(&item);
      if (HTREEITEM hNext = GetNextSiblingItem(hItem)) pending.push_back(hNext);
      if (read && item.cChildren != 0)
        if (HTREEITEM hChild = GetChildItem(hItem)) pending.push_back(hChild);
      if (read && (item.state & TVIS_EXPANDED) != 0) arr.Add(KeyOf(GetCurentUserObject(hItem)));
    }
    result = 1;
  }
  WEX_CATCH(kUnit)
  return result;
}

int CWEXTreeCtrl::SetTreeExpandedState(CDWordPtrArray& arr) {
  int result = 0;
  WEX_TRY {
    for (INT_PTR i = 0; i < arr.GetSize(); ++i)
      if (HTREEITEM hItem = FindTreeItem(arr[i])) Expand(hItem, TVE_EXPAND);
    result = 1;
  }
  WEX_CATCH(kUnit)
  return result;
}

LRESULT CWEXTreeCtrl::OnInvalidItem(WPARAM /*wParam*/, LPARAM /*lParam*/) {
  WEX_TRY {
    // Every further invalidation already queued is answered by the same rebuild.
    MSG msg;
    while (::PeekMessageW(&msg, m_hWnd, WM_WEXINVALIDITEM, WM_WEXINVALIDITEM, PM_REMOVE)) {
    }
    UpdateAllTree(true);
  }
  WEX_CATCH(kUnit)
  return 1;
}

// --- Building items -----------------------------------------------------------------------------

HTREEITEM CWEXTreeCtrl::NewItem(IVroNode* pNode, HTREEITEM hParent, HTREEITEM hAfter) {
  HTREEITEM hItem = nullptr;
  if (pNode == nullptr) return nullptr;
  WEX_TRY {
    CWaitCursor wait;
    m_mapItems.Prefetch(KeyOf(pNode));
    CWEXDataLink* pLink = CreateLink(pNode);
    if (pLink == nullptr) return nullptr;
    // Until an item owns it, the link (and the reference it holds) is this function's to let go,
    // also when a hook throws.
    std::unique_ptr<CWEXDataLink> pending(pLink);
    m_mapItems.Prefetch(KeyOf(pLink));
    // With this class's own naming, the item takes its text straight from the node's string.
    CString text;
    CComBSTR bstrText;
    LPCWSTR pszText = L"";
    if (HasDefaultNameHook()) {
      // The node this function was given, which its caller holds, is read without holding it again.
      if (pLink->PeekVroNode() == pNode)
        ReadNodeName(pNode, nullptr, std::addressof(bstrText));
      else
        ReadObjectName(pLink, nullptr, std::addressof(bstrText));
      if (bstrText.m_str != nullptr) pszText = bstrText.m_str;
    } else {
      text = GetObjectStringName(pLink);
      pszText = text;
    }
    hItem = InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM, pszText, I_IMAGECALLBACK,
                       I_IMAGECALLBACK, 0, 0, reinterpret_cast<LPARAM>(pLink),
                       hParent != nullptr ? hParent : TVI_ROOT, hAfter != nullptr ? hAfter : TVI_LAST);
    if (hItem == nullptr) return nullptr;
    pending.release();
    MapItem(KeyOf(pLink), hItem);
    MapItem(KeyOf(pNode), hItem);
    // A new item has no overlay, and no state image unless the control shows check boxes. While no
    // message but this function's own writes has reached the control since the insert, a write of
    // what the item holds is left out: it would change nothing.
    unsigned messagesSeen = m_nMessagesSeen;
    bool untouched = true;
    auto unchanged = [&](UINT bits, UINT mask) {
      untouched = untouched && m_nMessagesSeen == messagesSeen;
      if (!untouched) return false;
      const UINT fresh = mask == TVIS_STATEIMAGEMASK && (ControlStyle() & TVS_CHECKBOXES) != 0
                             ? INDEXTOSTATEIMAGEMASK(1)
                             : 0;
      return bits == fresh;
    };

    // Each part is read right before its hook and written right after it, alone: a hook may change
    // the node, and the item shows what the node says after the hook, not what was read before.
    // A change that arrived during a hook asks the hook again (a few times at most). False when the
    // hook took the item away.
    auto showPart = [&](auto read, auto hook, int shift, UINT mask) {
      for (int pass = 0;; ++pass) {
        const unsigned changesBefore = m_nChangesSeen;
        WORD value = 0;
        WEXCheckStatus(read(&value));
        const UINT image = hook(value);
        if (FindTreeItem(KeyOf(pLink)) != hItem) return false;
        if (m_nChangesSeen != changesBefore && pass < 2) continue;
        const UINT bits = (image << shift) & mask;
        if (!unchanged(bits, mask)) {
          SetItemState(hItem, bits, mask);
          // This write leaves the other part's bits as they were.
          messagesSeen = m_nMessagesSeen;
        }
        return true;
      }
    };
    if (!showPart([&](WORD* p) { return pNode->GetState(p); }, [&](UINT v) { return StateToBmp(pLink, v); },
                  12, TVIS_STATEIMAGEMASK) ||
        !showPart([&](WORD* p) { return pNode->GetOverlay(p); },
                  [&](UINT v) { return OverlayToBmp(pLink, v); }, 8, TVIS_OVERLAYMASK))
      return nullptr;
    OnCreateItem(hItem, pLink);
  }
  WEX_CATCH(kUnit)
  return hItem;
}

LRESULT CWEXTreeCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  ++m_nMessagesSeen;
  if (message == WM_STYLECHANGED || message == WM_NCCREATE || message == WM_CREATE) ++m_nStyleChanges;
  return CWEXWnd<CTreeCtrl>::WindowProc(message, wParam, lParam);
}

DWORD CWEXTreeCtrl::ControlStyle() {
  if (m_hStyleRead != m_hWnd || m_nStyleChangesRead != m_nStyleChanges) {
    m_dwStyleRead = GetStyle();
    m_hStyleRead = m_hWnd;
    m_nStyleChangesRead = m_nStyleChanges;
  }
  return m_dwStyleRead;
}

void CWEXTreeCtrl::CreateTreeItems(IVroNode* pNode, HTREEITEM hParent) {
  // The wait cursor stays for the whole build: each item shows it too, and without this one the
  // cursor would change back and forth around every item.
  CWaitCursor wait;
  CreateSubTreeItems(pNode, hParent, nullptr);
}

namespace {
// Levels of nested CreateSubTreeItems calls; below it a subtree is built without recursion.
constexpr int kMaxNestedBuild = 512;
}  // namespace

void CWEXTreeCtrl::CreateSubTreeItems(IVroNode* pNode, HTREEITEM hParent, HTREEITEM hAfter) {
  if (pNode == nullptr) return;
  if (m_nBuildDepth >= kMaxNestedBuild) {
    BuildDeepSubTree(pNode, hParent, hAfter);
    return;
  }
  // Each child goes through the virtual table, so that a derived tree sees every node it builds.
  struct Nesting {
    int& depth;
    explicit Nesting(int& d) : depth(d) { ++depth; }
    ~Nesting() { --depth; }
  } nesting(m_nBuildDepth);
  WEX_TRY {
    const bool accepted = AcceptNode(pNode) != 0;
    HTREEITEM hItem = hParent;
    if (accepted) {
      hItem = NewItem(pNode, hParent, hAfter);
      if (hItem == nullptr) return;  // the children have no item to go under
    }
    // The children of a node that is not shown take its place: with a position, one after the other
    // from there; sorted in, each sorted in.
    HTREEITEM hPlace = (!accepted && (hAfter == TVI_FIRST || IsItem(hAfter))) ? hAfter : nullptr;
    const HTREEITEM hEach = (!accepted && hAfter == TVI_SORT) ? TVI_SORT : nullptr;
    // A hook that deleted the node's item leaves its remaining children nowhere to go.
    const unsigned deletedBefore = m_nDeletedItems;
    auto itemGone = [&] {
      return accepted && m_nDeletedItems != deletedBefore && FindTreeItem(KeyOf(pNode)) != hItem;
    };
    CComPtr<IVroNode> spChild;
    WEXCheckStatus(pNode->GetFirstChild(&spChild));
    while (spChild != nullptr && !itemGone()) {
      if (hPlace == nullptr) {
        CreateSubTreeItems(spChild, hItem, hEach);
      } else {
        const HTREEITEM hBefore = FollowerOf(hItem, hPlace);
        CreateSubTreeItems(spChild, hItem, hPlace);
        for (HTREEITEM h = FollowerOf(hItem, hPlace); h != nullptr && h != hBefore; h = GetNextSiblingItem(h))
          hPlace = h;
      }
      CComPtr<IVroNode> spNext;
      WEXCheckStatus(pNode->GetNextChild(spChild, &spNext));
      spChild = std::move(spNext);
    }
  }
  WEX_CATCH(kUnit)
}

HTREEITEM CWEXTreeCtrl::FollowerOf(HTREEITEM hParent, HTREEITEM hPlace) {
  if (hPlace != TVI_FIRST) return GetNextSiblingItem(hPlace);
  return hParent != nullptr ? GetChildItem(hParent) : GetRootItem();
}

bool CWEXTreeCtrl::IsItem(HTREEITEM h) {
  return h != nullptr && h != TVI_ROOT && h != TVI_FIRST && h != TVI_LAST && h != TVI_SORT;
}

void CWEXTreeCtrl::BuildDeepSubTree(IVroNode* pNode, HTREEITEM hParent, HTREEITEM hAfter) {
  // Depth first, children in order, with an explicit stack, so that the depth of the model is not
  // limited by the thread's stack. Same placement and failure handling as the nested build.
  struct Level {
    IVroNode* pNode;            // whose children are enumerated; borrowed from the enclosing level's
                                //   spChild (from the caller, for the first level)
    CComPtr<IVroNode> spChild;  // the child last visited (null: none yet)
    HTREEITEM hItem;            // where its children go
    HTREEITEM hAfter;           // after which the next child goes (null: last)
    bool accepted;              // the node has an item of its own
  };
  std::vector<Level> stack;
  auto enter = [&](IVroNode* pEntered, HTREEITEM hUnder, HTREEITEM hPlace) -> HTREEITEM {
    HTREEITEM hItem = nullptr;
    WEX_TRY {
      const bool accepted = AcceptNode(pEntered) != 0;
      if (accepted) {
        hItem = NewItem(pEntered, hUnder, hPlace);
        if (hItem == nullptr) return hItem;  // the children have no item to go under
      }
      stack.push_back(
          Level{pEntered, nullptr, accepted ? hItem : hUnder, accepted ? nullptr : hPlace, accepted});
    }
    WEX_CATCH(kUnit)
    return hItem;
  };
  enter(pNode, hParent, hAfter == TVI_LAST ? nullptr : hAfter);
  while (!stack.empty()) {
    Level& top = stack.back();
    CComPtr<IVroNode> spNext;
    bool ended = true;
    WEX_TRY {
      if (top.spChild == nullptr)
        WEXCheckStatus(top.pNode->GetFirstChild(&spNext));
      else
        WEXCheckStatus(top.pNode->GetNextChild(top.spChild, &spNext));
      ended = spNext == nullptr;
    }
    WEX_CATCH(kUnit)
    if (ended) {
      // The children of a node without item moved the position on for what follows it.
      const Level done = std::move(stack.back());
      stack.pop_back();
      if (!done.accepted && !stack.empty() && stack.back().hAfter != nullptr)
        stack.back().hAfter = done.hAfter;
      continue;
    }
    IVroNode* pNext = spNext;  // kept alive by the level's reference
    top.spChild = std::move(spNext);
    const HTREEITEM hUnder = top.hItem;  // `top` may move when the stack grows
    const HTREEITEM hPlace = top.hAfter;
    const size_t index = stack.size() - 1;
    HTREEITEM hMade = enter(pNext, hUnder, hPlace);
    if (hMade != nullptr && hPlace != nullptr && hPlace != TVI_SORT) stack[index].hAfter = hMade;
  }
}

void CWEXTreeCtrl::RecalcFilsItems(HTREEITEM hItem) {
  if (hItem == nullptr) return;
  WEX_TRY {
    CWaitCursor wait;  // for the whole rebuild of the children, as for a whole tree
    // A hook that deletes the item meanwhile ends the work: the item's link, which its keys name,
    // tells whether it is still there, without handing the control a handle that may be gone.
    const DWORD_PTR linkKey = GetData(hItem);
    unsigned deletedBefore = m_nDeletedItems;
    auto gone = [&] {
      return linkKey != 0 && m_nDeletedItems != deletedBefore && FindTreeItem(linkKey) != hItem;
    };
    // The first child each time: a hook told of a deletion may have taken the next one too.
    for (HTREEITEM hChild = GetChildItem(hItem); hChild != nullptr;
         hChild = gone() ? nullptr : GetChildItem(hItem))
      if (!DeleteItem(hChild)) break;
    if (gone()) return;
    deletedBefore = m_nDeletedItems;  // from here on, only a hook deletes items
    CComPtr<IVroNode> spNode(GetCurentUserObject(hItem));
    if (spNode == nullptr) return;
    CComPtr<IVroNode> spChild;
    WEXCheckStatus(spNode->GetFirstChild(&spChild));
    while (spChild != nullptr) {
      CreateSubTreeItems(spChild, hItem, nullptr);
      if (gone()) return;
      CComPtr<IVroNode> spNext;
      WEXCheckStatus(spNode->GetNextChild(spChild, &spNext));
      spChild = spNext;
    }
  }
  WEX_CATCH(kUnit)
}

// --- Images -------------------------------------------------------------------------------------

BOOL CWEXTreeCtrl::CreateBitmapList(UINT nBitmapId, UINT cx, COLORREF crMask) {
  m_imageList.DeleteImageList();
  const BOOL created = m_imageList.Create(nBitmapId, static_cast<int>(cx), 4, crMask);
  SetImageList(&m_imageList, TVSIL_NORMAL);
  m_nBitmapSize = cx;
  return created;
}

BOOL CWEXTreeCtrl::CreateStateList(UINT nBitmapId, UINT cx, COLORREF crMask) {
  m_stateList.DeleteImageList();
  const BOOL created = m_stateList.Create(nBitmapId, static_cast<int>(cx), 4, crMask);
  SetImageList(&m_stateList, TVSIL_STATE);
  return created;
}

void CWEXTreeCtrl::SetDefaultImageList() {
  WEX_TRY {
    WEXResourceHandler resources;
    CreateBitmapList(IDB_WEXTREE_IMAGES, 20, kImageMask);
    OSVERSIONINFOEXW version{};
    version.dwOSVersionInfoSize = sizeof(version);
    if (::GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&version)) && version.dwMajorVersion > 5)
      CreateStateList(IDB_WEXTREE_STATES, 16, kImageMask);
    else
      CreateStateList(IDB_WEXTREE_STATES_CLASSIC, 16, kImageMask);
    const int first = GetFirstOverlayindex();
    SetOverlayImage(first, 1);
    SetOverlayImage(first + 1, 2);
    SetOverlayImage(first + 2, 3);
  }
  WEX_CATCH(kUnit)
}

void CWEXTreeCtrl::OnGetdispinfo(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  WEX_TRY {
    TVITEMW& item = reinterpret_cast<NMTVDISPINFOW*>(pNMHDR)->item;
    CWEXDataLink* pLink = GetCurentLink(item.hItem);

    // A new menu bar is taken note of when the selected item's commands are sent to it, not by
    // whichever row happens to be painted first.
    const HMENU hBar = GetMenuBar();
    const bool menuBarSame = m_hMenuBar == hBar && m_hMenuBar != nullptr && ::IsMenu(m_hMenuBar);
    // A childless item is never painted as open.
    if (!ItemHasChildren(item.hItem) && (item.state & TVIS_EXPANDED) != 0)
      item.state &= ~static_cast<UINT>(TVIS_EXPANDED | TVIS_EXPANDEDONCE);

    if (CWEXDataLink::IsReadable(pLink)) {
      if ((item.state & TVIS_SELECTED) != 0 && (item.hItem != m_hMenuItem || !menuBarSame)) {
        m_hCurrentItem = item.hItem;
        HWND hFocus = ::GetFocus();
        HWND hParent = ::GetParent(m_hWnd);
        if (::IsWindow(hFocus) && ::IsWindow(hParent) && (hFocus == hParent || ::IsChild(hParent, hFocus))) {
          m_hMenuBar = hBar;
          SendMessage(WM_WEXMENUDISPATCH, reinterpret_cast<WPARAM>(item.hItem), menuBarSame ? 1 : 0);
        }
      }
      CComPtr<IVroNode> spNode = pLink->GetVroNode();
      if (spNode != nullptr) {
        WORD closed = 0, open = 0;
        WEXCheckStatus(spNode->GetImages(&closed, &open));
        int image = closed, expanded = open;
        const unsigned deletedBefore = m_nDeletedItems;
        IndicesToBmp(pLink, image, expanded);
        // A hook that deleted the item (through a change of the model, say) leaves nothing to draw.
        if (m_nDeletedItems != deletedBefore && FindTreeItem(KeyOf(pLink)) != item.hItem) return;
        DrawVerticalConnection(item);
        const int shown = (item.state & TVIS_EXPANDED) != 0 ? expanded : image;
        item.iImage = shown;
        item.iSelectedImage = shown;
      }
    }
    PrepareDrawItem(item);
  }
  WEX_CATCH(kUnit)
}

void CWEXTreeCtrl::DrawVerticalConnection(TVITEMW& item) {
  WEX_TRY {
    if ((item.state & TVIS_STATEIMAGEMASK) == 0) return;
    CRect row;
    if (!GetItemRect(item.hItem, &row, FALSE)) return;
    const int width = row.Width();
    int y = row.top + row.Height() / 2;
    int x = 0;
    // Find the first pixel of the row that belongs to the item itself.
    for (;;) {
      UINT flags = 0;
      HitTest(CPoint(x, y), &flags);
      if ((flags & kHitOnItemParts) != 0 || x >= width) break;
      ++x;
    }
    x += static_cast<int>(m_nBitmapSize / 2);
    y += 2;
    if (x >= width) return;
    // A closed item's line is erased in the window colour.
    const COLORREF colour = ::GetSysColor((item.state & TVIS_EXPANDED) != 0 ? COLOR_GRAYTEXT : COLOR_WINDOW);
    HDC hdc = ::GetDC(m_hWnd);
    for (; y < row.bottom; y += 2) ::SetPixel(hdc, x, y, colour);
    ::ReleaseDC(m_hWnd, hdc);
  }
  WEX_CATCH(kUnit)
}

// --- Deletion -----------------------------------------------------------------------------------

// The control deletes its items when its window goes, and tells its parent of each. A tree with
// neither parent nor owner has nobody to reflect those notifications back, so it lets its links go
// here, item by item, as the notifications would have.
void CWEXTreeCtrl::OnDestroy() {
  WEX_TRY {
    // No drag may reach the tree through a window that is going.
    m_dropTarget.Revoke();
    if (::GetParent(m_hWnd) == nullptr && ::GetWindow(m_hWnd, GW_OWNER) == nullptr) {
      std::vector<HTREEITEM> items;
      for (HTREEITEM h = GetRootItem(); h != nullptr; h = GetNextSiblingItem(h)) items.push_back(h);
      for (size_t i = 0; i < items.size(); ++i)
        for (HTREEITEM c = GetChildItem(items[i]); c != nullptr; c = GetNextSiblingItem(c))
          items.push_back(c);
      for (HTREEITEM item : items) {
        NMTREEVIEWW info{};
        info.hdr.hwndFrom = m_hWnd;
        info.hdr.idFrom = static_cast<UINT_PTR>(::GetDlgCtrlID(m_hWnd));
        info.hdr.code = TVN_DELETEITEMW;
        info.action = TVC_UNKNOWN;
        info.itemOld.mask = TVIF_HANDLE | TVIF_PARAM;
        info.itemOld.hItem = item;
        info.itemOld.lParam = static_cast<LPARAM>(GetItemData(item));
        if (info.itemOld.lParam == 0) continue;
        // The item forgets its link first: nothing met later can reach a link already gone.
        SetItemData(item, 0);
        LRESULT result = 0;
        OnDeleteItem(&info.hdr, &result);
      }
    }
  }
  WEX_CATCH(kUnit)
  CWEXWnd<CTreeCtrl>::OnDestroy();
}

void CWEXTreeCtrl::OnDeleteItem(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  WEX_TRY {
    const NMTREEVIEWW* pInfo = reinterpret_cast<NMTREEVIEWW*>(pNMHDR);
    auto* pLink = reinterpret_cast<CWEXDataLink*>(pInfo->itemOld.lParam);
    if (pLink == nullptr) return;
    ++m_nDeletedItems;
    // The one place where links are deleted. A notification that reaches a link whose deletion is
    // under way (the host deleted more items from inside it) leaves the link to that one.
    for (CWEXDataLink* pDeleting : m_aDeletingLinks)
      if (pDeleting == pLink) return;
    if (!CWEXDataLink::IsReadable(pLink)) return;
    const DWORD_PTR linkKey = KeyOf(pLink);
    DWORD_PTR nodeKey = 0;
    if (IVroNode* pNode = pLink->PeekVroNode()) nodeKey = KeyOf(pNode);
    m_aDeletingLinks.push_back(pLink);
    // The keys leave the map whatever happens to the link.
    struct Unmap {
      CWEXItemMap& map;
      std::vector<CWEXDataLink*>& deleting;
      CWEXDataLink* pLink;
      DWORD_PTR link, node;
      ~Unmap() {
        map.RemoveKey(link);
        if (node != 0) map.RemoveKey(node);
        std::erase(deleting, pLink);
      }
    } unmap{m_mapItems, m_aDeletingLinks, pLink, linkKey, nodeKey};
    if (pInfo->itemOld.hItem == m_hMenuItem) {
      // The item's commands leave the menu bar with it.
      m_hMenuItem = nullptr;
      DispatchItemSpecificMenus(pLink, nullptr, 1);
    }
    if (pInfo->itemOld.hItem == m_hCurrentItem) m_hCurrentItem = nullptr;
    if (OnPrepareDeleteLink(pLink)) delete pLink;
  }
  WEX_CATCH(kUnit)
}
