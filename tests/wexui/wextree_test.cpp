// The tree control over the in-memory model: items built from nodes, the item map, state and overlay
// bits, the images asked for at paint time, deletion with the links, modes, and the default images.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "afxwin.h"
#include "standin_gdi.h"
#include "standin_loader.h"
#include "standin_win.h"
#include "vromodel.h"
#include "wextree.h"
#include "zfault.h"

#include "module_fixture.h"

namespace {

// A host's tree: shows the model's root, records what the hooks see.
class CTestTree : public CWEXTreeCtrl {
 public:
  // The node the tree starts from, handed out by GetStructApp.
  CVroModelNode* root = nullptr;
  // All bits set means every kind is accepted. Tests clear the bit of a node's kind_mask, for
  // example ~4u, to hide nodes of that kind.
  DWORD visibility = 0xFFFFFFFF;
  // Returned by InitalizeTree. A value of 0 makes Create fail.
  int initialize_result = 1;
  // When nonzero, OnPrepareDeleteLink keeps each link in kept and returns 0 instead of using the
  // base behaviour. The test then deletes the kept links itself.
  int keep_links = 0;
  std::vector<int> mode_changes;
  // Keyed by item, so for each item only the last TVITEMW painted is kept.
  std::map<HTREEITEM, TVITEMW> drawn;  // what PrepareDrawItem was given, per item
  std::vector<CWEXDataLink*> kept;

  CComPtr<IVroNode> GetStructApp() override { return CComPtr<IVroNode>(root); }
  DWORD GetMaskVisibility() override { return visibility; }
  int InitalizeTree() override { return initialize_result; }
  void OnChangeMode(int mode) override { mode_changes.push_back(mode); }
  void PrepareDrawItem(TVITEMW& item) override { drawn[item.hItem] = item; }
  int OnPrepareDeleteLink(CWEXDataLink* link) override {
    if (!keep_links) return CWEXTreeCtrl::OnPrepareDeleteLink(link);
    kept.push_back(link);
    return 0;
  }
  void OnCreateItem(HTREEITEM item, CWEXDataLink* link) override { created[item] = link; }
  std::map<HTREEITEM, CWEXDataLink*> created;
  // Images the host chooses for particular model values. A value not in a map falls back to the
  // base class's image.
  std::map<UINT, UINT> state_images, overlay_images;          // a host's own choice of images, by model value
  std::vector<std::pair<HTREEITEM, LPARAM>> menu_dispatches;  // WM_WEXMENUDISPATCH as the tree got it
  UINT StateToBmp(CWEXDataLink* link, UINT state) override {
    auto it = state_images.find(state);
    return it != state_images.end() ? it->second : CWEXTreeCtrl::StateToBmp(link, state);
  }
  UINT OverlayToBmp(CWEXDataLink* link, UINT overlay) override {
    auto it = overlay_images.find(overlay);
    return it != overlay_images.end() ? it->second : CWEXTreeCtrl::OverlayToBmp(link, overlay);
  }
  // Records each WM_WEXMENUDISPATCH with its item and lParam, then always passes the message on,
  // so the base tree still handles it.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_WEXMENUDISPATCH)
      menu_dispatches.emplace_back(reinterpret_cast<HTREEITEM>(wParam), lParam);
    return CWEXTreeCtrl::WindowProc(message, wParam, lParam);
  }
  using CWEXTreeCtrl::m_hCurrentItem;
  // Points to a flag owned by the test. The destructor sets it so the test can see when the last
  // reference deleted the tree.
  bool* gone = nullptr;  // set when the tree is deleted
  ~CTestTree() override {
    if (gone != nullptr) *gone = true;
  }
  IVroNode* no_link_for = nullptr;  // CreateLink fails for this node
  IVroNode* leaf_at = nullptr;      // built with its item but without its children
  std::vector<IVroNode*> built;     // every node CreateSubTreeItems was called for, in order
  // Returning nullptr for no_link_for simulates a node that cannot get a link, and with it its
  // item.
  CWEXDataLink* CreateLink(IVroNode* node) override {
    return node != nullptr && node == no_link_for ? nullptr : CWEXTreeCtrl::CreateLink(node);
  }
  // Every build step passes through here. At leaf_at only the node's own item is made with
  // NewItem, and the base's descent into its children is skipped.
  void CreateSubTreeItems(IVroNode* node, HTREEITEM parent, HTREEITEM after) override {
    built.push_back(node);
    if (node != nullptr && node == leaf_at) {
      NewItem(node, parent, after);
      return;
    }
    CWEXTreeCtrl::CreateSubTreeItems(node, parent, after);
  }
  using CWEXTreeCtrl::m_nBitmapSize;
};

class WexTreeTest : public ModuleFixture {
 protected:
  // The host window is 400 by 600, matching the rectangle each tree is created in.
  void SetUp() override {
    ModuleFixture::SetUp();
    CreateHostWindow(400, 600);
  }
  void TearDown() override {
    // The tree is destroyed before its parent window, so its own window and links go first.
    tree_.reset();
    parent_.DestroyWindow();
    ModuleFixture::TearDown();
  }
  // A plant: site with two areas, each with equipment; a hidden kind under the second area.
  void BuildModel() {
    // The site carries state 1 and overlay 2, and the pump carries state 3, so tests can check the
    // state and overlay bits. The folder's kind_mask 4 is what tests hide.
    site_ = model_.insert_node(
        model_.root(), VroNodeDesc{.name = L"Site", .state = 1, .overlay = 2, .image = 2, .open_image = 3});
    area1_ = model_.insert_node(site_, VroNodeDesc{.name = L"Area 1", .image = 4, .open_image = 5});
    pump_ = model_.insert_node(area1_, VroNodeDesc{.name = L"Pump", .state = 3, .image = 6, .open_image = 6});
    area2_ = model_.insert_node(site_, VroNodeDesc{.name = L"Area 2", .image = 4, .open_image = 5});
    hidden_ = model_.insert_node(area2_, VroNodeDesc{.name = L"Folder", .kind_mask = 4});
    valve_ = model_.insert_node(hidden_, VroNodeDesc{.name = L"Valve", .image = 7, .open_image = 7});
  }
  // Parents below the model's root with their children, made silently: each parent, then its children.
  std::vector<CVroModelNode*> BuildParents(int parents, int children) {
    // Insertion is silent, so no notification rebuilds an existing tree halfway. The vector holds
    // each parent followed by its children; for example, (2, 3) gives p c c c p c c c.
    std::vector<CVroModelNode*> nodes;
    model_.set_silent(true);
    for (int p = 0; p < parents; ++p) {
      CVroModelNode* parent = model_.insert_node(model_.root(), L"parent");
      nodes.push_back(parent);
      for (int c = 0; c < children; ++c) nodes.push_back(model_.insert_node(parent, L"child"));
    }
    model_.set_silent(false);
    return nodes;
  }
  // Replaces any previous tree. The root is set before Create because building reads it through
  // GetStructApp.
  CTestTree& MakeTree(DWORD style = WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT) {
    tree_ = std::make_unique<CTestTree>();
    tree_->root = model_.root();
    EXPECT_TRUE(tree_->Create(style, CRect(0, 0, 400, 600), &parent_, 100));
    return *tree_;
  }
  std::vector<std::wstring> Texts(CTreeCtrl& tree, HTREEITEM parent) {
    std::vector<std::wstring> texts;
    // A null parent lists the top-level items; otherwise the list shows the children of that
    // parent, in display order.
    for (HTREEITEM h = parent ? tree.GetChildItem(parent) : tree.GetRootItem(); h;
         h = tree.GetNextSiblingItem(h))
      texts.push_back(std::wstring(tree.GetItemText(h).GetString()));
    return texts;
  }
  CVroModel model_;
  std::unique_ptr<CTestTree> tree_;
  CVroModelNode *site_ = nullptr, *area1_ = nullptr, *pump_ = nullptr, *area2_ = nullptr, *hidden_ = nullptr,
                *valve_ = nullptr;
};

