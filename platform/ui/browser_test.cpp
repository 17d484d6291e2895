#include "platform/ui/browser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/console/keys.h"
#include "platform/testing/dbf_writer.h"
#include "platform/testing/rig.h"

namespace pos {
namespace {

using namespace keys;
namespace mode = ui::browse_mode;

constexpr uint8_t kStandard = 0x07;  // "W/N"
constexpr uint8_t kEnhanced = 0x70;  // "N/W"
constexpr int kItems = 30;
// The window: two heading rows (2, 3), the separator (4), ten rows (5-14).
constexpr int kTop = 2, kFirstRow = 5, kRows = 10;

std::string code(int n) {
  char b[8];
  std::snprintf(b, sizeof b, "A%03d", n);
  return b;
}
double qty(int n) { return n * 397 % 2000; }

// One call of the key handler as it saw the browse.
struct Call {
  int mode;
  int column;
  int lastKey;
  std::string code;  // CODE of the work area's record
};

// A table ITEMS of A001..A030 written in shuffled record order, browsed in
// its index on CODE with the columns SEEN(CODE) (a routine that counts the
// rows read), QTY with "9,999" and NAME with "@!".
struct BrowserTest : ::testing::Test {
  testing::Rig rig;
  Runtime& rt = *rig.rt;
  std::vector<Call> calls;
  int reads = 0;
  // The handler's answer; by default Esc ends, anything else goes on.
  std::function<int(const Call&)> answer = [](const Call& c) {
    return c.mode == mode::Key && c.lastKey == Esc ? 0 : 1;
  };
  ui::Browse spec;

  BrowserTest() {
    testing::DbfWriter w;
    std::string err;
    EXPECT_TRUE(w.open(rig.dir.file("ITEMS.DBF"),
                       {{"CODE", 'C', 4}, {"QTY", 'N', 5}, {"NAME", 'C', 10}, {"FLAG", 'C', 1}},
                       {2026, 12, 14}, err))
        << err;
    std::vector<int> order(kItems);
    for (int i = 0; i < kItems; ++i) order[static_cast<size_t>(i)] = i + 1;
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    for (int n : order) {
      w.begin();
      w.text(0, code(n));
      w.number(1, qty(n));
      w.text(2, "item " + std::to_string(n));
      w.text(3, n % 7 == 0 ? " " : "1");
      w.end();
    }
    EXPECT_TRUE(w.close(err)) << err;
    rt.db.setExclusiveDefault(false);
    EXPECT_TRUE(rt.db.use("ITEMS"));
    EXPECT_TRUE(rt.db.area().createIndex("ITEMS", "CODE"));

    rt.con.setColor("W/N,N/W");
    rt.define("SEEN", [this](Runtime&, Args& a) {
      ++reads;
      return a.empty() ? Value() : a[0];
    });
    rt.define("KEYS", [this](Runtime& r, Args& a) {
      calls.push_back({static_cast<int>(a.at(0).n()), static_cast<int>(a.at(1).n()), r.con.lastKey(),
                       r.db.area().eof() ? "" : r.db.area().get("CODE").text()});
      return Value(answer(calls.back()));
    });
    spec.top = kTop;
    spec.left = 0;
    spec.bottom = kFirstRow + kRows - 1;
    spec.right = 39;
    spec.columns = {{"SEEN(CODE)", "KODE", ""}, {"QTY", "JML;STOK", "9,999"}, {"NAME", "NAMA", "@!"}};
    spec.handler = "KEYS";
  }

