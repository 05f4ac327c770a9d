// handlebook as components use it: loaded by name, its catalogue taken by ordinal, services used
// through their interfaces, and the host's control API to shape what they answer.
#include <gtest/gtest.h>

#include <string>

#include "windows.h"
#include "handlebook.h"

namespace {

// Makes distinct handle values from integers. The tests only compare them and never use them as
// real modules.
HINSTANCE FakeHandle(uintptr_t value) {
  return reinterpret_cast<HINSTANCE>(value);
}

// Loads handlebook.dll by name and resolves its catalogue function by ordinal, as a component
// does. The Handlebook* host functions are called directly to shape and inspect the library's
// state between calls.
class HandlebookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibraryW(L"handlebook.dll");
    ASSERT_NE(module_, nullptr);
    // The cast goes through void(*)() because FARPROC carries no real signature.
    get_service_ = reinterpret_cast<PFN_HANDLEBOOK_GET_SERVICE>(
        reinterpret_cast<void (*)()>(GetProcAddress(module_, MAKEINTRESOURCEA(HANDLEBOOK_ORD_GET_SERVICE))));
    ASSERT_NE(get_service_, nullptr);
    // Resetting after loading means each test starts with no registrations, injected failures,
    // counters or state values.
    HandlebookReset();
  }

  void TearDown() override {
    // No test may release either service more times than it took it. The one test that
    // over-releases on purpose resets before returning. State is reset before the library is
    // freed.
    EXPECT_EQ(HandlebookOverReleases(HANDLEBOOK_SERVICE_RESOURCES), 0);
    EXPECT_EQ(HandlebookOverReleases(HANDLEBOOK_SERVICE_COMMAND_STATES), 0);
    HandlebookReset();
    FreeLibrary(module_);
  }

  // Returns the catalogue's pointer with the reference it took, so the caller owns one reference.
  // A refused call records a test failure and returns null.
  IHBResourceService* Resources() {
    void* service = nullptr;
    EXPECT_TRUE(get_service_(HANDLEBOOK_SERVICE_RESOURCES, &service));
    return static_cast<IHBResourceService*>(service);
  }

  // The store as the menus take it: the catalogue's IUnknown, queried for the store interface.
  IHBStateStore* Store() {
    void* service = nullptr;
    EXPECT_TRUE(get_service_(HANDLEBOOK_SERVICE_COMMAND_STATES, &service));
    // When the catalogue refuses, the function returns without querying anything.
    if (service == nullptr) return nullptr;
    auto* unknown = static_cast<IUnknown*>(service);
    IHBStateStore* store = nullptr;
    // The query adds a reference to the store. Releasing the catalogue's IUnknown then leaves the
    // caller holding exactly one reference, the store's. The reference-count tests rely on this.
    EXPECT_EQ(unknown->QueryInterface(__uuidof(IHBStateStore), reinterpret_cast<void**>(&store)), S_OK);
    unknown->Release();
    return store;
  }

  // GetValue's answer as (status, text, whether a BSTR came back); frees the BSTR.
  struct Answer {
    HRESULT status;
    std::wstring text;
    // Tells a missing BSTR apart from an empty string, which text alone cannot.
    bool has_value;
  };
  static Answer Ask(IHBStateStore* store, LPCWSTR key, LPCWSTR name) {
    // A stale value in the out-parameter must be replaced, never passed back.
    BSTR stale = SysAllocString(L"stale");
    // value starts as a distinct live BSTR, so the EXPECT_NE shows that GetValue wrote the
    // out-parameter, with null or a fresh string, even on error paths. The stale string is freed
    // here, and value is freed after its text is copied.
    BSTR value = stale;
    HRESULT status = store->GetValue(key, name, &value);
    EXPECT_NE(value, stale);
    SysFreeString(stale);
    Answer answer{status, value == nullptr ? std::wstring() : std::wstring(value), value != nullptr};
    SysFreeString(value);
    return answer;
  }

  HMODULE module_ = nullptr;
  PFN_HANDLEBOOK_GET_SERVICE get_service_ = nullptr;
};

