#include "platform/printer/printer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "platform/env/counting_env.h"
#include "platform/testing/recording_handler.h"
#include "platform/testing/temp_dir.h"

namespace pos {
namespace {

// The real files, with the environment variables the test sets.
struct PortEnv : CountingEnv {
  using CountingEnv::CountingEnv;
  std::map<std::string, std::string> vars;
  std::string variable(const std::string& name) override {
    auto it = vars.find(name);
    return it == vars.end() ? "" : it->second;
  }
};

std::string crlf(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "\r\n";
  return s;
}

struct PrinterTest : ::testing::Test {
  testing::TempDir dir;
  std::filesystem::path oldCwd = std::filesystem::current_path();
  VirtualClock clock;
  PosixEnv posix{clock};
  PortEnv env{posix};
  testing::RecordingHandler errors;
  Settings settings;
  Printer printer{env, errors};

  PrinterTest() {
    std::filesystem::current_path(dir.path());
    printer.useSettings(&settings);
  }
  ~PrinterTest() override { std::filesystem::current_path(oldCwd); }

  static std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
};

TEST_F(PrinterTest, PositioningSendsLineFeedsPageFeedsAndBlanks) {
  struct Case {
    const char* what;
    int row, col, margin;   // counters and margin before
    double toRow, toCol;    // target
    std::string bytes;      // sent
    int rowAfter, colAfter;
  };
  const Case cases[] = {
      {"rows ahead", 0, 0, 0, 11, 0, crlf(11), 11, 0},
      {"where the head stands", 11, 0, 0, 11, 0, "", 11, 0},
      {"a row passed: next page", 20, 0, 0, 11, 0, "\x0C\r" + crlf(11), 11, 0},
      {"the margin on the same spot", 0, 0, 3, 0, 0, "   ", 0, 3},
      {"blanks after a line change", 2, 7, 1, 4, 2, crlf(2) + "   ", 4, 3},
      {"a column passed: carriage return", 5, 9, 0, 5, 4, "\r    ", 5, 4},
      {"next page to row 0", 3, 0, 0, 0, 0, "\x0C\r", 0, 0},
      {"fractions cut, negatives count as 0", 1, 1, 0, -2.5, 2.9, "\x0C\r  ", 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    settings.margin = c.margin;
    printer.setName("out.prn");
    settings.printerRow = c.row;
    settings.printerCol = c.col;
    printer.moveTo(c.toRow, c.toCol);
    EXPECT_EQ(contents("out.prn"), c.bytes);
    EXPECT_EQ(settings.printerRow, c.rowAfter);
    EXPECT_EQ(settings.printerCol, c.colAfter);
  }
}

TEST_F(PrinterTest, LineStartsAndBytesMoveTheCounters) {
  settings.margin = 2;
  settings.printerRow = 4;
  printer.write("\x1B\x45" "AB\r");  // control bytes count too
  EXPECT_EQ(settings.printerCol, 5);
  printer.newLine();
  EXPECT_EQ(settings.printerRow, 5);
  EXPECT_EQ(settings.printerCol, 2);
  // Line output of the console reaches the printer only while its switch is on.
  printer.lineOutput("lost", true);
  settings.printer = true;
  printer.lineOutput("x", true);
  printer.lineOutput("yz", false);
  EXPECT_EQ(settings.printerRow, 6);
  EXPECT_EQ(settings.printerCol, 5);
  EXPECT_EQ(contents("LPT1"), "\x1B\x45" "AB\r\r\n  \r\n  xyz");
}

TEST_F(PrinterTest, NamesMapPortsThroughTheirVariablesAndFilesByName) {
  std::ofstream("Report.Txt").put('x');
  env.vars["POS_PRINTER_LPT2"] = "/dev/usb/lp0";
  env.vars["POS_PRINTER_PRN"] = "";  // set but empty: as unset
  struct Case {
    const char* name;
    std::string path;
    OpenMode mode;
  } cases[] = {
      {"LPT1", "LPT1", OpenMode::Append},
      {"lpt2", "/dev/usb/lp0", OpenMode::AppendExisting},
      {" LPT2 ", "/dev/usb/lp0", OpenMode::AppendExisting},
      {"Prn", "PRN", OpenMode::Append},
      {"LPT3", "LPT3", OpenMode::Append},
      {"LPT4", "LPT4", OpenMode::Output},
      {"report.txt", "Report.Txt", OpenMode::Output},
      {"sub\\x.prn", "sub/x.prn", OpenMode::Output},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PrinterTarget t = printerTarget(env, c.name);
    EXPECT_EQ(t.path, c.path);
    EXPECT_TRUE(t.mode == c.mode);
  }
}

TEST_F(PrinterTest, FilesAreWrittenFromTheStartPortsKeepAllTheyWereSent) {
  std::ofstream("out.prn") << "an earlier print";
  // The name in force is opened at the first byte, from its start.
  settings.printerName = "out.prn";
  EXPECT_FALSE(printer.isOpen());
  printer.write("one");
  EXPECT_TRUE(printer.isOpen());
  EXPECT_EQ(contents("out.prn"), "one");
  // Setting a name opens it anew at once, also the same name.
  printer.setName("OUT.PRN");
  EXPECT_EQ(contents("out.prn"), "");
  printer.write("two");
  printer.setName("  ");
  EXPECT_FALSE(printer.isOpen());
  EXPECT_EQ(settings.printerName, "LPT1");
  EXPECT_EQ(contents("out.prn"), "two");
  EXPECT_FALSE(std::filesystem::exists("LPT1"));
  // A name changed in the settings is opened at the next byte.
  settings.printerName = "other.prn";
  printer.write("3");
  EXPECT_EQ(contents("other.prn"), "3");
  // A port keeps what it was sent before, as a device does.
  printer.setName("lpt1");
  printer.write("one ");
  printer.setName("LPT1");
  printer.write("two");
  EXPECT_EQ(contents("LPT1"), "one two");
  EXPECT_TRUE(errors.errors.empty());
}

TEST_F(PrinterTest, APrinterThatCannotBeOpenedIsACreateErrorNamingIt) {
  // Default: no printer, the bytes go nowhere, the counters still count,
  // and the name is not tried again until it is set again.
  errors.script = {ErrorChoice::Default};
  printer.setName("nodir/x.prn");
  EXPECT_EQ(errors.last(), "Error BASE/1004  Create error: nodir/x.prn");
  EXPECT_EQ(errors.errors.back().osCode, ENOENT);
  EXPECT_TRUE(errors.errors.back().canRetry);
  printer.write("abc");
  EXPECT_EQ(settings.printerCol, 3);
  EXPECT_EQ(errors.errors.size(), 1u);
  // Retry opens it once it can be made.
  errors.onRaise = [](const Error&) { std::filesystem::create_directory("nodir"); };
  errors.script = {ErrorChoice::Retry};
  printer.setName("nodir/x.prn");
  EXPECT_EQ(errors.errors.size(), 2u);
  EXPECT_TRUE(printer.isOpen());
  errors.onRaise = nullptr;

  // A port whose variable names a device that is not there: no file is
  // made in its place.
  env.vars["POS_PRINTER_LPT3"] = dir.file("lp9");
  errors.script = {ErrorChoice::Default};
  printer.setName("lpt3");
  EXPECT_EQ(errors.last(), "Error BASE/1004  Create error: lpt3");
  EXPECT_FALSE(std::filesystem::exists(dir.file("lp9")));
  EXPECT_FALSE(printer.isOpen());
}

// Retry after the printer file's folder came back in another case finds
// it, and a file already there in another case is the one written.
TEST_F(PrinterTest, RetryFindsAFolderThatCameBackInAnotherCase) {
  struct Case {
    const char* name;
    const char* folder;
    const char* existing;  // a file there before, or null
    const char* written;
  };
  const Case cases[] = {
      {"out\\print.txt", "OUT", nullptr, "OUT/print.txt"},
      {"spool/print.txt", "Spool", "Spool/PRINT.TXT", "Spool/PRINT.TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    errors.errors.clear();
    errors.script = {ErrorChoice::Retry, ErrorChoice::Default};
    errors.onRaise = [&](const Error&) {
      if (errors.errors.size() > 1) return;
      std::filesystem::create_directory(c.folder);
      if (c.existing != nullptr) std::ofstream(c.existing) << "an earlier print";
    };
    printer.setName(c.name);
    EXPECT_EQ(errors.errors.size(), 1u);
    printer.write("abc");
    EXPECT_EQ(contents(c.written), "abc");
  }
  errors.onRaise = nullptr;
}

TEST_F(PrinterTest, AFailedWriteIsAWriteErrorAndDefaultDropsTheBytes) {
  env.vars["POS_PRINTER_LPT1"] = "/dev/full";
  errors.script = {ErrorChoice::Retry, ErrorChoice::Default};
  printer.write("x");
  ASSERT_EQ(errors.errors.size(), 2u);
  EXPECT_EQ(errors.last(), "Error BASE/1011  Write error: LPT1");
  EXPECT_EQ(errors.errors.back().osCode, ENOSPC);
  EXPECT_EQ(settings.printerCol, 1);
}

}  // namespace
}  // namespace pos
