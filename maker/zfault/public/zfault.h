// ZFault, the maker's error-reporting library.
//
// Components reach ZFault the way they reach any library of the platform: they load "ZFault.dll" and
// take its functions by ordinal. This header gives them the exception class that a raise throws
// (header-only, so a component and ZFault agree on it without linking to each other), the function
// type of every ordinal and the ordinal numbers.
//
// Hosts and tests may also link ZFault directly and use its control API (the log of everything the
// library did, a callback per log entry, optional printing to stderr, the count of live records).
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "windef.h"
#include "winerror.h"

class _com_error;

// ---------------------------------------------------------------------------------------------------
// The exception a raise throws.
// ---------------------------------------------------------------------------------------------------

// A fault: its status, the source unit and line where it was built, the caption given when it was
// raised and an optional message text.
class CZFault : public std::exception {
 public:
  CZFault(HRESULT status, std::wstring unit, int line, std::wstring caption = std::wstring(),
          std::wstring text = std::wstring())
      : status_(status),
        unit_(std::move(unit)),
        line_(line),
        caption_(std::move(caption)),
        text_(std::move(text)) {
    BuildWhat();
  }

  HRESULT GetStatus() const noexcept { return status_; }
  const std::wstring& GetUnit() const noexcept { return unit_; }
  int GetLine() const noexcept { return line_; }
  const std::wstring& GetCaption() const noexcept { return caption_; }
  const std::wstring& GetText() const noexcept { return text_; }

  const char* what() const noexcept override { return what_.c_str(); }

 private:
  // what() must be narrow: the status in hex, then the unit and line with non-ASCII characters
  // replaced, which is enough to recognise a fault in a crash log.
  void BuildWhat() {
    static const char kHex[] = "0123456789ABCDEF";
    what_ = "ZFault 0x";
    for (int shift = 28; shift >= 0; shift -= 4) what_ += kHex[(static_cast<DWORD>(status_) >> shift) & 0xF];
    what_ += " at ";
    for (wchar_t c : unit_) what_ += (c > 0 && c < 0x7F) ? static_cast<char>(c) : '?';
    what_ += '(' + std::to_string(line_) + ')';
  }

  HRESULT status_;
  std::wstring unit_;
  int line_;
  std::wstring caption_;
  std::wstring text_;
  std::string what_;
};

// ---------------------------------------------------------------------------------------------------
// Ordinals and their function types. Wide strings are passed by value (a pointer to the characters;
// ZFault copies them). Records are opaque; a pointer that is null or no longer live is ignored.
// ---------------------------------------------------------------------------------------------------

// Fault records: a status with the place it was detected.
constexpr WORD ZFAULT_ORD_BUILD_FAULT = 9;         // void* (LPCWSTR unit, int line, HRESULT status)
constexpr WORD ZFAULT_ORD_DESTROY_FAULT = 11;      // void (void* record)
constexpr WORD ZFAULT_ORD_REPORT_FAULT = 13;       // void (void* record)
constexpr WORD ZFAULT_ORD_RAISE_FAULT = 15;        // [[noreturn]] void (void* record, LPCWSTR caption)
constexpr WORD ZFAULT_ORD_REPORT_FAULT_TEXT = 35;  // void (void* record, LPCWSTR text)

// Report records: an exception caught by a component, with the place it was caught.
constexpr WORD ZFAULT_ORD_BUILD_REPORT_CODE = 200;   // void* (HRESULT code, LPCWSTR unit, int line)
constexpr WORD ZFAULT_ORD_BUILD_REPORT_FAULT = 202;  // void* (const CZFault&, LPCWSTR unit, int line)
constexpr WORD ZFAULT_ORD_BUILD_REPORT_COM = 203;    // void* (const _com_error&, LPCWSTR unit, int line)
constexpr WORD ZFAULT_ORD_PASS_ON_REPORT = 209;      // void (void* report)
constexpr WORD ZFAULT_ORD_LOG_REPORT = 211;          // void (void* report)
constexpr WORD ZFAULT_ORD_DESTROY_REPORT = 214;      // void (void* report)
constexpr WORD ZFAULT_ORD_SHOW_REPORT = 215;         // void (void* report)

