// CHAT(), the scratch pad of the hot key Alt+F2: a framed window on rows 2
// to 15, columns 1 to 32, in which the user types lines of up to 30
// characters; each line entered goes above the line under the typed lines
// (row 13), the first ten on rows 3 to 12 from the top, then the area
// scrolls up and the newest goes on row 12. Nothing is stored.
//
//  - Clears the binding of Alt+F2 on entry, so that the pad cannot open on
//    top of itself, and binds Alt+F2 to CHAT again on leaving; the values a
//    hot key hands its action are ignored.
//  - Draws in the colour in force and changes no colour; sets cursor shape
//    3 before the first line.
//  - Each line is an entry field of 30 blanks on PSN at row 14, column 2,
//    read through the entry list GETLIST, which is left empty. A line ended
//    by Esc is dropped and closes the pad; any other key that ends the entry
//    writes the whole line (an empty one as blanks).
//  - Closing puts the screen back. Returns 0.
//
// Variables assigned (dynamically: a caller's visible variable of that
// name changes): L, the row of the next line, and PSN, the line.
#pragma once

#include "platform/runtime/routine.h"
#include "platform/runtime/runtime.h"

namespace pos::dialogs {

namespace body {
int chat(Runtime& rt);
}  // namespace body

inline constexpr Routine<body::chat> CHAT{"CHAT"};

}  // namespace pos::dialogs
