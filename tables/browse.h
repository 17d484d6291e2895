// Actions for a host's browse of the current work area, in its controlling
// order: the next record, the previous record, and deleting the current
// record after a yes/no question. Each wraps from one end of the table to
// the other and returns "". On an empty table the work area stays at its
// end.
//
// Call the routines through their handles (upper case, as the routines are
// named); the handles open the routine's frame (platform/runtime/routine.h).
#pragma once

#include <string>

#include "platform/runtime/routine.h"
#include "platform/runtime/runtime.h"

namespace pos::tables {

namespace body {
std::string foward(Runtime& rt);
std::string back(Runtime& rt);
std::string eraser(Runtime& rt);
}  // namespace body

// The next record; after the last, the first.
inline constexpr Routine<body::foward> FOWARD{"FOWARD"};
// The previous record; before the first, the last.
inline constexpr Routine<body::back> BACK{"BACK"};
// Asks OK(" Delete"); on Yes marks the current record deleted under its
// record lock (REC_LOCK(0): waits while another station holds it), releases
// every lock of the work area and moves on as FOWARD does. A deleted record
// stays in the table and its indexes, and the browse still shows it.
inline constexpr Routine<body::eraser> ERASER{"ERASER"};

}  // namespace pos::tables
