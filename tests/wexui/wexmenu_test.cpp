// The menu object: categories, deletion with tidy separators, recursive search, default items,
// copies and resource loading, observed through the platform's menu calls.
#include "wexmenu.h"

#include <gtest/gtest.h>

#include <string>

#include "handlebook.h"
#include "module_fixture.h"

namespace {

// One level of a menu as text: "Open|-|>Edit|Save(3)" where "-" is a separator, ">" marks a
// sub-menu, "*" an owner-drawn item and "(n)" gives the flags of an item that has any.
std::wstring Describe(HMENU hMenu) {
  std::wstring out;
  const int n = GetMenuItemCount(hMenu);
  for (int i = 0; i < n; ++i) {
    if (i) out += L"|";
    const UINT state = GetMenuState(hMenu, i, MF_BYPOSITION);
    WCHAR text[300] = {};
    GetMenuStringW(hMenu, i, text, 300, MF_BYPOSITION);
    if (state & MF_POPUP) {
      out += L">";
      out += text;
      continue;
    }
    if (state & MF_SEPARATOR) {
      out += L"-";
      continue;
    }
    if (state & MF_OWNERDRAW) {
      // The default item drawn by a menu object: its text is its item data.
      MENUITEMINFOW mii{};
      mii.cbSize = sizeof(mii);
      mii.fMask = MIIM_DATA;
      GetMenuItemInfoW(hMenu, i, TRUE, &mii);
      out += L"*";
      out += reinterpret_cast<LPCWSTR>(mii.dwItemData);
    } else {
      out += text;
    }
    const UINT flags = state & ~(MF_DEFAULT | MF_OWNERDRAW);
    if (flags) out += L"(" + std::to_wstring(flags) + L")";
  }
  return out;
}

UINT Id(HMENU hMenu) {
  return static_cast<UINT>(reinterpret_cast<UINT_PTR>(hMenu));
}

// Faults reported by the module's guard for the menu unit, with their status.
std::vector<HRESULT> MenuReports() {
  std::vector<HRESULT> out;
  for (const ZFaultLogEntry& e : ZFaultLog())
    if (e.kind == ZFaultEntryKind::ReportBuilt && e.unit == L"wexui/wexmenu") out.push_back(e.status);
  return out;
}

class WexMenuTest : public ModuleFixture {
 protected:
  void SetUp() override {
    ModuleFixture::SetUp();
    HandlebookReset();
  }
  void TearDown() override {
    EXPECT_EQ(HandlebookOutstandingRefs(HANDLEBOOK_SERVICE_COMMAND_STATES), 0);
    HandlebookReset();
    ModuleFixture::TearDown();
  }
  // A pop-up built from a description ("-" separators, plain texts get ids 100, 101, ...).
  static HMENU Build(std::initializer_list<const wchar_t*> items, UINT firstId = 100) {
    HMENU h = CreatePopupMenu();
    UINT id = firstId;
    for (const wchar_t* t : items) {
      if (std::wstring(t) == L"-")
        AppendMenuW(h, MF_SEPARATOR, 0, nullptr);
      else
        AppendMenuW(h, MF_STRING, id++, t);
    }
    return h;
  }
};

TEST_F(WexMenuTest, InsertionFindsItsCategoryBetweenSeparators) {
  CWEXMenu menu;
  ASSERT_TRUE(menu.CreatePopupMenu());
  // Category 3 of an empty menu: no separator in front of the first item.
  EXPECT_TRUE(menu.InsertItem(10, L"Open", 3, false));
  EXPECT_EQ(Describe(menu), L"Open");
  // A category beyond the last gets exactly one separator.
  EXPECT_TRUE(menu.InsertItem(11, L"Close", 5, false));
  EXPECT_EQ(Describe(menu), L"Open|-|Close");
  // An earlier category is closed by its separator: the item goes before it, greyed.
  EXPECT_TRUE(menu.InsertItem(12, L"Save", 0, false));
  EXPECT_EQ(Describe(menu), L"Open|Save(3)|-|Close");
  // The last existing category appends at the end, enabled.
  EXPECT_TRUE(menu.InsertItem(13, L"Print", 1, false));
  EXPECT_EQ(Describe(menu), L"Open|Save(3)|-|Close|Print");
  EXPECT_EQ(GetMenuItemID(menu, 4), 13u);
}

TEST_F(WexMenuTest, CategoryZeroOfAMenuStartingWithASeparatorGoesFirst) {
  CWEXMenu menu;
  menu.Attach(Build({L"-", L"Tail"}));
  EXPECT_TRUE(menu.InsertItem(20, L"Head", 0, false));
  EXPECT_EQ(Describe(menu), L"Head(3)|-|Tail");
}

TEST_F(WexMenuTest, SubMenusAreNeverTakenForSeparators) {
  // A sub-menu of 8 items reports 8 in the high byte of its state, which holds the separator bit.
  HMENU sub = Build({L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8"});
  CWEXMenu menu;
  ASSERT_TRUE(menu.CreatePopupMenu());
  EXPECT_TRUE(menu.InsertItem(Id(sub), L"Modes", 0, true));
  ASSERT_NE(GetMenuState(menu, 0, MF_BYPOSITION) & MF_SEPARATOR, 0u);
  EXPECT_TRUE(menu.InsertItem(30, L"Start", 1, false));
  EXPECT_TRUE(menu.InsertItem(31, L"Stop", 0, false));
  EXPECT_EQ(Describe(menu), L">Modes|Stop(3)|-|Start");
  menu.CleanSeparator(nullptr);
  EXPECT_TRUE(menu.DeleteItem(31, false, nullptr, 0));
  EXPECT_EQ(Describe(menu), L">Modes|-|Start");
}

TEST_F(WexMenuTest, DuplicateIdsAnywhereInTheTreeAreRefused) {
  HMENU sub = Build({L"Deep"}, 40);
  CWEXMenu menu;
  ASSERT_TRUE(menu.CreatePopupMenu());
  ASSERT_TRUE(menu.InsertItem(Id(sub), L"Sub", 0, true));
  EXPECT_FALSE(menu.InsertItem(40, L"Again", 0, false));
  EXPECT_FALSE(menu.InsertItem(Id(sub), L"Sub twice", 0, true));
  EXPECT_EQ(Describe(menu), L">Sub");
  EXPECT_EQ(Describe(sub), L"Deep");
}

TEST_F(WexMenuTest, CommandStateStoreDisablesInsertedCommands) {
  HandlebookSetCommandState(50, L"Disabled");
  HandlebookSetCommandState(51, L"disabled");  // the comparison is exact
  CWEXMenu menu;
  ASSERT_TRUE(menu.CreatePopupMenu());
  EXPECT_TRUE(menu.InsertItem(50, L"A", 0, false));
  EXPECT_TRUE(menu.InsertItem(51, L"B", 0, false));
  EXPECT_EQ(Describe(menu), L"A(2)|B");
  EXPECT_TRUE(MenuReports().empty());

  // A store that fails is reported and the command stays enabled.
  HandlebookFailNext(HandlebookOp::GetValue, 1, E_OUTOFMEMORY);
  HandlebookSetCommandState(52, L"Disabled");
  EXPECT_TRUE(menu.InsertItem(52, L"C", 0, false));
  // A store without the expected interface is reported as a bad pointer and skipped.
  HandlebookSetStateStoreInterface(false);
  EXPECT_TRUE(menu.InsertItem(53, L"D", 0, false));
  // A missing store is simply skipped.
  HandlebookSetServiceAvailable(HANDLEBOOK_SERVICE_COMMAND_STATES, false);
  EXPECT_TRUE(menu.InsertItem(54, L"E", 0, false));
  EXPECT_EQ(Describe(menu), L"A(2)|B|C|D|E");
  EXPECT_EQ(MenuReports(), (std::vector<HRESULT>{E_OUTOFMEMORY, E_POINTER}));
}

TEST_F(WexMenuTest, DeletingByIdTidiesTheSeparatorsOfItsLevel) {
  HMENU sub = Build({L"-", L"X", L"-", L"Y"}, 200);
  CWEXMenu menu;
  menu.Attach(Build({L"A", L"-", L"B", L"-", L"C"}));
  AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), L"Sub");
  EXPECT_TRUE(menu.DeleteItem(101, false, nullptr, 0));
  EXPECT_EQ(Describe(menu), L"A|-|C|>Sub");
  // An item of a sub-menu is found there, and that level is tidied.
  EXPECT_TRUE(menu.DeleteItem(201, false, nullptr, 0));
  EXPECT_EQ(Describe(sub), L"X");
  EXPECT_FALSE(menu.DeleteItem(999, false, nullptr, 0));
  EXPECT_TRUE(menu.DeleteItem(Id(sub), false, nullptr, 0));
  EXPECT_FALSE(IsMenu(sub));
  EXPECT_TRUE(menu.DeleteItem(102, false, nullptr, 0));
  EXPECT_EQ(Describe(menu), L"A");
}

TEST_F(WexMenuTest, DeletingByNameIgnoresCaseAndTheFirstAmpersand) {
  HMENU modes = Build({L"Auto"}, 300);
  HMENU inner = Build({L"Fast"}, 310);
  AppendMenuW(modes, MF_POPUP, reinterpret_cast<UINT_PTR>(inner), L"Spe&ed");
  HMENU equipment = Build({L"Start"}, 320);
  CWEXMenu menu;
  menu.Attach(Build({L"A", L"-"}));
  AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(equipment), L"&Equipment");
  AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(modes), L"Modes");

  EXPECT_TRUE(menu.DeleteItem(0, true, L"equipment", 0));
  EXPECT_FALSE(IsMenu(equipment));
  EXPECT_EQ(Describe(menu), L"A|-|>Modes");
  // Found in a sub-menu: only that level changes.
  EXPECT_TRUE(menu.DeleteItem(0, true, L"SPEED", 0));
  EXPECT_FALSE(IsMenu(inner));
  EXPECT_EQ(Describe(modes), L"Auto");
  // Command items are never matched by name.
  EXPECT_FALSE(menu.DeleteItem(0, true, L"A", 0));
  EXPECT_FALSE(menu.DeleteItem(0, true, L"Nothing", 0));
  EXPECT_FALSE(menu.DeleteItem(0, true, nullptr, 0));
  EXPECT_EQ(Describe(menu), L"A|-|>Modes");
}

