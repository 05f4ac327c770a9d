// The tree-view control through its messages and a simulated user: items
// and their relations, deletion, selection and expansion with their
// notifications, geometry and hit testing, painting, mouse, keyboard,
// focus, dragging, label editing and scrolling.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "commctrl.h"
#include "simulated_user.h"
#include "standin_gdi.h"
#include "standin_win.h"
#include "test_bitmaps.h"
#include "tree_items.h"
#include "windows.h"

namespace {

// One recorded notification. code, from, id and wparam are filled for every kind; the other fields
// only for the codes whose structure host_proc copies them from. Fields a code does not fill keep
// these defaults.
struct Note {
  UINT code = 0;
  UINT action = 0;
  HTREEITEM old_item = nullptr;
  HTREEITEM new_item = nullptr;
  // lParam of itemOld. Deletion notices carry the deleted item there, which is how deletion order
  // is checked.
  LPARAM old_param = 0;
  POINT pt{};
  // itemNew.state for tree-view notices, or the state sent in a TVN_GETDISPINFOW request.
  UINT state = 0;
  UINT mask = 0;
  // True when a label-edit notice carried no text. The tests use it to check that a cancelled edit
  // ends with null text.
  bool null_text = false;
  std::wstring text;
  WORD key = 0;
  HWND from = nullptr;
  UINT_PTR id = 0;
  // WM_NOTIFY's wParam. The focus test expects it to equal the control id 42.
  WPARAM wparam = 0;
};

// Shared by host_proc and the tests: the tree whose notices are kept, the recorded notes, and the
// value host_proc returns for each kind of notification. SetUp resets it to these defaults before
// each test.
struct Host {
  HWND tree = nullptr;
  std::vector<Note> notes;
  LRESULT veto_selchanging = 0;
  LRESULT veto_expanding = 0;
  LRESULT click_result = 0;
  LRESULT dblclk_result = 0;
  LRESULT rclick_result = 0;
  // Returned from TVN_BEGINLABELEDITW: nonzero makes TreeView_EditLabel return null with no edit
  // control.
  LRESULT refuse_edit = 0;
  // Returned from TVN_ENDLABELEDITW: TRUE keeps the edited text and FALSE leaves the old label.
  LRESULT keep_edit = TRUE;
  // Written into every image and selected-image field a TVN_GETDISPINFOW request asks for.
  // Changing it changes the next answer, because the tree does not store the answer.
  int answer_image = 7;
  bool clear_expanded = false;  // the dispinfo answer hides the open state
  // Counts WM_CONTEXTMENU messages that reach the host window.
  int context_menus = 0;
  // The edit control the tree reported while TVN_BEGINLABELEDITW was being handled, so a test can
  // check that the edit exists before the parent answers.
  HWND edit_seen_in_begin = nullptr;
  bool focus_notes = false;                  // record NM_SETFOCUS/NM_KILLFOCUS too, whoever sends them
  std::function<void(HTREEITEM)> on_delete;  // runs inside TVN_DELETEITEMW, after it was recorded
};
// Global because host_proc is a plain window procedure with no way to reach the fixture.
Host g_host;

bool is_focus_note(UINT code) {
  return code == NM_SETFOCUS || code == NM_KILLFOCUS;
}

bool interesting(UINT code) {
  // NM_CUSTOMDRAW is never recorded. Focus notices are recorded only while focus_notes is set.
  return code != NM_CUSTOMDRAW && (g_host.focus_notes || !is_focus_note(code));
}

// Records the notifications the tests care about and answers them from g_host. Tree-view
// structures are copied into a Note before any callback runs, and the return value decides vetoes,
// edits and whether a click is handled.
LRESULT CALLBACK host_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_CONTEXTMENU) {
    ++g_host.context_menus;
    // Counted and swallowed: returning 0 here keeps it from DefWindowProcW.
    return 0;
  }
  if (msg != WM_NOTIFY) return DefWindowProcW(hwnd, msg, wp, lp);
  const auto* hdr = reinterpret_cast<const NMHDR*>(lp);
  if (!interesting(hdr->code)) return 0;
  // Notices from any other window are dropped, except focus notices, which are kept whatever their
  // sender and whose sender the focus test then checks.
  if (hdr->hwndFrom != g_host.tree && !is_focus_note(hdr->code)) return 0;
  Note n;
  n.code = hdr->code;
  n.from = hdr->hwndFrom;
  n.id = hdr->idFrom;
  n.wparam = wp;
  switch (hdr->code) {
    case TVN_SELCHANGINGW:
    case TVN_SELCHANGEDW:
    case TVN_ITEMEXPANDINGW:
    case TVN_ITEMEXPANDEDW:
    case TVN_DELETEITEMW:
    case TVN_BEGINDRAGW:
    case TVN_BEGINRDRAGW: {
      const auto* nm = reinterpret_cast<const NMTREEVIEWW*>(lp);
      n.action = nm->action;
      n.old_item = nm->itemOld.hItem;
      n.old_param = nm->itemOld.lParam;
      n.new_item = nm->itemNew.hItem;
      n.state = nm->itemNew.state;
      n.pt = nm->ptDrag;
      // Pushed before on_delete runs, so the callback sees this notice already at the back of
      // notes. The callback may call the tree again while the tree is still inside its own
      // deletion.
      g_host.notes.push_back(n);
      if (hdr->code == TVN_DELETEITEMW && g_host.on_delete) g_host.on_delete(n.old_item);
      // A nonzero answer to TVN_SELCHANGINGW or TVN_ITEMEXPANDINGW vetoes the change.
      if (hdr->code == TVN_SELCHANGINGW) return g_host.veto_selchanging;
      if (hdr->code == TVN_ITEMEXPANDINGW) return g_host.veto_expanding;
      return 0;
    }
    case TVN_GETDISPINFOW: {
      // Answers only the fields the request's mask names. Children are always reported as 1, and
      // with clear_expanded the open bit is removed from the state sent back.
      auto* nm = reinterpret_cast<NMTVDISPINFOW*>(lp);
      n.new_item = nm->item.hItem;
      n.mask = nm->item.mask;
      n.state = nm->item.state;
      g_host.notes.push_back(n);
      if (nm->item.mask & TVIF_IMAGE) nm->item.iImage = g_host.answer_image;
      if (nm->item.mask & TVIF_SELECTEDIMAGE) nm->item.iSelectedImage = g_host.answer_image;
      if (nm->item.mask & TVIF_CHILDREN) nm->item.cChildren = 1;
      if (g_host.clear_expanded) nm->item.state &= ~static_cast<UINT>(TVIS_EXPANDED);
      return 0;
    }
    case TVN_BEGINLABELEDITW:
    case TVN_ENDLABELEDITW: {
      const auto* nm = reinterpret_cast<const NMTVDISPINFOW*>(lp);
      n.new_item = nm->item.hItem;
      // A null pszText is recorded separately, because std::wstring cannot be built from a null
      // pointer.
      n.null_text = nm->item.pszText == nullptr;
      if (nm->item.pszText) n.text = nm->item.pszText;
      g_host.notes.push_back(n);
      if (hdr->code == TVN_BEGINLABELEDITW) {
        // Asks the tree for its edit control while still inside the begin notice.
        g_host.edit_seen_in_begin =
            reinterpret_cast<HWND>(SendMessageW(g_host.tree, TVM_GETEDITCONTROL, 0, 0));
        return g_host.refuse_edit;
      }
      return g_host.keep_edit;
    }
    case TVN_KEYDOWN:
      // Only the virtual key is kept, so keyboard tests can tell which key the tree reported.
      n.key = reinterpret_cast<const NMTVKEYDOWN*>(lp)->wVKey;
      g_host.notes.push_back(n);
      return 0;
    default:
      g_host.notes.push_back(n);
      // NM_CLICK, NM_DBLCLK and NM_RCLICK answer with the configured result. Nonzero means the
      // parent handled it, and the tests show the tree then skips its default action.
      if (hdr->code == NM_CLICK) return g_host.click_result;
      if (hdr->code == NM_DBLCLK) return g_host.dblclk_result;
      if (hdr->code == NM_RCLICK) return g_host.rclick_result;
      return 0;
  }
}

