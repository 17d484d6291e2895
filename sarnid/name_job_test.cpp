#include "sarnid/name_job.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>
#include <utility>

#include "jobs/damage_test_util.h"
#include "jobs/job_test_util.h"
#include "platform/console/headless_terminal.h"
#include "platform/ntx/ntx.h"
#include "sarnid/rules.h"

namespace pos::sarnid {
namespace {

using jobs::testing::Item;
using jobs::testing::Shop;
using jobs::testing::Widths;

TEST(NameJob, CodesFromGroupNamesCategoryTableAndRules) {
  Shop s;
  struct Case {
    Item item;
    std::string expected;
    const char* why;
  } cases[] = {
      {{"", "KURSI", "G000", "JUNK", "1111111111111"}, "9999", "nothing holds"},
      {{"", "KURSI", "G001", "JUNK", "1111111111112"}, "9006", "group name BAJU"},
      {{"", "KURSI", "G002", "JUNK", "1111111111113"}, "9999", "group name baju: case counts"},
      {{"", "KURSI", "G009", "JUNK", "1111111111114"}, "9999", "group not found"},
      {{"", "KURSI", "G000", "JUNK", "2222222222222"}, "AB  ", "category table, padded"},
      {{"", "KURSI", "G000", "JUNK", "3333333333333"}, "    ", "category table, blank KODE"},
      {{"", "BONEKA BERUANG", "G001", "JUNK", "2222222222222"}, "9007", "rule over table"},
      {{"", "BONEKA BERUANG", "G000", "JUNK", "1234567800000"}, "9006", "barcode rule after 1"},
      {{"", "MAMAMIA", "G000", "JUNK", "1234567800000"}, "9002", "rule 46 after 42"},
      {{"", "SHAMPOO BAYI", "G000", "JUNK", "1"}, "9001", "overlapping literals"},
      {{"", "JAMBU X", "G000", "JUNK", "1"}, "9015", "JAMBU with its blank"},
      {{"", "JAMBUX", "G001", "JUNK", "1"}, "9006", "JAMBU without: pass-1 code"},
      {{"", "shampoo", "G000", "JUNK", "1"}, "9999", "lower case name"},
      {{"", "KURSI", "G001", "JUNK", "4444444444444", true}, "12  ", "deleted item rewritten"},
      {{"", "KURSI", "G000", "JUNK", "5555555555555"}, "LO  ", "duplicates: lowest record, KODE cut to its width"},
  };
  std::vector<Item> items;
  int n = 0;
  for (auto& c : cases) {
    c.item.sku = "K" + std::to_string(900 - n++);  // index order is the reverse
    items.push_back(c.item);
  }
  s.items(items);
  s.groups({{"G000", "MEJA"}, {"G001", "BAJU ANAK"}, {"G002", "baju anak"}});
  s.categories({{"2222222222222", "AB"},
                {"3333333333333", ""},
                {"4444444444444", "1234"},
                {"5555555555555", "LOW"},
                {"5555555555555", "HIGH"}},
               13, 2);
  // An old B on another key is replaced.
  {
    ntx::KeyBatch k;
    k.keySize = 2;
    k.add("ZZ", 1);
    ASSERT_TRUE(ntx::NtxIndex::build(s.rig.env, s.rig.dir.file("B.ntx"), "KODE", 0, false, k).ok());
  }
  EXPECT_EQ(s.run(nameJob), 0) << s.errors;
  auto codes = s.codes();
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(codes[i], cases[i].expected) << cases[i].why;
  EXPECT_EQ(s.row(10).substr(10, kFinalText.size()), kFinalText);
  EXPECT_EQ(s.row(1).substr(0, 29), "Press any key to continue...x");

  std::vector<ntx::Entry> entries;
  EXPECT_EQ(ntx::checkTree(s.rig.env, s.rig.dir.file("B.ntx"), &entries), "");
  EXPECT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[0].key, "2222222222222");

