// The go-to dialog on a 100,000-item tree with 10% of its names repeated: opening it (the list filled
// from the whole tree) beside the iterator's walk of the same tree, the search of one keystroke, and
// the first keystroke after opening.
#include <afxcmn.h>
#include <afxwin.h>
#include <benchmark/benchmark.h>
#include <vromodel.h>
#include <wexgotodlg.h>
#include <wexiterateur.h>
#include <wextree.h>

#include <time.h>

#include <memory>
#include <string>

namespace {

constexpr int kItems = 100000;

class CGotoBenchTree : public CWEXTreeCtrl {
 public:
  IVroNode* root = nullptr;
  CComPtr<IVroNode> GetStructApp() override { return CComPtr<IVroNode>(root); }
};

// The dialog opened without its modal loop, so that opening it can be timed alone.
class CBenchGotoDlg : public CWEXGotoDlg {
 public:
  explicit CBenchGotoDlg(CWnd* pTree) : CWEXGotoDlg(pTree, nullptr) {}
  BOOL Open() { return Create(IDD_WEXGOTO, nullptr); }
  int Lines() { return m_list.GetCount(); }
};

// Parents of 99 children; every tenth item repeats, in other letter case, the name of an earlier one.
struct GotoWorld {
  CWnd parent;
  std::unique_ptr<CVroModel> model;
  std::unique_ptr<CGotoBenchTree> tree;
  GotoWorld() {
    CoInitialize(nullptr);
    parent.CreateEx(0, AfxRegisterWndClass(0), L"goto", WS_POPUP, 0, 0, 300, 300, nullptr, nullptr);
    model = std::make_unique<CVroModel>();
    model->set_silent(true);
    int made = 0;
    while (made < kItems - 1) {
      CVroModelNode* group = model->insert_node(model->root(), L"Group " + std::to_wstring(made));
      ++made;
      for (int c = 0; c < 99 && made < kItems - 1; ++c, ++made) {
        std::wstring name = L"Item " + std::to_wstring(made % 10 == 0 ? made - 5 : made);
        if (made % 10 == 0) name = L"ITEM " + std::to_wstring(made - 5);
        model->insert_node(group, name);
      }
    }
    tree = std::make_unique<CGotoBenchTree>();
    tree->root = static_cast<IVroNode*>(model->root());
    tree->Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS, CRect(0, 0, 280, 280), &parent, 1);
    tree->UpdateAllTree(false);
  }
};
GotoWorld& goto_world() {
  static GotoWorld w;
  return w;
}

// Processor time of this thread, so that other work on the machine does not count.
double thread_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double walk_seconds(CWEXTreeCtrl& tree, int& visited) {
  const double start = thread_seconds();
  CWEXIterateur walk(&tree);
  visited = 0;
  for (DWORD_PTR link = walk.First(nullptr); link != 0; link = walk.Next()) ++visited;
  return thread_seconds() - start;
}

// Opening the dialog against the walk of the same tree, measured in turn in the same run.
void goto_open(benchmark::State& state) {
  GotoWorld& w = goto_world();
  double open_total = 0, walk_total = 0;
  int lines = 0, visited = 0;
  for (auto _ : state) {
    const double start = thread_seconds();
    CBenchGotoDlg dialog(w.tree.get());
    dialog.Open();
    const double open = thread_seconds() - start;
    lines = dialog.Lines();
    state.PauseTiming();
    dialog.DestroyWindow();
    walk_total += walk_seconds(*w.tree, visited);
    state.ResumeTiming();
    open_total += open;
  }
  state.counters["items"] = static_cast<double>(w.tree->GetCount());
  state.counters["lines"] = lines;
  state.counters["open_ms"] = 1000 * open_total / static_cast<double>(state.iterations());
  state.counters["walk_ms"] = 1000 * walk_total / static_cast<double>(state.iterations());
  state.counters["open_per_walk"] = walk_total > 0 ? open_total / walk_total : 0;
}

// One keystroke: the field's text changes, the first line that begins with it is chosen and the tree
// selects its item.
void goto_keystroke(benchmark::State& state) {
  GotoWorld& w = goto_world();
  CBenchGotoDlg dialog(w.tree.get());
  dialog.Open();
  CWnd* field = dialog.GetDlgItem(IDC_WEXGOTO_TEXT);
  const wchar_t* texts[] = {L"i",      L"it",      L"ite",      L"item",      L"item ",
                            L"item 9", L"item 98", L"item 987", L"item 9876", L"item 98765",
                            L"g",      L"group 9", L"x"};
  size_t k = 0;
  for (auto _ : state) {
    field->SetWindowText(texts[k]);
    k = (k + 1) % (sizeof(texts) / sizeof(texts[0]));
  }
  dialog.DestroyWindow();
}

// The first keystroke after opening: the list box orders its lines for prefix searches when it is
// first asked for one, so this keystroke carries that work.
void goto_first_keystroke(benchmark::State& state) {
  GotoWorld& w = goto_world();
  for (auto _ : state) {
    state.PauseTiming();
    auto dialog = std::make_unique<CBenchGotoDlg>(w.tree.get());
    dialog->Open();
    CWnd* field = dialog->GetDlgItem(IDC_WEXGOTO_TEXT);
    state.ResumeTiming();
    field->SetWindowText(L"item 9876");
    state.PauseTiming();
    dialog->DestroyWindow();
    dialog.reset();  // the dialog's records go outside the timing too
    state.ResumeTiming();
  }
}

}  // namespace

BENCHMARK(goto_open)->Name("Goto/open/100000")->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(goto_keystroke)->Name("Goto/keystroke/100000")->Unit(benchmark::kMicrosecond);
BENCHMARK(goto_first_keystroke)
    ->Name("Goto/first-keystroke/100000")
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
