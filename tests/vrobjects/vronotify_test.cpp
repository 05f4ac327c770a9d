// The notification server: creation through the class registry, one shared
// broadcast list, snapshots during a broadcast, broadcasts from other threads.
#include <gtest/gtest.h>
#include <objbase.h>
#include <ocidl.h>
#include <vromodel.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace {

// A subscriber that counts its references and runs a hook inside each call.
struct TestSink final : public _IVroNotifyEvents {
  // The count starts at 1 for the test's own hold on this stack object, and Release never deletes
  // it. A count back at 1 after Unadvise or after the point is released therefore shows that the
  // server gave back every reference it took.
  std::atomic<LONG> refs{1};
  // One entry per delivery, in call order. Tests compare whole vectors so that both the number and
  // the order of broadcasts are checked.
  std::vector<WORD> codes;
  // This runs parallel to codes and holds the thread that made each delivery, so a test can tell
  // where a broadcast was delivered.
  std::vector<std::thread::id> threads;
  // Runs inside a delivery after it is recorded, letting a test subscribe or unsubscribe while a
  // broadcast is still going on.
  std::function<void()> during_call;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // Only IUnknown and the notification events interface are answered. Anything else leaves *ppv
    // null.
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID__IVroNotifyEvents)) return E_NOINTERFACE;
    *ppv = static_cast<_IVroNotifyEvents*>(this);
    // The reference added here is the one the caller owes a Release for.
    AddRef();
    return S_OK;
  }
  // The count is atomic because the churn test has the server add and drop references on one
  // thread while another thread broadcasts.
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs); }
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--refs); }
  HRESULT STDMETHODCALLTYPE OnNotifyModif(WORD code, UpdateTreeStruct*) override {
    codes.push_back(code);
    threads.push_back(std::this_thread::get_id());
    if (during_call) during_call();
    return S_OK;
  }
};

class NotifyServer : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every test runs inside a COM apartment so CoCreateInstance can make server objects.
    CoInitialize(nullptr);
    model_ = new CVroModel;
  }
  void TearDown() override {
    delete model_;
    // Called only after the model is deleted and before COM is shut down.
    CVroModel::purge_retired();
    CoUninitialize();
  }
  // A new server object and its connection point for the notification events.
  IConnectionPoint* new_point() {
    IUnknown* server = nullptr;
    // EXPECT rather than ASSERT because this helper returns a value. On failure it returns nullptr
    // and the callers ASSERT on that.
    EXPECT_EQ(CoCreateInstance(CLSID_VroNotify, nullptr, CLSCTX_ALL, IID_IUnknown,
                               reinterpret_cast<void**>(&server)),
              S_OK);
    if (!server) return nullptr;
    IConnectionPointContainer* container = nullptr;
    server->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container));
    server->Release();
    if (!container) return nullptr;
    IConnectionPoint* point = nullptr;
    EXPECT_EQ(container->FindConnectionPoint(IID__IVroNotifyEvents, &point), S_OK);
    container->Release();
    return point;
  }
  DWORD advise(IConnectionPoint* point, TestSink& sink) {
    DWORD cookie = 0;
    EXPECT_EQ(point->Advise(&sink, &cookie), S_OK);
    // A zero cookie counts as no subscription. The broadcast-time test relies on this as its "not
    // joined yet" flag.
    EXPECT_NE(cookie, 0u);
    return cookie;
  }

  CVroModel* model_ = nullptr;
};

TEST_F(NotifyServer, EveryServerObjectHearsEveryModelsChanges) {
  IConnectionPoint* first = new_point();
  IConnectionPoint* second = new_point();
  ASSERT_TRUE(first && second);
  TestSink a, b;
  DWORD ca = advise(first, a);
  DWORD cb = advise(second, b);
  CVroModel other;
  // model_ gives UT_INSERT and the second model gives UT_CHANGE. Both sinks hear both, so the
  // subscriber list is shared by all server objects and all models.
  model_->insert_node(model_->root(), L"x");
  other.rename(other.root(), L"y");
  EXPECT_EQ(a.codes, (std::vector<WORD>{UT_INSERT, UT_CHANGE}));
  EXPECT_EQ(b.codes, a.codes);

  EXPECT_EQ(first->Unadvise(ca), S_OK);
  // Only b is still subscribed, so only b gets a third code.
  model_->refresh();
  EXPECT_EQ(a.codes.size(), 2u) << "an unsubscribed sink hears nothing more";
  EXPECT_EQ(b.codes.size(), 3u);
  EXPECT_EQ(a.refs, 1) << "the server gave back its reference on the sink";
  EXPECT_EQ(second->Unadvise(cb), S_OK);
  // Unadvise with the same cookie a second time must fail.
  EXPECT_NE(second->Unadvise(cb), S_OK) << "a cookie is used once";
  first->Release();
  second->Release();
  EXPECT_EQ(b.refs, 1);
}

