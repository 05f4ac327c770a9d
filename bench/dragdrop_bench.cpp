// One drag-over poll of a tree drag on a shown 100,000-item tree: the platform's drag-over event
// through the tree's drop target (scroll check, hit test, drop highlight, insert mark, the rules, the
// prompt in the status bar), beside the bare control's hit test and drop highlight in the same run.
#include <afxext.h>
#include <afxole.h>
#include <benchmark/benchmark.h>
#include <vromodel.h>
#include <wexdragdrop.h>
#include <wextree.h>

#include <time.h>

#include <memory>
#include <string>

namespace {

constexpr int kItems = 100000;

class CDragBenchTree : public CWEXTreeCtrl {
 public:
  IVroNode* root = nullptr;
  CComPtr<IVroNode> GetStructApp() override { return CComPtr<IVroNode>(root); }
  BOOL IsValidObjectForDrop(const CComPtr<IVroNode>&, const CComPtr<IVroNode>&) override { return TRUE; }
  IDropTarget* DropTarget() { return static_cast<IDropTarget*>(m_dropTarget.GetInterface(&IID_IDropTarget)); }
};

// The drop source of a drag that started in the tree, without its modal loop.
class CBenchDropSource : public CWEXDropSource {
 public:
  void StartedIn(CWnd* pWnd) { m_pSourceWnd = pWnd; }
};

// The thread's processor time in seconds: steadier than the wall clock while other work shares the
// machine.
double thread_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// A shown frame with a status bar, the tree filling it: a root open at the top, parents of 99 children.
struct DragWorld {
  std::unique_ptr<CVroModel> model;
  CFrameWnd* frame = nullptr;
  CStatusBar status;
  std::unique_ptr<CDragBenchTree> tree;
  CBenchDropSource source;
  COleDataSource data;
  CVroModelNode* dragged = nullptr;
  DragWorld() {
    CoInitialize(nullptr);
    // The host's resources are its own: nothing for a resource policy to switch.
    WEXSETEnableResource([]() -> BOOL { return TRUE; });
    WEXSETRestoreResource([]() -> BOOL { return TRUE; });
    model = std::make_unique<CVroModel>();
    model->set_silent(true);
    int made = 0;
    while (made < kItems - 1) {
      CVroModelNode* group = model->insert_node(model->root(), L"Group " + std::to_wstring(made));
      ++made;
      for (int c = 0; c < 99 && made < kItems - 1; ++c, ++made)
        model->insert_node(group, L"Item " + std::to_wstring(made));
    }
    frame = new CFrameWnd;
    frame->Create(nullptr, L"Drag", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 400, 600));
    status.Create(frame);
    tree = std::make_unique<CDragBenchTree>();
    tree->root = static_cast<IVroNode*>(model->root());
    tree->Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT,
                 CRect(0, 0, 380, 520), frame, 1);
    tree->UpdateAllTree(false);
    tree->Expand(tree->GetRootItem(), TVE_EXPAND);
    tree->UpdateWindow();
    dragged = model->root()->child_at(0);
    CWEXDragData payload;
    payload.m_spNode = static_cast<IVroNode*>(dragged);
    WEXCacheDragData(data, tree->GetTreeClipboardFormat(), &payload);
    source.StartedIn(tree.get());
    CWEXTreeCtrl::m_lpDropSource = &source;
  }
  // A screen point on the label of the visible row `row`, in its upper or lower half.
  POINTL RowPoint(int row, bool lower) {
    HTREEITEM item = tree->GetFirstVisibleItem();
    for (int i = 0; i < row && item != nullptr; ++i) item = tree->GetNextVisibleItem(item);
    CRect rect;
    tree->GetItemRect(item, &rect, TRUE);
    CPoint pt(rect.left + 4, lower ? rect.bottom - 2 : rect.top + 2);
    tree->ClientToScreen(&pt);
    return POINTL{pt.x, pt.y};
  }
};
DragWorld& drag_world() {
  static DragWorld w;
  return w;
}

// Each iteration moves over another row, alternating halves, so the highlight, the mark and the prompt
// change on every poll (`/rows`); or a pixel to and fro inside one half of one row, so nothing changes
// that the user sees (`/still`). The bare control's hit test and highlight of the same points are
// timed in turn.
void drag_over(benchmark::State& state) {
  DragWorld& w = drag_world();
  const bool still = state.range(0) != 0;
  IDropTarget* target = w.tree->DropTarget();
  POINTL points[16];
  for (int i = 0; i < 16; ++i) {
    points[i] = still ? w.RowPoint(5, true) : w.RowPoint(2 + i, i % 2 == 1);
    if (still) points[i].x += i % 2;
  }
  DWORD effect = DROPEFFECT_MOVE | DROPEFFECT_COPY | DROPEFFECT_SCROLL;
  target->DragEnter(static_cast<IDataObject*>(w.data.GetInterface(&IID_IDataObject)), MK_LBUTTON, points[0],
                    &effect);
  const HWND hwnd = w.tree->m_hWnd;
  double poll_total = 0, bare_total = 0;
  int64_t polls = 0, moves = 0;
  for (auto _ : state) {
    const POINTL pt = points[polls % 16];
    double start = thread_seconds();
    effect = DROPEFFECT_MOVE | DROPEFFECT_COPY | DROPEFFECT_SCROLL;
    target->DragOver(MK_LBUTTON, pt, &effect);
    poll_total += thread_seconds() - start;
    if (effect == DROPEFFECT_MOVE) ++moves;

    start = thread_seconds();
    TVHITTESTINFO hit{};
    hit.pt = POINT{pt.x, pt.y};
    ::ScreenToClient(hwnd, &hit.pt);
    auto item =
        reinterpret_cast<HTREEITEM>(::SendMessageW(hwnd, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    ::SendMessageW(hwnd, TVM_SELECTITEM, TVGN_DROPHILITE, reinterpret_cast<LPARAM>(item));
    bare_total += thread_seconds() - start;
    ++polls;
  }
  target->DragLeave();
  state.counters["poll_us"] = polls ? poll_total / static_cast<double>(polls) * 1e6 : 0;
  state.counters["bare_us"] = polls ? bare_total / static_cast<double>(polls) * 1e6 : 0;
  state.counters["ratio"] = bare_total > 0 ? poll_total / bare_total : 0;
  state.counters["moves"] = static_cast<double>(moves);  // polls that proposed a move, as they all should
  state.counters["polls"] = static_cast<double>(polls);
}
BENCHMARK(drag_over)->Name("DragOver/rows/100000")->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(drag_over)->Name("DragOver/still/100000")->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
