// The list box and the button: lines, item data and the selection across
// inserts and deletes, the case-folded lookups, the user's keys, clicks and
// wheel, owner-drawn lines, and push buttons clicked, pressed with Space,
// disabled and drawn.
#include <gtest/gtest.h>
#include <locale.h>
#include <wctype.h>

#include <random>
#include <string>
#include <vector>

#include "commctrl.h"
#include "simulated_user.h"
#include "standin_gdi.h"
#include "standin_win.h"
#include "windows.h"

namespace {

// Control id of every list made by make_list; codes_of matches it against the id half of each
// WM_COMMAND the parent hears.
constexpr int kList = 40;
// Control id of the push button, kept apart from kList so codes_of can tell their notifications
// apart.
constexpr int kButton = 41;
constexpr UINT kRowHeight = 21;  // what the parent answers WM_MEASUREITEM with

// Everything the parent window procedure records. It is one global, so SetUp assigns a fresh Heard
// to keep one test's records out of the next.
struct Heard {
  std::vector<std::pair<int, int>> commands;  // (id, code)
  std::vector<UINT> drawn;                    // itemID of each WM_DRAWITEM
  std::vector<UINT> drawn_selected;           // those drawn with ODS_SELECTED
  std::vector<ULONG_PTR> deleted;             // itemData of each WM_DELETEITEM
  std::vector<std::wstring> drawn_text;       // LB_GETTEXT of the drawn line
} g_heard;

// Records what the controls tell their parent and answers the owner-draw questions. Every
// owner-drawn line is measured at kRowHeight, and each drawn line's text is read back from the
// list itself, so drawn_text shows what the list stored.
LRESULT CALLBACK parent_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_COMMAND:
      // The low word is the sending control's id and the high word its notification code; the
      // order of arrival is kept.
      g_heard.commands.emplace_back(LOWORD(wp), HIWORD(wp));
      return 0;
    case WM_MEASUREITEM:
      // A fixed answer for every line, so owner-drawn lists get a known height and a test can size
      // a list to show exactly a given number of lines.
      reinterpret_cast<MEASUREITEMSTRUCT*>(lp)->itemHeight = kRowHeight;
      return TRUE;
    case WM_DRAWITEM: {
      auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
      g_heard.drawn.push_back(dis->itemID);
      if (dis->itemState & ODS_SELECTED) g_heard.drawn_selected.push_back(dis->itemID);
      wchar_t buf[64] = {};
      // hwndItem is the list being drawn, so this asks that list for the text of the very line it
      // is drawing.
      SendMessageW(dis->hwndItem, LB_GETTEXT, dis->itemID, reinterpret_cast<LPARAM>(buf));
      g_heard.drawn_text.push_back(buf);
      return TRUE;
    }
    case WM_DELETEITEM:
      // itemData identifies the line going: a test sets distinct data on each line and checks
      // which one was reported.
      g_heard.deleted.push_back(reinterpret_cast<DELETEITEMSTRUCT*>(lp)->itemData);
      return TRUE;
    default:
      return DefWindowProcW(hwnd, msg, wp, lp);
  }
}

class ListBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clears the records before this test's windows can send anything to parent_proc.
    g_heard = Heard{};
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = parent_proc;
    wc.lpszClassName = L"ListBoxTestParent";
    RegisterClassExW(&wc);
    // A visible popup at screen (50, 50) with a 400 by 300 client area; every control in these
    // tests is its child.
    parent_ = CreateWindowExW(0, L"ListBoxTestParent", L"", WS_POPUP | WS_VISIBLE, 50, 50, 400, 300, nullptr,
                              nullptr, nullptr, nullptr);
  }
  HWND make_list(DWORD style, int height = 100) {
    // The list is always given a vertical scroll bar and sits at (10, 10), 150 wide. With the
    // default height of 100, the tests take the number of whole visible lines to be 100 divided by
    // the item height.
    return CreateWindowExW(0, WC_LISTBOXW, L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | style, 10, 10, 150,
                           height, parent_, reinterpret_cast<HMENU>(kList), nullptr, nullptr);
  }
  static LRESULT add(HWND lb, const wchar_t* s) {
    // Returns the index where the line landed, which in a sorted list is the list's choice; the
    // long-run test mirrors that index.
    return SendMessageW(lb, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  }
  static std::wstring text(HWND lb, int i) {
    // The zero-filled buffer holds up to 63 characters, and it reads back as an empty string when
    // the list writes nothing.
    wchar_t buf[64] = {};
    SendMessageW(lb, LB_GETTEXT, i, reinterpret_cast<LPARAM>(buf));
    return buf;
  }
  static LRESULT exact(HWND lb, int start, const wchar_t* s) {
    // A start of -1 becomes the all-ones WPARAM, which asks for a search from the top. Any other
    // start is skipped, and that line is checked last after wrapping.
    return SendMessageW(lb, LB_FINDSTRINGEXACT, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(s));
  }
  static LRESULT prefix(HWND lb, int start, const wchar_t* s) {
    return SendMessageW(lb, LB_FINDSTRING, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(s));
  }
  POINT line_point(HWND lb, int i) {
    RECT r;
    SendMessageW(lb, LB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r));
    // The centre of the line's rectangle, so a click or wheel event lands inside that line.
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    // Converted to screen coordinates for the simulated user, which works in screen points.
    ClientToScreen(lb, &p);
    return p;
  }
  std::vector<int> codes_of(int id) {
    std::vector<int> out;
    // Keeps only the codes from the given control, in the order they arrived.
    for (auto c : g_heard.commands)
      if (c.first == id) out.push_back(c.second);
    return out;
  }

  // Every test starts on an empty desktop and leaves one: its windows (and their controls' state) go.
  struct DesktopReset {
    DesktopReset() { standin::reset_desktop(); }
    ~DesktopReset() { standin::reset_desktop(); }
  } reset_;
  // Members are built in declaration order and destroyed in reverse, so the user is created after
  // the desktop reset and destroyed before the final one.
  standin::SimulatedUser user_;
  HWND parent_ = nullptr;
};