// ---- the catalogue --------------------------------------------------------------------------------

TEST_F(HandlebookTest, UnknownServiceGivesFalseAndNull) {
  // A non-null starting value lets the test see that the out-pointer was cleared to null.
  void* service = reinterpret_cast<void*>(0x1234);
  EXPECT_FALSE(get_service_(147, &service));
  EXPECT_EQ(service, nullptr);
  // A null out-pointer must be refused without leaving a reference behind.
  EXPECT_FALSE(get_service_(HANDLEBOOK_SERVICE_RESOURCES, nullptr));
  EXPECT_EQ(HandlebookOutstandingRefs(HANDLEBOOK_SERVICE_RESOURCES), 0);
}

TEST_F(HandlebookTest, AbsentServiceIsRefusedUntilMadeAvailableAgain) {
  // Availability is per service: with resources switched off, the command-state store is still
  // served. The last part shows a service comes back once switched on again.
  HandlebookSetServiceAvailable(HANDLEBOOK_SERVICE_RESOURCES, false);
  void* service = reinterpret_cast<void*>(0x1234);
  EXPECT_FALSE(get_service_(HANDLEBOOK_SERVICE_RESOURCES, &service));
  EXPECT_EQ(service, nullptr);
  IHBStateStore* store = Store();  // the other service is unaffected
  ASSERT_NE(store, nullptr);
  store->Release();

  HandlebookSetServiceAvailable(HANDLEBOOK_SERVICE_COMMAND_STATES, false);
  EXPECT_FALSE(get_service_(HANDLEBOOK_SERVICE_COMMAND_STATES, &service));
  EXPECT_EQ(service, nullptr);

  HandlebookSetServiceAvailable(HANDLEBOOK_SERVICE_RESOURCES, true);
  IHBResourceService* resources = Resources();
  ASSERT_NE(resources, nullptr);
  resources->Release();
}

TEST_F(HandlebookTest, CatalogueFailureGivesFalseForTheNextCallsOnly) {
  // A count of 1 fails exactly the next call. The call counter includes the failed call, hence 2.
  HandlebookFailNext(HandlebookOp::GetService, 1);
  void* service = nullptr;
  EXPECT_FALSE(get_service_(HANDLEBOOK_SERVICE_RESOURCES, &service));
  EXPECT_EQ(service, nullptr);
  EXPECT_TRUE(get_service_(HANDLEBOOK_SERVICE_RESOURCES, &service));
  static_cast<IUnknown*>(service)->Release();
  EXPECT_EQ(HandlebookCallCount(HandlebookOp::GetService), 2);
}

TEST_F(HandlebookTest, ReferencesAreCountedAndTheServiceSurvivesOverRelease) {
  IHBResourceService* resources = Resources();
  EXPECT_EQ(HandlebookOutstandingRefs(HANDLEBOOK_SERVICE_RESOURCES), 1);
  IUnknown* unknown = nullptr;
  // Querying for IUnknown must give back the same pointer (COM identity), and it counts as a
  // second outstanding reference.
  EXPECT_EQ(resources->QueryInterface(__uuidof(IUnknown), reinterpret_cast<void**>(&unknown)), S_OK);
  EXPECT_EQ(static_cast<void*>(unknown), static_cast<void*>(resources));
  EXPECT_EQ(HandlebookOutstandingRefs(HANDLEBOOK_SERVICE_RESOURCES), 2);
  unknown->Release();
  resources->Release();
  EXPECT_EQ(HandlebookOutstandingRefs(HANDLEBOOK_SERVICE_RESOURCES), 0);

  resources->Release();  // one too many: counted, not applied
  EXPECT_EQ(HandlebookOverReleases(HANDLEBOOK_SERVICE_RESOURCES), 1);
  DWORD version = 0;
  // The service must still answer after the extra release.
  EXPECT_EQ(resources->GetVersion(&version), S_OK);
  EXPECT_EQ(version, 0x00010000u);
  HandlebookReset();  // clear the deliberate over-release so TearDown's check holds
}

