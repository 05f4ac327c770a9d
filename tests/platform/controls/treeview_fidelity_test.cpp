// The tree view as hosts written for the platform's own control rely on it: what TVM_GETITEMW
// returns, what the notifications carry, expansion from the keyboard and sorting.
#include <algorithm>

#include "tree_host.h"

namespace {

using tree_host::Seen;
using tree_host::state;

class TreeFidelityTest : public tree_host::TreeHostTest {
 protected:
  UINT whole_state_of(HTREEITEM item, UINT mask_asked, UINT fields = TVIF_STATE) {
    TVITEMW it{};
    it.mask = fields;
    it.hItem = item;
    it.stateMask = mask_asked;
    it.state = 0xDEAD0000u;  // overwritten
    EXPECT_TRUE(TreeView_GetItem(tree_, &it));
    return it.state;
  }
};

constexpr UINT kExpandFields = TVIF_HANDLE | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE | TVIF_PARAM;

// ------------------------------------------------------------ TVM_GETITEMW
TEST_F(TreeFidelityTest, GetItemAnswersTheWholeStateWhateverTheMaskAsks) {
  create(TVS_HASBUTTONS);
  HTREEITEM a = insert(TVI_ROOT, L"a");
  TreeView_SetItemState(tree_, a, TVIS_BOLD | INDEXTOSTATEIMAGEMASK(1) | TVIS_CUT,
                        TVIS_BOLD | TVIS_STATEIMAGEMASK | TVIS_CUT);
  EXPECT_EQ(whole_state_of(a, TVIS_BOLD), static_cast<UINT>(TVIS_BOLD | TVIS_CUT | 0x1000));
  EXPECT_EQ(whole_state_of(a, 0), static_cast<UINT>(TVIS_BOLD | TVIS_CUT | 0x1000));

  // An item with a callback image: the state the parent puts in its answer is the one returned.
  TVINSERTSTRUCTW is{};
  is.hParent = TVI_ROOT;
  is.hInsertAfter = TVI_LAST;
  is.item.mask = TVIF_TEXT | TVIF_IMAGE;
  is.item.pszText = const_cast<LPWSTR>(L"b");
  is.item.iImage = I_IMAGECALLBACK;
  HTREEITEM b = TreeView_InsertItem(tree_, &is);
  state().answer = [](NMHDR* hdr) -> LRESULT {
    if (hdr->code == TVN_GETDISPINFOW) {
      auto* di = reinterpret_cast<NMTVDISPINFOW*>(hdr);
      di->item.iImage = 2;
      di->item.state |= TVIS_DROPHILITED;
    }
    return 0;
  };
  EXPECT_EQ(whole_state_of(b, TVIS_BOLD, TVIF_STATE | TVIF_IMAGE), static_cast<UINT>(TVIS_DROPHILITED));
  ASSERT_NE(find(TVN_GETDISPINFOW), nullptr);
  EXPECT_EQ(find(TVN_GETDISPINFOW)->item.mask & TVIF_IMAGE, static_cast<UINT>(TVIF_IMAGE));
}

TEST_F(TreeFidelityTest, StateReadInsideExpandingShowsTheSelection) {
  create(TVS_HASBUTTONS | TVS_LINESATROOT);
  HTREEITEM a = insert(TVI_ROOT, L"a");
  insert(a, L"a1");
  TreeView_SelectItem(tree_, a);
  SetFocus(tree_);
  std::vector<UINT> read;
  HWND tree = tree_;
  state().answer = [&](NMHDR* hdr) -> LRESULT {
    if (hdr->code == TVN_ITEMEXPANDINGW) {
      TVITEMW it{};
      it.mask = TVIF_STATE;
      it.hItem = reinterpret_cast<NMTREEVIEWW*>(hdr)->itemNew.hItem;
      it.stateMask = TVIS_EXPANDED;
      TreeView_GetItem(tree, &it);
      read.push_back(it.state);
    }
    return 0;
  };
  user_.press(VK_ADD);
  user_.pump_until_idle();
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0] & (TVIS_SELECTED | TVIS_EXPANDED), static_cast<UINT>(TVIS_SELECTED));
  ASSERT_NE(find(TVN_ITEMEXPANDINGW), nullptr);
  EXPECT_TRUE(find(TVN_ITEMEXPANDINGW)->tv.itemNew.state & TVIS_SELECTED);
}

