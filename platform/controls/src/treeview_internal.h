// Shared state of the tree-view control (class SysTreeView32). The items
// live in one slot array: a handle names a slot and the slot's generation,
// so a deleted item's handle stays invalid after its slot is reused. The
// rows on screen come from a visible-order index rebuilt only when an
// expansion, insertion or deletion has made it stale.
#pragma once
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "commctrl.h"

namespace standin::controls::tree {

using Index = uint32_t;
constexpr Index kNone = 0xFFFFFFFFu;
constexpr Index kRoot = 0;  // slot of the invisible root every top-level item hangs from

// An item's label. Most labels are short: up to kNarrow characters of the first 256 code points, or
// up to kWide16 characters of the first 65,536, are kept inside the item in one or two bytes each, so
// that filling a tree allocates nothing per item for its text and the item stays small; any other
// label has a block of its own. Read it through LabelText, which widens an inline label.
class Label {
 public:
  static constexpr uint32_t kNarrow = 24;
  static constexpr uint32_t kWide16 = 12;

  Label() = default;
  Label(const Label& other) : Label() { *this = other; }
  Label(Label&& other) noexcept : Label() { take(other); }
  Label& operator=(const Label& other);
  Label& operator=(Label&& other) noexcept {
    if (this != &other) {
      release();
      take(other);
    }
    return *this;
  }
  ~Label() { release(); }

  // `text` may lie inside this label.
  void assign(std::wstring_view text);
  void clear() {
    release();
    size_ = 0;
    form_ = kInNarrow;
    callback_ = false;
  }
  // The text is the parent's, asked for when needed (LPSTR_TEXTCALLBACK); the label holds none.
  void set_callback() {
    clear();
    callback_ = true;
  }
  bool is_callback() const { return callback_; }
  size_t size() const { return size_; }
  // The characters, widened into `out` (room for size() of them) unless the label is on the heap,
  // in which case the block itself is returned and `out` is left alone.
  const wchar_t* read(wchar_t* out) const;

 private:
  enum : uint8_t { kInNarrow, kInWide16, kOnHeap };
  void release() {
    if (form_ == kOnHeap) delete[] heap_;
    form_ = kInNarrow;
  }
  void take(Label& other) {
    std::copy(other.bytes_, other.bytes_ + sizeof bytes_, bytes_);
    size_ = other.size_;
    form_ = other.form_;
    callback_ = other.callback_;
    other.form_ = kInNarrow;
    other.size_ = 0;
    other.callback_ = false;
  }

  union {
    unsigned char bytes_[kNarrow] = {};  // kInNarrow: one byte a character
    char16_t wide16_[kWide16];           // kInWide16: two bytes a character
    wchar_t* heap_;                      // kOnHeap: size_ + 1 characters, terminated
  };
  uint32_t size_ = 0;
  uint8_t form_ = kInNarrow;
  bool callback_ = false;
};
static_assert(sizeof(Label) == 32);

// A label's characters as a view, valid while the label is unchanged.
class LabelText {
 public:
  explicit LabelText(const Label& label) : view_(label.read(buffer_), label.size()) {}
  LabelText(const LabelText&) = delete;
  LabelText& operator=(const LabelText&) = delete;
  std::wstring_view view() const { return view_; }

 private:
  wchar_t buffer_[Label::kNarrow];
  std::wstring_view view_;
};

// Three items to two cache lines: an item never straddles a third line (one that did made every walk
// and insertion slower), and a slot costs no more than it holds.
struct alignas(32) Item {
  Index parent_ = kNone;
  Index first_child_ = kNone;
  Index last_child_ = kNone;
  Index next_ = kNone;
  Index prev_ = kNone;
  uint32_t generation_ = 1;
  int32_t row_ = -1;    // its row in the last computed order, valid while rows_[row_] is this item
  int32_t depth_ = -1;  // 0 for top-level items; -1 marks a free slot
  UINT state_ = 0;
  int image_ = 0;
  int selected_image_ = 0;
  int children_ = 0;     // cChildren as set (1, 0 or I_CHILDRENCALLBACK)
  int text_width_ = -1;  // measured label text width, -1 until measured
  // TVN_DELETEITEMW was sent for it: never sent twice.
  bool delete_notified_ = false;
  LPARAM param_ = 0;
  Label text_;
};
static_assert(sizeof(Item) == 96);

// The items by index, in blocks that never move: growing the store copies no item and leaves at most
// one block partly unused.
class ItemStore {
 public:
  static constexpr Index kBlockBits = 9;
  static constexpr Index kBlock = Index{1} << kBlockBits;

