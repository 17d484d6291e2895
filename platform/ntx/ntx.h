// NTX index files: a B-tree of fixed-size character keys in 1024-byte pages
// (the layout of the header, the pages and the keys is in ntx_format.h). One
// NtxIndex is one open index file of one work area.
//
// Sharing contract: every read of the tree holds the file's byte 1,000,000,000
// with a shared lock and every write holds it exclusive, both waited for.
// Pages cached between operations are trusted while this index keeps its
// shared lock (see releaseReadLock()), after a gap in it only while the
// header's version counter is unchanged (another station's write increases
// it), and always while the file is open exclusively.
//
// Entries are ordered by (key bytes unsigned, then recno ascending).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/env/env.h"

namespace pos::ntx {

struct Entry {
  std::string key;  // exactly keySize bytes
  uint32_t recno = 0;
};

// Keys gathered for a build: `keys` holds size() keys of keySize bytes each,
// back to back, and recnos[i] is the record of the i-th key. Flat, so that a
// million keys cost their bytes and little more.
struct KeyBatch {
  uint16_t keySize = 0;
  std::string keys;
  std::vector<uint32_t> recnos;
  // `key` is cut or blank-padded to keySize.
  void add(std::string_view key, uint32_t recno) {
    size_t n = key.size() < keySize ? key.size() : keySize;
    keys.append(key.data(), n);
    keys.append(keySize - n, ' ');
    recnos.push_back(recno);
  }
  size_t size() const { return recnos.size(); }
};

// Outcome of opening or building. `err` is an errno (0 = fine); `corrupt`
// says the file is no valid index, with `why` for the message.
struct Status {
  int err = 0;
  bool corrupt = false;
  std::string why;
  bool ok() const { return err == 0 && !corrupt; }
};

class NtxIndex {
 public:
  virtual ~NtxIndex() = default;

  // Opens an existing index. `exclusive`: the file is held exclusively by
  // this work area (no index locks needed, cache always trusted). Fails
  // with err EACCES when another open file's share mode refuses this one,
  // and with `corrupt` when the header is no valid index header.
  static Status open(Env& env, const std::string& path, bool exclusive,
                     std::unique_ptr<NtxIndex>& out);

  // Writes a complete new index file at `path` holding the keys of `batch`
  // (any order; sorted here by key, then recno). batch.keySize is the key
  // size written. The file is written beside `path` under a
  // temporary name (tempNameBeside), synced and renamed into place, so
  // `path` is at every instant the complete old file or the complete new
  // one. The temporary file is made new (OpenMode::CreateNew) and held by
  // its build's lock (kBuildLockOffset) until it is renamed or removed;
  // before writing it the build removes the temporary files of `path` left
  // by builds that were killed (deadBuilds()). A build that fails removes
  // its own temporary file.
  // With `unique` only the lowest recno of each key is written. Fails with
  // err EINVAL for a key size that leaves fewer than two keys per page
  // (above 330), and with err EACCES while another open file (another
  // station or work area) holds `path` open.
  static Status build(Env& env, const std::string& path, std::string_view keyExpr,
                      uint16_t keyDecimals, bool unique, KeyBatch batch);

  virtual const std::string& keyExpr() const = 0;
  virtual uint16_t keySize() const = 0;
  virtual uint16_t keyDecimals() const = 0;
  virtual bool unique() const = 0;
  // True when the index has an entry for every record of its table: no
  // condition (signature 6) and not unique. Only then does a record missing
  // from it mean that the index is stale.
  virtual bool listsEveryRecord() const = 0;

  // Navigation. Each returns false when there is no such entry (then
  // lastStatus() tells an error from the plain end). Keys of entries passed
  // in are cut or blank-padded to keySize().
  virtual bool first(Entry& out) = 0;
  virtual bool last(Entry& out) = 0;
  // The entry after / before `cur` in index order (cur need not exist).
  virtual bool next(const Entry& cur, Entry& out) = 0;
  virtual bool prev(const Entry& cur, Entry& out) = 0;
  // Whether the index holds exactly `e` (key and recno), for a caller that
  // holds the lock of e's record. When it does, a next() or prev() from `e`
  // steps from there without a new descent (the path to it is kept, as
  // after a read that returned it). False with a clear lastStatus() when
  // the entry is not there. An `e` that the last read returned is taken as
  // there without a look at the file (no station takes an entry out without
  // the lock of its record), unless `lookAgain`: for an entry the caller
  // expects another station to have moved (its record's key has changed).
  virtual bool contains(const Entry& e, bool lookAgain = false) = 0;
  // The first entry whose key is >= `prefix` compared over prefix's length
  // (a prefix longer than the key is cut to the key size). The caller tests
  // whether out.key begins with the prefix.
  virtual bool seek(std::string_view prefix, Entry& out) = 0;

