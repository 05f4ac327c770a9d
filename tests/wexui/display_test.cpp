// The tree iterator over plain tree controls and the toolkit's tree, and the display contexts that
// keep what the user sees (expansions, selection, top item, mode) across a rebuild of the tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "afxwin.h"
#include "standin_win.h"
#include "vromodel.h"
#include "wexdisplay.h"
#include "wexiterateur.h"
#include "wextree.h"
#include "zfault.h"

#include "module_fixture.h"

namespace {

// Goes through IVroNode* so the key is the interface pointer value. Item data, FindTreeItem
// lookups and context entries are all compared against this value.
DWORD_PTR Key(CVroModelNode* node) {
  return reinterpret_cast<DWORD_PTR>(static_cast<IVroNode*>(node));
}

// A host's tree over the model's root; exposes the expanded-state list and records mode changes.
class CTestTree : public CWEXTreeCtrl {
 public:
  // Left null by MakeTree(false), so GetStructApp returns an empty pointer and the tree built from
  // it has no items.
  CVroModelNode* root = nullptr;
  // Every mode passed to OnChangeMode, in order. Tests use it to count mode switches.
  std::vector<int> mode_changes;

  CComPtr<IVroNode> GetStructApp() override { return CComPtr<IVroNode>(root); }
  void OnChangeMode(int mode) override { mode_changes.push_back(mode); }
  using CWEXTreeCtrl::GetTreeExpandedState;
  using CWEXTreeCtrl::SetTreeExpandedState;
};

// Leaves out every item whose data is the rejected value, and so all that is reached through it.
class CPruningIterateur : public CWEXIterateur {
 public:
  CPruningIterateur(CTreeCtrl* tree, DWORD_PTR rejected) : CWEXIterateur(tree), rejected_(rejected) {}

 protected:
  // A rejected item is neither returned nor stepped through. As a consequence, its children and
  // any later siblings pushed only from it are never reached.
  bool IsValidItem(HTREEITEM h) override {
    return CWEXIterateur::IsValidItem(h) && m_pTree->GetItemData(h) != rejected_;
  }

 private:
  DWORD_PTR rejected_;
};

class WexDisplayTest : public ModuleFixture {
 protected:
  void SetUp() override {
    ModuleFixture::SetUp();
    CreateHostWindow(400, 600);
  }
  void TearDown() override {
    // The end of a child enumeration is reported as information; no operation may meet an error.
    for (const ZFaultLogEntry& e : ZFaultLog())
      EXPECT_FALSE(FAILED(e.status)) << "an error was reported at line " << e.line;
    // The controls are destroyed before their parent window.
    plain_.reset();
    tree_.reset();
    parent_.DestroyWindow();
    ModuleFixture::TearDown();
  }

  // A plain tree: A (A1, A2) and B (B1), item data 1 to 5 in display order.
  CTreeCtrl& MakePlainTree() {
    plain_ = std::make_unique<CTreeCtrl>();
    EXPECT_TRUE(plain_->Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS, CRect(0, 0, 400, 600), &parent_, 200));
    a_ = Add(L"A", 1, TVI_ROOT);
    a1_ = Add(L"A1", 2, a_);
    a2_ = Add(L"A2", 3, a_);
    b_ = Add(L"B", 4, TVI_ROOT);
    b1_ = Add(L"B1", 5, b_);
    return *plain_;
  }
  HTREEITEM Add(LPCWSTR text, DWORD_PTR data, HTREEITEM parent) {
    return plain_->InsertItem(TVIF_TEXT | TVIF_PARAM, text, 0, 0, 0, 0, static_cast<LPARAM>(data), parent,
                              TVI_LAST);
  }
  // The data of every item the walk returns, up to the first 0.
  static std::vector<DWORD_PTR> Walk(CWEXIterateur& it, HTREEITEM start) {
    std::vector<DWORD_PTR> seen;
    // Stops at the first data 0, even if items follow. The iterator itself can still go on past
    // that item.
    for (DWORD_PTR d = it.First(start); d != 0; d = it.Next()) seen.push_back(d);
    return seen;
  }

