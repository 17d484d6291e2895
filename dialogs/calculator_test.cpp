#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/calculator.h"
#include "dialogs/dialogs_test_util.h"
#include "platform/console/keys.h"

namespace pos::dialogs {
namespace {

using namespace keys;

struct CalculatorTest : DialogsTest {
  // Runs F_CALC on `keys` and then Esc; the display as it stood when Esc
  // was read, without its leading blanks.
  std::string run(const std::vector<int>& keys) {
    for (int k : keys) rig.term.pushKey(k);
    rig.term.pushKey(Esc);
    EXPECT_EQ(F_CALC(rt, 7, 45, "W+/N", "N/W", "W/N"), true);
    EXPECT_EQ(rig.term.keysLeft(), 0u);
    const std::string d = display();
    return d.substr(d.find_first_not_of(' '));
  }
  std::string display() const { return cells(seen, 1, 2, 22); }
  static std::vector<int> text(std::string_view s) { return std::vector<int>(s.begin(), s.end()); }
};

TEST_F(CalculatorTest, KeySequencesShowTheirResult) {
  struct Case {
    std::vector<int> keys;
    std::string shown;
    int cursorCol;  // 19 the units place, 22 the last decimal place
    int bells;
  };
  const std::vector<Case> cases = {
      {{}, "0,00", 19, 0},
      // Strictly left to right.
      {text("7*6\r"), "42,00", 19, 0},
      {text("1+2*3\r"), "9,00", 19, 0},
      {text("10/3\r"), "3,33", 22, 0},
      {text("6/3\r"), "2,00", 19, 0},
      {text("3-5\r"), "-2,00", 19, 0},
      // Decimals: a product carries the sum of both counts.
      {text("1.25*1.25\r"), "1,56", 22, 0},
      {text("-1234.5"), "-1.234,50", 22, 0},
      // Division by 0 keeps the accumulator; the 0 itself rings.
      {text("7/0\r"), "7,00", 19, 1},
      // A zero entry rings and stays 0; no value below 0,1 with a zero after the point.
      {text("0"), "0,00", 19, 1},
      {text("0.0"), "0,00", 19, 2},
      {text(".5"), "0,50", 22, 0},
      // Fourteen keys for the integer part, a minus sign counting as one.
      {text("12345678901234"), "12.345.678.901.234,00", 19, 0},
      {text("123456789012345"), "12.345.678.901.234,00", 19, 1},
      {text("-12345678901234"), "-1.234.567.890.123,00", 19, 1},
      {text("1.\b2345678901234" "5"), "12.345.678.901.234,00", 19, 1},
      // Two decimals at most.
      {text("1.234"), "1,23", 22, 1},
      // The minus sign before the first digit.
      {text("-"), "0,00", 19, 0},
      {text("-5"), "-5,00", 19, 0},
      {text("--5"), "0,00", 19, 1},
      // C clears everything.
      {text("5+3\rC-5"), "-5,00", 19, 0},
      {text("5+3\rC.5"), "0,50", 22, 0},
      // "," and "." both enter the point, once.
      {text("1,5"), "1,50", 22, 0},
      {text("1.5,"), "1,50", 22, 1},
      {text("1,5."), "1,50", 22, 1},
      // Erasing.
      {text("123\b"), "12,00", 19, 0},
      {text("1.5\b\b"), "1,00", 19, 0},
      {text("5\b\b"), "0,00", 19, 0},
      // A lone minus sign erased leaves "0": the digit after it is positive.
      {text("-\b5"), "5,00", 19, 0},
      {text("2+3\r\b"), "5,00", 19, 1},
      // Results: Enter twice changes nothing, an operator twice applies
      // itself to the result, a digit after a result starts anew.
      {text("2+3\r\r"), "5,00", 19, 0},
      {text("5++"), "10,00", 19, 0},
      {text("2+3\r4*2\r"), "8,00", 19, 0},
      {text("2+3*4"), "4,00", 19, 0},
      // A zero result counts as an empty accumulator.
      {text("5-5\r-3\r"), "0,00", 19, 0},
      {text("2-2*5\r"), "25,00", 19, 0},
      {text("+5\r"), "10,00", 19, 0},
      // The point while a result shows: the display stays, the next digit
      // starts without it.
      {text("5+3\r."), "8,00", 22, 0},
      {text("5+3\r.5"), "5,00", 19, 0},
      // Too large for the display.
      {text("99999999999999*10\r"), "******************,**", 19, 0},
      // Far too large: the calculation goes on with it, and C starts anew.
      {text("99999999999999*99999999999999\r*"), "******************,**", 19, 0},
      {text("99999999999999*99999999999999\r*/99999999999999\r"), "******************,**", 19, 0},
      {text("99999999999999*99999999999999\r*C7"), "7,00", 19, 0},
      // Keys without a meaning.
      {text("5="), "5,00", 19, 1},
      {{'5', Up, Left, Right, Down, F1, AltF1, 'x'}, "5,00", 19, 7},
  };
  for (const Case& c : cases) {
    const int before = bells();
    EXPECT_EQ(run(c.keys), c.shown) << ::testing::PrintToString(c.keys);
    EXPECT_EQ(seen.cursorRow(), 1);
    EXPECT_EQ(seen.cursorCol(), c.cursorCol) << ::testing::PrintToString(c.keys);
    EXPECT_EQ(bells() - before, c.bells) << ::testing::PrintToString(c.keys);
  }
}

TEST_F(CalculatorTest, DigitsSoundTheirTones) {
  run(text("1234567890"));
  const std::vector<std::pair<int, int>> want = {{146, 54}, {164, 54}, {174, 54}, {196, 54}, {220, 54},
                                                 {246, 54}, {261, 54}, {293, 54}, {329, 54}, {130, 54}};
  EXPECT_EQ(tones(), want);
}

TEST_F(CalculatorTest, DrawsOverTheTopLeftCornerAndPutsTheScreenBack) {
  rt.con.setColor("W+/B");
  rt.con.setCursorShape(2);
  const std::string before = rt.con.saveScreen();
  const Screen host = rt.con.screen();
  rig.term.pushKey('5');
  run({});
  // While it is open the window covers rows 0 to 16, columns 0 to 24 only,
  // whatever row and column it was called with (7 and 45).
  for (int r = 0; r < Screen::kRows; ++r) {
    const int from = r <= 16 ? 25 : 0;
    EXPECT_EQ(cells(seen, r, from, 79), cells(host, r, from, 79)) << "row " << r;
  }
  // The box of frame 4 in yellow on black, the line under the display in
  // the caller's colour, the keypad in colour 3, the display in colour 2.
  EXPECT_EQ(cells(seen, 0, 0, 25), "\xD5" + std::string(23, '\xCD') + "\xB8.");
  EXPECT_EQ(cells(seen, 16, 0, 25), "\xD4" + std::string(23, '\xCD') + "\xBE.");
  EXPECT_EQ(cells(seen, 17, 0, 0), ".");
  EXPECT_EQ(seen.at(0, 0).attr, 0x0E);
  EXPECT_EQ(cells(seen, 3, 0, 24), "\xB3" + std::string(22, '\xC4') + " \xB3");
  EXPECT_EQ(seen.at(3, 5).attr, 0x1F);
  // The keypad's rows of cell edges, the split cells' among them (its
  // faces are read back in a real terminal); each row inside the box's sides.
  const std::string top = "\xDA\xC4\xC4\xC4\xBF", bottom = "\xC0\xC4\xC4\xC4\xD9";
  const std::string splitTop = "\xDA\xC4\xC2\xC4\xBF", splitBottom = "\xC0\xC4\xC1\xC4\xD9";
  EXPECT_EQ(cells(seen, 4, 0, 24), "\xB3 " + top + top + top + " " + top + " \xB3");
  EXPECT_EQ(cells(seen, 6, 0, 24), "\xB3 " + bottom + bottom + bottom + " " + bottom + " \xB3");
  for (int r : {7, 10, 13}) EXPECT_EQ(cells(seen, r, 2, 22), top + top + top + " " + splitTop);
  for (int r : {9, 12, 15}) EXPECT_EQ(cells(seen, r, 2, 22), bottom + bottom + bottom + " " + splitBottom);
  EXPECT_EQ(cells(seen, 14, 2, 22), "\xB3 0 \xB3\xB3 . \xB3\xB3\x11\xD9 \xB3 \xB3" "C\xB3\x1B\xB3");
  for (int r = 4; r <= 15; ++r) EXPECT_EQ(seen.at(r, 2).attr, 0x07);
  EXPECT_EQ(display(), std::string(17, ' ') + "5,00");
  EXPECT_EQ(cells(seen, 2, 2, 22), std::string(21, ' '));
  EXPECT_EQ(seen.at(1, 2).attr, 0x70);
  EXPECT_EQ(seen.at(2, 22).attr, 0x70);
  EXPECT_EQ(seen.cursorShape(), 1);
  // Afterwards: the screen, the colour and the window stack as before; the
  // cursor a full block.
  EXPECT_EQ(rt.con.saveScreen(), before);
  EXPECT_EQ(rt.con.color(), "W+/B");
  EXPECT_EQ(rt.con.shape(), 3);
  EXPECT_EQ(rt.var("NO_LYR"), Value(0));
}

TEST_F(CalculatorTest, AfterAnArrowKeyTheDisplayKeepsWhatTheDrawingWrote) {
  rig.term.pushKey(Up);
  rt.con.inkey(0);
  EXPECT_EQ(run({}), "0.00");
  EXPECT_EQ(run({'5'}), "5,00");
}

TEST_F(CalculatorTest, AltF1RunsItWithItsBindingClearedAndBindsItAgain) {
  rt.setKey(AltF1, "P_CALC");
  rt.con.setColor("BG/B");
  bool boundInside = true;
  rig.con.setWaitHook([&] {
    seen = rt.con.screen();
    boundInside = rt.hotKeys.bound(AltF1);
  });
  type("7*6\r");
  rig.term.pushKey(Esc);
  EXPECT_TRUE(rt.runHotKey(AltF1));
  EXPECT_EQ(display(), std::string(16, ' ') + "42,00");
  EXPECT_FALSE(boundInside);
  EXPECT_TRUE(rt.hotKeys.bound(AltF1));
  EXPECT_EQ(rt.con.shape(), 3);
  EXPECT_EQ(rt.con.color(), "BG/B");
  EXPECT_EQ(rt.con.lastKey(), Esc);
}

}  // namespace
}  // namespace pos::dialogs
