// The list box control (class ListBox): a single-selection list of lines
// with item data, kept in order or sorted (LBS_SORT), drawn by itself or by
// its parent (LBS_OWNERDRAWFIXED through WM_MEASUREITEM / WM_DRAWITEM, with
// the strings kept when LBS_HASSTRINGS), scrolled by its vertical scroll bar,
// the wheel and the keyboard, and chosen with the mouse and the arrow, page,
// Home and End keys or a typed first letter. With LBS_NOTIFY it tells its
// parent through WM_COMMAND: LBN_SELCHANGE when the user changes the
// selection (never for LB_SETCURSEL), LBN_DBLCLK, LBN_SETFOCUS, LBN_KILLFOCUS.
//
// The lines' texts are indexed case-folded (Unicode simple case mapping), so
// LB_FINDSTRINGEXACT and LB_FINDSTRING are a lookup in that index rather than
// a scan of the list; among several matching lines the one after the start
// line (wrapping) is chosen from the matches only.
//
// Known gaps: no multiple or extended selection (LBS_MULTIPLESEL and
// LBS_EXTENDEDSEL act as single selection), LBS_OWNERDRAWVARIABLE measures
// like LBS_OWNERDRAWFIXED, no WM_COMPAREITEM (owner-drawn lists without
// strings are not sorted), no multiple columns, tab stops, LBS_WANTKEYBOARDINPUT,
// LBS_NODATA or horizontal scrolling.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <clocale>
#include <cwchar>
#include <cwctype>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "commctrl.h"
#include "controls_internal.h"
#include "standin_win.h"
#include "wingdi.h"
#include "winuser.h"

namespace standin::controls {
namespace {

// ---------------------------------------------------------------- state
// A line and its characters in one block: the text, then (when the list keeps
// strings) the same case-folded, so that adding a line costs one allocation.
struct Line {
  size_t text_len = 0;  // of the text at the front of the characters
  size_t key_len = 0;   // of the folded text after it (0 for a list without strings)
  size_t hash = 0;      // of key()
  ULONG_PTR data = 0;
  int index = 0;         // position in the list, kept current
  bool indexed = false;  // in the text index
  bool ordered = false;  // in the text index's ordered part (else waiting to be)
  bool stored = false;   // carved from the list's line store, not allocated on its own

  const wchar_t* chars() const { return reinterpret_cast<const wchar_t*>(this + 1); }
  wchar_t* chars() { return reinterpret_cast<wchar_t*>(this + 1); }
  std::wstring_view text() const { return {chars(), text_len}; }
  std::wstring_view key() const { return {chars() + text_len, key_len}; }
};
static_assert(sizeof(Line) % alignof(wchar_t) == 0, "the characters follow the line");

struct FreeLine {
  void operator()(Line* line) const {
    const bool stored = line->stored;
    line->~Line();
    if (!stored) ::operator delete(line);
  }
};

// Room for the lines LB_INITSTORAGE announced, carved one after the other from large blocks, so that
// filling a list costs no allocation per line. The room of a line that goes comes back only when the
// list is emptied; lines beyond the announced number are allocated on their own. The blocks of an
// emptied list are kept on its thread, up to a bound, for the next list that fills: a dialog that
// lists thousands of lines each time it opens finds them ready instead of asking the system for
// fresh pages again.
class LineStore {
 public:
  void announce(size_t lines) { lines_left_ += lines; }

  // Room for a line of `bytes` bytes, or null when no more lines were announced.
  void* take(size_t bytes) {
    if (lines_left_ == 0) return nullptr;
    bytes = (bytes + alignof(Line) - 1) & ~(alignof(Line) - 1);
    if (bytes > left_) {
      const size_t size = std::max(kBlockBytes, bytes);
      if (size == kBlockBytes && !spare().empty()) {
        blocks_.push_back(std::move(spare().back()));
        spare().pop_back();
      } else {
        blocks_.push_back({BlockPtr(new (std::align_val_t{alignof(Line)}) std::byte[size]), size});
      }
      next_ = blocks_.back().bytes.get();
      left_ = size;
    }
    void* room = next_;
    next_ += bytes;
    left_ -= bytes;
    --lines_left_;
    return room;
  }

  // Every line is gone: the blocks go too, or wait on the thread for the next list (standard ones
  // only: a larger block held one long line).
  void clear() {
    for (Block& block : blocks_)
      if (block.size == kBlockBytes && spare().size() < kSpareBlocks) spare().push_back(std::move(block));
    blocks_.clear();
    next_ = nullptr;
    left_ = 0;
    lines_left_ = 0;
  }

 private:
  static constexpr size_t kBlockBytes = 60 * 1024;                   // below what the C library maps alone
  static constexpr size_t kSpareBlocks = (16u << 20) / kBlockBytes;  // 16 MB kept on a thread at most
  struct FreeBlock {
    void operator()(std::byte* block) const { ::operator delete[](block, std::align_val_t{alignof(Line)}); }
  };
  using BlockPtr = std::unique_ptr<std::byte[], FreeBlock>;
  struct Block {
    BlockPtr bytes;
    size_t size = 0;
  };
  static std::vector<Block>& spare() {
    thread_local std::vector<Block> blocks;
    return blocks;
  }
  std::vector<Block> blocks_;
  std::byte* next_ = nullptr;
  size_t left_ = 0;
  size_t lines_left_ = 0;
};
using LinePtr = std::unique_ptr<Line, FreeLine>;

// Lines by the hash of their keys: open addressing with linear probing in a table of a power-of-two
// size, at most three quarters full.
class LineTable {
 public:
  size_t slots() const { return slots_.size(); }
  size_t live() const { return live_; }
  size_t used() const { return used_; }
  size_t mask() const { return slots_.size() - 1; }

  // Places a line whose key has the hash given (the line itself is not read).
  void place(Line* line, size_t hash) {
    size_t i = hash & mask();
    while (slots_[i].line() != nullptr && slots_[i].line() != tombstone()) i = (i + 1) & mask();
    if (slots_[i].line() == nullptr) ++used_;
    slots_[i] = Slot::of(line, hash);
    ++live_;
  }

  // Asks the processor to fetch the place of a key with this hash.
  void prefetch(size_t hash) const { __builtin_prefetch(&slots_[hash & mask()], 1); }

  // Takes the line out; false when it is not in the table.
  bool erase(const Line* line, size_t hash) {
    if (slots_.empty()) return false;
    for (size_t i = hash & mask(); slots_[i].line() != nullptr; i = (i + 1) & mask()) {
      if (slots_[i].line() == line) {
        slots_[i] = Slot::of(tombstone(), 0);
        --live_;
        return true;
      }
    }
    return false;
  }

