// Filling the tree from a model, beside the bare control; a same-thread message to the control
// through the framework; memory per item.
#include <afxcmn.h>
#include <afxwin.h>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <vromodel.h>
#include <wextree.h>

#include <memory>
#include <vector>

namespace {

// A tree that shows a given root and nothing else of the host.
class CBenchTree : public CWEXTreeCtrl {
 public:
  IVroNode* root = nullptr;
  CComPtr<IVroNode> GetStructApp() override { return CComPtr<IVroNode>(root); }
};

enum Shape { kWide = 0, kDeep = 1 };

// Builds `nodes` nodes below the model's root: parents of 99 children, or chains of 100 levels.
void build(CVroModel& model, Shape shape, int nodes) {
  model.set_silent(true);
  int made = 0;
  while (made < nodes) {
    if (shape == kWide) {
      CVroModelNode* parent = model.insert_node(model.root(), L"parent");
      ++made;
      for (int c = 0; c < 99 && made < nodes; ++c, ++made) model.insert_node(parent, L"child item");
    } else {
      CVroModelNode* node = model.root();
      for (int d = 0; d < 100 && made < nodes; ++d, ++made) node = model.insert_node(node, L"level item");
    }
  }
}

// Bytes allocated and not freed: from the heap, and in blocks of their own for large requests.
size_t heap_in_use() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// One window world for all benchmarks: a parent and a tree in it.
struct World {
  CWnd parent;
  World() {
    CoInitialize(nullptr);
    parent.CreateEx(0, AfxRegisterWndClass(0), L"bench", WS_POPUP, 0, 0, 300, 300, nullptr, nullptr);
  }
};
World& world() {
  static World w;
  return w;
}

struct ModelCache {
  std::unique_ptr<CVroModel> model;
  Shape shape = kWide;
  int nodes = 0;
  size_t bytes = 0;  // what the model holds on the heap, root and nodes
};
ModelCache& model_cache() {
  static ModelCache cache;
  return cache;
}
CVroModel& model_for(Shape shape, int nodes) {
  ModelCache& cache = model_cache();
  if (!cache.model || cache.shape != shape || cache.nodes != nodes) {
    cache.model.reset();
    const size_t before = heap_in_use();
    cache.model = std::make_unique<CVroModel>();
    cache.shape = shape;
    cache.nodes = nodes;
    build(*cache.model, shape, nodes);
    cache.bytes = heap_in_use() - before;
  }
  return *cache.model;
}

void fill(benchmark::State& state) {
  const auto shape = static_cast<Shape>(state.range(0));
  const int nodes = static_cast<int>(state.range(1));
  CVroModel& model = model_for(shape, nodes);
  world();
  const size_t without_tree = heap_in_use();
  auto tree = std::make_unique<CBenchTree>();
  tree->root = model.root();
  tree->Create(WS_CHILD | TVS_HASBUTTONS | TVS_HASLINES, CRect(0, 0, 200, 200), &world().parent, 1);
  for (auto _ : state) {
    state.PauseTiming();
    tree->DeleteAllItems();
    state.ResumeTiming();
    tree->CreateTreeItems(tree->root, nullptr);
  }
  // Everything the filled tree holds, its window and tables included.
  state.counters["bytes_per_item"] = static_cast<double>(heap_in_use() - without_tree) / (nodes + 1);
  state.counters["items"] = static_cast<double>(tree->GetCount());
  state.counters["model_bytes_per_node"] = static_cast<double>(model_cache().bytes) / (nodes + 1);
  state.SetItemsProcessed(state.iterations() * (nodes + 1));
  tree->DestroyWindow();
}

// The same items straight into the control: text, callback images, item data.
void bare_fill(benchmark::State& state) {
  const auto shape = static_cast<Shape>(state.range(0));
  const int nodes = static_cast<int>(state.range(1));
  world();
  const size_t without_tree = heap_in_use();
  HWND tree = ::CreateWindowExW(0, WC_TREEVIEWW, L"", WS_CHILD | TVS_HASBUTTONS | TVS_HASLINES, 0, 0, 200,
                                200, world().parent.m_hWnd, nullptr, nullptr, nullptr);
  auto insert = [tree](HTREEITEM parent, const wchar_t* text, LPARAM data) {
    TVINSERTSTRUCTW ins{};
    ins.hParent = parent;
    ins.hInsertAfter = TVI_LAST;
    ins.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
    ins.item.pszText = const_cast<wchar_t*>(text);
    ins.item.iImage = I_IMAGECALLBACK;
    ins.item.iSelectedImage = I_IMAGECALLBACK;
    ins.item.lParam = data;
    return reinterpret_cast<HTREEITEM>(
        ::SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
  };
  for (auto _ : state) {
    state.PauseTiming();
    ::SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    state.ResumeTiming();
    HTREEITEM root = insert(TVI_ROOT, L"root", 1);
    int made = 0;
    while (made < nodes) {
      if (shape == kWide) {
        HTREEITEM parent = insert(root, L"parent", 2);
        ++made;
        for (int c = 0; c < 99 && made < nodes; ++c, ++made) insert(parent, L"child item", 3);
      } else {
        HTREEITEM node = root;
        for (int d = 0; d < 100 && made < nodes; ++d, ++made) node = insert(node, L"level item", 4);
      }
    }
  }
  state.counters["bytes_per_item"] = static_cast<double>(heap_in_use() - without_tree) / (nodes + 1);
  state.SetItemsProcessed(state.iterations() * (nodes + 1));
  ::DestroyWindow(tree);
}

void send_message(benchmark::State& state) {
  CBenchTree tree;
  tree.Create(WS_CHILD, CRect(0, 0, 200, 200), &world().parent, 2);
  LRESULT sum = 0;
  for (auto _ : state) {
    sum += tree.SendMessage(TVM_GETCOUNT, 0, 0);
    benchmark::DoNotOptimize(sum);
  }
  tree.DestroyWindow();
}

}  // namespace

// The first fill of the process runs first and once: its pages are touched for the first time.
BENCHMARK(fill)
    ->Name("Fill/wide/100000/cold")
    ->Args({kWide, 100000})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(fill)->Name("Fill")->ArgsProduct({{kWide, kDeep}, {10000, 100000}})->Unit(benchmark::kMillisecond);
BENCHMARK(bare_fill)
    ->Name("BareFill")
    ->ArgsProduct({{kWide, kDeep}, {10000, 100000}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(send_message)->Name("SendMessage");

// The process has its application object, as every host has: the wait cursor that the tree shows
// around each item it makes, and every other call that reaches the application, costs what it costs
// a host.
int main(int argc, char** argv) {
  CWinApp app(L"wexui-bench");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
