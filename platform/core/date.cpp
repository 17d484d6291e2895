/*
 * Converts between Gregorian dates and day numbers, and between dates and text. dateFromYmd and
 * toJdn go from year, month and day to a day number, and ymdFromDate goes back. The accessors,
 * addMonths and the text functions all go through these two, while weekday and addDays work on the
 * day number directly. An out-of-range result becomes the empty date, either in dateFromYmd or in
 * dateFromDay. dtoc and ctod take their layout from the runs of d, m and y in a format string.
 */
#include "platform/core/date.h"

#include <cstdio>

namespace pos {

namespace {

// Day numbers of 1 January 1 and 31 December 9999.
constexpr long long kMinJdn = 1721426;
constexpr long long kMaxJdn = 5373484;

// The range check comes before the narrowing to int32_t, so an out-of-range sum never wraps into a
// day number that looks valid.
Date dateFromDay(long long jdn) {
  if (jdn < kMinJdn || jdn > kMaxJdn) return Date{};
  return Date{static_cast<int32_t>(jdn)};
}

// Gregorian calendar to Julian Day Number (Fliegel and Van Flandern).
int32_t toJdn(int y, int m, int d) {
  // a is 1 for January and February and 0 otherwise, so years are counted from March and the leap
  // day falls at their end; mm runs from 0 (March) to 11 (February). Example: 1 March 2024 gives a
  // 0, yy 6824 and mm 0.
  int a = (14 - m) / 12;
  int yy = y + 4800 - a;
  int mm = m + 12 * a - 3;
  return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

void ymdFromDate(Date date, int& y, int& m, int& d) {
  if (date.empty()) {
    y = m = d = 0;
    return;
  }
  // This inverts toJdn: b counts centuries, dd the years within one, e the day within a
  // March-based year and mm the month from March. mm / 10 is 1 only for mm 10 and 11 (January and
  // February), which moves them into the next calendar year.
  int32_t a = date.jdn + 32044;
  int32_t b = (4 * a + 3) / 146097;
  int32_t c = a - 146097 * b / 4;
  int32_t dd = (4 * c + 3) / 1461;
  int32_t e = c - 1461 * dd / 4;
  int32_t mm = (5 * e + 2) / 153;
  d = e - (153 * mm + 2) / 5 + 1;
  m = mm + 3 - 12 * (mm / 10);
  y = 100 * b + dd - 4800 + mm / 10;
}

Date dateFromYmd(int y, int m, int d) {
  // An invalid month needs no check of its own: daysInMonth returns 0 for it, so every d of 1 or
  // more fails.
  if (y < 1 || y > 9999 || d < 1 || d > daysInMonth(y, m)) return Date{};
  return Date{toJdn(y, m, d)};
}

int dayOf(Date date) {
  int y, m, d;
  ymdFromDate(date, y, m, d);
  return d;
}

int monthOf(Date date) {
  int y, m, d;
  ymdFromDate(date, y, m, d);
  return m;
}

int yearOf(Date date) {
  int y, m, d;
  ymdFromDate(date, y, m, d);
  return y;
}

int weekday(Date date) {
  // Day number 0 fell on a Monday.
  return date.empty() ? 0 : (date.jdn + 1) % 7 + 1;
}

Date addDays(Date date, long long days) {
  // Any |days| above kMaxJdn would land outside the range anyway, so it is refused here, and the
  // sum cannot overflow; dateFromDay then rejects everything outside 1 January 1 to 31 December
  // 9999.
  if (date.empty() || days > kMaxJdn || days < -kMaxJdn) return Date{};
  return dateFromDay(date.jdn + days);
}

Date addMonths(Date date, long long months) {
  // More than 120000 months (10000 years) always leaves the range, so the limit loses nothing and
  // keeps index far from overflow.
  if (date.empty() || months > 12 * 10000LL || months < -12 * 10000LL) return Date{};
  int y, m, d;
  ymdFromDate(date, y, m, d);
  // Example: 31 January 2024 plus 1 gives index 24289, so ny is 2024 and nm is 2; February 2024
  // has 29 days, so the day is clamped to 29. An index below 12 is year 0, and 120000 or more is
  // year 10000.
  const long long index = y * 12LL + (m - 1) + months;  // months since year 0
  if (index < 12 || index >= 12 * 10000LL) return Date{};
  const int ny = static_cast<int>(index / 12);
  const int nm = static_cast<int>(index % 12) + 1;
  const int last = daysInMonth(ny, nm);
  return dateFromYmd(ny, nm, d < last ? d : last);
}

std::string dtos(Date date) {
  // Blanks keep the width at 8, the same as every non-empty result.
  if (date.empty()) return std::string(8, ' ');
  int y, m, d;
  ymdFromDate(date, y, m, d);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
  return std::string(buf, 8);
}

Date stod(std::string_view s) {
  // Only the first 8 characters are read and anything after them is ignored. Each must be a digit,
  // so a sign, blank or separator gives the empty date; month and day are then checked by
  // dateFromYmd.
  if (s.size() < 8) return Date{};
  int v[3] = {0, 0, 0};
  const int len[3] = {4, 2, 2};
  size_t pos = 0;
  for (int k = 0; k < 3; ++k) {
    for (int i = 0; i < len[k]; ++i, ++pos) {
      if (!isDigit(s[pos])) return Date{};
      v[k] = v[k] * 10 + (s[pos] - '0');
    }
  }
  return dateFromYmd(v[0], v[1], v[2]);
}

std::string dtoc(Date date, std::string_view format) {
  int y = 0, m = 0, d = 0;
  ymdFromDate(date, y, m, d);
  std::string out;
  out.reserve(format.size());
  for (size_t i = 0; i < format.size();) {
    const char lc = lower(format[i]);
    if (lc != 'd' && lc != 'm' && lc != 'y') {
      out += format[i];
      ++i;
      continue;
    }
    size_t run = 0;
    while (i + run < format.size() && lower(format[i + run]) == lc) ++run;
    i += run;
    if (date.empty()) {
      out.append(run, ' ');
      continue;
    }
    const int value = lc == 'd' ? d : lc == 'm' ? m : y;
    char buf[16];
    // The value is zero-padded to the run length (at most 9), and then only the last run digits
    // are kept: the year 2024 under "yy" prints as "2024" and is cut to "24".
    std::snprintf(buf, sizeof buf, "%0*d", run > 9 ? 9 : static_cast<int>(run), value);
    std::string digits(buf);
    if (digits.size() > run) digits = digits.substr(digits.size() - run);  // last digits
    out += digits;
  }
  return out;
}

Date ctod(std::string_view text, std::string_view format, int epoch) {
  // The order of day, month and year in the format.
  char order[3];
  int fields = 0;
  for (const char c : format) {
    const char lc = lower(c);
    if (lc != 'd' && lc != 'm' && lc != 'y') continue;
    bool seen = false;
    // Only the first occurrence of each letter fixes its place: "dd/mm/yyyy" gives the order d, m,
    // y, and repeated letters are skipped.
    for (int k = 0; k < fields; ++k) seen = seen || order[k] == lc;
    if (!seen && fields < 3) order[fields++] = lc;
  }
  // A format that lacks any of day, month or year can read no date.
  if (fields != 3) return Date{};
  long numbers[3] = {0, 0, 0};
  int found = 0;
  for (size_t i = 0; i < text.size() && found < 3;) {
    if (!isDigit(text[i])) {
      ++i;
      continue;
    }
    long v = 0;
    int len = 0;
    while (i < text.size() && isDigit(text[i])) {
      // Digits past the ninth are still consumed but not added, so v stays within long; the cap
      // further on limits it to 99999 before it is narrowed to int.
      if (len < 9) v = v * 10 + (text[i] - '0');
      ++len;
      ++i;
    }
    numbers[found++] = v;
  }
  if (found < 3) return Date{};
  int d = 0, m = 0, y = 0;
  for (int k = 0; k < 3; ++k) {
    const int v = numbers[k] > 99999 ? 99999 : static_cast<int>(numbers[k]);
    if (order[k] == 'd') d = v;
    else if (order[k] == 'm') m = v;
    else y = v;
  }
  // Any year below 100 counts as two-digit, even when written with four digits: "0024" under epoch
  // 1900 becomes 1924.
  if (y < 100) {
    // The double modulo rounds down to the century even for a negative epoch. Example: epoch 1950
    // gives base 1900; 49 becomes 1949, which is below 1950, so it becomes 2049; 50 stays 1950.
    const int base = epoch - ((epoch % 100) + 100) % 100;  // the epoch's century
    y += base;
    if (y < epoch) y += 100;
  }
  return dateFromYmd(y, m, d);
}

}  // namespace pos