  // A plant: site with two areas, the second with many items, so that the view can scroll.
  void BuildModel(int items = 80) {
    site_ = model_.insert_node(model_.root(), L"Site");
    area1_ = model_.insert_node(site_, L"Area 1");
    pump_ = model_.insert_node(area1_, L"Pump");
    area2_ = model_.insert_node(site_, L"Area 2");
    for (int i = 0; i < items; ++i)
      items_.push_back(model_.insert_node(area2_, L"Item " + std::to_wstring(i)));
  }
  CTestTree& MakeTree(bool with_root = true) {
    tree_ = std::make_unique<CTestTree>();
    tree_->root = with_root ? model_.root() : nullptr;
    EXPECT_TRUE(tree_->Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT, CRect(0, 0, 400, 600),
                              &parent_, 100));
    // Later tests show a rebuild with true keeps expansions, selection and top item, while a
    // rebuild with false drops them.
    tree_->UpdateAllTree(true);
    return *tree_;
  }
  // Returns null for a node that has no item in the current tree.
  HTREEITEM ItemOf(CVroModelNode* node) { return tree_->FindTreeItem(Key(node)); }
  bool Expanded(CVroModelNode* node) {
    return (tree_->GetItemState(ItemOf(node), TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
  }
  static std::vector<DWORD_PTR> Entries(const CDWordPtrArray& arr) {
    std::vector<DWORD_PTR> out;
    for (INT_PTR i = 0; i < arr.GetSize(); ++i) out.push_back(arr[i]);
    return out;
  }
  // Whether a message of this kind (and, unless -1, this wParam) waits for the tree; it is taken.
  bool TakePosted(UINT message, WPARAM wparam = static_cast<WPARAM>(-1)) {
    MSG msg;
    bool found = false;
    while (::PeekMessageW(&msg, tree_->m_hWnd, message, message, PM_REMOVE))
      if (wparam == static_cast<WPARAM>(-1) || msg.wParam == wparam) found = true;
    return found;
  }

  std::unique_ptr<CTreeCtrl> plain_;
  HTREEITEM a_ = nullptr, a1_ = nullptr, a2_ = nullptr, b_ = nullptr, b1_ = nullptr;
  CVroModel model_;
  std::unique_ptr<CTestTree> tree_;
  CVroModelNode *site_ = nullptr, *area1_ = nullptr, *pump_ = nullptr, *area2_ = nullptr;
  std::vector<CVroModelNode*> items_;
};

// --- The iterator ------------------------------------------------------------------------------

TEST_F(WexDisplayTest, TheWalkIsDepthFirstPreOrderAndNeverGoesAboveItsStart) {
  CTreeCtrl& tree = MakePlainTree();
  CWEXIterateur it(&tree);
  // A null start walks the whole tree like the root does, and children of collapsed items are
  // included.
  EXPECT_EQ(Walk(it, nullptr), (std::vector<DWORD_PTR>{1, 2, 3, 4, 5})) << "collapsed items' children too";
  EXPECT_EQ(Walk(it, tree.GetRootItem()), (std::vector<DWORD_PTR>{1, 2, 3, 4, 5}));
  // Starting at A1 gives A1 and its later sibling A2. B is a sibling of A1's parent, so it is not
  // reached.
  EXPECT_EQ(Walk(it, a1_), (std::vector<DWORD_PTR>{2, 3})) << "later siblings, not the parent's";
  EXPECT_EQ(Walk(it, b_), (std::vector<DWORD_PTR>{4, 5}));
  EXPECT_EQ(Walk(it, b1_), (std::vector<DWORD_PTR>{5})) << "a leaf without later siblings is alone";

  // The end is sticky; a new start walks again.
  EXPECT_EQ(it.GetCurentItem(), nullptr);
  // Once the walk has ended, Next keeps returning 0 with no current item and an empty stack, until
  // First starts a new walk.
  EXPECT_EQ(it.Next(), 0u);
  EXPECT_EQ(it.Next(), 0u);
  EXPECT_EQ(it.GetCurentItem(), nullptr);
  EXPECT_EQ(it.GetStackSize(), 0u);
  EXPECT_EQ(it.First(a2_), 3u);
  EXPECT_EQ(it.GetCurentItem(), a2_);
  EXPECT_EQ(it.GetCurent(), 3u);
}

TEST_F(WexDisplayTest, WithoutTreeOrItemsTheWalkIsEmpty) {
  // With no tree at all, every call answers 0 or null.
  CWEXIterateur lost(nullptr);
  EXPECT_EQ(lost.First(nullptr), 0u);
  EXPECT_EQ(lost.Next(), 0u);
  EXPECT_EQ(lost.GetCurentItem(), nullptr);
  EXPECT_EQ(lost.GetCurent(), 0u);

  plain_ = std::make_unique<CTreeCtrl>();
  ASSERT_TRUE(plain_->Create(WS_CHILD, CRect(0, 0, 100, 100), &parent_, 201));
  CWEXIterateur empty(plain_.get());
  EXPECT_EQ(empty.First(nullptr), 0u);
  EXPECT_EQ(empty.GetCurentItem(), nullptr);
  EXPECT_EQ(empty.GetStackSize(), 0u);
  EXPECT_TRUE(empty.IsKindOf(RUNTIME_CLASS(CObject)));
  EXPECT_STREQ(empty.GetRuntimeClass()->m_lpszClassName, "CWEXIterateur");
}

TEST_F(WexDisplayTest, AnItemWithoutDataEndsTheDataLoopButIsStillTheCurrentItem) {
  CTreeCtrl& tree = MakePlainTree();
  tree.SetItemData(a2_, 0);
  CWEXIterateur it(&tree);
  // Walk stops at A2 because its data is 0, yet A2 is still the iterator's current item.
  EXPECT_EQ(Walk(it, nullptr), (std::vector<DWORD_PTR>{1, 2}));
  EXPECT_EQ(it.GetCurentItem(), a2_);
  // A loop on the items goes on past it.
  EXPECT_EQ(it.Next(), 4u);
  EXPECT_EQ(it.GetCurentItem(), b_);
  std::vector<HTREEITEM> items;
  // A loop that tests the current item instead of the data visits all five items.
  for (it.First(nullptr); it.GetCurentItem() != nullptr; it.Next()) items.push_back(it.GetCurentItem());
  EXPECT_EQ(items, (std::vector<HTREEITEM>{a_, a1_, a2_, b_, b1_}));
}

TEST_F(WexDisplayTest, ADerivedIteratorPrunesWhatItRejectsAndWhatIsReachedThroughIt) {
  CTreeCtrl& tree = MakePlainTree();
  Add(L"A2a", 6, a2_);
  Add(L"A1a", 7, a1_);
  CPruningIterateur no_a2(&tree, 3);
  // Rejecting data 3 drops A2 and its child 6. The walk is therefore 1, 2, then A1's child 7, then
  // 4, 5.
  EXPECT_EQ(Walk(no_a2, nullptr), (std::vector<DWORD_PTR>{1, 2, 7, 4, 5}));
  EXPECT_EQ(Walk(no_a2, a2_), (std::vector<DWORD_PTR>{1, 2, 7, 4, 5}))
      << "a rejected start starts at the root";
  // The later siblings of a rejected item are reached through it.
  CPruningIterateur no_a1(&tree, 2);
  // Rejecting A1 also drops A2, which is reached only as A1's next sibling, along with both
  // children. B is still reached from A.
  EXPECT_EQ(Walk(no_a1, nullptr), (std::vector<DWORD_PTR>{1, 4, 5}));
}

TEST_F(WexDisplayTest, NextAnswersWithTheDataADerivedIteratorGivesAndGetCurentReadsTheTreeAgain) {
  CTreeCtrl& tree = MakePlainTree();
  // Data seen through a derived iterator: each item's data plus 100.
  class COffsetIterateur : public CWEXIterateur {
   public:
    using CWEXIterateur::CWEXIterateur;
    // Next returns what this override gives, so a derived iterator can change the values a walk
    // yields.
    DWORD_PTR GetCurent() override {
      const DWORD_PTR data = CWEXIterateur::GetCurent();
      return data == 0 ? 0 : data + 100;
    }
  } offset(&tree);
  EXPECT_EQ(Walk(offset, nullptr), (std::vector<DWORD_PTR>{101, 102, 103, 104, 105}));
  // Between two steps the host may change an item's data; GetCurent reads it from the tree.
  CWEXIterateur it(&tree);
  EXPECT_EQ(it.First(nullptr), 1u);
  EXPECT_EQ(it.Next(), 2u);
  tree.SetItemData(a1_, 42);
  // GetCurent reads the item's data again, so a change made between steps is seen.
  EXPECT_EQ(it.GetCurent(), 42u);
}

// A tree that notes the queries a walk makes of it, as a host that subclasses the control sees them.
class CWatchedTree : public CTreeCtrl {
 public:
  std::vector<std::pair<UINT, WPARAM>> queries;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // wParam carries the TVGN code for next-item queries and 0 for item reads, which is enough to
    // tell the query kinds apart.
    if (message == TVM_GETNEXTITEM || message == TVM_GETITEMW) queries.emplace_back(message, wParam);
    return CTreeCtrl::WindowProc(message, wParam, lParam);
  }
};