// Gives each test a visible popup host with host_proc as its window procedure, plus helpers that
// read items, geometry, hit tests and screen pixels in the tree's client coordinates.
class TreeViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    standin::reset_desktop();
    // g_host lives across tests, so it is reset here before any window can send it a notice.
    g_host = Host{};
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = host_proc;
    wc.lpszClassName = L"TreeViewTestHost";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    RegisterClassExW(&wc);
    // A 400 by 300 popup at 50,40. Trees are placed inside it in client coordinates, and screen()
    // converts their points for the simulated user.
    host_ = CreateWindowExW(0, L"TreeViewTestHost", L"host", WS_POPUP | WS_VISIBLE, 50, 40, 400, 300, nullptr,
                            nullptr, nullptr, nullptr);
    ASSERT_NE(host_, nullptr);
  }
  void TearDown() override { standin::reset_desktop(); }

  HWND create(DWORD style, int width = 240, int height = 160) {
    // The control id 42 is passed as the HMENU, and the focus test checks that it comes back in
    // NMHDR.idFrom.
    tree_ = CreateWindowExW(0, WC_TREEVIEWW, L"", WS_CHILD | WS_VISIBLE | style, 0, 0, width, height, host_,
                            reinterpret_cast<HMENU>(static_cast<UINT_PTR>(42)), nullptr, nullptr);
    // Points host_proc at the new tree. A second create in the same test replaces it, and only
    // then are the new tree's notices recorded.
    g_host.tree = tree_;
    return tree_;
  }
  HTREEITEM insert(HTREEITEM parent, const wchar_t* text, HTREEITEM after = TVI_LAST, LPARAM param = 0) {
    return tree_items::insert(tree_, parent, text, after, param);
  }
  std::wstring text(HTREEITEM item) { return tree_items::text(tree_, item); }
  std::wstring children_of(HTREEITEM parent) { return tree_items::children_of(tree_, parent); }
  std::wstring visible_walk() {
    std::wstring s;
    // Follows TreeView_GetNextVisible from the root. Labels are joined with a trailing space each,
    // and children of closed items are left out.
    for (HTREEITEM c = TreeView_GetRoot(tree_); c; c = TreeView_GetNextVisible(tree_, c)) s += text(c) + L" ";
    return s;
  }
  RECT rect(HTREEITEM item, bool text_only) {
    RECT r{};
    // Fails the test when the item has no rectangle. Tests that expect no rectangle, such as for a
    // hidden item, call TreeView_GetItemRect directly.
    EXPECT_TRUE(TreeView_GetItemRect(tree_, item, &r, text_only));
    return r;
  }
  // x and y are in the tree's client coordinates. The returned flags name the part of the row, and
  // item receives the hit item, or null.
  UINT hit_flags(int x, int y, HTREEITEM* item = nullptr) {
    TVHITTESTINFO ht{};
    ht.pt = POINT{x, y};
    HTREEITEM h = TreeView_HitTest(tree_, &ht);
    if (item) *item = h;
    return ht.flags;
  }
  POINT screen(int x, int y) { return tree_items::screen(tree_, x, y); }
  POINT label_point(HTREEITEM item) {
    // The centre of the label's text rectangle, in screen coordinates, for the simulated user's
    // clicks.
    RECT r = rect(item, true);
    return screen((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  std::vector<UINT> codes() {
    std::vector<UINT> v;
    // TVN_GETDISPINFOW is left out, so exact sequences do not depend on how many callback queries
    // painting or item reads make.
    for (const Note& n : g_host.notes)
      if (n.code != TVN_GETDISPINFOW) v.push_back(n.code);
    return v;
  }
  HIMAGELIST image_list(int cx, int count) {
    // Square cx by cx images. ImageList_SetImageCount then makes count blank entries, enough to
    // give the row an image slot of that width.
    HIMAGELIST list = ImageList_Create(cx, cx, ILC_COLOR32, count, 1);
    ImageList_SetImageCount(list, static_cast<UINT>(count));
    return list;
  }
  // Square images of `cx` pixels, one solid colour each.
  HIMAGELIST solid_list(int cx, const std::vector<COLORREF>& colours, UINT flags = 0) {
    int n = static_cast<int>(colours.size());
    HIMAGELIST list = ImageList_Create(cx, cx, ILC_COLOR32 | flags, n, 1);
    // One strip cx * n pixels wide in which column x takes colour x / cx. For cx = 12 and three
    // colours, columns 0 to 11 get the first colour, 12 to 23 the second and 24 to 35 the third.
    // ImageList_Add then cuts the strip into n images.
    HBITMAP strip = make_bitmap(cx * n, cx, [&](int x, int) { return colours[static_cast<size_t>(x / cx)]; });
    ImageList_Add(list, strip, nullptr);
    DeleteObject(strip);
    return list;
  }
  DWORD pixel(int x, int y) {
    // Reads the desktop pixel under a point given in tree client coordinates.
    POINT p = screen(x, y);
    return standin::screen_pixel(p.x, p.y);
  }

  HWND host_ = nullptr;
  HWND tree_ = nullptr;
  standin::SimulatedUser user_;
};

// ------------------------------------------------------------ items
TEST_F(TreeViewTest, InsertionHonoursFirstLastAfterAndSortedPlaces) {
  // The expectations show TVI_FIRST, an item handle as insert-after, and TVI_LAST placing the
  // roots a, b, c, z.
  create(0);
  HTREEITEM b = insert(TVI_ROOT, L"b");
  insert(TVI_ROOT, L"a", TVI_FIRST);
  insert(TVI_ROOT, L"c", b);
  insert(TVI_ROOT, L"z");
  EXPECT_EQ(children_of(nullptr), L"a b c z ");
  HTREEITEM p = insert(TVI_ROOT, L"p");
  // TVI_SORT places each child among those already there by label, whatever the order of
  // insertion.
  for (const wchar_t* s : {L"delta", L"Alpha", L"charlie", L"bravo"}) insert(p, s, TVI_SORT);
  EXPECT_EQ(children_of(p), L"Alpha bravo charlie delta ");
  // Nine items: the five roots a, b, c, z and p, plus p's four children.
  EXPECT_EQ(TreeView_GetCount(tree_), 9u);
  TVINSERTSTRUCTW bad{};
  bad.hParent = reinterpret_cast<HTREEITEM>(static_cast<uintptr_t>(0x1234567));
  bad.hInsertAfter = TVI_LAST;
  // A parent handle the tree did not give out makes the insertion fail with null.
  EXPECT_EQ(TreeView_InsertItem(tree_, &bad), nullptr);
}

TEST_F(TreeViewTest, SortingChildrenByTextOrByCallback) {
  create(0);
  HTREEITEM p = insert(TVI_ROOT, L"p");
  insert(p, L"c", TVI_LAST, 1);
  insert(p, L"A", TVI_LAST, 3);
  insert(p, L"b", TVI_LAST, 2);
  // FALSE sorts only p's direct children.
  EXPECT_TRUE(TreeView_SortChildren(tree_, p, FALSE));
  EXPECT_EQ(children_of(p), L"A b c ");
  TVSORTCB cb{};
  cb.hParent = p;
  // Orders by lParam, ascending: c (1), b (2), A (3), which gives "c b A ".
  cb.lpfnCompare = [](LPARAM a, LPARAM b, LPARAM) -> int { return static_cast<int>(a - b); };
  EXPECT_TRUE(TreeView_SortChildrenCB(tree_, &cb, FALSE));
  EXPECT_EQ(children_of(p), L"c b A ");
}

TEST_F(TreeViewTest, EveryRelationIsAnswered) {
  create(TVS_HASBUTTONS);
  HTREEITEM a = insert(TVI_ROOT, L"a");
  HTREEITEM a1 = insert(a, L"a1");
  HTREEITEM a2 = insert(a, L"a2");
  HTREEITEM b = insert(TVI_ROOT, L"b");
  HTREEITEM b1 = insert(b, L"b1");
  EXPECT_EQ(TreeView_GetRoot(tree_), a);
  EXPECT_EQ(TreeView_GetChild(tree_, a), a1);
  EXPECT_EQ(TreeView_GetNextSibling(tree_, a1), a2);
  EXPECT_EQ(TreeView_GetPrevSibling(tree_, a2), a1);
  EXPECT_EQ(TreeView_GetPrevSibling(tree_, a1), nullptr);
  EXPECT_EQ(TreeView_GetParent(tree_, a2), a);
  EXPECT_EQ(TreeView_GetParent(tree_, a), nullptr);
  // Collapsed children are not part of the visible order.
  EXPECT_EQ(visible_walk(), L"a b ");
  EXPECT_EQ(TreeView_GetLastVisible(tree_), b);
  EXPECT_EQ(TreeView_GetNextVisible(tree_, a1), nullptr);
  TreeView_Expand(tree_, a, TVE_EXPAND);
  EXPECT_EQ(visible_walk(), L"a a1 a2 b ");
  EXPECT_EQ(TreeView_GetPrevVisible(tree_, b), a2);
  TreeView_Expand(tree_, b, TVE_EXPAND);
  EXPECT_EQ(TreeView_GetLastVisible(tree_), b1);
  EXPECT_EQ(TreeView_GetFirstVisible(tree_), a);
  // Inserting items selects none of them.
  EXPECT_EQ(TreeView_GetSelection(tree_), nullptr);
  TreeView_SelectDropTarget(tree_, a2);
  EXPECT_EQ(TreeView_GetDropHilight(tree_), a2);
  EXPECT_EQ(TreeView_GetItemState(tree_, a2, TVIS_DROPHILITED), static_cast<UINT>(TVIS_DROPHILITED));
  TreeView_SelectDropTarget(tree_, nullptr);
  EXPECT_EQ(TreeView_GetItemState(tree_, a2, TVIS_DROPHILITED), 0u);
}

TEST_F(TreeViewTest, GetAndSetByMask) {
  create(0);
  HTREEITEM a = insert(TVI_ROOT, L"alpha", TVI_LAST, 99);
  TVITEMW set{};
  set.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE | TVIF_CHILDREN | TVIF_TEXT;
  set.hItem = a;
  set.iImage = 3;
  set.iSelectedImage = 4;
  set.state = TVIS_BOLD | INDEXTOSTATEIMAGEMASK(2) | INDEXTOOVERLAYMASK(1);
  set.stateMask = TVIS_BOLD | TVIS_STATEIMAGEMASK | TVIS_OVERLAYMASK;
  set.cChildren = 1;
  set.pszText = const_cast<LPWSTR>(L"beta");
  EXPECT_TRUE(TreeView_SetItem(tree_, &set));
  // The buffer holds only 3 characters, and cchTextMax says so, which forces the label to be cut.
  wchar_t buf[3];
  TVITEMW get{};
  get.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE | TVIF_CHILDREN | TVIF_PARAM | TVIF_TEXT;
  get.hItem = a;
  get.stateMask = 0xFFFF;
  get.pszText = buf;
  get.cchTextMax = 3;
  EXPECT_TRUE(TreeView_GetItem(tree_, &get));
  EXPECT_EQ(get.iImage, 3);
  EXPECT_EQ(get.iSelectedImage, 4);
  EXPECT_EQ(get.cChildren, 1);
  EXPECT_EQ(get.lParam, 99);
  // INDEXTOSTATEIMAGEMASK(2) is 2 << 12 = 0x2000 and INDEXTOOVERLAYMASK(1) is 1 << 8 = 0x0100.
  // Together with TVIS_BOLD they are the whole state that was set.
  EXPECT_EQ(get.state, static_cast<UINT>(TVIS_BOLD | 0x2000 | 0x0100));
  EXPECT_EQ(std::wstring(buf), L"be");  // cut to the buffer
  get.stateMask = TVIS_BOLD;            // the whole state comes back whatever the mask names
  TreeView_GetItem(tree_, &get);
  EXPECT_EQ(get.state, static_cast<UINT>(TVIS_BOLD | 0x2000 | 0x0100));
  // Only the masked bits change.
  set.mask = TVIF_STATE;
  set.state = 0;
  set.stateMask = TVIS_BOLD;
  TreeView_SetItem(tree_, &set);
  // Only bold was cleared, so 0x2000 | 0x0100 = 0x2100 remains.
  EXPECT_EQ(TreeView_GetItemState(tree_, a, 0xFFFF), 0x2100u);
}

// Labels of every length, short ones kept inside the item and long ones apart, through renames
// across that boundary, the growth of the item store, sorted insertion and reused slots.
TEST_F(TreeViewTest, LabelsOfEveryLengthSurviveRenamesGrowthAndReuse) {
  create(0);
  // n characters that cycle through seven consecutive values starting at c. For example, label(3,
  // L'a') is "abc" and label(9, L'a') is "abcdefgab".
  auto label = [](size_t n, wchar_t c) {
    std::wstring s;
    for (size_t k = 0; k < n; ++k) s += static_cast<wchar_t>(c + k % 7);
    return s;
  };
  // The lengths cluster around 10 to 13, where the comment above puts the line between labels kept
  // in the item and labels kept apart, and also include empty and long labels.
  const size_t lengths[] = {0, 1, 10, 11, 12, 13, 40, 63};
  std::vector<HTREEITEM> items;
  std::vector<std::wstring> expected;
  // Enough items that the store moves them several times while they are inserted.
  for (int round = 0; round < 300; ++round) {
    for (size_t n : lengths) {
      expected.push_back(label(n, static_cast<wchar_t>(L'a' + round % 13)));
      items.push_back(insert(TVI_ROOT, expected.back().c_str()));
    }
  }
  for (size_t k = 0; k < items.size(); ++k) ASSERT_EQ(text(items[k]), expected[k]) << k;

  // Each of the first items renamed to every length in turn.
  TVITEMW set{};
  set.mask = TVIF_TEXT;
  // The first 64 items each go through all eight lengths, and after every item the next one is
  // checked to still read its original text.
  for (size_t k = 0; k < 64; ++k) {
    for (size_t n : lengths) {
      const std::wstring name = label(n, L'K');
      set.hItem = items[k];
      set.pszText = const_cast<LPWSTR>(name.c_str());
      ASSERT_TRUE(TreeView_SetItem(tree_, &set));
      ASSERT_EQ(text(items[k]), name);
    }
    EXPECT_EQ(text(items[k + 1]), expected[k + 1]);  // the neighbour is untouched
  }

  // Sorted insertion compares the stored labels, short and long alike.
  HTREEITEM parent = insert(TVI_ROOT, L"sorted");
  for (const wchar_t* s : {L"mmmmmmmmmmmmmmmmmmmmmmmmmmmmmm", L"b", L"mmmmmmmmmmm", L"mmmmmmmmmmmm", L"a"})
    insert(parent, s, TVI_SORT);
  // A label that is a prefix of another sorts first, so 11, 12 and then 30 'm's follow a and b.
  EXPECT_EQ(children_of(parent), L"a b mmmmmmmmmmm mmmmmmmmmmmm mmmmmmmmmmmmmmmmmmmmmmmmmmmmmm ");

  // A slot freed by a deletion holds no trace of its label when it is reused.
  for (size_t k = 0; k < std::size(lengths); ++k) TreeView_DeleteItem(tree_, items[k]);
  std::vector<HTREEITEM> reused;
  for (size_t k = 0; k < std::size(lengths); ++k) reused.push_back(insert(TVI_ROOT, k % 2 ? L"" : L"x"));
  for (size_t k = 0; k < reused.size(); ++k) EXPECT_EQ(text(reused[k]), k % 2 ? L"" : L"x");
  // Spot checks every 97th surviving item from index 64 on, after the renames, deletions and
  // reinsertions.
  for (size_t k = 64; k < items.size(); k += 97) EXPECT_EQ(text(items[k]), expected[k]) << k;
}

// Every length a label kept in the item may have, read into buffers of every size around it: the
// characters (those above 127 among them) come back up to the buffer's last place, a null ends them,
// and nothing after the null is written.
TEST_F(TreeViewTest, ShortLabelsFillTheReadersBufferUpToTheNullAndNoFurther) {
  create(0);
  for (size_t n = 0; n <= 26; ++n) {
    std::wstring name;
    // Every third character (k % 3 == 2) is 0xC0 + k, above 127, and the rest are 'a' + k. For n =
    // 3 that is 'a', 'b', 0xC2.
    for (size_t k = 0; k < n; ++k) name += static_cast<wchar_t>(k % 3 == 2 ? 0xC0 + k : L'a' + k);
    HTREEITEM item = insert(TVI_ROOT, name.c_str());
    // Buffer sizes run from 1 to n + 3, so each label is read both cut short and with room to
    // spare.
    for (int room = 1; room <= static_cast<int>(n) + 3; ++room) {
      wchar_t buffer[40];
      std::fill(std::begin(buffer), std::end(buffer), wchar_t{0x7777});
      TVITEMW get{};
      get.mask = TVIF_TEXT;
      get.hItem = item;
      get.pszText = buffer;
      get.cchTextMax = room;
      ASSERT_TRUE(TreeView_GetItem(tree_, &get));
      // Expected characters: min(n, room - 1). For n = 5 and room = 3 that is 2 characters and
      // then the null. room = 1 gives the null alone.
      const size_t shown = std::min(n, static_cast<size_t>(room - 1));
      ASSERT_EQ(std::wstring(buffer, shown), name.substr(0, shown)) << n << " in " << room;
      ASSERT_EQ(buffer[shown], 0) << n << " in " << room;
      // Every place after the null must still hold the 0x7777 fill. The 40-place buffer is larger
      // than the largest room, 29, so places beyond the reported size are checked too.
      for (size_t k = shown + 1; k < std::size(buffer); ++k)
        ASSERT_EQ(buffer[k], wchar_t{0x7777}) << n << " in " << room << " at " << k;
    }
  }
}

// Labels of every width of character, at the lengths where a short label stops being kept in the
// item: each reads back as set, is renamed across the widths, sorts and measures as its characters say.
TEST_F(TreeViewTest, LabelsOfEveryCharacterWidthReadBackAsSet) {
  create(0);
  // One character of each width a label may hold: ASCII, the rest of the first 256 code points, the
  // rest of the first 65,536 (the last of them included), beyond them, and a value no character has.
  const wchar_t kinds[] = {L'q',
                           wchar_t{0xE9},
                           wchar_t{0xFF},
                           wchar_t{0x100},
                           wchar_t{0x416},
                           wchar_t{0xFFFF},
                           static_cast<wchar_t>(0x1F600),
                           static_cast<wchar_t>(-5)};
  const size_t lengths[] = {1, 11, 12, 13, 23, 24, 25, 40};
  // `n` characters, each of them narrow but one of the kind at the middle.
  auto label = [](size_t n, wchar_t kind, wchar_t base) {
    std::wstring s;
    for (size_t k = 0; k < n; ++k) s += static_cast<wchar_t>(base + k % 5);
    s[n / 2] = kind;
    return s;
  };
  std::vector<HTREEITEM> items;
  std::vector<std::wstring> expected;
  // Eight kinds by eight lengths give 64 items, in kind-major order.
  for (wchar_t kind : kinds)
    for (size_t n : lengths) {
      expected.push_back(label(n, kind, L'A'));
      items.push_back(insert(TVI_ROOT, expected.back().c_str()));
    }
  for (size_t k = 0; k < items.size(); ++k) ASSERT_EQ(text(items[k]), expected[k]) << k;

  // Each item renamed to every other width and length in turn, then back.
  TVITEMW set{};
  set.mask = TVIF_TEXT;
  // Every third item is renamed to each kind at lengths 12, 13, 24 and 25 and then to the empty
  // label, and is finally set back to its original text.
  for (size_t k = 0; k < items.size(); k += 3) {
    for (wchar_t kind : kinds)
      for (size_t n : {size_t{12}, size_t{13}, size_t{24}, size_t{25}, size_t{0}}) {
        const std::wstring name = n == 0 ? std::wstring() : label(n, kind, L'a');
        set.hItem = items[k];
        set.pszText = const_cast<LPWSTR>(name.c_str());
        ASSERT_TRUE(TreeView_SetItem(tree_, &set));
        ASSERT_EQ(text(items[k]), name) << k;
      }
    set.pszText = const_cast<LPWSTR>(expected[k].c_str());
    ASSERT_TRUE(TreeView_SetItem(tree_, &set));
  }
  for (size_t k = 0; k < items.size(); ++k) ASSERT_EQ(text(items[k]), expected[k]) << k;

  // A label cut to the reader's buffer is cut where its characters are, whatever their width.
  wchar_t buffer[6] = {};
  TVITEMW get{};
  get.mask = TVIF_TEXT;
  // Index 8 * 4 + 1 = 33 is kinds[4] (0x416) at lengths[1] = 11, with the wide character at index
  // 5. A 6-place buffer takes indices 0 to 4 and the null, so the cut falls just before it.
  get.hItem = items[std::size(lengths) * 4 + 1];  // eleven characters, the middle one wide
  get.pszText = buffer;
  get.cchTextMax = 6;
  ASSERT_TRUE(TreeView_GetItem(tree_, &get));
  EXPECT_EQ(std::wstring(buffer), expected[std::size(lengths) * 4 + 1].substr(0, 5));

  // Sorted insertion compares characters, not how they are kept.
  HTREEITEM parent = insert(TVI_ROOT, L"sorted");
  const std::wstring wide = std::wstring(L"b") + wchar_t{0x416};
  // The five labels go in with TVI_SORT and must come out in character order.
  for (const std::wstring& s :
       {std::wstring(L"c"), wide, std::wstring(30, L'b'), std::wstring(L"b\xE9"), std::wstring(L"a")})
    insert(parent, s.c_str(), TVI_SORT);
  std::wstring order;
  for (HTREEITEM c = TreeView_GetChild(tree_, parent); c; c = TreeView_GetNextSibling(tree_, c))
    order += text(c) + L" ";
  // Second characters decide among the b labels: 'b' (0x62) before 0xE9 before 0x416. Thirty 'b's
  // therefore sort ahead of "b\xE9".
  EXPECT_EQ(order, L"a " + std::wstring(30, L'b') + L" b\xE9 " + wide + L" c ");

  // A wide label's text rectangle is as wide as its characters measure.
  HWND wide_tree = tree_;
  // Three and six copies of the same character. Subtracting the two widths cancels whatever margin
  // the text rectangle adds around the label.
  HTREEITEM a = insert(TVI_ROOT, std::wstring(3, wchar_t{0x416}).c_str());
  HTREEITEM b = insert(TVI_ROOT, std::wstring(6, wchar_t{0x416}).c_str());
  RECT ra = rect(a, true), rb = rect(b, true);
  HDC dc = GetDC(wide_tree);
  // Measures with the tree's own font, restoring the previous font and releasing the DC
  // afterwards.
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(wide_tree, WM_GETFONT, 0, 0)));
  SIZE three{}, six{};
  GetTextExtentPoint32W(dc, std::wstring(3, wchar_t{0x416}).c_str(), 3, &three);
  GetTextExtentPoint32W(dc, std::wstring(6, wchar_t{0x416}).c_str(), 6, &six);
  SelectObject(dc, old);
  ReleaseDC(wide_tree, dc);
  EXPECT_EQ((rb.right - rb.left) - (ra.right - ra.left), six.cx - three.cx);
}

