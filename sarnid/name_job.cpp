#include "sarnid/name_job.h"

#include <vector>

#include "sarnid/rules.h"
#include "sarnid2/job_frame.h"
#include "tables/access.h"

namespace pos::sarnid {

void groupNamePass(Runtime& rt) {
  auto& items = rt.db.areaAt(1);
  auto& groups = rt.db.areaAt(3);
  rt.db.select(1);
  items.goTop();
  const int vend = jobs::fieldOf(rt, "M_VEND");
  const int group = jobs::fieldOf(rt, "M_GROUP");
  rt.db.select(3);
  const int name = jobs::fieldOf(rt, "G_NAMA");
  rt.db.select(1);
  Value key;
  while (!items.eof()) {
    rt.con.pollBreak();
    jobs::lockedWrite(rt, vend, kUnclassifiedCategory);
    // The whole field text of the item's group code, read from area 1.
    key = Value(group >= 0 ? items.raw(group) : std::string_view());
    rt.db.select(3);
    if (groups.seek(key) && name >= 0 && matchesGroupPrefix(groups.raw(name))) {
      rt.db.select(1);
      jobs::lockedWrite(rt, vend, kGroupPrefixCategory);
    }
    rt.db.select(1);
    items.unlock();
    items.skip(1);
  }
}

void rulePass(Runtime& rt) {
  auto& items = rt.db.areaAt(1);
  auto& categories = rt.db.areaAt(2);
  rt.db.select(1);
  items.goTop();
  const int vend = jobs::fieldOf(rt, "M_VEND");
  const int barcode = jobs::fieldOf(rt, "M_URT");
  const int itemName = jobs::fieldOf(rt, "M_NAMA");
  rt.db.select(2);
  const int kode = jobs::fieldOf(rt, "KODE");
  rt.db.select(1);
  std::vector<const Rule*> holding;
  std::string name, urt;
  while (!items.eof()) {
    rt.con.pollBreak();
    // BAR: the item's whole barcode text, trailing blanks included.
    Value& bar = rt.vars.assign("BAR", Value(barcode >= 0 ? items.raw(barcode) : std::string_view()));
    rt.db.select(2);
    if (categories.seek(bar)) {
      std::string found(kode >= 0 ? categories.raw(kode) : std::string_view());
      rt.db.select(1);
      jobs::lockedWrite(rt, vend, found);
      items.unlock();
    }
    rt.db.select(1);
    // The rules read the item's fields as they stand; a record lock re-reads
    // the record, so the texts are copied first.
    name.assign(itemName >= 0 ? items.raw(itemName) : std::string_view());
    urt.assign(barcode >= 0 ? items.raw(barcode) : std::string_view());
    matchingRules(name, urt, holding);
    for (const Rule* rule : holding) jobs::lockedWrite(rt, vend, rule->code);
    items.unlock();
    items.skip(1);
  }
}

void nameJob(Runtime& rt) {
  jobs::start(rt);
  if (!jobs::openWithOrder(rt, 1, "MASTPOS", "MASTPOS1", jobs::kMasterInUse)) return;
  rt.db.select(2);
  if (!tables::netUse(rt, "SARNID", false, 5)) {
    jobs::failurePath(rt, kCategoryInUse);
    return;
  }
  auto& categories = rt.db.area();
  categories.createIndex("B", "BARCODE");
  categories.ordListClear();
  categories.ordListAdd("B");
  if (!jobs::openWithOrder(rt, 3, "GROUP", "GROUP", jobs::kMasterInUse)) return;
  jobs::keyWait(rt);
  jobs::toFirstItem(rt);
  jobs::toFirstItem(rt);
  groupNamePass(rt);
  rulePass(rt);
  jobs::finish(rt, kFinalText);
}

}  // namespace pos::sarnid
