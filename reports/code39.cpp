/*
 * Turns one Code 39 character into printer bit-image column bytes: it finds the character's entry
 * in the element table, then walks its nine elements, alternating bar and space, and appends one
 * run of bytes per element whose length depends on whether it is narrow or wide. A character
 * absent from the table yields no value.
 */
#include "reports/code39.h"

#include <array>
#include <string_view>

namespace pos::reports::code39 {

namespace {

// The standard's table: each character's nine elements, bar first, "n"
// narrow and "w" wide.
struct Symbol {
  char c;
  std::string_view elements;
};
// Lookup is a linear scan over these entries, and their letters are upper case only, so lower-case
// input yields nothing.
constexpr std::array<Symbol, 44> kSymbols = {{
    {'0', "nnnwwnwnn"}, {'1', "wnnwnnnnw"}, {'2', "nnwwnnnnw"}, {'3', "wnwwnnnnn"},
    {'4', "nnnwwnnnw"}, {'5', "wnnwwnnnn"}, {'6', "nnwwwnnnn"}, {'7', "nnnwnnwnw"},
    {'8', "wnnwnnwnn"}, {'9', "nnwwnnwnn"}, {'A', "wnnnnwnnw"}, {'B', "nnwnnwnnw"},
    {'C', "wnwnnwnnn"}, {'D', "nnnnwwnnw"}, {'E', "wnnnwwnnn"}, {'F', "nnwnwwnnn"},
    {'G', "nnnnnwwnw"}, {'H', "wnnnnwwnn"}, {'I', "nnwnnwwnn"}, {'J', "nnnnwwwnn"},
    {'K', "wnnnnnnww"}, {'L', "nnwnnnnww"}, {'M', "wnwnnnnwn"}, {'N', "nnnnwnnww"},
    {'O', "wnnnwnnwn"}, {'P', "nnwnwnnwn"}, {'Q', "nnnnnnwww"}, {'R', "wnnnnnwwn"},
    {'S', "nnwnnnwwn"}, {'T', "nnnnwnwwn"}, {'U', "wwnnnnnnw"}, {'V', "nwwnnnnnw"},
    {'W', "wwwnnnnnn"}, {'X', "nwnnwnnnw"}, {'Y', "wwnnwnnnn"}, {'Z', "nwwnwnnnn"},
    {'-', "nwnnnnwnw"}, {'.', "wwnnnnwnn"}, {' ', "nwwnnnwnn"}, {'*', "nwnnwnwnn"},
    {'$', "nwnwnwnnn"}, {'/', "nwnwnnnwn"}, {'+', "nwnnnwnwn"}, {'%', "nnnwnwnwn"},
}};

// Columns of each element kind in the bit image, and the byte of each.
struct Element {
  int narrow, wide;
  char byte;
};
// A bar is a run of 0xFF bytes, 1 column narrow and 3 wide.
constexpr Element kBar{1, 3, '\xFF'};
// A space is a run of 0x00 bytes, 2 columns narrow and 4 wide, one column wider than a bar of the
// same kind.
constexpr Element kSpace{2, 4, '\x00'};

}  // namespace

std::optional<std::string> columns(char c) {
  for (const Symbol& s : kSymbols) {
    if (s.c != c) continue;
    std::string out;
    for (size_t i = 0; i < s.elements.size(); ++i) {
      // Even positions are bars and odd ones spaces, starting with a bar at position 0.
      const Element& e = i % 2 == 0 ? kBar : kSpace;
      // A 'w' at position 0 appends three 0xFF bytes; an 'n' at position 1 appends two 0x00 bytes.
      out.append(static_cast<size_t>(s.elements[i] == 'w' ? e.wide : e.narrow), e.byte);
    }
    return out;
  }
  return std::nullopt;
}

}  // namespace pos::reports::code39
