#include "message_recorder.h"

namespace wintest {
namespace {

Behaviour g_behaviour;
const wchar_t kPrevProp[] = L"WinTestPrevProc";

LRESULT CALLBACK recorder_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  MessageLog::get().add(Recorded{hwnd, msg, wp, lp});
  if (g_behaviour)
    if (auto r = g_behaviour(hwnd, msg, wp, lp)) return *r;
  return DefWindowProcW(hwnd, msg, wp, lp);
}

LRESULT CALLBACK subclass_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  MessageLog::get().add(Recorded{hwnd, msg, wp, lp});
  WNDPROC prev = reinterpret_cast<WNDPROC>(GetPropW(hwnd, kPrevProp));
  return CallWindowProcW(prev, hwnd, msg, wp, lp);
}

}  // namespace

MessageLog& MessageLog::get() {
  static MessageLog log;
  return log;
}

std::vector<Step> MessageLog::steps(const std::set<UINT>& only) const {
  std::vector<Step> out;
  for (const Recorded& r : entries_)
    if (only.count(r.msg)) out.emplace_back(r.hwnd, r.msg);
  return out;
}

std::vector<UINT> MessageLog::messages(HWND hwnd, const std::set<UINT>& only) const {
  std::vector<UINT> out;
  for (const Recorded& r : entries_)
    if (r.hwnd == hwnd && (only.empty() || only.count(r.msg))) out.push_back(r.msg);
  return out;
}

int MessageLog::count(HWND hwnd, UINT msg) const {
  int n = 0;
  for (const Recorded& r : entries_)
    if (r.hwnd == hwnd && r.msg == msg) ++n;
  return n;
}

std::optional<Recorded> MessageLog::last(HWND hwnd, UINT msg) const {
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
    if (it->hwnd == hwnd && it->msg == msg) return *it;
  return std::nullopt;
}

const wchar_t* recorder_class(bool dblclks) {
  static bool registered = [] {
    for (int i = 0; i < 2; ++i) {
      WNDCLASSEXW wc{};
      wc.cbSize = sizeof(wc);
      wc.style = i == 0 ? CS_DBLCLKS : 0;
      wc.lpfnWndProc = recorder_proc;
      wc.cbWndExtra = 16;
      wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
      wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
      wc.lpszClassName = i == 0 ? L"WinTestRecorder" : L"WinTestRecorderNoDbl";
      RegisterClassExW(&wc);
    }
    return true;
  }();
  (void)registered;
  return dblclks ? L"WinTestRecorder" : L"WinTestRecorderNoDbl";
}

void set_behaviour(Behaviour b) {
  g_behaviour = std::move(b);
}

void record_window(HWND hwnd) {
  LONG_PTR prev = SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(subclass_proc));
  SetPropW(hwnd, kPrevProp, reinterpret_cast<HANDLE>(prev));
}

HWND create_recorder(DWORD style, HWND parent, int x, int y, int cx, int cy, UINT_PTR id, bool dblclks,
                     DWORD ex_style) {
  return CreateWindowExW(ex_style, recorder_class(dblclks), L"rec", style, x, y, cx, cy, parent,
                         reinterpret_cast<HMENU>(id), nullptr, nullptr);
}

void key(WORD vk, bool up) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = vk;
  in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  SendInput(1, &in, sizeof(in));
}

void tap(WORD vk) {
  key(vk, false);
  key(vk, true);
}

void mouse_move(int x, int y) {
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dx = x;
  in.mi.dy = y;
  in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  SendInput(1, &in, sizeof(in));
}

void mouse_button(int x, int y, DWORD down_flag, DWORD up_flag) {
  mouse_move(x, y);
  INPUT in[2]{};
  in[0].type = in[1].type = INPUT_MOUSE;
  in[0].mi.dwFlags = down_flag;
  in[1].mi.dwFlags = up_flag;
  SendInput(2, in, sizeof(INPUT));
}

void click(int x, int y) {
  mouse_button(x, y, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP);
}

int pump() {
  int n = 0;
  MSG m;
  while (n < 10000 && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    TranslateMessage(&m);
    DispatchMessageW(&m);
    ++n;
  }
  return n;
}

}  // namespace wintest
