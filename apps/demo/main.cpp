// The demo host: a plant browser. A frame with a menu bar and a status bar holds
// a document window that shows the sample plant in a WEXUI tree; a simulated
// user opens a few items and selects one, the model then changes step by step
// (each change applied to its items in place), a refresh builds the whole tree
// again with the open items and the selection kept, the view changes; then the
// user acts on the equipment through its context menu, an accelerator key, the
// prompts of the menu's entries and the Equipment menu of the bar, which follows
// the selection; renames items in place (kept, cancelled, refused), opens a menu
// from the keyboard, double-clicks and asks for help; the frame is resized, the
// go-to dialog finds a pump by name and the Edit menu renames it; last, the user
// drags pumps and instruments with the mouse within a tree and from the equipment
// view into the plant's tree (a move, a copy with Ctrl, a refused drop), each drag
// photographed while it runs. The tree sits in a form view built from the
// program's dialog template. The program prints the tree as text (state, overlay
// and selection shown) and checks each step's effects.
#include <afxcmn.h>
#include <afxext.h>
#include <afxwin.h>
#include <observation.h>
#include <simulated_user.h>
#include <standin_controls.h>
#include <standin_gdi.h>
#include <wexformview.h>
#include <wexgotodlg.h>
#include <wexiterateur.h>
#include <wextree.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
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
  CVroModelNode* root = nullptr;  // the node the tree starts at; the plant itself when null
  DWORD hidden_kinds = 0;

  CComPtr<IVroNode> GetStructApp() override {
    if (root != nullptr) return CComPtr<IVroNode>(root);
    return model != nullptr ? CComPtr<IVroNode>(model->root()) : CComPtr<IVroNode>();
  }
  DWORD GetMaskVisibility() override {
    return ~(hidden_kinds | (GetMode() == kEquipmentView ? static_cast<DWORD>(kKindSignal) : 0));
  }
  int InitalizeTree() override {
    SetDefaultImageList();
    SetInsertMarkColor(RGB(0, 96, 192));  // where a dragged node would go
    return 1;
  }
  // Every node but the plant itself may be renamed in place: the plant's name is the document's.
  int OnEnterModifText(CWEXDataLink* pLink) override {
    CComPtr<IVroNode> node = pLink != nullptr ? pLink->GetVroNode() : CComPtr<IVroNode>();
    DWORD mask = 0;
    return node != nullptr && SUCCEEDED(node->GetKindMask(&mask)) && (mask & kKindPlant) == 0;
  }
  // Faulty equipment stands out.
  void OnCreateItem(HTREEITEM hItem, CWEXDataLink*) override {
    if (((GetItemState(hItem, TVIS_STATEIMAGEMASK) & TVIS_STATEIMAGEMASK) >> 12) == kStateFault)
      BoldItem(hItem, TRUE);
  }

  // Drag and drop: the user drags pumps, valves and instruments, within a tree and from one view of
  // the plant into the other; a drop goes where a container of the model takes it, which carries it
  // out. With Ctrl held the drop puts a copy there instead.
  BOOL IsValidObjectForDrag(const CComPtr<IVroNode>& node) override { return draggable(model_node(node)); }
  BOOL IsValidObjectForDrop(const CComPtr<IVroNode>& spDrag, const CComPtr<IVroNode>& spDrop) override {
    return drop_container(model_node(spDrag), model_node(spDrop), ::GetKeyState(VK_SHIFT) < 0) != nullptr;
  }
  BOOL AcceptDragFrom(CWnd* pSrcWnd) override {
    return pSrcWnd == this || dynamic_cast<CPlantTree*>(pSrcWnd) != nullptr;
  }
  BOOL DropOn(const CComPtr<IVroNode>& spDrag, const CComPtr<IVroNode>& spDrop, UINT nSrcMode, UINT nDstMode,
              BOOL bAfter) override {
    if (::GetKeyState(VK_CONTROL) >= 0 || model == nullptr)
      return CWEXTreeCtrl::DropOn(spDrag, spDrop, nSrcMode, nDstMode, bAfter);
    carry_out_drop(*model, model_node(spDrag), model_node(spDrop), bAfter, true, ::GetKeyState(VK_SHIFT) < 0);
    return FALSE;
  }

 protected:
  BOOL ConfirmDrop(const CComPtr<IVroNode>&, const CComPtr<IVroNode>&) override { return TRUE; }

 private:
  // Every node the tree shows is one of the in-memory model's.
  static CVroModelNode* model_node(IVroNode* node) { return static_cast<CVroModelNode*>(node); }
};

// The document's view: a form from its template (a heading), with the plant's tree below it, which
// the form keeps filling the view within its margins. Commands go to the tree first; Cut, Copy and
// Paste of the Edit menu and of the label editor's menu go to the focused edit control.
class CPlantForm : public CWEXFormView {
 public:
  explicit CPlantForm(CPlantTree& tree) : CWEXFormView(IDD_PLANT_FORM), tree_(tree) {}
  CWEXTreeCtrl* GetTreeCtrl() override { return &tree_; }

  // Creates the form in the document window and the tree in the form, below the heading.
  BOOL CreateIn(CFrameWnd* document) {
    if (!Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 1, 1), document, AFX_IDW_PANE_FIRST))
      return FALSE;
    CRect heading;
    if (CWnd* text = GetDlgItem(IDC_PLANT_HEADING)) {
      text->GetWindowRect(&heading);
      ScreenToClient(&heading);
    }
    return tree_.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                            TVS_SHOWSELALWAYS | TVS_EDITLABELS,
                        CRect(3, heading.bottom + 3, 100, heading.bottom + 100), this, IDC_PLANT_TREE);
  }

 protected:
  // The status bar names the selected node.
  afx_msg void OnTreeSelChanged(NMHDR* pNMHDR, LRESULT* pResult) {
    auto* info = reinterpret_cast<NMTREEVIEWW*>(pNMHDR);
    if (CFrameWnd* main = GetTopLevelFrame())
      main->SetMessageText(CString(L"Selected: ") + tree_.GetItemText(info->itemNew.hItem));
    *pResult = 0;
  }
  DECLARE_MESSAGE_MAP()

 private:
  CPlantTree& tree_;
};

BEGIN_MESSAGE_MAP(CPlantForm, CWEXFormView)
  ON_NOTIFY(TVN_SELCHANGEDW, IDC_PLANT_TREE, OnTreeSelChanged)
END_MESSAGE_MAP()

// A document window: the form with a tree of the plant, and the tree's accelerators.
class CPlantDocument : public CMDIChildWnd {
 public:
  CPlantTree tree;
  CPlantForm* form = nullptr;  // the view; it deletes itself with its window
  CString heading;             // the form's heading, when not the template's

  afx_msg int OnCreate(LPCREATESTRUCTW cs) {
    if (CMDIChildWnd::OnCreate(cs) == -1) return -1;
    form = new CPlantForm(tree);
    if (!form->CreateIn(this)) return -1;
    if (CWnd* text = form->GetDlgItem(IDC_PLANT_HEADING); text != nullptr && !heading.IsEmpty())
      text->SetWindowText(heading);
    SetActiveView(form);
    RecalcLayout();
    // The initial update sets the tree up and builds it from the plant.
    form->OnInitialUpdate();
    tree.SetWindowContextHelpId(HID_PLANT_TREE);
    LoadAccelTable(MAKEINTRESOURCEW(23500));
    return 0;
  }
  afx_msg void OnViewPlant() { tree.SetMode(kPlantView); }
  afx_msg void OnViewEquipment() { tree.SetMode(kEquipmentView); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPlantDocument, CMDIChildWnd)
  ON_WM_CREATE()
  ON_COMMAND(ID_VIEW_PLANT, OnViewPlant)
  ON_COMMAND(ID_VIEW_EQUIPMENT, OnViewEquipment)
END_MESSAGE_MAP()

// The main window: menu bar (File, Edit, Equipment, View, Help), status bar and the documents: the
// plant's tree and the equipment view, side by side.
class CPlantFrame : public CMDIFrameWnd {
 public:
  CStatusBar status_bar;
  CPlantDocument* document = nullptr;   // the whole plant
  CPlantDocument* equipment = nullptr;  // the equipment of one site, without signals

  afx_msg int OnCreate(LPCREATESTRUCTW cs) {
    if (CMDIFrameWnd::OnCreate(cs) == -1) return -1;
    if (!status_bar.Create(this)) return -1;
    status_bar.SetIndicators(nullptr, 0);
    return 0;
  }
  // Shares the documents' area between the documents, side by side, in the order of creation.
  void TileDocuments() {
    CPlantDocument* const documents[] = {document, equipment};
    int count = 0;
    for (CPlantDocument* d : documents) count += d != nullptr && ::IsWindow(d->m_hWnd) ? 1 : 0;
    if (count == 0 || m_hWndMDIClient == nullptr) return;
    CRect area;
    ::GetClientRect(m_hWndMDIClient, &area);
    int left = 0, placed = 0;
    for (CPlantDocument* d : documents) {
      if (d == nullptr || !::IsWindow(d->m_hWnd)) continue;
      ++placed;
      const int right = area.Width() * placed / count;
      d->MoveWindow(left, 0, right - left, area.Height());
      left = right;
    }
  }
  afx_msg void OnSize(UINT type, int cx, int cy) {
    CMDIFrameWnd::OnSize(type, cx, cy);
    TileDocuments();
  }
  afx_msg void OnFileExit() { PostMessage(WM_CLOSE, 0, 0); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPlantFrame, CMDIFrameWnd)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_COMMAND(ID_FILE_EXIT, OnFileExit)
END_MESSAGE_MAP()

class CDemoApp : public CWinApp {
 public:
  CDemoApp() : CWinApp(L"PlantBrowser") {}
  CPlantFrame* frame = nullptr;
  CVroModel* model = nullptr;
  DWORD hidden_kinds = 0;
  BOOL InitInstance() override {
    frame = new CPlantFrame;
    CString title;
    title.LoadString(IDS_DEMO_TITLE);
    HMENU bar = ::LoadMenuW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME));
    if (bar == nullptr ||
        !frame->CreateEx(0, nullptr, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 30, 860, 700, nullptr, bar))
      return FALSE;
    m_pMainWnd = frame;
    // Two documents side by side: the plant's tree, and the equipment of its first site.
    auto* document = new CPlantDocument;
    document->tree.model = model;
    document->tree.hidden_kinds = hidden_kinds;
    CString name;
    name.LoadString(IDS_PLANT_DOCUMENT);
    if (!document->Create(nullptr, name, WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, CFrameWnd::rectDefault,
                          frame))
      return FALSE;
    frame->document = document;
    auto* equipment = new CPlantDocument;
    equipment->tree.model = model;
    equipment->tree.root = model->root()->child_at(0);
    equipment->tree.hidden_kinds = kKindSignal;
    equipment->heading.LoadString(IDS_EQUIPMENT_HEADING);
    name.LoadString(IDS_EQUIPMENT_DOCUMENT);
    if (!equipment->Create(nullptr, name, WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, CFrameWnd::rectDefault,
                           frame))
      return FALSE;
    frame->equipment = equipment;
    frame->TileDocuments();
    // The plant's document is the one the menu bar and the keys work with.
    frame->MDIActivate(document);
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
    const UINT state =
        tree.GetItemState(h, TVIS_STATEIMAGEMASK | TVIS_OVERLAYMASK | TVIS_EXPANDED | TVIS_BOLD);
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
    std::printf(
        "  --window         a person uses the browser in a real window (F12 saves the screen as the PNG)\n");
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

// --- The scripted session ---------------------------------------------------------------------------
// Each step is a function of its own. A step runs when the application waits for input; it ends by
// handing over to the next one (Session::advance), at once or from inside a menu it opened, so a step
// that opens a menu acts inside it before the next step begins.

struct Session;
using Step = void (*)(standin::SimulatedUser&, Session&);

struct Session {
  CVroModel& model;
  CPlantTree& tree;       // the plant's tree
  CPlantTree& equipment;  // the equipment view's tree
  CPlantFrame& main;
  HWND frame;
  HWND status;
  std::wstring png;
  Report& report;
  std::vector<Step> steps;
  size_t next = 0;

