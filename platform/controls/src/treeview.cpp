// The tree-view control (class SysTreeView32): the item store, the item
// messages (insert, delete, get, set, relations, sort), selection and
// expansion with their notifications, and the window procedure. Layout,
// painting and scrolling are in treeview_view.cpp; mouse, keyboard, label
// editing and the tooltip in treeview_input.cpp.
#include <cstring>
#include <algorithm>
#include <cstring>
#include <cwctype>

#include "controls_internal.h"
#include "standin_win.h"
#include "treeview_internal.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace standin::controls::tree {

static_assert(sizeof(HTREEITEM) >= 8, "item handles carry a slot and a generation");

namespace {
// The tree last looked up on this thread. A tree's messages run on the thread that owns its window,
// which is also where the window ends, so the entry cannot outlive its tree.
thread_local HWND t_last_hwnd = nullptr;
thread_local Tree* t_last_tree = nullptr;

void forget_tree(HWND hwnd) {
  if (t_last_hwnd == hwnd) {
    t_last_hwnd = nullptr;
    t_last_tree = nullptr;
  }
}
}  // namespace

Tree* tree_of(HWND hwnd) {
  if (hwnd != nullptr && hwnd == t_last_hwnd) return t_last_tree;
  Tree* t = reinterpret_cast<Tree*>(GetWindowLongPtrW(hwnd, 0));
  if (t != nullptr) {
    t_last_hwnd = hwnd;
    t_last_tree = t;
  }
  return t;
}

// ------------------------------------------------------------ handles
namespace {

bool is_special(HTREEITEM h) {
  return h == TVI_ROOT || h == TVI_FIRST || h == TVI_LAST || h == TVI_SORT;
}

int compare_text(std::wstring_view a, std::wstring_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t k = 0; k < n; ++k) {
    wint_t x = std::towlower(a[k]), y = std::towlower(b[k]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// Is `i` shown in the visible order whenever its parent's children are?
bool parent_shows_children(const Tree& t, Index parent) {
  for (Index p = parent; p != kRoot; p = t.items_[p].parent_)
    if (!(t.items_[p].state_ & TVIS_EXPANDED)) return false;
  return true;
}

}  // namespace

bool is_expanded(const Tree& t, Index i) {
  return i == kRoot || (t.items_[i].state_ & TVIS_EXPANDED);
}

// ------------------------------------------------------------ notifications
LRESULT notify(Tree& t, UINT code, void* nm) {
  auto* hdr = static_cast<NMHDR*>(nm);
  hdr->hwndFrom = t.hwnd_;
  hdr->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(t.hwnd_));
  hdr->code = code;
  HWND to = t.notify_ ? t.notify_ : GetParent(t.hwnd_);
  if (!to || !IsWindow(to)) return 0;
  return SendMessageW(to, WM_NOTIFY, hdr->idFrom, reinterpret_cast<LPARAM>(nm));
}

LRESULT notify_simple(Tree& t, UINT code) {
  NMHDR hdr{};
  return notify(t, code, &hdr);
}

namespace {
// Fills the fields `mask` names, as the item keeps them (callback values unresolved).
void describe(const Tree& t, Index i, UINT mask, TVITEMW& out) {
  out = TVITEMW{};
  if (i == kNone || i == kRoot) return;
  const Item& it = t.items_[i];
  out.mask = mask;
  out.hItem = to_handle(t, i);
  if (mask & TVIF_STATE) {
    out.state = it.state_;
    out.stateMask = 0xFFFF;
  }
  if (mask & TVIF_IMAGE) out.iImage = it.image_;
  if (mask & TVIF_SELECTEDIMAGE) out.iSelectedImage = it.selected_image_;
  if (mask & TVIF_PARAM) out.lParam = it.param_;
}

// The fields each notification carries: a deleted item only names itself and its data; an
// expanding one also shows its images.
UINT described_fields(UINT code) {
  switch (code) {
    case TVN_DELETEITEMW:
      return TVIF_HANDLE | TVIF_PARAM;
    case TVN_ITEMEXPANDINGW:
    case TVN_ITEMEXPANDEDW:
      return TVIF_HANDLE | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE | TVIF_PARAM;
    default:
      return TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
  }
}
}  // namespace

LRESULT notify_tv(Tree& t, UINT code, UINT action, Index old_item, Index new_item, POINT pt) {
  NMTREEVIEWW nm{};
  nm.action = action;
  describe(t, old_item, described_fields(code), nm.itemOld);
  describe(t, new_item, described_fields(code), nm.itemNew);
  nm.ptDrag = pt;
  return notify(t, code, &nm);
}

// The fields of an item as the parent answers for its callback ones.
// `need` names the TVIF_ fields wanted; the state the parent returns is the
// one the row is drawn with.
Display display_of(Tree& t, Index i, UINT need) {
  Item& it = t.items_[i];
  Display d;
  if (need & TVIF_TEXT) d.text = LabelText(it.text_).view();  // a copy only for whoever reads the text
  d.image = it.image_;
  d.selected_image = it.selected_image_;
  d.children = it.children_;
  d.state = it.state_;
  UINT ask = 0;
  if ((need & TVIF_TEXT) && it.text_.is_callback()) ask |= TVIF_TEXT;
  if ((need & TVIF_IMAGE) && it.image_ == I_IMAGECALLBACK) ask |= TVIF_IMAGE;
  if ((need & TVIF_SELECTEDIMAGE) && it.selected_image_ == I_IMAGECALLBACK) ask |= TVIF_SELECTEDIMAGE;
  if ((need & TVIF_CHILDREN) && it.children_ == I_CHILDRENCALLBACK) ask |= TVIF_CHILDREN;
  if (!ask) return d;
  wchar_t buffer[260] = {0};
  NMTVDISPINFOW nm{};
  nm.item.mask = ask;
  nm.item.hItem = to_handle(t, i);
  nm.item.state = it.state_;
  nm.item.stateMask = 0xFFFF;
  nm.item.lParam = it.param_;
  nm.item.pszText = buffer;
  nm.item.cchTextMax = 260;
  nm.item.iImage = it.image_;
  nm.item.iSelectedImage = it.selected_image_;
  nm.item.cChildren = it.children_;
  HTREEITEM handle = nm.item.hItem;
  notify(t, TVN_GETDISPINFOW, &nm);
  if (t.dead_) return d;
  d.state = nm.item.state;
  if (ask & TVIF_TEXT) d.text = nm.item.pszText ? nm.item.pszText : L"";
  if (ask & TVIF_IMAGE) d.image = nm.item.iImage;
  if (ask & TVIF_SELECTEDIMAGE) d.selected_image = nm.item.iSelectedImage;
  if (ask & TVIF_CHILDREN) d.children = nm.item.cChildren;
  // With TVIF_DI_SETITEM the parent asks the control to keep the answers.
  Index again = from_handle(t, handle);
  if ((nm.item.mask & TVIF_DI_SETITEM) && again == i) {
    Item& kept = t.items_[i];
    if (ask & TVIF_TEXT) {
      kept.text_.assign(d.text);
      kept.text_width_ = -1;
    }
    if (ask & TVIF_IMAGE) kept.image_ = d.image;
    if (ask & TVIF_SELECTEDIMAGE) kept.selected_image_ = d.selected_image;
    if (ask & TVIF_CHILDREN) kept.children_ = d.children;
  }
  return d;
}

bool has_children(Tree& t, Index i) {
  if (i == kRoot) return t.items_[kRoot].first_child_ != kNone;
  Item& it = t.items_[i];
  if (it.first_child_ != kNone) return true;
  if (it.children_ == I_CHILDRENCALLBACK) return display_of(t, i, TVIF_CHILDREN).children != 0;
  return it.children_ > 0;
}

Label& Label::operator=(const Label& other) {
  if (this != &other) {
    wchar_t buffer[kNarrow];
    assign(std::wstring_view(other.read(buffer), other.size_));
    callback_ = other.callback_;
  }
  return *this;
}

void Label::assign(std::wstring_view text) {
  const auto size = static_cast<uint32_t>(text.size());
  // Packed in one pass before a heap block that may hold `text` is released: one byte a character
  // while every character fits, two bytes once one does not.
  union {
    unsigned char bytes[kNarrow];
    char16_t wide16[kWide16];
  } packed;
  uint8_t form = kOnHeap;
  if (size <= kNarrow) {
    wchar_t widest = 0;
    for (uint32_t k = 0; k < size; ++k) {
      widest |= text[k];
      packed.bytes[k] = static_cast<unsigned char>(text[k]);
    }
    if (static_cast<uint32_t>(widest) <= 0xFF) {
      form = kInNarrow;
    } else if (size <= kWide16 && static_cast<uint32_t>(widest) <= 0xFFFF) {
      for (uint32_t k = 0; k < size; ++k) packed.wide16[k] = static_cast<char16_t>(text[k]);
      form = kInWide16;
    }
  }
  if (form != kOnHeap) {
    release();
    std::memcpy(bytes_, packed.bytes, form == kInNarrow ? size : size * sizeof(char16_t));
  } else {
    auto* block = new wchar_t[size + 1];
    std::copy(text.begin(), text.end(), block);
    block[size] = 0;
    release();
    heap_ = block;
  }
  form_ = form;
  size_ = size;
  callback_ = false;
}

namespace {
#if defined(__SSE2__)
static_assert(sizeof(wchar_t) == 4);
// Widens the bytes of one 16-byte block into up to 16 characters at out, four at a time, stopping
// before the first group of four that would pass `count`; returns how many were written.
inline uint32_t widen_groups(__m128i block, wchar_t* out, uint32_t count) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i halves[2] = {_mm_unpacklo_epi8(block, zero), _mm_unpackhi_epi8(block, zero)};
  uint32_t done = 0;
  for (const __m128i& half : halves) {
    if (done + 4 > count) return done;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + done), _mm_unpacklo_epi16(half, zero));
    done += 4;
    if (done + 4 > count) return done;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + done), _mm_unpackhi_epi16(half, zero));
    done += 4;
  }
  return done;
}
#endif
}  // namespace

