/*
 * Implements work areas over table files and the engine that owns them. A WorkArea opens a table
 * under a share-mode lock, parses its header and keeps the current record in one buffer (buf_),
 * with orig_ holding the record as it was before the first pending change. Every move, lock,
 * append, commit or close first writes a pending change back through writePending, which also
 * moves the record's entries in each attached index whose key changed. Records are read and
 * written through a shared mapping while a resident-page budget allows it, otherwise with one call
 * each. Movement goes in record-number order or through the controlling index, skips records the
 * filter rejects and ends on a blank phantom record past the last one. TableEngine creates areas
 * on demand, tracks the current one and releases every index read lock before any wait for another
 * lock.
 */
#include "platform/table/table.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace pos::table {

namespace {

constexpr int kEgDataType = 33;  // generic code of a value of the wrong type
constexpr int kEgReadOnly = 39;  // generic code of a write to a read-only table
// With the 1 MiB reads collectKeys takes whole records per read: a 100-byte record gives 10485
// records a read, and a record longer than 1 MiB still gives one.
constexpr size_t kChunkBytes = size_t(1) << 20;  // index builds read 1 MiB at a time

// Resident pages of the table mapping are counted in pieces of 2 MiB of the
// file: the system may map a whole cached piece of up to that size at one
// access, so a touched piece is resident as a whole in the worst case.
constexpr unsigned kPieceShift = 21;
// A release after fewer record accesses than this means the area walks the
// table in an order that maps pages anew at nearly every access (a fault
// that maps a large piece costs more than a read call): the area then drops
// the mapping.
constexpr uint64_t kMinAccessesPerRelease = 1024;
// Records appended past the mapping before it is extended over them.
constexpr uint32_t kExtendRecords = 64;

// Fills in only the subsystem, codes and text; no file, no OS code, and canRetry and canDefault
// stay at Error's defaults.
Error tableError(const char* subsystem, int gen, int code, const char* what) {
  Error e;
  e.subsystem = subsystem;
  e.genCode = gen;
  e.subCode = code;
  e.description = what;
  return e;
}

// Every file error leaves the choice of Retry and Default open; a caller clears canRetry where a
// retry cannot change the outcome, as the key-size check of collectKeys does.
Error fileError(int gen, int code, const char* what, const std::string& file, int os) {
  Error e = tableError("DBFNTX", gen, code, what);
  e.filename = file;
  e.osCode = os;
  e.canRetry = true;
  e.canDefault = true;
  return e;
}

Error openError(const std::string& file, int os) {
  return fileError(EG_OPEN, 1001, "Open error", file, os);
}
Error createError(const std::string& file, int os) {
  return fileError(EG_CREATE, 1004, "Create error", file, os);
}
Error readError(const std::string& file, int os) {
  return fileError(EG_READ, 1010, "Read error", file, os);
}
Error writeError(const std::string& file, int os) {
  return fileError(EG_WRITE, 1011, "Write error", file, os);
}
Error corruptError(const std::string& file) {
  return fileError(EG_CORRUPTION, 1012, "Corruption detected", file, 0);
}

// These errno values from an open or a lock are taken to mean that another open holds the file:
// callers return Sharing or set NetErr instead of reporting an error.
bool sharingRefusal(int err) { return err == EACCES || err == EPERM || err == EAGAIN; }

// Little-endian, as the header count is read in refreshCount: 0x01020304 is stored as bytes 04 03
// 02 01.
void putU32(char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Position just past the last '/' or '\\', 0 when there is none, so both separators count:
// "data\\sales.x" gives 5.
size_t lastSeparator(std::string_view name) {
  size_t p = name.find_last_of("/\\");
  return p == std::string_view::npos ? 0 : p + 1;
}

}  // namespace

// The dot test looks only at the last path component, so "dir.v/sales" becomes "dir.v/sales.dbf"
// while "sales.old" stays as it is.
std::string withExtension(std::string_view name, std::string_view ext) {
  std::string_view last = name.substr(lastSeparator(name));
  std::string out(name);
  if (last.find('.') == std::string_view::npos) out += ext;
  return out;
}

// The last component up to its first dot: "dir/sales.2.dbf" gives "sales".
std::string baseName(std::string_view name) {
  std::string_view last = name.substr(lastSeparator(name));
  size_t dot = last.find('.');
  return std::string(dot == std::string_view::npos ? last : last.substr(0, dot));
}

// Names seen by key and filter expressions of one work area: the area's
// fields (read from a given record buffer) first, then the program's outer
// context. `routines` false: the expression came from an index file, which
// anyone with access to the shared folder can write, so it may not call the
// program's routines (only the side-effect-free built-ins).
class AreaContext final : public expr::Context {
 public:
  // `rec` is a pointer, not a copy: it may be the area's buffer or a record inside a chunk of
  // collectKeys, and it must stay valid while an expression is evaluated with this context.
  AreaContext(WorkArea& area, const char* rec, bool routines = true)
      : a_(area), rec_(rec), routines_(routines) {}

  // The area's own field wins over a variable of the same name, because the field lookup comes
  // first.
  bool readName(std::string_view name, Value& out) override {
    int i = a_.fieldIndex(name);
    if (i >= 0) {
      out = decodeField(a_.field(i), rec_);
      return true;
    }
    // Not a field of this area: a variable (never a field of whichever
    // other area the program has current).
    expr::Context* o = a_.eng_.outerContext();
    return o != nullptr && o->readVariable(name, out);
  }

  // The area's own alias and the word FIELD read from the given record; any other alias goes to
  // the outer context, which reads the other area's current record.
  bool readAliasField(std::string_view alias, std::string_view field, Value& out) override {
    if (sameName(alias, a_.alias()) || sameName(alias, "FIELD")) {
      int i = a_.fieldIndex(field);
      if (i >= 0) {
        out = decodeField(a_.field(i), rec_);
        return true;
      }
    }
    expr::Context* o = a_.eng_.outerContext();
    return o != nullptr && o->readAliasField(alias, field, out);
  }

  bool readVariable(std::string_view name, Value& out) override {
    expr::Context* o = a_.eng_.outerContext();
    return o != nullptr && o->readVariable(name, out);
  }

  // Only this area's fields, with no fallback to the outer context.
  bool readField(std::string_view name, Value& out) override {
    int i = a_.fieldIndex(name);
    if (i < 0) return false;
    out = decodeField(a_.field(i), rec_);
    return true;
  }

  // Without an outer context, fixed defaults are used: this format, kDefaultEpoch and an empty
  // Date for today.
  std::string_view dateFormat() const override {
    expr::Context* o = a_.eng_.outerContext();
    return o != nullptr ? o->dateFormat() : std::string_view("mm/dd/yy");
  }

  int dateEpoch() const override {
    expr::Context* o = a_.eng_.outerContext();
    return o != nullptr ? o->dateEpoch() : kDefaultEpoch;
  }

  Date today() override {
    expr::Context* o = a_.eng_.outerContext();
    return o != nullptr ? o->today() : Date{};
  }

  // routines_ is checked before the outer context is reached, so a key read from an index file
  // never gets to call a routine.
  bool callRoutine(std::string_view name, Args& args, Value& out) override {
    expr::Context* o = a_.eng_.outerContext();
    return routines_ && o != nullptr && o->callRoutine(name, args, out);
  }

