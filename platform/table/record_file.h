// One open table file: the header read at the open, the record count, and
// the records, each read and written whole.
//
// Records through a shared mapping: on a file system that keeps a shared
// mapping in step with every station (File::mapShared refuses the others:
// network file systems and every file system not known to be local), the
// open maps the whole file as far as the records known at the open go,
// read-write for a read-write open, read-only otherwise, and a record is
// read and written by copying from and into the mapping instead of one
// read or write call each. The mapping's pages are the file's pages in the
// system's cache, the same that every other station's reads and writes go
// through: a copy into the mapping is the write, in the file at once and
// seen by every other station, made at the same moments and under the same
// locks as a write call would be; a record read again once locked sees the
// last change of the station that held the lock before. A kill at any
// instant leaves every completed copy in the file (the pages belong to the
// system, not to the process). The pages are no memory of the program: the
// system writes them back and drops them as it needs, so the program's own
// memory does not grow with the table. sync() writes back the pages changed
// through the mapping as well.
//
// The mapping is safe to keep while the table is open: a file only shrinks
// by PACK or ZAP, which need an exclusive open, and our share lock (shared
// while we hold the table) refuses that to every other station. Records
// appended later (by anyone) lie past the mapping and are read and written
// with one call each until kExtendRecords of them are there; then the
// mapping grows over them (it may move; no address into it is kept).
// Appends themselves are ordinary writes, in the order that keeps a killed
// append harmless. Where the file is not mapped, or the mapping cannot
// grow, records are read and written with one call each.
//
// Errors: a failed read, write or sync is reported to the error handler as
// a read or write error of the table, with Retry (which tries again) and no
// Default: a record read as blanks would be written back over the record,
// and a change dropped or a commit not made would let a batch job report
// success for work it did not do.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/error.h"
#include "platform/core/value.h"
#include "platform/env/env.h"
#include "platform/table/dbf_format.h"

namespace pos::table {

// How an open of a table or index file ended. Sharing: the open or its
// share-mode lock was refused because another open file holds the file.
// Failed: an error to report.
enum class OpenResult { Ok, Sharing, Failed };

// Reads the header bytes of the table file `f` of `size` bytes into `h`:
// the first 32, then as many as the header length there says when the
// file holds that many (fewer when the file is shorter: parseHeader() then
// says what is wrong). Returns 0 or the read's errno.
int readHeaderBytes(File& f, uint64_t size, std::string& h);

class RecordFile {
 public:
  explicit RecordFile(ErrorHandler& errors) : errors_(errors) {}
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  // Opens `path` (shown to the user as `shown`) and takes the share-mode
  // lock: exclusive for an exclusive open that is not read-only, shared
  // otherwise. Failed: `err` tells why.
  OpenResult open(Env& env, const std::string& path, const std::string& shown, bool exclusive,
                  bool readOnly, Error& err);
  // Unmaps and closes the file, which releases every lock of this open.
  void close();

  bool isOpen() const { return file_ != nullptr; }
  File& file() { return *file_; }
  const DbfHeader& header() const { return hdr_; }
  const std::string& shownName() const { return shown_; }
  bool exclusive() const { return exclusive_; }
  bool readOnly() const { return readOnly_; }

  // The record count as last read: at the open, by refreshCount(), or as
  // set by an append of ours.
  uint32_t lastRec() const { return lastRec_; }
  // Reads the header's count again (a shared table only: nobody else
  // appends to an exclusive one).
  void refreshCount();

  // Where record r (1 or more) starts: computed in 64 bits, so no record
  // number wraps to another place in the file.
  uint64_t recordOffset(uint32_t r) const {
    return uint64_t(hdr_.headerLen) + (uint64_t(r) - 1) * hdr_.recLen;
  }
  // Record r into `dst` (recLen bytes; blanks past the end of the file).
  // False when the read failed and was not retried: `dst` is blank.
  bool read(uint32_t r, char* dst);
  // `src` (recLen bytes) as record r. False when the write failed and was
  // not retried.
  bool write(uint32_t r, const char* src);
  // read() and write() reach only records 1..count (the count read again
  // for a number past it): any other number is reported as corruption of
  // the table, Quit only, and nothing is read (`dst` blank) or written.
  // Asks for record r to be brought into the processor's cache ahead of a
  // read, where it lies in the mapping (a hint: no call, nothing else; the
  // first two lines of 64 bytes and the last one). Always inlined: a
  // compiler that sees a function doing nothing but prefetches takes it for
  // one without effect and drops the calls.
  [[gnu::always_inline]] void prefetch(uint32_t r) const {
    if (r == 0 || r > mapRecs_) return;
    const uint8_t* p = map_ + recordOffset(r);
    __builtin_prefetch(p);
    __builtin_prefetch(p + (hdr_.recLen > 64 ? 64 : 0));
    __builtin_prefetch(p + hdr_.recLen - 1);
  }
  // Records first .. first+count-1 into `out`, with one call (index builds).
  bool readRecords(uint32_t first, uint32_t count, std::string& out);
  // Writes a blank record n+1 and the end byte, then the header's date and
  // count n+1, and counts the record. False when the record could not be
  // written (nothing counted); a failed count is reported and left.
  bool appendBlank(uint32_t n, const Date& today);
  // Writes `today` as the header's date of last update (no report).
  void stampDate(const Date& today);
  // Has the system commit the file, pages changed through the mapping
  // included; a failure is reported as a write error (Retry tries again).
  void sync();
  // A hint that most mapped records are about to be written
  // (File::prepareStores over them); nothing without a writable mapping.
  void prepareWrites();

 private:
  bool extendMapping();
  // Whether r lies in 1..count: the common case inline (r - 1 wraps for 0),
  // the count read again and the report out of line.
  bool inRange(uint32_t r) { return r - 1 < lastRec_ || outOfRange(r); }
  bool outOfRange(uint32_t r);
  char* mapped(uint32_t r, bool forWrite);

  ErrorHandler& errors_;
  std::unique_ptr<File> file_;
  DbfHeader hdr_;
  std::string shown_;
  bool exclusive_ = false;
  bool readOnly_ = false;
  uint32_t lastRec_ = 0;

  // The shared mapping of the header and records (null when none).
  uint8_t* map_ = nullptr;
  bool mapOk_ = false;    // false: the file cannot be mapped (or not further)
  uint32_t mapRecs_ = 0;  // records wholly inside the mapping
};

}  // namespace pos::table