TEST_F(ListBoxTest, LinesItemDataAndSelectionFollowInsertsAndDeletes) {
  HWND lb = make_list(LBS_NOTIFY);
  EXPECT_EQ(SendMessageW(lb, LB_INITSTORAGE, 100, 5000) >= 100, true);
  EXPECT_EQ(add(lb, L"Pump"), 0);
  EXPECT_EQ(add(lb, L"Valve"), 1);
  // Inserting at 0 pushes the two added lines down: Tank, Pump, Valve.
  EXPECT_EQ(SendMessageW(lb, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(L"Tank")), 0);
  // An index of -1 appends, so Pipe lands at 3 after the three lines already there.
  EXPECT_EQ(SendMessageW(lb, LB_INSERTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(L"Pipe")), 3);
  // The value is wider than 32 bits, so reading it back whole shows that nothing was cut off.
  EXPECT_EQ(SendMessageW(lb, LB_SETITEMDATA, 1, 0x123456789ABCull), LB_OKAY);
  EXPECT_EQ(static_cast<ULONG_PTR>(SendMessageW(lb, LB_GETITEMDATA, 1, 0)), 0x123456789ABCull)
      << "item data is pointer-sized";
  // Selects Valve; LB_SETCURSEL answers with the index it selected.
  EXPECT_EQ(SendMessageW(lb, LB_SETCURSEL, 2, 0), 2);
  EXPECT_TRUE(codes_of(kList).empty()) << "LB_SETCURSEL does not notify";
  // Motor goes to the top, so the list reads Motor, Tank, Pump, Valve, Pipe and the selection has
  // to follow Valve from 2 to 3.
  SendMessageW(lb, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(L"Motor"));
  EXPECT_EQ(SendMessageW(lb, LB_GETCURSEL, 0, 0), 3) << "the selected line moved down";
  EXPECT_EQ(text(lb, 3), L"Valve");
  // LB_DELETESTRING answers with the number of lines left: 5 - 1 = 4. Removing Motor moves Valve
  // back to 2.
  EXPECT_EQ(SendMessageW(lb, LB_DELETESTRING, 0, 0), 4);
  EXPECT_EQ(SendMessageW(lb, LB_GETCURSEL, 0, 0), 2);
  // Removes Valve, the selected line, leaving Tank, Pump, Pipe.
  EXPECT_EQ(SendMessageW(lb, LB_DELETESTRING, 2, 0), 3);
  EXPECT_EQ(SendMessageW(lb, LB_GETCURSEL, 0, 0), LB_ERR)
      << "deleting the selected line clears the selection";
  EXPECT_EQ(SendMessageW(lb, LB_GETTEXTLEN, 1, 0), 4);
  // Every call with index 9, past the last line, fails with LB_ERR instead of touching a line.
  EXPECT_EQ(SendMessageW(lb, LB_GETTEXTLEN, 9, 0), LB_ERR);
  EXPECT_EQ(SendMessageW(lb, LB_DELETESTRING, 9, 0), LB_ERR);
  EXPECT_EQ(SendMessageW(lb, LB_SETITEMDATA, 9, 1), LB_ERR);
  EXPECT_EQ(SendMessageW(lb, LB_SETCURSEL, 9, 0), LB_ERR);
  // LB_RESETCONTENT is not checked for a result; only the empty count and the failed lookup
  // afterwards are checked.
  SendMessageW(lb, LB_RESETCONTENT, 0, 0);
  EXPECT_EQ(SendMessageW(lb, LB_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(exact(lb, -1, L"Tank"), LB_ERR) << "the index forgets reset lines";
}

TEST_F(ListBoxTest, LookupsIgnoreCaseAndWrapFromTheStartLine) {
  HWND lb = make_list(0);
  // Unsorted, so the indices are the order of adding: 0 Pump, 1 pipe, 2 PUMP, 3 Pumphouse, 4
  // Étang, 5 valve.
  for (const wchar_t* s : {L"Pump", L"pipe", L"PUMP", L"Pumphouse", L"Étang", L"valve"}) add(lb, s);
  EXPECT_EQ(exact(lb, -1, L"pump"), 0);
  EXPECT_EQ(exact(lb, 0, L"pump"), 2) << "the search begins after the start line";
  EXPECT_EQ(exact(lb, 2, L"pump"), 0) << "and wraps to the top";
  EXPECT_EQ(exact(lb, -1, L"pum"), LB_ERR) << "an exact search wants the whole text";
  EXPECT_EQ(exact(lb, -1, L"étang"), 4) << "accented letters fold too";
  // Only letters fold: the signs beside the letters in the character table stay themselves.
  add(lb, L"a{z`");
  EXPECT_EQ(exact(lb, -1, L"A{Z`"), 6);
  // The pairs '[' and '{' and '@' and '`' differ by the same 32 as ASCII capital and small
  // letters, yet must not match each other.
  EXPECT_EQ(exact(lb, -1, L"A[Z`"), LB_ERR);
  EXPECT_EQ(exact(lb, -1, L"A{Z@"), LB_ERR);
  // One character longer than the line, so an exact match fails even though the line is a prefix
  // of it.
  EXPECT_EQ(exact(lb, -1, L"a{z`\u00e9"), LB_ERR);
  // Removes the extra line, so indices 0 to 5 are as they were again.
  SendMessageW(lb, LB_DELETESTRING, 6, 0);
  // Only Pumphouse begins with PUMPH in any case, so no wrapping is involved.
  EXPECT_EQ(prefix(lb, -1, L"PUMPH"), 3);
  // From 0 the search checks pipe (no match) and then PUMP at 2.
  EXPECT_EQ(prefix(lb, 0, L"pu"), 2);
  // From 3 the search checks Étang and valve, then wraps to Pump at 0.
  EXPECT_EQ(prefix(lb, 3, L"pu"), 0);
  EXPECT_EQ(prefix(lb, -1, L"x"), LB_ERR);
  // Removing Pump moves every line up by one, so PUMP is now at 1.
  SendMessageW(lb, LB_DELETESTRING, 0, 0);
  EXPECT_EQ(exact(lb, -1, L"Pump"), 1) << "positions in answers follow deletes";
  SendMessageW(lb, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(L"pump"));
  EXPECT_EQ(exact(lb, -1, L"Pump"), 0);
  // Many matches on both sides of the start line: the next one after it, then wrapping.
  SendMessageW(lb, LB_RESETCONTENT, 0, 0);
  // Every third line (0, 3, 6 and so on) is Tank; the others are "Pump " plus their own index.
  // That gives many matches on both sides of any start.
  for (int i = 0; i < 60; ++i) add(lb, i % 3 == 0 ? L"Tank" : (L"Pump " + std::to_wstring(i)).c_str());
  EXPECT_EQ(prefix(lb, 30, L"pump"), 31);
  EXPECT_EQ(prefix(lb, 59, L"PUMP"), 1);
  EXPECT_EQ(exact(lb, 30, L"tank"), 33);
  EXPECT_EQ(exact(lb, 58, L"tank"), 0);
  EXPECT_EQ(prefix(lb, 57, L"pump 5"), 58) << "the line after the start, though line 5 sorts first";
}

// The lookups against a plain scan of the lines, over a long run of adds, inserts, deletes and
// resets with drawing turned off and on, names repeated in other letter cases, prefixes that are
// whole names, and start lines everywhere: whatever the index does inside, the answers are the
// first matching line after the start line, wrapping.
TEST_F(ListBoxTest, LookupsAgreeWithAScanOfTheLinesThroughLongRunsOfChanges) {
  // The same run is made on an unsorted and on a sorted list, each on a fresh window destroyed at
  // the end.
  for (DWORD style : {DWORD{0}, DWORD{LBS_SORT}}) {
    HWND lb = make_list(style);
    // Fixed seeds make any failing step repeat exactly, and the message names the step and the
    // key.
    std::mt19937 rng(style == 0 ? 7u : 11u);
    int step_count = 0;  // past half way, names may hold a character that cannot be packed
    // The last stem holds a code beyond Unicode, which a wide string may still carry.
    const wchar_t odd[] = {L'P', static_cast<wchar_t>(0x7FFFFFF0), L'x', 0};
    // Long names share more characters than a line's ordering head holds; a character beyond 16 bits
    // and the highest 16-bit one must order as themselves.
    const wchar_t* stems[] = {L"Pump",
                              L"pUMP",
                              L"Pumphouse",
                              L"Valve",
                              L"étang",
                              L"ÉTANG",
                              L"Tank",
                              L"tan",
                              L"Pumphouse north",
                              L"PUMPHOUSE NORTH 1",
                              L"Tank \U0001F600",
                              L"Tank \uFFFF",
                              odd};
    auto name = [&] {
      // Up to step 1500 only the first 12 stems are picked; after that the thirteenth, odd, may be
      // picked too.
      std::wstring s = stems[rng() % (step_count > 1500 ? 13 : 12)];
      // Half the names get a number from 0 to 39. This makes repeats, and names that are prefixes
      // of other names.
      if (rng() % 2) s += L" " + std::to_wstring(rng() % 40);
      return s;
    };
    // Case folding in the scan uses a UTF-8 character-type locale, so accented letters such as é
    // and É fold as the list is expected to fold them. The locale is made once and shared by both
    // passes.
    static locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    auto upper = [](std::wstring s) {
      for (wchar_t& c : s) c = static_cast<wchar_t>(towupper_l(static_cast<wint_t>(c), utf8));
      return s;
    };
    std::vector<std::wstring> lines;  // the list as the scan sees it
    // The reference answer: the first line after start whose folded text equals, or begins with,
    // the folded key, wrapping, with the start line itself checked last. A start below -1 or at or
    // past the end counts as -1. With 5 lines and start 3, the lines are checked in the order 4,
    // 0, 1, 2, 3.
    auto scan = [&](int start, const std::wstring& what, bool whole) -> LRESULT {
      const int n = static_cast<int>(lines.size());
      const std::wstring key = upper(what);
      for (int k = 1; k <= n; ++k) {
        const int i = ((start < -1 || start >= n ? -1 : start) + k) % n;
        const std::wstring line = upper(lines[static_cast<size_t>(i)]);
        // For a line shorter than the key, compare sets the whole line against the key and finds
        // them unequal, so that line is no prefix match.
        if (whole ? line == key : line.compare(0, key.size(), key) == 0) return i;
      }
      return LB_ERR;
    };
    for (int step = 0; step < 3000; ++step, ++step_count) {
      // Out of 20 values, 0 to 6 add and 7 to 9 delete. 10 turns drawing on or off. 11 resets only
      // once in 40 draws. Everything else, including an add-or-delete value that cannot act, is a
      // lookup.
      const unsigned op = rng() % 20;
      if (op < 7) {
        const std::wstring s = name();
        if (style & LBS_SORT) {
          // In a sorted list the list picks the position, and the mirror inserts at the index it
          // reports. The final text comparison then checks the order of every line.
          const LRESULT at = add(lb, s.c_str());
          ASSERT_GE(at, 0);
          lines.insert(lines.begin() + at, s);
        } else if (op < 4 || lines.empty()) {
          EXPECT_EQ(add(lb, s.c_str()), static_cast<LRESULT>(lines.size()));
          lines.push_back(s);
        } else {
          const size_t at = rng() % (lines.size() + 1);
          SendMessageW(lb, LB_INSERTSTRING, at, reinterpret_cast<LPARAM>(s.c_str()));
          lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), s);
        }
      } else if (op < 10 && !lines.empty()) {
        const size_t at = rng() % lines.size();
        SendMessageW(lb, LB_DELETESTRING, at, 0);
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at));
      } else if (op == 10) {
        SendMessageW(lb, WM_SETREDRAW, rng() % 2, 0);
      } else if (op == 11 && rng() % 40 == 0) {
        SendMessageW(lb, LB_RESETCONTENT, 0, 0);
        lines.clear();
      } else {
        // Start runs from -1 to the line count, so one past the last line is also tried. With 4
        // lines the start is one of -1, 0, 1, 2, 3 or 4.
        const int start = static_cast<int>(rng() % (lines.size() + 2)) - 1;
        // Three lookups in four use a line that is present; the rest use a fresh name that may be
        // absent.
        std::wstring what = lines.empty() || rng() % 4 == 0 ? name() : lines[rng() % lines.size()];
        // Prefix lookups cut the key to between 1 and all of its characters.
        if (op >= 16 && !what.empty()) what.resize(1 + rng() % what.size());
        if (op < 16)
          ASSERT_EQ(exact(lb, start, what.c_str()), scan(start, what, true))
              << "step " << step << " " << what;
        else
          ASSERT_EQ(prefix(lb, start, what.c_str()), scan(start, what, false))
              << "step " << step << " " << what;
      }
      // The count is compared after every step, so the step where the list and the mirror first
      // differ is the one reported.
      ASSERT_EQ(SendMessageW(lb, LB_GETCOUNT, 0, 0), static_cast<LRESULT>(lines.size()));
    }
    // Every text, and so the order of every line, matches the mirror at the end.
    for (size_t i = 0; i < lines.size(); ++i) ASSERT_EQ(text(lb, static_cast<int>(i)), lines[i]);
    DestroyWindow(lb);
  }
}