TEST_F(WexTreeTest, TheWholeModelIsBuiltWithLinksKeysStatesAndOverlays) {
  BuildModel();
  CTestTree& tree = MakeTree();
  tree.UpdateAllTree(true);

  // The model's root is itself an item, with text "root", and the site sits under it.
  HTREEITEM root = tree.GetRootItem();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(tree.GetItemText(root), L"root");
  EXPECT_EQ(Texts(tree, root), (std::vector<std::wstring>{L"Site"}));
  HTREEITEM site = tree.FindTreeItem(reinterpret_cast<DWORD_PTR>(static_cast<IVroNode*>(site_)));
  ASSERT_NE(site, nullptr);
  EXPECT_EQ(Texts(tree, site), (std::vector<std::wstring>{L"Area 1", L"Area 2"}));

  CWEXDataLink* link = tree.GetCurentLink(site);
  ASSERT_NE(link, nullptr);
  // Every item's data is its link, and the map finds the item both by node and by link. That is
  // why the map holds two entries per item.
  EXPECT_EQ(tree.GetData(site), reinterpret_cast<DWORD_PTR>(link));
  EXPECT_EQ(tree.FindTreeItem(reinterpret_cast<DWORD_PTR>(link)), site);
  EXPECT_EQ(tree.GetCurentUserObject(site), static_cast<IVroNode*>(site_));
  EXPECT_EQ(tree.created[site], link) << "the hook saw each new item with its link";
  EXPECT_EQ(tree.GetItemState(site, TVIS_STATEIMAGEMASK | TVIS_OVERLAYMASK),
            static_cast<UINT>(INDEXTOSTATEIMAGEMASK(1) | INDEXTOOVERLAYMASK(2)));
  EXPECT_EQ(tree.GetLevel(site), 1);
  EXPECT_EQ(tree.GetLevel(root), 0);
  // Key zero belongs to no item.
  EXPECT_EQ(tree.FindTreeItem(0), nullptr);
  EXPECT_EQ(tree.GetItemMapCount(), 2 * static_cast<INT_PTR>(tree.GetCount()));

  // A rebuild that leaves nothing selected selects the root item; the current link is the selected item's.
  EXPECT_EQ(tree.GetSelectedItem(), root);
  // A null item makes GetCurentLink use the selected item.
  EXPECT_EQ(tree.GetCurentLink(nullptr), tree.GetCurentLink(root));
  tree.SelectItem(site);
  EXPECT_EQ(tree.GetCurentLink(nullptr), link);
}

TEST_F(WexTreeTest, ANodeTheTreeDoesNotAcceptGivesItsPlaceToItsChildren) {
  BuildModel();
  CTestTree& tree = MakeTree();
  // Hides the folder's kind. Its child valve then appears directly under Area 2, and AcceptNode
  // reports 0 for the folder and 1 for the valve.
  tree.visibility = ~4u;
  tree.UpdateAllTree(true);
  HTREEITEM area2 = tree.FindTreeItem(reinterpret_cast<DWORD_PTR>(static_cast<IVroNode*>(area2_)));
  ASSERT_NE(area2, nullptr);
  EXPECT_EQ(Texts(tree, area2), (std::vector<std::wstring>{L"Valve"}));
  EXPECT_EQ(tree.FindTreeItem(reinterpret_cast<DWORD_PTR>(static_cast<IVroNode*>(hidden_))), nullptr);
  EXPECT_EQ(tree.AcceptNode(hidden_), 0);
  EXPECT_EQ(tree.AcceptNode(valve_), 1);
}

TEST_F(WexTreeTest, TheChildrenOfANodeNotShownGoWhereItsItemWouldHaveGone) {
  BuildModel();
  model_.insert_node(hidden_, L"Gauge");  // the folder holds the valve, then the gauge
  CTestTree& tree = MakeTree();
  tree.visibility = ~4u;
  tree.UpdateAllTree(true);
  HTREEITEM site = tree.FindTreeItem(reinterpret_cast<DWORD_PTR>(static_cast<IVroNode*>(site_)));
  HTREEITEM area1 = tree.FindTreeItem(reinterpret_cast<DWORD_PTR>(static_cast<IVroNode*>(area1_)));
  ASSERT_EQ(Texts(tree, site), (std::vector<std::wstring>{L"Area 1", L"Area 2"}));
  using Names = std::vector<std::wstring>;

  // Building the hidden folder places its children at the position given for the folder's own
  // item. After Area 1 they follow one another in model order. TVI_FIRST puts both in front.
  // TVI_SORT sorts each by text. A null position appends at the end.
  tree.CreateSubTreeItems(hidden_, site, area1);
  EXPECT_EQ(Texts(tree, site), (Names{L"Area 1", L"Valve", L"Gauge", L"Area 2"})) << "one after the other";
  // Rebuilding the site's children from the model resets them to Area 1 and Area 2, because the
  // folder belongs under Area 2 and not under the site.
  tree.RecalcFilsItems(site);
  tree.CreateSubTreeItems(hidden_, site, TVI_FIRST);
  EXPECT_EQ(Texts(tree, site), (Names{L"Valve", L"Gauge", L"Area 1", L"Area 2"}));
  tree.RecalcFilsItems(site);
  tree.CreateSubTreeItems(hidden_, site, TVI_SORT);
  EXPECT_EQ(Texts(tree, site), (Names{L"Area 1", L"Area 2", L"Gauge", L"Valve"})) << "each sorted in";
  tree.RecalcFilsItems(site);
  tree.CreateSubTreeItems(hidden_, site, nullptr);
  EXPECT_EQ(Texts(tree, site), (Names{L"Area 1", L"Area 2", L"Valve", L"Gauge"}));
}