  // Queues the next step, or the closing of the frame after the last.
  void advance(standin::SimulatedUser& u) {
    if (next < steps.size()) {
      Step step = steps[next++];
      u.script([this, step](standin::SimulatedUser& v) { step(v, *this); });
    } else {
      u.script([this](standin::SimulatedUser&) { ::PostMessageW(frame, WM_CLOSE, 0, 0); });
    }
  }
  CVroModelNode* area(const wchar_t* site, const wchar_t* name) {
    CVroModelNode* s = child_named(model.root(), site);
    return s != nullptr ? child_named(s, name) : nullptr;
  }
  CVroModelNode* node(const wchar_t* site, const wchar_t* area_name, const wchar_t* name) {
    CVroModelNode* a = area(site, area_name);
    return a != nullptr ? child_named(a, name) : nullptr;
  }
  std::string status_text() const { return narrow(CString(standin::observe::status_text(status).c_str())); }
  WORD state_of(CVroModelNode* n) {
    const HTREEITEM item = item_of(tree, n);
    if (item == nullptr) return 0;
    return static_cast<WORD>((tree.GetItemState(item, TVIS_STATEIMAGEMASK) & TVIS_STATEIMAGEMASK) >> 12);
  }
  // A screen point on an item's label, in the plant's tree or in `in`.
  POINT label_point(CVroModelNode* n) { return label_point_in(tree, n); }
  static POINT label_point_in(CWEXTreeCtrl& in, CVroModelNode* n) {
    CRect row;
    in.GetItemRect(item_of(in, n), &row, TRUE);
    POINT at = row.CenterPoint();
    ::ClientToScreen(in.m_hWnd, &at);
    return at;
  }
};

// The position of a command in a menu, or -1.
int position_of(HMENU menu, UINT id) {
  for (int i = 0; i < ::GetMenuItemCount(menu); ++i)
    if (::GetMenuItemID(menu, i) == id) return i;
  return -1;
}

POINT entry_point(const standin::OpenMenu& open, int pos) {
  RECT rc{};
  ::GetMenuItemRect(open.window, open.menu, static_cast<UINT>(pos), &rc);
  return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
}

// An entry's text; the bold default entry, which its menu draws itself, has it in its item data.
std::string entry_text(HMENU menu, int pos) {
  MENUITEMINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_FTYPE | MIIM_DATA;
  if (::GetMenuItemInfoW(menu, static_cast<UINT>(pos), TRUE, &info) && (info.fType & MFT_OWNERDRAW) != 0 &&
      info.dwItemData != 0)
    return narrow(CString(reinterpret_cast<const wchar_t*>(info.dwItemData)));
  wchar_t text[128] = {};
  ::GetMenuStringW(menu, static_cast<UINT>(pos), text, 128, MF_BYPOSITION);
  return narrow(CString(text));
}

// A menu's entries on one line: "[S&top (default)] [-] [&Lock] [Operating &mode >]", with "(greyed)",
// "(ticked)" and "(default)" after the entries so shown.
std::string menu_line(HMENU menu) {
  std::string line;
  for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
    const UINT state = ::GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
    std::string entry = (state & MF_SEPARATOR) != 0 && (state & MF_POPUP) == 0 ? "-" : entry_text(menu, i);
    if ((state & MF_POPUP) != 0) entry += " >";
    if ((state & MF_GRAYED) != 0) entry += " (greyed)";
    if ((state & MF_CHECKED) != 0) entry += " (ticked)";
    if (::GetMenuDefaultItem(menu, TRUE, 0) == static_cast<UINT>(i)) entry += " (default)";
    line += " [" + entry + "]";
  }
  return line;
}

bool greyed(HMENU menu, int pos) {
  return pos >= 0 && (::GetMenuState(menu, static_cast<UINT>(pos), MF_BYPOSITION) & MF_GRAYED) != 0;
}

// Whether one of the menu's sub-menus holds the operating modes.
bool has_modes(HMENU menu) {
  for (int i = 0; i < ::GetMenuItemCount(menu); ++i)
    if (HMENU sub = ::GetSubMenu(menu, i); sub != nullptr && position_of(sub, kCmdModeAuto) >= 0) return true;
  return false;
}

// The label editor the tree shows, or null.
HWND label_editor(CTreeCtrl& tree) {
  return reinterpret_cast<HWND>(tree.SendMessage(TVM_GETEDITCONTROL, 0, 0));
}

std::string window_text(HWND window) {
  wchar_t text[260] = {};
  ::GetWindowTextW(window, text, 260);
  return narrow(CString(text));
}

void step_open_and_select(standin::SimulatedUser& u, Session& s) {
  std::printf("\n1. The user opens the plant, Site 1 and Area 1.1 from the keyboard and selects Pump 1\n");
  CPlantTree& tree = s.tree;
  CRect row;
  tree.GetItemRect(tree.GetRootItem(), &row, TRUE);
  POINT at = row.CenterPoint();
  ::ClientToScreen(tree.m_hWnd, &at);
  u.click(at);
  for (WORD key : {VK_RIGHT, VK_DOWN, VK_RIGHT, VK_DOWN, VK_RIGHT, VK_DOWN}) u.press(key);
  u.pump_until_idle();
  print_tree(tree);
  s.report.check(tree.GetSelectedItem() == item_of(tree, s.node(L"Site 1", L"Area 1.1", L"Pump 1")),
                 "Pump 1 is selected");
  std::printf("  status bar: \"%s\"\n", s.status_text().c_str());
  s.report.check(s.status_text() == "Selected: Pump 1", "the status bar names the selection");
  s.advance(u);
}

void step_model_changes(standin::SimulatedUser& u, Session& s) {
  std::printf("\n2. Pump 1 is renamed, Valve 2 fails and Motor 3 is locked\n");
  CPlantTree& tree = s.tree;
  CVroModelNode* pump1 = s.node(L"Site 1", L"Area 1.1", L"Pump 1");
  CVroModelNode* valve2 = s.node(L"Site 1", L"Area 1.1", L"Valve 2");
  CVroModelNode* motor3 = s.node(L"Site 1", L"Area 1.1", L"Motor 3");
  HTREEITEM pumpItem = item_of(tree, pump1);
  s.model.rename(pump1, L"Feed pump 1");
  s.model.set_state(valve2, kStateFault);
  offer_equipment_commands(valve2);
  s.model.set_overlay(motor3, kOverlayLocked);
  offer_equipment_commands(motor3);
  u.pump_until_idle();
  print_tree(tree);
  s.report.check(tree.GetItemText(item_of(tree, pump1)) == L"Feed pump 1", "the new name is shown");
  s.report.check(s.state_of(valve2) == kStateFault, "Valve 2 shows its fault");
  s.report.check(tree.GetSelectedItem() == item_of(tree, pump1), "the selection stayed");
  s.report.check(item_of(tree, pump1) == pumpItem, "the changes were made to the items in place");
  s.advance(u);
}

void step_insert_delete_move(standin::SimulatedUser& u, Session& s) {
  std::printf("\n3. A compressor is added to Area 1.1, Motor 3 is removed, Tank 4 moves to Area 1.2\n");
  CPlantTree& tree = s.tree;
  CVroModelNode* area11 = s.area(L"Site 1", L"Area 1.1");
  CVroModelNode* area12 = s.area(L"Site 1", L"Area 1.2");
  CVroModelNode* tank4 = child_named(area11, L"Tank 4");
  CVroModelNode* compressor = s.model.insert_node(area11, VroNodeDesc{.name = L"Compressor 21",
                                                                      .state = kStateRunning,
                                                                      .kind_mask = kKindEquipment,
                                                                      .image = 8,
                                                                      .open_image = 8});
  equip(s.model, compressor);
  s.model.delete_node(child_named(area11, L"Motor 3"));
  s.model.move_node(tank4, area12);
  u.pump_until_idle();
  print_tree(tree);
  s.report.check(item_of(tree, compressor) != nullptr, "the compressor has an item");
  s.report.check(tree.GetParentItem(item_of(tree, tank4)) == item_of(tree, area12),
                 "Tank 4 is under Area 1.2");
  s.advance(u);
}

void step_refresh(standin::SimulatedUser& u, Session& s) {
  std::printf("\n4. The user opens Area 1.2 and asks for Refresh: the whole tree is built again\n");
  CPlantTree& tree = s.tree;
  tree.Expand(item_of(tree, s.area(L"Site 1", L"Area 1.2")), TVE_EXPAND);
  const std::vector<IVroNode*> open = open_nodes(tree);
  HTREEITEM before = tree.GetSelectedItem();
  IVroNode* selected = tree.GetCurentUserObject(before);
  tree.SendMessage(WM_COMMAND, ID_WEXREFRESH, 0);
  u.pump_until_idle();
  print_tree(tree);
  s.report.check(tree.GetSelectedItem() != before, "every item is new");
  s.report.check(open_nodes(tree) == open, "the same items are open");
  s.report.check(tree.GetCurentUserObject(tree.GetSelectedItem()) == selected, "the same node is selected");
  s.advance(u);
}

// A command of the menu bar's View menu, as the frame receives it.
void choose_view(standin::SimulatedUser& u, Session& s, UINT id) {
  ::SendMessageW(s.frame, WM_COMMAND, id, 0);
  u.pump_until_idle();
}

void step_equipment_view(standin::SimulatedUser& u, Session& s) {
  std::printf(
      "\n5. The user switches to the equipment view (View > Equipment only): the signals are left out\n");
  CPlantTree& tree = s.tree;
  const std::vector<IVroNode*> open = open_nodes(tree);
  IVroNode* selected = tree.GetCurentUserObject(tree.GetSelectedItem());
  const int equipment = items_of_kind(tree, kKindEquipment);
  choose_view(u, s, ID_VIEW_EQUIPMENT);
  print_tree(tree);
  s.report.check(items_of_kind(tree, kKindSignal) == 0, "no signal is shown");
  s.report.check(items_of_kind(tree, kKindEquipment) == equipment, "all the equipment is still there");
  s.report.check(open_nodes(tree) == open, "the same items are open");
  s.report.check(tree.GetCurentUserObject(tree.GetSelectedItem()) == selected, "the same node is selected");
  s.advance(u);
}

void step_context_command(standin::SimulatedUser& u, Session& s) {
  std::printf("\n6. The user right-clicks Feed pump 1 (running) and chooses Stop from its context menu\n");
  CVroModelNode* pump = s.node(L"Site 1", L"Area 1.1", L"Feed pump 1");
  s.report.check(s.state_of(pump) == kStateRunning, "Feed pump 1 runs");
  u.right_click(s.label_point(pump));
  u.script([&s, pump](standin::SimulatedUser& v) {
    const std::vector<standin::OpenMenu> menus = standin::open_menus();
    s.report.check(menus.size() == 1, "a context menu is open");
    if (menus.empty()) return s.advance(v);
    const HMENU menu = menus[0].menu;
    std::printf("  menu:%s\n", menu_line(menu).c_str());
    const int start = position_of(menu, kCmdStart), stop = position_of(menu, kCmdStop);
    const int lock = position_of(menu, kCmdLock);
    s.report.check(greyed(menu, start), "Start is greyed while the pump runs");
    s.report.check(stop >= 0 && !greyed(menu, stop), "Stop is offered");
    s.report.check(lock >= 0 && (::GetMenuState(menu, lock, MF_BYPOSITION) & MF_CHECKED) == 0,
                   "Lock is not ticked");
    s.report.check(::GetMenuDefaultItem(menu, FALSE, 0) == kCmdStop, "Stop is the default entry");
    s.report.check(position_of(menu, kCmdAcknowledge) < 0, "no Acknowledge without a fault");
    s.report.check(has_modes(menu), "the operating modes are a sub-menu");
    if (stop >= 0) v.click(entry_point(menus[0], stop));
    v.script([&s, pump](standin::SimulatedUser& w) {
      w.pump_until_idle();
      print_tree(s.tree);
      s.report.check(s.state_of(pump) == kStateStopped, "the tree shows Feed pump 1 stopped");
      s.advance(w);
    });
  });
}

void step_accelerator(standin::SimulatedUser& u, Session& s) {
  std::printf("\n7. The user presses Ctrl+R on the selected pump: it starts again\n");
  CVroModelNode* pump = s.node(L"Site 1", L"Area 1.1", L"Feed pump 1");
  s.tree.SetFocus();
  // The application's own loop takes the keys, so that its frames translate them.
  u.press('R', standin::kCtrl);
  u.script([&s, pump](standin::SimulatedUser& v) {
    print_tree(s.tree);
    s.report.check(s.state_of(pump) == kStateRunning, "the tree shows Feed pump 1 running");
    s.advance(v);
  });
}

void step_prompt(standin::SimulatedUser& u, Session& s) {
  std::printf("\n8. The user opens the context menu of Valve 2 (faulty) and points at Acknowledge\n");
  u.right_click(s.label_point(s.node(L"Site 1", L"Area 1.1", L"Valve 2")));
  u.script([&s](standin::SimulatedUser& v) {
    const std::vector<standin::OpenMenu> menus = standin::open_menus();
    const int ack = menus.empty() ? -1 : position_of(menus[0].menu, kCmdAcknowledge);
    s.report.check(ack >= 0, "a faulty valve offers Acknowledge");
    if (ack >= 0) v.mouse_move(entry_point(menus[0], ack));
    v.script([&s](standin::SimulatedUser& w) {
      std::printf("  status bar: \"%s\"\n", s.status_text().c_str());
      s.report.check(s.status_text() == "Acknowledges the equipment's alarms",
                     "the status bar shows its prompt");
      w.press(VK_ESCAPE);
      w.script([&s](standin::SimulatedUser& x) {
        x.pump_until_idle();
        std::printf("  status bar: \"%s\"\n", s.status_text().c_str());
        s.report.check(s.status_text() == "Ready", "closing the menu puts the idle prompt back");
        s.advance(x);
      });
    });
  });
}

// The position of the Equipment entry in the menu bar (one place on while the document is maximized).
int equipment_position(HWND frame) {
  const HMENU bar = ::GetMenu(frame);
  for (int i = 0; i < ::GetMenuItemCount(bar); ++i)
    if (entry_text(bar, i) == "E&quipment") return i;
  return -1;
}

// The open menu when it is the Equipment pop-up of the menu bar, else null.
HMENU open_equipment_menu(HWND frame) {
  const std::vector<standin::OpenMenu> menus = standin::open_menus();
  const int pos = equipment_position(frame);
  if (menus.empty() || pos < 0 || menus[0].menu != ::GetSubMenu(::GetMenu(frame), pos)) return nullptr;
  return menus[0].menu;
}

void step_menu_bar(standin::SimulatedUser& u, Session& s) {
  std::printf(
      "\n9. The Equipment menu of the menu bar follows the selection: on Valve 2, which the right click "
      "selected, the user opens it with Alt+Q and acknowledges the alarms; moves up to Feed pump 1 with the "
      "keyboard and opens it with a click\n");
  CVroModelNode* valve = s.node(L"Site 1", L"Area 1.1", L"Valve 2");
  s.report.check(s.tree.GetSelectedItem() == item_of(s.tree, valve), "Valve 2 is selected");
  s.tree.SetFocus();
  u.press('Q', standin::kAlt);
  u.script([&s, valve](standin::SimulatedUser& v) {
    const HMENU menu = open_equipment_menu(s.frame);
    s.report.check(menu != nullptr, "Alt+Q opens the Equipment menu of the bar");
    const int ack = menu != nullptr ? position_of(menu, kCmdAcknowledge) : -1;
    if (menu != nullptr) {
      std::printf("  Equipment:%s\n", menu_line(menu).c_str());
      s.report.check(ack >= 0 && !greyed(menu, ack), "it holds the valve's Acknowledge");
      s.report.check(greyed(menu, position_of(menu, kCmdStart)) && greyed(menu, position_of(menu, kCmdStop)),
                     "Start and Stop are greyed on the faulty valve");
    }
    if (ack >= 0) {
      RECT rc{};
      ::GetMenuItemRect(standin::open_menus()[0].window, menu, static_cast<UINT>(ack), &rc);
      v.click(POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2});
    } else {
      // The first Escape closes the pop-up, the second leaves the bar.
      v.press(VK_ESCAPE);
      v.press(VK_ESCAPE);
    }
    v.script([&s, valve](standin::SimulatedUser& w) {
      print_tree(s.tree);
      s.report.check(s.state_of(valve) == kStateStopped, "the tree shows Valve 2 acknowledged (stopped)");
      w.press(VK_UP);
      w.script([&s](standin::SimulatedUser& x) {
        CVroModelNode* pump = s.node(L"Site 1", L"Area 1.1", L"Feed pump 1");
        s.report.check(s.tree.GetSelectedItem() == item_of(s.tree, pump), "Up selects Feed pump 1");
        RECT entry{};
        ::GetMenuItemRect(s.frame, ::GetMenu(s.frame), static_cast<UINT>(equipment_position(s.frame)),
                          &entry);
        x.click(POINT{(entry.left + entry.right) / 2, (entry.top + entry.bottom) / 2});
        x.script([&s](standin::SimulatedUser& y) {
          const HMENU menu = open_equipment_menu(s.frame);
          s.report.check(menu != nullptr, "a click on Equipment in the bar opens its menu");
          if (menu != nullptr) {
            std::printf("  Equipment:%s\n", menu_line(menu).c_str());
            const int start = position_of(menu, kCmdStart), stop = position_of(menu, kCmdStop);
            s.report.check(greyed(menu, start) && stop >= 0 && !greyed(menu, stop),
                           "it now holds the pump's commands: Start greyed, Stop offered");
            s.report.check(position_of(menu, kCmdLock) >= 0 && has_modes(menu),
                           "Lock and the modes' sub-menu too");
            s.report.check(position_of(menu, kCmdAcknowledge) < 0, "the valve's Acknowledge is gone");
          }
          y.press(VK_ESCAPE);
          y.press(VK_ESCAPE);
          y.script([&s](standin::SimulatedUser& z) {
            s.report.check(standin::open_menus().empty(), "Escape closes the menu");
            s.advance(z);
          });
        });
      });
    });
  });
}

