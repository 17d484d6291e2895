/*
 * Checks the drawing functions against the contract in draw.h, each on a fresh Screen: text
 * clipping and cursor placement, toCell's cut toward zero, the frame-string rules of drawBox,
 * boxes partly off the screen, and moving and blanking rectangles. Box tests draw on a screen
 * filled by dotted(), so any cell a call did not touch still reads '.', and area() cuts a
 * rectangle out as strings to compare.
 */
#include "platform/console/draw.h"

#include <gtest/gtest.h>

namespace pos::console {
namespace {

struct TextCase {
  int row, col;
  const char* text;
  const char* rowAfter;  // the visible part, from `col`, or "" when none
  int cursorCol;
};

TEST(DrawText, ClipsAtTheEdgesAndLeavesTheCursorAfterTheWholeText) {
  // The expected cursor column is always col plus the text length, even when nothing shows: (3,
  // -1, "abc") ends at column 2 and (3, 77, "abcdef") at 83.
  const TextCase cases[] = {
      {0, 0, "abc", "abc", 3},
      {3, 77, "abcdef", "abc", 83},  // cut at the last column, no wrap
      {3, 79, "xy", "x", 81},
      {3, -1, "abc", "", 2},         // starts left of the screen: nothing
      {3, 80, "abc", "", 83},        // starts right of the screen: nothing
      {25, 0, "abc", "", 3},         // row off the screen
      {-1, 5, "abc", "", 8},
      {4, 10, "", "", 10},
  };
  for (const auto& c : cases) {
    Screen s;
    drawText(s, c.row, c.col, c.text, 0x1E);
    EXPECT_EQ(s.cursorRow(), c.row) << c.text;
    EXPECT_EQ(s.cursorCol(), c.cursorCol) << c.text;
    std::string visible = c.rowAfter;
    if (!visible.empty()) {
      EXPECT_EQ(s.rowText(c.row).substr(size_t(c.col), visible.size()), visible);
      EXPECT_EQ(s.at(c.row, c.col).attr, 0x1E);
      // The row below must stay blank, which shows that text cut at the last column did not wrap;
      // this check is skipped on the last row.
      if (c.row + 1 < Screen::kRows) {
        EXPECT_EQ(s.rowText(c.row + 1), std::string(80, ' '));
      }
    } else {
      // Nothing visible: the whole screen must equal a blank one whose cursor is moved to the same
      // place, so no cell was written anywhere.
      EXPECT_EQ(s, [&] {
        Screen blank;
        blank.setCursor(s.cursorRow(), s.cursorCol());
        return blank;
      }()) << "nothing drawn for " << c.text << " at " << c.row << "," << c.col;
    }
  }
}

TEST(DrawText, FractionsAreCutTowardZero) {
  EXPECT_EQ(toCell(5.9), 5);
  // -1.5 gives -1 and not -2, so this is truncation rather than floor; 1e30 lands on the 1e9
  // bound.
  EXPECT_EQ(toCell(-0.5), 0);
  EXPECT_EQ(toCell(-1.5), -1);
  EXPECT_EQ(toCell(1e30), 1000000000);
}

// Renders rows top..bottom, columns left..right as text lines.
std::vector<std::string> area(const Screen& s, int top, int left, int bottom, int right) {
  std::vector<std::string> out;
  for (int r = top; r <= bottom; ++r) out.push_back(s.rowText(r).substr(size_t(left), size_t(right - left + 1)));
  return out;
}

Screen dotted() {
  Screen s;
  for (int r = 0; r < Screen::kRows; ++r)
    for (int c = 0; c < Screen::kCols; ++c) s.put(r, c, '.', 0x07);
  return s;
}

TEST(DrawBox, FrameStringRules) {
  struct Case {
    const char* frame;
    std::vector<std::string> rows;  // rows 2..5, columns 3..7 of a box 2,3 to 5,7
  };
  // With "123" all five missing parts take '3'; with twelve characters only the ninth is used, as
  // the fill.
  const Case cases[] = {
      {"12345678#", {"12223", "8###4", "8###4", "76665"}},  // nine: fills the inside
      {"12345678", {"12223", "8...4", "8...4", "76665"}},   // eight: inside stays
      {"123456789XYZ", {"12223", "89994", "89994", "76665"}},
      {"123", {"12223", "3...3", "3...3", "33333"}},        // short: last char repeats
      {"", {"     ", "     ", "     ", "     "}},           // empty: blanks everything
  };
  for (const auto& c : cases) {
    Screen s = dotted();
    drawBox(s, 2, 3, 5, 7, c.frame, 0x4E);
    EXPECT_EQ(area(s, 2, 3, 5, 7), c.rows) << '"' << c.frame << '"';
    EXPECT_EQ(area(s, 1, 2, 6, 8)[0], ".......");  // nothing outside
    EXPECT_EQ(s.at(2, 3).attr, 0x4E);
    EXPECT_EQ(s.cursorRow(), 3);
    EXPECT_EQ(s.cursorCol(), 4);
  }
}

TEST(DrawBox, FrameNumbers) {
  EXPECT_EQ(frameForNumber(2), std::string("\xC9\xCD\xBB\xBA\xBC\xCD\xC8\xBA"));
  for (int n : {1, 0, 3, -2}) EXPECT_EQ(frameForNumber(n), std::string("\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3"));
  Screen s = dotted();
  drawBox(s, 0, 0, 2, 2, frameForNumber(2), 0x07);
  EXPECT_EQ(s.at(1, 1).ch, '.');  // no fill
  EXPECT_EQ(s.at(0, 0).ch, 0xC9);
  EXPECT_EQ(s.at(2, 2).ch, 0xBC);
}

TEST(DrawBox, OneRowAndOneColumnBoxesAreLines) {
  Screen s = dotted();
  drawBox(s, 4, 10, 4, 14, "ABCDEFGH#", 0x07);
  EXPECT_EQ(area(s, 4, 9, 4, 15)[0], ".BBBBB.");
  // A box one column wide from row 6 to 9 draws the right-side 'D' on every row, and the cursor
  // still goes to (top + 1, left + 1) = (7, 21).
  drawBox(s, 6, 20, 9, 20, "ABCDEFGH#", 0x07);
  EXPECT_EQ(area(s, 5, 20, 10, 20), (std::vector<std::string>{".", "D", "D", "D", "D", "."}));
  EXPECT_EQ(s.cursorRow(), 7);
  EXPECT_EQ(s.cursorCol(), 21);
}

TEST(DrawBox, PartsOffTheScreenAreNotDrawn) {
  Screen s = dotted();
  // Only rows 22..24 and columns 76..79 of this box are on the screen, so the top row loses its
  // top-right corner.
  drawBox(s, 22, 76, 27, 83, "12345678#", 0x07);
  EXPECT_EQ(area(s, 22, 76, 24, 79), (std::vector<std::string>{"1222", "8###", "8###"}));
  EXPECT_EQ(s.cursorRow(), 23);
  EXPECT_EQ(s.cursorCol(), 77);

  Screen t = dotted();
  drawBox(t, -3, -3, 1, 1, "12345678#", 0x07);
  // Of a box from (-3, -3) to (1, 1) only the lower-right 2 by 2 cells show: fill and right side
  // on row 0, bottom and bottom-right corner on row 1.
  EXPECT_EQ(area(t, 0, 0, 2, 2), (std::vector<std::string>{"#4.", "65.", "..."}));

  Screen u = dotted();
  drawBox(u, 5, 5, 3, 9, "12345678#", 0x07);  // bottom above top: nothing
  EXPECT_EQ(u.rowText(4), std::string(80, '.'));
}

TEST(ClearAndScroll, RectanglesMoveAndBlankInTheGivenColour) {
  Screen s;
  for (int r = 0; r < 5; ++r) drawText(s, r, 0, std::string(5, char('0' + r)), 0x07);
  scrollRect(s, 0, 1, 4, 3, 1, 0x30);
  // Scrolling columns 1..3 up by one gives each row the middle of the row below; row 4's middle
  // comes free and is blanked in 0x30, while columns 0 and 4 keep their digits.
  EXPECT_EQ(area(s, 0, 0, 4, 4), (std::vector<std::string>{"01110", "12221", "23332", "34443", "4   4"}));
  EXPECT_EQ(s.at(4, 1).attr, 0x30);
  scrollRect(s, 0, 1, 4, 3, -2, 0x07);
  // n = -2 moves the middles down two rows: row 2 gets what row 0 held, and rows 0 and 1 are
  // blanked.
  EXPECT_EQ(area(s, 0, 0, 4, 4), (std::vector<std::string>{"0   0", "1   1", "21112", "32223", "43334"}));
  scrollRect(s, 0, 0, 4, 4, 0, 0x07);
  EXPECT_EQ(area(s, 0, 0, 4, 4), std::vector<std::string>(5, "     "));
  drawText(s, 0, 0, "abc", 0x07);
  clearRect(s, 0, 1, 0, 1, 0x70);
  EXPECT_EQ(area(s, 0, 0, 0, 2)[0], "a c");
  EXPECT_EQ(s.at(0, 1).attr, 0x70);
}

}  // namespace
}  // namespace pos::console
