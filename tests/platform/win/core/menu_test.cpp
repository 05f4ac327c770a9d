// Menus as data: building, querying, states, item information, destruction
// and templates.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "standin_win.h"
#include "windows.h"

namespace {

class MenuTest : public ::testing::Test {
 protected:
  // Each test starts and ends with an empty desktop, so handles never leak from one test into the
  // next.
  void SetUp() override { standin::reset_desktop(); }
  void TearDown() override { standin::reset_desktop(); }

  static HWND top_level() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = L"MenuTestFrame";
    RegisterClassExW(&wc);
    // Built from the shared class and never shown; the handle is the caller's to destroy.
    return CreateWindowExW(0, L"MenuTestFrame", L"frame", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                           nullptr, nullptr, nullptr);
  }

  static std::wstring text_of(HMENU m, UINT item, UINT flags) {
    wchar_t buf[64];
    // n is the number of characters copied, without the terminator, and it sizes the returned
    // string.
    int n = GetMenuStringW(m, item, buf, 64, flags);
    return std::wstring(buf, n);
  }

  // A "File" popup (Open 10, separator, Exit 11) and an "Edit" popup (Copy 20)
  // on a bar.
  static HMENU sample_bar(HMENU* file, HMENU* edit) {
    HMENU bar = CreateMenu();
    *file = CreatePopupMenu();
    *edit = CreatePopupMenu();
    // The tab and accelerator text are part of the item's string, so its length is 12.
    AppendMenuW(*file, MF_STRING, 10, L"&Open\tCtrl+O");
    AppendMenuW(*file, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(*file, MF_STRING, 11, L"E&xit");
    AppendMenuW(*edit, MF_STRING | MF_GRAYED, 20, L"&Copy");
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(*file), L"&File");
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(*edit), L"&Edit");
    return bar;
  }
};

TEST_F(MenuTest, ItemsAreFoundByPositionAndByCommandInSubmenus) {
  HMENU file, edit;
  HMENU bar = sample_bar(&file, &edit);
  EXPECT_EQ(GetMenuItemCount(bar), 2);
  EXPECT_EQ(GetMenuItemCount(file), 3);
  EXPECT_EQ(GetSubMenu(bar, 1), edit);
  EXPECT_EQ(GetSubMenu(file, 0), nullptr);
  // A popup item has no command id and reports -1, the same as a position past the end.
  EXPECT_EQ(GetMenuItemID(bar, 0), static_cast<UINT>(-1));
  EXPECT_EQ(GetMenuItemID(file, 2), 11u);
  EXPECT_EQ(GetMenuItemID(file, 7), static_cast<UINT>(-1));
  // MF_BYCOMMAND also searches submenus, so Exit is found through the bar.
  EXPECT_EQ(text_of(bar, 11, MF_BYCOMMAND), L"E&xit");
  EXPECT_EQ(text_of(bar, 1, MF_BYPOSITION), L"&Edit");
  // A null buffer makes it return the full length, 12, without copying anything.
  EXPECT_EQ(GetMenuStringW(bar, 10, nullptr, 0, MF_BYCOMMAND), 12);
  EXPECT_EQ(GetMenuStringW(bar, 99, nullptr, 0, MF_BYCOMMAND), 0);
  wchar_t small[4];
  // A 4-character buffer holds 3 characters plus the terminator.
  EXPECT_EQ(GetMenuStringW(bar, 10, small, 4, MF_BYCOMMAND), 3);
  EXPECT_STREQ(small, L"&Op");
}

TEST_F(MenuTest, StatesReportPopupsSeparatorsAndChanges) {
  HMENU file, edit;
  HMENU bar = sample_bar(&file, &edit);
  // For a popup, the high byte of the state holds its item count, 3 here.
  EXPECT_EQ(GetMenuState(bar, 0, MF_BYPOSITION), static_cast<UINT>(MF_POPUP | (3 << 8)));
  EXPECT_EQ(GetMenuState(file, 1, MF_BYPOSITION), static_cast<UINT>(MF_SEPARATOR));
  EXPECT_EQ(GetMenuState(bar, 20, MF_BYCOMMAND), static_cast<UINT>(MF_GRAYED));
  EXPECT_EQ(GetMenuState(bar, 99, MF_BYCOMMAND), static_cast<UINT>(-1));

  // EnableMenuItem and CheckMenuItem return the item's previous state; -1 means no such item.
  EXPECT_EQ(EnableMenuItem(bar, 20, MF_BYCOMMAND | MF_ENABLED), MF_GRAYED);
  EXPECT_EQ(GetMenuState(edit, 20, MF_BYCOMMAND), static_cast<UINT>(MF_ENABLED));
  EXPECT_EQ(EnableMenuItem(bar, 99, MF_BYCOMMAND | MF_GRAYED), -1);
  EXPECT_EQ(CheckMenuItem(bar, 10, MF_BYCOMMAND | MF_CHECKED), static_cast<DWORD>(MF_UNCHECKED));
  EXPECT_EQ(CheckMenuItem(bar, 10, MF_BYCOMMAND | MF_UNCHECKED), static_cast<DWORD>(MF_CHECKED));
  EXPECT_EQ(GetMenuState(file, 10, MF_BYCOMMAND) & MF_CHECKED, 0u);
}

