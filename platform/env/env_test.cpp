#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/env/counting_env.h"
#include "platform/env/env.h"
#include "platform/env/remote_env.h"
#include "platform/testing/temp_dir.h"

namespace pos {
namespace {

struct EnvTest : ::testing::Test {
  testing::TempDir dir;
  VirtualClock clock;
  PosixEnv env{clock};
  std::unique_ptr<File> make(const std::string& name, const std::string& bytes) {
    std::unique_ptr<File> f;
    EXPECT_EQ(env.open(dir.file(name), OpenMode::Create, f), 0);
    EXPECT_EQ(f->writeAt(0, bytes.data(), bytes.size()), 0);
    return f;
  }
};

TEST_F(EnvTest, NamesResolveWithoutRegardToCaseAndBackslashesSeparateFolders) {
  make("MASTPOS.DBF", "x");
  EXPECT_EQ(env.resolve(dir.file("mastpos.dbf")), dir.file("MASTPOS.DBF"));
  std::string dos = dir.path() + "\\Mastpos.Dbf";
  EXPECT_EQ(env.resolve(dos), dir.file("MASTPOS.DBF"));
  EXPECT_EQ(env.resolve(dir.file("none.dbf")), dir.file("none.dbf"));
  std::unique_ptr<File> f;
  EXPECT_EQ(env.open(dir.file("none.dbf"), OpenMode::Read, f), ENOENT);
}

// Every part of a path is matched, folders as well as the last part, given
// whole or from the current folder, and through the test doubles.
TEST_F(EnvTest, EveryPartOfAPathMatchesWithoutRegardToCase) {
  for (const char* folder : {"Sub", "mdir", "work", "Dup", "DUP"})
    ASSERT_EQ(env.makeDir(dir.file(folder)), 0);
  make("Sub/A.TXT", "a");
  make("mdir/Items.dbf", "i");
  make("Dup/f.txt", "1");
  make("DUP/f.txt", "2");
  make("Same.txt", "s");
  make("SAME.TXT", "S");
  struct Case {
    const char* given;
    const char* want;
  };
  const Case cases[] = {
      {"sub/a.txt", "Sub/A.TXT"},                  // folder and file in another case
      {"SUB\\a.txt", "Sub/A.TXT"},                // a backslash separates folders
      {"work/..\\MDIR", "work/../mdir"},          // ".." stays, the folder after it matches
      {"work/../MDIR/items.DBF", "work/../mdir/Items.dbf"},
      {"./sub/./a.txt", "./Sub/./A.TXT"},
      {"Sub/A.TXT", "Sub/A.TXT"},
      {"DUP/F.TXT", "DUP/f.txt"},                  // an exact match wins over an earlier one
      {"Dup/f.txt", "Dup/f.txt"},
      {"SAME.TXT", "SAME.TXT"},
      {"Same.txt", "Same.txt"},
      {"sub/none/B.txt", "Sub/none/B.txt"},        // from the first miss on, as written
      {"none/sub/a.txt", "none/sub/a.txt"},
      {"SUB/New.dbf", "Sub/New.dbf"},              // a file to make, in the folder matched
  };
  RemoteEnv remote(env);
  CountingEnv counting(remote);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    EXPECT_EQ(env.resolve(dir.path() + "/" + c.given), dir.path() + "/" + c.want);
    EXPECT_EQ(counting.resolve(dir.path() + "/" + c.given), dir.path() + "/" + c.want);
  }
  const std::filesystem::path oldCwd = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("from the current folder: ") + c.given);
    EXPECT_EQ(env.resolve(c.given), c.want);
  }
  std::filesystem::current_path(oldCwd);

  // A file made under a resolved name lies in the folder matched, under the
  // name as written, and is found from then on in any case.
  std::unique_ptr<File> f;
  ASSERT_EQ(env.open(env.resolve(dir.file("SUB/New.dbf")), OpenMode::Create, f), 0);
  EXPECT_TRUE(std::filesystem::exists(dir.file("Sub/New.dbf")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("SUB")));
  EXPECT_EQ(env.resolve(dir.file("sub/NEW.DBF")), dir.file("Sub/New.dbf"));
}

