// The wait for any key behind a prompt.
#pragma once

#include "platform/runtime/runtime.h"

namespace pos::ui {

// Writes CR LF and "Press any key to continue..." as line output at the
// cursor, waits without a time limit (a key already in the type-ahead
// buffer counts) and echoes the key's character after the prompt when its
// code is 32 to 255. A key with a hot-key binding runs it and the wait goes
// on; the first key without one ends the wait and is returned. Prompt and
// echo are line output: with the console output switch off they show
// nothing.
int waitAnyKey(Runtime& rt);

// The same wait with console output switched off, so that prompt and echo
// show nothing and the screen keeps what it shows; console output is
// switched on afterwards.
int waitAnyKeyQuietly(Runtime& rt);

}  // namespace pos::ui