// A list of thousands of lines, filled and thinned out with its drawing off and on: every exact
// and prefix lookup still finds the first matching line after the start line.
TEST_F(ListBoxTest, LookupsStayRightThroughThousandsOfLines) {
  // Owner-drawn with strings, so the list keeps the texts and can search them.
  HWND lb = make_list(LBS_OWNERDRAWFIXED | LBS_HASSTRINGS);
  std::vector<std::wstring> lines;
  std::mt19937 rng(5);
  auto fill = [&](int n) {
    for (int i = 0; i < n; ++i) {
      // Numbers run from 0 to 3999 and repeat among the thousands of lines. Numbers divisible by 3
      // are written in capitals, so every match has to fold case.
      const unsigned k = rng() % 4000;
      std::wstring s = (k % 3 == 0 ? L"VALVE " : L"valve ") + std::to_wstring(k);
      add(lb, s.c_str());
      lines.push_back(s);
    }
  };
  auto check = [&](int probes) {
    for (int p = 0; p < probes; ++p) {
      // Start runs from -1 to the last index.
      const int start = static_cast<int>(rng() % (lines.size() + 1)) - 1;
      // Keys go up to 4399, so the keys from 4000 up never match, and the not-found answer is
      // tested too.
      std::wstring what = L"valve " + std::to_wstring(rng() % 4400);
      // Even probes are exact lookups and odd probes are prefix lookups; a prefix such as "valve
      // 12" also matches "valve 123".
      const bool whole = p % 2 == 0;
      LRESULT want = LB_ERR;
      for (size_t k = 1; k <= lines.size(); ++k) {
        const size_t i = (static_cast<size_t>(start + 1) + k - 1) % lines.size();
        std::wstring line = lines[i];
        // The keys are all lower case, so lowering the line is enough to compare without case.
        for (wchar_t& c : line) c = static_cast<wchar_t>(towlower(c));
        if (whole ? line == what : line.compare(0, what.size(), what) == 0) {
          want = static_cast<LRESULT>(i);
          break;
        }
      }
      ASSERT_EQ(whole ? exact(lb, start, what.c_str()) : prefix(lb, start, what.c_str()), want) << what;
    }
  };
  // Storage is reserved for 3000 lines, fewer than the 9000 added next, so the list has to grow
  // beyond it.
  SendMessageW(lb, LB_INITSTORAGE, 3000, 0);
  SendMessageW(lb, WM_SETREDRAW, FALSE, 0);
  fill(9000);  // sorted in blocks, merged in two passes
  check(100);
  SendMessageW(lb, WM_SETREDRAW, TRUE, 0);
  // Walks from the end so that each erase leaves the indices of the lines still to visit
  // unchanged. Removing every third index takes 9000 lines down to 6000.
  for (size_t i = lines.size(); i-- > 0;)
    if (i % 3 == 0) {
      SendMessageW(lb, LB_DELETESTRING, i, 0);
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
    }
  check(100);
  // This time the lines are added with drawing on, after the deletes.
  fill(5000);  // merged in one pass, then into what was there
  check(100);
  DestroyWindow(lb);
}

