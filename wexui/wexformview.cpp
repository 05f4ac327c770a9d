// The form view that hosts a tree: initial set-up, sizing with margins, command routing to the tree
// and the edit commands for a focused edit control.
#include "wexformview.h"

#include <cwctype>

#ifndef ID_EDIT_COPY
#define ID_EDIT_COPY 0xE122
#define ID_EDIT_CUT 0xE123
#define ID_EDIT_PASTE 0xE125
#endif

namespace {

constexpr LPCWSTR kUnit = L"wexui/wexformview";
constexpr int kMargin = 3;
constexpr UINT kViewActivated = 0x65AE;  // sent to the view itself: wParam the activation

// Whether the edit control has text selected.
bool HasSelection(CWnd* pEdit) {
  DWORD start = 0, end = 0;
  pEdit->SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return start != end;
}

bool ClipboardHasText() {
  return ::IsClipboardFormatAvailable(CF_TEXT) != FALSE;
}

}  // namespace

IMPLEMENT_DYNAMIC(CWEXFormView, CFormView)

BEGIN_MESSAGE_MAP(CWEXFormView, CFormView)
  ON_WM_SIZE()
  ON_COMMAND(ID_EDIT_PASTE, OnEditPaste)
  ON_COMMAND(ID_EDIT_CUT, OnEditCut)
  ON_COMMAND(ID_EDIT_COPY, OnEditCopy)
  ON_UPDATE_COMMAND_UI(ID_EDIT_PASTE, OnUpdateEditPaste)
  ON_UPDATE_COMMAND_UI(ID_EDIT_CUT, OnUpdateCut)
  ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, OnUpdateCopy)
  ON_MESSAGE(WM_HELPHITTEST, OnHelpHitTest)
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CWEXFormView::CWEXFormView(UINT nIDTemplate) : CFormView(nIDTemplate), m_bInitializing(1) {}

CWEXFormView::~CWEXFormView() = default;

CWEXTreeCtrl* CWEXFormView::LiveTree() {
  CWEXTreeCtrl* pTree = GetTreeCtrl();
  return pTree != nullptr && ::IsWindow(pTree->m_hWnd) ? pTree : nullptr;
}

BOOL CWEXFormView::CreateBitmapList(UINT nBitmapId, UINT cx, COLORREF crMask) {
  AFX_MANAGE_STATE(AfxGetAppModuleState());
  BOOL result = FALSE;
  WEX_TRY {
    if (CWEXTreeCtrl* pTree = GetTreeCtrl()) result = pTree->CreateBitmapList(nBitmapId, cx, crMask);
  }
  WEX_CATCH(kUnit)
  return result;
}

BOOL CWEXFormView::CreateStateList(UINT nBitmapId, UINT cx, COLORREF crMask) {
  AFX_MANAGE_STATE(AfxGetAppModuleState());
  BOOL result = FALSE;
  WEX_TRY {
    if (CWEXTreeCtrl* pTree = GetTreeCtrl()) result = pTree->CreateStateList(nBitmapId, cx, crMask);
  }
  WEX_CATCH(kUnit)
  return result;
}

int CWEXFormView::GetFirstOverlayindex() {
  AFX_MANAGE_STATE(AfxGetAppModuleState());
  int result = 94;
  WEX_TRY {
    if (CWEXTreeCtrl* pTree = GetTreeCtrl()) result = pTree->GetFirstOverlayindex();
  }
  WEX_CATCH(kUnit)
  return result;
}

BOOL CWEXFormView::SetOverlayImage(int nImage, int nOverlay) {
  AFX_MANAGE_STATE(AfxGetAppModuleState());
  BOOL result = FALSE;
  WEX_TRY {
    if (CWEXTreeCtrl* pTree = GetTreeCtrl()) result = pTree->SetOverlayImage(nImage, nOverlay);
  }
  WEX_CATCH(kUnit)
  return result;
}

void CWEXFormView::InitialDrawTree() {
  AFX_MANAGE_STATE(AfxGetAppModuleState());
  WEX_TRY {
    if (CWEXTreeCtrl* pTree = LiveTree()) pTree->UpdateAllTree(true);
  }
  WEX_CATCH(kUnit)
}

BOOL CWEXFormView::IsPasteAvailable() {
  return FALSE;
}
BOOL CWEXFormView::IsCopyAvailable() {
  return FALSE;
}
BOOL CWEXFormView::IsCutAvailable() {
  return FALSE;
}

void CWEXFormView::DoDataExchange(CDataExchange* pDX) {
  CFormView::DoDataExchange(pDX);
}