  // Empty, with at least `want` slots.
  void reset(size_t want) {
    size_t size = 16;
    while (size < want) size *= 2;
    slots_.assign(size, Slot{});
    live_ = used_ = 0;
  }

  // At least `want` slots, the lines kept.
  void rehash(size_t want) {
    std::vector<Slot> old;
    old.swap(slots_);
    reset(want);
    for (const Slot& slot : old)
      if (slot.line() != nullptr && slot.line() != tombstone()) place(slot.line(), slot.line()->hash);
  }

  template <typename Visit>
  void for_each(Visit visit) const {
    for (const Slot& slot : slots_)
      if (slot.line() != nullptr && slot.line() != tombstone()) visit(slot.line());
  }

  // The next line at or after `cursor` (moved past it) whose key is `key`, or null.
  const Line* next_equal(size_t& cursor, size_t hash, std::wstring_view key) const {
    if (slots_.empty()) return nullptr;
    while (Line* line = slots_[cursor].line()) {
      const bool tagged = slots_[cursor].tag() == Slot::tag_of(hash);
      cursor = (cursor + 1) & mask();
      if (tagged && line != tombstone() && line->hash == hash && line->key() == key) return line;
    }
    return nullptr;
  }

 private:
  static Line* tombstone() { return reinterpret_cast<Line*>(alignof(Line)); }

  // A line's address with the top bits of its key's hash above it (addresses use 48 bits), so that
  // a probe rarely reads a line of another key and a slot takes one word.
  struct Slot {
    uint64_t bits = 0;
    static constexpr int kTagShift = 48;
    static uint64_t tag_of(size_t hash) { return static_cast<uint64_t>(hash) >> kTagShift; }
    static Slot of(Line* line, size_t hash) {
      return {reinterpret_cast<uintptr_t>(line) | tag_of(hash) << kTagShift};
    }
    Line* line() const { return reinterpret_cast<Line*>(bits & ((uint64_t{1} << kTagShift) - 1)); }
    uint64_t tag() const { return bits >> kTagShift; }
  };
  std::vector<Slot> slots_;  // null empty, tombstone() removed
  size_t live_ = 0;          // lines in the table
  size_t used_ = 0;          // slots not empty (lines and tombstones)
};

// The hash of a case-folded text: its characters taken two at a time (eight bytes), the words mixed
// in by multiplications along two independent lanes (the even words and the odd ones, so that the
// processor works on both at once), and the whole stirred at the end so that every bit depends on
// every character (the tables use the low bits, the tags the top ones, the filter those between).
size_t key_hash(std::wstring_view key) {
  static_assert(sizeof(wchar_t) == 4, "two characters to a word");
  const wchar_t* p = key.data();
  size_t n = key.size();
  uint64_t even = 0x9E3779B97F4A7C15ull ^ n, odd = 0xC2B2AE3D27D4EB4Full;
  for (; n >= 4; n -= 4, p += 4) {
    uint64_t words[2];
    std::memcpy(words, p, sizeof words);
    even = (even ^ words[0]) * 0xBF58476D1CE4E5B9ull;
    odd = (odd ^ words[1]) * 0x94D049BB133111EBull;
    even ^= even >> 31;
    odd ^= odd >> 29;
  }
  if (n >= 2) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    even = (even ^ word) * 0xBF58476D1CE4E5B9ull;
    even ^= even >> 31;
    n -= 2;
    p += 2;
  }
  if (n != 0) odd = (odd ^ static_cast<uint32_t>(p[0])) * 0x94D049BB133111EBull;
  uint64_t h = even ^ (odd * 0xD6E8FEB86659FD93ull);
  h ^= h >> 32;
  h *= 0xD6E8FEB86659FD93ull;
  h ^= h >> 32;
  return static_cast<size_t>(h);
}

// The lines' case-folded texts, indexed twice: by hash for exact lookups, and in an array ordered by
// text for prefix lookups.
//
// The hash index has two tables. Lines added go to a small one that stays in the processor's cache;
// when it is full they move, in the order of their places, to the main table, whose keys a bit filter
// summarises. So a list filled line by line, each line first looked up and then added, reads the main
// table only for keys the filter cannot rule out, and writes it in passes over ascending addresses.
//
// Lines added join the ordered array in batches (sorted, then merged in) when a prefix lookup or the
// end of a redraw-off stretch asks for it, so a list filled line by line pays one sort instead of a
// tree insertion per line.
class TextIndex {
 public:
  void add(Line* line) {
    line->hash = key_hash(line->key());
    if (recent_.slots() == 0) recent_.reset(2 * kRecentLines);
    if (recent_.used() >= kRecentLines) flush();
    recent_.place(line, line->hash);
    recent_lines_.emplace_back(line->hash, line);
    line->indexed = true;
    line->ordered = false;
    pending_.push_back(entry_of(line));  // while the line is fresh in the cache
  }

  void remove(Line* line) {
    if (!line->indexed) return;
    if (recent_.erase(line, line->hash))
      recent_lines_.erase(
          std::find(recent_lines_.begin(), recent_lines_.end(), std::make_pair(line->hash, line)));
    else
      main_.erase(line, line->hash);
    if (line->ordered) {
      auto it = std::lower_bound(ordered_.begin(), ordered_.end(), entry_of(line), before);
      while (it->line != line) ++it;
      ordered_.erase(it);
    } else {
      pending_.erase(std::find_if(pending_.begin(), pending_.end(),
                                  [line](const Ordered& entry) { return entry.line == line; }));
    }
    line->indexed = false;
  }

  void clear() {
    main_ = LineTable();
    recent_ = LineTable();
    recent_lines_.clear();
    filter_.clear();
    give_back(ordered_);
    give_back(pending_);
  }

  TextIndex() = default;
  TextIndex(const TextIndex&) = delete;
  TextIndex& operator=(const TextIndex&) = delete;
  ~TextIndex() {
    give_back(ordered_);
    give_back(pending_);
  }

  // Room for `more` lines beyond those indexed.
  void reserve(size_t more) {
    grow_main(main_.live() + recent_.live() + more);
    if (pending_.empty() && pending_.capacity() < more) {
      give_back(pending_);
      pending_ = take_spare(more);
      pending_.clear();
    }
    pending_.reserve(pending_.size() + more);
  }

  // A walk through the lines of exactly one key: each next() gives one, then null.
  class EqualWalk {
   public:
    EqualWalk(const TextIndex& index, std::wstring_view key)
        : m_index(index), m_key(key), m_hash(key_hash(key)) {
      m_recent = m_hash & index.recent_.mask();
      m_main = m_hash & index.main_.mask();
      m_in_main = index.may_be_in_main(m_hash);
    }
    const Line* next() {
      if (!m_recent_done) {
        if (const Line* line = m_index.recent_.next_equal(m_recent, m_hash, m_key)) return line;
        m_recent_done = true;
      }
      return m_in_main ? m_index.main_.next_equal(m_main, m_hash, m_key) : nullptr;
    }

