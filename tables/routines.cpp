// The table-access routines callable by name, one line each.
//
// A new routine: write its body, a plain typed function in this folder
// declared in namespace `body` of its file's header, and add its handle here:
//     bool body::creaNtx(Runtime& rt, const std::string& table, const std::string& key);
//     Routine<body::creaNtx>{"CREA_NTX"},
// The handle names the routine and may give its ArgumentRule (what a wrong
// argument offers beside Quit). A routine that C++ code calls keeps its
// handle in the header instead (inline constexpr Routine<body::creaNtx>
// CREA_NTX{"CREA_NTX"};), is listed here as CREA_NTX and is called as
// CREA_NTX(rt, "MASTPOS", "M_SKU"), which opens its frame as a call by name
// does.
#include "tables/routines.h"

#include "tables/access.h"
#include "tables/browse.h"
#include "tables/index_build.h"

namespace pos::tables {

namespace {

const RoutineDef kRoutines[] = {
    // Opening, the table-file marker, locks and appends.
    NET_USE, KUNCI, REC_LOCK, FIL_LOCK, ADD_REC,
    // Index building and browse actions.
    CREA_NTX, FOWARD, BACK, ERASER,
};

}  // namespace

std::vector<RoutineTable> routineTables() { return {kRoutines}; }

void registerTableRoutines(Runtime& rt) { defineRoutines(rt, routineTables()); }

}  // namespace pos::tables
