// The tree under the user's hands: keys filtered before the control sees them (row by row, with
// their modifiers), double clicks, the context menu from the keyboard, the accelerators of the frames
// above the tree, and keys that outlive the item they were meant for. Every message goes through the
// framework's pump, as in a host application.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "afxext.h"
#include "afxwin.h"
#include "handlebook.h"
#include "module_fixture.h"
#include "observation.h"
#include "simulated_user.h"
#include "standin_win.h"
#include "vromodel.h"
#include "wextree.h"
#include "zfault.h"

namespace {

using standin::kAlt;
using standin::kCtrl;
using standin::kNoModifier;
using standin::kShift;

IVroNode* N(CVroModelNode* node) {
  return static_cast<IVroNode*>(node);
}

// A frame that notes the commands it receives and the selections of its tree.
class CNotingFrame : public CFrameWnd {
 public:
  std::vector<UINT> commands;
  std::vector<HTREEITEM> selections;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    commands.push_back(LOWORD(wParam));
    return CFrameWnd::OnCommand(wParam, lParam);
  }
  afx_msg void OnTreeSelChanged(NMHDR* pNMHDR, LRESULT* pResult) {
    selections.push_back(reinterpret_cast<NMTREEVIEWW*>(pNMHDR)->itemNew.hItem);
    *pResult = 0;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CNotingFrame, CFrameWnd)
  ON_NOTIFY(TVN_SELCHANGEDW, AFX_IDW_PANE_FIRST + 1, OnTreeSelChanged)
END_MESSAGE_MAP()

// A host tree that notes what reaches its window procedure and its hooks.
class CInputTree : public CWEXTreeCtrl {
 public:
  struct Seen {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  };
  IVroNode* root = nullptr;
  std::vector<Seen> seen;  // key, scroll, command and action messages, in arrival order
  std::vector<std::pair<HTREEITEM, HTREEITEM>> changes;  // OnChangeSelection(old, new)
  std::vector<std::pair<HTREEITEM, UINT>> clicks;        // OnClickItem(item, hit flags)
  std::function<void(HTREEITEM, HTREEITEM)> on_change;

  CComPtr<IVroNode> GetStructApp() override { return CComPtr<IVroNode>(root); }
  void OnChangeSelection(HTREEITEM hOld, HTREEITEM hNew) override {
    changes.emplace_back(hOld, hNew);
    if (on_change) on_change(hOld, hNew);
  }
  void OnClickItem(CWEXDataLink*, HTREEITEM hItem, UINT nFlags) override {
    clicks.emplace_back(hItem, nFlags);
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if ((message >= WM_KEYFIRST && message <= WM_SYSCHAR) || message == WM_HSCROLL || message == WM_COMMAND ||
        message == WM_WEXTREEACTION || message == WM_WEXVIEWCHANGED)
      seen.push_back({message, wParam, lParam});
    return CWEXTreeCtrl::WindowProc(message, wParam, lParam);
  }
  WORD HelpId() const { return m_nIdHelp; }
  using CWEXTreeCtrl::OnReturnKey;
  int OnEnterModifText(CWEXDataLink*) override { return 1; }