// Builds a fault record; the caller destroys it (ordinal 11) or hands it to a raise (ordinal 15).
typedef void* (*PFN_ZFAULT_BUILD_FAULT)(LPCWSTR unit, int line, HRESULT status);
// Frees a fault record.
typedef void (*PFN_ZFAULT_DESTROY_FAULT)(void* record);
// Reports a fault record without message text; the record stays live.
typedef void (*PFN_ZFAULT_REPORT_FAULT)(void* record);
// Throws a CZFault carrying the record's status, unit and line and the caption. The record is freed
// by the raise. A record that is not live still throws, with E_POINTER and an empty unit.
typedef void (*PFN_ZFAULT_RAISE_FAULT)(void* record, LPCWSTR caption);
// Reports a fault record with a message text; the record stays live.
typedef void (*PFN_ZFAULT_REPORT_FAULT_TEXT)(void* record, LPCWSTR text);

// Builds a report record for an exception of unknown type, identified only by a code.
typedef void* (*PFN_ZFAULT_BUILD_REPORT_CODE)(HRESULT code, LPCWSTR unit, int line);
// Builds a report record from a caught CZFault.
typedef void* (*PFN_ZFAULT_BUILD_REPORT_FAULT)(const CZFault& fault, LPCWSTR unit, int line);
// Builds a report record from a caught _com_error (its status and message text).
typedef void* (*PFN_ZFAULT_BUILD_REPORT_COM)(const _com_error& error, LPCWSTR unit, int line);
// Marks a report as passed on: the component hands the failure on to its own caller.
typedef void (*PFN_ZFAULT_PASS_ON_REPORT)(void* report);
// Enters the report in the fault log.
typedef void (*PFN_ZFAULT_LOG_REPORT)(void* report);
// Frees a report record.
typedef void (*PFN_ZFAULT_DESTROY_REPORT)(void* report);
// Shows the report: composes its display text and hands it to the host (callback, stderr if enabled).
typedef void (*PFN_ZFAULT_SHOW_REPORT)(void* report);

// ---------------------------------------------------------------------------------------------------
// Control API for hosts and tests (link against ZFault).
// ---------------------------------------------------------------------------------------------------

#define ZFAULT_API __attribute__((visibility("default")))

enum class ZFaultEntryKind {
  FaultBuilt,       // ordinal 9
  FaultReported,    // ordinals 13 and 35
  FaultRaised,      // ordinal 15 (the record is freed by the raise; no FaultDestroyed entry follows)
  FaultDestroyed,   // ordinal 11
  ReportBuilt,      // ordinals 200, 202, 203
  ReportLogged,     // ordinal 211
  ReportShown,      // ordinal 215
  ReportPassedOn,   // ordinal 209
  ReportDestroyed,  // ordinal 214
  InvalidRecord,    // any ordinal given a null, dead or wrong-kind record; nothing else was done
};

// Where a report record came from.
enum class ZFaultReportSource { None, Code, Fault, ComError };

struct ZFaultLogEntry {
  ZFaultEntryKind kind = ZFaultEntryKind::InvalidRecord;
  int ordinal = 0;               // the ordinal whose call made the entry
  const void* record = nullptr;  // the record concerned (compare only; it may be freed)
  HRESULT status = S_OK;         // the record's status
  std::wstring unit;             // the unit given to the ordinal that built the record
  int line = 0;                  // the line given with it
  std::wstring caption;          // raise caption, or the caption of the fault a report came from
  std::wstring text;             // message text; for ReportShown the composed display text
  ZFaultReportSource source = ZFaultReportSource::None;  // for report entries
  std::wstring origin_unit;  // for reports from a CZFault: the unit where the fault was built
  int origin_line = 0;       // ... and its line
};

typedef void (*ZFaultCallback)(const ZFaultLogEntry& entry, void* context);

// A copy of the log, oldest entry first.
ZFAULT_API std::vector<ZFaultLogEntry> ZFaultLog();
ZFAULT_API void ZFaultClearLog();
// The callback runs after each entry is logged, on the thread that made it; null removes it. The
// callback may call the control API, but must not call ZFault's ordinals.
ZFAULT_API void ZFaultSetCallback(ZFaultCallback callback, void* context);
ZFAULT_API void ZFaultSetCallback(std::function<void(const ZFaultLogEntry&)> callback);
// Fault and report records built and not yet freed.
ZFAULT_API size_t ZFaultLiveRecords();
// When on, each entry is also printed as one line on stderr. Off by default.
ZFAULT_API void ZFaultSetPrint(bool print);
// A short name of an entry kind ("FaultBuilt", ...), for messages.
ZFAULT_API const wchar_t* ZFaultEntryKindName(ZFaultEntryKind kind);
