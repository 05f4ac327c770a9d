// The command state store of the maker's catalogue (service 1019), obtained once for a series of
// lookups of the "state" of commands by their id in decimal. A missing store is no error; a store
// without the expected interface and a failing lookup are reported under the caller's unit.
#pragma once

#include "wexmi.h"

struct IHBStateStore;

class CWEXCommandStates {
 public:
  explicit CWEXCommandStates(LPCWSTR pszUnit);
  ~CWEXCommandStates();
  CWEXCommandStates(const CWEXCommandStates&) = delete;
  CWEXCommandStates& operator=(const CWEXCommandStates&) = delete;

  // true when the store answers with full success and exactly pszValue for command nID.
  bool Is(UINT nID, LPCWSTR pszValue);

 private:
  IHBStateStore* m_pStore;  // null when there is no usable store
  LPCWSTR m_pszUnit;        // source unit of the reports
};
