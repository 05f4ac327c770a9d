// Internal state of menus, shared by the menu, popup-loop and accelerator
// sources. The menu table is guarded by the window manager's mutex; it is
// never held while a message is sent.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "wm_internal.h"

namespace standin {

struct MenuItem {
  UINT type_ = MFT_STRING;  // MFT_* bits
  UINT state_ = 0;          // MFS_* bits (MF_GRAYED and MF_DISABLED kept apart)
  UINT id_ = 0;
  HMENU submenu_ = nullptr;
  std::wstring text_;
  ULONG_PTR data_ = 0;
  HBITMAP bitmap_ = nullptr;
  HBITMAP checked_ = nullptr;
  HBITMAP unchecked_ = nullptr;
  RECT rect_{};  // place in the popup window's client area while shown

  bool separator() const { return (type_ & MFT_SEPARATOR) != 0; }
  bool disabled() const { return (state_ & (MF_GRAYED | MF_DISABLED)) != 0; }
};

struct Menu {
  HMENU handle_ = nullptr;
  bool popup_ = false;
  std::vector<MenuItem> items_;
  DWORD style_ = 0;
  UINT cy_max_ = 0;
  HBRUSH background_ = nullptr;
  DWORD help_id_ = 0;
  ULONG_PTR menu_data_ = 0;
};

// Lock held for all of these.
Menu* menu_from_handle(HMENU menu);
// Looks up a menu and sets ERROR_INVALID_MENU_HANDLE when it is not one.
Menu* checked_menu(HMENU menu);
// Finds an item by position or (MF_BYCOMMAND) by command, searching submenus
// depth first. Gives the menu that holds it and its index there.
bool find_item(Menu* menu, UINT item, UINT flags, Menu** holder, int* index);
// The chain of menus from `root` down to the one that holds command `id`:
// (menu, position of the popup item in its parent) pairs, root first.
bool path_to_command(Menu* root, UINT id, std::vector<std::pair<Menu*, int>>* path, int* index);

}  // namespace standin
