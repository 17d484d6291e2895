// The calculator's working: what each key does to the entry and the
// accumulator, apart from the screen (calculator.h draws it).
//
// Contract:
//  - Strictly left to right, no precedence: an operator is applied when the
//    next operator or Enter comes.
//  - The entry is a text: "0" followed by the characters typed (5 on a
//    fresh entry gives "05"), with a leading "-" for a minus sign typed
//    before the first digit; after an operator or Enter, the result written
//    as text. What the display shows is the value of that text (expr::val).
//  - Up to 14 keys for the integer part, a leading minus sign counting as
//    one, and 2 decimals; a digit that leaves the entry worth 0 resets it to
//    "0" with the bell (so 0, and 0.0, cannot be typed).
//  - An accumulator of 0 counts as empty: the next operator or Enter first
//    loads the entry into it, and then applies the pending operator. A
//    result of 0 therefore counts as empty too (5 - 5 Enter - 3 Enter gives
//    0; + 5 Enter gives 10).
//  - A sum or difference carries the larger count of decimals of its two
//    operands, a product the sum of both, a quotient two. Division by 0
//    leaves the accumulator as it was.
//  - The point typed while a result shows is appended to the result's text
//    when it has none: the display does not change and the next digit
//    starts a new entry without it.
//  - Keys that do not fit ring the bell and change nothing. Esc is not the
//    engine's: the caller closes the calculator on it.
#pragma once

#include <string>

#include "platform/core/value.h"

namespace pos::dialogs {

class CalcEngine {
 public:
  // What the engine sounds; the caller plays it.
  class Sounds {
   public:
    virtual ~Sounds() = default;
    // The tone of a digit key, before the digit is taken.
    virtual void digit(int d) = 0;
    // A key that does not fit.
    virtual void bell() = 0;
  };

  explicit CalcEngine(Sounds& sounds) : sounds_(sounds) {}

  // Handles one key code (anything but Esc).
  void press(int key);

  // The entry as text, and its value: what the display shows.
  const std::string& entry() const { return entry_; }
  Number shown() const;
  // The entry holds a decimal point (the cursor then stands on the last
  // decimal place, else on the units place).
  bool hasPoint() const { return entry_.find('.') != std::string::npos; }

 private:
  void operate(int key);
  void digit(int d);
  void erase();
  void clear();

  Sounds& sounds_;
  std::string entry_ = "0";
  int keys_ = 0;         // keys of the entry: digits and a minus sign
  Number acc_;           // the accumulator; 0 counts as empty
  char pending_ = 0;     // the operator waiting for its second operand
  bool first_ = true;    // no digit typed since the start or C
  bool result_ = false;  // a result shows: the next digit starts a new entry
};

}  // namespace pos::dialogs
