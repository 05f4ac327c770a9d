// The frame window: its message bar and prompts, the layout of its bars and
// its view, the command routing through the active view, accelerators, and
// the wait cursor over its windows.
#include "afxext.h"
#include "win_internal.h"

// Accelerator translation, bound when the windowing system offers it.
extern "C" int WINAPI TranslateAcceleratorW(HWND hWnd, HACCEL hAccTable, LPMSG lpMsg);
#pragma weak TranslateAcceleratorW

#ifndef MF_POPUP
#define MF_POPUP 0x00000010L
#define MF_SEPARATOR 0x00000800L
#endif

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

const CRect CFrameWnd::rectDefault(CW_USEDEFAULT, CW_USEDEFAULT, 0, 0);

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
  ON_MESSAGE(WM_SETMESSAGESTRING, OnSetMessageString)
  ON_MESSAGE(WM_POPMESSAGESTRING, OnPopMessageString)
  ON_WM_MENUSELECT()
  ON_WM_INITMENUPOPUP()
  ON_WM_ENTERIDLE()
  ON_WM_SIZE()
  ON_WM_SETCURSOR()
  ON_WM_SETFOCUS()
  ON_WM_DESTROY()
  ON_WM_CLOSE()
  ON_COMMAND(ID_CONTEXT_HELP, OnContextHelp)
  ON_MESSAGE(WM_HELPHITTEST, OnHelpHitTest)
END_MESSAGE_MAP()

CFrameWnd::CFrameWnd()
    : m_hAccelTable(nullptr),
      m_nIDTracking(0),
      m_nIDLastMessage(0),
      m_bAutoMenuEnable(TRUE),
      m_bHelpMode(FALSE),
      m_pViewActive(nullptr) {}

CFrameWnd::~CFrameWnd() {
  _AFX_THREAD_STATE* state = afx_thread_state();
  if (state->m_pRoutingFrame == this) state->m_pRoutingFrame = nullptr;
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCTW& cs) {
  if (cs.lpszClass == nullptr) {
    afx_register_standard_classes();
    cs.lpszClass = AFX_WNDFRAMEORVIEW;
  }
  return TRUE;
}

BOOL CFrameWnd::Create(LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                       CWnd* pParentWnd, LPCWSTR /*lpszMenuName*/, DWORD dwExStyle, void* pContext) {
  // The default rectangle lets the windowing system place and size the frame.
  int x = rect.left, y = rect.top, cx = rect.right - rect.left, cy = rect.bottom - rect.top;
  if (rect.left == CW_USEDEFAULT) x = y = cx = cy = CW_USEDEFAULT;
  return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, x, y, cx, cy, afx_hwnd_of(pParentWnd),
                  nullptr, pContext);
}

void CFrameWnd::PostNcDestroy() {
  delete this;
}

// --- Message bar -------------------------------------------------------------------------------
CWnd* CFrameWnd::GetMessageBar() {
  return CWnd::FromHandle(::GetDlgItem(m_hWnd, AFX_IDW_STATUS_BAR));
}

static void set_bar_text(CWnd* pMessageBar, LPCWSTR lpszText) {
  if (lpszText == nullptr) lpszText = L"";
  if (pMessageBar->IsKindOf(RUNTIME_CLASS(CStatusBar))) {
    static_cast<CStatusBar*>(pMessageBar)->SetPaneText(0, lpszText);
  } else {
    // A plain status control: its first part is the message pane.
    pMessageBar->SendMessage(SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(lpszText));
  }
}

void CFrameWnd::SetMessageText(LPCWSTR lpszText) {
  SendMessage(WM_SETMESSAGESTRING, 0, reinterpret_cast<LPARAM>(lpszText));
}

void CFrameWnd::SetMessageText(UINT nID) {
  SendMessage(WM_SETMESSAGESTRING, nID, 0);
}

void CFrameWnd::GetMessageString(UINT nID, CString& rMessage) const {
  CString text;
  rMessage.Empty();
  if (nID == 0 || !text.LoadString(nID)) return;
  // A command's string holds its prompt, then '\n' and its tooltip.
  int newline = text.Find(L'\n');
  rMessage = newline >= 0 ? text.Left(newline) : text;
}

LRESULT CFrameWnd::OnSetMessageString(WPARAM wParam, LPARAM lParam) {
  UINT nIDLast = m_nIDLastMessage;
  m_nFlags &= ~WF_NOPOPMSG;
  CWnd* pMessageBar = GetMessageBar();
  if (pMessageBar != nullptr) {
    CString message;
    LPCWSTR lpsz = nullptr;
    if (lParam != 0) {
      lpsz = reinterpret_cast<LPCWSTR>(lParam);
    } else if (wParam != 0) {
      GetMessageString(static_cast<UINT>(wParam), message);
      lpsz = message.GetString();
    }
    set_bar_text(pMessageBar, lpsz);
  }
  m_nIDLastMessage = static_cast<UINT>(wParam);
  m_nIDTracking = static_cast<UINT>(wParam);
  _AFX_THREAD_STATE* state = AfxGetThreadState();
  state->m_nIDLastMessage = m_nIDLastMessage;
  state->m_nIDTracking = m_nIDTracking;
  return nIDLast;
}

