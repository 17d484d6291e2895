// F_SUBSEEK(text): the shrinking seek (platform/table/prefix_seek.h) in the
// current work area, as a routine.
//
// Contract:
//  - Places the current table on the best match for the text as
//    table::shrinkingSeek() does; selects no other area.
//  - The length counter is the variable MPCRT, not private: a caller's (or
//    a routine's above it) MPCRT is changed; otherwise MPCRT lives only for
//    the call. It ends as the length of the part that was found minus one,
//    or -1 when the routine went to the first record.
//  - Returns true; its text is required (a missing or non-text argument is
//    an "Argument error").
#pragma once

#include <string>

#include "platform/runtime/routine.h"
#include "platform/runtime/runtime.h"

namespace pos::lookups {

namespace body {
bool fSubseek(Runtime& rt, const std::string& text);
}  // namespace body

inline constexpr Routine<body::fSubseek> F_SUBSEEK{"F_SUBSEEK"};

}  // namespace pos::lookups
