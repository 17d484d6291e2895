// The dialogs' routines callable by name, one line each (see
// screen/routines.cpp for how a routine is added).
#include "dialogs/routines.h"

#include "dialogs/calculator.h"
#include "dialogs/change_date.h"
#include "dialogs/date_texts.h"
#include "dialogs/entry.h"
#include "dialogs/scratch_pad.h"

namespace pos::dialogs {

namespace {

const RoutineDef kRoutines[] = {
    // The calculator.
    F_CALC, P_CALC,
    // The change-date dialog, date and time texts.
    Routine<body::sysdate>{"SYSDATE"},
    Routine<body::hari>{"HARI"},
    Routine<body::seekhari>{"SEEKHARI"},
    Routine<body::d2char>{"D2CHAR"},
    Routine<body::jam>{"JAM"},
    // Entry helpers and the scratch pad.
    Routine<body::rkey>{"RKEY"},
    Routine<body::lkey>{"LKEY"},
    Routine<body::acceptat>{"ACCEPTAT"},
    CHAT,
    Routine<body::deletefile>{"DELETEFILE"},
};

}  // namespace

std::vector<RoutineTable> routineTables() { return {kRoutines}; }

void registerDialogRoutines(Runtime& rt) { defineRoutines(rt, routineTables()); }

}  // namespace pos::dialogs
