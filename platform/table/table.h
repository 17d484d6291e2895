// The table engine: dBASE III tables with NTX indexes in numbered work areas,
// shared between stations (and between work areas of one program) through
// byte-range locks.
//
// One TableEngine per program holds work areas 1..250; exactly one is
// current. All failures go to the ErrorHandler given to the engine, with the
// texts and codes below; where an error allows Retry the operation is tried
// again, where it allows Default the operation is abandoned as described.
//
//   "Open error"            DBFNTX/1001  file + OS code   Retry, Default
//   "Create error"          DBFNTX/1004  file (+ OS code) Retry, Default
//   "Read error"            DBFNTX/1010  file + OS code   Retry, Default *
//   "Write error"           DBFNTX/1011  file + OS code   Retry, Default *
//   "Corruption detected"   DBFNTX/1012  file             Retry, Default *
//   "Data type error"       DBFNTX/1020  field name       -
//   "Write not allowed"     DBFNTX/1025  file (read-only) -
//   "Alias does not exist"  BASE/1002    the alias        Retry
//   "Workarea not in use"   DBCMD/2001   the operation    -
//   "Alias already in use"  DBCMD/2015   the alias        Default
//   "Workarea not indexed"  DBCMD/2020   the operation    -
//   "Argument error"        DBCMD/2021   the operation    -
// * Default only when opening a table or an index, or building an index.
// Met while moving through a table, seeking, locking a record, reading or
// writing a record, keeping an index up to date or committing, these offer
// Retry alone: no default value lets a walk go on soundly (it would skip
// entries or act on the wrong record), nor a change be dropped while its
// caller goes on as if it were made.
// When a handler returns from an error that allows neither choice, the
// operation does nothing.
//
// Damage that the engine stops at (a crash between a record and its index,
// a bad copy): a record number from an index outside 1..count; a step in
// index order that does not move on in (key, record number), or an index
// page whose keys lie outside its parent's; and, under a record lock, a
// record that its controlling index does not list at its key and number,
// or an entry the area came by that names a record of another key. A
// station that changes a key holds the record's lock while it changes the
// index, so under the lock these mean a stale index.
//
// Sharing (all locks are open-file-description locks, so two work areas of
// one program behave like two stations):
//  - every open of a table or index takes a lock on byte 2,147,483,647:
//    shared for a shared open, exclusive for an exclusive one; a refused
//    lock (or an open refused as access denied) is a sharing violation: the
//    network-error flag is set and nothing is reported. A read-only open
//    always takes the shared form (the system grants exclusive byte locks
//    only to files open for writing), so it is refused while another station
//    holds the table exclusively but does not itself exclude anyone;
//  - record lock: byte 1,000,000,000 + recno; file lock: the 1,000,000,000
//    bytes from 1,000,000,001; both tried once. Append lock: byte
//    1,000,000,000, waited for. A table open exclusive takes no locks.
//
// Pending changes: put(), putRaw(), deleteRecord() and recall() change the
// area's record buffer only. The record reaches the file (one write, and the
// orders whose key changed are updated) when the area locks a record again,
// moves, releases its locks, commits, flushes or closes.
//
// Crash safety: an append writes the record and the end byte first, then the
// header's count and date; a changed record is one write. A process killed at
// any instant leaves a table that opens with every completed write in place.
//
// Records are read and written through a shared mapping of the table file
// where that is safe (record_file.h says when and how).
//
// Source files by concern: record_file (the table file: header, count,
// records, mapping), cursor (top, bottom, skip and seek over any
// RecordOrder: record order or an index), orders (the order list, index
// updates), index_build (index builds), work_area (open and close, fields,
// locks, appends), area_context (the names key and filter expressions
// see), table_errors (the errors above), engine (the work areas),
// table_check (the technician's check and index rebuild, table_check.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/env/env.h"
#include "platform/expr/expr.h"
#include "platform/ntx/ntx.h"
#include "platform/core/error.h"
#include "platform/core/settings.h"
#include "platform/core/value.h"
#include "platform/table/dbf_format.h"
#include "platform/table/record_file.h"

