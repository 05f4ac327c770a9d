// The framework's window classes: command targets and their message maps,
// command-update objects, windows (CWnd) with their handle maps, the thread
// and application objects with the message pump, and the frame window.
//
// A CWnd is bound to its window handle in the thread's permanent map from
// Attach until WM_NCDESTROY. FromHandle also answers for windows that have no
// C++ object: it makes a temporary CWnd, which lives until the next idle time
// of the thread and must not be kept.
//
// Known gaps: menu entries of a command-update object (m_pMenu set) cannot be
// changed while the windowing system has no menu API; accelerator tables are
// kept in CFrameWnd::m_hAccelTable but translated only where the system
// offers TranslateAcceleratorW.
#pragma once

#include <bit>

#include "afx.h"
#include "afxtypes_.h"
#if __has_include(<oaidl.h>)
#include <oaidl.h>
#define WEX_FRAMEWORK_ACCESSIBILITY 1
#ifndef CHILDID_SELF
#define CHILDID_SELF 0
#endif
#endif

class CCmdTarget;
class CCmdUI;
class CWnd;
class CDC;
class CMenu;
class CScrollBar;
class CFrameWnd;
class CWinThread;
class CWinApp;
class CStatusBar;
class CDataExchange;
struct IUnknown;
struct IDispatch;
typedef IDispatch* LPDISPATCH;
struct AFX_DISPMAP;
struct AFX_INTERFACEMAP;
namespace standin {
class CmdTargetDispatch;
}

// ---------------------------------------------------------------------------
// Framework messages, ids and flags
// ---------------------------------------------------------------------------
#define WM_REFLECT_BASE 0xBC00
#ifndef WM_CTLCOLOR
#define WM_CTLCOLOR 0x0019
#endif
#define WM_SETMESSAGESTRING 0x0362  // wParam string id, or lParam the text itself
#define WM_IDLEUPDATECMDUI 0x0363   // wParam: disable items that have no handler
#define WM_INITIALUPDATE 0x0364
#define WM_COMMANDHELP 0x0365
#define WM_HELPHITTEST 0x0366
#define WM_EXITHELPMODE 0x0367
#define WM_RECALCPARENT 0x0368
#define WM_SIZEPARENT 0x0361
#define WM_POPMESSAGESTRING 0x0375

#ifndef CTLCOLOR_MSGBOX
#define CTLCOLOR_MSGBOX 0
#define CTLCOLOR_EDIT 1
#define CTLCOLOR_LISTBOX 2
#define CTLCOLOR_BTN 3
#define CTLCOLOR_DLG 4
#define CTLCOLOR_SCROLLBAR 5
#define CTLCOLOR_STATIC 6
#endif

// Control notification codes used by the entry macros.
#ifndef BN_CLICKED
#define BN_CLICKED 0
#define BN_DOUBLECLICKED 5
#endif
#ifndef EN_CHANGE
#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
#endif
#ifndef LBN_SELCHANGE
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2
#endif
#ifndef BM_SETCHECK
#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#endif

// Command codes of OnCmdMsg.
#define CN_COMMAND 0
#define CN_UPDATE_COMMAND_UI ((UINT)(-1))

// Standard ids.
#define AFX_IDS_IDLEMESSAGE 0xE001
#define AFX_IDS_HELPMODEMESSAGE 0xE002
#define ID_HELP 0xE146
#define ID_HELP_INDEX 0xE142
#define ID_CONTEXT_HELP 0xE145
#define ID_DEFAULT_HELP 0xE147
// Help contexts that windows without their own answer in help mode: a frame or a dialog gives its
// help id (the resource it was made from) added to this base.
#define HID_BASE_RESOURCE 0x00020000UL
#define ID_SEPARATOR 0
#define ID_INDICATOR_CAPS 0xE700
#define ID_INDICATOR_NUM 0xE701
#define ID_INDICATOR_SCRL 0xE702
#define AFX_IDW_CONTROLBAR_FIRST 0xE800
#define AFX_IDW_STATUS_BAR 0xE801
#define AFX_IDW_PANE_FIRST 0xE900
#define AFX_IDW_PANE_LAST 0xE9FF

// CWnd::m_nFlags.
#define WF_TOOLTIPS 0x0001
#define WF_TEMPHIDE 0x0002
#define WF_STAYDISABLED 0x0004
#define WF_MODALLOOP 0x0008
#define WF_CONTINUEMODAL 0x0010
#define WF_OLECTLCONTAINER 0x0100
#define WF_TRACKINGTOOLTIPS 0x0400
#define WF_NOPOPMSG 0x0040  // the message bar keeps its text when a menu closes

// Window classes the framework registers (procedure AfxWndProc).
#define AFX_WND L"AfxWnd"
#define AFX_WNDFRAMEORVIEW L"AfxFrameOrView"
#define AFX_WNDCONTROLBAR L"AfxControlBar"

#define afx_msg

// Callers of the framework may ask a null object for its handle
// (pWnd->GetSafeHwnd()); the test is hidden from the optimiser, which would
// otherwise assume that this is never null.
inline bool AfxIsNullObject(const void* p) {
  UINT_PTR v = reinterpret_cast<UINT_PTR>(p);
  __asm__("" : "+r"(v));
  return v == 0;
}

// ---------------------------------------------------------------------------
// Message maps
// ---------------------------------------------------------------------------
typedef void (CCmdTarget::*AFX_PMSG)();

