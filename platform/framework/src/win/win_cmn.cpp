// The common-control classes: image lists with their handle maps, the
// tooltip and tree-view wrappers, and the edit control's run-time class.
#include <afxcmn.h>

#include <vector>

#include "win_internal.h"

// Only the image list gets DYNCREATE, so its run-time class can construct one; the three window
// classes get type identification only.
IMPLEMENT_DYNCREATE(CImageList, CObject)
IMPLEMENT_DYNAMIC(CToolTipCtrl, CWnd)
IMPLEMENT_DYNAMIC(CTreeCtrl, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)

namespace {

// A null CDC gives a null device context, which the image-list drawing calls receive unchanged.
HDC hdc_of(const CDC* pDC) {
  return pDC != nullptr ? pDC->m_hDC : nullptr;
}
// Lets callers pass a null CBitmap, such as no mask to Add or Replace, which reaches the
// image-list call as a null handle.
HBITMAP bitmap_of(const CBitmap* pBitmap) {
  return pBitmap != nullptr ? static_cast<HBITMAP>(pBitmap->m_hObject) : nullptr;
}

// The object for a control window the framework hands out: its owner, else a
// temporary of the control's class, so its members work on the handle.
template <typename T>
T* control_from_handle(HWND hWnd) {
  // A null handle, as when the tree has no tooltip or no edit box, gives null rather than an
  // object.
  if (hWnd == nullptr) return nullptr;
  CWndHandleMaps& maps = afx_handle_maps();
  // An owner attached to this handle comes first and is returned as is, so the static_cast
  // requires that owner to be a T or derived from it.
  auto owned = maps.permanent_windows_.find(hWnd);
  if (owned != maps.permanent_windows_.end()) return static_cast<T*>(owned->second);
  // Next, a temporary made earlier for the same handle is reused, so repeated calls on one handle
  // give the same pointer.
  auto tmp = maps.temporary_windows_.find(hWnd);
  if (tmp != maps.temporary_windows_.end()) return static_cast<T*>(tmp->second);
  // Otherwise a new T is made around the handle and kept in the temporary map; it is not handed
  // over to the caller.
  T* wnd = new T;
  wnd->m_hWnd = hWnd;
  maps.temporary_windows_.emplace(hWnd, wnd);
  return wnd;
}

}  // namespace

// --- CImageList: handle maps ----------------------------------------------------------
void afx_delete_temporary_image_lists(CWndHandleMaps& maps) {
  // The map is moved into a local, so the loop walks a container that the deletions below cannot
  // change.
  auto lists = std::move(maps.temporary_image_lists_);
  // A moved-from map is valid but unspecified; clear makes it certainly empty.
  maps.temporary_image_lists_.clear();
  for (auto& [handle, list] : lists) {
    // With the handle nulled, the destructor's DeleteImageList returns at once, so the list the
    // handle names is neither destroyed nor removed from the permanent map.
    list->m_hImageList = nullptr;  // a temporary never owns its list
    delete list;
  }
}

// Looks only at owners: a handle no object has attached gives null, and no temporary is made.
CImageList* PASCAL CImageList::FromHandlePermanent(HIMAGELIST hImageList) {
  if (hImageList == nullptr) return nullptr;
  CWndHandleMaps& maps = afx_handle_maps();
  auto it = maps.permanent_image_lists_.find(hImageList);
  return it != maps.permanent_image_lists_.end() ? it->second : nullptr;
}

// Owner first, then an earlier temporary, else a new temporary registered under the handle.
CImageList* PASCAL CImageList::FromHandle(HIMAGELIST hImageList) {
  if (hImageList == nullptr) return nullptr;
  if (CImageList* owner = FromHandlePermanent(hImageList)) return owner;
  CWndHandleMaps& maps = afx_handle_maps();
  auto tmp = maps.temporary_image_lists_.find(hImageList);
  if (tmp != maps.temporary_image_lists_.end()) return tmp->second;
  CImageList* list = new CImageList;
  list->m_hImageList = hImageList;
  maps.temporary_image_lists_.emplace(hImageList, list);
  return list;
}

// Frees the temporaries made by FromHandle; pointers it returned for unowned handles are no longer
// valid afterwards.
void PASCAL CImageList::DeleteTempMap() {
  afx_delete_temporary_image_lists(afx_handle_maps());
}

