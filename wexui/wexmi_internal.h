// What the module's own hot paths take from wexmi.cpp without a call: the pointer test and the
// status check's answer to a plain success under the default error display.
#pragma once
#include <atomic>
#include <cstdint>

#include "wexmi.h"

namespace wexmi_internal {

// The error display installed, null until the first report installs the default.
extern std::atomic<WEXErrorDisplayProc> g_pfnErrorDisplay;

// A fill pattern at pointer width repeats its 32-bit form in both halves; the 32-bit form alone has
// nothing above it. Any other upper half (every real address) is answered by one comparison.
inline bool IsFillPattern(uintptr_t value) {
  const auto low = static_cast<uint32_t>(value);
  const auto high = static_cast<uint32_t>(static_cast<uint64_t>(value) >> 32);
  if (high != 0 && high != low) return false;
  return low == 0xCDCDCDCDu || low == 0xFDFDFDFDu || low == 0xDDDDDDDDu;
}

// WEXIsPointerSet.
inline bool IsPointerSet(const void* p) {
  const auto value = reinterpret_cast<uintptr_t>(p);
  return value != 0 && !IsFillPattern(value);
}

// WEXCheckStatus, which has nothing to do for a plain success while the default display is in place.
inline void CheckStatus(HRESULT status) {
  if (status != S_OK || g_pfnErrorDisplay.load(std::memory_order_relaxed) != &WEXDefaultErrorDisplay)
    WEXCheckStatus(status);
}

}  // namespace wexmi_internal