// Converts between the member-pointer types of handlers. Handlers are stored
// as AFX_PMSG and converted back to their checked type before the call; the
// bits travel unchanged, so the round trip restores the original pointer.
template <typename To, typename From>
inline To AfxPmsgCast(From pfn) {
  static_assert(sizeof(To) == sizeof(From), "handler pointers have one size");
  return std::bit_cast<To>(pfn);
}

struct AFX_MSGMAP_ENTRY {
  UINT nMessage;  // window message, WM_COMMAND, WM_NOTIFY or a reflected one
  UINT nCode;     // control or notification code, CN_COMMAND or CN_UPDATE_COMMAND_UI
  UINT nID;       // first control or command id (0 for window messages)
  UINT nLastID;   // last id of a range
  UINT_PTR nSig;  // AfxSig_... : how to call pfn
  AFX_PMSG pfn;
  const UINT* pnRegisteredMessage;  // ON_REGISTERED_MESSAGE: the variable holding the number
};

struct AFX_MSGMAP {
  const AFX_MSGMAP*(PASCAL* pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

#include "afxmsg_.h"

#define DECLARE_MESSAGE_MAP()                          \
 protected:                                            \
  static const AFX_MSGMAP* PASCAL GetThisMessageMap(); \
  const AFX_MSGMAP* GetMessageMap() const override;

#define AFX_BEGIN_MESSAGE_MAP_BODY(theClass, baseClass)    \
  const AFX_MSGMAP* theClass::GetMessageMap() const {      \
    return GetThisMessageMap();                            \
  }                                                        \
  const AFX_MSGMAP* PASCAL theClass::GetThisMessageMap() { \
    using ThisClass [[maybe_unused]] = theClass;           \
    using TheBaseClass [[maybe_unused]] = baseClass;       \
    static const AFX_MSGMAP_ENTRY _messageEntries[] = {
#define BEGIN_MESSAGE_MAP(theClass, baseClass) AFX_BEGIN_MESSAGE_MAP_BODY(theClass, baseClass)
#define BEGIN_TEMPLATE_MESSAGE_MAP(theClass, type_name, baseClass) \
  template <typename type_name>                                    \
  AFX_BEGIN_MESSAGE_MAP_BODY(theClass<type_name>, baseClass)
#define END_MESSAGE_MAP()                                                                       \
  { 0, 0, 0, 0, AfxSig_end, (AFX_PMSG)0, nullptr }                                              \
  }                                                                                             \
  ;                                                                                             \
  static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
  return &messageMap;                                                                           \
  }

// What OnCmdMsg fills in when asked whether a target handles a command
// without running it.
struct AFX_CMDHANDLERINFO {
  CCmdTarget* pTarget;
  AFX_PMSG pmf;
};

// The parameters of a WM_NOTIFY on its way through OnCmdMsg (its pExtra).
struct AFX_NOTIFY {
  LRESULT* pResult;
  NMHDR* pNMHDR;
};

// ---------------------------------------------------------------------------
// CCmdTarget
// ---------------------------------------------------------------------------
class CCmdTarget : public CObject {
  DECLARE_DYNAMIC(CCmdTarget)
 public:
  CCmdTarget();
  ~CCmdTarget() override;

  // Routes a command, a command update or a notification through this
  // object's message map, most derived class first. With pHandlerInfo set,
  // only reports the handler found.
  virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

  // Automation: the object counts its external references and calls
  // OnFinalRelease when the last one goes (by default it deletes itself).
  // Once enabled, the object answers clients through an IDispatch whose
  // members are those of its dispatch map (afxdisp.h).
  void EnableAutomation();
  BOOL IsAutomationEnabled() const { return m_bAutomationEnabled; }
  DWORD ExternalAddRef();
  DWORD ExternalRelease();
  // The interfaces of the interface maps, then IDispatch once automation is
  // enabled; IUnknown is the first of them. The result is an HRESULT.
  DWORD ExternalQueryInterface(const void* iid, void** ppvObj);
  // The same search without a reference added; null when there is none.
  IUnknown* GetInterface(const void* iid);
  virtual void OnFinalRelease();
  // The object's IDispatch, AddRef'd when bAddRef; null until automation is
  // enabled (or without the component runtime).
  LPDISPATCH GetIDispatch(BOOL bAddRef);
  // The command target behind an IDispatch that GetIDispatch gave out; null
  // for any other.
  static CCmdTarget* PASCAL FromIDispatch(LPDISPATCH lpDispatch);
  // Placeholders for a dispatch map's read-only or write-only properties.
  void GetNotSupported() {}
  void SetNotSupported() {}
  LONG m_dwRef;

  // The wait cursor of the application: nested Begin/End pairs.
  void BeginWaitCursor();
  void EndWaitCursor();
  void RestoreWaitCursor();

 protected:
  static const AFX_MSGMAP* PASCAL GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;

  // Calls one handler found for a command or notification.
  static BOOL PASCAL DispatchCmdMsg(CCmdTarget* pTarget, UINT nID, int nCode, AFX_PMSG pfn, void* pExtra,
                                    UINT_PTR nSig, AFX_CMDHANDLERINFO* pHandlerInfo);

 public:
  // The members automation clients see, most derived class first.
  static const AFX_DISPMAP* PASCAL GetThisDispatchMap();
  virtual const AFX_DISPMAP* GetDispatchMap() const;
  // The interfaces the object implements itself, most derived class first.
  static const AFX_INTERFACEMAP* PASCAL GetThisInterfaceMap();
  virtual const AFX_INTERFACEMAP* GetInterfaceMap() const;

 private:
  BOOL m_bAutomationEnabled;
  standin::CmdTargetDispatch* dispatch_;  // the IDispatch given to clients, made by EnableAutomation
};

// ---------------------------------------------------------------------------
// CCmdUI: one user-interface item (menu entry, control, status pane) asked
// to show whether its command is enabled, checked, and its text.
// ---------------------------------------------------------------------------
class CCmdUI {
 public:
  CCmdUI();
  virtual ~CCmdUI() = default;

  UINT m_nID;
  UINT m_nIndex;      // position of the item in its menu or bar
  CMenu* m_pMenu;     // the menu of a menu entry, else null
  CMenu* m_pSubMenu;  // the pop-up of a pop-up entry, else null
  CWnd* m_pOther;     // the window of a control or bar item, else null
  CMenu* m_pParentMenu;
  UINT m_nIndexMax;
  BOOL m_bEnableChanged;    // an update handler called Enable
  BOOL m_bContinueRouting;  // the handler asked that the next target be asked too

  virtual void Enable(BOOL bOn = TRUE);
  virtual void SetCheck(int nCheck = 1);
  virtual void SetRadio(BOOL bOn = TRUE);
  virtual void SetText(LPCWSTR lpszText);
  void ContinueRouting() { m_bContinueRouting = TRUE; }

  // Asks pTarget's routing for the item's state. With bDisableIfNoHndler,
  // an item whose command nobody handles is disabled. TRUE when an update
  // handler answered.
  BOOL DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);
};

// ---------------------------------------------------------------------------
// Thread state
// ---------------------------------------------------------------------------
struct CWndHandleMaps;

// The framework's per-thread record.
class _AFX_THREAD_STATE {
 public:
  _AFX_THREAD_STATE();
  ~_AFX_THREAD_STATE();
  _AFX_THREAD_STATE(const _AFX_THREAD_STATE&) = delete;
  _AFX_THREAD_STATE& operator=(const _AFX_THREAD_STATE&) = delete;

