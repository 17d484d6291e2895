// The operating system behind one small interface: files with byte-range
// locks, the clock, and file-name resolution. Programs use PosixEnv with the
// real clock; tests use PosixEnv on a temporary folder with a VirtualClock,
// so that waits and retries cost no real time.
//
// Error convention: functions that can fail return 0 on success and an errno
// value otherwise (ENOENT, EACCES, EAGAIN, ...). Callers turn these into
// errors of the default error handler; the errno is what the alert shows as
// the operating-system error code.
//
// Paths holding a NUL byte: the system takes a path as a C string and would
// act on the part before the NUL, another file than the one named. Every
// call that takes a path refuses such a path before any system call: open,
// remove, rename (either path), makeDir and syncDir return EINVAL, exists()
// is false and resolve() returns the path as written (backslashes read as
// slashes), for the open that follows to refuse. EINVAL and not ENOENT:
// nothing was looked for, and the caller's Open or Create error then shows
// "(DOS Error 22)", an invalid name, where ENOENT would tell the user to
// put back a file that no folder can hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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
  // A cheaper reading of the same clock, for checks made very often (the
  // span of a lock kept between reads): never ahead of nowMs(), and behind
  // it by at most coarseLagMs(), which stays the same for the clock's life.
  // So a span measured between two coarse readings is at most coarseLagMs()
  // shorter than on nowMs(). (RealClock: while the system's timer ticks on
  // time; a machine that stalls it holds the coarse reading back longer.)
  virtual int64_t coarseNowMs() { return nowMs(); }
  virtual int64_t coarseLagMs() const { return 0; }
  virtual void sleepMs(int64_t ms) = 0;
  // Today's date and the time of day in local time. Unlike nowMs() it may
  // jump (the machine's clock set, daylight saving).
  virtual WallTime wallTime() = 0;
};

// The machine's monotonic clock and its local time.
// Its coarse reading is the system's coarse monotonic clock, which moves at
// each timer tick and is read without consulting the hardware.
class RealClock : public Clock {
 public:
  RealClock();
  int64_t nowMs() override;
  int64_t coarseNowMs() override;
  int64_t coarseLagMs() const override { return coarseLagMs_; }
  void sleepMs(int64_t ms) override;
  WallTime wallTime() override;

 private:
  int64_t coarseLagMs_;
};

// A clock that only moves when told to: sleepMs() advances it at once. Its
// wall time starts at `start` (by default 2026-12-14 09:00:00) and moves on
// with it. Its coarse reading is exact, or moves in steps of `tickMs` when
// set (as a real coarse clock does).
class VirtualClock : public Clock {
 public:
  VirtualClock();
  explicit VirtualClock(const WallTime& start) { setWallTime(start); }
  int64_t nowMs() override { return now_; }
  int64_t coarseNowMs() override { return tickMs_ > 1 ? now_ - now_ % tickMs_ : now_; }
  int64_t coarseLagMs() const override { return tickMs_ > 1 ? tickMs_ - 1 : 0; }
  // (Set before the clock is handed to anything that keeps its lag.)
  void setCoarseTick(int64_t tickMs) { tickMs_ = tickMs; }
  void sleepMs(int64_t ms) override {
    if (ms > 0) now_ += ms;
  }
  void advance(int64_t ms) { now_ += ms; }
  // The wall time from now on; nowMs() keeps counting from where it is.
  void setWallTime(const WallTime& t);
  WallTime wallTime() override;

 private:
  int64_t now_ = 0;
  int64_t tickMs_ = 1;
  int64_t wallBaseSeconds_ = 0;  // seconds since 1970-01-01 at nowMs() 0
};

enum class LockKind { Shared, Exclusive };

// Whether a shared mapping of a file on a file system of this type (statfs
// f_type) is kept in step with every open of the file by any station: true
// only for file systems known to be local, where every open goes through
// the one cache of the file's pages (ext2/3/4, xfs, btrfs, f2fs, tmpfs and
// the like). False for network and cluster file systems (another machine's
// writes reach our cache only through reads and locks), for FUSE (its
// server decides), for overlays (an open made before a copy-up keeps seeing
// the lower file) and for every type not known here.
bool mappingCoherent(uint64_t fileSystemType);

