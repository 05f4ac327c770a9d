// The go-to dialog and the tree's go-to command: the names of all items listed once each, found by
// their beginning as the user types, the tree following every choice, and a button stepping through
// the items that share a name.
#include "wexgotodlg.h"

#include "wexiterateur.h"
#include "wexmi_internal.h"
#include "wextree.h"

#include <memory>
#include <vector>

namespace {

constexpr LPCWSTR kUnit = L"wexui/wexgotodlg";
constexpr LPCWSTR kTreeUnit = L"wexui/wextree";
constexpr UINT kBytesPerLine = 50;

// Sets a flag for the life of the scope.
class FlagScope {
 public:
  explicit FlagScope(bool& flag) : m_flag(flag) { m_flag = true; }
  ~FlagScope() { m_flag = false; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& m_flag;
};

// The names a fill has listed, as a bit filter over their upper-cased forms: a name the filter has
// not seen is in no line yet, so the list need not be searched for it. The list folds case the same
// way for ASCII; beyond ASCII a name may fold onto an ASCII one (a dotless i onto I), so from the first
// such name on, and for a list that had lines before, every name may be listed.
class ListedNames {
 public:
  ListedNames(int nLines, bool bEmptyList) : m_bActive(bEmptyList) {
    size_t bits = 1024;
    while (bits < 8 * static_cast<size_t>(nLines > 0 ? nLines : 0)) bits *= 2;
    m_words.assign(bits / 64, 0);
  }

  // Whether a line may already carry the name; the name counts as listed from now on. The name is
  // upper-cased and hashed two characters at a time without a branch; both of its bits lie in one
  // word of the filter, so a name costs one read of it.
  bool MayBeListed(LPCWSTR name, int nLength) {
    if (!m_bActive) return true;
    const auto fold = [](uint32_t c) { return c - (static_cast<uint32_t>(c - L'a' < 26u) << 5); };
    uint64_t h = 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(nLength);
    uint32_t seen = 0;
    int i = 0;
    for (; i + 2 <= nLength; i += 2) {
      const auto c0 = static_cast<uint32_t>(name[i]), c1 = static_cast<uint32_t>(name[i + 1]);
      seen |= c0 | c1;
      h = (h ^ (static_cast<uint64_t>(fold(c0)) << 32 | fold(c1))) * 0xBF58476D1CE4E5B9ull;
      h ^= h >> 31;
    }
    if (i < nLength) {
      const auto c = static_cast<uint32_t>(name[i]);
      seen |= c;
      h = (h ^ fold(c)) * 0xBF58476D1CE4E5B9ull;
    }
    if (seen >= 0x80) {
      m_bActive = false;
      return true;
    }
    h *= 0x94D049BB133111EBull;
    h ^= h >> 32;
    uint64_t& word = m_words[h & (m_words.size() - 1)];
    const uint64_t bits = uint64_t{1} << (h >> 52 & 63) | uint64_t{1} << (h >> 58);
    const bool listed = (word & bits) == bits;
    word |= bits;
    return listed;
  }

