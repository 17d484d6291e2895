/*
 * Tests HELPPRIN and HELPSTK over a host screen in "W+/B". F2 is bound as a hot key, so pressing
 * it inside a help screen's key wait records the screen and whether F7 and F10 are bound at that
 * moment. Each record is compared cell by cell with a Picture that draws the expected frames and
 * texts over the host's image. After every call, expectHostBack checks that the host's screen,
 * colour, window count and console output have come back.
 */
#include "reports/help.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/console/keys.h"
#include "reports/reports_test_util.h"

namespace pos::reports {
namespace {

// put writes this attribute on every cell it touches, so every frame and text in an expected
// picture carries it.
constexpr uint8_t kHelpAttr = 0x70;  // "n/w"

// A whole-screen image (character and attribute per cell, row by row)
// drawn the way the help screens should look.
struct Picture {
  // Two bytes per cell (character, then attribute), 80 cells per row. A Picture starts as a copy
  // of a saved screen, so cells never put keep what that screen held.
  std::string image;

  void put(int row, int col, std::string_view text) {
    // Text is cut at column 79 rather than wrapping into the next row.
    for (size_t i = 0; i < text.size() && col + static_cast<int>(i) < 80; ++i) {
      // For example, row 2, column 7 is cell 2*80+7 = 167, whose bytes are 334 and 335.
      size_t cell = static_cast<size_t>(row * 80 + col) + i;
      image[cell * 2] = text[i];
      image[cell * 2 + 1] = static_cast<char>(kHelpAttr);
    }
  }
  // The standard frame with a blank inside.
  void window(int top, int left, int bottom, int right) {
    // The columns strictly between the side edges; for example, window(1, 44, 19, 79) has 34.
    const size_t inner = static_cast<size_t>(right - left - 1);
    // The rectangle includes both edges: the top edge, the side-edge rows top+1 to bottom-1 with
    // blanks between, then the bottom edge.
    put(top, left, "\xD5" + std::string(inner, '\xCD') + "\xB8");
    for (int r = top + 1; r < bottom; ++r) put(r, left, "\xB3" + std::string(inner, ' ') + "\xB3");
    put(bottom, left, "\xD4" + std::string(inner, '\xCD') + "\xBE");
  }
};

// 72 wide: exactly the inside of the printer window, which spans columns 6 to 79, from column 7 to
// 78.
const std::string kHyphens(72, '-');
// One entry per row from row 2, column 7; the 18 entries fill rows 2 to 19, inside a window whose
// bottom edge is row 20.
const std::vector<std::string> kPrinterTexts = {
    "SETTING PRINTER LX 300 xx",
    "Jika pakai kabel paralel LPT, tidak ada setting",
    kHyphens,
    "Jika pakai kabel USB, printer harus disharing",
    "  misal nama printer sharing KASIR, ip 192.0.2.10",
    "- Buatkan file TOBU.BAT untuk menjalankan program, isi tobu.bat sbb:",
    "      set POSOPT=F100",
    "      net use lpt1 \\\\192.0.2.10\\kasir /persistent:yes",
    "      call tobu.exe",
    "      net use lpt1 /dele",
    kHyphens,
    "Jika komputer bukan jaringan (stand alone) buatkan LAN loopback",
    "Windows XP : - Control panel - Add hardware - Next - Yes I have already",
    "             - Next - Add a new hardware device - Next - Install the",
    "               hardware that i manually select  from list (advanced) -",
    "               Next - Network adapter - Next - Microsoft - Microsoft",
    "               loopback adapter - Next - Next",
    "Windows 7  : - Di Run ketik HDWWIZ.EXE terus lanjutkan seperti yg diatas",
};

// The stock help's texts; {S} today, {A} the month's first day, {O}
// tomorrow, {B} last month's span, {G} the file-name part.
const std::vector<std::string> kDailyTexts = {
    "SETIAP HARI BUKA ATAU TUTUP TOKO LAKUKAN", "PROSES STOK", "CARANYA:",
    "Pilih menu MAINTENANCE STOK -> STOK TOKO", "-> 10.#PROSES MAINTENANCE STOK",
    "Terus masukan tanggal hari ini {S}"};
// 17 entries for rows 2 to 18 of the right window (rows 1 to 19); kDailyTexts' 6 fill rows 2 to 7
// of its window (rows 1 to 8).
const std::vector<std::string> kTakingTexts = {
    "STOK OPNAME", "Misal stok opname tgl {S}", "1.Semua transaksi barang masuk dan",
    "  keluar harus sudah diinput", "2.Lakukan proses stok bln kemarin", "  tgl {B}",
    "3.Lakukan proses stok bln sekarang", "  {A} s/d tgl STOK OPNAME", "  {S}",
    "4.Nol kan stok pada tgl {S}", "  Pilih 9.Entry nolkan stok auto",
    "  Isi ambil file dengan GT{G}", "5.Input hasil hitungan stok opname", "  pada tgl {O}",
    "6.Print laporan stok opname", "    Tgl di nolkan : {S}", "    Tgl opname    : {O}"};
// 8 entries for rows 10 to 17 of the lower-left window (rows 9 to 19); these have no placeholders.
const std::vector<std::string> kFirstUseTexts = {
    "UNTUK YG PERTAMA KALI PAKAI PROGRAM INI", "1. Input nama barang di MASTER BARANG",
    "2. Hitung stok yg ada di toko kemudian", "   input di TERIMA BARANG dengan nama",
    "   supplier STOK OPNAME TOKO", "3. Isi harga jual di MASTER BARANG dgn",
    "   cara pilih edit harga", "4. Program siap dipakai unutk transaksi"};

// The help screens over a host's screen in "W+/B".
struct HelpTest : ReportsTest {
  // Screens seen inside the key waits, each when F2 was pressed there.
  std::vector<std::string> shots;
  // Parallel to shots: entry n tells whether the key was bound at the n-th F2 press.
  std::vector<bool> f7Bound, f10Bound;