  // The key codes of the actions that reached the tree.
  std::vector<WORD> Actions() const {
    std::vector<WORD> codes;
    for (const Seen& s : seen)
      if (s.message == WM_WEXTREEACTION) codes.push_back(static_cast<WORD>(s.wParam));
    return codes;
  }
  bool Saw(UINT message, WPARAM wParam) const {
    for (const Seen& s : seen)
      if (s.message == message && s.wParam == wParam) return true;
    return false;
  }
};

class InputTest : public ModuleFixture {
 protected:
  void SetUp() override {
    ModuleFixture::SetUp();
    HandlebookReset();
    live_before_ = CVroModel::live_objects();
    CVroModel::clear_ref_faults();
    model_ = std::make_unique<CVroModel>();
    plant_ = model_->insert_node(model_->root(), L"Plant");
    pump_ = model_->insert_node(plant_, L"Pump");
    valve_ = model_->insert_node(plant_, L"Valve");
    for (int i = 0; i < 60; ++i) {
      wchar_t name[16];
      swprintf(name, 16, L"Item %02d", i);
      extra_.push_back(model_->insert_node(plant_, name));
    }
    pump_->add_cmd_item({.id = 101, .rank = 1, .text = L"Start"});
    pump_->add_cmd_item({.id = 103, .rank = 2, .text = L"Lock"});
    pump_->add_cmd_item({.id = 104, .rank = 2, .text = L"Acknowledge"});
    plant_->add_cmd_item({.id = 201, .rank = 1, .text = L"Open"});
    extra_[50]->add_cmd_item({.id = 301, .rank = 1, .text = L"Inspect"});
    extra_[40]->add_cmd_item({.id = 302, .rank = 1, .text = L"Calibrate"});

    // The tree lives in a child frame inside the host's main frame, as in a document window.
    frame_ = new CNotingFrame;
    ASSERT_TRUE(frame_->Create(nullptr, L"Host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 400, 400)));
    status_.Create(frame_);
    child_ = new CNotingFrame;
    ASSERT_TRUE(child_->Create(nullptr, L"Plant", WS_CHILD | WS_VISIBLE, CRect(0, 0, 320, 300), frame_));
    sibling_.Create(L"Edit", L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 40, 20), child_, 0x77);
    tree_ = std::make_unique<CInputTree>();
    tree_->root = N(model_->root());
    ASSERT_TRUE(tree_->Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT,
                              CRect(0, 30, 300, 230), child_, AFX_IDW_PANE_FIRST + 1));
    tree_->UpdateAllTree(false);
    tree_->Expand(tree_->GetRootItem(), TVE_EXPAND);
    tree_->Expand(ItemOf(plant_), TVE_EXPAND);
    tree_->SetFocus();
    user_.emplace();
    Pump();
    tree_->seen.clear();
  }
  void TearDown() override {
    user_.reset();
    if (tree_ != nullptr && IsWindow(tree_->m_hWnd)) tree_->DestroyWindow();
    tree_.reset();
    if (IsWindow(frame_->m_hWnd)) frame_->DestroyWindow();
    model_.reset();
    HandlebookReset();
    ModuleFixture::TearDown();
    EXPECT_EQ(CVroModel::live_objects(), live_before_);
    EXPECT_EQ(CVroModel::ref_fault_count(), 0);
  }

  // Retrieves and dispatches through the framework (PreTranslateMessage included) until the queue
  // is empty. A watchdog on the virtual clock ends a modal loop that would never end.
  void Pump() {
    const UINT_PTR watchdog = SetTimer(nullptr, 0, 10000, [](HWND, UINT, UINT_PTR, DWORD) {
      ADD_FAILURE() << "a modal loop outlived its watchdog";
      PostQuitMessage(1);
    });
    MSG msg;
    for (int n = 0; n < 10000 && PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE); ++n) {
      if (msg.message == WM_QUIT || !AfxPumpMessage()) break;
    }
    KillTimer(nullptr, watchdog);
  }

  // Presses a key with its modifiers; a menu that opens meanwhile is noted and closed with Escape.
  void Press(WORD vk, unsigned modifiers = kNoModifier) {
    menu_texts_.clear();
    menu_at_ = POINT{-1, -1};
    user_->script([this](standin::SimulatedUser& u) {
      const std::vector<standin::OpenMenu> open = standin::open_menus();
      if (open.empty()) return;
      const HMENU menu = open.front().menu;
      for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        wchar_t text[64] = {};
        GetMenuStringW(menu, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
        if (!menu_texts_.empty()) menu_texts_ += L"|";
        menu_texts_ += text;
      }
      RECT rc;
      GetWindowRect(open.front().window, &rc);
      menu_at_ = POINT{rc.left, rc.top};
      u.press(VK_ESCAPE);
    });
    user_->press(vk, modifiers);
    Pump();
    user_->clear_script();
  }

  HTREEITEM ItemOf(CVroModelNode* node) { return tree_->FindTreeItem(reinterpret_cast<DWORD_PTR>(N(node))); }

  // A screen point of the item's row whose hit-test flags include `flag`.
  POINT PointOf(HTREEITEM item, UINT flag) { return TreePointWithFlag(*tree_, item, flag); }

