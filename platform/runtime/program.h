// The program frame: sets up the real terminal, the console, the clock and
// the files, runs a program's main routine, and on every way out (normal
// end, Quit of the error handler, cancel, termination, an unexpected
// exception) closes the tables, gives the terminal back and only then
// writes the collected error output. Returns the exit code.
#pragma once

#include <functional>

#include "platform/runtime/runtime.h"

namespace pos {

// `setup` registers the library's routines; `mainRoutine` is the program's
// MAIN. The result is the program's exit code (0, or 1 after Quit).
int runProgram(const std::function<void(Runtime&)>& setup,
               const std::function<void(Runtime&)>& mainRoutine);

// The same frame on a console and environment given by the caller (tests
// run the real programs headless with it). The tables are closed before it
// returns; the error output is left in `errorOutput`.
int runMain(Env& env, Console& con, const std::function<void(Runtime&)>& setup,
            const std::function<void(Runtime&)>& mainRoutine, std::string* errorOutput);

}  // namespace pos
