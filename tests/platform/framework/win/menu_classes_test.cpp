// The menu class: ownership of the handle, the wrappers of the menu calls, loading along the
// resource chain, and the owner window's default handlers giving owner-drawn items to the menu
// object of their menu.
#include <string>

#include "data/fwgdi_test_ids.h"
#include "win_test_util.h"

namespace {

class MenuClassTest : public fwtest::WindowTest {
 protected:
  CWnd* CreateOwner() {
    auto* wnd = new CWnd;
    wnd->CreateEx(0, AfxRegisterWndClass(0), L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200,
                  nullptr, nullptr);
    own(wnd->m_hWnd);
    owners_.emplace_back(wnd);
    return wnd;
  }
  std::vector<std::unique_ptr<CWnd>> owners_;
};

// Records the owner-drawn requests it receives.
class RecordingMenu : public CMenu {
 public:
  void MeasureItem(LPMEASUREITEMSTRUCT lpMIS) override {
    measured.push_back(lpMIS->itemID);
    lpMIS->itemWidth = 90;
    lpMIS->itemHeight = 21;
  }
  void DrawItem(LPDRAWITEMSTRUCT lpDIS) override { drawn.push_back(lpDIS->itemID); }
  std::vector<UINT> measured;
  std::vector<UINT> drawn;
};

TEST_F(MenuClassTest, AnAttachedMenuIsDestroyedWithItsObjectATemporaryOneIsNot) {
  HMENU kept = nullptr;
  {
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    kept = menu.m_hMenu;
    EXPECT_EQ(CMenu::FromHandlePermanent(kept), &menu);
    EXPECT_FALSE(menu.CreatePopupMenu());  // one handle per object
  }
  EXPECT_FALSE(::IsMenu(kept));

  HMENU h = ::CreatePopupMenu();
  CMenu* temporary = CMenu::FromHandle(h);
  EXPECT_EQ(CMenu::FromHandlePermanent(h), nullptr);
  EXPECT_EQ(temporary->m_hMenu, h);
  CMenu::DeleteTempMap();
  EXPECT_TRUE(::IsMenu(h));

  // Two objects on one handle: the later answers until it lets go.
  CMenu first, second;
  first.Attach(h);
  second.Attach(h);
  EXPECT_EQ(CMenu::FromHandlePermanent(h), &second);
  second.Detach();
  EXPECT_EQ(CMenu::FromHandlePermanent(h), &first);
  EXPECT_TRUE(first.DestroyMenu());
  EXPECT_EQ(CMenu::FromHandlePermanent(h), nullptr);
  EXPECT_FALSE(first.DestroyMenu());
}

TEST_F(MenuClassTest, LoadedMenusAreReadThroughTheWrappers) {
  CMenu bar;
  ASSERT_TRUE(bar.LoadMenu(IDR_MENUS));
  EXPECT_EQ(bar.GetMenuItemCount(), 2u);
  CMenu* file = bar.GetSubMenu(0);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->GetMenuItemID(2), 101u);
  EXPECT_EQ(bar.GetMenuState(0, MF_BYPOSITION), static_cast<UINT>(MF_POPUP | (3 << 8)));
  CString text;
  EXPECT_EQ(bar.GetMenuString(101, text, MF_BYCOMMAND), 5);
  EXPECT_EQ(text, L"E&xit");
  WCHAR small[4];
  EXPECT_EQ(bar.GetMenuString(101, small, 4, MF_BYCOMMAND), 3);
  EXPECT_STREQ(small, L"E&x");
  EXPECT_EQ(bar.CheckMenuItem(110, MF_UNCHECKED), static_cast<UINT>(MF_CHECKED));
  EXPECT_EQ(bar.EnableMenuItem(100, MF_GRAYED), static_cast<UINT>(MF_ENABLED));
  EXPECT_EQ(file->GetMenuState(100, MF_BYCOMMAND), static_cast<UINT>(MF_GRAYED));

  // A long text comes back whole through the string form.
  const std::wstring longText(400, L'z');
  ASSERT_TRUE(file->ModifyMenu(100, MF_BYCOMMAND | MF_STRING, 100, longText.c_str()));
  EXPECT_EQ(bar.GetMenuString(100, text, MF_BYCOMMAND), 400);
  EXPECT_EQ(std::wstring(text.GetString()), longText);

