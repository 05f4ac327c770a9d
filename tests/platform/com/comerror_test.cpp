// _com_error, its raising, and the thread's error object.
#include <gtest/gtest.h>

#include <string>

#include "comdef.h"
#include "atlbase.h"
#include "standin_com.h"

namespace {

class ComErrorTest : public ::testing::Test {
 protected:
  void SetUp() override { live_ = standin::live_com_objects(); }
  void TearDown() override {
    // The handler is cleared so a handler installed by one test cannot change how later tests
    // raise errors.
    _set_com_error_handler(nullptr);
    EXPECT_EQ(live_, standin::live_com_objects()) << "an error object leaked";
  }
  LONG live_ = 0;
};

TEST_F(ComErrorTest, IssueErrorThrowsTheHresultWithItsMessage) {
  try {
    _com_issue_error(E_NOINTERFACE);
    // Reaching this line means _com_issue_error returned instead of throwing.
    FAIL() << "no exception";
  } catch (const _com_error& e) {
    EXPECT_EQ(E_NOINTERFACE, e.Error());
    EXPECT_STREQ(L"No such interface supported", e.ErrorMessage());
    // A plain HRESULT carries no IDispatch code, so WCode is 0, and with no error object there is
    // no description.
    EXPECT_EQ(0, e.WCode());
    EXPECT_FALSE(!!e.Description());
  }
}

TEST_F(ComErrorTest, MessagesForDispatchCodesAndUnknownStatuses) {
  // WCodeToHRESULT packs code 7 into an HRESULT from which WCode gets 7 back, and the message
  // names that code.
  _com_error dispatch(_com_error::WCodeToHRESULT(7));
  EXPECT_EQ(7, dispatch.WCode());
  EXPECT_STREQ(L"IDispatch error #7", dispatch.ErrorMessage());
  _com_error unknown(static_cast<HRESULT>(0x8badf00d));
  // A status with no known text gets a message made from its value in upper-case hexadecimal.
  EXPECT_STREQ(L"Unknown error 0x8BADF00D", unknown.ErrorMessage());
  _com_error copy(unknown);
  EXPECT_STREQ(unknown.ErrorMessage(), copy.ErrorMessage());
  EXPECT_STREQ(L"Class not registered", _com_error(REGDB_E_CLASSNOTREG).ErrorMessage());
}

TEST_F(ComErrorTest, ErrorObjectTravelsFromTheThreadIntoTheException) {
  CComPtr<ICreateErrorInfo> create;
  ASSERT_EQ(S_OK, CreateErrorInfo(&create));
  create->SetDescription(const_cast<LPOLESTR>(L"the disk is on fire"));
  create->SetSource(const_cast<LPOLESTR>(L"Test.Source"));
  create->SetHelpContext(12);
  CComQIPtr<IErrorInfo> info(create);
  ASSERT_NE(nullptr, info.p);
  // SetErrorInfo keeps its own reference, so both local pointers can be released and the error
  // object then lives only on the thread.
  ASSERT_EQ(S_OK, SetErrorInfo(0, info));
  info.Release();
  create.Release();

  IErrorInfo* taken = nullptr;
  ASSERT_EQ(S_OK, GetErrorInfo(0, &taken));
  // The non-null starting value shows that the second call writes null.
  IErrorInfo* none = reinterpret_cast<IErrorInfo*>(0x1);
  EXPECT_EQ(S_FALSE, GetErrorInfo(0, &none)) << "the thread's error object is handed over once";
  EXPECT_EQ(nullptr, none);
  try {
    _com_raise_error(E_FAIL, taken);  // the exception takes the reference
  } catch (const _com_error& e) {
    EXPECT_STREQ(L"the disk is on fire", static_cast<const wchar_t*>(e.Description()));
    EXPECT_STREQ(L"Test.Source", static_cast<const wchar_t*>(e.Source()));
    EXPECT_EQ(12u, e.HelpContext());
  }
}

TEST_F(ComErrorTest, InstalledHandlerReplacesTheThrow) {
  // A lambda with no captures converts to the handler's function pointer, so the result goes
  // through a static; with the handler set, _com_issue_error calls it and returns.
  static HRESULT seen;
  seen = S_OK;
  _set_com_error_handler([](HRESULT hr, IErrorInfo*) { seen = hr; });
  _com_issue_error(E_ABORT);
  EXPECT_EQ(E_ABORT, seen);
}

}  // namespace