// A path holding a NUL byte names no file: every call refuses it before
// the system sees it, so nothing happens to the file that the part before
// the NUL names (it exists here, under that exact name, beside a folder).
TEST_F(EnvTest, APathHoldingANulIsRefusedWithoutTouchingAnyFile) {
  using namespace std::string_literals;
  make("LPT1", "printed");
  ASSERT_EQ(env.makeDir(dir.file("sub")), 0);
  const auto listing = [&] {
    std::string out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path())) {
      out += e.path().string() + (e.is_directory() ? "/" : "=" + std::to_string(e.file_size()));
      out += "\n";
    }
    return out;
  };
  const std::string before = listing();
  const std::string bad = dir.file("LPT1\0../sub/x"s);
  const std::string folder = dir.file("sub\0x"s);
  EXPECT_EQ(env.resolve(bad), bad);
  const std::string dos = dir.path() + "\\" + "LPT1\0\\x"s;
  EXPECT_EQ(env.resolve(dos), dir.file("LPT1\0/x"s));
  EXPECT_FALSE(env.exists(bad));
  for (OpenMode mode : {OpenMode::Read, OpenMode::ReadWrite, OpenMode::Create, OpenMode::Output,
                        OpenMode::Append, OpenMode::AppendExisting}) {
    std::unique_ptr<File> f;
    EXPECT_EQ(env.open(bad, mode, f), EINVAL) << int(mode);
    EXPECT_EQ(f, nullptr);
  }
  EXPECT_EQ(env.remove(bad), EINVAL);
  EXPECT_EQ(env.rename(bad, dir.file("moved")), EINVAL);
  EXPECT_EQ(env.rename(dir.file("LPT1"), bad), EINVAL);
  EXPECT_EQ(env.makeDir(folder), EINVAL);
  EXPECT_EQ(env.syncDir(dir.file("sub\0x/y"s)), EINVAL);
  std::vector<std::string> names;
  EXPECT_EQ(env.listDir(folder, names), EINVAL);
  FileId id;
  EXPECT_EQ(env.identity(bad, id), EINVAL);
  EXPECT_EQ(listing(), before);
  std::unique_ptr<File> f;
  ASSERT_EQ(env.open(dir.file("LPT1"), OpenMode::Read, f), 0);
  uint64_t size = 0;
  EXPECT_EQ(f->size(size), 0);
  EXPECT_EQ(size, 7u);
}

TEST_F(EnvTest, LocksBelongToTheOpenFileLikeTwoStations) {
  auto a = make("T.DBF", "data");
  std::unique_ptr<File> b;
  ASSERT_EQ(env.open(dir.file("T.DBF"), OpenMode::ReadWrite, b), 0);
  const uint64_t rec = 1000000000ULL + 7;
  EXPECT_TRUE(a->tryLock(rec, 1, LockKind::Exclusive));
  EXPECT_FALSE(b->tryLock(rec, 1, LockKind::Exclusive));  // same process, other open
  EXPECT_TRUE(b->tryLock(rec + 1, 1, LockKind::Exclusive));
  EXPECT_TRUE(a->tryLock(2147483647ULL, 1, LockKind::Shared));
  EXPECT_TRUE(b->tryLock(2147483647ULL, 1, LockKind::Shared));
  EXPECT_FALSE(b->tryLock(2147483647ULL, 1, LockKind::Exclusive) &&
               a->tryLock(2147483647ULL, 1, LockKind::Exclusive));
  a->unlock(rec, 1);
  EXPECT_TRUE(b->tryLock(rec, 1, LockKind::Exclusive));
  b.reset();  // closing releases every lock of that open
  EXPECT_TRUE(a->tryLock(rec, 1, LockKind::Exclusive));
}

