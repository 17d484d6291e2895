// The lookup and conversion routines, callable by name.
#pragma once

#include <vector>

#include "platform/runtime/routine.h"
#include "platform/runtime/runtime.h"

namespace pos::lookups {

// This folder's routines, table by table (routines.cpp).
std::vector<RoutineTable> routineTables();
// Registers every one of them by name.
void registerLookupRoutines(Runtime& rt);

}  // namespace pos::lookups
