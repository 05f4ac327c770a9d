// The simulated user: a person at the screen who acts only through hardware
// input (SendInput), the cursor position and the virtual clock, exactly as a
// real user reaches the windowing system. Tests and the demo drive the
// platform with it.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "standin_win.h"
#include "windows.h"

namespace standin {

// Modifier keys held around a key press.
enum Modifiers : unsigned { kNoModifier = 0, kCtrl = 1, kShift = 2, kAlt = 4 };

enum class MouseButton { kLeft, kRight, kMiddle };

class SimulatedUser {
 public:
  SimulatedUser();
  ~SimulatedUser();
  SimulatedUser(const SimulatedUser&) = delete;
  SimulatedUser& operator=(const SimulatedUser&) = delete;

  // Keyboard.
  void key_down(WORD vk);
  void key_up(WORD vk);
  // Presses and releases `vk` with the modifiers held around it.
  void press(WORD vk, unsigned modifiers = kNoModifier);
  // Types text on a US keyboard; characters it has no key for are typed as
  // Unicode packets.
  void type_text(const std::wstring& text);
  // Types one character as a Unicode packet (VK_PACKET), whatever key a
  // keyboard would make it with: how text from another layout or an input
  // method arrives.
  void type_packet(WCHAR ch);

  // Mouse, at screen points. Separate clicks do not move the clock, so two
  // clicks at one place in a row make a double click, as they would for a
  // quick person.
  void mouse_move(POINT screen);
  void button_down(MouseButton button, POINT screen);
  void button_up(MouseButton button, POINT screen);
  void click(POINT screen);
  void right_click(POINT screen);
  // Two clicks 50 ms apart.
  void double_click(POINT screen);
  // Left button down at `from`, `steps` moves along the line, release at `to`.
  void drag(POINT from, POINT to, int steps = 8);
  // Turns the wheel by `delta` (WHEEL_DELTA per notch) with the cursor at `at`.
  void wheel(int delta, POINT at);

  // Lets time pass.
  void wait(uint64_t ms);

  // Retrieves, translates and dispatches the calling thread's messages until
  // none is queued, no paint is pending and no timer is due. Returns how many
  // were handled; stops after `max_messages`. A WM_QUIT found is put back.
  int pump_until_idle(int max_messages = 100000);

  // Queues a step for whatever message loop next waits for input: each time
  // the user-interface thread would block, the next step runs. When the
  // script runs dry, the idle rule applies (Escape, then WM_QUIT).
  void script(std::function<void(SimulatedUser&)> step);
  size_t script_steps_left() const;
  void clear_script();

 private:
  struct Script;
  std::shared_ptr<Script> script_;
  IdleHook previous_hook_;
};

}  // namespace standin
