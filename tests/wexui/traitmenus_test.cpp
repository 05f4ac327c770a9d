// The tree's context menus and command routing, as a user meets them: a right click on an item of a
// tree in a host frame opens a menu built from the command items of the item's link and node, the
// chosen entry runs on that node, keys run the commands they translate to, and clicks beside the
// items show the host's background menu.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "afxext.h"
#include "afxwin.h"
#include "handlebook.h"
#include "menu_snapshot.h"
#include "module_fixture.h"
#include "observation.h"
#include "simulated_user.h"
#include "standin_win.h"
#include "vromodel.h"
#include "wextree.h"
#include "zfault.h"

namespace {

IVroNode* N(CVroModelNode* node) {
  return static_cast<IVroNode*>(node);
}

// A host frame that sets the states of every pop-up it owns through its command routing, as a
// host's main frame does.
class CHostFrame : public CFrameWnd {
 public:
  afx_msg void OnInitMenuPopup(CMenu* pPopup, UINT /*nIndex*/, BOOL bSysMenu) {
    if (bSysMenu || pPopup == nullptr) return;
    const UINT count = pPopup->GetMenuItemCount();
    for (UINT i = 0; i < count; ++i) {
      CCmdUI state;
      state.m_pMenu = pPopup;
      state.m_nIndex = i;
      state.m_nIndexMax = count;
      state.m_nID = pPopup->GetMenuItemID(static_cast<int>(i));
      if (state.m_nID == 0 || state.m_nID == static_cast<UINT>(-1)) continue;
      state.DoUpdate(this, FALSE);
    }
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CHostFrame, CFrameWnd)
  ON_WM_INITMENUPOPUP()
END_MESSAGE_MAP()

class CMenuTree : public CWEXTreeCtrl {
 public:
  IVroNode* root = nullptr;
  bool refuse = false;             // CustomizeContextualMenu answers 0
  UINT drop_id = 0;                // AcceptMenu drops this command
  int dropping_seen = -1;          // m_bDropping while the last command ran
  std::vector<UINT> own_commands;  // commands the window's own routing received

  CComPtr<IVroNode> GetStructApp() override { return CComPtr<IVroNode>(root); }
  int CustomizeContextualMenu(CComPtr<IVroNode>) override { return refuse ? 0 : 1; }
  int AcceptMenu(CWEXDataLink*, UINT nID, CString&) override { return nID != drop_id; }
  BYTE Dropping() const { return m_bDropping; }
  WORD HelpId() const { return m_nIdHelp; }
  using CWEXTreeCtrl::GetAllMenus;
};

class TraitMenusTest : public ModuleFixture {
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
    // Pump: ranks 3, 1, 3, 2 arriving in that order, a sub-menu, a hidden and a dropped command.
    pump_->add_cmd_item({.id = 103, .rank = 3, .text = L"Lock"});
    pump_->add_cmd_item({.id = 101, .rank = 1, .text = L"Start"});
    pump_->add_cmd_item({.id = 104, .rank = 3, .text = L"Acknowledge"});
    pump_->add_cmd_item({.id = 102,
                         .rank = 2,
                         .text = L"Modes",
                         .sub_items = {{.id = 110, .text = L"Auto"}, {.id = 111, .text = L"Manual"}}});
    pump_->add_cmd_item({.id = 105, .rank = 2, .flags = 0, .text = L"Never"});
    pump_->set_menu_id(101);