// ---- service 148: resources ---------------------------------------------------------------------------

TEST_F(HandlebookTest, RegistrationsAreRecordedByKey) {
  IHBResourceService* resources = Resources();
  HINSTANCE field = nullptr;
  // A name and a handle registered under the same key merge into one registration. An empty name
  // or a null handle is rejected with E_INVALIDARG and recorded nowhere, so only keys 173 and 12
  // remain.
  EXPECT_EQ(resources->RegisterModuleName(173, L"WEXUI"), S_OK);
  EXPECT_EQ(resources->RegisterResourceHandle(173, &field), S_OK);
  EXPECT_EQ(resources->RegisterModuleName(12, L"OTHER"), S_OK);
  EXPECT_EQ(resources->RegisterModuleName(13, L""), E_INVALIDARG);
  EXPECT_EQ(resources->RegisterResourceHandle(13, nullptr), E_INVALIDARG);

  std::vector<HandlebookRegistration> registrations = HandlebookRegistrations();
  ASSERT_EQ(registrations.size(), 2u);
  // The list is ordered by key: 12 comes first although 173 was registered first. Key 12 got only
  // a name, so its handle pointer is null.
  EXPECT_EQ(registrations[0].key, 12u);
  EXPECT_EQ(registrations[0].resource_handle, nullptr);
  EXPECT_EQ(registrations[1].key, 173u);
  EXPECT_EQ(registrations[1].name, L"WEXUI");
  EXPECT_EQ(registrations[1].resource_handle, &field);

  UINT count = 0;
  EXPECT_EQ(resources->GetModuleCount(&count), S_OK);
  EXPECT_EQ(count, 2u);
  BSTR name = nullptr;
  EXPECT_EQ(resources->GetModuleName(173, &name), S_OK);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(std::wstring(name), L"WEXUI");
  // The BSTR must carry its exact length: five characters for L"WEXUI".
  EXPECT_EQ(SysStringLen(name), 5u);
  SysFreeString(name);
  // An unknown key answers S_FALSE and must set the out-pointer to null.
  EXPECT_EQ(resources->GetModuleName(99, &name), S_FALSE);
  EXPECT_EQ(name, nullptr);

  EXPECT_EQ(resources->UnregisterModule(12), S_OK);
  // Unregistering a key that is already gone answers S_FALSE instead of failing.
  EXPECT_EQ(resources->UnregisterModule(12), S_FALSE);
  EXPECT_EQ(HandlebookRegistrations().size(), 1u);
  resources->Release();
}

