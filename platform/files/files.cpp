/*
 * Keeps a table of open files addressed by small integer handles, each with its own access mode
 * and byte position, on top of an environment that resolves names and opens, locks, renames and
 * removes files. Sharing between stations rests on a one-byte lock at kShareLockOffset: shared for
 * plain opens, exclusive for exclusive writers and while a file is emptied or replaced. The file
 * operations record their outcome in err_, an errno-style code, and report failure as -1 or false;
 * the slot of a closed handle is reused by the next open.
 */
#include "platform/files/files.h"

#include <cerrno>

namespace pos::files {

namespace {
constexpr uint64_t kShareLockOffset = 2147483647ULL;  // the table engine's share-mode byte
}

// Both wrap fileError with the name and the operating-system code passed in.
Error openError(const std::string& name, int os) {
  return fileError("BASE", EG_OPEN, 2012, "Open error", name, os);
}

Error createError(const std::string& name, int os) {
  return fileError("BASE", EG_CREATE, 2013, "Create error", name, os);
}

ByteFiles::ByteFiles(Env& env) : env_(env) {}

ByteFiles::~ByteFiles() = default;

// A negative, out-of-range or closed handle yields EBADF; on success err_ is left as it was.
ByteFiles::Handle* ByteFiles::get(int h) {
  if (h < 0 || static_cast<size_t>(h) >= handles_.size() || !handles_[static_cast<size_t>(h)]) {
    err_ = EBADF;
    return nullptr;
  }
  return handles_[static_cast<size_t>(h)].get();
}

// The lowest free slot is taken first, so a handle number closed earlier may be handed out again.
int ByteFiles::put(Handle h) {
  for (size_t i = 0; i < handles_.size(); ++i) {
    if (!handles_[i]) {
      handles_[i] = std::make_unique<Handle>(std::move(h));
      return static_cast<int>(i);
    }
  }
  handles_.push_back(std::make_unique<Handle>(std::move(h)));
  return static_cast<int>(handles_.size() - 1);
}

int ByteFiles::openFile(const std::string& path, Access access, Share share,
                        std::unique_ptr<File>& out) {
  // Write and ReadWrite access both open the file for reading and writing.
  OpenMode mode = access == Access::Read ? OpenMode::Read : OpenMode::ReadWrite;
  std::unique_ptr<File> f;
  int rc = env_.open(path, mode, f);
  if (rc != 0) return rc;
  // A read-only open never takes the exclusive lock, even when exclusive sharing is asked for.
  bool exclusive = share == Share::Exclusive && access != Access::Read;
  // When the lock is refused, the opened file goes with f and out keeps what it held.
  if (!f->tryLock(kShareLockOffset, 1, exclusive ? LockKind::Exclusive : LockKind::Shared))
    return EACCES;
  out = std::move(f);
  return 0;
}

int ByteFiles::open(const std::string& name, Access access, Share share) {
  std::unique_ptr<File> f;
  err_ = openFile(env_.resolve(name), access, share, f);
  if (err_ != 0) return -1;
  // A new handle starts at position 0.
  return put(Handle{std::move(f), access, 0});
}

int ByteFiles::create(const std::string& name, Share share) {
  std::string path = env_.resolve(name);
  std::unique_ptr<File> f;
  if (env_.exists(path)) {
    // Lock before emptying: a file that another station has open is not
    // cut under it.
    err_ = env_.open(path, OpenMode::ReadWrite, f);
    if (err_ != 0) return -1;
    if (!f->tryLock(kShareLockOffset, 1, LockKind::Exclusive)) {
      err_ = EACCES;
      return -1;
    }
    if ((err_ = f->truncate(0)) != 0) return -1;
    // Only DenyNone gives the lock back as shared; any other share mode keeps the exclusive lock.
    if (share == Share::DenyNone) {
      // Convert to the shared form now that the file is empty.
      f->unlock(kShareLockOffset, 1);
      f->tryLock(kShareLockOffset, 1, LockKind::Shared);
    }
  } else {
    // A new file takes the lock its share mode asks for, exclusive or shared.
    err_ = env_.open(path, OpenMode::Create, f);
    if (err_ != 0) return -1;
    f->tryLock(kShareLockOffset, 1,
               share == Share::Exclusive ? LockKind::Exclusive : LockKind::Shared);
  }
  err_ = 0;
  // The handle is read-write whatever share was given.
  return put(Handle{std::move(f), Access::ReadWrite, 0});
}

long ByteFiles::read(int h, void* buf, size_t n) {
  Handle* p = get(h);
  if (p == nullptr) return -1;
  if (p->access == Access::Write) {
    err_ = EBADF;
    return -1;
  }
  // got may be less than n; the position moves by what was read, not by what was asked.
  size_t got = 0;
  err_ = p->file->readAt(p->pos, buf, n, got);
  if (err_ != 0) return -1;
  p->pos += got;
  return static_cast<long>(got);
}

long ByteFiles::write(int h, const void* buf, size_t n) {
  Handle* p = get(h);
  if (p == nullptr) return -1;
  if (p->access == Access::Read) {
    err_ = EBADF;
    return -1;
  }
  err_ = p->file->writeAt(p->pos, buf, n);
  if (err_ != 0) return -1;
  // A successful writeAt counts as writing all n bytes.
  p->pos += n;
  return static_cast<long>(n);
}

int64_t ByteFiles::seek(int h, int64_t off, Whence whence) {
  Handle* p = get(h);
  if (p == nullptr) return -1;
  // Any whence other than Current and End counts from 0.
  int64_t base = 0;
  if (whence == Whence::Current) {
    base = static_cast<int64_t>(p->pos);
  } else if (whence == Whence::End) {
    uint64_t size = 0;
    if ((err_ = p->file->size(size)) != 0) return -1;
    base = static_cast<int64_t>(size);
  }
  int64_t pos = base + off;
  // A position past the end is allowed; only one before the start is refused.
  if (pos < 0) {
    err_ = EINVAL;
    return -1;
  }
  p->pos = static_cast<uint64_t>(pos);
  err_ = 0;
  return pos;
}

bool ByteFiles::close(int h) {
  if (get(h) == nullptr) return false;
  // Resetting the slot destroys the File and frees the number for put().
  handles_[static_cast<size_t>(h)].reset();
  err_ = 0;
  return true;
}

bool ByteFiles::exists(const std::string& name) {
  err_ = 0;
  return env_.exists(env_.resolve(name));
}

bool ByteFiles::copy(const std::string& from, const std::string& to) {
  std::unique_ptr<File> src;
  // The source is opened read-only, so it takes only the shared lock.
  err_ = openFile(env_.resolve(from), Access::Read, Share::DenyNone, src);
  if (err_ != 0) return false;
  const std::string path = env_.resolve(to);
  // Not replaced under another station that has it open; held exclusively
  // until the copy has taken its place, so that no station opens it
  // meanwhile.
  std::unique_ptr<File> old;
  if (env_.exists(path)) {
    err_ = openFile(path, Access::ReadWrite, Share::Exclusive, old);
    if (err_ != 0) return false;
  }
  // The copy is written to a temporary file beside the target and renamed over it, so the target
  // is replaced only once the copy is complete and synced.
  const std::string tmp = tempNameBeside(path);
  std::unique_ptr<File> dst;
  err_ = env_.open(tmp, OpenMode::Create, dst);
  if (err_ != 0) return false;
  // The file is copied in 64 KiB chunks.
  std::vector<char> buf(size_t(64) << 10);
  uint64_t off = 0;
  for (;;) {
    size_t got = 0;
    if ((err_ = src->readAt(off, buf.data(), buf.size(), got)) != 0) break;
    if (got == 0) break;
    if ((err_ = dst->writeAt(off, buf.data(), got)) != 0) break;
    off += got;
  }
  if (err_ == 0) err_ = dst->sync();
  // The temporary file is closed before the rename.
  dst.reset();
  if (err_ == 0) err_ = env_.rename(tmp, path);
  // On failure the temporary file is removed, but err_ keeps the first error rather than the
  // result of remove.
  if (err_ != 0) {
    const int rc = err_;
    env_.remove(tmp);
    err_ = rc;
    return false;
  }
  // After the rename the folder entry is synced; old still holds the exclusive lock until the
  // function returns.
  err_ = env_.syncDir(path);
  return err_ == 0;
}

bool ByteFiles::remove(const std::string& name) {
  err_ = env_.remove(env_.resolve(name));
  return err_ == 0;
}

// A refused shared lock means another holder has the file exclusively; a failed open gives false
// with err_ set.
bool ByteFiles::heldByAnother(const std::string& name) {
  std::unique_ptr<File> f;
  err_ = env_.open(env_.resolve(name), OpenMode::Read, f);
  if (err_ != 0) return false;
  return !f->tryLock(kShareLockOffset, 1, LockKind::Shared);
}

bool ByteFiles::makeFolder(const std::string& name) {
  const std::string path = env_.resolve(name);
  err_ = env_.makeDir(path);
  // Something of that name is there: a folder is what was asked for.
  if (err_ == EEXIST && !env_.exists(path)) err_ = 0;
  return err_ == 0;
}

}  // namespace pos::files
