#include "lookups/lookup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "lookups/prefix_seek.h"
#include "lookups/routines.h"
#include "lookups/value_print_test_util.h"
#include "platform/testing/dbf_writer.h"
#include "platform/testing/recording_handler.h"
#include "platform/testing/rig.h"
#include "platform/testing/shop_tables.h"

namespace pos::lookups {
namespace {

// A host's work areas on a demo shop: every table a lookup reads, open
// under its name with its indexes, the stock table with all three.
struct LookupTest : ::testing::Test {
  testing::Rig rig;
  Runtime& rt = *rig.rt;

  static constexpr int kHostArea = 30;  // current at every call

  LookupTest() {
    testing::TestShop opt;
    opt.dir = rig.dir.path();
    opt.items = 50;
    EXPECT_EQ(testing::makeTestShop(rig.env, opt), "");
    registerLookupRoutines(rt);
    rt.db.setExclusiveDefault(false);
    int area = 1;
    for (const char* t : {"AREA", "TYPE", "SALESMAN", "GROUP", "CUSTOMER", "CUSTDLVR", "CUSGROUP",
                          "VENDOR", "BANK", "GLACC"})
      open(area++, t, {t});
    open(area++, "MASTPOS", {"MASTPOS1", "MASTPOS2", "MASTPOS4"});
    open(area++, "INDISTK", {"INDISTK", "INDISTK1", "INDISTK2"});
    rt.db.select(kHostArea);
  }

  void open(int area, const std::string& table, std::initializer_list<const char*> indexes) {
    rt.db.select(area);
    ASSERT_TRUE(rt.db.use(table)) << table;
    for (const char* ix : indexes) ASSERT_TRUE(rt.db.area().ordListAdd(ix)) << ix;
  }

  table::WorkArea& areaOf(std::string_view alias) { return *rt.db.findAlias(alias); }

  // A field of a record, read by its number (not by a seek).
  Value fieldAt(std::string_view alias, uint32_t recno, std::string_view field) {
    table::WorkArea& a = areaOf(alias);
    a.goTo(recno);
    return a.get(field);
  }

