// Dragging nodes between the items of trees through the simulated user: the drop target's highlight,
// insert mark, scrolling and prompt, and the tree's rules that accept, refuse, redirect and hand a
// drop to the object model, whose notifications the trees then follow.
#include <afxadv.h>
#include <afxext.h>
#include <afxole.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "handlebook.h"
#include "module_fixture.h"
#include "observation.h"
#include "simulated_user.h"
#include "standin_controls.h"
#include "standin_gdi.h"
#include "vromodel.h"
#include "wexdragdrop.h"
#include "wextree.h"
#include "zfault.h"

namespace {

using standin::MouseButton;
using standin::SimulatedUser;

IVroNode* N(CVroModelNode* node) {
  return static_cast<IVroNode*>(node);
}

constexpr COLORREF kMarkColor = RGB(255, 0, 255);

// A host tree that lets every node be dragged and dropped, and counts what its rules are asked.
class CDragTree : public CWEXTreeCtrl {
 public:
  IVroNode* root = nullptr;
  BOOL drop_ok = TRUE;      // IsValidObjectForDrop's answer
  BOOL confirm = TRUE;      // ConfirmDrop's answer
  bool any_source = false;  // AcceptDragFrom accepts drags from every window
  int confirms = 0, drop_ons = 0, view_changed = 0;
  BYTE busy_in_drop = 0;        // the busy flag as DropOn found it
  std::vector<DWORD> proposed;  // effects GetDropEffect was offered
  std::function<void()> on_confirm;

  CComPtr<IVroNode> GetStructApp() override { return CComPtr<IVroNode>(root); }
  BOOL IsValidObjectForDrag(const CComPtr<IVroNode>& node) override { return node != nullptr; }
  BOOL IsValidObjectForDrop(const CComPtr<IVroNode>&, const CComPtr<IVroNode>&) override { return drop_ok; }
  BOOL AcceptDragFrom(CWnd* pSrcWnd) override { return any_source || CWEXTreeCtrl::AcceptDragFrom(pSrcWnd); }
  DROPEFFECT GetDropEffect(CWnd* pSrcWnd, DWORD dwEffect) override {
    proposed.push_back(dwEffect);
    return CWEXTreeCtrl::GetDropEffect(pSrcWnd, dwEffect);
  }
  BOOL DropOn(const CComPtr<IVroNode>& spDrag, const CComPtr<IVroNode>& spDrop, UINT nSrcMode, UINT nDstMode,
              BOOL bAfter) override {
    ++drop_ons;
    busy_in_drop = m_bDropping;
    return CWEXTreeCtrl::DropOn(spDrag, spDrop, nSrcMode, nDstMode, bAfter);
  }

 protected:
  BOOL ConfirmDrop(const CComPtr<IVroNode>&, const CComPtr<IVroNode>&) override {
    ++confirms;
    if (on_confirm) on_confirm();
    return confirm;
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_WEXVIEWCHANGED) ++view_changed;
    return CWEXTreeCtrl::WindowProc(message, wParam, lParam);
  }
};

// A tree with every default of the module.
class CPlainTree : public CWEXTreeCtrl {
 public:
  IVroNode* root = nullptr;
  CComPtr<IVroNode> GetStructApp() override { return CComPtr<IVroNode>(root); }
};

// What the user saw at one moment of a drag over a tree.
struct Seen {
  HTREEITEM highlight = nullptr;
  std::wstring status;
  char mark = 0;  // 'B' before, 'A' after the item looked at, 0 neither
  bool image = false;
  IVroNode* dragged = nullptr;  // the tree's GetDragObject
};

