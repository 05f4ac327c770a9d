// Connection points: subscription, broadcast, enumeration and lifetime.
#include <gtest/gtest.h>

#include <vector>

#include "atlcom.h"
#include "standin_com.h"
#include "test_objects.h"

namespace {

// A connectable object with two outgoing interfaces.
class EventSource : public CComObjectRoot, public ITestFoo, public CComConnectionPointContainer {
 public:
  BEGIN_COM_MAP(EventSource)
  COM_INTERFACE_ENTRY(ITestFoo)
  COM_INTERFACE_ENTRY(IConnectionPointContainer)
  END_COM_MAP()

  EventSource() {
    // Only the ITestSink point is kept in events_, and the other is reached through
    // FindConnectionPoint; the order of adding is the order the container enumerates them in.
    events_ = AddConnectionPoint(IID_ITestSink);
    AddConnectionPoint(IID_ITestOtherSink);
  }
  STDMETHOD_(int, Foo)() override { return 0; }

  int Fire(int value) {
    // Broadcast returns how many sinks it called, which the tests compare with the sinks still
    // advised.
    return events_->Broadcast<ITestSink>([value](ITestSink* sink) { sink->OnEvent(value); });
  }
  CComConnectionPoint* events() { return events_; }

 private:
  CComConnectionPoint* events_;  // the ITestSink point
};

class ConnectionPointTest : public ::testing::Test {
 protected:
  // The source starts with one reference held by the fixture, and point_ holds another reference
  // to its ITestSink point.
  void SetUp() override {
    live_ = standin::live_com_objects();
    source_ = make_object<EventSource>();
    ASSERT_EQ(S_OK, source_->FindConnectionPoint(IID_ITestSink, &point_));
  }
  void TearDown() override {
    // The point and the sinks are released before the source, and then the live count must be back
    // to its start.
    point_.Release();
    for (RecordingSink* s : sinks_) s->Release();
    source_->Release();
    EXPECT_EQ(live_, standin::live_com_objects()) << "an object leaked";
  }
  RecordingSink* new_sink() {
    // The creation reference stays in sinks_, so TearDown releases every sink made this way.
    sinks_.push_back(make_object<RecordingSink>());
    return sinks_.back();
  }
  DWORD advise(RecordingSink* sink) {
    DWORD cookie = 0;
    EXPECT_EQ(S_OK, point_->Advise(sink->GetUnknown(), &cookie));
    return cookie;
  }

