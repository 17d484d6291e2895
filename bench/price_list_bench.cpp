// price_list_bench: what each key of the price list (DAFHRG) costs on a
// shop of many items, with its stock table (make_shop makes both). The real
// routine runs in a child process on a headless terminal fed with a script
// of keys; the time of a key is the wall time from the moment the terminal
// hands it over to the moment the program waits for the next key (one
// frame of the screen), and the file calls in between are counted at the
// Env, beside the rows the browse read (the calls of SEEKSTKT, one per
// row). Nothing here asserts a time.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "library/library.h"
#include "lookups/lookup.h"
#include "platform/console/headless_terminal.h"
#include "platform/console/keys.h"
#include "platform/runtime/runtime.h"

namespace pos::bench {
namespace {

constexpr const char* kUsage =
    "usage: price_list_bench [--items N] [--dir PARENT] [--keep]\n"
    "  --items N     items in the shop, 10..1000000 (default 1000000; 1e4 for a quick run)\n"
    "  --dir PARENT  folder under which the bench folder is made (default: the temp folder)\n"
    "  --keep        keep the bench folder\n";

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// A headless terminal that notes when the program starts and ends each
// wait for a key (a wait without limit: the program has nothing left to do
// but wait for its user).
class TimingTerminal : public HeadlessTerminal {
 public:
  struct Wait {
    Clock::time_point entered, left;
    FileCalls callsAtEntry, callsAtLeave;
    long rowsAtEntry = 0, rowsAtLeave = 0;
  };
  TimingTerminal(VirtualClock& clock, const FileCalls& calls, const long& rows)
      : HeadlessTerminal(clock), calls_(calls), rows_(rows) {}

  std::optional<int> readKey(int64_t timeoutMs) override {
    if (timeoutMs >= 0) return HeadlessTerminal::readKey(timeoutMs);
    Wait w;
    w.entered = Clock::now();
    w.callsAtEntry = calls_;
    w.rowsAtEntry = rows_;
    std::optional<int> k = HeadlessTerminal::readKey(timeoutMs);
    w.callsAtLeave = calls_;
    w.rowsAtLeave = rows_;
    w.left = Clock::now();
    waits.push_back(w);
    return k;
  }
  std::vector<Wait> waits;

