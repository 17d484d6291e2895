#include "tables/browse.h"

#include <gtest/gtest.h>

#include "platform/console/keys.h"
#include "tables/tables_test_util.h"

namespace pos::tables {
namespace {

// Records 1 to 3 hold C, A, B: in the order of CODE they come 2, 3, 1.
struct BrowseTest : TablesTest {
  table::WorkArea& a = rt.db.area();
  BrowseTest() {
    makeTable("ITEMS.DBF", {"C", "A", "B"});
    makeTable("EMPTY.DBF", {});
    EXPECT_TRUE(rt.db.use("ITEMS"));
    EXPECT_TRUE(a.createIndex("ITEMS", "CODE"));
  }
  // Whether record `r` carries the delete mark in the file, as another
  // station reads it.
  bool deletedInFile(uint32_t r) {
    if (!other.area().used()) {
      EXPECT_TRUE(other.use("ITEMS"));
    }
    other.area().goTo(r);
    return other.area().deleted();
  }
};

TEST_F(BrowseTest, ForwardAndBackWrapInTheControllingOrder) {
  struct Case {
    uint32_t from;
    const char* routine;
    uint32_t to;
  };
  const std::vector<Case> cases = {
      {2, "FOWARD", 3}, {3, "FOWARD", 1}, {1, "FOWARD", 2},  // the last wraps to the first
      {1, "BACK", 3},   {3, "BACK", 2},   {2, "BACK", 1},    // the first wraps to the last
  };
  for (const auto& c : cases) {
    a.goTo(c.from);
    EXPECT_EQ(rt.call(c.routine), Value(""));
    EXPECT_EQ(a.recno(), c.to) << c.routine << " from " << c.from;
  }
}

TEST_F(BrowseTest, OnAnEmptyTableTheAreaStaysAtItsEnd) {
  ASSERT_TRUE(rt.db.use("EMPTY"));
  rt.call("FOWARD");
  EXPECT_TRUE(a.eof());
  rt.call("BACK");
  EXPECT_TRUE(a.eof());
  rig.term.pushKey('y');
  EXPECT_EQ(rt.call("ERASER"), Value(""));
  EXPECT_TRUE(a.eof());
  EXPECT_EQ(a.lastRec(), 0u);
  EXPECT_EQ(rig.term.keysLeft(), 0u);  // the question was asked
}

TEST_F(BrowseTest, EraserAsksThenDeletesUnderTheLockAndMovesOn) {
  a.goTo(2);
  rig.term.pushKey('n');
  EXPECT_EQ(rt.call("ERASER"), Value(""));
  EXPECT_EQ(a.recno(), 2u);
  EXPECT_FALSE(deletedInFile(2));

  // Yes on the last record in order: deleted, and on to the first. The
  // host's file lock goes with the record lock.
  a.goTo(1);
  ASSERT_TRUE(a.flock());
  rig.term.pushKey(keys::Enter);
  rt.call("ERASER");
  EXPECT_TRUE(deletedInFile(1));
  EXPECT_EQ(a.recno(), 2u);
  EXPECT_FALSE(a.fileLocked());
  EXPECT_EQ(a.lockedRecord(), 0u);
  EXPECT_TRUE(other.area().rlock());
  // A deleted record stays in the order.
  other.area().unlock();
  rt.call("BACK");
  EXPECT_EQ(a.recno(), 1u);
  EXPECT_TRUE(a.deleted());
}

TEST_F(BrowseTest, EraserWaitsForTheLockAnotherStationHolds) {
  ASSERT_TRUE(other.use("ITEMS"));
  other.area().goTo(3);
  ASSERT_TRUE(other.area().rlock());
  a.goTo(3);
  // The other station lets the record go once two seconds have passed; each
  // wait gives back our index read locks first, as the runtime's hook does.
  bool stillThereWhileHeld = false;
  rt.con.setWaitHook([&] {
    rt.db.releaseReadLocks();
    if (now() >= 2000 && other.area().lockedRecord() == 3) {
      stillThereWhileHeld = !deletedInFile(3);
      other.area().unlock();
    }
  });
  rig.term.pushKey('Y');
  rt.call("ERASER");
  EXPECT_GE(now(), 2000);
  EXPECT_TRUE(stillThereWhileHeld);
  EXPECT_TRUE(deletedInFile(3));
  EXPECT_EQ(a.recno(), 1u);
}

}  // namespace
}  // namespace pos::tables
