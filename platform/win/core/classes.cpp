// Window classes. A class is found by name (or atom): first one registered by
// the module asking, then a global class (CS_GLOBALCLASS), then any class of
// that name, so windows created with another module's instance handle still
// find the class. Providers may register a missing class on demand.
#include <cwctype>

#include "wm_internal.h"

namespace standin {
namespace {

struct ClassTable {
  std::vector<std::unique_ptr<WindowClass>> classes_;
  std::vector<ClassProvider> providers_;
  ATOM next_atom_ = 0xC000;
};

ClassTable& table() {
  static ClassTable* t = new ClassTable;  // outlives static destructors of other modules
  return *t;
}

bool same_name(const std::wstring& a, const wchar_t* b) {
  size_t n = wcslen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (towlower(a[i]) != towlower(b[i])) return false;
  return true;
}

WindowClass* lookup(LPCWSTR name, HINSTANCE instance) {
  if (!name) return nullptr;
  auto& cl = table().classes_;
  if (IS_INTRESOURCE(name)) {
    ATOM atom = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name));
    for (auto& c : cl)
      if (c->atom_ == atom) return c.get();
    return nullptr;
  }
  for (auto& c : cl)
    if (c->instance_ == instance && !(c->style_ & CS_GLOBALCLASS) && same_name(c->name_, name))
      return c.get();
  for (auto& c : cl)
    if ((c->style_ & CS_GLOBALCLASS) && same_name(c->name_, name)) return c.get();
  for (auto& c : cl)
    if (same_name(c->name_, name)) return c.get();
  return nullptr;
}

}  // namespace

WindowClass* find_class(LPCWSTR name, HINSTANCE instance) {
  std::vector<ClassProvider> providers;
  {
    Lock lock(wm_mutex());
    if (WindowClass* c = lookup(name, instance)) return c;
    if (!name || IS_INTRESOURCE(name)) return nullptr;
    providers = table().providers_;
  }
  for (auto& p : providers)
    if (p(name)) {
      Lock lock(wm_mutex());
      if (WindowClass* c = lookup(name, instance)) return c;
    }
  return nullptr;
}

void add_class_provider(ClassProvider provider) {
  Lock lock(wm_mutex());
  table().providers_.push_back(std::move(provider));
}

}  // namespace standin

using namespace standin;

