#include "reports/printing.h"

#include <cmath>

#include "platform/console/keys.h"
#include "platform/printer/escp.h"
#include "reports/code39.h"

namespace pos::reports {

namespace {

// Line spacing while the bars print, and the feed after each pair of
// passes: 18/216 inch, a band of 1/12 inch.
constexpr uint8_t kPassSpacing216 = 2;
constexpr uint8_t kBandFeed216 = 18;
// The line that EJEK makes the printer's new top.
constexpr int kTopLine = 11;

bool holdsName(const Value& v) {
  return v.isText() && v.text().find_first_not_of(' ') != std::string::npos;
}

[[noreturn]] void endForOddHeight(Runtime& rt) {
  rt.con.clearScreen();
  rt.con.setPos(0, 0);
  for (const char* line : kOddHeightMessage) {
    rt.con.qout(line);
    rt.writeErrorOutput(std::string(line) + "\n");
  }
  // Nothing in the system sets another exit code.
  throw ProgramEnd{0};
}

// The blanks before the text line: one for each odd position from 3 up to
// the text's length, positions 15 and 25 not counted.
std::string indentFor(size_t length) {
  std::string indent;
  for (size_t pos = 3; pos <= length; pos += 2)
    if (pos != 15 && pos != 25) indent += ' ';
  return indent;
}

// One pass over the whole text: a bit image of each character's columns and
// the gap after it; a character outside Code 39 is blank columns.
std::string passFor(const std::string& text) {
  const int width = code39::kCharColumns + code39::kGapColumns;
  std::string pass;
  for (char c : text) {
    pass += escp::bitImage(static_cast<uint16_t>(width));
    pass += code39::columns(c).value_or(std::string(code39::kCharColumns, '\0'));
    pass.append(static_cast<size_t>(code39::kGapColumns), '\0');
  }
  return pass;
}

}  // namespace

void body::ejek(Runtime& rt) {
  rt.setKey(keys::F9, "");
  Settings& s = rt.settings;
  s.device = Settings::Device::Printer;
  s.console = false;
  s.printer = true;
  Value name = rt.read("PRNT");
  if (holdsName(name)) rt.printer.setName(name.text());
  // To where the counters stand (the margin's blanks when one is set), then
  // to the top line at the column the head reached.
  rt.say(s.printerRow, s.printerCol, "");
  rt.say(kTopLine, s.printerCol, "");
  s.printerRow = 0;
  s.printerCol = 0;
  s.printer = false;
  s.console = true;
  s.device = Settings::Device::Screen;
  rt.printer.setName("");
  rt.setKey(keys::F9, EJEK);
}

void body::barcode(Runtime& rt, const std::string& given, std::optional<double> height,
                   std::optional<bool> show) {
  const std::string text = upper(given);
  const double h = height.value_or(8);
  if (std::fmod(h, 2) != 0) endForOddHeight(rt);
  double passes = std::fabs(h) * 2;
  if (passes == 0) passes = 2;

  rt.vars.assign("NBARCODELENGTH", Value(static_cast<long>(text.size())));
  const std::string indent = indentFor(text.size());
  const std::string pass = passFor(text);

  Settings& s = rt.settings;
  const bool printerWas = s.printer, consoleWas = s.console;
  s.printer = true;
  s.console = false;
  rt.con.qout(escp::lineSpacing(kPassSpacing216));
  rt.con.qout(std::string(1, escp::kCarriageReturn));
  for (double p = 1; p <= passes; ++p) {
    rt.con.qqout(pass);
    // The second pass of a pair strikes the same columns; then a band down.
    if (std::fmod(p, 2) == 0) rt.con.qqout(escp::feed(kBandFeed216) + " ");
    rt.con.qqout(std::string(1, escp::kCarriageReturn));
  }
  rt.con.qqout(std::string(escp::kSixthInchLines) + std::string(escp::kEmphasized));
  if (show.value_or(true)) rt.con.qout(indent + text);
  s.printer = printerWas;
  s.console = consoleWas;
}

}  // namespace pos::reports
