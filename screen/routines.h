// The screen routines, callable by name.
#pragma once

#include "platform/runtime/runtime.h"

namespace pos::screen {

// Registers every routine of this folder's table (routines.cpp).
void registerScreenRoutines(Runtime& rt);

}  // namespace pos::screen
