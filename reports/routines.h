// The price list, stock screens, help and printing routines, callable by
// name.
#pragma once

#include <vector>

#include "platform/runtime/routine.h"
#include "platform/runtime/runtime.h"

namespace pos::reports {

// This folder's routines, table by table (routines.cpp).
std::vector<RoutineTable> routineTables();
// Registers every one of them by name.
void registerReportRoutines(Runtime& rt);

}  // namespace pos::reports
