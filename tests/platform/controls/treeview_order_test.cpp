// The tree view's rows after changes: which part of the window a change invalidates, that the
// partial repaint shows what a full one shows, and that hit tests, item rectangles and visible walks
// follow expansions, insertions and deletions as a recomputation from the items would.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "commctrl.h"
#include "standin_gdi.h"
#include "standin_win.h"
#include "windows.h"

namespace {

class TreeViewOrderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    standin::reset_desktop();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = L"TreeViewOrderHost";
    RegisterClassExW(&wc);
    host_ = CreateWindowExW(0, L"TreeViewOrderHost", L"host", WS_POPUP | WS_VISIBLE, 30, 20, 300, 240,
                            nullptr, nullptr, nullptr, nullptr);
    tree_ = CreateWindowExW(0, WC_TREEVIEWW, L"",
                            WS_CHILD | WS_VISIBLE | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT, 0, 0,
                            200, 150, host_, nullptr, nullptr, nullptr);
    ASSERT_NE(tree_, nullptr);
  }
  void TearDown() override { standin::reset_desktop(); }

  HTREEITEM insert(HTREEITEM parent, const std::wstring& text, HTREEITEM after = TVI_LAST) {
    TVINSERTSTRUCTW is{};
    is.hParent = parent;
    is.hInsertAfter = after;
    is.item.mask = TVIF_TEXT;
    is.item.pszText = const_cast<LPWSTR>(text.c_str());
    return TreeView_InsertItem(tree_, &is);
  }
  void rename(HTREEITEM item, const std::wstring& text) {
    TVITEMW it{};
    it.mask = TVIF_TEXT;
    it.hItem = item;
    it.pszText = const_cast<LPWSTR>(text.c_str());
    TreeView_SetItem(tree_, &it);
  }
  bool alive(HTREEITEM item) {
    TVITEMW it{};
    it.mask = TVIF_STATE;
    it.hItem = item;
    return TreeView_GetItem(tree_, &it) != FALSE;
  }
  int row_height() { return TreeView_GetItemHeight(tree_); }
  RECT client() {
    RECT c;
    GetClientRect(tree_, &c);
    return c;
  }
  RECT update_rect() {
    RECT r{};
    if (!GetUpdateRect(tree_, &r, FALSE)) SetRectEmpty(&r);
    return r;
  }
  // Paints until nothing is left: a scroll bar that appears while painting narrows the window.
  void settle() {
    for (int i = 0; i < 3 && !nothing_to_paint(); ++i) UpdateWindow(tree_);
  }
  bool nothing_to_paint() {
    RECT r{};
    return !GetUpdateRect(tree_, &r, FALSE);
  }
  // The window's client pixels as the screen shows them.
  std::vector<DWORD> pixels() {
    RECT c = client();
    std::vector<DWORD> out;
    for (int y = 0; y < c.bottom; ++y)
      for (int x = 0; x < c.right; ++x) {
        POINT p{x, y};
        ClientToScreen(tree_, &p);
        out.push_back(standin::screen_pixel(p.x, p.y));
      }
    return out;
  }
  std::vector<DWORD> fully_repainted() {
    InvalidateRect(tree_, nullptr, TRUE);
    UpdateWindow(tree_);
    return pixels();
  }
  // The rows as the items say they should be: every child of an open item after it, in order.
  void expected_rows(HTREEITEM parent, std::vector<HTREEITEM>& out) {
    for (HTREEITEM c = parent ? TreeView_GetChild(tree_, parent) : TreeView_GetRoot(tree_); c;
         c = TreeView_GetNextSibling(tree_, c)) {
      out.push_back(c);
      if (TreeView_GetItemState(tree_, c, TVIS_EXPANDED) & TVIS_EXPANDED) expected_rows(c, out);
    }
  }

  // `count` top-level items, the third of them with `count` children.
  std::vector<HTREEITEM> make_rows(int count) {
    std::vector<HTREEITEM> top;
    for (int i = 0; i < count; ++i) top.push_back(insert(TVI_ROOT, L"item " + std::to_wstring(i)));
    for (int i = 0; i < count; ++i) insert(top[2], L"child " + std::to_wstring(i));
    return top;
  }

  HWND host_ = nullptr;
  HWND tree_ = nullptr;
};