  ErrorHandler& errors() override { return a_.eng_.errors(); }

 private:
  WorkArea& a_;
  const char* rec_;
  bool routines_;
};

// One attached index file; its place in orders_ plus one is its order number, the value that ctrl_
// holds when it is controlling.
struct WorkArea::Order {
  std::string shown;  // name as the caller gave it, with extension
  std::string path;
  std::unique_ptr<ntx::NtxIndex> idx;
  std::unique_ptr<expr::Expression> key;
  // Set when the key expression is a bare name that is a field of this table; keyOf then takes the
  // key from the record bytes without evaluating the expression.
  int field = -1;  // the key is this field of the table, read from the record
  bool trusted = false;  // key text given by this program, not read from the file
  uint16_t keySize = 0;
  uint16_t decimals = 0;
};

// ---------------------------------------------------------------------------
// Work area: opening and closing

WorkArea::WorkArea(TableEngine& engine, int number) : eng_(engine), number_(number) {}

WorkArea::~WorkArea() = default;

// The handler's choice is ignored here; raiseChoice returns it to callers that loop on Retry.
void WorkArea::raise(Error e) { eng_.errors().raise(e); }

ErrorChoice WorkArea::raiseChoice(const Error& e) { return eng_.errors().raise(e); }

// Every public operation starts here: on an unused area it reports the error naming `operation`
// and the caller does nothing.
bool WorkArea::require(const char* operation) {
  if (used()) return true;
  Error e = tableError("DBCMD", EG_NOTABLE, 2001, "Workarea not in use");
  e.operation = operation;
  raise(e);
  return false;
}

// Also requires the area to be in use; a read-only open reports the write as refused and the
// caller changes nothing.
bool WorkArea::writable(const char* operation) {
  if (!require(operation)) return false;
  if (!readOnly_) return true;
  Error e = tableError("DBFNTX", kEgReadOnly, 1025, "Write not allowed");
  e.filename = shownName_;
  raise(e);
  return false;
}

WorkArea::OpenResult WorkArea::open(const std::string& shownName, const std::string& path,
                                    const std::string& alias, bool exclusive, bool readOnly,
                                    Error& err) {
  std::unique_ptr<File> f;
  // A read-only open asks only for read access, so the table can be opened where the file cannot
  // be written.
  int rc = eng_.env().open(path, readOnly ? OpenMode::Read : OpenMode::ReadWrite, f);
  if (rc != 0) {
    // The open itself was refused because another open holds the file: no report, the caller sets
    // NetErr and may try again.
    if (sharingRefusal(rc)) return OpenResult::Sharing;
    err = openError(shownName, rc);
    return OpenResult::Failed;
  }
  // An exclusive open that is read-only takes the shared lock, so it can coexist with other
  // read-only opens.
  bool ex = exclusive && !readOnly;
  // The share lock on one byte at kShareLockOffset lasts as long as `f` or file_ holds the file;
  // returning here closes `f` and drops it.
  if (!f->tryLock(kShareLockOffset, 1, ex ? LockKind::Exclusive : LockKind::Shared))
    return OpenResult::Sharing;

  uint64_t size = 0;
  if ((rc = f->size(size)) != 0) {
    err = openError(shownName, rc);
    return OpenResult::Failed;
  }
  // The fixed part of the header first, since it tells how long the whole header is.
  std::string h(kHeaderFixed, '\0');
  size_t got = 0;
  if ((rc = f->readAt(0, h.data(), h.size(), got)) != 0) {
    err = readError(shownName, rc);
    return OpenResult::Failed;
  }
  if (got >= kHeaderFixed) {
    // The header length is the two bytes at offsets 8 and 9, low byte first.
    size_t headerLen = static_cast<uint8_t>(h[8]) | (static_cast<uint8_t>(h[9]) << 8);
    // The header is read again in full only when it is longer than the fixed part and fits in the
    // file; otherwise `h` keeps what was read and parseHeader judges it.
    if (headerLen > kHeaderFixed && headerLen <= size) {
      h.resize(headerLen);
      if ((rc = f->readAt(0, h.data(), h.size(), got)) != 0) {
        err = readError(shownName, rc);
        return OpenResult::Failed;
      }
    }
  }
  // Trimmed to the bytes actually read, so a file shorter than the header hands parseHeader a
  // short header instead of zero padding.
  h.resize(got);
  DbfHeader hdr;
  std::string why = parseHeader(h, size, hdr);
  // Any reason parseHeader gives is reported as corruption of the table; the reason text itself is
  // not passed on.
  if (!why.empty()) {
    err = corruptError(shownName);
    return OpenResult::Failed;
  }

  // The area's state is set only after every check passed, so a failed open leaves file_ null and
  // the area unused.
  file_ = std::move(f);
  hdr_ = std::move(hdr);
  path_ = path;
  shownName_ = shownName;
  alias_ = upper(alias);
  exclusive_ = ex;
  readOnly_ = readOnly;
  lastRec_ = hdr_.recCount;
  // Maps with the size read at the open; records appended later are reached by extendMapping.
  mapRecords(size);
  // blank_ is recLen spaces; the buffer and its original copy start as blank records.
  blank_.assign(hdr_.recLen, ' ');
  buf_ = blank_;
  orig_ = blank_;
  dirty_ = changed_ = false;
  lockedRec_ = 0;
  fileLocked_ = false;
  found_ = false;
  // Positions on the first record that passes, or on the phantom for an empty table.
  naturalTop();
  return OpenResult::Ok;
}

void WorkArea::close() {
  if (!used()) return;
  // The pending change goes out before the indexes and the file are released, since writePending
  // needs both.
  writePending();
  // The date of last update is stamped only when this open wrote a record; the write's result is
  // not checked.
  if (changed_ && !readOnly_) {
    int y, m, d;
    ymdFromDate(eng_.today(), y, m, d);
    // The year is stored as years since 1900, month and day as one byte each; a year before 1900
    // is stored as 0.
    char date[3] = {static_cast<char>(y >= 1900 ? y - 1900 : 0), static_cast<char>(m),
                    static_cast<char>(d)};
    file_->writeAt(1, date, 3);
  }
  orders_.clear();
  ctrl_ = 0;
  curValid_ = false;
  filter_.reset();
  // No unmap call here: the mapping goes away with the file at file_.reset().
  map_ = nullptr;  // unmapped with the file
  mapOk_ = false;
  mapRecs_ = 0;
  touched_.clear();
  touchedPieces_ = accessesSinceRelease_ = 0;
  file_.reset();  // releases every lock of this open
  hdr_ = DbfHeader{};
  alias_.clear();
  path_.clear();
  shownName_.clear();
  exclusive_ = readOnly_ = false;
  lastRec_ = recno_ = 0;
  eof_ = bof_ = true;
  found_ = dirty_ = changed_ = false;
  lockedRec_ = 0;
  fileLocked_ = false;
  buf_.clear();
  blank_.clear();
}

// ---------------------------------------------------------------------------
// Record I/O

uint64_t WorkArea::recordOffset(uint32_t r) const {
  // Example: a header of 130 bytes and 50-byte records put record 3 at 130 + 2 * 50 = 230.
  return uint64_t(hdr_.headerLen) + uint64_t(r - 1) * hdr_.recLen;
}

// Resets the mapping and its page accounting; a record length of 0 leaves mapOk_ false, which
// keeps extendMapping from dividing by it.
void WorkArea::mapRecords(uint64_t fileSize) {
  map_ = nullptr;
  mapRecs_ = 0;
  touched_.clear();
  touchedPieces_ = accessesSinceRelease_ = 0;
  // Nothing is mapped while the table has no records or the file ends at the header; mapped() can
  // extend later once records exist.
  mapOk_ = hdr_.recLen > 0;
  if (lastRec_ > 0 && fileSize > hdr_.headerLen) extendMapping();
}

// Maps the records that both the count and the file's size say are there.
bool WorkArea::extendMapping() {
  uint64_t size = 0;
  if (file_->size(size) != 0 || size <= hdr_.headerLen) return false;
  // Whole records in the file: a file of 1000 bytes with a 130-byte header and 50-byte records
  // holds 17 (870 / 50 rounded down).
  uint64_t inFile = (size - hdr_.headerLen) / hdr_.recLen;
  // The smaller of that and the count, so neither a count ahead of the file nor a partly written
  // last record is mapped.
  uint32_t recs = inFile < lastRec_ ? static_cast<uint32_t>(inFile) : lastRec_;
  // Nothing new to map: the current mapping stays and the caller uses a call.
  if (recs <= mapRecs_) return false;
  // The mapping runs from offset 0 to the end of record `recs`, so the header lies inside it and
  // refreshCount can read the count from it.
  uint64_t len = recordOffset(recs + 1);
  // Writable only for a read-write open; mapped() never hands out a write address for a read-only
  // one.
  uint8_t* m = file_->mapShared(len, !readOnly_);
  if (m == nullptr) {
    mapOk_ = false;  // an earlier mapping, if any, stays as it was
    return false;
  }
  map_ = m;
  mapRecs_ = recs;
  // One bit per 2 MiB piece of the mapping, 64 pieces to a word; growing keeps the bits already
  // set. A 5 MiB mapping has pieces 0..2, one word.
  touched_.resize(((len - 1) >> kPieceShift) / 64 + 1, 0);
  return true;
}

// Gives the resident pages back and stops all use of the mapping: with mapOk_ false, mapped()
// never maps again, and every later access is a call until the table is opened anew.
void WorkArea::dropMapping() {
  file_->releaseResident();
  map_ = nullptr;
  mapRecs_ = 0;
  mapOk_ = false;
}

// Counts an access to the record at `off`; gives the resident pages back
// when the pieces touched since the last release could exceed the budget.
// False when the mapping was dropped instead.
bool WorkArea::touch(uint64_t off) {
  ++accessesSinceRelease_;
  // A record that crosses a 2 MiB boundary counts both pieces.
  uint64_t first = off >> kPieceShift;
  uint64_t last = (off + hdr_.recLen - 1) >> kPieceShift;
  for (uint64_t piece = first; piece <= last; ++piece) {
    uint64_t& word = touched_[piece / 64];
    uint64_t bit = uint64_t(1) << (piece % 64);
    // A piece already counted since the last release is not counted again.
    if (word & bit) continue;
    word |= bit;
    ++touchedPieces_;
  }
  // Pieces times 2 MiB against the engine's budget: a budget of 64 MiB allows 32 touched pieces.
  if ((touchedPieces_ << kPieceShift) <= eng_.residentBudget()) return true;
  // Over budget after fewer than kMinAccessesPerRelease accesses: the mapping is dropped and the
  // caller falls back to a call.
  if (accessesSinceRelease_ < kMinAccessesPerRelease) {
    dropMapping();
    return false;
  }
  // Otherwise every resident page is handed back and counting starts over; the mapping itself
  // stays.
  file_->releaseResident();
  std::fill(touched_.begin(), touched_.end(), 0);
  touchedPieces_ = 0;
  accessesSinceRelease_ = 0;
  return true;
}

// The record's bytes in the mapping, or null when it lies past the mapping
// (or there is none): the caller then reads or writes with a call.
char* WorkArea::mapped(uint32_t r, bool forWrite) {
  // Record 0 is never mapped, and a write never goes through the read-only mapping of a read-only
  // open.
  if (r == 0 || (forWrite && readOnly_)) return nullptr;
  if (r > mapRecs_) {
    // The mapping is extended only when record r is within the count and at least kExtendRecords
    // records lie past it: with 1000 mapped and a count of 1040, 40 is fewer than 64 and the call
    // path is taken.
    if (!mapOk_ || r > lastRec_ || lastRec_ - mapRecs_ < kExtendRecords) return nullptr;
    // The file may hold fewer records than the count, so r is checked again against what was
    // actually mapped.
    if (!extendMapping() || r > mapRecs_) return nullptr;
  }
  uint64_t off = recordOffset(r);
  // touch() may drop the mapping over budget; the caller then uses a call.
  if (!touch(off)) return nullptr;
  return reinterpret_cast<char*>(map_) + off;
}

// A copy out of the mapping cannot fail; only the call path reports errors.
bool WorkArea::readRecord(uint32_t r, char* dst) {
  if (const char* m = mapped(r, false)) {
    std::memcpy(dst, m, hdr_.recLen);
    return true;
  }
  for (;;) {
    size_t got = 0;
    int rc = file_->readAt(recordOffset(r), dst, hdr_.recLen, got);
    if (rc == 0) {
      // A short read pads with blanks, so a record past the end of the file reads as a blank
      // record.
      if (got < hdr_.recLen) std::memset(dst + got, ' ', hdr_.recLen - got);
      return true;
    }
    // Anything but Retry leaves `dst` blank and returns false; loadRecord, rlock, flock and
    // skip(0) ignore that result.
    if (raiseChoice(readError(shownName_, rc)) != ErrorChoice::Retry) {
      std::memcpy(dst, blank_.data(), hdr_.recLen);
      return false;
    }
  }
}

// cur_ no longer describes the record, so it is marked stale; loadEntry sets it again right after
// when moving through an index.
void WorkArea::loadRecord(uint32_t r) {
  readRecord(r, buf_.data());
  recno_ = r;
  eof_ = false;
  curValid_ = false;
}

void WorkArea::toPhantom() {
  // The count is read again first, so the phantom lies past records other stations appended.
  refreshCount();
  recno_ = lastRec_ + 1;
  std::memcpy(buf_.data(), blank_.data(), blank_.size());
  eof_ = true;
  curValid_ = false;
}

// A shared table only; the count is the four bytes at offset 4, low byte first.
void WorkArea::refreshCount() {
  if (exclusive_) return;  // nobody else can append
  char c[4];
  if (map_ != nullptr) {
    // The mapping starts at offset 0, so the header's count is read from it without a call.
    std::memcpy(c, map_ + 4, 4);  // the header lies in the mapping
  } else {
    size_t got = 0;
    // A failed or short read keeps the count already known.
    if (file_->readAt(4, c, 4, got) != 0 || got != 4) return;
  }
  lastRec_ = static_cast<uint32_t>(static_cast<uint8_t>(c[0])) |
             (static_cast<uint32_t>(static_cast<uint8_t>(c[1])) << 8) |
             (static_cast<uint32_t>(static_cast<uint8_t>(c[2])) << 16) |
             (static_cast<uint32_t>(static_cast<uint8_t>(c[3])) << 24);
}

// orig_ is taken only at the first change, so it holds the record as it was before every change
// still pending, which writePending compares keys against.
void WorkArea::markDirty() {
  if (!dirty_) {
    orig_.assign(buf_);
    dirty_ = true;
  }
}

void WorkArea::writePending() {
  if (!dirty_ || !used()) return;
  // Cleared before the write, so a write that is given up leaves nothing pending.
  dirty_ = false;
  for (;;) {
    // Tried inside the loop, so a retry after touch() dropped the mapping falls back to a write
    // call.
    if (char* m = mapped(recno_, true)) {
      std::memcpy(m, buf_.data(), buf_.size());
      break;
    }
    int rc = file_->writeAt(recordOffset(recno_), buf_.data(), buf_.size());
    if (rc == 0) break;
    if (raiseChoice(writeError(shownName_, rc)) != ErrorChoice::Retry) {
      // Restoring buf_ to orig_ makes every key equal to the old one, so returning before the
      // index loop leaves the indexes as they were.
      buf_.assign(orig_);  // the change is dropped
      return;
    }
  }
  changed_ = true;
  bool released = false;
  // Each order compares the key of the record before and after the change; an order whose key did
  // not change is left alone.
  for (size_t i = 0; i < orders_.size(); ++i) {
    Order& o = *orders_[i];
    keyOf(o, orig_.data(), keyA_);
    keyOf(o, buf_.data(), keyB_);
    if (keyA_ == keyB_) continue;
    if (!released) {
      // The update waits for the index's exclusive lock: no read lock of
      // ours may be kept meanwhile (another station could be waiting for
      // it while holding what we wait for).
      eng_.releaseReadLocks();
      released = true;
    }
    step_.recno = recno_;
    step_.key = keyA_;
    // The old entry is removed and the new one inserted; when the removal fails the insert is
    // skipped and the error reported.
    ntx::Status st = o.idx->remove(step_);
    if (st.ok()) {
      step_.key = keyB_;
      st = o.idx->insert(step_);
    }
    if (!st.ok()) {
      // A failed index is reported and the remaining orders are still updated.
      raise(st.corrupt ? corruptError(o.shown) : writeError(o.shown, st.err));
      continue;
    }
    // For the controlling order, cur_ follows the record to its new key, so the next skip
    // continues from the record's new place.
    if (static_cast<int>(i) + 1 == ctrl_) {
      cur_.key = keyB_;
      cur_.recno = recno_;
      curValid_ = true;
    }
  }
}

// An area holds at most one record lock, on the byte at kLockBase plus the record number.
void WorkArea::releaseRecordLock() {
  if (lockedRec_ != 0) {
    file_->unlock(kLockBase + lockedRec_, 1);
    lockedRec_ = 0;
  }
}

// A filter result that is not logical counts as passing; the filter is evaluated against buf_.
bool WorkArea::passes() {
  if (!filter_) return true;
  AreaContext ctx(*this, buf_.data());
  Value v = filter_->eval(ctx);
  return !v.isLogical() || v.logical();
}

// Reads the count again for a shared table, so another station's appends are counted.
uint32_t WorkArea::lastRec() {
  if (!used()) return 0;
  refreshCount();
  return lastRec_;
}

// ---------------------------------------------------------------------------
// Fields

int WorkArea::fieldIndex(std::string_view name) const {
  // A linear search with sameName's comparison; -1 when no field has the name.
  for (size_t i = 0; i < hdr_.fields.size(); ++i)
    if (sameName(hdr_.fields[i].name, name)) return static_cast<int>(i);
  return -1;
}

Value WorkArea::get(int i) {
  if (!require("FIELDGET")) return Value();
  if (i < 0 || i >= fieldCount()) {
    Error e = tableError("DBCMD", EG_ARG, 2021, "Argument error");
    e.operation = "FIELDGET";
    raise(e);
    return Value();
  }
  // Decoded from buf_, so a change not yet written is seen.
  return decodeField(field(i), buf_.data());
}

void WorkArea::put(int i, const Value& v) {
  if (!writable("FIELDPUT")) return;
  if (i < 0 || i >= fieldCount()) {
    Error e = tableError("DBCMD", EG_ARG, 2021, "Argument error");
    e.operation = "FIELDPUT";
    raise(e);
    return;
  }
  // Silently ignored on the phantom: no report and no change.
  if (eof_) return;  // the phantom record takes no values
  // The original record is taken as in markDirty, before the first change since the last write.
  if (!dirty_) orig_.assign(buf_);
  // dirty_ is set only when encoding succeeded; a value that does not fit the field's type is
  // reported as a data type error.
  if (encodeField(field(i), v, buf_.data())) {
    dirty_ = true;
    return;
  }
  Error e = tableError("DBFNTX", kEgDataType, 1020, "Data type error");
  e.operation = field(i).name;
  raise(e);
}

Value WorkArea::get(std::string_view name) {
  if (!require("FIELDGET")) return Value();
  // An unknown name gives -1, which get(int) reports as an argument error.
  int i = fieldIndex(name);
  return get(i);
}

void WorkArea::put(std::string_view name, const Value& v) {
  if (!require("FIELDPUT")) return;
  put(fieldIndex(name), v);
}

// A view into the current record buffer, not a copy; empty when the area is unused or the index is
// out of range.
std::string_view WorkArea::raw(int i) const {
  if (!used() || i < 0 || i >= fieldCount()) return {};
  const FieldDesc& f = field(i);
  return std::string_view(buf_.data() + f.offset, f.width);
}

void WorkArea::putRaw(int i, std::string_view bytes) {
  if (!writable("FIELDPUT")) return;
  if (i < 0 || i >= fieldCount()) {
    Error e = tableError("DBCMD", EG_ARG, 2021, "Argument error");
    e.operation = "FIELDPUT";
    raise(e);
    return;
  }
  if (eof_) return;
  markDirty();
  const FieldDesc& f = field(i);
  // Truncated or blank-padded to the field's width: "ABC" into a 10-byte field becomes ABC
  // followed by 7 spaces.
  size_t n = bytes.size() < f.width ? bytes.size() : f.width;
  std::memcpy(buf_.data() + f.offset, bytes.data(), n);
  std::memset(buf_.data() + f.offset + n, ' ', f.width - n);
}

// ---------------------------------------------------------------------------
// Records and locks

void WorkArea::deleteRecord() {
  // The first byte of a record holds the deletion mark: '*' deleted, a space not; the change waits
  // for writePending like any other.
  if (!writable("DBDELETE") || eof_) return;
  markDirty();
  buf_[0] = '*';
}

void WorkArea::recall() {
  if (!writable("DBRECALL") || eof_) return;
  markDirty();
  buf_[0] = ' ';
}

bool WorkArea::rlock() {
  if (!require("DBRLOCK")) return false;
  // The pending change is written before locking, while whatever lock covered it is still held.
  writePending();
  // An exclusive open or a file lock already covers every record, so no record lock is taken.
  if (exclusive_ || fileLocked_) return true;
  // Already locked: the record is read again, so the buffer shows the last change of the station
  // that held it before.
  if (lockedRec_ == recno_ && lockedRec_ != 0) {
    if (!eof_) {
      readRecord(recno_, buf_.data());
      curValid_ = false;
    }
    return true;
  }
  // Any other record lock of this area is given up first.
  releaseRecordLock();
  LockKind kind = readOnly_ ? LockKind::Shared : LockKind::Exclusive;
  // A try without waiting; on refusal the index read locks are released so the caller's wait holds
  // none of them.
  if (!file_->tryLock(kLockBase + recno_, 1, kind)) {
    eng_.releaseReadLocks();  // the caller waits and tries again
    return false;
  }
  lockedRec_ = recno_;
  // The phantom is not read; the lock is still taken on its number.
  if (!eof_) {
    readRecord(recno_, buf_.data());
    curValid_ = false;
  }
  return true;
}

bool WorkArea::flock() {
  if (!require("DBFLOCK")) return false;
  writePending();
  // The record lock goes first, since the file lock covers it.
  releaseRecordLock();
  if (exclusive_ || fileLocked_) return true;
  LockKind kind = readOnly_ ? LockKind::Shared : LockKind::Exclusive;
  // The range starts at kLockBase + 1 and is kLockBase bytes long, covering the record-lock bytes
  // of records 1 to kLockBase but not the append lock at kLockBase.
  if (!file_->tryLock(kLockBase + 1, kLockBase, kind)) {
    eng_.releaseReadLocks();  // the caller waits and tries again
    return false;
  }
  fileLocked_ = true;
  // Under the file lock the count and the current record are read again, so both show every other
  // station's changes.
  refreshCount();
  if (!eof_) {
    readRecord(recno_, buf_.data());
    curValid_ = false;
  }
  return true;
}

void WorkArea::unlock() {
  if (!used()) return;
  writePending();
  releaseRecordLock();
  if (fileLocked_) {
    file_->unlock(kLockBase + 1, kLockBase);
    fileLocked_ = false;
  }
}

// Appends a blank record and makes it the current one, locked, with a key in every attached index.
bool WorkArea::append() {
  if (!writable("DBAPPEND")) return false;
  writePending();
  found_ = false;
  eng_.setNetErr(false);
  // An exclusive open takes no locks at all.
  bool locking = !exclusive_;
  // A station holding the file lock skips the append lock.
  bool appendLock = locking && !fileLocked_;
  if (appendLock) {
    eng_.releaseReadLocks();  // before the wait for the append lock
    // The append lock on the byte at kLockBase is waited for, so stations append one at a time; a
    // failed wait sets NetErr.
    if (file_->waitLock(kLockBase, 1, LockKind::Exclusive) != 0) {
      eng_.setNetErr(true);
      return false;
    }
  }
  if (locking) releaseRecordLock();
  // The count is read under the append lock, so n is the last record and no other station appends
  // meanwhile.
  refreshCount();
  uint32_t n = lastRec_;
  // The new record's own lock is taken before anything is written; when it is refused, the append
  // lock is given back and NetErr set.
  if (appendLock && !file_->tryLock(kLockBase + n + 1, 1, LockKind::Exclusive)) {
    file_->unlock(kLockBase, 1);
    eng_.setNetErr(true);
    return false;
  }
  // The record and the end byte first, then the count: a crash between the
  // two leaves a longer file whose count ignores the new record.
  std::string rec = blank_;
  rec.push_back(static_cast<char>(kEofByte));
  int rc;
  while ((rc = file_->writeAt(recordOffset(n + 1), rec.data(), rec.size())) != 0) {
    if (raiseChoice(writeError(shownName_, rc)) != ErrorChoice::Retry) {
      if (appendLock) {
        file_->unlock(kLockBase + n + 1, 1);
        file_->unlock(kLockBase, 1);
      }
      return false;
    }
  }
  int y, m, d;
  ymdFromDate(eng_.today(), y, m, d);
  // Three date bytes then the four-byte count, written in one call at offset 1.
  char head[7] = {static_cast<char>(y >= 1900 ? y - 1900 : 0), static_cast<char>(m),
                  static_cast<char>(d)};
  putU32(head + 3, n + 1);
  while ((rc = file_->writeAt(1, head, sizeof head)) != 0) {
    // A count that cannot be written is reported and left: the append still counts as done, with
    // the record already in the file.
    if (raiseChoice(writeError(shownName_, rc)) != ErrorChoice::Retry) break;
  }
  // The append lock is released; the lock on record n+1 stays as the area's record lock.
  if (appendLock) {
    file_->unlock(kLockBase, 1);
    lockedRec_ = n + 1;
  }
  changed_ = true;
  lastRec_ = n + 1;
  recno_ = n + 1;
  std::memcpy(buf_.data(), blank_.data(), blank_.size());
  eof_ = bof_ = false;
  curValid_ = false;
  if (!orders_.empty()) eng_.releaseReadLocks();  // inserts wait for exclusive locks
  for (size_t i = 0; i < orders_.size(); ++i) {
    Order& o = *orders_[i];
    // Each index gets the key of the blank record, which a later change moves through
    // writePending.
    keyOf(o, buf_.data(), keyA_);
    step_.key = keyA_;
    step_.recno = recno_;
    ntx::Status st = o.idx->insert(step_);
    if (!st.ok()) raise(st.corrupt ? corruptError(o.shown) : writeError(o.shown, st.err));
    if (static_cast<int>(i) + 1 == ctrl_) {
      cur_.key = keyA_;
      cur_.recno = recno_;
      curValid_ = true;
    }
  }
  return true;
}

void WorkArea::commit() {
  if (!used()) return;
  writePending();
  int rc;
  // A read-only open is not synced; each failed sync goes to the handler and loops while Retry is
  // chosen.
  while (!readOnly_ && (rc = file_->sync()) != 0) {
    if (raiseChoice(writeError(shownName_, rc)) != ErrorChoice::Retry) break;
  }
  // The index objects keep their own descriptors; a sync through another
  // descriptor of the same file commits the same data.
  for (auto& o : orders_) {
    std::unique_ptr<File> f;
    // The index is opened read-only only to sync it; a failed open or sync is not reported.
    if (eng_.env().open(o->path, OpenMode::Read, f) == 0) f->sync();
  }
}

// ---------------------------------------------------------------------------
// Movement

void WorkArea::naturalTop() {
  bof_ = false;
  for (uint32_t r = 1;; ++r) {
    // The count is read again only on passing the last known record, so another station's appends
    // are found without reading the header at every step.
    if (r > lastRec_) refreshCount();
    if (r > lastRec_) {
      // No record passes: the phantom, with bof_ set as well.
      toPhantom();
      bof_ = true;
      return;
    }
    loadRecord(r);
    if (passes()) return;
  }
}

void WorkArea::naturalBottom() {
  bof_ = false;
  refreshCount();
  // With r unsigned, the loop ends after record 1 because r becomes 0; a count of 0 skips it
  // entirely.
  for (uint32_t r = lastRec_; r >= 1; --r) {
    loadRecord(r);
    if (passes()) return;
  }
  toPhantom();
  bof_ = true;
}

void WorkArea::naturalSkip(long n) {
  if (n > 0) {
    bof_ = false;
    for (long k = 0; k < n; ++k) {
      if (eof_) return;
      // Each step of a forward skip looks for the next passing record; running out puts the area
      // on the phantom and ends the skip.
      for (uint32_t r = recno_ + 1;; ++r) {
        if (r > lastRec_) refreshCount();
        if (r > lastRec_) {
          toPhantom();
          return;
        }
        loadRecord(r);
        if (passes()) break;
      }
    }
    return;
  }
  for (long k = 0; k < -n; ++k) {
    // Moving back from the phantom first goes to the last passing record, which uses up one step.
    if (eof_) {
      naturalBottom();
      if (eof_) return;
      continue;
    }
    bool moved = false;
    for (uint32_t r = recno_ - 1; r >= 1; --r) {
      loadRecord(r);
      if (passes()) {
        moved = true;
        break;
      }
    }
    // No passing record before the current one: the first passing record with bof_ set, so
    // skip(-1) on the first record stays there.
    if (!moved) {
      naturalTop();
      bof_ = true;
      return;
    }
  }
}

// ctrl_ 0, or a number past the attached orders, means record-number order.
WorkArea::Order* WorkArea::controlling() {
  if (ctrl_ < 1 || ctrl_ > static_cast<int>(orders_.size())) return nullptr;
  return orders_[static_cast<size_t>(ctrl_ - 1)].get();
}

// Reports the index's last status as corruption or a read error; true when there was none.
bool WorkArea::checkIndex(Order& o) {
  const ntx::Status& st = o.idx->lastStatus();
  if (st.ok()) return true;
  raise(st.corrupt ? corruptError(o.shown) : readError(o.shown, st.err));
  return false;
}

void WorkArea::loadEntry(const ntx::Entry& e) {
  // An index entry can name a record appended since the count was read; reading the count again
  // keeps that record from being taken for the phantom.
  if (e.recno > lastRec_) refreshCount();
  loadRecord(e.recno);
  cur_.key.assign(e.key);
  cur_.recno = e.recno;
  curValid_ = true;
}

// Rebuilds cur_ from the record in the buffer when it is stale, such as after goTo or a re-read,
// so stepping through the index resumes from the current record's key.
void WorkArea::ensureCurrentEntry() {
  if (curValid_) return;
  cur_.recno = recno_;
  keyOf(*controlling(), buf_.data(), cur_.key);
  curValid_ = true;
}

void WorkArea::orderedTop() {
  Order& o = *controlling();
  bof_ = false;
  bool ok = o.idx->first(step_);
  while (ok) {
    loadEntry(step_);
    if (passes()) return;
    ok = o.idx->next(cur_, step_);
  }
  // Reaching the end of the index and a failure both end the loop; checkIndex reports only the
  // failure.
  checkIndex(o);
  toPhantom();
  bof_ = true;
}

void WorkArea::orderedBottom() {
  Order& o = *controlling();
  bof_ = false;
  refreshCount();
  bool ok = o.idx->last(step_);
  while (ok) {
    loadEntry(step_);
    if (passes()) return;
    ok = o.idx->prev(cur_, step_);
  }
  checkIndex(o);
  toPhantom();
  bof_ = true;
}

void WorkArea::orderedSkip(long n) {
  Order& o = *controlling();
  if (n > 0) {
    bof_ = false;
    for (long k = 0; k < n; ++k) {
      if (eof_) return;
      ensureCurrentEntry();
      for (;;) {
        if (!o.idx->next(cur_, step_)) {
          checkIndex(o);
          toPhantom();
          return;
        }
        loadEntry(step_);
        if (passes()) break;
      }
    }
    return;
  }
  for (long k = 0; k < -n; ++k) {
    if (eof_) {
      orderedBottom();
      if (eof_) return;
      continue;
    }
    ensureCurrentEntry();
    for (;;) {
      // At the start of the index, or on a failure: a failure puts the area on the phantom, the
      // start moves to the first passing entry with bof_ set.
      if (!o.idx->prev(cur_, step_)) {
        if (!checkIndex(o)) {
          toPhantom();
          return;
        }
        orderedTop();
        bof_ = true;
        return;
      }
      loadEntry(step_);
      if (passes()) break;
    }
  }
}

void WorkArea::goTop() {
  if (!require("DBGOTOP")) return;
  writePending();
  found_ = false;
  if (controlling())
    orderedTop();
  else
    naturalTop();
}

void WorkArea::goBottom() {
  if (!require("DBGOBOTTOM")) return;
  writePending();
  found_ = false;
  if (controlling())
    orderedBottom();
  else
    naturalBottom();
}

void WorkArea::skip(long n) {
  if (!require("DBSKIP")) return;
  writePending();
  found_ = false;
  // skip(0) re-reads the current record to show other stations' changes; on the phantom it does
  // nothing.
  if (n == 0) {
    if (!eof_) {
      readRecord(recno_, buf_.data());
      curValid_ = false;
    }
    return;
  }
  if (controlling())
    orderedSkip(n);
  else
    naturalSkip(n);
}

void WorkArea::goTo(uint32_t r) {
  if (!require("DBGOTO")) return;
  writePending();
  found_ = false;
  bof_ = false;
  // goTo does not apply the filter: any record from 1 to the count is loaded as it is; 0 or a
  // number past the count gives the phantom.
  if (r > lastRec_) refreshCount();
  if (r == 0 || r > lastRec_) {
    toPhantom();
    return;
  }
  loadRecord(r);
}

bool WorkArea::seek(const Value& v) {
  if (!require("DBSEEK")) return false;
  Order* o = controlling();
  if (o == nullptr) {
    Error e = tableError("DBCMD", EG_NOORDER, 2020, "Workarea not indexed");
    e.operation = "DBSEEK";
    raise(e);
    return false;
  }
  writePending();
  found_ = false;
  bof_ = false;
  if (v.isText()) {
    const std::string& t = v.text();
    // Text is cut to the key size but not padded, so a shorter text matches as a prefix: "SMI"
    // finds "SMITH" in a 10-byte key.
    keyB_.assign(t, 0, t.size() < o->keySize ? t.size() : o->keySize);
  } else {
    // Other values become full keys through keyBytes with the order's size and decimals.
    keyBytes(v, o->keySize, o->decimals, keyB_);
  }
  bool ok = o->idx->seek(keyB_, step_);
  // Entries are tried while their key starts with the sought bytes; a match the filter rejects
  // moves on to the next entry.
  while (ok && step_.key.compare(0, keyB_.size(), keyB_) == 0) {
    loadEntry(step_);
    if (passes()) {
      found_ = true;
      return true;
    }
    ok = o->idx->next(cur_, step_);
  }
  // ok is false both at the end of the index and on a failure; checkIndex reports only the
  // failure.
  if (!ok) checkIndex(*o);
  // Not found: the phantom, with found_ false.
  toPhantom();
  return false;
}

// ---------------------------------------------------------------------------
// Orders

void WorkArea::keyOf(const Order& o, const char* rec, std::string& out) {
  if (o.field >= 0) {
    const FieldDesc& f = field(o.field);
    // A character field is copied raw, cut or padded to the key size: a 20-byte field keeps its
    // first 10 bytes for a 10-byte key, an 8-byte field gets 2 spaces.
    if (f.type == 'C') {
      size_t n = f.width < o.keySize ? f.width : o.keySize;
      out.assign(rec + f.offset, n);
      if (n < o.keySize) out.append(o.keySize - n, ' ');
      return;
    }
    keyBytes(decodeField(f, rec), o.keySize, o.decimals, out);
    return;
  }
  // Keys of indexes not built here may not call the program's routines.
  AreaContext ctx(*this, rec, o.trusted);
  keyBytes(o.key->eval(ctx), o.keySize, o.decimals, out);
}

WorkArea::AddResult WorkArea::openOrder(const std::string& shown, const std::string& path,
                                        Error& err) {
  auto o = std::make_unique<Order>();
  // The index is opened with the table's own exclusive mode.
  ntx::Status st = ntx::NtxIndex::open(eng_.env(), path, exclusive_, o->idx);
  if (!st.ok()) {
    if (!st.corrupt && sharingRefusal(st.err)) return AddResult::Sharing;
    err = st.corrupt ? corruptError(shown) : openError(shown, st.err);
    return AddResult::Failed;
  }
  Error ce;
  // The key text comes from the index file itself.
  o->key = expr::Expression::compile(o->idx->keyExpr(), &ce);
  if (!o->key) {
    err = ce;
    // A compile failure without a description of its own is reported as corruption of the index.
    if (err.description.empty()) err = corruptError(shown);
    return AddResult::Failed;
  }
  // A bare name that is not a field leaves field at -1, and the key is evaluated as an expression.
  if (!o->key->bareName().empty()) o->field = fieldIndex(o->key->bareName());
  o->shown = shown;
  o->path = path;
  o->keySize = o->idx->keySize();
  o->decimals = o->idx->keyDecimals();
  orders_.push_back(std::move(o));
  return AddResult::Ok;
}

bool WorkArea::addOrderWithRetry(const std::string& file) {
  // ".ntx" is added only when the name has no extension, and the name is resolved through the
  // environment.
  std::string shown = withExtension(file, ".ntx");
  std::string path = eng_.env().resolve(shown);
  for (;;) {
    Error err;
    switch (openOrder(shown, path, err)) {
      case AddResult::Ok:
        return true;
      // A refused open is not reported: NetErr is set for the caller to wait and try again.
      case AddResult::Sharing:
        eng_.setNetErr(true);
        eng_.releaseReadLocks();  // the caller waits and tries again
        return false;
      case AddResult::Failed:
        if (raiseChoice(err) != ErrorChoice::Retry) return false;
        break;
    }
  }
}

void WorkArea::ordListClear() {
  if (!require("ORDLISTCLEAR")) return;
  writePending();
  orders_.clear();
  ctrl_ = 0;
  curValid_ = false;
}

bool WorkArea::ordListAdd(const std::string& file) {
  if (!require("ORDLISTADD")) return false;
  writePending();
  if (!addOrderWithRetry(file)) return false;
  // Only the first order attached becomes the controlling one and moves the area to its top; later
  // ones are attached without moving.
  if (orders_.size() == 1) {
    ctrl_ = 1;
    found_ = false;
    orderedTop();
  }
  return true;
}

bool WorkArea::setOrder(int n) {
  if (!require("ORDSETFOCUS")) return false;
  // 0 selects record-number order; any number past the attached orders is refused and nothing
  // changes.
  if (n < 0 || n > static_cast<int>(orders_.size())) return false;
  ctrl_ = n;
  curValid_ = false;
  return true;
}

const std::string& WorkArea::orderKey(int n) const {
  static const std::string none;
  // An out-of-range number gives an empty string that lives as long as the program.
  if (n < 1 || n > static_cast<int>(orders_.size())) return none;
  return orders_[static_cast<size_t>(n - 1)]->idx->keyExpr();
}

const std::string& WorkArea::orderPath(int n) const {
  static const std::string none;
  if (n < 1 || n > static_cast<int>(orders_.size())) return none;
  return orders_[static_cast<size_t>(n - 1)]->path;
}

// Reads the table in large reads outside the mapping and the record buffer, so buf_ and the area's
// position stay as they were.
bool WorkArea::collectKeys(const expr::Expression& key, int bareField, uint16_t& keySize,
                           uint16_t& decimals, ntx::KeyBatch& batch, const std::string& shown) {
  refreshCount();
  const uint32_t n = lastRec_;
  const size_t recLen = hdr_.recLen;
  // At least one record a read, even when one record is longer than kChunkBytes.
  const uint32_t perChunk = static_cast<uint32_t>(kChunkBytes / recLen > 0 ? kChunkBytes / recLen : 1);
  std::string chunk;

  auto readChunk = [&](uint32_t first, uint32_t count) -> bool {
    chunk.resize(size_t(count) * recLen);
    for (;;) {
      size_t got = 0;
      int rc = file_->readAt(recordOffset(first), chunk.data(), chunk.size(), got);
      if (rc == 0) {
        if (got < chunk.size()) std::memset(chunk.data() + got, ' ', chunk.size() - got);
        return true;
      }
      if (raiseChoice(readError(shownName_, rc)) != ErrorChoice::Retry) return false;
    }
  };

  // The key's type and size come from the first record (a blank record
  // when the table is empty).
  uint32_t count = n < perChunk ? n : perChunk;
  // The first chunk is read before the loop, since the first record fixes the key's type and size.
  if (n > 0 && !readChunk(1, count)) return false;
  const char* rec0 = n > 0 ? chunk.data() : blank_.data();
  decimals = 0;
  if (bareField >= 0) {
    const FieldDesc& f = field(bareField);
    // Date keys are 8 bytes, logical keys 1, any other field its width; only numeric fields carry
    // decimals.
    keySize = f.type == 'D' ? 8 : f.type == 'L' ? 1 : f.width;
    if (f.type == 'N') decimals = f.decimals;
  } else {
    AreaContext ctx(*this, rec0);
    Value v = key.eval(ctx);
    switch (v.type()) {
      case Type::Text:
        // A text key is as long as the first record's value, capped at 0xFFFF.
        keySize = static_cast<uint16_t>(v.text().size() > 0xFFFF ? 0xFFFF : v.text().size());
        break;
      case Type::Number:
        decimals = static_cast<uint16_t>(v.num().decimals > 0 ? v.num().decimals : 0);
        // A numeric key is 10 bytes plus its decimals: 2 decimals give 12.
        keySize = static_cast<uint16_t>(10 + decimals);
        break;
      case Type::Date:
        keySize = 8;
        break;
      case Type::Logical:
        keySize = 1;
        break;
      default: {
        Error e = tableError("DBFNTX", kEgDataType, 1020, "Data type error");
        e.operation = key.text();
        raise(e);
        return false;
      }
    }
  }
  // A page must hold at least two keys: (keySize + 10) * 3 <= 1022.
  if (keySize == 0 || 1022 / (keySize + 10) < 3) {
    // Retrying would give the same key size, so only the report is offered.
    Error e = createError(shown, 0);
    e.canRetry = false;
    raise(e);
    return false;
  }

  // probe carries only the field and sizes keyOf needs for a bare-field key.
  Order probe;
  probe.field = bareField;
  probe.keySize = keySize;
  probe.decimals = decimals;
  batch.keySize = keySize;
  batch.keys.reserve(size_t(n) * keySize);
  batch.recnos.reserve(n);
  // r is 64-bit, so r + count cannot wrap when the count is near the largest record number.
  for (uint64_t r = 1; r <= n; r += count) {
    count = static_cast<uint32_t>(n - r + 1 < perChunk ? n - r + 1 : perChunk);
    // The first chunk was already read above.
    if (r > 1 && !readChunk(static_cast<uint32_t>(r), count)) return false;
    for (uint32_t j = 0; j < count; ++j) {
      const char* rec = chunk.data() + size_t(j) * recLen;
      if (bareField >= 0) {
        keyOf(probe, rec, keyA_);
      } else {
        AreaContext ctx(*this, rec);
        keyBytes(key.eval(ctx), keySize, decimals, keyA_);
      }
      // Record numbers follow the chunk: the j-th record of the chunk starting at r is r + j.
      batch.add(keyA_, static_cast<uint32_t>(r + j));
    }
  }
  return true;
}

bool WorkArea::createIndex(const std::string& file, const std::string& keyText) {
  if (!require("DBCREATEINDEX")) return false;
  writePending();
  std::string shown = withExtension(file, ".ntx");
  std::string path = eng_.env().resolve(shown);
  Error ce;
  std::unique_ptr<expr::Expression> key = expr::Expression::compile(keyText, &ce);
  if (!key) {
    raise(ce);
    return false;
  }
  int bare = key->bareName().empty() ? -1 : fieldIndex(key->bareName());
  // The area's own index files are closed first, so that the one being
  // replaced is not held open here.
  orders_.clear();
  ctrl_ = 0;
  curValid_ = false;
  eng_.releaseReadLocks();  // the build may wait for locks on the file it replaces
  for (;;) {
    ntx::KeyBatch batch;
    uint16_t keySize = 0, decimals = 0;
    // A retry after a failed build collects the keys again from the table as it is then.
    if (!collectKeys(*key, bare, keySize, decimals, batch, shown)) return false;
    ntx::Status st =
        ntx::NtxIndex::build(eng_.env(), path, keyText, decimals, false, std::move(batch));
    if (st.ok()) break;
    if (raiseChoice(createError(shown, st.err)) != ErrorChoice::Retry) return false;
  }
  // The new file is attached through the order list; the name shown to the user and trust in the
  // key are set after, since the key text came from this program.
  if (!addOrderWithRetry(path)) return false;
  orders_.back()->shown = shown;
  orders_.back()->trusted = true;
  // The new index becomes the only and controlling order, and the area moves to its top.
  ctrl_ = 1;
  found_ = false;
  orderedTop();
  return true;
}

// ---------------------------------------------------------------------------
// Filter

bool WorkArea::setFilter(const std::string& text) {
  if (!require("DBSETFILTER")) return false;
  Error ce;
  // The new filter is only compiled; the current record is not checked against it until the next
  // move.
  std::unique_ptr<expr::Expression> f = expr::Expression::compile(text, &ce);
  if (!f) {
    raise(ce);
    return false;
  }
  filter_ = std::move(f);
  return true;
}

void WorkArea::clearFilter() { filter_.reset(); }

const std::string& WorkArea::filterText() const {
  static const std::string none;
  return filter_ ? filter_->text() : none;
}

// ---------------------------------------------------------------------------
// Engine

TableEngine::TableEngine(Env& env, ErrorHandler& errors) : env_(env), errors_(errors) {
  // Slots start empty; areaAt creates an area on its first use.
  areas_.resize(kMaxAreas);
}

TableEngine::~TableEngine() {
  for (auto& a : areas_) {
    if (!a || !a->used()) continue;
    // A handler may throw out of close(); the error is swallowed so the remaining areas are still
    // closed.
    try {
      a->close();
    } catch (...) {
      // A handler that ends the program cannot do so from here; the
      // remaining areas are still closed.
    }
  }
}

Date TableEngine::today() const {
  const WallTime t = env_.clock().wallTime();
  return dateFromYmd(t.year, t.month, t.day);
}

WorkArea& TableEngine::areaAt(int n) {
  // Out-of-range numbers are clamped to 1..kMaxAreas, so 0 gives area 1.
  if (n < 1) n = 1;
  if (n > kMaxAreas) n = kMaxAreas;
  auto& slot = areas_[static_cast<size_t>(n - 1)];
  if (!slot) slot = std::make_unique<WorkArea>(*this, n);
  return *slot;
}

bool TableEngine::select(int n) {
  // 0 selects the lowest-numbered area not in use; false when every area is in use.
  if (n == 0) {
    for (int i = 1; i <= kMaxAreas; ++i) {
      if (!areaAt(i).used()) {
        current_ = i;
        return true;
      }
    }
    return false;
  }
  // Any other number outside 1..kMaxAreas is refused and the current area stays.
  if (n < 1 || n > kMaxAreas) return false;
  current_ = n;
  return true;
}

WorkArea* TableEngine::findAlias(std::string_view alias) {
  // Compared with sameName, so alias case does not matter.
  for (auto& a : areas_)
    if (a && a->used() && sameName(a->alias(), alias)) return a.get();
  return nullptr;
}

bool TableEngine::selectAlias(std::string_view alias) {
  for (;;) {
    if (WorkArea* a = findAlias(alias)) {
      current_ = a->number();
      return true;
    }
    // Retry looks the alias up again, in case the handler opened it meanwhile.
    Error e = tableError("BASE", EG_NOALIAS, 1002, "Alias does not exist");
    e.operation = std::string(alias);
    e.canRetry = true;
    if (errors_.raise(e) != ErrorChoice::Retry) return false;
  }
}

bool TableEngine::use(const std::string& file, std::optional<std::string> alias,
                      std::optional<bool> exclusive, bool readOnly) {
  WorkArea& a = area();
  // The current area is closed first, even if the new open then fails.
  a.close();
  netErr_ = false;
  std::string shown = withExtension(file, ".dbf");
  // Without an alias the file's base name is used, in upper case.
  std::string al = upper(alias ? *alias : baseName(file));
  WorkArea* other = findAlias(al);
  // An alias held by another area is reported and nothing is opened.
  if (other != nullptr && other != &a) {
    Error e = tableError("DBCMD", EG_DUPALIAS, 2015, "Alias already in use");
    e.operation = al;
    e.canDefault = true;
    errors_.raise(e);
    return false;
  }
  // Without an explicit choice the engine's default sharing mode is used.
  bool ex = exclusive.value_or(exclusiveDefault());
  for (;;) {
    Error err;
    switch (a.open(shown, env_.resolve(shown), al, ex, readOnly, err)) {
      case WorkArea::OpenResult::Ok:
        return true;
      case WorkArea::OpenResult::Sharing:
        netErr_ = true;
        releaseReadLocks();  // the caller waits and tries again
        return false;
      case WorkArea::OpenResult::Failed:
        // A failed open loops while the handler chooses Retry; any other choice clears NetErr and
        // gives up.
        if (errors_.raise(err) != ErrorChoice::Retry) {
          netErr_ = false;
          return false;
        }
        break;
    }
  }
}

void TableEngine::closeArea() {
  // Read locks go first, before the area's indexes are closed.
  releaseReadLocks();
  area().close();
}

void TableEngine::closeAll() {
  releaseReadLocks();
  for (auto& a : areas_)
    if (a && a->used()) a->close();
  current_ = 1;
}

// Every index of every used area gives back its read lock; called before any wait for a lock, so
// no station waits on a lock this program holds while waiting itself.
void TableEngine::releaseReadLocks() {
  for (auto& a : areas_) {
    if (!a || !a->used()) continue;
    for (auto& o : a->orders_) o->idx->releaseReadLock();
  }
}

// Commits each used area, writing its pending change and syncing its table and indexes.
void TableEngine::flushAll() {
  for (auto& a : areas_)
    if (a && a->used()) a->commit();
}

}  // namespace pos::table
