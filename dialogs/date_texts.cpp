/*
 * Implements the routines declared in date_texts.h. HARI stores the names from the two fixed
 * tables and writes today's date line. SEEKHARI and D2CHAR turn a date into text. JAM subtracts
 * two clock texts part by part, borrowing as it goes. The tables are reached only through dayName
 * and monthName, which guard the index. textPiece is the one substring rule, used both by D2CHAR
 * and by the clock parsing. Every variable is stored with rt.vars.assign, in the order it is set.
 */
#include "dialogs/date_texts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "platform/expr/expr.h"

namespace pos::dialogs {

namespace {

constexpr std::array<std::string_view, 7> kDays = {"Minggu", "Senin", "Selasa", "Rabu",
                                                   "Kamis",  "Jumat", "Sabtu"};
constexpr std::array<std::string_view, 12> kMonths = {
    "Januari", "Februari", "Maret",     "April",   "Mei",      "Juni",
    "Juli",    "Agustus",  "September", "Oktober", "Nopember", "Desember"};

// The names of weekday 1 (Sunday) to 7 and of month 1 to 12; "" for any
// other number (the empty date has no weekday).
std::string_view dayName(int weekday) {
  // Weekday 1 is index 0, so Sunday is "Minggu". Any out-of-range weekday, such as the empty
  // date's, gets an empty view, which seekhari turns into one blank.
  return weekday >= 1 && weekday <= 7 ? kDays[static_cast<size_t>(weekday - 1)] : std::string_view();
}
std::string_view monthName(int month) {
  return month >= 1 && month <= 12 ? kMonths[static_cast<size_t>(month - 1)] : std::string_view();
}

// i is the zero-based table index, so index 0 names "HARI1" and index 11 names "BULAN12".
std::string numbered(std::string_view stem, size_t i) { return std::string(stem) + std::to_string(i + 1); }

// A number as text without blanks, with its decimals and its sign.
std::string plain(const Number& n) {
  // trimLeft only drops the leading blanks of the number text, so a sign and decimals survive:
  // hours of -1 give "-1".
  return std::string(trimLeft(expr::str(Value(n))));
}

// A part of a clock text as a whole number.
double clockPart(std::string_view clock, size_t from) {
  // The piece is two characters from position 1, 4 or 7. "8:" reads as 8 and "xx" as 0, and a
  // piece past the end is empty and reads as 0.
  return std::trunc(expr::val(textPiece(clock, from, 2)).value);
}

// A part of the result: a single character gets a "0" in front.
std::string twoPlaces(const Number& n) {
  // Only a one-character text is padded. 5 becomes "05", but "-1" is already two characters and
  // stays as it is, which is how "-1:30:00" comes out. Hours of three or more digits keep their
  // length.
  std::string s = plain(n);
  return s.size() == 1 ? "0" + s : s;
}

// True for an empty text as well as one made only of these blank characters.
bool blank(std::string_view s) { return s.find_first_not_of(" \t\r\n") == std::string_view::npos; }

}  // namespace

std::string textPiece(std::string_view text, size_t from, size_t count) {
  // from 0, or from past the end, gives an empty piece. substr clamps count, so a piece near the
  // end comes out short.
  if (from < 1 || from > text.size()) return {};
  return std::string(text.substr(from - 1, count));
}

void body::hari(Runtime& rt) {
  for (size_t i = 0; i < kDays.size(); ++i) rt.vars.assign(numbered("HARI", i), Value(kDays[i]));
  for (size_t i = 0; i < kMonths.size(); ++i) rt.vars.assign(numbered("BULAN", i), Value(kMonths[i]));
  const Date today = rt.today();
  // Width 2 pads a one-digit day to " 5", which keeps the month name at a fixed column.
  const std::string day = expr::str(Value(dayOf(today)), 2);
  const std::string_view month = monthName(monthOf(today));
  const std::string year = std::to_string(yearOf(today));
  rt.vars.assign("HAR", Value(dayName(weekday(today))));
  rt.vars.assign("TGL", Value(day));
  rt.vars.assign("BUL", Value(month));
  rt.vars.assign("THN", Value(year));
  // Only these two texts are written and nothing between them is cleared, so a shorter day name
  // leaves part of an earlier longer one standing.
  rt.con.say(24, 1, std::string(dayName(weekday(today))) + ",");
  rt.con.say(24, 10, day + " " + std::string(month) + " " + year);
}

std::string body::seekhari(Runtime&, Date d) {
  const std::string_view name = dayName(weekday(d));
  return name.empty() ? " " : std::string(name);
}

std::string body::d2char(Runtime& rt, Arguments& a) {
  const Date d = a.date(0);
  // The long form applies when the second argument is left out, as well as when it is true.
  const bool longForm = a.count() < 2 || a.logical(1);
  const std::string text = dtoc(d, rt.settings.dateFormat);
  std::string out = longForm ? textPiece(text, 1, 2) : std::string();
  // Under "dd/mm/yyyy", 14/12/2026 gives "14" + "12" + "26": characters 9-10 are the last two year
  // digits. Under "mm/dd/yy" they lie past the eight characters and add nothing.
  return out + textPiece(text, 4, 2) + textPiece(text, 9, 2);
}

std::string body::jam(Runtime& rt, std::string_view start, std::string_view end, Number days) {
  // A blank end zeroes both clocks, so the result is just days * 24 hours.
  if (blank(end)) start = end = "00:00:00";
  const double startH = clockPart(start, 1), startM = clockPart(start, 4), startS = clockPart(start, 7);
  const double endH = clockPart(end, 1), endM = clockPart(end, 4), endS = clockPart(end, 7);
  // Traced case: 23:59:59 to 00:00:01 with days 1. Seconds 1-59 = -58 become 2 with a borrow.
  // Minutes 0-59-1 = -60 become 0 with a borrow. Hours 0-23-1 = -24, and 24-24 = 0, giving
  // "00:00:02".
  double seconds = endS - startS, borrow = 0;
  if (seconds < 0) {
    seconds += 60;
    borrow = 1;
  }
  double minutes = endM - startM - borrow;
  borrow = 0;
  if (minutes < 0) {
    minutes += 60;
    borrow = 1;
  }
  Number hours{endH - startH - borrow, 0};
  // Days of zero or below are ignored. With days > 0 the hours take days' decimals, so a
  // fractional day count shows in the hour text.
  if (days.value > 0) hours = Number{days.value * 24 + hours.value, days.decimals};
  const std::string j = twoPlaces(hours), m = twoPlaces({minutes, 0}), s = twoPlaces({seconds, 0});
  const std::string result = j + ":" + m + ":" + s;
  // Assigned in this order after the result is built. TOTJ holds the hour number including any
  // days.
  const std::pair<const char*, Value> assigned[] = {
      {"AWLJ", Value(startH, 0)}, {"AWLM", Value(startM, 0)}, {"AWLD", Value(startS, 0)},
      {"AKHJ", Value(endH, 0)},   {"AKHM", Value(endM, 0)},   {"AKHD", Value(endS, 0)},
      {"TOTJ", Value(hours)},     {"TOTM", Value(minutes, 0)}, {"TOTD", Value(seconds, 0)},
      {"J", Value(j)},            {"M", Value(m)},            {"D", Value(s)},
      {"TJAM", Value(result)},
  };
  for (const auto& [name, v] : assigned) rt.vars.assign(name, v);
  return result;
}

}  // namespace pos::dialogs