TEST_F(WexMenuTest, NamelessSubMenusBelowTheTopAreDroppedWhileSearching) {
  HMENU nameless = Build({L"x"}, 400);
  HMENU target = Build({L"y"}, 410);
  HMENU outer = CreatePopupMenu();
  AppendMenuW(outer, MF_POPUP, reinterpret_cast<UINT_PTR>(nameless), L"");
  AppendMenuW(outer, MF_POPUP, reinterpret_cast<UINT_PTR>(target), L"Target");
  CWEXMenu menu;
  ASSERT_TRUE(menu.CreatePopupMenu());
  AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(outer), L"Outer");
  EXPECT_TRUE(menu.DeleteItem(0, true, L"target", 0));
  EXPECT_FALSE(IsMenu(nameless));
  EXPECT_EQ(GetMenuItemCount(outer), 0);
}

TEST_F(WexMenuTest, FindItemSearchesSubMenusDepthFirst) {
  HMENU deep = Build({L"d0", L"d1"}, 500);
  HMENU mid = Build({L"m0"}, 510);
  AppendMenuW(mid, MF_POPUP, reinterpret_cast<UINT_PTR>(deep), L"Deep");
  CWEXMenu menu;
  menu.Attach(Build({L"t0", L"-"}, 520));
  AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(mid), L"Mid");
  int pos = 7;
  EXPECT_EQ(menu.FindItem(501, pos), deep);
  EXPECT_EQ(pos, 1);
  EXPECT_EQ(menu.FindItem(Id(deep), pos), mid);
  EXPECT_EQ(pos, 1);
  EXPECT_EQ(menu.FindItem(520, pos), menu.m_hMenu);
  EXPECT_EQ(pos, 0);
  // A separator's id 0 names no item.
  EXPECT_EQ(menu.FindItem(0, pos), nullptr);
  EXPECT_EQ(menu.FindItem(999, pos), nullptr);
}

