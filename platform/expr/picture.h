// Pictures: how a value shows in a column or an entry field, and what may
// be typed at each position of an entry field.
//
// A picture is an optional function part, "@" and function letters up to
// the first blank (or the end), then a template. Functions: "!" capitals,
// "E" exchanges "," and "." in a number (and writes a date day first), "Z"
// blanks a zero, "B" left-aligns a number, "R" inserts a text template's
// other characters between the text's own.
//
// Number templates: every "9" or "#" is a digit position; the first "."
// marks the decimal point; the number is rounded to as many decimals as
// there are digit positions after it, halves away from zero, and written
// right-aligned in the digit positions with blanks on the left; a minus sign
// takes the position just before the first digit. A "," shows as "," when a
// digit stands before it and otherwise repeats the character before it (a
// blank at the start, "*" among asterisks). Any other character is copied.
// A number that needs more positions than the template has (its sign
// included) fills every digit position with "*".
//
// Text templates: "!" is a character of the text in capitals, "A", "N",
// "X", "9", "#", "L" and "Y" a character of the text as it is; any other
// character is copied and takes the place of a character of the text, or,
// with "@R", is put in between. The result is as long as the template.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/value.h"

namespace pos::expr {

// TRANSFORM(): a value through a picture. A number without digit positions
// is written as STR() writes it; a text without a template is the text
// itself; a date is written in `dateFormat` ("@E": day first, keeping the
// format's length of year); a logical is "T" or "F" ("Y" or "N" when the
// template starts with "Y").
std::string transform(const Value& v, std::string_view picture,
                      std::string_view dateFormat = kDefaultDateFormat);

// What may be typed at each position of an entry field that shows a value
// through a picture; the form entry builds on it.
//
// Positions are those of the text the field shows (transform() of the value
// through the same picture): a text's template, or as many positions as the
// text has when the picture has none; a number's template, or the positions
// STR() gives it; a date's positions in the date format in force (each d, m
// or y a digit position, every other character a literal); a logical one
// position.
//
// An edit position takes a typed character:
//   "!"          any character, in capitals
//   "X"          any character
//   "9"          a digit (in a number field also a blank or a sign, "+"/"-")
//   "#"          a digit, a blank or a sign
//   "A"          a letter
//   "N"          a letter or a digit
//   "L"          T, F, Y or N, either case, in capitals
//   "Y"          Y or N, either case, in capitals
// With "@!" every edit position writes letters in capitals. In a number
// field only "9" and "#" are edit positions ("." and "," among the
// literals); in a logical field without a template the one position is "L".
// Every other position is a literal: shown, passed over by the cursor, and
// never typed into.
class EditMask {
 public:
  EditMask(const Value& value, std::string_view picture,
           std::string_view dateFormat = kDefaultDateFormat);

  size_t size() const { return slots_.size(); }
  // An edit position; false for a literal and beyond the end.
  bool editable(size_t pos) const;
  // What `typed` becomes at `pos`: the character, in capitals where the
  // picture asks; 0 when the position refuses it (always at a literal).
  char accept(size_t pos, char typed) const;
  // True when the literals stand in the value itself (a text without "@R":
  // a literal takes the place of a character of the text); false when they
  // are only shown (a text with "@R", a number, a date).
  bool literalsInValue() const { return literalsInValue_; }
  // The picture's character at `pos`: the template's for a text or a number
  // (before "@E" exchanges anything), the date format's for a date (day
  // first under "@E"); a blank where there is no template and beyond the
  // end.
  char templateChar(size_t pos) const { return pos < template_.size() ? template_[pos] : ' '; }
  // A number's decimal point (the template's first "."); npos when it has
  // none, and for every other value.
  size_t point() const { return point_; }
  // "@E": a number shows "," and "." exchanged.
  bool exchanges() const { return exchanges_; }

  enum class Slot : uint8_t { Literal, Any, Upper, Digit, Numeric, Letter, Alnum, Logical, YesNo };

 private:
  std::vector<Slot> slots_;
  std::string template_;
  size_t point_ = std::string::npos;
  bool capitals_ = false;
  bool literalsInValue_ = false;
  bool exchanges_ = false;
};

}  // namespace pos::expr
