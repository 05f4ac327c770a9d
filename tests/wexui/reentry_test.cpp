// Hosts that re-enter the tree: hooks that change the model (or the tree) while the tree builds,
// refreshes, compares or deletes items, views closed while a change is broadcast, notifications from
// another thread while views come and go, and an error display that changes things at any status
// check. After each, the tree shows what a fresh build shows, every link is deleted once, and every
// reference is given back (checked by the fixture).
#include <atomic>
#include <cstring>
#include <functional>
#include <random>
#include <thread>

#include "tree_engine_fixture.h"

namespace enginetest {
namespace {

class ReentryTest : public EngineFixture {
 protected:
  // root / Site / { Area 1 / {Pump, Motor}, Area 2 / {Valve, Tank} }
  void BuildPlant() {
    site_ = model_->insert_node(model_->root(), L"Site");
    area1_ = model_->insert_node(site_, L"Area 1");
    pump_ = model_->insert_node(area1_, L"Pump");
    motor_ = model_->insert_node(area1_, L"Motor");
    area2_ = model_->insert_node(site_, L"Area 2");
    valve_ = model_->insert_node(area2_, L"Valve");
    tank_ = model_->insert_node(area2_, L"Tank");
  }
  // The tree shows the model, and it holds exactly one link for each of its items.
  void ExpectSound(CEngineTree& tree, const char* what) {
    EXPECT_EQ(Describe(tree), FreshBuild()) << what;
    EXPECT_EQ(tree.live_links, tree.ItemCount()) << what;
    EXPECT_EQ(tree.stale_selects, 0) << what;
  }
  CVroModelNode *site_ = nullptr, *area1_ = nullptr, *pump_ = nullptr, *motor_ = nullptr, *area2_ = nullptr,
                *valve_ = nullptr, *tank_ = nullptr;
};

TEST_F(ReentryTest, AHostThatDeletesTheParentWhileAnItemGoesDeletesEachLinkOnce) {
  BuildPlant();
  CEngineTree& tree = MakeTree();
  // Through the model: the container is removed once its last item goes.
  tree.on_prepare_delete = [&](CWEXDataLink* link) {
    if (link->GetVroNode() == N(pump_) && area1_->children().empty()) model_->delete_node(area1_);
  };
  model_->delete_node(motor_);
  model_->delete_node(pump_);
  Pump();
  ExpectSound(tree, "parent deleted through the model");
  EXPECT_EQ(tree.ItemOf(area1_), nullptr);

  // Straight through the tree, while the user's deletion of a child is under way.
  CVroModelNode* valve = valve_;
  tree.on_prepare_delete = [&](CWEXDataLink* link) {
    if (link->GetVroNode() == N(valve))
      if (HTREEITEM parent = tree.ItemOf(area2_)) tree.DeleteItem(parent);
  };
  const int before = tree.live_links;
  ASSERT_TRUE(tree.DeleteItem(tree.ItemOf(valve_)));
  tree.on_prepare_delete = nullptr;
  EXPECT_EQ(tree.live_links, before - 3) << "Valve, Tank and Area 2, each once";
  EXPECT_EQ(tree.live_links, tree.ItemCount());
  EXPECT_EQ(tree.FindTreeItem(Key(tank_)), nullptr);
  tree.UpdateAllTree(true);
  ExpectSound(tree, "rebuilt after the host's own deletion");
}

TEST_F(ReentryTest, HooksThatChangeTheModelDuringAnUpdateAreAppliedWhenItEnds) {
  BuildPlant();
  CEngineTree& tree = MakeTree();
  int fired = 0;
  // Asked for Pump's state while its rename is applied, the host deletes Pump.
  tree.on_state = [&](IVroNode* node) {
    if (node == N(pump_) && fired++ == 0) model_->delete_node(pump_);
  };
  model_->rename(pump_, L"Pump 2");
  Pump();
  EXPECT_GE(fired, 1);
  EXPECT_EQ(tree.ItemOf(pump_), nullptr);
  ExpectSound(tree, "node deleted from StateToBmp");

  // Asked for Motor's overlay, the host adds a sibling and renames the site.
  fired = 0;
  tree.on_state = nullptr;
  tree.on_overlay = [&](IVroNode* node) {
    if (node != N(motor_) || fired++ != 0) return;
    model_->insert_node(area1_, L"Fan");
    model_->rename(site_, L"Plant");
  };
  model_->set_overlay(motor_, 2);
  Pump();
  tree.on_overlay = nullptr;
  EXPECT_GE(fired, 1);
  EXPECT_NE(tree.ItemOf(model_->find(L"Fan")), nullptr);
  EXPECT_EQ(tree.GetItemText(tree.ItemOf(site_)), L"Plant");
  ExpectSound(tree, "node added from OverlayToBmp");

  // While the images of Tank are asked for again, the host hides Tank's parent.
  fired = 0;
  tree.on_indices = [&](IVroNode* node) {
    if (node == N(tank_) && fired++ == 0) model_->set_kind_mask(area2_, 4);
  };
  model_->set_images(tank_, 3, 4);
  Pump();
  tree.on_indices = nullptr;
  EXPECT_GE(fired, 1);
  EXPECT_EQ(tree.ItemOf(area2_), nullptr);
  EXPECT_NE(tree.ItemOf(tank_), nullptr);
  ExpectSound(tree, "parent hidden from IndicesToBmp");

  // While the whole tree is built again, making Motor's item adds a node right after Motor, which
  // the build has not reached yet.
  fired = 0;
  tree.on_state = [&](IVroNode* node) {
    if (node == N(motor_) && fired++ == 0) model_->insert_node(area1_, L"Heater");
  };
  tree.UpdateAllTree(true);
  Pump();
  tree.on_state = nullptr;
  EXPECT_GE(fired, 1);
  ExpectSound(tree, "node added from StateToBmp during a rebuild");

  // During the full comparison, naming Motor deletes Motor's parent.
  fired = 0;
  tree.on_name = [&](IVroNode* node) {
    if (node == N(motor_) && fired++ == 0) model_->delete_node(area1_);
  };
  model_->refresh();
  Pump();
  tree.on_name = nullptr;
  EXPECT_GE(fired, 1);
  EXPECT_EQ(tree.FindTreeItem(Key(motor_)), nullptr);
  ExpectSound(tree, "parent deleted from GetObjectStringName during the comparison");
}

TEST_F(ReentryTest, AHookThatDeletesItemsItselfStopsTheStepAndTheTreeIsBuiltAgain) {
  BuildPlant();
  CEngineTree& tree = MakeTree();
  const int builds = tree.rebuilds;
  // The item being compared goes, link and all, in the middle of the walk.
  bool fired = false;
  tree.on_overlay = [&](IVroNode* node) {
    if (node != N(valve_) || fired) return;
    fired = true;
    tree.DeleteItem(tree.ItemOf(area2_));
  };
  model_->refresh();
  Pump();
  tree.on_overlay = nullptr;
  EXPECT_TRUE(fired);
  EXPECT_EQ(tree.rebuilds, builds + 1);
  ExpectSound(tree, "items deleted from OverlayToBmp during the comparison");

  // A refresh step whose item goes from inside StateToBmp writes nothing to it.
  fired = false;
  tree.on_state = [&](IVroNode* node) {
    if (node != N(tank_) || fired) return;
    fired = true;
    tree.DeleteItem(tree.ItemOf(tank_));
  };
  model_->set_state(tank_, 3);
  Pump();
  tree.on_state = nullptr;
  EXPECT_TRUE(fired);
  EXPECT_EQ(tree.ItemOf(tank_), nullptr);
  EXPECT_EQ(tree.live_links, tree.ItemCount());
}

TEST_F(ReentryTest, AStepWhoseItemsAHookDeletedHandsTheControlNoneOfTheirHandles) {
  BuildPlant();
  CEngineTree& tree = MakeTree();
  // Asked for Tank's images again, the host deletes Tank's item.
  tree.on_indices = [&](IVroNode* node) {
    if (node == N(tank_)) tree.DeleteItem(tree.ItemOf(tank_));
  };
  model_->set_images(tank_, 3, 4);
  tree.on_indices = nullptr;
  EXPECT_EQ(tree.ItemOf(tank_), nullptr);
  EXPECT_EQ(tree.stale_items, 0) << "image step";

  // Asked for Pump's state, the host deletes Motor's item: the refresh of Pump goes on.
  tree.on_state = [&](IVroNode* node) {
    if (node == N(pump_))
      if (HTREEITEM motor = tree.ItemOf(motor_)) tree.DeleteItem(motor);
  };
  model_->rename(pump_, L"Feed pump");
  tree.on_state = nullptr;
  EXPECT_EQ(tree.GetItemText(tree.ItemOf(pump_)), L"Feed pump");
  // ... and its own item: the step ends.
  tree.on_state = [&](IVroNode* node) {
    if (node == N(pump_))
      if (HTREEITEM pump = tree.ItemOf(pump_)) tree.DeleteItem(pump);
  };
  model_->set_overlay(pump_, 2);
  tree.on_state = nullptr;
  EXPECT_EQ(tree.ItemOf(pump_), nullptr);
  EXPECT_EQ(tree.stale_items, 0) << "refresh step";

  // While the inserted node's item is made, the host deletes the parent's item.
  tree.on_state = [&](IVroNode* node) {
    if (node != N(valve_) && node != N(site_) && node != N(area1_) && node != N(area2_) && node != N(pump_))
      if (HTREEITEM area = tree.ItemOf(area2_)) tree.DeleteItem(area);
  };
  model_->insert_node(area2_, L"Drum");
  EXPECT_EQ(tree.ItemOf(area2_), nullptr);
  EXPECT_EQ(tree.stale_items, 0) << "insert step";

  // While the parent's children are built again, the host deletes the parent's item.
  tree.UpdateAllTree(true);
  tree.Expand(tree.ItemOf(area1_), TVE_EXPAND);
  tree.on_state = [&](IVroNode* node) {
    if (node == N(pump_))
      if (HTREEITEM area = tree.ItemOf(area1_)) tree.DeleteItem(area);
  };
  model_->recalc(pump_);
  tree.on_state = nullptr;
  EXPECT_EQ(tree.ItemOf(area1_), nullptr);
  EXPECT_EQ(tree.stale_items, 0) << "recalculate step";
  EXPECT_EQ(tree.live_links, tree.ItemCount());
  tree.UpdateAllTree(true);
  ExpectSound(tree, "rebuilt after the hooks' deletions");
}

TEST_F(ReentryTest, AnItemThatAHookDeletesWhileItIsPaintedIsDrawnNoFurther) {
  BuildPlant();
  model_->set_state(valve_, 1);  // a state image: its open line is drawn
  CEngineTree& tree = MakeTree();
  tree.EnsureVisible(tree.ItemOf(valve_));
  tree.UpdateWindow();
  int asked = 0;
  tree.on_indices = [&](IVroNode* node) {
    if (node != N(valve_)) return;
    ++asked;
    if (HTREEITEM valve = tree.ItemOf(valve_)) tree.DeleteItem(valve);
  };
  tree.Invalidate();
  tree.UpdateWindow();
  tree.on_indices = nullptr;
  EXPECT_GE(asked, 1);
  EXPECT_EQ(tree.ItemOf(valve_), nullptr);
  EXPECT_EQ(tree.stale_items, 0);
  EXPECT_EQ(tree.live_links, tree.ItemCount());
}

TEST_F(ReentryTest, AnItemShowsWhatAHookMadeOfItsNodeWhileTheItemWasMade) {
  BuildPlant();
  auto tree = NewTree();
  // The host builds the items itself, outside any update, and its StateToBmp gives every node it
  // meets the overlay 2 (announced at once, while the item is being made).
  tree->on_state = [&](IVroNode* node) {
    auto* model_node = static_cast<CVroModelNode*>(node);
    if (model_node->desc().overlay != 2) model_->set_overlay(model_node, 2);
  };
  tree->CreateTreeItems(N(model_->root()), nullptr);
  tree->on_state = nullptr;
  for (CVroModelNode* n : {site_, area1_, pump_, tank_}) {
    HTREEITEM item = tree->ItemOf(n);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ((tree->GetItemState(item, TVIS_OVERLAYMASK) & TVIS_OVERLAYMASK) >> 8, 2u)
        << std::string(n->name().begin(), n->name().end());
  }
}

TEST_F(ReentryTest, RestoringTheSelectionNeverHandsTheControlADeletedItem) {
  BuildPlant();
  CEngineTree& tree = MakeTree();
  tree.SelectItem(tree.ItemOf(pump_));
  // Pump's item goes with its parent; the control selects a neighbour itself.
  model_->delete_node(area1_);
  Pump();
  EXPECT_EQ(tree.stale_selects, 0);
  EXPECT_NE(tree.GetSelectedItem(), nullptr);
  // A selection the change leaves alone is kept.
  tree.SelectItem(tree.ItemOf(valve_));
  model_->delete_node(tank_);
  Pump();
  EXPECT_EQ(tree.GetSelectedItem(), tree.ItemOf(valve_));
  ExpectSound(tree, "selection kept");
}

// The selected node moves into a container the tree does not show; while its old item goes, the
// host shows that container. The container has no item yet when the node is placed, so the node
// comes back only with the rebuild that follows, and the selection comes back with it.
TEST_F(ReentryTest, ASelectedNodeMovedIntoAContainerAHookShowsStaysSelected) {
  BuildPlant();
  CVroModelNode* store = model_->insert_node(site_, L"Store");
  model_->set_kind_mask(store, 4);
  CEngineTree& tree = MakeTree();
  ASSERT_EQ(tree.ItemOf(store), nullptr);
  tree.SelectItem(tree.ItemOf(pump_));
  bool fired = false;
  tree.on_prepare_delete = [&](CWEXDataLink* link) {
    if (link->GetVroNode() != N(pump_) || fired) return;
    fired = true;
    model_->set_kind_mask(store, 1);
  };
  ASSERT_EQ(model_->move_node(pump_, store), S_OK);
  Pump();
  tree.on_prepare_delete = nullptr;
  ASSERT_TRUE(fired);
  ASSERT_NE(tree.ItemOf(store), nullptr);
  EXPECT_EQ(tree.GetParentItem(tree.ItemOf(pump_)), tree.ItemOf(store));
  EXPECT_EQ(tree.GetSelectedItem(), tree.ItemOf(pump_));
  ExpectSound(tree, "moved into a container shown from OnPrepareDeleteLink");
}

TEST_F(ReentryTest, LinkPointersOfNoWorthGiveTheNeutralResults) {
  BuildPlant();
  CEngineTree& tree = MakeTree();
  for (uintptr_t bad : {uintptr_t{0}, uintptr_t{0xCDCDCDCD}, uintptr_t{0xDDDDDDDDDDDDDDDD}, uintptr_t{0x10},
                        reinterpret_cast<uintptr_t>(&tree) + 1}) {
    auto* link = reinterpret_cast<CWEXDataLink*>(bad);
    EXPECT_FALSE(CWEXDataLink::IsReadable(link)) << bad;
    // Called directly, the link's members check their object before touching it, in every build.
    EXPECT_EQ(link->GetVroNode(), nullptr) << bad;
    EXPECT_EQ(link->GetParentNotify(), nullptr) << bad;
    EXPECT_EQ(link->GetMenuInfoItemCount(), 0) << bad;
    EXPECT_EQ(link->FindItem(1), nullptr) << bad;
    link->SetVroNode(N(motor_));
    link->NotifyParent(WM_NULL, 0, 0);
    EXPECT_EQ(tree.GetObjectStringName(link), L"") << bad;
    EXPECT_EQ(tree.GetStringNameForModif(link), L"") << bad;
  }
  // An item whose data is a fill pattern shows no node and is passed over by the comparison.
  HTREEITEM item = tree.ItemOf(motor_);
  const DWORD_PTR own = tree.GetItemData(item);
  ASSERT_TRUE(tree.SetItemData(item, 0xFDFDFDFD));
  EXPECT_EQ(tree.GetCurentUserObject(item), nullptr);
  model_->refresh();
  Pump();
  ASSERT_TRUE(tree.SetItemData(item, own));
  ExpectSound(tree, "after the comparison");
}

TEST_F(ReentryTest, AViewClosedWhileAChangeIsBroadcastIsLeftAloneByTheServer) {
  BuildPlant();
  CEngineTree& tree = MakeTree();
  // Two more views of the model: the first view's hook closes the second before the broadcast
  // reaches it, and the third view's hook closes the first, which has had the change already.
  auto second = NewTree();
  second->UpdateAllTree(true);
  auto third = NewTree();
  third->UpdateAllTree(true);
  tree.on_state = [&](IVroNode* node) {
    if (node == N(pump_)) second.reset();
  };
  third->on_state = [&](IVroNode* node) {
    if (node == N(pump_)) tree_.reset();  // the first view already had the change
  };
  model_->rename(pump_, L"Pump 2");
  Pump();
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(tree_, nullptr);
  ASSERT_NE(third, nullptr);
  third->on_state = nullptr;
  // The views left go on hearing every change.
  model_->rename(motor_, L"Motor 2");
  EXPECT_EQ(third->GetItemText(third->ItemOf(motor_)), L"Motor 2");
  tree_ = std::move(third);
  ExpectSound(*tree_, "the view left");
}

TEST_F(ReentryTest, ViewsComeAndGoWhileAnotherThreadNotifies) {
  BuildPlant();
  std::atomic<bool> done{false};
  std::atomic<int> sent{0};
  std::atomic<int> views{0};
  UpdateTreeStruct record{N(pump_), N(area1_), nullptr, nullptr};
  std::thread worker([&] {
    while (views == 0) std::this_thread::yield();
    for (int i = 0; i < 300; ++i) {
      model_->notify(i % 3 == 0 ? UT_REFRESH : UT_CHANGE, i % 3 == 0 ? nullptr : &record);
      ++sent;
    }
    done = true;
  });
  // Each view is made, hears what arrives while this thread handles its messages, and is closed
  // while the worker may be inside a notification to it.
  do {
    auto view = NewTree();
    view->UpdateAllTree(true);
    MSG msg;
    for (int k = 0; k < 3; ++k) {
      if (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        ::DispatchMessageW(&msg);
      else
        std::this_thread::yield();
    }
    EXPECT_EQ(view->live_links, view->ItemCount());
    ++views;
    view.reset();
  } while (!done);
  worker.join();
  Pump();
  EXPECT_EQ(sent.load(), 300);
  EXPECT_GT(views.load(), 0);
}

TEST_F(ReentryTest, ATreeWithNeitherParentNorOwnerLetsItsLinksGoWithItsWindow) {
  BuildPlant();
  CEngineTree tree;
  tree.root = N(model_->root());
  ASSERT_TRUE(tree.CreateEx(0, WC_TREEVIEWW, L"", WS_POPUP | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT,
                            CRect(0, 0, 200, 200), nullptr, 0));
  tree.UpdateAllTree(false);
  ASSERT_GT(tree.ItemCount(), 0);
  EXPECT_EQ(tree.live_links, tree.ItemCount());
  tree.DestroyWindow();
  EXPECT_EQ(tree.live_links, 0) << "every link went with the window, each once";
  // The fixture checks that every reference to the model went with them.
}

// Whatever a host wrote to an item while it was being made, and whatever a new item of the control
// starts with, the item ends with the state image and overlay its hooks answered.
TEST_F(ReentryTest, AnItemBuiltShowsWhatItsHooksAnsweredWhateverItHeldMeanwhile) {
  BuildPlant();
  model_->set_state(tank_, 2);
  CEngineTree& tree = MakeTree();
  constexpr UINT kBoth = TVIS_STATEIMAGEMASK | TVIS_OVERLAYMASK;
  auto bitsOf = [&](CVroModelNode* node) { return tree.GetItemState(tree.ItemOf(node), kBoth); };

  // The host marks the items from inside each hook (from StateToBmp both parts, from OverlayToBmp,
  // once the state image is written, the overlay); the hooks answer no image at all.
  for (int hook = 0; hook < 2; ++hook) {
    const UINT marked = hook == 0 ? kBoth : TVIS_OVERLAYMASK;
    auto mark = [&](IVroNode* node) {
      if (node == N(pump_) || node == N(valve_))
        tree.SetItemState(tree.FindTreeItem(reinterpret_cast<DWORD_PTR>(node)),
                          INDEXTOSTATEIMAGEMASK(3) | INDEXTOOVERLAYMASK(1), marked);
    };
    (hook == 0 ? tree.on_state : tree.on_overlay) = mark;
    tree.UpdateAllTree(true);
    Pump();
    tree.on_state = nullptr;
    tree.on_overlay = nullptr;
    EXPECT_EQ(bitsOf(pump_), 0u) << "hook " << hook;
    EXPECT_EQ(bitsOf(valve_), 0u) << "hook " << hook;
    EXPECT_EQ(bitsOf(tank_), static_cast<UINT>(INDEXTOSTATEIMAGEMASK(2))) << "hook " << hook;
    ExpectSound(tree, "items marked from a hook");
  }

  // A control with check boxes gives its new items the unchecked image: a node without a state
  // shows none all the same.
  tree.ModifyStyle(0, TVS_CHECKBOXES);
  tree.UpdateAllTree(true);
  Pump();
  EXPECT_EQ(bitsOf(pump_), 0u);
  EXPECT_EQ(bitsOf(site_), 0u);
  EXPECT_EQ(bitsOf(tank_), static_cast<UINT>(INDEXTOSTATEIMAGEMASK(2)));
  model_->set_state(pump_, 1);
  Pump();
  EXPECT_EQ(bitsOf(pump_), static_cast<UINT>(INDEXTOSTATEIMAGEMASK(1)));
  ExpectSound(tree, "rebuilt with check boxes");
}

// A host's error display sees the status of every call the tree makes: one that deletes a node,
// inserts one, empties or closes the tree at any of them, while the tree compares, rebuilds or
// deletes, leaves the tree whole (and a rebuild shows the model), or closed with every link gone.
// Links scribble over themselves when deleted, so that one read after its deletion is caught.
std::function<void()> g_atDisplay;
void DisplayThatChangesThings(HRESULT) {
  if (g_atDisplay) g_atDisplay();
}

class CScribblingLink : public CCountedLink {
 public:
  using CCountedLink::CCountedLink;
  static void* operator new(size_t n) { return CCountedLink::operator new(n); }
  static void operator delete(void* p, size_t n) {
    std::memset(p, 0xDD, n);
    CCountedLink::operator delete(p, n);
  }
};
class CScribblingTree : public CEngineTree {
 public:
  CWEXDataLink* CreateLink(IVroNode* node) override { return new CScribblingLink(node, &live_links); }
};

TEST_F(ReentryTest, AnErrorDisplayThatChangesTheModelOrClosesTheTreeAtAnyCheckLeavesItSound) {
  for (unsigned seed = 1; seed <= 200; ++seed) {
    std::mt19937 rng(seed);
    auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
    model_ = std::make_unique<CVroModel>();
    std::vector<CVroModelNode*> nodes{model_->root()};
    model_->set_silent(true);
    for (int i = 0; i < 40; ++i)
      nodes.push_back(model_->insert_node(nodes[pick(nodes.size())], L"N" + std::to_wstring(i % 7)));
    model_->set_silent(false);
    auto anyButRoot = [&]() -> CVroModelNode* {
      CVroModelNode* n = nodes[1 + pick(nodes.size() - 1)];
      return n->model() != nullptr ? n : nullptr;
    };
    tree_ = std::make_unique<CScribblingTree>();
    tree_->root = N(model_->root());
    ASSERT_TRUE(tree_->Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT, CRect(0, 0, 300, 400),
                              &parent_, 100));
    CEngineTree& tree = *tree_;
    tree.UpdateAllTree(true);
    for (CVroModelNode* n : nodes)
      if (HTREEITEM h = tree.ItemOf(n)) tree.Expand(h, TVE_EXPAND);

    int checks = 0;
    const size_t at = 1 + pick(120), action = pick(4), trigger = pick(3);
    g_atDisplay = [&] {
      if (static_cast<size_t>(++checks) != at) return;
      if (action == 0) {
        if (CVroModelNode* n = anyButRoot()) model_->delete_node(n);
      } else if (action == 1) {
        tree.DestroyWindow();
      } else if (action == 2) {
        model_->insert_node(nodes[pick(nodes.size())], L"X");
      } else {
        tree.DeleteAllItems();
      }
    };
    WEXSETErrorDispay(&DisplayThatChangesThings);
    if (trigger == 0) {
      model_->set_silent(true);
      model_->rename(nodes[pick(nodes.size())], L"S");
      model_->set_silent(false);
      model_->refresh();
    } else if (trigger == 1) {
      tree.UpdateAllTree(true);
    } else if (CVroModelNode* n = anyButRoot()) {
      model_->delete_node(n);
    }
    Pump();
    WEXSETErrorDispay(nullptr);
    g_atDisplay = nullptr;

    const std::string what = "seed " + std::to_string(seed) + ": action " + std::to_string(action) +
                             " at check " + std::to_string(at) + " of trigger " + std::to_string(trigger);
    EXPECT_EQ(CVroModel::ref_fault_count(), 0) << what;
    if (::IsWindow(tree.m_hWnd)) {
      EXPECT_EQ(tree.live_links, tree.ItemCount()) << what;
      tree.UpdateAllTree(true);
      EXPECT_EQ(Describe(tree), FreshBuild()) << what;
    } else {
      EXPECT_EQ(tree.live_links, 0) << what;
    }
    tree_.reset();
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace enginetest
