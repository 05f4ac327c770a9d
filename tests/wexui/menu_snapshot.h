// Menus as a user sees them when they open: each entry's text, id and states, sub-menus within, for
// the tests of the tree's menus.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "afxwin.h"
#include "simulated_user.h"
#include "standin_win.h"

// One entry of a menu as the user sees it when it opens.
struct Entry {
  std::wstring text;  // "-" for a separator
  UINT id;            // 0 for separators and sub-menus
  bool grayed;
  bool checked;
  bool owner_drawn;  // drawn by the menu object (the bold default entry)
  std::vector<Entry> sub;
};

inline std::vector<Entry> Snapshot(HMENU menu) {
  std::vector<Entry> entries;
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    const UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
    Entry e{};
    if ((state & MF_SEPARATOR) && !(state & MF_POPUP)) {
      e.text = L"-";
      entries.push_back(e);
      continue;
    }
    wchar_t text[256] = {};
    GetMenuStringW(menu, static_cast<UINT>(i), text, 256, MF_BYPOSITION);
    e.text = text;
    // An entry the menu object draws itself shows the text its item data points to.
    MENUITEMINFOW mii{};
    mii.cbSize = sizeof(mii);
    mii.fMask = MIIM_FTYPE | MIIM_DATA;
    if (GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &mii) && (mii.fType & MFT_OWNERDRAW) &&
        mii.dwItemData)
      e.text = reinterpret_cast<const wchar_t*>(mii.dwItemData);
    e.owner_drawn = (mii.fType & MFT_OWNERDRAW) != 0;
    e.grayed = (state & MF_GRAYED) != 0;
    e.checked = (state & MF_CHECKED) != 0;
    if (state & MF_POPUP)
      e.sub = Snapshot(GetSubMenu(menu, i));
    else
      e.id = GetMenuItemID(menu, i);
    entries.push_back(e);
  }
  return entries;
}

// The entries' texts, sub-menus in brackets: "A|-|B|Modes[Auto|Manual]".
inline std::wstring Texts(const std::vector<Entry>& entries) {
  std::wstring out;
  for (const Entry& e : entries) {
    if (!out.empty()) out += L"|";
    out += e.text;
    if (!e.sub.empty()) out += L"[" + Texts(e.sub) + L"]";
  }
  return out;
}

inline const Entry* Find(const std::vector<Entry>& entries, const std::wstring& text) {
  for (const Entry& e : entries) {
    if (e.text == text) return &e;
    if (const Entry* inner = Find(e.sub, text)) return inner;
  }
  return nullptr;
}

// Runs `open`, which makes a menu appear, and acts in it as a user: the first level is remembered
// as it opened; then on_open decides, when given, or the entry `choose` is clicked (the first entry
// of that text at any level, its sub-menu opened first), or Escape is pressed twice. The loop runs
// under a watchdog on the virtual clock. Returns the first level as it opened (empty: no menu).
inline std::vector<Entry> ChooseInMenu(
    standin::SimulatedUser& user, const std::function<void()>& open, const std::wstring& choose,
    const std::function<void(standin::SimulatedUser&, const standin::OpenMenu&)>& on_open = nullptr) {
  std::vector<Entry> seen;
  const UINT_PTR watchdog = SetTimer(nullptr, 0, 10000, [](HWND, UINT, UINT_PTR, DWORD) {
    ADD_FAILURE() << "a modal loop outlived its watchdog";
    PostQuitMessage(1);
  });
  std::function<void(standin::SimulatedUser&)> step = [&](standin::SimulatedUser& u) {
    const std::vector<standin::OpenMenu> menus = standin::open_menus();
    if (menus.empty()) return;
    if (seen.empty()) {
      seen = Snapshot(menus.front().menu);
      if (on_open) {
        on_open(u, menus.front());
        return;
      }
    }
    const standin::OpenMenu& level = menus.back();
    const std::vector<Entry> here = Snapshot(level.menu);
    for (size_t i = 0; !choose.empty() && i < here.size(); ++i) {
      if (here[i].text != choose && Find(here[i].sub, choose) == nullptr) continue;
      RECT rc;
      GetMenuItemRect(level.window, level.menu, static_cast<UINT>(i), &rc);
      u.click(POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2});
      if (!here[i].sub.empty()) u.script(step);  // the sub-menu opens: choose in it next
      return;
    }
    u.press(VK_ESCAPE);
    u.press(VK_ESCAPE);
  };
  user.script(step);
  open();
  user.pump_until_idle();
  KillTimer(nullptr, watchdog);
  user.clear_script();
  return seen;
}
