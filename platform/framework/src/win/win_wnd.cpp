// CWnd's life: the handle maps, creation through the framework's window
// procedure, subclassing, and the destruction that unbinds the object.
//
// Windows of the framework's own classes (procedure AfxWndProc) are bound to
// their object at their first message, so OnNcCreate and OnCreate already
// reach the object. Windows of other classes (controls) are subclassed by a
// creation hook as soon as they exist, before their first message, so that
// a derived control's OnCreate runs too (and may refuse the creation).
#include <cstddef>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <string>

#include "win_internal.h"

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)
IMPLEMENT_DYNAMIC(CScrollBar, CWnd)

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
  ON_WM_NCDESTROY()
  ON_WM_HELPINFO()
END_MESSAGE_MAP()

CWnd::CWnd() : m_hWnd(nullptr), m_nFlags(0), m_nIDHelp(0), m_pfnSuper(nullptr), m_hWndOwner(nullptr) {}

CWnd::~CWnd() {
  // An object destroyed with its window still alive takes the window along.
  if (m_hWnd != nullptr && FromHandlePermanent(m_hWnd) == this) {
    DestroyWindow();
  }
  if (m_hWnd != nullptr) Detach();
  _AFX_THREAD_STATE* state = afx_thread_state();
  if (state->m_pWndInit == this) state->m_pWndInit = nullptr;
}

// --- Handle maps ---------------------------------------------------------------------
CWnd* PASCAL CWnd::FromHandlePermanent(HWND hWnd) {
  if (hWnd == nullptr) return nullptr;
  CWndHandleMaps& maps = afx_handle_maps();
  if (hWnd == maps.last_permanent_hwnd_) return maps.last_permanent_wnd_;
  if (hWnd == maps.other_permanent_hwnd_) return maps.other_permanent_wnd_;
  auto it = maps.permanent_windows_.find(hWnd);
  if (it == maps.permanent_windows_.end()) return nullptr;
  maps.other_permanent_hwnd_ = maps.last_permanent_hwnd_;
  maps.other_permanent_wnd_ = maps.last_permanent_wnd_;
  maps.last_permanent_hwnd_ = hWnd;
  maps.last_permanent_wnd_ = it->second;
  return it->second;
}

CWnd* PASCAL CWnd::FromHandle(HWND hWnd) {
  if (hWnd == nullptr) return nullptr;
  CWndHandleMaps& maps = afx_handle_maps();
  auto it = maps.permanent_windows_.find(hWnd);
  if (it != maps.permanent_windows_.end()) return it->second;
  auto tmp = maps.temporary_windows_.find(hWnd);
  if (tmp != maps.temporary_windows_.end()) return tmp->second;
  CWnd* wnd = new CWnd;
  wnd->m_hWnd = hWnd;
  maps.temporary_windows_.emplace(hWnd, wnd);
  return wnd;
}

BOOL CWnd::Attach(HWND hWndNew) {
  if (hWndNew == nullptr || m_hWnd != nullptr) return FALSE;
  CWndHandleMaps& maps = afx_handle_maps();
  if (maps.permanent_windows_.count(hWndNew) != 0) return FALSE;
  maps.permanent_windows_.emplace(hWndNew, this);
  m_hWnd = hWndNew;
  return TRUE;
}

HWND CWnd::Detach() {
  HWND hWnd = m_hWnd;
  if (hWnd != nullptr) {
    CWndHandleMaps& maps = afx_handle_maps();
    auto it = maps.permanent_windows_.find(hWnd);
    if (it != maps.permanent_windows_.end() && it->second == this) {
      maps.permanent_windows_.erase(it);
      if (maps.last_permanent_hwnd_ == hWnd) {
        maps.last_permanent_hwnd_ = nullptr;
        maps.last_permanent_wnd_ = nullptr;
      }
      if (maps.other_permanent_hwnd_ == hWnd) {
        maps.other_permanent_hwnd_ = nullptr;
        maps.other_permanent_wnd_ = nullptr;
      }
    }
  }
  m_hWnd = nullptr;
  return hWnd;
}

// --- Window procedure ----------------------------------------------------------------
void afx_unbind_after_nc_destroy(CWnd* pWnd, HWND hWnd) {
  if (CWnd::FromHandlePermanent(hWnd) == pWnd) pWnd->DetachAfterNcDestroy();
}

