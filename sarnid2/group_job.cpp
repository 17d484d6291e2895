/*
 * groupJob opens MASTPOS in area 1 and GROUP in area 3, returning early if either open fails, then
 * waits for a key. groupPass walks area 1 from its first item, writing the listed or other
 * category into each item's M_VEND according to its M_GROUP, and the job ends with kFinalText.
 */
#include "sarnid2/group_job.h"

#include "jobs/job_frame.h"
#include "sarnid2/group_codes.h"

namespace pos::sarnid2 {

void groupPass(Runtime& rt) {
  jobs::toFirstItem(rt);
  auto& items = rt.db.area();
  const int group = jobs::fieldOf(rt, "M_GROUP");
  const int vend = jobs::fieldOf(rt, "M_VEND");
  items.prepareRewrite();  // the pass rewrites every item
  while (!items.eof()) {
    rt.con.pollBreak();
    rt.db.select(1);
    // The raw field keeps trailing blanks, which a prefix test ignores.
    const bool listed = matchesGroupCode(items.raw(group));
    jobs::lockedWrite(rt, 1, vend, listed ? kListedGroupCategory : kOtherGroupCategory);
    items.unlock();
    rt.db.select(1);
    items.skip(1);
  }
}

void groupJob(Runtime& rt) {
  jobs::start(rt);
  if (!jobs::openWithOrder(rt, 1, "MASTPOS", "MASTPOS1", jobs::kMasterInUse)) return;
  if (!jobs::openWithOrder(rt, 3, "GROUP", "GROUP", jobs::kMasterInUse)) return;
  jobs::keyWait(rt);
  jobs::toFirstItem(rt);
  jobs::toFirstItem(rt);
  groupPass(rt);
  jobs::finish(rt, kFinalText);
}

}  // namespace pos::sarnid2