 private:
  std::vector<uint64_t> m_words;
  bool m_bActive;
};

}  // namespace

// --- CWEXItemStruct -----------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CWEXItemStruct, CObject)

CWEXItemStruct::CWEXItemStruct() : m_nCurrent(0) {}

CWEXItemStruct::~CWEXItemStruct() = default;

DWORD_PTR CWEXItemStruct::GetCurrent() const {
  return m_nCurrent >= 0 && m_nCurrent < GetCount() ? m_arrLinks[m_nCurrent] : 0;
}

DWORD_PTR CWEXItemStruct::GetNext() {
  m_nCurrent = m_nCurrent + 1 < GetCount() ? m_nCurrent + 1 : 0;
  return GetCurrent();
}

// --- CWEXGotoDlg --------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CWEXGotoDlg, CDialog)

BEGIN_MESSAGE_MAP(CWEXGotoDlg, CDialog)
  ON_EN_CHANGE(IDC_WEXGOTO_TEXT, OnChangeText)
  ON_LBN_SELCHANGE(IDC_WEXGOTO_LIST, OnSelChangeList)
  ON_LBN_DBLCLK(IDC_WEXGOTO_LIST, OnDblClkList)
  ON_BN_CLICKED(IDC_WEXGOTO_NEXT, OnNextButton)
END_MESSAGE_MAP()

CWEXGotoDlg::CWEXGotoDlg(CWnd* pTree, CWnd* pParent)
    : CDialog(IDD_WEXGOTO, pParent), m_pTree(nullptr), m_hTree(nullptr), m_dwLink(0), m_nChecked(-1) {
  if (pTree != nullptr && pTree->IsKindOf(RUNTIME_CLASS(CWEXTreeCtrl))) {
    m_pTree = static_cast<CWEXTreeCtrl*>(pTree);
    m_hTree = pTree->m_hWnd;
  }
}

CWEXGotoDlg::~CWEXGotoDlg() {
  m_arrItems.RemoveAll();
  m_records.clear();
}

CWEXTreeCtrl* CWEXGotoDlg::LiveTree() {
  if (m_pTree == nullptr || m_hTree == nullptr || !::IsWindow(m_hTree)) return nullptr;
  return CWnd::FromHandlePermanent(m_hTree) == m_pTree ? m_pTree : nullptr;
}

CWEXItemStruct* CWEXGotoDlg::RecordOf(int nLine) {
  if (nLine < 0 || nLine >= m_list.GetCount()) return nullptr;
  const DWORD_PTR index = m_list.GetItemData(nLine);
  if (index >= static_cast<DWORD_PTR>(m_arrItems.GetSize())) return nullptr;
  return static_cast<CWEXItemStruct*>(m_arrItems[static_cast<INT_PTR>(index)]);
}

void CWEXGotoDlg::EnableNext(CWEXItemStruct* pRecord) {
  if (CWnd* pNext = GetDlgItem(IDC_WEXGOTO_NEXT))
    pNext->EnableWindow(pRecord != nullptr && pRecord->GetCount() >= 2);
}

void CWEXGotoDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_WEXGOTO_LIST, m_list);
  DDX_Text(pDX, IDC_WEXGOTO_TEXT, m_strText);
}

BOOL CWEXGotoDlg::OnInitDialog() {
  WEX_TRY {
    CDialog::OnInitDialog();
    m_dwLink = 0;
    m_nLongest = 0;
    FillList();
    if (CWnd* pText = GetDlgItem(IDC_WEXGOTO_TEXT))
      if (m_nLongest >= 1) pText->SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(m_nLongest), 0);
    EnableNext(nullptr);
  }
  WEX_CATCH(kUnit)
  return TRUE;
}

void CWEXGotoDlg::FillList() {
  WEX_TRY {
    CWEXTreeCtrl* pTree = LiveTree();
    if (pTree == nullptr || !::IsWindow(m_list.m_hWnd)) return;
    CWaitCursor wait;
    const int count = static_cast<int>(pTree->GetCount());
    m_list.InitStorage(count, kBytesPerLine);
    m_list.SetCheckStyle(BS_AUTOCHECKBOX);
    m_arrItems.SetSize(0, count > 0 ? count : 0);
    m_records.clear();  // a dialog opened again lists afresh
    m_list.SetRedraw(FALSE);
    // The tree is walked first, its links kept in order, and then listed: the walk keeps its items in
    // the cache, and the listing fetches what it reads a few names ahead.
    std::vector<DWORD_PTR> links;
    links.reserve(count > 0 ? static_cast<size_t>(count) : 0);
    CWEXIterateur walk(pTree);
    for (DWORD_PTR dwLink = walk.First(nullptr); dwLink != 0; dwLink = walk.Next()) links.push_back(dwLink);
    // The tree's own naming lists the node's string as it comes; a host's naming is asked item by
    // item, and may close the tree meanwhile. So may a host's error display, which the tree's own
    // naming calls with the status of every name it reads, and the host's fault reporting, which a
    // name that fails reaches: while the host may have run, an item is looked for before its link
    // is read, and a tree closed meanwhile ends the list.
    const bool ownNames = pTree->HasDefaultModifNameHook();
    bool careful =
        wexmi_internal::g_pfnErrorDisplay.load(std::memory_order_relaxed) != &WEXDefaultErrorDisplay;
    CString name;
    CComBSTR bstrName;
    ListedNames listed(count, m_list.GetCount() == 0);
    // Each link is fetched eight names ahead; with the tree's own naming and no host code between,
    // its node four ahead, read from the link fetched before (the links stay as walked).
    constexpr size_t kLinkAhead = 8, kNodeAhead = 4;
    for (size_t i = 0; i < links.size(); ++i) {
      if (i + kLinkAhead < links.size())
        __builtin_prefetch(reinterpret_cast<const void*>(links[i + kLinkAhead]));
      if (ownNames && !careful && i + kNodeAhead < links.size())
        __builtin_prefetch(reinterpret_cast<const CWEXDataLink*>(links[i + kNodeAhead])->PeekVroNode());
      auto* pLink = reinterpret_cast<CWEXDataLink*>(links[i]);
      if (ownNames) {
        if (careful && pTree->FindTreeItem(links[i]) == nullptr) continue;  // gone meanwhile
        const int length = pTree->ReadObjectName(pLink, nullptr, std::addressof(bstrName));
        careful = careful || length <= 0;  // no name: perhaps a failure, reported to the host
        if (careful && LiveTree() != pTree) break;
        LPCWSTR pszName = length > 0 ? bstrName.m_str : L"";
        AddLine(links[i], pszName, length, listed.MayBeListed(pszName, length));
      } else {
        if (pTree->FindTreeItem(links[i]) == nullptr) continue;  // gone while the host named others
        name = pTree->GetStringNameForModif(pLink);
        if (LiveTree() != pTree) break;
        AddLine(links[i], name, name.GetLength());
      }
    }
    m_list.SetRedraw(TRUE);
    m_list.Invalidate(TRUE);
    m_arrItems.FreeExtra();
  }
  WEX_CATCH(kUnit)
}