TEST_F(TreeViewOrderTest, ARenameRepaintsItsRowAloneAndAsAFullRepaintWould) {
  std::vector<HTREEITEM> top = make_rows(12);
  HTREEITEM parent = top[2];
  TreeView_Expand(tree_, parent, TVE_EXPAND);
  settle();
  ASSERT_TRUE(nothing_to_paint());
  const int h = row_height();
  rename(top[1], L"a much longer name");
  const RECT update = update_rect();
  EXPECT_EQ(update.top, h);
  EXPECT_EQ(update.bottom, 2 * h);
  settle();
  const std::vector<DWORD> partial = pixels();
  EXPECT_EQ(partial, fully_repainted());
  // A hidden item's new name invalidates nothing.
  HTREEITEM hidden_parent = top[3];
  HTREEITEM hidden = insert(hidden_parent, L"hidden");
  settle();
  rename(hidden, L"still hidden");
  EXPECT_TRUE(nothing_to_paint());
}

TEST_F(TreeViewOrderTest, RowsThatMoveAreRepaintedFromTheChangeDown) {
  std::vector<HTREEITEM> top = make_rows(12);
  HTREEITEM parent = top[2];
  settle();
  const int h = row_height();
  const RECT c = client();
  // Opening the third item moves every row below it.
  TreeView_Expand(tree_, parent, TVE_EXPAND);
  RECT update = update_rect();
  EXPECT_EQ(update.top, 2 * h);
  EXPECT_EQ(update.bottom, c.bottom);
  settle();
  // A new child after the open item's first: the rows from that child down (its line goes on).
  HTREEITEM first_child = TreeView_GetChild(tree_, parent);
  HTREEITEM added = insert(parent, L"added", first_child);
  update = update_rect();
  EXPECT_EQ(update.top, 3 * h);
  EXPECT_EQ(update.bottom, c.bottom);
  settle();
  std::vector<DWORD> partial = pixels();
  EXPECT_EQ(partial, fully_repainted());
  // Its deletion, the same rows.
  TreeView_DeleteItem(tree_, added);
  update = update_rect();
  EXPECT_EQ(update.top, 3 * h);
  settle();
  partial = pixels();
  EXPECT_EQ(partial, fully_repainted());
  // Below the last row shown, a change invalidates nothing.
  insert(TVI_ROOT, L"past the bottom");
  EXPECT_TRUE(nothing_to_paint());
  // A child of a closed item gives it a button: that row alone.
  insert(top[0], L"first child");
  update = update_rect();
  EXPECT_EQ(update.top, 0);
  EXPECT_EQ(update.bottom, h);
}

TEST_F(TreeViewOrderTest, MovingTheInsertMarkRepaintsTheRowsItLeavesAndReaches) {
  std::vector<HTREEITEM> top = make_rows(12);
  settle();
  const int h = row_height();
  TreeView_SetInsertMarkColor(tree_, RGB(255, 0, 0));
  settle();
  TreeView_SetInsertMark(tree_, top[1], TRUE);
  RECT update = update_rect();
  EXPECT_EQ(update.top, h - 1);
  EXPECT_EQ(update.bottom, 2 * h + 1);
  settle();
  std::vector<DWORD> partial = pixels();
  EXPECT_EQ(partial, fully_repainted());
  TreeView_SetInsertMark(tree_, top[4], FALSE);
  update = update_rect();
  EXPECT_EQ(update.top, h - 1);
  EXPECT_EQ(update.bottom, 5 * h + 1);
  settle();
  partial = pixels();
  EXPECT_EQ(partial, fully_repainted());
  TreeView_SetInsertMark(tree_, nullptr, FALSE);
  update = update_rect();
  EXPECT_EQ(update.top, 4 * h - 1);
  EXPECT_EQ(update.bottom, 5 * h + 1);
  settle();
  partial = pixels();
  EXPECT_EQ(partial, fully_repainted());
}

