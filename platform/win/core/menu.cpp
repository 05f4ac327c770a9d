// Menus as data: handles, items by position or command, strings, states,
// item information, default items, menu information, the menu bar of a window
// and menus built from MENU resource templates.
#include <cstddef>
#include <cwctype>

#include "menu_internal.h"

namespace standin {
namespace {

struct MenuTable {
  std::map<HMENU, std::unique_ptr<Menu>> menus_;
  uintptr_t next_handle_ = 0x400000;
};

MenuTable& table() {
  static MenuTable* t = new MenuTable;
  return *t;
}

HMENU new_menu(bool popup) {
  Lock lock(wm_mutex());
  MenuTable& t = table();
  auto m = std::make_unique<Menu>();
  m->handle_ = reinterpret_cast<HMENU>(t.next_handle_);
  t.next_handle_ += 4;
  m->popup_ = popup;
  HMENU h = m->handle_;
  t.menus_[h] = std::move(m);
  return h;
}

void destroy_recursive(HMENU handle) {
  auto& menus = table().menus_;
  auto it = menus.find(handle);
  if (it == menus.end()) return;
  std::unique_ptr<Menu> m = std::move(it->second);
  menus.erase(it);
  for (MenuItem& item : m->items_)
    if (item.submenu_) destroy_recursive(item.submenu_);
}

// Fills an item from the legacy (flags, id, content) triple of AppendMenuW,
// InsertMenuW and ModifyMenuW.
bool item_from_flags(UINT flags, UINT_PTR id, LPCWSTR content, MenuItem* item) {
  if (flags & MF_POPUP) {
    HMENU sub = reinterpret_cast<HMENU>(id);
    if (!menu_from_handle(sub)) {
      SetLastError(ERROR_INVALID_MENU_HANDLE);
      return false;
    }
    menu_from_handle(sub)->popup_ = true;
    item->submenu_ = sub;
    item->id_ = static_cast<UINT>(id);
  } else {
    item->submenu_ = nullptr;
    item->id_ = static_cast<UINT>(id);
  }
  item->type_ = flags & (MFT_MENUBARBREAK | MFT_MENUBREAK | MFT_RIGHTJUSTIFY | MFT_RIGHTORDER);
  item->state_ = (item->state_ & MFS_DEFAULT) | (flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE));
  item->text_.clear();
  item->bitmap_ = nullptr;
  if (flags & MF_SEPARATOR) {
    item->type_ |= MFT_SEPARATOR;
    item->id_ = (flags & MF_POPUP) ? item->id_ : 0;
  } else if (flags & MF_OWNERDRAW) {
    item->type_ |= MFT_OWNERDRAW;
    item->data_ = reinterpret_cast<ULONG_PTR>(content);
  } else if (flags & MF_BITMAP) {
    item->type_ |= MFT_BITMAP;
    item->bitmap_ = reinterpret_cast<HBITMAP>(const_cast<wchar_t*>(content));
  } else if (content) {
    item->text_ = content;
  } else {
    // A string item without text is drawn as a separator by the real system.
    item->type_ |= MFT_SEPARATOR;
  }
  return true;
}

bool validate_info(LPCMENUITEMINFOW mii) {
  if (!mii || mii->cbSize < offsetof(MENUITEMINFOW, hbmpItem)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return true;
}

bool apply_info(const MENUITEMINFOW* mii, MenuItem* item) {
  UINT mask = mii->fMask;
  if (mask & MIIM_SUBMENU) {
    if (mii->hSubMenu && !menu_from_handle(mii->hSubMenu)) {
      SetLastError(ERROR_INVALID_MENU_HANDLE);
      return false;
    }
    item->submenu_ = mii->hSubMenu;
    if (Menu* sub = menu_from_handle(mii->hSubMenu)) sub->popup_ = true;
  }
  if (mask & MIIM_TYPE) {
    item->type_ = mii->fType;
    item->text_.clear();
    item->bitmap_ = nullptr;
    if (mii->fType & MFT_BITMAP)
      item->bitmap_ = reinterpret_cast<HBITMAP>(mii->dwTypeData);
    else if (!(mii->fType & (MFT_SEPARATOR | MFT_OWNERDRAW)) && mii->dwTypeData)
      item->text_ = mii->dwTypeData;
  }
  // The type alone cannot make a bitmap of an item: its bitmap comes with
  // MIIM_BITMAP, or with MIIM_TYPE as before.
  if ((mask & MIIM_FTYPE) && !(mask & MIIM_TYPE) && (mii->fType & MFT_BITMAP) &&
      !(item->type_ & MFT_BITMAP)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (mask & MIIM_FTYPE) item->type_ = (item->type_ & MFT_BITMAP) | (mii->fType & ~MFT_BITMAP);
  if (mask & MIIM_STRING) item->text_ = mii->dwTypeData ? mii->dwTypeData : L"";
  if (mask & MIIM_BITMAP) item->bitmap_ = mii->hbmpItem;
  if (mask & MIIM_STATE) item->state_ = mii->fState;
  if (mask & MIIM_ID) item->id_ = mii->wID;
  if (mask & MIIM_DATA) item->data_ = mii->dwItemData;
  if (mask & MIIM_CHECKMARKS) {
    item->checked_ = mii->hbmpChecked;
    item->unchecked_ = mii->hbmpUnchecked;
  }
  return true;
}

// Copies `text` into a caller's buffer of `cch` characters, always
// terminated; returns the characters copied.
UINT copy_text(const std::wstring& text, LPWSTR buffer, UINT cch) {
  if (!buffer || cch == 0) return 0;
  UINT n = std::min<UINT>(static_cast<UINT>(text.size()), cch - 1);
  std::copy(text.begin(), text.begin() + n, buffer);
  buffer[n] = 0;
  return n;
}

UINT legacy_state(const MenuItem& item) {
  UINT s = (item.type_ & ~MFT_RADIOCHECK) | item.state_;
  if (item.submenu_) {
    Menu* sub = menu_from_handle(item.submenu_);
    s = (s & 0xFF) | MF_POPUP | ((sub ? static_cast<UINT>(sub->items_.size()) : 0) << 8);
  }
  return s;
}

// Reads a MENU template level: items until one carries MF_END.
const BYTE* parse_level(const BYTE* p, const BYTE* end, HMENU into, bool* ok) {
  auto word = [&](WORD* out) {
    if (p + 2 > end) return false;
    std::memcpy(out, p, 2);
    p += 2;
    return true;
  };
  for (;;) {
    WORD flags = 0, id = 0;
    if (!word(&flags)) break;
    bool popup = flags & MF_POPUP;
    if (!popup && !word(&id)) break;
    std::wstring text;
    WORD ch;
    bool terminated = false;
    while (word(&ch)) {
      if (ch == 0) {
        terminated = true;
        break;
      }
      text.push_back(static_cast<wchar_t>(ch));
    }
    if (!terminated) break;
    UINT item_flags = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_MENUBARBREAK | MF_MENUBREAK |
                               MF_HELP | MF_OWNERDRAW);
    if (popup) {
      HMENU sub = CreatePopupMenu();
      p = parse_level(p, end, sub, ok);
      if (!*ok) {
        DestroyMenu(sub);
        return p;
      }
      AppendMenuW(into, item_flags | MF_POPUP, reinterpret_cast<UINT_PTR>(sub), text.c_str());
    } else if (text.empty() && id == 0 && !(flags & (MF_OWNERDRAW | MF_BITMAP))) {
      AppendMenuW(into, MF_SEPARATOR, 0, nullptr);
    } else if (flags & MF_OWNERDRAW) {
      AppendMenuW(into, item_flags, id, nullptr);
    } else {
      AppendMenuW(into, item_flags, id, text.c_str());
    }
    if (flags & MF_END) return p;
  }
  *ok = false;
  return p;
}

}  // namespace

Menu* menu_from_handle(HMENU menu) {
  auto& menus = table().menus_;
  auto it = menus.find(menu);
  return it == menus.end() ? nullptr : it->second.get();
}

Menu* checked_menu(HMENU menu) {
  Menu* m = menu_from_handle(menu);
  if (!m) SetLastError(ERROR_INVALID_MENU_HANDLE);
  return m;
}

bool find_item(Menu* menu, UINT item, UINT flags, Menu** holder, int* index) {
  if (flags & MF_BYPOSITION) {
    if (item >= menu->items_.size()) return false;
    *holder = menu;
    *index = static_cast<int>(item);
    return true;
  }
  for (size_t i = 0; i < menu->items_.size(); ++i) {
    MenuItem& it = menu->items_[i];
    if (it.submenu_) {
      if (Menu* sub = menu_from_handle(it.submenu_))
        if (find_item(sub, item, flags, holder, index)) return true;
      if (it.id_ == item) {
        *holder = menu;
        *index = static_cast<int>(i);
        return true;
      }
    } else if (it.id_ == item && !it.separator()) {
      *holder = menu;
      *index = static_cast<int>(i);
      return true;
    }
  }
  return false;
}

bool path_to_command(Menu* root, UINT id, std::vector<std::pair<Menu*, int>>* path, int* index) {
  for (size_t i = 0; i < root->items_.size(); ++i) {
    MenuItem& it = root->items_[i];
    if (it.submenu_) {
      Menu* sub = menu_from_handle(it.submenu_);
      if (!sub) continue;
      path->push_back({sub, static_cast<int>(i)});
      if (path_to_command(sub, id, path, index)) return true;
      path->pop_back();
    } else if (it.id_ == id && !it.separator()) {
      *index = static_cast<int>(i);
      return true;
    }
  }
  return false;
}

void destroy_menu_of_window(HMENU menu) {
  destroy_recursive(menu);
}

HMENU window_menu(HWND hwnd) {
  Lock lock(wm_mutex());
  Window* w = checked_window(hwnd);
  return w && !(w->style_ & WS_CHILD) ? w->menu_ : nullptr;
}

bool set_window_menu(HWND hwnd, HMENU menu) {
  Lock lock(wm_mutex());
  Window* w = checked_window(hwnd);
  if (!w || (w->style_ & WS_CHILD)) return false;
  if (menu && !checked_menu(menu)) return false;
  w->menu_ = menu;
  return true;
}

}  // namespace standin