TEST_F(WexTreeTest, EveryNodeIsBuiltThroughTheVirtualTableSoADerivedTreeCanChangeTheStep) {
  BuildModel();
  CTestTree& tree = MakeTree();
  auto find = [&](CVroModelNode* node) {
    return tree.FindTreeItem(reinterpret_cast<DWORD_PTR>(static_cast<IVroNode*>(node)));
  };
  tree.leaf_at = area1_;
  tree.UpdateAllTree(true);
  // Pump is missing because the override stopped at area1. Folder is shown because the default
  // visibility accepts every kind.
  EXPECT_EQ(tree.built, (std::vector<IVroNode*>{model_.root(), site_, area1_, area2_, hidden_, valve_}))
      << "the override saw each node once, in order, and nothing below the one it stopped at";
  HTREEITEM area1 = find(area1_);
  ASSERT_NE(area1, nullptr);
  EXPECT_EQ(tree.GetChildItem(area1), nullptr);
  EXPECT_EQ(find(pump_), nullptr);
  EXPECT_EQ(Texts(tree, find(area2_)), (std::vector<std::wstring>{L"Folder"}));

  // Rebuilding an item's children goes the same way.
  tree.built.clear();
  tree.leaf_at = nullptr;
  // Rebuilding one item's children calls the override again, this time only for pump, the single
  // child of area1.
  tree.RecalcFilsItems(area1);
  EXPECT_EQ(tree.built, (std::vector<IVroNode*>{pump_}));
  EXPECT_EQ(Texts(tree, area1), (std::vector<std::wstring>{L"Pump"}));
}

TEST_F(WexTreeTest, ANodeThatGetsNoItemTakesItsSubtreeAlongAtAnyDepth) {
  BuildModel();
  // A chain deep enough that its lower part is built without nesting the build any further.
  constexpr int kLevels = 1200, kCut = 1100;
  CVroModelNode* node = model_.root();
  CVroModelNode* cut = nullptr;
  model_.set_silent(true);
  for (int level = 1; level <= kLevels; ++level) {
    node = model_.insert_node(node, L"level");
    if (level == kCut) cut = node;
  }
  CTestTree& tree = MakeTree(WS_CHILD);
  auto find = [&](CVroModelNode* n) {
    return tree.FindTreeItem(reinterpret_cast<DWORD_PTR>(static_cast<IVroNode*>(n)));
  };
  // area1 gets no link, so neither it nor its child pump appears anywhere. The site shows only
  // Area 2.
  tree.no_link_for = area1_;
  tree.UpdateAllTree(true);
  EXPECT_EQ(find(area1_), nullptr);
  EXPECT_EQ(find(pump_), nullptr) << "the children of an item that could not be made do not stray elsewhere";
  EXPECT_EQ(Texts(tree, find(site_)), (std::vector<std::wstring>{L"Area 2"}));
  EXPECT_EQ(Texts(tree, nullptr), (std::vector<std::wstring>{L"root"}));

  tree.no_link_for = cut;
  tree.UpdateAllTree(true);
  EXPECT_EQ(find(cut), nullptr);
  EXPECT_EQ(find(node), nullptr);
  EXPECT_EQ(Texts(tree, nullptr), (std::vector<std::wstring>{L"root"}));
  // 7 items for the root and the built model plus levels 1 to 1099: 7 + 1100 - 1 = 1106. The cut
  // node and the 100 levels below it are left out.
  EXPECT_EQ(tree.GetCount(), static_cast<UINT>(7 + kCut - 1));
}

TEST_F(WexTreeTest, DeletedItemsTakeTheirLinksAndKeysAndGiveTheReferencesBack) {
  BuildModel();
  const LONG pump_refs = pump_->ref_count(), site_refs = site_->ref_count();
  CTestTree& tree = MakeTree();
  tree.UpdateAllTree(true);
  // Each link holds one reference to its node. Deleting the item releases it and removes both of
  // its keys from the map.
  EXPECT_EQ(pump_->ref_count(), pump_refs + 1) << "the link holds one reference";

  HTREEITEM pump = tree.FindTreeItem(reinterpret_cast<DWORD_PTR>(static_cast<IVroNode*>(pump_)));
  CWEXDataLink* link = tree.GetCurentLink(pump);
  ASSERT_TRUE(tree.DeleteItem(pump));
  EXPECT_EQ(tree.FindTreeItem(reinterpret_cast<DWORD_PTR>(static_cast<IVroNode*>(pump_))), nullptr);
  EXPECT_EQ(tree.FindTreeItem(reinterpret_cast<DWORD_PTR>(link)), nullptr);
  EXPECT_EQ(pump_->ref_count(), pump_refs);

  // Destroying the window releases the links of all remaining items, so every count returns to its
  // value before the build and the map is empty.
  tree.DestroyWindow();
  EXPECT_EQ(site_->ref_count(), site_refs) << "destroying the window deletes every item's link";
  EXPECT_EQ(tree.GetItemMapCount(), 0);
}

// Thousands of items deleted and made again in a random order, a rebuild between rounds: after each
// step every item is found by its link and by its node, and no deleted one is found.
TEST_F(WexTreeTest, EveryItemIsFoundByItsKeysThroughManyDeletionsAndInsertions) {
  // 30 parents with 99 children each, 3000 nodes. Only the children are leaves, so parents are
  // never deleted, and a deleted leaf can be put back under its parent's item.
  const std::vector<CVroModelNode*> nodes = BuildParents(30, 99);
  CTestTree& tree = MakeTree();
  tree.UpdateAllTree(false);
  auto key = [](CVroModelNode* node) { return reinterpret_cast<DWORD_PTR>(static_cast<IVroNode*>(node)); };
  std::map<CVroModelNode*, HTREEITEM> shown;
  // For every node, the map must agree with shown: absent nodes are not found, and present ones
  // are found by node key. Their link key leads back to the same item.
  auto check = [&](const char* when) {
    ASSERT_EQ(tree.GetItemMapCount(), 2 * static_cast<INT_PTR>(tree.GetCount())) << when;
    for (CVroModelNode* node : nodes) {
      HTREEITEM item = tree.FindTreeItem(key(node));
      auto at = shown.find(node);
      if (at == shown.end()) {
        ASSERT_EQ(item, nullptr) << when;
        continue;
      }
      ASSERT_EQ(item, at->second) << when;
      ASSERT_EQ(tree.FindTreeItem(tree.GetData(item)), item) << when;
      ASSERT_EQ(tree.GetCurentUserObject(item), static_cast<IVroNode*>(node)) << when;
    }
  };
  // A rebuild gives every node a new item, so shown is refreshed from the map and every node must
  // be found.
  auto found_all = [&] {
    for (CVroModelNode* node : nodes) {
      shown[node] = tree.FindTreeItem(key(node));
      ASSERT_NE(shown[node], nullptr);
    }
  };
  found_all();
  check("built");

  // A fixed seed makes the deletion order the same on every run.
  std::mt19937 random(7);
  std::vector<CVroModelNode*> leaves;
  for (CVroModelNode* node : nodes)
    if (node->children().empty()) leaves.push_back(node);
  for (int round = 0; round < 3; ++round) {
    std::shuffle(leaves.begin(), leaves.end(), random);
    // Half of the 2970 leaves, 1485, are deleted each round and then inserted again in reverse
    // order, with checks every 97 deletions and every 89 insertions as well as at the end of each
    // phase.
    const size_t half = leaves.size() / 2;
    for (size_t k = 0; k < half; ++k) {
      ASSERT_TRUE(tree.DeleteItem(shown[leaves[k]]));
      shown.erase(leaves[k]);
      if (k % 97 == 0) check("deleting");
    }
    check("deleted");
    for (size_t k = half; k-- > 0;) {
      CVroModelNode* leaf = leaves[k];
      HTREEITEM item = tree.NewItem(static_cast<IVroNode*>(leaf), shown[leaf->parent()], nullptr);
      ASSERT_NE(item, nullptr);
      shown[leaf] = item;
      if (k % 89 == 0) check("inserting");
    }
    check("inserted");
    tree.UpdateAllTree(false);
    found_all();
    check("rebuilt");
  }
  tree.DeleteAllItems();
  shown.clear();
  check("emptied");
}

