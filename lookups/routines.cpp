// The lookup and conversion routines callable by name.
//
// The twenty lookups and the four conversions by layout are rows of their
// own tables (lookup.cpp, packs.cpp), each row one routine. Any other
// routine is one line here: its handle, or Routine<body::fn>{"NAME"} for a
// routine reached by name only.
#include "lookups/routines.h"

#include "lookups/carton_entry.h"
#include "lookups/lookup.h"
#include "lookups/packs.h"
#include "lookups/prefix_seek.h"

namespace pos::lookups {

namespace {

const RoutineDef kRoutines[] = {
    F_SUBSEEK,
    Routine<body::seekCbp>{"SEEKCBP"},
    CARIPCS,
};

}  // namespace

std::vector<RoutineTable> routineTables() {
  return {lookupRoutines(), conversionRoutines(), kRoutines};
}

void registerLookupRoutines(Runtime& rt) { defineRoutines(rt, routineTables()); }

}  // namespace pos::lookups
