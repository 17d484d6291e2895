// The locking scheme's bytes as the suite's other programs take them: a
// plain open of the table or index file (its own open file description,
// fcntl on it, nothing of the engine) locks and probes the bytes at the
// offsets the scheme gives, written here as numbers. The engine must be
// kept out by the plain lock, and must keep the plain lock out.
#include <fcntl.h>
#include <unistd.h>

#include <functional>

#include "platform/table/table_test_util.h"

namespace pos::table::test {
namespace {

// A plain open of a file, read and write, as another program of the suite
// makes it.
class PlainFile {
 public:
  explicit PlainFile(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_CLOEXEC)) {}
  ~PlainFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  PlainFile(const PlainFile&) = delete;
  PlainFile& operator=(const PlainFile&) = delete;
  bool ok() const { return fd_ >= 0; }

  // Takes the lock without waiting; false when refused.
  bool lock(uint64_t off, uint64_t len, LockKind kind) {
    struct flock fl = make(off, len, kind == LockKind::Shared ? F_RDLCK : F_WRLCK);
    return ::fcntl(fd_, F_OFD_SETLK, &fl) == 0;
  }
  void unlock(uint64_t off, uint64_t len) {
    struct flock fl = make(off, len, F_UNLCK);
    ::fcntl(fd_, F_OFD_SETLK, &fl);
  }
  // Whether the lock would be granted now; takes nothing.
  bool free(uint64_t off, uint64_t len, LockKind kind) {
    struct flock fl = make(off, len, kind == LockKind::Shared ? F_RDLCK : F_WRLCK);
    return ::fcntl(fd_, F_OFD_GETLK, &fl) == 0 && fl.l_type == F_UNLCK;
  }

 private:
  static struct flock make(uint64_t off, uint64_t len, short type) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(off);
    fl.l_len = static_cast<off_t>(len);
    return fl;
  }
  int fd_;
};

// The engine's files, watched: a wait for a lock is tried first without
// waiting, and when that is refused `onBlocked` runs (it lets the plain
// lock go) before the real wait; `onLocked` runs after every lock granted.
class WatchedFile : public FileWrapper {
 public:
  WatchedFile(std::unique_ptr<File> f, std::function<void()>& blocked,
              std::function<void()>& locked)
      : FileWrapper(std::move(f)), blocked_(blocked), locked_(locked) {}
  bool tryLock(uint64_t off, uint64_t len, LockKind kind) override {
    const bool ok = FileWrapper::tryLock(off, len, kind);
    if (ok && locked_) locked_();
    return ok;
  }
  int waitLock(uint64_t off, uint64_t len, LockKind kind) override {
    if (!FileWrapper::tryLock(off, len, kind)) {
      if (blocked_) blocked_();
      if (int rc = FileWrapper::waitLock(off, len, kind); rc != 0) return rc;
    }
    if (locked_) locked_();
    return 0;
  }

 private:
  std::function<void()>& blocked_;
  std::function<void()>& locked_;
};

class WatchEnv : public EnvWrapper {
 public:
  using EnvWrapper::EnvWrapper;
  int open(const std::string& path, OpenMode mode, std::unique_ptr<File>& out) override {
    std::unique_ptr<File> f;
    int rc = inner().open(path, mode, f);
    if (rc == 0) out = std::make_unique<WatchedFile>(std::move(f), onBlocked, onLocked);
    return rc;
  }
  std::function<void()> onBlocked, onLocked;
};

LockKind against(LockKind k) {
  return k == LockKind::Shared ? LockKind::Exclusive : LockKind::Shared;
}

class LockBytesTest : public EngineFixture {
 protected:
  // T.dbf with four items and its index CODE.ntx, made anew.
  void freshFiles() {
    writeFourItems(p("T.dbf"));
    ASSERT_TRUE(engine.use(p("T"), std::nullopt, true));
    ASSERT_TRUE(engine.area().createIndex(p("CODE"), "CODE"));
    engine.closeAll();
  }
  WatchEnv watch{env};
  RecordingHandler handler2;
};

// One lock of the scheme: where it lies, what the engine takes there, and
// the engine operation that takes it.
struct LockCase {
  const char* what;
  const char* file;
  uint64_t off, len;
  LockKind kind;  // the engine's
  bool waits;     // the engine waits for it (else it tries once)
  std::function<void(TableEngine&)> before;
  std::function<bool(TableEngine&)> take;
};