  Item& operator[](Index i) { return blocks_[i >> kBlockBits][i & (kBlock - 1)]; }
  const Item& operator[](Index i) const { return blocks_[i >> kBlockBits][i & (kBlock - 1)]; }
  size_t size() const { return size_; }
  // f(item) for every slot, free ones included.
  template <class F>
  void each(F&& f) {
    for (size_t i = 0; i < size_; ++i) f(blocks_[i >> kBlockBits][i & (kBlock - 1)]);
  }
  // A new item at the end, as default-constructed.
  Index add() {
    if ((size_ & (kBlock - 1)) == 0) blocks_.push_back(std::make_unique<Item[]>(kBlock));
    return static_cast<Index>(size_++);
  }

 private:
  std::vector<std::unique_ptr<Item[]>> blocks_;
  size_t size_ = 0;
};

// What a row shows once the parent has answered for its callback fields.
struct Display {
  std::wstring text;
  int image = 0;
  int selected_image = 0;
  int children = 0;
  UINT state = 0;
};

struct Tree {
  HWND hwnd_ = nullptr;
  HWND notify_ = nullptr;  // the window notifications go to
  ItemStore items_;
  Index free_ = kNone;  // the first free slot; each free slot's next_ is the next one
  size_t count_ = 0;
  Index caret_ = kNone;
  Index drop_ = kNone;
  Index insert_mark_ = kNone;
  bool insert_after_ = false;

  // Visible order.
  std::vector<Index> rows_;
  bool order_dirty_ = true;
  int changed_from_ = 0;  // while the order is stale: the first row that may differ from rows_
  // The number of rows, kept up to date through expansions, insertions and deletions while the order
  // is stale, so that the scroll bars follow a change without computing the order.
  int shown_rows_ = 0;
  bool shown_known_ = true;
  uint32_t shape_edits_ = 0;  // counts changes of the order and of the count, to see nested ones

  // Geometry and scrolling.
  int top_row_ = 0;
  int scroll_x_ = 0;
  int max_width_ = 0;  // widest label right edge measured so far, unscrolled
  int indent_ = 19;
  int custom_height_ = -1;  // -1: follows the font and image lists
  int wheel_rest_ = 0;
  bool redraw_ = true;
  bool updating_bars_ = false;
  bool invalid_all_ = false;  // the whole window already waits for a paint

  // Look.
  HFONT font_ = nullptr;
  HFONT bold_font_ = nullptr;
  HIMAGELIST normal_list_ = nullptr;
  HIMAGELIST state_list_ = nullptr;
  COLORREF bk_color_ = CLR_DEFAULT;
  COLORREF text_color_ = CLR_DEFAULT;
  COLORREF line_color_ = CLR_DEFAULT;
  COLORREF mark_color_ = CLR_DEFAULT;
  UINT scroll_time_ = 200;
  int font_height_ = 0;  // 0 until measured

  // Mouse.
  Index pressed_ = kNone;
  POINT press_pt_{};
  bool pressed_right_ = false;
  bool press_on_selected_ = false;
  bool tracking_ = false;  // a press may still turn into a drag
  Index hover_ = kNone;

  // Keyboard.
  std::wstring search_;
  DWORD search_time_ = 0;
  bool eat_char_ = false;

  // Label editing and the tooltip.
  HWND edit_ = nullptr;
  Index edit_item_ = kNone;
  WNDPROC edit_proc_ = nullptr;
  bool ending_edit_ = false;
  HWND tooltip_ = nullptr;
  bool own_tooltip_ = false;

  // Custom draw and the optional styles.
  LRESULT paint_stages_ = 0;         // what the parent asked to hear of in the paint under way
  bool unicode_ = true;              // notifications carry wide texts (TVM_SETUNICODEFORMAT)
  HIMAGELIST check_list_ = nullptr;  // the check boxes made for TVS_CHECKBOXES, ours while in use
  bool press_on_check_ = false;      // the left button went down on a check box
  bool check_boxes_ = false;         // the style has TVS_CHECKBOXES

