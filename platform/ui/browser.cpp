/*
 * Runs a modal browse over one work area by tying BrowseColumns (the cell texts and widths) to
 * BrowseRows (which records show), painting them to the console, turning cursor keys into row and
 * column moves and passing other keys to the named handler. open() draws the first screen and
 * makes the first handler call. Each key then goes through key(), which moves, paints and calls
 * the handler through betweenKeys() or otherKey(). afterHandler() brings the rows back in line
 * with where the handler left the area.
 */
#include "platform/ui/browser.h"

#include <algorithm>

#include "platform/console/keys.h"
#include "platform/ui/browse_rows.h"
#include "platform/ui/modal.h"

namespace pos::ui {

namespace {

using Move = BrowseRows::Move;

// Writes `text` into `line` from offset `at`, cut to `width` and to the line.
void put(std::string& line, int at, std::string_view text, int width) {
  // An offset outside the line writes nothing; n is the least of the text, the width (negative
  // counts as zero) and the room left, so the line's length never changes.
  if (at < 0 || at >= static_cast<int>(line.size())) return;
  const size_t n = std::min({text.size(), static_cast<size_t>(std::max(width, 0)), line.size() - static_cast<size_t>(at)});
  line.replace(static_cast<size_t>(at), n, text.substr(0, n));
}

class Browser final : public Widget {
 public:
  // Members are built in declaration order: firstRow_ needs the heading line count and rows_ needs
  // firstRow_. Example: top 2 with two heading lines puts the first record on row 5, and bottom 14
  // gives ten rows.
  Browser(Runtime& rt, const Browse& b)
      : rt_(rt),
        spec_(b),
        colour_(rt.con.colour()),
        shape_(rt.con.shape()),
        area_(rt.db.current()),
        width_(std::max(b.right - b.left + 1, 0)),
        separatorWidth_(static_cast<int>(b.columnSeparator.size())),
        columns_(rt, b.columns),
        firstRow_(b.top + columns_.headingLines() + 1),
        rows_(rt.db.areaAt(area_), b.bottom - firstRow_ + 1,
              [this](std::vector<std::string>& cells) { evaluate(cells); }) {}

  // The first screen and the call before the first key; false when that
  // call ended the browse.
  bool open() {
    table::WorkArea& a = area();
    // With no record passing the filter, skip(-1) finds none and fill() gives no rows.
    if (a.used() && a.eof()) a.skip(-1);
    if (a.used()) rows_.fill(0);
    std::vector<std::string> fitRow;
    // With no rows the widths come from the blank record the area stands on at its end.
    if (rows_.empty()) evaluate(fitRow);  // the blank record gives the widths
    else fitRow = rows_.cells(rows_.current());
    columns_.fit(fitRow);
    // The first handler call comes before any key, and its result may end the browse at once.
    return !betweenKeys(Move::Moved);
  }

  // The cursor shape as it was at the start.
  void close() { rt_.con.setCursorShape(shape_); }

  void draw(Runtime& rt) override {
    paint();
    // Shape 0 hides the cursor while the browse waits for a key.
    rt.con.setCursorShape(0);
  }

  bool key(Runtime&, int k) override {
    select();
    // Column keys keep Moved, so the call after them has mode Idle, or NoRecord.
    Move m = Move::Moved;
    switch (k) {
      case keys::Up: m = rows_.up(); break;
      case keys::Down: m = rows_.down(); break;
      case keys::PgUp: m = rows_.pageUp(); break;
      case keys::PgDn: m = rows_.pageDown(); break;
      case keys::CtrlPgUp: m = rows_.first(); break;
      case keys::CtrlPgDn: m = rows_.last(); break;
      case keys::Left:
      case keys::Right:
      case keys::Home:
      case keys::End:
      case keys::CtrlLeft:
      case keys::CtrlRight:
      case keys::CtrlHome:
      case keys::CtrlEnd: moveColumn(k); break;
      default:
        // The handler ended the browse, so no call between keys follows.
        if (otherKey(k)) return true;
        break;
    }
    return betweenKeys(m);
  }

