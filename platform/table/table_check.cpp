/*
 * Checks a shop's table file and its indexes after a crash and rebuilds one plain index from its
 * own header. checkTable() reads the table through the caller's Env, opened shared, and marks it
 * sound only once its header parses and every record flag has been read. Only a sound table is
 * then opened in the engine, through a ReadOnlyEnv that refuses every change and reads a lock
 * marker as released. Each index is opened shared, its header and pages are checked, its entries
 * are compared with keys the engine evaluates, and any leftover build files beside it are probed.
 * KeptErrors collects the engine's errors, so a step compares the error count before and after a
 * call to learn whether that call failed. Fault caps the lines written for each kind of fault.
 */
#include "platform/table/table_check.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/ntx/ntx.h"
#include "platform/table/table.h"

namespace pos::table {

// Maps the codes a technician meets most to short phrases, with EACCES and EPERM sharing one; any
// other code, such as ENOSPC, gives the system's own text.
std::string openFailure(int osCode) {
  switch (osCode) {
    case ENOENT:
      return "not found";
    case EACCES:
    case EPERM:
      return "no permission";
    case EISDIR:
      return "a folder, not a file";
    default:
      return std::strerror(osCode);
  }
}

namespace {

using Kind = Finding::Kind;

// A file open for reading whose first byte reads as the released marker
// when it holds a lock marker.
class ReleasedMarkerFile : public FileWrapper {
 public:
  using FileWrapper::FileWrapper;
  // Only a successful read that starts at offset 0 and returns at least one byte is changed. A
  // read from offset 1 sees the real bytes, and only the caller's buffer is altered, never the
  // file.
  int readAt(uint64_t off, void* buf, size_t n, size_t& got) override {
    const int rc = FileWrapper::readAt(off, buf, n, got);
    auto* bytes = static_cast<unsigned char*>(buf);
    if (rc == 0 && off == 0 && got > 0 && markedLocked(bytes[0])) bytes[0] = kReleased;
    return rc;
  }
};

}  // namespace

// Any mode but Read is refused with EROFS before the wrapped Env is asked. Only a successful open
// is wrapped, so every later read of byte 0 shows the marker released.
int ReadOnlyEnv::open(const std::string& path, OpenMode mode, std::unique_ptr<File>& out) {
  if (mode != OpenMode::Read) return EROFS;
  const int rc = EnvWrapper::open(path, mode, out);
  if (rc == 0) out = std::make_unique<ReleasedMarkerFile>(std::move(out));
  return rc;
}

// Refused with EROFS whatever the path, so the engine can create or replace nothing.
int ReadOnlyEnv::remove(const std::string&) { return EROFS; }
int ReadOnlyEnv::rename(const std::string&, const std::string&) { return EROFS; }
int ReadOnlyEnv::makeDir(const std::string&) { return EROFS; }

namespace {

constexpr size_t kChunkBytes = size_t(1) << 20;  // records are read 1 MiB at a time

// "0x%02X" needs five characters and the terminator, so eight is enough; for example 0x1A gives
// "0x1A".
std::string hexByte(unsigned char b) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", b);
  return text;
}

// A key in quotes as the technician reads it: printable bytes as they are,
// others as \xNN.
std::string quoted(std::string_view key) {
  std::string out = "\"";
  for (char c : key) {
    const auto b = static_cast<unsigned char>(c);
    // The quote and the backslash are escaped as well, so the quotes around the key stay
    // unambiguous: '"' prints as \x22 and a NUL as \x00.
    if (b >= 0x20 && b < 0x7F && c != '"' && c != '\\') {
      out += c;
    } else {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\x%02X", b);
      out += esc;
    }
  }
  return out + "\"";
}

// The engine's errors kept for the findings; every error is answered
// Default, so that the operation gives up instead of trying again.
class KeptErrors : public ErrorHandler {
 public:
  // Every error is kept in order, and last() reports the newest one.
  ErrorChoice raise(const Error& e) override {
    errors.push_back(e);
    return ErrorChoice::Default;
  }
  // The last error as one line: the message and, for a file, the reason.
  std::string last() const {
    // The engine can fail without raising, for instance on a lock, and callers still need a line
    // to print.
    if (errors.empty()) return "unknown error";
    const Error& e = errors.back();
    std::string text = errorMessage(e);
    if (e.osCode != 0) text += " (" + openFailure(e.osCode) + ")";
    return text;
  }
  std::vector<Error> errors;
};

// Faults of one kind in one file: the first kLinesPerFault lines, then how
// many there are in all.
class Fault {
 public:
  Fault(std::string file, std::string summary)
      : file_(std::move(file)), summary_(std::move(summary)) {}
  // Counts one fault; true when its line is to be written (add()).
  bool counts() { return ++count_ <= kLinesPerFault; }
  void add(std::string text) { lines_.push_back(std::move(text)); }
  // Writes the kept lines and adds a total only when more faults were counted than written. For
  // example, five faults with a limit of 3 give three lines, then "5 … in all".
  void flush(std::vector<Finding>& out) const {
    for (const std::string& line : lines_) out.push_back({Kind::Damage, file_, line});
    if (count_ > kLinesPerFault) {
      out.push_back({Kind::Damage, file_, std::to_string(count_) + " " + summary_ + " in all"});
    }
  }

