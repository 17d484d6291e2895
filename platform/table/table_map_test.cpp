// Records read and written through the table's shared mapping: what one
// station writes is the file's content at once for every other station
// (mapped or not), records appended past the mapping are read and written
// all the same, and the pages touched are given back within the engine's
// resident budget (or the mapping is dropped when the walk order would map
// pages anew at nearly every record).
#include <algorithm>
#include <random>

#include "platform/env/counting_env.h"
#include "platform/table/table_test_util.h"

namespace pos::table::test {
namespace {

// Passes everything to PosixEnv and counts the calls; `mapping` false: its
// files cannot be mapped.
class MapEnv : public CountingEnv {
 public:
  explicit MapEnv(Env& inner, bool mapping = true) : CountingEnv(inner) {
    refuseMapShared(!mapping);
  }
};

class MapTest : public EngineFixture {
 protected:
  MapTest() : mapped(env), unmapped(env, false), a(mapped, handler), b(unmapped, handler2) {
    DbfBuilder t = itemTable();
    for (int i = 1; i <= 4; ++i) t.add({"C" + std::to_string(i), "NAME" + std::to_string(i)});
    t.write(p("T.dbf"));
  }
  std::string name(int rec) { return DbfImage::parse(readFile(p("T.dbf"))).field(size_t(rec - 1), "NAME"); }

