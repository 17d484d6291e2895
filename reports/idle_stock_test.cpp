#include "reports/idle_stock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console/keys.h"
#include "platform/testing/dbf_writer.h"
#include "reports/reports_test_util.h"
#include "screen/window.h"

namespace pos::reports {
namespace {

using namespace keys;

constexpr uint8_t kHost = 0x07;  // "W/N"
constexpr int64_t kLineMs = 400;  // the pause after each line
constexpr int64_t kWaitMs = 5000;

struct Stock {
  const char* sku;
  double krt, box, pcs;
};

// A stock table and an item master made by hand, under a host's screen in
// "W/N".
struct IdleStockTest : ReportsTest {
  std::vector<std::string> lines;  // the screen at each pause, after its line
  int64_t displayFrom = 0;         // when the display starts

  // Listed: 01000001 (in the master), 01000003 (not in it, too many pieces
  // for "9999") and 01000005; not listed: a code of 02, stock all 0.
  std::vector<Stock> stock = {{"02000004", 5, 5, 5},
                              {"01000001", 3, 2, 1},
                              {"01000002", 0, 0, 0},
                              {"01000005", 1, 0, 0},
                              {"01000003", 0, 0, 12345}};

  IdleStockTest() : ReportsTest("W/N") {
    rt.con.setWaitHook([this] {
      rt.db.releaseReadLocks();
      if (rig.clock.nowMs() >= displayFrom) lines.push_back(rt.con.saveScreen());
    });
    write("MASTPOS", {{"M_SKU", 'C', 8}, {"M_NAMA", 'C', 30}, {"M_BOX", 'N', 5}, {"M_PCS", 'N', 5}, {"M_SIZE", 'C', 8}},
          {{"01000001", "SUSU BUBUK COKLAT 400G EXTRA PANJANG", 12, 6, "400G"},
           {"01000005", "BEDAK", 1, 1000, "100ML"}});
    index("MASTPOS", "MASTPOS1", "M_SKU");
  }

  void write(const std::string& table, const std::vector<testing::DbfField>& fields,
             const std::vector<testing::DbfRow>& rows) {
    ASSERT_EQ(testing::writeTable(rig.dir.file(table + ".DBF"), fields, rows, {2026, 12, 14}), "");
  }
  void index(const std::string& table, const std::string& file, const std::string& key) {
    other.use(table, std::nullopt, true);
    other.area().createIndex(file, key);
    other.closeAll();
  }
  void writeStock() {
    std::vector<testing::DbfRow> rows;
    for (const Stock& s : stock) rows.push_back({s.sku, Value(s.krt, 0), Value(s.box, 0), Value(s.pcs, 0)});
    write("INDISTK", {{"I_SKU", 'C', 8}, {"I_KRT", 'N', 6}, {"I_BOX", 'N', 6}, {"I_PCS", 'N', 8}}, rows);
    index("INDISTK", "INDISTK", "I_SKU");
  }