 private:
  const FileCalls& calls_;
  const long& rows_;
};

// One key of the script, and the group it is reported in ("" for none).
struct Step {
  int key;
  const char* group;
};

// The groups, in the order they are reported.
const char* const kGroups[] = {
    "open: tables, the first screen",
    "Down within the window",
    "Down past the window (one row in)",
    "PgDn",
    "PgUp",
    "Ctrl+PgDn (the last item)",
    "Ctrl+PgUp (the first item)",
    "F1 (the search line opens)",
    "F1 search by name, Enter",
    "F1 search by code, Enter",
    "F1, Esc (the first item by code)",
    "Enter (the next browse)",
};
enum Group { kOpen, kDownIn, kDownOut, kPgDn, kPgUp, kBottom, kTop, kF1, kByName, kByCode, kF1Esc, kEnter };

std::vector<Step> script() {
  using namespace keys;
  std::vector<Step> s;
  auto add = [&](int key, int group, int times = 1) {
    for (int i = 0; i < times; ++i) s.push_back({key, group < 0 ? "" : kGroups[group]});
  };
  auto type = [&](std::string_view text) {
    for (char c : text) add(static_cast<unsigned char>(c), -1);
  };
  add(PgDn, kPgDn, 100);
  add(Down, kDownIn, 9);
  add(Down, kDownOut, 50);
  add(PgUp, kPgUp, 50);
  for (int i = 0; i < 10; ++i) {
    add(CtrlPgDn, kBottom);
    add(CtrlPgUp, kTop);
  }
  // Starts of names and codes that every demo shop has (a search that
  // finds nothing would wait for a key behind its message).
  for (const char* name : {"SUSU UHT", "BEDAK", "TISU", "ZWITSAL", "KOPI", "BISKUIT", "MINYAK", "SABUN CAIR"}) {
    add(F1, kF1);
    type(name);
    add(Enter, kByName);
    add(PgDn, kPgDn, 5);
  }
  for (const char* code : {"1", "25", "503", "0", "98"}) {
    add(F1, kF1);
    type(code);
    add(Enter, kByCode);
  }
  for (int i = 0; i < 5; ++i) {
    add(F1, kF1);
    add(Esc, kF1Esc);
  }
  add(Enter, kEnter, 5);
  add(Esc, -1);
  return s;
}

// The prefix of a group's results.
std::string groupKey(size_t g) {
  char b[16];
  std::snprintf(b, sizeof b, "g%zu_", g);
  return b;
}

void measure(const std::string& dir, Results& out) {
  std::filesystem::current_path(dir);
  VirtualClock clock;
  PosixEnv posix(clock);
  CountingEnv env(posix);
  long rows = 0;
  TimingTerminal term(clock, env.total(), rows);
  Console con(term, clock);
  Runtime rt(env, con);
  registerLibrary(rt);
  // SEEKSTKT counts the rows the browse reads: one call for each.
  for (const RoutineDef& def : lookups::lookupRoutines()) {
    if (std::string_view(def.name) != "SEEKSTKT") continue;
    rt.define(def.name, [def, &rows](Runtime& r, pos::Args& a) {
      ++rows;
      return def.run(r, a, def);
    });
  }
  rt.db.setExclusiveDefault(false);
  rt.vars.makePublic("NO_LYR") = Value(0);
  rt.vars.makePublic("GETLIST") = Value::array();
  rt.vars.makePublic("MASTER") = Value("KASIR");
  rt.vars.makePublic("INVOICE") = Value("FAKTUR");
  rt.vars.makePublic("SKU") = Value("");

  const std::vector<Step> steps = script();
  for (const Step& s : steps) term.pushKey(s.key);
  const Clock::time_point start = Clock::now();
  const FileCalls startCalls = env.total();
  rt.call("DAFHRG");
  const Clock::time_point end = Clock::now();
  if (term.waits.size() < steps.size())
    throw std::runtime_error("the price list read " + std::to_string(term.waits.size()) + " of " +
                             std::to_string(steps.size()) + " keys; the last screen:\n" + con.screen().rowText(22));

  // What each key cost: from its wait's end to the next wait's start.
  struct Sample {
    double ms;
    long rows;
    FileCalls calls;
  };
  std::vector<std::vector<Sample>> byGroup(std::size(kGroups));
  const auto& w = term.waits;
  byGroup[kOpen].push_back(
      {msSince(start, w[0].entered), w[0].rowsAtEntry, w[0].callsAtEntry - startCalls});
  for (size_t i = 0; i + 1 < steps.size(); ++i) {
    if (*steps[i].group == 0) continue;
    const auto g = static_cast<size_t>(std::find(std::begin(kGroups), std::end(kGroups), steps[i].group) -
                                       std::begin(kGroups));
    byGroup[g].push_back({msSince(w[i].left, w[i + 1].entered), w[i + 1].rowsAtEntry - w[i].rowsAtLeave,
                          w[i + 1].callsAtEntry - w[i].callsAtLeave});
  }
  out["total_seconds"] = std::chrono::duration<double>(end - start).count();
  for (size_t g = 0; g < byGroup.size(); ++g) {
    std::vector<Sample>& v = byGroup[g];
    if (v.empty()) continue;
    std::sort(v.begin(), v.end(), [](const Sample& a, const Sample& b) { return a.ms < b.ms; });
    FileCalls calls;
    long rowsRead = 0;
    for (const Sample& s : v) {
      calls += s.calls;
      rowsRead += s.rows;
    }
    const std::string p = groupKey(g);
    const double n = static_cast<double>(v.size());
    out[p + "count"] = n;
    out[p + "median_ms"] = v[v.size() / 2].ms;
    out[p + "max_ms"] = v.back().ms;
    out[p + "rows"] = static_cast<double>(rowsRead) / n;
    recordCalls(calls, out, p + "calls_", n);
    if (rowsRead > 0) recordCalls(calls, out, p + "row_", static_cast<double>(rowsRead));
    out[p + "opens"] = static_cast<double>(calls.other) / n;
  }
}

int run(int argc, char** argv) {
  Args args(argc, argv);
  if (args.flag("--help")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  const long items = std::clamp(args.number("--items", 1000000), 10L, 1000000L);
  BenchDir root(args.value("--dir", ""), args.flag("--keep"));
  const std::string dir = root.file("shop");
  std::printf("making a shop of %s items with its stock table", grouped(static_cast<double>(items)).c_str());
  std::fflush(stdout);
  const double made = makeShopInChild(dir, items);
  std::printf(" (%.1f s) in %s\n", made, dir.c_str());

  const Results r = runInChild([&](Results& out) { measure(dir, out); });
  if (get(r, "failed") != 0) {
    std::fprintf(stderr, "price_list_bench: the measurement failed\n");
    return 1;
  }
  std::printf("\n%-36s %6s %9s %9s %6s %11s %10s  %s\n", "key", "times", "median ms", "max ms", "rows",
              "calls/key", "calls/row", "a row's calls: open+size read lock unlock");
  for (size_t g = 0; g < std::size(kGroups); ++g) {
    const std::string p = groupKey(g);
    if (get(r, p + "count") == 0) continue;
    char perRow[16] = "-", parts[64] = "";
    if (get(r, p + "row_total") > 0) {
      std::snprintf(perRow, sizeof perRow, "%.1f", get(r, p + "row_total"));
      std::snprintf(parts, sizeof parts, "%.2f %.2f %.2f %.2f", get(r, p + "opens") / get(r, p + "rows"),
                    get(r, p + "row_reads"), get(r, p + "row_locks"), get(r, p + "row_unlocks"));
    }
    std::printf("%-36s %6.0f %9.3f %9.3f %6.1f %11.1f %10s  %s\n", kGroups[g], get(r, p + "count"),
                get(r, p + "median_ms"), get(r, p + "max_ms"), get(r, p + "rows"), get(r, p + "calls_total"), perRow,
                parts);
  }
  std::printf("\nwhole script %.2f s; peak private memory %s, mapped files %s\n", get(r, "total_seconds"),
              mib(get(r, "peak_private_kb")).c_str(), mib(get(r, "peak_file_kb")).c_str());
  return 0;
}

}  // namespace
}  // namespace pos::bench

int main(int argc, char** argv) { return pos::bench::run(argc, argv); }