TEST_F(HandlebookTest, EnterGivesTheHandleReadAtCallTimeAndLeaveGivesBackTheCallersInReverseOrder) {
  IHBResourceService* resources = Resources();
  HINSTANCE module_a = nullptr;
  HINSTANCE module_b = FakeHandle(0xB000);
  // What is registered is the address of the handle variable, so the assignment two lines down is
  // what EnterResources must read.
  ASSERT_EQ(resources->RegisterResourceHandle(173, &module_a), S_OK);
  ASSERT_EQ(resources->RegisterResourceHandle(40, &module_b), S_OK);
  module_a = FakeHandle(0xA000);  // filled after registering, as a module's entry does

  HINSTANCE out = nullptr;
  // Each Enter returns 0, hands out the key's current handle and stacks the caller's handle.
  // Traced: Enter(173, 0x1000) gives 0xA000; Enter(40, 0xA000) gives 0xB000; Enter(173, 0xB000)
  // gives 0xA000; depth is 3.
  EXPECT_EQ(resources->EnterResources(173, FakeHandle(0x1000), &out), 0);
  EXPECT_EQ(out, FakeHandle(0xA000));
  EXPECT_EQ(resources->EnterResources(40, out, &out), 0);
  EXPECT_EQ(out, FakeHandle(0xB000));
  EXPECT_EQ(resources->EnterResources(173, out, &out), 0);
  EXPECT_EQ(out, FakeHandle(0xA000));
  EXPECT_EQ(HandlebookResourceDepth(), 3u);

  // Leaves unwind the stack in reverse order: 0xB000, then 0xA000, then the first caller's 0x1000,
  // back to depth 0.
  EXPECT_EQ(resources->LeaveResources(&out), 0);
  EXPECT_EQ(out, FakeHandle(0xB000));
  EXPECT_EQ(resources->LeaveResources(&out), 0);
  EXPECT_EQ(out, FakeHandle(0xA000));
  EXPECT_EQ(resources->LeaveResources(&out), 0);
  EXPECT_EQ(out, FakeHandle(0x1000));
  EXPECT_EQ(HandlebookResourceDepth(), 0u);

  out = FakeHandle(0x7777);
  // With nothing stacked, Leave returns 1 and leaves out unchanged.
  EXPECT_EQ(resources->LeaveResources(&out), 1) << "no enter left to match";
  EXPECT_EQ(out, FakeHandle(0x7777));
  resources->Release();
}

TEST_F(HandlebookTest, EnterFailsWithoutARegisteredHandleAndRemembersNothing) {
  IHBResourceService* resources = Resources();
  HINSTANCE out = FakeHandle(0x7777);
  // Each failure returns 1, writes nothing to out and stacks nothing: an unknown key, a name
  // without a handle, a handle field still null, and a valid handle with a null out-pointer.
  EXPECT_EQ(resources->EnterResources(173, FakeHandle(0x1000), &out), 1) << "unknown key";
  ASSERT_EQ(resources->RegisterModuleName(173, L"WEXUI"), S_OK);
  EXPECT_EQ(resources->EnterResources(173, FakeHandle(0x1000), &out), 1) << "name but no handle";
  HINSTANCE field = nullptr;
  ASSERT_EQ(resources->RegisterResourceHandle(173, &field), S_OK);
  EXPECT_EQ(resources->EnterResources(173, FakeHandle(0x1000), &out), 1) << "handle field still null";
  field = FakeHandle(0xA000);
  EXPECT_EQ(resources->EnterResources(173, FakeHandle(0x1000), nullptr), 1) << "no out-pointer";
  EXPECT_EQ(out, FakeHandle(0x7777));
  EXPECT_EQ(HandlebookResourceDepth(), 0u);
  resources->Release();
}

TEST_F(HandlebookTest, InjectedFailuresHitTheNextCallsThenStop) {
  IHBResourceService* resources = Resources();
  // A count of 2 fails the next two calls with the chosen status; the third succeeds, and all
  // three are counted.
  HandlebookFailNext(HandlebookOp::RegisterModuleName, 2, E_ACCESSDENIED);
  EXPECT_EQ(resources->RegisterModuleName(173, L"WEXUI"), E_ACCESSDENIED);
  EXPECT_EQ(resources->RegisterModuleName(173, L"WEXUI"), E_ACCESSDENIED);
  EXPECT_EQ(resources->RegisterModuleName(173, L"WEXUI"), S_OK);
  EXPECT_EQ(HandlebookCallCount(HandlebookOp::RegisterModuleName), 3);

  HINSTANCE field = FakeHandle(0xA000);
  ASSERT_EQ(resources->RegisterResourceHandle(173, &field), S_OK);
  // -1 keeps failing until another FailNext; 0 stops injecting. EnterResources reports an injected
  // failure as 1.
  HandlebookFailNext(HandlebookOp::EnterResources, -1);
  HINSTANCE out = nullptr;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(resources->EnterResources(173, nullptr, &out), 1);
  HandlebookFailNext(HandlebookOp::EnterResources, 0);
  EXPECT_EQ(resources->EnterResources(173, FakeHandle(0x1000), &out), 0);

  // An injected Leave failure pops nothing, so the next Leave still returns the 0x1000 stacked by
  // the successful Enter.
  HandlebookFailNext(HandlebookOp::LeaveResources, 1);
  EXPECT_EQ(resources->LeaveResources(&out), 1);
  EXPECT_EQ(HandlebookResourceDepth(), 1u) << "a failed leave forgets nothing";
  EXPECT_EQ(resources->LeaveResources(&out), 0);
  EXPECT_EQ(out, FakeHandle(0x1000));
  resources->Release();
}