TEST_F(WexDisplayTest, EachStepAsksForTheNextSiblingThenTheItemThenItsFirstChild) {
  CWatchedTree tree;
  ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 600), &parent_, 203));
  auto add = [&](LPCWSTR text, DWORD_PTR data, HTREEITEM parent) {
    return tree.InsertItem(TVIF_TEXT | TVIF_PARAM, text, 0, 0, 0, 0, static_cast<LPARAM>(data), parent,
                           TVI_LAST);
  };
  HTREEITEM a = add(L"A", 1, TVI_ROOT);
  add(L"A1", 2, a);
  add(L"A2", 3, a);
  HTREEITEM b = add(L"B", 4, TVI_ROOT);
  add(L"B1", 5, b);
  tree.queries.clear();
  CWEXIterateur it(&tree);
  EXPECT_EQ(Walk(it, nullptr), (std::vector<DWORD_PTR>{1, 2, 3, 4, 5}));
  EXPECT_EQ(it.Next(), 0u);
  const std::pair<UINT, WPARAM> root{TVM_GETNEXTITEM, TVGN_ROOT}, next{TVM_GETNEXTITEM, TVGN_NEXT},
      child{TVM_GETNEXTITEM, TVGN_CHILD}, item{TVM_GETITEMW, 0};
  // For each item the walk asks for the next sibling, then reads the item. The first-child query
  // appears only after A and B, the items with children. The final Next adds no query.
  EXPECT_EQ(tree.queries, (std::vector<std::pair<UINT, WPARAM>>{root, next, item, child, next, item, next,
                                                                item, next, item, child, next, item}));
  tree.DestroyWindow();
}

