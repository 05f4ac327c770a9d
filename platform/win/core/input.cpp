// Hardware input. SendInput records raw events in one system-wide input
// queue; a thread retrieving messages routes each event when it reaches it:
// keys to the focus window (or, with no focus, to the active window as
// WM_SYSKEY*), mouse events to the capture window or the window under the
// point, wheel turns to the focus window. Input under a disabled window is
// dropped. Double clicks are recognised at that point too, by time, distance,
// button and window, for classes with CS_DBLCLKS (always in the non-client
// area).
//
// Keyboard state: GetAsyncKeyState follows the events as they are injected;
// GetKeyState follows them as their messages are retrieved. That retrieval
// state is kept once for the process rather than per thread.
//
// Mouse input with MOUSEEVENTF_ABSOLUTE takes screen pixels. A VK_PACKET key
// (KEYEVENTF_UNICODE) carries its character in the high word of lParam.
#include <cwctype>

#include "standin_gdi.h"
#include "wm_internal.h"

namespace standin {
namespace {

struct ScanEntry {
  BYTE vk;
  BYTE scan;
};
// Virtual key and scan code pairs, read in both directions by MapVirtualKeyW. A lookup takes the
// first match, and unlisted keys map to 0.
const ScanEntry kScanCodes[] = {
    {VK_ESCAPE, 1},    {'1', 2},          {'2', 3},           {'3', 4},
    {'4', 5},          {'5', 6},          {'6', 7},           {'7', 8},
    {'8', 9},          {'9', 10},         {'0', 11},          {VK_OEM_MINUS, 12},
    {VK_OEM_PLUS, 13}, {VK_BACK, 14},     {VK_TAB, 15},       {'Q', 16},
    {'W', 17},         {'E', 18},         {'R', 19},          {'T', 20},
    {'Y', 21},         {'U', 22},         {'I', 23},          {'O', 24},
    {'P', 25},         {VK_OEM_4, 26},    {VK_OEM_6, 27},     {VK_RETURN, 28},
    {VK_CONTROL, 29},  {'A', 30},         {'S', 31},          {'D', 32},
    {'F', 33},         {'G', 34},         {'H', 35},          {'J', 36},
    {'K', 37},         {'L', 38},         {VK_OEM_1, 39},     {VK_OEM_7, 40},
    {VK_OEM_3, 41},    {VK_SHIFT, 42},    {VK_OEM_5, 43},     {'Z', 44},
    {'X', 45},         {'C', 46},         {'V', 47},          {'B', 48},
    {'N', 49},         {'M', 50},         {VK_OEM_COMMA, 51}, {VK_OEM_PERIOD, 52},
    {VK_OEM_2, 53},    {VK_RSHIFT, 54},   {VK_MULTIPLY, 55},  {VK_MENU, 56},
    {VK_SPACE, 57},    {VK_CAPITAL, 58},  {VK_F1, 59},        {VK_F2, 60},
    {VK_F3, 61},       {VK_F4, 62},       {VK_F5, 63},        {VK_F6, 64},
    {VK_F7, 65},       {VK_F8, 66},       {VK_F9, 67},        {VK_F10, 68},
    {VK_NUMLOCK, 69},  {VK_SCROLL, 70},   {VK_HOME, 71},      {VK_UP, 72},
    {VK_PRIOR, 73},    {VK_SUBTRACT, 74}, {VK_LEFT, 75},      {VK_NUMPAD5, 76},
    {VK_RIGHT, 77},    {VK_ADD, 78},      {VK_END, 79},       {VK_DOWN, 80},
    {VK_NEXT, 81},     {VK_INSERT, 82},   {VK_DELETE, 83},    {VK_F11, 87},
    {VK_F12, 88},      {VK_LWIN, 91},     {VK_RWIN, 92},      {VK_APPS, 93},
};

// Keys whose keyboard lParam gets the extended bit (bit 24).
bool is_extended(WORD vk) {
  switch (vk) {
    case VK_INSERT:
    case VK_DELETE:
    case VK_HOME:
    case VK_END:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_APPS:
    case VK_LWIN:
    case VK_RWIN:
    case VK_RCONTROL:
    case VK_RMENU:
    case VK_DIVIDE:
    case VK_NUMLOCK:
      return true;
    default:
      return false;
  }
}

// The generic key a left/right key stands for, or the key itself.
WORD generic_vk(WORD vk) {
  switch (vk) {
    case VK_LSHIFT:
    case VK_RSHIFT:
      return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL:
      return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU:
      return VK_MENU;
    default:
      return vk;
  }
}

// Returns 0 for keys without a generic form, and apply_key's set ignores 0.
WORD left_variant(WORD vk) {
  switch (vk) {
    case VK_SHIFT:
      return VK_LSHIFT;
    case VK_CONTROL:
      return VK_LCONTROL;
    case VK_MENU:
      return VK_LMENU;
    default:
      return 0;
  }
}

// Updates a 256-byte key state. Bit 0x80 means down. Bit 0x01 flips on each up-to-down transition
// but not on a repeated down. Both the generic and the sided entry change: VK_RSHIFT updates
// VK_SHIFT and VK_RSHIFT, and VK_SHIFT updates VK_SHIFT and VK_LSHIFT.
void apply_key(BYTE* keys, WORD vk, bool up) {
  auto set = [&](WORD k) {
    if (!k) return;
    if (up) {
      keys[k] &= ~0x80;
    } else {
      // Example: VK_CAPITAL goes 0x00 to 0x81 on down, then 0x01 on up, then 0x80 on the next
      // down.
      if (!(keys[k] & 0x80)) keys[k] ^= 0x01;
      keys[k] |= 0x80;
    }
  };
  WORD g = generic_vk(vk);
  set(g);
  if (g != vk)
    set(vk);
  else
    set(left_variant(vk));
}

// Only button, Shift and Ctrl down bits become MK_ flags; Alt is not reported.
WORD mk_state(const BYTE* keys) {
  WORD mk = 0;
  if (keys[VK_LBUTTON] & 0x80) mk |= MK_LBUTTON;
  if (keys[VK_RBUTTON] & 0x80) mk |= MK_RBUTTON;
  if (keys[VK_MBUTTON] & 0x80) mk |= MK_MBUTTON;
  if (keys[VK_XBUTTON1] & 0x80) mk |= MK_XBUTTON1;
  if (keys[VK_XBUTTON2] & 0x80) mk |= MK_XBUTTON2;
  if (keys[VK_SHIFT] & 0x80) mk |= MK_SHIFT;
  if (keys[VK_CONTROL] & 0x80) mk |= MK_CONTROL;
  return mk;
}

WORD button_vk(UINT msg, WORD xbutton) {
  switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
      return VK_LBUTTON;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
      return VK_RBUTTON;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
      return VK_MBUTTON;
    case WM_XBUTTONDOWN:
    case WM_XBUTTONUP:
      // Any xbutton value other than XBUTTON2 counts as XBUTTON1.
      return xbutton == XBUTTON2 ? VK_XBUTTON2 : VK_XBUTTON1;
    default:
      return 0;
  }
}

bool is_button_down(UINT msg) {
  return msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN || msg == WM_XBUTTONDOWN;
}

bool is_button_up(UINT msg) {
  return msg == WM_LBUTTONUP || msg == WM_RBUTTONUP || msg == WM_MBUTTONUP || msg == WM_XBUTTONUP;
}

// Character a key gives with the given key state on a US keyboard; 0 if none.
WCHAR key_char(WORD vk, const BYTE* keys, LPARAM lparam) {
  // Modifiers are read from down bits, but Caps Lock from its toggle bit.
  bool ctrl = keys[VK_CONTROL] & 0x80, alt = keys[VK_MENU] & 0x80, shift = keys[VK_SHIFT] & 0x80;
  bool caps = keys[VK_CAPITAL] & 0x01;
  // VK_PACKET is checked before the Ctrl+Alt test, so its character passes whatever modifiers are
  // held.
  if (vk == VK_PACKET) return static_cast<WCHAR>(HIWORD(lparam));
  if (ctrl && alt) return 0;
  if (vk >= 'A' && vk <= 'Z') {
    // Ctrl plus a letter gives a control code from 1 to 26; for example, Ctrl+C gives 'C' - 'A' +
    // 1 = 3.
    if (ctrl) return static_cast<WCHAR>(vk - 'A' + 1);
    // Shift and Caps Lock cancel each other, so with both on, 'A' gives 'a'.
    return (shift != caps) ? vk : static_cast<WCHAR>(vk - 'A' + 'a');
  }
  if (vk >= '0' && vk <= '9') {
    if (ctrl) return 0;
    // Shifted digits are indexed by the digit; for example, Shift+'2' takes index 2, which is '@'.
    return shift ? L")!@#$%^&*("[vk - '0'] : vk;
  }
  // Numpad digits ignore both Shift and NumLock.
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return static_cast<WCHAR>('0' + vk - VK_NUMPAD0);
  switch (vk) {
    case VK_SPACE:
      return L' ';
    case VK_RETURN:
      return ctrl ? L'\n' : L'\r';
    case VK_ESCAPE:
      return 0x1B;
    case VK_BACK:
      return ctrl ? 0x7F : 0x08;
    case VK_TAB:
      return ctrl ? 0 : L'\t';
    case VK_MULTIPLY:
      return L'*';
    case VK_ADD:
      return L'+';
    case VK_SUBTRACT:
      return L'-';
    case VK_DECIMAL:
      return L'.';
    case VK_DIVIDE:
      return L'/';
    default:
      break;
  }
  struct Oem {
    WORD vk;
    WCHAR plain, shifted, control;
  };
  static const Oem kOem[] = {
      {VK_OEM_1, L';', L':', 0},     {VK_OEM_PLUS, L'=', L'+', 0},   {VK_OEM_COMMA, L',', L'<', 0},
      {VK_OEM_MINUS, L'-', L'_', 0}, {VK_OEM_PERIOD, L'.', L'>', 0}, {VK_OEM_2, L'/', L'?', 0},
      {VK_OEM_3, L'`', L'~', 0},     {VK_OEM_4, L'[', L'{', 0x1B},   {VK_OEM_5, L'\\', L'|', 0x1C},
      {VK_OEM_6, L']', L'}', 0x1D},  {VK_OEM_7, L'\'', L'"', 0}};
  for (const Oem& o : kOem)
    if (o.vk == vk) return ctrl ? o.control : (shift ? o.shifted : o.plain);
  return 0;
}

// drop means no window can take the event. captured means the target came from the mouse capture,
// which makes take_input skip hit testing, click activation and WM_SETCURSOR.
struct Routed {
  HWND hwnd = nullptr;
  DWORD thread = 0;
  bool drop = false;
  bool captured = false;
};

Routed route(const RawInput& ev) {
  Desktop& d = desk();
  Routed r;
  if (ev.keyboard || ev.mouse_msg == WM_MOUSEWHEEL || ev.mouse_msg == WM_MOUSEHWHEEL) {
    // With no focus, keyboard events fall back to the active window. Wheel events get a null
    // target and are dropped.
    HWND target = d.focus_ ? d.focus_ : (ev.keyboard ? d.active_ : nullptr);
    // An open menu takes the keyboard whatever window has the focus; the
    // focus keeps the message when it belongs to the menu's thread.
    if (HWND menu_window = ev.keyboard ? menu_loop_window() : nullptr) {
      Window* focus = window_from_handle(target);
      Window* menu = window_from_handle(menu_window);
      // The menu window takes the key when there is no focus window or the focus is on another
      // thread.
      if (menu && (!focus || focus->thread_ != menu->thread_)) target = menu_window;
    }
    Window* w = window_from_handle(target);
    // A null or stale target handle drops the event.
    if (!w) {
      r.drop = true;
      return r;
    }
    r.hwnd = target;
    r.thread = w->thread_;
    return r;
  }
  // The capture window wins over the window under the point, and its enabled state is not checked.
  if (Window* c = window_from_handle(d.capture_)) {
    r.hwnd = c->handle_;
    r.thread = c->thread_;
    r.captured = true;
    return r;
  }
  Window* w = window_at_point(ev.pt);
  // The event is dropped when there is no window at the point or enabled_chain rejects the window.
  if (!w || !enabled_chain(w)) {
    r.drop = true;
    return r;
  }
  r.hwnd = w->handle_;
  r.thread = w->thread_;
  return r;
}

// Linear search by sequence number. It returns false when another thread has already removed the
// event.
bool find_event(uint64_t seq, std::deque<RawInput>::iterator* out) {
  auto& in = desk().input_;
  for (auto it = in.begin(); it != in.end(); ++it)
    if (it->seq == seq) {
      *out = it;
      return true;
    }
  return false;
}

void erase_event(uint64_t seq) {
  std::deque<RawInput>::iterator it;
  if (find_event(seq, &it)) desk().input_.erase(it);
}

// Builds the message for a keyboard event routed to `target`.
MSG keyboard_message(const RawInput& ev, HWND target, bool to_focus) {
  const BYTE* keys = desk().sync_keys_;
  // The Alt key's own down event counts as Alt held, because sync_keys_ is updated only after the
  // message is taken.
  bool alt = (keys[VK_MENU] & 0x80) || (ev.vk == VK_MENU && !ev.up);
  bool ctrl = keys[VK_CONTROL] & 0x80;
  // Example: Alt+X to the focus window gives WM_SYSKEYDOWN, and Ctrl+Alt+X gives WM_KEYDOWN. Any
  // key sent to the active window for lack of focus is a sys message.
  bool sys = (alt && !ctrl) || ev.vk == VK_F10 || ev.vk == VK_MENU || !to_focus;
  UINT msg = ev.up ? (sys ? WM_SYSKEYUP : WM_KEYUP) : (sys ? WM_SYSKEYDOWN : WM_KEYDOWN);
  // The previous-state bit comes from sync_keys_ before this event is applied to it.
  LPARAM lp = keyboard_lparam(ev.vk, ev.scan, ev.up, ev.extended, (keys[ev.vk] & 0x80) != 0, alt && !ctrl);
  // For VK_PACKET, bits 16 to 31 (scan code and flags) are replaced by the character, and the
  // repeat count of 1 stays.
  if (ev.vk == VK_PACKET) lp = (lp & 0xFFFF) | (static_cast<LPARAM>(ev.ch) << 16);
  return MSG{target, msg, ev.vk, lp, ev.time, ev.pt};
}

bool is_double_click(const RawInput& ev, HWND target, UINT client_msg, bool client) {
  Desktop& d = desk();
  // A down right after a double click cannot start another, so three quick clicks give down,
  // double click, down.
  if (!is_button_down(client_msg) || d.last_was_dblclk_) return false;
  if (client) {
    Window* w = window_from_handle(target);
    // Client double clicks require CS_DBLCLKS on the class; non-client ones do not.
    if (!w || !(w->cls_->style_ & CS_DBLCLKS)) return false;
  }
  if (d.last_click_msg_ != client_msg || d.last_click_hwnd_ != target) return false;
  // The unsigned subtraction also gives the right interval when the millisecond time wraps.
  if (ev.time - d.last_click_time_ > d.double_click_time_) return false;
  // Example: with SM_CXDOUBLECLK = 4, half_x is 2, so the second click may be up to 2 pixels away
  // on that axis.
  int half_x = GetSystemMetrics(SM_CXDOUBLECLK) / 2, half_y = GetSystemMetrics(SM_CYDOUBLECLK) / 2;
  return std::abs(ev.pt.x - d.last_click_pt_.x) <= half_x && std::abs(ev.pt.y - d.last_click_pt_.y) <= half_y;
}

}  // namespace

