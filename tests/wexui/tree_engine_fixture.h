// What the tests of the update engine share: a host's tree over the in-memory model that counts its
// rebuilds, a message pump, and the tree's contents as text to compare with a fresh build.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "afxwin.h"
#include "standin_win.h"
#include "vromodel.h"
#include "wextree.h"

#include "module_fixture.h"
#include "zfault.h"

namespace enginetest {

inline IVroNode* N(CVroModelNode* node) {
  return static_cast<IVroNode*>(node);
}
inline DWORD_PTR Key(CVroModelNode* node) {
  return reinterpret_cast<DWORD_PTR>(N(node));
}

// A link that counts the links alive, so that a link deleted twice or never is seen.
class CCountedLink : public CWEXDataLink {
 public:
  CCountedLink(IVroNode* node, int* alive) : CWEXDataLink(node), alive_(alive) { ++*alive_; }
  ~CCountedLink() override { --*alive_; }

 private:
  int* alive_;
};

class CEngineTree : public CWEXTreeCtrl {
 public:
  IVroNode* root = nullptr;
  DWORD visibility = ~4u;  // kind 4 is a kind this view hides
  int rebuilds = 0;        // whole-tree builds (UpdateAllTree builds through CreateTreeItems)
  int recalcs = 0;
  DWORD thread_of_last_change = 0;

  CComPtr<IVroNode> GetStructApp() override { return CComPtr<IVroNode>(root); }
  DWORD GetMaskVisibility() override { return visibility; }
  void CreateTreeItems(IVroNode* node, HTREEITEM parent) override {
    ++rebuilds;
    CWEXTreeCtrl::CreateTreeItems(node, parent);
  }
  void RecalcFilsItems(HTREEITEM item) override {
    ++recalcs;
    CWEXTreeCtrl::RecalcFilsItems(item);
  }
  int UpdateTree(int code, UpdateTreeStruct* record) override {
    thread_of_last_change = ::GetCurrentThreadId();
    if (around_update) around_update();
    const int result = CWEXTreeCtrl::UpdateTree(code, record);
    if (around_update) around_update();
    return result;
  }
  std::function<void()> around_update;  // a host's UpdateTree that changes the model before and after
  using CWEXTreeCtrl::GetTreeExpandedState;
  using CWEXTreeCtrl::m_bDropping;

  // Hooks of a host that changes the model (or the tree) from inside the tree's own hooks; each is
  // given the node of the link the tree asks about.
  std::function<void(IVroNode*)> on_state, on_overlay, on_indices, on_name;
  std::function<void(CWEXDataLink*)> on_prepare_delete;
  int live_links = 0;     // links made by this tree and not yet deleted
  int stale_selects = 0;  // selections the control was asked for with a handle it no longer knows
  int stale_items = 0;    // other item messages that came with such a handle

  CWEXDataLink* CreateLink(IVroNode* node) override { return new CCountedLink(node, &live_links); }
  UINT StateToBmp(CWEXDataLink* link, UINT state) override {
    if (on_state) on_state(link->GetVroNode());
    return CWEXTreeCtrl::StateToBmp(link, state);
  }
  UINT OverlayToBmp(CWEXDataLink* link, UINT overlay) override {
    if (on_overlay) on_overlay(link->GetVroNode());
    return CWEXTreeCtrl::OverlayToBmp(link, overlay);
  }
  void IndicesToBmp(CWEXDataLink* link, int& image, int& expanded) override {
    if (on_indices) on_indices(link->GetVroNode());
    CWEXTreeCtrl::IndicesToBmp(link, image, expanded);
  }
  CString GetObjectStringName(CWEXDataLink* link) override {
    if (on_name && CWEXDataLink::IsReadable(link)) on_name(link->GetVroNode());
    return CWEXTreeCtrl::GetObjectStringName(link);
  }
  int OnPrepareDeleteLink(CWEXDataLink* link) override {
    if (on_prepare_delete) on_prepare_delete(link);
    return CWEXTreeCtrl::OnPrepareDeleteLink(link);
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    auto known = [&](HTREEITEM handle) {
      TVITEMW item{};
      item.mask = TVIF_HANDLE;
      item.hItem = handle;
      return CWEXTreeCtrl::WindowProc(TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)) != 0;
    };
    if (message == TVM_SELECTITEM && lParam != 0 && !known(reinterpret_cast<HTREEITEM>(lParam)))
      ++stale_selects;
    HTREEITEM handle = nullptr;
    if (message == TVM_EXPAND || message == TVM_ENSUREVISIBLE)
      handle = reinterpret_cast<HTREEITEM>(lParam);
    else if (message == TVM_GETITEMRECT && lParam != 0)
      handle = *reinterpret_cast<HTREEITEM*>(lParam);
    else if ((message == TVM_SETITEMW || message == TVM_GETITEMW) && lParam != 0)
      handle = reinterpret_cast<TVITEMW*>(lParam)->hItem;
    else if (message == TVM_INSERTITEMW && lParam != 0)
      handle = reinterpret_cast<TVINSERTSTRUCTW*>(lParam)->hParent;
    if (handle != nullptr && handle != TVI_ROOT && !known(handle)) ++stale_items;
    return CWEXTreeCtrl::WindowProc(message, wParam, lParam);
  }
  int ItemCount() { return static_cast<int>(GetCount()); }

