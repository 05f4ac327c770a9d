// The dialog manager: dialog windows built from DLGTEMPLATE / DLGTEMPLATEEX
// data (the resource compiler's DIALOG and DIALOGEX output), the "#32770"
// class and DefDlgProcW, the modal loop of DialogBox*, and the keyboard
// interface of IsDialogMessageW (Tab and Shift+Tab among WS_TABSTOP controls,
// arrows within a group, Return to the default button, Escape to IDCANCEL).
//
// Positions in a template are dialog units: a quarter of the dialog font's
// average character width horizontally, an eighth of its height vertically.
// The modal loop retrieves with PeekMessageW/WaitMessage, so the idle rule of
// the user-interface thread applies: a script that runs dry presses Escape,
// which reaches the dialog as IDCANCEL; a dialog that ignores Escape ends when
// the idle rule posts WM_QUIT (answered as IDCANCEL, the quit message is put
// back for the caller's loop).
//
// Known gaps: no mnemonics (Alt+letter), no nested DS_CONTROL / WS_EX_CONTROLPARENT
// navigation, no DM_REPOSITION, no dialog menus, DS_SYSMODAL acts as an ordinary modal dialog.
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "wingdi.h"
#include "winuser.h"

namespace {

constexpr wchar_t kDialogClass[] = L"#32770";

// --------------------------------------------------------------------- state
struct Dialog {
  HFONT font_ = nullptr;         // the template's font, owned; null: the system font
  int base_x_ = 8;               // average character width of the dialog font
  int base_y_ = 16;              // character height of the dialog font
  int def_id_ = 0;               // DM_GETDEFID's answer; 0: none set
  bool modal_ = false;           // run by DialogBox*
  bool ended_ = false;           // EndDialog was called
  bool owner_disabled_ = false;  // the modal loop disabled the owner; EndDialog enables it again
  INT_PTR result_ = 0;           // what EndDialog gave
  HWND saved_focus_ = nullptr;   // the control that had the focus when the dialog lost activation
};

std::mutex& dialogs_mutex() {
  static std::mutex m;
  return m;
}
std::map<HWND, Dialog>& dialogs() {
  static std::map<HWND, Dialog> d;
  return d;
}

// The state of a dialog window; null when hwnd is none. Entries are only
// removed on WM_NCDESTROY of their own window, so the pointer stays valid
// while the window lives.
Dialog* dialog_of(HWND hwnd) {
  std::lock_guard<std::mutex> lock(dialogs_mutex());
  auto it = dialogs().find(hwnd);
  return it == dialogs().end() ? nullptr : &it->second;
}

// ---------------------------------------------------------- template reading
// A cursor over template bytes that follows the template's alignment rules
// (WORD for strings and ordinals, DWORD before each item).
struct Reader {
  const BYTE* base_;
  const BYTE* p_;

