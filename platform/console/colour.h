// Colour strings: the console's notation of foreground/background pairs.
//
// A colour string holds up to five comma-separated pairs, in this order:
// standard (all ordinary output), enhanced (the bar of a menu, the field
// being edited), border, background and unselected. A pair is
// "foreground/background"; each side is a colour name made of the letters
// N (black, 0), B (blue, 1), G (green, 2), R (red, 4) and W (white, 7),
// combined by adding their bits (BG 3, RB 5, GR 6), in either case, or a
// number taken modulo 16. An empty side is colour 0. A "+" anywhere in the
// pair makes the foreground bright (+8), a "*" anywhere makes the
// background bright (+8). Blanks are ignored; other letters count for
// nothing.
//
// Attribute byte = foreground | background << 4.
//
// Parsing has no state: pairs that the string leaves out (or leaves empty)
// take their defaults (W/N, N/W, N/N, N/N, N/W), so setting the text read
// back from a Colour gives the same attributes again.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace pos {

enum class ColourSlot { Standard = 0, Enhanced = 1, Border = 2, Background = 3, Unselected = 4 };

struct Colour {
  std::string text;  // the string exactly as it was set
  std::array<uint8_t, 5> attrs{0x07, 0x70, 0x00, 0x00, 0x70};

  static Colour parse(std::string_view text);

  uint8_t attr(ColourSlot slot) const { return attrs[size_t(slot)]; }
  uint8_t standard() const { return attrs[0]; }
  uint8_t enhanced() const { return attrs[1]; }
};

// The attribute of one pair such as "W+/N" or "n/3"; `fallback` when the
// pair is empty (only blanks or nothing).
uint8_t parseColourPair(std::string_view pair, uint8_t fallback);

// The colour string in force when a program starts.
inline constexpr std::string_view kDefaultColour = "W/N,N/W,N/N,N/N,N/W";

}  // namespace pos
