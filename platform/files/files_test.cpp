// Byte-level files: handles, positions, share modes against the table
// engine, copy and delete.
#include "platform/files/files.h"

#include <cerrno>
#include <filesystem>
#include <functional>

#include "platform/testing/dbf_writer.h"
#include "platform/testing/engine_fixture.h"
#include "platform/testing/files.h"

namespace pos::files {
namespace {

using testing::readFile;
using testing::writeFile;

class FilesTest : public testing::EngineFixture {
 protected:
  ByteFiles bf{env};
};

TEST_F(FilesTest, ReadSeekWriteClose) {
  writeFile(p("Data.TXT"), "hello world");
  EXPECT_TRUE(bf.exists(p("data.txt")));  // without regard to case
  EXPECT_FALSE(bf.exists(p("none.txt")));
  int h = bf.open(p("DATA.txt"), Access::ReadWrite, Share::DenyNone);
  ASSERT_GE(h, 0);
  char buf[16] = {};
  EXPECT_EQ(bf.read(h, buf, 5), 5);
  EXPECT_EQ(std::string(buf, 5), "hello");
  EXPECT_EQ(bf.seek(h, 0), 0);
  EXPECT_EQ(bf.write(h, "J", 1), 1);
  EXPECT_EQ(bf.seek(h, -5, Whence::End), 6);
  EXPECT_EQ(bf.read(h, buf, 16), 5);  // short at the end
  EXPECT_EQ(bf.seek(h, 2, Whence::Current), 13);
  EXPECT_EQ(bf.read(h, buf, 4), 0);
  EXPECT_EQ(bf.seek(h, -20, Whence::Current), -1);
  EXPECT_EQ(bf.lastError(), EINVAL);
  EXPECT_TRUE(bf.close(h));
  EXPECT_EQ(bf.lastError(), 0);
  EXPECT_EQ(readFile(p("Data.TXT")), "Jello world");

  EXPECT_FALSE(bf.close(h));
  EXPECT_EQ(bf.lastError(), EBADF);
  EXPECT_EQ(bf.read(77, buf, 1), -1);
  EXPECT_EQ(bf.open(p("none.txt"), Access::Read, Share::DenyNone), -1);
  EXPECT_EQ(bf.lastError(), ENOENT);

  int r = bf.open(p("data.txt"), Access::Read, Share::DenyNone);
  EXPECT_EQ(bf.write(r, "x", 1), -1);
  EXPECT_EQ(bf.lastError(), EBADF);
  bf.close(r);
}

TEST_F(FilesTest, ShareModes) {
  writeFile(p("f.bin"), "abc");
  int shared = bf.open(p("f.bin"), Access::ReadWrite, Share::DenyNone);
  ASSERT_GE(shared, 0);
  EXPECT_EQ(bf.open(p("f.bin"), Access::ReadWrite, Share::Exclusive), -1);
  EXPECT_EQ(bf.lastError(), EACCES);
  EXPECT_EQ(bf.create(p("F.BIN")), -1);  // not emptied under another open
  EXPECT_EQ(readFile(p("f.bin")), "abc");
  int second = bf.open(p("f.bin"), Access::Read, Share::DenyNone);
  EXPECT_GE(second, 0);
  bf.close(shared);
  bf.close(second);
  int ex = bf.open(p("f.bin"), Access::ReadWrite, Share::Exclusive);
  ASSERT_GE(ex, 0);
  EXPECT_EQ(bf.open(p("f.bin"), Access::Read, Share::DenyNone), -1);
  bf.close(ex);
  int c = bf.create(p("F.BIN"));
  ASSERT_GE(c, 0);
  EXPECT_EQ(readFile(p("f.bin")), "");  // the existing file, emptied
  bf.close(c);
}

// The marker routine's road: open sharing both ways, read the first byte,
// write the locked marker; the engine then refuses the table.
TEST_F(FilesTest, MarkerByteAgainstTheEngine) {
  ASSERT_EQ(testing::writeTable(p("M.dbf"), {{"CODE", 'C', 6}}, {{"A"}}, {2025, 3, 9}), "");
  ASSERT_TRUE(engine.use(p("M"), std::nullopt, false));
  int h = bf.open(p("M.dbf"), Access::ReadWrite, Share::DenyNone);
  ASSERT_GE(h, 0);  // beside a shared open
  unsigned char first = 0;
  ASSERT_EQ(bf.read(h, &first, 1), 1);
  EXPECT_EQ(first, 0x03);
  bf.seek(h, 0);
  EXPECT_EQ(bf.write(h, "\x1A", 1), 1);
  bf.close(h);
  engine.closeAll();
  handler.script = {ErrorChoice::Default};
  EXPECT_FALSE(engine.use(p("M")));
  EXPECT_EQ(handler.last(), "Error DBFNTX/1012  Corruption detected: " + p("M.dbf"));
}

// Held by another program only while another open, the table engine's
// exclusive use included, holds the file exclusively.
TEST_F(FilesTest, HeldByAnotherOnlyWhileAnotherOpenHoldsItExclusively) {
  ASSERT_EQ(testing::writeTable(p("Pers.dbf"), {{"CODE", 'C', 6}}, {{"A"}}, {2025, 3, 9}), "");
  ByteFiles other(env);
  EXPECT_FALSE(bf.heldByAnother(p("PERS.DBF")));
  EXPECT_EQ(bf.lastError(), 0);
  for (const Share share : {Share::DenyNone, Share::Exclusive}) {
    const int h = other.open(p("pers.dbf"), Access::ReadWrite, share);
    ASSERT_GE(h, 0);
    EXPECT_EQ(bf.heldByAnother(p("pers.dbf")), share == Share::Exclusive);
    other.close(h);
  }
  ASSERT_TRUE(engine.use(p("PERS"), std::nullopt, true));
  EXPECT_TRUE(bf.heldByAnother(p("pers.dbf")));
  engine.closeAll();
  EXPECT_FALSE(bf.heldByAnother(p("pers.dbf")));
  EXPECT_FALSE(bf.heldByAnother(p("none.dbf")));
  EXPECT_EQ(bf.lastError(), ENOENT);
}

TEST_F(FilesTest, CopyAndRemove) {
  std::string big(200000, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31);
  writeFile(p("pers.dbf"), big);
  EXPECT_TRUE(bf.copy(p("PERS.DBF"), p("copy.dbf")));
  EXPECT_EQ(readFile(p("copy.dbf")), big);
  writeFile(p("copy.dbf"), std::string(300000, 'x'));
  EXPECT_TRUE(bf.copy(p("pers.dbf"), p("copy.dbf")));  // replaces a longer file
  EXPECT_EQ(readFile(p("copy.dbf")), big);
  EXPECT_FALSE(bf.copy(p("none.dbf"), p("x.dbf")));
  EXPECT_EQ(bf.lastError(), ENOENT);
  EXPECT_FALSE(bf.exists(p("x.dbf")));

  // A source held exclusively elsewhere is not copied.
  int ex = bf.open(p("pers.dbf"), Access::ReadWrite, Share::Exclusive);
  EXPECT_FALSE(bf.copy(p("pers.dbf"), p("y.dbf")));
  EXPECT_EQ(bf.lastError(), EACCES);
  bf.close(ex);

  EXPECT_TRUE(bf.remove(p("COPY.DBF")));
  EXPECT_FALSE(bf.exists(p("copy.dbf")));
  EXPECT_FALSE(bf.remove(p("copy.dbf")));
  EXPECT_EQ(bf.lastError(), ENOENT);
}

// A disk that fills up: writes through files opened here fail with ENOSPC
// once `room` bytes have been written. `onWrite` runs before every write.
class FullDiskEnv : public EnvWrapper {
 public:
  using EnvWrapper::EnvWrapper;
  int open(const std::string& path, OpenMode mode, std::unique_ptr<File>& out) override {
    std::unique_ptr<File> f;
    const int rc = EnvWrapper::open(path, mode, f);
    if (rc == 0) out = std::make_unique<Limited>(std::move(f), *this);
    return rc;
  }
  uint64_t room = 0;
  std::function<void()> onWrite;

