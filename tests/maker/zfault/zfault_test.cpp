// ZFault as components use it: loaded by name, called by ordinal, observed through its log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "windows.h"
#include "comdef.h"
#include "zfault.h"

namespace {

// Loads ZFault.dll by name and resolves each export by ordinal into a typed pointer, as a
// component calls it. Callback, printing and log are reset first, and the live-record count is
// taken as a baseline so TearDown detects leaks made by the test only.
class ZFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibraryW(L"ZFault.dll");
    ASSERT_NE(module_, nullptr);
    build_ = Ordinal<PFN_ZFAULT_BUILD_FAULT>(ZFAULT_ORD_BUILD_FAULT);
    destroy_ = Ordinal<PFN_ZFAULT_DESTROY_FAULT>(ZFAULT_ORD_DESTROY_FAULT);
    report_ = Ordinal<PFN_ZFAULT_REPORT_FAULT>(ZFAULT_ORD_REPORT_FAULT);
    raise_ = Ordinal<PFN_ZFAULT_RAISE_FAULT>(ZFAULT_ORD_RAISE_FAULT);
    report_text_ = Ordinal<PFN_ZFAULT_REPORT_FAULT_TEXT>(ZFAULT_ORD_REPORT_FAULT_TEXT);
    report_code_ = Ordinal<PFN_ZFAULT_BUILD_REPORT_CODE>(ZFAULT_ORD_BUILD_REPORT_CODE);
    report_from_fault_ = Ordinal<PFN_ZFAULT_BUILD_REPORT_FAULT>(ZFAULT_ORD_BUILD_REPORT_FAULT);
    report_from_com_ = Ordinal<PFN_ZFAULT_BUILD_REPORT_COM>(ZFAULT_ORD_BUILD_REPORT_COM);
    pass_on_ = Ordinal<PFN_ZFAULT_PASS_ON_REPORT>(ZFAULT_ORD_PASS_ON_REPORT);
    log_report_ = Ordinal<PFN_ZFAULT_LOG_REPORT>(ZFAULT_ORD_LOG_REPORT);
    destroy_report_ = Ordinal<PFN_ZFAULT_DESTROY_REPORT>(ZFAULT_ORD_DESTROY_REPORT);
    show_report_ = Ordinal<PFN_ZFAULT_SHOW_REPORT>(ZFAULT_ORD_SHOW_REPORT);
    ZFaultSetCallback(nullptr, nullptr);
    ZFaultSetPrint(false);
    ZFaultClearLog();
    // A baseline rather than zero, so records alive before the test do not count as leaks.
    live_at_start_ = ZFaultLiveRecords();
  }

  void TearDown() override {
    EXPECT_EQ(ZFaultLiveRecords(), live_at_start_) << "a record leaked";
    ZFaultSetCallback(nullptr, nullptr);
    ZFaultSetPrint(false);
    // When SetUp failed before loading, module_ is still null; TearDown runs anyway and must not
    // free it.
    if (module_ != nullptr) FreeLibrary(module_);
  }

  // Uses EXPECT rather than ASSERT, so a missing export records a failure and returns a null
  // pointer instead of aborting SetUp halfway.
  template <typename Fn>
  Fn Ordinal(WORD ordinal) {
    FARPROC proc = GetProcAddress(module_, MAKEINTRESOURCEA(ordinal));
    EXPECT_NE(proc, nullptr) << "ordinal " << ordinal;
    // Through void(*)(): the platform's generic procedure type says nothing of the real signature.
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(proc));
  }

  static std::vector<ZFaultEntryKind> Kinds() {
    std::vector<ZFaultEntryKind> kinds;
    for (const ZFaultLogEntry& entry : ZFaultLog()) kinds.push_back(entry.kind);
    return kinds;
  }

  HMODULE module_ = nullptr;
  size_t live_at_start_ = 0;
  PFN_ZFAULT_BUILD_FAULT build_ = nullptr;
  PFN_ZFAULT_DESTROY_FAULT destroy_ = nullptr;
  PFN_ZFAULT_REPORT_FAULT report_ = nullptr;
  PFN_ZFAULT_RAISE_FAULT raise_ = nullptr;
  PFN_ZFAULT_REPORT_FAULT_TEXT report_text_ = nullptr;
  PFN_ZFAULT_BUILD_REPORT_CODE report_code_ = nullptr;
  PFN_ZFAULT_BUILD_REPORT_FAULT report_from_fault_ = nullptr;
  PFN_ZFAULT_BUILD_REPORT_COM report_from_com_ = nullptr;
  PFN_ZFAULT_PASS_ON_REPORT pass_on_ = nullptr;
  PFN_ZFAULT_LOG_REPORT log_report_ = nullptr;
  PFN_ZFAULT_DESTROY_REPORT destroy_report_ = nullptr;
  PFN_ZFAULT_SHOW_REPORT show_report_ = nullptr;
};

