/*
 * Tests HARI, SEEKHARI, D2CHAR and JAM through rt.call on the DialogsTest rig. The rig's clock
 * sets today, screen rows are read back as text, and rt.settings.dateFormat chooses the date text.
 * Variables the routines assign are checked by making public ones first, so the assignments land
 * in them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/dialogs_test_util.h"

namespace pos::dialogs {
namespace {

struct DateTextsTest : DialogsTest {
  Value call(const char* routine, Args args) { return rt.call(routine, std::move(args)); }
};

// The day names by weekday, Sunday first, and the month names.
const std::vector<std::string> kDayNames = {"Minggu", "Senin", "Selasa", "Rabu",
                                            "Kamis",  "Jumat", "Sabtu"};
// These lists are written separately from the code's tables, so a changed name in the code fails
// here.
const std::vector<std::string> kMonthNames = {"Januari", "Februari", "Maret",     "April",
                                              "Mei",     "Juni",     "Juli",      "Agustus",
                                              "September", "Oktober", "Nopember", "Desember"};

// A stem and a number from 1: "HARI1".
std::string numbered(std::string stem, size_t i) { return stem += std::to_string(i + 1); }

TEST_F(DateTextsTest, HariWritesTheDayAndDateLineOnTheLastRow) {
  struct Case {
    WallTime today;
    std::string day;   // from column 1, followed by ","
    std::string date;  // from column 10
  };
  // Every month, and every weekday at least once.
  const std::vector<Case> cases = {
      {{2025, 1, 5, 10, 0, 0}, "Minggu", " 5 Januari 2025"},
      {{2025, 2, 10, 10, 0, 0}, "Senin", "10 Februari 2025"},
      {{2025, 3, 4, 10, 0, 0}, "Selasa", " 4 Maret 2025"},
      {{2025, 4, 16, 10, 0, 0}, "Rabu", "16 April 2025"},
      {{2025, 5, 1, 10, 0, 0}, "Kamis", " 1 Mei 2025"},
      {{2025, 6, 13, 10, 0, 0}, "Jumat", "13 Juni 2025"},
      {{2025, 7, 5, 10, 0, 0}, "Sabtu", " 5 Juli 2025"},
      {{2025, 8, 10, 10, 0, 0}, "Minggu", "10 Agustus 2025"},
      {{2025, 9, 1, 10, 0, 0}, "Senin", " 1 September 2025"},
      {{2025, 10, 14, 10, 0, 0}, "Selasa", "14 Oktober 2025"},
      {{2025, 11, 5, 10, 0, 0}, "Rabu", " 5 Nopember 2025"},
      {{2025, 12, 11, 10, 0, 0}, "Kamis", "11 Desember 2025"},
      {{2026, 11, 27, 10, 0, 0}, "Jumat", "27 Nopember 2026"},
      {{2024, 2, 29, 10, 0, 0}, "Kamis", "29 Februari 2024"},
  };
  for (const Case& c : cases) {
    // Row 24 is filled with dots so that every cell HARI leaves untouched still reads as ".".
    for (int col = 0; col < 80; ++col) rt.con.say(24, col, ".");
    rig.clock.setWallTime(c.today);
    EXPECT_EQ(call("HARI", {}), Value());
    const std::string row = rig.row(24);
    // Column 0 stays a dot, then comes the name and its comma, then dots up to column 9. "Minggu"
    // gives "." + "Minggu" + "," + "..".
    EXPECT_EQ(row.substr(0, 10), "." + c.day + "," + std::string(8 - c.day.size(), '.')) << c.date;
    // This covers the dot at column 9, the date from column 10 and the untouched dot just after
    // it.
    EXPECT_EQ(row.substr(9, c.date.size() + 2), "." + c.date + ".");
    EXPECT_EQ(rt.con.row(), 24);
    // The cursor stands right after the date, at column 10 plus its length.
    EXPECT_EQ(rt.con.col(), 10 + static_cast<int>(c.date.size()));
  }
  // Nothing else on the row is cleared: a shorter day name leaves the end of
  // a longer one standing.
  rig.clock.setWallTime({2026, 12, 15, 10, 0, 0});
  call("HARI", {});
  rig.clock.setWallTime({2026, 12, 16, 10, 0, 0});
  call("HARI", {});
  // "Selasa," from the first call filled columns 1-7. "Rabu," covers only 1-5, so "a," from the
  // earlier name remains at columns 6-7.
  EXPECT_EQ(rig.row(24).substr(0, 9), ".Rabu,a,.");
  // Drawn in the colour in force.
  EXPECT_EQ(rt.con.screen().at(24, 1).attr, 0x07);
}

// The names are made public first, so HARI's assignments update them. HAR is not, so the one HARI
// makes is gone after it returns.
TEST_F(DateTextsTest, HariAssignsItsNamesToTheCallersVariables) {
  rig.clock.setWallTime({2025, 1, 5, 10, 0, 0});
  rt.vars.makePublic("BUL") = Value("caller's");
  for (size_t i = 0; i < kDayNames.size(); ++i) rt.vars.makePublic(numbered("HARI", i));
  for (size_t i = 0; i < kMonthNames.size(); ++i) rt.vars.makePublic(numbered("BULAN", i));
  call("HARI", {});
  EXPECT_EQ(rt.var("BUL"), Value("Januari"));
  for (size_t i = 0; i < kDayNames.size(); ++i)
    EXPECT_EQ(rt.var(numbered("HARI", i)), Value(kDayNames[i]));
  for (size_t i = 0; i < kMonthNames.size(); ++i)
    EXPECT_EQ(rt.var(numbered("BULAN", i)), Value(kMonthNames[i]));
  EXPECT_FALSE(rt.vars.exists("HAR"));  // a new one lived until HARI returned
}

TEST_F(DateTextsTest, SeekhariNamesTheWeekday) {
  // Sunday 5 January 2025 and the six days after it.
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(call("SEEKHARI", {Value(dateFromYmd(2025, 1, 5 + i))}), Value(kDayNames[static_cast<size_t>(i)]));
  // The empty date has no weekday, so the result is one blank rather than an empty text.
  EXPECT_EQ(call("SEEKHARI", {Value(Date{})}), Value(" "));
}

TEST_F(DateTextsTest, D2charCutsTheDateTextByPosition) {
  struct Case {
    const char* format;
    Args args;
    std::string text;
  };
  const Date d = dateFromYmd(2026, 12, 14);
  // Under "mm/dd/yy" the text is "12/14/26": pieces 1-2 and 4-5 give "1214", and 9-10 give
  // nothing. The empty date's text is blanks, so the pieces are six blanks.
  const std::vector<Case> cases = {
      // Characters 9 and 10 lie past the end of an eight-character text.
      {"mm/dd/yy", {Value(d)}, "1214"},
      {"mm/dd/yy", {Value(d), Value(true)}, "1214"},
      {"mm/dd/yy", {Value(d), Value(false)}, "14"},
      {"dd/mm/yyyy", {Value(d)}, "141226"},
      {"dd/mm/yyyy", {Value(d), Value(false)}, "1226"},
      {"dd/mm/yyyy", {Value(Date{})}, "      "},
  };
  for (const Case& c : cases) {
    rt.settings.dateFormat = c.format;
    EXPECT_EQ(call("D2CHAR", c.args), Value(c.text)) << c.format;
  }
}

TEST_F(DateTextsTest, JamGivesTheElapsedTime) {
  struct Case {
    const char* start;
    const char* end;
    Value days;
    std::string elapsed;
  };
  // As an example, 09:15:30 to 08:10:20 gives seconds -10 → 50 with a borrow, minutes 10-15-1 = -6
  // → 54 with a borrow, and hours 8-9-1 = -2, so "-2:54:50".
  const std::vector<Case> cases = {
      {"08:50:00", "09:10:00", Value(0), "00:20:00"},
      {"23:59:59", "00:00:01", Value(1), "00:00:02"},
      {"22:00:00", "02:00:00", Value(1), "04:00:00"},
      {"10:00:00", "09:30:00", Value(0), "-1:30:00"},
      {"10:00:00", "", Value(0), "00:00:00"},
      {"10:00:00", "", Value(2), "48:00:00"},
      {"10:00:00", "        ", Value(2), "48:00:00"},
      {"08:00:00", "08:00:00", Value(3), "72:00:00"},
      {"09:15:30", "08:10:20", Value(0), "-2:54:50"},
      // A negative count of days counts as none.
      {"08:00:00", "09:00:00", Value(-1), "01:00:00"},
      // Parts that are not two digits read as the value of their characters.
      {"8:5", "10:07:09", Value(0), "02:07:09"},
      {"xx:yy:zz", "01:02:03", Value(0), "01:02:03"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(call("JAM", {Value(c.start), Value(c.end), c.days}), Value(c.elapsed))
        << c.start << " " << c.end;
}

TEST_F(DateTextsTest, JamAssignsItsWorkingValuesToTheCallersVariables) {
  rt.vars.makePublic("TJAM") = Value();
  rt.vars.makePublic("M") = Value();
  rt.vars.makePublic("TOTJ") = Value();
  // Here hours are 2-22 = -20, plus 24 for one day gives 4, and minutes 5 give M "05".
  call("JAM", {Value("22:00:00"), Value("02:05:00"), Value(1)});
  EXPECT_EQ(rt.var("TJAM"), Value("04:05:00"));
  EXPECT_EQ(rt.var("M"), Value("05"));
  EXPECT_EQ(rt.var("TOTJ"), Value(4));
}

}  // namespace
}  // namespace pos::dialogs
