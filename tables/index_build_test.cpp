#include "tables/index_build.h"

#include <gtest/gtest.h>

#include "platform/console/keys.h"
#include "platform/ntx/ntx.h"
#include "tables/tables_test_util.h"

namespace pos::tables {
namespace {

struct CreaNtxTest : TablesTest {
  std::string table = rig.dir.file("ITEMS.DBF");
  // The index file, found as the programs find names: in any case.
  std::string index() { return rig.env.resolve(rig.dir.file("ITEMS1.NTX")); }
  // Record 3 is deleted; records 1 and 3 share a key.
  CreaNtxTest() { makeTable("ITEMS.DBF", {"B", "A", "*B", "C"}); }

  Value creaNtx(const std::string& key = "CODE") {
    return rt.call("CREA_NTX", {Value("ITEMS"), Value(key), Value("ITEMS1")});
  }
  // Row 22 as the message box showed it while it waited.
  std::string message() {
    std::string row = rig.term.shown().rowText(22).substr(1, 77);
    return row.substr(row.find_first_not_of(' '), row.find_last_not_of(' ') - row.find_first_not_of(' ') + 1);
  }
  // The index's entries as "KEY:RECNO" after the tree checker passed it.
  std::vector<std::string> entries() {
    std::vector<ntx::Entry> got;
    EXPECT_EQ(ntx::checkTree(rig.env, index(), &got), "");
    std::vector<std::string> out;
    for (const auto& e : got) out.push_back(e.key + ":" + std::to_string(e.recno));
    return out;
  }
};

TEST_F(CreaNtxTest, BuildsTheIndexInItsWindowAndMarksTheTableLocked) {
  struct Case {
    unsigned char before, after;
  };
  for (const Case c : {Case{0x03, 0x1A}, Case{0x1A, 0x1A}, Case{0x04, 0x1A}, Case{0x83, 0x83}}) {
    setFirstByte(table, c.before);
    rt.con.clearScreen();
    const std::string screen = rt.con.saveScreen();
    rig.term.pushKey(keys::Enter);
    EXPECT_EQ(creaNtx(), Value(""));
    EXPECT_EQ(firstByte(table), c.after) << int(c.before);
    // Every record, the deleted one too; equal keys in record order.
    EXPECT_EQ(entries(), (std::vector<std::string>{"A   :2", "B   :1", "B   :3", "C   :4"}));
    EXPECT_FALSE(rt.db.area().used());
    EXPECT_EQ(rt.con.saveScreen(), screen);
    EXPECT_EQ(rt.var("NO_LYR"), Value(0));
  }
  // While "End Of Indexing" waited, the indexing window stood beneath it.
  EXPECT_EQ(message(), "End Of Indexing");
  const Screen& shown = rig.term.shown();
  EXPECT_EQ(shown.rowText(13).substr(6, 70), "\xD5" + std::string(68, '\xCD') + "\xB8");
  EXPECT_EQ(shown.rowText(14).substr(6, 52),
            "\xB3" + std::string(16, ' ') + " *** Indexing File : ITEMS.dbf *** ");
  EXPECT_EQ(shown.rowText(14).substr(58, 18), std::string(17, ' ') + "\xB3");
  EXPECT_EQ(shown.rowText(15).substr(6, 1), "\xD4");

  // The table engine reads the new file as an order.
  setFirstByte(table, 0x03);
  ASSERT_TRUE(other.use("ITEMS"));
  ASSERT_TRUE(other.area().ordListAdd("ITEMS1"));
  std::string walk;
  for (other.area().goTop(); !other.area().eof(); other.area().skip()) walk += std::to_string(other.area().recno());
  EXPECT_EQ(walk, "2134");
}

TEST_F(CreaNtxTest, ReplacesAnIndexOnAnotherKey) {
  ASSERT_TRUE(other.use("ITEMS"));
  ASSERT_TRUE(other.area().createIndex("ITEMS1", "\"X\"+CODE"));
  other.closeAll();
  rig.term.pushKey(keys::Enter);
  creaNtx("SUBSTR(CODE,1,1)");
  EXPECT_EQ(entries(), (std::vector<std::string>{"A:2", "B:1", "B:3", "C:4"}));
  std::unique_ptr<ntx::NtxIndex> idx;
  ASSERT_TRUE(ntx::NtxIndex::open(rig.env, index(), false, idx).ok());
  EXPECT_EQ(idx->keyExpr(), "SUBSTR(CODE,1,1)");
}

TEST_F(CreaNtxTest, ATableInUseIsReportedAndNothingIsBuilt) {
  makeTable("OTHER.DBF", {"X"});
  ASSERT_TRUE(rt.db.use("OTHER"));
  ASSERT_TRUE(other.use("ITEMS"));  // shared elsewhere: no exclusive open
  setFirstByte(table, 0x1A);
  rig.term.pushKeyAt(9000, keys::Enter);
  EXPECT_EQ(creaNtx(), Value(""));
  EXPECT_EQ(message(), "File ITEMS.dbf in used, please retry later");
  ASSERT_EQ(rig.term.tones().size(), 1u);
  EXPECT_EQ(rig.term.tones()[0].atMs, 5000);  // the box came after five one-second waits
  EXPECT_FALSE(rig.env.exists(index()));
  EXPECT_FALSE(rt.db.area().used());  // the area's former table was closed
  EXPECT_EQ(firstByte(table), 0x03);  // released before the attempts
}

TEST_F(CreaNtxTest, AMissingTableIsReportedAndTheAreaKeepsItsTable) {
  ASSERT_TRUE(rt.db.use("ITEMS"));
  rig.term.pushKey(keys::Enter);
  EXPECT_EQ(rt.call("CREA_NTX", {Value("NOSUCH"), Value("CODE"), Value("NOSUCH")}), Value(""));
  EXPECT_EQ(message(), "File NOSUCH.dbf not found ...");
  EXPECT_EQ(rt.db.area().alias(), "ITEMS");
  EXPECT_FALSE(rig.env.exists(rig.env.resolve(rig.dir.file("NOSUCH.NTX"))));
}

}  // namespace
}  // namespace pos::tables
