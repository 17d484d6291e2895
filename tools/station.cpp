// station: the technician's tool on a shop's tables, and a second station
// for the end-to-end tests. The package installs it as shop-station; its
// messages and usage carry the name it was started by. `--help` says what
// each form does (helpText below).
//
// For the technician:
//   station check [TABLE [INDEX]...]
//       checks TABLE and each INDEX against it (platform/table/
//       table_check.h) and prints one line for each fault, note or file
//       it could not read; without names, the tables and indexes the jobs
//       open, in the current folder.
//   station reindex TABLE INDEX
//       rebuilds INDEX from the key expression in its header with TABLE
//       held exclusively (table_check.h).
//   station dump TABLE FIELD...
//       prints the FIELDs of every record in record order, separated by
//       "|", with "*" in front of a deleted record. It opens TABLE for
//       reading only and reads a table marked locked (first byte 0x1A or
//       0x04) as the jobs read it once they have released it; the marker
//       stays as it is. An index file given as TABLE is refused as such.
//
// For the tests, which use it to stand in for another program of the suite
// that uses the same tables at the same time, through the same table
// engine and locks as the jobs:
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
//   station fill TABLE FIELD VALUE
//       opens TABLE exclusively and writes VALUE into FIELD of every record.
//
// A lock or an open that another station refuses is tried again every
// 20 ms for up to 30 seconds (the test forms and dump). Exit codes: 0 done
// (check: no damage found), 1 check found damage or reindex was refused, 2
// bad arguments, a file that cannot be opened or read, or output that
// could not be written, 3 a lock or open not granted in time.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/env/env.h"
#include "platform/core/error.h"
#include "platform/ntx/ntx.h"
#include "platform/table/table.h"
#include "platform/table/table_check.h"

