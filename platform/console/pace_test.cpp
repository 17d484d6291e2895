/*
 * Checks Console::pace on a virtual clock: how long a busy count waits, and what it does with the
 * screen and with keys typed during the wait.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/console/headless_terminal.h"
#include "platform/console/keys.h"
#include "platform/core/error.h"

namespace pos {
namespace {

TEST(ConsolePace, ABusyCountLastsTheSameOnEveryMachineAndNeverTooShortToSee) {
  struct Case {
    int64_t passes;
    int64_t ms;
  };
  // Expected values are the count divided by 100 and cut down, with at least 20 ms for any
  // positive count and 0 for zero or negative: 3999 gives 39, 149 gives 20.
  for (const Case& c : std::vector<Case>{
           {0, 0}, {-3, 0}, {1, 20}, {25, 20}, {149, 20}, {2000, 20}, {2500, 25}, {3999, 39}, {40000, 400}}) {
    VirtualClock clock;
    HeadlessTerminal term(clock);
    Console con(term, clock);
    con.pace(c.passes);
    EXPECT_EQ(clock.nowMs(), c.ms) << c.passes;
    EXPECT_EQ(Console::paceMs(c.passes), c.ms) << c.passes;
  }
}

TEST(ConsolePace, ShowsTheScreenFirstAndKeepsKeysTypedMeanwhile) {
  VirtualClock clock;
  HeadlessTerminal term(clock);
  Console con(term, clock);
  std::vector<std::string> shownAtWait;
  // The hook records what the terminal shows when the console waits, so "step" shows say() was
  // presented before the pause; the 'a' arriving at 10 ms is kept as type-ahead, not as the last
  // key.
  con.setWaitHook([&] { shownAtWait.push_back(term.shown().rowText(0).substr(0, 4)); });
  con.say(0, 0, "step");
  term.pushKeyAt(10, 'a');
  con.pace(2500);
  EXPECT_EQ(shownAtWait, std::vector<std::string>{"step"});
  EXPECT_EQ(con.typeAheadCount(), 1u);
  EXPECT_EQ(con.lastKey(), 0);
  // The cancel key typed during a pause cancels.
  term.pushKeyAt(clock.nowMs() + 5, keys::Cancel);
  EXPECT_THROW(con.pace(2500), ProgramEnd);
}

}  // namespace
}  // namespace pos
