// What the job's loop costs per record: a locked write of one field per
// record in index order must take a few calls to the system on the table
// file and no allocation that grows with the number of records. Records are
// read and written through the table's shared mapping (no call each); a
// file that cannot be mapped costs one call per record read and written.
#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/env/counting_env.h"
#include "platform/table/table_test_util.h"

namespace {
std::atomic<long> gAllocations{0};
}

// Counts every allocation of the program (the test reads the count around
// the loop). GCC cannot see that these new and delete belong together.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(size_t n) {
  ++gAllocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace pos::table::test {
namespace {

TEST(CostTest, LockedWritePerRecordInIndexOrder) {
  TempDir dir;
  VirtualClock clock;
  PosixEnv posix(clock);
  CountingEnv env(posix);
  RecordingHandler handler;
  TableEngine engine(env, handler);

  DbfBuilder b;
  b.fields = {{"M_SKU", 'C', 13}, {"M_GROUP", 'C', 4}, {"M_VEND", 'C', 4}};
  auto makeTable = [&](int n) {
    b.records.clear();
    for (int i = 0; i < n; ++i) b.add({std::to_string(1000000 + (i * 7919) % n), "A002", "0000"});
    b.write(dir / "MASTPOS.dbf");
  };

  // One pass, as the group-code job makes it; returns allocations made.
  auto pass = [&](long& records) {
    engine.select(1);
    WorkArea& a = engine.area();
    int vend = a.fieldIndex("M_VEND");
    long before = gAllocations.load();
    records = 0;
    for (a.goTop(); !a.eof(); a.skip()) {
      if (!a.rlock()) break;
      a.putRaw(vend, a.raw(1)[0] == 'A' ? "9019" : "9020");
      a.unlock();
      ++records;
    }
    return gAllocations.load() - before;
  };

  struct Case {
    int n;
    bool mapping;
  };
  for (Case c : {Case{2000, true}, Case{8000, true}, Case{2000, false}}) {
    const int n = c.n;
    SCOPED_TRACE(n);
    SCOPED_TRACE(c.mapping ? "mapped" : "not mapped");
    env.refuseMapShared(!c.mapping);  // files that cannot be mapped, as on some systems
    makeTable(n);
    ASSERT_TRUE(engine.use(dir / "MASTPOS", std::nullopt, false));
    ASSERT_TRUE(engine.area().createIndex(dir / "MASTPOS1", "M_SKU"));
    env.reset();  // open files keep counting
    long records = 0;
    long allocations = pass(records);
    ASSERT_EQ(records, n);
    const FileCalls t = env.calls(dir / "MASTPOS.dbf");
    if (c.mapping) {
      // Per record: the lock and its release, nothing else. The read on
      // the move, the read again once locked and the write are copies from
      // and into the mapping; the header's count is read there too.
      EXPECT_LE(t.reads, 2);
      EXPECT_LE(t.writes, 2);
      EXPECT_LE(t.syncs + t.maps + t.other, 2);
    } else {
      // Per record: read on the move, lock, read again once locked, write,
      // unlock.
      EXPECT_LE(t.reads, 2 * n + 4);
      EXPECT_LE(t.writes, n + 2);
    }
    EXPECT_LE(t.locks(), n + 2);
    EXPECT_LE(t.unlocks, n + 2);
    // The index keeps its read lock across up to 256 reads and checks its
    // header through a mapping: a lock and its release now and then, and a
    // page read when the walk leaves the cached pages.
    const FileCalls x = env.calls(dir / "MASTPOS1.ntx");
    EXPECT_LE(x.total(), n / 10) << "index calls per record";
    // The index reads a page now and then; the engine itself allocates
    // nothing per record.
    EXPECT_LT(allocations, n / 4);
    engine.area().setOrder(0);
    EXPECT_LE(pass(records), 8);
    ASSERT_EQ(records, n);
    engine.closeAll();
    DbfImage im = DbfImage::parse(readFile(dir / "MASTPOS.dbf"));
    EXPECT_EQ(im.field(static_cast<size_t>(n - 1), "M_VEND"), "9019");
  }
  EXPECT_TRUE(handler.errors.empty());
}

}  // namespace
}  // namespace pos::table::test