  // Runs the browse over `keys` (Esc added at the end).
  void browse(std::vector<int> keys) {
    keys.push_back(Esc);
    for (int k : keys) rig.term.pushKey(k);
    ui::browse(rt, spec);
  }
  std::string current() { return rt.db.area().get("CODE").text(); }
  std::string row(int r) { return rig.row(r).substr(0, 40); }
  uint8_t attr(int r, int c) { return rt.con.screen().at(r, c).attr; }
  // The data row (0-9) whose first cell shows enhanced; -1 when none.
  int highlighted(int column = 0) {
    const int x[] = {0, 7, 15};
    int found = -1;
    for (int r = 0; r < kRows; ++r)
      if (attr(kFirstRow + r, x[column]) == kEnhanced) found = r;
    return found;
  }
  // The last call made between two keys (modes 0 to 3).
  Call lastBetween() {
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
      if (it->mode != mode::Key) return *it;
    return {};
  }
};

// A data row as the browse shows it: the code, the quantity through
// "9,999", the name in capitals, blanks to the window's width.
std::string dataRow(int n) {
  const int v = static_cast<int>(qty(n));
  char q[8];
  if (v >= 1000) std::snprintf(q, sizeof q, "%d,%03d", v / 1000, v % 1000);
  else std::snprintf(q, sizeof q, "%5d", v);
  char b[64];
  std::snprintf(b, sizeof b, "%s \xB3 %s \xB3 %-10s%15s", code(n).c_str(), q,
                ("ITEM " + std::to_string(n)).c_str(), "");
  return b;
}

TEST_F(BrowserTest, FirstScreen) {
  rt.con.setCursorShape(1);
  answer = [this](const Call& c) {
    EXPECT_EQ(rt.con.shape(), 1) << "the handler sees the cursor as it was";
    rt.con.setColor("GR+/B");  // the browse keeps its own colours
    return c.mode == mode::Key ? 0 : 1;
  };
  browse({Down});
  EXPECT_EQ(row(2), "KODE     JML   NAMA" + std::string(21, ' '));
  EXPECT_EQ(row(3), "        STOK" + std::string(28, ' '));
  EXPECT_EQ(row(4), std::string(4, '\xCD') + "\xCD\xD1\xCD" + std::string(5, '\xCD') + "\xCD\xD1\xCD" +
                        std::string(10, '\xCD') + std::string(15, ' '));
  for (int r = 0; r < kRows; ++r) EXPECT_EQ(row(kFirstRow + r), dataRow(r + 1)) << r;
  EXPECT_NE(row(kFirstRow + 2).find("1,191"), std::string::npos);  // 3 * 397 through "9,999"
  // The current cell alone in the enhanced colour, the rest standard.
  EXPECT_EQ(highlighted(), 1);
  for (int c = 0; c < 40; ++c) {
    EXPECT_EQ(attr(kFirstRow + 1, c), c < 4 ? kEnhanced : kStandard) << c;
    EXPECT_EQ(attr(kTop, c), kStandard) << c;
  }
  EXPECT_EQ(rt.con.shape(), 1);
  EXPECT_EQ(current(), "A002");
  // Before the first key and after Down: mode 0; Esc: mode 4.
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].mode, mode::Idle);
  EXPECT_EQ(calls[0].code, "A001");
  EXPECT_EQ(calls[2].mode, mode::Key);
  EXPECT_EQ(calls[2].lastKey, Esc);
  EXPECT_EQ(calls[2].column, 1);
}

TEST_F(BrowserTest, MovesUpAndDownThroughTheRecords) {
  struct Case {
    const char* what;
    std::vector<int> keys;
    std::string current;
    int row;          // the current record's data row
    std::string top;  // the record on the first data row
    int mode;         // of the last call between keys
  };
  const std::vector<int> ten(10, Down);
  const Case cases[] = {
      {"Down", {Down}, "A002", 1, "A001", mode::Idle},
      {"Up at the first record", {Up}, "A001", 0, "A001", mode::AtTop},
      {"Down past the window", ten, "A011", 9, "A002", mode::Idle},
      {"Down, Up", {Down, Up}, "A001", 0, "A001", mode::Idle},
      {"PgDn", {PgDn}, "A011", 0, "A011", mode::Idle},
      {"PgDn, Up scrolls back one row", {PgDn, Up}, "A010", 0, "A010", mode::Idle},
      {"PgDn, Down", {PgDn, Down}, "A012", 1, "A011", mode::Idle},
      {"PgDn to the last page", {PgDn, PgDn, PgDn}, "A030", 9, "A021", mode::Idle},
      {"PgDn at the last record", {PgDn, PgDn, PgDn, PgDn}, "A030", 9, "A021", mode::AtBottom},
      {"PgDn, PgUp", {Down, Down, PgDn, PgUp}, "A003", 2, "A001", mode::Idle},
      {"PgUp at the first record", {PgUp}, "A001", 0, "A001", mode::AtTop},
      {"Ctrl+PgDn", {CtrlPgDn}, "A030", 9, "A021", mode::Idle},
      {"Ctrl+PgDn twice", {CtrlPgDn, CtrlPgDn}, "A030", 9, "A021", mode::AtBottom},
      {"Down at the last record", {CtrlPgDn, Down}, "A030", 9, "A021", mode::AtBottom},
      {"Ctrl+PgDn, Ctrl+PgUp", {CtrlPgDn, CtrlPgUp}, "A001", 0, "A001", mode::Idle},
      {"Ctrl+PgUp at the first", {CtrlPgUp}, "A001", 0, "A001", mode::AtTop},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rt.db.area().goTop();
    calls.clear();
    browse(c.keys);
    EXPECT_EQ(current(), c.current);
    EXPECT_EQ(highlighted(), c.row);
    EXPECT_EQ(row(kFirstRow).substr(0, 4), c.top);
    EXPECT_EQ(lastBetween().mode, c.mode);
    EXPECT_EQ(lastBetween().code, c.current);
  }
}

