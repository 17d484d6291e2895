/*
 * Checks the curses terminal's pure helpers: the Linux console bell bytes and which TERM values
 * count as that console.
 */
#include "platform/console/curses_terminal.h"

#include <gtest/gtest.h>

namespace pos {
namespace {

TEST(CursesTerminalTest, TheLinuxConsoleBellSoundsAtThePitchAndLengthThenDefaults) {
  // Pitch via ESC[10;hz], length via ESC[11;ms], the bell, then both sequences again with no
  // value.
  EXPECT_EQ(CursesTerminal::pitchedBell(261, 439), "\x1b[10;261]\x1b[11;439]\a\x1b[10]\x1b[11]");
  EXPECT_EQ(CursesTerminal::pitchedBell(32767, 1999), "\x1b[10;32767]\x1b[11;1999]\a\x1b[10]\x1b[11]");
  struct Case {
    const char* term;
    bool pitch;
  };
  // Only a "linux" prefix counts; an empty TERM does not.
  for (const Case& c : {Case{"linux", true}, Case{"linux-16color", true}, Case{"xterm-256color", false},
                        Case{"tmux-256color", false}, Case{"dumb", false}, Case{"", false}})
    EXPECT_EQ(CursesTerminal::bellHasPitch(c.term), c.pitch) << c.term;
}

}  // namespace
}  // namespace pos
