/*
 * Checks the pair parser against a table of pairs with their expected attribute bytes, then checks
 * Colour::parse for five slots, defaults for missing or empty pairs, and stable re-parsing of the
 * stored text.
 */
#include "platform/console/colour.h"

#include <gtest/gtest.h>

namespace pos {
namespace {

struct PairCase {
  const char* text;
  int attr;
};

TEST(Colour, PairsOfTheSuite) {
  const PairCase cases[] = {
      {"W+/N", 0x0F},  {"gr+/n", 0x0E}, {"Gr+/n", 0x0E}, {"GR+/1", 0x1E}, {"bg+/n", 0x0B},
      {"R*/w", 0xF4},  {"/w", 0x70},    {"n/3", 0x30},   {"n/w", 0x70},   {"R/N", 0x04},
      {"3/n", 0x03},   {"w/n", 0x07},   {"RB/G", 0x25},  {"W/B", 0x17},   {"15/1", 0x1F},
      {"17/0", 0x01},  {"w/", 0x07},    {"W", 0x07},     {"N+/N", 0x08},  {"w/n*", 0x87},
      {" W + / B ", 0x1F},
  };
  for (const auto& c : cases) {
    // No pair in the table is empty, so the fallback 0x07 is never returned here.
    EXPECT_EQ(parseColourPair(c.text, 0x07), c.attr) << c.text;
  }
}

TEST(Colour, FivePairsWithDefaultsForTheMissingOnes) {
  Colour c = Colour::parse("n/3,n/w");
  EXPECT_EQ(c.text, "n/3,n/w");
  EXPECT_EQ(c.standard(), 0x30);
  EXPECT_EQ(c.enhanced(), 0x70);
  EXPECT_EQ(c.attr(ColourSlot::Border), 0x00);
  EXPECT_EQ(c.attr(ColourSlot::Unselected), 0x70);

  Colour all = Colour::parse("W+/B,N/GR,R/N,B/N,W/R");
  EXPECT_EQ(all.attrs, (std::array<uint8_t, 5>{0x1F, 0x60, 0x04, 0x01, 0x47}));

  // An empty pair keeps its default; parsing again gives the same result.
  Colour gap = Colour::parse("gr+/n,,w/b");
  EXPECT_EQ(gap.standard(), 0x0E);
  EXPECT_EQ(gap.enhanced(), 0x70);
  EXPECT_EQ(gap.attr(ColourSlot::Border), 0x17);
  // The stored text keeps the empty pair, so parsing it again gives the same defaults.
  EXPECT_EQ(Colour::parse(gap.text).attrs, gap.attrs);

  EXPECT_EQ(Colour::parse("").standard(), 0x07);
  // The default string and the default-constructed Colour agree slot by slot.
  EXPECT_EQ(Colour::parse(kDefaultColour).attrs, Colour{}.attrs);
}

}  // namespace
}  // namespace pos
