// Thread initialisation, the class registry and object creation.
#include <gtest/gtest.h>

#include <thread>

#include "atlcom.h"
#include "ole2.h"
#include "standin_com.h"
#include "test_objects.h"

// The second class id is never given a factory; only one test registers it, with a plain object as
// its class object.
WEX_DEFINE_CLSID(RegistryWidget, "0E8D1F30-5C2B-4A77-8E0D-6B3C2A1F9D40");
WEX_DEFINE_CLSID(RegistryUnknownClass, "0E8D1F31-5C2B-4A77-8E0D-6B3C2A1F9D40");

namespace {

// Foo returns 77, and tests check for it to confirm that an instance came from this class's
// factory.
class Widget : public CComObjectRoot, public ITestFoo {
 public:
  BEGIN_COM_MAP(Widget)
  COM_INTERFACE_ENTRY(ITestFoo)
  END_COM_MAP()
  STDMETHOD_(int, Foo)() override { return 77; }
};

class ClassRegistryTest : public ::testing::Test {
 protected:
  // COM is initialised on the test thread before the live count is taken, and the factory is made
  // with one reference held by the fixture.
  void SetUp() override {
    ASSERT_EQ(S_OK, CoInitialize(nullptr));
    live_ = standin::live_com_objects();
    factory_ = make_object<CComClassFactory<Widget>>();
  }
  void TearDown() override {
    // Any remaining registration is revoked first, so the registry's reference goes before the
    // fixture's own; then the count is checked, and COM is uninitialised last.
    if (cookie_ != 0) CoRevokeClassObject(cookie_);
    factory_->Release();
    EXPECT_EQ(live_, standin::live_com_objects()) << "an object leaked";
    CoUninitialize();
  }
  // The cookie is kept in cookie_ for TearDown to revoke, and a test that revokes the class itself
  // sets cookie_ back to 0.
  void register_factory(DWORD context = CLSCTX_INPROC_SERVER, DWORD flags = REGCLS_MULTIPLEUSE) {
    ASSERT_EQ(S_OK,
              CoRegisterClassObject(CLSID_RegistryWidget, factory_->GetUnknown(), context, flags, &cookie_));
    ASSERT_NE(0u, cookie_);
  }