 private:
  std::string file_;
  std::string summary_;
  // Counts every fault, including those whose lines were dropped.
  long count_ = 0;
  std::vector<std::string> lines_;
};

// Opens `path` for reading and takes the share-mode lock shared, as a
// till's open does; a finding and false when that is not possible.
bool openShared(Env& env, const std::string& path, std::unique_ptr<File>& f,
                std::vector<Finding>& out) {
  // ENOENT is a Missing finding, while any other failure leaves the file NotChecked.
  const int rc = env.open(path, OpenMode::Read, f);
  if (rc == ENOENT) {
    out.push_back({Kind::Missing, path, "not found"});
    return false;
  }
  if (rc != 0) {
    out.push_back({Kind::NotChecked, path, "cannot be opened: " + openFailure(rc)});
    return false;
  }
  // This is the byte a till's open takes shared, and the lock lasts as long as `f` lives. It fails
  // only while some program holds that byte exclusively.
  if (!f->tryLock(kShareLockOffset, 1, LockKind::Shared)) {
    out.push_back({Kind::NotChecked, path,
                   "held exclusively by another program (an index build, a repair): check "
                   "again once it is done"});
    // Closes the file so that a failed check does not keep the file open.
    f.reset();
    return false;
  }
  return true;
}

// The table file, held open (shared) for the whole check.
struct TableFile {
  std::string path;
  std::unique_ptr<File> file;
  DbfHeader header;
  // Set only at the end of checkTableFile, after the header parsed and every record's flag was
  // read.
  bool sound = false;  // the header describes the file: records can be read
};

void checkTableFile(Env& env, TableFile& t, std::vector<Finding>& out) {
  if (!openShared(env, t.path, t.file, out)) return;
  uint64_t size = 0;
  std::string h;
  int rc = t.file->size(size);
  if (rc == 0) rc = readHeaderBytes(*t.file, size, h);
  if (rc != 0) {
    out.push_back({Kind::NotChecked, t.path, "cannot be read: " + openFailure(rc)});
    return;
  }
  // The note is given, then only the local copy of byte 0 is set to kReleased, so parseHeader
  // judges the rest as the jobs would after releasing it.
  if (!h.empty() && markedLocked(static_cast<unsigned char>(h[0]))) {
    out.push_back({Kind::Note, t.path,
                   "marked locked by a program of the suite (first byte " +
                       hexByte(static_cast<unsigned char>(h[0])) +
                       "); the jobs release it when they open the table"});
    h[0] = static_cast<char>(kReleased);
  }
  const std::string why = parseHeader(h, size, t.header);
  if (!why.empty()) {
    out.push_back({Kind::Damage, t.path, "header: " + why});
    return;
  }

  // Every record begins with its flag: ' ' or '*'.
  const DbfHeader& hd = t.header;
  Fault flags(t.path, "records that begin with neither ' ' nor '*'");
  // At least one record a read, even when one record is longer than a chunk. For example, recLen
  // 17 gives 1048576/17 = 61680 records a read.
  const uint32_t perChunk = static_cast<uint32_t>(std::max<size_t>(1, kChunkBytes / hd.recLen));
  std::string chunk;
  for (uint64_t r = 1; r <= hd.recCount; r += perChunk) {
    // The last chunk takes what remains: with 200 records and 61680 per chunk, one read of 200
    // records starting at r = 1.
    const auto n = static_cast<uint32_t>(std::min<uint64_t>(perChunk, hd.recCount - r + 1));
    chunk.resize(size_t(n) * hd.recLen);
    size_t got = 0;
    rc = t.file->readAt(hd.headerLen + (r - 1) * hd.recLen, chunk.data(), chunk.size(), got);
    if (rc != 0) {
      out.push_back({Kind::NotChecked, t.path,
                     "record " + std::to_string(r) + " cannot be read: " + openFailure(rc)});
      break;
    }
    // A short read stops at the last whole record received, so a partial record's flag is never
    // taken from stale chunk bytes.
    for (uint32_t j = 0; j < n && size_t(j + 1) * hd.recLen <= got; ++j) {
      const auto flag = static_cast<unsigned char>(chunk[size_t(j) * hd.recLen]);
      // counts() is called only for a bad flag, so the cap applies to faults alone.
      if (flag != ' ' && flag != '*' && flags.counts()) {
        flags.add("record " + std::to_string(r + j) + " begins with " + hexByte(flag) +
                  ", neither ' ' nor '*': it was overwritten, or the records before it are "
                  "shifted");
      }
    }
  }
  flags.flush(out);
  // Integer division drops a trailing partial record. For example, a file holding 202 whole
  // records with a count of 200 gives 2.
  const uint64_t past = (size - hd.headerLen) / hd.recLen - hd.recCount;
  if (past > 0) {
    out.push_back({Kind::Note, t.path,
                   "holds " + std::to_string(past) + " record(s) past its count of " +
                       std::to_string(hd.recCount) +
                       ", left by an append cut short; they are not part of the table"});
  }
  t.sound = true;
}

// The index's entries against the table's records, through the engine's
// key evaluation (the area has the table open for reading).
void compareEntries(WorkArea& a, KeptErrors& errors, const std::string& path,
                    const ntx::IndexHeader& ih, const std::vector<ntx::Entry>& entries,
                    uint32_t count, std::vector<Finding>& out) {
  // Starts from an empty order list. Failing to add the index is damage when the engine raised a
  // new error, and a lock held elsewhere when it raised none.
  a.ordListClear();
  const size_t before = errors.errors.size();
  if (!a.ordListAdd(path)) {
    if (errors.errors.size() > before) {
      out.push_back({Kind::Damage, path, "the engine cannot open it: " + errors.last()});
    } else {
      out.push_back({Kind::NotChecked, path, "held exclusively by another program"});
    }
    return;
  }
  a.setOrder(0);

  // The entries in the order of their record numbers (index order among
  // those of one record): those of record 0 first, then those of records
  // 1..count, then those past the count.
  std::vector<uint32_t> byRecord(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) byRecord[i] = static_cast<uint32_t>(i);
  // keyListed's binary search needs `entries` in key order, so an index permutation is sorted
  // instead of the entries. Ties keep index order.
  std::sort(byRecord.begin(), byRecord.end(), [&](uint32_t x, uint32_t y) {
    return entries[x].recno != entries[y].recno ? entries[x].recno < entries[y].recno : x < y;
  });
  auto recnoAt = [&](size_t at) { return entries[byRecord[at]].recno; };

  Fault outside(path, "entries whose record number lies outside the table");
  Fault twice(path, "records listed more than once");
  Fault missing(path, "records not listed");
  Fault wrong(path, "records listed under a key that is not theirs");
  auto outsideEntry = [&](const ntx::Entry& e) {
    if (!outside.counts()) return;
    outside.add("record " + std::to_string(e.recno) + " is listed under key " + quoted(e.key) +
                (e.recno == 0 ? ", and there is no record 0"
                              : ", past the table's " + std::to_string(count) + " records"));
  };
  // A unique index lists the lowest record of each key: another record of
  // the table listed under `key`.
  auto keyListed = [&](const std::string& key, uint32_t r) {
    // Scans every entry with exactly this key for a record other than r that lies within 1..count.
    auto it = std::lower_bound(entries.begin(), entries.end(), key,
                               [](const ntx::Entry& e, const std::string& k) { return e.key < k; });
    for (; it != entries.end() && it->key == key; ++it)
      if (it->recno != r && it->recno >= 1 && it->recno <= count) return true;
    return false;
  };

  size_t at = 0;
  // Record 0 sorts first, so these are the entries with number 0.
  for (; at < byRecord.size() && recnoAt(at) == 0; ++at) outsideEntry(entries[byRecord[at]]);
  // Any error raised after this point comes from key evaluation. One such error ends the
  // comparison with a single line, and Fault lines gathered so far are not flushed.
  const size_t known = errors.errors.size();
  std::string key;
  // Walks records 1..count in step with the sorted entries; `at` moves past the entries of r, so
  // `times` is how often r is listed.
  for (uint32_t r = 1; r <= count; ++r) {
    const size_t from = at;
    while (at < byRecord.size() && recnoAt(at) == r) ++at;
    const size_t times = at - from;
    // In a plain index an unlisted record is missing outright, without evaluating its key. A
    // unique index needs the key, since a lower record may hold it.
    if (times == 0 && !ih.unique) {
      if (missing.counts()) missing.add("record " + std::to_string(r) + " is not listed");
      continue;
    }
    a.goTo(r);
    // Evaluates order 1's key on the current record r into `key`.
    a.keyInOrder(1, key);
    if (errors.errors.size() > known) {
      out.push_back({Kind::Damage, path,
                     "its key expression " + quoted(ih.keyExpr) +
                         " cannot be evaluated on record " + std::to_string(r) + ": " +
                         errors.last()});
      return;
    }
    if (times == 0) {
      if (!keyListed(key, r) && missing.counts()) {
        missing.add("record " + std::to_string(r) + " is not listed, nor is its key " +
                    quoted(key));
      }
      continue;
    }
    // Names the first two keys only; a third listing or more adds "and more".
    if (times > 1 && twice.counts()) {
      twice.add("record " + std::to_string(r) + " is listed " + std::to_string(times) +
                " times, under key " + quoted(entries[byRecord[from]].key) + " and " +
                quoted(entries[byRecord[from + 1]].key) + (times > 2 ? " and more" : ""));
    }
    // The first entry of r whose key differs from the evaluated key gives the one line for r.
    for (size_t i = from; i < at; ++i) {
      const std::string& listed = entries[byRecord[i]].key;
      if (listed == key) continue;
      if (wrong.counts()) {
        wrong.add("record " + std::to_string(r) + " is listed under key " + quoted(listed) +
                  " but its key is " + quoted(key));
      }
      break;  // one line a record
    }
  }
  // What remains has record numbers above count.
  for (; at < byRecord.size(); ++at) outsideEntry(entries[byRecord[at]]);
  outside.flush(out);
  twice.flush(out);
  missing.flush(out);
  wrong.flush(out);
  // Leaves no order open, so the next index starts from an empty list.
  a.ordListClear();
}

void checkIndexFile(Env& env, const std::string& path, const TableFile& t, WorkArea* area,
                    KeptErrors& errors, std::vector<Finding>& out) {
  std::unique_ptr<File> held;
  // `held` only keeps the shared lock; readHeader and checkTree open the file by path themselves.
  if (!openShared(env, path, held, out)) return;
  ntx::IndexHeader ih;
  const ntx::Status st = ntx::readHeader(env, path, ih);
  if (!st.ok()) {
    if (st.corrupt) {
      out.push_back({Kind::Damage, path, "header: " + st.why});
    } else {
      out.push_back({Kind::NotChecked, path, "cannot be read: " + openFailure(st.err)});
    }
    return;
  }
  std::vector<ntx::Entry> entries;
  const std::string why = ntx::checkTree(env, path, &entries);
  if (!why.empty()) {
    out.push_back({Kind::Damage, path, why});
    return;
  }
  // A conditional index lists only some records, so comparing entries would report false missing
  // ones.
  if (ih.conditional()) {
    out.push_back({Kind::Note, path,
                   "an index with a condition (signature " + std::to_string(ih.signature) +
                       "): its pages are sound; its entries were not compared with the table"});
    return;
  }
  // Null when the table was unsound or the engine could not open it.
  if (area == nullptr) {
    out.push_back({Kind::Note, path,
                   "its pages are sound; its entries were not compared with " + t.path +
                       ", which cannot be read"});
    return;
  }
  compareEntries(*area, errors, path, ih, entries, t.header.recCount, out);
}

// Temporary files of killed builds of the index `path`, in its folder.
void leftoverBuilds(Env& env, const std::string& path, std::vector<Finding>& out) {
  // With no '/', find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is kept.
  const std::string name = path.substr(path.find_last_of('/') + 1);
  for (const std::string& file : tempFilesBeside(env, path)) {
    std::unique_ptr<File> f;
    if (env.open(file, OpenMode::Read, f) != 0) continue;  // gone meanwhile
    // A build holds this byte exclusively for as long as it writes.
    if (f->tryLock(ntx::kBuildLockOffset, 1, LockKind::Shared)) {
      f->unlock(ntx::kBuildLockOffset, 1);
      out.push_back({Kind::Damage, file,
                     "left behind by a build of " + name +
                         " that was cut short; the next reindex of " + name + " removes it"});
    } else {
      out.push_back({Kind::Note, file, "a build of " + name + " is writing it now"});
    }
  }
}

}  // namespace