// A drag moving over the rows repaints the row the highlight leaves and the one it reaches; the
// selection's row only when its look changes, and nothing when highlight or mark stay where they are.
TEST_F(TreeViewOrderTest, MovingTheDropHighlightRepaintsOnlyTheRowsWhoseLookChanges) {
  std::vector<HTREEITEM> top = make_rows(12);
  TreeView_SelectItem(tree_, top[8]);
  settle();
  const int h = row_height();
  TreeView_SelectDropTarget(tree_, top[1]);
  RECT update = update_rect();
  EXPECT_EQ(update.top, h) << "the highlighted row";
  EXPECT_EQ(update.bottom, 9 * h) << "and the selection, which no longer shows as selected";
  settle();
  EXPECT_EQ(pixels(), fully_repainted());
  TreeView_SelectDropTarget(tree_, top[3]);
  update = update_rect();
  EXPECT_EQ(update.top, h);
  EXPECT_EQ(update.bottom, 4 * h) << "the selection keeps its look";
  settle();
  EXPECT_EQ(pixels(), fully_repainted());
  TreeView_SelectDropTarget(tree_, top[3]);
  TreeView_SetInsertMark(tree_, top[5], TRUE);
  settle();
  TreeView_SetInsertMark(tree_, top[5], TRUE);
  TreeView_SelectDropTarget(tree_, top[3]);
  EXPECT_TRUE(nothing_to_paint());
  TreeView_SetInsertMark(tree_, top[5], FALSE);
  update = update_rect();
  EXPECT_EQ(update.top, 5 * h - 1) << "the mark moves to the row's top";
  settle();
  EXPECT_EQ(pixels(), fully_repainted());
  TreeView_SelectDropTarget(tree_, top[8]);
  settle();
  EXPECT_EQ(pixels(), fully_repainted()) << "the highlight on the selection itself";
  TreeView_SelectDropTarget(tree_, nullptr);
  update = update_rect();
  EXPECT_EQ(update.top, 8 * h);
  EXPECT_EQ(update.bottom, 9 * h);
  settle();
  EXPECT_EQ(pixels(), fully_repainted());
}

TEST_F(TreeViewOrderTest, RestoringManyOpenItemsWithRedrawOffPaintsOnceWhenRedrawReturns) {
  std::vector<HTREEITEM> parents;
  for (int i = 0; i < 200; ++i) {
    parents.push_back(insert(TVI_ROOT, L"parent " + std::to_wstring(i)));
    for (int k = 0; k < 5; ++k) insert(parents.back(), L"child");
  }
  settle();
  SendMessageW(tree_, WM_SETREDRAW, FALSE, 0);
  for (HTREEITEM p : parents) TreeView_Expand(tree_, p, TVE_EXPAND);
  EXPECT_TRUE(nothing_to_paint());
  SendMessageW(tree_, WM_SETREDRAW, TRUE, 0);
  // The scroll range counts every row once redraw is back.
  SCROLLINFO si{};
  si.cbSize = sizeof(si);
  si.fMask = SIF_RANGE;
  GetScrollInfo(tree_, SB_VERT, &si);
  EXPECT_EQ(si.nMax, 200 * 6 - 1);
  settle();
  HTREEITEM last = TreeView_GetLastVisible(tree_);
  EXPECT_EQ(TreeView_GetParent(tree_, last), parents.back());
  const std::vector<DWORD> partial = pixels();
  EXPECT_EQ(partial, fully_repainted());
}

