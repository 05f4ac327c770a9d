// A host of the tree's label editing and help: a frame whose active view is a tree over the
// in-memory model (Plant with Pump and Valve), hooks a test can steer, and the simulated user.
#pragma once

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

namespace edit_host {

inline IVroNode* N(CVroModelNode* node) {
  return static_cast<IVroNode*>(node);
}

constexpr UINT kErrorBeep = 0xFFFFFFFF;

// The clipboard commands of the host's menus.
constexpr UINT ID_EDIT_COPY = 0xE122;
constexpr UINT ID_EDIT_CUT = 0xE123;
constexpr UINT ID_EDIT_PASTE = 0xE125;

// A host frame that runs the clipboard commands of its menus on the window with the focus, and
// keeps the commands it ran.
class CEditHostFrame : public CFrameWnd {
 public:
  std::vector<UINT> commands;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override {
    if (nID != ID_EDIT_COPY && nID != ID_EDIT_CUT && nID != ID_EDIT_PASTE)
      return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    if (static_cast<UINT>(nCode) == CN_UPDATE_COMMAND_UI) {
      static_cast<CCmdUI*>(pExtra)->Enable(TRUE);
      return TRUE;
    }
    if (nCode != CN_COMMAND || pHandlerInfo != nullptr) return TRUE;
    commands.push_back(nID);
    const UINT message = nID == ID_EDIT_CUT ? WM_CUT : nID == ID_EDIT_COPY ? WM_COPY : WM_PASTE;
    ::SendMessageW(::GetFocus(), message, 0, 0);
    return TRUE;
  }
};

class CEditTree : public CWEXTreeCtrl {
 public:
  IVroNode* root = nullptr;
  bool default_enter = false;  // OnEnterModifText left to the tree
  CVroModelNode* refused = nullptr;
  bool empty_name = false;  // GetStringNameForModif answers nothing
  int max_length = 0;       // 0: the tree's limit
  std::function<int(CWEXDataLink*, CString&)> on_quit;
  std::vector<std::wstring> quit_texts;  // texts OnQuitModifText was asked about

  struct Query {
    CWEXDataLink* link;
    UINT id;
    BOOL from_menu;
  };
  std::vector<Query> queries;  // what OnQueryHelp was asked
  std::function<int(UINT&)> on_query;

  int OnQueryHelp(CWEXDataLink* pLink, UINT& nId, BOOL bFromMenu) override {
    queries.push_back(Query{pLink, nId, bFromMenu});
    return on_query ? on_query(nId) : CWEXTreeCtrl::OnQueryHelp(pLink, nId, bFromMenu);
  }
  CComPtr<IVroNode> GetStructApp() override { return CComPtr<IVroNode>(root); }
  int OnEnterModifText(CWEXDataLink* pLink) override {
    if (default_enter) return CWEXTreeCtrl::OnEnterModifText(pLink);
    return pLink->GetVroNode().p != static_cast<IVroNode*>(refused) ? 1 : 0;
  }
  CString GetStringNameForModif(CWEXDataLink* pLink) override {
    return empty_name ? CString() : CWEXTreeCtrl::GetStringNameForModif(pLink);
  }
  int GetMaxTxtLength() override { return max_length != 0 ? max_length : CWEXTreeCtrl::GetMaxTxtLength(); }
  int OnQuitModifText(CWEXDataLink* pLink, CString& strText) override {
    quit_texts.emplace_back(strText);
    return on_quit ? on_quit(pLink, strText) : CWEXTreeCtrl::OnQuitModifText(pLink, strText);
  }
};

class ItemEditTest : public ModuleFixture {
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

    frame_ = new CEditHostFrame;
    ASSERT_TRUE(frame_->Create(nullptr, L"Host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 400, 500)));
    tree_ = std::make_unique<CEditTree>();
    tree_->root = N(model_->root());
    ASSERT_TRUE(tree_->Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_EDITLABELS,
                              CRect(0, 0, 300, 400), frame_, AFX_IDW_PANE_FIRST));
    frame_->SetActiveView(tree_.get());
    frame_->RecalcLayout();
    tree_->UpdateAllTree(false);
    tree_->Expand(tree_->GetRootItem(), TVE_EXPAND);
    tree_->Expand(ItemOf(plant_), TVE_EXPAND);
    tree_->SetFocus();
    user_.emplace();
    user_->pump_until_idle();
    standin::reset_observations();
  }
  void TearDown() override {
    user_.reset();
    if (tree_ != nullptr && IsWindow(tree_->m_hWnd)) tree_->DestroyWindow();
    tree_.reset();
    if (frame_ != nullptr && IsWindow(frame_->m_hWnd)) frame_->DestroyWindow();
    model_.reset();
    HandlebookReset();
    ModuleFixture::TearDown();
    EXPECT_EQ(CVroModel::live_objects(), live_before_);
    EXPECT_EQ(CVroModel::ref_fault_count(), 0);
  }

  HTREEITEM ItemOf(CVroModelNode* node) { return tree_->FindTreeItem(reinterpret_cast<DWORD_PTR>(N(node))); }
  std::wstring Label(CVroModelNode* node) { return std::wstring(tree_->GetItemText(ItemOf(node))); }
  HWND Editor() { return reinterpret_cast<HWND>(tree_->SendMessage(TVM_GETEDITCONTROL, 0, 0)); }
  std::wstring EditorText() {
    wchar_t text[512] = {};
    GetWindowTextW(Editor(), text, 512);
    return text;
  }
  std::vector<UINT> ErrorBeeps() {
    std::vector<UINT> out;
    for (UINT b : standin::beeps())
      if (b == kErrorBeep) out.push_back(b);
    return out;
  }

  // Selects the node's item and presses F2, pumped as a host's loop does, so that the tree's key
  // filter sees the key.
  void StartEdit(CVroModelNode* node) {
    tree_->SelectItem(ItemOf(node));
    user_->pump_until_idle();
    user_->press(VK_F2);
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE) && msg.message != WM_QUIT && AfxPumpMessage()) {
    }
    user_->pump_until_idle();
  }
  void Type(const std::wstring& text) {
    user_->type_text(text);
    user_->pump_until_idle();
  }
  void Press(WORD vk, unsigned modifiers = standin::kNoModifier) {
    user_->press(vk, modifiers);
    user_->pump_until_idle();
  }

  std::unique_ptr<CVroModel> model_;
  CVroModelNode* plant_ = nullptr;
  CVroModelNode* pump_ = nullptr;
  CVroModelNode* valve_ = nullptr;
  CEditHostFrame* frame_ = nullptr;  // deletes itself when destroyed
  std::unique_ptr<CEditTree> tree_;
  std::optional<standin::SimulatedUser> user_;
  long live_before_ = 0;
};

}  // namespace edit_host