using namespace standin;

extern "C" {

HMENU WINAPI CreateMenu(void) {
  return new_menu(false);
}

HMENU WINAPI CreatePopupMenu(void) {
  return new_menu(true);
}

BOOL WINAPI DestroyMenu(HMENU menu) {
  Lock lock(wm_mutex());
  if (!checked_menu(menu)) return FALSE;
  destroy_recursive(menu);
  return TRUE;
}

BOOL WINAPI IsMenu(HMENU menu) {
  Lock lock(wm_mutex());
  return menu_from_handle(menu) != nullptr;
}

HMENU WINAPI GetMenu(HWND hwnd) {
  return window_menu(hwnd);
}

BOOL WINAPI SetMenu(HWND hwnd, HMENU menu) {
  bool had_bar = window_menu(hwnd) != nullptr;
  if (!set_window_menu(hwnd, menu)) return FALSE;
  // A bar that comes or goes takes or gives back a row of the non-client area.
  if (had_bar != (menu != nullptr))
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  DrawMenuBar(hwnd);
  return TRUE;
}

BOOL WINAPI DrawMenuBar(HWND hwnd) {
  Lock lock(wm_mutex());
  Window* w = checked_window(hwnd);
  if (!w) return FALSE;
  // The bar lives in the non-client area: it is drawn with the window's next paint.
  invalidate_frame(w);
  return TRUE;
}

HMENU WINAPI GetSystemMenu(HWND hwnd, BOOL) {
  if (!IsWindow(hwnd)) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return nullptr;
}

BOOL WINAPI AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, LPCWSTR item) {
  return InsertMenuW(menu, static_cast<UINT>(-1), flags | MF_BYPOSITION, id, item);
}

