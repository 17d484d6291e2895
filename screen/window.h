// The window stack and the message box.
//
// Every pop-up window is drawn over a saved image of the whole screen and
// taken away by putting that image back. WOPEN and WCLOSE keep the images
// in the program-wide variables WO1 to WO9 (one per level) and the depth in
// NO_LYR, which the job (or a host program) creates with 0 before the first
// window. A window beyond level 9 saves nothing and its close puts nothing
// back. MESS is the message box on rows 21 to 23 with a tone and a key wait.
#pragma once

#include "platform/runtime/runtime.h"

namespace pos::screen {

// The library's standard frame, with its blank fill.
inline constexpr char kStandardFrame[] = "\xD5\xCD\xB8\xB3\xBE\xCD\xD4\xB3 ";

Value WOPEN(Runtime& rt, Args& args);     // (top, left, bottom, right)
Value WCLOSE(Runtime& rt, Args& args);    // any argument ignored
Value WCLOSE1(Runtime& rt, Args& args);   // puts back LYR1
Value MESS(Runtime& rt, Args& args);      // up to three texts; returns ""
Value SAYSPREAD(Runtime& rt, Args& args); // one text centred on row 22
Value SOUND(Runtime& rt, Args& args);     // 261.63 Hz for 8 ticks
Value BELL(Runtime& rt, Args& args);      // SOUND, returns ""

// Convenience for C++ callers.
void mess(Runtime& rt, std::string_view text);

// Registers the routines above and the nine empty ones (CLEARSLOW, WSELECT,
// SETKXLAT, CSETREF, SHOWTIME, WMODE, WBOARD, WSETSHADOW, WBOX).
void registerWindowRoutines(Runtime& rt);

}  // namespace pos::screen
