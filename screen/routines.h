// The screen routines, callable by name.
#pragma once

#include <vector>

#include "platform/runtime/routine.h"
#include "platform/runtime/runtime.h"

namespace pos::screen {

// This folder's routines, table by table (routines.cpp).
std::vector<RoutineTable> routineTables();
// Registers every one of them by name.
void registerScreenRoutines(Runtime& rt);

}  // namespace pos::screen
