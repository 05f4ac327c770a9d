// Menus in columns and empty menus, item changes the platform refuses, the
// menu bar's geometry and GetMenuBarInfo, and the menu-bar loop entered with
// the keyboard (F10, Alt, Alt+mnemonic) or the mouse.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "simulated_user.h"
#include "standin_win.h"
#include "windows.h"

namespace {

struct Seen {
  UINT msg;
  WPARAM wp;
  LPARAM lp;
};

std::vector<Seen> g_seen;
std::vector<DRAWITEMSTRUCT> g_drawn;
std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)> g_answer;

LRESULT CALLBACK frame_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  g_seen.push_back(Seen{msg, wp, lp});
  if (msg == WM_DRAWITEM) g_drawn.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(lp));
  if (g_answer)
    if (auto r = g_answer(hwnd, msg, wp, lp)) return *r;
  return DefWindowProcW(hwnd, msg, wp, lp);
}

const std::set<UINT> kMenuMessages = {WM_ENTERMENULOOP,   WM_INITMENU,     WM_INITMENUPOPUP, WM_MENUSELECT,
                                      WM_UNINITMENUPOPUP, WM_EXITMENULOOP, WM_COMMAND};

enum : UINT { kOpen = 10, kExit = 11, kCopy = 20, kPaste = 21, kAbout = 30 };

class MenuBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    standin::reset_desktop();
    user_.emplace();
    g_seen.clear();
    g_drawn.clear();
    g_answer = nullptr;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = frame_proc;
    wc.lpszClassName = L"MenuBarFrame";
    RegisterClassExW(&wc);
    frame_ = CreateWindowExW(0, L"MenuBarFrame", L"frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 500, 400,
                             nullptr, nullptr, nullptr, nullptr);
    SetFocus(frame_);
    // File (Open, Exit), Edit (Copy, Paste), Help (About).
    bar_ = CreateMenu();
    file_ = CreatePopupMenu();
    edit_ = CreatePopupMenu();
    help_ = CreatePopupMenu();
    AppendMenuW(file_, MF_STRING, kOpen, L"&Open");
    AppendMenuW(file_, MF_STRING, kExit, L"E&xit");
    AppendMenuW(edit_, MF_STRING, kCopy, L"&Copy");
    AppendMenuW(edit_, MF_STRING, kPaste, L"&Paste");
    AppendMenuW(help_, MF_STRING, kAbout, L"&About");
    AppendMenuW(bar_, MF_POPUP, reinterpret_cast<UINT_PTR>(file_), L"&File");
    AppendMenuW(bar_, MF_POPUP, reinterpret_cast<UINT_PTR>(edit_), L"&Edit");
    AppendMenuW(bar_, MF_POPUP, reinterpret_cast<UINT_PTR>(help_), L"&Help");
    user_->pump_until_idle();
    g_seen.clear();
  }
  void TearDown() override {
    user_.reset();
    g_answer = nullptr;
    standin::reset_desktop();
  }

  std::vector<UINT> menu_sequence() const {
    std::vector<UINT> out;
    for (const Seen& s : g_seen)
      if (kMenuMessages.count(s.msg)) out.push_back(s.msg);
    return out;
  }
  std::vector<Seen> seen(UINT msg) const {
    std::vector<Seen> out;
    for (const Seen& s : g_seen)
      if (s.msg == msg) out.push_back(s);
    return out;
  }
  std::vector<WPARAM> commands() const {
    std::vector<WPARAM> out;
    for (const Seen& s : seen(WM_COMMAND)) out.push_back(s.wp);
    return out;
  }

  std::optional<standin::SimulatedUser> user_;
  HWND frame_ = nullptr;
  HMENU bar_ = nullptr, file_ = nullptr, edit_ = nullptr, help_ = nullptr;
};

// --- Popup menus: columns and empty menus ---------------------------------------------

TEST_F(MenuBarTest, AMenuBreakStartsAColumnForOwnerDrawnItems) {
  HMENU m = CreatePopupMenu();
  AppendMenuW(m, MF_OWNERDRAW, 1, reinterpret_cast<LPCWSTR>(0x11));
  AppendMenuW(m, MF_OWNERDRAW, 2, reinterpret_cast<LPCWSTR>(0x12));
  AppendMenuW(m, MF_OWNERDRAW | MF_MENUBREAK, 3, reinterpret_cast<LPCWSTR>(0x13));
  g_answer = [](HWND, UINT msg, WPARAM, LPARAM lp) -> std::optional<LRESULT> {
    if (msg != WM_MEASUREITEM) return std::nullopt;
    auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
    mis->itemWidth = mis->itemData == 0x13 ? 90 : 60;
    mis->itemHeight = 20;
    return TRUE;
  };
  RECT r[3]{};
  user_->script([&](standin::SimulatedUser&) {
    for (int i = 0; i < 3; ++i) GetMenuItemRect(nullptr, m, i, &r[i]);
  });
  EXPECT_EQ(TrackPopupMenu(m, TPM_RETURNCMD, 50, 50, 0, frame_, nullptr), 0);
  EXPECT_EQ(r[1].top, r[0].bottom);
  EXPECT_EQ(r[2].top, r[0].top) << "the break starts a new column at the top";
  EXPECT_EQ(r[2].left, r[0].right);
  EXPECT_EQ(r[2].right - r[2].left, 90);
  EXPECT_EQ(r[0].right - r[0].left, 60);
  // The owner draws each item in the place it was given.
  std::set<UINT> drawn;
  for (const DRAWITEMSTRUCT& d : g_drawn) {
    drawn.insert(d.itemID);
    if (d.itemID == 3) {
      EXPECT_EQ(d.rcItem.top, 0);
    }
  }
  EXPECT_EQ(drawn, (std::set<UINT>{1, 2, 3}));
  DestroyMenu(m);
}