 private:
  struct Limited : FileWrapper {
    Limited(std::unique_ptr<File> f, FullDiskEnv& disk)
        : FileWrapper(std::move(f)), room_(disk.room), onWrite_(disk.onWrite) {}
    int writeAt(uint64_t off, const void* buf, size_t n) override {
      if (onWrite_) onWrite_();
      if (n > room_) return ENOSPC;
      room_ -= n;
      return FileWrapper::writeAt(off, buf, n);
    }
    uint64_t& room_;
    std::function<void()>& onWrite_;
  };
};

TEST_F(FilesTest, ACopyIsWholeOrNotThere) {
  const std::string big(200000, 'p');
  writeFile(p("pers.dbf"), big);
  writeFile(p("old.dbf"), "old");
  FullDiskEnv full(env);
  ByteFiles files(full);
  full.room = 100000;  // the disk fills up in the middle of the copy
  EXPECT_FALSE(files.copy(p("pers.dbf"), p("new.dbf")));
  EXPECT_EQ(files.lastError(), ENOSPC);
  EXPECT_FALSE(bf.exists(p("new.dbf")));
  EXPECT_FALSE(files.copy(p("pers.dbf"), p("old.dbf")));
  EXPECT_EQ(readFile(p("old.dbf")), "old");  // the old file stays whole
  // Nothing is left behind: the folder holds the two files it held.
  size_t count = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++count;
  EXPECT_EQ(count, 2u);

  // A destination that another station has open is not replaced.
  int h = bf.open(p("old.dbf"), Access::Read, Share::DenyNone);
  EXPECT_FALSE(bf.copy(p("pers.dbf"), p("OLD.DBF")));
  EXPECT_EQ(bf.lastError(), EACCES);
  bf.close(h);
  EXPECT_EQ(readFile(p("old.dbf")), "old");
  // Nor is a file copied onto itself emptied.
  EXPECT_FALSE(bf.copy(p("pers.dbf"), p("pers.dbf")));
  EXPECT_EQ(readFile(p("pers.dbf")), big);
}

TEST_F(FilesTest, NoStationOpensTheDestinationWhileACopyReplacesIt) {
  writeFile(p("pers.dbf"), "new");
  writeFile(p("old.dbf"), "old");
  FullDiskEnv disk(env);
  disk.room = 1 << 20;
  ByteFiles files(disk);
  int opened = 0, err = 0;
  disk.onWrite = [&] {  // another station, while the copy is written
    opened = bf.open(p("old.dbf"), Access::Read, Share::DenyNone);
    err = bf.lastError();
  };
  EXPECT_TRUE(files.copy(p("pers.dbf"), p("old.dbf")));
  EXPECT_EQ(opened, -1);
  EXPECT_EQ(err, EACCES);
  EXPECT_EQ(readFile(p("old.dbf")), "new");
}

// Each call matches every part of its names again: a call that failed
// succeeds once the file or its folder is there in another case.
TEST_F(FilesTest, CallsFindFilesAndFoldersInAnotherCase) {
  namespace fs = std::filesystem;
  struct Case {
    const char* what;
    const char* folder;     // made, with the file, after the first try
    const char* file;
    std::function<bool()> call;
    const char* result;  // the file that holds "data" afterwards, or null
  };
  const Case cases[] = {
      {"open", "Sub", "Sub/A.TXT",
       [&] {
         const int h = bf.open(p("sub/a.txt"), Access::Read, Share::DenyNone);
         return h >= 0 && bf.close(h);
       },
       nullptr},
      {"copy from", "From", "From/PERS.DBF", [&] { return bf.copy(p("from\\pers.dbf"), p("c1.dbf")); },
       "c1.dbf"},
      {"copy into", "Year", "From/PERS.DBF", [&] { return bf.copy(p("from/pers.dbf"), p("YEAR/pers.dbf")); },
       "Year/pers.dbf"},
      {"exists", "Ex", "Ex/E.DBF", [&] { return bf.exists(p("ex/e.dbf")); }, nullptr},
      {"remove", "Del", "Del/A.TXT", [&] { return bf.remove(p("del/a.txt")) && !fs::exists(p("Del/A.TXT")); },
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(c.call());
    fs::create_directories(fs::path(p(c.file)).parent_path());
    fs::create_directory(p(c.folder));
    writeFile(p(c.file), "data");
    EXPECT_TRUE(c.call());
    EXPECT_EQ(bf.lastError(), 0);
    if (c.result != nullptr) {
      EXPECT_EQ(readFile(p(c.result)), "data");
    }
  }
}

TEST_F(FilesTest, MakeFolderDirectlyAndCopyIntoIt) {
  writeFile(p("pers.dbf"), "data");
  EXPECT_TRUE(bf.makeFolder(p("25")));
  EXPECT_TRUE(bf.makeFolder(p("25")));  // already there: made
  EXPECT_EQ(bf.lastError(), 0);
  EXPECT_TRUE(bf.copy(p("pers.dbf"), p("25/pers.dbf")));
  EXPECT_TRUE(bf.exists(p("25/PERS.DBF")));
  EXPECT_FALSE(bf.exists(p("25")));  // a folder is no file
  EXPECT_EQ(readFile(p("25/pers.dbf")), "data");

  // A name that needs a shell is only a name.
  EXPECT_TRUE(bf.makeFolder(p("a b;touch x")));
  EXPECT_TRUE(std::filesystem::is_directory(p("a b;touch x")));
  EXPECT_FALSE(std::filesystem::exists(p("x")));

  EXPECT_FALSE(bf.makeFolder(p("pers.dbf")));  // a file of that name
  EXPECT_EQ(bf.lastError(), EEXIST);
  EXPECT_FALSE(bf.makeFolder(p("none/26")));
  EXPECT_EQ(bf.lastError(), ENOENT);
}

}  // namespace
}  // namespace pos::files
