// The lookup and conversion routines, callable by name.
#pragma once

#include "platform/runtime/runtime.h"

namespace pos::lookups {

// Registers every routine of this folder (routines.cpp).
void registerLookupRoutines(Runtime& rt);

}  // namespace pos::lookups
