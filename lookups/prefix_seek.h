// The shrinking seek: the current table placed on the best match for a text
// by seeking ever shorter leading parts of it.
//
// Contract of F_SUBSEEK(text) and of shrinkingSeek():
//  - Works in the current work area and its controlling order (the filter
//    honoured, soft seek off); selects no other area.
//  - Seeks the text without its trailing blanks, then ever shorter leading
//    parts of it, down to the empty text, which finds the first visible
//    record; when even that fails (no visible record) it goes to the first
//    record of the order and stops there, at the end of the table.
//  - The length counter is the variable MPCRT, not private: a caller's (or
//    a routine's above it) MPCRT is changed; otherwise MPCRT lives only for
//    the call. It ends as the length of the part that was found minus one,
//    or -1 when the routine went to the first record.
//  - F_SUBSEEK returns true; its text is required (a missing or non-text
//    argument is an "Argument error").
#pragma once

#include <string>
#include <string_view>

#include "platform/runtime/routine.h"
#include "platform/runtime/runtime.h"

namespace pos::lookups {

// The loop itself, in the routine that calls it (no frame of its own), for
// routines that position a table by a key in the same way.
void shrinkingSeek(Runtime& rt, std::string_view text);

namespace body {
bool fSubseek(Runtime& rt, const std::string& text);
}  // namespace body

inline constexpr Routine<body::fSubseek> F_SUBSEEK{"F_SUBSEEK"};

}  // namespace pos::lookups