TEST_F(MenuBarTest, AnEmptyPopupIsInitialisedAndTheLoopEnds) {
  HMENU empty = CreatePopupMenu();
  std::vector<standin::OpenMenu> during;
  g_answer = [&](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (msg == WM_INITMENUPOPUP) during = standin::open_menus();
    return std::nullopt;
  };
  EXPECT_EQ(TrackPopupMenu(empty, TPM_RETURNCMD, 50, 50, 0, frame_, nullptr), 0);
  std::vector<UINT> expected = {WM_ENTERMENULOOP, WM_INITMENU, WM_INITMENUPOPUP, WM_MENUSELECT,
                                WM_EXITMENULOOP};
  EXPECT_EQ(menu_sequence(), expected);
  EXPECT_EQ(HIWORD(seen(WM_MENUSELECT)[0].wp), 0xFFFF);
  EXPECT_EQ(standin::synthetic_escapes_total(), 0);
  EXPECT_TRUE(seen(WM_ENTERIDLE).empty());

  // Filled by its owner when it opens, it shows as usual.
  g_seen.clear();
  g_answer = [&](HWND, UINT msg, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
    if (msg == WM_INITMENUPOPUP && GetMenuItemCount(reinterpret_cast<HMENU>(wp)) == 0)
      AppendMenuW(reinterpret_cast<HMENU>(wp), MF_STRING, 77, L"Late");
    return std::nullopt;
  };
  user_->script([](standin::SimulatedUser& u) { u.press(VK_DOWN); });
  user_->script([](standin::SimulatedUser& u) { u.press(VK_RETURN); });
  EXPECT_EQ(TrackPopupMenu(empty, TPM_RETURNCMD, 50, 50, 0, frame_, nullptr), 77);
  DestroyMenu(empty);
}

TEST_F(MenuBarTest, AnEmptySubmenuDoesNotOpen) {
  HMENU m = CreatePopupMenu();
  HMENU empty = CreatePopupMenu();
  AppendMenuW(m, MF_POPUP, reinterpret_cast<UINT_PTR>(empty), L"&Nothing");
  AppendMenuW(m, MF_STRING, 5, L"&Five");
  size_t open_after_right = 0;
  user_->script([](standin::SimulatedUser& u) { u.press(VK_DOWN); });
  user_->script([](standin::SimulatedUser& u) { u.press(VK_RIGHT); });
  user_->script([&](standin::SimulatedUser& u) {
    open_after_right = standin::open_menus().size();
    u.press(VK_DOWN);
  });
  user_->script([](standin::SimulatedUser& u) { u.press(VK_RETURN); });
  EXPECT_EQ(TrackPopupMenu(m, TPM_RETURNCMD, 50, 50, 0, frame_, nullptr), 5);
  EXPECT_EQ(open_after_right, 1u);
  auto inits = seen(WM_INITMENUPOPUP);
  ASSERT_EQ(inits.size(), 2u);
  EXPECT_EQ(inits[1].wp, reinterpret_cast<WPARAM>(empty));
  DestroyMenu(m);
}

// --- Item changes ------------------------------------------------------------------------

TEST_F(MenuBarTest, TheTypeAloneCannotTurnAStringItemIntoABitmap) {
  MENUITEMINFOW mii{};
  mii.cbSize = sizeof(mii);
  mii.fMask = MIIM_FTYPE;
  mii.fType = MFT_BITMAP;
  SetLastError(0);
  EXPECT_FALSE(SetMenuItemInfoW(file_, kOpen, FALSE, &mii));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  wchar_t buf[16];
  EXPECT_EQ(GetMenuStringW(file_, kOpen, buf, 16, MF_BYCOMMAND), 5);
  EXPECT_EQ(GetMenuState(file_, kOpen, MF_BYCOMMAND) & MF_BITMAP, 0u);

  // Other type bits are taken, and a bitmap given with it is accepted.
  mii.fType = MFT_RADIOCHECK;
  EXPECT_TRUE(SetMenuItemInfoW(file_, kOpen, FALSE, &mii));
  mii.fMask = MIIM_TYPE;
  mii.fType = MFT_BITMAP;
  mii.dwTypeData = reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(0x5000));
  EXPECT_TRUE(SetMenuItemInfoW(file_, kOpen, FALSE, &mii));
  EXPECT_TRUE(GetMenuState(file_, kOpen, MF_BYCOMMAND) & MF_BITMAP);
}

}  // namespace