using K = ZFaultEntryKind;

TEST_F(ZFaultTest, BuildReportWithTextAndDestroyLogsEachStepAndFreesTheRecord) {
  const HRESULT warning = static_cast<HRESULT>(0xA8A92AE2);
  // A live record is counted between build and destroy. Every log entry repeats the record's
  // pointer, unit, line and status; the entries differ in kind and in the ordinal that was called
  // (9, 35, 11).
  void* record = build_(L"wexui/wexmi", 86, warning);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(ZFaultLiveRecords(), live_at_start_ + 1);
  report_text_(record, L"resources unavailable");
  destroy_(record);

  std::vector<ZFaultLogEntry> log = ZFaultLog();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].kind, K::FaultBuilt);
  EXPECT_EQ(log[0].ordinal, 9);
  EXPECT_EQ(log[1].kind, K::FaultReported);
  EXPECT_EQ(log[1].ordinal, 35);
  EXPECT_EQ(log[1].text, L"resources unavailable");
  EXPECT_EQ(log[2].kind, K::FaultDestroyed);
  EXPECT_EQ(log[2].ordinal, 11);
  for (const ZFaultLogEntry& entry : log) {
    EXPECT_EQ(entry.record, record);
    EXPECT_EQ(entry.unit, L"wexui/wexmi");
    EXPECT_EQ(entry.line, 86);
    EXPECT_EQ(entry.status, warning);
  }
}

TEST_F(ZFaultTest, ReportWithoutTextUsesOrdinal13AndKeepsTheRecordLive) {
  void* record = build_(L"wexui/wextree", 412, static_cast<HRESULT>(0xE0000000));
  // The text-free report logs ordinal 13 with empty text and does not consume the record, so it
  // can be reported again.
  report_(record);
  EXPECT_EQ(ZFaultLiveRecords(), live_at_start_ + 1);
  report_(record);  // a live record may be reported more than once
  destroy_(record);
  EXPECT_EQ(Kinds(), (std::vector<K>{K::FaultBuilt, K::FaultReported, K::FaultReported, K::FaultDestroyed}));
  EXPECT_EQ(ZFaultLog()[1].ordinal, 13);
  EXPECT_TRUE(ZFaultLog()[1].text.empty());
}

TEST_F(ZFaultTest, RaiseThrowsAFaultWithTheRecordsFieldsAndTheCaptionAndFreesTheRecord) {
  const HRESULT bad_pointer = static_cast<HRESULT>(0xE8A92710);
  void* record = build_(L"wexui/wexmenu", 733, bad_pointer);
  bool caught = false;
  try {
    // The raise consumes the record, which is why no destroy is needed for TearDown's leak check.
    // The thrown fault's what() contains the status spelled in hex, in this exact case.
    raise_(record, L"V_KORA  Error");
  } catch (const CZFault& fault) {
    caught = true;
    EXPECT_EQ(fault.GetStatus(), bad_pointer);
    EXPECT_EQ(fault.GetUnit(), L"wexui/wexmenu");
    EXPECT_EQ(fault.GetLine(), 733);
    EXPECT_EQ(fault.GetCaption(), L"V_KORA  Error");
    EXPECT_NE(std::string(fault.what()).find("0xE8A92710"), std::string::npos);
  }
  EXPECT_TRUE(caught);
  EXPECT_EQ(Kinds(), (std::vector<K>{K::FaultBuilt, K::FaultRaised}));
  EXPECT_EQ(ZFaultLog()[1].caption, L"V_KORA  Error");
  EXPECT_EQ(ZFaultLog()[1].ordinal, 15);
  // The raise consumed the record: destroying it afterwards is a caller's mistake, refused.
  destroy_(record);
  EXPECT_EQ(ZFaultLog().back().kind, K::InvalidRecord);
}

TEST_F(ZFaultTest, RaiseOfARecordThatIsNotLiveStillThrows) {
  // A null record still throws, with E_POINTER as status and the given caption, and each attempt
  // logs only InvalidRecord.
  EXPECT_THROW(raise_(nullptr, L""), CZFault);
  try {
    raise_(nullptr, L"late");
  } catch (const CZFault& fault) {
    EXPECT_EQ(fault.GetStatus(), E_POINTER);
    EXPECT_EQ(fault.GetCaption(), L"late");
  }
  EXPECT_EQ(Kinds(), (std::vector<K>{K::InvalidRecord, K::InvalidRecord}));
}