// AfxCallWndProc with the thread's state already at hand. The message being handled is kept in
// the state for GetCurrentMessage and Default, and the one it interrupted comes back after it.
// Inline into AfxWndProc: every message to a window of the framework comes through here.
__attribute__((always_inline)) static inline LRESULT call_wnd_proc(_AFX_THREAD_STATE* state, CWnd* pWnd,
                                                                   HWND hWnd, UINT nMsg, WPARAM wParam,
                                                                   LPARAM lParam) {
  MSG& current = state->m_lastSentMsg;
  // Only what the message itself carries comes back afterwards: its time and point are read
  // afresh whenever they are asked for. Those four fields lie together at the start, and are kept
  // and given back as one block.
  static_assert(offsetof(MSG, time) == sizeof(HWND) + 2 * sizeof(WPARAM) + sizeof(LPARAM));
  unsigned char previous[offsetof(MSG, time)];
  std::memcpy(previous, &current, sizeof previous);
  current.hwnd = hWnd;
  current.message = nMsg;
  current.wParam = wParam;
  current.lParam = lParam;
  LRESULT lResult = 0;
  try {
    lResult = pWnd->WindowProc(nMsg, wParam, lParam);
  } catch (CException* e) {
    // A framework exception ends the message; a window whose creation threw
    // is not created.
    e->ReportError();
    e->Delete();
    lResult = (nMsg == WM_CREATE) ? -1 : 0;
  }
  // A handler of WM_NCDESTROY that did not pass it on still leaves the
  // object unbound, so no dead handle stays in the map.
  if (nMsg == WM_NCDESTROY) afx_unbind_after_nc_destroy(pWnd, hWnd);
  std::memcpy(&current, previous, sizeof previous);
  return lResult;
}

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  _AFX_THREAD_STATE* state = afx_thread_state();
  const CWndHandleMaps& maps = *state->m_pHandleMaps;
  CWnd* pWnd = hWnd == maps.last_permanent_hwnd_ && hWnd != nullptr ? maps.last_permanent_wnd_
                                                                    : CWnd::FromHandlePermanent(hWnd);
  if (pWnd == nullptr) {
    CWnd* init = state->m_pWndInit;
    if (init == nullptr || init->m_hWnd != nullptr) return ::DefWindowProcW(hWnd, nMsg, wParam, lParam);
    // The first message of a window being created by CreateEx binds it.
    state->m_pWndInit = nullptr;
    init->Attach(hWnd);
    init->m_pfnSuper = ::DefWindowProcW;
    init->PreSubclassWindow();
    pWnd = init;
  }
  return call_wnd_proc(state, pWnd, hWnd, nMsg, wParam, lParam);
}

LRESULT AfxCallWndProc(CWnd* pWnd, HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  return call_wnd_proc(afx_thread_state(), pWnd, hWnd, nMsg, wParam, lParam);
}

const MSG* PASCAL CWnd::GetCurrentMessage() {
  _AFX_THREAD_STATE* state = afx_thread_state();
  state->m_lastSentMsg.time = static_cast<DWORD>(::GetMessageTime());
  DWORD pos = ::GetMessagePos();
  state->m_lastSentMsg.pt.x = (short)LOWORD(pos);
  state->m_lastSentMsg.pt.y = (short)HIWORD(pos);
  return &state->m_lastSentMsg;
}

