// What the user of a tree sees, kept across a rebuild of the tree: its mode,
// the selected item, the item at the top of the view and the expanded items.
// Items do not survive a rebuild, so each is kept as the address of the node
// it shows and found again afterwards through the tree's item map. The
// addresses are identities only: no reference is held, and a node destroyed
// meanwhile simply finds no item.
#pragma once

#include <afxcoll.h>

#include "wexmi.h"

class WEXUI_API CWEXDisplayTreeContext : public CObject {
  DECLARE_DYNCREATE(CWEXDisplayTreeContext)

 public:
  CWEXDisplayTreeContext();
  ~CWEXDisplayTreeContext() override;

  // Mode, selection and top item 0, no expanded item.
  virtual void Reset();
  // Copies another context (false, and nothing changes, for an implausible pointer).
  virtual bool CopyFrom(CWEXDisplayTreeContext* pOther);
  // Drops the expanded entries that cannot be node addresses.
  virtual void Purify();

  int m_nMode;                    // the tree's mode when the context was taken
  DWORD_PTR m_dwSelected;         // node of the selected item; 0 = none
  DWORD_PTR m_dwFirstVisible;     // node of the first visible item; 0 = none
  CDWordPtrArray m_arrExpanded;   // nodes of the expanded items, parents before their descendants
};
