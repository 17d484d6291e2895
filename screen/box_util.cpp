/*
 * Helpers for the box routines: the console colour kept in and restored from a named variable, a
 * retryable wait for a variable to exist, and runs of one character for a titled box's separator
 * line.
 */
#include "screen/box_util.h"

#include <cmath>

namespace pos::screen {

namespace {
constexpr double kLongestText = 65535;
}  // namespace

void keepColour(Runtime& rt, std::string_view name) { rt.vars.assign(name, Value(rt.con.color())); }

void restoreColour(Runtime& rt, std::string_view name) {
  Value kept = rt.var(name);
  if (kept.isText()) rt.con.setColor(kept.text());
}

bool requireVariable(Runtime& rt, std::string_view name) {
  while (!rt.vars.exists(name)) {
    Error e = noVariableError(std::string(name));
    e.canDefault = false;
    // Any choice but Retry gives up; Retry checks the variable again.
    if (rt.errors().raise(e) != ErrorChoice::Retry) return false;
  }
  return true;
}

std::string repeated(char c, double count) {
  if (std::isnan(count) || count < 1) return {};
  // For example, a count of 3.7 gives three characters; large counts stop at 65,535.
  return std::string(static_cast<size_t>(std::min(std::trunc(count), kLongestText)), c);
}

std::string separator(const TitledFrame& f, double inside) {
  return f.joinLeft + repeated(f.line, inside) + f.joinRight;
}

}  // namespace pos::screen
