// Test helpers: a window class whose procedure records every message it gets
// (and can be given behaviour per test), and a subclassing recorder for
// windows of other classes. Sequences are compared as (window, message) pairs.
#pragma once
#include <functional>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "standin_win.h"
#include "windows.h"

namespace wintest {

struct Recorded {
  HWND hwnd;
  UINT msg;
  WPARAM wp;
  LPARAM lp;
};

using Step = std::pair<HWND, UINT>;
using Behaviour = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;

class MessageLog {
 public:
  static MessageLog& get();
  void clear() { entries_.clear(); }
  const std::vector<Recorded>& entries() const { return entries_; }
  void add(const Recorded& r) { entries_.push_back(r); }
  // The recorded (window, message) pairs whose message is in `only`.
  std::vector<Step> steps(const std::set<UINT>& only) const;
  // Messages one window received, in order, restricted to `only` when given.
  std::vector<UINT> messages(HWND hwnd, const std::set<UINT>& only = {}) const;
  int count(HWND hwnd, UINT msg) const;
  // The last recorded entry for a window and message, if any.
  std::optional<Recorded> last(HWND hwnd, UINT msg) const;

 private:
  std::vector<Recorded> entries_;
};

// Registers (once) and names the recording class "WinTestRecorder" (CS_DBLCLKS
// unless `dblclks` is false: "WinTestRecorderNoDbl").
const wchar_t* recorder_class(bool dblclks = true);
// Behaviour for recorder windows: return a value to answer the message,
// nothing to let DefWindowProcW handle it. Reset by the fixture.
void set_behaviour(Behaviour b);

// Subclasses an existing window so that its messages are recorded before its
// own procedure runs.
void record_window(HWND hwnd);

HWND create_recorder(DWORD style, HWND parent, int x, int y, int cx, int cy, UINT_PTR id = 0,
                     bool dblclks = true, DWORD ex_style = 0);

// Hardware input helpers (what a person does), in screen coordinates.
void key(WORD vk, bool up);
void tap(WORD vk);
void mouse_move(int x, int y);
void mouse_button(int x, int y, DWORD down_flag, DWORD up_flag);
void click(int x, int y);
// Retrieves and dispatches everything queued for this thread; returns how many.
int pump();

}  // namespace wintest
