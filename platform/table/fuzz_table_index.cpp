// libFuzzer target: the input bytes are a table file and an index file on
// it, as a batch job meets them after a crash or a bad copy. The table is
// opened shared with the index as its order, walked in index order with
// every record locked, its last field written and the lock released (the
// jobs' walk), then sought for a few keys. It must never crash, read out of
// bounds or hang, and it must never change a byte of the table other than
// the last field of a record within the count and the header's date.
//
// Input: two bytes (little-endian) giving the table file's length, the
// table file, then the index file.
//
// Errors are answered as a user can answer them: Default where it is
// offered, otherwise Quit (the program ends; the tables close on the way).
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/table/table.h"

namespace {

// A private folder for the input files, removed when the fuzzer ends.
struct FuzzDir {
  std::string dir, table, index;
  FuzzDir() {
    char tmpl[] = "/tmp/table_index_fuzz_XXXXXX";
    const char* d = mkdtemp(tmpl);
    dir = d ? d : "/tmp";
    table = dir + "/T.dbf";
    index = dir + "/T.ntx";
  }
  ~FuzzDir() {
    unlink(table.c_str());
    unlink(index.c_str());
    if (dir != "/tmp") rmdir(dir.c_str());
  }
};

class UserLikeHandler : public pos::ErrorHandler {
 public:
  pos::ErrorChoice raise(const pos::Error& e) override {
    if (e.canDefault) return pos::ErrorChoice::Default;
    throw pos::ProgramEnd{1};
  }
};

bool writeFile(pos::Env& env, const std::string& path, const uint8_t* data, size_t size) {
  std::unique_ptr<pos::File> f;
  if (env.open(path, pos::OpenMode::Create, f) != 0) return false;
  return size == 0 || f->writeAt(0, data, size) == 0;
}

std::string readFile(pos::Env& env, const std::string& path) {
  std::unique_ptr<pos::File> f;
  uint64_t size = 0;
  if (env.open(path, pos::OpenMode::Read, f) != 0 || f->size(size) != 0) return {};
  std::string out(size, '\0');
  size_t got = 0;
  if (size > 0 && f->readAt(0, out.data(), out.size(), got) != 0) return {};
  out.resize(got);
  return out;
}

// Where the run may have written: the last field of records 1..count, as
// the table's own header lays them out.
struct Writable {
  bool open = false;
  uint64_t headerLen = 0, recLen = 0, count = 0, fieldOffset = 0, fieldWidth = 0;
  bool allows(uint64_t at) const {
    if (at >= 1 && at <= 3) return true;  // the date of last update
    if (!open || at < headerLen) return false;
    const uint64_t r = (at - headerLen) / recLen;
    const uint64_t in = (at - headerLen) % recLen;
    return r < count && in >= fieldOffset && in < fieldOffset + fieldWidth;
  }
};

void run(pos::table::TableEngine& engine, const std::string& table, const std::string& index,
         Writable& writable) {
  if (!engine.use(table, std::nullopt, false)) return;
  pos::table::WorkArea& a = engine.area();
  const int last = a.fieldCount() - 1;
  if (last < 0) return;
  writable.open = true;
  const pos::table::FieldDesc& f = a.field(last);
  writable.fieldOffset = f.offset;
  writable.fieldWidth = f.width;
  writable.count = a.lastRec();
  if (!a.ordListAdd(index)) return;
  for (a.goTop(); !a.eof(); a.skip()) {
    if (!a.rlock()) continue;
    a.putRaw(last, "FUZZ");
    a.unlock();
  }
  for (const char* key : {"", "A", "K05", "\xff\xff", "zzzzzzzzzzzzzzzz"}) {
    if (a.seek(pos::Value(std::string(key))) && a.rlock()) {
      a.putRaw(last, "SEEK");
      a.unlock();
    }
  }
  a.goBottom();
  for (int steps = 0; !a.bof() && steps < 100; ++steps) a.skip(-1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static pos::VirtualClock clock;
  static pos::PosixEnv env(clock);
  static FuzzDir where;
  if (size < 2) return 0;
  const size_t tableLen = static_cast<size_t>(data[0] | (data[1] << 8));
  if (tableLen > size - 2) return 0;
  if (!writeFile(env, where.table, data + 2, tableLen) ||
      !writeFile(env, where.index, data + 2 + tableLen, size - 2 - tableLen)) {
    return 0;
  }
  const std::string before = readFile(env, where.table);

  Writable writable;
  {
    UserLikeHandler handler;
    pos::table::TableEngine engine(env, handler);
    engine.setExclusiveDefault(false);
    try {
      run(engine, where.table, where.index, writable);
      engine.closeAll();
    } catch (const pos::ProgramEnd&) {
      // Quit: the engine closes what is open as it goes.
    }
  }
  // The header as the engine read it decides where records lie.
  if (writable.open && before.size() >= 12) {
    writable.headerLen = pos::table::getU16(before.data() + 8);
    writable.recLen = pos::table::getU16(before.data() + 10);
    if (writable.recLen == 0) writable.open = false;
  }
  const std::string after = readFile(env, where.table);
  if (after.size() != before.size()) abort();
  for (size_t i = 0; i < after.size(); ++i) {
    if (after[i] != before[i] && !writable.allows(i)) abort();
  }
  return 0;
}
