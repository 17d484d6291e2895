// The day-and-date line, weekday names, dates as short digit texts and the
// elapsed time between two clock texts.
//
//  - HARI() writes today's date (the clock's) on row 24 in the colour in
//    force: the Indonesian day name and "," from column 1, then from column
//    10 the day of the month in two places, a blank, the month name, a
//    blank and the four-digit year. Nothing else on the row is cleared. The
//    cursor stands after the date. Returns no value.
//  - SEEKHARI(date): the day name of the date's weekday; one blank for the
//    empty date, which has none.
//  - D2CHAR(date [, long]): pieces of the date as text in the date format in
//    force, cut by character positions (counted from 1; a piece past the
//    end is short or empty): long (true when left out) gives characters 1-2,
//    4-5 and 9-10, otherwise 4-5 and 9-10. Under "dd/mm/yyyy": day, month
//    and two-digit year, or month and year.
//  - JAM(start, end, days): the time from the clock text start ("hh:mm:ss")
//    to end, days later, as a clock text. An empty end (or one of blanks)
//    counts both as "00:00:00". Seconds and minutes borrow from the next
//    part when negative; hours are days * 24 (when days > 0) plus end's
//    hours minus start's, minus a borrow, and keep their sign ("-1:30:00").
//    Each part is written without blanks, a single character after a "0".
//    A part that is not two digits reads as the value of its two
//    characters (leading blanks and a sign allowed, digits up to the first
//    other character, none gives 0), its fraction cut.
//
// Variables assigned (dynamically: a caller's visible variable of that
// name changes, otherwise it lives until the routine returns): HARI1 to
// HARI7 the day names, BULAN1 to BULAN12 the month names, HAR the day name,
// TGL the day in two places, BUL the month name, THN the year (HARI); AWLJ,
// AWLM, AWLD and AKHJ, AKHM, AKHD the hours, minutes and seconds read from
// start and end, TOTJ, TOTM, TOTD the parts of the result as numbers, J, M
// and D as texts, TJAM the result (JAM).
#pragma once

#include <string>
#include <string_view>

#include "platform/runtime/routine.h"
#include "platform/runtime/runtime.h"

namespace pos::dialogs {

namespace body {
void hari(Runtime& rt);
std::string seekhari(Runtime& rt, Date d);
std::string d2char(Runtime& rt, Arguments& a);
std::string jam(Runtime& rt, std::string_view start, std::string_view end, Number days);
}  // namespace body

// Characters `from` (counted from 1) on, at most `count` of them; short or
// empty past the end of the text.
std::string textPiece(std::string_view text, size_t from, size_t count);

}  // namespace pos::dialogs