namespace pos::table {

class TableEngine;
class RecordOrder;

constexpr uint64_t kShareLockOffset = 2147483647ULL;
constexpr uint64_t kLockBase = 1000000000ULL;
constexpr int kMaxAreas = 250;

// Appends `ext` (".dbf", ".ntx") to a name whose last component has none.
std::string withExtension(std::string_view name, std::string_view ext);
// The last component of a name without folder and extension ("MASTPOS").
std::string baseName(std::string_view name);

class WorkArea {
 public:
  WorkArea(TableEngine& engine, int number);
  ~WorkArea();
  WorkArea(const WorkArea&) = delete;
  WorkArea& operator=(const WorkArea&) = delete;

  int number() const { return number_; }
  bool used() const { return rec_.isOpen(); }
  const std::string& alias() const { return alias_; }  // upper case, "" when unused
  const std::string& path() const { return path_; }    // the table file opened
  bool exclusive() const { return rec_.exclusive(); }
  bool readOnly() const { return rec_.readOnly(); }
  // The header's date of last update as read at the open (empty date when
  // the bytes hold no valid date).
  Date lastUpdate() const {
    const DbfHeader& h = rec_.header();
    return used() ? dateFromYmd(h.year, h.month, h.day) : Date{};
  }

  // Movement. In the controlling order when there is one, else in record
  // order; records for which the filter is false are passed over (goTo()
  // excepted). Moving writes the pending change first and clears found().
  void goTop();
  void goBottom();
  // Moves n records on (back when n < 0) and returns how many it moved:
  // n itself, or fewer (in absolute value) when the order ran out first.
  // A step past the last record lands on the end and is not counted; a
  // step back from the end lands on the last record and is; a step back
  // before the first record leaves the area on the first one with bof()
  // set, not counted. skip(0) reads the record again and returns 0.
  long skip(long n = 1);
  void goTo(uint32_t recno);  // out of range: the end (phantom record)
  // Searches the controlling order: a text is cut to the key size and
  // compared over its own length (trailing blanks count), any other value
  // is turned into a whole key. Finds the first entry in index order that
  // begins with it; a failed seek leaves the area at its end.
  bool seek(const Value& v);

  // Position. At the end, recno() is lastRec() + 1 and the fields read as
  // blanks. An unused area answers eof/bof true and zeros.
  bool eof() const { return eof_; }
  bool bof() const { return bof_; }
  bool found() const { return found_; }
  uint32_t recno() const { return recno_; }
  uint32_t lastRec();  // re-reads the header count of a shared table
  bool deleted() const { return used() && buf_[0] == '*'; }

  // Fields, numbered from 0.
  int fieldCount() const { return static_cast<int>(rec_.header().fields.size()); }
  int fieldIndex(std::string_view name) const;  // -1 when none
  const FieldDesc& field(int i) const { return rec_.header().fields[static_cast<size_t>(i)]; }
  const std::string& fieldName(int i) const { return field(i).name; }
  char fieldType(int i) const { return field(i).type; }
  int fieldWidth(int i) const { return field(i).width; }
  int fieldDecimals(int i) const { return field(i).decimals; }
  Value get(int i);
  void put(int i, const Value& v);
  // Hot-loop access: the field's bytes in the record buffer (valid until
  // the area moves or re-reads), and a write of bytes into a field, cut or
  // blank-padded to its width, whatever its type.
  std::string_view raw(int i) const;
  void putRaw(int i, std::string_view bytes);
  // Reads and writes fields by name; an unknown name is an argument error.
  Value get(std::string_view name);
  void put(std::string_view name, const Value& v);