// What a build needs to know that its temporary file is its own: a file
// made new never replaces one that exists, a folder lists its entries, and
// an open file keeps its id when its name is removed or given to another.
TEST_F(EnvTest, CreateNewListAndIdentity) {
  make("OLD.ntx", "old");
  std::unique_ptr<File> f;
  EXPECT_EQ(env.open(dir.file("OLD.ntx"), OpenMode::CreateNew, f), EEXIST);
  ASSERT_EQ(::symlink("nowhere", dir.file("LINK").c_str()), 0);
  EXPECT_EQ(env.open(dir.file("LINK"), OpenMode::CreateNew, f), EEXIST);
  EXPECT_FALSE(std::filesystem::exists(dir.file("nowhere")));
  ASSERT_EQ(env.open(dir.file("NEW"), OpenMode::CreateNew, f), 0);
  EXPECT_EQ(f->writeAt(0, "abc", 3), 0);

  std::vector<std::string> names = {"stale"};
  ASSERT_EQ(env.listDir(dir.path(), names), 0);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"LINK", "NEW", "OLD.ntx"}));
  EXPECT_EQ(env.listDir(dir.file("none"), names), ENOENT);
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(env.listDir(dir.file("OLD.ntx"), names), ENOTDIR);

  FileId open, named, other;
  ASSERT_EQ(f->identity(open), 0);
  ASSERT_EQ(env.identity(dir.file("NEW"), named), 0);
  EXPECT_EQ(open, named);
  ASSERT_EQ(env.identity(dir.file("OLD.ntx"), other), 0);
  EXPECT_FALSE(open == other);
  ASSERT_EQ(env.remove(dir.file("NEW")), 0);
  EXPECT_EQ(env.identity(dir.file("NEW"), named), ENOENT);
  ASSERT_EQ(env.rename(dir.file("OLD.ntx"), dir.file("NEW")), 0);
  ASSERT_EQ(env.identity(dir.file("NEW"), named), 0);
  EXPECT_EQ(named, other);
  FileId still;
  ASSERT_EQ(f->identity(still), 0);
  EXPECT_EQ(still, open);
}

