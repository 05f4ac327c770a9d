// The tree view's rows: the visible-order index, the geometry of a row
// (indent, button, state image, image, label), hit testing, scrolling and
// painting, and the drag image of an item.
#include <algorithm>
#include <climits>

#include "treeview_internal.h"

namespace standin::controls::tree {
namespace {

constexpr int kLabelPad = 2;  // space left and right of the label text
constexpr int kButton = 9;    // side of the expand/collapse box

LONG_PTR style_of(const Tree& t) {
  return GetWindowLongPtrW(t.hwnd_, GWL_STYLE);
}

bool lines_at_root(const Tree& t) {
  LONG_PTR s = style_of(t);
  return (s & TVS_LINESATROOT) && (s & (TVS_HASLINES | TVS_HASBUTTONS));
}

SIZE icon_size(HIMAGELIST list) {
  int cx = 0, cy = 0;
  if (list) ImageList_GetIconSize(list, &cx, &cy);
  return SIZE{cx, cy};
}

RECT client_of(const Tree& t) {
  RECT c{};
  GetClientRect(t.hwnd_, &c);
  return c;
}

COLORREF or_default(COLORREF c, int sys) {
  return c == CLR_DEFAULT || c == CLR_NONE ? GetSysColor(sys) : c;
}

HFONT bold_font(Tree& t) {
  if (!t.bold_font_) {
    LOGFONTW lf{};
    GetObjectW(font_of(t), sizeof(lf), &lf);
    lf.lfWeight = FW_BOLD;
    t.bold_font_ = CreateFontIndirectW(&lf);
  }
  return t.bold_font_ ? t.bold_font_ : font_of(t);
}

// `dc` may be null: a device context is then taken only if the width is not known yet.
int measure(Tree& t, HDC dc, Index i, std::wstring_view text, UINT state) {
  Item& it = t.items_[i];
  if (!it.text_.is_callback() && it.text_width_ >= 0) return it.text_width_;
  HDC own = dc != nullptr ? nullptr : GetDC(t.hwnd_);
  if (own != nullptr) dc = own;
  HGDIOBJ old = SelectObject(dc, (state & TVIS_BOLD) ? bold_font(t) : font_of(t));
  SIZE sz{};
  GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &sz);
  SelectObject(dc, old);
  if (own != nullptr) ReleaseDC(t.hwnd_, own);
  if (!it.text_.is_callback()) it.text_width_ = sz.cx;
  return sz.cx;
}

}  // namespace

