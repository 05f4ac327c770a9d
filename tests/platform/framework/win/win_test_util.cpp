#include "win_test_util.h"

#include <map>

namespace fwtest {
namespace {

struct StatusParts {
  // A new window starts with one empty part, so text messages for part 0 work before any
  // SB_SETPARTS arrives.
  std::vector<std::wstring> texts{L""};
};

std::map<HWND, StatusParts>& parts() {
  static std::map<HWND, StatusParts> all;
  return all;
}

LRESULT CALLBACK status_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // operator[] creates the entry on a window's first message, including WM_CREATE, so every later
  // case finds it.
  StatusParts& p = parts()[hwnd];
  switch (msg) {
    case SB_SETPARTS:
      p.texts.resize(wParam > 0 ? wParam : 1);
      return TRUE;
    case SB_SETTEXTW:
      if (LOWORD(wParam) >= p.texts.size()) return FALSE;
      p.texts[LOWORD(wParam)] = lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"";
      return TRUE;
    case SB_GETTEXTLENGTHW:
      return LOWORD(wParam) < p.texts.size() ? static_cast<LRESULT>(p.texts[LOWORD(wParam)].size()) : 0;
    case SB_GETTEXTW:
      if (LOWORD(wParam) >= p.texts.size()) return 0;
      wcscpy(reinterpret_cast<LPWSTR>(lParam), p.texts[LOWORD(wParam)].c_str());
      return static_cast<LRESULT>(p.texts[LOWORD(wParam)].size());
    case WM_SETTEXT:
      p.texts[0] = lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"";
      return TRUE;
    case WM_NCDESTROY:
      parts().erase(hwnd);
      break;
  }
  return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

void ensure_status_control() {
  WNDCLASSEXW existing = {};
  existing.cbSize = sizeof(existing);
  if (::GetClassInfoExW(nullptr, STATUSCLASSNAMEW, &existing)) return;
  WNDCLASSW wc = {};
  wc.style = CS_GLOBALCLASS;
  wc.lpfnWndProc = status_proc;
  wc.lpszClassName = STATUSCLASSNAMEW;
  ::RegisterClassW(&wc);
}

}  // namespace fwtest
