// Private seams of the framework's window classes: the thread's handle maps
// and the message-map search shared by windows and command targets.
#pragma once

#include <unordered_map>

#include "afxwin.h"

// Handle-to-object maps of one thread. Permanent entries belong to the
// objects (Attach/Detach); temporary ones are owned here and deleted at idle.
struct CWndHandleMaps {
  std::unordered_map<HWND, CWnd*> permanent_windows_;
  std::unordered_map<HWND, CWnd*> temporary_windows_;
  std::unordered_map<HMENU, CMenu*> permanent_menus_;
  std::unordered_map<HMENU, CMenu*> temporary_menus_;
  std::unordered_map<HDC, CDC*> temporary_dcs_;

  void delete_temporaries();
};

CWndHandleMaps& afx_handle_maps();

// The entry of the table for message nMsg with code nCode covering nID, or
// null. Tables end with an AfxSig_end entry.
const AFX_MSGMAP_ENTRY* afx_find_entry(const AFX_MSGMAP_ENTRY* lpEntry, UINT nMsg, UINT nCode, UINT nID);

// Makes sure the framework's standard window classes exist.
void afx_register_standard_classes();

// Handles of objects that may be null. Callers outside may write
// pWnd->GetSafeHwnd() on a null pointer; the framework itself never calls a
// member through null.
inline HWND afx_hwnd_of(const CWnd* pWnd) { return pWnd != nullptr ? pWnd->m_hWnd : nullptr; }