  WORD word() {
    WORD w;
    std::memcpy(&w, p_, 2);
    p_ += 2;
    return w;
  }
  DWORD dword() {
    DWORD d;
    std::memcpy(&d, p_, 4);
    p_ += 4;
    return d;
  }
  short sword() { return static_cast<short>(word()); }
  void align4() {
    size_t off = static_cast<size_t>(p_ - base_);
    p_ += (4 - off % 4) % 4;
  }
  std::wstring sz() {
    std::wstring s;
    for (WORD c = word(); c != 0; c = word()) s += static_cast<wchar_t>(c);
    return s;
  }
  // An ordinal (0xFFFF then the number) or a string; an empty string is "none".
  struct SzOrOrd {
    bool is_ord = false;
    WORD ord = 0;
    std::wstring text;
  };
  SzOrOrd sz_or_ord() {
    SzOrOrd r;
    WORD first;
    std::memcpy(&first, p_, 2);
    if (first == 0xFFFF) {
      p_ += 2;
      r.is_ord = true;
      r.ord = word();
    } else {
      r.text = sz();
    }
    return r;
  }
};

struct ItemTemplate {
  DWORD style = 0, exstyle = 0, help = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  DWORD id = 0;
  Reader::SzOrOrd cls, title;
  const BYTE* data = nullptr;  // creation data (starting with its size word), or null
};

struct DialogTemplate {
  bool ex = false;
  DWORD style = 0, exstyle = 0, help = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  Reader::SzOrOrd menu, cls;
  std::wstring caption;
  WORD point = 0, weight = FW_NORMAL;
  BYTE italic = 0, charset = DEFAULT_CHARSET;
  std::wstring face;
  std::vector<ItemTemplate> items;
};

DialogTemplate read_template(const void* data) {
  DialogTemplate t;
  Reader r{static_cast<const BYTE*>(data), static_cast<const BYTE*>(data)};
  WORD version = r.word();
  WORD signature = r.word();
  t.ex = version == 1 && signature == 0xFFFF;
  WORD count;
  if (t.ex) {
    t.help = r.dword();
    t.exstyle = r.dword();
    t.style = r.dword();
  } else {
    r.p_ = r.base_;
    t.style = r.dword();
    t.exstyle = r.dword();
  }
  count = r.word();
  t.x = r.sword();
  t.y = r.sword();
  t.cx = r.sword();
  t.cy = r.sword();
  t.menu = r.sz_or_ord();
  t.cls = r.sz_or_ord();
  t.caption = r.sz();
  if (t.style & DS_SETFONT) {
    t.point = r.word();
    if (t.ex) {
      t.weight = r.word();
      t.italic = *r.p_++;
      t.charset = *r.p_++;
    }
    t.face = r.sz();
  }
  for (WORD i = 0; i < count; ++i) {
    ItemTemplate item;
    r.align4();
    if (t.ex) {
      item.help = r.dword();
      item.exstyle = r.dword();
      item.style = r.dword();
    } else {
      item.style = r.dword();
      item.exstyle = r.dword();
    }
    item.x = r.sword();
    item.y = r.sword();
    item.cx = r.sword();
    item.cy = r.sword();
    item.id = t.ex ? r.dword() : r.word();
    item.cls = r.sz_or_ord();
    item.title = r.sz_or_ord();
    WORD extra;
    std::memcpy(&extra, r.p_, 2);
    if (extra) item.data = r.p_;
    r.p_ += 2 + extra;
    t.items.push_back(std::move(item));
  }
  return t;
}

const wchar_t* class_of_atom(WORD atom) {
  switch (atom) {
    case 0x80:
      return L"Button";
    case 0x81:
      return L"Edit";
    case 0x82:
      return L"Static";
    case 0x83:
      return L"ListBox";
    case 0x84:
      return L"ScrollBar";
    case 0x85:
      return L"ComboBox";
    default:
      return nullptr;
  }
}

// ------------------------------------------------------------------ metrics
// The dialog base units of a font: its average width over the Latin letters,
// rounded, and its height.
void measure_font(HFONT font, int* cx, int* cy) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT));
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  static const wchar_t kLetters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  SIZE size{};
  GetTextExtentPoint32W(dc, kLetters, 52, &size);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  *cx = size.cx > 0 ? (size.cx / 26 + 1) / 2 : 8;
  *cy = tm.tmHeight > 0 ? tm.tmHeight : 16;
}

RECT to_pixels(const Dialog& d, short x, short y, short cx, short cy) {
  RECT rc{MulDiv(x, d.base_x_, 4), MulDiv(y, d.base_y_, 8), 0, 0};
  rc.right = rc.left + MulDiv(cx, d.base_x_, 4);
  rc.bottom = rc.top + MulDiv(cy, d.base_y_, 8);
  return rc;
}

// --------------------------------------------------------------- navigation
bool is_tab_candidate(HWND w) {
  LONG_PTR style = GetWindowLongPtrW(w, GWL_STYLE);
  return (style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

std::vector<HWND> controls_of(HWND dlg) {
  std::vector<HWND> out;
  for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) out.push_back(c);
  return out;
}

// The direct child of dlg that holds hwnd (itself or an ancestor), or null.
HWND control_holding(HWND dlg, HWND hwnd) {
  while (hwnd && GetParent(hwnd) != dlg) {
    if (!(GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD)) return nullptr;
    hwnd = GetParent(hwnd);
  }
  return hwnd;
}

LRESULT dlg_code(HWND w, const MSG* msg = nullptr) {
  return SendMessageW(w, WM_GETDLGCODE, msg ? msg->wParam : 0, reinterpret_cast<LPARAM>(msg));
}

bool is_push_button(HWND w) {
  return w && (dlg_code(w) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON));
}

