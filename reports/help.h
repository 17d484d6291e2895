// The help screens that a host program binds to hot keys: HELPPRIN (F7),
// how to connect the shop's printer, and HELPSTK (F10), the daily stock
// processing and the stock-taking procedure with its dates worked out from
// today's date.
//
// Both clear their key's binding, draw black-on-white framed windows over
// the host's screen on the window stack (one level for HELPPRIN, three for
// HELPSTK), wait for one key with console output off (a key bound to a
// routine runs it and the wait goes on), put back the colour string in
// force at entry (also kept in the variable OLD), close their windows, leave
// console output on and bind their key to themselves again. The three
// values a hot-key binding passes are not used. HELPSTK also sets the
// variables TGL1, TGL, TGL3, TGL4 (dates) and SKRG, AWSKRG, OT, BLKMRN and
// GT (their texts in the date format in force).
//
// Call the routines through their handles (upper case, as the routines are
// named); the handles open the routine's frame (platform/runtime/routine.h).
#pragma once

#include "platform/runtime/routine.h"
#include "platform/runtime/runtime.h"

namespace pos::reports {

namespace body {
void helpPrin(Runtime& rt);
void helpStk(Runtime& rt);
}  // namespace body

inline constexpr Routine<body::helpPrin> HELPPRIN{"HELPPRIN"};
inline constexpr Routine<body::helpStk> HELPSTK{"HELPSTK"};

}  // namespace pos::reports
