// The server-side root: counting, construction and release hooks, and the
// interface table.
#include <gtest/gtest.h>

#include "atlcom.h"
#include "standin_com.h"
#include "test_objects.h"

namespace {

int g_final_releases = 0;

// Reaches IUnknown through two bases: the map says which path is identity.
class TwoFaced : public CComObjectRoot, public ITestFoo, public ITestBar {
 public:
  BEGIN_COM_MAP(TwoFaced)
  COM_INTERFACE_ENTRY(ITestBar)
  COM_INTERFACE_ENTRY(ITestFoo)
  END_COM_MAP()

  explicit TwoFaced(HRESULT construct_result = S_OK) : construct_result_(construct_result) {}
  HRESULT FinalConstruct() {
    // Taking and dropping a reference here must not destroy the object.
    GetUnknown()->AddRef();
    GetUnknown()->Release();
    return construct_result_;
  }
  void FinalRelease() override {
    ++g_final_releases;
    // A hook that counts references up and down must not destroy twice.
    GetUnknown()->AddRef();
    GetUnknown()->Release();
  }
  STDMETHOD_(int, Foo)() override { return 10; }
  STDMETHOD_(int, Bar)() override { return 20; }

 private:
  HRESULT construct_result_;  // what FinalConstruct answers
};

class ObjectRootTest : public ::testing::Test {
 protected:
  void SetUp() override {
    live_ = standin::live_com_objects();
    g_final_releases = 0;
  }
  void TearDown() override { EXPECT_EQ(live_, standin::live_com_objects()) << "an object leaked"; }
  LONG live_ = 0;
};

TEST_F(ObjectRootTest, CreatedObjectStartsAtZeroAndLastReleaseRunsTheHookOnce) {
  CComObject<TwoFaced>* object = nullptr;
  ASSERT_EQ(S_OK, CComObject<TwoFaced>::CreateInstance(&object));
  EXPECT_EQ(0, object->GetRefCount());
  EXPECT_EQ(live_ + 1, standin::live_com_objects());
  EXPECT_EQ(1u, object->AddRef());
  EXPECT_EQ(2u, object->AddRef());
  EXPECT_EQ(1u, object->Release());
  EXPECT_EQ(0, g_final_releases);
  EXPECT_EQ(0u, object->Release());
  EXPECT_EQ(1, g_final_releases);
  EXPECT_EQ(live_, standin::live_com_objects());
}

TEST_F(ObjectRootTest, FailedConstructionDestroysTheObject) {
  CComObject<TwoFaced>* object = reinterpret_cast<CComObject<TwoFaced>*>(0x1);
  EXPECT_EQ(E_OUTOFMEMORY, CComObject<TwoFaced>::CreateInstance(&object, E_OUTOFMEMORY));
  EXPECT_EQ(nullptr, object);
  EXPECT_EQ(live_, standin::live_com_objects());
  EXPECT_EQ(0, g_final_releases);
}

TEST_F(ObjectRootTest, QueryFollowsTheTableAndIdentityIsTheFirstEntry) {
  CComPtr<ITestFoo> foo;
  ASSERT_EQ(S_OK, CreateComObject<TwoFaced>(IID_ITestFoo, reinterpret_cast<void**>(&foo)));
  EXPECT_EQ(10, foo->Foo());
  CComPtr<ITestBar> bar;
  ASSERT_EQ(S_OK, foo.QueryInterface(&bar));
  EXPECT_EQ(20, bar->Bar());
  CComPtr<IUnknown> from_foo, from_bar;
  ASSERT_EQ(S_OK, foo.QueryInterface(&from_foo));
  ASSERT_EQ(S_OK, bar.QueryInterface(&from_bar));
  EXPECT_EQ(from_foo.p, from_bar.p);
  EXPECT_EQ(static_cast<IUnknown*>(bar.p), from_foo.p);
  CComPtr<ITestSink> none;
  EXPECT_EQ(E_NOINTERFACE, foo.QueryInterface(&none));
  EXPECT_EQ(E_POINTER, foo->QueryInterface(IID_ITestBar, nullptr));
  EXPECT_EQ(0, g_final_releases);
  foo.Release();
  bar.Release();
  from_foo.Release();
  EXPECT_EQ(0, g_final_releases);
  from_bar.Release();
  EXPECT_EQ(1, g_final_releases);
}

TEST_F(ObjectRootTest, ClassFactoryCreatesIndependentObjectsAndCountsLocks) {
  auto* factory = make_object<CComClassFactory<TwoFaced>>();
  CComPtr<ITestFoo> a, b;
  ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_ITestFoo, reinterpret_cast<void**>(&a)));
  ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_ITestFoo, reinterpret_cast<void**>(&b)));
  EXPECT_FALSE(a.IsEqualObject(b));
  void* p = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(E_NOINTERFACE, factory->CreateInstance(nullptr, IID_ITestSink, &p));
  EXPECT_EQ(nullptr, p);
  factory->LockServer(TRUE);
  factory->LockServer(TRUE);
  factory->LockServer(FALSE);
  EXPECT_EQ(1, factory->GetLockCount());
  factory->Release();
}

}  // namespace
