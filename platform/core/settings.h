// The program-wide settings: one struct, owned by the runtime
// (pos::Runtime::settings), which is their one source of truth.
//
// Contract:
//  - The facilities below the runtime that obey a setting (the table engine
//    its exclusive default, the console its output switch) read and write
//    it through a pointer to the struct they were given with useSettings();
//    they keep no copy of their own. The runtime hands them its struct when
//    it is made, so a setting changed through a facility's setter, through
//    the runtime or directly here is the same value everywhere.
//  - A facility used without a runtime (a tool, a test of the facility
//    alone) reads its own default-initialised struct until it is given one.
//  - Every field's default is the value a program starts with.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/date.h"

namespace pos {

// The printer name in force when none is set.
inline constexpr std::string_view kDefaultPrinterName = "LPT1";

struct Settings {
  // Dates as text: the date format in force ("mm/dd/yy": month first, two-
  // digit year) and the first year of the century in which a two-digit year
  // is read (1900: "05" is 1905).
  std::string dateFormat{kDefaultDateFormat};
  int epoch = kDefaultEpoch;

  // Tables open exclusive unless an open says otherwise; the jobs switch
  // this off to open shared.
  bool exclusive = true;

  // Line output (the prompt of the key wait, its echo) reaches the screen.
  bool console = true;

  // Where text written at a row and column goes.
  enum class Device { Screen, Printer };
  Device device = Device::Screen;
  // Line output is copied to the printer as well.
  bool printer = false;
  // The printer's name (a port or a file) and its left margin in columns.
  std::string printerName{kDefaultPrinterName};
  int margin = 0;
  // The printer's row and column counters: the line and column the print
  // head stands at as the printer device counts them (routines may set
  // them; see platform/printer/printer.h).
  int printerRow = 0;
  int printerCol = 0;
};

}  // namespace pos
