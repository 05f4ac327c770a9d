// The form view that hosts one tree: laid out from the host's dialog template, it sets the tree up
// on its initial update, keeps it filling the view with margins of 3 pixels (the tree keeps its own
// top when it lies lower), routes commands to the tree first and gives cut, copy and paste to a
// focused edit control.
#pragma once

#include <afxwin.h>

#include "wextree.h"

class WEXUI_API CWEXFormView : public CFormView {
  DECLARE_DYNAMIC(CWEXFormView)

 protected:
  explicit CWEXFormView(UINT nIDTemplate);

 public:
  ~CWEXFormView() override;

  // The derived view's tree, or null.
  virtual CWEXTreeCtrl* GetTreeCtrl() = 0;
  // Places the tree at 3 pixels from the left, right and bottom, and at its own top (3 at least),
  // in a view of client size cx by cy; the scroll size becomes the tree's size.
  virtual void SetTreeSize(int cx, int cy);
  // The tree's first overlay index; 94 without a tree.
  virtual int GetFirstOverlayindex();
  // The tree's SetOverlayImage; 0 without a tree.
  virtual BOOL SetOverlayImage(int nImage, int nOverlay);

  BOOL CreateBitmapList(UINT nBitmapId, UINT cx, COLORREF crMask);
  BOOL CreateStateList(UINT nBitmapId, UINT cx, COLORREF crMask);

  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  void OnInitialUpdate() override;

 protected:
  // Builds the tree's items; the default rebuilds the whole tree.
  virtual void InitialDrawTree();
  // Whether the view can paste, copy or cut when the focus is not an edit control; default 0.
  virtual BOOL IsPasteAvailable();
  virtual BOOL IsCopyAvailable();
  virtual BOOL IsCutAvailable();

  void DoDataExchange(CDataExchange* pDX) override;
  void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;

  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnEditPaste();
  afx_msg void OnEditCut();
  afx_msg void OnEditCopy();
  afx_msg void OnUpdateEditPaste(CCmdUI* pCmdUI);
  afx_msg void OnUpdateCut(CCmdUI* pCmdUI);
  afx_msg void OnUpdateCopy(CCmdUI* pCmdUI);
  afx_msg LRESULT OnHelpHitTest(WPARAM wParam, LPARAM lParam);

 public:
  // What an assistive client is told of the view: the framework window's own answers.
  HRESULT get_accChildCount(long* pcountChildren) override;
  HRESULT get_accChild(VARIANT varChild, IDispatch** ppdispChild) override;
  HRESULT get_accName(VARIANT varChild, BSTR* pszName) override;
  HRESULT accLocation(long* pxLeft, long* pyTop, long* pcxWidth, long* pcyHeight, VARIANT varChild) override;
  HRESULT accHitTest(long xLeft, long yTop, VARIANT* pvarChild) override;

 protected:
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);

  BYTE m_bInitializing;  // 1 until OnInitialUpdate has run the framework's initial update

 private:
  // TRUE when pWnd is an edit control: its class name is "Edit" in any letter case.
  static BOOL IsEdit(CWnd* pWnd);
  // The tree when GetTreeCtrl gives a live one, else null.
  CWEXTreeCtrl* LiveTree();
  // The focused window if it is an edit control inside this view, else null; bAny says whether any
  // window has the focus.
  CWnd* FocusedEdit(bool& bAny);
  // Enables an edit command: by pfnForEdit for a focused edit control, by the view's own answer
  // (pfnForOther) when another window has the focus, disabled without focus.
  void UpdateEditCommand(CCmdUI* pCmdUI, bool (*pfnForEdit)(CWnd* pEdit),
                         BOOL (CWEXFormView::*pfnForOther)());

  DECLARE_MESSAGE_MAP()
};
