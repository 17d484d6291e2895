/*
 * Draws onto the Screen model: double coordinates become cell indices through toCell, text is
 * clipped at the right edge, boxes are built from an eight- or nine-character frame, and
 * rectangles are cleared or scrolled in place. drawText and drawBox set the cursor even when
 * nothing lands on screen.
 */
#include "platform/console/draw.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pos::console {

// NaN gives 0, values beyond ±1e9 are capped so the cast cannot overflow, and the rest truncate
// toward zero: -2.7 → -2.
int toCell(double v) {
  if (std::isnan(v)) return 0;
  if (v > 1e9) return 1000000000;
  if (v < -1e9) return -1000000000;
  return static_cast<int>(std::trunc(v));
}

namespace {

int clampInt(int64_t v) {
  if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

}  // namespace

void drawText(Screen& s, int row, int col, std::string_view text, uint8_t attr) {
  if (Screen::onScreen(row, col)) {
    // Text past the last column is dropped: "hello" at column 78 writes "he".
    size_t room = size_t(Screen::kCols - col);
    size_t n = std::min(room, text.size());
    for (size_t i = 0; i < n; ++i) s.at(row, col + int(i)) = Cell{uint8_t(text[i]), attr};
  }
  // The sum is taken in 64 bits and clamped, so a column near INT_MAX plus the text length cannot
  // overflow.
  s.setCursor(row, clampInt(int64_t(col) + int64_t(text.size())));
}

std::string frameForNumber(int number) {
  return std::string(number == 2 ? kDoubleFrame : kSingleFrame);
}

void drawBox(Screen& s, int top, int left, int bottom, int right, std::string_view frame, uint8_t attr) {
  // Set before the check, so even an inverted box moves the cursor.
  s.setCursor(top + 1, left + 1);
  if (bottom < top || right < left) return;

  // The nine characters: border eight plus the fill (0 when none).
  char f[8];
  bool hasFill = false;
  char fill = ' ';
  if (frame.empty()) {
    std::fill(std::begin(f), std::end(f), ' ');
    hasFill = true;
  } else {
    // Order: 0 top-left, 1 top, 2 top-right, 3 right, 4 bottom-right, 5 bottom, 6 bottom-left, 7
    // left; a shorter frame repeats its last character, so "ab" gives a then seven b.
    for (size_t i = 0; i < 8; ++i) f[i] = i < frame.size() ? frame[i] : frame[std::min(frame.size(), size_t(8)) - 1];
    if (frame.size() >= 9) {
      hasFill = true;
      fill = frame[8];
    }
  }
  auto put = [&](int r, int c, char ch) { s.put(r, c, uint8_t(ch), attr); };

  // Only the parts that can lie on the screen are walked.
  int c0 = std::max(left, 0), c1 = std::min(right, Screen::kCols - 1);
  int r0 = std::max(top, 0), r1 = std::min(bottom, Screen::kRows - 1);

  // A one-row box is a line of top characters; a one-column box uses the right-side character.
  if (top == bottom) {
    for (int c = c0; c <= c1; ++c) put(top, c, f[1]);
    return;
  }
  if (left == right) {
    for (int r = r0; r <= r1; ++r) put(r, left, f[3]);
    return;
  }
  put(top, left, f[0]);
  put(top, right, f[2]);
  put(bottom, right, f[4]);
  put(bottom, left, f[6]);
  for (int c = std::max(left + 1, c0); c <= std::min(right - 1, c1); ++c) {
    put(top, c, f[1]);
    put(bottom, c, f[5]);
  }
  for (int r = std::max(top + 1, r0); r <= std::min(bottom - 1, r1); ++r) {
    put(r, right, f[3]);
    put(r, left, f[7]);
  }
  // The fill needs an interior, so at least three rows and three columns.
  if (hasFill && bottom - top >= 2 && right - left >= 2) {
    s.fill(Rect{top + 1, left + 1, bottom - 1, right - 1}, Cell{uint8_t(fill), attr});
  }
}

void clearRect(Screen& s, int top, int left, int bottom, int right, uint8_t attr) {
  s.fill(Rect{top, left, bottom, right}, Cell{' ', attr});
}

void scrollRect(Screen& s, int top, int left, int bottom, int right, int n, uint8_t attr) {
  Rect r{top, left, bottom, right};
  if (!Screen::clip(r)) return;
  int height = r.bottom - r.top + 1;
  // Zero, or a shift as tall as the area, blanks it all: a 5-row area with n = 5 is cleared.
  if (n == 0 || n >= height || n <= -height) {
    s.fill(r, Cell{' ', attr});
    return;
  }
  if (n > 0) {
    // Content moves up, copied top-down so each source row is read before it is overwritten;
    // height 5, n 2 copies rows 2-4 to 0-2 and blanks the last two.
    for (int row = r.top; row <= r.bottom - n; ++row)
      for (int col = r.left; col <= r.right; ++col) s.at(row, col) = s.at(row + n, col);
    s.fill(Rect{r.bottom - n + 1, r.left, r.bottom, r.right}, Cell{' ', attr});
  } else {
    int m = -n;
    // Negative n moves content down, copied bottom-up for the same reason, then the top -n rows
    // are blanked.
    for (int row = r.bottom; row >= r.top + m; --row)
      for (int col = r.left; col <= r.right; ++col) s.at(row, col) = s.at(row - m, col);
    s.fill(Rect{r.top, r.left, r.top + m - 1, r.right}, Cell{' ', attr});
  }
}

}  // namespace pos::console
