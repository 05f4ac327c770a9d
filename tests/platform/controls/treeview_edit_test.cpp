// Editing a tree-view label in place as hosts of the platform's control expect it: where the
// selection stays, how long a label may be, what the parent is handed and what it may hand back,
// and how the edit ends when the focus goes elsewhere.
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

}  // namespace