// Lists filled one after another on a thread, each announcing its lines: a list made after another
// was emptied or destroyed keeps its own texts, also while a third list lives beside them.
TEST_F(ListBoxTest, ListsFilledInTurnKeepTheirOwnTexts) {
  auto fill = [&](HWND lb, const wchar_t* stem, int n) {
    // Each fill reserves storage for exactly the lines it adds.
    SendMessageW(lb, LB_INITSTORAGE, static_cast<WPARAM>(n), 0);
    for (int i = 0; i < n; ++i) add(lb, (stem + std::to_wstring(i)).c_str());
  };
  auto check = [&](HWND lb, const wchar_t* stem, int n) {
    ASSERT_EQ(SendMessageW(lb, LB_GETCOUNT, 0, 0), n);
    // Every 97th line is sampled. Both lookups from the top must land on that line: the only other
    // lines with that text as a prefix have a longer number, so they come after it.
    for (int i = 0; i < n; i += 97) {
      ASSERT_EQ(text(lb, i), stem + std::to_wstring(i));
      ASSERT_EQ(exact(lb, -1, (stem + std::to_wstring(i)).c_str()), i);
      ASSERT_EQ(prefix(lb, -1, (stem + std::to_wstring(i)).c_str()), i);
    }
  };
  // This list lives through everything below, so its texts are checked after the other lists were
  // filled, reset and destroyed.
  HWND beside = make_list(LBS_OWNERDRAWFIXED | LBS_HASSTRINGS);
  fill(beside, L"Beside ", 3000);
  HWND first = make_list(LBS_OWNERDRAWFIXED | LBS_HASSTRINGS);
  fill(first, L"First ", 5000);
  check(first, L"First ", 5000);
  // The first list is destroyed before the second is made.
  DestroyWindow(first);
  HWND second = make_list(LBS_OWNERDRAWFIXED | LBS_HASSTRINGS);
  // A longer stem than the first list's, so the second list's texts differ in length too.
  fill(second, L"Second line with a longer text ", 4000);
  check(second, L"Second line with a longer text ", 4000);
  // Reset and refilled in place, so the same window holds a second set of texts.
  SendMessageW(second, LB_RESETCONTENT, 0, 0);
  fill(second, L"Again ", 6000);
  check(second, L"Again ", 6000);
  check(beside, L"Beside ", 3000);
  DestroyWindow(second);
  DestroyWindow(beside);
}

