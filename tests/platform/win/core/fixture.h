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
    standin::reset_desktop();
    set_behaviour(nullptr);
    MessageLog::get().clear();
  }
  MessageLog& log() { return MessageLog::get(); }
};

}  // namespace wintest