  HTREEITEM ItemOf(CVroModelNode* node) { return FindTreeItem(Key(node)); }
  bool Expanded(HTREEITEM item) { return (GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED) != 0; }
};

// Handles every message waiting for this thread, as a host's message loop would.
inline void Pump() {
  MSG msg;
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}

// One line per item, indented by level: text, state image, overlay, and the node's name as the
// model has it (so that an item showing the wrong node is seen).
inline std::string Describe(CEngineTree& tree) {
  std::ostringstream out;
  struct Entry {
    HTREEITEM item;
    int level;
  };
  std::vector<Entry> pending;
  for (HTREEITEM h = tree.GetRootItem(); h != nullptr; h = tree.GetNextSiblingItem(h))
    pending.push_back({h, 0});
  std::reverse(pending.begin(), pending.end());
  while (!pending.empty()) {
    Entry e = pending.back();
    pending.pop_back();
    const UINT bits = tree.GetItemState(e.item, TVIS_STATEIMAGEMASK | TVIS_OVERLAYMASK);
    auto* node = static_cast<CVroModelNode*>(tree.GetCurentUserObject(e.item));
    CString text = tree.GetItemText(e.item);
    std::wstring wide(text.GetString());
    out << std::string(static_cast<size_t>(e.level) * 2, ' ') << std::string(wide.begin(), wide.end()) << " s"
        << ((bits & TVIS_STATEIMAGEMASK) >> 12) << " o" << ((bits & TVIS_OVERLAYMASK) >> 8) << " @"
        << (node != nullptr ? std::string(node->name().begin(), node->name().end()) : std::string("-"))
        << "\n";
    std::vector<Entry> children;
    for (HTREEITEM c = tree.GetChildItem(e.item); c != nullptr; c = tree.GetNextSiblingItem(c))
      children.push_back({c, e.level + 1});
    for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back(*it);
  }
  return out.str();
}

class EngineFixture : public ModuleFixture {
 protected:
  void SetUp() override {
    ModuleFixture::SetUp();
    live_before_ = CVroModel::live_objects();
    CVroModel::clear_ref_faults();
    model_ = std::make_unique<CVroModel>();
    CreateHostWindow(300, 400);
  }
  void TearDown() override {
    tree_.reset();
    parent_.DestroyWindow();
    model_.reset();
    ModuleFixture::TearDown();
    // Every reference the trees took was given back: the model's objects are all gone.
    EXPECT_EQ(CVroModel::live_objects(), live_before_);
    EXPECT_EQ(CVroModel::ref_fault_count(), 0);
  }
  std::unique_ptr<CEngineTree> NewTree(DWORD visibility = ~4u) {
    auto tree = std::make_unique<CEngineTree>();
    tree->root = N(model_->root());
    tree->visibility = visibility;
    EXPECT_TRUE(tree->Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT,
                             CRect(0, 0, 300, 400), &parent_, 100));
    return tree;
  }
  CEngineTree& MakeTree(DWORD visibility = ~4u) {
    tree_ = NewTree(visibility);
    tree_->UpdateAllTree(true);
    tree_->rebuilds = 0;
    tree_->recalcs = 0;
    return *tree_;
  }
  // What a tree built from scratch over the model shows now.
  std::string FreshBuild() {
    auto fresh = NewTree(tree_ != nullptr ? tree_->visibility : ~4u);
    if (tree_ != nullptr) fresh->SetMode(tree_->GetMode());
    fresh->UpdateAllTree(false);
    std::string text = Describe(*fresh);
    fresh.reset();
    return text;
  }

  long live_before_ = 0;
  std::unique_ptr<CVroModel> model_;
  std::unique_ptr<CEngineTree> tree_;
};

}  // namespace enginetest
