#include "screen/boxes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/testing/recording_handler.h"
#include "screen/screen_test_util.h"

namespace pos::screen {
namespace {

constexpr uint8_t kYellowOnBlack = 0x0E;
constexpr uint8_t kCyanOnBlack = 0x0B;

struct BoxesTest : ScreenTest {
  Value call(const char* name, Args args) { return rt.call(name, std::move(args)); }
  static Args nums(std::initializer_list<int> v) {
    Args out;
    for (int n : v) out.push_back(Value(n));
    return out;
  }
};

std::vector<Box> kotakSteps(double y1, double x1, double y2, double x2) {
  std::vector<Box> out;
  forEachKotakStep(y1, x1, y2, x2, [&](const Box& b) { out.push_back(b); });
  return out;
}

TEST(KotakGrowth, SquaresAroundTheCentreThenFullHeightOrWidth) {
  struct Case {
    Box box;
    std::vector<Box> steps;
  };
  const std::vector<Case> cases = {
      // Wide: hy 5, hx 30, centre (10, 40).
      {{5, 10, 15, 70},
       {{10, 40, 10, 40}, {9, 39, 11, 41}, {5, 35, 15, 45}, {5, 34, 15, 46}, {5, 28, 15, 52}}},
      // hy 5, hx 10: no step of 7 below the difference 5.
      {{5, 30, 15, 50}, {{10, 40, 10, 40}, {9, 39, 11, 41}, {5, 35, 15, 45}, {5, 34, 15, 46}}},
      // Tall: hy 10, hx 5, centre (12, 65).
      {{2, 60, 22, 70}, {{12, 65, 12, 65}, {11, 64, 13, 66}, {7, 60, 17, 70}, {6, 60, 18, 70}}},
      // Halves of 0: nothing grows.
      {{3, 3, 3, 3}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kotakSteps(c.box.top, c.box.left, c.box.bottom, c.box.right), c.steps)
        << c.box.top << "," << c.box.left << "," << c.box.bottom << "," << c.box.right;
  }
}

TEST_F(BoxesTest, KotakDrawsTheStandardBoxAndItsShadowAndPutsTheColourBack) {
  rt.vars.makePrivate("AW", Value("caller's"));
  std::vector<Screen> frames;  // the screen after each drawing operation
  rig.clock.onRead = [&] { frames.push_back(rt.con.screen()); };
  EXPECT_EQ(call("KOTAK", nums({5, 10, 15, 70, 2, 8})), Value(0));
  rig.clock.onRead = nullptr;
  // First the growth in red on black, one step after the other: the centre
  // cell (a box of one cell shows its top line), then each growing frame,
  // known by its top-left corner, each cleared inside.
  struct Step {
    int row, col;
    uint8_t ch;
  };
  auto shows = [](const Screen& s, int r, int c, uint8_t ch) {
    return s.at(r, c) == Cell{ch, 0x04};
  };
  auto at = frames.begin();
  for (const Step& w : {Step{10, 40, 0xC4}, {9, 39, 0xDA}, {5, 35, 0xDA}, {5, 34, 0xDA}, {5, 28, 0xDA}}) {
    at = std::find_if(at, frames.end(), [&](const Screen& s) { return shows(s, w.row, w.col, w.ch); });
    ASSERT_NE(at, frames.end()) << "no growth frame at " << w.row << "," << w.col;
  }
  EXPECT_TRUE(shows(*at, 10, 40, ' '));
  EXPECT_EQ(rig.row(5).substr(10, 61), "\xD5" + std::string(59, '\xCD') + "\xB8");
  EXPECT_EQ(rig.row(10).substr(9, 63), ".\xB3" + std::string(59, ' ') + "\xB3.");
  EXPECT_EQ(rig.row(15).substr(10, 61), "\xD4" + std::string(59, '\xCD') + "\xBE");
  EXPECT_EQ(cell(10, 40).attr, kYellowOnBlack);  // the growth is covered by the box
  // The shadow: column 9 from row 6 to 16 and row 16 from column 10 to 69
  // keep their characters and take attribute 8.
  for (int r = 0; r < 25; ++r) {
    for (int c = 0; c < 80; ++c) {
      const bool inBox = r >= 5 && r <= 15 && c >= 10 && c <= 70;
      const bool shadow = (c == 9 && r >= 6 && r <= 16) || (r == 16 && c >= 10 && c <= 69);
      if (inBox) continue;
      EXPECT_EQ(cell(r, c).ch, '.') << r << "," << c;
      EXPECT_EQ(cell(r, c).attr, shadow ? 0x08 : 0x1F) << r << "," << c;
    }
  }
  EXPECT_EQ(rt.con.color(), "W+/B,N/W");
  EXPECT_EQ(rt.var("AW"), Value("W+/B,N/W"));  // the caller's variable
  EXPECT_EQ(rt.con.row(), 6);
  EXPECT_EQ(rt.con.col(), 11);
}

TEST_F(BoxesTest, KotakShadowAtTheScreensEdgeFallsOnTheBoxItself) {
  call("KOTAK", nums({20, 0, 24, 10, 1, 0x4F}));
  EXPECT_EQ(cell(21, 0).attr, 0x4F);   // column -1 is read and written as column 0
  EXPECT_EQ(cell(20, 0).attr, kYellowOnBlack);
  EXPECT_EQ(cell(24, 5).attr, 0x4F);   // row 25 as row 24
  EXPECT_EQ(cell(24, 10).attr, kYellowOnBlack);
  EXPECT_EQ(cell(21, 0).ch, 0xB3);
  EXPECT_FALSE(rt.vars.exists("AW"));  // lived only while KOTAK ran
}

TEST_F(BoxesTest, KotakWithoutShadowAttributeFailsOnceTheBoxStands) {
  testing::RecordingHandler rec(ErrorChoice::Default);
  rt.setErrorHandler(&rec);
  call("KOTAK", nums({5, 10, 15, 70, 2}));
  ASSERT_EQ(rec.errors.size(), 1u);
  EXPECT_EQ(rec.errors[0].description, "Argument error");
  EXPECT_EQ(cell(5, 10).ch, 0xD5);
}

TEST_F(BoxesTest, Kotak1And2FrameByModeAndColour) {
  struct Case {
    Args mode;  // the fifth argument, or none
    std::string frame;
  };
  const std::string one = "\xD5\xCD\xB8\xB3\xD9\xC4\xC0\xB3";
  const std::vector<Case> cases = {
      {{}, one},
      {{Value()}, one},
      {{Value(1)}, one},
      {{Value(9)}, one},
      {{Value(2)}, "\xD5\xCD\xB8\xB3\xBE\xCD\xD4\xB3"},
      {{Value(3)}, "\xDA\xC4\xBF\xB3\xBE\xCD\xD4\xB3"},
  };
  for (const char* name : {"KOTAK1", "KOTAK2"}) {
    for (const auto& c : cases) {
      paint();
      rt.con.setColor("W+/B,N/W");
      Args args = nums({1, 1, 5, 20});
      args.insert(args.end(), c.mode.begin(), c.mode.end());
      EXPECT_EQ(call(name, args), Value(0));
      const std::string got = {char(cell(1, 1).ch), char(cell(1, 2).ch), char(cell(1, 20).ch),
                               char(cell(2, 20).ch), char(cell(5, 20).ch), char(cell(5, 2).ch),
                               char(cell(5, 1).ch), char(cell(2, 1).ch)};
      EXPECT_EQ(got, c.frame) << name;
      EXPECT_EQ(cell(3, 10).ch, ' ') << name;  // blanked inside
      EXPECT_EQ(rt.con.row(), 2);
      EXPECT_EQ(rt.con.col(), 2);
    }
    EXPECT_EQ(cell(3, 10).attr, std::string(name) == "KOTAK1" ? kYellowOnBlack : 0x1E);
    EXPECT_EQ(rt.con.color(), std::string(name) == "KOTAK1" ? "Gr+/n" : "W+/B,N/W");
  }
  testing::RecordingHandler rec(ErrorChoice::Default);
  rt.setErrorHandler(&rec);
  call("KOTAK1", {Value(1), Value(1), Value(5), Value(20), Value("2")});
  EXPECT_EQ(rec.errors.size(), 1u);
}

std::vector<Box> tBoxSteps(int top, int left, int bottom, int right, CounterRange* range = nullptr) {
  std::vector<Box> out;
  CounterRange r = forEachTBoxStep(top, left, bottom, right, [&](const Box& b, int) { out.push_back(b); });
  if (range) *range = r;
  return out;
}

TEST(TBoxGrowth, StepCountsAndFirstBoxes) {
  struct Case {
    Box box;
    size_t steps;
    std::vector<std::pair<size_t, Box>> some;  // step number (from 1) and its box
  };
  const std::vector<Case> cases = {
      // Height 17, width 25: centre (8, 12); steps over columns 12 to 24.
      {{0, 0, 16, 24}, 13, {{1, {7, 11, 9, 13}}, {8, {0, 4, 16, 20}}, {12, {0, 0, 16, 24}}, {13, {0, 0, 16, 24}}}},
      // Height 6 (centre rows 7 and 8), width 21 (centre column 20).
      {{5, 10, 10, 30}, 11, {{1, {6, 19, 9, 21}}, {2, {5, 18, 10, 22}}, {3, {5, 17, 10, 23}}}},
      // Square: steps over the rows, from the lower centre row.
      {{0, 0, 4, 4}, 3, {{1, {1, 1, 3, 3}}, {3, {0, 0, 4, 4}}}},
      {{0, 0, 3, 3}, 2, {{1, {0, 0, 3, 3}}}},
      // Taller than wide.
      {{0, 0, 9, 2}, 5, {{1, {3, 0, 6, 2}}}},
  };
  for (const auto& c : cases) {
    auto steps = tBoxSteps(int(c.box.top), int(c.box.left), int(c.box.bottom), int(c.box.right));
    ASSERT_EQ(steps.size(), c.steps) << c.box.bottom << "," << c.box.right;
    for (const auto& [n, b] : c.some) EXPECT_EQ(steps[n - 1], b) << "step " << n;
  }
}

TEST_F(BoxesTest, TBoxWithoutFillLeavesEveryStepsFrameAndSetsItsVariables) {
  rt.vars.makePrivate("T_EDGE", Value("caller's"));
  EXPECT_EQ(call("T_BOX", {Value(0), Value(0), Value(4), Value(8), Value(1), Value("")}), Value(true));
  // Five growing boxes (columns 4 to 8), the last two the whole box, then
  // the whole box again; the centre cell is never painted.
  EXPECT_EQ(rig.row(2).substr(0, 10), "\xB3\xB3\xB3\xB3.\xB3\xB3\xB3\xB3.");
  EXPECT_EQ(rig.row(0).substr(0, 10), "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF.");
  EXPECT_EQ(cell(2, 1).attr, kYellowOnBlack);
  EXPECT_EQ(rt.var("T_EDGE"), Value("\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3"));
  EXPECT_EQ(rt.con.color(), "W+/B,N/W");
  EXPECT_EQ(rt.con.row(), 1);
  EXPECT_EQ(rt.con.col(), 1);

  // Five arguments fill with a blank; the variables live while T_BOX runs.
  paint();
  rt.vars.makePrivate("T_END", Value(0));
  EXPECT_EQ(call("T_BOX", {Value(5), Value(10), Value(10), Value(30), Value(4)}), Value(true));
  EXPECT_EQ(rig.row(7).substr(9, 23), ".\xB3" + std::string(19, ' ') + "\xB3.");
  EXPECT_EQ(rt.var("T_EDGE"), Value("\xD5\xCD\xB8\xB3\xBE\xCD\xD4\xB3 "));
  EXPECT_EQ(rt.var("T_END"), Value(30));
  EXPECT_FALSE(rt.vars.exists("T_START"));
  EXPECT_FALSE(rt.vars.exists("T_CORX1"));
}

TEST_F(BoxesTest, TBoxStepCounterEndsOnePastItsLastValue) {
  struct Case {
    int top, left, bottom, right;
    int start, end;  // T_START and T_END afterwards
  };
  const std::vector<Case> cases = {
      // A square box steps over its rows, from the lower centre row 7 to the
      // bottom row 9 (over its columns it would count 12 to 14).
      {5, 10, 9, 14, 10, 9},
      // A wide box over its columns, from the right centre column 20 to 30.
      {5, 10, 10, 30, 31, 30},
      // The bottom row above the centre row: no step, the counter stays at
      // its first value.
      {5, 5, 3, 2, 5, 3},
  };
  for (const auto& c : cases) {
    rt.vars.makePrivate("T_START", Value());
    rt.vars.makePrivate("T_END", Value());
    call("T_BOX", nums({c.top, c.left, c.bottom, c.right, 1}));
    EXPECT_EQ(rt.var("T_START"), Value(c.start)) << c.bottom << "," << c.right;
    EXPECT_EQ(rt.var("T_END"), Value(c.end)) << c.bottom << "," << c.right;
  }
}

TEST_F(BoxesTest, TBoxOutsideItsModesDrawsWithTheCallersEdgeOrFails) {
  rt.vars.makePrivate("T_EDGE", Value("*"));
  call("T_BOX", nums({0, 0, 2, 2, 9}));
  EXPECT_EQ(rig.row(0).substr(0, 3), "***");
  EXPECT_EQ(rt.var("T_EDGE"), Value("*"));

  rt.vars.release("T_EDGE");
  testing::RecordingHandler rec;
  rec.script = {ErrorChoice::Retry};
  rec.onRaise = [&](const Error&) {
    if (rec.errors.size() == 1) rt.vars.makePublic("T_EDGE") = Value("#");
  };
  rt.setErrorHandler(&rec);
  call("T_BOX", nums({0, 0, 2, 2, 0}));  // Retry finds the variable made meanwhile
  ASSERT_EQ(rec.errors.size(), 1u);
  EXPECT_EQ(errorMessage(rec.errors[0]), "Error BASE/1003  Variable does not exist: T_EDGE");
  EXPECT_TRUE(rec.errors[0].canRetry);
  EXPECT_FALSE(rec.errors[0].canDefault);
  EXPECT_EQ(rig.row(2).substr(0, 3), "###");
}

TEST_F(BoxesTest, TitleColumns) {
  struct Case {
    const char* routine;
    int left, right;
    std::string title;
    int col;
  };
  const std::vector<Case> cases = {
      // Centred inside the box; the odd free column goes to the right.
      {"T_BTITLE", 10, 40, std::string(9, 't'), 21},
      {"T_BTITLE", 10, 40, std::string(10, 't'), 20},
      // One more free column on the right, two when the count is odd.
      {"OW", 10, 60, std::string(10, 'o'), 30},
      {"OW", 10, 60, std::string(9, 'o'), 30},
  };
  for (const auto& c : cases) {
    paint();
    call(c.routine, {Value(2), Value(c.left), Value(12), Value(c.right), Value(c.title)});
    const std::string row = rig.row(3);
    EXPECT_EQ(row.find(c.title), size_t(c.col)) << c.routine << " " << c.title.size();
    EXPECT_EQ(cell(3, c.col).attr, kCyanOnBlack);
    if (std::string(c.routine) == "OW") call("WCLOSE", {});
  }
}

TEST_F(BoxesTest, TBtitleSeparatorAndCursor) {
  EXPECT_EQ(call("T_BTITLE", {Value(2), Value(10), Value(12), Value(40), Value("Menu")}), Value(true));
  EXPECT_EQ(rig.row(4).substr(10, 31), "\xCC" + std::string(29, '\xCD') + "\xB9");
  EXPECT_EQ(cell(4, 20).attr, kYellowOnBlack);
  EXPECT_EQ(rig.row(2).substr(10, 2), "\xC9\xCD");  // the double T_BOX
  EXPECT_EQ(rt.con.row(), 3);
  EXPECT_EQ(rt.con.col(), 23 + 4);
  EXPECT_EQ(rt.con.color(), "W+/B,N/W");

  testing::RecordingHandler rec(ErrorChoice::Default);
  rt.setErrorHandler(&rec);
  rt.con.clearScreen();
  call("T_BTITLE", nums({2, 10, 12, 40}));
  EXPECT_EQ(rec.errors.size(), 1u);  // the title is missing once the box stands
  EXPECT_EQ(cell(4, 10).ch, 0xCC);
}

TEST_F(BoxesTest, OwFramesSeparatorsAndTheOpenWindow) {
  struct Case {
    Args extra;  // style and extra
    std::string corner, separator;
    bool second;
  };
  const std::string single = "\xC3" + std::string(49, '\xC4') + "\xB4";
  const std::string dbl = "\xCC" + std::string(49, '\xCD') + "\xB9";
  const std::vector<Case> cases = {
      {{}, "\xC9", dbl, false},
      {{Value(1)}, "\xDA", single, false},
      {{Value(3)}, "\xC9", dbl, false},
      {{Value(1), Value(false)}, "\xDA", single, true},
  };
  for (const auto& c : cases) {
    paint();
    const std::string before = rt.con.saveScreen();
    rt.con.setColor("W+/B,N/W");
    rt.vars.makePrivate("GR", Value());
    Args args{Value(5), Value(10), Value(20), Value(60), Value("Title")};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    EXPECT_TRUE(call("OW", args).isNil());
    EXPECT_EQ(rt.var("NO_LYR"), Value(1));
    EXPECT_EQ(rig.row(5).substr(10, 1), c.corner);
    EXPECT_EQ(rig.row(7).substr(10, 51), c.separator);
    EXPECT_EQ(rig.row(18).substr(10, 51) == c.separator, c.second);
    EXPECT_EQ(cell(12, 30).ch, ' ');
    EXPECT_EQ(cell(7, 30).attr, kYellowOnBlack);
    EXPECT_EQ(rt.con.color(), "Gr+/n");
    EXPECT_EQ(rt.var("GR"), Value(c.separator));
    EXPECT_EQ(rt.con.row(), c.second ? 18 : 7);
    EXPECT_EQ(rt.con.col(), 61);
    call("WCLOSE", {});
    EXPECT_EQ(rt.con.saveScreen(), before);
  }
}

}  // namespace
}  // namespace pos::screen