BOOL CImageList::Attach(HIMAGELIST hImageList) {
  // Fails on a null handle, so a failed ImageList_ call in Create makes Create return FALSE, and
  // on an object that already holds a list.
  if (hImageList == nullptr || m_hImageList != nullptr) return FALSE;
  CWndHandleMaps& maps = afx_handle_maps();
  // A handle some other object already owns is refused, so each handle has at most one permanent
  // owner.
  if (maps.permanent_image_lists_.count(hImageList) != 0) return FALSE;
  maps.permanent_image_lists_.emplace(hImageList, this);
  m_hImageList = hImageList;
  return TRUE;
}

HIMAGELIST CImageList::Detach() {
  HIMAGELIST hImageList = m_hImageList;
  if (hImageList != nullptr) {
    CWndHandleMaps& maps = afx_handle_maps();
    auto it = maps.permanent_image_lists_.find(hImageList);
    // Only an entry pointing at this object is erased, so detaching never unregisters a different
    // owner of the same handle.
    if (it != maps.permanent_image_lists_.end() && it->second == this) maps.permanent_image_lists_.erase(it);
  }
  m_hImageList = nullptr;
  return hImageList;
}

// --- CImageList: creation -------------------------------------------------------------
CImageList::~CImageList() {
  // Destroys the list only if it is still attached; a handle taken by Detach outlives the object.
  DeleteImageList();
}

BOOL CImageList::DeleteImageList() {
  if (m_hImageList == nullptr) return FALSE;
  // Detach clears the map entry and the member first, and the handle it returns is the one
  // destroyed.
  return ::ImageList_Destroy(Detach());
}

BOOL CImageList::Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow) {
  // One list per object: Create on an attached object fails without making another.
  if (m_hImageList != nullptr) return FALSE;
  return Attach(::ImageList_Create(cx, cy, nFlags, nInitial, nGrow));
}

BOOL CImageList::Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask) {
  // MAKEINTRESOURCEW turns the numeric ID into a resource name for the string overload.
  return Create(MAKEINTRESOURCEW(nBitmapID), cx, nGrow, crMask);
}

BOOL CImageList::Create(LPCWSTR lpszBitmapID, int cx, int nGrow, COLORREF crMask) {
  if (m_hImageList != nullptr) return FALSE;
  // The bitmap is looked up along the resource chain, so it may come from a module other than the
  // application.
  HINSTANCE hInst = AfxFindResourceHandle(lpszBitmapID, RT_BITMAP);
  // cx is the width of one image, and the bitmap's width sets the count, e.g. a 160-pixel strip
  // with cx 16 gives 10 images.
  return Attach(::ImageList_LoadImageW(hInst, lpszBitmapID, cx, nGrow, crMask, IMAGE_BITMAP, 0));
}

BOOL CImageList::Create(CImageList& imagelist1, int nImage1, CImageList& imagelist2, int nImage2, int dx,
                        int dy) {
  if (m_hImageList != nullptr) return FALSE;
  // The merge lays image nImage2 over nImage1 at offset dx, dy; a null result makes Attach fail.
  return Attach(
      ::ImageList_Merge(imagelist1.m_hImageList, nImage1, imagelist2.m_hImageList, nImage2, dx, dy));
}

BOOL CImageList::Create(CImageList* pImageList) {
  if (m_hImageList != nullptr || pImageList == nullptr) return FALSE;
  // The copy is a new list this object owns; the source keeps its own.
  return Attach(::ImageList_Duplicate(pImageList->m_hImageList));
}

// --- CImageList: images and drawing ------------------------------------------------------
int CImageList::Add(CBitmap* pbmImage, CBitmap* pbmMask) {
  // Returns the index of the first new image, or -1 on failure.
  return ::ImageList_Add(m_hImageList, bitmap_of(pbmImage), bitmap_of(pbmMask));
}

int CImageList::Add(CBitmap* pbmImage, COLORREF crMask) {
  // Pixels of the crMask colour make up the mask.
  return ::ImageList_AddMasked(m_hImageList, bitmap_of(pbmImage), crMask);
}

BOOL CImageList::Replace(int nImage, CBitmap* pbmImage, CBitmap* pbmMask) {
  return ::ImageList_Replace(m_hImageList, nImage, bitmap_of(pbmImage), bitmap_of(pbmMask));
}

BOOL CImageList::Draw(CDC* pDC, int nImage, POINT pt, UINT nStyle) {
  return ::ImageList_Draw(m_hImageList, nImage, hdc_of(pDC), pt.x, pt.y, nStyle);
}