  bool RowShows(HTREEITEM item) {
    CRect row, client;
    tree_->GetClientRect(&client);
    return tree_->GetItemRect(item, &row, FALSE) && CRect().IntersectRect(&row, &client);
  }

  std::unique_ptr<CVroModel> model_;
  CVroModelNode* plant_ = nullptr;
  CVroModelNode* pump_ = nullptr;
  CVroModelNode* valve_ = nullptr;
  std::vector<CVroModelNode*> extra_;
  CNotingFrame* frame_ = nullptr;  // frames delete themselves when destroyed
  CNotingFrame* child_ = nullptr;
  CStatusBar status_;
  CWnd sibling_;
  std::unique_ptr<CInputTree> tree_;
  std::optional<standin::SimulatedUser> user_;
  std::wstring menu_texts_;  // the entries of the menu the last key opened, "" if none
  POINT menu_at_{};          // where that menu opened
  long live_before_ = 0;
};

// One row of the key table: what the user presses, whether the key-down reaches the control, and
// the key codes that reach the selected item.
struct KeyRow {
  const char* what;
  WORD vk;
  unsigned modifiers;
  bool down_reaches_control;
  std::vector<WORD> actions;
  bool opens_menu;
};

TEST_F(InputTest, KeyTableRowByRow) {
  tree_->SelectItem(ItemOf(pump_));
  const std::vector<KeyRow> rows = {
      {"Return: its character runs 13, its release nothing", VK_RETURN, kNoModifier, true, {13}, false},
      {"Escape: its character runs 27", VK_ESCAPE, kNoModifier, true, {27}, false},
      {"a letter: its character, then its release", 'A', kNoModifier, true, {L'a', 'A'}, false},
      {"Ctrl+Shift+A: Ctrl+A's character, then 0x6041 on release",
       'A',
       kCtrl | kShift,
       true,
       {0x6001, 0x6041},
       false},
      {"Alt+X: the system character and its release with the Alt bit",
       'X',
       kAlt,
       true,
       {0x8078, 0x8058},
       false},
      {"Shift alone", VK_SHIFT, kNoModifier, true, {}, false},
      {"Ctrl alone", VK_CONTROL, kNoModifier, true, {}, false},
      {"Home: scrolls to the left, the control still selects", VK_HOME, kNoModifier, true, {}, false},
      {"F5: refresh posted, the release runs its code", VK_F5, kNoModifier, true, {0x74}, false},
      {"F10 alone: its release runs its code", VK_F10, kNoModifier, true, {0x79}, false},
      {"Shift+F10: the context menu, nothing runs", VK_F10, kShift, false, {}, true},
      {"the menu key: the context menu, nothing runs", VK_APPS, kNoModifier, false, {}, true},
  };
  for (const KeyRow& row : rows) {
    SCOPED_TRACE(row.what);
    tree_->SelectItem(ItemOf(pump_));
    Pump();
    tree_->seen.clear();
    Press(row.vk, row.modifiers);
    const bool down_reached = tree_->Saw(WM_KEYDOWN, row.vk) || tree_->Saw(WM_SYSKEYDOWN, row.vk);
    EXPECT_EQ(down_reached, row.down_reaches_control);
    EXPECT_EQ(tree_->Actions(), row.actions);
    EXPECT_EQ(!menu_texts_.empty(), row.opens_menu) << std::string(menu_texts_.begin(), menu_texts_.end());
    for (const CInputTree::Seen& s : tree_->seen)
      if (s.message == WM_WEXTREEACTION) {
        EXPECT_EQ(s.lParam, reinterpret_cast<LPARAM>(ItemOf(pump_)));
      }
    if (row.vk == VK_HOME) {
      EXPECT_TRUE(tree_->Saw(WM_HSCROLL, SB_LEFT));
      EXPECT_EQ(tree_->GetSelectedItem(), tree_->GetRootItem());
    }
    if (row.vk == VK_F5) {
      EXPECT_TRUE(tree_->Saw(WM_COMMAND, ID_WEXREFRESH));
    }
    if (row.opens_menu) {
      EXPECT_EQ(menu_texts_, L"Start||Lock|Acknowledge");
    }
  }
  // A posted context-menu message is taken as one from the keyboard.
  tree_->SelectItem(ItemOf(valve_));
  valve_->add_cmd_item({.id = 401, .rank = 1, .text = L"Open valve"});
  user_->script([this](standin::SimulatedUser& u) {
    const std::vector<standin::OpenMenu> open = standin::open_menus();
    if (!open.empty()) menu_texts_ = std::to_wstring(GetMenuItemID(open.front().menu, 0));
    u.press(VK_ESCAPE);
  });
  menu_texts_.clear();
  tree_->PostMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(tree_->m_hWnd), MAKELPARAM(-1, -1));
  Pump();
  user_->clear_script();
  EXPECT_EQ(menu_texts_, L"401");
  EXPECT_EQ(ZFaultLog().size(), 0u);
}

