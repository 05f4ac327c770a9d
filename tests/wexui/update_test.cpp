// The update engine, one kind of change at a time: what each applies in place, where it falls back
// to a rebuild, and what the user keeps (selection, open items) across it.
#include <algorithm>
#include <thread>
#include <vector>

#include "tree_engine_fixture.h"

namespace enginetest {
namespace {

class UpdateTest : public EngineFixture {
 protected:
  // root / Site / { Area 1 / {Pump, Motor}, Area 2 / {Folder (hidden) / {Valve, Gauge}, Tank} }
  void BuildPlant() {
    site_ = model_->insert_node(model_->root(), VroNodeDesc{.name = L"Site", .state = 1, .overlay = 2});
    area1_ = model_->insert_node(site_, L"Area 1");
    pump_ = model_->insert_node(area1_, L"Pump");
    motor_ = model_->insert_node(area1_, L"Motor");
    area2_ = model_->insert_node(site_, L"Area 2");
    folder_ = model_->insert_node(area2_, VroNodeDesc{.name = L"Folder", .kind_mask = 4});
    valve_ = model_->insert_node(folder_, L"Valve");
    gauge_ = model_->insert_node(folder_, L"Gauge");
    tank_ = model_->insert_node(area2_, L"Tank");
  }
  std::vector<std::wstring> Children(CVroModelNode* node) {
    std::vector<std::wstring> texts;
    HTREEITEM parent = tree_->ItemOf(node);
    for (HTREEITEM h = tree_->GetChildItem(parent); h != nullptr; h = tree_->GetNextSiblingItem(h))
      texts.push_back(std::wstring(tree_->GetItemText(h).GetString()));
    return texts;
  }
  LRESULT Send(WORD code, UpdateTreeStruct* record) {
    return tree_->SendMessage(WM_WEXTREEMODIF, code, reinterpret_cast<LPARAM>(record));
  }
  CVroModelNode *site_ = nullptr, *area1_ = nullptr, *pump_ = nullptr, *motor_ = nullptr, *area2_ = nullptr,
                *folder_ = nullptr, *valve_ = nullptr, *gauge_ = nullptr, *tank_ = nullptr;
};

using W = std::vector<std::wstring>;

TEST_F(UpdateTest, RenamesStatesAndOverlaysChangeTheSameItemInPlace) {
  BuildPlant();
  CEngineTree& tree = MakeTree();
  HTREEITEM pump = tree.ItemOf(pump_);
  tree.SelectItem(tree.ItemOf(motor_));

  model_->rename(pump_, L"Feed pump");
  model_->set_state(pump_, 3);
  model_->set_overlay(pump_, 1);
  EXPECT_EQ(tree.ItemOf(pump_), pump) << "the item stays; only its properties change";
  EXPECT_EQ(tree.GetItemText(pump), L"Feed pump");
  EXPECT_EQ(tree.GetItemState(pump, TVIS_STATEIMAGEMASK | TVIS_OVERLAYMASK),
            static_cast<UINT>(INDEXTOSTATEIMAGEMASK(3) | INDEXTOOVERLAYMASK(1)));
  EXPECT_EQ(tree.GetSelectedItem(), tree.ItemOf(motor_));
  EXPECT_EQ(tree.rebuilds, 0);
  EXPECT_EQ(Describe(tree), FreshBuild());
}

TEST_F(UpdateTest, InsertionsGoWhereTheModelPutsThemAndOpenTheParent) {
  BuildPlant();
  CEngineTree& tree = MakeTree();
  tree.Expand(tree.ItemOf(pump_), TVE_COLLAPSE);
  HTREEITEM motor = tree.ItemOf(motor_);

  model_->insert_node(area1_, L"Fan", motor_);  // before a shown sibling
  model_->insert_node(area1_, L"Heater");       // appended
  EXPECT_EQ(Children(area1_), (W{L"Pump", L"Fan", L"Motor", L"Heater"}));
  EXPECT_EQ(tree.ItemOf(motor_), motor) << "the siblings' items stay";
  EXPECT_TRUE(tree.Expanded(tree.ItemOf(area1_)));
  EXPECT_EQ(tree.rebuilds + tree.recalcs, 0);

  // Appended to a folder this view hides: after the folder's other children, before what follows
  // the folder among the shown items.
  model_->insert_node(folder_, L"Filter");
  EXPECT_EQ(Children(area2_), (W{L"Valve", L"Gauge", L"Filter", L"Tank"}));
  EXPECT_EQ(tree.rebuilds, 0);
  EXPECT_EQ(Describe(tree), FreshBuild());
}

TEST_F(UpdateTest, AnInsertionBeforeAnUnshownSiblingRecalculatesUnlessTheTreeItselfIsBusy) {
  BuildPlant();
  CEngineTree& tree = MakeTree();
  model_->insert_node(area2_, L"Pipe", folder_);
  EXPECT_EQ(tree.recalcs, 1) << "the parent's children were built again";
  EXPECT_EQ(tree.rebuilds, 0);
  EXPECT_EQ(Children(area2_), (W{L"Pipe", L"Valve", L"Gauge", L"Tank"}));

  // While the tree runs its own command or drop, the exact place is used.
  tree.m_bDropping = 1;
  model_->insert_node(area2_, L"Hose", folder_);
  tree.m_bDropping = 0;
  EXPECT_EQ(tree.recalcs, 1);
  EXPECT_EQ(Children(area2_), (W{L"Pipe", L"Hose", L"Valve", L"Gauge", L"Tank"}));
  EXPECT_EQ(Describe(tree), FreshBuild());
}

TEST_F(UpdateTest, AnInsertionUnderANodeTheTreeDoesNotShowChangesNothing) {
  BuildPlant();
  CEngineTree& tree = MakeTree();
  const std::string before = Describe(tree);
  CVroModel other;  // every tree hears every model
  other.insert_node(other.root(), L"Elsewhere");
  EXPECT_EQ(Describe(tree), before);
  EXPECT_EQ(tree.rebuilds + tree.recalcs, 0);
}

TEST_F(UpdateTest, DeletionKeepsAnotherSelectionAndTakesHiddenNodesChildrenAlong) {
  BuildPlant();
  CEngineTree& tree = MakeTree();
  tree.SelectItem(tree.ItemOf(tank_));
  model_->delete_node(pump_);
  EXPECT_EQ(tree.ItemOf(pump_), nullptr);
  EXPECT_EQ(tree.GetSelectedItem(), tree.ItemOf(tank_));

  // The folder has no item; its children stood under Area 2 and leave with it.
  model_->delete_node(folder_);
  EXPECT_EQ(Children(area2_), (W{L"Tank"}));
  EXPECT_EQ(tree.rebuilds, 0);

  // The selected node's deletion leaves the selection to the control.
  model_->delete_node(tank_);
  EXPECT_EQ(tree.ItemOf(tank_), nullptr);
  EXPECT_NE(tree.GetSelectedItem(), nullptr);
  EXPECT_EQ(Describe(tree), FreshBuild());
}

TEST_F(UpdateTest, AMoveReplacesTheItemAndThenComparesEveryItem) {
  BuildPlant();
  CEngineTree& tree = MakeTree();
  // A change the model made without telling anyone: the comparison after the move finds it.
  model_->set_silent(true);
  model_->rename(motor_, L"Drive");
  model_->set_silent(false);

  model_->move_node(pump_, area2_, tank_);
  EXPECT_EQ(Children(area1_), (W{L"Motor"}));
  EXPECT_EQ(Children(area2_), (W{L"Valve", L"Gauge", L"Pump", L"Tank"}));
  EXPECT_EQ(tree.GetItemText(tree.ItemOf(motor_)), L"Motor") << "the comparison waits for the queue";
  Pump();
  EXPECT_EQ(tree.GetItemText(tree.ItemOf(motor_)), L"Drive");

  // Before an unshown sibling: the new parent's children are recalculated, and the node does not
  // stay at its old place as well.
  model_->move_node(motor_, area2_, folder_);
  Pump();
  EXPECT_EQ(Children(area1_), W{});
  EXPECT_EQ(Children(area2_), (W{L"Drive", L"Valve", L"Gauge", L"Pump", L"Tank"}));
  EXPECT_EQ(tree.rebuilds, 0);
  EXPECT_EQ(Describe(tree), FreshBuild());
}

TEST_F(UpdateTest, ASelectedNodeMovedBeforeAnUnshownSiblingStaysSelected) {
  BuildPlant();
  CEngineTree& tree = MakeTree();
  tree.SelectItem(tree.ItemOf(pump_));
  model_->move_node(pump_, area2_, folder_);  // placed by recalculating Area 2's children
  Pump();
  EXPECT_EQ(tree.recalcs, 1);
  EXPECT_EQ(tree.GetSelectedItem(), tree.ItemOf(pump_));
  model_->move_node(pump_, area1_, motor_);  // placed exactly
  Pump();
  EXPECT_EQ(tree.GetSelectedItem(), tree.ItemOf(pump_));
  EXPECT_EQ(Describe(tree), FreshBuild());
}

// A host that does not show its root: the root's children are the top level, and every change
// there reaches the tree without a rebuild of its own.
TEST_F(UpdateTest, UnderAnUnshownRootChangesReachTheTopLevel) {
  BuildPlant();
  CVroModelNode* yard = model_->insert_node(model_->root(), L"Yard");
  model_->set_kind_mask(model_->root(), 4);
  CEngineTree& tree = MakeTree();
  auto topLevel = [&] {
    W texts;
    for (HTREEITEM h = tree.GetRootItem(); h != nullptr; h = tree.GetNextSiblingItem(h))
      texts.push_back(std::wstring(tree.GetItemText(h).GetString()));
    return texts;
  };
  ASSERT_EQ(topLevel(), (W{L"Site", L"Yard"}));
  tree.Expand(tree.ItemOf(site_), TVE_EXPAND);
  tree.Expand(tree.ItemOf(area1_), TVE_EXPAND);

  CVroModelNode* gate = model_->insert_node(model_->root(), L"Gate", yard);
  EXPECT_EQ(topLevel(), (W{L"Site", L"Gate", L"Yard"}));
  model_->move_node(tank_, model_->root(), gate);
  Pump();
  EXPECT_EQ(topLevel(), (W{L"Site", L"Tank", L"Gate", L"Yard"}));
  model_->set_kind_mask(gate, 4);
  model_->insert_node(gate, L"Bell");
  model_->set_kind_mask(site_, 4);  // Site's children take its place
  EXPECT_EQ(topLevel(), (W{L"Area 1", L"Area 2", L"Tank", L"Bell", L"Yard"}));
  tree.Expand(tree.ItemOf(area1_), TVE_EXPAND);
  model_->reorder_children(model_->root(), {yard, gate, tank_, site_});
  EXPECT_EQ(topLevel(), (W{L"Yard", L"Bell", L"Tank", L"Area 1", L"Area 2"}));
  EXPECT_TRUE(tree.Expanded(tree.ItemOf(area1_)));
  EXPECT_EQ(Describe(tree), FreshBuild());

  const int rebuilds = tree.rebuilds;
  CVroModel other;  // a node of another model is placed nowhere
  other.set_kind_mask(other.root(), 4);
  other.insert_node(other.root(), L"Elsewhere");
  EXPECT_EQ(tree.rebuilds, rebuilds);
  EXPECT_EQ(Describe(tree), FreshBuild());
}

// In mode 1 the tree finds a node's parent through its drop parent; one that does not list the
// node leaves it under its parent in the model, as a fresh build shows it.
TEST_F(UpdateTest, InModeOneADropParentThatDoesNotListTheNodeLosesNoChange) {
  BuildPlant();
  model_->set_drop_parent(folder_, area1_);  // Folder is Area 2's child, not Area 1's
  model_->set_drop_parent(tank_, site_);     // listed further down: Area 2 holds it
  CEngineTree& tree = MakeTree();
  tree.SetMode(1);
  tree.rebuilds = 0;
  model_->insert_node(folder_, L"Hose");  // under the unshown Folder: in Area 2
  EXPECT_EQ(Children(area2_), (W{L"Valve", L"Gauge", L"Hose", L"Tank"}));
  model_->set_kind_mask(folder_, 1);  // Folder shown, its children go in it
  EXPECT_EQ(Children(folder_), (W{L"Valve", L"Gauge", L"Hose"}));
  model_->set_kind_mask(tank_, 4);
  model_->set_kind_mask(tank_, 1);
  EXPECT_EQ(Children(area2_), (W{L"Folder", L"Tank"}));
  EXPECT_EQ(tree.rebuilds, 0);
  EXPECT_EQ(Describe(tree), FreshBuild());
}

// Notifications that a rebuild overtook (another thread's, for example) announce nodes the tree
// already shows: the node is placed where the record says, once, with its items as they were open.
TEST_F(UpdateTest, AnInsertionOfANodeAlreadyShownMovesItsItemInsteadOfCopyingIt) {
  BuildPlant();
  CEngineTree& tree = MakeTree();
  tree.Expand(tree.ItemOf(area1_), TVE_EXPAND);
  tree.SelectItem(tree.ItemOf(motor_));
  UpdateTreeStruct again{N(area1_), N(site_), N(area2_), nullptr};
  Send(UT_INSERT, &again);
  UpdateTreeStruct hidden{N(folder_), N(area2_), N(tank_), nullptr};
  Send(UT_INSERT, &hidden);
  EXPECT_EQ(Describe(tree), FreshBuild());
  EXPECT_TRUE(tree.Expanded(tree.ItemOf(area1_)));
  EXPECT_EQ(tree.GetSelectedItem(), tree.ItemOf(motor_));

  model_->delete_node(area1_);
  model_->delete_node(folder_);
  EXPECT_EQ(Describe(tree), FreshBuild()) << "no copy is left showing a deleted node";
  EXPECT_EQ(tree.rebuilds, 0);
}

TEST_F(UpdateTest, RecalculationKeepsACollapsedParentClosedAndReopensAnOpenOne) {
  BuildPlant();
  CEngineTree& tree = MakeTree();
  tree.Expand(tree.ItemOf(area1_), TVE_COLLAPSE);
  model_->reorder_children(area1_, {motor_, pump_});
  EXPECT_EQ(Children(area1_), (W{L"Motor", L"Pump"}));
  EXPECT_FALSE(tree.Expanded(tree.ItemOf(area1_)));

  tree.Expand(tree.ItemOf(site_), TVE_EXPAND);
  tree.Expand(tree.ItemOf(area2_), TVE_EXPAND);
  model_->reorder_children(site_, {area2_, area1_});
  EXPECT_TRUE(tree.Expanded(tree.ItemOf(site_)));
  EXPECT_TRUE(tree.Expanded(tree.ItemOf(area2_))) << "the open descendants open again";
  EXPECT_FALSE(tree.Expanded(tree.ItemOf(area1_)));
  EXPECT_EQ(tree.rebuilds, 0);

  // The root item's own node cannot be recalculated in place.
  UpdateTreeStruct record{N(model_->root()), nullptr, nullptr, nullptr};
  EXPECT_EQ(Send(UT_RECALC, &record), 0);
  EXPECT_EQ(tree.rebuilds, 1);
  EXPECT_EQ(Describe(tree), FreshBuild());
}

TEST_F(UpdateTest, ShowAndSelectBringTheItemIntoViewAndDoNothingWithoutItem) {
  BuildPlant();
  CEngineTree& tree = MakeTree();
  tree.Expand(tree.ItemOf(site_), TVE_COLLAPSE);
  model_->select(valve_);
  EXPECT_EQ(tree.GetSelectedItem(), tree.ItemOf(valve_));
  EXPECT_TRUE(tree.Expanded(tree.ItemOf(area2_)));
  model_->show(pump_);
  EXPECT_TRUE(tree.Expanded(tree.ItemOf(pump_)) || !tree.ItemHasChildren(tree.ItemOf(pump_)));
  EXPECT_EQ(tree.GetSelectedItem(), tree.ItemOf(valve_)) << "showing does not select";

  UpdateTreeStruct hidden{N(folder_), nullptr, nullptr, nullptr};
  EXPECT_EQ(Send(UT_SELECT, &hidden), -1);
  EXPECT_EQ(Send(UT_SHOW, &hidden), -1);
  EXPECT_EQ(Send(UT_SELECT, nullptr), -1);
  EXPECT_EQ(tree.GetSelectedItem(), tree.ItemOf(valve_));
  EXPECT_EQ(tree.rebuilds, 0);
}

TEST_F(UpdateTest, VisibilityChangesPlaceTheNodeOrItsChildrenWhereAFreshBuildWould) {
  BuildPlant();
  CEngineTree& tree = MakeTree();
  model_->set_kind_mask(folder_, 1);  // shown now, with its children below it
  EXPECT_EQ(Children(area2_), (W{L"Folder", L"Tank"}));
  EXPECT_EQ(Children(folder_), (W{L"Valve", L"Gauge"}));
  EXPECT_EQ(Describe(tree), FreshBuild());

  model_->set_kind_mask(area1_, 4);  // hidden: its children take its place, in order
  EXPECT_EQ(Children(site_), (W{L"Pump", L"Motor", L"Area 2"}));
  EXPECT_EQ(tree.rebuilds, 0);
  EXPECT_EQ(Describe(tree), FreshBuild());
}

TEST_F(UpdateTest, ImagesAreAskedForAgainThroughTheHook) {
  struct ImageTree : CEngineTree {
    std::vector<std::pair<int, int>> seen;
    void IndicesToBmp(CWEXDataLink* link, int& image, int& open) override {
      seen.emplace_back(image, open);
      CEngineTree::IndicesToBmp(link, image, open);
    }
  };
  BuildPlant();
  auto tree = std::make_unique<ImageTree>();
  tree->root = N(model_->root());
  ASSERT_TRUE(tree->Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 400), &parent_, 101));
  tree->UpdateAllTree(true);
  tree->seen.clear();
  model_->set_images(pump_, 6, 7);
  ASSERT_FALSE(tree->seen.empty());
  EXPECT_EQ(tree->seen.front(), std::make_pair(6, 7));
  TVITEMW item{};
  item.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  item.hItem = tree->ItemOf(pump_);
  ASSERT_TRUE(tree->GetItem(&item));
  // The item keeps asking: the control's answer is the node's new image.
  EXPECT_EQ(item.iImage, 6);
  tree.reset();
}

