/*
 * Keeps a window of rows, each a record number with its cell texts, in step with the work area's
 * position. fill() rebuilds the whole window around the current record. The moves probe the area
 * with skip() and goTo(), then either shift the window by one row through stepTo() or fill()
 * again. Each call leaves the area on the current row's record and flags in changed_ the rows
 * whose paint is stale.
 */
#include "platform/ui/browse_rows.h"

#include <algorithm>
#include <utility>

namespace pos::ui {

// At least one row, so current_ 0 and changed_ always have an entry; every row starts flagged for
// painting.
BrowseRows::BrowseRows(table::WorkArea& area, int count, Evaluate evaluate)
    : area_(area), count_(std::max(count, 1)), evaluate_(std::move(evaluate)),
      changed_(static_cast<size_t>(count_), true) {}

BrowseRows::Row BrowseRows::read() {
  Row r;
  r.recno = area_.recno();
  evaluate_(r.cells);
  return r;
}

void BrowseRows::fill(int wanted) {
  touchAll();
  rows_.clear();
  current_ = 0;
  if (area_.eof()) return;
  wanted = std::clamp(wanted, 0, count_ - 1);
  const uint32_t at = area_.recno();
  // Records below the current one, up to the rows under the wanted row;
  // then as many above as fill the rest of the window.
  long below = 0;
  // Records below are counted first so that any shortfall is taken from above. Example: ten rows,
  // wanted 0, the current record fifth from the end: skip(9) moves 4, wantAbove is 5, and the
  // window shows the last ten records with the current one on row 5.
  if (wanted < count_ - 1) {
    below = area_.skip(count_ - 1 - wanted);
    area_.goTo(at);
  }
  const long wantAbove = count_ - 1 - below;
  long above = 0;
  if (wantAbove > 0) above = -area_.skip(-wantAbove);
  bool found = false;
  for (;;) {
    rows_.push_back(read());
    if (!found && rows_.back().recno == at) {
      current_ = shown() - 1;
      found = true;
    }
    // The eof() test catches a skip that lands on the area's end rather than reporting 0.
    if (shown() == count_ || area_.skip(1) == 0 || area_.eof()) break;
  }
  // Another station may have changed the order meanwhile: the row where the
  // current record was to be.
  if (!found) current_ = std::min(static_cast<int>(above), shown() - 1);
  // The loop left the area on the last row read.
  area_.goTo(rows_[static_cast<size_t>(current_)].recno);
}

void BrowseRows::refreshCurrent() {
  if (rows_.empty() || area_.eof() || area_.recno() != recno(current_)) {
    fill(current_);
    return;
  }
  rows_[static_cast<size_t>(current_)] = read();
  changed_[static_cast<size_t>(current_)] = true;
}

BrowseRows::Move BrowseRows::stepTo(int row) {
  const uint32_t r = area_.recno();
  // The old current row repaints without its highlight.
  changed_[static_cast<size_t>(current_)] = true;
  if (row >= 0 && row < shown() && recno(row) == r) {
    current_ = row;
  } else if (row == -1) {
    // A row above the window: every row shifts down, so all repaint, and the bottom row drops when
    // the window was full.
    rows_.insert(rows_.begin(), read());
    if (shown() > count_) rows_.pop_back();
    current_ = 0;
    touchAll();
  } else if (row == shown()) {
    if (shown() == count_) {
      rows_.erase(rows_.begin());
      touchAll();
    }
    rows_.push_back(read());
    current_ = shown() - 1;
  } else {
    fill(row);
  }
  changed_[static_cast<size_t>(current_)] = true;
  return Move::Moved;
}

BrowseRows::Move BrowseRows::down() {
  if (rows_.empty()) return Move::AtBottom;
  const uint32_t from = area_.recno();
  // Skipping past the last record leaves the area at its end, so it is put back.
  if (area_.skip(1) == 0 || area_.eof()) {
    area_.goTo(from);
    return Move::AtBottom;
  }
  return stepTo(current_ + 1);
}

BrowseRows::Move BrowseRows::up() {
  if (rows_.empty()) return Move::AtTop;
  const uint32_t from = area_.recno();
  if (area_.skip(-1) == 0) {
    if (area_.recno() != from) area_.goTo(from);
    return Move::AtTop;
  }
  return stepTo(current_ - 1);
}

BrowseRows::Move BrowseRows::pageDown() {
  if (rows_.empty()) return Move::AtBottom;
  const uint32_t from = area_.recno();
  area_.skip(count_);
  // A page down from the last page lands on the end; stepping back gives the last record.
  if (area_.eof()) area_.skip(-1);  // the last record
  if (!area_.eof() && area_.recno() == from) return Move::AtBottom;
  // fill(current_) keeps the current row's screen position when enough records lie around it.
  fill(current_);
  return Move::Moved;
}

BrowseRows::Move BrowseRows::pageUp() {
  if (rows_.empty()) return Move::AtTop;
  const uint32_t from = area_.recno();
  if (area_.skip(-count_) == 0) {
    if (area_.recno() != from) area_.goTo(from);
    return Move::AtTop;
  }
  fill(current_);
  return Move::Moved;
}

BrowseRows::Move BrowseRows::first() {
  if (rows_.empty()) return Move::AtTop;
  const uint32_t from = area_.recno();
  area_.goTop();
  if (!area_.eof() && area_.recno() == from) return Move::AtTop;
  fill(0);
  return Move::Moved;
}

BrowseRows::Move BrowseRows::last() {
  if (rows_.empty()) return Move::AtBottom;
  const uint32_t from = area_.recno();
  area_.goBottom();
  if (!area_.eof() && area_.recno() == from) return Move::AtBottom;
  fill(count_ - 1);
  return Move::Moved;
}

}  // namespace pos::ui
