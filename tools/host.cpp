// host: a stand-in for the suite's other programs, which call the shared
// routine library and arm its hot keys. It serves the tests and shows the
// library to a person; it is not shipped.
//
//   host [--date-format FMT] [--printer NAME] [--use AREA:TABLE[:INDEX,...]]...
//        [--var NAME=EXPR]... [--bind] [--result FILE] [--wait] EXPR...
//   host --help
//
// Started in a shop's folder in a real terminal, it starts as the jobs do
// (tables open shared from now on, a cleared screen, NO_LYR 0, GETLIST an
// empty list, no table open), then:
//   --date-format FMT  sets the date format in force (default "mm/dd/yy");
//   --printer NAME     sets the printer name in force;
//   --use AREA:TABLE[:INDEX,...]
//                      opens TABLE shared in work area AREA (1 to 250) under
//                      its name as alias, with the index files in that order,
//                      the first controlling (for example
//                      --use 1:MASTPOS:MASTPOS1,MASTPOS2,MASTPOS4); the work
//                      area of the last --use stays current;
//   --var NAME=EXPR    creates the program-wide variable NAME with the value
//                      of the expression (for example --var 'DATE=CTOD("12/14/26")'),
//                      after the tables are open;
//   --bind             arms the hot keys a host arms, for the routines that
//                      exist: F6 DAFHRG, F7 HELPPRIN, F9 EJEK, F10 HELPSTK,
//                      Alt+F1 P_CALC, Alt+F2 CHAT;
// then evaluates each EXPR in order with the expression evaluator, which
// calls the library's routines by name (for example 'OK(" Delete")' or
// 'KOTAK(5,10,15,70,2,8)'). Beside them the host offers a form entry as a
// host program of the suite writes one:
//   HOSTGET(row, col, name [, picture])  adds an entry field on the name (a
//                      field of the current work area, else a variable) to
//                      GETLIST and shows it;
//   HOSTREAD()         reads the fields of GETLIST, empties it and returns
//                      the code of the key that ended the read.
//   --result FILE      writes one line per EXPR as soon as it has a value: a
//                      text as it is (trailing blanks kept), a number in plain
//                      decimals, a date in the date format in force, .T. or
//                      .F., NIL for no value;
//   --wait             ends in the wait for any key with console output off;
//                      hot keys run there, and the first key without one ends
//                      the program.
// Errors go to the default error handler, as in the programs: Quit ends
// with exit code 1 and the message and the chain of calling routines on the
// error output. Otherwise the exit code is 0; bad command-line arguments
// give a usage text and exit code 2 before the terminal is touched. --help
// writes the usage text to the standard output and ends with exit code 0.
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "jobs/job_frame.h"
#include "library/library.h"
#include "platform/console/draw.h"
#include "platform/console/keys.h"
#include "platform/expr/expr.h"
#include "platform/runtime/program.h"
#include "platform/runtime/routine.h"
#include "platform/ui/form.h"
#include "platform/ui/wait_key.h"

