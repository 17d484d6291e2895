// CountingEnv: a test double that wraps any Env and counts the calls made on
// the files opened through it, per file path and for all files together.
// Tests use it to bound the calls a piece of work costs (a call of
// PosixEnv's File is one system call); benchmarks use it to report them.
//
// Contract:
// - Every Env and File call is passed on to the wrapped Env and to the File
//   it opened, unchanged, and its result is returned unchanged. The only
//   exception is a refused mapping (below).
// - Counted, on the path given to open() and in the total:
//     open            -> other (every attempt, whether it succeeds or not)
//     readAt          -> reads, readBytes += the bytes asked for;
//                        at offset 0 also headerReads (the header of a
//                        table or index file; these are in reads as well)
//     writeAt         -> writes
//     sync            -> syncs
//     tryLock         -> tryLocks
//     waitLock        -> waitLocks
//     unlock          -> unlocks
//     mapPrefix,
//     mapShared       -> maps (only when passed on: the mapping policy of
//                        File lets it through and it is not refused below)
//     size, truncate,
//     prepareStores   -> other
//   fileSystemType is passed on and not counted (PosixEnv's File asks the
//   system once and keeps the answer). Reading or storing through a
//   mapping is no call and is not counted.
//   Calls on the Env itself (exists, remove, rename, makeDir, syncDir,
//   resolve, listDir, clock, variable) are passed on and not counted.
// - refuseMapShared(true): files opened from then on answer mapShared with
//   nullptr without asking the wrapped file and without counting, as on a
//   system where the file cannot be mapped. mapPrefix is still passed on.
//   Files already open keep what they were opened with.
// - reset() sets every counter to zero; files that are open keep counting
//   into the same counters.
// - lastOpened() is the file of the latest successful open(), for a test
//   that wants to watch or hook it (CountingFile::onUnlock). The pointer is
//   valid while that file is open; the owner of the File decides.
// - The files count into storage owned by the CountingEnv: close them
//   before the CountingEnv goes away. Not for use by several threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "platform/env/env.h"

namespace pos {

// Calls made on one file, or on all files, by kind.
struct FileCalls {
  long reads = 0;
  long readBytes = 0;    // bytes asked for by the reads
  long headerReads = 0;  // reads at offset 0, also counted in reads
  long writes = 0;
  long syncs = 0;
  long tryLocks = 0;
  long waitLocks = 0;
  long unlocks = 0;
  long maps = 0;   // mapPrefix and mapShared
  long other = 0;  // open, size, truncate, prepareStores

  long locks() const { return tryLocks + waitLocks; }
  // Every call counted (readBytes and headerReads are no calls of their own).
  long total() const {
    return reads + writes + syncs + tryLocks + waitLocks + unlocks + maps + other;
  }

  FileCalls& operator+=(const FileCalls& c);
  FileCalls& operator-=(const FileCalls& c);
  friend FileCalls operator-(FileCalls a, const FileCalls& b) { return a -= b; }
  bool operator==(const FileCalls&) const = default;
};

// Every counter of FileCalls.
inline constexpr long FileCalls::*kFileCallCounters[] = {
    &FileCalls::reads, &FileCalls::readBytes, &FileCalls::headerReads, &FileCalls::writes,
    &FileCalls::syncs, &FileCalls::tryLocks,  &FileCalls::waitLocks,   &FileCalls::unlocks,
    &FileCalls::maps,  &FileCalls::other,
};

inline FileCalls& FileCalls::operator+=(const FileCalls& c) {
  for (long FileCalls::*counter : kFileCallCounters) this->*counter += c.*counter;
  return *this;
}

inline FileCalls& FileCalls::operator-=(const FileCalls& c) {
  for (long FileCalls::*counter : kFileCallCounters) this->*counter -= c.*counter;
  return *this;
}

// A file opened through a CountingEnv.
class CountingFile : public FileWrapper {
 public:
  // Counts into `own` (the file's path) and `all` (every file).
  CountingFile(std::unique_ptr<File> f, FileCalls& own, FileCalls& all, bool refuseMapShared)
      : FileWrapper(std::move(f)), own_(own), all_(all), refuseMapShared_(refuseMapShared) {}

