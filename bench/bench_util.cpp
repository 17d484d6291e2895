/*
 * Helpers for benchmark programs: a temporary working directory removed on destruction unless
 * kept, lookups in a command line's words, count parsing that accepts exponent forms, and timing
 * of building a shop in a child process. Counts reach number and numbers only through parseCount.
 */
#include "bench/bench_util.h"

#include <filesystem>
#include <stdexcept>

#include "tools/shop_maker.h"

namespace pos::bench {

BenchDir::BenchDir(const std::string& parent, bool keep) : keep_(keep) {
  std::string base = parent.empty() ? std::filesystem::temp_directory_path().string() : parent;
  std::filesystem::create_directories(base);
  std::string tmpl = base + "/pos-bench-XXXXXX";
  // mkdtemp replaces the XXXXXX in place; on failure path_ stays empty, and the destructor then
  // removes nothing.
  char* p = ::mkdtemp(tmpl.data());
  path_ = p ? std::string(p) : std::string();
}

BenchDir::~BenchDir() {
  if (keep_ || path_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

bool Args::flag(const std::string& name) const {
  for (const auto& a : args_)
    if (a == name) return true;
  return false;
}

std::string Args::value(const std::string& name, const std::string& dflt) const {
  // The first occurrence of the name wins; a name given as the last word has no value and yields
  // dflt.
  for (size_t i = 0; i + 1 < args_.size(); ++i)
    if (args_[i] == name) return args_[i + 1];
  return dflt;
}

namespace {
// Accepts "1000000", "1e6" and "10^6".
long parseCount(const std::string& s, long dflt) {
  auto caret = s.find('^');
  // "10^6" multiplies the base six times, giving 1000000; the exponent is cut toward zero, and one
  // below 1 gives 1.
  if (caret != std::string::npos) {
    double b = std::strtod(s.substr(0, caret).c_str(), nullptr);
    double e = std::strtod(s.substr(caret + 1).c_str(), nullptr);
    double v = 1;
    for (int i = 0; i < static_cast<int>(e); ++i) v *= b;
    return static_cast<long>(v);
  }
  char* end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  // A string with no leading number gives dflt; trailing text after a number is ignored, so "1e6x"
  // gives 1000000.
  if (end == s.c_str()) return dflt;
  return static_cast<long>(v);
}
}  // namespace

long Args::number(const std::string& name, long dflt) const {
  std::string v = value(name, "");
  return v.empty() ? dflt : parseCount(v, dflt);
}

std::vector<long> Args::numbers(const std::string& name, const std::vector<long>& dflt) const {
  std::string v = value(name, "");
  if (v.empty()) return dflt;
  std::vector<long> out;
  size_t start = 0;
  // Empty parts are skipped, so "1e3,,5" gives {1000, 5}; an unparsable part gives 0.
  while (start <= v.size()) {
    size_t comma = v.find(',', start);
    std::string part = v.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (!part.empty()) out.push_back(parseCount(part, 0));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

double makeShopInChild(const std::string& dir, long items, bool libraryTables) {
  Results r = runInChild([&](Results& out) {
    RealClock clock;
    PosixEnv env(clock);
    tools::ShopOptions opt;
    opt.dir = dir;
    opt.items = items;
    opt.libraryTables = libraryTables;
    Timer t;
    std::string err = tools::makeShop(env, opt);
    if (!err.empty()) throw std::runtime_error(err);
    // The shop's files written back now, so that the first program's flush
    // does not write back the shop as well.
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      std::unique_ptr<File> f;
      if (env.open(entry.path().string(), OpenMode::Read, f) == 0) f->sync();
    }
    out["seconds"] = t.seconds();
  });
  // The shop's error, thrown inside the child, is seen here only as a nonzero "failed" in its
  // results.
  if (get(r, "failed") != 0) throw std::runtime_error("make_shop failed in " + dir);
  return get(r, "seconds");
}

}  // namespace pos::bench
