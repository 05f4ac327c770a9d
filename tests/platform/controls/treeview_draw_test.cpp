// How a tree view paints for its host: into a context the host hands it, and through custom draw,
// where the parent hears of each drawing stage and may colour, re-font, skip or add to each item.
#include <vector>

#include "test_bitmaps.h"
#include "tree_host.h"

namespace {

using tree_host::state;

struct Stage {
  DWORD stage;
  HTREEITEM item;
  int level;
  UINT item_state;
  LPARAM param;
};

class TreeDrawTest : public tree_host::TreeHostTest {
 protected:
  void SetUp() override {
    TreeHostTest::SetUp();
    create(TVS_HASBUTTONS | TVS_LINESATROOT | TVS_HASLINES);
    a_ = insert(TVI_ROOT, L"Alpha", 1);
    a1_ = insert(a_, L"Inner", 11);
    b_ = insert(TVI_ROOT, L"Bravo", 2);
    TreeView_Expand(tree_, a_, TVE_EXPAND);
    TreeView_SelectItem(tree_, a_);
    SetFocus(tree_);
    user_.pump_until_idle();
    state().record_paint_notes = true;
  }
  void repaint() {
    stages_.clear();
    InvalidateRect(tree_, nullptr, TRUE);
    user_.pump_until_idle();
  }
  // Pixels of `colour` within an item's label rectangle on the screen.
  int count_in_label(HTREEITEM item, COLORREF colour) {
    RECT r = rect(item, true);
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        POINT p = screen(x, y);
        n += standin::screen_pixel(p.x, p.y) == dib(colour);
      }
    return n;
  }
  // Records each stage and answers with `answer(stage record, custom-draw structure)`.
  void answer_with(std::function<LRESULT(NMTVCUSTOMDRAW*)> answer) {
    state().answer = [this, answer](NMHDR* hdr) -> LRESULT {
      if (hdr->code != NM_CUSTOMDRAW) return 0;
      auto* cd = reinterpret_cast<NMTVCUSTOMDRAW*>(hdr);
      stages_.push_back(Stage{cd->nmcd.dwDrawStage, reinterpret_cast<HTREEITEM>(cd->nmcd.dwItemSpec),
                              cd->iLevel, cd->nmcd.uItemState, cd->nmcd.lItemlParam});
      return answer(cd);
    };
  }

  HTREEITEM a_ = nullptr, a1_ = nullptr, b_ = nullptr;
  std::vector<Stage> stages_;
};

constexpr COLORREF kRed = RGB(200, 0, 0);
constexpr COLORREF kYellow = RGB(255, 255, 0);

TEST_F(TreeDrawTest, ParentHearsEveryStageItAsksForAndColoursItems) {
  HTREEITEM b = b_, a1 = a1_;
  answer_with([&](NMTVCUSTOMDRAW* cd) -> LRESULT {
    switch (cd->nmcd.dwDrawStage) {
      case CDDS_PREPAINT:
        return CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT;
      case CDDS_ITEMPREPAINT:
        if (reinterpret_cast<HTREEITEM>(cd->nmcd.dwItemSpec) == b) {
          cd->clrText = kRed;
          cd->clrTextBk = kYellow;
          return CDRF_NOTIFYPOSTPAINT;
        }
        return reinterpret_cast<HTREEITEM>(cd->nmcd.dwItemSpec) == a1 ? CDRF_SKIPDEFAULT : CDRF_DODEFAULT;
      default:
        return CDRF_DODEFAULT;
    }
  });
  repaint();
  ASSERT_EQ(stages_.size(), 6u);
  EXPECT_EQ(stages_[0].stage, static_cast<DWORD>(CDDS_PREPAINT));
  EXPECT_EQ(stages_[0].item, nullptr);
  EXPECT_EQ(stages_[1].stage, static_cast<DWORD>(CDDS_ITEMPREPAINT));
  EXPECT_EQ(stages_[1].item, a_);
  EXPECT_EQ(stages_[1].param, 1);
  EXPECT_EQ(stages_[1].item_state, static_cast<UINT>(CDIS_SELECTED | CDIS_FOCUS));
  EXPECT_EQ(stages_[2].item, a1_);
  EXPECT_EQ(stages_[2].level, 1);
  EXPECT_EQ(stages_[2].item_state, 0u);
  EXPECT_EQ(stages_[3].item, b_);
  EXPECT_EQ(stages_[3].level, 0);
  EXPECT_EQ(stages_[4].stage, static_cast<DWORD>(CDDS_ITEMPOSTPAINT));
  EXPECT_EQ(stages_[4].item, b_);
  EXPECT_EQ(stages_[5].stage, static_cast<DWORD>(CDDS_POSTPAINT));

  EXPECT_GT(count_in_label(b_, kYellow), 0);
  EXPECT_GT(count_in_label(b_, kRed), 0);
  EXPECT_EQ(count_in_label(a1_, GetSysColor(COLOR_WINDOWTEXT)), 0);  // the parent drew it (not at all)
  EXPECT_GT(count_in_label(a_, GetSysColor(COLOR_HIGHLIGHT)), 0);

  // A parent that does not ask for items hears of the whole paint only.
  answer_with([](NMTVCUSTOMDRAW*) -> LRESULT { return CDRF_DODEFAULT; });
  repaint();
  ASSERT_EQ(stages_.size(), 1u);
  EXPECT_EQ(stages_[0].stage, static_cast<DWORD>(CDDS_PREPAINT));
  EXPECT_EQ(count_in_label(b_, kYellow), 0);
  EXPECT_GT(count_in_label(b_, GetSysColor(COLOR_WINDOWTEXT)), 0);

  // Skipping the whole paint leaves only the background.
  answer_with([](NMTVCUSTOMDRAW*) -> LRESULT { return CDRF_SKIPDEFAULT; });
  repaint();
  EXPECT_EQ(count_in_label(b_, GetSysColor(COLOR_WINDOWTEXT)), 0);
  EXPECT_EQ(count_in_label(a_, GetSysColor(COLOR_HIGHLIGHT)), 0);
}