TEST_F(WexMenuTest, CleanSeparatorRemovesLeadingTrailingAndDoubledOnes) {
  CWEXMenu menu;
  menu.Attach(Build({L"-", L"-", L"A", L"-", L"-", L"-", L"B", L"-"}));
  HMENU sub = Build({L"-", L"S", L"-"}, 600);
  AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), L"Sub");
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  menu.CleanSeparator(reinterpret_cast<HMENU>(0x1234));  // not a menu: this one
  EXPECT_EQ(Describe(menu), L"A|-|B|-|>Sub");
  EXPECT_EQ(Describe(sub), L"-|S|-");  // one level only
  menu.CleanSeparator(sub);
  EXPECT_EQ(Describe(sub), L"S");
}

TEST_F(WexMenuTest, ForceCatPushesAnItemDownWithSeparators) {
  CWEXMenu menu;
  menu.Attach(Build({L"A", L"B"}));
  menu.ForceCat(101, 3);
  EXPECT_EQ(Describe(menu), L"A|-|-|B");
  menu.ForceCat(100, 0);
  EXPECT_EQ(Describe(menu), L"A|-|-|B");
  HMENU sub = Build({L"S0", L"S1", L"S2"}, 700);
  AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), L"Sub");
  menu.ForceCat(701, 2);
  EXPECT_EQ(Describe(sub), L"S0|-|S1|S2");
  // Position 2 is not below category 1: nothing changes.
  menu.ForceCat(701, 1);
  EXPECT_EQ(Describe(sub), L"S0|-|S1|S2");
}