  EventSource* source_ = nullptr;
  CComPtr<IConnectionPoint> point_;
  std::vector<RecordingSink*> sinks_;  // one reference each
  LONG live_ = 0;
};

TEST_F(ConnectionPointTest, AdvisedSinksReceiveBroadcastsInSubscriptionOrder) {
  RecordingSink* a = new_sink();
  RecordingSink* b = new_sink();
  std::vector<int> order;
  // The callbacks push 1 or 2 so that order records which sink ran first, while received records
  // the values.
  a->on_event = [&](int) { order.push_back(1); };
  b->on_event = [&](int) { order.push_back(2); };
  DWORD ca = advise(a);
  DWORD cb = advise(b);
  EXPECT_NE(ca, cb);
  EXPECT_EQ(2, a->GetRefCount());  // the point holds one

  EXPECT_EQ(2, source_->Fire(5));
  EXPECT_EQ(std::vector<int>{5}, a->received);
  EXPECT_EQ(std::vector<int>{5}, b->received);
  EXPECT_EQ((std::vector<int>{1, 2}), order);

  // Unadvise drops the point's reference, so a returns to 1 and receives no more events.
  ASSERT_EQ(S_OK, point_->Unadvise(ca));
  EXPECT_EQ(1, a->GetRefCount());
  EXPECT_EQ(1, source_->Fire(6));
  EXPECT_EQ(std::vector<int>{5}, a->received);
  EXPECT_EQ((std::vector<int>{5, 6}), b->received);
}

TEST_F(ConnectionPointTest, CookiesAreNeverReusedAndABadCookieIsRefused) {
  RecordingSink* a = new_sink();
  DWORD first = advise(a);
  ASSERT_EQ(S_OK, point_->Unadvise(first));
  // Advising the same sink again gets a fresh cookie; the old cookie, an arbitrary one, and a
  // cookie already unadvised all give CONNECT_E_NOCONNECTION.
  DWORD second = advise(a);
  EXPECT_NE(first, second);
  EXPECT_EQ(CONNECT_E_NOCONNECTION, point_->Unadvise(first));
  EXPECT_EQ(CONNECT_E_NOCONNECTION, point_->Unadvise(second + 1000));
  EXPECT_EQ(S_OK, point_->Unadvise(second));
  EXPECT_EQ(CONNECT_E_NOCONNECTION, point_->Unadvise(second));
}

TEST_F(ConnectionPointTest, SinkLackingThePointsInterfaceCannotConnect) {
  auto* wrong = new CountingObject;
  CComPtr<ITestFoo> keep(static_cast<ITestFoo*>(wrong));
  DWORD cookie = 1234;
  // The test expects the cookie to be zeroed, no reference to be kept (refs stays at the 1 held by
  // keep), and no connection to be added.
  EXPECT_EQ(CONNECT_E_CANNOTCONNECT, point_->Advise(keep, &cookie));
  EXPECT_EQ(0u, cookie);
  EXPECT_EQ(1, wrong->refs);
  EXPECT_EQ(0u, source_->events()->GetConnectionCount());
  EXPECT_EQ(E_POINTER, point_->Advise(nullptr, &cookie));
}

TEST_F(ConnectionPointTest, SinkMayUnadviseItselfAndOthersDuringABroadcast) {
  RecordingSink* a = new_sink();
  RecordingSink* b = new_sink();
  RecordingSink* c = new_sink();
  advise(a);
  DWORD cb = advise(b);
  DWORD cc = advise(c);
  HRESULT self = E_FAIL, other = E_FAIL;
  // b unadvises itself and c mid-broadcast; a runs before b and c after it, so Fire is expected to
  // return 2, skip c, and leave only a connected.
  b->on_event = [&](int) {
    self = point_->Unadvise(cb);
    other = point_->Unadvise(cc);
  };
  EXPECT_EQ(2, source_->Fire(1));
  EXPECT_EQ(S_OK, self);
  EXPECT_EQ(S_OK, other);
  EXPECT_EQ(std::vector<int>{1}, a->received);
  EXPECT_EQ(std::vector<int>{1}, b->received);
  EXPECT_TRUE(c->received.empty()) << "a sink unadvised during the broadcast was still called";
  EXPECT_EQ(1, b->GetRefCount());
  EXPECT_EQ(1u, source_->events()->GetConnectionCount());
}

TEST_F(ConnectionPointTest, SinkWhoseLastReferenceGoesDuringABroadcastOutlivesItsCall) {
  // a's only lasting reference is the point's, so unadvising inside its own call would drop it
  // mid-call; the broadcast is expected to hold it until the call returns.
  RecordingSink* a = make_object<RecordingSink>();  // not kept by the fixture
  RecordingSink* b = new_sink();
  DWORD ca = 0;
  ASSERT_EQ(S_OK, point_->Advise(a->GetUnknown(), &ca));
  a->Release();  // only the point holds it now
  advise(b);
  LONG refs_after_unadvise = 0;
  std::vector<int> seen_by_a;
  a->on_event = [&](int v) {
    EXPECT_EQ(S_OK, point_->Unadvise(ca));
    refs_after_unadvise = a->GetRefCount();
    seen_by_a.push_back(v);
  };
  // before is taken while a still lives, so one object fewer afterwards shows that a was
  // destroyed.
  LONG before = standin::live_com_objects();
  EXPECT_EQ(2, source_->Fire(3));
  EXPECT_EQ(1, refs_after_unadvise) << "the broadcast's snapshot should hold the sink during its call";
  EXPECT_EQ(std::vector<int>{3}, seen_by_a);
  EXPECT_EQ(std::vector<int>{3}, b->received);
  EXPECT_EQ(before - 1, standin::live_com_objects()) << "the sink should go once the broadcast ends";
}

TEST_F(ConnectionPointTest, EnumerationListsConnectionsWithReferencesFromASnapshot) {
  RecordingSink* a = new_sink();
  RecordingSink* b = new_sink();
  DWORD ca = advise(a);
  DWORD cb = advise(b);
  CComPtr<IEnumConnections> e;
  // The enumerator is made before a is unadvised, so it still lists both connections and holds its
  // own reference to a.
  ASSERT_EQ(S_OK, point_->EnumConnections(&e));
  ASSERT_EQ(S_OK, point_->Unadvise(ca));
  EXPECT_EQ(2, a->GetRefCount());  // the snapshot still holds it

  CONNECTDATA data[3] = {};
  ULONG fetched = 0;
  // Asking for 3 with 2 left gives S_FALSE with fetched 2, and each returned pUnk carries a
  // reference that the caller releases.
  EXPECT_EQ(S_FALSE, e->Next(3, data, &fetched));
  ASSERT_EQ(2u, fetched);
  EXPECT_EQ(ca, data[0].dwCookie);
  EXPECT_EQ(cb, data[1].dwCookie);
  CComQIPtr<ITestSink> first(data[0].pUnk);
  EXPECT_EQ(static_cast<ITestSink*>(a), first.p);
  first.Release();
  for (ULONG i = 0; i < fetched; ++i) data[i].pUnk->Release();

  // Reset then Skip(1) leaves the position at b, and the clone copies that position, so its first
  // Next gives cb.
  EXPECT_EQ(S_OK, e->Reset());
  EXPECT_EQ(S_OK, e->Skip(1));
  CComPtr<IEnumConnections> clone;
  ASSERT_EQ(S_OK, e->Clone(&clone));
  ASSERT_EQ(S_OK, clone->Next(1, data, nullptr));
  EXPECT_EQ(cb, data[0].dwCookie);
  data[0].pUnk->Release();
  // Asking for more than one element with a null fetched pointer gives E_POINTER, and skipping
  // past the end gives S_FALSE.
  EXPECT_EQ(E_POINTER, clone->Next(2, data, nullptr));
  EXPECT_EQ(S_FALSE, clone->Skip(1));
  e.Release();
  clone.Release();
  // With both enumerators gone, a keeps only the fixture's reference.
  EXPECT_EQ(1, a->GetRefCount());
}

TEST_F(ConnectionPointTest, ContainerFindsAndEnumeratesItsPoints) {
  CComPtr<IConnectionPoint> other;
  ASSERT_EQ(S_OK, source_->FindConnectionPoint(IID_ITestOtherSink, &other));
  IID iid{};
  ASSERT_EQ(S_OK, other->GetConnectionInterface(&iid));
  EXPECT_EQ(IID_ITestOtherSink, iid);
  IConnectionPoint* missing = reinterpret_cast<IConnectionPoint*>(0x1);
  // There is no point for ITestFoo, so the call fails and null replaces the non-null starting
  // value.
  EXPECT_EQ(CONNECT_E_NOCONNECTION, source_->FindConnectionPoint(IID_ITestFoo, &missing));
  EXPECT_EQ(nullptr, missing);

  CComPtr<IEnumConnectionPoints> e;
  ASSERT_EQ(S_OK, source_->EnumConnectionPoints(&e));
  IConnectionPoint* points[2] = {};
  ULONG fetched = 0;
  // The points come back in the order they were added, as the same objects FindConnectionPoint
  // returns, and each carries a reference.
  ASSERT_EQ(S_OK, e->Next(2, points, &fetched));
  EXPECT_EQ(2u, fetched);
  EXPECT_EQ(point_.p, points[0]);
  EXPECT_EQ(other.p, points[1]);
  points[0]->Release();
  points[1]->Release();

  CComPtr<IConnectionPointContainer> back;
  ASSERT_EQ(S_OK, other->GetConnectionPointContainer(&back));
  EXPECT_TRUE(back.IsEqualObject(source_->GetUnknown()));
}

TEST_F(ConnectionPointTest, HoldingAPointKeepsItsContainerAliveAndTheContainerReleasesItsSinks) {
  // This is a second source apart from the fixture's; the held point keeps it alive after its
  // creation reference goes, and releasing the point destroys it, dropping the sink's connection
  // reference.
  EventSource* source = make_object<EventSource>();
  RecordingSink* sink = new_sink();
  CComPtr<IConnectionPoint> point;
  ASSERT_EQ(S_OK, source->FindConnectionPoint(IID_ITestSink, &point));
  DWORD cookie = 0;
  ASSERT_EQ(S_OK, point->Advise(sink->GetUnknown(), &cookie));
  LONG with_source = standin::live_com_objects();
  source->Release();
  EXPECT_EQ(with_source, standin::live_com_objects()) << "the point's reference did not keep the container";
  EXPECT_EQ(2, sink->GetRefCount());
  point.Release();
  EXPECT_EQ(with_source - 1, standin::live_com_objects());
  EXPECT_EQ(1, sink->GetRefCount());
}

TEST_F(ConnectionPointTest, AtlAdviseSubscribesThroughTheContainer) {
  RecordingSink* sink = new_sink();
  DWORD cookie = 0;
  // AtlAdvise finds the point through the source's container; an interface with no point gives
  // CONNECT_E_NOCONNECTION, and so does unadvising the same cookie twice.
  ASSERT_EQ(S_OK, AtlAdvise(source_->GetUnknown(), sink->GetUnknown(), IID_ITestSink, &cookie));
  source_->Fire(9);
  EXPECT_EQ(std::vector<int>{9}, sink->received);
  EXPECT_EQ(CONNECT_E_NOCONNECTION,
            AtlAdvise(source_->GetUnknown(), sink->GetUnknown(), IID_ITestBar, &cookie));
  EXPECT_EQ(S_OK, AtlUnadvise(source_->GetUnknown(), IID_ITestSink, cookie));
  EXPECT_EQ(CONNECT_E_NOCONNECTION, AtlUnadvise(source_->GetUnknown(), IID_ITestSink, cookie));
  auto* plain = new CountingObject;
  CComPtr<ITestFoo> keep(static_cast<ITestFoo*>(plain));
  // With the plain object as the source, the test expects E_NOINTERFACE.
  EXPECT_EQ(E_NOINTERFACE, AtlAdvise(keep, sink->GetUnknown(), IID_ITestSink, &cookie));
}

}  // namespace
