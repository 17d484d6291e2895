/*
 * Checks EJEK and BARCODE by the bytes they leave in the printer file out.prn and by the settings
 * they leave behind. Each fixture test gets a headless runtime with the report routines registered
 * and PRNT naming out.prn, and each case sets the margin and the printer row and column before its
 * call. The expected bar-code bytes are built up from column pictures: ch makes one ESC L
 * character, and barcodeStream wraps the passes in the line spacing, the band feeds and the text
 * line. The odd-height test runs BARCODE under runMain with a rig of its own, so that it can watch
 * the program end.
 */
#include "reports/printing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "platform/console/keys.h"
#include "platform/runtime/program.h"
#include "platform/testing/recording_handler.h"
#include "platform/testing/rig.h"
#include "reports/routines.h"

namespace pos::reports {
namespace {

using namespace std::string_literals;

// Binary mode keeps CR LF and the printer control bytes exactly as written, so they can be
// compared byte for byte with the expected streams.
std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Makes n line starts; crlf(11) is 22 bytes, the feed EJEK makes from row 0 to row 11.
std::string crlf(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "\r\n";
  return s;
}

// Bit-image columns written as "B" (all pins, 0xFF) and "." (none, 0x00).
std::string cols(std::string_view picture) {
  // Any character other than 'B' becomes a 0x00 column, so '.' is only a convention for an empty
  // column.
  std::string out;
  for (char c : picture) out += c == 'B' ? '\xFF' : '\x00';
  return out;
}

// One character of a pass: ESC L with 21 columns, its 19 columns, the gap.
std::string ch(std::string_view picture) { return "\x1B\x4C\x15\x00"s + cols(picture) + cols(".."); }

// Each picture has exactly 19 columns, which with the two gap columns makes the 21 that ESC L
// announces; kBlank is the all-empty picture left for a character outside Code 39.
const std::string kStar = ch("B....B..BBB..BBB..B");
const std::string kOne = ch("BBB..B....B..B..BBB");
const std::string kTwo = ch("B..BBB....B..B..BBB");
const std::string kThree = ch("BBB..BBB....B..B..B");
const std::string kA = ch("BBB..B..B....B..BBB");
const std::string kB = ch("B..BBB..B....B..BBB");
const std::string kC = ch("BBB..BBB..B....B..B");
const std::string kDollar = ch("B....B....B....B..B");
const std::string kBlank = ch("...................");

// The printer stream of a bar code: the line spacing, the passes with a
// band feed after every second one, ESC 2 and ESC E, and the text line.
std::string barcodeStream(const std::string& pass, int passes,
                          const std::optional<std::string>& textLine, int margin = 0) {
  // The margin's blanks follow each of the first two line starts and the text line's start. With
  // margin 3, height 2 and text " *1*": CR LF, three blanks, ESC 3 2, CR LF, three blanks, CR,
  // four passes each ending in CR (a feed after the second and fourth), ESC 2 ESC E, then CR LF,
  // three blanks and " *1*".
  const std::string m(static_cast<size_t>(margin), ' ');
  std::string out = "\r\n" + m + "\x1B\x33\x02" + "\r\n" + m + "\r";
  for (int p = 1; p <= passes; ++p) {
    out += pass;
    // ESC J 0x12 advances 18/216 inch, one 1/12-inch band, so two passes make each band: height 8
    // gives 16 passes, and height 0 gives 2.
    if (p % 2 == 0) out += "\x1B\x4A\x12 ";
    out += "\r";
  }
  // ESC 2 restores 1/6-inch line spacing and ESC E selects bold; both are expected even when show
  // is false and no text line follows.
  out += "\x1B\x32\x1B\x45";
  if (textLine) out += "\r\n" + m + *textLine;
  return out;
}

struct PrintingTest : ::testing::Test {
  testing::Rig rig;
  Runtime& rt = *rig.rt;
  testing::RecordingHandler errors;  // none expected
  PrintingTest() {
    rt.setErrorHandler(&errors);
    registerReportRoutines(rt);
    rt.vars.makePublic("PRNT") = Value("out.prn");
  }
};

TEST_F(PrintingTest, EjekFeedsToLineElevenOfTheCountAndMakesItTheTop) {
  struct Case {
    int row, margin;
    std::string bytes;
  } cases[] = {
      {0, 0, crlf(11)},
      {11, 0, ""},
      {20, 0, "\x0C\r" + crlf(11)},
      // The margin's blanks where the counters stand, then the top line at
      // the column reached, plus the margin again.
      {0, 2, "  " + crlf(11) + "    "},
      {11, 2, "    "},
      {20, 2, "  \x0C\r" + crlf(11) + "    "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("row " + std::to_string(c.row) + ", margin " + std::to_string(c.margin));
    // The earlier text is written first, and no case expects it in the result, so each call must
    // replace the file rather than add to it.
    std::ofstream("out.prn") << "an earlier print";
    rt.settings.margin = c.margin;
    rt.settings.printerRow = c.row;
    rt.settings.printerCol = 0;
    rt.settings.printer = true;
    rt.settings.console = false;
    // The three arguments are those a hot-key binding passes, and EJEK does not use them.
    rt.call("EJEK", {Value("HOST"), Value(0), Value("")});
    EXPECT_EQ(fileText("out.prn"), c.bytes);
    const Settings& s = rt.settings;
    EXPECT_EQ(s.printerRow, 0);
    EXPECT_EQ(s.printerCol, 0);
    EXPECT_EQ(s.device, Settings::Device::Screen);
    EXPECT_TRUE(s.console);
    EXPECT_FALSE(s.printer);
    EXPECT_FALSE(rt.printer.isOpen());
    EXPECT_EQ(s.printerName, "LPT1");
    EXPECT_TRUE(rt.hotKeys.bound(keys::F9));
  }
  // LPT1 is restored only as a name: no file of that name is created.
  EXPECT_FALSE(std::filesystem::exists("LPT1"));
}

TEST_F(PrintingTest, EjekWithoutAPrinterNameFeedsThePrinterInForce) {
  // A nil or all-blank PRNT leaves the printer named in settings in force; from row 10, one line
  // start reaches row 11.
  for (Value prnt : {Value(), Value("   ")}) {
    rt.vars.assign("PRNT", prnt);
    rt.settings.printerName = "kept.prn";
    rt.settings.printerRow = 10;
    rt.call("EJEK");
    EXPECT_EQ(fileText("kept.prn"), "\r\n");
  }
}

TEST_F(PrintingTest, BarcodeSendsThePassesFeedsAndTextLine) {
  struct Case {
    const char* what;
    Args args;
    int margin;
    std::string bytes;
    int length;
  };
  const std::string ones = std::string(28, '1');
  std::string onesPass = kStar;
  for (int i = 0; i < 28; ++i) onesPass += kOne;
  onesPass += kStar;
  const Case cases[] = {
      {"*123* with the defaults", {Value("*123*")}, 0,
       barcodeStream(kStar + kOne + kTwo + kThree + kStar, 16, "  *123*"), 5},
      {"lower case", {Value("*abc*"), Value(2)}, 0,
       barcodeStream(kStar + kA + kB + kC + kStar, 4, "  *ABC*"), 5},
      {"$", {Value("$")}, 0, barcodeStream(kDollar, 16, "$"), 1},
      {"height 0: one band", {Value("*1*"), Value(0)}, 0, barcodeStream(kStar + kOne + kStar, 2, " *1*"), 3},
      {"height -4 as 4", {Value("*1*"), Value(-4)}, 0, barcodeStream(kStar + kOne + kStar, 8, " *1*"), 3},
      {"show false", {Value("*1*"), Value(), Value(false)}, 0,
       barcodeStream(kStar + kOne + kStar, 16, std::nullopt), 3},
      {"the empty text", {Value("")}, 0, barcodeStream("", 16, ""), 0},
      {"a margin after each line start", {Value("*1*"), Value(2)}, 3,
       barcodeStream(kStar + kOne + kStar, 4, " *1*", 3), 3},
      {"30 characters: 12 blanks of indent", {Value("*" + ones + "*"), Value(2)}, 0,
       barcodeStream(onesPass, 4, std::string(12, ' ') + "*" + ones + "*"), 30},
      {"a character outside Code 39 prints blank", {Value("*1#*"), Value(2)}, 0,
       barcodeStream(kStar + kOne + kBlank + kStar, 4, " *1#*"), 4},
  };
  // Made public before the calls so that the value BARCODE sets can be read back; the expected
  // lengths count the text's characters, 0 for the empty text.
  rt.vars.makePublic("NBARCODELENGTH");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rt.printer.setName("out.prn");
    rt.settings.margin = c.margin;
    rt.settings.printerRow = 0;
    rt.settings.printerCol = 0;
    Args args = c.args;
    EXPECT_TRUE(rt.call("BARCODE", args).isNil());
    EXPECT_EQ(fileText("out.prn"), c.bytes);
    EXPECT_EQ(rt.var("NBARCODELENGTH"), Value(c.length));
    // Two line starts, a third with the text line; the column counter
    // counts every byte after the last line start.
    const bool textLine = c.bytes.rfind("\x1B\x45") + 2 != c.bytes.size();
    EXPECT_EQ(rt.settings.printerRow, textLine ? 3 : 2);
    EXPECT_EQ(rt.settings.printerCol, static_cast<int>(c.bytes.size() - (c.bytes.rfind("\r\n") + 2)));
  }
  // The switches are put back as they were; the screen got nothing.
  EXPECT_TRUE(rt.settings.console);
  EXPECT_FALSE(rt.settings.printer);
  // The console stays empty because only the printer received output.
  EXPECT_EQ(rig.row(1), std::string(80, ' '));
  // With the printer on and the console off beforehand, BARCODE restores those values rather than
  // fixed defaults.
  rt.settings.printer = true;
  rt.settings.console = false;
  rt.call("BARCODE", {Value("$")});
  EXPECT_TRUE(rt.settings.printer);
  EXPECT_FALSE(rt.settings.console);
}

TEST(BarcodeOddHeight, EndsTheProgramWithTheMessageAndExitCodeZero) {
  const std::string line1 = "Need to enter a multiple of 2 for the height so paper can be";
  const std::string line2 = "reset to 1/6 lines per inch after barcode is printed.";
  for (bool printerOn : {false, true}) {
    // An odd height, a fractional one and a negative odd one each end the program.
    for (double height : {3.0, 2.5, -1.0}) {
      SCOPED_TRACE(std::to_string(height) + (printerOn ? ", printer on" : ""));
      testing::Rig rig;
      rig.rt.reset();  // the program's own runtime is made by runMain
      std::string errors;
      bool returned = false;
      // runMain builds the program's runtime and returns its exit code; the error output is
      // collected in errors.
      int code = runMain(rig.env, rig.con, registerReportRoutines,
                         [&](Runtime& rt) {
                           rt.con.say(5, 0, "host screen");
                           rt.printer.setName("out.prn");
                           rt.settings.printer = printerOn;
                           rt.call("BARCODE", {Value("*1*"), Value::number(height, 1)});
                           returned = true;
                         },
                         &errors);
      EXPECT_EQ(code, 0);
      // The program ends inside BARCODE, so the host never reaches the line after the call.
      EXPECT_FALSE(returned);
      EXPECT_EQ(rig.row(0), std::string(80, ' '));
      EXPECT_EQ(rig.row(1), line1 + std::string(80 - line1.size(), ' '));
      EXPECT_EQ(rig.row(2), line2 + std::string(80 - line2.size(), ' '));
      // The host's row 5 is blank because the screen is cleared before the message is written.
      EXPECT_EQ(rig.row(5), std::string(80, ' '));
      EXPECT_EQ(errors, line1 + "\n" + line2 + "\n");
      // With the printer on, the message also goes to the printer, each line after a line start.
      EXPECT_EQ(fileText("out.prn"), printerOn ? "\r\n" + line1 + "\r\n" + line2 : "");
    }
  }
}

}  // namespace
}  // namespace pos::reports