  ASSERT_TRUE(file->InsertMenu(0, MF_BYPOSITION | MF_STRING, 99, L"New"));
  ASSERT_TRUE(file->AppendMenu(MF_STRING, 102, L"Close"));
  ASSERT_TRUE(file->SetDefaultItem(102));
  EXPECT_EQ(file->GetDefaultItem(0), 102u);
  ASSERT_TRUE(file->RemoveMenu(99, MF_BYCOMMAND));
  ASSERT_TRUE(file->DeleteMenu(1, MF_BYPOSITION));
  EXPECT_EQ(file->GetMenuItemCount(), 3u);

  CMenu missing;
  EXPECT_FALSE(missing.LoadMenu(4711));
  EXPECT_EQ(missing.m_hMenu, nullptr);
  EXPECT_EQ(missing.GetMenuItemCount(), static_cast<UINT>(-1));
  EXPECT_EQ(missing.GetMenuState(0, MF_BYPOSITION), static_cast<UINT>(-1));
  EXPECT_EQ(missing.GetSubMenu(0), nullptr);
}

TEST_F(MenuClassTest, OwnerDrawnItemsOfTheMenuBarAreMeasuredAndDrawnByTheirObject) {
  CWnd* owner = CreateOwner();
  CMenu bar;
  ASSERT_TRUE(bar.CreateMenu());
  RecordingMenu popup;
  ASSERT_TRUE(popup.CreatePopupMenu());
  popup.AppendMenu(MF_OWNERDRAW, 7, reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(0x55)));
  HMENU inner = ::CreatePopupMenu();  // a level without an object of its own
  ::AppendMenuW(inner, MF_OWNERDRAW, 8, nullptr);
  popup.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(inner), L"Inner");
  bar.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(popup.m_hMenu), L"Pop");
  ASSERT_TRUE(::SetMenu(owner->m_hWnd, bar.m_hMenu));

  MEASUREITEMSTRUCT mis{ODT_MENU, 0, 7, 0, 0, 0x55};
  EXPECT_EQ(owner->SendMessage(WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis)), TRUE);
  EXPECT_EQ(mis.itemWidth, 90u);
  MEASUREITEMSTRUCT deep{ODT_MENU, 0, 8, 0, 0, 0};
  owner->SendMessage(WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&deep));
  EXPECT_EQ(popup.measured, (std::vector<UINT>{7, 8}));

  DRAWITEMSTRUCT dis{};
  dis.CtlType = ODT_MENU;
  dis.itemID = 8;
  dis.hwndItem = reinterpret_cast<HWND>(inner);
  owner->SendMessage(WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
  dis.itemID = 7;
  dis.hwndItem = reinterpret_cast<HWND>(popup.m_hMenu);
  owner->SendMessage(WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
  EXPECT_EQ(popup.drawn, (std::vector<UINT>{8, 7}));

  // Items of menus without an object, and controls' items, are not the menu's business.
  MEASUREITEMSTRUCT unknown{ODT_MENU, 0, 99, 0, 0, 0};
  owner->SendMessage(WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&unknown));
  MEASUREITEMSTRUCT control{ODT_LISTBOX, 5, 7, 0, 0, 0};
  owner->SendMessage(WM_MEASUREITEM, 5, reinterpret_cast<LPARAM>(&control));
  EXPECT_EQ(popup.measured.size(), 2u);
  ::SetMenu(owner->m_hWnd, nullptr);
  popup.Detach();  // the bar destroys it
}

TEST_F(MenuClassTest, ATrackedPopupIsFoundForMeasuringWhileItIsOpen) {
  CWnd* owner = CreateOwner();
  RecordingMenu popup;
  ASSERT_TRUE(popup.CreatePopupMenu());
  popup.AppendMenu(MF_STRING, 1, L"Plain");
  popup.AppendMenu(MF_OWNERDRAW, 2, reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(0x66)));
  standin::SimulatedUser user;
  const UINT_PTR watchdog = ::SetTimer(nullptr, 0, 10000, [](HWND, UINT, UINT_PTR, DWORD) {
    ADD_FAILURE() << "a modal loop outlived its watchdog";
    ::PostQuitMessage(1);
  });
  user.script([](standin::SimulatedUser& u) { u.press(VK_ESCAPE); });
  popup.TrackPopupMenu(TPM_LEFTALIGN, 10, 10, owner);
  ::KillTimer(nullptr, watchdog);
  EXPECT_EQ(popup.measured, (std::vector<UINT>{2}));
  EXPECT_FALSE(popup.drawn.empty());
  // The record of the open pop-up is gone with it.
  EXPECT_EQ(AfxGetThreadState()->m_hTrackingMenu, nullptr);
  EXPECT_EQ(AfxGetThreadState()->m_hTrackingWindow, nullptr);
}

}  // namespace