  CWinThread* m_pCurrentWinThread;
  CWnd* m_pWndInit;             // object being created: attached at its window's first message
  MSG m_lastSentMsg;            // the message being handled by AfxWndProc
  MSG m_msgCur;                 // the message being pumped
  HWND m_hTrackingWindow;       // window owning the pop-up menu being tracked
  HMENU m_hTrackingMenu;        // pop-up menu being tracked by the framework
  int m_nLastHit;               // last hit-test result of the tool under the mouse
  UINT m_nIDTracking;           // command whose prompt a frame is tracking in its menus
  UINT m_nIDLastMessage;        // prompt id a frame's message bar shows last
  CFrameWnd* m_pRoutingFrame;   // frame that commands are routed through while set
  HWND m_hLockoutNotifyWindow;  // window whose control notifications are ignored
  int m_nTempMapLock;           // temporary objects are freed at idle only while 0
  CWndHandleMaps* m_pHandleMaps;
};
typedef _AFX_THREAD_STATE AFX_THREAD_STATE;

_AFX_THREAD_STATE* AFXAPI AfxGetThreadState();

// ---------------------------------------------------------------------------
// CMenu
// ---------------------------------------------------------------------------
// A menu handle and the windowing system's menu calls on it. An object that
// attached a handle owns it: destroying the object destroys the menu. FromHandle
// gives the object attached to a handle on this thread, or a temporary one
// (freed at idle) that never destroys the menu.
class CMenu : public CObject {
  DECLARE_DYNAMIC(CMenu)
 public:
  CMenu() : m_hMenu(nullptr) {}
  ~CMenu() override;
  HMENU m_hMenu;
  HMENU GetSafeHmenu() const { return AfxIsNullObject(this) ? nullptr : m_hMenu; }
  operator HMENU() const { return GetSafeHmenu(); }
  bool operator==(const CMenu& menu) const { return m_hMenu == menu.m_hMenu; }
  bool operator!=(const CMenu& menu) const { return m_hMenu != menu.m_hMenu; }

  // --- handle maps -----------------------------------------------------------
  // Several objects may wrap one handle; the latest attached one answers
  // FromHandlePermanent until it lets go.
  BOOL Attach(HMENU hMenu);
  HMENU Detach();
  static CMenu* PASCAL FromHandle(HMENU hMenu);
  static CMenu* PASCAL FromHandlePermanent(HMENU hMenu);
  static void PASCAL DeleteTempMap();

  // --- creation --------------------------------------------------------------
  BOOL CreateMenu();
  BOOL CreatePopupMenu();
  // The resource is looked up along the resource chain (application first).
  BOOL LoadMenu(LPCWSTR lpszResourceName);
  BOOL LoadMenu(UINT nIDResource);
  BOOL LoadMenuIndirect(const void* lpMenuTemplate);
  BOOL DestroyMenu();

