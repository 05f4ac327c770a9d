// Views of the framework: CView (a frame's client that takes commands
// first and hears of its activation), CScrollView (a view with a scrolled
// logical size) and CFormView (a scroll view laid out from a dialog
// template). There are no documents in this framework: a view is created
// into its frame directly. Included by afxwin.h.
#pragma once

class CView : public CWnd {
  DECLARE_DYNAMIC(CView)
 public:
  CView();
  ~CView() override;

  // Creates the view as the pane of pParentWnd (AFX_IDW_PANE_FIRST unless
  // nID says otherwise), then makes it the frame's active view when the frame has none.
  BOOL Create(LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
              CWnd* pParentWnd, UINT nID, LPVOID lpParam = nullptr) override;
  BOOL PreCreateWindow(CREATESTRUCTW& cs) override;

  // Called once after the view is in its frame; the default repaints the view.
  virtual void OnInitialUpdate();
  // bActivate: this view became the frame's active view (or its frame became
  // active with it); pActivateView / pDeactiveView are the views involved,
  // the same view twice when only the frame's activation changed.
  virtual void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView);
  virtual void OnDraw(CDC* pDC) = 0;

  void PostNcDestroy() override;  // views delete themselves

  afx_msg void OnPaint();
  // A click in the view makes it its frame's active view.
  afx_msg LRESULT OnMouseActivateMessage(WPARAM wParam, LPARAM lParam);
  afx_msg void OnDestroy();

 protected:
  DECLARE_MESSAGE_MAP()
};

// Tells the active view of pFrame of the frame's own activation (the view
// twice), as frames do when they are activated or deactivated.
void AFXAPI AfxNotifyViewOfFrameActivation(CFrameWnd* pFrame, BOOL bActivate);

class CScrollView : public CView {
  DECLARE_DYNAMIC(CScrollView)
 public:
  CScrollView();

  static const SIZE sizeDefault;  // asks for the default page or line size
  // The total size (MM_TEXT: pixels); a default page is a tenth of the
  // total, a default line a tenth of the page.
  void SetScrollSizes(int nMapMode, SIZE sizeTotal, const SIZE& sizePage = sizeDefault,
                      const SIZE& sizeLine = sizeDefault);
  CSize GetTotalSize() const { return m_totalLog; }
  CPoint GetScrollPosition() const;
  void ScrollToPosition(POINT pt);
  void GetDeviceScrollSizes(int& nMapMode, SIZE& sizeTotal, SIZE& sizePage, SIZE& sizeLine) const;

  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);

 protected:
  int m_nMapMode;
  CSize m_totalLog;      // total size in logical units
  CSize m_totalDev;      // total size in pixels
  CSize m_pageDev;       // page size in pixels
  CSize m_lineDev;       // line size in pixels
  BOOL m_bInsideUpdate;  // UpdateBars is running (the bars it shows resize the client)
  // Shows, hides and ranges the scroll bars for the client size now.
  void UpdateBars();
  void ScrollBy(int nBar, int nDelta);
  DECLARE_MESSAGE_MAP()
};

class CFormView : public CScrollView {
  DECLARE_DYNAMIC(CFormView)
 protected:
  explicit CFormView(UINT nIDTemplate);
  explicit CFormView(LPCWSTR lpszTemplateName);

 public:
  // Creates the form from its template as a child of pParentWnd; the
  // template's controls become the view's children and its size the scroll size.
  BOOL Create(LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
              CWnd* pParentWnd, UINT nID, LPVOID lpParam = nullptr) override;
  // Exchanges the members into the controls.
  void OnInitialUpdate() override;
  void OnDraw(CDC* pDC) override;
  // The view's keyboard interface among its controls (Tab, Shift+Tab).
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;

  LPCWSTR m_lpszTemplateName;
  afx_msg void OnSetFocus(CWnd* pOldWnd);

 protected:
  HWND m_hWndFocus;  // the control that had the focus when the view lost it
  DECLARE_MESSAGE_MAP()
};
