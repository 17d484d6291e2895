// The printer device: where printed bytes go, and the row and column
// counters that say where the print head stands.
//
// Contract:
//  - The printer's state lives in the Settings given with useSettings()
//    (the runtime's; see platform/core/settings.h): the printer name, the
//    margin, the printer switch and the row and column counters, which
//    routines may set. The device itself keeps only the open file.
//  - Names (blanks around a name are dropped): "LPT1" (the default name),
//    "LPT2", "LPT3" and "PRN", in any case, are ports. A port prints to the
//    path held by its environment variable, kPortVariablePrefix and the
//    port's name in capitals (POS_PRINTER_LPT1, ...), which must exist: a
//    printer device such as /dev/usb/lp0, or a file. When the variable is
//    unset, the port is a file of its own name in the current folder. Like
//    a device, a port keeps every byte it was sent: a file that stands for
//    one is written at its end, so that nothing printed is lost. Any other
//    name is a file (found without regard to case in every part of its
//    path, a backslash separating folders), written from its start:
//    emptied, or made when missing.
//  - setName() opens the name at once; otherwise the name in force is
//    opened at the first byte sent. A printer that cannot be opened is a
//    "Create error" (BASE/1004) naming the printer, with the system's error
//    code, Retry (which finds the name anew) and Default; after Default no
//    printer is open and bytes sent go nowhere until a name is set again. A failed write is a "Write
//    error" (BASE/1011) naming the printer: Retry writes the bytes again,
//    Default drops them.
//  - Counters: a line start (carriage return, line feed, then the margin's
//    blanks) adds one to the row counter and leaves the column counter at
//    the margin; every other byte sent, control bytes included, adds one to
//    the column counter.
//  - Positioning aims at the given row and at the given column plus the
//    margin. For a row past the row counter it sends a carriage return and
//    line feed per row; for a row short of it (a row already passed) a form
//    feed and a carriage return first, which count the row from 0 again;
//    after a line change the column counter is 0. A column left of the
//    column counter takes a carriage return (column 0). Blanks then fill up
//    to the column. Positioning to where the head stands sends nothing.
//  - Errors go to the ErrorHandler given at construction. One thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/error.h"
#include "platform/core/settings.h"
#include "platform/env/env.h"

namespace pos {

// The environment variable of a port is this prefix and the port's name.
inline constexpr std::string_view kPortVariablePrefix = "POS_PRINTER_";

// Where a printer name prints to, and how that path is opened (Output,
// Append or AppendExisting; see platform/env/env.h).
struct PrinterTarget {
  std::string path;
  OpenMode mode = OpenMode::Output;
};
PrinterTarget printerTarget(Env& env, std::string_view name);

class Printer {
 public:
  Printer(Env& env, ErrorHandler& errors) : env_(env), errors_(errors) {}
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;

  // From now on the device reads and writes `s` (which must outlive it, or
  // be replaced first); nullptr goes back to its own settings.
  void useSettings(Settings* s) { settings_ = s != nullptr ? s : &ownSettings_; }

  // Makes `name` the printer name and opens it anew. An empty name (or
  // blanks) closes the printer and makes the default name the name in
  // force, to be opened at the first byte.
  void setName(std::string_view name);
  bool isOpen() const { return file_ != nullptr; }

  // Positions the head at (row, col): rows and columns cut toward zero, a
  // negative one counts as 0.
  void moveTo(double row, double col);
  // Sends bytes at the head, each counted in the column counter.
  void write(std::string_view bytes);
  // A line start: carriage return, line feed and the margin's blanks.
  void newLine();
  // Line output of the console (a line start when `lineStart`, then the
  // text): printed while the printer switch is on, ignored while it is off.
  void lineOutput(std::string_view text, bool lineStart);

 private:
  Settings& s() { return *settings_; }
  // Opens the name in force unless it was tried already; true when open.
  bool ready();
  void open(const std::string& name);
  void close();
  void send(std::string_view bytes);

  Env& env_;
  ErrorHandler& errors_;
  Settings ownSettings_;
  Settings* settings_ = &ownSettings_;
  std::unique_ptr<File> file_;
  // The name last opened or tried; `tried_` false when none since the
  // printer was closed.
  std::string openedName_;
  bool tried_ = false;
  uint64_t offset_ = 0;
};

}  // namespace pos
