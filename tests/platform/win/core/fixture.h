// A clean desktop for every test, with the message log emptied.
#pragma once
#include <gtest/gtest.h>

#include "message_recorder.h"

namespace wintest {

class DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  static void reset() {
    // The behaviour of the last test may refer to its locals, which are gone
    // by now: drop it before the desktop's windows are destroyed.
    set_behaviour(nullptr);
    standin::reset_desktop();
    MessageLog::get().clear();
  }
  MessageLog& log() { return MessageLog::get(); }
};

}  // namespace wintest
