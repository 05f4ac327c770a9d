// Help and tooltips of the tree, as a user meets them: F1 or the help command opens the
// application's help for the menu command last pointed at, or for the tree window, only while the
// keyboard focus is in the tree's parent; a label the window cuts off shows its full text in the
// tree's tooltip, which the tree keeps on top.
#include "edit_host_fixture.h"

namespace {

using edit_host::ItemEditTest;

class HelpTest : public ItemEditTest {
 protected:
  void SetUp() override {
    ItemEditTest::SetUp();
    app_ = std::make_unique<CWinApp>(L"HelpApp");
    app_->m_pMainWnd = frame_;
  }
  void TearDown() override {
    app_->m_pMainWnd = nullptr;
    ItemEditTest::TearDown();
    app_.reset();
  }
  // Context ids of the help opened so far, all asked for with HELP_CONTEXT.
  std::vector<ULONG_PTR> HelpOpened() {
    std::vector<ULONG_PTR> ids;
    for (const standin::WinHelpCall& call : standin::help_calls()) {
      EXPECT_EQ(call.command, static_cast<UINT>(HELP_CONTEXT));
      ids.push_back(call.data);
    }
    return ids;
  }
  LRESULT SetHelpId(WPARAM id) { return tree_->SendMessage(WM_WEXSETHELPID, id, 0); }

