/*
 * Tests the please-wait and end-of-process boxes through routine calls against a rig whose
 * terminal records queued keys, tones and the screen shown while a key was awaited. Each test
 * starts from an empty window stack, a known colour and a screen of dots, so frame edges and
 * restored screens can be compared. FINISH cases first call WAITING and queue a key, since FINISH
 * closes a window and waits for a key.
 */
#include "screen/wait_box.h"

#include <gtest/gtest.h>

#include "platform/testing/recording_handler.h"
#include "platform/testing/rig.h"
#include "screen/routines.h"

namespace pos::screen {
namespace {

struct WaitBoxTest : ::testing::Test {
  testing::Rig rig;
  Runtime& rt = *rig.rt;
  WaitBoxTest() {
    registerScreenRoutines(rt);
    // The window routines read NO_LYR, so it must exist with depth 0 before any box opens.
    rt.vars.makePublic("NO_LYR") = Value(0);
    rt.con.setColor("W+/B,N/W");
    // The dots make the cells just outside each frame checkable.
    for (int r = 0; r < 25; ++r) rt.con.say(r, 0, std::string(80, '.'));
  }
  int depth() { return static_cast<int>(rt.var("NO_LYR").n()); }
  // Row 7 as the terminal showed it while FINISH waited for its key.
  std::string shownRow7() { return rig.term.shown().rowText(7); }
};

TEST_F(WaitBoxTest, TextColumns) {
  struct Case {
    const char* routine;
    Args args;
    std::string text;
    int col;
  };
  // Columns trace the header's formulas with the fraction cut: "abcdef" gives 53 + 14 / 2 = 60,
  // "abcdefg" 53 + 6.5 = 59.5, shown at 59, 21 characters 52.5, shown at 52, and "done" 51 + 8 =
  // 59.
  const std::vector<Case> cases = {
      {"WAITING", {}, "Please Wait", 54},
      {"WAITING", {Value("")}, "Please Wait", 54},
      {"WAITING", {Value("   ")}, "Please Wait", 54},
      {"WAITING", {Value("abcdef")}, "abcdef", 60},
      {"WAITING", {Value("abcdefg")}, "abcdefg", 59},
      {"WAITING", {Value(std::string(21, 'w'))}, std::string(21, 'w'), 52},
      {"FINISH", {}, "End of Process", 54},
      {"FINISH", {Value("done")}, "done", 59},
      {"FINISH", {Value(std::string(14, 'f'))}, std::string(14, 'f'), 54},
  };
  for (const auto& c : cases) {
    const bool finish = std::string(c.routine) == "FINISH";
    if (finish) {
      rt.call("WAITING");
      rig.term.pushKey('k');
    }
    EXPECT_EQ(rt.call(c.routine, c.args), Value(""));
    // FINISH has closed its box on return, so its text is read from the key-wait screen; WAITING's
    // box is still open and is closed after the check to keep the depth at 0.
    const std::string row = finish ? shownRow7() : rig.row(7);
    EXPECT_EQ(row.substr(size_t(c.col), c.text.size()), c.text) << c.routine << " " << c.text;
    if (!finish) rt.call("WCLOSE");
  }
}

TEST_F(WaitBoxTest, WaitingLeavesItsBoxOpenAndFinishPutsEverythingBack) {
  const std::string before = rt.con.saveScreen();
  rt.vars.makePrivate("OLD", Value("caller's"));
  rt.call("WAITING");
  EXPECT_EQ(depth(), 1);
  EXPECT_TRUE(rt.var("WINWAIT").isNil());
  EXPECT_EQ(rt.con.shape(), 0);
  EXPECT_EQ(rig.row(6).substr(51, 23), ".\xD5" + std::string(19, '\xCD') + "\xB8.");
  EXPECT_EQ(rig.row(8).substr(52, 21), "\xD4" + std::string(19, '\xCD') + "\xBE");
  EXPECT_EQ(rt.con.screen().at(7, 53).attr, 0x1F);  // the colour in force
  EXPECT_EQ(rt.con.color(), "W+/B,N/W");
  EXPECT_EQ(rt.var("OLD"), Value("W+/B,N/W"));

  bool ran = false;
  rt.hotKeys.set(-5, [&](const HotKeyCall&) { ran = true; });
  rig.term.pushKey(-5);
  rt.call("FINISH");
  EXPECT_FALSE(ran);  // the key is taken, its hot key does not run
  EXPECT_EQ(rig.term.shown().rowText(6).substr(50, 21), "\xD5" + std::string(19, '\xCD') + "\xB8");
  ASSERT_EQ(rig.term.tones().size(), 1u);
  EXPECT_EQ(rig.term.tones()[0].hz, 261);
  EXPECT_EQ(depth(), 0);
  EXPECT_EQ(rt.con.saveScreen(), before);
  EXPECT_EQ(rt.con.color(), "W+/B,N/W");
  EXPECT_EQ(rt.con.shape(), 3);
  EXPECT_FALSE(rt.vars.exists("WINWAIT"));
}

TEST_F(WaitBoxTest, FinishClosesWhateverWindowIsOnTop) {
  rt.call("WAITING");
  rt.call("WOPEN", {Value(0), Value(0), Value(2), Value(10)});
  rig.term.pushKey(13);
  rt.call("FINISH");
  // FINISH closed the WOPEN window, not the please-wait box, so depth stays 1.
  EXPECT_EQ(depth(), 1);
  EXPECT_NE(rig.row(7).find("Please Wait"), std::string::npos);
  EXPECT_EQ(rig.row(0).substr(0, 11), std::string(11, '.'));
}

TEST_F(WaitBoxTest, FinishWithoutWaitingReportsTheMissingVariable) {
  testing::RecordingHandler rec;
  rec.script = {ErrorChoice::Retry};
  // Creating WINWAIT during the error lets Retry find it.
  rec.onRaise = [&](const Error&) { rt.vars.makePublic("WINWAIT"); };
  rt.setErrorHandler(&rec);
  rig.term.pushKey(13);
  rt.call("FINISH");
  ASSERT_EQ(rec.errors.size(), 1u);
  EXPECT_EQ(errorMessage(rec.errors[0]), "Error BASE/1003  Variable does not exist: WINWAIT");
  EXPECT_TRUE(rec.errors[0].canRetry);
  EXPECT_FALSE(rec.errors[0].canDefault);
  EXPECT_FALSE(rt.vars.exists("WINWAIT"));  // released after Retry found it
  // FINISH's first WCLOSE takes depth from 0 to -1, and its own box then opens and closes at level
  // 0.
  EXPECT_EQ(depth(), -1);  // it closed a window that was not there
}

}  // namespace
}  // namespace pos::screen