BOOL WINAPI InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCWSTR content) {
  Lock lock(wm_mutex());
  Menu* m = checked_menu(menu);
  if (!m) return FALSE;
  MenuItem item;
  if (!item_from_flags(flags, id, content, &item)) return FALSE;
  if ((flags & MF_POPUP) && item.submenu_ == menu) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Menu* holder = m;
  int index = static_cast<int>(m->items_.size());
  if (flags & MF_BYPOSITION) {
    if (position < m->items_.size()) index = static_cast<int>(position);
  } else if (!find_item(m, position, flags, &holder, &index)) {
    // By command: an unknown command appends, as the real system does.
    holder = m;
    index = static_cast<int>(m->items_.size());
  }
  holder->items_.insert(holder->items_.begin() + index, std::move(item));
  return TRUE;
}

BOOL WINAPI InsertMenuItemW(HMENU menu, UINT at, BOOL by_position, LPCMENUITEMINFOW mii) {
  Lock lock(wm_mutex());
  Menu* m = checked_menu(menu);
  if (!m || !validate_info(mii)) return FALSE;
  MenuItem item;
  if (!apply_info(mii, &item)) return FALSE;
  Menu* holder = m;
  int index = static_cast<int>(m->items_.size());
  if (by_position) {
    if (at < m->items_.size()) index = static_cast<int>(at);
  } else if (!find_item(m, at, MF_BYCOMMAND, &holder, &index)) {
    holder = m;
    index = static_cast<int>(m->items_.size());
  }
  holder->items_.insert(holder->items_.begin() + index, std::move(item));
  return TRUE;
}