TEST_F(UpdateTest, ChangesWithoutTheirRecordRebuildAndUnknownCodesChangeNothing) {
  BuildPlant();
  CEngineTree& tree = MakeTree();
  int expected = 0;
  for (WORD code : {UT_DELETE, UT_INSERT, UT_CHANGE, UT_MOVE, UT_RECALC, UT_IMAGE, UT_VISIBILITY,
                    UT_HIERARCHY, UT_CHANGE_ALT}) {
    EXPECT_EQ(Send(code, nullptr), 0) << code;
    EXPECT_EQ(tree.rebuilds, ++expected) << code;
    Pump();
  }
  const std::string before = Describe(tree);
  for (WORD code : std::vector<WORD>{0, 13, 200, UT_SHOW}) EXPECT_EQ(Send(code, nullptr), -1) << code;
  EXPECT_EQ(tree.rebuilds, expected);
  EXPECT_EQ(Describe(tree), before);
}

TEST_F(UpdateTest, TheFullComparisonTouchesOnlyItemsThatDiffer) {
  BuildPlant();
  CEngineTree& tree = MakeTree();
  HTREEITEM tank = tree.ItemOf(tank_);
  model_->set_silent(true);
  model_->set_state(tank_, 2);
  model_->rename(valve_, L"Check valve");
  model_->set_silent(false);
  model_->refresh();
  EXPECT_EQ(tree.GetItemState(tank, TVIS_STATEIMAGEMASK), static_cast<UINT>(INDEXTOSTATEIMAGEMASK(2)));
  EXPECT_EQ(tree.GetItemText(tree.ItemOf(valve_)), L"Check valve");
  EXPECT_EQ(tree.ItemOf(tank_), tank);
  EXPECT_EQ(tree.rebuilds, 0);

  // Long labels are compared whole: two that differ only past the first few hundred characters.
  std::wstring long_name(400, L'x');
  model_->rename(valve_, long_name);
  long_name.back() = L'y';
  model_->set_silent(true);
  model_->rename(valve_, long_name);
  model_->set_silent(false);
  model_->refresh();
  EXPECT_EQ(tree.GetItemText(tree.ItemOf(valve_)), CString(long_name.c_str()));
  EXPECT_EQ(tree.rebuilds, 0);

  // A host's error display hears every status of the comparison's calls of the model, plain
  // successes included; the default display is back for the rest.
  static int heard_successes;
  heard_successes = 0;
  WEXSETErrorDispay([](HRESULT status) {
    if (status == S_OK) ++heard_successes;
  });
  model_->refresh();
  WEXSETErrorDispay(nullptr);
  int items = 0;
  std::vector<HTREEITEM> pending{tree.GetRootItem()};
  while (!pending.empty()) {
    HTREEITEM h = pending.back();
    pending.pop_back();
    if (h == nullptr) continue;
    ++items;
    pending.push_back(tree.GetNextSiblingItem(h));
    pending.push_back(tree.GetChildItem(h));
  }
  EXPECT_GE(heard_successes, 3 * items) << "the state, the overlay and the name of each item";

  // A failing model call during the comparison is answered with a rebuild.
  model_->inject_fault(N(pump_), VroOp::GetState, 1, E_OUTOFMEMORY);
  EXPECT_EQ(Send(UT_REFRESH, nullptr), 1);
  EXPECT_EQ(tree.rebuilds, 1);
  EXPECT_EQ(Describe(tree), FreshBuild());
}

