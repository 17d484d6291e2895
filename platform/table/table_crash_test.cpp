// A station killed at any instant: the table opens with every completed
// write in place, and an index being rebuilt is the whole old or the whole
// new file.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <random>
#include <set>
#include <thread>

#include "platform/table/table_test_util.h"

namespace pos::table::test {
namespace {

namespace fs = std::filesystem;

class CrashTest : public EngineFixture {};

// Reads every complete 4-byte report that reached the pipe.
std::vector<uint32_t> drain(int fd) {
  std::vector<uint32_t> out;
  std::string buf;
  char chunk[4096];
  ssize_t n;
  while ((n = ::read(fd, chunk, sizeof chunk)) > 0) buf.append(chunk, static_cast<size_t>(n));
  for (size_t i = 0; i + 4 <= buf.size(); i += 4) {
    uint32_t v;
    std::memcpy(&v, buf.data() + i, 4);
    out.push_back(v);
  }
  return out;
}

void killAfter(pid_t pid, int fromChild, int micros) {
  // Wait for the child's first report, so that it is inside its loop.
  char c;
  if (::read(fromChild, &c, 1) != 1) return;
  std::this_thread::sleep_for(std::chrono::microseconds(micros));
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
}

TEST_F(CrashTest, KilledWriterLeavesEveryCompletedRecord) {
  DbfBuilder b = itemTable();
  b.write(p("K.dbf"));
  std::string dirPath = dir.path();
  std::mt19937 rng(12345);
  std::set<uint32_t> completed;
  uint32_t next = 1;
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    int toChild = -1, fromChild = -1;
    uint32_t first = next;
    pid_t pid = spawn(toChild, fromChild, [dirPath, first](int, int out) {
      ChildStation station;
      TableEngine& eng = station.eng;
      try {
        if (!eng.use(dirPath + "/K", std::nullopt, false)) return 1;
        if (::write(out, "s", 1) != 1) return 2;
        WorkArea& a = eng.area();
        for (uint32_t id = first;; ++id) {
          if (!a.append()) return 3;
          a.put(0, Value("K" + std::to_string(id)));
          a.put(1, Value("NAME" + std::to_string(id * 7)));
          a.put(2, Value(double(id) / 4, 2));
          a.unlock();
          // An older record rewritten too, under its lock.
          uint32_t back = a.recno() > 3 ? a.recno() - 3 : 1;
          a.goTo(back);
          if (!a.rlock()) return 4;
          a.put(4, Value(true));
          a.unlock();
          if (::write(out, &id, 4) != 4) return 5;
        }
      } catch (...) {
        return 9;
      }
    });
    ASSERT_GT(pid, 0);
    killAfter(pid, fromChild, std::uniform_int_distribution<int>(200, 30000)(rng));
    std::vector<uint32_t> done = drain(fromChild);
    ::close(toChild);
    ::close(fromChild);
    for (uint32_t id : done) completed.insert(id);

    // The table opens, and every reported record is there with its fields.
    ASSERT_TRUE(engine.use(p("K"), std::nullopt, false));
    WorkArea& a = engine.area();
    std::map<uint32_t, uint32_t> where;  // id -> record
    for (a.goTop(); !a.eof(); a.skip()) {
      std::string code = a.get(0).text();
      if (code[0] != 'K') continue;  // a blank record whose fields never came
      uint32_t id = static_cast<uint32_t>(std::stoul(code.substr(1)));
      where[id] = a.recno();
      if (completed.count(id)) {
        std::string name = "NAME" + std::to_string(id * 7);
        name.resize(10, ' ');
        EXPECT_EQ(a.get(1), Value(name));
        EXPECT_EQ(a.get(2), Value(double(id) / 4, 2));
      }
      next = std::max(next, id + 1);
    }
    for (uint32_t id : completed) {
      ASSERT_TRUE(where.count(id)) << id;
      uint32_t r = where[id];
      a.goTo(r > 3 ? r - 3 : 1);
      EXPECT_EQ(a.get(4), Value(true)) << id;
    }
    engine.closeAll();
  }
  EXPECT_GT(completed.size(), 8u);
  EXPECT_TRUE(handler.errors.empty());
}

// An Env whose process is killed just before its k-th step on the disk:
// a write, a sync or a truncation of a file, a rename or a folder sync
// (counted from 1 over every file opened through it), as a kill or a power
// cut would stop it there. With no k set it only logs the steps.
class KillingEnv : public EnvWrapper {
 public:
  using EnvWrapper::EnvWrapper;
  long killAt = 0;
  std::vector<std::string> steps;  // what each step was

