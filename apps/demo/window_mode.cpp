#include "window_mode.h"

#if WEXDEMO_WINDOW
#include <commctrl.h>
#include <screen_window.h>
#include <standin_gdi.h>
#include <standin_win.h>

#include <cstdio>
#include <string>

namespace {

// The first tree control among the frame's descendants (in a view, a pane or a child window).
HWND find_tree(HWND frame) {
  HWND found = nullptr;
  EnumChildWindows(
      frame,
      [](HWND child, LPARAM out) -> BOOL {
        wchar_t name[64] = {};
        GetClassNameW(child, name, 64);
        if (std::wstring(name) != WC_TREEVIEWW || !IsWindowVisible(child)) return TRUE;
        *reinterpret_cast<HWND*>(out) = child;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

std::string quoted(const std::wstring& text) {
  std::string out = "\"";
  for (char c : standin::to_utf8(text.c_str())) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::wstring item_text(HWND tree, HTREEITEM item) {
  wchar_t text[260] = {};
  TVITEMW tv{};
  tv.mask = TVIF_TEXT;
  tv.hItem = item;
  tv.pszText = text;
  tv.cchTextMax = 260;
  if (!item || !TreeView_GetItem(tree, &tv)) return std::wstring();
  return text;
}

std::string screen_point(HWND tree, POINT p) {
  ClientToScreen(tree, &p);
  return std::to_string(p.x) + "," + std::to_string(p.y);
}

// Where a person clicks to open or close the item: the middle of its button, found by hit tests
// along the row; "-" when it has none.
std::string button_point(HWND tree, const RECT& row, const RECT& label) {
  const int y = (row.top + row.bottom) / 2;
  int first = -1, last = -1;
  for (int x = row.left; x < label.left; ++x) {
    TVHITTESTINFO hit{};
    hit.pt = POINT{x, y};
    TreeView_HitTest(tree, &hit);
    if ((hit.flags & TVHT_ONITEMBUTTON) == 0) continue;
    if (first < 0) first = x;
    last = x;
  }
  return first < 0 ? "-" : screen_point(tree, POINT{(first + last) / 2, y});
}

// What the tree shows: the selection, the label being edited and each row on the screen ("-" open,
// "+" closed with children), its label's middle and its button.
std::string tree_state(HWND tree) {
  if (!tree) return "no tree";
  std::string out = "selected " + quoted(item_text(tree, TreeView_GetSelection(tree)));
  HWND edit = TreeView_GetEditControl(tree);
  if (edit) {
    wchar_t text[260] = {};
    GetWindowTextW(edit, text, 260);
    out += " | editing " + quoted(text);
  } else {
    out += " | editing -";
  }
  out += " | rows";
  RECT client;
  GetClientRect(tree, &client);
  for (HTREEITEM h = TreeView_GetFirstVisible(tree); h != nullptr; h = TreeView_GetNextVisible(tree, h)) {
    RECT row, label;
    if (!TreeView_GetItemRect(tree, h, &row, FALSE) || row.top >= client.bottom) break;
    TreeView_GetItemRect(tree, h, &label, TRUE);
    TVITEMW tv{};
    tv.mask = TVIF_STATE | TVIF_CHILDREN;
    tv.hItem = h;
    tv.stateMask = TVIS_EXPANDED;
    TreeView_GetItem(tree, &tv);
    const bool parent = tv.cChildren != 0 || TreeView_GetChild(tree, h) != nullptr;
    out += parent ? ((tv.state & TVIS_EXPANDED) ? " - " : " + ") : "   ";
    out += quoted(item_text(tree, h)) + " " +
           screen_point(tree, POINT{(label.left + label.right) / 2, (label.top + label.bottom) / 2}) + " " +
           button_point(tree, row, label) + " ;";
  }
  return out;
}

std::string describe(const standin::RealInput& in) {
  using Kind = standin::RealInput::Kind;
  const char* const buttons[] = {"left", "right", "middle"};
  const std::string at = " " + std::to_string(in.at.x) + "," + std::to_string(in.at.y);
  switch (in.kind) {
    case Kind::kButtonDown:
      return std::string("button-down ") + buttons[static_cast<int>(in.button)] + at;
    case Kind::kButtonUp:
      return std::string("button-up ") + buttons[static_cast<int>(in.button)] + at;
    case Kind::kWheel:
      return "wheel " + std::to_string(in.wheel) + at;
    case Kind::kKeyDown:
      return "key-down " + std::to_string(in.vk);
    case Kind::kKeyUp:
      return "key-up " + std::to_string(in.vk);
    case Kind::kText:
      return "text " + quoted(in.text);
  }
  return "input";
}

}  // namespace

bool window_mode_available() {
  return true;
}

int run_interactive(HWND frame, const std::function<int()>& run, const std::wstring& png) {
  wchar_t title[256] = {};
  GetWindowTextW(frame, title, 256);
  int handled = 0;
  standin::ScreenWindow::Options options;
  options.title = standin::to_utf8(title);
  options.close_target = frame;
  options.on_handled = [&](const standin::RealInput& in, double ms) {
    if (in.kind == standin::RealInput::Kind::kKeyDown && in.vk == VK_F12) {
      const SIZE size = standin::screen_size();
      const bool saved = standin::save_screen_png(png.c_str(), RECT{0, 0, size.cx, size.cy});
      std::printf("%s %s\n", saved ? "saved" : "could not save", standin::to_utf8(png.c_str()).c_str());
    }
    std::printf("handled %d %s %.2f ms | %s\n", ++handled, describe(in).c_str(), ms,
                tree_state(find_tree(frame)).c_str());
    std::fflush(stdout);
  };
  std::string error;
  std::unique_ptr<standin::ScreenWindow> window = standin::ScreenWindow::open(std::move(options), &error);
  if (!window) {
    std::fprintf(stderr, "wexui-demo: --window: %s\n", error.c_str());
    return 1;
  }
  const SIZE size = standin::screen_size();
  std::printf("ready %ldx%ld | %s\n", static_cast<long>(size.cx), static_cast<long>(size.cy),
              tree_state(find_tree(frame)).c_str());
  std::fflush(stdout);
  const int code = run();
  std::printf("closed %d\n", code);
  std::fflush(stdout);
  return code;
}

#else

#include <cstdio>

bool window_mode_available() {
  return false;
}

int run_interactive(HWND, const std::function<int()>&, const std::wstring&) {
  std::fprintf(stderr,
               "wexui-demo: this build has no window mode (SDL2 was not found when it was configured)\n");
  return 2;
}

#endif