TEST_F(TreeViewTest, DeletionNotifiesChildrenFirstAndInvalidatesHandles) {
  create(0);
  HTREEITEM a = insert(TVI_ROOT, L"a", TVI_LAST, 1);
  HTREEITEM a1 = insert(a, L"a1", TVI_LAST, 11);
  // lParams follow the tree's shape, so the deletion order can be read from them.
  HTREEITEM a11 = insert(a1, L"a11", TVI_LAST, 111);
  HTREEITEM a2 = insert(a, L"a2", TVI_LAST, 12);
  insert(TVI_ROOT, L"b", TVI_LAST, 2);
  g_host.notes.clear();
  EXPECT_TRUE(TreeView_DeleteItem(tree_, a));
  std::vector<LPARAM> order;
  for (const Note& n : g_host.notes) {
    EXPECT_EQ(n.code, static_cast<UINT>(TVN_DELETEITEMW));
    order.push_back(n.old_param);
  }
  // Children are reported before their parent, depth first: a11 (111), then a1 (11), a2 (12) and
  // finally a (1).
  EXPECT_EQ(order, (std::vector<LPARAM>{111, 11, 12, 1}));
  EXPECT_EQ(g_host.notes[0].old_item, a11);
  EXPECT_EQ(TreeView_GetCount(tree_), 1u);
  for (HTREEITEM gone : {a, a1, a11, a2}) EXPECT_EQ(text(gone), L"<invalid>");
  // Deleting through a handle that is already gone fails.
  EXPECT_FALSE(TreeView_DeleteItem(tree_, a));
  // A fresh item never answers to an old handle.
  HTREEITEM fresh = insert(TVI_ROOT, L"c");
  EXPECT_NE(fresh, a);
  EXPECT_NE(fresh, a2);
  EXPECT_EQ(text(a2), L"<invalid>");
  g_host.notes.clear();
  EXPECT_TRUE(TreeView_DeleteAllItems(tree_));
  // Two notices: b and the fresh c are the only items left.
  EXPECT_EQ(g_host.notes.size(), 2u);
  EXPECT_EQ(TreeView_GetCount(tree_), 0u);
}

TEST_F(TreeViewTest, DestroyingTheWindowDeletesEveryItem) {
  create(0);
  HTREEITEM a = insert(TVI_ROOT, L"a");
  insert(a, L"a1");
  insert(TVI_ROOT, L"b");
  g_host.notes.clear();
  DestroyWindow(tree_);
  // One notice for each of the three items, the child a1 included.
  EXPECT_EQ(codes(), (std::vector<UINT>{TVN_DELETEITEMW, TVN_DELETEITEMW, TVN_DELETEITEMW}));
}

TEST_F(TreeViewTest, AParentThatDeletesItemsFromInsideTheNotificationHearsOfEachItemOnce) {
  create(TVS_HASBUTTONS);
  HTREEITEM a = insert(TVI_ROOT, L"a", TVI_LAST, 1);
  HTREEITEM a1 = insert(a, L"a1", TVI_LAST, 11);
  insert(a1, L"a11", TVI_LAST, 111);
  insert(a1, L"a12", TVI_LAST, 112);
  HTREEITEM a2 = insert(a, L"a2", TVI_LAST, 12);
  HTREEITEM b = insert(TVI_ROOT, L"b", TVI_LAST, 2);
  insert(b, L"b1", TVI_LAST, 21);
  TreeView_Expand(tree_, a, TVE_EXPAND);
  TreeView_SelectItem(tree_, a2);
  // Told of a11, the parent deletes a11's grandparent; told of a2, it adds a child to a (going too)
  // and deletes b, which is not part of the deletion under way.
  bool added = false;
  g_host.on_delete = [&](HTREEITEM item) {
    // Acts on the first notice only, that of a11 (size 1), by deleting a, the grandparent of the
    // item whose deletion is under way.
    if (item == g_host.notes.front().old_item && g_host.notes.size() == 1) TreeView_DeleteItem(tree_, a);
    // added keeps this to a single run. The late child is inserted under a, which is already being
    // deleted, and b lies outside that deletion.
    if (item == a2 && !added) {
      added = true;
      insert(a, L"late", TVI_LAST, 13);
      TreeView_DeleteItem(tree_, b);
    }
  };
  g_host.notes.clear();
  EXPECT_TRUE(TreeView_DeleteItem(tree_, a1));
  std::vector<LPARAM> told;
  for (const Note& n : g_host.notes)
    if (n.code == TVN_DELETEITEMW) told.push_back(n.old_param);
  std::vector<LPARAM> sorted = told;
  std::sort(sorted.begin(), sorted.end());
  // Every item, including the late child (13) and b's subtree (2, 21), is reported exactly once
  // despite the reentrant deletions.
  EXPECT_EQ(sorted, (std::vector<LPARAM>{1, 2, 11, 12, 13, 21, 111, 112})) << "every item once";
  EXPECT_EQ(told.front(), 111);
  EXPECT_EQ(TreeView_GetCount(tree_), 0u);
  EXPECT_EQ(TreeView_GetRoot(tree_), nullptr);
  // a2 was selected, and its deletion leaves no selection behind.
  EXPECT_EQ(TreeView_GetSelection(tree_), nullptr);
  // The store is whole: new items come and go as usual.
  g_host.on_delete = nullptr;
  HTREEITEM c = insert(TVI_ROOT, L"c", TVI_LAST, 3);
  HTREEITEM c1 = insert(c, L"c1", TVI_LAST, 31);
  EXPECT_EQ(TreeView_GetCount(tree_), 2u);
  EXPECT_EQ(TreeView_GetChild(tree_, c), c1);
  EXPECT_TRUE(TreeView_DeleteAllItems(tree_));
  EXPECT_EQ(TreeView_GetCount(tree_), 0u);
}

