// The edit control (class Edit): one line of text with a caret and a
// selection, typed into through WM_CHAR and moved through with the arrow,
// Home and End keys (Shift extends, Ctrl moves by words), clicked and dragged
// with the mouse, limited in length, with one level of undo and the
// clipboard. It tells its parent through WM_COMMAND (EN_UPDATE before a
// changed text shows, EN_CHANGE after, EN_MAXTEXT when input does not fit,
// EN_SETFOCUS and EN_KILLFOCUS).
//
// Known gaps: ES_MULTILINE is accepted but the control keeps and shows a
// single line (line breaks are kept as characters); no IME, no context
// menu, no EM_SETTABSTOPS or word-break procedures.
#include <algorithm>
#include <cwctype>
#include <string>

#include "standin_win.h"
#include "winuser.h"
#include "wingdi.h"
#include "commctrl.h"
#include "controls_internal.h"

namespace standin::controls {
namespace {

// ---------------------------------------------------------------- state
constexpr size_t kNewLimit = 30000;                // what a new edit accepts
constexpr size_t kMaxLimit = 0x7FFFFFFE;           // EM_LIMITTEXT 0, single line
constexpr size_t kMaxMultilineLimit = 0xFFFFFFFF;  // EM_LIMITTEXT 0, multiline
constexpr int kDefaultMargin = 1;  // EC_USEFONTINFO margins

struct Edit {
  HWND hwnd_ = nullptr;
  HWND notify_ = nullptr;  // the window it was created for: the parent, or the owner
  std::wstring text_;
  size_t anchor_ = 0;  // the fixed end of the selection
  size_t caret_ = 0;   // the moving end, where the caret is
  size_t limit_ = kNewLimit;
  bool modified_ = false;
  HFONT font_ = nullptr;
  bool focused_ = false;
  bool selecting_ = false;  // left button held after a click inside
  int scroll_x_ = 0;        // pixels of text scrolled out to the left
  int left_margin_ = kDefaultMargin;
  int right_margin_ = kDefaultMargin;
  WCHAR password_ = 0;
  std::wstring undo_text_;  // the text before the last change, and its selection
  size_t undo_anchor_ = 0, undo_caret_ = 0;
  bool can_undo_ = false;
};

Edit* state(HWND hwnd) { return reinterpret_cast<Edit*>(GetWindowLongPtrW(hwnd, 0)); }

LONG_PTR style_of(const Edit& e) { return GetWindowLongPtrW(e.hwnd_, GWL_STYLE); }
size_t sel_start(const Edit& e) { return std::min(e.anchor_, e.caret_); }
size_t sel_end(const Edit& e) { return std::max(e.anchor_, e.caret_); }

// ------------------------------------------------------------ notifications
void notify(const Edit& e, WORD code) {
  if (!e.notify_ || !IsWindow(e.notify_)) return;
  SendMessageW(e.notify_, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(e.hwnd_)), code),
               reinterpret_cast<LPARAM>(e.hwnd_));
}

