// Shared scaffolding of the window-class suites: a clean desktop per test,
// an application object, a pump that goes through the framework's
// pre-translation, and a status control for hosts without the common
// controls.
#pragma once

#include <afxext.h>
#include <afxwin.h>
#include <gtest/gtest.h>
#include <simulated_user.h>
#include <standin_win.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "../framework_test_util.h"

inline void PrintTo(const CRect& r, std::ostream* os) {
  *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}
inline void PrintTo(const CPoint& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }

namespace fwtest {

// What the handlers of a test saw, in order.
inline std::vector<std::string>& log() {
  static std::vector<std::string> entries;
  return entries;
}
inline void note(const std::string& entry) { log().push_back(entry); }

// Makes sure a window class named "msctls_statusbar32" exists: the common
// controls' one when the platform has it, else a small stand-in that keeps
// the texts of its parts.
void ensure_status_control();

// Retrieves and dispatches the thread's messages through the framework
// (PreTranslateMessage included) until the queue is empty; WM_QUIT stays queued.
inline int pump() {
  int handled = 0;
  MSG msg;
  while (handled < 10000 && ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
    if (msg.message == WM_QUIT) break;
    if (!AfxPumpMessage()) break;
    ++handled;
  }
  return handled;
}

// A visible top-level framework window at a known screen place.
inline RECT screen_rect(int x, int y, int cx, int cy) { return RECT{x, y, x + cx, y + cy}; }

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    standin::reset_desktop();
    log().clear();
  }
  void TearDown() override {
    // Windows go first, so their objects see WM_NCDESTROY while they exist.
    for (HWND hwnd : owned_) {
      if (::IsWindow(hwnd)) ::DestroyWindow(hwnd);
    }
    owned_.clear();
    standin::reset_desktop();
    CWnd::DeleteTempMap();
  }
  // Destroys the window at the end of the test.
  HWND own(HWND hwnd) {
    owned_.push_back(hwnd);
    return hwnd;
  }

 private:
  std::vector<HWND> owned_;
};

}  // namespace fwtest
