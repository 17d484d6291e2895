// ESC/P control bytes of 9-pin dot-matrix printers: the sequences that the
// printer device and the printing routines send. Distances are in the
// printer's units: 1/216 inch for paper feed, 1/120 inch for the columns of
// a double-density bit image, whose eight pins lie 1/72 inch apart.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pos::escp {

inline constexpr char kCarriageReturn = '\x0D';
// Carriage return and line feed: the start of the next line.
inline constexpr std::string_view kNewLine = "\x0D\x0A";
// Form feed and carriage return: the top of the next page, left edge.
inline constexpr std::string_view kNextPage = "\x0C\x0D";
// ESC 2: line spacing of 1/6 inch (the printer's default).
inline constexpr std::string_view kSixthInchLines = "\x1B\x32";
// ESC E: emphasized (bold) printing; stays on until cancelled.
inline constexpr std::string_view kEmphasized = "\x1B\x45";

// ESC 3 n: line spacing of n/216 inch.
inline std::string lineSpacing(uint8_t n216) { return {'\x1B', '\x33', static_cast<char>(n216)}; }

// ESC J n: feeds the paper n/216 inch at once, without a carriage return.
inline std::string feed(uint8_t n216) { return {'\x1B', '\x4A', static_cast<char>(n216)}; }

// ESC L nL nH: a double-density bit image of `columns` columns at 120
// columns per inch. The column bytes follow, one per column, bit 7 firing
// the top pin.
inline std::string bitImage(uint16_t columns) {
  return {'\x1B', '\x4C', static_cast<char>(columns & 0xFF), static_cast<char>(columns >> 8)};
}

}  // namespace pos::escp
