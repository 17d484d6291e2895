// Key codes of the console and the decoding of terminal input into them.
//
// Key codes are the numbers that routines compare: printable keys are their
// CP437 byte, control keys and function keys have the fixed codes below.
// The decoder turns the byte stream of a terminal (VT100/xterm, rxvt and
// Linux console escape sequences, UTF-8 text) into these codes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pos {

namespace keys {
inline constexpr int CtrlRight = 2;
inline constexpr int PgDn = 3;
inline constexpr int Right = 4;
inline constexpr int Up = 5;
inline constexpr int End = 6;
inline constexpr int Del = 7;
inline constexpr int Backspace = 8;
inline constexpr int Tab = 9;
inline constexpr int CtrlEnter = 10;
inline constexpr int Home = 1;
inline constexpr int Enter = 13;
inline constexpr int PgUp = 18;
inline constexpr int Left = 19;
inline constexpr int Ins = 22;
inline constexpr int CtrlEnd = 23;
inline constexpr int CtrlW = 23;
inline constexpr int Down = 24;
inline constexpr int CtrlLeft = 26;
inline constexpr int Esc = 27;
inline constexpr int F1 = 28;
inline constexpr int CtrlHome = 29;
inline constexpr int CtrlPgDn = 30;
inline constexpr int CtrlPgUp = 31;
inline constexpr int ShiftTab = 271;
// F2..F10 are -1..-9; F1 is 28. Shift+Fn = -9-n, Ctrl+Fn = -19-n,
// Alt+Fn = -29-n (for n = 1..10).
inline constexpr int F2 = -1;
inline constexpr int F3 = -2;
inline constexpr int F4 = -3;
inline constexpr int F5 = -4;
inline constexpr int F6 = -5;
inline constexpr int F7 = -6;
inline constexpr int F8 = -7;
inline constexpr int F9 = -8;
inline constexpr int F10 = -9;
inline constexpr int AltF1 = -30;
inline constexpr int AltF2 = -31;
// Alt+letter: 256 plus the letter's keyboard scan code.
inline constexpr int AltC = 302;
// The cancel key: Alt+C. Ctrl+C reads as this key too.
inline constexpr int Cancel = AltC;

// Function key n (1..10) with no modifier.
int functionKey(int n);
// Alt with a letter ('a'..'z' either case); 0 for anything else.
int altLetter(char letter);
}  // namespace keys

namespace console {

// Turns terminal input bytes into key codes.
//
// feed() appends the keys of the bytes given; a sequence cut off at the end
// of the bytes stays pending until more bytes come. When no more bytes come
// within a short while (the Esc delay), the caller calls flush(), which
// reads what is pending as typed: a lone Esc becomes Esc (27).
//
// Decoding rules: Enter (CR) 13; LF 10; Backspace and DEL 8; Tab 9; Ctrl+C
// the cancel key; Ctrl+@ (byte 0) is dropped; other control bytes are
// their own codes. Esc followed by a letter is Alt with that letter (Esc c
// is the cancel key). CSI and SS3 sequences give cursor, editing and
// function keys with their Shift/Ctrl/Alt variants as far as key codes
// exist for them (other modified keys read as the plain key); unknown
// sequences are dropped whole. UTF-8 text gives the CP437 byte of each
// character; characters without one are dropped; bytes that are not valid
// UTF-8 are taken as CP437 bytes.
class KeyDecoder {
 public:
  void feed(std::string_view bytes, std::vector<int>& out);
  void flush(std::vector<int>& out);
  bool pending() const { return !buf_.empty(); }

 private:
  // Decodes from the front of buf_; returns false when the front is an
  // incomplete sequence (needs more bytes).
  bool step(std::vector<int>& out, bool final);
  std::string buf_;
};

}  // namespace console
}  // namespace pos