TEST_F(MenuTest, InsertModifyRemoveAndDeleteChangeTheItems) {
  HMENU file, edit;
  HMENU bar = sample_bar(&file, &edit);
  // Inserted by command, so Save goes just before Exit inside file, at position 2.
  EXPECT_TRUE(InsertMenuW(bar, 11, MF_BYCOMMAND | MF_STRING, 12, L"Save"));
  EXPECT_EQ(GetMenuItemID(file, 2), 12u);
  EXPECT_TRUE(InsertMenuW(file, 0, MF_BYPOSITION | MF_STRING, 9, L"New"));
  EXPECT_EQ(GetMenuItemID(file, 0), 9u);
  // The id changes from 12 to 13, so the next modify of 12 finds nothing.
  EXPECT_TRUE(ModifyMenuW(bar, 12, MF_BYCOMMAND | MF_STRING | MF_GRAYED, 13, L"Save As"));
  EXPECT_EQ(text_of(file, 13, MF_BYCOMMAND), L"Save As");
  EXPECT_EQ(GetMenuState(file, 13, MF_BYCOMMAND), static_cast<UINT>(MF_GRAYED));
  EXPECT_FALSE(ModifyMenuW(bar, 12, MF_BYCOMMAND, 14, L"gone"));

  EXPECT_TRUE(RemoveMenu(bar, 1, MF_BYPOSITION));
  EXPECT_EQ(GetMenuItemCount(bar), 1);
  EXPECT_TRUE(IsMenu(edit));  // removing keeps the submenu
  EXPECT_TRUE(DeleteMenu(bar, 0, MF_BYPOSITION));
  EXPECT_FALSE(IsMenu(file));  // deleting destroys it
  // The bar is empty now, so position 0 no longer exists.
  EXPECT_FALSE(DeleteMenu(bar, 0, MF_BYPOSITION));
  DestroyMenu(edit);
  DestroyMenu(bar);
}

TEST_F(MenuTest, DestroyingAMenuDestroysItsSubmenusAndInvalidatesTheHandle) {
  HMENU file, edit;
  HMENU bar = sample_bar(&file, &edit);
  EXPECT_TRUE(DestroyMenu(bar));
  EXPECT_FALSE(IsMenu(bar));
  EXPECT_FALSE(IsMenu(file));
  EXPECT_FALSE(IsMenu(edit));
  SetLastError(0);
  // A second destroy fails with ERROR_INVALID_MENU_HANDLE, and every later use of the handle fails
  // too.
  EXPECT_FALSE(DestroyMenu(bar));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MENU_HANDLE));
  EXPECT_EQ(GetMenuItemCount(bar), -1);
  EXPECT_FALSE(AppendMenuW(bar, MF_STRING, 1, L"x"));
}

TEST_F(MenuTest, AWindowsMenuBarIsSetReadAndDestroyedWithTheWindow) {
  HWND hwnd = top_level();
  HMENU file, edit;
  HMENU bar = sample_bar(&file, &edit);
  EXPECT_EQ(GetMenu(hwnd), nullptr);
  EXPECT_TRUE(SetMenu(hwnd, bar));
  EXPECT_EQ(GetMenu(hwnd), bar);
  EXPECT_TRUE(DrawMenuBar(hwnd));
  HMENU other = CreateMenu();
  EXPECT_TRUE(SetMenu(hwnd, other));
  EXPECT_TRUE(IsMenu(bar));  // replacing does not destroy the old bar
  DestroyWindow(hwnd);
  // Destroying the window destroys the menu attached at that moment, not the bar it replaced
  // earlier.
  EXPECT_FALSE(IsMenu(other));
  EXPECT_TRUE(IsMenu(bar));
  EXPECT_FALSE(SetMenu(hwnd, bar));
  DestroyMenu(bar);
}

