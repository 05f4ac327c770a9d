// Dialogs of the framework: data exchange, CDialog bound to its window
// before the first message, and the list box classes (CListBox with its
// reflected owner drawing, CCheckListBox).
#include "afxwin.h"
#include "win_internal.h"

// --- Dialog data exchange ----------------------------------------------------------------------------
CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate),
      m_pDlgWnd(pDlgWnd),
      m_hWndLastControl(nullptr),
      m_bEditLastControl(FALSE) {}

HWND CDataExchange::PrepareCtrl(int nIDC) {
  HWND hWndCtrl = ::GetDlgItem(m_pDlgWnd->m_hWnd, nIDC);
  ASSERT(hWndCtrl != nullptr);
  m_hWndLastControl = hWndCtrl;
  m_bEditLastControl = FALSE;
  return hWndCtrl;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC) {
  HWND hWndCtrl = PrepareCtrl(nIDC);
  m_bEditLastControl = TRUE;
  return hWndCtrl;
}

void CDataExchange::Fail() {
  if (!m_bSaveAndValidate || m_hWndLastControl == nullptr) AfxThrowUserException();
  // The user is taken back to the field that failed, its text selected.
  ::SetFocus(m_hWndLastControl);
  if (m_bEditLastControl) ::SendMessageW(m_hWndLastControl, EM_SETSEL, 0, -1);
  AfxThrowUserException();
}

void AFXAPI DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
  if (rControl.m_hWnd != nullptr) return;
  HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
  if (hWndCtrl != nullptr) rControl.SubclassWindow(hWndCtrl);
}

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
  HWND hWndCtrl = pDX->PrepareEditCtrl(nIDC);
  if (hWndCtrl == nullptr) return;
  if (pDX->m_bSaveAndValidate) {
    int n = ::GetWindowTextLengthW(hWndCtrl);
    LPWSTR buffer = value.GetBufferSetLength(n);
    ::GetWindowTextW(hWndCtrl, buffer, n + 1);
    value.ReleaseBuffer(n);
  } else {
    // Setting the same text again would tell the parent of a change that is none.
    int n = ::GetWindowTextLengthW(hWndCtrl);
    CString now;
    LPWSTR buffer = now.GetBufferSetLength(n);
    ::GetWindowTextW(hWndCtrl, buffer, n + 1);
    now.ReleaseBuffer(n);
    if (now != value) ::SetWindowTextW(hWndCtrl, value);
  }
}

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, int& value) {
  HWND hWndCtrl = pDX->PrepareEditCtrl(nIDC);
  if (hWndCtrl == nullptr) return;
  if (pDX->m_bSaveAndValidate) {
    BOOL ok = FALSE;
    int v = static_cast<int>(::GetDlgItemInt(pDX->m_pDlgWnd->m_hWnd, nIDC, &ok, TRUE));
    if (!ok) {
      AfxMessageBox(L"Please enter an integer.", MB_ICONEXCLAMATION);
      pDX->Fail();
    }
    value = v;
  } else {
    ::SetDlgItemInt(pDX->m_pDlgWnd->m_hWnd, nIDC, static_cast<UINT>(value), TRUE);
  }
}

void AFXAPI DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
  HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
  if (hWndCtrl == nullptr) return;
  if (pDX->m_bSaveAndValidate)
    value = static_cast<int>(::SendMessageW(hWndCtrl, BM_GETCHECK, 0, 0));
  else
    ::SendMessageW(hWndCtrl, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}