  // Run right after each unlock has been passed on: the moment another
  // station may get in.
  std::function<void()> onUnlock;

  int readAt(uint64_t off, void* buf, size_t n, size_t& got) override {
    count(&FileCalls::reads);
    count(&FileCalls::readBytes, static_cast<long>(n));
    if (off == 0) count(&FileCalls::headerReads);
    return FileWrapper::readAt(off, buf, n, got);
  }
  int writeAt(uint64_t off, const void* buf, size_t n) override {
    count(&FileCalls::writes);
    return FileWrapper::writeAt(off, buf, n);
  }
  int size(uint64_t& out) override {
    count(&FileCalls::other);
    return FileWrapper::size(out);
  }
  int truncate(uint64_t len) override {
    count(&FileCalls::other);
    return FileWrapper::truncate(len);
  }
  int sync() override {
    count(&FileCalls::syncs);
    return FileWrapper::sync();
  }
  bool tryLock(uint64_t off, uint64_t len, LockKind kind) override {
    count(&FileCalls::tryLocks);
    return FileWrapper::tryLock(off, len, kind);
  }
  int waitLock(uint64_t off, uint64_t len, LockKind kind) override {
    count(&FileCalls::waitLocks);
    return FileWrapper::waitLock(off, len, kind);
  }
  void unlock(uint64_t off, uint64_t len) override {
    count(&FileCalls::unlocks);
    FileWrapper::unlock(off, len);
    if (onUnlock) onUnlock();
  }
  void prepareStores(uint64_t off, uint64_t len) override {
    count(&FileCalls::other);
    FileWrapper::prepareStores(off, len);
  }

 protected:
  const uint8_t* doMapPrefix(size_t len) override {
    count(&FileCalls::maps);
    return FileWrapper::doMapPrefix(len);
  }
  uint8_t* doMapShared(uint64_t len, bool writable) override {
    if (refuseMapShared_) return nullptr;
    count(&FileCalls::maps);
    return FileWrapper::doMapShared(len, writable);
  }

 private:
  void count(long FileCalls::*counter, long by = 1) {
    own_.*counter += by;
    all_.*counter += by;
  }

  FileCalls& own_;
  FileCalls& all_;
  bool refuseMapShared_;
};

class CountingEnv : public EnvWrapper {
 public:
  explicit CountingEnv(Env& inner) : EnvWrapper(inner) {}
  CountingEnv(const CountingEnv&) = delete;
  CountingEnv& operator=(const CountingEnv&) = delete;

  // Calls on every file opened through this Env.
  const FileCalls& total() const { return total_; }
  // Calls on the files opened under `path` (zero for a path never opened).
  FileCalls calls(const std::string& path) const {
    auto it = byPath_.find(path);
    return it == byPath_.end() ? FileCalls{} : it->second;
  }
  void reset() {
    total_ = FileCalls{};
    for (auto& entry : byPath_) entry.second = FileCalls{};
  }
  void refuseMapShared(bool refuse) { refuseMapShared_ = refuse; }
  CountingFile* lastOpened() const { return lastOpened_; }

  int open(const std::string& path, OpenMode mode, std::unique_ptr<File>& out) override {
    FileCalls& own = byPath_[path];  // map nodes stay put: open files point at them
    ++own.other;
    ++total_.other;
    std::unique_ptr<File> f;
    int rc = inner().open(path, mode, f);
    if (rc == 0) {
      auto counted = std::make_unique<CountingFile>(std::move(f), own, total_, refuseMapShared_);
      lastOpened_ = counted.get();
      out = std::move(counted);
    }
    return rc;
  }

 private:
  FileCalls total_;
  std::map<std::string, FileCalls> byPath_;
  bool refuseMapShared_ = false;
  CountingFile* lastOpened_ = nullptr;
};

}  // namespace pos