BOOL CImageList::DrawEx(CDC* pDC, int nImage, POINT pt, SIZE sz, COLORREF clrBk, COLORREF clrFg,
                        UINT nStyle) {
  return ::ImageList_DrawEx(m_hImageList, nImage, hdc_of(pDC), pt.x, pt.y, sz.cx, sz.cy, clrBk, clrFg,
                            nStyle);
}

// --- CToolTipCtrl ---------------------------------------------------------------------------
BOOL CToolTipCtrl::Create(CWnd* pParentWnd, DWORD dwStyle) {
  // A pop-up owned by the parent: CWnd::Create would make it a child.
  return CWnd::CreateEx(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | dwStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, afx_hwnd_of(pParentWnd), nullptr);
}

void CToolTipCtrl::FillInToolInfo(TTTOOLINFOW& ti, CWnd* pWnd, UINT_PTR nIDTool) {
  // Zeroing first leaves the rectangle, flags and text empty for callers that don't set them.
  ti = TTTOOLINFOW{};
  ti.cbSize = sizeof(TTTOOLINFOW);
  ti.hwnd = afx_hwnd_of(pWnd);
  // ID 0 means the tool is the window itself: TTF_IDISHWND makes uId the window handle, so pWnd
  // alone names the tool.
  if (nIDTool == 0) {
    ti.uFlags = TTF_IDISHWND;
    ti.uId = reinterpret_cast<UINT_PTR>(ti.hwnd);
  } else {
    // Otherwise the tool is an area of pWnd, named by pWnd together with this ID.
    ti.uId = nIDTool;
  }
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, LPCWSTR lpszText, LPCRECT lpRectTool, UINT_PTR nIDTool) {
  // Fails with no target window or before the tooltip window exists.
  if (pWnd == nullptr || m_hWnd == nullptr) return FALSE;
  TTTOOLINFOW ti;
  FillInToolInfo(ti, pWnd, nIDTool);
  // Only an ID tool needs a rectangle, since a window tool covers its window; without lpRectTool
  // it spans pWnd's whole client area.
  if (nIDTool != 0) {
    if (lpRectTool != nullptr)
      ti.rect = *lpRectTool;
    else
      pWnd->GetClientRect(&ti.rect);
  }
  ti.lpszText = const_cast<LPWSTR>(lpszText);
  return SendMessage(TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)) != 0;
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, UINT nIDText, LPCRECT lpRectTool, UINT_PTR nIDTool) {
  // The text is loaded now rather than by the control, so that it comes from
  // whichever module of the resource chain holds the string.
  CString text;
  // A string that does not load fails the add, rather than adding a tool with no text.
  if (!text.LoadString(nIDText)) return FALSE;
  return AddTool(pWnd, text.GetString(), lpRectTool, nIDTool);
}

void CToolTipCtrl::DelTool(CWnd* pWnd, UINT_PTR nIDTool) {
  TTTOOLINFOW ti;
  FillInToolInfo(ti, pWnd, nIDTool);
  SendMessage(TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
}

BOOL CToolTipCtrl::GetToolInfo(TTTOOLINFOW* pToolInfo, CWnd* pWnd, UINT_PTR nIDTool) const {
  if (pToolInfo == nullptr) return FALSE;
  // FillInToolInfo zeroes the structure, so the caller's text pointer is saved and restored for
  // the control to fill.
  LPWSTR buffer = pToolInfo->lpszText;  // the caller's room for the text, if any
  FillInToolInfo(*pToolInfo, pWnd, nIDTool);
  pToolInfo->lpszText = buffer;
  return SendMessage(TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(pToolInfo)) != 0;
}

void CToolTipCtrl::GetText(CString& str, CWnd* pWnd, UINT_PTR nIDTool) const {
  TTTOOLINFOW ti;
  FillInToolInfo(ti, pWnd, nIDTool);
  // A zeroed buffer of 1024 characters, its size passed in wParam; if the send fails, str comes
  // back empty.
  std::vector<wchar_t> buffer(1024, L'\0');
  ti.lpszText = buffer.data();
  SendMessage(TTM_GETTEXTW, buffer.size(), reinterpret_cast<LPARAM>(&ti));
  str = buffer.data();
}

void CToolTipCtrl::SetToolRect(CWnd* pWnd, UINT_PTR nIDTool, LPCRECT lpRect) {
  // A null rectangle changes nothing.
  if (lpRect == nullptr) return;
  TTTOOLINFOW ti;
  FillInToolInfo(ti, pWnd, nIDTool);
  ti.rect = *lpRect;
  SendMessage(TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&ti));
}