TEST_F(WexMenuTest, DefaultItemIsOwnerDrawnFromItsTextAndRestored) {
  CWEXMenu menu;
  menu.Attach(Build({L"&Open", L"Close"}));
  CheckMenuItem(menu, 101, MF_CHECKED);
  menu.SetDefaultItem(101);
  EXPECT_EQ(GetMenuDefaultItem(menu, FALSE, 0), 101u);
  MENUITEMINFOW mii{};
  mii.cbSize = sizeof(mii);
  mii.fMask = MIIM_FTYPE | MIIM_DATA | MIIM_STATE;
  ASSERT_TRUE(GetMenuItemInfoW(menu, 101, FALSE, &mii));
  EXPECT_TRUE(mii.fType & MFT_OWNERDRAW);
  EXPECT_TRUE(mii.fState & MFS_CHECKED);
  EXPECT_STREQ(reinterpret_cast<LPCWSTR>(mii.dwItemData), L"Close");
  EXPECT_EQ(Describe(menu), L"&Open|*Close(8)");

  // Moving the default gives the old one back its text and flags.
  menu.SetDefaultItem(100);
  EXPECT_EQ(Describe(menu), L"*&Open|Close(8)");
  ASSERT_TRUE(GetMenuItemInfoW(menu, 100, FALSE, &mii));
  EXPECT_STREQ(reinterpret_cast<LPCWSTR>(mii.dwItemData), L"&Open");
  menu.SetDefaultItem(0);
  EXPECT_EQ(Describe(menu), L"&Open|Close(8)");
  EXPECT_EQ(GetMenuDefaultItem(menu, FALSE, GMDI_USEDISABLED), static_cast<UINT>(-1));
  EXPECT_EQ(menu.m_nDefaultItem, 0u);

  // Sub-menus and unknown ids are left alone.
  HMENU sub = Build({L"x"}, 900);
  AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), L"Sub");
  menu.SetDefaultItem(Id(sub));
  menu.SetDefaultItem(4242);
  EXPECT_EQ(Describe(menu), L"&Open|Close(8)|>Sub");
  EXPECT_EQ(menu.m_nDefaultItem, 0u);
}

TEST_F(WexMenuTest, WrappingBorrowsTheHandleAndTakesOverTheDefaultItem) {
  HMENU h = Build({L"A", L"B"});
  SetMenuDefaultItem(h, 101, FALSE);
  {
    CWEXMenu wrapper(h, nullptr);
    EXPECT_EQ(wrapper.m_hMenu, h);
    EXPECT_EQ(wrapper.m_nDefaultItem, 101u);
    EXPECT_EQ(wrapper.m_strDefaultText, L"B");
  }
  EXPECT_TRUE(IsMenu(h));
  {
    // A menu without a default item gives none, not the platform's -1.
    HMENU plain = Build({L"P"});
    CWEXMenu wrapper(plain, nullptr);
    EXPECT_EQ(wrapper.m_nDefaultItem, 0u);
    wrapper.LockHandleOnDestroy(false);
  }
  {
    CWEXMenu owner(h, nullptr);
    owner.LockHandleOnDestroy(false);
  }
  EXPECT_FALSE(IsMenu(h));
  CWEXMenu invalid(reinterpret_cast<HMENU>(0x7777), nullptr);
  EXPECT_EQ(invalid.m_hMenu, nullptr);
  EXPECT_STREQ(invalid.GetRuntimeClass()->m_lpszClassName, "CWEXMenu");
  EXPECT_TRUE(invalid.IsKindOf(RUNTIME_CLASS(CMenu)));
}

