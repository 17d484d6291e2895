/*
 * Checks transform() and EditMask against tables of values, pictures and expected text, and checks
 * val() against a table of texts with the number and decimal count each gives. Each table row runs
 * through the same call in a loop, and a failing row prints its input in the message. The EditMask
 * tests also tie the two halves together: a mask must have exactly as many positions as
 * transform() writes for the same value, picture and date format.
 */
#include "platform/expr/picture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/expr/expr.h"

namespace pos::expr {
namespace {

// Builds the run of leading blanks that right-aligned expectations begin with.
std::string blanks(size_t n) { return std::string(n, ' '); }

// The calculator's display picture.
constexpr const char* kDisplay = "@E 99,999,999,999,999.99";

// Rows are grouped by rule: rounding, alignment, the minus sign, overflow into asterisks, commas,
// "@E" and the other functions. For example, -7 through "Rp 999" shows "Rp  -7": the sign takes
// the blank just before the 7, and the literals before the digit positions stay.
TEST(NumberPicture, EveryRule) {
  // decimals is the count the Value carries; for rows with digit positions only the picture's
  // decimals matter, so 2.5 with 0 decimals through "9" rounds away from zero to "3".
  struct {
    double value;
    int decimals;
    const char* picture;
    std::string shown;
  } cases[] = {
      // rounded to the picture's decimals, halves away from zero
      {2.5, 0, "9", "3"},
      {-2.5, 0, "99", "-3"},
      {0.125, 3, "9.99", "0.13"},
      {2.675, 3, "9.99", "2.68"},
      {1.005, 3, "9.99", "1.01"},
      {1.234, 3, "9.9", "1.2"},
      {3, 0, "99.99", " 3.00"},
      {0.5, 1, ".99", ".50"},
      {-0.4, 1, "99", " 0"},
      // right-aligned, blanks on the left; "#" counts as "9"
      {42, 0, "###", " 42"},
      {7, 0, "9999 pcs", "   7 pcs"},
      {12, 0, "9999 krt", "  12 krt"},
      {9999, 0, "9999 pcs", "9999 pcs"},
      {0, 0, "9999/", "   0/"},
      // the minus sign just before the first digit
      {-5, 0, "999", " -5"},
      {-12, 0, "9,999", "  -12"},
      {-123, 0, "99,999", "  -123"},
      {-0.5, 1, "99.99", "-0.50"},
      {-7, 0, "Rp 999", "Rp  -7"},
      {-1234.5, 1, kDisplay, blanks(12) + "-1.234,50"},
      // too wide, the sign counted: asterisks in every digit position
      {1000, 0, "999", "***"},
      {-100, 0, "999", "***"},
      {-1234, 0, "9,999", "*****"},
      {-0.5, 1, "9.99", "*.**"},
      {12345, 0, "9,999", "*****"},
      {10000, 0, "9999/", "****/"},
      {10000, 0, "9999 pcs", "**** pcs"},
      {1e14, 0, kDisplay, std::string(18, '*') + ",**"},
      {-1e13, 0, kDisplay, std::string(18, '*') + ",**"},
      {1e40, 0, "999", "***"},
      // "," only after a digit, else the character before it
      {1234567, 0, "9,999,999", "1,234,567"},
      {5, 0, "9,999", "    5"},
      {1234, 0, "999,999,999,999", blanks(10) + "1,234"},
      {0, 0, "999,999,999,999", blanks(14) + "0"},
      {5, 0, ",999", "   5"},
      {5, 0, "x,,99", "xxx 5"},
      // "@E" exchanges "," and "."
      {1234.5, 1, "@E 9,999.99", "1.234,50"},
      {0, 0, kDisplay, blanks(17) + "0,00"},
      {12345678901234, 0, kDisplay, "12.345.678.901.234,00"},
      {-1234567890123, 0, kDisplay, "-1.234.567.890.123,00"},
      {10.0 / 3, 2, kDisplay, blanks(17) + "3,33"},
      // the other functions
      {0, 0, "@Z 999", "   "},
      {12, 0, "@B 9999", "12  "},
      {-12, 0, "@BE 9,999.9", "-12,0  "},
  };
  // Each row is wrapped in Value(value, decimals) and shown through transform() with the default
  // date format.
  for (const auto& c : cases)
    EXPECT_EQ(transform(Value(c.value, c.decimals), c.picture), c.shown)
        << c.value << " through \"" << c.picture << "\"";

  // Infinity has no plain digits, so every digit position is an asterisk and the comma repeats the
  // asterisk before it.
  EXPECT_EQ(transform(Value(std::numeric_limits<double>::infinity(), 0), "9,999"), "*****");
  // NaN through "99" gives two asterisks, the same as an overflow.
  EXPECT_EQ(transform(Value(std::nan(""), 0), "99"), "**");
  // Without digit positions a number shows as STR() writes it.
  EXPECT_EQ(transform(Value(1234.5, 2), "@E"), "      1234,50");
}

// Covers "@!" on a whole text, templates that drop a character of the text at a literal, "@R"
// inserting literals, padding with blanks past the text's end, and an empty picture.
TEST(TextPicture, CapitalsAndTemplates) {
  // Without "@R", "abcdef" through "!!-XX" loses 'c' to the '-'; "ab" through "@R XXX-X" fills its
  // unused positions with blanks.
  struct {
    const char* text;
    const char* picture;
    const char* shown;
  } cases[] = {
      {"abc", "@!", "ABC"},
      {"sabun mandi", "@!", "SABUN MANDI"},
      {"abc1", "@! XXXX", "ABC1"},
      {"abcdef", "!!-XX", "AB-de"},
      {"abcdef", "@R !!-XX", "AB-cd"},
      {"ab", "@R XXX-X", "ab - "},
      {"a", "", "a"},
  };
  for (const auto& c : cases) EXPECT_EQ(transform(Value(c.text), c.picture), c.shown) << c.picture;
}

// val() reads a leading number: whitespace other than a vertical tab is skipped, one sign is
// allowed, reading stops at a second point, a letter, a blank or an exponent, and text with no
// digit gives 0.
TEST(ValueOfAText, Table) {
  // decimals is the count of digits written after the point: "0.50" keeps 2 and "1." has 0.
  struct {
    const char* text;
    double value;
    int decimals;
  } cases[] = {
      {"05", 5, 0},           {"-05", -5, 0},       {"05.5", 5.5, 1},       {"0.50", 0.5, 2},
      {" \t\r\n12.25", 12.25, 2}, {"+7", 7, 0},     {"-.5", -0.5, 1},       {"1.", 1, 0},
      {"1.2.3", 1.2, 1},      {"12abc", 12, 0},     {"  -0", 0, 0},         {"--5", 0, 0},
      {"+-5", 0, 0},          {"- 5", 0, 0},        {".", 0, 0},            {"abc", 0, 0},
      {"", 0, 0},             {"\v5", 0, 0},        {"12 345", 12, 0},      {"1e5", 1, 0},
      {"123456789012345.67", 123456789012345.67, 2},
  };
  for (const auto& c : cases) {
    const Number n = val(c.text);
    EXPECT_DOUBLE_EQ(n.value, c.value) << '"' << c.text << '"';
    EXPECT_EQ(n.decimals, c.decimals) << '"' << c.text << '"';
    // A zero from any input, "  -0" included, must come back as positive zero.
    if (c.value == 0) {
      EXPECT_FALSE(std::signbit(n.value)) << '"' << c.text << '"' << " gives a negative zero";
    }
  }
}

// The positions of a mask: "_" an edit position, "." a literal.
std::string layout(const EditMask& m) {
  // Turns a mask into one character per position, so a whole layout is compared at once.
  std::string s;
  for (size_t i = 0; i < m.size(); ++i) s += m.editable(i) ? '_' : '.';
  return s;
}

// Rows cover text with and without a template and "@R", number templates, a number without one
// (laid out from what STR() writes), dates in several formats and a logical.
TEST(EditMask, PositionsOfEachKindOfField) {
  // format is the date format in force; for the rows that are not dates it goes unused.
  struct {
    Value value;
    const char* picture;
    const char* format;
    const char* layout;
    bool literalsInValue;
  } cases[] = {
      {Value("    "), "@!", "mm/dd/yy", "____", true},
      {Value("ab"), "!!-99", "mm/dd/yy", "__.__", true},
      {Value("ab"), "@R !!-99", "mm/dd/yy", "__.__", false},
      {Value(0), "9999 pcs", "mm/dd/yy", "____....", false},
      {Value(0), "999,999,999,999", "mm/dd/yy", "___.___.___.___", false},
      {Value(0), "@E 9,999.99", "mm/dd/yy", "_.___.__", false},
      {Value(1.5, 1), "", "mm/dd/yy", "__________._", false},
      {Value(Date{}), "", "mm/dd/yy", "__.__.__", false},
      {Value(Date{}), "", "dd/mm/yyyy", "__.__.____", false},
      {Value(Date{}), "@E", "mm/dd/yyyy", "__.__.____", false},
      {Value(true), "", "mm/dd/yy", "_", false},
  };
  for (const auto& c : cases) {
    const EditMask m(c.value, c.picture, c.format);
    EXPECT_EQ(layout(m), c.layout) << c.picture << " / " << c.format;
    EXPECT_EQ(m.literalsInValue(), c.literalsInValue) << c.picture;
    // One past the last position is neither editable nor accepts anything.
    EXPECT_FALSE(m.editable(m.size()));
    EXPECT_EQ(m.accept(m.size(), 'a'), 0);
    // The mask has the positions of the text the field shows.
    EXPECT_EQ(m.size(), transform(c.value, c.picture, c.format).size()) << c.picture;
  }
}

// Most rows use the template "!X9#ANLY", one position of each kind, on an empty text; the text's
// length plays no part once a template is given.
TEST(EditMask, WhatATypedCharacterBecomes) {
  struct {
    Value value;
    const char* picture;
    size_t pos;
    char typed;
    char becomes;  // 0: refused
  } cases[] = {
      {Value("    "), "@!", 0, 'a', 'A'},
      {Value("    "), "@!", 3, '1', '1'},
      {Value("    "), "", 0, 'a', 'a'},
      {Value(""), "!X9#ANLY", 0, 'q', 'Q'},
      {Value(""), "!X9#ANLY", 1, '~', '~'},
      {Value(""), "!X9#ANLY", 2, '5', '5'},
      {Value(""), "!X9#ANLY", 2, 'a', 0},
      {Value(""), "!X9#ANLY", 2, '-', 0},
      {Value(""), "!X9#ANLY", 3, '-', '-'},
      {Value(""), "!X9#ANLY", 3, ' ', ' '},
      {Value(""), "!X9#ANLY", 3, 'a', 0},
      {Value(""), "!X9#ANLY", 4, 'b', 'b'},
      {Value(""), "!X9#ANLY", 4, '1', 0},
      {Value(""), "!X9#ANLY", 5, '1', '1'},
      {Value(""), "!X9#ANLY", 5, '-', 0},
      {Value(""), "!X9#ANLY", 6, 't', 'T'},
      {Value(""), "!X9#ANLY", 6, 'x', 0},
      {Value(""), "!X9#ANLY", 7, 'n', 'N'},
      {Value(""), "!X9#ANLY", 7, 't', 0},
      {Value(""), "@! AN", 0, 'b', 'B'},
      {Value(""), "@! AN", 1, 'z', 'Z'},
      {Value(""), "!!-99", 2, '-', 0},
      {Value(0), "9999 pcs", 0, '5', '5'},
      {Value(0), "9999 pcs", 0, '-', '-'},
      {Value(0), "9999 pcs", 0, 'a', 0},
      {Value(0), "9999 pcs", 5, 'p', 0},
      {Value(Date{}), "", 0, '1', '1'},
      {Value(Date{}), "", 0, 'a', 0},
      {Value(Date{}), "", 2, '/', 0},
      {Value(false), "", 0, 'y', 'Y'},
      {Value(false), "Y", 0, 't', 0},
  };
  // Each mask is built with the default date format, so the date rows follow kDefaultDateFormat.
  for (const auto& c : cases)
    EXPECT_EQ(EditMask(c.value, c.picture).accept(c.pos, c.typed), c.becomes)
        << "'" << c.typed << "' at " << c.pos << " of \"" << c.picture << "\"";
}

}  // namespace
}  // namespace pos::expr