// Lines added while drawing is off leave the scroll bar alone until drawing comes back.
TEST_F(ListBoxTest, ScrollBarFollowsLinesAddedWithDrawingOffWhenDrawingReturns) {
  HWND lb = make_list(0, 100);
  SendMessageW(lb, WM_SETREDRAW, FALSE, 0);
  // Fifty lines are added while drawing is off.
  for (int i = 0; i < 50; ++i) add(lb, (L"Line " + std::to_wstring(i)).c_str());
  SendMessageW(lb, WM_SETREDRAW, TRUE, 0);
  SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
  GetScrollInfo(lb, SB_VERT, &si);
  // The range runs from 0 to the last line index, 49.
  EXPECT_EQ(si.nMax, 49);
  // The page is the number of whole lines that fit in the 100-pixel height.
  EXPECT_EQ(static_cast<int>(si.nPage), 100 / static_cast<int>(SendMessageW(lb, LB_GETITEMHEIGHT, 0, 0)));
  SendMessageW(lb, LB_SETTOPINDEX, 45, 0);
  EXPECT_EQ(SendMessageW(lb, LB_GETTOPINDEX, 0, 0), 50 - static_cast<LRESULT>(si.nPage));
}

TEST_F(ListBoxTest, SortedListPlacesLinesIgnoringCase) {
  HWND lb = make_list(LBS_SORT);
  // A case-sensitive order in character codes would put Pump and Tank before alarm and valve;
  // folding case gives alarm, Pump, Tank, valve.
  for (const wchar_t* s : {L"valve", L"Pump", L"alarm", L"Tank"}) add(lb, s);
  EXPECT_EQ(text(lb, 0), L"alarm");
  EXPECT_EQ(text(lb, 1), L"Pump");
  EXPECT_EQ(text(lb, 2), L"Tank");
  EXPECT_EQ(text(lb, 3), L"valve");
}

