// The table-access routines, callable by name.
#pragma once

#include "platform/runtime/runtime.h"

namespace pos::tables {

// Registers every routine of this folder's table (routines.cpp).
void registerTableRoutines(Runtime& rt);

}  // namespace pos::tables