  // --- items -----------------------------------------------------------------
  BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0, LPCWSTR lpszNewItem = nullptr);
  BOOL InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0, LPCWSTR lpszNewItem = nullptr);
  BOOL ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0, LPCWSTR lpszNewItem = nullptr);
  BOOL RemoveMenu(UINT nPosition, UINT nFlags);
  BOOL DeleteMenu(UINT nPosition, UINT nFlags);
  UINT GetMenuItemCount() const;  // (UINT)-1 for an invalid menu
  UINT GetMenuItemID(int nPos) const;
  UINT GetMenuState(UINT nID, UINT nFlags) const;
  int GetMenuString(UINT nIDItem, LPWSTR lpString, int nMaxCount, UINT nFlags) const;
  int GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const;
  BOOL GetMenuItemInfo(UINT uItem, LPMENUITEMINFOW lpMenuItemInfo, BOOL fByPos = FALSE);
  BOOL SetMenuItemInfo(UINT uItem, LPMENUITEMINFOW lpMenuItemInfo, BOOL fByPos = FALSE);
  CMenu* GetSubMenu(int nPos) const;
  UINT CheckMenuItem(UINT nIDCheckItem, UINT nCheck);
  UINT EnableMenuItem(UINT nIDEnableItem, UINT nEnable);
  BOOL CheckMenuRadioItem(UINT nIDFirst, UINT nIDLast, UINT nIDItem, UINT nFlags);
  BOOL SetDefaultItem(UINT uItem, BOOL fByPos = FALSE);
  UINT GetDefaultItem(UINT gmdiFlags, BOOL fByPos = FALSE);

  // --- tracking --------------------------------------------------------------
  // Records the menu and its owner in the thread state while the pop-up is
  // open, so that the owner's default handlers find owner-drawn items.
  BOOL TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect = nullptr);
  BOOL TrackPopupMenuEx(UINT fuFlags, int x, int y, CWnd* pWnd, LPTPMPARAMS lptpm);

  // --- owner-drawn items -----------------------------------------------------
  // Called through the owner window's default WM_DRAWITEM / WM_MEASUREITEM
  // handlers for items of this menu; these versions draw and measure nothing.
  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
  virtual void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct);
};

// ---------------------------------------------------------------------------
// CWnd
// ---------------------------------------------------------------------------
LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);

class CWnd : public CCmdTarget {
  DECLARE_DYNCREATE(CWnd)
 public:
  CWnd();
  ~CWnd() override;  // destroys a window still attached

  HWND m_hWnd;
  operator HWND() const { return AfxIsNullObject(this) ? nullptr : m_hWnd; }
  HWND GetSafeHwnd() const { return AfxIsNullObject(this) ? nullptr : m_hWnd; }
  bool operator==(const CWnd& wnd) const { return m_hWnd == wnd.m_hWnd; }
  bool operator!=(const CWnd& wnd) const { return m_hWnd != wnd.m_hWnd; }

  // --- handle maps -----------------------------------------------------------
  // The object bound to hWnd on this thread, or a temporary one (freed at
  // idle); null for a null handle.
  static CWnd* PASCAL FromHandle(HWND hWnd);
  // The object bound to hWnd on this thread, or null.
  static CWnd* PASCAL FromHandlePermanent(HWND hWnd);
  // Frees the thread's temporary window (and menu) objects.
  static void PASCAL DeleteTempMap();
  BOOL Attach(HWND hWndNew);
  HWND Detach();

  // --- creation and destruction ----------------------------------------------
  virtual BOOL Create(LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                      CWnd* pParentWnd, UINT nID, LPVOID lpParam = nullptr);
  virtual BOOL CreateEx(DWORD dwExStyle, LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, int x,
                        int y, int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu,
                        LPVOID lpParam = nullptr);
  BOOL CreateEx(DWORD dwExStyle, LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle,
                const RECT& rect, CWnd* pParentWnd, UINT nID, LPVOID lpParam = nullptr);
  virtual BOOL DestroyWindow();
  virtual BOOL PreCreateWindow(CREATESTRUCTW& cs);
  virtual void PreSubclassWindow();
  // Called after the window is gone; a class whose objects live on the heap
  // and own themselves deletes itself here.
  virtual void PostNcDestroy();

  // Routes an existing window's messages through this object.
  BOOL SubclassWindow(HWND hWnd);
  BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
  HWND UnsubclassWindow();

  // --- messages ----------------------------------------------------------------
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  BOOL ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  // Offers the message being handled to the child hWndChild as a reflection.
  static BOOL PASCAL ReflectLastMsg(HWND hWndChild, LRESULT* pResult = nullptr);
  BOOL SendChildNotifyLastMsg(LRESULT* pResult = nullptr);
  virtual BOOL PreTranslateMessage(MSG* pMsg);
  // Offers pMsg to PreTranslateMessage of each framework window from its
  // target up through its parents, stopping after hWndStop; TRUE when one
  // of them consumed it.
  static BOOL PASCAL WalkPreTranslateTree(HWND hWndStop, MSG* pMsg);
  // The original procedure for the message being handled.
  LRESULT Default();
  static const MSG* PASCAL GetCurrentMessage();

