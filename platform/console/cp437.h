// Code page 437, the console's character set, and Unicode.
//
// Cells hold CP437 bytes; the terminal shows each byte as its Unicode
// glyph, control bytes 0x01-0x1F and 0x7F included (smileys, arrows...);
// byte 0 shows as a blank. Keyboard input that arrives as Unicode is mapped
// back to the CP437 byte of the same character when there is one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pos::console {

// The Unicode code point shown for a CP437 byte.
char32_t cp437ToUnicode(uint8_t byte);

// The CP437 byte for a code point: ASCII 0x20-0x7E as itself, the
// characters of 0x80-0xFF by the table (plus a few look-alikes such as
// Greek beta for 0xE1); nothing for other code points.
std::optional<uint8_t> unicodeToCp437(char32_t cp);

// UTF-8 encoding of a code point (used for the terminal and in tests).
std::string utf8(char32_t cp);

}  // namespace pos::console