TEST_F(ListBoxTest, UserSelectsWithTheMouseAndTheKeysAndTheListScrolls) {
  HWND lb = make_list(LBS_NOTIFY, 100);
  for (int i = 0; i < 30; ++i) add(lb, (L"Line " + std::to_wstring(i)).c_str());
  // The number of whole lines the 100-pixel list shows.
  int rows = 100 / static_cast<int>(SendMessageW(lb, LB_GETITEMHEIGHT, 0, 0));
  user_.click(line_point(lb, 2));
  user_.pump_until_idle();
  EXPECT_EQ(GetFocus(), lb);
  EXPECT_EQ(SendMessageW(lb, LB_GETCURSEL, 0, 0), 2);
  // The click first gives the list focus, then selects, and the parent hears both in that order.
  EXPECT_EQ(codes_of(kList), (std::vector<int>{LBN_SETFOCUS, LBN_SELCHANGE}));
  g_heard.commands.clear();
  // Down moves from 2 to 3 and End to 29, and each move notifies once.
  user_.press(VK_DOWN);
  user_.press(VK_END);
  user_.pump_until_idle();
  EXPECT_EQ(SendMessageW(lb, LB_GETCURSEL, 0, 0), 29);
  // 29 is the last line, so it is scrolled to the bottom of the view: the top line becomes 30 -
  // rows.
  EXPECT_EQ(SendMessageW(lb, LB_GETTOPINDEX, 0, 0), 30 - rows) << "the selected line scrolled into view";
  EXPECT_EQ(codes_of(kList), (std::vector<int>{LBN_SELCHANGE, LBN_SELCHANGE}));
  user_.type_text(L"l");
  user_.pump_until_idle();
  // Every line begins with "Line", so from 29 the search for 'l' wraps to 0.
  EXPECT_EQ(SendMessageW(lb, LB_GETCURSEL, 0, 0), 0) << "a typed letter finds the next line, wrapping";
  EXPECT_EQ(SendMessageW(lb, LB_SETTOPINDEX, 10, 0), LB_OKAY);
  EXPECT_EQ(SendMessageW(lb, LB_GETTOPINDEX, 0, 0), 10);
  SCROLLINFO si{sizeof(si), SIF_POS, 0, 0, 0, 0, 0};
  GetScrollInfo(lb, SB_VERT, &si);
  EXPECT_EQ(si.nPos, 10) << "the scroll bar follows";
  // A negative delta is one notch towards the user, which the test expects to move the top down by
  // three lines, from 10 to 13.
  user_.wheel(-WHEEL_DELTA, line_point(lb, 10));
  user_.pump_until_idle();
  EXPECT_EQ(SendMessageW(lb, LB_GETTOPINDEX, 0, 0), 13);
  g_heard.commands.clear();
  user_.double_click(line_point(lb, 14));
  user_.pump_until_idle();
  EXPECT_EQ(SendMessageW(lb, LB_GETCURSEL, 0, 0), 14);
  // Two clicks give only one selection change, followed by the double-click notice.
  EXPECT_EQ(codes_of(kList), (std::vector<int>{LBN_SELCHANGE, LBN_DBLCLK}));
}

