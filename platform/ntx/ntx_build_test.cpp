// Building an index file: the order in which the new file reaches the disk
// and its name, and the temporary files of builds (left over by killed
// builds, or being written by another station's build at the same moment).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>

#include "platform/ntx/ntx.h"
#include "platform/testing/files.h"
#include "platform/testing/temp_dir.h"

namespace pos::ntx {
namespace {

namespace fs = std::filesystem;

// Keys "K00001" .. of `n` records, record r holding the r-th key.
KeyBatch batchOf(size_t n, const char* prefix = "K") {
  KeyBatch b;
  b.keySize = 8;
  for (size_t r = 1; r <= n; ++r) b.add(prefix + std::to_string(100000 + r), static_cast<uint32_t>(r));
  return b;
}

// Names of the entries of `folder`, sorted.
std::set<std::string> entriesOf(const std::string& folder) {
  std::set<std::string> names;
  for (auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

// An Env that logs, in order, what reaches the files made new (the build's
// temporary files) and the folder: their creation, writes, syncs and
// closing (of that open), renames, removals and folder syncs. A sync of a file made new (the build's temporary file) fails with
// `syncError` when set. `afterCreate` runs right after a new file has been
// made (before the builder can do anything with it).
class LogEnv : public EnvWrapper {
 public:
  using EnvWrapper::EnvWrapper;
  std::vector<std::string> log;
  int syncError = 0;
  std::function<void(const std::string&)> afterCreate;
  std::function<void()> onListDir;

  int open(const std::string& path, OpenMode mode, std::unique_ptr<File>& out) override {
    std::unique_ptr<File> f;
    const int rc = inner().open(path, mode, f);
    if (rc != 0) return rc;
    const bool made = mode == OpenMode::CreateNew;
    if (made) log.push_back("create " + path);
    out = made ? std::make_unique<Logged>(std::move(f), *this, path) : std::move(f);
    if (made && afterCreate) afterCreate(path);
    return 0;
  }
  int rename(const std::string& from, const std::string& to) override {
    log.push_back("rename " + from + " " + to);
    return inner().rename(from, to);
  }
  int remove(const std::string& path) override {
    log.push_back("remove " + path);
    return inner().remove(path);
  }
  int syncDir(const std::string& path) override {
    log.push_back("syncDir " + path);
    return inner().syncDir(path);
  }
  int listDir(const std::string& path, std::vector<std::string>& out) override {
    if (onListDir) onListDir();
    return inner().listDir(path, out);
  }
  // The temporary file of the last build: the last file made new.
  std::string lastCreated() const {
    for (auto it = log.rbegin(); it != log.rend(); ++it)
      if (it->rfind("create ", 0) == 0) return it->substr(7);
    return {};
  }

 private:
  class Logged : public FileWrapper {
   public:
    Logged(std::unique_ptr<File> f, LogEnv& env, std::string path)
        : FileWrapper(std::move(f)), env_(env), path_(std::move(path)) {}
    ~Logged() override { env_.log.push_back("close " + path_); }
    int writeAt(uint64_t off, const void* buf, size_t n) override {
      env_.log.push_back("write " + path_);
      return FileWrapper::writeAt(off, buf, n);
    }
    int sync() override {
      env_.log.push_back("sync " + path_);
      if (env_.syncError != 0) return env_.syncError;
      return FileWrapper::sync();
    }

   private:
    LogEnv& env_;
    std::string path_;
  };
};

class NtxBuildTest : public ::testing::Test {
 protected:
  std::string file(const std::string& name) const { return dir_.file(name); }
  // The index's entries, or a failure when it is no valid tree.
  size_t entriesIn(const std::string& path) {
    std::vector<Entry> entries;
    EXPECT_EQ(checkTree(env_, path, &entries), "");
    return entries.size();
  }

  VirtualClock clock_;
  PosixEnv env_{clock_};
  testing::TempDir dir_;
};

// The new file is complete on the disk before it takes the old one's name,
// and the name is made durable after: its writes, its sync, the rename over
// the index, and the folder's sync, in that order; the build's lock on it
// is held until the rename.
TEST_F(NtxBuildTest, NewFileIsWrittenSyncedThenRenamedThenTheFolderSynced) {
  const std::string path = file("IX.ntx");
  ASSERT_TRUE(NtxIndex::build(env_, path, "K", 0, false, batchOf(10)).ok());
  for (size_t keys : {size_t{10}, size_t{60000}}) {  // one write of pages, and several
    SCOPED_TRACE(keys);
    LogEnv logged(env_);
    ASSERT_TRUE(NtxIndex::build(logged, path, "K", 0, false, batchOf(keys)).ok());
    const std::string tmp = logged.lastCreated();
    ASSERT_FALSE(tmp.empty());
    // What happened to the new file and the folder, runs of writes as one.
    std::vector<std::string> seen;
    for (const std::string& e : logged.log) {
      const bool ours = e.find(tmp) != std::string::npos || e.rfind("syncDir ", 0) == 0;
      if (ours && (seen.empty() || seen.back() != e)) seen.push_back(e);
    }
    const std::vector<std::string> want = {
        "create " + tmp,  "write " + tmp, "sync " + tmp, "rename " + tmp + " " + path,
        "close " + tmp,   "syncDir " + path};
    EXPECT_EQ(seen, want);
    EXPECT_EQ(entriesIn(path), keys);
  }
}

// A new file that cannot be synced never takes the index's name: the build
// fails with the error, the old index stays as it was, and the new file is
// removed.
TEST_F(NtxBuildTest, FailedSyncLeavesTheOldIndexAndNoTemporaryFile) {
  const std::string path = file("IX.ntx");
  ASSERT_TRUE(NtxIndex::build(env_, path, "K", 0, false, batchOf(300)).ok());
  const std::string before = testing::readFile(path);
  LogEnv logged(env_);
  logged.syncError = EIO;
  Status st = NtxIndex::build(logged, path, "OTHER", 0, false, batchOf(50, "Z"));
  EXPECT_EQ(st.err, EIO);
  EXPECT_EQ(testing::readFile(path), before);
  EXPECT_EQ(entriesOf(dir_.path()), std::set<std::string>{"IX.ntx"});
}

// The temporary files of a build's index left by killed builds are removed
// by the next build; a file that a build still holds (its lock taken by
// another open file, as another station's build holds it), and every name
// of another pattern, are left alone.
TEST_F(NtxBuildTest, NextBuildRemovesLeftOverTemporaryFilesOfItsIndexOnly) {
  const std::string path = file("B.ntx");
  ASSERT_TRUE(NtxIndex::build(env_, path, "K", 0, false, batchOf(100)).ok());
  const std::vector<std::string> dead = {"B.ntx.~0123abcd", "b.NTX.~89ABCDEF"};
  const std::string held = "B.ntx.~deadbeef";
  const std::vector<std::string> others = {
      "BB.ntx.~0123abcd", "XB.ntx.~0123abcd", "B.ntx.~xyz",      "B.ntx.~0123abc",
      "B.ntx.~0123abcde", "B.ntx.~0123abcg",  "B.ntx.0123abcd",  "B.ntx.~",
      "B.ntx.bak",        "B.ntx~0123abcd",   "A.ntx.~0123abcd", "B.dbf.~0123abcd"};
  for (const auto& n : dead) testing::writeFile(file(n), "dead " + n);
  for (const auto& n : others) testing::writeFile(file(n), "other " + n);
  testing::writeFile(file(held), "being written");
  std::unique_ptr<File> station;  // another station's build, still writing
  ASSERT_EQ(env_.open(file(held), OpenMode::ReadWrite, station), 0);
  ASSERT_TRUE(station->tryLock(kBuildLockOffset, 1, LockKind::Exclusive));

  // Found without removing.
  std::vector<std::string> found = deadBuilds(env_, path, false);
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{file(dead[0]), file(dead[1])}));

  ASSERT_TRUE(NtxIndex::build(env_, path, "K", 0, false, batchOf(200)).ok());
  EXPECT_EQ(entriesIn(path), 200u);
  std::set<std::string> want = {"B.ntx", held};
  for (const auto& n : others) want.insert(n);
  EXPECT_EQ(entriesOf(dir_.path()), want);
  for (const auto& n : others) EXPECT_EQ(testing::readFile(file(n)), "other " + n);
  EXPECT_EQ(testing::readFile(file(held)), "being written");

  // Its builder gone, the next build removes it.
  station.reset();
  ASSERT_TRUE(NtxIndex::build(env_, path, "K", 0, false, batchOf(30)).ok());
  want.erase(held);
  EXPECT_EQ(entriesOf(dir_.path()), want);
  EXPECT_EQ(entriesIn(path), 30u);
}

// A build that clears left-over files on another station may meet this
// build's file between its creation and its lock. That station removes it,
// or holds its lock while it removes it: the build notices, makes another
// file, and completes; nothing is left behind.
TEST_F(NtxBuildTest, BuildWhoseNewFileIsTakenForALeftOverMakesAnother) {
  const std::string path = file("B.ntx");
  ASSERT_TRUE(NtxIndex::build(env_, path, "K", 0, false, batchOf(100)).ok());
  struct Case {
    const char* what;
    bool holdsLock;  // the other station holds the file's lock when the builder tries it
  } cases[] = {{"removed before the builder locked it", false},
               {"locked by the other station, then removed", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LogEnv logged(env_);
    std::unique_ptr<File> other;  // the other station's open of the first file
    std::string first;
    logged.afterCreate = [&](const std::string& tmp) {
      if (!first.empty()) return;
      first = tmp;
      if (c.holdsLock) {
        ASSERT_EQ(env_.open(tmp, OpenMode::ReadWrite, other), 0);
        ASSERT_TRUE(other->tryLock(kBuildLockOffset, 1, LockKind::Exclusive));
      } else {
        EXPECT_EQ(deadBuilds(env_, path, true), std::vector<std::string>{tmp});
      }
    };
    // The holding station removes the file before the builder writes.
    logged.onListDir = [&] {
      if (other) {
        env_.remove(first);
        other.reset();
      }
    };
    Status st = NtxIndex::build(logged, path, "K", 0, false, batchOf(500));
    ASSERT_TRUE(st.ok()) << st.err << " " << st.why;
    EXPECT_NE(logged.lastCreated(), first) << "the build went on with the file taken from it";
    EXPECT_EQ(entriesIn(path), 500u);
    EXPECT_EQ(entriesOf(dir_.path()), std::set<std::string>{"B.ntx"});
  }
}

// Two stations (two processes) build the same index at the same moment,
// again and again, with left-over files of killed builds beside it: each
// build completes with a whole index and nothing is left behind.
TEST_F(NtxBuildTest, TwoStationsBuildTheSameIndexAtOnce) {
  const std::string path = file("B.ntx");
  constexpr int kRounds = 4, kBuilds = 12;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    if (round % 2 == 1) {
      ASSERT_TRUE(NtxIndex::build(env_, path, "K", 0, false, batchOf(10)).ok());
    }
    for (const char* n : {"B.ntx.~00000001", "B.ntx.~00000002", "b.ntx.~0000000a"})
      testing::writeFile(file(n), "left over");
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    std::vector<pid_t> kids;
    for (int station = 0; station < 2; ++station) {
      pid_t pid = ::fork();
      if (pid == 0) {
        ::close(go[1]);
        char c;
        if (::read(go[0], &c, 1) != 0) ::_exit(10);  // both start when the pipe closes
        VirtualClock clock;
        PosixEnv env(clock);
        for (int k = 0; k < kBuilds; ++k) {
          const size_t keys = 20000 + static_cast<size_t>(station * 1000 + k);
          Status st;
          // Refused while the other station holds the old file to replace it.
          while ((st = NtxIndex::build(env, path, "K", 0, false, batchOf(keys))).err == EACCES) {
          }
          if (!st.ok()) ::_exit(20 + k);
          if (!checkTree(env, path).empty()) ::_exit(40 + k);
        }
        ::_exit(0);
      }
      ASSERT_GT(pid, 0);
      kids.push_back(pid);
    }
    ::close(go[0]);
    ::close(go[1]);
    for (pid_t pid : kids) {
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
    EXPECT_GE(entriesIn(path), 20000u);
    EXPECT_EQ(entriesOf(dir_.path()), std::set<std::string>{"B.ntx"});
    fs::remove(path);
  }
}

}  // namespace
}  // namespace pos::ntx
