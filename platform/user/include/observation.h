// What tests look at besides the windows themselves: beeps, the cursor, help
// requests, message boxes, status-bar text and pictures of windows. The logs
// live in the window manager; this header gathers them under one name.
#pragma once
#include <string>

#include "commctrl.h"
#include "standin_gdi.h"
#include "standin_win.h"

namespace standin::observe {

using standin::beeps;
using standin::caret_state;
using standin::current_cursor;
using standin::cursor_history;
using standin::cursor_resource_id;
using standin::help_calls;
using standin::message_boxes;
using standin::reset_observations;
using standin::set_message_box_responder;

inline size_t beep_count() {
  return beeps().size();
}
// IDC_ number of the current cursor (32512 for the arrow), 0 if none.
inline int cursor_id() {
  return cursor_resource_id(current_cursor());
}

// Text of one part of a status bar, as the control itself reports it.
inline std::wstring status_text(HWND status_bar, int part = 0) {
  if (!IsWindow(status_bar)) return std::wstring();
  const LRESULT length = SendMessageW(status_bar, SB_GETTEXTLENGTHW, static_cast<WPARAM>(part), 0);
  std::wstring text(static_cast<size_t>(LOWORD(length)) + 1, L'\0');
  SendMessageW(status_bar, SB_GETTEXTW, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(text.data()));
  text.resize(wcslen(text.c_str()));
  return text;
}

// Saves what the screen shows of a window (frame included) as a PNG file.
inline bool save_window_png(HWND window, const wchar_t* path) {
  RECT area;
  if (!GetWindowRect(window, &area)) return false;
  return standin::save_screen_png(path, area);
}

}  // namespace standin::observe
