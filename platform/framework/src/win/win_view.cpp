// Views: CView (activation through its frame, self-deleting), CScrollView
// (scroll bars over a total size in MM_TEXT) and CFormView (a view whose
// window is a child dialog made from a template, so its controls come from
// the template and Tab moves among them).
//
// Known gaps: only MM_TEXT is mapped (other mapping modes are taken as
// pixels); no documents, no printing, no splitter windows.
#include <cstring>
#include <vector>

#include "afxwin.h"
#include "win_internal.h"

// --- CView ----------------------------------------------------------------------------------------
IMPLEMENT_DYNAMIC(CView, CWnd)

BEGIN_MESSAGE_MAP(CView, CWnd)
  ON_WM_PAINT()
  ON_MESSAGE(WM_MOUSEACTIVATE, OnMouseActivateMessage)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CView::CView() = default;
CView::~CView() = default;

BOOL CView::PreCreateWindow(CREATESTRUCTW& cs) {
  if (cs.lpszClass == nullptr) {
    afx_register_standard_classes();
    cs.lpszClass = AFX_WNDFRAMEORVIEW;
  }
  return TRUE;
}

BOOL CView::Create(LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                   CWnd* pParentWnd, UINT nID, LPVOID lpParam) {
  if (!CWnd::Create(lpszClassName, lpszWindowName, dwStyle, rect, pParentWnd, nID, lpParam)) return FALSE;
  CFrameWnd* pFrame = GetParentFrame();
  if (pFrame != nullptr && pFrame->GetActiveView() == nullptr) pFrame->SetActiveView(this, FALSE);
  return TRUE;
}

void CView::OnInitialUpdate() {
  Invalidate(TRUE);
}

void CView::OnActivateView(BOOL bActivate, CView* pActivateView, CView* /*pDeactiveView*/) {
  // The view that becomes active takes the keyboard unless the focus is inside it already.
  if (bActivate && pActivateView == this && m_hWnd != nullptr) {
    HWND focus = ::GetFocus();
    if (focus != m_hWnd && !::IsChild(m_hWnd, focus)) {
      CFrameWnd* pFrame = GetParentFrame();
      if (pFrame == nullptr || ::GetActiveWindow() == pFrame->GetTopLevelParent()->GetSafeHwnd()) SetFocus();
    }
  }
}

void CView::OnPaint() {
  CPaintDC dc(this);
  OnDraw(&dc);
}

LRESULT CView::OnMouseActivateMessage(WPARAM /*wParam*/, LPARAM /*lParam*/) {
  LRESULT result = Default();
  if (result == MA_NOACTIVATEANDEAT || result == MA_ACTIVATEANDEAT) return result;
  CFrameWnd* pFrame = GetParentFrame();
  if (pFrame != nullptr && pFrame->GetActiveView() != this) pFrame->SetActiveView(this);
  return result;
}

void CView::OnDestroy() {
  CFrameWnd* pFrame = GetParentFrame();
  if (pFrame != nullptr && pFrame->GetActiveView() == this) pFrame->SetActiveView(nullptr, FALSE);
  CWnd::OnDestroy();
}

void CView::PostNcDestroy() {
  delete this;
}

void AFXAPI AfxNotifyViewOfFrameActivation(CFrameWnd* pFrame, BOOL bActivate) {
  if (pFrame == nullptr) return;
  CView* pView = DYNAMIC_DOWNCAST(CView, pFrame->GetActiveView());
  if (pView != nullptr && ::IsWindow(pView->m_hWnd)) pView->OnActivateView(bActivate, pView, pView);
}

// --- CScrollView ----------------------------------------------------------------------------------
IMPLEMENT_DYNAMIC(CScrollView, CView)

BEGIN_MESSAGE_MAP(CScrollView, CView)
  ON_WM_SIZE()
  ON_WM_VSCROLL()
  ON_WM_HSCROLL()
END_MESSAGE_MAP()

const SIZE CScrollView::sizeDefault = {0, 0};

CScrollView::CScrollView() : m_nMapMode(0), m_bInsideUpdate(FALSE) {}

void CScrollView::SetScrollSizes(int nMapMode, SIZE sizeTotal, const SIZE& sizePage, const SIZE& sizeLine) {
  m_nMapMode = nMapMode;
  m_totalLog = sizeTotal;
  m_totalDev = sizeTotal;
  m_pageDev = sizePage;
  if (m_pageDev.cx == 0) m_pageDev.cx = m_totalDev.cx / 10;
  if (m_pageDev.cy == 0) m_pageDev.cy = m_totalDev.cy / 10;
  m_lineDev = sizeLine;
  if (m_lineDev.cx == 0) m_lineDev.cx = m_pageDev.cx / 10;
  if (m_lineDev.cy == 0) m_lineDev.cy = m_pageDev.cy / 10;
  if (m_hWnd != nullptr) UpdateBars();
}