TEST_F(WexDisplayTest, ADerivedIteratorThatKeepsItsOwnOrderIsWalkedInIt) {
  CTreeCtrl& tree = MakePlainTree();
  // Pending items taken from the bottom of the stack: each level before the next one.
  class CLevelIterateur : public CWEXIterateur {
   public:
    using CWEXIterateur::CWEXIterateur;

   protected:
    // Taking the oldest pending item makes the walk level by level. Trace: after A, the stack
    // holds B and A1; B gives B1 to give B1, A1; A1 gives B1, A2; then B1 and A2, so the order is
    // 1, 4, 2, 5, 3.
    HTREEITEM Depile() override {
      if (m_stack.GetSize() == 0) return nullptr;
      HTREEITEM first = m_stack.GetAt(0);
      m_stack.RemoveAt(0);
      return first;
    }
  } levels(&tree);
  EXPECT_EQ(Walk(levels, nullptr), (std::vector<DWORD_PTR>{1, 4, 2, 5, 3}));
  // One that only adds to what the walk pushes sees every push.
  class CCountingIterateur : public CWEXIterateur {
   public:
    using CWEXIterateur::CWEXIterateur;
    int pushes = 0;

   protected:
    void Empile(HTREEITEM item) override {
      ++pushes;
      CWEXIterateur::Empile(item);
    }
  } counting(&tree);
  EXPECT_EQ(Walk(counting, nullptr), (std::vector<DWORD_PTR>{1, 2, 3, 4, 5}));
  // Five of the pushes are each item's next sibling, one per item, so some are pushed with no
  // sibling. The other two are the first children of A and B.
  EXPECT_EQ(counting.pushes, 1 + 5 + 2) << "the start, each item's next sibling, each parent's first child";
}