 private:
  table::WorkArea& area() { return rt_.db.areaAt(area_); }
  void select() { rt_.db.select(area_); }

  void evaluate(std::vector<std::string>& cells) {
    select();
    columns_.evaluate(cells);
  }

  // --- the key handler ------------------------------------------------------

  // The call between two keys; true when the browse has ended.
  bool betweenKeys(Move m) {
    paint();
    if (spec_.handler.empty()) return false;
    int mode = browse_mode::Idle;
    if (rows_.empty()) mode = browse_mode::NoRecord;
    else if (m == Move::AtTop) mode = browse_mode::AtTop;
    else if (m == Move::AtBottom) mode = browse_mode::AtBottom;
    return afterHandler(callHandler(mode));
  }

  // A key the browse does not handle; true when the browse has ended.
  bool otherKey(int k) {
    if (spec_.handler.empty()) return k == keys::Esc || k == keys::Enter;
    paint();
    return afterHandler(callHandler(browse_mode::Key));
  }

  int callHandler(int mode) {
    // The handler runs with the starting cursor shape, not the hidden one set by draw().
    rt_.con.setCursorShape(shape_);
    const Value r =
        rt_.call(spec_.handler, {Value(mode), Value(static_cast<int>(column_) + 1)});
    // The handler may have selected another area.
    select();
    // Non-numbers, and numbers other than End and Reread, count as going on.
    if (!r.isNumber()) return browse_result::GoOn;
    if (r.n() == browse_result::End) return browse_result::End;
    if (r.n() == browse_result::Reread) return browse_result::Reread;
    return browse_result::GoOn;
  }

  // Applies the handler's result; true when the browse has ended.
  bool afterHandler(int result) {
    table::WorkArea& a = area();
    // A handler that closed the area's table ends the browse.
    if (result == browse_result::End || !a.used()) return true;
    if (a.eof()) a.skip(-1);
    // Reread refills around the handler's record on the same screen row; refreshCurrent() reads
    // one row, or fills when the record changed.
    if (result == browse_result::Reread) rows_.fill(rows_.current());
    else rows_.refreshCurrent();
    return false;
  }

  // --- columns ---------------------------------------------------------------

  std::vector<BrowseColumns::Placed> placed(size_t first) const {
    return columns_.place(first, width_, separatorWidth_);
  }

  void moveColumn(int k) {
    const size_t n = columns_.count();
    if (n == 0) return;
    const size_t oldFirst = firstColumn_, oldColumn = column_;
    const size_t lastShown = placed(firstColumn_).back().column;
    switch (k) {
      case keys::Left:
        if (column_ > 0) --column_;
        break;
      case keys::Right:
        if (column_ + 1 < n) ++column_;
        break;
      case keys::Home: column_ = firstColumn_; break;
      case keys::End: column_ = lastShown; break;
      case keys::CtrlLeft:
        if (firstColumn_ > 0) --firstColumn_;
        // After panning left, fewer columns may fit, so the current column is pulled onto the
        // window.
        column_ = std::min(column_, placed(firstColumn_).back().column);
        break;
      case keys::CtrlRight:
        // Pans right only when a column lies beyond the window.
        if (lastShown + 1 < n) ++firstColumn_;
        column_ = std::max(column_, firstColumn_);
        break;
      case keys::CtrlHome: column_ = 0; break;
      case keys::CtrlEnd: column_ = n - 1; break;
      default: break;
    }
    // The current column on the window: as the first column shown when it
    // lies left of it, as the last when it lies right of it.
    firstColumn_ = std::min(firstColumn_, column_);
    while (placed(firstColumn_).back().column < column_) ++firstColumn_;
    // Example: a 12-wide window, columns 4, 5 and 10 wide and a 3-wide separator. Right onto the
    // third column finds neither placed(0) nor placed(1) reaching it (5+3+10 > 12), so the window
    // starts at the third. A new first column redraws the headings and every row; a column move
    // alone repaints only the current row.
    if (firstColumn_ != oldFirst) {
      headingsChanged_ = true;
      rows_.touchAll();
    } else if (column_ != oldColumn && !rows_.empty()) {
      rows_.touch(rows_.current());
    }
  }

