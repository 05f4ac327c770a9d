// The demo host: a plant browser. A frame with a status bar shows the sample
// plant in a WEXUI tree; a simulated user opens a few items and selects one,
// the model then changes step by step (each change applied to its items in
// place), a refresh builds the whole tree again with the open items and the
// selection kept, and after each step the program prints the tree as text
// (state, overlay and selection shown). It ends with a screenshot.
#include <afxcmn.h>
#include <afxext.h>
#include <afxwin.h>
#include <observation.h>
#include <simulated_user.h>
#include <wexiterateur.h>
#include <wextree.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "demo_resource.h"
#include "plant_model.h"
#include "window_mode.h"

namespace {

std::string narrow(const CString& text) {
  std::string out;
  for (int i = 0; i < text.GetLength(); ++i) {
    const wchar_t c = text[i];
    out += (c < 0x80) ? static_cast<char>(c) : '?';
  }
  return out;
}

const char* const kStateNames[] = {"", "running", "stopped", "FAULT", "maintenance"};
const char* const kOverlayNames[] = {"", "warning", "locked", "out of service"};

// The host's tree: shows the plant, hides the kinds the view was asked to hide.
// The views of the plant: everything, or the equipment without its signals.
constexpr int kPlantView = 0, kEquipmentView = 2;

class CPlantTree : public CWEXTreeCtrl {
 public:
  CVroModel* model = nullptr;
  DWORD hidden_kinds = 0;

  CComPtr<IVroNode> GetStructApp() override {
    return model != nullptr ? CComPtr<IVroNode>(model->root()) : CComPtr<IVroNode>();
  }
  DWORD GetMaskVisibility() override { return ~(hidden_kinds | (GetMode() == kEquipmentView ? static_cast<DWORD>(kKindSignal) : 0)); }
  int InitalizeTree() override {
    SetDefaultImageList();
    return 1;
  }
  // Faulty equipment stands out.
  void OnCreateItem(HTREEITEM hItem, CWEXDataLink*) override {
    if (((GetItemState(hItem, TVIS_STATEIMAGEMASK) & TVIS_STATEIMAGEMASK) >> 12) == kStateFault)
      BoldItem(hItem, TRUE);
  }
};

class CPlantFrame : public CFrameWnd {
 public:
  CStatusBar status_bar;
  CPlantTree tree;