void CToolTipCtrl::UpdateTipText(LPCWSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool) {
  TTTOOLINFOW ti;
  FillInToolInfo(ti, pWnd, nIDTool);
  ti.lpszText = const_cast<LPWSTR>(lpszText);
  SendMessage(TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
}

void CToolTipCtrl::UpdateTipText(UINT nIDText, CWnd* pWnd, UINT_PTR nIDTool) {
  CString text;
  // A string ID that does not load leaves the tip text as it was.
  if (text.LoadString(nIDText)) UpdateTipText(text.GetString(), pWnd, nIDTool);
}

// --- CTreeCtrl: creation and items ---------------------------------------------------------
BOOL CTreeCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create(WC_TREEVIEWW, nullptr, dwStyle, rect, pParentWnd, nID);
}

BOOL CTreeCtrl::CreateEx(DWORD dwExStyle, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  // WS_CHILD is added here whatever dwStyle says; Create above passes dwStyle unchanged.
  return CWnd::CreateEx(dwExStyle, WC_TREEVIEWW, nullptr, dwStyle | WS_CHILD, rect, pParentWnd, nID);
}

HTREEITEM CTreeCtrl::InsertItem(UINT nMask, LPCWSTR lpszItem, int nImage, int nSelectedImage, UINT nState,
                                UINT nStateMask, LPARAM lParam, HTREEITEM hParent, HTREEITEM hInsertAfter) {
  // Zeroed, so the fields nMask does not name are 0.
  TVINSERTSTRUCTW tvis = {};
  tvis.hParent = hParent;
  tvis.hInsertAfter = hInsertAfter;
  tvis.item.mask = nMask;
  tvis.item.pszText = const_cast<LPWSTR>(lpszItem);
  tvis.item.iImage = nImage;
  tvis.item.iSelectedImage = nSelectedImage;
  tvis.item.state = nState;
  tvis.item.stateMask = nStateMask;
  tvis.item.lParam = lParam;
  return InsertItem(&tvis);
}

BOOL CTreeCtrl::SetItem(HTREEITEM hItem, UINT nMask, LPCWSTR lpszItem, int nImage, int nSelectedImage,
                        UINT nState, UINT nStateMask, LPARAM lParam) {
  TVITEMW item = {};
  item.hItem = hItem;
  item.mask = nMask;
  item.pszText = const_cast<LPWSTR>(lpszItem);
  item.iImage = nImage;
  item.iSelectedImage = nSelectedImage;
  item.state = nState;
  item.stateMask = nStateMask;
  item.lParam = lParam;
  return SetItem(&item);
}

CString CTreeCtrl::GetItemText(HTREEITEM hItem) const {
  // The control copies at most cchTextMax - 1 characters: grow the buffer
  // until the text leaves room to spare. Most texts fit the first one, on the stack.
  {
    // First try: 256 characters on the stack.
    wchar_t small[256];
    small[0] = L'\0';
    TVITEMW item = {};
    item.mask = TVIF_TEXT | TVIF_HANDLE;
    item.hItem = hItem;
    item.pszText = small;
    item.cchTextMax = 256;
    if (!GetItem(&item)) return CString();
    // The control may point pszText at its own copy instead of the buffer; the text is read from
    // wherever it points.
    LPCWSTR text = item.pszText != nullptr ? item.pszText : small;
    // 255 or more characters may be cut, because the buffer holds at most 255 plus the terminator;
    // a 300-character label reads as 255 here and goes on to the loop.
    if (wcslen(text) < 255) return CString(text);
  }
  std::vector<wchar_t> buffer;
  // Six tries of 1024, 4096, 16384, 65536, 262144 and 1048576 characters, each four times the
  // last.
  for (size_t size = 1024; size <= (1u << 20); size *= 4) {
    buffer.assign(size, L'\0');
    TVITEMW item = {};
    item.mask = TVIF_TEXT | TVIF_HANDLE;
    item.hItem = hItem;
    item.pszText = buffer.data();
    item.cchTextMax = static_cast<int>(size);
    if (!GetItem(&item)) return CString();
    LPCWSTR text = item.pszText != nullptr ? item.pszText : buffer.data();
    // Shorter than size - 1 means nothing was cut.
    if (wcslen(text) < size - 1) return CString(text);
  }
  // Past the largest buffer, the text is returned cut at 1048575 characters.
  return CString(buffer.data());
}

