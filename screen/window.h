// The window stack and the message box.
//
// Every pop-up window is drawn over a saved image of the whole screen and
// taken away by putting that image back. WOPEN and WCLOSE keep the images
// in the program-wide variables WO1 to WO9 (one per level) and the depth in
// NO_LYR, which the job (or a host program) creates with 0 before the first
// window. A window beyond level 9 saves nothing and its close puts nothing
// back. MESS is the message box on rows 21 to 23 with a tone and a key wait.
//
// Call the routines through their handles (upper case, as the routines are
// named); the handles open the routine's frame (platform/runtime/routine.h).
#pragma once

#include <string>
#include <string_view>

#include "platform/runtime/routine.h"
#include "platform/runtime/runtime.h"
#include "screen/frames.h"  // kStandardFrame, the frame of the message box

namespace pos::screen {

// The bodies of the routines. Those that C++ code calls have their handles
// below; the others are reached by name only (routines.cpp).
namespace body {
void wopen(Runtime& rt, double top, double left, double bottom, double right);
void wclose(Runtime& rt);
// WCLOSE1(): puts back the host's screen image LYR1.
void wclose1(Runtime& rt);
std::string mess(Runtime& rt, Arguments& texts);
void saySpread(Runtime& rt, std::string_view text);
void sound(Runtime& rt);
// BELL(): SOUND, then returns "".
std::string bell(Runtime& rt);
// Takes any arguments, does nothing and returns no value.
void nothing(Runtime& rt);
}  // namespace body

// (top, left, bottom, right): opens a window level and clears the rectangle.
inline constexpr Routine<body::wopen> WOPEN{"WOPEN", {.allowDefault = true, .subCode = 1085}};
// Closes the top window level; any argument (a kept handle) is ignored.
inline constexpr Routine<body::wclose> WCLOSE{"WCLOSE"};
// Up to three texts, by the count passed (none: "Press any key to
// continue ..."; four or more: none shown); returns "".
inline constexpr Routine<body::mess> MESS{"MESS"};
// One text centred on row 22; further arguments are ignored. A text that is
// no text is the argument error of its length (LEN), after whose Default
// nothing is written.
inline constexpr Routine<body::saySpread> SAYSPREAD{
    "SAYSPREAD", {.allowDefault = true, .defaultGoesOn = false, .subCode = 1111, .operation = "LEN"}};
// 261.63 Hz for 8 ticks, whatever it is given.
inline constexpr Routine<body::sound> SOUND{"SOUND"};
// SOUND, then "".
inline constexpr Routine<body::bell> BELL{"BELL"};

// Opens a window of the stack over the rectangle (WOPEN) and frames it with
// the standard frame in the colour in force: the framed pop-up box most
// routines draw.
void openFramedWindow(Runtime& rt, double top, double left, double bottom, double right);

}  // namespace pos::screen
