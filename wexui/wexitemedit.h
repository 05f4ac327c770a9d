// The editor of a tree label being renamed in place: the tree view's own edit control, taken over
// for the time of one edit. It keeps Return, Escape and Tab from a dialog, ends the edit on Return
// and Escape typed as characters, limits the text and shows the host's context menu 13285.
#pragma once

#include <afxwin.h>

// The host's menu of the label editor (its sub-menu 0).
#define IDR_WEXITEMEDITMENU 13285

class CWEXItemEdit : public CEdit {
  DECLARE_DYNAMIC(CWEXItemEdit)

 public:
  CWEXItemEdit();
  ~CWEXItemEdit() override;

  BOOL PreTranslateMessage(MSG* pMsg) override;

  // Gives the edit window back and deletes the editor: at once, or when the message the editor is
  // handling right now has been handled (the tree ends an edit from inside the editor's own
  // messages: a character, the loss of the focus).
  void Dispose();

  HWND m_hWndTree;  // the tree whose label is edited; set when the edit begins

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  afx_msg void OnContextMenu(CWnd* pWnd, CPoint point);
  afx_msg UINT OnGetDlgCode();
  afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);

 private:
  int m_nHandling = 0;       // messages of the editor being handled, one inside the other
  bool m_bDisposed = false;  // Dispose came while a message was handled

  DECLARE_MESSAGE_MAP()
};
