// The module's menu class: one platform menu handle, owned or borrowed, with insertion into
// numbered categories (the groups between separators), deletion by command id or by sub-menu name
// with tidying of the separators left over, a recursive search through all sub-menus, the copy of a
// whole menu tree, loading one sub-menu out of a menu resource, and a default item that the object
// draws itself in bold (owner-drawn, its text kept in m_strDefaultText).
//
// Every member that works on the menu selects the application's module state and runs under the
// module's exception guard: a failure is reported and the member gives its neutral result.
#pragma once

#include <afxcoll.h>
#include <afxtempl.h>
#include <afxwin.h>

#include "wexmi.h"

class WEXUI_API CWEXMenu : public CMenu {
  DECLARE_DYNAMIC(CWEXMenu)

 public:
  // An empty object; the owner measures the default item (null: the thread's main window).
  explicit CWEXMenu(CWnd* pOwner = nullptr);
  // Borrows hMenu when it is a valid menu and takes over its current default item.
  CWEXMenu(HMENU hMenu, CWnd* pOwner);
  ~CWEXMenu() override;

  // Inserts command nID (or, with bPopup, the sub-menu whose handle is nID) into category nCat of
  // this level; refuses an id present anywhere in the tree.
  bool InsertItem(UINT nID, CString strText, UINT nCat, bool bPopup);
  // Deletes the item nID wherever it is, or (bByName) the sub-menu whose text is pszName, ignoring
  // case and the first ampersand. Callers pass nLevel 0.
  bool DeleteItem(UINT nID, bool bByName, const wchar_t* pszName, int nLevel);
  // The level that holds nID (a command id or a sub-menu's handle), with its position there.
  HMENU FindItem(UINT nID, int& nPos);
  // A new borrowing wrapper of the sub-menu at nPos, or null; the caller deletes it.
  CWEXMenu* WEXGetSubMenu(int nPos);
  // Makes this object a copy of hSource's tree; the wrappers made for the copied sub-menus are
  // added to subMenus and belong to the caller. False when the copy is incomplete.
  bool CopyMenu(HMENU hSource, CTypedPtrArray<CPtrArray, CWEXMenu*>& subMenus);
  // Removes leading, trailing and doubled separators of one level (hMenu, or this menu).
  void CleanSeparator(HMENU hMenu);
  // Makes nID the default item, drawn in bold; 0 clears it.
  void SetDefaultItem(UINT nID);
  // Pushes item nID down into category nCat by inserting separators before it.
  void ForceCat(UINT nID, UINT nCat);
  // Loads menu resource nIDResource through the resource chain; unless nSubMenu is 0xFFFFFFFF,
  // keeps only its sub-menu at that position, owned by this object.
  bool LoadWEXMenu(UINT nIDResource, UINT nSubMenu);
  // Visits this menu and every sub-menu for derived classes' accelerator texts.
  virtual void SetAccel();
  // true: destroying the object lets the handle go instead of destroying the menu.
  void LockHandleOnDestroy(bool bLock) { m_bLockHandle = bLock; }

  // Rendering of the default item.
  void DrawItem(LPDRAWITEMSTRUCT lpDIS) override;
  void MeasureItem(LPMEASUREITEMSTRUCT lpMIS) override;

 protected:
  // Draws the check mark whose column starts at pt.
  virtual void DrawCheck(CDC* pDC, CPoint& pt, COLORREF color, BOOL bEnabled, BOOL bSelected);
  // Appends every sub-menu handle of the tree, depth first, pre-order.
  void GetAllSubMenu(CTypedPtrArray<CPtrArray, HMENU>& array);

 public:
  UINT m_nDefaultItem;          // command id of the default item; 0 = none
  CWnd* m_pOwner;               // window whose device context measures items
  COLORREF m_clrHighlightText;  // the system colours, read once at construction
  COLORREF m_clrHighlight;
  COLORREF m_clrGrayText;
  COLORREF m_clrMenuText;
  COLORREF m_clrBtnHighlight;
  CString m_strDefaultText;  // text of the default item: the owner-drawn item's data points here
  bool m_bLockHandle;        // true: the handle is only borrowed

 private:
  void DoAccel();
  // Shared by both constructors.
  void InitMembers(CWnd* pOwner);
  // Gives up the handle: detached when borrowed, destroyed when owned.
  void ReleaseHandle();
  // The item's text by position or command, cut at 250 characters with the terminator.
  static CString ItemText(HMENU hMenu, UINT nItem, UINT nFlags);
  // The text of item nID when it is the default item this object or another menu object drew.
  static CString DefaultItemText(HMENU hMenu, UINT nID);
};
