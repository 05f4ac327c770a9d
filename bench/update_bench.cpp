// The update engine on large trees: single changes (rename, insert, delete), the full comparison,
// a rebuild that keeps 1,000 open items, a burst of invalidations, and the iterator's walk.
#include <afxcmn.h>
#include <afxwin.h>
#include <benchmark/benchmark.h>
#include <vromodel.h>
#include <wexiterateur.h>
#include <wextree.h>

#include <memory>
#include <string>

namespace {

class CUpdateBenchTree : public CWEXTreeCtrl {
 public:
  IVroNode* root = nullptr;
  int rebuilds = 0;
  CComPtr<IVroNode> GetStructApp() override { return CComPtr<IVroNode>(root); }
  void CreateTreeItems(IVroNode* node, HTREEITEM parent) override {
    ++rebuilds;
    CWEXTreeCtrl::CreateTreeItems(node, parent);
  }
  using CWEXTreeCtrl::GetTreeExpandedState;
};

void pump() {
  MSG msg;
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
}

// A model of `nodes` nodes (parents of 99 children) and a tree over it, kept between benchmarks of
// the same size and expansion.
struct Setup {
  CWnd parent;
  std::unique_ptr<CVroModel> model;
  std::unique_ptr<CUpdateBenchTree> tree;
  std::vector<CVroModelNode*> parents;
  int nodes = 0;
  bool expanded = false;

  void make(int n, bool open) {
    if (model && nodes == n && expanded == open) return;
    if (parent.m_hWnd == nullptr) {
      CoInitialize(nullptr);
      parent.CreateEx(0, AfxRegisterWndClass(0), L"bench", WS_POPUP, 0, 0, 300, 300, nullptr, nullptr);
    }
    tree.reset();
    model.reset();
    parents.clear();
    nodes = n;
    expanded = open;
    model = std::make_unique<CVroModel>();
    model->set_silent(true);
    for (int made = 0; made < n;) {
      CVroModelNode* p = model->insert_node(model->root(), L"parent");
      parents.push_back(p);
      ++made;
      for (int c = 0; c < 99 && made < n; ++c, ++made) model->insert_node(p, L"child item");
    }
    model->set_silent(false);
    tree = std::make_unique<CUpdateBenchTree>();
    tree->root = model->root();
    tree->Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES, CRect(0, 0, 300, 300), &parent, 1);
    tree->UpdateAllTree(true);
    if (open)
      for (CVroModelNode* p : parents) tree->Expand(tree->FindTreeItem(reinterpret_cast<DWORD_PTR>(static_cast<IVroNode*>(p))), TVE_EXPAND);
    pump();
  }
};
Setup& setup(int nodes, bool expanded) {
  static Setup* s = new Setup;  // left to the end of the process
  s->make(nodes, expanded);
  return *s;
}

// UT_CHANGE: a node in the middle of the tree renamed, from the model through the notification.
void rename(benchmark::State& state) {
  Setup& s = setup(static_cast<int>(state.range(0)), state.range(1) != 0);
  CVroModelNode* node = s.parents[s.parents.size() / 2]->child_at(50);
  const std::wstring names[2] = {L"renamed item", L"child item"};
  int i = 0;
  for (auto _ : state) s.model->rename(node, names[i++ & 1]);
}

// UT_INSERT of a leaf under the first or the last parent, then (untimed) its deletion. The insert
// touches only its parent and the new item: the cost is the same wherever the parent stands.
void insert_leaf(benchmark::State& state) {
  Setup& s = setup(static_cast<int>(state.range(0)), state.range(1) != 0);
  CVroModelNode* parent = state.range(2) == 0 ? s.parents.front() : s.parents.back();
  for (auto _ : state) {
    CVroModelNode* leaf = s.model->insert_node(parent, L"new leaf");
    state.PauseTiming();
    s.model->delete_node(leaf);
    state.ResumeTiming();
  }
}