// The formatter takes this guarded block for a braced initialiser.
// clang-format off
void CWEXGotoDlg::AddItem(DWORD_PTR dwLink) {
  WEX_TRY {
    const CString name = m_pTree->GetStringNameForModif(reinterpret_cast<CWEXDataLink*>(dwLink));
    AddLine(dwLink, name, name.GetLength());
  }
  WEX_CATCH(kUnit)
}

void CWEXGotoDlg::AddLine(DWORD_PTR dwLink, LPCWSTR name, int nLength, bool bMayBeListed) {
  WEX_TRY {
    if (nLength > m_nLongest) m_nLongest = nLength;
    CWEXItemStruct* pRecord = nullptr;
    const int line = bMayBeListed ? m_list.FindStringExact(-1, name) : LB_ERR;
    if (line != LB_ERR) {
      pRecord = RecordOf(line);
      WEX_CHECK_ARGUMENT(pRecord, kUnit);
    } else {
      pRecord = &m_records.emplace_back();
      const INT_PTR index = m_arrItems.Add(pRecord);
      const int added = m_list.AddString(name);
      if (added >= 0) m_list.SetItemData(added, static_cast<DWORD_PTR>(index));
    }
    pRecord->Add(dwLink);
  }
  WEX_CATCH(kUnit)
}
// clang-format on

BOOL CWEXGotoDlg::FindPrefix(const CString& strText, int& nIndex) {
  nIndex = -1;
  if (strText.IsEmpty()) return FALSE;
  // The list box finds the first line that begins with the text, ignoring case, through its index.
  const int line = m_list.FindString(-1, strText);
  if (line == LB_ERR) return FALSE;
  nIndex = line;
  return TRUE;
}

void CWEXGotoDlg::GoToLink() {
  WEX_TRY {
    CWEXTreeCtrl* pTree = LiveTree();
    if (pTree == nullptr || m_dwLink == 0) return;
    HTREEITEM hItem = pTree->FindTreeItem(m_dwLink);
    if (hItem == nullptr) return;  // the item went away since the list was made
    pTree->SelectItem(hItem);
    pTree->EnsureVisible(hItem);
    pTree->SendMessage(WM_WEXVIEWCHANGED, 0, 0);
  }
  WEX_CATCH(kUnit)
}

