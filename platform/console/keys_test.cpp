/*
 * Drives KeyDecoder mostly through decode(), which feeds all the bytes at once and then flushes,
 * so a trailing lone Esc still comes out; other tests call feed() and flush() directly to see what
 * stays pending between reads. The last test checks that the CP437 and Unicode tables round-trip.
 */
#include "platform/console/keys.h"

#include <gtest/gtest.h>

#include "platform/console/cp437.h"

namespace pos::console {
namespace {

std::vector<int> decode(std::string_view bytes) {
  KeyDecoder d;
  std::vector<int> out;
  d.feed(bytes, out);
  d.flush(out);
  return out;
}

TEST(KeyDecoder, EscapeSequencesTable) {
  struct Case {
    const char* bytes;
    int key;
  };
  // "\x1b[1;2P" is Shift+F1 = -10 and "\x1b[17;5~" Ctrl+F6 = -19 - 6 = -25; Shift+Up, "\x1b[1;2A",
  // has no code of its own and reads as Up. Esc and a letter are written as two literals because
  // the hex escape would otherwise take c as one more hex digit.
  const Case cases[] = {
      {"\x1b[A", keys::Up},         {"\x1bOA", keys::Up},          {"\x1b[B", keys::Down},
      {"\x1b[C", keys::Right},      {"\x1b[D", keys::Left},        {"\x1b[H", keys::Home},
      {"\x1b[F", keys::End},        {"\x1bOH", keys::Home},        {"\x1b[1~", keys::Home},
      {"\x1b[4~", keys::End},       {"\x1b[7~", keys::Home},       {"\x1b[8~", keys::End},
      {"\x1b[5~", keys::PgUp},      {"\x1b[6~", keys::PgDn},       {"\x1b[2~", keys::Ins},
      {"\x1b[3~", keys::Del},       {"\x1b[1;5D", keys::CtrlLeft}, {"\x1b[1;5C", keys::CtrlRight},
      {"\x1bOd", keys::CtrlLeft},   {"\x1bOc", keys::CtrlRight},   {"\x1b[1;5H", keys::CtrlHome},
      {"\x1b[1;5F", keys::CtrlEnd}, {"\x1b[7^", keys::CtrlHome},   {"\x1b[8^", keys::CtrlEnd},
      {"\x1b[5;5~", keys::CtrlPgUp}, {"\x1b[6;5~", keys::CtrlPgDn}, {"\x1b[5^", keys::CtrlPgUp},
      {"\x1bOP", keys::F1},         {"\x1b[11~", keys::F1},        {"\x1b[[A", keys::F1},
      {"\x1bOQ", keys::F2},         {"\x1bOS", keys::F4},          {"\x1b[15~", keys::F5},
      {"\x1b[17~", keys::F6},       {"\x1b[18~", keys::F7},        {"\x1b[20~", keys::F9},
      {"\x1b[21~", keys::F10},      {"\x1b[[E", keys::F5},         {"\x1b[1;3P", keys::AltF1},
      {"\x1b[1;3Q", keys::AltF2},   {"\x1b[21;3~", -39},           {"\x1b[1;2P", -10},
      {"\x1b[17;5~", -25},          {"\x1b" "c", keys::AltC},      {"\x1b" "C", keys::AltC},
      {"\x1b" "a", 286},            {"\x1b" "x", 301},             {"\x1b[Z", keys::ShiftTab},
      {"\x1b[1;2A", keys::Up},      {"\x1bOM", keys::Enter},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decode(c.bytes), std::vector<int>{c.key}) << testing::PrintToString(std::string(c.bytes));
  }
}

TEST(KeyDecoder, ControlBytes) {
  EXPECT_EQ(decode("\r"), std::vector<int>{keys::Enter});
  EXPECT_EQ(decode("\x7f"), std::vector<int>{keys::Backspace});
  EXPECT_EQ(decode("\x08"), std::vector<int>{keys::Backspace});
  EXPECT_EQ(decode("\x03"), std::vector<int>{keys::Cancel});  // Ctrl+C
  EXPECT_EQ(decode(std::string("\x00", 1)), std::vector<int>{});
  // Other control bytes pass through as their own numbers, which for these two equal keys::CtrlEnd
  // and keys::Left.
  EXPECT_EQ(decode("\x17\x13"), (std::vector<int>{23, 19}));  // Ctrl+W, Ctrl+S
  EXPECT_EQ(decode("a;Z"), (std::vector<int>{'a', ';', 'Z'}));
}

TEST(KeyDecoder, LoneEscapeWaitsForTheFlush) {
  KeyDecoder d;
  std::vector<int> out;
  d.feed("\x1b", out);
  EXPECT_TRUE(out.empty());
  // After feed() the Esc stays in the buffer, since more bytes of a sequence could still come.
  EXPECT_TRUE(d.pending());
  d.flush(out);
  EXPECT_EQ(out, std::vector<int>{keys::Esc});
  EXPECT_FALSE(d.pending());

  // Esc Esc: the first is a plain Esc at once.
  EXPECT_EQ(decode("\x1b\x1b"), (std::vector<int>{keys::Esc, keys::Esc}));
  // An unknown sequence is dropped whole; the keys around it stay.
  EXPECT_EQ(decode("x\x1b[99~y"), (std::vector<int>{'x', 'y'}));
}

TEST(KeyDecoder, SequencesSplitAcrossReadsAreJoined) {
  KeyDecoder d;
  std::vector<int> out;
  d.feed("\x1b[", out);
  d.feed("1;5", out);
  // Neither "\x1b[" nor "\x1b[1;5" is complete, so no key comes out until the final 'D' arrives.
  EXPECT_TRUE(out.empty());
  // The trailing 0xC3 is a UTF-8 lead byte; it stays pending until its continuation byte comes
  // with the next feed().
  d.feed("Dq\xc3", out);
  EXPECT_EQ(out, (std::vector<int>{keys::CtrlLeft, 'q'}));
  d.feed("\xa9", out);  // the second byte of U+00E9
  EXPECT_EQ(out, (std::vector<int>{keys::CtrlLeft, 'q', 0x82}));
}

TEST(KeyDecoder, Utf8TextBecomesCp437Bytes) {
  EXPECT_EQ(decode("\xc3\xa9"), std::vector<int>{0x82});      // e acute
  EXPECT_EQ(decode("\xe2\x95\x94"), std::vector<int>{0xC9});  // double top-left corner
  EXPECT_EQ(decode("\xc3\x9f"), std::vector<int>{0xE1});      // sharp s
  EXPECT_EQ(decode("\xe2\x82\xac"), std::vector<int>{});      // euro sign: none in CP437
  // 0xE9 leads a three-byte sequence, but 'x' is not a continuation byte, so 0xE9 goes out raw and
  // 'x' follows.
  EXPECT_EQ(decode("\xe9x"), (std::vector<int>{0xE9, 'x'}));  // not UTF-8: a raw byte
}

TEST(Cp437, EveryByteRoundTripsThroughUnicode) {
  for (int b = 0x20; b <= 0xFF; ++b) {
    // 0x7F is left out of the round trip; its mapping is checked on its own below.
    if (b == 0x7F) continue;
    auto back = unicodeToCp437(cp437ToUnicode(uint8_t(b)));
    ASSERT_TRUE(back.has_value()) << b;
    EXPECT_EQ(*back, b);
  }
  EXPECT_EQ(cp437ToUnicode(0xCD), U'\u2550');
  EXPECT_EQ(cp437ToUnicode(0x01), U'\u263A');
  EXPECT_EQ(cp437ToUnicode(0x7F), U'\u2302');
  EXPECT_EQ(utf8(U'\u2550'), "\xe2\x95\x90");
}

}  // namespace
}  // namespace pos::console
