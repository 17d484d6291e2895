/*
 * Runs the screen effects by name and checks them step by step. The fixture's wait hook copies the
 * screen before each pause, so steps holds one snapshot per paced step. paint covers the screen in
 * '#' at 0x1F, so whatever an effect writes stands out. The test clock moves only with the pauses,
 * which gives each effect's total time.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/console/keys.h"
#include "platform/testing/rig.h"
#include "screen/routines.h"

namespace pos::screen {
namespace {

struct EffectsTest : ::testing::Test {
  testing::Rig rig;
  Runtime& rt = *rig.rt;
  // The screen at every pause of an effect (the console runs the wait hook
  // before each one).
  std::vector<Screen> steps;

  EffectsTest() {
    registerScreenRoutines(rt);
    // steps accumulates across calls, because the fixture never clears it.
    rig.con.setWaitHook([this] { steps.push_back(rig.con.screen()); });
  }
  // Fills the screen with '#' in bright white on blue (0x1F).
  void paint() {
    rt.con.setColor("w+/b");
    for (int r = 0; r < 25; ++r) rt.con.say(r, 0, std::string(80, '#'));
  }
  // Every cell of `s` is a blank in `attr` in the columns that `wiped`
  // names, and still '#' in 0x1F in the others.
  static void expectWiped(const Screen& s, const std::function<bool(int)>& wiped, uint8_t attr,
                          const std::string& what) {
    for (int c = 0; c < 80; ++c) {
      const Cell want = wiped(c) ? Cell{' ', attr} : Cell{'#', 0x1F};
      for (int r = 0; r < 25; ++r) {
        if (s.at(r, c) == want) continue;
        ADD_FAILURE() << what << ": cell " << r << "," << c;
        return;
      }
    }
  }
  // The bounds are inclusive: cols(s, 12, 34, 47) is the 14 characters of row 12 from column 34
  // through 47.
  static std::string cols(const Screen& s, int row, int from, int to) {
    return s.rowText(row).substr(static_cast<size_t>(from), static_cast<size_t>(to - from + 1));
  }
  double number(const char* name) { return rt.var(name).n(); }
};

TEST_F(EffectsTest, BklyrOpensACyanBandFromTheMiddleOutward) {
  paint();
  EXPECT_TRUE(rt.call("BKLYR", {Value("ignored")}).isNil());
  ASSERT_EQ(steps.size(), 40u);
  // 0x30 is black on cyan. Each step adds a column on each side, so at step 2 the band spans
  // columns 38 to 41 and the cursor is at 38.
  expectWiped(steps[0], [](int c) { return c == 39 || c == 40; }, 0x30, "step 1");
  expectWiped(steps[1], [](int c) { return c >= 38 && c <= 41; }, 0x30, "step 2");
  EXPECT_EQ(steps[1].cursorCol(), 38);
  expectWiped(rt.con.screen(), [](int) { return true; }, 0x30, "the end");
  EXPECT_EQ(rt.con.color(), "n/3,n/w");
  EXPECT_EQ(rt.con.row(), 0);
  EXPECT_EQ(rt.con.col(), 0);
  // 40 pauses of a count of 25, each held to the shortest visible pause.
  EXPECT_EQ(rig.clock.nowMs(), 40 * Console::kMinPaceMs);
}

TEST_F(EffectsTest, TtplyrClosesTheScreenFromBothEdgesInward) {
  paint();
  rt.call("TTPLYR");
  ASSERT_EQ(steps.size(), 40u);
  // 0x07 is white on black. By step 20 the bands have taken columns 0 to 19 and 60 to 79, and the
  // cursor is at 60.
  expectWiped(steps[0], [](int c) { return c == 0 || c == 79; }, 0x07, "step 1");
  expectWiped(steps[19], [](int c) { return c <= 19 || c >= 60; }, 0x07, "step 20");
  EXPECT_EQ(steps[19].cursorCol(), 60);
  expectWiped(rt.con.screen(), [](int) { return true; }, 0x07, "the end");
  EXPECT_EQ(rt.con.color(), "w/n");
  EXPECT_EQ(rt.con.row(), 0);
  EXPECT_EQ(rt.con.col(), 40);
  // Counts of 2,500 take 25 ms each here.
  EXPECT_EQ(rig.clock.nowMs(), 40 * 25);
}

TEST_F(EffectsTest, OpeningTextsGrowFromTheMiddleOfTheRow) {
  struct Case {
    const char* routine;
    std::string text;
    // Row 12, columns 34 to 47, at each pause; the last is the end.
    std::vector<std::string> shown;
    uint8_t attr;  // of the text written
    int endCol;    // cursor after the last text
  };
  // For "ABCDEFGHIJ" the halves are ABCDE and FGHIJ. Step 1 writes EF from column 40 and step 5
  // writes the whole text from column 36, which leaves the cursor at 46; POROS blanks columns 36
  // to 44 first. For "ABCDE" the halves are ABC and DE: step 1 writes CD, and the last step writes
  // the whole text from 40 - 5 / 2 = 38.
  const std::vector<Case> cases = {
      {"POROS", "ABCDEFGHIJ",
       {"##    EF   ###", "##   DEFG  ###", "##  CDEFGH ###", "## BCDEFGHI###", "##ABCDEFGHIJ##"},
       0x0E, 46},
      {"POROS1", "ABCDEFGHIJ",
       {"######EF######", "#####DEFG#####", "####CDEFGH####", "###BCDEFGHI###", "##ABCDEFGHIJ##"},
       0x1F, 46},
      // Odd lengths show the whole text, the extra character on the left.
      {"POROS", "ABCDE", {"####  CD######", "#### BCDE#####", "####ABCDE#####"}, 0x0E, 43},
      {"POROS1", "ABCDE", {"######CD######", "#####BCDE#####", "####ABCDE#####"}, 0x1F, 43},
      {"POROS", "Z", {"######Z#######"}, 0x0E, 41},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.routine) + " \"" + c.text + "\"");
    paint();
    steps.clear();
    // The row 12.7 writes on row 12 alone, as the checks of rows 11 to 13 show, so the fraction is
    // dropped.
    rt.call(c.routine, {Value(c.text), Value::number(12.7)});
    ASSERT_EQ(steps.size(), c.shown.size());
    for (size_t i = 0; i < steps.size(); ++i) EXPECT_EQ(cols(steps[i], 12, 34, 47), c.shown[i]) << i;
    EXPECT_EQ(cols(rt.con.screen(), 12, 34, 47), c.shown.back());
    const size_t first = c.shown.back().find_first_not_of('#');
    EXPECT_EQ(rt.con.screen().at(12, 34 + static_cast<int>(first)).attr, c.attr);
    EXPECT_EQ(rig.row(11), std::string(80, '#'));
    EXPECT_EQ(rig.row(13), std::string(80, '#'));
    EXPECT_EQ(rt.con.row(), 12);
    EXPECT_EQ(rt.con.col(), c.endCol);
    EXPECT_EQ(rt.con.color(), c.attr == 0x0E ? "gr+/n" : "w+/b");
  }
}

TEST_F(EffectsTest, AnEmptyTextShowsNothing) {
  paint();
  rt.con.setPos(3, 4);
  const std::string before = rt.con.saveScreen();
  // Neither call pauses, writes or moves the cursor. POROS1 leaves the colour string as it was,
  // and POROS only sets its gr+/n.
  rt.call("POROS1", {Value(""), Value(12)});
  EXPECT_EQ(rt.con.color(), "w+/b");
  rt.call("POROS", {Value(""), Value(12)});
  EXPECT_EQ(rt.con.color(), "gr+/n");
  EXPECT_TRUE(steps.empty());
  EXPECT_EQ(rt.con.saveScreen(), before);
  EXPECT_EQ(rt.con.row(), 3);
  EXPECT_EQ(rt.con.col(), 4);
}

TEST_F(EffectsTest, TurunHidesTheCursorForAPauseAndEndsWithTheFullBlock) {
  rt.con.setPos(7, 9);
  // Starting at shape 1 shows that the end shape 3 is set by TURUN and not restored.
  rt.con.setCursorShape(1);
  rt.vars.assign("X", Value("caller's"));
  rt.call("TURUN");
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].cursorShape(), 0);
  EXPECT_EQ(rt.con.shape(), 3);
  EXPECT_EQ(rt.con.row(), 7);
  EXPECT_EQ(rt.con.col(), 9);
  EXPECT_EQ(rt.var("X"), Value("caller's"));
}

TEST_F(EffectsTest, WorkingVariablesAreTheCallersWhenTheCallerHasThem) {
  // The caller assigns these names first, so the effects' dynamic assignments land in them and
  // their end values can be read after each call.
  for (const char* name : {"HIT", "B", "D", "I", "F", "TUNGGU", "Y", "X"}) rt.vars.assign(name, Value(-1));
  rt.call("BKLYR");
  EXPECT_EQ(number("HIT"), 25);
  EXPECT_EQ(number("B"), 0);
  EXPECT_EQ(number("D"), 80);
  EXPECT_FALSE(rt.vars.exists("A"));  // the routine's own, gone with it
  rt.call("TTPLYR");
  EXPECT_EQ(number("HIT"), 2500);
  EXPECT_EQ(number("I"), 40);
  EXPECT_EQ(number("D"), 39);
  EXPECT_EQ(number("F"), 40);
  rt.call("POROS", {Value("ABCD"), Value(3)});
  // "ABCD" takes two steps, the last from column 41 - 2 = 39. TUNGGU ends one past POROS's count
  // of 149.
  EXPECT_EQ(number("TUNGGU"), 150);
  EXPECT_EQ(number("Y"), 39);
  EXPECT_EQ(number("I"), 2);
  rt.call("POROS1", {Value("ABCD"), Value(3)});
  EXPECT_EQ(number("TUNGGU"), 4000);
  EXPECT_EQ(number("X"), -1);  // the row is a private of its own
  EXPECT_FALSE(rt.vars.exists("TEKS1"));
}

TEST_F(EffectsTest, KeysPressedMeanwhileStayAndTheCancelKeyCancels) {
  // The key falls due 100 ms into the 1,000 ms wipe. Nothing reads it, so afterwards it waits in
  // the type-ahead buffer.
  rig.term.pushKeyAt(100, 'k');
  rt.call("TTPLYR");
  EXPECT_EQ(steps.size(), 40u);
  EXPECT_EQ(rig.clock.nowMs(), 1000);
  EXPECT_EQ(rt.con.typeAheadCount(), 1u);
  EXPECT_EQ(rt.con.inkeyNow(), 'k');

  // The cancel key is acted on during BKLYR's pauses: it ends the program and the error output
  // names the routine.
  rig.term.pushKeyAt(rig.clock.nowMs() + 100, keys::Cancel);
  EXPECT_THROW(rt.call("BKLYR"), ProgramEnd);
  EXPECT_EQ(rt.errorOutput(), "Cancelled at: BKLYR\n");
}

}  // namespace
}  // namespace pos::screen
