// The operating system behind one small interface: files with byte-range
// locks, the clock, and file-name resolution. Programs use PosixEnv with the
// real clock; tests use PosixEnv on a temporary folder with a VirtualClock,
// so that waits and retries cost no real time.
//
// Error convention: functions that can fail return 0 on success and an errno
// value otherwise (ENOENT, EACCES, EAGAIN, ...). Callers turn these into
// errors of the default error handler; the errno is what the alert shows as
// the operating-system error code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace pos {

// A civil date and time of day on the local clock.
struct WallTime {
  int year = 2000, month = 1, day = 1;  // month 1..12, day 1..31
  int hour = 0, minute = 0, second = 0;
  friend bool operator==(const WallTime&, const WallTime&) = default;
};

// Milliseconds on a monotonic clock, sleeping on it, and today's date and
// time of day.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual int64_t nowMs() = 0;
  virtual void sleepMs(int64_t ms) = 0;
  // Today's date and the time of day in local time. Unlike nowMs() it may
  // jump (the machine's clock set, daylight saving).
  virtual WallTime wallTime() = 0;
};

// The machine's monotonic clock and its local time.
class RealClock : public Clock {
 public:
  int64_t nowMs() override;
  void sleepMs(int64_t ms) override;
  WallTime wallTime() override;
};

// A clock that only moves when told to: sleepMs() advances it at once. Its
// wall time starts at `start` (by default 2026-12-14 09:00:00) and moves on
// with it.
class VirtualClock : public Clock {
 public:
  VirtualClock();
  explicit VirtualClock(const WallTime& start) { setWallTime(start); }
  int64_t nowMs() override { return now_; }
  void sleepMs(int64_t ms) override {
    if (ms > 0) now_ += ms;
  }
  void advance(int64_t ms) { now_ += ms; }
  // The wall time from now on; nowMs() keeps counting from where it is.
  void setWallTime(const WallTime& t);
  WallTime wallTime() override;

 private:
  int64_t now_ = 0;
  int64_t wallBaseSeconds_ = 0;  // seconds since 1970-01-01 at nowMs() 0
};

enum class LockKind { Shared, Exclusive };

// An open file. Locks belong to this open file, not to the process
// (open-file-description locks): two File objects on the same path conflict
// with each other exactly as two stations would. Closing the File (deleting
// it) releases every lock it holds.
class File {
 public:
  virtual ~File() = default;
  // Reads up to n bytes at off; `got` receives the count (short at the end).
  virtual int readAt(uint64_t off, void* buf, size_t n, size_t& got) = 0;
  // Writes all n bytes at off.
  virtual int writeAt(uint64_t off, const void* buf, size_t n) = 0;
  virtual int size(uint64_t& out) = 0;
  virtual int truncate(uint64_t len) = 0;
  // Has the operating system commit written data to the disk.
  virtual int sync() = 0;
  // Tries once: true when locked, false when another open file holds a
  // conflicting lock on any byte of the range.
  virtual bool tryLock(uint64_t off, uint64_t len, LockKind kind) = 0;
  // Waits until the lock is granted; returns 0, or an errno (EINTR when a
  // signal ended the wait).
  virtual int waitLock(uint64_t off, uint64_t len, LockKind kind) = 0;
  virtual void unlock(uint64_t off, uint64_t len) = 0;
  // Maps the first `len` bytes of the file for reading, shared with every
  // other open of the file, so that writes made through any open show
  // through without a read call. The file must already be at least `len`
  // bytes long and must not shrink below that while mapped. Returns nullptr
  // when the system cannot map it (callers then read). The mapping lives
  // as long as this File.
  virtual const uint8_t* mapPrefix(size_t len) {
    (void)len;
    return nullptr;
  }
  // Maps the first `len` bytes of the file shared with every other open of
  // it (a mapping apart from mapPrefix's): reads through it see what any
  // open wrote with writeAt, and, when `writable` (the file must be open for
  // writing), bytes stored into it are the file's bytes at once, seen by
  // every other open's readAt. The file must be at least `len` bytes long
  // and must not shrink below that while mapped (a station that truncated a
  // file we map would make our next access to the lost pages a fatal
  // signal). A second call with a larger `len` extends the mapping and may
  // move it (the earlier address is then invalid); with a smaller or equal
  // `len` it returns the mapping as it is. Returns nullptr when the system
  // cannot map the file or when mapping would not be coherent with other
  // stations (a network file system); an earlier mapping then stays as it
  // was. The mapping lives as long as this File.
  //
  // Durability: sync() makes bytes stored into the mapping durable as well
  // (on Linux fdatasync writes back every dirty page of the file, those
  // dirtied through shared mappings included; msync(MS_SYNC) is the same
  // call on a range).
  virtual uint8_t* mapShared(uint64_t len, bool writable) {
    (void)len;
    (void)writable;
    return nullptr;
  }
  // Gives back the pages of the mapShared mapping that this process holds
  // resident. They stay in the system's file cache, changes included, and
  // are mapped again at the next access. One system call.
  virtual void releaseResident() {}
};

enum class OpenMode {
  Read,        // existing file, read only
  ReadWrite,   // existing file, read and write
  Create,      // create or empty, read and write
};

class Env {
 public:
  virtual ~Env() = default;
  // Opens `path` (already resolved). On success sets `out`.
  virtual int open(const std::string& path, OpenMode mode, std::unique_ptr<File>& out) = 0;
  virtual bool exists(const std::string& path) = 0;
  virtual int remove(const std::string& path) = 0;
  // Replaces `to` by `from` atomically (the file `to` is either the old or
  // the new one at every instant, also across a crash).
  virtual int rename(const std::string& from, const std::string& to) = 0;
  virtual int makeDir(const std::string& path) = 0;
  // Makes a finished rename or create durable (syncs the folder of `path`).
  virtual int syncDir(const std::string& path) = 0;
  // File names of the suite match without regard to case: returns the name
  // of an existing file whose path equals `path` ignoring the case of the
  // last component, or `path` unchanged when there is none. A backslash in
  // `path` counts as a folder separator.
  virtual std::string resolve(const std::string& path) = 0;
  virtual Clock& clock() = 0;
};

// A name for a temporary file beside `path` (in its folder): `path`, ".~"
// and eight random hexadecimal digits. A file written under it and renamed
// onto `path` replaces `path` whole.
std::string tempNameBeside(const std::string& path);

// The real operating system; the clock is given (RealClock for programs).
class PosixEnv : public Env {
 public:
  explicit PosixEnv(Clock& clock) : clock_(clock) {}
  int open(const std::string& path, OpenMode mode, std::unique_ptr<File>& out) override;
  bool exists(const std::string& path) override;
  int remove(const std::string& path) override;
  int rename(const std::string& from, const std::string& to) override;
  int makeDir(const std::string& path) override;
  int syncDir(const std::string& path) override;
  std::string resolve(const std::string& path) override;
  Clock& clock() override { return clock_; }

 private:
  Clock& clock_;
};

}  // namespace pos
