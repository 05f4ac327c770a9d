// DrawTextW: formatted text in a rectangle. Mnemonic prefixes, tab
// expansion, line breaks and word wrapping, ellipses, alignment and the
// measuring mode all share one layout, so what DT_CALCRECT reports is what
// a draw covers.
#include <algorithm>
#include <cstring>

#include "gdi_internal.h"

namespace standin::gdi {
namespace {

// Lays out and draws text for DrawTextW. The call strips mnemonic prefixes with strip_prefixes,
// splits the result into Line records with break_lines, shortens each with apply_ellipsis and
// measures it with Layout, whose advances expand tabs; it then either reports the covered
// rectangle or draws each line with draw_text_run. Each Line carries its text, underline positions
// relative to that text and its width, so the marks must be remapped whenever a line is cut or its
// text replaced.
struct Line {
  std::wstring text_;
  std::vector<int> underline_;  // indices into text_
  int width_ = 0;
};

struct Layout {
  DeviceContext& dc_;
  UINT format_;
  // Zero unless DT_EXPANDTABS; a tab then runs to the next multiple of this many pixels.
  int tab_width_ = 0;
  explicit Layout(DeviceContext& dc, UINT format) : dc_(dc), format_(format) {
    if (format & DT_EXPANDTABS) {
      // DT_TABSTOP takes the tab size in characters from bits 8 to 15 of format: 4 characters at
      // an average width of 7 give 28-pixel stops.
      int chars = (format & DT_TABSTOP) ? static_cast<int>((format >> 8) & 0xFF) : 8;
      tab_width_ = std::max(1, chars) * dc_font(dc).metrics_.tmAveCharWidth;
    }
  }

  // Per-character advances with tab stops expanded.
  std::vector<int> advances(const std::wstring& s) const {
    RealFont& f = dc_font(dc_);
    std::vector<int> adv(s.size(), 0);
    int x = 0;
    for (size_t i = 0; i < s.size(); ++i) {
      // The DC's character extra is added to every character, tabs included unless expanded.
      int a = f.glyph(s[i]).advance_ + dc_.state_.char_extra_;
      // With 28-pixel stops, a tab at x = 30 advances to 56, that is 26 pixels.
      if (s[i] == L'\t' && tab_width_ > 0) a = (x / tab_width_ + 1) * tab_width_ - x;
      adv[i] = a;
      x += a;
    }
    return adv;
  }