const wchar_t* Label::read(wchar_t* out) const {
  switch (form_) {
    case kOnHeap:
      return heap_;
    case kInWide16:
      std::copy(wide16_, wide16_ + size_, out);
      return out;
    default: {
      // Every name the control shows is read here, for each paint and each query of its text.
      uint32_t done = 0;
#if defined(__SSE2__)
      static_assert(kNarrow == 24 && sizeof(Label) >= 32);
      done = widen_groups(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes_)), out, size_);
      if (done == 16) {
        // The last eight bytes are the upper half of the block that starts eight bytes in.
        const __m128i upper =
            _mm_srli_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes_ + 8)), 8);
        done += widen_groups(upper, out + 16, size_ - 16);
      }
#endif
      for (; done < size_; ++done) out[done] = bytes_[done];
      return out;
    }
  }
}

// ------------------------------------------------------------ insertion
namespace {

Index allocate(Tree& t) {
  if (t.free_ != kNone) {
    const Index i = t.free_;
    t.free_ = t.items_[i].next_;
    return i;
  }
  return t.items_.add();
}

void link_after(Tree& t, Index parent, Index after, Index i) {
  Item& p = t.items_[parent];
  Item& it = t.items_[i];
  it.parent_ = parent;
  if (after == kNone) {  // first
    it.prev_ = kNone;
    it.next_ = p.first_child_;
    if (p.first_child_ != kNone) t.items_[p.first_child_].prev_ = i;
    p.first_child_ = i;
    if (p.last_child_ == kNone) p.last_child_ = i;
  } else {
    it.prev_ = after;
    it.next_ = t.items_[after].next_;
    if (it.next_ != kNone)
      t.items_[it.next_].prev_ = i;
    else
      p.last_child_ = i;
    t.items_[after].next_ = i;
  }
}

void unlink(Tree& t, Index i) {
  Item& it = t.items_[i];
  Item& p = t.items_[it.parent_];
  if (it.prev_ != kNone)
    t.items_[it.prev_].next_ = it.next_;
  else
    p.first_child_ = it.next_;
  if (it.next_ != kNone)
    t.items_[it.next_].prev_ = it.prev_;
  else
    p.last_child_ = it.prev_;
  it.next_ = it.prev_ = kNone;
}

void apply_fields(Tree& t, Index i, const TVITEMW& src) {
  Item& it = t.items_[i];
  if (src.mask & TVIF_TEXT) {
    if (src.pszText == LPSTR_TEXTCALLBACKW || src.pszText == nullptr) {  // no text given: the parent's
      it.text_.set_callback();
    } else {
      it.text_.assign(src.pszText ? std::wstring_view(src.pszText) : std::wstring_view());
    }
    it.text_width_ = -1;
  }
  if (src.mask & TVIF_IMAGE) it.image_ = src.iImage;
  if (src.mask & TVIF_SELECTEDIMAGE) it.selected_image_ = src.iSelectedImage;
  if (src.mask & TVIF_PARAM) it.param_ = src.lParam;
  if (src.mask & TVIF_CHILDREN) it.children_ = src.cChildren;
  if (src.mask & TVIF_STATE) {
    // Selection and drop highlight follow the control's own pointers.
    UINT mask = src.stateMask & ~static_cast<UINT>(TVIS_SELECTED | TVIS_DROPHILITED);
    it.state_ = (it.state_ & ~mask) | (src.state & mask);
  }
}

LRESULT insert_item(Tree& t, const TVINSERTSTRUCTW* is) {
  if (!is) return 0;
  Index parent = kRoot;
  if (is->hParent && is->hParent != TVI_ROOT) {
    parent = from_handle(t, is->hParent);
    if (parent == kNone) return 0;
  }
  Index i = allocate(t);
  Item& it = t.items_[i];
  uint32_t gen = it.generation_;
  it = Item{};
  it.generation_ = gen;
  it.depth_ = parent == kRoot ? 0 : t.items_[parent].depth_ + 1;
  apply_fields(t, i, is->item);
  // With check boxes an item starts unchecked unless it brings a state image of its own.
  if (t.check_boxes_ && !(t.items_[i].state_ & TVIS_STATEIMAGEMASK))
    t.items_[i].state_ |= INDEXTOSTATEIMAGEMASK(1);

  Index after = t.items_[parent].last_child_;
  HTREEITEM where = is->hInsertAfter;
  if (where == TVI_FIRST) {
    after = kNone;
  } else if (where == TVI_SORT) {
    after = kNone;
    if (!t.items_[i].text_.is_callback()) {
      // Goes after every sibling that does not sort after it.
      for (Index s = t.items_[parent].first_child_; s != kNone; s = t.items_[s].next_) {
        if (!t.items_[s].text_.is_callback() &&
            compare_text(LabelText(t.items_[s].text_).view(), LabelText(t.items_[i].text_).view()) > 0)
          break;
        after = s;
      }
    } else {
      after = t.items_[parent].last_child_;
    }
  } else if (where && where != TVI_LAST && !is_special(where)) {
    Index a = from_handle(t, where);
    if (a != kNone && t.items_[a].parent_ == parent) after = a;
  }
  link_after(t, parent, after, i);
  ++t.count_;
  ++t.shape_edits_;
  if (parent_shows_children(t, parent)) {
    order_changed_at(t, stale_row(t, t.items_[i].prev_ != kNone ? t.items_[i].prev_ : parent));
    rows_added(t, 1);
    update_scroll_bars(t);
  } else if (parent != kRoot && t.items_[parent].first_child_ == i)
    invalidate_item(t, parent);  // its button appears
  return reinterpret_cast<LRESULT>(to_handle(t, i));
}

// ------------------------------------------------------------ deletion
bool within(const Tree& t, Index i, Index ancestor) {
  for (Index p = i; p != kNone && p != kRoot; p = t.items_[p].parent_)
    if (p == ancestor) return true;
  return false;
}

// Sends TVN_DELETEITEMW for every item of the subtree, children first, and
// frees them; returns false when the window went away meanwhile. The parent
// may delete or insert items from inside a notification: each item is told
// once, an item that a nested deletion freed is not touched again, and
// children inserted meanwhile go before their parent.
bool delete_subtree(Tree& t, Index top) {
  const uint32_t top_generation = t.items_[top].generation_;
  auto alive = [&t](Index i, uint32_t generation) {
    return t.items_[i].depth_ >= 0 && t.items_[i].generation_ == generation;
  };
  auto deepest_first = [&t](Index i) {
    while (t.items_[i].first_child_ != kNone) i = t.items_[i].first_child_;
    return i;
  };
  Index i = deepest_first(top);
  for (;;) {
    if (!t.items_[i].delete_notified_) {
      const uint32_t generation = t.items_[i].generation_;
      t.items_[i].delete_notified_ = true;
      notify_tv(t, TVN_DELETEITEMW, 0, i, kNone);
      if (t.dead_) return false;
      if (!alive(i, generation)) {
        // A nested deletion took it (and maybe more): go on with what is left.
        if (!alive(top, top_generation)) return true;
        i = deepest_first(top);
        continue;
      }
      if (t.items_[i].first_child_ != kNone) {
        i = deepest_first(i);
        continue;
      }
    }
    // The next one is found only now, from the tree as the notification left it.
    const bool last = i == top;
    Index next = kNone;
    if (!last) next = t.items_[i].next_ != kNone ? deepest_first(t.items_[i].next_) : t.items_[i].parent_;
    // The slot is freed only now, so the handle held during the notification
    // stays valid there; the generation makes any later use of it fail.
    unlink(t, i);
    Item& it = t.items_[i];
    it.depth_ = -1;
    it.generation_ = (it.generation_ % 0x7FFFFFF0u) + 1;
    it.text_.clear();
    it.first_child_ = it.last_child_ = kNone;
    it.next_ = t.free_;
    t.free_ = i;
    --t.count_;
    if (last) return true;
    i = next;
  }
}

LRESULT delete_item(Tree& t, HTREEITEM h) {
  bool all = !h || h == TVI_ROOT;
  Index i = all ? kRoot : from_handle(t, h);
  if (i == kNone) return FALSE;
  if (t.edit_ != nullptr && (all || within(t, t.edit_item_, i))) end_edit(t, true);
  if (t.dead_) return FALSE;
  // A selection inside the removed subtree moves to a neighbour first.
  if (!all && t.caret_ != kNone && within(t, t.caret_, i)) {
    const Item& it = t.items_[i];
    Index to = it.next_ != kNone ? it.next_ : (it.prev_ != kNone ? it.prev_ : it.parent_);
    if (to == kRoot) to = kNone;
    select(t, to, TVC_UNKNOWN);
    if (t.dead_) return FALSE;
    if (from_handle(t, h) != i) return TRUE;            // the parent deleted it while told of the selection
    if (t.caret_ != kNone && within(t, t.caret_, i)) {  // vetoed: drop it silently
      t.items_[t.caret_].state_ &= ~static_cast<UINT>(TVIS_SELECTED);
      t.caret_ = kNone;
    }
  }
  bool visible = all || parent_shows_children(t, t.items_[i].parent_);
  Index parent = all ? kRoot : t.items_[i].parent_;
  // The previous sibling's lines (or the parent's button) change with the rows that move up.
  const int from = all ? 0 : stale_row(t, t.items_[i].prev_ != kNone ? t.items_[i].prev_ : parent);
  const uint32_t parent_generation = t.items_[parent].generation_;
  // The rows that go; a notification that changes the tree meanwhile leaves the count to be computed.
  const int rows_gone = !visible || !t.shown_known_ ? 0
                        : all                       ? t.shown_rows_
                                                    : 1 + (is_expanded(t, i) ? rows_under(t, i) : 0);
  const uint32_t edits = ++t.shape_edits_;
  if (all) {
    while (t.items_[kRoot].first_child_ != kNone)
      if (!delete_subtree(t, t.items_[kRoot].first_child_)) return FALSE;
  } else if (!delete_subtree(t, i)) {
    return FALSE;
  }
  if (edits != t.shape_edits_)
    t.shown_known_ = false;
  else
    rows_added(t, -rows_gone);
  auto gone = [&](Index& x) {
    if (x != kNone && (x >= t.items_.size() || t.items_[x].depth_ < 0)) x = kNone;
  };
  gone(t.caret_);
  gone(t.drop_);
  gone(t.insert_mark_);
  gone(t.pressed_);
  gone(t.hover_);
  if (all) {
    t.top_row_ = 0;
    t.scroll_x_ = 0;
    t.max_width_ = 0;
  }
  if (visible && all)
    invalidate_order(t);
  else if (visible)
    order_changed_at(t, from);
  if (visible) update_scroll_bars(t);
  // The parent too may have gone in a notification.
  if (parent != kRoot && t.items_[parent].depth_ >= 0 && t.items_[parent].generation_ == parent_generation &&
      t.items_[parent].first_child_ == kNone) {
    t.items_[parent].state_ &= ~static_cast<UINT>(TVIS_EXPANDED);
    invalidate_item(t, parent);
  }
  return TRUE;
}

// ------------------------------------------------------------ get / set
LRESULT get_item(Tree& t, TVITEMW* out) {
  if (!out) return FALSE;
  Index i = from_handle(t, out->hItem);
  if (i == kNone) return FALSE;
  Item& it = t.items_[i];
  UINT need = out->mask & (TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN);
  // A text the control keeps is copied straight from the item; only a callback text goes
  // through the parent's answer.
  const bool own_text = (need & TVIF_TEXT) && !it.text_.is_callback();
  Display d = display_of(t, i, own_text ? need & ~TVIF_TEXT : need);
  if (t.dead_ || from_handle(t, out->hItem) != i) return FALSE;
  if ((out->mask & TVIF_TEXT) && out->pszText && out->cchTextMax > 0) {
    const LabelText kept(t.items_[i].text_);
    const std::wstring_view text = own_text ? kept.view() : std::wstring_view(d.text);
    size_t n = std::min<size_t>(text.size(), static_cast<size_t>(out->cchTextMax - 1));
    std::copy(text.begin(), text.begin() + static_cast<ptrdiff_t>(n), out->pszText);
    out->pszText[n] = 0;
  }
  if (out->mask & TVIF_IMAGE) out->iImage = d.image;
  if (out->mask & TVIF_SELECTEDIMAGE) out->iSelectedImage = d.selected_image;
  // An item with child items reports them whatever was set explicitly, as the control sets the
  // flag itself when children are inserted.
  if (out->mask & TVIF_CHILDREN)
    out->cChildren = (d.children == I_CHILDRENCALLBACK || it.first_child_ != kNone) ? 1 : d.children;
  if (out->mask & TVIF_PARAM) out->lParam = it.param_;
  // The whole state, whatever stateMask names, as the parent answered it when it was asked.
  if (out->mask & TVIF_STATE) out->state = d.state;
  return TRUE;
}

LRESULT set_item(Tree& t, const TVITEMW* in) {
  if (!in) return FALSE;
  Index i = from_handle(t, in->hItem);
  if (i == kNone) return FALSE;
  UINT was = t.items_[i].state_;
  bool had_children = t.items_[i].first_child_ != kNone || t.items_[i].children_ != 0;
  apply_fields(t, i, *in);
  const Item& it = t.items_[i];
  if ((was ^ it.state_) & TVIS_EXPANDED) invalidate_order(t);
  if ((in->mask & TVIF_TEXT) && parent_shows_children(t, it.parent_)) {
    int w = text_width(t, i, it.text_.is_callback() ? std::wstring_view() : LabelText(it.text_).view());
    (void)w;
  }
  if (had_children != (it.first_child_ != kNone || it.children_ != 0)) invalidate_order(t);
  invalidate_item(t, i);
  return TRUE;
}

LRESULT next_item(Tree& t, UINT code, HTREEITEM h) {
  Index i = (h && h != TVI_ROOT) ? from_handle(t, h) : kNone;
  Index r = kNone;
  switch (code) {
    case TVGN_ROOT:
      r = t.items_[kRoot].first_child_;
      break;
    case TVGN_CARET:
      r = t.caret_;
      break;
    case TVGN_DROPHILITE:
      r = t.drop_;
      break;
    case TVGN_FIRSTVISIBLE:
      ensure_rows(t, t.top_row_ + 1);
      r = item_at_row(t, t.top_row_);
      break;
    case TVGN_LASTVISIBLE:
      ensure_order(t);
      if (!t.rows_.empty()) r = t.rows_.back();
      break;
    case TVGN_CHILD:
      if (!h || h == TVI_ROOT)
        r = t.items_[kRoot].first_child_;
      else if (i != kNone)
        r = t.items_[i].first_child_;
      break;
    case TVGN_NEXT:
      if (i != kNone) r = t.items_[i].next_;
      break;
    case TVGN_PREVIOUS:
      if (i != kNone) r = t.items_[i].prev_;
      break;
    case TVGN_PARENT:
      if (i != kNone) r = t.items_[i].parent_;
      break;
    case TVGN_NEXTVISIBLE:
    case TVGN_PREVIOUSVISIBLE: {
      if (i == kNone) break;
      int row = row_of(t, i);
      if (row < 0) break;
      r = item_at_row(t, row + (code == TVGN_NEXTVISIBLE ? 1 : -1));
      break;
    }
    default:
      break;
  }
  if (r == kRoot) r = kNone;
  return reinterpret_cast<LRESULT>(to_handle(t, r));
}

// Sorting relinks the sibling list in the new order; stable, so equal
// keys keep their order.
template <typename Less>
void sort_children(Tree& t, Index parent, bool recurse, Less less) {
  std::vector<Index> kids;
  for (Index c = t.items_[parent].first_child_; c != kNone; c = t.items_[c].next_) kids.push_back(c);
  std::stable_sort(kids.begin(), kids.end(), less);
  t.items_[parent].first_child_ = t.items_[parent].last_child_ = kNone;
  for (Index c : kids) link_after(t, parent, t.items_[parent].last_child_, c);
  if (recurse)
    for (Index c : kids) sort_children(t, c, true, less);
}

LRESULT sort(Tree& t, HTREEITEM h, bool recurse, const TVSORTCB* cb) {
  Index parent = (!h || h == TVI_ROOT) ? kRoot : from_handle(t, h);
  if (parent == kNone) return FALSE;
  if (t.items_[parent].first_child_ == kNone) return FALSE;  // nothing to sort
  // Recursion reaches every level below an item, but from the root it sorts the top level only.
  if (parent == kRoot) recurse = false;
  if (cb) {
    PFNTVCOMPARE fn = cb->lpfnCompare;
    if (!fn) return FALSE;
    LPARAM data = cb->lParam;
    sort_children(t, parent, recurse,
                  [&](Index a, Index b) { return fn(t.items_[a].param_, t.items_[b].param_, data) < 0; });
  } else {
    sort_children(t, parent, recurse, [&](Index a, Index b) {
      return compare_text(display_of(t, a, TVIF_TEXT).text, display_of(t, b, TVIF_TEXT).text) < 0;
    });
  }
  invalidate_order(t);
  return TRUE;
}

}  // namespace

