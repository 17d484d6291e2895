/*
 * Implements Env and File on POSIX calls. PosixEnv::open turns an OpenMode into open flags and
 * hands the descriptor to a PosixFile. The PosixFile reads and writes by offset, takes byte-range
 * locks held by its open file description, and keeps at most one prefix mapping and one shared
 * mapping, both undone before its descriptor closes. Every path call first refuses a path holding
 * a NUL byte, and resolve finds a path's parts without regard to case.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "platform/env/env.h"
#include "platform/core/value.h"

namespace pos {

namespace {

class PosixFile : public File {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override {
    if (map_) ::munmap(map_, mapLen_);
    if (shared_) ::munmap(shared_, sharedLen_);
    ::close(fd_);
  }

  // Asked once; a failed fstatfs caches 0 and is not asked again.
  uint64_t fileSystemType() override {
    if (!fsTypeKnown_) {
      struct statfs sf;
      fsType_ = ::fstatfs(fd_, &sf) == 0 ? static_cast<uint64_t>(sf.f_type) : 0;
      fsTypeKnown_ = true;
    }
    return fsType_;
  }

  // Loops over short reads until n bytes or end of file; the end is not an error, so 10 bytes
  // asked at offset 95 of a 100-byte file return 0 with got 5.
  int readAt(uint64_t off, void* buf, size_t n, size_t& got) override {
    got = 0;
    auto* p = static_cast<char*>(buf);
    while (got < n) {
      ssize_t r = ::pread(fd_, p + got, n - got, static_cast<off_t>(off + got));
      if (r < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      if (r == 0) break;
      got += static_cast<size_t>(r);
    }
    return 0;
  }

  // Writes all n bytes or returns the error; once ESPIPE has switched the file to write(), off is
  // ignored on every later call.
  int writeAt(uint64_t off, const void* buf, size_t n) override {
    size_t done = 0;
    auto* p = static_cast<const char*>(buf);
    while (done < n) {
      ssize_t r = sequential_ ? ::write(fd_, p + done, n - done)
                              : ::pwrite(fd_, p + done, n - done, static_cast<off_t>(off + done));
      if (r < 0) {
        if (errno == EINTR) continue;
        // A device or a pipe has no positions: its bytes go in order.
        if (errno == ESPIPE && !sequential_) {
          sequential_ = true;
          continue;
        }
        return errno;
      }
      done += static_cast<size_t>(r);
    }
    return 0;
  }

  int size(uint64_t& out) override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return errno;
    out = static_cast<uint64_t>(st.st_size);
    return 0;
  }

  int truncate(uint64_t len) override {
    return ::ftruncate(fd_, static_cast<off_t>(len)) == 0 ? 0 : errno;
  }

  int sync() override { return ::fdatasync(fd_) == 0 ? 0 : errno; }

  // Non-blocking; false on a conflicting holder and on any other failure but EINTR. The lock
  // belongs to the open file description, so two PosixFiles of one file in one process can exclude
  // each other; len 0 reaches to end of file, as in fcntl.
  bool tryLock(uint64_t off, uint64_t len, LockKind kind) override {
    struct flock fl = make(off, len, kind == LockKind::Shared ? F_RDLCK : F_WRLCK);
    while (::fcntl(fd_, F_OFD_SETLK, &fl) != 0) {
      if (errno != EINTR) return false;
    }
    return true;
  }

  // Blocks until granted; an interrupted wait returns its errno.
  int waitLock(uint64_t off, uint64_t len, LockKind kind) override {
    struct flock fl = make(off, len, kind == LockKind::Shared ? F_RDLCK : F_WRLCK);
    if (::fcntl(fd_, F_OFD_SETLKW, &fl) != 0) return errno;
    return 0;
  }

  // Result ignored: fcntl does not fail for a range that holds no lock.
  void unlock(uint64_t off, uint64_t len) override {
    struct flock fl = make(off, len, F_UNLCK);
    ::fcntl(fd_, F_OFD_SETLK, &fl);
  }

  int identity(FileId& out) override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return errno;
    out = FileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    return 0;
  }

  // Acts only on a writable shared mapping; the range is cut at the mapping's end and its start
  // rounded down to a page, as madvise needs. With 4096-byte pages, off 5000 and len 100 give from
  // 4096 and length 1004.
  void prepareStores(uint64_t off, uint64_t len) override {
    if (!shared_ || !sharedWritable_ || len == 0 || off >= sharedLen_) return;
    const uint64_t page = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
    const uint64_t end = off + len < sharedLen_ ? off + len : sharedLen_;
    const uint64_t from = off / page * page;
    // Faults the pages in for writing as a store would, without storing.
    ::madvise(static_cast<char*>(shared_) + from, static_cast<size_t>(end - from),
              MADV_POPULATE_WRITE);
  }

 protected:
  // Keeps one mapping from offset 0 that only grows: asking no more than its length returns it,
  // and asking more remaps with MREMAP_MAYMOVE, so earlier pointers may be stale. The other
  // writability is refused while a mapping exists, and the file must already hold len bytes. With
  // 4096 mapped, asking 100 returns the same address; asking 8192 remaps.
  uint8_t* doMapShared(uint64_t len64, bool writable) override {
    if (len64 == 0 || len64 > SIZE_MAX) return nullptr;
    size_t len = static_cast<size_t>(len64);
    if (shared_ && sharedLen_ >= len) return static_cast<uint8_t*>(shared_);
    if (shared_ && sharedWritable_ != writable) return nullptr;
    struct stat st;
    if (::fstat(fd_, &st) != 0 || static_cast<uint64_t>(st.st_size) < len64) return nullptr;
    if (!shared_) {
      int prot = writable ? PROT_READ | PROT_WRITE : PROT_READ;
      void* p = ::mmap(nullptr, len, prot, MAP_SHARED, fd_, 0);
      if (p == MAP_FAILED) return nullptr;
      shared_ = p;
      sharedWritable_ = writable;
    } else {
      void* p = ::mremap(shared_, sharedLen_, len, MREMAP_MAYMOVE);
      if (p == MAP_FAILED) return nullptr;
      shared_ = p;
    }
    sharedLen_ = len;
    return static_cast<uint8_t*>(shared_);
  }

  // The first call fixes the length: later calls asking no more get the same mapping, and asking
  // more gets null.
  const uint8_t* doMapPrefix(size_t len) override {
    if (map_) return mapLen_ >= len ? static_cast<const uint8_t*>(map_) : nullptr;
    struct stat st;
    if (len == 0 || ::fstat(fd_, &st) != 0 || static_cast<uint64_t>(st.st_size) < len) return nullptr;
    void* p = ::mmap(nullptr, len, PROT_READ, MAP_SHARED, fd_, 0);
    if (p == MAP_FAILED) return nullptr;
    map_ = p;
    mapLen_ = len;
    return static_cast<const uint8_t*>(map_);
  }

 private:
  static struct flock make(uint64_t off, uint64_t len, short type) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(off);
    fl.l_len = static_cast<off_t>(len);
    fl.l_pid = 0;  // required for OFD locks
    return fl;
  }
  int fd_;
  void* map_ = nullptr;
  size_t mapLen_ = 0;
  void* shared_ = nullptr;
  size_t sharedLen_ = 0;
  bool sharedWritable_ = false;
  uint64_t fsType_ = 0;
  bool fsTypeKnown_ = false;
  bool sequential_ = false;  // no positions: written with write()
};

// Folder of a path for syncDir: "a/b" gives "a", "b" gives ".", "/b" gives "/".
std::string dirOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The first entry of `folder` whose name matches `name` without regard to
// case; "" when there is none or the folder cannot be read.
std::string entryMatching(const std::string& folder, const std::string& name) {
  DIR* d = ::opendir(folder.c_str());
  if (!d) return {};
  std::string found;
  while (struct dirent* e = ::readdir(d)) {
    if (sameName(e->d_name, name)) {
      found = e->d_name;
      break;
    }
  }
  ::closedir(d);
  return found;
}

}  // namespace

// A NUL would end the C string early and name a shorter path, so PosixEnv's path calls refuse it.
bool holdsNul(std::string_view path) { return path.find('\0') != std::string_view::npos; }

// O_CLOEXEC keeps the descriptor out of child processes; new files get 0666 less the umask; an
// open interrupted by a signal is retried.
int PosixEnv::open(const std::string& path, OpenMode mode, std::unique_ptr<File>& out) {
  if (holdsNul(path)) return EINVAL;
  int flags = O_CLOEXEC;
  switch (mode) {
    case OpenMode::Read: flags |= O_RDONLY; break;
    case OpenMode::ReadWrite: flags |= O_RDWR; break;
    case OpenMode::Create: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    case OpenMode::CreateNew: flags |= O_RDWR | O_CREAT | O_EXCL; break;
    case OpenMode::Output: flags |= O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY; break;
    case OpenMode::Append: flags |= O_WRONLY | O_CREAT | O_APPEND | O_NOCTTY; break;
    case OpenMode::AppendExisting: flags |= O_WRONLY | O_APPEND | O_NOCTTY; break;
  }
  int fd;
  do {
    fd = ::open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  out = std::make_unique<PosixFile>(fd);
  return 0;
}

std::string PosixEnv::variable(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  return v != nullptr ? std::string(v) : std::string();
}

// True only for a regular file; a folder gives false.
bool PosixEnv::exists(const std::string& path) {
  if (holdsNul(path)) return false;
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int PosixEnv::remove(const std::string& path) {
  if (holdsNul(path)) return EINVAL;
  return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

int PosixEnv::rename(const std::string& from, const std::string& to) {
  if (holdsNul(from) || holdsNul(to)) return EINVAL;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int PosixEnv::makeDir(const std::string& path) {
  if (holdsNul(path)) return EINVAL;
  return ::mkdir(path.c_str(), 0777) == 0 ? 0 : errno;
}

int PosixEnv::listDir(const std::string& path, std::vector<std::string>& out) {
  out.clear();
  if (holdsNul(path)) return EINVAL;
  DIR* d = ::opendir(path.c_str());
  if (!d) return errno;
  for (;;) {
    // readdir returns null both at the end and on an error, so errno is cleared before each call
    // and read after the loop; an error drops the partial list.
    errno = 0;
    struct dirent* e = ::readdir(d);
    if (e == nullptr) break;
    const std::string_view name = e->d_name;
    if (name != "." && name != "..") out.emplace_back(name);
  }
  const int rc = errno;
  ::closedir(d);
  if (rc != 0) out.clear();
  return rc;
}

int PosixEnv::identity(const std::string& path, FileId& out) {
  if (holdsNul(path)) return EINVAL;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return errno;
  out = FileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  return 0;
}

// Syncs the folder holding path, so a created, renamed or removed entry there reaches the disk.
int PosixEnv::syncDir(const std::string& path) {
  if (holdsNul(path)) return EINVAL;
  int fd = ::open(dirOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int rc = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return rc;
}

// A path that exists as written is returned at once. Otherwise each missing part is matched: for
// "TOKO\mastpos.dbf" with only TOKO/MASTPOS.DBF on disk, TOKO passes lstat, mastpos.dbf does not,
// and entryMatching gives MASTPOS.DBF, so "TOKO/MASTPOS.DBF" comes back.
std::string PosixEnv::resolve(const std::string& written) {
  std::string path = written;
  for (auto& c : path)
    if (c == '\\') c = '/';
  if (holdsNul(path)) return path;
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) return path;
  // Part by part: `out` is the path matched so far, ending in a slash
  // unless it is empty.
  std::string out;
  size_t from = 0;
  if (!path.empty() && path[0] == '/') {
    out = "/";
    from = 1;
  }
  for (;;) {
    const size_t end = std::min(path.find('/', from), path.size());
    std::string part = path.substr(from, end - from);
    // Empty parts, "." and ".." are kept as written; lstat keeps a link whose target is missing.
    if (!part.empty() && part != "." && part != ".." &&
        ::lstat((out + part).c_str(), &st) != 0) {
      part = entryMatching(out.empty() ? "." : out, part);
      // Nothing matches: the rest stays as written.
      if (part.empty()) return out + path.substr(from);
    }
    out += part;
    if (end == path.size()) return out;
    out += '/';
    from = end + 1;
  }
}

}  // namespace pos
