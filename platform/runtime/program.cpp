#include "platform/runtime/program.h"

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
      ThrowingErrorHandler quiet;
      rt.setErrorHandler(&quiet);
      rt.db.closeAll();
    } catch (const std::exception& e) {
      rt.writeErrorOutput(std::string("While closing the tables: ") + e.what() + "\n");
      if (code == 0) code = 1;
    } catch (const ProgramEnd&) {
    }
    con.setTerminateHandler(nullptr);
    out = rt.errorOutput();
  }
  if (errorOutput) *errorOutput = out;
  return code;
}

int runProgram(const std::function<void(Runtime&)>& setup,
               const std::function<void(Runtime&)>& mainRoutine) {
  RealClock clock;
  PosixEnv env(clock);
  std::unique_ptr<CursesTerminal> term;
  try {
    term = CursesTerminal::open();
  } catch (const TerminalOpenError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  std::string errors;
  int code;
  {
    Console con(*term, clock);
    code = runMain(env, con, setup, mainRoutine, &errors);
    con.present();
  }
  term->close();
  if (!errors.empty()) std::fputs(errors.c_str(), stderr);
  return code;
}

}  // namespace pos
