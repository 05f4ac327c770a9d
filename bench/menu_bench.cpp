// Menus of the tree: the context menu of a node with 200 command items in 20 ranks, some with
// sub-menus, built and given its states as the tree does it (the menu loop left out), beside the same
// menu built with the platform's calls alone; and the merge of the selected item's commands into the
// menu bar of a frame shown on the screen when the selection moves.
#include <afxcmn.h>
#include <afxwin.h>
#include <benchmark/benchmark.h>
#include <vromodel.h>
#include <wextree.h>

#include <time.h>

#include <memory>
#include <string>
#include <vector>

// The tree's own steps of a context menu, without the menu loop: gathering and ordering the command
// items, building the pop-ups, the default entry, and the states set when the menu opens.
class CWEXMenuAssemblyTiming {
 public:
  static void BuildAndUpdate(CWEXTreeCtrl& tree, HTREEITEM hItem, WORD nDefault) {
    CWEXDataLink* pLink = tree.GetCurentLink(hItem);
    tree.m_hCurrentItem = hItem;
    CVroSafeInterfacePtrArray<IVroCmdItem> items;
    tree.GetAllMenus(pLink, items, 1);
    CTypedPtrArray<CPtrArray, CWEXMenu*> menus;
    tree.CreateDynPopup(pLink, items, menus);
    if (menus.GetSize() > 0) {
      menus[0]->SetDefaultItem(nDefault);
      tree.UpdateMenu(menus[0]);
    }
    for (INT_PTR i = 0; i < menus.GetSize(); ++i) delete menus[i];
    tree.m_hCurrentItem = nullptr;
  }
};

namespace {

constexpr int kCommands = 200;
constexpr int kRanks = 20;
constexpr int kSubMenuEvery = 10;  // every tenth command opens a sub-menu
constexpr int kSubItems = 4;

IVroNode* N(CVroModelNode* node) {
  return static_cast<IVroNode*>(node);
}

// The thread's processor time in microseconds, steadier than the wall clock when other work shares
// the machine.
double now_us() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

void pump() {
  MSG msg;
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}

class CBenchTree : public CWEXTreeCtrl {
 public:
  IVroNode* root = nullptr;
  CComPtr<IVroNode> GetStructApp() override { return CComPtr<IVroNode>(root); }
};

WORD IdOf(int i) {
  return static_cast<WORD>(1000 + i);
}
WORD SubIdOf(int i, int k) {
  return static_cast<WORD>(5000 + i * kSubItems + k);
}
std::wstring TextOf(int i) {
  return L"Command number " + std::to_wstring(i);
}

// The same menu as the tree builds, with the platform's calls only: the entries in rank order with a
// separator between ranks, the sub-menus, the default entry, and each entry's state.
void BareBuildAndUpdate() {
  HMENU menu = ::CreatePopupMenu();
  for (int rank = 0; rank < kRanks; ++rank) {
    if (rank > 0) ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    for (int i = rank; i < kCommands; i += kRanks) {
      if (i % kSubMenuEvery == 0) {
        HMENU sub = ::CreatePopupMenu();
        for (int k = 0; k < kSubItems; ++k)
          ::AppendMenuW(sub, MF_STRING, SubIdOf(i, k), TextOf(kCommands + k).c_str());
        ::AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), TextOf(i).c_str());
      } else {
        ::AppendMenuW(menu, MF_STRING, IdOf(i), TextOf(i).c_str());
      }
    }
  }
  ::SetMenuDefaultItem(menu, IdOf(1), FALSE);
  const int count = ::GetMenuItemCount(menu);
  for (int pos = 0; pos < count; ++pos) {
    const UINT state = ::GetMenuState(menu, static_cast<UINT>(pos), MF_BYPOSITION);
    if (state & MF_POPUP) {
      HMENU sub = ::GetSubMenu(menu, pos);
      for (int k = 0; k < kSubItems; ++k) {
        ::CheckMenuItem(sub, static_cast<UINT>(k), MF_BYPOSITION | (k == 1 ? MF_CHECKED : MF_UNCHECKED));
        ::EnableMenuItem(sub, static_cast<UINT>(k), MF_BYPOSITION | MF_ENABLED);
      }
      continue;
    }
    if (state & MF_SEPARATOR) continue;
    const UINT id = ::GetMenuItemID(menu, pos);
    ::CheckMenuItem(menu, static_cast<UINT>(pos), MF_BYPOSITION | (id % 7 == 0 ? MF_CHECKED : MF_UNCHECKED));
    ::EnableMenuItem(menu, static_cast<UINT>(pos), MF_BYPOSITION | (id % 5 == 0 ? MF_GRAYED : MF_ENABLED));
  }
  ::DestroyMenu(menu);
}

