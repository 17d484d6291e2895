// Framed boxes and titled windows.
//
//  - KOTAK1 and KOTAK2 blank a box, border included, and frame it with the
//    frame of their mode (kKotakFrames): KOTAK1 in yellow on black
//    ("Gr+/n", left in force), KOTAK2 in yellow on blue ("GR+/1"; the
//    caller's colour is set again).
//  - KOTAK grows a box out of its centre in coarse steps in red on black,
//    draws the KOTAK1 box over it, and casts a shadow one row down and one
//    column left: the cells keep their characters and take the attribute
//    byte it is given.
//  - T_BOX grows a box out of its centre one cell per step with one of
//    eight frames (kTBoxFrames) and a fill character, in "Gr+/n", then sets
//    the caller's colour again.
//  - T_BTITLE is a double-line T_BOX with a title row and a separator line
//    under it.
//  - OW opens a window of the window stack with a frame, a centred title,
//    a separator under the title and, on request, one near the bottom, and
//    leaves the window open and "Gr+/n" in force.
// None of them reads a key. What falls off the screen is not drawn.
//
// Variables assigned (dynamically: a caller's visible variable of that
// name changes, otherwise it lives until the routine returns): AW (KOTAK2,
// KOTAK) the colour at the call; T_EDGE the frame with its fill, T_TINGGI
// and T_LEBAR the height and width, T_CORX1 and T_CORX2 the growing box's
// top and bottom rows, T_CORY1 and T_CORY2 its left and right columns,
// T_START and T_END the step counter and its last value (T_BOX); GR the
// separator and OLD the colour once the window is open (OW). What the
// routines keep for themselves stays in locals: nothing they call reads it.
//
// Call the routines through their handles (upper case, as the routines are
// named); the handles open the routine's frame (platform/runtime/routine.h).
#pragma once

#include <functional>
#include <optional>

#include "platform/runtime/routine.h"
#include "platform/runtime/runtime.h"

namespace pos::screen {

namespace body {
int kotak1(Runtime& rt, double y1, double x1, double y2, double x2, std::optional<double> mode);
int kotak2(Runtime& rt, double y1, double x1, double y2, double x2, std::optional<double> mode);
int kotak(Runtime& rt, Arguments& a);
bool tBox(Runtime& rt, Arguments& a);
bool tBtitle(Runtime& rt, Arguments& a);
void ow(Runtime& rt, Arguments& a);
}  // namespace body

// (top, left, bottom, right [, mode]): returns 0. A mode that is no number
// is an argument error; any number but 2 and 3, or none, draws frame 1.
inline constexpr Routine<body::kotak1> KOTAK1{"KOTAK1"};
inline constexpr Routine<body::kotak2> KOTAK2{"KOTAK2"};
// (top, left, bottom, right, mode, shadow attribute): returns 0. The
// attribute is read when the shadow is cast, so a missing one is reported
// with the box on the screen.
inline constexpr Routine<body::kotak> KOTAK{"KOTAK"};
// (top, left, bottom, right, mode [, fill]): returns true. Five arguments
// fill with a blank; an empty fill text leaves every step's frame visible.
// A mode outside 1 to 8 leaves T_EDGE as the caller has it; without one,
// drawing is the error "Variable does not exist" (Quit, Retry).
inline constexpr Routine<body::tBox> T_BOX{"T_BOX"};
// (top, left, bottom, right, title): returns true; the cursor stands just
// after the title.
inline constexpr Routine<body::tBtitle> T_BTITLE{"T_BTITLE"};
// (top, left, bottom, right, title [, style [, extra]]): style 1 single
// lines, any other (2 with five arguments) double; a seventh argument adds
// the second separator at bottom - 2. Returns no value (what WOPEN
// returns). The cursor stands after the last separator written.
inline constexpr Routine<body::ow> OW{"OW"};

// A rectangle of the growing boxes, as numbers (the console cuts them).
struct Box {
  double top = 0, left = 0, bottom = 0, right = 0;
  friend bool operator==(const Box&, const Box&) = default;
};

// The growth frames of KOTAK, in order: squares around the centre for the
// steps 0, 1, 7, 43, ... (each six times the one before plus one) below
// the smaller half-size, then frames of the box's full height (a wide box)
// or width (a tall one) for the steps below the difference of the halves.
void forEachKotakStep(double y1, double x1, double y2, double x2,
                      const std::function<void(const Box&)>& step);

// The growing boxes of T_BOX: from the rectangle of the centre rows and
// columns, one row and column more on every side per step, each edge held
// within the box; one step per column from the right centre column to the
// right column when the box is wider than high, else per row from the lower
// centre row to the bottom row. `counter` is the step counter's value.
struct CounterRange {
  int first = 0, last = 0;
};
CounterRange forEachTBoxStep(int top, int left, int bottom, int right,
                             const std::function<void(const Box&, int counter)>& step);

}  // namespace pos::screen
