// The category job frame that both programs run in: start, opening of the
// tables with retries, the key wait, the passes, the flush, the final text,
// the last key wait and the end. Each step is a function so that the two
// jobs can put their own table, passes and final text in the places the
// frame leaves open.
#pragma once

#include <string_view>

#include "platform/runtime/runtime.h"

namespace pos::jobs {

// The text shown when the item master or the group table stays in use.
inline constexpr std::string_view kMasterInUse = "Master barang in used, please retry later...";

// The start: shared opens from now on, a cleared screen, GETLIST and NO_LYR
// created for the main routine, no table open.
void start(Runtime& rt);

// Opens `table` shared in work area `area` with NET_USE and
// makes `order` its only order. On failure takes the failure path with
// `failText` and returns false.
bool openWithOrder(Runtime& rt, int area, std::string_view table, std::string_view order,
                   std::string_view failText);

// The failure path: close all tables, show the text in the message box.
void failurePath(Runtime& rt, std::string_view text);

// The first key wait: the wait behind "Press any key to continue...".
void keyWait(Runtime& rt);

// Selects work area 1 and goes to its first item (the start of every pass;
// before the first pass both jobs do it twice in a row).
void toFirstItem(Runtime& rt);

// The end of a job: flush all tables, the final text at row 10, column 10,
// the last key wait with console output off.
void finish(Runtime& rt, std::string_view finalText);

// A field of the current work area's table by name; a missing one is the
// error "Variable does not exist" (Retry looks again). -1 after Default.
int fieldOf(Runtime& rt, std::string_view name);
// The same for the table of work area `area`; the current work area stays.
int fieldOf(Runtime& rt, int area, std::string_view name);

// Writes `code` into field `field` of the current record of work area
// `area` under its record lock: selects the area (it stays selected),
// REC_LOCK(0), then the write. A field of -1 (a missing field answered with
// Default) writes nothing.
void lockedWrite(Runtime& rt, int area, int field, std::string_view code);

}  // namespace pos::jobs