TEST_F(InputTest, ReleasesOfReturnEscapeModifiersHomeF2AndF10WithShiftPostNothing) {
  tree_->SelectItem(ItemOf(pump_));
  Pump();
  // Releases alone, as after a key whose press went elsewhere.
  for (WORD vk : {WORD(VK_RETURN), WORD(VK_ESCAPE), WORD(VK_SHIFT), WORD(VK_CONTROL), WORD(VK_MENU),
                  WORD(VK_HOME), WORD(VK_APPS), WORD(VK_F2)})
    user_->key_up(vk);
  // The menu key released opens the context menu through the control's default handling: the user
  // leaves it.
  user_->script([](standin::SimulatedUser& u) { u.press(VK_ESCAPE); });
  Pump();
  user_->clear_script();
  EXPECT_TRUE(tree_->Actions().empty());
  // F10 released with Shift held posts nothing; without Shift its code.
  user_->key_down(VK_SHIFT);
  user_->key_up(VK_F10);
  user_->key_up(VK_SHIFT);
  user_->key_up(VK_F10);
  // F10 released alone also opens the menu bar's loop: the user leaves it.
  for (int i = 0; i < 3; ++i) user_->script([](standin::SimulatedUser& u) { u.press(VK_ESCAPE); });
  Pump();
  user_->clear_script();
  EXPECT_EQ(tree_->Actions(), std::vector<WORD>{0x79});
}

TEST_F(InputTest, OnlyThePressedBitOfAModifierCounts) {
  tree_->SelectItem(ItemOf(pump_));
  Press(VK_SHIFT);
  Press(VK_CONTROL);
  ASSERT_EQ(GetKeyState(VK_SHIFT) & 1, 1) << "Shift toggled";
  ASSERT_EQ(GetKeyState(VK_CONTROL) & 1, 1) << "Ctrl toggled";
  tree_->seen.clear();
  Press('A');
  EXPECT_EQ(tree_->Actions(), (std::vector<WORD>{L'a', 'A'}));
}

TEST_F(InputTest, CharactersBeyondALatinByteTypedAloneRunNothing) {
  tree_->SelectItem(ItemOf(pump_));
  pump_->set_key(0x2026, 103);  // would be Shift+Up
  Pump();
  user_->type_text(L"\u2026");
  Pump();
  EXPECT_TRUE(model_->executed().empty());
  for (WORD code : tree_->Actions()) EXPECT_NE(code, 0x2026);
}

TEST_F(InputTest, KeysAndTheHostsReturnHookRunTheNodesCommands) {
  pump_->set_key(0x4000 | 'L', 103);
  pump_->set_key(VK_RETURN, 104);
  plant_->set_key(VK_RETURN, 201);
  tree_->SelectItem(ItemOf(pump_));
  Press('L', kCtrl);
  Press(VK_RETURN);
  ASSERT_EQ(model_->executed().size(), 2u);
  EXPECT_EQ(model_->executed()[0].id, 103);
  EXPECT_EQ(model_->executed()[1].id, 104);
  // The host's Return hook runs the default command of the item it names.
  model_->clear_logs();
  tree_->OnReturnKey(ItemOf(plant_));
  Pump();
  ASSERT_EQ(model_->executed().size(), 1u);
  EXPECT_EQ(model_->executed()[0].node, plant_);
}