  // Inline: every query a control wrapper makes (CTreeCtrl::GetItem, ...) comes through here.
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return ::SendMessageW(m_hWnd, message, wParam, lParam);
  }
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0, BOOL bDeep = TRUE,
                                BOOL bOnlyPerm = FALSE);

  // --- relations -------------------------------------------------------------------
  CWnd* GetParent() const;
  CWnd* SetParent(CWnd* pWndNewParent);
  CWnd* GetParentOwner() const;
  CFrameWnd* GetParentFrame() const;
  CWnd* GetTopLevelParent() const;
  CWnd* GetTopLevelOwner() const;
  CFrameWnd* GetTopLevelFrame() const;
  CWnd* GetOwner() const;
  void SetOwner(CWnd* pOwnerWnd);
  CWnd* GetSafeOwner(CWnd* pParent = nullptr, HWND* pWndTop = nullptr);
  static CWnd* PASCAL GetSafeOwner_(HWND hParent, HWND* pWndTop);
  CWnd* GetDlgItem(int nID) const;
  // Dialog data exchange: UpdateData runs DoDataExchange, copying control
  // contents into members (TRUE) or members into controls (FALSE).
  virtual void DoDataExchange(CDataExchange* pDX);
  BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
  int GetDlgCtrlID() const;
  int SetDlgCtrlID(int nID);
  CWnd* GetWindow(UINT nCmd) const;
  BOOL IsChild(const CWnd* pWnd) const;
  CMenu* GetMenu() const;
  static CWnd* PASCAL GetDesktopWindow();

  // --- state and geometry --------------------------------------------------------
  BOOL IsWindow() const { return !AfxIsNullObject(this) && ::IsWindow(m_hWnd); }
  DWORD GetStyle() const;
  DWORD GetExStyle() const;
  BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
  BOOL ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
  void GetWindowText(CString& rString) const;
  int GetWindowText(LPWSTR lpszStringBuf, int nMaxCount) const;
  int GetWindowTextLength() const;
  void SetWindowText(LPCWSTR lpszString);
  void GetClientRect(LPRECT lpRect) const;
  void GetWindowRect(LPRECT lpRect) const;
  void ClientToScreen(LPPOINT lpPoint) const;
  void ClientToScreen(LPRECT lpRect) const;
  void ScreenToClient(LPPOINT lpPoint) const;
  void ScreenToClient(LPRECT lpRect) const;
  void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
  void MoveWindow(LPCRECT lpRect, BOOL bRepaint = TRUE);
  BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
  BOOL ShowWindow(int nCmdShow);
  BOOL IsWindowVisible() const;
  BOOL IsWindowEnabled() const;
  BOOL EnableWindow(BOOL bEnable = TRUE);
  BOOL IsIconic() const;
  BOOL IsZoomed() const;
  void CenterWindow(CWnd* pAlternateOwner = nullptr);

  void Invalidate(BOOL bErase = TRUE);
  void InvalidateRect(LPCRECT lpRect, BOOL bErase = TRUE);
  void ValidateRect(LPCRECT lpRect);
  void UpdateWindow();
  BOOL RedrawWindow(LPCRECT lpRectUpdate = nullptr, HRGN hrgnUpdate = nullptr,
                    UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
  void SetRedraw(BOOL bRedraw = TRUE);
  CDC* GetDC();
  CDC* GetWindowDC();
  int ReleaseDC(CDC* pDC);

  CWnd* SetFocus();
  static CWnd* PASCAL GetFocus();
  CWnd* SetCapture();
  static CWnd* PASCAL GetCapture();
  static BOOL PASCAL ReleaseCapture() { return ::ReleaseCapture(); }
  CWnd* SetActiveWindow();
  static CWnd* PASCAL GetActiveWindow();
  UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer);
  BOOL KillTimer(UINT_PTR nIDEvent);

  BOOL SetWindowContextHelpId(DWORD dwContextHelpId);
  DWORD GetWindowContextHelpId() const;
  // Help for this window's application: the application's WinHelp.
  virtual void WinHelp(DWORD_PTR dwData, UINT nCmd = HELP_CONTEXT);
#if WEX_FRAMEWORK_ACCESSIBILITY
  // What an assistive client is told of the window. By default the window stands for itself
  // (CHILDID_SELF) and its child windows are its children 1, 2, ... in their z-order: their count,
  // their texts as names, their screen rectangles, and which of them lies under a screen point
  // (VT_I4 with the child, CHILDID_SELF for the window's own area, VT_EMPTY and S_FALSE outside).
  // Children are elements here, not objects of their own: get_accChild answers S_FALSE.
  virtual HRESULT get_accChildCount(long* pcountChildren);
  virtual HRESULT get_accChild(VARIANT varChild, IDispatch** ppdispChild);
  virtual HRESULT get_accName(VARIANT varChild, BSTR* pszName);
  virtual HRESULT accLocation(long* pxLeft, long* pyTop, long* pcxWidth, long* pcyHeight, VARIANT varChild);
  virtual HRESULT accHitTest(long xLeft, long yTop, VARIANT* pvarChild);
