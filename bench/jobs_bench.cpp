// jobs_bench: the two category jobs run headless over shops of growing size
// (made by make_shop), each run in a fresh child process so that its peak
// memory is its own, beside the same classification done by SQLite as
// UPDATE statements in one transaction on the same items. After each pair
// the categories written by the job and by SQLite are compared item by item.
//
// Per size:
//   sarnid2   the whole program (open, key wait, pass, flush, final text)
//   sarnid    the whole program (open, index B, key wait, two passes, flush)
//   floor     the floor of the locking protocol on the same item master:
//             per item and pass, the record lock, a 4-byte write and the
//             release, and nothing else
//   phases    sarnid's steps timed one by one, with the memory after each
//   rules     the rule lookup alone (matchingRules) over the same items,
//             beside the plain walk of all 182 rules
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <iostream>

#include "bench/bench_util.h"
#include "bench/sqlite_jobs.h"
#include "jobs/job_frame.h"
#include "library/library.h"
#include "platform/console/console.h"
#include "platform/console/headless_terminal.h"
#include "platform/runtime/program.h"
#include "platform/runtime/runtime.h"
#include "platform/ntx/ntx.h"
#include "platform/table/dbf_format.h"
#include "platform/table/table.h"
#include "sarnid/name_job.h"
#include "sarnid/rules.h"
#include "sarnid2/group_codes.h"
#include "sarnid2/group_job.h"
#include "tables/access.h"
#include "tools/shop_maker.h"

namespace pos::bench {
namespace {

// Printed to standard output for --help, and to standard error with status 2 for a size outside
// 10..1000000 or a --repeat outside 1..20.
constexpr const char* kUsage =
    "usage: jobs_bench [--sizes N,N,...] [--only STEP,...] [--repeat N] [--dir PARENT] [--keep]\n"
    "                  [--print-sql]\n"
    "  --sizes       item counts of the shops, 10..1000000 (default 1e4,1e5,1e6)\n"
    "  --repeat N    run the programs and the floor N times each and keep the fastest run\n"
    "                (default 1; SQLite runs once)\n"
    "  --dir PARENT  folder under which the bench folder is made (default: the temp folder)\n"
    "  --only        sarnid2, sql2, sarnid, sql1, floor, phases, rules (default: all; for profiling)\n"
    "  --keep        keep the shops and databases\n"
    "  --print-sql   show the SQLite statements of the comparison\n";

// The key code queued for each key wait of a program run headless.
constexpr int kEnter = 13;

// The current folder for a scope (the programs open their tables by bare
// name in the shop's folder).
class InFolder {
 public:
  // The current folder belongs to the whole process. Each use runs in a fresh child from
  // runInChild or fastestOf, so it changes no other scenario's folder.
  explicit InFolder(const std::string& dir) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  // The error_code form keeps a failed restore from throwing out of the destructor.
  ~InFolder() {
    std::error_code ec;
    std::filesystem::current_path(old_, ec);
  }

 private:
  std::filesystem::path old_;
};

// A headless station: a console on a scripted terminal and a virtual clock
// (no key wait waits in real time), the real files through a counting Env
// on the machine's clock, as the programs have them (the index read lock
// kept between reads is timed on it).
struct Station {
  // Drives the console and terminal only, so key waits pass without real waiting.
  VirtualClock clock;
  RealClock fileClock;
  // File calls go through posix on the real clock and, above it, the counting Env; the members are
  // built top to bottom in this order.
  PosixEnv posix{fileClock};
  CountingEnv env{posix};
  HeadlessTerminal term{clock};
  Console con{term, clock};

