// The table browser: the records of the current work area in a window, one
// record per row and one column per column text, moved through with the
// cursor keys; every other key goes to a key handler, a routine called by
// name, which decides whether the browse goes on.
//
// Contract of browse():
//  - Layout: the window's first rows hold the column headings (as many rows
//    as the heading with the most lines has), the next row the heading
//    separator, every further row one record. Columns stand side by side
//    from the window's left column with the column separator between
//    them, as many as fit (platform/ui/browse_columns.h says how wide each
//    one is); under each column the separator row repeats the heading
//    separator's first character, and where two columns meet it shows the
//    heading separator itself, so that with the defaults 0xCD 0xD1 0xCD and
//    0x20 0xB3 0x20 the vertical line of the column separator stands under
//    the 0xD1. Everything is drawn in the colour in force when the browse
//    starts: the current record's cell of the current column in its
//    enhanced colour, the rest in its standard colour; the cursor is hidden
//    while the browse waits for a key.
//  - It starts on the work area's current record, on the first column; an
//    area at its end starts on its last record (none when no record passes
//    the filter). Records come in the area's order: its controlling order,
//    else record order; records the filter rejects never show.
//  - Column texts are evaluated with that work area current, for a row when
//    it comes into the window and for the current row when the handler
//    asks (platform/ui/browse_rows.h): a move within the window reads no
//    row, one row past its edge reads the one row that comes in, a page or
//    the first or last record reads the window's rows.
//  - Keys it handles itself: Up and Down one record; PgUp and PgDn a page
//    (as many records as the window has rows); Ctrl+PgUp the first record,
//    Ctrl+PgDn the last; Left and Right one column; Home the leftmost column
//    shown, End the rightmost; Ctrl+Left and Ctrl+Right show one more
//    column on that side when there is one beyond the window (the current
//    column stays, or moves onto the window); Ctrl+Home the first column,
//    Ctrl+End the last. A key bound to a hot key runs its binding while the
//    browse waits (platform/ui/modal.h) and does not reach the handler.
//  - The key handler is called by name with two numbers, the mode and the
//    current column's number (from 1): mode 4 for any other key (the
//    console's last key is that key), and once between two keys (and
//    before the first) with mode 3 when no record shows, 1 when the key
//    just handled found no record above the current one, 2 when it found
//    none below, else 0. The window is drawn before every call, so a
//    handler that opens a window over it and closes it again puts it back.
//    The handler is called with the cursor shape the browse started with.
//  - Its result: 0 ends the browse; 2 reads every row again around the
//    record the handler left current; any other result (1) reads the
//    current row again and goes on. When the browse goes on and the
//    handler left the work area at its end, the browse first steps back
//    one record (onto the last record, when one passes the filter). The
//    browse's work area is made current again after each call; a handler
//    that closes its table ends the browse.
//  - Without a handler, Esc and Enter end the browse and other keys do
//    nothing.
//  - At the end the cursor shape is set back to what it was at the start;
//    the work area stands on the current record and stays current.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/runtime.h"
#include "platform/ui/browse_columns.h"

namespace pos::ui {

inline constexpr std::string_view kHeadingSeparator = "\xCD\xD1\xCD";
inline constexpr std::string_view kColumnSeparator = " \xB3 ";

// The modes the key handler is called with.
namespace browse_mode {
inline constexpr int Idle = 0;
inline constexpr int AtTop = 1;
inline constexpr int AtBottom = 2;
inline constexpr int NoRecord = 3;
inline constexpr int Key = 4;
}  // namespace browse_mode

// What the key handler returns.
namespace browse_result {
inline constexpr int End = 0;
inline constexpr int GoOn = 1;
inline constexpr int Reread = 2;
}  // namespace browse_result

struct Browse {
  int top = 0, left = 0, bottom = 24, right = 79;
  std::vector<BrowseColumn> columns;
  std::string handler;  // a routine's name; "" for none
  std::string headingSeparator{kHeadingSeparator};
  std::string columnSeparator{kColumnSeparator};
};

// Runs the browse in the current work area until it ends.
void browse(Runtime& rt, const Browse& b);

}  // namespace pos::ui