#endif
  int MessageBox(LPCWSTR lpszText, LPCWSTR lpszCaption = nullptr, UINT nType = MB_OK);

  UINT m_nFlags;   // WF_...
  UINT m_nIDHelp;  // help id of the window (frames and views)

  // --- default message handlers ---------------------------------------------------
  // Each passes its message to the original procedure; entries of a derived
  // class's message map replace them.
  afx_msg int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  afx_msg void OnDestroy();
  afx_msg void OnNcDestroy();  // detaches the object, then PostNcDestroy
  afx_msg void OnPaint();
  afx_msg void OnClose();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnMoveWindow(UINT nType, int x, int y);
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  afx_msg void OnCaptureChanged(CWnd* pWnd);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnRButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnSysKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnSysKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnSysChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnContextMenu(CWnd* pWnd, CPoint pos);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct);
  afx_msg void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct);
  afx_msg void OnMenuSelect(UINT nItemID, UINT nFlags, HMENU hSysMenu);
  afx_msg void OnInitMenu(CMenu* pMenu);
  afx_msg void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
  afx_msg LRESULT OnMenuChar(UINT nChar, UINT nFlags, CMenu* pMenu);
  afx_msg BOOL OnHelpInfo(HELPINFO* lpHelpInfo);
  afx_msg UINT OnGetDlgCode();
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
  afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  afx_msg void OnEnterIdle(UINT nWhy, CWnd* pWho);

 protected:
  WNDPROC m_pfnSuper;  // the procedure messages go to by default
  HWND m_hWndOwner;    // owner set with SetOwner (null: the window's own)

  friend LRESULT CALLBACK AfxWndProc(HWND, UINT, WPARAM, LPARAM);
  friend LRESULT AfxCallWndProc(CWnd* pWnd, HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);
  friend void afx_unbind_after_nc_destroy(CWnd* pWnd, HWND hWnd);
  DECLARE_MESSAGE_MAP()

 private:
  // The end of a window's life: restores the original procedure, unbinds
  // the object and calls PostNcDestroy.
  void DetachAfterNcDestroy();
  // OnWndMsg for a message that some map may handle or that a child may take as a reflection.
  BOOL DispatchThroughMaps(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  // Binds this object to a window that was created without the framework's
  // class procedure, then routes its messages through AfxWndProc.
  void HookControl(HWND hWnd);
  static LRESULT CALLBACK CreationHook(int nCode, WPARAM wParam, LPARAM lParam);
  BOOL DispatchWindowMessage(const AFX_MSGMAP_ENTRY* entry, UINT message, WPARAM wParam, LPARAM lParam,
                             LRESULT* pResult);
};

// A scroll-bar control; the window classes only need its type.
class CScrollBar : public CWnd {
  DECLARE_DYNAMIC(CScrollBar)
};

// An edit control ("Edit"): its selection, text limit and modification flag.
class CEdit : public CWnd {
  DECLARE_DYNAMIC(CEdit)
 public:
  virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(L"Edit", nullptr, dwStyle, rect, pParentWnd, nID);
  }
  // The selection as start in the low word and end in the high word.
  DWORD GetSel() const { return static_cast<DWORD>(SendMessage(EM_GETSEL, 0, 0)); }
  void GetSel(int& nStartChar, int& nEndChar) const {
    DWORD start = 0, end = 0;
    SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    nStartChar = static_cast<int>(start);
    nEndChar = static_cast<int>(end);
  }
  void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE) {
    SendMessage(EM_SETSEL, static_cast<WPARAM>(nStartChar), static_cast<LPARAM>(nEndChar));
    if (!bNoScroll) SendMessage(EM_SCROLLCARET, 0, 0);
  }
  void SetSel(DWORD dwSelection, BOOL bNoScroll = FALSE) {
    SetSel(static_cast<int>(static_cast<short>(LOWORD(dwSelection))),
           static_cast<int>(static_cast<short>(HIWORD(dwSelection))), bNoScroll);
  }
  void ReplaceSel(LPCWSTR lpszNewText, BOOL bCanUndo = FALSE) {
    SendMessage(EM_REPLACESEL, static_cast<WPARAM>(bCanUndo), reinterpret_cast<LPARAM>(lpszNewText));
  }
  void LimitText(int nChars = 0) { SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(nChars), 0); }
  void SetLimitText(UINT nMax) { SendMessage(EM_SETLIMITTEXT, static_cast<WPARAM>(nMax), 0); }
  UINT GetLimitText() const { return static_cast<UINT>(SendMessage(EM_GETLIMITTEXT, 0, 0)); }
  BOOL GetModify() const { return SendMessage(EM_GETMODIFY, 0, 0) != 0; }
  void SetModify(BOOL bModified = TRUE) { SendMessage(EM_SETMODIFY, static_cast<WPARAM>(bModified), 0); }
  BOOL SetReadOnly(BOOL bReadOnly = TRUE) {
    return SendMessage(EM_SETREADONLY, static_cast<WPARAM>(bReadOnly), 0) != 0;
  }
  int GetLineCount() const { return static_cast<int>(SendMessage(EM_GETLINECOUNT, 0, 0)); }
  BOOL CanUndo() const { return SendMessage(EM_CANUNDO, 0, 0) != 0; }
  BOOL Undo() { return SendMessage(EM_UNDO, 0, 0) != 0; }
  void EmptyUndoBuffer() { SendMessage(EM_EMPTYUNDOBUFFER, 0, 0); }
  void Clear() { SendMessage(WM_CLEAR, 0, 0); }
  void Copy() { SendMessage(WM_COPY, 0, 0); }
  void Cut() { SendMessage(WM_CUT, 0, 0); }
  void Paste() { SendMessage(WM_PASTE, 0, 0); }
};

// Calls pWnd's window procedure with the message recorded as the thread's
// current one.
LRESULT AfxCallWndProc(CWnd* pWnd, HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);
// Registers (once) and names a framework window class with the given style,
// cursor, background and icon; its procedure is AfxWndProc.
LPCWSTR AFXAPI AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor = nullptr,
                                   HBRUSH hbrBackground = nullptr, HICON hIcon = nullptr);
// Registers the framework's standard classes (AFX_WND ...); idempotent.
BOOL AFXAPI AfxEndDeferRegisterClass();

