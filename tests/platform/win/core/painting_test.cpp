// Painting: update areas, WM_PAINT synthesis and order, erasing, UpdateWindow
// and WM_SETREDRAW.
#include "fixture.h"

using namespace wintest;

namespace {

// Fixture for the paint tests; paint_normally() installs a WM_PAINT handler, and painted_ collects
// each painted window with its rcPaint in delivery order, so tests can check both which windows
// paint first and over what area.
class Painting : public DesktopTest {
 protected:
  // Paints through BeginPaint/EndPaint and records the rectangle painted.
  void paint_normally() {
    // BeginPaint validates the update region, so a handled WM_PAINT is not delivered again for the
    // same invalidation; every other message returns nullopt, so the behaviour does not answer it.
    set_behaviour([this](HWND h, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
      if (msg != WM_PAINT) return std::nullopt;
      PAINTSTRUCT ps;
      BeginPaint(h, &ps);
      painted_.emplace_back(h, ps.rcPaint);
      EndPaint(h, &ps);
      return 0;
    });
  }
  // Each entry pairs the painted window with rcPaint, which is in that window's client
  // coordinates.
  std::vector<std::pair<HWND, RECT>> painted_;
};

}  // namespace

TEST_F(Painting, SetRedrawFalseSuppressesPaintingUntilRedrawIsBackAndInvalidated) {
  paint_normally();
  HWND h = create_recorder(WS_POPUP | WS_VISIBLE, nullptr, 0, 0, 100, 100);
  pump();
  ASSERT_EQ(log().count(h, WM_PAINT), 1);
  // While redraw is off, the invalidation below is dropped: neither pumping nor UpdateWindow
  // yields a WM_PAINT, and GetUpdateRect reports nothing pending.
  SendMessageW(h, WM_SETREDRAW, FALSE, 0);
  InvalidateRect(h, nullptr, TRUE);
  pump();
  UpdateWindow(h);
  EXPECT_EQ(log().count(h, WM_PAINT), 1);
  RECT r;
  EXPECT_FALSE(GetUpdateRect(h, &r, FALSE));
  // Turning redraw back on does not bring back the dropped area; only a fresh InvalidateRect
  // raises the count to 2.
  SendMessageW(h, WM_SETREDRAW, TRUE, 0);
  pump();
  EXPECT_EQ(log().count(h, WM_PAINT), 1) << "what was invalidated while redraw was off is not kept";
  InvalidateRect(h, nullptr, TRUE);
  pump();
  EXPECT_EQ(log().count(h, WM_PAINT), 2);
}

TEST_F(Painting, UpdateWindowPaintsAtOnceAndOnlyWhenSomethingIsInvalid) {
  paint_normally();
  HWND h = create_recorder(WS_POPUP | WS_VISIBLE, nullptr, 0, 0, 100, 100);
  pump();
  log().clear();
  UpdateWindow(h);
  // Nothing has been invalid since the first pump, so UpdateWindow sends no WM_PAINT.
  EXPECT_EQ(log().count(h, WM_PAINT), 0);
  RECT r{10, 10, 20, 20};
  InvalidateRect(h, &r, FALSE);
  // UpdateWindow delivers WM_PAINT directly; pump() returning 0 afterwards shows nothing was left
  // queued.
  UpdateWindow(h);
  EXPECT_EQ(log().count(h, WM_PAINT), 1);
  EXPECT_EQ(pump(), 0);
}

TEST_F(Painting, PaintAreaIsTheUnionOfInvalidationsAndEraseFollowsTheRequest) {
  paint_normally();
  HWND h = create_recorder(WS_POPUP | WS_VISIBLE, nullptr, 0, 0, 100, 100);
  pump();
  painted_.clear();
  log().clear();
  RECT a{10, 10, 20, 20}, b{50, 40, 60, 70};
  InvalidateRect(h, &a, FALSE);
  InvalidateRect(h, &b, FALSE);
  pump();
  ASSERT_EQ(painted_.size(), 1u);
  // The two invalidations merge into one paint over their bounding box: a{10,10,20,20} and
  // b{50,40,60,70} give left 10, top 10, right 60, bottom 70.
  RECT expected{10, 10, 60, 70};
  EXPECT_TRUE(EqualRect(&painted_[0].second, &expected));
  // Both calls passed FALSE for erase, so there is no WM_ERASEBKGND; the TRUE passed next produces
  // exactly one.
  EXPECT_EQ(log().count(h, WM_ERASEBKGND), 0);
  InvalidateRect(h, &a, TRUE);
  pump();
  EXPECT_EQ(log().count(h, WM_ERASEBKGND), 1);
  // Lies wholly outside the 100x100 client area, so nothing becomes invalid.
  RECT off{200, 200, 300, 300};
  InvalidateRect(h, &off, TRUE);
  EXPECT_EQ(pump(), 0) << "invalidating outside the client area paints nothing";
}

