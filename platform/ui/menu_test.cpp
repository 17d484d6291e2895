/*
 * Drives LightBarMenu through the test rig: each case queues keys on the fake terminal, lays items
 * from row 3, column 10 down, runs the menu and then reads the screen attributes to find the item
 * shown in the enhanced colour. The fixture sets the colour string once so standard and enhanced
 * map to the two attributes checked. Further tests cover hot keys firing mid-menu, the restore of
 * cursor shape and position, and a run taking its items.
 */
#include "platform/ui/menu.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/console/keys.h"
#include "platform/testing/rig.h"

namespace pos {
namespace {

constexpr uint8_t kStandard = 0x07;  // "W/N"
constexpr uint8_t kEnhanced = 0x70;  // "N/W"

struct MenuTest : ::testing::Test {
  testing::Rig rig;
  Runtime& rt = *rig.rt;
  std::vector<std::string> texts;

  // The first colour of the string is the standard one and the second the enhanced one, giving
  // kStandard and kEnhanced.
  MenuTest() { rt.con.setColor("W/N,N/W"); }

  // A menu of `items` from row 3, column 10 down.
  int run(std::vector<std::string> items, const Value& start, const std::vector<int>& keys) {
    texts = std::move(items);
    ui::LightBarMenu m(rt);
    for (size_t i = 0; i < texts.size(); ++i) m.add(3 + static_cast<int>(i), 10, texts[i]);
    for (int k : keys) rig.term.pushKey(k);
    return m.run(start);
  }
  // Items start at row 3, so item n sits on row 2 + n at column 10.
  uint8_t attrOf(int item) const { return rt.con.screen().at(2 + item, 10).attr; }
  // The item shown as the bar (0 when none).
  int bar() const {
    // Every item must carry one of the two attributes and at most one the enhanced; anything else
    // fails the test while a result is still returned.
    int found = 0;
    for (size_t i = 1; i <= texts.size(); ++i) {
      const uint8_t a = attrOf(static_cast<int>(i));
      EXPECT_TRUE(a == kStandard || a == kEnhanced);
      if (a == kEnhanced) {
        EXPECT_EQ(found, 0) << "two bars";
        found = static_cast<int>(i);
      }
    }
    return found;
  }
};

// A leading blank, a trailing blank and a lower-case first letter after two blanks exercise the
// first-letter matching.
const std::vector<std::string> kThree{" Alpha", "Beta ", "  gamma"};

struct Case {
  const char* what;
  Value start;
  std::vector<int> keys;
  int chosen;
  int barAfter;
};

TEST_F(MenuTest, KeysAndStartValues) {
  using namespace keys;
  const Case cases[] = {
      {"nil starts on the first", Value(), {Enter}, 1, 1},
      {"0 starts on the first", Value(0), {Enter}, 1, 1},
      {"a text starts on the first", Value("2"), {Enter}, 1, 1},
      {"a fraction is cut", Value(2.9, 1), {Enter}, 2, 2},
      {"above the count: the last", Value(7), {Enter}, 3, 3},
      {"Down stops at the last", Value(2), {Down, Down, Down, Enter}, 3, 3},
      {"Up stops at the first", Value(2), {Up, Up, Up, Enter}, 1, 1},
      {"Right is next, Left previous", Value(1), {Right, Right, Left, Enter}, 2, 2},
      {"Home", Value(3), {Home, Enter}, 1, 1},
      {"End", Value(1), {End, Enter}, 3, 3},
      {"PgUp chooses", Value(2), {PgUp}, 2, 2},
      {"PgDn chooses", Value(3), {PgDn}, 3, 3},
      {"Esc gives 0, the bar stays", Value(2), {Down, Esc}, 0, 3},
      {"a first letter chooses at once", Value(1), {'b'}, 2, 2},
      {"in either case", Value(1), {'B'}, 2, 2},
      {"after leading blanks", Value(1), {'G'}, 3, 3},
      {"lower case item, upper key", Value(3), {'a'}, 1, 1},
      {"unmatched keys are ignored", Value(2), {'z', ' ', F6, Del, Enter}, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared so the attributes left by the previous case cannot be read as this case's bar.
    rt.con.clearScreen();
    EXPECT_EQ(run(kThree, c.start, c.keys), c.chosen);
    EXPECT_EQ(bar(), c.barAfter);
    // The last key equals the last queued key, showing that every queued key was read and none is
    // left for the next case.
    EXPECT_EQ(rt.con.lastKey(), c.keys.back());
  }
}

TEST_F(MenuTest, StartAboveTheCountOfTwoAndTheFirstMatchingLetter) {
  // Start 3 among two items clamps to the last, so Enter returns 2.
  EXPECT_EQ(run({" No   ", " Yes  "}, Value(3), {keys::Enter}), 2);
  EXPECT_EQ(run({" No   ", " Yes  "}, Value(2), {'n'}), 1);
  EXPECT_EQ(run({" No   ", " Yes  "}, Value(1), {'Y'}), 2);
  // Both "Save" and "save as" match 's'; the first, item 1, wins even though the bar starts on
  // item 3.
  EXPECT_EQ(run({"Save", "save as", "Quit"}, Value(3), {'s'}), 1);
}

TEST_F(MenuTest, ItemsShowInTheStandardColourAtOnceAndTheBarInTheEnhanced) {
  ui::LightBarMenu m(rt);
  m.add(3, 10, " No   ");
  EXPECT_EQ(rig.row(3).substr(10, 6), " No   ");
  EXPECT_EQ(attrOf(1), kStandard);
  // The six-character text written from column 10 leaves the cursor at 16.
  EXPECT_EQ(rt.con.col(), 16);  // the cursor after the text

  // While the menu waits: the bar, the others standard, the cursor hidden.
  m.add(4, 10, " Yes  ");
  texts = {" No   ", " Yes  "};
  int seenBar = -1, seenShape = -1;
  // The F6 action runs while the menu waits, sampling the bar and the cursor shape in the middle
  // of the run.
  rt.hotKeys.set(keys::F6, [&](const HotKeyCall&) {
    seenBar = bar();
    seenShape = rt.con.shape();
  });
  // A non-zero shape and a cursor away from row 23 show that run() restores the one and moves the
  // other.
  rt.con.setCursorShape(2);
  rt.con.setPos(5, 5);
  rig.term.pushKeys({keys::F6, keys::Enter});
  EXPECT_EQ(m.run(Value(2)), 2);
  EXPECT_EQ(seenBar, 2);
  EXPECT_EQ(seenShape, 0);
  // At the end: the shape put back, the cursor at row 23, column 0.
  EXPECT_EQ(rt.con.shape(), 2);
  EXPECT_EQ(rt.con.row(), 23);
  EXPECT_EQ(rt.con.col(), 0);
}

TEST_F(MenuTest, AHotKeyRunsWithTheThreeValuesAndTheMenuGoesOn) {
  std::vector<HotKeyCall> calls;
  rt.hotKeys.set(keys::AltF2, [&](const HotKeyCall& c) {
    calls.push_back(c);
    // Because runModal draws before every read, this overwrite is undone before the next key is
    // taken.
    rt.con.say(3, 10, "XXXXXX");  // the action draws over the menu
  });
  rt.define("ASK", [&](Runtime&, Args&) {
    // Running the menu inside a defined routine makes each hot-key call report that routine by
    // name.
    return Value(run({" No   ", " Yes  "}, Value(1), {keys::AltF2, keys::Down, keys::AltF2, keys::Enter}));
  });
  EXPECT_EQ(rt.call("ASK"), Value(2));
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].routine, "ASK");
  EXPECT_EQ(calls[0].line, 0);
  EXPECT_EQ(calls[0].variable, "");
  EXPECT_EQ(rig.row(3).substr(10, 6), " No   ");  // drawn again
  EXPECT_EQ(rt.con.lastKey(), keys::Enter);
}

TEST_F(MenuTest, ARunTakesItsItemsSoTheNextRunOfNoneReadsNoKey) {
  ui::LightBarMenu m(rt);
  m.add(3, 10, "One");
  rig.term.pushKey(keys::Enter);
  EXPECT_EQ(m.run(Value(1)), 1);
  rt.con.setCursorShape(1);
  // Nothing was pushed, so a return of 0 shows that run() read no key; the shape stays 1 because
  // run() returns before saving or changing it.
  EXPECT_EQ(m.run(Value(1)), 0);  // no items: no key read (none is left)
  EXPECT_EQ(rt.con.shape(), 1);
  m.add(5, 10, "Two");
  rig.term.pushKey(keys::Enter);
  EXPECT_EQ(m.run(Value(1)), 1);  // a new menu of one item
}

}  // namespace
}  // namespace pos
