// Damaged tables and indexes as a crash or a bad copy leaves them: the
// engine stops with "Corruption detected" (Retry, no Default) before it
// reads or writes a record it has no business with, and never takes a
// step back in index order.
#include <cstdio>

#include "platform/env/remote_env.h"
#include "platform/table/table_test_util.h"
#include "platform/testing/ntx_pages.h"

namespace pos::table::test {
namespace {

using pos::testing::NtxPages;

constexpr uint32_t kRecords = 100;

// 100 records whose codes run in another order than the records (record r
// has code K + (37 r mod 100)), indexed on CODE: four-byte keys, two levels.
class DamageTest : public EngineFixture {
 protected:
  void SetUp() override {
    DbfBuilder b;
    b.fields = {{"CODE", 'C', 4}, {"VEND", 'C', 4}};
    for (uint32_t r = 1; r <= kRecords; ++r) b.add({code(r), "OLD"});
    b.write(p("T.dbf"));
    ASSERT_TRUE(engine.use(p("T"), std::nullopt, true));
    ASSERT_TRUE(engine.area().createIndex(p("CODE"), "CODE"));
    engine.closeAll();
    before = readFile(p("T.dbf"));
  }
  static std::string code(uint32_t r) {
    char c[8];
    std::snprintf(c, sizeof c, "K%03u", (37 * r) % kRecords);
    return c;
  }
  void open() {
    ASSERT_TRUE(engine.use(p("T"), std::nullopt, false));
    ASSERT_TRUE(engine.area().ordListAdd(p("CODE")));
  }
  // The jobs' walk: every record in index order, locked, written, released.
  // Returns the records written, in order.
  std::vector<uint32_t> rewriteAll() {
    std::vector<uint32_t> done;
    WorkArea& a = engine.area();
    for (a.goTop(); !a.eof(); a.skip()) {
      if (!a.rlock()) break;
      a.put(1, Value("NEW"));
      a.unlock();
      done.push_back(a.recno());
    }
    return done;
  }
  void expectCorruptionWithoutDefault(const std::string& file) {
    ASSERT_FALSE(handler.errors.empty());
    const Error& e = handler.errors.front();
    EXPECT_EQ(errorMessage(e), "Error DBFNTX/1012  Corruption detected: " + p(file));
    EXPECT_TRUE(e.canRetry);
    EXPECT_FALSE(e.canDefault);
  }
  // Where record r lies in the table file (two fields: a 97-byte header,
  // 9-byte records), and its bytes there now.
  static size_t recordAt(uint32_t r) { return 32 + 32 * 2 + 1 + size_t(r - 1) * kRecLen; }
  std::string record(uint32_t r) { return readFile(p("T.dbf")).substr(recordAt(r), kRecLen); }
  static constexpr size_t kRecLen = 9;