LRESULT CFrameWnd::OnPopMessageString(WPARAM wParam, LPARAM lParam) {
  // A prompt someone placed on purpose stays until the next one.
  if (m_nFlags & WF_NOPOPMSG) return 0;
  return SendMessage(WM_SETMESSAGESTRING, wParam, lParam);
}

void CFrameWnd::OnMenuSelect(UINT nItemID, UINT nFlags, HMENU hSysMenu) {
  CFrameWnd* pFrame = GetTopLevelFrame();
  if (pFrame == nullptr) pFrame = this;
  _AFX_THREAD_STATE* state = AfxGetThreadState();
  if (nFlags == 0xFFFF && hSysMenu == nullptr) {
    // The menu closed: back to the idle prompt, nothing tracked any more.
    state->m_hTrackingWindow = nullptr;
    state->m_hTrackingMenu = nullptr;
    m_nIDTracking = AFX_IDS_IDLEMESSAGE;
    pFrame->m_nIDTracking = m_nIDTracking;
    state->m_nIDTracking = m_nIDTracking;
    pFrame->SendMessage(WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE);
    return;
  }
  // The menu holding the highlighted entry is the one being tracked.
  state->m_hTrackingWindow = m_hWnd;
  state->m_hTrackingMenu = hSysMenu;
  if (nItemID == 0 || (nFlags & (MF_SEPARATOR | MF_POPUP))) {
    m_nIDTracking = 0;
  } else if (nItemID >= 0xF000 && nItemID < 0xF1F0) {
    // System commands have their prompts at the same ids moved into the
    // framework's string range.
    m_nIDTracking = ((nItemID - 0xF000) >> 4) + 0xEF00;
  } else {
    m_nIDTracking = nItemID;
  }
  pFrame->m_nIDTracking = m_nIDTracking;
  state->m_nIDTracking = m_nIDTracking;
  if (pFrame->m_nIDTracking != pFrame->m_nIDLastMessage) pFrame->SetMessageText(pFrame->m_nIDTracking);
}

void CFrameWnd::OnInitMenuPopup(CMenu* pPopupMenu, UINT /*nIndex*/, BOOL bSysMenu) {
  // The system menu's entries belong to the windowing system.
  if (bSysMenu || pPopupMenu == nullptr || !::IsMenu(pPopupMenu->m_hMenu)) return;
  HMENU hMenu = pPopupMenu->m_hMenu;
  CCmdUI state;
  state.m_pMenu = pPopupMenu;
  state.m_nIndexMax = static_cast<UINT>(::GetMenuItemCount(hMenu));
  for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
    state.m_nID = ::GetMenuItemID(hMenu, static_cast<int>(state.m_nIndex));
    if (state.m_nID == 0) continue;  // separator
    state.m_pSubMenu = nullptr;
    bool auto_disable = m_bAutoMenuEnable && state.m_nID < 0xF000;
    if (state.m_nID == static_cast<UINT>(-1)) {
      // A sub-menu entry is asked for by its first command; its handler
      // may rebuild it but cannot disable the entry.
      HMENU hSub = ::GetSubMenu(hMenu, static_cast<int>(state.m_nIndex));
      state.m_pSubMenu = CMenu::FromHandle(hSub);
      state.m_nID = hSub != nullptr ? ::GetMenuItemID(hSub, 0) : 0;
      if (state.m_nID == 0 || state.m_nID == static_cast<UINT>(-1)) continue;
      auto_disable = false;
    }
    state.DoUpdate(this, auto_disable);
    // A handler that took entries out of the pop-up: go on after its own
    // entry, or with what now stands where its entry was.
    UINT count = static_cast<UINT>(::GetMenuItemCount(hMenu));
    if (count < state.m_nIndexMax) {
      UINT removed = state.m_nIndexMax - count;
      UINT from = state.m_nIndex >= removed ? state.m_nIndex - removed : 0;
      UINT found = count;
      for (UINT i = from; i < count && i <= state.m_nIndex; ++i) {
        HMENU hSub = ::GetSubMenu(hMenu, static_cast<int>(i));
        UINT id = hSub != nullptr ? ::GetMenuItemID(hSub, 0) : ::GetMenuItemID(hMenu, static_cast<int>(i));
        if (id == state.m_nID) found = i;
      }
      if (found < count) {
        state.m_nIndex = found;
      } else {
        UINT next = state.m_nIndex < count ? state.m_nIndex : count;
        state.m_nIndex = next - 1;  // wraps below zero on purpose: the loop steps to `next`
      }
    }
    state.m_nIndexMax = count;
  }
}