TEST_F(NotifyServer, OnlyTheNotificationEventsHaveAConnectionPoint) {
  IUnknown* server = nullptr;
  ASSERT_EQ(
      CoCreateInstance(CLSID_VroNotify, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&server)),
      S_OK);
  IConnectionPointContainer* container = nullptr;
  ASSERT_EQ(server->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)),
            S_OK);
  IConnectionPoint* point = nullptr;
  // Asking for any interface other than the notification events fails with CONNECT_E_NOCONNECTION
  // and leaves the out pointer null.
  EXPECT_EQ(container->FindConnectionPoint(IID_IVroNode, &point), CONNECT_E_NOCONNECTION);
  EXPECT_EQ(point, nullptr);
  void* none = nullptr;
  EXPECT_EQ(server->QueryInterface(IID_IVroNode, &none), E_NOINTERFACE);
  container->Release();
  server->Release();
}

TEST_F(NotifyServer, SubscriptionChangesDuringABroadcastLeaveItsOtherCallsAlone) {
  IConnectionPoint* point = new_point();
  ASSERT_TRUE(point);
  TestSink first, leaving, joining;
  DWORD joining_cookie = 0;
  DWORD c1 = advise(point, first);
  DWORD c2 = advise(point, leaving);
  first.during_call = [&] {
    // Advise sets joining_cookie to nonzero, so the hook acts only during the first broadcast. It
    // removes leaving before leaving's turn and adds joining, which is first heard on the next
    // broadcast.
    if (!joining_cookie) {
      point->Unadvise(c2);
      point->Advise(&joining, &joining_cookie);
    }
  };
  model_->show(model_->root());
  EXPECT_EQ(first.codes.size(), 1u);
  EXPECT_TRUE(leaving.codes.empty()) << "a sink unsubscribed before its turn is not called";
  EXPECT_TRUE(joining.codes.empty()) << "a new subscriber waits for the next broadcast";

  // Second broadcast: first and joining are each called once, and leaving stays silent.
  model_->select(model_->root());
  EXPECT_EQ(first.codes.size(), 2u);
  EXPECT_TRUE(leaving.codes.empty());
  EXPECT_EQ(joining.codes, (std::vector<WORD>{UT_SELECT}));
  point->Unadvise(c1);
  point->Unadvise(joining_cookie);
  point->Release();
  // A sum of 3 means each of the three sinks is back at its own single reference.
  EXPECT_EQ(first.refs + leaving.refs + joining.refs, 3);
}

TEST_F(NotifyServer, ABroadcastFromAnotherThreadCallsSubscribersOnThatThread) {
  IConnectionPoint* point = new_point();
  ASSERT_TRUE(point);
  TestSink sink;
  DWORD cookie = advise(point, sink);
  std::thread::id worker_id;
  std::thread worker([&] {
    worker_id = std::this_thread::get_id();
    // The record lives on the worker's stack. The checks after join rely on delivery having
    // finished on the worker before notify returned.
    UpdateTreeStruct record{model_->root(), nullptr, nullptr, nullptr};
    model_->notify(UT_REFRESH, &record);
  });
  worker.join();
  ASSERT_EQ(sink.codes, (std::vector<WORD>{UT_REFRESH}));
  EXPECT_EQ(sink.threads[0], worker_id);
  EXPECT_NE(sink.threads[0], std::this_thread::get_id());
  point->Unadvise(cookie);
  point->Release();
}

TEST_F(NotifyServer, SubscribersChangingOnOneThreadWhileAnotherBroadcasts) {
  IConnectionPoint* point = new_point();
  ASSERT_TRUE(point);
  TestSink steady;
  DWORD cookie = advise(point, steady);
  std::atomic<bool> done{false};
  // Keeps adding and removing a transient sink while the main thread broadcasts. The steady sink
  // must still hear exactly 2000 broadcasts, and the transient sink must end with its references
  // given back.
  std::thread churn([&] {
    TestSink transient;
    while (!done) {
      DWORD c = 0;
      if (SUCCEEDED(point->Advise(&transient, &c))) point->Unadvise(c);
    }
    EXPECT_EQ(transient.refs, 1);
  });
  for (int i = 0; i < 2000; ++i) model_->notify(UT_REFRESH, nullptr);
  done = true;
  churn.join();
  EXPECT_EQ(steady.codes.size(), 2000u);
  point->Unadvise(cookie);
  point->Release();
}

}  // namespace
