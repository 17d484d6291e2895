/*
 * Runs OK on a headless runtime whose screen is all '.', with window depth NO_LYR at 0 and a
 * five-part colour string. The tests check the answer, the tones, the drawing and what OK
 * restores. An F6 hot key copies the screen while the menu waits, so the box can be checked as it
 * was drawn.
 */
#include "screen/ok_box.h"

#include <gtest/gtest.h>

#include "platform/console/keys.h"
#include "platform/testing/recording_handler.h"
#include "platform/testing/rig.h"
#include "screen/routines.h"

namespace pos::screen {
namespace {

struct OkTest : ::testing::Test {
  testing::Rig rig;
  Runtime& rt = *rig.rt;
  // The screen as the menu showed it when F6 was read.
  Screen seen;
  OkTest() {
    registerScreenRoutines(rt);
    rt.vars.makePublic("NO_LYR") = Value(0);
    rt.con.setColor("W/N,N/W,N/N,N/N,N/W");
    for (int r = 0; r < 25; ++r) rt.con.say(r, 0, std::string(80, '.'));
    rt.hotKeys.set(keys::F6, [this](const HotKeyCall&) { seen = rt.con.screen(); });
  }
  int tones() {
    for (const auto& t : rig.term.tones()) {
      EXPECT_EQ(t.hz, 5000);
      // One tick is 1/18.2 s, or 54.9 ms, recorded as 54.
      EXPECT_EQ(t.ms, 54);  // one tick
    }
    return static_cast<int>(rig.term.tones().size());
  }
  std::string seenRow(int r, int from, int n) { return seen.rowText(r).substr(size_t(from), size_t(n)); }
};

TEST_F(OkTest, KeysAndAnswers) {
  using namespace keys;
  struct Case {
    std::vector<int> keys;
    bool yes;
  };
  // Home and End move to the first and last item, PgDn and PgUp end the menu on the highlighted
  // item, and a letter chooses its item at once.
  const std::vector<Case> cases = {
      {{Enter}, true},                 // starts on " Yes  "
      {{Esc, Enter}, false},           // after Esc it starts on " No   "
      {{Esc, Esc, Esc, Down, Enter}, true},
      {{'y'}, true},
      {{'Y'}, true},
      {{'n'}, false},
      {{'N'}, false},
      {{'x', Enter}, true},            // a key that matches nothing is ignored
      {{Down, Right, Enter}, true},    // no wrap past the last item
      {{Up, Up, Left, Enter}, false},  // nor past the first
      {{Home, PgDn}, false},
      {{Esc, End, PgUp}, true},
  };
  for (const auto& c : cases) {
    for (int k : c.keys) rig.term.pushKey(k);
    const size_t before = rig.term.tones().size();
    EXPECT_EQ(rt.call("OK"), Value(c.yes)) << ::testing::PrintToString(c.keys);
    // Each call must use up all its keys and add one tone for Yes and two for No.
    EXPECT_EQ(rig.term.tones().size() - before, c.yes ? 1u : 2u);
    EXPECT_EQ(rig.term.keysLeft(), 0u);
  }
  tones();
}

TEST_F(OkTest, TheBoxItsColoursAndWhatItLeaves) {
  const std::string before = rt.con.saveScreen();
  rt.con.setCursorShape(2);
  rt.vars.makePrivate("AA", Value("caller's"));
  rt.vars.makePrivate("OLD", Value("caller's"));
  rig.term.pushKeys({keys::F6, keys::Enter});
  EXPECT_EQ(rt.call("OK", {Value(" Delete")}), Value(true));

  // The '.' at columns 50 and 61 bound the box at columns 51 to 60. The prompt's 7 characters
  // leave column 59 to the blank fill.
  EXPECT_EQ(seenRow(16, 50, 12), ".\xD5" + std::string(8, '\xCD') + "\xB8.");
  EXPECT_EQ(seenRow(17, 51, 10), "\xB3 Delete \xB3");
  EXPECT_EQ(seenRow(18, 51, 10), "\xC6" + std::string(8, '\xCD') + "\xB5");
  EXPECT_EQ(seenRow(19, 51, 10), "\xB3  No    \xB3");
  EXPECT_EQ(seenRow(20, 51, 10), "\xB3  Yes   \xB3");
  EXPECT_EQ(seenRow(21, 51, 10), "\xD4" + std::string(8, '\xCD') + "\xBE");
  struct Attr {
    int row, col;
    uint8_t attr;
  };
  // The frame is 0x0E and the prompt 0x0B. The unselected No is 0x07, the first colour W/N. The
  // highlighted Yes is 0x70, N/W, over columns 53 to 58, and column 59 returns to the frame's
  // colour.
  for (const Attr& a : std::vector<Attr>{{16, 51, 0x0E}, {17, 51, 0x0E}, {17, 52, 0x0B}, {18, 55, 0x0E},
                                         {19, 53, 0x07}, {20, 53, 0x70}, {20, 58, 0x70}, {20, 59, 0x0E}}) {
    EXPECT_EQ(seen.at(a.row, a.col).attr, a.attr) << a.row << "," << a.col;
  }
  EXPECT_EQ(seen.cursorShape(), 0);

  // The tone sounded over the screen as it was before.
  EXPECT_EQ(rig.term.shown().saveImage(), before);
  EXPECT_EQ(rt.con.saveScreen(), before);
  EXPECT_EQ(rt.con.color(), "W/N,N/W,N/N,N/N,N/W");
  EXPECT_EQ(rt.con.shape(), 2);
  EXPECT_EQ(rt.con.row(), 23);
  EXPECT_EQ(rt.con.col(), 0);
  EXPECT_EQ(rt.var("NO_LYR"), Value(0));
  EXPECT_EQ(rt.var("AA"), Value("caller's"));  // OK's own AA hid it
  // OLD is not private to OK, so the caller's private OLD receives the saved colour string.
  EXPECT_EQ(rt.var("OLD"), Value("W/N,N/W,N/N,N/N,N/W"));
}

TEST_F(OkTest, PlacedPromptCutAndHotKeysInsideTheMenu) {
  Value aaSeen;
  rt.hotKeys.set(keys::F7, [&](const HotKeyCall&) { aaSeen = rt.var("AA"); });
  // F6 copies the first menu and Esc ends it with AA at 0. F7 reads AA during the second run, and
  // 'n' answers No.
  rig.term.pushKeys({keys::F6, keys::Esc, keys::F7, 'n'});
  EXPECT_EQ(rt.call("OK", {Value("Valid? and more"), Value(14), Value(36)}), Value(false));
  EXPECT_EQ(aaSeen, Value(0));  // the choice of the menu that Esc ended
  EXPECT_EQ(seenRow(14, 36, 10), "\xD5" + std::string(8, '\xCD') + "\xB8");
  EXPECT_EQ(seenRow(15, 37, 8), "Valid? a");
  EXPECT_EQ(seenRow(16, 36, 1), "\xC6");
  EXPECT_EQ(seenRow(17, 38, 6), " No   ");
  EXPECT_EQ(seenRow(18, 38, 6), " Yes  ");
  EXPECT_EQ(seenRow(19, 36, 1), "\xD4");
}

TEST_F(OkTest, TwoArgumentsLackTheColumn) {
  testing::RecordingHandler rec;
  rt.setErrorHandler(&rec);
  EXPECT_THROW(rt.call("OK", {Value("x"), Value(3)}), PosError);
  ASSERT_EQ(rec.errors.size(), 1u);
  EXPECT_EQ(rec.errors[0].description, "Argument error");
  // The column fails before WOPEN, so the depth is unchanged.
  EXPECT_EQ(rt.var("NO_LYR"), Value(0));  // no window was opened
}

}  // namespace
}  // namespace pos::screen