TEST_F(InputTest, DoubleClickOnTheLabelRunsTheDefaultCommandButNotOnTheButtonOrIndent) {
  pump_->set_key(VK_RETURN, 104);
  plant_->set_key(VK_RETURN, 201);
  const HTREEITEM root = tree_->GetRootItem();
  tree_->SelectItem(root);
  Pump();
  const HTREEITEM plant = ItemOf(plant_);
  const HTREEITEM pump = ItemOf(pump_);
  user_->wait(1000);
  user_->double_click(PointOf(plant, TVHT_ONITEMBUTTON));
  Pump();
  user_->wait(1000);
  tree_->Expand(plant, TVE_EXPAND);
  user_->double_click(PointOf(pump, TVHT_ONITEMINDENT));
  Pump();
  EXPECT_EQ(tree_->GetSelectedItem(), root);
  EXPECT_TRUE(model_->executed().empty());
  EXPECT_TRUE(tree_->Actions().empty());

  user_->wait(1000);
  user_->double_click(PointOf(pump, TVHT_ONITEMLABEL));
  Pump();
  EXPECT_EQ(tree_->GetSelectedItem(), pump);
  ASSERT_EQ(model_->executed().size(), 1u);
  EXPECT_EQ(model_->executed()[0].id, 104);
  EXPECT_EQ(model_->executed()[0].node, pump_);
  // Each click told the host where it landed.
  ASSERT_FALSE(tree_->clicks.empty());
  EXPECT_EQ(tree_->clicks.back().first, pump);
  EXPECT_NE(tree_->clicks.back().second & TVHT_ONITEMLABEL, 0u);
}

TEST_F(InputTest, KeyboardContextMenuScrollsTheSelectedItemIntoViewAndOpensAtIt) {
  for (auto [node, vk, modifiers, text] :
       {std::tuple{extra_[50], WORD(VK_F10), unsigned(kShift), L"Inspect"},
        std::tuple{extra_[40], WORD(VK_APPS), unsigned(kNoModifier), L"Calibrate"}}) {
    const HTREEITEM item = ItemOf(node);
    tree_->SelectItem(item);
    tree_->SendMessage(WM_VSCROLL, SB_TOP, 0);
    Pump();
    ASSERT_FALSE(RowShows(item));
    EXPECT_EQ(tree_->IsItemVisible(item), 0);
    tree_->seen.clear();
    Press(vk, modifiers);
    EXPECT_EQ(menu_texts_, text);
    EXPECT_TRUE(RowShows(item));
    EXPECT_EQ(tree_->IsItemVisible(item), 1);
    EXPECT_TRUE(tree_->Saw(WM_WEXVIEWCHANGED, 0));
    // The menu opened on the item's row, right of its indent.
    CRect row;
    tree_->GetItemRect(item, &row, FALSE);
    tree_->ClientToScreen(&row);
    EXPECT_GE(menu_at_.y, row.top);
    EXPECT_LT(menu_at_.y, row.bottom);
    UINT flags = 0;
    CPoint at(menu_at_);
    tree_->ScreenToClient(&at);
    EXPECT_EQ(tree_->HitTest(at, &flags), item);
    EXPECT_EQ(flags & (TVHT_ONITEMINDENT | TVHT_ONITEMBUTTON), 0u);
    EXPECT_EQ(tree_->GetSelectedItem(), item);
  }
  EXPECT_EQ(ZFaultLog().size(), 0u);
}

TEST_F(InputTest, KeyboardContextMenuBringsALabelBesideTheWindowIntoView) {
  model_->root()->add_cmd_item({.id = 501, .rank = 1, .text = L"Properties"});
  tree_->MoveWindow(0, 30, 45, 200);
  Pump();
  auto label_shows = [this](HTREEITEM item) {
    CRect label, client;
    tree_->GetClientRect(&client);
    return tree_->GetItemRect(item, &label, TRUE) && CRect().IntersectRect(&label, &client);
  };
  // A deep label right of the narrow window.
  const HTREEITEM pump = ItemOf(pump_);
  tree_->SelectItem(pump);
  tree_->SendMessage(WM_HSCROLL, SB_LEFT, 0);
  Pump();
  ASSERT_FALSE(label_shows(pump));
  Press(VK_F10, kShift);
  EXPECT_EQ(menu_texts_, L"Start||Lock|Acknowledge");
  EXPECT_TRUE(label_shows(pump));
  // The top label left of a window scrolled to the right.
  const HTREEITEM root = tree_->GetRootItem();
  tree_->SelectItem(root);
  tree_->SendMessage(WM_HSCROLL, SB_RIGHT, 0);
  Pump();
  ASSERT_FALSE(label_shows(root));
  Press(VK_APPS);
  EXPECT_EQ(menu_texts_, L"Properties");
  EXPECT_TRUE(label_shows(root));
}