TEST_F(MenuTest, ItemInformationRoundTripsThroughInsertAndSet) {
  HMENU m = CreatePopupMenu();
  MENUITEMINFOW mii{};
  mii.cbSize = sizeof(mii);
  mii.fMask = MIIM_ID | MIIM_STRING | MIIM_DATA | MIIM_STATE | MIIM_FTYPE;
  mii.fType = MFT_STRING;
  mii.fState = MFS_CHECKED;
  mii.wID = 42;
  mii.dwItemData = 0xABCD;
  wchar_t label[] = L"Answer";
  mii.dwTypeData = label;
  ASSERT_TRUE(InsertMenuItemW(m, 0, TRUE, &mii));

  MENUITEMINFOW out{};
  out.cbSize = sizeof(out);
  out.fMask = MIIM_ID | MIIM_STRING | MIIM_DATA | MIIM_STATE;
  // With a null buffer, cch returns the label's length, 6 for "Answer".
  out.dwTypeData = nullptr;
  ASSERT_TRUE(GetMenuItemInfoW(m, 42, FALSE, &out));
  EXPECT_EQ(out.cch, 6u);
  EXPECT_EQ(out.wID, 42u);
  EXPECT_EQ(out.dwItemData, 0xABCDu);
  EXPECT_EQ(out.fState, static_cast<UINT>(MFS_CHECKED));
  wchar_t buf[16];
  out.dwTypeData = buf;
  out.cch = 16;
  // The same item again, this time by position 0 rather than by id 42.
  ASSERT_TRUE(GetMenuItemInfoW(m, 0, TRUE, &out));
  EXPECT_STREQ(buf, L"Answer");

  MENUITEMINFOW set{};
  set.cbSize = sizeof(set);
  set.fMask = MIIM_STATE;
  set.fState = MFS_GRAYED;
  ASSERT_TRUE(SetMenuItemInfoW(m, 42, FALSE, &set));
  // MFS_GRAYED reads back as MF_GRAYED | MF_DISABLED.
  EXPECT_EQ(GetMenuState(m, 42, MF_BYCOMMAND), static_cast<UINT>(MF_GRAYED | MF_DISABLED));
  EXPECT_FALSE(GetMenuItemInfoW(m, 43, FALSE, &out));
  DestroyMenu(m);
}

TEST_F(MenuTest, OwnerDrawItemsKeepTheirItemData) {
  HMENU m = CreatePopupMenu();
  AppendMenuW(m, MF_OWNERDRAW, 5, reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(0x1234)));
  MENUITEMINFOW out{};
  out.cbSize = sizeof(out);
  out.fMask = MIIM_FTYPE | MIIM_DATA;
  ASSERT_TRUE(GetMenuItemInfoW(m, 5, FALSE, &out));
  EXPECT_TRUE(out.fType & MFT_OWNERDRAW);
  EXPECT_EQ(out.dwItemData, 0x1234u);
  DestroyMenu(m);
}

TEST_F(MenuTest, RadioChecksOneItemOfARangeAndDefaultItemsAreUnique) {
  HMENU m = CreatePopupMenu();
  // Ids 1 to 3 form the radio range; id 4 stays outside it.
  for (UINT id = 1; id <= 3; ++id) AppendMenuW(m, MF_STRING, id, L"choice");
  AppendMenuW(m, MF_STRING, 4, L"other");
  CheckMenuItem(m, 4, MF_CHECKED);
  ASSERT_TRUE(CheckMenuRadioItem(m, 1, 3, 2, MF_BYCOMMAND));
  // Checking 3 unchecks 2 within the range, but leaves the check on 4.
  ASSERT_TRUE(CheckMenuRadioItem(m, 1, 3, 3, MF_BYCOMMAND));
  EXPECT_EQ(GetMenuState(m, 2, MF_BYCOMMAND) & MF_CHECKED, 0u);
  EXPECT_NE(GetMenuState(m, 3, MF_BYCOMMAND) & MF_CHECKED, 0u);
  EXPECT_NE(GetMenuState(m, 4, MF_BYCOMMAND) & MF_CHECKED, 0u);  // outside the range
  // Fails because item 3 lies outside the range 1..2.
  EXPECT_FALSE(CheckMenuRadioItem(m, 1, 2, 3, MF_BYCOMMAND));

  EXPECT_EQ(GetMenuDefaultItem(m, FALSE, 0), static_cast<UINT>(-1));
  ASSERT_TRUE(SetMenuDefaultItem(m, 2, FALSE));
  // Position 1 is id 2, so both calls name the same item: it is reported as id 2 or as position 1.
  ASSERT_TRUE(SetMenuDefaultItem(m, 1, TRUE));
  EXPECT_EQ(GetMenuDefaultItem(m, FALSE, 0), 2u);
  EXPECT_EQ(GetMenuDefaultItem(m, TRUE, 0), 1u);
  EnableMenuItem(m, 2, MF_GRAYED);
  EXPECT_EQ(GetMenuDefaultItem(m, FALSE, 0), static_cast<UINT>(-1));
  // Once grayed, the default is reported only when GMDI_USEDISABLED asks for disabled items.
  EXPECT_EQ(GetMenuDefaultItem(m, FALSE, GMDI_USEDISABLED), 2u);
  DestroyMenu(m);
}