TEST_F(TreeDrawTest, NewFontDrawsTheLabelInTheParentsFont) {
  LOGFONTW lf{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(tree_, WM_GETFONT, 0, 0)), sizeof(lf), &lf);
  lf.lfWeight = FW_BOLD;
  lf.lfHeight = lf.lfHeight < 0 ? lf.lfHeight - 2 : lf.lfHeight + 2;
  HFONT heavy = CreateFontIndirectW(&lf);
  ASSERT_NE(heavy, nullptr);
  HTREEITEM b = b_;
  bool new_font = false;
  answer_with([&](NMTVCUSTOMDRAW* cd) -> LRESULT {
    if (cd->nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
    if (cd->nmcd.dwDrawStage != CDDS_ITEMPREPAINT || reinterpret_cast<HTREEITEM>(cd->nmcd.dwItemSpec) != b)
      return CDRF_DODEFAULT;
    cd->clrText = kRed;
    if (!new_font) return CDRF_DODEFAULT;
    SelectObject(cd->nmcd.hdc, heavy);
    return CDRF_NEWFONT;
  });
  repaint();
  int plain = count_in_label(b_, kRed);
  new_font = true;
  repaint();
  int heavier = count_in_label(b_, kRed);
  EXPECT_GT(plain, 0);
  EXPECT_GT(heavier, plain + plain / 5);
  DeleteObject(heavy);
}

TEST_F(TreeDrawTest, PaintWithAContextInWParamDrawsIntoIt) {
  RECT c;
  GetClientRect(tree_, &c);
  user_.pump_until_idle();
  HDC screen_dc = GetDC(tree_);
  HDC mem = CreateCompatibleDC(screen_dc);
  HBITMAP bitmap = CreateCompatibleBitmap(screen_dc, c.right, c.bottom);
  ReleaseDC(tree_, screen_dc);
  HGDIOBJ old = SelectObject(mem, bitmap);
  RECT all{0, 0, c.right, c.bottom};
  HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
  FillRect(mem, &all, black);
  DeleteObject(black);
  InvalidateRect(tree_, nullptr, TRUE);
  SendMessageW(tree_, WM_PAINT, reinterpret_cast<WPARAM>(mem), 0);
  RECT label = rect(a_, true);
  EXPECT_EQ(GetPixel(mem, label.left + 1, label.top + 1), GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(GetPixel(mem, c.right - 2, c.bottom - 2), GetSysColor(COLOR_WINDOW));
  // The window's own update region still waits for its paint.
  RECT pending{};
  EXPECT_TRUE(GetUpdateRect(tree_, &pending, FALSE));
  SelectObject(mem, old);
  DeleteObject(bitmap);
  DeleteDC(mem);
}

}  // namespace

namespace {

// The insert mark: a line in its colour along the top or the bottom of its item's row, gone with the
// item; a handle that names no item is refused.
TEST_F(TreeDrawTest, TheInsertMarkLinesTheTopOrBottomOfItsRowAndGoesWithItsItem) {
  TreeView_SetInsertMarkColor(tree_, kRed);
  RECT client;
  GetClientRect(tree_, &client);
  // Whether the mark shows at the top ('B') or the bottom ('A') of the item's row, or neither (0).
  auto mark_at = [&](HTREEITEM item) {
    const RECT r = rect(item, false);
    const POINT top = screen(client.right - 3, r.top), bottom = screen(client.right - 3, r.bottom - 1);
    const bool before = standin::screen_pixel(top.x, top.y) == dib(kRed);
    const bool after = standin::screen_pixel(bottom.x, bottom.y) == dib(kRed);
    return before ? (after ? '2' : 'B') : after ? 'A' : '0';
  };
  EXPECT_TRUE(TreeView_SetInsertMark(tree_, b_, FALSE));
  repaint();
  EXPECT_EQ(mark_at(b_), 'B');
  EXPECT_TRUE(TreeView_SetInsertMark(tree_, b_, TRUE));
  repaint();
  EXPECT_EQ(mark_at(b_), 'A');
  EXPECT_EQ(mark_at(a1_), '0');
  EXPECT_TRUE(TreeView_SetInsertMark(tree_, nullptr, TRUE));
  repaint();
  EXPECT_EQ(mark_at(b_), '0');

  EXPECT_TRUE(TreeView_SetInsertMark(tree_, a1_, TRUE));
  repaint();
  EXPECT_EQ(mark_at(a1_), 'A');
  ASSERT_TRUE(TreeView_DeleteItem(tree_, a1_));
  repaint();
  EXPECT_EQ(mark_at(a_), '0');
  EXPECT_EQ(mark_at(b_), '0') << "the mark went with its item";
  EXPECT_FALSE(TreeView_SetInsertMark(tree_, a1_, TRUE)) << "a deleted item's handle is refused";
}

}  // namespace
