// The fault log and the registry of live records, shared by the ordinals and the control API.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "zfault.h"

namespace standin::zfault {

struct FaultRecord {
  HRESULT status_ = S_OK;
  std::wstring unit_;
  int line_ = 0;
};

struct ReportRecord {
  ZFaultReportSource source_ = ZFaultReportSource::None;
  HRESULT status_ = S_OK;
  std::wstring unit_;  // where the exception was caught
  int line_ = 0;
  std::wstring caption_;
  std::wstring text_;
  std::wstring origin_unit_;  // where a CZFault was built
  int origin_line_ = 0;
  bool passed_on_ = false;
};

// Owns every live record. A pointer handed out is live until its destroy (or raise); anything else
// given back to an ordinal is refused, so a caller's mistake is logged instead of crashing.
class Registry {
 public:
  static Registry& instance();

  void* add_fault(std::unique_ptr<FaultRecord> record);
  void* add_report(std::unique_ptr<ReportRecord> record);
  // A copy of the live record at this address; empty when the address is not a live record of that kind.
  std::optional<FaultRecord> find_fault(void* record) const;
  std::optional<ReportRecord> find_report(void* record) const;
  // Marks a live report as passed on; false when the address is not a live report.
  bool mark_passed_on(void* record);
  // Takes a live record out of the registry; null when the address is not a live record of that kind.
  std::unique_ptr<FaultRecord> take_fault(void* record);
  std::unique_ptr<ReportRecord> take_report(void* record);
  size_t live() const;
  void clear_records();

  // Appends an entry, then prints it and calls the host's callback outside the lock.
  void append(ZFaultLogEntry entry);
  std::vector<ZFaultLogEntry> log() const;
  void clear_log();
  void set_callback(std::function<void(const ZFaultLogEntry&)> callback);
  void set_print(bool print);

 private:
  mutable std::mutex mutex_;
  std::unordered_map<void*, std::unique_ptr<FaultRecord>> faults_;
  std::unordered_map<void*, std::unique_ptr<ReportRecord>> reports_;
  std::vector<ZFaultLogEntry> log_;
  std::function<void(const ZFaultLogEntry&)> callback_;
  bool print_ = false;
};

// One line describing an entry, as printed on stderr.
std::wstring describe_entry(const ZFaultLogEntry& entry);
// The text a shown report gives the host.
std::wstring compose_display_text(const ReportRecord& report);
std::string to_utf8(const std::wstring& text);

}  // namespace standin::zfault