class DropTargetTest : public ModuleFixture {
 protected:
  void SetUp() override {
    ModuleFixture::SetUp();
    UseOwnResources();
    CVroModel::clear_ref_faults();
    live_before_ = CVroModel::live_objects();
    model_ = std::make_unique<CVroModel>();
    plant_ = model_->insert_node(model_->root(), L"Plant");
    area1_ = model_->insert_node(plant_, L"Area 1");
    pump1_ = model_->insert_node(area1_, L"Pump 1");
    pump2_ = model_->insert_node(area1_, L"Pump 2");
    valve2_ = model_->insert_node(area1_, L"Valve 2");
    area2_ = model_->insert_node(plant_, L"Area 2");
    tank_ = model_->insert_node(area2_, L"Tank");
    for (CVroModelNode* container : {plant_, area1_, area2_}) container->set_drop_container(DROPEFFECT_MOVE);
    frame_ = new CFrameWnd;
    ASSERT_TRUE(frame_->Create(nullptr, L"Host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 600, 400)));
    status_.Create(frame_);
    tree_ = MakeTree(0);
    other_ = MakeTree(300);
    user_.emplace();
    watchdog_ = ::SetTimer(nullptr, 0, 20000, [](HWND, UINT, UINT_PTR, DWORD) {
      ADD_FAILURE() << "a drag outlived its watchdog";
      ::PostQuitMessage(1);
    });
    user_->pump_until_idle();
    frame_->SetMessageText(L"Ready");
    standin::reset_observations();
    model_->clear_logs();
    ZFaultClearLog();
  }
  void TearDown() override {
    ::KillTimer(nullptr, watchdog_);
    if (user_) user_->clear_script();
    user_.reset();
    EXPECT_EQ(CWEXTreeCtrl::m_lpDropSource, nullptr) << "a drag outlived its gesture";
    if (frame_ != nullptr && ::IsWindow(frame_->m_hWnd)) frame_->DestroyWindow();
    tree_.reset();
    other_.reset();
    model_.reset();
    LeaveOwnResources();
    ModuleFixture::TearDown();
    EXPECT_EQ(CVroModel::live_objects(), live_before_) << "a reference was kept";
    EXPECT_TRUE(CVroModel::ref_faults().empty()) << "a reference was released twice";
  }

  template <class Tree = CDragTree>
  std::unique_ptr<Tree> MakeTree(int left, int height = 300) {
    auto tree = std::make_unique<Tree>();
    tree->root = N(model_->root());
    EXPECT_TRUE(tree->Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT,
                             CRect(left, 0, left + 250, height), frame_, 100 + left));
    tree->UpdateAllTree(false);
    ExpandAll(*tree);
    tree->SetInsertMarkColor(kMarkColor);
    return tree;
  }
  static void ExpandAll(CTreeCtrl& tree) {
    std::vector<HTREEITEM> items;
    for (HTREEITEM h = tree.GetRootItem(); h != nullptr; h = tree.GetNextSiblingItem(h)) items.push_back(h);
    for (size_t i = 0; i < items.size(); ++i) {
      tree.Expand(items[i], TVE_EXPAND);
      for (HTREEITEM c = tree.GetChildItem(items[i]); c != nullptr; c = tree.GetNextSiblingItem(c))
        items.push_back(c);
    }
  }

  static HTREEITEM ItemOf(CWEXTreeCtrl& tree, CVroModelNode* node) {
    return tree.FindTreeItem(reinterpret_cast<DWORD_PTR>(N(node)));
  }
  // A screen point on the node's label at `fraction` of its row's height (0 top, 1 bottom).
  POINT At(CWEXTreeCtrl& tree, CVroModelNode* node, double fraction) {
    const HTREEITEM item = ItemOf(tree, node);
    CRect row;
    EXPECT_TRUE(tree.GetItemRect(item, &row, FALSE));
    POINT pt = TreePointWithFlag(tree, item, TVHT_ONITEMLABEL);
    CPoint top(0, row.top);
    tree.ClientToScreen(&top);
    pt.y = top.y + static_cast<int>(fraction * (row.Height() - 1));
    return pt;
  }
  POINT Middle(CWEXTreeCtrl& tree, CVroModelNode* node) {
    const HTREEITEM item = ItemOf(tree, node);
    CRect row;
    EXPECT_TRUE(tree.GetItemRect(item, &row, FALSE));
    POINT pt = TreePointWithFlag(tree, item, TVHT_ONITEMLABEL);
    CPoint mid(0, (row.top + row.bottom) / 2);
    tree.ClientToScreen(&mid);
    pt.y = mid.y;
    return pt;
  }
  std::wstring Status() { return standin::observe::status_text(status_.m_hWnd); }

  // Where the insert mark shows at the node's item, read from the screen at the row's right end.
  char MarkAt(CWEXTreeCtrl& tree, CVroModelNode* node) {
    tree.UpdateWindow();
    CRect row, client;
    tree.GetItemRect(ItemOf(tree, node), &row, FALSE);
    tree.GetClientRect(&client);
    CPoint top(client.right - 3, row.top), bottom(client.right - 3, row.bottom - 1);
    tree.ClientToScreen(&top);
    tree.ClientToScreen(&bottom);
    const DWORD mark =
        static_cast<DWORD>(GetRValue(kMarkColor) << 16 | GetGValue(kMarkColor) << 8 | GetBValue(kMarkColor));
    const bool before = standin::screen_pixel(top.x, top.y) == mark;
    const bool after = standin::screen_pixel(bottom.x, bottom.y) == mark;
    EXPECT_FALSE(before && after);
    return before ? 'B' : after ? 'A' : 0;
  }
  Seen Look(CWEXTreeCtrl& tree, CVroModelNode* node = nullptr) {
    Seen seen;
    seen.highlight = tree.GetDropHilightItem();
    seen.status = Status();
    if (node != nullptr) seen.mark = MarkAt(tree, node);
    seen.image = standin::drag_image_state().dragging;
    seen.dragged = tree.GetDragObject().p;
    return seen;
  }

  // The user presses on the node's label in `from`, moves the mouse until the drag begins, then
  // acts out the steps queued with Then() inside the drag loop.
  void Drag(CWEXTreeCtrl& from, CVroModelNode* node) {
    const POINT press = Middle(from, node);
    user_->wait(1000);  // a press right after the last one would make a double click
    user_->button_down(MouseButton::kLeft, press);
    user_->pump_until_idle();
    user_->mouse_move(POINT{press.x + 12, press.y});
    user_->pump_until_idle();
    EXPECT_EQ(user_->script_steps_left(), 0u) << "the drag ended before its steps";
    user_->clear_script();
    if (GetKeyState(VK_LBUTTON) < 0) {
      user_->button_up(MouseButton::kLeft, press);
      user_->pump_until_idle();
    }
  }
  void Then(std::function<void(SimulatedUser&)> step) { user_->script(std::move(step)); }
  void MoveTo(POINT pt) {
    Then([pt](SimulatedUser& u) { u.mouse_move(pt); });
  }
  void ReleaseAt(POINT pt) {
    Then([pt](SimulatedUser& u) { u.button_up(MouseButton::kLeft, pt); });
  }
  // The drag from `node` in `from` released at `pt`.
  void DragTo(CWEXTreeCtrl& from, CVroModelNode* node, POINT pt) {
    MoveTo(pt);
    ReleaseAt(pt);
    Drag(from, node);
  }
  static std::vector<std::wstring> Names(CVroModelNode* parent) {
    std::vector<std::wstring> names;
    for (CVroModelNode* child : parent->children()) names.emplace_back(child->name());
    return names;
  }
  static std::vector<std::wstring> Labels(CTreeCtrl& tree, HTREEITEM parent) {
    std::vector<std::wstring> names;
    for (HTREEITEM h = tree.GetChildItem(parent); h != nullptr; h = tree.GetNextSiblingItem(h))
      names.emplace_back(static_cast<LPCWSTR>(tree.GetItemText(h)));
    return names;
  }
  std::vector<VroDropCall> DropNodeCalls() {
    std::vector<VroDropCall> calls;
    for (const VroDropCall& call : model_->drop_calls())
      if (call.op == VroOp::DropNode) calls.push_back(call);
    return calls;
  }
  size_t ReportsFrom(const wchar_t* unit) {
    size_t n = 0;
    for (const ZFaultLogEntry& entry : ZFaultLog())
      if (entry.unit == unit &&
          (entry.kind == ZFaultEntryKind::ReportShown || entry.kind == ZFaultEntryKind::FaultReported))
        ++n;
    return n;
  }

  std::unique_ptr<CVroModel> model_;
  CVroModelNode *plant_ = nullptr, *area1_ = nullptr, *pump1_ = nullptr, *pump2_ = nullptr,
                *valve2_ = nullptr;
  CVroModelNode *area2_ = nullptr, *tank_ = nullptr;
  CFrameWnd* frame_ = nullptr;  // deletes itself when destroyed
  CStatusBar status_;
  std::unique_ptr<CDragTree> tree_, other_;
  std::optional<SimulatedUser> user_;
  UINT_PTR watchdog_ = 0;
  long live_before_ = 0;
};

TEST_F(DropTargetTest, DraggingAnItemBelowAnotherMovesItsNodeThereAndTheTreeFollowsTheModel) {
  Seen over;
  MoveTo(At(*tree_, valve2_, 0.9));
  Then([&](SimulatedUser& u) {
    over = Look(*tree_, valve2_);
    u.button_up(MouseButton::kLeft, At(*tree_, valve2_, 0.9));
  });
  Drag(*tree_, pump1_);

  EXPECT_EQ(over.highlight, ItemOf(*tree_, valve2_));
  EXPECT_EQ(over.mark, 'A');
  EXPECT_EQ(over.status, L"Move \u00ABPump 1\u00BB after \u00ABValve 2\u00BB ");
  EXPECT_TRUE(over.image);
  EXPECT_EQ(over.dragged, N(pump1_));
  EXPECT_EQ(tree_->proposed.back(), DWORD{DROPEFFECT_MOVE}) << "a drag inside its own tree moves";

  EXPECT_EQ(Names(area1_), (std::vector<std::wstring>{L"Pump 2", L"Valve 2", L"Pump 1"}));
  EXPECT_EQ(Labels(*tree_, ItemOf(*tree_, area1_)), Names(area1_));
  EXPECT_EQ(Labels(*other_, ItemOf(*other_, area1_)), Names(area1_)) << "every tree follows the model";
  ASSERT_EQ(DropNodeCalls().size(), 1u);
  EXPECT_EQ(DropNodeCalls()[0].node, area1_);
  EXPECT_EQ(DropNodeCalls()[0].drop, N(valve2_)) << "the container is told the node under the cursor";
  EXPECT_EQ(DropNodeCalls()[0].flag, 1);
  EXPECT_EQ(tree_->GetSelectedItem(), ItemOf(*tree_, pump1_)) << "the dragged node ends selected";
  EXPECT_EQ(tree_->confirms, 1);
  EXPECT_EQ(tree_->busy_in_drop, 1) << "the tree is busy while the model carries the drop out";
  EXPECT_EQ(tree_->GetDropHilightItem(), nullptr);
  EXPECT_EQ(MarkAt(*tree_, valve2_), 0);
  EXPECT_FALSE(standin::drag_image_state().dragging);
  EXPECT_EQ(Status(), L"Ready");
  EXPECT_EQ(tree_->GetDragObject(), nullptr);
  EXPECT_EQ(standin::observe::beep_count(), 0u);
}

TEST_F(DropTargetTest, TheInsertMarkGoesBeforeInTheUpperHalfAndOnTheMiddleLineAndAfterInTheLowerHalf) {
  std::vector<Seen> seen;
  for (POINT pt : {At(*tree_, pump2_, 0.1), Middle(*tree_, pump2_), At(*tree_, pump2_, 0.9)}) {
    MoveTo(pt);
    Then([&](SimulatedUser&) { seen.push_back(Look(*tree_, pump2_)); });
  }
  Then([](SimulatedUser& u) { u.press(VK_ESCAPE); });
  Drag(*tree_, tank_);

  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].mark, 'B');
  EXPECT_EQ(seen[0].status, L"Move \u00ABTank\u00BB before \u00ABPump 2\u00BB ");
  EXPECT_EQ(seen[1].mark, 'B') << "the middle line itself still counts as the upper half";
  EXPECT_EQ(seen[1].status, L"Move \u00ABTank\u00BB before \u00ABPump 2\u00BB ");
  EXPECT_EQ(seen[2].mark, 'A');
  EXPECT_EQ(seen[2].status, L"Move \u00ABTank\u00BB after \u00ABPump 2\u00BB ");
  for (const Seen& s : seen) EXPECT_EQ(s.highlight, ItemOf(*tree_, pump2_));
  EXPECT_EQ(Names(area2_), std::vector<std::wstring>{L"Tank"}) << "Escape drops nothing";
  EXPECT_EQ(tree_->confirms, 0);
}

