#include "banner/glyphs.h"

#include <array>
#include <iterator>
#include <string_view>

namespace pos::banner {

// A glyph: its character, its routine in each font (nullptr where font 1
// has none) and its three rows, top first, each written from the current
// column to the right, in the signs of the legend below.
struct Glyph {
  char ch;
  std::array<const char*, 2> routine;
  std::array<std::string_view, 3> rows;
};

namespace {

// Legend of the bitmaps: each sign one byte of code page 437.
//   .  blank               T  upper half block (DF)  L  left half block (DD)
//   F  full block (DB)     B  lower half block (DC)  R  right half block (DE)
//   S  backslash (5C)
char byteOf(char sign) {
  switch (sign) {
    case 'F': return '\xDB';
    case 'T': return '\xDF';
    case 'B': return '\xDC';
    case 'L': return '\xDD';
    case 'R': return '\xDE';
    case 'S': return '\\';
    default: return ' ';
  }
}

// The characters both fonts draw come first, with the same bitmaps in
// both; font 2 alone has those after them.
constexpr Glyph kGlyphs[] = {
    {'A', {"A", "AA"}, {"..RL..", ".R.RL.", ".FTTF."}},
    {'B', {"B", "BB"}, {".FLTF.", ".FTFB.", ".FBBF."}},
    {'C', {"C", "CC"}, {".FRTF.", ".FL...", ".FLBF."}},
    {'D', {"D", "DD"}, {".FRTF.", ".B..FL", ".FLBF."}},
    {'E', {"E", "EE"}, {".FLTT.", ".FTTT.", ".FBBB."}},
    {'F', {"F", "FF"}, {".FRTT.", ".FRB..", ".F...."}},
    {'G', {"G", "GG"}, {".FRTF.", ".F.BB.", ".FBBF."}},
    {'H', {"H", "HH"}, {".FL.F.", ".FLFF.", ".FL.F."}},
    {'I', {"I", "II"}, {".FFR.", "..F..", ".BFB."}},
    {'J', {"J", "JJ"}, {".TTLF.", "....F.", ".FFBF."}},
    {'K', {"K", "KK"}, {".F.FT.", ".FRL..", ".F.FB."}},
    {'L', {"L", "LL"}, {".FR...", ".FR...", ".FRBB."}},
    {'M', {"M", "MM"}, {".FLRF.", ".FRLF.", ".F..F."}},
    {'N', {"N", "NN"}, {".FB.F.", ".FRLF.", ".F.TF."}},
    {'O', {"O", "OO"}, {".FLTF.", ".FL.F.", ".FFBF."}},
    {'P', {"P", "PP"}, {".FRTF.", ".FR.F.", ".F.TT."}},
    {'Q', {"Q", "QQ"}, {".FFTF.", ".F..F.", ".FBRB."}},
    {'R', {"R", "RR"}, {".FTTF.", ".F.BL.", ".FTTF."}},
    {'S', {"S", "SS"}, {".FTTF.", ".TRBB.", ".FBBF."}},
    {'T', {"T", "TT"}, {".TFRT.", "..FR..", "..FR.."}},
    {'U', {"U", "UU"}, {".F..F.", ".F..F.", ".FFBF."}},
    {'V', {"V", "VV"}, {".F..F.", ".RLBL.", "..RF.."}},
    {'W', {"W", "WW"}, {".F..F.", ".FRLF.", ".RLRL."}},
    {'X', {"X", "XX"}, {".FLRF.", "..BT..", ".FLRF."}},
    {'Y', {"Y", "YY"}, {".FLRF.", "..FF..", "..RL.."}},
    {'Z', {"Z", "ZZ"}, {".TTRF.", "..BT..", ".FLBB."}},
    {'_', {"_", "_1"}, {"...", "...", "..."}},
    {' ', {"_3", "_2"}, {"...", "...", "..."}},
    // Font 2 only.
    {'b', {nullptr, "BK"}, {".TF...", "..FTF.", "..FBF."}},
    {'e', {nullptr, "EK"}, {".FTTF.", ".FBBF.", ".FBBB."}},
    {'i', {nullptr, "IK"}, {"..T..", ".TF..", ".BFB."}},
    {'u', {nullptr, "UK"}, {".F.F..", ".F.F..", ".FBFB."}},
    {'.', {nullptr, "_4"}, {"....", "....", ".FF."}},
    {'0', {nullptr, "_00"}, {".FTTFS", ".F..FS", ".FFBF."}},
    {'1', {nullptr, "_11"}, {"..TF..", "...F..", ".BFFB."}},
    {'2', {nullptr, "_22"}, {".TTTF.", ".FTTT.", ".FFBB."}},
    {'3', {nullptr, "_33"}, {".FTTF.", "...TF.", ".FFBF."}},
    {'4', {nullptr, "_44"}, {".F..F.", ".FFBF.", "....F."}},
    {'5', {nullptr, "_55"}, {".FTTT.", ".TTTF.", ".FFBF."}},
    {'6', {nullptr, "_66"}, {".FTTT.", ".FTTF.", ".FFBF."}},
    {'7', {nullptr, "_77"}, {".TTTF.", "...FF.", "...F.."}},
    {'8', {nullptr, "_88"}, {".FTTF.", ".FTTF.", ".FFBF."}},
    {'9', {nullptr, "_99"}, {".FTTF.", ".FFBF.", ".BBBF."}},
};

// How many glyphs, from the first, each font has.
constexpr size_t kFontSize[] = {28, std::size(kGlyphs)};

constexpr size_t fontIndex(Font font) { return font == Font::One ? 0 : 1; }

constexpr bool tableIsWhole() {
  for (size_t i = 0; i < std::size(kGlyphs); ++i) {
    const Glyph& g = kGlyphs[i];
    if ((g.routine[0] != nullptr) != (i < kFontSize[0]) || g.routine[1] == nullptr) return false;
    for (std::string_view row : g.rows) {
      if (row.size() != g.rows[0].size() || row[0] != '.') return false;
    }
  }
  return true;
}
static_assert(tableIsWhole(), "every glyph has its routines and three rows of one width");

void drawGlyph(Runtime& rt, Font font, const Glyph& glyph) {
  rt.con.tone(800, 1);
  const Value x = rt.var("X");
  if (!x.isNumber()) return;
  const int top = glyphTop(font);
  for (int r = 0; r < 3; ++r) {
    std::string bytes;
    for (char sign : glyph.rows[static_cast<size_t>(r)]) bytes += byteOf(sign);
    rt.con.say(top + r, x.n(), bytes);
  }
}

// One body for every glyph routine of a font, given its glyph; any
// argument is ignored.
template <Font F>
void glyphBody(Runtime& rt, const Glyph& glyph) {
  drawGlyph(rt, F, glyph);
}

// The font's glyph routines, named as the font names them.
template <Font F>
constexpr auto fontRoutines() {
  return routinesFromRows<kGlyphs, glyphBody<F>, kFontSize[fontIndex(F)]>(
      [](const Glyph& g) { return g.routine[fontIndex(F)]; });
}

constexpr auto kFontOneRoutines = fontRoutines<Font::One>();
constexpr auto kFontTwoRoutines = fontRoutines<Font::Two>();

}  // namespace

int glyphTop(Font font) { return font == Font::One ? 7 : 12; }

const Glyph* findGlyph(Font font, char ch) {
  for (size_t i = 0; i < kFontSize[fontIndex(font)]; ++i) {
    if (kGlyphs[i].ch == ch) return &kGlyphs[i];
  }
  return nullptr;
}

int advance(const Glyph& glyph) {
  const int width = static_cast<int>(glyph.rows[0].size());
  return glyph.ch == '_' || glyph.ch == ' ' ? width : width - 1;
}

void callGlyph(Runtime& rt, Font font, const Glyph& glyph) {
  Args none;
  glyphRoutines(font)[static_cast<size_t>(&glyph - kGlyphs)].byName(rt, none);
}

std::span<const RoutineDef> glyphRoutines(Font font) {
  if (font == Font::One) return kFontOneRoutines;
  return kFontTwoRoutines;
}

}  // namespace pos::banner
