// The columns of the table browser (platform/ui/browser.h): each one an
// expression held as text that is evaluated for every row shown, a heading
// of one or more lines and a picture; and where they stand on the screen.
//
// Contract:
//  - A column text is compiled once. evaluate() runs every column against
//    the runtime, so names read as fields of the current work area first,
//    then as variables, and routines are called by name (a column text
//    "seekstkt(m_sku)" calls SEEKSTKT). A text that does not compile goes
//    to the error handler once, at the start, and shows as nothing.
//  - A cell's text is the value through the column's picture (without a
//    picture: a text as it is, a number as STR() writes it, a date in the
//    date format in force, a logical T or F).
//  - A heading splits into lines at ";"; the heading rows are as many as
//    the column with the most lines has. Number columns show their heading
//    lines and cells right-aligned, the others left-aligned.
//  - A column is as wide as its widest heading line or its cell text on the
//    row it was fitted to (fit()), whichever is wider; a cell shows cut or
//    filled with blanks to that width.
//  - place(): the columns that fit side by side in a window row from a
//    given column on, whole, with the column separator between them; a
//    first column wider than the window shows cut to it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/expr/expr.h"
#include "platform/runtime/runtime.h"

namespace pos::ui {

struct BrowseColumn {
  std::string text;     // an expression held as text
  std::string heading;  // lines separated by ";"
  std::string picture;  // "" for none
};

class BrowseColumns {
 public:
  BrowseColumns(Runtime& rt, const std::vector<BrowseColumn>& columns);
  ~BrowseColumns();
  BrowseColumns(const BrowseColumns&) = delete;
  BrowseColumns& operator=(const BrowseColumns&) = delete;

  size_t count() const { return columns_.size(); }
  int headingLines() const { return headingLines_; }

  // The cell texts of every column on the record the current work area
  // stands on (its phantom record at the end).
  void evaluate(std::vector<std::string>& cells);
  // Sets the widths from the headings and `cells` (a row from evaluate()).
  void fit(const std::vector<std::string>& cells);

  // Line `line` of column c's heading, filled or cut to its width and
  // aligned as its values are.
  std::string headingLine(size_t c, int line) const;
  // Column c's cell text filled or cut to its width, aligned as its heading.
  std::string cell(size_t c, const std::string& text) const;

  struct Placed {
    size_t column;
    int x;      // offset from the window's left column
    int width;  // the column's width, cut to the window
  };
  // The columns shown from column `first` on in a row `rowWidth` wide, with
  // `separatorWidth` columns between two of them.
  std::vector<Placed> place(size_t first, int rowWidth, int separatorWidth) const;

 private:
  struct Column {
    std::unique_ptr<expr::Expression> expr;  // null when the text did not compile
    std::vector<std::string> heading;
    std::string picture;
    int width = 0;
    bool number = false;  // its value was a number when it was fitted
    bool lastWasNumber = false;
  };
  Runtime& rt_;
  std::vector<Column> columns_;
  int headingLines_ = 0;
};

}  // namespace pos::ui
