/*
 * Keeps a fixed grid of character cells, each a character byte and an attribute byte, and copies
 * it to and from byte strings at two bytes a cell, character first. The whole-screen image follows
 * the cell array's order. The rectangle copies walk rows top to bottom and columns left to right,
 * so an image restores into a rectangle of the same size. fill uses clip, which drops rectangles
 * off the screen. The rectangle copies use clamp, which pulls each edge onto the screen instead.
 */
#include "platform/console/cells.h"

#include <algorithm>

namespace pos {

Screen::Screen() { cells_.fill(Cell{}); }

bool Screen::clip(Rect& r) {
  if (r.bottom < r.top || r.right < r.left) return false;
  if (r.bottom < 0 || r.top >= kRows || r.right < 0 || r.left >= kCols) return false;
  r.top = std::max(r.top, 0);
  r.left = std::max(r.left, 0);
  r.bottom = std::min(r.bottom, kRows - 1);
  r.right = std::min(r.right, kCols - 1);
  return true;
}

// Each edge is forced into range on its own, so a rectangle wholly off screen collapses onto the
// nearest edge row or column and still returns true; for example, rows -5 to -2 become row 0.
bool Screen::clamp(Rect& r) {
  r.top = std::clamp(r.top, 0, kRows - 1);
  r.bottom = std::clamp(r.bottom, 0, kRows - 1);
  r.left = std::clamp(r.left, 0, kCols - 1);
  r.right = std::clamp(r.right, 0, kCols - 1);
  return r.top <= r.bottom && r.left <= r.right;
}

void Screen::fill(Rect r, Cell c) {
  if (!clip(r)) return;
  for (int row = r.top; row <= r.bottom; ++row)
    for (int col = r.left; col <= r.right; ++col) at(row, col) = c;
}

std::string Screen::saveImage() const {
  std::string out;
  out.reserve(kImageSize);
  for (const Cell& c : cells_) {
    out.push_back(char(c.ch));
    out.push_back(char(c.attr));
  }
  return out;
}

void Screen::restoreImage(std::string_view image) {
  // A trailing odd byte is ignored, and cells beyond a short image keep their contents.
  size_t n = std::min(image.size() / 2, cells_.size());
  for (size_t i = 0; i < n; ++i) {
    cells_[i] = Cell{uint8_t(image[2 * i]), uint8_t(image[2 * i + 1])};
  }
}

std::string Screen::saveRect(Rect r) const {
  std::string out;
  if (!clamp(r)) return out;
  out.reserve(size_t(r.bottom - r.top + 1) * size_t(r.right - r.left + 1) * 2);
  for (int row = r.top; row <= r.bottom; ++row) {
    for (int col = r.left; col <= r.right; ++col) {
      const Cell& c = at(row, col);
      out.push_back(char(c.ch));
      out.push_back(char(c.attr));
    }
  }
  return out;
}

void Screen::restoreRect(Rect r, std::string_view image) {
  if (!clamp(r)) return;
  size_t i = 0;
  for (int row = r.top; row <= r.bottom; ++row) {
    for (int col = r.left; col <= r.right; ++col) {
      // Stops as soon as fewer than two bytes remain, leaving the rest of the rectangle untouched.
      if (i + 1 >= image.size()) return;
      at(row, col) = Cell{uint8_t(image[i]), uint8_t(image[i + 1])};
      i += 2;
    }
  }
}

std::string Screen::rowText(int row) const {
  std::string out;
  if (row < 0 || row >= kRows) return out;
  out.reserve(kCols);
  for (int col = 0; col < kCols; ++col) out.push_back(char(at(row, col).ch));
  return out;
}

}  // namespace pos