namespace {

using pos::Runtime;
using pos::Value;

struct Use {
  int area = 0;
  std::string table;
  std::vector<std::string> indexes;
};

struct Options {
  std::optional<std::string> dateFormat;
  std::optional<std::string> printer;
  std::vector<Use> uses;
  std::vector<std::pair<std::string, std::string>> vars;  // name, expression
  bool bind = false;
  std::optional<std::string> result;
  bool wait = false;
  bool help = false;
  std::vector<std::string> exprs;
};

// The hot keys a host of the suite arms, and their routines.
constexpr std::pair<int, std::string_view> kHostKeys[] = {
    {pos::keys::F6, "DAFHRG"},    {pos::keys::F7, "HELPPRIN"}, {pos::keys::F9, "EJEK"},
    {pos::keys::F10, "HELPSTK"}, {pos::keys::AltF1, "P_CALC"}, {pos::keys::AltF2, "CHAT"},
};

constexpr const char* kUsage =
    "usage: host [--date-format FMT] [--printer NAME]\n"
    "            [--use AREA:TABLE[:INDEX,...]]... [--var NAME=EXPR]...\n"
    "            [--bind] [--result FILE] [--wait] EXPR...\n"
    "       host --help\n";

std::vector<std::string> split(std::string_view s, char sep) {
  std::vector<std::string> out;
  size_t from = 0;
  for (size_t at; (at = s.find(sep, from)) != std::string_view::npos; from = at + 1)
    out.emplace_back(s.substr(from, at - from));
  out.emplace_back(s.substr(from));
  return out;
}

std::optional<Use> parseUse(std::string_view spec) {
  std::vector<std::string> parts = split(spec, ':');
  if (parts.size() < 2 || parts.size() > 3 || parts[1].empty()) return std::nullopt;
  Use u;
  try {
    size_t used = 0;
    u.area = std::stoi(parts[0], &used);
    if (used != parts[0].size() || u.area < 1 || u.area > pos::table::kMaxAreas) return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
  u.table = parts[1];
  if (parts.size() == 3) {
    u.indexes = split(parts[2], ',');
    for (const auto& i : u.indexes)
      if (i.empty()) return std::nullopt;
  }
  return u;
}

// Reads the command line; a message for the user when it is wrong.
std::optional<std::string> parse(int argc, char** argv, Options& o) {
  int i = 1;
  // The value that follows an option.
  auto value = [&]() -> std::optional<std::string> {
    if (i + 1 >= argc) return std::nullopt;
    return std::string(argv[++i]);
  };
  for (; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") {
      ++i;
      break;
    }
    if (arg.substr(0, 2) != "--") break;
    if (arg == "--help") {
      o.help = true;
    } else if (arg == "--bind") {
      o.bind = true;
    } else if (arg == "--wait") {
      o.wait = true;
    } else if (arg == "--date-format" || arg == "--printer" || arg == "--use" || arg == "--var" ||
               arg == "--result") {
      std::optional<std::string> v = value();
      if (!v) return std::string(arg) + " needs a value";
      if (arg == "--date-format") {
        o.dateFormat = *v;
      } else if (arg == "--printer") {
        o.printer = *v;
      } else if (arg == "--result") {
        o.result = *v;
      } else if (arg == "--use") {
        std::optional<Use> u = parseUse(*v);
        if (!u) return "--use " + *v + ": expected AREA:TABLE[:INDEX,...] with AREA 1 to 250";
        o.uses.push_back(*u);
      } else {
        const size_t eq = v->find('=');
        if (eq == 0 || eq == std::string::npos) return "--var " + *v + ": expected NAME=EXPR";
        o.vars.emplace_back(v->substr(0, eq), v->substr(eq + 1));
      }
    } else {
      return "unknown option " + std::string(arg);
    }
  }
  for (; i < argc; ++i) o.exprs.emplace_back(argv[i]);
  return std::nullopt;
}

void hostGet(Runtime& rt, double row, double col, const std::string& name,
             std::optional<std::string> picture) {
  pos::ui::addField(rt, pos::console::toCell(row), pos::console::toCell(col), name, picture.value_or(""));
}

int hostRead(Runtime& rt) {
  pos::ui::readFields(rt);
  pos::ui::clearFields(rt);
  return rt.con.lastKey();
}

const pos::RoutineDef kHostRoutines[] = {
    pos::Routine<hostGet>{"HOSTGET"},
    pos::Routine<hostRead>{"HOSTREAD"},
};

void setup(Runtime& rt) {
  pos::registerLibrary(rt);
  pos::defineRoutines(rt, kHostRoutines);
}

// Evaluates an expression held as text; a syntax error goes to the error
// handler like any other error.
Value evaluate(Runtime& rt, const std::string& text) {
  pos::Error err;
  std::unique_ptr<pos::expr::Expression> e = pos::expr::Expression::compile(text, &err);
  if (!e) {
    rt.fail(err);
    return Value();
  }
  return e->eval(rt);
}

// One line of the result file.
std::string resultLine(const Runtime& rt, const Value& v) {
  switch (v.type()) {
    case pos::Type::Text: return v.text();
    case pos::Type::Logical: return v.logical() ? ".T." : ".F.";
    case pos::Type::Nil: return "NIL";
    case pos::Type::Date: return pos::dtoc(v.date(), rt.settings.dateFormat);
    case pos::Type::Number: {
      std::string s = pos::expr::str(v);
      return s.substr(std::min(s.find_first_not_of(' '), s.size()));
    }
    default: return pos::expr::str(v);
  }
}

void openTables(Runtime& rt, const std::vector<Use>& uses) {
  for (const Use& u : uses) {
    rt.db.select(u.area);
    rt.db.use(u.table, std::nullopt, false);
    if (rt.db.netErr()) {
      rt.writeErrorOutput("host: " + u.table + " is in use by another program\n");
      throw pos::ProgramEnd{1};
    }
    for (const std::string& index : u.indexes) rt.db.area().ordListAdd(index);
  }
}

void runHost(Runtime& rt, const Options& o, std::ofstream* result) {
  if (o.dateFormat) rt.settings.dateFormat = *o.dateFormat;
  if (o.printer) rt.settings.printerName = *o.printer;
  pos::jobs::start(rt);
  openTables(rt, o.uses);
  for (const auto& [name, text] : o.vars) {
    Value v = evaluate(rt, text);
    rt.vars.makePublic(name) = v;
  }
  if (o.bind) {
    for (const auto& [key, routine] : kHostKeys)
      if (rt.hasRoutine(routine)) rt.setKey(key, routine);
  }
  for (const std::string& text : o.exprs) {
    Value v = evaluate(rt, text);
    if (result) *result << resultLine(rt, v) << '\n' << std::flush;
  }
  if (o.wait) {
    pos::ui::waitAnyKeyQuietly(rt);
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (std::optional<std::string> wrong = parse(argc, argv, o)) {
    pos::writeStartMessage("host: " + *wrong + "\n" + kUsage);
    return 2;
  }
  if (o.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  std::ofstream result;
  if (o.result) {
    result.open(*o.result, std::ios::binary | std::ios::trunc);
    if (!result) {
      pos::writeStartMessage("host: cannot write " + *o.result);
      return 2;
    }
  }
  return pos::runProgram(setup,
                         [&](Runtime& rt) { runHost(rt, o, o.result ? &result : nullptr); });
}
