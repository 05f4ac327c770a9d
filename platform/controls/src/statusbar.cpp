// The status bar control (class msctls_statusbar32): a row of parts, each
// with a text (or owner-drawn data) and a border style, or one simple part
// across the whole bar. Unless told otherwise it docks to its parent's
// bottom edge, full width, at a height that follows its font, whenever it
// receives WM_SIZE.
//
// Known gaps: no icons (SB_SETICON) and no tooltips (SB_SETTIPTEXTW); those
// messages fail.
#include <algorithm>
#include <string>
#include <vector>

#include "controls_internal.h"

namespace standin::controls {
namespace {

// ---------------------------------------------------------------- state
constexpr int kBorderX = 0;    // left and right margin of the bar
constexpr int kBorderY = 2;    // space above the parts
constexpr int kSpacing = 2;    // gap between two parts
constexpr int kTextInset = 3;  // from a part's edge to its text
constexpr int kMaxParts = 256;
constexpr int kWholeText = 1 << 20;  // a text's reach when it is not known

struct Part {
  int right_ = -1;  // right edge as set; -1 reaches the bar's right edge
  std::wstring text_;
  UINT type_ = 0;    // SBT_ drawing type
  LPARAM data_ = 0;  // owner-drawn parts: the caller's value
  int reach_ = -1;   // pixels the text may ink from its left edge; -1 until measured
};

struct StatusBar {
  HWND hwnd_ = nullptr;
  std::vector<Part> parts_{Part{}};
  Part simple_;
  bool simple_mode_ = false;
  HFONT font_ = nullptr;  // null: the interface font
  int min_height_ = 0;
  COLORREF bk_color_ = CLR_DEFAULT;
  bool docking_ = false;      // set while the bar moves itself
  HDC measure_dc_ = nullptr;  // a memory DC for measuring texts, made on first use
};

StatusBar* state(HWND hwnd) {
  return reinterpret_cast<StatusBar*>(GetWindowLongPtrW(hwnd, 0));
}

// -------------------------------------------------------------- metrics
HFONT font_of(const StatusBar& sb) {
  return sb.font_ ? sb.font_ : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

int text_height(const StatusBar& sb) {
  HDC dc = GetDC(sb.hwnd_);
  HGDIOBJ old = SelectObject(dc, font_of(sb));
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(sb.hwnd_, dc);
  return tm.tmHeight;
}

// The bar's own height: its text line (or the minimum drawing height, if
// larger), the border above, the parts' edges and a pixel of air each side.
int bar_height(const StatusBar& sb) {
  return std::max(text_height(sb), sb.min_height_) + kBorderY + 2 * 2 + 3;
}

int grip_size(const StatusBar& sb) {
  if (!(GetWindowLongPtrW(sb.hwnd_, GWL_STYLE) & SBARS_SIZEGRIP)) return 0;
  RECT c;
  GetClientRect(sb.hwnd_, &c);
  return c.bottom - c.top;
}

RECT part_rect(const StatusBar& sb, int index) {
  RECT c;
  GetClientRect(sb.hwnd_, &c);
  if (sb.simple_mode_) return RECT{kBorderX, kBorderY, c.right - kBorderX, c.bottom};
  int left = kBorderX;
  RECT r{};
  for (int i = 0; i <= index && i < static_cast<int>(sb.parts_.size()); ++i) {
    int right = sb.parts_[static_cast<size_t>(i)].right_;
    if (right < 0 || right > c.right - kBorderX) right = c.right - kBorderX;
    r = RECT{left, kBorderY, std::max(left, right), c.bottom};
    left = r.right + kSpacing;
  }
  return r;
}

// ------------------------------------------------------------ notifications
void notify(const StatusBar& sb, UINT code, POINT pt, DWORD_PTR item) {
  HWND parent = GetParent(sb.hwnd_);
  if (!parent) return;
  NMMOUSE nm{};
  nm.hdr.hwndFrom = sb.hwnd_;
  nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(sb.hwnd_));
  nm.hdr.code = code;
  nm.dwItemSpec = item;
  nm.pt = pt;
  nm.dwHitInfo = 0;
  SendMessageW(parent, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
}

DWORD_PTR part_at(const StatusBar& sb, POINT pt) {
  if (sb.simple_mode_) return SB_SIMPLEID;
  for (int i = 0; i < static_cast<int>(sb.parts_.size()); ++i) {
    RECT r = part_rect(sb, i);
    if (pt.x >= r.left && pt.x < r.right + kSpacing) return static_cast<DWORD_PTR>(i);
  }
  return static_cast<DWORD_PTR>(-1);
}

// --------------------------------------------------------------- layout
void dock(StatusBar& sb) {
  LONG_PTR style = GetWindowLongPtrW(sb.hwnd_, GWL_STYLE);
  HWND parent = GetParent(sb.hwnd_);
  if ((style & CCS_NORESIZE) || !parent || sb.docking_) return;
  RECT pc, wr;
  GetClientRect(parent, &pc);
  GetWindowRect(sb.hwnd_, &wr);
  POINT at{wr.left, wr.top};
  ScreenToClient(parent, &at);
  int height = bar_height(sb);
  int x = at.x, y = at.y, width = wr.right - wr.left;
  if (!(style & CCS_NOPARENTALIGN)) {
    x = 0;
    width = pc.right - pc.left;
    if ((style & 3) == CCS_TOP)
      y = 0;
    else if ((style & 3) != CCS_NOMOVEY)
      y = pc.bottom - height;
  }
  sb.docking_ = true;
  SetWindowPos(sb.hwnd_, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  sb.docking_ = false;
}

// -------------------------------------------------------------- painting
// Text of a part: up to two tabs split it into a left, a centred and a
// right-aligned piece.
void draw_part_text(HDC dc, const Part& p, RECT r) {
  InflateRect(&r, -kTextInset, -1);
  const UINT base = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
  if (p.type_ & SBT_NOTABPARSING) {
    DrawTextW(dc, p.text_.c_str(), static_cast<int>(p.text_.size()), &r, base);
    return;
  }
  const UINT aligns[3] = {DT_LEFT, DT_CENTER, DT_RIGHT};
  size_t start = 0;
  for (int piece = 0; piece < 3 && start <= p.text_.size(); ++piece) {
    size_t tab = piece < 2 ? p.text_.find(L'\t', start) : std::wstring::npos;
    std::wstring s = p.text_.substr(start, tab == std::wstring::npos ? std::wstring::npos : tab - start);
    if (!s.empty()) {
      RECT pr = r;
      DrawTextW(dc, s.c_str(), static_cast<int>(s.size()), &pr, base | aligns[piece]);
    }
    if (tab == std::wstring::npos) break;
    start = tab + 1;
  }
}

void draw_grip(HDC dc, const RECT& client) {
  int size = client.bottom - client.top;
  HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
  HPEN dark = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
  HGDIOBJ old = SelectObject(dc, dark);
  // Three ridges of a highlight line above two shadow lines, bottom right.
  for (int ridge = 0; ridge < 3; ++ridge) {
    int d = 4 + ridge * 4;
    if (d + 2 > size) break;
    for (int k = 0; k < 3; ++k) {
      SelectObject(dc, k == 0 ? light : dark);
      int off = d - k;
      MoveToEx(dc, client.right - off, client.bottom - 1, nullptr);
      LineTo(dc, client.right, client.bottom - 1 - off);
    }
  }
  SelectObject(dc, old);
  DeleteObject(light);
  DeleteObject(dark);
}

void paint_part(StatusBar& sb, HDC dc, const Part& p, int index, const RECT& r) {
  if (!(p.type_ & SBT_NOBORDERS)) {
    RECT edge = r;
    DrawEdge(dc, &edge, (p.type_ & SBT_POPOUT) ? BDR_RAISEDINNER : BDR_SUNKENOUTER, BF_RECT);
  }
  if (p.type_ & SBT_OWNERDRAW) {
    DRAWITEMSTRUCT dis{};
    dis.CtlID = static_cast<UINT>(GetDlgCtrlID(sb.hwnd_));
    dis.itemID = static_cast<UINT>(index);
    dis.itemAction = ODA_DRAWENTIRE;
    dis.hwndItem = sb.hwnd_;
    dis.hDC = dc;
    dis.rcItem = r;
    InflateRect(&dis.rcItem, -1, -1);
    dis.itemData = static_cast<ULONG_PTR>(p.data_);
    if (HWND parent = GetParent(sb.hwnd_))
      SendMessageW(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    return;
  }
  draw_part_text(dc, p, r);
}

// Paints what lies in `area`; parts outside it are not drawn at all.
void paint(StatusBar& sb, HDC dc, const RECT& area) {
  RECT client;
  GetClientRect(sb.hwnd_, &client);
  RECT fill;
  if (!IntersectRect(&fill, &client, &area)) return;
  HBRUSH bk = sb.bk_color_ == CLR_DEFAULT ? GetSysColorBrush(COLOR_BTNFACE) : CreateSolidBrush(sb.bk_color_);
  FillRect(dc, &fill, bk);
  if (sb.bk_color_ != CLR_DEFAULT) DeleteObject(bk);
  HGDIOBJ old_font = SelectObject(dc, font_of(sb));
  int old_mode = SetBkMode(dc, TRANSPARENT);
  COLORREF old_color = SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  auto paint_if_touched = [&](const Part& p, int index, const RECT& r) {
    RECT touched;
    if (IntersectRect(&touched, &r, &fill)) paint_part(sb, dc, p, index, r);
  };
  if (sb.simple_mode_) {
    paint_if_touched(sb.simple_, SB_SIMPLEID, part_rect(sb, 0));
  } else {
    for (int i = 0; i < static_cast<int>(sb.parts_.size()); ++i)
      paint_if_touched(sb.parts_[static_cast<size_t>(i)], i, part_rect(sb, i));
  }
  HWND parent = GetParent(sb.hwnd_);
  if (grip_size(sb) > 0 && !(parent && IsZoomed(parent))) draw_grip(dc, client);
  SetTextColor(dc, old_color);
  SetBkMode(dc, old_mode);
  SelectObject(dc, old_font);
}

// -------------------------------------------------------------- get/set
Part* part_for(StatusBar& sb, WPARAM wp) {
  int index = static_cast<int>(wp & 0xFF);
  if (index == SB_SIMPLEID) return &sb.simple_;
  if (index >= static_cast<int>(sb.parts_.size())) return nullptr;
  return &sb.parts_[static_cast<size_t>(index)];
}

LRESULT text_result(const Part& p) {
  if (p.type_ & SBT_OWNERDRAW) return p.data_;
  return MAKELRESULT(p.text_.size(), p.type_ & 0xFF00);
}

// The advance width of a text in the bar's font, and how far its glyphs may
// overhang their advances (a character at most).
int measure(StatusBar& sb, const wchar_t* text, size_t length, int* overhang) {
  if (!sb.measure_dc_) sb.measure_dc_ = CreateCompatibleDC(nullptr);
  HDC dc = sb.measure_dc_;
  HGDIOBJ old = SelectObject(dc, font_of(sb));
  SIZE size{};
  GetTextExtentPoint32W(dc, text, static_cast<int>(length), &size);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  *overhang = tm.tmMaxCharWidth;
  return size.cx;
}

// Pixels a part's text may ink from its left edge, measured once for each
// text.
int text_reach(StatusBar& sb, Part& p) {
  if (p.reach_ >= 0) return p.reach_;
  int overhang = 0;
  const int width = measure(sb, p.text_.c_str(), p.text_.size(), &overhang);
  p.reach_ = p.text_.empty() ? 0 : width + overhang;
  return p.reach_;
}

// What a new text repaints of a shown part: the border stays unless the
// drawing type changes. A text without tabs is drawn from the left: no pixel
// changes past the wider of the old and the new text, nor under the leading
// characters both share, unless one of them is shortened to fit.
void invalidate_text(StatusBar& sb, int index, Part& before, Part& after) {
  RECT r = part_rect(sb, sb.simple_mode_ ? 0 : index);
  if (before.type_ != after.type_ || (after.type_ & SBT_OWNERDRAW)) {
    InvalidateRect(sb.hwnd_, &r, TRUE);
    return;
  }
  InflateRect(&r, -kTextInset, -1);
  const bool tabs = !(after.type_ & SBT_NOTABPARSING) && (before.text_.find(L'\t') != std::wstring::npos ||
                                                          after.text_.find(L'\t') != std::wstring::npos);
  if (!tabs) {
    const int reach = std::max(text_reach(sb, before), text_reach(sb, after));
    const int room = r.right - r.left;
    r.right = std::min<LONG>(r.right, r.left + reach);
    const size_t shared = static_cast<size_t>(
        std::mismatch(before.text_.begin(), before.text_.end(), after.text_.begin(), after.text_.end())
            .first -
        before.text_.begin());
    if (shared > 0 && before.reach_ != kWholeText) {
      int overhang = 0;
      const int kept = measure(sb, after.text_.c_str(), shared, &overhang);
      if (before.reach_ - overhang <= room && after.reach_ - overhang <= room)
        r.left += std::max(0, kept - overhang);
    }
  }
  if (r.right > r.left && r.bottom > r.top) InvalidateRect(sb.hwnd_, &r, TRUE);
}

LRESULT on_set_text(StatusBar& sb, WPARAM wp, LPARAM lp) {
  Part* p = part_for(sb, wp);
  if (!p) return FALSE;
  Part before = *p;
  p->type_ = static_cast<UINT>(wp & 0xFF00);
  p->reach_ = -1;
  if (p->type_ & SBT_OWNERDRAW) {
    p->data_ = lp;
    p->text_.clear();
  } else {
    p->data_ = 0;
    p->text_ = lp ? reinterpret_cast<LPCWSTR>(lp) : L"";
  }
  // Only the part the bar shows has pixels to change: the simple part in
  // simple mode, the numbered parts otherwise.
  const int index = static_cast<int>(wp & 0xFF);
  if (sb.simple_mode_ == (index == SB_SIMPLEID)) invalidate_text(sb, index, before, *p);
  return TRUE;
}

LRESULT on_get_text(StatusBar& sb, WPARAM wp, LPARAM lp) {
  Part* p = part_for(sb, wp);
  if (!p) return 0;
  if (lp && !(p->type_ & SBT_OWNERDRAW)) {
    auto* out = reinterpret_cast<LPWSTR>(lp);
    std::copy(p->text_.begin(), p->text_.end(), out);
    out[p->text_.size()] = 0;
  }
  return text_result(*p);
}

LRESULT on_set_parts(StatusBar& sb, WPARAM count, LPARAM lp) {
  if (count == 0 || count > kMaxParts || !lp) return FALSE;
  const int* rights = reinterpret_cast<const int*>(lp);
  sb.parts_.resize(count);
  for (size_t i = 0; i < count; ++i) sb.parts_[i].right_ = rights[i];
  InvalidateRect(sb.hwnd_, nullptr, TRUE);
  return TRUE;
}

LRESULT on_get_parts(StatusBar& sb, WPARAM count, LPARAM lp) {
  if (lp) {
    int* out = reinterpret_cast<int*>(lp);
    for (size_t i = 0; i < std::min<size_t>(count, sb.parts_.size()); ++i) out[i] = sb.parts_[i].right_;
  }
  return static_cast<LRESULT>(sb.parts_.size());
}

LRESULT on_simple(StatusBar& sb, WPARAM wp) {
  bool simple = wp != 0;
  if (simple == sb.simple_mode_) return 0;
  sb.simple_mode_ = simple;
  InvalidateRect(sb.hwnd_, nullptr, TRUE);
  notify(sb, SBN_SIMPLEMODECHANGE, POINT{0, 0}, 0);
  return 0;
}

LRESULT on_get_rect(StatusBar& sb, WPARAM wp, LPARAM lp) {
  int index = static_cast<int>(wp);
  if (!lp) return FALSE;
  if (!sb.simple_mode_ && (index < 0 || index >= static_cast<int>(sb.parts_.size()))) return FALSE;
  *reinterpret_cast<RECT*>(lp) = part_rect(sb, sb.simple_mode_ ? 0 : index);
  return TRUE;
}

LRESULT on_nc_hit_test(StatusBar& sb, WPARAM wp, LPARAM lp) {
  int grip = grip_size(sb);
  HWND parent = GetParent(sb.hwnd_);
  if (grip > 0 && !(parent && IsZoomed(parent))) {
    POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    ScreenToClient(sb.hwnd_, &pt);
    RECT c;
    GetClientRect(sb.hwnd_, &c);
    if (pt.x >= c.right - grip && pt.x < c.right && pt.y >= c.top && pt.y < c.bottom) return HTBOTTOMRIGHT;
  }
  return DefWindowProcW(sb.hwnd_, WM_NCHITTEST, wp, lp);
}

LRESULT on_mouse(StatusBar& sb, UINT code, LPARAM lp) {
  POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  notify(sb, code, pt, part_at(sb, pt));
  return 0;
}

// -------------------------------------------------------- window procedure
LRESULT CALLBACK status_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  StatusBar* sb = state(hwnd);
  if (!sb) {
    if (msg != WM_NCCREATE) return DefWindowProcW(hwnd, msg, wp, lp);
    sb = new StatusBar;
    sb->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(sb));
  }
  switch (msg) {
    case WM_CREATE: {
      const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lp);
      if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) sb->parts_[0].text_ = cs->lpszName;
      dock(*sb);
      return 0;
    }
    case WM_NCDESTROY:
      if (sb->measure_dc_) DeleteDC(sb->measure_dc_);
      SetWindowLongPtrW(hwnd, 0, 0);
      delete sb;
      return DefWindowProcW(hwnd, msg, wp, lp);
    case WM_SIZE:
      dock(*sb);
      return 0;
    case WM_SETFONT:
      sb->font_ = reinterpret_cast<HFONT>(wp);
      // Texts on the screen may still be in the old font: their next change repaints the whole text.
      for (Part& p : sb->parts_) p.reach_ = kWholeText;
      sb->simple_.reach_ = kWholeText;
      if (LOWORD(lp)) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(sb->font_);
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT fills the whole bar
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (dc) paint(*sb, dc, ps.rcPaint);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_SETTEXT:
      DefWindowProcW(hwnd, msg, wp, lp);
      return on_set_text(*sb, 0, lp);
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(sb->parts_[0].text_.size());
    case WM_GETTEXT: {
      if (!lp || wp == 0) return 0;
      const std::wstring& t = sb->parts_[0].text_;
      size_t n = std::min<size_t>(t.size(), wp - 1);
      auto* out = reinterpret_cast<LPWSTR>(lp);
      std::copy(t.begin(), t.begin() + static_cast<ptrdiff_t>(n), out);
      out[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_NCHITTEST:
      return on_nc_hit_test(*sb, wp, lp);
    case WM_LBUTTONUP:
      return on_mouse(*sb, NM_CLICK, lp);
    case WM_LBUTTONDBLCLK:
      return on_mouse(*sb, NM_DBLCLK, lp);
    case WM_RBUTTONUP:
      return on_mouse(*sb, NM_RCLICK, lp);
    case WM_RBUTTONDBLCLK:
      return on_mouse(*sb, NM_RDBLCLK, lp);
    case SB_SETTEXTW:
      return on_set_text(*sb, wp, lp);
    case SB_GETTEXTW:
      return on_get_text(*sb, wp, lp);
    case SB_GETTEXTLENGTHW: {
      Part* p = part_for(*sb, wp);
      return p ? text_result(*p) : 0;
    }
    case SB_SETPARTS:
      return on_set_parts(*sb, wp, lp);
    case SB_GETPARTS:
      return on_get_parts(*sb, wp, lp);
    case SB_GETBORDERS: {
      if (!lp) return FALSE;
      int* out = reinterpret_cast<int*>(lp);
      out[0] = kBorderX;
      out[1] = kBorderY;
      out[2] = kSpacing;
      return TRUE;
    }
    case SB_SETMINHEIGHT:
      sb->min_height_ = static_cast<int>(wp);
      return 0;
    case SB_SIMPLE:
      return on_simple(*sb, wp);
    case SB_ISSIMPLE:
      return sb->simple_mode_ ? TRUE : FALSE;
    case SB_GETRECT:
      return on_get_rect(*sb, wp, lp);
    case SB_SETBKCOLOR: {
      COLORREF old = sb->bk_color_;
      sb->bk_color_ = static_cast<COLORREF>(lp);
      InvalidateRect(hwnd, nullptr, TRUE);
      return static_cast<LRESULT>(old);
    }
    case SB_SETICON:
    case SB_SETTIPTEXTW:
    case SB_GETTIPTEXTW:
    case SB_GETICON:
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wp, lp);
  }
}

}  // namespace

// Registering again finds the class there and counts as success. (Asking
// with GetClassInfoExW first would re-enter the on-demand provider.)
bool register_status_class() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.style = CS_GLOBALCLASS | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = status_proc;
  wc.cbWndExtra = sizeof(StatusBar*);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = STATUSCLASSNAMEW;
  if (RegisterClassExW(&wc)) return true;
  return GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace standin::controls

extern "C" HWND WINAPI CreateStatusWindowW(LONG style, LPCWSTR text, HWND parent, UINT id) {
  return CreateWindowExW(0, STATUSCLASSNAMEW, text, static_cast<DWORD>(style), 0, 0, 0, 0, parent,
                         reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
}
