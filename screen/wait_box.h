// The please-wait box and the end-of-process box.
//
// WAITING shows a please-wait box (rows 6 to 8, columns 52 to 72) as a
// window of the stack and returns at once, leaving it on the screen while
// its caller works; it hides the cursor and leaves it hidden. FINISH closes
// the top window (the please-wait box, when nothing was opened after it),
// shows the end-of-process box (rows 6 to 8, columns 50 to 70), beeps,
// waits for one key (no hot key runs), sets the cursor shape 3, closes its
// box and sets the colour in force at its start again. Both draw the
// standard frame in the colour in force.
//
// Variables: WAITING creates the program-wide WINWAIT (unless one of that
// name is visible), which FINISH releases; reading it when it does not
// exist is the error "Variable does not exist". OLD (both) and WINFINIS
// (FINISH) are assigned dynamically.
//
// Call the routines through their handles (upper case, as the routines are
// named); the handles open the routine's frame (platform/runtime/routine.h).
#pragma once

#include <string>

#include "platform/runtime/routine.h"
#include "platform/runtime/runtime.h"

namespace pos::screen {

namespace body {
std::string waiting(Runtime& rt, Arguments& a);
std::string finish(Runtime& rt, Arguments& a);
}  // namespace body

// ([text]): an absent text, or one of blanks only, shows "Please Wait" at
// row 7, column 54; another text stands at column 53 + (20 - length) / 2.
// Returns "".
inline constexpr Routine<body::waiting> WAITING{"WAITING"};
// ([text]): "End of Process" at row 7, column 54; another text at column
// 51 + (20 - length) / 2. Returns "".
inline constexpr Routine<body::finish> FINISH{"FINISH"};

}  // namespace pos::screen