  MapEnv mapped, unmapped;
  RecordingHandler handler2;
  TableEngine a, b;  // a maps its tables, b cannot
};

TEST_F(MapTest, WritesAreTheFilesContentForEveryStation) {
  ASSERT_TRUE(a.use(p("T"), std::nullopt, false));
  ASSERT_TRUE(b.use(p("T"), std::nullopt, false));
  ASSERT_TRUE(engine.use(p("T"), std::nullopt, false, true));  // read-only, mapped too
  EXPECT_EQ(mapped.total().maps, 1);
  const long readsAtOpen = mapped.total().reads;  // the header
  WorkArea& wa = a.area();
  WorkArea& wb = b.area();
  WorkArea& ro = engine.area();

  wa.goTo(2);
  ASSERT_TRUE(wa.rlock());
  wa.put(1, Value("MAPPED"));
  wa.unlock();
  EXPECT_EQ(mapped.total().writes, 0);
  EXPECT_EQ(name(2), "MAPPED    ") << "in the file without a commit";
  wb.goTo(2);
  ASSERT_TRUE(wb.rlock());
  EXPECT_EQ(wb.get(1), Value("MAPPED    "));
  wb.put(1, Value("WRITTEN"));
  wb.unlock();  // an ordinary write
  ASSERT_TRUE(wa.rlock());  // read again once locked: from the mapping
  EXPECT_EQ(wa.get(1), Value("WRITTEN   "));
  wa.unlock();
  ro.goTo(2);
  EXPECT_EQ(ro.get(1), Value("WRITTEN   "));
  EXPECT_EQ(mapped.total().reads, readsAtOpen) << "every record read came from the mapping";
  a.flushAll();  // syncs the file: the mapped writes become durable with it
  EXPECT_TRUE(handler.errors.empty());
}

TEST_F(MapTest, RecordsAppendedPastTheMapping) {
  ASSERT_TRUE(a.use(p("T"), std::nullopt, false));
  ASSERT_TRUE(b.use(p("T"), std::nullopt, false));
  WorkArea& wa = a.area();
  WorkArea& wb = b.area();
  // A few records past the mapping are read with calls; many make the
  // mapping grow over them.
  for (int i = 5; i <= 200; ++i) {
    ASSERT_TRUE(wb.append());
    wb.put(1, Value("N" + std::to_string(i)));
    wb.unlock();
    if (i == 6) {
      wa.goTo(6);
      EXPECT_EQ(wa.get(1), Value("N6        "));
      ASSERT_TRUE(wa.rlock());
      wa.put(0, Value("X6"));
      wa.unlock();
      EXPECT_GE(mapped.total().reads, 2);
      EXPECT_GE(mapped.total().writes, 1);
    }
  }
  long readsBefore = mapped.total().reads;
  long mapsBefore = mapped.total().maps;
  int count = 0;
  for (wa.goTop(); !wa.eof(); wa.skip()) {
    ++count;
    if (wa.recno() >= 5) {
      EXPECT_EQ(wa.get(1), Value(("N" + std::to_string(wa.recno()) + "         ").substr(0, 10)));
    }
  }
  EXPECT_EQ(count, 200);
  EXPECT_EQ(mapped.total().maps, mapsBefore + 1) << "the mapping grew once";
  EXPECT_LE(mapped.total().reads - readsBefore, 70) << "only the records before it grew were read";
  wa.goTo(150);
  ASSERT_TRUE(wa.rlock());
  wa.put(0, Value("X150"));
  wa.unlock();
  // Our own appends stay writes, in their order: record and end byte, then
  // the count.
  ASSERT_TRUE(wa.append());
  wa.put(1, Value("OWN"));
  wa.unlock();
  a.closeAll();
  b.closeAll();
  DbfImage im = DbfImage::parse(readFile(p("T.dbf")));
  ASSERT_EQ(im.count, 201u);
  EXPECT_TRUE(im.eofByteAfterLast);
  EXPECT_EQ(im.field(5, "CODE"), "X6    ");
  EXPECT_EQ(im.field(149, "CODE"), "X150  ");
  EXPECT_EQ(im.field(149, "NAME"), "N150      ");
  EXPECT_EQ(im.field(200, "NAME"), "OWN       ");
  EXPECT_TRUE(handler.errors.empty());
  EXPECT_TRUE(handler2.errors.empty());
}

// A table of about 6 MiB (three pieces of 2 MiB) with a budget of one
// piece: walked in record order, the pages are given back every piece and
// the mapping is kept; walked in an order that jumps across the file at
// every record, the mapping is dropped after the first release and records
// are read with calls.
TEST_F(MapTest, ResidentPagesStayWithinTheBudget) {
  DbfBuilder t;
  t.fields = {{"K", 'C', 8}, {"PAD", 'C', 992}};
  const int n = 6000;
  std::vector<int> keys(n);
  for (int i = 0; i < n; ++i) keys[size_t(i)] = i;
  std::shuffle(keys.begin(), keys.end(), std::mt19937(3));
  for (int i = 0; i < n; ++i) t.add({std::to_string(10000000 + keys[size_t(i)]), "P"});
  t.write(p("BIG.dbf"));
  a.setResidentBudget(uint64_t(2) << 20);

  ASSERT_TRUE(a.use(p("BIG"), std::nullopt, false));
  WorkArea& wa = a.area();
  int count = 0;
  for (wa.goTop(); !wa.eof(); wa.skip()) {
    if (wa.raw(0)[0] != '1') ADD_FAILURE() << wa.recno();
    ++count;
  }
  EXPECT_EQ(count, n);
  EXPECT_GE(mapped.total().releases, 2);
  EXPECT_LE(mapped.total().releases, 4);
  EXPECT_LE(mapped.total().reads, 4) << "the mapping was kept";

  ASSERT_TRUE(wa.createIndex(p("BIGK"), "K"));
  mapped.reset();
  std::string last;
  count = 0;
  for (wa.goTop(); !wa.eof(); wa.skip()) {
    std::string k(wa.raw(0));
    EXPECT_LT(last, k);
    last = k;
    ++count;
  }
  EXPECT_EQ(count, n);
  // The first release may still count the accesses of the walk before.
  EXPECT_LE(mapped.total().releases, 2) << "dropped at the first release of this walk";
  EXPECT_GE(mapped.total().reads, n - 20) << "then a read per record";
  // Writes go on as ordinary writes, and the file has them.
  wa.goTo(n);
  ASSERT_TRUE(wa.rlock());
  wa.put(1, Value("LAST"));
  wa.unlock();
  a.closeAll();
  EXPECT_EQ(DbfImage::parse(readFile(p("BIG.dbf"))).field(size_t(n - 1), "PAD").substr(0, 5), "LAST ");
  EXPECT_TRUE(handler.errors.empty());
}

}  // namespace
}  // namespace pos::table::test
