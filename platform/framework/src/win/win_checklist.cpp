// CCheckListBox: an owner-drawn list box with strings whose lines carry a
// check box. A line checked or disabled has a record of that state, kept in
// step with the lines' positions as lines are added, inserted and deleted;
// plain lines have none. The lines' item data remain the caller's.
#include <memory>
#include <vector>

#include "afxwin.h"
#include "win_internal.h"

struct CCheckListBox::LineState {
  int check = BST_UNCHECKED;
  BOOL enabled = TRUE;
};

// One slot per line, null for a line in the plain state; lines past the end have none either.
struct CCheckListBox::LineStates {
  std::vector<std::unique_ptr<LineState>> lines;
};

namespace {
constexpr int kBox = 13;    // side of the check box in pixels
constexpr int kMargin = 2;  // space around the box
}  // namespace

IMPLEMENT_DYNAMIC(CCheckListBox, CListBox)

CCheckListBox::CCheckListBox() : m_nStyle(BS_CHECKBOX), m_pStates(new LineStates) {}

CCheckListBox::~CCheckListBox() {
  delete m_pStates;
}

BOOL CCheckListBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  // The lines are drawn here and keep their strings.
  dwStyle = (dwStyle & ~LBS_OWNERDRAWVARIABLE) | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS;
  return CListBox::Create(dwStyle, rect, pParentWnd, nID);
}

void CCheckListBox::SetCheckStyle(UINT nStyle) {
  if (nStyle == BS_CHECKBOX || nStyle == BS_AUTOCHECKBOX || nStyle == BS_AUTO3STATE || nStyle == BS_3STATE)
    m_nStyle = nStyle;
}

int CCheckListBox::CheckBoxWidth() const {
  return kBox + 2 * kMargin;
}

CCheckListBox::LineState* CCheckListBox::StateOf(int nIndex) const {
  const auto& lines = m_pStates->lines;
  return nIndex >= 0 && static_cast<size_t>(nIndex) < lines.size() ? lines[static_cast<size_t>(nIndex)].get()
                                                                   : nullptr;
}

CCheckListBox::LineState* CCheckListBox::EnsureState(int nIndex) {
  if (nIndex < 0 || nIndex >= GetCount()) return nullptr;
  auto& lines = m_pStates->lines;
  if (static_cast<size_t>(nIndex) >= lines.size()) lines.resize(static_cast<size_t>(nIndex) + 1);
  auto& slot = lines[static_cast<size_t>(nIndex)];
  if (!slot) slot = std::make_unique<LineState>();
  return slot.get();
}

void CCheckListBox::SetCheck(int nIndex, int nCheck) {
  if (nCheck == BST_INDETERMINATE && m_nStyle != BS_AUTO3STATE && m_nStyle != BS_3STATE) nCheck = BST_CHECKED;
  LineState* s = EnsureState(nIndex);
  if (s == nullptr || s->check == nCheck) return;
  s->check = nCheck;
  CRect rc;
  if (GetItemRect(nIndex, &rc) != LB_ERR) InvalidateRect(&rc, TRUE);
}

int CCheckListBox::GetCheck(int nIndex) const {
  LineState* s = StateOf(nIndex);
  return s != nullptr ? s->check : BST_UNCHECKED;
}

void CCheckListBox::Enable(int nIndex, BOOL bEnabled) {
  LineState* s = EnsureState(nIndex);
  if (s == nullptr) return;
  s->enabled = bEnabled;
  CRect rc;
  if (GetItemRect(nIndex, &rc) != LB_ERR) InvalidateRect(&rc, TRUE);
}

BOOL CCheckListBox::IsEnabled(int nIndex) const {
  LineState* s = StateOf(nIndex);
  return s != nullptr ? s->enabled : TRUE;
}

void CCheckListBox::ToggleCheck(int nIndex) {
  if (nIndex < 0 || nIndex >= GetCount() || !IsEnabled(nIndex)) return;
  if (m_nStyle == BS_AUTOCHECKBOX || m_nStyle == BS_AUTO3STATE) {
    int check = GetCheck(nIndex);
    int next = check == BST_UNCHECKED                              ? BST_CHECKED
               : check == BST_CHECKED && m_nStyle == BS_AUTO3STATE ? BST_INDETERMINATE
                                                                   : BST_UNCHECKED;
    SetCheck(nIndex, next);
  }
  CWnd* pParent = GetParent();
  if (pParent != nullptr)
    pParent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), CLBN_CHKCHANGE),
                         reinterpret_cast<LPARAM>(m_hWnd));
}

