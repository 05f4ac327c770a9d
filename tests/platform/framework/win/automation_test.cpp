// Automation of command targets: clients find members by name, read and
// write properties and call methods through IDispatch; interfaces the object
// implements itself answer queries; client references keep the target alive
// until the last one goes.
#include <afxdisp.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

// An interface the test objects implement themselves.
struct IGreeting;
// Gives IGreeting the interface id IID_IGreeting that CGreeter's interface map and the queries
// below use.
WEX_DEFINE_IID(IGreeting, "6B1D3C52-9E0A-4F7B-8C21-5A0D4E7F3B19");
// One method beyond IUnknown; Greet hands out a newly allocated BSTR that the caller frees with
// SysFreeString.
struct IGreeting : public IUnknown {
  STDMETHOD(Greet)(BSTR* pbstrText) = 0;
};

namespace {

// Counts OnFinalRelease calls of CCounter, CNamedCounter and CGreeter; each fixture's SetUp zeroes
// it so a test sees exactly when the last reference to one of its objects goes.
int g_final_releases = 0;

// EnableAutomation in the constructor is what makes GetIDispatch return an interface; a plain
// CCmdTarget returns none, as AutomationOff shows.
class CCounter : public CCmdTarget {
 public:
  CCounter() { EnableAutomation(); }
  // Counts the final release before the base completes it, so the count is already raised when the
  // last Release returns.
  void OnFinalRelease() override {
    ++g_final_releases;
    CCmdTarget::OnFinalRelease();
  }

  // m_nCount, m_bFrozen, m_nLimit and m_strLabel are reached by clients through the dispatch map;
  // m_nLimitChanges and m_calls let tests see which handlers ran.
  long m_nCount = 0;
  BOOL m_bFrozen = FALSE;
  int m_nLimit = 10;
  int m_nLimitChanges = 0;
  CString m_strLabel = L"start";
  std::vector<std::wstring> m_calls;

  void OnLimitChanged() { ++m_nLimitChanges; }
  CString GetLabel() { return m_strLabel; }
  void SetLabel(LPCWSTR lpszLabel) { m_strLabel = lpszLabel; }
  // Exposed as "Double" with SetNotSupported as its setter, so it can be read but a write is
  // refused.
  long GetDouble() { return m_nCount * 2; }
  long Add(long nDelta) {
    m_nCount += nDelta;
    return m_nCount;
  }
  // Arguments arrive in declaration order after the dispatch code has converted them; 3, "word"
  // and 2.5 give "3-word-2.5".
  CString Describe(long nNumber, LPCWSTR lpszWord, double dFactor) {
    CString s;
    s.Format(L"%ld-%s-%.1f", static_cast<int>(nNumber), lpszWord, dFactor);
    return s;
  }
  void Reset() { m_calls.push_back(L"reset"); }
  // The exception escapes to the dispatch code, which reports it to the client as DISP_E_EXCEPTION
  // with an EXCEPINFO.
  void Fail() { AfxThrowNotSupportedException(); }