  // The record of the entry beside the one the last read returned (after it
  // when `forward`, else before it) when that entry lies in the same page:
  // a hint for reading ahead, with no read and no lock, which may be stale.
  // 0 when there is none at hand.
  virtual uint32_t recnoBeside(bool forward) const {
    (void)forward;
    return 0;
  }

  // Changes. Both keep the tree a valid B-tree and reuse free pages.
  // insert() adds nothing when the entry is already there, nor, in a unique
  // index, when its key is there with any record.
  virtual Status insert(const Entry& e) = 0;
  virtual Status remove(const Entry& e) = 0;  // no-op when absent
  // Has the system commit the index file (every change made so far becomes
  // durable); takes no lock. Returns 0 or an errno.
  virtual int sync() = 0;

  // Read locks are kept between reads. A read (first/last/next/prev/seek)
  // takes the shared index lock when it does not hold it yet and keeps it
  // when it returns, so that a run of reads pays for one lock and trusts its
  // cached pages without checking the header again. The lock is given back
  // by releaseReadLock(), before every change of this index (which takes
  // the exclusive lock), when the index is closed, and by the next read
  // once it has been held for kReadLockSpanOps reads or may have been held
  // for kReadLockSpanMs of the clock (timed on the clock's coarse reading,
  // whose lag is taken off the span, so the bound holds). Whoever is about
  // to wait for anything (another lock, a key, another station) calls
  // releaseReadLock() on every index it has open first, so that no station
  // waits for a lock kept by a station that waits.
  virtual void releaseReadLock() {}
  virtual bool holdsReadLock() const { return false; }
  static constexpr int64_t kReadLockSpanMs = 20;
  static constexpr int kReadLockSpanOps = 256;
  // Pages of one open index kept in memory at most (4 MiB of pages, about 5
  // MiB parsed, whatever the size of the index): enough for every page of an
  // index of 10^5 keys of 13 bytes, so that seeks in it read nothing once
  // warm. Pages met by stepping through the index in order are kept at the
  // cold end, so a walk through a large index does not push out the pages
  // that seeks use.
  static constexpr size_t kCachePages = 4096;

  // Last error met by navigation (corrupt page, read error); cleared by the
  // next successful call.
  virtual const Status& lastStatus() const = 0;
};

// The lock of a build on its temporary file: byte 0, exclusive, taken
// without waiting right after the build made the file and held (by that
// open file) until the file has been renamed into place or removed. A
// temporary file of an index whose byte 0 can be locked has no build
// writing it: its builder was killed, and the file is left over.
inline constexpr uint64_t kBuildLockOffset = 0;

// The temporary files of builds of the index `path` (entries of its folder
// named as isTempNameBeside() says, beside the index's last name) whose
// builder is gone. Each is opened and its build lock tried without
// waiting: refused, a build is writing it and it is left alone; granted,
// it is left over. With `remove` each left-over file is removed while the
// lock is held (and only while its name still names the file that was
// opened), so a build that runs at the same moment on another station
// never loses its file. Returns the paths found left over (with `remove`:
// those removed). Files that vanish or cannot be opened meanwhile are
// passed over; a folder that cannot be read gives none.
std::vector<std::string> deadBuilds(Env& env, const std::string& path, bool remove);

// What the header of an index file says of its keys.
struct IndexHeader {
  uint16_t signature = 0;  // 6, or 7 for an index with a condition
  std::string keyExpr;
  uint16_t keySize = 0;
  uint16_t keyDecimals = 0;
  bool unique = false;
  // Bit 0 of the signature: the index was built with a condition and lists
  // only the records for which it held.
  bool conditional() const { return (signature & 1) != 0; }
};

// Reads and checks the header page of the index file `path`, opened for
// reading only, under the shared index lock. Fails with the open's errno,
// or with `corrupt` when the file holds no valid index header.
Status readHeader(Env& env, const std::string& path, IndexHeader& out);

// Walks the whole tree and checks every invariant: key order, page fill,
// counts, children; fills `entries` with every (key, recno) in order.
// Returns an empty string when valid, else what is wrong.
std::string checkTree(Env& env, const std::string& path, std::vector<Entry>* entries = nullptr);

}  // namespace pos::ntx