// Types of a few file systems, as the system numbers them.
namespace fs_type {
constexpr uint64_t kExt4 = 0xEF53;  // ext2, ext3 and ext4
constexpr uint64_t kTmpfs = 0x01021994;
constexpr uint64_t kNfs = 0x6969;
constexpr uint64_t kCifs = 0xFF534D42;
constexpr uint64_t kFuse = 0x65735546;
}  // namespace fs_type

// Which file a name or an open file is on the machine: the file system's
// device and the file's number on it (st_dev, st_ino). Two opens of one
// file, under any of its names, have equal ids; a file removed and another
// made under the same name differ.
struct FileId {
  uint64_t device = 0;
  uint64_t inode = 0;
  friend bool operator==(const FileId&, const FileId&) = default;
};

// An open file. Locks belong to this open file, not to the process
// (open-file-description locks): two File objects on the same path conflict
// with each other exactly as two stations would. Closing the File (deleting
// it) releases every lock it holds.
class File {
 public:
  virtual ~File() = default;
  // Reads up to n bytes at off; `got` receives the count (short at the end).
  virtual int readAt(uint64_t off, void* buf, size_t n, size_t& got) = 0;
  // Writes all n bytes at off. On a file without positions (a device, a
  // pipe) the bytes are written in the order of the calls and `off` is not
  // used.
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
  // Which file this open is (fstat): still the file it was opened on when
  // its name has since been removed or given to another file. Returns 0 or
  // an errno.
  virtual int identity(FileId& out) = 0;
  // The type of the file system that holds the file, as the system numbers
  // it (statfs f_type); 0 when unknown. Decides whether the file may be
  // mapped (mappingCoherent()).
  virtual uint64_t fileSystemType() { return 0; }

  // Mappings. Both are refused (nullptr) unless the file lies on a file
  // system where a shared mapping is kept in step with every other open of
  // the file, by any station (mappingCoherent(fileSystemType())): elsewhere
  // the mapping could show pages cached before another station changed the
  // file, and callers read and write with calls instead. Each mapping lives
  // as long as this File. The file must be at least `len` bytes long and
  // must not shrink below that while mapped: a station that truncated a
  // file we map would make our next access to the lost pages a fatal
  // signal.
  //
  // mapPrefix: the first `len` bytes for reading, shared with every other
  // open of the file, so that writes made through any open show through
  // without a read call. Returns nullptr also when the system cannot map
  // the file or when an earlier mapPrefix was shorter.
  const uint8_t* mapPrefix(size_t len) {
    return mappingCoherent(fileSystemType()) ? doMapPrefix(len) : nullptr;
  }
  // mapShared: the first `len` bytes shared with every other open of the
  // file (a mapping apart from mapPrefix's): reads through it see what any
  // open wrote with writeAt, and, when `writable` (the file must be open for
  // writing), bytes stored into it are the file's bytes at once, seen by
  // every other open's readAt. A second call with a larger `len` extends the
  // mapping and may move it (the earlier address is then invalid); with a
  // smaller or equal `len` it returns the mapping as it is. Returns nullptr
  // also when the system cannot map the file; an earlier mapping then stays
  // as it was. The mapping's pages are the file's pages in the system's
  // cache, not memory of the program: the system writes them back and
  // drops them as it needs.
  //
  // Durability: sync() makes bytes stored into the mapping durable as well
  // (on Linux fdatasync writes back every dirty page of the file, those
  // dirtied through shared mappings included; msync(MS_SYNC) is the same
  // call on a range).
  uint8_t* mapShared(uint64_t len, bool writable) {
    return mappingCoherent(fileSystemType()) ? doMapShared(len, writable) : nullptr;
  }
  // A hint ahead of a run of stores into bytes [off, off + len) of the
  // writable mapShared mapping, which will change most of its pages: the
  // system makes every page of the range writable in one call, so that
  // the first store into each page does not stop on a fault of its own.
  // No byte of the file changes (a store made meanwhile through any open
  // stays as it is); each page of the range counts as changed and is
  // written back. Ignored without a writable shared mapping over the range,
  // or where the system has no such call.
  virtual void prepareStores(uint64_t off, uint64_t len) {
    (void)off;
    (void)len;
  }

