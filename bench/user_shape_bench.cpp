// The tree as a user has it: a frame shown on the screen with the tree filling it, the model's root
// open at the top, parents of 99 children below it (1,000 parents at 100,000 items), and after each
// batch of changes one pump of the message queue that paints what they invalidated (and after a
// single change of a row on the screen, to see its repaint). Items and positions
// are drawn from a fixed seed, so that every run (and qt_reference.cpp, which measures Qt's tree view
// in the same shape) makes the same changes.
#include <afxcmn.h>
#include <afxwin.h>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <vromodel.h>
#include <wexiterateur.h>
#include <wextree.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr unsigned kSeed = 16;
constexpr int kChildren = 99;
constexpr int kBatch = 100;  // changes between two pumps
// Batches of insertions or deletions, each undone untimed: the undoing costs what the change does,
// and a fast change would otherwise be run until its undoing had taken minutes.
constexpr int kUndoneBatches = 20;

class CUserShapeTree : public CWEXTreeCtrl {
 public:
  IVroNode* root = nullptr;
  CComPtr<IVroNode> GetStructApp() override { return CComPtr<IVroNode>(root); }
};

// One turn of the host's message loop: everything queued, then the paint the queue synthesizes once
// it is empty.
void pump() {
  MSG msg;
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}

size_t heap_in_use() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

IVroNode* N(CVroModelNode* node) {
  return static_cast<IVroNode*>(node);
}

// The frame, the model and the tree over it, kept between benchmarks of the same size; the parents are
// opened or closed as a benchmark asks.
struct Shape {
  CFrameWnd* frame = nullptr;
  std::unique_ptr<CVroModel> model;
  std::unique_ptr<CUserShapeTree> tree;
  std::vector<CVroModelNode*> parents;
  int items = 0;  // below the root
  bool open = false;
  double model_bytes_per_node = 0;
  double tree_bytes_per_item = 0;

  void make(int n, bool parents_open) {
    if (frame == nullptr) {
      CoInitialize(nullptr);
      frame = new CFrameWnd;  // frames delete themselves when destroyed; this one lives to the end
      frame->Create(nullptr, L"user shape", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 400, 600));
      frame->UpdateWindow();
    }
    if (!model || items != n) {
      tree.reset();
      model.reset();
      parents.clear();
      CVroModel::purge_retired();
      items = n;
      open = false;
      const size_t before_model = heap_in_use();
      model = std::make_unique<CVroModel>();
      model->set_silent(true);
      for (int made = 0; made < n;) {
        CVroModelNode* p = model->insert_node(model->root(), L"parent");
        parents.push_back(p);
        ++made;
        for (int c = 0; c < kChildren && made < n; ++c, ++made) model->insert_node(p, L"child item");
      }
      model->set_silent(false);
      const size_t before_tree = heap_in_use();
      model_bytes_per_node = static_cast<double>(before_tree - before_model) / (n + 1);
      tree = std::make_unique<CUserShapeTree>();
      tree->root = model->root();
      CRect client;
      frame->GetClientRect(&client);
      tree->Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT, client, frame, 1);
      tree->UpdateAllTree(false);
      tree->Expand(tree->GetRootItem(), TVE_EXPAND);
      pump();
      tree_bytes_per_item = static_cast<double>(heap_in_use() - before_tree) / (n + 1);
    }
    if (open != parents_open) {
      open = parents_open;
      tree->SetRedraw(FALSE);
      for (CVroModelNode* p : parents)
        tree->Expand(tree->FindTreeItem(reinterpret_cast<DWORD_PTR>(N(p))), open ? TVE_EXPAND : TVE_COLLAPSE);
      tree->SetRedraw(TRUE);
      tree->SelectSetFirstVisible(tree->GetRootItem());
      pump();
    }
  }

  CVroModelNode* random_parent(std::mt19937& random) {
    return parents[std::uniform_int_distribution<size_t>(0, parents.size() - 1)(random)];
  }
  // A node anywhere below the root: a parent or one of its children.
  CVroModelNode* random_node(std::mt19937& random) {
    CVroModelNode* p = random_parent(random);
    const size_t k = std::uniform_int_distribution<size_t>(0, p->children().size())(random);
    return k == 0 ? p : p->child_at(k - 1);
  }
};

Shape& shape(benchmark::State& state, bool parents_open) {
  static Shape* s = new Shape;  // left to the end of the process
  s->make(static_cast<int>(state.range(0)), parents_open);
  return *s;
}

void report(benchmark::State& state, const Shape& s) {
  state.counters["items"] = static_cast<double>(s.tree->GetCount());
}

// The whole tree made from the model with the root open, and painted.
void fill(benchmark::State& state) {
  Shape& s = shape(state, false);
  for (auto _ : state) {
    state.PauseTiming();
    s.tree->DeleteAllItems();
    pump();
    state.ResumeTiming();
    s.tree->CreateTreeItems(s.tree->root, nullptr);
    s.tree->Expand(s.tree->GetRootItem(), TVE_EXPAND);
    pump();
  }
  s.open = false;
  report(state, s);
  state.counters["bytes_per_item"] = s.tree_bytes_per_item;
  state.counters["model_bytes_per_node"] = s.model_bytes_per_node;
}