void CWEXFormView::OnInitialUpdate() {
  AFX_MANAGE_STATE(AfxGetAppModuleState());
  WEX_TRY {
    WEXResourceHandler resources;
    CFormView::OnInitialUpdate();
    m_bInitializing = 0;
    CWEXTreeCtrl* pTree = GetTreeCtrl();
    if (pTree != nullptr && pTree->IsKindOf(RUNTIME_CLASS(CWEXTreeCtrl)) && ::IsWindow(pTree->m_hWnd)) {
      pTree->SetWindowContextHelpId(m_nIDHelp);
      pTree->SetDefaultImageList();
      pTree->InitDropTarget();
      InitialDrawTree();
    }
    UpdateData(FALSE);
    CRect client;
    GetClientRect(&client);
    if (!client.IsRectEmpty()) SetTreeSize(client.Width(), client.Height());
  }
  WEX_CATCH(kUnit)
}

void CWEXFormView::SetTreeSize(int cx, int cy) {
  AFX_MANAGE_STATE(AfxGetAppModuleState());
  WEX_TRY {
    CFrameWnd* pFrame = GetParentFrame();
    if (pFrame == nullptr || pFrame->IsIconic()) return;
    CWEXTreeCtrl* pTree = LiveTree();
    if (pTree == nullptr) return;
    CRect current;
    pTree->GetWindowRect(&current);
    ScreenToClient(&current);
    const int top = current.top > kMargin ? current.top : kMargin;
    const CRect place(kMargin, top, cx - kMargin, cy - kMargin);
    if (current == place) return;
    if (HDWP hDefer = ::BeginDeferWindowPos(8)) {
      hDefer = ::DeferWindowPos(hDefer, pTree->m_hWnd, nullptr, place.left, place.top, place.Width(),
                                place.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
      if (hDefer != nullptr) ::EndDeferWindowPos(hDefer);
    }
    SetScrollSizes(MM_TEXT, CSize(place.Width(), place.Height()));
  }
  WEX_CATCH(kUnit)
}

void CWEXFormView::OnSize(UINT nType, int cx, int cy) {
  AFX_MANAGE_STATE(AfxGetAppModuleState());
  WEX_TRY {
    CScrollView::OnSize(nType, cx, cy);
    if (m_bInitializing != 0 || LiveTree() == nullptr || nType == SIZE_MINIMIZED) return;
    CFrameWnd* pFrame = GetParentFrame();
    if (pFrame == nullptr) return;
    if (pFrame->IsIconic()) {
      const LONG style = ::GetWindowLongW(pFrame->m_hWnd, GWL_STYLE);
      if ((style & WS_SYSMENU) == 0) ::SetWindowLongW(pFrame->m_hWnd, GWL_STYLE, style | WS_SYSMENU);
    } else if (cx >= 1 && cy >= 1) {
      SetTreeSize(cx, cy);
    }
  }
  WEX_CATCH(kUnit)
}

void CWEXFormView::OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) {
  AFX_MANAGE_STATE(AfxGetAppModuleState());
  WEX_TRY {
    CFormView::OnActivateView(bActivate, pActivateView, pDeactiveView);
    if (pActivateView == pDeactiveView) return;
    if (!bActivate)
      if (CWEXTreeCtrl* pTree = LiveTree()) pTree->SendMessage(WM_WEXMENUDISPATCH, 0, 0);
    if (::IsWindow(m_hWnd)) SendMessage(kViewActivated, static_cast<WPARAM>(bActivate), 0);
  }
  WEX_CATCH(kUnit)
}

