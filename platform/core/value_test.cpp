/*
 * Pins down the text that PrintTo gives for each type of value, as PrintToString reports it in a
 * failed comparison.
 */
#include "platform/core/value.h"

#include <gtest/gtest.h>

namespace pos {
namespace {

// What a failed comparison of values shows.
TEST(ValuePrinter, ShowsTypeAndValueAsTheUserReadsThem) {
  Value self = Value::array({Value(1)});
  // Pushing the Value copies the shared reference, so the array becomes its own element and
  // printing must stop at the depth limit, after five levels of braces.
  self.arr()->push_back(self);  // an array that holds itself
  const struct {
    Value v;
    const char* shown;
  } cases[] = {
      {Value(), "nil"},
      {Value(true), "logical .T."},
      {Value(false), "logical .F."},
      {Value(42), "number 42"},
      {Value(12.5, 2), "number 12.50"},
      {Value(-0.25, 2), "number -0.25"},
      {Value(1.25, 1), "number 1.2 (exactly 1.25)"},
      {Value("ABC  "), "text \"ABC  \""},
      {Value(""), "text \"\""},
      {Value(std::string("a\"b\\c\x01\xB3", 7)), "text \"a\\\"b\\\\c\\x01\\xB3\""},
      {Value(dateFromYmd(2025, 3, 9)), "date 2025-03-09"},
      {Value(Date{}), "date (empty)"},
      {Value::array(), "array {}"},
      {Value::array({Value(1), Value("X"), Value::array({Value(false)})}),
       "array {number 1, text \"X\", array {logical .F.}}"},
      {self, "array {number 1, array {number 1, array {number 1, array {number 1, array "
             "{...}}}}}"},
      {Value::block([](Args&) { return Value(); }), "block"},
  };
  // Each case compares the whole string, so any change to the printed form, blanks included, shows
  // up here.
  for (const auto& c : cases) EXPECT_EQ(::testing::PrintToString(c.v), c.shown);
  self.arr()->clear();  // the cycle would keep the array alive
}

}  // namespace
}  // namespace pos