TEST(TempNames, BesideAFileAndRecognised) {
  const std::string name = tempNameBeside("/shop/B.ntx");
  ASSERT_EQ(name.rfind("/shop/B.ntx.~", 0), 0u);
  EXPECT_TRUE(isTempNameBeside("B.ntx", name.substr(6)));
  const struct {
    const char* entry;
    bool beside;
  } cases[] = {
      {"B.ntx.~0123abcd", true},  {"b.NTX.~89ABCDEF", true},  {"BB.ntx.~0123abcd", false},
      {"B.ntx.~xyz", false},      {"B.ntx.~0123abc", false},  {"B.ntx.~0123abcde", false},
      {"B.ntx.~0123abcg", false}, {"B.ntx-~0123abcd", false}, {"B.ntx", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isTempNameBeside("B.ntx", c.entry), c.beside) << c.entry;
}

TEST(MappingPolicy, OnlyFileSystemsKnownToBeLocal) {
  struct Case {
    uint64_t type;
    bool coherent;
  };
  const Case cases[] = {
      {fs_type::kExt4, true},   {0x58465342, true},  // xfs
      {0x9123683E, true},                            // btrfs
      {0xF2F52010, true},                            // f2fs
      {fs_type::kTmpfs, true},  {fs_type::kNfs, false},
      {fs_type::kCifs, false},  {0xFE534D42, false},  // smb2
      {0x01021997, false},                            // 9p
      {fs_type::kFuse, false},  {0x00C36400, false},  // ceph
      {0x794C7630, false},                            // overlay
      {0, false},               {0x12345678, false},
  };
  for (const Case& c : cases) EXPECT_EQ(mappingCoherent(c.type), c.coherent) << std::hex << c.type;
}

TEST_F(EnvTest, MappingsSeeWritesMadeThroughAnyOpen) {
  auto a = make("M.DBF", std::string(4096, 'a'));
  if (!mappingCoherent(a->fileSystemType())) GTEST_SKIP() << "the temporary folder is not local";
  std::unique_ptr<File> b;
  ASSERT_EQ(env.open(dir.file("M.DBF"), OpenMode::ReadWrite, b), 0);
  const uint8_t* head = b->mapPrefix(1024);
  ASSERT_NE(head, nullptr);
  uint8_t* shared = b->mapShared(4096, true);
  ASSERT_NE(shared, nullptr);
  ASSERT_EQ(a->writeAt(10, "XY", 2), 0);
  EXPECT_EQ(std::memcmp(head + 10, "XY", 2), 0);
  EXPECT_EQ(std::memcmp(shared + 10, "XY", 2), 0);
  std::memcpy(shared + 100, "ZZ", 2);
  char buf[2];
  size_t got = 0;
  ASSERT_EQ(a->readAt(100, buf, 2, got), 0);
  EXPECT_EQ(std::string(buf, 2), "ZZ");
  EXPECT_EQ(b->mapPrefix(1 << 20), nullptr);  // longer than the file
}

// Preparing a mapping for stores changes no byte of the file; stores made
// afterwards, through the mapping or with calls, land as before.
TEST_F(EnvTest, PreparingStoresChangesNoByte) {
  const std::string bytes(3 * 4096 + 100, 'p');
  auto a = make("P.DBF", bytes);
  if (!mappingCoherent(a->fileSystemType())) GTEST_SKIP() << "the temporary folder is not local";
  std::unique_ptr<File> b, c;
  ASSERT_EQ(env.open(dir.file("P.DBF"), OpenMode::ReadWrite, b), 0);
  ASSERT_EQ(env.open(dir.file("P.DBF"), OpenMode::Read, c), 0);
  uint8_t* shared = b->mapShared(bytes.size(), true);
  ASSERT_NE(shared, nullptr);
  ASSERT_NE(c->mapShared(bytes.size(), false), nullptr);
  b->prepareStores(100, bytes.size());  // runs past the mapping: cut there
  b->prepareStores(bytes.size(), 10);   // wholly past it: nothing
  c->prepareStores(0, bytes.size());    // a read-only mapping: nothing
  auto file = [&] {
    std::string out(bytes.size(), '\0');
    size_t got = 0;
    EXPECT_EQ(a->readAt(0, out.data(), out.size(), got), 0);
    return out;
  };
  EXPECT_EQ(file(), bytes);
  ASSERT_EQ(a->writeAt(5000, "AB", 2), 0);
  std::memcpy(shared + 9000, "CD", 2);
  std::string expected = bytes;
  expected.replace(5000, 2, "AB").replace(9000, 2, "CD");
  EXPECT_EQ(file(), expected);
  EXPECT_EQ(std::memcmp(shared + 5000, "AB", 2), 0);
}

TEST_F(EnvTest, CountingEnvCountsPerFileAndCanRefuseMappings) {
  make("C.DBF", std::string(2048, 'c'));
  CountingEnv counting(env);
  std::unique_ptr<File> f;
  ASSERT_EQ(counting.open(dir.file("C.DBF"), OpenMode::ReadWrite, f), 0);
  char buf[16];
  size_t got;
  f->readAt(0, buf, 16, got);
  f->readAt(512, buf, 16, got);
  f->writeAt(0, "q", 1);
  EXPECT_TRUE(f->tryLock(5, 1, LockKind::Exclusive));
  f->unlock(5, 1);
  f->prepareStores(0, 16);
  FileCalls c = counting.calls(dir.file("C.DBF"));
  EXPECT_EQ(c.other, 2);  // the open and the hint
  EXPECT_EQ(c.reads, 2);
  EXPECT_EQ(c.headerReads, 1);
  EXPECT_EQ(c.writes, 1);
  EXPECT_EQ(c.tryLocks, 1);
  EXPECT_EQ(c.unlocks, 1);
  EXPECT_EQ(counting.total().reads, 2);
  if (mappingCoherent(f->fileSystemType())) {
    EXPECT_NE(f->mapShared(2048, false), nullptr);
  }
  counting.refuseMapShared(true);
  std::unique_ptr<File> g;
  ASSERT_EQ(counting.open(dir.file("C.DBF"), OpenMode::Read, g), 0);
  EXPECT_EQ(g->mapShared(2048, false), nullptr);
}

// A file on a network file system is never mapped; the double's own
// mapping, were it asked for, would be a copy that no write reaches.
TEST_F(EnvTest, RemoteFilesAreNotMapped) {
  auto a = make("R.DBF", std::string(4096, 'r'));
  RemoteEnv nfs(env);
  CountingEnv counting(nfs);
  std::unique_ptr<File> f;
  ASSERT_EQ(counting.open(dir.file("R.DBF"), OpenMode::ReadWrite, f), 0);
  EXPECT_EQ(f->fileSystemType(), fs_type::kNfs);
  EXPECT_EQ(f->mapPrefix(1024), nullptr);
  EXPECT_EQ(f->mapShared(4096, true), nullptr);
  EXPECT_EQ(counting.total().maps, 0);

  RemoteEnv unsafe(env, fs_type::kExt4);  // a policy that let the mapping through
  std::unique_ptr<File> g;
  ASSERT_EQ(unsafe.open(dir.file("R.DBF"), OpenMode::ReadWrite, g), 0);
  const uint8_t* stale = g->mapPrefix(1024);
  ASSERT_NE(stale, nullptr);
  ASSERT_EQ(a->writeAt(0, "NEW", 3), 0);
  EXPECT_EQ(stale[0], 'r') << "the copy is not brought up to date";
}

TEST_F(EnvTest, OutputWritesFromTheStartOrAtTheEndAndDevicesInOrder) {
  make("P.PRN", "old contents");
  std::unique_ptr<File> f;
  ASSERT_EQ(env.open(dir.file("P.PRN"), OpenMode::Output, f), 0);
  EXPECT_EQ(f->writeAt(0, "ab", 2), 0);
  uint64_t size = 0;
  EXPECT_EQ(f->size(size), 0);
  EXPECT_EQ(size, 2u);
  char buf[4];
  size_t got = 0;
  EXPECT_NE(f->readAt(0, buf, 2, got), 0);  // write only

  // Appending keeps what is there, whatever the offset written at.
  EXPECT_EQ(env.open(dir.file("P.PRN"), OpenMode::Append, f), 0);
  EXPECT_EQ(f->writeAt(0, "cd", 2), 0);
  EXPECT_EQ(f->size(size), 0);
  EXPECT_EQ(size, 4u);

  EXPECT_EQ(env.open(dir.file("NEW.PRN"), OpenMode::AppendExisting, f), ENOENT);
  EXPECT_FALSE(env.exists(dir.file("NEW.PRN")));
  EXPECT_EQ(env.open(dir.file("NEW.PRN"), OpenMode::Append, f), 0);
  EXPECT_TRUE(env.exists(dir.file("NEW.PRN")));

  // A pipe has no positions: the bytes arrive in the order written.
  ASSERT_EQ(::mkfifo(dir.file("lp").c_str(), 0600), 0);
  int reader = ::open(dir.file("lp").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(env.open(dir.file("lp"), OpenMode::AppendExisting, f), 0);
  EXPECT_EQ(f->writeAt(0, "xy", 2), 0);
  EXPECT_EQ(f->writeAt(0, "z", 1), 0);
  EXPECT_EQ(::read(reader, buf, sizeof buf), 3);
  EXPECT_EQ(std::string(buf, 3), "xyz");
  ::close(reader);
}

TEST_F(EnvTest, VariablesReadTheEnvironment) {
  ::setenv("POS_ENV_TEST_VARIABLE", "/dev/null", 1);
  EXPECT_EQ(env.variable("POS_ENV_TEST_VARIABLE"), "/dev/null");
  ::unsetenv("POS_ENV_TEST_VARIABLE");
  EXPECT_EQ(env.variable("POS_ENV_TEST_VARIABLE"), "");
}

// The coarse reading of the machine's clock is the same clock in the same
// unit: never ahead of the exact one, and behind it by its declared lag
// (checked with room for a stall of the system's timer on a busy machine,
// which holds the coarse clock back for a while).
TEST(RealClockTest, CoarseReadingIsTheSameClock) {
  RealClock clock;
  EXPECT_GE(clock.coarseLagMs(), 0);
  EXPECT_LE(clock.coarseLagMs(), 11);
  constexpr int64_t kStallRoomMs = 100;
  for (int i = 0; i < 10000; ++i) {
    const int64_t before = clock.nowMs();
    const int64_t coarse = clock.coarseNowMs();
    const int64_t after = clock.nowMs();
    ASSERT_LE(coarse, after);
    ASSERT_GE(coarse, before - clock.coarseLagMs() - kStallRoomMs);
  }
}

}  // namespace
}  // namespace pos
