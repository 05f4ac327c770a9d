#include "screen_window.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <set>
#include <vector>

#include "standin_gdi.h"
#include "standin_win.h"

namespace standin {
namespace {

using Clock = std::chrono::steady_clock;

// How long one idle step waits for real input: the resolution of timers while the window is open.
constexpr int kWaitMs = 10;

// The virtual key of a key that types no text (or types it with Ctrl or Alt held); 0 if the
// platform has none.
WORD virtual_key(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return static_cast<WORD>('A' + (key - SDLK_a));
  if (key >= SDLK_0 && key <= SDLK_9) return static_cast<WORD>('0' + (key - SDLK_0));
  if (key >= SDLK_F1 && key <= SDLK_F12) return static_cast<WORD>(VK_F1 + (key - SDLK_F1));
  if (key >= SDLK_F13 && key <= SDLK_F24) return static_cast<WORD>(VK_F13 + (key - SDLK_F13));
  if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return static_cast<WORD>(VK_NUMPAD1 + (key - SDLK_KP_1));
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return VK_RETURN;
    case SDLK_ESCAPE:
      return VK_ESCAPE;
    case SDLK_BACKSPACE:
      return VK_BACK;
    case SDLK_TAB:
      return VK_TAB;
    case SDLK_SPACE:
      return VK_SPACE;
    case SDLK_UP:
      return VK_UP;
    case SDLK_DOWN:
      return VK_DOWN;
    case SDLK_LEFT:
      return VK_LEFT;
    case SDLK_RIGHT:
      return VK_RIGHT;
    case SDLK_HOME:
      return VK_HOME;
    case SDLK_END:
      return VK_END;
    case SDLK_PAGEUP:
      return VK_PRIOR;
    case SDLK_PAGEDOWN:
      return VK_NEXT;
    case SDLK_INSERT:
      return VK_INSERT;
    case SDLK_DELETE:
      return VK_DELETE;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
      return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
      return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT:
      return VK_MENU;
    case SDLK_APPLICATION:
    case SDLK_MENU:
      return VK_APPS;
    case SDLK_CAPSLOCK:
      return VK_CAPITAL;
    case SDLK_PAUSE:
      return VK_PAUSE;
    case SDLK_KP_0:
      return VK_NUMPAD0;
    case SDLK_KP_PERIOD:
      return VK_DECIMAL;
    case SDLK_KP_PLUS:
      return VK_ADD;
    case SDLK_KP_MINUS:
      return VK_SUBTRACT;
    case SDLK_KP_MULTIPLY:
      return VK_MULTIPLY;
    case SDLK_KP_DIVIDE:
      return VK_DIVIDE;
    case SDLK_MINUS:
      return VK_OEM_MINUS;
    case SDLK_EQUALS:
      return VK_OEM_PLUS;
    case SDLK_COMMA:
      return VK_OEM_COMMA;
    case SDLK_PERIOD:
      return VK_OEM_PERIOD;
    case SDLK_SEMICOLON:
      return VK_OEM_1;
    case SDLK_SLASH:
      return VK_OEM_2;
    case SDLK_BACKQUOTE:
      return VK_OEM_3;
    case SDLK_LEFTBRACKET:
      return VK_OEM_4;
    case SDLK_BACKSLASH:
      return VK_OEM_5;
    case SDLK_RIGHTBRACKET:
      return VK_OEM_6;
    case SDLK_QUOTE:
      return VK_OEM_7;
    default:
      return 0;
  }
}

// Whether a key press types text, which then arrives as text input: a printable key (any
// layout's), the keypad's character keys while Num Lock is on, with neither Ctrl nor the left
// Alt held (AltGr is part of the layout).
bool types_text(const SDL_Keysym& key) {
  if (key.mod & (KMOD_CTRL | KMOD_LALT | KMOD_GUI)) return false;
  const SDL_Keycode k = key.sym;
  if (k >= SDLK_KP_DIVIDE && k <= SDLK_KP_PERIOD && k != SDLK_KP_ENTER) return (key.mod & KMOD_NUM) != 0;
  if (k & SDLK_SCANCODE_MASK) return false;
  return k >= 0x20 && k != SDLK_DELETE;
}

std::wstring from_sdl_text(const char* utf8) {
  return from_utf8(utf8);
}

SDL_SystemCursor system_cursor(int idc) {
  switch (idc) {
    case 32513:
      return SDL_SYSTEM_CURSOR_IBEAM;
    case 32514:
      return SDL_SYSTEM_CURSOR_WAIT;
    case 32515:
      return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case 32644:
      return SDL_SYSTEM_CURSOR_SIZEWE;
    case 32645:
      return SDL_SYSTEM_CURSOR_SIZENS;
    case 32646:
      return SDL_SYSTEM_CURSOR_SIZEALL;
    case 32648:
      return SDL_SYSTEM_CURSOR_NO;
    case 32649:
      return SDL_SYSTEM_CURSOR_HAND;
    case 32650:
      return SDL_SYSTEM_CURSOR_WAITARROW;
    default:
      return SDL_SYSTEM_CURSOR_ARROW;
  }
}

}  // namespace

