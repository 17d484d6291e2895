/*
 * Checks the prompt and echo on screen, that with console output off the screen and cursor stay as
 * they were while line output still reaches a tap, and that bound keys run their action during the
 * wait but not during plain inkey reads.
 */
#include "platform/ui/wait_key.h"

#include <gtest/gtest.h>

#include "platform/console/keys.h"
#include "platform/testing/rig.h"

namespace pos {
namespace {

struct WaitKeyTest : ::testing::Test {
  testing::Rig rig;
  Runtime& rt = *rig.rt;
};

TEST_F(WaitKeyTest, WritesThePromptAndEchoesPrintableKeys) {
  rt.con.clearScreen();
  rig.term.pushKey('y');
  EXPECT_EQ(ui::waitAnyKey(rt), 'y');
  // The prompt lands on row 1 after its CR LF; its 28 characters put the echoed 'y' at column 28
  // and leave the cursor at 29.
  EXPECT_EQ(rig.row(1).substr(0, 30), "Press any key to continue...y ");
  EXPECT_EQ(rt.con.row(), 1);
  EXPECT_EQ(rt.con.col(), 29);

  rt.con.clearScreen();
  rig.term.pushKey(keys::Enter);  // not echoed
  EXPECT_EQ(ui::waitAnyKey(rt), keys::Enter);
  EXPECT_EQ(rig.row(1).substr(0, 29), "Press any key to continue... ");
  EXPECT_EQ(rt.con.lastKey(), keys::Enter);
}

TEST_F(WaitKeyTest, WithConsoleOffShowsNothingAndTakesTypedAhead) {
  rt.con.clearScreen();
  rt.con.say(10, 10, "final text");
  const std::string before = rt.con.saveScreen();
  std::string tapped;
  rt.con.setLineOutputTap([&](std::string_view b) { tapped.append(b); });
  rt.settings.console = false;
  rt.con.keyboard("z");
  EXPECT_EQ(ui::waitAnyKey(rt), 'z');
  rt.settings.console = true;
  EXPECT_EQ(rt.con.saveScreen(), before);
  // "final text" is ten characters written from column 10, so the cursor stays at 20 when the wait
  // moves nothing.
  EXPECT_EQ(rt.con.row(), 10);
  EXPECT_EQ(rt.con.col(), 20);
  // The tap still receives the line output, CR LF, prompt and echo, although the screen shows none
  // of it.
  EXPECT_EQ(tapped, "\r\nPress any key to continue...z");
}

TEST_F(WaitKeyTest, RunsBoundKeysAndWaitsAgainButPlainReadsNeverRunThem) {
  int runs = 0;
  std::vector<HotKeyCall> calls;
  rt.define("WAITER", [&](Runtime& r, Args&) { return Value(ui::waitAnyKey(r)); });
  // Like the library's hot-key routines: clear the binding on entry, bind
  // again on the way out.
  HotKeys::Action action = [&](const HotKeyCall& c) {
    rt.hotKeys.clear(c.key);
    ++runs;
    calls.push_back(c);
    rt.hotKeys.set(c.key, action);
  };
  rt.hotKeys.set(keys::F6, action);
  rig.term.pushKeys({keys::F6, keys::F6, 'q'});
  EXPECT_EQ(rt.call("WAITER"), Value('q'));
  EXPECT_EQ(runs, 2);
  EXPECT_TRUE(rt.hotKeys.bound(keys::F6));
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].routine, "WAITER");
  EXPECT_EQ(calls[0].line, 0);
  EXPECT_EQ(calls[0].variable, "");

  rig.term.pushKeys({keys::F6, 'k'});
  // inkey returns the bound key without running its action, so runs stays 2.
  EXPECT_EQ(rt.con.inkey(0), keys::F6);
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(rt.con.inkeyNow(), 'k');
}

}  // namespace
}  // namespace pos