  std::unique_ptr<CWinApp> app_;
};

TEST_F(HelpTest, SettingTheHelpIdKeepsItsLow16BitsAndAnswersTheFormerOne) {
  EXPECT_EQ(SetHelpId(0x12345), 0);
  EXPECT_EQ(tree_->GetMenuIdHelp(), 0x2345u);
  EXPECT_EQ(SetHelpId(0x77), 0x2345);
  EXPECT_EQ(tree_->GetMenuIdHelp(), 0x77u);
}

TEST_F(HelpTest, WithoutAMenuCommandHelpIsForTheTreeWindowsContextId) {
  // No id anywhere: nothing is opened, though the hook was asked.
  EXPECT_EQ(tree_->Help(0, FALSE), 0);
  EXPECT_TRUE(HelpOpened().empty());
  ASSERT_EQ(tree_->queries.size(), 1u);
  EXPECT_EQ(tree_->queries[0].id, 0u);
  EXPECT_EQ(tree_->queries[0].from_menu, FALSE);

  tree_->SetWindowContextHelpId(0x321);
  EXPECT_EQ(tree_->Help(0, FALSE), 1);
  EXPECT_EQ(HelpOpened(), (std::vector<ULONG_PTR>{0x321}));
  EXPECT_EQ(tree_->queries.back().link, nullptr);
  // An id given is used as it is.
  EXPECT_EQ(tree_->Help(0x55, FALSE), 1);
  EXPECT_EQ(HelpOpened(), (std::vector<ULONG_PTR>{0x321, 0x55}));
}

TEST_F(HelpTest, TheMenuCommandsHelpIdComesFirstAndTheHookMayChangeOrRefuseIt) {
  tree_->SetWindowContextHelpId(0x321);
  SetHelpId(0x2001);
  EXPECT_EQ(tree_->Help(0, FALSE), 1);
  EXPECT_EQ(HelpOpened(), (std::vector<ULONG_PTR>{0x2001}));
  EXPECT_EQ(tree_->queries.back().from_menu, TRUE);

  tree_->on_query = [](UINT& id) {
    id += 0x10000;
    return 1;
  };
  tree_->Help(0, FALSE);
  EXPECT_EQ(HelpOpened().back(), 0x12001u);
  tree_->on_query = [](UINT&) { return 0; };
  EXPECT_EQ(tree_->Help(0, TRUE), 0);
  EXPECT_EQ(HelpOpened().size(), 2u);
}

TEST_F(HelpTest, TheFrameworksHelpCommandRoutedToTheTreeOpensTheMenuCommandsHelp) {
  AFX_CMDHANDLERINFO info{};
  // Asked whether it handles help, the tree says yes only while no menu command left an id.
  EXPECT_TRUE(tree_->OnCmdMsg(ID_HELP, CN_COMMAND, nullptr, &info));
  SetHelpId(0x2001);
  EXPECT_FALSE(tree_->OnCmdMsg(ID_HELP, CN_COMMAND, nullptr, &info));
  EXPECT_TRUE(HelpOpened().empty());
  // The command itself, from the frame's routing: help for that id.
  frame_->SendMessage(WM_COMMAND, ID_HELP, 0);
  EXPECT_EQ(HelpOpened(), (std::vector<ULONG_PTR>{0x2001}));
  EXPECT_EQ(tree_->GetMenuIdHelp(), 0x2001u);
}

TEST_F(HelpTest, HelpOpensOnlyWhileTheFocusIsInTheTreesParent) {
  tree_->SetWindowContextHelpId(0x321);
  // A sibling of the tree has the focus: still inside the parent.
  CWnd sibling;
  ASSERT_TRUE(sibling.Create(nullptr, L"sibling", WS_CHILD | WS_VISIBLE, CRect(300, 0, 380, 40), frame_, 9));
  sibling.SetFocus();
  EXPECT_EQ(tree_->Help(0, FALSE), 1);
  // A window outside the parent has it.
  CWnd other;
  ASSERT_TRUE(other.CreateEx(0, AfxRegisterWndClass(0), L"other", WS_POPUP | WS_VISIBLE, 500, 0, 50, 50,
                             nullptr, nullptr));
  other.SetFocus();
  EXPECT_EQ(tree_->Help(0, FALSE), 0);
  EXPECT_EQ(HelpOpened(), (std::vector<ULONG_PTR>{0x321}));
  other.DestroyWindow();
  sibling.DestroyWindow();
}

TEST_F(HelpTest, F1InTheTreeOpensHelpThroughTheFrameworksHelpCommand) {
  tree_->SetWindowContextHelpId(0x321);
  tree_->SetFocus();
  Press(VK_F1);
  EXPECT_EQ(HelpOpened(), (std::vector<ULONG_PTR>{0x321}));
  // The menu command last pointed at wins.
  SetHelpId(0x2001);
  Press(VK_F1);
  EXPECT_EQ(HelpOpened(), (std::vector<ULONG_PTR>{0x321, 0x2001}));
  EXPECT_EQ(tree_->queries.back().from_menu, TRUE);
  // While a label is edited too: the editor is inside the tree.
  StartEdit(pump_);
  ASSERT_NE(Editor(), nullptr);
  Press(VK_F1);
  EXPECT_EQ(HelpOpened().size(), 3u);
  EXPECT_NE(Editor(), nullptr);
  Press(VK_ESCAPE);
}

TEST_F(HelpTest, ACutOffLabelShowsItsFullTextInTheTreesTooltipKeptOnTop) {
  const std::wstring long_name = L"Valve with a name far too long for the width of this tree window";
  ASSERT_EQ(model_->rename(valve_, long_name), S_OK);
  user_->pump_until_idle();
  const HWND tip = reinterpret_cast<HWND>(tree_->SendMessage(TVM_GETTOOLTIPS, 0, 0));
  ASSERT_NE(tip, nullptr);
  // The z-order changes the tooltip sees.
  static std::vector<std::pair<HWND, UINT>> moves;
  static WNDPROC previous = nullptr;
  moves.clear();
  previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
      tip, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_WINDOWPOSCHANGING) {
          const auto* pos = reinterpret_cast<const WINDOWPOS*>(l);
          if ((pos->flags & SWP_NOZORDER) == 0) moves.emplace_back(pos->hwndInsertAfter, pos->flags);
        }
        return CallWindowProcW(previous, h, m, w, l);
      })));

  CRect label;
  ASSERT_TRUE(tree_->GetItemRect(ItemOf(valve_), &label, TRUE));
  CPoint over(label.left + 10, label.CenterPoint().y);
  tree_->ClientToScreen(&over);
  user_->mouse_move(over);
  user_->pump_until_idle();
  EXPECT_FALSE(IsWindowVisible(tip));
  user_->wait(GetDoubleClickTime() + 10);
  user_->pump_until_idle();
  EXPECT_TRUE(IsWindowVisible(tip));
  wchar_t text[256] = {};
  GetWindowTextW(tip, text, 256);
  EXPECT_EQ(std::wstring(text), long_name);
  // The tree put it on top, without moving, sizing or activating it, before it showed.
  ASSERT_FALSE(moves.empty());
  EXPECT_EQ(moves.front().first, HWND_TOP);
  EXPECT_EQ(moves.front().second & (SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE),
            static_cast<UINT>(SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE));

  // A label the window shows whole has no tip.
  user_->mouse_move(CPoint(0, 0));
  user_->pump_until_idle();
  ASSERT_TRUE(tree_->GetItemRect(ItemOf(pump_), &label, TRUE));
  over = CPoint(label.left + 5, label.CenterPoint().y);
  tree_->ClientToScreen(&over);
  user_->mouse_move(over);
  user_->wait(GetDoubleClickTime() + 10);
  user_->pump_until_idle();
  EXPECT_FALSE(IsWindowVisible(tip));
  SetWindowLongPtrW(tip, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
}

}  // namespace