// A host's tree that leaves the name hook as it is, and one that shows names of its own making.
class CPlainTree : public CWEXTreeCtrl {
 public:
  IVroNode* root = nullptr;
  int changes = 0;  // items the comparison found different
  CComPtr<IVroNode> GetStructApp() override { return CComPtr<IVroNode>(root); }
  int UpdateTree(int code, UpdateTreeStruct* record) override {
    if (code == UT_CHANGE) ++changes;
    return CWEXTreeCtrl::UpdateTree(code, record);
  }
  CString TextOf(CVroModelNode* node) { return GetItemText(FindTreeItem(Key(node))); }
};
class CTaggedTree : public CPlainTree {
 public:
  int asked = 0;  // names asked for
  CString GetObjectStringName(CWEXDataLink* link) override {
    ++asked;
    CString tagged(L"#");
    tagged += CPlainTree::GetObjectStringName(link);
    return tagged;
  }
};

TEST_F(UpdateTest, TheFullComparisonAsksAHostsNameHookAndReadsTheDefaultNameAsTheHookWould) {
  BuildPlant();
  CPlainTree plain;
  CTaggedTree tagged;
  int id = 200;
  for (CPlainTree* tree : {static_cast<CPlainTree*>(&plain), static_cast<CPlainTree*>(&tagged)}) {
    tree->root = N(model_->root());
    ASSERT_TRUE(tree->Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 400), &parent_, id++));
    tree->UpdateAllTree(true);
  }
  EXPECT_EQ(tagged.TextOf(pump_), L"#Pump");
  // Names changed behind the trees' backs: longer, cut by a null character, empty.
  model_->set_silent(true);
  model_->rename(pump_, L"Pump 2");
  model_->rename(motor_, std::wstring(L"Mot\0or", 6));
  model_->rename(tank_, L"");
  model_->set_silent(false);
  tagged.asked = 0;
  model_->refresh();
  for (auto [tree, tag] :
       {std::pair<CPlainTree*, CString>(&plain, L""), std::pair<CPlainTree*, CString>(&tagged, L"#")}) {
    EXPECT_EQ(tree->TextOf(pump_), tag + L"Pump 2");
    EXPECT_EQ(tree->TextOf(motor_), tag + L"Mot");
    EXPECT_EQ(tree->TextOf(tank_), tag);
    EXPECT_EQ(tree->TextOf(area1_), tag + L"Area 1");
    EXPECT_EQ(tree->changes, 3);
  }
  // Every shown item's name came through the host's hook.
  EXPECT_GE(tagged.asked, static_cast<int>(tagged.GetCount()));

  // The trees now show what the model holds: a second comparison finds nothing to change.
  model_->refresh();
  EXPECT_EQ(plain.changes, 3);
  EXPECT_EQ(tagged.changes, 3);

  // A name the model fails to give reaches the host's display, through either tree's naming: the
  // item counts as different and is brought up to date, where the name comes again.
  static std::vector<HRESULT> heard;
  for (auto [tree, tag] :
       {std::pair<CPlainTree*, CString>(&plain, L""), std::pair<CPlainTree*, CString>(&tagged, L"#")}) {
    heard.clear();
    WEXSETErrorDispay([](HRESULT status) {
      if (status != S_OK) heard.push_back(status);
    });
    model_->inject_fault(N(pump_), VroOp::GetName, 1, E_OUTOFMEMORY);
    tree->changes = 0;
    tree->SendMessage(WM_WEXTREEMODIF, UT_REFRESH, 0);
    WEXSETErrorDispay(nullptr);
    EXPECT_EQ(heard, std::vector<HRESULT>{E_OUTOFMEMORY});
    EXPECT_EQ(tree->changes, 1);
    EXPECT_EQ(tree->TextOf(pump_), tag + L"Pump 2");
  }
  plain.changes = tagged.changes = 3;

  // Long names are compared whole, past what one read of an item's text holds.
  for (size_t length : {258u, 259u, 400u}) {
    std::wstring long_name(length, L'x');
    model_->rename(valve_, long_name);
    long_name.back() = L'y';
    model_->set_silent(true);
    model_->rename(valve_, long_name);
    model_->set_silent(false);
    plain.changes = tagged.changes = 0;
    model_->refresh();
    model_->refresh();
    for (auto [tree, tag] :
         {std::pair<CPlainTree*, CString>(&plain, L""), std::pair<CPlainTree*, CString>(&tagged, L"#")}) {
      EXPECT_EQ(tree->TextOf(valve_), tag + long_name.c_str()) << length;
      EXPECT_EQ(tree->changes, 1) << length;
    }
  }
}