// ------------------------------------------------------------ selection and expansion
TEST_F(TreeViewTest, SelectionNotifiesAndCanBeVetoed) {
  create(0);
  HTREEITEM a = insert(TVI_ROOT, L"a");
  HTREEITEM b = insert(TVI_ROOT, L"b");
  EXPECT_TRUE(TreeView_SelectItem(tree_, a));
  g_host.notes.clear();
  EXPECT_TRUE(TreeView_SelectItem(tree_, b));
  ASSERT_EQ(codes(), (std::vector<UINT>{TVN_SELCHANGINGW, TVN_SELCHANGEDW}));
  EXPECT_EQ(g_host.notes[0].old_item, a);
  EXPECT_EQ(g_host.notes[0].new_item, b);
  // A programmatic selection reports TVC_UNKNOWN as its cause.
  EXPECT_EQ(g_host.notes[0].action, static_cast<UINT>(TVC_UNKNOWN));
  // notes[1] is TVN_SELCHANGEDW, whose new item already carries the selected bit.
  EXPECT_EQ(g_host.notes[1].state & TVIS_SELECTED, static_cast<UINT>(TVIS_SELECTED));
  EXPECT_EQ(TreeView_GetItemState(tree_, a, TVIS_SELECTED), 0u);
  // A nonzero answer to TVN_SELCHANGINGW stops the change: only the asking notice is sent, and the
  // call returns FALSE.
  g_host.veto_selchanging = 1;
  g_host.notes.clear();
  EXPECT_FALSE(TreeView_SelectItem(tree_, a));
  EXPECT_EQ(codes(), (std::vector<UINT>{TVN_SELCHANGINGW}));
  EXPECT_EQ(TreeView_GetSelection(tree_), b);
}

TEST_F(TreeViewTest, ProgrammaticExpansionNotifiesOnlyUntilExpandedOnce) {
  create(TVS_HASBUTTONS);
  HTREEITEM a = insert(TVI_ROOT, L"a");
  insert(a, L"a1");
  HTREEITEM leaf = insert(TVI_ROOT, L"leaf");
  g_host.notes.clear();
  EXPECT_TRUE(TreeView_Expand(tree_, a, TVE_EXPAND));
  ASSERT_EQ(codes(), (std::vector<UINT>{TVN_ITEMEXPANDINGW, TVN_ITEMEXPANDEDW}));
  EXPECT_EQ(g_host.notes[0].action, static_cast<UINT>(TVE_EXPAND));
  // Masked with 0xFF the state is exactly expanded plus expanded-once: nothing else is set on a.
  EXPECT_EQ(TreeView_GetItemState(tree_, a, 0xFF), static_cast<UINT>(TVIS_EXPANDED | TVIS_EXPANDEDONCE));
  EXPECT_TRUE(TreeView_Expand(tree_, a, TVE_EXPAND));  // already open: success
  EXPECT_TRUE(TreeView_Expand(tree_, a, TVE_COLLAPSE));
  // Collapsing an item that is already closed returns FALSE, while expanding one that is already
  // open returns TRUE.
  EXPECT_FALSE(TreeView_Expand(tree_, a, TVE_COLLAPSE));  // already closed
  EXPECT_TRUE(TreeView_Expand(tree_, a, TVE_TOGGLE));
  // notes was not cleared after the first expansion, and it still holds only those two notices:
  // none of the later expands, collapses or the toggle notified.
  EXPECT_EQ(codes().size(), 2u);
  // An item with no children cannot be expanded.
  EXPECT_FALSE(TreeView_Expand(tree_, leaf, TVE_EXPAND));
  // Collapse-reset drops the children and the expanded-once mark.
  g_host.notes.clear();
  TreeView_Expand(tree_, a, TVE_COLLAPSE | TVE_COLLAPSERESET);
  // The reset deletes a1, which gives one deletion notice and no expansion notices.
  EXPECT_EQ(codes(), (std::vector<UINT>{TVN_DELETEITEMW}));
  EXPECT_EQ(TreeView_GetChild(tree_, a), nullptr);
  EXPECT_EQ(TreeView_GetItemState(tree_, a, TVIS_EXPANDEDONCE), 0u);
}

TEST_F(TreeViewTest, ExpansionVetoKeepsTheItemClosed) {
  create(TVS_HASBUTTONS);
  HTREEITEM a = insert(TVI_ROOT, L"a");
  insert(a, L"a1");
  // A nonzero answer to TVN_ITEMEXPANDINGW vetoes the expansion.
  g_host.veto_expanding = 1;
  EXPECT_FALSE(TreeView_Expand(tree_, a, TVE_EXPAND));
  EXPECT_EQ(codes(), (std::vector<UINT>{TVN_ITEMEXPANDINGW}));
  EXPECT_EQ(TreeView_GetItemState(tree_, a, TVIS_EXPANDED), 0u);
}

TEST_F(TreeViewTest, CollapsingOverTheSelectionSelectsTheCollapsedItem) {
  create(TVS_HASBUTTONS);
  HTREEITEM a = insert(TVI_ROOT, L"a");
  HTREEITEM a1 = insert(a, L"a1");
  TreeView_Expand(tree_, a, TVE_EXPAND);
  TreeView_SelectItem(tree_, a1);
  g_host.notes.clear();
  // a1 is selected and becomes hidden, so the selection moves to a, with the usual changing and
  // changed pair.
  TreeView_Expand(tree_, a, TVE_COLLAPSE);
  EXPECT_EQ(TreeView_GetSelection(tree_), a);
  std::vector<UINT> c = codes();
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0], static_cast<UINT>(TVN_SELCHANGINGW));
  EXPECT_EQ(c[1], static_cast<UINT>(TVN_SELCHANGEDW));
}

TEST_F(TreeViewTest, SelectingAHiddenItemOpensItsAncestors) {
  create(TVS_HASBUTTONS);
  HTREEITEM a = insert(TVI_ROOT, L"a");
  HTREEITEM a1 = insert(a, L"a1");
  HTREEITEM a11 = insert(a1, L"a11");
  RECT r;
  // a11 is inside two closed items and so has no rectangle yet.
  EXPECT_FALSE(TreeView_GetItemRect(tree_, a11, &r, FALSE));
  TreeView_SelectItem(tree_, a11);
  EXPECT_EQ(visible_walk(), L"a a1 a11 ");
  EXPECT_TRUE(TreeView_GetItemRect(tree_, a11, &r, FALSE));
}

// ------------------------------------------------------------ geometry
TEST_F(TreeViewTest, RowsFollowTheFontAndIndent) {
  create(TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT);
  HTREEITEM a = insert(TVI_ROOT, L"a");
  HTREEITEM a1 = insert(a, L"a1");
  TreeView_Expand(tree_, a, TVE_EXPAND);
  int h = TreeView_GetItemHeight(tree_);
  EXPECT_GE(h, 16);
  // The default indent is 19 pixels.
  EXPECT_EQ(TreeView_GetIndent(tree_), 19u);
  RECT row = rect(a1, false);
  EXPECT_EQ(row.top, h);
  EXPECT_EQ(row.bottom, 2 * h);
  EXPECT_EQ(row.left, 0);
  EXPECT_EQ(row.right, 240);
  // TVS_LINESATROOT gives root items one indent cell before their label, so a's label starts at 19
  // and a1's at 2 * 19 = 38.
  EXPECT_EQ(rect(a, true).left, 19);
  EXPECT_EQ(rect(a1, true).left, 38);
  TreeView_SetIndent(tree_, 30);
  // After the indent is set to 30, a1's label starts at 2 * 30 = 60.
  EXPECT_EQ(rect(a1, true).left, 60);
  // TVM_SETITEMHEIGHT returns the previous height.
  EXPECT_EQ(TreeView_SetItemHeight(tree_, 24), h);
  EXPECT_EQ(rect(a1, false).top, 24);
  // 160 / 24 is 6 whole rows; a partly shown row is not counted.
  EXPECT_EQ(TreeView_GetVisibleCount(tree_), 160u / 24u);
}

TEST_F(TreeViewTest, HitTestNamesEveryPartOfARow) {
  create(TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT);
  HIMAGELIST normal = image_list(16, 4);
  HIMAGELIST state = image_list(12, 3);
  TreeView_SetImageList(tree_, normal, TVSIL_NORMAL);
  TreeView_SetImageList(tree_, state, TVSIL_STATE);
  HTREEITEM a = insert(TVI_ROOT, L"parent");
  insert(a, L"child");
  TreeView_SetItemState(tree_, a, INDEXTOSTATEIMAGEMASK(1), TVIS_STATEIMAGEMASK);
  int h = TreeView_GetItemHeight(tree_);
  int y = h / 2;
  RECT label = rect(a, true);
  // 19 for the button cell, 12 for the state image and 16 for the image: the label starts at 47.
  EXPECT_EQ(label.left, 19 + 12 + 16);
  HTREEITEM hit = nullptr;
  // x = 9 lies in the button cell, columns 0 to 18.
  EXPECT_EQ(hit_flags(9, y, &hit), static_cast<UINT>(TVHT_ONITEMBUTTON));
  EXPECT_EQ(hit, a);
  // 24 lies in the state image (19 to 30), and 36 in the image (31 to 46).
  EXPECT_EQ(hit_flags(19 + 5, y), static_cast<UINT>(TVHT_ONITEMSTATEICON));
  EXPECT_EQ(hit_flags(19 + 12 + 5, y), static_cast<UINT>(TVHT_ONITEMICON));
  EXPECT_EQ(hit_flags(label.left + 3, y), static_cast<UINT>(TVHT_ONITEMLABEL));
  EXPECT_EQ(hit_flags(label.right + 5, y), static_cast<UINT>(TVHT_ONITEMRIGHT));
  EXPECT_EQ(hit_flags(100, 5 * h, &hit), static_cast<UINT>(TVHT_NOWHERE));
  EXPECT_EQ(hit, nullptr);
  // Points outside the client area report where they lie instead of a part of a row. A point both
  // to the right and above reports both flags.
  EXPECT_EQ(hit_flags(10, -3), static_cast<UINT>(TVHT_ABOVE));
  EXPECT_EQ(hit_flags(10, 500), static_cast<UINT>(TVHT_BELOW));
  EXPECT_EQ(hit_flags(-4, 5), static_cast<UINT>(TVHT_TOLEFT));
  EXPECT_EQ(hit_flags(900, -1), static_cast<UINT>(TVHT_TORIGHT | TVHT_ABOVE));
  // A childless item shows no button: its cell is indent.
  TreeView_Expand(tree_, a, TVE_EXPAND);
  EXPECT_EQ(hit_flags(9, h + h / 2), static_cast<UINT>(TVHT_ONITEMINDENT));
  EXPECT_EQ(hit_flags(19 + 9, h + h / 2), static_cast<UINT>(TVHT_ONITEMINDENT));
  // The child has state image index 0, so it has no state image and its image starts right at 38.
  EXPECT_EQ(hit_flags(38 + 3, h + h / 2), static_cast<UINT>(TVHT_ONITEMICON));  // no state image
  ImageList_Destroy(normal);
  ImageList_Destroy(state);
}