TEST_F(DropTargetTest, DroppingANodeOnItselfOrRightBesideItselfBeepsAndCallsNoRule) {
  const std::vector<POINT> places = {Middle(*tree_, pump2_), At(*tree_, pump1_, 0.9),
                                     At(*tree_, valve2_, 0.1)};
  for (size_t i = 0; i < places.size(); ++i) {
    MoveTo(Middle(*tree_, tank_));  // out of the item's row, where the drag begins
    DragTo(*tree_, pump2_, places[i]);
    EXPECT_EQ(standin::observe::beep_count(), i + 1) << "place " << i;
  }
  EXPECT_EQ(tree_->confirms, 0);
  EXPECT_EQ(tree_->drop_ons, 0);
  EXPECT_TRUE(DropNodeCalls().empty());
  EXPECT_EQ(Names(area1_), (std::vector<std::wstring>{L"Pump 1", L"Pump 2", L"Valve 2"}));

  // One row further away is a real move.
  DragTo(*tree_, pump2_, At(*tree_, valve2_, 0.9));
  EXPECT_EQ(Names(area1_), (std::vector<std::wstring>{L"Pump 1", L"Valve 2", L"Pump 2"}));
  EXPECT_EQ(standin::observe::beep_count(), 3u);
}

TEST_F(DropTargetTest, ARefusedOrUnconfirmedDropChangesNothing) {
  tree_->drop_ok = FALSE;
  Seen over;
  MoveTo(Middle(*tree_, tank_));
  Then([&](SimulatedUser& u) {
    over = Look(*tree_);
    u.button_up(MouseButton::kLeft, Middle(*tree_, tank_));
  });
  Drag(*tree_, pump1_);
  EXPECT_EQ(over.highlight, ItemOf(*tree_, tank_)) << "a refusing item is highlighted all the same";
  EXPECT_EQ(over.status, L"No drop here");
  EXPECT_EQ(tree_->confirms, 0);

  tree_->drop_ok = TRUE;
  tree_->confirm = FALSE;
  DragTo(*tree_, pump1_, Middle(*tree_, tank_));
  EXPECT_EQ(tree_->confirms, 1);
  EXPECT_EQ(tree_->drop_ons, 0);
  EXPECT_EQ(standin::observe::beep_count(), 0u) << "an unconfirmed drop ends silently";
  EXPECT_EQ(Names(area1_), (std::vector<std::wstring>{L"Pump 1", L"Pump 2", L"Valve 2"}));
}

