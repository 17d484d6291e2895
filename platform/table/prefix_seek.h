// The shrinking seek: the current table placed on the best match for a text
// by seeking ever shorter leading parts of it. F_SUBSEEK and the price list
// position their table so.
//
// Contract of shrinkingSeek():
//  - Works in the current work area of the engine and its controlling
//    order (the filter honoured, soft seek off); selects no other area.
//  - Seeks the text without its trailing blanks, then ever shorter leading
//    parts of it, and stops at the first part found. When none but the
//    empty text is left, it seeks that too, then goes to the first record
//    of the order (the first visible one; on a table without a visible
//    record, its end).
//  - Returns the length of the part that was found minus one, or -1 when it
//    went to the first record. The routines keep that number in the
//    variable named kSeekCounter (a caller's, not private, is changed).
#pragma once

#include <string_view>

#include "platform/table/table.h"

namespace pos::table {

inline constexpr std::string_view kSeekCounter = "MPCRT";

// Seeks `text` so in the current work area of `db`; returns the length
// found minus one, or -1.
long shrinkingSeek(TableEngine& db, std::string_view text);

}  // namespace pos::table