void CWEXGotoDlg::OnChangeText() {
  if (m_bShowingLine) return;  // the chosen line's name put into the field, not typed
  WEX_TRY {
    UpdateData(TRUE);
    int line = -1;
    if (FindPrefix(m_strText, line)) {
      m_list.SetTopIndex(line);
      m_list.SetCurSel(line);
      UpdateData(FALSE);
      CWEXItemStruct* pRecord = RecordOf(line);
      m_dwLink = pRecord != nullptr ? pRecord->GetCurrent() : 0;
      EnableNext(pRecord);
      GoToLink();
    } else {
      m_list.SetCurSel(-1);
      m_dwLink = 0;
      EnableNext(nullptr);
    }
    UpdateData(FALSE);
  }
  WEX_CATCH(kUnit)
}

void CWEXGotoDlg::OnSelChangeList() {
  WEX_TRY {
    UpdateData(TRUE);
    const int line = m_list.GetCurSel();
    CWEXItemStruct* pRecord = RecordOf(line);
    if (pRecord != nullptr) {
      m_dwLink = pRecord->GetCurrent();
      m_list.GetText(line, m_strText);
      EnableNext(pRecord);
      if (m_nChecked >= 0 && m_nChecked < m_list.GetCount()) m_list.SetCheck(m_nChecked, 0);
      m_list.SetCheck(line, 1);
      m_nChecked = line;
    } else {
      m_dwLink = 0;
      EnableNext(nullptr);
    }
    // Showing the name must not search again: a longer name with the same beginning could come
    // first in the list and take the choice away from the line.
    {
      FlagScope showing(m_bShowingLine);
      UpdateData(FALSE);
    }
    GoToLink();
  }
  WEX_CATCH(kUnit)
}

void CWEXGotoDlg::OnDblClkList() {
  OnSelChangeList();
}

void CWEXGotoDlg::OnNextButton() {
  WEX_TRY {
    CWEXItemStruct* pRecord = RecordOf(m_list.GetCurSel());
    if (pRecord != nullptr) {
      m_dwLink = pRecord->GetNext();
      GoToLink();
    } else {
      m_dwLink = 0;
    }
  }
  WEX_CATCH(kUnit)
}

void CWEXGotoDlg::OnOK() {
  if (m_dwLink != 0) {
    CDialog::OnOK();
    return;
  }
  ::MessageBeep(0xFFFFFFFF);
}

// --- The tree's go-to command -------------------------------------------------------------------

void CWEXTreeCtrl::OnItemAtteindre() {
  AFX_MANAGE_STATE(AfxGetAppModuleState());
  WEX_TRY {
    // What the user saw before browsing, by link, to put back on Cancel.
    HTREEITEM hSelected = GetSelectedItem();
    HTREEITEM hTop = GetFirstVisibleItem();
    const DWORD_PTR dwSelected = hSelected != nullptr ? GetItemData(hSelected) : 0;
    const DWORD_PTR dwTop = hTop != nullptr ? GetItemData(hTop) : 0;
    const HWND hTree = m_hWnd;

    CWEXGotoDlg dialog(this, nullptr);
    const INT_PTR result = dialog.DoModal();
    if (!::IsWindow(hTree) || CWnd::FromHandlePermanent(hTree) != this) return;  // the tree went away
    if (result == IDOK) {
      HTREEITEM hItem = FindTreeItem(dialog.GetLink());
      if (hItem == nullptr) return;
      SelectItem(hItem);
      EnsureVisible(hItem);
      SendMessage(WM_WEXVIEWCHANGED, 0, 0);
      return;
    }
    // Cancel: the selection and the first visible item the tree had before the dialog, as far as
    // their items still exist.
    HTREEITEM hBack = dwSelected != 0 ? FindTreeItem(dwSelected) : nullptr;
    if (hBack != nullptr && hBack != GetSelectedItem()) SelectItem(hBack);
    HTREEITEM hBackTop = dwTop != 0 ? FindTreeItem(dwTop) : nullptr;
    if (hBackTop != nullptr) SelectSetFirstVisible(hBackTop);
    SendMessage(WM_WEXVIEWCHANGED, 0, 0);
  }
  WEX_CATCH(kTreeUnit)
}

void CWEXTreeCtrl::OnUpdateItemAtteindre(CCmdUI* pCmdUI) {
  WEX_TRY {
    pCmdUI->Enable(::IsWindow(m_hWnd) && GetCount() > 0);
  }
  WEX_CATCH(kTreeUnit)
}
