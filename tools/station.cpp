// station: a second station on a shop's tables. The end-to-end tests use it
// to stand in for another program of the suite that uses the same tables at
// the same time: it holds a table exclusively, keeps an item's record
// locked, or reads and rewrites fields, through the same table engine and
// locks as the jobs. The package installs it as shop-station, for the
// technician to read a table with `dump`; its messages and usage carry the
// name it was started by.
//
//   station hold-exclusive TABLE
//       opens TABLE exclusively, prints "ready" and holds it until a line
//       "quit" arrives on standard input or standard input closes.
//   station lock-record TABLE INDEX KEY
//   station lock-record TABLE --recno N
//       opens TABLE shared, goes to the record whose key in INDEX begins
//       with KEY (or to record N), locks it and prints "ready N". Then reads
//       lines: "release" releases the lock ("released"), "lock" takes it
//       again ("locked"), "set FIELD VALUE" writes VALUE (the rest of the
//       line) into FIELD of the record while it is locked ("set"; the change
//       reaches the file at the release), "quit" or the end of input ends
//       the station.
//   station relock-when-code TABLE RECNO FIELD VALUE...
//       opens TABLE shared, waits until FIELD of record RECNO begins with
//       one of the VALUEs, locks the record, checks the field again under
//       the lock and prints "ready RECNO"; then the same lines as above.
//   station put TABLE RECNO FIELD VALUE [FIELD VALUE]...
//       opens TABLE shared, locks record RECNO, writes the VALUEs into the
//       FIELDs and releases the lock.
//   station dump TABLE FIELD...
//       prints the FIELDs of every record in record order, separated by
//       "|", with "*" in front of a deleted record. It opens TABLE for
//       reading only and reads a table marked locked (first byte 0x1A or
//       0x04) as the jobs read it once they have released it; the marker
//       stays as it is.
//   station fill TABLE FIELD VALUE
//       opens TABLE exclusively and writes VALUE into FIELD of every record.
//   station --help
//       prints the usage text.
//
// A lock or an open that another station refuses is tried again every
// 20 ms for up to 30 seconds. Exit codes: 0 done, 2 bad arguments, a
// table error or output that could not be written, 3 a lock or open not
// granted in time.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/env/env.h"
#include "platform/core/error.h"
#include "platform/table/dbf_format.h"
#include "platform/table/table.h"

namespace {

using pos::table::TableEngine;
using pos::table::WorkArea;

constexpr int64_t kRetryMs = 20;
constexpr int64_t kPatienceMs = 30000;

// The usage text, under the name the program was started by (the package
// installs it as shop-station).
std::string usage(const std::string& name) {
  std::string text;
  for (const char* form : {"hold-exclusive TABLE", "lock-record TABLE (INDEX KEY | --recno N)",
                           "relock-when-code TABLE RECNO FIELD VALUE...",
                           "put TABLE RECNO FIELD VALUE [FIELD VALUE]...", "dump TABLE FIELD...",
                           "fill TABLE FIELD VALUE", "--help"})
    text += (text.empty() ? "usage: " : "\n       ") + name + " " + form;
  return text;
}

// A call that matches none of the forms.
struct UsageError {};

struct StationError {
  int code;
  std::string message;
};

void say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

// Calls `attempt` until it returns true or the patience runs out.
template <typename F>
void retry(pos::Clock& clock, const std::string& what, F attempt) {
  const int64_t deadline = clock.nowMs() + kPatienceMs;
  while (!attempt()) {
    if (clock.nowMs() >= deadline) throw StationError{3, what + ": not granted in time"};
    clock.sleepMs(kRetryMs);
  }
}

void openTable(TableEngine& db, const std::string& table, bool exclusive, bool readOnly = false) {
  db.select(1);
  retry(db.env().clock(), "open " + table, [&] {
    if (db.use(table, std::nullopt, exclusive, readOnly)) return true;
    if (!db.netErr()) throw StationError{2, "cannot open " + table};
    return false;
  });
}

// A file open for reading that shows the lock marker in its first byte as
// the released one, so that the table engine opens a table marked locked.
// The file itself cannot change: it is open for reading only.
class ReleasedMarkerFile : public pos::FileWrapper {
 public:
  using FileWrapper::FileWrapper;
  int readAt(uint64_t off, void* buf, size_t n, size_t& got) override {
    const int rc = FileWrapper::readAt(off, buf, n, got);
    auto* bytes = static_cast<unsigned char*>(buf);
    if (rc == 0 && off == 0 && got > 0 && pos::table::markedLocked(bytes[0]))
      bytes[0] = pos::table::kReleased;
    return rc;
  }
};

// The files as ReleasedMarkerFile shows them, for every file opened for
// reading; other opens go to the files as they are.
class ReleasedMarkerEnv : public pos::EnvWrapper {
 public:
  using EnvWrapper::EnvWrapper;
  int open(const std::string& path, pos::OpenMode mode, std::unique_ptr<pos::File>& out) override {
    const int rc = EnvWrapper::open(path, mode, out);
    if (rc == 0 && mode == pos::OpenMode::Read) out = std::make_unique<ReleasedMarkerFile>(std::move(out));
    return rc;
  }
};

int fieldOf(WorkArea& a, const std::string& name) {
  int i = a.fieldIndex(name);
  if (i < 0) throw StationError{2, "no field " + name};
  return i;
}

void lockCurrent(pos::Clock& clock, WorkArea& a) {
  retry(clock, "lock of record " + std::to_string(a.recno()), [&] { return a.rlock(); });
}

// The lines after "ready": release, lock, set, quit (or the end of input).
void serveLock(pos::Clock& clock, WorkArea& a) {
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line == "quit") break;
    if (line == "release") {
      a.unlock();
      say("released");
    } else if (line == "lock") {
      lockCurrent(clock, a);
      say("locked");
    } else if (line.rfind("set ", 0) == 0) {
      const std::size_t space = line.find(' ', 4);
      if (space == std::string::npos) throw StationError{2, "usage: set FIELD VALUE"};
      if (a.lockedRecord() != a.recno()) throw StationError{2, "set: the record is not locked"};
      a.putRaw(fieldOf(a, line.substr(4, space - 4)), line.substr(space + 1));
      say("set");
    }
  }
  a.unlock();
}

