// Small helpers shared by the bench programs: a wall-clock timer, peak
// memory (all of it, and the program's own apart from pages of mapped
// files), running a measurement in a fresh child process (so that its peak
// memory is its own) and keeping the fastest of several, recording the
// calls counted on the files, the steps asked for, and number formatting.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/env/counting_env.h"
#include "platform/env/env.h"

namespace pos::bench {

class Timer {
 public:
  Timer() : start_(std::chrono::steady_clock::now()) {}
  double seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }

 private:
  std::chrono::steady_clock::time_point start_;
};

// Peak resident memory of this process so far, in KiB.
inline long peakRssKb() {
  rusage ru{};
  ::getrusage(RUSAGE_SELF, &ru);
  return ru.ru_maxrss;
}

// Processor time of this process so far, in user space and in the kernel.
struct CpuTimes {
  double user = 0, system = 0;
};
inline CpuTimes cpuTimes() {
  rusage ru{};
  ::getrusage(RUSAGE_SELF, &ru);
  auto secs = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return {secs(ru.ru_utime), secs(ru.ru_stime)};
}

// Resident memory now, in KiB.
inline long currentRssKb() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// Resident memory now by kind, in KiB: the program's own (anonymous pages:
// heap, stacks, data it wrote) and pages of mapped files (its code and
// libraries, and mapped tables: pages of the system's file cache, which
// the system writes back and drops as it needs).
struct Resident {
  long privateKb = 0, fileKb = 0;
};
inline Resident residentNow() {
  Resident r;
  if (FILE* f = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
      long v = 0;
      if (std::sscanf(line, "RssAnon: %ld", &v) == 1) r.privateKb = v;
      if (std::sscanf(line, "RssFile: %ld", &v) == 1) r.fileKb = v;
    }
    std::fclose(f);
  }
  return r;
}

// The peaks of residentNow() while it lives, sampled every 5 ms on a thread
// of its own (the system keeps no peak of each kind apart).
class ResidentPeaks {
 public:
  ResidentPeaks() : thread_([this] {
      while (!stop_.load()) {
        sample();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }) {}
  ~ResidentPeaks() { finish(); }
  ResidentPeaks(const ResidentPeaks&) = delete;
  ResidentPeaks& operator=(const ResidentPeaks&) = delete;
  // Stops sampling (after one last sample) and returns the peaks.
  Resident finish() {
    if (thread_.joinable()) {
      stop_.store(true);
      thread_.join();
      sample();
    }
    return peak_;
  }

 private:
  void sample() {
    Resident r = residentNow();
    if (r.privateKb > peak_.privateKb) peak_.privateKb = r.privateKb;
    if (r.fileKb > peak_.fileKb) peak_.fileKb = r.fileKb;
  }
  Resident peak_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Numbers a child hands back to the parent, by name.
using Results = std::map<std::string, double>;

// Runs `fn` in a forked child and returns what it recorded, with
// "peak_rss_kb" (the child's own peak), "start_rss_kb" (what it had when
// it began: the pages it shares with the parent), "peak_private_kb" and
// "peak_file_kb" (the peaks of each kind, see Resident) and the processor
// time added. A child that fails records "error" or dies; then "failed" is
// set.
inline Results runInChild(const std::function<void(Results&)>& fn) {
  std::fflush(stdout);
  std::fflush(stderr);
  int fds[2];
  Results out;
  if (::pipe(fds) != 0) {
    out["failed"] = 1;
    return out;
  }
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    Results r;
    r["start_rss_kb"] = static_cast<double>(currentRssKb());
    ResidentPeaks peaks;
    const CpuTimes cpu0 = cpuTimes();
    try {
      fn(r);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "bench child: %s\n", e.what());
      r["error"] = 1;
    }
    const CpuTimes cpu1 = cpuTimes();
    const Resident peak = peaks.finish();
    r["peak_private_kb"] = static_cast<double>(peak.privateKb);
    r["peak_file_kb"] = static_cast<double>(peak.fileKb);
    r["user_seconds"] = cpu1.user - cpu0.user;
    r["system_seconds"] = cpu1.system - cpu0.system;
    r["peak_rss_kb"] = static_cast<double>(peakRssKb());
    std::ostringstream s;
    s.precision(17);
    for (const auto& [k, v] : r) s << k << ' ' << v << '\n';
    const std::string text = s.str();
    size_t done = 0;
    while (done < text.size()) {
      ssize_t w = ::write(fds[1], text.data() + done, text.size() - done);
      if (w <= 0) break;
      done += static_cast<size_t>(w);
    }
    ::close(fds[1]);
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string text;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0)
    out["failed"] = 1;
  std::istringstream in(text);
  std::string k;
  double v;
  while (in >> k >> v) out[k] = v;
  if (out.count("error")) out["failed"] = 1;
  return out;
}