TEST_F(WexDisplayTest, TheStackOfADeepWalkStaysWithinTheDepthPlusTwo) {
  plain_ = std::make_unique<CTreeCtrl>();
  ASSERT_TRUE(plain_->Create(WS_CHILD, CRect(0, 0, 100, 100), &parent_, 202));
  // Each level has a deeper item and a leaf beside it; the data is the level plus one.
  constexpr int kDepth = 2000;
  HTREEITEM parent = TVI_ROOT;
  for (int level = 0; level < kDepth; ++level) {
    // The deeper item comes first, so the walk descends it while the leaf beside it waits on the
    // stack.
    HTREEITEM deeper = Add(L"deeper", level + 1, parent);
    Add(L"leaf", level + 1, parent);
    parent = deeper;
  }
  CWEXIterateur it(plain_.get());
  UINT visited = 0, deepest = 0, worst = 0;
  for (DWORD_PTR level = it.First(nullptr); level != 0; level = it.Next()) {
    ++visited;
    deepest = std::max(deepest, static_cast<UINT>(level));
    worst = std::max(worst, it.GetStackSize());
    // level minus one is the zero-based depth. The stack may hold at most that plus two items.
    ASSERT_LE(it.GetStackSize(), static_cast<UINT>(level - 1 + 2)) << "at level " << level - 1;
  }
  EXPECT_EQ(visited, 2u * kDepth);
  EXPECT_EQ(deepest, static_cast<UINT>(kDepth));
  // One pending leaf per level above the current item, so the stack reaches at least kDepth at the
  // bottom.
  EXPECT_GE(worst, static_cast<UINT>(kDepth)) << "a pending leaf waits for each level above";
}

TEST_F(WexDisplayTest, TheToolkitsTreeIsWalkedThroughItsLinks) {
  BuildModel(2);
  CTestTree& tree = MakeTree();
  CWEXIterateur it(&tree);
  std::vector<std::wstring> names;
  for (DWORD_PTR link = it.First(nullptr); link != 0; link = it.Next()) {
    // Each item's data is the link pointer that the tree returns for it.
    EXPECT_EQ(link, reinterpret_cast<DWORD_PTR>(tree.GetCurentLink(it.GetCurentItem())));
    names.push_back(std::wstring(tree.GetItemText(it.GetCurentItem()).GetString()));
  }
  // Pre-order over the whole model, root first, collapsed branches included.
  EXPECT_EQ(names, (std::vector<std::wstring>{L"root", L"Site", L"Area 1", L"Pump", L"Area 2", L"Item 0",
                                              L"Item 1"}));
}

// --- Expanded state and display contexts -------------------------------------------------------

TEST_F(WexDisplayTest, TheExpandedStateListsExpandedItemsParentsFirstWhateverTheirParents) {
  BuildModel(2);
  CTestTree& tree = MakeTree();
  tree.Expand(tree.GetRootItem(), TVE_EXPAND);
  tree.Expand(ItemOf(site_), TVE_EXPAND);
  tree.Expand(ItemOf(area2_), TVE_EXPAND);
  tree.Expand(ItemOf(area1_), TVE_EXPAND);
  // After this, root, Area 1 and Area 2 remain expanded while Site itself is collapsed.
  tree.Expand(ItemOf(site_), TVE_COLLAPSE);

  CDWordPtrArray arr;
  arr.Add(0x1234);
  // A null start returns 0 and adds nothing. A real start appends after the entries already there.
  EXPECT_EQ(tree.GetTreeExpandedState(nullptr, arr), 0);
  EXPECT_EQ(Entries(arr), (std::vector<DWORD_PTR>{0x1234}));
  EXPECT_EQ(tree.GetTreeExpandedState(tree.GetRootItem(), arr), 1);
  // Parents come before children. The collapsed site is left out, but the expanded areas under it
  // are still listed.
  EXPECT_EQ(Entries(arr), (std::vector<DWORD_PTR>{0x1234, Key(model_.root()), Key(area1_), Key(area2_)}))
      << "the collapsed site is left out, its expanded areas are not";
  arr.RemoveAll();
  tree.GetTreeExpandedState(ItemOf(area2_), arr);
  EXPECT_EQ(Entries(arr), (std::vector<DWORD_PTR>{Key(area2_)}));

  // Applied to a rebuilt tree, top down; entries without item are skipped.
  arr.RemoveAll();
  tree.GetTreeExpandedState(tree.GetRootItem(), arr);
  // A key with no item in the tree, put first to show that such entries are skipped.
  arr.InsertAt(0, static_cast<DWORD_PTR>(0x5678));
  // Rebuilding with false drops every expansion, so applying the list is what brings them back.
  tree.UpdateAllTree(false);
  ASSERT_FALSE(Expanded(area1_));
  EXPECT_EQ(tree.SetTreeExpandedState(arr), 1);
  EXPECT_TRUE(Expanded(area1_));
  EXPECT_TRUE(Expanded(area2_));
  EXPECT_FALSE(Expanded(site_));
}