  // Text of one screen row, used to check a program's final message.
  std::string row(int r) const { return con.screen().rowText(r); }
};


// Runs a whole program headless in `dir` with a key for each key wait.
void runProgram(const std::string& dir, void (*mainRoutine)(Runtime&), std::string_view finalText,
                long items, Results& out) {
  // Entered first, so the programs' bare table names resolve in the shop's folder.
  InFolder in(dir);
  Station st;
  // Two Enter keys are queued before the program starts, for its key waits.
  st.term.pushKeys({kEnter, kEnter});
  std::string errors;
  Timer t;
  // Runs the program's main routine with the library registered; any error text is collected in
  // errors.
  int code = runMain(st.env, st.con, registerLibrary, mainRoutine, &errors);
  out["seconds"] = t.seconds();
  out["items"] = static_cast<double>(items);
  // A non-zero exit or any error text throws, so the child records "error" and the row shows
  // FAILED.
  if (code != 0 || !errors.empty())
    throw std::runtime_error("program ended with " + std::to_string(code) + ": " + errors);
  // The final text on row 10 shows that the program ran to its end, not just that it returned.
  if (st.row(10).find(finalText) == std::string::npos)
    throw std::runtime_error("no final text on row 10: " + st.row(10));
  // Counted over the whole program, the open included, and divided by the item count.
  recordCalls(st.env.total(), out, "calls_", static_cast<double>(items));
}

// The floor of the locking protocol on the item master in `dir`: per item
// and pass, in record order, the record's lock, a 4-byte write of M_VEND
// and the release; two passes, timed apart. The write goes where the jobs'
// writes go: into the shared mapping of the file where the file system
// allows one (as the engine maps tables), else a write call. Nothing else
// is done: no index, no reading of records, no program around it.
void lockFloor(const std::string& dir, Results& out) {
  // Uncounted and without the table engine: only the raw locks and writes are measured.
  RealClock clock;
  PosixEnv env(clock);
  std::unique_ptr<File> f;
  const std::string path = env.resolve(dir + "/MASTPOS.dbf");
  if (env.open(path, OpenMode::ReadWrite, f) != 0) throw std::runtime_error("cannot open " + path);
  // Taken as a sharing program does. Failure means another program holds MASTPOS exclusively.
  if (!f->tryLock(table::kShareLockOffset, 1, LockKind::Shared))
    throw std::runtime_error("MASTPOS is held exclusively");
  uint64_t size = 0;
  // Up to 64 KiB is read for the header; head is then cut to what the read returned.
  std::string head(65536, '\0');
  size_t got = 0;
  if (f->size(size) != 0 || f->readAt(0, head.data(), head.size(), got) != 0)
    throw std::runtime_error("cannot read MASTPOS");
  head.resize(got);
  table::DbfHeader h;
  // An empty string from parseHeader means success; anything else is its error text.
  if (!table::parseHeader(head, size, h).empty()) throw std::runtime_error("MASTPOS is no table");
  uint32_t vend = 0;
  // vend is M_VEND's offset within a record. An offset of 0 is taken to mean the field was not
  // found.
  for (const auto& fd : h.fields)
    if (fd.name == "M_VEND") vend = fd.offset;
  if (vend == 0) throw std::runtime_error("MASTPOS has no M_VEND");
  const uint32_t n = h.recCount;
  const uint64_t len = uint64_t(h.headerLen) + uint64_t(n) * h.recLen;
  // A table with no records is not mapped. A null map sends the writes through writeAt instead.
  uint8_t* map = n > 0 ? f->mapShared(len, true) : nullptr;
  out["floor_mapped"] = map != nullptr ? 1 : 0;
  // Records count from 1. For example, headerLen 600, recLen 200, vend 50 and r = 3 give offset
  // 600 + 400 + 50 = 1050.
  auto lockWriteRelease = [&](uint32_t r, const char* code) {
    // tryLock does not wait: a record held by anyone else throws instead.
    if (!f->tryLock(table::kLockBase + r, 1, LockKind::Exclusive))
      throw std::runtime_error("record " + std::to_string(r) + " is locked");
    const uint64_t off = h.headerLen + uint64_t(r - 1) * h.recLen + vend;
    if (map != nullptr)
      std::memcpy(map + off, code, 4);
    else if (f->writeAt(off, code, 4) != 0)
      throw std::runtime_error("cannot write MASTPOS");
    f->unlock(table::kLockBase + r, 1);
  };
  // The two passes write different codes, and each pass is timed and recorded on its own.
  for (int pass = 1; pass <= 2; ++pass) {
    const char* code = pass == 1 ? "9999" : "9020";
    Timer t;
    for (uint32_t r = 1; r <= n; ++r) lockWriteRelease(r, code);
    out["floor_pass" + std::to_string(pass) + "_seconds"] = t.seconds();
  }
  // For comparison, not part of the floor: one more pass in the order the
  // jobs visit the items (MASTPOS1, read untimed first), where the records
  // lie across the file in no order.
  std::unique_ptr<ntx::NtxIndex> order;
  if (!ntx::NtxIndex::open(env, env.resolve(dir + "/MASTPOS1.ntx"), false, order).ok())
    throw std::runtime_error("cannot open MASTPOS1");
  std::vector<uint32_t> recnos;
  recnos.reserve(n);
  ntx::Entry e, next;
  // Follows the index from its first entry, collecting record numbers in its order.
  for (bool ok = order->first(e); ok; ok = order->next(e, next), e = next) recnos.push_back(e.recno);
  // The index is closed before the timer starts, so the timed pass has only locks, writes and
  // releases.
  order.reset();
  Timer t;
  for (uint32_t r : recnos) lockWriteRelease(r, "9019");
  out["floor_index_order_seconds"] = t.seconds();
  out["items"] = static_cast<double>(n);
}

// sarnid's steps one by one, as its main routine runs them.
void nameJobPhases(const std::string& dir, long items, Results& out) {
  InFolder in(dir);
  Station st;
  Runtime rt(st.env, st.con);
  registerLibrary(rt);
  // Frame named MAIN, taken before any job step, as in runProgram's program.
  Runtime::Frame frame(rt, "MAIN");
  Timer t;
  // t runs through the flush; "seconds" is the whole sequence, with the final closeAll untimed.
  jobs::start(rt);
  if (!jobs::openWithOrder(rt, 1, "MASTPOS", "MASTPOS1", jobs::kMasterInUse))
    throw std::runtime_error("MASTPOS did not open");
  rt.db.select(2);
  if (!tables::NET_USE(rt, "SARNID", false, 5)) throw std::runtime_error("SARNID did not open");
  out["open_seconds"] = t.seconds();
  Timer tB;
  auto& categories = rt.db.area();
  // Builds index B on SARNID's BARCODE and makes it that area's only order, timed apart as "B".
  categories.createIndex("B", "BARCODE");
  categories.ordListClear();
  categories.ordListAdd("B");
  out["b_seconds"] = tB.seconds();
  // The child's peak so far, the open and the build of B included.
  out["b_rss_kb"] = static_cast<double>(peakRssKb());
  if (!jobs::openWithOrder(rt, 3, "GROUP", "GROUP", jobs::kMasterInUse))
    throw std::runtime_error("GROUP did not open");
  // Back to MASTPOS at its first item, where the passes begin.
  rt.db.select(1);
  rt.db.area().goTop();
  out["ready_rss_kb"] = static_cast<double>(currentRssKb());
  out["ready_private_kb"] = static_cast<double>(residentNow().privateKb);

  // Snapshots before and after each pass split the counted calls between pass 1 and pass 2.
  const FileCalls c0 = st.env.total();
  Timer t1;
  sarnid::groupNamePass(rt);
  out["pass1_seconds"] = t1.seconds();
  out["pass1_peak_rss_kb"] = static_cast<double>(peakRssKb());
  out["pass1_rss_kb"] = static_cast<double>(currentRssKb());
  out["pass1_private_kb"] = static_cast<double>(residentNow().privateKb);
  const FileCalls c1 = st.env.total();
  recordCalls(c1 - c0, out, "pass1_calls_", static_cast<double>(items));

  Timer t2;
  sarnid::rulePass(rt);
  out["pass2_seconds"] = t2.seconds();
  out["pass2_peak_rss_kb"] = static_cast<double>(peakRssKb());
  out["pass2_rss_kb"] = static_cast<double>(currentRssKb());
  out["pass2_private_kb"] = static_cast<double>(residentNow().privateKb);
  const FileCalls c2 = st.env.total();
  recordCalls(c2 - c1, out, "pass2_calls_", static_cast<double>(items));

  Timer tf;
  // Timed apart, so the writing back of changes is not charged to pass 2.
  rt.db.flushAll();
  out["flush_seconds"] = tf.seconds();
  out["seconds"] = t.seconds();
  rt.db.closeAll();
}

// The rule lookup alone over every item's name and barcode (read first,
// untimed), the plain walk of all rules, and the group-code test.
void ruleWalk(const std::string& dir, Results& out) {
  std::string names, urts, groups;
  int wn = 0, wu = 0, wg = 0;
  long n = 0;
  {
    // A separate engine in shared mode, closed at the block's end, so reading the fields stays
    // untimed.
    RealClock clock;
    PosixEnv env(clock);
    ThrowingErrorHandler errors;
    table::TableEngine eng(env, errors);
    eng.setExclusiveDefault(false);
    if (!eng.use(dir + "/MASTPOS")) throw std::runtime_error("cannot open MASTPOS");
    auto& a = eng.area();
    const int fn = a.fieldIndex("M_NAMA"), fu = a.fieldIndex("M_URT"), fg = a.fieldIndex("M_GROUP");
    wn = a.fieldWidth(fn);
    wu = a.fieldWidth(fu);
    wg = a.fieldWidth(fg);
    // n counts every record the walk visits; each value is appended at its field's full width.
    for (a.goTop(); !a.eof(); a.skip(1), ++n) {
      names.append(a.raw(fn));
      urts.append(a.raw(fu));
      groups.append(a.raw(fg));
    }
  }
  // The same vector is handed to each call, and its size after the call is added to the hits.
  std::vector<const sarnid::Rule*> holding;
  long hits = 0;
  // Item i's name is bytes i*wn through i*wn+wn-1; for example, wn 30 and i = 2 give bytes 60..89.
  auto name = [&](long i) { return std::string_view(names).substr(size_t(i) * size_t(wn), size_t(wn)); };
  auto urt = [&](long i) { return std::string_view(urts).substr(size_t(i) * size_t(wu), size_t(wu)); };

  Timer t;
  for (long i = 0; i < n; ++i) {
    sarnid::matchingRules(name(i), urt(i), holding);
    hits += static_cast<long>(holding.size());
  }
  out["indexed_seconds"] = t.seconds();
  out["rule_hits"] = static_cast<double>(hits);

  long walkHits = 0;
  Timer tw;
  for (long i = 0; i < n; ++i) {
    sarnid::matchingRulesByWalk(name(i), urt(i), holding);
    walkHits += static_cast<long>(holding.size());
  }
  out["walk_seconds"] = tw.seconds();
  // Only the totals are compared; a disagreement throws, and the child records "error".
  if (walkHits != hits) throw std::runtime_error("matchingRules and the plain walk disagree");

  long listed = 0;
  Timer tg;
  for (long i = 0; i < n; ++i)
    listed += sarnid2::matchesGroupCode(std::string_view(groups).substr(size_t(i) * size_t(wg), size_t(wg)));
  out["group_seconds"] = tg.seconds();
  out["listed"] = static_cast<double>(listed);
  out["items"] = static_cast<double>(n);
}

// A mismatch count of -1 means no comparison was made, printed as "-" and not counted as a
// failure.
struct SizeReport {
  long size = 0;
  Results sarnid2, sql2, sarnid, phases, sql1, floor, rules;
  long mismatches2 = -1, mismatches1 = -1;
};

// "-" stands for a rate that could not be computed from a zero time.
std::string rate(double v) { return v > 0 ? grouped(v) : "-"; }

void printTable(const std::vector<SizeReport>& reports) {
  std::printf("\n%-9s %-8s %8s %10s %6s %6s %9s %9s %8s %7s %9s %7s %6s  %s\n", "items", "job",
              "seconds", "items/s", "user", "sys", "private", "file", "floor s", "x floor",
              "SQLite s", "SQL/job", "differ", "file calls per item");
  for (const SizeReport& s : reports) {
    const double n = static_cast<double>(s.size);
    // Takes floor pass 1 for one pass, or both passes for two. For example, a job of 2 s over a
    // 0.5 s floor shows 4.00, and SQLite taking 6 s shows SQL/job 3.00.
    auto line = [&](const char* job, const Results& r, const Results& q, int passes, long differ) {
      const double mine = get(r, "seconds"), theirs = get(q, "seconds");
      double floor = get(s.floor, "floor_pass1_seconds");
      if (passes == 2) floor += get(s.floor, "floor_pass2_seconds");
      char calls[128];
      std::snprintf(calls, sizeof calls, "%.2f (%.2f lock %.2f write %.2f read)",
                    get(r, "calls_total"), get(r, "calls_locks"), get(r, "calls_writes"),
                    get(r, "calls_reads"));
      std::printf("%-9s %-8s %8.3f %10s %6.2f %6.2f %9s %9s %8.3f %7s %9.3f %7s %6s  %s%s\n",
                  grouped(n).c_str(), job, mine, rate(mine > 0 ? n / mine : 0).c_str(),
                  get(r, "user_seconds"), get(r, "system_seconds"),
                  mib(get(r, "peak_private_kb")).c_str(), mib(get(r, "peak_file_kb")).c_str(), floor,
                  floor > 0 && mine > 0 ? fixed(mine / floor, 2).c_str() : "-", theirs,
                  theirs > 0 && mine > 0 ? fixed(theirs / mine, 2).c_str() : "-",
                  differ < 0 ? "-" : grouped(static_cast<double>(differ)).c_str(), calls,
                  (get(r, "failed") != 0) || (get(q, "failed") != 0) || (get(s.floor, "failed") != 0) ? "  FAILED" : "");
    };
    line("sarnid2", s.sarnid2, s.sql2, 1, s.mismatches2);
    line("sarnid", s.sarnid, s.sql1, 2, s.mismatches1);
  }

  std::printf("\nFloor of the locking protocol (lock, 4-byte write, release per item, in record order;"
              " seconds; 'in index': one more pass in MASTPOS1's order, for comparison) and SQLite's"
              " own figures\n");
  std::printf("%-9s %8s %8s %8s %8s %7s | %-8s %7s %6s %6s %9s\n", "items", "pass 1", "pass 2",
              "us/item", "in index", "mapped", "SQLite", "seconds", "user", "sys", "peak RSS");
  for (const SizeReport& s : reports) {
    const double n = static_cast<double>(s.size);
    const Results& f = s.floor;
    const double p1 = get(f, "floor_pass1_seconds"), p2 = get(f, "floor_pass2_seconds");
    // Two lines per size: the first carries the floor's columns and sarnid2's SQLite figures; the
    // second leaves them blank for sarnid's.
    for (int k = 0; k < 2; ++k) {
      const Results& q = k == 0 ? s.sql2 : s.sql1;
      if (k == 0)
        std::printf("%-9s %8.3f %8.3f %8.3f %8.3f %7s | ", grouped(n).c_str(), p1, p2,
                    n > 0 ? (p1 + p2) / 2 / n * 1e6 : 0.0, get(f, "floor_index_order_seconds"),
                    (get(f, "floor_mapped") != 0) ? "yes" : "no");
      else
        std::printf("%-9s %8s %8s %8s %8s %7s | ", "", "", "", "", "", "");
      std::printf("%-8s %7.3f %6.2f %6.2f %9s\n", k == 0 ? "sarnid2" : "sarnid",
                  get(q, "seconds"), get(q, "user_seconds"), get(q, "system_seconds"),
                  mib(get(q, "peak_rss_kb")).c_str());
    }
  }

  std::printf("\nsarnid step by step (seconds; peak RSS after B; private memory before the passes and after each)\n");
  std::printf("%-9s %7s %7s %8s %8s %7s %8s %9s %10s %10s %10s  %s\n", "items", "open", "B", "pass 1",
              "pass 2", "flush", "total", "peak B", "before", "pass 1", "pass 2",
              "calls/item pass 1 | pass 2");
  for (const SizeReport& s : reports) {
    const Results& p = s.phases;
    char calls[200];
    std::snprintf(calls, sizeof calls, "%.2f (%.2f lock %.2f write) | %.2f (%.2f lock %.2f write)",
                  get(p, "pass1_calls_total"), get(p, "pass1_calls_locks"), get(p, "pass1_calls_writes"),
                  get(p, "pass2_calls_total"), get(p, "pass2_calls_locks"), get(p, "pass2_calls_writes"));
    std::printf("%-9s %7.3f %7.3f %8.3f %8.3f %7.3f %8.3f %9s %10s %10s %10s  %s%s\n",
                grouped(static_cast<double>(s.size)).c_str(), get(p, "open_seconds"),
                get(p, "b_seconds"), get(p, "pass1_seconds"), get(p, "pass2_seconds"),
                get(p, "flush_seconds"), get(p, "seconds"), mib(get(p, "b_rss_kb")).c_str(),
                mib(get(p, "ready_private_kb")).c_str(), mib(get(p, "pass1_private_kb")).c_str(),
                mib(get(p, "pass2_private_kb")).c_str(), calls,
                (get(p, "failed") != 0) ? "  FAILED" : "");
  }

  std::printf("\nSQLite step by step (seconds, one transaction)\n");
  std::printf("%-9s %8s %8s %8s %8s %8s %9s %10s\n", "items", "pass 1", "index", "kode", "rules",
              "commit", "total", "sarnid2");
  for (const SizeReport& s : reports) {
    // The steps come from sarnid's SQLite run; the last column is sarnid2's SQLite total for
    // comparison.
    const Results& q = s.sql1;
    std::printf("%-9s %8.3f %8.3f %8.3f %8.3f %8.3f %9.3f %10.3f\n",
                grouped(static_cast<double>(s.size)).c_str(), get(q, "pass1_seconds"),
                get(q, "index_seconds"), get(q, "pass2a_seconds"), get(q, "pass2b_seconds"),
                get(q, "commit_seconds"), get(q, "seconds"), get(s.sql2, "seconds"));
  }

  std::printf("\nRule lookup alone (ns per item) and its share of pass 2\n");
  std::printf("%-9s %14s %14s %14s %14s %12s\n", "items", "matchingRules", "plain walk",
              "pass 2 item", "rules share", "group code");
  for (const SizeReport& s : reports) {
    const double n = static_cast<double>(s.size);
    // Nanoseconds per item; a size is at least 10, so n is never zero here.
    const double idx = get(s.rules, "indexed_seconds") / n * 1e9;
    const double walk = get(s.rules, "walk_seconds") / n * 1e9;
    const double pass2 = get(s.phases, "pass2_seconds") / n * 1e9;
    std::printf("%-9s %14.1f %14.1f %14.1f %13.2f%% %12.1f\n", grouped(n).c_str(), idx, walk, pass2,
                pass2 > 0 ? 100.0 * idx / pass2 : 0.0, get(s.rules, "group_seconds") / n * 1e9);
  }
}

// The key fastestOf uses for the floor, since lockFloor records its passes' times and no
// "seconds".
double floorSeconds(const Results& r) {
  return get(r, "floor_pass1_seconds") + get(r, "floor_pass2_seconds");
}

int run(int argc, char** argv) {
  Args args(argc, argv);
  if (args.flag("--help") || args.flag("-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // Every size is checked before anything is made, so one bad size stops the run at once.
  const std::vector<long> sizes = args.numbers("--sizes", {10000, 100000, 1000000});
  for (long s : sizes) {
    if (s < 10 || s > 1000000) {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  const bool keep = args.flag("--keep");
  // Accepted from 1 through 20.
  const int repeat = static_cast<int>(args.number("--repeat", 1));
  if (repeat < 1 || repeat > 20) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string only = args.value("--only", "");
  BenchDir root(args.value("--dir", ""), keep);
  if (root.path().empty()) {
    std::fprintf(stderr, "cannot make the bench folder\n");
    return 1;
  }
  std::printf("bench folder: %s%s\n", root.path().c_str(), keep ? " (kept)" : "");

  std::vector<SizeReport> reports;
  bool failed = false;
  for (long size : sizes) {
    SizeReport s;
    s.size = size;
    // Each size gets its own shop folder and database under the bench folder.
    const std::string dir = root.file("shop-" + std::to_string(size));
    const std::string db = root.file("shop-" + std::to_string(size) + ".sqlite");
    std::printf("%s items: making the shop", grouped(static_cast<double>(size)).c_str());
    std::fflush(stdout);
    // Only the jobs' tables are made; a failure throws and ends the run.
    makeShopInChild(dir, size, false);

    if (wants(only, "sarnid2")) {
      std::printf(", sarnid2");
      std::fflush(stdout);
      s.sarnid2 = fastestOf(repeat, [&](Results& out) {
        runProgram(dir, sarnid2::groupJob, sarnid2::kFinalText, size, out);
      });
    }
    if (wants(only, "sql2") || wants(only, "sql1")) {
      std::printf(", loading SQLite");
      std::fflush(stdout);
      // One load serves both SQLite runs; a failed load throws, since neither could run without
      // it.
      Results load = runInChild([&](Results& out) { loadShopIntoSqlite(dir, db, out); });
      if (get(load, "failed") != 0) throw std::runtime_error("loading the shop into SQLite failed");
      // Printed only for the first size, while reports is still empty.
      if (args.flag("--print-sql") && reports.empty())
        std::printf("\n-- sarnid2\n%s-- sarnid\n%s", groupJobSql(db).c_str(), nameJobSql(db).c_str());
    }
    if (wants(only, "sql2")) {
      std::printf(", SQLite sarnid2");
      std::fflush(stdout);
      // The comparison runs in the same child, right after SQLite's update, against the shop as
      // the job left it.
      s.sql2 = runInChild([&](Results& out) {
        runGroupJobSql(db, out);
        out["differ"] = static_cast<double>(compareWithShop(dir, db));
      });
      // Kept only when the job itself ran; a missing "differ" from a failed child becomes -1.
      if (wants(only, "sarnid2")) s.mismatches2 = static_cast<long>(get(s.sql2, "differ", -1));
    }
    if (wants(only, "sarnid")) {
      std::printf(", sarnid");
      std::fflush(stdout);
      // Runs after sarnid2's comparison, so sql1's comparison sees what sarnid wrote.
      s.sarnid = fastestOf(repeat, [&](Results& out) {
        runProgram(dir, sarnid::nameJob, sarnid::kFinalText, size, out);
      });
    }
    if (wants(only, "sql1")) {
      std::printf(", SQLite sarnid");
      std::fflush(stdout);
      s.sql1 = runInChild([&](Results& out) {
        runNameJobSql(db, out);
        out["differ"] = static_cast<double>(compareWithShop(dir, db));
      });
      if (wants(only, "sarnid")) s.mismatches1 = static_cast<long>(get(s.sql1, "differ", -1));
    }
    if (wants(only, "floor")) {
      // After the comparisons: it writes M_VEND of every item.
      std::printf(", floor");
      std::fflush(stdout);
      s.floor = fastestOf(repeat, [&](Results& out) { lockFloor(dir, out); }, floorSeconds);
    }
    if (wants(only, "phases")) {
      std::printf(", sarnid by steps");
      std::fflush(stdout);
      s.phases = runInChild([&](Results& out) { nameJobPhases(dir, size, out); });
    }
    if (wants(only, "rules")) {
      std::printf(", rules");
      // Runs in a child of its own, like the other steps, so its memory is measured apart.
      s.rules = runInChild([&](Results& out) { ruleWalk(dir, out); });
    }
    std::printf("\n");

    // A step that was not run has no "failed" entry and counts as passed.
    for (const Results* r : {&s.sarnid2, &s.sql2, &s.sarnid, &s.sql1, &s.floor, &s.phases, &s.rules})
      failed = failed || get(*r, "failed") != 0;
    // Any item whose category differs fails the run; -1, for no comparison, does not.
    failed = failed || s.mismatches1 > 0 || s.mismatches2 > 0;
    reports.push_back(s);
    // Removed per size, so large shops do not pile up on the disk before the next size.
    if (!keep) {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
      std::filesystem::remove(db, ec);
    }
  }
  printTable(reports);
  std::printf("\nseconds: the whole program; items/s: items of MASTPOS (deleted ones included) over\n"
              "that time. private, file: peak resident memory of the program's own and of mapped\n"
              "files (code, libraries, mapped tables: the system's file cache). floor s: the\n"
              "locking protocol's floor for the job's passes (1 for sarnid2, 2 for sarnid);\n"
              "x floor: the job's time over it. SQL/job > 1: the job is faster than SQLite.\n"
              "differ: items whose category differs between the job and SQLite (0 expected).\n"
              "file calls: calls on the table and index files (each one system call) over the\n"
              "whole program, per item.\n");
  // Exit status 1 when any step failed or any comparison found differences.
  return failed ? 1 : 0;
}

}  // namespace
}  // namespace pos::bench

// Errors outside the children, such as a failed make or load, end with status 1 and the message.
int main(int argc, char** argv) {
  try {
    return pos::bench::run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "jobs_bench: %s\n", e.what());
    return 1;
  }
}
