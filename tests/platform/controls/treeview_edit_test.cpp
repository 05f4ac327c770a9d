// Editing a tree-view label in place as hosts of the platform's control expect it: where the
// selection stays, how long a label may be, what the parent is handed and what it may hand back,
// and how the edit ends when the focus goes elsewhere.
#include <algorithm>
#include <string>

#include "tree_host.h"

namespace {

using tree_host::Seen;
using tree_host::state;

class TreeEditTest : public tree_host::TreeHostTest {
 protected:
  void SetUp() override {
    TreeHostTest::SetUp();
    create(TVS_EDITLABELS | TVS_HASBUTTONS | TVS_LINESATROOT);
    a_ = insert(TVI_ROOT, L"first", 1);
    b_ = insert(TVI_ROOT, L"second", 2);
    state().answer = [](NMHDR* hdr) -> LRESULT { return hdr->code == TVN_ENDLABELEDITW ? TRUE : 0; };
  }
  HWND edit(HTREEITEM item) {
    HWND e = TreeView_EditLabel(tree_, item);
    EXPECT_NE(e, nullptr);
    user_.pump_until_idle();
    return e;
  }
  long help_requests() const {
    const std::vector<UINT> c = codes();
    return std::count(c.begin(), c.end(), static_cast<UINT>(WM_HELP));
  }
  const Seen& ended() {
    const Seen* e = find(TVN_ENDLABELEDITW);
    EXPECT_NE(e, nullptr);
    static Seen none;
    return e ? *e : none;
  }