LPARAM keyboard_lparam(WORD, WORD scan, bool up, bool extended, bool was_down, bool alt) {
  // Example: the down event for scan 30, not previously down, gives 0x001E0001. Its up event adds
  // bits 30 and 31, giving 0xC01E0001.
  DWORD lp = 1 | (static_cast<DWORD>(scan & 0xFF) << 16);
  if (extended) lp |= 1u << 24;
  if (alt) lp |= 1u << 29;
  if (was_down || up) lp |= 1u << 30;
  if (up) lp |= 1u << 31;
  return static_cast<LPARAM>(lp);
}

void push_key_event(WORD vk, WORD scan, bool up, WCHAR ch, bool synthetic) {
  Lock lock(wm_mutex());
  Desktop& d = desk();
  // A scan of 0 is looked up from the virtual key, and keys missing from the table keep 0.
  if (!scan) scan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
  // The async state follows the event at injection; sync_keys_ changes only when take_input
  // removes or drops it.
  apply_key(d.async_keys_, vk, up);
  RawInput ev{};
  ev.seq = ++d.input_seq_;
  ev.keyboard = true;
  // The queued key is the generic one, so VK_LSHIFT reports VK_SHIFT, while the extended bit uses
  // the original key (VK_RCONTROL sets it).
  ev.vk = generic_vk(vk);
  ev.scan = scan;
  ev.up = up;
  ev.extended = is_extended(vk);
  ev.ch = ch;
  ev.pt = d.cursor_pos_;
  ev.time = static_cast<DWORD>(now_ms());
  ev.synthetic = synthetic;
  d.input_.push_back(ev);
  // Every queue is woken because routing is decided only at retrieval.
  wake_all_queues();
}

