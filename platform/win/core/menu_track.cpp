// The popup-menu loop: TrackPopupMenu(Ex) shows a menu in a top-level window
// of the menu class, runs a modal loop on the calling thread that reads the
// keyboard and the mouse, opens and closes submenus, notifies the owner and
// finally reports the chosen command. Also the queries about open menus.
#include <cwctype>

#include "menu_internal.h"
#include "wingdi.h"

namespace standin {
namespace {

constexpr wchar_t kMenuClass[] = L"#32768";
constexpr int kSeparatorHeight = 8;
constexpr int kArrowColumn = 16;
constexpr int kAccelGap = 16;
constexpr int kRightPad = 6;
constexpr int kBarItemPad = 7;  // on each side of a bar item's label

int check_column() {
  return GetSystemMetrics(SM_CXMENUCHECK) + 6;
}

// One popup shown by a loop: the menu, its window and the item places.
struct Level {
  HMENU menu_ = nullptr;
  HWND window_ = nullptr;
  int highlighted_ = -1;
  int parent_item_ = -1;       // position of the opening item in the level above
  std::vector<RECT> rects_;    // client coordinates
  std::vector<bool> painted_;  // owner-drawn items drawn once already
};

struct Loop {
  HWND owner_ = nullptr;
  UINT flags_ = 0;
  HMENU bar_ = nullptr;  // the menu bar a bar loop tracks; null for a popup loop
  int bar_item_ = -1;    // the highlighted bar item
  DWORD thread_ = 0;
  std::vector<Level> levels_;
  bool end_ = false;
  bool chosen_ = false;
  UINT command_ = 0;
  HMENU chosen_menu_ = nullptr;
  int chosen_index_ = -1;