TEST_F(DropTargetTest, ASecondTreeRefusesAForeignDragByDefaultAndCopiesItWhenItAcceptsTheSource) {
  Seen over;
  MoveTo(Middle(*other_, tank_));
  Then([&](SimulatedUser& u) {
    over = Look(*other_);
    u.button_up(MouseButton::kLeft, Middle(*other_, tank_));
  });
  Drag(*tree_, pump1_);
  EXPECT_EQ(over.status, L"No drop here");
  EXPECT_EQ(other_->confirms, 0);
  EXPECT_EQ(other_->GetDropHilightItem(), nullptr);
  EXPECT_EQ(Names(area2_), std::vector<std::wstring>{L"Tank"});

  other_->any_source = true;
  area2_->set_drop_container(DROPEFFECT_COPY);
  MoveTo(At(*other_, tank_, 0.1));
  Then([&](SimulatedUser& u) {
    over = Look(*other_, tank_);
    u.button_up(MouseButton::kLeft, At(*other_, tank_, 0.1));
  });
  Drag(*tree_, pump1_);
  EXPECT_EQ(over.status, L"Move \u00ABPump 1\u00BB before \u00ABTank\u00BB ");
  EXPECT_EQ(over.mark, 'B');
  EXPECT_EQ(over.dragged, N(pump1_));
  ASSERT_FALSE(other_->proposed.empty());
  EXPECT_EQ(other_->proposed.back(), DWORD{DROPEFFECT_COPY}) << "a drag from another tree copies";
  EXPECT_EQ(Names(area2_), (std::vector<std::wstring>{L"Pump 1", L"Tank"}));
  EXPECT_EQ(Names(area1_), (std::vector<std::wstring>{L"Pump 1", L"Pump 2", L"Valve 2"}));
  EXPECT_EQ(Labels(*other_, ItemOf(*other_, area2_)), Names(area2_));
  EXPECT_EQ(Labels(*tree_, ItemOf(*tree_, area2_)), Names(area2_));
}

