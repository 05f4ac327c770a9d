// The module's menu class: categories, deletion with tidy separators, recursive search, copies,
// resource loading, and the owner-drawn default item (measured, drawn in bold, with its mnemonic
// underline, embossed when disabled and a hand-drawn check mark).
#include "wexmenu.h"

#include <cstdlib>

#include "handlebook.h"
#include "wexcmdstates.h"

namespace {

constexpr LPCWSTR kUnit = L"wexui/wexmenu";
constexpr LPCWSTR kCaption = L"V_KORA  Error";
constexpr UINT kNone = 0xFFFFFFFFu;  // the platform's "no item"
constexpr int kTextRoom = 250;       // characters read of an item's text, terminator included
constexpr int kTextGap = 5;          // pixels between the check-mark column and the text

bool IsValidMenu(HMENU hMenu) {
  return hMenu != nullptr && ::IsMenu(hMenu);
}

// The item's flags by position; kNone when there is no such item.
UINT StateAt(HMENU hMenu, int nPos) {
  return ::GetMenuState(hMenu, static_cast<UINT>(nPos), MF_BYPOSITION);
}

// A sub-menu item is never a separator, whatever its item count in the high byte says.
bool IsPopupState(UINT nState) {
  return nState != kNone && (nState & MF_POPUP) != 0;
}
bool IsSeparatorState(UINT nState) {
  return nState != kNone && (nState & MF_POPUP) == 0 && (nState & MF_SEPARATOR) != 0;
}

HMENU FindIn(HMENU hMenu, UINT nID, int& nPos) {
  nPos = -1;
  const int nCount = ::GetMenuItemCount(hMenu);
  for (int i = 0; i < nCount; ++i) {
    const UINT nState = StateAt(hMenu, i);
    if (IsPopupState(nState)) {
      HMENU hSub = ::GetSubMenu(hMenu, i);
      if (static_cast<UINT>(reinterpret_cast<UINT_PTR>(hSub)) == nID) {
        nPos = i;
        return hMenu;
      }
      if (IsValidMenu(hSub))
        if (HMENU hFound = FindIn(hSub, nID, nPos)) return hFound;
    } else if (nState != kNone && !IsSeparatorState(nState) && ::GetMenuItemID(hMenu, i) == nID) {
      nPos = i;
      return hMenu;
    }
  }
  nPos = -1;
  return nullptr;
}

// The text of an owner-drawn item: its item data when that is set, with the first "&" taken out
// (its position in nAmp, -1 without one).
CString PrepareText(ULONG_PTR itemData, int& nAmp) {
  CString strText;
  const auto* psz = reinterpret_cast<LPCWSTR>(itemData);
  if (WEXIsPointerSet(psz)) strText = psz;
  nAmp = strText.Find(L'&');
  if (nAmp >= 0) strText.Delete(nAmp, 1);
  return strText;
}

// The bold version of the font selected in pDC; false when the context has no font.
bool CreateBoldFont(CDC* pDC, CFont& bold) {
  HGDIOBJ hFont = ::GetCurrentObject(pDC->GetSafeHdc(), OBJ_FONT);
  LOGFONTW lf{};
  if (hFont == nullptr || ::GetObjectW(hFont, sizeof(LOGFONTW), &lf) != static_cast<int>(sizeof(LOGFONTW)))
    return false;
  lf.lfWeight = FW_BOLD;
  return bold.CreateFontIndirect(&lf) != FALSE;
}

}  // namespace

// --- Command state store ----------------------------------------------------------------------------

CWEXCommandStates::CWEXCommandStates(LPCWSTR pszUnit) : m_pStore(nullptr), m_pszUnit(pszUnit) {
  void* pService = nullptr;
  if (!WEXGetCatalogueService(HANDLEBOOK_SERVICE_COMMAND_STATES, &pService) || pService == nullptr) return;
  IUnknown* pUnknown = static_cast<IUnknown*>(pService);
  if (FAILED(pUnknown->QueryInterface(__uuidof(IHBStateStore), reinterpret_cast<void**>(&m_pStore))) ||
      m_pStore == nullptr) {
    m_pStore = nullptr;
    WEX_TRY {
      WEXCheckStatus(E_POINTER);
    }
    WEX_CATCH(m_pszUnit)
  }
  pUnknown->Release();
}