BOOL CTreeCtrl::GetItemImage(HTREEITEM hItem, int& nImage, int& nSelectedImage) const {
  TVITEMW item = {};
  item.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_HANDLE;
  item.hItem = hItem;
  // On failure the out parameters are left untouched.
  if (!GetItem(&item)) return FALSE;
  nImage = item.iImage;
  nSelectedImage = item.iSelectedImage;
  return TRUE;
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM hItem) const {
  TVITEMW item = {};
  item.mask = TVIF_PARAM | TVIF_HANDLE;
  item.hItem = hItem;
  // Returns 0 both on failure and for an item whose data is 0.
  if (!GetItem(&item)) return 0;
  return static_cast<DWORD_PTR>(item.lParam);
}

BOOL CTreeCtrl::ItemHasChildren(HTREEITEM hItem) const {
  TVITEMW item = {};
  item.mask = TVIF_CHILDREN | TVIF_HANDLE;
  item.hItem = hItem;
  if (!GetItem(&item)) return FALSE;
  // Reports the item's cChildren field, not a count of actual child items.
  return item.cChildren != 0;
}

BOOL CTreeCtrl::GetItemRect(HTREEITEM hItem, LPRECT lpRect, BOOL bTextOnly) const {
  // A null rectangle fails before the item handle is written into it.
  if (lpRect == nullptr) return FALSE;
  // The message takes the item in the rectangle's first bytes.
  *reinterpret_cast<HTREEITEM*>(lpRect) = hItem;
  // bTextOnly asks for the label's rectangle rather than the whole line.
  return SendMessage(TVM_GETITEMRECT, static_cast<WPARAM>(bTextOnly), reinterpret_cast<LPARAM>(lpRect)) != 0;
}

HTREEITEM CTreeCtrl::HitTest(CPoint pt, UINT* pFlags) const {
  // Only pt goes in; the flags come back in the structure and are copied out only when pFlags is
  // given.
  TVHITTESTINFO info = {};
  info.pt = pt;
  HTREEITEM hItem = HitTest(&info);
  if (pFlags != nullptr) *pFlags = info.flags;
  return hItem;
}

// --- CTreeCtrl: lists, tooltips, editing ------------------------------------------------------
CImageList* CTreeCtrl::GetImageList(int nImageList) const {
  // Gives the list's owner if one is attached, else a temporary that DeleteTempMap frees.
  return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(SendMessage(TVM_GETIMAGELIST, nImageList, 0)));
}

// A null pImageList removes the list; the previous list comes back wrapped the same way as by the
// getter.
CImageList* CTreeCtrl::SetImageList(CImageList* pImageList, int nImageList) {
  LRESULT old =
      SendMessage(TVM_SETIMAGELIST, static_cast<WPARAM>(nImageList),
                  reinterpret_cast<LPARAM>(pImageList != nullptr ? pImageList->m_hImageList : nullptr));
  return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(old));
}

CToolTipCtrl* CTreeCtrl::GetToolTips() const {
  return control_from_handle<CToolTipCtrl>(reinterpret_cast<HWND>(SendMessage(TVM_GETTOOLTIPS, 0, 0)));
}

CToolTipCtrl* CTreeCtrl::SetToolTips(CToolTipCtrl* pWndTip) {
  // The previous tooltip comes back wrapped, or null if there was none.
  LRESULT old = SendMessage(TVM_SETTOOLTIPS, reinterpret_cast<WPARAM>(afx_hwnd_of(pWndTip)), 0);
  return control_from_handle<CToolTipCtrl>(reinterpret_cast<HWND>(old));
}

// The label's edit box, or null if editing did not start; its object is a temporary unless
// something owns the handle.
CEdit* CTreeCtrl::EditLabel(HTREEITEM hItem) {
  return control_from_handle<CEdit>(
      reinterpret_cast<HWND>(SendMessage(TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(hItem))));
}

CEdit* CTreeCtrl::GetEditControl() const {
  return control_from_handle<CEdit>(reinterpret_cast<HWND>(SendMessage(TVM_GETEDITCONTROL, 0, 0)));
}

CImageList* CTreeCtrl::CreateDragImage(HTREEITEM hItem) {
  HIMAGELIST hList =
      reinterpret_cast<HIMAGELIST>(SendMessage(TVM_CREATEDRAGIMAGE, 0, reinterpret_cast<LPARAM>(hItem)));
  // No drag image gives null.
  if (hList == nullptr) return nullptr;
  // Unlike the getters, this returns a new object that owns the list, so deleting it destroys the
  // list.
  CImageList* list = new CImageList;
  // Attach refuses a handle another object already owns; then both the object and the new list are
  // freed.
  if (!list->Attach(hList)) {
    delete list;
    ::ImageList_Destroy(hList);
    return nullptr;
  }
  return list;
}