BOOL CFrameWnd::LoadAccelTable(LPCWSTR lpszResourceName) {
  // A frame keeps the first table it was given.
  if (m_hAccelTable != nullptr || lpszResourceName == nullptr) return FALSE;
  HINSTANCE hInst = AfxFindResourceHandle(lpszResourceName, RT_ACCELERATOR);
  m_hAccelTable = ::LoadAcceleratorsW(hInst, lpszResourceName);
  return m_hAccelTable != nullptr;
}

void CFrameWnd::OnEnterIdle(UINT nWhy, CWnd* /*pWho*/) {
  Default();
  // While a menu is open, the prompt of the highlighted entry is shown once.
  if (nWhy == MSGF_MENU && m_nIDTracking != m_nIDLastMessage) SetMessageText(m_nIDTracking);
}

// --- Views and layout ------------------------------------------------------------------------------
void CFrameWnd::SetActiveView(CWnd* pViewNew, BOOL bNotify) {
  CWnd* pViewOld = m_pViewActive;
  if (pViewNew == pViewOld) return;
  m_pViewActive = pViewNew;
  // Views hear of the change: the old one first, then the new one.
  CView* pOld = DYNAMIC_DOWNCAST(CView, pViewOld);
  CView* pNew = DYNAMIC_DOWNCAST(CView, pViewNew);
  if (bNotify && pOld != nullptr && ::IsWindow(pOld->m_hWnd)) pOld->OnActivateView(FALSE, pNew, pOld);
  if (bNotify && pNew != nullptr && m_pViewActive == pViewNew) pNew->OnActivateView(TRUE, pNew, pOld);
}

void CFrameWnd::InitialUpdateFrame(void* /*pDoc*/, BOOL bMakeVisible) {
  RecalcLayout();
  if (bMakeVisible) {
    ShowWindow(SW_SHOW);
    UpdateWindow();
  }
}

void CFrameWnd::RecalcLayout(BOOL /*bNotify*/) {
  if (m_hWnd == nullptr) return;
  CRect client;
  GetClientRect(&client);
  // Bars take their heights from the edges, in child order; the pane gets the rest.
  for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child != nullptr;
       child = ::GetWindow(child, GW_HWNDNEXT)) {
    CWnd* pWnd = CWnd::FromHandlePermanent(child);
    // A bar hidden on purpose takes no room; the frame itself may not be shown yet.
    if (pWnd == nullptr || !pWnd->IsKindOf(RUNTIME_CLASS(CControlBar)) || !(pWnd->GetStyle() & WS_VISIBLE))
      continue;
    CControlBar* bar = static_cast<CControlBar*>(pWnd);
    int height = bar->GetBarHeight();
    if (bar->GetBarStyle() & CBRS_ALIGN_TOP) {
      bar->MoveWindow(client.left, client.top, client.Width(), height);
      client.top += height;
    } else {
      bar->MoveWindow(client.left, client.bottom - height, client.Width(), height);
      client.bottom -= height;
    }
  }
  if (client.bottom < client.top) client.bottom = client.top;
  HWND pane = ::GetDlgItem(m_hWnd, AFX_IDW_PANE_FIRST);
  if (pane == nullptr && m_pViewActive != nullptr && ::GetParent(m_pViewActive->m_hWnd) == m_hWnd)
    pane = m_pViewActive->m_hWnd;
  if (pane != nullptr) ::MoveWindow(pane, client.left, client.top, client.Width(), client.Height(), TRUE);
}

void CFrameWnd::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  if (nType != SIZE_MINIMIZED) RecalcLayout();
}

// --- Routing ----------------------------------------------------------------------------------------
BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // The routing frame stays this frame for the whole walk, so that handlers
  // asking for the main window find it.
  _AFX_THREAD_STATE* state = afx_thread_state();
  CFrameWnd* previous = state->m_pRoutingFrame;
  state->m_pRoutingFrame = this;
  struct Restore {
    _AFX_THREAD_STATE* state;
    CFrameWnd* previous;
    ~Restore() { state->m_pRoutingFrame = previous; }
  } restore{state, previous};

  CWnd* pView = GetActiveView();
  if (pView != nullptr && pView != this && pView->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  CWinApp* app = AfxGetApp();
  if (app != nullptr && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return FALSE;
}

BOOL CFrameWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  // Commands from a menu or accelerator clear the prompt being tracked.
  if (lParam == 0) m_nIDTracking = 0;
  return CWnd::OnCommand(wParam, lParam);
}

