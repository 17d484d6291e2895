#include "dialogs/change_date.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "dialogs/dialogs_test_util.h"
#include "platform/testing/dbf_writer.h"
#include "platform/testing/files.h"
#include "platform/console/keys.h"
#include "platform/testing/recording_handler.h"

namespace pos::dialogs {
namespace {

using namespace keys;
namespace fs = std::filesystem;

void write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::set<std::string> listing(const std::string& folder) {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) out.insert(e.path().filename().string());
  return out;
}

Date ymd(int y, int m, int d) { return dateFromYmd(y, m, d); }

struct SysdateTest : DialogsTest {
  testing::RecordingHandler errors;
  // At each wait: the question on the screen, the message on the screen,
  // and whether the year copy existed then.
  bool asked = false, refused = false, copiedBeforeAsking = false;

  SysdateTest() {
    rt.setErrorHandler(&errors);
    write(rig.dir.file("pers.dbf"), "PERS TABLE");
    host(ymd(2026, 12, 14), "TOKO BARU", Date{}, Date{});
    rig.con.setWaitHook([this] {
      seen = rt.con.screen();
      if (seen.rowText(15).substr(38, 6) == "Valid?") {
        if (!asked) copiedBeforeAsking = fs::exists(rig.dir.file(folder + "/pers.dbf"));
        asked = true;
      }
      if (seen.rowText(22).find("Data sudah di backup.!") != std::string::npos) refused = true;
    });
    rt.con.setColor("W/B,N/W");
  }
  // The host's values, as program-wide variables.
  void host(Date date, const std::string& shop, Date from, Date to) {
    rt.vars.makePublic("DATE") = Value(date);
    rt.vars.makePublic("NM_PERS3") = Value(shop);
    rt.vars.makePublic("BACKUP1") = Value(from);
    rt.vars.makePublic("BACKUP2") = Value(to);
  }
  Value sysdate(std::initializer_list<int> keys) {
    asked = refused = copiedBeforeAsking = false;
    for (int k : keys) rig.term.pushKey(k);
    Value v = rt.call("SYSDATE");
    EXPECT_EQ(rig.term.keysLeft(), 0u);
    return v;
  }
  std::string folder = "26";
};

TEST_F(SysdateTest, YesShowsTheDateAndLeavesItsColour) {
  rt.vars.makePublic("SAVEDATA") = Value();
  const std::string before = rt.con.saveScreen();
  EXPECT_EQ(sysdate({Enter, 'y'}), Value(true));
  EXPECT_TRUE(asked);
  // The dialog's window and entry field as they were asked.
  EXPECT_EQ(cells(seen, 11, 30, 60), "\xD5" + std::string(29, '\xCD') + "\xB8");
  EXPECT_EQ(cells(seen, 12, 30, 60), "\xB3 Change Date...: 12/14/26    \xB3");
  EXPECT_EQ(seen.at(11, 30).attr, 0x0E);
  EXPECT_EQ(seen.at(12, 32).attr, 0x07);
  // The year copy, made before the question.
  EXPECT_TRUE(copiedBeforeAsking);
  EXPECT_EQ(testing::readFile(rig.dir.file("26/pers.dbf")), "PERS TABLE");
  EXPECT_EQ(rt.var("SAVEDATA"), Value("26"));
  // The date in white on red at row 1, column 67; "gr+/n" stays in force;
  // everything else as before, the window stack and the entry list empty.
  EXPECT_EQ(rig.row(1).substr(66, 10), ".12/14/26.");
  EXPECT_EQ(rt.con.screen().at(1, 67).attr, 0x4F);
  EXPECT_EQ(rt.con.color(), "gr+/n");
  std::string after = rt.con.saveScreen();
  after.replace(size_t(1 * 80 + 67) * 2, 16, before, size_t(1 * 80 + 67) * 2, 16);
  EXPECT_EQ(after, before);
  EXPECT_EQ(rt.var("NO_LYR"), Value(0));
  EXPECT_TRUE(rt.var("GETLIST").arr()->empty());
}

TEST_F(SysdateTest, TheEditedDateStaysAndNoStillLeavesTheCopy) {
  const std::string before = rt.con.saveScreen();
  type("010525");
  EXPECT_EQ(sysdate({Enter, 'n'}), Value(false));
  EXPECT_EQ(rt.var("DATE"), Value(ymd(1925, 1, 5)));
  folder = "25";
  EXPECT_EQ(testing::readFile(rig.dir.file("25/pers.dbf")), "PERS TABLE");
  EXPECT_FALSE(fs::exists(rig.dir.file("26")));
  EXPECT_EQ(rt.con.saveScreen(), before);
  EXPECT_EQ(rt.con.color(), "W/B,N/W");
  // Esc in the entry puts the date back as it was and goes on.
  type("0101");
  EXPECT_EQ(sysdate({Esc, 'y'}), Value(true));
  EXPECT_EQ(rt.var("DATE"), Value(ymd(1925, 1, 5)));
}

TEST_F(SysdateTest, UnderAFourDigitYearTheFolderIsTheYear) {
  rt.settings.dateFormat = "dd/mm/yyyy";
  EXPECT_EQ(sysdate({Enter, 'y'}), Value(true));
  EXPECT_EQ(testing::readFile(rig.dir.file("2026/pers.dbf")), "PERS TABLE");
  EXPECT_EQ(rig.row(1).substr(67, 10), "14/12/2026");
}

TEST_F(SysdateTest, AYearFolderThatHoldsACopyKeepsIt) {
  fs::create_directory(rig.dir.file("26"));
  write(rig.dir.file("26/PERS.DBF"), "OLD COPY");
  EXPECT_EQ(sysdate({Enter, 'y'}), Value(true));
  EXPECT_EQ(listing(rig.dir.file("26")), std::set<std::string>{"PERS.DBF"});
  EXPECT_EQ(testing::readFile(rig.dir.file("26/PERS.DBF")), "OLD COPY");
}

TEST_F(SysdateTest, ATableHeldExclusivelyIsNotCopiedWithoutAWord) {
  files::ByteFiles other(rig.env);
  ASSERT_GE(other.open("pers.dbf", files::Access::ReadWrite, files::Share::Exclusive), 0);
  EXPECT_EQ(sysdate({Enter, 'y'}), Value(true));
  EXPECT_TRUE(errors.errors.empty());
  EXPECT_TRUE(fs::is_directory(rig.dir.file("26")));
  EXPECT_FALSE(fs::exists(rig.dir.file("26/pers.dbf")));
}

TEST_F(SysdateTest, AMissingTableIsAnOpenErrorWithRetryAndDefault) {
  fs::remove(rig.dir.file("pers.dbf"));
  errors.script = {ErrorChoice::Default};
  EXPECT_EQ(sysdate({Enter, 'y'}), Value(true));
  ASSERT_EQ(errors.errors.size(), 1u);
  EXPECT_EQ(errors.last(), "Error BASE/2012  Open error: pers.dbf");
  EXPECT_EQ(errors.errors[0].osCode, 2);
  EXPECT_TRUE(errors.errors[0].canRetry);
  EXPECT_FALSE(fs::exists(rig.dir.file("26/pers.dbf")));
  // Retry after the table came back copies it.
  errors.script = {ErrorChoice::Retry};
  errors.onRaise = [&](const Error&) { write(rig.dir.file("pers.dbf"), "BACK AGAIN"); };
  EXPECT_EQ(sysdate({Enter, 'y'}), Value(true));
  EXPECT_EQ(errors.errors.size(), 2u);
  EXPECT_EQ(testing::readFile(rig.dir.file("26/pers.dbf")), "BACK AGAIN");
}

// A folder or a copy that cannot be made is the Create error of what was
// not made, with its own system error; Default goes on without the copy,
// Retry once the way is clear makes it. A read-only folder is skipped where
// it can be written all the same (as root).
TEST_F(SysdateTest, WhatCannotBeMadeIsTheCreateErrorOfItsOwn) {
  struct Case {
    const char* what;
    const char* readOnly;  // a folder made read-only, or nullptr
    std::string name;      // in the alert
    int os;
  };
  const Case cases[] = {
      {"a file where the folder should be", nullptr, "26", EEXIST},
      {"a read-only shop folder", ".", "26", EACCES},
      {"a read-only year folder", "26", "26/pers.dbf", EACCES},
  };
  const std::string blocker = "a file where the folder should be";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(rig.dir.file("26"));
    if (c.readOnly == nullptr) write(rig.dir.file("26"), blocker);
    if (c.name == "26/pers.dbf") fs::create_directory(rig.dir.file("26"));
    const std::string locked = c.readOnly ? rig.dir.file(c.readOnly) : std::string();
    const auto clear = [&] {
      if (c.readOnly) fs::permissions(locked, fs::perms::owner_all);
      else fs::remove(rig.dir.file("26"));
    };
    if (c.readOnly) {
      fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
      if (::access(locked.c_str(), W_OK) == 0) {
        clear();
        continue;
      }
    }
    errors.errors.clear();
    errors.script = {ErrorChoice::Default};
    EXPECT_EQ(sysdate({Enter, 'n'}), Value(false));
    EXPECT_TRUE(asked);
    ASSERT_EQ(errors.errors.size(), 1u);
    EXPECT_EQ(errors.last(), "Error BASE/2013  Create error: " + c.name);
    EXPECT_EQ(errors.errors[0].osCode, c.os);
    EXPECT_TRUE(errors.errors[0].canRetry && errors.errors[0].canDefault);
    EXPECT_FALSE(fs::exists(rig.dir.file("26/pers.dbf")));
    if (c.readOnly == nullptr) {
      EXPECT_EQ(testing::readFile(rig.dir.file("26")), blocker);
    }
    errors.script = {ErrorChoice::Retry};
    errors.onRaise = [&](const Error&) { clear(); };
    EXPECT_EQ(sysdate({Enter, 'n'}), Value(false));
    errors.onRaise = nullptr;
    EXPECT_EQ(errors.errors.size(), 2u);
    EXPECT_EQ(testing::readFile(rig.dir.file("26/pers.dbf")), "PERS TABLE");
  }
}

