// Renaming a tree item in place, as a user does it: F2 on the selected item, typing, Return or
// Escape, in a host frame over the in-memory model. The node gets the name and the label shows the
// node's name; hooks may veto the edit, change the text or refuse it; a failing rename beeps; edits
// that race a deletion or outlive the tree's window end without harm.
#include "edit_host_fixture.h"

namespace {

using edit_host::CEditTree;
using edit_host::ID_EDIT_CUT;
using edit_host::ID_EDIT_PASTE;
using edit_host::ItemEditTest;
using edit_host::N;

TEST_F(ItemEditTest, F2TypingAndReturnRenameTheNodeThroughTheEditorOverTheLabel) {
  StartEdit(pump_);
  const HWND editor = Editor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(GetParent(editor), tree_->m_hWnd);
  EXPECT_EQ(GetFocus(), editor);
  // The editor lies over the label, starts with the node's name all selected, and keeps the keys
  // a dialog would take.
  CRect label;
  ASSERT_TRUE(tree_->GetItemRect(ItemOf(pump_), &label, TRUE));
  RECT placed;
  GetWindowRect(editor, &placed);
  tree_->ScreenToClient(&placed);
  EXPECT_LE(placed.left, label.left + 1);
  EXPECT_TRUE(placed.top <= label.top && placed.bottom >= label.bottom);
  EXPECT_EQ(EditorText(), L"Pump");
  DWORD start = 0, end = 0;
  SendMessageW(editor, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 4u);
  EXPECT_EQ(SendMessageW(editor, WM_GETDLGCODE, 0, 0), DLGC_WANTALLKEYS);
  EXPECT_EQ(SendMessageW(editor, EM_GETLIMITTEXT, 0, 0), 255);

  Type(L"Motor");  // typed over the selection
  EXPECT_EQ(EditorText(), L"Motor");
  Press(VK_RETURN);

  EXPECT_EQ(Editor(), nullptr);
  EXPECT_FALSE(IsWindow(editor));
  EXPECT_EQ(pump_->name(), L"Motor");
  EXPECT_EQ(Label(pump_), L"Motor");
  EXPECT_EQ(tree_->quit_texts, (std::vector<std::wstring>{L"Motor"}));
  EXPECT_TRUE(ErrorBeeps().empty());
  EXPECT_EQ(GetFocus(), tree_->m_hWnd);

  // A second edit of the same item works the same way; Return typed as a character ends it too.
  StartEdit(pump_);
  ASSERT_NE(Editor(), nullptr);
  Type(L"Drive");
  SendMessageW(Editor(), WM_CHAR, VK_RETURN, 0);
  user_->pump_until_idle();
  EXPECT_EQ(Editor(), nullptr);
  EXPECT_EQ(pump_->name(), L"Drive");
  EXPECT_EQ(Label(pump_), L"Drive");
}

TEST_F(ItemEditTest, EscapeDropsTheTextAndLeavesNodeAndLabelAlone) {
  StartEdit(pump_);
  Type(L"Nothing");
  Press(VK_ESCAPE);
  EXPECT_EQ(Editor(), nullptr);
  EXPECT_EQ(pump_->name(), L"Pump");
  EXPECT_EQ(Label(pump_), L"Pump");
  EXPECT_TRUE(tree_->quit_texts.empty());

  // Escape typed as a character does the same.
  StartEdit(pump_);
  Type(L"Nothing");
  SendMessageW(Editor(), WM_CHAR, VK_ESCAPE, 0);
  user_->pump_until_idle();
  EXPECT_EQ(Editor(), nullptr);
  EXPECT_EQ(pump_->name(), L"Pump");
  EXPECT_EQ(Label(pump_), L"Pump");
}

TEST_F(ItemEditTest, DefaultHooksRefuseEveryEditWithABeep) {
  tree_->default_enter = true;
  StartEdit(pump_);
  EXPECT_EQ(Editor(), nullptr);
  EXPECT_EQ(ErrorBeeps().size(), 1u);
  EXPECT_EQ(tree_->EditLabel(ItemOf(valve_)), nullptr);
  EXPECT_EQ(ErrorBeeps().size(), 2u);
}

TEST_F(ItemEditTest, EachHookMayVetoAndOnlyTheEntryHookBeeps) {
  // The entry hook refuses one node.
  tree_->refused = valve_;
  StartEdit(valve_);
  EXPECT_EQ(Editor(), nullptr);
  EXPECT_EQ(ErrorBeeps().size(), 1u);

  // No text to start with: refused without a beep.
  tree_->empty_name = true;
  StartEdit(pump_);
  EXPECT_EQ(Editor(), nullptr);
  EXPECT_EQ(ErrorBeeps().size(), 1u);
  tree_->empty_name = false;

  // The exit hook keeps the old name, and the label does not show the typed text.
  tree_->on_quit = [](CWEXDataLink*, CString&) { return 0; };
  StartEdit(pump_);
  Type(L"Refused");
  Press(VK_RETURN);
  EXPECT_EQ(tree_->quit_texts, (std::vector<std::wstring>{L"Refused"}));
  EXPECT_EQ(pump_->name(), L"Pump");
  EXPECT_EQ(Label(pump_), L"Pump");
  EXPECT_EQ(ErrorBeeps().size(), 1u);
}

TEST_F(ItemEditTest, ExitHookMayChangeTheNameTheNodeGets) {
  tree_->on_quit = [](CWEXDataLink*, CString& text) {
    text = L"P-" + text;
    return 1;
  };
  StartEdit(pump_);
  Type(L"101");
  Press(VK_RETURN);
  EXPECT_EQ(pump_->name(), L"P-101");
  EXPECT_EQ(Label(pump_), L"P-101");

  // The label follows the node even when the model tells nobody of the rename.
  model_->set_silent(true);
  StartEdit(pump_);
  Type(L"202");
  Press(VK_RETURN);
  model_->set_silent(false);
  EXPECT_EQ(pump_->name(), L"P-202");
  EXPECT_EQ(Label(pump_), L"P-202");
}

TEST_F(ItemEditTest, FailingRenameBeepsAndTheLabelShowsTheNodesName) {
  model_->inject_fault(pump_, VroOp::SetName, 1);
  StartEdit(pump_);
  Type(L"Broken");
  Press(VK_RETURN);
  EXPECT_EQ(pump_->name(), L"Pump");
  EXPECT_EQ(Label(pump_), L"Pump");
  EXPECT_EQ(ErrorBeeps().size(), 1u);
  // The failure was reported, not swallowed.
  bool reported = false;
  for (const ZFaultLogEntry& e : ZFaultLog())
    reported = reported || (e.kind == ZFaultEntryKind::FaultReported && e.status == E_FAIL);
  EXPECT_TRUE(reported);
  EXPECT_EQ(Editor(), nullptr);
}

TEST_F(ItemEditTest, SameTextIsNoRenameButAChangeOfCaseIs) {
  StartEdit(pump_);
  Press(VK_RETURN);
  EXPECT_TRUE(tree_->quit_texts.empty());
  EXPECT_EQ(pump_->name(), L"Pump");

  StartEdit(pump_);
  Type(L"PUMP");
  Press(VK_RETURN);
  EXPECT_EQ(tree_->quit_texts, (std::vector<std::wstring>{L"PUMP"}));
  EXPECT_EQ(pump_->name(), L"PUMP");
  EXPECT_EQ(Label(pump_), L"PUMP");
}

TEST_F(ItemEditTest, TheEditorTakesNoMoreThanTheTreesLimit) {
  StartEdit(pump_);
  Type(std::wstring(300, L'x'));
  EXPECT_EQ(EditorText(), std::wstring(255, L'x'));
  Press(VK_RETURN);
  EXPECT_EQ(pump_->name(), std::wstring(255, L'x'));
  EXPECT_EQ(Label(pump_), std::wstring(255, L'x'));

  tree_->max_length = 8;
  StartEdit(valve_);
  EXPECT_EQ(SendMessageW(Editor(), EM_GETLIMITTEXT, 0, 0), 8);
  Type(L"Valve-1234");
  EXPECT_EQ(EditorText(), L"Valve-12");
  Press(VK_RETURN);
  EXPECT_EQ(valve_->name(), L"Valve-12");
}

TEST_F(ItemEditTest, TheEditorIsAWholeEditControl) {
  StartEdit(pump_);
  // Caret moves, a selection made with the keyboard typed over, cut and paste, undo.
  Press(VK_END);
  Type(L" 7");
  Press(VK_HOME);
  Press(VK_RIGHT, standin::kShift | standin::kCtrl);  // "Pump "
  Type(L"X");
  EXPECT_EQ(EditorText(), L"X7");
  Press('Z', standin::kCtrl);
  EXPECT_EQ(EditorText(), L"Pump 7");
  Press('A', standin::kCtrl);
  Press('X', standin::kCtrl);
  EXPECT_EQ(EditorText(), L"");
  Press('V', standin::kCtrl);
  Press('V', standin::kCtrl);
  EXPECT_EQ(EditorText(), L"Pump 7Pump 7");
  Press(VK_RETURN);
  EXPECT_EQ(pump_->name(), L"Pump 7Pump 7");
}

TEST_F(ItemEditTest, AClickElsewhereEndsTheEditKeepingTheText) {
  StartEdit(pump_);
  Type(L"Clicked");
  user_->wait(1000);
  CRect row;
  ASSERT_TRUE(tree_->GetItemRect(ItemOf(valve_), &row, TRUE));
  CPoint at = row.CenterPoint();
  tree_->ClientToScreen(&at);
  user_->click(at);
  user_->pump_until_idle();
  EXPECT_EQ(Editor(), nullptr);
  EXPECT_EQ(pump_->name(), L"Clicked");
  EXPECT_EQ(Label(pump_), L"Clicked");
  EXPECT_EQ(tree_->GetSelectedItem(), ItemOf(valve_));

  // Another window taking the focus does the same.
  StartEdit(valve_);
  Type(L"Focus");
  CWnd other;
  ASSERT_TRUE(other.CreateEx(0, AfxRegisterWndClass(0), L"other", WS_POPUP | WS_VISIBLE, 500, 0, 50, 50,
                             nullptr, nullptr));
  other.SetFocus();
  user_->pump_until_idle();
  EXPECT_EQ(Editor(), nullptr);
  EXPECT_EQ(valve_->name(), L"Focus");
  EXPECT_EQ(Label(valve_), L"Focus");
  other.DestroyWindow();
}

TEST_F(ItemEditTest, TheEditorsMenuComesFromTheHostAndItsCommandsGoToTheFrame) {
  StartEdit(pump_);
  const HWND editor = Editor();
  ASSERT_NE(editor, nullptr);
  std::vector<std::wstring> seen;
  POINT shown_at{};
  // Each time a menu opens: its entries and place, then a click on the entry `choose`.
  auto choose = [&](int entry) {
    return [&, entry](standin::SimulatedUser& u) {
      const std::vector<standin::OpenMenu> open = standin::open_menus();
      if (open.empty()) return;
      seen.clear();
      const int count = GetMenuItemCount(open.front().menu);
      for (int i = 0; i < count; ++i) {
        wchar_t text[64] = {};
        GetMenuStringW(open.front().menu, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
        seen.emplace_back(text);
      }
      RECT area;
      GetWindowRect(open.front().window, &area);
      shown_at = POINT{area.left, area.top};
      RECT rc;
      GetMenuItemRect(open.front().window, open.front().menu, static_cast<UINT>(entry), &rc);
      u.click(POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2});
    };
  };
  const UINT_PTR watchdog = SetTimer(nullptr, 0, 10000, [](HWND, UINT, UINT_PTR, DWORD) {
    ADD_FAILURE() << "a modal loop outlived its watchdog";
    PostQuitMessage(1);
  });
  Type(L"Abc");
  Press('A', standin::kCtrl);
  // From the keyboard the menu opens just inside the editor's corner: cut.
  user_->script(choose(0));
  Press(VK_F10, standin::kShift);
  EXPECT_EQ(seen, (std::vector<std::wstring>{L"Cu&t", L"&Copy", L"&Paste"}));
  POINT corner{5, 5};
  ClientToScreen(editor, &corner);
  EXPECT_EQ(shown_at.x, corner.x);
  EXPECT_EQ(shown_at.y, corner.y);
  EXPECT_EQ(frame_->commands, (std::vector<UINT>{ID_EDIT_CUT}));
  EXPECT_EQ(EditorText(), L"");

  // With the mouse, at the point clicked: paste.
  user_->script(choose(2));
  RECT area;
  GetWindowRect(editor, &area);
  user_->wait(1000);
  user_->right_click(POINT{area.left + 10, area.top + 4});
  user_->pump_until_idle();
  KillTimer(nullptr, watchdog);
  user_->clear_script();
  EXPECT_EQ(seen.size(), 3u);
  EXPECT_EQ(shown_at.x, area.left + 10);
  EXPECT_EQ(frame_->commands, (std::vector<UINT>{ID_EDIT_CUT, ID_EDIT_PASTE}));
  EXPECT_EQ(EditorText(), L"Abc");
  // The menus did not end the edit.
  EXPECT_EQ(Editor(), editor);
  Press(VK_RETURN);
  EXPECT_EQ(pump_->name(), L"Abc");
}

TEST_F(ItemEditTest, DeletingTheNodeWhileItsLabelIsEditedEndsTheEdit) {
  StartEdit(pump_);
  Type(L"Gone");
  ASSERT_NE(Editor(), nullptr);
  ASSERT_EQ(model_->delete_node(pump_), S_OK);
  user_->pump_until_idle();
  EXPECT_EQ(Editor(), nullptr);
  EXPECT_EQ(tree_->FindTreeItem(reinterpret_cast<DWORD_PTR>(N(valve_))), ItemOf(valve_));
  // The tree edits again afterwards.
  StartEdit(valve_);
  Type(L"Still");
  Press(VK_RETURN);
  EXPECT_EQ(valve_->name(), L"Still");
}

TEST_F(ItemEditTest, ARenameThatDeletesItsNodeLeavesNoItemAndNoReferenceBehind) {
  // The host deletes the node while the rename is decided.
  tree_->on_quit = [this](CWEXDataLink*, CString&) {
    model_->delete_node(pump_);
    return 1;
  };
  StartEdit(pump_);
  Type(L"Raced");
  Press(VK_RETURN);
  EXPECT_EQ(Editor(), nullptr);
  EXPECT_EQ(model_->find(L"Pump"), nullptr);
  EXPECT_EQ(tree_->GetChildItem(ItemOf(plant_)), ItemOf(valve_));
  EXPECT_EQ(tree_->GetNextSiblingItem(ItemOf(valve_)), nullptr);
  EXPECT_EQ(Label(valve_), L"Valve");
}

TEST_F(ItemEditTest, AnEditEndedWithTheTreesWindowGoingHarmsNothing) {
  StartEdit(pump_);
  Type(L"Last");
  const HWND editor = Editor();
  ASSERT_NE(editor, nullptr);
  tree_->DestroyWindow();
  user_->pump_until_idle();
  EXPECT_FALSE(IsWindow(editor));
  // The node has whatever name the ending edit gave it, and nothing else happened to it.
  EXPECT_TRUE(pump_->name() == L"Pump" || pump_->name() == L"Last");

  // The whole host going while an edit runs: frame, tree window and tree object.
  frame_->SetActiveView(nullptr);
  tree_ = std::make_unique<CEditTree>();
  tree_->root = N(model_->root());
  ASSERT_TRUE(tree_->Create(WS_CHILD | WS_VISIBLE | TVS_EDITLABELS, CRect(0, 0, 300, 400), frame_, 7));
  frame_->SetActiveView(tree_.get());
  tree_->UpdateAllTree(false);
  tree_->Expand(tree_->GetRootItem(), TVE_EXPAND);
  tree_->Expand(tree_->FindTreeItem(reinterpret_cast<DWORD_PTR>(N(plant_))), TVE_EXPAND);
  tree_->SetFocus();
  StartEdit(valve_);
  ASSERT_NE(Editor(), nullptr);
  Type(L"Late");
  frame_->DestroyWindow();  // the frame deletes itself
  frame_ = nullptr;
  user_->pump_until_idle();
  tree_.reset();
  EXPECT_TRUE(valve_->name() == L"Valve" || valve_->name() == L"Late");
}

}  // namespace