TEST_F(UpdateTest, AFailingModelCallEndsOnlyItsLookupAndIsReported) {
  BuildPlant();
  CEngineTree& tree = MakeTree();
  tree.m_bDropping = 1;
  // Looking into the hidden folder for the place fails: the move still happens, once.
  model_->inject_fault(N(folder_), VroOp::GetFirstChild, 1, E_OUTOFMEMORY);
  const size_t logged = ZFaultLog().size();
  model_->move_node(pump_, area2_, folder_);
  tree.m_bDropping = 0;
  Pump();
  EXPECT_GT(ZFaultLog().size(), logged);
  EXPECT_EQ(Children(area1_), (W{L"Motor"}));
  const W area2 = Children(area2_);
  EXPECT_EQ(std::count(area2.begin(), area2.end(), L"Pump"), 1);
  EXPECT_EQ(area2.size(), 4u);
  EXPECT_EQ(tree.rebuilds, 0);
}

TEST_F(UpdateTest, AHiddenNodeDeletedWhileItsChildrenCannotBeListedTakesTheirItemsAlong) {
  // Whether the failure raises (the default display) or is let pass by a host's display (the list
  // then reads as empty), the items of the hidden folder's children do not outlive it.
  for (bool hostDisplay : {false, true}) {
    SCOPED_TRACE(hostDisplay ? "host's display" : "default display");
    BuildPlant();
    CEngineTree& tree = MakeTree();
    ASSERT_EQ(Children(area2_), (W{L"Valve", L"Gauge", L"Tank"}));
    if (hostDisplay) WEXSETErrorDispay([](HRESULT) {});
    model_->inject_fault(N(folder_), VroOp::GetFirstChild, 1, E_OUTOFMEMORY);
    model_->delete_node(folder_);
    Pump();
    WEXSETErrorDispay(nullptr);
    EXPECT_EQ(Children(area2_), (W{L"Tank"}));
    EXPECT_EQ(Describe(tree), FreshBuild());
    model_->delete_node(site_);
    Pump();
  }
}

