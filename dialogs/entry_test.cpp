#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "dialogs/dialogs_test_util.h"
#include "platform/console/keys.h"

namespace pos::dialogs {
namespace {

using namespace keys;

using EntryTest = DialogsTest;

TEST_F(EntryTest, RkeyAndLkeyReplaceWhatWaitsByThreeKeys) {
  const std::vector<std::pair<const char*, int>> cases = {{"RKEY", Right}, {"LKEY", Left}};
  for (const auto& [routine, arrow] : cases) {
    rt.con.keyboard("abc");
    rig.term.pushKey('z');  // typed meanwhile: read after the stuffed keys
    EXPECT_EQ(rt.call(routine), Value());
    EXPECT_EQ(rt.con.inkey(0), Esc);
    EXPECT_EQ(rt.con.inkey(0), arrow);
    EXPECT_EQ(rt.con.inkey(0), Enter);
    EXPECT_EQ(rt.con.inkey(0), 'z');
  }
}

TEST_F(EntryTest, AcceptatShowsAsterisksAndReturnsWhatWasTyped) {
  struct Case {
    std::vector<int> keys;
    std::string typed;
    std::string shown;  // columns 10 to 25 of row 5 afterwards
    int cursorCol;
  };
  const std::vector<Case> cases = {
      {{'a', 'b', 'c', Enter}, "abc", "PIN:***.........", 17},
      // Eleven printable keys: the first ten.
      {{'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'X', Enter}, "0123456789", "PIN:**********..", 24},
      // Backspace on an empty text does nothing; Backspace and Left erase.
      {{Backspace, 'a', 'b', 'c', Backspace, Left, 'd', Enter}, "ad", "PIN:** .........", 16},
      // Function keys and other arrows do nothing; Esc returns what was typed.
      {{'a', F1, F10, AltF1, Right, Up, Down, Home, Del, 200, 127, 'b', Esc}, "ab", "PIN:**..........", 16},
      {{Esc}, "", "PIN:............", 14},
  };
  for (const Case& c : cases) {
    rt.con.say(5, 10, std::string(16, '.'));
    for (int k : c.keys) rig.term.pushKey(k);
    EXPECT_EQ(rt.call("ACCEPTAT", {Value(5), Value(10), Value("PIN:")}), Value(c.typed));
    EXPECT_EQ(rig.row(5).substr(10, 16), c.shown);
    EXPECT_EQ(rt.con.col(), c.cursorCol);
    EXPECT_EQ(rt.con.lastKey(), c.keys.back());
  }
  EXPECT_TRUE(rig.term.tones().empty());
}

TEST_F(EntryTest, AcceptatRunsNoHotKey) {
  bool ran = false;
  rt.hotKeys.set(F6, [&](const HotKeyCall&) { ran = true; });
  rig.term.pushKeys({'a', F6, Enter});
  EXPECT_EQ(rt.call("ACCEPTAT", {Value(1), Value(1), Value("")}), Value("a"));
  EXPECT_FALSE(ran);
}

struct ChatTest : DialogsTest {
  ChatTest() { rt.setKey(AltF2, "CHAT"); }
  // Lines "line 1", "line 2", ... each ended with Enter.
  void typeLines(int n) {
    for (int i = 1; i <= n; ++i) type("line " + std::to_string(i) + "\r");
  }
  static std::string line(const std::string& text) { return text + std::string(30 - text.size(), ' '); }
};

TEST_F(ChatTest, LinesPileUpAndScrollAwayInItsWindow) {
  const std::string before = rt.con.saveScreen();
  bool boundInside = true;
  rig.con.setWaitHook([&] {
    seen = rt.con.screen();
    boundInside = rt.hotKeys.bound(AltF2);
  });
  typeLines(11);
  // A line typed and then dropped with Esc.
  type("gone");
  rig.term.pushKeys({AltF2, Esc});
  EXPECT_TRUE(rt.runHotKey(AltF2));
  EXPECT_FALSE(boundInside);
  // The frame, the line under the typed lines and the entry field.
  EXPECT_EQ(cells(seen, 2, 0, 33), ".\xD5" + std::string(30, '\xCD') + "\xB8.");
  EXPECT_EQ(cells(seen, 13, 0, 33), ".\xB3" + std::string(30, '\xC4') + "\xB3.");
  EXPECT_EQ(cells(seen, 14, 1, 32), "\xB3" + line("gone") + "\xB3");
  EXPECT_EQ(cells(seen, 15, 0, 33), ".\xD4" + std::string(30, '\xCD') + "\xBE.");
  // The eleventh line scrolled the first away.
  for (int r = 3; r <= 12; ++r) EXPECT_EQ(cells(seen, r, 2, 31), line("line " + std::to_string(r - 1)));
  EXPECT_EQ(seen.cursorShape(), 3);
  // Closed: the screen as before, the key bound again, the entry list empty.
  EXPECT_EQ(rt.con.saveScreen(), before);
  EXPECT_TRUE(rt.hotKeys.bound(AltF2));
  EXPECT_EQ(rt.var("NO_LYR"), Value(0));
  EXPECT_TRUE(rt.var("GETLIST").arr()->empty());
  EXPECT_EQ(rig.term.keysLeft(), 0u);
}

TEST_F(ChatTest, TenLinesFillTheAreaFromTheTop) {
  typeLines(3);
  rig.term.pushKey(Enter);     // an empty line
  type("by PgDn");
  rig.term.pushKeys({PgDn, Esc});
  rt.vars.makePublic("L") = Value("caller's");
  EXPECT_EQ(rt.call("CHAT"), Value(0));
  const std::vector<std::string> want = {line("line 1"), line("line 2"), line("line 3"), line(""),
                                         line("by PgDn"), line("")};
  for (int r = 3; r <= 8; ++r) EXPECT_EQ(cells(seen, r, 2, 31), want[size_t(r - 3)]) << r;
  EXPECT_EQ(cells(seen, 9, 2, 31), std::string(30, ' '));
  // L is the caller's variable: the row of the next line.
  EXPECT_EQ(rt.var("L"), Value(8));
}

TEST_F(EntryTest, DeletefileReportsNothing) {
  std::ofstream(rig.dir.file("OLD.TXT")) << "x";
  const std::vector<std::string> names = {"old.txt", "old.txt", "no/such/file", ""};
  for (const std::string& name : names) EXPECT_EQ(rt.call("DELETEFILE", {Value(name)}), Value());
  EXPECT_FALSE(std::ifstream(rig.dir.file("OLD.TXT")).good());
}

}  // namespace
}  // namespace pos::dialogs