BOOL WINAPI ModifyMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCWSTR content) {
  Lock lock(wm_mutex());
  Menu* m = checked_menu(menu);
  if (!m) return FALSE;
  Menu* holder;
  int index;
  if (!find_item(m, position, flags, &holder, &index)) {
    SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
    return FALSE;
  }
  MenuItem item = holder->items_[index];
  HMENU old_sub = item.submenu_;
  if (!item_from_flags(flags, id, content, &item)) return FALSE;
  // A popup replaced by something else takes its old submenu with it.
  if (old_sub && old_sub != item.submenu_) destroy_recursive(old_sub);
  holder->items_[index] = std::move(item);
  return TRUE;
}

BOOL WINAPI RemoveMenu(HMENU menu, UINT position, UINT flags) {
  Lock lock(wm_mutex());
  Menu* m = checked_menu(menu);
  if (!m) return FALSE;
  Menu* holder;
  int index;
  if (!find_item(m, position, flags, &holder, &index)) {
    SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
    return FALSE;
  }
  holder->items_.erase(holder->items_.begin() + index);
  return TRUE;
}

BOOL WINAPI DeleteMenu(HMENU menu, UINT position, UINT flags) {
  Lock lock(wm_mutex());
  Menu* m = checked_menu(menu);
  if (!m) return FALSE;
  Menu* holder;
  int index;
  if (!find_item(m, position, flags, &holder, &index)) {
    SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
    return FALSE;
  }
  HMENU sub = holder->items_[index].submenu_;
  holder->items_.erase(holder->items_.begin() + index);
  if (sub) destroy_recursive(sub);
  return TRUE;
}

int WINAPI GetMenuItemCount(HMENU menu) {
  Lock lock(wm_mutex());
  Menu* m = checked_menu(menu);
  return m ? static_cast<int>(m->items_.size()) : -1;
}

UINT WINAPI GetMenuItemID(HMENU menu, int pos) {
  Lock lock(wm_mutex());
  Menu* m = checked_menu(menu);
  if (!m || pos < 0 || static_cast<size_t>(pos) >= m->items_.size()) return static_cast<UINT>(-1);
  const MenuItem& it = m->items_[pos];
  return it.submenu_ ? static_cast<UINT>(-1) : it.id_;
}