// A tree of 60,000 items, whose index grows many times while it is filled: every node and link still
// finds its item after the fill, after a rebuild (which empties the index and fills it again) and
// after items went one by one, and an emptied tree finds none.
TEST_F(WexTreeTest, EveryItemOfALargeTreeIsFoundByItsKeysAfterFillsAndRebuilds) {
  // 600 parents with 99 children each, 60,000 nodes. The tree counts 60,001 items because of the
  // model's root.
  const std::vector<CVroModelNode*> nodes = BuildParents(600, 99);
  CTestTree& tree = MakeTree();
  auto key = [](CVroModelNode* node) { return reinterpret_cast<DWORD_PTR>(static_cast<IVroNode*>(node)); };
  auto check_all = [&](const char* when) {
    ASSERT_EQ(tree.GetCount(), nodes.size() + 1) << when;  // the model's root is an item too
    ASSERT_EQ(tree.GetItemMapCount(), 2 * static_cast<INT_PTR>(tree.GetCount())) << when;
    for (CVroModelNode* node : nodes) {
      HTREEITEM item = tree.FindTreeItem(key(node));
      ASSERT_NE(item, nullptr) << when;
      ASSERT_EQ(tree.GetCurentUserObject(item), static_cast<IVroNode*>(node)) << when;
      ASSERT_EQ(tree.FindTreeItem(tree.GetData(item)), item) << when;
    }
  };
  tree.UpdateAllTree(false);
  check_all("filled");
  tree.UpdateAllTree(true);
  check_all("rebuilt");
  // Every tenth parent goes with its children: their keys leave the index, the others stay found.
  for (size_t p = 0; p < nodes.size(); p += 1000)
    ASSERT_TRUE(tree.DeleteItem(tree.FindTreeItem(key(nodes[p]))));
  for (size_t k = 0; k < nodes.size(); ++k)
    ASSERT_EQ(tree.FindTreeItem(key(nodes[k])) == nullptr, (k / 100) % 10 == 0) << k;
  ASSERT_EQ(tree.GetItemMapCount(), 2 * static_cast<INT_PTR>(tree.GetCount()));
  tree.DeleteAllItems();
  EXPECT_EQ(tree.GetItemMapCount(), 0);
  // Every 37th node is sampled; none may be found once the tree is empty.
  for (size_t k = 0; k < nodes.size(); k += 37) EXPECT_EQ(tree.FindTreeItem(key(nodes[k])), nullptr);
  tree.UpdateAllTree(false);
  check_all("filled again");
}

// Links of several trees made, deleted and made again in turns (the memory of deleted links is used
// again while other links live): every item keeps a link of its own that shows its node, and every
// reference a link took is given back once.
TEST_F(WexTreeTest, LinksOfSeveralTreesStayTheirItemsOwnThroughDeletionsAndRebuilds) {
  // 20 parents with 49 children each, 1000 nodes. Each node's reference count before any tree
  // exists is the baseline the checks compare against.
  const std::vector<CVroModelNode*> nodes = BuildParents(20, 49);
  std::vector<LONG> before;
  for (CVroModelNode* node : nodes) before.push_back(node->ref_count());
  auto key = [](CVroModelNode* node) { return reinterpret_cast<DWORD_PTR>(static_cast<IVroNode*>(node)); };

  std::vector<std::unique_ptr<CTestTree>> trees;
  auto make = [&](CVroModelNode* root) {
    trees.push_back(std::make_unique<CTestTree>());
    trees.back()->root = root;
    EXPECT_TRUE(trees.back()->Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 200), &parent_, 200));
    trees.back()->UpdateAllTree(false);
  };
  // A node's count must equal its baseline plus the number of trees showing it, one reference per
  // link. No two items in any tree may share a link.
  auto check = [&](const char* when) {
    std::set<DWORD_PTR> links;
    for (size_t i = 0; i < nodes.size(); ++i) {
      LONG shown = 0;
      for (auto& tree : trees) {
        HTREEITEM item = tree->FindTreeItem(key(nodes[i]));
        if (item == nullptr) continue;
        ++shown;
        ASSERT_EQ(tree->GetCurentUserObject(item), static_cast<IVroNode*>(nodes[i])) << when;
        ASSERT_TRUE(links.insert(tree->GetData(item)).second) << when << ": two items share a link";
      }
      ASSERT_EQ(nodes[i]->ref_count(), before[i] + shown) << when << ", node " << i;
    }
  };

  // trees[0] shows one parent and its children and stays alive throughout, so its links remain in
  // place while other trees' links are freed and made again.
  make(nodes[0]);  // a small tree of one parent, alive throughout
  make(model_.root());
  make(model_.root());
  check("three trees built");
  std::mt19937 random(11);
  for (int round = 0; round < 4; ++round) {
    // Some items of a large tree go; the other is built again over the memory they left.
    CTestTree& first = *trees[1];
    for (int k = 0; k < 200; ++k) {
      // A node that was already deleted, or that went with its deleted parent, is not found and is
      // skipped.
      CVroModelNode* node = nodes[std::uniform_int_distribution<size_t>(0, nodes.size() - 1)(random)];
      if (HTREEITEM item = first.FindTreeItem(key(node))) first.DeleteItem(item);
    }
    check("items of the first tree deleted");
    trees[2]->UpdateAllTree(true);
    check("other tree rebuilt");
    first.UpdateAllTree(true);
    check("tree rebuilt");
    // The large trees go, and new ones take their places beside the small tree's links.
    trees.resize(1);
    check("large trees destroyed");
    make(model_.root());
    make(model_.root());
    check("new trees built");
  }
  trees.clear();
  // Once every tree is gone, each count must be back at its baseline, so every reference a link
  // took was released exactly once.
  for (size_t i = 0; i < nodes.size(); ++i) EXPECT_EQ(nodes[i]->ref_count(), before[i]) << "node " << i;
}