TEST_F(ListBoxTest, OwnerDrawnLinesKeepTheirStringsAndAreDrawnByTheParent) {
  // Exactly five measured lines fit.
  HWND lb = make_list(LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, 5 * kRowHeight);
  EXPECT_EQ(SendMessageW(lb, LB_GETITEMHEIGHT, 0, 0), static_cast<LRESULT>(kRowHeight))
      << "the parent measured the lines";
  for (int i = 0; i < 8; ++i) {
    add(lb, (L"Item " + std::to_wstring(i)).c_str());
    SendMessageW(lb, LB_SETITEMDATA, i, 100 + i);
  }
  EXPECT_EQ(exact(lb, -1, L"ITEM 6"), 6) << "an owner-drawn list with strings is searched by text";
  SendMessageW(lb, LB_SETCURSEL, 1, 0);
  // Painting the parent and then the list makes the list's pending drawing happen now, through
  // WM_DRAWITEM to parent_proc.
  UpdateWindow(parent_);
  UpdateWindow(lb);
  EXPECT_EQ(g_heard.drawn, (std::vector<UINT>{0, 1, 2, 3, 4})) << "only the lines shown are drawn";
  EXPECT_EQ(g_heard.drawn_selected, (std::vector<UINT>{1}));
  EXPECT_EQ(g_heard.drawn_text[4], L"Item 4");
  SendMessageW(lb, LB_DELETESTRING, 7, 0);
  DestroyWindow(lb);
  EXPECT_EQ(g_heard.deleted.size(), 8u) << "the parent hears of every line going";
  EXPECT_EQ(g_heard.deleted.front(), 107u);
}

