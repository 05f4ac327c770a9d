// CMenu: the handle maps of menu objects, the wrappers of the windowing
// system's menu calls, and the routing of owner-drawn menu items from the
// owner window's default handlers to the menu object of their menu.
#include <algorithm>

#include "win_internal.h"

IMPLEMENT_DYNAMIC(CMenu, CObject)

CMenu::~CMenu() {
  DestroyMenu();
}

// --- Handle maps ---------------------------------------------------------------------------------
BOOL CMenu::Attach(HMENU hMenu) {
  if (hMenu == nullptr || m_hMenu != nullptr) return FALSE;
  afx_handle_maps().permanent_menus_[hMenu].push_back(this);
  m_hMenu = hMenu;
  return TRUE;
}

HMENU CMenu::Detach() {
  HMENU hMenu = m_hMenu;
  if (hMenu != nullptr) {
    CWndHandleMaps& maps = afx_handle_maps();
    auto it = maps.permanent_menus_.find(hMenu);
    if (it != maps.permanent_menus_.end()) {
      std::vector<CMenu*>& objects = it->second;
      objects.erase(std::remove(objects.begin(), objects.end(), this), objects.end());
      if (objects.empty()) maps.permanent_menus_.erase(it);
    }
  }
  m_hMenu = nullptr;
  return hMenu;
}

CMenu* PASCAL CMenu::FromHandlePermanent(HMENU hMenu) {
  if (hMenu == nullptr) return nullptr;
  CWndHandleMaps& maps = afx_handle_maps();
  auto it = maps.permanent_menus_.find(hMenu);
  return it != maps.permanent_menus_.end() && !it->second.empty() ? it->second.back() : nullptr;
}

CMenu* PASCAL CMenu::FromHandle(HMENU hMenu) {
  if (hMenu == nullptr) return nullptr;
  if (CMenu* permanent = FromHandlePermanent(hMenu)) return permanent;
  CWndHandleMaps& maps = afx_handle_maps();
  auto it = maps.temporary_menus_.find(hMenu);
  if (it != maps.temporary_menus_.end()) return it->second;
  CMenu* menu = new CMenu;
  menu->m_hMenu = hMenu;
  maps.temporary_menus_.emplace(hMenu, menu);
  return menu;
}

void PASCAL CMenu::DeleteTempMap() {
  afx_handle_maps().delete_temporaries();
}

// --- Creation --------------------------------------------------------------------------------------
BOOL CMenu::CreateMenu() {
  return Attach(::CreateMenu());
}
BOOL CMenu::CreatePopupMenu() {
  return Attach(::CreatePopupMenu());
}

BOOL CMenu::LoadMenu(LPCWSTR lpszResourceName) {
  HINSTANCE hInst = AfxFindResourceHandle(lpszResourceName, RT_MENU);
  HMENU hMenu = ::LoadMenuW(hInst, lpszResourceName);
  if (hMenu == nullptr) return FALSE;
  if (Attach(hMenu)) return TRUE;
  ::DestroyMenu(hMenu);
  return FALSE;
}

BOOL CMenu::LoadMenu(UINT nIDResource) {
  return LoadMenu(MAKEINTRESOURCEW(nIDResource));
}

BOOL CMenu::LoadMenuIndirect(const void* lpMenuTemplate) {
  HMENU hMenu = ::LoadMenuIndirectW(static_cast<const MENUTEMPLATEW*>(lpMenuTemplate));
  if (hMenu == nullptr) return FALSE;
  if (Attach(hMenu)) return TRUE;
  ::DestroyMenu(hMenu);
  return FALSE;
}

BOOL CMenu::DestroyMenu() {
  if (m_hMenu == nullptr) return FALSE;
  return ::DestroyMenu(Detach());
}

// --- Items -------------------------------------------------------------------------------------------
BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, LPCWSTR lpszNewItem) {
  return ::AppendMenuW(m_hMenu, nFlags, nIDNewItem, lpszNewItem);
}
BOOL CMenu::InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCWSTR lpszNewItem) {
  return ::InsertMenuW(m_hMenu, nPosition, nFlags, nIDNewItem, lpszNewItem);
}
BOOL CMenu::ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCWSTR lpszNewItem) {
  return ::ModifyMenuW(m_hMenu, nPosition, nFlags, nIDNewItem, lpszNewItem);
}
BOOL CMenu::RemoveMenu(UINT nPosition, UINT nFlags) {
  return ::RemoveMenu(m_hMenu, nPosition, nFlags);
}
BOOL CMenu::DeleteMenu(UINT nPosition, UINT nFlags) {
  return ::DeleteMenu(m_hMenu, nPosition, nFlags);
}
UINT CMenu::GetMenuItemCount() const {
  return static_cast<UINT>(::GetMenuItemCount(m_hMenu));
}
UINT CMenu::GetMenuItemID(int nPos) const {
  return ::GetMenuItemID(m_hMenu, nPos);
}
UINT CMenu::GetMenuState(UINT nID, UINT nFlags) const {
  return ::GetMenuState(m_hMenu, nID, nFlags);
}