  // Lifetime: the state outlives a destruction that happens inside a
  // notification until the outermost message returns.
  int depth_ = 0;
  bool dead_ = false;
};

Tree* tree_of(HWND hwnd);
bool register_class();

// ---- items (treeview.cpp)
// A handle is the item's slot with its generation above it, so a stale handle is told from a live one.
inline Index from_handle(const Tree& t, HTREEITEM h) {
  auto v = reinterpret_cast<uintptr_t>(h);
  Index i = static_cast<Index>(v & 0xFFFFFFFFu);
  auto gen = static_cast<uint32_t>(v >> 32);
  if (i == kRoot || i >= t.items_.size()) return kNone;
  const Item& it = t.items_[i];
  if (it.depth_ < 0 || it.generation_ != gen) return kNone;
  return i;
}

inline HTREEITEM to_handle(const Tree& t, Index i) {
  if (i == kNone || i == kRoot) return nullptr;
  uintptr_t v = (static_cast<uintptr_t>(t.items_[i].generation_) << 32) | i;
  return reinterpret_cast<HTREEITEM>(v);
}

bool has_children(Tree& t, Index i);
bool is_expanded(const Tree& t, Index i);
LRESULT notify(Tree& t, UINT code, void* nm);
LRESULT notify_tv(Tree& t, UINT code, UINT action, Index old_item, Index new_item, POINT pt = POINT{0, 0});
LRESULT notify_simple(Tree& t, UINT code);
Display display_of(Tree& t, Index i, UINT need);
bool select(Tree& t, Index i, UINT action);
// Expands, collapses or toggles; `user` says the user asked, which always
// notifies. Returns the message's result.
bool expand(Tree& t, Index i, UINT code, bool user);
bool ensure_visible(Tree& t, Index i);

// ---- layout, painting, scrolling (treeview_view.cpp)
// The rows from the top down to row `n` (the window's bottom at least) listed in rows_; ensure_order
// lists every row.
void ensure_rows(Tree& t, int n);
void ensure_order(Tree& t);
Index item_at_row(Tree& t, int row);  // kNone past the last row
void invalidate_order(Tree& t);
// The number of rows, without computing the order when the count is known.
int visible_rows(Tree& t);
// The rows that i's descendants occupy while i and its ancestors are open.
int rows_under(const Tree& t, Index i);
// `delta` rows appeared (or went); an unknown count stays unknown.
void rows_added(Tree& t, int delta);
// The order changes from `row` of the last computed order on: it is computed again when next asked
// for, and the rows from there to the window's bottom are invalidated.
void order_changed_at(Tree& t, int row);
// The row of the last computed order from which a change at `i` (its insertion after it, its
// deletion, expansion or collapse) can move or redraw rows: i's row, or its nearest ancestor's.
int stale_row(const Tree& t, Index i);
int item_height(Tree& t);
int row_of(Tree& t, Index i);  // -1 when the item is not in the visible order
int full_rows(Tree& t);
int row_level(const Tree& t, Index i);
struct RowLayout {
  int indent_left, button_left, state_left, image_left, label_left, label_right, top, bottom;
  bool has_button;
};
RowLayout layout_row(Tree& t, Index i, int row);
RowLayout layout_with(Tree& t, Index i, int row, const Display& d);
HTREEITEM hit_test(Tree& t, TVHITTESTINFO* info);
bool item_rect(Tree& t, Index i, bool text_only, RECT* out);
void scroll_to(Tree& t, int top_row, int x);
void update_scroll_bars(Tree& t);
void invalidate_item(Tree& t, Index i);
void invalidate_rows_from(Tree& t, int row);  // that row and every one below it
void invalidate_insert_mark(Tree& t);         // the mark's row and the pixel rows it reaches beside it
void invalidate_all(Tree& t);
void paint(Tree& t, HDC dc, const RECT& area);
void font_changed(Tree& t);
HFONT font_of(const Tree& t);
int text_width(Tree& t, Index i, std::wstring_view text);
LRESULT on_vscroll(Tree& t, WPARAM wp);
LRESULT on_hscroll(Tree& t, WPARAM wp);
LRESULT on_wheel(Tree& t, WPARAM wp);
HIMAGELIST create_drag_image(Tree& t, Index i);

// ---- user input, label editing, tooltip (treeview_input.cpp)
LRESULT on_button_down(Tree& t, bool right, LPARAM lp);
LRESULT on_button_up(Tree& t, bool right, LPARAM lp);
LRESULT on_mouse_move(Tree& t, WPARAM wp, LPARAM lp);
LRESULT on_double_click(Tree& t, LPARAM lp);
LRESULT on_key_down(Tree& t, WPARAM vk);
LRESULT on_char(Tree& t, WPARAM ch);
LRESULT on_timer(Tree& t, WPARAM id);
HWND begin_edit(Tree& t, Index i);
void end_edit(Tree& t, bool cancel);
LRESULT on_command(Tree& t, WPARAM wp, LPARAM lp);
LRESULT isearch_string(Tree& t, LPWSTR out);
void create_tooltip(Tree& t);
// Hands a mouse message to the control's own tooltip before the control acts on it.
void relay_to_tooltip(Tree& t, UINT msg, WPARAM wp, LPARAM lp);
LRESULT on_tooltip_notify(Tree& t, NMHDR* hdr);

// ---- custom draw and the optional styles (treeview_custom.cpp)
// Sends NM_CUSTOMDRAW for `stage`; `text`/`text_bk` carry the colours in and the parent's out.
LRESULT custom_draw(Tree& t, DWORD stage, HDC dc, const RECT& rc, Index i, UINT item_state, COLORREF* text,
                    COLORREF* text_bk);
void style_changed(Tree& t, DWORD old_style, DWORD new_style);
// A check box toggled by the user (TVS_CHECKBOXES); false when the item has none or it was vetoed.
bool toggle_check(Tree& t, Index i);
// After the user or a program moved the selection from `old_caret`: TVS_SINGLEEXPAND's expansion.
void single_expand(Tree& t, Index old_caret, Index new_caret);

}  // namespace standin::controls::tree