CWEXCommandStates::~CWEXCommandStates() {
  if (m_pStore != nullptr) m_pStore->Release();
}

bool CWEXCommandStates::Is(UINT nID, LPCWSTR pszValue) {
  if (m_pStore == nullptr) return false;
  // The key is the id in decimal.
  WCHAR szKey[12];
  WCHAR* pDigit = szKey + 11;
  *pDigit = L'\0';
  do {
    *--pDigit = static_cast<WCHAR>(L'0' + nID % 10);
    nID /= 10;
  } while (nID != 0);
  const LPCWSTR strKey = pDigit;
  BSTR bstrValue = nullptr;
  const HRESULT hr = m_pStore->GetValue(strKey, L"state", &bstrValue);
  bool bIs = false;
  if (FAILED(hr)) {
    WEX_TRY {
      WEXCheckStatus(hr);
    }
    WEX_CATCH(m_pszUnit)
  } else if (hr == S_OK && bstrValue != nullptr && wcscmp(bstrValue, pszValue) == 0) {
    bIs = true;
  }
  ::SysFreeString(bstrValue);
  return bIs;
}

IMPLEMENT_DYNAMIC(CWEXMenu, CMenu)

// --- Construction ---------------------------------------------------------------------------------

void CWEXMenu::InitMembers(CWnd* pOwner) {
  m_nDefaultItem = 0;
  m_bLockHandle = false;
  m_pOwner = pOwner != nullptr ? pOwner : AfxGetMainWnd();
  m_clrHighlightText = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
  m_clrHighlight = ::GetSysColor(COLOR_HIGHLIGHT);
  m_clrGrayText = ::GetSysColor(COLOR_GRAYTEXT);
  m_clrMenuText = ::GetSysColor(COLOR_MENUTEXT);
  m_clrBtnHighlight = ::GetSysColor(COLOR_BTNHIGHLIGHT);
}

CWEXMenu::CWEXMenu(CWnd* pOwner) {
  AFX_MANAGE_STATE(AfxGetAppModuleState());
  InitMembers(pOwner);
}

CWEXMenu::CWEXMenu(HMENU hMenu, CWnd* pOwner) {
  AFX_MANAGE_STATE(AfxGetAppModuleState());
  InitMembers(pOwner);
  WEX_TRY {
    if (IsValidMenu(hMenu)) {
      // The text is read before attaching: an owner-drawn default item's text is kept by the
      // object that drew it, which still answers for the handle.
      const UINT nDefault = ::GetMenuDefaultItem(hMenu, FALSE, GMDI_USEDISABLED);
      CString strText = nDefault != kNone ? DefaultItemText(hMenu, nDefault) : CString();
      m_bLockHandle = true;
      Attach(hMenu);
      // The platform's "none" is kept as the class's own "none".
      if (nDefault != kNone) {
        m_nDefaultItem = nDefault;
        m_strDefaultText = strText;
      }
    }
  }
  WEX_CATCH(kUnit)
}

CWEXMenu::~CWEXMenu() {
  AFX_MANAGE_STATE(AfxGetAppModuleState());
  WEX_TRY {
    m_pOwner = nullptr;
    if (m_bLockHandle && m_hMenu != nullptr) {
      // The menu outlives this object: an item still drawn from this object's text becomes a
      // plain item again, so that it never points to a freed string.
      if (m_nDefaultItem != 0 && IsValidMenu(m_hMenu)) {
        MENUITEMINFOW mii{};
        mii.cbSize = sizeof(mii);
        mii.fMask = MIIM_FTYPE | MIIM_DATA;
        if (::GetMenuItemInfoW(m_hMenu, m_nDefaultItem, FALSE, &mii) && (mii.fType & MFT_OWNERDRAW) &&
            mii.dwItemData == reinterpret_cast<ULONG_PTR>(m_strDefaultText.GetString()))
          SetDefaultItem(0);
      }
      Detach();
    }
    m_strDefaultText.Empty();
  }
  WEX_CATCH(kUnit)
}