namespace {

using pos::table::TableEngine;
using pos::table::WorkArea;

constexpr int64_t kRetryMs = 20;
constexpr int64_t kPatienceMs = 30000;

// The call forms, under the name the program was started by (the package
// installs it as shop-station): the usage a wrong call prints.
std::string usage(const std::string& name) {
  std::string text;
  for (const char* form :
       {"check [TABLE [INDEX]...]", "reindex TABLE INDEX", "dump TABLE FIELD...",
        "hold-exclusive TABLE", "lock-record TABLE (INDEX KEY | --recno N)",
        "relock-when-code TABLE RECNO FIELD VALUE...",
        "put TABLE RECNO FIELD VALUE [FIELD VALUE]...", "fill TABLE FIELD VALUE", "--help"})
    text += (text.empty() ? "usage: " : "\n       ") + name + " " + form;
  return text + "\n" + name + " --help says what each form does.";
}

// What --help prints: each form with what it does and an example, within
// 79 columns.
std::string helpText(const std::string& n) {
  return "usage: " + n + " COMMAND ARGUMENTS...\n"
         "\n"
         "For the technician, in the shop's folder (names match in any case of\n"
         "letters; .dbf and .ntx may be left out):\n"
         "  " + n + " check [TABLE [INDEX]...]\n"
         "      Checks TABLE's header and records and each INDEX against TABLE, and\n"
         "      prints a line for each fault; without names, the files the jobs\n"
         "      open: MASTPOS with MASTPOS1, GROUP with GROUP, SARNID with B. It\n"
         "      only reads, so it can run while the tills work, but it may then\n"
         "      report a record a till is changing: for a firm answer, run it again\n"
         "      with the tills stopped. Exit 0 no damage found, 1 damage found.\n"
         "        " + n + " check MASTPOS MASTPOS1\n"
         "  " + n + " reindex TABLE INDEX\n"
         "      Rebuilds INDEX from the key expression in its own header, holding\n"
         "      TABLE exclusively; TABLE itself stays as it is. Refused (exit 1,\n"
         "      nothing changed) while another station has TABLE open.\n"
         "        " + n + " reindex MASTPOS MASTPOS1\n"
         "  " + n + " dump TABLE FIELD...\n"
         "      Prints the FIELDs of every record, a line each, \"|\" between them\n"
         "      and \"*\" before a deleted record. It only reads.\n"
         "        " + n + " dump MASTPOS M_SKU M_NAMA M_VEND\n"
         "  " + n + " --help (or -h)\n"
         "      Prints this text.\n"
         "\n"
         "For tests only: these play another program of the suite on the same\n"
         "tables (put, fill and the line \"set\" change them):\n"
         "  " + n + " hold-exclusive TABLE\n"
         "      Opens TABLE exclusively, prints \"ready\", holds it until \"quit\".\n"
         "        " + n + " hold-exclusive MASTPOS\n"
         "  " + n + " lock-record TABLE (INDEX KEY | --recno N)\n"
         "      Locks the record, prints \"ready N\", then serves the lines\n"
         "      \"release\", \"lock\", \"set FIELD VALUE\" and \"quit\".\n"
         "        " + n + " lock-record MASTPOS --recno 17\n"
         "  " + n + " relock-when-code TABLE RECNO FIELD VALUE...\n"
         "      Waits until FIELD of record RECNO begins with a VALUE, locks the\n"
         "      record, then serves the same lines as lock-record.\n"
         "        " + n + " relock-when-code MASTPOS 17 M_VEND 9999 9006\n"
         "  " + n + " put TABLE RECNO FIELD VALUE [FIELD VALUE]...\n"
         "      Writes each VALUE into its FIELD of record RECNO under its lock.\n"
         "        " + n + " put MASTPOS 17 M_VEND 9019\n"
         "  " + n + " fill TABLE FIELD VALUE\n"
         "      Writes VALUE into FIELD of every record, TABLE held exclusively.\n"
         "        " + n + " fill MASTPOS M_VEND ----\n"
         "\n"
         "Exit codes: 0 done (check: no damage found); 1 check found damage, or\n"
         "reindex was refused; 2 bad arguments, or a file that cannot be opened\n"
         "or read; 3 (tests only) a lock or open not granted within 30 seconds.\n";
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

// Refuses a dump of an index file: one named .ntx, or, once the file has
// been refused as a table (`refused`), one that reads as an index.
void refuseIndex(pos::Env& env, const std::string& program, const std::string& name,
                 bool refused) {
  const std::string path = env.resolve(pos::table::withExtension(name, ".dbf"));
  const size_t dot = path.find_last_of("./");
  const bool ntxName = dot != std::string::npos && pos::upper(path.substr(dot)) == ".NTX";
  pos::ntx::IndexHeader header;
  if (ntxName || (refused && pos::ntx::readHeader(env, path, header).ok())) {
    throw StationError{2, path + " is an index file, not a table: dump reads tables (" + program +
                              " check TABLE INDEX checks an index against its table)"};
  }
}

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

// The tables and indexes the jobs open, checked when check names none. The
// job sarnid makes B.ntx anew on every run: its absence is no damage.
struct ShopFile {
  const char* table;
  const char* index;
  bool remade;
};
constexpr ShopFile kShopFiles[] = {
    {"MASTPOS", "MASTPOS1", false}, {"GROUP", "GROUP", false}, {"SARNID", "B", true}};

// check [TABLE [INDEX]...]: one line for each finding, then a line that
// sums up. Exit code 1 when damage was found, else 2 when a file could not
// be checked, else 0.
int check(pos::Env& env, const std::string& program, const std::vector<std::string>& names) {
  using Kind = pos::table::Finding::Kind;
  using pos::table::withExtension;
  for (const std::string& n : names)
    if (n.empty() || n[0] == '-') throw UsageError{};
  struct Set {
    std::string table;
    std::vector<std::string> indexes;
    std::string remade;  // the path of an index whose absence is no damage
  };
  std::vector<Set> sets;
  if (names.empty()) {
    for (const ShopFile& f : kShopFiles) {
      sets.push_back({f.table, {f.index},
                      f.remade ? env.resolve(withExtension(f.index, ".ntx")) : std::string()});
    }
  } else {
    sets.push_back({names[0], {names.begin() + 1, names.end()}, {}});
  }
  bool damage = false, unchecked = false;
  std::string out;
  std::vector<std::string> checked;
  for (const Set& set : sets) {
    checked.push_back(env.resolve(withExtension(set.table, ".dbf")));
    for (const std::string& index : set.indexes)
      checked.push_back(env.resolve(withExtension(index, ".ntx")));
    for (const pos::table::Finding& f : pos::table::checkTable(env, set.table, set.indexes)) {
      if (f.kind == Kind::Missing) std::erase(checked, f.file);
      std::string text = f.text;
      switch (f.kind) {
        case Kind::Damage:
          damage = true;
          break;
        case Kind::NotChecked:
          unchecked = true;
          break;
        case Kind::Note:
          text = "note: " + text;
          break;
        case Kind::Missing:
          if (!names.empty()) {
            text = "cannot be opened: " + text;
            unchecked = true;
          } else if (f.file == set.remade) {
            text = "note: missing; the job sarnid makes it anew on every run";
          } else {
            text = "missing";
            damage = true;
          }
          break;
      }
      out += f.file + ": " + text + "\n";
    }
  }
  std::fputs(out.c_str(), stdout);
  if (damage) {
    say("damage found: with every other station closed, rebuild each index named above "
        "with `" + program + " reindex TABLE INDEX`; restore a damaged or missing table "
        "from the copy made before the run");
  } else if (!unchecked) {
    std::string files;
    for (const std::string& f : checked) files += (files.empty() ? "" : ", ") + f;
    say("no damage found in " + files);
  }
  return damage ? 1 : unchecked ? 2 : 0;
}

int run(pos::Env& env, const std::string& program, const std::vector<std::string>& args) {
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
  if (cmd == "check") return check(env, program, {args.begin() + 1, args.end()});
  if (cmd == "reindex" && args.size() == 3) {
    const pos::table::ReindexResult r = pos::table::reindex(env, args[1], args[2]);
    switch (r.outcome) {
      case pos::table::ReindexResult::Outcome::Rebuilt:
        say(r.message);
        return 0;
      case pos::table::ReindexResult::Outcome::Refused:
        throw StationError{1, r.message};
      case pos::table::ReindexResult::Outcome::Failed:
        break;
    }
    throw StationError{2, r.message};
  }
  if (cmd == "dump" && args.size() >= 3) {
    pos::table::ReadOnlyEnv readOnly(env);
    TableEngine reader(readOnly, errors);
    refuseIndex(env, program, args[1], false);
    {
      // A file that cannot be opened is named with the reason at once (the
      // engine takes an open refused for lack of permission for another
      // station's hold, and would wait for it).
      const std::string path = env.resolve(pos::table::withExtension(args[1], ".dbf"));
      std::unique_ptr<pos::File> file;
      const int rc = env.open(path, pos::OpenMode::Read, file);
      if (rc != 0) throw StationError{2, "cannot open " + path + ": " + pos::table::openFailure(rc)};
    }
    try {
      openTable(reader, args[1], false, true);
    } catch (const pos::PosError& e) {
      if (e.error.genCode == pos::EG_CORRUPTION) refuseIndex(env, program, args[1], true);
      throw;
    }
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
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(helpText(name).c_str(), stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 2;
  }
  pos::RealClock clock;
  pos::PosixEnv env(clock);
  try {
    return run(env, name, args);
  } catch (const UsageError&) {
    std::fprintf(stderr, "%s\n", usage(name).c_str());
    return 2;
  } catch (const StationError& e) {
    std::fprintf(stderr, "%s: %s\n", name.c_str(), e.message.c_str());
    return e.code;
  } catch (const pos::PosError& e) {
    // An open error says why, from the system's code.
    const pos::Error& err = e.error;
    if (err.genCode == pos::EG_OPEN && !err.filename.empty() && err.osCode != 0) {
      std::fprintf(stderr, "%s: cannot open %s: %s\n", name.c_str(), err.filename.c_str(),
                   pos::table::openFailure(err.osCode).c_str());
    } else {
      std::fprintf(stderr, "%s: %s\n", name.c_str(), e.what());
    }
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", name.c_str(), e.what());
    return 2;
  }
}
