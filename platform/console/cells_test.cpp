/*
 * Checks the screen model's image layout, partial restores of short images, rectangle images whose
 * coordinates are moved onto the screen, and the folding of unknown cursor shapes to 1. Each test
 * builds fresh Screen objects, draws cells with put(), and compares saved bytes or cells read back
 * with at().
 */
#include "platform/console/cells.h"

#include <gtest/gtest.h>

namespace pos {
namespace {

TEST(Screen, ImageIsCharThenAttributeRowByRow) {
  Screen s;
  s.put(0, 0, 'A', 0x1E);
  s.put(0, 1, 'B', 0x07);
  s.put(24, 79, 'Z', 0x70);
  std::string img = s.saveImage();
  ASSERT_EQ(img.size(), Screen::kImageSize);
  EXPECT_EQ(img.substr(0, 4), std::string("A\x1E" "B\x07"));
  // The last cell, row 24 column 79, starts at byte (24 * 80 + 79) * 2 = 3998.
  EXPECT_EQ(img.substr(3998, 2), std::string("Z\x70"));
  // Byte 160 is the character of row 1 column 0, still the default blank.
  EXPECT_EQ(img[2 * 80], ' ');  // row 1 starts after the 80 cells of row 0

  Screen other;
  other.put(5, 5, 'x', 0x4F);
  other.setCursor(3, 4);
  other.restoreImage(img);
  EXPECT_EQ(other.at(0, 0), (Cell{'A', 0x1E}));
  // The image carries the blank default cell at (5, 5), so restoring it overwrites the 'x' drawn
  // there.
  EXPECT_EQ(other.at(5, 5), (Cell{' ', 0x07}));
  EXPECT_EQ(other.cursorRow(), 3);  // the cursor is not part of the image
}

TEST(Screen, ShortImageRestoresWhatItCovers) {
  Screen s;
  s.put(0, 2, 'q', 0x11);
  // The first two bytes make cell (0, 0) with attribute 'b'; the lone third byte is not a whole
  // cell, so (0, 1) keeps its default and (0, 2) is not reached.
  s.restoreImage(std::string("ab\x01", 3));  // one whole cell and a half
  EXPECT_EQ(s.at(0, 0), (Cell{'a', 'b'}));
  EXPECT_EQ(s.at(0, 1), Cell{});
  EXPECT_EQ(s.at(0, 2), (Cell{'q', 0x11}));
}

TEST(Screen, RectangleImagesRoundTrip) {
  Screen s;
  for (int c = 0; c < 80; ++c) s.put(23, c, uint8_t('a' + c % 26), 0x02);
  for (int c = 0; c < 80; ++c) s.put(24, c, uint8_t('A' + c % 26), 0x03);
  // Columns 78 and 79 hold 'a' + 78 % 26 = 'a' and 'a' + 79 % 26 = 'b'; two rows of two cells give
  // 8 bytes.
  std::string img = s.saveRect(Rect{23, 78, 24, 79});
  ASSERT_EQ(img.size(), 8u);
  EXPECT_EQ(img, std::string("a\x02" "b\x02" "A\x03" "B\x03"));

  Screen t;
  t.restoreRect(Rect{23, 78, 24, 79}, img);
  EXPECT_EQ(t.at(24, 79), (Cell{'B', 0x03}));
  EXPECT_EQ(t.at(23, 77), Cell{});

  // Bottom 4 lies above top 5, so the rectangle is empty.
  EXPECT_TRUE(s.saveRect(Rect{5, 5, 4, 10}).empty());
}

TEST(Screen, RectangleCoordinatesOffTheScreenMoveToTheNearestEdge) {
  // A shadow column at -1 reads and writes column 0; a row past the last
  // one reads and writes the last row.
  Screen s;
  for (int r = 0; r < Screen::kRows; ++r) s.put(r, 0, uint8_t('a' + r % 26), 0x07);
  std::string col = s.saveRect(Rect{6, -1, 8, -1});
  EXPECT_EQ(col, std::string("g\x07" "h\x07" "i\x07"));
  // Rows 26 to 30 all move to row 24, leaving one row: 'a' + 24 = 'y' in column 0 and an unwritten
  // blank in column 1.
  std::string row = s.saveRect(Rect{26, 0, 30, 1});
  EXPECT_EQ(row, std::string("y\x07" " \x07"));

  std::string shaded;
  // Keeps each saved character and replaces its attribute with 0x08.
  for (size_t i = 0; i < col.size(); i += 2) shaded += std::string{col[i], '\x08'};
  s.restoreRect(Rect{6, -1, 8, -1}, shaded);
  EXPECT_EQ(s.at(7, 0), (Cell{'h', 0x08}));
  // Row 9 lies outside the restored rows 6 to 8 and keeps its 'j'.
  EXPECT_EQ(s.at(9, 0), (Cell{'j', 0x07}));
}

TEST(Screen, CursorShapesOutsideTheListCountAsOne) {
  Screen s;
  for (int shape : {0, 1, 2, 3, 4}) {
    s.setCursorShape(shape);
    EXPECT_EQ(s.cursorShape(), shape);
  }
  for (int shape : {5, -1, 99}) {
    s.setCursorShape(shape);
    EXPECT_EQ(s.cursorShape(), 1) << shape;
  }
}

}  // namespace
}  // namespace pos
