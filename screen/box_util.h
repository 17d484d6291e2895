// Small pieces that the box routines share: the colour kept in a named
// variable, runs of one character, and the separator line of a titled box.
#pragma once

#include <string>
#include <string_view>

#include "platform/runtime/runtime.h"
#include "screen/frames.h"

namespace pos::screen {

// Assigns the colour string in force to the variable `name`, dynamically:
// a caller's visible variable of that name changes, otherwise a new one
// lives until the current routine returns.
void keepColour(Runtime& rt, std::string_view name);
// Sets the colour string held by the variable `name` again; a missing
// variable is the error "Variable does not exist".
void restoreColour(Runtime& rt, std::string_view name);

// Waits until the variable `name` exists: while it does not, the error
// "Variable does not exist" offers Quit and Retry. False when a handler
// returned without Retry (a test's handler).
bool requireVariable(Runtime& rt, std::string_view name);

// `count` times `c` (the count cut toward zero; none when it is not above
// 0; at most the longest text a value holds, 65,535 bytes).
std::string repeated(char c, double count);

// The separator of a titled box `inside` cells wide inside: the left joint,
// the line over the inside, the right joint; as wide as the box.
std::string separator(const TitledFrame& f, double inside);

}  // namespace pos::screen
