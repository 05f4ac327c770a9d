// The go-to dialog of the tree: one line per distinct item name (names that differ only in case
// share a line), a field for the beginning of a name, and a button that steps through the items
// of the chosen line. The tree follows the dialog while the user browses. The host's resources
// give the template IDD_WEXGOTO with the controls below (wexgotodlg.rc is a ready one to include).
#pragma once

#include <afxcoll.h>
#include <afxtempl.h>
#include <afxwin.h>

#include <deque>

#include "wexmi.h"

#define IDD_WEXGOTO 13284
#define IDC_WEXGOTO_NEXT 13280  // push button: next item of the chosen line's name
#define IDC_WEXGOTO_TEXT 13281  // edit field: the typed text
#define IDC_WEXGOTO_LIST 13282  // owner-drawn check list box with strings: one line per name

class CWEXTreeCtrl;

// One line of the dialog: the links of the tree's items that have the line's name, in tree order,
// and the one the line stands for now.
class WEXUI_API CWEXItemStruct : public CObject {
  DECLARE_DYNAMIC(CWEXItemStruct)

 public:
  CWEXItemStruct();
  ~CWEXItemStruct() override;

  // The link the line stands for now; 0 when there is none.
  DWORD_PTR GetCurrent() const;
  // Steps to the next link, back to the first after the last, and answers it.
  DWORD_PTR GetNext();
  int GetCount() const { return static_cast<int>(m_arrLinks.GetSize()); }
  void Add(DWORD_PTR dwLink) { m_arrLinks.Add(dwLink); }

  CArray<DWORD_PTR, DWORD_PTR> m_arrLinks;  // links of the items of this name, in tree order
  int m_nCurrent;                           // index of the link the line stands for
};

class WEXUI_API CWEXGotoDlg : public CDialog {
  DECLARE_DYNAMIC(CWEXGotoDlg)

 public:
  // pTree: the tree to browse (no list unless it is a CWEXTreeCtrl).
  CWEXGotoDlg(CWnd* pTree, CWnd* pParent);
  ~CWEXGotoDlg() override;

  // The chosen item's link; 0 when nothing is chosen.
  DWORD_PTR GetLink() const { return m_dwLink; }

  CCheckListBox m_list;
  CString m_strText;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;

  afx_msg void OnChangeText();
  afx_msg void OnSelChangeList();
  afx_msg void OnDblClkList();
  afx_msg void OnNextButton();

  // Lists the names of all items of the tree.
  void FillList();
  void AddItem(DWORD_PTR dwLink);
  // Lists the item of the link under the name given (nLength characters, ending with a null); a
  // name known to be in no line yet is not searched for.
  void AddLine(DWORD_PTR dwLink, LPCWSTR name, int nLength, bool bMayBeListed = true);
  // The first line, in list order, that begins with the text (ignoring case); FALSE for an empty text.
  BOOL FindPrefix(const CString& strText, int& nIndex);
  // Selects the chosen link's item in the tree and scrolls it into view.
  void GoToLink();
  // The record of a list line, or null.
  CWEXItemStruct* RecordOf(int nLine);
  // The tree while its window lives, else null.
  CWEXTreeCtrl* LiveTree();
  void EnableNext(CWEXItemStruct* pRecord);

  CWEXTreeCtrl* m_pTree;
  HWND m_hTree;  // the tree's window when the dialog was made: a tree gone since is not touched
  DWORD_PTR m_dwLink;
  CObArray m_arrItems;                   // the line records, owned (they live in m_records)
  std::deque<CWEXItemStruct> m_records;  // the records' storage, made in blocks rather than one by one
  int m_nChecked;                        // line carrying the check mark; -1 for none
  bool m_bShowingLine = false;           // the field is being given the chosen line's name
  int m_nLongest = 0;                    // length of the longest name listed

  DECLARE_MESSAGE_MAP()
};