bool beginsWithAny(std::string_view text, const std::vector<std::string>& values) {
  for (const std::string& v : values)
    if (text.substr(0, v.size()) == v) return true;
  return false;
}

int run(pos::Env& env, const std::vector<std::string>& args) {
  pos::ThrowingErrorHandler errors;
  TableEngine db(env, errors);
  const std::string cmd = args.empty() ? "" : args[0];
  if (cmd == "hold-exclusive" && args.size() == 2) {
    openTable(db, args[1], true);
    say("ready");
    std::string line;
    while (std::getline(std::cin, line) && line != "quit") {
    }
    return 0;
  }
  if (cmd == "lock-record" && args.size() == 4) {
    openTable(db, args[1], false);
    WorkArea& a = db.area();
    if (args[2] == "--recno") {
      a.goTo(static_cast<uint32_t>(std::stoul(args[3])));
    } else {
      a.ordListAdd(args[2]);
      if (!a.seek(pos::Value(args[3]))) throw StationError{2, "no key " + args[3]};
    }
    if (a.eof()) throw StationError{2, "no record " + args[3]};
    lockCurrent(env.clock(), a);
    say("ready " + std::to_string(a.recno()));
    serveLock(env.clock(), a);
    return 0;
  }
  if (cmd == "relock-when-code" && args.size() >= 5) {
    openTable(db, args[1], false);
    WorkArea& a = db.area();
    const auto recno = static_cast<uint32_t>(std::stoul(args[2]));
    const int field = fieldOf(a, args[3]);
    const std::vector<std::string> values(args.begin() + 4, args.end());
    const std::string what = "record " + args[2] + " " + args[3] + " with one of the codes";
    retry(env.clock(), what, [&] {
      a.goTo(recno);  // reads the record from the file again
      if (a.eof()) throw StationError{2, "no record " + args[2]};
      if (!beginsWithAny(a.raw(field), values)) return false;
      if (!a.rlock()) return false;
      if (beginsWithAny(a.raw(field), values)) return true;  // still so under the lock
      a.unlock();
      return false;
    });
    say("ready " + std::to_string(recno));
    serveLock(env.clock(), a);
    return 0;
  }
  if (cmd == "put" && args.size() >= 5 && args.size() % 2 == 1) {
    openTable(db, args[1], false);
    WorkArea& a = db.area();
    a.goTo(static_cast<uint32_t>(std::stoul(args[2])));
    if (a.eof()) throw StationError{2, "no record " + args[2]};
    lockCurrent(env.clock(), a);
    for (size_t i = 3; i + 1 < args.size(); i += 2) a.putRaw(fieldOf(a, args[i]), args[i + 1]);
    a.unlock();
    return 0;
  }
  if (cmd == "dump" && args.size() >= 3) {
    ReleasedMarkerEnv released(env);
    TableEngine reader(released, errors);
    openTable(reader, args[1], false, true);
    WorkArea& a = reader.area();
    std::vector<int> fields;
    for (size_t i = 2; i < args.size(); ++i) fields.push_back(fieldOf(a, args[i]));
    std::string out;
    for (a.goTop(); !a.eof(); a.skip(1)) {
      out = a.deleted() ? "*" : "";
      for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out += '|';
        out += a.raw(fields[i]);
      }
      out += '\n';
      std::fwrite(out.data(), 1, out.size(), stdout);
    }
    // The lines go out in large writes; one that failed (a full disk) is
    // an error, not a finished dump.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) throw StationError{2, "cannot write the records"};
    return 0;
  }
  if (cmd == "fill" && args.size() == 4) {
    openTable(db, args[1], true);
    WorkArea& a = db.area();
    const int field = fieldOf(a, args[2]);
    for (a.goTop(); !a.eof(); a.skip(1)) a.putRaw(field, args[3]);
    db.closeAll();
    return 0;
  }
  throw UsageError{};
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const std::string name = argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "station";
  if (args.size() == 1 && args[0] == "--help") {
    std::printf("%s\n", usage(name).c_str());
    return 0;
  }
  pos::RealClock clock;
  pos::PosixEnv env(clock);
  try {
    return run(env, args);
  } catch (const UsageError&) {
    std::fprintf(stderr, "%s\n", usage(name).c_str());
    return 2;
  } catch (const StationError& e) {
    std::fprintf(stderr, "%s: %s\n", name.c_str(), e.message.c_str());
    return e.code;
  } catch (const pos::PosError& e) {
    std::fprintf(stderr, "%s: %s\n", name.c_str(), e.what());
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", name.c_str(), e.what());
    return 2;
  }
}
