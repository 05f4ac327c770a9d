#include "simulated_user.h"

#include <algorithm>

namespace standin {
namespace {

void send_key(WORD vk, bool up) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = vk;
  in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  SendInput(1, &in, sizeof(in));
}

void send_unicode(WCHAR ch, bool up) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wScan = ch;
  in.ki.dwFlags = KEYEVENTF_UNICODE | (up ? KEYEVENTF_KEYUP : 0);
  SendInput(1, &in, sizeof(in));
}

void send_mouse(DWORD flags, POINT pt, DWORD data = 0) {
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dx = pt.x;
  in.mi.dy = pt.y;
  in.mi.mouseData = data;
  in.mi.dwFlags = flags;
  SendInput(1, &in, sizeof(in));
}

DWORD down_flag(MouseButton b) {
  return b == MouseButton::kLeft    ? MOUSEEVENTF_LEFTDOWN
         : b == MouseButton::kRight ? MOUSEEVENTF_RIGHTDOWN
                                    : MOUSEEVENTF_MIDDLEDOWN;
}

DWORD up_flag(MouseButton b) {
  return b == MouseButton::kLeft    ? MOUSEEVENTF_LEFTUP
         : b == MouseButton::kRight ? MOUSEEVENTF_RIGHTUP
                                    : MOUSEEVENTF_MIDDLEUP;
}

}  // namespace

struct SimulatedUser::Script {
  std::deque<std::function<void(SimulatedUser&)>> steps_;
};

SimulatedUser::SimulatedUser() : script_(std::make_shared<Script>()) {
  std::weak_ptr<Script> weak = script_;
  // The hook is installed for the user's lifetime; it runs the next scripted
  // step, or hands over to the hook that was there before.
  auto* self = this;
  previous_hook_ = set_idle_hook([weak, self]() -> bool {
    auto s = weak.lock();
    if (s && !s->steps_.empty()) {
      auto step = std::move(s->steps_.front());
      s->steps_.pop_front();
      step(*self);
      return true;
    }
    return self->previous_hook_ ? self->previous_hook_() : false;
  });
}

SimulatedUser::~SimulatedUser() {
  set_idle_hook(std::move(previous_hook_));
}

void SimulatedUser::key_down(WORD vk) {
  send_key(vk, false);
}
void SimulatedUser::key_up(WORD vk) {
  send_key(vk, true);
}

void SimulatedUser::press(WORD vk, unsigned modifiers) {
  if (modifiers & kCtrl) key_down(VK_CONTROL);
  if (modifiers & kShift) key_down(VK_SHIFT);
  if (modifiers & kAlt) key_down(VK_MENU);
  key_down(vk);
  key_up(vk);
  if (modifiers & kAlt) key_up(VK_MENU);
  if (modifiers & kShift) key_up(VK_SHIFT);
  if (modifiers & kCtrl) key_up(VK_CONTROL);
}

void SimulatedUser::type_text(const std::wstring& text) {
  for (wchar_t ch : text) {
    SHORT scan = ch < 0x80 ? VkKeyScanW(ch) : -1;
    if (scan == -1) {
      type_packet(ch);
      continue;
    }
    unsigned mods = kNoModifier;
    if (scan & 0x100) mods |= kShift;
    if (scan & 0x200) mods |= kCtrl;
    if (scan & 0x400) mods |= kAlt;
    press(static_cast<WORD>(scan & 0xFF), mods);
  }
}

void SimulatedUser::type_packet(WCHAR ch) {
  send_unicode(ch, false);
  send_unicode(ch, true);
}

void SimulatedUser::mouse_move(POINT screen) {
  send_mouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, screen);
}

void SimulatedUser::button_down(MouseButton button, POINT screen) {
  POINT now;
  GetCursorPos(&now);
  if (now.x != screen.x || now.y != screen.y) mouse_move(screen);
  send_mouse(down_flag(button), screen);
}

void SimulatedUser::button_up(MouseButton button, POINT screen) {
  POINT now;
  GetCursorPos(&now);
  if (now.x != screen.x || now.y != screen.y) mouse_move(screen);
  send_mouse(up_flag(button), screen);
}

void SimulatedUser::click(POINT screen) {
  button_down(MouseButton::kLeft, screen);
  button_up(MouseButton::kLeft, screen);
}

void SimulatedUser::right_click(POINT screen) {
  button_down(MouseButton::kRight, screen);
  button_up(MouseButton::kRight, screen);
}

void SimulatedUser::double_click(POINT screen) {
  click(screen);
  wait(50);
  click(screen);
}

void SimulatedUser::drag(POINT from, POINT to, int steps) {
  steps = std::max(steps, 1);
  button_down(MouseButton::kLeft, from);
  for (int i = 1; i <= steps; ++i) {
    POINT p{from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps};
    mouse_move(p);
  }
  button_up(MouseButton::kLeft, to);
}

void SimulatedUser::wheel(int delta, POINT at) {
  POINT now;
  GetCursorPos(&now);
  if (now.x != at.x || now.y != at.y) mouse_move(at);
  send_mouse(MOUSEEVENTF_WHEEL, at, static_cast<DWORD>(delta));
}

void SimulatedUser::wait(uint64_t ms) {
  advance_clock(ms);
}

int SimulatedUser::pump_until_idle(int max_messages) {
  int n = 0;
  MSG m;
  while (n < max_messages && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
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

void SimulatedUser::script(std::function<void(SimulatedUser&)> step) {
  script_->steps_.push_back(std::move(step));
}

size_t SimulatedUser::script_steps_left() const {
  return script_->steps_.size();
}

void SimulatedUser::clear_script() {
  script_->steps_.clear();
}

}  // namespace standin