void AFXAPI DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index) {
  HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
  if (hWndCtrl == nullptr) return;
  if (pDX->m_bSaveAndValidate)
    index = static_cast<int>(::SendMessageW(hWndCtrl, LB_GETCURSEL, 0, 0));
  else
    ::SendMessageW(hWndCtrl, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void AFXAPI DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars) {
  if (pDX->m_bSaveAndValidate) {
    if (value.GetLength() > nChars) {
      AfxMessageBox(L"Enter no more than the allowed number of characters.", MB_ICONEXCLAMATION);
      pDX->Fail();
    }
  } else if (pDX->m_hWndLastControl != nullptr && pDX->m_bEditLastControl) {
    ::SendMessageW(pDX->m_hWndLastControl, EM_LIMITTEXT, static_cast<WPARAM>(nChars), 0);
  }
}

void CWnd::DoDataExchange(CDataExchange* /*pDX*/) {}

BOOL CWnd::UpdateData(BOOL bSaveAndValidate) {
  CDataExchange dx(this, bSaveAndValidate);
  try {
    DoDataExchange(&dx);
  } catch (CUserException* e) {
    // The user was told and taken to the field; the exchange failed.
    e->Delete();
    return FALSE;
  }
  return TRUE;
}

// --- Dialog windows -----------------------------------------------------------------------------------
namespace {

// The framework object waiting for its dialog window, and the hook that binds them.
thread_local CWnd* t_dialog_init = nullptr;

LRESULT CALLBACK dialog_creation_hook(int nCode, WPARAM wParam, LPARAM lParam) {
  if (nCode == HCBT_CREATEWND && t_dialog_init != nullptr) {
    CWnd* pWnd = t_dialog_init;
    t_dialog_init = nullptr;
    // The dialog window's first message already goes to the object.
    pWnd->SubclassWindow(reinterpret_cast<HWND>(wParam));
  }
  return ::CallNextHookEx(nullptr, nCode, wParam, lParam);
}

// WM_INITDIALOG reaches the dialog object's OnInitDialog; every other message
// was offered to the object's message map before it got here.
INT_PTR CALLBACK afx_dialog_proc(HWND hWnd, UINT message, WPARAM /*wParam*/, LPARAM /*lParam*/) {
  if (message != WM_INITDIALOG) return FALSE;
  CDialog* pDlg = DYNAMIC_DOWNCAST(CDialog, CWnd::FromHandlePermanent(hWnd));
  if (pDlg == nullptr) return FALSE;  // a form view leaves the focus where it is
  BOOL result = TRUE;
  try {
    result = pDlg->OnInitDialog();
  } catch (CException* e) {
    e->ReportError();
    e->Delete();
    pDlg->EndDialog(-1);
  }
  return result;
}

}  // namespace

INT_PTR AFXAPI AfxCreateDialogWindow(CWnd* pWnd, LPCDLGTEMPLATEW lpTemplate, CWnd* pParentWnd,
                                     HINSTANCE hInst, BOOL bModal) {
  if (pWnd == nullptr || lpTemplate == nullptr || pWnd->m_hWnd != nullptr) return bModal ? -1 : 0;
  CWnd* previous = t_dialog_init;
  t_dialog_init = pWnd;
  HHOOK hook = ::SetWindowsHookExW(WH_CBT, dialog_creation_hook, nullptr, ::GetCurrentThreadId());
  HWND hWndParent = pParentWnd != nullptr ? pParentWnd->GetSafeHwnd() : nullptr;
  INT_PTR result;
  if (bModal) {
    result = ::DialogBoxIndirectParamW(hInst, lpTemplate, hWndParent, afx_dialog_proc, 0);
  } else {
    HWND hWnd = ::CreateDialogIndirectParamW(hInst, lpTemplate, hWndParent, afx_dialog_proc, 0);
    result = hWnd != nullptr ? 1 : 0;
  }
  if (hook != nullptr) ::UnhookWindowsHookEx(hook);
  t_dialog_init = previous;
  return result;
}

LPCDLGTEMPLATEW AFXAPI AfxLoadDialogTemplate(LPCWSTR lpszTemplateName, HINSTANCE* phInst) {
  if (lpszTemplateName == nullptr) return nullptr;
  HINSTANCE hInst = AfxFindResourceHandle(lpszTemplateName, RT_DIALOG);
  HRSRC hResource = ::FindResourceW(hInst, lpszTemplateName, RT_DIALOG);
  if (hResource == nullptr) return nullptr;
  HGLOBAL hTemplate = ::LoadResource(hInst, hResource);
  if (phInst != nullptr) *phInst = hInst;
  return hTemplate != nullptr ? static_cast<LPCDLGTEMPLATEW>(::LockResource(hTemplate)) : nullptr;
}

// --- CDialog ------------------------------------------------------------------------------------------
IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
  ON_COMMAND(IDOK, OnOK)
  ON_COMMAND(IDCANCEL, OnCancel)
  ON_MESSAGE(WM_HELPHITTEST, OnHelpHitTest)
END_MESSAGE_MAP()

LRESULT CDialog::OnHelpHitTest(WPARAM, LPARAM) {
  return m_nIDHelp != 0 ? static_cast<LRESULT>(HID_BASE_RESOURCE + m_nIDHelp) : 0;
}

// The help id is CWnd's m_nIDHelp: the template's number when it has one.
CDialog::CDialog() : m_lpszTemplateName(nullptr), m_pParentWnd(nullptr), m_bModal(FALSE) {}

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_lpszTemplateName(MAKEINTRESOURCEW(nIDTemplate)), m_pParentWnd(pParentWnd), m_bModal(FALSE) {
  m_nIDHelp = nIDTemplate;
}

CDialog::CDialog(LPCWSTR lpszTemplateName, CWnd* pParentWnd)
    : m_lpszTemplateName(lpszTemplateName), m_pParentWnd(pParentWnd), m_bModal(FALSE) {
  if (IS_INTRESOURCE(lpszTemplateName))
    m_nIDHelp = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(lpszTemplateName));
}

