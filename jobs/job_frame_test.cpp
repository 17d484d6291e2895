#include "jobs/job_frame.h"

#include <gtest/gtest.h>

#include "jobs/job_test_util.h"

namespace pos::jobs {
namespace {

using testing::Shop;

// lockedWrite writes the work area it is given, whichever area is current:
// it selects that area, locks the record there and writes it; the other
// area's record stays as it was.
TEST(JobFrame, LockedWriteWritesTheAreaItIsGiven) {
  Shop s;
  s.items({{"1", "X", "G001", "JUNK", ""}, {"2", "Y", "G002", "JUNK", ""}});
  s.groups({{"G001", "GROUP ONE"}});
  Runtime& rt = *s.rig.rt;
  registerLibrary(rt);
  start(rt);
  ASSERT_TRUE(openWithOrder(rt, 1, "MASTPOS", "MASTPOS1", kMasterInUse));
  ASSERT_TRUE(openWithOrder(rt, 3, "GROUP", "GROUP", kMasterInUse));
  toFirstItem(rt);
  const int vend = fieldOf(rt, 1, "M_VEND");
  rt.db.select(3);
  rt.db.area().goTop();
  lockedWrite(rt, 1, vend, "9019");
  EXPECT_EQ(rt.db.current(), 1);
  EXPECT_EQ(rt.db.areaAt(1).raw(vend), "9019");
  EXPECT_EQ(rt.db.areaAt(3).raw(0), "G001");
  EXPECT_EQ(rt.db.areaAt(3).raw(1), std::string("GROUP ONE").append(11, ' '));
  rt.db.closeAll();
  EXPECT_EQ(s.codes(), (std::vector<std::string>{"9019", "JUNK"}));
}

}  // namespace
}  // namespace pos::jobs
