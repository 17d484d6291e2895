// The table of the screen routines: every routine of this folder that is
// callable by name.
//
// A new routine is a typed function and one line here:
//   1. its body, a plain typed function in a file of this folder, e.g.
//        void body::kotak(Runtime& rt, double top, double left, double bottom, double right);
//   2. its handle beside the body's declaration, with its name and, when a
//      wrong argument offers more than Quit, its ArgumentRule:
//        inline constexpr Routine<body::kotak> KOTAK{"KOTAK"};
//   3. the handle's line in the table below.
// C++ code calls the handle (KOTAK(rt, 5, 5, 10, 30)), which opens the
// routine's frame as a call by name does (platform/runtime/routine.h).
#include "screen/routines.h"

#include "screen/window.h"

namespace pos::screen {

namespace {

const RoutineDef* const kRoutines[] = {
    // Window stack and message box.
    &WOPEN, &WCLOSE, &WCLOSE1, &MESS, &SAYSPREAD, &SOUND, &BELL,
    // Kept for host programs: they do nothing.
    &CLEARSLOW, &WSELECT, &SETKXLAT, &CSETREF, &SHOWTIME, &WMODE, &WBOARD, &WSETSHADOW, &WBOX,
};

}  // namespace

void registerScreenRoutines(Runtime& rt) { defineRoutines(rt, kRoutines); }

}  // namespace pos::screen
