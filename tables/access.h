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
#pragma once

#include "platform/runtime/runtime.h"

namespace pos::tables {

// The table-file marker values.
inline constexpr unsigned char kReleased = 0x03;
inline constexpr unsigned char kLocked = 0x1A;
inline constexpr unsigned char kLockedToo = 0x04;

bool netUse(Runtime& rt, const std::string& file, bool exclusive, double wait);
bool kunci(Runtime& rt, const std::string& file, bool lock);
bool recLock(Runtime& rt, double count);
bool filLock(Runtime& rt, double count);
bool addRec(Runtime& rt, double count);

// NET_USE, KUNCI, REC_LOCK, FIL_LOCK and ADD_REC, callable by name.
void registerAccessRoutines(Runtime& rt);

}  // namespace pos::tables