// ---------------------------------------------------------------------------
// CFrameWnd
// ---------------------------------------------------------------------------
class CFrameWnd : public CWnd {
  DECLARE_DYNCREATE(CFrameWnd)
 public:
  CFrameWnd();
  ~CFrameWnd() override;

  static const CRect rectDefault;
  // Creates the frame window (class AFX_WNDFRAMEORVIEW unless given).
  virtual BOOL Create(LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle = WS_OVERLAPPEDWINDOW,
                      const RECT& rect = rectDefault, CWnd* pParentWnd = nullptr,
                      LPCWSTR lpszMenuName = nullptr, DWORD dwExStyle = 0, void* pContext = nullptr);
  BOOL PreCreateWindow(CREATESTRUCTW& cs) override;

  // The status bar (or other message bar) that prompts go to.
  virtual CWnd* GetMessageBar();
  void SetMessageText(LPCWSTR lpszText);
  void SetMessageText(UINT nID);
  // The prompt of a command: the first line of string nID (up to '\n').
  virtual void GetMessageString(UINT nID, CString& rMessage) const;

  // The active view; views come later, so any window can fill the slot.
  CWnd* GetActiveView() const { return m_pViewActive; }
  void SetActiveView(CWnd* pViewNew, BOOL bNotify = TRUE);
  virtual CFrameWnd* GetActiveFrame() { return this; }
  virtual void RecalcLayout(BOOL bNotify = TRUE);
  virtual HACCEL GetDefaultAccelerator() { return m_hAccelTable; }
  // Loads the accelerator table resource into m_hAccelTable; only one table per frame.
  BOOL LoadAccelTable(LPCWSTR lpszResourceName);
  void InitialUpdateFrame(void* pDoc, BOOL bMakeVisible);

  // Commands go to the active view first, then to the frame, then to the
  // application.
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;  // frames delete themselves

  HACCEL m_hAccelTable;
  UINT m_nIDTracking;      // id whose prompt is shown
  UINT m_nIDLastMessage;   // last prompt id shown
  BOOL m_bAutoMenuEnable;  // disable menu entries without a handler

  afx_msg LRESULT OnSetMessageString(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnPopMessageString(WPARAM wParam, LPARAM lParam);
  afx_msg void OnEnterIdle(UINT nWhy, CWnd* pWho);
  afx_msg void OnMenuSelect(UINT nItemID, UINT nFlags, HMENU hSysMenu);
  // Asks the command routing for the state of every entry of a pop-up about to open.
  afx_msg void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  afx_msg void OnDestroy();
  afx_msg void OnClose();

  // Help mode (ID_CONTEXT_HELP, usually Shift+F1 in the accelerators): the cursor becomes the help
  // cursor and the message bar shows AFX_IDS_HELPMODEMESSAGE until the user clicks or presses
  // Escape. The left button asks the window under the cursor for its help context with
  // WM_HELPHITTEST (lParam the point in its client coordinates), then its parents in turn while
  // the answer is 0; a non-zero answer goes to the application's WinHelp with HELP_CONTEXT. The
  // click itself reaches no window; Escape, another button, WM_EXITHELPMODE or a lost capture
  // leave without help.
  afx_msg void OnContextHelp();
  // In help mode, a frame answers with HID_BASE_RESOURCE + m_nIDHelp (0 without a help id).
  afx_msg LRESULT OnHelpHitTest(WPARAM wParam, LPARAM lParam);
  BOOL m_bHelpMode;  // help mode is on

 protected:
  CWnd* m_pViewActive;
  DECLARE_MESSAGE_MAP()
};

// ---------------------------------------------------------------------------
// Multiple-document frames
// ---------------------------------------------------------------------------
#define AFX_IDW_MDICLIENT AFX_IDW_PANE_FIRST  // the MDI client is the frame's pane
#define AFX_IDM_FIRST_MDICHILD 0xFF00         // window-menu id of the first document

class CMDIChildWnd;

// A frame whose documents are child frames in its MDI client window. Commands
// go to the active child frame (and its view) before the frame itself; the
// active child's accelerators are tried before the frame's own.
class CMDIFrameWnd : public CFrameWnd {
  DECLARE_DYNCREATE(CMDIFrameWnd)
 public:
  CMDIFrameWnd();

  HWND m_hWndMDIClient;  // the MDI client window

  // Creates the MDI client (done on WM_CREATE); pWindowMenu lists the documents.
  virtual BOOL CreateClient(LPCREATESTRUCTW lpCreateStruct, CMenu* pWindowMenu);
  // The active child frame; *pbMaximized tells whether it is maximized.
  CMDIChildWnd* MDIGetActive(BOOL* pbMaximized = nullptr) const;
  void MDIActivate(CWnd* pWndActivate);
  void MDIMaximize(CWnd* pWnd);
  void MDIRestore(CWnd* pWnd);
  void MDINext();
  void MDIPrev();
  // Replaces the menu bar (and the window menu when given); answers with the old bar.
  CMenu* MDISetMenu(CMenu* pFrameMenu, CMenu* pWindowMenu);
  // The active child frame, or this frame without one.
  CFrameWnd* GetActiveFrame() override;

  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  afx_msg int OnCreate(LPCREATESTRUCTW lpCreateStruct);

 protected:
  DECLARE_MESSAGE_MAP()
};

// A document frame inside a CMDIFrameWnd's client. Its menu entries and
// accelerators work through the frame it lives in.
class CMDIChildWnd : public CFrameWnd {
  DECLARE_DYNCREATE(CMDIChildWnd)
 public:
  CMDIChildWnd();