std::vector<Finding> checkTable(Env& env, const std::string& table,
                                const std::vector<std::string>& indexes) {
  std::vector<Finding> out;
  TableFile t;
  t.path = env.resolve(withExtension(table, ".dbf"));
  // Runs first: the engine is used only if this found the table sound.
  checkTableFile(env, t, out);

  // The engine reads the records for the keys, through files open for
  // reading only.
  KeptErrors errors;
  // The engine sees the lock marker as released and can change no file.
  ReadOnlyEnv readOnly(env);
  TableEngine db(readOnly, errors);
  WorkArea* area = nullptr;
  if (t.sound) {
    if (db.use(t.path, std::nullopt, false, true)) {
      area = &db.area();
    } else {
      out.push_back({Kind::NotChecked, t.path,
                     db.netErr() ? std::string("held exclusively by another program")
                                 : "the engine cannot open it: " + errors.last()});
    }
  }
  // Every index is checked even when the table was not. With no area, each gets a pages-only note.
  for (const std::string& index : indexes) {
    const std::string path = env.resolve(withExtension(index, ".ntx"));
    checkIndexFile(env, path, t, area, errors, out);
    leftoverBuilds(env, path, out);
  }
  return out;
}

// The cheap checks come first, and each returns before anything is written. Only then does the
// engine open the table exclusively and build the index.
ReindexResult reindex(Env& env, const std::string& table, const std::string& index) {
  using Outcome = ReindexResult::Outcome;
  const std::string tablePath = env.resolve(withExtension(table, ".dbf"));
  const std::string indexPath = env.resolve(withExtension(index, ".ntx"));
  const std::string inUse =
      " is open at another station: close every program that uses the shop (the tills) and "
      "try again; nothing was changed";

  // The table: there, open to writing (an exclusive open needs it), not
  // marked locked.
  {
    std::unique_ptr<File> f;
    // Opening for writing proves the exclusive open can succeed. The file closes when the block
    // ends.
    const int rc = env.open(tablePath, OpenMode::ReadWrite, f);
    if (rc != 0) return {Outcome::Failed, tablePath + ": cannot be opened: " + openFailure(rc)};
    unsigned char first = 0;
    size_t got = 0;
    // A failed or empty read is not refused here; the engine's open judges the table later.
    if (f->readAt(0, &first, 1, got) == 0 && got == 1 && markedLocked(first)) {
      return {Outcome::Refused,
              tablePath + ": the suite has marked it locked (first byte " + hexByte(first) +
                  "): a program of the suite holds it, or ended without releasing it; "
                  "reindex leaves a marked table alone"};
    }
  }
  // The index: open to writing, and its header readable.
  {
    std::unique_ptr<File> f;
    const int rc = env.open(indexPath, OpenMode::ReadWrite, f);
    if (rc != 0) return {Outcome::Failed, indexPath + ": cannot be opened: " + openFailure(rc)};
  }
  ntx::IndexHeader ih;
  const ntx::Status st = ntx::readHeader(env, indexPath, ih);
  // An I/O error is a Failure, while an unreadable or corrupt header is a Refusal, because a
  // header without its key expression cannot be rebuilt.
  if (!st.ok() && !st.corrupt) {
    return {Outcome::Failed, indexPath + ": cannot be read: " + openFailure(st.err)};
  }
  if (!st.ok() || ih.keyExpr.empty()) {
    return {Outcome::Refused,
            indexPath + ": its header cannot be read (" +
                (st.ok() ? std::string("no key expression") : st.why) +
                "): reindex rebuilds an index from the key expression stored there and cannot "
                "rebuild this one; restore it from the copy made before the run"};
  }
  if (ih.conditional() || ih.unique) {
    return {Outcome::Refused, indexPath + ": " +
                                  (ih.unique ? "a unique index" : "an index with a condition") +
                                  "; reindex rebuilds plain indexes only"};
  }

  // The table exclusively, then the index open nowhere else.
  KeptErrors errors;
  TableEngine db(env, errors);
  // netErr means another station holds the table. EG_CORRUPTION means the header or size is wrong.
  // Anything else is a plain failure.
  if (!db.use(tablePath, std::nullopt, true, false)) {
    if (db.netErr()) return {Outcome::Refused, tablePath + inUse};
    if (!errors.errors.empty() && errors.errors.back().genCode == EG_CORRUPTION) {
      return {Outcome::Refused,
              tablePath + ": the table is damaged (a check names the fault); reindex cannot "
                          "mend a table"};
    }
    return {Outcome::Failed, tablePath + ": " + errors.last()};
  }
  {
    std::unique_ptr<File> f;
    // An exclusive lock on the share byte fails while any till holds it shared. When the open
    // itself fails, the build still proceeds, and the probe's lock ends with this block.
    if (env.open(indexPath, OpenMode::ReadWrite, f) == 0 &&
        !f->tryLock(kShareLockOffset, 1, LockKind::Exclusive)) {
      return {Outcome::Refused, indexPath + inUse};
    }
  }
  WorkArea& a = db.area();
  const bool built = a.createIndex(indexPath, ih.keyExpr);
  // Read before closeArea, while the area still holds the table.
  const uint32_t count = a.lastRec();
  // Releases the exclusive hold on the table before reporting, whether or not the build succeeded.
  db.closeArea();
  if (!built) return {Outcome::Failed, indexPath + ": not rebuilt: " + errors.last()};
  return {Outcome::Rebuilt, indexPath + ": rebuilt on " + ih.keyExpr + " over " +
                                std::to_string(count) + " records"};
}

}  // namespace pos::table
