#include "sarnid/name_job.h"

#include <string>
#include <string_view>
#include <vector>

#include "jobs/job_frame.h"
#include "sarnid/rules.h"
#include "tables/access.h"

namespace pos::sarnid {

void groupNamePass(Runtime& rt) {
  auto& items = rt.db.areaAt(1);
  auto& groups = rt.db.areaAt(3);
  jobs::toFirstItem(rt);
  const int vend = jobs::fieldOf(rt, "M_VEND");
  const int group = jobs::fieldOf(rt, "M_GROUP");
  const int name = jobs::fieldOf(rt, 3, "G_NAMA");
  items.prepareRewrite();  // the pass rewrites every item
  Value key;
  while (!items.eof()) {
    rt.con.pollBreak();
    jobs::lockedWrite(rt, 1, vend, kUnclassifiedCategory);
    // The whole field text of the item's group code, read from area 1 after
    // the lock, which read the record again.
    key = Value(items.raw(group));
    rt.db.select(3);
    if (groups.seek(key) && matchesGroupPrefix(groups.raw(name))) {
      rt.db.select(1);
      jobs::lockedWrite(rt, 1, vend, kGroupPrefixCategory);
    }
    rt.db.select(1);
    items.unlock();
    items.skip(1);
  }
}

namespace {

// The item's name and barcode as the rules last read them.
struct RuleFields {
  std::string name, urt;

  // Copies both fields from the item's record; true when either differs
  // from the copy held before.
  bool take(const table::WorkArea& items, int nameField, int urtField) {
    const std::string_view n = items.raw(nameField), u = items.raw(urtField);
    if (n == name && u == urt) return false;
    name.assign(n);
    urt.assign(u);
    return true;
  }
};

}  // namespace

void rulePass(Runtime& rt) {
  auto& items = rt.db.areaAt(1);
  auto& categories = rt.db.areaAt(2);
  jobs::toFirstItem(rt);
  const int vend = jobs::fieldOf(rt, "M_VEND");
  const int barcode = jobs::fieldOf(rt, "M_URT");
  const int itemName = jobs::fieldOf(rt, "M_NAMA");
  const int kode = jobs::fieldOf(rt, 2, "KODE");
  std::vector<const Rule*> holding;
  RuleFields fields;
  while (!items.eof()) {
    rt.con.pollBreak();
    // BAR: the item's whole barcode text, trailing blanks included.
    Value& bar = rt.vars.assign("BAR", Value(items.raw(barcode)));
    rt.db.select(2);
    if (categories.seek(bar)) {
      // The found record's KODE stays in work area 2's record while area 1
      // locks and writes.
      rt.db.select(1);
      jobs::lockedWrite(rt, 1, vend, categories.raw(kode));
      items.unlock();
    }
    rt.db.select(1);
    // The rules test the item's fields as they stand: those read when the
    // job came to the item, or by the lock of the category-table step.
    fields.take(items, itemName, barcode);
    matchingRules(fields.name, fields.urt, holding);
    std::size_t next = 0;
    while (next < holding.size()) {
      const Rule& applied = *holding[next++];
      jobs::lockedWrite(rt, 1, vend, applied.code);
      // Locking reads the record again. When another station changed the
      // name or the barcode meanwhile, the rules after this one are tested
      // on the fields as they now stand.
      if (fields.take(items, itemName, barcode)) {
        matchingRules(fields.name, fields.urt, holding);
        std::erase_if(holding, [&](const Rule* r) { return r->position <= applied.position; });
        next = 0;
      }
    }
    items.unlock();
    items.skip(1);
  }
}

void nameJob(Runtime& rt) {
  jobs::start(rt);
  if (!jobs::openWithOrder(rt, 1, "MASTPOS", "MASTPOS1", jobs::kMasterInUse)) return;
  rt.db.select(2);
  if (!tables::NET_USE(rt, "SARNID", false, 5)) {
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