// Seeded sequences of insertions, deletions, expansions, renames, scrolls and selections, some with
// redraw off: after each step the visible walk, the item rectangles and the hit tests agree with the
// rows computed from the items, and the partly repainted window equals a full repaint.
TEST_F(TreeViewOrderTest, RandomChangesKeepRowsAndPixelsAsAFullRecomputation) {
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    TreeView_DeleteAllItems(tree_);
    std::mt19937 random(seed);
    auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
    std::vector<HTREEITEM> items;
    int made = 0;
    auto add = [&] {
      HTREEITEM parent = items.empty() || pick(4) == 0 ? TVI_ROOT : items[pick(items.size())];
      HTREEITEM after = TVI_LAST;
      switch (pick(3)) {
        case 0:
          after = TVI_FIRST;
          break;
        case 1: {
          HTREEITEM sibling = parent == TVI_ROOT ? TreeView_GetRoot(tree_) : TreeView_GetChild(tree_, parent);
          if (sibling != nullptr) after = sibling;
          break;
        }
        default:
          break;
      }
      items.push_back(insert(parent, L"n" + std::to_wstring(made++), after));
    };
    for (int i = 0; i < 40; ++i) add();
    settle();
    const int h = row_height();
    for (int step = 0; step < 120; ++step) {
      SCOPED_TRACE(step);
      const bool quiet = pick(8) == 0;
      if (quiet) SendMessageW(tree_, WM_SETREDRAW, FALSE, 0);
      for (size_t k = 0, n = 1 + pick(3); k < n; ++k) {
        HTREEITEM item = items.empty() ? nullptr : items[pick(items.size())];
        switch (item == nullptr ? 0 : pick(7)) {
          case 0:
          case 1:
            add();
            break;
          case 2:
            TreeView_DeleteItem(tree_, item);
            items.erase(std::remove_if(items.begin(), items.end(), [&](HTREEITEM x) { return !alive(x); }),
                        items.end());
            break;
          case 3:
          case 4:
            TreeView_Expand(tree_, item, TVE_TOGGLE);
            break;
          case 5:
            rename(item, pick(2) ? L"a rather longer label" : L"x");
            break;
          default:
            if (pick(2))
              TreeView_SelectSetFirstVisible(tree_, item);
            else
              TreeView_SelectItem(tree_, item);
            break;
        }
      }
      if (quiet) SendMessageW(tree_, WM_SETREDRAW, TRUE, 0);
      settle();
      const std::vector<DWORD> partial = pixels();
      std::vector<HTREEITEM> rows;
      expected_rows(nullptr, rows);
      SCROLLINFO bar{};
      bar.cbSize = sizeof(bar);
      bar.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
      ASSERT_TRUE(GetScrollInfo(tree_, SB_VERT, &bar));
      EXPECT_EQ(bar.nMax, std::max(0, static_cast<int>(rows.size()) - 1))
          << "the scroll range counts every row";
      EXPECT_LE(bar.nPos, std::max(0, static_cast<int>(rows.size()) - static_cast<int>(bar.nPage)));
      // Rows below the window are listed only when a query needs them: some steps leave them unlisted
      // for the next changes to meet.
      if (step % 3 != 2) {
        ASSERT_EQ(partial, fully_repainted());
        continue;
      }

      std::vector<HTREEITEM> walked;
      for (HTREEITEM c = TreeView_GetRoot(tree_); c != nullptr; c = TreeView_GetNextVisible(tree_, c))
        walked.push_back(c);
      ASSERT_EQ(walked, rows);
      if (!rows.empty()) {
        EXPECT_EQ(TreeView_GetLastVisible(tree_), rows.back());
      }
      const auto top = std::find(rows.begin(), rows.end(), TreeView_GetFirstVisible(tree_));
      ASSERT_TRUE(rows.empty() || top != rows.end());
      const int first = static_cast<int>(top - rows.begin());
      for (size_t r = 0; r < rows.size(); ++r) {
        const int y = (static_cast<int>(r) - first) * h;
        RECT box{};
        ASSERT_TRUE(TreeView_GetItemRect(tree_, rows[r], &box, FALSE));
        EXPECT_EQ(box.top, y);
        if (r > 0) {
          EXPECT_EQ(TreeView_GetPrevVisible(tree_, rows[r]), rows[r - 1]);
        }
        if (y >= 0 && y + h <= client().bottom) {
          TVHITTESTINFO ht{};
          ht.pt = POINT{2, y + h / 2};
          EXPECT_EQ(TreeView_HitTest(tree_, &ht), rows[r]);
        }
      }
      ASSERT_EQ(partial, fully_repainted());
    }
  }
}

}  // namespace
