// The dialogs' routines, callable by name.
#pragma once

#include "platform/runtime/runtime.h"

namespace pos::dialogs {

// Registers every routine of this folder's table (routines.cpp).
void registerDialogRoutines(Runtime& rt);

}  // namespace pos::dialogs
