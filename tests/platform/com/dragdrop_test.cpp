// OLE drag and drop driven by the simulated user: the modal loop finds the
// registered window under the cursor, feeds its drop target, asks the drop
// source on every poll, and ends with a drop or a cancel.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ole2.h"
#include "simulated_user.h"
#include "windows.h"

using standin::SimulatedUser;

namespace {

// An object on the test's stack: it counts references but is never freed by them.
template <class Interface>
struct Counted : Interface {
  ULONG refs = 1;
  STDMETHODIMP QueryInterface(REFIID riid, void** pp) override {
    if (riid == IID_IUnknown || riid == __uuidof(Interface)) {
      *pp = this;
      AddRef();
      return S_OK;
    }
    *pp = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
  STDMETHODIMP_(ULONG) Release() override { return --refs; }
};

// A drop source as the platform documents the usual one: cancel on Escape,
// drop when the left button is up. A watchdog on the virtual clock cancels a
// loop that would never end.
struct Source : Counted<IDropSource> {
  uint64_t deadline = standin::now_ms() + 10000;
  bool fired = false;
  std::vector<DWORD> feedback;
  std::vector<DWORD> keys;
  STDMETHODIMP QueryContinueDrag(BOOL escape, DWORD state) override {
    keys.push_back(state);
    if (standin::now_ms() > deadline) {
      fired = true;
      return DRAGDROP_S_CANCEL;
    }
    if (escape) return DRAGDROP_S_CANCEL;
    return (state & MK_LBUTTON) ? S_OK : DRAGDROP_S_DROP;
  }
  STDMETHODIMP GiveFeedback(DWORD effect) override {
    feedback.push_back(effect);
    return DRAGDROP_S_USEDEFAULTCURSORS;
  }
};

// Records the events in order ("enter", "over", "leave", "drop") and answers
// with `answer`.
struct Target : Counted<IDropTarget> {
  DWORD answer = DROPEFFECT_MOVE;
  std::vector<std::string> events;
  std::vector<DWORD> keys;
  std::vector<POINTL> points;
  IDataObject* dropped = nullptr;
  std::function<void()> on_over;
  void seen(const char* what, DWORD k, POINTL pt) {
    events.push_back(what);
    keys.push_back(k);
    points.push_back(pt);
  }
  STDMETHODIMP DragEnter(IDataObject*, DWORD k, POINTL pt, DWORD* effect) override {
    seen("enter", k, pt);
    *effect &= answer;
    return S_OK;
  }
  STDMETHODIMP DragOver(DWORD k, POINTL pt, DWORD* effect) override {
    seen("over", k, pt);
    *effect &= answer;
    if (on_over) on_over();
    return S_OK;
  }
  STDMETHODIMP DragLeave() override {
    events.push_back("leave");
    return S_OK;
  }
  STDMETHODIMP Drop(IDataObject* data, DWORD k, POINTL pt, DWORD* effect) override {
    seen("drop", k, pt);
    dropped = data;
    *effect &= answer;
    return S_OK;
  }
};

// One format of global memory, as a data source of the framework offers it.
struct Data : Counted<IDataObject> {
  STDMETHODIMP GetData(FORMATETC*, STGMEDIUM*) override { return DV_E_FORMATETC; }
  STDMETHODIMP GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  STDMETHODIMP QueryGetData(FORMATETC*) override { return DV_E_FORMATETC; }
  STDMETHODIMP GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  STDMETHODIMP SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  STDMETHODIMP DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
  STDMETHODIMP DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  STDMETHODIMP EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }
};

class OleDragDropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    standin::reset_desktop();
    static bool registered = [] {
      WNDCLASSEXW wc{};
      wc.cbSize = sizeof(wc);
      wc.lpfnWndProc = DefWindowProcW;
      wc.lpszClassName = L"OleDragProbe";
      return RegisterClassExW(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    // Source window at (0,0)-(100,100), target at (200,0)-(400,200) with a
    // child at its client's (50,50)-(150,150).
    from_ = CreateWindowExW(0, L"OleDragProbe", L"", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr,
                            nullptr, nullptr);
    to_ = CreateWindowExW(0, L"OleDragProbe", L"", WS_POPUP | WS_VISIBLE, 200, 0, 200, 200, nullptr, nullptr,
                          nullptr, nullptr);
    child_ = CreateWindowExW(0, L"OleDragProbe", L"", WS_CHILD | WS_VISIBLE, 50, 50, 100, 100, to_, nullptr,
                             nullptr, nullptr);
    user_ = std::make_unique<SimulatedUser>();
    ASSERT_EQ(RegisterDragDrop(to_, &target_), S_OK);
    user_->button_down(standin::MouseButton::kLeft, POINT{20, 20});
    user_->pump_until_idle();
  }
  void TearDown() override {
    RevokeDragDrop(to_);
    user_.reset();
    standin::reset_desktop();
  }
  HRESULT drag(DWORD ok = DROPEFFECT_COPY | DROPEFFECT_MOVE) {
    effect_ = 0xDEAD;
    HRESULT hr = DoDragDrop(&data_, &source_, ok, &effect_);
    EXPECT_FALSE(source_.fired) << "the drag loop did not end";
    return hr;
  }
  void step(std::function<void(SimulatedUser&)> f) { user_->script(std::move(f)); }

  HWND from_ = nullptr, to_ = nullptr, child_ = nullptr;
  std::unique_ptr<SimulatedUser> user_;
  Source source_;
  Target target_;
  Data data_;
  DWORD effect_ = 0;
};

TEST_F(OleDragDropTest, ReleaseOverAChildOfARegisteredWindowDropsOnItsTarget) {
  step([](SimulatedUser& u) { u.mouse_move(POINT{40, 40}); });
  step([](SimulatedUser& u) { u.mouse_move(POINT{300, 100}); });  // on the child
  step([](SimulatedUser& u) { u.mouse_move(POINT{310, 110}); });
  step([](SimulatedUser& u) { u.button_up(standin::MouseButton::kLeft, POINT{310, 110}); });
  EXPECT_EQ(drag(), DRAGDROP_S_DROP);
  EXPECT_EQ(effect_, DWORD{DROPEFFECT_MOVE});
  EXPECT_EQ(target_.events, (std::vector<std::string>{"enter", "over", "drop"}));
  EXPECT_EQ(target_.points.back().x, 310);
  EXPECT_EQ(target_.points.back().y, 110);
  EXPECT_EQ(target_.keys.front(), DWORD{MK_LBUTTON});
  EXPECT_EQ(target_.keys.back() & MK_LBUTTON, 0u) << "the drop comes after the release";
  EXPECT_EQ(target_.dropped, &data_);
  EXPECT_EQ(source_.feedback.front(), DWORD{DROPEFFECT_NONE}) << "over the source window nothing accepts";
  EXPECT_EQ(source_.feedback.back(), DWORD{DROPEFFECT_MOVE});
  EXPECT_EQ(target_.refs, 2u) << "only the registration holds the target";
  EXPECT_EQ(data_.refs, 1u);
  EXPECT_EQ(source_.refs, 1u);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(OleDragDropTest, EscapeCancelsAndTheTargetSeesALeave) {
  step([](SimulatedUser& u) { u.mouse_move(POINT{300, 20}); });
  step([](SimulatedUser& u) { u.press(VK_ESCAPE); });
  EXPECT_EQ(drag(), DRAGDROP_S_CANCEL);
  EXPECT_EQ(effect_, DWORD{DROPEFFECT_NONE});
  EXPECT_EQ(target_.events, (std::vector<std::string>{"enter", "leave"}));
  EXPECT_EQ(target_.refs, 2u);
}

TEST_F(OleDragDropTest, AScriptThatRunsDryCancels) {
  step([](SimulatedUser& u) { u.mouse_move(POINT{300, 20}); });
  EXPECT_EQ(drag(), DRAGDROP_S_CANCEL);
  ASSERT_FALSE(target_.events.empty());
  EXPECT_EQ(target_.events.back(), "leave");
}

TEST_F(OleDragDropTest, ACursorHeldStillIsPolledAsTimePassesWithTheHeldKeys) {
  step([](SimulatedUser& u) { u.mouse_move(POINT{300, 20}); });
  step([](SimulatedUser& u) { u.key_down(VK_CONTROL); });
  step([](SimulatedUser& u) { u.wait(50); });
  step([](SimulatedUser& u) { u.wait(50); });
  step([](SimulatedUser& u) { u.key_down(VK_SHIFT); });
  step([](SimulatedUser& u) { u.button_up(standin::MouseButton::kLeft, POINT{300, 20}); });
  EXPECT_EQ(drag(), DRAGDROP_S_DROP);
  EXPECT_EQ(target_.events, (std::vector<std::string>{"enter", "over", "over", "over", "over", "drop"}));
  EXPECT_EQ(target_.keys[1], DWORD{MK_LBUTTON | MK_CONTROL}) << "the key press is a poll of its own";
  EXPECT_EQ(target_.keys[2], DWORD{MK_LBUTTON | MK_CONTROL}) << "time passing polls without input";
  EXPECT_EQ(target_.keys[4], DWORD{MK_LBUTTON | MK_CONTROL | MK_SHIFT});
  EXPECT_EQ(target_.keys[5], DWORD{MK_CONTROL | MK_SHIFT});
  user_->key_up(VK_SHIFT);
  user_->key_up(VK_CONTROL);
  user_->pump_until_idle();
}

TEST_F(OleDragDropTest, AReleaseWhereTheTargetRefusesCancelsWithoutADrop) {
  target_.answer = DROPEFFECT_NONE;
  step([](SimulatedUser& u) { u.mouse_move(POINT{300, 20}); });
  step([](SimulatedUser& u) { u.button_up(standin::MouseButton::kLeft, POINT{300, 20}); });
  EXPECT_EQ(drag(), DRAGDROP_S_CANCEL);
  EXPECT_EQ(target_.events, (std::vector<std::string>{"enter", "leave"}));
  EXPECT_EQ(source_.feedback.back(), DWORD{DROPEFFECT_NONE});
}

TEST_F(OleDragDropTest, EffectsTheSourceDoesNotAllowAreNeverReported) {
  target_.answer = DROPEFFECT_MOVE | DROPEFFECT_COPY;
  step([](SimulatedUser& u) { u.mouse_move(POINT{300, 20}); });
  step([](SimulatedUser& u) { u.button_up(standin::MouseButton::kLeft, POINT{300, 20}); });
  EXPECT_EQ(drag(DROPEFFECT_COPY), DRAGDROP_S_DROP);
  EXPECT_EQ(effect_, DWORD{DROPEFFECT_COPY});
}

TEST_F(OleDragDropTest, ATargetWindowDestroyedDuringTheLoopIsLeftAndTheDragGoesOn) {
  target_.on_over = [this] {
    target_.on_over = nullptr;
    DestroyWindow(to_);
  };
  step([](SimulatedUser& u) { u.mouse_move(POINT{300, 20}); });
  step([](SimulatedUser& u) { u.mouse_move(POINT{305, 20}); });
  step([](SimulatedUser& u) { u.mouse_move(POINT{310, 20}); });
  step([](SimulatedUser& u) { u.button_up(standin::MouseButton::kLeft, POINT{310, 20}); });
  EXPECT_EQ(drag(), DRAGDROP_S_CANCEL);
  EXPECT_EQ(target_.events, (std::vector<std::string>{"enter", "over", "leave"}));
  EXPECT_EQ(RevokeDragDrop(to_), S_OK) << "the registration of a destroyed window can still be revoked";
  EXPECT_EQ(target_.refs, 1u);
}

TEST_F(OleDragDropTest, RegistrationIsOnePerWindowAndRevokingReleasesIt) {
  Target other;
  EXPECT_EQ(RegisterDragDrop(to_, &other), DRAGDROP_E_ALREADYREGISTERED);
  EXPECT_EQ(RegisterDragDrop(nullptr, &other), DRAGDROP_E_INVALIDHWND);
  EXPECT_EQ(RevokeDragDrop(from_), DRAGDROP_E_NOTREGISTERED);
  EXPECT_EQ(other.refs, 1u);
  EXPECT_EQ(RevokeDragDrop(to_), S_OK);
  EXPECT_EQ(target_.refs, 1u);
  DWORD effect = 0;
  EXPECT_EQ(DoDragDrop(&data_, &source_, DROPEFFECT_NONE, &effect), E_INVALIDARG);
  EXPECT_EQ(DoDragDrop(nullptr, &source_, DROPEFFECT_COPY, &effect), E_INVALIDARG);
}

}  // namespace
