/*
 * Turns colour notation into attribute bytes. Colour::parse cuts the text at commas into at most
 * five pairs, parseColourPair splits each pair at the slash and applies the bright markers, and
 * parseSide turns one side's letters and digits into a colour from 0 to 15. Empty pairs keep the
 * slot's default.
 */
#include "platform/console/colour.h"

namespace pos {
namespace {

// One side of a pair: letters or a number; empty gives 0.
int parseSide(std::string_view side) {
  int letters = 0;
  int number = 0;
  bool haveNumber = false;
  for (char c : side) {
    switch (c) {
      case 'b': case 'B': letters |= 1; break;
      case 'g': case 'G': letters |= 2; break;
      case 'r': case 'R': letters |= 4; break;
      case 'w': case 'W': letters |= 7; break;
      default:
        if (c >= '0' && c <= '9') {
          haveNumber = true;
          // Reducing at every digit keeps the number small: "17" gives 1, then 17 % 16 = 1.
          number = (number * 10 + (c - '0')) % 16;
        }
        break;  // N, blanks, modifiers and unknown letters add nothing
    }
  }
  // Digits and letters on one side are combined by OR, so "1r" gives 1 | 4 = 5.
  return haveNumber ? (number | letters) : letters;
}

bool blankOnly(std::string_view s) {
  for (char c : s)
    if (c != ' ') return false;
  return true;
}

}  // namespace

uint8_t parseColourPair(std::string_view pair, uint8_t fallback) {
  if (blankOnly(pair)) return fallback;
  bool brightFg = false;
  bool brightBg = false;
  // The markers count from either side of the slash: "w/n*" makes the background bright, giving
  // 0x87.
  for (char c : pair) {
    if (c == '+') brightFg = true;
    if (c == '*') brightBg = true;
  }
  size_t slash = pair.find('/');
  std::string_view fgText = pair.substr(0, slash);
  // Without a slash the whole pair is the foreground and the background is 0, so "W" gives 0x07.
  std::string_view bgText = slash == std::string_view::npos ? std::string_view{} : pair.substr(slash + 1);
  int fg = parseSide(fgText);
  int bg = parseSide(bgText);
  if (brightFg) fg |= 8;
  if (brightBg) bg |= 8;
  return uint8_t((fg & 0x0F) | ((bg & 0x0F) << 4));
}

Colour Colour::parse(std::string_view text) {
  Colour c;
  c.text = std::string(text);
  size_t start = 0;
  for (size_t slot = 0; slot < c.attrs.size(); ++slot) {
    if (start > text.size()) break;
    size_t comma = text.find(',', start);
    std::string_view pair = text.substr(start, comma == std::string_view::npos ? text.size() - start : comma - start);
    // An empty pair, as between the two commas of "gr+/n,,w/b", leaves that slot's default in
    // place.
    c.attrs[slot] = parseColourPair(pair, c.attrs[slot]);
    // The loop ends after the fifth slot, so any pairs past the fifth are ignored.
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return c;
}

}  // namespace pos