TEST_F(UpdateTest, ARebuildKeepsOpenItemsSelectionAndTopItem) {
  BuildPlant();
  for (int i = 0; i < 40; ++i) model_->insert_node(area1_, L"Sensor " + std::to_wstring(i));
  CEngineTree& tree = MakeTree();
  tree.Expand(tree.ItemOf(area2_), TVE_COLLAPSE);
  tree.SelectItem(tree.ItemOf(motor_));
  HTREEITEM sensor = tree.GetNextSiblingItem(tree.ItemOf(motor_));
  tree.SelectSetFirstVisible(sensor);
  IVroNode* top = tree.GetCurentUserObject(tree.GetFirstVisibleItem());

  tree.UpdateAllTree(true);
  EXPECT_EQ(tree.rebuilds, 1);
  EXPECT_EQ(tree.GetCurentUserObject(tree.GetSelectedItem()), N(motor_));
  EXPECT_TRUE(tree.Expanded(tree.ItemOf(area1_)));
  EXPECT_FALSE(tree.Expanded(tree.ItemOf(area2_)));
  EXPECT_EQ(tree.GetCurentUserObject(tree.GetFirstVisibleItem()), top);

  // The refresh command does the same.
  tree.SendMessage(WM_COMMAND, ID_WEXREFRESH, 0);
  EXPECT_EQ(tree.rebuilds, 2);
  EXPECT_EQ(tree.GetCurentUserObject(tree.GetSelectedItem()), N(motor_));

  // Without a structure node the tree stays empty and nothing is selected.
  tree.root = nullptr;
  tree.UpdateAllTree(true);
  EXPECT_EQ(tree.GetCount(), 0u);
  EXPECT_EQ(tree.GetSelectedItem(), nullptr);
}