TEST_F(SysdateTest, TheEmptyDateMakesNoFolder) {
  rt.vars.makePublic("SAVEDATA") = Value();
  host(Date{}, "TOKO", Date{}, Date{});
  EXPECT_EQ(sysdate({Enter, 'y'}), Value(true));
  EXPECT_EQ(rt.var("SAVEDATA"), Value("  "));
  EXPECT_EQ(listing(rig.dir.path()), std::set<std::string>{"pers.dbf"});
  EXPECT_EQ(rig.row(1).substr(67, 8), "  /  /  ");
}

// Characters 7 to 10 that make no plain name of the current folder are
// refused with the Create error of that name: nothing is made anywhere;
// Retry shows the alert again, Default goes on to the question.
TEST_F(SysdateTest, TheYearFolderIsOnePlainNameInTheCurrentFolder) {
  rt.vars.makePublic("SAVEDATA") = Value();
  fs::create_directory(rig.dir.file("shop"));
  write(rig.dir.file("shop/pers.dbf"), "PERS TABLE");
  fs::current_path(rig.dir.file("shop"));
  struct Case {
    const char* format;
    std::string folder;
    bool plain;
  };
  const Case cases[] = {
      {"mm/dd/yyyyxx", "2026", true}, {"mm/dd/..yy", "..26", true},  {"yyyy/mm/dd", "2/14", false},
      {"mm/dd/..", "..", false},      {"mm/dd/.", ".", false},       {"mm/dd/../yy", "../2", false},
      {"mm/dd/yy/", "26/", false},    {"mm/dd/\\yy", "\\26", false}, {"mm/dd/y/yy", "6/26", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    rt.settings.dateFormat = c.format;
    errors.errors.clear();
    if (!c.plain) errors.script = {ErrorChoice::Retry, ErrorChoice::Default};
    EXPECT_EQ(sysdate({Enter, 'n'}), Value(false));
    EXPECT_TRUE(asked);
    EXPECT_EQ(rt.var("SAVEDATA"), Value(c.folder));
    if (c.plain) {
      EXPECT_TRUE(errors.errors.empty());
      EXPECT_EQ(testing::readFile(rig.dir.file("shop/" + c.folder + "/pers.dbf")), "PERS TABLE");
      continue;
    }
    ASSERT_EQ(errors.errors.size(), 2u);
    for (const Error& e : errors.errors) {
      EXPECT_EQ(errorMessage(e), "Error BASE/2013  Create error: " + c.folder);
      EXPECT_EQ(e.osCode, 0);
      EXPECT_TRUE(e.canRetry && e.canDefault);
    }
  }
  EXPECT_EQ(listing(rig.dir.path()), (std::set<std::string>{"pers.dbf", "shop"}));
  EXPECT_EQ(listing(rig.dir.file("shop")), (std::set<std::string>{"pers.dbf", "2026", "..26"}));
}

TEST_F(SysdateTest, OneShopRefusesADateInsideTheBackedUpPeriod) {
  const Date jan1 = ymd(2026, 1, 1), dec31 = ymd(2026, 12, 31);
  struct Case {
    std::string shop;
    Date from, to, date;
    bool refused;
  };
  const std::vector<Case> cases = {
      {"DEMA PUSO", jan1, dec31, ymd(2026, 12, 14), true},
      {"DEMA PUSO SENTOSA", jan1, dec31, jan1, true},
      {"DEMA PUSO", jan1, dec31, dec31, true},
      {"DEMA PUSO", jan1, dec31, ymd(2025, 12, 31), false},
      {"DEMA PUSO", jan1, dec31, ymd(2027, 1, 1), false},
      // BACKUP1 empty: every date up to BACKUP2, the empty date too.
      {"DEMA PUSO", Date{}, dec31, ymd(1990, 5, 5), true},
      {"DEMA PUSO", Date{}, dec31, Date{}, true},
      {"DEMA PUSO", Date{}, dec31, ymd(2027, 1, 1), false},
      // BACKUP2 empty: none; both empty: the test is skipped.
      {"DEMA PUSO", jan1, Date{}, ymd(2026, 12, 14), false},
      {"DEMA PUSO", Date{}, Date{}, Date{}, false},
      // Other shops: the period is never looked at.
      {"TOKO", jan1, dec31, ymd(2026, 12, 14), false},
      {"DEMA PUS", jan1, dec31, ymd(2026, 12, 14), false},
      {"dema puso", jan1, dec31, ymd(2026, 12, 14), false},
      {" DEMA PUSO", jan1, dec31, ymd(2026, 12, 14), false},
  };
  for (const Case& c : cases) {
    host(c.date, c.shop, c.from, c.to);
    const std::string before = rt.con.saveScreen();
    // Refused: a key for the message; asked: No.
    EXPECT_EQ(sysdate({Enter, c.refused ? ' ' : 'n'}), Value(false));
    EXPECT_EQ(refused, c.refused) << c.shop << " " << dtoc(c.date);
    EXPECT_EQ(asked, !c.refused) << c.shop << " " << dtoc(c.date);
    EXPECT_EQ(rt.con.saveScreen(), before);
    EXPECT_EQ(rt.con.color(), "W/B,N/W");
    EXPECT_EQ(rt.var("NO_LYR"), Value(0));
  }
  EXPECT_TRUE(errors.errors.empty());
}

TEST_F(SysdateTest, NamesAreReadFromTheCurrentTableFirst) {
  testing::DbfWriter w;
  std::string err;
  ASSERT_TRUE(w.open(rig.dir.file("SHOP.DBF"), {{"NM_PERS3", 'C', 20}}, {2026, 12, 14}, err)) << err;
  w.begin();
  w.text(0, "DEMA PUSO");
  w.end();
  ASSERT_TRUE(w.close(err)) << err;
  ASSERT_TRUE(rt.db.use("SHOP", std::nullopt, false));
  host(ymd(2026, 6, 1), "TOKO", ymd(2026, 1, 1), ymd(2026, 12, 31));
  EXPECT_EQ(sysdate({Enter, ' '}), Value(false));
  EXPECT_TRUE(refused);
  // A name that is neither a field nor a variable is an error.
  rt.db.closeAll();
  rt.vars.release("NM_PERS3");
  errors.fallback = ErrorChoice::Default;
  sysdate({Enter, 'n'});
  ASSERT_FALSE(errors.errors.empty());
  EXPECT_EQ(errors.errors[0].description, "Variable does not exist");
  EXPECT_EQ(errors.errors[0].operation, "NM_PERS3");
}

}  // namespace
}  // namespace pos::dialogs
