// Helpers for tests that run a menu loop: the messages an owner saw and a
// watchdog on the virtual clock.
#pragma once
#include <cstdint>
#include <vector>

#include "standin_win.h"
#include "windows.h"

namespace menu_test {

// A message as the owner's window procedure received it.
struct Seen {
  UINT msg;
  WPARAM wp;
  LPARAM lp;
};

// The messages of one kind among those seen, in order.
inline std::vector<Seen> only(const std::vector<Seen>& seen, UINT msg) {
  std::vector<Seen> out;
  for (const Seen& s : seen)
    if (s.msg == msg) out.push_back(s);
  return out;
}

// Each WM_ENTERIDLE the owner sees costs virtual time; once the limit has
// passed, tick() answers false and the test stops reacting (or ends the menu
// by other means), so a loop that does not end fails the test on fired()
// instead of hanging the suite.
class Watchdog {
 public:
  explicit Watchdog(uint64_t limit_ms = 2000) : deadline_(standin::now_ms() + limit_ms) {}
  bool tick() {
    standin::advance_clock(10);
    if (standin::now_ms() >= deadline_) fired_ = true;
    return !fired_;
  }
  bool fired() const { return fired_; }

 private:
  uint64_t deadline_;
  bool fired_ = false;
};

}  // namespace menu_test