TEST_F(DropTargetTest, CtrlChangesOnlyThePromptsFirstWordAndShiftPicksTheRedirectsShiftTarget) {
  // Valve 2 sends drops into Area 1, its parent, or with Shift into Area 2, which is unrelated.
  valve2_->set_drop_redirect(area1_, 1);
  valve2_->set_drop_redirect_shift(area2_, 1);
  std::vector<Seen> seen;
  const POINT over = At(*tree_, valve2_, 0.9);
  MoveTo(over);
  Then([&](SimulatedUser& u) {
    seen.push_back(Look(*tree_));
    u.key_down(VK_CONTROL);
  });
  Then([&](SimulatedUser& u) { u.mouse_move(POINT{over.x + 1, over.y}); });
  Then([&](SimulatedUser& u) {
    seen.push_back(Look(*tree_));
    u.key_up(VK_CONTROL);
    u.key_down(VK_SHIFT);
  });
  Then([&](SimulatedUser& u) { u.mouse_move(over); });
  Then([&](SimulatedUser& u) {
    seen.push_back(Look(*tree_, tank_));
    u.button_up(MouseButton::kLeft, over);
  });
  Drag(*tree_, pump1_);
  user_->key_up(VK_SHIFT);
  user_->pump_until_idle();

  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].status, L"Move \u00ABPump 1\u00BB into \u00ABValve 2 - Area 1\u00BB ");
  EXPECT_EQ(seen[1].status, L"Copy \u00ABPump 1\u00BB into \u00ABValve 2 - Area 1\u00BB ");
  EXPECT_EQ(seen[2].status, L"Move \u00ABPump 1\u00BB into \u00ABArea 2\u00BB ")
      << "an unrelated target with a parent is named alone";
  EXPECT_EQ(seen[2].mark, 'A') << "into a node: the mark after its last shown child";
  EXPECT_FALSE(tree_->proposed.empty());
  for (DWORD effect : tree_->proposed) EXPECT_EQ(effect, DWORD{DROPEFFECT_MOVE}) << "Ctrl does not change it";
  for (const VroDropCall& call : model_->drop_calls())
    if (call.op == VroOp::GetDropTarget || call.op == VroOp::GetDropKind) {
      EXPECT_EQ(call.node, valve2_);
    }
  ASSERT_EQ(DropNodeCalls().size(), 1u);
  EXPECT_EQ(DropNodeCalls()[0].node, area2_) << "the drop went where Shift redirected it";
  EXPECT_EQ(Names(area2_), (std::vector<std::wstring>{L"Tank", L"Pump 1"}));
}

TEST_F(DropTargetTest, ARedirectWithoutContainerClimbsParentsInModeZeroAndDropParentsOtherwise) {
  // Tank sends drops beside Pump 2 (any kind but 1 places the node beside its target), which carries
  // out none: its parent is Area 1, its drop parent Area 2.
  tank_->set_drop_redirect(pump2_, 2);
  ASSERT_EQ(model_->set_drop_parent(pump2_, area2_), S_OK);
  Seen over;
  MoveTo(At(*tree_, tank_, 0.9));
  Then([&](SimulatedUser& u) {
    over = Look(*tree_, tank_);
    u.button_up(MouseButton::kLeft, At(*tree_, tank_, 0.9));
  });
  Drag(*tree_, valve2_);
  EXPECT_EQ(over.status, L"Move \u00ABValve 2\u00BB after \u00ABPump 2\u00BB ")
      << "a target related to neither is named alone";
  EXPECT_EQ(over.mark, 'A') << "beside a redirect: the mark stays at the item under the cursor";
  ASSERT_EQ(DropNodeCalls().size(), 1u);
  EXPECT_EQ(DropNodeCalls()[0].node, area1_);
  EXPECT_EQ(DropNodeCalls()[0].drop, N(tank_));

  model_->clear_logs();
  tree_->SetMode(1);
  ExpandAll(*tree_);
  DragTo(*tree_, pump1_, At(*tree_, tank_, 0.1));
  ASSERT_EQ(DropNodeCalls().size(), 1u);
  EXPECT_EQ(DropNodeCalls()[0].node, area2_);
  EXPECT_EQ(Names(area2_), (std::vector<std::wstring>{L"Pump 1", L"Tank"}));

  // No container up the drop parents (Pump 2's is Area 2, which has none above it): nothing is called.
  model_->clear_logs();
  area2_->set_drop_container(0);
  DragTo(*tree_, valve2_, At(*tree_, tank_, 0.1));
  EXPECT_TRUE(DropNodeCalls().empty());
  EXPECT_EQ(tree_->drop_ons, 3);
  EXPECT_EQ(Names(area1_), (std::vector<std::wstring>{L"Pump 2", L"Valve 2"}));
}