inline double get(const Results& r, const std::string& k, double dflt = 0) {
  auto it = r.find(k);
  return it == r.end() ? dflt : it->second;
}

// Makes a shop of `items` items (make_shop's defaults, seed 1) in `dir`, in a
// child process so that its memory does not count for the measurements, and
// has its files written back to the disk; returns the seconds it took.
// Throws when it fails. Without `libraryTables` only the jobs' tables are
// made (as make_shop --jobs-only).
double makeShopInChild(const std::string& dir, long items, bool libraryTables = true);

// "1,234,567" for whole numbers; a few significant digits otherwise.
inline std::string grouped(double v) {
  long long n = static_cast<long long>(v + (v < 0 ? -0.5 : 0.5));
  bool neg = n < 0;
  const std::string digits = std::to_string(neg ? -n : n);
  std::string s = neg ? "-" : "";
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) s += ',';
    s += digits[i];
  }
  return s;
}

inline std::string fixed(double v, int decimals) {
  char b[64];
  std::snprintf(b, sizeof b, "%.*f", decimals, v);
  return b;
}

inline std::string mib(double kb) { return fixed(kb / 1024.0, 1) + " MiB"; }

// Records calls made on files (counted by pos::CountingEnv, whose every
// call of PosixEnv's File is one system call) under `prefix`, divided by
// `per` (calls per item).
inline void recordCalls(const FileCalls& c, Results& r, const std::string& prefix, double per) {
  r[prefix + "reads"] = static_cast<double>(c.reads) / per;
  r[prefix + "writes"] = static_cast<double>(c.writes) / per;
  r[prefix + "locks"] = static_cast<double>(c.locks()) / per;
  r[prefix + "unlocks"] = static_cast<double>(c.unlocks) / per;
  r[prefix + "syncs"] = static_cast<double>(c.syncs) / per;
  r[prefix + "total"] = static_cast<double>(c.total()) / per;
}

// Runs `fn` in a fresh child `times` times and keeps the run whose `key`
// (by default its "seconds") is smallest; a failed run is kept at once.
inline Results fastestOf(long times, const std::function<void(Results&)>& fn,
                         const std::function<double(const Results&)>& key =
                             [](const Results& r) { return get(r, "seconds"); }) {
  Results best;
  for (long i = 0; i < times; ++i) {
    Results r = runInChild(fn);
    if (get(r, "failed") != 0) return r;
    if (i == 0 || key(r) < key(best)) best = r;
  }
  return best;
}

// Whether `step` is among the comma-separated steps of --only (all when
// it is empty).
inline bool wants(const std::string& only, const std::string& step) {
  if (only.empty()) return true;
  return ("," + only + ",").find("," + step + ",") != std::string::npos;
}

// A folder for the bench's files: under `parent` (or the system's temporary
// folder), removed at the end unless kept.
class BenchDir {
 public:
  BenchDir(const std::string& parent, bool keep);
  ~BenchDir();
  BenchDir(const BenchDir&) = delete;
  BenchDir& operator=(const BenchDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
  bool keep_;
};

// Reads "--name value" and "--flag" options.
class Args {
 public:
  Args(int argc, char** argv) : args_(argv + 1, argv + argc) {}
  bool flag(const std::string& name) const;
  std::string value(const std::string& name, const std::string& dflt) const;
  long number(const std::string& name, long dflt) const;
  // Comma-separated whole numbers ("10000,100000").
  std::vector<long> numbers(const std::string& name, const std::vector<long>& dflt) const;

 private:
  std::vector<std::string> args_;
};

}  // namespace pos::bench