  int open(const std::string& path, OpenMode mode, std::unique_ptr<File>& out) override {
    std::unique_ptr<File> f;
    const int rc = inner().open(path, mode, f);
    if (rc == 0) out = std::make_unique<Stepping>(std::move(f), *this, path);
    return rc;
  }
  int rename(const std::string& from, const std::string& to) override {
    step("rename " + from);
    return inner().rename(from, to);
  }
  int syncDir(const std::string& path) override {
    step("syncDir");
    return inner().syncDir(path);
  }

 private:
  void step(std::string what) {
    steps.push_back(std::move(what));
    if (static_cast<long>(steps.size()) == killAt) ::raise(SIGKILL);
  }
  class Stepping : public FileWrapper {
   public:
    Stepping(std::unique_ptr<File> f, KillingEnv& env, std::string path)
        : FileWrapper(std::move(f)), env_(env), path_(std::move(path)) {}
    int writeAt(uint64_t off, const void* buf, size_t n) override {
      env_.step("write " + path_);
      return FileWrapper::writeAt(off, buf, n);
    }
    int sync() override {
      env_.step("sync " + path_);
      return FileWrapper::sync();
    }
    int truncate(uint64_t len) override {
      env_.step("truncate " + path_);
      return FileWrapper::truncate(len);
    }

   private:
    KillingEnv& env_;
    std::string path_;
  };
};

// A rebuild of an index killed before each of its steps on the disk in
// turn leaves the whole old file up to the rename and the whole new one
// from then on; the temporary file a kill leaves is removed by the next
// build.
TEST_F(CrashTest, IndexRebuildKilledAtEachStepLeavesOldOrNewFile) {
  DbfBuilder b = itemTable();
  for (int i = 0; i < 20000; ++i)
    b.add({"C" + std::to_string((i * 7919) % 20000), "N" + std::to_string(i)});
  b.write(p("R.dbf"));
  auto buildOld = [&] {
    ASSERT_TRUE(engine.use(p("R"), std::nullopt, false));
    ASSERT_TRUE(engine.area().createIndex(p("RX"), "CODE"));
    engine.closeAll();
  };
  buildOld();
  // The steps of a rebuild, counted once.
  long renameStep = 0;
  std::vector<std::string> steps;
  {
    KillingEnv counting(env);
    TableEngine eng(counting, handler);
    ASSERT_TRUE(eng.use(p("R"), std::nullopt, false));
    ASSERT_TRUE(eng.area().createIndex(p("RX"), "NAME"));
    steps = counting.steps;
    for (size_t i = 0; i < steps.size(); ++i)
      if (steps[i].rfind("rename ", 0) == 0) renameStep = static_cast<long>(i) + 1;
  }
  ASSERT_GT(renameStep, 2) << "written and synced before the rename";
  buildOld();
  const std::string dirPath = dir.path();
  for (long k = 1; k <= static_cast<long>(steps.size()); ++k) {
    SCOPED_TRACE("killed before step " + std::to_string(k) + ": " + steps[size_t(k - 1)]);
    int toChild = -1, fromChild = -1;
    pid_t pid = spawn(toChild, fromChild, [dirPath, k](int, int) {
      ChildStation station;
      KillingEnv killing(station.env);
      killing.killAt = k;
      TableEngine eng(killing, station.errors);
      try {
        if (!eng.use(dirPath + "/R", std::nullopt, false)) return 1;
        eng.area().createIndex(dirPath + "/RX", "NAME");
      } catch (...) {
        return 9;
      }
      return 2;  // not killed
    });
    ASSERT_GT(pid, 0);
    ::close(toChild);
    ::close(fromChild);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
    std::vector<ntx::Entry> entries;
    ASSERT_EQ(ntx::checkTree(env, p("RX.ntx"), &entries), "");
    EXPECT_EQ(entries.size(), 20000u);
    std::unique_ptr<ntx::NtxIndex> ix;
    ASSERT_TRUE(ntx::NtxIndex::open(env, p("RX.ntx"), false, ix).ok());
    EXPECT_EQ(ix->keyExpr(), k <= renameStep ? "CODE" : "NAME");
    ix.reset();
    // Killed before the rename: its temporary file is left over.
    EXPECT_EQ(ntx::deadBuilds(env, p("RX.ntx"), false).size(), k <= renameStep ? 1u : 0u);
    buildOld();
    EXPECT_TRUE(ntx::deadBuilds(env, p("RX.ntx"), false).empty());
  }
  size_t files = 0;
  for (auto& e : fs::directory_iterator(dir.path())) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 2u) << "R.dbf and RX.ntx only";
  // The survivor opens as an order.
  ASSERT_TRUE(engine.use(p("R"), std::nullopt, false));
  ASSERT_TRUE(engine.area().ordListAdd(p("RX")));
  EXPECT_FALSE(engine.area().eof());
  EXPECT_TRUE(handler.errors.empty());
}

}  // namespace
}  // namespace pos::table::test