// ------------------------------------------------------------ selection
bool select(Tree& t, Index i, UINT action) {
  if (i == t.caret_) {
    if (i != kNone) ensure_visible(t, i);
    return true;
  }
  HTREEITEM wanted = to_handle(t, i);
  if (notify_tv(t, TVN_SELCHANGINGW, action, t.caret_, i) != 0) return false;
  if (t.dead_) return false;
  i = wanted ? from_handle(t, wanted) : kNone;
  if (wanted && i == kNone) return false;
  Index old = t.caret_;
  if (old != kNone) {
    t.items_[old].state_ &= ~static_cast<UINT>(TVIS_SELECTED);
    invalidate_item(t, old);
  }
  t.caret_ = i;
  if (i != kNone) {
    t.items_[i].state_ |= TVIS_SELECTED;
    ensure_visible(t, i);
    invalidate_item(t, i);
  }
  notify_tv(t, TVN_SELCHANGEDW, action, old, i);
  return true;
}

// ------------------------------------------------------------ expansion
bool expand(Tree& t, Index i, UINT code, bool user) {
  if (i == kNone || i == kRoot) return false;
  UINT op = code & 3;
  bool open = (t.items_[i].state_ & TVIS_EXPANDED) != 0;
  if (op == TVE_TOGGLE) op = open ? TVE_COLLAPSE : TVE_EXPAND;
  if (op != TVE_EXPAND && op != TVE_COLLAPSE) return false;
  if (!has_children(t, i) || t.dead_) return false;
  HTREEITEM handle = to_handle(t, i);
  if (op == TVE_COLLAPSE && !open) {
    // The user's collapse of a closed item is still announced, though nothing changes.
    if (user) notify_tv(t, TVN_ITEMEXPANDINGW, op, kNone, i);
    if (t.dead_ || from_handle(t, handle) != i) return false;
    if (code & TVE_COLLAPSERESET) t.items_[i].state_ &= ~static_cast<UINT>(TVIS_EXPANDEDONCE);
    return false;
  }
  // The user's expansion of an open item notifies both ways again; a program's does nothing.
  if (op == TVE_EXPAND && open && !user) return true;
  // A programmatic expansion notifies only until the item has been opened
  // once; the user's always does.
  bool tell = user || !(t.items_[i].state_ & TVIS_EXPANDEDONCE);
  if (tell) {
    if (notify_tv(t, TVN_ITEMEXPANDINGW, op, kNone, i) != 0) return false;
    if (t.dead_ || from_handle(t, handle) != i) return false;
  }
  Item& it = t.items_[i];
  const bool was_open = (it.state_ & TVIS_EXPANDED) != 0;
  if (op == TVE_EXPAND) {
    it.state_ |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
    if (code & TVE_EXPANDPARTIAL) it.state_ |= TVIS_EXPANDPARTIAL;
  } else {
    it.state_ &= ~static_cast<UINT>(TVIS_EXPANDED | TVIS_EXPANDPARTIAL);
  }
  ++t.shape_edits_;
  if (parent_shows_children(t, it.parent_)) {
    order_changed_at(t, stale_row(t, i));
    if (was_open != (op == TVE_EXPAND) && t.shown_known_)
      rows_added(t, op == TVE_EXPAND ? rows_under(t, i) : -rows_under(t, i));
  }
  invalidate_item(t, i);
  if (tell) {
    notify_tv(t, TVN_ITEMEXPANDEDW, op, kNone, i);
    if (t.dead_ || from_handle(t, handle) != i) return true;
  }
  if (op == TVE_COLLAPSE) {
    // A selection that disappears inside the collapsed item moves to it.
    if (t.caret_ != kNone && t.caret_ != i && within(t, t.caret_, i)) select(t, i, TVC_UNKNOWN);
    if (t.dead_) return true;
    if (code & TVE_COLLAPSERESET) {
      while (t.items_[i].first_child_ != kNone) {
        if (!delete_subtree(t, t.items_[i].first_child_)) return true;
      }
      t.items_[i].state_ &= ~static_cast<UINT>(TVIS_EXPANDEDONCE);
      invalidate_order(t);
    }
    // The rows below may now lie past the end (with redraw off, the order is clamped when computed).
    if (t.redraw_) {
      int max_top = std::max(0, visible_rows(t) - full_rows(t));
      if (t.top_row_ > max_top) scroll_to(t, max_top, t.scroll_x_);
    }
  }
  update_scroll_bars(t);
  return true;
}