  bool notify() const { return !(flags_ & TPM_NONOTIFY); }
};

// Running loops, outermost first. Guarded by the window manager's mutex.
std::vector<Loop*>& loops() {
  static auto* v = new std::vector<Loop*>;
  return *v;
}

Level* level_of_window(HWND hwnd, Loop** owner_loop) {
  for (Loop* loop : loops())
    for (Level& l : loop->levels_)
      if (l.window_ == hwnd) {
        if (owner_loop) *owner_loop = loop;
        return &l;
      }
  return nullptr;
}

Level* level_of_menu(HMENU menu) {
  for (Loop* loop : loops())
    for (Level& l : loop->levels_)
      if (l.menu_ == menu) return &l;
  return nullptr;
}

std::vector<MenuItem> items_of(HMENU menu) {
  Lock lock(wm_mutex());
  Menu* m = menu_from_handle(menu);
  return m ? m->items_ : std::vector<MenuItem>{};
}

// The label before the first tab and the accelerator text after it.
void split_text(const std::wstring& text, std::wstring* label, std::wstring* accel) {
  size_t tab = text.find(L'\t');
  *label = text.substr(0, tab);
  *accel = tab == std::wstring::npos ? std::wstring() : text.substr(tab + 1);
}

// The mnemonic of a label: the character after a single '&'.
wchar_t mnemonic_of(const std::wstring& label) {
  for (size_t i = 0; i + 1 < label.size(); ++i) {
    if (label[i] != L'&') continue;
    if (label[i + 1] == L'&') {
      ++i;
      continue;
    }
    return static_cast<wchar_t>(std::towupper(label[i + 1]));
  }
  return 0;
}

SIZE text_size(HDC dc, const std::wstring& s) {
  RECT r{0, 0, 0, 0};
  if (!s.empty()) DrawTextW(dc, s.c_str(), static_cast<int>(s.size()), &r, DT_CALCRECT | DT_SINGLELINE);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

// A context for measuring menu texts, with the menu font selected; given back by its destructor.
class MenuTextContext {
 public:
  MenuTextContext() : dc_(GetDC(nullptr)), font_(create_menu_font(false)), old_(SelectObject(dc_, font_)) {}
  ~MenuTextContext() {
    SelectObject(dc_, old_);
    DeleteObject(font_);
    ReleaseDC(nullptr, dc_);
  }
  MenuTextContext(const MenuTextContext&) = delete;
  MenuTextContext& operator=(const MenuTextContext&) = delete;
  HDC dc() const { return dc_; }

 private:
  HDC dc_;
  HFONT font_;
  HGDIOBJ old_;
};

bool selectable(const MenuItem& it) {
  return !it.separator();
}

UINT select_flags(const MenuItem& it, bool by_mouse) {
  UINT f = MF_HILITE | (it.state_ & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_DEFAULT)) |
           (it.type_ & (MF_BITMAP | MF_OWNERDRAW | MF_SEPARATOR));
  if (it.submenu_) f |= MF_POPUP;
  if (by_mouse) f |= MF_MOUSESELECT;
  return f;
}

// Places the items of a menu: owner-drawn ones by WM_MEASUREITEM to the owner,
// the others from their text. An item with MFT_MENUBREAK or MFT_MENUBARBREAK
// starts a new column to the right; each column is as wide as its widest item.
// Gives the client size.
SIZE layout(HWND owner, const std::vector<MenuItem>& items, std::vector<RECT>* rects) {
  MenuTextContext context;
  HDC dc = context.dc();
  HFONT bold = create_menu_font(true);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  int text_h = std::max<int>(tm.tmHeight, 8) + 6;
  struct Column {
    size_t first = 0, end = 0;
    int label_w = 0, accel_w = 0, drawn_w = 0;
  };
  std::vector<Column> columns(1);
  std::vector<int> heights;
  for (size_t i = 0; i < items.size(); ++i) {
    const MenuItem& it = items[i];
    if (i > 0 && (it.type_ & (MFT_MENUBREAK | MFT_MENUBARBREAK))) {
      columns.back().end = i;
      columns.push_back(Column{i, i});
    }
    Column& col = columns.back();
    int h = text_h;
    if (it.type_ & MFT_OWNERDRAW) {
      MEASUREITEMSTRUCT mis{ODT_MENU, 0, it.id_, 0, 0, it.data_};
      SendMessageW(owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
      h = static_cast<int>(mis.itemHeight);
      col.drawn_w = std::max(col.drawn_w, static_cast<int>(mis.itemWidth));
    } else if (it.separator()) {
      h = kSeparatorHeight;
    } else {
      std::wstring label, accel;
      split_text(it.text_, &label, &accel);
      // The default item is drawn in bold and measured so.
      HGDIOBJ old = (it.state_ & MFS_DEFAULT) ? SelectObject(dc, bold) : nullptr;
      col.label_w = std::max<int>(col.label_w, text_size(dc, label).cx);
      col.accel_w = std::max<int>(col.accel_w, text_size(dc, accel).cx);
      if (old) SelectObject(dc, old);
    }
    heights.push_back(h);
  }
  columns.back().end = items.size();
  DeleteObject(bold);
  rects->assign(items.size(), RECT{});
  int x = 0, height = 0;
  for (const Column& col : columns) {
    int width =
        check_column() + col.label_w + (col.accel_w ? kAccelGap + col.accel_w : 0) + kArrowColumn + kRightPad;
    width = std::max(width, col.drawn_w);
    int y = 0;
    for (size_t i = col.first; i < col.end; ++i) {
      (*rects)[i] = RECT{x, y, x + width, y + heights[i]};
      y += heights[i];
    }
    height = std::max(height, y);
    x += width;
  }
  return SIZE{std::max(x, 1), std::max(height, 1)};
}

void draw_check(HDC dc, const RECT& r, bool radio, COLORREF color) {
  int cx = r.left + check_column() / 2, cy = (r.top + r.bottom) / 2;
  HPEN pen = CreatePen(PS_SOLID, 1, color);
  HGDIOBJ old_pen = SelectObject(dc, pen);
  if (radio) {
    HBRUSH brush = CreateSolidBrush(color);
    HGDIOBJ old_brush = SelectObject(dc, brush);
    Ellipse(dc, cx - 3, cy - 3, cx + 4, cy + 4);
    SelectObject(dc, old_brush);
    DeleteObject(brush);
  } else {
    for (int d = 0; d < 2; ++d) {
      MoveToEx(dc, cx - 4, cy - 1 + d, nullptr);
      LineTo(dc, cx - 1, cy + 2 + d);
      LineTo(dc, cx + 5, cy - 4 + d);
    }
  }
  SelectObject(dc, old_pen);
  DeleteObject(pen);
}

void draw_arrow(HDC dc, const RECT& r, COLORREF color) {
  int x = r.right - kArrowColumn / 2 - 2, cy = (r.top + r.bottom) / 2;
  HPEN pen = CreatePen(PS_SOLID, 1, color);
  HGDIOBJ old = SelectObject(dc, pen);
  for (int i = 0; i < 4; ++i) {
    MoveToEx(dc, x + i, cy - 3 + i, nullptr);
    LineTo(dc, x + i, cy + 4 - i);
  }
  SelectObject(dc, old);
  DeleteObject(pen);
}

void draw_item(HDC dc, HWND owner, HMENU menu, const MenuItem& it, const RECT& r, bool hilite, bool redraw) {
  if (it.type_ & MFT_OWNERDRAW) {
    UINT state = 0;
    if (hilite) state |= ODS_SELECTED;
    if (it.state_ & MF_GRAYED) state |= ODS_GRAYED;
    if (it.state_ & MF_DISABLED) state |= ODS_DISABLED;
    if (it.state_ & MF_CHECKED) state |= ODS_CHECKED;
    if (it.state_ & MFS_DEFAULT) state |= ODS_DEFAULT;
    // The owner draws on the menu's colours with the menu font selected.
    SetBkColor(dc, GetSysColor(hilite ? COLOR_HIGHLIGHT : COLOR_MENU));
    SetTextColor(dc, GetSysColor(hilite ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
    DRAWITEMSTRUCT dis{ODT_MENU, 0,
                       it.id_,   static_cast<UINT>(redraw ? ODA_SELECT : ODA_DRAWENTIRE),
                       state,    reinterpret_cast<HWND>(menu),
                       dc,       r,
                       it.data_};
    SendMessageW(owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
    return;
  }
  if (it.separator()) {
    FillRect(dc, &r, GetSysColorBrush(COLOR_MENU));
    int y = (r.top + r.bottom) / 2 - 1;
    RECT dark{r.left + 2, y, r.right - 2, y + 1}, light{r.left + 2, y + 1, r.right - 2, y + 2};
    FillRect(dc, &dark, GetSysColorBrush(COLOR_BTNSHADOW));
    FillRect(dc, &light, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
    return;
  }
  FillRect(dc, &r, GetSysColorBrush(hilite ? COLOR_HIGHLIGHT : COLOR_MENU));
  COLORREF color = GetSysColor(it.disabled() ? COLOR_GRAYTEXT
                               : hilite      ? COLOR_HIGHLIGHTTEXT
                                             : COLOR_MENUTEXT);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, color);
  if (it.state_ & MF_CHECKED) draw_check(dc, r, (it.type_ & MFT_RADIOCHECK) != 0, color);
  std::wstring label, accel;
  split_text(it.text_, &label, &accel);
  RECT text{r.left + check_column(), r.top, r.right - kArrowColumn, r.bottom};
  HFONT bold = (it.state_ & MFS_DEFAULT) ? create_menu_font(true) : nullptr;
  HGDIOBJ old_font = bold ? SelectObject(dc, bold) : nullptr;
  DrawTextW(dc, label.c_str(), static_cast<int>(label.size()), &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  if (bold) {
    SelectObject(dc, old_font);
    DeleteObject(bold);
  }
  if (!accel.empty())
    DrawTextW(dc, accel.c_str(), static_cast<int>(accel.size()), &text,
              DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  if (it.submenu_) draw_arrow(dc, r, color);
}

void paint_menu_window(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  HWND owner = nullptr;
  HMENU menu = nullptr;
  int hilite = -1;
  std::vector<RECT> rects;
  std::vector<bool> painted;
  {
    Lock lock(wm_mutex());
    Loop* loop = nullptr;
    if (Level* l = level_of_window(hwnd, &loop)) {
      owner = loop->owner_;
      menu = l->menu_;
      hilite = l->highlighted_;
      rects = l->rects_;
      painted = l->painted_;
      l->painted_.assign(l->rects_.size(), true);
    }
  }
  RECT client;
  GetClientRect(hwnd, &client);
  if (ps.fErase || !menu) FillRect(dc, &client, GetSysColorBrush(COLOR_MENU));
  HFONT font = create_menu_font(false);
  HGDIOBJ old_font = SelectObject(dc, font);
  std::vector<MenuItem> items = items_of(menu);
  for (size_t i = 0; i < items.size() && i < rects.size(); ++i) {
    RECT clip;
    if (!IntersectRect(&clip, &ps.rcPaint, &rects[i])) continue;
    draw_item(dc, owner, menu, items[i], rects[i], static_cast<int>(i) == hilite,
              i < painted.size() && painted[i]);
  }
  SelectObject(dc, old_font);
  DeleteObject(font);
  EndPaint(hwnd, &ps);
}

LRESULT CALLBACK menu_window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      paint_menu_window(hwnd);
      return 0;
    case MN_GETHMENU: {
      Lock lock(wm_mutex());
      Level* l = level_of_window(hwnd, nullptr);
      return l ? reinterpret_cast<LRESULT>(l->menu_) : 0;
    }
    case WM_CANCELMODE:
      cancel_menu_loops_of(hwnd);
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wp, lp);
  }
}

void register_menu_class() {
  static bool done = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_SAVEBITS;
    wc.lpfnWndProc = menu_window_proc;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kMenuClass;
    RegisterClassExW(&wc);
    return true;
  }();
  (void)done;
}

// --- The menu bar's places -------------------------------------------------------------

// The bar row of a top-level window with a menu, in screen coordinates: the
// row right above the client area.
bool bar_row(HWND hwnd, RECT* row) {
  if (!GetMenu(hwnd)) return false;
  RECT c;
  if (!GetClientRect(hwnd, &c)) return false;
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  int h = GetSystemMetrics(SM_CYMENU);
  *row = RECT{origin.x, origin.y - h, origin.x + c.right, origin.y};
  return true;
}

// The screen places of a bar's items, side by side in one row.
std::vector<RECT> bar_item_rects(HWND hwnd, HMENU bar) {
  std::vector<RECT> out;
  RECT row;
  if (!bar_row(hwnd, &row)) return out;
  MenuTextContext context;
  HDC dc = context.dc();
  int x = row.left;
  for (const MenuItem& it : items_of(bar)) {
    std::wstring label, accel;
    split_text(it.text_, &label, &accel);
    int w = (it.type_ & (MFT_SEPARATOR | MFT_OWNERDRAW | MFT_BITMAP) ? 0 : text_size(dc, label).cx) +
            2 * kBarItemPad;
    out.push_back(RECT{x, row.top, x + w, row.bottom});
    x += w;
  }
  return out;
}

// Draws a window's bar at once, as the system does when its highlight moves.
void redraw_bar(HWND hwnd) {
  HDC dc = GetWindowDC(hwnd);
  if (!dc) return;
  draw_menu_bar(hwnd, dc);
  ReleaseDC(hwnd, dc);
}

int bar_item_at(HWND hwnd, HMENU bar, POINT screen) {
  std::vector<RECT> rects = bar_item_rects(hwnd, bar);
  for (size_t i = 0; i < rects.size(); ++i)
    if (PtInRect(&rects[i], screen)) return static_cast<int>(i);
  return -1;
}

// --- The loop's actions ---------------------------------------------------------------

class Tracker {
 public:
  explicit Tracker(Loop* loop) : loop_(loop) {}

  // Shows `menu` as a new innermost level at a screen point (already aligned
  // by the caller for the first level). Returns false if no window could be made
  // or a submenu is empty.
  bool open(HMENU menu, POINT at, int parent_item, UINT align, const RECT* beside, const RECT* exclude) {
    if (loop_->notify())
      SendMessageW(loop_->owner_, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu),
                   MAKELPARAM(parent_item < 0 ? 0 : parent_item, FALSE));
    std::vector<MenuItem> items = items_of(menu);
    // An empty menu shows nothing; a popup loop that opened with one ends.
    if (items.empty()) {
      bool first = loop_->levels_.empty() && !loop_->bar_;
      if (first) loop_->end_ = true;
      return first;
    }
    std::vector<RECT> rects;
    SIZE size = layout(loop_->owner_, items, &rects);
    // A raised three-pixel frame keeps the items clear of the menu's edge.
    DWORD style = WS_POPUP | WS_BORDER, ex = WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_DLGMODALFRAME;
    RECT wr{0, 0, size.cx, size.cy};
    AdjustWindowRectEx(&wr, style, FALSE, ex);
    int cx = wr.right - wr.left, cy = wr.bottom - wr.top;
    int x = at.x, y = at.y;
    if (align & TPM_CENTERALIGN) x -= cx / 2;
    if (align & TPM_RIGHTALIGN) x -= cx;
    if (align & TPM_VCENTERALIGN) y -= cy / 2;
    if (align & TPM_BOTTOMALIGN) y -= cy;
    int sx = GetSystemMetrics(SM_CXSCREEN), sy = GetSystemMetrics(SM_CYSCREEN);
    // A submenu that does not fit on the right of its parent opens on the left.
    if (beside && x + cx > sx) x = beside->left - cx + 3;
    x = std::max(0, std::min(x, sx - cx));
    y = std::max(0, std::min(y, sy - cy));
    // The first level keeps clear of the caller's rectangle: beside it, or
    // below or above it with TPM_VERTICAL.
    RECT mine{x, y, x + cx, y + cy}, overlap;
    if (exclude && IntersectRect(&overlap, &mine, exclude)) {
      if (align & TPM_VERTICAL)
        y = exclude->bottom + cy <= sy ? exclude->bottom : std::max<LONG>(0, exclude->top - cy);
      else
        x = exclude->right + cx <= sx ? exclude->right : std::max<LONG>(0, exclude->left - cx);
    }
    HWND hwnd =
        CreateWindowExW(ex, kMenuClass, L"", style, x, y, cx, cy, loop_->owner_, nullptr, nullptr, nullptr);
    if (!hwnd) return false;
    {
      Lock lock(wm_mutex());
      Level l;
      l.menu_ = menu;
      l.window_ = hwnd;
      l.parent_item_ = parent_item;
      l.rects_ = std::move(rects);
      l.painted_.assign(l.rects_.size(), false);
      loop_->levels_.push_back(std::move(l));
    }
    SetWindowPos(hwnd, HWND_TOPMOST, x, y, cx, cy, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    if (loop_->levels_.size() == 1) SetCapture(hwnd);
    UpdateWindow(hwnd);
    return true;
  }

  // Opens the submenu of the highlighted item of level `k`.
  void open_submenu(size_t k, bool select_first) {
    Level& l = loop_->levels_[k];
    int i = l.highlighted_;
    std::vector<MenuItem> items = items_of(l.menu_);
    if (i < 0 || static_cast<size_t>(i) >= items.size()) return;
    const MenuItem& it = items[i];
    if (!it.submenu_ || it.disabled() || !IsMenu(it.submenu_)) return;
    close_to(k + 1);
    RECT wr;
    GetWindowRect(l.window_, &wr);
    POINT origin{0, 0};
    ClientToScreen(l.window_, &origin);
    POINT at{wr.right - 3, origin.y + l.rects_[i].top - (origin.y - wr.top)};
    HMENU sub = it.submenu_;
    if (!open(sub, at, i, 0, &wr, nullptr)) return;
    if (select_first) move(+1, loop_->levels_.size() - 1, -1);
  }

  // Closes levels from `k` on, innermost first.
  void close_to(size_t k) {
    while (loop_->levels_.size() > k && !loop_->levels_.empty()) {
      Level last;
      {
        Lock lock(wm_mutex());
        last = loop_->levels_.back();
        loop_->levels_.pop_back();
      }
      if (IsWindow(last.window_)) DestroyWindow(last.window_);
      if (loop_->notify())
        SendMessageW(loop_->owner_, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(last.menu_), 0);
    }
  }

  void highlight(size_t k, int index, bool by_mouse) {
    Level& l = loop_->levels_[k];
    if (l.highlighted_ == index) return;
    int old = l.highlighted_;
    {
      Lock lock(wm_mutex());
      l.highlighted_ = index;
    }
    HWND hwnd = l.window_;
    HMENU menu = l.menu_;
    if (old >= 0 && static_cast<size_t>(old) < l.rects_.size()) InvalidateRect(hwnd, &l.rects_[old], FALSE);
    if (index >= 0 && static_cast<size_t>(index) < l.rects_.size())
      InvalidateRect(hwnd, &l.rects_[index], FALSE);
    std::vector<MenuItem> items = items_of(menu);
    if (loop_->notify() && index >= 0 && static_cast<size_t>(index) < items.size()) {
      const MenuItem& it = items[index];
      UINT id = it.submenu_ ? static_cast<UINT>(index) : it.id_;
      SendMessageW(loop_->owner_, WM_MENUSELECT, MAKEWPARAM(id, select_flags(it, by_mouse)),
                   reinterpret_cast<LPARAM>(menu));
    }
    UpdateWindow(hwnd);
  }

  // Moves the highlight of level `k` by `dir` items (wrapping), or to the
  // first (`from` -1, dir +1) or last (`from` size, dir -1) selectable item.
  void move(int dir, size_t k, int from) {
    std::vector<MenuItem> items = items_of(loop_->levels_[k].menu_);
    int n = static_cast<int>(items.size());
    if (n == 0) return;
    int i = from;
    for (int step = 0; step < n; ++step) {
      i = ((i + dir) % n + n) % n;
      if (selectable(items[i])) {
        highlight(k, i, false);
        return;
      }
    }
  }

  void choose(size_t k, int index) {
    Level& l = loop_->levels_[k];
    std::vector<MenuItem> items = items_of(l.menu_);
    if (index < 0 || static_cast<size_t>(index) >= items.size()) return;
    const MenuItem& it = items[index];
    if (it.separator() || it.disabled()) return;
    if (it.submenu_) {
      highlight(k, index, false);
      open_submenu(k, true);
      return;
    }
    loop_->chosen_ = true;
    loop_->command_ = it.id_;
    loop_->chosen_menu_ = l.menu_;
    loop_->chosen_index_ = index;
    loop_->end_ = true;
  }

  void cancel() { loop_->end_ = true; }

  void on_key(WORD vk) {
    if (loop_->levels_.empty()) return cancel();
    size_t k = loop_->levels_.size() - 1;
    Level& l = loop_->levels_[k];
    int n = static_cast<int>(l.rects_.size());
    switch (vk) {
      case VK_DOWN:
        move(+1, k, l.highlighted_);
        break;
      case VK_UP:
        move(-1, k, l.highlighted_ < 0 ? n : l.highlighted_);
        break;
      case VK_HOME:
        move(+1, k, -1);
        break;
      case VK_END:
        move(-1, k, n);
        break;
      case VK_RIGHT:
        open_submenu(k, true);
        break;
      case VK_LEFT:
        if (k > 0) close_to(k);
        break;
      case VK_ESCAPE:
        if (k > 0)
          close_to(k);
        else
          cancel();
        break;
      case VK_RETURN:
        choose(k, l.highlighted_);
        break;
      case VK_MENU:
      case VK_F10:
        cancel();
        break;
      default:
        break;
    }
  }

  // A typed character: the items of the innermost menu with that mnemonic;
  // one is chosen, several are cycled through, none asks the owner.
  void on_char(wchar_t ch) {
    if (loop_->levels_.empty()) return cancel();
    size_t k = loop_->levels_.size() - 1;
    Level& l = loop_->levels_[k];
    std::vector<MenuItem> items = items_of(l.menu_);
    wchar_t want = static_cast<wchar_t>(std::towupper(ch));
    std::vector<int> hits;
    for (size_t i = 0; i < items.size(); ++i) {
      if (items[i].separator() || (items[i].type_ & (MFT_OWNERDRAW | MFT_BITMAP))) continue;
      std::wstring label, accel;
      split_text(items[i].text_, &label, &accel);
      if (mnemonic_of(label) == want) hits.push_back(static_cast<int>(i));
    }
    if (hits.size() == 1) {
      highlight(k, hits[0], false);
      choose(k, hits[0]);
      return;
    }
    if (hits.size() > 1) {
      int next = hits[0];
      for (int h : hits)
        if (h > l.highlighted_) {
          next = h;
          break;
        }
      highlight(k, next, false);
      return;
    }
    LRESULT r =
        SendMessageW(loop_->owner_, WM_MENUCHAR, MAKEWPARAM(ch, MF_POPUP), reinterpret_cast<LPARAM>(l.menu_));
    int item = LOWORD(r);
    switch (HIWORD(r)) {
      case MNC_CLOSE:
        cancel();
        break;
      case MNC_EXECUTE:
        highlight(k, item, false);
        choose(k, item);
        break;
      case MNC_SELECT:
        if (item >= 0 && static_cast<size_t>(item) < items.size()) highlight(k, item, false);
        break;
      default:
        MessageBeep(0);
        break;
    }
  }

  // The level and item under a screen point; false when outside every popup.
  bool hit(POINT screen, size_t* k, int* item) {
    for (size_t i = loop_->levels_.size(); i-- > 0;) {
      Level& l = loop_->levels_[i];
      RECT wr;
      if (!GetWindowRect(l.window_, &wr) || !PtInRect(&wr, screen)) continue;
      POINT c = screen;
      ScreenToClient(l.window_, &c);
      *k = i;
      *item = -1;
      for (size_t j = 0; j < l.rects_.size(); ++j)
        if (PtInRect(&l.rects_[j], c)) *item = static_cast<int>(j);
      return true;
    }
    return false;
  }

  void track_point(size_t k, int item) {
    if (item < 0) return;
    std::vector<MenuItem> items = items_of(loop_->levels_[k].menu_);
    if (static_cast<size_t>(item) >= items.size() || items[item].separator()) return;
    bool open_here = k + 1 < loop_->levels_.size() && loop_->levels_[k + 1].parent_item_ == item;
    if (!open_here) close_to(k + 1);
    highlight(k, item, true);
    if (items[item].submenu_ && !open_here) open_submenu(k, false);
  }

  void on_mouse(UINT msg, POINT screen) {
    size_t k = 0;
    int item = -1;
    bool inside = hit(screen, &k, &item);
    switch (msg) {
      case WM_MOUSEMOVE:
        if (inside) track_point(k, item);
        break;
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
      case WM_MBUTTONDOWN:
      case WM_LBUTTONDBLCLK:
      case WM_RBUTTONDBLCLK:
      case WM_MBUTTONDBLCLK:
        if (!inside)
          cancel();
        else
          track_point(k, item);
        break;
      case WM_LBUTTONUP:
      case WM_RBUTTONUP:
        if (msg == WM_RBUTTONUP && !(loop_->flags_ & TPM_RIGHTBUTTON)) break;
        if (inside && item >= 0) {
          std::vector<MenuItem> items = items_of(loop_->levels_[k].menu_);
          if (static_cast<size_t>(item) < items.size() && !items[item].submenu_) choose(k, item);
        }
        break;
      default:
        break;
    }
  }

 private:
  Loop* loop_;
};

// The menu-bar loop's actions: the highlighted bar item and the popup it
// opens below itself, whose own keys and clicks go to the popup tracker.
class BarTracker {
 public:
  BarTracker(Loop* loop, Tracker* popups) : loop_(loop), popups_(popups) {}

  void select(int item, bool by_mouse) {
    if (loop_->bar_item_ == item) return;
    {
      Lock lock(wm_mutex());
      loop_->bar_item_ = item;
    }
    redraw_bar(loop_->owner_);
    std::vector<MenuItem> items = items_of(loop_->bar_);
    if (item < 0 || static_cast<size_t>(item) >= items.size()) return;
    const MenuItem& it = items[item];
    UINT id = it.submenu_ ? static_cast<UINT>(item) : it.id_;
    SendMessageW(loop_->owner_, WM_MENUSELECT, MAKEWPARAM(id, select_flags(it, by_mouse)),
                 reinterpret_cast<LPARAM>(loop_->bar_));
  }

  // Opens the popup of the highlighted bar item below it; the keyboard
  // selects its first item.
  void open_popup(bool select_first) {
    popups_->close_to(0);
    std::vector<MenuItem> items = items_of(loop_->bar_);
    int i = loop_->bar_item_;
    if (i < 0 || static_cast<size_t>(i) >= items.size()) return;
    const MenuItem& it = items[i];
    if (!it.submenu_ || it.disabled() || !IsMenu(it.submenu_)) return;
    std::vector<RECT> rects = bar_item_rects(loop_->owner_, loop_->bar_);
    if (static_cast<size_t>(i) >= rects.size()) return;
    RECT under = rects[i];
    if (!popups_->open(it.submenu_, POINT{under.left, under.bottom}, i, TPM_VERTICAL, nullptr, &under))
      return;
    if (select_first) popups_->move(+1, 0, -1);
  }

  // Moves the highlight to the next bar item in `dir`, reopening its popup
  // if one was open.
  void step(int dir) {
    std::vector<MenuItem> items = items_of(loop_->bar_);
    int n = static_cast<int>(items.size());
    if (n == 0) return;
    bool was_open = !loop_->levels_.empty();
    int i = loop_->bar_item_ < 0 ? (dir > 0 ? -1 : n) : loop_->bar_item_;
    for (int tries = 0; tries < n; ++tries) {
      i = ((i + dir) % n + n) % n;
      if (selectable(items[i])) break;
    }
    popups_->close_to(0);
    select(i, false);
    if (was_open) open_popup(true);
  }

  // Chooses a bar item: one with a popup opens it, a command ends the loop.
  void choose(int item, bool select_first) {
    std::vector<MenuItem> items = items_of(loop_->bar_);
    if (item < 0 || static_cast<size_t>(item) >= items.size()) return;
    select(item, !select_first);
    const MenuItem& it = items[item];
    if (it.submenu_) {
      open_popup(select_first);
    } else if (!it.disabled() && !it.separator()) {
      loop_->chosen_ = true;
      loop_->command_ = it.id_;
      loop_->chosen_menu_ = loop_->bar_;
      loop_->chosen_index_ = item;
      loop_->end_ = true;
    }
  }

  void on_key(WORD vk) {
    if (vk == VK_MENU || vk == VK_F10) {
      loop_->end_ = true;
      return;
    }
    if (loop_->levels_.empty()) {
      switch (vk) {
        case VK_LEFT:
          step(-1);
          break;
        case VK_RIGHT:
          step(+1);
          break;
        case VK_UP:
        case VK_DOWN:
        case VK_RETURN:
          choose(loop_->bar_item_, true);
          break;
        case VK_ESCAPE:
          loop_->end_ = true;
          break;
        default:
          break;
      }
      return;
    }
    size_t k = loop_->levels_.size() - 1;
    if (k == 0 && vk == VK_ESCAPE) return popups_->close_to(0);  // back to the bar
    if (k == 0 && vk == VK_LEFT) return step(-1);
    if (vk == VK_RIGHT && !opens_submenu(loop_->levels_[k])) return step(+1);
    popups_->on_key(vk);
  }

  // A typed character: a popup's mnemonic while one is open, else a bar
  // item's; none asks the owner.
  void on_char(wchar_t ch) {
    if (!loop_->levels_.empty()) return popups_->on_char(ch);
    std::vector<MenuItem> items = items_of(loop_->bar_);
    wchar_t want = static_cast<wchar_t>(std::towupper(ch));
    for (size_t i = 0; i < items.size(); ++i) {
      if (items[i].type_ & (MFT_SEPARATOR | MFT_OWNERDRAW | MFT_BITMAP)) continue;
      std::wstring label, accel;
      split_text(items[i].text_, &label, &accel);
      if (mnemonic_of(label) == want) return choose(static_cast<int>(i), true);
    }
    LRESULT r =
        SendMessageW(loop_->owner_, WM_MENUCHAR, MAKEWPARAM(ch, 0), reinterpret_cast<LPARAM>(loop_->bar_));
    int item = LOWORD(r);
    switch (HIWORD(r)) {
      case MNC_CLOSE:
        loop_->end_ = true;
        break;
      case MNC_EXECUTE:
        choose(item, true);
        break;
      case MNC_SELECT:
        if (item >= 0 && static_cast<size_t>(item) < items.size()) select(item, false);
        break;
      default:
        MessageBeep(0);
        break;
    }
  }

  void on_mouse(UINT msg, POINT screen) {
    int item = bar_item_at(loop_->owner_, loop_->bar_, screen);
    if (item < 0) {
      if (!loop_->levels_.empty())
        popups_->on_mouse(msg, screen);
      else if (msg != WM_MOUSEMOVE && msg != WM_LBUTTONUP && msg != WM_RBUTTONUP)
        loop_->end_ = true;
      return;
    }
    bool open = !loop_->levels_.empty();
    switch (msg) {
      case WM_MOUSEMOVE:
        if (open && item != loop_->bar_item_) {
          popups_->close_to(0);
          select(item, true);
          open_popup(false);
        }
        break;
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK:
        // A second click on the open item closes the menu.
        if (open && item == loop_->bar_item_) {
          loop_->end_ = true;
        } else {
          popups_->close_to(0);
          select(item, true);
          open_popup(false);
        }
        break;
      case WM_LBUTTONUP: {
        std::vector<MenuItem> items = items_of(loop_->bar_);
        if (static_cast<size_t>(item) < items.size() && !items[item].submenu_) choose(item, false);
        break;
      }
      default:
        break;
    }
  }

 private:
  // Whether Right opens a submenu of the highlighted item of `l`.
  static bool opens_submenu(const Level& l) {
    std::vector<MenuItem> items = items_of(l.menu_);
    if (l.highlighted_ < 0 || static_cast<size_t>(l.highlighted_) >= items.size()) return false;
    const MenuItem& it = items[l.highlighted_];
    return it.submenu_ && !it.disabled() && IsMenu(it.submenu_);
  }

  Loop* loop_;
  Tracker* popups_;
};

bool is_mouse_message(UINT m) {
  return (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK);
}

// Retrieves and handles messages until the loop ends: keys and characters
// go to the bar (for a bar loop) or the popups, mouse input by its point,
// everything else to its window. Gives whether WM_QUIT came, with its code.
bool pump(Loop& loop, Tracker& t, BarTracker* bar, WPARAM* quit_code) {
  while (!loop.end_) {
    if (!IsWindow(loop.owner_)) break;
    if (bar ? !IsMenu(loop.bar_) : (loop.levels_.empty() || !IsWindow(loop.levels_.front().window_))) break;
    // A shown menu destroyed meanwhile closes with the levels below it; the
    // loop goes on with the ones above.
    size_t alive = 0;
    while (alive < loop.levels_.size() && IsMenu(loop.levels_[alive].menu_)) ++alive;
    if (alive == 0 && !bar) break;
    if (alive < loop.levels_.size()) t.close_to(alive);
    // With no popup open the bar loop keeps the mouse on its window.
    if (bar && loop.levels_.empty() && GetCapture() != loop.owner_) SetCapture(loop.owner_);
    MSG msg;
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (loop.notify()) {
        HWND shown = loop.levels_.empty() ? loop.owner_ : loop.levels_.back().window_;
        SendMessageW(loop.owner_, WM_ENTERIDLE, MSGF_MENU, reinterpret_cast<LPARAM>(shown));
      }
      if (!loop.end_) WaitMessage();
      continue;
    }
    if (msg.message == WM_QUIT) {
      *quit_code = msg.wParam;
      return true;
    }
    if (CallMsgFilterW(&msg, MSGF_MENU)) continue;
    UINT m = msg.message;
    if (m == WM_KEYDOWN || m == WM_SYSKEYDOWN) {
      WORD vk = static_cast<WORD>(msg.wParam);
      bool nav = vk == VK_UP || vk == VK_DOWN || vk == VK_LEFT || vk == VK_RIGHT || vk == VK_HOME ||
                 vk == VK_END || vk == VK_ESCAPE || vk == VK_RETURN || vk == VK_MENU || vk == VK_F10;
      if (!nav)
        TranslateMessage(&msg);
      else if (bar)
        bar->on_key(vk);
      else
        t.on_key(vk);
    } else if (m == WM_CHAR || m == WM_SYSCHAR) {
      if (bar)
        bar->on_char(static_cast<wchar_t>(msg.wParam));
      else
        t.on_char(static_cast<wchar_t>(msg.wParam));
    } else if (m == WM_KEYUP || m == WM_SYSKEYUP || m == WM_DEADCHAR || m == WM_SYSDEADCHAR) {
      // Key releases belong to the menu while it is open.
    } else if (is_mouse_message(m)) {
      if (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK) m = m - WM_NCMOUSEMOVE + WM_MOUSEMOVE;
      if (bar)
        bar->on_mouse(m, msg.pt);
      else
        t.on_mouse(m, msg.pt);
    } else {
      DispatchMessageW(&msg);
    }
  }
  return false;
}

// Ends a loop: the mouse released, the closing WM_MENUSELECT, the popups
// closed innermost first, WM_EXITMENULOOP (TRUE for a popup loop).
void finish(Loop& loop, Tracker& t, bool quit, WPARAM quit_code) {
  HWND capture = GetCapture();
  if (capture &&
      (capture == loop.owner_ || (!loop.levels_.empty() && capture == loop.levels_.front().window_)))
    ReleaseCapture();
  bool owner_alive = IsWindow(loop.owner_);
  if (loop.notify() && owner_alive) SendMessageW(loop.owner_, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
  t.close_to(0);
  if (loop.bar_ && owner_alive) {
    {
      Lock lock(wm_mutex());
      loop.bar_item_ = -1;
    }
    redraw_bar(loop.owner_);
  }
  if (loop.notify() && owner_alive) SendMessageW(loop.owner_, WM_EXITMENULOOP, loop.bar_ ? FALSE : TRUE, 0);
  if (quit) PostQuitMessage(static_cast<int>(quit_code));
}

// Runs the loop until it ends; returns false when the menu could not be shown.
bool run_loop(Loop& loop, HMENU menu, int x, int y, const RECT* exclude) {
  Tracker t(&loop);
  if (loop.notify()) {
    SendMessageW(loop.owner_, WM_ENTERMENULOOP, TRUE, 0);
    SendMessageW(loop.owner_, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
  }
  if (!IsMenu(menu) || !t.open(menu, POINT{x, y}, -1, loop.flags_, nullptr, exclude)) {
    if (loop.notify()) SendMessageW(loop.owner_, WM_EXITMENULOOP, TRUE, 0);
    return false;
  }
  WPARAM quit_code = 0;
  bool quit = pump(loop, t, nullptr, &quit_code);
  finish(loop, t, quit, quit_code);
  return true;
}

// Runs a menu-bar loop: entered by a key (0 for F10 or Alt alone, else the
// mnemonic typed with Alt) or by a click at `click` on the bar.
void run_bar_loop(Loop& loop, WCHAR key, const POINT* click) {
  Tracker t(&loop);
  BarTracker bar(&loop, &t);
  SendMessageW(loop.owner_, WM_ENTERMENULOOP, FALSE, 0);
  SendMessageW(loop.owner_, WM_INITMENU, reinterpret_cast<WPARAM>(loop.bar_), 0);
  if (click) {
    int item = bar_item_at(loop.owner_, loop.bar_, *click);
    if (item >= 0) bar.on_mouse(WM_LBUTTONDOWN, *click);
  } else if (key) {
    bar.on_char(key);
  } else {
    bar.step(+1);
  }
  // Nothing on the bar was reached: the loop ends at once.
  if (loop.bar_item_ < 0) loop.end_ = true;
  WPARAM quit_code = 0;
  bool quit = pump(loop, t, &bar, &quit_code);
  finish(loop, t, quit, quit_code);
}

// Posts the command chosen in a loop to its owner: WM_MENUCOMMAND for a menu
// with MNS_NOTIFYBYPOS, else WM_COMMAND.
void post_choice(const Loop& loop) {
  if (!loop.chosen_ || !IsWindow(loop.owner_)) return;
  DWORD style = 0;
  {
    Lock lock(wm_mutex());
    if (Menu* m = menu_from_handle(loop.chosen_menu_)) style = m->style_;
  }
  if (style & MNS_NOTIFYBYPOS)
    PostMessageW(loop.owner_, WM_MENUCOMMAND, static_cast<WPARAM>(loop.chosen_index_),
                 reinterpret_cast<LPARAM>(loop.chosen_menu_));
  else
    PostMessageW(loop.owner_, WM_COMMAND, MAKEWPARAM(loop.command_, 0), 0);
}

// Registers a loop of the calling thread while it runs; refuses a second one
// on the thread unless `recurse`.
class Running {
 public:
  Running(Loop* loop, bool recurse) : loop_(loop) {
    Lock lock(wm_mutex());
    for (Loop* other : loops())
      if (other->thread_ == loop->thread_ && !recurse) return;
    loops().push_back(loop);
    ok_ = true;
  }
  ~Running() {
    if (!ok_) return;
    Lock lock(wm_mutex());
    auto& v = loops();
    v.erase(std::remove(v.begin(), v.end(), loop_), v.end());
  }
  bool ok() const { return ok_; }

 private:
  Loop* loop_;
  bool ok_ = false;
};

}  // namespace

HFONT create_menu_font(bool bold) {
  NONCLIENTMETRICSW metrics = nonclient_metrics();
  if (bold) metrics.lfMenuFont.lfWeight = FW_BOLD;
  return CreateFontIndirectW(&metrics.lfMenuFont);
}

void draw_menu_bar(HWND hwnd, HDC dc) {
  HMENU bar = GetMenu(hwnd);
  RECT row, window;
  if (!bar || !bar_row(hwnd, &row) || !GetWindowRect(hwnd, &window)) return;
  std::vector<RECT> places = bar_item_rects(hwnd, bar);
  std::vector<MenuItem> items = items_of(bar);
  int hilite = -1;
  {
    Lock lock(wm_mutex());
    for (Loop* loop : loops())
      if (loop->bar_ == bar && loop->owner_ == hwnd) hilite = loop->bar_item_;
  }
  OffsetRect(&row, -window.left, -window.top);
  FillRect(dc, &row, GetSysColorBrush(COLOR_MENU));
  HFONT font = create_menu_font(false);
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  for (size_t i = 0; i < items.size() && i < places.size(); ++i) {
    const MenuItem& it = items[i];
    RECT r = places[i];
    OffsetRect(&r, -window.left, -window.top);
    const bool lit = static_cast<int>(i) == hilite;
    if (lit) FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
    // Bitmap, owner-drawn and separator entries are left blank.
    if (it.type_ & (MFT_SEPARATOR | MFT_OWNERDRAW | MFT_BITMAP)) continue;
    std::wstring label, accel;
    split_text(it.text_, &label, &accel);
    SetTextColor(dc, GetSysColor(lit             ? COLOR_HIGHLIGHTTEXT
                                 : it.disabled() ? COLOR_GRAYTEXT
                                                 : COLOR_MENUTEXT));
    DrawTextW(dc, label.c_str(), static_cast<int>(label.size()), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  SelectObject(dc, old);
  DeleteObject(font);
}

HWND menu_loop_window() {
  auto& v = loops();
  for (auto it = v.rbegin(); it != v.rend(); ++it)
    if (!(*it)->levels_.empty())
      return (*it)->levels_.back().window_;
    else if ((*it)->bar_)
      return (*it)->owner_;
  return nullptr;
}

void track_menu_bar(HWND hwnd, WCHAR key, const POINT* click) {
  HMENU bar = GetMenu(hwnd);
  if (!bar || !IsMenu(bar)) return;
  register_menu_class();
  Loop loop;
  loop.owner_ = hwnd;
  loop.bar_ = bar;
  loop.thread_ = current_thread_id();
  Running running(&loop, false);
  if (!running.ok()) return;
  run_bar_loop(loop, key, click);
  post_choice(loop);
}

void cancel_menu_loops_of(HWND hwnd) {
  bool any = false;
  DWORD thread = 0;
  {
    Lock lock(wm_mutex());
    Loop* shown_by = nullptr;
    level_of_window(hwnd, &shown_by);
    for (Loop* loop : loops())
      if (loop == shown_by || loop->owner_ == hwnd) {
        loop->end_ = true;
        thread = loop->thread_;
        any = true;
      }
  }
  // Wakes the loop if it waits for input.
  if (any) PostThreadMessageW(thread, WM_NULL, 0, 0);
}

std::vector<OpenMenu> open_menus() {
  Lock lock(wm_mutex());
  std::vector<OpenMenu> out;
  for (Loop* loop : loops())
    for (const Level& l : loop->levels_) out.push_back(OpenMenu{l.menu_, l.window_, l.highlighted_});
  return out;
}

}  // namespace standin

using namespace standin;

extern "C" {

BOOL WINAPI TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND hwnd, LPTPMPARAMS params) {
  if (!IsMenu(menu)) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  register_menu_class();
  Loop loop;
  loop.owner_ = hwnd;
  loop.flags_ = flags;
  loop.thread_ = current_thread_id();
  Running running(&loop, (flags & TPM_RECURSE) != 0);
  if (!running.ok()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const RECT* exclude = params && params->cbSize >= sizeof(TPMPARAMS) ? &params->rcExclude : nullptr;
  if (!run_loop(loop, menu, x, y, exclude)) return FALSE;
  if (flags & TPM_RETURNCMD) return loop.chosen_ ? static_cast<BOOL>(loop.command_) : 0;
  if (!(flags & TPM_NONOTIFY)) post_choice(loop);
  return TRUE;
}

BOOL WINAPI TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND hwnd, const RECT*) {
  return TrackPopupMenuEx(menu, flags, x, y, hwnd, nullptr);
}

BOOL WINAPI EndMenu(void) {
  DWORD me = current_thread_id();
  bool any = false;
  {
    Lock lock(wm_mutex());
    for (Loop* loop : loops())
      if (loop->thread_ == me) {
        loop->end_ = true;
        any = true;
      }
  }
  // Wakes the loop if it waits for input.
  if (any) PostThreadMessageW(me, WM_NULL, 0, 0);
  return TRUE;
}

BOOL WINAPI GetMenuItemRect(HWND hwnd, HMENU menu, UINT item, LPRECT rect) {
  if (!rect || (hwnd && !IsWindow(hwnd))) return FALSE;
  HWND window;
  RECT r;
  {
    Lock lock(wm_mutex());
    Level* l = level_of_menu(menu);
    if (!l && hwnd && GetMenu(hwnd) == menu) {
      // The window's menu bar, in its non-client row.
      std::vector<RECT> places = bar_item_rects(hwnd, menu);
      if (item >= places.size()) return FALSE;
      *rect = places[item];
      return TRUE;
    }
    if (!l || item >= l->rects_.size()) return FALSE;
    window = l->window_;
    r = l->rects_[item];
  }
  POINT origin{0, 0};
  if (!ClientToScreen(window, &origin)) return FALSE;
  OffsetRect(&r, origin.x, origin.y);
  *rect = r;
  return TRUE;
}

int WINAPI MenuItemFromPoint(HWND hwnd, HMENU menu, POINT screen) {
  if (hwnd && !IsWindow(hwnd)) return -1;
  HWND window;
  std::vector<RECT> rects;
  {
    Lock lock(wm_mutex());
    Level* l = level_of_menu(menu);
    if (!l && hwnd && GetMenu(hwnd) == menu) return bar_item_at(hwnd, menu, screen);
    if (!l) return -1;
    window = l->window_;
    rects = l->rects_;
  }
  POINT c = screen;
  if (!ScreenToClient(window, &c)) return -1;
  for (size_t i = 0; i < rects.size(); ++i)
    if (PtInRect(&rects[i], c)) return static_cast<int>(i);
  return -1;
}

BOOL WINAPI GetMenuBarInfo(HWND hwnd, LONG object, LONG item, PMENUBARINFO info) {
  if (!info || info->cbSize != sizeof(MENUBARINFO) || item < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // The menu asked for, its places on the screen, the highlighted item, the
  // popup window opened from it and whether a loop is tracking it.
  HMENU menu = nullptr;
  std::vector<RECT> places;
  RECT whole{};
  int highlighted = -1;
  HWND opened = nullptr;
  bool tracking = false;
  if (object == OBJID_MENU) {
    menu = GetMenu(hwnd);
    if (!menu || !bar_row(hwnd, &whole)) return FALSE;
    places = bar_item_rects(hwnd, menu);
    Lock lock(wm_mutex());
    for (Loop* loop : loops())
      if (loop->bar_ == menu && loop->owner_ == hwnd) {
        tracking = true;
        highlighted = loop->bar_item_;
        if (!loop->levels_.empty()) opened = loop->levels_.front().window_;
      }
  } else if (object == OBJID_CLIENT) {
    Lock lock(wm_mutex());
    Loop* loop = nullptr;
    Level* l = level_of_window(hwnd, &loop);
    if (!l) return FALSE;
    menu = l->menu_;
    tracking = true;
    highlighted = l->highlighted_;
    for (size_t k = 0; k + 1 < loop->levels_.size(); ++k)
      if (&loop->levels_[k] == l) opened = loop->levels_[k + 1].window_;
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    for (RECT r : l->rects_) {
      OffsetRect(&r, origin.x, origin.y);
      places.push_back(r);
    }
    GetWindowRect(hwnd, &whole);
  } else {
    // No system menu is kept; other objects have no menu.
    return FALSE;
  }
  if (static_cast<size_t>(item) > places.size()) return FALSE;
  info->rcBar = item == 0 ? whole : places[static_cast<size_t>(item) - 1];
  info->hMenu = menu;
  info->hwndMenu = opened;
  info->fBarFocused = tracking;
  info->fFocused = tracking && (item == 0 ? highlighted >= 0 : highlighted == item - 1);
  return TRUE;
}

}  // extern "C"