LRESULT CWnd::Default() {
  const MSG& msg = afx_thread_state()->m_lastSentMsg;
  return DefWindowProc(msg.message, msg.wParam, msg.lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // What CallWindowProcW would do, without the call into the windowing library: every message
  // the object does not handle comes through here.
  if (m_pfnSuper != nullptr) return m_pfnSuper(m_hWnd, message, wParam, lParam);
  return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

namespace {
// Whether the window's class keeps CWnd's OnWndMsg, whose answer for a message known to pass every
// map is then known here without the call.
bool keeps_base_on_wnd_msg(CWnd* pWnd) {
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
  using Handler = BOOL (*)(CWnd*, UINT, WPARAM, LPARAM, LRESULT*);
  BOOL (CWnd::*handler)(UINT, WPARAM, LPARAM, LRESULT*) = &CWnd::OnWndMsg;
  return reinterpret_cast<Handler>(pWnd->*handler) == reinterpret_cast<Handler>(&CWnd::OnWndMsg);
#pragma GCC diagnostic pop
#else
  (void)pWnd;
  return false;
#endif
}
}  // namespace

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (afx_message_passes(this, message) && keeps_base_on_wnd_msg(this))
    return DefWindowProc(message, wParam, lParam);
  LRESULT lResult = 0;
  if (!OnWndMsg(message, wParam, lParam, &lResult)) lResult = DefWindowProc(message, wParam, lParam);
  return lResult;
}

// --- Creation ---------------------------------------------------------------------------
BOOL CWnd::PreCreateWindow(CREATESTRUCTW& cs) {
  if (cs.lpszClass == nullptr) {
    afx_register_standard_classes();
    cs.lpszClass = AFX_WND;
  }
  return TRUE;
}

void CWnd::PreSubclassWindow() {}

void CWnd::PostNcDestroy() {}

BOOL CWnd::Create(LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                  CWnd* pParentWnd, UINT nID, LPVOID lpParam) {
  // Create makes child windows only.
  return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect, pParentWnd, nID, lpParam);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle,
                    const RECT& rect, CWnd* pParentWnd, UINT nID, LPVOID lpParam) {
  return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top,
                  rect.right - rect.left, rect.bottom - rect.top, afx_hwnd_of(pParentWnd),
                  reinterpret_cast<HMENU>((UINT_PTR)nID), lpParam);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, int x,
                    int y, int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam) {
  if (m_hWnd != nullptr) return FALSE;
  CREATESTRUCTW cs = {};
  cs.dwExStyle = dwExStyle;
  cs.lpszClass = lpszClassName;
  cs.lpszName = lpszWindowName;
  cs.style = static_cast<LONG>(dwStyle);
  cs.x = x;
  cs.y = y;
  cs.cx = nWidth;
  cs.cy = nHeight;
  cs.hwndParent = hWndParent;
  cs.hMenu = nIDorHMenu;
  cs.hInstance = AfxGetInstanceHandle();
  cs.lpCreateParams = lpParam;
  if (!PreCreateWindow(cs)) {
    PostNcDestroy();
    return FALSE;
  }

  // Windows of the framework's classes are bound at their first message;
  // any other class is taken over once the window exists.
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof(wc);
  bool framework_class = ::GetClassInfoExW(cs.hInstance, cs.lpszClass, &wc) && wc.lpfnWndProc == AfxWndProc;

  _AFX_THREAD_STATE* state = afx_thread_state();
  CWnd* previous_init = state->m_pWndInit;
  state->m_pWndInit = this;
  HHOOK hook = nullptr;
  if (!framework_class) hook = ::SetWindowsHookExW(WH_CBT, CreationHook, nullptr, ::GetCurrentThreadId());
  HWND hWnd = ::CreateWindowExW(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style), cs.x,
                                cs.y, cs.cx, cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
  if (hook != nullptr) ::UnhookWindowsHookEx(hook);
  if (state->m_pWndInit == this || state->m_pWndInit == nullptr) state->m_pWndInit = previous_init;
  // A failed creation has already run WM_NCDESTROY and PostNcDestroy, which
  // may have deleted this object: touch nothing of it.
  if (hWnd == nullptr) return FALSE;
  if (!framework_class) HookControl(hWnd);
  return TRUE;
}

// The first window created while a control is being created by CreateEx is
// that control: subclass it before its first message.
LRESULT CALLBACK CWnd::CreationHook(int nCode, WPARAM wParam, LPARAM lParam) {
  if (nCode == HCBT_CREATEWND) {
    _AFX_THREAD_STATE* state = afx_thread_state();
    if (CWnd* pWnd = state->m_pWndInit) {
      state->m_pWndInit = nullptr;
      pWnd->HookControl(reinterpret_cast<HWND>(wParam));
    }
  }
  return ::CallNextHookEx(nullptr, nCode, wParam, lParam);
}

void CWnd::HookControl(HWND hWnd) {
  if (FromHandlePermanent(hWnd) == this) return;
  Attach(hWnd);
  PreSubclassWindow();
  WNDPROC old_proc = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(AfxWndProc)));
  if (old_proc != AfxWndProc) m_pfnSuper = old_proc;
  if (m_pfnSuper == nullptr) m_pfnSuper = ::DefWindowProcW;
}