  CComClassFactory<Widget>* factory_ = nullptr;
  DWORD cookie_ = 0;
  LONG live_ = 0;
};

TEST_F(ClassRegistryTest, InitialisationIsCountedPerThread) {
  // SetUp already initialised this thread, so a repeat gives S_FALSE, and asking for multithreaded
  // mode on it gives RPC_E_CHANGED_MODE.
  EXPECT_EQ(S_FALSE, CoInitialize(nullptr));
  EXPECT_EQ(RPC_E_CHANGED_MODE, CoInitializeEx(nullptr, COINIT_MULTITHREADED));
  // This balances only the S_FALSE call, so the thread stays initialised for TearDown.
  CoUninitialize();
  EXPECT_TRUE(standin::com_initialized_on_this_thread());

  HRESULT other_first = E_FAIL, other_again = E_FAIL;
  bool other_before = true;
  // A new thread starts uninitialised; its first call gives S_OK and its second S_FALSE, and each
  // of the two needs its own CoUninitialize.
  std::thread t([&] {
    other_before = standin::com_initialized_on_this_thread();
    other_first = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    other_again = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    CoUninitialize();
    CoUninitialize();
  });
  t.join();
  EXPECT_FALSE(other_before);
  EXPECT_EQ(S_OK, other_first);
  EXPECT_EQ(S_FALSE, other_again);
}

TEST_F(ClassRegistryTest, OleInitialisationRidesOnTheThreadsInitialisation) {
  // OLE initialisation gives S_OK on a thread that COM already initialised; after two
  // OleUninitialize calls, the initialisation from SetUp remains.
  EXPECT_EQ(S_OK, OleInitialize(nullptr));
  EXPECT_EQ(S_FALSE, OleInitialize(nullptr));
  OleUninitialize();
  OleUninitialize();
  EXPECT_TRUE(standin::com_initialized_on_this_thread());
}

TEST_F(ClassRegistryTest, CreatesThroughTheRegisteredFactoryAndRevokeEndsIt) {
  register_factory();
  EXPECT_EQ(2, factory_->GetRefCount());  // the registry holds one
  CComPtr<ITestFoo> foo;
  ASSERT_EQ(S_OK, CoCreateInstance(CLSID_RegistryWidget, nullptr, CLSCTX_ALL, IID_ITestFoo,
                                   reinterpret_cast<void**>(&foo)));
  EXPECT_EQ(77, foo->Foo());
  // Creating through the factory keeps no extra factory reference, so the count stays at 2.
  EXPECT_EQ(2, factory_->GetRefCount());

  ASSERT_EQ(S_OK, CoRevokeClassObject(cookie_));
  cookie_ = 0;
  EXPECT_EQ(1, factory_->GetRefCount());
  // A non-null starting value lets the test see that a failed creation writes null to the
  // out-parameter.
  ITestFoo* again = reinterpret_cast<ITestFoo*>(0x1);
  EXPECT_EQ(REGDB_E_CLASSNOTREG, CoCreateInstance(CLSID_RegistryWidget, nullptr, CLSCTX_ALL, IID_ITestFoo,
                                                  reinterpret_cast<void**>(&again)));
  EXPECT_EQ(nullptr, again);
}

TEST_F(ClassRegistryTest, UnknownClassWrongContextAndMissingInterfaceFail) {
  // The class is registered only for CLSCTX_LOCAL_SERVER, so an in-process-only request finds
  // nothing, while the default CLSCTX_ALL used later does match.
  register_factory(CLSCTX_LOCAL_SERVER);
  CComPtr<ITestFoo> foo;
  EXPECT_EQ(REGDB_E_CLASSNOTREG, foo.CoCreateInstance(CLSID_RegistryUnknownClass));
  EXPECT_EQ(REGDB_E_CLASSNOTREG, foo.CoCreateInstance(CLSID_RegistryWidget, nullptr, CLSCTX_INPROC_SERVER));
  CComPtr<ITestBar> bar;
  // Widget's map has no ITestBar entry, so creation fails with E_NOINTERFACE and bar stays null.
  EXPECT_EQ(E_NOINTERFACE, bar.CoCreateInstance(CLSID_RegistryWidget));
  EXPECT_EQ(nullptr, bar.p);
  ASSERT_EQ(S_OK, foo.CoCreateInstance(CLSID_RegistryWidget));
  // A null out-parameter is refused with E_POINTER.
  EXPECT_EQ(E_POINTER, CoCreateInstance(CLSID_RegistryWidget, nullptr, CLSCTX_ALL, IID_ITestFoo, nullptr));
}

TEST_F(ClassRegistryTest, AggregationIsRefusedByTheFactory) {
  register_factory();
  // keep holds outer alive, and passing outer as the outer unknown asks for aggregation, which is
  // expected to be refused.
  auto* outer = new CountingObject;
  CComPtr<ITestFoo> keep(static_cast<ITestFoo*>(outer));
  void* p = nullptr;
  EXPECT_EQ(CLASS_E_NOAGGREGATION, CoCreateInstance(CLSID_RegistryWidget, static_cast<ITestFoo*>(outer),
                                                    CLSCTX_ALL, IID_IUnknown, &p));
  EXPECT_EQ(nullptr, p);
}

TEST_F(ClassRegistryTest, ClassObjectIsFoundByInterfaceAndAFactoryIsRequiredForCreation) {
  // The plain object is registered as the class object, and CoGetClassObject only queries it for
  // the requested interface; CoCreateInstance needs a class factory from it and is expected to
  // fail with E_NOINTERFACE.
  auto* plain = new CountingObject;
  DWORD plain_cookie = 0;
  ASSERT_EQ(S_OK, CoRegisterClassObject(CLSID_RegistryUnknownClass, static_cast<ITestFoo*>(plain),
                                        CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &plain_cookie));
  CComPtr<ITestBar> bar;
  EXPECT_EQ(S_OK, CoGetClassObject(CLSID_RegistryUnknownClass, CLSCTX_ALL, nullptr, IID_ITestBar,
                                   reinterpret_cast<void**>(&bar)));
  EXPECT_NE(nullptr, bar.p);
  void* p = nullptr;
  EXPECT_EQ(E_NOINTERFACE,
            CoCreateInstance(CLSID_RegistryUnknownClass, nullptr, CLSCTX_ALL, IID_IUnknown, &p));
  bar.Release();
  EXPECT_EQ(S_OK, CoRevokeClassObject(plain_cookie));
  // Revoking a cookie a second time gives E_INVALIDARG.
  EXPECT_EQ(E_INVALIDARG, CoRevokeClassObject(plain_cookie));
}

TEST_F(ClassRegistryTest, SecondRegistrationIsRefusedAndSingleUseServesOnce) {
  // Registering the same class id again while this registration stands gives CO_E_OBJISREG; with
  // REGCLS_SINGLEUSE, one creation is served, and after it the class no longer resolves.
  register_factory(CLSCTX_INPROC_SERVER, REGCLS_SINGLEUSE);
  DWORD second = 0;
  EXPECT_EQ(CO_E_OBJISREG, CoRegisterClassObject(CLSID_RegistryWidget, factory_->GetUnknown(),
                                                 CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &second));
  CComPtr<ITestFoo> first;
  ASSERT_EQ(S_OK, first.CoCreateInstance(CLSID_RegistryWidget));
  CComPtr<ITestFoo> again;
  EXPECT_EQ(REGDB_E_CLASSNOTREG, again.CoCreateInstance(CLSID_RegistryWidget));
}

TEST_F(ClassRegistryTest, RegistryIsProcessWideButCreationNeedsAnInitialisedThread) {
  register_factory();
  HRESULT before = S_OK, after = E_FAIL;
  int answer = 0;
  // The registration from the test thread is visible here, but creating before this thread
  // initialises COM gives CO_E_NOTINITIALIZED; foo is released before CoUninitialize.
  std::thread t([&] {
    CComPtr<ITestFoo> foo;
    before = foo.CoCreateInstance(CLSID_RegistryWidget);
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    after = foo.CoCreateInstance(CLSID_RegistryWidget);
    if (foo) answer = foo->Foo();
    foo.Release();
    CoUninitialize();
  });
  t.join();
  EXPECT_EQ(CO_E_NOTINITIALIZED, before);
  EXPECT_EQ(S_OK, after);
  EXPECT_EQ(77, answer);
}

TEST_F(ClassRegistryTest, TaskMemoryGrowsAndFrees) {
  auto* p = static_cast<char*>(CoTaskMemAlloc(4));
  ASSERT_NE(nullptr, p);
  p[0] = 'a';
  // Growing from 4 to 4096 bytes must keep the first byte, and freeing null is accepted.
  p = static_cast<char*>(CoTaskMemRealloc(p, 4096));
  ASSERT_NE(nullptr, p);
  EXPECT_EQ('a', p[0]);
  CoTaskMemFree(p);
  CoTaskMemFree(nullptr);
}

}  // namespace