HMENU WINAPI GetSubMenu(HMENU menu, int pos) {
  Lock lock(wm_mutex());
  Menu* m = checked_menu(menu);
  if (!m || pos < 0 || static_cast<size_t>(pos) >= m->items_.size()) return nullptr;
  return m->items_[pos].submenu_;
}

int WINAPI GetMenuStringW(HMENU menu, UINT item, LPWSTR buffer, int cch, UINT flags) {
  Lock lock(wm_mutex());
  Menu* m = checked_menu(menu);
  Menu* holder;
  int index;
  if (!m || !find_item(m, item, flags, &holder, &index)) return 0;
  const MenuItem& it = holder->items_[index];
  if (!buffer) return static_cast<int>(it.text_.size());
  return static_cast<int>(copy_text(it.text_, buffer, cch > 0 ? static_cast<UINT>(cch) : 0));
}

UINT WINAPI GetMenuState(HMENU menu, UINT item, UINT flags) {
  Lock lock(wm_mutex());
  Menu* m = checked_menu(menu);
  Menu* holder;
  int index;
  if (!m || !find_item(m, item, flags, &holder, &index)) return static_cast<UINT>(-1);
  return legacy_state(holder->items_[index]);
}

BOOL WINAPI EnableMenuItem(HMENU menu, UINT item, UINT enable) {
  Lock lock(wm_mutex());
  Menu* m = checked_menu(menu);
  Menu* holder;
  int index;
  if (!m || !find_item(m, item, enable, &holder, &index)) return -1;
  MenuItem& it = holder->items_[index];
  UINT old = it.state_ & (MF_GRAYED | MF_DISABLED);
  it.state_ = (it.state_ & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
  return static_cast<BOOL>(old);
}

DWORD WINAPI CheckMenuItem(HMENU menu, UINT item, UINT check) {
  Lock lock(wm_mutex());
  Menu* m = checked_menu(menu);
  Menu* holder;
  int index;
  if (!m || !find_item(m, item, check, &holder, &index)) return static_cast<DWORD>(-1);
  MenuItem& it = holder->items_[index];
  DWORD old = it.state_ & MF_CHECKED;
  it.state_ = (it.state_ & ~MF_CHECKED) | (check & MF_CHECKED);
  return old;
}

BOOL WINAPI CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags) {
  Lock lock(wm_mutex());
  Menu* m = checked_menu(menu);
  if (!m) return FALSE;
  Menu* holder;
  int lo, hi, on;
  if (!find_item(m, first, flags, &holder, &lo)) return FALSE;
  Menu* h2;
  if (!find_item(m, last, flags, &h2, &hi) || h2 != holder) return FALSE;
  Menu* h3;
  if (!find_item(m, check, flags, &h3, &on) || h3 != holder) return FALSE;
  if (lo > hi) std::swap(lo, hi);
  if (on < lo || on > hi) return FALSE;
  for (int i = lo; i <= hi; ++i) {
    MenuItem& it = holder->items_[i];
    if (it.separator()) continue;
    if (i == on) {
      it.state_ |= MF_CHECKED;
      it.type_ |= MFT_RADIOCHECK;
    } else {
      it.state_ &= ~MF_CHECKED;
    }
  }
  return TRUE;
}

BOOL WINAPI HiliteMenuItem(HWND hwnd, HMENU menu, UINT item, UINT hilite) {
  Lock lock(wm_mutex());
  if (!checked_window(hwnd)) return FALSE;
  Menu* m = checked_menu(menu);
  Menu* holder;
  int index;
  if (!m || !find_item(m, item, hilite, &holder, &index)) return FALSE;
  MenuItem& it = holder->items_[index];
  it.state_ = (it.state_ & ~MF_HILITE) | (hilite & MF_HILITE);
  return TRUE;
}