// UT_DELETE of a leaf, or of a subtree of 1,000 items (made untimed before each deletion).
void delete_nodes(benchmark::State& state) {
  Setup& s = setup(static_cast<int>(state.range(0)), false);
  const int subtree = static_cast<int>(state.range(1));
  // Under the last parent, so that the untimed insertion before each deletion walks few items.
  CVroModelNode* parent = s.parents.back();
  for (auto _ : state) {
    state.PauseTiming();
    CVroModel::purge_retired();  // the nodes deleted last time: else the heap grows by them without end
    s.model->set_silent(true);
    CVroModelNode* top = s.model->insert_node(parent, L"going");
    for (int i = 1; i < subtree; ++i) s.model->insert_node(top, L"going child");
    s.model->set_silent(false);
    UpdateTreeStruct record{static_cast<IVroNode*>(top), static_cast<IVroNode*>(parent), nullptr, nullptr};
    s.model->notify(UT_INSERT, &record);
    state.ResumeTiming();
    s.model->delete_node(top);
  }
}

// UT_REFRESH without record: every item compared with its node.
void refresh_all(benchmark::State& state) {
  Setup& s = setup(static_cast<int>(state.range(0)), false);
  for (auto _ : state) s.model->refresh();
}

// UpdateAllTree(true) with every parent open: 1,000 open items at 100,000.
void rebuild_keeping_state(benchmark::State& state) {
  Setup& s = setup(static_cast<int>(state.range(0)), true);
  for (auto _ : state) {
    s.tree->UpdateAllTree(true);
    state.PauseTiming();
    pump();
    state.ResumeTiming();
  }
}

// The list of open items that a rebuild keeps: every item read, 1,000 of them open at 100,000.
void expanded_state(benchmark::State& state) {
  Setup& s = setup(static_cast<int>(state.range(0)), true);
  for (auto _ : state) {
    CDWordPtrArray open;
    s.tree->GetTreeExpandedState(s.tree->GetRootItem(), open);
    if (open.GetSize() != static_cast<INT_PTR>(s.parents.size())) state.SkipWithError("open items missed");
  }
}

// 10,000 queued invalidations answered by one rebuild.
void invalidation_burst(benchmark::State& state) {
  Setup& s = setup(static_cast<int>(state.range(0)), false);
  for (auto _ : state) {
    const int before = s.tree->rebuilds;
    for (int i = 0; i < 10000; ++i) s.tree->PostMessage(WM_WEXINVALIDITEM, 0, 0);
    pump();
    if (s.tree->rebuilds != before + 1) state.SkipWithError("the burst did not cost exactly one rebuild");
  }
}

// The iterator over every item.
void walk(benchmark::State& state) {
  Setup& s = setup(static_cast<int>(state.range(0)), false);
  for (auto _ : state) {
    CWEXIterateur it(s.tree.get());
    size_t n = 0;
    for (it.First(nullptr); it.GetCurentItem() != nullptr; it.Next()) ++n;
    benchmark::DoNotOptimize(n);
  }
}

}  // namespace

BENCHMARK(rename)->Name("Update/rename")->ArgsProduct({{10000, 100000}, {0, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(insert_leaf)
    ->Name("Update/insert_leaf")
    ->ArgsProduct({{10000, 100000}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(delete_nodes)->Name("Update/delete")->ArgsProduct({{10000, 100000}, {1, 1000}})->Unit(benchmark::kMicrosecond);
BENCHMARK(refresh_all)->Name("Update/refresh_all")->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(rebuild_keeping_state)->Name("Update/rebuild_keeping_open")->Arg(10000)->Arg(100000)->Arg(300000)->Unit(benchmark::kMillisecond);
BENCHMARK(expanded_state)->Name("Update/expanded_state")->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(invalidation_burst)->Name("Update/invalidation_burst")->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(walk)->Name("Update/iterator_walk")->Arg(10000)->Arg(100000)->Arg(300000)->Unit(benchmark::kMillisecond);