  // Rebuilt from the start of s each call, so tab stops count from the start of the string passed.
  int width(const std::wstring& s) const {
    int w = 0;
    for (int a : advances(s)) w += a;
    return w;
  }
};

// Removes mnemonic prefixes: "&&" stands for "&", "&x" underlines x.
std::wstring strip_prefixes(const wchar_t* s, int n, UINT format, std::vector<int>& underline) {
  std::wstring out;
  for (int i = 0; i < n; ++i) {
    if (s[i] == L'&' && !(format & DT_NOPREFIX)) {
      // A lone '&' at the end is dropped.
      if (i + 1 >= n) break;
      ++i;
      // The mark is the character's index in the output: "&File" marks 0 in "File". With
      // DT_HIDEPREFIX the prefix is removed but nothing is marked.
      if (s[i] != L'&' && !(format & DT_HIDEPREFIX)) underline.push_back(static_cast<int>(out.size()));
    }
    out += s[i];
  }
  return out;
}

// Splits at line ends (unless single-line) and wraps at spaces when asked.
std::vector<Line> break_lines(const Layout& lay, const std::wstring& text, const std::vector<int>& underline,
                              int max_width) {
  std::vector<Line> lines;
  auto marks_in = [&](size_t from, size_t to) {
    std::vector<int> m;
    for (int u : underline)
      if (u >= static_cast<int>(from) && u < static_cast<int>(to)) m.push_back(u - static_cast<int>(from));
    return m;
  };
  auto add = [&](size_t from, size_t to) {
    Line l;
    l.text_ = text.substr(from, to - from);
    l.underline_ = marks_in(from, to);
    lines.push_back(std::move(l));
  };
  // Single-line mode drops CR and LF but keeps everything else, moving underline marks to the
  // shortened text.
  if (lay.format_ & DT_SINGLELINE) {
    Line l;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == L'\r' || text[i] == L'\n') continue;
      for (int u : underline)
        if (u == static_cast<int>(i)) l.underline_.push_back(static_cast<int>(l.text_.size()));
      l.text_ += text[i];
    }
    lines.push_back(std::move(l));
    return lines;
  }
  size_t start = 0;
  // Allowing start == size lets a final line without a break be added; an empty text yields one
  // empty line.
  while (start <= text.size()) {
    size_t end = start;
    while (end < text.size() && text[end] != L'\r' && text[end] != L'\n') ++end;
    if (!(lay.format_ & DT_WORDBREAK)) {
      add(start, end);
    } else {
      // Greedy wrapping: a line takes words while they fit; a word wider
      // than the rectangle stays whole on its own line.
      size_t pos = start;
      do {
        size_t best = pos, scan = pos;
        while (scan < end) {
          size_t word_end = scan;
          while (word_end < end && text[word_end] == L' ') ++word_end;
          while (word_end < end && text[word_end] != L' ') ++word_end;
          if (lay.width(text.substr(pos, word_end - pos)) > max_width && best > pos) break;
          best = word_end;
          scan = word_end;
        }
        size_t line_end = best;
        size_t trimmed = line_end;
        while (trimmed > pos && text[trimmed - 1] == L' ') --trimmed;
        add(pos, trimmed);
        pos = line_end;
        while (pos < end && text[pos] == L' ') ++pos;
      } while (pos < end);
    }
    if (end >= text.size()) break;
    // CR LF counts as one break; a lone CR or LF counts as one each.
    start = end + ((text[end] == L'\r' && end + 1 < text.size() && text[end + 1] == L'\n') ? 2 : 1);
    // A break at the very end adds no empty last line.
    if (start == text.size()) break;
  }
  return lines;
}

// Shortens a line that does not fit: the end gives way to "...", or, for
// paths, the part before the last component does.
void apply_ellipsis(const Layout& lay, Line& line, int max_width) {
  UINT f = lay.format_;
  if (!(f & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS))) return;
  // Lines that fit are left as they are.
  if (lay.width(line.text_) <= max_width) return;
  const std::wstring dots = L"...";
  size_t slash = line.text_.find_last_of(L"\\/");
  // Path mode needs a separator after the first character; the last component, from the separator
  // on, stays whole while characters before it are dropped until the result fits, at worst down to
  // "..." plus the tail.
  if ((f & DT_PATH_ELLIPSIS) && slash != std::wstring::npos && slash > 0) {
    std::wstring tail = line.text_.substr(slash);
    for (size_t keep = slash; keep-- > 0;) {
      std::wstring candidate = line.text_.substr(0, keep) + dots + tail;
      if (lay.width(candidate) <= max_width || keep == 0) {
        std::vector<int> marks;
        for (int u : line.underline_)
          if (u < static_cast<int>(keep)) marks.push_back(u);
        line.text_ = candidate;
        line.underline_ = marks;
        return;
      }
    }
  }
  // Otherwise, DT_WORD_ELLIPSIS included, characters go from the end until text plus "..." fits,
  // possibly down to "..." alone.
  size_t keep = line.text_.size();
  while (keep > 0 && lay.width(line.text_.substr(0, keep) + dots) > max_width) --keep;
  std::vector<int> marks;
  // Marks on removed characters are dropped; kept ones keep their index since the cut is at the
  // end.
  for (int u : line.underline_)
    if (u < static_cast<int>(keep)) marks.push_back(u);
  line.text_ = line.text_.substr(0, keep) + dots;
  line.underline_ = marks;
}

}  // namespace

}  // namespace standin::gdi

