// The screen routines callable by name, one line each.
//
// A new routine: write its body, a plain typed function in this folder
// declared in namespace `body` of its file's header, and add its handle here:
//     void body::kotak(Runtime& rt, double top, double left, double bottom, double right);
//     Routine<body::kotak>{"KOTAK"},
// The handle names the routine and may give its ArgumentRule (what a wrong
// argument offers beside Quit). A routine that C++ code calls keeps its
// handle in the header instead (inline constexpr Routine<body::kotak>
// KOTAK{"KOTAK"};), is listed here as KOTAK and is called as
// KOTAK(rt, 5, 5, 10, 30), which opens its frame as a call by name does.
#include "screen/routines.h"

#include "screen/boxes.h"
#include "screen/effects.h"
#include "screen/ok_box.h"
#include "screen/tunes.h"
#include "screen/wait_box.h"
#include "screen/window.h"

namespace pos::screen {

namespace {

const RoutineDef kRoutines[] = {
    // Window stack and message box.
    WOPEN, WCLOSE, MESS, SAYSPREAD, SOUND, BELL,
    Routine<body::wclose1>{"WCLOSE1"},
    // Kept for the suite's host programs that call them.
    Routine<body::nothing>{"CLEARSLOW"},
    Routine<body::nothing>{"WSELECT"},
    Routine<body::nothing>{"SETKXLAT"},
    Routine<body::nothing>{"CSETREF"},
    Routine<body::nothing>{"SHOWTIME"},
    Routine<body::nothing>{"WMODE"},
    Routine<body::nothing>{"WBOARD"},
    Routine<body::nothing>{"WSETSHADOW"},
    Routine<body::nothing>{"WBOX"},
    // Framed boxes and titled windows.
    KOTAK1, KOTAK2, KOTAK, T_BOX, T_BTITLE, OW,
    // The yes/no box and the wait boxes.
    OK, WAITING, FINISH,
    // Screen effects.
    Routine<body::bklyr>{"BKLYR"},
    Routine<body::ttplyr>{"TTPLYR"},
    Routine<body::poros>{"POROS"},
    Routine<body::poros1>{"POROS1"},
    Routine<body::turun>{"TURUN"},
    // Tunes.
    Routine<body::pbba>{"PBBA"},
    Routine<body::slrm>{"SLRM"},
    Routine<body::ap>{"AP"},
    Routine<body::sowe>{"SOWE"},
};

}  // namespace

std::vector<RoutineTable> routineTables() { return {kRoutines}; }

void registerScreenRoutines(Runtime& rt) { defineRoutines(rt, routineTables()); }

}  // namespace pos::screen