   private:
    const TextIndex& m_index;
    std::wstring_view m_key;
    size_t m_hash;
    size_t m_recent = 0;
    size_t m_main = 0;
    bool m_recent_done = false;
    bool m_in_main = false;
  };

  // An ordered line: the first characters of its key packed into integers that compare as the
  // characters do, so that sorting reads the lines themselves only to break ties.
  struct Ordered {
    uint64_t head[3];
    Line* line;
  };

  // The ordered lines whose keys begin with the prefix, as [first, last).
  std::pair<const Ordered*, const Ordered*> with_prefix(std::wstring_view prefix) {
    settle();
    const auto begins_below = [&prefix](const Ordered& entry, std::wstring_view) {
      return entry.line->key().compare(0, prefix.size(), prefix) < 0;
    };
    const auto begins_above = [&prefix](std::wstring_view, const Ordered& entry) {
      return entry.line->key().compare(0, prefix.size(), prefix) > 0;
    };
    auto first = std::lower_bound(ordered_.begin(), ordered_.end(), prefix, begins_below);
    auto last = std::upper_bound(first, ordered_.end(), prefix, begins_above);
    return {ordered_.data() + (first - ordered_.begin()), ordered_.data() + (last - ordered_.begin())};
  }

  // Brings the lines added since the last time into the ordered array: the new entries are sorted
  // on their own and merged in.
  void settle() {
    if (pending_.empty()) return;
    for (const Ordered& entry : pending_) entry.line->ordered = true;
    sort_entries(pending_);
    if (ordered_.empty()) {
      ordered_.swap(pending_);
      return;
    }
    std::vector<Ordered> merged;
    merged.reserve(ordered_.size() + pending_.size());
    std::merge(ordered_.begin(), ordered_.end(), pending_.begin(), pending_.end(), std::back_inserter(merged),
               before);
    ordered_.swap(merged);
    pending_.clear();
  }

 private:
  static constexpr size_t kRecentLines = 2048;  // lines the small table holds before they move

  // Arrays of entries that a list let go wait on the thread for the next list or sort (three at
  // most, 16 MB in all), with whatever entries they held: a dialog that lists thousands of lines
  // each time it opens finds its memory ready instead of asking the system for fresh pages again.
  static std::vector<std::vector<Ordered>>& spare_entries() {
    thread_local std::vector<std::vector<Ordered>> spare;
    return spare;
  }
  static void give_back(std::vector<Ordered>& entries) {
    constexpr size_t kSpareBytes = 16u << 20;
    std::vector<std::vector<Ordered>>& spare = spare_entries();
    size_t bytes = entries.capacity() * sizeof(Ordered);
    for (const std::vector<Ordered>& kept : spare) bytes += kept.capacity() * sizeof(Ordered);
    if (entries.capacity() != 0 && spare.size() < 3 && bytes <= kSpareBytes)
      spare.push_back(std::move(entries));
    entries = std::vector<Ordered>();
  }
  // A kept array with room for n entries (its old entries still in it), or an empty one.
  static std::vector<Ordered> take_spare(size_t n) {
    std::vector<std::vector<Ordered>>& spare = spare_entries();
    for (size_t k = 0; k < spare.size(); ++k)
      if (spare[k].capacity() >= n) {
        std::vector<Ordered> entries = std::move(spare[k]);
        spare.erase(spare.begin() + static_cast<std::ptrdiff_t>(k));
        return entries;
      }
    return {};
  }

  // The filter: one word per 32 slots of the main table (about six bits a key, small enough to stay
  // in the cache), three bits set in it per key.
  static uint64_t filter_bits(size_t hash) {
    return uint64_t{1} << ((hash >> 32) & 63) | uint64_t{1} << ((hash >> 38) & 63) |
           uint64_t{1} << ((hash >> 44) & 63);
  }
  size_t filter_word(size_t hash) const { return (hash >> 12) & (filter_.size() - 1); }
  void filter_add(size_t hash) { filter_[filter_word(hash)] |= filter_bits(hash); }
  bool may_be_in_main(size_t hash) const {
    if (main_.live() == 0) return false;
    const uint64_t bits = filter_bits(hash);
    return (filter_[filter_word(hash)] & bits) == bits;
  }

  // The main table with room for `lines` lines, and its filter made anew when it grows.
  void grow_main(size_t lines) {
    const size_t want = lines * 4 / 3 + 1;
    if (want <= main_.slots() && (main_.used() + (lines - main_.live())) * 4 <= main_.slots() * 3) return;
    main_.rehash(std::max(want, main_.slots()));
    filter_.assign(std::max<size_t>(1, main_.slots() / 32), 0);
    main_.for_each([this](Line* line) { filter_add(line->hash); });
  }

  // Moves the small table's lines to the main table, each place fetched a few lines ahead so that
  // the fetches overlap, reading none of the lines.
  void flush() {
    grow_main(main_.live() + recent_.live());
    constexpr size_t kAhead = 8;
    for (size_t k = 0; k < recent_lines_.size(); ++k) {
      if (k + kAhead < recent_lines_.size()) main_.prefetch(recent_lines_[k + kAhead].first);
      const auto& [hash, line] = recent_lines_[k];
      main_.place(line, hash);
      filter_add(hash);
    }
    recent_lines_.clear();
    recent_.reset(2 * kRecentLines);
  }

  static constexpr size_t kHeadChars = 12;  // four characters of 16 bits in each integer
  static constexpr uint32_t kCharBits = 16;
  static constexpr uint64_t kCharMax = (1u << kCharBits) - 1;

  // A key's first characters packed, 0 standing for the end. A character of 16 bits or more stands
  // as the highest one, and so do all after it, so that heads order as their keys do; keys whose
  // heads are equal are told apart by the keys themselves unless the head holds the whole key.
  static Ordered entry_of(Line* line) {
    const std::wstring_view key = line->key();
    uint64_t chars[kHeadChars] = {};
    const size_t n = std::min(key.size(), kHeadChars);
    for (size_t i = 0; i < n; ++i) {
      const auto c = static_cast<uint32_t>(key[i]);
      if (c >= kCharMax) {
        std::fill(chars + i, chars + kHeadChars, kCharMax);
        break;
      }
      chars[i] = c;
    }
    Ordered entry{{}, line};
    for (size_t w = 0; w < 3; ++w)
      entry.head[w] = chars[4 * w] << 48 | chars[4 * w + 1] << 32 | chars[4 * w + 2] << 16 | chars[4 * w + 3];
    return entry;
  }

