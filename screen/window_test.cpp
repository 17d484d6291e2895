#include <gtest/gtest.h>

#include "platform/testing/recording_handler.h"
#include "platform/testing/rig.h"
#include "screen/routines.h"
#include "screen/window.h"

namespace pos::screen {
namespace {

struct WindowTest : ::testing::Test {
  testing::Rig rig;
  Runtime& rt = *rig.rt;
  WindowTest() {
    registerScreenRoutines(rt);
    rt.vars.makePublic("NO_LYR") = Value(0);
  }
  int depth() { return static_cast<int>(rt.var("NO_LYR").n()); }
  // Marks the screen so that each level's drawing can be told apart.
  void paint(char c) { rt.con.say(0, 0, std::string(80, c)); }
  char mark() { return rig.row(0)[0]; }
  void open() { rt.call("WOPEN", {Value(5), Value(5), Value(10), Value(30)}); }
};

TEST_F(WindowTest, NineWindowsCloseBackAndTheTenthLingersUntilTheNinthCloses) {
  paint('0');
  for (char c = '1'; c <= '9'; ++c) {
    open();
    paint(c);
  }
  open();  // the tenth: saves nothing
  paint('X');
  EXPECT_EQ(depth(), 10);
  rt.call("WCLOSE");
  EXPECT_EQ(mark(), 'X');  // its drawing stays
  rt.call("WCLOSE", {Value()});  // a kept handle is ignored
  EXPECT_EQ(mark(), '8');        // the ninth puts back the screen before it
  for (char c = '7'; c >= '0'; --c) {
    rt.call("WCLOSE");
    EXPECT_EQ(mark(), c);
  }
  EXPECT_EQ(depth(), 0);
}

TEST_F(WindowTest, OpenClearsTheRectangleAndPlacesTheCursor) {
  paint('#');
  rt.con.say(6, 0, std::string(80, '#'));
  open();
  EXPECT_EQ(rig.row(6).substr(4, 28), "#" + std::string(26, ' ') + "#");
  EXPECT_EQ(rt.con.row(), 5);
  EXPECT_EQ(rt.con.col(), 5);
  EXPECT_TRUE(rt.var("WO9").isLogical());  // created, not yet used
}

TEST_F(WindowTest, CloseBelowZeroShiftsTheStackOneLevelDown) {
  rt.call("WCLOSE");
  EXPECT_EQ(depth(), -1);
  paint('A');
  open();  // level 0: saves nothing
  paint('B');
  open();  // level 1
  paint('C');
  rt.call("WCLOSE");
  EXPECT_EQ(mark(), 'B');
  rt.call("WCLOSE");
  EXPECT_EQ(mark(), 'B');  // level 0 puts nothing back
  EXPECT_EQ(depth(), -1);
}

TEST_F(WindowTest, MessShowsTheTextWithToneAndKeyAndPutsEverythingBack) {
  rt.con.setColor("W+/B,N/W");
  paint('.');
  rig.term.pushKey('x');
  Value r = rt.call("MESS", {Value("Master barang in used, please retry later...")});
  EXPECT_EQ(r, Value(""));
  // While it waited, the box was on the screen as the terminal showed it.
  const Screen& shown = rig.term.shown();
  auto shownRow = [&](int row) { return shown.rowText(row); };
  EXPECT_EQ(shownRow(22).substr(16, 44), "Master barang in used, please retry later...");
  EXPECT_EQ(shownRow(22)[15], ' ');
  EXPECT_EQ(shownRow(21), "\xD5" + std::string(77, '\xCD') + "\xB8 ");
  EXPECT_EQ(shownRow(23), "\xD4" + std::string(77, '\xCD') + "\xBE ");
  EXPECT_EQ(shown.at(22, 0).ch, 0xB3);
  EXPECT_EQ(shown.at(22, 78).ch, 0xB3);
  EXPECT_EQ(shown.at(21, 0).attr, 0x70);   // "/w": black on white
  EXPECT_EQ(shown.at(22, 20).attr, 0xF4);  // "R*/w": red on bright white
  EXPECT_EQ(shown.cursorShape(), 0);
  ASSERT_EQ(rig.term.tones().size(), 1u);
  EXPECT_EQ(rig.term.tones()[0].hz, 261);
  EXPECT_EQ(rig.term.tones()[0].ms, 439);
  EXPECT_EQ(rig.term.keysLeft(), 0u);
  // Afterwards: screen, depth and colour as before; cursor shape 3, the
  // cursor after the text.
  EXPECT_EQ(rig.row(22), std::string(80, ' '));
  EXPECT_EQ(mark(), '.');
  EXPECT_EQ(depth(), 0);
  EXPECT_EQ(rt.con.color(), "W+/B,N/W");
  EXPECT_EQ(rt.con.shape(), 3);
  EXPECT_EQ(rt.con.row(), 22);
  EXPECT_EQ(rt.con.col(), 60);
}

TEST_F(WindowTest, MessTextPlacement) {
  struct Case {
    Args args;
    int col;
    std::string shown;  // row 22 from `col`
  };
  std::vector<Case> cases = {
      {{}, 23, "Press any key to continue ..."},
      {{Value("ABCDEF"), Value("xy")}, 35, "ABxyEF"},
      {{Value("A"), Value("B"), Value("C")}, 37, "C"},
      {{Value(std::string(77, 'z'))}, 0, std::string(77, 'z')},
      {{Value(std::string(78, 'z'))}, 1, std::string(77, ' ')},
      {{Value("a"), Value("b"), Value("c"), Value("d")}, 1, std::string(77, ' ')},
  };
  for (auto& c : cases) {
    rig.term.pushKey(13);
    rt.call("MESS", c.args);
    std::string row = rig.term.shown().rowText(22);
    EXPECT_EQ(row.substr(static_cast<size_t>(c.col), c.shown.size()), c.shown) << c.shown;
  }
}

TEST_F(WindowTest, MessInsideNineWindowsStaysUntilTheNinthCloses) {
  for (int i = 0; i < 9; ++i) open();
  paint('9');
  rig.term.pushKey(13);
  rt.call("MESS", {Value("hello")});
  EXPECT_EQ(depth(), 9);
  EXPECT_NE(rig.row(22).find("hello"), std::string::npos);
  rt.call("WCLOSE");
  EXPECT_EQ(rig.row(22).find("hello"), std::string::npos);
}

TEST_F(WindowTest, MessDoesNotRunHotKeys) {
  bool ran = false;
  rt.hotKeys.set(-5, [&](const HotKeyCall&) { ran = true; });
  rig.term.pushKey(-5);
  rt.call("MESS", {Value("x")});
  EXPECT_FALSE(ran);
  EXPECT_EQ(rt.con.lastKey(), -5);
}

TEST_F(WindowTest, SaySpreadBellAndTheEmptyRoutines) {
  rt.call("SAYSPREAD", {Value("Q"), Value("ignored")});
  EXPECT_EQ(rig.row(22)[37], 'Q');
  EXPECT_EQ(rt.con.shape(), 0);
  EXPECT_EQ(rt.call("BELL"), Value(""));
  ASSERT_EQ(rig.term.tones().size(), 1u);
  EXPECT_EQ(rig.term.tones()[0].hz, 261);
  std::string before = rt.con.saveScreen();
  for (const char* name : {"CLEARSLOW", "WSELECT", "SETKXLAT", "CSETREF", "SHOWTIME", "WMODE",
                           "WBOARD", "WSETSHADOW", "WBOX"}) {
    EXPECT_TRUE(rt.call(name).isNil()) << name;
    EXPECT_TRUE(rt.call(name, {Value("w"), Value(3)}).isNil()) << name;
  }
  EXPECT_EQ(rt.con.saveScreen(), before);
}


TEST_F(WindowTest, WithoutNoLyrTheWindowRoutinesRaiseMissingVariable) {
  rt.vars.release("NO_LYR");
  testing::RecordingHandler rec(ErrorChoice::Default);
  rt.setErrorHandler(&rec);
  open();
  rt.call("WCLOSE");
  rt.call("WCLOSE1");
  ASSERT_EQ(rec.errors.size(), 3u);
  EXPECT_EQ(rec.errors[0].description, "Variable does not exist");
  EXPECT_EQ(rec.errors[0].operation, "NO_LYR");
  EXPECT_EQ(rec.errors[2].operation, "LYR1");
}

TEST_F(WindowTest, WrongArgumentsOfferWhatEachRoutineAllows) {
  testing::RecordingHandler rec(ErrorChoice::Default);
  std::vector<std::vector<std::string>> chains;
  rec.onRaise = [&](const Error&) { chains.push_back(rt.chain()); };
  rt.setErrorHandler(&rec);
  // WOPEN: Quit or Default, after which the coordinate reads as 0 and the
  // window opens all the same.
  rt.call("WOPEN", {Value("5"), Value(5), Value(10), Value(30)});
  ASSERT_EQ(rec.errors.size(), 1u);
  EXPECT_EQ(rec.last(), "Error BASE/1085  Argument error: WOPEN");
  EXPECT_FALSE(rec.errors[0].canRetry);
  EXPECT_TRUE(rec.errors[0].canDefault);
  EXPECT_EQ(depth(), 1);
  EXPECT_EQ(rt.con.row(), 0);
  // SAYSPREAD: the argument error of the text's length; after Default
  // nothing is written.
  std::string before = rt.con.saveScreen();
  rt.call("SAYSPREAD", {Value(5)});
  EXPECT_EQ(rec.last(), "Error BASE/1111  Argument error: LEN");
  EXPECT_EQ(rt.con.saveScreen(), before);
  // MESS hands each text to SAYSPREAD, which raises the error inside its
  // own frame.
  rig.term.pushKey(13);
  EXPECT_EQ(rt.call("MESS", {Value(5)}), Value(""));
  ASSERT_EQ(rec.errors.size(), 3u);
  EXPECT_EQ(chains[2], (std::vector<std::string>{"MESS", "SAYSPREAD"}));
  EXPECT_EQ(depth(), 1);
}

TEST_F(WindowTest, Wclose1PutsBackTheHostsImage) {
  paint('h');
  rt.vars.makePublic("LYR1") = Value(rt.con.saveScreen());
  paint('z');
  rt.call("WCLOSE1");
  EXPECT_EQ(mark(), 'h');
  EXPECT_EQ(depth(), 0);
}

}  // namespace
}  // namespace pos::screen