  DECLARE_DISPATCH_MAP()
};

// Names are matched regardless of case; DISP_PROPERTY binds a member directly,
// DISP_PROPERTY_NOTIFY adds a handler called after a write, DISP_PROPERTY_EX goes through getter
// and setter, and DISP_FUNCTION gives the return type then the parameter types.
BEGIN_DISPATCH_MAP(CCounter, CCmdTarget)
DISP_PROPERTY(CCounter, "Count", m_nCount, VT_I4)
DISP_PROPERTY(CCounter, "Frozen", m_bFrozen, VT_BOOL)
DISP_PROPERTY_NOTIFY(CCounter, "Limit", m_nLimit, OnLimitChanged, VT_I4)
DISP_PROPERTY_EX(CCounter, "Label", GetLabel, SetLabel, VT_BSTR)
DISP_PROPERTY_EX(CCounter, "Double", GetDouble, SetNotSupported, VT_I4)
DISP_FUNCTION(CCounter, "Add", Add, VT_I4, VTS_I4)
DISP_FUNCTION(CCounter, "Describe", Describe, VT_BSTR, VTS_I4 VTS_BSTR VTS_R8)
DISP_FUNCTION(CCounter, "Reset", Reset, VT_EMPTY, VTS_NONE)
DISP_FUNCTION(CCounter, "Fail", Fail, VT_EMPTY, VTS_NONE)
END_DISPATCH_MAP()

// A derived class adds a member and answers one of the base's names itself.
class CNamedCounter : public CCounter {
 public:
  // This Add is not virtual; it is reached only because the derived map lists "Add" again, so a
  // delta of 2 from a count of 0 gives 200, while the base's other names are still found through
  // the base map.
  CString m_strName = L"named";
  long Add(long nDelta) {
    m_nCount += 100 * nDelta;
    return m_nCount;
  }
  DECLARE_DISPATCH_MAP()
};

BEGIN_DISPATCH_MAP(CNamedCounter, CCounter)
DISP_PROPERTY(CNamedCounter, "Name", m_strName, VT_BSTR)
DISP_FUNCTION(CNamedCounter, "Add", Add, VT_I4, VTS_I4)
END_DISPATCH_MAP()

VARIANT long_variant(LONG value) {
  // No allocation here, so a copy needs no clearing; text_variant's BSTR is freed by invoke.
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = value;
  return v;
}

// The BSTR is owned by whoever clears the variant; passed to invoke, it is freed there after the
// call.
VARIANT text_variant(const wchar_t* text) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(text);
  return v;
}

class AutomationTest : public ::testing::Test {
 protected:
  // GetIDispatch(FALSE) adds no reference, so dispatch_ is borrowed and the creator's single
  // reference is the only one TearDown releases.
  void SetUp() override {
    g_final_releases = 0;
    counter_ = new CCounter;
    dispatch_ = counter_->GetIDispatch(FALSE);
    ASSERT_NE(dispatch_, nullptr);
  }
  void TearDown() override {
    // Skipped when a test has already released the creator's reference and set counter_ to null.
    if (counter_ != nullptr) counter_->ExternalRelease();
  }

  // The 12345 preset is never returned: any failed lookup becomes DISPID_UNKNOWN, which Invoke
  // then reports as an unknown member.
  DISPID id_of(IDispatch* dispatch, const wchar_t* name) {
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    DISPID id = 12345;
    HRESULT hr = dispatch->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
    return SUCCEEDED(hr) ? id : DISPID_UNKNOWN;
  }

