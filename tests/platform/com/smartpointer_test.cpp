// Reference counting of the client-side interface pointers.
#include <gtest/gtest.h>

#include <utility>

#include "atlbase.h"
#include "test_objects.h"

namespace {

class SmartPointerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    object_ = new CountingObject(&destroyed_);
    object_->AddRef();  // the fixture's own reference
  }
  void TearDown() override {
    if (!destroyed_) object_->Release();
  }

  CountingObject* object_ = nullptr;
  ITestFoo* foo() { return object_; }
  bool destroyed_ = false;
};

TEST_F(SmartPointerTest, HoldsOneReferenceAndReleasesItOnDestruction) {
  {
    CComPtr<ITestFoo> p(foo());
    EXPECT_EQ(2, object_->refs);
    CComPtr<ITestFoo> copy(p);
    EXPECT_EQ(3, object_->refs);
    CComPtr<ITestFoo> moved(std::move(copy));
    EXPECT_EQ(3, object_->refs);
    EXPECT_EQ(nullptr, copy.p);
    EXPECT_EQ(foo(), moved.p);
  }
  EXPECT_EQ(1, object_->refs);
}

TEST_F(SmartPointerTest, AssignmentReleasesTheOldObjectAndSelfAssignmentKeepsTheCount) {
  bool other_destroyed = false;
  auto* other = new CountingObject(&other_destroyed);
  CComPtr<ITestFoo> p(static_cast<ITestFoo*>(other));
  EXPECT_EQ(1, other->refs);
  p = foo();
  EXPECT_TRUE(other_destroyed);
  EXPECT_EQ(2, object_->refs);
  p = p.p;
  EXPECT_EQ(2, object_->refs);
  CComPtr<ITestFoo>& alias = p;
  p = alias;
  EXPECT_EQ(2, object_->refs);
  p = nullptr;
  EXPECT_EQ(1, object_->refs);
}

TEST_F(SmartPointerTest, AttachTakesOverAndDetachHandsBackWithoutCounting) {
  object_->AddRef();  // the reference Attach takes over
  CComPtr<ITestFoo> p;
  p.Attach(foo());
  EXPECT_EQ(2, object_->refs);
  ITestFoo* raw = p.Detach();
  EXPECT_EQ(nullptr, p.p);
  EXPECT_EQ(2, object_->refs);
  raw->Release();
  EXPECT_EQ(1, object_->refs);
}

TEST_F(SmartPointerTest, CopyToAndOutParameterAddressGiveTheCallerAReference) {
  CComPtr<ITestFoo> p(foo());
  ITestFoo* out = nullptr;
  ASSERT_EQ(S_OK, p.CopyTo(&out));
  EXPECT_EQ(3, object_->refs);
  out->Release();
  EXPECT_EQ(E_POINTER, p.CopyTo(nullptr));

  CComPtr<ITestBar> bar;
  ASSERT_EQ(S_OK, p->QueryInterface(IID_ITestBar, reinterpret_cast<void**>(&bar)));
  EXPECT_EQ(3, object_->refs);
  EXPECT_EQ(2, bar->Bar());
}

TEST_F(SmartPointerTest, QueryInterfaceTemplateUsesTheBoundIid) {
  CComPtr<ITestFoo> p(foo());
  CComPtr<ITestBar> bar;
  EXPECT_EQ(S_OK, p.QueryInterface(&bar));
  EXPECT_EQ(static_cast<ITestBar*>(object_), bar.p);
  CComPtr<IConnectionPoint> none;
  EXPECT_EQ(E_NOINTERFACE, p.QueryInterface(&none));
  EXPECT_EQ(nullptr, none.p);
  bar.Release();
  EXPECT_EQ(2, object_->refs);
}

TEST_F(SmartPointerTest, QIPointerAsksForItsInterfaceOnEveryAssignment) {
  CComPtr<ITestFoo> p(foo());
  CComQIPtr<ITestBar> bar(p);
  ASSERT_NE(nullptr, bar.p);
  EXPECT_EQ(static_cast<ITestBar*>(object_), bar.p);
  EXPECT_EQ(3, object_->refs);

  int queries = object_->queries;
  bar = static_cast<IUnknown*>(foo());
  EXPECT_EQ(queries + 1, object_->queries);
  EXPECT_EQ(3, object_->refs);

  CComQIPtr<IConnectionPoint> missing(static_cast<IUnknown*>(foo()));
  EXPECT_EQ(nullptr, missing.p);
  bar = static_cast<IUnknown*>(nullptr);
  EXPECT_EQ(2, object_->refs);
}

TEST_F(SmartPointerTest, CrossInterfaceAssignmentQueriesAndAComparisonSeesOneObject) {
  CComPtr<ITestFoo> p(foo());
  CComPtr<ITestBar> bar;
  bar = p;
  ASSERT_NE(nullptr, bar.p);
  EXPECT_NE(static_cast<void*>(p.p), static_cast<void*>(bar.p));
  EXPECT_TRUE(p.IsEqualObject(bar));
  CountingObject* other = new CountingObject;
  CComPtr<ITestFoo> q(static_cast<ITestFoo*>(other));
  EXPECT_FALSE(p.IsEqualObject(q));
  EXPECT_TRUE(p == foo());
  EXPECT_TRUE(q != foo());
  EXPECT_FALSE(!p);
  bar.Release();
  EXPECT_EQ(2, object_->refs);
}

TEST_F(SmartPointerTest, LastReleaseThroughSmartPointerDestroysTheObject) {
  {
    CComPtr<ITestFoo> p(foo());
    object_->Release();  // give up the fixture's reference: p holds the last
    EXPECT_FALSE(destroyed_);
  }
  EXPECT_TRUE(destroyed_);
}

}  // namespace
