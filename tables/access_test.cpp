#include <gtest/gtest.h>

#include "platform/testing/recording_handler.h"
#include "tables/access.h"
#include "tables/tables_test_util.h"

namespace pos::tables {
namespace {

struct AccessTest : TablesTest {
  AccessTest() { makeTable("ITEMS.DBF", {"C0", "C1", "C2"}); }
};

TEST_F(AccessTest, NetUseGivesUpAfterFiveAttemptsAndFiveWaitsWhileHeldExclusively) {
  ASSERT_TRUE(other.use("ITEMS", std::nullopt, true));
  // Marked locked behind the holder's back: the marker step cannot open the
  // file, so the marker stays.
  setFirstByte(rig.dir.file("ITEMS.DBF"), 0x1A);
  EXPECT_EQ(rt.call("NET_USE", {Value("ITEMS"), Value(false), Value(5)}), Value(false));
  EXPECT_EQ(now(), 5000);
  EXPECT_FALSE(rt.db.area().used());
  EXPECT_TRUE(rt.db.netErr());
  EXPECT_EQ(firstByte(rig.dir.file("ITEMS.DBF")), 0x1A);

  // A count of 2.5 makes three attempts; a negative count none.
  EXPECT_FALSE(NET_USE(rt, "ITEMS", false, 2.5));
  EXPECT_EQ(now(), 8000);
  EXPECT_FALSE(NET_USE(rt, "ITEMS", false, -1));
  EXPECT_EQ(now(), 8000);
}

TEST_F(AccessTest, NetUseReleasesTheMarkerOnceAndOpens) {
  const std::string path = rig.dir.file("ITEMS.DBF");
  setFirstByte(path, 0x1A);
  EXPECT_TRUE(NET_USE(rt, "items", false, 5));  // names match without regard to case
  EXPECT_EQ(now(), 0);
  EXPECT_EQ(firstByte(path), 0x03);
  EXPECT_TRUE(rt.db.area().used());
  EXPECT_FALSE(rt.db.area().exclusive());
  // Shared: another station opens it too.
  EXPECT_TRUE(other.use("ITEMS"));
  EXPECT_FALSE(other.netErr());
}

TEST_F(AccessTest, NetUseLeavesOtherFirstBytesAndNamesWithExtensionAlone) {
  const std::string path = rig.dir.file("ITEMS.DBF");
  setFirstByte(path, 0x83);
  EXPECT_TRUE(NET_USE(rt, "ITEMS", true, 5));
  EXPECT_EQ(firstByte(path), 0x83);
  EXPECT_TRUE(rt.db.area().exclusive());
  rt.db.closeAll();

  // "ITEMS.DBF" + ".dbf" names no file: the marker stays, the open works.
  setFirstByte(path, 0x03);
  std::string before = testing::readFile(path);
  EXPECT_TRUE(NET_USE(rt, "ITEMS.DBF", false, 1));
  EXPECT_EQ(testing::readFile(path), before);
  EXPECT_FALSE(NET_USE(rt, "ITEMS.DBF", false, -2));
}


TEST_F(AccessTest, NetUseHandsOtherOpenFailuresToTheErrorHandler) {
  testing::RecordingHandler rec(ErrorChoice::Default);
  rec.script = {ErrorChoice::Retry, ErrorChoice::Default};
  rt.setErrorHandler(&rec);
  EXPECT_TRUE(NET_USE(rt, "NOSUCH", false, 5));  // Default: true with nothing open
  EXPECT_FALSE(rt.db.area().used());
  ASSERT_EQ(rec.errors.size(), 2u);
  EXPECT_EQ(errorMessage(rec.errors[0]), "Error DBFNTX/1001  Open error: NOSUCH.dbf");
  EXPECT_EQ(rec.errors[0].osCode, 2);
  EXPECT_TRUE(rec.errors[0].canRetry && rec.errors[0].canDefault);
  EXPECT_EQ(now(), 0);  // no retries of its own
}

TEST_F(AccessTest, KunciChangesOnlyMarkerValues) {
  const std::string path = rig.dir.file("ITEMS.DBF");
  struct Case {
    unsigned char before;
    bool lock;
    bool result;
    unsigned char after;
  } cases[] = {
      {0x04, true, true, 0x1A}, {0x03, true, true, 0x1A}, {0x1A, false, true, 0x03},
      {0x03, false, true, 0x03}, {0x00, true, false, 0x00}, {0x83, true, false, 0x83},
  };
  for (const auto& c : cases) {
    setFirstByte(path, c.before);
    EXPECT_EQ(KUNCI(rt, "ITEMS.DBF", c.lock), c.result) << int(c.before);
    EXPECT_EQ(firstByte(path), c.after) << int(c.before);
  }
  EXPECT_FALSE(KUNCI(rt, "MISSING.DBF", true));
  // Held exclusively elsewhere: the open fails and nothing changes.
  setFirstByte(path, 0x03);
  ASSERT_TRUE(other.use("ITEMS", std::nullopt, true));
  EXPECT_FALSE(KUNCI(rt, "ITEMS.DBF", true));
  EXPECT_EQ(firstByte(path), 0x03);
}

TEST_F(AccessTest, LockRetriesCountHalfSeconds) {
  ASSERT_TRUE(NET_USE(rt, "ITEMS", false, 1));
  ASSERT_TRUE(other.use("ITEMS"));
  other.area().goTop();
  ASSERT_TRUE(other.area().rlock());
  rt.db.area().goTop();

  struct Case {
    double count;
    int64_t waitedMs;
  } recCases[] = {{1, 1000}, {0.7, 1000}, {5, 5000}, {-1, 0}};
  for (const auto& c : recCases) {
    int64_t t0 = now();
    EXPECT_FALSE(REC_LOCK(rt, c.count));
    EXPECT_EQ(now() - t0, c.waitedMs) << c.count;
  }
  // FIL_LOCK waits before each retry and not after the last.
  int64_t t0 = now();
  EXPECT_FALSE(FIL_LOCK(rt, 0.5));
  EXPECT_EQ(now() - t0, 500);
  t0 = now();
  EXPECT_FALSE(FIL_LOCK(rt, 1));
  EXPECT_EQ(now() - t0, 1000);

  // A key ends a wait early and is consumed; the wait still counts.
  rig.term.pushKeyAt(now() + 100, 'k');
  t0 = now();
  EXPECT_FALSE(REC_LOCK(rt, 1));
  EXPECT_EQ(now() - t0, 600);
  EXPECT_EQ(rig.term.keysLeft(), 0u);
  EXPECT_EQ(rt.con.typeAheadCount(), 0u);

  // Released elsewhere: the next try succeeds at once.
  other.area().unlock();
  t0 = now();
  EXPECT_TRUE(REC_LOCK(rt, 0));
  EXPECT_EQ(now(), t0);
}

TEST_F(AccessTest, ExclusiveTablesLockAtOnce) {
  ASSERT_TRUE(NET_USE(rt, "ITEMS", true, 1));
  rt.db.area().goTop();
  EXPECT_TRUE(rt.call("REC_LOCK", {Value(1)}).logical());
  EXPECT_TRUE(rt.call("FIL_LOCK", {Value(1)}).logical());
  EXPECT_EQ(now(), 0);
}

TEST_F(AccessTest, AddRecAppendsALockedBlankRecordAndReleasesEarlierLocks) {
  ASSERT_TRUE(NET_USE(rt, "ITEMS", false, 1));
  auto& a = rt.db.area();
  a.goTop();
  ASSERT_TRUE(REC_LOCK(rt, 0));
  EXPECT_TRUE(rt.call("ADD_REC", {Value(0)}).logical());
  EXPECT_EQ(a.recno(), 4u);
  EXPECT_EQ(a.lastRec(), 4u);
  EXPECT_EQ(a.get(0), Value("    "));
  ASSERT_TRUE(other.use("ITEMS"));
  other.area().goTo(1);
  EXPECT_TRUE(other.area().rlock());  // record 1 was released by the append
  other.area().goTo(4);
  EXPECT_FALSE(other.area().rlock());  // the new record is locked
  EXPECT_EQ(other.area().lastRec(), 4u);
}

TEST_F(AccessTest, RoutinesCheckTheirRequiredArguments) {
  testing::RecordingHandler rec(ErrorChoice::Default);
  rt.setErrorHandler(&rec);
  EXPECT_EQ(rt.call("NET_USE", {Value("ITEMS"), Value(false)}), Value(false));
  EXPECT_EQ(rt.call("REC_LOCK"), Value(false));
  EXPECT_EQ(rt.call("KUNCI"), Value(false));
  ASSERT_EQ(rec.errors.size(), 3u);
  // Quit alone: a handler that returns anyway gets false, and the routine
  // did nothing (no wait, nothing opened).
  for (const Error& e : rec.errors) {
    EXPECT_EQ(e.description, "Argument error");
    EXPECT_FALSE(e.canRetry || e.canDefault);
  }
  EXPECT_EQ(errorMessage(rec.errors[1]), "Error BASE/1003  Argument error: REC_LOCK");
  EXPECT_EQ(now(), 0);
  EXPECT_FALSE(rt.db.area().used());
}

}  // namespace
}  // namespace pos::tables
