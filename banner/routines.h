// The banner's routines, callable by name.
#pragma once

#include <vector>

#include "platform/runtime/routine.h"
#include "platform/runtime/runtime.h"

namespace pos::banner {

// The two renderers and the glyph routines of each font, table by table
// (routines.cpp).
std::vector<RoutineTable> routineTables();
// Registers every one of them by name: the renderers and the 71 glyph
// routines.
void registerBannerRoutines(Runtime& rt);

}  // namespace pos::banner
