// The banner's routines, callable by name.
#pragma once

#include "platform/runtime/runtime.h"

namespace pos::banner {

// Registers the two renderers and the 71 glyph routines.
void registerBannerRoutines(Runtime& rt);

}  // namespace pos::banner
