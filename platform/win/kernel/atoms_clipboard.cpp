// The process's string atom table (registered window messages and clipboard formats share it, as on
// the platform) and the clipboard.
#include <cwctype>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "kernel_internal.h"
#include "winbase.h"
#include "winuser_kernel.h"

namespace {

struct Atoms {
  std::mutex mutex;
  std::map<std::wstring, UINT> ids;  // by case-folded name
  std::map<UINT, std::wstring> names;
  std::map<UINT, int> refs;  // global-atom references; registered messages and formats are pinned
  UINT next = 0xC000;
};

Atoms& atoms() {
  static Atoms* a = new Atoms;
  return *a;
}

// Finds or adds a string atom; `pin` keeps it for the life of the process.
UINT register_atom(LPCWSTR name, bool pin = true) {
  if (name == nullptr || *name == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::wstring key;
  for (LPCWSTR p = name; *p; ++p) key += standin::kernel::to_lower(*p);
  Atoms& a = atoms();
  std::lock_guard<std::mutex> lock(a.mutex);
  auto it = a.ids.find(key);
  if (it != a.ids.end()) {
    int& r = a.refs[it->second];
    if (pin)
      r = -1;
    else if (r >= 0)
      ++r;
    return it->second;
  }
  if (a.next > 0xFFFF) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  UINT id = a.next++;
  a.ids[key] = id;
  a.names[id] = name;
  a.refs[id] = pin ? -1 : 1;
  return id;
}

// "#123" and MAKEINTATOM(123) name integer atoms, which are their own values below 0xC000.
bool integer_atom(LPCWSTR name, ATOM* value) {
  ULONG_PTR v = 0;
  if (IS_INTRESOURCE(name)) {
    v = reinterpret_cast<ULONG_PTR>(name);
  } else if (name[0] == L'#' && name[1] != 0) {
    for (LPCWSTR p = name + 1; *p; ++p) {
      if (*p < L'0' || *p > L'9' || v > 0xFFFF) return false;
      v = v * 10 + static_cast<ULONG_PTR>(*p - L'0');
    }
  } else {
    return false;
  }
  *value = (v > 0 && v < 0xC000) ? static_cast<ATOM>(v) : 0;
  return true;
}

struct Clipboard {
  std::mutex mutex;
  bool open = false;
  HWND open_by = nullptr;
  DWORD open_thread = 0;
  HWND owner = nullptr;
  std::vector<std::pair<UINT, HANDLE>> formats;  // in the order they were set
};

Clipboard& clipboard() {
  static Clipboard* c = new Clipboard;
  return *c;
}

bool opened_by_caller(const Clipboard& c) {
  return c.open && c.open_thread == GetCurrentThreadId();
}

void free_all(Clipboard& c) {
  for (auto& [fmt, h] : c.formats)
    if (h) GlobalFree(h);
  c.formats.clear();
}

}  // namespace

extern "C" {

UINT RegisterWindowMessageW(LPCWSTR lpString) {
  return register_atom(lpString);
}

ATOM GlobalAddAtomW(LPCWSTR lpString) {
  ATOM v = 0;
  if (lpString && integer_atom(lpString, &v)) {
    if (v == 0) SetLastError(ERROR_INVALID_PARAMETER);
    return v;
  }
  return static_cast<ATOM>(register_atom(lpString, false));
}

ATOM GlobalFindAtomW(LPCWSTR lpString) {
  ATOM v = 0;
  if (lpString == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (integer_atom(lpString, &v)) return v;
  std::wstring key;
  for (LPCWSTR p = lpString; *p; ++p) key += standin::kernel::to_lower(*p);
  Atoms& a = atoms();
  std::lock_guard<std::mutex> lock(a.mutex);
  auto it = a.ids.find(key);
  if (it == a.ids.end()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  return static_cast<ATOM>(it->second);
}

UINT GlobalGetAtomNameW(ATOM nAtom, LPWSTR lpBuffer, int nSize) {
  if (lpBuffer == nullptr || nSize <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (nAtom > 0 && nAtom < 0xC000) {
    std::wstring text = L"#" + std::to_wstring(nAtom);
    int n = static_cast<int>(text.size()) < nSize - 1 ? static_cast<int>(text.size()) : nSize - 1;
    text.copy(lpBuffer, static_cast<size_t>(n));
    lpBuffer[n] = 0;
    return static_cast<UINT>(n);
  }
  return static_cast<UINT>(GetClipboardFormatNameW(nAtom, lpBuffer, nSize));
}

ATOM GlobalDeleteAtom(ATOM nAtom) {
  if (nAtom > 0 && nAtom < 0xC000) return 0;
  Atoms& a = atoms();
  std::lock_guard<std::mutex> lock(a.mutex);
  auto r = a.refs.find(nAtom);
  if (r == a.refs.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nAtom;
  }
  if (r->second > 0 && --r->second == 0) {
    auto n = a.names.find(nAtom);
    std::wstring key;
    for (wchar_t c : n->second) key += standin::kernel::to_lower(c);
    a.ids.erase(key);
    a.names.erase(n);
    a.refs.erase(r);
  }
  return 0;
}
UINT RegisterClipboardFormatW(LPCWSTR lpszFormat) {
  return register_atom(lpszFormat);
}

int GetClipboardFormatNameW(UINT format, LPWSTR lpszFormatName, int cchMaxCount) {
  Atoms& a = atoms();
  std::lock_guard<std::mutex> lock(a.mutex);
  auto it = a.names.find(format);
  if (it == a.names.end() || lpszFormatName == nullptr || cchMaxCount <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  int n = static_cast<int>(it->second.size());
  if (n > cchMaxCount - 1) n = cchMaxCount - 1;
  for (int i = 0; i < n; ++i) lpszFormatName[i] = it->second[i];
  lpszFormatName[n] = 0;
  return n;
}

BOOL OpenClipboard(HWND hWndNewOwner) {
  Clipboard& c = clipboard();
  std::lock_guard<std::mutex> lock(c.mutex);
  if (c.open && !(c.open_thread == GetCurrentThreadId() && c.open_by == hWndNewOwner)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  c.open = true;
  c.open_by = hWndNewOwner;
  c.open_thread = GetCurrentThreadId();
  return TRUE;
}

BOOL CloseClipboard(void) {
  Clipboard& c = clipboard();
  std::lock_guard<std::mutex> lock(c.mutex);
  if (!opened_by_caller(c)) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return FALSE;
  }
  c.open = false;
  c.open_by = nullptr;
  c.open_thread = 0;
  return TRUE;
}

BOOL EmptyClipboard(void) {
  Clipboard& c = clipboard();
  std::lock_guard<std::mutex> lock(c.mutex);
  if (!opened_by_caller(c)) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return FALSE;
  }
  free_all(c);
  c.owner = c.open_by;
  return TRUE;
}

HANDLE SetClipboardData(UINT uFormat, HANDLE hMem) {
  Clipboard& c = clipboard();
  std::lock_guard<std::mutex> lock(c.mutex);
  if (!opened_by_caller(c)) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return nullptr;
  }
  if (uFormat == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  for (auto& entry : c.formats) {
    if (entry.first == uFormat) {
      if (entry.second && entry.second != hMem) GlobalFree(entry.second);
      entry.second = hMem;
      return hMem;
    }
  }
  c.formats.emplace_back(uFormat, hMem);
  return hMem;
}

HANDLE GetClipboardData(UINT uFormat) {
  Clipboard& c = clipboard();
  std::lock_guard<std::mutex> lock(c.mutex);
  if (!opened_by_caller(c)) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return nullptr;
  }
  for (auto& [fmt, h] : c.formats)
    if (fmt == uFormat) return h;
  SetLastError(ERROR_NOT_FOUND);
  return nullptr;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  Clipboard& c = clipboard();
  std::lock_guard<std::mutex> lock(c.mutex);
  for (auto& entry : c.formats)
    if (entry.first == format) return TRUE;
  return FALSE;
}

int CountClipboardFormats(void) {
  Clipboard& c = clipboard();
  std::lock_guard<std::mutex> lock(c.mutex);
  return static_cast<int>(c.formats.size());
}

UINT EnumClipboardFormats(UINT format) {
  Clipboard& c = clipboard();
  std::lock_guard<std::mutex> lock(c.mutex);
  if (!opened_by_caller(c)) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return 0;
  }
  SetLastError(NO_ERROR);
  if (format == 0) return c.formats.empty() ? 0 : c.formats.front().first;
  for (size_t i = 0; i + 1 < c.formats.size(); ++i)
    if (c.formats[i].first == format) return c.formats[i + 1].first;
  return 0;
}

HWND GetClipboardOwner(void) {
  Clipboard& c = clipboard();
  std::lock_guard<std::mutex> lock(c.mutex);
  return c.owner;
}

HWND GetOpenClipboardWindow(void) {
  Clipboard& c = clipboard();
  std::lock_guard<std::mutex> lock(c.mutex);
  return c.open ? c.open_by : nullptr;
}

}  // extern "C"