  HTREEITEM a_ = nullptr;
  HTREEITEM b_ = nullptr;
};

TEST_F(TreeEditTest, EditingLeavesTheSelectionAndLimitsTheLabel) {
  TreeView_SelectItem(tree_, a_);
  forget();
  HWND e = edit(b_);
  EXPECT_EQ(TreeView_GetSelection(tree_), a_);
  EXPECT_EQ(codes(), (std::vector<UINT>{TVN_BEGINLABELEDITW}));
  EXPECT_EQ(GetFocus(), e);
  EXPECT_EQ(SendMessageW(e, EM_GETLIMITTEXT, 0, 0), 259);
  // Typing stops at the limit; a longer text put there by a program is cut when committed.
  std::wstring long_text(300, L'x');
  SetWindowTextW(e, long_text.c_str());
  user_.press(VK_RETURN);
  user_.pump_until_idle();
  EXPECT_EQ(ended().item.cchTextMax, 260);
  EXPECT_EQ(ended().text, std::wstring(259, L'x'));
  EXPECT_EQ(ended().item.hItem, b_);
  EXPECT_EQ(ended().item.lParam, 2);
  EXPECT_EQ(text(b_), std::wstring(259, L'x'));
  EXPECT_EQ(TreeView_GetSelection(tree_), a_);
}

TEST_F(TreeEditTest, ParentMayHandBackATextOfItsOwn) {
  static wchar_t own[] = L"the parent's word";
  state().answer = [](NMHDR* hdr) -> LRESULT {
    if (hdr->code != TVN_ENDLABELEDITW) return 0;
    reinterpret_cast<NMTVDISPINFOW*>(hdr)->item.pszText = own;
    return TRUE;
  };
  edit(a_);
  user_.type_text(L"typed");
  user_.pump_until_idle();
  user_.press(VK_RETURN);
  user_.pump_until_idle();
  EXPECT_EQ(ended().text, L"typed");
  EXPECT_EQ(text(a_), L"the parent's word");
}

TEST_F(TreeEditTest, LosingTheFocusEndsTheEditAndKeepsTheTypedText) {
  // The edit's own notification of the loss.
  HWND e = edit(a_);
  user_.type_text(L"one");
  user_.pump_until_idle();
  SendMessageW(tree_, WM_COMMAND, MAKEWPARAM(0, EN_KILLFOCUS), reinterpret_cast<LPARAM>(e));
  EXPECT_EQ(TreeView_GetEditControl(tree_), nullptr);
  EXPECT_FALSE(IsWindow(e));
  EXPECT_EQ(text(a_), L"one");

  // A click on another item.
  forget();
  edit(a_);
  user_.type_text(L"two");
  user_.pump_until_idle();
  user_.wait(1000);
  user_.click(label_point(b_));
  user_.pump_until_idle();
  EXPECT_EQ(TreeView_GetEditControl(tree_), nullptr);
  EXPECT_EQ(text(a_), L"two");
  EXPECT_EQ(TreeView_GetSelection(tree_), b_);
  std::vector<UINT> c = codes();
  ASSERT_GE(c.size(), 2u);
  EXPECT_EQ(c[0], static_cast<UINT>(TVN_BEGINLABELEDITW));
  EXPECT_EQ(c[1], static_cast<UINT>(TVN_ENDLABELEDITW));

  // Another window activated.
  edit(b_);
  user_.type_text(L"three");
  user_.pump_until_idle();
  HWND other = CreateWindowExW(0, L"TreeFidelityHost", L"other", WS_POPUP | WS_VISIBLE, 300, 300, 100, 100,
                               nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  user_.wait(1000);
  user_.click(POINT{320, 320});
  user_.pump_until_idle();
  EXPECT_EQ(GetActiveWindow(), other);
  EXPECT_EQ(TreeView_GetEditControl(tree_), nullptr);
  EXPECT_EQ(text(b_), L"three");
}

TEST_F(TreeEditTest, EscapeCancelsWithANullText) {
  edit(a_);
  user_.type_text(L"dropped");
  user_.pump_until_idle();
  user_.press(VK_ESCAPE);
  user_.pump_until_idle();
  EXPECT_TRUE(ended().null_text);
  EXPECT_EQ(text(a_), L"first");
}

TEST_F(TreeEditTest, EndingNowKeepsOrDropsTheTextAndTheEditControlIsKnownFromTheStart) {
  HWND seen_during_begin = nullptr;
  state().answer = [&](NMHDR* hdr) -> LRESULT {
    if (hdr->code == TVN_BEGINLABELEDITW) seen_during_begin = TreeView_GetEditControl(tree_);
    return 0;  // the parent applies nothing itself
  };
  EXPECT_FALSE(TreeView_EndEditLabelNow(tree_, FALSE));  // nothing to end
  HWND e = edit(a_);
  EXPECT_EQ(seen_during_begin, e);
  EXPECT_EQ(GetParent(e), tree_);
  user_.type_text(L"kept");
  user_.pump_until_idle();
  EXPECT_TRUE(TreeView_EndEditLabelNow(tree_, FALSE));
  EXPECT_EQ(ended().text, L"kept");
  EXPECT_FALSE(ended().null_text);
  EXPECT_EQ(TreeView_GetEditControl(tree_), nullptr);
  EXPECT_FALSE(IsWindow(e));
  EXPECT_EQ(text(a_), L"first");  // the parent answered 0

  forget();
  edit(a_);
  user_.type_text(L"dropped");
  user_.pump_until_idle();
  EXPECT_TRUE(TreeView_EndEditLabelNow(tree_, TRUE));
  EXPECT_TRUE(ended().null_text);
  EXPECT_EQ(ended().item.hItem, a_);
  EXPECT_EQ(text(a_), L"first");
}

TEST_F(TreeEditTest, F1InTheTreeOrItsEditAsksTheParentForHelp) {
  SetFocus(tree_);
  user_.press(VK_F1);
  user_.pump_until_idle();
  EXPECT_EQ(help_requests(), 1);
  forget();
  edit(a_);
  user_.press(VK_F1);
  user_.pump_until_idle();
  EXPECT_EQ(help_requests(), 1);
  EXPECT_NE(TreeView_GetEditControl(tree_), nullptr);  // help does not end the edit
}

TEST_F(TreeEditTest, OneMoveOntoACutOffLabelShowsItsFullTextAfterTheDelay) {
  DestroyWindow(tree_);
  create(TVS_HASBUTTONS | TVS_LINESATROOT, 120);
  HTREEITEM shortish = insert(TVI_ROOT, L"ab");
  HTREEITEM longer = insert(TVI_ROOT, L"a label much too long for this narrow tree");
  HWND tip = TreeView_GetToolTips(tree_);
  ASSERT_NE(tip, nullptr);
  RECT r = rect(longer, true);
  user_.mouse_move(screen(r.left + 4, (r.top + r.bottom) / 2));
  user_.pump_until_idle();
  EXPECT_FALSE(IsWindowVisible(tip));
  user_.wait(GetDoubleClickTime() + 1);
  user_.pump_until_idle();
  EXPECT_TRUE(IsWindowVisible(tip));
  wchar_t shown[128] = {};
  GetWindowTextW(tip, shown, 128);
  EXPECT_EQ(std::wstring(shown), L"a label much too long for this narrow tree");
  // A label shown whole has no tip.
  r = rect(shortish, true);
  user_.mouse_move(screen(r.left + 2, (r.top + r.bottom) / 2));
  user_.wait(GetDoubleClickTime() + 1);
  user_.pump_until_idle();
  EXPECT_FALSE(IsWindowVisible(tip));
}

}  // namespace