// ------------------------------------------------------------ null text
TEST_F(TreeFidelityTest, NullTextOnInsertOrSetMakesACallbackItem) {
  create(0);
  TVINSERTSTRUCTW is{};
  is.hParent = TVI_ROOT;
  is.hInsertAfter = TVI_LAST;
  is.item.mask = TVIF_TEXT | TVIF_PARAM;
  is.item.pszText = nullptr;
  is.item.lParam = 5;
  HTREEITEM a = TreeView_InsertItem(tree_, &is);
  HTREEITEM b = insert(TVI_ROOT, L"own text", 6);
  ASSERT_NE(a, nullptr);
  state().answer = [](NMHDR* hdr) -> LRESULT {
    if (hdr->code == TVN_GETDISPINFOW) {
      auto* di = reinterpret_cast<NMTVDISPINFOW*>(hdr);
      if (di->item.mask & TVIF_TEXT)
        lstrcpynW(di->item.pszText, di->item.lParam == 5 ? L"five" : L"six", di->item.cchTextMax);
    }
    return 0;
  };
  EXPECT_EQ(text(a), L"five");
  EXPECT_EQ(text(b), L"own text");
  TVITEMW set{};
  set.mask = TVIF_TEXT;
  set.hItem = b;
  set.pszText = nullptr;
  EXPECT_TRUE(TreeView_SetItem(tree_, &set));
  EXPECT_EQ(text(b), L"six");
  // Both now ask the parent when they are painted.
  forget();
  InvalidateRect(tree_, nullptr, TRUE);
  user_.pump_until_idle();
  int asked = 0;
  for (const Seen& e : state().seen)
    if (e.code == TVN_GETDISPINFOW && (e.item.mask & TVIF_TEXT)) ++asked;
  EXPECT_GE(asked, 2);
}

// ------------------------------------------------------------ notification fields
TEST_F(TreeFidelityTest, NotificationsFillTheFieldsTheControlFills) {
  create(TVS_HASBUTTONS | TVS_LINESATROOT);
  TVINSERTSTRUCTW is{};
  is.hParent = TVI_ROOT;
  is.hInsertAfter = TVI_LAST;
  is.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE;
  is.item.pszText = const_cast<LPWSTR>(L"parent");
  is.item.lParam = 77;
  is.item.iImage = 3;
  is.item.iSelectedImage = 4;
  is.item.state = TVIS_BOLD;
  is.item.stateMask = TVIS_BOLD;
  HTREEITEM a = TreeView_InsertItem(tree_, &is);
  HTREEITEM a1 = insert(a, L"child", 78);

  TreeView_Expand(tree_, a, TVE_EXPAND);
  ASSERT_EQ(codes(), (std::vector<UINT>{TVN_ITEMEXPANDINGW, TVN_ITEMEXPANDEDW}));
  for (const Seen& e : state().seen) {
    const TVITEMW& n = e.tv.itemNew;
    EXPECT_EQ(n.mask, kExpandFields);
    EXPECT_EQ(n.hItem, a);
    EXPECT_EQ(n.iImage, 3);
    EXPECT_EQ(n.iSelectedImage, 4);
    EXPECT_EQ(n.lParam, 77);
    EXPECT_TRUE(n.state & TVIS_BOLD);
    EXPECT_EQ(e.tv.itemOld.mask, 0u);
    EXPECT_EQ(e.tv.action, static_cast<UINT>(TVE_EXPAND));
  }
  EXPECT_FALSE(state().seen[0].tv.itemNew.state & TVIS_EXPANDED);  // before the change
  EXPECT_TRUE(state().seen[1].tv.itemNew.state & TVIS_EXPANDED);   // after it

  forget();
  TreeView_DeleteItem(tree_, a);
  ASSERT_EQ(codes(), (std::vector<UINT>{TVN_DELETEITEMW, TVN_DELETEITEMW}));
  const Seen& child = state().seen[0];
  const Seen& parent = state().seen[1];
  EXPECT_EQ(child.tv.itemOld.hItem, a1);
  EXPECT_EQ(child.tv.itemOld.lParam, 78);
  for (const Seen* e : {&child, &parent}) {
    EXPECT_EQ(e->tv.itemOld.mask, static_cast<UINT>(TVIF_HANDLE | TVIF_PARAM));
    EXPECT_EQ(e->tv.itemOld.state, 0u);
    EXPECT_EQ(e->tv.itemOld.iImage, 0);
    EXPECT_EQ(e->tv.itemNew.hItem, nullptr);
  }
  EXPECT_EQ(parent.tv.itemOld.lParam, 77);
}

// ------------------------------------------------------------ keyboard expansion
TEST_F(TreeFidelityTest, PlusAndMinusAnnounceEvenWhenNothingChanges) {
  create(TVS_HASBUTTONS | TVS_LINESATROOT);
  HTREEITEM a = insert(TVI_ROOT, L"a");
  insert(a, L"a1");
  TreeView_SelectItem(tree_, a);
  SetFocus(tree_);
  user_.pump_until_idle();

  auto key = [&](WORD vk) {
    forget();
    user_.press(vk);
    user_.pump_until_idle();
    std::vector<UINT> c = codes();
    c.erase(std::remove(c.begin(), c.end(), static_cast<UINT>(TVN_KEYDOWN)), c.end());
    return c;
  };
  EXPECT_EQ(key(VK_ADD), (std::vector<UINT>{TVN_ITEMEXPANDINGW, TVN_ITEMEXPANDEDW}));
  // Already open: both notifications again, and the item stays open.
  EXPECT_EQ(key(VK_ADD), (std::vector<UINT>{TVN_ITEMEXPANDINGW, TVN_ITEMEXPANDEDW}));
  EXPECT_EQ(state().seen.back().tv.action, static_cast<UINT>(TVE_EXPAND));
  EXPECT_TRUE(TreeView_GetItemState(tree_, a, TVIS_EXPANDED));
  EXPECT_EQ(key(VK_SUBTRACT), (std::vector<UINT>{TVN_ITEMEXPANDINGW, TVN_ITEMEXPANDEDW}));
  // Already closed: only the -ing notification, asking to collapse.
  EXPECT_EQ(key(VK_SUBTRACT), (std::vector<UINT>{TVN_ITEMEXPANDINGW}));
  EXPECT_EQ(state().seen.back().tv.action, static_cast<UINT>(TVE_COLLAPSE));
  EXPECT_FALSE(TreeView_GetItemState(tree_, a, TVIS_EXPANDED));
  // A program's expansion of an open item stays silent.
  TreeView_Expand(tree_, a, TVE_EXPAND);
  forget();
  TreeView_Expand(tree_, a, TVE_EXPAND);
  EXPECT_TRUE(codes().empty());
}

