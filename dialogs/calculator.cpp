/*
 * Runs the Alt+F1 calculator on screen, leaving the arithmetic to CalcEngine. fCalc opens a
 * window, draws the box, keypad and display, then loops until Esc. Each pass redraws the display
 * through kCalcPicture, places the cursor and hands the key read to the engine. Speaker turns the
 * engine's sounds into tones and BELL. pCalc clears the Alt+F1 binding while the calculator runs
 * and binds it again afterwards.
 */
#include "dialogs/calculator.h"

#include <array>
#include <string>

#include "dialogs/calc_engine.h"
#include "platform/console/keys.h"
#include "platform/expr/picture.h"
#include "screen/boxes.h"
#include "screen/window.h"

namespace pos::dialogs {

namespace {

// The keypad, code page 437, rows 4 to 15 from column 2: each key a cell of
// three rows by five columns; the right column holds Esc and the split
// cells "*" "/", "-" "+" and "C" Backspace; the bottom row 0, ".", Enter.
constexpr int kKeypadTop = 4, kKeypadLeft = 2;
constexpr std::array<std::string_view, 12> kKeypad = {
    "\xDA\xC4\xC4\xC4\xBF\xDA\xC4\xC4\xC4\xBF\xDA\xC4\xC4\xC4\xBF \xDA\xC4\xC4\xC4\xBF",
    "\xB3 7 \xB3\xB3 8 \xB3\xB3 9 \xB3 \xB3"
    "Esc\xB3",
    "\xC0\xC4\xC4\xC4\xD9\xC0\xC4\xC4\xC4\xD9\xC0\xC4\xC4\xC4\xD9 \xC0\xC4\xC4\xC4\xD9",
    "\xDA\xC4\xC4\xC4\xBF\xDA\xC4\xC4\xC4\xBF\xDA\xC4\xC4\xC4\xBF \xDA\xC4\xC2\xC4\xBF",
    "\xB3 4 \xB3\xB3 5 \xB3\xB3 6 \xB3 \xB3*\xB3/\xB3",
    "\xC0\xC4\xC4\xC4\xD9\xC0\xC4\xC4\xC4\xD9\xC0\xC4\xC4\xC4\xD9 \xC0\xC4\xC1\xC4\xD9",
    "\xDA\xC4\xC4\xC4\xBF\xDA\xC4\xC4\xC4\xBF\xDA\xC4\xC4\xC4\xBF \xDA\xC4\xC2\xC4\xBF",
    "\xB3 1 \xB3\xB3 2 \xB3\xB3 3 \xB3 \xB3-\xB3+\xB3",
    "\xC0\xC4\xC4\xC4\xD9\xC0\xC4\xC4\xC4\xD9\xC0\xC4\xC4\xC4\xD9 \xC0\xC4\xC1\xC4\xD9",
    "\xDA\xC4\xC4\xC4\xBF\xDA\xC4\xC4\xC4\xBF\xDA\xC4\xC4\xC4\xBF \xDA\xC4\xC2\xC4\xBF",
    "\xB3 0 \xB3\xB3 . \xB3\xB3\x11\xD9 \xB3 \xB3"
    "C\xB3\x1B\xB3",
    "\xC0\xC4\xC4\xC4\xD9\xC0\xC4\xC4\xC4\xD9\xC0\xC4\xC4\xC4\xD9 \xC0\xC4\xC1\xC4\xD9",
};

// The tones of the digit keys 0 to 9, in hertz, one tick each.
constexpr std::array<double, 10> kDigitHz = {130.8, 146.8, 164.8, 174.6, 196.0,
                                             220.8, 246.9, 261.7, 293.7, 329.6};

// The display's row and the columns of its first place, its units place
// and its last decimal place.
constexpr int kDisplayRow = 1, kDisplayLeft = 2, kUnitsCol = 19, kLastDecimalCol = 22;

class Speaker : public CalcEngine::Sounds {
 public:
  explicit Speaker(Runtime& rt) : rt_(rt) {}
  // The engine only passes digits 0 to 9, so d always indexes kDigitHz within its ten entries;
  // each tone lasts one tick.
  void digit(int d) override { rt_.con.tone(kDigitHz[static_cast<size_t>(d)], 1); }
  void bell() override { screen::BELL(rt_); }

 private:
  Runtime& rt_;
};

void drawCalculator(Runtime& rt, std::string_view keypadColour, std::string_view displayColour) {
  screen::T_BOX(rt, 0, 0, 16, 24, 4, " ");
  rt.con.say(3, 1, std::string(22, '\xC4'));
  rt.con.setColor(keypadColour);
  for (size_t i = 0; i < kKeypad.size(); ++i)
    rt.con.say(kKeypadTop + static_cast<int>(i), kKeypadLeft, kKeypad[i]);
  rt.con.setColor(displayColour);
  // Seventeen blanks plus "0.00" fill the picture's 21 places. This drawn text keeps its point
  // until the first redraw writes the picture's own form, "0,00".
  rt.con.say(kDisplayRow, kDisplayLeft, std::string(17, ' ') + "0.00");
  rt.con.say(kDisplayRow + 1, kDisplayLeft, std::string(21, ' '));
}

bool isArrow(int key) {
  return key == keys::Up || key == keys::Left || key == keys::Right || key == keys::Down;
}

}  // namespace

bool body::fCalc(Runtime& rt, double row, double col, std::string_view colour1,
                 std::string_view colour2, std::string_view colour3) {
  (void)colour1;
  const std::string kept = rt.con.color();
  // Only positive values are clamped: pCalc's 7 and 45 both become 0, so the window covers rows 0
  // to 16 and columns 0 to 24.
  if (row > 0) row = 0;
  if (col > 0) col = 0;
  screen::WOPEN(rt, row, col, row + 16, col + 24);
  drawCalculator(rt, colour3, colour2);
  rt.con.setCursorShape(1);
  Speaker speaker(rt);
  CalcEngine calc(speaker);
  for (;;) {
    // On the first pass lastKey is the key read before F_CALC. An arrow there leaves the drawn
    // "0.00" showing, and later arrow keys leave the display as it stood.
    if (!isArrow(rt.con.lastKey()))
      rt.con.say(kDisplayRow, kDisplayLeft, expr::transform(Value(calc.shown()), kCalcPicture));
    rt.con.setPos(kDisplayRow, calc.hasPoint() ? kLastDecimalCol : kUnitsCol);
    // An empty read is passed on as key 0.
    const int key = rt.con.readKey(-1).value_or(0);
    if (key == keys::Esc) break;
    calc.press(key);
  }
  rt.con.setColor(kept);
  screen::WCLOSE(rt);
  rt.con.setCursorShape(3);
  return true;
}

void body::pCalc(Runtime& rt) {
  rt.setKey(keys::AltF1, "");
  rt.con.setCursorShape(0);
  F_CALC(rt, 7, 45, "W+/N", "N/W", "W/N");
  rt.setKey(keys::AltF1, P_CALC);
}

}  // namespace pos::dialogs