HFONT font_of(const Tree& t) {
  return t.font_ ? t.font_ : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

void font_changed(Tree& t) {
  if (t.bold_font_) DeleteObject(t.bold_font_);
  t.bold_font_ = nullptr;
  t.font_height_ = 0;
  t.max_width_ = 0;
  t.items_.each([](Item& it) { it.text_width_ = -1; });
  update_scroll_bars(t);
}

int text_width(Tree& t, Index i, std::wstring_view text) {
  return measure(t, nullptr, i, text, t.items_[i].state_);
}

// ------------------------------------------------------------ visible order
// The order is computed lazily and only as far as it is needed: `rows_` holds the rows from the top
// down to `changed_from_` exactly while the order is stale. A change says from which row the order may
// differ; the rows are listed again from there when next asked for, down to the window's bottom for
// painting and hit tests, and to the end only for a query that needs every row. The number of rows is
// kept up to date by each expansion, insertion and deletion, so the scroll bars follow a change without
// computing the order. A burst of changes (a rebuild restoring its open items) costs one computation
// at most, and only the rows from the first change down are repainted.
void invalidate_order(Tree& t) {
  t.order_dirty_ = true;
  t.changed_from_ = 0;
  t.shown_known_ = false;
  ++t.shape_edits_;
  invalidate_all(t);
}

namespace {

// The item's row in the last computed order, or -1 when it had none.
int last_row(const Tree& t, Index i) {
  const Item& it = t.items_[i];
  return it.row_ >= 0 && static_cast<size_t>(it.row_) < t.rows_.size() &&
                 t.rows_[static_cast<size_t>(it.row_)] == i
             ? it.row_
             : -1;
}

// The rows at the top of `rows_` that are known to be right.
int known_rows(const Tree& t) {
  const int listed = static_cast<int>(t.rows_.size());
  return t.order_dirty_ ? std::min(t.changed_from_, listed) : listed;
}

// Every ancestor of i is open, so that it has a row.
bool has_row(const Tree& t, Index i) {
  for (Index p = t.items_[i].parent_; p != kRoot && p != kNone; p = t.items_[p].parent_)
    if (!(t.items_[p].state_ & TVIS_EXPANDED)) return false;
  return true;
}

// The row after i's in display order, its ancestors all being open: its first child when it is open,
// else the next sibling of it or of its nearest ancestor that has one.
Index next_shown(const Tree& t, Index c) {
  const Item& it = t.items_[c];
  if ((it.state_ & TVIS_EXPANDED) && it.first_child_ != kNone) return it.first_child_;
  while (c != kNone && t.items_[c].next_ == kNone) {
    c = t.items_[c].parent_;
    if (c == kRoot) c = kNone;
  }
  return c != kNone ? t.items_[c].next_ : kNone;
}

// Rows the window shows, the last one partly.
int window_rows(Tree& t) {
  return full_rows(t) + 1;
}

}  // namespace

int stale_row(const Tree& t, Index i) {
  for (Index x = i; x != kNone && x != kRoot; x = t.items_[x].parent_) {
    const int row = last_row(t, x);
    if (!t.order_dirty_) {
      if (row >= 0) return row;
      continue;
    }
    if (row >= 0 && row < t.changed_from_) return row;
    // Every row above the first unknown one is listed: an item with a row that is not listed lies below.
    if (has_row(t, x)) return t.changed_from_;
  }
  return 0;
}

void order_changed_at(Tree& t, int row) {
  ++t.shape_edits_;
  // Rows before the first change keep their items: when the order was already stale from an
  // earlier row, everything from here down waits for its repaint already (or lies below the window).
  if (t.order_dirty_ && row >= t.changed_from_) return;
  t.order_dirty_ = true;
  t.changed_from_ = row;
  invalidate_rows_from(t, row);
}

int rows_under(const Tree& t, Index i) {
  int n = 0;
  Index c = t.items_[i].first_child_;
  while (c != kNone) {
    ++n;
    const Item& it = t.items_[c];
    if ((it.state_ & TVIS_EXPANDED) && it.first_child_ != kNone) {
      c = it.first_child_;
      continue;
    }
    while (c != kNone && t.items_[c].next_ == kNone) {
      c = t.items_[c].parent_;
      if (c == i) c = kNone;
    }
    if (c != kNone) c = t.items_[c].next_;
  }
  return n;
}

void rows_added(Tree& t, int delta) {
  t.shown_rows_ += delta;
}

int visible_rows(Tree& t) {
  if (t.order_dirty_ && t.shown_known_) return t.shown_rows_;
  ensure_order(t);
  return static_cast<int>(t.rows_.size());
}

// Lists the items whose ancestors are all expanded, in display order, from the first row that may have
// changed down to row `n` (the window's bottom at least; every row while their number is unknown), and
// notes each one's row.
void ensure_rows(Tree& t, int n) {
  if (!t.order_dirty_) return;
  if (!t.shown_known_) n = INT_MAX;
  n = std::max(n, t.top_row_ + window_rows(t));
  const size_t from = static_cast<size_t>(known_rows(t));
  if (static_cast<int>(from) >= n) return;
  t.rows_.resize(from);
  Index c = from == 0 ? t.items_[kRoot].first_child_ : next_shown(t, t.rows_[from - 1]);
  for (; c != kNone && static_cast<int>(t.rows_.size()) < n; c = next_shown(t, c)) {
    t.items_[c].row_ = static_cast<int32_t>(t.rows_.size());
    t.rows_.push_back(c);
  }
  const int listed = static_cast<int>(t.rows_.size());
  if (c == kNone) {
    t.order_dirty_ = false;
    t.changed_from_ = 0;
    if (!t.shown_known_ || t.shown_rows_ != listed) {
      // A deletion under way counted its rows before this.
      t.shown_rows_ = listed;
      t.shown_known_ = true;
      ++t.shape_edits_;
    }
  } else {
    t.changed_from_ = listed;
  }
  int max_top = std::max(0, t.shown_rows_ - full_rows(t));
  const int top = std::clamp(t.top_row_, 0, max_top);
  if (top != t.top_row_) {  // the rows shown all move
    t.top_row_ = top;
    invalidate_all(t);
  }
  update_scroll_bars(t);
}

void ensure_order(Tree& t) {
  ensure_rows(t, INT_MAX);
}

Index item_at_row(Tree& t, int row) {
  if (row < 0) return kNone;
  ensure_rows(t, row + 1);
  return row < known_rows(t) ? t.rows_[static_cast<size_t>(row)] : kNone;
}

int row_of(Tree& t, Index i) {
  if (i == kNone || i == kRoot) return -1;
  const int row = last_row(t, i);
  if (row >= 0 && row < known_rows(t)) return row;
  ensure_order(t);
  return last_row(t, i);
}

// ------------------------------------------------------------ geometry
int item_height(Tree& t) {
  if (t.custom_height_ > 0) return t.custom_height_;
  if (t.font_height_ == 0) {
    HDC dc = GetDC(t.hwnd_);
    HGDIOBJ old = SelectObject(dc, font_of(t));
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(t.hwnd_, dc);
    t.font_height_ = std::max<int>(1, tm.tmHeight);
  }
  int h = t.font_height_ + 3;
  h = std::max<int>(h, icon_size(t.normal_list_).cy);
  h = std::max<int>(h, icon_size(t.state_list_).cy);
  if (!(style_of(t) & TVS_NONEVENHEIGHT)) h += h & 1;
  return h;
}

int full_rows(Tree& t) {
  RECT c = client_of(t);
  return std::max(0, static_cast<int>(c.bottom - c.top) / item_height(t));
}

int row_level(const Tree& t, Index i) {
  return t.items_[i].depth_ + (lines_at_root(t) ? 1 : 0);
}

RowLayout layout_with(Tree& t, Index i, int row, const Display& d) {
  RowLayout l{};
  int h = item_height(t);
  l.top = (row - t.top_row_) * h;
  l.bottom = l.top + h;
  int level = row_level(t, i);
  l.indent_left = -t.scroll_x_;
  l.button_left = level > 0 ? l.indent_left + (level - 1) * t.indent_ : l.indent_left;
  l.state_left = l.indent_left + level * t.indent_;
  int state_index = static_cast<int>((d.state & TVIS_STATEIMAGEMASK) >> 12);
  int state_w = (t.state_list_ && state_index > 0) ? icon_size(t.state_list_).cx : 0;
  l.image_left = l.state_left + state_w;
  l.label_left = l.image_left + (t.normal_list_ ? icon_size(t.normal_list_).cx : 0);
  int w = measure(t, nullptr, i, d.text, d.state);
  l.label_right = l.label_left + w + 2 * kLabelPad;
  bool children = t.items_[i].first_child_ != kNone || d.children != 0;
  l.has_button = (style_of(t) & TVS_HASBUTTONS) && level > 0 && children;
  t.max_width_ = std::max(t.max_width_, l.label_right + t.scroll_x_);
  return l;
}

RowLayout layout_row(Tree& t, Index i, int row) {
  return layout_with(t, i, row, display_of(t, i, TVIF_TEXT | TVIF_CHILDREN));
}

HTREEITEM hit_test(Tree& t, TVHITTESTINFO* info) {
  if (!info) return nullptr;
  RECT c = client_of(t);
  POINT pt = info->pt;
  UINT flags = 0;
  if (pt.y < c.top)
    flags |= TVHT_ABOVE;
  else if (pt.y >= c.bottom)
    flags |= TVHT_BELOW;
  if (pt.x < c.left)
    flags |= TVHT_TOLEFT;
  else if (pt.x >= c.right)
    flags |= TVHT_TORIGHT;
  info->hItem = nullptr;
  if (flags) {
    info->flags = flags;
    return nullptr;
  }
  ensure_rows(t, t.top_row_ + window_rows(t));
  int row = t.top_row_ + pt.y / item_height(t);
  Index i = item_at_row(t, row);
  if (i == kNone) {
    info->flags = TVHT_NOWHERE;
    return nullptr;
  }
  HTREEITEM handle = to_handle(t, i);
  RowLayout l = layout_row(t, i, row);
  if (t.dead_ || from_handle(t, handle) != i) {
    info->flags = TVHT_NOWHERE;
    return nullptr;
  }
  if (pt.x < l.state_left) {
    bool on_button = l.has_button && pt.x >= l.button_left && pt.x < l.button_left + t.indent_;
    flags = on_button ? TVHT_ONITEMBUTTON : TVHT_ONITEMINDENT;
  } else if (pt.x < l.image_left) {
    flags = TVHT_ONITEMSTATEICON;
  } else if (pt.x < l.label_left) {
    flags = TVHT_ONITEMICON;
  } else if (pt.x < l.label_right) {
    flags = TVHT_ONITEMLABEL;
  } else {
    flags = TVHT_ONITEMRIGHT;
  }
  info->flags = flags;
  info->hItem = handle;
  return handle;
}

bool item_rect(Tree& t, Index i, bool text_only, RECT* out) {
  int row = row_of(t, i);
  if (row < 0) return false;
  RowLayout l = layout_row(t, i, row);
  if (text_only) {
    *out = RECT{l.label_left, l.top, l.label_right, l.bottom};
  } else {
    RECT c = client_of(t);
    *out = RECT{0, l.top, c.right, l.bottom};
  }
  return true;
}

// ------------------------------------------------------------ scrolling
// Skipped while redraw is off (and the order with it): WM_SETREDRAW does it once when redraw returns.
void update_scroll_bars(Tree& t) {
  if (t.updating_bars_ || !t.hwnd_ || !t.redraw_) return;
  LONG_PTR style = style_of(t);
  if (style & TVS_NOSCROLL) return;
  t.updating_bars_ = true;
  const int rows = visible_rows(t);
  // Twice when showing or hiding one bar resized the window, which may call for the other.
  RECT before = client_of(t);
  for (int pass = 0; pass < 2; ++pass) {
    int full = full_rows(t);
    const int top = std::clamp(t.top_row_, 0, std::max(0, rows - full));
    if (top != t.top_row_) {  // the rows shown all move
      t.top_row_ = top;
      invalidate_all(t);
    }
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    si.nMax = std::max(0, rows - 1);
    si.nPage = static_cast<UINT>(full);
    si.nPos = t.top_row_;
    SetScrollInfo(t.hwnd_, SB_VERT, &si, t.redraw_);
    if (!(style & TVS_NOHSCROLL)) {
      RECT c = client_of(t);
      int width = c.right - c.left;
      t.scroll_x_ = std::clamp(t.scroll_x_, 0, std::max(0, t.max_width_ - width));
      si.nMax = std::max(0, t.max_width_ - 1);
      si.nPage = static_cast<UINT>(std::max(0, width));
      si.nPos = t.scroll_x_;
      SetScrollInfo(t.hwnd_, SB_HORZ, &si, t.redraw_);
    }
    const RECT after = client_of(t);
    if (EqualRect(&before, &after)) break;
    before = after;
  }
  t.updating_bars_ = false;
}

void scroll_to(Tree& t, int top_row, int x) {
  RECT c = client_of(t);
  int max_top = std::max(0, visible_rows(t) - full_rows(t));
  top_row = std::clamp(top_row, 0, max_top);
  x = std::clamp(x, 0, std::max(0, t.max_width_ - static_cast<int>(c.right - c.left)));
  if (top_row == t.top_row_ && x == t.scroll_x_) return;
  t.top_row_ = top_row;
  t.scroll_x_ = x;
  invalidate_all(t);
  update_scroll_bars(t);
}

LRESULT on_vscroll(Tree& t, WPARAM wp) {
  ensure_order(t);
  int full = std::max(1, full_rows(t));
  int top = t.top_row_;
  switch (LOWORD(wp)) {
    case SB_LINEUP:
      --top;
      break;
    case SB_LINEDOWN:
      ++top;
      break;
    case SB_PAGEUP:
      top -= full;
      break;
    case SB_PAGEDOWN:
      top += full;
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      top = static_cast<int>(HIWORD(wp));
      break;
    case SB_TOP:
      top = 0;
      break;
    case SB_BOTTOM:
      top = static_cast<int>(t.rows_.size());
      break;
    default:
      return 0;
  }
  scroll_to(t, top, t.scroll_x_);
  return 0;
}

LRESULT on_hscroll(Tree& t, WPARAM wp) {
  RECT c = client_of(t);
  int page = std::max(1, static_cast<int>(c.right - c.left));
  int step = std::max(1, t.indent_ / 2);
  int x = t.scroll_x_;
  switch (LOWORD(wp)) {
    case SB_LINELEFT:
      x -= step;
      break;
    case SB_LINERIGHT:
      x += step;
      break;
    case SB_PAGELEFT:
      x -= page;
      break;
    case SB_PAGERIGHT:
      x += page;
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      x = static_cast<int>(HIWORD(wp));
      break;
    case SB_LEFT:
      x = 0;
      break;
    case SB_RIGHT:
      x = t.max_width_;
      break;
    default:
      return 0;
  }
  scroll_to(t, t.top_row_, x);
  return 0;
}

LRESULT on_wheel(Tree& t, WPARAM wp) {
  UINT lines = 3;
  SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  t.wheel_rest_ += GET_WHEEL_DELTA_WPARAM(wp);
  int notches = t.wheel_rest_ / WHEEL_DELTA;
  t.wheel_rest_ -= notches * WHEEL_DELTA;
  if (notches) scroll_to(t, t.top_row_ - notches * static_cast<int>(lines), t.scroll_x_);
  return 0;
}

// ------------------------------------------------------------ invalidation
void invalidate_all(Tree& t) {
  if (t.invalid_all_ || !t.hwnd_) return;
  t.invalid_all_ = true;
  InvalidateRect(t.hwnd_, nullptr, TRUE);
}

void invalidate_rows_from(Tree& t, int row) {
  if (t.invalid_all_ || !t.hwnd_) return;
  if (row < t.top_row_) return invalidate_all(t);
  RECT c = client_of(t);
  RECT r{0, (row - t.top_row_) * item_height(t), c.right, c.bottom};
  if (r.top < r.bottom) InvalidateRect(t.hwnd_, &r, TRUE);
}

void invalidate_insert_mark(Tree& t) {
  if (t.insert_mark_ == kNone || t.invalid_all_ || !t.hwnd_) return;
  const int row = row_of(t, t.insert_mark_);
  if (row < 0) return;
  RECT c = client_of(t);
  const int h = item_height(t);
  // The mark is two pixels high across a row's top or bottom edge.
  RECT r{0, (row - t.top_row_) * h - 1, c.right, (row - t.top_row_ + 1) * h + 1};
  InvalidateRect(t.hwnd_, &r, TRUE);
}

void invalidate_item(Tree& t, Index i) {
  if (t.invalid_all_ || !t.hwnd_) return;
  int row;
  if (t.order_dirty_) {
    // Without computing the order: an item listed before the first unknown row keeps its row; any
    // other lies in the rows that wait for their repaint already, or below the window.
    row = last_row(t, i);
    if (row < 0 || row >= t.changed_from_) return;
  } else {
    row = row_of(t, i);
  }
  if (row < 0) return;
  RECT c = client_of(t);
  int h = item_height(t);
  RECT r{0, (row - t.top_row_) * h, c.right, (row - t.top_row_ + 1) * h};
  if (r.bottom <= 0 || r.top >= c.bottom) return;
  InvalidateRect(t.hwnd_, &r, TRUE);
}

// ------------------------------------------------------------ painting
namespace {

void dotted_vertical(HDC dc, int x, int y0, int y1, COLORREF c) {
  for (int y = y0 + ((y0 & 1) ? 1 : 0); y < y1; y += 2) SetPixelV(dc, x, y, c);
}

void dotted_horizontal(HDC dc, int x0, int x1, int y, COLORREF c) {
  for (int x = x0 + ((x0 & 1) ? 1 : 0); x < x1; x += 2) SetPixelV(dc, x, y, c);
}

void draw_lines(Tree& t, HDC dc, Index i, const RowLayout& l, COLORREF color) {
  int level = row_level(t, i);
  if (level == 0) return;
  const Item& it = t.items_[i];
  int mid = (l.top + l.bottom) / 2;
  int cx = l.button_left + t.indent_ / 2;
  bool above = it.prev_ != kNone || it.parent_ != kRoot;
  dotted_vertical(dc, cx, above ? l.top : mid, it.next_ != kNone ? l.bottom : mid + 1, color);
  dotted_horizontal(dc, cx, l.button_left + t.indent_, mid, color);
  // Lines of the ancestors that have later siblings pass through this row.
  for (Index a = it.parent_; a != kRoot; a = t.items_[a].parent_) {
    int cell = row_level(t, a) - 1;
    if (cell < 0 || t.items_[a].next_ == kNone) continue;
    dotted_vertical(dc, l.indent_left + cell * t.indent_ + t.indent_ / 2, l.top, l.bottom, color);
  }
}

void draw_button(Tree& t, HDC dc, const RowLayout& l, bool expanded, COLORREF bk) {
  int cx = l.button_left + t.indent_ / 2;
  int mid = (l.top + l.bottom) / 2;
  RECT box{cx - kButton / 2, mid - kButton / 2, cx - kButton / 2 + kButton, mid - kButton / 2 + kButton};
  HBRUSH fill = CreateSolidBrush(bk);
  FillRect(dc, &box, fill);
  DeleteObject(fill);
  FrameRect(dc, &box, GetSysColorBrush(COLOR_BTNSHADOW));
  COLORREF sign = GetSysColor(COLOR_WINDOWTEXT);
  for (int x = cx - 2; x <= cx + 2; ++x) SetPixelV(dc, x, mid, sign);
  if (!expanded)
    for (int y = mid - 2; y <= mid + 2; ++y) SetPixelV(dc, cx, y, sign);
}

void draw_row(Tree& t, HDC dc, Index i, int row, COLORREF bk, bool focused) {
  HTREEITEM handle = to_handle(t, i);
  Display d = display_of(t, i, TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN);
  if (t.dead_ || from_handle(t, handle) != i) return;
  RowLayout l = layout_with(t, i, row, d);
  LONG_PTR style = style_of(t);
  bool drop = (d.state & TVIS_DROPHILITED) != 0;
  bool selected = (d.state & TVIS_SELECTED) && (t.drop_ == kNone || t.drop_ == i);
  bool highlighted = drop || (selected && focused);
  bool greyed = !highlighted && selected && (style & TVS_SHOWSELALWAYS);
  COLORREF text = highlighted
                      ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                      : (greyed ? GetSysColor(COLOR_BTNTEXT) : or_default(t.text_color_, COLOR_WINDOWTEXT));
  COLORREF text_bk = highlighted ? GetSysColor(COLOR_HIGHLIGHT) : (greyed ? GetSysColor(COLOR_BTNFACE) : bk);
  // The parent may colour the item, give it a font of its own or draw it itself.
  LRESULT drawn = CDRF_DODEFAULT;
  RECT whole{};
  UINT cd_state = (selected ? CDIS_SELECTED : 0) | ((i == t.caret_ && focused) ? CDIS_FOCUS : 0);
  HGDIOBJ font_before = nullptr;
  if (t.paint_stages_ & CDRF_NOTIFYITEMDRAW) {
    whole = RECT{0, l.top, client_of(t).right, l.bottom};
    font_before = GetCurrentObject(dc, OBJ_FONT);
    drawn = custom_draw(t, CDDS_ITEMPREPAINT, dc, whole, i, cd_state, &text, &text_bk);
    if (t.dead_ || from_handle(t, handle) != i || (drawn & CDRF_SKIPDEFAULT)) return;
  }
  if (style & TVS_HASLINES) draw_lines(t, dc, i, l, or_default(t.line_color_, COLOR_GRAYTEXT));
  if (l.has_button) draw_button(t, dc, l, (d.state & TVIS_EXPANDED) != 0, bk);
  int index = static_cast<int>((d.state & TVIS_STATEIMAGEMASK) >> 12);
  if (t.state_list_ && index > 0) {
    SIZE s = icon_size(t.state_list_);
    ImageList_Draw(t.state_list_, index, dc, l.state_left, l.top + (l.bottom - l.top - s.cy) / 2, ILD_NORMAL);
  }
  if (t.normal_list_) {
    int image = (d.state & TVIS_SELECTED) ? d.selected_image : d.image;
    SIZE s = icon_size(t.normal_list_);
    if (image >= 0)
      ImageList_Draw(t.normal_list_, image, dc, l.image_left, l.top + (l.bottom - l.top - s.cy) / 2,
                     ILD_TRANSPARENT | (d.state & TVIS_OVERLAYMASK));
  }
  RECT label{l.label_left, l.top, l.label_right, l.bottom};
  if (highlighted || greyed || text_bk != bk) {
    HBRUSH fill = CreateSolidBrush(text_bk);
    FillRect(dc, &label, fill);
    DeleteObject(fill);
  }
  // With CDRF_NEWFONT the label is written in the font the parent selected.
  HGDIOBJ old =
      (drawn & CDRF_NEWFONT) ? nullptr : SelectObject(dc, (d.state & TVIS_BOLD) ? bold_font(t) : font_of(t));
  SetTextColor(dc, text);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  TextOutW(dc, l.label_left + kLabelPad, l.top + (l.bottom - l.top - tm.tmHeight) / 2, d.text.c_str(),
           static_cast<int>(d.text.size()));
  SelectObject(dc, font_before ? font_before : old);
  if (i == t.caret_ && focused) DrawFocusRect(dc, &label);
  if (drawn & CDRF_NOTIFYPOSTPAINT)
    custom_draw(t, CDDS_ITEMPOSTPAINT, dc, whole, i, cd_state, &text, &text_bk);
}

void draw_insert_mark(Tree& t, HDC dc) {
  int row = row_of(t, t.insert_mark_);
  if (row < 0) return;
  RowLayout l = layout_row(t, t.insert_mark_, row);
  RECT c = client_of(t);
  int y = t.insert_after_ ? l.bottom : l.top;
  RECT mark{l.label_left, y - 1, c.right, y + 1};
  HBRUSH b = CreateSolidBrush(or_default(t.mark_color_, COLOR_WINDOWTEXT));
  FillRect(dc, &mark, b);
  DeleteObject(b);
}

}  // namespace

void paint(Tree& t, HDC dc, const RECT& area) {
  ensure_rows(t, t.top_row_ + window_rows(t));
  t.invalid_all_ = false;
  COLORREF bk = or_default(t.bk_color_, COLOR_WINDOW);
  HBRUSH brush = CreateSolidBrush(bk);
  FillRect(dc, &area, brush);
  DeleteObject(brush);
  int old_mode = SetBkMode(dc, TRANSPARENT);
  COLORREF old_color = GetTextColor(dc);
  bool focused = GetFocus() == t.hwnd_;
  int h = item_height(t);
  int first = t.top_row_ + std::max(0, static_cast<int>(area.top)) / h;
  int last = t.top_row_ + std::max(0, static_cast<int>(area.bottom) - 1) / h;
  COLORREF text = or_default(t.text_color_, COLOR_WINDOWTEXT);
  const LRESULT stages = custom_draw(t, CDDS_PREPAINT, dc, area, kNone, 0, &text, &bk);
  t.paint_stages_ = stages;
  const bool skip = t.dead_ || (stages & CDRF_SKIPDEFAULT);
  const uint32_t edits = t.shape_edits_;
  for (int row = first; !skip && row <= last && row < known_rows(t) && !t.dead_; ++row) {
    draw_row(t, dc, t.rows_[static_cast<size_t>(row)], row, bk, focused);
    if (t.shape_edits_ != edits) break;  // the parent changed the tree while answering
  }
  if (!skip && !t.dead_ && t.insert_mark_ != kNone) draw_insert_mark(t, dc);
  if (!t.dead_ && (stages & CDRF_NOTIFYPOSTPAINT))
    custom_draw(t, CDDS_POSTPAINT, dc, area, kNone, 0, &text, &bk);
  t.paint_stages_ = 0;
  SetTextColor(dc, old_color);
  SetBkMode(dc, old_mode);
  if (!t.dead_) update_scroll_bars(t);
}

// ------------------------------------------------------------ drag image
HIMAGELIST create_drag_image(Tree& t, Index i) {
  if (i == kNone) return nullptr;
  Display d = display_of(t, i, TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE);
  if (t.dead_) return nullptr;
  SIZE icon = icon_size(t.normal_list_);
  int tw = text_width(t, i, d.text);
  int width = std::max(1, static_cast<int>(icon.cx) + tw + 2 * kLabelPad);
  int height = item_height(t);
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, width, height);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old_bmp = SelectObject(mem, bmp);
  COLORREF bk = or_default(t.bk_color_, COLOR_WINDOW);
  RECT all{0, 0, width, height};
  HBRUSH brush = CreateSolidBrush(bk);
  FillRect(mem, &all, brush);
  DeleteObject(brush);
  if (t.normal_list_ && d.image >= 0)
    ImageList_Draw(t.normal_list_, d.image, mem, 0, (height - icon.cy) / 2, ILD_TRANSPARENT);
  HGDIOBJ old_font = SelectObject(mem, (d.state & TVIS_BOLD) ? bold_font(t) : font_of(t));
  SetBkMode(mem, TRANSPARENT);
  SetTextColor(mem, or_default(t.text_color_, COLOR_WINDOWTEXT));
  TEXTMETRICW tm{};
  GetTextMetricsW(mem, &tm);
  TextOutW(mem, icon.cx + kLabelPad, (height - tm.tmHeight) / 2, d.text.c_str(),
           static_cast<int>(d.text.size()));
  SelectObject(mem, old_font);
  SelectObject(mem, old_bmp);
  DeleteDC(mem);
  HIMAGELIST list = ImageList_Create(width, height, ILC_COLOR32 | ILC_MASK, 1, 1);
  if (list) ImageList_AddMasked(list, bmp, bk);
  DeleteObject(bmp);
  return list;
}

}  // namespace standin::controls::tree