TEST_F(WexTreeTest, DestroyingTheTreeWithItsWindowOpenGivesEveryReferenceBack) {
  BuildModel();
  const std::vector<CVroModelNode*> nodes{model_.root(), site_, area1_, pump_, area2_, hidden_, valve_};
  std::vector<LONG> before;
  for (CVroModelNode* node : nodes) before.push_back(node->ref_count());
  CTestTree& tree = MakeTree();
  tree.UpdateAllTree(true);
  const HWND hwnd = tree.m_hWnd;
  EXPECT_GT(site_->ref_count(), before[1]);
  // Destroying the object while its window is open must also destroy the window and release every
  // link's reference.
  tree_.reset();
  EXPECT_FALSE(::IsWindow(hwnd));
  for (size_t i = 0; i < nodes.size(); ++i) EXPECT_EQ(nodes[i]->ref_count(), before[i]) << "node " << i;
}

TEST_F(WexTreeTest, TheLastAutomationReferenceDeletesTheTreeWithItsItems) {
  BuildModel();
  const LONG site_refs = site_->ref_count();
  bool gone = false;
  // Created with new because the final automation Release deletes the object, as the gone flag
  // shows.
  auto* tree = new CTestTree;
  tree->gone = &gone;
  tree->root = model_.root();
  ASSERT_TRUE(tree->Create(WS_CHILD, CRect(0, 0, 100, 100), &parent_, 103));
  tree->UpdateAllTree(true);
  const HWND hwnd = tree->m_hWnd;
  LPDISPATCH client = tree->GetIDispatch(TRUE);
  ASSERT_NE(client, nullptr);
  // GetIDispatch(TRUE) adds the client's reference. ExternalRelease drops the creation's
  // reference, leaving a count of 1, so the tree survives until the client releases.
  EXPECT_EQ(tree->ExternalRelease(), 1u) << "the client's reference keeps the tree";
  EXPECT_FALSE(gone);
  EXPECT_TRUE(::IsWindow(hwnd));
  client->Release();
  EXPECT_TRUE(gone);
  EXPECT_FALSE(::IsWindow(hwnd));
  EXPECT_EQ(site_->ref_count(), site_refs);
}

TEST_F(WexTreeTest, ADerivedTreeMayKeepTheLinksOfDeletedItems) {
  BuildModel();
  CTestTree& tree = MakeTree();
  tree.UpdateAllTree(true);
  tree.keep_links = 1;
  HTREEITEM area1 = tree.FindTreeItem(reinterpret_cast<DWORD_PTR>(static_cast<IVroNode*>(area1_)));
  tree.DeleteItem(area1);
  // The children's links are offered before their parent's, so the pump's link comes first.
  ASSERT_EQ(tree.kept.size(), 2u) << "the pump's link, then the area's: children go first";
  EXPECT_EQ(tree.kept[0]->GetVroNode().p, static_cast<IVroNode*>(pump_));
  EXPECT_EQ(tree.kept[1]->GetVroNode().p, static_cast<IVroNode*>(area1_));
  // Links kept by OnPrepareDeleteLink are not freed by the tree, so the test deletes them.
  for (CWEXDataLink* link : tree.kept) delete link;
}

TEST_F(WexTreeTest, PaintingAsksForImagesAndNeverShowsAChildlessItemOpen) {
  BuildModel();
  CTestTree& tree = MakeTree();
  tree.UpdateAllTree(true);
  HTREEITEM site = tree.FindTreeItem(reinterpret_cast<DWORD_PTR>(static_cast<IVroNode*>(site_)));
  HTREEITEM area2 = tree.FindTreeItem(reinterpret_cast<DWORD_PTR>(static_cast<IVroNode*>(area2_)));
  HTREEITEM pump = tree.FindTreeItem(reinterpret_cast<DWORD_PTR>(static_cast<IVroNode*>(pump_)));
  tree.Expand(tree.GetRootItem(), TVE_EXPAND);
  tree.Expand(site, TVE_EXPAND);
  tree.EnsureVisible(pump);
  // The pump has no children but is marked open.
  tree.SetItemState(pump, TVIS_EXPANDED, TVIS_EXPANDED);
  tree.drawn.clear();
  tree.Invalidate();
  tree.UpdateWindow();

  ASSERT_TRUE(tree.drawn.count(site));
  // The site is expanded, so both its image and its selected image are the open image 3. Area 2
  // stays closed and shows 4.
  EXPECT_EQ(tree.drawn[site].iImage, 3) << "an open item shows its open image";
  EXPECT_EQ(tree.drawn[site].iSelectedImage, 3);
  ASSERT_TRUE(tree.drawn.count(area2));
  EXPECT_EQ(tree.drawn[area2].iImage, 4) << "a closed item shows its closed image";
  ASSERT_TRUE(tree.drawn.count(pump));
  EXPECT_EQ(tree.drawn[pump].state & (TVIS_EXPANDED | TVIS_EXPANDEDONCE), 0u);
  EXPECT_EQ(tree.drawn[pump].iImage, 6);
}

TEST_F(WexTreeTest, AHostChoosesTheStateAndOverlayImagesOfEachModelValue) {
  BuildModel();
  CTestTree& tree = MakeTree();
  // Pump state 3 maps to state image 5. The site's overlay 2 maps to 0, so no overlay bits are
  // set.
  tree.state_images = {{3, 5}};    // the pump's state
  tree.overlay_images = {{2, 0}};  // the site's overlay: not shown
  tree.UpdateAllTree(true);
  auto state_of = [&](CVroModelNode* n) {
    return tree.GetItemState(tree.FindTreeItem(reinterpret_cast<DWORD_PTR>(static_cast<IVroNode*>(n))),
                             TVIS_STATEIMAGEMASK | TVIS_OVERLAYMASK);
  };
  // The site's state 1 is not in the host's map, so it keeps the default image 1 while its overlay
  // bits are cleared.
  EXPECT_EQ(state_of(pump_), static_cast<UINT>(INDEXTOSTATEIMAGEMASK(5)));
  EXPECT_EQ(state_of(site_), static_cast<UINT>(INDEXTOSTATEIMAGEMASK(1)))
      << "the state keeps the default image, the overlay is gone";
}