struct ContextShape {
  CFrameWnd* frame = nullptr;  // deletes itself when destroyed; lives to the end of the process
  std::unique_ptr<CVroModel> model;
  std::unique_ptr<CBenchTree> tree;
  HTREEITEM item = nullptr;

  void make() {
    if (tree) return;
    CoInitialize(nullptr);
    frame = new CFrameWnd;
    frame->Create(nullptr, L"context menu", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 400, 600));
    model = std::make_unique<CVroModel>();
    CVroModelNode* node = model->insert_node(model->root(), L"Pump");
    // The commands arrive with their ranks interleaved, as a node that lists them by kind.
    for (int i = 0; i < kCommands; ++i) {
      VroCmdItemDesc desc{.id = IdOf(i), .rank = static_cast<WORD>(i % kRanks), .text = TextOf(i)};
      if (i % kSubMenuEvery == 0)
        for (int k = 0; k < kSubItems; ++k)
          desc.sub_items.push_back({.id = SubIdOf(i, k), .text = TextOf(kCommands + k)});
      node->add_cmd_item(desc);
      node->set_cmd_state(IdOf(i), IdOf(i) % 5 == 0, IdOf(i) % 7 == 0);
    }
    node->set_menu_id(IdOf(1));
    tree = std::make_unique<CBenchTree>();
    tree->root = N(model->root());
    tree->Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT, CRect(0, 0, 300, 500), frame,
                 AFX_IDW_PANE_FIRST);
    tree->UpdateAllTree(false);
    item = tree->FindTreeItem(reinterpret_cast<DWORD_PTR>(N(node)));
    pump();
  }
};

ContextShape& context_shape() {
  static ContextShape* s = new ContextShape;
  return *s;
}

// Both builds in one run, alternating, so that the ratio compares figures of the same moment.
void BM_ContextMenu(benchmark::State& state) {
  ContextShape& s = context_shape();
  s.make();
  double module_us = 0, bare_us = 0;
  for (auto _ : state) {
    const double t0 = now_us();
    CWEXMenuAssemblyTiming::BuildAndUpdate(*s.tree, s.item, IdOf(1));
    const double t1 = now_us();
    BareBuildAndUpdate();
    const double t2 = now_us();
    module_us += t1 - t0;
    bare_us += t2 - t1;
  }
  const double n = static_cast<double>(state.iterations());
  module_us /= n;
  bare_us /= n;
  state.counters["wexui_us"] = module_us;
  state.counters["bare_us"] = bare_us;
  state.counters["ratio"] = bare_us > 0 ? module_us / bare_us : 0;
}
BENCHMARK(BM_ContextMenu)->Name("ContextMenu/build_and_update/200")->MinTime(0.2);

// A multiple-document frame with a menu bar, shown, and a document window holding the tree; the
// selection moves between two equipment nodes that each bring their commands to the bar, or between
// two nodes without any (the selection change alone).
struct BarShape {
  CMDIFrameWnd* main = nullptr;
  std::unique_ptr<CVroModel> model;
  std::unique_ptr<CBenchTree> tree;
  HTREEITEM with[2] = {};
  HTREEITEM without[2] = {};

