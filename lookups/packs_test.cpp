#include "lookups/packs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lookups/routines.h"
#include "lookups/value_print_test_util.h"
#include "platform/testing/dbf_writer.h"
#include "platform/testing/recording_handler.h"
#include "platform/testing/rig.h"

namespace pos::lookups {
namespace {

struct PacksTest : ::testing::Test {
  testing::Rig rig;
  Runtime& rt = *rig.rt;

  PacksTest() { registerLookupRoutines(rt); }

  Value call(std::string_view routine, Args args) { return rt.call(routine, std::move(args)); }

  // An item master of two items under the alias MASTPOS, in work area 1,
  // indexed on the item code.
  void makeMaster() {
    ASSERT_EQ(testing::writeTable(rig.dir.file("MASTPOS.DBF"),
                                {{"M_SKU", 'C', 8}, {"M_BOX", 'N', 5}, {"M_PCS", 'N', 5}},
                                {{"A1", 10, 12}, {"B2", 4, 6}}, {2026, 1, 5}),
              "");
    rt.db.select(1);
    ASSERT_TRUE(rt.db.use("MASTPOS"));
    ASSERT_TRUE(rt.db.area().createIndex("MASTPOS1", "M_SKU"));
  }
};

TEST_F(PacksTest, LayoutsOfEveryExample) {
  struct Case {
    const char* routine;
    double pieces, perCarton, perBox;
    const char* want;
  } cases[] = {
      {"K2P", 250, 10, 12, "2/0/10"},
      {"K2P", 5, 10, 12, "0/0/5"},
      {"K2P", 0, 10, 12, "0/0/0"},
      {"K2P", -7, 1, 5, "-1/0/-2"},           // parts cut toward zero
      {"K2P", 1200000, 10, 12, "****/0/0"},   // 10000 cartons do not fit
      {"CBP", 250, 10, 12, "    2   0   10"},
      {"CBP", 250, 0, 12, "    0  20   10"},  // no boxes a carton: boxes and pieces only
      {"CBP", 250, 10, 0, "    0   0  250"},  // no pieces a box: all pieces
      {"CP", 250, 10, 12, "    2/    10"},
      {"CLP", 250, 10, 12, "   0   2  10"},   // a dozen a box: cartons in the middle
      {"CLP", 250, 10, 6, "   4   1   4"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(call(c.routine, {Value(c.pieces, 0), Value(c.perCarton, 0), Value(c.perBox, 0)}),
              Value(c.want))
        << c.routine << "(" << c.pieces << ", " << c.perCarton << ", " << c.perBox << ")";
  }
}

// A zero divisor goes to the error handler, which answers 0 without asking.
TEST_F(PacksTest, ZeroPackSizesAreZeroDivisorsAnsweredWithZero) {
  testing::RecordingHandler rec(ErrorChoice::Default);
  rt.setErrorHandler(&rec);
  EXPECT_EQ(call("CBP", {Value(250), Value(10), Value(0)}), Value("    0   0  250"));
  ASSERT_EQ(rec.errors.size(), 2u);  // cartons and boxes
  EXPECT_EQ(errorMessage(rec.errors[0]), "Error BASE/1340  Zero divisor: /");
  EXPECT_TRUE(rec.errors[0].canDefault);
}

TEST_F(PacksTest, PartsGoToTheCallersVariablesAndArgumentsStayPrivate) {
  for (const char* name : {"_K", "_B", "_P", "_KK", "KEM_1", "PIECES"}) rt.vars.makePublic(name) = Value("host's");
  EXPECT_EQ(call("K2P", {Value(250), Value(10), Value(12)}), Value("2/0/10"));
  EXPECT_EQ(rt.var("_K"), Value(2));
  EXPECT_EQ(rt.var("_B"), Value(0));
  EXPECT_EQ(rt.var("_P"), Value(10));
  EXPECT_EQ(rt.var("_KK"), Value("2/"));
  EXPECT_EQ(rt.var("KEM_1"), Value("host's"));
  EXPECT_EQ(rt.var("PIECES"), Value("host's"));
  // Names the caller lacks live only for the call.
  EXPECT_FALSE(rt.vars.exists("_BB"));
  EXPECT_FALSE(rt.vars.exists("_PP"));

  // The dozen case sets the parts as shown; CP leaves the boxes alone.
  call("CLP", {Value(250), Value(10), Value(12)});
  EXPECT_EQ(rt.var("_K"), Value(0));
  EXPECT_EQ(rt.var("_B"), Value(2));
  call("CP", {Value(130), Value(10), Value(12)});
  EXPECT_EQ(rt.var("_K"), Value(1));
  EXPECT_EQ(rt.var("_B"), Value(2));
  EXPECT_EQ(rt.var("_P"), Value(10));
}

TEST_F(PacksTest, SeekCbpTakesThePackSizesFromTheItemMaster) {
  makeMaster();
  rt.vars.makePublic("KEM_2") = Value("host's");
  rt.db.select(7);
  struct Case {
    const char* code;
    double pieces;
    const char* want;
    double perCarton, perBox;
  } cases[] = {
      {"A1", 250, "    2   0   10", 10, 12},
      {"B2", 250, "   10   1    4", 4, 6},
      {"ZZ", 250, "  250   0    0", 1, 1},  // absent: one piece a carton
  };
  for (const Case& c : cases) {
    EXPECT_EQ(call("SEEKCBP", {Value(c.code), Value(c.pieces, 0)}), Value(c.want)) << c.code;
    EXPECT_EQ(rt.db.current(), 7);
    EXPECT_EQ(rt.var("KEM_2"), Value(c.perBox, 0)) << c.code;  // the caller's, changed
  }
  EXPECT_TRUE(rt.db.areaAt(1).eof());  // the master stays at its end
  EXPECT_FALSE(rt.vars.exists("KEM_1"));
}

TEST_F(PacksTest, ArgumentsAreRequiredNumbers) {
  testing::RecordingHandler rec(ErrorChoice::Default);
  rt.setErrorHandler(&rec);
  struct Case {
    const char* routine;
    Args args;
  } cases[] = {
      {"K2P", {Value(250), Value(10)}},
      {"CLP", {Value("250"), Value(10), Value(12)}},
      {"SEEKCBP", {Value(250), Value(250)}},
  };
  for (auto& c : cases) {
    rec.errors.clear();
    EXPECT_EQ(call(c.routine, c.args), Value("")) << c.routine;
    ASSERT_EQ(rec.errors.size(), 1u) << c.routine;
    EXPECT_EQ(rec.errors[0].description, "Argument error") << c.routine;
  }
}

}  // namespace
}  // namespace pos::lookups
