// What the job's loop costs per record: a locked write of one field per
// record in index order must take a few calls to the system on the table
// file and no allocation that grows with the number of records. Records are
// read and written through the table's shared mapping (no call each); a
// file that cannot be mapped costs one call per record read and written.
#include <atomic>
#include <cstdlib>
#include <map>
#include <new>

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

struct Calls {
  long reads = 0, writes = 0, locks = 0, unlocks = 0, other = 0;
  long total() const { return reads + writes + locks + unlocks + other; }
};

// An Env that counts the calls made on each file. `mapping` false: its
// files cannot be mapped (as on a system without shared mappings).
class CountingEnv : public Env {
 public:
  explicit CountingEnv(Env& inner) : inner_(inner) {}
  std::map<std::string, Calls> calls;
  bool mapping = true;

  int open(const std::string& path, OpenMode mode, std::unique_ptr<File>& out) override {
    std::unique_ptr<File> f;
    int rc = inner_.open(path, mode, f);
    if (rc == 0) out = std::make_unique<CountingFile>(std::move(f), calls[path], mapping);
    return rc;
  }
  bool exists(const std::string& path) override { return inner_.exists(path); }
  int remove(const std::string& path) override { return inner_.remove(path); }
  int rename(const std::string& from, const std::string& to) override {
    return inner_.rename(from, to);
  }
  int makeDir(const std::string& path) override { return inner_.makeDir(path); }
  int syncDir(const std::string& path) override { return inner_.syncDir(path); }
  std::string resolve(const std::string& path) override { return inner_.resolve(path); }
  Clock& clock() override { return inner_.clock(); }

 private:
  class CountingFile : public File {
   public:
    CountingFile(std::unique_ptr<File> f, Calls& c, bool mapping)
        : f_(std::move(f)), c_(c), mapping_(mapping) {}
    int readAt(uint64_t off, void* buf, size_t n, size_t& got) override {
      ++c_.reads;
      return f_->readAt(off, buf, n, got);
    }
    int writeAt(uint64_t off, const void* buf, size_t n) override {
      ++c_.writes;
      return f_->writeAt(off, buf, n);
    }
    int size(uint64_t& out) override {
      ++c_.other;
      return f_->size(out);
    }
    int truncate(uint64_t len) override {
      ++c_.other;
      return f_->truncate(len);
    }
    int sync() override {
      ++c_.other;
      return f_->sync();
    }
    bool tryLock(uint64_t off, uint64_t len, LockKind kind) override {
      ++c_.locks;
      return f_->tryLock(off, len, kind);
    }
    int waitLock(uint64_t off, uint64_t len, LockKind kind) override {
      ++c_.locks;
      return f_->waitLock(off, len, kind);
    }
    void unlock(uint64_t off, uint64_t len) override {
      ++c_.unlocks;
      f_->unlock(off, len);
    }
    const uint8_t* mapPrefix(size_t len) override { return f_->mapPrefix(len); }
    uint8_t* mapShared(uint64_t len, bool writable) override {
      if (!mapping_) return nullptr;
      ++c_.other;
      return f_->mapShared(len, writable);
    }
    void releaseResident() override {
      ++c_.other;
      f_->releaseResident();
    }

   private:
    std::unique_ptr<File> f_;
    Calls& c_;
    bool mapping_;
  };
  Env& inner_;
};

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
    env.mapping = c.mapping;
    makeTable(n);
    ASSERT_TRUE(engine.use(dir / "MASTPOS", std::nullopt, false));
    ASSERT_TRUE(engine.area().createIndex(dir / "MASTPOS1", "M_SKU"));
    for (auto& entry : env.calls) entry.second = Calls{};  // open files keep their counters
    long records = 0;
    long allocations = pass(records);
    ASSERT_EQ(records, n);
    const Calls& t = env.calls[dir / "MASTPOS.dbf"];
    if (c.mapping) {
      // Per record: the lock and its release, nothing else. The read on
      // the move, the read again once locked and the write are copies from
      // and into the mapping; the header's count is read there too.
      EXPECT_LE(t.reads, 2);
      EXPECT_LE(t.writes, 2);
      EXPECT_LE(t.other, 2);
    } else {
      // Per record: read on the move, lock, read again once locked, write,
      // unlock.
      EXPECT_LE(t.reads, 2 * n + 4);
      EXPECT_LE(t.writes, n + 2);
    }
    EXPECT_LE(t.locks, n + 2);
    EXPECT_LE(t.unlocks, n + 2);
    // The index keeps its read lock across up to 256 reads and checks its
    // header through a mapping: a lock and its release now and then, and a
    // page read when the walk leaves the cached pages.
    const Calls& x = env.calls[dir / "MASTPOS1.ntx"];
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