  // Runs AFTERDAK with `key` arriving `afterLines` lines into the display
  // (or, when negative, that many milliseconds after the call).
  void run(int key, int afterLines) {
    writeStock();
    lines.clear();
    displayFrom = rig.clock.nowMs() + kWaitMs;
    const int64_t at = rig.clock.nowMs() + (afterLines < 0 ? -afterLines : kWaitMs + kLineMs * afterLines);
    rig.term.pushKeyAt(at, key);
    rt.call("AFTERDAK");
  }
  std::string cells(const std::string& shot, int r, int c, size_t n) { return imageRow(shot, r).substr(c, n); }
  // After every way out: every table closed, the cursor hidden, the host's
  // colour in force.
  void expectEnd() {
    EXPECT_TRUE(noTableOpen());
    EXPECT_EQ(rt.db.current(), 1);
    EXPECT_EQ(rt.con.shape(), 0);
    EXPECT_EQ(rt.con.color(), "W/N");
    EXPECT_EQ(rig.term.keysLeft(), 0u);
  }
};

// The text of a listed line at its columns.
const std::string kLine1Name = std::string("SUSU BUBUK COKLAT 400G EXTRA") + "  12/  6/400G    ";
const std::string kLine1Stock = "   3      2      1";
const std::string kLine3Stock = "   0      0   ****";
const std::string kLine5Name = std::string("BEDAK") + std::string(23, ' ') + "   1/***/100ML   ";
const std::string kLine5Stock = "   1      0      0";

TEST_F(IdleStockTest, AKeyWithinFiveSecondsGoesBackToTheHostWhole) {
  for (int key : {int{'k'}, F6, Enter}) {
    SCOPED_TRACE(key);
    rt.db.select(1);
    ASSERT_TRUE(rt.db.use("MASTPOS"));  // a host's table, where the stock goes
    const int64_t start = rig.clock.nowMs();
    run(key, -3000);
    EXPECT_EQ(rig.clock.nowMs() - start, 3000);
    EXPECT_EQ(rt.con.saveScreen(), host);
    EXPECT_EQ(rt.con.typeAheadCount(), 1u);
    EXPECT_EQ(rt.con.inkeyNow(), key);
    expectEnd();
  }
}

TEST_F(IdleStockTest, LinesFromRowFiveScrollingAtRowTwentyOneInANewColourEachPass) {
  rt.vars.makePublic("I") = Value("host's");
  run('q', 30);
  ASSERT_EQ(lines.size(), 30u);
  const std::string& first = lines[0];
  EXPECT_EQ(imageRow(first, 0), std::string(80, '\xC4'));
  EXPECT_EQ(imageRow(first, 1),
            "                  PERSEDIAAN STOCK SETELAH PEMBUATAN  FAKTUR TERAKHIR" + cells(host, 1, 69, 11));
  EXPECT_EQ(imageRow(first, 2), std::string(80, '\xC4'));
  EXPECT_EQ(imageRow(first, 3),
            "  KODE      N A M A                          SIZE            CRT    BOX    PCS  ");
  EXPECT_EQ(imageRow(first, 4), std::string(80, '\xCD'));
  EXPECT_EQ(imageRow(first, 5),
            "  01000001  " + kLine1Name + std::string(3, ' ') + kLine1Stock + "  ");
  EXPECT_EQ(imageRow(first, 6), std::string(80, ' '));
  EXPECT_EQ(imageRow(first, 24), imageRow(host, 24));
  EXPECT_EQ(imageAttr(first, 5, 2), kHost);
  // The item the master lacks: no name part.
  EXPECT_EQ(imageRow(lines[1], 6), "  01000003" + std::string(50, ' ') + kLine3Stock + "  ");
  EXPECT_EQ(cells(lines[2], 7, 12, 45), kLine5Name);
  EXPECT_EQ(cells(lines[2], 7, 60, 18), kLine5Stock);

  // Line n is written on row 5 + n up to row 21; from then on the rows move
  // up and it goes on row 21.
  const char* codes[] = {"01000001", "01000003", "01000005"};
  for (int n = 0; n < 30; ++n) {
    const int row = n < 17 ? 5 + n : 21;
    EXPECT_EQ(cells(lines[static_cast<size_t>(n)], row, 2, 8), codes[n % 3]) << n;
    if (n >= 17) {
      EXPECT_EQ(cells(lines[static_cast<size_t>(n)], 5, 2, 8), codes[(n - 16) % 3]) << n;
    }
  }
  // Each pass after the first in the next colour, "w+/1" to "w+/8", then
  // "w+/1" again: passes of three lines; the last screen holds lines 13 to 29.
  const std::string& last = lines.back();
  for (int n = 13; n < 30; ++n) {
    const int pass = n / 3;  // 0: the host's colour
    const uint8_t want = pass == 0 ? kHost : static_cast<uint8_t>((((pass - 1) % 8 + 1) << 4) | 0x0F);
    EXPECT_EQ(imageAttr(last, 5 + n - 13, 2), want) << n;
  }
  // The row that came free at the bottom is blank in the colour in force.
  EXPECT_EQ(imageAttr(last, 21, 1), 0x1F);
  EXPECT_EQ(imageAttr(last, 21, 79), 0x1F);

  EXPECT_EQ(rt.con.saveScreen(), host);
  EXPECT_EQ(rt.con.typeAheadCount(), 1u);
  EXPECT_EQ(rt.con.inkeyNow(), 'q');
  EXPECT_EQ(rt.var("I"), Value('q'));
  expectEnd();
}

TEST_F(IdleStockTest, TheKeyThatEndsTheDisplayComesBackAsItsLowByte) {
  struct Case {
    int key;
    int read;  // what the host reads next
  };
  for (const Case& c : {Case{'x', 'x'}, Case{';', Enter}, Case{F6, 251}, Case{AltF2, 256 - 31}}) {
    SCOPED_TRACE(c.key);
    rt.con.keyboard("");
    run(c.key, 2);
    EXPECT_EQ(lines.size(), 2u);
    EXPECT_EQ(rt.con.saveScreen(), host);
    EXPECT_EQ(rt.con.typeAheadCount(), 1u);
    EXPECT_EQ(rt.con.inkeyNow(), c.read);
    expectEnd();
  }
}

TEST_F(IdleStockTest, NineWindowsOpen) {
  for (int i = 0; i < 9; ++i) screen::WOPEN(rt, 24, i, 24, i);
  const std::string before = rt.con.saveScreen();
  run('q', 1);
  // The tenth window saved nothing: rows 1-23, columns 1-79 come back from
  // the rectangle kept, row 0 and column 0 keep the display's lines.
  const std::string after = rt.con.saveScreen();
  EXPECT_EQ(imageRow(after, 0), std::string(80, '\xC4'));
  for (int r = 1; r < 24; ++r) {
    EXPECT_EQ(imageRow(after, r).substr(1), imageRow(before, r).substr(1)) << r;
    EXPECT_EQ(imageRow(after, r)[0], r == 2 ? '\xC4' : r == 4 ? '\xCD' : ' ') << r;
  }
  EXPECT_EQ(imageRow(after, 24), imageRow(before, 24));
  EXPECT_EQ(rt.var("NO_LYR"), Value(9));
  expectEnd();
}

TEST_F(IdleStockTest, NoListedItem) {
  stock = {{"02000004", 5, 5, 5}, {"01000002", 0, 0, 0}};
  run('q', 3);
  ASSERT_EQ(lines.size(), 3u);
  // The blank end record: a blank code and zeros, no name part, a new
  // colour with every line.
  for (int n = 0; n < 3; ++n) {
    EXPECT_EQ(imageRow(lines[2], 5 + n), std::string(60, ' ') + "   0      0      0  ") << n;
    EXPECT_EQ(imageAttr(lines[2], 5 + n, 60), n == 0 ? kHost : static_cast<uint8_t>((n << 4) | 0x0F)) << n;
  }
  expectEnd();
}

TEST_F(IdleStockTest, ATableInUseShowsNothing) {
  writeStock();
  for (const char* held : {"INDISTK", "MASTPOS"}) {
    SCOPED_TRACE(held);
    ASSERT_TRUE(other.use(held, std::nullopt, true));
    lines.clear();
    const int64_t start = rig.clock.nowMs();
    rt.call("AFTERDAK");
    other.closeAll();
    // Five tries a second apart, then the five seconds' wait.
    EXPECT_EQ(rig.clock.nowMs() - start, 10000);
    EXPECT_EQ(rt.con.saveScreen(), host);
    EXPECT_EQ(rt.con.typeAheadCount(), 0u);
    expectEnd();
  }
}

}  // namespace
}  // namespace pos::reports
