// The stand-in's own control surface for the windowing system: the virtual
// clock, the idle rule of blocking message loops, observation logs (beeps,
// help calls, message boxes, cursor) and a desktop reset for test fixtures.
// Not part of the real platform's API.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "windef.h"

namespace standin {

// --- Virtual clock -----------------------------------------------------------
// Milliseconds of the virtual clock; GetTickCount and message times read it.
uint64_t now_ms();
// Moves the clock forward. Timers that become due fire when a message loop
// next retrieves messages; nothing runs from here.
void advance_clock(uint64_t ms);

// --- Threads -------------------------------------------------------------------
// Identifier of the calling thread as used by GetWindowThreadProcessId and
// PostThreadMessageW (the kernel thread id).
DWORD current_thread_id();
// The user-interface thread is the one whose blocking loops follow the idle
// rule below; other threads block for real. By default it is the process's
// main thread. Passing 0 selects the calling thread.
void set_ui_thread(DWORD thread_id);
DWORD ui_thread();

// --- Idle rule -----------------------------------------------------------------
// Called when the user-interface thread would block in GetMessageW or
// WaitMessage with nothing to retrieve. Returns true if it produced input (or
// otherwise did something worth re-checking the queue for). Returns the hook
// it replaces so callers can chain or restore it.
//
// When the hook produces nothing: the clock jumps to the next due timer of
// the thread if there is one (at most 256 jumps in a row); otherwise an Escape
// press and release is synthesized as hardware input (so a modal loop ends as
// if the user had pressed Escape). After 64 synthetic Escapes in a row with
// no real input in between, WM_QUIT is posted to the thread. If other threads
// own windows, the thread first waits briefly in real time for their messages.
using IdleHook = std::function<bool()>;
IdleHook set_idle_hook(IdleHook hook);
// Synthetic Escapes since the last real input, and in total since the last
// reset_observations().
int synthetic_escapes_in_a_row();
int synthetic_escapes_total();

// --- Observations ----------------------------------------------------------------
// MessageBeep calls, by type, in order.
const std::vector<UINT>& beeps();

struct WinHelpCall {
  HWND hwnd;
  std::wstring file;
  UINT command;
  ULONG_PTR data;
};
const std::vector<WinHelpCall>& help_calls();

struct MessageBoxCall {
  HWND owner;
  std::wstring text;
  std::wstring caption;
  UINT type;
  int result;  // what the responder answered
};
const std::vector<MessageBoxCall>& message_boxes();
// Answers MessageBoxW. The default responder presses the default button
// (MB_DEFBUTTONn, the first button unless told otherwise). Pass an empty
// function to restore it.
using MessageBoxResponder = std::function<int(const MessageBoxCall&)>;
void set_message_box_responder(MessageBoxResponder responder);

// The current cursor (SetCursor) and, for system cursors, its IDC_ number
// (32512 for IDC_ARROW ...); 0 for none or a cursor that is not a system one.
HCURSOR current_cursor();
int cursor_resource_id(HCURSOR cursor);
// The cursors SetCursor set since the last reset_observations(), in order, the latest 4,096 at least.
// A call that sets the cursor already shown changes nothing and is not listed, as the system returns
// from it at once.
const std::vector<HCURSOR>& cursor_history();

// Caret state as CreateCaret/SetCaretPos/ShowCaret/HideCaret left it.
struct CaretState {
  HWND owner;
  SIZE size;
  POINT pos;
  bool visible;  // shown (hide count zero) and owned by a live window
};
CaretState caret_state();

// Clears the logs above and the synthetic-Escape counters.
void reset_observations();

// Destroys every window, clears queues, timers, hardware input, key and
// button state, focus, activation, capture, caret, hooks, the idle hook and
// the observations, and restores the default double-click time, wheel lines
// and message-box responder. Window classes stay registered. For fixtures.
void reset_desktop();

// --- Seams for other parts of the platform ---------------------------------------
// Called when CreateWindowExW or GetClassInfoExW does not find a class, with
// the name asked for; a provider that registers it returns true and the
// lookup is retried once. Control libraries use it to register on demand.
using ClassProvider = std::function<bool(const wchar_t* class_name)>;
void add_class_provider(ClassProvider provider);

// The menu a window carries (its menu bar for a top-level window). Stored by
// the window manager, used by the menu code for GetMenu/SetMenu.
HMENU window_menu(HWND hwnd);
bool set_window_menu(HWND hwnd, HMENU menu);

// The popup menus a menu loop shows right now, outermost first: the menu, the
// window that shows it and the index of its highlighted item (-1 for none).
// Empty when no menu loop runs.
struct OpenMenu {
  HMENU menu;
  HWND window;
  int highlighted;
};
std::vector<OpenMenu> open_menus();

// --- Text ----------------------------------------------------------------------
// UTF-8 from wide text and back, as WideCharToMultiByte / MultiByteToWideChar with CP_UTF8
// convert (what is no Unicode scalar value becomes U+FFFD), for the platform's own libraries
// where they hand names to the host system.
std::string to_utf8(const wchar_t* s, size_t n);
std::string to_utf8(const wchar_t* s);  // up to the terminator; null gives an empty string
std::wstring from_utf8(const char* s, size_t n);
std::wstring from_utf8(const char* s);

}  // namespace standin