BOOL CFrameWnd::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST) {
    HACCEL hAccel = GetDefaultAccelerator();
    if (hAccel != nullptr && TranslateAcceleratorW != nullptr && TranslateAcceleratorW(m_hWnd, hAccel, pMsg))
      return TRUE;
  }
  return CWnd::PreTranslateMessage(pMsg);
}

// --- Other messages ----------------------------------------------------------------------------------
BOOL CFrameWnd::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) {
  if (m_bHelpMode) {
    ::SetCursor(::LoadCursorW(nullptr, IDC_HELP));
    return TRUE;
  }
  // While the application waits, its frames show the wait cursor.
  CWinApp* app = AfxGetApp();
  if (app != nullptr && app->m_nWaitCursorCount > 0) {
    app->DoWaitCursor(0);
    return TRUE;
  }
  return CWnd::OnSetCursor(pWnd, nHitTest, message);
}

void CFrameWnd::OnSetFocus(CWnd* pOldWnd) {
  // The view takes the focus given to the frame.
  if (m_pViewActive != nullptr && ::IsWindow(m_pViewActive->m_hWnd)) {
    m_pViewActive->SetFocus();
    return;
  }
  CWnd::OnSetFocus(pOldWnd);
}

void CFrameWnd::OnDestroy() {
  m_pViewActive = nullptr;
  CWnd::OnDestroy();
}

void CFrameWnd::OnClose() {
  DestroyWindow();
}

// --- Help mode ------------------------------------------------------------------------------------

namespace {

// The help context of a screen point: the window under it, then its parents while they answer 0.
DWORD_PTR help_context_at(POINT screen) {
  for (HWND hWnd = ::WindowFromPoint(screen); hWnd != nullptr;
       hWnd = (::GetWindowLongW(hWnd, GWL_STYLE) & WS_CHILD) ? ::GetParent(hWnd) : nullptr) {
    POINT client = screen;
    ::ScreenToClient(hWnd, &client);
    const LRESULT context = ::SendMessageW(hWnd, WM_HELPHITTEST, 0, MAKELPARAM(client.x, client.y));
    if (context != 0) return static_cast<DWORD_PTR>(context);
  }
  return 0;
}

}  // namespace

LRESULT CFrameWnd::OnHelpHitTest(WPARAM, LPARAM) {
  return m_nIDHelp != 0 ? static_cast<LRESULT>(HID_BASE_RESOURCE + m_nIDHelp) : 0;
}

void CFrameWnd::OnContextHelp() {
  if (m_bHelpMode || !::IsWindow(m_hWnd)) return;
  const HWND hFrame = m_hWnd;
  const HCURSOR hHelp = ::LoadCursorW(nullptr, IDC_HELP);
  m_bHelpMode = TRUE;
  ::SetCapture(hFrame);
  ::SetCursor(hHelp);
  SetMessageText(AFX_IDS_HELPMODEMESSAGE);

  // The loop owns the mouse and the keyboard; everything else (painting, timers, posted work) is
  // dispatched as usual. The press chooses; its release is awaited so that it reaches no window.
  bool chosen = false;
  DWORD_PTR context = 0;
  MSG msg;
  for (bool done = false; !done;) {
    if (!::IsWindow(hFrame) || ::GetCapture() != hFrame) break;
    if (!::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::WaitMessage();
      continue;
    }
    switch (msg.message) {
      case WM_QUIT:
        ::PostQuitMessage(static_cast<int>(msg.wParam));
        done = true;
        break;
      case WM_EXITHELPMODE:
        done = true;
        break;
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK:
      case WM_NCLBUTTONDOWN:
      case WM_NCLBUTTONDBLCLK:
        if (!chosen) {
          chosen = true;
          context = help_context_at(msg.pt);
        }
        break;
      case WM_LBUTTONUP:
      case WM_NCLBUTTONUP:
        done = chosen;
        break;
      case WM_RBUTTONDOWN:
      case WM_MBUTTONDOWN:
      case WM_NCRBUTTONDOWN:
      case WM_NCMBUTTONDOWN:
        done = true;
        break;
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN:
        done = msg.wParam == VK_ESCAPE;
        break;
      case WM_MOUSEMOVE:
      case WM_NCMOUSEMOVE:
        ::SetCursor(hHelp);
        break;
      default:
        if ((msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) ||
            (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST))
          break;  // other keys and buttons do nothing in help mode
        ::DispatchMessageW(&msg);
        break;
    }
  }

  if (::IsWindow(hFrame)) {
    if (::GetCapture() == hFrame) ::ReleaseCapture();
    m_bHelpMode = FALSE;
    SetMessageText(AFX_IDS_IDLEMESSAGE);
  }
  ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
  if (chosen && context != 0) {
    if (CWinApp* app = AfxGetApp())
      app->WinHelp(context, HELP_CONTEXT);
    else
      ::WinHelpW(hFrame, nullptr, HELP_CONTEXT, context);
  }
}
