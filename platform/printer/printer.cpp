/*
 * Maps printer names to paths and open modes, opens the name in force on demand, writes at a
 * running offset and keeps the row and column counters in the settings. printerTarget() is matched
 * anew on every open try. ready() opens again whenever the settings' name differs from the one
 * last tried, so send() opens lazily. write(), newLine() and moveTo() all go through send() and
 * move the counters even when nothing could be sent.
 */
#include "platform/printer/printer.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/core/value.h"
#include "platform/printer/escp.h"

namespace pos {

namespace {

constexpr std::array<std::string_view, 4> kPorts = {"LPT1", "LPT2", "LPT3", "PRN"};

// A row or column: the fraction cut toward zero, below 0 counted as 0, held
// within 1e9.
int position(double v) {
  // NaN and negatives give 0. The cap keeps the cast to int in range, and 2.9 gives 2.
  if (std::isnan(v) || v < 0) return 0;
  return static_cast<int>(std::min(v, 1e9));
}

}  // namespace

PrinterTarget printerTarget(Env& env, std::string_view given) {
  std::string_view name = trimBlanks(given);
  for (std::string_view port : kPorts) {
    if (!sameName(name, port)) continue;
    std::string path = env.variable(std::string(kPortVariablePrefix) + std::string(port));
    // A non-empty port variable names a path that must already exist (AppendExisting). An empty
    // value counts as unset and falls back to a file of the port's name.
    if (!path.empty()) return {path, OpenMode::AppendExisting};
    return {env.resolve(std::string(port)), OpenMode::Append};
  }
  return {env.resolve(std::string(name)), OpenMode::Output};
}

void Printer::setName(std::string_view given) {
  std::string_view name = trimBlanks(given);
  if (name.empty()) {
    close();
    s().printerName = std::string(kDefaultPrinterName);
    return;
  }
  s().printerName = std::string(name);
  open(s().printerName);
}

void Printer::close() {
  file_.reset();
  // With tried_ false, the next ready() opens the name in force again.
  tried_ = false;
  openedName_.clear();
}

void Printer::open(const std::string& name) {
  close();
  // The name is marked as tried before the loop, so after Default, ready() does not try it again
  // until the name changes or is set anew.
  tried_ = true;
  openedName_ = name;
  for (;;) {
    // Matched on every try: the file's folder may come back under another
    // case.
    const PrinterTarget target = printerTarget(env_, name);
    std::unique_ptr<File> f;
    int rc = env_.open(target.path, target.mode, f);
    if (rc == 0) {
      file_ = std::move(f);
      offset_ = 0;
      return;
    }
    if (errors_.raise(fileError("BASE", EG_CREATE, 1004, "Create error", name, rc)) ==
        ErrorChoice::Default)
      return;
  }
}

bool Printer::ready() {
  // A name changed directly in the settings differs from openedName_, so it is opened at the next
  // byte.
  if (!tried_ || openedName_ != s().printerName) open(s().printerName);
  return file_ != nullptr;
}

void Printer::send(std::string_view bytes) {
  if (bytes.empty() || !ready()) return;
  for (;;) {
    int rc = file_->writeAt(offset_, bytes.data(), bytes.size());
    if (rc == 0) {
      // The offset moves only on success, so after Default the dropped bytes leave no gap.
      offset_ += bytes.size();
      return;
    }
    if (errors_.raise(fileError("BASE", EG_WRITE, 1011, "Write error", openedName_, rc)) ==
        ErrorChoice::Default)
      return;
  }
}

void Printer::write(std::string_view bytes) {
  send(bytes);
  // The column counts every byte, whether sent or dropped, control bytes included.
  s().printerCol += static_cast<int>(bytes.size());
}

void Printer::newLine() {
  const int margin = std::max(0, s().margin);
  send(std::string(escp::kNewLine) + std::string(static_cast<size_t>(margin), ' '));
  ++s().printerRow;
  s().printerCol = margin;
}

void Printer::moveTo(double rowWanted, double colWanted) {
  const int row = position(rowWanted);
  // The margin, a negative one counted as 0, is added to the column. With margin 3, column 0 is
  // reached with 3 blanks.
  const int col = position(colWanted) + std::max(0, s().margin);
  std::string bytes;
  // A row already passed takes a form feed first, so the line loop below runs from row 0. Going
  // from row counter 20 to row 11 sends a form feed, a carriage return and 11 line pairs.
  if (row < s().printerRow) {
    bytes += escp::kNextPage;
    s().printerRow = 0;
    s().printerCol = 0;
  }
  if (row > s().printerRow) {
    for (int r = s().printerRow; r < row; ++r) bytes += escp::kNewLine;
    s().printerRow = row;
    s().printerCol = 0;
  }
  if (col < s().printerCol) {
    bytes += escp::kCarriageReturn;
    s().printerCol = 0;
  }
  // Here col is never below the column counter, because a smaller one reset the counter to 0
  // above, so the blank count cannot be negative.
  bytes.append(static_cast<size_t>(col - s().printerCol), ' ');
  s().printerCol = col;
  send(bytes);
}

void Printer::lineOutput(std::string_view text, bool lineStart) {
  if (!s().printer) return;
  if (lineStart) newLine();
  write(text);
}

}  // namespace pos