TEST_F(ListBoxTest, PushButtonClicksSpaceDisablingAndGrayText) {
  // A push button at (200, 10), 90 by 30, in the parent; its id is kButton.
  HWND b = CreateWindowExW(0, WC_BUTTONW, L"Next", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 200,
                           10, 90, 30, parent_, reinterpret_cast<HMENU>(kButton), nullptr, nullptr);
  RECT r;
  GetWindowRect(b, &r);
  POINT mid{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  user_.click(mid);
  user_.pump_until_idle();
  EXPECT_EQ(codes_of(kButton), (std::vector<int>{BN_CLICKED}));
  // Pressed, dragged off and released: no click.
  user_.button_down(standin::MouseButton::kLeft, mid);
  user_.mouse_move(POINT{r.right + 40, mid.y});
  user_.button_up(standin::MouseButton::kLeft, POINT{r.right + 40, mid.y});
  user_.pump_until_idle();
  EXPECT_EQ(codes_of(kButton).size(), 1u);
  // Nothing calls SetFocus, so the focus Space needs comes from the earlier mouse press on the
  // button.
  user_.press(VK_SPACE);
  user_.pump_until_idle();
  EXPECT_EQ(codes_of(kButton).size(), 2u) << "Space on the focused button clicks it";
  EXPECT_EQ(SendMessageW(b, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON);
  // The TRUE asks for a redraw; WM_GETDLGCODE now reports a default push button.
  SendMessageW(b, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  EXPECT_EQ(SendMessageW(b, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);

  // The text's darkest pixel: the button text colour enabled, gray text disabled.
  auto darkest = [&]() {
    // Pending painting is forced first, so the pixels read are the current look of the button.
    UpdateWindow(b);
    RECT c;
    GetClientRect(b, &c);
    // The client rectangle is mapped to screen coordinates, because screen_pixel reads the screen.
    MapWindowPoints(b, nullptr, reinterpret_cast<POINT*>(&c), 2);
    DWORD best = 0xFFFFFF;
    int best_sum = 3 * 255 + 1;
    // A 6-pixel margin on every side keeps the frame and edges out of the scan, so the darkest
    // pixel left is the text.
    for (int y = c.top + 6; y < c.bottom - 6; ++y)
      for (int x = c.left + 6; x < c.right - 6; ++x) {
        // Only the low 24 bits hold the colour, as 0xRRGGBB.
        DWORD p = standin::screen_pixel(x, y) & 0xFFFFFF;
        // Darkness is the sum of the three channels. The starting best_sum of 766 is above the
        // largest sum, 765, so the first pixel always replaces it.
        int sum = static_cast<int>((p >> 16) + ((p >> 8) & 0xFF) + (p & 0xFF));
        if (sum < best_sum) {
          best_sum = sum;
          best = p;
        }
      }
    return best;
  };
  auto rgb = [](COLORREF c) {
    // GetSysColor gives a COLORREF with red in the low byte. This turns it into 0xRRGGBB, the form
    // the scanned pixels use.
    return static_cast<DWORD>((GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c));
  };
  EXPECT_EQ(darkest(), rgb(GetSysColor(COLOR_BTNTEXT)));
  // darkest() repaints, so the disabled look is what gets read.
  EnableWindow(b, FALSE);
  EXPECT_EQ(darkest(), rgb(GetSysColor(COLOR_GRAYTEXT))) << "a disabled button draws its text grayed";
  user_.click(mid);
  user_.pump_until_idle();
  EXPECT_EQ(codes_of(kButton).size(), 2u) << "a disabled button takes no clicks";
  // A click sent as a message is refused too, so the count stays at 2.
  SendMessageW(b, BM_CLICK, 0, 0);
  EXPECT_EQ(codes_of(kButton).size(), 2u);
}

TEST_F(ListBoxTest, AutomaticCheckBoxesAndRadioButtons) {
  HWND check = CreateWindowExW(0, WC_BUTTONW, L"Whole", WS_CHILD | WS_VISIBLE | BS_AUTO3STATE, 200, 50, 90,
                               20, parent_, reinterpret_cast<HMENU>(50), nullptr, nullptr);
  std::vector<LRESULT> states;
  for (int i = 0; i < 3; ++i) {
    // Starting unchecked, each click moves an automatic three-state box on: checked, then
    // indeterminate, then unchecked.
    SendMessageW(check, BM_CLICK, 0, 0);
    states.push_back(SendMessageW(check, BM_GETCHECK, 0, 0));
  }
  EXPECT_EQ(states, (std::vector<LRESULT>{BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED}));
  // WS_GROUP on r1 starts a group. r2 has no WS_GROUP, so it joins r1's group, and checking one
  // clears the other.
  HWND r1 = CreateWindowExW(0, WC_BUTTONW, L"A", WS_CHILD | WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON, 200,
                            80, 90, 20, parent_, reinterpret_cast<HMENU>(51), nullptr, nullptr);
  HWND r2 = CreateWindowExW(0, WC_BUTTONW, L"B", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 200, 100, 90, 20,
                            parent_, reinterpret_cast<HMENU>(52), nullptr, nullptr);
  SendMessageW(r1, BM_CLICK, 0, 0);
  SendMessageW(r2, BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessageW(r1, BM_GETCHECK, 0, 0), BST_UNCHECKED)
      << "the other radio button of the group clears";
  EXPECT_EQ(SendMessageW(r2, BM_GETCHECK, 0, 0), BST_CHECKED);
}

}  // namespace
