// Two stations on one table: two engines in one process (open-file locks
// make them behave like two stations) and two processes.
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "platform/files/files.h"
#include "platform/table/table_test_util.h"

namespace pos::table::test {
namespace {

class LockTest : public EngineFixture {
 protected:
  LockTest() : engine2(env, handler2), engine3(env, handler3) {
    writeFourItems(p("T.dbf"));
  }
  // Index CODE on T, then T open shared with that order in `engine` and
  // `engine2`: two stations on the same table and index.
  void openBothWithOrder() {
    ASSERT_TRUE(engine.use(p("T"), std::nullopt, true));
    ASSERT_TRUE(engine.area().createIndex(p("CODE"), "CODE"));
    engine.closeAll();
    for (TableEngine* e : {&engine, &engine2}) {
      ASSERT_TRUE(e->use(p("T"), std::nullopt, false));
      ASSERT_TRUE(e->area().ordListAdd(p("CODE")));
    }
  }
  RecordingHandler handler2, handler3;
  TableEngine engine2, engine3;
};

TEST_F(LockTest, ExclusiveAgainstShared) {
  ASSERT_TRUE(engine.use(p("T"), std::nullopt, true));
  for (bool ex : {false, true}) {
    EXPECT_FALSE(engine2.use(p("T"), std::nullopt, ex));
    EXPECT_TRUE(engine2.netErr());
    EXPECT_FALSE(engine2.area().used());
  }
  // Two work areas of one engine conflict the same way.
  engine.select(2);
  EXPECT_FALSE(engine.use(p("T"), std::string("T2"), false));
  EXPECT_TRUE(engine.netErr());
  // A byte-level open sharing reading and writing is refused too.
  files::ByteFiles bf(env);
  EXPECT_EQ(bf.open(p("T.dbf"), files::Access::ReadWrite, files::Share::DenyNone), -1);
  EXPECT_EQ(bf.lastError(), EACCES);

  engine.closeAll();
  ASSERT_TRUE(engine.use(p("T"), std::nullopt, false));
  ASSERT_TRUE(engine2.use(p("T"), std::nullopt, false));  // shared beside shared
  EXPECT_FALSE(engine2.netErr());
  int h = bf.open(p("T.dbf"), files::Access::ReadWrite, files::Share::DenyNone);
  EXPECT_GE(h, 0);
  bf.close(h);
  EXPECT_FALSE(engine3.use(p("T"), std::nullopt, true));  // exclusive beside shared
  EXPECT_TRUE(engine3.netErr());
  // The default mode is exclusive until switched off.
  engine2.closeAll();
  engine.closeAll();
  ASSERT_TRUE(engine.use(p("T")));
  EXPECT_FALSE(engine2.use(p("T"), std::nullopt, false));
  engine.closeAll();
  engine.setExclusiveDefault(false);
  ASSERT_TRUE(engine.use(p("T")));
  EXPECT_TRUE(engine2.use(p("T"), std::nullopt, false));
  EXPECT_TRUE(handler.errors.empty() && handler2.errors.empty() && handler3.errors.empty());
}

TEST_F(LockTest, IndexSharingViolationAddsNoOrder) {
  ASSERT_TRUE(engine.use(p("T"), std::nullopt, true));
  ASSERT_TRUE(engine.area().createIndex(p("CODE"), "CODE"));
  engine.closeAll();
  ASSERT_TRUE(engine.use(p("T"), std::nullopt, false));
  ASSERT_TRUE(engine2.use(p("T"), std::nullopt, false));
  // engine holds the index exclusively through a byte-level open.
  files::ByteFiles bf(env);
  int h = bf.open(p("CODE.ntx"), files::Access::ReadWrite, files::Share::Exclusive);
  ASSERT_GE(h, 0);
  EXPECT_FALSE(engine2.area().ordListAdd(p("code")));
  EXPECT_EQ(engine2.area().orderCount(), 0);
  EXPECT_TRUE(engine2.netErr());
  bf.close(h);
  EXPECT_TRUE(engine2.area().ordListAdd(p("code")));
  EXPECT_TRUE(handler2.errors.empty());
}

TEST_F(LockTest, RecordLocks) {
  ASSERT_TRUE(engine.use(p("T"), std::nullopt, false));
  ASSERT_TRUE(engine2.use(p("T"), std::nullopt, false));
  ASSERT_TRUE(engine3.use(p("T"), std::nullopt, false));
  WorkArea& a = engine.area();
  WorkArea& b = engine2.area();
  WorkArea& c = engine3.area();

  a.goTo(2);
  ASSERT_TRUE(a.rlock());
  b.goTo(2);
  EXPECT_FALSE(b.rlock());
  b.goTo(3);
  EXPECT_TRUE(b.rlock());
  a.goTo(3);
  EXPECT_FALSE(a.rlock());  // refused, and record 2 was let go on the way
  EXPECT_EQ(a.lockedRecord(), 0u);
  c.goTo(2);
  EXPECT_TRUE(c.rlock());
  EXPECT_TRUE(c.rlock());  // locking the record one holds succeeds

  // A locked record is read again: a stale buffer gets the other station's
  // write.
  a.goTo(4);
  b.goTo(4);
  ASSERT_TRUE(b.rlock());
  b.put(1, Value("FRESH"));
  b.unlock();
  EXPECT_EQ(a.get(1), Value("NAME4     "));
  ASSERT_TRUE(a.rlock());
  EXPECT_EQ(a.get(1), Value("FRESH     "));
  a.unlock();
  EXPECT_EQ(a.lockedRecord(), 0u);
  b.goTo(4);
  EXPECT_TRUE(b.rlock());
}

TEST_F(LockTest, FileLock) {
  ASSERT_TRUE(engine.use(p("T"), std::nullopt, false));
  ASSERT_TRUE(engine2.use(p("T"), std::nullopt, false));
  WorkArea& a = engine.area();
  WorkArea& b = engine2.area();

  b.goTo(1);
  ASSERT_TRUE(b.rlock());
  EXPECT_FALSE(a.flock());  // a record locked elsewhere
  b.unlock();
  a.goTo(2);
  ASSERT_TRUE(a.rlock());
  ASSERT_TRUE(a.flock());  // lets its own record lock go first
  EXPECT_EQ(a.lockedRecord(), 0u);
  EXPECT_TRUE(a.fileLocked());
  a.goTo(3);
  EXPECT_TRUE(a.rlock());  // at once under the file lock
  EXPECT_FALSE(b.rlock());
  EXPECT_FALSE(b.flock());

  // An append elsewhere cannot lock its new record: network error, nothing
  // added.
  EXPECT_FALSE(b.append());
  EXPECT_TRUE(engine2.netErr());
  EXPECT_EQ(b.lastRec(), 4u);
  // The file-locking area appends without the append lock.
  ASSERT_TRUE(a.append());
  EXPECT_EQ(a.recno(), 5u);
  a.unlock();
  EXPECT_FALSE(a.fileLocked());
  EXPECT_TRUE(b.flock());
  EXPECT_TRUE(handler.errors.empty() && handler2.errors.empty());
}

TEST_F(LockTest, AppendLocksNewRecordAndOthersSeeIt) {
  ASSERT_TRUE(engine.use(p("T"), std::nullopt, false));
  ASSERT_TRUE(engine2.use(p("T"), std::nullopt, false));
  WorkArea& a = engine.area();
  WorkArea& b = engine2.area();
  a.goBottom();
  b.goTo(1);
  ASSERT_TRUE(b.rlock());
  engine2.setNetErr(true);
  ASSERT_TRUE(b.append());  // clears the flag, lets record 1 go
  EXPECT_FALSE(engine2.netErr());
  EXPECT_EQ(b.recno(), 5u);
  EXPECT_EQ(b.lockedRecord(), 5u);
  b.put(0, Value("NEW"));
  b.commit();
  a.goTo(1);
  EXPECT_TRUE(a.rlock());  // record 1 was released by the append
  a.goTo(5);
  EXPECT_FALSE(a.rlock());  // the new record is locked
  // The count written elsewhere is read again when moving past it.
  a.goTo(4);
  a.skip();
  EXPECT_FALSE(a.eof());
  EXPECT_EQ(a.get(0), Value("NEW   "));
  ASSERT_TRUE(b.append());
  a.goBottom();
  EXPECT_EQ(a.recno(), 6u);
  EXPECT_EQ(a.lastRec(), 6u);
}

TEST_F(LockTest, OrdersSeeOtherStationsChanges) {
  openBothWithOrder();
  if (HasFatalFailure()) return;
  WorkArea& a = engine.area();
  WorkArea& b = engine2.area();
  // Station A keeps its index read lock between reads; it gives it back
  // before it waits (here: while B works), as a program does at a key wait.
  EXPECT_FALSE(a.seek(Value("X9")));
  engine.releaseReadLocks();
  ASSERT_TRUE(b.append());
  b.put(0, Value("X9"));
  b.unlock();
  ASSERT_TRUE(a.seek(Value("X9")));
  EXPECT_EQ(a.recno(), 5u);
  engine.releaseReadLocks();
  b.goTo(1);
  ASSERT_TRUE(b.rlock());
  b.put(0, Value("A0"));
  b.unlock();
  a.goTop();
  EXPECT_EQ(a.recno(), 1u);
  EXPECT_EQ(a.get(0), Value("A0    "));
  a.goBottom();
  EXPECT_EQ(a.recno(), 5u);
  std::vector<ntx::Entry> entries;
  EXPECT_EQ(ntx::checkTree(env, p("CODE.ntx"), &entries), "");
  EXPECT_EQ(entries.size(), 5u);
}

// A station whose lock attempt is refused will wait and try again: it
// gives back the index read locks it kept between reads first, so that the
// station holding the record can change the index meanwhile.
TEST_F(LockTest, RefusedLocksGiveBackIndexReadLocks) {
  openBothWithOrder();
  if (HasFatalFailure()) return;
  // Whether a writer could take the index's exclusive lock now.
  auto indexFree = [&] {
    std::unique_ptr<File> f;
    EXPECT_EQ(env.open(p("CODE.ntx"), OpenMode::ReadWrite, f), 0);
    bool ok = f->tryLock(kLockBase, 1, LockKind::Exclusive);
    if (ok) f->unlock(kLockBase, 1);
    return ok;
  };
  WorkArea& a = engine.area();
  WorkArea& b = engine2.area();
  engine.releaseReadLocks();
  engine2.releaseReadLocks();
  b.goTo(2);
  ASSERT_TRUE(b.rlock());
  // The lock looked the record up in its index; B would give the read lock
  // back before any wait of its own.
  engine2.releaseReadLocks();
  ASSERT_TRUE(a.seek(Value("C2")));
  EXPECT_FALSE(indexFree()) << "the read lock is kept between reads";
  EXPECT_FALSE(a.rlock());
  EXPECT_TRUE(indexFree());

  a.goTop();
  EXPECT_FALSE(indexFree());
  EXPECT_FALSE(a.flock());
  EXPECT_TRUE(indexFree());

  // An open refused as in use gives them back as well.
  a.goTop();
  engine.select(2);
  EXPECT_FALSE(engine.use(p("T"), std::string("T2"), true));
  EXPECT_TRUE(engine.netErr());
  EXPECT_TRUE(indexFree());
  engine.select(1);
  // A change of the key waits for the index's exclusive lock; B's own read
  // lock is given back before it (else B would wait for itself).
  b.goTop();
  EXPECT_FALSE(indexFree());
  b.goTo(2);
  ASSERT_TRUE(b.rlock());
  b.put(0, Value("Z2"));
  b.unlock();
  EXPECT_TRUE(a.seek(Value("Z2")));
}

TEST_F(LockTest, ReadOnlyOpen) {
  ASSERT_TRUE(engine.use(p("T"), std::nullopt, true, true));
  EXPECT_FALSE(engine.area().exclusive());  // read-only never excludes
  ASSERT_TRUE(engine2.use(p("T"), std::nullopt, false));
  EXPECT_EQ(engine.area().lastUpdate(), dateFromYmd(2024, 5, 17));
  handler.script = {ErrorChoice::Default, ErrorChoice::Default};
  engine.area().put(0, Value("X"));
  EXPECT_EQ(handler.last(), "Error DBFNTX/1025  Write not allowed: " + p("T.dbf"));
  EXPECT_FALSE(engine.area().append());
  EXPECT_EQ(handler.errors.size(), 2u);
  engine.area().goTo(2);
  EXPECT_TRUE(engine.area().rlock());
  engine2.area().goTo(2);
  EXPECT_FALSE(engine2.area().rlock());
  engine.closeAll();
  EXPECT_EQ(DbfImage::parse(readFile(p("T.dbf"))).year, 124);
  // Refused while another station holds the table exclusively.
  engine2.closeAll();
  ASSERT_TRUE(engine2.use(p("T"), std::nullopt, true));
  EXPECT_FALSE(engine.use(p("T"), std::nullopt, false, true));
  EXPECT_TRUE(engine.netErr());
}

TEST_F(LockTest, AppendWaitsForAppendLock) {
  ASSERT_TRUE(engine.use(p("T"), std::nullopt, false));
  std::unique_ptr<File> holder;
  ASSERT_EQ(env.open(p("T.dbf"), OpenMode::ReadWrite, holder), 0);
  ASSERT_TRUE(holder->tryLock(kLockBase, 1, LockKind::Exclusive));
  std::atomic<bool> done{false};
  bool ok = false;
  std::thread t([&] {
    ok = engine.area().append();
    done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(done.load());  // still waiting
  holder->unlock(kLockBase, 1);
  t.join();
  EXPECT_TRUE(ok);
  EXPECT_EQ(DbfImage::parse(readFile(p("T.dbf"))).count, 5u);
}

TEST_F(LockTest, ExclusiveTableTakesNoLocks) {
  ASSERT_TRUE(engine.use(p("T"), std::nullopt, true));
  WorkArea& a = engine.area();
  a.goTo(2);
  EXPECT_TRUE(a.rlock());
  EXPECT_TRUE(a.flock());
  EXPECT_TRUE(a.append());
  std::unique_ptr<File> probe;
  ASSERT_EQ(env.open(p("T.dbf"), OpenMode::ReadWrite, probe), 0);
  EXPECT_TRUE(probe->tryLock(kLockBase, kLockBase + 10, LockKind::Exclusive));
}

TEST_F(LockTest, TwoProcesses) {
  std::string dirPath = dir.path();
  int toChild = -1, fromChild = -1;
  pid_t pid = spawn(toChild, fromChild, [dirPath](int in, int out) {
    ChildStation station;
    TableEngine& eng = station.eng;
    try {
      if (!eng.use(dirPath + "/T", std::nullopt, true)) return 1;
      send(out, 'x');  // holding it exclusively
      if (receive(in) != 'g') return 2;
      eng.closeAll();
      if (!eng.use(dirPath + "/T", std::nullopt, false)) return 3;
      eng.area().goTo(2);
      if (!eng.area().rlock()) return 4;
      send(out, 'l');  // holding record 2
      if (receive(in) != 'g') return 5;
      eng.area().put(1, Value("CHILD"));
      eng.area().unlock();
      send(out, 'u');
      receive(in);
    } catch (...) {
      return 9;
    }
    return 0;
  });
  ASSERT_GT(pid, 0);
  ASSERT_EQ(receive(fromChild), 'x');
  EXPECT_FALSE(engine.use(p("T"), std::nullopt, false));
  EXPECT_TRUE(engine.netErr());
  send(toChild, 'g');
  ASSERT_EQ(receive(fromChild), 'l');
  ASSERT_TRUE(engine.use(p("T"), std::nullopt, false));
  EXPECT_FALSE(engine.use(p("T"), std::nullopt, true));  // the child has it open shared
  ASSERT_TRUE(engine.use(p("T"), std::nullopt, false));
  WorkArea& a = engine.area();
  a.goTo(2);
  EXPECT_FALSE(a.rlock());
  a.goTo(3);
  EXPECT_TRUE(a.rlock());
  a.unlock();
  send(toChild, 'g');
  ASSERT_EQ(receive(fromChild), 'u');
  a.goTo(2);
  EXPECT_TRUE(a.rlock());
  EXPECT_EQ(a.get(1), Value("CHILD     "));
  send(toChild, 'q');
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ::close(toChild);
  ::close(fromChild);
  EXPECT_TRUE(handler.errors.empty());
}

}  // namespace
}  // namespace pos::table::test