TEST_F(LockBytesTest, EngineAndPlainLocksAtTheSchemesOffsets) {
  using K = LockKind;
  auto shared = [this](TableEngine& e) { ASSERT_TRUE(e.use(p("T"), std::nullopt, false)); };
  auto withOrder = [this](bool exclusive) {
    return [this, exclusive](TableEngine& e) {
      ASSERT_TRUE(e.use(p("T"), std::nullopt, exclusive));
      ASSERT_TRUE(e.area().ordListAdd(p("CODE")));
      e.releaseReadLocks();
    };
  };
  auto addOrder = [this](TableEngine& e) { return e.area().ordListAdd(p("CODE")); };
  const LockCase cases[] = {
      {"record lock of record 3", "T.dbf", 1000000003, 1, K::Exclusive, false,
       [&](TableEngine& e) {
         shared(e);
         e.area().goTo(3);
       },
       [](TableEngine& e) { return e.area().rlock(); }},
      {"file lock", "T.dbf", 1000000001, 1000000000, K::Exclusive, false, shared,
       [](TableEngine& e) { return e.area().flock(); }},
      {"append lock", "T.dbf", 1000000000, 1, K::Exclusive, true, shared,
       [](TableEngine& e) { return e.area().append(); }},
      {"record lock of the appended record 5", "T.dbf", 1000000005, 1, K::Exclusive, false,
       shared, [](TableEngine& e) { return e.area().append(); }},
      {"share mode of a shared table open", "T.dbf", 2147483647, 1, K::Shared, false, nullptr,
       [this](TableEngine& e) { return e.use(p("T"), std::nullopt, false); }},
      {"share mode of an exclusive table open", "T.dbf", 2147483647, 1, K::Exclusive, false,
       nullptr, [this](TableEngine& e) { return e.use(p("T"), std::nullopt, true); }},
      {"share mode of a shared index open", "CODE.ntx", 2147483647, 1, K::Shared, false,
       shared, addOrder},
      {"share mode of an exclusive index open", "CODE.ntx", 2147483647, 1, K::Exclusive, false,
       [this](TableEngine& e) { ASSERT_TRUE(e.use(p("T"), std::nullopt, true)); }, addOrder},
      {"index read", "CODE.ntx", 1000000000, 1, K::Shared, true, withOrder(false),
       [](TableEngine& e) { return e.area().seek(Value("C3")); }},
      {"index write", "CODE.ntx", 1000000000, 1, K::Exclusive, true,
       [&](TableEngine& e) {
         withOrder(false)(e);
         e.area().goTo(2);
         ASSERT_TRUE(e.area().rlock());
         e.area().put(0, Value("Z2"));
         e.releaseReadLocks();
       },
       [](TableEngine& e) {
         e.area().unlock();  // writes the record and changes its key
         return true;
       }},
  };
  for (const LockCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = p(c.file);
    // A station brought to the operation on fresh files, with `between`
    // done before it runs the operation; says whether the operation
    // succeeded.
    std::unique_ptr<PlainFile> plain;  // the other program's open
    auto run = [&](const std::function<void()>& between) {
      plain.reset();
      freshFiles();
      TableEngine station(watch, handler2);
      if (c.before) c.before(station);
      between();
      const bool done = !HasFatalFailure() && c.take(station);
      watch.onBlocked = watch.onLocked = nullptr;
      return done;
    };

    // The plain lock keeps the engine out: a lock tried once is refused; a
    // waited one waits until the plain lock goes, and is then granted.
    auto plainLock = [&](uint64_t off, uint64_t len, bool& waited) {
      return [&, off, len] {
        plain = std::make_unique<PlainFile>(file);  // on the fresh file
        ASSERT_TRUE(plain->lock(off, len, against(c.kind)));
        watch.onBlocked = [&, off, len] {
          waited = true;
          plain->unlock(off, len);
        };
      };
    };
    {
      bool waited = false;
      const bool done = run(plainLock(c.off, c.len, waited));
      EXPECT_EQ(waited, c.waits) << "kept waiting by the plain lock";
      EXPECT_EQ(done, c.waits) << "succeeded";
    }
    // A plain lock on the byte just before or just after keeps nothing out.
    for (uint64_t beside : {c.off - 1, c.off + c.len}) {
      SCOPED_TRACE(beside);
      bool waited = false;
      const bool done = run(plainLock(beside, 1, waited));
      EXPECT_TRUE(done);
      EXPECT_FALSE(waited);
    }
    // The engine's lock keeps the plain lock out: probed at every lock the
    // station is granted during the operation, and after it. The lock lies
    // on exactly these bytes, and a shared one admits shared locks.
    {
      bool held = false, besideTaken = false, sharedRefused = false;
      auto probe = [&] {
        held = held || !plain->free(c.off, c.len, against(c.kind));
        besideTaken = besideTaken || !plain->free(c.off - 1, 1, LockKind::Exclusive) ||
                      !plain->free(c.off + c.len, 1, LockKind::Exclusive);
        if (c.kind == LockKind::Shared)
          sharedRefused = sharedRefused || !plain->free(c.off, c.len, LockKind::Shared);
      };
      EXPECT_TRUE(run([&] {
        plain = std::make_unique<PlainFile>(file);
        ASSERT_TRUE(plain->ok());
        watch.onLocked = probe;
      }));
      probe();
      EXPECT_TRUE(held) << "the plain lock was never refused";
      EXPECT_FALSE(besideTaken) << "a byte beside the lock was taken";
      EXPECT_FALSE(sharedRefused) << "a shared lock was refused";
    }
  }
  EXPECT_TRUE(handler2.errors.empty()) << handler2.last();
}

}  // namespace
}  // namespace pos::table::test