void CWEXMenu::ReleaseHandle() {
  if (m_hMenu == nullptr) return;
  if (m_bLockHandle)
    Detach();
  else
    DestroyMenu();
  m_nDefaultItem = 0;
  m_strDefaultText.Empty();
}

CString CWEXMenu::ItemText(HMENU hMenu, UINT nItem, UINT nFlags) {
  WCHAR szText[kTextRoom] = {};
  ::GetMenuStringW(hMenu, nItem, szText, kTextRoom, nFlags);
  return CString(szText);
}

CString CWEXMenu::DefaultItemText(HMENU hMenu, UINT nID) {
  const UINT nState = ::GetMenuState(hMenu, nID, MF_BYCOMMAND);
  if (nState != kNone && (nState & MF_OWNERDRAW)) {
    CMenu* pOwnerMenu = CMenu::FromHandlePermanent(hMenu);
    if (pOwnerMenu != nullptr && pOwnerMenu->IsKindOf(RUNTIME_CLASS(CWEXMenu)) &&
        static_cast<CWEXMenu*>(pOwnerMenu)->m_nDefaultItem == nID)
      return static_cast<CWEXMenu*>(pOwnerMenu)->m_strDefaultText;
    return CString();
  }
  return ItemText(hMenu, nID, MF_BYCOMMAND);
}

// --- Search ---------------------------------------------------------------------------------------

HMENU CWEXMenu::FindItem(UINT nID, int& nPos) {
  nPos = -1;
  HMENU hMenu = GetSafeHmenu();
  if (!IsValidMenu(hMenu)) return nullptr;
  return FindIn(hMenu, nID, nPos);
}

CWEXMenu* CWEXMenu::WEXGetSubMenu(int nPos) {
  AFX_MANAGE_STATE(AfxGetAppModuleState());
  CWEXMenu* pResult = nullptr;
  WEX_TRY {
    if (IsValidMenu(m_hMenu) && IsPopupState(StateAt(m_hMenu, nPos))) {
      HMENU hSub = ::GetSubMenu(m_hMenu, nPos);
      if (IsValidMenu(hSub)) pResult = new CWEXMenu(hSub, nullptr);
    }
  }
  WEX_CATCH(kUnit)
  return pResult;
}

void CWEXMenu::GetAllSubMenu(CTypedPtrArray<CPtrArray, HMENU>& array) {
  AFX_MANAGE_STATE(AfxGetAppModuleState());
  WEX_TRY {
    if (!IsValidMenu(m_hMenu)) return;
    const int nCount = ::GetMenuItemCount(m_hMenu);
    for (int i = 0; i < nCount; ++i) {
      if (!IsPopupState(StateAt(m_hMenu, i))) continue;
      HMENU hSub = ::GetSubMenu(m_hMenu, i);
      if (!IsValidMenu(hSub)) continue;
      array.Add(hSub);
      CWEXMenu sub(hSub, nullptr);
      sub.GetAllSubMenu(array);
    }
  }
  WEX_CATCH(kUnit)
}

// --- Insertion and categories ----------------------------------------------------------------------

bool CWEXMenu::InsertItem(UINT nID, CString strText, UINT nCat, bool bPopup) {
  AFX_MANAGE_STATE(AfxGetAppModuleState());
  bool bResult = false;
  WEX_TRY {
    int nPos = -1;
    if (!IsValidMenu(m_hMenu) || FindItem(nID, nPos) != nullptr) return false;

    // The separators of this level: category k lies between the k-th and the k+1-th.
    const int nCount = ::GetMenuItemCount(m_hMenu);
    UINT nSeparators = 0;
    int nInsertAt = -1;
    for (int i = 0; i < nCount; ++i) {
      if (!IsSeparatorState(StateAt(m_hMenu, i))) continue;
      if (nSeparators == nCat) {
        nInsertAt = i;
        break;
      }
      ++nSeparators;
    }
    const bool bCategoryExists = nSeparators >= nCat;
    const bool bDisabled = CWEXCommandStates(kUnit).Is(nID, L"Disabled");

    if (nInsertAt < 0) {
      if (!bCategoryExists && nCount > 0) ::AppendMenuW(m_hMenu, MF_SEPARATOR, 0, nullptr);
      const UINT nFlags = (bPopup ? MF_POPUP : MF_STRING) | (bDisabled ? MF_DISABLED : 0);
      bResult = ::AppendMenuW(m_hMenu, nFlags, nID, strText) != FALSE;
    } else {
      const UINT nFlags = MF_BYPOSITION | MF_GRAYED | MF_DISABLED | (bPopup ? MF_POPUP : MF_STRING);
      bResult = ::InsertMenuW(m_hMenu, static_cast<UINT>(nInsertAt), nFlags, nID, strText) != FALSE;
    }
  }
  WEX_CATCH(kUnit)
  return bResult;
}