TEST_F(MenuTest, MenuInformationAppliesToSubmenusWhenAsked) {
  HMENU file, edit;
  HMENU bar = sample_bar(&file, &edit);
  MENUINFO mi{};
  mi.cbSize = sizeof(mi);
  // MIM_APPLYTOSUBMENUS copies the data and style to file and edit, which is read back from edit.
  mi.fMask = MIM_MENUDATA | MIM_STYLE | MIM_APPLYTOSUBMENUS;
  mi.dwMenuData = 77;
  mi.dwStyle = MNS_NOTIFYBYPOS;
  ASSERT_TRUE(SetMenuInfo(bar, &mi));
  MENUINFO got{};
  got.cbSize = sizeof(got);
  got.fMask = MIM_MENUDATA | MIM_STYLE;
  ASSERT_TRUE(GetMenuInfo(edit, &got));
  EXPECT_EQ(got.dwMenuData, 77u);
  EXPECT_EQ(got.dwStyle, static_cast<DWORD>(MNS_NOTIFYBYPOS));
  // A cbSize of 3 is rejected.
  got.cbSize = 3;
  EXPECT_FALSE(GetMenuInfo(edit, &got));
  DestroyMenu(bar);
}

// Builds a MENU template: one popup "&File" holding "&Open" (7), a separator
// and a grayed "E&xit" (8).
std::vector<WORD> file_template() {
  // The two header words, version and offset, are both 0. Popup items are a flags word and then
  // text; normal items are flags, id and then text, and MF_END marks the last item at each level.
  std::vector<WORD> t{0, 0};
  auto text = [&](const wchar_t* s) {
    for (; *s; ++s) t.push_back(static_cast<WORD>(*s));
    t.push_back(0);
  };
  // The bar's only item is a popup, so MF_END closes the bar's level.
  t.push_back(MF_POPUP | MF_END);
  text(L"&File");
  // Flags 0 and id 7 for "&Open".
  t.push_back(0);
  t.push_back(7);
  text(L"&Open");
  // Flags 0, id 0 and empty text make a separator.
  t.push_back(0);
  t.push_back(0);
  text(L"");
  // MF_END marks Exit as the popup's last item.
  t.push_back(MF_GRAYED | MF_END);
  t.push_back(8);
  text(L"E&xit");
  return t;
}

TEST_F(MenuTest, TemplatesBuildNestedMenus) {
  std::vector<WORD> t = file_template();
  HMENU bar = LoadMenuIndirectW(t.data());
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(GetMenuItemCount(bar), 1);
  HMENU file = GetSubMenu(bar, 0);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(text_of(bar, 0, MF_BYPOSITION), L"&File");
  EXPECT_EQ(GetMenuItemCount(file), 3);
  EXPECT_EQ(GetMenuItemID(file, 0), 7u);
  EXPECT_EQ(GetMenuState(file, 1, MF_BYPOSITION), static_cast<UINT>(MF_SEPARATOR));
  EXPECT_EQ(GetMenuState(bar, 8, MF_BYCOMMAND), static_cast<UINT>(MF_GRAYED));
  DestroyMenu(bar);
  EXPECT_FALSE(IsMenu(file));

  // A template starting with version 1 is refused.
  std::vector<WORD> bad{1, 0};
  EXPECT_EQ(LoadMenuIndirectW(bad.data()), nullptr);
}

