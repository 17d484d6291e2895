// The rows of the table browser (platform/ui/browser.h): which records of a
// work area the window shows, one per row in the area's order (its
// controlling order, else record order, the filter honoured), with the cell
// texts read for each, and which row is the current record's.
//
// Contract:
//  - The work area's current record is the current row's record whenever a
//    call returns (unless the rows are empty).
//  - Rows are read (the evaluate callback run with the area on the row's
//    record) only when they come into the window or are asked for again:
//    a move within the rows shown reads nothing, a move of one row past
//    the window's edge reads the one row that comes in (the others move up
//    or down), a page, the first or the last record reads the window.
//  - fill() reads every row again around the area's current record, which
//    lands on the wanted row when the area has records enough above it and
//    below it; otherwise the window is filled from the first record or to
//    the last one, so it shows as many records as it can. An area at its
//    end gives no rows.
//  - A move that finds no record in its direction leaves the current record
//    as it was and says so (AtTop, AtBottom): Up, a page up and the first
//    record when the current one is the first; Down, a page down and the
//    last record when it is the last. A page moves by as many records as
//    the window has rows and stops at the first or last record.
//  - changed(row): the row is to be painted again: its record, its texts or
//    whether it is the current row changed since painted(), or touch()
//    asked for it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/table/table.h"

namespace pos::ui {

class BrowseRows {
 public:
  // Reads the cells of the record the area stands on.
  using Evaluate = std::function<void(std::vector<std::string>& cells)>;

  BrowseRows(table::WorkArea& area, int count, Evaluate evaluate);

  enum class Move { Moved, AtTop, AtBottom };
  Move down();
  Move up();
  Move pageDown();
  Move pageUp();
  Move first();
  Move last();

  void fill(int wanted);
  // Reads the current row again; when the area no longer stands on its
  // record, fill()s around the record it stands on.
  void refreshCurrent();

  int count() const { return count_; }
  int shown() const { return static_cast<int>(rows_.size()); }
  bool empty() const { return rows_.empty(); }
  int current() const { return current_; }
  uint32_t recno(int row) const { return rows_[static_cast<size_t>(row)].recno; }
  const std::vector<std::string>& cells(int row) const { return rows_[static_cast<size_t>(row)].cells; }

  bool changed(int row) const { return changed_[static_cast<size_t>(row)]; }
  void touch(int row) { changed_[static_cast<size_t>(row)] = true; }
  void touchAll() { changed_.assign(changed_.size(), true); }
  void painted() { changed_.assign(changed_.size(), false); }

 private:
  struct Row {
    uint32_t recno = 0;
    std::vector<std::string> cells;
  };
  Row read();
  // After a move by one record: the area's record is shown on `row`, which
  // may lie one row beyond the rows shown (they move up or down), or the
  // window is read again.
  Move stepTo(int row);

  table::WorkArea& area_;
  int count_;
  Evaluate evaluate_;
  std::vector<Row> rows_;
  int current_ = 0;
  std::vector<bool> changed_;
};

}  // namespace pos::ui