  // Running it again gives the same codes.
  EXPECT_EQ(s.run(nameJob), 0);
  EXPECT_EQ(s.codes(), codes);
}

TEST(NameJob, BarcodeSeekForEveryRelationOfWidths) {
  struct Case {
    int urt, barcode;
    std::string itemUrt;
    std::vector<std::string> table;  // BARCODE values, KODE "K1", "K2", ...
    std::string expected;
  } cases[] = {
      // Equal widths: the whole text, trailing blanks included.
      {13, 13, "123", {"1234", "123"}, "K2  "},
      {13, 13, "", {"9", ""}, "K2  "},
      {13, 13, "", {"9"}, "9999"},
      // A narrower barcode field: the first key that begins with it.
      {4, 13, "1234", {"1239", "12345", "12340"}, "K3  "},
      {4, 13, "12", {"1234", "12  x"}, "K2  "},
      // A wider one: only the first characters, as many as BARCODE has.
      {15, 6, "123456789", {"123457", "123456"}, "K2  "},
      {15, 6, "12345", {"12345"}, "K1  "},
  };
  for (const auto& c : cases) {
    Shop s;
    Widths w;
    w.urt = c.urt;
    s.items({{"1", "KURSI", "G000", "JUNK", c.itemUrt}}, w);
    s.groups({});
    std::vector<std::pair<std::string, std::string>> rows;
    for (size_t i = 0; i < c.table.size(); ++i) rows.push_back({c.table[i], "K" + std::to_string(i + 1)});
    s.categories(rows, c.barcode, 4);
    EXPECT_EQ(s.run(nameJob), 0) << s.errors;
    EXPECT_EQ(s.codes()[0], c.expected) << c.urt << "/" << c.barcode << " " << c.itemUrt;
  }
}

// A headless terminal whose timed waits (the half-second waits of a record
// lock) first run the next of a list of steps of another station.
class StationTerminal : public HeadlessTerminal {
 public:
  using HeadlessTerminal::HeadlessTerminal;
  std::vector<std::function<void()>> steps;  // run in this order
  std::size_t stepsRun = 0;