void push_mouse_event(UINT msg, POINT pt, short wheel, WORD xbutton, bool synthetic) {
  Lock lock(wm_mutex());
  Desktop& d = desk();
  SIZE s = screen_size();
  // The point is clamped to the screen, then to the clip rectangle, whose right and bottom edges
  // are exclusive; for example, x = 2000 on a 1024-pixel screen becomes 1023.
  pt.x = std::clamp<LONG>(pt.x, 0, s.cx - 1);
  pt.y = std::clamp<LONG>(pt.y, 0, s.cy - 1);
  if (d.clip_cursor_on_) {
    pt.x = std::clamp<LONG>(pt.x, d.clip_cursor_.left, d.clip_cursor_.right - 1);
    pt.y = std::clamp<LONG>(pt.y, d.clip_cursor_.top, d.clip_cursor_.bottom - 1);
  }
  // Only moves change the cursor position. Button and wheel events are stamped with the current
  // position, not the pt passed in.
  if (msg == WM_MOUSEMOVE) d.cursor_pos_ = pt;
  if (WORD b = button_vk(msg, xbutton)) apply_key(d.async_keys_, b, is_button_up(msg));
  RawInput ev{};
  ev.seq = ++d.input_seq_;
  ev.keyboard = false;
  ev.mouse_msg = msg;
  // The MK flags already include this event's own button, since the async state was updated above.
  ev.mk = mk_state(d.async_keys_);
  ev.wheel = wheel;
  ev.xbutton = xbutton;
  ev.pt = msg == WM_MOUSEMOVE ? pt : d.cursor_pos_;
  ev.time = static_cast<DWORD>(now_ms());
  ev.synthetic = synthetic;
  d.input_.push_back(ev);
  wake_all_queues();
}

