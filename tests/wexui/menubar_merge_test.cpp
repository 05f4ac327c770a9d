// The selected item's commands in the frame's menu bar, as a user meets them: a tree in a document
// window of a multiple-document frame merges the commands of the item the user selects into the bar's
// pop-ups, follows the selection, shifts by one place when the document is maximized, takes them out
// when its view is deactivated or the item goes, and a command chosen from the bar runs on the node.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "afxwin.h"
#include "handlebook.h"
#include "menu_snapshot.h"
#include "module_fixture.h"
#include "simulated_user.h"
#include "standin_win.h"
#include "vromodel.h"
#include "wextree.h"
#include "zfault.h"

namespace {

IVroNode* N(CVroModelNode* node) {
  return static_cast<IVroNode*>(node);
}

constexpr UINT kExit = 900;
constexpr UINT kProperties = 910;
constexpr UINT kAbout = 950;
constexpr WORD kEquipment = 2;  // GetType of the commands that go into the Equipment menu
constexpr WORD kView = 3;       // ... into the View entry, which has no pop-up of its own
constexpr WORD kCtrlL = 0x4000 | 'L';

class CBarTree : public CWEXTreeCtrl {
 public:
  IVroNode* root = nullptr;
  bool bad_bar = false;  // GetMenuBar answers with a handle that is no menu
  CComPtr<IVroNode> GetStructApp() override { return CComPtr<IVroNode>(root); }
  HMENU GetMenuBar() const override {
    return bad_bar ? reinterpret_cast<HMENU>(0x5151) : CWEXTreeCtrl::GetMenuBar();
  }
  using CWEXTreeCtrl::DispatchItemSpecificMenus;
};

class MenuBarMergeTest : public ModuleFixture {
 protected:
  void SetUp() override {
    ModuleFixture::SetUp();
    UseOwnResources();  // the accelerators are in the test program itself
    live_before_ = CVroModel::live_objects();
    CVroModel::clear_ref_faults();
    model_ = std::make_unique<CVroModel>();
    plant_ = model_->insert_node(model_->root(), L"Plant");
    pump_ = model_->insert_node(plant_, L"Pump");
    valve_ = model_->insert_node(plant_, L"Valve");
    tank_ = model_->insert_node(plant_, L"Tank");
    pump_->add_cmd_item({.id = 101, .type = kEquipment, .rank = 1, .text = L"Start"});
    pump_->add_cmd_item({.id = 103, .type = kEquipment, .rank = 3, .text = L"Lock"});
    pump_->add_cmd_item({.id = 102, .type = kEquipment, .rank = 1, .text = L"Stop"});
    pump_->add_cmd_item({.id = 104,
                         .type = kEquipment,
                         .rank = 2,
                         .text = L"Modes",
                         .sub_items = {{.id = 110, .text = L"Auto"}, {.id = 111, .text = L"Manual"}}});
    pump_->add_cmd_item({.id = 105, .rank = 2, .text = L"Inspect"});  // context menu only
    pump_->add_cmd_item({.id = 106, .type = kView, .rank = 1, .text = L"Trend"});
    pump_->set_key(kCtrlL, 103);
    valve_->add_cmd_item({.id = 121, .type = kEquipment, .rank = 1, .text = L"Open"});
    valve_->add_cmd_item({.id = 122, .type = kEquipment, .rank = 1, .text = L"Close"});
    valve_->add_cmd_item({.id = 123, .type = kEquipment, .rank = 0, .flags = 0, .text = L"Hidden"});

    bar_ = ::CreateMenu();
    AddPopup(L"&File", {{kExit, L"E&xit"}});
    AddPopup(L"&Edit", {});
    AddPopup(L"E&quipment", {{kProperties, L"&Properties"}});
    ::AppendMenuW(bar_, MF_STRING, 930, L"&View");  // an entry without a pop-up
    AddPopup(L"&Help", {{kAbout, L"&About"}});
    main_ = new CMDIFrameWnd;  // frames delete themselves when destroyed
    ASSERT_TRUE(main_->CreateEx(0, nullptr, L"Plant", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 480,
                                nullptr, bar_));
    doc_ = new CMDIChildWnd;
    ASSERT_TRUE(doc_->Create(nullptr, L"Plant view", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                             CRect(0, 0, 400, 350), main_));
    tree_ = std::make_unique<CBarTree>();
    tree_->root = N(model_->root());
    ASSERT_TRUE(tree_->Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                              CRect(0, 0, 300, 300), doc_, AFX_IDW_PANE_FIRST));
    doc_->SetActiveView(tree_.get());
    doc_->RecalcLayout();
    tree_->UpdateAllTree(false);
    tree_->Expand(tree_->GetRootItem(), TVE_EXPAND);
    tree_->Expand(ItemOf(plant_), TVE_EXPAND);
    user_.emplace();
    user_->pump_until_idle();
    original_ = Snapshot(bar_);
  }
  void TearDown() override {
    user_.reset();
    if (tree_ != nullptr && IsWindow(tree_->m_hWnd)) tree_->DestroyWindow();
    tree_.reset();
    if (IsWindow(main_->m_hWnd)) main_->DestroyWindow();
    if (IsMenu(bar_)) DestroyMenu(bar_);
    model_.reset();
    LeaveOwnResources();
    ModuleFixture::TearDown();
    EXPECT_EQ(CVroModel::live_objects(), live_before_);
    EXPECT_EQ(CVroModel::ref_fault_count(), 0);
  }

