// What the dialogs' tests share: a headless runtime with the screen's and
// this folder's routines, the window stack and the entry list a host
// provides, a marked screen (so that what a dialog leaves alone shows), and
// the screen as it stood at the last wait.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "dialogs/routines.h"
#include "platform/testing/rig.h"
#include "screen/routines.h"

namespace pos::dialogs {

struct DialogsTest : ::testing::Test {
  testing::Rig rig;
  Runtime& rt = *rig.rt;
  // The screen as it stood at the last key wait, tone or pause.
  Screen seen;

  DialogsTest() {
    screen::registerScreenRoutines(rt);
    registerDialogRoutines(rt);
    rig.likeAHost();
    rig.markScreen("W/N,N/W");
    rt.con.setPos(0, 0);
    rig.con.setWaitHook([this] { seen = rt.con.screen(); });
  }

  // Columns `from` to `to` of row `r` of the screen `s`.
  static std::string cells(const Screen& s, int r, int from, int to) {
    return s.rowText(r).substr(size_t(from), size_t(to - from + 1));
  }
  // Queues text as keys (each byte one key).
  void type(std::string_view text) { rig.term.pushText(std::string(text)); }
  // The tones sounded, as {hz, ms}.
  std::vector<std::pair<int, int>> tones() const {
    std::vector<std::pair<int, int>> out;
    for (const auto& t : rig.term.tones()) out.emplace_back(t.hz, t.ms);
    return out;
  }
  // How many times BELL sounded (261 Hz for 8 ticks).
  int bells() const {
    int n = 0;
    for (const auto& t : rig.term.tones()) n += t.hz == 261 && t.ms == Console::toneMs(8);
    return n;
  }
};

}  // namespace pos::dialogs