TEST_F(DropTargetTest, ARestrictedContainerTakesOnlyCandidates) {
  area2_->set_drop_restricted(true);
  DragTo(*tree_, pump1_, At(*tree_, tank_, 0.9));
  ASSERT_EQ(DropNodeCalls().size(), 1u);
  EXPECT_EQ(DropNodeCalls()[0].node, plant_) << "the search goes on above the restricted container";
  EXPECT_EQ(Names(plant_), (std::vector<std::wstring>{L"Area 1", L"Area 2", L"Pump 1"}));

  model_->clear_logs();
  pump2_->set_drop_candidate(true);
  DragTo(*tree_, pump2_, At(*tree_, tank_, 0.9));
  ASSERT_EQ(DropNodeCalls().size(), 1u);
  EXPECT_EQ(DropNodeCalls()[0].node, area2_);
  EXPECT_EQ(Names(area2_), (std::vector<std::wstring>{L"Tank", L"Pump 2"}));
}

TEST_F(DropTargetTest, TheBottomBandScrollsOneLinePerPollAndTheFeedbackFollows) {
  for (int i = 0; i < 30; ++i) model_->insert_node(area2_, L"Gauge " + std::to_wstring(i));
  ExpandAll(*tree_);
  CRect client;
  tree_->GetClientRect(&client);
  CPoint band(60, client.bottom - 3);
  tree_->ClientToScreen(&band);
  auto topIndex = [&] {
    int n = 0;
    for (HTREEITEM h = tree_->GetRootItem(); h != nullptr && h != tree_->GetFirstVisibleItem();
         h = tree_->GetNextVisibleItem(h))
      ++n;
    return n;
  };
  std::vector<int> tops;
  std::vector<HTREEITEM> lit, under;
  for (int i = 0; i < 4; ++i) {
    Then([&, i](SimulatedUser& u) { u.mouse_move(POINT{band.x + (i % 2), band.y}); });
    Then([&](SimulatedUser&) {
      tops.push_back(topIndex());
      lit.push_back(tree_->GetDropHilightItem());
      under.push_back(tree_->HitTest(CPoint(60, client.bottom - 3)));
    });
  }
  Then([](SimulatedUser& u) { u.press(VK_ESCAPE); });
  Drag(*tree_, pump1_);
  ASSERT_EQ(tops.size(), 4u);
  for (size_t i = 1; i < tops.size(); ++i) EXPECT_EQ(tops[i], tops[i - 1] + 1) << "poll " << i;
  for (size_t i = 0; i < lit.size(); ++i) EXPECT_EQ(lit[i], under[i]) << "poll " << i;
  EXPECT_NE(lit.back(), lit.front()) << "the highlight moves with the rows";
}

TEST_F(DropTargetTest,
       HoveringANodeThatSendsItsDropsIntoAParentOffTheScreenKeepsTheViewAndMarksTheLastChildShown) {
  std::vector<CVroModelNode*> gauges;
  for (int i = 0; i < 30; ++i) gauges.push_back(model_->insert_node(area2_, L"Gauge " + std::to_wstring(i)));
  gauges[25]->set_drop_redirect(area2_, 1);
  ExpandAll(*tree_);
  tree_->EnsureVisible(ItemOf(*tree_, gauges.back()));
  user_->pump_until_idle();
  const HTREEITEM top = tree_->GetFirstVisibleItem();
  CRect areaRow;
  ASSERT_TRUE(tree_->GetItemRect(ItemOf(*tree_, area2_), &areaRow, FALSE));
  ASSERT_LT(areaRow.bottom, 0) << "Area 2 starts above the view";

  std::vector<HTREEITEM> tops, lit;
  std::wstring status;
  char mark = 0;
  const POINT over = Middle(*tree_, gauges[25]);
  for (int i = 0; i < 3; ++i) {
    Then([over, i](SimulatedUser& u) { u.mouse_move(POINT{over.x + i, over.y}); });
    Then([&](SimulatedUser&) {
      tops.push_back(tree_->GetFirstVisibleItem());
      lit.push_back(tree_->GetDropHilightItem());
      status = Status();
      mark = MarkAt(*tree_, gauges.back());
    });
  }
  Then([](SimulatedUser& u) { u.press(VK_ESCAPE); });
  Drag(*tree_, gauges[28]);
  ASSERT_EQ(tops.size(), 3u);
  for (size_t i = 0; i < tops.size(); ++i) {
    EXPECT_EQ(tops[i], top) << "poll " << i << ": the view scrolled away from the cursor";
    EXPECT_EQ(lit[i], ItemOf(*tree_, gauges[25])) << "poll " << i;
  }
  EXPECT_EQ(status, L"Move \u00ABGauge 28\u00BB into \u00ABGauge 25 - Area 2\u00BB ");
  EXPECT_EQ(mark, 'A') << "the mark after the last child shown, though the first ones are above the view";
}

