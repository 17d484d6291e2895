// A work area: opening and closing a table, its fields, pending changes,
// record and file locks, appends and commits.
#include <cstring>

#include "platform/table/orders.h"
#include "platform/table/table.h"
#include "platform/table/table_errors.h"

namespace pos::table {

namespace {

// The generic code of the error that writable raises when the area's table was opened read-only.
constexpr int kEgReadOnly = 39;  // generic code of a write to a read-only table

// Returns the index just past the last slash or backslash, or 0 if there is none, so that substr
// from it is the last path component: "a/b\c.dbf" gives 4.
size_t lastSeparator(std::string_view name) {
  size_t p = name.find_last_of("/\\");
  return p == std::string_view::npos ? 0 : p + 1;
}

}  // namespace

// Only a dot in the last component counts: "dir.x/T" with ".dbf" becomes "dir.x/T.dbf", while
// "T.old" is returned unchanged.
std::string withExtension(std::string_view name, std::string_view ext) {
  std::string_view last = name.substr(lastSeparator(name));
  std::string out(name);
  if (last.find('.') == std::string_view::npos) out += ext;
  return out;
}

// The last component up to its first dot: "a/T.dbf" and "a/T.x.y" both give "T".
std::string baseName(std::string_view name) {
  std::string_view last = name.substr(lastSeparator(name));
  size_t dot = last.find('.');
  return std::string(dot == std::string_view::npos ? last : last.substr(0, dot));
}

WorkArea::WorkArea(TableEngine& engine, int number)
    : eng_(engine), number_(number), rec_(engine.errors()) {}

WorkArea::~WorkArea() = default;

void WorkArea::raise(Error e) { eng_.errors().raise(e); }

ErrorChoice WorkArea::raiseChoice(const Error& e) { return eng_.errors().raise(e); }

// Raises the not-in-use error tagged with the operation and returns false, so each entry point can
// return after one test.
bool WorkArea::require(const char* operation) {
  if (used()) return true;
  Error e = tableError("DBCMD", EG_NOTABLE, 2001, "Workarea not in use");
  e.operation = operation;
  raise(e);
  return false;
}

// Checks use first, so an unused area raises only the not-in-use error and never the read-only one
// as well.
bool WorkArea::writable(const char* operation) {
  if (!require(operation)) return false;
  if (!readOnly()) return true;
  Error e = tableError("DBFNTX", kEgReadOnly, 1025, "Write not allowed");
  e.filename = rec_.shownName();
  raise(e);
  return false;
}

// Field numbers are 0-based. The -1 that fieldIndex returns for an unknown name is rejected here
// with an argument error.
bool WorkArea::fieldNumberOk(int i, const char* operation) {
  if (i >= 0 && i < fieldCount()) return true;
  raise(argumentError(operation));
  return false;
}

// ---------------------------------------------------------------------------
// Opening and closing

OpenResult WorkArea::open(const std::string& shownName, const std::string& path,
                          const std::string& alias, bool exclusive, bool readOnly, Error& err) {
  // The area's own state is reset only after the record file opens; on failure the result is
  // handed back and these fields are left untouched.
  const OpenResult r = rec_.open(eng_.env(), path, shownName, exclusive, readOnly, err);
  if (r != OpenResult::Ok) return r;
  path_ = path;
  alias_ = upper(alias);
  // A record of spaces: its flag byte ' ' marks it not deleted. append copies it into buf_ for
  // each new record.
  blank_.assign(rec_.header().recLen, ' ');
  buf_ = blank_;
  orig_ = blank_;
  dirty_ = changed_ = false;
  lockedRec_ = 0;
  fileLocked_ = false;
  found_ = false;
  moveTop();
  return OpenResult::Ok;
}

void WorkArea::close() {
  if (!used()) return;
  // Pending changes are written before the date stamp. The stamp is applied only when this open
  // changed something and is writable. The record file is closed after the other work of this
  // open.
  writePending();
  if (changed_ && !readOnly()) rec_.stampDate(eng_.today());
  orders_.clear();
  ctrl_ = 0;
  curValid_ = false;
  filter_.reset();
  rec_.close();  // releases every lock of this open
  alias_.clear();
  path_.clear();
  recno_ = 0;
  eof_ = bof_ = true;
  found_ = dirty_ = changed_ = false;
  lockedRec_ = 0;
  fileLocked_ = false;
  buf_.clear();
  blank_.clear();
}

uint32_t WorkArea::lastRec() {
  if (!used()) return 0;
  // The count is re-read so that records other stations appended are included.
  rec_.refreshCount();
  return rec_.lastRec();
}

// ---------------------------------------------------------------------------
// Fields

int WorkArea::fieldIndex(std::string_view name) const {
  const auto& fields = rec_.header().fields;
  for (size_t i = 0; i < fields.size(); ++i)
    if (sameName(fields[i].name, name)) return static_cast<int>(i);
  return -1;
}

Value WorkArea::get(int i) {
  if (!require("FIELDGET")) return Value();
  if (!fieldNumberOk(i, "FIELDGET")) return Value();
  return decodeField(field(i), buf_.data());
}

void WorkArea::put(int i, const Value& v) {
  if (!writable("FIELDPUT")) return;
  if (!fieldNumberOk(i, "FIELDPUT")) return;
  // Past the last record the buffer is the blank phantom record.
  if (eof_) return;  // the phantom record takes no values
  // The first change saves the record as it was read. writePending restores it if the write fails
  // and passes its old keys to the orders.
  if (!dirty_) orig_.assign(buf_);
  if (encodeField(field(i), v, buf_.data())) {
    dirty_ = true;
    return;
  }
  raise(dataTypeError(field(i).name));
}

Value WorkArea::get(std::string_view name) {
  if (!require("FIELDGET")) return Value();
  // An unknown name gives -1, which get(int) rejects with an argument error.
  int i = fieldIndex(name);
  return get(i);
}

void WorkArea::put(std::string_view name, const Value& v) {
  if (!require("FIELDPUT")) return;
  put(fieldIndex(name), v);
}

// A view into buf_ that raises no error: it is empty for an unused area or a bad index, and stays
// valid only until the buffer changes.
std::string_view WorkArea::raw(int i) const {
  if (!used() || i < 0 || i >= fieldCount()) return {};
  const FieldDesc& f = field(i);
  return std::string_view(buf_.data() + f.offset, f.width);
}

void WorkArea::putRaw(int i, std::string_view bytes) {
  if (!writable("FIELDPUT")) return;
  if (!fieldNumberOk(i, "FIELDPUT")) return;
  if (eof_) return;
  markDirty();
  const FieldDesc& f = field(i);
  // The value is cut to the width and padded with spaces: "AB" into a 6-byte field becomes "AB
  // ".
  size_t n = bytes.size() < f.width ? bytes.size() : f.width;
  std::memcpy(buf_.data() + f.offset, bytes.data(), n);
  std::memset(buf_.data() + f.offset + n, ' ', f.width - n);
}

// ---------------------------------------------------------------------------
// Pending changes

void WorkArea::markDirty() {
  if (!dirty_) {
    orig_.assign(buf_);
    dirty_ = true;
  }
}

void WorkArea::writePending() {
  if (!dirty_ || !used()) return;
  // dirty_ is cleared first, so a failed write is not tried again. The change is then dropped, and
  // the orders are left as they were.
  dirty_ = false;
  if (!rec_.write(recno_, buf_.data())) {
    buf_.assign(orig_);  // the change is dropped
    return;
  }
  changed_ = true;
  // Old keys come from orig_, so the orders can move the entry from its old key to its new one.
  updateOrders(orig_.data());
}

// ---------------------------------------------------------------------------
// Records and locks

void WorkArea::deleteRecord() {
  if (!writable("DBDELETE") || eof_) return;
  markDirty();
  // Only the flag byte changes; it reaches the file with the next writePending.
  buf_[0] = '*';
}

void WorkArea::recall() {
  if (!writable("DBRECALL") || eof_) return;
  markDirty();
  buf_[0] = ' ';
}

void WorkArea::releaseRecordLock() {
  if (lockedRec_ != 0) {
    rec_.file().unlock(kLockBase + lockedRec_, 1);
    lockedRec_ = 0;
  }
}

bool WorkArea::rlock() {
  if (!require("DBRLOCK")) return false;
  // Pending changes are written before the lock changes.
  writePending();
  const bool onEntry = curValid_;
  // An exclusive open or a file lock already covers every record, so no record lock is taken.
  if (exclusive() || fileLocked_) return lockedRecordStands(onEntry);
  // The same record again keeps its lock and only reloads the record, so other stations' changes
  // are seen. Any other record first gives up the area's single record lock.
  if (lockedRec_ == recno_ && lockedRec_ != 0) {
    reloadRecord();
  } else {
    releaseRecordLock();
    // A read-only open takes a shared lock on the record's byte, kLockBase + recno_.
    LockKind kind = readOnly() ? LockKind::Shared : LockKind::Exclusive;
    if (!rec_.file().tryLock(kLockBase + recno_, 1, kind)) {
      eng_.releaseReadLocks();  // the caller waits and tries again
      return false;
    }
    lockedRec_ = recno_;
    reloadRecord();
  }
  // A record that its index does not list where its key says is no record
  // to change: the lock is not kept, so nothing is written to it.
  if (lockedRecordStands(onEntry)) return true;
  releaseRecordLock();
  return false;
}

bool WorkArea::flock() {
  if (!require("DBFLOCK")) return false;
  writePending();
  releaseRecordLock();
  if (exclusive() || fileLocked_) return true;
  LockKind kind = readOnly() ? LockKind::Shared : LockKind::Exclusive;
  // Bytes kLockBase+1 through 2*kLockBase cover every record's lock byte, so a file lock conflicts
  // with any other station's record lock.
  if (!rec_.file().tryLock(kLockBase + 1, kLockBase, kind)) {
    eng_.releaseReadLocks();  // the caller waits and tries again
    return false;
  }
  fileLocked_ = true;
  // Once the file is locked, the count and the current record are read again, since others may
  // have changed them before the lock.
  rec_.refreshCount();
  reloadRecord();
  return true;
}

void WorkArea::unlock() {
  if (!used()) return;
  writePending();
  releaseRecordLock();
  if (fileLocked_) {
    rec_.file().unlock(kLockBase + 1, kLockBase);
    fileLocked_ = false;
  }
}

bool WorkArea::append() {
  if (!writable("DBAPPEND")) return false;
  writePending();
  found_ = false;
  eng_.setNetErr(false);
  bool locking = !exclusive();
  // A file lock already excludes other appenders, so only an unlocked shared open takes the append
  // lock.
  bool appendLock = locking && !fileLocked_;
  File& f = rec_.file();
  if (appendLock) {
    eng_.releaseReadLocks();  // before the wait for the append lock
    // The append lock is the single byte at kLockBase and makes appenders queue. Read locks are
    // released before the wait.
    if (f.waitLock(kLockBase, 1, LockKind::Exclusive) != 0) {
      eng_.setNetErr(true);
      return false;
    }
  }
  if (locking) releaseRecordLock();
  rec_.refreshCount();
  uint32_t n = rec_.lastRec();
  // The new record's lock is taken while the append lock is still held. With 4 records, byte
  // kLockBase+5 is locked and record 5 stays locked as lockedRec_ once the append lock is
  // released.
  if (appendLock && !f.tryLock(kLockBase + n + 1, 1, LockKind::Exclusive)) {
    f.unlock(kLockBase, 1);
    eng_.setNetErr(true);
    return false;
  }
  // If appendBlank fails, both locks this call took are released.
  if (!rec_.appendBlank(n, eng_.today())) {
    if (appendLock) {
      f.unlock(kLockBase + n + 1, 1);
      f.unlock(kLockBase, 1);
    }
    return false;
  }
  if (appendLock) {
    f.unlock(kLockBase, 1);
    lockedRec_ = n + 1;
  }
  changed_ = true;
  recno_ = n + 1;
  std::memcpy(buf_.data(), blank_.data(), blank_.size());
  eof_ = bof_ = false;
  curValid_ = false;
  // nullptr: a new record has no old keys to remove from the orders.
  updateOrders(nullptr);
  return true;
}

void WorkArea::commit() {
  if (!used()) return;
  writePending();
  // The table is synced before its indexes.
  rec_.sync();
  // An index that cannot be made durable is a write error, as the table's
  // own sync is: Retry syncs it again.
  for (auto& o : orders_) {
    int rc;
    // A read-only open syncs no index. Any answer but Retry leaves that index and goes on to the
    // next.
    while (!readOnly() && (rc = o->idx->sync()) != 0) {
      if (raiseChoice(withoutDefault(writeError(o->shown, rc))) != ErrorChoice::Retry) break;
    }
  }
}

void WorkArea::prepareRewrite() {
  // Only a writable open prepares; read-only and unused areas do nothing.
  if (used() && !readOnly()) rec_.prepareWrites();
}

// ---------------------------------------------------------------------------
// Filter

bool WorkArea::setFilter(const std::string& text) {
  if (!require("DBSETFILTER")) return false;
  Error ce;
  std::unique_ptr<expr::Expression> f = expr::Expression::compile(text, &ce);
  // A text that does not compile raises the compiler's error and keeps the current filter.
  if (!f) {
    raise(ce);
    return false;
  }
  filter_ = std::move(f);
  return true;
}

void WorkArea::clearFilter() { filter_.reset(); }

const std::string& WorkArea::filterText() const {
  // A static empty string, so the returned reference stays valid when there is no filter.
  static const std::string none;
  return filter_ ? filter_->text() : none;
}

}  // namespace pos::table