  // Records and locks.
  bool append();  // false (and the network-error flag) when no lock
  void deleteRecord();
  void recall();
  bool rlock();
  bool flock();
  void unlock();
  void commit();  // pending change written, table and indexes synced
  // A hint before a pass that changes most records of the table (a batch
  // job that rewrites a field of every item): where the records lie in a
  // writable mapping, all of its pages are made writable at once instead of
  // one fault at the first change in each page. Changes no byte and takes
  // no lock; every page of the records counts as changed and is written
  // back (the pass changes them anyway).
  void prepareRewrite();
  uint32_t lockedRecord() const { return lockedRec_; }  // 0 when none
  bool fileLocked() const { return fileLocked_; }

  // Orders (index files). Names without extension get ".ntx". The key
  // expression stored in an index file is evaluated with the area's fields,
  // the program's variables and the built-in functions, but never calls the
  // program's routines: index files lie in a shared folder that anyone can
  // write. (Keys built by createIndex() in this program may.)
  void ordListClear();
  bool ordListAdd(const std::string& file);
  bool setOrder(int n);  // 0: record order; out of range: unchanged, false
  int order() const { return ctrl_; }
  int orderCount() const { return static_cast<int>(orders_.size()); }
  const std::string& orderKey(int n) const;   // key expression text of order n
  const std::string& orderPath(int n) const;  // file of order n
  // The key of the current record in order n as that order's index holds
  // it: the key expression on the record's fields, cut or padded to the
  // key size. False when there is no order n (`out` empty) or when working
  // the key out raised an error.
  bool keyInOrder(int n, std::string& out);
  // Builds an index file of `keyText` over every record (deleted ones
  // included), replacing a file of that name, and makes it the only and
  // controlling order, at its first record.
  bool createIndex(const std::string& file, const std::string& keyText);

  // Filter: an expression that must be true for a record to be visited.
  bool setFilter(const std::string& text);
  void clearFilter();
  const std::string& filterText() const;

 private:
  friend class TableEngine;
  friend class AreaContext;
  struct Order;
  class NaturalOrder;
  class IndexOrder;
  OpenResult open(const std::string& shownName, const std::string& path, const std::string& alias,
                  bool exclusive, bool readOnly, Error& err);
  void close();
  bool require(const char* operation);
  bool writable(const char* operation);
  bool fieldNumberOk(int i, const char* operation);

  // The record buffer.
  void loadRecord(uint32_t r);
  void reloadRecord();
  void toPhantom();
  void writePending();
  void markDirty();
  void releaseRecordLock();
  bool passes();

  // Movement (cursor.cpp): the rules once, over record order or the
  // controlling order.
  template <class F>
  decltype(auto) inOrder(F&& f);
  void moveTop();
  void moveBottom();
  long moveSkip(long n);
  void top(RecordOrder& order);
  void bottom(RecordOrder& order);
  long skipIn(RecordOrder& order, long n);

  // Orders (orders.cpp).
  OpenResult openOrder(const std::string& shownName, const std::string& path, Error& err);
  bool addOrderWithRetry(const std::string& file);
  // The key of `rec` in order `o`; false when working it out raised an
  // error (the key is then what the answer to it gave).
  bool keyOf(const Order& o, const char* rec, std::string& out);
  // The same as a view: into the record itself where the key is a text
  // field at least as wide as the key, else into keyA_.
  bool keyView(const Order& o, const char* rec, std::string_view& out);
  Order* controlling();
  // The index's last error, reported without Default (see withoutDefault);
  // true when the caller is to try again.
  bool indexErrorRetry(const Order& o);
  void ensureCurrentEntry();
  // Lands on the record of an index entry. A record number outside
  // 1..count (the count read again when the entry lies past it) is not
  // loaded: it is reported as corruption of that index, and the answer
  // says whether to try the step again.
  enum class Landed { Record, Retry, Refused };
  Landed loadEntry(const Order& o, const ntx::Entry& e);
  // Under the record lock, the record as read again must stand in the
  // controlling index at its key and number, and the entry the area stood
  // on (`onEntry`: cur_ held it before the record was read again) must be
  // the record's. False after a report.
  bool lockedRecordStands(bool onEntry);
  void updateOrders(const char* before);
  // Index builds (index_build.cpp).
  bool collectKeys(const expr::Expression& key, int bareField, uint16_t& keySize,
                   uint16_t& decimals, ntx::KeyBatch& batch, const std::string& shown);

