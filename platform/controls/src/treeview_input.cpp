// The tree view and its user: mouse clicks, double clicks and drags,
// keyboard navigation and incremental search, in-place label editing with
// the control's own edit child, and the tooltip that shows labels the
// window cuts off (or the parent's info tips).
#include <algorithm>
#include <cwctype>
#include <vector>

#include "treeview_internal.h"

namespace standin::controls::tree {
namespace {

constexpr UINT_PTR kEditTimer = 0x7E01;  // a click on the selected label waits for a double click
constexpr DWORD kSearchTimeout = 1000;   // typed characters further apart start a new search
// Name of the window property that holds the edit child's previous window procedure; edit_hook
// reads it on every message and removes it on WM_NCDESTROY.
constexpr wchar_t kPrevProc[] = L"standin.treeview.edit.proc";
constexpr int kLabelMax = 260;  // a label as edited, its terminator included

LONG_PTR style_of(const Tree& t) {
  return GetWindowLongPtrW(t.hwnd_, GWL_STYLE);
}

POINT point_of(LPARAM lp) {
  return POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
}

// Always writes the hit-test flags; returns kNone when nothing was hit or when from_handle rejects
// the handle as stale.
Index hit(Tree& t, POINT pt, UINT* flags) {
  TVHITTESTINFO ht{};
  ht.pt = pt;
  hit_test(t, &ht);
  *flags = ht.flags;
  return ht.hItem ? from_handle(t, ht.hItem) : kNone;
}

// With TVS_FULLROWSELECT the indent and the space right of the label also count as the item, so a
// click anywhere on the row picks it.
bool on_item(const Tree& t, UINT flags) {
  if (flags & TVHT_ONITEM) return true;
  return (style_of(t) & TVS_FULLROWSELECT) && (flags & (TVHT_ONITEMRIGHT | TVHT_ONITEMINDENT));
}

// Declared ahead because edit_hook, defined next, ends the edit through it.
void finish_edit(Tree& t, bool cancel, bool refocus);

// Subclass procedure of the label editor. `mine` is false once the tree no longer names this edit
// as its current one, so a stale edit passes Enter, Escape and focus loss through untouched; a
// missing property falls back to DefWindowProcW.
LRESULT CALLBACK edit_hook(HWND e, UINT msg, WPARAM wp, LPARAM lp) {
  auto prev = reinterpret_cast<WNDPROC>(GetPropW(e, kPrevProc));
  if (!prev) prev = DefWindowProcW;
  HWND owner = GetParent(e);
  Tree* t = owner ? tree_of(owner) : nullptr;
  bool mine = t && t->edit_ == e;
  switch (msg) {
    case WM_GETDLGCODE:
      // Asking for all keys keeps a dialog from taking Enter or Escape for its default buttons;
      // the edit's own dialog code is kept alongside.
      return DLGC_WANTALLKEYS | CallWindowProcW(prev, e, msg, wp, lp);
    case WM_KEYDOWN:
      // Enter commits and Escape cancels; both return the focus to the tree.
      if (mine && (wp == VK_RETURN || wp == VK_ESCAPE)) {
        finish_edit(*t, wp == VK_ESCAPE, true);
        return 0;
      }
      break;
    case WM_CHAR:
      // The characters that follow those keys (27 is Escape's) are swallowed so the edit neither
      // inserts nor beeps.
      if (wp == L'\r' || wp == 27) return 0;
      break;
    case WM_KILLFOCUS: {
      // The edit handles the focus loss first; the typed text is then kept without refocusing the
      // tree, since the focus has gone elsewhere. ending_edit_ stops re-entry when finish_edit's
      // own DestroyWindow takes the focus away.
      LRESULT r = CallWindowProcW(prev, e, msg, wp, lp);
      if (mine && !t->ending_edit_) finish_edit(*t, false, false);
      return r;
    }
    case WM_NCDESTROY: {
      // The property goes and the previous procedure is put back before it sees WM_NCDESTROY, so
      // edit_hook is never reached through this window again.
      RemovePropW(e, kPrevProc);
      SetWindowLongPtrW(e, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(prev));
      return CallWindowProcW(prev, e, msg, wp, lp);
    }
    default:
      break;
  }
  return CallWindowProcW(prev, e, msg, wp, lp);
}

// Order matters: read the text, send TVN_ENDLABELEDITW, then find the item again by handle,
// because the parent may delete it or destroy the tree while answering, then store the text, and
// only then destroy the edit. ending_edit_ makes the focus-loss calls that the notification or the
// destruction trigger return at once.
void finish_edit(Tree& t, bool cancel, bool refocus) {
  if (!t.edit_ || t.ending_edit_) return;
  t.ending_edit_ = true;
  KillTimer(t.hwnd_, kEditTimer);
  HWND e = t.edit_;
  Index i = t.edit_item_;
  // The label is cut to what the edit allows however the text got there.
  wchar_t buffer[kLabelMax] = {0};
  GetWindowTextW(e, buffer, kLabelMax);
  HTREEITEM handle = to_handle(t, i);
  NMTVDISPINFOW nm{};
  nm.item.mask = TVIF_TEXT | TVIF_HANDLE | TVIF_PARAM;
  nm.item.hItem = handle;
  nm.item.lParam = i != kNone ? t.items_[i].param_ : 0;
  // A cancelled edit reaches the parent with a null text and no room.
  nm.item.pszText = cancel ? nullptr : buffer;
  nm.item.cchTextMax = cancel ? 0 : kLabelMax;
  LRESULT keep = notify(t, TVN_ENDLABELEDITW, &nm);
  // A parent may point pszText at a text of its own: that is the one kept.
  std::wstring_view kept_text;
  // The parent's text is copied into `accepted` at once; a text of 300 characters is cut to 259,
  // what kLabelMax leaves beside the terminator.
  if (!cancel && nm.item.pszText) kept_text = std::wstring_view(nm.item.pszText);
  if (kept_text.size() >= static_cast<size_t>(kLabelMax)) kept_text = kept_text.substr(0, kLabelMax - 1);
  std::wstring accepted(kept_text);
  // A commit whose text the parent set to null counts as refused.
  if (!cancel && !nm.item.pszText) keep = FALSE;
  if (!t.dead_) {
    Index again = from_handle(t, handle);
    if (!cancel && keep && again != kNone) {
      Item& it = t.items_[again];
      // A label whose text the parent supplies is not stored here; the new text goes back to the
      // parent through TVN_SETDISPINFOW.
      if (it.text_.is_callback()) {
        NMTVDISPINFOW set{};
        set.item.mask = TVIF_TEXT | TVIF_HANDLE | TVIF_PARAM;
        set.item.hItem = handle;
        set.item.lParam = it.param_;
        set.item.pszText = accepted.data();
        set.item.cchTextMax = static_cast<int>(accepted.size() + 1);
        notify(t, TVN_SETDISPINFOW, &set);
      } else {
        it.text_.assign(accepted);
        // -1 makes the label be measured again before it is laid out.
        it.text_width_ = -1;
      }
      if (!t.dead_) invalidate_all(t);
    }
  }
  // Read before destruction: the tree takes the focus back only if the edit had it, so a click
  // that moved the focus elsewhere is not undone.
  bool had_focus = GetFocus() == e;
  t.edit_ = nullptr;
  t.edit_item_ = kNone;
  if (IsWindow(e)) DestroyWindow(e);
  if (!t.dead_ && refocus && had_focus) SetFocus(t.hwnd_);
  t.ending_edit_ = false;
}

}  // namespace

// Every ending asked for from outside returns the focus to the tree if the edit had it.
void end_edit(Tree& t, bool cancel) {
  finish_edit(t, cancel, true);
}

// The edit child tells of losing the focus through its notification too; either way the typed
// text is kept.
LRESULT on_command(Tree& t, WPARAM wp, LPARAM lp) {
  // If WM_KILLFOCUS already ended the edit, edit_ is null by now and this does nothing; while an
  // ending is under way, finish_edit returns at once.
  if (t.edit_ && reinterpret_cast<HWND>(lp) == t.edit_ && HIWORD(wp) == EN_KILLFOCUS)
    finish_edit(t, false, false);
  return 0;
}

// Any open edit is committed first. SetFocus and display_of can run other code (the old focus
// window, a parent answering for callback fields), so the item is looked up by handle again after
// each before it is used.
HWND begin_edit(Tree& t, Index i) {
  if (i == kNone) return nullptr;
  if (t.edit_) end_edit(t, false);
  if (t.dead_) return nullptr;
  HTREEITEM handle = to_handle(t, i);
  // Editing leaves the selection where it is.
  if (GetFocus() != t.hwnd_) SetFocus(t.hwnd_);
  if (t.dead_ || from_handle(t, handle) != i) return nullptr;
  ensure_visible(t, i);
  RECT label;
  if (!item_rect(t, i, true, &label)) return nullptr;
  RECT c;
  GetClientRect(t.hwnd_, &c);
  Display d = display_of(t, i, TVIF_TEXT);
  if (t.dead_ || from_handle(t, handle) != i) return nullptr;
  // Label width plus 16, at least 64, but never past the client's right edge and at least 1: a
  // 40-pixel label at x 100 in a 300-wide client gets 64; a 250-pixel one gets 266, cut to 200.
  int width = std::max<int>(label.right - label.left + 16, 64);
  width = std::max<int>(1, std::min<int>(width, c.right - label.left));
  // Created without WS_VISIBLE, one pixel above the label and two taller; it is shown only once
  // the parent has agreed.
  HWND e = CreateWindowExW(0, WC_EDITW, d.text.c_str(), WS_CHILD | WS_BORDER | ES_LEFT | ES_AUTOHSCROLL,
                           label.left, label.top - 1, width, label.bottom - label.top + 2, t.hwnd_, nullptr,
                           nullptr, nullptr);
  if (!e) return nullptr;  // no edit class: no in-place editing
  SendMessageW(e, WM_SETFONT, reinterpret_cast<WPARAM>(font_of(t)), FALSE);
  SendMessageW(e, EM_LIMITTEXT, kLabelMax - 1, 0);
  // The subclass is in place and the edit recorded before TVN_BEGINLABELEDITW, so the parent
  // already sees a working editor (for instance through t.edit_).
  LONG_PTR prev = SetWindowLongPtrW(e, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(edit_hook));
  SetPropW(e, kPrevProc, reinterpret_cast<HANDLE>(prev));
  t.edit_ = e;
  t.edit_item_ = i;
  // The parent gets a writable, terminated copy of the label; nothing it writes there is read
  // back.
  std::vector<wchar_t> text(d.text.begin(), d.text.end());
  text.push_back(0);
  NMTVDISPINFOW nm{};
  nm.item.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_STATE | TVIF_TEXT;
  nm.item.hItem = handle;
  nm.item.state = t.items_[i].state_;
  nm.item.stateMask = 0xFFFF;
  nm.item.lParam = t.items_[i].param_;
  nm.item.pszText = text.data();
  nm.item.cchTextMax = static_cast<int>(text.size());
  LRESULT refuse = notify(t, TVN_BEGINLABELEDITW, &nm);
  if (t.dead_) return nullptr;
  // A nonzero answer refuses; a changed t.edit_ means the parent started or ended an edit while
  // answering. Either way this edit is discarded, and the fields are cleared only if they still
  // name it.
  if (refuse || t.edit_ != e) {
    if (t.edit_ == e) {
      t.edit_ = nullptr;
      t.edit_item_ = kNone;
    }
    if (IsWindow(e)) DestroyWindow(e);
    return nullptr;
  }
  // All text selected, so typing replaces the label.
  SendMessageW(e, EM_SETSEL, 0, -1);
  ShowWindow(e, SW_SHOW);
  SetFocus(e);
  return e;
}

// ------------------------------------------------------------ mouse
namespace {

// The highlight moves through the window's own TVM_SELECTITEM message rather than by setting drop_
// directly.
void set_drop_highlight(Tree& t, HTREEITEM h) {
  SendMessageW(t.hwnd_, TVM_SELECTITEM, TVGN_DROPHILITE, reinterpret_cast<LPARAM>(h));
}

// The right button runs a short loop of its own, holding the capture until the button is released
// (a click: NM_RCLICK, then WM_CONTEXTMENU unless the parent handled the click) or the mouse
// leaves the drag rectangle (TVN_BEGINRDRAGW). The release never reaches the window procedure.
// Meanwhile the item pressed shows the drop highlight, so the parent can tell which one it was.
LRESULT track_right_button(Tree& t, POINT pt) {
  HWND hwnd = t.hwnd_;
  UINT flags = 0;
  Index i = hit(t, pt, &flags);
  if (!on_item(t, flags)) i = kNone;
  HTREEITEM handle = to_handle(t, i);
  // Kept by handle so restore can tell whether that item still exists.
  HTREEITEM previous_drop = to_handle(t, t.drop_);
  if (handle) set_drop_highlight(t, handle);
  POINT origin = pt;
  ClientToScreen(hwnd, &origin);
  // The still rectangle is centred on the press in screen coordinates, which MSG::pt uses: with
  // SM_CXDRAG 4, hx is 2 and x from origin-2 to origin+2 stays still.
  int hx = GetSystemMetrics(SM_CXDRAG) / 2, hy = GetSystemMetrics(SM_CYDRAG) / 2;
  RECT still{origin.x - hx, origin.y - hy, origin.x + hx + 1, origin.y + hy + 1};
  enum class Outcome { kCancelled, kReleased, kDragged } outcome = Outcome::kCancelled;
  POINT release = origin;
  SetCapture(hwnd);
  // The loop stops as soon as the tree is destroyed by a message it dispatches.
  for (bool done = false; !done && !t.dead_;) {
    MSG m;
    // WaitMessage sleeps until input arrives instead of spinning.
    if (!PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      WaitMessage();
      continue;
    }
    switch (m.message) {
      case WM_RBUTTONUP:
        outcome = Outcome::kReleased;
        release = m.pt;
        done = true;
        break;
      case WM_MOUSEMOVE:
        if (!PtInRect(&still, m.pt)) outcome = Outcome::kDragged, done = true;
        break;
      case WM_KEYDOWN:
        // Escape cancels; any other key is consumed.
        done = m.wParam == VK_ESCAPE;
        break;
      // A left press cancels the right-button gesture.
      case WM_LBUTTONDOWN:
        done = true;
        break;
      case WM_QUIT:
        // WM_QUIT is posted again so the application's own loop still ends.
        PostQuitMessage(static_cast<int>(m.wParam));
        done = true;
        break;
      default:
        if ((m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) ||
            (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST))
          break;  // other input while the button is held is consumed
        // Other messages are dispatched; if one of them takes the capture, the gesture ends as
        // cancelled.
        DispatchMessageW(&m);
        if (GetCapture() != hwnd) done = true;
        break;
    }
  }
  // A tree destroyed during the loop is not touched again.
  if (t.dead_) return 0;
  if (GetCapture() == hwnd) ReleaseCapture();
  // Only the highlight this press set is undone; the earlier highlight comes back if its item
  // still exists, otherwise the highlight is cleared.
  auto restore = [&] {
    if (t.dead_ || !handle || t.drop_ != from_handle(t, handle)) return;
    set_drop_highlight(t, previous_drop && from_handle(t, previous_drop) != kNone ? previous_drop : nullptr);
  };
  if (outcome == Outcome::kDragged) {
    restore();
    // Looked up by handle again since dispatched messages may have deleted the item; the drag
    // reports the press point in client coordinates.
    Index dragged = handle ? from_handle(t, handle) : kNone;
    if (!t.dead_ && dragged != kNone && !(style_of(t) & TVS_DISABLEDRAGDROP))
      notify_tv(t, TVN_BEGINRDRAGW, 0, kNone, dragged, pt);
    return 0;
  }
  // The context menu gets the release point in screen coordinates; restore runs after it so the
  // item stays highlighted while a menu is shown.
  if (outcome == Outcome::kReleased && notify_simple(t, NM_RCLICK) == 0 && !t.dead_)
    SendMessageW(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(release.x, release.y));
  restore();
  return 0;
}

}  // namespace

// had_focus is taken before SetFocus, so a press that only gives the tree the focus never counts
// as a click on the selected label. A plus/minus button toggles at once; any other left press is
// recorded and captured, and the selection moves only on release.
LRESULT on_button_down(Tree& t, bool right, LPARAM lp) {
  POINT pt = point_of(lp);
  bool had_focus = GetFocus() == t.hwnd_;
  if (t.edit_) end_edit(t, false);
  if (t.dead_) return 0;
  KillTimer(t.hwnd_, kEditTimer);
  if (GetFocus() != t.hwnd_) SetFocus(t.hwnd_);
  if (t.dead_) return 0;
  if (right) return track_right_button(t, pt);
  UINT flags = 0;
  Index i = hit(t, pt, &flags);
  if (i != kNone && (flags & TVHT_ONITEMBUTTON)) {
    expand(t, i, TVE_TOGGLE, true);
    return 0;
  }
  t.pressed_ = (i != kNone && on_item(t, flags)) ? i : kNone;
  // Counts as a check-box press only while the style had TVS_CHECKBOXES at its last change.
  t.press_on_check_ = t.pressed_ != kNone && (flags & TVHT_ONITEMSTATEICON) && t.check_boxes_;
  t.press_pt_ = pt;
  t.pressed_right_ = right;
  t.press_on_selected_ = had_focus && i != kNone && i == t.caret_ && (flags & TVHT_ONITEMLABEL);
  t.tracking_ = true;
  SetCapture(t.hwnd_);
  return 0;
}

// A release is ignored when nothing is tracked (a drag already began) or the other button goes up.
// The handle is taken before NM_CLICK because the parent may delete the item, and a nonzero answer
// stops all default handling.
LRESULT on_button_up(Tree& t, bool right, LPARAM lp) {
  (void)lp;
  if (!t.tracking_ || t.pressed_right_ != right) return 0;
  Index pressed = t.pressed_;
  HTREEITEM handle = to_handle(t, pressed);
  bool on_selected = t.press_on_selected_;
  t.tracking_ = false;
  t.pressed_ = kNone;
  if (GetCapture() == t.hwnd_) ReleaseCapture();
  // The parent hears of the click before the selection moves.
  LRESULT r = notify_simple(t, NM_CLICK);
  if (t.dead_ || r != 0) return 0;
  Index i = handle ? from_handle(t, handle) : kNone;
  if (i == kNone) return 0;
  // A click on the check box toggles it and leaves the selection alone.
  if (t.press_on_check_) {
    t.press_on_check_ = false;
    toggle_check(t, i);
    return 0;
  }
  // Kept so single_expand can close the branch the selection left.
  const Index old_caret = t.caret_;
  select(t, i, TVC_BYMOUSE);
  // Only when the selection really moved to i; select may be vetoed.
  if (!t.dead_ && t.caret_ == i) single_expand(t, old_caret, i);
  if (!t.dead_ && on_selected && (style_of(t) & TVS_EDITLABELS))
    SetTimer(t.hwnd_, kEditTimer, GetDoubleClickTime(), nullptr);
  return 0;
}

// With the control's own tooltip, a change of hovered item pops the tip. The drag test follows: a
// press becomes a drag once the held button moves more than SM_CXDRAG or SM_CYDRAG; with a value
// of 4, 5 pixels start it and 4 do not.
LRESULT on_mouse_move(Tree& t, WPARAM wp, LPARAM lp) {
  POINT pt = point_of(lp);
  if (t.tooltip_ && t.own_tooltip_) {
    UINT flags = 0;
    Index over = hit(t, pt, &flags);
    if (!on_item(t, flags)) over = kNone;
    if (over != t.hover_) {
      t.hover_ = over;
      SendMessageW(t.tooltip_, TTM_POP, 0, 0);
      // The wait for a tip starts over for the item now under the mouse.
      if (over != kNone && t.tooltip_) {
        // A moved mouse relayed with the cursor in screen coordinates restarts the tooltip's wait
        // for the new item.
        MSG m{t.hwnd_, WM_MOUSEMOVE, wp, lp, static_cast<DWORD>(GetMessageTime()), {}};
        GetCursorPos(&m.pt);
        SendMessageW(t.tooltip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
      }
    }
  }
  if (!t.tracking_ || t.pressed_ == kNone) return 0;
  bool held = t.pressed_right_ ? (wp & MK_RBUTTON) : (wp & MK_LBUTTON);
  if (!held) return 0;
  int dx = std::abs(static_cast<int>(pt.x - t.press_pt_.x));
  int dy = std::abs(static_cast<int>(pt.y - t.press_pt_.y));
  if (dx <= GetSystemMetrics(SM_CXDRAG) && dy <= GetSystemMetrics(SM_CYDRAG)) return 0;
  Index i = t.pressed_;
  bool right = t.pressed_right_;
  // Tracking ends before the notification so the later release is ignored; the pending edit timer
  // is dropped too.
  t.tracking_ = false;
  t.pressed_ = kNone;
  KillTimer(t.hwnd_, kEditTimer);
  if (GetCapture() == t.hwnd_) ReleaseCapture();
  if (!(style_of(t) & TVS_DISABLEDRAGDROP))
    notify_tv(t, right ? TVN_BEGINRDRAGW : TVN_BEGINDRAGW, 0, kNone, i, t.press_pt_);
  return 0;
}

// The handle is taken before NM_DBLCLK, since the parent may delete the item; a nonzero answer
// skips the default toggle, and a double click on the button toggles without asking.
LRESULT on_double_click(Tree& t, LPARAM lp) {
  KillTimer(t.hwnd_, kEditTimer);
  UINT flags = 0;
  Index i = hit(t, point_of(lp), &flags);
  HTREEITEM handle = to_handle(t, i);
  if (i != kNone && (flags & TVHT_ONITEMBUTTON)) {
    expand(t, i, TVE_TOGGLE, true);
    return 0;
  }
  if (notify_simple(t, NM_DBLCLK) != 0 || t.dead_) return 0;
  i = handle ? from_handle(t, handle) : kNone;
  if (i != kNone && on_item(t, flags)) expand(t, i, TVE_TOGGLE, true);
  return 0;
}

LRESULT on_timer(Tree& t, WPARAM id) {
  if (id != kEditTimer) return 0;
  KillTimer(t.hwnd_, kEditTimer);
  // Editing starts only if the tree still has the focus and a selected item when the wait ends.
  if (t.caret_ != kNone && GetFocus() == t.hwnd_) begin_edit(t, t.caret_);
  return 0;
}

// ------------------------------------------------------------ keyboard
namespace {

// Expands i and then each child's whole subtree, depth first; it stops below an item that
// expanding made invalid.
void expand_all(Tree& t, Index i) {
  HTREEITEM handle = to_handle(t, i);
  expand(t, i, TVE_EXPAND, true);
  if (t.dead_ || from_handle(t, handle) != i) return;
  for (Index c = t.items_[i].first_child_; c != kNone && !t.dead_; c = t.items_[c].next_) expand_all(t, c);
}

}  // namespace

// A nonzero TVN_KEYDOWN answer sets eat_char_ so the character that follows is not searched; the
// key is still handled. row is -1 when the caret is none or hidden, and moves then start at row 0.
LRESULT on_key_down(Tree& t, WPARAM vk) {
  NMTVKEYDOWN nm{};
  nm.wVKey = static_cast<WORD>(vk);
  nm.flags = 0;
  t.eat_char_ = notify(t, TVN_KEYDOWN, &nm) != 0;
  if (t.dead_) return 0;
  ensure_order(t);
  int rows = static_cast<int>(t.rows_.size());
  if (rows == 0) return 0;
  Index c = t.caret_;
  int row = row_of(t, c);
  // One row less than the window fully shows, at least 1: ten full rows make Page Down move nine.
  // go clamps, so Page Up from row 3 lands on row 0.
  int page = std::max(1, full_rows(t) - 1);
  auto go = [&](int r) {
    r = std::clamp(r, 0, rows - 1);
    const Index to = t.rows_[static_cast<size_t>(r)];
    if (select(t, to, TVC_BYKEYBOARD) && !t.dead_ && to != c && t.caret_ == to) single_expand(t, c, to);
  };
  switch (vk) {
    case VK_UP:
      go(row < 0 ? 0 : row - 1);
      break;
    case VK_DOWN:
      go(row < 0 ? 0 : row + 1);
      break;
    case VK_HOME:
      go(0);
      break;
    case VK_END:
      go(rows - 1);
      break;
    case VK_PRIOR:
      go(row < 0 ? 0 : row - page);
      break;
    case VK_NEXT:
      go(row < 0 ? 0 : row + page);
      break;
    case VK_LEFT:
      if (c == kNone) break;
      // Left closes an open item with children; otherwise it moves to the parent unless the item
      // is top-level.
      if ((t.items_[c].state_ & TVIS_EXPANDED) && has_children(t, c))
        expand(t, c, TVE_COLLAPSE, true);
      else if (t.items_[c].parent_ != kRoot)
        select(t, t.items_[c].parent_, TVC_BYKEYBOARD);
      break;
    case VK_BACK:
      if (c != kNone && t.items_[c].parent_ != kRoot) select(t, t.items_[c].parent_, TVC_BYKEYBOARD);
      break;
    case VK_RIGHT:
      // Right opens a closed item with children and moves into an open one.
      if (c == kNone || !has_children(t, c)) break;
      if (!(t.items_[c].state_ & TVIS_EXPANDED))
        expand(t, c, TVE_EXPAND, true);
      else if (t.items_[c].first_child_ != kNone)
        select(t, t.items_[c].first_child_, TVC_BYKEYBOARD);
      break;
    case VK_ADD:
      if (c != kNone) expand(t, c, TVE_EXPAND, true);
      break;
    case VK_SUBTRACT:
      if (c != kNone) expand(t, c, TVE_COLLAPSE, true);
      break;
    case VK_MULTIPLY:
      if (c != kNone) expand_all(t, c);
      break;
    case VK_RETURN:
      notify_simple(t, NM_RETURN);
      break;
    case VK_SPACE:
      // The space toggles the selected item's check box; its character searches nothing.
      if (c != kNone && toggle_check(t, c)) t.eat_char_ = true;
      break;
    default:
      break;
  }
  return 0;
}

namespace {

// Compares case-insensitively, one character at a time through towlower.
bool starts_with(const std::wstring& text, const std::wstring& prefix) {
  if (prefix.size() > text.size()) return false;
  for (size_t k = 0; k < prefix.size(); ++k)
    if (std::towlower(text[k]) != std::towlower(prefix[k])) return false;
  return true;
}

}  // namespace

// Typed characters select the next visible item whose label starts with
// them; repeating one character steps through the items starting with it.
LRESULT on_char(Tree& t, WPARAM ch) {
  // Drops the one character that follows a consumed key.
  if (t.eat_char_) {
    t.eat_char_ = false;
    return 0;
  }
  // Control characters and DEL neither search nor reset the search.
  if (ch < L' ' || ch == 127) return 0;
  DWORD now = GetTickCount();
  // The unsigned subtraction still measures the gap right when the tick count wraps.
  if (t.search_.empty() || now - t.search_time_ > kSearchTimeout) t.search_.clear();
  t.search_time_ = now;
  t.search_.push_back(static_cast<wchar_t>(ch));
  ensure_order(t);
  int rows = static_cast<int>(t.rows_.size());
  if (rows == 0) return 0;
  std::wstring prefix = t.search_;
  // "aaa" searches for "a" only, so each press steps to the next item starting with it.
  bool repeated = std::all_of(prefix.begin(), prefix.end(), [&](wchar_t x) { return x == prefix[0]; });
  if (repeated) prefix.resize(1);
  int start = std::max(0, row_of(t, t.caret_));
  // A one-character search starts on the row after the caret; a longer one starts at the caret, so
  // the selected item stays while it still matches. Caret on row 4 of 10, typing "b": rows 5 to 9,
  // then 0 to 4.
  int first = (prefix.size() == 1 && t.caret_ != kNone) ? start + 1 : start;
  for (int k = 0; k < rows; ++k) {
    Index i = t.rows_[static_cast<size_t>((first + k) % rows)];
    // display_of may ask the parent for the text, hence the dead_ checks.
    if (starts_with(display_of(t, i, TVIF_TEXT).text, prefix)) {
      if (t.dead_) return 0;
      select(t, i, TVC_BYKEYBOARD);
      return 0;
    }
    if (t.dead_) return 0;
  }
  MessageBeep(0);
  return 0;
}

// Returns 0 once the timeout has passed, even while search_ still holds text; a null `out` gets
// the length only, else it needs room for it plus a terminator.
LRESULT isearch_string(Tree& t, LPWSTR out) {
  if (t.search_.empty() || GetTickCount() - t.search_time_ > kSearchTimeout) return 0;
  if (out) {
    std::copy(t.search_.begin(), t.search_.end(), out);
    out[t.search_.size()] = 0;
  }
  return static_cast<LRESULT>(t.search_.size());
}

// ------------------------------------------------------------ tooltip
void create_tooltip(Tree& t) {
  if (style_of(t) & TVS_NOTOOLTIPS) return;
  HWND tip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, 0, 0, 0, 0,
                             t.hwnd_, nullptr, nullptr, nullptr);
  if (!tip) return;
  TTTOOLINFOW ti{};
  ti.cbSize = sizeof(ti);
  // No TTF_SUBCLASS: the control relays the mouse from its own procedure, so that no further
  // procedure stands before it in every message the window gets.
  ti.uFlags = TTF_IDISHWND | TTF_TRANSPARENT;
  ti.hwnd = t.hwnd_;
  ti.uId = reinterpret_cast<UINT_PTR>(t.hwnd_);
  ti.lpszText = LPSTR_TEXTCALLBACKW;
  SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
  t.tooltip_ = tip;
  t.own_tooltip_ = true;
}

// The relayed message carries the message time and the cursor in screen coordinates.
void relay_to_tooltip(Tree& t, UINT msg, WPARAM wp, LPARAM lp) {
  MSG m{t.hwnd_, msg, wp, lp, static_cast<DWORD>(GetMessageTime()), {}};
  GetCursorPos(&m.pt);
  SendMessageW(t.tooltip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
}

// The tooltip asks for the text of the item under the cursor: the parent's
// info tip with TVS_INFOTIP, otherwise the label when the window cuts it off.
LRESULT on_tooltip_notify(Tree& t, NMHDR* hdr) {
  if (!hdr || hdr->hwndFrom != t.tooltip_ || hdr->code != TTN_GETDISPINFOW) return 0;
  auto* di = reinterpret_cast<NMTTDISPINFOW*>(hdr);
  // lpszText must stay readable after return, so the text lives in a per-thread string that the
  // next request replaces.
  static thread_local std::wstring answer;
  answer.clear();
  POINT pt{};
  // Hit-tests where the cursor is at the time of the request, converted to client coordinates.
  GetCursorPos(&pt);
  ScreenToClient(t.hwnd_, &pt);
  UINT flags = 0;
  Index i = hit(t, pt, &flags);
  if (i != kNone && on_item(t, flags)) {
    Display d = display_of(t, i, TVIF_TEXT);
    if (t.dead_) return 0;
    if (style_of(t) & TVS_INFOTIP) {
      // 1024 characters, preloaded with up to 1023 of the label, so the parent may append or
      // replace; the tip reads up to the first terminator.
      std::vector<wchar_t> buffer(1024, L'\0');
      std::copy(d.text.begin(),
                d.text.begin() + static_cast<ptrdiff_t>(std::min<size_t>(d.text.size(), 1023)),
                buffer.begin());
      NMTVGETINFOTIPW tip{};
      tip.pszText = buffer.data();
      tip.cchTextMax = static_cast<int>(buffer.size());
      tip.hItem = to_handle(t, i);
      tip.lParam = t.items_[i].param_;
      notify(t, TVN_GETINFOTIPW, &tip);
      answer = buffer.data();
    } else {
      RECT label, c;
      GetClientRect(t.hwnd_, &c);
      // Without info tips the label is shown only when the window cuts it off at its right or left
      // edge; otherwise the text stays empty and no tip shows.
      if (item_rect(t, i, true, &label) && (label.right > c.right || label.left < 0)) answer = d.text;
    }
  }
  di->lpszText = const_cast<LPWSTR>(answer.c_str());
  return 0;
}

}  // namespace standin::controls::tree