TEST_F(WexTreeTest, TheSelectedItemAsksForItsMenuBarCommandsWhenPaintedWithTheFocusInTheWindow) {
  BuildModel();
  HMENU bar = ::CreateMenu();
  ::SetMenu(parent_.m_hWnd, bar);
  CTestTree& tree = MakeTree();
  // The tree's tooltip control limits tip width to 48 pixels.
  EXPECT_EQ(
      ::SendMessageW(reinterpret_cast<HWND>(tree.SendMessage(TVM_GETTOOLTIPS)), TTM_GETMAXTIPWIDTH, 0, 0), 48)
      << "tips wrap at half a logical inch";
  tree.UpdateAllTree(true);
  EXPECT_EQ(tree.GetMenuBar(), bar);
  HTREEITEM site = tree.FindTreeItem(reinterpret_cast<DWORD_PTR>(static_cast<IVroNode*>(site_)));
  tree.Expand(tree.GetRootItem(), TVE_EXPAND);
  tree.SelectItem(site);
  tree.SetFocus();
  // This paint absorbs the redraws caused by selection and focus, so after the list is cleared
  // only the next Invalidate's paint is recorded.
  tree.UpdateWindow();
  tree.menu_dispatches.clear();

  tree.Invalidate();
  tree.UpdateWindow();
  // The lParam is 1 when the menu bar is the one seen at the previous paint, and 0 after the bar
  // changed.
  EXPECT_EQ(tree.menu_dispatches, (std::vector<std::pair<HTREEITEM, LPARAM>>{{site, 1}}))
      << "the selected item, once, with the bar unchanged";
  EXPECT_EQ(tree.m_hCurrentItem, site);

  // A new bar: the first item painted after it learns that the bar changed.
  HMENU other = ::CreateMenu();
  ::SetMenu(parent_.m_hWnd, other);
  ::DestroyMenu(bar);
  CRect row;
  ASSERT_TRUE(tree.GetItemRect(site, &row, FALSE));
  tree.UpdateWindow();
  tree.menu_dispatches.clear();
  // Only the site's row is invalidated, so only the site is painted and reports the change.
  tree.InvalidateRect(&row);
  tree.UpdateWindow();
  EXPECT_EQ(tree.menu_dispatches, (std::vector<std::pair<HTREEITEM, LPARAM>>{{site, 0}}));

  // Without the focus in the window the item still becomes the current one, but asks for nothing.
  ::SetFocus(nullptr);
  // Cleared so that painting, even without focus, is seen to make the site current again.
  tree.m_hCurrentItem = nullptr;
  tree.menu_dispatches.clear();
  ::SetMenu(parent_.m_hWnd, nullptr);
  tree.Invalidate();
  tree.UpdateWindow();
  EXPECT_TRUE(tree.menu_dispatches.empty());
  EXPECT_EQ(tree.m_hCurrentItem, site);
  ::DestroyMenu(other);
}

TEST_F(WexTreeTest, TheVerticalConnectionIsDottedBelowTheIconOfAnOpenItem) {
  BuildModel();
  CTestTree& tree = MakeTree();
  tree.UpdateAllTree(true);
  HTREEITEM site = tree.FindTreeItem(reinterpret_cast<DWORD_PTR>(static_cast<IVroNode*>(site_)));
  tree.Expand(tree.GetRootItem(), TVE_EXPAND);
  tree.UpdateWindow();

  CRect row;
  ASSERT_TRUE(tree.GetItemRect(site, &row, FALSE));
  // The vertical middle of the site's row. The first column with an icon or label hit, plus half
  // the bitmap size, gives the column through the centre of the image.
  const int mid = row.top + row.Height() / 2;
  int first = 0;
  for (UINT flags = 0; first < row.Width(); ++first) {
    tree.HitTest(CPoint(first, mid), &flags);
    if (flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON)) break;
  }
  const int x = first + static_cast<int>(tree.m_nBitmapSize / 2);
  POINT origin{0, 0};
  ClientToScreen(tree.m_hWnd, &origin);
  auto pixel = [&](int y) { return standin::screen_pixel(origin.x + x, origin.y + y); };
  // Reorders a COLORREF, which stores red in its low byte, into red-green-blue from high byte to
  // low, the form the screen pixels are compared in.
  auto rgb = [](COLORREF c) {
    return static_cast<DWORD>(GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c));
  };

  TVITEMW item{};
  item.hItem = site;
  item.state = INDEXTOSTATEIMAGEMASK(1) | TVIS_EXPANDED;
  tree.DrawVerticalConnection(item);
  // Every second pixel below the icon down to the row's bottom must be the gray-text colour, which
  // makes the line dotted.
  for (int y = mid + 2; y < row.bottom; y += 2) EXPECT_EQ(pixel(y), rgb(GetSysColor(COLOR_GRAYTEXT))) << y;

  item.state = INDEXTOSTATEIMAGEMASK(1);  // closed: the line is erased
  tree.DrawVerticalConnection(item);
  for (int y = mid + 2; y < row.bottom; y += 2) EXPECT_EQ(pixel(y), rgb(GetSysColor(COLOR_WINDOW))) << y;

  // Without a state image nothing is drawn.
  item.state = TVIS_EXPANDED;
  tree.DrawVerticalConnection(item);
  EXPECT_EQ(pixel(mid + 2), rgb(GetSysColor(COLOR_WINDOW)));
}

TEST_F(WexTreeTest, AChangeOfModeTellsTheHostAndRebuilds) {
  BuildModel();
  CTestTree& tree = MakeTree();
  tree.UpdateAllTree(true);
  // Setting the mode the tree already has tells the host nothing.
  tree.SetMode(0);
  EXPECT_TRUE(tree.mode_changes.empty());
  // The new area is inserted silently, so only the rebuild caused by SetMode can make it appear.
  model_.set_silent(true);
  model_.insert_node(site_, L"Area 3");
  tree.SetMode(2);
  EXPECT_EQ(tree.GetMode(), 2);
  EXPECT_EQ(tree.mode_changes, (std::vector<int>{2}));
  HTREEITEM site = tree.FindTreeItem(reinterpret_cast<DWORD_PTR>(static_cast<IVroNode*>(site_)));
  EXPECT_EQ(Texts(tree, site), (std::vector<std::wstring>{L"Area 1", L"Area 2", L"Area 3"}));
}

TEST_F(WexTreeTest, RecalculatingAnItemBuildsItsChildrenAgainFromTheModel) {
  BuildModel();
  CTestTree& tree = MakeTree();
  tree.UpdateAllTree(true);
  // Silent changes leave the tree unchanged until RecalcFilsItems rebuilds the site's children
  // from the model. A null item must also be accepted.
  model_.set_silent(true);
  model_.delete_node(area1_);
  model_.insert_node(site_, L"New area");
  HTREEITEM site = tree.FindTreeItem(reinterpret_cast<DWORD_PTR>(static_cast<IVroNode*>(site_)));
  tree.RecalcFilsItems(site);
  EXPECT_EQ(Texts(tree, site), (std::vector<std::wstring>{L"Area 2", L"New area"}));
  tree.RecalcFilsItems(nullptr);
}

