// Dragging a node: the payload that names it inside the platform's data object, and the drop
// source's drag from one window of a host frame onto another, through the simulated user.
#include <afxadv.h>
#include <afxext.h>
#include <afxole.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>

#include "module_fixture.h"
#include "observation.h"
#include "simulated_user.h"
#include "standin_controls.h"
#include "vromodel.h"
#include "wexdragdrop.h"
#include "wextree.h"

namespace {

using standin::MouseButton;
using standin::SimulatedUser;

IVroNode* N(CVroModelNode* node) {
  return static_cast<IVroNode*>(node);
}

// A block of global memory holding `size` bytes of `value`, as a data object would carry it.
HGLOBAL RawBlock(uint64_t value, size_t size) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size);
  std::memcpy(GlobalLock(h), &value, size);
  GlobalUnlock(h);
  return h;
}

// Reads the node back from a data source's data object, as a drop target in this process does.
CComPtr<IVroNode> ReadBack(COleDataSource& source, UINT format) {
  COleDataObject data;
  data.Attach(static_cast<LPDATAOBJECT>(source.GetInterface(&IID_IDataObject)), FALSE);
  return WEXReadDragNode(&data, format);
}

class DragDataTest : public ModuleFixture {
 protected:
  void SetUp() override {
    ModuleFixture::SetUp();
    model_ = std::make_unique<CVroModel>();
    pump_ = model_->insert_node(model_->root(), L"Pump 1");
    format_ = RegisterClipboardFormatW(L"_WEXTREE_");
  }
  void TearDown() override {
    model_.reset();
    ModuleFixture::TearDown();
  }
  std::unique_ptr<CVroModel> model_;
  CVroModelNode* pump_ = nullptr;
  UINT format_ = 0;
};

TEST_F(DragDataTest, APayloadReadBackNamesTheNodeWithOneNewReferenceAndWritingTakesNone) {
  const LONG before = pump_->ref_count();
  COleDataSource source;
  {
    CWEXDragData payload;
    payload.m_spNode = N(pump_);
    WEXCacheDragData(source, format_, &payload);
    EXPECT_EQ(pump_->ref_count(), before + 1) << "only the payload object holds the node";
  }
  EXPECT_EQ(pump_->ref_count(), before) << "the block in the data source holds no reference";
  {
    CComPtr<IVroNode> spRead = ReadBack(source, format_);
    EXPECT_EQ(spRead.p, N(pump_));
    EXPECT_EQ(pump_->ref_count(), before + 1);
  }
  EXPECT_EQ(pump_->ref_count(), before);
  // The block is written through a shared file that grows by 4096 bytes.
  COleDataObject data;
  data.Attach(static_cast<LPDATAOBJECT>(source.GetInterface(&IID_IDataObject)), FALSE);
  HGLOBAL h = data.GetGlobalData(static_cast<CLIPFORMAT>(format_));
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GlobalSize(h), 4096u);
  uintptr_t stored = 0;
  std::memcpy(&stored, GlobalLock(h), sizeof(stored));
  GlobalUnlock(h);
  GlobalFree(h);
  EXPECT_EQ(stored, reinterpret_cast<uintptr_t>(N(pump_))) << "the whole address, at pointer width";
}

TEST_F(DragDataTest, AnEmptyPayloadZeroTheFillPatternsAndUnreadableAddressesReadBackAsNoNode) {
  COleDataSource source;
  WEXCacheDragData(source, format_, nullptr);
  EXPECT_EQ(ReadBack(source, format_).p, nullptr);
  CWEXDragData empty;
  WEXCacheDragData(source, format_, &empty);
  EXPECT_EQ(ReadBack(source, format_).p, nullptr);
  // Each of these would crash if the payload called through it.
  for (uint64_t value : {0x0ull, 0xCDCDCDCDull, 0xFDFDFDFDull, 0xDDDDDDDDull, 0xCDCDCDCDCDCDCDCDull,
                         0xFDFDFDFDFDFDFDFDull, 0xDDDDDDDDDDDDDDDDull, 0x10ull}) {
    SCOPED_TRACE(value);
    source.CacheGlobalData(static_cast<CLIPFORMAT>(format_), RawBlock(value, sizeof(value)));
    EXPECT_EQ(ReadBack(source, format_).p, nullptr);
  }
}

