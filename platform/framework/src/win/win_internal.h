// Private seams of the framework's window classes: the thread's handle maps
// and the message-map search shared by windows and command targets.
#pragma once

#include <cstdint>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "afxwin.h"

class CImageList;
struct _IMAGELIST;

// The messages known to have no handler along a class's maps and to be no reflection, by class (the
// object's dynamic type, which decides what GetMessageMap answers) and message: OnWndMsg has nothing
// to do for them, and a message that passes is told without asking for the class's map.
struct AfxPassSlot {
  const std::type_info* klass = nullptr;
  UINT message = 0;
};
constexpr size_t kAfxPassSlots = 512;
extern constinit thread_local AfxPassSlot t_afx_pass_cache[kAfxPassSlots];

inline AfxPassSlot& afx_pass_slot(const std::type_info* klass, UINT message) {
  return t_afx_pass_cache[((reinterpret_cast<uintptr_t>(klass) >> 4) ^ (message * 0x9E3779B1u)) %
                          kAfxPassSlots];
}

// Whether the message is known to pass every map of the window's class.
inline bool afx_message_passes(const CWnd* pWnd, UINT message) {
  const std::type_info* klass = &typeid(*pWnd);
  const AfxPassSlot& slot = afx_pass_slot(klass, message);
  return slot.klass == klass && slot.message == message;
}

// Handle-to-object maps of one thread. Permanent entries belong to the
// objects (Attach/Detach); temporary ones are owned here and deleted at idle.
struct CWndHandleMaps {
  std::unordered_map<HWND, CWnd*> permanent_windows_;
  // The permanent window last found: the messages of a window come in runs.
  HWND last_permanent_hwnd_ = nullptr;
  CWnd* last_permanent_wnd_ = nullptr;
  // The one found before it: a control and the parent it notifies take turns.
  HWND other_permanent_hwnd_ = nullptr;
  CWnd* other_permanent_wnd_ = nullptr;
  std::unordered_map<HWND, CWnd*> temporary_windows_;
  std::unordered_map<HMENU, std::vector<CMenu*>> permanent_menus_;  // latest attached last
  std::unordered_map<HMENU, CMenu*> temporary_menus_;
  std::unordered_map<HDC, CDC*> temporary_dcs_;
  std::unordered_map<HGDIOBJ, CGdiObject*> permanent_gdi_objects_;
  std::unordered_map<HGDIOBJ, CGdiObject*> temporary_gdi_objects_;
  std::unordered_map<_IMAGELIST*, CImageList*> permanent_image_lists_;
  std::unordered_map<_IMAGELIST*, CImageList*> temporary_image_lists_;

  void delete_temporaries();
};

// The calling thread's state, made at its first use. Every message reads it, so the check is inline.
extern constinit thread_local _AFX_THREAD_STATE* t_afx_thread_state;
_AFX_THREAD_STATE* afx_make_thread_state();
inline _AFX_THREAD_STATE* afx_thread_state() {
  _AFX_THREAD_STATE* state = t_afx_thread_state;
  return state != nullptr ? state : afx_make_thread_state();
}
inline CWndHandleMaps& afx_handle_maps() {
  return *afx_thread_state()->m_pHandleMaps;
}

// After WM_NCDESTROY: the object still bound to the handle is unbound.
void afx_unbind_after_nc_destroy(CWnd* pWnd, HWND hWnd);

// Free the temporary graphics objects and image lists of one thread's maps
// (their handles stay alive).
void afx_delete_temporary_gdi_objects(CWndHandleMaps& maps);
void afx_delete_temporary_image_lists(CWndHandleMaps& maps);

// The entry of the table for message nMsg with code nCode covering nID, or
// null. Tables end with an AfxSig_end entry.
const AFX_MSGMAP_ENTRY* afx_find_entry(const AFX_MSGMAP_ENTRY* lpEntry, UINT nMsg, UINT nCode, UINT nID);

// Makes sure the framework's standard window classes exist.
void afx_register_standard_classes();

// Handles of objects that may be null. Callers outside may write
// pWnd->GetSafeHwnd() on a null pointer; the framework itself never calls a
// member through null.
inline HWND afx_hwnd_of(const CWnd* pWnd) {
  return pWnd != nullptr ? pWnd->m_hWnd : nullptr;
}

// Hands an owner-drawn menu item's WM_DRAWITEM or WM_MEASUREITEM (lParam: its
// structure) to the menu object wrapping its menu. FALSE when there is none.
BOOL AfxRouteOwnerDrawnMenuItem(CWnd* pOwner, UINT message, LPARAM lParam);
