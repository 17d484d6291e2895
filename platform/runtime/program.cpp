/*
 * Runs a program's MAIN inside a Runtime and turns every way out into an exit code. runMain builds
 * the Runtime on a given console, catches ProgramEnd, PosError and other exceptions, closes all
 * tables, and copies out the collected error text before the Runtime is destroyed. runProgram
 * wraps runMain with the real clock, environment and curses terminal, and writes that text to
 * stderr only after closing the terminal. wrapMessage and writeStartMessage format messages that
 * are written when no screen is running.
 */
#include "platform/runtime/program.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "platform/console/curses_terminal.h"

namespace pos {

int runMain(Env& env, Console& con, const std::function<void(Runtime&)>& setup,
            const std::function<void(Runtime&)>& mainRoutine, std::string* errorOutput) {
  int code = 0;
  std::string out;
  {
    Runtime rt(env, con);
    // The lambda holds rt by reference, so the handler is cleared again before rt goes out of
    // scope.
    con.setTerminateHandler([&rt] { rt.writeErrorOutput("Terminated\n"); });
    try {
      setup(rt);
      Runtime::Frame frame(rt, "MAIN");
      mainRoutine(rt);
    } catch (const ProgramEnd& end) {
      code = end.code;
    } catch (const PosError& e) {
      rt.writeErrorOutput(e.what() + std::string("\n"));
      code = 1;
    } catch (const std::exception& e) {
      rt.writeErrorOutput(std::string("Internal error: ") + e.what() + "\n");
      code = 1;
    }
    // Every table is closed on the way out; a failure while writing the last
    // pending change must not keep the program from ending.
    try {
      // A ProgramEnd raised while closing keeps the exit code already set; any other exception is
      // reported and turns a code of 0 into 1.
      ThrowingErrorHandler quiet;
      rt.setErrorHandler(&quiet);
      rt.db.closeAll();
    } catch (const std::exception& e) {
      rt.writeErrorOutput(std::string("While closing the tables: ") + e.what() + "\n");
      if (code == 0) code = 1;
    } catch (const ProgramEnd&) {
    }
    con.setTerminateHandler(nullptr);
    // Copied here because rt is destroyed at the closing brace.
    out = rt.errorOutput();
  }
  if (errorOutput) *errorOutput = out;
  return code;
}

// Each line is stripped of trailing blanks and then broken while it is longer than columns. For
// "aaa bbb ccc" at 7, rfind(' ', 7) finds 7, and the last non-blank before it is at 6. So "aaa
// bbb" is written and "ccc" remains.
std::string wrapMessage(std::string_view message, std::size_t columns) {
  constexpr auto npos = std::string_view::npos;
  // A width of 0 is treated as 1, so a cut always removes at least one character.
  columns = std::max<std::size_t>(columns, 1);
  std::string out;
  for (std::size_t from = 0;;) {
    const std::size_t nl = message.find('\n', from);
    std::string_view line = message.substr(from, nl == npos ? npos : nl - from);
    line = line.substr(0, line.find_last_not_of(' ') + 1);  // npos + 1 == 0
    while (line.size() > columns) {
      const std::size_t blank = line.rfind(' ', columns);
      // Leading blanks end no word. In "  indented text" at 11, the blank at 10 ends "indented" at
      // 9, so the indent is kept.
      const std::size_t end = blank == npos ? npos : line.find_last_not_of(' ', blank);
      if (end == npos) {  // no word ends within the line: the word is cut
        out.append(line.substr(0, columns));
        line.remove_prefix(columns);
      } else {
        out.append(line.substr(0, end + 1));
        // A non-blank always follows `blank`, because trailing blanks were stripped.
        line.remove_prefix(line.find_first_not_of(' ', blank));
      }
      out.push_back('\n');
    }
    out.append(line);
    // The output ends with a line end only when the message did.
    if (nl == npos) return out;
    out.push_back('\n');
    from = nl + 1;
  }
}

void writeErrorText(std::string_view text) {
  // Written by its length: a C string would end at a NUL byte.
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

void writeStartMessage(std::string_view message) {
  std::string text = wrapMessage(message);
  // An empty message still gives a single line end.
  if (text.empty() || text.back() != '\n') text.push_back('\n');
  writeErrorText(text);
}

int runProgram(const std::function<void(Runtime&)>& setup,
               const std::function<void(Runtime&)>& mainRoutine) {
  RealClock clock;
  PosixEnv env(clock);
  std::unique_ptr<CursesTerminal> term;
  try {
    term = CursesTerminal::open();
  } catch (const TerminalOpenError& e) {
    writeStartMessage(e.what());
    return 1;
  }
  std::string errors;
  int code;
  {
    // The Console is built on *term, so its scope ends before the terminal is closed.
    Console con(*term, clock);
    code = runMain(env, con, setup, mainRoutine, &errors);
    con.present();
  }
  term->close();
  writeErrorText(errors);
  return code;
}

}  // namespace pos