BOOL WINAPI GetMenuItemInfoW(HMENU menu, UINT item, BOOL by_position, LPMENUITEMINFOW mii) {
  Lock lock(wm_mutex());
  Menu* m = checked_menu(menu);
  if (!m || !validate_info(mii)) return FALSE;
  Menu* holder;
  int index;
  if (!find_item(m, item, by_position ? MF_BYPOSITION : MF_BYCOMMAND, &holder, &index)) {
    SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
    return FALSE;
  }
  const MenuItem& it = holder->items_[index];
  UINT mask = mii->fMask;
  if (mask & (MIIM_TYPE | MIIM_FTYPE)) mii->fType = it.type_;
  if (mask & MIIM_TYPE) {
    if (it.type_ & MFT_BITMAP) {
      mii->dwTypeData = reinterpret_cast<LPWSTR>(it.bitmap_);
      mii->cch = 0;
    } else if (it.type_ & (MFT_SEPARATOR | MFT_OWNERDRAW)) {
      mii->cch = 0;
    }
  }
  bool wants_text = (mask & MIIM_STRING) ||
                    ((mask & MIIM_TYPE) && !(it.type_ & (MFT_BITMAP | MFT_SEPARATOR | MFT_OWNERDRAW)));
  if (wants_text) {
    if (!mii->dwTypeData || mii->cch == 0)
      mii->cch = static_cast<UINT>(it.text_.size());
    else
      mii->cch = copy_text(it.text_, mii->dwTypeData, mii->cch);
  }
  if (mask & MIIM_BITMAP) mii->hbmpItem = it.bitmap_;
  if (mask & MIIM_STATE) mii->fState = it.state_;
  if (mask & MIIM_ID) mii->wID = it.id_;
  if (mask & MIIM_SUBMENU) mii->hSubMenu = it.submenu_;
  if (mask & MIIM_DATA) mii->dwItemData = it.data_;
  if (mask & MIIM_CHECKMARKS) {
    mii->hbmpChecked = it.checked_;
    mii->hbmpUnchecked = it.unchecked_;
  }
  return TRUE;
}

BOOL WINAPI SetMenuItemInfoW(HMENU menu, UINT item, BOOL by_position, LPCMENUITEMINFOW mii) {
  Lock lock(wm_mutex());
  Menu* m = checked_menu(menu);
  if (!m || !validate_info(mii)) return FALSE;
  Menu* holder;
  int index;
  if (!find_item(m, item, by_position ? MF_BYPOSITION : MF_BYCOMMAND, &holder, &index)) {
    SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
    return FALSE;
  }
  MenuItem copy = holder->items_[index];
  if (!apply_info(mii, &copy)) return FALSE;
  holder->items_[index] = std::move(copy);
  return TRUE;
}

BOOL WINAPI SetMenuDefaultItem(HMENU menu, UINT item, UINT by_position) {
  Lock lock(wm_mutex());
  Menu* m = checked_menu(menu);
  if (!m) return FALSE;
  int target = -1;
  if (item != static_cast<UINT>(-1)) {
    for (size_t i = 0; i < m->items_.size(); ++i)
      if (by_position ? i == item : (m->items_[i].id_ == item && !m->items_[i].separator()))
        target = static_cast<int>(i);
    if (target < 0) return FALSE;
  }
  for (size_t i = 0; i < m->items_.size(); ++i) {
    if (static_cast<int>(i) == target)
      m->items_[i].state_ |= MFS_DEFAULT;
    else
      m->items_[i].state_ &= ~MFS_DEFAULT;
  }
  return TRUE;
}

UINT WINAPI GetMenuDefaultItem(HMENU menu, UINT by_position, UINT flags) {
  Lock lock(wm_mutex());
  Menu* m = checked_menu(menu);
  if (!m) return static_cast<UINT>(-1);
  for (size_t i = 0; i < m->items_.size(); ++i) {
    const MenuItem& it = m->items_[i];
    if (!(it.state_ & MFS_DEFAULT)) continue;
    if (it.disabled() && !(flags & GMDI_USEDISABLED)) return static_cast<UINT>(-1);
    if (it.submenu_ && (flags & GMDI_GOINTOPOPUPS)) {
      lock.unlock();
      UINT inner = GetMenuDefaultItem(it.submenu_, by_position, flags);
      if (inner != static_cast<UINT>(-1)) return inner;
    }
    return by_position ? static_cast<UINT>(i) : it.id_;
  }
  return static_cast<UINT>(-1);
}