TEST_F(WexTreeTest, AHostsBuildShowsTheWaitCursorOnceForAllItsItems) {
  CWinApp app(L"BuildHost");
  // 20 parents with 9 children each, plus the model's root: 201 items.
  BuildParents(20, 9);
  CTestTree& tree = MakeTree();
  const HCURSOR arrow = ::LoadCursorW(nullptr, IDC_ARROW);
  const HCURSOR wait = ::LoadCursorW(nullptr, IDC_WAIT);
  ::SetCursor(arrow);
  // Every item shows the wait cursor while it is made; the cursor changes once for the whole build and
  // once back, not around each of the 201 items, whether the host builds the tree or an item's children.
  for (int pass = 0; pass < 2; ++pass) {
    standin::reset_observations();
    if (pass == 0)
      tree.CreateTreeItems(model_.root(), nullptr);
    else
      tree.RecalcFilsItems(tree.GetRootItem());
    // Exactly one change to the wait cursor and one back to the arrow per build, whether the host
    // builds the whole tree or rebuilds an item's children.
    EXPECT_EQ(standin::cursor_history(), (std::vector<HCURSOR>{wait, arrow})) << pass;
    EXPECT_EQ(tree.GetCount(), 201u);
    EXPECT_EQ(standin::current_cursor(), arrow);
  }
}

TEST_F(WexTreeTest, AFailingChildEnumerationKeepsTheItemsMadeSoFar) {
  BuildModel();
  model_.insert_node(area1_, L"Motor");
  // Enumerating area1's children fails partway with E_OUTOFMEMORY. The pump made before the
  // failure stays, the motor is never made, the siblings are still built, and the status is
  // logged.
  model_.inject_fault(area1_, VroOp::GetNextChild, 1, E_OUTOFMEMORY);
  CTestTree& tree = MakeTree();
  tree.UpdateAllTree(true);
  HTREEITEM area1 = tree.FindTreeItem(reinterpret_cast<DWORD_PTR>(static_cast<IVroNode*>(area1_)));
  EXPECT_EQ(Texts(tree, area1), (std::vector<std::wstring>{L"Pump"}));
  HTREEITEM site = tree.FindTreeItem(reinterpret_cast<DWORD_PTR>(static_cast<IVroNode*>(site_)));
  EXPECT_EQ(Texts(tree, site), (std::vector<std::wstring>{L"Area 1", L"Area 2"}))
      << "the siblings still come";
  bool reported = false;
  for (const ZFaultLogEntry& e : ZFaultLog())
    if (e.status == E_OUTOFMEMORY) reported = true;
  EXPECT_TRUE(reported);
}

// The in-memory model itself releases a chain recursively; under the address sanitizer its frames are
// large enough that it, not the tree, would run out of stack at the full depth.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kDeepModel = 3000;
#else
// The chain depth. Building it must not use the stack in proportion to depth.
constexpr int kDeepModel = 20000;
#endif

TEST_F(WexTreeTest, AVeryDeepModelIsBuiltWithoutExhaustingTheStack) {
  model_.set_silent(true);
  CVroModelNode* node = model_.root();
  for (int i = 0; i < kDeepModel; ++i) node = model_.insert_node(node, L"level");
  CTestTree& tree = MakeTree(WS_CHILD);
  tree.UpdateAllTree(true);
  EXPECT_EQ(tree.GetCount(), static_cast<UINT>(kDeepModel + 1));
  HTREEITEM deepest = tree.FindTreeItem(reinterpret_cast<DWORD_PTR>(static_cast<IVroNode*>(node)));
  ASSERT_NE(deepest, nullptr);
  // The deepest node sits at a level equal to the chain depth, because the root item is level 0.
  EXPECT_EQ(tree.GetLevel(deepest), kDeepModel);
}

TEST_F(WexTreeTest, CreationFailsWhenTheHostRefusesToInitialiseTheTree) {
  tree_ = std::make_unique<CTestTree>();
  tree_->initialize_result = 0;
  // When InitalizeTree returns 0, Create fails and leaves no window behind.
  EXPECT_FALSE(tree_->Create(WS_CHILD, CRect(0, 0, 100, 100), &parent_, 101));
  EXPECT_FALSE(::IsWindow(tree_->m_hWnd));
}

TEST_F(WexTreeTest, NamesComeFromTheNodeAndBoldIsAStateBit) {
  BuildModel();
  CTestTree& tree = MakeTree();
  tree.UpdateAllTree(true);
  HTREEITEM site = tree.FindTreeItem(reinterpret_cast<DWORD_PTR>(static_cast<IVroNode*>(site_)));
  CWEXDataLink* link = tree.GetCurentLink(site);
  EXPECT_EQ(tree.GetObjectStringName(link), L"Site");
  EXPECT_EQ(tree.GetStringNameForModif(link), L"Site");
  // A null link, and a link with no node, both give an empty name.
  EXPECT_EQ(tree.GetObjectStringName(nullptr), L"");
  CWEXDataLink empty;
  EXPECT_EQ(tree.GetObjectStringName(&empty), L"");
  // A GetName failure on the site is reported, and the name comes back empty.
  model_.inject_fault(site_, VroOp::GetName, 1, E_OUTOFMEMORY);
  EXPECT_EQ(tree.GetObjectStringName(link), L"") << "a failing name is reported and gives no name";

  tree.BoldItem(site, TRUE);
  EXPECT_EQ(tree.GetItemState(site, TVIS_BOLD), static_cast<UINT>(TVIS_BOLD));
  tree.BoldItem(site, FALSE);
  EXPECT_EQ(tree.GetItemState(site, TVIS_BOLD), 0u);
  // The clipboard format is registered under this string, so registering it again gives the same
  // identifier.
  EXPECT_EQ(tree.GetClipboardStringFormat(), L"_WEXTREE_");
  EXPECT_EQ(tree.GetTreeClipboardFormat(), RegisterClipboardFormatW(L"_WEXTREE_"));
}

TEST_F(WexTreeTest, AModelChangeRebuildsTheTreeAndKeepsWhatTheUserSaw) {
  BuildModel();
  CTestTree& tree = MakeTree();
  tree.UpdateAllTree(true);
  auto item_of = [&](CVroModelNode* n) {
    return tree.FindTreeItem(reinterpret_cast<DWORD_PTR>(static_cast<IVroNode*>(n)));
  };
  tree.Expand(tree.GetRootItem(), TVE_EXPAND);
  tree.Expand(item_of(site_), TVE_EXPAND);
  tree.Expand(item_of(area1_), TVE_EXPAND);
  tree.SelectItem(item_of(pump_));

  // Model changes reach the window through notifications. A rename updates the item's text but
  // keeps the selection and the expansion state. Deleting and inserting nodes changes the children
  // shown.
  model_.rename(pump_, L"Pump A");  // through the notification server, into the window
  EXPECT_EQ(tree.GetItemText(item_of(pump_)), L"Pump A");
  EXPECT_EQ(tree.GetSelectedItem(), item_of(pump_));
  EXPECT_TRUE(tree.GetItemState(item_of(area1_), TVIS_EXPANDED) & TVIS_EXPANDED);
  EXPECT_FALSE(tree.GetItemState(item_of(area2_), TVIS_EXPANDED) & TVIS_EXPANDED);

  model_.delete_node(pump_);
  EXPECT_EQ(Texts(tree, item_of(area1_)), (std::vector<std::wstring>{}));
  model_.insert_node(area1_, L"Motor");
  EXPECT_EQ(Texts(tree, item_of(area1_)), (std::vector<std::wstring>{L"Motor"}));
}