  // Invokes with the arguments given first to last (passed last first, as
  // clients do).
  HRESULT invoke(IDispatch* dispatch, const wchar_t* name, WORD flags, std::vector<VARIANT> args,
                 VARIANT* result, UINT* arg_err = nullptr, EXCEPINFO* info = nullptr) {
    // DISPPARAMS holds the last argument first, so {3, "word", 2.5} becomes rgvarg[0] = 2.5 and
    // rgvarg[2] = 3; an arg_err index counts in this reversed order.
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPID put_id = DISPID_PROPERTYPUT;
    DISPPARAMS params = {reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    // A property write must name its single argument DISPID_PROPERTYPUT.
    if ((flags & DISPATCH_PROPERTYPUT) != 0) {
      params.rgdispidNamedArgs = &put_id;
      params.cNamedArgs = 1;
    }
    HRESULT hr = dispatch->Invoke(id_of(dispatch, name), IID_NULL, 0, flags, &params, result, info, arg_err);
    // VARIANT copies are shallow, so clearing the reversed copies frees each argument's BSTR
    // exactly once; callers must not clear the variants they passed, but they do own the result.
    for (VARIANT& v : reversed) VariantClear(&v);
    return hr;
  }

  LONG get_long(const wchar_t* name) {
    VARIANT result;
    VariantInit(&result);
    // EXPECT rather than ASSERT, so a failing read reports and the test continues with whatever
    // lVal holds.
    EXPECT_EQ(invoke(dispatch_, name, DISPATCH_PROPERTYGET, {}, &result), S_OK);
    EXPECT_EQ(result.vt, VT_I4);
    return result.lVal;
  }

  CCounter* counter_ = nullptr;
  IDispatch* dispatch_ = nullptr;
};

TEST(AutomationOff, TargetWithoutAutomationGivesNoDispatch) {
  CCmdTarget* target = new CCmdTarget;
  EXPECT_EQ(target->GetIDispatch(TRUE), nullptr);
  // The non-null preset shows that a refused query writes null into the output.
  void* unknown = reinterpret_cast<void*>(1);
  EXPECT_EQ(static_cast<HRESULT>(target->ExternalQueryInterface(&IID_IDispatch, &unknown)), E_NOINTERFACE);
  EXPECT_EQ(unknown, nullptr);
  // The refused queries added no reference; the one left is the creator's, dropped next.
  EXPECT_EQ(target->m_dwRef, 1);
  target->ExternalRelease();
}

TEST_F(AutomationTest, ClientReferencesKeepTheTargetAliveUntilTheLastRelease) {
  // Unlike SetUp's call, TRUE adds a reference, and FromIDispatch maps the interface back to its
  // target.
  IDispatch* held = counter_->GetIDispatch(TRUE);
  EXPECT_EQ(held, dispatch_);
  EXPECT_EQ(CCmdTarget::FromIDispatch(held), counter_);

  IUnknown* unknown = nullptr;
  // The IUnknown query adds a second client reference; IErrorInfo is not implemented, so that
  // query fails and nulls its output.
  ASSERT_EQ(held->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  void* other = reinterpret_cast<void*>(1);
  EXPECT_EQ(held->QueryInterface(IID_IErrorInfo, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);

  // The creator lets go first; the two client references remain.
  counter_->ExternalRelease();
  counter_ = nullptr;
  EXPECT_EQ(g_final_releases, 0);
  EXPECT_EQ(unknown->Release(), 1u);
  EXPECT_EQ(g_final_releases, 0);
  EXPECT_EQ(held->Release(), 0u);
  EXPECT_EQ(g_final_releases, 1);
}

TEST_F(AutomationTest, PropertiesAreFoundWhateverTheCaseAndConvertOnTheWayInAndOut) {
  counter_->m_nCount = 7;
  EXPECT_EQ(id_of(dispatch_, L"count"), id_of(dispatch_, L"COUNT"));
  EXPECT_EQ(get_long(L"cOuNt"), 7);

  // A string written into a long property is converted.
  EXPECT_EQ(invoke(dispatch_, L"Count", DISPATCH_PROPERTYPUT, {text_variant(L"42")}, nullptr), S_OK);
  EXPECT_EQ(counter_->m_nCount, 42);

  // A BOOL member travels as a variant boolean both ways.
  VARIANT truth;
  VariantInit(&truth);
  truth.vt = VT_BOOL;
  truth.boolVal = VARIANT_TRUE;
  EXPECT_EQ(invoke(dispatch_, L"Frozen", DISPATCH_PROPERTYPUT, {truth}, nullptr), S_OK);
  EXPECT_EQ(counter_->m_bFrozen, TRUE);
  VARIANT result;
  VariantInit(&result);
  EXPECT_EQ(invoke(dispatch_, L"Frozen", DISPATCH_PROPERTYGET, {}, &result), S_OK);
  EXPECT_EQ(result.vt, VT_BOOL);
  EXPECT_EQ(result.boolVal, VARIANT_TRUE);

  // Getter and setter properties run their functions.
  EXPECT_EQ(invoke(dispatch_, L"Label", DISPATCH_PROPERTYPUT, {text_variant(L"renamed")}, nullptr), S_OK);
  EXPECT_EQ(counter_->m_strLabel, L"renamed");
  ASSERT_EQ(invoke(dispatch_, L"Label", DISPATCH_PROPERTYGET, {}, &result), S_OK);
  ASSERT_EQ(result.vt, VT_BSTR);
  EXPECT_STREQ(result.bstrVal, L"renamed");
  VariantClear(&result);
  // GetDouble returns m_nCount * 2, here 42 * 2.
  EXPECT_EQ(get_long(L"Double"), 84);
}

TEST_F(AutomationTest, NotifyingPropertyCallsItsHandlerOnlyAfterASuccessfulWrite) {
  EXPECT_EQ(invoke(dispatch_, L"Limit", DISPATCH_PROPERTYPUT, {long_variant(25)}, nullptr), S_OK);
  EXPECT_EQ(counter_->m_nLimit, 25);
  EXPECT_EQ(counter_->m_nLimitChanges, 1);
  UINT arg_err = 99;
  // "many" does not convert, so nothing is written and the handler is not called; arg_err 0 is the
  // only argument's place in rgvarg.
  EXPECT_EQ(invoke(dispatch_, L"Limit", DISPATCH_PROPERTYPUT, {text_variant(L"many")}, nullptr, &arg_err),
            DISP_E_TYPEMISMATCH);
  EXPECT_EQ(arg_err, 0u);
  EXPECT_EQ(counter_->m_nLimit, 25);
  EXPECT_EQ(counter_->m_nLimitChanges, 1);
}

TEST_F(AutomationTest, MethodsTakeTheirArgumentsInOrderAndAnswerTheDeclaredType) {
  VARIANT result;
  VariantInit(&result);
  VARIANT factor;
  VariantInit(&factor);
  factor.vt = VT_R8;
  factor.dblVal = 2.5;
  ASSERT_EQ(invoke(dispatch_, L"Describe", DISPATCH_METHOD, {long_variant(3), text_variant(L"word"), factor},
                   &result),
            S_OK);
  ASSERT_EQ(result.vt, VT_BSTR);
  EXPECT_STREQ(result.bstrVal, L"3-word-2.5");
  VariantClear(&result);

  // A numeric string passed for a long argument converts; the result is the
  // running total.
  ASSERT_EQ(invoke(dispatch_, L"Add", DISPATCH_METHOD | DISPATCH_PROPERTYGET, {text_variant(L"5")}, &result),
            S_OK);
  EXPECT_EQ(result.vt, VT_I4);
  EXPECT_EQ(result.lVal, 5);
  EXPECT_EQ(invoke(dispatch_, L"Reset", DISPATCH_METHOD, {}, nullptr), S_OK);
  EXPECT_EQ(counter_->m_calls, std::vector<std::wstring>{L"reset"});
}

TEST_F(AutomationTest, MisuseIsAnsweredWithTheDispatchErrors) {
  LPOLESTR names[] = {const_cast<LPOLESTR>(L"Nothing")};
  DISPID id = 0;
  EXPECT_EQ(dispatch_->GetIDsOfNames(IID_NULL, names, 1, 0, &id), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(id, DISPID_UNKNOWN);

  // These calls go straight to Invoke, with no arguments and no named arguments.
  DISPPARAMS no_args = {nullptr, nullptr, 0, 0};
  EXPECT_EQ(dispatch_->Invoke(0x7777, IID_NULL, 0, DISPATCH_METHOD, &no_args, nullptr, nullptr, nullptr),
            DISP_E_MEMBERNOTFOUND);
  // Any riid other than IID_NULL is refused before the member runs.
  EXPECT_EQ(dispatch_->Invoke(id_of(dispatch_, L"Add"), IID_IDispatch, 0, DISPATCH_METHOD, &no_args, nullptr,
                              nullptr, nullptr),
            DISP_E_UNKNOWNINTERFACE);
  // Add declares one parameter, so zero arguments is a count mismatch.
  EXPECT_EQ(invoke(dispatch_, L"Add", DISPATCH_METHOD, {}, nullptr), DISP_E_BADPARAMCOUNT);
  // A read-only property refuses writes; a property is not a method.
  EXPECT_EQ(invoke(dispatch_, L"Double", DISPATCH_PROPERTYPUT, {long_variant(1)}, nullptr),
            DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(invoke(dispatch_, L"Count", DISPATCH_METHOD, {}, nullptr), DISP_E_MEMBERNOTFOUND);

  // The argument that does not convert is named by its place in rgvarg.
  UINT arg_err = 99;
  // "three" is the first argument and does not convert to a long; reversed, it sits at index 2,
  // which arg_err reports.
  EXPECT_EQ(invoke(dispatch_, L"Describe", DISPATCH_METHOD,
                   {text_variant(L"three"), text_variant(L"w"), long_variant(1)}, nullptr, &arg_err),
            DISP_E_TYPEMISMATCH);
  EXPECT_EQ(arg_err, 2u);

  UINT count = 7;
  // No type information is offered, so the count is 0.
  EXPECT_EQ(dispatch_->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 0u);
}

TEST_F(AutomationTest, ExceptionFromAMemberReachesTheClientAsExceptionInfo) {
  EXCEPINFO info = {};
  // The description is allocated for the client, which frees it below.
  EXPECT_EQ(invoke(dispatch_, L"Fail", DISPATCH_METHOD, {}, nullptr, nullptr, &info), DISP_E_EXCEPTION);
  EXPECT_EQ(info.scode, E_FAIL);
  ASSERT_NE(info.bstrDescription, nullptr);
  EXPECT_GT(SysStringLen(info.bstrDescription), 0u);
  SysFreeString(info.bstrDescription);
  // The object goes on answering.
  EXPECT_EQ(get_long(L"Count"), 0);
}

TEST_F(AutomationTest, DerivedMapAddsMembersAndOverridesTheBasesNames) {
  // The fixture's counter_ is still alive and released only in TearDown, so the count of 1 below
  // belongs to this object alone.
  CNamedCounter* named = new CNamedCounter;
  IDispatch* dispatch = named->GetIDispatch(FALSE);
  VARIANT result;
  VariantInit(&result);
  ASSERT_EQ(invoke(dispatch, L"Name", DISPATCH_PROPERTYGET, {}, &result), S_OK);
  EXPECT_STREQ(result.bstrVal, L"named");
  VariantClear(&result);
  ASSERT_EQ(invoke(dispatch, L"Add", DISPATCH_METHOD, {long_variant(2)}, &result), S_OK);
  EXPECT_EQ(result.lVal, 200);
  // The base's members still answer, on the derived object.
  ASSERT_EQ(invoke(dispatch, L"Label", DISPATCH_PROPERTYGET, {}, &result), S_OK);
  EXPECT_STREQ(result.bstrVal, L"start");
  VariantClear(&result);
  // GetIDispatch(FALSE) took no reference, so releasing the creator's one is the final release.
  named->ExternalRelease();
  EXPECT_EQ(g_final_releases, 1);
}

// Automation is optional so the same interface part can be tested with and without an IDispatch.
class CGreeter : public CCmdTarget {
 public:
  explicit CGreeter(bool automation) {
    if (automation) EnableAutomation();
  }
  void OnFinalRelease() override {
    ++g_final_releases;
    CCmdTarget::OnFinalRelease();
  }
  CString m_strName = L"world";

  // Declares the nested class XGreeting implementing IGreeting; its methods reach the outer object
  // as pThis through METHOD_PROLOGUE.
  BEGIN_INTERFACE_PART(Greeting, IGreeting)
  STDMETHOD(Greet)(BSTR* pbstrText) override;
  END_INTERFACE_PART(Greeting)
  DECLARE_INTERFACE_MAP()
};

// Queries for IID_IGreeting answer with the Greeting part, and the map chains to CCmdTarget's for
// the rest.
BEGIN_INTERFACE_MAP(CGreeter, CCmdTarget)
  INTERFACE_PART(CGreeter, IID_IGreeting, Greeting)
END_INTERFACE_MAP()

STDMETHODIMP_(ULONG) CGreeter::XGreeting::AddRef() {
  METHOD_PROLOGUE(CGreeter, Greeting)
  return pThis->ExternalAddRef();
}

STDMETHODIMP_(ULONG) CGreeter::XGreeting::Release() {
  METHOD_PROLOGUE(CGreeter, Greeting)
  return pThis->ExternalRelease();
}

STDMETHODIMP CGreeter::XGreeting::QueryInterface(REFIID iid, LPVOID* ppvObj) {
  METHOD_PROLOGUE(CGreeter, Greeting)
  return static_cast<HRESULT>(pThis->ExternalQueryInterface(&iid, ppvObj));
}

// With m_strName "tester" the text is "hello tester".
STDMETHODIMP CGreeter::XGreeting::Greet(BSTR* pbstrText) {
  METHOD_PROLOGUE(CGreeter, Greeting)
  *pbstrText = (L"hello " + pThis->m_strName).AllocSysString();
  return S_OK;
}

class InterfaceMapTest : public ::testing::Test {
 protected:
  void SetUp() override { g_final_releases = 0; }
};

TEST_F(InterfaceMapTest, PartsAnswerQueriesReachTheirObjectAndShareItsReferences) {
  CGreeter* greeter = new CGreeter(false);
  greeter->m_strName = L"tester";
  IGreeting* greeting = nullptr;
  // Reference trace: the creator's 1, this query 2, the IUnknown query below 3, then the creator's
  // release 2, unknown 1, and greeting 0, which runs the final release.
  ASSERT_EQ(static_cast<HRESULT>(
                greeter->ExternalQueryInterface(&IID_IGreeting, reinterpret_cast<void**>(&greeting))),
            S_OK);
  ASSERT_NE(greeting, nullptr);
  EXPECT_EQ(greeter->m_dwRef, 2);

  BSTR text = nullptr;
  ASSERT_EQ(greeting->Greet(&text), S_OK);
  EXPECT_STREQ(text, L"hello tester");
  SysFreeString(text);

  // Without automation there is no IDispatch; IUnknown is the part itself.
  void* dispatch = reinterpret_cast<void*>(1);
  EXPECT_EQ(greeting->QueryInterface(IID_IDispatch, &dispatch), E_NOINTERFACE);
  EXPECT_EQ(dispatch, nullptr);
  IUnknown* unknown = nullptr;
  ASSERT_EQ(greeting->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  // Without automation the IUnknown answered is the part itself.
  EXPECT_EQ(unknown, static_cast<IUnknown*>(greeting));
  EXPECT_EQ(greeter->m_dwRef, 3);

  greeter->ExternalRelease();
  EXPECT_EQ(unknown->Release(), 1u);
  EXPECT_EQ(g_final_releases, 0);
  EXPECT_EQ(greeting->Release(), 0u);
  EXPECT_EQ(g_final_releases, 1);
}

TEST_F(InterfaceMapTest, DispatchAndPartsOfOneObjectShareItsIdentity) {
  CGreeter* greeter = new CGreeter(true);
  IDispatch* dispatch = greeter->GetIDispatch(FALSE);
  ASSERT_NE(dispatch, nullptr);
  IGreeting* greeting = nullptr;
  // References here: creator 1, greeting 2, both IUnknown queries 4; the three releases leave 1,
  // and the creator's release reaches 0.
  ASSERT_EQ(dispatch->QueryInterface(IID_IGreeting, reinterpret_cast<void**>(&greeting)), S_OK);
  IUnknown* from_part = nullptr;
  IUnknown* from_dispatch = nullptr;
  ASSERT_EQ(greeting->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&from_part)), S_OK);
  ASSERT_EQ(dispatch->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&from_dispatch)), S_OK);
  EXPECT_EQ(from_part, from_dispatch);
  EXPECT_EQ(CCmdTarget::FromIDispatch(dispatch), greeter);
  from_part->Release();
  from_dispatch->Release();
  greeting->Release();
  EXPECT_EQ(g_final_releases, 0);
  greeter->ExternalRelease();
  EXPECT_EQ(g_final_releases, 1);
}

}  // namespace
