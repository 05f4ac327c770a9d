// Styles that give a tree view behaviour of its own: check boxes, one open branch at a time, the
// tooltip following TVS_NOTOOLTIPS, and the notification format.
#include <algorithm>

#include "tree_host.h"

namespace {

using tree_host::Seen;
using tree_host::state;

class TreeStylesTest : public tree_host::TreeHostTest {
 protected:
  // Returns the recorded codes in their order, first without any WM_LBUTTONUP and then without
  // every code named in left_out, each occurrence of it. With {} only WM_LBUTTONUP is dropped.
  std::vector<UINT> codes_without(std::initializer_list<UINT> left_out) const {
    std::vector<UINT> c = codes();
    c.erase(std::remove(c.begin(), c.end(), static_cast<UINT>(WM_LBUTTONUP)), c.end());  // the tree's own
    for (UINT code : left_out) c.erase(std::remove(c.begin(), c.end(), code), c.end());
    return c;
  }
  // A point on the item's state image, found by hit testing across its row.
  POINT state_icon_point(HTREEITEM item) {
    // Walks the whole row rectangle from x = 0 rightward along its vertical middle and takes the
    // first column that hit-tests to this item with TVHT_ONITEMSTATEICON. The returned point is 3
    // pixels right of that column, so a click lands inside the image and not on its edge.
    RECT r = rect(item, false);
    int y = (r.top + r.bottom) / 2;
    for (int x = 0; x < r.right; ++x) {
      TVHITTESTINFO ht{};
      ht.pt = POINT{x, y};
      if (TreeView_HitTest(tree_, &ht) == item && (ht.flags & TVHT_ONITEMSTATEICON)) return screen(x + 3, y);
    }
    // If no column qualifies, the test is marked failed but goes on, with a point at the row's
    // left edge so the caller still gets a value.
    ADD_FAILURE() << "no state image on the row";
    return screen(0, y);
  }
};

TEST_F(TreeStylesTest, CheckBoxesComeWithTheStyleAndToggleBySpaceAndClick) {
  create(TVS_CHECKBOXES | TVS_HASBUTTONS | TVS_LINESATROOT);
  // The state image list is read straight after creation, before any item exists, so the style
  // alone must have built it.
  auto list = reinterpret_cast<HIMAGELIST>(SendMessageW(tree_, TVM_GETIMAGELIST, TVSIL_STATE, 0));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(ImageList_GetImageCount(list), 3);  // none, unchecked, checked
  HTREEITEM a = insert(TVI_ROOT, L"apples", 1);
  // The leading space gives a label that a typed space could match by incremental search. The
  // space presses below would move the selection here if they were taken as search characters.
  HTREEITEM b = insert(TVI_ROOT, L" pears", 2);
  // TreeView_GetCheckState is the state image index minus one. A new item gets index 1 and so
  // reads 0 (unchecked).
  EXPECT_EQ(TreeView_GetCheckState(tree_, a), 0u);
  TreeView_SelectItem(tree_, a);
  SetFocus(tree_);
  user_.pump_until_idle();

  std::vector<std::pair<int, int>> changes;
  // Records each old/new state image index pair and checks that the notification names the
  // selected item, because a key press toggles the selection's box.
  state().answer = [&](NMHDR* hdr) -> LRESULT {
    if (hdr->code == NM_TVSTATEIMAGECHANGING) {
      auto* nm = reinterpret_cast<NMTVSTATEIMAGECHANGING*>(hdr);
      changes.emplace_back(nm->iOldStateImageIndex, nm->iNewStateImageIndex);
      EXPECT_EQ(nm->hti, TreeView_GetSelection(state().tree));
    }
    return 0;
  };
  forget();
  user_.press(VK_SPACE);
  user_.pump_until_idle();
  // Space on the focused tree reports the key first and then asks before flipping the box. No
  // selection notification appears in between.
  EXPECT_EQ(codes_without({}), (std::vector<UINT>{TVN_KEYDOWN, NM_TVSTATEIMAGECHANGING}));
  EXPECT_EQ(TreeView_GetCheckState(tree_, a), 1u);
  EXPECT_EQ(TreeView_GetSelection(tree_), a);  // the space searched for no " pears"
  user_.press(VK_SPACE);
  user_.pump_until_idle();
  EXPECT_EQ(TreeView_GetCheckState(tree_, a), 0u);
  // Unchecked is state image 1 and checked is 2, so the two presses go 1 to 2 and 2 to 1, which
  // GetCheckState reported as 1 and then 0.
  EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{1, 2}, {2, 1}}));

  // A click on the box: the parent hears the click before the box changes, and the selection stays.
  UINT state_in_click = 0;
  // Samples b's box while NM_CLICK is being handled, to show that the click is reported before the
  // box changes.
  state().answer = [&](NMHDR* hdr) -> LRESULT {
    if (hdr->code == NM_CLICK) state_in_click = TreeView_GetCheckState(state().tree, b);
    return 0;
  };
  forget();
  user_.wait(1000);
  user_.click(state_icon_point(b));
  user_.pump_until_idle();
  EXPECT_EQ(codes_without({}), (std::vector<UINT>{NM_CLICK, NM_TVSTATEIMAGECHANGING}));
  EXPECT_EQ(state_in_click, 0u);
  // The click on b's box checked b although a stays selected: the box toggles without moving the
  // selection.
  EXPECT_EQ(TreeView_GetCheckState(tree_, b), 1u);
  EXPECT_EQ(TreeView_GetSelection(tree_), a);
}