void CScrollView::GetDeviceScrollSizes(int& nMapMode, SIZE& sizeTotal, SIZE& sizePage, SIZE& sizeLine) const {
  nMapMode = m_nMapMode;
  sizeTotal = m_totalDev;
  sizePage = m_pageDev;
  sizeLine = m_lineDev;
}

CPoint CScrollView::GetScrollPosition() const {
  return CPoint(::GetScrollPos(m_hWnd, SB_HORZ), ::GetScrollPos(m_hWnd, SB_VERT));
}

void CScrollView::UpdateBars() {
  // Showing or hiding a bar resizes the client, which comes back here through WM_SIZE.
  if (m_nMapMode == 0 || m_bInsideUpdate) return;
  m_bInsideUpdate = TRUE;
  // The client without bars decides whether each bar is needed.
  CRect client;
  GetClientRect(&client);
  DWORD style = GetStyle();
  int cx = client.Width() + ((style & WS_VSCROLL) ? ::GetSystemMetrics(SM_CXVSCROLL) : 0);
  int cy = client.Height() + ((style & WS_HSCROLL) ? ::GetSystemMetrics(SM_CYHSCROLL) : 0);
  bool need_h = m_totalDev.cx > cx, need_v = m_totalDev.cy > cy;
  if (need_h && !need_v) need_v = m_totalDev.cy > cy - ::GetSystemMetrics(SM_CYHSCROLL);
  if (need_v && !need_h) need_h = m_totalDev.cx > cx - ::GetSystemMetrics(SM_CXVSCROLL);
  if (need_v) cx -= ::GetSystemMetrics(SM_CXVSCROLL);
  if (need_h) cy -= ::GetSystemMetrics(SM_CYHSCROLL);
  SCROLLINFO si = {sizeof(si), SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
  si.nMax = need_h ? m_totalDev.cx - 1 : 0;
  si.nPage = need_h ? static_cast<UINT>(cx) : 0;
  ::SetScrollInfo(m_hWnd, SB_HORZ, &si, TRUE);
  si.nMax = need_v ? m_totalDev.cy - 1 : 0;
  si.nPage = need_v ? static_cast<UINT>(cy) : 0;
  ::SetScrollInfo(m_hWnd, SB_VERT, &si, TRUE);
  m_bInsideUpdate = FALSE;
}

void CScrollView::ScrollToPosition(POINT pt) {
  CPoint old = GetScrollPosition();
  ::SetScrollPos(m_hWnd, SB_HORZ, pt.x, TRUE);
  ::SetScrollPos(m_hWnd, SB_VERT, pt.y, TRUE);
  CPoint now = GetScrollPosition();
  if (now != old) ScrollWindow(m_hWnd, old.x - now.x, old.y - now.y, nullptr, nullptr);
}

void CScrollView::ScrollBy(int nBar, int nDelta) {
  CPoint pt = GetScrollPosition();
  if (nBar == SB_HORZ)
    pt.x += nDelta;
  else
    pt.y += nDelta;
  ScrollToPosition(pt);
}

void CScrollView::OnSize(UINT nType, int cx, int cy) {
  CView::OnSize(nType, cx, cy);
  UpdateBars();
}

namespace {
int scroll_delta(UINT nSBCode, UINT nPos, int current, int page, int line) {
  switch (nSBCode) {
    case SB_LINEUP:
      return -line;
    case SB_LINEDOWN:
      return line;
    case SB_PAGEUP:
      return -page;
    case SB_PAGEDOWN:
      return page;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
      return static_cast<int>(nPos) - current;
    default:
      return 0;
  }
}
}  // namespace

void CScrollView::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* /*pScrollBar*/) {
  ScrollBy(SB_VERT, scroll_delta(nSBCode, nPos, GetScrollPosition().y, m_pageDev.cy, m_lineDev.cy));
}

void CScrollView::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* /*pScrollBar*/) {
  ScrollBy(SB_HORZ, scroll_delta(nSBCode, nPos, GetScrollPosition().x, m_pageDev.cx, m_lineDev.cx));
}

// --- CFormView ------------------------------------------------------------------------------------
IMPLEMENT_DYNAMIC(CFormView, CScrollView)

BEGIN_MESSAGE_MAP(CFormView, CScrollView)
  ON_WM_SETFOCUS()
END_MESSAGE_MAP()