TEST_F(WexDisplayTest, AContextBringsBackExpansionsSelectionAndTopItemAfterARebuild) {
  BuildModel();
  CTestTree& tree = MakeTree();
  tree.Expand(tree.GetRootItem(), TVE_EXPAND);
  tree.Expand(ItemOf(site_), TVE_EXPAND);
  tree.Expand(ItemOf(area2_), TVE_EXPAND);
  tree.SelectItem(ItemOf(items_[30]));
  ASSERT_TRUE(tree.SelectSetFirstVisible(ItemOf(items_[20])));
  ASSERT_EQ(tree.GetFirstVisibleItem(), ItemOf(items_[20]));

  CWEXDisplayTreeContext ctx;
  // Absent from the result, so GetDisplayContext replaces the list instead of appending to it.
  ctx.m_arrExpanded.Add(Key(pump_));  // left from an earlier use
  EXPECT_EQ(tree.GetDisplayContext(&ctx), 1);
  EXPECT_EQ(ctx.m_nMode, 0);
  EXPECT_EQ(ctx.m_dwSelected, Key(items_[30]));
  EXPECT_EQ(ctx.m_dwFirstVisible, Key(items_[20]));
  EXPECT_EQ(Entries(ctx.m_arrExpanded),
            (std::vector<DWORD_PTR>{Key(model_.root()), Key(site_), Key(area2_)}));

  tree.UpdateAllTree(false);
  ASSERT_FALSE(Expanded(area2_));
  ASSERT_NE(tree.GetSelectedItem(), ItemOf(items_[30]));
  // Drains what the rebuild posted, so that only messages sent by SetDisplayContext are checked
  // afterwards.
  TakePosted(WM_HSCROLL);
  TakePosted(WM_WEXVIEWCHANGED);
  EXPECT_EQ(tree.SetDisplayContext(&ctx), 1);
  EXPECT_TRUE(Expanded(site_));
  EXPECT_TRUE(Expanded(area2_));
  EXPECT_FALSE(Expanded(area1_));
  EXPECT_EQ(tree.GetSelectedItem(), ItemOf(items_[30]));
  EXPECT_EQ(tree.GetFirstVisibleItem(), ItemOf(items_[20])) << "the top item is at the top again";
  EXPECT_TRUE(TakePosted(WM_HSCROLL, SB_PAGELEFT)) << "back to the left edge";
  EXPECT_TRUE(TakePosted(WM_WEXVIEWCHANGED));

  // The same through a context the tree makes, and across a rebuild that keeps the state itself.
  CWEXDisplayTreeContext* made = nullptr;
  ASSERT_EQ(tree.CreateDisplayContext(&made), 1);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->m_dwSelected, Key(items_[30]));
  EXPECT_EQ(made->m_arrExpanded.GetSize(), 3);
  delete made;
  // This rebuild keeps the display state by itself, with no context applied.
  tree.UpdateAllTree(true);
  EXPECT_TRUE(Expanded(area2_));
  EXPECT_EQ(tree.GetSelectedItem(), ItemOf(items_[30]));
  EXPECT_EQ(tree.GetFirstVisibleItem(), ItemOf(items_[20]));
}

TEST_F(WexDisplayTest, AContextOfAnEmptyTreeCarriesOnlyTheMode) {
  CTestTree& empty = MakeTree(false);
  empty.SetMode(5);
  CWEXDisplayTreeContext ctx;
  ctx.m_dwSelected = 0x1000;
  ctx.m_dwFirstVisible = 0x2000;
  ctx.m_arrExpanded.Add(0x3000);
  // An empty tree returns 0 but still writes its mode and clears the selection, top item and list.
  EXPECT_EQ(empty.GetDisplayContext(&ctx), 0);
  EXPECT_EQ(ctx.m_nMode, 5);
  EXPECT_EQ(ctx.m_dwSelected, 0u);
  EXPECT_EQ(ctx.m_dwFirstVisible, 0u);
  EXPECT_EQ(ctx.m_arrExpanded.GetSize(), 0);
  tree_.reset();

  BuildModel(2);
  CTestTree& tree = MakeTree();
  tree.Expand(tree.GetRootItem(), TVE_EXPAND);
  tree.Expand(ItemOf(site_), TVE_EXPAND);
  tree.SelectItem(ItemOf(area1_));
  // Applying this context switches the mode to 5 through a single OnChangeMode call. Its zero
  // selection and empty list leave the current selection and expansions as they are.
  EXPECT_EQ(tree.SetDisplayContext(&ctx), 1);
  EXPECT_EQ(tree.GetMode(), 5);
  EXPECT_EQ(tree.mode_changes, (std::vector<int>{5}));
  EXPECT_TRUE(Expanded(site_));
  EXPECT_EQ(tree.GetSelectedItem(), ItemOf(area1_));
}

