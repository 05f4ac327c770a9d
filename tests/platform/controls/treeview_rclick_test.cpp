// The right mouse button on a tree view: the control's own loop while the button is held, what
// the parent hears after a click or a drag, and what the tree window itself never sees.
#include "tree_host.h"

namespace {

using standin::MouseButton;
using standin::SimulatedUser;
using tree_host::state;

class TreeRightButtonTest : public tree_host::TreeHostTest {
 protected:
  void SetUp() override {
    TreeHostTest::SetUp();
    create(TVS_HASBUTTONS | TVS_LINESATROOT);
    a_ = insert(TVI_ROOT, L"alpha", 1);
    b_ = insert(TVI_ROOT, L"beta", 2);
    TreeView_SelectItem(tree_, a_);
    user_.pump_until_idle();
    forget();
    arm_watchdog();
  }

  HTREEITEM a_ = nullptr;
  HTREEITEM b_ = nullptr;
};

TEST_F(TreeRightButtonTest, ClickNotifiesThenAsksForTheContextMenuWithThePressedItemHighlighted) {
  HWND tree = tree_;
  HTREEITEM b = b_;
  HTREEITEM highlighted_in_rclick = nullptr;
  HTREEITEM selected_in_rclick = nullptr;
  state().answer = [&](NMHDR* hdr) -> LRESULT {
    if (hdr->code == NM_RCLICK) {
      highlighted_in_rclick = TreeView_GetDropHilight(tree);
      selected_in_rclick = TreeView_GetSelection(tree);
    }
    return 0;
  };
  user_.right_click(label_point(b_));
  user_.pump_until_idle();
  EXPECT_EQ(codes(), (std::vector<UINT>{NM_RCLICK, WM_CONTEXTMENU}));  // no WM_RBUTTONUP at the tree
  EXPECT_EQ(highlighted_in_rclick, b);
  EXPECT_EQ(selected_in_rclick, a_);
  EXPECT_EQ(TreeView_GetDropHilight(tree_), nullptr);
  EXPECT_EQ(TreeView_GetSelection(tree_), a_);
  EXPECT_EQ(GetCapture(), nullptr);

  // A parent that handles the click gets no context-menu request.
  forget();
  state().answer = [](NMHDR* hdr) -> LRESULT { return hdr->code == NM_RCLICK ? 1 : 0; };
  user_.wait(1000);
  user_.right_click(label_point(a_));
  user_.pump_until_idle();
  EXPECT_EQ(codes(), (std::vector<UINT>{NM_RCLICK}));
}

TEST_F(TreeRightButtonTest, TheLoopWaitsForTheReleaseAndKeepsAnEarlierDropTarget) {
  TreeView_SelectDropTarget(tree_, a_);
  POINT at = label_point(b_);
  // The release comes only once the control's loop waits for input.
  bool released_in_loop = false;
  user_.script([&](SimulatedUser& u) {
    released_in_loop = GetCapture() == tree_ && TreeView_GetDropHilight(tree_) == b_;
    u.button_up(MouseButton::kRight, at);
  });
  user_.button_down(MouseButton::kRight, at);
  user_.pump_until_idle();
  EXPECT_TRUE(released_in_loop);
  EXPECT_EQ(codes(), (std::vector<UINT>{NM_RCLICK, WM_CONTEXTMENU}));
  EXPECT_EQ(TreeView_GetDropHilight(tree_), a_);
}

TEST_F(TreeRightButtonTest, DraggingWithTheRightButtonBeginsARightDrag) {
  POINT from = label_point(b_);
  POINT to{from.x + 30, from.y + 20};
  user_.button_down(MouseButton::kRight, from);
  user_.mouse_move(POINT{from.x + 1, from.y});  // inside the drag rectangle: nothing yet
  user_.mouse_move(to);
  user_.pump_until_idle();
  ASSERT_EQ(codes(), (std::vector<UINT>{TVN_BEGINRDRAGW}));
  const tree_host::Seen& drag = state().seen[0];
  EXPECT_EQ(drag.tv.itemNew.hItem, b_);
  EXPECT_EQ(drag.tv.itemNew.lParam, 2);
  POINT client = from;
  ScreenToClient(tree_, &client);
  EXPECT_EQ(drag.tv.ptDrag.x, client.x);
  EXPECT_EQ(drag.tv.ptDrag.y, client.y);
  EXPECT_EQ(TreeView_GetDropHilight(tree_), nullptr);
  user_.button_up(MouseButton::kRight, to);
  user_.pump_until_idle();
  EXPECT_EQ(find(NM_RCLICK), nullptr);
}

TEST_F(TreeRightButtonTest, EscapeWhileHeldEndsTheLoopWithoutAClick) {
  POINT at = label_point(b_);
  user_.button_down(MouseButton::kRight, at);
  user_.press(VK_ESCAPE);
  user_.pump_until_idle();
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(TreeView_GetDropHilight(tree_), nullptr);
  user_.button_up(MouseButton::kRight, at);
  user_.pump_until_idle();
  EXPECT_EQ(find(NM_RCLICK), nullptr);
  EXPECT_EQ(find(TVN_BEGINRDRAGW), nullptr);
}

}  // namespace
