// libFuzzer target: the input bytes are a table file. Opening it, walking
// every record both ways and reading every field must never crash, read out
// of bounds or hang; a bad file is reported through the error handler.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/table/table.h"

namespace {

const std::string& fuzzDir() {
  static const std::string dir = [] {
    char tmpl[] = "/tmp/dbf_fuzz_XXXXXX";
    const char* d = mkdtemp(tmpl);
    return std::string(d ? d : "/tmp");
  }();
  return dir;
}

// Answers Default to everything (Retry would repeat the same failure).
class DefaultHandler : public pos::ErrorHandler {
 public:
  pos::ErrorChoice raise(const pos::Error&) override { return pos::ErrorChoice::Default; }
};

void readAll(pos::table::WorkArea& a) {
  for (int i = 0; i < a.fieldCount(); ++i) {
    pos::Value v = a.get(i);
    (void)v;
    (void)a.raw(i);
  }
  (void)a.deleted();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzzDir() + "/F.dbf";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  if (size > 0) std::fwrite(data, 1, size, f);
  std::fclose(f);

  pos::VirtualClock clock;
  pos::PosixEnv env(clock);
  DefaultHandler handler;
  pos::table::TableEngine engine(env, handler);
  if (!engine.use(path, std::nullopt, true, true)) return 0;
  pos::table::WorkArea& a = engine.area();
  int steps = 0;
  for (a.goTop(); !a.eof() && steps < 5000; a.skip(), ++steps) readAll(a);
  readAll(a);  // the phantom record
  steps = 0;
  for (a.goBottom(); !a.bof() && steps < 5000; a.skip(-1), ++steps) readAll(a);
  a.goTo(a.lastRec() / 2 + 1);
  readAll(a);
  engine.closeAll();
  return 0;
}