// The default push button's look follows the focus: a focused push button
// shows as the default, otherwise the dialog's default button does.
void show_default_button(HWND dlg, HWND focus) {
  Dialog* d = dialog_of(dlg);
  HWND def = d && d->def_id_ ? GetDlgItem(dlg, d->def_id_) : nullptr;
  HWND should = is_push_button(focus) ? focus : def;
  for (HWND c : controls_of(dlg)) {
    LRESULT code = dlg_code(c);
    if (c != should && (code & DLGC_DEFPUSHBUTTON))
      SendMessageW(c, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    else if (c == should && (code & DLGC_UNDEFPUSHBUTTON))
      SendMessageW(c, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  }
}

// Moves the focus to a control as the dialog manager does: an edit control's
// whole text becomes selected.
void focus_control(HWND dlg, HWND ctl) {
  if (!ctl) return;
  SetFocus(ctl);
  if (dlg_code(ctl) & DLGC_HASSETSEL) SendMessageW(ctl, EM_SETSEL, 0, -1);
  show_default_button(dlg, ctl);
}

// ------------------------------------------------------------ default procedure
LRESULT default_handling(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Dialog* d = dialog_of(hwnd);
  switch (msg) {
    case WM_NCDESTROY: {
      LRESULT r = DefWindowProcW(hwnd, msg, wp, lp);
      std::lock_guard<std::mutex> lock(dialogs_mutex());
      auto it = dialogs().find(hwnd);
      if (it != dialogs().end()) {
        if (it->second.font_) DeleteObject(it->second.font_);
        dialogs().erase(it);
      }
      return r;
    }
    case WM_GETFONT:
      return d ? reinterpret_cast<LRESULT>(d->font_) : 0;
    case WM_SETFONT:
      return 0;
    case DM_GETDEFID: {
      if (!d) return 0;
      return d->def_id_ ? MAKELONG(d->def_id_, DC_HASDEFID) : 0;
    }
    case DM_SETDEFID:
      if (!d) return FALSE;
      d->def_id_ = static_cast<int>(wp);
      show_default_button(hwnd, GetFocus());
      return TRUE;
    case WM_NEXTDLGCTL: {
      HWND target;
      if (LOWORD(lp))
        target = reinterpret_cast<HWND>(wp);
      else
        target = GetNextDlgTabItem(hwnd, control_holding(hwnd, GetFocus()), wp != 0);
      focus_control(hwnd, target);
      return 0;
    }
    case WM_ACTIVATE:
      if (!d) break;
      if (LOWORD(wp) == WA_INACTIVE) {
        HWND f = GetFocus();
        if (f && IsChild(hwnd, f)) d->saved_focus_ = f;
      } else {
        HWND f = d->saved_focus_;
        if (!f || !IsWindow(f) || !IsChild(hwnd, f)) f = GetNextDlgTabItem(hwnd, nullptr, FALSE);
        if (f) SetFocus(f);
      }
      return 0;
    case WM_SETFOCUS: {
      HWND f = d && d->saved_focus_ && IsWindow(d->saved_focus_) && IsChild(hwnd, d->saved_focus_)
                   ? d->saved_focus_
                   : GetNextDlgTabItem(hwnd, nullptr, FALSE);
      if (f) SetFocus(f);
      return 0;
    }
    case WM_CLOSE: {
      // Closing is cancelling, unless the Cancel button is there and disabled.
      HWND cancel = GetDlgItem(hwnd, IDCANCEL);
      if (cancel && !IsWindowEnabled(cancel)) {
        MessageBeep(0);
        return 0;
      }
      PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
      return 0;
    }
    case WM_ERASEBKGND: {
      RECT rc;
      GetClientRect(hwnd, &rc);
      FillRect(reinterpret_cast<HDC>(wp), &rc, GetSysColorBrush(COLOR_3DFACE));
      return 1;
    }
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

// Messages whose answer is the dialog procedure's return value itself rather
// than DWLP_MSGRESULT.
bool returns_directly(UINT msg) {
  return (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC) || msg == WM_COMPAREITEM ||
         msg == WM_VKEYTOITEM || msg == WM_CHARTOITEM || msg == WM_QUERYDRAGICON || msg == WM_INITDIALOG;
}

// Registered once for the process; a class that exists already is fine.
bool ensure_dialog_class() {
  static const bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_GLOBALCLASS | CS_DBLCLKS | CS_SAVEBITS;
    wc.lpfnWndProc = DefDlgProcW;
    wc.cbWndExtra = DLGWINDOWEXTRA > DWLP_USER + static_cast<int>(sizeof(LONG_PTR))
                        ? DLGWINDOWEXTRA
                        : DWLP_USER + static_cast<int>(sizeof(LONG_PTR));
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kDialogClass;
    return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }();
  return registered;
}

// ------------------------------------------------------------------ creation
HWND create_dialog(HINSTANCE inst, const void* data, HWND owner, DLGPROC proc, LPARAM param, bool modal) {
  if (!data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  ensure_dialog_class();
  DialogTemplate t = read_template(data);

  Dialog state;
  state.modal_ = modal;
  if (t.style & DS_SETFONT) {
    HDC screen = GetDC(nullptr);
    int height = -MulDiv(t.point, GetDeviceCaps(screen, LOGPIXELSY), 72);
    ReleaseDC(nullptr, screen);
    state.font_ =
        CreateFontW(height, 0, 0, 0, t.weight, t.italic, FALSE, FALSE, t.charset, 0, 0, 0, 0, t.face.c_str());
  }
  measure_font(state.font_, &state.base_x_, &state.base_y_);

  // The client area from the template, the window around it.
  DWORD style = t.style & ~WS_VISIBLE;
  if (t.style & DS_MODALFRAME) t.exstyle |= WS_EX_DLGMODALFRAME;
  if (t.style & DS_CONTROL) {
    style = (style & ~(WS_CAPTION | WS_SYSMENU | WS_POPUP)) | WS_CHILD;
    t.exstyle |= WS_EX_CONTROLPARENT;
  }
  RECT rc = to_pixels(state, t.x, t.y, t.cx, t.cy);
  RECT client = {0, 0, rc.right - rc.left, rc.bottom - rc.top};
  RECT frame = client;
  AdjustWindowRectEx(&frame, style, t.menu.is_ord || !t.menu.text.empty(), t.exstyle);
  int width = frame.right - frame.left, height = frame.bottom - frame.top;
  POINT pos{rc.left, rc.top};
  if (!(style & WS_CHILD) && owner && !(t.style & DS_ABSALIGN)) ClientToScreen(owner, &pos);
  if (t.style & DS_CENTER) {
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (owner) {
      if (style & WS_CHILD)
        GetClientRect(owner, &area);
      else
        GetWindowRect(owner, &area);
    }
    pos.x = area.left + (area.right - area.left - width) / 2;
    pos.y = area.top + (area.bottom - area.top - height) / 2;
  }

  const wchar_t* cls = kDialogClass;
  if (t.cls.is_ord)
    cls = MAKEINTATOM(t.cls.ord);
  else if (!t.cls.text.empty())
    cls = t.cls.text.c_str();
  HWND hwnd = CreateWindowExW(t.exstyle, cls, t.caption.c_str(), style, pos.x, pos.y, width, height, owner,
                              nullptr, inst, nullptr);
  if (!hwnd) return nullptr;
  {
    std::lock_guard<std::mutex> lock(dialogs_mutex());
    dialogs()[hwnd] = state;
  }
  SetWindowLongPtrW(hwnd, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
  if (t.help) SetWindowContextHelpId(hwnd, t.help);
  if (state.font_) SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(state.font_), FALSE);

  for (const ItemTemplate& item : t.items) {
    const wchar_t* item_cls = item.cls.is_ord ? class_of_atom(item.cls.ord) : item.cls.text.c_str();
    std::wstring title = item.title.is_ord ? L"" : item.title.text;
    RECT place = to_pixels(state, item.x, item.y, item.cx, item.cy);
    const void* create_data = item.data;
    HWND ctl = item_cls ? CreateWindowExW(item.exstyle | WS_EX_NOPARENTNOTIFY, item_cls, title.c_str(),
                                          item.style | WS_CHILD, place.left, place.top,
                                          place.right - place.left, place.bottom - place.top, hwnd,
                                          reinterpret_cast<HMENU>(static_cast<UINT_PTR>(item.id & 0xFFFF)),
                                          inst, const_cast<void*>(create_data))
                        : nullptr;
    if (!ctl) {
      if (t.style & DS_NOFAILCREATE) continue;
      DestroyWindow(hwnd);
      return nullptr;
    }
    if (item.help) SetWindowContextHelpId(ctl, item.help);
    if (state.font_) SendMessageW(ctl, WM_SETFONT, reinterpret_cast<WPARAM>(state.font_), FALSE);
  }

  // The template's DEFPUSHBUTTON is the default button until DM_SETDEFID says otherwise.
  for (HWND c : controls_of(hwnd))
    if (dlg_code(c) & DLGC_DEFPUSHBUTTON) {
      dialog_of(hwnd)->def_id_ = GetDlgCtrlID(c);
      break;
    }
  HWND first = GetNextDlgTabItem(hwnd, nullptr, FALSE);
  LRESULT wants_focus = SendMessageW(hwnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
  if (!IsWindow(hwnd)) return nullptr;
  if (wants_focus && first && IsWindow(first)) {
    // Only a visible dialog (or a child dialog) takes the focus now; a modal one gets it when shown.
    if ((t.style & WS_VISIBLE) || (style & WS_CHILD) || modal) focus_control(hwnd, first);
  } else {
    show_default_button(hwnd, GetFocus());
  }
  if (t.style & WS_VISIBLE) {
    ShowWindow(hwnd, SW_SHOWNORMAL);
    UpdateWindow(hwnd);
  }
  return hwnd;
}

const void* find_template(HINSTANCE inst, LPCWSTR name) {
  HRSRC res = FindResourceW(inst, name, RT_DIALOG);
  if (!res) return nullptr;
  HGLOBAL mem = LoadResource(inst, res);
  return mem ? LockResource(mem) : nullptr;
}

}  // namespace

extern "C" {

LRESULT WINAPI DefDlgProcW(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrW(hwnd, DWLP_DLGPROC));
  if (proc) {
    SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, 0);
    INT_PTR handled = proc(hwnd, msg, wp, lp);
    if (returns_directly(msg) && handled) return handled;
    if (!IsWindow(hwnd)) return 0;
    if (handled) return GetWindowLongPtrW(hwnd, DWLP_MSGRESULT);
  }
  if (!IsWindow(hwnd)) return 0;
  return default_handling(hwnd, msg, wp, lp);
}

HWND WINAPI CreateDialogIndirectParamW(HINSTANCE inst, LPCDLGTEMPLATEW tmpl, HWND parent, DLGPROC proc,
                                       LPARAM param) {
  return create_dialog(inst, tmpl, parent, proc, param, false);
}

HWND WINAPI CreateDialogParamW(HINSTANCE inst, LPCWSTR name, HWND parent, DLGPROC proc, LPARAM param) {
  return create_dialog(inst, find_template(inst, name), parent, proc, param, false);
}

INT_PTR WINAPI DialogBoxIndirectParamW(HINSTANCE inst, LPCDLGTEMPLATEW tmpl, HWND parent, DLGPROC proc,
                                       LPARAM param) {
  // The owner is the top-level window of the parent; it stays disabled while the dialog runs.
  HWND owner = parent ? GetAncestor(parent, GA_ROOT) : nullptr;
  bool disabled_owner = owner && IsWindowEnabled(owner);
  HWND dlg = create_dialog(inst, tmpl, owner, proc, param, true);
  if (!dlg) return -1;
  Dialog* d = dialog_of(dlg);
  if (disabled_owner && !d->ended_) {
    d->owner_disabled_ = true;
    EnableWindow(owner, FALSE);
  }
  if (!d->ended_ && !IsWindowVisible(dlg)) {
    ShowWindow(dlg, SW_SHOWNORMAL);
    UpdateWindow(dlg);
  }
  DWORD style = static_cast<DWORD>(GetWindowLongPtrW(dlg, GWL_STYLE));
  INT_PTR result = IDCANCEL;
  while (IsWindow(dlg) && !(d = dialog_of(dlg))->ended_) {
    MSG msg;
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (owner && !(style & DS_NOIDLEMSG))
        SendMessageW(owner, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(dlg));
      if (IsWindow(dlg) && !dialog_of(dlg)->ended_) WaitMessage();
      continue;
    }
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (CallMsgFilterW(&msg, MSGF_DIALOGBOX)) continue;
    if (!IsDialogMessageW(dlg, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  if (IsWindow(dlg) && (d = dialog_of(dlg)) && d->ended_) result = d->result_;
  if (disabled_owner && !IsWindowEnabled(owner)) EnableWindow(owner, TRUE);
  if (IsWindow(dlg)) {
    if (owner && GetActiveWindow() == dlg) SetActiveWindow(owner);
    DestroyWindow(dlg);
  }
  return result;
}

INT_PTR WINAPI DialogBoxParamW(HINSTANCE inst, LPCWSTR name, HWND parent, DLGPROC proc, LPARAM param) {
  const void* tmpl = find_template(inst, name);
  if (!tmpl) return -1;
  return DialogBoxIndirectParamW(inst, static_cast<LPCDLGTEMPLATEW>(tmpl), parent, proc, param);
}

BOOL WINAPI EndDialog(HWND dlg, INT_PTR result) {
  Dialog* d = IsWindow(dlg) ? dialog_of(dlg) : nullptr;
  if (!d) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  d->ended_ = true;
  d->result_ = result;
  if (d->modal_) {
    // The owner comes back before the dialog disappears, so activation returns to it.
    HWND owner = GetWindow(dlg, GW_OWNER);
    if (owner && d->owner_disabled_) EnableWindow(owner, TRUE);
    d->owner_disabled_ = false;
    ShowWindow(dlg, SW_HIDE);
    PostMessageW(dlg, WM_NULL, 0, 0);  // wakes the modal loop
  }
  return TRUE;
}

HWND WINAPI GetNextDlgTabItem(HWND dlg, HWND ctl, BOOL previous) {
  if (!IsWindow(dlg)) return nullptr;
  std::vector<HWND> all = controls_of(dlg);
  if (all.empty()) return nullptr;
  size_t n = all.size();
  size_t start = previous ? 0 : n - 1;  // without a control: from the first (or the last) one
  ctl = control_holding(dlg, ctl);
  for (size_t i = 0; i < n; ++i)
    if (all[i] == ctl) start = i;
  for (size_t k = 1; k <= n; ++k) {
    size_t i = previous ? (start + n - k) % n : (start + k) % n;
    if (is_tab_candidate(all[i])) return all[i];
  }
  return ctl;
}

HWND WINAPI GetNextDlgGroupItem(HWND dlg, HWND ctl, BOOL previous) {
  if (!IsWindow(dlg)) return nullptr;
  std::vector<HWND> all = controls_of(dlg);
  ctl = control_holding(dlg, ctl);
  size_t at = all.size();
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i] == ctl) at = i;
  if (at == all.size()) return all.empty() ? nullptr : all.front();
  // The group runs from a WS_GROUP control to the one before the next WS_GROUP control.
  auto starts_group = [&](size_t i) { return (GetWindowLongPtrW(all[i], GWL_STYLE) & WS_GROUP) != 0; };
  size_t first = at;
  while (first > 0 && !starts_group(first)) --first;
  size_t last = at;
  while (last + 1 < all.size() && !starts_group(last + 1)) ++last;
  size_t count = last - first + 1;
  for (size_t k = 1; k <= count; ++k) {
    size_t i = first + (previous ? (at - first + count - k) % count : (at - first + k) % count);
    LONG_PTR style = GetWindowLongPtrW(all[i], GWL_STYLE);
    if ((style & WS_VISIBLE) && !(style & WS_DISABLED)) return all[i];
  }
  return ctl;
}

BOOL WINAPI IsDialogMessageW(HWND dlg, LPMSG msg) {
  if (!msg || !IsWindow(dlg)) return FALSE;
  if (msg->hwnd != dlg && !IsChild(dlg, msg->hwnd)) return FALSE;
  if (msg->message == WM_KEYDOWN) {
    LRESULT code = dlg_code(msg->hwnd, msg);
    if (!(code & DLGC_WANTMESSAGE)) {
      switch (msg->wParam) {
        case VK_TAB:
          if (code & DLGC_WANTTAB) break;
          SendMessageW(dlg, WM_NEXTDLGCTL, (GetKeyState(VK_SHIFT) & 0x8000) ? 1 : 0, 0);
          return TRUE;
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN: {
          if (code & DLGC_WANTARROWS) break;
          bool back = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
          HWND next = GetNextDlgGroupItem(dlg, msg->hwnd, back);
          if (next) focus_control(dlg, next);
          return TRUE;
        }
        case VK_ESCAPE:
          SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                       reinterpret_cast<LPARAM>(GetDlgItem(dlg, IDCANCEL)));
          return TRUE;
        case VK_RETURN: {
          // A focused push button is the one Return presses; otherwise the default button.
          HWND focus = GetFocus();
          int id = IDOK;
          HWND button = nullptr;
          if (is_push_button(focus) && GetParent(focus) == dlg) {
            button = focus;
            id = GetDlgCtrlID(focus);
          } else {
            LRESULT def = SendMessageW(dlg, DM_GETDEFID, 0, 0);
            if (HIWORD(def) == DC_HASDEFID) id = LOWORD(def);
            button = GetDlgItem(dlg, id);
            if (button && !IsWindowEnabled(button)) {
              MessageBeep(0);
              return TRUE;
            }
          }
          SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
          return TRUE;
        }
        default:
          break;
      }
    }
  } else if (msg->message == WM_CHAR) {
    // The characters of the dialog's own keys are dropped unless the control wants them.
    LRESULT code = dlg_code(msg->hwnd, msg);
    WPARAM c = msg->wParam;
    bool dialog_key = c == L'\t' || c == L'\r' || c == 0x1B;
    if (dialog_key && !(code & (DLGC_WANTMESSAGE | (c == L'\t' ? DLGC_WANTTAB : 0)))) return TRUE;
  }
  TranslateMessage(msg);
  DispatchMessageW(msg);
  return TRUE;
}

BOOL WINAPI MapDialogRect(HWND dlg, LPRECT rect) {
  Dialog* d = IsWindow(dlg) ? dialog_of(dlg) : nullptr;
  if (!d || !rect) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  rect->left = MulDiv(rect->left, d->base_x_, 4);
  rect->right = MulDiv(rect->right, d->base_x_, 4);
  rect->top = MulDiv(rect->top, d->base_y_, 8);
  rect->bottom = MulDiv(rect->bottom, d->base_y_, 8);
  return TRUE;
}

LONG WINAPI GetDialogBaseUnits(void) {
  int cx = 8, cy = 16;
  measure_font(nullptr, &cx, &cy);
  return MAKELONG(cx, cy);
}

BOOL WINAPI CheckDlgButton(HWND dlg, int id, UINT check) {
  HWND button = GetDlgItem(dlg, id);
  if (!button) return FALSE;
  SendMessageW(button, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT WINAPI IsDlgButtonChecked(HWND dlg, int id) {
  HWND button = GetDlgItem(dlg, id);
  return button ? static_cast<UINT>(SendMessageW(button, BM_GETCHECK, 0, 0)) : 0;
}

BOOL WINAPI CheckRadioButton(HWND dlg, int first, int last, int check) {
  if (!IsWindow(dlg)) return FALSE;
  for (int id = first; id <= last; ++id) {
    HWND button = GetDlgItem(dlg, id);
    if (button) SendMessageW(button, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  return TRUE;
}

}  // extern "C"
