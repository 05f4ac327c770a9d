// The framework's drag and drop through the simulated user: a data source
// with cached global memory dragged from one window onto another window's
// drop target, the start rectangle and delay, the data object a target reads,
// and the drag-scroll hook.
#include <afxole.h>

#include <cstring>

#include "win_test_util.h"

namespace {

using standin::MouseButton;
using standin::SimulatedUser;

// Accepts a copy of data in `format`; records what it saw.
class RecordingTarget : public COleDropTarget {
 public:
  CLIPFORMAT format = 0;
  DROPEFFECT answer = DROPEFFECT_COPY;
  bool scroll = false;  // OnDragScroll claims every event
  std::vector<std::string> events;
  std::vector<CPoint> points;
  std::string dropped;

  DROPEFFECT OnDragEnter(CWnd* pWnd, COleDataObject* pData, DWORD keys, CPoint point) override {
    events.push_back("enter");
    return OnDragOver(pWnd, pData, keys, point);
  }
  DROPEFFECT OnDragOver(CWnd*, COleDataObject* pData, DWORD, CPoint point) override {
    events.push_back("over");
    points.push_back(point);
    return pData->IsDataAvailable(format) ? answer : DROPEFFECT_NONE;
  }
  BOOL OnDrop(CWnd*, COleDataObject* pData, DROPEFFECT effect, CPoint point) override {
    events.push_back(effect == DROPEFFECT_COPY ? "drop copy" : "drop other");
    points.push_back(point);
    HGLOBAL h = pData->GetGlobalData(format);
    if (!h) return FALSE;
    dropped.assign(static_cast<const char*>(GlobalLock(h)));
    GlobalUnlock(h);
    GlobalFree(h);
    return TRUE;
  }
  void OnDragLeave(CWnd*) override { events.push_back("leave"); }
  DROPEFFECT OnDragScroll(CWnd*, DWORD, CPoint) override {
    if (!scroll) return DROPEFFECT_NONE;
    events.push_back("scroll");
    return DROPEFFECT_SCROLL | DROPEFFECT_COPY;
  }
};

HGLOBAL text_block(const char* text) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, std::strlen(text) + 1);
  std::strcpy(static_cast<char*>(GlobalLock(h)), text);
  GlobalUnlock(h);
  return h;
}

class OleFrameworkDragTest : public fwtest::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    ASSERT_TRUE(from_.CreateEx(0, nullptr, L"from", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr));
    ASSERT_TRUE(to_.CreateEx(0, nullptr, L"to", WS_POPUP | WS_VISIBLE, 200, 0, 100, 100, nullptr, nullptr));
    own(from_.m_hWnd);
    own(to_.m_hWnd);
    format_ = static_cast<CLIPFORMAT>(RegisterClipboardFormatW(L"OleFrameworkDragTest"));
    target_.format = format_;
    ASSERT_TRUE(target_.Register(&to_));
    user_ = std::make_unique<SimulatedUser>();
    user_->button_down(MouseButton::kLeft, POINT{20, 20});
    user_->pump_until_idle();
    deadline_ = standin::now_ms() + 10000;
  }
  void TearDown() override {
    target_.Revoke();
    user_.reset();
    WindowTest::TearDown();
  }
  void step(std::function<void(SimulatedUser&)> f) { user_->script(std::move(f)); }
  DROPEFFECT drag(COleDataSource& source, LPCRECT start = nullptr) {
    DROPEFFECT effect = source.DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE, start);
    EXPECT_LT(standin::now_ms(), deadline_) << "the drag ran past its watchdog";
    return effect;
  }

  CWnd from_, to_;
  RecordingTarget target_;
  CLIPFORMAT format_ = 0;
  std::unique_ptr<SimulatedUser> user_;
  uint64_t deadline_ = 0;
};

TEST_F(OleFrameworkDragTest, CachedGlobalDataReachesTheTargetUnderTheCursorInItsClientCoordinates) {
  COleDataSource source;
  source.CacheGlobalData(format_, text_block("pump"));
  CRect start(10, 10, 30, 30);
  step([](SimulatedUser& u) { u.mouse_move(POINT{25, 25}); });  // inside the start rectangle
  step([](SimulatedUser& u) { u.mouse_move(POINT{60, 60}); });  // the drag begins
  step([](SimulatedUser& u) { u.mouse_move(POINT{240, 30}); });
  step([](SimulatedUser& u) { u.button_up(MouseButton::kLeft, POINT{240, 30}); });
  EXPECT_EQ(drag(source, &start), DWORD{DROPEFFECT_COPY});
  EXPECT_EQ(target_.events, (std::vector<std::string>{"enter", "over", "over", "drop copy"}));
  EXPECT_EQ(target_.points.back(), CPoint(40, 30));
  EXPECT_EQ(target_.dropped, "pump");
  EXPECT_EQ(source.m_dwRef, 1) << "no reference to the data source is left behind";
  EXPECT_EQ(target_.m_dwRef, 2) << "only the registration holds the target";
}

