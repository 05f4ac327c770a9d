// The multiple-document interface: the "MDIClient" window class that keeps a
// frame's document windows (creation, activation, maximizing with the
// document's system menu at the front of the frame's menu bar), and the
// default procedures of frames and document windows. Built on the public
// windowing API only.
#include <algorithm>
#include <cwctype>
#include <vector>

#include "wm_internal.h"

namespace standin {
namespace {

const wchar_t kClientClass[] = L"MDIClient";
const wchar_t kStateProp[] = L"StandinMdiClient";

struct MdiChild {
  HWND hwnd;
  RECT restored;  // place in the client before the child was maximized
  HMENU sysmenu;  // the menu shown at the front of the bar while maximized
};

struct MdiClient {
  HMENU window_menu = nullptr;
  UINT first_id = 0;
  HWND active = nullptr;
  HWND maximized = nullptr;
  HMENU bar_holding_sysmenu = nullptr;  // the bar the maximized child's menu was put in
  int created = 0;
  std::vector<MdiChild> children;
};

MdiClient* state_of(HWND client) {
  return static_cast<MdiClient*>(GetPropW(client, kStateProp));
}

MdiChild* record_of(MdiClient* s, HWND child) {
  for (MdiChild& c : s->children)
    if (c.hwnd == child) return &c;
  return nullptr;
}

HMENU make_system_menu() {
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING, SC_RESTORE, L"&Restore");
  AppendMenuW(menu, MF_STRING, SC_MOVE, L"&Move");
  AppendMenuW(menu, MF_STRING, SC_SIZE, L"&Size");
  AppendMenuW(menu, MF_STRING, SC_MINIMIZE, L"Mi&nimize");
  AppendMenuW(menu, MF_STRING, SC_MAXIMIZE, L"Ma&ximize");
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, SC_CLOSE, L"&Close\tCtrl+F4");
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, SC_NEXTWINDOW, L"Nex&t\tCtrl+F6");
  return menu;
}

void remove_sysmenu(MdiClient* s, HWND client) {
  HMENU bar = s->bar_holding_sysmenu;
  s->bar_holding_sysmenu = nullptr;
  MdiChild* c = s->maximized ? record_of(s, s->maximized) : nullptr;
  if (bar == nullptr || c == nullptr || !IsMenu(bar)) return;
  int count = GetMenuItemCount(bar);
  for (int i = 0; i < count; ++i) {
    if (GetSubMenu(bar, i) == c->sysmenu) {
      // Removed, not deleted: the child keeps its menu.
      RemoveMenu(bar, static_cast<UINT>(i), MF_BYPOSITION);
      break;
    }
  }
  DrawMenuBar(GetParent(client));
}

void insert_sysmenu(MdiClient* s, HWND client) {
  MdiChild* c = s->maximized ? record_of(s, s->maximized) : nullptr;
  HMENU bar = GetMenu(GetParent(client));
  if (c == nullptr || bar == nullptr) return;
  if (c->sysmenu == nullptr) c->sysmenu = make_system_menu();
  InsertMenuW(bar, 0, MF_BYPOSITION | MF_POPUP | MF_BITMAP, reinterpret_cast<UINT_PTR>(c->sysmenu),
              reinterpret_cast<LPCWSTR>(HBMMENU_SYSTEM));
  s->bar_holding_sysmenu = bar;
  DrawMenuBar(GetParent(client));
}

// A maximized document's client area fills the MDI client; its frame and caption lie outside, hidden.
void fill_client(HWND client, HWND child) {
  RECT rc;
  GetClientRect(client, &rc);
  AdjustWindowRectEx(&rc, static_cast<DWORD>(GetWindowLongW(child, GWL_STYLE)) & ~(WS_VSCROLL | WS_HSCROLL),
                     FALSE, static_cast<DWORD>(GetWindowLongW(child, GWL_EXSTYLE)));
  MoveWindow(child, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, TRUE);
}

