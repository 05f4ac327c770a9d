// The record that ties one tree item to one object-model node: the node, the
// extra command items a context menu adds to the node's own (ordered by
// rank), and a window that receives the link's notifications. The tree owns
// its links; a link owns its references and borrows its window.
#pragma once

#include <afxwin.h>
#include <atlbase.h>
#include <vrointerfacearrays.h>
#include <vroobjects.h>

#include "wexmi.h"

class WEXUI_API CWEXDataLink : public CCmdTarget {
  DECLARE_DYNAMIC(CWEXDataLink)

 public:
  explicit CWEXDataLink(IVroNode* pNode = nullptr, CWnd* pParentNotify = nullptr);
  ~CWEXDataLink() override;

  // The node shown by the item (a new reference; null if none).
  CComPtr<IVroNode> GetVroNode() const;
  // The node borrowed, without a check of this link: for a caller that has just asked IsReadable.
  IVroNode* PeekVroNode() const { return m_spNode.p; }
  void SetVroNode(IVroNode* pNode);

  // The window is kept only if it is a readable window object with a live window.
  void SetParentNotify(CWnd* pWnd);
  CWnd* GetParentNotify() const;
  // Posts (never sends) the message to the notify window while it is alive.
  void NotifyParent(UINT message, WPARAM wParam, LPARAM lParam);

  // The extra command item at an index; null outside the array.
  CComPtr<IVroCmdItem> GetMenuInfoItemAt(int nIndex) const;
  int GetMenuInfoItemCount() const;
  // The extra command item (or a sub-item of one) with the id; null if none.
  CComPtr<IVroCmdItem> FindItem(UINT nId) const;

  // Inserts an extra command item among those of its rank at nPosition; 1 if it was inserted, 0 if
  // not (unreadable item, id already present, failing status).
  virtual int SetCmdItem(IVroCmdItem* pItem, WORD nPosition);
  // 1 if the id is one of the extra command items, else 0; grayed is 0 when found, 1 when not;
  // the check mark is always 0.
  virtual int GetStateMenuItem(UINT nId, int* pGrayed, int* pCheckMark);
  // A derived link changes the status-bar prompt of a menu id and returns non-zero.
  virtual int ModifyPromptMenu(UINT nId, CString& strPrompt);
  // Tells the notify window that the node became invalid.
  virtual void OnInvalidItem();

  void AssertValid() const override;

  // Whether a link pointer may be used: not null, not a fill pattern, aligned, readable memory. A
  // call on a bad pointer is itself undefined, so whoever holds a pointer of unknown worth (an
  // item's data, a hook's argument) asks this before calling the link.
  static BOOL IsReadable(const CWEXDataLink* pLink);

  // Links of this very size (derived links without members of their own too) come from blocks the
  // module keeps; any other size from the heap.
  static void* operator new(size_t nSize);
  static void operator delete(void* p, size_t nSize);

 protected:
  // The link object is readable: not null, not a fill pattern, mapped memory.
  BOOL IsLinkReadable() const;

  CVroSafeInterfacePtrArray<IVroCmdItem> m_aCmdItems;  // extra command items, sorted by rank
  CComPtr<IVroNode> m_spNode;                          // the node; may be null
  CWnd* m_pParentNotify;                               // borrowed; null or a window alive when set

  DECLARE_MESSAGE_MAP()
};

// Message posted to the notify window when a link's node became invalid: wParam 0, lParam the node.
#define WM_WEXINVALIDITEM 0x65B0