  // F2 stays bound throughout, so each press inside a help's wait runs this lambda and the wait
  // goes on.
  HelpTest() : ReportsTest("W+/B") {
    rt.hotKeys.set(keys::F2, [this](const HotKeyCall&) {
      shots.push_back(rt.con.saveScreen());
      f7Bound.push_back(rt.hotKeys.bound(keys::F7));
      f10Bound.push_back(rt.hotKeys.bound(keys::F10));
    });
  }

  // The Picture is taken by value, so it can be layered on another without changing the caller's
  // copy.
  Picture printerHelp(Picture p) const {
    p.window(1, 6, 20, 79);
    for (size_t i = 0; i < kPrinterTexts.size(); ++i) p.put(2 + static_cast<int>(i), 7, kPrinterTexts[i]);
    return p;
  }
  Picture stockHelp(Picture p, const std::map<char, std::string>& values) const {
    auto fill = [&](std::string t) {
      // Each placeholder is taken as exactly three characters, "{" letter "}". values.at throws
      // for a letter the case did not supply.
      for (size_t at; (at = t.find('{')) != std::string::npos;) t.replace(at, 3, values.at(t[at + 1]));
      return t;
    };
    // Drawn in the order the routine shows them: the daily window, the stock-taking window, then
    // the first-use window below the daily one.
    p.window(1, 1, 8, 43);
    for (size_t i = 0; i < kDailyTexts.size(); ++i) p.put(2 + static_cast<int>(i), 2, fill(kDailyTexts[i]));
    p.window(1, 44, 19, 79);
    for (size_t i = 0; i < kTakingTexts.size(); ++i) p.put(2 + static_cast<int>(i), 45, fill(kTakingTexts[i]));
    p.window(9, 1, 19, 43);
    for (size_t i = 0; i < kFirstUseTexts.size(); ++i) p.put(10 + static_cast<int>(i), 2, kFirstUseTexts[i]);
    return p;
  }

