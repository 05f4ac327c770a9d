// What tests look at besides the windows themselves: beeps, the cursor, help
// requests and message boxes. The logs live in the window manager; this
// header gathers them for tests under one name.
#pragma once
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

}  // namespace standin::observe
