// The report routines callable by name, one line each (see
// screen/routines.cpp for how a routine is added).
#include "reports/routines.h"

#include "reports/help.h"
#include "reports/printing.h"

namespace pos::reports {

namespace {

const RoutineDef kRoutines[] = {
    // Help screens.
    HELPPRIN, HELPSTK,
    // Paper feed and bar-code printing.
    EJEK, BARCODE,
};

}  // namespace

void registerReportRoutines(Runtime& rt) { defineRoutines(rt, kRoutines); }

}  // namespace pos::reports
