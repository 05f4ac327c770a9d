// Long seeded sequences of model changes of every kind, each applied by the update engine as it
// arrives. After every step the tree must show exactly what a tree built from scratch shows, and
// what the user had open and selected stays where it was when the change did not touch it; no
// handle of a deleted item reaches the control. In mode 1 drop parents change as well.
// A second run has a host that re-enters the tree: its hooks change the model while the tree
// builds, refreshes, compares and deletes, it closes its other view from a hook, and another thread
// notifies while the tree is rebuilt. A third has the model's calls fail now and then, with and
// without the re-entering host.
// Longer runs: WEX_RANDOM_STEPS=n runs n steps per seed and sixteen seeds per case; WEX_RANDOM_SEED=s
// runs seed s alone (with the shape the case gives that seed); WEX_RANDOM_FROM=k compares the tree
// only from step k on, so a late failing step is reached quickly (the earlier steps still run, the
// same way); WEX_RANDOM_TRACE=k prints the tree and the model before step k, the hooks' changes
// and the tree after it. For example, to run one seed of one case up to a failing step:
//   WEX_RANDOM_STEPS=20000 WEX_RANDOM_SEED=101 WEX_RANDOM_FROM=10000 wexupdate_test
//     --gtest_filter=RandomUpdateTest.HostsThatReenter*
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <thread>

#include "tree_engine_fixture.h"

namespace enginetest {
namespace {

// The seeds and the steps per seed of one case, from its defaults and the environment.
struct Plan {
  std::vector<unsigned> seeds;
  int steps = 0;
  int from = 0;    // the first step whose result is compared
  int trace = -1;  // the step whose trees, model and hook changes are printed (-1: none)
};
Plan PlanFor(unsigned firstSeed, unsigned seedCount, int steps) {
  Plan plan;
  plan.steps = steps;
  if (const char* more = std::getenv("WEX_RANDOM_STEPS")) {
    plan.steps = std::max(1, std::atoi(more));
    seedCount = 16;
  }
  if (const char* from = std::getenv("WEX_RANDOM_FROM")) plan.from = std::max(0, std::atoi(from));
  if (const char* trace = std::getenv("WEX_RANDOM_TRACE")) plan.trace = std::atoi(trace);
  if (const char* one = std::getenv("WEX_RANDOM_SEED")) {
    plan.seeds.push_back(static_cast<unsigned>(std::strtoul(one, nullptr, 10)));
  } else {
    for (unsigned k = 0; k < seedCount; ++k) plan.seeds.push_back(firstSeed + k);
  }
  return plan;
}

// The shapes a host gives the tree: the root shown or not; drop parents that list their node
// (an ancestor) or not (any other node), which the tree follows in mode 1.
struct Shape {
  bool hiddenRoot = false;
  bool dropParents = false;
  bool reentrant = false;  // the host re-enters from its hooks (see ChangeFromHook)
  bool failing = false;    // one of the model's calls fails during each step (see InjectFault)
};

class RandomUpdateTest : public EngineFixture {
 protected:
  std::mt19937 rng_;
  std::vector<CVroModelNode*> nodes_;  // the model's nodes, the root first
  int counter_ = 0;
  bool trace_ = false;  // the step running is printed as it goes

  // The model as an indented outline, for a traced step.
  std::string Outline() {
    std::string out;
    std::vector<std::pair<CVroModelNode*, int>> pending{{model_->root(), 0}};
    while (!pending.empty()) {
      auto [node, level] = pending.back();
      pending.pop_back();
      out += std::string(static_cast<size_t>(level) * 2, ' ') + Name(node) + "\n";
      const std::vector<CVroModelNode*> children = node->children();
      for (auto it = children.rbegin(); it != children.rend(); ++it) pending.emplace_back(*it, level + 1);
    }
    return out;
  }
  void Trace(const std::string& text) {
    if (trace_) std::fprintf(stderr, "%s\n", text.c_str());
  }

  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  CVroModelNode* AnyNode() { return nodes_[static_cast<size_t>(Pick(static_cast<int>(nodes_.size())))]; }
  CVroModelNode* AnyButRoot() {
    return nodes_.size() < 2 ? nullptr
                             : nodes_[1 + static_cast<size_t>(Pick(static_cast<int>(nodes_.size()) - 1))];
  }
  CVroModelNode* AnyChildOrNull(CVroModelNode* parent, CVroModelNode* except = nullptr) {
    std::vector<CVroModelNode*> options{nullptr};
    for (CVroModelNode* c : parent->children())
      if (c != except) options.push_back(c);
    return options[static_cast<size_t>(Pick(static_cast<int>(options.size())))];
  }
  VroNodeDesc NewDesc() {
    VroNodeDesc desc;
    desc.name = L"N" + std::to_wstring(++counter_);
    desc.state = static_cast<WORD>(Pick(4));
    desc.overlay = static_cast<WORD>(Pick(3));
    desc.kind_mask = Pick(4) == 0 ? 4 : 1;
    return desc;
  }
  static std::string Name(CVroModelNode* n) {
    if (n == nullptr) return "-";
    return std::string(n->name().begin(), n->name().end()) + (n->desc().kind_mask == 4 ? "(hidden)" : "");
  }
  void Forget(CVroModelNode* gone) {
    std::erase_if(nodes_, [gone](CVroModelNode* n) { return n == gone || gone->is_ancestor_of(n); });
  }