    frame_ = new CHostFrame;
    ASSERT_TRUE(frame_->Create(nullptr, L"Host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 400, 500)));
    status_.Create(frame_);
    tree_ = std::make_unique<CMenuTree>();
    tree_->root = N(model_->root());
    ASSERT_TRUE(tree_->Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT,
                              CRect(0, 0, 300, 400), frame_, AFX_IDW_PANE_FIRST));
    frame_->SetActiveView(tree_.get());
    frame_->RecalcLayout();
    tree_->UpdateAllTree(false);
    tree_->Expand(tree_->GetRootItem(), TVE_EXPAND);
    tree_->Expand(ItemOf(plant_), TVE_EXPAND);
    tree_->SetFocus();
    user_.emplace();
    user_->pump_until_idle();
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

  HTREEITEM ItemOf(CVroModelNode* node) { return tree_->FindTreeItem(reinterpret_cast<DWORD_PTR>(N(node))); }

  // A screen point of the item's row whose hit-test flags include `flag`.
  POINT PointOf(HTREEITEM item, UINT flag) { return PointIn(*tree_, item, flag); }
  POINT PointIn(CMenuTree& tree, HTREEITEM item, UINT flag) { return TreePointWithFlag(tree, item, flag); }

  // Right-clicks at `at`; when a menu opens, remembers it and clicks the entry `choose` (the first
  // entry of that text at any level, opening its sub-menu first) or presses Escape.
  void RightClick(POINT at, const std::wstring& choose = L"") {
    user_->wait(1000);  // never a double click with the click before
    menus_seen_ = ChooseInMenu(
        *user_, [this, at] { user_->right_click(at); }, choose, on_open_);
  }

  std::unique_ptr<CVroModel> model_;
  CVroModelNode* plant_ = nullptr;
  CVroModelNode* pump_ = nullptr;
  CVroModelNode* valve_ = nullptr;
  CHostFrame* frame_ = nullptr;  // deletes itself when destroyed
  CStatusBar status_;
  std::unique_ptr<CMenuTree> tree_;
  std::optional<standin::SimulatedUser> user_;
  std::vector<Entry> menus_seen_;
  // Runs once when a menu opens, instead of choosing an entry.
  std::function<void(standin::SimulatedUser&, const standin::OpenMenu&)> on_open_;
  long live_before_ = 0;
};

TEST_F(TraitMenusTest, RightClickOnItemShowsVisibleCommandsInRankGroupsWithStates) {
  CWEXDataLink* link = reinterpret_cast<CWEXDataLink*>(tree_->GetItemData(ItemOf(pump_)));
  ASSERT_NE(link, nullptr);
  CVroModel extra_model;
  CVroModelCmdItem* extra = extra_model.root()->add_cmd_item({.id = 120, .rank = 2, .text = L"Inspect"});
  ASSERT_EQ(link->SetCmdItem(extra, 0), 1);
  pump_->set_cmd_state(101, true, false);  // Start greyed by the node
  pump_->set_cmd_state(103, false, true);  // Lock ticked
  HandlebookSetCommandState(104, L"Disabled");
  HandlebookSetCommandState(111, L"Removed");

  RightClick(PointOf(ItemOf(pump_), TVHT_ONITEMLABEL));

  EXPECT_EQ(Texts(menus_seen_), L"Start|-|Inspect|Modes[Auto]|-|Lock|Acknowledge");
  EXPECT_EQ(tree_->GetSelectedItem(), ItemOf(pump_));
  ASSERT_NE(Find(menus_seen_, L"Start"), nullptr);
  EXPECT_TRUE(Find(menus_seen_, L"Start")->grayed);
  EXPECT_FALSE(Find(menus_seen_, L"Lock")->grayed);
  EXPECT_TRUE(Find(menus_seen_, L"Lock")->checked);
  EXPECT_TRUE(Find(menus_seen_, L"Acknowledge")->grayed);  // the store disables it
  EXPECT_FALSE(Find(menus_seen_, L"Inspect")->grayed);     // the link's own command
  EXPECT_FALSE(Find(menus_seen_, L"Auto")->grayed);
  // Nothing ran: the menu was closed.
  EXPECT_TRUE(model_->executed().empty());
  // The menu is gone after it closed.
  EXPECT_TRUE(standin::open_menus().empty());
}

TEST_F(TraitMenusTest, ChosenCommandRunsOnTheNodeOfTheClickedItemWhileCommandsAreRouted) {
  valve_->add_cmd_item({.id = 101, .rank = 1, .text = L"Start"});
  tree_->SelectItem(ItemOf(valve_));
  model_->set_cmd_handler([this](CVroModelNode&, WORD) {
    tree_->dropping_seen = tree_->Dropping();
    return S_OK;
  });

  RightClick(PointOf(ItemOf(pump_), TVHT_ONITEMLABEL), L"Lock");

  ASSERT_EQ(model_->executed().size(), 1u);
  EXPECT_EQ(model_->executed()[0].node, pump_);
  EXPECT_EQ(model_->executed()[0].id, 103);
  EXPECT_EQ(tree_->dropping_seen, 1);
  EXPECT_EQ(tree_->Dropping(), 0);
  EXPECT_EQ(tree_->GetSelectedItem(), ItemOf(pump_));

  // A command in a sub-menu.
  model_->clear_logs();
  RightClick(PointOf(ItemOf(pump_), TVHT_ONITEMICON | TVHT_ONITEMLABEL), L"Manual");
  ASSERT_EQ(model_->executed().size(), 1u);
  EXPECT_EQ(model_->executed()[0].id, 111);
}

TEST_F(TraitMenusTest, DefaultEntryIsTheNodesMenuId) {
  RightClick(PointOf(ItemOf(pump_), TVHT_ONITEMLABEL));
  ASSERT_FALSE(menus_seen_.empty());
  // The default entry is drawn by the menu object, with the same text; the others are plain.
  EXPECT_EQ(menus_seen_[0].text, L"Start");
  EXPECT_EQ(menus_seen_[0].id, 101u);
  EXPECT_TRUE(menus_seen_[0].owner_drawn);
  ASSERT_NE(Find(menus_seen_, L"Lock"), nullptr);
  EXPECT_FALSE(Find(menus_seen_, L"Lock")->owner_drawn);
}

TEST_F(TraitMenusTest, ClicksBesideTheItemsShowTheBackgroundMenu) {
  const HTREEITEM plant = ItemOf(plant_);
  const HTREEITEM pump = ItemOf(pump_);
  for (POINT at : {PointOf(pump, TVHT_ONITEMINDENT), PointOf(plant, TVHT_ONITEMBUTTON),
                   PointOf(pump, TVHT_ONITEMRIGHT)}) {
    RightClick(at);
    EXPECT_EQ(Texts(menus_seen_), L"&Refresh|&Go to item...");
    // Refresh and go to item are always enabled.
    for (const Entry& e : menus_seen_) EXPECT_FALSE(e.grayed) << std::string(e.text.begin(), e.text.end());
  }
  // Refresh from the background menu reaches the tree's own handler.
  const int before = static_cast<int>(tree_->GetCount());
  RightClick(PointOf(pump, TVHT_ONITEMRIGHT), L"&Refresh");
  EXPECT_EQ(static_cast<int>(tree_->GetCount()), before);
  EXPECT_TRUE(model_->executed().empty());
}

TEST_F(TraitMenusTest, NodeWithoutVisibleCommandsShowsNoMenu) {
  valve_->add_cmd_item({.id = 130, .rank = 1, .flags = 0, .text = L"Hidden"});
  HandlebookSetCommandState(131, L"Removed");
  valve_->add_cmd_item({.id = 131, .rank = 1, .text = L"Removed"});
  RightClick(PointOf(ItemOf(valve_), TVHT_ONITEMLABEL));
  EXPECT_TRUE(menus_seen_.empty());
  EXPECT_EQ(tree_->GetSelectedItem(), ItemOf(valve_));
  EXPECT_EQ(standin::synthetic_escapes_total(), 0);
}

TEST_F(TraitMenusTest, RefusedMenuShowsNothingAndKeepsTheStatusText) {
  // The item is selected already: a change of selection shows the idle prompt by itself.
  tree_->SelectItem(ItemOf(pump_));
  frame_->SetMessageText(L"busy");
  tree_->refuse = true;
  RightClick(PointOf(ItemOf(pump_), TVHT_ONITEMLABEL));
  EXPECT_TRUE(menus_seen_.empty());
  EXPECT_EQ(standin::observe::status_text(status_.m_hWnd), L"busy");
  // An accepted menu puts the idle prompt back when it closes.
  tree_->refuse = false;
  RightClick(PointOf(ItemOf(pump_), TVHT_ONITEMLABEL));
  EXPECT_FALSE(menus_seen_.empty());
  EXPECT_EQ(standin::observe::status_text(status_.m_hWnd), L"Ready");
}

TEST_F(TraitMenusTest, AcceptMenuDropsACommand) {
  tree_->drop_id = 103;
  RightClick(PointOf(ItemOf(pump_), TVHT_ONITEMLABEL));
  EXPECT_EQ(Texts(menus_seen_), L"Start|-|Modes[Auto|Manual]|-|Acknowledge");
}

TEST_F(TraitMenusTest, SubMenuWhoseItemsAreAllFilteredLeavesNoEntryNorSeparator) {
  tree_->drop_id = 0;
  HandlebookSetCommandState(110, L"Removed");
  HandlebookSetCommandState(111, L"Removed");
  HandlebookSetCommandState(103, L"Removed");
  HandlebookSetCommandState(104, L"Removed");
  RightClick(PointOf(ItemOf(pump_), TVHT_ONITEMLABEL));
  EXPECT_EQ(Texts(menus_seen_), L"Start");
}

TEST_F(TraitMenusTest, UnknownIdGoesToTheLinkThenTheWindow) {
  // The count lives outside the link, which the item owns and may delete.
  static int asked;
  asked = 0;
  class CCountingLink : public CWEXDataLink {
   public:
    using CWEXDataLink::CWEXDataLink;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pInfo) override {
      if (nCode == CN_COMMAND && nID == 900) ++asked;
      return CWEXDataLink::OnCmdMsg(nID, nCode, pExtra, pInfo);
    }
  };
  // The tree's own command reaches its handler through the default routing (a rebuild).
  frame_->SendMessage(WM_COMMAND, MAKEWPARAM(ID_WEXREFRESH, 0), 0);
  EXPECT_NE(tree_->GetSelectedItem(), nullptr);
  tree_->SelectItem(ItemOf(pump_));
  // Replace the link of the selected item by one that counts what it is offered.
  auto* old_link = reinterpret_cast<CWEXDataLink*>(tree_->GetItemData(ItemOf(pump_)));
  auto* counting_link = new CCountingLink(N(pump_));  // the item owns it from here on
  tree_->SetItemData(ItemOf(pump_), reinterpret_cast<DWORD_PTR>(counting_link));
  delete old_link;
  // A menu command the node does not know: offered to the link, then to the tree window.
  frame_->SendMessage(WM_COMMAND, MAKEWPARAM(900, 0), 0);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(model_->executed().empty());
  // A known id runs on the node; the link is not asked.
  frame_->SendMessage(WM_COMMAND, MAKEWPARAM(101, 0), 0);
  EXPECT_EQ(asked, 1);
  ASSERT_EQ(model_->executed().size(), 1u);
}

TEST_F(TraitMenusTest, KeysRunTheTranslatedCommandOnlyWhenVisibleAndEnabled) {
  pump_->set_key(0x4000 | 'L', 103);  // Ctrl+L: Lock
  pump_->set_key(0x4000 | 'S', 101);  // Ctrl+S: Start, disabled by the node
  pump_->set_key(0x4000 | 'N', 105);  // Ctrl+N: a command no tree shows
  pump_->set_key(VK_RETURN, 104);     // the default action
  pump_->set_cmd_state(101, true, false);
  tree_->SelectItem(ItemOf(pump_));
  for (WORD key : {WORD(0x4000 | 'S'), WORD(0x4000 | 'N'), WORD(0x4000 | 'X'), WORD(0x4000 | 'L'), WORD(0)})
    tree_->PostMessage(WM_WEXTREEACTION, key, 0);
  user_->pump_until_idle();
  ASSERT_EQ(model_->executed().size(), 2u);
  EXPECT_EQ(model_->executed()[0].id, 103);
  EXPECT_EQ(model_->executed()[1].id, 104);
  // A command the host's AcceptMenu drops does not run from a key either.
  model_->clear_logs();
  tree_->drop_id = 103;
  tree_->PostMessage(WM_WEXTREEACTION, 0x4000 | 'L', 0);
  user_->pump_until_idle();
  EXPECT_TRUE(model_->executed().empty());
  // A failing translation is left quietly; a stale item handle does nothing.
  tree_->PostMessage(WM_WEXTREEACTION, 0x4000 | 'L', 0x5151);
  user_->pump_until_idle();
  EXPECT_TRUE(model_->executed().empty());
  EXPECT_EQ(ZFaultLog().size(), 0u);
}

TEST_F(TraitMenusTest, InvalidMenuHandlesAreIgnored) {
  tree_->SelectItem(ItemOf(pump_));
  for (LPARAM bad : {LPARAM(0), LPARAM(0x5151), LPARAM(0xCDCDCDCD)}) {
    tree_->SendMessage(WM_INITMENU, static_cast<WPARAM>(bad), 0);
    tree_->SendMessage(WM_INITMENUPOPUP, static_cast<WPARAM>(bad), 0);
    tree_->SendMessage(WM_MENUSELECT, MAKEWPARAM(103, 0), bad);
  }
  EXPECT_TRUE(model_->executed().empty());
  EXPECT_EQ(ZFaultLog().size(), 0u);
}

TEST_F(TraitMenusTest, FailingModelCallsAreReportedAndNothingLeaks) {
  model_->inject_fault(pump_, VroOp::GetCmdItemAt, 1);
  RightClick(PointOf(ItemOf(pump_), TVHT_ONITEMLABEL));
  // The node's items could not be read: no menu, one report.
  EXPECT_TRUE(menus_seen_.empty());
  EXPECT_GE(ZFaultLog().size(), 1u);
  // A store without the expected interface is reported and the menu still opens.
  ZFaultClearLog();
  HandlebookSetStateStoreInterface(false);
  RightClick(PointOf(ItemOf(pump_), TVHT_ONITEMLABEL));
  EXPECT_FALSE(menus_seen_.empty());
  EXPECT_GE(ZFaultLog().size(), 1u);
  HandlebookSetStateStoreInterface(true);
}

TEST_F(TraitMenusTest, TreeOwningItsMenuSetsTheStatesItselfAndRunsTheChoice) {
  // A tree that is a window of its own owns the menus it shows: it sets their states when they open.
  pump_->add_cmd_item({.id = ID_WEXREFRESH, .rank = 4, .text = L"Refresh"});
  pump_->set_cmd_state(ID_WEXREFRESH, true, true);
  pump_->set_cmd_state(101, true, false);
  pump_->set_cmd_state(111, false, true);
  HandlebookSetCommandState(103, L"Disabled");
  CMenuTree own;
  own.root = N(plant_);
  ASSERT_TRUE(own.CreateEx(0, WC_TREEVIEWW, L"", WS_POPUP | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT,
                           CRect(500, 0, 800, 300), nullptr, 0));
  own.UpdateAllTree(false);
  own.Expand(own.GetRootItem(), TVE_EXPAND);
  user_->pump_until_idle();
  const HTREEITEM pump = own.FindTreeItem(reinterpret_cast<DWORD_PTR>(N(pump_)));
  ASSERT_NE(pump, nullptr);

  RightClick(PointIn(own, pump, TVHT_ONITEMLABEL));
  EXPECT_EQ(Texts(menus_seen_), L"Start|-|Modes[Auto|Manual]|-|Lock|Acknowledge|-|Refresh");
  ASSERT_NE(Find(menus_seen_, L"Refresh"), nullptr);
  EXPECT_TRUE(Find(menus_seen_, L"Start")->grayed);
  EXPECT_TRUE(Find(menus_seen_, L"Lock")->grayed);
  EXPECT_FALSE(Find(menus_seen_, L"Acknowledge")->grayed);
  // The tree's own commands are always enabled and never ticked.
  EXPECT_FALSE(Find(menus_seen_, L"Refresh")->grayed);
  EXPECT_FALSE(Find(menus_seen_, L"Refresh")->checked);
  EXPECT_TRUE(Find(menus_seen_, L"Manual")->checked);
  EXPECT_FALSE(Find(menus_seen_, L"Auto")->checked);
  RightClick(PointIn(own, pump, TVHT_ONITEMLABEL), L"Acknowledge");
  ASSERT_EQ(model_->executed().size(), 1u);
  EXPECT_EQ(model_->executed()[0].id, 104);
  EXPECT_EQ(model_->executed()[0].node, pump_);
  own.DestroyWindow();
}

class CPromptTree : public CMenuTree {
 public:
  int ModifyPromptMenu(UINT nID, CString& prompt) override {
    if (nID != 103) return 0;
    prompt = L"Lock the pump";
    return 1;
  }
};
// The host frame hands every menu selection on to the tree.
class CForwardingFrame : public CHostFrame {
 public:
  CWnd* tree = nullptr;
  afx_msg void OnMenuSelect(UINT nItemID, UINT nFlags, HMENU hMenu) {
    CHostFrame::OnMenuSelect(nItemID, nFlags, hMenu);
    if (tree != nullptr && hMenu != nullptr)
      tree->SendMessage(WM_WEXMENUSELECT, MAKEWPARAM(nItemID, nFlags), reinterpret_cast<LPARAM>(hMenu));
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CForwardingFrame, CHostFrame)
  ON_WM_MENUSELECT()
END_MESSAGE_MAP()

TEST_F(TraitMenusTest, HighlightedEntryShowsTheHostsPromptButSubMenusAndSeparatorsNone) {
  auto* frame = new CForwardingFrame;
  ASSERT_TRUE(frame->Create(nullptr, L"Host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 400, 500)));
  CStatusBar status;
  status.Create(frame);
  CPromptTree tree;
  tree.root = N(model_->root());
  ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT, CRect(0, 0, 300, 400),
                          frame, AFX_IDW_PANE_FIRST));
  frame->tree = &tree;
  frame->SetActiveView(&tree);
  frame->RecalcLayout();
  tree.UpdateAllTree(false);
  tree.Expand(tree.GetRootItem(), TVE_EXPAND);
  tree.Expand(tree.FindTreeItem(reinterpret_cast<DWORD_PTR>(N(plant_))), TVE_EXPAND);
  tree.SetFocus();
  user_->pump_until_idle();
  const HTREEITEM pump = tree.FindTreeItem(reinterpret_cast<DWORD_PTR>(N(pump_)));

  struct Seen {
    std::wstring text;
    WORD help;
  };
  std::vector<Seen> seen;
  on_open_ = [&](standin::SimulatedUser& u, const standin::OpenMenu& open) {
    // Highlight, one step after the other: Lock, then the Modes sub-menu.
    auto centre = [open](int pos) {
      RECT rc;
      GetMenuItemRect(open.window, open.menu, static_cast<UINT>(pos), &rc);
      return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    };
    auto record = [&] { seen.push_back({standin::observe::status_text(status.m_hWnd), tree.HelpId()}); };
    u.mouse_move(centre(4));
    u.script([=](standin::SimulatedUser& v) {
      record();
      v.mouse_move(centre(2));
    });
    u.script([=](standin::SimulatedUser& v) {
      record();
      v.press(VK_ESCAPE);
      v.press(VK_ESCAPE);
    });
  };
  RightClick(PointIn(tree, pump, TVHT_ONITEMLABEL));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].text, L"Lock the pump");
  EXPECT_EQ(seen[0].help, 103);
  EXPECT_EQ(seen[1].help, 0);  // a sub-menu has no prompt of its own
  // Closing the menu puts the idle prompt back and forgets the help id.
  EXPECT_EQ(standin::observe::status_text(status.m_hWnd), L"Ready");
  EXPECT_EQ(tree.HelpId(), 0);
  // A forwarded separator shows nothing and leaves no help id.
  tree.SendMessage(WM_WEXMENUSELECT, MAKEWPARAM(103, 0), 0);
  EXPECT_EQ(tree.HelpId(), 103);
  tree.SendMessage(WM_WEXMENUSELECT, MAKEWPARAM(0, MF_SEPARATOR), 0);
  EXPECT_EQ(tree.HelpId(), 0);
  // Sent by hand, the forwarded selection always answers -1.
  EXPECT_EQ(tree.SendMessage(WM_WEXMENUSELECT, MAKEWPARAM(103, 0), 0), -1);
  EXPECT_EQ(tree.SendMessage(WM_WEXMENUSELECT, MAKEWPARAM(0, MF_SEPARATOR), 0), -1);
  on_open_ = nullptr;
  tree.DestroyWindow();
  frame->DestroyWindow();
}

// Shift+F10 and the menu key send WM_CONTEXTMENU with (-1, -1): the selected item's menu opens at the
// item, wherever the mouse is.
TEST_F(TraitMenusTest, KeyboardContextMenuOpensTheSelectedItemsMenuAtTheItem) {
  tree_->SelectItem(ItemOf(pump_));
  tree_->SetFocus();
  user_->mouse_move(POINT{390, 480});
  user_->pump_until_idle();
  CRect row;
  tree_->GetItemRect(ItemOf(pump_), &row, FALSE);
  tree_->ClientToScreen(&row);
  for (bool shift_f10 : {false, true}) {
    RECT shown{};
    std::vector<UINT> ids;
    const UINT_PTR watchdog = SetTimer(nullptr, 0, 10000, [](HWND, UINT, UINT_PTR, DWORD) {
      ADD_FAILURE() << "a modal loop outlived its watchdog";
      PostQuitMessage(1);
    });
    user_->script([&](standin::SimulatedUser& u) {
      const std::vector<standin::OpenMenu> open = standin::open_menus();
      if (!open.empty()) {
        GetWindowRect(open.front().window, &shown);
        for (const Entry& e : Snapshot(open.front().menu)) ids.push_back(e.id);
      }
      u.press(VK_ESCAPE);
    });
    if (shift_f10)
      user_->press(VK_F10, standin::kShift);
    else
      user_->press(VK_APPS);
    user_->pump_until_idle();
    KillTimer(nullptr, watchdog);
    user_->clear_script();
    ASSERT_FALSE(ids.empty()) << (shift_f10 ? "Shift+F10" : "menu key");
    EXPECT_EQ(ids.front(), 101u) << "the pump's Start";
    EXPECT_TRUE(PtInRect(&row, POINT{shown.left, shown.top})) << "the menu opens at the item";
  }
}

// The framework's help command opens the application's help for the entry last pointed at, only while
// the focus is inside the tree's parent; a query finds the command the tree's only without such an id.
TEST_F(TraitMenusTest, HelpCommandOpensHelpForTheEntryLastPointedAt) {
  CWinApp app(L"HelpHost");
  auto* frame = new CHostFrame;
  ASSERT_TRUE(frame->Create(nullptr, L"Host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 400, 500)));
  app.m_pMainWnd = frame;
  CMenuTree tree;
  tree.root = N(model_->root());
  ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT, CRect(0, 0, 300, 400),
                          frame, AFX_IDW_PANE_FIRST));
  tree.UpdateAllTree(false);
  tree.SetFocus();
  user_->pump_until_idle();
  const size_t before = standin::help_calls().size();

  EXPECT_EQ(tree.SendMessage(WM_WEXSETHELPID, 0x12345, 0), 0);
  EXPECT_EQ(tree.HelpId(), 0x2345);
  AFX_CMDHANDLERINFO info{};
  EXPECT_FALSE(tree.OnCmdMsg(ID_HELP, CN_COMMAND, nullptr, &info)) << "a query with an id pending";
  EXPECT_TRUE(tree.OnCmdMsg(ID_HELP, CN_COMMAND, nullptr, nullptr));
  ASSERT_EQ(standin::help_calls().size(), before + 1);
  EXPECT_EQ(standin::help_calls().back().data, 0x2345u);
  EXPECT_EQ(standin::help_calls().back().command, static_cast<UINT>(HELP_CONTEXT));

  // No id pointed at and no context help id: nothing is opened.
  tree.SendMessage(WM_WEXSETHELPID, 0, 0);
  EXPECT_TRUE(tree.OnCmdMsg(ID_HELP, CN_COMMAND, nullptr, &info));
  EXPECT_FALSE(tree.OnCmdMsg(ID_HELP, CN_COMMAND, nullptr, nullptr));
  EXPECT_EQ(standin::help_calls().size(), before + 1);

  // The focus elsewhere: the command does nothing.
  CWnd other;
  ASSERT_TRUE(other.CreateEx(0, AfxRegisterWndClass(0), L"Other", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                             CRect(500, 0, 600, 100), nullptr, 0));
  other.SetFocus();
  tree.SendMessage(WM_WEXSETHELPID, 77, 0);
  EXPECT_FALSE(tree.OnCmdMsg(ID_HELP, CN_COMMAND, nullptr, nullptr));
  EXPECT_EQ(standin::help_calls().size(), before + 1);
  other.DestroyWindow();
  tree.DestroyWindow();
  app.m_pMainWnd = nullptr;
  frame->DestroyWindow();
}

}  // namespace
