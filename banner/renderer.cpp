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

// What a wrong argument offers: Quit, and Default, after which the
// renderer ends.
constexpr ArgumentRule kTextRule{.allowDefault = true, .defaultGoesOn = false, .subCode = 1124, .operation = "LEFT"};
constexpr ArgumentRule kColumnRule{.allowDefault = true, .defaultGoesOn = false, .subCode = 1082, .operation = "-"};

// Draws the banner; false when an argument was refused.
bool draw(Runtime& rt, Font font, const Value& text, const Value& start) {
  Args args{text, start};
  Arguments textArg(rt, args, "", kTextRule);
  Arguments columnArg(rt, args, "", kColumnRule);
  try {
    const std::string kirim = textArg.text(0).substr(0, kMaxChars);
    rt.vars.assign("KIRIM", Value(kirim));
    rt.vars.assign("X", start);
    rt.vars.assign("COL2", start);
    rt.vars.assign("PNJ", Value(static_cast<int>(kirim.size())));
    if (kirim.empty()) return true;
    const double first = columnArg.number(1);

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
  } catch (const Arguments::Refused&) {
    return false;
  }
  return true;
}

}  // namespace

void body::alfabet(Runtime& rt, Value text, Value start) {
  const std::string old = rt.con.color();
  rt.vars.assign("OLD", Value(old));
  rt.con.setColor("3/n");
  if (draw(rt, Font::One, text, start)) rt.con.setColor(old);
}

void body::alfabet1(Runtime& rt, Value text, Value start) {
  rt.con.setCursorShape(0);
  if (draw(rt, Font::Two, text, start)) rt.con.setCursorShape(3);
}

}  // namespace pos::banner