void restore(MdiClient* s, HWND client, HWND child) {
  if (s->maximized != child || child == nullptr) return;
  remove_sysmenu(s, client);
  s->maximized = nullptr;
  MdiChild* c = record_of(s, child);
  SetWindowLongW(child, GWL_STYLE, GetWindowLongW(child, GWL_STYLE) & ~WS_MAXIMIZE);
  if (c != nullptr) {
    const RECT& r = c->restored;
    MoveWindow(child, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  }
}

void activate(MdiClient* s, HWND client, HWND child);

void maximize(MdiClient* s, HWND client, HWND child) {
  MdiChild* c = record_of(s, child);
  if (c == nullptr || s->maximized == child) return;
  if (s->active != child) activate(s, client, child);
  if (s->maximized == child) return;  // activation carried the maximized state over
  restore(s, client, s->maximized);
  RECT r;
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, client, reinterpret_cast<POINT*>(&r), 2);
  c->restored = r;
  s->maximized = child;
  SetWindowLongW(child, GWL_STYLE, GetWindowLongW(child, GWL_STYLE) | WS_MAXIMIZE);
  fill_client(client, child);
  insert_sysmenu(s, client);
}

bool focus_within(HWND root) {
  for (HWND w = GetFocus(); w != nullptr; w = GetParent(w))
    if (w == root) return true;
  return false;
}

void activate(MdiClient* s, HWND client, HWND child) {
  HWND old = s->active;
  if (old == child) return;
  // A maximized document hands its state to the one taking its place.
  bool carry_maximized = old != nullptr && s->maximized == old && child != nullptr;
  if (carry_maximized) restore(s, client, old);
  s->active = child;
  if (old != nullptr && IsWindow(old)) {
    SendMessageW(old, WM_NCACTIVATE, FALSE, 0);
    SendMessageW(old, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(old), reinterpret_cast<LPARAM>(child));
  }
  if (child == nullptr) return;
  SetWindowPos(child, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SendMessageW(child, WM_NCACTIVATE, TRUE, 0);
  SendMessageW(child, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(old), reinterpret_cast<LPARAM>(child));
  if (s->active != child) return;  // a handler moved the activation on
  if (carry_maximized) maximize(s, client, child);
  // The keyboard follows the active document while the frame has it.
  if (GetFocus() == nullptr || focus_within(client)) {
    if (!focus_within(child)) SetFocus(child);
  }
}

// A child going away: its menu leaves the bar and the next document becomes active.
void child_gone(MdiClient* s, HWND client, HWND child) {
  auto it = std::find_if(s->children.begin(), s->children.end(),
                         [&](const MdiChild& c) { return c.hwnd == child; });
  if (it == s->children.end()) return;
  bool was_maximized = s->maximized == child;
  if (was_maximized) {
    remove_sysmenu(s, client);
    s->maximized = nullptr;
  }
  HMENU sysmenu = it->sysmenu;
  s->children.erase(it);
  if (sysmenu != nullptr) DestroyMenu(sysmenu);
  if (s->active != child) return;
  HWND next = nullptr;
  for (const MdiChild& c : s->children)
    if (IsWindow(c.hwnd)) next = c.hwnd;  // the most recently created one left
  activate(s, client, next);
  if (next == nullptr) s->active = nullptr;
  if (was_maximized && next != nullptr && s->active == next) maximize(s, client, next);
}

HWND create_child(MdiClient* s, HWND client, const MDICREATESTRUCTW* cs) {
  if (cs == nullptr) return nullptr;
  DWORD style = cs->style;
  if (!(GetWindowLongW(client, GWL_STYLE) & MDIS_ALLCHILDSTYLES))
    style |= WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
  bool want_maximized = (style & WS_MAXIMIZE) != 0 || (s->maximized != nullptr && s->maximized == s->active);
  style = (style & ~(WS_MAXIMIZE | WS_MINIMIZE | WS_POPUP)) | WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN |
          WS_VISIBLE;
  RECT rc;
  GetClientRect(client, &rc);
  // Default places cascade from the top left, each two thirds of the client.
  int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
  if (step <= 0) step = 24;
  int x = cs->x, y = cs->y, cx = cs->cx, cy = cs->cy;
  if (x == CW_USEDEFAULT) x = y = (s->created % 8) * step;
  if (cx == CW_USEDEFAULT || cx == 0) cx = std::max<int>(1, (rc.right - rc.left) * 2 / 3);
  if (cy == CW_USEDEFAULT || cy == 0) cy = std::max<int>(1, (rc.bottom - rc.top) * 2 / 3);
  UINT id = s->first_id + static_cast<UINT>(s->children.size());
  HINSTANCE instance = static_cast<HINSTANCE>(cs->hOwner);
  HWND child = CreateWindowExW(WS_EX_MDICHILD, cs->szClass, cs->szTitle, style, x, y, cx, cy, client,
                               reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), instance,
                               const_cast<MDICREATESTRUCTW*>(cs));
  if (child == nullptr) return nullptr;
  ++s->created;
  s->children.push_back(MdiChild{child, RECT{x, y, x + cx, y + cy}, nullptr});
  activate(s, client, child);
  if (want_maximized && IsWindow(child)) maximize(s, client, child);
  return IsWindow(child) ? child : nullptr;
}

