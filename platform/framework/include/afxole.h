// The framework's OLE drag and drop: a data source that offers cached global
// memory and runs a drag, the drop source that decides when a drag starts,
// goes on, drops or cancels, the drop target that a window registers and that
// turns the platform's events into overridable members, and the data object
// wrapper through which targets read what is dragged.
#pragma once

#include <ole2.h>

#include <vector>

#include "afxdisp.h"
#include "afxwin.h"

// Reads the data of a data object. Attach does not AddRef; with bAutoRelease
// the object is released by Release, Attach of another one or the destructor.
class COleDataObject {
 public:
  COleDataObject();
  ~COleDataObject();
  COleDataObject(const COleDataObject&) = delete;
  COleDataObject& operator=(const COleDataObject&) = delete;

  void Attach(LPDATAOBJECT lpDataObject, BOOL bAutoRelease = TRUE);
  LPDATAOBJECT Detach();
  void Release();

  // Whether the object offers `cfFormat` (by default as global memory).
  BOOL IsDataAvailable(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc = nullptr);
  BOOL GetData(CLIPFORMAT cfFormat, LPSTGMEDIUM lpStgMedium, LPFORMATETC lpFormatEtc = nullptr);
  // A copy of the data in global memory, owned by the caller; null when the
  // format is not there.
  HGLOBAL GetGlobalData(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc = nullptr);
  void BeginEnumFormats();
  BOOL GetNextFormat(LPFORMATETC lpFormatEtc);

  LPDATAOBJECT m_lpDataObject;
  LPENUMFORMATETC m_lpEnumerator;
  BOOL m_bAutoRelease;
};

class COleDropSource : public CCmdTarget {
  DECLARE_DYNAMIC(COleDropSource)
 public:
  COleDropSource();

  // Cancels on Escape or on the other mouse button, drops when the button
  // that started the drag is up, goes on otherwise.
  virtual SCODE QueryContinueDrag(BOOL bEscapePressed, DWORD dwKeyState);
  // Lets the platform show its default cursors.
  virtual SCODE GiveFeedback(DROPEFFECT dropEffect);
  // Holds the mouse until it leaves m_rectStartDrag (screen coordinates) or
  // nDragDelay ms have passed with the button down: TRUE, the drag begins. A
  // release of the button or Escape before that: FALSE.
  virtual BOOL OnBeginDrag(CWnd* pWnd);

  BOOL m_bDragStarted;
  DWORD m_dwButtonCancel;  // MK_ flag of the button that cancels
  DWORD m_dwButtonDrop;    // MK_ flag of the button whose release drops
  CRect m_rectStartDrag;
  static UINT nDragMinDist;  // DD_DEFDRAGMINDIST
  static UINT nDragDelay;    // DD_DEFDRAGDELAY

  BEGIN_INTERFACE_PART(DropSource, IDropSource)
  STDMETHOD(QueryContinueDrag)(BOOL fEscapePressed, DWORD grfKeyState) override;
  STDMETHOD(GiveFeedback)(DWORD dwEffect) override;
  END_INTERFACE_PART(DropSource)
  DECLARE_INTERFACE_MAP()

  friend class COleDataSource;
};

class COleDataSource : public CCmdTarget {
  DECLARE_DYNAMIC(COleDataSource)
 public:
  COleDataSource();
  ~COleDataSource() override;

  // Offers `hGlobal` under `cfFormat`; the data source owns the block from
  // now on (a block cached again under the same format replaces it).
  void CacheGlobalData(CLIPFORMAT cfFormat, HGLOBAL hGlobal, LPFORMATETC lpFormatEtc = nullptr);
  void Empty();
  // Runs a drag of this data. The drag starts once the cursor leaves
  // lpRectStartDrag (screen coordinates, a pixel around the cursor when
  // null) or the drag delay has passed; a null drop source uses a default
  // one. Gives the effect the drop had, DROPEFFECT_NONE when cancelled.
  DROPEFFECT DoDragDrop(DWORD dwEffects = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK,
                        LPCRECT lpRectStartDrag = nullptr, COleDropSource* pDropSource = nullptr);

  BEGIN_INTERFACE_PART(DataObject, IDataObject)
  STDMETHOD(GetData)(FORMATETC* pformatetcIn, STGMEDIUM* pmedium) override;
  STDMETHOD(GetDataHere)(FORMATETC* pformatetc, STGMEDIUM* pmedium) override;
  STDMETHOD(QueryGetData)(FORMATETC* pformatetc) override;
  STDMETHOD(GetCanonicalFormatEtc)(FORMATETC* pformatectIn, FORMATETC* pformatetcOut) override;
  STDMETHOD(SetData)(FORMATETC* pformatetc, STGMEDIUM* pmedium, BOOL fRelease) override;
  STDMETHOD(EnumFormatEtc)(DWORD dwDirection, IEnumFORMATETC** ppenumFormatEtc) override;
  STDMETHOD(DAdvise)(FORMATETC* pformatetc, DWORD advf, IAdviseSink* pAdvSink, DWORD* pdwConnection) override;
  STDMETHOD(DUnadvise)(DWORD dwConnection) override;
  STDMETHOD(EnumDAdvise)(IEnumSTATDATA** ppenumAdvise) override;
  END_INTERFACE_PART(DataObject)
  DECLARE_INTERFACE_MAP()

 private:
  struct Entry {
    FORMATETC format;
    HGLOBAL data;
  };
  const Entry* find(const FORMATETC* wanted) const;
  std::vector<Entry> cache_;
};

class COleDropTarget : public CCmdTarget {
  DECLARE_DYNAMIC(COleDropTarget)
 public:
  COleDropTarget();
  ~COleDropTarget() override;

  // Registers this target for pWnd's window; FALSE if the window has one.
  BOOL Register(CWnd* pWnd);
  virtual void Revoke();

  // The events, in client coordinates of the registered window. The framework
  // calls OnDragScroll before each enter and over, and OnDragEnter/OnDragOver
  // only when it answered without DROPEFFECT_SCROLL. For a window that is not
  // a view the defaults accept nothing.
  virtual DROPEFFECT OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
  virtual DROPEFFECT OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
  virtual BOOL OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point);
  // (DROPEFFECT)-1 by default: OnDrop then runs.
  virtual DROPEFFECT OnDropEx(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropDefault,
                              DROPEFFECT dropList, CPoint point);
  virtual void OnDragLeave(CWnd* pWnd);
  virtual DROPEFFECT OnDragScroll(CWnd* pWnd, DWORD dwKeyState, CPoint point);

  HWND m_hWnd;                  // the registered window
  LPDATAOBJECT m_lpDataObject;  // the data of the current visit, referenced
  UINT m_nTimerID;              // current scroll direction code, 0xFFFF when not scrolling
  DWORD m_dwLastTick;           // tick of the last scroll change
  UINT m_nScrollDelay;          // current scroll delay, ms
  static int nScrollInset;      // DD_DEFSCROLLINSET
  static UINT nScrollDelay;     // DD_DEFSCROLLDELAY
  static UINT nScrollInterval;  // DD_DEFSCROLLINTERVAL

  BEGIN_INTERFACE_PART(DropTarget, IDropTarget)
  STDMETHOD(DragEnter)(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) override;
  STDMETHOD(DragOver)(DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) override;
  STDMETHOD(DragLeave)() override;
  STDMETHOD(Drop)(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) override;
  END_INTERFACE_PART(DropTarget)
  DECLARE_INTERFACE_MAP()
};