TEST_F(DropTargetTest, LeavingTheTreeClearsHighlightAndMarkAndTellsTheTree) {
  Seen over, outside;
  MoveTo(At(*tree_, pump2_, 0.9));
  Then([&](SimulatedUser& u) {
    over = Look(*tree_, pump2_);
    CPoint away(270, 100);  // between the two trees
    frame_->ClientToScreen(&away);
    u.mouse_move(away);
  });
  Then([&](SimulatedUser& u) {
    outside = Look(*tree_, pump2_);
    u.press(VK_ESCAPE);
  });
  Drag(*tree_, tank_);
  EXPECT_EQ(over.highlight, ItemOf(*tree_, pump2_));
  EXPECT_EQ(over.mark, 'A');
  EXPECT_EQ(over.dragged, N(tank_));
  EXPECT_EQ(outside.highlight, nullptr);
  EXPECT_EQ(outside.mark, 0);
  EXPECT_EQ(outside.dragged, nullptr);
  EXPECT_EQ(outside.status, L"No drop here");
  EXPECT_EQ(tree_->view_changed, 1);
  EXPECT_EQ(other_->view_changed, 0);
}

TEST_F(DropTargetTest, EscapeEndsTheImageRestoresTheIdleTextAndForgetsTheDrag) {
  bool running = false;
  Seen over;
  MoveTo(Middle(*tree_, tank_));
  Then([&](SimulatedUser& u) {
    over = Look(*tree_);
    running = CWEXTreeCtrl::m_lpDropSource != nullptr &&
              CWEXTreeCtrl::m_lpDropSource->IsOnSourceWindow(tree_.get());
    u.press(VK_ESCAPE);
  });
  Drag(*tree_, pump1_);
  EXPECT_TRUE(running);
  EXPECT_TRUE(over.image);
  EXPECT_NE(over.status, L"Ready");
  EXPECT_FALSE(standin::drag_image_state().dragging);
  EXPECT_EQ(Status(), L"Ready");
  EXPECT_EQ(CWEXTreeCtrl::m_lpDropSource, nullptr);
  EXPECT_EQ(tree_->GetDropHilightItem(), nullptr);
  EXPECT_EQ(tree_->GetDragObject(), nullptr);
  EXPECT_EQ(tree_->confirms, 0);
  EXPECT_EQ(tree_->GetSelectedItem(), ItemOf(*tree_, pump1_)) << "the gesture selected the dragged item";
}

TEST_F(DropTargetTest, WithEveryDefaultTheGestureSelectsTheItemButStartsNoDrag) {
  other_.reset();
  auto plain = MakeTree<CPlainTree>(300);
  bool looped = false;
  Then([&](SimulatedUser&) { looped = true; });
  user_->wait(1000);
  user_->button_down(MouseButton::kLeft, Middle(*plain, pump2_));
  user_->pump_until_idle();
  user_->mouse_move(Middle(*plain, tank_));
  user_->pump_until_idle();
  user_->button_up(MouseButton::kLeft, Middle(*plain, tank_));
  user_->pump_until_idle();
  user_->clear_script();
  EXPECT_FALSE(looped) << "no drag loop ran";
  EXPECT_EQ(plain->GetSelectedItem(), ItemOf(*plain, pump2_));
  EXPECT_EQ(plain->GetDropHilightItem(), nullptr);
  EXPECT_EQ(Names(area1_), (std::vector<std::wstring>{L"Pump 1", L"Pump 2", L"Valve 2"}));
  EXPECT_EQ(standin::observe::beep_count(), 0u);
  plain->DestroyWindow();
}

// --- Bad input ---------------------------------------------------------------------------------