TEST_F(InputTest, KeyboardContextMenuWithoutSelectionShowsTheBackgroundMenu) {
  tree_->SelectItem(nullptr);
  Pump();
  ASSERT_EQ(tree_->GetSelectedItem(), nullptr);
  // The cursor rests outside the tree; the menu key opens the menu for no item there.
  CRect frame;
  frame_->GetWindowRect(&frame);
  user_->mouse_move(POINT{frame.right - 20, frame.bottom - 20});
  Pump();
  Press(VK_APPS);
  EXPECT_EQ(menu_texts_, L"&Refresh|&Go to item...");
  EXPECT_EQ(menu_at_.x, frame.right - 20);
  EXPECT_EQ(tree_->GetSelectedItem(), nullptr);
}

TEST_F(InputTest, KeyForAnItemDeletedBeforeItsCodeArrivesRunsNothing) {
  // Typing a letter posts its code for the selected item; the control's search then moves the
  // selection, and the host deletes the node left behind.
  pump_->set_key(L'v', 103);
  valve_->set_key(L'v', 401);
  valve_->add_cmd_item({.id = 401, .rank = 1, .text = L"Open valve"});
  tree_->SelectItem(ItemOf(pump_));
  Pump();
  tree_->on_change = [this](HTREEITEM hOld, HTREEITEM) {
    if (hOld != nullptr && hOld == ItemOf(pump_)) model_->delete_node(pump_);
  };
  Press('V');
  tree_->on_change = nullptr;
  EXPECT_EQ(ItemOf(pump_), nullptr);
  EXPECT_EQ(tree_->GetSelectedItem(), ItemOf(valve_));
  EXPECT_TRUE(model_->executed().empty()) << "the key ran on another node";
  EXPECT_EQ(ZFaultLog().size(), 0u);
  // The next key reaches the item now selected.
  Press('V');
  ASSERT_EQ(model_->executed().size(), 1u);
  EXPECT_EQ(model_->executed()[0].node, valve_);
}

TEST_F(InputTest, AcceleratorsOfTheFramesAboveTheTreeComeFirst) {
  ACCEL inner[] = {{FVIRTKEY | FCONTROL, 'G', 901}};
  ACCEL outer[] = {{FVIRTKEY, VK_F5, 900}};
  child_->m_hAccelTable = CreateAcceleratorTableW(inner, 1);
  frame_->m_hAccelTable = CreateAcceleratorTableW(outer, 1);
  tree_->SelectItem(ItemOf(pump_));
  Press('G', kCtrl);
  Press(VK_F5);
  EXPECT_EQ(child_->commands, std::vector<UINT>{901});
  EXPECT_EQ(frame_->commands, std::vector<UINT>{900});
  // The keys translated never reached the control, nor posted the tree's own refresh.
  EXPECT_FALSE(tree_->Saw(WM_KEYDOWN, 'G'));
  EXPECT_FALSE(tree_->Saw(WM_KEYDOWN, VK_F5));
  EXPECT_FALSE(tree_->Saw(WM_COMMAND, ID_WEXREFRESH));
  DestroyAcceleratorTable(child_->m_hAccelTable);
  DestroyAcceleratorTable(frame_->m_hAccelTable);
  child_->m_hAccelTable = frame_->m_hAccelTable = nullptr;
}

