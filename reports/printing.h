// Paper feed and bar-code printing for ESC/P 9-pin dot-matrix printers.
//
// EJEK (the F9 hot key) feeds the printer named by the host's PRNT to line
// 11 of its line count (to line 11 of the next page when the count is past
// it) and makes that the printer's new top. BARCODE prints a text as a Code
// 39 bar code in bit-image graphics, with the text in bold under it when
// asked, on the printer in force.
//
// Call the routines through their handles (upper case, as the routines are
// named); the handles open the routine's frame (platform/runtime/routine.h).
#pragma once

#include <optional>
#include <string>

#include "platform/runtime/routine.h"
#include "platform/runtime/runtime.h"

namespace pos::reports {

namespace body {
void ejek(Runtime& rt);
void barcode(Runtime& rt, const std::string& text, std::optional<double> height,
             std::optional<bool> show);
}  // namespace body

// The three values a hot-key binding passes are not used. Leaves the
// output device on the screen, console output on, printer output off and
// the printer closed under the default name, and F9 bound to EJEK.
inline constexpr Routine<body::ejek> EJEK{"EJEK"};

// (text, height, show): the text is upper-cased (a to z) and printed as it
// stands, start and stop characters included; height in bands of 1/12 inch,
// default 8, even (a negative one counts as its absolute value, 0 as one
// band); show (default true) prints the text in bold under the bars. A
// character outside Code 39 leaves its place in the bars blank, so the
// symbol cannot be read as another code. An odd or fractional height
// clears the screen, writes the two lines of kOddHeightMessage on rows 1
// and 2 (and to the error output, which shows once the terminal is back)
// and ends the program with exit code 0. Sets NBARCODELENGTH.
inline constexpr Routine<body::barcode> BARCODE{"BARCODE"};

inline constexpr const char* kOddHeightMessage[] = {
    "Need to enter a multiple of 2 for the height so paper can be",
    "reset to 1/6 lines per inch after barcode is printed.",
};

}  // namespace pos::reports