TEST_F(WexDisplayTest, AContextWhoseSelectedNodeLostItsItemClearsTheSelection) {
  BuildModel(2);
  CTestTree& tree = MakeTree();
  tree.SelectItem(ItemOf(pump_));
  CWEXDisplayTreeContext ctx;
  tree.GetDisplayContext(&ctx);
  ASSERT_EQ(ctx.m_dwSelected, Key(pump_));

  // Holding a reference keeps the deleted node's address from being reused, so the stale key
  // matches no item.
  CComPtr<IVroNode> keep(pump_);  // so that no new node takes its address
  // Silent, so the tree is not told of the deletion and changes only through the rebuild that
  // follows.
  model_.set_silent(true);
  model_.delete_node(pump_);
  tree.UpdateAllTree(false);
  ASSERT_EQ(tree.FindTreeItem(ctx.m_dwSelected), nullptr);
  ASSERT_NE(tree.GetSelectedItem(), nullptr);
  ctx.m_arrExpanded.Add(0);
  // Two implausible entries. Applying the context removes them from its own list, which is checked
  // below.
  ctx.m_arrExpanded.Add(static_cast<DWORD_PTR>(0xFDFDFDFDu));
  const INT_PTR plausible = ctx.m_arrExpanded.GetSize() - 2;
  EXPECT_EQ(tree.SetDisplayContext(&ctx), 1);
  // A selected key with no item clears the selection instead of keeping the old one.
  EXPECT_EQ(tree.GetSelectedItem(), nullptr);
  EXPECT_EQ(ctx.m_arrExpanded.GetSize(), plausible) << "the applied context was purified";
}

TEST_F(WexDisplayTest, AContextTakenInAnotherModeSwitchesTheTreeBackWithARebuild) {
  BuildModel(2);
  CTestTree& tree = MakeTree();
  tree.Expand(tree.GetRootItem(), TVE_EXPAND);
  tree.Expand(ItemOf(site_), TVE_EXPAND);
  tree.SelectItem(ItemOf(area2_));
  CWEXDisplayTreeContext ctx, other;
  tree.GetDisplayContext(&ctx);
  tree.Expand(ItemOf(area1_), TVE_EXPAND);
  tree.SelectItem(ItemOf(pump_));
  tree.GetDisplayContext(&other);
  // Both contexts differ in expansions and selection from each other, yet both match, because only
  // the mode is compared.
  EXPECT_EQ(tree.IsSameDisplayContext(&ctx), 1) << "only the mode is compared";
  EXPECT_EQ(tree.IsSameDisplayContext(&other), 1);

  tree.SetMode(3);
  EXPECT_EQ(tree.IsSameDisplayContext(&ctx), 0);
  tree.UpdateAllTree(false);
  model_.set_silent(true);
  // Silent insert: Area 3 has no item until the next rebuild.
  CVroModelNode* area3 = model_.insert_node(site_, L"Area 3");
  ASSERT_EQ(ItemOf(area3), nullptr);

  // The context's mode 0 differs from the tree's 3. The tree switches back, rebuilds, and then
  // applies the expansions and selection.
  EXPECT_EQ(tree.SetDisplayContext(&ctx), 1);
  EXPECT_EQ(tree.GetMode(), 0);
  EXPECT_EQ(tree.mode_changes, (std::vector<int>{3, 0}));
  EXPECT_NE(ItemOf(area3), nullptr) << "the tree was rebuilt in the context's mode";
  EXPECT_TRUE(Expanded(site_));
  EXPECT_FALSE(Expanded(area1_));
  EXPECT_EQ(tree.GetSelectedItem(), ItemOf(area2_));
  EXPECT_EQ(tree.IsSameDisplayContext(&ctx), 1);
}