  Value call(std::string_view routine, Value code) { return rt.call(routine, {std::move(code)}); }
};

std::string blanks(int n) { return std::string(static_cast<size_t>(n), ' '); }

TEST_F(LookupTest, EveryMemberFoundAndAbsentWithItsWidths) {
  const Value sku = fieldAt("MASTPOS", 1, "M_SKU");
  const Value stockSku = fieldAt("INDISTK", 1, "I_SKU");
  const Value group = fieldAt("GROUP", 1, "G_KODE");
  const std::string groupName = fieldAt("GROUP", 1, "G_NAMA").text();
  ASSERT_EQ(groupName.size(), 30u);
  const Value number0(0);

  struct Case {
    const char* routine;
    const char* alias;
    Value code;
    Value found;   // the result for `code`
    Value absent;  // the result for a code that no key begins with
  };
  const Case cases[] = {
      // A field longer than the member's width is cut to it, one shorter is
      // returned whole; trailing blanks stay.
      {"SEEKARE", "AREA", "011", "BOGOR KOTA DAN KABUP", blanks(20)},
      {"SEEKTYP", "TYPE", "02", "KREDIT 30 HARI      ", blanks(20)},
      {"SEEKSLM", "SALESMAN", "S003", "AGUS WIBOWO KUSUMANE", blanks(20)},
      {"SEEKSKU", "MASTPOS", sku, fieldAt("MASTPOS", 1, "M_NAMA"), blanks(50)},
      {"SEEKSELL", "MASTPOS", sku, fieldAt("MASTPOS", 1, "M_SELL"), number0},
      {"SEEKCOST1", "MASTPOS", sku, fieldAt("MASTPOS", 1, "M_COST1"), number0},
      {"SEEKGRP", "GROUP", group, groupName.substr(0, 25), blanks(25)},
      {"SEEKSIZE", "MASTPOS", sku, fieldAt("MASTPOS", 1, "M_SIZE"), blanks(2)},
      {"SEEKCUS", "CUSTOMER", "C00003", "SWALAYAN MAJU BERSAM", blanks(20)},
      {"SEEKCUSD", "CUSTDLVR", "C00001", "GUDANG SUMBER REJEKI", blanks(20)},
      {"SEEKCUSG", "CUSGROUP", "G02", "APOTEK DAN TOKO OBAT", blanks(20)},
      {"SEEKCUSAL", "CUSTOMER", "C00010", "PERUMAHAN GRIYA ASRI BLOK A3 N", blanks(50)},
      {"SEEKVEN", "VENDOR", "V001", "PT NUSANTARA SUSU IN", blanks(20)},
      {"SEEKBNK", "BANK", "B02", "BANK PASAR RAYA", blanks(20)},
      {"SEEKLOK", "MASTPOS", sku, fieldAt("MASTPOS", 1, "M_PITA"), blanks(5)},
      {"SEEKACC", "GLACC", "410100", "PENJUALAN BARANG DAGANGAN", blanks(25)},
      {"SEEKSTK", "INDISTK", stockSku, fieldAt("INDISTK", 1, "I_PCS"), number0},
      {"SEEKSTKT", "INDISTK", stockSku, fieldAt("INDISTK", 1, "I_PCSTK"), number0},
      {"SEEKSTKG", "INDISTK", stockSku, fieldAt("INDISTK", 1, "I_PCSGD"), number0},
      {"SEEKSTKR", "INDISTK", stockSku, fieldAt("INDISTK", 1, "I_PCSRS"), number0},
  };
  // The widths of these two fields belong to the shop's tables; the test shop makes them so.
  EXPECT_EQ(fieldAt("MASTPOS", 1, "M_SIZE").text().size(), 8u);
  EXPECT_EQ(fieldAt("MASTPOS", 1, "M_PITA").text().size(), 4u);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.routine);
    EXPECT_EQ(call(c.routine, c.code), c.found);
    EXPECT_EQ(rt.db.current(), kHostArea);
    EXPECT_TRUE(areaOf(c.alias).found());

    EXPECT_EQ(call(c.routine, "~~~"), c.absent);
    EXPECT_EQ(rt.db.current(), kHostArea);
    EXPECT_FALSE(areaOf(c.alias).found());
    EXPECT_TRUE(areaOf(c.alias).eof());
  }
}

TEST_F(LookupTest, CodesAreSoughtOverTheirOwnLength) {
  struct Case {
    const char* routine;
    Value code;
    Value want;
  } cases[] = {
      {"SEEKARE", "01", "BANDUNG             "},  // the first key in index order beginning 01
      {"SEEKARE", "", "JAKARTA PUSAT       "},    // the empty code: the first key
      {"SEEKCUS", "C0001", "IBU SRI WAHYUNI     "},
      {"SEEKTYP", "02XYZ", "KREDIT 30 HARI      "},  // cut to the key's two characters
      {"SEEKTYP", "2", blanks(20)},                  // no key begins with it
      {"SEEKARE", "01 ", blanks(20)},                // the trailing blank counts
  };
  for (const auto& c : cases) EXPECT_EQ(call(c.routine, c.code), c.want) << c.routine << " " << c.code.text();

  // After an absent code the item master stands at its end: its fields read
  // as blanks.
  EXPECT_EQ(call("SEEKSKU", "~"), Value(blanks(50)));
  EXPECT_EQ(areaOf("MASTPOS").get("M_NAMA"), Value(blanks(30)));
  EXPECT_EQ(areaOf("MASTPOS").order(), 1);
}