TEST_F(ZFaultTest, NullAndDestroyedRecordsAreIgnoredByEveryOrdinal) {
  // The record is destroyed and the log cleared, so that only the calls on dead records below are
  // logged.
  void* record = build_(nullptr, 0, E_FAIL);  // a null unit is taken as empty
  destroy_(record);
  ZFaultClearLog();
  for (void* dead : {static_cast<void*>(nullptr), record}) {
    destroy_(dead);
    report_(dead);
    report_text_(dead, L"x");
    pass_on_(dead);
    log_report_(dead);
    show_report_(dead);
    destroy_report_(dead);
  }
  std::vector<ZFaultLogEntry> log = ZFaultLog();
  // Seven calls on each of two dead records give fourteen InvalidRecord entries, each tagged with
  // the ordinal called: the first with destroy's 11, the seventh with destroy_report's 214.
  ASSERT_EQ(log.size(), 14u);
  for (const ZFaultLogEntry& entry : log) EXPECT_EQ(entry.kind, K::InvalidRecord);
  EXPECT_EQ(log[0].ordinal, 11);
  EXPECT_EQ(log[6].ordinal, 214);
}

TEST_F(ZFaultTest, ARecordOfOneKindIsRefusedByTheOrdinalsOfTheOther) {
  void* fault = build_(L"u", 1, E_FAIL);
  void* report = report_code_(static_cast<HRESULT>(0xE0000000), L"u", 2);
  // Fault records and report records are separate kinds: each of these four cross calls logs
  // InvalidRecord and frees nothing, so both records stay live until destroyed the right way.
  destroy_report_(fault);
  destroy_(report);
  show_report_(fault);
  report_(report);
  EXPECT_EQ(ZFaultLiveRecords(), live_at_start_ + 2);
  destroy_(fault);
  destroy_report_(report);
  EXPECT_EQ(Kinds(),
            (std::vector<K>{K::FaultBuilt, K::ReportBuilt, K::InvalidRecord, K::InvalidRecord,
                            K::InvalidRecord, K::InvalidRecord, K::FaultDestroyed, K::ReportDestroyed}));
}

TEST_F(ZFaultTest, ReportOfACaughtFaultCarriesBothTheCatchSiteAndTheRaiseSite) {
  CZFault fault(static_cast<HRESULT>(0xE8A92710), L"wexui/wexmi", 86, L"V_KORA  Error", L"detail");
  // unit and line are the catch site passed here; origin_unit and origin_line come from where the
  // fault was raised. Caption and detail text carry over from the fault.
  void* report = report_from_fault_(fault, L"wexui/wextree", 1200);
  log_report_(report);
  show_report_(report);
  destroy_report_(report);

  std::vector<ZFaultLogEntry> log = ZFaultLog();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(Kinds(), (std::vector<K>{K::ReportBuilt, K::ReportLogged, K::ReportShown, K::ReportDestroyed}));
  EXPECT_EQ(log[0].ordinal, 202);
  EXPECT_EQ(log[1].ordinal, 211);
  EXPECT_EQ(log[2].ordinal, 215);
  EXPECT_EQ(log[3].ordinal, 214);
  const ZFaultLogEntry& built = log[0];
  EXPECT_EQ(built.source, ZFaultReportSource::Fault);
  EXPECT_EQ(built.status, static_cast<HRESULT>(0xE8A92710));
  EXPECT_EQ(built.unit, L"wexui/wextree");
  EXPECT_EQ(built.line, 1200);
  EXPECT_EQ(built.origin_unit, L"wexui/wexmi");
  EXPECT_EQ(built.origin_line, 86);
  EXPECT_EQ(built.caption, L"V_KORA  Error");
  EXPECT_EQ(built.text, L"detail");
  // What the host is shown names the status and both places.
  const std::wstring& shown = log[2].text;
  EXPECT_NE(shown.find(L"0xE8A92710"), std::wstring::npos) << shown;
  EXPECT_NE(shown.find(L"wexui/wextree"), std::wstring::npos) << shown;
  EXPECT_NE(shown.find(L"1200"), std::wstring::npos) << shown;
  EXPECT_NE(shown.find(L"wexui/wexmi"), std::wstring::npos) << shown;
  EXPECT_NE(shown.find(L"V_KORA  Error"), std::wstring::npos) << shown;
}

TEST_F(ZFaultTest, ReportOfAComErrorCarriesItsStatusAndMessage) {
  _com_error error(E_OUTOFMEMORY);
  void* report = report_from_com_(error, L"wexui/wexdragdrop", 77);
  pass_on_(report);
  destroy_report_(report);
  std::vector<ZFaultLogEntry> log = ZFaultLog();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].ordinal, 203);
  EXPECT_EQ(log[0].source, ZFaultReportSource::ComError);
  EXPECT_EQ(log[0].status, E_OUTOFMEMORY);
  EXPECT_EQ(log[0].unit, L"wexui/wexdragdrop");
  EXPECT_EQ(log[0].line, 77);
  std::wstring expected;
  // The message is widened character by character, which works whether ErrorMessage returns narrow
  // or wide characters.
  for (auto* c = error.ErrorMessage(); c != nullptr && *c != 0; ++c) expected += static_cast<wchar_t>(*c);
  EXPECT_EQ(log[0].text, expected);
  EXPECT_EQ(log[1].kind, K::ReportPassedOn);
  EXPECT_EQ(log[1].ordinal, 209);
  EXPECT_EQ(log[2].kind, K::ReportDestroyed);
}