// Checks that the label editor holds `typed`, ends the edit with Return or Escape, and checks that the
// selected item's node in Area 1.1 and its label are then called `name`.
void end_edit(standin::SimulatedUser& u, Session& s, const std::wstring& typed, WORD key,
              const std::wstring& name) {
  const std::string text = window_text(label_editor(s.tree));
  std::printf("  editor: \"%s\"\n", text.c_str());
  s.report.check(text == narrow(CString(typed.c_str())), "the editor shows the new name");
  u.press(key);
  u.script([&s, key, name](standin::SimulatedUser& v) {
    CVroModelNode* node = s.node(L"Site 1", L"Area 1.1", name.c_str());
    s.report.check(label_editor(s.tree) == nullptr,
                   key == VK_RETURN ? "Return ends the edit" : "Escape ends the edit");
    const std::string named = "the node and its selected label are called " + narrow(CString(name.c_str()));
    s.report.check(node != nullptr && s.tree.GetSelectedItem() == item_of(s.tree, node) &&
                       s.tree.GetItemText(item_of(s.tree, node)) == name.c_str(),
                   named.c_str());
    s.advance(v);
  });
}

void step_rename(standin::SimulatedUser& u, Session& s) {
  std::printf(
      "\n10. The user renames Pump 5 in place: Down twice, F2, Copy from the editor's menu (Shift+F10), "
      "types \"Booster \", Paste, Return\n");
  u.press(VK_DOWN);
  u.press(VK_DOWN);
  u.press(VK_F2);
  u.script([&s](standin::SimulatedUser& v) {
    const HWND editor = label_editor(s.tree);
    s.report.check(editor != nullptr && window_text(editor) == "Pump 5",
                   "F2 opens the label editor on Pump 5");
    if (editor == nullptr) return s.advance(v);
    v.press(VK_F10, standin::kShift);
    v.script([&s](standin::SimulatedUser& w) {
      const std::vector<standin::OpenMenu> menus = standin::open_menus();
      const HMENU menu = menus.empty() ? nullptr : menus[0].menu;
      if (menu != nullptr) std::printf("  editor's menu:%s\n", menu_line(menu).c_str());
      const int copy = menu != nullptr ? position_of(menu, ID_EDIT_COPY) : -1;
      s.report.check(menu != nullptr && position_of(menu, ID_EDIT_CUT) >= 0 && copy >= 0 &&
                         !greyed(menu, copy) && position_of(menu, ID_EDIT_PASTE) >= 0,
                     "Shift+F10 opens the editor's menu: Cut, Copy, Paste");
      if (copy >= 0)
        w.click(entry_point(menus[0], copy));
      else
        w.press(VK_ESCAPE);
      // Typing replaces the selected name; the copied one is pasted after it.
      w.type_text(L"Booster ");
      w.press(VK_F10, standin::kShift);
      w.script([&s](standin::SimulatedUser& x) {
        const std::vector<standin::OpenMenu> menus = standin::open_menus();
        const int paste = menus.empty() ? -1 : position_of(menus[0].menu, ID_EDIT_PASTE);
        if (paste >= 0)
          x.click(entry_point(menus[0], paste));
        else
          x.press(VK_ESCAPE);
        x.script([&s](standin::SimulatedUser& y) {
          end_edit(y, s, L"Booster Pump 5", VK_RETURN, L"Booster Pump 5");
        });
      });
    });
  });
}

void step_rename_cancelled(standin::SimulatedUser& u, Session& s) {
  std::printf(
      "\n11. The user starts renaming Valve 6 (Down, F2, types \"Gate valve 6\") and cancels with Escape\n");
  u.press(VK_DOWN);
  u.press(VK_F2);
  u.type_text(L"Gate valve 6");
  u.script([&s](standin::SimulatedUser& v) { end_edit(v, s, L"Gate valve 6", VK_ESCAPE, L"Valve 6"); });
}

void step_rename_refused(standin::SimulatedUser& u, Session& s) {
  std::printf(
      "\n12. The user selects the plant (Home) and presses F2: the plant is not renamed, with a beep\n");
  const size_t beeps = standin::observe::beep_count();
  u.press(VK_HOME);
  u.press(VK_F2);
  u.script([&s, beeps](standin::SimulatedUser& v) {
    s.report.check(s.tree.GetSelectedItem() == s.tree.GetRootItem(), "Home selects North Plant");
    s.report.check(label_editor(s.tree) == nullptr, "no editor opens");
    const size_t heard = standin::observe::beep_count() - beeps;
    std::printf("  beeps heard: %zu\n", heard);
    s.report.check(heard >= 1 && standin::observe::beeps().back() == 0xFFFFFFFF, "the refusal beeps");
    s.advance(v);
  });
}

