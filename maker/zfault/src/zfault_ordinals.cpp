// ZFault's exported functions, reached by ordinal, and the library's entry point.
//
// Every call leaves one entry in the log. A record pointer that is not live (null, already freed, or
// a record of the other kind) is refused with an InvalidRecord entry and nothing else happens.
#include <type_traits>

#include "windows.h"
#include "standin_loader.h"
#include "comdef.h"
#include "zfault_log.h"

namespace standin::zfault {
namespace {

std::wstring wide_or_empty(LPCWSTR text) {
  return text == nullptr ? std::wstring() : std::wstring(text);
}

// The message text of a _com_error, whatever character type the runtime gives it in.
template <typename Char>
std::wstring message_text(const Char* text) {
  if (text == nullptr) return std::wstring();
  std::wstring out;
  for (; *text != 0; ++text) out += static_cast<wchar_t>(static_cast<std::make_unsigned_t<Char>>(*text));
  return out;
}

ZFaultLogEntry fault_entry(ZFaultEntryKind kind, int ordinal, const void* record, const FaultRecord& fault) {
  ZFaultLogEntry entry;
  entry.kind = kind;
  entry.ordinal = ordinal;
  entry.record = record;
  entry.status = fault.status_;
  entry.unit = fault.unit_;
  entry.line = fault.line_;
  return entry;
}

ZFaultLogEntry report_entry(ZFaultEntryKind kind, int ordinal, const void* record,
                            const ReportRecord& report) {
  ZFaultLogEntry entry;
  entry.kind = kind;
  entry.ordinal = ordinal;
  entry.record = record;
  entry.status = report.status_;
  entry.unit = report.unit_;
  entry.line = report.line_;
  entry.caption = report.caption_;
  entry.text = report.text_;
  entry.source = report.source_;
  entry.origin_unit = report.origin_unit_;
  entry.origin_line = report.origin_line_;
  return entry;
}

void log_invalid(int ordinal, const void* record) {
  ZFaultLogEntry entry;
  entry.kind = ZFaultEntryKind::InvalidRecord;
  entry.ordinal = ordinal;
  entry.record = record;
  entry.status = E_POINTER;
  Registry::instance().append(std::move(entry));
}

// ---- fault records ----------------------------------------------------------------------------------

void* build_fault(LPCWSTR unit, int line, HRESULT status) {
  auto fault = std::make_unique<FaultRecord>();
  fault->status_ = status;
  fault->unit_ = wide_or_empty(unit);
  fault->line_ = line;
  FaultRecord copy = *fault;
  void* record = Registry::instance().add_fault(std::move(fault));
  Registry::instance().append(fault_entry(ZFaultEntryKind::FaultBuilt, ZFAULT_ORD_BUILD_FAULT, record, copy));
  return record;
}

void destroy_fault(void* record) {
  std::unique_ptr<FaultRecord> fault = Registry::instance().take_fault(record);
  if (!fault) return log_invalid(ZFAULT_ORD_DESTROY_FAULT, record);
  Registry::instance().append(
      fault_entry(ZFaultEntryKind::FaultDestroyed, ZFAULT_ORD_DESTROY_FAULT, record, *fault));
}

void report_fault_with(int ordinal, void* record, LPCWSTR text) {
  std::optional<FaultRecord> fault = Registry::instance().find_fault(record);
  if (!fault) return log_invalid(ordinal, record);
  ZFaultLogEntry entry = fault_entry(ZFaultEntryKind::FaultReported, ordinal, record, *fault);
  entry.text = wide_or_empty(text);
  Registry::instance().append(std::move(entry));
}

void report_fault(void* record) {
  report_fault_with(ZFAULT_ORD_REPORT_FAULT, record, nullptr);
}

void report_fault_text(void* record, LPCWSTR text) {
  report_fault_with(ZFAULT_ORD_REPORT_FAULT_TEXT, record, text);
}

[[noreturn]] void raise_fault(void* record, LPCWSTR caption) {
  std::unique_ptr<FaultRecord> fault = Registry::instance().take_fault(record);
  // The caller relies on the raise never returning, so even a record that is not live raises.
  if (!fault) {
    log_invalid(ZFAULT_ORD_RAISE_FAULT, record);
    throw CZFault(E_POINTER, std::wstring(), 0, wide_or_empty(caption));
  }
  ZFaultLogEntry entry = fault_entry(ZFaultEntryKind::FaultRaised, ZFAULT_ORD_RAISE_FAULT, record, *fault);
  entry.caption = wide_or_empty(caption);
  Registry::instance().append(std::move(entry));
  throw CZFault(fault->status_, fault->unit_, fault->line_, wide_or_empty(caption));
}

// ---- report records ---------------------------------------------------------------------------------

void* add_report(int ordinal, std::unique_ptr<ReportRecord> report) {
  ReportRecord copy = *report;
  void* record = Registry::instance().add_report(std::move(report));
  Registry::instance().append(report_entry(ZFaultEntryKind::ReportBuilt, ordinal, record, copy));
  return record;
}

void* build_report_code(HRESULT code, LPCWSTR unit, int line) {
  auto report = std::make_unique<ReportRecord>();
  report->source_ = ZFaultReportSource::Code;
  report->status_ = code;
  report->unit_ = wide_or_empty(unit);
  report->line_ = line;
  return add_report(ZFAULT_ORD_BUILD_REPORT_CODE, std::move(report));
}

void* build_report_fault(const CZFault& fault, LPCWSTR unit, int line) {
  auto report = std::make_unique<ReportRecord>();
  report->source_ = ZFaultReportSource::Fault;
  report->status_ = fault.GetStatus();
  report->unit_ = wide_or_empty(unit);
  report->line_ = line;
  report->caption_ = fault.GetCaption();
  report->text_ = fault.GetText();
  report->origin_unit_ = fault.GetUnit();
  report->origin_line_ = fault.GetLine();
  return add_report(ZFAULT_ORD_BUILD_REPORT_FAULT, std::move(report));
}

void* build_report_com(const _com_error& error, LPCWSTR unit, int line) {
  auto report = std::make_unique<ReportRecord>();
  report->source_ = ZFaultReportSource::ComError;
  report->status_ = error.Error();
  report->unit_ = wide_or_empty(unit);
  report->line_ = line;
  report->text_ = message_text(error.ErrorMessage());
  return add_report(ZFAULT_ORD_BUILD_REPORT_COM, std::move(report));
}

void pass_on_report(void* record) {
  if (!Registry::instance().mark_passed_on(record)) return log_invalid(ZFAULT_ORD_PASS_ON_REPORT, record);
  std::optional<ReportRecord> report = Registry::instance().find_report(record);
  Registry::instance().append(
      report_entry(ZFaultEntryKind::ReportPassedOn, ZFAULT_ORD_PASS_ON_REPORT, record, *report));
}

void log_report(void* record) {
  std::optional<ReportRecord> report = Registry::instance().find_report(record);
  if (!report) return log_invalid(ZFAULT_ORD_LOG_REPORT, record);
  Registry::instance().append(
      report_entry(ZFaultEntryKind::ReportLogged, ZFAULT_ORD_LOG_REPORT, record, *report));
}

void show_report(void* record) {
  std::optional<ReportRecord> report = Registry::instance().find_report(record);
  if (!report) return log_invalid(ZFAULT_ORD_SHOW_REPORT, record);
  ZFaultLogEntry entry = report_entry(ZFaultEntryKind::ReportShown, ZFAULT_ORD_SHOW_REPORT, record, *report);
  entry.text = compose_display_text(*report);
  Registry::instance().append(std::move(entry));
}

void destroy_report(void* record) {
  std::unique_ptr<ReportRecord> report = Registry::instance().take_report(record);
  if (!report) return log_invalid(ZFAULT_ORD_DESTROY_REPORT, record);
  Registry::instance().append(
      report_entry(ZFaultEntryKind::ReportDestroyed, ZFAULT_ORD_DESTROY_REPORT, record, *report));
}

// The signatures must match the types components cast the ordinals to.
static_assert(std::is_same_v<decltype(&build_fault), PFN_ZFAULT_BUILD_FAULT>);
static_assert(std::is_same_v<decltype(&destroy_fault), PFN_ZFAULT_DESTROY_FAULT>);
static_assert(std::is_same_v<decltype(&report_fault), PFN_ZFAULT_REPORT_FAULT>);
static_assert(std::is_same_v<decltype(&raise_fault), PFN_ZFAULT_RAISE_FAULT>);
static_assert(std::is_same_v<decltype(&report_fault_text), PFN_ZFAULT_REPORT_FAULT_TEXT>);
static_assert(std::is_same_v<decltype(&build_report_code), PFN_ZFAULT_BUILD_REPORT_CODE>);
static_assert(std::is_same_v<decltype(&build_report_fault), PFN_ZFAULT_BUILD_REPORT_FAULT>);
static_assert(std::is_same_v<decltype(&build_report_com), PFN_ZFAULT_BUILD_REPORT_COM>);
static_assert(std::is_same_v<decltype(&pass_on_report), PFN_ZFAULT_PASS_ON_REPORT>);
static_assert(std::is_same_v<decltype(&log_report), PFN_ZFAULT_LOG_REPORT>);
static_assert(std::is_same_v<decltype(&destroy_report), PFN_ZFAULT_DESTROY_REPORT>);
static_assert(std::is_same_v<decltype(&show_report), PFN_ZFAULT_SHOW_REPORT>);

BOOL WINAPI zfault_entry(HINSTANCE, DWORD reason, LPVOID) {
  // Records still live when the library goes away can no longer be destroyed by anyone.
  if (reason == DLL_PROCESS_DETACH) Registry::instance().clear_records();
  return TRUE;
}

}  // namespace
}  // namespace standin::zfault