CFormView::CFormView(UINT nIDTemplate)
    : m_lpszTemplateName(MAKEINTRESOURCEW(nIDTemplate)), m_hWndFocus(nullptr) {
  m_nIDHelp = nIDTemplate;
}

CFormView::CFormView(LPCWSTR lpszTemplateName) : m_lpszTemplateName(lpszTemplateName), m_hWndFocus(nullptr) {}

BOOL CFormView::Create(LPCWSTR /*lpszClassName*/, LPCWSTR /*lpszWindowName*/, DWORD dwStyle, const RECT& rect,
                       CWnd* pParentWnd, UINT nID, LPVOID /*lpParam*/) {
  HINSTANCE hInst = nullptr;
  LPCDLGTEMPLATEW lpTemplate = AfxLoadDialogTemplate(m_lpszTemplateName, &hInst);
  if (lpTemplate == nullptr || pParentWnd == nullptr) return FALSE;
  // The template becomes a child dialog: its caption, frame and popup style give way to the view's.
  size_t size = ::SizeofResource(hInst, ::FindResourceW(hInst, m_lpszTemplateName, RT_DIALOG));
  std::vector<BYTE> copy(reinterpret_cast<const BYTE*>(lpTemplate),
                         reinterpret_cast<const BYTE*>(lpTemplate) + size);
  bool ex = size >= 4 && copy[2] == 0xFF && copy[3] == 0xFF;
  DWORD* pStyle = reinterpret_cast<DWORD*>(copy.data() + (ex ? 12 : 0));
  DWORD style;
  std::memcpy(&style, pStyle, sizeof(style));
  style = (style & (DS_SETFONT | DS_FIXEDSYS)) | WS_CHILD | (dwStyle & ~(WS_VISIBLE | WS_POPUP | WS_CAPTION));
  std::memcpy(pStyle, &style, sizeof(style));
  if (AfxCreateDialogWindow(this, reinterpret_cast<LPCDLGTEMPLATEW>(copy.data()), pParentWnd, hInst, FALSE) ==
      0)
    return FALSE;
  // The template's size is the form's scroll size; the view takes the rectangle it was given.
  CRect form;
  GetClientRect(&form);
  SetDlgCtrlID(static_cast<int>(nID));
  MoveWindow(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, FALSE);
  SetScrollSizes(MM_TEXT, CSize(form.Width(), form.Height()));
  if (dwStyle & WS_VISIBLE) ShowWindow(SW_SHOW);
  CFrameWnd* pFrame = GetParentFrame();
  if (pFrame != nullptr && pFrame->GetActiveView() == nullptr) pFrame->SetActiveView(this, FALSE);
  return TRUE;
}

void CFormView::OnInitialUpdate() {
  UpdateData(FALSE);
  CScrollView::OnInitialUpdate();
}

void CFormView::OnDraw(CDC* /*pDC*/) {}

BOOL CFormView::PreTranslateMessage(MSG* pMsg) {
  if (CScrollView::PreTranslateMessage(pMsg)) return TRUE;
  if (m_hWnd == nullptr || pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST) return FALSE;
  // The dialog manager would eat the frames' accelerators: the frames see the key first.
  for (CFrameWnd* pFrame = GetParentFrame(); pFrame != nullptr; pFrame = pFrame->GetParentFrame())
    if (pFrame->PreTranslateMessage(pMsg)) return TRUE;
  // Tab, Shift+Tab and the arrows among the form's controls. Return and Escape are left to the
  // focused control (a label being edited in a tree needs them), not turned into IDOK / IDCANCEL.
  if ((pMsg->message == WM_KEYDOWN || pMsg->message == WM_CHAR) &&
      (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE || pMsg->wParam == L'\r' ||
       pMsg->wParam == 0x1B))
    return FALSE;
  return ::IsDialogMessageW(m_hWnd, pMsg);
}

void CFormView::OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) {
  if (!bActivate) {
    // The control that had the focus gets it back when the view is active again.
    HWND focus = ::GetFocus();
    if (focus != nullptr && ::IsChild(m_hWnd, focus)) m_hWndFocus = focus;
  }
  CScrollView::OnActivateView(bActivate, pActivateView, pDeactiveView);
}

void CFormView::OnSetFocus(CWnd* /*pOldWnd*/) {
  HWND target = m_hWndFocus != nullptr && ::IsWindow(m_hWndFocus) && ::IsChild(m_hWnd, m_hWndFocus)
                    ? m_hWndFocus
                    : ::GetNextDlgTabItem(m_hWnd, nullptr, FALSE);
  if (target != nullptr)
    ::SetFocus(target);
  else
    Default();
}