using namespace standin::gdi;

extern "C" int WINAPI DrawTextW(HDC hdc, LPCWSTR text, int count, LPRECT rc, UINT format) {
  Lock lock(gdi_mutex());
  DeviceContext* dc = find_dc(hdc);
  // A null text is accepted only with a count of 0.
  if (!dc || !rc || (!text && count != 0)) return 0;
  // Any negative count means the text is NUL-terminated.
  int n = count < 0 ? static_cast<int>(wcslen(text)) : count;
  const TEXTMETRICW& tm = dc_font(*dc).metrics_;
  int line_height = tm.tmHeight + ((format & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);
  // Nothing to lay out: DT_CALCRECT collapses the rectangle to its top-left corner and the height
  // returned is 0.
  if (n == 0) {
    if (format & DT_CALCRECT) {
      rc->right = rc->left;
      rc->bottom = rc->top;
    }
    return 0;
  }
  Layout lay(*dc, format);
  std::vector<int> underline;
  std::wstring clean = strip_prefixes(text, n, format, underline);
  // The rectangle width is the limit for both wrapping and ellipses.
  int max_width = rc->right - rc->left;
  std::vector<Line> lines = break_lines(lay, clean, underline, max_width);
  for (Line& l : lines) {
    apply_ellipsis(lay, l, max_width);
    l.width_ = lay.width(l.text_);
  }
  // The caller's buffer gets the shortened text; it has room for the dots.
  if ((format & DT_MODIFYSTRING) && (format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS)) &&
      lines.size() == 1 && lines[0].text_ != clean) {
    wcscpy(const_cast<LPWSTR>(text), lines[0].text_.c_str());
  }
  // The height of all lines, returned by both measuring and drawing.
  int total = static_cast<int>(lines.size()) * line_height;
  if (format & DT_CALCRECT) {
    int widest = 0;
    for (const Line& l : lines) widest = std::max(widest, l.width_);
    rc->right = rc->left + widest;
    rc->bottom = rc->top + total;
    return total;
  }
  int y = rc->top;
  // Vertical placement applies to single-line text only: a 40-pixel rectangle and 16-pixel lines
  // give y = top + 12 when centred.
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER)
      y = rc->top + (rc->bottom - rc->top - line_height) / 2;
    else if (format & DT_BOTTOM)
      y = rc->bottom - line_height;
  }
  int first_y = y;
  const RECT* clip = (format & DT_NOCLIP) ? nullptr : rc;
  for (const Line& l : lines) {
    int x = rc->left;
    if (format & DT_CENTER)
      x = rc->left + (max_width - l.width_) / 2;
    else if (format & DT_RIGHT)
      x = rc->right - l.width_;
    std::vector<int> adv = lay.advances(l.text_);
    std::wstring shown = l.text_;
    // Tabs are drawn as spaces; their width comes from adv.
    for (wchar_t& c : shown)
      if (c == L'\t' && lay.tab_width_ > 0) c = L' ';
    if (format & DT_PREFIXONLY) {
      // Only the underlines: draw them through a run of spaces.
      int saved_mode = dc->state_.bk_mode_;
      // Transparent mode keeps the blank run from painting the background over the text already
      // there.
      dc->state_.bk_mode_ = TRANSPARENT;
      std::wstring blank(shown.size(), L' ');
      draw_text_run(*dc, x, y, blank.c_str(), static_cast<int>(blank.size()), clip, adv.data(), l.underline_);
      dc->state_.bk_mode_ = saved_mode;
    } else {
      draw_text_run(*dc, x, y, shown.c_str(), static_cast<int>(shown.size()), clip, adv.data(), l.underline_);
    }
    y += line_height;
  }
  // For a single line placed lower, the result counts from rc->top to the text's bottom, offset
  // included.
  if ((format & DT_SINGLELINE) && (format & (DT_VCENTER | DT_BOTTOM))) return first_y - rc->top + total;
  return total;
}