 protected:
  // The mappings as above, asked for only on a coherent file system.
  virtual const uint8_t* doMapPrefix(size_t len) {
    (void)len;
    return nullptr;
  }
  virtual uint8_t* doMapShared(uint64_t len, bool writable) {
    (void)len;
    (void)writable;
    return nullptr;
  }
};

// A File that hands every call to another one, which it owns: test doubles
// derive from it and override only what they change (counting, a network
// file system, a full disk). A mapping asked of it is asked of the inner
// file, under the inner file's own mapping policy.
class FileWrapper : public File {
 public:
  explicit FileWrapper(std::unique_ptr<File> inner) : inner_(std::move(inner)) {}
  File& inner() { return *inner_; }
  int readAt(uint64_t off, void* buf, size_t n, size_t& got) override {
    return inner_->readAt(off, buf, n, got);
  }
  int writeAt(uint64_t off, const void* buf, size_t n) override {
    return inner_->writeAt(off, buf, n);
  }
  int size(uint64_t& out) override { return inner_->size(out); }
  int truncate(uint64_t len) override { return inner_->truncate(len); }
  int sync() override { return inner_->sync(); }
  bool tryLock(uint64_t off, uint64_t len, LockKind kind) override {
    return inner_->tryLock(off, len, kind);
  }
  int waitLock(uint64_t off, uint64_t len, LockKind kind) override {
    return inner_->waitLock(off, len, kind);
  }
  void unlock(uint64_t off, uint64_t len) override { inner_->unlock(off, len); }
  int identity(FileId& out) override { return inner_->identity(out); }
  uint64_t fileSystemType() override { return inner_->fileSystemType(); }
  void prepareStores(uint64_t off, uint64_t len) override { inner_->prepareStores(off, len); }

 protected:
  const uint8_t* doMapPrefix(size_t len) override { return inner_->mapPrefix(len); }
  uint8_t* doMapShared(uint64_t len, bool writable) override {
    return inner_->mapShared(len, writable);
  }

 private:
  std::unique_ptr<File> inner_;
};

enum class OpenMode {
  Read,        // existing file, read only
  ReadWrite,   // existing file, read and write
  Create,      // create or empty, read and write
  // Makes a new file, read and write, and never opens one that exists:
  // EEXIST when the name is taken by anything (a file, a folder, a link,
  // even one that leads nowhere). So the file opened is one that this open
  // made, which no other open of it had when it was made.
  CreateNew,
  // Write only, for a printer; a device or a pipe is opened as it is.
  // Output empties an existing file and makes a missing one. Append writes
  // every byte at the end of an existing file, whatever the offset given,
  // and makes a missing one; AppendExisting is Append that never makes a
  // file (ENOENT), so that no file takes the place of a missing device.
  Output,
  Append,
  AppendExisting,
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
  // The names of the entries of the folder `path` (already resolved), "."
  // and ".." left out, in the folder's own order, into `out` (emptied
  // first). Entries made or removed meanwhile may or may not be among
  // them. Returns 0 or an errno (ENOENT, ENOTDIR, EACCES), `out` then empty.
  virtual int listDir(const std::string& path, std::vector<std::string>& out) = 0;
  // Which file `path` names now (stat, following links), to compare with
  // File::identity(): an open file whose name has been removed, or taken
  // by another file, no longer has the id its name gives. Returns 0 or an
  // errno (ENOENT when the name is gone).
  virtual int identity(const std::string& path, FileId& out) = 0;
  // Makes a finished rename or create durable (syncs the folder of `path`).
  virtual int syncDir(const std::string& path) = 0;
  // File names of the suite match without regard to case, in every part
  // of a path. Returns `path` with each backslash read as a slash and each
  // part, folders and the last alike, replaced by the entry of its folder
  // that it names: the entry of exactly that name when there is one,
  // otherwise the first entry (in the folder's own order) whose name
  // matches ignoring case. "." and ".." and empty parts stay as they are.
  // From the first part that matches nothing, the rest of the path stays
  // as written, so that a file made under the result gets the name as
  // written inside the folders that matched. An existing path costs one
  // stat; only a part not found exactly costs a read of its folder.
  // The file system may change between two calls: a caller that tries an
  // open again resolves the name again.
  virtual std::string resolve(const std::string& path) = 0;
  virtual Clock& clock() = 0;
  // The value of the environment variable `name` (its case as given); ""
  // when it is not set.
  virtual std::string variable(const std::string& name) = 0;
};

