// The common-control classes over the real controls: a tree view driven
// through CTreeCtrl and clicked by the simulated user, with its
// notifications reflected into a derived class; image lists cut from a
// bitmap resource; the edit control of in-place label editing; tooltips.
#include <afxcmn.h>
#include <standin_gdi.h>

#include <algorithm>

#include "data/fwgdi_test_ids.h"
#include "win_test_util.h"

namespace {

using fwtest::log;
using fwtest::note;

constexpr int kTreeId = 51;
constexpr int kLeft = 200;  // screen position of the parent window
constexpr int kTop = 100;

std::string narrow(const CString& s) {
  std::string out;
  for (int i = 0; i < s.GetLength(); ++i) out += static_cast<char>(s[i]);
  return out;
}

// A tree that hears its own notifications through reflection.
class RecordingTree : public CTreeCtrl {
 public:
  BOOL accept_edits = TRUE;
  afx_msg void OnSelChanged(NMHDR* pNMHDR, LRESULT* pResult) {
    auto* nm = reinterpret_cast<NMTREEVIEWW*>(pNMHDR);
    note("selchanged " + narrow(GetItemText(nm->itemNew.hItem)) +
         (nm->action == TVC_BYMOUSE ? " by mouse" : ""));
    *pResult = 0;
  }
  afx_msg void OnDeleteItem(NMHDR* pNMHDR, LRESULT* pResult) {
    auto* nm = reinterpret_cast<NMTREEVIEWW*>(pNMHDR);
    note("deleted " + std::to_string(nm->itemOld.lParam));
    *pResult = 0;
  }
  afx_msg void OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult) {
    auto* info = reinterpret_cast<NMTVDISPINFOW*>(pNMHDR);
    note(info->item.pszText != nullptr ? "edited" : "edit cancelled");
    *pResult = accept_edits;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(RecordingTree, CTreeCtrl)
  ON_NOTIFY_REFLECT(TVN_SELCHANGEDW, OnSelChanged)
  ON_NOTIFY_REFLECT(TVN_DELETEITEMW, OnDeleteItem)
  ON_NOTIFY_REFLECT(TVN_ENDLABELEDITW, OnEndLabelEdit)
END_MESSAGE_MAP()

// The parent would see the notifications only if the tree left them.
class TreeParent : public CWnd {
 public:
  afx_msg void OnSelChanged(NMHDR*, LRESULT*) { note("parent selchanged"); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TreeParent, CWnd)
  ON_NOTIFY(TVN_SELCHANGEDW, kTreeId, OnSelChanged)
END_MESSAGE_MAP()

class TreeCtrlTest : public fwtest::WindowTest {
 protected:
  void SetUp() override {
    fwtest::WindowTest::SetUp();
    ASSERT_TRUE(parent_.CreateEx(0, nullptr, L"parent", WS_POPUP | WS_VISIBLE, kLeft, kTop, 300, 300, nullptr,
                                 nullptr));
    own(parent_.m_hWnd);
    ASSERT_TRUE(tree_.Create(WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_EDITLABELS,
                             CRect(0, 0, 300, 300), &parent_, kTreeId));
  }
  void TearDown() override {
    tree_.DestroyWindow();
    parent_.DestroyWindow();
    CImageList::DeleteTempMap();
    fwtest::WindowTest::TearDown();
  }
  // Fruits (1) > Apple (2), Pear (3); Vegetables (4) > Leek (5).
  void fill() {
    fruits_ = tree_.InsertItem(TVIF_TEXT | TVIF_PARAM, L"Fruits", 0, 0, 0, 0, 1, TVI_ROOT, TVI_LAST);
    apple_ = tree_.InsertItem(TVIF_TEXT | TVIF_PARAM, L"Apple", 0, 0, 0, 0, 2, fruits_, TVI_LAST);
    pear_ = tree_.InsertItem(TVIF_TEXT | TVIF_PARAM, L"Pear", 0, 0, 0, 0, 3, fruits_, TVI_LAST);
    vegetables_ = tree_.InsertItem(L"Vegetables");
    tree_.SetItemData(vegetables_, 4);
    leek_ = tree_.InsertItem(L"Leek", 1, 2, vegetables_);
    tree_.SetItemData(leek_, 5);
  }
  // The screen point in the middle of an item's label.
  POINT label_point(HTREEITEM hItem) {
    CRect r;
    EXPECT_TRUE(tree_.GetItemRect(hItem, &r, TRUE));
    CPoint p = r.CenterPoint();
    tree_.ClientToScreen(&p);
    return p;
  }
  TreeParent parent_;
  RecordingTree tree_;
  standin::SimulatedUser user_;
  HTREEITEM fruits_ = nullptr, apple_ = nullptr, pear_ = nullptr, vegetables_ = nullptr, leek_ = nullptr;
};

TEST_F(TreeCtrlTest, InsertedItemsKeepTheirRelationsTextsImagesAndData) {
  fill();
  EXPECT_EQ(5u, tree_.GetCount());
  EXPECT_EQ(fruits_, tree_.GetRootItem());
  EXPECT_EQ(vegetables_, tree_.GetNextSiblingItem(fruits_));
  EXPECT_EQ(fruits_, tree_.GetPrevSiblingItem(vegetables_));
  EXPECT_EQ(apple_, tree_.GetChildItem(fruits_));
  EXPECT_EQ(pear_, tree_.GetNextSiblingItem(apple_));
  EXPECT_EQ(nullptr, tree_.GetNextSiblingItem(pear_));
  EXPECT_EQ(fruits_, tree_.GetParentItem(pear_));
  EXPECT_TRUE(tree_.ItemHasChildren(vegetables_));
  EXPECT_FALSE(tree_.ItemHasChildren(leek_));

  EXPECT_EQ(CString(L"Pear"), tree_.GetItemText(pear_));
  EXPECT_EQ(3u, tree_.GetItemData(pear_));
  EXPECT_EQ(5u, tree_.GetItemData(leek_));
  int image = -1, selected = -1;
  ASSERT_TRUE(tree_.GetItemImage(leek_, image, selected));
  EXPECT_EQ(1, image);
  EXPECT_EQ(2, selected);
  EXPECT_TRUE(tree_.SetItemImage(leek_, 4, 5));
  tree_.GetItemImage(leek_, image, selected);
  EXPECT_EQ(4, image);
  EXPECT_EQ(5, selected);

  // A label longer than the first buffer comes back whole.
  CString long_text;
  for (int i = 0; i < 150; ++i) long_text += L"ab";
  long_text += L"-end";
  EXPECT_TRUE(tree_.SetItemText(apple_, long_text));
  EXPECT_EQ(long_text, tree_.GetItemText(apple_));
  for (int length : {254, 255, 256, 1023, 1024, 5000}) {
    CString text;
    for (int i = 0; i < length; ++i) text += static_cast<wchar_t>(L'a' + i % 26);
    EXPECT_TRUE(tree_.SetItemText(apple_, text));
    EXPECT_EQ(text, tree_.GetItemText(apple_)) << length << " characters";
  }

  // Sorting orders the children by their labels.
  tree_.InsertItem(L"Cherry", fruits_, TVI_FIRST);
  tree_.SetItemText(apple_, L"Apple");
  EXPECT_EQ(CString(L"Cherry"), tree_.GetItemText(tree_.GetChildItem(fruits_)));
  EXPECT_TRUE(tree_.SortChildren(fruits_));
  EXPECT_EQ(apple_, tree_.GetChildItem(fruits_));
  EXPECT_EQ(pear_, tree_.GetNextSiblingItem(tree_.GetNextSiblingItem(apple_)));
}

TEST_F(TreeCtrlTest, ExpansionAndSelectionShowThroughStatesAndVisibleOrder) {
  fill();
  EXPECT_EQ(vegetables_, tree_.GetNextVisibleItem(fruits_));
  EXPECT_TRUE(tree_.Expand(fruits_, TVE_EXPAND));
  EXPECT_EQ(static_cast<UINT>(TVIS_EXPANDED), tree_.GetItemState(fruits_, TVIS_EXPANDED));
  EXPECT_EQ(fruits_, tree_.GetFirstVisibleItem());
  EXPECT_EQ(apple_, tree_.GetNextVisibleItem(fruits_));
  EXPECT_EQ(pear_, tree_.GetPrevVisibleItem(vegetables_));
  EXPECT_EQ(vegetables_, tree_.GetLastVisibleItem());
  EXPECT_GE(tree_.GetVisibleCount(), 4u);

  EXPECT_TRUE(tree_.SetItemState(pear_, TVIS_BOLD, TVIS_BOLD));
  EXPECT_EQ(static_cast<UINT>(TVIS_BOLD), tree_.GetItemState(pear_, TVIS_BOLD | TVIS_CUT));

  EXPECT_TRUE(tree_.SelectItem(pear_));
  EXPECT_EQ(pear_, tree_.GetSelectedItem());
  EXPECT_EQ(static_cast<UINT>(TVIS_SELECTED), tree_.GetItemState(pear_, TVIS_SELECTED));
  EXPECT_EQ(std::vector<std::string>{"selchanged Pear"}, log());

  EXPECT_TRUE(tree_.SelectDropTarget(leek_));
  EXPECT_EQ(leek_, tree_.GetDropHilightItem());
  EXPECT_TRUE(tree_.SelectDropTarget(nullptr));
  EXPECT_EQ(nullptr, tree_.GetDropHilightItem());

  EXPECT_TRUE(tree_.Expand(fruits_, TVE_COLLAPSE));
  EXPECT_EQ(vegetables_, tree_.GetNextVisibleItem(fruits_));
}

TEST_F(TreeCtrlTest, ClickSelectsAndOnlyTheDerivedTreeHearsTheReflectedNotification) {
  fill();
  tree_.Expand(fruits_, TVE_EXPAND);
  user_.pump_until_idle();
  log().clear();

  POINT at = label_point(pear_);
  CPoint client(at);
  tree_.ScreenToClient(&client);
  UINT flags = 0;
  EXPECT_EQ(pear_, tree_.HitTest(client, &flags));
  EXPECT_NE(0u, flags & TVHT_ONITEMLABEL);

  user_.click(at);
  user_.pump_until_idle();
  EXPECT_EQ(pear_, tree_.GetSelectedItem());
  EXPECT_EQ(std::vector<std::string>{"selchanged Pear by mouse"}, log());
}

TEST_F(TreeCtrlTest, DeletingAnItemReflectsOneNotificationPerItemRemoved) {
  fill();
  EXPECT_TRUE(tree_.DeleteItem(fruits_));
  std::vector<std::string> seen = log();
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ((std::vector<std::string>{"deleted 1", "deleted 2", "deleted 3"}), seen);
  EXPECT_EQ(2u, tree_.GetCount());
  EXPECT_EQ(vegetables_, tree_.GetRootItem());

  log().clear();
  EXPECT_TRUE(tree_.DeleteAllItems());
  EXPECT_EQ(0u, tree_.GetCount());
  EXPECT_EQ(2u, log().size());
  EXPECT_EQ(nullptr, tree_.GetRootItem());
}

TEST_F(TreeCtrlTest, LabelEditedInPlaceThroughTheEditControlBecomesTheItemText) {
  fill();
  CEdit* edit = tree_.EditLabel(pear_);
  ASSERT_NE(nullptr, edit);
  EXPECT_EQ(edit, tree_.GetEditControl());
  CString text;
  edit->GetWindowText(text);
  EXPECT_EQ(CString(L"Pear"), text);

  edit->SetSel(0, -1);
  int start = -1, end = -1;
  edit->GetSel(start, end);
  EXPECT_EQ(0, start);
  EXPECT_EQ(4, end);
  edit->ReplaceSel(L"Quince");
  edit->GetWindowText(text);
  EXPECT_EQ(CString(L"Quince"), text);

  EXPECT_TRUE(tree_.EndEditLabelNow(FALSE));
  EXPECT_EQ(CString(L"Quince"), tree_.GetItemText(pear_));
  EXPECT_EQ((std::vector<std::string>{"edited"}), log());  // editing leaves the selection alone
  EXPECT_EQ(nullptr, tree_.GetEditControl());

  // A refusal of the tree's own handler keeps the old label.
  tree_.accept_edits = FALSE;
  edit = tree_.EditLabel(apple_);
  ASSERT_NE(nullptr, edit);
  edit->SetWindowText(L"Crab");
  tree_.EndEditLabelNow(FALSE);
  EXPECT_EQ(CString(L"Apple"), tree_.GetItemText(apple_));
}

TEST_F(TreeCtrlTest, ImageListCutFromABitmapResourceDrawsWithItsMaskAndServesTheTree) {
  CImageList images;
  ASSERT_TRUE(images.Create(IDB_STRIP, 16, 1, RGB(255, 0, 255)));
  EXPECT_EQ(3, images.GetImageCount());
  EXPECT_EQ(&images, CImageList::FromHandle(images.GetSafeHandle()));

  // Drawn transparently, the masked corner keeps what was below.
  tree_.ShowWindow(SW_HIDE);
  CClientDC pdc(&parent_);
  pdc.FillSolidRect(0, 0, 60, 20, RGB(255, 255, 255));
  EXPECT_TRUE(images.Draw(&pdc, 1, CPoint(20, 0), ILD_TRANSPARENT));
  auto at = [](int x, int y) {
    DWORD p = standin::screen_pixel(kLeft + x, kTop + y);
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  };
  EXPECT_EQ(RGB(255, 255, 255), at(21, 1));
  EXPECT_EQ(RGB(0, 160, 0), at(28, 8));
  EXPECT_EQ(RGB(255, 255, 255), at(37, 8));

  EXPECT_EQ(nullptr, tree_.SetImageList(&images, TVSIL_NORMAL));
  EXPECT_EQ(&images, tree_.GetImageList(TVSIL_NORMAL));
  EXPECT_TRUE(images.Remove(0));
  EXPECT_EQ(2, images.GetImageCount());

  // Lists the framework did not create come back as temporaries.
  HIMAGELIST raw = ::ImageList_Create(8, 8, ILC_COLOR32, 1, 1);
  CImageList* previous = tree_.SetImageList(CImageList::FromHandle(raw), TVSIL_STATE);
  EXPECT_EQ(nullptr, previous);
  CImageList* state = tree_.GetImageList(TVSIL_STATE);
  ASSERT_NE(nullptr, state);
  EXPECT_EQ(raw, state->GetSafeHandle());
  EXPECT_EQ(nullptr, CImageList::FromHandlePermanent(raw));
  tree_.SetImageList(nullptr, TVSIL_STATE);
  CImageList::DeleteTempMap();
  EXPECT_EQ(0, ::ImageList_GetImageCount(raw));  // still alive after its temporary went
  ::ImageList_Destroy(raw);

  EXPECT_EQ(&images, tree_.SetImageList(nullptr, TVSIL_NORMAL));
  EXPECT_TRUE(images.DeleteImageList());
  EXPECT_EQ(nullptr, images.GetSafeHandle());
}

TEST_F(TreeCtrlTest, DragImageOfAnItemIsAListOwnedByTheCaller) {
  fill();
  CImageList images;
  ASSERT_TRUE(images.Create(IDB_STRIP, 16, 1, RGB(255, 0, 255)));
  tree_.SetImageList(&images, TVSIL_NORMAL);
  CImageList* drag = tree_.CreateDragImage(fruits_);
  ASSERT_NE(nullptr, drag);
  EXPECT_EQ(1, drag->GetImageCount());
  EXPECT_EQ(drag, CImageList::FromHandlePermanent(drag->GetSafeHandle()));
  EXPECT_TRUE(drag->BeginDrag(0, CPoint(0, 0)));
  EXPECT_TRUE(CImageList::DragEnter(&tree_, CPoint(10, 10)));
  EXPECT_TRUE(CImageList::DragMove(CPoint(20, 20)));
  EXPECT_TRUE(CImageList::DragLeave(&tree_));
  CImageList::EndDrag();
  HIMAGELIST handle = drag->GetSafeHandle();
  delete drag;
  EXPECT_EQ(nullptr, CImageList::FromHandlePermanent(handle));
  tree_.SetImageList(nullptr, TVSIL_NORMAL);
}

TEST_F(TreeCtrlTest, TooltipToolsTakeTheirTextsAndTheTreeTakesTheTooltip) {
  CToolTipCtrl tip;
  ASSERT_TRUE(tip.Create(&parent_));
  EXPECT_EQ(0u, tip.GetStyle() & WS_CHILD);
  EXPECT_TRUE(tip.AddTool(&tree_, L"the whole tree"));
  EXPECT_TRUE(tip.AddTool(&parent_, L"a corner", CRect(0, 0, 10, 10), 7));
  EXPECT_EQ(2, tip.GetToolCount());
  CString text;
  tip.GetText(text, &tree_);
  EXPECT_EQ(CString(L"the whole tree"), text);
  tip.UpdateTipText(L"renamed", &parent_, 7);
  tip.GetText(text, &parent_, 7);
  EXPECT_EQ(CString(L"renamed"), text);
  tip.DelTool(&parent_, 7);
  EXPECT_EQ(1, tip.GetToolCount());

  tip.SetMaxTipWidth(120);
  EXPECT_EQ(120, tip.GetMaxTipWidth());

  CToolTipCtrl* before = tree_.GetToolTips();
  HWND before_hwnd = before != nullptr ? before->m_hWnd : nullptr;
  CToolTipCtrl* replaced = tree_.SetToolTips(&tip);
  EXPECT_EQ(before_hwnd, replaced != nullptr ? replaced->m_hWnd : nullptr);
  EXPECT_EQ(&tip, tree_.GetToolTips());
  tree_.SetToolTips(nullptr);
  tip.DestroyWindow();
}

TEST_F(TreeCtrlTest, EditControlTracksSelectionLimitAndTheUsersChanges) {
  CEdit edit;
  ASSERT_TRUE(edit.Create(WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, CRect(10, 10, 200, 30), &parent_, 60));
  tree_.ShowWindow(SW_HIDE);
  edit.SetWindowText(L"hello world");
  EXPECT_FALSE(edit.GetModify());
  edit.SetSel(6, 11);
  EXPECT_EQ(static_cast<DWORD>(MAKELONG(6, 11)), edit.GetSel());
  edit.ReplaceSel(L"there");
  CString text;
  edit.GetWindowText(text);
  EXPECT_EQ(CString(L"hello there"), text);

  edit.SetLimitText(12);
  EXPECT_EQ(12u, edit.GetLimitText());
  edit.SetFocus();
  edit.SetSel(11, 11);
  edit.SetModify(FALSE);
  user_.type_text(L"!?");
  user_.pump_until_idle();
  edit.GetWindowText(text);
  EXPECT_EQ(CString(L"hello there!"), text);  // the limit stops the second character
  EXPECT_TRUE(edit.GetModify());
  edit.DestroyWindow();
}

}  // namespace