int CMenu::GetMenuString(UINT nIDItem, LPWSTR lpString, int nMaxCount, UINT nFlags) const {
  return ::GetMenuStringW(m_hMenu, nIDItem, lpString, nMaxCount, nFlags);
}

int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const {
  // The length first, then the whole text: no fixed buffer cuts it.
  int nLen = ::GetMenuStringW(m_hMenu, nIDItem, nullptr, 0, nFlags);
  if (nLen <= 0) {
    rString.Empty();
    return 0;
  }
  LPWSTR buffer = rString.GetBuffer(nLen + 1);
  int n = ::GetMenuStringW(m_hMenu, nIDItem, buffer, nLen + 1, nFlags);
  rString.ReleaseBuffer(n);
  return n;
}

BOOL CMenu::GetMenuItemInfo(UINT uItem, LPMENUITEMINFOW lpMenuItemInfo, BOOL fByPos) {
  return ::GetMenuItemInfoW(m_hMenu, uItem, fByPos, lpMenuItemInfo);
}
BOOL CMenu::SetMenuItemInfo(UINT uItem, LPMENUITEMINFOW lpMenuItemInfo, BOOL fByPos) {
  return ::SetMenuItemInfoW(m_hMenu, uItem, fByPos, lpMenuItemInfo);
}
CMenu* CMenu::GetSubMenu(int nPos) const {
  return FromHandle(::GetSubMenu(m_hMenu, nPos));
}
UINT CMenu::CheckMenuItem(UINT nIDCheckItem, UINT nCheck) {
  return static_cast<UINT>(::CheckMenuItem(m_hMenu, nIDCheckItem, nCheck));
}
UINT CMenu::EnableMenuItem(UINT nIDEnableItem, UINT nEnable) {
  return static_cast<UINT>(::EnableMenuItem(m_hMenu, nIDEnableItem, nEnable));
}
BOOL CMenu::CheckMenuRadioItem(UINT nIDFirst, UINT nIDLast, UINT nIDItem, UINT nFlags) {
  return ::CheckMenuRadioItem(m_hMenu, nIDFirst, nIDLast, nIDItem, nFlags);
}
BOOL CMenu::SetDefaultItem(UINT uItem, BOOL fByPos) {
  return ::SetMenuDefaultItem(m_hMenu, uItem, fByPos);
}
UINT CMenu::GetDefaultItem(UINT gmdiFlags, BOOL fByPos) {
  return ::GetMenuDefaultItem(m_hMenu, fByPos, gmdiFlags);
}

// --- Tracking ----------------------------------------------------------------------------------------
namespace {

// Keeps the thread state's tracking record for the duration of one pop-up,
// giving back the previous record afterwards (pop-ups may nest).
class TrackingScope {
 public:
  TrackingScope(HMENU hMenu, CWnd* pWnd) : state_(AfxGetThreadState()) {
    old_window_ = state_->m_hTrackingWindow;
    old_menu_ = state_->m_hTrackingMenu;
    state_->m_hTrackingWindow = pWnd != nullptr ? pWnd->GetSafeHwnd() : nullptr;
    state_->m_hTrackingMenu = hMenu;
  }
  ~TrackingScope() {
    state_->m_hTrackingWindow = old_window_;
    state_->m_hTrackingMenu = old_menu_;
  }
  TrackingScope(const TrackingScope&) = delete;
  TrackingScope& operator=(const TrackingScope&) = delete;

 private:
  _AFX_THREAD_STATE* state_;
  HWND old_window_;
  HMENU old_menu_;
};

}  // namespace

BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect) {
  TrackingScope scope(m_hMenu, pWnd);
  return ::TrackPopupMenu(m_hMenu, nFlags, x, y, 0, pWnd != nullptr ? pWnd->GetSafeHwnd() : nullptr, lpRect);
}