HWND next_child(MdiClient* s, HWND from, bool previous) {
  std::vector<HWND> live;
  for (const MdiChild& c : s->children)
    if (IsWindow(c.hwnd)) live.push_back(c.hwnd);
  if (live.empty()) return nullptr;
  auto it = std::find(live.begin(), live.end(), from);
  if (it == live.end()) return live.front();
  size_t i = static_cast<size_t>(it - live.begin());
  size_t n = live.size();
  return live[previous ? (i + n - 1) % n : (i + 1) % n];
}

LRESULT CALLBACK client_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  MdiClient* s = state_of(hwnd);
  if (msg == WM_CREATE) {
    auto* created = new MdiClient;
    auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lp);
    if (cs != nullptr && cs->lpCreateParams != nullptr) {
      auto* ccs = static_cast<const CLIENTCREATESTRUCT*>(cs->lpCreateParams);
      created->window_menu = static_cast<HMENU>(ccs->hWindowMenu);
      created->first_id = ccs->idFirstChild;
    }
    SetPropW(hwnd, kStateProp, created);
    return 0;
  }
  if (s == nullptr) return DefWindowProcW(hwnd, msg, wp, lp);
  HWND child = reinterpret_cast<HWND>(wp);
  switch (msg) {
    case WM_MDICREATE:
      return reinterpret_cast<LRESULT>(create_child(s, hwnd, reinterpret_cast<const MDICREATESTRUCTW*>(lp)));
    case WM_MDIDESTROY:
      if (record_of(s, child) != nullptr) {
        child_gone(s, hwnd, child);
        DestroyWindow(child);
      }
      return 0;
    case WM_MDIACTIVATE:
      if (record_of(s, child) != nullptr) activate(s, hwnd, child);
      return 0;
    case WM_MDIGETACTIVE:
      if (lp != 0) *reinterpret_cast<BOOL*>(lp) = s->active != nullptr && s->maximized == s->active;
      return reinterpret_cast<LRESULT>(s->active);
    case WM_MDIMAXIMIZE:
      maximize(s, hwnd, child);
      return 0;
    case WM_MDIRESTORE:
      restore(s, hwnd, child);
      return 0;
    case WM_MDINEXT: {
      HWND next = next_child(s, child != nullptr ? child : s->active, lp != 0);
      if (next != nullptr) activate(s, hwnd, next);
      return 0;
    }
    case WM_MDISETMENU: {
      HWND frame = GetParent(hwnd);
      HMENU old = GetMenu(frame);
      HMENU bar = reinterpret_cast<HMENU>(wp);
      if (bar != nullptr && bar != old) {
        remove_sysmenu(s, hwnd);
        SetMenu(frame, bar);
        insert_sysmenu(s, hwnd);
      }
      if (lp != 0) s->window_menu = reinterpret_cast<HMENU>(lp);
      return reinterpret_cast<LRESULT>(old);
    }
    case WM_MDIREFRESHMENU:
      return reinterpret_cast<LRESULT>(GetMenu(GetParent(hwnd)));
    case WM_SIZE:
      if (s->maximized != nullptr) fill_client(hwnd, s->maximized);
      return DefWindowProcW(hwnd, msg, wp, lp);
    case WM_SETFOCUS:
      if (s->active != nullptr && IsWindow(s->active)) SetFocus(s->active);
      return 0;
    case WM_NCDESTROY: {
      remove_sysmenu(s, hwnd);
      for (const MdiChild& c : s->children)
        if (c.sysmenu != nullptr) DestroyMenu(c.sysmenu);
      RemovePropW(hwnd, kStateProp);
      delete s;
      return DefWindowProcW(hwnd, msg, wp, lp);
    }
    default:
      return DefWindowProcW(hwnd, msg, wp, lp);
  }
}

