// The console's screen model: 25 rows of 80 cells, each a code page 437
// character byte and a colour attribute byte, plus the cursor.
//
// Contract:
//  - Rows and columns count from 0 at the top left. Cell access through
//    at() requires a position on the screen; put() ignores positions off it.
//  - The cursor position may lie off the screen (text written near the right
//    edge leaves it there); the terminal shows it clamped to the screen.
//  - Cursor shapes: 0 hidden, 1 underline, 2 half cell, 3 full cell, 4 two
//    thirds of the cell; any other number is taken as 1.
//  - A screen image is two bytes per cell, the character first and then its
//    attribute, row by row from the top left: kImageSize bytes for the whole
//    screen. A rectangle image has the same layout over the rectangle only.
//    Images are kept in std::string because routines keep them in variables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <array>

namespace pos {

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// A rectangle in screen coordinates, bounds included.
struct Rect {
  int top = 0;
  int left = 0;
  int bottom = 0;
  int right = 0;
};

class Screen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;
  static constexpr size_t kImageSize = size_t(kRows) * kCols * 2;

  // Blanks in light grey on black, cursor at (0, 0), shape 1.
  Screen();

  static bool onScreen(int row, int col) {
    return row >= 0 && row < kRows && col >= 0 && col < kCols;
  }
  // Cuts `r` to the screen; false when nothing of it lies on the screen or
  // it is empty (bottom above top or right left of left).
  static bool clip(Rect& r);

  Cell& at(int row, int col) { return cells_[size_t(row) * kCols + size_t(col)]; }
  const Cell& at(int row, int col) const { return cells_[size_t(row) * kCols + size_t(col)]; }
  void put(int row, int col, uint8_t ch, uint8_t attr) {
    if (onScreen(row, col)) at(row, col) = Cell{ch, attr};
  }
  // Fills the cells of `r` that lie on the screen.
  void fill(Rect r, Cell c);

  int cursorRow() const { return cursorRow_; }
  int cursorCol() const { return cursorCol_; }
  void setCursor(int row, int col) {
    cursorRow_ = row;
    cursorCol_ = col;
  }
  int cursorShape() const { return cursorShape_; }
  void setCursorShape(int shape) { cursorShape_ = normalShape(shape); }
  static int normalShape(int shape) { return shape >= 0 && shape <= 4 ? shape : 1; }

  // Whole-screen image (kImageSize bytes).
  std::string saveImage() const;
  // Puts back an image; a shorter one restores the cells it covers, bytes
  // beyond the screen are ignored. The cursor is not changed.
  void restoreImage(std::string_view image);

  // Moves each coordinate of `r` that lies off the screen to the nearest
  // edge (a negative column to 0, a row beyond the last to the last row);
  // false when the result is empty (bottom above top, right left of left).
  static bool clamp(Rect& r);

  // Image of a rectangle, its coordinates first moved onto the screen with
  // clamp() (a column of -1 saves column 0); empty when the rectangle is.
  std::string saveRect(Rect r) const;
  // Puts back an image over a rectangle, coordinates moved as by saveRect();
  // a short image restores as far as it goes.
  void restoreRect(Rect r, std::string_view image);

  // The character bytes of one row (80 bytes), for tests and diagnostics.
  std::string rowText(int row) const;

  friend bool operator==(const Screen&, const Screen&) = default;

 private:
  std::array<Cell, size_t(kRows) * kCols> cells_;
  int cursorRow_ = 0;
  int cursorCol_ = 0;
  int cursorShape_ = 1;
};

}  // namespace pos