void step_keyboard_menu(standin::SimulatedUser& u, Session& s) {
  std::printf(
      "\n13. The user selects Tank 8, turns the wheel until it is out of view and presses the menu key: its "
      "menu opens at the item, scrolled back into view; the user chooses Lock\n");
  CVroModelNode* tank = s.node(L"Site 1", L"Area 1.1", L"Tank 8");
  const POINT at = s.label_point(tank);
  u.wait(1000);  // no double click with an earlier click
  u.click(at);
  u.wheel(-4 * WHEEL_DELTA, at);
  u.script([&s, tank](standin::SimulatedUser& v) {
    const HTREEITEM item = item_of(s.tree, tank);
    s.report.check(s.tree.GetSelectedItem() == item, "Tank 8 is selected");
    s.report.check(!s.tree.IsItemVisible(item), "Tank 8 is scrolled out of view");
    v.press(VK_APPS);
    v.script([&s, tank](standin::SimulatedUser& w) {
      const HTREEITEM item = item_of(s.tree, tank);
      const std::vector<standin::OpenMenu> menus = standin::open_menus();
      s.report.check(menus.size() == 1, "the menu key opens a context menu");
      if (menus.empty()) return s.advance(w);
      const HMENU menu = menus[0].menu;
      std::printf("  menu:%s\n", menu_line(menu).c_str());
      s.report.check(::GetMenuDefaultItem(menu, FALSE, 0) == kCmdStop, "it is the running tank's menu");
      s.report.check(s.tree.IsItemVisible(item) != 0, "Tank 8 is in view again");
      CRect row, shown;
      s.tree.GetItemRect(item, &row, FALSE);
      s.tree.ClientToScreen(&row);
      ::GetWindowRect(menus[0].window, &shown);
      s.report.check(shown.top >= row.top && shown.top < row.bottom, "the menu opens at the item's row");
      const int lock = position_of(menu, kCmdLock);
      if (lock >= 0)
        w.click(entry_point(menus[0], lock));
      else
        w.press(VK_ESCAPE);
      w.script([&s, tank](standin::SimulatedUser& x) {
        const HTREEITEM item = item_of(s.tree, tank);
        const UINT overlay = (s.tree.GetItemState(item, TVIS_OVERLAYMASK) & TVIS_OVERLAYMASK) >> 8;
        s.report.check(overlay == kOverlayLocked, "the tree shows Tank 8 locked");
        s.advance(x);
      });
    });
  });
}

void step_double_click(standin::SimulatedUser& u, Session& s) {
  std::printf("\n14. The user double-clicks Pump 9 (stopped): its default command, Start, runs\n");
  CVroModelNode* pump = s.node(L"Site 1", L"Area 1.1", L"Pump 9");
  s.report.check(s.tree.IsItemVisible(item_of(s.tree, pump)) != 0 && s.state_of(pump) == kStateStopped,
                 "Pump 9 is in view and stopped");
  u.wait(1000);
  u.double_click(s.label_point(pump));
  u.script([&s, pump](standin::SimulatedUser& v) {
    print_tree(s.tree);
    s.report.check(s.tree.GetSelectedItem() == item_of(s.tree, pump), "the double click selects Pump 9");
    s.report.check(s.state_of(pump) == kStateRunning, "the tree shows Pump 9 running");
    s.advance(v);
  });
}

void step_help(standin::SimulatedUser& u, Session& s) {
  std::printf("\n15. The user asks for help with F1 in the tree\n");
  const size_t before = standin::help_calls().size();
  u.press(VK_F1);
  u.script([&s, before](standin::SimulatedUser& v) {
    const std::vector<standin::WinHelpCall>& calls = standin::help_calls();
    s.report.check(calls.size() == before + 1, "help is opened once");
    if (calls.size() > before) {
      std::printf("  help: command %u, context 0x%lx\n", calls.back().command,
                  static_cast<unsigned long>(calls.back().data));
      s.report.check(calls.back().command == HELP_CONTEXT && calls.back().data == HID_PLANT_TREE,
                     "the help of the plant's tree (HELP_CONTEXT with its context id)");
    }
    s.advance(v);
  });
}

