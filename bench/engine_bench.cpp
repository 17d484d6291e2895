// engine_bench: what the table engine costs on a shared table of many
// records, each scenario in a fresh child process so that its peak memory is
// its own:
//   write   a locked write of one field per record in index order
//           (rlock, putRaw, unlock, skip), then the flush
//   seek    seeks of the item codes in random order
//   skip    a walk through the whole index
//   build   an index build over the records' character keys (createIndex),
//           beside the floor (reading the table, sorting the keys, writing
//           a file of the index's size once) and SQLite's CREATE INDEX over
//           the same keys in an in-file database
// The table is an item master made by make_shop (MASTPOS with MASTPOS1 on
// the 8-byte item code). Calls on the table and index files are counted at
// the Env (each is one system call); --strace also counts every system call
// of a write pass with strace -c -f.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>

#include "bench/bench_util.h"
#include "platform/ntx/ntx.h"
#include "platform/core/error.h"
#include "platform/table/table.h"
#include "tools/shop_maker.h"

namespace pos::bench {
namespace {

// Printed to standard output for --help, and to standard error with exit status 2 when --records
// falls outside 10..1000000.
constexpr const char* kUsage =
    "usage: engine_bench [--records N] [--only SCENARIO[,SCENARIO]] [--dir PARENT] [--keep]\n"
    "                    [--repeat N] [--strace [--strace-records N]]\n"
    "  --records N   records in the table, 10..1000000 (default 1000000; 1e4 for a quick run)\n"
    "  --only        write, seek, skip, build (default: all); each shared, write and skip\n"
    "                also with the table open exclusively (no locks) for comparison\n"
    "  --dir PARENT  folder under which the bench folder is made (default: the temp folder)\n"
    "  --keep        keep the bench folder\n"
    "  --repeat N    runs of each build scenario, the fastest kept (default 3)\n"
    "  --strace      also run a write pass of --strace-records records (default 10000)\n"
    "                under strace -c -f and show the system calls per record\n";

// One open of the item master in a shared work area, on a counting Env.
struct Shop {
  // Members are built in declaration order: clock, then posix on it, env wrapping posix, errors,
  // then engine on env and errors. The engine therefore sees only the counting Env. With withOrder
  // false, MASTPOS1 is not attached, as the passes that read in record order want.
  explicit Shop(const std::string& dir, bool withOrder = true, bool exclusive = false)
      : env(posix), engine(env, errors) {
    // Set before use() so that the open of MASTPOS already takes this mode. False shares the
    // table; true opens it exclusively, the variant the usage text compares without locks.
    engine.setExclusiveDefault(exclusive);
    if (!engine.use(dir + "/MASTPOS")) throw std::runtime_error("cannot open MASTPOS in " + dir);
    if (withOrder && !engine.area().ordListAdd(dir + "/MASTPOS1"))
      throw std::runtime_error("cannot open MASTPOS1");
  }
  table::WorkArea& area() { return engine.area(); }
  // Throws instead of returning a negative index. A table without the field then stops the child,
  // which runInChild marks with "error", rather than indexing with -1.
  int field(const char* name) {
    int i = area().fieldIndex(name);
    if (i < 0) throw std::runtime_error(std::string("no field ") + name);
    return i;
  }

