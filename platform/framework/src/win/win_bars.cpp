// Control bars and the status bar over the common controls' status control.
#include "afxext.h"
#include "win_internal.h"

IMPLEMENT_DYNAMIC(CControlBar, CWnd)
IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)

BEGIN_MESSAGE_MAP(CControlBar, CWnd)
  ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CStatusBar, CControlBar)
  ON_WM_SIZE()
  ON_MESSAGE(WM_SETTEXT, OnSetText)
END_MESSAGE_MAP()

CControlBar::CControlBar() : m_dwStyle(0) {}

CControlBar::~CControlBar() = default;

int CControlBar::GetBarHeight() const {
  CRect rect;
  GetWindowRect(&rect);
  return rect.Height();
}

LRESULT CControlBar::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM /*lParam*/) {
  // Bars ask the frame they belong to, so commands route through its view.
  if (!IsWindowVisible()) return 0;
  CFrameWnd* pTarget = GetOwner() != nullptr && GetOwner()->IsKindOf(RUNTIME_CLASS(CFrameWnd))
                           ? static_cast<CFrameWnd*>(GetOwner())
                           : GetParentFrame();
  if (pTarget != nullptr) OnUpdateCmdUI(pTarget, static_cast<BOOL>(wParam));
  return 0;
}

namespace {

// The update object of one status pane: its text and whether it is shown.
class CStatusCmdUI : public CCmdUI {
 public:
  void Enable(BOOL bOn) override {
    m_bEnableChanged = TRUE;
    static_cast<CStatusBar*>(m_pOther)->EnablePane(static_cast<int>(m_nIndex), bOn);
  }
  void SetCheck(int) override {}
  void SetText(LPCWSTR lpszText) override {
    static_cast<CStatusBar*>(m_pOther)->SetPaneText(static_cast<int>(m_nIndex), lpszText);
  }
};

// Height of the status line: the menu bar's height, the closest metric of
// one line of text in the interface font.
int default_status_height() {
  int h = ::GetSystemMetrics(SM_CYMENU);
  return h > 0 ? h + 4 : 22;
}

}  // namespace

CStatusBar::CStatusBar() : m_cxIndicator(100), panes_{{ID_SEPARATOR, CString(), true}} {}

CStatusBar::~CStatusBar() = default;

BOOL CStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
  m_dwStyle = dwStyle & CBRS_ALL;
  // The frame places the bar itself.
  DWORD window_style = (dwStyle & ~CBRS_ALL) | CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER | WS_CHILD;
  if (!CreateEx(0, STATUSCLASSNAMEW, nullptr, window_style, 0, 0, 0, default_status_height(),
                afx_hwnd_of(pParentWnd), reinterpret_cast<HMENU>((UINT_PTR)nID)))
    return FALSE;
  LayoutPanes();
  if (CFrameWnd* frame = GetParentFrame()) frame->RecalcLayout();
  return TRUE;
}

BOOL CStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount) {
  panes_.clear();
  for (int i = 0; i < nIDCount; ++i) {
    // Indicators start with their own strings.
    CString text;
    if (lpIDArray[i] != ID_SEPARATOR) text.LoadString(lpIDArray[i]);
    panes_.push_back(Pane{lpIDArray[i], text, true});
  }
  if (panes_.empty()) panes_.push_back(Pane{ID_SEPARATOR, CString(), true});
  if (m_hWnd == nullptr) return TRUE;
  LayoutPanes();
  for (int i = 0; i < GetCount(); ++i) ShowPane(i);
  return TRUE;
}

UINT CStatusBar::GetItemID(int nIndex) const {
  return nIndex >= 0 && nIndex < GetCount() ? panes_[nIndex].id : 0;
}

int CStatusBar::CommandToIndex(UINT nIDFind) const {
  for (int i = 0; i < GetCount(); ++i)
    if (panes_[i].id == nIDFind) return i;
  return -1;
}

void CStatusBar::LayoutPanes() {
  if (m_hWnd == nullptr) return;
  CRect client;
  GetClientRect(&client);
  // The message panes share what the indicators leave.
  int separators = 0;
  for (const Pane& pane : panes_) separators += pane.id == ID_SEPARATOR ? 1 : 0;
  int indicators = GetCount() - separators;
  int stretch = client.Width() - indicators * m_cxIndicator;
  if (separators > 0) stretch /= separators;
  if (stretch < 0) stretch = 0;
  std::vector<int> edges;
  int right = 0;
  for (const Pane& pane : panes_) {
    right += pane.id == ID_SEPARATOR ? stretch : m_cxIndicator;
    edges.push_back(right);
  }
  edges.back() = -1;
  SendMessage(SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
}

void CStatusBar::ShowPane(int nIndex) {
  const Pane& pane = panes_[nIndex];
  LPCWSTR shown = pane.enabled ? pane.text.GetString() : L"";
  SendMessage(SB_SETTEXTW, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(shown));
}

void CStatusBar::EnablePane(int nIndex, BOOL bEnable) {
  if (nIndex < 0 || nIndex >= GetCount()) return;
  bool enabled = bEnable != FALSE;
  if (panes_[nIndex].enabled == enabled) return;
  panes_[nIndex].enabled = enabled;
  if (m_hWnd != nullptr) ShowPane(nIndex);
}

BOOL CStatusBar::IsPaneEnabled(int nIndex) const {
  return nIndex >= 0 && nIndex < GetCount() && panes_[nIndex].enabled;
}

BOOL CStatusBar::SetPaneText(int nIndex, LPCWSTR lpszNewText, BOOL bUpdate) {
  if (nIndex < 0 || nIndex >= GetCount()) return FALSE;
  CString text(lpszNewText != nullptr ? lpszNewText : L"");
  // Setting the text it already shows repaints nothing.
  if (text == panes_[nIndex].text && m_hWnd != nullptr) return TRUE;
  panes_[nIndex].text = text;
  if (m_hWnd == nullptr) return TRUE;
  ShowPane(nIndex);
  if (bUpdate) UpdateWindow();
  return TRUE;
}

void CStatusBar::GetPaneText(int nIndex, CString& rString) const {
  rString.Empty();
  if (nIndex >= 0 && nIndex < GetCount()) rString = panes_[nIndex].text;
}

CString CStatusBar::GetPaneText(int nIndex) const {
  CString text;
  GetPaneText(nIndex, text);
  return text;
}

int CStatusBar::GetBarHeight() const {
  int height = CControlBar::GetBarHeight();
  return height > 0 ? height : default_status_height();
}

void CStatusBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) {
  CStatusCmdUI state;
  state.m_pOther = this;
  state.m_nIndexMax = static_cast<UINT>(GetCount());
  for (int i = 0; i < GetCount(); ++i) {
    state.m_nID = panes_[i].id;
    state.m_nIndex = static_cast<UINT>(i);
    // The message pane belongs to the frame's prompts, not to a command.
    if (state.m_nID == ID_SEPARATOR) continue;
    state.DoUpdate(pTarget, bDisableIfNoHndler);
  }
}

void CStatusBar::OnSize(UINT nType, int cx, int cy) {
  CControlBar::OnSize(nType, cx, cy);
  LayoutPanes();
}

LRESULT CStatusBar::OnSetText(WPARAM /*wParam*/, LPARAM lParam) {
  // The window text of the bar is its message pane.
  int index = CommandToIndex(ID_SEPARATOR);
  return SetPaneText(index >= 0 ? index : 0, reinterpret_cast<LPCWSTR>(lParam));
}
