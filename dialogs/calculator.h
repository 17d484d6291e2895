// The pocket calculator of the hot key Alt+F1.
//
// F_CALC(row, col, colour1, colour2, colour3) opens a window of the stack
// over the screen's top-left corner (a row or column above 0 counts as 0;
// the window is 17 rows by 25 columns from there), grows the calculator's
// box in it with T_BOX (frame 4, always rows 0 to 16, columns 0 to 24),
// draws the keypad (a picture only; the keys are typed) in colour 3 and the
// display on row 1 in colour 2, which stays in force while it runs. Colour
// 1 is accepted and not used. It reads keys itself, without running hot
// keys, until Esc (CalcEngine tells what each key does); every other key
// redraws the display, unless the key read last is an arrow key, and puts
// the cursor (a thin line) on the display's last decimal place when the
// entry has a point, else on its units place. Digits sound their tones,
// keys that do not fit BELL. On Esc it sets the caller's colour again,
// closes the window (the screen comes back as it was), sets cursor shape 3
// and returns true.
//
// P_CALC(), the action bound to Alt+F1: clears the binding of Alt+F1,
// hides the cursor, runs F_CALC(7, 45, "W+/N", "N/W", "W/N") and binds
// Alt+F1 to P_CALC again. The values a hot key hands its action are
// ignored. Returns no value.
#pragma once

#include <string_view>

#include "platform/runtime/routine.h"
#include "platform/runtime/runtime.h"

namespace pos::dialogs {

namespace body {
bool fCalc(Runtime& rt, double row, double col, std::string_view colour1, std::string_view colour2,
           std::string_view colour3);
void pCalc(Runtime& rt);
}  // namespace body

inline constexpr Routine<body::fCalc> F_CALC{"F_CALC"};
inline constexpr Routine<body::pCalc> P_CALC{"P_CALC"};

// The display: 21 places, the European style, asterisks when too large.
inline constexpr std::string_view kCalcPicture = "@E 99,999,999,999,999.99";

}  // namespace pos::dialogs