// ------------------------------------------------------------ painting
TEST_F(TreeViewTest, PaintingAsksForCallbackImagesWithTheItemState) {
  create(TVS_HASBUTTONS | TVS_LINESATROOT);
  HIMAGELIST normal = image_list(16, 8);
  TreeView_SetImageList(tree_, normal, TVSIL_NORMAL);
  TVINSERTSTRUCTW is{};
  is.hParent = TVI_ROOT;
  is.hInsertAfter = TVI_LAST;
  is.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  is.item.pszText = const_cast<LPWSTR>(L"called back");
  // I_IMAGECALLBACK makes the tree ask the parent for both images each time it needs them.
  is.item.iImage = I_IMAGECALLBACK;
  is.item.iSelectedImage = I_IMAGECALLBACK;
  HTREEITEM a = TreeView_InsertItem(tree_, &is);
  insert(a, L"child");
  TreeView_Expand(tree_, a, TVE_EXPAND);
  TreeView_SelectItem(tree_, a);
  g_host.notes.clear();
  InvalidateRect(tree_, nullptr, TRUE);
  UpdateWindow(tree_);
  const Note* asked = nullptr;
  // Keeps the last request made for a, so the state checked is the one sent during this paint.
  for (const Note& n : g_host.notes)
    if (n.code == TVN_GETDISPINFOW && n.new_item == a) asked = &n;
  ASSERT_NE(asked, nullptr);
  // The request names exactly the two image fields and nothing else.
  EXPECT_EQ(asked->mask, static_cast<UINT>(TVIF_IMAGE | TVIF_SELECTEDIMAGE));
  EXPECT_EQ(asked->state & (TVIS_SELECTED | TVIS_EXPANDED), static_cast<UINT>(TVIS_SELECTED | TVIS_EXPANDED));
  // The item keeps asking: the answer is not stored.
  TVITEMW get{};
  get.mask = TVIF_IMAGE;
  get.hItem = a;
  // A new answer is given on the very next read, which shows that the earlier answer was not
  // stored.
  g_host.answer_image = 5;
  TreeView_GetItem(tree_, &get);
  EXPECT_EQ(get.iImage, 5);
  ImageList_Destroy(normal);
}

TEST_F(TreeViewTest, PaintedButtonFollowsTheStateTheParentAnswers) {
  create(TVS_HASBUTTONS | TVS_LINESATROOT);
  TVINSERTSTRUCTW is{};
  is.hParent = TVI_ROOT;
  is.hInsertAfter = TVI_LAST;
  is.item.mask = TVIF_TEXT | TVIF_CHILDREN;
  is.item.pszText = const_cast<LPWSTR>(L"open");
  // I_CHILDRENCALLBACK makes the tree ask the parent about children while painting, and
  // host_proc's answer may then strip the open bit.
  is.item.cChildren = I_CHILDRENCALLBACK;
  HTREEITEM a = TreeView_InsertItem(tree_, &is);
  insert(a, L"child");
  TreeView_Expand(tree_, a, TVE_EXPAND);
  int h = TreeView_GetItemHeight(tree_);
  POINT centre = screen(9, h / 2);
  // Samples two pixels above the button's centre, where only a plus sign's vertical stroke would
  // leave ink.
  auto plus_stroke = [&] { return standin::screen_pixel(centre.x, centre.y - 2); };
  UpdateWindow(tree_);
  DWORD ink = dib(GetSysColor(COLOR_WINDOWTEXT));
  EXPECT_NE(plus_stroke(), ink);  // open: a minus sign only
  // From now on every dispinfo answer removes TVIS_EXPANDED, although a really is expanded.
  g_host.clear_expanded = true;
  InvalidateRect(tree_, nullptr, TRUE);
  UpdateWindow(tree_);
  EXPECT_EQ(plus_stroke(), ink);  // drawn closed, as answered
  EXPECT_EQ(standin::screen_pixel(centre.x, centre.y), ink);
}

TEST_F(TreeViewTest, SelectionHighlightDependsOnFocusAndStyle) {
  create(TVS_HASLINES | TVS_LINESATROOT);
  // A wide label, so a pixel just inside its text rectangle lies on the highlight.
  HTREEITEM a = insert(TVI_ROOT, L"WWWW");
  HTREEITEM b = insert(TVI_ROOT, L"b");
  TreeView_SelectItem(tree_, a);
  SetFocus(tree_);
  UpdateWindow(tree_);
  RECT r = rect(a, true);
  POINT p = screen(r.left + 1, r.top + 2);
  EXPECT_EQ(standin::screen_pixel(p.x, p.y), dib(GetSysColor(COLOR_HIGHLIGHT)));
  SetFocus(host_);
  UpdateWindow(tree_);
  // Without the focus and without TVS_SHOWSELALWAYS, the selection is drawn like the background.
  EXPECT_EQ(standin::screen_pixel(p.x, p.y), dib(GetSysColor(COLOR_WINDOW)));
  SetWindowLongPtrW(tree_, GWL_STYLE, GetWindowLongPtrW(tree_, GWL_STYLE) | TVS_SHOWSELALWAYS);
  InvalidateRect(tree_, nullptr, TRUE);
  UpdateWindow(tree_);
  // TVS_SHOWSELALWAYS keeps an unfocused selection visible, drawn in the button face colour.
  EXPECT_EQ(standin::screen_pixel(p.x, p.y), dib(GetSysColor(COLOR_BTNFACE)));
  // A dotted line joins the two root items through the first cell's centre.
  int h = TreeView_GetItemHeight(tree_);
  int dots = 0;
  // Scans column 9 from the middle of row 0 to the middle of row 1 and counts gray-text pixels. A
  // dotted line marks about every other pixel, hence at least h / 2 - 1: for h = 16, 7 of 16
  // pixels.
  for (int y = h / 2; y < h + h / 2; ++y) {
    POINT q = screen(9, y);
    dots += standin::screen_pixel(q.x, q.y) == dib(GetSysColor(COLOR_GRAYTEXT));
  }
  EXPECT_GE(dots, h / 2 - 1);
  (void)b;
}

TEST_F(TreeViewTest, StateImagesAndOverlaysArePaintedWithTheImage) {
  create(0);
  const COLORREF red = RGB(255, 0, 0), green = RGB(0, 160, 0), blue = RGB(0, 0, 255);
  const COLORREF yellow = RGB(255, 255, 0), magenta = RGB(255, 0, 255);
  // State images of 12 pixels (the first one is never shown), images of 16: blue, and an overlay
  // that is yellow in its lower right quarter and clear elsewhere.
  HIMAGELIST state = solid_list(12, {RGB(128, 128, 128), red, green});
  HIMAGELIST normal = solid_list(16, {blue}, ILC_MASK);
  HBITMAP over = make_bitmap(16, 16, [&](int x, int y) { return x >= 8 && y >= 8 ? yellow : magenta; });
  ImageList_AddMasked(normal, over, magenta);
  DeleteObject(over);
  // Makes image 1, the masked yellow quarter, overlay number 1.
  ASSERT_TRUE(ImageList_SetOverlayImage(normal, 1, 1));
  TreeView_SetImageList(tree_, normal, TVSIL_NORMAL);
  TreeView_SetImageList(tree_, state, TVSIL_STATE);
  // The rows run plain, second, first, marked, from top to bottom.
  insert(TVI_ROOT, L"plain");
  HTREEITEM second = insert(TVI_ROOT, L"second");
  HTREEITEM first = insert(TVI_ROOT, L"first");
  HTREEITEM marked = insert(TVI_ROOT, L"marked");
  // State index 2 is green and index 1 is red, entries of the list that starts with gray.
  TreeView_SetItemState(tree_, second, INDEXTOSTATEIMAGEMASK(2), TVIS_STATEIMAGEMASK);
  TreeView_SetItemState(tree_, first, INDEXTOSTATEIMAGEMASK(1), TVIS_STATEIMAGEMASK);
  TreeView_SetItemState(tree_, marked, INDEXTOOVERLAYMASK(1), TVIS_OVERLAYMASK);
  UpdateWindow(tree_);
  const int h = TreeView_GetItemHeight(tree_);
  ASSERT_EQ(h, 16);
  // Without a state image the image starts the row, with no overlay on it.
  EXPECT_EQ(pixel(1, 2), dib(blue));
  EXPECT_EQ(pixel(12, 12), dib(blue));
  // The state image comes first and the image follows it.
  EXPECT_EQ(pixel(0, h + 8), dib(green));
  EXPECT_EQ(pixel(11, h + 8), dib(green));
  EXPECT_EQ(pixel(12, h + 8), dib(blue));
  EXPECT_EQ(pixel(27, h + 8), dib(blue));
  EXPECT_EQ(pixel(6, 2 * h + 8), dib(red));
  EXPECT_EQ(pixel(12, 2 * h + 8), dib(blue));
  // The overlay covers the image where it is opaque and lets it show elsewhere.
  EXPECT_EQ(pixel(13, 3 * h + 13), dib(yellow));
  EXPECT_EQ(pixel(8, 3 * h + 8), dib(yellow));
  EXPECT_EQ(pixel(7, 3 * h + 13), dib(blue));
  EXPECT_EQ(pixel(13, 3 * h + 7), dib(blue));
  ImageList_Destroy(normal);
  ImageList_Destroy(state);
}

TEST_F(TreeViewTest, DropTargetIsHighlightedInsteadOfTheSelection) {
  create(0);
  HTREEITEM a = insert(TVI_ROOT, L"WWWW");
  HTREEITEM b = insert(TVI_ROOT, L"WWWW");
  TreeView_SelectItem(tree_, a);
  SetFocus(tree_);
  UpdateWindow(tree_);
  auto inside = [&](HTREEITEM item) {
    RECT r = rect(item, true);
    return pixel(r.left + 1, r.top + 2);
  };
  const DWORD highlight = dib(GetSysColor(COLOR_HIGHLIGHT));
  const DWORD window = dib(GetSysColor(COLOR_WINDOW));
  ASSERT_EQ(inside(a), highlight);
  ASSERT_EQ(inside(b), window);
  // The drop target takes the highlight, and the selected a is drawn plain while a drop target
  // exists.
  TreeView_SelectDropTarget(tree_, b);
  UpdateWindow(tree_);
  EXPECT_EQ(inside(b), highlight);
  EXPECT_EQ(inside(a), window);
  SetFocus(host_);  // a drop target shows without the focus too
  InvalidateRect(tree_, nullptr, TRUE);
  UpdateWindow(tree_);
  EXPECT_EQ(inside(b), highlight);
  SetFocus(tree_);
  // Clearing the drop target gives the highlight back to the selection.
  TreeView_SelectDropTarget(tree_, nullptr);
  UpdateWindow(tree_);
  EXPECT_EQ(inside(b), window);
  EXPECT_EQ(inside(a), highlight);
}

TEST_F(TreeViewTest, NothingIsPaintedWhileRedrawIsOff) {
  create(0);
  insert(TVI_ROOT, L"a");
  UpdateWindow(tree_);
  const int h = TreeView_GetItemHeight(tree_);
  const DWORD window = dib(GetSysColor(COLOR_WINDOW));
  const DWORD red = dib(RGB(255, 0, 0));
  // A point below the single row, which shows the background colour.
  ASSERT_EQ(pixel(200, 140), window);
  SendMessageW(tree_, WM_SETREDRAW, FALSE, 0);
  // The colour change, the insertion and the selection are all made while redraw is off.
  TreeView_SetBkColor(tree_, RGB(255, 0, 0));
  HTREEITEM b = insert(TVI_ROOT, L"b item");
  TreeView_SelectItem(tree_, b);
  RECT update{};
  // No update region builds up while redraw is off.
  EXPECT_FALSE(GetUpdateRect(tree_, &update, FALSE));
  UpdateWindow(tree_);
  user_.pump_until_idle();
  EXPECT_EQ(pixel(200, 140), window);
  RECT label = rect(b, true);
  EXPECT_EQ(label.top, h);
  auto ink = [&] {
    int n = 0;
    for (int y = label.top; y < label.bottom; ++y)
      for (int x = label.left; x < label.right; ++x) n += pixel(x, y) != window && pixel(x, y) != red;
    return n;
  };
  EXPECT_EQ(ink(), 0);
  // Turning it back on paints everything that changed meanwhile.
  SendMessageW(tree_, WM_SETREDRAW, TRUE, 0);
  // Turning redraw back on invalidates, so the one paint below shows the red background and b's
  // label.
  EXPECT_TRUE(GetUpdateRect(tree_, &update, FALSE));
  UpdateWindow(tree_);
  EXPECT_EQ(pixel(200, 140), red);
  EXPECT_GT(ink(), 0);
}

