// Drag and drop of tree nodes: the payload that names the dragged node inside
// the platform's data object, and the drop source that runs one drag with its
// drag image and status-bar texts.
#pragma once

#include <afxcmn.h>
#include <afxole.h>
#include <atlbase.h>
#include <vroobjects.h>

#include "wexmi.h"

// String resources of the host used by drag and drop.
#define IDS_WEXDRAG_PROMPT 52416      // opening word of a drag prompt
#define IDS_WEXDRAG_NODROP 52417      // no drop possible here
#define IDS_WEXDRAG_BEFORE 52418      // place word: before
#define IDS_WEXDRAG_AFTER 52419       // place word: after
#define IDS_WEXDRAG_INTO 52420        // place word: into
#define IDS_WEXDRAG_PROMPTCTRL 52421  // opening word with CTRL held

// The dragged node as the data object carries it. The serialised form is the
// node's interface pointer value at pointer width, little-endian, with no
// reference: it is meaningful only in the process that wrote it.
class WEXUI_API CWEXDragData : public CObject {
  DECLARE_SERIAL(CWEXDragData)

 public:
  CWEXDragData();
  ~CWEXDragData() override;
  void Serialize(CArchive& ar) override;

  CComPtr<IVroNode> m_spNode;  // the dragged node, one reference while the payload lives
};

class WEXUI_API CWEXDropSource : public COleDropSource {
  DECLARE_DYNCREATE(CWEXDropSource)

 public:
  explicit CWEXDropSource(CImageList* pImage = nullptr);
  ~CWEXDropSource() override;

  SCODE QueryContinueDrag(BOOL bEscapePressed, DWORD dwKeyState) override;
  SCODE GiveFeedback(DROPEFFECT dropEffect) override;
  BOOL OnBeginDrag(CWnd* pWnd) override;

  // Takes ownership of pImage (null: no drag image); deletes the one held before.
  virtual void SetDragImage(CImageList* pImage);
  virtual BOOL DragImageEnter(CWnd* pLockWnd, CPoint pt);
  virtual BOOL DragImageLeave(CWnd* pLockWnd);
  // FALSE hides the image so that a window may paint under it, TRUE shows it again.
  virtual BOOL DragImageLock(BOOL bShow);
  virtual BOOL DragImageEnd();
  virtual BOOL DragImageBegin(CPoint hotSpot);
  // Runs one drag of pData (kept by the caller) from pWnd; point and rect in pWnd's client
  // coordinates, nFormat the clipboard format. Returns when the drag is over; always TRUE.
  virtual BOOL StartDrag(CWnd* pWnd, CPoint point, UINT nFormat, CRect rect, CWEXDragData* pData);
  virtual BOOL DragImageMove(CPoint pt);

  BOOL IsOnSourceWindow(CWnd* pWnd);
  // The window the drag started from while StartDrag runs, null otherwise.
  CWnd* GetSourceWindow() const { return m_pSourceWnd; }

 protected:
  CImageList* m_pDragImage;   // owned; null: no drag image
  CWnd* m_pSourceWnd;         // window the drag started from, only while StartDrag runs
  CString m_strNoDropPrompt;  // status-bar text over a place that takes no drop
};

// Puts pData into the data source as one block of global memory under nFormat (narrowed to a
// clipboard-format word); the data source owns the block. Writing adds no reference to the node.
WEXUI_API void WEXCacheDragData(COleDataSource& source, UINT nFormat, CWEXDragData* pData);
// The node named by the data object's block under nFormat (a new reference); empty when the data
// object does not offer the format or the block names no node. A block too short for the value
// raises the framework's end-of-file archive exception.
WEXUI_API CComPtr<IVroNode> WEXReadDragNode(COleDataObject* pDataObject, UINT nFormat);

// The drop target of a tree: turns the platform's drag events over the tree into calls on the
// tree's drag-and-drop rules (CWEXTreeCtrl). It deals only with drags that carry its clipboard
// format and that a CWEXDropSource of this process runs.
class WEXUI_API CWEXDropTarget : public COleDropTarget {
  DECLARE_DYNAMIC(CWEXDropTarget)

 public:
  CWEXDropTarget();
  ~CWEXDropTarget() override;

  void Revoke() override;
  DROPEFFECT OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
  DROPEFFECT OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
  BOOL OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point) override;
  void OnDragLeave(CWnd* pWnd) override;
  // Scrolls the window one line per call while the point lies in the band of nScrollInset pixels
  // inside its client area.
  DROPEFFECT OnDragScroll(CWnd* pWnd, DWORD dwKeyState, CPoint point) override;
  // The dragged node the data object names (a new reference); with no valid data object, the one
  // of the drag now visiting the window. Empty when there is none.
  virtual CComPtr<IVroNode> GetDragObject(COleDataObject* pDataObject) const;
  // The node of the tree's drop-highlighted item; empty without one.
  virtual CComPtr<IVroNode> GetDropObject(CWnd* pWnd) const;
  virtual void UnLock(bool b);
  virtual bool IsSourceAvailable();

  void SetClipFormat(UINT cf);

 protected:
  // Whether the data object offers the accepted format.
  bool OffersFormat(COleDataObject* pDataObject) const;

  friend class CWEXTreeCtrl;  // empties the dragged node when its drag is over

  CComPtr<IVroNode> m_spDragObject;  // node being dragged over the window; empty outside a visit
  UINT m_cfFormat;                   // the clipboard format it accepts; 0 until SetClipFormat
  bool m_bSourceAvailable;           // the tree accepts drags from the current source
};
