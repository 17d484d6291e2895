// Code lookups: a code turned into a name, a text or a number read from one
// of the suite's tables, which a host program has open under a fixed alias
// with an index on the code as its controlling order.
//
// Every lookup is the same procedure (lookUp below) run on one row of the
// member table (lookup.cpp): alias, field, width, value when absent, and
// whether the stock table's order list is reduced first.
//
// Contract of a lookup (SEEKARE, SEEKSKU, SEEKSTKT, ...):
//  - One argument, the code (required). It is sought in the controlling
//    order of the table under the member's alias (aliases match without
//    regard to case): byte by byte over the code's own length, trailing
//    blanks counted, a code longer than the key cut to it; soft seek off.
//  - Result when found: a text member the first `width` characters of its
//    field (the whole field when shorter, trailing blanks kept), a number
//    member the field's number. When absent: `absentWidth` blanks, or 0.
//    The field is read only when the code was found, the way names are
//    read (a table without the field gives the variable of that name, and
//    without either "Variable does not exist").
//  - Afterwards the work area current at the call is current again; the
//    looked-up table stands on the record found or at its end (found flag
//    false); its controlling order is unchanged, except that the stock
//    members first close every index file of the stock table's area and
//    open the index file "indistk" again as its only and controlling order,
//    on every call (nothing is cached), and leave it so.
//  - The result and the saved work-area number are kept in variables
//    private to the call (NAMAS and CURR_AREA, SELL, COST1 or STOK, and OLD
//    and XYZ for SEEKVEN), so a caller's variables of those names are
//    hidden during the call and unchanged after it.
//  - No table under the alias: "Alias does not exist" (BASE/1002, the alias
//    as the member spells it) with Quit and Retry; Retry looks again. No
//    record or file lock is taken, nothing is written, the screen is not
//    touched.
#pragma once

#include <functional>
#include <span>
#include <string_view>

#include "platform/core/value.h"
#include "platform/runtime/routine.h"
#include "platform/runtime/runtime.h"

namespace pos::lookups {

// The steps of the lookup procedure that differ between its users.
struct LookupSteps {
  std::string_view alias;      // as the routine spells it
  bool stockOrder = false;     // reduce the order list to the stock index first
  std::string_view resultVar;  // private: the result
  std::string_view areaVar;    // private: the work area current at the call
};

// The lookup procedure: with `resultVar` and `areaVar` private to the
// current routine, keeps the current work area's number in `areaVar`,
// selects the table under `alias` (reducing its order list when asked),
// seeks `code`, sets `resultVar` to read(found) while that table is current,
// selects the work area `areaVar` holds and returns `resultVar`. When the
// alias cannot be selected (a test's handler declined the retry) it seeks
// nothing and returns read(false) from the caller's work area.
Value lookUp(Runtime& rt, const LookupSteps& steps, const Value& code,
             const std::function<Value(bool found)>& read);

// The twenty lookups, one routine for each row of the member table.
std::span<const RoutineDef> lookupRoutines();

}  // namespace pos::lookups
