// The process's string atom table (registered window messages and clipboard formats share it, as on
// the platform) and the clipboard.
#include <algorithm>
#include <cwctype>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "kernel_internal.h"
#include "winbase.h"
#include "winuser_kernel.h"

namespace {

// One table for registered names and global atoms, guarded by its own mutex. Every operation keeps
// ids and names in step: one entry in each per live id, plus its count in refs.
struct Atoms {
  std::mutex mutex;
  std::map<std::wstring, UINT> ids;  // by case-folded name
  std::map<UINT, std::wstring> names;
  // A value of -1 marks a pinned atom that GlobalDeleteAtom never removes; a positive value counts
  // GlobalAddAtomW calls still waiting for a delete.
  std::map<UINT, int> refs;  // global-atom references; registered messages and formats are pinned
  // The next id to hand out. It only grows, so the id of a deleted atom is never given out again,
  // and at most 0x4000 string atoms can ever be created.
  UINT next = 0xC000;
};

Atoms& atoms() {
  // Allocated once and never destroyed, so the table stays usable from code running during static
  // destruction.
  static Atoms* a = new Atoms;
  return *a;
}

// Finds or adds a string atom; `pin` keeps it for the life of the process.
UINT register_atom(LPCWSTR name, bool pin = true) {
  // A null or empty name is rejected before the lock is taken.
  if (name == nullptr || *name == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::wstring key;
  // The lookup key is the name folded to lower case, so "MyMsg" and "MYMSG" map to one id. The
  // spelling first registered is the one kept in names.
  for (LPCWSTR p = name; *p; ++p) key += standin::kernel::to_lower(*p);
  Atoms& a = atoms();
  std::lock_guard<std::mutex> lock(a.mutex);
  auto it = a.ids.find(key);
  if (it != a.ids.end()) {
    // An existing atom becomes pinned if either kind of caller asks for a pin. A pinned count
    // stays at -1, so later unpinned adds do not turn it back into a counted atom.
    int& r = a.refs[it->second];
    if (pin)
      r = -1;
    else if (r >= 0)
      ++r;
    return it->second;
  }
  // The range 0xC000..0xFFFF is exhausted once next passes 0xFFFF; the lookup above still answers
  // names that are already registered.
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
  // IS_INTRESOURCE is true when the pointer's value fits in 16 bits, so the pointer itself is the
  // number and is never dereferenced.
  if (IS_INTRESOURCE(name)) {
    v = reinterpret_cast<ULONG_PTR>(name);
  } else if (name[0] == L'#' && name[1] != 0) {
    for (LPCWSTR p = name + 1; *p; ++p) {
      // The bound is checked before each digit, which keeps v small enough that the multiply
      // cannot overflow. For "#123", v goes 1, 12, 123.
      if (*p < L'0' || *p > L'9' || v > 0xFFFF) return false;
      v = v * 10 + static_cast<ULONG_PTR>(*p - L'0');
    }
  } else {
    return false;
  }
  *value = (v > 0 && v < 0xC000) ? static_cast<ATOM>(v) : 0;
  return true;
}

// Clipboard state shared by all threads under one mutex. Only the thread that opened it may read,
// change or close it.
struct Clipboard {
  std::mutex mutex;
  bool open = false;
  HWND open_by = nullptr;
  DWORD open_thread = 0;
  // Set only by EmptyClipboard, to the window that opened the clipboard, and kept after it closes.
  HWND owner = nullptr;
  std::vector<std::pair<UINT, HANDLE>> formats;  // in the order they were set
  // Text formats the clipboard offers by converting another one, decided
  // when the clipboard closes; each is converted when first asked for.
  std::vector<UINT> synthesized;
  // Blocks made by convert, one per synthesized format, owned and freed here rather than by the
  // caller.
  std::vector<std::pair<UINT, HANDLE>> converted;
};

Clipboard& clipboard() {
  static Clipboard* c = new Clipboard;
  return *c;
}

bool opened_by_caller(const Clipboard& c) {
  // Ownership is per thread: another thread passing the same window is still refused.
  return c.open && c.open_thread == GetCurrentThreadId();
}

void free_converted(Clipboard& c) {
  for (auto& [fmt, h] : c.converted)
    if (h) GlobalFree(h);
  c.converted.clear();
}

void free_all(Clipboard& c) {
  for (auto& [fmt, h] : c.formats)
    if (h) GlobalFree(h);
  c.formats.clear();
  c.synthesized.clear();
  free_converted(c);
}

// Returns the placed handle, which may be null for a format listed without data. is_placed tells
// those two cases apart.
HANDLE placed(const Clipboard& c, UINT format) {
  for (auto& [fmt, h] : c.formats)
    if (fmt == format) return h;
  return nullptr;
}

bool is_placed(const Clipboard& c, UINT format) {
  for (auto& entry : c.formats)
    if (entry.first == format) return true;
  return false;
}

bool is_synthesized(const Clipboard& c, UINT format) {
  for (UINT f : c.synthesized)
    if (f == format) return true;
  return false;
}

// The three text formats stand for one another: the missing ones are offered
// when any of them was placed with data.
void decide_synthesized(Clipboard& c) {
  c.synthesized.clear();
  free_converted(c);
  const UINT text[] = {CF_UNICODETEXT, CF_TEXT, CF_OEMTEXT};
  bool any = false;
  // Only a text format placed with a non-null handle can be a source for conversion.
  for (UINT f : text) any = any || placed(c, f) != nullptr;
  if (!any) return;
  // A format placed with a null handle still counts as placed, so it is not offered again as
  // synthesized. With only CF_UNICODETEXT placed, the list becomes CF_TEXT, then CF_OEMTEXT.
  for (UINT f : {CF_TEXT, CF_OEMTEXT, CF_UNICODETEXT})
    if (!is_placed(c, f)) c.synthesized.push_back(f);
}

// The text of a placed text format up to its terminator, read within the
// block's size.
std::wstring read_text(HANDLE h, UINT format) {
  std::wstring out;
  // The size bounds the scan for a terminator, so a block without one is read only up to its end.
  SIZE_T size = GlobalSize(h);
  const void* p = GlobalLock(h);
  if (!p) return out;
  if (format == CF_UNICODETEXT) {
    auto* w = static_cast<const wchar_t*>(p);
    size_t n = 0, max = size / sizeof(wchar_t);
    while (n < max && w[n]) ++n;
    out.assign(w, n);
  } else {
    auto* a = static_cast<const char*>(p);
    size_t n = 0;
    while (n < size && a[n]) ++n;
    // The first call only measures the wide length; the second fills the string once it has that
    // size.
    int len =
        MultiByteToWideChar(format == CF_OEMTEXT ? CP_OEMCP : CP_ACP, 0, a, static_cast<int>(n), nullptr, 0);
    out.resize(static_cast<size_t>(len));
    if (len)
      MultiByteToWideChar(format == CF_OEMTEXT ? CP_OEMCP : CP_ACP, 0, a, static_cast<int>(n), out.data(),
                          len);
  }
  GlobalUnlock(h);
  return out;
}

// A new block holding `text` in `format`, terminated.
HANDLE write_text(const std::wstring& text, UINT format) {
  if (format == CF_UNICODETEXT) {
    // One extra character for the terminator, so an empty text still gives a one-character block
    // holding 0.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    if (!h) return nullptr;
    auto* w = static_cast<wchar_t*>(GlobalLock(h));
    std::copy(text.begin(), text.end(), w);
    w[text.size()] = 0;
    GlobalUnlock(h);
    return h;
  }
  UINT cp = format == CF_OEMTEXT ? CP_OEMCP : CP_ACP;
  int len =
      WideCharToMultiByte(cp, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  // The terminator byte comes on top of the converted length.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(len) + 1);
  if (!h) return nullptr;
  auto* a = static_cast<char*>(GlobalLock(h));
  if (len) WideCharToMultiByte(cp, 0, text.data(), static_cast<int>(text.size()), a, len, nullptr, nullptr);
  a[len] = 0;
  GlobalUnlock(h);
  return h;
}

// Converts a synthesized format from the placed text format nearest to it.
HANDLE convert(Clipboard& c, UINT format) {
  // A format is converted once per clipboard state. Later requests return the cached block until
  // free_converted runs.
  for (auto& [fmt, h] : c.converted)
    if (fmt == format) return h;
  // Sources are tried nearest first: ANSI and OEM text each prefer Unicode, and Unicode prefers
  // ANSI.
  UINT order[2];
  if (format == CF_UNICODETEXT)
    order[0] = CF_TEXT, order[1] = CF_OEMTEXT;
  else if (format == CF_TEXT)
    order[0] = CF_UNICODETEXT, order[1] = CF_OEMTEXT;
  else
    order[0] = CF_UNICODETEXT, order[1] = CF_TEXT;
  for (UINT from : order) {
    if (HANDLE src = placed(c, from)) {
      HANDLE h = write_text(read_text(src, from), format);
      // A failed allocation is not cached, so the next request tries again.
      if (h) c.converted.emplace_back(format, h);
      return h;
    }
  }
  return nullptr;
}

}  // namespace

extern "C" {

UINT RegisterWindowMessageW(LPCWSTR lpString) {
  return register_atom(lpString);
}

ATOM GlobalAddAtomW(LPCWSTR lpString) {
  ATOM v = 0;
  // Integer atoms are never entered in the table; they are returned as their own value.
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
  // An integer atom is found without any lookup, even if it was never added.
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
  // Integer atoms have no stored name: "#" and the decimal value are written, cut to fit nSize - 1
  // characters.
  if (nAtom > 0 && nAtom < 0xC000) {
    std::wstring text = L"#" + std::to_wstring(nAtom);
    int n = static_cast<int>(text.size()) < nSize - 1 ? static_cast<int>(text.size()) : nSize - 1;
    text.copy(lpBuffer, static_cast<size_t>(n));
    lpBuffer[n] = 0;
    return static_cast<UINT>(n);
  }
  // String atoms share the registered-name table, so the clipboard-format lookup reads their
  // names.
  return static_cast<UINT>(GetClipboardFormatNameW(nAtom, lpBuffer, nSize));
}

ATOM GlobalDeleteAtom(ATOM nAtom) {
  // Deleting an integer atom always succeeds, because nothing was stored for it.
  if (nAtom > 0 && nAtom < 0xC000) return 0;
  Atoms& a = atoms();
  std::lock_guard<std::mutex> lock(a.mutex);
  auto r = a.refs.find(nAtom);
  if (r == a.refs.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nAtom;
  }
  // Pinned atoms (-1) skip this branch and report success without being removed. At zero, all
  // three maps drop the entry.
  if (r->second > 0 && --r->second == 0) {
    auto n = a.names.find(nAtom);
    std::wstring key;
    // The key is rebuilt from the stored spelling with the same folding that register_atom used.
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
  // Unregistered ids, including 0 and the predefined CF_ values, have no name here.
  if (it == a.names.end() || lpszFormatName == nullptr || cchMaxCount <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  int n = static_cast<int>(it->second.size());
  // The copy is cut short so the terminator always fits. With cchMaxCount 4 and "Rich", this
  // writes "Ric".
  if (n > cchMaxCount - 1) n = cchMaxCount - 1;
  for (int i = 0; i < n; ++i) lpszFormatName[i] = it->second[i];
  lpszFormatName[n] = 0;
  return n;
}

BOOL OpenClipboard(HWND hWndNewOwner) {
  Clipboard& c = clipboard();
  std::lock_guard<std::mutex> lock(c.mutex);
  // A repeat open by the same thread and window succeeds, but there is no nesting count: one
  // CloseClipboard closes it.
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
  // Synthesized formats are fixed here, from what was placed while the clipboard was open.
  decide_synthesized(c);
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
  // Only emptying takes ownership; setting data on a clipboard that was not emptied leaves the
  // owner unchanged.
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
  // Conversions made so far may come from what this replaces.
  free_converted(c);
  // A format placed directly is no longer offered as a conversion.
  c.synthesized.erase(std::remove(c.synthesized.begin(), c.synthesized.end(), uFormat), c.synthesized.end());
  for (auto& entry : c.formats) {
    if (entry.first == uFormat) {
      // The old block is freed unless the same handle is set again, which would otherwise free
      // memory still in use.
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
  // A placed format answers even when its handle is null, and no error is set in that case.
  for (auto& [fmt, h] : c.formats)
    if (fmt == uFormat) return h;
  if (is_synthesized(c, uFormat))
    if (HANDLE h = convert(c, uFormat)) return h;
  SetLastError(ERROR_NOT_FOUND);
  return nullptr;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  Clipboard& c = clipboard();
  std::lock_guard<std::mutex> lock(c.mutex);
  // Availability and the count below can be read without opening the clipboard.
  return is_placed(c, format) || is_synthesized(c, format);
}

int CountClipboardFormats(void) {
  Clipboard& c = clipboard();
  std::lock_guard<std::mutex> lock(c.mutex);
  return static_cast<int>(c.formats.size() + c.synthesized.size());
}

UINT EnumClipboardFormats(UINT format) {
  Clipboard& c = clipboard();
  std::lock_guard<std::mutex> lock(c.mutex);
  if (!opened_by_caller(c)) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return 0;
  }
  // Clearing the error lets a caller tell the end of the list (0 with NO_ERROR) from a failure.
  SetLastError(NO_ERROR);
  // The placed formats in order, then the synthesized ones.
  std::vector<UINT> all;
  for (auto& entry : c.formats) all.push_back(entry.first);
  all.insert(all.end(), c.synthesized.begin(), c.synthesized.end());
  // With CF_UNICODETEXT placed and two text formats synthesized, the sequence is 0→13, 13→1, 1→7,
  // 7→0.
  if (format == 0) return all.empty() ? 0 : all.front();
  for (size_t i = 0; i + 1 < all.size(); ++i)
    if (all[i] == format) return all[i + 1];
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
  // Reports the window that has the clipboard open now, unlike GetClipboardOwner, which reports
  // the window that last emptied it.
  return c.open ? c.open_by : nullptr;
}

}  // extern "C"
