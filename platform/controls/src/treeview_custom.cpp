// The tree view's custom draw (NM_CUSTOMDRAW at each drawing stage) and the styles that add
// behaviour of their own: check boxes (TVS_CHECKBOXES), one open branch at a time
// (TVS_SINGLEEXPAND), and the tooltip made or dropped when TVS_NOTOOLTIPS changes.
#include "treeview_internal.h"

namespace standin::controls::tree {

// ------------------------------------------------------------ custom draw
LRESULT custom_draw(Tree& t, DWORD stage, HDC dc, const RECT& rc, Index i, UINT item_state, COLORREF* text,
                    COLORREF* text_bk) {
  NMTVCUSTOMDRAW cd{};
  cd.nmcd.dwDrawStage = stage;
  cd.nmcd.hdc = dc;
  cd.nmcd.rc = rc;
  cd.nmcd.uItemState = item_state;
  if (i != kNone && i != kRoot) {
    cd.nmcd.dwItemSpec = reinterpret_cast<DWORD_PTR>(to_handle(t, i));
    cd.nmcd.lItemlParam = t.items_[i].param_;
    cd.iLevel = t.items_[i].depth_;
  }
  cd.clrText = *text;
  cd.clrTextBk = *text_bk;
  LRESULT answer = notify(t, NM_CUSTOMDRAW, &cd);
  if (stage == CDDS_ITEMPREPAINT) {  // colours are the parent's to change only for an item
    *text = cd.clrText;
    *text_bk = cd.clrTextBk;
  }
  return answer;
}

// ------------------------------------------------------------ check boxes
namespace {

constexpr int kCheckSize = 16;
constexpr COLORREF kCheckMask = RGB(255, 0, 255);

// Three state images: none, an empty box (1, unchecked) and a ticked one (2, checked).
HIMAGELIST make_check_boxes() {
  HIMAGELIST list = ImageList_Create(kCheckSize, kCheckSize, ILC_COLOR32 | ILC_MASK, 3, 0);
  if (!list) return nullptr;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP strip = CreateCompatibleBitmap(screen, 3 * kCheckSize, kCheckSize);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, strip);
  RECT all{0, 0, 3 * kCheckSize, kCheckSize};
  HBRUSH mask = CreateSolidBrush(kCheckMask);
  FillRect(dc, &all, mask);
  DeleteObject(mask);
  for (int k = 1; k <= 2; ++k) {
    RECT box{k * kCheckSize + 2, 2, k * kCheckSize + kCheckSize - 2, kCheckSize - 2};
    FillRect(dc, &box, GetSysColorBrush(COLOR_WINDOW));
    FrameRect(dc, &box, GetSysColorBrush(COLOR_WINDOWTEXT));
  }
  // The tick: a short stroke down and a long one up, two pixels thick.
  COLORREF ink = GetSysColor(COLOR_WINDOWTEXT);
  const int x0 = 2 * kCheckSize + 5, y0 = 7;
  for (int d = 0; d < 3; ++d)
    for (int w = 0; w < 2; ++w) SetPixelV(dc, x0 + d, y0 + d + w, ink);
  for (int d = 0; d < 5; ++d)
    for (int w = 0; w < 2; ++w) SetPixelV(dc, x0 + 2 + d, y0 + 2 - d + w, ink);
  SelectObject(dc, old);
  DeleteDC(dc);
  ImageList_AddMasked(list, strip, kCheckMask);
  DeleteObject(strip);
  return list;
}

bool has_style(const Tree& t, LONG_PTR style) {
  return (GetWindowLongPtrW(t.hwnd_, GWL_STYLE) & style) != 0;
}

}  // namespace

void style_changed(Tree& t, DWORD old_style, DWORD new_style) {
  auto turned_on = [&](DWORD s) { return !(old_style & s) && (new_style & s); };
  auto turned_off = [&](DWORD s) { return (old_style & s) && !(new_style & s); };
  t.check_boxes_ = (new_style & TVS_CHECKBOXES) != 0;
  if (turned_on(TVS_CHECKBOXES) && (!t.check_list_ || t.state_list_ != t.check_list_)) {
    if (HIMAGELIST list = make_check_boxes()) {
      t.check_list_ = list;  // an earlier one went back to whoever replaced it
      SendMessageW(t.hwnd_, TVM_SETIMAGELIST, TVSIL_STATE, reinterpret_cast<LPARAM>(list));
    }
  }
  if (turned_off(TVS_NOTOOLTIPS) && !t.tooltip_) create_tooltip(t);
  if (turned_on(TVS_NOTOOLTIPS) && t.tooltip_ && t.own_tooltip_) {
    HWND tip = t.tooltip_;
    t.tooltip_ = nullptr;
    t.own_tooltip_ = false;
    if (IsWindow(tip)) DestroyWindow(tip);
  }
}

bool toggle_check(Tree& t, Index i) {
  if (i == kNone || !has_style(t, TVS_CHECKBOXES)) return false;
  const int count = t.state_list_ ? ImageList_GetImageCount(t.state_list_) : 0;
  const int old_index = static_cast<int>((t.items_[i].state_ & TVIS_STATEIMAGEMASK) >> 12);
  if (old_index == 0 || count < 2) return false;
  const int new_index = old_index + 1 < count ? old_index + 1 : 1;
  HTREEITEM handle = to_handle(t, i);
  NMTVSTATEIMAGECHANGING nm{};
  nm.hti = handle;
  nm.iOldStateImageIndex = old_index;
  nm.iNewStateImageIndex = new_index;
  notify(t, NM_TVSTATEIMAGECHANGING, &nm);
  if (t.dead_ || from_handle(t, handle) != i) return false;
  Item& it = t.items_[i];
  it.state_ = (it.state_ & ~static_cast<UINT>(TVIS_STATEIMAGEMASK)) | INDEXTOSTATEIMAGEMASK(new_index);
  invalidate_item(t, i);
  return true;
}

// ------------------------------------------------------------ single expansion
void single_expand(Tree& t, Index old_caret, Index new_caret) {
  if (new_caret == kNone || !has_style(t, TVS_SINGLEEXPAND)) return;
  HTREEITEM handle = to_handle(t, new_caret);
  if (notify_tv(t, TVN_SINGLEEXPAND, TVC_UNKNOWN, old_caret, new_caret) & TVNRE_PREVENTAUTOEXPAND) return;
  if (t.dead_ || from_handle(t, handle) != new_caret) return;
  // The branch the old selection was in closes where it parts from the new one's, unless Ctrl is held.
  if (old_caret != kNone && old_caret != new_caret && t.items_[old_caret].depth_ >= 0 &&
      !(GetKeyState(VK_CONTROL) & 0x8000)) {
    auto is_ancestor_or_self = [&](Index a, Index of) {
      for (Index p = of; p != kNone && p != kRoot; p = t.items_[p].parent_)
        if (p == a) return true;
      return false;
    };
    Index branch = kNone;
    for (Index p = old_caret; p != kNone && p != kRoot; p = t.items_[p].parent_)
      if (!is_ancestor_or_self(p, new_caret)) branch = p;
    if (branch != kNone && is_expanded(t, branch)) expand(t, branch, TVE_COLLAPSE, true);
    if (t.dead_ || from_handle(t, handle) != new_caret) return;
  }
  if (!is_expanded(t, new_caret)) expand(t, new_caret, TVE_EXPAND, true);
}

}  // namespace standin::controls::tree