TEST_F(UpdateTest, ABurstOfInvalidationsCostsOneRebuild) {
  BuildPlant();
  CEngineTree& tree = MakeTree();
  for (int i = 0; i < 10; ++i) tree.PostMessage(WM_WEXINVALIDITEM, 0, Key(pump_));
  Pump();
  EXPECT_EQ(tree.rebuilds, 1);
}

TEST_F(UpdateTest, NotificationsFromAnotherThreadAreAppliedOnTheTreesThread) {
  BuildPlant();
  CEngineTree& tree = MakeTree();
  std::atomic<bool> done{false};
  std::thread worker([&] {
    model_->rename(pump_, L"Remote pump");
    done = true;
  });
  // The sent message is handled while this thread waits for messages.
  while (!done) {
    MSG msg;
    if (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
      ::DispatchMessageW(&msg);
    else
      std::this_thread::yield();
  }
  worker.join();
  EXPECT_EQ(tree.thread_of_last_change, ::GetCurrentThreadId());
  EXPECT_EQ(tree.GetItemText(tree.ItemOf(pump_)), L"Remote pump");
}

// A host that lists and restores open items its own way.
class CListingTree : public CEngineTree {
 public:
  std::vector<HTREEITEM> listed_from;  // the start of each listing asked for
  int restored = 0;
  int GetTreeExpandedState(HTREEITEM start, CDWordPtrArray& arr) override {
    listed_from.push_back(start);
    return CEngineTree::GetTreeExpandedState(start, arr);
  }
  int SetTreeExpandedState(CDWordPtrArray& arr) override {
    ++restored;
    return CEngineTree::SetTreeExpandedState(arr);
  }
};

TEST_F(UpdateTest, AHostsOwnOpenItemListIsAskedFromTheParentAroundInsertionsAndRecalculations) {
  BuildPlant();
  CListingTree tree;
  tree.root = N(model_->root());
  ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS, CRect(0, 0, 300, 400), &parent_, 100));
  tree.UpdateAllTree(true);
  tree.listed_from.clear();
  tree.restored = 0;

  model_->insert_node(area1_, L"Fan", motor_);
  EXPECT_EQ(tree.listed_from, std::vector<HTREEITEM>{tree.ItemOf(area1_)});
  EXPECT_EQ(tree.restored, 1);

  tree.listed_from.clear();
  tree.restored = 0;
  ASSERT_TRUE(tree.Expanded(tree.ItemOf(area1_)));
  model_->recalc(pump_);
  EXPECT_EQ(tree.recalcs, 1);
  EXPECT_EQ(tree.listed_from, std::vector<HTREEITEM>{tree.ItemOf(area1_)});
  EXPECT_EQ(tree.restored, 1);
  EXPECT_EQ(Describe(tree), FreshBuild());
}