  // Whether a head may stand for more than its key: the key is too long for it, or a character had
  // to be capped.
  static bool partial(const Ordered& entry) {
    if ((entry.head[2] & kCharMax) != 0) return true;
    for (uint64_t word : entry.head)
      for (int i = 0; i < 4; ++i, word >>= kCharBits)
        if ((word & kCharMax) == kCharMax) return true;
    return false;
  }

  static int compare_heads(const Ordered& a, const Ordered& b) {
    for (int i = 0; i < 3; ++i)
      if (a.head[i] != b.head[i]) return a.head[i] < b.head[i] ? -1 : 1;
    return 0;
  }

  static bool before(const Ordered& a, const Ordered& b) {
    const int heads = compare_heads(a, b);
    if (heads != 0) return heads < 0;
    return partial(a) && a.line->key() < b.line->key();
  }

  // Sorts entries by key. The sort reads only the entries, which lie side by side; the lines
  // themselves are read only within runs of equal heads that do not hold their whole keys.
  //
  // Blocks small enough for the processor's cache are sorted first, one after the other, and then
  // merged in passes over the whole array: a sort over all of it at once would stream the whole
  // array through memory at every level of its merges.
  static void sort_entries(std::vector<Ordered>& entries) {
    const auto by_head = [](const Ordered& a, const Ordered& b) { return compare_heads(a, b) < 0; };
    constexpr size_t kBlock = 4096;  // entries of 32 bytes: 128 KB
    const size_t n = entries.size();
    for (size_t at = 0; at < n; at += kBlock)
      std::stable_sort(entries.begin() + static_cast<std::ptrdiff_t>(at),
                       entries.begin() + static_cast<std::ptrdiff_t>(std::min(n, at + kBlock)), by_head);
    if (n > kBlock) {
      std::vector<Ordered> merged = take_spare(n);
      merged.resize(n);
      for (size_t width = kBlock; width < n; width *= 2) {
        for (size_t at = 0; at < n; at += 2 * width) {
          const auto first = entries.begin() + static_cast<std::ptrdiff_t>(at);
          const auto middle = entries.begin() + static_cast<std::ptrdiff_t>(std::min(n, at + width));
          const auto last = entries.begin() + static_cast<std::ptrdiff_t>(std::min(n, at + 2 * width));
          std::merge(first, middle, middle, last, merged.begin() + static_cast<std::ptrdiff_t>(at), by_head);
        }
        entries.swap(merged);
      }
      give_back(merged);
    }
    for (auto run = entries.begin(); run != entries.end();) {
      auto end = run + 1;
      while (end != entries.end() && compare_heads(*end, *run) == 0) ++end;
      if (end - run > 1 && partial(*run))
        std::sort(run, end, [](const Ordered& a, const Ordered& b) { return a.line->key() < b.line->key(); });
      run = end;
    }
  }

  LineTable main_;                                      // most lines
  LineTable recent_;                                    // the lines added last
  std::vector<std::pair<size_t, Line*>> recent_lines_;  // the same with their hashes
  std::vector<uint64_t> filter_;                        // of the main table's keys; power-of-two size
  std::vector<Ordered> ordered_;                        // by key
  std::vector<Ordered> pending_;                        // added since the last settle(), in no order
};

struct ListBox {
  HWND hwnd_ = nullptr;
  HFONT font_ = nullptr;
  LineStore store_;  // before the lines, which may live in it
  std::vector<LinePtr> lines_;
  TextIndex by_text_;  // the lines' case-folded texts
  int sel_ = -1;       // selected line
  int caret_ = 0;      // line with the focus rectangle
  int top_ = 0;        // first line shown
  int item_height_ = 0;
  bool focused_ = false;
  bool tracking_ = false;        // left button held since a press on the list
  bool vscroll_ = false;         // created with WS_VSCROLL (the style bit goes while the bar is hidden)
  DWORD create_style_ = 0;       // the style the list was made with
  bool redraw_off_ = false;      // WM_SETREDRAW FALSE: lines come and go without a scroll bar update
  bool layout_pending_ = false;  // lines changed while redraw was off
};

// The list a window handle stands for. The last one asked for on this thread is kept, so that a run of
// messages to one list reads its window's extra bytes (under the window manager's lock) once; a list's
// messages are handled on the thread that made it, which also forgets it when it goes.
thread_local HWND t_last_hwnd = nullptr;
thread_local ListBox* t_last_list = nullptr;

ListBox* state(HWND hwnd) {
  if (hwnd != nullptr && hwnd == t_last_hwnd) return t_last_list;
  auto* lb = reinterpret_cast<ListBox*>(GetWindowLongPtrW(hwnd, 0));
  if (lb != nullptr) {
    t_last_hwnd = hwnd;
    t_last_list = lb;
  }
  return lb;
}

void forget_list(HWND hwnd) {
  if (t_last_hwnd == hwnd) {
    t_last_hwnd = nullptr;
    t_last_list = nullptr;
  }
}

LONG_PTR style_of(HWND hwnd) {
  return GetWindowLongPtrW(hwnd, GWL_STYLE);
}

// Owner drawing, strings and sorting are fixed when the list is made, as on the real control.
bool owner_drawn(const ListBox& lb) {
  return (lb.create_style_ & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
}

// Whether the lines carry strings (a list drawn by itself always does).
bool has_strings(const ListBox& lb) {
  return !owner_drawn(lb) || (lb.create_style_ & LBS_HASSTRINGS);
}

locale_t case_locale() {
  static locale_t loc = [] {
    locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    return l ? l : newlocale(LC_CTYPE_MASK, "C", nullptr);
  }();
  return loc;
}

// Writes s[0, n) case-folded to out[0, n). ASCII, the usual case, folds in one pass without the
// locale's tables; a text beyond it is folded again through them.
void fold(wchar_t* out, const wchar_t* s, size_t n) {
  uint32_t seen = 0;
  for (size_t i = 0; i < n; ++i) {
    const auto c = static_cast<uint32_t>(s[i]);
    seen |= c;
    out[i] = static_cast<wchar_t>(c - (static_cast<uint32_t>(c - L'a' < 26u) << 5));
  }
  if (seen < 0x80) return;
  for (size_t i = 0; i < n; ++i) {
    const auto c = static_cast<uint32_t>(s[i]);
    if (c >= 0x80) out[i] = static_cast<wchar_t>(towupper_l(static_cast<wint_t>(s[i]), case_locale()));
  }
}

// Copies s[0, n) to text[0, n) and its case-folded form to key[0, n) in one pass.
void copy_and_fold(wchar_t* text, wchar_t* key, const wchar_t* s, size_t n) {
  uint32_t seen = 0;
  for (size_t i = 0; i < n; ++i) {
    const auto c = static_cast<uint32_t>(s[i]);
    seen |= c;
    text[i] = s[i];
    key[i] = static_cast<wchar_t>(c - (static_cast<uint32_t>(c - L'a' < 26u) << 5));
  }
  if (seen >= 0x80) fold(key, s, n);  // beyond ASCII: the locale's mapping
}

// A text case-folded into a buffer kept by the thread, so a lookup makes no string of its own.
std::wstring_view folded_query(const wchar_t* s) {
  static thread_local std::vector<wchar_t> buffer;
  const size_t n = wcslen(s);
  if (buffer.size() < n) buffer.resize(std::max(n, 2 * buffer.size()));
  fold(buffer.data(), s, n);
  return {buffer.data(), n};
}

// ------------------------------------------------------------ notifications
void notify(HWND hwnd, WORD code) {
  if (!(style_of(hwnd) & LBS_NOTIFY)) return;
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  SendMessageW(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(hwnd)), code),
               reinterpret_cast<LPARAM>(hwnd));
}