TEST_F(DragDataTest, AShortBlockRaisesEndOfFileAndDataWithoutTheFormatGivesNoNode) {
  const LONG before = pump_->ref_count();
  COleDataSource source;
  const auto value = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(N(pump_)));
  source.CacheGlobalData(static_cast<CLIPFORMAT>(format_), RawBlock(value, 4));
  int cause = -1;
  try {
    ReadBack(source, format_);
  } catch (CArchiveException* e) {
    cause = e->m_cause;
    e->Delete();
  }
  EXPECT_EQ(cause, CArchiveException::endOfFile) << "half an address is not read as one";
  EXPECT_EQ(pump_->ref_count(), before);

  COleDataSource other;
  CWEXDragData payload;
  payload.m_spNode = N(pump_);
  WEXCacheDragData(other, RegisterClipboardFormatW(L"SomethingElse"), &payload);
  EXPECT_EQ(ReadBack(other, format_).p, nullptr);
  EXPECT_EQ(WEXReadDragNode(nullptr, format_).p, nullptr);
}

TEST_F(DragDataTest, ThePayloadIsASerialisableClassKnownByNameAndExtractedFromAnArchive) {
  CRuntimeClass* pClass = CRuntimeClass::FromName(L"CWEXDragData");
  ASSERT_NE(pClass, nullptr);
  EXPECT_EQ(pClass, RUNTIME_CLASS(CWEXDragData));
  EXPECT_EQ(pClass->m_wSchema, 0u);
  CMemFile file;
  {
    CWEXDragData payload;
    payload.m_spNode = N(pump_);
    CArchive ar(&file, CArchive::store);
    ar << &payload;
    ar.Close();
  }
  file.SeekToBegin();
  CArchive ar(&file, CArchive::load);
  CWEXDragData* pRead = nullptr;
  ar >> pRead;
  ar.Close();
  ASSERT_NE(pRead, nullptr);
  EXPECT_EQ(pRead->m_spNode.p, N(pump_));
  delete pRead;
}

TEST_F(DragDataTest, TreesMadeOneAfterTheOtherShareTheTreeFormat) {
  auto first = std::make_unique<CWEXTreeCtrl>();
  auto second = std::make_unique<CWEXTreeCtrl>();
  EXPECT_EQ(first->GetClipboardStringFormat(), CString(L"_WEXTREE_"));
  EXPECT_NE(first->GetTreeClipboardFormat(), 0u);
  EXPECT_EQ(first->GetTreeClipboardFormat(), second->GetTreeClipboardFormat());
  EXPECT_EQ(first->GetTreeClipboardFormat(), format_);
}

// Accepts a copy of any dragged node and keeps the one dropped.
class NodeTarget : public COleDropTarget {
 public:
  UINT format = 0;
  CComPtr<IVroNode> spDropped;
  bool bOwnWndIsSource = false;  // the drop source named this target's window as its source
  bool bFromIsSource = false;    // ... and the window the drag started from
  CWEXDropSource* pSource = nullptr;
  CWnd* pFrom = nullptr;
  DROPEFFECT OnDragEnter(CWnd* pWnd, COleDataObject* pData, DWORD keys, CPoint pt) override {
    return OnDragOver(pWnd, pData, keys, pt);
  }
  DROPEFFECT OnDragOver(CWnd* pWnd, COleDataObject* pData, DWORD, CPoint) override {
    if (pSource != nullptr && pSource->IsOnSourceWindow(pWnd)) bOwnWndIsSource = true;
    if (pSource != nullptr && pSource->IsOnSourceWindow(pFrom)) bFromIsSource = true;
    return WEXReadDragNode(pData, format) != nullptr ? DROPEFFECT_COPY : DROPEFFECT_NONE;
  }
  BOOL OnDrop(CWnd*, COleDataObject* pData, DROPEFFECT, CPoint) override {
    spDropped = WEXReadDragNode(pData, format);
    return spDropped != nullptr;
  }
};