TEST_F(LookupTest, WorkingVariablesArePrivateToTheCall) {
  rt.vars.makePublic("NAMAS") = Value("host's");
  rt.vars.makePublic("OLD") = Value(7);
  rt.vars.makePublic("STOK") = Value("kept");
  rt.vars.makePublic("CURR_AREA") = Value(99);
  EXPECT_EQ(call("SEEKARE", "001"), Value("JAKARTA PUSAT       "));
  EXPECT_EQ(call("SEEKVEN", "V002"), Value("CV MITRA BAYI SEJAHT"));
  EXPECT_EQ(call("SEEKSTKT", "~"), Value(0));
  EXPECT_EQ(rt.var("NAMAS"), Value("host's"));
  EXPECT_EQ(rt.var("OLD"), Value(7));
  EXPECT_EQ(rt.var("STOK"), Value("kept"));
  EXPECT_EQ(rt.var("CURR_AREA"), Value(99));
  EXPECT_FALSE(rt.vars.exists("XYZ"));
  EXPECT_FALSE(rt.vars.exists("SELL"));
}

// The stock lookups close the stock table's indexes and open INDISTK again on
// every call: the order list holds it alone, and a file taken away between
// two calls is missed at once.
TEST_F(LookupTest, StockLookupsReduceTheOrderListAndReopenTheIndexEachTime) {
  table::WorkArea& stock = areaOf("INDISTK");
  ASSERT_TRUE(stock.setOrder(2));
  EXPECT_EQ(call("SEEKSTKT", "~"), Value(0));
  EXPECT_EQ(stock.orderCount(), 1);
  EXPECT_EQ(stock.order(), 1);
  EXPECT_EQ(std::filesystem::path(stock.orderPath(1)).filename(), "INDISTK.NTX");
  EXPECT_EQ(areaOf("MASTPOS").orderCount(), 3);  // other tables keep theirs

  // Called by name from a column text, in the item master's work area.
  rt.db.select(areaOf("MASTPOS").number());
  auto column = expr::Expression::compile("seekstkt(m_sku)");
  ASSERT_TRUE(column);
  const Value sku = areaOf("MASTPOS").get("M_SKU");
  ASSERT_TRUE(stock.seek(sku));
  const Value want = stock.get("I_PCSTK");
  ASSERT_TRUE(stock.setOrder(0));
  EXPECT_EQ(column->eval(rt), want);
  EXPECT_EQ(rt.db.current(), areaOf("MASTPOS").number());
  EXPECT_EQ(stock.order(), 1);
  rt.db.select(kHostArea);

  std::filesystem::remove(rig.dir.file("INDISTK.NTX"));
  testing::RecordingHandler rec(ErrorChoice::Default);
  rt.setErrorHandler(&rec);
  EXPECT_EQ(call("SEEKSTK", fieldAt("INDISTK", 1, "I_SKU")), Value(0));
  rt.setErrorHandler(nullptr);
  ASSERT_EQ(rec.errors.size(), 2u);
  EXPECT_EQ(errorMessage(rec.errors[0]), "Error DBFNTX/1001  Open error: indistk.ntx");
  EXPECT_EQ(errorMessage(rec.errors[1]), "Error DBCMD/2020  Workarea not indexed: DBSEEK");
  EXPECT_EQ(stock.orderCount(), 0);
  EXPECT_EQ(rt.db.current(), kHostArea);
}

// The alias error offers Quit and Retry; Retry looks the alias up again
// (the alert comes back while no table has it), Quit ends the program with
// the message and the chain of calling routines.
TEST_F(LookupTest, MissingAliasOffersRetryAndQuit) {
  auto buttons = [&] { return rig.row(12) + rig.row(13) + rig.row(14); };
  rt.db.select(areaOf("VENDOR").number());
  rt.db.closeArea();
  rt.db.select(kHostArea);

  int alerts = 0;
  rig.con.setWaitHook([&] {
    ++alerts;
    EXPECT_NE(buttons().find("Retry"), std::string::npos);
    EXPECT_EQ(buttons().find("Default"), std::string::npos);
    if (alerts == 2) {  // put back while the second alert waits
      rt.db.select(40);
      rt.db.use("VENDOR");
      rt.db.area().ordListAdd("VENDOR");
      rt.db.select(kHostArea);
    }
  });
  rig.term.pushKeys({'R', 'R'});
  EXPECT_EQ(call("SEEKVEN", "V003"), Value("PT SANDANG ANAK PRIM"));
  EXPECT_EQ(alerts, 2);
  EXPECT_EQ(rt.db.current(), kHostArea);

  rig.con.setWaitHook(nullptr);
  rig.term.pushKeys({'R', 'Q'});
  try {
    call("SEEKBNK", Value("B01"));  // BANK is open: found, no alert
    rt.db.select(areaOf("BANK").number());
    rt.db.closeArea();
    rt.db.select(kHostArea);
    call("SEEKBNK", Value("B01"));
    ADD_FAILURE() << "Quit did not end the program";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.code, 1);
  }
  EXPECT_EQ(rt.errorOutput(),
            "Error BASE/1002  Alias does not exist: Bank\n"
            "Called from SEEKBNK\n");
}