TEST_F(InputTest, F2StartsEditingTheSelectedLabelAndReturnOrEscapeEndIt) {
  tree_->SelectItem(ItemOf(valve_));
  valve_->add_cmd_item({.id = 401, .rank = 1, .text = L"Open valve"});
  valve_->set_key(L'x', 401);
  valve_->set_key('X', 401);
  valve_->set_key(VK_RETURN, 401);
  valve_->set_key(VK_ESCAPE, 401);
  Press(VK_F2);
  CEdit* edit = tree_->GetEditControl();
  ASSERT_NE(edit, nullptr);
  wchar_t text[32] = {};
  ::GetWindowTextW(edit->m_hWnd, text, 32);
  EXPECT_STREQ(text, L"Valve");
  // What is typed into the editor is its text, not keys of the item; Escape drops it.
  user_->type_text(L"x");
  Pump();
  Press(VK_ESCAPE);
  EXPECT_EQ(tree_->GetEditControl(), nullptr);
  EXPECT_EQ(valve_->name(), L"Valve");
  EXPECT_EQ(tree_->GetItemText(ItemOf(valve_)), CString(L"Valve"));
  // Return ends the edit with the typed name.
  Press(VK_F2);
  ASSERT_NE(tree_->GetEditControl(), nullptr);
  user_->type_text(L"Tap");
  Pump();
  Press(VK_RETURN);
  EXPECT_EQ(tree_->GetEditControl(), nullptr);
  EXPECT_EQ(valve_->name(), L"Tap");
  EXPECT_EQ(tree_->GetItemText(ItemOf(valve_)), CString(L"Tap"));
  EXPECT_TRUE(model_->executed().empty()) << "no key of the edit reached the item's commands";
  EXPECT_TRUE(tree_->Actions().empty());
}

TEST_F(InputTest, FocusLeavingTheParentWindowForgetsTheMenuHelpId) {
  tree_->SendMessage(WM_WEXSETHELPID, 0x77, 0);
  sibling_.SetFocus();
  EXPECT_EQ(tree_->HelpId(), 0x77) << "a sibling in the same window keeps it";
  tree_->SetFocus();
  CWnd outside;
  outside.CreateEx(0, AfxRegisterWndClass(0), L"other", WS_POPUP | WS_VISIBLE, 500, 0, 50, 50, nullptr,
                   nullptr);
  outside.SetFocus();
  EXPECT_EQ(tree_->HelpId(), 0);
  outside.DestroyWindow();
}

TEST_F(InputTest, SelectionByNodeOrLinkTellsTheHostAndShowsTheIdlePrompt) {
  tree_->SelectItem(ItemOf(pump_));
  frame_->SetMessageText(L"busy");
  tree_->changes.clear();
  tree_->Select(N(valve_));
  EXPECT_EQ(tree_->GetSelectedItem(), ItemOf(valve_));
  ASSERT_EQ(tree_->changes.size(), 1u);
  EXPECT_EQ(tree_->changes[0], std::make_pair(ItemOf(pump_), ItemOf(valve_)));
  EXPECT_EQ(standin::observe::status_text(status_.m_hWnd), L"Ready");
  // The window holding the tree follows the selection too.
  ASSERT_FALSE(child_->selections.empty());
  EXPECT_EQ(child_->selections.back(), ItemOf(valve_));
  tree_->Select(reinterpret_cast<CWEXDataLink*>(tree_->GetItemData(ItemOf(plant_))));
  EXPECT_EQ(tree_->GetSelectedItem(), ItemOf(plant_));
  // Nodes and links the tree does not show change nothing.
  CVroModel other;
  tree_->Select(N(other.root()));
  tree_->Select(static_cast<CWEXDataLink*>(nullptr));
  EXPECT_EQ(tree_->GetSelectedItem(), ItemOf(plant_));
}

TEST_F(InputTest, WheelTellsTheViewChangedAndTheTreePaintsItsOwnBackground) {
  tree_->seen.clear();
  const HTREEITEM first = tree_->GetFirstVisibleItem();
  CRect client;
  tree_->GetClientRect(&client);
  CPoint centre = client.CenterPoint();
  tree_->ClientToScreen(&centre);
  user_->wheel(-WHEEL_DELTA, centre);
  Pump();
  EXPECT_TRUE(tree_->Saw(WM_WEXVIEWCHANGED, 0));
  EXPECT_NE(tree_->GetFirstVisibleItem(), first);
  CClientDC dc(tree_.get());
  EXPECT_EQ(tree_->SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc.m_hDC), 0), 0);
  const HCURSOR shown = tree_->SetTreeCursor(IDC_WAIT);
  EXPECT_EQ(shown, GetCursor());
  EXPECT_EQ(standin::observe::cursor_id(), 32514);
}

}  // namespace