TEST_F(ZFaultTest, ReportOfAnUnknownExceptionCarriesTheGivenCode) {
  void* report =
      report_code_(static_cast<HRESULT>(0xE0ADFFF9), L"vrobjects/public/vroclientgenerictemplate", 55);
  show_report_(report);
  destroy_report_(report);
  std::vector<ZFaultLogEntry> log = ZFaultLog();
  ASSERT_EQ(log.size(), 3u);
  // A report built from a bare code has no raise site, so origin_unit is empty. The shown text
  // must still name the status.
  EXPECT_EQ(log[0].ordinal, 200);
  EXPECT_EQ(log[0].source, ZFaultReportSource::Code);
  EXPECT_EQ(log[0].status, static_cast<HRESULT>(0xE0ADFFF9));
  EXPECT_NE(log[1].text.find(L"0xE0ADFFF9"), std::wstring::npos);
  EXPECT_TRUE(log[0].origin_unit.empty());
}

TEST_F(ZFaultTest, ExportsAreReachableByNameAsWellAsByOrdinal) {
  // The named exports must resolve to the same addresses as the ordinals, and ordinal 10 must not
  // be exported.
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(module_, "ZFRaiseFault")),
            reinterpret_cast<void*>(raise_));
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(module_, "ZFShowReport")),
            reinterpret_cast<void*>(show_report_));
  EXPECT_EQ(GetProcAddress(module_, MAKEINTRESOURCEA(10)), nullptr);
}

// ---- the host's view: callback and printing ----------------------------------------------------------

struct Seen {
  std::vector<ZFaultEntryKind> kinds;
  // Log size read from inside the callback, to show when an entry is appended relative to the
  // call.
  size_t log_size_seen = 0;
};

// Plain-function callback: the void* context is the Seen the test registered.
void RecordEntry(const ZFaultLogEntry& entry, void* context) {
  auto* seen = static_cast<Seen*>(context);
  seen->kinds.push_back(entry.kind);
  seen->log_size_seen = ZFaultLog().size();  // the control API is usable from the callback
}

TEST_F(ZFaultTest, CallbackReceivesEveryEntryInOrderWithItsContext) {
  Seen seen;
  ZFaultSetCallback(&RecordEntry, &seen);
  void* record = build_(L"u", 1, E_FAIL);
  report_(record);
  destroy_(record);
  // The second destroy logs InvalidRecord, and the callback must see that entry too.
  destroy_(record);
  EXPECT_EQ(seen.kinds,
            (std::vector<K>{K::FaultBuilt, K::FaultReported, K::FaultDestroyed, K::InvalidRecord}));
  EXPECT_EQ(seen.log_size_seen, 4u) << "an entry is logged before the callback sees it";

  ZFaultSetCallback(nullptr, nullptr);
  // After the callback is cleared, later entries must not reach it.
  destroy_(record);
  EXPECT_EQ(seen.kinds.size(), 4u);
}

TEST_F(ZFaultTest, FunctionCallbackSeesTheRaiseBeforeTheExceptionLeaves) {
  std::vector<std::wstring> captions;
  // The callable overload must run during raise_, before the exception propagates, so the caption
  // is captured by the time EXPECT_THROW returns.
  ZFaultSetCallback([&captions](const ZFaultLogEntry& entry) {
    if (entry.kind == K::FaultRaised) captions.push_back(entry.caption);
  });
  void* record = build_(L"u", 3, E_FAIL);
  EXPECT_THROW(raise_(record, L"shown"), CZFault);
  EXPECT_EQ(captions, std::vector<std::wstring>{L"shown"});
}

TEST_F(ZFaultTest, NothingIsPrintedUnlessTheHostAsksForIt) {
  // SetUp turned printing off, so nothing may reach stderr until the host enables it. Once
  // enabled, each entry prints its kind name and the unit with its line in parentheses.
  testing::internal::CaptureStderr();
  void* record = build_(L"wexui/wexview", 5, E_FAIL);
  destroy_(record);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  ZFaultSetPrint(true);
  testing::internal::CaptureStderr();
  record = build_(L"wexui/wexview", 5, E_FAIL);
  destroy_(record);
  std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_NE(printed.find("FaultBuilt"), std::string::npos) << printed;
  EXPECT_NE(printed.find("wexui/wexview(5)"), std::string::npos) << printed;
  EXPECT_NE(printed.find("FaultDestroyed"), std::string::npos) << printed;
}

}  // namespace