// An Env that hands every call to another one: test doubles derive from it
// and override only what they change (counting, a network file system).
class EnvWrapper : public Env {
 public:
  explicit EnvWrapper(Env& inner) : inner_(inner) {}
  Env& inner() { return inner_; }
  int open(const std::string& path, OpenMode mode, std::unique_ptr<File>& out) override {
    return inner_.open(path, mode, out);
  }
  bool exists(const std::string& path) override { return inner_.exists(path); }
  int remove(const std::string& path) override { return inner_.remove(path); }
  int rename(const std::string& from, const std::string& to) override {
    return inner_.rename(from, to);
  }
  int makeDir(const std::string& path) override { return inner_.makeDir(path); }
  int listDir(const std::string& path, std::vector<std::string>& out) override {
    return inner_.listDir(path, out);
  }
  int identity(const std::string& path, FileId& out) override {
    return inner_.identity(path, out);
  }
  int syncDir(const std::string& path) override { return inner_.syncDir(path); }
  std::string resolve(const std::string& path) override { return inner_.resolve(path); }
  Clock& clock() override { return inner_.clock(); }
  std::string variable(const std::string& name) override { return inner_.variable(name); }

 private:
  Env& inner_;
};

// A name for a temporary file beside `path` (in its folder): `path`, ".~"
// and eight random hexadecimal digits. A file written under it and renamed
// onto `path` replaces `path` whole.
std::string tempNameBeside(const std::string& path);
// Whether the folder entry `entry` has the form of a temporary name beside
// the file named `name` (both without folder): `name`, ".~" and eight
// hexadecimal digits (either case), `name` matched without regard to case
// as file names are (so "b.NTX.~0a1b2c3d" is one beside "B.ntx", and
// "BB.ntx.~0a1b2c3d" or "B.ntx.~xyz" are not).
bool isTempNameBeside(std::string_view name, std::string_view entry);
// The temporary files beside the file `path` (resolved): the paths of the
// entries of its folder that isTempNameBeside() names, in name order; none
// when the folder cannot be read.
std::vector<std::string> tempFilesBeside(Env& env, const std::string& path);

// True when `path` holds a NUL byte: such a path names no file (see the
// error convention above).
bool holdsNul(std::string_view path);

// The real operating system; the clock is given (RealClock for programs).
class PosixEnv : public Env {
 public:
  explicit PosixEnv(Clock& clock) : clock_(clock) {}
  int open(const std::string& path, OpenMode mode, std::unique_ptr<File>& out) override;
  bool exists(const std::string& path) override;
  int remove(const std::string& path) override;
  int rename(const std::string& from, const std::string& to) override;
  int makeDir(const std::string& path) override;
  int listDir(const std::string& path, std::vector<std::string>& out) override;
  int identity(const std::string& path, FileId& out) override;
  int syncDir(const std::string& path) override;
  std::string resolve(const std::string& path) override;
  Clock& clock() override { return clock_; }
  std::string variable(const std::string& name) override;

 private:
  Clock& clock_;
};

}  // namespace pos