  void AddPopup(const wchar_t* title, std::vector<std::pair<UINT, const wchar_t*>> entries) {
    HMENU popup = ::CreatePopupMenu();
    for (auto& [id, text] : entries) ::AppendMenuW(popup, MF_STRING, id, text);
    ::AppendMenuW(bar_, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), title);
  }

  HTREEITEM ItemOf(CVroModelNode* node) { return tree_->FindTreeItem(reinterpret_cast<DWORD_PTR>(N(node))); }

  // Selects the item with a click on its label, as the user does.
  void ClickOn(CVroModelNode* node) {
    CRect label;
    ASSERT_TRUE(tree_->GetItemRect(ItemOf(node), &label, TRUE));
    CPoint at = label.CenterPoint();
    tree_->ClientToScreen(&at);
    user_->wait(1000);  // never a double click with the click before
    user_->click(at);
    user_->pump_until_idle();
  }

  // The bar as the user sees it: "&File[E&xit]|&Edit|E&quipment[...]|...".
  std::wstring Bar() { return Texts(Snapshot(bar_)); }
  // The pop-up of the bar entry at pos.
  std::wstring PopupAt(int pos) { return Texts(Snapshot(::GetSubMenu(bar_, pos))); }

  // Opens the bar entry at pos with a click and chooses `choose` in it (nothing: Escape).
  std::vector<Entry> ChooseFromBar(
      int pos, const std::wstring& choose,
      const std::function<void(standin::SimulatedUser&, const standin::OpenMenu&)>& on_open = nullptr) {
    RECT entry{};
    EXPECT_TRUE(GetMenuItemRect(main_->m_hWnd, bar_, static_cast<UINT>(pos), &entry));
    user_->wait(1000);
    return ChooseInMenu(
        *user_,
        [&] {
          user_->click(POINT{(entry.left + entry.right) / 2, (entry.top + entry.bottom) / 2});
        },
        choose, on_open);
  }

  std::unique_ptr<CVroModel> model_;
  CVroModelNode* plant_ = nullptr;
  CVroModelNode* pump_ = nullptr;
  CVroModelNode* valve_ = nullptr;
  CVroModelNode* tank_ = nullptr;
  HMENU bar_ = nullptr;
  CMDIFrameWnd* main_ = nullptr;
  CMDIChildWnd* doc_ = nullptr;
  std::unique_ptr<CBarTree> tree_;
  std::optional<standin::SimulatedUser> user_;
  std::vector<Entry> original_;  // the bar as the host made it
  long live_before_ = 0;
};

const wchar_t kPumpEquipment[] = L"&Properties|-|Start|Stop|-|Modes[Auto|Manual]|-|Lock";

TEST_F(MenuBarMergeTest, TheBarFollowsTheSelection) {
  ClickOn(pump_);
  // In rank groups after the host's own entry; the context-only command stays out; the entry without
  // a pop-up gets one, keeping its text.
  EXPECT_EQ(PopupAt(2), kPumpEquipment);
  EXPECT_EQ(PopupAt(3), L"Trend");
  EXPECT_EQ(Texts(Snapshot(bar_)).find(L"Inspect"), std::wstring::npos);
  wchar_t text[32] = {};
  ::GetMenuStringW(bar_, 3, text, 32, MF_BYPOSITION);
  EXPECT_EQ(std::wstring(text), L"&View");

  ClickOn(valve_);
  EXPECT_EQ(PopupAt(2), L"&Properties|-|Open|Close");
  EXPECT_EQ(PopupAt(3), L"");

  // A node without commands for the bar leaves it as the host made it.
  ClickOn(tank_);
  EXPECT_EQ(PopupAt(2), L"&Properties");
  EXPECT_EQ(Bar(), Texts(original_));
  EXPECT_EQ(ZFaultLog().size(), 0u);
}

