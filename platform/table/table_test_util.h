// Helpers shared by the table engine's tests: a temporary folder, a builder
// of table files written byte by byte (independent of the engine's own
// writer), a small independent reader, and an error handler that records
// errors and answers from a script.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/env/env.h"
#include "platform/core/error.h"
#include "platform/table/table.h"
#include "platform/testing/engine_fixture.h"
#include "platform/testing/files.h"
#include "platform/testing/recording_handler.h"
#include "platform/testing/temp_dir.h"

namespace pos::table::test {

using pos::testing::TempDir;

using pos::testing::readFile;
using pos::testing::writeFile;

struct FieldSpec {
  std::string name;
  char type;
  int width;
  int decimals = 0;
};

// Files whose sync fails with EIO, the first `failures` times, among the
// files opened that `which` picks (by path and open mode).
class SyncFails : public EnvWrapper {
 public:
  SyncFails(Env& inner, std::function<bool(const std::string&, OpenMode)> which)
      : EnvWrapper(inner), which_(std::move(which)) {}
  int failures = 0;
  int open(const std::string& path, OpenMode mode, std::unique_ptr<File>& out) override {
    std::unique_ptr<File> f;
    int rc = inner().open(path, mode, f);
    if (rc != 0) return rc;
    if (which_(path, mode))
      out = std::make_unique<Failing>(std::move(f), failures);
    else
      out = std::move(f);
    return 0;
  }

 private:
  class Failing : public FileWrapper {
   public:
    Failing(std::unique_ptr<File> f, int& left) : FileWrapper(std::move(f)), left_(left) {}
    int sync() override { return left_-- > 0 ? EIO : FileWrapper::sync(); }

   private:
    int& left_;
  };
  std::function<bool(const std::string&, OpenMode)> which_;
};

// Builds table files byte by byte.
struct DbfBuilder {
  std::vector<FieldSpec> fields;
  std::vector<std::string> records;  // record bytes without the flag, or with it when flagged
  uint8_t marker = 0x03;
  uint8_t yearByte = 124;  // 2024 as year - 1900
  bool extraNul = false;   // terminator 0x0D 0x00
  bool eofByte = true;
  int64_t countOverride = -1;
  int recLenAdjust = 0;

  int recLen() const {
    int n = 1;
    for (auto& f : fields) n += f.width;
    return n;
  }
  // A record from field texts, each cut or padded to its width.
  DbfBuilder& add(const std::vector<std::string>& values, bool deleted = false) {
    std::string r(1, deleted ? '*' : ' ');
    for (size_t i = 0; i < fields.size(); ++i) {
      std::string v = i < values.size() ? values[i] : "";
      v.resize(static_cast<size_t>(fields[i].width), ' ');
      r += v;
    }
    records.push_back(r);
    return *this;
  }
  std::string bytes() const {
    std::string h(32, '\0');
    h[0] = static_cast<char>(marker);
    h[1] = static_cast<char>(yearByte);
    h[2] = 5;
    h[3] = 17;
    uint32_t count = countOverride >= 0 ? static_cast<uint32_t>(countOverride)
                                        : static_cast<uint32_t>(records.size());
    for (int i = 0; i < 4; ++i) h[4 + i] = static_cast<char>((count >> (8 * i)) & 0xFF);
    int hl = 32 + 32 * static_cast<int>(fields.size()) + 1 + (extraNul ? 1 : 0);
    int rl = recLen() + recLenAdjust;
    h[8] = static_cast<char>(hl & 0xFF);
    h[9] = static_cast<char>(hl >> 8);
    h[10] = static_cast<char>(rl & 0xFF);
    h[11] = static_cast<char>(rl >> 8);
    for (auto& f : fields) {
      std::string d(32, '\0');
      for (size_t i = 0; i < f.name.size() && i < 10; ++i) d[i] = f.name[i];
      d[11] = f.type;
      d[16] = static_cast<char>(f.width & 0xFF);
      d[17] = static_cast<char>(f.type == 'C' ? (f.width >> 8) : f.decimals);
      h += d;
    }
    h += '\x0D';
    if (extraNul) h += '\0';
    for (auto& r : records) h += r;
    if (eofByte) h += '\x1A';
    return h;
  }
  void write(const std::string& path) const { writeFile(path, bytes()); }
};

// An independent reader of table files, for checking what the engine wrote.
struct DbfImage {
  uint8_t marker = 0;
  int year = 0, month = 0, day = 0;
  uint32_t count = 0;
  uint16_t headerLen = 0, recLen = 0;
  std::vector<FieldSpec> fields;
  std::vector<std::string> records;  // flag byte included
  bool eofByteAfterLast = false;

