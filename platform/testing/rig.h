// A whole runtime on a headless terminal and a virtual clock, over a
// temporary folder: what tests use to run the real routines and programs
// with scripted keys.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/console/console.h"
#include "platform/console/headless_terminal.h"
#include "platform/env/env.h"
#include "platform/runtime/runtime.h"
#include "platform/testing/temp_dir.h"

namespace pos::testing {

// A virtual clock that runs `onRead`, when set, whenever its time is read.
// The console reads the time after every drawing operation (to decide
// whether to show the screen), so a test sees every step of drawing that
// never waits, such as a box that grows without a pause.
class WatchedClock : public VirtualClock {
 public:
  std::function<void()> onRead;
  int64_t nowMs() override {
    if (onRead) onRead();
    return VirtualClock::nowMs();
  }
};

// Runs in a temporary folder made current for the rig's lifetime (the
// routines open tables by bare name, like the programs in a shop folder).
struct Rig {
  TempDir dir;
  std::filesystem::path oldCwd = std::filesystem::current_path();
  WatchedClock clock;
  PosixEnv env{clock};
  HeadlessTerminal term{clock};
  Console con{term, clock};
  std::unique_ptr<Runtime> rt;

  Rig() {
    std::filesystem::current_path(dir.path());
    rt = std::make_unique<Runtime>(env, con);
  }
  ~Rig() {
    rt.reset();
    std::filesystem::current_path(oldCwd);
  }
  // Makes what a host program of the suite provides before it calls the
  // library: the window depth NO_LYR at 0 and an empty entry list GETLIST,
  // both program-wide.
  void likeAHost() {
    rt->vars.makePublic("NO_LYR") = Value(0);
    rt->vars.makePublic("GETLIST") = Value::array();
  }
  // Fills every cell with `mark` in `colour`, which stays in force, so that
  // what a routine leaves alone shows.
  void markScreen(std::string_view colour, char mark = '.') {
    con.setColor(colour);
    for (int r = 0; r < Screen::kRows; ++r) con.say(r, 0, std::string(Screen::kCols, mark));
  }
  // The text of one screen row as shown by the model (CP437 bytes).
  std::string row(int r) const { return con.screen().rowText(r); }
};

}  // namespace pos::testing