  // --- drawing ---------------------------------------------------------------

  void paint() {
    const std::vector<BrowseColumns::Placed> shown = placed(firstColumn_);
    if (headingsChanged_) {
      paintHeadings(shown);
      headingsChanged_ = false;
    }
    // Rows beyond those shown are painted blank, clearing records left from an earlier page.
    for (int r = 0; r < rows_.count(); ++r)
      if (rows_.changed(r)) paintRow(r, shown);
    rows_.painted();
    if (!rows_.empty()) {
      for (const auto& p : shown)
        if (p.column == column_) rt_.con.setPos(firstRow_ + rows_.current(), spec_.left + p.x);
    }
  }

  void paintHeadings(const std::vector<BrowseColumns::Placed>& shown) {
    for (int l = 0; l < columns_.headingLines(); ++l) {
      std::string line(static_cast<size_t>(width_), ' ');
      for (const auto& p : shown) put(line, p.x, columns_.headingLine(p.column, l), p.width);
      rt_.con.sayAttr(spec_.top + l, spec_.left, line, colour_.standard());
    }
    const std::string& sep = spec_.headingSeparator;
    // Each column's part of the separator row repeats the heading separator's first character, or
    // a blank when it is empty.
    const char fill = sep.empty() ? ' ' : sep[0];
    // Where two columns meet: the heading separator, filled out to the
    // column separator's width.
    std::string join = sep.substr(0, static_cast<size_t>(separatorWidth_));
    // Cut or padded to the gap's width. For example, a one-character heading separator with a
    // three-wide column separator is repeated three times.
    join.resize(static_cast<size_t>(separatorWidth_), fill);
    std::string line(static_cast<size_t>(width_), ' ');
    for (size_t i = 0; i < shown.size(); ++i) {
      const auto& p = shown[i];
      put(line, p.x, std::string(static_cast<size_t>(p.width), fill), p.width);
      if (i > 0) put(line, p.x - separatorWidth_, join, separatorWidth_);
    }
    rt_.con.sayAttr(spec_.top + columns_.headingLines(), spec_.left, line, colour_.standard());
  }

  void paintRow(int r, const std::vector<BrowseColumns::Placed>& shown) {
    // Starting from blanks, a row with no record paints as an empty line.
    std::string line(static_cast<size_t>(width_), ' ');
    const bool has = r < rows_.shown();
    if (has) {
      const std::vector<std::string>& cells = rows_.cells(r);
      for (size_t i = 0; i < shown.size(); ++i) {
        const auto& p = shown[i];
        put(line, p.x, columns_.cell(p.column, cells[p.column]), p.width);
        if (i > 0) put(line, p.x - separatorWidth_, spec_.columnSeparator, separatorWidth_);
      }
    }
    const int row = firstRow_ + r;
    rt_.con.sayAttr(row, spec_.left, line, colour_.standard());
    // Only the current column's cell on the current row is painted again in the enhanced colour.
    if (!has || r != rows_.current()) return;
    for (const auto& p : shown)
      if (p.column == column_)
        rt_.con.sayAttr(row, spec_.left + p.x, line.substr(static_cast<size_t>(p.x), static_cast<size_t>(p.width)),
                        colour_.enhanced());
  }

  Runtime& rt_;
  const Browse& spec_;
  // Captured at the start, so drawing keeps these colours even when the handler changes the
  // console's.
  const Colour colour_;
  const int shape_;
  // The work area by number; area() looks it up again on each use.
  const int area_;
  const int width_;
  const int separatorWidth_;
  BrowseColumns columns_;
  const int firstRow_;  // the screen row of the first record's row
  BrowseRows rows_;
  size_t column_ = 0;       // the current column
  size_t firstColumn_ = 0;  // the leftmost column shown
  bool headingsChanged_ = true;
};

}  // namespace

void browse(Runtime& rt, const Browse& b) {
  Browser w(rt, b);
  // When the first handler call ended the browse, no key is read.
  if (w.open()) runModal(rt, w);
  // Restores the starting cursor shape however the browse ended.
  w.close();
}

}  // namespace pos::ui