TEST_F(MenuBarMergeTest, TheSameItemIsMergedAgainOnlyForANewBar) {
  ClickOn(pump_);
  pump_->add_cmd_item({.id = 107, .type = kEquipment, .rank = 4, .text = L"Calibrate"});
  tree_->SendMessage(WM_WEXMENUDISPATCH, reinterpret_cast<WPARAM>(ItemOf(pump_)), 1);
  EXPECT_EQ(PopupAt(2), kPumpEquipment);
  tree_->SendMessage(WM_WEXMENUDISPATCH, reinterpret_cast<WPARAM>(ItemOf(pump_)), 0);
  EXPECT_EQ(PopupAt(2), std::wstring(kPumpEquipment) + L"|-|Calibrate");

  // A new bar: the painting of the selected item notices it and merges there.
  HMENU second = ::CreateMenu();
  for (const wchar_t* title : {L"&File", L"&Edit", L"E&quipment"})
    ::AppendMenuW(second, MF_POPUP, reinterpret_cast<UINT_PTR>(::CreatePopupMenu()), title);
  main_->MDISetMenu(CMenu::FromHandle(second), nullptr);
  tree_->Invalidate();
  user_->pump_until_idle();
  EXPECT_EQ(Texts(Snapshot(::GetSubMenu(second, 2))), L"Start|Stop|-|Modes[Auto|Manual]|-|Lock|-|Calibrate");
  main_->MDISetMenu(CMenu::FromHandle(bar_), nullptr);
  ::DestroyMenu(second);
}

TEST_F(MenuBarMergeTest, AMaximizedDocumentShiftsThePositionsByOne) {
  doc_->MDIMaximize();
  user_->pump_until_idle();
  ASSERT_EQ(::GetMenuItemCount(bar_), 6);  // the document's own menu in front
  ClickOn(pump_);
  EXPECT_EQ(PopupAt(3), kPumpEquipment);
  EXPECT_EQ(PopupAt(4), L"Trend");
  // Restored, the next selection goes to the places the commands name.
  doc_->MDIRestore();
  ClickOn(valve_);
  EXPECT_EQ(PopupAt(2), L"&Properties|-|Open|Close");
  EXPECT_EQ(PopupAt(3), L"");
}

TEST_F(MenuBarMergeTest, ADeactivatedViewTakesItsCommandsOut) {
  ClickOn(pump_);
  ASSERT_EQ(PopupAt(2), kPumpEquipment);
  // What the hosting view sends when it is deactivated.
  tree_->SendMessage(WM_WEXMENUDISPATCH, 0, 0);
  EXPECT_EQ(PopupAt(2), L"&Properties");
  EXPECT_EQ(PopupAt(3), L"");
  // Back in the tree, the selected item's commands return.
  tree_->SetFocus();
  tree_->Invalidate();
  user_->pump_until_idle();
  EXPECT_EQ(PopupAt(2), kPumpEquipment);
}

