// The report routines callable by name, one line each (see
// screen/routines.cpp for how a routine is added).
#include "reports/routines.h"

#include "reports/help.h"
#include "reports/idle_stock.h"
#include "reports/price_list.h"
#include "reports/printing.h"

namespace pos::reports {

namespace {

const RoutineDef kRoutines[] = {
    // The price list and its browse's key handler.
    DAFHRG, F121CEK,
    // The idle stock display.
    AFTERDAK,
    // Help screens.
    HELPPRIN, HELPSTK,
    // Paper feed and bar-code printing.
    EJEK, BARCODE,
};

}  // namespace

std::vector<RoutineTable> routineTables() { return {kRoutines}; }

void registerReportRoutines(Runtime& rt) { defineRoutines(rt, routineTables()); }

}  // namespace pos::reports
