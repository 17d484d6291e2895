#include "reports/price_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/console/keys.h"
#include "platform/expr/picture.h"
#include "platform/testing/shop_tables.h"
#include "reports/reports_test_util.h"
#include "tables/access.h"
#include "tables/tables_test_util.h"

namespace pos::reports {
namespace {

using namespace keys;

constexpr int kHeadRow = 8, kFirstRow = 11, kRows = 10;
constexpr uint8_t kStandard = 0x07, kEnhanced = 0x70;  // "w/n": W/N and N/W
// The host's colour string: neither its standard colour nor its enhanced
// one is "w/n"'s, so a browse drawn in it shows.
constexpr char kHostColour[] = "W+/B,GR+/R";

// An item as the price list shows it.
struct Item {
  uint32_t recno;
  std::string sku, name, urt;
  std::string row;  // its browse row, columns 3 to 76
};

std::string trimmed(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// A demo shop of 60 items under a host's screen in kHostColour.
struct PriceListTest : ReportsTest {
  std::vector<std::string> shots;  // the screen each time F2 was pressed
  std::vector<std::string> waits;  // the screen at each wait of the console
  std::vector<bool> f6Bound;       // whether F6 was bound, each time F2 was pressed

  PriceListTest() : ReportsTest(kHostColour) {
    testing::TestShop opt;
    opt.dir = rig.dir.path();
    opt.items = 60;
    EXPECT_EQ(testing::makeTestShop(rig.env, opt), "");
    rt.vars.makePublic("MASTER") = Value("KASIR");
    rt.vars.makePublic("INVOICE") = Value("FAKTUR");
    rt.vars.makePublic("SKU") = Value("caller's");
    rt.setKey(F6, "DAFHRG");
    rt.hotKeys.set(F2, [this](const HotKeyCall&) {
      shots.push_back(rt.con.saveScreen());
      f6Bound.push_back(rt.hotKeys.bound(F6));
    });
    rt.con.setWaitHook([this] {
      rt.db.releaseReadLocks();
      waits.push_back(rt.con.saveScreen());
    });
  }

  // The items in use of the master in `folder`, in the order of `index`;
  // the stock column from the stock table of this folder.
  std::vector<Item> items(const std::string& index, const std::string& folder = ".") {
    table::WorkArea& stock = (other.select(2), other.use("INDISTK"), other.area());
    stock.ordListAdd("INDISTK");
    other.select(1);
    other.use(folder + "/MASTPOS");
    table::WorkArea& m = other.area();
    m.ordListAdd(folder + "/" + index);
    m.setFilter("M_PAKAI = \"1\"");
    std::vector<Item> out;
    for (m.goTop(); !m.eof(); m.skip()) {
      Item it{m.recno(), m.get("M_SKU").text(), m.get("M_NAMA").text(), m.get("M_URT").text(), {}};
      const Value qty = stock.seek(Value(it.sku)) ? stock.get("I_PCSTK") : Value(0);
      it.row = it.name + "  " + m.get("M_SIZE").text() + " \xB3 " + expr::transform(m.get("M_SELL"), "9,999,999") +
               " \xB3 " + expr::transform(qty, "9,999") + " \xB3 " + it.sku + "   ";
      out.push_back(it);
    }
    other.closeAll();
    return out;
  }

  Value run(std::vector<int> keys) {
    for (int k : keys) rig.term.pushKey(k);
    return rt.call("DAFHRG", {Value("HOST"), Value(0), Value("")});
  }
  // The keys of a text typed, then `then`.
  static std::vector<int> typed(std::string_view s, std::initializer_list<int> then = {}) {
    std::vector<int> keys(s.begin(), s.end());
    keys.insert(keys.end(), then);
    return keys;
  }

  std::string browseRow(const std::string& shot, int r) { return imageRow(shot, kFirstRow + r).substr(3, 74); }
  // The attributes of screen row `row`, columns 3 to 76.
  static std::string browseAttrs(const std::string& shot, int row) {
    std::string out;
    for (int c = 3; c <= 76; ++c) out += static_cast<char>(imageAttr(shot, row, c));
    return out;
  }
  // The data row shown in the enhanced colour (-1: none).
  int current(const std::string& shot) {
    for (int r = 0; r < kRows; ++r)
      if (imageAttr(shot, kFirstRow + r, 3) == kEnhanced) return r;
    return -1;
  }
  std::string currentRow(const std::string& shot) { return browseRow(shot, current(shot)); }

  // Leaving with Esc: the host's screen and colour back, F6 bound, no
  // table open, SKU holding `sku`.
  void expectLeftWith(const Value& result, const std::string& sku) {
    EXPECT_EQ(result, Value(0));
    EXPECT_EQ(rt.con.saveScreen(), host);
    EXPECT_EQ(rt.con.color(), kHostColour);
    EXPECT_EQ(rt.var("NO_LYR"), Value(0));
    EXPECT_TRUE(rt.hotKeys.bound(F6));
    EXPECT_TRUE(noTableOpen());
    EXPECT_EQ(rt.db.current(), 1);
    EXPECT_EQ(rt.var("SKU"), Value(sku));
    EXPECT_EQ(rig.term.keysLeft(), 0u);
  }
};

TEST_F(PriceListTest, FirstPassShowsTheItemsInUseInBarcodeOrder) {
  const std::vector<Item> all = items("MASTPOS2");
  ASSERT_GT(all.size(), 2u * kRows);
  rig.term.pushKey(F2);
  rt.db.select(5);
  ASSERT_TRUE(rt.db.use("GROUP"));  // a host's table, closed by the price list
  const Value result = run({Esc});
  ASSERT_EQ(shots.size(), 1u);
  const std::string& s = shots[0];
  const std::string rule(76, '\xCD');
  EXPECT_EQ(imageRow(s, 2).substr(1, 78), "\xD5" + rule + "\xB8");
  const char* banner[] = {
      "XX..XXX.XXX.XXX.XXX.XXX.....X.X.XXX.XXX..XXXX.XXX",
      "X.X.X.X.X....X..X.X.X.X.....X.X.X.X.X.X..X....X.X",
      "X.X.XXX.XX...X..XXX.XXX.....XXX.XXX.XXX..XXXX.XXX",
      "XX..X.X.X....X..X.X.X..X....X.X.X.X.X..X.XXXX.X.X",
  };
  for (int r = 0; r < 4; ++r) {
    std::string cells = banner[r];
    for (char& c : cells) c = c == 'X' ? '\xB2' : ' ';
    EXPECT_EQ(imageRow(s, 3 + r).substr(1, 78), "\xB3" + std::string(13, ' ') + cells + std::string(14, ' ') + "\xB3");
  }
  EXPECT_EQ(imageRow(s, 7).substr(2, 76), "\xD5" + std::string(74, '\xCD') + "\xB8");
  EXPECT_EQ(imageRow(s, kHeadRow).substr(3, 74),
            "            NAMA BARANG" + std::string(17, ' ') + "       HARGA    STOK   KODE" + std::string(7, ' '));
  EXPECT_EQ(imageRow(s, kHeadRow + 1).substr(3, 74), std::string(46, ' ') + "NORMAL    TOKO" + std::string(14, ' '));
  EXPECT_EQ(imageRow(s, kHeadRow + 2).substr(3, 74),
            std::string(41, '\xCD') + "\xD1" + std::string(11, '\xCD') + "\xD1" + std::string(7, '\xCD') + "\xD1" +
                std::string(9, '\xCD') + "   ");
  for (int r = 0; r < kRows; ++r) EXPECT_EQ(browseRow(s, r), all[static_cast<size_t>(r)].row) << r;
  EXPECT_EQ(current(s), 0);
  EXPECT_EQ(imageRow(s, 21).substr(2, 76), "\xD4" + std::string(74, '\xCD') + "\xBE");
  EXPECT_EQ(imageRow(s, 23).substr(1, 78), "\xD4" + std::string(8, '\xCD') + "F1=KODE/NAMA" + std::string(56, '\xCD') + "\xBE");
  EXPECT_EQ(imageAttr(s, 2, 1), 0x07);  // "w/n"
  EXPECT_EQ(f6Bound, std::vector<bool>{false});
  expectLeftWith(result, all[0].sku);
}

TEST_F(PriceListTest, OnlyFlagsBeginningWithOneShow) {
  // A master of four items, in barcode order, whose two-character flags
  // are " 1", "12", "01" and "1": only the second and the last begin with "1".
  const std::vector<testing::DbfField> fields = {{"M_SKU", 'C', 8},  {"M_NAMA", 'C', 30}, {"M_SIZE", 'C', 8},
                                               {"M_URT", 'C', 13}, {"M_SELL", 'N', 12, 2}, {"M_PAKAI", 'C', 2}};
  const std::vector<testing::DbfRow> rows = {
      {Value("A0000001"), Value("TEH CELUP"), Value("25S"), Value("8990000000001"), Value(4750), Value(" 1")},
      {Value("A0000002"), Value("KOPI BUBUK"), Value("200G"), Value("8990000000002"), Value(12500), Value("12")},
      {Value("A0000003"), Value("GULA PASIR"), Value("1KG"), Value("8990000000003"), Value(14000), Value("01")},
      {Value("A0000004"), Value("BERAS"), Value("5KG"), Value("8990000000004"), Value(65000), Value("1")},
  };
  ASSERT_EQ(testing::writeTable(rig.dir.file("MASTPOS.DBF"), fields, rows, {2026, 12, 14}), "");
  ASSERT_TRUE(other.use("MASTPOS", std::nullopt, true));
  for (const auto& [file, key] : {std::pair{"MASTPOS1.NTX", "M_SKU"}, std::pair{"MASTPOS2.NTX", "M_URT"},
                                  std::pair{"MASTPOS4.NTX", "UPPER(M_NAMA)"}})
    ASSERT_TRUE(other.area().createIndex(file, key));
  other.closeAll();

  const Value result = run({F2, Esc});
  ASSERT_EQ(shots.size(), 1u);
  // "|" stands for the column separator 0xB3; no item has a stock row.
  std::vector<std::string> shown = {
      "KOPI BUBUK                      200G     |    12,500 |     0 | A0000002   ",
      "BERAS                           5KG      |    65,000 |     0 | A0000004   ",
  };
  for (std::string& row : shown) std::replace(row.begin(), row.end(), '|', '\xB3');
  shown.resize(kRows, std::string(74, ' '));
  for (int r = 0; r < kRows; ++r) EXPECT_EQ(browseRow(shots[0], r), shown[static_cast<size_t>(r)]) << r;
  expectLeftWith(result, "A0000002");
}

TEST_F(PriceListTest, EnterOpensTheNextBrowseAtTheItemsBarcode) {
  const std::vector<Item> all = items("MASTPOS2");
  // An item further down whose barcode no other item in use begins with.
  size_t k = 3;
  auto unique = [&](size_t i) {
    const std::string key = trimmed(all[i].urt.substr(0, 13));
    if (key.empty()) return false;
    for (size_t j = 0; j < all.size(); ++j)
      if (j != i && all[j].urt.compare(0, key.size(), key) == 0) return false;
    return true;
  };
  while (k + 1 < all.size() && !unique(k)) ++k;
  ASSERT_LT(k + 1, all.size()) << "no item but the last has a barcode of its own";
  std::vector<int> keys(k, Down);
  for (int key : {Enter, F2, Down, Esc}) keys.push_back(key);
  rt.vars.makePublic("BARCO");  // a caller's, which the price list changes
  const Value result = run(keys);
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(browseRow(shots[0], 0), all[k].row);
  EXPECT_EQ(current(shots[0]), 0);
  // The browse opened again draws in "w/n", though the key handler set the
  // host's colour again before Enter: headings and rows in W/N, the name
  // column of the current row in N/W.
  for (int row = kHeadRow; row < kFirstRow + kRows; ++row) {
    const std::string name(40, static_cast<char>(row == kFirstRow ? kEnhanced : kStandard));
    EXPECT_EQ(browseAttrs(shots[0], row), name + std::string(34, static_cast<char>(kStandard))) << row;
  }
  EXPECT_EQ(rt.var("BARCO"), Value(all[k + 1].urt.substr(0, 13)));
  expectLeftWith(result, all[k + 1].sku);
}

TEST_F(PriceListTest, SearchByCodeByNameAndNotFound) {
  const std::vector<Item> byBarcode = items("MASTPOS2");
  const std::vector<Item> byCode = items("MASTPOS1");
  std::vector<Item> byName = items("MASTPOS4");
  // A code from the middle, typed whole; the first four letters of a name,
  // typed in lower case.
  const Item& wanted = byCode[byCode.size() / 2];
  const auto alpha = std::find_if(byName.begin(), byName.end(), [](const Item& it) {
    return it.name.size() > 4 && std::isalpha(static_cast<unsigned char>(it.name[0]));
  });
  ASSERT_NE(alpha, byName.end());
  std::string lower = alpha->name.substr(0, 4);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The first item in name order whose name begins so, in any case.
  const auto named = std::find_if(byName.begin(), byName.end(),
                                  [&](const Item& it) { return upper(it.name.substr(0, 4)) == upper(lower); });

  struct Case {
    const char* what;
    std::vector<int> keys;  // after F1
    std::string row;        // the current row afterwards
    std::string next;       // the row under it
    bool notFound;          // " Tidak ketemu " shown
  };
  const size_t w = static_cast<size_t>(&wanted - byCode.data());
  const size_t n = static_cast<size_t>(named - byName.begin());
  const Case cases[] = {
      {"a code: the item-code order", typed(wanted.sku, {Enter}), wanted.row, byCode[w + 1].row, false},
      {"a name in lower case: the name order", typed(lower, {Enter}), named->row,
       byName[n + 1].row, false},
      {"nothing typed: the first item by code", {Enter}, byCode[0].row, byCode[1].row, false},
      {"Esc: the same", typed("12", {Esc}), byCode[0].row, byCode[1].row, false},
      {"not found: the same record in barcode order", typed("QQQQ", {Enter, 'x'}),
       byBarcode[1].row, byBarcode[2].row, true},
  };
  rt.vars.makePublic("GETLIST") = Value::array({Value::array({Value(0), Value(0), Value("X"), Value("")})});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shots.clear();
    waits.clear();
    std::vector<int> keys{Down, F1, F2};
    keys.insert(keys.end(), c.keys.begin(), c.keys.end());
    keys.push_back(F2);
    keys.push_back(Esc);
    const Value result = run(keys);
    ASSERT_EQ(shots.size(), 2u);
    // The search line on row 22, under the browse box.
    EXPECT_EQ(imageRow(shots[0], 22).substr(4, 26), "KODE/NAMA : " + std::string(14, ' '));
    EXPECT_EQ(currentRow(shots[1]), c.row);
    EXPECT_EQ(browseRow(shots[1], current(shots[1]) + 1), c.next);
    EXPECT_EQ(imageRow(shots[1], 22), "w\xB3" + std::string(76, ' ') + "\xB3w");  // the search line gone
    bool told = false;
    for (const std::string& s : waits) told = told || imageRow(s, 22).find(" Tidak ketemu ") != std::string::npos;
    EXPECT_EQ(told, c.notFound);
    // The item current at Esc goes to the caller's SKU, public though it is.
    const std::string sku = c.row.substr(c.row.size() - 11, 8);
    expectLeftWith(result, sku);
    // The host's entry list keeps its field.
    EXPECT_EQ(rt.var("GETLIST").arr()->size(), 1u);
  }
}

TEST_F(PriceListTest, MasterFromTheFolderDirekNamesWhenMasterBeginsWithToko) {
  testing::TestShop opt;
  opt.dir = rig.dir.file("pusat");
  opt.items = 20;
  opt.seed = 2;
  ASSERT_EQ(testing::makeTestShop(rig.env, opt), "");
  const std::string here = items("MASTPOS2")[0].row;
  const std::string there = items("MASTPOS2", "pusat")[0].row;
  ASSERT_NE(here, there);
  struct Case {
    const char* master;
    const char* direk;
    const std::string& first;
  };
  const Case cases[] = {
      {"TOKO PUSAT", "pusat", there},
      {"TOKO", "pusat/", there},
      {"TOKO1", opt.dir.c_str(), there},
      {"TOKO", "", here},  // an empty folder: the current one
      {"tok", "pusat", here},
      {"toko", "pusat", here},
      {"TOK", "pusat", here},
      {" TOKO", "pusat", here},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.master) + " " + c.direk);
    rt.vars.makePublic("MASTER") = Value(c.master);
    rt.vars.makePublic("DIREK") = Value(c.direk);
    shots.clear();
    const Value result = run({F2, Esc});
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(browseRow(shots[0], 0), c.first);
    expectLeftWith(result, c.first.substr(c.first.size() - 11, 8));
  }
}

