#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "banner/routines.h"
#include "platform/testing/recording_handler.h"
#include "platform/testing/rig.h"

namespace pos::banner {
namespace {

// The screen's bytes in signs: the glyphs' legend (. blank, F full block,
// T upper half, B lower half, L left half, R right half, S backslash) and
// the frame (= edge, | side, < > top corners, [ ] bottom corners); any
// other byte stands for itself.
char sign(uint8_t b) {
  static const std::map<uint8_t, char> signs = {
      {' ', '.'},  {0xDB, 'F'}, {0xDF, 'T'}, {0xDC, 'B'}, {0xDD, 'L'}, {0xDE, 'R'}, {'\\', 'S'},
      {0xCD, '='}, {0xBA, '|'}, {0xC9, '<'}, {0xBB, '>'}, {0xC8, '['}, {0xBC, ']'}};
  auto it = signs.find(b);
  return it == signs.end() ? static_cast<char>(b) : it->second;
}

struct BannerTest : ::testing::Test {
  testing::Rig rig;
  Runtime& rt = *rig.rt;
  BannerTest() {
    registerBannerRoutines(rt);
    // A marked screen, so that what the banner leaves alone shows.
    rt.con.setColor("w+/b");
    for (int r = 0; r < 25; ++r) rt.con.say(r, 0, std::string(80, '#'));
    rt.con.setPos(0, 0);
  }
  // Rows `top` to `top + n - 1`, columns `from` to `to`, in signs.
  std::vector<std::string> signs(const Screen& s, int top, int n, int from, int to) {
    std::vector<std::string> out;
    for (int r = top; r < top + n; ++r) {
      std::string line;
      for (int c = from; c <= to; ++c) line += sign(s.at(r, c).ch);
      out.push_back(line);
    }
    return out;
  }
  std::vector<std::string> band(int top, int from, int to) { return signs(rt.con.screen(), top, 5, from, to); }
  void alfabet(const char* routine, const std::string& text, double start) {
    rt.call(routine, {Value(text), Value::number(start)});
  }
  size_t tones() const { return rig.term.tones().size(); }
};

using Rows = std::vector<std::string>;

TEST_F(BannerTest, TwoLettersInTheirGrowingFrame) {
  std::vector<Rows> atTones;  // the banner as shown at each tone
  rig.con.setWaitHook([&] { atTones.push_back(signs(rig.con.screen(), 6, 5, 8, 22)); });
  alfabet("ALFABET", "AB", 10);
  EXPECT_EQ(band(6, 8, 22), (Rows{"#<===========>#",
                                  "#|..RL..FLTF.|#",
                                  "#|.R.RL.FTFB.|#",
                                  "#|.FTTF.FBBF.|#",
                                  "#[===========]#"}));
  // A tone before each glyph, with the frame of the characters before it.
  ASSERT_EQ(atTones.size(), 2u);
  EXPECT_EQ(atTones[0], (Rows(5, "###############")));
  EXPECT_EQ(atTones[1], (Rows{"#<======>######",
                              "#|..RL..|######",
                              "#|.R.RL.|######",
                              "#|.FTTF.|######",
                              "#[======]######"}));
  for (const auto& t : rig.term.tones()) {
    EXPECT_EQ(t.hz, 800);
    EXPECT_EQ(t.ms, 54);
  }
  // Cyan on black for the call, the colour string found set again after.
  EXPECT_EQ(rt.con.screen().at(7, 12).attr, 0x03);
  EXPECT_EQ(rt.con.screen().at(10, 21).attr, 0x03);
  EXPECT_EQ(rt.con.color(), "w+/b");
  EXPECT_EQ(rt.con.shape(), 1);
  EXPECT_EQ(rt.con.row(), 10);
  EXPECT_EQ(rt.con.col(), 22);
}

TEST_F(BannerTest, CharactersTheFontLacksRedrawTheFrameInPlace) {
  alfabet("ALFABET", "abc", 10);
  EXPECT_EQ(tones(), 0u);
  EXPECT_EQ(band(6, 8, 16), (Rows{"#<=>====#", "#|#|#####", "#|#|#####", "#|#|#####", "#[=]====#"}));
}

TEST_F(BannerTest, EachFontDrawsItsOwnCharacters) {
  struct Case {
    const char* routine;
    std::string text;
    size_t tones;
  };
  for (const Case& c : std::vector<Case>{{"ALFABET", "beiu0.9x", 0},
                                         {"ALFABET1", "beiu0.9x", 7},
                                         {"ALFABET", "AZ_ ", 4},
                                         {"ALFABET1", "AZ_ ", 4}}) {
    const size_t before = tones();
    alfabet(c.routine, c.text, 1);
    EXPECT_EQ(tones() - before, c.tones) << c.routine << " " << c.text;
  }
  // The lower-case glyphs of font 2, each over the last column of the one
  // before ("i" is one column narrower).
  alfabet("ALFABET1", "beiu", 40);
  EXPECT_EQ(band(11, 39, 60), (Rows{"<====================>",
                                    "|.TF...FTTF..T..F.F..|",
                                    "|..FTF.FBBF.TF..F.F..|",
                                    "|..FBF.FBBB.BFB.FBFB.|",
                                    "[====================]"}));
}

TEST_F(BannerTest, TheLastColumnOfDAndZeroShowsOnlyWhenNothingFollows) {
  alfabet("ALFABET", "D", 10);
  alfabet("ALFABET1", "0", 10);
  EXPECT_EQ(band(6, 9, 16), (Rows{"<======>", "|.FRTF.|", "|.B..FL|", "|.FLBF.|", "[======]"}));
  EXPECT_EQ(band(11, 9, 16), (Rows{"<======>", "|.FTTFS|", "|.F..FS|", "|.FFBF.|", "[======]"}));
  alfabet("ALFABET", "DA", 10);
  alfabet("ALFABET1", "0A", 10);
  EXPECT_EQ(band(6, 14, 16)[2], "F.R");
  EXPECT_EQ(band(11, 14, 16)[1], "F..");
}

TEST_F(BannerTest, AFinalBlankUnderscoreOrDotLeavesAnEdgePieceRightOfTheCorners) {
  struct Case {
    const char* routine;
    std::string text;
    Rows shown;  // rows of the frame, columns 9 to 21
  };
  const std::vector<Case> cases = {
      // After a blank or "_" the column left of the right side keeps what
      // the screen held.
      {"ALFABET", "A ", {"<=========>=#", "|..RL....#|##", "|.R.RL...#|##", "|.FTTF...#|##", "[=========]=#"}},
      {"ALFABET", "A_", {"<=========>=#", "|..RL....#|##", "|.R.RL...#|##", "|.FTTF...#|##", "[=========]=#"}},
      {"ALFABET1", "A.", {"<=========>=#", "|..RL.....|##", "|.R.RL....|##", "|.FTTF.FF.|##", "[=========]=#"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    alfabet(c.routine, c.text, 10);
    EXPECT_EQ(band(std::string(c.routine) == "ALFABET" ? 6 : 11, 9, 21), c.shown);
  }
}

TEST_F(BannerTest, PiecesOffTheScreenAreNotShown) {
  // Start column 0: the left side (column -1) is not shown.
  alfabet("ALFABET", "A", 0);
  EXPECT_EQ(band(6, 0, 7), (Rows{"======>#", "..RL..|#", ".R.RL.|#", ".FTTF.|#", "======]#"}));
  // 17 letters from column 1: letters and edges up to column 79, all 17
  // tones; the eighteenth and later characters change nothing.
  const std::string letters = "ABCDEFGHJKLMNOPQRSTUVWX";  // full width: no "I"
  alfabet("ALFABET1", letters.substr(0, 17), 1);
  EXPECT_EQ(tones(), 18u);
  const std::string seventeen = rt.con.saveScreen();
  EXPECT_EQ(rig.row(11), "\xC9" + std::string(79, '\xCD'));
  EXPECT_EQ(sign(rt.con.screen().at(12, 79).ch), 'T');  // "Q", fourth column
  alfabet("ALFABET1", letters, 1);
  EXPECT_EQ(tones(), 35u);
  EXPECT_EQ(rt.con.saveScreen(), seventeen);
  // 15 letters from column 1 fill columns 0 to 77 with a closed frame.
  alfabet("ALFABET", letters.substr(0, 15), 1);
  EXPECT_EQ(rig.row(6), "\xC9" + std::string(76, '\xCD') + "\xBB##");
  EXPECT_EQ(rig.row(10), "\xC8" + std::string(76, '\xCD') + "\xBC##");
}

TEST_F(BannerTest, BothBannersStackAndShareTheirGlyphs) {
  alfabet("ALFABET", "AB", 10);
  alfabet("ALFABET1", "AB", 10);
  EXPECT_EQ(band(6, 0, 79), band(11, 0, 79));
  EXPECT_EQ(rig.row(5), std::string(80, '#'));
  EXPECT_EQ(rig.row(16), std::string(80, '#'));
}

TEST_F(BannerTest, ColourCursorAndTheCallersVariables) {
  rt.con.setColor("gr+/r,n/w");
  rt.con.setCursorShape(0);
  rt.vars.assign("X", Value(-1));
  alfabet("ALFABET1", "AB", 10);
  EXPECT_EQ(rt.con.screen().at(12, 12).attr, 0x4E);  // the colour in force
  EXPECT_EQ(rt.con.color(), "gr+/r,n/w");
  EXPECT_EQ(rt.con.shape(), 3);
  EXPECT_EQ(rt.var("X").n(), 20);  // the caller's X, moved on
  EXPECT_FALSE(rt.vars.exists("KIRIM"));
  // An empty text draws and sounds nothing; the cursor still ends shape 3.
  rt.con.setCursorShape(0);
  rt.con.setPos(2, 3);
  const std::string before = rt.con.saveScreen();
  alfabet("ALFABET1", "", 10);
  alfabet("ALFABET", "", 10);
  EXPECT_EQ(rt.con.saveScreen(), before);
  EXPECT_EQ(tones(), 2u);
  EXPECT_EQ(rt.con.shape(), 3);
  EXPECT_EQ(rt.con.row(), 2);
  EXPECT_EQ(rt.con.col(), 3);
}

TEST_F(BannerTest, WrongArgumentsAreRaisedAfterTheColourOrCursorIsSet) {
  testing::RecordingHandler rec(ErrorChoice::Default);
  std::vector<std::string> colourAtError;
  std::vector<int> shapeAtError;
  rec.onRaise = [&](const Error&) {
    colourAtError.push_back(rt.con.color());
    shapeAtError.push_back(rt.con.shape());
  };
  rt.setErrorHandler(&rec);
  const std::string before = rt.con.saveScreen();
  rt.call("ALFABET", {Value(5), Value(10)});
  rt.call("ALFABET1", {Value("AB"), Value("10")});
  rt.call("ALFABET1", {Value(""), Value("10")});  // no character: no use of the column
  ASSERT_EQ(rec.errors.size(), 2u);
  EXPECT_EQ(errorMessage(rec.errors[0]), "Error BASE/1124  Argument error: LEFT");
  EXPECT_EQ(colourAtError[0], "3/n");
  EXPECT_EQ(errorMessage(rec.errors[1]), "Error BASE/1082  Argument error: -");
  EXPECT_EQ(shapeAtError[1], 0);
  // After Default the renderer ends there: nothing drawn or sounded, the
  // colour and the cursor left as they were set.
  EXPECT_EQ(rt.con.saveScreen(), before);
  EXPECT_EQ(tones(), 0u);
  EXPECT_EQ(rt.con.color(), "3/n");
}

TEST_F(BannerTest, GlyphRoutinesByNameDrawAtTheVariableX) {
  rt.con.setColor("w/n");
  rt.vars.assign("X", Value(10));
  rt.call("AA", {Value("the argument is ignored")});
  rt.call("A");
  EXPECT_EQ(band(6, 10, 15), (Rows{"######", "..RL..", ".R.RL.", ".FTTF.", "######"}));
  EXPECT_EQ(band(11, 10, 15), (Rows{"######", "..RL..", ".R.RL.", ".FTTF.", "######"}));
  EXPECT_EQ(rt.con.row(), 9);
  EXPECT_EQ(rt.con.col(), 16);
  EXPECT_EQ(rt.var("X").n(), 10);
  // A blank clears three columns of each row; the cursor ends just right
  // of the third row's width.
  rt.call("_2");
  EXPECT_EQ(band(11, 10, 15), (Rows{"######", "...L..", "...RL.", "...TF.", "######"}));
  struct Width {
    const char* routine;
    int width;
  };
  for (const Width& w : {Width{"II", 5}, Width{"IK", 5}, Width{"_4", 4}, Width{"_1", 3}, Width{"_3", 3}, Width{"_00", 6}}) {
    rt.call(w.routine);
    EXPECT_EQ(rt.con.col(), 10 + w.width) << w.routine;
  }
  // Off the screen: the tone all the same, nothing drawn.
  const std::string before = rt.con.saveScreen();
  rt.vars.assign("X", Value(80));
  rt.call("D");
  EXPECT_EQ(rt.con.saveScreen(), before);
  EXPECT_EQ(tones(), 10u);
}

TEST_F(BannerTest, AGlyphRoutineWithoutXSoundsAndThenFails) {
  testing::RecordingHandler rec(ErrorChoice::Default);
  size_t tonesAtError = 0;
  rec.onRaise = [&](const Error&) { tonesAtError = tones(); };
  rt.setErrorHandler(&rec);
  const std::string before = rt.con.saveScreen();
  rt.call("_99");
  ASSERT_EQ(rec.errors.size(), 1u);
  EXPECT_EQ(rec.errors[0].description, "Variable does not exist");
  EXPECT_EQ(rec.errors[0].operation, "X");
  EXPECT_EQ(tonesAtError, 1u);
  EXPECT_EQ(rt.con.saveScreen(), before);
}

}  // namespace
}  // namespace pos::banner