  // --- The host that re-enters the tree ---
  std::unique_ptr<CEngineTree> other_;     // the host's second view of the model
  int hook_budget_ = 0;                    // changes the hooks may still make in this step
  std::vector<std::string> hook_changes_;  // what they made, for the failure message

  // One change of the model made from inside a hook of the tree, on the node the tree asked about
  // (when it is still in the model) or on any node; or the host closes its other view.
  void ChangeFromHook(const char* hook, IVroNode* asked) {
    if (hook_budget_ <= 0 || Pick(3) != 0) return;
    --hook_budget_;
    auto* node = static_cast<CVroModelNode*>(asked);
    if (node == nullptr || node->model() != model_.get() || Pick(2) == 0) node = AnyNode();
    std::string what;
    switch (Pick(7)) {
      case 0:
        model_->rename(node, L"H" + std::to_wstring(++counter_));
        what = "rename";
        break;
      case 1:
        model_->set_state(node, static_cast<WORD>(Pick(4)));
        what = "state";
        break;
      case 2:
        model_->set_overlay(node, static_cast<WORD>(Pick(3)));
        what = "overlay";
        break;
      case 3:
        if (node == model_->root()) return;
        what = "delete";
        Forget(node);
        model_->delete_node(node);
        break;
      case 4:
        what = "insert";
        if (CVroModelNode* made = model_->insert_node(node, NewDesc(), AnyChildOrNull(node)))
          nodes_.push_back(made);
        break;
      case 5:
        if (node == model_->root()) return;
        what = "visibility";
        model_->set_kind_mask(node, node->desc().kind_mask == 4 ? 1 : 4);
        break;
      case 6:
        what = "close the other view";
        other_.reset();
        break;
    }
    hook_changes_.push_back(what + " from " + hook);
    Trace("hook: " + what + " of " + Name(node) + " from " + hook);
  }
  void InstallHooks(CEngineTree& tree) {
    tree.on_state = [this](IVroNode* n) { ChangeFromHook("StateToBmp", n); };
    tree.on_overlay = [this](IVroNode* n) { ChangeFromHook("OverlayToBmp", n); };
    tree.on_indices = [this](IVroNode* n) { ChangeFromHook("IndicesToBmp", n); };
    tree.on_name = [this](IVroNode* n) { ChangeFromHook("GetObjectStringName", n); };
    tree.on_prepare_delete = [this](CWEXDataLink* link) {
      ChangeFromHook("OnPrepareDeleteLink", link->GetVroNode());
    };
    tree.around_update = [this] { ChangeFromHook("UpdateTree", nullptr); };
  }

  // The next calls of one operation the tree makes fail, on one node or on every node.
  std::string InjectFault() {
    static constexpr VroOp kOps[] = {VroOp::GetName,       VroOp::GetState,      VroOp::GetOverlay,
                                     VroOp::GetKindMask,   VroOp::GetImages,     VroOp::GetParent,
                                     VroOp::GetDropParent, VroOp::GetFirstChild, VroOp::GetNextChild,
                                     VroOp::QueryInterface};
    const VroOp op = kOps[Pick(static_cast<int>(std::size(kOps)))];
    CVroModelNode* target = Pick(3) == 0 ? nullptr : AnyNode();
    const int count = 1 + Pick(3);
    model_->inject_fault(target == nullptr ? nullptr : N(target), op, count,
                         Pick(2) == 0 ? E_OUTOFMEMORY : E_FAIL);
    return std::to_string(count) + " failing call(s) of op " + std::to_string(static_cast<int>(op)) + " on " +
           (target == nullptr ? std::string("every node") : Name(target));
  }

