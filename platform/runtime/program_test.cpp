/*
 * Checks how start-up messages are wrapped: breaks at blanks, runs of blanks, cut words, kept line
 * breaks and kept indents. It also checks that the small-terminal refusal fits kMessageColumns
 * with its size text whole.
 */
#include "platform/runtime/program.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "platform/console/curses_terminal.h"

namespace pos {
namespace {

TEST(StartMessageTest, LinesWrapAtABlankToTheColumns) {
  struct Case {
    const char* message;
    std::size_t columns;
    const char* wrapped;
  };
  // In "abcdefghij kl" at 4, no blank falls within four characters, so "abcd" and "efgh" are cut.
  // Only then does a blank end "ij".
  const Case cases[] = {
      {"fits as it is", 13, "fits as it is"},
      {"aaa bbb ccc", 7, "aaa bbb\nccc"},
      {"aaa bbb ccc", 8, "aaa bbb\nccc"},
      {"aaa   bbb   ccc  ", 6, "aaa\nbbb\nccc"},
      {"abcdefghij kl", 4, "abcd\nefgh\nij\nkl"},
      {"ab cd\nef gh\n\nij", 2, "ab\ncd\nef\ngh\n\nij"},
      {"  indented text", 11, "  indented\ntext"},
  };
  for (const Case& c : cases) EXPECT_EQ(wrapMessage(c.message, c.columns), c.wrapped) << c.message;
}

// The refusal of a small terminal stays whole on a terminal of 80 columns,
// the numbers included.
TEST(StartMessageTest, TheSmallTerminalRefusalFitsTheColumns) {
  // A size of 1000 x 1000 tests the longest numbers.
  for (const auto& [cols, rows] : {std::pair{80, 24}, std::pair{79, 25}, std::pair{1000, 1000}}) {
    const std::string message = CursesTerminal::tooSmallMessage(cols, rows);
    const std::string wrapped = wrapMessage(message);
    std::istringstream lines(wrapped);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), kMessageColumns) << line;
    EXPECT_NE(wrapped.find("this one has " + std::to_string(cols) + " x " + std::to_string(rows) + "."),
              std::string::npos)
        << wrapped;
  }
}

}  // namespace
}  // namespace pos
