// Accelerator tables: created from entries, copied out, loaded from
// ACCELERATORS resources, and TranslateAcceleratorW turning a matching key
// message into WM_COMMAND for a window.
#include "menu_internal.h"

namespace standin {
namespace {

struct AccelTable {
  std::map<HACCEL, std::vector<ACCEL>> tables_;
  // Resources already loaded, by their data: loading twice gives one table.
  std::map<const void*, HACCEL> loaded_;
  uintptr_t next_handle_ = 0x500000;
};

AccelTable& accels() {
  static auto* t = new AccelTable;
  return *t;
}

HACCEL new_table(std::vector<ACCEL> entries) {
  AccelTable& t = accels();
  HACCEL h = reinterpret_cast<HACCEL>(t.next_handle_);
  t.next_handle_ += 4;
  t.tables_[h] = std::move(entries);
  return h;
}

bool key_down(int vk) {
  return (GetKeyState(vk) & 0x8000) != 0;
}

// Whether an entry matches the message; the modifiers of virtual-key entries
// must be exactly those held, character entries only care about Alt.
bool matches(const ACCEL& a, const MSG& m) {
  bool alt = key_down(VK_MENU);
  if (a.fVirt & FVIRTKEY) {
    if (m.message != WM_KEYDOWN && m.message != WM_SYSKEYDOWN) return false;
    if (a.key != static_cast<WORD>(m.wParam)) return false;
    return ((a.fVirt & FSHIFT) != 0) == key_down(VK_SHIFT) &&
           ((a.fVirt & FCONTROL) != 0) == key_down(VK_CONTROL) && ((a.fVirt & FALT) != 0) == alt;
  }
  if (m.message != WM_CHAR && m.message != WM_SYSCHAR) return false;
  if (a.key != static_cast<WORD>(m.wParam)) return false;
  return ((a.fVirt & FALT) != 0) == alt;
}

// Sends the menu initialisation a command on the window's menu gets, and says
// whether the item may be used.
bool prepare_menu_command(HWND hwnd, UINT cmd) {
  HMENU bar = GetMenu(hwnd);
  if (!bar) return true;
  std::vector<HMENU> popups;
  bool enabled = true;
  bool found = false;
  std::vector<std::pair<Menu*, int>> path;
  {
    Lock lock(wm_mutex());
    Menu* root = menu_from_handle(bar);
    int index = -1;
    if (root && path_to_command(root, cmd, &path, &index)) {
      found = true;
      for (auto& [m, pos] : path) popups.push_back(m->handle_);
    }
  }
  if (!found) return true;
  bool quiet = !IsWindowEnabled(hwnd) || GetCapture() != nullptr;
  if (!quiet) {
    SendMessageW(hwnd, WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0);
    for (size_t i = 0; i < popups.size(); ++i)
      SendMessageW(hwnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popups[i]),
                   MAKELPARAM(path[i].second, FALSE));
  }
  // The handlers may have changed the item: its state is read afterwards.
  Lock lock(wm_mutex());
  Menu* root = menu_from_handle(bar);
  Menu* holder;
  int index;
  if (root && find_item(root, cmd, MF_BYCOMMAND, &holder, &index))
    enabled = !holder->items_[index].disabled();
  return enabled;
}

}  // namespace
}  // namespace standin

using namespace standin;

extern "C" {

HACCEL WINAPI CreateAcceleratorTableW(LPACCEL entries, int count) {
  if (!entries || count <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Lock lock(wm_mutex());
  return new_table(std::vector<ACCEL>(entries, entries + count));
}

BOOL WINAPI DestroyAcceleratorTable(HACCEL table) {
  Lock lock(wm_mutex());
  AccelTable& t = accels();
  if (!t.tables_.erase(table)) {
    SetLastError(ERROR_INVALID_ACCEL_HANDLE);
    return FALSE;
  }
  for (auto it = t.loaded_.begin(); it != t.loaded_.end();)
    it = it->second == table ? t.loaded_.erase(it) : std::next(it);
  return TRUE;
}

int WINAPI CopyAcceleratorTableW(HACCEL table, LPACCEL out, int count) {
  Lock lock(wm_mutex());
  auto it = accels().tables_.find(table);
  if (it == accels().tables_.end()) {
    SetLastError(ERROR_INVALID_ACCEL_HANDLE);
    return 0;
  }
  const std::vector<ACCEL>& v = it->second;
  if (!out) return static_cast<int>(v.size());
  int n = std::min<int>(std::max(count, 0), static_cast<int>(v.size()));
  std::copy(v.begin(), v.begin() + n, out);
  return n;
}

HACCEL WINAPI LoadAcceleratorsW(HINSTANCE instance, LPCWSTR name) {
  HRSRC res = FindResourceW(instance, name, RT_ACCELERATOR);
  if (!res) return nullptr;
  HGLOBAL data = LoadResource(instance, res);
  DWORD size = SizeofResource(instance, res);
  const BYTE* p = static_cast<const BYTE*>(LockResource(data));
  if (!p || size < 8) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  Lock lock(wm_mutex());
  auto known = accels().loaded_.find(p);
  if (known != accels().loaded_.end()) return known->second;
  // Records of 8 bytes: flags, key, command, padding; 0x80 marks the last.
  std::vector<ACCEL> entries;
  for (DWORD off = 0; off + 8 <= size; off += 8) {
    WORD flags, key, cmd;
    std::memcpy(&flags, p + off, 2);
    std::memcpy(&key, p + off + 2, 2);
    std::memcpy(&cmd, p + off + 4, 2);
    entries.push_back(ACCEL{static_cast<BYTE>(flags & 0x7F), key, cmd});
    if (flags & 0x80) break;
  }
  HACCEL h = new_table(std::move(entries));
  accels().loaded_[p] = h;
  return h;
}

int WINAPI TranslateAcceleratorW(HWND hwnd, HACCEL table, LPMSG msg) {
  if (!msg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  UINT m = msg->message;
  if (m != WM_KEYDOWN && m != WM_SYSKEYDOWN && m != WM_CHAR && m != WM_SYSCHAR) return 0;
  std::vector<ACCEL> entries;
  {
    Lock lock(wm_mutex());
    auto it = accels().tables_.find(table);
    if (it == accels().tables_.end()) {
      SetLastError(ERROR_INVALID_ACCEL_HANDLE);
      return 0;
    }
    entries = it->second;
  }
  for (const ACCEL& a : entries) {
    if (!matches(a, *msg)) continue;
    // A disabled or grayed menu item takes the key without a command.
    if (prepare_menu_command(hwnd, a.cmd)) SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
    return 1;
  }
  return 0;
}

}  // extern "C"
