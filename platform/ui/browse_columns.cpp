/*
 * Turns browse column definitions into text cells and lays them out in a row. Each column's
 * expression is compiled once. evaluate() turns the current row into cells through the column's
 * picture, and fit() sets each width from the cells and the heading lines. fit() takes each
 * column's alignment from the last evaluate(), so evaluate() must come first. headingLine(),
 * cell() and place() all use the widths that fit() set.
 */
#include "platform/ui/browse_columns.h"

#include <algorithm>

#include "platform/expr/picture.h"

namespace pos::ui {

namespace {

// Splits on ';': "ITEM;CODE" gives two lines, and an empty heading gives one empty line.
std::vector<std::string> headingLinesOf(std::string_view heading) {
  std::vector<std::string> lines;
  size_t from = 0;
  for (size_t at; (at = heading.find(';', from)) != std::string_view::npos; from = at + 1)
    lines.emplace_back(heading.substr(from, at - from));
  lines.emplace_back(heading.substr(from));
  return lines;
}

// `text` cut or filled with blanks to `width`, on the right or, for a right
// alignment, on the left.
std::string fitted(std::string_view text, int width, bool right) {
  const auto w = static_cast<size_t>(std::max(width, 0));
  // A text that is too long keeps its leftmost characters, whatever the alignment.
  if (text.size() >= w) return std::string(text.substr(0, w));
  const std::string pad(w - text.size(), ' ');
  return right ? pad + std::string(text) : std::string(text) + pad;
}

}  // namespace

BrowseColumns::BrowseColumns(Runtime& rt, const std::vector<BrowseColumn>& columns) : rt_(rt) {
  for (const BrowseColumn& c : columns) {
    Column col;
    Error err;
    col.expr = expr::Expression::compile(c.text, &err);
    // If the handler returns, the column has no expression and evaluate() shows it as an empty
    // value.
    if (!col.expr) rt_.errors().raise(err);
    col.heading = headingLinesOf(c.heading);
    col.picture = c.picture;
    headingLines_ = std::max(headingLines_, static_cast<int>(col.heading.size()));
    columns_.push_back(std::move(col));
  }
}

BrowseColumns::~BrowseColumns() = default;

void BrowseColumns::evaluate(std::vector<std::string>& cells) {
  cells.resize(columns_.size());
  for (size_t i = 0; i < columns_.size(); ++i) {
    Column& c = columns_[i];
    const Value v = c.expr ? c.expr->eval(rt_) : Value();
    c.lastWasNumber = v.isNumber();
    cells[i] = expr::transform(v, c.picture, rt_.settings.dateFormat);
  }
}

void BrowseColumns::fit(const std::vector<std::string>& cells) {
  for (size_t i = 0; i < columns_.size(); ++i) {
    Column& c = columns_[i];
    c.number = c.lastWasNumber;
    // A column with no cell starts at width 0 before its heading lines widen it; number columns
    // align right.
    c.width = i < cells.size() ? static_cast<int>(cells[i].size()) : 0;
    for (const std::string& line : c.heading) c.width = std::max(c.width, static_cast<int>(line.size()));
  }
}

std::string BrowseColumns::headingLine(size_t c, int line) const {
  const Column& col = columns_[c];
  const auto l = static_cast<size_t>(line);
  // A line beyond the column's own heading lines comes out blank, so shorter headings sit at the
  // top.
  return fitted(l < col.heading.size() ? std::string_view(col.heading[l]) : std::string_view(), col.width,
                col.number);
}

std::string BrowseColumns::cell(size_t c, const std::string& text) const {
  return fitted(text, columns_[c].width, columns_[c].number);
}

std::vector<BrowseColumns::Placed> BrowseColumns::place(size_t first, int rowWidth,
                                                        int separatorWidth) const {
  std::vector<Placed> out;
  int x = 0;
  for (size_t c = first; c < columns_.size(); ++c) {
    // Columns go left to right from `first`, with a separator before all but the first. For
    // example, widths 8, 8 and 8 in a row of 20 with separator 1 sit at 0 and 9; the third would
    // need 18 + 8 columns, which stops the loop. A first column wider than the row is cut to the
    // row's width.
    const int at = out.empty() ? 0 : x + separatorWidth;
    const int w = columns_[c].width;
    if (at + w > rowWidth) {
      if (out.empty()) out.push_back({c, 0, rowWidth});
      break;
    }
    out.push_back({c, at, w});
    x = at + w;
  }
  return out;
}

}  // namespace pos::ui