TEST_F(PriceListTest, F6InsideChangesNothing) {
  const std::vector<Item> all = items("MASTPOS2");
  const Value result = run({Down, F2, F6, F2, Esc});
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_EQ(shots[1], shots[0]);
  EXPECT_EQ(currentRow(shots[1]), all[1].row);
  expectLeftWith(result, all[1].sku);
}

TEST_F(PriceListTest, NoItemInUse) {
  ASSERT_TRUE(other.use("MASTPOS", std::nullopt, true));
  table::WorkArea& m = other.area();
  for (m.goTop(); !m.eof(); m.skip()) m.put("M_PAKAI", Value(" "));
  other.closeAll();
  const Value result = run({F2, Down, PgDn, F2, Esc});
  ASSERT_EQ(shots.size(), 2u);
  for (int r = 0; r < kRows; ++r) EXPECT_EQ(browseRow(shots[1], r), std::string(74, ' ')) << r;
  EXPECT_EQ(imageRow(shots[1], kHeadRow).substr(3, 23), "            NAMA BARANG");
  expectLeftWith(result, std::string(8, ' '));
}

TEST_F(PriceListTest, ACallersPrivateSkuReceivesTheCode) {
  const std::vector<Item> all = items("MASTPOS2");
  rt.vars.release("SKU");
  rt.define("CALLER", [](Runtime& r, Args&) {
    r.vars.makePrivate("SKU", Value(""));
    r.call("DAFHRG");
    return r.var("SKU");
  });
  rig.term.pushKeys({Down, Down, Esc});
  EXPECT_EQ(rt.call("CALLER"), Value(all[2].sku));
  EXPECT_FALSE(rt.vars.exists("SKU"));
}