TEST_F(MenuBarMergeTest, ACommandChosenFromTheBarRunsOnTheSelectedNodeWithItsStates) {
  pump_->set_cmd_state(101, true, false);  // Start greyed
  pump_->set_cmd_state(103, false, true);  // Lock ticked
  pump_->set_cmd_state(111, false, true);  // Manual ticked
  HandlebookSetCommandState(102, L"Disabled");
  ClickOn(pump_);
  const std::vector<Entry> seen = ChooseFromBar(2, L"Lock");
  ASSERT_EQ(Texts(seen), kPumpEquipment);
  EXPECT_TRUE(Find(seen, L"Start")->grayed);
  EXPECT_TRUE(Find(seen, L"Stop")->grayed);  // the store disables it
  EXPECT_FALSE(Find(seen, L"Lock")->grayed);
  EXPECT_TRUE(Find(seen, L"Lock")->checked);
  EXPECT_FALSE(Find(seen, L"&Properties")->checked);
  ASSERT_EQ(model_->executed().size(), 1u);
  EXPECT_EQ(model_->executed()[0].node, pump_);
  EXPECT_EQ(model_->executed()[0].id, 103);

  // The sub-menu's states are set when it opens, and its commands run on the node too.
  model_->clear_logs();
  std::vector<Entry> modes;
  ChooseFromBar(2, L"", [&](standin::SimulatedUser& u, const standin::OpenMenu& open) {
    RECT rc;
    GetMenuItemRect(open.window, open.menu, 5, &rc);  // Modes
    u.click(POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2});
    u.script([&](standin::SimulatedUser& v) {
      const std::vector<standin::OpenMenu> menus = standin::open_menus();
      if (menus.size() != 2) return;
      modes = Snapshot(menus.back().menu);
      RECT auto_rc;
      GetMenuItemRect(menus.back().window, menus.back().menu, 0, &auto_rc);
      v.click(POINT{(auto_rc.left + auto_rc.right) / 2, (auto_rc.top + auto_rc.bottom) / 2});
    });
  });
  EXPECT_EQ(Texts(modes), L"Auto|Manual");
  ASSERT_EQ(modes.size(), 2u);
  EXPECT_FALSE(modes[0].checked);
  EXPECT_TRUE(modes[1].checked);
  ASSERT_EQ(model_->executed().size(), 1u);
  EXPECT_EQ(model_->executed()[0].id, 110);
}

TEST_F(MenuBarMergeTest, TheDocumentGetsTheAcceleratorsOfTheResources) {
  ClickOn(pump_);
  ASSERT_NE(doc_->m_hAccelTable, nullptr);
  user_->press('L', standin::kCtrl);
  // The host's loop: accelerators are translated before the focus sees the key.
  MSG msg;
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE) && msg.message != WM_QUIT && AfxPumpMessage()) {
  }
  ASSERT_EQ(model_->executed().size(), 1u);
  EXPECT_EQ(model_->executed()[0].id, 103);
  EXPECT_EQ(model_->executed()[0].node, pump_);
}

TEST_F(MenuBarMergeTest, TheHostsOwnEntriesOfTheSameIdStay) {
  // The host's Equipment menu has its own Start; the node's is not added beside it, and the host's
  // is still there once the selection has moved on.
  ::AppendMenuW(::GetSubMenu(bar_, 2), MF_STRING, 101, L"Start all");
  ::AppendMenuW(::GetSubMenu(bar_, 2), MF_POPUP, reinterpret_cast<UINT_PTR>(::CreatePopupMenu()), L"Modes");
  ClickOn(pump_);
  EXPECT_EQ(PopupAt(2), L"&Properties|Start all|Modes|-|Stop|-|Modes[Auto|Manual]|-|Lock");
  ClickOn(tank_);
  EXPECT_EQ(PopupAt(2), L"&Properties|Start all|Modes");
}

TEST_F(MenuBarMergeTest, ACommandThatDeletesItsNodeTakesTheCommandsOut) {
  pump_->set_cmd_handler(103, [this](CVroModelNode& node, WORD) { return model_->delete_node(&node); });
  ClickOn(pump_);
  ChooseFromBar(2, L"Lock");
  user_->pump_until_idle();
  EXPECT_EQ(ItemOf(pump_), nullptr);
  // Whatever the tree selected next shows its own commands, none of the pump's.
  const HTREEITEM selected = tree_->GetSelectedItem();
  const std::wstring equipment = PopupAt(2);
  EXPECT_EQ(equipment.find(L"Lock"), std::wstring::npos);
  if (selected == ItemOf(valve_)) {
    EXPECT_EQ(equipment, L"&Properties|-|Open|Close");
  }
  EXPECT_EQ(ZFaultLog().size(), 0u);
}

