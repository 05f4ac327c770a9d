// The tooltip control (class tooltips_class32): a hidden pop-up that learns
// of the mouse through TTM_RELAYEVENT or by subclassing its tools' windows
// (TTF_SUBCLASS). When the mouse rests over a tool for the initial delay it
// shows the tool's text below the cursor, wrapped at the maximum tip width,
// and hides it again when the mouse leaves the tool, a button is pressed,
// the autopop delay runs out or TTM_POP says so. Tracking tools
// (TTM_TRACKACTIVATE) show at once at the position given.
//
// Known gaps: no balloons, titles, close buttons, links or animation; the
// tip shows whether or not its owner is active (as if TTS_ALWAYSTIP).
#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <map>
#include <string>
#include <vector>

#include "controls_internal.h"
#include "standin_win.h"

namespace standin::controls {
namespace {

// ---------------------------------------------------------------- state
constexpr UINT_PTR kInitialTimer = 1;  // the wait before showing
// The three timer ids share the tooltip window's WM_TIMER, and on_timer tells them apart by id.
// show sets the autopop timer only for tips that are not tracking.
constexpr UINT_PTR kAutopopTimer = 2;  // how long a tip stays
// Every kCheckInterval milliseconds on_timer checks whether the cursor is still in the watched
// tool and pops if not, so a tip hides even when no relayed mouse message arrives.
constexpr UINT_PTR kCheckTimer = 3;    // watches the cursor while a tip waits or shows
constexpr UINT kCheckInterval = 100;
constexpr int kPadX = 4;  // from the frame to the text
constexpr int kPadY = 2;
// Bounds the read of NMTTDISPINFOW::szText in tool_text, and is the buffer room on_get_text
// assumes when its count is zero.
constexpr size_t kMaxDispText = 80;

// A registered tool is keyed by the pair (hwnd_, id_): find_tool matches both, and on_add_tool
// refuses a second tool with the same pair.
struct Tool {
  UINT flags_ = 0;
  HWND hwnd_ = nullptr;  // owner of the tool; receives its notifications
  UINT_PTR id_ = 0;
  // In the client coordinates of hwnd_. tool_contains uses it only when TTF_IDISHWND is clear;
  // otherwise the window named by id_ gives the area.
  RECT rect_{};
  HINSTANCE hinst_ = nullptr;
  std::wstring text_;
  bool callback_ = false;  // text asked for through TTN_GETDISPINFOW
  LPARAM lparam_ = 0;
};

// pending_ and shown_ are indices into tools_, so removing a tool must shift them, as on_del_tool
// does.
struct Tooltip {
  HWND hwnd_ = nullptr;
  std::vector<Tool> tools_;
  bool active_ = true;
  // wrap returns the text unsplit for a negative width, line breaks included.
  int max_width_ = -1;  // -1: one line, however long
  int initial_ = 0;     // delays in milliseconds
  int autopop_ = 0;
  int reshow_ = 0;
  // Added around the fixed padding, both in layout's size and in paint's text origin.
  RECT margin_{};
  COLORREF bk_ = CLR_DEFAULT;
  COLORREF text_colour_ = CLR_DEFAULT;
  HFONT font_ = nullptr;
  // -1 means no wait. on_timer sets -2 after an autopop; on_timer treats every negative value as
  // nothing to watch.
  int pending_ = -1;  // tool waiting for the initial delay
  int shown_ = -1;    // tool whose tip shows
  bool tracking_ = false;
  // Screen position from TTM_TRACKPOSITION, used by show only while tracking_ is set.
  POINT track_pos_{};
  // Written by layout and read by paint, so paint draws whatever the last layout left here.
  std::vector<std::wstring> lines_;  // the shown text, wrapped
};

Tooltip* state(HWND hwnd) {
  return reinterpret_cast<Tooltip*>(GetWindowLongPtrW(hwnd, 0));
}

// With a double-click time of 500 ms this gives initial 500, autopop 5000 and reshow 100.
void set_default_delays(Tooltip& tt, int initial) {
  tt.initial_ = initial;
  tt.autopop_ = initial * 10;
  tt.reshow_ = initial / 5;
}

// ------------------------------------------------------------- subclassing
// Windows whose mouse messages are relayed to the tooltips that asked for it.
struct Subclass {
  // The procedure that was in place before relay_proc. It is put back by unsubclass or on
  // WM_NCDESTROY.
  WNDPROC old_ = nullptr;
  // The tooltips that receive TTM_RELAYEVENT for this window. subclass adds each one only once.
  std::vector<HWND> tooltips_;
};

// One entry per window, shared by every tooltip relaying it. std::map keeps an entry's address
// fixed until that key is erased, which g_last_subclass depends on.
std::map<HWND, Subclass>& subclassed() {
  static std::map<HWND, Subclass> windows;
  return windows;
}

// The window relayed last and its entry: a window gets its messages in runs, and every one of
// them passes through the relay.
HWND g_last_relayed = nullptr;
// Points into the map node of g_last_relayed. It stays valid because forget_subclass clears it
// before erasing the node.
Subclass* g_last_subclass = nullptr;

// A hit refreshes the cache; a miss leaves the cache as it was.
Subclass* look_up_subclass(HWND hwnd) {
  auto it = subclassed().find(hwnd);
  if (it == subclassed().end()) return nullptr;
  g_last_relayed = hwnd;
  g_last_subclass = &it->second;
  return g_last_subclass;
}

// A null handle never takes the cache, so the empty cache (both null) cannot match.
inline Subclass* find_subclass(HWND hwnd) {
  if (hwnd == g_last_relayed && hwnd != nullptr) return g_last_subclass;
  return look_up_subclass(hwnd);
}

// The cache is cleared before the erase so it never points into a freed node.
void forget_subclass(HWND hwnd) {
  if (hwnd == g_last_relayed) g_last_relayed = nullptr, g_last_subclass = nullptr;
  subclassed().erase(hwnd);
}

// WM_NCMOUSEMOVE lies outside the client mouse range and is listed by itself. Other non-client
// mouse messages are not relayed.
bool is_mouse_message(UINT msg) {
  return (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) || msg == WM_NCMOUSEMOVE;
}

// A message the relay acts on before passing it on: mouse messages go to the tooltips first, and
// the window's end takes the relay away.
__attribute__((noinline)) LRESULT relay_and_pass(Subclass* sc, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // The old procedure is copied first because forget_subclass below erases the entry sc points
  // into, while CallWindowProcW still needs it.
  WNDPROC old = sc->old_;
  if (is_mouse_message(msg)) {
    // The MSG carries the current cursor position, which on_relay uses for messages whose lParam
    // is not in client coordinates.
    MSG m{hwnd, msg, wp, lp, static_cast<DWORD>(now_ms()), {}};
    GetCursorPos(&m.pt);
    std::vector<HWND> tips = sc->tooltips_;  // a tooltip may go away while relaying
    for (HWND tip : tips) SendMessageW(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
  }
  // On WM_NCDESTROY the original procedure is restored and the entry erased before the message is
  // passed on, so the window's own handler runs last and the map holds nothing for the dying
  // window.
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
    forget_subclass(hwnd);
  }
  return CallWindowProcW(old, hwnd, msg, wp, lp);
}

// A window that reaches relay_proc without a map entry is handed to DefWindowProcW.
__attribute__((noinline)) LRESULT relay_looked_up(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Subclass* sc = find_subclass(hwnd);
  if (sc == nullptr) return DefWindowProcW(hwnd, msg, wp, lp);
  // Only mouse messages and WM_NCDESTROY take the relaying path. Everything else goes straight to
  // the old procedure.
  if (is_mouse_message(msg) || msg == WM_NCDESTROY) return relay_and_pass(sc, hwnd, msg, wp, lp);
  return CallWindowProcW(sc->old_, hwnd, msg, wp, lp);
}

// The procedure installed on every subclassed window. The cached window's ordinary messages skip
// the map lookup entirely.
LRESULT CALLBACK relay_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // Most messages to the window relayed last pass straight on.
  if (hwnd == g_last_relayed && hwnd != nullptr && !is_mouse_message(msg) && msg != WM_NCDESTROY) {
    // What CallWindowProcW does with a procedure, without the call through the export table.
    const WNDPROC old = g_last_subclass->old_;
    // A null old procedure yields 0 instead of a call.
    return old != nullptr ? old(hwnd, msg, wp, lp) : 0;
  }
  return relay_looked_up(hwnd, msg, wp, lp);
}

// With TTF_IDISHWND the id is the tool's window handle, so that window is relayed; otherwise the
// tool's owner is relayed.
HWND subclass_target(const Tool& t) {
  return (t.flags_ & TTF_IDISHWND) ? reinterpret_cast<HWND>(t.id_) : t.hwnd_;
}

// The window procedure is replaced only the first time a window is seen; later tooltips only join
// its list.
void subclass(HWND tip, HWND target) {
  // A handle that is not a window gets no relay, but on_add_tool keeps the tool anyway.
  if (!IsWindow(target)) return;
  auto it = subclassed().find(target);
  if (it == subclassed().end()) {
    Subclass s;
    // SetWindowLongPtrW returns the previous procedure, which becomes old_.
    s.old_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(target, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(relay_proc)));
    it = subclassed().emplace(target, s).first;
  }
  auto& tips = it->second.tooltips_;
  if (std::find(tips.begin(), tips.end(), tip) == tips.end()) tips.push_back(tip);
}