TEST_F(TreeStylesTest, CheckBoxesAppearWhenTheStyleIsSetLater) {
  create(0);
  EXPECT_EQ(SendMessageW(tree_, TVM_GETIMAGELIST, TVSIL_STATE, 0), 0);
  // Adding TVS_CHECKBOXES through the window style after creation must build the state image list
  // that was absent before.
  SetWindowLongPtrW(tree_, GWL_STYLE, GetWindowLongPtrW(tree_, GWL_STYLE) | TVS_CHECKBOXES);
  EXPECT_NE(SendMessageW(tree_, TVM_GETIMAGELIST, TVSIL_STATE, 0), 0);
  HTREEITEM a = insert(TVI_ROOT, L"a");
  EXPECT_EQ(TreeView_GetCheckState(tree_, a), 0u);
  // TRUE sets state image 2, which GetCheckState reads back as 1.
  TreeView_SetCheckState(tree_, a, TRUE);
  EXPECT_EQ(TreeView_GetCheckState(tree_, a), 1u);
}

TEST_F(TreeStylesTest, SingleExpandOpensTheSelectionAndClosesTheBranchLeft) {
  create(TVS_SINGLEEXPAND | TVS_HASBUTTONS | TVS_LINESATROOT);
  HTREEITEM a = insert(TVI_ROOT, L"a");
  HTREEITEM a1 = insert(a, L"a1");
  insert(a1, L"a1x");
  HTREEITEM b = insert(TVI_ROOT, L"b");
  insert(b, L"b1");
  user_.pump_until_idle();

  user_.click(label_point(a));
  user_.pump_until_idle();
  // One click on a closed item with children gives, in order, the click, the selection change,
  // TVN_SINGLEEXPAND and then the expansion pair.
  EXPECT_EQ(codes_without({}), (std::vector<UINT>{NM_CLICK, TVN_SELCHANGINGW, TVN_SELCHANGEDW,
                                                  TVN_SINGLEEXPAND, TVN_ITEMEXPANDINGW, TVN_ITEMEXPANDEDW}));
  const Seen* single = find(TVN_SINGLEEXPAND);
  ASSERT_NE(single, nullptr);
  EXPECT_EQ(single->tv.itemNew.hItem, a);
  EXPECT_TRUE(TreeView_GetItemState(tree_, a, TVIS_EXPANDED));

  // Moving into the open branch keeps it open; leaving it for a sibling closes it.
  user_.wait(1000);
  // a1 is a child of the open a and has a child of its own, so selecting it opens a1 and leaves a
  // open.
  user_.click(label_point(a1));
  user_.pump_until_idle();
  EXPECT_TRUE(TreeView_GetItemState(tree_, a, TVIS_EXPANDED));
  EXPECT_TRUE(TreeView_GetItemState(tree_, a1, TVIS_EXPANDED));
  forget();
  user_.wait(1000);
  user_.click(label_point(b));
  user_.pump_until_idle();
  EXPECT_FALSE(TreeView_GetItemState(tree_, a, TVIS_EXPANDED));
  EXPECT_TRUE(TreeView_GetItemState(tree_, b, TVIS_EXPANDED));
  // With the click and selection codes removed, two expansion pairs remain after TVN_SINGLEEXPAND:
  // one for a closing and one for b opening. The last note names b, so b opens after a has closed.
  std::vector<UINT> c = codes_without({NM_CLICK, TVN_SELCHANGINGW, TVN_SELCHANGEDW});
  EXPECT_EQ(c, (std::vector<UINT>{TVN_SINGLEEXPAND, TVN_ITEMEXPANDINGW, TVN_ITEMEXPANDEDW, TVN_ITEMEXPANDINGW,
                                  TVN_ITEMEXPANDEDW}));
  EXPECT_EQ(state().seen.back().tv.itemNew.hItem, b);

  // The parent may keep the new selection closed, and a program may select without expanding.
  state().answer = [](NMHDR* hdr) -> LRESULT {
    // Returning TVNRE_PREVENTAUTOEXPAND keeps the newly selected a closed. The expectations below
    // show that b, the branch being left, stays open as well.
    return hdr->code == TVN_SINGLEEXPAND ? TVNRE_PREVENTAUTOEXPAND : 0;
  };
  TreeView_SelectItem(tree_, a);
  EXPECT_FALSE(TreeView_GetItemState(tree_, a, TVIS_EXPANDED));
  EXPECT_TRUE(TreeView_GetItemState(tree_, b, TVIS_EXPANDED));
  state().answer = nullptr;
  forget();
  // TVSI_NOSINGLEEXPAND with TVGN_CARET moves the selection without any TVN_SINGLEEXPAND being
  // sent.
  SendMessageW(tree_, TVM_SELECTITEM, TVGN_CARET | TVSI_NOSINGLEEXPAND, reinterpret_cast<LPARAM>(b));
  EXPECT_EQ(find(TVN_SINGLEEXPAND), nullptr);
  EXPECT_EQ(TreeView_GetSelection(tree_), b);
}