TEST_F(BrowserTest, MovesAcrossTheColumns) {
  // All three columns fit: the keys move the current column only.
  struct Case {
    std::vector<int> keys;
    int column;  // of the handler's last call, from 1
  };
  const Case wide[] = {
      {{Right}, 2},         {{Right, Right, Right}, 3}, {{Left}, 1},          {{End}, 3},
      {{End, Home}, 1},     {{CtrlEnd}, 3},             {{CtrlEnd, CtrlHome}, 1},
      {{CtrlRight}, 1},     {{Right, CtrlLeft}, 2},
  };
  for (const Case& c : wide) {
    calls.clear();
    browse(c.keys);
    EXPECT_EQ(lastBetween().column, c.column);
    EXPECT_EQ(highlighted(c.column - 1), 0);
    EXPECT_EQ(row(kTop).substr(0, 4), "KODE");
  }

  // Twelve columns wide: KODE and STOK fit side by side, NAMA alone.
  spec.right = 11;
  struct Narrow {
    const char* what;
    std::vector<int> keys;
    int column;
    std::string heading;  // the first heading row
  };
  const Narrow narrow[] = {
      {"Right onto the window's last column", {Right}, 2, "KODE     JML"},
      {"Right beyond the window pans", {Right, Right}, 3, "NAMA        "},
      {"End: the last column shown", {End}, 2, "KODE     JML"},
      {"Home: the first column shown", {Right, Right, Home}, 3, "NAMA        "},
      {"Ctrl+Right shows the next column", {CtrlRight}, 2, "  JML       "},
      {"Ctrl+Right at the last", {CtrlRight, CtrlRight, CtrlRight}, 3, "NAMA        "},
      {"Ctrl+Left", {CtrlEnd, CtrlLeft}, 2, "  JML       "},
      {"Ctrl+End", {CtrlEnd}, 3, "NAMA        "},
      {"Ctrl+Home", {CtrlEnd, CtrlHome}, 1, "KODE     JML"},
      {"Left back onto the window", {CtrlEnd, Left, Left}, 1, "KODE     JML"},
  };
  for (const Narrow& c : narrow) {
    SCOPED_TRACE(c.what);
    calls.clear();
    browse(c.keys);
    EXPECT_EQ(lastBetween().column, c.column);
    EXPECT_EQ(rig.row(kTop).substr(0, 12), c.heading);
  }
  EXPECT_EQ(rig.row(kFirstRow).substr(0, 12), "A001 \xB3   397");
}

TEST_F(BrowserTest, HandlerResults) {
  // The handler's answer to the key 'k' after it has done `act` in the
  // browse's work area.
  struct Case {
    const char* what;
    std::function<void(table::WorkArea&)> act;
    int result;
    std::string current;
    int row;
    bool ended;  // the browse ended at 'k'
  };
  const Case cases[] = {
      {"0 ends", [](table::WorkArea&) {}, 0, "A002", 1, true},
      {"1 goes on", [](table::WorkArea&) {}, 1, "A002", 1, false},
      {"2 reads the rows around the handler's record", [](table::WorkArea& a) { a.seek(Value("A020")); }, 2,
       "A020", 1, false},
      {"1 after a move does too", [](table::WorkArea& a) { a.seek(Value("A015")); }, 1, "A015", 1, false},
      {"left at the end: one record back", [](table::WorkArea& a) { a.goBottom(), a.skip(1); }, 2, "A030", 9,
       false},
      {"a failed seek leaves the end too", [](table::WorkArea& a) { a.seek(Value("B")); }, 1, "A030", 9, false},
      {"the table closed: the browse ends", [this](table::WorkArea&) { rt.db.closeArea(); }, 1, "", -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!rt.db.area().used()) rt.db.use("ITEMS"), rt.db.area().ordListAdd("ITEMS");
    rt.db.area().goTop();
    calls.clear();
    answer = [&](const Call& call) {
      if (call.mode != mode::Key) return 1;
      if (call.lastKey == Esc) return 0;
      c.act(rt.db.area());
      return c.result;
    };
    rig.term.pushKeys({Down, 'k'});
    if (!c.ended) rig.term.pushKey(Esc);
    ui::browse(rt, spec);
    EXPECT_EQ(rig.term.keysLeft(), 0u);
    if (c.row < 0) continue;
    EXPECT_EQ(current(), c.current);
    EXPECT_EQ(highlighted(), c.row);
    EXPECT_EQ(calls.back().code, c.current);
  }
}