// A missing or nil code is an argument error that offers Quit alone; a
// handler that returns from it gets nil, and nothing is sought.
TEST_F(LookupTest, TheCodeIsRequired) {
  testing::RecordingHandler rec(ErrorChoice::Default);
  rt.setErrorHandler(&rec);
  const uint32_t areaRecord = areaOf("AREA").recno();
  for (const Args& args : {Args{}, Args{Value()}}) {
    rec.errors.clear();
    EXPECT_TRUE(rt.call("SEEKARE", args).isNil());
    ASSERT_EQ(rec.errors.size(), 1u);
    EXPECT_EQ(rec.last(), "Error BASE/1003  Argument error: SEEKARE");
    EXPECT_FALSE(rec.errors[0].canRetry);
    EXPECT_FALSE(rec.errors[0].canDefault);
  }
  EXPECT_EQ(rt.db.current(), kHostArea);
  EXPECT_EQ(areaOf("AREA").recno(), areaRecord);
  EXPECT_FALSE(rt.vars.exists("NAMAS"));
}

// F_SUBSEEK in the current work area: the longest leading part of the text
// that a key begins with, MPCRT left at its length minus one.
TEST_F(LookupTest, ShrinkingSeekFindsTheLongestLeadingPart) {
  ASSERT_EQ(testing::writeTable(rig.dir.file("KEYS.DBF"), {{"K", 'C', 6}}, {{"0130"}, {"0120"}, {"0124"}},
                              {2026, 1, 5}),
            "");
  rt.db.select(50);
  ASSERT_TRUE(rt.db.use("KEYS"));
  ASSERT_TRUE(rt.db.area().createIndex("KEYS", "K"));
  table::WorkArea& keys = rt.db.area();

  struct Case {
    const char* text;
    uint32_t recno;  // 0: at the end
    double mpcrt;
  } cases[] = {
      {"0123", 2, 2},    // 0123 fails, 012 finds 0120
      {"0124  ", 3, 3},  // trailing blanks are not sought
      {"013", 1, 2},
      {"9", 2, -1},      // nothing begins even with 9: the first record
      {"   ", 2, -1},    // blanks: straight to the first record
  };
  // Without a caller's MPCRT the counter lives only for the call.
  EXPECT_EQ(rt.call("F_SUBSEEK", {Value("0123")}), Value(true));
  EXPECT_FALSE(rt.vars.exists("MPCRT"));
  // A caller's MPCRT is the counter.
  rt.vars.makePublic("MPCRT");
  for (const Case& c : cases) {
    EXPECT_EQ(rt.call("F_SUBSEEK", {Value(c.text)}), Value(true)) << c.text;
    EXPECT_EQ(keys.recno(), c.recno) << c.text;
    EXPECT_EQ(rt.varNumber("MPCRT"), c.mpcrt) << c.text;
    EXPECT_EQ(rt.db.current(), 50);
  }

  // No visible record: it stops at the end, MPCRT -1.
  ASSERT_TRUE(keys.setFilter("K = 'X'"));
  F_SUBSEEK(rt, "0123");
  EXPECT_TRUE(keys.eof());
  EXPECT_EQ(rt.var("MPCRT"), Value(-1));
}

}  // namespace
}  // namespace pos::lookups