  afx_msg int OnCreate(LPCREATESTRUCTW cs) {
    if (CFrameWnd::OnCreate(cs) == -1) return -1;
    if (!status_bar.Create(this)) return -1;
    status_bar.SetIndicators(nullptr, 0);
    if (!tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                     CRect(0, 0, 1, 1), this, AFX_IDW_PANE_FIRST))
      return -1;
    SetActiveView(&tree);
    return 0;
  }
  // The status bar names the selected node.
  afx_msg void OnTreeSelChanged(NMHDR* pNMHDR, LRESULT* pResult) {
    auto* info = reinterpret_cast<NMTREEVIEWW*>(pNMHDR);
    SetMessageText(CString(L"Selected: ") + tree.GetItemText(info->itemNew.hItem));
    *pResult = 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPlantFrame, CFrameWnd)
  ON_WM_CREATE()
  ON_NOTIFY(TVN_SELCHANGEDW, AFX_IDW_PANE_FIRST, OnTreeSelChanged)
END_MESSAGE_MAP()

class CDemoApp : public CWinApp {
 public:
  CDemoApp() : CWinApp(L"PlantBrowser") {}
  CPlantFrame* frame = nullptr;
  CVroModel* model = nullptr;
  DWORD hidden_kinds = 0;
  BOOL InitInstance() override {
    frame = new CPlantFrame;
    frame->tree.model = model;
    frame->tree.hidden_kinds = hidden_kinds;
    CString title;
    title.LoadString(IDS_DEMO_TITLE);
    if (!frame->Create(nullptr, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(40, 40, 560, 740))) return FALSE;
    m_pMainWnd = frame;
    return TRUE;
  }
};

struct Report {
  int failures = 0;
  void check(bool ok, const char* what) {
    std::printf("  %s %s\n", ok ? "ok  " : "FAIL", what);
    if (!ok) ++failures;
  }
};

// The open part of the tree as indented text: "-" open, "+" closed with children, the state and
// overlay in brackets, "<==" at the selection.
void print_tree(CTreeCtrl& tree) {
  int lines = 0;
  const HTREEITEM selected = tree.GetSelectedItem();
  for (HTREEITEM h = tree.GetRootItem(); h != nullptr;) {
    int level = 0;
    for (HTREEITEM p = tree.GetParentItem(h); p != nullptr; p = tree.GetParentItem(p)) ++level;
    const UINT state = tree.GetItemState(h, TVIS_STATEIMAGEMASK | TVIS_OVERLAYMASK | TVIS_EXPANDED | TVIS_BOLD);
    const bool open = (state & TVIS_EXPANDED) != 0 && tree.ItemHasChildren(h);
    std::string line(static_cast<size_t>(2 * level), ' ');
    line += tree.ItemHasChildren(h) ? (open ? "- " : "+ ") : "  ";
    line += narrow(tree.GetItemText(h));
    const UINT image = (state & TVIS_STATEIMAGEMASK) >> 12, overlay = (state & TVIS_OVERLAYMASK) >> 8;
    if (image > 0 && image < 5) line += std::string(" [") + kStateNames[image] + "]";
    if (overlay > 0 && overlay < 4) line += std::string(" {") + kOverlayNames[overlay] + "}";
    if (h == selected) line += "   <== selected";
    std::printf("    %s\n", line.c_str());
    ++lines;
    // Next in the open part: the first child of an open item, else the next sibling of it or of
    // the nearest ancestor that has one.
    HTREEITEM next = open ? tree.GetChildItem(h) : nullptr;
    for (HTREEITEM up = h; next == nullptr && up != nullptr; up = tree.GetParentItem(up))
      next = tree.GetNextSiblingItem(up);
    h = next;
  }
  std::printf("    (%d lines shown of %u items)\n", lines, tree.GetCount());
}

// How many items show a node of the kind.
int items_of_kind(CWEXTreeCtrl& tree, DWORD kind) {
  int count = 0;
  CWEXIterateur walk(&tree);
  for (walk.First(nullptr); walk.GetCurentItem() != nullptr; walk.Next()) {
    DWORD mask = 0;
    IVroNode* node = tree.GetCurentUserObject(walk.GetCurentItem());
    if (node != nullptr && SUCCEEDED(node->GetKindMask(&mask)) && (mask & kind) != 0) ++count;
  }
  return count;
}

HTREEITEM item_of(CWEXTreeCtrl& tree, CVroModelNode* node) {
  return tree.FindTreeItem(reinterpret_cast<DWORD_PTR>(static_cast<IVroNode*>(node)));
}

CVroModelNode* child_named(CVroModelNode* parent, const std::wstring& name) {
  for (CVroModelNode* c : parent->children())
    if (c->name() == name) return c;
  return nullptr;
}

void usage() {
  std::printf(
      "usage: wexui-demo [--png FILE] [--large] [--hide-signals] [--help]\n"
      "  --png FILE       where to save the screenshot (default demo-screen.png)\n"
      "  --large          a generated plant of about 50,000 nodes instead of about 3,000\n"
      "  --hide-signals   the view hides the signals below the equipment\n");
  if (window_mode_available())
    std::printf("  --window         a person uses the browser in a real window (F12 saves the screen as the PNG)\n");
}

// The nodes of the open items, in the order of the tree.
std::vector<IVroNode*> open_nodes(CPlantTree& tree) {
  std::vector<IVroNode*> open;
  CWEXIterateur walk(&tree);
  for (walk.First(nullptr); walk.GetCurentItem() != nullptr; walk.Next())
    if ((tree.GetItemState(walk.GetCurentItem(), TVIS_EXPANDED) & TVIS_EXPANDED) != 0)
      open.push_back(tree.GetCurentUserObject(walk.GetCurentItem()));
  return open;
}

}  // namespace

