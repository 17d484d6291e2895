// The table of the table-access routines: every routine of this folder that
// is callable by name.
//
// A new routine: its body, a plain typed function in a file of this folder
// (declared in that file's header in namespace `body`), its handle beside
// that declaration (its name and, when a wrong argument offers more than
// Quit, its ArgumentRule), and one line in the table below:
//     bool body::creaNtx(Runtime& rt, const std::string& table, const std::string& key);
//     inline constexpr Routine<body::creaNtx> CREA_NTX{"CREA_NTX"};
//     &CREA_NTX,
// C++ code calls the handle (CREA_NTX(rt, "MASTPOS", "M_SKU")), which opens
// the routine's frame as a call by name does (platform/runtime/routine.h).
#include "tables/routines.h"

#include "tables/access.h"

namespace pos::tables {

namespace {

const RoutineDef* const kRoutines[] = {
    // Opening, the table-file marker, locks and appends.
    &NET_USE, &KUNCI, &REC_LOCK, &FIL_LOCK, &ADD_REC,
};

}  // namespace

void registerTableRoutines(Runtime& rt) { defineRoutines(rt, kRoutines); }

}  // namespace pos::tables