BOOL CMenu::TrackPopupMenuEx(UINT fuFlags, int x, int y, CWnd* pWnd, LPTPMPARAMS lptpm) {
  TrackingScope scope(m_hMenu, pWnd);
  return ::TrackPopupMenuEx(m_hMenu, fuFlags, x, y, pWnd != nullptr ? pWnd->GetSafeHwnd() : nullptr, lptpm);
}

// --- Owner-drawn items ---------------------------------------------------------------------------------
void CMenu::DrawItem(LPDRAWITEMSTRUCT) {}
void CMenu::MeasureItem(LPMEASUREITEMSTRUCT) {}

namespace {

// The menu level under hMenu (hMenu itself included) that holds a command
// item `nID`, depth first; null when none does.
HMENU level_holding(HMENU hMenu, UINT nID) {
  const int count = ::GetMenuItemCount(hMenu);
  for (int i = 0; i < count; ++i) {
    if (HMENU hSub = ::GetSubMenu(hMenu, i)) {
      if (HMENU hFound = level_holding(hSub, nID)) return hFound;
    } else if (::GetMenuItemID(hMenu, i) == nID) {
      return hMenu;
    }
  }
  return nullptr;
}

// The menu object to ask about owner-drawn item `nID` whose search starts at
// hStart: the object of the level holding it, else the nearest wrapped menu
// above that level on the path from hStart.
CMenu* menu_object_for_item(HMENU hStart, UINT nID) {
  if (hStart == nullptr || !::IsMenu(hStart)) return nullptr;
  HMENU hLevel = level_holding(hStart, nID);
  if (hLevel == nullptr) return nullptr;
  if (CMenu* pMenu = CMenu::FromHandlePermanent(hLevel)) return pMenu;
  // The item sits in a sub-menu without an object of its own: the closest
  // wrapped ancestor answers for it.
  CMenu* pBest = CMenu::FromHandlePermanent(hStart);
  HMENU hWalk = hStart;
  while (hWalk != hLevel) {
    HMENU hNext = nullptr;
    const int count = ::GetMenuItemCount(hWalk);
    for (int i = 0; i < count && hNext == nullptr; ++i) {
      HMENU hSub = ::GetSubMenu(hWalk, i);
      if (hSub != nullptr && level_holding(hSub, nID) == hLevel) hNext = hSub;
    }
    if (hNext == nullptr) break;
    hWalk = hNext;
    if (CMenu* pMenu = CMenu::FromHandlePermanent(hWalk)) pBest = pMenu;
  }
  return pBest;
}

// A wrapped menu whose tree holds the level hLevel, for a level drawn without
// an object of its own.
CMenu* wrapped_ancestor(HMENU hLevel) {
  for (const auto& [hMenu, objects] : afx_handle_maps().permanent_menus_) {
    if (objects.empty() || hMenu == hLevel || !::IsMenu(hMenu)) continue;
    std::vector<HMENU> pending{hMenu};
    while (!pending.empty()) {
      HMENU h = pending.back();
      pending.pop_back();
      const int count = ::GetMenuItemCount(h);
      for (int i = 0; i < count; ++i) {
        HMENU hSub = ::GetSubMenu(h, i);
        if (hSub == hLevel) return objects.back();
        if (hSub != nullptr) pending.push_back(hSub);
      }
    }
  }
  return nullptr;
}

}  // namespace

BOOL AfxRouteOwnerDrawnMenuItem(CWnd* pOwner, UINT message, LPARAM lParam) {
  if (message == WM_DRAWITEM) {
    auto* pDIS = reinterpret_cast<LPDRAWITEMSTRUCT>(lParam);
    HMENU hMenu = reinterpret_cast<HMENU>(pDIS->hwndItem);
    CMenu* pMenu = CMenu::FromHandlePermanent(hMenu);
    if (pMenu == nullptr && ::IsMenu(hMenu)) pMenu = wrapped_ancestor(hMenu);
    if (pMenu == nullptr) return FALSE;
    pMenu->DrawItem(pDIS);
    return TRUE;
  }
  // The measure request names no menu: the search starts at the pop-up the
  // framework is tracking for this window, else at the window's menu bar.
  auto* pMIS = reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam);
  _AFX_THREAD_STATE* state = AfxGetThreadState();
  HMENU hStart = state->m_hTrackingWindow == pOwner->m_hWnd && state->m_hTrackingMenu != nullptr
                     ? state->m_hTrackingMenu
                     : ::GetMenu(pOwner->m_hWnd);
  CMenu* pMenu = menu_object_for_item(hStart, pMIS->itemID);
  if (pMenu == nullptr) return FALSE;
  pMenu->MeasureItem(pMIS);
  return TRUE;
}
