// The real terminal, driven through ncursesw.
//
// Contract:
//  - open() takes over the terminal on standard input/output: raw input
//    (no echo, no line buffering, Ctrl+C as a key), the alternate screen,
//    colours. It throws TerminalOpenError with a message for the user when
//    the terminal cannot serve, e.g. "This program needs a terminal of at
//    least 80 columns and 25 rows; this one has 70 x 20." A terminal type
//    whose terminfo entry cannot place the cursor (cup), as "dumb", is
//    refused as well, before anything is written to the terminal.
//  - Tones: on the Linux console (TERM linux or one of its variants) the
//    bell sounds at the tone's pitch and for its length, set with the
//    console's own sequences and set back to the console's defaults right
//    after the bell, in the same write: the console takes both when the bell
//    rings, so no later tone, program or kill finds them changed. Elsewhere
//    a tone rings the terminal's plain bell.
//  - A terminal without an alternate screen (TERM linux, vt100) keeps the
//    program's last screen: on the way out the cursor moves to a line of
//    its own below it, so that the error output and the shell start there.
//  - Cells show as the Unicode glyphs of their CP437 bytes in 16 foreground
//    and 16 background colours (bold/blink stand in for the bright colours
//    on terminals with 8 colours). The screen model sits at the top left of
//    a larger terminal.
//  - The terminal is given back as it was on every way out: close() or the
//    destructor; a crash (SIGSEGV, SIGBUS, SIGFPE, SIGABRT) restores it
//    before the signal takes its course. SIGINT is the break key: it is
//    reported as Interrupt::Cancel. SIGTERM and SIGHUP are reported as
//    Interrupt::Terminate so that the program can end cleanly (a second one
//    restores the terminal and ends the process at once); end of input is
//    reported the same way.
//  - Only one CursesTerminal can be open at a time in a process (signal
//    handlers are process-wide).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/console/terminal.h"

namespace pos {

class CursesTerminal : public Terminal {
 public:
  static std::unique_ptr<CursesTerminal> open();
  ~CursesTerminal() override;
  CursesTerminal(const CursesTerminal&) = delete;
  CursesTerminal& operator=(const CursesTerminal&) = delete;

  // Gives the terminal back now; later calls do nothing.
  void close();

  void present(const Screen& screen) override;
  std::optional<int> readKey(int64_t timeoutMs) override;
  // Rings the bell for an audible tone, at its pitch where it can.
  void tone(int hz, int ms) override;
  Interrupt takeInterrupt() override;

  // The message for a terminal smaller than the screen model.
  static std::string tooSmallMessage(int cols, int rows);
  // The message for a terminal type without cursor addressing.
  static std::string noCursorMessage(std::string_view term);
  // Whether the terminal type `term` is the Linux console, whose bell takes
  // a pitch and a length.
  static bool bellHasPitch(std::string_view term);
  // The bytes that ring the Linux console's bell at `hz` for `ms` and then
  // set its pitch and length back to the defaults.
  static std::string pitchedBell(int hz, int ms);

 private:
  struct Impl;
  explicit CursesTerminal(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace pos
