// The module's status check, exception guard, resource scope and argument checks, observed through
// the fault log of the error-reporting library and the resource service's registrations.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

#include "afx.h"
#include "handlebook.h"
#include "standin_loader.h"
#include "wexmi.h"
#include "zfault.h"

namespace {

// The unit passed to the guard and the argument check. Faults raised by the module itself carry
// "wexui/wexmi" instead, so comparing against this value tells the caller's unit from the module's
// own.
const wchar_t kUnit[] = L"wexui/wextest";

// Projects the fault log onto entry kinds. Ordinals below does the same for ordinals, so tests can
// compare whole sequences in order.
std::vector<ZFaultEntryKind> Kinds() {
  std::vector<ZFaultEntryKind> kinds;
  for (const ZFaultLogEntry& e : ZFaultLog()) kinds.push_back(e.kind);
  return kinds;
}

std::vector<int> Ordinals() {
  std::vector<int> ordinals;
  for (const ZFaultLogEntry& e : ZFaultLog()) ordinals.push_back(e.ordinal);
  return ordinals;
}

class WexmiTest : public ::testing::Test {
 protected:
  // Every hook is reset to null, which selects the module's default, both before and after each
  // test, so a hook installed by one test never leaks into the next.
  void SetUp() override {
    WEXSETErrorDispay(nullptr);
    WEXSETEnableResource(nullptr);
    WEXSETRestoreResource(nullptr);
    ZFaultClearLog();
    // Saved here and restored in TearDown, so a resource switch left behind by a failing scope
    // test does not change the handle for later tests.
    saved_resource_ = AfxGetResourceHandle();
  }
  void TearDown() override {
    AfxSetResourceHandle(saved_resource_);
    WEXSETErrorDispay(nullptr);
    WEXSETEnableResource(nullptr);
    WEXSETRestoreResource(nullptr);
    // Every fault and report record created during a test must have been destroyed by the time it
    // ends.
    EXPECT_EQ(ZFaultLiveRecords(), 0u) << "a fault or report record was left alive";
  }
  HINSTANCE saved_resource_ = nullptr;
};

// The registration with the resource service happened when the module was attached, before any test
// could reset the catalogue.
TEST(WexmiLoad, ModuleRegisteredItsNameAndResourceHandleAtLoad) {
  // A linked module is attached at the first use of the loader.
  standin::attach_linked_modules();
  // Registration happens only once, at attach, so the test searches the whole catalogue for the
  // module's key rather than expecting a fixed position.
  bool found = false;
  for (const HandlebookRegistration& r : HandlebookRegistrations()) {
    if (r.key != WEX_RESOURCE_KEY) continue;
    found = true;
    EXPECT_EQ(r.name, L"WEXUI");
    ASSERT_NE(r.resource_handle, nullptr);
    // The registered field holds the module's own instance handle.
    HINSTANCE hModule = *static_cast<HINSTANCE*>(r.resource_handle);
    EXPECT_EQ(hModule, GetModuleHandleW(L"wexui.dll"));
  }
  EXPECT_TRUE(found);
  EXPECT_NE(WEXGetSecToolbarWndNotifyMessage(), 0u);
  // RegisterWindowMessageW returns the same identifier for the same string within a session, so
  // registering the name again must give the value the module stored.
  EXPECT_EQ(WEXGetSecToolbarWndNotifyMessage(), RegisterWindowMessageW(L"WM_SECTOOLBARWNDNOTIFY"));
}

// Each row of the classification: what the default display raises, reports or ignores.
TEST_F(WexmiTest, DefaultDisplayRaisesErrorsReportsWarningsAndInformationIgnoresSuccess) {
  // One case of the default display: the status given, whether WEXCheckStatus throws, and whether
  // a FaultReported entry is logged instead.
  struct Row {
    HRESULT status;
    bool raised;
    bool reported;
  };
  const Row rows[] = {
      {S_OK, false, false},
      {E_FAIL, false, true},                       // the one outside status that is a warning
      {E_INVALIDARG, true, false},                 // negative, not E_FAIL: an error
      {(HRESULT)0xE0001234L, true, false},         // maker's scheme, severity error
      {(HRESULT)0xA0001234L, false, true},         // maker's scheme, severity warning
      {(HRESULT)0x60001234L, false, true},         // maker's scheme, severity information
      {(HRESULT)0x20001234L, false, false},        // maker's scheme, severity success
      {(HRESULT)0xB0001234L, true, false},         // bit 28 set: not the maker's scheme; negative
      {S_FALSE, false, true},                      // positive outside the scheme: information
  };
  for (const Row& row : rows) {
    ZFaultClearLog();
    bool raised = false;
    try {
      // Only a thrown CZFault counts as raised. A status that is merely reported returns normally
      // and is detected through the log below.
      WEXCheckStatus(row.status);
    } catch (const CZFault& fault) {
      raised = true;
      EXPECT_EQ(fault.GetStatus(), row.status);
      // The fault carries the module's own unit and a fixed line with an empty caption, because it
      // is raised inside the module and not at the caller.
      EXPECT_EQ(fault.GetUnit(), L"wexui/wexmi");
      EXPECT_EQ(fault.GetLine(), 86);
      EXPECT_EQ(fault.GetCaption(), L"");
    }
    EXPECT_EQ(raised, row.raised) << std::hex << row.status;
    bool reported = false;
    for (const ZFaultLogEntry& e : ZFaultLog()) {
      // Only FaultReported entries mark a report. Each must carry ordinal 35, the status being
      // checked, and the module's unit and line.
      if (e.kind == ZFaultEntryKind::FaultReported) {
        reported = true;
        EXPECT_EQ(e.ordinal, 35);
        EXPECT_EQ(e.status, row.status);
        EXPECT_EQ(e.unit, L"wexui/wexmi");
        EXPECT_EQ(e.line, 86);
      }
    }
    EXPECT_EQ(reported, row.reported) << std::hex << row.status;
  }
}

void RecordingDisplay(HRESULT status);
// Records every status the host display receives, in order, so the test can see that the default
// classification is bypassed.
std::vector<HRESULT> g_displayed;
void RecordingDisplay(HRESULT status) { g_displayed.push_back(status); }

TEST_F(WexmiTest, HostDisplayReplacesDefaultAndNullRestoresIt) {
  g_displayed.clear();
  // With a host display installed, even an error status does not throw and nothing reaches the
  // fault log. The host alone decides what happens.
  WEXSETErrorDispay(&RecordingDisplay);
  EXPECT_NO_THROW(WEXCheckStatus(E_INVALIDARG));
  // A host's display sees every status, plain successes too.
  WEXCheckStatus(S_OK);
  EXPECT_EQ(g_displayed, (std::vector<HRESULT>{E_INVALIDARG, S_OK}));
  EXPECT_TRUE(ZFaultLog().empty());

  // Setting the display back to null restores the default: E_INVALIDARG throws again, and the
  // host's list stays at two entries.
  WEXSETErrorDispay(nullptr);
  EXPECT_THROW(WEXCheckStatus(E_INVALIDARG), CZFault);
  WEXCheckStatus(S_OK);
  EXPECT_EQ(g_displayed.size(), 2u);
}

// An operation in the guard's shape: it returns its initial result when the body throws.
template <typename Body>
int GuardedOperation(Body body) {
  // The result stays 0 if the body throws. WEX_CATCH handles the exception and lets control fall
  // through to the return, so reaching 1 proves the body completed.
  int result = 0;
  WEX_TRY {
    body();
    result = 1;
  }
  WEX_CATCH(kUnit)
  return result;
}

TEST_F(WexmiTest, GuardReportsEachKindOfExceptionWithUnitAndLine) {
  // A CZFault: report built from it (202), logged (211), shown (215), destroyed (214).
  EXPECT_EQ(GuardedOperation([] { WEXCheckStatus(E_INVALIDARG); }), 0);
  std::vector<int> faultOrdinals = Ordinals();
  // WEXCheckStatus may log entries of its own before the guard catches the fault, so only the last
  // four entries, which are the guard's, are compared.
  ASSERT_GE(faultOrdinals.size(), 4u);
  EXPECT_EQ(std::vector<int>(faultOrdinals.end() - 4, faultOrdinals.end()),
            (std::vector<int>{202, 211, 215, 214}));
  // The fourth entry from the end is the report the guard built. It carries the guard's unit and
  // line, not the module's.
  const ZFaultLogEntry built = ZFaultLog()[ZFaultLog().size() - 4];
  EXPECT_EQ(built.unit, kUnit);
  EXPECT_GT(built.line, 0);
  EXPECT_EQ(built.status, E_INVALIDARG);

  // A _com_error: the same path from ordinal 203.
  ZFaultClearLog();
  // _com_issue_error throws a _com_error, which the guard turns into the same report sequence,
  // starting at ordinal 203.
  EXPECT_EQ(GuardedOperation([] { _com_issue_error(E_OUTOFMEMORY); }), 0);
  EXPECT_EQ(Ordinals(), (std::vector<int>{203, 211, 215, 214}));
  EXPECT_EQ(ZFaultLog()[0].status, E_OUTOFMEMORY);

  // Anything else: a report for 0xE0000000 (200), then the nested guard's fault record reported (9,
  // 13, 11).
  ZFaultClearLog();
  EXPECT_EQ(GuardedOperation([] { throw std::runtime_error("boom"); }), 0);
  std::vector<int> other = Ordinals();
  ASSERT_FALSE(other.empty());
  // For an unknown exception only the first entry has a fixed place. The other ordinals are
  // checked for presence, in any order, among the entries that follow.
  EXPECT_EQ(other.front(), 200);
  EXPECT_NE(std::find(other.begin(), other.end(), 9), other.end());
  EXPECT_NE(std::find(other.begin(), other.end(), 13), other.end());
  EXPECT_NE(std::find(other.begin(), other.end(), 11), other.end());
  for (const ZFaultLogEntry& e : ZFaultLog()) {
    if (e.ordinal == 200 || e.ordinal == 9) {
      EXPECT_EQ(e.status, (HRESULT)0xE0000000L);
      EXPECT_EQ(e.unit, kUnit);
    }
  }

  // A body that completes gives its own result and reports nothing.
  ZFaultClearLog();
  EXPECT_EQ(GuardedOperation([] {}), 1);
  EXPECT_TRUE(ZFaultLog().empty());
}

TEST_F(WexmiTest, PassingOnGuardRethrowsZFaultAndEndsOtherExceptions) {
  // A generic lambda, so every body type goes through the same WEX_CATCH_PASSON guard.
  auto passOn = [](auto body) {
    WEX_TRY { body(); }
    WEX_CATCH_PASSON(kUnit)
  };
  EXPECT_THROW(passOn([] { WEXCheckStatus(E_INVALIDARG); }), CZFault);
  std::vector<ZFaultEntryKind> kinds = Kinds();
  // A CZFault is shown and then rethrown unchanged. It is not logged as passed on, and
  // EXPECT_THROW sees it leave the guard.
  EXPECT_NE(std::find(kinds.begin(), kinds.end(), ZFaultEntryKind::ReportShown), kinds.end());
  EXPECT_EQ(std::find(kinds.begin(), kinds.end(), ZFaultEntryKind::ReportPassedOn), kinds.end());

  ZFaultClearLog();
  EXPECT_NO_THROW(passOn([] { _com_issue_error(E_NOINTERFACE); }));
  // A _com_error does not leave the guard. Its sequence matches the plain guard's, except that
  // ordinal 209 comes between shown and destroyed.
  EXPECT_EQ(Ordinals(), (std::vector<int>{203, 211, 215, 209, 214}));

  ZFaultClearLog();
  EXPECT_NO_THROW(passOn([] { throw 42; }));
  ASSERT_FALSE(ZFaultLog().empty());
  EXPECT_EQ(ZFaultLog().front().ordinal, 200);
  // A non-standard exception such as an int is reported with a status that differs from the
  // 0xE0000000 used for std::runtime_error under WEX_CATCH.
  EXPECT_EQ(ZFaultLog().front().status, (HRESULT)0xE0ADFFF9L);
}

int g_enableCalls = 0, g_restoreCalls = 0;
// Chooses what CountingEnable returns, so one test can drive both the failed and the successful
// path.
BOOL g_enableResult = FALSE;
BOOL CountingEnable() {
  ++g_enableCalls;
  return g_enableResult;
}
BOOL CountingRestore() {
  ++g_restoreCalls;
  return TRUE;
}

// The restore hook is called only for a scope whose enable succeeded. A scope that failed to
// enable must leave the restore count untouched at scope end.
TEST_F(WexmiTest, ResourceScopeNeverRestoresAfterFailedEnable) {
  WEXSETEnableResource(&CountingEnable);
  WEXSETRestoreResource(&CountingRestore);
  g_enableCalls = g_restoreCalls = 0;
  g_enableResult = FALSE;
  { WEXResourceHandler scope; EXPECT_FALSE(scope.m_bEnabled); }
  EXPECT_EQ(g_enableCalls, 1);
  EXPECT_EQ(g_restoreCalls, 0);

  g_enableResult = TRUE;
  { WEXResourceHandler scope; EXPECT_TRUE(scope.m_bEnabled); }
  EXPECT_EQ(g_enableCalls, 2);
  EXPECT_EQ(g_restoreCalls, 1);
}

TEST_F(WexmiTest, DefaultResourceScopeSwitchesToModuleResourcesAndBack) {
  const HINSTANCE hApp = AfxGetResourceHandle();
  const HINSTANCE hModule = GetModuleHandleW(L"wexui.dll");
  ASSERT_NE(hModule, nullptr);
  // If the application and the module shared one handle, the switch could not be observed, so the
  // test requires them to differ.
  ASSERT_NE(hApp, hModule);
  {
    WEXResourceHandler outer;
    EXPECT_TRUE(outer.m_bEnabled);
    EXPECT_EQ(AfxGetResourceHandle(), hModule);
    {
      WEXResourceHandler inner;
      EXPECT_EQ(AfxGetResourceHandle(), hModule);
    }
    EXPECT_EQ(AfxGetResourceHandle(), hModule);
  }
  EXPECT_EQ(AfxGetResourceHandle(), hApp);
  // A depth of zero means every enter made by the nested scopes was matched by a leave.
  EXPECT_EQ(HandlebookResourceDepth(), 0u);
  EXPECT_TRUE(ZFaultLog().empty());
}

TEST_F(WexmiTest, MissingResourceServiceWarnsAndLeavesResourcesAlone) {
  const HINSTANCE hApp = AfxGetResourceHandle();
  // The call count is cumulative across tests, so it is read before the scope and compared
  // afterwards instead of being expected to be zero.
  const int leavesBefore = HandlebookCallCount(HandlebookOp::LeaveResources);
  HandlebookSetServiceAvailable(HANDLEBOOK_SERVICE_RESOURCES, false);
  {
    WEXResourceHandler scope;
    EXPECT_FALSE(scope.m_bEnabled);
    EXPECT_EQ(AfxGetResourceHandle(), hApp);
  }
  HandlebookSetServiceAvailable(HANDLEBOOK_SERVICE_RESOURCES, true);
  int warnings = 0;
  for (const ZFaultLogEntry& e : ZFaultLog())
    if (e.kind == ZFaultEntryKind::FaultReported && e.status == (HRESULT)0xA8A92AE2L) ++warnings;
  EXPECT_EQ(warnings, 1) << "one warning for the enable, none for a restore that is not tried";
  EXPECT_EQ(HandlebookCallCount(HandlebookOp::LeaveResources), leavesBefore);
}

TEST_F(WexmiTest, FailedEnterLeavesResourcesAndReportsWarning) {
  const HINSTANCE hApp = AfxGetResourceHandle();
  // Makes the service's next enter fail once. The default enable must return FALSE, leave the
  // application's handle current, and end the log by destroying the warning's fault record.
  HandlebookFailNext(HandlebookOp::EnterResources, 1);
  EXPECT_FALSE(WEXDefaultEnableResource());
  EXPECT_EQ(AfxGetResourceHandle(), hApp);
  ASSERT_FALSE(ZFaultLog().empty());
  EXPECT_EQ(ZFaultLog().back().kind, ZFaultEntryKind::FaultDestroyed);
}

TEST(WexmiPointers, PointerTestRejectsNullAndFillPatternsAtBothWidths) {
  EXPECT_FALSE(WEXIsPointerSet(nullptr));
  // Each fill pattern is tried as a 32-bit value and repeated in both halves of a 64-bit pointer.
  // For example, 0xCDCDCDCD also becomes 0xCDCDCDCDCDCDCDCD.
  for (uintptr_t pattern : {uintptr_t{0xCDCDCDCDu}, uintptr_t{0xFDFDFDFDu}, uintptr_t{0xDDDDDDDDu}}) {
    EXPECT_FALSE(WEXIsPointerSet(reinterpret_cast<void*>(pattern)));
    EXPECT_FALSE(WEXIsPointerSet(reinterpret_cast<void*>(pattern | (pattern << 32))));
  }
  int local = 0;
  EXPECT_TRUE(WEXIsPointerSet(&local));
  // A value one above a pattern is accepted, which shows that only exact pattern values are
  // rejected.
  EXPECT_TRUE(WEXIsPointerSet(reinterpret_cast<void*>(uintptr_t{0xCDCDCDCE})));
}

TEST_F(WexmiTest, ArgumentCheckRaisesBadArgumentForUnreadableMemory) {
  // Two pages are mapped and the second is made inaccessible. lastReadable then starts 8 bytes
  // before that boundary: 8 bytes from it are readable, while 16 bytes cross into the protected
  // page.
  const long page = sysconf(_SC_PAGESIZE);
  void* mem = mmap(nullptr, page * 2, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mem, MAP_FAILED);
  ASSERT_EQ(mprotect(static_cast<char*>(mem) + page, page, PROT_NONE), 0);
  const char* lastReadable = static_cast<char*>(mem) + page - 8;

  EXPECT_NO_THROW(WEXCheckArgument(lastReadable, 8, kUnit, 10));
  for (const void* bad : {static_cast<const void*>(lastReadable), static_cast<const void*>(nullptr),
                          reinterpret_cast<const void*>(uintptr_t{0xDDDDDDDDu})}) {
    try {
      WEXCheckArgument(bad, 16, kUnit, 20);
      ADD_FAILURE() << "no fault raised";
    } catch (const CZFault& fault) {
      EXPECT_EQ(fault.GetStatus(), (HRESULT)0xE8A92710L);
      EXPECT_EQ(fault.GetCaption(), L"V_KORA  Error");
      EXPECT_EQ(fault.GetUnit(), kUnit);
      EXPECT_EQ(fault.GetLine(), 20);
    }
  }
  // Unmapped only on the normal path; every failed check above only records a failure without
  // leaving the test.
  munmap(mem, page * 2);
}

}  // namespace