  // Whatever state the caller left, each help must leave this: the host's image, its colour, no
  // open windows and console output on.
  void expectHostBack() {
    EXPECT_EQ(rt.con.saveScreen(), host);
    EXPECT_EQ(rt.con.color(), "W+/B");
    EXPECT_EQ(rt.var("NO_LYR"), Value(0));
    EXPECT_TRUE(rt.settings.console);
  }
};

// Cell by cell: the first cell that differs, with its row and column.
::testing::AssertionResult sameCells(const std::string& want, const std::string& got) {
  // For example, a difference at byte 335 is cell 167, reported as row 2, column 7, attribute.
  if (want.size() != got.size()) return ::testing::AssertionFailure() << "image sizes differ";
  for (size_t i = 0; i < want.size(); ++i) {
    if (want[i] == got[i]) continue;
    size_t cell = i / 2;
    return ::testing::AssertionFailure()
           << "row " << cell / 80 << ", column " << cell % 80 << (i % 2 ? ": attribute " : ": character ")
           << int(uint8_t(got[i])) << " where " << int(uint8_t(want[i])) << " belongs";
  }
  return ::testing::AssertionSuccess();
}

// OLD is made public first so the routine's assignment to it can be read after the call. Console
// output is off at entry to show the routine leaves it on anyway.
TEST_F(HelpTest, PrinterHelpShowsItsWindowAndPutsEverythingBack) {
  rt.vars.makePublic("OLD");
  rt.con.setConsole(false);
  rig.term.pushKeys({keys::F2, 'x'});
  // Three arguments, shaped like those a hot-key binding passes; the routine ignores them.
  rt.call("HELPPRIN", {Value("HOST"), Value(12), Value("")});
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_TRUE(sameCells(printerHelp({host}).image, shots[0]));
  // F7 is unbound while the printer help shows and bound again after it returns.
  EXPECT_FALSE(f7Bound[0]);
  expectHostBack();
  EXPECT_EQ(rt.var("OLD"), Value("W+/B"));
  EXPECT_EQ(rt.con.row(), 19);
  EXPECT_EQ(rt.con.col(), 79);
  EXPECT_TRUE(rt.hotKeys.bound(keys::F7));
}

// Each case gives today's date and the date format in force, and the texts expected for {S}, {A},
// {O}, {B} and {G}. For example, 1 March 2024 gives tomorrow as 02/03/2024 and last month as
// 01/02/2024 to the leap day 29/02/2024. The {G} part is six characters under dd/mm/yyyy and four
// under mm/dd/yy, as the cases show.
TEST_F(HelpTest, StockHelpWorksItsDatesOutFromToday) {
  struct Case {
    WallTime today;
    const char* format;
    std::string skrg, awskrg, ot, blkmrn, gt;
  } cases[] = {
      // First day of a month, in March of a leap year.
      {{2024, 3, 1}, "dd/mm/yyyy", "01/03/2024", "01/03/2024", "02/03/2024",
       "01/02/2024 s/d 29/02/2024", "010324"},
      {{2023, 3, 15}, "mm/dd/yy", "03/15/23", "03/01/23", "03/16/23", "02/01/23 s/d 02/28/23", "0301"},
      // January: the span lies in December of the year before.
      {{2026, 1, 31}, "dd/mm/yyyy", "31/01/2026", "01/01/2026", "01/02/2026",
       "01/12/2025 s/d 31/12/2025", "010126"},
      {{2026, 1, 5}, "mm/dd/yy", "01/05/26", "01/01/26", "01/06/26", "12/01/25 s/d 12/31/25", "0101"},
      // Last day of the year and of a month.
      {{2025, 12, 31}, "mm/dd/yy", "12/31/25", "12/01/25", "01/01/26", "11/01/25 s/d 11/30/25", "1201"},
      {{2025, 12, 31}, "dd/mm/yyyy", "31/12/2025", "01/12/2025", "01/01/2026",
       "01/11/2025 s/d 30/11/2025", "011225"},
      // Leap February itself, its last day.
      {{2024, 2, 29}, "dd/mm/yyyy", "29/02/2024", "01/02/2024", "01/03/2024",
       "01/01/2024 s/d 31/01/2024", "010224"},
      // Leap and common century years.
      {{2000, 3, 10}, "mm/dd/yy", "03/10/00", "03/01/00", "03/11/00", "02/01/00 s/d 02/29/00", "0301"},
      {{2100, 3, 5}, "dd/mm/yyyy", "05/03/2100", "01/03/2100", "06/03/2100",
       "01/02/2100 s/d 28/02/2100", "010300"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.today.year) + "-" + std::to_string(c.today.month) + "-" +
                 std::to_string(c.today.day) + " " + c.format);
    // The routine works its dates out from this clock, so each case sets it first.
    rig.clock.setWallTime(c.today);
    rt.settings.dateFormat = c.format;
    // Cleared so each case's single record is at index 0.
    shots.clear();
    rig.term.pushKeys({keys::F2, 'x'});
    rt.call("HELPSTK");
    ASSERT_EQ(shots.size(), 1u);
    Picture want = stockHelp({host}, {{'S', c.skrg}, {'A', c.awskrg}, {'O', c.ot}, {'B', c.blkmrn}, {'G', c.gt}});
    EXPECT_TRUE(sameCells(want.image, shots[0]));
    expectHostBack();
    EXPECT_EQ(rt.con.row(), 17);
    EXPECT_EQ(rt.con.col(), 42);
    EXPECT_TRUE(rt.hotKeys.bound(keys::F10));
  }
}

// f10Bound reads true, false, true: F10 is bound while only the printer help shows, unbound inside
// the stock help, and bound again once it returns. F7 reads false all three times because the
// printer help is still open.
TEST_F(HelpTest, StockHelpInsideThePrinterHelpAndTheirKeys) {
  rt.setKey(keys::F7, "HELPPRIN");
  rt.setKey(keys::F10, "HELPSTK");
  rig.clock.setWallTime({2026, 12, 14});
  // F10 opens the stock help over the printer help; F7 there (unbound
  // while the printer help shows) ends the stock help; the printer help
  // waits on, and F7 ends it too.
  rig.term.pushKeys({keys::F2, keys::F10, keys::F2, keys::F7, keys::F2, keys::F7});
  rt.call("HELPPRIN");
  // All six keys are used: the last F7 ends the printer help.
  EXPECT_EQ(rig.term.keysLeft(), 0u);
  ASSERT_EQ(shots.size(), 3u);
  const Picture printer = printerHelp({host});
  EXPECT_TRUE(sameCells(printer.image, shots[0]));
  // The stock windows are drawn over the printer picture, so cells outside them show the printer
  // help. The values are in mm/dd/yy, as the expected texts show.
  Picture both = stockHelp(printer, {{'S', "12/14/26"}, {'A', "12/01/26"}, {'O', "12/15/26"},
                                     {'B', "11/01/26 s/d 11/30/26"}, {'G', "1201"}});
  EXPECT_TRUE(sameCells(both.image, shots[1]));
  // After the stock help closes, the printer help is back exactly.
  EXPECT_TRUE(sameCells(printer.image, shots[2]));
  EXPECT_EQ(f7Bound, (std::vector<bool>{false, false, false}));
  EXPECT_EQ(f10Bound, (std::vector<bool>{true, false, true}));
  expectHostBack();
  EXPECT_TRUE(rt.hotKeys.bound(keys::F7));
  EXPECT_TRUE(rt.hotKeys.bound(keys::F10));
}

// The key is put in the type-ahead buffer, and an empty buffer afterwards shows each routine took
// it instead of waiting.
TEST_F(HelpTest, AKeyTypedAheadEndsTheScreenAtOnce) {
  for (const char* routine : {"HELPPRIN", "HELPSTK"}) {
    rt.con.keyboard("k");
    rt.call(routine);  // the terminal has no key: a wait on it would fail
    EXPECT_EQ(rt.con.typeAheadCount(), 0u);
    expectHostBack();
  }
}

// F7 is bound to OTHER before the call. HELPPRIN binds F7 to itself at exit, so the F7 hot key
// runs the help, which takes the typed key, and never reaches OTHER.
TEST_F(HelpTest, CalledDirectlyTheRoutineBindsItsKeyToItself) {
  int otherCalls = 0;
  rt.define("OTHER", [&](Runtime&, Args&) {
    ++otherCalls;
    return Value();
  });
  rt.setKey(keys::F7, "OTHER");
  rt.con.keyboard("k");
  rt.call("HELPPRIN");
  rt.con.keyboard("k");
  rt.runHotKey(keys::F7);
  EXPECT_EQ(otherCalls, 0);
  EXPECT_EQ(rt.con.typeAheadCount(), 0u);  // the help screen took the key
}

// Eight three-row windows, each marked with a star on row 24. The help's own windows go on top of
// these eight, and the screen and the count of eight must both come back.
TEST_F(HelpTest, EightWindowsOpenBeforeTheStockHelpStillComeBack) {
  for (int i = 0; i < 8; ++i) {
    rt.call("WOPEN", {Value(i), Value(i), Value(i + 2), Value(i + 20)});
    rt.con.say(24, i, "*");
  }
  const std::string before = rt.con.saveScreen();
  rt.con.keyboard("k");
  rt.call("HELPSTK");
  EXPECT_EQ(rt.con.saveScreen(), before);
  EXPECT_EQ(rt.var("NO_LYR"), Value(8));
}

}  // namespace
}  // namespace pos::reports
