// AFTERDAK: the idle screen of the stock after the last invoice. A host
// program calls it while it waits for its user; when no key comes within
// five seconds it lists the items whose code begins with "01" and that have
// stock, line after line, scrolling, pass after pass in a new colour, until
// a key comes, which it hands on to the host.
//
// Contract of AFTERDAK() (no arguments, no result):
//  - Hides the cursor (and leaves it hidden). Opens the stock table
//    indistk in work area 1 (order indistk) and the item master mastpos in
//    work area 2 (order mastpos1) through NET_USE with five tries in the
//    opening mode in force; a table still in use after them closes every
//    table of every work area.
//  - Waits up to five seconds for a key (I is 0 meanwhile). A key ends the
//    routine without a display and goes back in front of the type-ahead
//    buffer as it was read (F6 stays F6), so the host reads it next. When
//    no key comes but a table could not be opened, nothing is shown either.
//  - The display: a window over rows 2-23 (WOPEN(2, 0, 23, 79)); rows 0
//    and 2 a line of 0xC4, row 1 the title from column 0 (columns 69-79
//    keep what they held), row 3 the column heads, row 4 a line of 0xCD, in
//    the colour in force. Under the filter
//      subs(i_sku,1,2)="01".AND.(i_krt<>0.OR.i_box<>0.OR.i_pcs<>0)
//    one line per stock item from row 5 on: I_SKU at column 2; when the
//    item master has the item, from column 12 the first 28 characters of
//    M_NAMA, a blank, M_BOX and M_PCS through "999/" and M_SIZE; I_KRT,
//    I_BOX and I_PCS through "9999" three blanks apart at column 60. Once
//    row 21 is written, each further line scrolls rows 5-21 (columns 1-79)
//    up by one and goes on row 21. After each line a pause (a busy count
//    of 40,000 paced on the clock, Console::pace: 400 ms, so a person can
//    read the lines as they come) and one look at the keyboard without
//    waiting. At the end of the list it starts again from the first item,
//    everything from then on in the next of the colours "w+/1" to "w+/8"
//    (then "w+/1" again).
//  - A key ends the display: the window is closed, the colour at the start
//    of the display set again and rows 1-23, columns 1-79 put back as they
//    were (so with nine windows already open, when the window saves
//    nothing, those come back all the same); then the type-ahead buffer
//    holds that key alone, as one character: its code's low byte (F6, -5,
//    becomes 251; ";" reads as Enter).
//  - Every table of every work area is closed at the end; work area 1 is
//    current.
//  - Its variables I (the key), L (the next line's row), C (the next
//    colour's number), HIT (the pause's count), CLR (the colour) and SCR
//    (the saved rectangle) are not private: a caller's of those names are
//    changed.
//
// Call the routine through its handle (upper case, as the routine is
// named); the handle opens the routine's frame (platform/runtime/routine.h).
#pragma once

#include "platform/runtime/routine.h"
#include "platform/runtime/runtime.h"

namespace pos::reports {

namespace body {
void afterdak(Runtime& rt);
}  // namespace body

inline constexpr Routine<body::afterdak> AFTERDAK{"AFTERDAK"};

}  // namespace pos::reports