BOOL CWEXFormView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  AFX_MANAGE_STATE(AfxGetAppModuleState());
  WEX_TRY {
    CWEXTreeCtrl* pTree = LiveTree();
    if (pTree != nullptr) {
      if (nID == ID_HELP && nCode == CN_COMMAND) {
        // Help goes to the tree only while the focus is in this view.
        const HWND hFocus = ::GetFocus();
        if (::IsWindow(hFocus) && (hFocus == m_hWnd || ::IsChild(m_hWnd, hFocus))) {
          const UINT nHelpId = pTree->GetMenuIdHelp();
          AFX_CMDHANDLERINFO info{};
          const BOOL bQueryOk = nHelpId == 0 || pTree->OnCmdMsg(nHelpId, CN_COMMAND, nullptr, &info);
          if (bQueryOk && pTree->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
        }
      } else if (pTree->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) {
        return TRUE;
      }
    }
  }
  WEX_CATCH(kUnit)
  return CView::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CWEXFormView::IsEdit(CWnd* pWnd) {
  if (pWnd == nullptr || !::IsWindow(pWnd->m_hWnd)) return FALSE;
  wchar_t name[6] = {};
  // A longer name fills the buffer and so differs from "Edit".
  if (::GetClassNameW(pWnd->m_hWnd, name, 6) != 4) return FALSE;
  for (int i = 0; i < 4; ++i)
    if (std::towlower(name[i]) != static_cast<wint_t>(L"edit"[i])) return FALSE;
  return TRUE;
}

CWnd* CWEXFormView::FocusedEdit(bool& bAny) {
  const HWND hFocus = ::GetFocus();
  bAny = hFocus != nullptr && ::IsWindow(hFocus);
  if (!bAny) return nullptr;
  CWnd* pFocus = CWnd::FromHandle(hFocus);
  return IsEdit(pFocus) ? pFocus : nullptr;
}

void CWEXFormView::OnEditCut() {
  AFX_MANAGE_STATE(AfxGetAppModuleState());
  WEX_TRY {
    bool bAny = false;
    if (CWnd* pEdit = FocusedEdit(bAny)) pEdit->SendMessage(WM_CUT, 0, 0);
  }
  WEX_CATCH(kUnit)
}

void CWEXFormView::OnEditCopy() {
  AFX_MANAGE_STATE(AfxGetAppModuleState());
  WEX_TRY {
    bool bAny = false;
    if (CWnd* pEdit = FocusedEdit(bAny)) pEdit->SendMessage(WM_COPY, 0, 0);
  }
  WEX_CATCH(kUnit)
}

void CWEXFormView::OnEditPaste() {
  AFX_MANAGE_STATE(AfxGetAppModuleState());
  WEX_TRY {
    bool bAny = false;
    CWnd* pEdit = FocusedEdit(bAny);
    if (pEdit != nullptr && (pEdit->GetStyle() & ES_READONLY) == 0 && ClipboardHasText())
      pEdit->SendMessage(WM_PASTE, 0, 0);
  }
  WEX_CATCH(kUnit)
}

void CWEXFormView::UpdateEditCommand(CCmdUI* pCmdUI, bool (*pfnForEdit)(CWnd* pEdit),
                                     BOOL (CWEXFormView::*pfnForOther)()) {
  AFX_MANAGE_STATE(AfxGetAppModuleState());
  WEX_TRY {
    bool bAny = false;
    CWnd* pEdit = FocusedEdit(bAny);
    BOOL bEnable = FALSE;
    if (pEdit != nullptr)
      bEnable = pfnForEdit(pEdit);
    else if (bAny)
      bEnable = (this->*pfnForOther)();
    pCmdUI->Enable(bEnable);
  }
  WEX_CATCH(kUnit)
}

void CWEXFormView::OnUpdateCut(CCmdUI* pCmdUI) {
  UpdateEditCommand(
      pCmdUI, [](CWnd* pEdit) { return HasSelection(pEdit) && (pEdit->GetStyle() & ES_READONLY) == 0; },
      &CWEXFormView::IsCutAvailable);
}

void CWEXFormView::OnUpdateCopy(CCmdUI* pCmdUI) {
  UpdateEditCommand(pCmdUI, HasSelection, &CWEXFormView::IsCopyAvailable);
}

void CWEXFormView::OnUpdateEditPaste(CCmdUI* pCmdUI) {
  UpdateEditCommand(
      pCmdUI, [](CWnd* pEdit) { return (pEdit->GetStyle() & ES_READONLY) == 0 && ClipboardHasText(); },
      &CWEXFormView::IsPasteAvailable);
}

// --- Accessibility: the framework window's own answers, in the module's guard ------------------

template <typename Call>
static HRESULT GuardedAccess(Call call) {
  AFX_MANAGE_STATE(AfxGetAppModuleState());
  HRESULT hr = E_FAIL;
  WEX_TRY {
    hr = call();
  }
  WEX_CATCH(kUnit)
  return hr;
}

HRESULT CWEXFormView::get_accChildCount(long* pcountChildren) {
  return GuardedAccess([&] { return CFormView::get_accChildCount(pcountChildren); });
}

HRESULT CWEXFormView::get_accChild(VARIANT varChild, IDispatch** ppdispChild) {
  return GuardedAccess([&] { return CFormView::get_accChild(varChild, ppdispChild); });
}

HRESULT CWEXFormView::get_accName(VARIANT varChild, BSTR* pszName) {
  return GuardedAccess([&] { return CFormView::get_accName(varChild, pszName); });
}

HRESULT CWEXFormView::accLocation(long* pxLeft, long* pyTop, long* pcxWidth, long* pcyHeight,
                                  VARIANT varChild) {
  return GuardedAccess([&] { return CFormView::accLocation(pxLeft, pyTop, pcxWidth, pcyHeight, varChild); });
}

HRESULT CWEXFormView::accHitTest(long xLeft, long yTop, VARIANT* pvarChild) {
  return GuardedAccess([&] { return CFormView::accHitTest(xLeft, yTop, pvarChild); });
}

LRESULT CWEXFormView::OnHelpHitTest(WPARAM /*wParam*/, LPARAM /*lParam*/) {
  return m_nIDHelp;
}

BOOL CWEXFormView::OnEraseBkgnd(CDC* pDC) {
  return CWnd::OnEraseBkgnd(pDC);
}
