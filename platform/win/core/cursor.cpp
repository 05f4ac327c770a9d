// Cursors, icons and the caret. System cursors and icons are fixed objects
// with stable handles; loading them from a module's resources is not
// supported and fails with ERROR_RESOURCE_NAME_NOT_FOUND.
#include <atomic>

#include "wm_internal.h"

namespace standin {
namespace {

struct SystemCursor {
  int id;
  int unused;
};
SystemCursor g_cursors[] = {{32512, 0}, {32513, 0}, {32514, 0}, {32515, 0}, {32516, 0}, {32640, 0},
                            {32641, 0}, {32642, 0}, {32643, 0}, {32644, 0}, {32645, 0}, {32646, 0},
                            {32648, 0}, {32649, 0}, {32650, 0}, {32651, 0}};
SystemCursor g_icons[] = {{32512, 0}, {32513, 0}, {32514, 0}, {32515, 0}, {32516, 0}, {32517, 0}};

struct CursorState {
  int show_count_ = 0;
  std::vector<HCURSOR> history_;
  HWND caret_owner_ = nullptr;
  SIZE caret_size_{};
  POINT caret_pos_{};
  int caret_hide_ = 1;
  UINT blink_ = 530;
};

CursorState& cs();

template <size_t N>
HICON find_system(SystemCursor (&table)[N], LPCWSTR name) {
  if (!IS_INTRESOURCE(name)) return nullptr;
  int id = LOWORD(name);
  // The first ids run in a row from the table's first one: found at their place.
  const size_t at = static_cast<size_t>(id - table[0].id);
  if (at < N && table[at].id == id) return reinterpret_cast<HICON>(&table[at]);
  for (auto& c : table)
    if (c.id == id) return reinterpret_cast<HICON>(&c);
  return nullptr;
}

CursorState& cs() {
  static CursorState s;
  return s;
}

// The cursor shown: read without the lock by SetCursor, which leaves a cursor already set alone.
std::atomic<HCURSOR> g_current{reinterpret_cast<HCURSOR>(&g_cursors[0])};

// The history keeps the latest changes: at least this many, at most twice as many.
constexpr size_t kHistoryKept = 4096;

__attribute__((noinline)) HCURSOR change_cursor(HCURSOR cursor) {
  Lock lock(wm_mutex());
  HCURSOR old = g_current.exchange(cursor, std::memory_order_acq_rel);
  if (old == cursor) return old;
  std::vector<HCURSOR>& history = cs().history_;
  if (history.size() >= 2 * kHistoryKept)
    history.erase(history.begin(), history.end() - static_cast<std::ptrdiff_t>(kHistoryKept));
  history.push_back(cursor);
  return old;
}

}  // namespace

HCURSOR current_cursor() {
  return g_current.load(std::memory_order_acquire);
}

int cursor_resource_id(HCURSOR cursor) {
  for (auto& c : g_cursors)
    if (reinterpret_cast<HCURSOR>(&c) == cursor) return c.id;
  return 0;
}

const std::vector<HCURSOR>& cursor_history() {
  return cs().history_;
}

void clear_cursor_history() {
  Lock lock(wm_mutex());
  cs().history_.clear();
}

CaretState caret_state() {
  Lock lock(wm_mutex());
  CursorState& s = cs();
  bool live = window_from_handle(s.caret_owner_) != nullptr;
  return CaretState{live ? s.caret_owner_ : nullptr, s.caret_size_, s.caret_pos_, live && s.caret_hide_ == 0};
}

void clear_cursor_and_caret() {
  Lock lock(wm_mutex());
  CursorState& s = cs();
  s = CursorState{};
  g_current.store(reinterpret_cast<HCURSOR>(&g_cursors[0]), std::memory_order_release);
}

}  // namespace standin

using namespace standin;

extern "C" {

HCURSOR WINAPI LoadCursorW(HINSTANCE instance, LPCWSTR name) {
  HCURSOR c = instance ? nullptr : find_system(g_cursors, name);
  if (!c) SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return c;
}

HICON WINAPI LoadIconW(HINSTANCE instance, LPCWSTR name) {
  HICON c = instance ? nullptr : find_system(g_icons, name);
  if (!c) SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return c;
}

BOOL WINAPI DestroyCursor(HCURSOR) {
  return TRUE;
}
BOOL WINAPI DestroyIcon(HICON) {
  return TRUE;
}

HCURSOR WINAPI SetCursor(HCURSOR cursor) {
  // The cursor already set stays, and the call returns at once: a wait cursor shown around every
  // step of a long task costs nothing after the first.
  HCURSOR old = g_current.load(std::memory_order_acquire);
  if (old == cursor) return old;
  return change_cursor(cursor);
}

HCURSOR WINAPI GetCursor(void) {
  return current_cursor();
}

int WINAPI ShowCursor(BOOL show) {
  Lock lock(wm_mutex());
  return show ? ++cs().show_count_ : --cs().show_count_;
}

BOOL WINAPI CreateCaret(HWND hwnd, HBITMAP, int width, int height) {
  Lock lock(wm_mutex());
  if (!checked_window(hwnd)) return FALSE;
  CursorState& s = cs();
  s.caret_owner_ = hwnd;
  s.caret_size_ =
      SIZE{width ? width : GetSystemMetrics(SM_CXBORDER), height ? height : GetSystemMetrics(SM_CYBORDER)};
  s.caret_pos_ = POINT{0, 0};
  s.caret_hide_ = 1;
  return TRUE;
}

BOOL WINAPI DestroyCaret(void) {
  Lock lock(wm_mutex());
  if (!cs().caret_owner_) return FALSE;
  cs().caret_owner_ = nullptr;
  cs().caret_hide_ = 1;
  return TRUE;
}

BOOL WINAPI SetCaretPos(int x, int y) {
  Lock lock(wm_mutex());
  if (!cs().caret_owner_) return FALSE;
  cs().caret_pos_ = POINT{x, y};
  return TRUE;
}

BOOL WINAPI GetCaretPos(LPPOINT p) {
  Lock lock(wm_mutex());
  if (!p || !cs().caret_owner_) return FALSE;
  *p = cs().caret_pos_;
  return TRUE;
}

BOOL WINAPI ShowCaret(HWND hwnd) {
  Lock lock(wm_mutex());
  CursorState& s = cs();
  if (!s.caret_owner_ || (hwnd && hwnd != s.caret_owner_) || s.caret_hide_ == 0) return FALSE;
  --s.caret_hide_;
  return TRUE;
}

BOOL WINAPI HideCaret(HWND hwnd) {
  Lock lock(wm_mutex());
  CursorState& s = cs();
  if (!s.caret_owner_ || (hwnd && hwnd != s.caret_owner_)) return FALSE;
  ++s.caret_hide_;
  return TRUE;
}

UINT WINAPI GetCaretBlinkTime(void) {
  Lock lock(wm_mutex());
  return cs().blink_;
}

BOOL WINAPI SetCaretBlinkTime(UINT ms) {
  Lock lock(wm_mutex());
  cs().blink_ = ms;
  return TRUE;
}

}  // extern "C"