// The tree's rectangle in its form's client coordinates.
CRect tree_in_form(CTreeCtrl& tree) {
  CRect r;
  tree.GetWindowRect(&r);
  ::MapWindowPoints(nullptr, ::GetParent(tree.m_hWnd), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Whether the tree fills its form 3 pixels in from the left, right and bottom, at the top it had.
bool tree_fills_form(CTreeCtrl& tree, int top) {
  CRect form;
  ::GetClientRect(::GetParent(tree.m_hWnd), &form);
  const CRect r = tree_in_form(tree);
  std::printf("  form %dx%d, tree (%d,%d)-(%d,%d)\n", form.Width(), form.Height(), static_cast<int>(r.left),
              static_cast<int>(r.top), static_cast<int>(r.right), static_cast<int>(r.bottom));
  return r == CRect(3, top, form.right - 3, form.bottom - 3);
}

void step_resize(standin::SimulatedUser& u, Session& s) {
  std::printf(
      "\n16. The frame is made smaller and then given its size back: the tree follows, 3 pixels in from the "
      "form's edges, below the form's heading\n");
  CRect frame;
  ::GetWindowRect(s.frame, &frame);
  const int top = tree_in_form(s.tree).top;
  CRect heading;
  ::GetWindowRect(::GetDlgItem(::GetParent(s.tree.m_hWnd), IDC_PLANT_HEADING), &heading);
  ::MapWindowPoints(nullptr, ::GetParent(s.tree.m_hWnd), reinterpret_cast<POINT*>(&heading), 2);
  s.report.check(tree_fills_form(s.tree, top) && top >= heading.bottom,
                 "the tree fills the form below its heading");
  CRect original;
  ::GetClientRect(::GetParent(s.tree.m_hWnd), &original);
  ::SetWindowPos(s.frame, nullptr, 0, 0, frame.Width() - 140, frame.Height() - 200,
                 SWP_NOMOVE | SWP_NOZORDER);
  u.script([&s, frame, top, original](standin::SimulatedUser& v) {
    CRect form;
    ::GetClientRect(::GetParent(s.tree.m_hWnd), &form);
    // The documents share the frame side by side: each takes its part of the lost width.
    s.report.check(form.Width() < original.Width() && form.Height() == original.Height() - 200,
                   "the documents shrink with the frame");
    s.report.check(tree_fills_form(s.tree, top), "the smaller frame's tree keeps its margins and its top");
    ::SetWindowPos(s.frame, nullptr, 0, 0, frame.Width(), frame.Height(), SWP_NOMOVE | SWP_NOZORDER);
    v.script([&s, top, original](standin::SimulatedUser& w) {
      CRect grown;
      ::GetClientRect(::GetParent(s.tree.m_hWnd), &grown);
      s.report.check(tree_fills_form(s.tree, top) && grown == original,
                     "given its size back, the tree grows with the form");
      s.advance(w);
    });
  });
}

// The go-to dialog while it is the active window, else null.
HWND goto_dialog() {
  const HWND active = ::GetActiveWindow();
  return ::GetDlgItem(active, IDC_WEXGOTO_LIST) != nullptr ? active : nullptr;
}

POINT centre_of(HWND window) {
  RECT r{};
  ::GetWindowRect(window, &r);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// The selected item's label and the path of its parents ("Site 2 > Area 2.1").
std::string selected_place(CTreeCtrl& tree) {
  const HTREEITEM item = tree.GetSelectedItem();
  if (item == nullptr) return "nothing";
  std::string place;
  for (HTREEITEM p = tree.GetParentItem(item); p != nullptr && tree.GetParentItem(p) != nullptr;
       p = tree.GetParentItem(p))
    place = narrow(tree.GetItemText(p)) + (place.empty() ? "" : " > ") + place;
  return narrow(tree.GetItemText(item)) + " in " + place;
}

void step_goto(standin::SimulatedUser& u, Session& s) {
  std::printf(
      "\n17. The user opens Go to item with Ctrl+G and types \"Pump 1\", which chooses Pump 13, the first "
      "name "
      "beginning with it; steps with Next to the Pump 13 of the other two sites and confirms with OK\n");
  u.press('G', standin::kCtrl);
  u.script([&s](standin::SimulatedUser& v) {
    const HWND dialog = goto_dialog();
    s.report.check(dialog != nullptr, "Ctrl+G opens the go-to dialog");
    if (dialog == nullptr) return s.advance(v);
    const int lines = static_cast<int>(::SendDlgItemMessageW(dialog, IDC_WEXGOTO_LIST, LB_GETCOUNT, 0, 0));
    std::printf("  %d names listed\n", lines);
    s.report.check(lines > 1, "it lists the names of the tree's items");
    v.type_text(L"Pump 1");
    v.script([&s](standin::SimulatedUser& w) {
      const HWND dialog = goto_dialog();
      const HTREEITEM first = s.tree.GetSelectedItem();
      const CString name = s.tree.GetItemText(first);
      std::printf("  typed: %s selected\n", selected_place(s.tree).c_str());
      s.report.check(name.Left(6) == L"Pump 1",
                     "the typed prefix selects a pump of a name beginning with it");
      const HWND next = ::GetDlgItem(dialog, IDC_WEXGOTO_NEXT);
      s.report.check(::IsWindowEnabled(next) != FALSE, "Next is offered: the name has more than one item");
      w.click(centre_of(next));
      w.script([&s, first, name](standin::SimulatedUser& x) {
        const HTREEITEM second = s.tree.GetSelectedItem();
        std::printf("  Next: %s selected\n", selected_place(s.tree).c_str());
        s.report.check(second != first && s.tree.GetItemText(second) == name,
                       "Next selects another pump of the same name");
        x.click(centre_of(::GetDlgItem(goto_dialog(), IDC_WEXGOTO_NEXT)));
        x.script([&s, first, second, name](standin::SimulatedUser& y) {
          const HTREEITEM third = s.tree.GetSelectedItem();
          std::printf("  Next: %s selected\n", selected_place(s.tree).c_str());
          s.report.check(third != second && s.tree.GetItemText(third) == name,
                         "Next steps on to the third pump of that name");
          y.click(centre_of(::GetDlgItem(goto_dialog(), IDOK)));
          y.script([&s, third](standin::SimulatedUser& z) {
            s.report.check(goto_dialog() == nullptr, "OK closes the dialog");
            print_tree(s.tree);
            s.report.check(s.tree.GetSelectedItem() == third && s.tree.IsItemVisible(third) != 0,
                           "the tree shows the chosen pump selected");
            s.advance(z);
          });
        });
      });
    });
  });
}

// Opens the Edit menu of the bar with Alt+E and clicks the command in it; `then` runs once the menu has
// closed. A menu that does not open or lacks the command fails the check and is closed.
void edit_menu_command(standin::SimulatedUser& u, Session& s, UINT id, const char* what,
                       void (*then)(standin::SimulatedUser&, Session&)) {
  u.press('E', standin::kAlt);
  u.script([&s, id, what, then](standin::SimulatedUser& v) {
    const std::vector<standin::OpenMenu> menus = standin::open_menus();
    const int pos = menus.empty() ? -1 : position_of(menus[0].menu, id);
    if (!menus.empty()) std::printf("  Edit:%s\n", menu_line(menus[0].menu).c_str());
    const std::string offered = std::string("the Edit menu offers ") + what;
    s.report.check(pos >= 0 && !greyed(menus[0].menu, pos), offered.c_str());
    if (pos >= 0) {
      v.click(entry_point(menus[0], pos));
    } else {
      v.press(VK_ESCAPE);
      v.press(VK_ESCAPE);
    }
    v.script([&s, then](standin::SimulatedUser& w) { then(w, s); });
  });
}

// The text of the label editor, or "(no editor)".
std::string editor_text(CTreeCtrl& tree) {
  const HWND editor = label_editor(tree);
  return editor != nullptr ? window_text(editor) : "(no editor)";
}

void step_edit_menu_clipboard(standin::SimulatedUser& u, Session& s) {
  std::printf(
      "\n18. The user renames Pump 13 of Site 3 with the Edit menu of the bar: F2, Copy, End, types \" "
      "(spare "
      "for \", Paste, \")\", Return; then F2, Cut and Escape, which keeps the name\n");
  u.press(VK_F2);
  u.script([&s](standin::SimulatedUser& v) {
    s.report.check(editor_text(s.tree) == "Pump 13", "F2 opens the label editor on Pump 13");
    edit_menu_command(v, s, ID_EDIT_COPY, "Copy", [](standin::SimulatedUser& w, Session& s) {
      s.report.check(editor_text(s.tree) == "Pump 13", "Copy leaves the editor as it was");
      w.press(VK_END);
      w.type_text(L" (spare for ");
      edit_menu_command(w, s, ID_EDIT_PASTE, "Paste", [](standin::SimulatedUser& x, Session& s) {
        x.type_text(L")");
        x.script([&s](standin::SimulatedUser& y) {
          std::printf("  editor: \"%s\"\n", editor_text(s.tree).c_str());
          s.report.check(editor_text(s.tree) == "Pump 13 (spare for Pump 13)",
                         "Paste puts the copied name in");
          y.press(VK_RETURN);
          y.press(VK_F2);
          edit_menu_command(y, s, ID_EDIT_CUT, "Cut", [](standin::SimulatedUser& z, Session& s) {
            s.report.check(editor_text(s.tree).empty(),
                           "Cut takes the whole selected name out of the editor");
            z.press(VK_ESCAPE);
            z.script([&s](standin::SimulatedUser& a) {
              const HTREEITEM item = s.tree.GetSelectedItem();
              s.report.check(label_editor(s.tree) == nullptr &&
                                 s.tree.GetItemText(item) == L"Pump 13 (spare for Pump 13)",
                             "Escape ends the edit; the label keeps the name given before");
              s.advance(a);
            });
          });
        });
      });
    });
  });
}

// Where a further screenshot goes: the session's path with `suffix` before its extension.
std::wstring png_beside(const std::wstring& png, const wchar_t* suffix) {
  const size_t dot = png.rfind(L'.');
  const size_t slash = png.find_last_of(L"/\\");
  if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) return png + suffix;
  return png.substr(0, dot) + suffix + png.substr(dot);
}

// The item of the node in the tree and the label it shows, "(none)" without an item.
std::string label_in(CWEXTreeCtrl& tree, CVroModelNode* node) {
  const HTREEITEM item = node != nullptr ? item_of(tree, node) : nullptr;
  return item != nullptr ? narrow(tree.GetItemText(item)) : "(none)";
}

// How many items the item has below it, one level down.
int tree_children(CTreeCtrl& tree, HTREEITEM item) {
  int count = 0;
  for (HTREEITEM c = tree.GetChildItem(item); c != nullptr; c = tree.GetNextSiblingItem(c)) ++count;
  return count;
}

// The node shown by the parent item of the node's item, or null.
IVroNode* parent_shown(CWEXTreeCtrl& tree, CVroModelNode* node) {
  const HTREEITEM item = node != nullptr ? item_of(tree, node) : nullptr;
  const HTREEITEM parent = item != nullptr ? tree.GetParentItem(item) : nullptr;
  return parent != nullptr ? tree.GetCurentUserObject(parent) : nullptr;
}

void step_second_tree(standin::SimulatedUser& u, Session& s) {
  std::printf(
      "\n19. The equipment view, the second document beside the first, shows Site 1 without signals; the "
      "user "
      "opens Site 1 and Area 1.1 there from the keyboard and clicks Valve 2; Valve 10 is renamed in the "
      "model, "
      "and both trees show it\n");
  CPlantTree& eq = s.equipment;
  s.report.check(eq.GetCurentUserObject(eq.GetRootItem()) == s.model.root()->child_at(0) &&
                     eq.GetNextSiblingItem(eq.GetRootItem()) == nullptr,
                 "the equipment view starts at Site 1");
  s.report.check(items_of_kind(eq, kKindSignal) == 0 && items_of_kind(eq, kKindEquipment) > 0,
                 "it shows the equipment and no signal");
  CRect row;
  eq.GetItemRect(eq.GetRootItem(), &row, TRUE);
  POINT at = row.CenterPoint();
  ::ClientToScreen(eq.m_hWnd, &at);
  u.wait(1000);
  u.click(at);
  for (WORD key : {VK_RIGHT, VK_DOWN, VK_RIGHT}) u.press(key);
  u.script([&s](standin::SimulatedUser& v) {
    CPlantTree& eq = s.equipment;
    CVroModelNode* valve = s.node(L"Site 1", L"Area 1.1", L"Valve 2");
    const HTREEITEM item = item_of(eq, valve);
    CRect row;
    if (item != nullptr) eq.GetItemRect(item, &row, TRUE);
    POINT at = row.CenterPoint();
    ::ClientToScreen(eq.m_hWnd, &at);
    s.report.check(item != nullptr && eq.IsItemVisible(item) != 0, "Valve 2 shows in the equipment view");
    v.click(at);
    v.script([&s, valve](standin::SimulatedUser& w) {
      CPlantTree& eq = s.equipment;
      print_tree(eq);
      s.report.check(eq.GetSelectedItem() == item_of(eq, valve), "the click selects Valve 2 there");
      std::printf("  status bar: \"%s\"\n", s.status_text().c_str());
      s.report.check(s.status_text() == "Selected: Valve 2", "the status bar names that selection");
      // What the model changed before shows the same in both trees.
      CVroModelNode* area11 = s.area(L"Site 1", L"Area 1.1");
      CVroModelNode* area12 = s.area(L"Site 1", L"Area 1.2");
      CVroModelNode* pump = child_named(area11, L"Feed pump 1");
      CVroModelNode* tank = child_named(area12, L"Tank 4");
      s.report.check(label_in(eq, pump) == "Feed pump 1" && parent_shown(eq, tank) == area12 &&
                         child_named(area11, L"Motor 3") == nullptr && eq.GetCount() > 0,
                     "the renamed pump and the moved tank show as in the plant's tree");
      CVroModelNode* valve10 = child_named(area11, L"Valve 10");
      s.model.rename(valve10, L"Check valve 10");
      w.pump_until_idle();
      s.report.check(
          label_in(eq, valve10) == "Check valve 10" && label_in(s.tree, valve10) == "Check valve 10",
          "a renamed node shows its new name in both trees");
      // Both documents are on the screen, side by side.
      CRect plant, equipment, frame;
      s.tree.GetWindowRect(&plant);
      eq.GetWindowRect(&equipment);
      ::GetWindowRect(s.frame, &frame);
      CRect overlap;
      s.report.check(::IsWindowVisible(s.tree.m_hWnd) && ::IsWindowVisible(eq.m_hWnd) &&
                         !overlap.IntersectRect(&plant, &equipment) && frame.PtInRect(plant.TopLeft()) &&
                         frame.PtInRect(equipment.BottomRight() - CSize(1, 1)) &&
                         plant.right <= equipment.left,
                     "both trees show, side by side in the frame");
      ::RedrawWindow(s.frame, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
      w.pump_until_idle();
      const std::wstring png = png_beside(s.png, L"-trees");
      const bool saved = standin::observe::save_window_png(s.frame, png.c_str());
      std::printf("  screenshot of both trees: %s\n", std::string(png.begin(), png.end()).c_str());
      s.report.check(saved, "the screenshot of both trees was saved");
      // The plant's document is the one the menu bar works with again.
      s.main.MDIActivate(s.main.document);
      s.tree.SetFocus();
      w.pump_until_idle();
      s.report.check(s.main.MDIGetActive() == s.main.document, "the plant's document is active again");
      s.advance(w);
    });
  });
}

void step_screenshot(standin::SimulatedUser& u, Session& s) {
  std::printf(
      "\n20. The user goes back to the top (Home, then the wheel), selects Feed pump 1 and right-clicks it; "
      "the "
      "screenshot shows its menu\n");
  CRect client;
  s.tree.GetClientRect(&client);
  POINT middle = client.CenterPoint();
  ::ClientToScreen(s.tree.m_hWnd, &middle);
  u.press(VK_HOME);
  u.wheel(8 * WHEEL_DELTA, middle);
  u.script([&s](standin::SimulatedUser& v) {
    CVroModelNode* pump = s.node(L"Site 1", L"Area 1.1", L"Feed pump 1");
    s.report.check(s.tree.GetFirstVisibleItem() == s.tree.GetRootItem(), "the wheel scrolls back to the top");
    v.wait(1000);
    v.click(s.label_point(pump));
    v.script([&s, pump](standin::SimulatedUser& w) {
      ::RedrawWindow(s.frame, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
      w.pump_until_idle();
      w.right_click(s.label_point(pump));
      w.script([&s](standin::SimulatedUser& x) {
        // Windows here do not clip each other: the menu is drawn again over the tree's last repaint.
        for (const standin::OpenMenu& open : standin::open_menus())
          ::RedrawWindow(open.window, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
        const bool saved = standin::observe::save_window_png(s.frame, s.png.c_str());
        std::printf("  screenshot: %s\n", std::string(s.png.begin(), s.png.end()).c_str());
        const std::vector<standin::OpenMenu> menus = standin::open_menus();
        s.report.check(!menus.empty() && ::GetMenuDefaultItem(menus[0].menu, FALSE, 0) == kCmdStop,
                       "the menu is open on the screenshot, Stop its default (bold) entry");
        s.report.check(saved, "the screenshot was saved");
        x.press(VK_ESCAPE);
        s.advance(x);
      });
    });
  });
}

// --- Drops through the model ------------------------------------------------------------------------
// What a drop will do, carried out through the model's interfaces alone, with the prompt the tree will
// show for it; the trees follow through the model's notifications. Later steps that drag with the
// mouse check against the same functions.

std::wstring resource_text(UINT id) {
  CString text;
  text.LoadString(id);
  return static_cast<LPCWSTR>(text);
}

std::wstring name_of(CVroModelNode* node) {
  return node != nullptr ? std::wstring(node->name()) : std::wstring();
}

// The prompt the tree shows while `drag` is over `drop` (in its lower half when `after`) with Ctrl and
// Shift as given: the opening word, the dragged node, where it would go, and the node (the node under
// the cursor and " - " before a redirected target related to it); the refusal where no container
// takes the node.
std::wstring drop_prompt(CVroModelNode* drag, CVroModelNode* drop, bool after, bool ctrl, bool shift) {
  if (drop_container(drag, drop, shift) == nullptr) return resource_text(52417);
  DWORD kind = 0;
  CVroModelNode* target = drop;
  CComPtr<IVroDropRedirect> redirect;
  if (SUCCEEDED(static_cast<IVroNode*>(drop)->QueryInterface(IID_IVroDropRedirect,
                                                             reinterpret_cast<void**>(&redirect)))) {
    CComPtr<IUnknown> to;
    redirect->GetDropKind(drag, shift ? 1 : 0, &kind);
    redirect->GetDropTarget(drag, shift ? 1 : 0, &to);
    CComPtr<IVroNode> node;
    if (to != nullptr) to->QueryInterface(IID_IVroNode, reinterpret_cast<void**>(&node));
    target = static_cast<CVroModelNode*>(node.p);
  }
  std::wstring text = resource_text(ctrl ? 52421 : 52416) + L" \u00ab" + name_of(drag) + L"\u00bb ";
  text += resource_text(kind == 0 ? (after ? 52419 : 52418) : 52420) + L" \u00ab";
  if (target != drop &&
      (target->parent() == nullptr || SUCCEEDED(static_cast<IVroNode*>(drop)->CheckRelation(target))))
    text += name_of(drop) + L" - ";
  return text + name_of(target) + L"\u00bb ";
}

std::string utf8(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Whether both trees show `node` under the item of `parent`, right after the item of `previous` (first
// when null) or, with `last`, as the last item there.
bool shown_at(Session& s, CVroModelNode* node, CVroModelNode* parent, CVroModelNode* previous,
              bool last = false) {
  for (CWEXTreeCtrl* tree : {static_cast<CWEXTreeCtrl*>(&s.tree), static_cast<CWEXTreeCtrl*>(&s.equipment)}) {
    const HTREEITEM item = item_of(*tree, node);
    if (item == nullptr || tree->GetParentItem(item) != item_of(*tree, parent)) return false;
    const HTREEITEM before = tree->GetPrevSiblingItem(item);
    if (before != (previous != nullptr ? item_of(*tree, previous) : nullptr)) return false;
    if (last && tree->GetNextSiblingItem(item) != nullptr) return false;
  }
  return true;
}

// The node shown before `node` in the model, or null.
CVroModelNode* previous_of(CVroModelNode* node) {
  CVroModelNode* parent = node != nullptr ? node->parent() : nullptr;
  if (parent == nullptr) return nullptr;
  CVroModelNode* previous = nullptr;
  for (CVroModelNode* c : parent->children()) {
    if (c == node) return previous;
    previous = c;
  }
  return nullptr;
}

// The n-th child (from 0) of the kind, or null.
CVroModelNode* nth_of_kind(CVroModelNode* parent, DWORD kind, int n) {
  if (parent == nullptr) return nullptr;
  for (CVroModelNode* c : parent->children())
    if ((c->desc().kind_mask & kind) != 0 && n-- == 0) return c;
  return nullptr;
}

// Whether the nodes a step works on are all in the model (checked: a missing one fails the step).
bool all_there(Session& s, std::initializer_list<CVroModelNode*> nodes) {
  bool all = true;
  for (CVroModelNode* n : nodes) all = all && n != nullptr;
  s.report.check(all, "the nodes of the step are in the model");
  return all;
}

std::wstring quoted(CVroModelNode* node) {
  return L"\u00ab" + name_of(node) + L"\u00bb";
}

// --- Drags by the simulated user ------------------------------------------------------------------
// A gesture is a list of actions, one acted out each time the loop that runs (the application's, or
// the drag's while the button is held) waits for input; an action that answers false runs again the
// next time.
class Gesture : public std::enable_shared_from_this<Gesture> {
 public:
  using Action = std::function<bool(standin::SimulatedUser&)>;
  void add(Action action) { actions_.push_back(std::move(action)); }
  void add_once(std::function<void(standin::SimulatedUser&)> action) {
    actions_.push_back([action = std::move(action)](standin::SimulatedUser& u) {
      action(u);
      return true;
    });
  }
  void start(standin::SimulatedUser& u) {
    std::shared_ptr<Gesture> self = shared_from_this();
    u.script([self](standin::SimulatedUser& v) { self->run(v); });
  }

 private:
  void run(standin::SimulatedUser& u) {
    if (actions_.empty()) return;
    const Action action = actions_.front();
    if (action(u)) actions_.pop_front();
    if (!actions_.empty()) start(u);
  }
  std::deque<Action> actions_;
};

// One drag: the node pressed on in `from`, let go over the item of `drop` in `to`.
struct DragPlan {
  CPlantTree* from;
  CVroModelNode* node;
  CPlantTree* to;
  CVroModelNode* drop;
  double fraction;      // where on the drop item's row the button is let go: 0 its top, 1 its bottom
  bool ctrl;            // Ctrl held from the start of the drag to the drop
  const wchar_t* shot;  // the screenshot taken over the drop item goes beside the session's, this added
  bool shift = false;   // Shift held from the start of the drag to the drop
  // Where the drop goes into (its insert mark at the last of its children in view), when it does.
  CVroModelNode* into = nullptr;
};

// What the user saw while over the drop item, before letting go.
struct DragSeen {
  bool looked = false;  // the moment came
  bool image = false;   // the drag image was on the screen
  HTREEITEM highlight = nullptr;
  char mark = 0;  // where the insert mark showed at the drop item: 'B' before, 'A' after, 0 neither
  std::wstring status;
  bool saved = false;  // the screenshot was saved
  int scrolled = 0;    // how many times the drop tree's first visible item changed on the way
  bool kept = false;   // over the drop item, the tree stayed where it was and the item under the mouse
  // With `into`: the last of its children in view and where the insert mark showed at it.
  CVroModelNode* last_shown = nullptr;
  char last_mark = 0;
};

// The last child of the node's item whose row is in the tree's view, as the node it shows; null when
// none is.
CVroModelNode* last_child_in_view(CWEXTreeCtrl& tree, CVroModelNode* node) {
  CRect client;
  tree.GetClientRect(&client);
  CVroModelNode* last = nullptr;
  for (CVroModelNode* c : node->children()) {
    CRect row;
    const HTREEITEM item = item_of(tree, c);
    if (item != nullptr && tree.IsItemVisible(item) && tree.GetItemRect(item, &row, FALSE) &&
        row.top >= client.top && row.bottom <= client.bottom)
      last = c;
  }
  return last;
}

// A screen point on the node's label at `fraction` of its row. False when the point is out of the
// tree's reach, not shown or in the band along its top or bottom edge where a drag scrolls it;
// `direction` then says which edge to hold the mouse against (1 bottom, -1 top).
bool reach_point(CWEXTreeCtrl& tree, CVroModelNode* node, double fraction, POINT& at, int& direction) {
  const HTREEITEM item = item_of(tree, node);
  direction = 0;
  if (item == nullptr) return false;
  CRect client, label;
  tree.GetClientRect(&client);
  const int inset = COleDropTarget::nScrollInset;
  if (tree.IsItemVisible(item) && tree.GetItemRect(item, &label, TRUE)) {
    const int y = label.top + static_cast<int>(fraction * (label.Height() - 1));
    if (y >= client.top + inset && y < client.bottom - inset) {
      at = POINT{label.CenterPoint().x, y};
      ::ClientToScreen(tree.m_hWnd, &at);
      return true;
    }
    direction = y < client.top + inset ? -1 : 1;
    return false;
  }
  direction = -1;
  for (HTREEITEM h = tree.GetFirstVisibleItem(); h != nullptr; h = tree.GetNextVisibleItem(h))
    if (h == item) direction = 1;
  return false;
}

// Where the insert mark shows at the node's row, read from the screen at the row's right end.
char mark_at(CWEXTreeCtrl& tree, CVroModelNode* node) {
  const HTREEITEM item = item_of(tree, node);
  CRect row, client;
  if (item == nullptr || !tree.GetItemRect(item, &row, FALSE)) return 0;
  tree.GetClientRect(&client);
  POINT top{client.right - 3, row.top}, bottom{client.right - 3, row.bottom - 1};
  ::ClientToScreen(tree.m_hWnd, &top);
  ::ClientToScreen(tree.m_hWnd, &bottom);
  const COLORREF color = tree.GetInsertMarkColor();
  const DWORD mark = static_cast<DWORD>(GetRValue(color) << 16 | GetGValue(color) << 8 | GetBValue(color));
  const bool before = standin::screen_pixel(top.x, top.y) == mark;
  const bool after = standin::screen_pixel(bottom.x, bottom.y) == mark;
  return before == after ? 0 : before ? 'B' : 'A';
}

// The user presses on the node's label, moves until the drag begins, holds Ctrl when the plan says
// so, moves to the drop item in small steps (holding the mouse against the tree's edge while the
// tree scrolls the item into reach), looks (`seen`, with a screenshot) and lets go. `done` runs once
// the application has handled the drop.
void drag_node(standin::SimulatedUser& u, Session& s, const DragPlan& plan,
               std::function<void(standin::SimulatedUser&, const DragSeen&)> done) {
  auto gesture = std::make_shared<Gesture>();
  auto seen = std::make_shared<DragSeen>();
  auto at = std::make_shared<POINT>(s.label_point_in(*plan.from, plan.node));
  u.wait(1000);  // a press right after the last click would make a double click
  u.button_down(standin::MouseButton::kLeft, *at);
  gesture->add_once([at](standin::SimulatedUser& v) {
    at->x += 12;
    v.mouse_move(*at);
  });
  if (plan.ctrl) gesture->add_once([](standin::SimulatedUser& v) { v.key_down(VK_CONTROL); });
  if (plan.shift) gesture->add_once([](standin::SimulatedUser& v) { v.key_down(VK_SHIFT); });
  // The way to the drop item goes outside the tree, down the gap beside it, and into the tree along
  // the item's row, so that the drag passes over no other item on its way: passing over an item that
  // redirects its drops may scroll the tree to the item it redirects to.
  CRect window;
  plan.to->GetWindowRect(&window);
  const int gap = plan.to == &s.tree ? window.right + 8 : window.left - 8;
  auto top = std::make_shared<HTREEITEM>(plan.to->GetFirstVisibleItem());
  auto moves = std::make_shared<int>(0);
  auto leg = std::make_shared<int>(0);  // 0 out to the gap, 1 down or up the gap, 2 into the tree
  gesture->add([plan, at, top, moves, leg, gap, seen](standin::SimulatedUser& v) {
    if (plan.to->GetFirstVisibleItem() != *top) {
      *top = plan.to->GetFirstVisibleItem();
      ++seen->scrolled;
    }
    POINT target{};
    int direction = 0;
    const bool reachable = reach_point(*plan.to, plan.drop, plan.fraction, target, direction);
    if (!reachable) {
      // Against the edge the drag scrolls the tree one line for each move.
      CRect client;
      plan.to->GetClientRect(&client);
      target =
          POINT{client.CenterPoint().x + (*moves % 2), direction < 0 ? client.top + 3 : client.bottom - 3};
      ::ClientToScreen(plan.to->m_hWnd, &target);
    }
    const POINT goal = *leg == 0 ? POINT{gap, at->y} : *leg == 1 ? POINT{gap, target.y} : target;
    constexpr int kStep = 16;
    const int dx = goal.x - at->x, dy = goal.y - at->y;
    const int distance = std::max(std::abs(dx), std::abs(dy));
    if (distance > kStep) {
      at->x += dx * kStep / distance;
      at->y += dy * kStep / distance;
    } else {
      *at = goal;
      if (*leg < 2) ++*leg;
    }
    v.mouse_move(*at);
    // Give up after a long while; what was seen then tells what went wrong.
    return (*leg == 2 && reachable && distance <= kStep && at->x == target.x && at->y == target.y) ||
           ++*moves > 3000;
  });
  // The user rests over the drop item a little, moving no further: the tree must stay where it is, the
  // item under the mouse.
  for (int rest = 0; rest < 3; ++rest)
    gesture->add_once([at](standin::SimulatedUser& v) {
      v.wait(150);
      v.mouse_move(*at);
    });
  gesture->add_once([&s, plan, seen, at, top](standin::SimulatedUser&) {
    seen->looked = true;
    POINT client = *at;
    ::ScreenToClient(plan.to->m_hWnd, &client);
    seen->kept = plan.to->GetFirstVisibleItem() == *top &&
                 plan.to->HitTest(CPoint(client), nullptr) == item_of(*plan.to, plan.drop);
    // The platform's drag image does not keep windows from painting over it: the screen is drawn
    // again under the hidden image, which then shows over what the windows show now.
    ImageList_DragShowNolock(FALSE);
    ::RedrawWindow(s.frame, nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    ImageList_DragShowNolock(TRUE);
    const standin::DragImageState image = standin::drag_image_state();
    seen->image = image.dragging && image.shown;
    seen->highlight = plan.to->GetDropHilightItem();
    seen->status = standin::observe::status_text(s.status);
    seen->mark = mark_at(*plan.to, plan.drop);
    if (plan.into != nullptr) {
      seen->last_shown = last_child_in_view(*plan.to, plan.into);
      seen->last_mark = seen->last_shown != nullptr ? mark_at(*plan.to, seen->last_shown) : 0;
    }
    const std::wstring png = png_beside(s.png, plan.shot);
    seen->saved = standin::observe::save_window_png(s.frame, png.c_str());
    std::printf("  screenshot mid-drag: %s\n", std::string(png.begin(), png.end()).c_str());
  });
  gesture->add_once([at](standin::SimulatedUser& v) { v.button_up(standin::MouseButton::kLeft, *at); });
  if (plan.ctrl) gesture->add_once([](standin::SimulatedUser& v) { v.key_up(VK_CONTROL); });
  if (plan.shift) gesture->add_once([](standin::SimulatedUser& v) { v.key_up(VK_SHIFT); });
  gesture->add_once([seen, done = std::move(done)](standin::SimulatedUser& v) {
    v.pump_until_idle();
    done(v, *seen);
  });
  gesture->start(u);
}

// Checks what the user saw over the drop item: the drag image, the item highlighted, the insert mark
// where the drop goes (`mark`, 0 for no check) and the prompt the drop's rules give (`expected`,
// which the prompt worked out from the model must read too).
void check_seen(Session& s, const DragPlan& plan, const DragSeen& seen, char mark,
                const std::wstring& expected) {
  std::printf("  prompt while over %s: \"%s\"\n", utf8(name_of(plan.drop)).c_str(),
              utf8(seen.status).c_str());
  s.report.check(seen.looked && seen.image, "the drag image follows the mouse");
  s.report.check(seen.highlight != nullptr && seen.highlight == item_of(*plan.to, plan.drop),
                 "the item under the mouse is highlighted");
  if (mark != 0) {
    const std::string what =
        std::string("the insert mark shows ") + (mark == 'A' ? "after" : "before") + " it";
    s.report.check(seen.mark == mark, what.c_str());
  }
  const bool after = plan.fraction > 0.5;
  const std::string what = "the status bar reads \"" + utf8(expected) + "\"";
  s.report.check(
      seen.status == expected && expected == drop_prompt(plan.node, plan.drop, after, plan.ctrl, plan.shift),
      what.c_str());
  s.report.check(seen.kept, "resting over it, the tree stays where it was, the item under the mouse");
  if (plan.into != nullptr) {
    std::printf("  the last of %s's children in view: %s\n", utf8(name_of(plan.into)).c_str(),
                utf8(name_of(seen.last_shown)).c_str());
    s.report.check(seen.last_shown != nullptr && seen.last_mark == 'A',
                   "the insert mark shows after the last of its children in view");
  }
  s.report.check(seen.saved, "the screenshot taken during the drag was saved");
}

// Opens the node's item in the tree, when it is closed, as a user would: a click on its label, then
// Right; `then` runs once the application has handled the keys.
void open_item(standin::SimulatedUser& u, Session& s, CPlantTree& tree, CVroModelNode* node,
               std::function<void(standin::SimulatedUser&)> then) {
  const HTREEITEM item = item_of(tree, node);
  if (item == nullptr || (tree.GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED) != 0) return then(u);
  tree.EnsureVisible(item);
  u.wait(1000);
  u.click(s.label_point_in(tree, node));
  u.press(VK_RIGHT);
  u.script(std::move(then));
}

void step_drop_within_area(standin::SimulatedUser& u, Session& s) {
  std::printf(
      "\n21. The user goes back to the plant view (View > Plant), in which a tree hands its drops up the "
      "parents, and drags Pump 9 onto the lower half of Valve 2 in Area 1.1: it goes after Valve 2\n");
  choose_view(u, s, ID_VIEW_PLANT);
  s.report.check(s.tree.GetMode() == kPlantView &&
                     (items_of_kind(s.tree, kKindSignal) > 0) == ((s.tree.hidden_kinds & kKindSignal) == 0),
                 "the plant view is back, with the signals unless they are hidden");
  CVroModelNode* area11 = s.area(L"Site 1", L"Area 1.1");
  CVroModelNode* pump9 = child_named(area11, L"Pump 9");
  CVroModelNode* valve2 = child_named(area11, L"Valve 2");
  if (!all_there(s, {pump9, valve2})) return s.advance(u);
  s.report.check(drop_container(pump9, valve2, false) == area11,
                 "Area 1.1 carries out a drop on its Valve 2");
  s.tree.EnsureVisible(item_of(s.tree, pump9));
  const DragPlan plan{&s.tree, pump9, &s.tree, valve2, 0.8, false, L"-drag-within"};
  drag_node(u, s, plan, [&s, plan, area11](standin::SimulatedUser& v, const DragSeen& seen) {
    check_seen(s, plan, seen, 'A', L"Move \u00abPump 9\u00bb after \u00abValve 2\u00bb ");
    CVroModelNode* pump9 = plan.node;
    s.report.check(pump9->parent() == area11 && previous_of(pump9) == plan.drop,
                   "the model has Pump 9 after Valve 2");
    s.report.check(shown_at(s, pump9, area11, plan.drop), "both trees show Pump 9 after Valve 2");
    s.report.check(s.tree.GetSelectedItem() == item_of(s.tree, pump9) &&
                       s.tree.GetDropHilightItem() == nullptr && !standin::drag_image_state().dragging,
                   "the dragged pump ends selected, the highlight and the drag image gone");
    s.advance(v);
  });
}

void step_drop_copy_between_trees(standin::SimulatedUser& u, Session& s) {
  std::printf(
      "\n22. The user opens Area 1.2 in the equipment view and, holding Ctrl, drags its first pump into the "
      "plant's tree onto the upper half of Check valve 10: a copy of the pump goes before the valve\n");
  CVroModelNode* area11 = s.area(L"Site 1", L"Area 1.1");
  CVroModelNode* area12 = s.area(L"Site 1", L"Area 1.2");
  CVroModelNode* pump = nth_of_kind(area12, kKindPump, 0);
  CVroModelNode* valve10 = child_named(area11, L"Check valve 10");
  if (!all_there(s, {area12, pump, valve10})) return s.advance(u);
  open_item(u, s, s.equipment, area12, [&s, area11, area12, pump, valve10](standin::SimulatedUser& v) {
    s.equipment.EnsureVisible(item_of(s.equipment, pump));
    s.tree.EnsureVisible(item_of(s.tree, valve10));
    CVroModelNode* before = previous_of(valve10);
    const size_t count = area11->children().size();
    const DragPlan plan{&s.equipment, pump, &s.tree, valve10, 0.2, true, L"-drag-copy"};
    drag_node(
        v, s, plan,
        [&s, plan, area11, area12, before, count](standin::SimulatedUser& w, const DragSeen& seen) {
          CVroModelNode* pump = plan.node;
          check_seen(s, plan, seen, 'B', L"Copy " + quoted(pump) + L" before \u00abCheck valve 10\u00bb ");
          CVroModelNode* copy = previous_of(plan.drop);
          s.report.check(
              copy != nullptr && copy != pump && copy != before && area11->children().size() == count + 1,
              "the model has a new node before Check valve 10");
          s.report.check(pump->parent() == area12 && item_of(s.tree, pump) != nullptr &&
                             item_of(s.equipment, pump) != nullptr,
                         "the pump stays in Area 1.2");
          s.report.check(copy != nullptr && shown_at(s, copy, area11, before) &&
                             label_in(s.equipment, copy) == label_in(s.equipment, pump),
                         "both trees show the copy in its place, named as the pump");
          s.report.check(copy != nullptr && copy->children().size() == pump->children().size() &&
                             copy->cmd_item_count() == pump->cmd_item_count(),
                         "the copy has the pump's signals and commands");
          s.advance(w);
        });
  });
}

void step_drop_into_area(standin::SimulatedUser& u, Session& s) {
  std::printf(
      "\n23. The user drags Pump 9 from the equipment view onto Area 1.2 in the plant's tree (an area takes "
      "its drops into itself): it goes at the area's end; then, in the plant's tree, drags the second pump "
      "of Area 1.2 up onto the upper half of Booster Pump 5 in Area 1.1, the tree scrolling while the mouse "
      "is held at its top edge: the pump goes before Booster Pump 5\n");
  CVroModelNode* area11 = s.area(L"Site 1", L"Area 1.1");
  CVroModelNode* area12 = s.area(L"Site 1", L"Area 1.2");
  CVroModelNode* pump9 = child_named(area11, L"Pump 9");
  CVroModelNode* spares = child_named(area12, L"Spare parts");
  if (!all_there(s, {pump9, spares})) return s.advance(u);
  s.report.check(
      drop_container(pump9, area12, false) == area12 && drop_container(pump9, spares, false) == area12,
      "Area 1.2 carries out drops on itself and on its spare parts");
  s.equipment.EnsureVisible(item_of(s.equipment, pump9));
  s.tree.EnsureVisible(item_of(s.tree, area12));
  CVroModelNode* last = area12->children().back();
  const DragPlan plan{&s.equipment, pump9, &s.tree, area12, 0.5, false, L"-drag-into"};
  drag_node(u, s, plan, [&s, plan, area11, last](standin::SimulatedUser& v, const DragSeen& seen) {
    CVroModelNode* area12 = plan.drop;
    check_seen(s, plan, seen, 0, L"Move \u00abPump 9\u00bb into \u00abArea 1.2\u00bb ");
    CVroModelNode* pump9 = plan.node;
    s.report.check(pump9->parent() == area12 && area12->children().back() == pump9,
                   "the model has Pump 9 last in Area 1.2");
    s.report.check(shown_at(s, pump9, area12, last, true), "both trees show it last in Area 1.2");
    s.report.check(
        tree_children(s.tree, item_of(s.tree, area11)) == static_cast<int>(area11->children().size()),
        "Area 1.1 shows one item fewer, as the model has it");

    CVroModelNode* booster = child_named(area11, L"Booster Pump 5");
    CVroModelNode* pump = nth_of_kind(area12, kKindPump, 1);
    if (!all_there(s, {booster, pump})) return s.advance(v);
    CVroModelNode* before = previous_of(booster);
    s.tree.EnsureVisible(item_of(s.tree, pump));
    const DragPlan up{&s.tree, pump, &s.tree, booster, 0.2, false, L"-drag-area"};
    drag_node(v, s, up, [&s, up, area11, before](standin::SimulatedUser& w, const DragSeen& seen) {
      check_seen(s, up, seen, 'B', L"Move " + quoted(up.node) + L" before \u00abBooster Pump 5\u00bb ");
      std::printf("  the tree scrolled %d time(s) on the way\n", seen.scrolled);
      CVroModelNode* pump = up.node;
      s.report.check(
          pump->parent() == area11 && pump->next_sibling() == up.drop && shown_at(s, pump, area11, before),
          "the model and both trees have the pump right before Booster Pump 5");
      s.advance(w);
    });
  });
}

// Whether nothing changed in Area 1.1 and its control room since `snapshot`.
struct AreaSnapshot {
  std::vector<CVroModelNode*> nodes;
  std::vector<HTREEITEM> items;
  UINT count = 0;
};
AreaSnapshot snapshot(Session& s, CVroModelNode* area) {
  AreaSnapshot shot;
  for (CVroModelNode* c : area->children()) {
    shot.nodes.push_back(c);
    shot.items.push_back(item_of(s.tree, c));
  }
  shot.count = s.tree.GetCount();
  return shot;
}
bool unchanged(Session& s, CVroModelNode* area, const AreaSnapshot& before) {
  const AreaSnapshot now = snapshot(s, area);
  return now.nodes == before.nodes && now.items == before.items && now.count == before.count;
}

void step_drop_refused(standin::SimulatedUser& u, Session& s) {
  std::printf(
      "\n24. The control room of Area 1.1 takes only instruments: Pump 13 dragged from the equipment view "
      "onto it in the plant's tree is refused; Motor 7 cannot be dragged at all (the user drags pumps, "
      "valves and instruments); Analyzer 1 goes into the room\n");
  CVroModelNode* area11 = s.area(L"Site 1", L"Area 1.1");
  CVroModelNode* room = child_named(area11, L"Control room");
  CVroModelNode* pump13 = child_named(area11, L"Pump 13");
  CVroModelNode* motor7 = child_named(area11, L"Motor 7");
  CVroModelNode* pump17 = child_named(area11, L"Pump 17");
  CVroModelNode* analyzer = child_named(area11, L"Analyzer 1");
  if (!all_there(s, {room, pump13, motor7, pump17, analyzer})) return s.advance(u);
  s.report.check(drop_container(pump13, room, false) == nullptr, "no container takes the pump there");
  const AreaSnapshot before = snapshot(s, area11);
  const size_t in_room = room->children().size();
  s.equipment.EnsureVisible(item_of(s.equipment, pump13));
  s.tree.EnsureVisible(item_of(s.tree, room));
  const DragPlan plan{&s.equipment, pump13, &s.tree, room, 0.5, false, L"-drag-refused"};
  drag_node(
      u, s, plan,
      [&s, plan, area11, before, in_room, motor7, pump17, analyzer](standin::SimulatedUser& v,
                                                                    const DragSeen& seen) {
        check_seen(s, plan, seen, 0, L"No drop possible here");
        s.report.check(seen.mark == 0, "no insert mark shows");
        CVroModelNode* room = plan.drop;
        s.report.check(unchanged(s, area11, before) && room->children().size() == in_room,
                       "nothing changed: the same items in the same places");
        // The room refuses it whoever asks.
        CComPtr<IVroDropContainer> carrier;
        static_cast<IVroNode*>(room)->QueryInterface(IID_IVroDropContainer,
                                                     reinterpret_cast<void**>(&carrier));
        s.report.check(carrier != nullptr && carrier->DropNode(plan.node, room, 0) == VRO_E_REFUSED,
                       "the room's DropNode refuses the pump too");

        s.tree.EnsureVisible(item_of(s.tree, motor7));
        const DragPlan motor{&s.tree, motor7, &s.tree, pump17, 0.8, false, L"-drag-motor"};
        drag_node(
            v, s, motor,
            [&s, motor, area11, before, room, analyzer](standin::SimulatedUser& w, const DragSeen& seen) {
              s.report.check(seen.looked && !seen.image && s.tree.GetDropHilightItem() == nullptr,
                             "pressing on Motor 7 and moving starts no drag: no drag image, no highlight");
              s.report.check(unchanged(s, area11, before), "nothing changed");
              CVroModelNode* recorder = room->child_at(0);
              s.report.check(drop_container(analyzer, room, false) == room, "the room takes an instrument");
              s.tree.EnsureVisible(item_of(s.tree, analyzer));
              const DragPlan into{&s.tree, analyzer, &s.tree, room, 0.8, false, L"-drag-room"};
              drag_node(w, s, into, [&s, into, recorder](standin::SimulatedUser& x, const DragSeen& seen) {
                check_seen(s, into, seen, 0, L"Move \u00abAnalyzer 1\u00bb into \u00abControl room\u00bb ");
                CVroModelNode* analyzer = into.node;
                s.report.check(
                    analyzer->parent() == into.drop && shown_at(s, analyzer, into.drop, recorder, true),
                    "the model and both trees have Analyzer 1 in the room, after its recorder");
                print_tree(s.equipment);
                s.advance(x);
              });
            });
      });
}

// Scrolls the tree so that the container's children begin at its top, the container's own item just
// above the view, when the middle of the drop item's row is then in view, out of the band along the
// bottom edge where a drag scrolls the tree; else so that the drop item shows a few rows
// below the top, the children after it in view too.
void show_below(CWEXTreeCtrl& tree, CVroModelNode* container, CVroModelNode* drop) {
  const HTREEITEM item = item_of(tree, drop);
  tree.EnsureVisible(item);
  tree.SelectSetFirstVisible(item_of(tree, container->child_at(0)));
  CRect client, row;
  tree.GetClientRect(&client);
  if (tree.IsItemVisible(item) && tree.GetItemRect(item, &row, FALSE) &&
      row.CenterPoint().y < client.bottom - COleDropTarget::nScrollInset)
    return;
  HTREEITEM first = item;
  for (int above = 0; above < 8 && tree.GetPrevVisibleItem(first) != nullptr; ++above)
    first = tree.GetPrevVisibleItem(first);
  tree.SelectSetFirstVisible(first);
}

void step_drop_on_spares(standin::SimulatedUser& u, Session& s) {
  std::printf(
      "\n25. The spare parts of Area 1.2 send their drops into the area: the user drags Valve 2 from the "
      "equipment view onto them in the plant's tree, where the area begins above the view; the view stays "
      "put, the insert mark shows after the area's last child in view, and the valve goes at the area's "
      "end\n");
  CVroModelNode* area11 = s.area(L"Site 1", L"Area 1.1");
  CVroModelNode* area12 = s.area(L"Site 1", L"Area 1.2");
  CVroModelNode* valve2 = child_named(area11, L"Valve 2");
  CVroModelNode* spares = child_named(area12, L"Spare parts");
  if (!all_there(s, {valve2, spares})) return s.advance(u);
  s.report.check(drop_container(valve2, spares, false) == area12,
                 "Area 1.2 carries out a drop on its spare parts");
  s.equipment.EnsureVisible(item_of(s.equipment, valve2));
  // The area's own item is out of view above: the drop goes into an item the user does not see.
  show_below(s.tree, area12, spares);
  std::printf("  Area 1.2's item is %s the view\n",
              s.tree.IsItemVisible(item_of(s.tree, area12)) ? "in" : "above");
  CVroModelNode* last = area12->children().back();
  DragPlan plan{&s.equipment, valve2, &s.tree, spares, 0.5, false, L"-drag-spares"};
  plan.into = area12;
  drag_node(u, s, plan, [&s, plan, area12, last](standin::SimulatedUser& v, const DragSeen& seen) {
    check_seen(s, plan, seen, 0, L"Move \u00abValve 2\u00bb into \u00abSpare parts - Area 1.2\u00bb ");
    s.report.check(seen.mark == 0 || seen.last_shown == plan.drop, "no insert mark shows at the spare parts");
    CVroModelNode* valve2 = plan.node;
    s.report.check(valve2->parent() == area12 && area12->children().back() == valve2,
                   "the model has Valve 2 last in Area 1.2");
    s.report.check(shown_at(s, valve2, area12, last, true), "both trees show it last in Area 1.2");
    s.advance(v);
  });
}

void step_drop_shift(standin::SimulatedUser& u, Session& s) {
  std::printf(
      "\n26. With Shift held the control room of Area 1.1 sends a drop on it into the area: the user drags "
      "Pump 13, which the room refuses, from the equipment view onto the room with Shift, and the pump goes "
      "at the area's end\n");
  CVroModelNode* area11 = s.area(L"Site 1", L"Area 1.1");
  CVroModelNode* room = child_named(area11, L"Control room");
  CVroModelNode* pump13 = child_named(area11, L"Pump 13");
  if (!all_there(s, {room, pump13})) return s.advance(u);
  s.report.check(
      drop_container(pump13, room, false) == nullptr && drop_container(pump13, room, true) == area11,
      "the room refuses the pump, with Shift the area takes it");
  s.equipment.EnsureVisible(item_of(s.equipment, pump13));
  show_below(s.tree, area11, room);
  const size_t in_room = room->children().size();
  DragPlan plan{&s.equipment, pump13, &s.tree, room, 0.5, false, L"-drag-shift"};
  plan.shift = true;
  plan.into = area11;
  drag_node(u, s, plan, [&s, plan, area11, in_room](standin::SimulatedUser& v, const DragSeen& seen) {
    check_seen(s, plan, seen, 0, L"Move \u00abPump 13\u00bb into \u00abControl room - Area 1.1\u00bb ");
    CVroModelNode* pump13 = plan.node;
    CVroModelNode* room = plan.drop;
    CVroModelNode* before = previous_of(pump13);
    s.report.check(pump13->parent() == area11 && area11->children().back() == pump13 &&
                       room->children().size() == in_room,
                   "the model has Pump 13 last in Area 1.1, the room as it was");
    s.report.check(shown_at(s, pump13, area11, before, true), "both trees show it last in Area 1.1");
    print_tree(s.equipment);
    s.advance(v);
  });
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
  Report report;
  Session session{model,
                  app.frame->document->tree,
                  app.frame->equipment->tree,
                  *app.frame,
                  app.frame->m_hWnd,
                  ::GetDlgItem(app.frame->m_hWnd, AFX_IDW_STATUS_BAR),
                  png,
                  report,
                  {},
                  0};
  CPlantTree& tree = session.tree;

  std::printf("The plant has %d nodes; the form's initial update built the tree\n", nodes);
  report.check(tree.GetCount() > 0, "the tree shows the plant");
  std::printf("  %u items\n", tree.GetCount());
  report.check(::GetMenu(session.frame) != nullptr && ::GetMenuItemCount(::GetMenu(session.frame)) >= 5,
               "the frame has its menu bar");
  if (window) {
    const int code = run_interactive(
        session.frame, [&app] { return app.Run(); }, png);
    CoUninitialize();
    return code;
  }

  standin::SimulatedUser user;
  session.steps = {step_open_and_select,
                   step_model_changes,
                   step_insert_delete_move,
                   step_refresh,
                   step_equipment_view,
                   step_context_command,
                   step_accelerator,
                   step_prompt,
                   step_menu_bar,
                   step_rename,
                   step_rename_cancelled,
                   step_rename_refused,
                   step_keyboard_menu,
                   step_double_click,
                   step_help,
                   step_resize,
                   step_goto,
                   step_edit_menu_clipboard,
                   step_second_tree,
                   step_screenshot,
                   step_drop_within_area,
                   step_drop_copy_between_trees,
                   step_drop_into_area,
                   step_drop_refused,
                   step_drop_on_spares,
                   step_drop_shift};
  session.advance(user);
  // A session that outlives ten minutes of the virtual clock is stuck in some loop: it fails and ends.
  static Report* watched = nullptr;
  watched = &report;
  const UINT_PTR watchdog = ::SetTimer(nullptr, 0, 600000, [](HWND, UINT, UINT_PTR, DWORD) {
    watched->check(false, "the session ends before its watchdog");
    ::PostQuitMessage(1);
  });
  const int exit_code = app.Run();
  ::KillTimer(nullptr, watchdog);
  report.check(!::IsWindow(session.frame), "the frame is closed");
  std::printf("The application ended with %d; %d check(s) failed.\n", exit_code, report.failures);
  CoUninitialize();
  return report.failures == 0 ? 0 : 1;
}