// Opens every closed ancestor and scrolls the item's row into the window.
// The result is true when the view scrolled and nothing was expanded.
bool ensure_visible(Tree& t, Index i) {
  if (i == kNone || i == kRoot) return false;
  HTREEITEM handle = to_handle(t, i);
  bool expanded = false;
  std::vector<Index> closed;
  for (Index p = t.items_[i].parent_; p != kRoot; p = t.items_[p].parent_)
    if (!(t.items_[p].state_ & TVIS_EXPANDED)) closed.push_back(p);
  for (auto k = closed.rbegin(); k != closed.rend(); ++k) {
    expand(t, *k, TVE_EXPAND, false);
    if (t.dead_ || from_handle(t, handle) != i) return false;
    expanded = true;
  }
  int row = row_of(t, i);
  if (row < 0) return false;
  int full = std::max(1, full_rows(t));
  int top = t.top_row_;
  if (row < top)
    top = row;
  else if (row >= top + full)
    top = row - full + 1;
  bool scrolled = top != t.top_row_;
  if (scrolled) scroll_to(t, top, t.scroll_x_);
  return scrolled && !expanded;
}

namespace {

LRESULT select_item(Tree& t, UINT code, HTREEITEM h) {
  Index i = h ? from_handle(t, h) : kNone;
  if (h && i == kNone) return FALSE;
  switch (code & ~static_cast<UINT>(TVSI_NOSINGLEEXPAND)) {
    case TVGN_CARET: {
      const Index old = t.caret_;
      if (!select(t, i, TVC_UNKNOWN)) return FALSE;
      if (!t.dead_ && !(code & TVSI_NOSINGLEEXPAND) && t.caret_ == i) single_expand(t, old, i);
      return TRUE;
    }
    case TVGN_DROPHILITE: {
      if (i == t.drop_) return TRUE;
      // The selection shows as selected only while no other item is highlighted for a drop.
      auto caret_shown = [&t] { return t.drop_ == kNone || t.drop_ == t.caret_; };
      const bool caret_was_shown = caret_shown();
      if (t.drop_ != kNone) {
        t.items_[t.drop_].state_ &= ~static_cast<UINT>(TVIS_DROPHILITED);
        invalidate_item(t, t.drop_);
      }
      t.drop_ = i;
      if (i != kNone) {
        t.items_[i].state_ |= TVIS_DROPHILITED;
        invalidate_item(t, i);
      }
      if (t.caret_ != kNone && caret_shown() != caret_was_shown) invalidate_item(t, t.caret_);
      return TRUE;
    }
    case TVGN_FIRSTVISIBLE: {
      if (i == kNone) return FALSE;
      ensure_visible(t, i);
      if (t.dead_) return FALSE;
      int row = row_of(t, i);
      if (row < 0) return FALSE;
      ensure_order(t);
      int max_top = std::max(0, static_cast<int>(t.rows_.size()) - full_rows(t));
      scroll_to(t, std::min(row, max_top), t.scroll_x_);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

LRESULT set_image_list(Tree& t, WPARAM which, HIMAGELIST list) {
  HIMAGELIST old;
  if (which == TVSIL_NORMAL) {
    old = t.normal_list_;
    t.normal_list_ = list;
  } else if (which == TVSIL_STATE) {
    old = t.state_list_;
    t.state_list_ = list;
  } else {
    return 0;
  }
  t.items_.each([](Item& it) { it.text_width_ = -1; });
  t.max_width_ = 0;
  invalidate_all(t);
  update_scroll_bars(t);
  return reinterpret_cast<LRESULT>(old);
}

LRESULT set_color(COLORREF& slot, LPARAM lp, Tree& t) {
  COLORREF old = slot;
  slot = static_cast<COLORREF>(lp);
  invalidate_all(t);
  return old == CLR_DEFAULT ? static_cast<LRESULT>(-1) : static_cast<LRESULT>(old);
}

LRESULT get_color(COLORREF c) {
  return c == CLR_DEFAULT ? static_cast<LRESULT>(-1) : static_cast<LRESULT>(c);
}

LRESULT dispatch(Tree& t, UINT msg, WPARAM wp, LPARAM lp) {
  HWND hwnd = t.hwnd_;
  if (((msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) || msg == WM_NCMOUSEMOVE) && t.tooltip_ &&
      t.own_tooltip_) {
    relay_to_tooltip(t, msg, wp, lp);
    if (t.dead_) return 0;
  }
  switch (msg) {
    case WM_CREATE: {
      const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lp);
      t.notify_ = cs && cs->hwndParent ? cs->hwndParent : GetParent(hwnd);
      create_tooltip(t);
      style_changed(t, 0, static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)));
      update_scroll_bars(t);
      return 0;
    }
    case WM_DESTROY:
      if (t.edit_) end_edit(t, true);
      delete_item(t, TVI_ROOT);
      if (t.tooltip_ && t.own_tooltip_ && IsWindow(t.tooltip_)) DestroyWindow(t.tooltip_);
      t.tooltip_ = nullptr;
      if (t.check_list_ && t.state_list_ == t.check_list_) ImageList_Destroy(t.check_list_);
      t.check_list_ = nullptr;
      return DefWindowProcW(hwnd, msg, wp, lp);
    case WM_SIZE:
      if (!t.updating_bars_) update_scroll_bars(t);
      invalidate_all(t);
      return 0;
    case WM_SETFONT:
      t.font_ = reinterpret_cast<HFONT>(wp);
      font_changed(t);
      if (LOWORD(lp)) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(font_of(t));
    case WM_SETREDRAW:
      t.redraw_ = wp != 0;
      DefWindowProcW(hwnd, msg, wp, lp);
      if (t.redraw_) {
        update_scroll_bars(t);
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    case WM_ERASEBKGND:
      return 1;  // painting fills the whole area
    case WM_PAINT: {
      if (wp) {  // painting into the caller's context, the update region left as it is
        RECT c;
        GetClientRect(hwnd, &c);
        paint(t, reinterpret_cast<HDC>(wp), c);
        return 0;
      }
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (dc) paint(t, dc, ps.rcPaint);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_PRINTCLIENT: {
      RECT c;
      GetClientRect(hwnd, &c);
      paint(t, reinterpret_cast<HDC>(wp), c);
      return 0;
    }
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
      if (t.caret_ != kNone) invalidate_item(t, t.caret_);
      notify_simple(t, NM_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      if (t.caret_ != kNone) invalidate_item(t, t.caret_);
      notify_simple(t, NM_KILLFOCUS);
      return 0;
    case WM_VSCROLL:
      if (t.edit_) end_edit(t, false);
      return on_vscroll(t, wp);
    case WM_HSCROLL:
      if (t.edit_) end_edit(t, false);
      return on_hscroll(t, wp);
    case WM_MOUSEWHEEL:
      return on_wheel(t, wp);
    case WM_LBUTTONDOWN:
      return on_button_down(t, false, lp);
    case WM_RBUTTONDOWN:
      return on_button_down(t, true, lp);
    case WM_LBUTTONUP:
      return on_button_up(t, false, lp);
    case WM_RBUTTONUP:
      return on_button_up(t, true, lp);
    case WM_LBUTTONDBLCLK:
      return on_double_click(t, lp);
    case WM_MOUSEMOVE:
      return on_mouse_move(t, wp, lp);
    case WM_CAPTURECHANGED:
      t.tracking_ = false;
      t.pressed_ = kNone;
      return 0;
    case WM_KEYDOWN: {
      const LRESULT r = on_key_down(t, wp);
      // F1, which the control has no use for, asks the default procedure for help.
      if (wp == VK_F1 && !t.dead_) return DefWindowProcW(t.hwnd_, msg, wp, lp);
      return r;
    }
    case WM_CHAR:
      return on_char(t, wp);
    case WM_TIMER:
      return on_timer(t, wp);
    case WM_NOTIFY:
      return on_tooltip_notify(t, reinterpret_cast<NMHDR*>(lp));
    case WM_COMMAND:
      return on_command(t, wp, lp);
    case WM_STYLECHANGED:
      if (static_cast<int>(wp) == GWL_STYLE && lp) {
        const auto* ss = reinterpret_cast<const STYLESTRUCT*>(lp);
        style_changed(t, ss->styleOld, ss->styleNew);
      }
      invalidate_order(t);
      invalidate_all(t);
      return 0;

    case TVM_INSERTITEMW:
      return insert_item(t, reinterpret_cast<const TVINSERTSTRUCTW*>(lp));
    case TVM_DELETEITEM:
      return delete_item(t, reinterpret_cast<HTREEITEM>(lp));
    case TVM_EXPAND:
      return expand(t, from_handle(t, reinterpret_cast<HTREEITEM>(lp)), static_cast<UINT>(wp), false) ? TRUE
                                                                                                      : FALSE;
    case TVM_GETITEMRECT: {
      if (!lp) return FALSE;
      auto* r = reinterpret_cast<RECT*>(lp);
      HTREEITEM h;
      std::memcpy(&h, r, sizeof(h));
      Index i = from_handle(t, h);
      if (i == kNone) return FALSE;
      return item_rect(t, i, wp != 0, r) ? TRUE : FALSE;
    }
    case TVM_GETCOUNT:
      return static_cast<LRESULT>(t.count_);
    case TVM_GETINDENT:
      return t.indent_;
    case TVM_SETINDENT: {
      int minimum = 5;
      int cx = 0, cy = 0;
      if (t.normal_list_ && ImageList_GetIconSize(t.normal_list_, &cx, &cy))
        minimum = std::max(minimum, cx / 2);
      t.indent_ = std::max(minimum, static_cast<int>(wp));
      t.max_width_ = 0;
      t.items_.each([](Item& it) { it.text_width_ = -1; });
      invalidate_all(t);
      return TRUE;
    }
    case TVM_GETIMAGELIST:
      return reinterpret_cast<LRESULT>(wp == TVSIL_STATE ? t.state_list_
                                                         : (wp == TVSIL_NORMAL ? t.normal_list_ : nullptr));
    case TVM_SETIMAGELIST:
      return set_image_list(t, wp, reinterpret_cast<HIMAGELIST>(lp));
    case TVM_GETNEXTITEM:
      return next_item(t, static_cast<UINT>(wp), reinterpret_cast<HTREEITEM>(lp));
    case TVM_SELECTITEM:
      return select_item(t, static_cast<UINT>(wp), reinterpret_cast<HTREEITEM>(lp));
    case TVM_GETITEMW:
      return get_item(t, reinterpret_cast<TVITEMW*>(lp));
    case TVM_SETITEMW:
      return set_item(t, reinterpret_cast<const TVITEMW*>(lp));
    case TVM_GETITEMSTATE: {
      Index i = from_handle(t, reinterpret_cast<HTREEITEM>(wp));
      return i == kNone ? 0 : static_cast<LRESULT>(t.items_[i].state_ & static_cast<UINT>(lp));
    }
    case TVM_EDITLABELW:
      return reinterpret_cast<LRESULT>(begin_edit(t, from_handle(t, reinterpret_cast<HTREEITEM>(lp))));
    case TVM_GETEDITCONTROL:
      return reinterpret_cast<LRESULT>(t.edit_);
    case TVM_ENDEDITLABELNOW:
      if (!t.edit_) return FALSE;
      end_edit(t, wp != 0);
      return TRUE;
    case TVM_GETVISIBLECOUNT:
      return full_rows(t);
    case TVM_HITTEST:
      return reinterpret_cast<LRESULT>(hit_test(t, reinterpret_cast<TVHITTESTINFO*>(lp)));
    case TVM_CREATEDRAGIMAGE:
      return reinterpret_cast<LRESULT>(create_drag_image(t, from_handle(t, reinterpret_cast<HTREEITEM>(lp))));
    case TVM_SORTCHILDREN:
      return sort(t, reinterpret_cast<HTREEITEM>(lp), wp != 0, nullptr);
    case TVM_SORTCHILDRENCB: {
      const auto* cb = reinterpret_cast<const TVSORTCB*>(lp);
      if (!cb) return FALSE;
      return sort(t, cb->hParent, wp != 0, cb);
    }
    case TVM_ENSUREVISIBLE:
      return ensure_visible(t, from_handle(t, reinterpret_cast<HTREEITEM>(lp))) ? TRUE : FALSE;
    case TVM_GETISEARCHSTRINGW:
      return isearch_string(t, reinterpret_cast<LPWSTR>(lp));
    case TVM_SETTOOLTIPS: {
      HWND old = t.tooltip_;
      t.tooltip_ = reinterpret_cast<HWND>(wp);
      t.own_tooltip_ = false;
      return reinterpret_cast<LRESULT>(old);
    }
    case TVM_GETTOOLTIPS:
      return reinterpret_cast<LRESULT>(t.tooltip_);
    case TVM_SETINSERTMARK: {
      Index i = lp ? from_handle(t, reinterpret_cast<HTREEITEM>(lp)) : kNone;
      if (lp && i == kNone) return FALSE;
      if (i == t.insert_mark_ && (i == kNone || t.insert_after_ == (wp != 0))) return TRUE;
      invalidate_insert_mark(t);
      t.insert_mark_ = i;
      t.insert_after_ = wp != 0;
      invalidate_insert_mark(t);
      return TRUE;
    }
    case TVM_SETITEMHEIGHT: {
      int old = item_height(t);
      int h = static_cast<int>(static_cast<short>(LOWORD(wp)));
      if (h == -1) {
        t.custom_height_ = -1;
      } else if (h > 0) {
        if (!(GetWindowLongPtrW(hwnd, GWL_STYLE) & TVS_NONEVENHEIGHT)) h &= ~1;
        t.custom_height_ = std::max(1, h);
      }
      invalidate_all(t);
      update_scroll_bars(t);
      return old;
    }
    case TVM_GETITEMHEIGHT:
      return item_height(t);
    case TVM_SETBKCOLOR:
      return set_color(t.bk_color_, lp, t);
    case TVM_SETTEXTCOLOR:
      return set_color(t.text_color_, lp, t);
    case TVM_GETBKCOLOR:
      return get_color(t.bk_color_);
    case TVM_GETTEXTCOLOR:
      return get_color(t.text_color_);
    case TVM_SETLINECOLOR: {
      COLORREF old = t.line_color_;
      t.line_color_ = static_cast<COLORREF>(lp);
      invalidate_all(t);
      return static_cast<LRESULT>(old);
    }
    case TVM_GETLINECOLOR:
      return static_cast<LRESULT>(t.line_color_);
    case TVM_SETINSERTMARKCOLOR: {
      COLORREF old = t.mark_color_;
      t.mark_color_ = static_cast<COLORREF>(lp);
      if (t.insert_mark_ != kNone) invalidate_all(t);
      return static_cast<LRESULT>(old);
    }
    case TVM_GETINSERTMARKCOLOR:
      return static_cast<LRESULT>(t.mark_color_);
    case TVM_SETSCROLLTIME: {
      UINT old = t.scroll_time_;
      t.scroll_time_ = static_cast<UINT>(wp);
      return old;
    }
    case TVM_GETSCROLLTIME:
      return t.scroll_time_;
    case TVM_GETSELECTEDCOUNT:
      return t.caret_ != kNone ? 1 : 0;
    case TVM_SETUNICODEFORMAT: {
      const bool old = t.unicode_;
      t.unicode_ = wp != 0;
      return old ? TRUE : FALSE;
    }
    case TVM_GETUNICODEFORMAT:
      return t.unicode_ ? TRUE : FALSE;
    default:
      return DefWindowProcW(hwnd, msg, wp, lp);
  }
}

// Out of line, so that the queries without text need no room for a label on the stack. A label
// kept inside the item that fits the buffer is widened straight into it.
__attribute__((noinline)) void copy_label(const Item& it, TVITEMW& out) {
  const size_t room = static_cast<size_t>(out.cchTextMax - 1);
  if (it.text_.size() <= room) {
    const wchar_t* text = it.text_.read(out.pszText);
    if (text != out.pszText) std::copy(text, text + it.text_.size(), out.pszText);
    out.pszText[it.text_.size()] = 0;
    return;
  }
  const LabelText label(it.text_);
  const std::wstring_view text = label.view();
  std::copy(text.begin(), text.begin() + static_cast<ptrdiff_t>(room), out.pszText);
  out.pszText[room] = 0;
}

// The queries every walk over the items makes, answered before the full dispatch: they only read
// the item store and send nothing, so nothing can come back into the control while they run.
bool quick_query(Tree& t, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  if (msg == TVM_GETNEXTITEM) {
    const auto h = reinterpret_cast<HTREEITEM>(lp);
    // The two steps of every walk, straight from the item's links.
    if (wp == TVGN_NEXT || (wp == TVGN_CHILD && h != nullptr && h != TVI_ROOT)) {
      const Index i = from_handle(t, h);
      Index r = kNone;
      if (i != kNone) r = wp == TVGN_NEXT ? t.items_[i].next_ : t.items_[i].first_child_;
      result = reinterpret_cast<LRESULT>(to_handle(t, r));
      return true;
    }
    switch (wp) {
      case TVGN_ROOT:
      case TVGN_PREVIOUS:
      case TVGN_PARENT:
      case TVGN_CHILD:
        result = next_item(t, static_cast<UINT>(wp), h);
        return true;
      default:
        return false;
    }
  }
  auto* out = reinterpret_cast<TVITEMW*>(lp);
  if (out == nullptr) return false;
  const Index i = from_handle(t, out->hItem);
  if (i == kNone) return false;
  const Item& it = t.items_[i];
  const UINT mask = out->mask;
  // A field left to the parent means asking it: the full dispatch does that.
  if (((mask & TVIF_TEXT) && it.text_.is_callback()) ||
      ((mask & TVIF_IMAGE) && it.image_ == I_IMAGECALLBACK) ||
      ((mask & TVIF_SELECTEDIMAGE) && it.selected_image_ == I_IMAGECALLBACK) ||
      ((mask & TVIF_CHILDREN) && it.children_ == I_CHILDRENCALLBACK))
    return false;
  if ((mask & TVIF_TEXT) && out->pszText != nullptr && out->cchTextMax > 0) copy_label(it, *out);
  if (mask & TVIF_IMAGE) out->iImage = it.image_;
  if (mask & TVIF_SELECTEDIMAGE) out->iSelectedImage = it.selected_image_;
  if (mask & TVIF_CHILDREN) out->cChildren = it.first_child_ != kNone ? 1 : it.children_;
  if (mask & TVIF_PARAM) out->lParam = it.param_;
  if (mask & TVIF_STATE) out->state = it.state_;
  result = TRUE;
  return true;
}

__attribute__((noinline)) LRESULT tree_proc_dispatch(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Tree* t = tree_of(hwnd);
  if (!t) {
    if (msg != WM_NCCREATE) return DefWindowProcW(hwnd, msg, wp, lp);
    t = new Tree;
    t->hwnd_ = hwnd;
    t->items_.add();  // the root
    t->items_[kRoot].depth_ = -2;
    t->items_[kRoot].state_ = TVIS_EXPANDED;
    SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(t));
  }
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, 0, 0);
    forget_tree(hwnd);
    if (t->bold_font_) DeleteObject(t->bold_font_);
    t->bold_font_ = nullptr;
    if (t->depth_ == 0)
      delete t;
    else
      t->dead_ = true;
    return DefWindowProcW(hwnd, msg, wp, lp);
  }
  if (t->dead_) return DefWindowProcW(hwnd, msg, wp, lp);
  ++t->depth_;
  LRESULT r = dispatch(*t, msg, wp, lp);
  if (--t->depth_ == 0 && t->dead_) delete t;
  return r;
}

// The queries of a walk are answered here, before the frame the full dispatch needs is set up.
// The window asked last is known without a look-up; any other goes the full way, which remembers it.
LRESULT CALLBACK tree_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if ((msg == TVM_GETNEXTITEM || msg == TVM_GETITEMW) && hwnd != nullptr && hwnd == t_last_hwnd) {
    Tree* t = t_last_tree;
    LRESULT result = 0;
    if (!t->dead_ && quick_query(*t, msg, wp, lp, result)) return result;
  }
  return tree_proc_dispatch(hwnd, msg, wp, lp);
}

}  // namespace

bool register_class() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.style = CS_GLOBALCLASS | CS_DBLCLKS;
  wc.lpfnWndProc = tree_proc;
  wc.cbWndExtra = sizeof(Tree*);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = WC_TREEVIEWW;
  if (RegisterClassExW(&wc)) return true;
  return GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

namespace {

bool is_tree_class(const wchar_t* name) {
  const wchar_t* mine = WC_TREEVIEWW;
  for (; *name && *mine; ++name, ++mine)
    if (std::towlower(*name) != std::towlower(*mine)) return false;
  return *name == *mine;
}

// The class is there from the moment the library is loaded, and again
// whenever the window manager misses it (after a desktop reset).
const bool g_registered_at_load = [] {
  add_class_provider([](const wchar_t* name) { return name && is_tree_class(name) && register_class(); });
  return register_class();
}();

}  // namespace
}  // namespace standin::controls::tree
