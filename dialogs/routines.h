// The dialogs' routines, callable by name.
#pragma once

#include <vector>

#include "platform/runtime/routine.h"
#include "platform/runtime/runtime.h"

namespace pos::dialogs {

// This folder's routines, table by table (routines.cpp).
std::vector<RoutineTable> routineTables();
// Registers every one of them by name.
void registerDialogRoutines(Runtime& rt);

}  // namespace pos::dialogs