TEST_F(WexDisplayTest, CopyingAndPurifyingKeepOnlyPlausibleEntriesInOrder) {
  const DWORD_PTR fill = static_cast<DWORD_PTR>(0xCDCDCDCDu);
  CWEXDisplayTreeContext src;
  src.m_nMode = 2;
  src.m_dwSelected = 0x1100;
  // Only the expanded list is filtered, so this field is copied and kept as it is.
  src.m_dwFirstVisible = fill;  // only the list is purified
  for (DWORD_PTR e : {DWORD_PTR{0x1000}, DWORD_PTR{0}, fill, DWORD_PTR{0x2000}, DWORD_PTR{0xFDFDFDFDu},
                      DWORD_PTR{0xDDDDDDDDu}, DWORD_PTR{0}, DWORD_PTR{0x3000}})
    src.m_arrExpanded.Add(e);

  CWEXDisplayTreeContext dst;
  // dst's own entry is replaced, not kept, by the copy.
  dst.m_arrExpanded.Add(0x9000);
  ASSERT_TRUE(dst.CopyFrom(&src));
  EXPECT_EQ(dst.m_nMode, 2);
  EXPECT_EQ(dst.m_dwSelected, 0x1100u);
  EXPECT_EQ(dst.m_dwFirstVisible, fill);
  // Zero and the three other values are dropped, and the rest stay in source order.
  EXPECT_EQ(Entries(dst.m_arrExpanded), (std::vector<DWORD_PTR>{0x1000, 0x2000, 0x3000}));
  EXPECT_EQ(src.m_arrExpanded.GetSize(), 8) << "the source is left alone";

  src.Purify();
  EXPECT_EQ(Entries(src.m_arrExpanded), (std::vector<DWORD_PTR>{0x1000, 0x2000, 0x3000}));
  EXPECT_EQ(src.m_dwFirstVisible, fill);

  // An implausible source changes nothing.
  for (uintptr_t bad : {uintptr_t{0}, uintptr_t{0xCDCDCDCDu}, uintptr_t{0xDDDDDDDDu}}) {
    // A refused source returns false and leaves the destination untouched.
    EXPECT_FALSE(dst.CopyFrom(reinterpret_cast<CWEXDisplayTreeContext*>(bad)));
    EXPECT_EQ(dst.m_nMode, 2);
    EXPECT_EQ(dst.m_arrExpanded.GetSize(), 3);
  }

  // A context made by its run-time class starts empty.
  CObject* made = RUNTIME_CLASS(CWEXDisplayTreeContext)->CreateObject();
  auto* ctx = dynamic_cast<CWEXDisplayTreeContext*>(made);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(ctx->m_nMode, 0);
  EXPECT_EQ(ctx->m_dwSelected, 0u);
  EXPECT_EQ(ctx->m_arrExpanded.GetSize(), 0);
  EXPECT_EQ(RUNTIME_CLASS(CWEXDisplayTreeContext)->m_wSchema, 0xFFFFu);
  delete made;
}

TEST_F(WexDisplayTest, TheTreeRefusesImplausibleContextPointers) {
  BuildModel(2);
  CTestTree& tree = MakeTree();
  tree.SelectItem(ItemOf(pump_));
  const HTREEITEM selected = tree.GetSelectedItem();
  // Each method returns 0 for every one of these pointers and leaves the tree's selection and mode
  // unchanged, with no mode change recorded.
  for (uintptr_t bad :
       {uintptr_t{0}, uintptr_t{0xCDCDCDCDu}, uintptr_t{0xFDFDFDFDu}, uintptr_t{0xDDDDDDDDu}}) {
    auto* ctx = reinterpret_cast<CWEXDisplayTreeContext*>(bad);
    EXPECT_EQ(tree.GetDisplayContext(ctx), 0);
    EXPECT_EQ(tree.SetDisplayContext(ctx), 0);
    EXPECT_EQ(tree.IsSameDisplayContext(ctx), 0);
    EXPECT_EQ(tree.CreateDisplayContext(reinterpret_cast<CWEXDisplayTreeContext**>(bad)), 0);
  }
  EXPECT_EQ(tree.GetSelectedItem(), selected);
  EXPECT_EQ(tree.GetMode(), 0);
  EXPECT_TRUE(tree.mode_changes.empty());
}

}  // namespace