TEST_F(TreeFidelityTest, AnyPositiveChildCountOpensFromTheKeyboard) {
  create(TVS_HASBUTTONS | TVS_LINESATROOT);
  TVINSERTSTRUCTW is{};
  is.hParent = TVI_ROOT;
  is.hInsertAfter = TVI_LAST;
  is.item.mask = TVIF_TEXT | TVIF_CHILDREN;
  is.item.pszText = const_cast<LPWSTR>(L"lazy");
  is.item.cChildren = 5;
  HTREEITEM lazy = TreeView_InsertItem(tree_, &is);
  HWND tree = tree_;
  // The host fills the children when it is asked to open the item, as lazy hosts do.
  state().answer = [&](NMHDR* hdr) -> LRESULT {
    auto* nm = reinterpret_cast<NMTREEVIEWW*>(hdr);
    if (hdr->code == TVN_ITEMEXPANDINGW && nm->action == TVE_EXPAND && !TreeView_GetChild(tree, lazy)) {
      TVINSERTSTRUCTW c{};
      c.hParent = nm->itemNew.hItem;
      c.hInsertAfter = TVI_LAST;
      c.item.mask = TVIF_TEXT;
      c.item.pszText = const_cast<LPWSTR>(L"filled");
      TreeView_InsertItem(tree, &c);
    }
    return 0;
  };
  TreeView_SelectItem(tree_, lazy);
  SetFocus(tree_);
  user_.press(VK_RIGHT);
  user_.pump_until_idle();
  EXPECT_TRUE(TreeView_GetItemState(tree_, lazy, TVIS_EXPANDED));
  EXPECT_EQ(children_of(lazy), L"filled ");
}

// ------------------------------------------------------------ sorting
TEST_F(TreeFidelityTest, SortingAnswersZeroWithoutChildrenAndRecursesOnlyBelowAnItem) {
  create(0);
  EXPECT_EQ(SendMessageW(tree_, TVM_SORTCHILDREN, FALSE, reinterpret_cast<LPARAM>(TVI_ROOT)), 0);
  TVSORTCB cb{};
  cb.hParent = nullptr;
  cb.lpfnCompare = [](LPARAM x, LPARAM y, LPARAM) { return x < y ? -1 : (x > y ? 1 : 0); };
  EXPECT_EQ(SendMessageW(tree_, TVM_SORTCHILDRENCB, TRUE, reinterpret_cast<LPARAM>(&cb)), 0);

  HTREEITEM b = insert(TVI_ROOT, L"b", 2);
  HTREEITEM a = insert(TVI_ROOT, L"a", 1);
  insert(b, L"b2", 22);
  HTREEITEM b1 = insert(b, L"b1", 21);
  insert(b1, L"z", 212);
  insert(b1, L"y", 211);
  insert(a, L"a2", 12);
  insert(a, L"a1", 11);
  HTREEITEM leaf = TreeView_GetChild(tree_, a);
  EXPECT_EQ(SendMessageW(tree_, TVM_SORTCHILDREN, TRUE, reinterpret_cast<LPARAM>(leaf)), 0);
  cb.hParent = leaf;
  EXPECT_EQ(SendMessageW(tree_, TVM_SORTCHILDRENCB, FALSE, reinterpret_cast<LPARAM>(&cb)), 0);

  // From the root the recursion flag sorts the top level only.
  EXPECT_EQ(SendMessageW(tree_, TVM_SORTCHILDREN, TRUE, 0), TRUE);
  EXPECT_EQ(children_of(nullptr), L"a b ");
  EXPECT_EQ(children_of(a), L"a2 a1 ");
  EXPECT_EQ(children_of(b), L"b2 b1 ");
  // On an item it reaches every level below.
  cb.hParent = b;
  EXPECT_EQ(SendMessageW(tree_, TVM_SORTCHILDRENCB, TRUE, reinterpret_cast<LPARAM>(&cb)), TRUE);
  EXPECT_EQ(children_of(b), L"b1 b2 ");
  EXPECT_EQ(children_of(b1), L"y z ");
  EXPECT_EQ(children_of(a), L"a2 a1 ");
}

}  // namespace