extern "C" {

ATOM WINAPI RegisterClassExW(const WNDCLASSEXW* wc) {
  if (!wc || wc->cbSize != sizeof(WNDCLASSEXW) || !wc->lpszClassName || wc->cbClsExtra < 0 ||
      wc->cbWndExtra < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Lock lock(wm_mutex());
  auto& cl = table().classes_;
  if (!IS_INTRESOURCE(wc->lpszClassName)) {
    for (auto& c : cl)
      if (same_name(c->name_, wc->lpszClassName) &&
          (c->instance_ == wc->hInstance || ((c->style_ | wc->style) & CS_GLOBALCLASS))) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
      }
  }
  auto c = std::make_unique<WindowClass>();
  c->atom_ = table().next_atom_++;
  c->name_ = IS_INTRESOURCE(wc->lpszClassName) ? L"#" + std::to_wstring(LOWORD(wc->lpszClassName))
                                               : std::wstring(wc->lpszClassName);
  c->style_ = wc->style;
  c->proc_ = wc->lpfnWndProc;
  c->cls_extra_ = wc->cbClsExtra;
  c->wnd_extra_ = wc->cbWndExtra;
  c->instance_ = wc->hInstance;
  c->icon_ = wc->hIcon;
  c->icon_small_ = wc->hIconSm;
  c->cursor_ = wc->hCursor;
  c->background_ = wc->hbrBackground;
  if (wc->lpszMenuName && !IS_INTRESOURCE(wc->lpszMenuName)) {
    c->menu_name_text_ = wc->lpszMenuName;
    c->menu_name_ = c->menu_name_text_.c_str();
  } else {
    c->menu_name_ = wc->lpszMenuName;
  }
  c->extra_.assign(wc->cbClsExtra, 0);
  ATOM atom = c->atom_;
  cl.push_back(std::move(c));
  return atom;
}

ATOM WINAPI RegisterClassW(const WNDCLASSW* wc) {
  if (!wc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  WNDCLASSEXW ex{sizeof(WNDCLASSEXW), wc->style,        wc->lpfnWndProc,   wc->cbClsExtra,
                 wc->cbWndExtra,      wc->hInstance,    wc->hIcon,         wc->hCursor,
                 wc->hbrBackground,   wc->lpszMenuName, wc->lpszClassName, nullptr};
  return RegisterClassExW(&ex);
}

BOOL WINAPI UnregisterClassW(LPCWSTR name, HINSTANCE instance) {
  Lock lock(wm_mutex());
  WindowClass* c = lookup(name, instance);
  if (!c) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  if (c->windows_ > 0) {
    SetLastError(ERROR_CLASS_HAS_WINDOWS);
    return FALSE;
  }
  auto& cl = table().classes_;
  for (auto it = cl.begin(); it != cl.end(); ++it)
    if (it->get() == c) {
      cl.erase(it);
      break;
    }
  return TRUE;
}

BOOL WINAPI GetClassInfoExW(HINSTANCE instance, LPCWSTR name, LPWNDCLASSEXW out) {
  WindowClass* c = find_class(name, instance);
  if (!c) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  if (!out) return TRUE;
  Lock lock(wm_mutex());
  out->cbSize = sizeof(WNDCLASSEXW);
  out->style = c->style_;
  out->lpfnWndProc = c->proc_;
  out->cbClsExtra = c->cls_extra_;
  out->cbWndExtra = c->wnd_extra_;
  out->hInstance = c->instance_;
  out->hIcon = c->icon_;
  out->hIconSm = c->icon_small_;
  out->hCursor = c->cursor_;
  out->hbrBackground = c->background_;
  out->lpszMenuName = c->menu_name_;
  // The name pointer stays valid while the class is registered.
  out->lpszClassName = c->name_.c_str();
  return static_cast<BOOL>(c->atom_);
}

BOOL WINAPI GetClassInfoW(HINSTANCE instance, LPCWSTR name, LPWNDCLASSW out) {
  WNDCLASSEXW ex{};
  ex.cbSize = sizeof(ex);
  BOOL ok = GetClassInfoExW(instance, name, &ex);
  if (ok && out) {
    out->style = ex.style;
    out->lpfnWndProc = ex.lpfnWndProc;
    out->cbClsExtra = ex.cbClsExtra;
    out->cbWndExtra = ex.cbWndExtra;
    out->hInstance = ex.hInstance;
    out->hIcon = ex.hIcon;
    out->hCursor = ex.hCursor;
    out->hbrBackground = ex.hbrBackground;
    out->lpszMenuName = ex.lpszMenuName;
    out->lpszClassName = ex.lpszClassName;
  }
  return ok;
}

int WINAPI GetClassNameW(HWND hwnd, LPWSTR buffer, int max) {
  Lock lock(wm_mutex());
  Window* w = checked_window(hwnd);
  if (!w || !buffer || max <= 0) return 0;
  const std::wstring& n = w->cls_->name_;
  int count = std::min<int>(static_cast<int>(n.size()), max - 1);
  wmemcpy(buffer, n.data(), count);
  buffer[count] = 0;
  return count;
}

ULONG_PTR WINAPI GetClassLongPtrW(HWND hwnd, int index) {
  Lock lock(wm_mutex());
  Window* w = checked_window(hwnd);
  if (!w) return 0;
  WindowClass* c = w->cls_;
  switch (index) {
    case GCLP_MENUNAME:
      return reinterpret_cast<ULONG_PTR>(c->menu_name_);
    case GCLP_HBRBACKGROUND:
      return reinterpret_cast<ULONG_PTR>(c->background_);
    case GCLP_HCURSOR:
      return reinterpret_cast<ULONG_PTR>(c->cursor_);
    case GCLP_HICON:
      return reinterpret_cast<ULONG_PTR>(c->icon_);
    case GCLP_HICONSM:
      return reinterpret_cast<ULONG_PTR>(c->icon_small_);
    case GCLP_HMODULE:
      return reinterpret_cast<ULONG_PTR>(c->instance_);
    case GCL_CBWNDEXTRA:
      return c->wnd_extra_;
    case GCL_CBCLSEXTRA:
      return c->cls_extra_;
    case GCLP_WNDPROC:
      return reinterpret_cast<ULONG_PTR>(c->proc_);
    case GCL_STYLE:
      return c->style_;
    case GCW_ATOM:
      return c->atom_;
    default:
      if (index >= 0 && index + sizeof(ULONG_PTR) <= c->extra_.size()) {
        ULONG_PTR v;
        memcpy(&v, c->extra_.data() + index, sizeof(v));
        return v;
      }
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
  }
}

DWORD WINAPI GetClassLongW(HWND hwnd, int index) {
  return static_cast<DWORD>(GetClassLongPtrW(hwnd, index));
}

ULONG_PTR WINAPI SetClassLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  Lock lock(wm_mutex());
  Window* w = checked_window(hwnd);
  if (!w) return 0;
  WindowClass* c = w->cls_;
  ULONG_PTR old = GetClassLongPtrW(hwnd, index);
  switch (index) {
    case GCLP_HBRBACKGROUND:
      c->background_ = reinterpret_cast<HBRUSH>(value);
      break;
    case GCLP_HCURSOR:
      c->cursor_ = reinterpret_cast<HCURSOR>(value);
      break;
    case GCLP_HICON:
      c->icon_ = reinterpret_cast<HICON>(value);
      break;
    case GCLP_HICONSM:
      c->icon_small_ = reinterpret_cast<HICON>(value);
      break;
    case GCLP_WNDPROC:
      c->proc_ = reinterpret_cast<WNDPROC>(value);
      break;
    case GCL_STYLE:
      c->style_ = static_cast<UINT>(value);
      break;
    default:
      if (index >= 0 && index + sizeof(ULONG_PTR) <= c->extra_.size()) {
        memcpy(c->extra_.data() + index, &value, sizeof(value));
        break;
      }
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
  }
  return old;
}

}  // extern "C"