void CCheckListBox::PreSubclassWindow() {
  CListBox::PreSubclassWindow();
  // The list was measured before this object knew it: make room for the box.
  if ((GetStyle() & LBS_OWNERDRAWFIXED) && GetItemHeight(0) < kBox + kMargin)
    SendMessage(LB_SETITEMHEIGHT, 0, MAKELPARAM(kBox + kMargin, 0));
}

void CCheckListBox::MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) {
  if (lpMeasureItemStruct->itemHeight < static_cast<UINT>(kBox + kMargin))
    lpMeasureItemStruct->itemHeight = kBox + kMargin;
}

void CCheckListBox::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
  HDC dc = lpDrawItemStruct->hDC;
  CRect rc(lpDrawItemStruct->rcItem);
  int index = static_cast<int>(lpDrawItemStruct->itemID);
  if (index < 0 || index >= GetCount()) return;
  LineState* s = StateOf(index);
  BOOL enabled = IsWindowEnabled() && (s == nullptr || s->enabled);
  // The box, at the left.
  CRect box(rc.left + kMargin, rc.top + (rc.Height() - kBox) / 2, 0, 0);
  box.right = box.left + kBox;
  box.bottom = box.top + kBox;
  CRect area(rc.left, rc.top, box.right + kMargin, rc.bottom);
  ::FillRect(dc, &area, ::GetSysColorBrush(COLOR_WINDOW));
  ::FillRect(dc, &box, ::GetSysColorBrush(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
  ::FrameRect(dc, &box, ::GetSysColorBrush(COLOR_BTNSHADOW));
  int check = s != nullptr ? s->check : BST_UNCHECKED;
  if (check != BST_UNCHECKED) {
    CRect mark = box;
    mark.DeflateRect(3, 3);
    ::FillRect(
        dc, &mark,
        ::GetSysColorBrush(check == BST_INDETERMINATE || !enabled ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
  }
  // The text, right of the box.
  CRect text(area.right, rc.top, rc.right, rc.bottom);
  bool selected = (lpDrawItemStruct->itemState & ODS_SELECTED) != 0;
  ::FillRect(dc, &text, ::GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  CString line;
  GetText(index, line);
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, ::GetSysColor(!enabled   ? COLOR_GRAYTEXT
                                   : selected ? COLOR_HIGHLIGHTTEXT
                                              : COLOR_WINDOWTEXT));
  CRect inner = text;
  inner.left += 2;
  ::DrawTextW(dc, line, line.GetLength(), &inner, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  if (lpDrawItemStruct->itemState & ODS_FOCUS) ::DrawFocusRect(dc, &text);
}

LRESULT CCheckListBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case LB_ADDSTRING:
    case LB_INSERTSTRING: {
      // A new line starts plain; the lines after it carry their records one place down.
      LRESULT at = CListBox::WindowProc(message, wParam, lParam);
      auto& lines = m_pStates->lines;
      if (at >= 0 && static_cast<size_t>(at) < lines.size()) lines.insert(lines.begin() + at, nullptr);
      return at;
    }
    case LB_DELETESTRING: {
      LRESULT r = CListBox::WindowProc(message, wParam, lParam);
      auto& lines = m_pStates->lines;
      if (r != LB_ERR && wParam < lines.size())
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(wParam));
      return r;
    }
    case LB_RESETCONTENT:
    case WM_DESTROY: {
      LRESULT r = CListBox::WindowProc(message, wParam, lParam);
      m_pStates->lines.clear();
      return r;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      // A press on a line's box toggles it; the line is selected as well.
      LRESULT r = CListBox::WindowProc(message, wParam, lParam);
      CPoint pt(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
      LRESULT hit = SendMessage(LB_ITEMFROMPOINT, 0, MAKELPARAM(pt.x, pt.y));
      if (HIWORD(hit) == 0 && pt.x < CheckBoxWidth() && ::IsWindow(m_hWnd)) ToggleCheck(LOWORD(hit));
      return r;
    }
    case WM_KEYDOWN:
      if (wParam == VK_SPACE) {
        int index = GetCurSel();
        if (index < 0) index = static_cast<int>(SendMessage(LB_GETCARETINDEX));
        ToggleCheck(index);
        return 0;
      }
      break;
    case WM_CHAR:
      if (wParam == L' ') return 0;  // Space toggles; it finds no line
      break;
    default:
      break;
  }
  return CListBox::WindowProc(message, wParam, lParam);
}
