// Drawing on the screen model: text, boxes, clearing and scrolling.
//
// Contract:
//  - Text written at (row, col) shows from col up to the last column and is
//    cut there; nothing wraps. Text that starts on a row off the screen, left
//    of column 0 or right of the last column shows nothing at all.
//    Afterwards the cursor stands at (row, col + length), even off screen.
//  - Boxes take a frame string of top-left, top, top-right, right,
//    bottom-right, bottom, bottom-left, left and an optional ninth fill
//    character (see drawBox); parts off the screen are not drawn; the
//    cursor ends at (top + 1, left + 1).
//  - Rectangles are cut to the screen; an empty one (bottom above top,
//    right left of left) changes nothing.
//  - Positions that come as numbers with a fraction are cut toward zero
//    with toCell() before they reach these functions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/console/cells.h"

namespace pos::console {

// A row or column given as a number: the fraction cut toward zero, held
// within +-1e9 so that far-off positions stay representable.
int toCell(double v);

void drawText(Screen& s, int row, int col, std::string_view text, uint8_t attr);

// Frame rules:
//  - nine or more characters: the first eight are the border, the ninth
//    paints the inside of the box;
//  - one to eight: the border only, the inside stays as it was; fewer than
//    eight repeat the last character for the missing ones;
//  - empty: nine blanks, which blanks the whole box, border included.
// A box of one row is a line of the top character, a box of one column a
// line of the right-side character. Bottom above top or right left of left
// draws nothing.
void drawBox(Screen& s, int top, int left, int bottom, int right, std::string_view frame, uint8_t attr);

// The frame of a frame number: 2 the double line, any other the single line.
std::string frameForNumber(int number);

inline constexpr std::string_view kDoubleFrame = "\xC9\xCD\xBB\xBA\xBC\xCD\xC8\xBA";
inline constexpr std::string_view kSingleFrame = "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3";

void clearRect(Screen& s, int top, int left, int bottom, int right, uint8_t attr);

// Moves the rectangle's contents up by n rows (down for negative n); the
// rows that come free are blanked in `attr`. n = 0, or a count of at least
// the rectangle's height, blanks the whole rectangle.
void scrollRect(Screen& s, int top, int left, int bottom, int right, int n, uint8_t attr);

}  // namespace pos::console
