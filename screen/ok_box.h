// The yes/no box: OK([prompt [, row, column]]).
//
// A box of 6 rows by 10 columns at (row, column) (default 16, 51) in the
// standard frame, yellow on black ("Gr+/n"), with the prompt's first 8
// characters (default "Correct?") in bright cyan on black ("bg+/n") on its
// second row, a separator on its third, and a light-bar menu of " No   "
// over " Yes  " in the caller's colours, starting on " Yes  ". Esc does not
// cancel: both items are written again and the menu runs once more from
// " No   ". The box is a window of the stack; it closes before the tones:
// one tone of 5000 Hz for one tick after Yes, two after No.
//
// Returns true for Yes, false for No. Leaves the screen, the colour string
// and the window stack as they were, the cursor shape as it was and the
// cursor at row 23, column 0. With two arguments the column is missing: an
// argument error; so is a prompt that is no text.
//
// Variables: AA, the menu's choice (1 No, 2 Yes, 0 Esc), is private to OK;
// OLD (the caller's colour string) and WINOK (what WOPEN returned) are
// assigned dynamically.
//
// Call the routine through its handle (upper case, as it is named); the
// handle opens the routine's frame (platform/runtime/routine.h).
#pragma once

#include "platform/runtime/routine.h"
#include "platform/runtime/runtime.h"

namespace pos::screen {

namespace body {
bool ok(Runtime& rt, Arguments& a);
}  // namespace body

inline constexpr Routine<body::ok> OK{"OK"};

}  // namespace pos::screen
