// The block-letter glyphs of the banner: one table of bitmaps, three rows
// of code page 437 block characters each, and one routine per glyph and
// font, callable by its own name (28 of font 1, 43 of font 2).
//
// Every glyph routine works alike: it sounds 800 Hz for one clock tick,
// which holds it until the tone has ended, then writes its three rows,
// blanks included, at the column held in the dynamic variable X (the
// renderer's) on the font's glyph rows, in the colour in force. It ignores
// any argument (the renderer passes none), changes neither X, the colour
// nor the cursor shape, leaves the cursor just right of its third row and
// returns no value. Without a variable X it fails, after its tone, with
// "Variable does not exist"; after Default, or when X holds no number, it
// writes nothing.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "platform/runtime/routine.h"
#include "platform/runtime/runtime.h"

namespace pos::banner {

enum class Font {
  One,  // "A" to "Z", "_" and blank, on rows 7 to 9
  Two,  // those, "b", "e", "i", "u", "." and the digits, on rows 12 to 14
};

// The first of the font's three glyph rows.
int glyphTop(Font font);

struct Glyph;

// The glyph that `font` draws for `ch` (compared byte for byte), or
// nullptr when the font has none.
const Glyph* findGlyph(Font font, char ch);

// The columns the banner's current column moves on after the glyph: one
// less than its width, but all three of "_" and blank.
int advance(const Glyph& glyph);

// Runs the glyph's routine of `font` as a call of that routine (its frame
// and name in the chain of calling routines).
void callGlyph(Runtime& rt, Font font, const Glyph& glyph);

// The glyph routines of one font, for registration by name.
std::span<const RoutineDef> glyphRoutines(Font font);

}  // namespace pos::banner