TEST_F(Painting, ParentPaintsBeforeChildrenThatItOverlaps) {
  paint_normally();
  HWND parent = create_recorder(WS_POPUP | WS_VISIBLE, nullptr, 0, 0, 200, 200);
  HWND child = create_recorder(WS_CHILD | WS_VISIBLE, parent, 10, 10, 50, 50);
  HWND far_child = create_recorder(WS_CHILD | WS_VISIBLE, parent, 150, 150, 20, 20);
  pump();
  painted_.clear();
  RECT area{0, 0, 40, 40};
  InvalidateRect(parent, &area, TRUE);
  pump();
  // far_child at (150,150) does not meet the invalid area, so only the parent and child paint,
  // parent first.
  ASSERT_EQ(painted_.size(), 2u);
  EXPECT_EQ(painted_[0].first, parent);
  EXPECT_EQ(painted_[1].first, child);
  // The child spans {10,10,60,60} in the parent; its overlap with {0,0,40,40} is {10,10,40,40},
  // which shifted by the child's origin is {0,0,30,30}.
  RECT in_child{0, 0, 30, 30};
  EXPECT_TRUE(EqualRect(&painted_[1].second, &in_child)) << "the overlap, in the child's coordinates";
  (void)far_child;
}

TEST_F(Painting, ClipChildrenKeepsChildrenOutOfTheParentsInvalidation) {
  paint_normally();
  HWND parent = create_recorder(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, nullptr, 0, 0, 200, 200);
  HWND child = create_recorder(WS_CHILD | WS_VISIBLE, parent, 10, 10, 50, 50);
  pump();
  log().clear();
  // The parent has WS_CLIPCHILDREN, so even invalidating its whole client area leaves the child
  // unpainted.
  InvalidateRect(parent, nullptr, TRUE);
  pump();
  EXPECT_EQ(log().count(parent, WM_PAINT), 1);
  EXPECT_EQ(log().count(child, WM_PAINT), 0);
}

TEST_F(Painting, HiddenWindowsAreNotPaintedAndValidateRectCancels) {
  paint_normally();
  // Created without WS_VISIBLE, so the invalidation produces no paint while the window stays
  // hidden.
  HWND h = create_recorder(WS_POPUP, nullptr, 0, 0, 100, 100);
  InvalidateRect(h, nullptr, TRUE);
  EXPECT_EQ(pump(), 0);
  ShowWindow(h, SW_SHOWNA);
  // Whatever is invalid after showing is cleared here, so the pump dispatches nothing.
  ValidateRect(h, nullptr);
  EXPECT_EQ(pump(), 0);
  InvalidateRect(h, nullptr, FALSE);
  RECT r;
  EXPECT_TRUE(GetUpdateRect(h, &r, FALSE));
  // A whole-client invalidation of the 100-wide popup gives an update rect ending at 100.
  EXPECT_EQ(r.right, 100);
  EXPECT_EQ(pump(), 1);
}

TEST_F(Painting, EraseFillsWithTheClassBrushUnlessTheWindowErasesItself) {
  HWND h = create_recorder(WS_POPUP | WS_VISIBLE, nullptr, 0, 0, 100, 100);
  pump();
  HDC dc = GetDC(h);
  ASSERT_NE(dc, nullptr);
  // Default erasing fills with the class brush and returns nonzero.
  EXPECT_EQ(SendMessageW(h, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0), 1) << "class has a background";
  ReleaseDC(h, dc);
  PAINTSTRUCT ps;
  // Answering WM_ERASEBKGND with 0 reports the background as not erased, so BeginPaint sets
  // fErase.
  set_behaviour([](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (msg == WM_ERASEBKGND) return 0;
    return std::nullopt;
  });
  InvalidateRect(h, nullptr, TRUE);
  BeginPaint(h, &ps);
  EXPECT_TRUE(ps.fErase) << "not erased: the painter must erase";
  EndPaint(h, &ps);
}