BOOL WINAPI GetMenuInfo(HMENU menu, LPMENUINFO mi) {
  Lock lock(wm_mutex());
  Menu* m = checked_menu(menu);
  if (!m) return FALSE;
  if (!mi || mi->cbSize != sizeof(MENUINFO)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (mi->fMask & MIM_STYLE) mi->dwStyle = m->style_;
  if (mi->fMask & MIM_MAXHEIGHT) mi->cyMax = m->cy_max_;
  if (mi->fMask & MIM_BACKGROUND) mi->hbrBack = m->background_;
  if (mi->fMask & MIM_HELPID) mi->dwContextHelpID = m->help_id_;
  if (mi->fMask & MIM_MENUDATA) mi->dwMenuData = m->menu_data_;
  return TRUE;
}

BOOL WINAPI SetMenuInfo(HMENU menu, LPCMENUINFO mi) {
  Lock lock(wm_mutex());
  Menu* m = checked_menu(menu);
  if (!m) return FALSE;
  if (!mi || mi->cbSize != sizeof(MENUINFO)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (mi->fMask & MIM_STYLE) m->style_ = mi->dwStyle;
  if (mi->fMask & MIM_MAXHEIGHT) m->cy_max_ = mi->cyMax;
  if (mi->fMask & MIM_BACKGROUND) m->background_ = mi->hbrBack;
  if (mi->fMask & MIM_HELPID) m->help_id_ = mi->dwContextHelpID;
  if (mi->fMask & MIM_MENUDATA) m->menu_data_ = mi->dwMenuData;
  if (mi->fMask & MIM_APPLYTOSUBMENUS) {
    std::vector<HMENU> subs;
    for (const MenuItem& it : m->items_)
      if (it.submenu_) subs.push_back(it.submenu_);
    for (HMENU s : subs) SetMenuInfo(s, mi);
  }
  return TRUE;
}

DWORD WINAPI GetMenuContextHelpId(HMENU menu) {
  Lock lock(wm_mutex());
  Menu* m = checked_menu(menu);
  return m ? m->help_id_ : 0;
}

BOOL WINAPI SetMenuContextHelpId(HMENU menu, DWORD id) {
  Lock lock(wm_mutex());
  Menu* m = checked_menu(menu);
  if (!m) return FALSE;
  m->help_id_ = id;
  return TRUE;
}

LONG WINAPI GetMenuCheckMarkDimensions(void) {
  return MAKELONG(GetSystemMetrics(SM_CXMENUCHECK), GetSystemMetrics(SM_CYMENUCHECK));
}

HMENU WINAPI LoadMenuIndirectW(const MENUTEMPLATEW* tmpl) {
  if (!tmpl) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const BYTE* p = static_cast<const BYTE*>(tmpl);
  WORD version, offset;
  std::memcpy(&version, p, 2);
  std::memcpy(&offset, p + 2, 2);
  if (version != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Without a size the template is trusted up to its final MF_END.
  const BYTE* end = p + (1u << 30);
  HMENU menu = CreateMenu();
  bool ok = true;
  parse_level(p + 4 + offset, end, menu, &ok);
  if (!ok) {
    DestroyMenu(menu);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return menu;
}

HMENU WINAPI LoadMenuW(HINSTANCE instance, LPCWSTR name) {
  HRSRC res = FindResourceW(instance, name, RT_MENU);
  if (!res) return nullptr;
  HGLOBAL data = LoadResource(instance, res);
  DWORD size = SizeofResource(instance, res);
  const BYTE* p = static_cast<const BYTE*>(LockResource(data));
  if (!p || size < 4) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  WORD offset;
  std::memcpy(&offset, p + 2, 2);
  HMENU menu = CreateMenu();
  bool ok = true;
  if (4u + offset < size) parse_level(p + 4 + offset, p + size, menu, &ok);
  if (!ok) {
    DestroyMenu(menu);
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  return menu;
}

}  // extern "C"
