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

TEST_F(CrashTest, KilledIndexRebuildLeavesOldOrNewFile) {
  DbfBuilder b = itemTable();
  for (int i = 0; i < 20000; ++i)
    b.add({"C" + std::to_string((i * 7919) % 20000), "N" + std::to_string(i)});
  b.write(p("R.dbf"));
  ASSERT_TRUE(engine.use(p("R"), std::nullopt, false));
  ASSERT_TRUE(engine.area().createIndex(p("RX"), "CODE"));
  engine.closeAll();
  std::string dirPath = dir.path();
  std::mt19937 rng(99);
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    int toChild = -1, fromChild = -1;
    pid_t pid = spawn(toChild, fromChild, [dirPath](int, int out) {
      ChildStation station;
      TableEngine& eng = station.eng;
      try {
        if (!eng.use(dirPath + "/R", std::nullopt, false)) return 1;
        for (int k = 0;; ++k) {
          if (!eng.area().createIndex(dirPath + "/RX", k % 2 ? "CODE" : "NAME")) return 2;
          if (::write(out, "b", 1) != 1) return 3;
        }
      } catch (...) {
        return 9;
      }
    });
    ASSERT_GT(pid, 0);
    killAfter(pid, fromChild, std::uniform_int_distribution<int>(100, 60000)(rng));
    ::close(toChild);
    ::close(fromChild);
    std::vector<ntx::Entry> entries;
    ASSERT_EQ(ntx::checkTree(env, p("RX.ntx"), &entries), "");
    EXPECT_EQ(entries.size(), 20000u);
  }
  // The survivor opens as an order.
  ASSERT_TRUE(engine.use(p("R"), std::nullopt, false));
  ASSERT_TRUE(engine.area().ordListAdd(p("RX")));
  EXPECT_FALSE(engine.area().eof());
}

}  // namespace
}  // namespace pos::table::test
