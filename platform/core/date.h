// Dates: the calendar, day and month arithmetic, and dates as text.
//
// Contract:
//  - A Date is a day number (days since 4713 BC, the astronomers' Julian
//    Day Number) of the Gregorian calendar, between 1 January 1 and
//    31 December 9999; 0 is the empty date. No function here makes a date
//    outside that range: a result that would fall outside is the empty date.
//  - The empty date is earlier than every other date, has no weekday
//    (weekday 0), day, month and year 0, and stays empty under arithmetic.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pos {

struct Date {
  int32_t jdn = 0;  // 0: the empty date
  bool empty() const { return jdn == 0; }
  friend bool operator==(const Date&, const Date&) = default;
};

// The date format that applies when none is set: month, day, two-digit year.
inline constexpr std::string_view kDefaultDateFormat = "mm/dd/yy";
// The year a two-digit year counts from when no other is set.
inline constexpr int kDefaultEpoch = 1900;

// --- the calendar ----------------------------------------------------------

bool isLeapYear(int year);
// Days of a month (28 to 31); 0 when the month is not 1 to 12.
int daysInMonth(int year, int month);

// The date of a year, month and day; the empty date when there is no such
// day (30 February, month 13, year 0).
Date dateFromYmd(int y, int m, int d);
// Year, month and day of a date; all 0 for the empty date.
void ymdFromDate(Date d, int& y, int& m, int& dd);
int dayOf(Date d);    // day of the month, 1 to 31
int monthOf(Date d);  // 1 to 12
int yearOf(Date d);
// Day of the week, 1 Sunday to 7 Saturday; 0 for the empty date.
int weekday(Date d);

// --- arithmetic --------------------------------------------------------------

// The date `days` days later (earlier when negative).
Date addDays(Date d, long long days);
// The date `months` months later (earlier when negative), on the same day
// of the month or, when the target month is shorter, on its last day
// (31 January plus one month is 28 or 29 February).
Date addMonths(Date d, long long months);

// --- as text -------------------------------------------------------------------

// "YYYYMMDD" (the form tables store); 8 blanks for the empty date.
std::string dtos(Date d);
// From "YYYYMMDD"; the empty date when the text holds no valid date.
Date stod(std::string_view yyyymmdd);

// A date as text in a date format: runs of d, m and y (either case) take the
// day, month and year (a run of four or more y's the whole year, shorter
// runs its last digits); every other character is copied. The empty date
// gives the format's layout with blanks in place of the digits.
std::string dtoc(Date d, std::string_view format = kDefaultDateFormat);

// Text to date in a date format: the first three runs of digits in the text,
// taken as day, month and year in the order in which the format names them;
// whatever stands between them is passed over. A year below 100 is a
// two-digit year: it becomes the first year from `epoch` on that ends in
// those two digits (epoch 1900: 24 is 1924; epoch 1950: 49 is 2049 and 50 is
// 1950). The empty date when the text holds no valid date.
Date ctod(std::string_view text, std::string_view format = kDefaultDateFormat,
          int epoch = kDefaultEpoch);

}  // namespace pos
