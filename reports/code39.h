// Code 39 (ISO/IEC 16388) in the printer's bit image: the 44 characters of
// the symbology, each drawn as the 120-per-inch columns of its bars and
// spaces.
//
// A character is nine elements, bar and space in turn (bar, space, ...,
// bar), each narrow or wide; three of the nine are wide. In printer columns
// a narrow bar is 1 column, a wide bar 3 (all eight pins fire: 0xFF), a
// narrow space 2 and a wide space 4 (0x00), so every character is
// kCharColumns columns, followed by kGapColumns blank columns between
// characters.
#pragma once

#include <optional>
#include <string>

namespace pos::reports::code39 {

inline constexpr int kCharColumns = 19;
inline constexpr int kGapColumns = 2;

// The kCharColumns column bytes of `c` (an upper-case letter, a digit, "-",
// ".", the blank, "*", "$", "/", "+" or "%"); nothing for any other byte.
std::optional<std::string> columns(char c);

}  // namespace pos::reports::code39
