#include "sarnid2/group_job.h"

#include <gtest/gtest.h>

#include "jobs/damage_test_util.h"
#include "sarnid2/group_codes.h"
#include "jobs/job_test_util.h"

namespace pos::sarnid2 {
namespace {

using jobs::testing::Item;
using jobs::testing::Shop;

TEST(GroupJob, ClassifiesEveryItemByItsGroupCode) {
  Shop s;
  struct Case {
    std::string group;
    std::string code;
  } cases[] = {
      {"A002", "9019"}, {"a002", "9020"}, {"010X", "9019"}, {"01 0", "9020"},
      {"P 01", "9019"}, {"P01 ", "9020"}, {"", "9020"},     {"W001", "9019"},
      {"Z999", "9020"}, {"M016", "9019"},
  };
  std::vector<Item> items;
  int n = 0;
  for (const auto& c : cases) items.push_back({"S" + std::to_string(100 - n++), "ITEM", c.group, "JUNK", ""});
  items[3].deleted = true;  // a deleted item is rewritten like any other
  s.items(items);
  s.groups({{"A002", "ANYTHING"}});
  EXPECT_EQ(s.run(groupJob), 0);
  auto codes = s.codes();
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(codes[i], cases[i].code) << cases[i].group;

  // The screen: the prompt and the echoed key on row 1, the final text at
  // row 10, column 10; the last key shows nowhere.
  EXPECT_EQ(s.row(1).substr(0, 29), "Press any key to continue...x");
  EXPECT_EQ(s.row(10).substr(10, kFinalText.size()), kFinalText);
  EXPECT_EQ(s.row(2), std::string(80, ' '));
  EXPECT_EQ(s.rig.term.keysLeft(), 0u);

  // A second run gives the same result.
  EXPECT_EQ(s.run(groupJob), 0);
  EXPECT_EQ(s.codes(), codes);
}

TEST(GroupJob, LongerGroupFieldsAndShortOnesCompareByPrefix) {
  Shop s;
  jobs::testing::Widths w;
  w.group = 6;
  w.vend = 2;  // codes are cut to the field's width
  s.items({{"1", "X", "A002xy", "", ""}, {"2", "X", "010", "", ""}, {"3", "X", "A00", "", ""}}, w);
  s.groups({});
  EXPECT_EQ(s.run(groupJob, {13, 13}), 0);
  EXPECT_EQ(s.codes(), (std::vector<std::string>{"90", "90", "90"}));
  // Enter leaves nothing after the prompt.
  EXPECT_EQ(s.row(1).substr(0, 29), "Press any key to continue... ");
}

TEST(GroupJob, AnEmptyMasterEndsAfterTheFirstKey) {
  Shop s;
  s.items({});
  s.groups({});
  EXPECT_EQ(s.run(groupJob), 0);
  EXPECT_EQ(s.row(10).substr(10, kFinalText.size()), kFinalText);
}

TEST(GroupJob, ATableInUseEndsWithTheMessageAndNoWrite) {
  for (const char* held : {"MASTPOS", "GROUP"}) {
    Shop s;
    s.items({{"1", "X", "A002", "JUNK", ""}});
    s.groups({});
    ThrowingErrorHandler h;
    table::TableEngine other(s.rig.env, h);
    ASSERT_TRUE(other.use(held, std::nullopt, true));
    // The key comes after the retries (a key typed during them would end a
    // wait early and be consumed).
    s.rig.term.pushKeyAt(6000, 'k');
    EXPECT_EQ(s.run(groupJob, {}), 0) << s.errors;
    // Five attempts and five one-second waits, then the box until the key.
    ASSERT_EQ(s.rig.term.tones().size(), 1u);
    EXPECT_EQ(s.rig.term.tones()[0].atMs, 5000) << held;
    std::string row22 = s.rig.term.shown().rowText(22);
    EXPECT_EQ(row22.substr(16, jobs::kMasterInUse.size()), jobs::kMasterInUse) << held;
    EXPECT_EQ(s.row(1), std::string(80, ' '));  // no key wait
    other.closeAll();
    EXPECT_EQ(s.codes(), std::vector<std::string>{"JUNK"});
  }
}

TEST(GroupJob, AMissingTableGoesToTheErrorHandler) {
  Shop s;
  s.items({{"1", "X", "A002", "JUNK", ""}});
  // No GROUP.DBF: the alert; Quit ends with 1 and the chain on the error
  // output.
  EXPECT_EQ(s.run(groupJob, {'Q'}), 1);
  EXPECT_NE(s.errors.find("Error DBFNTX/1001  Open error: GROUP.dbf (DOS Error 2)"), std::string::npos)
      << s.errors;
  EXPECT_NE(s.errors.find("Called from NET_USE\nCalled from MAIN\n"), std::string::npos) << s.errors;

  // Default: NET_USE returns true with nothing open, and clearing the
  // orders of the empty work area is an error that offers Quit alone.
  s.errors.clear();
  EXPECT_EQ(s.run(groupJob, {'D', 13}), 1);
  EXPECT_NE(s.errors.find("Workarea not in use"), std::string::npos) << s.errors;
  EXPECT_EQ(s.codes(), std::vector<std::string>{"JUNK"});
}

TEST(GroupJob, CancelAtTheKeyWaitEndsWithCodeZero) {
  Shop s;
  s.items({{"1", "X", "A002", "JUNK", ""}});
  s.groups({});
  EXPECT_EQ(s.run(groupJob, {302}), 0);
  EXPECT_EQ(s.errors.rfind("Cancelled at: ", 0), 0u) << s.errors;
  EXPECT_EQ(s.codes(), std::vector<std::string>{"JUNK"});
}

TEST(GroupJob, WaitsForAnItemLockedByAnotherStation) {
  Shop s;
  s.items({{"1", "X", "A002", "JUNK", ""}, {"2", "X", "B999", "JUNK", ""}});
  s.groups({});
  ThrowingErrorHandler h;
  table::TableEngine other(s.rig.env, h);
  other.setExclusiveDefault(false);
  ASSERT_TRUE(other.use("MASTPOS"));
  other.area().goTo(2);
  ASSERT_TRUE(other.area().rlock());
  // The job waits at item 2 in half-second steps; a key typed meanwhile
  // ends one wait and is consumed; Alt+C at 3 s ends the program there.
  s.rig.term.pushKey('x');
  s.rig.term.pushKeyAt(1200, 'y');
  s.rig.term.pushKeyAt(3000, 302);
  s.rig.rt.reset();
  EXPECT_EQ(runMain(s.rig.env, s.rig.con, registerLibrary, groupJob, &s.errors), 0);
  EXPECT_EQ(s.errors, "Cancelled at: REC_LOCK\nCalled from MAIN\n");
  other.closeAll();
  EXPECT_EQ(s.codes(), (std::vector<std::string>{"9019", "JUNK"}));
}

// The base shop of the damaged shops as this job codes it: items of even
// records are in group A002.
std::string damagedShopCode(int r) {
  return std::string(r % 2 == 0 ? kListedGroupCategory : kOtherGroupCategory);
}

// Damaged shops stop the job with a clear error; sound ones of any width
// of M_VEND run through.
TEST(GroupJob, DamagedShopsStopCleanly) {
  jobs::testing::expectDamagedShopsStopCleanly(groupJob, kFinalText, damagedShopCode);
}

// The technician's check names each damage, and after a rebuild of the
// index the job runs through.
TEST(GroupJob, CheckNamesTheDamageAndTheJobRunsAfterReindex) {
  jobs::testing::expectCheckAndReindexMend(groupJob, kFinalText, damagedShopCode);
}

}  // namespace
}  // namespace pos::sarnid2
