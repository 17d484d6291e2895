/*
 * Plays each tune by name and checks the tones the terminal recorded: their count, total ticks,
 * sets of durations and notes, and the first three. It also checks that each tone starts where the
 * one before it ended. The test clock moves only with the tones, so its time after a call marks
 * the end of the last tone.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/testing/rig.h"
#include "screen/routines.h"

namespace pos::screen {
namespace {

// Milliseconds of a tone back to its clock ticks.
const std::map<int, int> kTicksOfMs = {{109, 2}, {219, 4}, {439, 8}, {659, 12}, {879, 16}, {1318, 24}};

// Whole hertz of the notes.
constexpr int G4 = 392, A4 = 440, B4 = 493, C5 = 523, D5 = 587, E5 = 659, F5 = 698, G5 = 783,
              A5 = 880, B5 = 987, C6 = 1046, REST = 0;

struct TunesTest : ::testing::Test {
  testing::Rig rig;
  Runtime& rt = *rig.rt;
  TunesTest() { registerScreenRoutines(rt); }
};

TEST_F(TunesTest, EachTunePlaysItsTonesBackToBack) {
  struct Case {
    const char* routine;
    size_t tones;
    int ticks;
    std::set<int> durations;
    std::set<int> notes;
    std::vector<std::pair<int, int>> first;  // hz, ticks
  };
  const std::vector<Case> cases = {
      {"PBBA", 66, 392, {4, 8, 16}, {G4, A4, B4, C5, D5, E5, F5, G5, A5}, {{G4, 4}, {G4, 4}, {C5, 4}}},
      {"SLRM", 42, 248, {2, 4, 8, 12, 16, 24}, {B4, C5, D5, E5, F5, G5, A5, B5, C6, REST},
       {{C5, 4}, {D5, 4}, {E5, 16}}},
      {"AP", 103, 524, {4, 8, 12, 16, 24}, {G4, B4, C5, D5, E5, F5, G5}, {{G4, 4}, {C5, 4}, {C5, 4}}},
      {"SOWE", 27, 256, {4, 8, 12, 24}, {E5, F5, G5, A5, B5, C6}, {{E5, 4}, {F5, 4}, {G5, 12}}},
  };
  rt.con.setColor("w+/b");
  rt.con.setPos(4, 5);
  const std::string screen = rt.con.saveScreen();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.routine);
    const int64_t start = rig.clock.nowMs();
    const size_t before = rig.term.tones().size();
    EXPECT_TRUE(rt.call(c.routine, {Value(1), Value("ignored")}).isNil());
    // Only this call's tones are examined, because the terminal keeps the tones of the earlier
    // tunes.
    const std::vector<HeadlessTerminal::ToneEvent> played(rig.term.tones().begin() + static_cast<long>(before),
                                                         rig.term.tones().end());
    ASSERT_EQ(played.size(), c.tones);
    int ticks = 0;
    std::set<int> durations, notes;
    int64_t at = start;
    for (size_t i = 0; i < played.size(); ++i) {
      const auto& t = played[i];
      ASSERT_TRUE(kTicksOfMs.count(t.ms)) << "tone " << i << " lasts " << t.ms << " ms";
      EXPECT_EQ(t.atMs, at) << "tone " << i << " does not follow the one before";
      at += t.ms;
      ticks += kTicksOfMs.at(t.ms);
      durations.insert(kTicksOfMs.at(t.ms));
      notes.insert(t.hz);
      if (i < c.first.size()) {
        EXPECT_EQ(t.hz, c.first[i].first) << i;
        EXPECT_EQ(kTicksOfMs.at(t.ms), c.first[i].second) << i;
      }
    }
    EXPECT_EQ(ticks, c.ticks);
    EXPECT_EQ(durations, c.durations);
    EXPECT_EQ(notes, c.notes);
    EXPECT_EQ(rig.clock.nowMs(), at);  // returns when the last tone has ended
  }
  // After all four tunes the screen, colour and cursor are as they were set before the first one.
  EXPECT_EQ(rt.con.saveScreen(), screen);
  EXPECT_EQ(rt.con.color(), "w+/b");
  EXPECT_EQ(rt.con.row(), 4);
  EXPECT_EQ(rt.con.col(), 5);
}

TEST_F(TunesTest, TheRestOfSlrmIsItsSeventeenthTone) {
  rt.call("SLRM");
  const auto& played = rig.term.tones();
  ASSERT_EQ(played.size(), 42u);
  for (size_t i = 0; i < played.size(); ++i) EXPECT_EQ(played[i].hz == 0, i == 16) << i;
  // The rest lasts 4 ticks.
  EXPECT_EQ(played[16].ms, 219);
}

TEST_F(TunesTest, AKeyPressedDuringATuneWaitsForTheNextRead) {
  // The key falls due one second into PBBA. Nothing reads it, so it stays with the terminal and
  // lastKey is still 0.
  rig.term.pushKeyAt(1000, 'q');
  rt.call("PBBA");
  EXPECT_EQ(rig.term.tones().size(), 66u);
  EXPECT_EQ(rig.term.keysLeft(), 1u);
  EXPECT_EQ(rt.con.lastKey(), 0);
  EXPECT_EQ(rt.con.inkeyNow(), 'q');
}

}  // namespace
}  // namespace pos::screen
