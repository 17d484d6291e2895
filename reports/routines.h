// The price list, stock screens, help and printing routines, callable by
// name.
#pragma once

#include "platform/runtime/runtime.h"

namespace pos::reports {

// Registers every routine of this folder's table (routines.cpp).
void registerReportRoutines(Runtime& rt);

}  // namespace pos::reports