TEST_F(OleFrameworkDragTest, AReleaseInsideTheStartRectangleBeforeTheDelayStartsNoDrag) {
  COleDataSource source;
  source.CacheGlobalData(format_, text_block("pump"));
  CRect start(10, 10, 30, 30);
  step([](SimulatedUser& u) { u.mouse_move(POINT{22, 22}); });
  step([](SimulatedUser& u) { u.button_up(MouseButton::kLeft, POINT{22, 22}); });
  EXPECT_EQ(drag(source, &start), DWORD{DROPEFFECT_NONE});
  EXPECT_TRUE(target_.events.empty());
}

TEST_F(OleFrameworkDragTest, HoldingStillForTheDragDelayStartsTheDragAndEscapeCancelsIt) {
  COleDataSource source;
  source.CacheGlobalData(format_, text_block("pump"));
  CRect start(0, 0, 400, 200);  // takes in the target: only the delay can start the drag
  step([](SimulatedUser& u) { u.wait(COleDropSource::nDragDelay); });
  step([](SimulatedUser& u) { u.mouse_move(POINT{230, 30}); });
  step([](SimulatedUser& u) { u.press(VK_ESCAPE); });
  EXPECT_EQ(drag(source, &start), DWORD{DROPEFFECT_NONE});
  EXPECT_EQ(target_.events, (std::vector<std::string>{"enter", "over", "leave"}));
  EXPECT_EQ(target_.m_lpDataObject, nullptr) << "the target let go of the data";
}

TEST_F(OleFrameworkDragTest, DataWithoutTheFormatIsRefusedAndTheDropBecomesACancel) {
  COleDataSource source;
  source.CacheGlobalData(static_cast<CLIPFORMAT>(RegisterClipboardFormatW(L"OtherFormat")), text_block("x"));
  step([](SimulatedUser& u) { u.mouse_move(POINT{230, 30}); });
  step([](SimulatedUser& u) { u.button_up(MouseButton::kLeft, POINT{230, 30}); });
  EXPECT_EQ(drag(source), DWORD{DROPEFFECT_NONE});
  EXPECT_EQ(target_.events, (std::vector<std::string>{"enter", "over", "leave"}));
}

TEST_F(OleFrameworkDragTest, AScrollAnswerStandsInsteadOfEnterAndOver) {
  target_.scroll = true;
  COleDataSource source;
  source.CacheGlobalData(format_, text_block("pump"));
  step([](SimulatedUser& u) { u.mouse_move(POINT{230, 30}); });
  step([](SimulatedUser& u) { u.mouse_move(POINT{231, 30}); });
  step([](SimulatedUser& u) { u.press(VK_ESCAPE); });
  drag(source);
  EXPECT_EQ(target_.events, (std::vector<std::string>{"scroll", "scroll", "leave"}));
}

TEST_F(OleFrameworkDragTest, ADataObjectOffersCopiesOfItsBlocksAndListsItsFormats) {
  COleDataSource source;
  HGLOBAL block = text_block("valve");
  source.CacheGlobalData(format_, block);
  COleDataObject data;
  data.Attach(static_cast<LPDATAOBJECT>(source.GetInterface(&IID_IDataObject)), FALSE);
  EXPECT_TRUE(data.IsDataAvailable(format_));
  EXPECT_FALSE(data.IsDataAvailable(CF_TEXT));
  EXPECT_EQ(data.GetGlobalData(CF_TEXT), nullptr);
  HGLOBAL copy = data.GetGlobalData(format_);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, block);
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(copy)), "valve");
  GlobalUnlock(copy);
  GlobalFree(copy);
  data.BeginEnumFormats();
  FORMATETC f;
  ASSERT_TRUE(data.GetNextFormat(&f));
  EXPECT_EQ(f.cfFormat, format_);
  EXPECT_EQ(f.tymed, DWORD{TYMED_HGLOBAL});
  EXPECT_FALSE(data.GetNextFormat(&f));
  data.Release();
  EXPECT_EQ(source.m_dwRef, 1);
}

TEST_F(OleFrameworkDragTest, ATargetRegistersOnceAndItsDestructionRevokesIt) {
  RecordingTarget second;
  EXPECT_FALSE(second.Register(&to_)) << "the window has a target";
  {
    RecordingTarget scoped;
    ASSERT_TRUE(scoped.Register(&from_));
  }
  RecordingTarget again;
  EXPECT_TRUE(again.Register(&from_)) << "the destroyed target was revoked";
  again.Revoke();
  user_->button_up(MouseButton::kLeft, POINT{20, 20});
  user_->pump_until_idle();
}

}  // namespace