  // Creates the child through the MDI client of pParentWnd (the main window when null).
  BOOL Create(LPCWSTR lpszClassName, LPCWSTR lpszWindowName,
              DWORD dwStyle = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, const RECT& rect = rectDefault,
              CWnd* pParentWnd = nullptr, LPCWSTR lpszMenuName = nullptr, DWORD dwExStyle = 0,
              void* pContext = nullptr) override;
  CMDIFrameWnd* GetMDIFrame() const;
  void MDIDestroy();
  void MDIActivate();
  void MDIMaximize();
  void MDIRestore();

  BOOL PreTranslateMessage(MSG* pMsg) override;
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL PreCreateWindow(CREATESTRUCTW& cs) override;

  // bActivate: this child became the active one; otherwise it was left.
  virtual void OnMDIActivate(BOOL bActivate, CWnd* pActivateWnd, CWnd* pDeactivateWnd);
  afx_msg LRESULT OnMDIActivateMessage(WPARAM wParam, LPARAM lParam);

 protected:
  DECLARE_MESSAGE_MAP()
};

// ---------------------------------------------------------------------------
// Threads and the application
// ---------------------------------------------------------------------------
class CWinThread : public CCmdTarget {
  DECLARE_DYNAMIC(CWinThread)
 public:
  CWinThread();
  ~CWinThread() override;

  CWnd* m_pMainWnd;
  CWnd* m_pActiveWnd;
  BOOL m_bAutoDelete;
  HANDLE m_hThread;
  DWORD m_nThreadID;
  MSG m_msgCur;

  virtual CWnd* GetMainWnd();
  virtual BOOL InitInstance();
  virtual int ExitInstance();
  // The message pump: messages until WM_QUIT, OnIdle while the queue is empty.
  virtual int Run();
  virtual BOOL PumpMessage();
  // lCount 0: update the main window's user-interface items; 1: free the
  // temporary objects. TRUE asks for more idle calls.
  virtual BOOL OnIdle(LONG lCount);
  virtual BOOL PreTranslateMessage(MSG* pMsg);
  virtual BOOL IsIdleMessage(MSG* pMsg);
};

class CWinApp : public CWinThread {
  DECLARE_DYNAMIC(CWinApp)
 public:
  explicit CWinApp(LPCWSTR lpszAppName = nullptr);
  ~CWinApp() override;

  LPCWSTR m_pszAppName;
  LPCWSTR m_pszHelpFilePath;
  LPCWSTR m_pszExeName;
  HINSTANCE m_hInstance;
  int m_nCmdShow;
  int m_nWaitCursorCount;           // depth of BeginWaitCursor calls
  HCURSOR m_hcurWaitCursorRestore;  // cursor shown before the wait cursor

  BOOL InitInstance() override;
  int ExitInstance() override;
  int Run() override;
  BOOL OnIdle(LONG lCount) override;

  // Help through the help engine, for the main window.
  virtual void WinHelp(DWORD_PTR dwData, UINT nCmd = HELP_CONTEXT);
  // Help mode for the main window, when it is a frame (map ID_CONTEXT_HELP to it).
  afx_msg void OnContextHelp();
  // nCode 1 begins (another level of) waiting, -1 ends one, 0 shows the
  // wait cursor again while waiting.
  virtual void DoWaitCursor(int nCode);

  HCURSOR LoadCursor(LPCWSTR lpszResourceName) const;
  HCURSOR LoadCursor(UINT nIDResource) const;
  HCURSOR LoadStandardCursor(LPCWSTR lpszCursorName) const;
  HICON LoadIcon(LPCWSTR lpszResourceName) const;
  HICON LoadIcon(UINT nIDResource) const;
  HICON LoadStandardIcon(LPCWSTR lpszIconName) const;

 private:
  CString app_name_;   // storage behind m_pszAppName
  CString help_path_;  // storage behind m_pszHelpFilePath: the application's name with ".HLP"
};

// Begins waiting on construction and ends on destruction.
class CWaitCursor {
 public:
  CWaitCursor();
  ~CWaitCursor();
  CWaitCursor(const CWaitCursor&) = delete;
  CWaitCursor& operator=(const CWaitCursor&) = delete;
  void Restore();
};

CWinApp* AFXAPI AfxGetApp();
CWinThread* AFXAPI AfxGetThread();
// The routing frame while one is set, else the thread's main window.
CWnd* AFXAPI AfxGetMainWnd();
// One turn of the thread's pump: take a message, offer it to
// PreTranslateMessage, translate and dispatch it. FALSE on WM_QUIT.
BOOL AFXAPI AfxPumpMessage();
// The pre-translation of the current thread object (or of the window tree
// when there is none).
BOOL AFXAPI AfxPreTranslateMessage(MSG* pMsg);
int AFXAPI AfxMessageBox(LPCWSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
int AFXAPI AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = (UINT)-1);

// Keeps the temporary objects of the thread alive across idle time while
// locked (nested).
void AFXAPI AfxLockTempMaps();
BOOL AFXAPI AfxUnlockTempMaps(BOOL bDeleteTemps = TRUE);

namespace standin {
// Number of temporary CWnd objects of the calling thread (for tests of the
// handle maps).
int temporary_window_count();
}  // namespace standin

#include "afxgdi.h"
#include "afxdlg_.h"
#include "afxview_.h"
