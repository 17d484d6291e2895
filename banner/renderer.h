// The banner renderers: a text of up to 17 characters drawn as block
// letters three rows high inside a double-line frame that is redrawn after
// every character and grows to the right with the text.
//
// ALFABET(text, start column) draws on rows 6 to 10 with the glyphs of
// font 1, in cyan on black ("3/n"), and sets the colour string it found
// again at the end. ALFABET1(text, start column) draws on rows 11 to 15
// with font 2 in the colour in force, with the cursor hidden, and leaves
// the cursor as a full-cell block (shape 3). Both return no value.
//
// For each of the first 17 characters (byte for byte, so case matters):
// a character of the font sounds and draws through its glyph routine at
// the current column X, which then moves on by the glyph's advance; any
// other character draws nothing and takes no time. After every character,
// drawn or not: the left side in column start - 1, six horizontal edge
// pieces on the top and bottom rows from COL2 (the column where the last
// pieces ended), COL2 := X, and the right side with its corners in column
// X + 1. Nothing is cleared first and nothing put back after; pieces off
// the screen are not shown and a column with a fraction is cut toward zero.
// Afterwards the cursor stands just right of the bottom-right corner.
//
// Working variables, dynamic (a caller's variable of the same name is the
// one changed, so a caller's X ends at the column after the last glyph):
// X, COL2, KIRIM (the text cut to 17), PNJ (its length), I (the position),
// DATA1 (the character), and OLD (ALFABET: the colour string on entry).
//
// A text that is no text is the argument error of cutting it (LEFT), a
// start column that is no number the argument error of its first use
// ("-"), raised after the colour (ALFABET) or the cursor (ALFABET1) has
// been set and before anything is drawn; after Default the renderer ends
// there, leaving them so.
#pragma once

#include "platform/runtime/routine.h"
#include "platform/runtime/runtime.h"

namespace pos::banner {

namespace body {
void alfabet(Runtime& rt, Arguments& a);
void alfabet1(Runtime& rt, Arguments& a);
}  // namespace body

// What a wrong argument offers: Quit, and Default, after which the
// renderer ends. The text is cut by LEFT, the start column first used by
// "-".
inline constexpr ArgumentRule kBannerArguments[] = {
    {.allowDefault = true, .defaultGoesOn = false, .subCode = 1124, .operation = "LEFT"},
    {.allowDefault = true, .defaultGoesOn = false, .subCode = 1082, .operation = "-"},
};

}  // namespace pos::banner