WEX_MODULE_ENTRY(standin::zfault::zfault_entry);
WEX_EXPORT_ORDINAL(9, "ZFBuildFault", standin::zfault::build_fault);
WEX_EXPORT_ORDINAL(11, "ZFDestroyFault", standin::zfault::destroy_fault);
WEX_EXPORT_ORDINAL(13, "ZFReportFault", standin::zfault::report_fault);
WEX_EXPORT_ORDINAL(15, "ZFRaiseFault", standin::zfault::raise_fault);
WEX_EXPORT_ORDINAL(35, "ZFReportFaultText", standin::zfault::report_fault_text);
WEX_EXPORT_ORDINAL(200, "ZFBuildReportCode", standin::zfault::build_report_code);
WEX_EXPORT_ORDINAL(202, "ZFBuildReportFault", standin::zfault::build_report_fault);
WEX_EXPORT_ORDINAL(203, "ZFBuildReportComError", standin::zfault::build_report_com);
WEX_EXPORT_ORDINAL(209, "ZFPassOnReport", standin::zfault::pass_on_report);
WEX_EXPORT_ORDINAL(211, "ZFLogReport", standin::zfault::log_report);
WEX_EXPORT_ORDINAL(214, "ZFDestroyReport", standin::zfault::destroy_report);
WEX_EXPORT_ORDINAL(215, "ZFShowReport", standin::zfault::show_report);