// ---- service 1019: command states --------------------------------------------------------------------

TEST_F(HandlebookTest, StoreAnswersStoredValuesAndSFalseForMissingOnes) {
  // A numeric command state is answered under its decimal string key and the name "state". A
  // non-ASCII value must come back unchanged.
  HandlebookSetCommandState(32771, L"Disabled");
  HandlebookSetStateValue(L"32772", L"state", L"Removed");
  HandlebookSetStateValue(L"32772", L"label", L"Ren\u00e9");
  IHBStateStore* store = Store();
  ASSERT_NE(store, nullptr);

  Answer disabled = Ask(store, L"32771", L"state");
  EXPECT_EQ(disabled.status, S_OK);
  EXPECT_EQ(disabled.text, L"Disabled");
  EXPECT_EQ(Ask(store, L"32772", L"state").text, L"Removed");
  EXPECT_EQ(Ask(store, L"32772", L"label").text, L"Ren\u00e9");

  // A missing value is S_FALSE with no BSTR, and matching is case-sensitive: "State" is not found.
  Answer missing = Ask(store, L"32773", L"state");
  EXPECT_EQ(missing.status, S_FALSE);
  EXPECT_FALSE(missing.has_value);
  EXPECT_EQ(Ask(store, L"32771", L"State").status, S_FALSE) << "names are exact";

  // Clearing one value and clearing them all both take effect on the next query.
  HandlebookClearStateValue(L"32771", L"state");
  EXPECT_EQ(Ask(store, L"32771", L"state").status, S_FALSE);
  HandlebookClearStateValues();
  EXPECT_EQ(Ask(store, L"32772", L"label").status, S_FALSE);

  // A null out-pointer gives E_POINTER. A null key gives E_INVALIDARG, and through Ask even that
  // path must overwrite the out-parameter.
  EXPECT_EQ(store->GetValue(L"1", L"state", nullptr), E_POINTER);
  EXPECT_EQ(Ask(store, nullptr, L"state").status, E_INVALIDARG);
  store->Release();
}

TEST_F(HandlebookTest, ValuesSetThroughTheStoreAreSeenByLaterQueries) {
  IHBStateStore* store = Store();
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->SetValue(L"500", L"state", L"Disabled"), S_OK);
  EXPECT_EQ(Ask(store, L"500", L"state").text, L"Disabled");
  // Setting null removes the value: S_OK when something was removed, S_FALSE when nothing was
  // there.
  EXPECT_EQ(store->SetValue(L"500", L"state", nullptr), S_OK);
  EXPECT_EQ(store->SetValue(L"500", L"state", nullptr), S_FALSE);
  EXPECT_EQ(Ask(store, L"500", L"state").status, S_FALSE);
  store->Release();
}

TEST_F(HandlebookTest, StoreFailsWithTheChosenStatusAndNoValue) {
  HandlebookSetCommandState(7, L"Disabled");
  IHBStateStore* store = Store();
  ASSERT_NE(store, nullptr);
  // Every GetValue call fails with the given status and returns no value until injection is turned
  // off. The call counter includes both failed calls.
  HandlebookFailNext(HandlebookOp::GetValue, -1, static_cast<HRESULT>(0x80070005));
  for (int i = 0; i < 2; ++i) {
    Answer failed = Ask(store, L"7", L"state");
    EXPECT_EQ(failed.status, static_cast<HRESULT>(0x80070005));
    EXPECT_FALSE(failed.has_value);
  }
  HandlebookFailNext(HandlebookOp::GetValue, 0);
  EXPECT_EQ(Ask(store, L"7", L"state").status, S_OK);
  EXPECT_EQ(HandlebookCallCount(HandlebookOp::GetValue), 3);
  store->Release();
}