// ------------------------------------------------------------ mouse
TEST_F(TreeViewTest, ClickNotifiesThenSelectsByMouse) {
  create(TVS_HASBUTTONS | TVS_LINESATROOT);
  HTREEITEM a = insert(TVI_ROOT, L"a");
  HTREEITEM b = insert(TVI_ROOT, L"b");
  insert(a, L"a1");
  user_.pump_until_idle();
  g_host.notes.clear();
  user_.click(label_point(b));
  user_.pump_until_idle();
  EXPECT_EQ(GetFocus(), tree_);
  ASSERT_EQ(codes(), (std::vector<UINT>{NM_CLICK, TVN_SELCHANGINGW, TVN_SELCHANGEDW}));
  // The selection notices of a click report TVC_BYMOUSE as their cause.
  EXPECT_EQ(g_host.notes.back().action, static_cast<UINT>(TVC_BYMOUSE));
  EXPECT_EQ(TreeView_GetSelection(tree_), b);
  // A press on the button opens the item without selecting it.
  g_host.notes.clear();
  int h = TreeView_GetItemHeight(tree_);
  user_.wait(1000);
  // Column 9 of row 0 is a's button, because TVS_LINESATROOT gives root items a button cell.
  user_.click(screen(9, h / 2));
  user_.pump_until_idle();
  EXPECT_EQ(TreeView_GetItemState(tree_, a, TVIS_EXPANDED), static_cast<UINT>(TVIS_EXPANDED));
  EXPECT_EQ(TreeView_GetSelection(tree_), b);
  // A parent that answers the click keeps the selection where it is.
  g_host.click_result = 1;
  user_.wait(1000);
  user_.click(label_point(a));
  user_.pump_until_idle();
  EXPECT_EQ(TreeView_GetSelection(tree_), b);
}

TEST_F(TreeViewTest, DoubleClickTogglesUnlessTheParentHandlesIt) {
  create(TVS_HASBUTTONS | TVS_LINESATROOT);
  HTREEITEM a = insert(TVI_ROOT, L"a");
  insert(a, L"a1");
  user_.pump_until_idle();
  g_host.notes.clear();
  user_.double_click(label_point(a));
  user_.pump_until_idle();
  std::vector<UINT> c = codes();
  auto dbl = std::find(c.begin(), c.end(), static_cast<UINT>(NM_DBLCLK));
  ASSERT_NE(dbl, c.end());
  // An expansion of a follows the double-click notice, so the double click toggled a open.
  ASSERT_NE(std::find(dbl, c.end(), static_cast<UINT>(TVN_ITEMEXPANDINGW)), c.end());
  EXPECT_EQ(TreeView_GetItemState(tree_, a, TVIS_EXPANDED), static_cast<UINT>(TVIS_EXPANDED));
  // Handled by the parent, the second double click leaves a open where the default toggle would
  // have closed it.
  g_host.dblclk_result = 1;
  user_.wait(1000);
  user_.double_click(label_point(a));
  user_.pump_until_idle();
  EXPECT_EQ(TreeView_GetItemState(tree_, a, TVIS_EXPANDED), static_cast<UINT>(TVIS_EXPANDED));
}

TEST_F(TreeViewTest, RightClickAsksTheParentThenRaisesAContextMenu) {
  create(0);
  HTREEITEM a = insert(TVI_ROOT, L"a");
  user_.pump_until_idle();
  g_host.notes.clear();
  user_.right_click(label_point(a));
  user_.pump_until_idle();
  EXPECT_EQ(codes(), (std::vector<UINT>{NM_RCLICK}));
  // The unhandled NM_RCLICK is followed by one WM_CONTEXTMENU at the host.
  EXPECT_EQ(g_host.context_menus, 1);
  // A nonzero NM_RCLICK answer means no context menu: the count stays 1.
  g_host.rclick_result = 1;
  user_.wait(1000);
  user_.right_click(label_point(a));
  user_.pump_until_idle();
  EXPECT_EQ(g_host.context_menus, 1);
}

TEST_F(TreeViewTest, DragStartsOnlyPastTheDragDistance) {
  create(0);
  HTREEITEM a = insert(TVI_ROOT, L"stays put");
  HTREEITEM b = insert(TVI_ROOT, L"draggable");
  user_.pump_until_idle();
  POINT from = label_point(a);
  int small = GetSystemMetrics(SM_CXDRAG);
  g_host.notes.clear();
  // Moves exactly SM_CXDRAG pixels in two steps. That is not past the drag distance, so the press
  // ends as a click that selects a.
  user_.drag(from, POINT{from.x + small, from.y}, 2);
  user_.pump_until_idle();
  std::vector<UINT> c = codes();
  EXPECT_EQ(std::count(c.begin(), c.end(), static_cast<UINT>(TVN_BEGINDRAGW)), 0);
  EXPECT_EQ(TreeView_GetSelection(tree_), a);  // it was only a click
  user_.wait(1000);
  from = label_point(b);
  g_host.notes.clear();
  // 3 * SM_CXDRAG + 10 across and 20 down, in four steps, goes past the distance.
  user_.drag(from, POINT{from.x + 3 * small + 10, from.y + 20}, 4);
  user_.pump_until_idle();
  const Note* drag = nullptr;
  for (const Note& n : g_host.notes)
    if (n.code == TVN_BEGINDRAGW) drag = &n;
  ASSERT_NE(drag, nullptr);
  EXPECT_EQ(drag->new_item, b);
  POINT client = from;
  ScreenToClient(tree_, &client);
  // ptDrag is the press point, in the tree's client coordinates, not where the drag distance was
  // passed.
  EXPECT_EQ(drag->pt.x, client.x);
  EXPECT_EQ(drag->pt.y, client.y);
  EXPECT_EQ(TreeView_GetSelection(tree_), a);  // a drag does not select
  c = codes();
  EXPECT_EQ(std::count(c.begin(), c.end(), static_cast<UINT>(NM_CLICK)), 0);
}

TEST_F(TreeViewTest, NoDragWithDragAndDropDisabled) {
  // TVS_DISABLEDRAGDROP: the same movement produces no TVN_BEGINDRAGW.
  create(TVS_DISABLEDRAGDROP);
  HTREEITEM a = insert(TVI_ROOT, L"draggable");
  user_.pump_until_idle();
  POINT from = label_point(a);
  user_.drag(from, POINT{from.x + 40, from.y + 30}, 4);
  user_.pump_until_idle();
  for (const Note& n : g_host.notes) EXPECT_NE(n.code, static_cast<UINT>(TVN_BEGINDRAGW));
}

// ------------------------------------------------------------ focus
TEST_F(TreeViewTest, ParentHearsWhenTheFocusArrivesAndLeaves) {
  create(0);
  HTREEITEM a = insert(TVI_ROOT, L"a");
  SetFocus(host_);
  user_.pump_until_idle();
  // Focus notices are recorded only from here on, so the setup's focus change is left out.
  g_host.focus_notes = true;
  SetFocus(tree_);
  SetFocus(host_);
  ASSERT_EQ(codes(), (std::vector<UINT>{NM_SETFOCUS, NM_KILLFOCUS}));
  for (const Note& n : g_host.notes) {
    EXPECT_EQ(n.from, tree_);
    EXPECT_EQ(n.id, 42u);
    // The notice carries the control id 42 both in NMHDR.idFrom and in WM_NOTIFY's wParam.
    EXPECT_EQ(n.wparam, 42u);
  }
  // A click into the tree gives it the focus before the parent hears of the click.
  g_host.notes.clear();
  user_.click(label_point(a));
  user_.pump_until_idle();
  std::vector<UINT> c = codes();
  ASSERT_GE(c.size(), 2u);
  // The click gives the focus first, so NM_SETFOCUS comes before NM_CLICK.
  EXPECT_EQ(c[0], static_cast<UINT>(NM_SETFOCUS));
  EXPECT_EQ(c[1], static_cast<UINT>(NM_CLICK));
}

// ------------------------------------------------------------ keyboard
TEST_F(TreeViewTest, ArrowKeysWalkAndOpenTheTree) {
  create(TVS_HASBUTTONS | TVS_LINESATROOT);
  HTREEITEM a = insert(TVI_ROOT, L"a");
  HTREEITEM a1 = insert(a, L"a1");
  HTREEITEM b = insert(TVI_ROOT, L"b");
  TreeView_SelectItem(tree_, a);
  SetFocus(tree_);
  user_.pump_until_idle();
  g_host.notes.clear();
  user_.press(VK_DOWN);
  user_.pump_until_idle();
  // TVN_KEYDOWN, then the selection's changing and changed notices. notes[2] is the changed
  // notice.
  ASSERT_GE(g_host.notes.size(), 3u);
  EXPECT_EQ(g_host.notes[0].code, static_cast<UINT>(TVN_KEYDOWN));
  EXPECT_EQ(g_host.notes[0].key, VK_DOWN);
  // Keyboard moves report TVC_BYKEYBOARD as their cause.
  EXPECT_EQ(g_host.notes[2].action, static_cast<UINT>(TVC_BYKEYBOARD));
  EXPECT_EQ(TreeView_GetSelection(tree_), b);
  user_.press(VK_UP);
  user_.press(VK_RIGHT);  // opens
  user_.pump_until_idle();
  EXPECT_EQ(TreeView_GetItemState(tree_, a, TVIS_EXPANDED), static_cast<UINT>(TVIS_EXPANDED));
  user_.press(VK_RIGHT);  // to the child
  user_.pump_until_idle();
  EXPECT_EQ(TreeView_GetSelection(tree_), a1);
  user_.press(VK_LEFT);  // to the parent
  user_.press(VK_LEFT);  // closes
  user_.pump_until_idle();
  EXPECT_EQ(TreeView_GetSelection(tree_), a);
  EXPECT_EQ(TreeView_GetItemState(tree_, a, TVIS_EXPANDED), 0u);
  // VK_MULTIPLY opens a and everything under it. b, which has no children, is still the last
  // visible item for VK_END.
  user_.press(VK_MULTIPLY);
  user_.press(VK_END);
  user_.pump_until_idle();
  EXPECT_EQ(TreeView_GetSelection(tree_), b);
  user_.press(VK_HOME);
  user_.pump_until_idle();
  EXPECT_EQ(TreeView_GetSelection(tree_), a);
}

