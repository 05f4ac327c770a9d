// A host of the form view and the go-to dialog: a frame whose view is a CWEXFormView laid out from
// the host's template (a name field, a read-only field) with a tree over the in-memory model below
// them, the simulated user, and a watchdog on the virtual clock for the modal loops.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "afxext.h"
#include "afxwin.h"
#include "handlebook.h"
#include "module_fixture.h"
#include "observation.h"
#include "simulated_user.h"
#include "standin_win.h"
#include "vromodel.h"
#include "wexformview.h"
#include "wexgotodlg.h"
#include "wextree.h"
#include "zfault.h"

namespace wexhost {

constexpr UINT IDD_HOSTFORM = 3000;
constexpr UINT IDC_FORM_NAME = 3001;
constexpr UINT IDC_FORM_NOTE = 3002;
constexpr UINT IDC_FORM_TREE = 3003;
constexpr UINT ID_EDIT_COPY = 0xE122;
constexpr UINT ID_EDIT_CUT = 0xE123;
constexpr UINT ID_EDIT_PASTE = 0xE125;

inline IVroNode* N(CVroModelNode* node) {
  return static_cast<IVroNode*>(node);
}

// A tree that counts the moves of its window.
class CHostTree : public CWEXTreeCtrl {
 public:
  IVroNode* root = nullptr;
  int moves = 0;
  int menu_clears = 0;  // menu-dispatch messages for no item
  CComPtr<IVroNode> GetStructApp() override { return CComPtr<IVroNode>(root); }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_WEXMENUDISPATCH && wParam == 0 && lParam == 0) ++menu_clears;
    if (message == WM_WINDOWPOSCHANGED) {
      const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
      if ((pos->flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE)) ++moves;
    }
    return CWEXTreeCtrl::WindowProc(message, wParam, lParam);
  }
};

class CHostForm : public CWEXFormView {
 public:
  CHostForm() : CWEXFormView(IDD_HOSTFORM) {}
  CWEXTreeCtrl* tree = nullptr;
  BOOL can_paste = FALSE, can_copy = FALSE, can_cut = FALSE;
  CWEXTreeCtrl* GetTreeCtrl() override { return tree; }

 protected:
  BOOL IsPasteAvailable() override { return can_paste; }
  BOOL IsCopyAvailable() override { return can_copy; }
  BOOL IsCutAvailable() override { return can_cut; }
};

// A command state as a menu entry would get it.
class CStateUI : public CCmdUI {
 public:
  std::optional<bool> enabled;
  void Enable(BOOL bOn) override {
    enabled = bOn != FALSE;
    CCmdUI::Enable(bOn);
  }
};

class HostTest : public ModuleFixture {
 protected:
  // Builds the frame, the form and the tree; the tree's window starts at tree_top in the form.
  void Build(int tree_top = 0) {
    HandlebookReset();
    // The host's resources are the test's own: nothing for the resource policy to switch.
    WEXSETEnableResource([]() -> BOOL { return TRUE; });
    WEXSETRestoreResource([]() -> BOOL { return TRUE; });
    live_before_ = CVroModel::live_objects();
    model_ = std::make_unique<CVroModel>();
    Populate();
    frame_ = new CFrameWnd;
    ASSERT_TRUE(frame_->Create(nullptr, L"Host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 400, 300)));
    form_ = new CHostForm;
    ASSERT_TRUE(form_->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), frame_,
                              AFX_IDW_PANE_FIRST));
    tree_ = MakeTree();
    tree_->root = N(model_->root());
    ASSERT_TRUE(tree_->Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_HASBUTTONS | TVS_LINESATROOT,
                              CRect(0, tree_top, 100, tree_top + 100), form_, IDC_FORM_TREE));
    form_->tree = tree_.get();
    frame_->RecalcLayout();
    form_->OnInitialUpdate();
    user_.emplace();
    watchdog_ = ::SetTimer(nullptr, 0, 20000, [](HWND, UINT, UINT_PTR, DWORD) {
      ADD_FAILURE() << "a modal loop outlived its watchdog";
      ::PostQuitMessage(1);
    });
    user_->pump_until_idle();
    standin::reset_observations();
  }
  // The host's tree class; a test may give its own.
  virtual std::unique_ptr<CHostTree> MakeTree() { return std::make_unique<CHostTree>(); }
  // The model below the root; the default is a plant with two pumps named alike but for case.
  virtual void Populate() {
    plant_ = model_->insert_node(model_->root(), L"Plant");
    pump_ = model_->insert_node(plant_, L"Pump");
    valve_ = model_->insert_node(plant_, L"Valve");
    pump2_ = model_->insert_node(plant_, L"PUMP");
    tank_ = model_->insert_node(plant_, L"Tank");
  }
  void TearDown() override {
    ::KillTimer(nullptr, watchdog_);
    if (user_) user_->clear_script();
    user_.reset();
    if (frame_ != nullptr && ::IsWindow(frame_->m_hWnd)) frame_->DestroyWindow();
    tree_.reset();
    model_.reset();
    WEXSETEnableResource(nullptr);
    WEXSETRestoreResource(nullptr);
    HandlebookReset();
    ModuleFixture::TearDown();
    EXPECT_EQ(CVroModel::live_objects(), live_before_);
  }

  HTREEITEM ItemOf(CVroModelNode* node) { return tree_->FindTreeItem(reinterpret_cast<DWORD_PTR>(N(node))); }
  // The node of the tree's selected item, or null.
  CVroModelNode* Selected() {
    for (CVroModelNode* node : {plant_, pump_, valve_, pump2_, tank_})
      if (node != nullptr && ItemOf(node) != nullptr && ItemOf(node) == tree_->GetSelectedItem()) return node;
    return nullptr;
  }
  // The tree's rectangle in the form's client coordinates.
  CRect TreeRect() {
    CRect r;
    tree_->GetWindowRect(&r);
    form_->ScreenToClient(&r);
    return r;
  }
  // The state an update handler along the frame's routing gives the command.
  std::optional<bool> StateOf(UINT id) {
    CStateUI ui;
    ui.m_nID = id;
    ui.DoUpdate(frame_, FALSE);
    return ui.enabled;
  }
  void Command(UINT id) { frame_->SendMessage(WM_COMMAND, id, 0); }

  std::unique_ptr<CVroModel> model_;
  CVroModelNode* plant_ = nullptr;
  CVroModelNode* pump_ = nullptr;
  CVroModelNode* valve_ = nullptr;
  CVroModelNode* pump2_ = nullptr;
  CVroModelNode* tank_ = nullptr;
  CFrameWnd* frame_ = nullptr;
  CHostForm* form_ = nullptr;
  std::unique_ptr<CHostTree> tree_;
  std::optional<standin::SimulatedUser> user_;
  UINT_PTR watchdog_ = 0;
  long live_before_ = 0;
};

}  // namespace wexhost