  void raise(Error e);
  ErrorChoice raiseChoice(const Error& e);

  TableEngine& eng_;
  int number_;
  std::string alias_;
  std::string path_;
  RecordFile rec_;

  uint32_t recno_ = 0;
  bool eof_ = true, bof_ = true, found_ = false;
  std::string buf_;    // current record
  std::string orig_;   // the record as read, while a change is pending
  std::string blank_;  // a blank record
  bool dirty_ = false;
  bool changed_ = false;  // something written since the open

  uint32_t lockedRec_ = 0;
  bool fileLocked_ = false;

  std::vector<std::unique_ptr<Order>> orders_;
  int ctrl_ = 0;
  ntx::Entry cur_;  // position in the controlling order
  bool curValid_ = false;
  ntx::Entry step_;  // scratch for navigation
  std::string keyA_, keyB_;

  std::unique_ptr<expr::Expression> filter_;
};

class TableEngine {
 public:
  TableEngine(Env& env, ErrorHandler& errors);
  ~TableEngine();  // closes every area
  TableEngine(const TableEngine&) = delete;
  TableEngine& operator=(const TableEngine&) = delete;

  Env& env() { return env_; }
  ErrorHandler& errors() { return errors_; }

  // Where key and filter expressions find names that are not fields of the
  // area (variables, routines); may be null: then only fields resolve.
  void setOuterContext(expr::Context* ctx) { outer_ = ctx; }
  expr::Context* outerContext() const { return outer_; }

  // The date written into a changed table's header: today's date on the
  // environment's clock.
  Date today() const;

  // Work areas. select(0) selects the lowest unused area; a number outside
  // 1..250 is refused (false). selectAlias() matches without regard to case
  // and reports "Alias does not exist" (Retry looks again).
  bool select(int n);
  bool selectAlias(std::string_view alias);
  int current() const { return current_; }
  WorkArea& area() { return areaAt(current_); }
  WorkArea& areaAt(int n);  // n in 1..250
  WorkArea* findAlias(std::string_view alias);

  // Opens a table in the current area, closing what the area held. A name
  // without extension gets ".dbf" and is found without regard to case.
  // Alias: the file's base name unless given. Exclusive: the default
  // setting unless given. Clears the network-error flag; sets it when the
  // open is refused as in use. True when the table is open.
  bool use(const std::string& file, std::optional<std::string> alias = std::nullopt,
           std::optional<bool> exclusive = std::nullopt, bool readOnly = false);
  void closeArea();
  void closeAll();  // area 1 current afterwards
  void flushAll();  // every pending change written, files synced

  // Gives back the shared read lock that each order of each area may keep
  // between reads (ntx::NtxIndex::releaseReadLock). The engine calls it
  // itself before it waits for a lock or gives up a lock attempt that the
  // caller will retry; a program calls it before any wait of its own (a key,
  // a pause), so that no station waits for a lock kept by one that waits.
  void releaseReadLocks();

  bool netErr() const { return netErr_; }
  void setNetErr(bool v) { netErr_ = v; }
  // The exclusive-by-default setting, kept in the settings the engine was
  // given (see platform/core/settings.h); its own until then.
  bool exclusiveDefault() const { return settings_->exclusive; }
  void setExclusiveDefault(bool v) { settings_->exclusive = v; }
  // From now on the engine reads and writes `s` (which must outlive it, or
  // be replaced first); nullptr goes back to the engine's own settings.
  void useSettings(Settings* s) { settings_ = s != nullptr ? s : &ownSettings_; }

 private:
  Env& env_;
  ErrorHandler& errors_;
  expr::Context* outer_ = nullptr;
  std::vector<std::unique_ptr<WorkArea>> areas_;
  int current_ = 1;
  bool netErr_ = false;
  Settings ownSettings_;
  Settings* settings_ = &ownSettings_;
};

}  // namespace pos::table
