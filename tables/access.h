// Table opening, the table-file marker and locks with timed retries: the
// suite's one way of reaching its tables over a shared folder while other
// programs use them. Each routine returns a logical success value and
// leaves the reporting of a failure to its caller.
//
// Wait counts are seconds; 0 means trying until the operation succeeds.
// NET_USE waits one second after every failed attempt (a count of 5 gives
// five attempts and five waits); REC_LOCK and ADD_REC try, try again at
// once, then wait half a second after each further failure; FIL_LOCK waits
// half a second before each retry. A key press ends a wait early and is
// taken from the keyboard; the wait still counts.
//
// Call the routines through their handles (upper case, as the routines are
// named); the handles open the routine's frame (platform/runtime/routine.h).
// A wrong or missing argument offers Quit alone.
#pragma once

#include <string>

#include "platform/runtime/routine.h"
#include "platform/runtime/runtime.h"

namespace pos::tables {

namespace body {
bool netUse(Runtime& rt, const std::string& file, bool exclusive, double wait);
bool kunci(Runtime& rt, const std::string& file, const Value& lock);
bool recLock(Runtime& rt, double count);
bool filLock(Runtime& rt, double count);
bool addRec(Runtime& rt, double count);
}  // namespace body

// (file, exclusive, wait): releases the table's marker, then opens the table
// in the current work area (exclusive when asked, else in the default
// mode), one attempt per second of the wait count.
inline constexpr Routine<body::netUse> NET_USE{"NET_USE"};
// (file with extension, lock): writes the marker 0x1A (lock true) or 0x03
// (anything else) over a marker value; true when it wrote one.
inline constexpr Routine<body::kunci> KUNCI{"KUNCI"};
// (count): locks the current record / the whole table / appends a locked
// blank record, with half-second retries.
inline constexpr Routine<body::recLock> REC_LOCK{"REC_LOCK"};
inline constexpr Routine<body::filLock> FIL_LOCK{"FIL_LOCK"};
inline constexpr Routine<body::addRec> ADD_REC{"ADD_REC"};

}  // namespace pos::tables