// A data source run straight through the platform, as another component of the process would.
class DropTargetBadInputTest : public DropTargetTest {
 protected:
  // Drags `source` from the first tree's Pump 1 to the second tree's Tank and releases there;
  // returns what the tree showed on the way.
  Seen ForeignDrag(COleDataSource& source) {
    Seen over;
    CPoint start(270, 100);  // between the two trees
    frame_->ClientToScreen(&start);
    const POINT target = Middle(*other_, tank_);
    user_->wait(1000);
    user_->button_down(MouseButton::kLeft, start);
    user_->pump_until_idle();
    Then([&](SimulatedUser& u) { u.mouse_move(target); });
    Then([&](SimulatedUser& u) {
      over = Look(*other_);
      u.button_up(MouseButton::kLeft, target);
    });
    COleDropSource dropSource;
    source.DoDragDrop(DROPEFFECT_MOVE | DROPEFFECT_COPY, nullptr, &dropSource);
    user_->clear_script();
    user_->pump_until_idle();
    return over;
  }
  // Global memory of `size` bytes, each `fill`.
  static HGLOBAL Block(size_t size, BYTE fill) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size);
    std::memset(GlobalLock(h), fill, size);
    GlobalUnlock(h);
    return h;
  }
};

TEST_F(DropTargetBadInputTest, DataWithoutTheTreeFormatOrFromOutsideADragOfATreeIsNeverRead) {
  other_->any_source = true;
  COleDataSource text;
  text.CacheGlobalData(CF_UNICODETEXT, Block(16, 'x'));
  Seen over = ForeignDrag(text);
  EXPECT_EQ(over.dragged, nullptr);
  EXPECT_NE(over.status.substr(0, 4), L"Move");

  // The tree format with a node's address, but no drop source of a tree: the address is not read.
  COleDataSource forged;
  CWEXDragData payload;
  payload.m_spNode = N(pump1_);
  WEXCacheDragData(forged, tree_->GetTreeClipboardFormat(), &payload);
  over = ForeignDrag(forged);
  EXPECT_EQ(over.dragged, nullptr);
  EXPECT_EQ(other_->confirms, 0);
  EXPECT_TRUE(DropNodeCalls().empty());
  EXPECT_TRUE(ZFaultLog().empty());
}

TEST_F(DropTargetBadInputTest, APayloadShorterThanTheAddressIsReportedAndRefused) {
  other_->any_source = true;
  CWEXDropSource running;  // a tree's drag in progress, as far as the targets can tell
  CWEXTreeCtrl::m_lpDropSource = &running;
  COleDataSource shortData;
  shortData.CacheGlobalData(static_cast<CLIPFORMAT>(tree_->GetTreeClipboardFormat()), Block(2, 0x11));
  const Seen over = ForeignDrag(shortData);
  CWEXTreeCtrl::m_lpDropSource = nullptr;
  EXPECT_EQ(over.dragged, nullptr);
  EXPECT_GE(ReportsFrom(L"wexui/wexdragdrop"), 1u) << "the short block is reported";
  EXPECT_EQ(other_->confirms, 0);
  EXPECT_TRUE(DropNodeCalls().empty());
}

TEST_F(DropTargetBadInputTest, ANodeDeletedDuringItsDragIsNotDroppedAndNoReferenceIsLost) {
  MoveTo(Middle(*tree_, tank_));
  Then([&](SimulatedUser& u) {
    model_->delete_node(pump1_);
    u.mouse_move(At(*tree_, tank_, 0.9));
  });
  Seen after;
  Then([&](SimulatedUser& u) {
    after = Look(*tree_);
    u.button_up(MouseButton::kLeft, At(*tree_, tank_, 0.9));
  });
  Drag(*tree_, pump1_);
  EXPECT_EQ(ItemOf(*tree_, pump1_), nullptr);
  EXPECT_EQ(Names(area1_), (std::vector<std::wstring>{L"Pump 2", L"Valve 2"}));
  EXPECT_EQ(Names(area2_), std::vector<std::wstring>{L"Tank"});
  // The model refuses a node it no longer holds; the refusal is reported, nothing crashes.
  EXPECT_EQ(after.highlight, ItemOf(*tree_, tank_));
  EXPECT_EQ(after.dragged, N(pump1_)) << "the drag keeps its reference on the deleted node";
  EXPECT_EQ(DropNodeCalls().size(), 1u);
  EXPECT_EQ(ReportsFrom(L"wexui/wexdragdrop"), 1u);
}

TEST_F(DropTargetBadInputTest, ATargetTreeDestroyedDuringTheDragEndsItsVisitSafely) {
  other_->any_source = true;
  const POINT over = Middle(*other_, tank_);
  Seen seen;
  MoveTo(over);
  Then([&](SimulatedUser& u) {
    seen = Look(*other_);
    other_->DestroyWindow();
    u.mouse_move(POINT{over.x + 2, over.y});
  });
  ReleaseAt(POINT{over.x + 2, over.y});
  Drag(*tree_, pump1_);
  EXPECT_EQ(seen.dragged, N(pump1_));
  EXPECT_EQ(other_->confirms, 0);
  EXPECT_TRUE(DropNodeCalls().empty());
  EXPECT_EQ(Names(area1_), (std::vector<std::wstring>{L"Pump 1", L"Pump 2", L"Valve 2"}));
  EXPECT_EQ(Status(), L"Ready");
}

}  // namespace