  std::optional<int> readKey(int64_t timeoutMs) override {
    if (timeoutMs > 0 && stepsRun < steps.size()) steps[stepsRun++]();
    return HeadlessTerminal::readKey(timeoutMs);
  }
};

// Another station changes item A while the job waits for A's record lock;
// the job's tests after that lock see the fields as the lock read them.
// Index order: A, then B.
TEST(NameJob, TestsAfterALockSeeTheRecordAsTheLockReadIt) {
  using Change = std::vector<std::pair<const char*, const char*>>;
  struct Case {
    const char* why;
    Item a;
    bool inPassTwo;  // else while pass 1 waits for A
    Change change;
    const char* expected;
  } cases[] = {
      {"renamed at the first rule's lock: the later rules on the new name",
       {"A", "BONEKA LUCU", "G000", "JUNK", "1111111111111"}, true, {{"M_NAMA", "SGM 1 SOYA"}}, "9005"},
      {"new barcode at the first rule's lock: the barcode rule holds on it",
       {"A", "BONEKA LUCU", "G000", "JUNK", "1111111111111"}, true, {{"M_URT", "1234567800000"}}, "9006"},
      {"the rule applied at the lock keeps its code when no later rule holds",
       {"A", "BONEKA LUCU", "G000", "JUNK", "1111111111111"}, true, {{"M_NAMA", "KURSI"}}, "9007"},
      {"only the rules after the one applied: an earlier one is not taken",
       {"A", "MAMAMIA", "G000", "JUNK", "1111111111111"}, true, {{"M_NAMA", "BONEKA X"}}, "9002"},
      {"renamed at the category table's lock: the rules on the new name",
       {"A", "KURSI", "G000", "JUNK", "2222222222222"}, true, {{"M_NAMA", "SGM 1 SOYA"}}, "9005"},
      {"new group at pass 1's lock: the group of the record as read",
       {"A", "KURSI", "G000", "JUNK", "1111111111111"}, false, {{"M_GROUP", "G001"}}, "9006"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Shop s;
    s.items({c.a, {"B", "KURSI", "G000", "JUNK", "1111111111111"}});
    s.groups({{"G000", "MEJA"}, {"G001", "BAJU"}});
    s.categories({{"2222222222222", "AB"}});
    // Two stations: one for each of the two items' locks.
    ThrowingErrorHandler h;
    table::TableEngine onA(s.rig.env, h), onB(s.rig.env, h);
    for (auto* station : {&onA, &onB}) {
      station->setExclusiveDefault(false);
      ASSERT_TRUE(station->use("MASTPOS"));
    }
    auto lock = [](table::TableEngine& station, uint32_t recno) {
      station.area().goTo(recno);
      ASSERT_TRUE(station.area().rlock());
    };
    auto changeAndRelease = [&] {
      for (const auto& [field, value] : c.change)
        onA.area().putRaw(onA.area().fieldIndex(field), value);
      onA.area().unlock();
    };
    StationTerminal term(s.rig.clock);
    Console con(term, s.rig.clock);
    if (c.inPassTwo) {
      // Pass 1 waits at B: A is locked then and B released, so that pass 2
      // comes to A and waits for it.
      lock(onB, 2);
      term.steps = {[&] {
                      lock(onA, 1);
                      onB.area().unlock();
                    },
                    changeAndRelease};
    } else {
      lock(onA, 1);
      term.steps = {changeAndRelease};
    }
    // The last key comes long after the lock waits, which would take it.
    term.pushKey('x');
    term.pushKeyAt(60000, 13);
    s.rig.rt.reset();
    EXPECT_EQ(runMain(s.rig.env, con, registerLibrary, nameJob, &s.errors), 0) << s.errors;
    EXPECT_EQ(term.stepsRun, term.steps.size());
    onA.closeAll();
    onB.closeAll();
    EXPECT_EQ(s.codes(), (std::vector<std::string>{c.expected, "9999"}));
  }
}

TEST(NameJob, ACategoryTableInUseEndsWithItsMessageBeforeGroupOpens) {
  Shop s;
  s.items({{"1", "BONEKA", "G000", "JUNK", ""}});
  s.groups({});
  s.categories({});
  ThrowingErrorHandler h;
  table::TableEngine other(s.rig.env, h);
  ASSERT_TRUE(other.use("SARNID", std::nullopt, true));
  s.rig.term.pushKeyAt(6000, 13);
  EXPECT_EQ(s.run(nameJob, {}), 0);
  std::string row22 = s.rig.term.shown().rowText(22);
  EXPECT_NE(row22.find(std::string(kCategoryInUse)), std::string::npos);
  other.closeAll();
  EXPECT_EQ(s.codes(), std::vector<std::string>{"JUNK"});
  EXPECT_FALSE(s.rig.env.exists(s.rig.dir.file("B.ntx")));
}

TEST(NameJob, ACancelInPassTwoLeavesUnvisitedItemsWithTheirPassOneCodes) {
  Shop s;
  // Index order: A1, A2, A3 (record order reversed).
  s.items({{"A3", "MAMAMIA", "G001", "JUNK", ""},
           {"A2", "MAMAMIA", "G000", "JUNK", ""},
           {"A1", "MAMAMIA", "G001", "JUNK", ""}});
  s.groups({{"G000", "MEJA"}, {"G001", "BAJU"}});
  s.categories({});
  s.rig.rt.reset();
  s.rig.term.pushKey('x');
  ThrowingErrorHandler h;
  table::TableEngine other(s.rig.env, h);
  other.setExclusiveDefault(false);
  int code = runMain(
      s.rig.env, s.rig.con, registerLibrary,
      [&](Runtime& rt) {
        // The job's own steps, with another station taking item A2's lock
        // between the passes; Alt+C comes while pass 2 waits for it.
        jobs::start(rt);
        ASSERT_TRUE(jobs::openWithOrder(rt, 1, "MASTPOS", "MASTPOS1", jobs::kMasterInUse));
        rt.db.select(2);
        ASSERT_TRUE(rt.call("NET_USE", {Value("SARNID"), Value(false), Value(5)}).logical());
        rt.db.area().createIndex("B", "BARCODE");
        ASSERT_TRUE(jobs::openWithOrder(rt, 3, "GROUP", "GROUP", jobs::kMasterInUse));
        jobs::keyWait(rt);
        groupNamePass(rt);
        ASSERT_TRUE(other.use("MASTPOS"));
        other.area().goTo(2);
        ASSERT_TRUE(other.area().rlock());
        s.rig.term.pushKeyAt(s.rig.clock.nowMs() + 2000, 302);
        rulePass(rt);
      },
      &s.errors);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(s.errors, "Cancelled at: REC_LOCK\nCalled from MAIN\n");
  other.closeAll();
  // A1 (record 3) got its rule code; A2 and A3 keep their pass-1 codes.
  EXPECT_EQ(s.codes(), (std::vector<std::string>{"9006", "9999", "9002"}));
}

// The base shop of the damaged shops as this job codes it: items of even
// records are in group A002 ("BAJU ANAK"); no item's barcode is in the
// category table and no name matches a rule.
std::string damagedShopCode(int r) {
  return std::string(r % 2 == 0 ? kGroupPrefixCategory : kUnclassifiedCategory);
}

// Damaged shops stop the job with a clear error; sound ones of any width
// of M_VEND run through.
TEST(NameJob, DamagedShopsStopCleanly) {
  jobs::testing::expectDamagedShopsStopCleanly(nameJob, kFinalText, damagedShopCode);
}

// The technician's check names each damage, and after a rebuild of the
// index the job runs through.
TEST(NameJob, CheckNamesTheDamageAndTheJobRunsAfterReindex) {
  jobs::testing::expectCheckAndReindexMend(nameJob, kFinalText, damagedShopCode);
}

}  // namespace
}  // namespace pos::sarnid