BOOL CWnd::SubclassWindow(HWND hWnd) {
  if (!::IsWindow(hWnd) || !Attach(hWnd)) return FALSE;
  PreSubclassWindow();
  WNDPROC old_proc = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(AfxWndProc)));
  // A window already running AfxWndProc keeps its previous default procedure.
  if (old_proc != AfxWndProc) m_pfnSuper = old_proc;
  if (m_pfnSuper == nullptr) m_pfnSuper = ::DefWindowProcW;
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
  HWND hWndControl = ::GetDlgItem(afx_hwnd_of(pParent), static_cast<int>(nID));
  if (hWndControl == nullptr) return FALSE;
  return SubclassWindow(hWndControl);
}

HWND CWnd::UnsubclassWindow() {
  if (m_hWnd == nullptr) return nullptr;
  if (m_pfnSuper != nullptr)
    ::SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
  m_pfnSuper = nullptr;
  return Detach();
}

BOOL CWnd::DestroyWindow() {
  if (m_hWnd == nullptr) return FALSE;
  HWND hWnd = m_hWnd;
  bool permanent = FromHandlePermanent(hWnd) == this;
  BOOL result = ::DestroyWindow(hWnd);
  // A window that is not bound (a temporary object) keeps no dead handle.
  if (!permanent && result) m_hWnd = nullptr;
  return result;
}

void CWnd::OnNcDestroy() {
  // The main window going away ends the thread's message loop.
  CWinThread* thread = AfxGetThread();
  if (thread != nullptr) {
    if (thread->m_pMainWnd == this) {
      thread->m_pMainWnd = nullptr;
      ::PostQuitMessage(0);
    }
    if (thread->m_pActiveWnd == this) thread->m_pActiveWnd = nullptr;
  }
  Default();
  DetachAfterNcDestroy();
}

void CWnd::DetachAfterNcDestroy() {
  if (m_hWnd != nullptr && m_pfnSuper != nullptr &&
      reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(m_hWnd, GWLP_WNDPROC)) == AfxWndProc) {
    ::SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
  }
  Detach();
  PostNcDestroy();
}

// --- Window classes ------------------------------------------------------------------------
static bool register_class(LPCWSTR name, UINT style, HCURSOR cursor, HBRUSH background, HICON icon) {
  WNDCLASSEXW existing = {};
  existing.cbSize = sizeof(existing);
  if (::GetClassInfoExW(AfxGetInstanceHandle(), name, &existing)) return true;
  WNDCLASSW wc = {};
  wc.style = style;
  wc.lpfnWndProc = AfxWndProc;
  wc.hInstance = AfxGetInstanceHandle();
  wc.hCursor = cursor;
  wc.hbrBackground = background;
  wc.hIcon = icon;
  wc.lpszClassName = name;
  return ::RegisterClassW(&wc) != 0;
}

void afx_register_standard_classes() {
  HCURSOR arrow = ::LoadCursorW(nullptr, IDC_ARROW);
  register_class(AFX_WND, CS_DBLCLKS, arrow, nullptr, nullptr);
  register_class(AFX_WNDFRAMEORVIEW, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, arrow,
                 reinterpret_cast<HBRUSH>((UINT_PTR)(COLOR_WINDOW + 1)), nullptr);
  register_class(AFX_WNDCONTROLBAR, 0, arrow, reinterpret_cast<HBRUSH>((UINT_PTR)(COLOR_BTNFACE + 1)),
                 nullptr);
}

BOOL AFXAPI AfxEndDeferRegisterClass() {
  afx_register_standard_classes();
  return TRUE;
}

LPCWSTR AFXAPI AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon) {
  // One class per combination, named after it; the names live as long as
  // the process.
  static std::mutex lock;
  static std::unordered_map<std::wstring, std::wstring> names;
  std::lock_guard<std::mutex> guard(lock);
  wchar_t buffer[96];
  swprintf(buffer, 96, L"Afx:%p:%x:%p:%p:%p", static_cast<void*>(AfxGetInstanceHandle()), nClassStyle,
           static_cast<void*>(hCursor), static_cast<void*>(hbrBackground), static_cast<void*>(hIcon));
  auto it = names.find(buffer);
  if (it == names.end()) it = names.emplace(buffer, buffer).first;
  if (!register_class(it->second.c_str(), nClassStyle, hCursor, hbrBackground, hIcon)) return nullptr;
  return it->second.c_str();
}