TEST_F(HandlebookTest, StoreWithoutTheExpectedInterfaceAnswersNoInterface) {
  // The catalogue still hands out the service, but it must refuse the store interface with
  // E_NOINTERFACE and null the out-pointer.
  HandlebookSetStateStoreInterface(false);
  void* service = nullptr;
  ASSERT_TRUE(get_service_(HANDLEBOOK_SERVICE_COMMAND_STATES, &service));
  auto* unknown = static_cast<IUnknown*>(service);
  IHBStateStore* store = reinterpret_cast<IHBStateStore*>(0x1234);
  EXPECT_EQ(unknown->QueryInterface(__uuidof(IHBStateStore), reinterpret_cast<void**>(&store)),
            E_NOINTERFACE);
  EXPECT_EQ(store, nullptr);
  EXPECT_EQ(unknown->QueryInterface(__uuidof(IHBResourceService), reinterpret_cast<void**>(&store)),
            E_NOINTERFACE);
  // Failed queries add no reference, so only the catalogue's own reference is outstanding.
  EXPECT_EQ(HandlebookOutstandingRefs(HANDLEBOOK_SERVICE_COMMAND_STATES), 1);
  unknown->Release();

  HandlebookSetStateStoreInterface(true);
  IHBStateStore* offered = Store();
  EXPECT_NE(offered, nullptr);
  if (offered != nullptr) offered->Release();
}

TEST_F(HandlebookTest, ACallerThatReleasesWhatItTakesLeavesNoReference) {
  for (int i = 0; i < 3; ++i) {
    // Store() leaves one reference and Release drops it, so three rounds end at zero.
    IHBStateStore* store = Store();
    ASSERT_NE(store, nullptr);
    Ask(store, L"1", L"state");
    store->Release();
  }
  EXPECT_EQ(HandlebookOutstandingRefs(HANDLEBOOK_SERVICE_COMMAND_STATES), 0);
  // The resource service is commonly kept for good: each take leaves one reference.
  Resources();
  Resources();
  EXPECT_EQ(HandlebookOutstandingRefs(HANDLEBOOK_SERVICE_RESOURCES), 2);
}

// One reset must undo registrations, the Enter stack, references, call counts, state values,
// service availability and failure injection.
TEST_F(HandlebookTest, ResetForgetsEverythingTheHostAndCallersChanged) {
  IHBResourceService* resources = Resources();
  HINSTANCE field = FakeHandle(0xA000);
  resources->RegisterResourceHandle(173, &field);
  HINSTANCE out = nullptr;
  resources->EnterResources(173, nullptr, &out);
  HandlebookSetCommandState(1, L"Disabled");
  HandlebookSetServiceAvailable(HANDLEBOOK_SERVICE_COMMAND_STATES, false);
  HandlebookFailNext(HandlebookOp::GetValue, -1);

  HandlebookReset();
  EXPECT_TRUE(HandlebookRegistrations().empty());
  EXPECT_EQ(HandlebookResourceDepth(), 0u);
  EXPECT_EQ(HandlebookOutstandingRefs(HANDLEBOOK_SERVICE_RESOURCES), 0);
  EXPECT_EQ(HandlebookCallCount(HandlebookOp::EnterResources), 0);
  IHBStateStore* store = Store();
  ASSERT_NE(store, nullptr);
  // The store is served again and GetValue answers normally, which shows both the availability
  // switch and the injected failure were cleared; S_FALSE shows the state value is gone.
  EXPECT_EQ(Ask(store, L"1", L"state").status, S_FALSE);
  store->Release();
}

}  // namespace
