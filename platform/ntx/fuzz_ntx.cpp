// libFuzzer target: the input bytes are an index file. Opening, walking,
// seeking, changing and checking it must never crash, read out of bounds
// or hang; faults are reported through Status.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/ntx/ntx.h"

namespace {

// A private folder for the input file, removed when the fuzzer ends.
struct FuzzDir {
  std::string dir;
  std::string file;
  FuzzDir() {
    char tmpl[] = "/tmp/ntx_fuzz_XXXXXX";
    const char* d = mkdtemp(tmpl);
    dir = d ? d : "/tmp";
    file = dir + "/in.ntx";
  }
  ~FuzzDir() {
    unlink(file.c_str());
    if (dir != "/tmp") rmdir(dir.c_str());
  }
};

void exercise(pos::ntx::NtxIndex& ix) {
  using pos::ntx::Entry;
  Entry e;
  int steps = 0;
  for (bool ok = ix.first(e); ok && steps < 2000; ok = ix.next(Entry(e), e)) ++steps;
  steps = 0;
  for (bool ok = ix.last(e); ok && steps < 2000; ok = ix.prev(Entry(e), e)) ++steps;
  for (const char* p : {"", "A", "K05", "\xff\xff", "zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz"}) {
    if (ix.seek(p, e)) ix.next(e, e);
  }
  for (uint32_t r = 1; r <= 40; ++r) {
    std::string key(1, static_cast<char>('A' + r % 7));
    ix.insert(Entry{key, r});
  }
  for (uint32_t r = 1; r <= 40; r += 3) ix.remove(Entry{std::string(1, static_cast<char>('A' + r % 7)), r});
  if (ix.first(e)) ix.remove(e);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static pos::RealClock clock;
  static pos::PosixEnv env(clock);
  static FuzzDir where;
  const std::string& path = where.file;
  {
    std::unique_ptr<pos::File> f;
    if (env.open(path, pos::OpenMode::Create, f) != 0) return 0;
    if (size > 0 && f->writeAt(0, data, size) != 0) return 0;
  }
  pos::ntx::checkTree(env, path);
  for (bool exclusive : {false, true}) {
    std::unique_ptr<pos::ntx::NtxIndex> ix;
    if (pos::ntx::NtxIndex::open(env, path, exclusive, ix).ok()) exercise(*ix);
    std::vector<pos::ntx::Entry> entries;
    pos::ntx::checkTree(env, path, &entries);
  }
  return 0;
}
