// The program frame: sets up the real terminal, the console, the clock and
// the files, runs a program's main routine, and on every way out (normal
// end, Quit of the error handler, cancel, termination, an unexpected
// exception) closes the tables, gives the terminal back and only then
// writes the collected error output. Returns the exit code.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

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

// Messages for the user written before the screen starts (or when it
// cannot): every line fits kMessageColumns, so that a terminal of 80
// columns shows each one whole. wrapMessage breaks a longer line at its
// last blank that fits (a word longer than a line is cut); line breaks of
// the message stay. writeStartMessage writes the wrapped message to the
// error output, ending it with a line end when it has none.
inline constexpr std::size_t kMessageColumns = 79;
std::string wrapMessage(std::string_view message, std::size_t columns = kMessageColumns);
void writeStartMessage(std::string_view message);
// Writes `text` whole to the error output, NUL bytes included.
void writeErrorText(std::string_view text);

}  // namespace pos