TEST_F(BrowserTest, ResultOneReadsTheCurrentRowAgain) {
  rt.vars.makePublic("MARK") = Value(" ");
  spec.columns[0].text = "SEEN(CODE) + MARK";
  answer = [this](const Call& c) {
    if (c.mode == mode::Key && c.lastKey == 'x') rt.vars.assign("MARK", Value("*"));
    return c.mode == mode::Key && c.lastKey == Esc ? 0 : 1;
  };
  browse({Down, 'x'});
  EXPECT_EQ(row(kFirstRow).substr(0, 5), "A001 ");
  EXPECT_EQ(row(kFirstRow + 1).substr(0, 5), "A002*");
  EXPECT_EQ(row(kFirstRow + 2).substr(0, 5), "A003 ");
}

TEST_F(BrowserTest, ReadsOnlyTheRowsThatComeIn) {
  // Rows read for each key: the rows that come into the window, and the
  // current row once more after the handler's result 1.
  struct Case {
    const char* what;
    std::vector<int> keys;
    int reads;  // after the first screen (ten rows and the current one)
  };
  const std::vector<int> nine(9, Down);
  const Case cases[] = {
      {"nothing", {}, 0},
      {"Down within the window", {Down}, 1},
      {"Down to the window's last row", nine, 9},
      {"Down past it", [&] { auto k = nine; k.push_back(Down); return k; }(), 9 + 2},
      {"Up past the top", {PgDn, Up}, 11 + 2},
      {"PgDn", {PgDn}, 11},
      {"Ctrl+PgDn", {CtrlPgDn}, 11},
      {"a column", {Right}, 1},
      {"Up at the first record", {Up}, 1},
      {"another key", {'z'}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rt.db.area().goTop();
    reads = 0;
    browse(c.keys);
    EXPECT_EQ(reads, kRows + 1 + c.reads);
  }
}

TEST_F(BrowserTest, FilterHidesRecords) {
  rt.db.area().setFilter("FLAG = \"1\"");
  rt.db.area().goTop();
  browse({PgDn, PgDn, Down, Down});
  // A007, A014, A021 and A028 never show. The second page starts at A024,
  // and the window fills up to the last record.
  EXPECT_EQ(current(), "A026");
  EXPECT_EQ(highlighted(), 6);
  const char* shown[] = {"A019", "A020", "A022", "A023", "A024", "A025", "A026", "A027", "A029", "A030"};
  for (int r = 0; r < kRows; ++r) EXPECT_EQ(row(kFirstRow + r).substr(0, 4), shown[r]) << r;
  EXPECT_EQ(lastBetween().mode, mode::Idle);
}

TEST_F(BrowserTest, NoRecordToShow) {
  rt.db.area().setFilter("FLAG = \"Z\"");
  rt.db.area().goTop();
  browse({Down, PgDn, CtrlPgUp, Right});
  ASSERT_EQ(calls.size(), 6u);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(calls[i].mode, mode::NoRecord) << i;
  EXPECT_EQ(calls[5].mode, mode::Key);
  EXPECT_EQ(calls[4].column, 2);
  EXPECT_EQ(row(kTop).substr(0, 4), "KODE");
  for (int r = 0; r < kRows; ++r) EXPECT_EQ(row(kFirstRow + r), std::string(40, ' ')) << r;
  EXPECT_TRUE(rt.db.area().eof());
  EXPECT_EQ(reads, 1);  // the blank record, for the widths
}

TEST_F(BrowserTest, StartsAtTheEndOnTheLastRecord) {
  rt.db.area().seek(Value("Z"));
  ASSERT_TRUE(rt.db.area().eof());
  browse({});
  EXPECT_EQ(current(), "A030");
  EXPECT_EQ(highlighted(), 9);
}

TEST_F(BrowserTest, HotKeysRunWhileItWaits) {
  int ran = 0;
  rt.hotKeys.set(F2, [&](const HotKeyCall& c) {
    ++ran;
    EXPECT_EQ(c.key, F2);
  });
  browse({F2, Down, F2});
  EXPECT_EQ(ran, 2);
  for (const Call& c : calls) EXPECT_NE(c.lastKey == F2 && c.mode == mode::Key, true);
  ASSERT_EQ(calls.size(), 3u);  // before the first key, after Down, Esc
  EXPECT_EQ(current(), "A002");
}

}  // namespace
}  // namespace pos
