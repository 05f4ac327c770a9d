// The fault log, the live-record registry and the control API that reads them.
#include "zfault_log.h"

#include <cstdio>
#include "standin_win.h"

namespace standin::zfault {

namespace {

std::wstring hex_status(HRESULT status) {
  wchar_t buffer[16];
  swprintf(buffer, 16, L"0x%08X", static_cast<unsigned>(status));
  return buffer;
}

}  // namespace

Registry& Registry::instance() {
  // Never destroyed: components may report faults from their own static destructors at exit.
  static Registry* registry = new Registry();
  return *registry;
}

void* Registry::add_fault(std::unique_ptr<FaultRecord> record) {
  void* key = record.get();
  std::lock_guard<std::mutex> lock(mutex_);
  faults_.emplace(key, std::move(record));
  return key;
}

void* Registry::add_report(std::unique_ptr<ReportRecord> record) {
  void* key = record.get();
  std::lock_guard<std::mutex> lock(mutex_);
  reports_.emplace(key, std::move(record));
  return key;
}

std::optional<FaultRecord> Registry::find_fault(void* record) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = faults_.find(record);
  if (it == faults_.end()) return std::nullopt;
  return *it->second;
}

std::optional<ReportRecord> Registry::find_report(void* record) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = reports_.find(record);
  if (it == reports_.end()) return std::nullopt;
  return *it->second;
}

bool Registry::mark_passed_on(void* record) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = reports_.find(record);
  if (it == reports_.end()) return false;
  it->second->passed_on_ = true;
  return true;
}

std::unique_ptr<FaultRecord> Registry::take_fault(void* record) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = faults_.find(record);
  if (it == faults_.end()) return nullptr;
  std::unique_ptr<FaultRecord> taken = std::move(it->second);
  faults_.erase(it);
  return taken;
}

std::unique_ptr<ReportRecord> Registry::take_report(void* record) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = reports_.find(record);
  if (it == reports_.end()) return nullptr;
  std::unique_ptr<ReportRecord> taken = std::move(it->second);
  reports_.erase(it);
  return taken;
}

size_t Registry::live() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return faults_.size() + reports_.size();
}

void Registry::clear_records() {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_.clear();
  reports_.clear();
}

void Registry::append(ZFaultLogEntry entry) {
  std::function<void(const ZFaultLogEntry&)> callback;
  bool print = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    log_.push_back(entry);
    callback = callback_;
    print = print_;
  }
  if (print) {
    std::string line = to_utf8(describe_entry(entry));
    line += '\n';
    std::fputs(line.c_str(), stderr);
  }
  if (callback) callback(entry);
}

std::vector<ZFaultLogEntry> Registry::log() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return log_;
}

void Registry::clear_log() {
  std::lock_guard<std::mutex> lock(mutex_);
  log_.clear();
}

void Registry::set_callback(std::function<void(const ZFaultLogEntry&)> callback) {
  std::lock_guard<std::mutex> lock(mutex_);
  callback_ = std::move(callback);
}

void Registry::set_print(bool print) {
  std::lock_guard<std::mutex> lock(mutex_);
  print_ = print;
}

std::wstring describe_entry(const ZFaultLogEntry& entry) {
  std::wstring line = L"ZFault ";
  line += ZFaultEntryKindName(entry.kind);
  line += L" #" + std::to_wstring(entry.ordinal) + L" " + hex_status(entry.status);
  if (!entry.unit.empty() || entry.line != 0)
    line += L" " + entry.unit + L"(" + std::to_wstring(entry.line) + L")";
  if (!entry.caption.empty()) line += L" [" + entry.caption + L"]";
  if (!entry.text.empty()) line += L" " + entry.text;
  return line;
}

std::wstring compose_display_text(const ReportRecord& report) {
  std::wstring text = report.caption_.empty() ? std::wstring(L"Error") : report.caption_;
  text += L": " + hex_status(report.status_);
  if (!report.text_.empty()) text += L" " + report.text_;
  text += L" (caught in " + report.unit_ + L", line " + std::to_wstring(report.line_);
  if (report.source_ == ZFaultReportSource::Fault)
    text += L"; raised in " + report.origin_unit_ + L", line " + std::to_wstring(report.origin_line_);
  text += L")";
  return text;
}

std::string to_utf8(const std::wstring& text) { return standin::to_utf8(text.data(), text.size()); }

}  // namespace standin::zfault

using standin::zfault::Registry;

std::vector<ZFaultLogEntry> ZFaultLog() {
  return Registry::instance().log();
}

void ZFaultClearLog() {
  Registry::instance().clear_log();
}

void ZFaultSetCallback(ZFaultCallback callback, void* context) {
  if (callback == nullptr) {
    Registry::instance().set_callback(nullptr);
    return;
  }
  Registry::instance().set_callback(
      [callback, context](const ZFaultLogEntry& entry) { callback(entry, context); });
}

void ZFaultSetCallback(std::function<void(const ZFaultLogEntry&)> callback) {
  Registry::instance().set_callback(std::move(callback));
}

size_t ZFaultLiveRecords() {
  return Registry::instance().live();
}

void ZFaultSetPrint(bool print) {
  Registry::instance().set_print(print);
}

const wchar_t* ZFaultEntryKindName(ZFaultEntryKind kind) {
  switch (kind) {
    case ZFaultEntryKind::FaultBuilt:
      return L"FaultBuilt";
    case ZFaultEntryKind::FaultReported:
      return L"FaultReported";
    case ZFaultEntryKind::FaultRaised:
      return L"FaultRaised";
    case ZFaultEntryKind::FaultDestroyed:
      return L"FaultDestroyed";
    case ZFaultEntryKind::ReportBuilt:
      return L"ReportBuilt";
    case ZFaultEntryKind::ReportLogged:
      return L"ReportLogged";
    case ZFaultEntryKind::ReportShown:
      return L"ReportShown";
    case ZFaultEntryKind::ReportPassedOn:
      return L"ReportPassedOn";
    case ZFaultEntryKind::ReportDestroyed:
      return L"ReportDestroyed";
    case ZFaultEntryKind::InvalidRecord:
      return L"InvalidRecord";
  }
  return L"Unknown";
}
