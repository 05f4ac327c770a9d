// Control bars of the framework: CControlBar, the base of the bars a frame
// lays out along its edges, and CStatusBar, the status line over the common
// controls' status bar (class msctls_statusbar32).
#pragma once

#include <vector>

#include "afxwin.h"
#if __has_include(<commctrl.h>)
#include <commctrl.h>
#endif

#ifndef STATUSCLASSNAMEW
#define STATUSCLASSNAMEW L"msctls_statusbar32"
#endif
#ifndef SB_SETTEXTW
#define SB_SETPARTS (WM_USER + 4)
#define SB_GETPARTS (WM_USER + 6)
#define SB_SETTEXTW (WM_USER + 11)
#define SB_GETTEXTLENGTHW (WM_USER + 12)
#define SB_GETTEXTW (WM_USER + 13)
#endif
#ifndef SBARS_SIZEGRIP
#define SBARS_SIZEGRIP 0x0100
#endif
#ifndef CCS_NORESIZE
#define CCS_NORESIZE 0x0004
#define CCS_NOPARENTALIGN 0x0008
#define CCS_NODIVIDER 0x0040
#endif
#ifndef CBRS_BOTTOM
#define CBRS_ALIGN_TOP 0x2000L
#define CBRS_ALIGN_BOTTOM 0x8000L
#define CBRS_TOP CBRS_ALIGN_TOP
#define CBRS_BOTTOM CBRS_ALIGN_BOTTOM
#define CBRS_ALIGN_ANY 0xF000L
#define CBRS_ALL 0x0040FFFFL
#endif

class CControlBar : public CWnd {
  DECLARE_DYNAMIC(CControlBar)
 public:
  CControlBar();
  ~CControlBar() override;

  // The height the bar takes at its frame's edge.
  virtual int GetBarHeight() const;
  // Updates the bar's items through the frame's command routing.
  virtual void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) = 0;
  DWORD GetBarStyle() const { return m_dwStyle; }
  void SetBarStyle(DWORD dwStyle) { m_dwStyle = dwStyle; }
  CFrameWnd* GetDockingFrame() const { return GetParentFrame(); }

  afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);

 protected:
  DWORD m_dwStyle;  // CBRS_...
  DECLARE_MESSAGE_MAP()
};

class CStatusBar : public CControlBar {
  DECLARE_DYNAMIC(CStatusBar)
 public:
  CStatusBar();
  ~CStatusBar() override;

  // Creates the status line as a child of the frame, with id nID.
  virtual BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
                      UINT nID = AFX_IDW_STATUS_BAR);
  // One pane per id; ID_SEPARATOR (0) is the stretching message pane, any
  // other id gets its text from the string of that id. nIDCount 0 leaves a
  // single message pane.
  BOOL SetIndicators(const UINT* lpIDArray, int nIDCount);
  int GetCount() const { return static_cast<int>(panes_.size()); }
  UINT GetItemID(int nIndex) const;
  int CommandToIndex(UINT nIDFind) const;
  BOOL SetPaneText(int nIndex, LPCWSTR lpszNewText, BOOL bUpdate = TRUE);
  CString GetPaneText(int nIndex) const;
  void GetPaneText(int nIndex, CString& rString) const;
  // A disabled pane keeps its text but shows none.
  void EnablePane(int nIndex, BOOL bEnable);
  BOOL IsPaneEnabled(int nIndex) const;
  int GetBarHeight() const override;
  void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
  // Width in pixels of each indicator pane (the message pane takes the rest).
  int m_cxIndicator;

  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg LRESULT OnSetText(WPARAM wParam, LPARAM lParam);

 protected:
  DECLARE_MESSAGE_MAP()

 private:
  void LayoutPanes();
  void ShowPane(int nIndex);
  struct Pane {
    UINT id;
    CString text;
    bool enabled;
  };
  std::vector<Pane> panes_;
};
