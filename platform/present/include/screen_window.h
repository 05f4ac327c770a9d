// The virtual screen in one real window on the host's desktop (SDL2), and a
// person's real mouse and keyboard in it. The window shows the screen at its
// own size and repaints only what was drawn since the last frame; real input
// goes through the simulated user, the same path scripted input takes; and the
// virtual clock follows real time while the window is open. Not part of the
// real platform's API.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "simulated_user.h"
#include "windows.h"

namespace standin {

// One input the window took from the person, as it was handed on.
struct RealInput {
  enum class Kind { kButtonDown, kButtonUp, kWheel, kKeyDown, kKeyUp, kText };
  Kind kind = Kind::kButtonDown;
  POINT at{0, 0};  // screen point of the cursor
  MouseButton button = MouseButton::kLeft;
  int wheel = 0;      // kWheel: WHEEL_DELTA per notch, positive away from the person
  WORD vk = 0;        // kKeyDown, kKeyUp
  std::wstring text;  // kText: the characters typed
};

class ScreenWindow {
 public:
  struct Options {
    std::string title = "WEXUI";
    // The window that gets WM_CLOSE when the person closes the real window.
    HWND close_target = nullptr;
    // Called once an input has been handled: the messages it caused are dispatched, the
    // screen is repainted and shown. `ms` is the time from taking the input from the host
    // system to the new frame on its screen.
    std::function<void(const RealInput& input, double ms)> on_handled;
  };

  // Opens the window, the size of the virtual screen, and takes over the idle rule: while
  // the user-interface thread has nothing to do, the window shows what changed, waits for
  // real input (a few milliseconds at most) and lets the virtual clock catch up with real
  // time. Null, with `error` set, when there is no display.
  static std::unique_ptr<ScreenWindow> open(Options options, std::string* error);
  ~ScreenWindow();
  ScreenWindow(const ScreenWindow&) = delete;
  ScreenWindow& operator=(const ScreenWindow&) = delete;

  // Shows what was drawn on the virtual screen since the last frame; the window follows the
  // screen's size. Returns how many areas it copied.
  int present();
  // Shows the whole screen.
  void present_all();
  // The person asked to close the window (WM_CLOSE has gone to the close target).
  bool close_requested() const;

  // Runs one step of the idle rule by hand; benchmarks and tests that pump themselves use it.
  // Returns whether an input was handed on.
  bool idle_step();

 private:
  struct State;
  explicit ScreenWindow(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace standin