struct ScreenWindow::State {
  Options options_;
  SDL_Window* window_ = nullptr;
  SIZE size_{0, 0};                      // the screen size the window shows
  SDL_Surface* shadow_ = nullptr;        // the screen in 0x00RRGGBB, when the window's format differs
  SimulatedUser user_;                   // hands real input on
  IdleHook previous_hook_;               // the idle rule's hook before the window opened
  Clock::time_point synced_;             // real time the virtual clock last caught up with
  std::optional<RealInput> unreported_;  // handed on, not yet reported as handled
  Clock::time_point unreported_since_;   // when it was taken from the host system
  std::set<SDL_Scancode> text_keys_;     // pressed keys whose text comes as text input
  bool close_requested_ = false;
  int cursor_id_ = -1;  // the system cursor shown
  SDL_Cursor* cursor_ = nullptr;

  ~State() {
    if (cursor_) SDL_FreeCursor(cursor_);
    if (shadow_) SDL_FreeSurface(shadow_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  void sync_clock() {
    const Clock::time_point now = Clock::now();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - synced_).count();
    if (ms <= 0) return;
    advance_clock(static_cast<uint64_t>(ms));
    synced_ += std::chrono::milliseconds(ms);
  }

  POINT screen_point(int x, int y) const {
    return POINT{std::clamp(x, 0, static_cast<int>(size_.cx) - 1),
                 std::clamp(y, 0, static_cast<int>(size_.cy) - 1)};
  }

  // One character typed: as the key that types it on the platform's keyboard when the Shift
  // state held agrees, so the window gets the key as well; otherwise as a Unicode packet.
  void type_char(wchar_t ch) {
    const SHORT scan = ch < 0x80 ? VkKeyScanW(ch) : -1;
    const bool shift_held = (GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0;
    if (scan != -1 && (scan & 0x600) == 0 && ((scan & 0x100) != 0) == shift_held) {
      user_.key_down(static_cast<WORD>(scan & 0xFF));
      user_.key_up(static_cast<WORD>(scan & 0xFF));
      return;
    }
    user_.type_packet(ch);
  }

  // Hands one SDL event on. Returns the input to report once handled, if it is one.
  std::optional<RealInput> hand_on(const SDL_Event& e) {
    RealInput in;
    switch (e.type) {
      case SDL_MOUSEMOTION:
        user_.mouse_move(screen_point(e.motion.x, e.motion.y));
        return std::nullopt;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        if (e.button.button != SDL_BUTTON_LEFT && e.button.button != SDL_BUTTON_RIGHT &&
            e.button.button != SDL_BUTTON_MIDDLE)
          return std::nullopt;
        in.kind = e.type == SDL_MOUSEBUTTONDOWN ? RealInput::Kind::kButtonDown : RealInput::Kind::kButtonUp;
        in.button = e.button.button == SDL_BUTTON_LEFT    ? MouseButton::kLeft
                    : e.button.button == SDL_BUTTON_RIGHT ? MouseButton::kRight
                                                          : MouseButton::kMiddle;
        in.at = screen_point(e.button.x, e.button.y);
        if (in.kind == RealInput::Kind::kButtonDown)
          user_.button_down(in.button, in.at);
        else
          user_.button_up(in.button, in.at);
        return in;
      }
      case SDL_MOUSEWHEEL: {
        const int notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        if (notches == 0) return std::nullopt;
        in.kind = RealInput::Kind::kWheel;
        in.wheel = notches * WHEEL_DELTA;
        GetCursorPos(&in.at);
        user_.wheel(in.wheel, in.at);
        return in;
      }
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        const bool down = e.type == SDL_KEYDOWN;
        const SDL_Scancode code = e.key.keysym.scancode;
        if (down && types_text(e.key.keysym)) text_keys_.insert(code);
        if (text_keys_.count(code)) {
          if (!down) text_keys_.erase(code);
          return std::nullopt;
        }
        in.vk = virtual_key(e.key.keysym.sym);
        if (in.vk == 0) return std::nullopt;
        in.kind = down ? RealInput::Kind::kKeyDown : RealInput::Kind::kKeyUp;
        GetCursorPos(&in.at);
        if (down)
          user_.key_down(in.vk);
        else
          user_.key_up(in.vk);
        return in;
      }
      case SDL_TEXTINPUT:
        in.kind = RealInput::Kind::kText;
        in.text = from_sdl_text(e.text.text);
        GetCursorPos(&in.at);
        for (wchar_t ch : in.text) type_char(ch);
        return in;
      case SDL_WINDOWEVENT:
        // Uncovered, or grown to the screen's new size: the whole screen again.
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
          present_all();
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) request_close();
        return std::nullopt;
      case SDL_QUIT:
        request_close();
        return std::nullopt;
      default:
        return std::nullopt;
    }
  }

  void request_close() {
    close_requested_ = true;
    // Posted, as the close button's command reaches a window through its queue.
    if (options_.close_target) PostMessageW(options_.close_target, WM_CLOSE, 0, 0);
  }

  bool idle_step() {
    sync_clock();
    present();
    if (unreported_) {
      RealInput in = std::move(*unreported_);
      unreported_.reset();
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - unreported_since_).count();
      if (options_.on_handled) options_.on_handled(in, ms);
    }
    // Waits for real input, then hands on everything up to and including the next input
    // worth a report, so each is handled before the next arrives.
    SDL_Event e;
    if (!SDL_WaitEventTimeout(&e, kWaitMs)) {
      sync_clock();
      return false;
    }
    do {
      const Clock::time_point taken = Clock::now();
      sync_clock();
      if (std::optional<RealInput> in = hand_on(e)) {
        unreported_ = std::move(in);
        unreported_since_ = taken;
        return true;
      }
    } while (SDL_PollEvent(&e));
    return true;
  }

  void fit_window() {
    const SIZE size = screen_size();
    if (size.cx == size_.cx && size.cy == size_.cy) return;
    size_ = size;
    SDL_SetWindowSize(window_, size.cx, size.cy);
    if (shadow_) SDL_FreeSurface(shadow_);
    shadow_ = nullptr;
    present_all();
  }

  void show_cursor() {
    const int id = cursor_resource_id(current_cursor());
    if (id == cursor_id_) return;
    cursor_id_ = id;
    SDL_Cursor* cursor = SDL_CreateSystemCursor(system_cursor(id));
    if (!cursor) return;
    SDL_SetCursor(cursor);
    if (cursor_) SDL_FreeCursor(cursor_);
    cursor_ = cursor;
  }

  int copy_and_show(const std::vector<RECT>& areas) {
    if (areas.empty()) return 0;
    SDL_Surface* target = SDL_GetWindowSurface(window_);
    if (!target) return 0;
    // The screen's pixels are 0x00RRGGBB: copied straight into a window of that format,
    // otherwise through a shadow of the screen that SDL converts from.
    const bool direct = target->format->format == SDL_PIXELFORMAT_RGB888 ||
                        target->format->format == SDL_PIXELFORMAT_ARGB8888;
    if (!direct && !shadow_)
      shadow_ = SDL_CreateRGBSurfaceWithFormat(0, size_.cx, size_.cy, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Surface* image = direct ? target : shadow_;
    if (!image) return 0;
    std::vector<SDL_Rect> shown;
    SDL_LockSurface(image);
    for (const RECT& r : areas) {
      RECT fit{std::max(r.left, LONG{0}), std::max(r.top, LONG{0}),
               std::min(r.right, LONG{std::min(size_.cx, image->w)}),
               std::min(r.bottom, LONG{std::min(size_.cy, image->h)})};
      if (fit.right <= fit.left || fit.bottom <= fit.top) continue;
      if (!copy_screen_area(fit, static_cast<DWORD*>(image->pixels), image->pitch / 4)) continue;
      shown.push_back(SDL_Rect{fit.left, fit.top, fit.right - fit.left, fit.bottom - fit.top});
    }
    SDL_UnlockSurface(image);
    if (!direct)
      for (SDL_Rect& r : shown) {
        SDL_Rect to = r;
        SDL_BlitSurface(shadow_, &r, target, &to);
      }
    if (!shown.empty()) SDL_UpdateWindowSurfaceRects(window_, shown.data(), static_cast<int>(shown.size()));
    return static_cast<int>(shown.size());
  }

  int present() {
    fit_window();
    show_cursor();
    return copy_and_show(take_screen_damage());
  }

  void present_all() {
    take_screen_damage();
    copy_and_show({RECT{0, 0, size_.cx, size_.cy}});
  }
};