// Takes no lock itself. Defaults are a 500 ms double-click time and 3 wheel lines.
void reset_input_state() {
  Desktop& d = desk();
  d.input_.clear();
  memset(d.async_keys_, 0, sizeof(d.async_keys_));
  memset(d.sync_keys_, 0, sizeof(d.sync_keys_));
  d.cursor_pos_ = POINT{0, 0};
  d.clip_cursor_on_ = false;
  d.last_click_msg_ = 0;
  d.last_click_hwnd_ = nullptr;
  d.last_click_time_ = 0;
  d.last_was_dblclk_ = false;
  d.double_click_time_ = 500;
  d.wheel_lines_ = 3;
}

bool take_input(ThreadQueue* q, MSG* out, HWND filter, UINT min, UINT max, bool remove) {
  // Raising `after` past an event the filter rejected lets the next scan skip it, so the loop ends
  // when nothing matches.
  uint64_t after = 0;  // events up to this sequence number were looked at
  for (;;) {
    RawInput ev;
    Routed r;
    {
      Lock lock(wm_mutex());
      auto& in = desk().input_;
      bool found = false;
      for (auto it = in.begin(); it != in.end();) {
        if (it->seq <= after) {
          ++it;
          continue;
        }
        Routed rr = route(*it);
        // Whichever thread scans a dropped event erases it, even if that thread would never have
        // received it.
        if (rr.drop) {
          // Nobody can receive it: the event is lost, but the key state still follows it.
          if (it->keyboard)
            apply_key(desk().sync_keys_, it->vk, it->up);
          else if (WORD b = button_vk(it->mouse_msg, it->xbutton))
            apply_key(desk().sync_keys_, b, is_button_up(it->mouse_msg));
          it = in.erase(it);
          continue;
        }
        // Events for other threads stay queued. Since the scan stops at the first event for this
        // thread, each thread takes its input in injection order.
        if (rr.thread != q->tid_) {
          ++it;
          continue;
        }
        ev = *it;
        r = rr;
        found = true;
        break;
      }
      if (!found) return false;
      after = ev.seq;
      if (ev.keyboard) {
        bool to_focus = desk().focus_ != nullptr;
        MSG m = keyboard_message(ev, r.hwnd, to_focus);
        // On a filter mismatch, the scan resumes after this event with the lock released and taken
        // again.
        if (!message_matches(m, filter, min, max)) continue;
        if (remove) {
          erase_event(ev.seq);
          // A peek leaves both the queue and sync_keys_ untouched.
          apply_key(desk().sync_keys_, ev.vk, ev.up);
          q->last_extra_ = ev.extra;
        }
        *out = m;
        return true;
      }
    }
    // Mouse: ask the window where the point is, unless it has the capture.
    UINT msg = ev.mouse_msg;
    // Captured and wheel events count as client without a hit test.
    LRESULT hit = HTCLIENT;
    bool wheel = msg == WM_MOUSEWHEEL || msg == WM_MOUSEHWHEEL;
    if (!r.captured && !wheel) {
      // The hit test, like every SendMessageW below, runs with wm_mutex() released.
      hit = SendMessageW(r.hwnd, WM_NCHITTEST, 0, MAKELPARAM(ev.pt.x, ev.pt.y));
      // A transparent child lets its parent take the event.
      while (hit == HTTRANSPARENT) {
        HWND parent = GetParent(r.hwnd);
        // The climb stops at a top-level window or one without a parent.
        if (!parent || !(GetWindowLongPtrW(r.hwnd, GWL_STYLE) & WS_CHILD)) break;
        r.hwnd = parent;
        hit = SendMessageW(r.hwnd, WM_NCHITTEST, 0, MAKELPARAM(ev.pt.x, ev.pt.y));
      }
    }
    bool client = hit == HTCLIENT;
    MSG m{r.hwnd, msg, 0, 0, ev.time, ev.pt};
    bool dbl;
    {
      Lock lock(wm_mutex());
      // Decided here but recorded as the last click only below, when the event is removed.
      dbl = is_double_click(ev, r.hwnd, msg, client);
    }
    if (wheel) {
      m.wParam = MAKEWPARAM(ev.mk, static_cast<WORD>(ev.wheel));
      m.lParam = MAKELPARAM(ev.pt.x, ev.pt.y);
    } else if (client) {
      if (dbl) m.message = msg + 2;  // WM_xBUTTONDOWN -> WM_xBUTTONDBLCLK
      POINT p = ev.pt;
      ScreenToClient(r.hwnd, &p);
      m.wParam = ev.mk;
      if (msg == WM_XBUTTONDOWN || msg == WM_XBUTTONUP) m.wParam = MAKEWPARAM(ev.mk, ev.xbutton);
      m.lParam = MAKELPARAM(p.x, p.y);
    } else {
      if (msg == WM_XBUTTONDOWN || msg == WM_XBUTTONUP) {
        // Non-client X buttons have their own messages (0xAB..0xAD).
        m.message = msg - WM_XBUTTONDOWN + 0xAB + (dbl ? 2 : 0);
      } else {
        // Example: WM_LBUTTONDOWN (0x201) minus WM_MOUSEMOVE (0x200) plus WM_NCMOUSEMOVE (0xA0)
        // gives 0xA1, WM_NCLBUTTONDOWN; with a double click it becomes WM_NCLBUTTONDBLCLK.
        m.message = msg - WM_MOUSEMOVE + WM_NCMOUSEMOVE + (dbl ? 2 : 0);
      }
      // Non-client messages carry the hit code and keep screen coordinates.
      m.wParam = static_cast<WPARAM>(hit);
      m.lParam = MAKELPARAM(ev.pt.x, ev.pt.y);
    }
    {
      Lock lock(wm_mutex());
      if (!message_matches(m, filter, min, max)) continue;
      if (!remove) {
        *out = m;
        return true;
      }
      std::deque<RawInput>::iterator it;
      // Another thread removed the event while the lock was released, so the scan restarts from
      // the beginning.
      if (!find_event(ev.seq, &it)) {
        after = 0;
        continue;
      }
      desk().input_.erase(it);
      if (WORD b = button_vk(msg, ev.xbutton)) apply_key(desk().sync_keys_, b, is_button_up(msg));
      if (is_button_down(msg)) {
        Desktop& d = desk();
        d.last_was_dblclk_ = dbl;
        d.last_click_msg_ = msg;
        d.last_click_hwnd_ = r.hwnd;
        d.last_click_time_ = ev.time;
        d.last_click_pt_ = ev.pt;
      }
      q->last_extra_ = ev.extra;
    }
    // Activation by click, and the cursor shape, before the message is returned.
    if (is_button_down(msg) && !r.captured) {
      HWND root = GetAncestor(r.hwnd, GA_ROOT);
      // Only a click in a window whose top-level ancestor is not active asks for activation.
      if (root && root != GetActiveWindow()) {
        LRESULT ma =
            SendMessageW(r.hwnd, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(root), MAKELPARAM(hit, msg));
        // A reply of 0 activates, like MA_ACTIVATE.
        if (ma == MA_ACTIVATE || ma == MA_ACTIVATEANDEAT || ma == 0) activate_window(root, true);
        // The event is already removed, so an eaten click is lost and the loop looks for the next
        // input.
        if (ma == MA_ACTIVATEANDEAT || ma == MA_NOACTIVATEANDEAT) continue;
      }
    }
    if (!r.captured && !wheel && IsWindow(r.hwnd))
      SendMessageW(r.hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(r.hwnd), MAKELPARAM(hit, msg));
    // Handlers run above may have destroyed the window; its message is discarded and the search
    // continues.
    if (!IsWindow(m.hwnd)) continue;
    *out = m;
    return true;
  }
}

}  // namespace standin