TEST_F(MenuBarMergeTest, TheNodeOrTheViewGoingWhileTheMenuIsOpen) {
  ClickOn(pump_);
  // The node is deleted while its commands are on the screen: they leave the open menu.
  std::wstring while_open;
  ChooseFromBar(2, L"", [&](standin::SimulatedUser& u, const standin::OpenMenu& open) {
    model_->delete_node(pump_);
    while_open = Texts(Snapshot(open.menu));
    u.press(VK_ESCAPE);
    u.press(VK_ESCAPE);
  });
  EXPECT_EQ(while_open.find(L"Lock"), std::wstring::npos);
  EXPECT_TRUE(standin::open_menus().empty());

  // The view closes while the menu is open: the bar is left as the host made it.
  ClickOn(valve_);
  ASSERT_EQ(PopupAt(2), L"&Properties|-|Open|Close");
  ChooseFromBar(2, L"", [&](standin::SimulatedUser& u, const standin::OpenMenu&) {
    tree_->DestroyWindow();
    doc_->MDIDestroy();
    u.press(VK_ESCAPE);
    u.press(VK_ESCAPE);
  });
  EXPECT_EQ(Bar(), Texts(original_));
  EXPECT_EQ(ZFaultLog().size(), 0u);
}

TEST_F(MenuBarMergeTest, ABarDestroyedUnderTheTreeIsLetGoAndTheNextOneServed) {
  ClickOn(pump_);
  ASSERT_EQ(PopupAt(2), kPumpEquipment);
  // The host takes its bar away and destroys it, merged commands and all.
  ::SetMenu(main_->m_hWnd, nullptr);
  ::DestroyMenu(bar_);
  tree_->Invalidate();
  user_->pump_until_idle();
  ClickOn(valve_);
  EXPECT_EQ(ZFaultLog().size(), 0u);
  // A new bar gets the selected item's commands.
  bar_ = ::CreateMenu();
  AddPopup(L"&File", {});
  AddPopup(L"&Edit", {});
  AddPopup(L"E&quipment", {});
  ::SetMenu(main_->m_hWnd, bar_);
  tree_->Invalidate();
  user_->pump_until_idle();
  EXPECT_EQ(PopupAt(2), L"Open|Close");
  ClickOn(tank_);
  EXPECT_EQ(PopupAt(2), L"");
}

TEST_F(MenuBarMergeTest, BadHandlesAndNoDocumentWindowGiveNeutralResults) {
  ClickOn(pump_);
  ASSERT_EQ(PopupAt(2), kPumpEquipment);
  // An item handle that names nothing: no commands are merged, nothing is reported.
  tree_->SendMessage(WM_WEXMENUDISPATCH, 0x5151, 1);
  EXPECT_EQ(PopupAt(2), L"&Properties");
  EXPECT_EQ(tree_->SendMessage(WM_WEXMENUDISPATCH, reinterpret_cast<WPARAM>(ItemOf(pump_)), 1), 0);
  EXPECT_EQ(PopupAt(2), kPumpEquipment);
  // A bar handle that is no menu: the merge does not run.
  tree_->bad_bar = true;
  auto* link = reinterpret_cast<CWEXDataLink*>(tree_->GetItemData(ItemOf(valve_)));
  EXPECT_EQ(tree_->DispatchItemSpecificMenus(nullptr, link, 1), FALSE);
  tree_->bad_bar = false;
  EXPECT_EQ(PopupAt(2), kPumpEquipment);
  // The same link with bSkipIfSame: nothing.
  EXPECT_EQ(tree_->DispatchItemSpecificMenus(link, link, 1), FALSE);
  EXPECT_EQ(ZFaultLog().size(), 0u);

  // A tree straight in a top-level frame lives in no document window: the request does nothing.
  auto* frame = new CFrameWnd;
  HMENU bar = ::CreateMenu();
  ::AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(::CreatePopupMenu()), L"&File");
  ::AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(::CreatePopupMenu()), L"&Edit");
  ::AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(::CreatePopupMenu()), L"E&quipment");
  ASSERT_TRUE(frame->Create(nullptr, L"SDI", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 300, 300)));
  ::SetMenu(frame->m_hWnd, bar);
  CBarTree sdi;
  sdi.root = N(model_->root());
  ASSERT_TRUE(sdi.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 200), frame, AFX_IDW_PANE_FIRST));
  sdi.UpdateAllTree(false);
  sdi.SelectItem(sdi.FindTreeItem(reinterpret_cast<DWORD_PTR>(N(valve_))));
  sdi.SetFocus();
  user_->pump_until_idle();
  sdi.SendMessage(WM_WEXMENUDISPATCH, reinterpret_cast<WPARAM>(sdi.GetSelectedItem()), 0);
  EXPECT_EQ(Texts(Snapshot(::GetSubMenu(bar, 2))), L"");
  sdi.DestroyWindow();
  frame->DestroyWindow();
}

}  // namespace