  // Another thread sends notifications about nodes of the model while this thread builds the tree
  // again and again, handling what arrives in between.
  void RaceRebuilds(CEngineTree& tree) {
    std::vector<CComPtr<IVroNode>> held;
    for (int k = 0; k < 4; ++k) held.emplace_back(N(AnyNode()));
    std::atomic<bool> done{false};
    std::thread worker([&] {
      for (int k = 0; k < 24; ++k) {
        UpdateTreeStruct record{held[static_cast<size_t>(k) % held.size()], nullptr, nullptr, nullptr};
        static constexpr WORD kCodes[] = {UT_CHANGE, UT_IMAGE, UT_REFRESH, UT_SHOW};
        const WORD code = kCodes[k % 4];
        model_->notify(code, code == UT_REFRESH ? nullptr : &record);
      }
      done = true;
    });
    while (!done) {
      tree.UpdateAllTree(true);
      MSG msg;
      if (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
      std::this_thread::yield();
    }
    worker.join();
  }

  // The nodes whose items the user can see open: open items whose ancestors are all open (or,
  // anywhere, every open item, also below a closed one).
  std::set<IVroNode*> OpenAndSeen(bool anywhere = false) {
    std::set<IVroNode*> open;
    CEngineTree& tree = *tree_;
    std::vector<HTREEITEM> pending;
    for (HTREEITEM h = tree.GetRootItem(); h != nullptr; h = tree.GetNextSiblingItem(h)) pending.push_back(h);
    while (!pending.empty()) {
      HTREEITEM h = pending.back();
      pending.pop_back();
      const bool expanded = tree.Expanded(h);
      if (expanded) open.insert(tree.GetCurentUserObject(h));
      if (!expanded && !anywhere) continue;
      for (HTREEITEM c = tree.GetChildItem(h); c != nullptr; c = tree.GetNextSiblingItem(c))
        pending.push_back(c);
    }
    return open;
  }

  // Every item of the tree, parents before their children.
  static std::vector<HTREEITEM> AllItems(CEngineTree& tree) {
    std::vector<HTREEITEM> items;
    for (HTREEITEM h = tree.GetRootItem(); h != nullptr; h = tree.GetNextSiblingItem(h)) items.push_back(h);
    for (size_t i = 0; i < items.size(); ++i)
      for (HTREEITEM c = tree.GetChildItem(items[i]); c != nullptr; c = tree.GetNextSiblingItem(c))
        items.push_back(c);
    return items;
  }

  // A new model and no tree, for the next seed.
  void StartAgain() {
    tree_.reset();
    model_ = std::make_unique<CVroModel>();
    counter_ = 0;
  }

  void Run(unsigned seed, const Plan& plan, Shape shape = {}) {
    const int steps = plan.steps;
    const bool reentrant = shape.reentrant;
    rng_.seed(seed);
    nodes_ = {model_->root()};
    model_->set_silent(true);
    for (int i = 0; i < 60; ++i) {
      CVroModelNode* parent = AnyNode();
      nodes_.push_back(model_->insert_node(parent, NewDesc(), AnyChildOrNull(parent)));
    }
    if (shape.hiddenRoot) model_->set_kind_mask(model_->root(), 4);
    if (shape.dropParents) {
      for (CVroModelNode* n : nodes_) {
        if (Pick(3) != 0) continue;
        CVroModelNode* holder = AnyNode();
        if (Pick(2) == 0)
          for (CVroModelNode* up = n->parent(); up != nullptr && Pick(2) == 0; up = up->parent()) holder = up;
        model_->set_drop_parent(n, holder);
      }
    }
    model_->set_silent(false);
    CEngineTree& tree = MakeTree();
    if (shape.dropParents) {
      tree.SetMode(1);
      tree.rebuilds = 0;
    }

    if (reentrant) InstallHooks(tree);

    for (int step = 0; step < steps; ++step) {
      if (reentrant && other_ == nullptr) {
        other_ = NewTree();
        other_->UpdateAllTree(true);
      }
      hook_budget_ = 0;
      hook_changes_.clear();
      // Now and then the user opens, closes and selects items.
      for (int k = Pick(3); k > 0; --k) {
        if (HTREEITEM h = tree.ItemOf(AnyNode())) tree.Expand(h, Pick(3) == 0 ? TVE_COLLAPSE : TVE_EXPAND);
      }
      if (Pick(3) == 0)
        if (HTREEITEM h = tree.ItemOf(AnyNode())) tree.SelectItem(h);

      IVroNode* selected = tree.GetCurentUserObject(tree.GetSelectedItem());
      trace_ = step == plan.trace;
      Trace("step " + std::to_string(step) + ", selected " + Name(static_cast<CVroModelNode*>(selected)) +
            "\n--- tree\n" + Describe(tree) + "--- model\n" + Outline());
      const std::set<IVroNode*> open = OpenAndSeen();
      const std::set<IVroNode*> openAnywhere = OpenAndSeen(true);
      const int recalcsBefore = tree.recalcs;
      bool insertion = false;    // items are only added (or, announced again, placed anew)
      bool keepsView = true;     // the change leaves selection and open items alone
      std::set<IVroNode*> gone;  // the nodes of a subtree that leaves: they are excused
      std::string what;
      const int rebuildsBefore = tree.rebuilds;
      int expectedRebuilds = -1;
      const bool busy = Pick(5) == 0;
      tree.m_bDropping = busy ? 1 : 0;
      if (reentrant) hook_budget_ = Pick(3) == 0 ? 0 : 1 + Pick(2);

      bool selectionFollows = false;  // a move keeps the selection on its node
      std::string fault;
      int faultsBefore = 0;
      if (shape.failing) {
        fault = InjectFault();
        faultsBefore = model_->faults_pending();
      }
      switch (const int kind = Pick(16); reentrant || kind != 14 ? kind : 15) {
        case 0:
        case 1: {
          CVroModelNode* parent = AnyNode();
          CVroModelNode* before = AnyChildOrNull(parent);
          nodes_.push_back(model_->insert_node(parent, NewDesc(), before));
          what = "insert";
          insertion = true;
          break;
        }
        case 2: {
          CVroModelNode* node = AnyButRoot();
          if (node == nullptr) break;
          for (CVroModelNode* n : nodes_)
            if (n == node || node->is_ancestor_of(n)) gone.insert(N(n));
          Forget(node);
          model_->delete_node(node);
          what = "delete";
          break;
        }
        case 3:
        case 4: {
          CVroModelNode* node = AnyButRoot();
          CVroModelNode* parent = AnyNode();
          if (node == nullptr || parent == node || node->is_ancestor_of(parent)) break;
          CVroModelNode* before = AnyChildOrNull(parent, node);
          what = "move " + Name(node) + " to " + Name(parent) + " before " + Name(before) + " from " +
                 Name(node->parent()) + (tree.ItemOf(node) ? " shown" : " unshown");
          model_->move_node(node, parent, before);
          keepsView = false;
          selectionFollows = true;
          break;
        }
        case 5:
          model_->rename(AnyNode(), L"R" + std::to_wstring(++counter_));
          what = "rename";
          break;
        case 6:
          model_->set_state(AnyNode(), static_cast<WORD>(Pick(4)));
          model_->set_overlay(AnyNode(), static_cast<WORD>(Pick(3)));
          what = "state and overlay";
          break;
        case 7: {
          CVroModelNode* node = Pick(12) == 0 ? model_->root() : AnyButRoot();
          if (node == nullptr) break;
          model_->set_kind_mask(node, node->desc().kind_mask == 4 ? 1 : 4);
          keepsView = false;
          what = "visibility";
          break;
        }
        case 8: {
          CVroModelNode* parent = AnyNode();
          std::vector<CVroModelNode*> order = parent->children();
          if (order.size() < 2) break;
          std::shuffle(order.begin(), order.end(), rng_);
          model_->reorder_children(parent, order);
          keepsView = false;
          what = "reorder";
          break;
        }
        case 13: {
          // An insertion announced again after a rebuild already shows the node: notifications of
          // another thread overtaken by the rebuild.
          CVroModelNode* node = AnyButRoot();
          if (node == nullptr) break;
          const UpdateTreeStruct again{N(node), N(node->parent()), N(node->next_sibling()), nullptr};
          model_->notify(UT_INSERT, &again);
          what = "insert again " + Name(node);
          insertion = true;
          break;
        }
        case 9:
          tree.SetMode(tree.GetMode() == 0 ? 1 : 0);
          expectedRebuilds = rebuildsBefore + 1;
          what = "mode";
          break;
        case 10: {
          const int burst = 1 + Pick(20);
          for (int k = 0; k < burst; ++k) tree.PostMessage(WM_WEXINVALIDITEM, 0, 0);
          expectedRebuilds = rebuildsBefore + 1;
          what = "invalidations";
          break;
        }
        case 11: {
          // A change the model does not announce, then a full comparison.
          CVroModelNode* node = AnyNode();
          model_->set_silent(true);
          model_->rename(node, L"S" + std::to_wstring(++counter_));
          model_->set_state(node, static_cast<WORD>(Pick(4)));
          model_->set_silent(false);
          model_->refresh();
          what = "refresh";
          break;
        }
        case 12: {
          CVroModelNode* node = AnyNode();
          model_->select(node);
          keepsView = false;
          what = "select";
          if (HTREEITEM h = tree.ItemOf(node); h != nullptr && hook_changes_.empty()) {
            EXPECT_EQ(tree.GetSelectedItem(), h) << "seed " << seed << " step " << step;
          }
          break;
        }
        case 15: {
          // In mode 1 a node's drop parent changes: an ancestor of it, or any other node.
          CVroModelNode* node = AnyButRoot();
          if (node == nullptr || !shape.dropParents) break;
          CVroModelNode* holder = Pick(3) == 0 ? nullptr : AnyNode();
          if (holder != nullptr && Pick(2) == 0 && node->parent() != nullptr) holder = node->parent();
          model_->set_drop_parent(node, holder);
          what = "drop parent of " + Name(node) + " to " + Name(holder);
          break;
        }
        case 14: {
          hook_budget_ = 0;
          RaceRebuilds(tree);
          expectedRebuilds = -1;
          what = "notifications from another thread during rebuilds";
          break;
        }
      }
      Pump();
      hook_budget_ = 0;
      Pump();
      tree.m_bDropping = 0;
      for (const std::string& change : hook_changes_) what += ", " + change;
      if (shape.failing) {
        const bool fired = model_->faults_pending() < faultsBefore;
        model_->clear_faults();
        if (fired) {
          // Whatever the failure cut short, the tree is whole: every item has its link and shows a
          // node of the model. Rebuilt with a model that answers again, it shows what the model
          // shows, the user's view kept as a rebuild keeps it.
          what += ", " + fault;
          EXPECT_EQ(tree.live_links, tree.ItemCount())
              << "seed " << seed << " step " << step << " (" << what << ")";
          for (HTREEITEM h : AllItems(tree)) {
            auto* node = static_cast<CVroModelNode*>(tree.GetCurentUserObject(h));
            EXPECT_TRUE(node != nullptr && node->model() == model_.get())
                << "seed " << seed << " step " << step << " (" << what
                << "): an item shows no node of the model";
          }
          tree.UpdateAllTree(true);
          Pump();
          hook_changes_.push_back(fault);  // the view is not compared with what it was
          expectedRebuilds = -1;
          selectionFollows = false;
        }
      }
      // A node the step inserted may have gone again from inside a hook.
      std::erase_if(nodes_, [this](CVroModelNode* n) { return n == nullptr || n->model() != model_.get(); });
      if (step < plan.from) {
        // The fresh build's view over the tree leaves the tree to repaint, and its hooks run then.
        tree.Invalidate();
        continue;
      }

      const std::string shown = Describe(tree);
      Trace("after " + what + ", selected " +
            Name(static_cast<CVroModelNode*>(tree.GetCurentUserObject(tree.GetSelectedItem()))) +
            "\n--- tree\n" + shown);
      const std::string fresh = FreshBuild();
      if (shown != fresh) {
        ADD_FAILURE() << "seed " << seed << " step " << step << " (" << what << (busy ? ", busy" : "")
                      << "): the tree differs from a fresh build\n--- shown\n"
                      << shown << "--- fresh\n"
                      << fresh;
        return;
      }
      if (selectionFollows && selected != nullptr &&
          tree.FindTreeItem(reinterpret_cast<DWORD_PTR>(selected))) {
        EXPECT_EQ(tree.GetCurentUserObject(tree.GetSelectedItem()), selected)
            << "seed " << seed << " step " << step << " (" << what << "): the selection left its node";
      }
      EXPECT_EQ(tree.live_links, tree.ItemCount())
          << "seed " << seed << " step " << step << " (" << what << ")";
      EXPECT_EQ(tree.stale_selects, 0) << "seed " << seed << " step " << step << " (" << what << ")";
      EXPECT_EQ(tree.stale_items, 0) << "seed " << seed << " step " << step << " (" << what << ")";
      if (other_ != nullptr) {
        EXPECT_EQ(other_->live_links, other_->ItemCount()) << "seed " << seed << " step " << step;
      }
      for (const VroRefFault& fault : CVroModel::ref_faults()) {
        ADD_FAILURE() << "seed " << seed << " step " << step << " (" << what
                      << "): " << (fault.add_ref ? "AddRef after retirement" : "release past zero") << " of "
                      << fault.kind << " " << std::string(fault.name.begin(), fault.name.end());
      }
      if (HasFailure()) return;
      if (!hook_changes_.empty()) continue;  // the host's own changes move selection and open items
      if (expectedRebuilds >= 0) {
        EXPECT_EQ(tree.rebuilds, expectedRebuilds)
            << "seed " << seed << " step " << step << " (" << what << ")";
      }
      // An insertion placed in place closes nothing anywhere, not even below a closed item.
      if (insertion && tree.recalcs == recalcsBefore && tree.rebuilds == rebuildsBefore) {
        for (IVroNode* n : openAnywhere) {
          HTREEITEM h = tree.FindTreeItem(reinterpret_cast<DWORD_PTR>(n));
          if (n == nullptr || h == nullptr) continue;
          EXPECT_TRUE(tree.Expanded(h) || !tree.ItemHasChildren(h))
              << "seed " << seed << " step " << step << " (" << what << "): an open item was closed";
        }
      }
      if (!keepsView) continue;
      auto excused = [&](IVroNode* n) { return gone.count(n) != 0; };
      if (selected != nullptr && !excused(selected)) {
        EXPECT_EQ(tree.GetCurentUserObject(tree.GetSelectedItem()), selected)
            << "seed " << seed << " step " << step << " (" << what << "): the selection moved";
      }
      for (IVroNode* n : open) {
        if (excused(n) || n == nullptr) continue;
        HTREEITEM h = tree.FindTreeItem(reinterpret_cast<DWORD_PTR>(n));
        if (h == nullptr) continue;
        EXPECT_TRUE(tree.Expanded(h) || !tree.ItemHasChildren(h))
            << "seed " << seed << " step " << step << " (" << what << "): an open item was closed";
      }
    }
  }
};

TEST_F(RandomUpdateTest, SeededSequencesOfChangesShowWhatAFreshBuildShows) {
  const Plan plan = PlanFor(1, 6, 160);
  for (unsigned seed : plan.seeds) {
    Run(seed, plan);
    if (HasFailure()) return;
    StartAgain();
  }
}

// The root's children stand at the top level; changes there reach the tree as they do below a
// shown item.
TEST_F(RandomUpdateTest, UnderAnUnshownRootTheTopLevelFollowsTheModel) {
  const Plan plan = PlanFor(11, 6, 160);
  for (unsigned seed : plan.seeds) {
    Run(seed, plan, Shape{.hiddenRoot = true});
    if (HasFailure()) return;
    StartAgain();
  }
}

// In mode 1 the tree finds parents through drop parents, whether or not they list their node.
TEST_F(RandomUpdateTest, InModeOneDropParentsDoNotLoseChanges) {
  const Plan plan = PlanFor(21, 6, 160);
  for (unsigned seed : plan.seeds) {
    Run(seed, plan, Shape{.hiddenRoot = seed % 2 == 0, .dropParents = true});
    if (HasFailure()) return;
    StartAgain();
  }
}

TEST_F(RandomUpdateTest, HostsThatReenterTheTreeLeaveItShowingWhatAFreshBuildShows) {
  const Plan plan = PlanFor(101, 4, 90);
  for (unsigned seed : plan.seeds) {
    Run(seed, plan, Shape{.hiddenRoot = seed % 3 == 0, .reentrant = true});
    other_.reset();
    if (HasFailure()) return;
    StartAgain();
  }
}

// The model's calls fail now and then, on one node or on all, while the tree builds, applies changes,
// compares and rebuilds, with or without a host that re-enters it: the tree stays whole, and a
// rebuild once the model answers again shows the model.
TEST_F(RandomUpdateTest, FailingCallsAnywhereLeaveAWholeTreeThatARebuildBringsBack) {
  const Plan plan = PlanFor(201, 6, 90);
  for (unsigned seed : plan.seeds) {
    Run(seed, plan, Shape{.hiddenRoot = seed % 3 == 0, .reentrant = seed % 2 == 0, .failing = true});
    other_.reset();
    if (HasFailure()) return;
    StartAgain();
  }
}

}  // namespace
}  // namespace enginetest