TEST_F(TreeViewTest, PageKeysSignsAndReturn) {
  create(TVS_HASBUTTONS, 240, 160);
  std::vector<HTREEITEM> items;
  for (int k = 0; k < 40; ++k) items.push_back(insert(TVI_ROOT, (L"row " + std::to_wstring(k)).c_str()));
  HTREEITEM child = insert(items[0], L"child");
  int full = static_cast<int>(TreeView_GetVisibleCount(tree_));
  ASSERT_GT(full, 3);
  TreeView_SelectItem(tree_, items[0]);
  SetFocus(tree_);
  // The keypad plus opens the selection and the keypad minus closes it.
  user_.press(VK_ADD);
  user_.pump_until_idle();
  EXPECT_EQ(TreeView_GetItemState(tree_, items[0], TVIS_EXPANDED), static_cast<UINT>(TVIS_EXPANDED));
  EXPECT_EQ(TreeView_GetNextVisible(tree_, items[0]), child);
  user_.press(VK_SUBTRACT);
  user_.pump_until_idle();
  EXPECT_EQ(TreeView_GetItemState(tree_, items[0], TVIS_EXPANDED), 0u);
  // Page down lands neither on the next row nor on the last one: it moves by a page.
  user_.press(VK_NEXT);
  user_.pump_until_idle();
  HTREEITEM paged = TreeView_GetSelection(tree_);
  EXPECT_NE(paged, items[0]);
  EXPECT_NE(paged, items[1]);
  EXPECT_NE(paged, items[39]);
  // The paged-to row is inside the window after the move.
  RECT r{};
  ASSERT_TRUE(TreeView_GetItemRect(tree_, paged, &r, FALSE));
  EXPECT_GE(r.top, 0);
  EXPECT_LE(r.bottom, 160);
  // Page up from there returns to the first row.
  user_.press(VK_PRIOR);
  user_.pump_until_idle();
  EXPECT_EQ(TreeView_GetSelection(tree_), items[0]);
  g_host.notes.clear();
  user_.press(VK_RETURN);
  user_.pump_until_idle();
  bool returned = false;
  // Return is reported to the parent as NM_RETURN.
  for (const Note& n : g_host.notes) returned |= n.code == static_cast<UINT>(NM_RETURN);
  EXPECT_TRUE(returned);
}

TEST_F(TreeViewTest, TypedCharactersSearchIncrementally) {
  create(0);
  insert(TVI_ROOT, L"apple");
  HTREEITEM banana = insert(TVI_ROOT, L"banana");
  HTREEITEM berry = insert(TVI_ROOT, L"berry");
  SetFocus(tree_);
  // "be" passes over banana, which matches only "b", and selects berry.
  user_.type_text(L"be");
  user_.pump_until_idle();
  EXPECT_EQ(TreeView_GetSelection(tree_), berry);
  wchar_t buf[16] = {0};
  // The search string is returned together with its length.
  EXPECT_EQ(TreeView_GetISearchString(tree_, buf), 2);
  EXPECT_EQ(std::wstring(buf), L"be");
  // After a pause the search string is empty, so the next character starts a new search.
  user_.wait(2000);
  EXPECT_EQ(TreeView_GetISearchString(tree_, buf), 0);
  user_.type_text(L"b");
  user_.pump_until_idle();
  EXPECT_EQ(TreeView_GetSelection(tree_), banana);  // the next one after berry, wrapping
}

// ------------------------------------------------------------ label editing
TEST_F(TreeViewTest, LabelEditRoundTrip) {
  create(TVS_EDITLABELS);
  HTREEITEM a = insert(TVI_ROOT, L"old name");
  HWND edit = TreeView_EditLabel(tree_, a);
  ASSERT_NE(edit, nullptr) << "the edit class is missing";
  EXPECT_EQ(g_host.edit_seen_in_begin, edit);
  EXPECT_EQ(TreeView_GetEditControl(tree_), edit);
  EXPECT_EQ(GetParent(edit), tree_);
  SetWindowTextW(edit, L"new name");
  // The end notice will be answered FALSE, so the typed text is refused.
  g_host.keep_edit = FALSE;
  // FALSE asks to end the edit with its text, not to cancel it.
  EXPECT_TRUE(TreeView_EndEditLabelNow(tree_, FALSE));
  EXPECT_EQ(g_host.notes.back().code, static_cast<UINT>(TVN_ENDLABELEDITW));
  EXPECT_EQ(g_host.notes.back().text, L"new name");
  EXPECT_EQ(text(a), L"old name");  // refused by the parent
  EXPECT_FALSE(IsWindow(edit));
  EXPECT_EQ(TreeView_GetEditControl(tree_), nullptr);

  g_host.keep_edit = TRUE;
  edit = TreeView_EditLabel(tree_, a);
  ASSERT_NE(edit, nullptr);
  SetWindowTextW(edit, L"renamed");
  user_.press(VK_RETURN);
  user_.pump_until_idle();
  EXPECT_EQ(text(a), L"renamed");

  edit = TreeView_EditLabel(tree_, a);
  ASSERT_NE(edit, nullptr);
  SetWindowTextW(edit, L"dropped");
  // Escape cancels, and the end notice then carries null text.
  user_.press(VK_ESCAPE);
  user_.pump_until_idle();
  EXPECT_TRUE(g_host.notes.back().null_text);
  EXPECT_EQ(text(a), L"renamed");

  // A nonzero answer to the begin notice prevents the edit.
  g_host.refuse_edit = 1;
  EXPECT_EQ(TreeView_EditLabel(tree_, a), nullptr);
  EXPECT_EQ(TreeView_GetEditControl(tree_), nullptr);
}

TEST_F(TreeViewTest, F2IsLeftToTheApplicationAndFocusLossEndsAnEdit) {
  create(TVS_EDITLABELS);
  HTREEITEM a = insert(TVI_ROOT, L"name");
  TreeView_SelectItem(tree_, a);
  SetFocus(tree_);
  // The control starts an edit on a click on the focused label or on TVM_EDITLABEL, never on F2.
  user_.press(VK_F2);
  user_.pump_until_idle();
  EXPECT_EQ(TreeView_GetEditControl(tree_), nullptr);
  TreeView_EditLabel(tree_, a);
  HWND edit = TreeView_GetEditControl(tree_);
  ASSERT_NE(edit, nullptr);
  SetWindowTextW(edit, L"kept");
  // Moving the focus away ends the edit, and the typed text is kept.
  SetFocus(host_);
  user_.pump_until_idle();
  EXPECT_EQ(TreeView_GetEditControl(tree_), nullptr);
  EXPECT_EQ(text(a), L"kept");
}

// ------------------------------------------------------------ scrolling
TEST_F(TreeViewTest, ScrollingMovesTheFirstVisibleItem) {
  create(0, 240, 160);
  std::vector<HTREEITEM> items;
  for (int k = 0; k < 50; ++k) items.push_back(insert(TVI_ROOT, (L"item " + std::to_wstring(k)).c_str()));
  user_.pump_until_idle();
  int full = static_cast<int>(TreeView_GetVisibleCount(tree_));
  ASSERT_GT(full, 3);
  SendMessageW(tree_, WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(TreeView_GetFirstVisible(tree_), items[1]);
  // The vertical scroll position equals the index of the first visible row.
  EXPECT_EQ(GetScrollPos(tree_, SB_VERT), 1);
  SendMessageW(tree_, WM_VSCROLL, SB_PAGEDOWN, 0);
  // A page is the number of whole visible rows: from items[1], one page down is items[1 + full].
  EXPECT_EQ(TreeView_GetFirstVisible(tree_), items[1 + static_cast<size_t>(full)]);
  SendMessageW(tree_, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 10), 0);
  EXPECT_EQ(TreeView_GetFirstVisible(tree_), items[10]);
  SendMessageW(tree_, WM_VSCROLL, SB_BOTTOM, 0);
  // At the bottom the last page is full, so the first visible row is items[50 - full].
  EXPECT_EQ(TreeView_GetFirstVisible(tree_), items[static_cast<size_t>(50 - full)]);
  SendMessageW(tree_, WM_VSCROLL, SB_TOP, 0);
  // From the top, one wheel notch down is handled (returns 0) and puts items[3] at the top.
  EXPECT_EQ(SendMessageW(tree_, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0), 0);
  EXPECT_EQ(TreeView_GetFirstVisible(tree_), items[3]);
  // Making an item visible scrolls the least needed; first-visible puts it on top.
  TreeView_EnsureVisible(tree_, items[40]);
  EXPECT_EQ(TreeView_GetFirstVisible(tree_), items[static_cast<size_t>(40 - full + 1)]);
  // This puts items[20] at the very top of the window.
  TreeView_SelectSetFirstVisible(tree_, items[20]);
  EXPECT_EQ(TreeView_GetFirstVisible(tree_), items[20]);
  RECT r = rect(items[20], false);
  EXPECT_EQ(r.top, 0);
  HTREEITEM hit = nullptr;
  hit_flags(5, 1, &hit);
  EXPECT_EQ(hit, items[20]);
}

TEST_F(TreeViewTest, HorizontalScrollingShiftsTheRowsAndStopsAtBothEnds) {
  create(TVS_HASLINES | TVS_LINESATROOT, 160, 120);
  std::wstring long_label;
  // Twelve copies of "wide ", a 60-character label much wider than the 160-pixel window.
  for (int k = 0; k < 12; ++k) long_label += L"wide ";
  HTREEITEM wide = insert(TVI_ROOT, long_label.c_str());
  HTREEITEM narrow = insert(TVI_ROOT, L"WWWW");
  TreeView_SelectItem(tree_, narrow);
  SetFocus(tree_);
  UpdateWindow(tree_);  // the labels are measured and the scroll bar appears
  user_.pump_until_idle();
  // The paint above left nothing pending, so the rectangles measured next reflect a painted tree.
  ASSERT_FALSE(GetUpdateRect(tree_, nullptr, FALSE));
  RECT client{};
  GetClientRect(tree_, &client);
  const RECT wide0 = rect(wide, true);
  const RECT narrow0 = rect(narrow, true);
  // The wide label reaches past two window widths plus 20, so both the thumb move to 20 and the
  // page that follows stay inside the range.
  ASSERT_GT(wide0.right, 2 * client.right + 20);  // a whole page to scroll after the first 20 pixels
  auto hscroll = [&](WORD code, WORD pos = 0) {
    return SendMessageW(tree_, WM_HSCROLL, MAKEWPARAM(code, pos), 0);
  };
  // How far the wide label has moved left since the start. It also checks that the narrow row
  // moved by the same amount.
  auto shift = [&] {
    EXPECT_EQ(rect(narrow, true).left, narrow0.left - (wide0.left - rect(wide, true).left));
    return wide0.left - rect(wide, true).left;
  };
  // Already at the left end: a line left moves nothing.
  EXPECT_EQ(hscroll(SB_LINELEFT), 0);
  EXPECT_EQ(shift(), 0);
  EXPECT_EQ(hscroll(SB_LINERIGHT), 0);
  const int line = shift();
  EXPECT_GT(line, 0);
  EXPECT_EQ(GetScrollPos(tree_, SB_HORZ), line);
  // The rows are painted where they now are.
  UpdateWindow(tree_);
  RECT narrow1 = rect(narrow, true);
  // The highlight of the selected narrow row is drawn at its shifted place, and the column where
  // its label used to end now shows background.
  EXPECT_EQ(pixel(narrow1.left + 1, narrow1.top + 2), dib(GetSysColor(COLOR_HIGHLIGHT)));
  EXPECT_EQ(pixel(narrow0.right - 2, narrow0.top + 2), dib(GetSysColor(COLOR_WINDOW)));
  EXPECT_EQ(hscroll(SB_THUMBPOSITION, 20), 0);
  EXPECT_EQ(shift(), 20);
  EXPECT_EQ(hscroll(SB_PAGERIGHT), 0);
  // One page is the client width.
  EXPECT_EQ(shift(), 20 + client.right);
  // Paging on stops with the end of the widest label inside the window.
  EXPECT_EQ(hscroll(SB_PAGERIGHT), 0);
  const int end = shift();
  EXPECT_LT(end, 20 + 2 * client.right);
  EXPECT_LE(rect(wide, true).right, client.right);
  EXPECT_GT(rect(wide, true).right, client.right - line);
  EXPECT_EQ(GetScrollPos(tree_, SB_HORZ), end);
  // A thumb position far past the end is clamped to the same end.
  EXPECT_EQ(hscroll(SB_THUMBPOSITION, 5000), 0);
  EXPECT_EQ(shift(), end);
  EXPECT_EQ(hscroll(SB_LINERIGHT), 0);
  EXPECT_EQ(shift(), end);
  EXPECT_EQ(hscroll(SB_LEFT), 0);
  EXPECT_EQ(shift(), 0);
  EXPECT_EQ(GetScrollPos(tree_, SB_HORZ), 0);
  // Horizontal scrolling left the vertical position alone.
  EXPECT_EQ(TreeView_GetFirstVisible(tree_), wide);  // the rows did not move up or down
}