std::unique_ptr<ScreenWindow> ScreenWindow::open(Options options, std::string* error) {
  // The window's surface in the display's own memory (X11 shared memory) rather than a texture
  // of a renderer: areas go straight to the screen, with no copy of the whole frame each time and
  // no software OpenGL where the display has none. The environment may still choose otherwise.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    if (error) *error = std::string("no display to open a window on (") + SDL_GetError() + ")";
    return nullptr;
  }
  // SDL falls back on drivers that show nothing when no display is reachable; a person would
  // wait for a window that never comes. They are taken only when asked for by name.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if ((driver == "dummy" || driver == "offscreen" || driver == "evdev") && !(asked && driver == asked)) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (error) *error = "no display to open a window on (is DISPLAY set?)";
    return nullptr;
  }
  auto state = std::make_unique<State>();
  state->options_ = std::move(options);
  state->size_ = screen_size();
  state->window_ =
      SDL_CreateWindow(state->options_.title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                       state->size_.cx, state->size_.cy, SDL_WINDOW_SHOWN);
  if (!state->window_) {
    if (error) *error = std::string("the window could not be created (") + SDL_GetError() + ")";
    return nullptr;
  }
  SDL_StartTextInput();
  state->synced_ = Clock::now();
  state->present_all();
  State* s = state.get();
  // Scripted steps, if any, still come first; then the person.
  state->previous_hook_ = set_idle_hook([s]() -> bool {
    if (s->previous_hook_ && s->previous_hook_()) return true;
    s->idle_step();
    return true;
  });
  return std::unique_ptr<ScreenWindow>(new ScreenWindow(std::move(state)));
}

ScreenWindow::ScreenWindow(std::unique_ptr<State> state) : state_(std::move(state)) {}

ScreenWindow::~ScreenWindow() {
  set_idle_hook(std::move(state_->previous_hook_));
}

int ScreenWindow::present() {
  return state_->present();
}

void ScreenWindow::present_all() {
  state_->present_all();
}

bool ScreenWindow::close_requested() const {
  return state_->close_requested_;
}

bool ScreenWindow::idle_step() {
  return state_->idle_step();
}

}  // namespace standin