using namespace standin;

extern "C" {

UINT WINAPI SendInput(UINT count, LPINPUT inputs, int size) {
  // Rejects a wrong structure size or a null array with a nonzero count.
  if (size != sizeof(INPUT) || (!inputs && count)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  for (UINT i = 0; i < count; ++i) {
    const INPUT& in = inputs[i];
    if (in.type == INPUT_KEYBOARD) {
      const KEYBDINPUT& k = in.ki;
      bool up = (k.dwFlags & KEYEVENTF_KEYUP) != 0;
      // KEYEVENTF_UNICODE takes precedence over KEYEVENTF_SCANCODE, and the character travels in
      // wScan.
      if (k.dwFlags & KEYEVENTF_UNICODE)
        push_key_event(VK_PACKET, 0, up, k.wScan, false);
      else if (k.dwFlags & KEYEVENTF_SCANCODE)
        push_key_event(static_cast<WORD>(MapVirtualKeyW(k.wScan, MAPVK_VSC_TO_VK)), k.wScan, up, 0, false);
      else
        push_key_event(k.wVk, k.wScan, up, 0, false);
    } else if (in.type == INPUT_MOUSE) {
      const MOUSEINPUT& m = in.mi;
      POINT pos;
      {
        Lock lock(wm_mutex());
        pos = desk().cursor_pos_;
      }
      // The move is queued before any button in the same INPUT, so the click uses the new cursor
      // position.
      if (m.dwFlags & MOUSEEVENTF_MOVE) {
        // Absolute coordinates are screen pixels, not a normalised range.
        if (m.dwFlags & MOUSEEVENTF_ABSOLUTE)
          pos = POINT{m.dx, m.dy};
        else
          pos = POINT{pos.x + m.dx, pos.y + m.dy};
        push_mouse_event(WM_MOUSEMOVE, pos, 0, 0, false);
      }
      struct {
        DWORD flag;
        UINT msg;
      } const kButtons[] = {{MOUSEEVENTF_LEFTDOWN, WM_LBUTTONDOWN},   {MOUSEEVENTF_LEFTUP, WM_LBUTTONUP},
                            {MOUSEEVENTF_RIGHTDOWN, WM_RBUTTONDOWN},  {MOUSEEVENTF_RIGHTUP, WM_RBUTTONUP},
                            {MOUSEEVENTF_MIDDLEDOWN, WM_MBUTTONDOWN}, {MOUSEEVENTF_MIDDLEUP, WM_MBUTTONUP},
                            {MOUSEEVENTF_XDOWN, WM_XBUTTONDOWN},      {MOUSEEVENTF_XUP, WM_XBUTTONUP}};
      // Several flags in one INPUT give several events in table order; LEFTDOWN with LEFTUP gives
      // a down, then an up.
      for (auto& b : kButtons)
        if (m.dwFlags & b.flag) push_mouse_event(b.msg, pos, 0, static_cast<WORD>(m.mouseData), false);
      if (m.dwFlags & MOUSEEVENTF_WHEEL)
        push_mouse_event(WM_MOUSEWHEEL, pos, static_cast<short>(m.mouseData), 0, false);
      if (m.dwFlags & MOUSEEVENTF_HWHEEL)
        push_mouse_event(WM_MOUSEHWHEEL, pos, static_cast<short>(m.mouseData), 0, false);
    } else {
      // An unknown type stops the loop and returns the number already queued; those events stay
      // queued.
      SetLastError(ERROR_INVALID_PARAMETER);
      return i;
    }
  }
  // Reached only when every entry was accepted.
  note_real_input();
  return count;
}

void WINAPI keybd_event(BYTE vk, BYTE scan, DWORD flags, ULONG_PTR extra) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki = KEYBDINPUT{vk, scan, flags, 0, extra};
  SendInput(1, &in, sizeof(in));
}

void WINAPI mouse_event(DWORD flags, DWORD dx, DWORD dy, DWORD data, ULONG_PTR extra) {
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi = MOUSEINPUT{static_cast<LONG>(dx), static_cast<LONG>(dy), data, flags, 0, extra};
  SendInput(1, &in, sizeof(in));
}

SHORT WINAPI GetKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  Lock lock(wm_mutex());
  BYTE k = desk().sync_keys_[vk];
  // The high bit reports down and the low bit the toggle, as taken from sync_keys_.
  return static_cast<SHORT>(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

SHORT WINAPI GetAsyncKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  Lock lock(wm_mutex());
  // The async state reports no toggle bit.
  return static_cast<SHORT>((desk().async_keys_[vk] & 0x80) ? 0x8000 : 0);
}

BOOL WINAPI GetKeyboardState(LPBYTE keys) {
  if (!keys) return FALSE;
  Lock lock(wm_mutex());
  memcpy(keys, desk().sync_keys_, 256);
  return TRUE;
}

BOOL WINAPI SetKeyboardState(LPBYTE keys) {
  if (!keys) return FALSE;
  Lock lock(wm_mutex());
  memcpy(desk().sync_keys_, keys, 256);
  return TRUE;
}

UINT WINAPI MapVirtualKeyW(UINT code, UINT type) {
  switch (type) {
    case MAPVK_VK_TO_VSC:
      // Sided Ctrl and Alt and VK_LSHIFT fold to their generic key. VK_RSHIFT keeps its own table
      // entry.
      if (code == VK_LSHIFT) code = VK_SHIFT;
      if (code == VK_LCONTROL || code == VK_RCONTROL) code = VK_CONTROL;
      if (code == VK_LMENU || code == VK_RMENU) code = VK_MENU;
      for (auto& e : kScanCodes)
        if (e.vk == code) return e.scan;
      return 0;
    case MAPVK_VSC_TO_VK:
    case MAPVK_VSC_TO_VK_EX:
      for (auto& e : kScanCodes)
        if (e.scan == code) {
          // The EX form reports VK_LSHIFT for the Shift scan; the plain form folds VK_RSHIFT to
          // VK_SHIFT.
          if (type == MAPVK_VSC_TO_VK_EX && e.vk == VK_SHIFT) return VK_LSHIFT;
          if (type == MAPVK_VSC_TO_VK && e.vk == VK_RSHIFT) return VK_SHIFT;
          return e.vk;
        }
      return 0;
    case MAPVK_VK_TO_CHAR: {
      BYTE none[256]{};
      // No modifiers are down, and letters are uppercased: 'A' gives 'a', returned as 'A'.
      WCHAR c = key_char(static_cast<WORD>(code), none, 0);
      return (c >= L'a' && c <= L'z') ? static_cast<UINT>(towupper(c)) : c;
    }
    default:
      return 0;
  }
}

// Tries unshifted keys, then shifted, then Ctrl. The low byte is the key and the high byte is 1
// for Shift or 2 for Ctrl; -1 means none. For example, '@' gives 0x132.
SHORT WINAPI VkKeyScanW(WCHAR ch) {
  BYTE keys[256]{};
  for (int shift = 0; shift < 2; ++shift) {
    keys[VK_SHIFT] = shift ? 0x80 : 0;
    for (int vk = 1; vk < 256; ++vk) {
      // Numpad keys are skipped so digits and operators map to the main keys.
      if (vk == VK_PACKET || (vk >= VK_NUMPAD0 && vk <= VK_DIVIDE)) continue;
      if (key_char(static_cast<WORD>(vk), keys, 0) == ch) return static_cast<SHORT>(vk | (shift ? 0x100 : 0));
    }
  }
  keys[VK_SHIFT] = 0;
  keys[VK_CONTROL] = 0x80;
  for (int vk = 1; vk < 256; ++vk)
    if (key_char(static_cast<WORD>(vk), keys, 0) == ch) return static_cast<SHORT>(vk | 0x200);
  return -1;
}

BOOL WINAPI TranslateMessage(const MSG* msg) {
  if (!msg) return FALSE;
  UINT m = msg->message;
  if (m != WM_KEYDOWN && m != WM_SYSKEYDOWN && m != WM_KEYUP && m != WM_SYSKEYUP) return FALSE;
  // Key-ups produce no character but still count as translated.
  if (m == WM_KEYUP || m == WM_SYSKEYUP) return TRUE;
  BYTE keys[256];
  // Uses sync_keys_ as they stand when the message is translated.
  GetKeyboardState(keys);
  WCHAR c = key_char(static_cast<WORD>(msg->wParam), keys, msg->lParam);
  if (!c) return TRUE;
  // The character is posted with the key message's lParam.
  PostMessageW(msg->hwnd, m == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR, c, msg->lParam);
  return TRUE;
}

UINT WINAPI GetDoubleClickTime(void) {
  Lock lock(wm_mutex());
  return desk().double_click_time_;
}

BOOL WINAPI SetDoubleClickTime(UINT ms) {
  Lock lock(wm_mutex());
  // 0 restores the 500 ms default.
  desk().double_click_time_ = ms ? ms : 500;
  return TRUE;
}

BOOL WINAPI GetCursorPos(LPPOINT p) {
  if (!p) return FALSE;
  Lock lock(wm_mutex());
  *p = desk().cursor_pos_;
  return TRUE;
}

BOOL WINAPI SetCursorPos(int x, int y) {
  // Goes through the input queue, so clamping and clipping apply. The cursor position changes at
  // once.
  push_mouse_event(WM_MOUSEMOVE, POINT{x, y}, 0, 0, false);
  return TRUE;
}

BOOL WINAPI ClipCursor(const RECT* r) {
  Lock lock(wm_mutex());
  // A null rectangle removes the clip.
  desk().clip_cursor_on_ = r != nullptr;
  if (r) desk().clip_cursor_ = *r;
  return TRUE;
}

BOOL WINAPI GetClipCursor(LPRECT r) {
  if (!r) return FALSE;
  Lock lock(wm_mutex());
  if (desk().clip_cursor_on_) {
    *r = desk().clip_cursor_;
  } else {
    // Without a clip, the whole screen is reported.
    SIZE s = screen_size();
    *r = RECT{0, 0, s.cx, s.cy};
  }
  return TRUE;
}

// Captures the mouse and watches it until it leaves the drag rectangle around
// `pt` (TRUE) or the left button is released or Escape is pressed (FALSE).
BOOL WINAPI DragDetect(HWND hwnd, POINT pt) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  int hx = GetSystemMetrics(SM_CXDRAG) / 2, hy = GetSystemMetrics(SM_CYDRAG) / 2;
  // Example: SM_CXDRAG = 4 gives hx = 2, so for pt.x = 100 the rectangle spans 98 to 102. pt is
  // compared with m.pt, so it is in screen coordinates.
  RECT drag{pt.x - hx, pt.y - hy, pt.x + hx + 1, pt.y + hy + 1};
  SetCapture(hwnd);
  BOOL result = FALSE;
  for (bool done = false; !done;) {
    MSG m;
    // Blocks in WaitMessage until input arrives.
    if (!PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      WaitMessage();
      continue;
    }
    switch (m.message) {
      case WM_LBUTTONUP:
      case WM_NCLBUTTONUP:
        done = true;
        break;
      case WM_MOUSEMOVE:
      case WM_NCMOUSEMOVE:
        if (!PtInRect(&drag, m.pt)) result = done = true;
        break;
      case WM_KEYDOWN:
        if (m.wParam == VK_ESCAPE) done = true;
        break;
      case WM_QUIT:
        // WM_QUIT is posted again so the caller's message loop still receives it.
        PostQuitMessage(static_cast<int>(m.wParam));
        done = true;
        break;
      default:
        if ((m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) ||
            (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST))
          break;  // input during the watch is consumed
        DispatchMessageW(&m);
        break;
    }
  }
  // Releases the capture only if this window still holds it.
  if (GetCapture() == hwnd) ReleaseCapture();
  return result;
}

}  // extern "C"