int main(int argc, char** argv) {
  std::wstring png = L"demo-screen.png";
  PlantShape shape;
  DWORD hidden = 0;
  bool window = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
      usage();
      return 0;
    } else if (!std::strcmp(argv[i], "--png") && i + 1 < argc) {
      const std::string path = argv[++i];
      png.assign(path.begin(), path.end());
    } else if (!std::strcmp(argv[i], "--large")) {
      shape = PlantShape{.sites = 10, .areas = 10, .equipment = 50, .signals = 9};
    } else if (!std::strcmp(argv[i], "--hide-signals")) {
      hidden = kKindSignal;
    } else if (!std::strcmp(argv[i], "--window")) {
      if (!window_mode_available()) return run_interactive(nullptr, nullptr, png);
      window = true;
    } else {
      std::fprintf(stderr, "wexui-demo: unknown option %s\n", argv[i]);
      usage();
      return 2;
    }
  }

  // The plant browser carries the tree's images in its own program file, not in a resource library:
  // its resource policy keeps the program's resources current while the toolkit loads them.
  WEXSETEnableResource([]() -> BOOL { return TRUE; });
  WEXSETRestoreResource([]() -> BOOL { return TRUE; });
  CoInitialize(nullptr);
  CVroModel model(VroNodeDesc{.name = L"North Plant", .kind_mask = kKindPlant, .image = 0, .open_image = 1});
  const int nodes = build_plant(model, shape) + 1;
  CDemoApp app;
  app.model = &model;
  app.hidden_kinds = hidden;
  if (!app.InitInstance()) {
    std::fprintf(stderr, "wexui-demo: the frame could not be created\n");
    return 1;
  }
  CPlantTree& tree = app.frame->tree;
  HWND frame = app.frame->m_hWnd;
  HWND bar = ::GetDlgItem(frame, AFX_IDW_STATUS_BAR);
  Report report;

  std::printf("The plant has %d nodes; building the tree...\n", nodes);
  tree.UpdateAllTree(true);
  report.check(tree.GetCount() > 0, "the tree shows the plant");
  std::printf("  %u items\n", tree.GetCount());
  if (window) {
    const int code = run_interactive(frame, [&app] { return app.Run(); }, png);
    CoUninitialize();
    return code;
  }

  CVroModelNode* site1 = child_named(model.root(), L"Site 1");
  CVroModelNode* area11 = child_named(site1, L"Area 1.1");
  CVroModelNode* pump1 = child_named(area11, L"Pump 1");
  CVroModelNode* valve2 = child_named(area11, L"Valve 2");
  CVroModelNode* motor3 = child_named(area11, L"Motor 3");
  CVroModelNode* tank4 = child_named(area11, L"Tank 4");
  CVroModelNode* area12 = child_named(site1, L"Area 1.2");

  standin::SimulatedUser user;
  user.script([&](standin::SimulatedUser& u) {
    std::printf("\n1. The user opens the plant, Site 1 and Area 1.1 from the keyboard and selects Pump 1\n");
    CRect row;
    tree.GetItemRect(tree.GetRootItem(), &row, TRUE);
    POINT at = row.CenterPoint();
    ::ClientToScreen(tree.m_hWnd, &at);
    u.click(at);
    for (WORD key : {VK_RIGHT, VK_DOWN, VK_RIGHT, VK_DOWN, VK_RIGHT, VK_DOWN}) u.press(key);
    u.pump_until_idle();
    print_tree(tree);
    report.check(tree.GetSelectedItem() == item_of(tree, pump1), "Pump 1 is selected");
    const std::string status = narrow(CString(standin::observe::status_text(bar).c_str()));
    std::printf("  status bar: \"%s\"\n", status.c_str());
    report.check(status == "Selected: Pump 1", "the status bar names the selection");
  });
  user.script([&](standin::SimulatedUser& u) {
    std::printf("\n2. Pump 1 is renamed, Valve 2 fails and Motor 3 is locked\n");
    HTREEITEM pumpItem = item_of(tree, pump1);
    model.rename(pump1, L"Feed pump 1");
    model.set_state(valve2, kStateFault);
    model.set_overlay(motor3, kOverlayLocked);
    u.pump_until_idle();
    print_tree(tree);
    report.check(tree.GetItemText(item_of(tree, pump1)) == L"Feed pump 1", "the new name is shown");
    report.check(((tree.GetItemState(item_of(tree, valve2), TVIS_STATEIMAGEMASK) & TVIS_STATEIMAGEMASK) >> 12) ==
                     kStateFault,
                 "Valve 2 shows its fault");
    report.check(tree.GetSelectedItem() == item_of(tree, pump1), "the selection stayed");
    report.check(item_of(tree, pump1) == pumpItem, "the changes were made to the items in place");
  });
  user.script([&](standin::SimulatedUser& u) {
    std::printf("\n3. A compressor is added to Area 1.1, Motor 3 is removed, Tank 4 moves to Area 1.2\n");
    CVroModelNode* compressor = model.insert_node(
        area11, VroNodeDesc{.name = L"Compressor 21", .state = kStateRunning, .kind_mask = kKindEquipment, .image = 8,
                            .open_image = 8});
    model.delete_node(motor3);
    model.move_node(tank4, area12);
    u.pump_until_idle();
    print_tree(tree);
    report.check(item_of(tree, compressor) != nullptr, "the compressor has an item");
    report.check(tree.GetParentItem(item_of(tree, tank4)) == item_of(tree, area12), "Tank 4 is under Area 1.2");
  });
  user.script([&](standin::SimulatedUser& u) {
    std::printf("\n4. The user opens Area 1.2 and asks for Refresh: the whole tree is built again\n");
    tree.Expand(item_of(tree, area12), TVE_EXPAND);
    const std::vector<IVroNode*> open = open_nodes(tree);
    HTREEITEM before = tree.GetSelectedItem();
    IVroNode* selected = tree.GetCurentUserObject(before);
    tree.SendMessage(WM_COMMAND, ID_WEXREFRESH, 0);
    u.pump_until_idle();
    print_tree(tree);
    report.check(tree.GetSelectedItem() != before, "every item is new");
    report.check(open_nodes(tree) == open, "the same items are open");
    report.check(tree.GetCurentUserObject(tree.GetSelectedItem()) == selected, "the same node is selected");
  });
  user.script([&](standin::SimulatedUser& u) {
    std::printf("\n5. The user switches to the equipment view: the signals are left out\n");
    const std::vector<IVroNode*> open = open_nodes(tree);
    IVroNode* selected = tree.GetCurentUserObject(tree.GetSelectedItem());
    const int equipment = items_of_kind(tree, kKindEquipment);
    tree.SetMode(kEquipmentView);
    u.pump_until_idle();
    print_tree(tree);
    report.check(items_of_kind(tree, kKindSignal) == 0, "no signal is shown");
    report.check(items_of_kind(tree, kKindEquipment) == equipment, "all the equipment is still there");
    report.check(open_nodes(tree) == open, "the same items are open");
    report.check(tree.GetCurentUserObject(tree.GetSelectedItem()) == selected, "the same node is selected");
  });
  user.script([&](standin::SimulatedUser& u) {
    ::RedrawWindow(frame, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    u.pump_until_idle();
    const bool saved = standin::observe::save_window_png(frame, png.c_str());
    std::printf("\n6. Screenshot: %s\n", std::string(png.begin(), png.end()).c_str());
    report.check(saved, "the screenshot was saved");
    ::PostMessageW(frame, WM_CLOSE, 0, 0);
  });

  const int exit_code = app.Run();
  report.check(!::IsWindow(frame), "the frame is closed");
  std::printf("The application ended with %d; %d check(s) failed.\n", exit_code, report.failures);
  CoUninitialize();
  return report.failures == 0 ? 0 : 1;
}