// Drops the tooltip's relay from the window once no tool of it needs one.
void unsubclass(Tooltip& tt, HWND target) {
  // Another tool of this tooltip still relaying the same window keeps the relay. Callers remove
  // the tool first, so it is not counted here.
  for (const Tool& t : tt.tools_)
    if ((t.flags_ & TTF_SUBCLASS) && subclass_target(t) == target) return;
  auto it = subclassed().find(target);
  if (it == subclassed().end()) return;
  auto& tips = it->second.tooltips_;
  tips.erase(std::remove(tips.begin(), tips.end(), tt.hwnd_), tips.end());
  // The procedure is put back only if relay_proc is still installed. Otherwise the entry stays
  // with an empty list, and relay_proc keeps passing messages on.
  if (tips.empty() && GetWindowLongPtrW(target, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(relay_proc)) {
    SetWindowLongPtrW(target, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(it->second.old_));
    forget_subclass(target);
  }
}

// ---------------------------------------------------------------- traversal
int find_tool(const Tooltip& tt, HWND hwnd, UINT_PTR id) {
  for (size_t i = 0; i < tt.tools_.size(); ++i)
    if (tt.tools_[i].hwnd_ == hwnd && tt.tools_[i].id_ == id) return static_cast<int>(i);
  return -1;
}

int find_tool(const Tooltip& tt, const TOOLINFOW* ti) {
  // A null TOOLINFOW gives -1, so handlers that look up by ti reject it before reading it.
  return ti ? find_tool(tt, ti->hwnd, ti->uId) : -1;
}

// For a window tool, the point must lie in that window's rectangle and the topmost window there
// must be it or its child, so a window covering the tool hides it.
bool tool_contains(const Tool& t, POINT screen) {
  if (t.flags_ & TTF_IDISHWND) {
    HWND w = reinterpret_cast<HWND>(t.id_);
    RECT r;
    if (!IsWindowVisible(w) || !GetWindowRect(w, &r) || !PtInRect(&r, screen)) return false;
    HWND under = WindowFromPoint(screen);
    return under == w || IsChild(w, under);
  }
  // For a rectangle tool, the window under the point must be exactly the owner, so a child window
  // over the rectangle masks it.
  if (!IsWindowVisible(t.hwnd_) || WindowFromPoint(screen) != t.hwnd_) return false;
  POINT pt = screen;
  ScreenToClient(t.hwnd_, &pt);
  return PtInRect(&t.rect_, pt) != FALSE;
}

// Returns the earliest added match. Tracking tools are never found by the mouse.
int tool_at(const Tooltip& tt, POINT screen) {
  for (size_t i = 0; i < tt.tools_.size(); ++i)
    if (!(tt.tools_[i].flags_ & TTF_TRACK) && tool_contains(tt.tools_[i], screen)) return static_cast<int>(i);
  return -1;
}

// ------------------------------------------------------------ notifications
LRESULT notify(const Tooltip& tt, const Tool& t, UINT code) {
  // idFrom carries the tool id, not a control id. show ignores the owner's answer.
  NMHDR hdr{tt.hwnd_, t.id_, code};
  return SendMessageW(t.hwnd_, WM_NOTIFY, t.id_, reinterpret_cast<LPARAM>(&hdr));
}

std::wstring resource_string(HINSTANCE hinst, LPCWSTR id) {
  wchar_t buf[1024];
  // LoadStringW truncates to the buffer. A result of zero or below yields an empty string.
  int n = LoadStringW(hinst, static_cast<UINT>(reinterpret_cast<UINT_PTR>(id)), buf, 1024);
  return std::wstring(buf, static_cast<size_t>(std::max(0, n)));
}

// The text to show for a tool; callback tools are asked each time unless
// they answer with TTF_DI_SETITEM.
std::wstring tool_text(Tooltip& tt, int index) {
  // This reference can go stale during the notification below, which is why the tool is fetched
  // again afterwards.
  Tool& t = tt.tools_[static_cast<size_t>(index)];
  if (!t.callback_) return t.text_;
  NMTTDISPINFOW di{};
  di.hdr = NMHDR{tt.hwnd_, t.id_, TTN_GETDISPINFOW};
  di.uFlags = t.flags_;
  di.lParam = t.lparam_;
  // Pointing lpszText at szText lets the check below tell an owner that filled szText in place
  // from one that returned another pointer.
  di.lpszText = di.szText;
  SendMessageW(t.hwnd_, WM_NOTIFY, t.id_, reinterpret_cast<LPARAM>(&di));
  if (index >= static_cast<int>(tt.tools_.size())) return {};  // the tool went away meanwhile
  std::wstring text;
  // There are three accepted answers: szText filled in place (read up to kMaxDispText characters),
  // a resource id loaded from di.hinst, or a string pointer. Null or LPSTR_TEXTCALLBACKW gives an
  // empty text.
  if (di.lpszText == di.szText)
    text.assign(di.szText, wcsnlen(di.szText, kMaxDispText));
  else if (di.lpszText && IS_INTRESOURCE(di.lpszText))
    text = resource_string(di.hinst, di.lpszText);
  else if (di.lpszText && di.lpszText != LPSTR_TEXTCALLBACKW)
    text = di.lpszText;
  // Indexed again because the vector may have reallocated while the owner handled
  // TTN_GETDISPINFOW.
  Tool& after = tt.tools_[static_cast<size_t>(index)];
  // TTF_DI_SETITEM stores the answer, so later shows stop asking.
  if (di.uFlags & TTF_DI_SETITEM) {
    after.text_ = text;
    after.callback_ = false;
  }
  return text;
}

// ------------------------------------------------------------------ metrics
HFONT font_of(const Tooltip& tt) {
  return tt.font_ ? tt.font_ : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

int extent(HDC dc, const std::wstring& s) {
  SIZE sz{};
  GetTextExtentPoint32W(dc, s.c_str(), static_cast<int>(s.size()), &sz);
  return sz.cx;
}

// Breaks the text into lines no wider than the maximum width: at line
// breaks and, greedily, between words. A word wider than the limit keeps a
// line of its own.
std::vector<std::wstring> wrap(HDC dc, const std::wstring& text, int max_width) {
  // A negative width means no wrapping at all: even line breaks stay inside the single line.
  if (max_width < 0) return {text};
  std::vector<std::wstring> lines;
  size_t start = 0;
  // Using <= lets a trailing line break produce a final empty line, and an empty text yields one
  // empty line.
  while (start <= text.size()) {
    size_t end = text.find_first_of(L"\r\n", start);
    std::wstring para = text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
    std::wstring line;
    size_t pos = 0;
    while (pos < para.size()) {
      // Words split on single spaces, so two spaces in a row give an empty word.
      size_t space = para.find(L' ', pos);
      std::wstring word = para.substr(pos, space == std::wstring::npos ? std::wstring::npos : space - pos);
      std::wstring candidate = line.empty() ? word : line + L' ' + word;
      // The first word of a line is always taken, however wide. With a limit of 100 and "aa bb"
      // measuring 120, "aa" is pushed and "bb" starts the next line.
      if (!line.empty() && extent(dc, candidate) > max_width) {
        lines.push_back(line);
        line = word;
      } else {
        line = candidate;
      }
      if (space == std::wstring::npos) break;
      pos = space + 1;
    }
    lines.push_back(line);
    if (end == std::wstring::npos) break;
    // A CR LF pair counts as one break: in "a\r\nb", end is 1 and start becomes 3.
    start = end + ((text[end] == L'\r' && end + 1 < text.size() && text[end + 1] == L'\n') ? 2 : 1);
  }
  return lines;
}

// Selects the tooltip's font, wraps and measures the text, and keeps the lines for paint.
SIZE layout(Tooltip& tt, const std::wstring& text) {
  HDC dc = GetDC(tt.hwnd_);
  HGDIOBJ old = SelectObject(dc, font_of(tt));
  tt.lines_ = wrap(dc, text, tt.max_width_);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  int width = 0;
  for (const std::wstring& l : tt.lines_) width = std::max(width, extent(dc, l));
  SelectObject(dc, old);
  ReleaseDC(tt.hwnd_, dc);
  // The trailing 2 covers paint's one-pixel frame on each side. A widest line of 90 with no margin
  // gives 90+8+2 = 100.
  int cx = width + 2 * kPadX + tt.margin_.left + tt.margin_.right + 2;
  // Two lines of tmHeight 16 with no margin give 32+4+2 = 38.
  int cy =
      static_cast<int>(tt.lines_.size()) * tm.tmHeight + 2 * kPadY + tt.margin_.top + tt.margin_.bottom + 2;
  return SIZE{cx, cy};
}

// ------------------------------------------------------------- show and pop
void pop(Tooltip& tt) {
  // Every timer is killed even when nothing shows, so pop also cancels a pending wait.
  KillTimer(tt.hwnd_, kInitialTimer);
  KillTimer(tt.hwnd_, kAutopopTimer);
  KillTimer(tt.hwnd_, kCheckTimer);
  tt.pending_ = -1;
  int shown = tt.shown_;
  // With no tip showing there is nothing to hide and no TTN_POP is sent.
  if (shown < 0) return;
  // The state is cleared before hiding and notifying, so a handler that calls back sees no tip
  // shown.
  tt.shown_ = -1;
  tt.tracking_ = false;
  ShowWindow(tt.hwnd_, SW_HIDE);
  // TTN_POP is sent only if the index still names a tool.
  if (shown < static_cast<int>(tt.tools_.size())) notify(tt, tt.tools_[static_cast<size_t>(shown)], TTN_POP);
}

// Places and shows the tip of one tool. Tips appear below the cursor (or at
// the tracking position) and are kept on the screen.
void show(Tooltip& tt, int index) {
  // tool_text may send TTN_GETDISPINFOW, during which tools can be removed; hence the size check
  // after it.
  std::wstring text = tool_text(tt, index);
  // An empty text hides any tip instead of showing an empty one.
  if (text.empty() || index >= static_cast<int>(tt.tools_.size())) {
    pop(tt);
    return;
  }
  SetWindowTextW(tt.hwnd_, text.c_str());
  SIZE size = layout(tt, text);
  tt.shown_ = index;
  tt.pending_ = -1;
  Tool& t = tt.tools_[static_cast<size_t>(index)];
  POINT at;
  if (tt.tracking_) {
    at = tt.track_pos_;
  } else {
    GetCursorPos(&at);
    int cursor = GetSystemMetrics(SM_CYCURSOR);
    // Drops the tip a cursor's height below the hot spot, or 20 pixels if the metric is zero.
    at.y += cursor > 0 ? cursor : 20;
  }
  // Kept on screen unless tracking with TTF_ABSOLUTE. On a 1024-pixel screen a 100-wide tip asked
  // for at x 1000 lands at 924.
  if (!(t.flags_ & TTF_ABSOLUTE) || !tt.tracking_) {
    at.x = std::clamp<int>(at.x, 0, std::max(0, GetSystemMetrics(SM_CXSCREEN) - size.cx));
    at.y = std::clamp<int>(at.y, 0, std::max(0, GetSystemMetrics(SM_CYSCREEN) - size.cy));
  }
  SetWindowPos(tt.hwnd_, HWND_TOPMOST, at.x, at.y, size.cx, size.cy, SWP_NOACTIVATE);
  // A tool's owner that answers TTN_SHOW has placed the tip itself.
  notify(tt, t, TTN_SHOW);
  // If the TTN_SHOW handler popped the tip or showed another one, shown_ no longer matches and
  // this show stops.
  if (tt.shown_ != index) return;
  ShowWindow(tt.hwnd_, SW_SHOWNOACTIVATE);
  InvalidateRect(tt.hwnd_, nullptr, TRUE);
  // Tracking tips get neither the autopop nor the cursor check. They stay until TTM_TRACKACTIVATE
  // turns them off or TTM_POP.
  if (!tt.tracking_) {
    SetTimer(tt.hwnd_, kAutopopTimer, static_cast<UINT>(tt.autopop_), nullptr);
    SetTimer(tt.hwnd_, kCheckTimer, kCheckInterval, nullptr);
  }
}

// A zero delay becomes 1 ms. The check timer runs during the wait, so leaving the tool cancels it.
void start_wait(Tooltip& tt, int index, int delay) {
  tt.pending_ = index;
  SetTimer(tt.hwnd_, kInitialTimer, static_cast<UINT>(std::max(1, delay)), nullptr);
  SetTimer(tt.hwnd_, kCheckTimer, kCheckInterval, nullptr);
}

// ---------------------------------------------------------------- messages
void on_mouse(Tooltip& tt, UINT msg, POINT screen) {
  // Tracking tips and an inactive tooltip ignore the mouse.
  if (!tt.active_ || tt.tracking_) return;
  // Button presses, double clicks and the wheel hide the tip. Button releases fall through to the
  // check below and change nothing.
  if (msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN || msg == WM_LBUTTONDBLCLK ||
      msg == WM_RBUTTONDBLCLK || msg == WM_MOUSEWHEEL) {
    pop(tt);
    return;
  }
  if (msg != WM_MOUSEMOVE && msg != WM_NCMOUSEMOVE) return;
  int tool = tool_at(tt, screen);
  if (tool < 0) {
    pop(tt);
  } else if (tool == tt.shown_ || tool == tt.pending_) {
    // Still over the same tool: the wait or the tip goes on.
  } else if (tt.shown_ >= 0) {
    // Moving from a shown tip to another tool waits only the reshow delay, by default a fifth of
    // the initial one.
    pop(tt);
    start_wait(tt, tool, tt.reshow_);
  } else {
    start_wait(tt, tool, tt.initial_);
  }
}

LRESULT on_relay(Tooltip& tt, const MSG* m) {
  if (!m || !is_mouse_message(m->message) || !IsWindow(m->hwnd)) return 0;
  // GET_X_LPARAM is signed, so negative client coordinates survive the conversion.
  POINT pt{GET_X_LPARAM(m->lParam), GET_Y_LPARAM(m->lParam)};
  // These two messages carry screen coordinates rather than client ones, so the stored cursor
  // position is used for them.
  if (m->message == WM_NCMOUSEMOVE || m->message == WM_MOUSEWHEEL)
    pt = m->pt;
  else
    ClientToScreen(m->hwnd, &pt);
  on_mouse(tt, m->message, pt);
  return 0;
}

void on_timer(Tooltip& tt, UINT_PTR id) {
  POINT cursor;
  GetCursorPos(&cursor);
  // The shown tool if there is one, else the pending one.
  int watched = tt.shown_ >= 0 ? tt.shown_ : tt.pending_;
  if (watched < 0 || watched >= static_cast<int>(tt.tools_.size())) {
    pop(tt);
    return;
  }
  // Whichever timer fired, a cursor outside the watched tool pops the tip.
  if (!tool_contains(tt.tools_[static_cast<size_t>(watched)], cursor)) {
    pop(tt);
    return;
  }
  if (id == kInitialTimer && tt.pending_ >= 0) {
    // SetTimer timers repeat, so the initial timer is killed before showing.
    KillTimer(tt.hwnd_, kInitialTimer);
    show(tt, tt.pending_);
  } else if (id == kAutopopTimer) {
    pop(tt);
    tt.pending_ = -2;  // no new wait until the mouse reaches another tool
  }
}

bool read_tool(const TOOLINFOW* ti, Tool& t) {
  if (!ti || ti->cbSize < TTTOOLINFOW_V1_SIZE) return false;
  t.flags_ = ti->uFlags;
  t.hwnd_ = ti->hwnd;
  t.id_ = ti->uId;
  t.rect_ = ti->rect;
  t.hinst_ = ti->hinst;
  t.callback_ = ti->lpszText == LPSTR_TEXTCALLBACKW;
  t.text_.clear();
  if (!t.callback_ && ti->lpszText) {
    if (IS_INTRESOURCE(ti->lpszText))
      t.text_ = resource_string(ti->hinst, ti->lpszText);
    else
      t.text_ = ti->lpszText;
  }
  t.lparam_ = ti->cbSize >= TTTOOLINFOW_V2_SIZE ? ti->lParam : 0;
  return true;
}

// Text is copied out only into a real buffer pointer. Callback tools report LPSTR_TEXTCALLBACKW
// instead.
void write_tool(const Tool& t, TOOLINFOW* ti) {
  ti->uFlags = t.flags_;
  ti->hwnd = t.hwnd_;
  ti->uId = t.id_;
  ti->rect = t.rect_;
  ti->hinst = t.hinst_;
  if (ti->cbSize >= TTTOOLINFOW_V2_SIZE) ti->lParam = t.lparam_;
  if (t.callback_) {
    ti->lpszText = LPSTR_TEXTCALLBACKW;
  } else if (ti->lpszText && ti->lpszText != LPSTR_TEXTCALLBACKW && !IS_INTRESOURCE(ti->lpszText)) {
    // The caller's buffer must hold the text, as the platform assumes.
    std::copy(t.text_.begin(), t.text_.end(), ti->lpszText);
    ti->lpszText[t.text_.size()] = 0;
  }
}

LRESULT on_add_tool(Tooltip& tt, const TOOLINFOW* ti) {
  Tool t;
  // A failed read or a duplicate (hwnd, id) pair adds nothing and returns FALSE.
  if (!read_tool(ti, t) || find_tool(tt, t.hwnd_, t.id_) >= 0) return FALSE;
  tt.tools_.push_back(t);
  // The relay is set after the push, so it exists only for tools actually added.
  if (t.flags_ & TTF_SUBCLASS) subclass(tt.hwnd_, subclass_target(t));
  return TRUE;
}

LRESULT on_del_tool(Tooltip& tt, const TOOLINFOW* ti) {
  int i = find_tool(tt, ti);
  if (i < 0) return 0;
  // Indices above the removed one shift down so they keep naming the same tools: deleting tool 1
  // while tool 3 shows leaves shown_ at 2.
  if (tt.shown_ == i || tt.pending_ == i) pop(tt);
  if (tt.shown_ > i) --tt.shown_;
  if (tt.pending_ > i) --tt.pending_;
  // Copied before the erase. unsubclass runs after it so the removed tool no longer keeps the
  // relay alive.
  Tool gone = tt.tools_[static_cast<size_t>(i)];
  tt.tools_.erase(tt.tools_.begin() + i);
  if (gone.flags_ & TTF_SUBCLASS) unsubclass(tt, subclass_target(gone));
  return 0;
}

LRESULT on_get_text(Tooltip& tt, WPARAM cch, TOOLINFOW* ti) {
  int i = find_tool(tt, ti);
  if (i < 0 || !ti->lpszText) return 0;
  std::wstring text = tt.tools_[static_cast<size_t>(i)].callback_ ? tool_text(tt, i)
                                                                  : tt.tools_[static_cast<size_t>(i)].text_;
  // A count of 0 assumes kMaxDispText of room. With a count of 10 and a 15-character text, 9
  // characters and a terminator are written, and 9 is returned.
  size_t room = cch ? static_cast<size_t>(cch) : kMaxDispText;
  size_t n = std::min(text.size(), room - 1);
  std::copy(text.begin(), text.begin() + static_cast<ptrdiff_t>(n), ti->lpszText);
  ti->lpszText[n] = 0;
  return static_cast<LRESULT>(n);
}

LRESULT on_update_tip_text(Tooltip& tt, const TOOLINFOW* ti) {
  int i = find_tool(tt, ti);
  if (i < 0) return 0;
  Tool& t = tt.tools_[static_cast<size_t>(i)];
  t.callback_ = ti->lpszText == LPSTR_TEXTCALLBACKW;
  t.text_.clear();
  if (!t.callback_ && ti->lpszText)
    t.text_ = IS_INTRESOURCE(ti->lpszText) ? resource_string(ti->hinst, ti->lpszText) : ti->lpszText;
  // A showing tip is laid out and placed again with the new text.
  if (tt.shown_ == i) show(tt, i);
  return 0;
}

LRESULT on_track_activate(Tooltip& tt, WPARAM on, const TOOLINFOW* ti) {
  int i = find_tool(tt, ti);
  if (i < 0) return 0;
  if (!on) {
    if (tt.shown_ == i) pop(tt);
    return 0;
  }
  // Turning tracking on pops any current tip first. tracking_ is set only after the pop, because
  // pop clears it.
  pop(tt);
  tt.tracking_ = true;
  show(tt, i);
  return 0;
}

LRESULT on_set_delay(Tooltip& tt, WPARAM which, LPARAM lp) {
  // Only the low word counts, read as signed, so any negative value picks the default derived from
  // the double-click time.
  int ms = static_cast<short>(LOWORD(lp));
  int dbl = static_cast<int>(GetDoubleClickTime());
  switch (which) {
    case TTDT_AUTOMATIC:
      set_default_delays(tt, ms < 0 ? dbl : ms);
      break;
    case TTDT_INITIAL:
      tt.initial_ = ms < 0 ? dbl : ms;
      break;
    case TTDT_AUTOPOP:
      // With a double-click time of 500, a negative autopop value gives 5000.
      tt.autopop_ = ms < 0 ? dbl * 10 : ms;
      break;
    case TTDT_RESHOW:
      tt.reshow_ = ms < 0 ? dbl / 5 : ms;
      break;
    default:
      break;
  }
  return 0;
}

void paint(const Tooltip& tt, HDC dc) {
  RECT c;
  GetClientRect(tt.hwnd_, &c);
  COLORREF bk = tt.bk_ == CLR_DEFAULT ? GetSysColor(COLOR_INFOBK) : tt.bk_;
  COLORREF fg = tt.text_colour_ == CLR_DEFAULT ? GetSysColor(COLOR_INFOTEXT) : tt.text_colour_;
  HBRUSH brush = CreateSolidBrush(bk);
  FillRect(dc, &c, brush);
  DeleteObject(brush);
  // The one-pixel black frame that layout's +2 and paint's 1 + offsets leave room for.
  FrameRect(dc, &c, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  HGDIOBJ old = SelectObject(dc, font_of(tt));
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, fg);
  int y = 1 + kPadY + tt.margin_.top;
  for (const std::wstring& line : tt.lines_) {
    TextOutW(dc, 1 + kPadX + tt.margin_.left, y, line.c_str(), static_cast<int>(line.size()));
    // Lines step by the font height, matching layout's height of lines times tmHeight.
    y += tm.tmHeight;
  }
  SelectObject(dc, old);
}

LRESULT CALLBACK tooltip_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Tooltip* tt = state(hwnd);
  if (!tt) {
    // The state is created on WM_NCCREATE; messages before it go to DefWindowProcW.
    if (msg != WM_NCCREATE) return DefWindowProcW(hwnd, msg, wp, lp);
    tt = new Tooltip;
    tt->hwnd_ = hwnd;
    set_default_delays(*tt, static_cast<int>(GetDoubleClickTime()));
    SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(tt));
    // A tooltip is always a pop-up, whatever the caller's style.
    LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
    // WS_VISIBLE is stripped too, so a new tooltip stays hidden until show.
    SetWindowLongPtrW(hwnd, GWL_STYLE, (style & ~(WS_CHILD | WS_VISIBLE)) | WS_POPUP);
    return DefWindowProcW(hwnd, msg, wp, lp);
  }
  // Cast for every message, but meaningful only for the TOOLINFOW ones.
  auto* ti = reinterpret_cast<TOOLINFOW*>(lp);
  switch (msg) {
    case WM_NCDESTROY: {
      // Pop first, while the tools still exist to receive TTN_POP. Then the tools are moved out,
      // so unsubclass's loop finds no remaining tool and drops the relay from every target.
      pop(*tt);
      std::vector<Tool> tools = std::move(tt->tools_);
      tt->tools_.clear();
      for (const Tool& t : tools)
        if (t.flags_ & TTF_SUBCLASS) unsubclass(*tt, subclass_target(t));
      SetWindowLongPtrW(hwnd, 0, 0);
      delete tt;
      return DefWindowProcW(hwnd, msg, wp, lp);
    }
    case WM_NCHITTEST:
      // Clicks pass to the window below, and MA_NOACTIVATE keeps the tip from taking activation.
      return HTTRANSPARENT;
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_TIMER:
      on_timer(*tt, wp);
      return 0;
    case WM_SETFONT:
      // Only stored: it takes effect at the next layout, with no repaint here.
      tt->font_ = reinterpret_cast<HFONT>(wp);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(tt->font_);
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (dc) paint(*tt, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case TTM_ACTIVATE:
      tt->active_ = wp != 0;
      if (!tt->active_) pop(*tt);
      return 0;
    case TTM_ADDTOOLW:
      return on_add_tool(*tt, ti);
    case TTM_DELTOOLW:
      return on_del_tool(*tt, ti);
    case TTM_NEWTOOLRECTW: {
      int i = find_tool(*tt, ti);
      // Only the rectangle changes; the tool's flags and text stay.
      if (i >= 0) tt->tools_[static_cast<size_t>(i)].rect_ = ti->rect;
      return 0;
    }
    case TTM_GETTOOLINFOW: {
      int i = find_tool(*tt, ti);
      if (i < 0) return FALSE;
      write_tool(tt->tools_[static_cast<size_t>(i)], ti);
      return TRUE;
    }
    case TTM_SETTOOLINFOW: {
      int i = find_tool(*tt, ti);
      Tool t;
      if (i < 0 || !read_tool(ti, t)) return 0;
      // Replaces the stored tool whole. The relay set up by TTF_SUBCLASS stays as it was, and a
      // showing tip is not redrawn.
      tt->tools_[static_cast<size_t>(i)] = t;
      return 0;
    }
    case TTM_ENUMTOOLSW: {
      // wp indexes tools in the order they were added.
      if (!ti || wp >= tt->tools_.size()) return FALSE;
      write_tool(tt->tools_[wp], ti);
      return TRUE;
    }
    case TTM_GETCURRENTTOOLW: {
      // Only a showing tip counts, not a pending one. A null ti just reports whether a tip shows.
      if (tt->shown_ < 0) return FALSE;
      if (ti) write_tool(tt->tools_[static_cast<size_t>(tt->shown_)], ti);
      return TRUE;
    }
    case TTM_HITTESTW: {
      auto* ht = reinterpret_cast<TTHITTESTINFOW*>(lp);
      if (!ht || !IsWindow(ht->hwnd)) return FALSE;
      POINT pt = ht->pt;
      // ht->pt is in the client coordinates of ht->hwnd.
      ClientToScreen(ht->hwnd, &pt);
      int i = tool_at(*tt, pt);
      if (i < 0) return FALSE;
      write_tool(tt->tools_[static_cast<size_t>(i)], &ht->ti);
      return TRUE;
    }
    case TTM_GETTOOLCOUNT:
      return static_cast<LRESULT>(tt->tools_.size());
    case TTM_GETTEXTW:
      return on_get_text(*tt, wp, ti);
    case TTM_UPDATETIPTEXTW:
      return on_update_tip_text(*tt, ti);
    case TTM_RELAYEVENT:
      return on_relay(*tt, reinterpret_cast<const MSG*>(lp));
    case TTM_POP:
      pop(*tt);
      return 0;
    case TTM_POPUP: {
      POINT cursor;
      GetCursorPos(&cursor);
      int i = tool_at(*tt, cursor);
      // Shows the tool under the cursor at once, skipping the initial delay.
      if (i >= 0) show(*tt, i);
      return 0;
    }
    case TTM_UPDATE:
      // Asks for the text again and redoes layout and placement.
      if (tt->shown_ >= 0) show(*tt, tt->shown_);
      return 0;
    case TTM_SETDELAYTIME:
      return on_set_delay(*tt, wp, lp);
    case TTM_GETDELAYTIME:
      switch (wp) {
        case TTDT_INITIAL:
          return tt->initial_;
        case TTDT_AUTOPOP:
          return tt->autopop_;
        case TTDT_RESHOW:
          return tt->reshow_;
        default:
          return 0;
      }
    case TTM_SETMAXTIPWIDTH: {
      int old = tt->max_width_;
      // Any negative width is stored as -1 (no wrapping). The previous value is returned.
      tt->max_width_ = static_cast<int>(lp) < 0 ? -1 : static_cast<int>(lp);
      return old;
    }
    case TTM_GETMAXTIPWIDTH:
      return tt->max_width_;
    case TTM_SETMARGIN:
      if (lp) tt->margin_ = *reinterpret_cast<const RECT*>(lp);
      return 0;
    case TTM_GETMARGIN:
      if (lp) *reinterpret_cast<RECT*>(lp) = tt->margin_;
      return 0;
    case TTM_SETTIPBKCOLOR:
      // Colours are only stored and apply at the next paint. The getters return the system colour
      // while the default is set.
      tt->bk_ = static_cast<COLORREF>(wp);
      return 0;
    case TTM_GETTIPBKCOLOR:
      return tt->bk_ == CLR_DEFAULT ? GetSysColor(COLOR_INFOBK) : tt->bk_;
    case TTM_SETTIPTEXTCOLOR:
      tt->text_colour_ = static_cast<COLORREF>(wp);
      return 0;
    case TTM_GETTIPTEXTCOLOR:
      return tt->text_colour_ == CLR_DEFAULT ? GetSysColor(COLOR_INFOTEXT) : tt->text_colour_;
    case TTM_TRACKACTIVATE:
      return on_track_activate(*tt, wp, ti);
    case TTM_TRACKPOSITION:
      tt->track_pos_ = POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      // Moves a showing tracking tip at once by showing it again at the new position.
      if (tt->tracking_ && tt->shown_ >= 0) show(*tt, tt->shown_);
      return 0;
    case TTM_WINDOWFROMPOINT:
      return lp ? reinterpret_cast<LRESULT>(WindowFromPoint(*reinterpret_cast<const POINT*>(lp))) : 0;
    default:
      return DefWindowProcW(hwnd, msg, wp, lp);
  }
}

bool register_tooltip_class() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  // CS_DBLCLKS lets the tooltip window receive double-click messages.
  wc.style = CS_GLOBALCLASS | CS_SAVEBITS | CS_DBLCLKS;
  wc.lpfnWndProc = tooltip_proc;
  wc.cbWndExtra = sizeof(Tooltip*);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = TOOLTIPS_CLASSW;
  // Finding the class already registered counts as success.
  if (RegisterClassExW(&wc)) return true;
  return GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// Hands the class name and its registrar to register_class_on_demand during static initialisation.
const bool g_registered_at_load [[maybe_unused]] =
    register_class_on_demand(TOOLTIPS_CLASSW, register_tooltip_class);

}  // namespace

}  // namespace standin::controls
