// The shared routine library that both programs carry.
#pragma once

#include "platform/runtime/runtime.h"

namespace pos {

// Registers every routine of the library by name: each subsystem folder's
// table, in the order of the subsystems.
void registerLibrary(Runtime& rt);

}  // namespace pos