TEST_F(WexMenuTest, ABorrowedMenuOutlivingItsWrapperKeepsAPlainDefaultItem) {
  HMENU h = Build({L"Run", L"Halt"});
  {
    CWEXMenu wrapper(h, nullptr);
    wrapper.SetDefaultItem(100);
  }
  // The wrapper's text is gone: the item may no longer point to it.
  EXPECT_EQ(Describe(h), L"Run|Halt");
  DestroyMenu(h);
}

TEST_F(WexMenuTest, CopyRebuildsTheWholeTreeWithItsOwnDefaultItem) {
  const std::wstring longText(300, L'w');
  HMENU inner = Build({L"I0"}, 1000);
  HMENU sub = Build({L"S0", L"-"}, 1010);
  AppendMenuW(sub, MF_POPUP | MF_GRAYED, reinterpret_cast<UINT_PTR>(inner), L"Inner");
  auto* source = new CWEXMenu;
  source->Attach(Build({L"Go", L"Stop"}, 1020));
  AppendMenuW(*source, MF_STRING | MF_CHECKED, 1022, longText.c_str());
  AppendMenuW(*source, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), L"&Sub");
  EnableMenuItem(*source, 1021, MF_GRAYED);
  source->SetDefaultItem(1020);

  CTypedPtrArray<CPtrArray, CWEXMenu*> subMenus;
  CWEXMenu copy;
  ASSERT_TRUE(copy.CopyMenu(*source, subMenus));
  delete source;  // destroys the source tree

  ASSERT_EQ(subMenus.GetSize(), 2);
  EXPECT_EQ(Describe(copy), L"*Go|Stop(1)|" + std::wstring(249, L'w') + L"(8)|>&Sub");
  HMENU copiedSub = GetSubMenu(copy, 3);
  EXPECT_EQ(subMenus[1]->m_hMenu, copiedSub);
  EXPECT_EQ(Describe(copiedSub), L"S0|-|>Inner");
  EXPECT_EQ(GetMenuState(copiedSub, 2, MF_BYPOSITION), static_cast<UINT>(MF_POPUP | MF_GRAYED | (1 << 8)));
  EXPECT_EQ(subMenus[0]->m_hMenu, GetSubMenu(copiedSub, 2));
  EXPECT_EQ(Describe(GetSubMenu(copiedSub, 2)), L"I0");

  // The default item of the copy draws from the copy's own text.
  EXPECT_EQ(copy.m_nDefaultItem, 1020u);
  MENUITEMINFOW mii{};
  mii.cbSize = sizeof(mii);
  mii.fMask = MIIM_DATA;
  ASSERT_TRUE(GetMenuItemInfoW(copy, 1020, FALSE, &mii));
  EXPECT_EQ(mii.dwItemData, reinterpret_cast<ULONG_PTR>(copy.m_strDefaultText.GetString()));
  EXPECT_EQ(copy.m_strDefaultText, L"Go");
  EXPECT_EQ(GetMenuDefaultItem(copy, FALSE, 0), 1020u);

  // The copy's sub-menus live as long as the copy, whenever the wrappers go.
  for (int i = 0; i < subMenus.GetSize(); ++i) delete subMenus[i];
  EXPECT_TRUE(IsMenu(copiedSub));
  EXPECT_EQ(GetSubMenu(copy, 3), copiedSub);

  // Copying the own menu keeps the source alive long enough to read it.
  CTypedPtrArray<CPtrArray, CWEXMenu*> again;
  EXPECT_TRUE(copy.CopyMenu(copy, again));
  EXPECT_FALSE(IsMenu(copiedSub));  // went with the replaced menu
  EXPECT_EQ(Describe(copy), L"*Go|Stop(1)|" + std::wstring(249, L'w') + L"(8)|>&Sub");
  EXPECT_EQ(Describe(GetSubMenu(copy, 3)), L"S0|-|>Inner");
  EXPECT_EQ(copy.m_strDefaultText, L"Go");
  for (int i = 0; i < again.GetSize(); ++i) delete again[i];
  EXPECT_TRUE(IsMenu(GetSubMenu(copy, 3)));
  EXPECT_FALSE(copy.CopyMenu(reinterpret_cast<HMENU>(0x999), again));
  EXPECT_TRUE(IsMenu(copy));
}