  static DbfImage parse(const std::string& b) {
    DbfImage im;
    auto u8 = [&](size_t i) { return static_cast<uint8_t>(b.at(i)); };
    im.marker = u8(0);
    im.year = u8(1);
    im.month = u8(2);
    im.day = u8(3);
    im.count = uint32_t(u8(4)) | uint32_t(u8(5)) << 8 | uint32_t(u8(6)) << 16 | uint32_t(u8(7)) << 24;
    im.headerLen = static_cast<uint16_t>(u8(8) | u8(9) << 8);
    im.recLen = static_cast<uint16_t>(u8(10) | u8(11) << 8);
    for (size_t off = 32; u8(off) != 0x0D; off += 32) {
      FieldSpec f;
      f.name = std::string(b.c_str() + off);
      f.type = b[off + 11];
      f.width = u8(off + 16) + (f.type == 'C' ? 256 * u8(off + 17) : 0);
      f.decimals = f.type == 'N' ? u8(off + 17) : 0;
      im.fields.push_back(f);
    }
    for (uint32_t r = 0; r < im.count; ++r)
      im.records.push_back(b.substr(im.headerLen + size_t(r) * im.recLen, im.recLen));
    size_t end = im.headerLen + size_t(im.count) * im.recLen;
    im.eofByteAfterLast = end < b.size() && u8(end) == 0x1A;
    return im;
  }
  // Text of field `name` of record r (0-based).
  std::string field(size_t r, const std::string& name) const {
    size_t off = 1;
    for (auto& f : fields) {
      if (f.name == name) return records.at(r).substr(off, static_cast<size_t>(f.width));
      off += static_cast<size_t>(f.width);
    }
    ADD_FAILURE() << "no field " << name;
    return {};
  }
};

using pos::testing::RecordingHandler;

// The usual fixture: a folder, an environment on a virtual clock, an
// engine with a recording handler and a fixed date.
using pos::testing::EngineFixture;

// A table of items: CODE C(6), NAME C(10), PRICE N(8,2), DAY D, OK L.
inline DbfBuilder itemTable() {
  DbfBuilder b;
  b.fields = {{"CODE", 'C', 6}, {"NAME", 'C', 10}, {"PRICE", 'N', 8, 2}, {"DAY", 'D', 8}, {"OK", 'L', 1}};
  return b;
}

// Writes an item table of four records at `path`: codes C1..C4, names
// NAME1..NAME4, the other fields blank.
inline void writeFourItems(const std::string& path) {
  DbfBuilder b = itemTable();
  for (int i = 1; i <= 4; ++i) b.add({"C" + std::to_string(i), "NAME" + std::to_string(i)});
  b.write(path);
}

// The other station of a two-process test, in the forked child: an engine
// of its own on the real files.
struct ChildStation {
  VirtualClock clock;
  PosixEnv env{clock};
  ThrowingErrorHandler errors;
  TableEngine eng{env, errors};
};

// Pipe helpers for the two-process tests.
inline bool send(int fd, char c) { return ::write(fd, &c, 1) == 1; }
inline char receive(int fd) {
  char c = 0;
  return ::read(fd, &c, 1) == 1 ? c : '\0';
}

// Runs `child` in a forked process that talks through two pipes; returns
// the child's pid. The child ends with _exit so that nothing of the test
// process (its folders, its engines) is torn down twice.
template <typename F>
pid_t spawn(int& toChild, int& fromChild, F child) {
  int down[2], up[2];
  if (::pipe(down) != 0 || ::pipe(up) != 0) return -1;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(down[1]);
    ::close(up[0]);
    int rc = child(down[0], up[1]);
    ::_exit(rc);
  }
  ::close(down[0]);
  ::close(up[1]);
  toChild = down[1];
  fromChild = up[0];
  return pid;
}

}  // namespace pos::table::test