TEST_F(UpdateTest, ARebuildLetsAHostsDeletionHookFindEachItemItIsToldOf) {
  BuildPlant();
  CEngineTree& tree = MakeTree();
  int told = 0, found = 0;
  tree.on_prepare_delete = [&](CWEXDataLink* link) {
    ++told;
    HTREEITEM item = tree.FindTreeItem(reinterpret_cast<DWORD_PTR>(link));
    if (item != nullptr && tree.GetItemData(item) == reinterpret_cast<DWORD_PTR>(link) &&
        tree.FindTreeItem(reinterpret_cast<DWORD_PTR>(link->PeekVroNode())) == item)
      ++found;
  };
  model_->delete_node(pump_);
  EXPECT_EQ(told, 1);
  EXPECT_EQ(found, 1);

  const int items = tree.ItemCount();
  tree.UpdateAllTree(true);
  tree.on_prepare_delete = nullptr;
  EXPECT_EQ(told, 1 + items);
  EXPECT_EQ(found, told) << "as when items go one by one";
  EXPECT_EQ(tree.GetItemMapCount(), 2 * tree.ItemCount());
  EXPECT_EQ(tree.live_links, tree.ItemCount());
  EXPECT_EQ(Describe(tree), FreshBuild());
}

TEST_F(UpdateTest, ANameHookThatThrowsLeavesNoLinkNorReferenceBehind) {
  BuildPlant();
  CEngineTree& tree = MakeTree();
  tree.on_name = [&](IVroNode* node) {
    if (node == N(tank_)) WEXCheckStatus(E_OUTOFMEMORY);  // raises a fault out of the hook
  };
  const size_t logged = ZFaultLog().size();
  tree.UpdateAllTree(true);
  model_->insert_node(area2_, L"Drum", tank_);
  tree.on_name = nullptr;
  EXPECT_GT(ZFaultLog().size(), logged);
  EXPECT_EQ(tree.ItemOf(tank_), nullptr);
  EXPECT_NE(tree.ItemOf(model_->find(L"Drum")), nullptr);
  EXPECT_EQ(tree.live_links, tree.ItemCount()) << "the link made for Tank went with the failure";
  // The fixture sees every node given back once the model goes.
}

TEST_F(UpdateTest, InModeOneANewDropParentLeavesTheNodeShownWhereAFreshBuildPutsIt) {
  BuildPlant();
  CEngineTree& tree = MakeTree();
  tree.SetMode(1);
  tree.rebuilds = 0;
  tree.Expand(tree.ItemOf(area2_), TVE_EXPAND);
  tree.SelectItem(tree.ItemOf(pump_));
  model_->set_drop_parent(pump_, area2_);  // Area 2 does not list Pump: Area 1 keeps it
  EXPECT_EQ(Children(area1_), (W{L"Pump", L"Motor"}));
  EXPECT_EQ(tree.GetSelectedItem(), tree.ItemOf(pump_));
  model_->set_drop_parent(area2_, model_->root());  // Site holds Area 2, with what is open in it
  EXPECT_EQ(Children(site_), (W{L"Area 1", L"Area 2"}));
  EXPECT_TRUE(tree.Expanded(tree.ItemOf(area2_)));
  model_->set_drop_parent(pump_, nullptr);
  EXPECT_EQ(tree.rebuilds, 0);
  EXPECT_EQ(Describe(tree), FreshBuild());
}

}  // namespace
}  // namespace enginetest