  void make() {
    if (tree) return;
    CoInitialize(nullptr);
    HMENU bar = ::CreateMenu();
    for (const wchar_t* title : {L"&File", L"&Edit", L"E&quipment", L"&View", L"&Help"}) {
      HMENU popup = ::CreatePopupMenu();
      ::AppendMenuW(popup, MF_STRING, 900, L"&Properties");
      ::AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), title);
    }
    main = new CMDIFrameWnd;
    main->CreateEx(0, nullptr, L"menu bar", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 480, nullptr, bar);
    auto* doc = new CMDIChildWnd;
    doc->Create(nullptr, L"plant", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 350), main);
    model = std::make_unique<CVroModel>();
    CVroModelNode* plant = model->insert_node(model->root(), L"Plant");
    for (int n = 0; n < 2; ++n) {
      CVroModelNode* node = model->insert_node(plant, L"Pump " + std::to_wstring(n));
      for (int i = 0; i < 12; ++i) {
        VroCmdItemDesc desc{.id = static_cast<WORD>(100 + 20 * n + i),
                            .type = static_cast<WORD>(i < 10 ? 2 : 3),
                            .rank = static_cast<WORD>(i / 4),
                            .text = TextOf(i)};
        if (i == 5)
          for (int k = 0; k < kSubItems; ++k)
            desc.sub_items.push_back(
                {.id = static_cast<WORD>(600 + 20 * n + k), .text = TextOf(kCommands + k)});
        node->add_cmd_item(desc);
      }
      model->insert_node(plant, L"Pipe " + std::to_wstring(n));
    }
    tree = std::make_unique<CBenchTree>();
    tree->root = N(model->root());
    tree->Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                 CRect(0, 0, 300, 300), doc, AFX_IDW_PANE_FIRST);
    doc->SetActiveView(tree.get());
    doc->RecalcLayout();
    tree->UpdateAllTree(false);
    tree->Expand(tree->GetRootItem(), TVE_EXPAND);
    HTREEITEM plant_item = tree->FindTreeItem(reinterpret_cast<DWORD_PTR>(N(plant)));
    tree->Expand(plant_item, TVE_EXPAND);
    HTREEITEM child = tree->GetChildItem(plant_item);
    with[0] = child;
    without[0] = tree->GetNextSiblingItem(child);
    with[1] = tree->GetNextSiblingItem(without[0]);
    without[1] = tree->GetNextSiblingItem(with[1]);
    tree->SetFocus();
    main->UpdateWindow();
    pump();
  }
};

BarShape& bar_shape() {
  static BarShape* s = new BarShape;
  return *s;
}

void BM_MenuBarSelectionChange(benchmark::State& state) {
  BarShape& s = bar_shape();
  s.make();
  HTREEITEM* items = state.range(0) != 0 ? s.with : s.without;
  int turn = 0;
  for (auto _ : state) {
    s.tree->SelectItem(items[turn]);
    pump();  // the repaint of the selected row asks for the merge
    turn ^= 1;
  }
  if (state.range(0) != 0) {
    HMENU equipment = ::GetSubMenu(::GetMenu(s.main->m_hWnd), 2);
    state.counters["equipment_entries"] = ::GetMenuItemCount(equipment);
  }
}
// /1: two nodes with 12 commands for the bar each (one with a sub-menu); /0: nodes without any.
BENCHMARK(BM_MenuBarSelectionChange)->Name("MenuBar/selection_change")->Arg(1)->Arg(0)->MinTime(0.2);

// The merge alone, as the tree's painting asks for it (the repaint that follows is not counted):
// the counter merge_us is the thread's processor time of one request.
void BM_MenuBarMergeAlone(benchmark::State& state) {
  BarShape& s = bar_shape();
  s.make();
  double total_us = 0;
  int turn = 0;
  for (auto _ : state) {
    s.tree->SelectItem(s.with[turn]);
    const double t0 = now_us();
    s.tree->SendMessage(WM_WEXMENUDISPATCH, reinterpret_cast<WPARAM>(s.with[turn]), 1);
    total_us += now_us() - t0;
    pump();
    turn ^= 1;
  }
  state.counters["merge_us"] = total_us / static_cast<double>(state.iterations());
}
BENCHMARK(BM_MenuBarMergeAlone)->Name("MenuBar/merge_alone")->MinTime(0.2);

}  // namespace
