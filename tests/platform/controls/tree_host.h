// A host window for tree-view tests that records, in order, every notification the tree sends it
// (with a copy of the tree-view fields), the context menus it is asked for and the mouse-button
// releases the tree itself receives, and lets each test answer notifications as it likes.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "commctrl.h"
#include "simulated_user.h"
#include "standin_gdi.h"
#include "standin_win.h"
#include "tree_items.h"
#include "windows.h"

namespace tree_host {

struct Seen {
  UINT msg = 0;       // WM_NOTIFY, WM_CONTEXTMENU to the host, or WM_RBUTTONUP/WM_LBUTTONUP to the tree
  UINT code = 0;      // for WM_NOTIFY
  NMTREEVIEWW tv{};   // the tree-view notifications' fields
  TVITEMW item{};     // the display-info notifications' item
  std::wstring text;  // the display-info text, when there is one
  bool null_text = false;
};

// What the host answers; a test replaces it. Returns 0 unless told otherwise.
using Answer = std::function<LRESULT(NMHDR*)>;

struct State {
  HWND tree = nullptr;
  std::vector<Seen> seen;
  Answer answer;
  bool record_paint_notes = false;  // NM_CUSTOMDRAW is noisy: off unless a test wants it
};

inline State& state() {
  static State s;
  return s;
}

inline LRESULT CALLBACK host_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  State& s = state();
  if (msg == WM_CONTEXTMENU || msg == WM_HELP) {
    Seen e;
    e.msg = msg;
    s.seen.push_back(e);
    return 0;
  }
  if (msg != WM_NOTIFY) return DefWindowProcW(hwnd, msg, wp, lp);
  auto* hdr = reinterpret_cast<NMHDR*>(lp);
  if (hdr->hwndFrom != s.tree) return 0;
  const bool quiet = hdr->code == NM_CUSTOMDRAW && !s.record_paint_notes;
  if (!quiet && hdr->code != NM_SETFOCUS && hdr->code != NM_KILLFOCUS) {
    Seen e;
    e.msg = msg;
    e.code = hdr->code;
    switch (hdr->code) {
      case TVN_SELCHANGINGW:
      case TVN_SELCHANGEDW:
      case TVN_ITEMEXPANDINGW:
      case TVN_ITEMEXPANDEDW:
      case TVN_DELETEITEMW:
      case TVN_BEGINDRAGW:
      case TVN_BEGINRDRAGW:
      case TVN_SINGLEEXPAND:
        e.tv = *reinterpret_cast<NMTREEVIEWW*>(lp);
        break;
      case TVN_GETDISPINFOW:
      case TVN_BEGINLABELEDITW:
      case TVN_ENDLABELEDITW: {
        const auto* di = reinterpret_cast<NMTVDISPINFOW*>(lp);
        e.item = di->item;
        e.null_text = di->item.pszText == nullptr;
        if (di->item.pszText && hdr->code != TVN_GETDISPINFOW) e.text = di->item.pszText;
        break;
      }
      default:
        break;
    }
    s.seen.push_back(e);
  }
  return s.answer ? s.answer(hdr) : 0;
}

inline WNDPROC& tree_base_proc() {
  static WNDPROC p = nullptr;
  return p;
}

// Sits in front of the tree's own procedure to see what reaches the tree window.
inline LRESULT CALLBACK tree_spy(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_RBUTTONUP || msg == WM_LBUTTONUP) {
    Seen e;
    e.msg = msg;
    state().seen.push_back(e);
  }
  return CallWindowProcW(tree_base_proc(), hwnd, msg, wp, lp);
}

class TreeHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    state() = State{};
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = host_proc;
    wc.lpszClassName = L"TreeFidelityHost";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    RegisterClassExW(&wc);
    host_ = CreateWindowExW(0, L"TreeFidelityHost", L"host", WS_POPUP | WS_VISIBLE, 50, 40, 400, 300, nullptr,
                            nullptr, nullptr, nullptr);
    ASSERT_NE(host_, nullptr);
  }
  void TearDown() override {
    if (watchdog_) KillTimer(nullptr, watchdog_);
    state() = State{};
    standin::reset_desktop();
  }

  HWND create(DWORD style, int width = 240, int height = 160) {
    tree_ = CreateWindowExW(0, WC_TREEVIEWW, L"", WS_CHILD | WS_VISIBLE | style, 0, 0, width, height, host_,
                            reinterpret_cast<HMENU>(static_cast<UINT_PTR>(7)), nullptr, nullptr);
    state().tree = tree_;
    tree_base_proc() = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(tree_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(tree_spy)));
    return tree_;
  }
  HTREEITEM insert(HTREEITEM parent, const wchar_t* text, LPARAM param = 0, HTREEITEM after = TVI_LAST) {
    return tree_items::insert(tree_, parent, text, after, param);
  }
  std::wstring text(HTREEITEM item) { return tree_items::text(tree_, item); }
  std::wstring children_of(HTREEITEM parent) { return tree_items::children_of(tree_, parent); }
  // The notification codes seen so far (display-info requests left out), and the host's context
  // menus and the tree's button releases among them.
  std::vector<UINT> codes() const {
    std::vector<UINT> v;
    for (const Seen& e : state().seen) {
      if (e.msg == WM_NOTIFY && e.code == TVN_GETDISPINFOW) continue;
      v.push_back(e.msg == WM_NOTIFY ? e.code : e.msg);
    }
    return v;
  }
  const Seen* find(UINT code) const {
    for (const Seen& e : state().seen)
      if (e.msg == WM_NOTIFY && e.code == code) return &e;
    return nullptr;
  }
  void forget() { state().seen.clear(); }
  POINT screen(int x, int y) { return tree_items::screen(tree_, x, y); }
  RECT rect(HTREEITEM item, bool text_only) {
    RECT r{};
    EXPECT_TRUE(TreeView_GetItemRect(tree_, item, &r, text_only));
    return r;
  }
  POINT label_point(HTREEITEM item) {
    RECT r = rect(item, true);
    return screen((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  // A watchdog on the virtual clock for tests whose input runs a modal loop: a loop that is still
  // waiting when the clock reaches it fails the test and is ended by WM_QUIT.
  void arm_watchdog(UINT ms = 10000) {
    KillTimer(nullptr, watchdog_);
    watchdog_ = SetTimer(nullptr, 0, ms, [](HWND, UINT, UINT_PTR, DWORD) {
      ADD_FAILURE() << "a modal loop outlived its watchdog";
      PostQuitMessage(1);
    });
  }

  // The desktop is reset before the simulated user exists, as a reset drops the idle hook through
  // which the user's script runs.
  struct DesktopReset {
    DesktopReset() { standin::reset_desktop(); }
  } reset_;
  HWND host_ = nullptr;
  HWND tree_ = nullptr;
  UINT_PTR watchdog_ = 0;
  standin::SimulatedUser user_;
};

}  // namespace tree_host