// ------------------------------------------------------------------ metrics
int item_height(ListBox& lb) {
  if (lb.item_height_ > 0) return lb.item_height_;
  HDC dc = GetDC(lb.hwnd_);
  HGDIOBJ old = SelectObject(dc, lb.font_ ? lb.font_ : GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(lb.hwnd_, dc);
  lb.item_height_ = tm.tmHeight > 0 ? tm.tmHeight : 16;
  return lb.item_height_;
}

// An owner-drawn list asks its parent for the height of its lines once.
void measure_owner_drawn(ListBox& lb) {
  HWND parent = GetParent(lb.hwnd_);
  MEASUREITEMSTRUCT mis{};
  mis.CtlType = ODT_LISTBOX;
  mis.CtlID = static_cast<UINT>(GetDlgCtrlID(lb.hwnd_));
  mis.itemID = 0;
  mis.itemHeight = static_cast<UINT>(item_height(lb));
  if (parent) SendMessageW(parent, WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
  if (mis.itemHeight > 0) lb.item_height_ = static_cast<int>(mis.itemHeight);
}

int rows_shown(ListBox& lb) {
  RECT rc;
  GetClientRect(lb.hwnd_, &rc);
  return std::max(1, static_cast<int>(rc.bottom - rc.top) / item_height(lb));
}

int count(const ListBox& lb) {
  return static_cast<int>(lb.lines_.size());
}

int max_top(ListBox& lb) {
  return std::max(0, count(lb) - rows_shown(lb));
}

void update_scroll_bar(ListBox& lb) {
  if (!lb.vscroll_) return;
  SCROLLINFO si{};
  si.cbSize = sizeof(si);
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  if (style_of(lb.hwnd_) & LBS_DISABLENOSCROLL) si.fMask |= SIF_DISABLENOSCROLL;
  si.nMin = 0;
  si.nMax = std::max(0, count(lb) - 1);
  si.nPage = static_cast<UINT>(rows_shown(lb));
  si.nPos = lb.top_;
  SetScrollInfo(lb.hwnd_, SB_VERT, &si, TRUE);
}

RECT line_rect(ListBox& lb, int index) {
  RECT rc;
  GetClientRect(lb.hwnd_, &rc);
  int h = item_height(lb);
  rc.top = (index - lb.top_) * h;
  rc.bottom = rc.top + h;
  return rc;
}

void invalidate_line(ListBox& lb, int index) {
  if (index < 0 || index >= count(lb)) return;
  RECT rc = line_rect(lb, index);
  InvalidateRect(lb.hwnd_, &rc, TRUE);
}

void set_top(ListBox& lb, int top) {
  top = std::clamp(top, 0, max_top(lb));
  if (top == lb.top_) return;
  lb.top_ = top;
  update_scroll_bar(lb);
  InvalidateRect(lb.hwnd_, nullptr, TRUE);
}

void ensure_visible(ListBox& lb, int index) {
  if (index < 0) return;
  int rows = rows_shown(lb);
  if (index < lb.top_)
    set_top(lb, index);
  else if (index >= lb.top_ + rows)
    set_top(lb, index - rows + 1);
}

// ------------------------------------------------------------ selection
// Gives whether the selection changed.
bool select(ListBox& lb, int index) {
  if (index < -1 || index >= count(lb)) index = -1;
  if (style_of(lb.hwnd_) & LBS_NOSEL) index = -1;
  if (index == lb.sel_) return false;
  invalidate_line(lb, lb.sel_);
  invalidate_line(lb, lb.caret_);
  lb.sel_ = index;
  if (index >= 0) lb.caret_ = index;
  invalidate_line(lb, index);
  ensure_visible(lb, index);
  return true;
}

// A selection the user made: the parent hears of it.
void user_select(ListBox& lb, int index) {
  if (select(lb, index)) notify(lb.hwnd_, LBN_SELCHANGE);
}

// ------------------------------------------------------------ insert/delete
// After lines came or went: the scroll bar and the picture follow at once, or
// once drawing is turned back on, so that filling a list with its drawing off
// costs no scroll-bar work per line.
void lines_changed(ListBox& lb) {
  if (lb.redraw_off_) {
    lb.layout_pending_ = true;
    return;
  }
  update_scroll_bar(lb);
  InvalidateRect(lb.hwnd_, nullptr, TRUE);
}

void renumber_from(ListBox& lb, int from) {
  for (int i = from; i < count(lb); ++i) lb.lines_[static_cast<size_t>(i)]->index = i;
}

// Where a sorted list puts a new text: after the lines that compare lower or equal.
int sorted_position(const ListBox& lb, std::wstring_view key) {
  auto it = std::upper_bound(lb.lines_.begin(), lb.lines_.end(), key,
                             [](std::wstring_view k, const LinePtr& line) { return k < line->key(); });
  return static_cast<int>(it - lb.lines_.begin());
}

LRESULT insert(ListBox& lb, int at, LPARAM lp) {
  const bool strings = has_strings(lb);
  const wchar_t* text = strings ? reinterpret_cast<const wchar_t*>(lp) : nullptr;
  if (strings && !text) text = L"";
  const size_t len = strings ? wcslen(text) : 0;
  const size_t bytes = sizeof(Line) + (2 * len + 1) * sizeof(wchar_t);
  void* room = lb.store_.take(bytes);
  LinePtr line(new (room != nullptr ? room : ::operator new(bytes)) Line);
  line->stored = room != nullptr;
  if (strings) {
    line->text_len = line->key_len = len;
    copy_and_fold(line->chars(), line->chars() + len, text, len);
    line->chars()[2 * len] = 0;
  } else {
    line->data = static_cast<ULONG_PTR>(lp);
  }
  if (at < 0 || at > count(lb)) at = count(lb);
  Line* raw = line.get();
  lb.lines_.insert(lb.lines_.begin() + at, std::move(line));
  if (strings) lb.by_text_.add(raw);
  renumber_from(lb, at);
  if (lb.sel_ >= at) ++lb.sel_;
  if (lb.caret_ >= at && count(lb) > 1) ++lb.caret_;
  lines_changed(lb);
  return at;
}

LRESULT add(ListBox& lb, LPARAM lp) {
  int at = count(lb);
  if ((lb.create_style_ & LBS_SORT) && has_strings(lb)) {
    const auto* text = reinterpret_cast<const wchar_t*>(lp);
    at = sorted_position(lb, folded_query(text ? text : L""));
  }
  return insert(lb, at, lp);
}

// The parent of an owner-drawn list hears of a line going.
void tell_deleted(ListBox& lb, int at) {
  if (!owner_drawn(lb)) return;
  DELETEITEMSTRUCT dis{};
  dis.CtlType = ODT_LISTBOX;
  dis.CtlID = static_cast<UINT>(GetDlgCtrlID(lb.hwnd_));
  dis.itemID = static_cast<UINT>(at);
  dis.hwndItem = lb.hwnd_;
  dis.itemData = lb.lines_[static_cast<size_t>(at)]->data;
  HWND parent = GetParent(lb.hwnd_);
  if (parent) SendMessageW(parent, WM_DELETEITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

// The one place a single line leaves the list: the parent hears of it, and
// every position that pointed at it or beyond moves.
void erase(ListBox& lb, int at) {
  Line* line = lb.lines_[static_cast<size_t>(at)].get();
  tell_deleted(lb, at);
  lb.by_text_.remove(line);
  lb.lines_.erase(lb.lines_.begin() + at);
  renumber_from(lb, at);
  if (lb.sel_ == at)
    lb.sel_ = -1;
  else if (lb.sel_ > at)
    --lb.sel_;
  if (lb.caret_ >= at && lb.caret_ > 0) --lb.caret_;
  lb.top_ = std::clamp(lb.top_, 0, max_top(lb));
}

LRESULT delete_line(ListBox& lb, WPARAM wp) {
  int at = static_cast<int>(wp);
  if (at < 0 || at >= count(lb)) return LB_ERR;
  erase(lb, at);
  lines_changed(lb);
  return count(lb);
}

// Every line goes, the last first. The parent of an owner-drawn list hears of
// each one, and may look at the list meanwhile: the lines not yet gone stay
// in place and findable until the end, when the index goes in one step.
void reset(ListBox& lb) {
  if (owner_drawn(lb))
    for (int at = count(lb) - 1; at >= 0; at = std::min(at, count(lb)) - 1) tell_deleted(lb, at);
  lb.by_text_.clear();
  lb.lines_.clear();
  lb.store_.clear();
  lb.sel_ = -1;
  lb.caret_ = 0;
  lb.top_ = 0;
  lines_changed(lb);
}

// ---------------------------------------------------------------- search
// Among the lines found (each call of next() gives one, then null; all of
// their keys satisfy `matches`), the first after `start` in list order,
// wrapping around to the top; start -1 searches from the first line. Two
// walks run in lockstep: through the matches, keeping the best position, and
// down the list from the start line, stopping at the first line that matches.
// Which ever ends first answers, so a rare text costs its few matches and a
// common prefix the few lines before its first match.
template <typename Next, typename Matches>
LRESULT first_after(const ListBox& lb, Next next, int start, Matches matches) {
  const Line* found = next();
  if (found == nullptr) return LB_ERR;
  int n = count(lb);
  int best_after = -1, best_any = -1;
  for (int k = 1; k <= n; ++k) {
    int i = (start + k) % n;
    const Line& line = *lb.lines_[static_cast<size_t>(i)];
    if (line.indexed && matches(line.key())) return i;
    if (found != nullptr) {
      int j = found->index;
      if (j > start && (best_after < 0 || j < best_after)) best_after = j;
      if (best_any < 0 || j < best_any) best_any = j;
      if ((found = next()) == nullptr) return best_after >= 0 ? best_after : best_any;
    }
  }
  return LB_ERR;
}

LRESULT find_exact(ListBox& lb, WPARAM wp, LPARAM lp) {
  int start = static_cast<int>(wp);
  if (!has_strings(lb)) {
    // Without strings a list compares item data.
    int n = count(lb);
    for (int k = 1; k <= n; ++k) {
      int i = ((start < 0 ? -1 : start) + k) % n;
      if (lb.lines_[static_cast<size_t>(i)]->data == static_cast<ULONG_PTR>(lp)) return i;
    }
    return LB_ERR;
  }
  const auto* text = reinterpret_cast<const wchar_t*>(lp);
  if (!text) return LB_ERR;
  const std::wstring_view key = folded_query(text);
  TextIndex::EqualWalk equal(lb.by_text_, key);
  return first_after(
      lb, [&equal]() { return equal.next(); }, start >= count(lb) || start < -1 ? -1 : start,
      [key](std::wstring_view k) { return k == key; });
}

LRESULT find_prefix(ListBox& lb, WPARAM wp, LPARAM lp) {
  if (!has_strings(lb)) return find_exact(lb, wp, lp);
  int start = static_cast<int>(wp);
  if (start >= count(lb)) start = -1;
  const auto* text = reinterpret_cast<const wchar_t*>(lp);
  if (!text || count(lb) == 0) return LB_ERR;
  const std::wstring_view prefix = folded_query(text);
  if (prefix.empty()) return (start + 1) % count(lb);  // every line begins with nothing
  auto [first, last] = lb.by_text_.with_prefix(prefix);
  return first_after(
      lb, [first = first, last = last]() mutable { return first != last ? (first++)->line : nullptr; },
      start < -1 ? -1 : start,
      [prefix](std::wstring_view k) { return k.compare(0, prefix.size(), prefix) == 0; });
}

// ----------------------------------------------------------------- painting
void paint_line(ListBox& lb, HDC dc, int index, const RECT& rc) {
  const Line& line = *lb.lines_[static_cast<size_t>(index)];
  bool selected = index == lb.sel_;
  bool focus = lb.focused_ && index == lb.caret_;
  bool enabled = IsWindowEnabled(lb.hwnd_) != FALSE;
  if (owner_drawn(lb)) {
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_LISTBOX;
    dis.CtlID = static_cast<UINT>(GetDlgCtrlID(lb.hwnd_));
    dis.itemID = static_cast<UINT>(index);
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = (selected ? ODS_SELECTED : 0) | (focus ? ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED);
    dis.hwndItem = lb.hwnd_;
    dis.hDC = dc;
    dis.rcItem = rc;
    dis.itemData = line.data;
    HWND parent = GetParent(lb.hwnd_);
    if (parent) SendMessageW(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    return;
  }
  if (selected) FillRect(dc, &rc, GetSysColorBrush(COLOR_HIGHLIGHT));
  SetTextColor(dc, GetSysColor(!enabled   ? COLOR_GRAYTEXT
                               : selected ? COLOR_HIGHLIGHTTEXT
                                          : COLOR_WINDOWTEXT));
  SetBkMode(dc, TRANSPARENT);
  RECT text = rc;
  text.left += 2;
  DrawTextW(dc, line.chars(), static_cast<int>(line.text_len), &text,
            DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  if (focus) DrawFocusRect(dc, &rc);
}

void paint(ListBox& lb, HDC dc) {
  RECT client;
  GetClientRect(lb.hwnd_, &client);
  HWND parent = GetParent(lb.hwnd_);
  HBRUSH brush =
      parent ? reinterpret_cast<HBRUSH>(SendMessageW(parent, WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(dc),
                                                     reinterpret_cast<LPARAM>(lb.hwnd_)))
             : nullptr;
  FillRect(dc, &client, brush ? brush : GetSysColorBrush(COLOR_WINDOW));
  HGDIOBJ old = SelectObject(dc, lb.font_ ? lb.font_ : GetStockObject(DEFAULT_GUI_FONT));
  int h = item_height(lb);
  for (int i = lb.top_; i < count(lb); ++i) {
    RECT rc = line_rect(lb, i);
    if (rc.top >= client.bottom) break;
    (void)h;
    paint_line(lb, dc, i, rc);
  }
  SelectObject(dc, old);
}

// ----------------------------------------------------------------- input
int line_at(ListBox& lb, LPARAM lp) {
  int y = static_cast<short>(HIWORD(lp));
  if (count(lb) == 0) return -1;
  int i = lb.top_ + (y < 0 ? -1 : y / item_height(lb));
  return std::clamp(i, 0, count(lb) - 1);
}

void on_key(ListBox& lb, WPARAM vk) {
  int n = count(lb);
  if (n == 0) return;
  int from = lb.sel_ >= 0 ? lb.sel_ : lb.caret_;
  int page = std::max(1, rows_shown(lb) - 1);
  int to = from;
  switch (vk) {
    case VK_UP:
    case VK_LEFT:
      to = lb.sel_ < 0 ? 0 : from - 1;
      break;
    case VK_DOWN:
    case VK_RIGHT:
      to = lb.sel_ < 0 ? 0 : from + 1;
      break;
    case VK_PRIOR:
      to = from - page;
      break;
    case VK_NEXT:
      to = from + page;
      break;
    case VK_HOME:
      to = 0;
      break;
    case VK_END:
      to = n - 1;
      break;
    default:
      return;
  }
  user_select(lb, std::clamp(to, 0, n - 1));
}

// A typed letter chooses the next line that begins with it.
void on_char(ListBox& lb, wchar_t c) {
  if (!has_strings(lb) || c < L' ') return;
  wchar_t text[2] = {c, 0};
  LRESULT found = find_prefix(lb, static_cast<WPARAM>(lb.sel_), reinterpret_cast<LPARAM>(text));
  if (found != LB_ERR) user_select(lb, static_cast<int>(found));
}

void on_vscroll(ListBox& lb, WPARAM wp) {
  int rows = rows_shown(lb);
  switch (LOWORD(wp)) {
    case SB_LINEUP:
      set_top(lb, lb.top_ - 1);
      break;
    case SB_LINEDOWN:
      set_top(lb, lb.top_ + 1);
      break;
    case SB_PAGEUP:
      set_top(lb, lb.top_ - std::max(1, rows - 1));
      break;
    case SB_PAGEDOWN:
      set_top(lb, lb.top_ + std::max(1, rows - 1));
      break;
    case SB_TOP:
      set_top(lb, 0);
      break;
    case SB_BOTTOM:
      set_top(lb, max_top(lb));
      break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
      set_top(lb, static_cast<short>(HIWORD(wp)));
      break;
    default:
      break;
  }
}

// ------------------------------------------------------------ get/set
LRESULT get_text(ListBox& lb, WPARAM wp, LPARAM lp) {
  int i = static_cast<int>(wp);
  if (i < 0 || i >= count(lb) || !lp) return LB_ERR;
  const Line& line = *lb.lines_[static_cast<size_t>(i)];
  if (!has_strings(lb)) {
    *reinterpret_cast<ULONG_PTR*>(lp) = line.data;
    return sizeof(ULONG_PTR);
  }
  auto* out = reinterpret_cast<wchar_t*>(lp);
  std::copy_n(line.chars(), line.text_len, out);
  out[line.text_len] = 0;
  return static_cast<LRESULT>(line.text_len);
}

LRESULT item_rect(ListBox& lb, WPARAM wp, LPARAM lp) {
  int i = static_cast<int>(wp);
  if (i < 0 || i >= count(lb) || !lp) return LB_ERR;
  *reinterpret_cast<RECT*>(lp) = line_rect(lb, i);
  return LB_OKAY;
}

// ------------------------------------------------------------ window procedure
LRESULT handle(ListBox& lb, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE:
      lb.vscroll_ = (reinterpret_cast<const CREATESTRUCTW*>(lp)->style & WS_VSCROLL) != 0;
      if (owner_drawn(lb)) measure_owner_drawn(lb);
      update_scroll_bar(lb);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFONT:
      lb.font_ = reinterpret_cast<HFONT>(wp);
      if (!owner_drawn(lb)) lb.item_height_ = 0;
      update_scroll_bar(lb);
      if (LOWORD(lp)) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(lb.font_);
    case WM_SETREDRAW: {
      LRESULT r = DefWindowProcW(hwnd, msg, wp, lp);
      lb.redraw_off_ = wp == FALSE;

      if (!lb.redraw_off_ && lb.layout_pending_) {
        lb.layout_pending_ = false;
        lines_changed(lb);
        // A list filled with its drawing off is ordered for prefix searches now, so that the first
        // search typed into it answers at once.
        lb.by_text_.settle();
      }
      return r;
    }
    case WM_SIZE:
      lb.top_ = std::clamp(lb.top_, 0, max_top(lb));
      update_scroll_bar(lb);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_SETFOCUS:
      lb.focused_ = true;
      invalidate_line(lb, lb.caret_);
      notify(hwnd, LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      lb.focused_ = false;
      lb.tracking_ = false;
      invalidate_line(lb, lb.caret_);
      notify(hwnd, LBN_KILLFOCUS);
      return 0;
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_LBUTTONDOWN:
      SetFocus(hwnd);
      if (!IsWindow(hwnd)) return 0;
      SetCapture(hwnd);
      lb.tracking_ = true;
      user_select(lb, line_at(lb, lp));
      return 0;
    case WM_MOUSEMOVE:
      if (lb.tracking_ && (wp & MK_LBUTTON)) user_select(lb, line_at(lb, lp));
      return 0;
    case WM_LBUTTONUP:
      lb.tracking_ = false;
      if (GetCapture() == hwnd) ReleaseCapture();
      return 0;
    case WM_LBUTTONDBLCLK:
      SetFocus(hwnd);
      if (!IsWindow(hwnd)) return 0;
      user_select(lb, line_at(lb, lp));
      if (line_at(lb, lp) >= 0 && static_cast<short>(HIWORD(lp)) < count(lb) * item_height(lb))
        notify(hwnd, LBN_DBLCLK);
      return 0;
    case WM_KEYDOWN:
      on_key(lb, wp);
      return 0;
    case WM_CHAR:
      on_char(lb, static_cast<wchar_t>(wp));
      return 0;
    case WM_VSCROLL:
      on_vscroll(lb, wp);
      return 0;
    case WM_MOUSEWHEEL: {
      int notches = static_cast<short>(HIWORD(wp)) / WHEEL_DELTA;
      set_top(lb, lb.top_ - notches * 3);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT fills the whole list
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (dc) paint(lb, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case LB_ADDSTRING:
      return add(lb, lp);
    case LB_INSERTSTRING:
      return insert(lb, static_cast<int>(wp), lp);
    case LB_DELETESTRING:
      return delete_line(lb, wp);
    case LB_RESETCONTENT:
      reset(lb);
      return 0;
    case LB_GETCOUNT:
      return count(lb);
    case LB_INITSTORAGE:
      lb.lines_.reserve(lb.lines_.size() + static_cast<size_t>(wp));
      lb.store_.announce(static_cast<size_t>(wp));
      if (has_strings(lb)) lb.by_text_.reserve(static_cast<size_t>(wp));
      return static_cast<LRESULT>(lb.lines_.capacity());
    case LB_FINDSTRINGEXACT:
      return find_exact(lb, wp, lp);
    case LB_FINDSTRING:
      return find_prefix(lb, wp, lp);
    case LB_SELECTSTRING: {
      LRESULT found = find_prefix(lb, wp, lp);
      if (found != LB_ERR) select(lb, static_cast<int>(found));
      return found;
    }
    case LB_GETTEXT:
      return get_text(lb, wp, lp);
    case LB_GETTEXTLEN: {
      int i = static_cast<int>(wp);
      if (i < 0 || i >= count(lb)) return LB_ERR;
      return has_strings(lb) ? static_cast<LRESULT>(lb.lines_[static_cast<size_t>(i)]->text_len)
                             : static_cast<LRESULT>(sizeof(ULONG_PTR));
    }
    case LB_GETITEMDATA: {
      int i = static_cast<int>(wp);
      if (i < 0 || i >= count(lb)) return LB_ERR;
      return static_cast<LRESULT>(lb.lines_[static_cast<size_t>(i)]->data);
    }
    case LB_SETITEMDATA: {
      int i = static_cast<int>(wp);
      if (i < 0 || i >= count(lb)) return LB_ERR;
      lb.lines_[static_cast<size_t>(i)]->data = static_cast<ULONG_PTR>(lp);
      return LB_OKAY;
    }
    case LB_GETCURSEL:
      return lb.sel_;
    case LB_SETCURSEL: {
      int i = static_cast<int>(wp);
      select(lb, i);
      return i >= 0 && i < count(lb) ? i : LB_ERR;
    }
    case LB_GETSEL: {
      int i = static_cast<int>(wp);
      if (i < 0 || i >= count(lb)) return LB_ERR;
      return i == lb.sel_ ? 1 : 0;
    }
    case LB_GETSELCOUNT:
    case LB_GETSELITEMS:
      return LB_ERR;  // single-selection list
    case LB_GETTOPINDEX:
      return lb.top_;
    case LB_SETTOPINDEX: {
      int i = static_cast<int>(wp);
      if (i < 0 || (i >= count(lb) && count(lb) > 0)) return LB_ERR;
      set_top(lb, i);
      return LB_OKAY;
    }
    case LB_GETCARETINDEX:
      return lb.caret_;
    case LB_SETCARETINDEX: {
      int i = static_cast<int>(wp);
      if (i < 0 || i >= count(lb)) return LB_ERR;
      invalidate_line(lb, lb.caret_);
      lb.caret_ = i;
      invalidate_line(lb, i);
      ensure_visible(lb, i);
      return LB_OKAY;
    }
    case LB_GETITEMHEIGHT:
      return item_height(lb);
    case LB_SETITEMHEIGHT:
      if (LOWORD(lp) == 0 || LOWORD(lp) > 255) return LB_ERR;
      lb.item_height_ = LOWORD(lp);
      update_scroll_bar(lb);
      InvalidateRect(hwnd, nullptr, TRUE);
      return LB_OKAY;
    case LB_GETITEMRECT:
      return item_rect(lb, wp, lp);
    case LB_ITEMFROMPOINT: {
      int y = static_cast<short>(HIWORD(lp));
      int i = lb.top_ + (y < 0 ? -1 : y / item_height(lb));
      bool outside = i < 0 || i >= count(lb);
      return MAKELONG(std::clamp(i, 0, std::max(0, count(lb) - 1)), outside ? 1 : 0);
    }
    default:
      return DefWindowProcW(hwnd, msg, wp, lp);
  }
}

LRESULT CALLBACK listbox_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  ListBox* lb = state(hwnd);
  if (!lb) {
    if (msg != WM_NCCREATE) return DefWindowProcW(hwnd, msg, wp, lp);
    lb = new ListBox;
    lb->hwnd_ = hwnd;
    if (lp) lb->create_style_ = static_cast<DWORD>(reinterpret_cast<const CREATESTRUCTW*>(lp)->style);
    SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(lb));
    return DefWindowProcW(hwnd, msg, wp, lp);
  }
  if (msg == WM_DESTROY) {
    // The parent of an owner-drawn list hears of every line going while both still stand.
    reset(*lb);
    return DefWindowProcW(hwnd, msg, wp, lp);
  }
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, 0, 0);
    forget_list(hwnd);
    delete lb;
    return DefWindowProcW(hwnd, msg, wp, lp);
  }
  return handle(*lb, hwnd, msg, wp, lp);
}

bool register_listbox_class() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.style = CS_GLOBALCLASS | CS_DBLCLKS | CS_PARENTDC;
  wc.lpfnWndProc = listbox_proc;
  wc.cbWndExtra = sizeof(ListBox*);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = WC_LISTBOXW;
  if (RegisterClassExW(&wc)) return true;
  return GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

const bool g_registered_at_load [[maybe_unused]] =
    register_class_on_demand(WC_LISTBOXW, register_listbox_class);

}  // namespace
}  // namespace standin::controls