// Leaving on a failure way: the outer window with its banner stays, "w/n"
// stays in force, F6 stays unbound, no table is open.
struct FailureCase {
  const char* held;     // the table another station holds exclusively
  const char* invoice;  // INVOICE
  std::vector<std::string> marked;  // files left marked locked (0x1A)
};

TEST_F(PriceListTest, TablesInUseByAnotherStation) {
  // The station's shop in a folder of its own inside the temp area, so that
  // the INVOICE names that leave it point at invoice tables of the test:
  // in the parent folder (the fixture's shop), in a sibling and in a child.
  testing::TestShop opt;
  opt.dir = rig.dir.file("kasir");
  opt.items = 10;
  ASSERT_EQ(testing::makeTestShop(rig.env, opt), "");
  const std::string parent = rig.dir.file("FAKTUR.DBF");
  const std::vector<std::string> outside = {parent, rig.dir.file("shop/FAKTUR.DBF"), opt.dir + "/sub/FAKTUR.DBF"};
  for (const std::string& f : outside) {
    if (f != parent) {
      std::filesystem::create_directories(std::filesystem::path(f).parent_path());
      std::filesystem::copy_file(parent, f);
    }
    ASSERT_EQ(tables::firstByte(f), 0x03) << f;  // a marker KUNCI would rewrite
  }
  std::filesystem::current_path(opt.dir);

  const std::vector<std::string> files = {"MASTPOS.DBF", "CUSTOMER.DBF", "FAKTUR.DBF", "SALESMAN.DBF",
                                          "NOMOR.DBF",   "GROUP.DBF",    "AREA.DBF"};
  const FailureCase cases[] = {
      {"INDISTK", "FAKTUR", {"MASTPOS.DBF", "CUSTOMER.DBF", "FAKTUR.DBF", "SALESMAN.DBF", "NOMOR.DBF"}},
      // INVOICE names no plain file of this folder: nothing marked for it.
      {"INDISTK", "../FAKTUR", {"MASTPOS.DBF", "CUSTOMER.DBF", "SALESMAN.DBF", "NOMOR.DBF"}},
      {"INDISTK", "../shop/FAKTUR", {"MASTPOS.DBF", "CUSTOMER.DBF", "SALESMAN.DBF", "NOMOR.DBF"}},
      {"INDISTK", "sub\\FAKTUR", {"MASTPOS.DBF", "CUSTOMER.DBF", "SALESMAN.DBF", "NOMOR.DBF"}},
      {"MASTPOS", "FAKTUR", {"NOMOR.DBF"}},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(std::string(c.held) + " " + c.invoice);
    for (const std::string& f : files) tables::KUNCI(rt, f, Value(false));
    rt.vars.makePublic("INVOICE") = Value(c.invoice);
    rt.vars.makePublic("NO_LYR") = Value(0);
    rt.setKey(F6, "DAFHRG");
    rt.con.restoreScreen(host);
    rt.con.setColor(kHostColour);
    ASSERT_TRUE(other.use(c.held, std::nullopt, true));
    waits.clear();
    const int64_t start = rig.clock.nowMs();
    const bool master = std::string(c.held) == "MASTPOS";
    // The key for the message comes after the five tries, a second apart
    // (a key during them would end a wait early).
    if (master) rig.term.pushKeyAt(start + 5500, 'x');
    const Value result = run({});
    other.closeAll();
    EXPECT_EQ(rig.clock.nowMs() - start, master ? 5500 : 5000);
    EXPECT_TRUE(result.isNil());
    for (const std::string& f : files) {
      const bool marked = std::find(c.marked.begin(), c.marked.end(), f) != c.marked.end();
      EXPECT_EQ(tables::firstByte(opt.dir + "/" + f), marked ? 0x1A : 0x03) << f;
    }
    for (const std::string& f : outside) EXPECT_EQ(tables::firstByte(f), 0x03) << f;
    // The message of the item master's way, in its box on rows 21-23.
    bool told = false;
    for (const std::string& sh : waits)
      told = told || imageRow(sh, 22).find("Master file in used, please retry later...") != std::string::npos;
    EXPECT_EQ(told, master);
    const std::string now = rt.con.saveScreen();
    EXPECT_EQ(imageRow(now, 3).substr(15, 4), "\xB2\xB2  ");
    EXPECT_EQ(imageRow(now, 2).substr(0, 3), "c\xD5\xCD");
    EXPECT_EQ(rt.var("NO_LYR"), Value(1));
    EXPECT_EQ(rt.con.color(), "w/n");
    EXPECT_FALSE(rt.hotKeys.bound(F6));
    EXPECT_TRUE(noTableOpen());
    EXPECT_EQ(rig.term.keysLeft(), 0u);
  }
}

}  // namespace
}  // namespace pos::reports
