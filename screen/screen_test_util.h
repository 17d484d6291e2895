// What the tests of the screen routines share: a headless runtime with this
// folder's routines, the window stack at depth 0, a colour string of the
// test's choice and a screen filled with '.', so that what a routine leaves
// alone shows.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/testing/rig.h"
#include "screen/routines.h"

namespace pos::screen {

struct ScreenTest : ::testing::Test {
  testing::Rig rig;
  Runtime& rt = *rig.rt;

  explicit ScreenTest(std::string_view colour = "W+/B,N/W") {
    registerScreenRoutines(rt);
    rt.vars.makePublic("NO_LYR") = Value(0);
    rt.con.setColor(colour);
    paint();
  }
  void paint() {
    for (int r = 0; r < 25; ++r) rt.con.say(r, 0, std::string(80, '.'));
  }
  const Cell& cell(int r, int c) const { return rt.con.screen().at(r, c); }
  int depth() { return static_cast<int>(rt.var("NO_LYR").n()); }
};

}  // namespace pos::screen
