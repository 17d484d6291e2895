// A table engine for a test: a temporary folder, an environment on a
// virtual clock, and an engine whose errors a recording handler takes.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/env/env.h"
#include "platform/table/table.h"
#include "platform/testing/recording_handler.h"
#include "platform/testing/temp_dir.h"

namespace pos::testing {

// The clock stands at 9 March 2025, noon.
class EngineFixture : public ::testing::Test {
 protected:
  EngineFixture() : clock(WallTime{2025, 3, 9, 12, 0, 0}), env(clock), engine(env, handler) {}
  // The path of `name` in the folder.
  std::string p(const std::string& name) const { return dir / name; }

  TempDir dir;
  VirtualClock clock;
  PosixEnv env;
  RecordingHandler handler;
  table::TableEngine engine;
};

}  // namespace pos::testing
