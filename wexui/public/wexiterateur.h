// A walk over the items of any tree control without recursion: depth first,
// pre-order, from a start item through its descendants and then its later
// siblings with theirs. Pending items wait on an explicit stack, so the walk
// needs no more room than the depth of the tree plus two. A derived iterator
// narrows the walk with IsValidItem (a rejected item is not pushed, nor is
// anything below it visited) or changes the order with Empile and Depile.
// The iterator reads the tree and never changes it; nobody may delete items
// during a walk.
#pragma once

#include <afxcmn.h>
#include <afxcoll.h>
#include <afxtempl.h>

#include "wexmi.h"

class WEXUI_API CWEXIterateur : public CObject {
  DECLARE_DYNAMIC(CWEXIterateur)

 public:
  explicit CWEXIterateur(CTreeCtrl* pTree);
  ~CWEXIterateur() override;

  // Starts at hStart (the root item when hStart is null or rejected); the data of the first item.
  virtual DWORD_PTR First(HTREEITEM hStart);
  // The data of the next item; 0 at the end.
  virtual DWORD_PTR Next();
  // The item data of the current item (in the toolkit's tree: its link); 0 without one.
  virtual DWORD_PTR GetCurent();
  virtual HTREEITEM GetCurentItem();
  UINT GetStackSize() const { return static_cast<UINT>(m_stack.GetSize()); }

 protected:
  virtual bool IsValidItem(HTREEITEM hItem);
  virtual HTREEITEM Depile();
  virtual void Empile(HTREEITEM hItem);

  CTypedPtrArray<CPtrArray, HTREEITEM> m_stack;  // items still to visit; the last is the top
  CTreeCtrl* m_pTree;                            // the tree walked, not owned
  HTREEITEM m_hCurrent;                          // the item visited last

 private:
  DWORD_PTR m_dataRead;  // the current item's data as Next read it
  bool m_bDataRead;      // only while Next asks GetCurent for the data it returns
  bool m_bPlain;         // First found the stack, filter and data of this class: Next walks itself
};