void CWEXMenu::ForceCat(UINT nID, UINT nCat) {
  AFX_MANAGE_STATE(AfxGetAppModuleState());
  WEX_TRY {
    int nPos = -1;
    HMENU hLevel = FindItem(nID, nPos);
    if (hLevel == nullptr || nPos < 0) return;
    if (hLevel != m_hMenu) {
      CWEXMenu level(hLevel, nullptr);
      level.ForceCat(nID, nCat);
      return;
    }
    for (UINT n = static_cast<UINT>(nPos); n < nCat; ++n)
      ::InsertMenuW(m_hMenu, static_cast<UINT>(nPos), MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
  }
  WEX_CATCH(kUnit)
}

// --- Deletion --------------------------------------------------------------------------------------

bool CWEXMenu::DeleteItem(UINT nID, bool bByName, const wchar_t* pszName, int nLevel) {
  AFX_MANAGE_STATE(AfxGetAppModuleState());
  bool bResult = false;
  WEX_TRY {
    if (!bByName) {
      int nPos = -1;
      HMENU hLevel = FindItem(nID, nPos);
      if (hLevel == nullptr) return false;
      bResult = ::DeleteMenu(hLevel, nID, MF_BYCOMMAND) != FALSE;
      CleanSeparator(hLevel);
      return bResult;
    }

    if (!IsValidMenu(m_hMenu) || !WEXIsPointerSet(pszName)) return false;
    int nCount = ::GetMenuItemCount(m_hMenu);
    for (int i = 0; i < nCount;) {
      if (!IsPopupState(StateAt(m_hMenu, i))) {
        ++i;
        continue;
      }
      CString strText = ItemText(m_hMenu, static_cast<UINT>(i), MF_BYPOSITION);
      const int nAmp = strText.Find(L'&');
      if (nAmp >= 0 && nAmp < strText.GetLength() - 1) strText.Delete(nAmp, 1);
      if (!strText.IsEmpty()) {
        if (strText.CompareNoCase(pszName) == 0) {
          bResult = ::DeleteMenu(m_hMenu, static_cast<UINT>(i), MF_BYPOSITION) != FALSE;
          CleanSeparator(m_hMenu);
          return bResult;
        }
        CWEXMenu sub(::GetSubMenu(m_hMenu, i), nullptr);
        if (sub.DeleteItem(0, true, pszName, nLevel + 1)) return true;
      } else if (nLevel > 0) {
        // A nameless sub-menu below the top level is dropped, and the scan goes on with the item
        // that took its place.
        if (::DeleteMenu(m_hMenu, static_cast<UINT>(i), MF_BYPOSITION)) {
          --nCount;
          continue;
        }
      }
      ++i;
    }
  }
  WEX_CATCH(kUnit)
  return bResult;
}

void CWEXMenu::CleanSeparator(HMENU hMenu) {
  AFX_MANAGE_STATE(AfxGetAppModuleState());
  WEX_TRY {
    HMENU hLevel = IsValidMenu(hMenu) ? hMenu : m_hMenu;
    if (!IsValidMenu(hLevel)) return;
    while (::GetMenuItemCount(hLevel) > 0 && IsSeparatorState(StateAt(hLevel, 0)))
      if (!::DeleteMenu(hLevel, 0, MF_BYPOSITION)) return;
    for (int nLast = ::GetMenuItemCount(hLevel) - 1; nLast >= 0 && IsSeparatorState(StateAt(hLevel, nLast));
         nLast = ::GetMenuItemCount(hLevel) - 1)
      if (!::DeleteMenu(hLevel, static_cast<UINT>(nLast), MF_BYPOSITION)) return;
    int nPrevious = -5;
    for (int i = 0; i < ::GetMenuItemCount(hLevel);) {
      if (IsSeparatorState(StateAt(hLevel, i))) {
        if (nPrevious == i - 1) {
          if (!::DeleteMenu(hLevel, static_cast<UINT>(i), MF_BYPOSITION)) return;
          continue;
        }
        nPrevious = i;
      }
      ++i;
    }
  }
  WEX_CATCH(kUnit)
}

// --- Default item ------------------------------------------------------------------------------------

void CWEXMenu::SetDefaultItem(UINT nID) {
  AFX_MANAGE_STATE(AfxGetAppModuleState());
  WEX_TRY {
    if (m_nDefaultItem != 0) {
      if (IsValidMenu(m_hMenu)) {
        const UINT nState = ::GetMenuState(m_hMenu, m_nDefaultItem, MF_BYCOMMAND);
        if (nState != kNone && !(nState & MF_POPUP) && (nState & MF_OWNERDRAW))
          ::ModifyMenuW(m_hMenu, m_nDefaultItem, MF_BYCOMMAND | MF_STRING | (nState & ~MF_OWNERDRAW),
                        m_nDefaultItem, m_strDefaultText);
      }
      m_nDefaultItem = 0;
      m_strDefaultText.Empty();
    }
    if (nID != 0 && IsValidMenu(m_hMenu)) {
      const UINT nState = ::GetMenuState(m_hMenu, nID, MF_BYCOMMAND);
      if (nState != kNone && !(nState & MF_POPUP)) {
        if (!(nState & MF_OWNERDRAW)) {
          m_strDefaultText = ItemText(m_hMenu, nID, MF_BYCOMMAND);
          ::ModifyMenuW(m_hMenu, nID, MF_BYCOMMAND | MF_OWNERDRAW | nState, nID,
                        m_strDefaultText.GetString());
        } else {
          m_strDefaultText = DefaultItemText(m_hMenu, nID);
        }
        m_nDefaultItem = nID;
      }
    }
    if (IsValidMenu(m_hMenu)) ::SetMenuDefaultItem(m_hMenu, nID != 0 ? nID : kNone, FALSE);
  }
  WEX_CATCH(kUnit)
}

// --- Copy and load -------------------------------------------------------------------------------------

bool CWEXMenu::CopyMenu(HMENU hSource, CTypedPtrArray<CPtrArray, CWEXMenu*>& subMenus) {
  AFX_MANAGE_STATE(AfxGetAppModuleState());
  bool bResult = false;
  WEX_TRY {
    if (!IsValidMenu(hSource)) return false;
    if (hSource == m_hMenu) {
      // Copying the own menu: the copy is made aside first, since giving up the handle would
      // destroy the source.
      CWEXMenu copy(m_pOwner);
      bResult = copy.CopyMenu(hSource, subMenus);
      const UINT nDefault = copy.m_nDefaultItem;
      copy.SetDefaultItem(0);
      HMENU hCopy = copy.Detach();
      ReleaseHandle();
      Attach(hCopy);
      if (nDefault != 0) SetDefaultItem(nDefault);
      return bResult;
    }
    ReleaseHandle();
    if (!CreatePopupMenu()) return false;

    const UINT nSourceDefault = ::GetMenuDefaultItem(hSource, FALSE, GMDI_USEDISABLED);
    UINT nDrawnDefault = 0;
    bResult = true;
    const int nCount = ::GetMenuItemCount(hSource);
    for (int i = 0; i < nCount && bResult; ++i) {
      const UINT nState = StateAt(hSource, i);
      if (nState == kNone) continue;
      if (IsPopupState(nState)) {
        CWEXMenu* pSub = new CWEXMenu(static_cast<CWnd*>(nullptr));
        if (!pSub->CopyMenu(::GetSubMenu(hSource, i), subMenus)) {
          delete pSub;
          bResult = false;
          break;
        }
        const CString strText = ItemText(hSource, static_cast<UINT>(i), MF_BYPOSITION);
        ::AppendMenuW(m_hMenu, MF_POPUP | (nState & 0xFF), reinterpret_cast<UINT_PTR>(pSub->m_hMenu),
                      strText);
        // The copied sub-menu now belongs to this menu, which destroys it with itself: its wrapper
        // only borrows it, so that the caller may delete the wrappers at any time.
        pSub->m_bLockHandle = true;
        subMenus.Add(pSub);
      } else if (IsSeparatorState(nState)) {
        ::AppendMenuW(m_hMenu, MF_SEPARATOR, 0, nullptr);
      } else {
        const UINT nID = ::GetMenuItemID(hSource, i);
        if (nState & MF_OWNERDRAW) {
          CMenu* pSourceMenu = CMenu::FromHandlePermanent(hSource);
          if (pSourceMenu != nullptr && pSourceMenu->IsKindOf(RUNTIME_CLASS(CWEXMenu)) &&
              static_cast<CWEXMenu*>(pSourceMenu)->m_nDefaultItem == nID) {
            // A default item of another menu object: copied as its text, and made this copy's own
            // default item below, drawn from this object's text.
            ::AppendMenuW(m_hMenu, MF_STRING | (nState & ~MF_OWNERDRAW), nID,
                          static_cast<CWEXMenu*>(pSourceMenu)->m_strDefaultText);
            nDrawnDefault = nID;
          } else {
            // Someone else's owner-drawn item: its item data belongs to its maker and is shared.
            MENUITEMINFOW mii{};
            mii.cbSize = sizeof(mii);
            mii.fMask = MIIM_DATA;
            ::GetMenuItemInfoW(hSource, static_cast<UINT>(i), TRUE, &mii);
            ::AppendMenuW(m_hMenu, nState, nID, reinterpret_cast<LPCWSTR>(mii.dwItemData));
          }
        } else {
          ::AppendMenuW(m_hMenu, MF_STRING | nState, nID,
                        ItemText(hSource, static_cast<UINT>(i), MF_BYPOSITION));
        }
      }
    }
    if (nDrawnDefault != 0)
      SetDefaultItem(nDrawnDefault);
    else if (nSourceDefault != kNone)
      ::SetMenuDefaultItem(m_hMenu, nSourceDefault, FALSE);
  }
  WEX_CATCH(kUnit)
  return bResult;
}

bool CWEXMenu::LoadWEXMenu(UINT nIDResource, UINT nSubMenu) {
  AFX_MANAGE_STATE(AfxGetAppModuleState());
  bool bResult = false;
  WEX_TRY {
    // A borrowed handle is let go; an owned one is replaced and destroyed.
    ReleaseHandle();
    bResult = LoadMenu(nIDResource) != FALSE;
    // The object made the handle, so it owns it.
    if (bResult) m_bLockHandle = false;
    if (bResult && nSubMenu != kNone && IsPopupState(StateAt(m_hMenu, static_cast<int>(nSubMenu)))) {
      HMENU hSub = ::GetSubMenu(m_hMenu, static_cast<int>(nSubMenu));
      ::RemoveMenu(m_hMenu, nSubMenu, MF_BYPOSITION);
      DestroyMenu();
      bResult = Attach(hSub) != FALSE;
      m_bLockHandle = false;
    }
  }
  WEX_CATCH(kUnit)
  return bResult;
}

// --- Accelerator texts ---------------------------------------------------------------------------------

void CWEXMenu::SetAccel() {
  AFX_MANAGE_STATE(AfxGetAppModuleState());
  WEX_TRY {
    if (!IsValidMenu(m_hMenu)) return;
    DoAccel();
    const int nCount = ::GetMenuItemCount(m_hMenu);
    for (int i = 0; i < nCount; ++i) {
      CWEXMenu* pSub = WEXGetSubMenu(i);
      if (pSub == nullptr) continue;
      pSub->SetAccel();
      delete pSub;
    }
  }
  WEX_CATCH(kUnit)
}

void CWEXMenu::DoAccel() {}

// --- Rendering of the default item -----------------------------------------------------------------------

void CWEXMenu::MeasureItem(LPMEASUREITEMSTRUCT lpMIS) {
  AFX_MANAGE_STATE(AfxGetAppModuleState());
  WEX_TRY {
    WEX_CHECK_ARGUMENT(lpMIS, kUnit);
    int nAmp = -1;
    const CString strText = PrepareText(lpMIS->itemData, nAmp);
    if (!WEXIsPointerSet(m_pOwner) || lpMIS->CtlType != ODT_MENU) return;
    CDC* pDC = m_pOwner->GetDC();
    if (pDC == nullptr) return;
    CFont bold;
    if (CreateBoldFont(pDC, bold)) {
      CFont* pOldFont = pDC->SelectObject(&bold);
      try {
        TEXTMETRICW tm{};
        pDC->GetTextMetrics(&tm);
        lpMIS->itemWidth =
            static_cast<UINT>(pDC->GetTextExtent(strText).cx + kTextGap + ::GetSystemMetrics(SM_CXMENUCHECK));
        lpMIS->itemHeight = static_cast<UINT>(tm.tmHeight + tm.tmExternalLeading);
      } catch (...) {
        pDC->SelectObject(pOldFont);
        bold.DeleteObject();
        m_pOwner->ReleaseDC(pDC);
        throw;
      }
      pDC->SelectObject(pOldFont);
      bold.DeleteObject();
    }
    m_pOwner->ReleaseDC(pDC);
  }
  WEX_CATCH(kUnit)
}

namespace {

// What DrawItem changes in the context, given back however the drawing ends.
class ContextRestorer {
 public:
  explicit ContextRestorer(CDC* pDC)
      : dc_(pDC), text_(pDC->GetTextColor()), back_(pDC->GetBkColor()), mode_(pDC->GetBkMode()) {}
  ~ContextRestorer() {
    dc_->SetTextColor(text_);
    dc_->SetBkColor(back_);
    dc_->SetBkMode(mode_);
    if (old_pen_ != nullptr) dc_->SelectObject(old_pen_);
    if (old_font_ != nullptr) dc_->SelectObject(old_font_);
  }
  ContextRestorer(const ContextRestorer&) = delete;
  ContextRestorer& operator=(const ContextRestorer&) = delete;
  void KeepFont(CFont* pFont) { old_font_ = pFont; }
  void KeepPen(CPen* pPen) { old_pen_ = pPen; }

 private:
  CDC* dc_;
  COLORREF text_;
  COLORREF back_;
  int mode_;
  CFont* old_font_ = nullptr;
  CPen* old_pen_ = nullptr;
};

}  // namespace

void CWEXMenu::DrawItem(LPDRAWITEMSTRUCT lpDIS) {
  AFX_MANAGE_STATE(AfxGetAppModuleState());
  WEX_TRY {
    WEX_CHECK_ARGUMENT(lpDIS, kUnit);
    if (lpDIS->CtlType != ODT_MENU || lpDIS->itemID != m_nDefaultItem || m_nDefaultItem == 0) return;
    const UINT nState = ::GetMenuState(m_hMenu, lpDIS->itemID, MF_BYCOMMAND);
    if (nState == kNone || !(nState & MF_OWNERDRAW)) return;

    int nAmp = -1;
    const CString strText = PrepareText(lpDIS->itemData, nAmp);
    const bool bSelected = (lpDIS->itemState & ODS_SELECTED) != 0;
    const bool bInactive = (lpDIS->itemState & (ODS_GRAYED | ODS_DISABLED)) != 0;
    const bool bTicked = (lpDIS->itemState & ODS_CHECKED) != 0;

    CDC* pDC = CDC::FromHandle(lpDIS->hDC);
    if (pDC == nullptr) return;
    if (::GetCurrentObject(pDC->GetSafeHdc(), OBJ_FONT) == nullptr)
      VroRaiseFault(kUnit, __LINE__, E_POINTER, kCaption);

    CFont bold;
    if (!CreateBoldFont(pDC, bold)) VroRaiseFault(kUnit, __LINE__, E_POINTER, kCaption);
    CPen pen;
    {
      ContextRestorer restorer(pDC);
      pDC->SetTextColor(m_clrMenuText);
      restorer.KeepFont(pDC->SelectObject(&bold));

      const RECT& rc = lpDIS->rcItem;
      const int x = rc.left + ::GetSystemMetrics(SM_CXMENUCHECK) + kTextGap;
      const int y = rc.top;
      UINT nOptions = ETO_OPAQUE;
      if (bSelected) {
        pDC->SetTextColor(m_clrHighlightText);
        pDC->SetBkColor(m_clrHighlight);
      }
      if (bInactive) {
        if (!bSelected) {
          // The light shadow of embossed text, one pixel down and right.
          pDC->SetBkMode(OPAQUE);
          pDC->SetTextColor(m_clrBtnHighlight);
          pDC->ExtTextOut(x + 1, y + 1, ETO_OPAQUE, &rc, strText, nullptr);
          pDC->SetBkMode(TRANSPARENT);
          nOptions = ETO_CLIPPED;
        }
        pDC->SetTextColor(m_clrGrayText);
      }
      // Text that would vanish into its background is lightened halfway to white.
      COLORREF color = pDC->GetTextColor();
      if (color == pDC->GetBkColor()) {
        color = RGB((GetRValue(color) + 255) / 2, (GetGValue(color) + 255) / 2, (GetBValue(color) + 255) / 2);
        pDC->SetTextColor(color);
      }
      pDC->ExtTextOut(x, y, nOptions, &rc, strText, nullptr);

      if (nAmp >= 0) {
        pen.CreatePen(PS_SOLID, 1, color);
        restorer.KeepPen(pDC->SelectObject(&pen));
        TEXTMETRICW tm{};
        pDC->GetTextMetrics(&tm);
        const int xLine = x + pDC->GetTextExtent(strText.Left(nAmp)).cx;
        const int yLine = y + 1 + tm.tmHeight - tm.tmInternalLeading;
        const int nWidth = nAmp < strText.GetLength() ? pDC->GetTextExtent(strText.Mid(nAmp, 1)).cx : 0;
        pDC->MoveTo(xLine, yLine);
        pDC->LineTo(xLine + nWidth, yLine);
      }
      if (bTicked) {
        CPoint pt(rc.left + 1, rc.top);
        DrawCheck(pDC, pt, color, !bInactive, bSelected);
      }
    }
    bold.DeleteObject();
  }
  WEX_CATCH(kUnit)
}

namespace {

// One tick: seven 2-pixel vertical strokes, lowest at (cx, cy), the left arm rising over two columns
// and the right arm over four.
void DrawTick(CDC* pDC, int cx, int cy) {
  constexpr int s = 2;
  for (int i = -s; i <= 2 * s; ++i) {
    pDC->MoveTo(cx + i, cy - std::abs(i));
    pDC->LineTo(cx + i, cy - std::abs(i) - s);
  }
}

}  // namespace

void CWEXMenu::DrawCheck(CDC* pDC, CPoint& pt, COLORREF color, BOOL bEnabled, BOOL bSelected) {
  AFX_MANAGE_STATE(AfxGetAppModuleState());
  WEX_TRY {
    WEX_CHECK_ARGUMENT(pDC, kUnit);
    const int cx = pt.x + ::GetSystemMetrics(SM_CXMENUCHECK) / 2;
    const int cy = pt.y + ::GetSystemMetrics(SM_CYMENUCHECK) / 2 + 2;
    CPen shadow;
    CPen pen;
    CPen* pOldPen = nullptr;
    if (!bEnabled && !bSelected) {
      shadow.CreatePen(PS_SOLID, 1, m_clrBtnHighlight);
      pOldPen = pDC->SelectObject(&shadow);
      DrawTick(pDC, cx + 1, cy + 1);
    }
    pen.CreatePen(PS_SOLID, 1, color);
    CPen* pReplaced = pDC->SelectObject(&pen);
    if (pOldPen == nullptr) pOldPen = pReplaced;
    DrawTick(pDC, cx, cy);
    pDC->SelectObject(pOldPen);
  }
  WEX_CATCH(kUnit)
}
