/*
 * Checks the calendar, day and month arithmetic, and text conversion against fixed dates,
 * including the range ends and the empty date. Every test is table-driven, and the D helper builds
 * the expected dates, so an invalid triple in a table is itself the empty date.
 */
#include "platform/core/date.h"

#include <gtest/gtest.h>

namespace pos {
namespace {

Date D(int y, int m, int d) { return dateFromYmd(y, m, d); }

TEST(Calendar, LeapYearsMonthLengthsAndValidDays) {
  EXPECT_TRUE(isLeapYear(2024));
  EXPECT_TRUE(isLeapYear(2000));
  EXPECT_FALSE(isLeapYear(1900));
  EXPECT_FALSE(isLeapYear(2023));
  struct {
    int y, m, days;
  } months[] = {{2024, 2, 29}, {2023, 2, 28}, {1900, 2, 28}, {2000, 2, 29}, {2024, 1, 31},
                {2024, 4, 30}, {2024, 12, 31}, {2024, 0, 0},  {2024, 13, 0}};
  for (const auto& c : months) EXPECT_EQ(daysInMonth(c.y, c.m), c.days) << c.y << "-" << c.m;

  EXPECT_FALSE(D(2024, 2, 29).empty());
  // 2023 is not a leap year, so 29 February has no date.
  EXPECT_TRUE(D(2023, 2, 29).empty());
  EXPECT_TRUE(D(2024, 4, 31).empty());
  // Year 0 and year 10000 lie just outside the range; 1 January 1 and 31 December 9999 are its two
  // ends.
  EXPECT_TRUE(D(0, 1, 1).empty());
  EXPECT_TRUE(D(10000, 1, 1).empty());
  EXPECT_FALSE(D(1, 1, 1).empty());
  EXPECT_FALSE(D(9999, 12, 31).empty());
}

TEST(Calendar, PartsAndWeekdays) {
  struct {
    Date d;
    int y, m, day, weekday;
  } cases[] = {
      {D(2025, 1, 5), 2025, 1, 5, 1},     // a Sunday
      {D(2024, 2, 29), 2024, 2, 29, 5},   // a Thursday
      {D(2000, 1, 1), 2000, 1, 1, 7},     // a Saturday
      {D(1999, 12, 31), 1999, 12, 31, 6},
      {Date{}, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(yearOf(c.d), c.y) << dtos(c.d);
    EXPECT_EQ(monthOf(c.d), c.m) << dtos(c.d);
    EXPECT_EQ(dayOf(c.d), c.day) << dtos(c.d);
    EXPECT_EQ(weekday(c.d), c.weekday) << dtos(c.d);
  }
}

TEST(Calendar, AddingDaysAndMonths) {
  struct {
    Date from;
    long long days;
    Date to;
  } dayCases[] = {
      {D(2024, 2, 28), 1, D(2024, 2, 29)},  {D(2024, 2, 28), 2, D(2024, 3, 1)},
      {D(2023, 2, 28), 1, D(2023, 3, 1)},   {D(2024, 12, 31), 1, D(2025, 1, 1)},
      {D(2024, 3, 1), -1, D(2024, 2, 29)},  {D(2024, 1, 1), -5, D(2023, 12, 27)},
      {D(9999, 12, 31), 1, Date{}},         {D(1, 1, 1), -1, Date{}},
      {Date{}, 5, Date{}},                  {D(2024, 1, 1), 1LL << 60, Date{}},
  };
  // The last rows step past either range end, start from the empty date, or use 1LL << 60, which
  // addDays refuses before adding; each of them must give the empty date and not a wrapped date.
  for (const auto& c : dayCases) EXPECT_EQ(addDays(c.from, c.days), c.to) << dtos(c.from) << " + " << c.days;

  struct {
    Date from;
    long long months;
    Date to;
  } monthCases[] = {
      {D(2024, 1, 31), 1, D(2024, 2, 29)},   {D(2023, 1, 31), 1, D(2023, 2, 28)},
      {D(2024, 3, 31), 1, D(2024, 4, 30)},   {D(2024, 3, 31), -1, D(2024, 2, 29)},
      {D(2024, 1, 15), 1, D(2024, 2, 15)},   {D(2024, 11, 30), 2, D(2025, 1, 30)},
      {D(2024, 1, 10), -1, D(2023, 12, 10)}, {D(2024, 2, 29), 12, D(2025, 2, 28)},
      {D(2024, 2, 29), 48, D(2028, 2, 29)},  {D(2024, 5, 5), 0, D(2024, 5, 5)},
      {D(9999, 12, 1), 1, Date{}},           {D(1, 1, 1), -1, Date{}},
      {Date{}, 1, Date{}},                   {D(2024, 1, 1), 1LL << 60, Date{}},
  };
  // The rows cover clamping to a shorter month (31 January to 29 or 28 February, 29 February plus
  // 12 months to 28 February 2025) and crossing a year both ways. They also cover the ends: 1
  // December 9999 plus one month would fall in year 10000, so the result is empty.
  for (const auto& c : monthCases)
    EXPECT_EQ(addMonths(c.from, c.months), c.to) << dtos(c.from) << " + " << c.months << " months";
}

TEST(DateText, BothWaysInAFormat) {
  struct {
    Date d;
    const char* format;
    const char* text;
  } cases[] = {
      {D(2024, 2, 28), "mm/dd/yy", "02/28/24"},
      {D(2024, 2, 28), "dd/mm/yyyy", "28/02/2024"},
      {D(1999, 12, 31), "dd.mm.yyyy", "31.12.1999"},
      {D(2005, 7, 4), "yyyy-mm-dd", "2005-07-04"},
      {D(2005, 7, 4), "DD/MM/YY", "04/07/05"},
      {Date{}, "mm/dd/yy", "  /  /  "},
      {Date{}, "dd/mm/yyyy", "  /  /    "},
  };
  for (const auto& c : cases) {
    // The empty date prints the format's separators, with a blank for every digit.
    EXPECT_EQ(dtoc(c.d, c.format), c.text) << c.format;
    // Back again, with a four-digit year; two-digit years are the epoch's.
    if (std::string_view(c.format).find("yyyy") != std::string_view::npos) {
      EXPECT_EQ(ctod(c.text, c.format), c.d) << c.text;
    }
  }
  EXPECT_EQ(dtoc(D(2024, 2, 28)), "02/28/24");
  EXPECT_EQ(dtos(D(2024, 2, 28)), "20240228");
  EXPECT_EQ(dtos(Date{}), "        ");
  EXPECT_EQ(stod("20240229"), D(2024, 2, 29));
  // 29 February 2023 fails in dateFromYmd, seven characters fail the length check, and "2024-2-1"
  // has eight characters but non-digits among them.
  EXPECT_EQ(stod("20230229"), Date{});
  EXPECT_EQ(stod("2024022"), Date{});
  EXPECT_EQ(stod("2024-2-1"), Date{});
}

TEST(DateText, ReadingTextAndTheEpoch) {
  struct {
    const char* text;
    const char* format;
    int epoch;
    Date d;
  } cases[] = {
      {"02/28/24", "mm/dd/yy", 1900, D(1924, 2, 28)},
      {"02/28/24", "mm/dd/yy", 1950, D(2024, 2, 28)},
      {"12/31/49", "mm/dd/yy", 1950, D(2049, 12, 31)},
      {"01/01/50", "mm/dd/yy", 1950, D(1950, 1, 1)},
      {"01/01/99", "mm/dd/yy", 2000, D(2099, 1, 1)},
      {"01/01/00", "mm/dd/yy", 1900, D(1900, 1, 1)},
      {"28/02/24", "dd/mm/yyyy", 1980, D(2024, 2, 28)},
      {"28/02/0024", "dd/mm/yyyy", 1900, D(1924, 2, 28)},  // a year below 100
      {"1/2/1999", "mm/dd/yy", 1900, D(1999, 1, 2)},       // four digits kept
      {" 5-7-2024 ", "dd/mm/yyyy", 1900, D(2024, 7, 5)},
      {"29/02/2023", "dd/mm/yyyy", 1900, Date{}},          // no such day
      {"02/30/24", "mm/dd/yy", 1900, Date{}},
      {"", "mm/dd/yy", 1900, Date{}},
      {"  /  /  ", "mm/dd/yy", 1900, Date{}},
      {"12/31", "mm/dd/yy", 1900, Date{}},
      {"12/31/99", "mm/dd", 1900, Date{}},  // a format without a year
  };
  // The rows show the epoch at work (24 under 1900 and 1950, 49 and 50 around 1950, 99 under
  // 2000), a four-digit year kept as written, and separators unlike those of the format. They also
  // show each way to fail: no such day, no digits, too few numbers, and a format without a year.
  for (const auto& c : cases)
    EXPECT_EQ(ctod(c.text, c.format, c.epoch), c.d) << c.text << " in " << c.format << ", epoch " << c.epoch;
}

}  // namespace
}  // namespace pos