// The time of one change of a batch: each iteration makes kBatch changes and pumps once.
void per_change(benchmark::State& state) {
  state.counters["per_change"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kBatch,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// UT_CHANGE of random nodes, from the model through its notification.
void rename(benchmark::State& state) {
  Shape& s = shape(state, state.range(1) != 0);
  std::mt19937 random(kSeed);
  const std::wstring names[2] = {L"renamed item", L"child item"};
  int i = 0;
  for (auto _ : state) {
    for (int k = 0; k < kBatch; ++k) s.model->rename(s.random_node(random), names[i++ & 1]);
    pump();
  }
  per_change(state);
  report(state, s);
}

// UT_INSERT of leaves, each at a random place among a random parent's children; (untimed) their
// deletion.
void insert_leaf(benchmark::State& state) {
  Shape& s = shape(state, state.range(1) != 0);
  std::mt19937 random(kSeed);
  std::vector<CVroModelNode*> made;
  for (auto _ : state) {
    for (int k = 0; k < kBatch; ++k) {
      CVroModelNode* parent = s.random_parent(random);
      const size_t at = std::uniform_int_distribution<size_t>(0, parent->children().size())(random);
      made.push_back(s.model->insert_node(parent, L"new leaf", parent->child_at(at)));
    }
    pump();
    state.PauseTiming();
    for (CVroModelNode* leaf : made) s.model->delete_node(leaf);
    made.clear();
    pump();
    CVroModel::purge_retired();
    state.ResumeTiming();
  }
  per_change(state);
  report(state, s);
}

// UT_DELETE of random leaves; (untimed) new leaves in their places.
void remove_leaf(benchmark::State& state) {
  Shape& s = shape(state, state.range(1) != 0);
  std::mt19937 random(kSeed);
  std::vector<std::pair<CVroModelNode*, size_t>> removed;
  for (auto _ : state) {
    for (int k = 0; k < kBatch; ++k) {
      CVroModelNode* parent = s.random_parent(random);
      const size_t at = std::uniform_int_distribution<size_t>(0, parent->children().size() - 1)(random);
      s.model->delete_node(parent->child_at(at));
      removed.emplace_back(parent, at);
    }
    pump();
    state.PauseTiming();
    for (auto k = removed.rbegin(); k != removed.rend(); ++k)
      s.model->insert_node(k->first, L"child item", k->first->child_at(k->second));
    removed.clear();
    pump();
    CVroModel::purge_retired();
    state.ResumeTiming();
  }
  per_change(state);
  report(state, s);
}

// UpdateAllTree(true) with every parent open: the open items saved, the tree made again, the open
// items restored, and the window painted.
void rebuild_keeping_open(benchmark::State& state) {
  Shape& s = shape(state, true);
  for (auto _ : state) {
    s.tree->UpdateAllTree(true);
    pump();
  }
  report(state, s);
}

// The iterator over every item.
void walk(benchmark::State& state) {
  Shape& s = shape(state, false);
  for (auto _ : state) {
    CWEXIterateur it(s.tree.get());
    size_t n = 0;
    for (it.First(nullptr); it.GetCurentItem() != nullptr; it.Next()) ++n;
    benchmark::DoNotOptimize(n);
  }
  report(state, s);
}

// UT_REFRESH without record: every item compared with its node, and the window painted.
void refresh_all(benchmark::State& state) {
  Shape& s = shape(state, false);
  for (auto _ : state) {
    s.model->refresh();
    pump();
  }
  report(state, s);
}

// A rename of a row on the screen (one of the first parents below the open root), repaint included.
void change_on_screen(benchmark::State& state) {
  Shape& s = shape(state, false);
  std::mt19937 random(kSeed);
  const int rows =
      std::min<int>(static_cast<int>(s.tree->GetVisibleCount()) - 1, static_cast<int>(s.parents.size()));
  std::uniform_int_distribution<int> pick(0, std::max(0, rows - 1));
  const std::wstring names[2] = {L"renamed parent", L"parent"};
  int i = 0;
  for (auto _ : state) {
    s.model->rename(s.parents[static_cast<size_t>(pick(random))], names[i++ & 1]);
    pump();
  }
  report(state, s);
}

// Size by size, so that each model is made once: every figure at 10,000 items, then at 100,000, then at
// 300,000. Short by default: each figure runs for about a tenth of a second.
const bool g_registered = [] {
  using benchmark::RegisterBenchmark;
  for (int n : {10000, 100000, 300000}) {
    RegisterBenchmark("UserShape/fill", fill)->Arg(n)->MinTime(0.1)->Unit(benchmark::kMillisecond);
    RegisterBenchmark("UserShape/walk", walk)->Arg(n)->MinTime(0.1)->Unit(benchmark::kMillisecond);
    RegisterBenchmark("UserShape/refresh_all", refresh_all)
        ->Arg(n)
        ->MinTime(0.1)
        ->Unit(benchmark::kMillisecond);
    RegisterBenchmark("UserShape/change_on_screen", change_on_screen)
        ->Arg(n)
        ->MinTime(0.1)
        ->Unit(benchmark::kMicrosecond);
    for (int open : {0, 1}) {
      RegisterBenchmark("UserShape/rename", rename)
          ->Args({n, open})
          ->MinTime(0.1)
          ->Unit(benchmark::kMicrosecond);
      RegisterBenchmark("UserShape/insert_leaf", insert_leaf)
          ->Args({n, open})
          ->Iterations(kUndoneBatches)
          ->Unit(benchmark::kMicrosecond);
      RegisterBenchmark("UserShape/remove_leaf", remove_leaf)
          ->Args({n, open})
          ->Iterations(kUndoneBatches)
          ->Unit(benchmark::kMicrosecond);
    }
    RegisterBenchmark("UserShape/rebuild_keeping_open", rebuild_keeping_open)
        ->Arg(n)
        ->MinTime(0.1)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