// Pixels of one image of a list drawn into a fresh bitmap, optionally with an overlay.
std::vector<COLORREF> DrawImage(HIMAGELIST list, int image, UINT style) {
  // The bitmap is filled white before drawing, so pixels the image leaves transparent read as
  // white. Pixels are returned row by row.
  int cx = 0, cy = 0;
  ImageList_GetIconSize(list, &cx, &cy);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, cx, cy);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all{0, 0, cx, cy};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  ImageList_Draw(list, image, dc, 0, 0, style);
  std::vector<COLORREF> pixels;
  for (int y = 0; y < cy; ++y)
    for (int x = 0; x < cx; ++x) pixels.push_back(GetPixel(dc, x, y));
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return pixels;
}

TEST_F(WexTreeTest, DefaultImagesComeFromTheHostsBitmapsWithThreeOverlays) {
  // The bitmaps are in the test program itself: its policy keeps the program's resources current.
  WEXSETEnableResource([]() -> BOOL { return TRUE; });
  WEXSETRestoreResource([]() -> BOOL { return TRUE; });
  struct Reset {
    ~Reset() {
      WEXSETEnableResource(nullptr);
      WEXSETRestoreResource(nullptr);
    }
  } reset;
  CTestTree& tree = MakeTree();
  tree.SetDefaultImageList();
  CImageList* normal = tree.GetImageList(TVSIL_NORMAL);
  CImageList* states = tree.GetImageList(TVSIL_STATE);
  ASSERT_NE(normal, nullptr);
  ASSERT_NE(states, nullptr);
  // The normal list holds 97 images and the state list 5, and the image size is 20 pixels.
  EXPECT_EQ(normal->GetImageCount(), 97);
  EXPECT_EQ(states->GetImageCount(), 5);
  EXPECT_EQ(tree.m_nBitmapSize, 20u);

  // Overlay n draws image 93 + n over the image.
  const HIMAGELIST list = normal->GetSafeHandle();
  for (int overlay = 1; overlay <= 3; ++overlay) {
    std::vector<COLORREF> with = DrawImage(list, 6, ILD_TRANSPARENT | INDEXTOOVERLAYMASK(overlay));
    std::vector<COLORREF> plain = DrawImage(list, 6, ILD_TRANSPARENT);
    std::vector<COLORREF> mark = DrawImage(list, 93 + overlay, ILD_TRANSPARENT);
    ASSERT_EQ(with.size(), plain.size());
    int overlaid = 0;
    for (size_t i = 0; i < with.size(); ++i) {
      // Any pixel of the overlay mark that is not white must replace the image's pixel; every
      // other pixel must equal the plain image. The mark must cover at least one pixel.
      const bool in_mark = mark[i] != RGB(255, 255, 255);
      EXPECT_EQ(with[i], in_mark ? mark[i] : plain[i]) << "overlay " << overlay << " pixel " << i;
      overlaid += in_mark;
    }
    EXPECT_GT(overlaid, 0);
  }

  // The state images follow the system: the classic ones before version 6.
  auto state_pixels = [&] {
    std::vector<COLORREF> all;
    const HIMAGELIST states = tree.GetImageList(TVSIL_STATE)->GetSafeHandle();
    // Image 0 is skipped; the comparison starts at image 1.
    for (int image = 1; image < ImageList_GetImageCount(states); ++image) {
      std::vector<COLORREF> one = DrawImage(states, image, ILD_TRANSPARENT);
      all.insert(all.end(), one.begin(), one.end());
    }
    return all;
  };
  auto resource_pixels = [&](UINT id) {
    CImageList list;
    // Builds a list from the bitmap resource with 16-pixel images and cyan as the transparent
    // colour, for comparison with the tree's state images.
    EXPECT_TRUE(list.Create(id, 16, 4, RGB(0, 255, 255)));
    std::vector<COLORREF> all;
    for (int image = 1; image < list.GetImageCount(); ++image) {
      std::vector<COLORREF> one = DrawImage(list.GetSafeHandle(), image, ILD_TRANSPARENT);
      all.insert(all.end(), one.begin(), one.end());
    }
    return all;
  };
  struct Version {
    // Restores the reported system version at scope end, even if an assertion fails.
    ~Version() { standin::set_reported_version(10, 0, 19045, VER_PLATFORM_WIN32_NT); }
  } version;
  const std::vector<COLORREF> current = state_pixels();
  EXPECT_EQ(current, resource_pixels(0x5AA2));
  // Reporting an older version and setting the default list again must switch to the classic state
  // images, which differ from the current ones.
  standin::set_reported_version(5, 1, 2600, VER_PLATFORM_WIN32_NT);
  tree.SetDefaultImageList();
  const std::vector<COLORREF> classic = state_pixels();
  EXPECT_EQ(classic, resource_pixels(0x5AA1));
  EXPECT_NE(classic, current);
}

TEST_F(WexTreeTest, NotificationsReachTheTreeOnlyWhileItsWindowExists) {
  BuildModel();
  auto tree = std::make_unique<CTestTree>();
  tree->root = model_.root();
  // Before the window exists the change is dropped and nothing fails.
  model_.rename(pump_, L"Pump A");
  ASSERT_TRUE(tree->Create(WS_CHILD, CRect(0, 0, 100, 100), &parent_, 102));
  tree->DestroyWindow();
  model_.rename(pump_, L"Pump B");
  EXPECT_EQ(ZFaultLiveRecords(), 0u);
}

TEST_F(WexTreeTest, AutomationClientsReachTheTreeUnderItsOwnInterfaceId) {
  CTestTree& tree = MakeTree();
  // GetIDispatch(FALSE) adds no reference. The interface found through ExternalQueryInterface must
  // be the same dispatch, and the reference it added is released.
  IDispatch* dispatch = tree.GetIDispatch(FALSE);
  ASSERT_NE(dispatch, nullptr) << "automation is enabled at construction";
  void* found = nullptr;
  ASSERT_EQ(static_cast<HRESULT>(tree.ExternalQueryInterface(&IID_IWEXTreeCtrl, &found)), S_OK);
  EXPECT_EQ(found, static_cast<void*>(dispatch));
  static_cast<IUnknown*>(found)->Release();
  EXPECT_EQ(CCmdTarget::FromIDispatch(dispatch), &tree);
  // The dispatch map has no members.
  LPOLESTR name = const_cast<LPOLESTR>(L"Refresh");
  DISPID id = 0;
  // With an empty dispatch map, every name is unknown.
  EXPECT_EQ(dispatch->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), DISP_E_UNKNOWNNAME);
}

}  // namespace