TEST_F(TreeStylesTest, ClearingNoTooltipsMakesTheTooltip) {
  create(TVS_NOTOOLTIPS);
  EXPECT_EQ(TreeView_GetToolTips(tree_), nullptr);
  // Clearing TVS_NOTOOLTIPS through the style makes the control create a tooltip window. Setting
  // the style again destroys that same window, as IsWindow shows.
  SetWindowLongPtrW(tree_, GWL_STYLE, GetWindowLongPtrW(tree_, GWL_STYLE) & ~TVS_NOTOOLTIPS);
  HWND tip = TreeView_GetToolTips(tree_);
  ASSERT_NE(tip, nullptr);
  EXPECT_TRUE(IsWindow(tip));
  SetWindowLongPtrW(tree_, GWL_STYLE, GetWindowLongPtrW(tree_, GWL_STYLE) | TVS_NOTOOLTIPS);
  EXPECT_EQ(TreeView_GetToolTips(tree_), nullptr);
  EXPECT_FALSE(IsWindow(tip));
}

TEST_F(TreeStylesTest, UnicodeFormatIsKeptAndReported) {
  create(0);
  EXPECT_EQ(SendMessageW(tree_, TVM_GETUNICODEFORMAT, 0, 0), TRUE);  // made through the wide API
  // TVM_SETUNICODEFORMAT returns the previous setting, so the first call reports TRUE and the
  // second reports FALSE.
  EXPECT_EQ(SendMessageW(tree_, TVM_SETUNICODEFORMAT, FALSE, 0), TRUE);
  EXPECT_EQ(SendMessageW(tree_, TVM_GETUNICODEFORMAT, 0, 0), FALSE);
  EXPECT_EQ(SendMessageW(tree_, TVM_SETUNICODEFORMAT, TRUE, 0), FALSE);
  EXPECT_EQ(SendMessageW(tree_, TVM_GETUNICODEFORMAT, 0, 0), TRUE);
}

}  // namespace