TEST_F(WexMenuTest, LoadingTakesOneSubMenuOutOfAResource) {
  CWEXMenu whole;
  ASSERT_TRUE(whole.LoadWEXMenu(2211, 0xFFFFFFFF));
  EXPECT_EQ(Describe(whole), L">&Tree|>&Edit|&About");

  CWEXMenu edit;
  ASSERT_TRUE(edit.LoadWEXMenu(2211, 1));
  EXPECT_EQ(Describe(edit), L"Cu&t|&Copy|&Paste(1)");
  HMENU hEdit = edit.m_hMenu;
  // Reloading replaces the owned menu.
  ASSERT_TRUE(edit.LoadWEXMenu(2211, 0));
  EXPECT_FALSE(IsMenu(hEdit));
  EXPECT_EQ(Describe(edit), L"&Refresh|-|&Go to item...");

  // A position that is no sub-menu keeps the whole menu; an unknown resource fails.
  CWEXMenu about;
  EXPECT_TRUE(about.LoadWEXMenu(2211, 2));
  EXPECT_EQ(GetMenuItemCount(about), 3);
  CWEXMenu none;
  EXPECT_FALSE(none.LoadWEXMenu(4711, 0));
  EXPECT_EQ(none.m_hMenu, nullptr);

  // A borrowed handle is let go, not destroyed.
  HMENU borrowed = CreatePopupMenu();
  CWEXMenu wrapper(borrowed, nullptr);
  ASSERT_TRUE(wrapper.LoadWEXMenu(2211, 1));
  EXPECT_TRUE(IsMenu(borrowed));
  DestroyMenu(borrowed);
  EXPECT_TRUE(MenuReports().empty());
}

// Exposes the sub-menu walk and counts the accelerator hook's visits.
class WalkingMenu : public CWEXMenu {
 public:
  using CWEXMenu::GetAllSubMenu;
};

TEST_F(WexMenuTest, SubMenusAreWalkedDepthFirstAndWrappedOnRequest) {
  HMENU a = Build({L"a"}, 1100);
  HMENU a1 = Build({L"a1"}, 1110);
  AppendMenuW(a, MF_POPUP, reinterpret_cast<UINT_PTR>(a1), L"A1");
  HMENU b = Build({L"b"}, 1120);
  WalkingMenu menu;
  ASSERT_TRUE(menu.CreatePopupMenu());
  AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(a), L"A");
  AppendMenuW(menu, MF_STRING, 1130, L"x");
  AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(b), L"B");
  CTypedPtrArray<CPtrArray, HMENU> all;
  menu.GetAllSubMenu(all);
  ASSERT_EQ(all.GetSize(), 3);
  EXPECT_EQ(all[0], a);
  EXPECT_EQ(all[1], a1);
  EXPECT_EQ(all[2], b);

  CWEXMenu* wrapper = menu.WEXGetSubMenu(2);
  ASSERT_NE(wrapper, nullptr);
  EXPECT_EQ(wrapper->m_hMenu, b);
  delete wrapper;
  EXPECT_TRUE(IsMenu(b));
  EXPECT_EQ(menu.WEXGetSubMenu(1), nullptr);
  EXPECT_EQ(menu.WEXGetSubMenu(9), nullptr);
  menu.SetAccel();  // this class's hook changes nothing
  EXPECT_EQ(Describe(menu), L">A|x|>B");
}

TEST_F(WexMenuTest, AnObjectWithoutAMenuGivesNeutralResults) {
  CWEXMenu menu;
  int pos = 3;
  EXPECT_FALSE(menu.InsertItem(1, L"x", 0, false));
  EXPECT_FALSE(menu.DeleteItem(1, false, nullptr, 0));
  EXPECT_FALSE(menu.DeleteItem(0, true, L"x", 0));
  EXPECT_EQ(menu.FindItem(1, pos), nullptr);
  EXPECT_EQ(menu.WEXGetSubMenu(0), nullptr);
  menu.CleanSeparator(nullptr);
  menu.ForceCat(1, 2);
  menu.SetDefaultItem(5);
  menu.SetAccel();
  EXPECT_EQ(menu.m_nDefaultItem, 0u);
  // A destroyed handle behaves the same.
  CWEXMenu dead;
  dead.Attach(CreatePopupMenu());
  DestroyMenu(dead.m_hMenu);
  EXPECT_FALSE(dead.InsertItem(1, L"x", 0, false));
  EXPECT_EQ(dead.FindItem(1, pos), nullptr);
  dead.Detach();
  EXPECT_TRUE(MenuReports().empty());
}

}  // namespace