  // Must stay above posix, which holds it; reordering these members would build an Env on a clock
  // not yet constructed.
  RealClock clock;
  PosixEnv posix{clock};
  // Counts every File call of the engine. The passes subtract a snapshot of total() taken after
  // the open, so the open's own calls stay out of their figures.
  CountingEnv env;
  ThrowingErrorHandler errors;
  table::TableEngine engine;
};

// Only the jobs' tables are made, since libraryTables is false. makeShopInChild throws when it
// fails, which ends run() through main's catch with status 1.
void makeTable(const std::string& dir, long records) {
  double seconds = makeShopInChild(dir, records, false);
  std::printf("table: %s records made in %.2f s in %s\n", grouped(static_cast<double>(records)).c_str(),
              seconds, dir.c_str());
}

// Depth of an NTX tree: pages from the root down to the leftmost leaf.
int ntxDepth(const std::string& path) {
  // Takes the first 1024-byte page as a header whose little-endian word at byte 4 is the root
  // page's offset. In each page, the 16-bit word at byte 2 is the in-page offset of the first
  // entry, and that entry's first word is the next page down. For root, branch and leaf, with the
  // leaf's first entry holding 0, depth counts 1, 2, 3 and stops at 3.
  std::ifstream f(path, std::ios::binary);
  auto u32 = [](const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  };
  unsigned char page[1024];
  // A file shorter than one page gives depth 0, which the seek row then prints as tree depth 0.
  if (!f.read(reinterpret_cast<char*>(page), sizeof page)) return 0;
  uint32_t off = u32(page + 4);
  int depth = 0;
  // The cap of 64 pages bounds the walk if offsets ever lead round in a cycle. A failed read stops
  // it with the pages counted so far.
  while (off != 0 && depth < 64) {
    f.seekg(off);
    if (!f.read(reinterpret_cast<char*>(page), sizeof page)) break;
    ++depth;
    const uint16_t first = static_cast<uint16_t>(page[2] | page[3] << 8);
    off = u32(page + first);
  }
  return depth;
}

// --- write ------------------------------------------------------------------

void writePass(const std::string& dir, Results& out, bool exclusive = false) {
  // MASTPOS1 is attached, so goTop and skip follow the index rather than record order.
  Shop shop(dir, true, exclusive);
  auto& a = shop.area();
  const int vend = shop.field("M_VEND");
  a.goTop();
  // Taken after the open and goTop, so the counted calls are those of the loop and the flush only.
  const FileCalls before = shop.env.total();
  Timer t;
  long n = 0;
  while (!a.eof()) {
    // A refused lock throws. runInChild turns that into "error", and the row prints FAILED.
    if (!a.rlock()) throw std::runtime_error("record lock refused");
    // The two codes alternate by position in the walk: the first record visited (n = 0) gets 9020,
    // the second 9019, and so on.
    a.putRaw(vend, (n & 1) ? "9019" : "9020");
    a.unlock();
    a.skip(1);
    ++n;
  }
  // Read before flushAll so that the note can show the loop apart from the flush; "seconds" covers
  // both.
  const double loop = t.seconds();
  shop.engine.flushAll();
  out["seconds"] = t.seconds();
  out["loop_seconds"] = loop;
  out["records"] = static_cast<double>(n);
  // Counts are per record. For example, 1,000,000 records and 4,000,000 counted calls give
  // calls_total 4.
  recordCalls(shop.env.total() - before, out, "calls_", static_cast<double>(n));
}

// --- seek -------------------------------------------------------------------

void seekPass(const std::string& dir, Results& out) {
  // The item codes, read in record order and shuffled (untimed).
  std::string keys;
  // Number of keys read. It also sizes the shuffled order and divides the counted calls.
  size_t n = 0;
  {
    // This Shop has its own Env, so its calls never reach the timed count. The block closes it
    // before the timed Shop opens.
    Shop plain(dir, false);
    auto& a = plain.area();
    const int sku = plain.field("M_SKU");
    for (a.goTop(); !a.eof(); a.skip(1)) {
      // Codes are packed end to end. The slicing below takes 8 bytes each, the item code's width
      // given in the file comment.
      keys.append(a.raw(sku));
      ++n;
    }
  }
  const size_t ks = 8;
  std::vector<uint32_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = static_cast<uint32_t>(i);
  // A fixed seed gives every run the same seek order.
  std::mt19937_64 rng(42);
  std::shuffle(order.begin(), order.end(), rng);

  Shop shop(dir);
  auto& a = shop.area();
  a.goTop();
  const FileCalls before = shop.env.total();
  long found = 0;
  // One key is reused: its text is overwritten in place each turn, so no Value is built inside the
  // timed loop.
  Value key{std::string(ks, ' ')};
  Timer t;
  for (uint32_t i : order) {
    // Key i is bytes i*8 through i*8+7 of keys; for example, shuffled index 3 copies bytes 24..31.
    key.text().assign(keys, size_t(i) * ks, ks);
    // found equals n only when every code read from the table is found again through the index.
    if (a.seek(key)) ++found;
  }
  out["seconds"] = t.seconds();
  out["records"] = static_cast<double>(n);
  out["found"] = static_cast<double>(found);
  // Read from the index file on disk after the pass, outside the timing.
  out["depth"] = ntxDepth(dir + "/MASTPOS1.NTX");
  recordCalls(shop.env.total() - before, out, "calls_", static_cast<double>(n));
}

// --- skip -------------------------------------------------------------------

void skipPass(const std::string& dir, Results& out, bool exclusive = false) {
  // The same walk as writePass without writes or locks, shared or exclusive as asked.
  Shop shop(dir, true, exclusive);
  auto& a = shop.area();
  const FileCalls before = shop.env.total();
  Timer t;
  long n = 0;
  // Only the moves are timed. No field is read, so the time is the index walk and the reading it
  // does.
  for (a.goTop(); !a.eof(); a.skip(1)) ++n;
  out["seconds"] = t.seconds();
  out["records"] = static_cast<double>(n);
  recordCalls(shop.env.total() - before, out, "calls_", static_cast<double>(n));
}

// --- build ------------------------------------------------------------------

void buildIndex(const std::string& dir, const std::string& keyField, Results& out) {
  // Opened without MASTPOS1, since only createIndex runs on this area.
  Shop shop(dir, false);
  auto& a = shop.area();
  // file_size below looks for this name plus ".ntx". If no such file exists it throws, and
  // runInChild records an error.
  const std::string target = dir + "/BENCH_" + keyField;
  const FileCalls before = shop.env.total();
  // Taken after the open and before the build, so the row can be judged against what the open
  // table already held.
  const long rssBefore = currentRssKb();
  Timer t;
  if (!a.createIndex(target, keyField)) throw std::runtime_error("createIndex failed");
  out["seconds"] = t.seconds();
  out["records"] = static_cast<double>(a.lastRec());
  out["rss_before_kb"] = static_cast<double>(rssBefore);
  out["file_bytes"] = static_cast<double>(std::filesystem::file_size(target + ".ntx"));
  // Divided by 1, so the figures stay whole counts, as the build's note prints them with %ld.
  recordCalls(shop.env.total() - before, out, "calls_", 1.0);
}

// The floor of a build: read the table once in large chunks, sort the keys
// (by key bytes, then record number) and write a file of the index's size
// once, synced.
void buildFloor(const std::string& dir, const std::string& keyField, double fileBytes,
                Results& out) {
  // The engine is used only to find the key's width, its offset in the record and the record
  // count.
  Shop shop(dir, false);
  auto& a = shop.area();
  const int f = shop.field(keyField.c_str());
  const size_t ks = static_cast<size_t>(a.fieldWidth(f));
  const size_t off = a.field(f).offset;
  const uint32_t n = a.lastRec();
  // Closed before the floor opens the file itself, so nothing of the engine's stays open during
  // the timed steps.
  shop.engine.closeAll();

  // A plain PosixEnv: the floor's calls are not counted.
  RealClock clock;
  PosixEnv env(clock);
  std::unique_ptr<File> file;
  if (env.open(dir + "/MASTPOS.DBF", OpenMode::Read, file) != 0)
    throw std::runtime_error("cannot open MASTPOS.DBF");
  unsigned char hdr[12];
  size_t got = 0;
  file->readAt(0, hdr, sizeof hdr, got);
  // Bytes 8-9 and 10-11 are read as little-endian lengths of the header and of one record.
  const size_t headerLen = hdr[8] | hdr[9] << 8;
  const size_t recLen = hdr[10] | hdr[11] << 8;

  Timer tRead;
  std::string keys;
  keys.reserve(size_t(n) * ks);
  // Holds whole records just under 1 MiB. For example, recLen 300 gives 3495 records, or 1,048,500
  // bytes.
  std::string chunk(recLen * (size_t(1 << 20) / recLen), '\0');
  const size_t perChunk = chunk.size() / recLen;
  for (size_t r = 0; r < n; r += perChunk) {
    // The last chunk is shorter. With n = 10,000 and 3495 per chunk, the reads are 3495, 3495 and
    // 3010 records.
    const size_t cnt = std::min(perChunk, size_t(n) - r);
    file->readAt(headerLen + r * recLen, chunk.data(), cnt * recLen, got);
    // Copies only the key's ks bytes at its offset from each record into the packed key list.
    for (size_t j = 0; j < cnt; ++j) keys.append(chunk.data() + j * recLen + off, ks);
  }
  out["read_seconds"] = tRead.seconds();

  Timer tSort;
  // head packs the first 8 key bytes big-endian, so comparing integers orders them as comparing
  // the bytes would. Shorter keys are padded with zero bytes.
  struct Item {
    uint64_t head;
    uint32_t index;
  };
  std::vector<Item> items(n);
  for (uint32_t i = 0; i < n; ++i) {
    uint64_t h = 0;
    // For example, a 2-byte key "AB" gives head 0x4142000000000000.
    for (size_t b = 0; b < 8; ++b) h = h << 8 | (b < ks ? static_cast<unsigned char>(keys[i * ks + b]) : 0);
    items[i] = {h, i};
  }
  // Equal heads fall back to memcmp of the bytes past the eighth, then to the 0-based record
  // index. Equal keys thus keep record order.
  std::sort(items.begin(), items.end(), [&](const Item& x, const Item& y) {
    if (x.head != y.head) return x.head < y.head;
    int c = ks > 8 ? std::memcmp(keys.data() + x.index * ks + 8, keys.data() + y.index * ks + 8, ks - 8) : 0;
    return c != 0 ? c < 0 : x.index < y.index;
  });
  out["sort_seconds"] = tSort.seconds();
  out["sorted_first"] = items.empty() ? 0 : items.front().index;  // keeps the sort

  Timer tWrite;
  std::unique_ptr<File> w;
  const std::string outPath = dir + "/FLOOR.TMP";
  if (env.open(outPath, OpenMode::Create, w) != 0) throw std::runtime_error("cannot create " + outPath);
  // The content does not matter: only the size written, matching the built index's file, is
  // measured.
  std::string buf(size_t(1) << 20, 'x');
  // For example, fileBytes 2,500,000 gives writes of 1,048,576, then 1,048,576, then 402,848
  // bytes.
  for (uint64_t done = 0; done < static_cast<uint64_t>(fileBytes);) {
    const size_t len = static_cast<size_t>(std::min<uint64_t>(buf.size(), static_cast<uint64_t>(fileBytes) - done));
    w->writeAt(done, buf.data(), len);
    done += len;
  }
  // The sync is timed with the writes, so write_seconds includes reaching the disk. reset closes
  // the file before the time is read.
  w->sync();
  w.reset();
  out["write_seconds"] = tWrite.seconds();
  // Removed after the timer stops, so the removal is untimed.
  env.remove(outPath);
  // Opening the table, reading the header and building the items' heads before tSort are left out;
  // the heads are inside the sort's time.
  out["seconds"] = get(out, "read_seconds") + get(out, "sort_seconds") + get(out, "write_seconds");
  out["records"] = n;
}

// DONE and ROW count as success, so sqlite3_step's DONE for an INSERT passes.
void check(sqlite3* db, int rc, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
    throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

// The message is copied and freed with sqlite3_free before throwing. The error shows only the
// first 60 characters of the statement.
void exec(sqlite3* db, const std::string& sql) {
  char* msg = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &msg) != SQLITE_OK) {
    std::string m = msg ? msg : "?";
    sqlite3_free(msg);
    throw std::runtime_error(sql.substr(0, 60) + ": " + m);
  }
}

// SQLite's CREATE INDEX over the same keys: one table in a database file in
// the bench folder, filled (untimed) with the keys as blobs in record order.
void sqliteIndex(const std::string& dir, const std::string& keyField, Results& out) {
  const std::string path = dir + "/keys_" + keyField + ".sqlite";
  // fastestOf calls this repeatedly in fresh children. Removing any earlier file first keeps
  // CREATE TABLE from meeting a table t that is already there.
  std::filesystem::remove(path);
  sqlite3* db = nullptr;
  check(db, sqlite3_open(path.c_str(), &db), "open");
  {
    Shop shop(dir, false);
    auto& a = shop.area();
    const int f = shop.field(keyField.c_str());
    exec(db, "CREATE TABLE t(k BLOB)");
    // All inserts run in one transaction, so filling the table does not commit row by row.
    exec(db, "BEGIN");
    sqlite3_stmt* ins = nullptr;
    // rowid is set to the record number, so the SQLite rows line up with the table's records.
    check(db, sqlite3_prepare_v2(db, "INSERT INTO t(rowid, k) VALUES(?, ?)", -1, &ins, nullptr), "prepare");
    for (a.goTop(); !a.eof(); a.skip(1)) {
      std::string_view k = a.raw(f);
      sqlite3_bind_int64(ins, 1, a.recno());
      // With SQLITE_STATIC, SQLite uses the bytes without copying. They must stay unchanged until
      // sqlite3_step returns, which is before the next skip.
      sqlite3_bind_blob(ins, 2, k.data(), static_cast<int>(k.size()), SQLITE_STATIC);
      check(db, sqlite3_step(ins), "insert");
      // Resetting lets the prepared statement run again; the next turn binds new values.
      sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    exec(db, "COMMIT");
    out["records"] = a.lastRec();
  }
  // Taken after the load and before the index, matching what buildIndex records.
  const long rssBefore = currentRssKb();
  Timer t;
  // Only CREATE INDEX is timed; opening, creating the table and loading the keys are not.
  exec(db, "CREATE INDEX ti ON t(k)");
  out["seconds"] = t.seconds();
  out["rss_before_kb"] = static_cast<double>(rssBefore);
  sqlite3_close(db);
  std::filesystem::remove(path);
}

// --- strace -----------------------------------------------------------------

void straceWrite(const std::string& parent, long records, bool keep) {
  // Uses its own folder and table of `records` records, apart from the main bench table, so the
  // traced pass does not touch it.
  BenchDir dir(parent, keep);
  makeTable(dir.path(), records);
  const std::string log = dir.file("strace.txt");
  // strace runs this same program through /proc/<pid>/exe with --inner-write, which run() sends
  // straight to one writePass. -f follows child processes, -c writes a summary to the log, and the
  // program's output is discarded.
  const std::string cmd = "strace -f -c -o '" + log + "' /proc/" + std::to_string(::getpid()) +
                          "/exe --inner-write '" + dir.path() + "' > /dev/null";
  std::printf("\nstrace -c -f of one write pass over %s records:\n", grouped(static_cast<double>(records)).c_str());
  std::fflush(stdout);
  // A non-zero status covers both strace failing to start and the traced pass failing.
  if (std::system(cmd.c_str()) != 0) {
    std::printf("  strace run failed (is strace installed and ptrace allowed?)\n");
    return;
  }
  std::ifstream in(log);
  std::string line;
  std::printf("  %-14s %12s %14s\n", "syscall", "calls", "per record");
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::vector<std::string> cols;
    std::string c;
    while (s >> c) cols.push_back(c);
    // "% time seconds usecs/call calls [errors] syscall" or the total line.
    if (cols.size() < 5 || !std::isdigit(static_cast<unsigned char>(cols[0][0]))) continue;
    // The syscall name is taken from the last column because the errors column is present only on
    // some lines.
    const std::string& name = cols.back();
    const long calls = std::atol(cols[3].c_str());
    // For example, with 10,000 records, lines with fewer than 100 calls (under 0.01 per record)
    // are skipped; the total line is still shown.
    if (calls * 100 < records && name != "total") continue;  // setup calls
    std::printf("  %-14s %12ld %14.2f\n", name.c_str(), calls, static_cast<double>(calls) / static_cast<double>(records));
  }
  std::printf("  (the run includes opening the table and index; calls under 0.01 per record are left out)\n");
}

// --- probe ------------------------------------------------------------------

// What single system calls cost on this machine, on the bench table itself:
// a call that does nothing, a record-sized read and a write of the same
// bytes back at random records, and a record lock taken and released.
void probeCalls(const std::string& dir, Results& out) {
  const std::string path = dir + "/MASTPOS.DBF";
  // Opened directly with open(2), past any Env, so each timed call is one system call and nothing
  // else.
  const int fd = ::open(path.c_str(), O_RDWR);
  if (fd < 0) throw std::runtime_error("cannot open " + path);
  unsigned char hdr[12];
  if (::pread(fd, hdr, sizeof hdr, 0) != static_cast<ssize_t>(sizeof hdr)) throw std::runtime_error("short header");
  // Bytes 4..7 are read as the little-endian record count, alongside the lengths buildFloor also
  // reads.
  const uint32_t n = uint32_t(hdr[4]) | uint32_t(hdr[5]) << 8 | uint32_t(hdr[6]) << 16 | uint32_t(hdr[7]) << 24;
  const size_t headerLen = hdr[8] | hdr[9] << 8, recLen = hdr[10] | hdr[11] << 8;
  // Each probe makes 100,000 calls. The offsets are drawn beforehand so the random numbers stay
  // out of the timings.
  const int kOps = 100000;
  std::mt19937_64 rng(7);
  std::vector<off_t> offs(kOps);
  for (auto& o : offs) o = static_cast<off_t>(headerLen + (rng() % n) * recLen);
  std::string rec(recLen, ' ');
  // Every call's result is added in, so the calls' results are used; only its lowest bit is
  // recorded.
  long sink = 0;

  Timer tNull;
  for (int i = 0; i < kOps; ++i) sink += ::getppid();
  // Microseconds per call; for example, 0.05 s over 100,000 calls gives 0.5.
  out["null_us"] = tNull.seconds() / kOps * 1e6;
  Timer tRead;
  for (int i = 0; i < kOps; ++i) sink += ::pread(fd, rec.data(), recLen, offs[size_t(i)]);
  out["pread_us"] = tRead.seconds() / kOps * 1e6;
  Timer tWrite;
  for (int i = 0; i < kOps; ++i) {
    // The record's own bytes back in place: the table is unchanged.
    if (::pread(fd, rec.data(), recLen, offs[size_t(i)]) == static_cast<ssize_t>(recLen))
      sink += ::pwrite(fd, rec.data(), recLen, offs[size_t(i)]);
  }
  // Each write turn also reads the record first, so the read's mean cost is subtracted to leave
  // the write's.
  out["pwrite_us"] = tWrite.seconds() / kOps * 1e6 - get(out, "pread_us");
  Timer tLock;
  for (int i = 0; i < kOps; ++i) {
    struct flock fl {};
    fl.l_whence = SEEK_SET;
    // Cycles over 1000 bytes after kLockBase. F_OFD_SETLK does not wait, and each lock is released
    // at once in the same turn.
    fl.l_start = static_cast<off_t>(table::kLockBase + 1 + uint64_t(i % 1000));
    fl.l_len = 1;
    fl.l_type = F_WRLCK;
    sink += ::fcntl(fd, F_OFD_SETLK, &fl);
    fl.l_type = F_UNLCK;
    sink += ::fcntl(fd, F_OFD_SETLK, &fl);
  }
  out["lock_pair_us"] = tLock.seconds() / kOps * 1e6;
  out["sink"] = static_cast<double>(sink & 1);
  ::close(fd);
}

// --- report -----------------------------------------------------------------

void printRow(const std::string& name, const Results& r, const std::string& note = "") {
  // records/s is records over seconds, printed as "-" when seconds is 0. A failed run prints
  // FAILED in place of the note.
  const double secs = get(r, "seconds");
  const double recs = get(r, "records");
  std::printf("%-28s %10s %9.3f %12s %7.2f %7.2f %10s %10s  %s\n", name.c_str(),
              grouped(recs).c_str(), secs, secs > 0 ? grouped(recs / secs).c_str() : "-",
              get(r, "user_seconds"), get(r, "system_seconds"),
              mib(get(r, "peak_private_kb")).c_str(), mib(get(r, "peak_file_kb")).c_str(),
              (get(r, "failed") != 0) ? "FAILED" : note.c_str());
}

// Reads the calls_ figures the passes record per record; a run without them shows zeros.
std::string callsNote(const Results& r) {
  char b[160];
  std::snprintf(b, sizeof b, "calls/rec %.2f: %.2f read %.2f write %.2f lock %.2f unlock",
                get(r, "calls_total"), get(r, "calls_reads"), get(r, "calls_writes"),
                get(r, "calls_locks"), get(r, "calls_unlocks"));
  return b;
}

int run(int argc, char** argv) {
  Args args(argc, argv);
  if (args.flag("--help") || args.flag("-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // The path straceWrite's traced child takes. It makes one writePass with no output and is
  // checked before --records is validated.
  const std::string inner = args.value("--inner-write", "");
  if (!inner.empty()) {
    Results r;
    writePass(inner, r);
    return 0;
  }
  const long records = args.number("--records", 1000000);
  if (records < 10 || records > 1000000) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string only = args.value("--only", "");
  const std::string parent = args.value("--dir", "");
  const bool keep = args.flag("--keep");

  // An empty path marks a folder that could not be made.
  BenchDir dir(parent, keep);
  if (dir.path().empty()) {
    std::fprintf(stderr, "cannot make the bench folder\n");
    return 1;
  }
  makeTable(dir.path(), records);
  {
    // Run in a child of its own, like the scenarios, on the table just made.
    Results p = runInChild([&](Results& out) { probeCalls(dir.path(), out); });
    std::printf("system calls here: %.2f us a call that does nothing, %.2f us a record read,\n"
                "  %.2f us a record write (random records of this table), %.2f us a lock and its release\n",
                get(p, "null_us"), get(p, "pread_us"), get(p, "pwrite_us"), get(p, "lock_pair_us"));
  }
  std::printf("\n%-28s %10s %9s %12s %7s %7s %10s %10s  %s\n", "scenario", "records", "seconds",
              "records/s", "user s", "sys s", "private", "file", "notes");

  if (wants(only, "write")) {
    // Shared first, then the same pass with the table exclusive, so the difference is the cost of
    // locking and sharing.
    Results r = runInChild([&](Results& out) { writePass(dir.path(), out); });
    char b[64];
    std::snprintf(b, sizeof b, "; loop %.3f s + flush", get(r, "loop_seconds"));
    printRow("locked write (shared)", r, callsNote(r) + b);
    Results x = runInChild([&](Results& out) { writePass(dir.path(), out, true); });
    printRow("  same, table exclusive", x, callsNote(x) + " (no locks: the sharing protocol's share)");
  }
  if (wants(only, "seek")) {
    Results r = runInChild([&](Results& out) { seekPass(dir.path(), out); });
    char b[96];
    // The key list's size is records times 8, the same packed codes seekPass holds in private
    // memory.
    std::snprintf(b, sizeof b, "; tree depth %d; found %s; private memory holds the %s-byte key list",
                  static_cast<int>(get(r, "depth")), grouped(get(r, "found")).c_str(),
                  grouped(get(r, "records") * 8).c_str());
    printRow("seek random key", r, callsNote(r) + b);
  }
  if (wants(only, "skip")) {
    Results r = runInChild([&](Results& out) { skipPass(dir.path(), out); });
    printRow("skip through index", r, callsNote(r));
    Results x = runInChild([&](Results& out) { skipPass(dir.path(), out, true); });
    printRow("  same, table exclusive", x, callsNote(x));
  }
  if (wants(only, "build")) {
    // Builds are short: each is run `repeat` times and the fastest run kept,
    // so that a busy machine disturbs the comparison less.
    const long repeat = std::max(1L, args.number("--repeat", 3));
    // Each key field gets three rows: the engine's build, its floor and SQLite's index.
    for (const std::string key : {"M_URT", "M_NAMA"}) {
      Results b = fastestOf(repeat, [&](Results& out) { buildIndex(dir.path(), key, out); });
      char note[160];
      std::snprintf(note, sizeof note, "file %s bytes; %ld reads %ld writes %ld syncs",
                    grouped(get(b, "file_bytes")).c_str(), static_cast<long>(get(b, "calls_reads")),
                    static_cast<long>(get(b, "calls_writes")), static_cast<long>(get(b, "calls_syncs")));
      printRow("createIndex " + key, b, note);
      // Given the built index's file size, so the floor writes exactly as many bytes as
      // createIndex did.
      Results f = fastestOf(repeat, [&](Results& out) { buildFloor(dir.path(), key, get(b, "file_bytes"), out); });
      std::snprintf(note, sizeof note, "read %.3f + sort %.3f + write&sync %.3f s; build/floor %.2f",
                    get(f, "read_seconds"), get(f, "sort_seconds"), get(f, "write_seconds"),
                    get(f, "seconds") > 0 ? get(b, "seconds") / get(f, "seconds") : 0.0);
      printRow("  floor " + key, f, note);
      Results s = fastestOf(repeat, [&](Results& out) { sqliteIndex(dir.path(), key, out); });
      std::snprintf(note, sizeof note, "build/SQLite %.2f",
                    get(s, "seconds") > 0 ? get(b, "seconds") / get(s, "seconds") : 0.0);
      printRow("  SQLite CREATE INDEX " + key, s, note);
    }
  }
  // Runs last, in its own folder under the same parent, apart from the main bench folder.
  if (args.flag("--strace")) straceWrite(parent, args.number("--strace-records", 10000), keep);
  return 0;
}

}  // namespace
}  // namespace pos::bench

// Errors outside the children, such as a failed make of the table, end the program with status 1
// and the message.
int main(int argc, char** argv) {
  try {
    return pos::bench::run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "engine_bench: %s\n", e.what());
    return 1;
  }
}