// ------------------------------------------------------------------ metrics
HFONT font_of(const Edit& e) {
  return e.font_ ? e.font_ : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

std::wstring shown_text(const Edit& e) {
  return e.password_ ? std::wstring(e.text_.size(), e.password_) : e.text_;
}

struct Measure {
  HDC dc_;
  HGDIOBJ old_;
  HWND hwnd_;
  explicit Measure(const Edit& e) : dc_(GetDC(e.hwnd_)), old_(SelectObject(dc_, font_of(e))), hwnd_(e.hwnd_) {}
  ~Measure() {
    SelectObject(dc_, old_);
    ReleaseDC(hwnd_, dc_);
  }
  int width(const std::wstring& s, size_t n) const {
    SIZE sz{};
    GetTextExtentPoint32W(dc_, s.c_str(), static_cast<int>(std::min(n, s.size())), &sz);
    return sz.cx;
  }
  int height() const {
    TEXTMETRICW tm{};
    GetTextMetricsW(dc_, &tm);
    return tm.tmHeight;
  }
};

// Inside a border or a client edge the text keeps one pixel off the frame on
// every side, as long as one line still fits.
int frame_inset(const Edit& e, int client_height, int line_height) {
  bool framed = (style_of(e) & WS_BORDER) || (GetWindowLongPtrW(e.hwnd_, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  int inset = framed ? GetSystemMetrics(SM_CYBORDER) : 0;
  return client_height >= line_height + 2 * inset ? inset : 0;
}

// The format rectangle: the client area less the frame's inset and the
// margins, one line of the font high at most.
RECT format_rect(const Edit& e) {
  RECT c;
  GetClientRect(e.hwnd_, &c);
  int line = Measure(e).height();
  int inset = frame_inset(e, c.bottom - c.top, line);
  InflateRect(&c, -inset, -inset);
  c.left += e.left_margin_;
  c.right = std::max(c.left, c.right - e.right_margin_);
  c.bottom = std::min<LONG>(c.bottom, c.top + line);
  return c;
}

// Client x of the text's first character, from the alignment and scrolling.
int text_origin(const Edit& e, const Measure& m) {
  RECT f = format_rect(e);
  int room = f.right - f.left;
  int w = m.width(shown_text(e), std::wstring::npos);
  LONG_PTR style = style_of(e);
  if (w < room && (style & ES_CENTER)) return f.left + (room - w) / 2;
  if (w < room && (style & ES_RIGHT)) return f.right - w;
  return f.left - e.scroll_x_;
}

int x_of_char(const Edit& e, const Measure& m, size_t index) {
  return text_origin(e, m) + m.width(shown_text(e), index);
}

size_t char_at_x(const Edit& e, const Measure& m, int x) {
  std::wstring s = shown_text(e);
  int origin = text_origin(e, m);
  for (size_t i = 0; i < s.size(); ++i) {
    int mid = (m.width(s, i) + m.width(s, i + 1)) / 2;
    if (x < origin + mid) return i;
  }
  return s.size();
}

// Scrolls so that the caret is inside the formatting rectangle.
void scroll_to_caret(Edit& e) {
  Measure m(e);
  RECT f = format_rect(e);
  int caret = m.width(shown_text(e), e.caret_);
  int room = f.right - f.left;
  if (caret - e.scroll_x_ > room) e.scroll_x_ = caret - room + room / 4;
  if (caret < e.scroll_x_) e.scroll_x_ = std::max(0, caret - room / 4);
  if (m.width(shown_text(e), std::wstring::npos) <= room) e.scroll_x_ = 0;
}

void place_caret(Edit& e) {
  if (!e.focused_) return;
  Measure m(e);
  SetCaretPos(x_of_char(e, m, e.caret_), format_rect(e).top);
}

void refresh(Edit& e) {
  scroll_to_caret(e);
  place_caret(e);
  InvalidateRect(e.hwnd_, nullptr, TRUE);
}

// ------------------------------------------------------------------ editing
bool fits_width(const Edit& e, const std::wstring& text) {
  if (style_of(e) & ES_AUTOHSCROLL) return true;
  Measure m(e);
  RECT f = format_rect(e);
  return m.width(e.password_ ? std::wstring(text.size(), e.password_) : text, std::wstring::npos) <=
         f.right - f.left;
}

// Replaces the selection with `insert`, cut to what the limit (and, without
// ES_AUTOHSCROLL, the width) allows. Returns false when nothing could be
// done because the text is full.
bool replace_selection(Edit& e, std::wstring insert, bool keep_undo) {
  LONG_PTR style = style_of(e);
  if (style & ES_UPPERCASE)
    for (wchar_t& c : insert) c = static_cast<wchar_t>(std::towupper(c));
  if (style & ES_LOWERCASE)
    for (wchar_t& c : insert) c = static_cast<wchar_t>(std::towlower(c));
  size_t start = sel_start(e), end = sel_end(e);
  size_t kept = e.text_.size() - (end - start);
  size_t room = kept >= e.limit_ ? 0 : e.limit_ - kept;
  bool truncated = insert.size() > room;
  if (truncated) insert.resize(room);
  std::wstring next = e.text_.substr(0, start) + insert + e.text_.substr(end);
  while (!insert.empty() && !fits_width(e, next)) {
    truncated = true;
    insert.pop_back();
    next = e.text_.substr(0, start) + insert + e.text_.substr(end);
  }
  if (truncated) notify(e, EN_MAXTEXT);
  if (insert.empty() && start == end) return !truncated;
  if (keep_undo) {
    e.undo_text_ = e.text_;
    e.undo_anchor_ = e.anchor_;
    e.undo_caret_ = e.caret_;
    e.can_undo_ = true;
  }
  e.text_ = std::move(next);
  e.anchor_ = e.caret_ = start + insert.size();
  e.modified_ = true;
  notify(e, EN_UPDATE);
  refresh(e);
  notify(e, EN_CHANGE);
  return true;
}

void set_selection(Edit& e, size_t anchor, size_t caret) {
  size_t n = e.text_.size();
  e.anchor_ = std::min(anchor, n);
  e.caret_ = std::min(caret, n);
  refresh(e);
}

void undo(Edit& e) {
  if (!e.can_undo_) return;
  std::swap(e.text_, e.undo_text_);
  std::swap(e.anchor_, e.undo_anchor_);
  std::swap(e.caret_, e.undo_caret_);
  e.modified_ = true;
  notify(e, EN_UPDATE);
  refresh(e);
  notify(e, EN_CHANGE);
}

bool is_word_char(wchar_t c) { return std::iswalnum(c) || c == L'_'; }

size_t word_left(const Edit& e, size_t from) {
  while (from > 0 && !is_word_char(e.text_[from - 1])) --from;
  while (from > 0 && is_word_char(e.text_[from - 1])) --from;
  return from;
}

size_t word_right(const Edit& e, size_t from) {
  size_t n = e.text_.size();
  while (from < n && is_word_char(e.text_[from])) ++from;
  while (from < n && !is_word_char(e.text_[from])) ++from;
  return from;
}

// ---------------------------------------------------------------- clipboard
void copy(const Edit& e) {
  if (e.password_ || sel_start(e) == sel_end(e)) return;
  std::wstring s = e.text_.substr(sel_start(e), sel_end(e) - sel_start(e));
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, (s.size() + 1) * sizeof(wchar_t));
  if (!mem) return;
  auto* p = static_cast<wchar_t*>(GlobalLock(mem));
  std::copy(s.begin(), s.end(), p);
  p[s.size()] = 0;
  GlobalUnlock(mem);
  if (!OpenClipboard(e.hwnd_)) {
    GlobalFree(mem);
    return;
  }
  EmptyClipboard();
  SetClipboardData(CF_UNICODETEXT, mem);
  CloseClipboard();
}

// A password's characters never leave the control: it neither copies nor cuts.
void cut(Edit& e) {
  if ((style_of(e) & ES_READONLY) || e.password_ || sel_start(e) == sel_end(e)) return;
  copy(e);
  replace_selection(e, L"", true);
}

void paste(Edit& e) {
  if (style_of(e) & ES_READONLY) return;
  if (!OpenClipboard(e.hwnd_)) return;
  std::wstring s;
  if (HANDLE mem = GetClipboardData(CF_UNICODETEXT)) {
    if (auto* p = static_cast<const wchar_t*>(GlobalLock(mem))) {
      s = p;
      GlobalUnlock(mem);
    }
  }
  CloseClipboard();
  // One line: a pasted text stops at its first line break.
  if (!(style_of(e) & ES_MULTILINE)) s = s.substr(0, s.find_first_of(L"\r\n"));
  if (!s.empty()) replace_selection(e, s, true);
}

// ---------------------------------------------------------------- keyboard
bool key_down(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

// Returns whether the key is one the edit acts on.
bool on_key_down(Edit& e, WPARAM vk) {
  bool shift = key_down(VK_SHIFT), ctrl = key_down(VK_CONTROL);
  size_t target = e.caret_;
  switch (vk) {
    case VK_LEFT:
      if (!shift && sel_start(e) != sel_end(e) && !ctrl)
        target = sel_start(e);
      else
        target = ctrl ? word_left(e, e.caret_) : (e.caret_ ? e.caret_ - 1 : 0);
      break;
    case VK_RIGHT:
      if (!shift && sel_start(e) != sel_end(e) && !ctrl)
        target = sel_end(e);
      else
        target = ctrl ? word_right(e, e.caret_) : std::min(e.text_.size(), e.caret_ + 1);
      break;
    case VK_HOME:
      target = 0;
      break;
    case VK_END:
      target = e.text_.size();
      break;
    case VK_DELETE:
      if (style_of(e) & ES_READONLY) return true;
      if (shift) {
        cut(e);
        return true;
      }
      if (sel_start(e) == sel_end(e)) {
        if (e.caret_ >= e.text_.size()) return true;
        e.anchor_ = e.caret_ + 1;
      }
      replace_selection(e, L"", true);
      return true;
    case VK_INSERT:
      if (ctrl) copy(e);
      if (shift) paste(e);
      return true;
    default:
      return false;
  }
  set_selection(e, shift ? e.anchor_ : target, target);
  return true;
}

// Returns false for the control characters the edit ignores.
bool on_char(Edit& e, WPARAM ch) {
  LONG_PTR style = style_of(e);
  switch (ch) {
    case 0x01:  // Ctrl+A
      set_selection(e, 0, e.text_.size());
      return true;
    case 0x03:  // Ctrl+C
      copy(e);
      return true;
    case 0x16:  // Ctrl+V
      paste(e);
      return true;
    case 0x18:  // Ctrl+X
      cut(e);
      return true;
    case 0x1A:  // Ctrl+Z
      if (!(style & ES_READONLY)) undo(e);
      return true;
    case VK_BACK:
      if (style & ES_READONLY) {
        MessageBeep(MB_OK);
        return true;
      }
      if (sel_start(e) == sel_end(e)) {
        if (e.caret_ == 0) return true;
        e.anchor_ = e.caret_ - 1;
      }
      replace_selection(e, L"", true);
      return true;
    default:
      break;
  }
  // Tab is text only in a multiline edit.
  if (ch < 0x20 && (ch != L'\t' || !(style & ES_MULTILINE))) return false;
  if ((style & ES_READONLY) || ((style & ES_NUMBER) && !std::iswdigit(static_cast<wint_t>(ch)))) {
    MessageBeep(MB_OK);
    return true;
  }
  if (!replace_selection(e, std::wstring(1, static_cast<wchar_t>(ch)), true)) MessageBeep(MB_OK);
  return true;
}

// -------------------------------------------------------------------- mouse
void on_button_down(Edit& e, LPARAM lp, WPARAM keys) {
  if (!e.focused_) SetFocus(e.hwnd_);
  Measure m(e);
  size_t at = char_at_x(e, m, GET_X_LPARAM(lp));
  set_selection(e, (keys & MK_SHIFT) ? e.anchor_ : at, at);
  e.selecting_ = true;
  SetCapture(e.hwnd_);
}

void on_mouse_move(Edit& e, LPARAM lp) {
  if (!e.selecting_) return;
  Measure m(e);
  set_selection(e, e.anchor_, char_at_x(e, m, GET_X_LPARAM(lp)));
}

void on_double_click(Edit& e, LPARAM lp) {
  Measure m(e);
  size_t at = char_at_x(e, m, GET_X_LPARAM(lp));
  size_t start = at, end = at;
  while (start > 0 && is_word_char(e.text_[start - 1])) --start;
  while (end < e.text_.size() && is_word_char(e.text_[end])) ++end;
  set_selection(e, start, end);
}

// ----------------------------------------------------------------- painting
void paint(Edit& e, HDC dc) {
  RECT c;
  GetClientRect(e.hwnd_, &c);
  HWND parent = GetParent(e.hwnd_);
  bool read_only = (style_of(e) & ES_READONLY) || !IsWindowEnabled(e.hwnd_);
  SetTextColor(dc, GetSysColor(IsWindowEnabled(e.hwnd_) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
  SetBkColor(dc, GetSysColor(read_only ? COLOR_BTNFACE : COLOR_WINDOW));
  HBRUSH brush = nullptr;
  if (parent)
    brush = reinterpret_cast<HBRUSH>(SendMessageW(parent, read_only ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT,
                                                  reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(e.hwnd_)));
  FillRect(dc, &c, brush ? brush : GetSysColorBrush(read_only ? COLOR_BTNFACE : COLOR_WINDOW));
  Measure m(e);
  HGDIOBJ old = SelectObject(dc, font_of(e));
  RECT f = format_rect(e);
  IntersectClipRect(dc, f.left, f.top, f.right, f.bottom);
  std::wstring s = shown_text(e);
  int x = text_origin(e, m);
  int y = f.top;
  SetBkMode(dc, TRANSPARENT);
  TextOutW(dc, x, y, s.c_str(), static_cast<int>(s.size()));
  size_t a = sel_start(e), b = sel_end(e);
  if (a != b && (e.focused_ || (style_of(e) & ES_NOHIDESEL))) {
    int x0 = x + m.width(s, a), x1 = x + m.width(s, b);
    RECT sel{x0, y, x1, y + m.height()};
    FillRect(dc, &sel, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    TextOutW(dc, x0, y, s.c_str() + a, static_cast<int>(b - a));
  }
  SelectObject(dc, old);
}

// ------------------------------------------------------------ get and set
LRESULT on_get_sel(const Edit& e, WPARAM wp, LPARAM lp) {
  auto start = static_cast<DWORD>(sel_start(e)), end = static_cast<DWORD>(sel_end(e));
  if (wp) *reinterpret_cast<DWORD*>(wp) = start;
  if (lp) *reinterpret_cast<DWORD*>(lp) = end;
  if (start > 0xFFFF || end > 0xFFFF) return -1;
  return static_cast<LRESULT>(MAKELONG(start, end));
}

// A start of -1 removes the selection; an end of -1 (or past the text)
// reaches the end. The caret goes to the end given.
LRESULT on_set_sel(Edit& e, WPARAM wp, LPARAM lp) {
  auto start = static_cast<int>(wp), end = static_cast<int>(lp);
  size_t n = e.text_.size();
  if (start == -1) {
    set_selection(e, e.caret_, e.caret_);
    return 0;
  }
  size_t s = start < 0 ? n : std::min<size_t>(static_cast<size_t>(start), n);
  size_t t = end < 0 ? n : std::min<size_t>(static_cast<size_t>(end), n);
  set_selection(e, s, t);
  return 0;
}

LRESULT on_set_text(Edit& e, LPCWSTR text) {
  e.text_ = text ? text : L"";
  e.anchor_ = e.caret_ = 0;
  e.scroll_x_ = 0;
  e.modified_ = false;
  e.can_undo_ = false;
  notify(e, EN_UPDATE);
  refresh(e);
  notify(e, EN_CHANGE);
  return TRUE;
}

LRESULT copy_out(const std::wstring& s, size_t room, LPWSTR out) {
  if (!out || room == 0) return 0;
  size_t n = std::min(s.size(), room - 1);
  std::copy(s.begin(), s.begin() + static_cast<ptrdiff_t>(n), out);
  out[n] = 0;
  return static_cast<LRESULT>(n);
}

LRESULT on_set_margins(Edit& e, WPARAM which, LPARAM lp) {
  int left = LOWORD(lp) == EC_USEFONTINFO ? kDefaultMargin : LOWORD(lp);
  int right = HIWORD(lp) == EC_USEFONTINFO ? kDefaultMargin : HIWORD(lp);
  if (which & EC_LEFTMARGIN) e.left_margin_ = left;
  if (which & EC_RIGHTMARGIN) e.right_margin_ = right;
  refresh(e);
  return 0;
}

// A top-level edit too low for one line of its font grows to hold one.
void fit_one_line(Edit& e) {
  if (style_of(e) & WS_CHILD) return;
  RECT c, w;
  GetClientRect(e.hwnd_, &c);
  GetWindowRect(e.hwnd_, &w);
  int line = Measure(e).height();
  if (c.bottom - c.top >= line) return;
  SetWindowPos(e.hwnd_, nullptr, 0, 0, w.right - w.left, (w.bottom - w.top) + line - (c.bottom - c.top),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ------------------------------------------------------------ window procedure
LRESULT CALLBACK edit_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Edit* e = state(hwnd);
  if (!e) {
    if (msg != WM_NCCREATE) return DefWindowProcW(hwnd, msg, wp, lp);
    e = new Edit;
    e->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(e));
    const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lp);
    if (cs) e->notify_ = cs->hwndParent;
    if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) e->text_ = cs->lpszName;
    if (cs && (cs->style & ES_PASSWORD)) e->password_ = L'*';
    return DefWindowProcW(hwnd, msg, wp, lp);
  }
  switch (msg) {
    case WM_NCDESTROY:
      SetWindowLongPtrW(hwnd, 0, 0);
      delete e;
      return DefWindowProcW(hwnd, msg, wp, lp);
    case WM_CREATE:
      fit_one_line(*e);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    case WM_SETTEXT:
      DefWindowProcW(hwnd, msg, wp, lp);
      return on_set_text(*e, reinterpret_cast<LPCWSTR>(lp));
    case WM_GETTEXT:
      return copy_out(e->text_, wp, reinterpret_cast<LPWSTR>(lp));
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(e->text_.size());
    case WM_SETFONT:
      e->font_ = reinterpret_cast<HFONT>(wp);
      if (e->focused_) {
        Measure m(*e);
        CreateCaret(hwnd, nullptr, 1, m.height());
        ShowCaret(hwnd);
      }
      refresh(*e);
      if (LOWORD(lp)) UpdateWindow(hwnd);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(e->font_);
    case WM_SETFOCUS: {
      e->focused_ = true;
      Measure m(*e);
      CreateCaret(hwnd, nullptr, 1, m.height());
      place_caret(*e);
      ShowCaret(hwnd);
      InvalidateRect(hwnd, nullptr, TRUE);
      notify(*e, EN_SETFOCUS);
      return 0;
    }
    case WM_KILLFOCUS:
      e->focused_ = false;
      e->selecting_ = false;
      DestroyCaret();
      InvalidateRect(hwnd, nullptr, TRUE);
      notify(*e, EN_KILLFOCUS);
      return 0;
    case WM_SIZE:
      refresh(*e);
      return 0;
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT fills the whole control
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (dc) paint(*e, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_KEYDOWN:
      // Keys it does not act on go to the default procedure, where F1 asks for help.
      return on_key_down(*e, wp) ? 1 : DefWindowProcW(hwnd, msg, wp, lp);
    case WM_CHAR:
      return on_char(*e, wp) ? 1 : 0;
    case WM_LBUTTONDOWN:
      on_button_down(*e, lp, wp);
      return 0;
    case WM_LBUTTONDBLCLK:
      on_double_click(*e, lp);
      return 0;
    case WM_MOUSEMOVE:
      on_mouse_move(*e, lp);
      return 0;
    case WM_LBUTTONUP:
      if (e->selecting_) {
        e->selecting_ = false;
        ReleaseCapture();
      }
      return 0;
    case WM_CAPTURECHANGED:
      e->selecting_ = false;
      return 0;
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_COPY:
      copy(*e);
      return 0;
    case WM_CUT:
      cut(*e);
      return 0;
    case WM_PASTE:
      paste(*e);
      return 0;
    case WM_CLEAR:
      if (!(style_of(*e) & ES_READONLY)) replace_selection(*e, L"", true);
      return 0;
    case WM_UNDO:
    case EM_UNDO:
      if (!e->can_undo_) return FALSE;
      undo(*e);
      return TRUE;
    case EM_CANUNDO:
      return e->can_undo_ ? TRUE : FALSE;
    case EM_EMPTYUNDOBUFFER:
      e->can_undo_ = false;
      return 0;
    case EM_GETSEL:
      return on_get_sel(*e, wp, lp);
    case EM_SETSEL:
      return on_set_sel(*e, wp, lp);
    case EM_REPLACESEL:
      replace_selection(*e, lp ? reinterpret_cast<LPCWSTR>(lp) : L"", wp != 0);
      return 0;
    case EM_LIMITTEXT:
      e->limit_ = wp                              ? static_cast<size_t>(wp)
                  : (style_of(*e) & ES_MULTILINE) ? kMaxMultilineLimit
                                                  : kMaxLimit;
      return 0;
    case EM_GETLIMITTEXT:
      return static_cast<LRESULT>(e->limit_);
    case EM_GETMODIFY:
      return e->modified_ ? TRUE : FALSE;
    case EM_SETMODIFY:
      e->modified_ = wp != 0;
      return 0;
    case EM_SETREADONLY: {
      LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
      SetWindowLongPtrW(hwnd, GWL_STYLE, wp ? (style | ES_READONLY) : (style & ~ES_READONLY));
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case EM_SETPASSWORDCHAR: {
      e->password_ = static_cast<WCHAR>(wp);
      LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
      SetWindowLongPtrW(hwnd, GWL_STYLE, wp ? (style | ES_PASSWORD) : (style & ~ES_PASSWORD));
      refresh(*e);
      return 0;
    }
    case EM_GETPASSWORDCHAR:
      return e->password_;
    case EM_SETMARGINS:
      return on_set_margins(*e, wp, lp);
    case EM_GETMARGINS:
      return MAKELONG(e->left_margin_, e->right_margin_);
    case EM_GETRECT:
      if (lp) *reinterpret_cast<RECT*>(lp) = format_rect(*e);
      return 0;
    case EM_SCROLLCARET:
      refresh(*e);
      return TRUE;
    case EM_GETLINECOUNT:
      return 1;
    case EM_LINEINDEX:
      return (static_cast<int>(wp) == -1 || wp == 0) ? 0 : -1;
    case EM_LINEFROMCHAR:
    case EM_GETFIRSTVISIBLELINE:
      return 0;
    case EM_LINELENGTH:
      return static_cast<LRESULT>(e->text_.size());
    case EM_GETLINE: {
      // The buffer's first word gives its size in characters; no terminator is written.
      // A single-line edit gives its text whatever line is asked for.
      auto* out = reinterpret_cast<LPWSTR>(lp);
      if ((wp != 0 && (style_of(*e) & ES_MULTILINE)) || !out) return 0;
      size_t room = static_cast<WORD>(*out);
      size_t n = std::min(room, e->text_.size());
      std::copy(e->text_.begin(), e->text_.begin() + static_cast<ptrdiff_t>(n), out);
      return static_cast<LRESULT>(n);
    }
    case EM_POSFROMCHAR: {
      // A single line has no place after its last character.
      bool multiline = (style_of(*e) & ES_MULTILINE) != 0;
      if (wp > e->text_.size() || (!multiline && wp == e->text_.size())) return -1;
      Measure m(*e);
      return MAKELONG(x_of_char(*e, m, wp), format_rect(*e).top);
    }
    case EM_CHARFROMPOS: {
      Measure m(*e);
      return MAKELONG(char_at_x(*e, m, GET_X_LPARAM(lp)), 0);
    }
    default:
      return DefWindowProcW(hwnd, msg, wp, lp);
  }
}

bool register_edit_class() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.style = CS_GLOBALCLASS | CS_DBLCLKS;
  wc.lpfnWndProc = edit_proc;
  wc.cbWndExtra = sizeof(Edit*);
  wc.hCursor = LoadCursorW(nullptr, IDC_IBEAM);
  wc.lpszClassName = WC_EDITW;
  if (RegisterClassExW(&wc)) return true;
  return GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

const bool g_registered_at_load [[maybe_unused]] = register_class_on_demand(WC_EDITW, register_edit_class);

}  // namespace
}  // namespace standin::controls