BOOL CDialog::Create(LPCWSTR lpszTemplateName, CWnd* pParentWnd) {
  m_lpszTemplateName = lpszTemplateName;
  if (IS_INTRESOURCE(lpszTemplateName) && m_nIDHelp == 0)
    m_nIDHelp = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(lpszTemplateName));
  HINSTANCE hInst = nullptr;
  LPCDLGTEMPLATEW lpTemplate = AfxLoadDialogTemplate(lpszTemplateName, &hInst);
  if (lpTemplate == nullptr) return FALSE;
  if (pParentWnd == nullptr) pParentWnd = m_pParentWnd;
  m_bModal = FALSE;
  return AfxCreateDialogWindow(this, lpTemplate, pParentWnd, hInst, FALSE) != 0;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
  return Create(MAKEINTRESOURCEW(nIDTemplate), pParentWnd);
}

BOOL CDialog::CreateIndirect(LPCDLGTEMPLATEW lpDialogTemplate, CWnd* pParentWnd) {
  m_bModal = FALSE;
  return AfxCreateDialogWindow(this, lpDialogTemplate, pParentWnd, AfxGetResourceHandle(), FALSE) != 0;
}

INT_PTR CDialog::DoModal() {
  HINSTANCE hInst = nullptr;
  LPCDLGTEMPLATEW lpTemplate = AfxLoadDialogTemplate(m_lpszTemplateName, &hInst);
  if (lpTemplate == nullptr) return -1;
  // Without a parent the dialog belongs to the application's main window.
  CWnd* pParent = m_pParentWnd != nullptr ? m_pParentWnd : AfxGetMainWnd();
  m_bModal = TRUE;
  INT_PTR result = AfxCreateDialogWindow(this, lpTemplate, pParent, hInst, TRUE);
  m_bModal = FALSE;
  // The loop destroyed the window; an object still bound (a window that
  // failed before its end) lets go of the handle.
  if (m_hWnd != nullptr && !::IsWindow(m_hWnd)) Detach();
  return result;
}

void CDialog::EndDialog(int nResult) {
  if (m_hWnd == nullptr) return;
  if (m_bModal)
    ::EndDialog(m_hWnd, nResult);
  else
    ::ShowWindow(m_hWnd, SW_HIDE);  // a modeless dialog is destroyed by its owner
}

BOOL CDialog::OnInitDialog() {
  // A failed exchange leaves the dialog open with what the controls show.
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() {
  EndDialog(IDCANCEL);
}

void CDialog::NextDlgCtrl() const {
  ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, 0, 0);
}

void CDialog::PrevDlgCtrl() const {
  ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, 1, 0);
}

void CDialog::GotoDlgCtrl(CWnd* pWndCtrl) {
  if (pWndCtrl != nullptr && pWndCtrl->m_hWnd != nullptr)
    ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(pWndCtrl->m_hWnd), 1);
}

void CDialog::SetDefID(UINT nID) {
  ::SendMessageW(m_hWnd, DM_SETDEFID, nID, 0);
}

DWORD CDialog::GetDefID() const {
  return static_cast<DWORD>(::SendMessageW(m_hWnd, DM_GETDEFID, 0, 0));
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
  // The modal loop does this itself; a modeless dialog needs it from the application's pump.
  if (m_bModal || m_hWnd == nullptr) return FALSE;
  if (pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST) return FALSE;
  return ::IsDialogMessageW(m_hWnd, pMsg);
}

// --- CListBox -------------------------------------------------------------------------------------------
IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CListBox, CWnd)

void CListBox::GetText(int nIndex, CString& rString) const {
  int n = GetTextLen(nIndex);
  if (n < 0) {
    rString.Empty();
    return;
  }
  LPWSTR buffer = rString.GetBufferSetLength(n);
  GetText(nIndex, buffer);
  rString.ReleaseBuffer(n);
}

void CListBox::DrawItem(LPDRAWITEMSTRUCT /*lpDrawItemStruct*/) {}
void CListBox::MeasureItem(LPMEASUREITEMSTRUCT /*lpMeasureItemStruct*/) {}
void CListBox::DeleteItem(LPDELETEITEMSTRUCT /*lpDeleteItemStruct*/) {}

BOOL CListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  switch (message) {
    case WM_DRAWITEM:
      DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
      break;
    case WM_MEASUREITEM:
      MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
      break;
    case WM_DELETEITEM:
      DeleteItem(reinterpret_cast<LPDELETEITEMSTRUCT>(lParam));
      break;
    default:
      return CWnd::OnChildNotify(message, wParam, lParam, pResult);
  }
  if (pResult != nullptr) *pResult = TRUE;
  return TRUE;
}