TEST_F(TreeViewTest, HundredThousandItemsInsertAndWalk) {
  create(0);
  // Redraw is off while 100,000 children are inserted, and turned back on before the walk.
  SendMessageW(tree_, WM_SETREDRAW, FALSE, 0);
  HTREEITEM parent = insert(TVI_ROOT, L"parent");
  HTREEITEM last = nullptr;
  for (int k = 0; k < 100000; ++k) last = insert(parent, L"child item");
  SendMessageW(tree_, WM_SETREDRAW, TRUE, 0);
  EXPECT_EQ(TreeView_GetCount(tree_), 100001u);
  TreeView_Expand(tree_, parent, TVE_EXPAND);
  // The parent is open, so the last visible item is the last child.
  EXPECT_EQ(TreeView_GetLastVisible(tree_), last);
  TreeView_EnsureVisible(tree_, last);
  RECT r = rect(last, false);
  EXPECT_LT(r.top, 160);
  EXPECT_GE(r.top, 0);
  user_.pump_until_idle();
  EXPECT_TRUE(TreeView_DeleteAllItems(tree_));
  EXPECT_EQ(TreeView_GetCount(tree_), 0u);
}

// ------------------------------------------------------------ misc
TEST_F(TreeViewTest, ColoursImageListsAndInsertMark) {
  create(0);
  HTREEITEM a = insert(TVI_ROOT, L"a");
  // The first TVM_SETBKCOLOR returns -1, the previous default colour, and the next read returns
  // the new one.
  EXPECT_EQ(TreeView_SetBkColor(tree_, RGB(1, 2, 3)), static_cast<COLORREF>(-1));
  EXPECT_EQ(TreeView_GetBkColor(tree_), RGB(1, 2, 3));
  HIMAGELIST list = image_list(16, 2);
  // The previous normal image list was null.
  EXPECT_EQ(TreeView_SetImageList(tree_, list, TVSIL_NORMAL), nullptr);
  EXPECT_EQ(TreeView_GetImageList(tree_, TVSIL_NORMAL), list);
  // TRUE places the mark after a.
  EXPECT_TRUE(TreeView_SetInsertMark(tree_, a, TRUE));
  TreeView_SetInsertMarkColor(tree_, RGB(255, 0, 0));
  UpdateWindow(tree_);
  RECT r = rect(a, true);
  // The mark is drawn in its colour on the bottom line of a's row, near the label's left.
  POINT p = screen(r.left + 2, r.bottom);
  EXPECT_EQ(standin::screen_pixel(p.x, p.y), dib(RGB(255, 0, 0)));
  // The drag image is one image, one row high and wider than 16 pixels.
  HIMAGELIST drag = TreeView_CreateDragImage(tree_, a);
  ASSERT_NE(drag, nullptr);
  EXPECT_EQ(ImageList_GetImageCount(drag), 1);
  int cx = 0, cy = 0;
  ImageList_GetIconSize(drag, &cx, &cy);
  EXPECT_EQ(cy, TreeView_GetItemHeight(tree_));
  EXPECT_GT(cx, 16);
  ImageList_Destroy(drag);
  ImageList_Destroy(list);
}

TEST_F(TreeViewTest, TooltipChildUnlessStyleForbids) {
  create(0);
  HWND tip = TreeView_GetToolTips(tree_);
  EXPECT_NE(tip, nullptr);
  // The control hands the mouse to its tooltip itself: no procedure stands before its own.
  EXPECT_EQ(static_cast<ULONG_PTR>(GetWindowLongPtrW(tree_, GWLP_WNDPROC)),
            GetClassLongPtrW(tree_, GCLP_WNDPROC));
  // TVM_SETTOOLTIPS returns the tooltip it replaces.
  EXPECT_EQ(TreeView_SetToolTips(tree_, nullptr), tip);
  EXPECT_EQ(TreeView_GetToolTips(tree_), nullptr);
  DestroyWindow(tree_);
  // TVS_NOTOOLTIPS at creation: no tooltip at all.
  create(TVS_NOTOOLTIPS);
  EXPECT_EQ(TreeView_GetToolTips(tree_), nullptr);
}

}  // namespace

// The queries a walk over the items makes: data, state and whether there are children come from the
// item, except a child count left to the parent, which is asked each time (and its state answer kept).
TEST_F(TreeViewTest, ItemQueriesAnswerFromTheItemOrAskTheParentForCallbackChildren) {
  create(TVS_HASBUTTONS);
  HTREEITEM plain = insert(TVI_ROOT, L"plain", TVI_LAST, 41);
  HTREEITEM leaf = insert(plain, L"leaf", TVI_LAST, 42);
  TVINSERTSTRUCTW is{};
  is.hParent = TVI_ROOT;
  is.hInsertAfter = TVI_LAST;
  // Children by callback and an lParam of 43. Children are the only field left to the parent.
  is.item.mask = TVIF_TEXT | TVIF_CHILDREN | TVIF_PARAM;
  is.item.pszText = const_cast<LPWSTR>(L"asked");
  is.item.cChildren = I_CHILDRENCALLBACK;
  is.item.lParam = 43;
  HTREEITEM asked = TreeView_InsertItem(tree_, &is);
  HTREEITEM under = insert(asked, L"under", TVI_LAST, 44);
  TreeView_Expand(tree_, plain, TVE_EXPAND);
  TreeView_Expand(tree_, asked, TVE_EXPAND);
  auto query = [&](HTREEITEM h) {
    TVITEMW item{};
    // TVIF_HANDLE with lParam, state and children, the fields a walk over the items asks for.
    item.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_STATE | TVIF_CHILDREN;
    item.hItem = h;
    item.stateMask = TVIS_EXPANDED;
    EXPECT_TRUE(TreeView_GetItem(tree_, &item));
    return item;
  };
  auto asked_count = [&] {
    // Counts the dispinfo requests recorded since the last clear.
    return std::count_if(g_host.notes.begin(), g_host.notes.end(),
                         [](const Note& n) { return n.code == TVN_GETDISPINFOW; });
  };
  g_host.notes.clear();
  TVITEMW p = query(plain), l = query(leaf);
  EXPECT_EQ(p.lParam, 41);
  // plain reports one child from its real child, with its open bit set, and no request is made.
  EXPECT_EQ(p.cChildren, 1);
  EXPECT_NE(p.state & TVIS_EXPANDED, 0u);
  EXPECT_EQ(l.lParam, 42);
  EXPECT_EQ(l.cChildren, 0);
  EXPECT_EQ(l.state & TVIS_EXPANDED, 0u);
  wchar_t shown[4];
  TVITEMW named{};
  named.mask = TVIF_HANDLE | TVIF_TEXT | TVIF_IMAGE;
  named.hItem = plain;
  named.pszText = shown;
  named.cchTextMax = 4;
  EXPECT_TRUE(TreeView_GetItem(tree_, &named));
  EXPECT_EQ(std::wstring(shown), L"pla");  // cut to the buffer
  // Text and image reads of an ordinary item make no request either.
  EXPECT_EQ(asked_count(), 0);
  // The answer for asked will strip its open bit, although the item is expanded.
  g_host.clear_expanded = true;
  TVITEMW a = query(asked);
  // The child count of asked comes from one request, and the state that comes back is the one the
  // parent answered.
  EXPECT_EQ(asked_count(), 1);
  EXPECT_EQ(a.lParam, 43);
  EXPECT_EQ(a.cChildren, 1);
  EXPECT_EQ(a.state & TVIS_EXPANDED, 0u);  // as the parent answered
  g_host.clear_expanded = false;
  // The relations need no answer from the parent, and a deleted item has none.
  EXPECT_EQ(TreeView_GetChild(tree_, asked), under);
  EXPECT_EQ(TreeView_GetParent(tree_, under), asked);
  EXPECT_EQ(TreeView_GetNextSibling(tree_, plain), asked);
  EXPECT_EQ(TreeView_GetPrevSibling(tree_, asked), plain);
  // Moving between items made no further request.
  EXPECT_EQ(asked_count(), 1);
  TreeView_DeleteItem(tree_, leaf);
  // With leaf gone, plain now reports no children.
  EXPECT_EQ(query(plain).cChildren, 0);
  TVITEMW gone{};
  gone.mask = TVIF_HANDLE | TVIF_PARAM;
  gone.hItem = leaf;
  EXPECT_FALSE(TreeView_GetItem(tree_, &gone));
  // A deleted handle has no siblings and no parent.
  EXPECT_EQ(TreeView_GetNextSibling(tree_, leaf), nullptr);
  EXPECT_EQ(TreeView_GetParent(tree_, leaf), nullptr);
}

// Two trees asked in turn, as a dialog walking one tree while filling another does: each answers
// from its own items, and the handle of an item gone, its slot reused since, finds nothing.
TEST_F(TreeViewTest, WalkQueriesToTwoTreesInTurnAnswerEachFromItsOwnItems) {
  create(TVS_HASBUTTONS);
  // other has no control id. host_proc records only notices from tree_, so other's notices are
  // dropped.
  HWND other = CreateWindowExW(0, WC_TREEVIEWW, L"", WS_CHILD | WS_VISIBLE, 0, 170, 240, 100, host_, nullptr,
                               nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  HTREEITEM a = insert(TVI_ROOT, L"a", TVI_LAST, 1);
  HTREEITEM a1 = insert(a, L"a1", TVI_LAST, 11);
  HTREEITEM a2 = insert(a, L"a2", TVI_LAST, 12);
  HTREEITEM x = tree_items::insert(other, TVI_ROOT, L"x", TVI_LAST, 7);
  HTREEITEM y = tree_items::insert(other, TVI_ROOT, L"y", TVI_LAST, 8);
  // Packs lParam * 10 + cChildren, or -1 when the read fails. a gives 1 * 10 + 1 = 11, y gives 8 *
  // 10 + 0 = 80, and again gives 130.
  auto param = [](HWND tree, HTREEITEM h) {
    TVITEMW item{};
    item.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_CHILDREN;
    item.hItem = h;
    return TreeView_GetItem(tree, &item) ? item.lParam * 10 + item.cChildren : LPARAM{-1};
  };
  // The same queries are made twice, alternating between the two trees, and each tree answers from
  // its own items both times.
  for (int turn = 0; turn < 2; ++turn) {
    EXPECT_EQ(TreeView_GetChild(tree_, a), a1);
    EXPECT_EQ(TreeView_GetNextSibling(other, x), y);
    EXPECT_EQ(TreeView_GetNextSibling(tree_, a1), a2);
    EXPECT_EQ(TreeView_GetChild(other, x), nullptr);
    EXPECT_EQ(param(tree_, a), 11);
    EXPECT_EQ(param(other, y), 80);
    // TVI_ROOT and null both ask for the first root item.
    EXPECT_EQ(TreeView_GetChild(tree_, TVI_ROOT), a);
    EXPECT_EQ(TreeView_GetChild(other, nullptr), x);
    EXPECT_EQ(TreeView_GetNextSibling(tree_, a2), nullptr);
  }
  // TVI_FIRST as the parent finds no child.
  EXPECT_EQ(TreeView_GetChild(tree_, TVI_FIRST), nullptr);
  TreeView_DeleteItem(tree_, a2);
  // Inserted after a2's deletion, where the comment above says its slot may be reused. The old
  // handle still finds nothing.
  HTREEITEM again = insert(a, L"again", TVI_LAST, 13);
  EXPECT_EQ(TreeView_GetNextSibling(tree_, a2), nullptr);
  EXPECT_EQ(TreeView_GetChild(tree_, a2), nullptr);
  EXPECT_EQ(param(tree_, a2), -1);
  EXPECT_EQ(TreeView_GetNextSibling(tree_, a1), again);
  EXPECT_EQ(param(tree_, again), 130);
  DestroyWindow(other);
  // Once other is destroyed, queries to it return null, and tree_ is not affected.
  EXPECT_EQ(TreeView_GetNextSibling(other, x), nullptr);
  EXPECT_EQ(TreeView_GetChild(tree_, a), a1);
}
