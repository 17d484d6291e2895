// The frames of the library's boxes, as data: each a string of eight code
// page 437 box characters in the order top-left, top, top-right, right,
// bottom-right, bottom, bottom-left, left (a ninth character, where a
// routine adds one, fills the inside).
#pragma once

#include <array>
#include <string_view>

#include "platform/console/draw.h"

namespace pos::screen {

// The library's standard frame: double top and bottom, single sides, with
// its blank fill; kStandardBorder is the border alone.
inline constexpr char kStandardFrame[] = "\xD5\xCD\xB8\xB3\xBE\xCD\xD4\xB3 ";
inline constexpr std::string_view kStandardBorder{kStandardFrame, 8};

// KOTAK1 and KOTAK2, by mode 1 to 3 (index mode - 1); any other mode, or
// none, draws the first.
inline constexpr std::array<std::string_view, 3> kKotakFrames = {
    "\xD5\xCD\xB8\xB3\xD9\xC4\xC0\xB3",  // double top, single sides and bottom
    kStandardBorder,                     // double top and bottom, single sides
    "\xDA\xC4\xBF\xB3\xBE\xCD\xD4\xB3",  // single top and sides, double bottom
};

// T_BOX, by mode 1 to 8 (index mode - 1).
inline constexpr std::array<std::string_view, 8> kTBoxFrames = {
    console::kSingleFrame,               // single lines
    console::kDoubleFrame,               // double lines
    "\xDB\xDF\xDB\xDB\xDB\xDC\xDB\xDB",  // full blocks, half blocks top and bottom
    kStandardBorder,                     // double top and bottom, single sides
    "\xD6\xC4\xB7\xBA\xBD\xC4\xD3\xBA",  // single top and bottom, double sides
    "\xDA\xC4\xB7\xBA\xBC\xCD\xD4\xB3",  // single top and left, double right and bottom
    "\xDE\xDF\xDD\xDD\xDD\xDC\xDE\xDE",  // half blocks all round
    "        ",                          // no visible frame
};

// A titled box's frame and the separator line under its title: the left
// joint, the line repeated over the inside, the right joint.
struct TitledFrame {
  std::string_view frame;
  char joinLeft;
  char line;
  char joinRight;
};

// OW: style 1 single lines, any other style double lines.
inline constexpr TitledFrame kOwSingle{console::kSingleFrame, '\xC3', '\xC4', '\xB4'};
inline constexpr TitledFrame kOwDouble{console::kDoubleFrame, '\xCC', '\xCD', '\xB9'};
// The standard frame with its separator, which joins the single sides to a
// double line (the yes/no box).
inline constexpr TitledFrame kStandardTitled{kStandardBorder, '\xC6', '\xCD', '\xB5'};

}  // namespace pos::screen