class DropSourceTest : public DragDataTest {
 protected:
  void SetUp() override {
    DragDataTest::SetUp();
    frame_ = new CFrameWnd;
    ASSERT_TRUE(frame_->Create(nullptr, L"Host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 400, 300)));
    status_.Create(frame_);
    from_.CreateEx(0, AfxRegisterWndClass(0), L"from", WS_CHILD | WS_VISIBLE, 0, 0, 150, 150, frame_->m_hWnd,
                   nullptr);
    to_.CreateEx(0, AfxRegisterWndClass(0), L"to", WS_CHILD | WS_VISIBLE, 200, 0, 150, 150, frame_->m_hWnd,
                 nullptr);
    target_.format = format_;
    ASSERT_TRUE(target_.Register(&to_));
    user_.emplace();
    user_->pump_until_idle();
    frame_->SetMessageText(L"before");
  }
  void TearDown() override {
    target_.Revoke();
    user_.reset();
    if (IsWindow(frame_->m_hWnd)) frame_->DestroyWindow();
    DragDataTest::TearDown();
  }
  POINT Screen(CWnd& wnd, int x, int y) {
    CPoint pt(x, y);
    wnd.ClientToScreen(&pt);
    return pt;
  }
  // An image list of one 16 x 16 image, as a tree makes for a dragged item.
  static CImageList* MakeImage() {
    auto* pList = new CImageList;
    pList->Create(16, 16, ILC_COLOR32, 1, 1);
    HBITMAP hBitmap = CreateBitmap(16, 16, 1, 32, nullptr);
    ImageList_Add(pList->m_hImageList, hBitmap, nullptr);
    DeleteObject(hBitmap);
    return pList;
  }
  std::wstring Status() { return standin::observe::status_text(status_.m_hWnd); }
  // Starts the drag at the point (10, 10) of `from_` with the scripted steps queued before.
  void Drag(CWEXDropSource& source) {
    user_->button_down(MouseButton::kLeft, Screen(from_, 10, 10));
    user_->pump_until_idle();
    const uint64_t deadline = standin::now_ms() + 10000;
    CWEXDragData payload;
    payload.m_spNode = N(pump_);
    target_.pSource = &source;
    target_.pFrom = &from_;
    EXPECT_TRUE(source.StartDrag(&from_, CPoint(10, 10), format_, CRect(0, 0, 20, 20), &payload));
    EXPECT_LT(standin::now_ms(), deadline) << "the drag ran past its watchdog";
  }

  CFrameWnd* frame_ = nullptr;  // deletes itself when destroyed
  CStatusBar status_;
  CWnd from_, to_;
  NodeTarget target_;
  std::optional<SimulatedUser> user_;
};

TEST_F(DropSourceTest, ADragCarriesTheNodeToAnotherWindowWithTheImageFollowingTheCursor) {
  CWEXDropSource source(MakeImage());
  const POINT over = Screen(to_, 50, 40);
  std::vector<standin::DragImageState> seen;
  std::vector<std::wstring> texts;
  user_->script([&](SimulatedUser& u) { u.mouse_move(Screen(from_, 60, 60)); });
  user_->script([&](SimulatedUser& u) {
    seen.push_back(standin::drag_image_state());
    texts.push_back(Status());
    u.mouse_move(over);
  });
  user_->script([&](SimulatedUser& u) {
    seen.push_back(standin::drag_image_state());
    u.button_up(MouseButton::kLeft, over);
  });
  Drag(source);
  EXPECT_EQ(target_.spDropped.p, N(pump_));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_TRUE(seen[0].dragging);
  EXPECT_EQ(seen[0].lock_window, GetDesktopWindow()) << "the image is drawn over every window";
  EXPECT_EQ(seen[0].hotspot.y, 8);
  EXPECT_EQ(seen[1].position.x, over.x) << "the image follows the cursor";
  EXPECT_EQ(seen[1].position.y, over.y);
  EXPECT_EQ(texts[0], L"No drop here") << "over the source window nothing takes the node";
  EXPECT_FALSE(standin::drag_image_state().dragging);
  EXPECT_EQ(Status(), L"Ready");
  EXPECT_FALSE(target_.bOwnWndIsSource) << "the drag came from another window";
  EXPECT_TRUE(target_.bFromIsSource);
  EXPECT_FALSE(source.IsOnSourceWindow(&from_));
}

TEST_F(DropSourceTest, EscapeEndsTheImageRestoresTheIdleTextAndForgetsTheSourceWindow) {
  CWEXDropSource source(MakeImage());
  bool bDuring = false;
  user_->script([&](SimulatedUser& u) { u.mouse_move(Screen(from_, 60, 60)); });
  user_->script([&](SimulatedUser& u) {
    bDuring = source.IsOnSourceWindow(&from_);
    u.press(VK_ESCAPE);
  });
  Drag(source);
  EXPECT_TRUE(bDuring);
  EXPECT_EQ(target_.spDropped.p, nullptr);
  EXPECT_FALSE(standin::drag_image_state().dragging);
  EXPECT_EQ(Status(), L"Ready");
  EXPECT_FALSE(source.IsOnSourceWindow(&from_));
  EXPECT_TRUE(source.IsOnSourceWindow(nullptr)) << "no window is the source any more";
  user_->button_up(MouseButton::kLeft, Screen(from_, 60, 60));
  user_->pump_until_idle();
}

TEST_F(DropSourceTest, WithoutAnImageTheDragStillRunsAndNothingIsDrawn) {
  CWEXDropSource source(MakeImage());
  source.SetDragImage(nullptr);
  EXPECT_FALSE(source.DragImageBegin(CPoint(0, 0)));
  EXPECT_FALSE(source.DragImageLock(TRUE));
  const POINT over = Screen(to_, 50, 40);
  bool bImage = true;
  user_->script([&](SimulatedUser& u) { u.mouse_move(over); });
  user_->script([&](SimulatedUser& u) {
    bImage = standin::drag_image_state().dragging;
    u.button_up(MouseButton::kLeft, over);
  });
  Drag(source);
  EXPECT_FALSE(bImage);
  EXPECT_EQ(target_.spDropped.p, N(pump_));
}

}  // namespace