TEST_F(MenuTest, SubMenuItemsAreAddressedByTheirHandleAsCommand) {
  HMENU file, edit;
  HMENU bar = sample_bar(&file, &edit);
  // A submenu's handle, cut to a UINT, acts as its command id for MF_BYCOMMAND.
  const UINT file_id = static_cast<UINT>(reinterpret_cast<UINT_PTR>(file));
  const UINT edit_id = static_cast<UINT>(reinterpret_cast<UINT_PTR>(edit));
  // The count in the high byte can look like any flag: 8 items set the separator bit.
  for (int i = 0; i < 7; ++i) AppendMenuW(edit, MF_STRING, 30 + i, L"x");
  // Edit now has 1 + 7 = 8 items; 8 << 8 is 0x800, the MF_SEPARATOR bit.
  EXPECT_EQ(GetMenuState(bar, edit_id, MF_BYCOMMAND), static_cast<UINT>(MF_POPUP | MF_SEPARATOR));
  // Looked up by position, the popup still reports -1.
  EXPECT_EQ(GetMenuItemID(bar, 1), static_cast<UINT>(-1));
  EXPECT_EQ(text_of(bar, edit_id, MF_BYCOMMAND), L"&Edit");
  // Removing keeps the sub-menu alive; deleting destroys it with its own sub-menus.
  HMENU inner = CreatePopupMenu();
  // Nests inner in file, so deleting file by its handle also destroys inner.
  AppendMenuW(file, MF_POPUP, reinterpret_cast<UINT_PTR>(inner), L"Inner");
  EXPECT_TRUE(RemoveMenu(bar, edit_id, MF_BYCOMMAND));
  EXPECT_TRUE(IsMenu(edit));
  EXPECT_TRUE(DeleteMenu(bar, file_id, MF_BYCOMMAND));
  EXPECT_FALSE(IsMenu(file));
  EXPECT_FALSE(IsMenu(inner));
  EXPECT_EQ(GetMenuItemCount(bar), 0);
  DestroyMenu(edit);
  DestroyMenu(bar);
}

TEST_F(MenuTest, OwnerDrawnDefaultItemsKeepTheirDataAndTheirDefaultState) {
  HMENU m = CreatePopupMenu();
  AppendMenuW(m, MF_STRING, 1, L"One");
  AppendMenuW(m, MF_STRING | MF_GRAYED, 2, L"Two");
  ASSERT_TRUE(SetMenuDefaultItem(m, 2, FALSE));
  static const wchar_t kText[] = L"Two";
  // With MF_OWNERDRAW the pointer is kept as item data, not copied as text; kText is static so it
  // stays valid.
  ASSERT_TRUE(ModifyMenuW(m, 2, MF_BYCOMMAND | MF_OWNERDRAW | MF_GRAYED, 2, kText));
  // The default bit set earlier survives the change to owner-drawn.
  EXPECT_EQ(GetMenuState(m, 2, MF_BYCOMMAND), static_cast<UINT>(MF_OWNERDRAW | MF_GRAYED | MF_DEFAULT));
  // A disabled default item is reported only when disabled ones are asked for.
  EXPECT_EQ(GetMenuDefaultItem(m, FALSE, 0), static_cast<UINT>(-1));
  // Item 2 is grayed, so only GMDI_USEDISABLED reports it.
  EXPECT_EQ(GetMenuDefaultItem(m, FALSE, GMDI_USEDISABLED), 2u);
  MENUITEMINFOW mii{};
  mii.cbSize = sizeof(mii);
  mii.fMask = MIIM_DATA;
  ASSERT_TRUE(GetMenuItemInfoW(m, 2, FALSE, &mii));
  EXPECT_EQ(mii.dwItemData, reinterpret_cast<ULONG_PTR>(kText));
  ASSERT_TRUE(ModifyMenuW(m, 2, MF_BYCOMMAND | MF_STRING, 2, L"Two"));
  EXPECT_EQ(text_of(m, 2, MF_BYCOMMAND), L"Two");
  // -1 clears the default item.
  ASSERT_TRUE(SetMenuDefaultItem(m, static_cast<UINT>(-1), FALSE));
  EXPECT_EQ(GetMenuDefaultItem(m, FALSE, GMDI_USEDISABLED), static_cast<UINT>(-1));
  // A buffer of one character holds only the terminator.
  wchar_t one[1] = {L'x'};
  // Nothing fits beside the terminator, so the count is 0 and the 'x' is overwritten.
  EXPECT_EQ(GetMenuStringW(m, 1, one, 1, MF_BYCOMMAND), 0);
  EXPECT_EQ(one[0], L'\0');
  DestroyMenu(m);
}

}  // namespace
