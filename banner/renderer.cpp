#include "banner/renderer.h"

#include <string>

#include "banner/glyphs.h"

namespace pos::banner {

namespace {

// Only this many characters of the text are handled.
constexpr size_t kMaxChars = 17;

// The frame's code page 437 pieces.
constexpr char kTopLeft[] = "\xC9";
constexpr char kTopRight[] = "\xBB";
constexpr char kBottomLeft[] = "\xC8";
constexpr char kBottomRight[] = "\xBC";
constexpr char kSide[] = "\xBA";
constexpr char kEdgePiece[] = "\xCD\xCD\xCD\xCD\xCD\xCD";

// The frame's top row; the glyph rows and the bottom row follow it.
int frameTop(Font font) { return glyphTop(font) - 1; }

// One side of the frame, top to bottom, in one column.
void side(Runtime& rt, Font font, double col, const char* top, const char* bottom) {
  const int row = frameTop(font);
  rt.con.say(row, col, top);
  for (int r = 1; r <= 3; ++r) rt.con.say(row + r, col, kSide);
  rt.con.say(row + 4, col, bottom);
}

// Draws the banner of the text (argument 1) from the start column
// (argument 2); a refused argument ends it.
void draw(Runtime& rt, Font font, Arguments& a) {
  const std::string kirim = a.text(0).substr(0, kMaxChars);
  const Value& start = a.any(1);
  rt.vars.assign("KIRIM", Value(kirim));
  rt.vars.assign("X", start);
  rt.vars.assign("COL2", start);
  rt.vars.assign("PNJ", Value(static_cast<int>(kirim.size())));
  if (kirim.empty()) return;
  const double first = a.number(1);

  const int top = frameTop(font);
  double x = first;
  double col2 = first;
  for (size_t i = 0; i < kirim.size(); ++i) {
    rt.vars.assign("I", Value(static_cast<int>(i + 1)));
    rt.vars.assign("DATA1", Value(kirim.substr(i, 1)));
    if (const Glyph* glyph = findGlyph(font, kirim[i])) {
      callGlyph(rt, font, *glyph);
      x += advance(*glyph);
      rt.vars.assign("X", Value::number(x));
    }
    side(rt, font, first - 1, kTopLeft, kBottomLeft);
    rt.con.say(top, col2, kEdgePiece);
    rt.con.say(top + 4, col2, kEdgePiece);
    col2 = x;
    rt.vars.assign("COL2", Value::number(col2));
    side(rt, font, x + 1, kTopRight, kBottomRight);
  }
}

}  // namespace

void body::alfabet(Runtime& rt, Arguments& a) {
  const std::string old = rt.con.color();
  rt.vars.assign("OLD", Value(old));
  rt.con.setColor("3/n");
  draw(rt, Font::One, a);
  rt.con.setColor(old);
}

void body::alfabet1(Runtime& rt, Arguments& a) {
  rt.con.setCursorShape(0);
  draw(rt, Font::Two, a);
  rt.con.setCursorShape(3);
}

}  // namespace pos::banner