  std::string before;
  static constexpr size_t kHit = 80;  // an entry in the second leaf
};

// An entry naming record 0, one past the count or far beyond: the step to
// it stops the walk, in a read-only walk as in a seek; the table is as it
// was.
TEST_F(DamageTest, EntriesOutsideTheTableStopTheWalk) {
  for (uint32_t bad : {0u, kRecords + 1, 0xFFFFFFFFu}) {
    SCOPED_TRACE(bad);
    NtxPages pages(p("CODE.ntx"));
    const NtxPages::Entry hit = pages.entries()[kHit];
    pages.put32(hit.recnoAt, bad);
    open();
    // A handler outside the contract answers Default: the walk ends there.
    handler.fallback = ErrorChoice::Default;
    handler.errors.clear();
    WorkArea& a = engine.area();
    size_t seen = 0;
    for (a.goTop(); !a.eof(); a.skip()) ++seen;
    EXPECT_EQ(seen, kHit);
    expectCorruptionWithoutDefault("CODE.ntx");
    handler.errors.clear();
    EXPECT_FALSE(a.seek(Value(hit.key)));
    expectCorruptionWithoutDefault("CODE.ntx");
    EXPECT_EQ(handler.errors.size(), 1u);
    engine.closeAll();
    EXPECT_EQ(readFile(p("T.dbf")), before);
    pages.put32(hit.recnoAt, hit.recno);
  }
}

// Under its lock a record must stand in the index where its key says, and
// the entry the walk came by must be the record's: otherwise the lock is
// refused and the record is not written. Each case damages the entry kHit
// or its record.
TEST_F(DamageTest, ALockedRecordMustStandInItsIndex) {
  struct Case {
    const char* what;
    std::function<void(NtxPages&, const std::vector<NtxPages::Entry>&)> damage;
  } cases[] = {
      {"key changed to a lower one in the table only",
       [&](NtxPages&, auto& e) {
         std::string t = readFile(p("T.dbf"));
         t.replace(recordAt(e[kHit].recno) + 1, 4, "A000");
         writeFile(p("T.dbf"), t);
       }},
      {"key changed to a higher one in the table only",
       [&](NtxPages&, auto& e) {
         std::string t = readFile(p("T.dbf"));
         t.replace(recordAt(e[kHit].recno) + 1, 4, "Z999");
         writeFile(p("T.dbf"), t);
       }},
      {"a record listed twice, another not at all",
       [](NtxPages& pages, auto& e) { pages.put32(e[kHit].recnoAt, e[kHit + 1].recno); }},
      {"two record numbers swapped",
       [](NtxPages& pages, auto& e) {
         pages.put32(e[kHit].recnoAt, e[kHit + 1].recno);
         pages.put32(e[kHit + 1].recnoAt, e[kHit].recno);
       }},
  };
  const std::string index = readFile(p("CODE.ntx"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(p("T.dbf"), before);
    writeFile(p("CODE.ntx"), index);
    NtxPages pages(p("CODE.ntx"));
    const auto entries = pages.entries();
    c.damage(pages, entries);
    const std::string damaged = readFile(p("T.dbf"));
    const uint32_t hitRecord = NtxPages(p("CODE.ntx")).entries()[kHit].recno;
    open();
    handler.fallback = ErrorChoice::Default;
    handler.errors.clear();
    const std::vector<uint32_t> done = rewriteAll();
    EXPECT_EQ(done.size(), kHit);
    expectCorruptionWithoutDefault("CODE.ntx");
    EXPECT_EQ(engine.area().lockedRecord(), 0u);
    engine.closeAll();
    EXPECT_EQ(record(hitRecord), damaged.substr(recordAt(hitRecord), kRecLen));
  }
}

// Retry looks at the record again: once it stands in its index (here the
// key is put back in the file), the lock holds and the walk goes on.
TEST_F(DamageTest, RetryAfterTheRecordIsPutRight) {
  const NtxPages::Entry hit = NtxPages(p("CODE.ntx")).entries()[kHit];
  const size_t at = recordAt(hit.recno) + 1;
  std::string t = before;
  t.replace(at, 4, "A000");
  writeFile(p("T.dbf"), t);
  open();
  handler.onRaise = [&](const Error&) {
    std::string now = readFile(p("T.dbf"));
    now.replace(at, 4, hit.key);
    writeFile(p("T.dbf"), now);
  };
  handler.script = {ErrorChoice::Retry};
  EXPECT_EQ(rewriteAll().size(), kRecords);
  EXPECT_EQ(handler.errors.size(), 1u);
}

// Another station that changes a key does so under the record's lock and
// moves its entry: a station that came to the record by the old entry
// finds it at its new key, locks it and walks on from there.
TEST_F(DamageTest, AKeyChangedByAnotherStationIsNoDamage) {
  RecordingHandler handler2;
  TableEngine engine2(env, handler2);
  open();
  ASSERT_TRUE(engine2.use(p("T"), std::nullopt, false));
  ASSERT_TRUE(engine2.area().ordListAdd(p("CODE")));
  WorkArea& a = engine.area();
  WorkArea& b = engine2.area();
  ASSERT_TRUE(a.seek(Value("K050")));
  const uint32_t r = a.recno();
  engine.releaseReadLocks();  // as before any wait
  b.goTo(r);
  ASSERT_TRUE(b.rlock());
  b.put(0, Value("K095"));
  b.unlock();
  engine2.releaseReadLocks();
  ASSERT_TRUE(a.rlock());
  EXPECT_EQ(a.raw(0), "K095");
  a.put(1, Value("NEW"));
  a.unlock();
  ASSERT_EQ(a.skip(), 1);
  EXPECT_EQ(a.raw(0), "K096");
  EXPECT_TRUE(handler.errors.empty());
}

// A page pointer that leads back to the first leaf: the walk meets keys it
// has passed and stops there, without Default.
TEST_F(DamageTest, AStepBackInIndexOrderStopsTheWalk) {
  NtxPages pages(p("CODE.ntx"));
  pages.put32(pages.childAt(pages.root(), 1), pages.child(pages.root(), 0));
  open();
  handler.fallback = ErrorChoice::Default;
  const std::vector<uint32_t> done = rewriteAll();
  EXPECT_LT(done.size(), kRecords);
  expectCorruptionWithoutDefault("CODE.ntx");
  engine.closeAll();
  // Each record was written once at most: none was visited twice.
  std::vector<uint32_t> sorted = done;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
}

// Where a locked record has nothing to be looked up by (a key expression
// that the table cannot answer, its field renamed in the table; an index
// marked unique, which may leave records out), the walk goes on from the
// entry it came by, through every entry once, to its end, also past a
// record whose key has changed to a lower one.
TEST_F(DamageTest, WithNothingToLookUpTheWalkGoesOnFromItsEntry) {
  const std::string index = readFile(p("CODE.ntx"));
  const uint32_t hitRecord = NtxPages(p("CODE.ntx")).entries()[kHit].recno;
  for (bool unique : {false, true}) {
    SCOPED_TRACE(unique ? "unique index, a key lowered" : "key field renamed");
    std::string t = before, ix = index;
    if (unique) {
      t.replace(recordAt(hitRecord) + 1, 4, "A000");
      ix[278] = 1;  // the unique flag
    } else {
      t.replace(32, 4, "CXDE");  // the first field's name
    }
    writeFile(p("T.dbf"), t);
    writeFile(p("CODE.ntx"), ix);
    open();
    handler.fallback = ErrorChoice::Default;
    handler.errors.clear();
    EXPECT_EQ(rewriteAll().size(), kRecords);
    EXPECT_EQ(handler.errors.empty(), unique);
    engine.closeAll();
  }
}

// The table file itself reaches only records 1..count: no record number
// wraps to another place in the file.
TEST_F(DamageTest, RecordsOutsideTheCountAreNeitherReadNorWritten) {
  RecordFile rf(handler);
  Error err;
  ASSERT_EQ(rf.open(env, p("T.dbf"), "T.dbf", false, false, err), OpenResult::Ok);
  handler.fallback = ErrorChoice::Default;
  std::string rec(9, 'X');
  for (uint32_t r : {0u, kRecords + 1, 0xFFFFFFFFu}) {
    SCOPED_TRACE(r);
    handler.errors.clear();
    EXPECT_FALSE(rf.write(r, rec.data()));
    EXPECT_FALSE(rf.read(r, rec.data()));
    EXPECT_EQ(rec, std::string(9, ' '));
    ASSERT_EQ(handler.errors.size(), 2u);
    EXPECT_EQ(handler.last(), "Error DBFNTX/1012  Corruption detected: T.dbf");
    EXPECT_FALSE(handler.errors[0].canRetry || handler.errors[0].canDefault);
    rec.assign(9, 'X');
  }
  rf.close();
  EXPECT_EQ(readFile(p("T.dbf")), before);
}

// A disk that fails reads and writes of a table's records (past its
// header) while `failing` is set; files are not mapped, as on a network
// share, so every record goes through a call.
class FailingDisk : public RemoteEnv {
 public:
  using RemoteEnv::RemoteEnv;
  int open(const std::string& path, OpenMode mode, std::unique_ptr<File>& out) override {
    int rc = RemoteEnv::open(path, mode, out);
    if (rc == 0 && path.ends_with(".dbf"))
      out = std::make_unique<Failing>(std::move(out), failing, 97);
    if (rc == 0 && path.ends_with(".ntx"))
      out = std::make_unique<Failing>(std::move(out), failingIndex, 0);
    return rc;
  }
  bool failing = false;       // the table's records
  bool failingIndex = false;  // writes of the index

 private:
  struct Failing : FileWrapper {
    Failing(std::unique_ptr<File> f, bool& on, uint64_t from)
        : FileWrapper(std::move(f)), on_(on), from_(from) {}
    int readAt(uint64_t off, void* buf, size_t n, size_t& got) override {
      return on_ && from_ > 0 && off >= from_ ? EIO : FileWrapper::readAt(off, buf, n, got);
    }
    int writeAt(uint64_t off, const void* buf, size_t n) override {
      return on_ && off >= from_ ? EIO : FileWrapper::writeAt(off, buf, n);
    }
    bool& on_;
    uint64_t from_;
  };
};

// A record that cannot be read or written: Retry, no Default. A record read
// as blanks would be written back over the record with the change, and a
// change dropped would let the caller go on as if it were made.
TEST_F(DamageTest, RecordsThatCannotBeReadOrWrittenOfferNoDefault) {
  FailingDisk disk(env);
  TableEngine db(disk, handler);
  ASSERT_TRUE(db.use(p("T"), std::nullopt, false));
  WorkArea& a = db.area();
  a.goTo(5);
  disk.failing = true;
  handler.onRaise = [&](const Error&) { disk.failing = false; };
  handler.script = {ErrorChoice::Retry};
  ASSERT_TRUE(a.rlock());  // reads the record again under the lock
  EXPECT_EQ(handler.last(), "Error DBFNTX/1010  Read error: " + p("T.dbf"));
  EXPECT_FALSE(handler.errors.back().canDefault);
  EXPECT_EQ(a.raw(0), code(5));
  a.put(1, Value("NEW"));
  disk.failing = true;
  handler.script = {ErrorChoice::Retry};
  a.unlock();
  EXPECT_EQ(handler.last(), "Error DBFNTX/1011  Write error: " + p("T.dbf"));
  EXPECT_FALSE(handler.errors.back().canDefault);
  EXPECT_EQ(handler.errors.size(), 2u);

  // A key changed: the index that cannot take the change is not left stale
  // without a word either.
  ASSERT_TRUE(a.ordListAdd(p("CODE")));
  a.goTo(5);
  ASSERT_TRUE(a.rlock());
  a.put(0, Value("X001"));
  disk.failingIndex = true;
  handler.onRaise = [&](const Error&) { disk.failingIndex = false; };
  handler.script = {ErrorChoice::Retry};
  a.unlock();
  EXPECT_EQ(handler.last(), "Error DBFNTX/1011  Write error: " + p("CODE.ntx"));
  EXPECT_FALSE(handler.errors.back().canDefault);
  EXPECT_EQ(handler.errors.size(), 3u);
  db.closeAll();
  EXPECT_EQ(record(5), " X001NEW ");
  std::vector<ntx::Entry> entries;
  EXPECT_EQ(ntx::checkTree(env, p("CODE.ntx"), &entries), "");
  EXPECT_EQ(entries.back().key, "X001");
}

}  // namespace
}  // namespace pos::table::test