bool register_client_class() {
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof(wc);
  wc.style = CS_GLOBALCLASS;
  wc.lpfnWndProc = client_proc;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_APPWORKSPACE + 1));
  wc.lpszClassName = kClientClass;
  return RegisterClassExW(&wc) != 0;
}

bool is_client_class(const wchar_t* name) {
  const wchar_t* a = name;
  const wchar_t* b = kClientClass;
  for (; *a != 0 && *b != 0; ++a, ++b)
    if (towlower(*a) != towlower(*b)) return false;
  return *a == 0 && *b == 0;
}

const bool g_provider = [] {
  add_class_provider(
      [](const wchar_t* name) { return name && is_client_class(name) && register_client_class(); });
  return true;
}();

HWND client_of_child(HWND child) {
  HWND parent = GetParent(child);
  return parent != nullptr && state_of(parent) != nullptr ? parent : nullptr;
}

}  // namespace
}  // namespace standin

using namespace standin;

extern "C" {

LRESULT WINAPI DefFrameProcW(HWND hwnd, HWND client, UINT msg, WPARAM wp, LPARAM lp) {
  MdiClient* s = client != nullptr ? state_of(client) : nullptr;
  if (s != nullptr) {
    switch (msg) {
      case WM_COMMAND: {
        UINT id = LOWORD(wp);
        // The window menu's entries pick documents; system commands go to the maximized one.
        if (id >= s->first_id && id < s->first_id + s->children.size()) {
          HWND child = s->children[id - s->first_id].hwnd;
          if (IsWindow(child)) activate(s, client, child);
          return 0;
        }
        if (id >= 0xF000 && s->maximized != nullptr) {
          SendMessageW(s->maximized, WM_SYSCOMMAND, wp, lp);
          return 0;
        }
        break;
      }
      case WM_SIZE:
        MoveWindow(client, 0, 0, LOWORD(lp), HIWORD(lp), TRUE);
        return 0;
      case WM_SETFOCUS:
        SetFocus(client);
        return 0;
      default:
        break;
    }
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

LRESULT WINAPI DefMDIChildProcW(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  HWND client = client_of_child(hwnd);
  MdiClient* s = client != nullptr ? state_of(client) : nullptr;
  if (s == nullptr) return DefWindowProcW(hwnd, msg, wp, lp);
  switch (msg) {
    case WM_SYSCOMMAND:
      switch (wp & 0xFFF0) {
        case SC_MAXIMIZE:
          SendMessageW(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(hwnd), 0);
          return 0;
        case SC_RESTORE:
          SendMessageW(client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(hwnd), 0);
          return 0;
        case SC_CLOSE:
          SendMessageW(hwnd, WM_CLOSE, 0, 0);
          return 0;
        case SC_NEXTWINDOW:
        case SC_PREVWINDOW:
          SendMessageW(client, WM_MDINEXT, reinterpret_cast<WPARAM>(hwnd), (wp & 0xFFF0) == SC_PREVWINDOW);
          return 0;
        default:
          return DefWindowProcW(hwnd, msg, wp, lp);
      }
    case WM_CHILDACTIVATE:
      if (s->active != hwnd) activate(s, client, hwnd);
      return 0;
    case WM_SETFOCUS:
      if (s->active != hwnd) activate(s, client, hwnd);
      return DefWindowProcW(hwnd, msg, wp, lp);
    case WM_MOUSEACTIVATE:
      // A click anywhere in a document makes it the active one.
      if (s->active != hwnd) activate(s, client, hwnd);
      return DefWindowProcW(hwnd, msg, wp, lp);
    case WM_CLOSE:
      SendMessageW(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(hwnd), 0);
      return 0;
    case WM_DESTROY:
      child_gone(s, client, hwnd);
      return DefWindowProcW(hwnd, msg, wp, lp);
    default:
      return DefWindowProcW(hwnd, msg, wp, lp);
  }
}

}  // extern "C"
