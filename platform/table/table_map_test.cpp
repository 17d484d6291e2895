// Records read and written through the table's shared mapping: what one
// station writes is the file's content at once for every other station
// (mapped or not), records appended past the mapping are read and written
// all the same, the whole table stays mapped whatever the order of the
// walk, and a table on a network file system is never mapped.
#include <algorithm>
#include <random>

#include "platform/env/counting_env.h"
#include "platform/env/remote_env.h"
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
    std::unique_ptr<File> probe;
    if (env.open(p(""), OpenMode::Read, probe) == 0 && !mappingCoherent(probe->fileSystemType()))
      local = false;
    writeFourItems(p("T.dbf"));
  }
  std::string name(int rec) { return DbfImage::parse(readFile(p("T.dbf"))).field(size_t(rec - 1), "NAME"); }

  MapEnv mapped, unmapped;
  RecordingHandler handler2;
  TableEngine a, b;  // a maps its tables, b cannot
  bool local = true;  // the temporary folder lies on a local file system
};

TEST_F(MapTest, WritesAreTheFilesContentForEveryStation) {
  if (!local) GTEST_SKIP() << "the temporary folder is not local";
  ASSERT_TRUE(a.use(p("T"), std::nullopt, false));
  ASSERT_TRUE(b.use(p("T"), std::nullopt, false));
  ASSERT_TRUE(engine.use(p("T"), std::nullopt, false, true));  // read-only, mapped too
  EXPECT_EQ(mapped.total().maps, 1);
  const long readsAtOpen = mapped.total().reads;  // the header
  WorkArea& wa = a.area();
  WorkArea& wb = b.area();
  WorkArea& ro = engine.area();

  // Preparing a rewrite asks the system once where the table is mapped
  // for writing, and changes no byte: the changes below land as without it.
  const std::string before = readFile(p("T.dbf"));
  const FileCalls mappedBefore = mapped.total(), unmappedBefore = unmapped.total();
  wa.prepareRewrite();
  wb.prepareRewrite();
  ro.prepareRewrite();
  EXPECT_EQ(readFile(p("T.dbf")), before);
  EXPECT_EQ(mapped.total().other, mappedBefore.other + 1);
  EXPECT_EQ(unmapped.total(), unmappedBefore);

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
  if (!local) GTEST_SKIP() << "the temporary folder is not local";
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

// A table of about 6 MiB walked in record order and in an index order that
// jumps across the file at every record: the whole table stays mapped, no
// record is read with a call, and writes reach the file.
TEST_F(MapTest, WholeTableStaysMappedInAnyOrder) {
  if (!local) GTEST_SKIP() << "the temporary folder is not local";
  DbfBuilder t;
  t.fields = {{"K", 'C', 8}, {"PAD", 'C', 992}};
  const int n = 6000;
  std::vector<int> keys(n);
  for (int i = 0; i < n; ++i) keys[size_t(i)] = i;
  std::shuffle(keys.begin(), keys.end(), std::mt19937(3));
  for (int i = 0; i < n; ++i) t.add({std::to_string(10000000 + keys[size_t(i)]), "P"});
  t.write(p("BIG.dbf"));

  ASSERT_TRUE(a.use(p("BIG"), std::nullopt, false));
  WorkArea& wa = a.area();
  ASSERT_TRUE(wa.createIndex(p("BIGK"), "K"));
  for (int order : {0, 1}) {
    SCOPED_TRACE(order);
    wa.setOrder(order);
    mapped.reset();
    std::string last;
    int count = 0;
    for (wa.goTop(); !wa.eof(); wa.skip()) {
      std::string k(wa.raw(0));
      if (order == 1 && !(last < k)) ADD_FAILURE() << k;
      last = k;
      ASSERT_TRUE(wa.rlock());
      wa.put(1, Value("W" + k));
      wa.unlock();
      ++count;
    }
    EXPECT_EQ(count, n);
    const FileCalls c = mapped.calls(p("BIG.dbf"));
    EXPECT_LE(c.reads, 2) << "records come from the mapping";
    EXPECT_EQ(c.writes, 0) << "and go into it";
    EXPECT_EQ(c.maps, 0) << "mapped once, at the open";
  }
  a.closeAll();
  DbfImage im = DbfImage::parse(readFile(p("BIG.dbf")));
  for (size_t r : {size_t(0), size_t(n / 2), size_t(n - 1)})
    EXPECT_EQ(im.field(r, "PAD").substr(0, 9), "W" + im.field(r, "K"));
  EXPECT_TRUE(handler.errors.empty());
}

// A station whose shop folder lies on a network file system maps neither
// tables nor index headers: it reads and writes with calls, so it sees what
// another station changed after it opened the files (records, an index
// entry, an appended record) and its own writes reach the file. (Its
// files, were they mapped, would show a copy taken at the mapping and keep
// what is stored into them to themselves.)
TEST_F(MapTest, NetworkFileSystemIsReadWithCalls) {
  for (uint64_t type : {fs_type::kNfs, fs_type::kCifs, fs_type::kFuse}) {
    SCOPED_TRACE(type);
    RemoteEnv remote(env, type);
    CountingEnv counted(remote);
    RecordingHandler handler3;
    TableEngine r(counted, handler3);
    ASSERT_TRUE(r.use(p("T"), std::nullopt, false));
    WorkArea& wr = r.area();
    ASSERT_TRUE(wr.createIndex(p("TC"), "CODE"));
    EXPECT_EQ(wr.get(0), Value("C1    "));
    EXPECT_FALSE(wr.seek(Value("NEW")));
    r.releaseReadLocks();  // as the station does before it waits for anything

    ASSERT_TRUE(b.use(p("T"), std::nullopt, false));
    WorkArea& wb = b.area();
    ASSERT_TRUE(wb.ordListAdd(p("TC")));
    wb.goTo(2);
    ASSERT_TRUE(wb.rlock());
    wb.put(0, Value("NEW"));
    wb.put(1, Value("CHANGED"));
    wb.unlock();
    ASSERT_TRUE(wb.append());
    wb.put(0, Value("ADDED"));
    wb.unlock();
    b.releaseReadLocks();

    ASSERT_TRUE(wr.seek(Value("NEW")));
    EXPECT_EQ(wr.recno(), 2u);
    EXPECT_EQ(wr.get(1), Value("CHANGED   "));
    ASSERT_TRUE(wr.seek(Value("ADDED")));
    EXPECT_EQ(wr.recno(), 5u);
    wr.goTo(3);
    ASSERT_TRUE(wr.rlock());
    wr.put(1, Value("FROMREMOTE"));
    wr.unlock();
    r.releaseReadLocks();
    wb.goTo(3);
    EXPECT_EQ(wb.get(1), Value("FROMREMOTE"));
    EXPECT_EQ(counted.total().maps, 0);
    EXPECT_GT(counted.calls(p("T.dbf")).reads, 3) << "records read with calls";
    r.closeAll();
    b.closeAll();
    EXPECT_EQ(name(3), "FROMREMOTE");
    EXPECT_TRUE(handler3.errors.empty());
    writeFourItems(p("T.dbf"));  // the next round starts from the same four records
  }
  EXPECT_TRUE(handler2.errors.empty());
}

}  // namespace
}  // namespace pos::table::test
