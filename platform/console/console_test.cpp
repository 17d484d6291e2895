/*
 * Tests the Console against a HeadlessTerminal and a VirtualClock, so waits, tones and polls move
 * simulated milliseconds instead of real time. Each case drives public console calls and then
 * checks what reached the terminal (shown screen, tone events, keys left) and where the clock
 * stands. The cases cover the type-ahead and its order against terminal keys, timed waits,
 * scrolling, tone lengths, cancel handling, break polling, boxes, saved screens and the two hooks.
 */
#include "platform/console/console.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/console/headless_terminal.h"
#include "platform/console/keys.h"
#include "platform/core/error.h"

namespace pos {
namespace {

class ConsoleTest : public testing::Test {
 protected:
  // Declared first because the terminal and the console both take it, and members are built in
  // declaration order.
  VirtualClock clock;
  HeadlessTerminal term{clock};
  Console con{term, clock};

  std::string shownRow(int r) { return term.shown().rowText(r); }
};

// --- type-ahead --------------------------------------------------------------

TEST_F(ConsoleTest, KeyboardFillsTheTypeAheadWithItsRules) {
  con.pushKey('x');
  // The length 5 is given because the bytes hold a NUL that a plain literal would stop at; the 'x'
  // pushed before is dropped, and 0xFF comes back as 255, not -1.
  con.keyboard(std::string("a;\0b\xff", 5));  // empties first; ";" is Enter, 0 skipped
  std::vector<int> got;
  while (int k = con.inkeyNow()) got.push_back(k);
  EXPECT_EQ(got, (std::vector<int>{'a', keys::Enter, 'b', 255}));
  EXPECT_EQ(con.lastKey(), 255);
}

TEST_F(ConsoleTest, PushKeyKeepsTheLowByte) {
  // The low byte of -5 is 251, which is what comes back; 256 + 'A' becomes 'A', so three of the
  // four pushes remain.
  con.pushKey(keys::F6);  // -5
  con.pushKey(256 + 'A');
  con.pushKey(256);       // low byte 0: skipped
  con.pushKey(';');
  EXPECT_EQ(con.typeAheadCount(), 3u);
  EXPECT_EQ(con.inkeyNow(), 251);
  EXPECT_EQ(con.inkeyNow(), 'A');
  EXPECT_EQ(con.inkeyNow(), keys::Enter);
}

TEST_F(ConsoleTest, PutBackKeepsTheWholeCodeInFront) {
  con.keyboard("b");
  // Unlike pushKey, F6 comes back whole as -5 and goes ahead of 'b'; putBack(0) leaves nothing to
  // read.
  con.putBack(keys::F6);
  con.putBack(0);
  EXPECT_EQ(con.inkeyNow(), keys::F6);
  EXPECT_EQ(con.inkeyNow(), 'b');
}

TEST_F(ConsoleTest, TypeAheadComesBeforeTheTerminalAndLastKeyKeepsItsValue) {
  // The console's own type-ahead is read before keys still waiting in the terminal.
  term.pushKey('t');
  con.keyboard("k");
  EXPECT_EQ(con.inkeyNow(), 'k');
  EXPECT_EQ(con.inkeyNow(), 't');
  EXPECT_EQ(con.inkeyNow(), 0);
  EXPECT_EQ(con.lastKey(), 't');  // a read that found nothing changes nothing
}

// --- waits on the virtual clock ------------------------------------------------

TEST_F(ConsoleTest, InkeyWaitsUpToItsLimit) {
  // With no key, the full 1.5 s passes on the virtual clock.
  EXPECT_EQ(con.inkey(1.5), 0);
  EXPECT_EQ(clock.nowMs(), 1500);

  term.pushKeyAt(1800, 'a');  // arrives 300 ms into a 5 s wait
  // The wait ends when the key arrives, at 1800 ms, not after 5 s.
  EXPECT_EQ(con.inkey(5), 'a');
  EXPECT_EQ(clock.nowMs(), 1800);

  term.pushKeyAt(9000, 'b');  // too late for a 0.25 s wait
  EXPECT_EQ(con.inkey(0.25), 0);
  // 1800 + 250 = 2050; the late key stays queued for the unlimited wait, which moves the clock on
  // to 9000.
  EXPECT_EQ(clock.nowMs(), 2050);
  EXPECT_EQ(con.inkey(0), 'b');  // 0: no limit
  EXPECT_EQ(clock.nowMs(), 9000);
}

TEST_F(ConsoleTest, AWaitWithoutLimitAndNoKeyLeftFailsInsteadOfHanging) {
  // Nothing is queued and there is no limit, so the headless terminal throws NoMoreKeys rather
  // than waiting forever.
  EXPECT_THROW(con.inkey(0), HeadlessTerminal::NoMoreKeys);
}

TEST_F(ConsoleTest, TheScreenIsShownBeforeAKeyWait) {
  con.say(3, 4, "hello");
  term.pushKey('x');
  con.inkey(0);
  // term.shown() is what the terminal was last given, so finding the text there shows the console
  // presented before waiting.
  EXPECT_EQ(shownRow(3).substr(4, 5), "hello");
}

// --- line output -----------------------------------------------------------------

TEST_F(ConsoleTest, LineOutputScrollsAtTheLastRow) {
  con.setColor("W/B");
  con.clearScreen();
  con.say(0, 0, "top");
  con.setPos(24, 5);
  // qqout writes at row 24 col 5; qout then starts a new line below the last row, scrolling up
  // one, so "end" lands on row 23 and "next" on row 24 from col 0.
  con.qqout("end");
  con.qout("next");
  EXPECT_EQ(con.screen().rowText(23).substr(0, 8), "     end");
  EXPECT_EQ(con.screen().rowText(24).substr(0, 5), "next ");
  // The row scrolled in takes the current colour: white on blue is 0x17.
  EXPECT_EQ(con.screen().at(24, 10).attr, 0x17);
  EXPECT_EQ(con.screen().rowText(0).substr(0, 3), "   ");  // "top" scrolled away
  EXPECT_EQ(con.row(), 24);
  EXPECT_EQ(con.col(), 4);
}

// --- tones -----------------------------------------------------------------------

TEST_F(ConsoleTest, ToneDurationsAndFrequencies) {
  struct Case {
    double hz, ticks;
    int soundedHz, ms;
  };
  // Expected lengths match ticks × 1000 / 18.2 truncated, with a floor of 54 ms (8 → 439.56 → 439;
  // 0 and 0.5 → 54); pitches are truncated, under 37 Hz or negative sound as 0, and above 32767
  // clamp to it.
  const Case cases[] = {
      {261.63, 8, 261, 439}, {523.23, 4, 523, 219}, {392, 2, 392, 109},   {440, 12, 440, 659},
      {880, 16, 880, 879},   {1046.5, 24, 1046, 1318}, {0, 4, 0, 219},   {36.9, 4, 0, 219},
      {37, 0.5, 37, 54},     {40000, 1, 32767, 54}, {-5, 1, 0, 54},     {800, 0, 800, 54},
  };
  int64_t t = 0;
  for (const auto& c : cases) {
    con.tone(c.hz, c.ticks);
    ASSERT_FALSE(term.tones().empty());
    // Each event records its start time, the sum of the earlier lengths, because every tone
    // advances the clock.
    EXPECT_EQ(term.tones().back(), (HeadlessTerminal::ToneEvent{c.soundedHz, c.ms, t})) << c.hz << " Hz " << c.ticks;
    t += c.ms;
    EXPECT_EQ(clock.nowMs(), t);
  }
}

// The terminal sounds at most kMaxToneMs at a time: a longer tone goes to it
// in pieces that follow one another and add up to the whole duration.
TEST_F(ConsoleTest, ALongToneSoundsInPiecesOfTheWholeLength) {
  using Ev = HeadlessTerminal::ToneEvent;
  con.tone(440, 100);  // 5494 ms
  // 100 ticks is 5494 ms: 1999 + 1999 + 1496, each piece starting where the previous one ended.
  EXPECT_EQ(term.tones(), (std::vector<Ev>{{440, 1999, 0}, {440, 1999, 1999}, {440, 1496, 3998}}));
  EXPECT_EQ(clock.nowMs(), 5494);
  con.tone(0, 36.4);  // 2000 ms of silence
  // 2000 ms splits as 1999 then 1; the last piece starts at 5494 + 1999 = 7493, and silence
  // reaches the terminal too, as 0 Hz.
  EXPECT_EQ(term.tones().back(), (Ev{0, 1, 7493}));
  EXPECT_EQ(clock.nowMs(), 7494);
}

TEST_F(ConsoleTest, ATuneNeitherReadsNorDropsKeys) {
  term.pushKeyAt(100, 'k');
  con.keyboard("a");
  con.tone(523.23, 4);
  con.tone(0, 4);
  // The key due at 100 ms is still in the terminal although the tones took 438 ms of clock.
  EXPECT_EQ(term.keysLeft(), 1u);
  EXPECT_EQ(con.typeAheadCount(), 1u);
  EXPECT_EQ(con.inkeyNow(), 'a');
  EXPECT_EQ(con.inkeyNow(), 'k');
}

// --- cancel ------------------------------------------------------------------------

struct Cancelled {};

TEST_F(ConsoleTest, TheCancelKeyCallsTheHandlerWhereverAKeyIsRead) {
  // The handler throws, so every read that meets AltC or the break interrupt ends in Cancelled,
  // whether the wait is unlimited, through readKey or limited.
  con.setCancelHandler([] { throw Cancelled{}; });
  term.pushKey(keys::AltC);
  EXPECT_THROW(con.inkey(0), Cancelled);

  term.pushKey(keys::AltC);
  EXPECT_THROW(con.readKey(-1), Cancelled);

  term.raiseInterrupt(Interrupt::Cancel);  // the break key
  EXPECT_THROW(con.inkey(2), Cancelled);
}

TEST_F(ConsoleTest, WithoutAHandlerCancelEndsTheProgramWithCodeZero) {
  term.pushKey(keys::AltC);
  try {
    con.inkey(0);
    FAIL() << "no end";
  } catch (const ProgramEnd& e) {
    EXPECT_EQ(e.code, 0);
  }
  // A Terminate interrupt ends the program with code 1, even from inkeyNow, which does not wait.
  term.raiseInterrupt(Interrupt::Terminate);
  try {
    con.inkeyNow();
    FAIL() << "no end";
  } catch (const ProgramEnd& e) {
    EXPECT_EQ(e.code, 1);
  }
}

TEST_F(ConsoleTest, AHandlerThatReturnsDropsTheKeyAndTheWaitGoesOn) {
  int calls = 0;
  con.setCancelHandler([&] { ++calls; });
  term.pushKeys({keys::AltC, 'n'});
  // AltC is swallowed once the handler returns, and the unlimited wait goes on to 'n'.
  EXPECT_EQ(con.inkey(0), 'n');
  EXPECT_EQ(calls, 1);
}

TEST_F(ConsoleTest, PollBreakSeesTheCancelKeyAndKeepsOtherKeys) {
  int calls = 0;
  con.setCancelHandler([&] { ++calls; });
  term.pushKeys({'a', keys::F6});
  con.pollBreak();  // the first call polls the terminal
  EXPECT_EQ(term.keysLeft(), 0u);
  // Both keys moved from the terminal into the type-ahead, so looking for the cancel key loses
  // none of them.
  EXPECT_EQ(con.typeAheadCount(), 2u);

  term.pushKey(keys::AltC);
  for (int i = 0; i < 63; ++i) con.pollBreak();
  EXPECT_EQ(calls, 0);  // not polled again yet: too soon
  clock.advance(Console::kBreakPollMs);
  // Once kBreakPollMs has passed, one of the next 64 calls polls the terminal and finds AltC.
  for (int i = 0; i < 64; ++i) con.pollBreak();
  EXPECT_EQ(calls, 1);

  term.raiseInterrupt(Interrupt::Cancel);  // the break flag is seen at once
  con.pollBreak();
  EXPECT_EQ(calls, 2);

  EXPECT_EQ(con.inkeyNow(), 'a');
  EXPECT_EQ(con.inkeyNow(), keys::F6);  // the whole key, not its low byte
}

// --- boxes and images through the console -------------------------------------------

TEST_F(ConsoleTest, BoxesUseTheStandardColourAndMoveTheCursor) {
  con.setColor("/w,n/3");
  con.box(21, 0, 23, 78, std::string("\xD5\xCD\xB8\xB3\xBE\xCD\xD4\xB3 "));
  // 0x70 (black on white) comes from the standard pair "/w"; the pair after the comma is not used
  // for the box.
  EXPECT_EQ(con.screen().at(21, 0), (Cell{0xD5, 0x70}));
  EXPECT_EQ(con.screen().at(23, 78), (Cell{0xBE, 0x70}));
  EXPECT_EQ(con.screen().at(22, 40), (Cell{' ', 0x70}));
  // The cursor ends just inside the top-left corner: row 21 + 1, column 0 + 1.
  EXPECT_EQ(con.row(), 22);
  EXPECT_EQ(con.col(), 1);
  // Coordinates are truncated (2.9 → 2, 3.2 → 3) and frame number 2 picks the double frame, whose
  // corner is 0xC9.
  con.box(2.9, 3.2, 4, 6, 2);
  EXPECT_EQ(con.screen().at(2, 3).ch, 0xC9);
  EXPECT_EQ(con.row(), 3);
  EXPECT_EQ(con.col(), 4);
  EXPECT_EQ(con.color(), "/w,n/3");
}

TEST_F(ConsoleTest, SavedScreensAndRectanglesComeBack) {
  con.say(0, 0, "abc");
  const std::string whole = con.saveScreen();
  const std::string part = con.saveRect(0, 1, 1, 2);
  // 2 rows × 2 columns × 2 bytes per cell (character and colour) = 8.
  ASSERT_EQ(part.size(), 8u);
  con.setColor("W+/R");
  con.clearScreen();
  // A saved rectangle can be restored at another place; row 0 columns 1-2 held "bc".
  con.restoreRect(5, 5, 6, 6, part);
  EXPECT_EQ(con.screen().rowText(5).substr(5, 2), "bc");
  con.restoreScreen(whole);
  EXPECT_EQ(con.saveScreen(), whole);
}

// --- hooks -------------------------------------------------------------------

TEST_F(ConsoleTest, TheWaitHookRunsBeforeEveryWaitAndToneButNotForAKeyAlreadyThere) {
  int calls = 0;
  con.setWaitHook([&] { ++calls; });
  con.keyboard("a");
  con.inkey(1);  // typed ahead: no wait
  EXPECT_EQ(calls, 0);
  con.inkeyNow();  // no wait either
  EXPECT_EQ(calls, 0);
  // The type-ahead is empty now, so this is a real wait and runs the hook.
  con.inkey(0.5);
  EXPECT_EQ(calls, 1);
  con.tone(440, 2);
  EXPECT_EQ(calls, 2);
  term.pushKey('x');
  con.inkey(0);  // no limit
  EXPECT_EQ(calls, 3);
}

TEST_F(ConsoleTest, ThePollHookRunsAtThePaceOfTheRealPolls) {
  int calls = 0;
  con.setPollHook([&] { ++calls; });
  // Only the first call polls while the clock stands still, so the hook runs once in 1000 calls.
  for (int i = 0; i < 1000; ++i) con.pollBreak();
  EXPECT_EQ(calls, 1);  // the clock stood still
  clock.advance(Console::kBreakPollMs);
  for (int i = 0; i < 64; ++i) con.pollBreak();
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace pos
