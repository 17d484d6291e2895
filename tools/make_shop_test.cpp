/*
 * Tests the shop maker and the table writer by reading back what they write. readTable parses each
 * table file byte by byte and records a test failure for each broken layout rule, so every test
 * that reads a table also checks its format. Table then serves fields by name from the raw
 * records. Index files are checked with ntx::checkTree, whose entries tie each key to a 1-based
 * record number. The MakeShop fixture gives each test its own temporary folder and an environment
 * on a virtual clock.
 */
#include "tools/shop_maker.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "platform/ntx/ntx.h"
#include "platform/testing/dbf_writer.h"
#include "platform/testing/files.h"
#include "platform/testing/shop_tables.h"
#include "platform/testing/temp_dir.h"
#include "sarnid/rules.h"
#include "sarnid2/group_codes.h"

namespace pos::tools {
namespace {

namespace fs = std::filesystem;

// Reads a little-endian 16-bit number: bytes 0x41 0x01 at o give 0x41 | 0x01 << 8 = 321. Casting
// each char to unsigned char first keeps bytes above 0x7f from sign-extending.
unsigned u16(const std::string& b, std::size_t o) {
  return static_cast<unsigned char>(b[o]) | static_cast<unsigned>(static_cast<unsigned char>(b[o + 1])) << 8;
}
// Two 16-bit halves, low half first, make the 32-bit record count of the header.
uint32_t u32(const std::string& b, std::size_t o) {
  return u16(b, o) | static_cast<uint32_t>(u16(b, o + 2)) << 16;
}

// A reader that checks every layout rule of the file as it goes.
struct Table {
  // One field descriptor. offset is where the field starts inside a raw record, which counts the
  // leading flag byte, so the first field starts at 1.
  struct Field {
    std::string name;
    char type;
    unsigned width, decimals, offset;
  };
  std::vector<Field> fields;
  std::vector<std::string> records;  // raw, flag byte included

  // Finds the field by a linear search on its name and cuts its width out of the raw record. A
  // name not in the header records a non-fatal failure and yields an empty string, so the test
  // goes on. rec must be below records.size().
  std::string get(std::size_t rec, std::string_view name) const {
    for (const Field& f : fields)
      if (f.name == name) return records[rec].substr(f.offset, f.width);
    ADD_FAILURE() << "no field " << name;
    return {};
  }
  // The flag byte is '*' for a deleted record and a blank otherwise, as readTable has already
  // checked.
  bool deleted(std::size_t rec) const { return records[rec][0] == '*'; }
};

// Checks the dBASE III layout. It expects version byte 0x03 and the update date as years since
// 1900, month and day. Then come the record count, the header and record lengths, zero reserved
// bytes and 32-byte field descriptors ending in 0x0D. Last come the records, each a flag plus its
// fields, and a closing 0x1A byte.
Table readTable(const fs::path& p) {
  Table t;
  const std::string b = testing::readFile(p);
  // Under 33 bytes there is not even a header and its terminator, so the empty Table is returned
  // before any byte beyond the end is read.
  EXPECT_GE(b.size(), 33u);
  if (b.size() < 33) return t;
  EXPECT_EQ(b[0], 0x03);
  // At least 100 means a year from 2000 on; 2024 is stored as 124.
  EXPECT_GE(static_cast<unsigned char>(b[1]), 100);  // years since 1900
  EXPECT_GE(b[2], 1);
  EXPECT_LE(b[2], 12);
  EXPECT_GE(b[3], 1);
  EXPECT_LE(b[3], 31);
  const uint32_t count = u32(b, 4);
  const unsigned headerLen = u16(b, 8), recLen = u16(b, 10);
  for (std::size_t i = 12; i < 32; ++i) EXPECT_EQ(b[i], 0);
  unsigned offset = 1;
  std::size_t d = 32;
  // Descriptors follow the 32-byte header until the 0x0D byte. The d + 32 bound stops a file
  // without that byte from being read past its end.
  for (; d + 32 <= b.size() && b[d] != 0x0D; d += 32) {
    Table::Field f;
    // The name is read up to its first zero byte, which pads a name shorter than the descriptor's
    // name bytes.
    f.name = std::string(b.c_str() + d);
    EXPECT_LE(f.name.size(), 10u);
    f.type = b[d + 11];
    f.width = static_cast<unsigned char>(b[d + 16]);
    f.decimals = static_cast<unsigned char>(b[d + 17]);
    f.offset = offset;
    // Offsets add up the widths: widths 8 and 12 give offsets 1 and 9 and a record length of 21.
    offset += f.width;
    t.fields.push_back(f);
  }
  // The header length counts the 32-byte header, one descriptor per field and the terminator byte:
  // 12 fields give 32 + 384 + 1 = 417.
  EXPECT_EQ(headerLen, 32 + 32 * t.fields.size() + 1);
  EXPECT_EQ(b[headerLen - 1], 0x0D);
  EXPECT_EQ(recLen, offset);
  // The file must be exactly the header, count records and the one end byte, so neither missing
  // nor trailing records go unnoticed.
  EXPECT_EQ(b.size(), headerLen + std::size_t{count} * recLen + 1);
  EXPECT_EQ(b.back(), 0x1A);
  // The size bound keeps a wrong count from cutting records beyond the file; the size check above
  // has already failed in that case.
  for (uint32_t r = 0; r < count && headerLen + (r + 1) * recLen <= b.size(); ++r) {
    t.records.push_back(b.substr(headerLen + r * recLen, recLen));
    EXPECT_TRUE(t.records.back()[0] == ' ' || t.records.back()[0] == '*');
  }
  return t;
}

class MakeShop : public ::testing::Test {
 protected:
  // Points the options at a "shop" folder under the test's temporary folder; every other option
  // keeps its default.
  ShopOptions options(long items) {
    ShopOptions o;
    o.dir = dir_.file("shop");
    o.items = items;
    return o;
  }

  // clock_ is declared before env_, so it already exists when env_ is built from it.
  VirtualClock clock_;
  PosixEnv env_{clock_};
  testing::TempDir dir_;
};

TEST(ShopOptionsTest, ParsesAndRejects) {
  ShopOptions o;
  // An option takes its value as the next argument or after '=', as --seed=9 does. 1000000 items
  // is accepted, and the defaults left alone are a barcode width of 13 and the library tables on.
  ASSERT_EQ(parseShopOptions({"make_shop", "--dir", "/x", "--items", "1000000", "--seed=9",
                              "--murt-width", "20", "--deleted-percent", "0",
                              "--sarnid-records", "0"},
                             o),
            "");
  EXPECT_EQ(o.dir, "/x");
  EXPECT_EQ(o.items, 1000000);
  EXPECT_EQ(o.seed, 9u);
  EXPECT_EQ(o.murtWidth, 20);
  EXPECT_EQ(o.deletedPercent, 0);
  EXPECT_EQ(o.sarnidRecords, 0);
  EXPECT_EQ(o.barcodeWidth, 13);
  EXPECT_TRUE(o.libraryTables);
  // The same ShopOptions is reused: --jobs-only turns the library tables off and the new --dir
  // replaces the old one.
  ASSERT_EQ(parseShopOptions({"make_shop", "--jobs-only", "--dir", "/y"}, o), "");
  EXPECT_FALSE(o.libraryTables);
  EXPECT_EQ(o.dir, "/y");

  // Each case fails on one thing. The list covers no --dir, 9 items, 1000001 items (one above the
  // accepted 1000000) and letters in a number. It also covers widths of 0 and 255, a percentage
  // over 100, an option without its value, an unknown option, and a value given with '=' to a
  // flag.
  const std::vector<std::vector<std::string>> bad = {
      {"make_shop"},                                    // no folder
      {"make_shop", "--items", "50"},                   // no folder
      {"make_shop", "--dir", "/x", "--items", "9"},     // too few items
      {"make_shop", "--dir", "/x", "--items", "1000001"},
      {"make_shop", "--dir", "/x", "--items", "12a"},
      {"make_shop", "--dir", "/x", "--mnama-width", "0"},
      {"make_shop", "--dir", "/x", "--kode-width", "255"},
      {"make_shop", "--dir", "/x", "--deleted-percent", "101"},
      {"make_shop", "--dir", "/x", "--seed"},
      {"make_shop", "--dir", "/x", "--colour", "1"},
      {"make_shop", "--dir"},
      {"make_shop", "--dir", "/x", "--jobs-only=1"},
  };
  for (const auto& args : bad) {
    // A fresh ShopOptions for each case keeps one case's settings out of the next; the last
    // argument names the case in a failure.
    ShopOptions b;
    EXPECT_NE(parseShopOptions(args, b), "") << args.back();
  }
}

TEST_F(MakeShop, WritesTablesAndIndexesInTheirFormat) {
  // Every width is set off its default, so the written headers can be checked against the options:
  // M_NAMA 12, M_VEND 6, M_URT 10, and SARNID's BARCODE 15 and KODE 3.
  ShopOptions o = options(60);
  o.seed = 7;
  o.murtWidth = 10;
  o.barcodeWidth = 15;
  o.mnamaWidth = 12;
  o.mvendWidth = 6;
  o.kodeWidth = 3;
  o.deletedPercent = 40;
  o.sarnidRecords = 25;
  ShopSummary sum;
  ASSERT_EQ(makeShop(env_, o, &sum), "");
  const fs::path shop = o.dir;

  const Table items = readTable(shop / "MASTPOS.DBF");
  ASSERT_EQ(items.records.size(), 60u);
  EXPECT_EQ(sum.items, 60u);
  const std::vector<std::tuple<std::string, char, unsigned, unsigned>> want = {
      {"M_SKU", 'C', 8, 0},   {"M_NAMA", 'C', 12, 0},  {"M_SIZE", 'C', 8, 0},
      {"M_GROUP", 'C', 4, 0}, {"M_VEND", 'C', 6, 0},   {"M_URT", 'C', 10, 0},
      {"M_SELL", 'N', 12, 2}, {"M_COST1", 'N', 12, 2}, {"M_BOX", 'N', 5, 0},
      {"M_PCS", 'N', 5, 0},   {"M_PITA", 'C', 4, 0},   {"M_PAKAI", 'C', 1, 0},
  };
  ASSERT_EQ(items.fields.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(items.fields[i].name, std::get<0>(want[i]));
    EXPECT_EQ(items.fields[i].type, std::get<1>(want[i]));
    EXPECT_EQ(items.fields[i].width, std::get<2>(want[i]));
    EXPECT_EQ(items.fields[i].decimals, std::get<3>(want[i]));
  }
  unsigned deleted = 0;
  std::set<std::string> skus;
  for (std::size_t r = 0; r < items.records.size(); ++r) {
    deleted += items.deleted(r);
    skus.insert(items.get(r, "M_SKU"));
    const std::string sell = items.get(r, "M_SELL");
    // M_SELL is 12 wide with 2 decimals, so ".00" from offset 9 means whole prices, and the
    // leading blank means no price fills the field.
    EXPECT_EQ(sell.substr(9), ".00") << sell;
    EXPECT_EQ(sell[0], ' ') << sell;
    // Numbers are right-aligned, so the last character of M_BOX is a digit.
    EXPECT_NE(items.get(r, "M_BOX").back(), ' ');
  }
  EXPECT_EQ(deleted, sum.deletedItems);
  // 40 percent of 60 items is about 24 deleted; the bounds leave room for the random draw while
  // still catching none or nearly all.
  EXPECT_GT(deleted, 5u);
  EXPECT_LT(deleted, 45u);
  // SKUs are unique across all records, deleted ones included.
  EXPECT_EQ(skus.size(), 60u);
  // The first item is the barcode-rule case; its 13-digit barcode is cut to
  // the field's 10 characters.
  EXPECT_EQ(items.get(0, "M_NAMA"), "BONEKA BERUA");
  EXPECT_EQ(items.get(0, "M_URT"), "8991234500");

  const Table sarnid = readTable(shop / "SARNID.DBF");
  ASSERT_EQ(sarnid.records.size(), 25u);
  ASSERT_EQ(sarnid.fields.size(), 2u);
  EXPECT_EQ(sarnid.fields[0].name, "BARCODE");
  EXPECT_EQ(sarnid.fields[0].width, 15u);
  EXPECT_EQ(sarnid.fields[1].name, "KODE");
  EXPECT_EQ(sarnid.fields[1].width, 3u);
  int blank = 0;
  for (std::size_t r = 0; r < sarnid.records.size(); ++r)
    blank += sarnid.get(r, "BARCODE") == std::string(15, ' ');
  // Exactly one category row has an all-blank barcode.
  EXPECT_EQ(blank, 1);

  // Both index files are valid trees listing every record, deleted ones
  // too, under the record's key.
  std::vector<ntx::Entry> entries;
  // Entries carry 1-based record numbers, hence recno - 1 as the index into records.
  ASSERT_EQ(ntx::checkTree(env_, (shop / "MASTPOS1.NTX").string(), &entries), "");
  ASSERT_EQ(entries.size(), 60u);
  std::vector<uint32_t> recnos;
  for (const ntx::Entry& e : entries) {
    EXPECT_EQ(e.key, items.get(e.recno - 1, "M_SKU"));
    recnos.push_back(e.recno);
  }
  EXPECT_FALSE(std::is_sorted(recnos.begin(), recnos.end()));  // index order is not record order
  const Table groups = readTable(shop / "GROUP.DBF");
  ASSERT_EQ(ntx::checkTree(env_, (shop / "GROUP.NTX").string(), &entries), "");
  ASSERT_EQ(entries.size(), groups.records.size());
  for (const ntx::Entry& e : entries) EXPECT_EQ(e.key, groups.get(e.recno - 1, "G_KODE"));
  std::unique_ptr<ntx::NtxIndex> ix;
  ASSERT_TRUE(ntx::NtxIndex::open(env_, (shop / "MASTPOS1.NTX").string(), false, ix).ok());
  // The key size equals the 8-character M_SKU field; G_KODE below gives 4.
  EXPECT_EQ(ix->keyExpr(), "M_SKU");
  EXPECT_EQ(ix->keySize(), 8u);
  ASSERT_TRUE(ntx::NtxIndex::open(env_, (shop / "GROUP.NTX").string(), false, ix).ok());
  EXPECT_EQ(ix->keyExpr(), "G_KODE");
  EXPECT_EQ(ix->keySize(), 4u);
}

// The data must exercise the jobs: many items that rules classify and many
// they do not, listed and unlisted group codes, prefix and other group
// names, barcodes found and not found in the category table.
TEST_F(MakeShop, DataReachesEveryBranchOfTheJobs) {
  // With 2000 items, each branch counted below gets enough rows to pass its bounds; the default
  // category size gives 200 rows here.
  ShopOptions o = options(2000);
  o.seed = 11;
  ASSERT_EQ(makeShop(env_, o, nullptr), "");
  const fs::path shop = o.dir;
  const Table items = readTable(shop / "MASTPOS.DBF");
  const Table groups = readTable(shop / "GROUP.DBF");
  const Table sarnid = readTable(shop / "SARNID.DBF");
  ASSERT_EQ(items.records.size(), 2000u);
  EXPECT_EQ(sarnid.records.size(), 200u);

  std::set<std::string> groupCodes;
  int prefixNames = 0;
  for (std::size_t r = 0; r < groups.records.size(); ++r) {
    const std::string code = groups.get(r, "G_KODE");
    groupCodes.insert(code);
    prefixNames += sarnid::matchesGroupPrefix(groups.get(r, "G_NAMA"));
  }
  for (auto c : sarnid2::kGroupCodes)
    EXPECT_TRUE(groupCodes.count(std::string(c) + std::string(4 - c.size(), ' '))) << c;
  // Both bounds demand more than 20 group names on each side, so the prefix branch and the other
  // branch both have data.
  EXPECT_GT(prefixNames, 20);
  EXPECT_LT(prefixNames, static_cast<int>(groups.records.size()) - 20);

  std::set<std::string> sarnidBarcodes;
  for (std::size_t r = 0; r < sarnid.records.size(); ++r)
    sarnidBarcodes.insert(sarnid.get(r, "BARCODE"));

  int ruled = 0, barcodeRule = 0, listed = 0, groupFound = 0, inSarnid = 0, blankUrt = 0;
  std::set<int> positions;
  std::vector<const sarnid::Rule*> out;
  for (std::size_t r = 0; r < items.records.size(); ++r) {
    const std::string nama = items.get(r, "M_NAMA"), urt = items.get(r, "M_URT");
    const std::string group = items.get(r, "M_GROUP");
    // After each call, out is read as the rules that fit this item's name and barcode. An item
    // counts as ruled when at least one rule fits, and the position of each fitting rule is
    // collected.
    sarnid::matchingRules(nama, urt, out);
    ruled += !out.empty();
    for (const sarnid::Rule* rule : out) positions.insert(rule->position);
    // Compares the five characters from offset 8 of the 13-character M_URT with the literal of
    // rule 41.
    barcodeRule += sarnid::kRules[41].literal == urt.substr(8, 5);
    listed += sarnid2::matchesGroupCode(group);
    groupFound += groupCodes.count(group) > 0;
    // The barcode is looked up as the whole 13-character field, blanks included, as SARNID's
    // BARCODE holds it at the default width.
    inSarnid += sarnidBarcodes.count(urt) > 0;
    blankUrt += urt == std::string(13, ' ');
  }
  // Bounds of 600 and 1600 out of 2000 require both classified and unclassified items; the same
  // holds for listed group codes.
  EXPECT_GT(ruled, 600);
  EXPECT_LT(ruled, 1600);
  EXPECT_GT(positions.size(), 150u);
  EXPECT_GT(barcodeRule, 40);
  EXPECT_GT(listed, 400);
  EXPECT_LT(listed, 1600);
  // groupFound below 2000 means some items carry group codes that GROUP.DBF lacks.
  EXPECT_GT(groupFound, 1000);
  EXPECT_LT(groupFound, 2000);
  EXPECT_GT(inSarnid, 50);
  EXPECT_GT(blankUrt, 10);
}

TEST_F(MakeShop, SameSeedSameShopAndCaseVariantsAreReplaced) {
  ShopOptions o = options(300);
  o.seed = 5;
  // Case variants of the output names are put in first. The maker must remove them, so that a
  // case-sensitive file system does not end with two copies of a table.
  fs::create_directories(o.dir);
  std::ofstream(fs::path(o.dir) / "mastpos.dbf") << "old";
  std::ofstream(fs::path(o.dir) / "Group.Ntx") << "old";
  ASSERT_EQ(makeShop(env_, o, nullptr), "");
  EXPECT_FALSE(fs::exists(fs::path(o.dir) / "mastpos.dbf"));
  EXPECT_FALSE(fs::exists(fs::path(o.dir) / "Group.Ntx"));
  // A second run with the same seed must give byte-identical files, header included; seed 6 must
  // change MASTPOS.
  const std::string first = testing::readFile(fs::path(o.dir) / "MASTPOS.DBF");
  const std::string firstSarnid = testing::readFile(fs::path(o.dir) / "SARNID.DBF");
  ASSERT_EQ(makeShop(env_, o, nullptr), "");
  EXPECT_EQ(testing::readFile(fs::path(o.dir) / "MASTPOS.DBF"), first);
  EXPECT_EQ(testing::readFile(fs::path(o.dir) / "SARNID.DBF"), firstSarnid);
  o.seed = 6;
  ASSERT_EQ(makeShop(env_, o, nullptr), "");
  EXPECT_NE(testing::readFile(fs::path(o.dir) / "MASTPOS.DBF"), first);
}

// A seed gives the same names whichever compiler builds the maker: a name
// made of two draws takes them in one order. The first names of the groups
// and of the test shop's items for fixed seeds.
TEST_F(MakeShop, ASeedGivesTheSameNamesWhateverCompilerBuildsTheMaker) {
  ShopOptions o = options(10);
  o.seed = 7;
  // The library tables are off, since only the group names and the test shop's item names are
  // compared.
  o.libraryTables = false;
  ASSERT_EQ(makeShop(env_, o, nullptr), "");
  const std::string testShop = dir_.file("test-shop");
  ASSERT_EQ(testing::makeTestShop(env_, {.dir = testShop, .items = 10, .seed = 9}), "");
  struct Case {
    fs::path table;
    const char* field;
    std::vector<std::string> first;
  };
  const Case cases[] = {
      {fs::path(o.dir) / "GROUP.DBF", "G_NAMA", {"kelambu", "PARFUM", "RAS ANAK", "DRESSAN", "SIKAT ANAK"}},
      {fs::path(testShop) / "MASTPOS.DBF", "M_NAMA", {"SUSU BUBUK ANGGREK PCS", "mie goreng elang 400g"}},
  };
  for (const Case& c : cases) {
    const Table t = readTable(c.table);
    ASSERT_GE(t.records.size(), c.first.size()) << c.table;
    for (std::size_t r = 0; r < c.first.size(); ++r) {
      std::string name = t.get(r, c.field);
      // Trailing blanks are cut. For an all-blank field find_last_not_of gives npos, and npos + 1
      // wraps to 0, so the whole name is erased.
      name.erase(name.find_last_not_of(' ') + 1);
      EXPECT_EQ(name, c.first[r]) << c.table << " record " << r + 1;
    }
  }
}

// The library's tables come beside the jobs' tables without changing them;
// every index is a valid tree over its whole table with its documented key,
// and the stock rows belong to the master's items (three excepted).
TEST_F(MakeShop, LibraryTablesLeaveTheJobsTablesAsTheyWere) {
  ShopOptions with = options(300), without = options(300);
  without.dir = dir_.file("jobs-only");
  without.libraryTables = false;
  ShopSummary sum;
  ASSERT_EQ(makeShop(env_, with, &sum), "");
  ASSERT_EQ(makeShop(env_, without, nullptr), "");
  const fs::path shop = with.dir;
  // Byte-for-byte equality shows that the library tables add files without touching these five
  // files of the jobs.
  for (const char* f : {"MASTPOS.DBF", "MASTPOS1.NTX", "GROUP.DBF", "GROUP.NTX", "SARNID.DBF"})
    EXPECT_EQ(testing::readFile(shop / f), testing::readFile(fs::path(without.dir) / f)) << f;
  EXPECT_FALSE(fs::exists(fs::path(without.dir) / "INDISTK.DBF"));

  struct IndexCase {
    const char* index;
    const char* table;
    const char* key;
    unsigned keySize;
  };
  // Each key size is the width of its key; for example M_URT's 13 is the default barcode width.
  const IndexCase indexes[] = {
      {"MASTPOS2.NTX", "MASTPOS.DBF", "M_URT", 13},     {"MASTPOS4.NTX", "MASTPOS.DBF", "UPPER(M_NAMA)", 30},
      {"INDISTK.NTX", "INDISTK.DBF", "I_SKU", 8},       {"INDISTK1.NTX", "INDISTK.DBF", "I_PCSTK", 8},
      {"INDISTK2.NTX", "INDISTK.DBF", "I_PCSGD", 8},    {"AREA.NTX", "AREA.DBF", "A_KODE", 3},
      {"TYPE.NTX", "TYPE.DBF", "T_KODE", 2},            {"SALESMAN.NTX", "SALESMAN.DBF", "S_KODE", 4},
      {"CUSTOMER.NTX", "CUSTOMER.DBF", "C_KODE", 6},    {"CUSTDLVR.NTX", "CUSTDLVR.DBF", "C_KODE", 6},
      {"CUSGROUP.NTX", "CUSGROUP.DBF", "G_KODE", 3},    {"VENDOR.NTX", "VENDOR.DBF", "V_KODE", 4},
      {"BANK.NTX", "BANK.DBF", "B_KODE", 3},            {"GLACC.NTX", "GLACC.DBF", "A_KODE", 6},
  };
  for (const IndexCase& c : indexes) {
    const Table t = readTable(shop / c.table);
    std::vector<ntx::Entry> entries;
    ASSERT_EQ(ntx::checkTree(env_, (shop / c.index).string(), &entries), "") << c.index;
    EXPECT_EQ(entries.size(), t.records.size()) << c.index;
    // More than two entries keep an empty or nearly empty table from passing the count check.
    EXPECT_GT(entries.size(), 2u) << c.index;
    std::unique_ptr<ntx::NtxIndex> ix;
    ASSERT_TRUE(ntx::NtxIndex::open(env_, (shop / c.index).string(), false, ix).ok()) << c.index;
    EXPECT_EQ(ix->keyExpr(), c.key);
    EXPECT_EQ(ix->keySize(), c.keySize) << c.index;
  }
  for (const char* f : {"NOMOR.DBF", "FAKTUR.DBF", "PERS.DBF"}) EXPECT_FALSE(readTable(shop / f).records.empty()) << f;
  // BACKUP1 in the first PERS record is 8 blanks.
  EXPECT_EQ(readTable(shop / "PERS.DBF").get(0, "BACKUP1"), "        ");

  const Table items = readTable(shop / "MASTPOS.DBF");
  const Table stock = readTable(shop / "INDISTK.DBF");
  EXPECT_EQ(stock.records.size(), sum.stockRows);
  std::map<std::string, std::size_t> itemAt;
  for (std::size_t r = 0; r < items.records.size(); ++r) itemAt[items.get(r, "M_SKU")] = r;
  // std::stol skips the leading blanks of a right-aligned number, so "    5" reads as 5.
  auto number = [](const std::string& s) { return std::stol(s); };
  // strangers counts stock rows whose I_SKU is in no master record; exactly 3 are expected.
  int strangers = 0, quantities = 0;
  for (std::size_t r = 0; r < stock.records.size(); ++r) {
    auto it = itemAt.find(stock.get(r, "I_SKU"));
    if (it == itemAt.end()) {
      ++strangers;
      continue;
    }
    // The pieces and boxes stay below a box and a carton.
    const long perBox = number(items.get(it->second, "M_PCS"));
    const long perCarton = number(items.get(it->second, "M_BOX"));
    EXPECT_LT(number(stock.get(r, "I_PCS")), perBox);
    EXPECT_LT(number(stock.get(r, "I_BOX")), perCarton);
    // A row counts when its I_KRT, I_BOX and I_PCS add to more than zero; the comparison's bool is
    // added as 0 or 1.
    quantities += number(stock.get(r, "I_KRT")) + number(stock.get(r, "I_BOX")) + number(stock.get(r, "I_PCS")) > 0;
  }
  EXPECT_EQ(strangers, 3);
  EXPECT_GT(stock.records.size(), 200u);
  EXPECT_GT(quantities, 150);

  // Made again without them, the library's files go, so that no index is
  // left over a table that was made anew.
  with.libraryTables = false;
  ASSERT_EQ(makeShop(env_, with, nullptr), "");
  EXPECT_FALSE(fs::exists(shop / "MASTPOS2.NTX"));
  EXPECT_FALSE(fs::exists(shop / "PERS.DBF"));
}

TEST(DbfWriterTest, NumbersTooWideBecomeAsterisksAndTextIsCut) {
  testing::TempDir dir;
  const fs::path p = dir.file("T.DBF");
  testing::DbfWriter w;
  std::string err;
  // The date given as year, month and day lands in the header as 124, 6, 11 (2024 - 1900 = 124).
  ASSERT_TRUE(w.open(p.string(), {{"A", 'C', 3}, {"N", 'N', 6, 2}}, {2024, 6, 11}, err)) << err;
  w.begin();
  // "ABCDEF" is cut to the field's 3 characters. -3.5 is written with 2 decimals, right-aligned in
  // 6, as " -3.50", giving " ABC -3.50" after the blank flag.
  w.text(0, "ABCDEF");
  w.number(1, -3.5);
  w.end();
  // begin(true) writes the '*' flag. "X" is padded to "X  ", and 12345.00 needs 8 characters, more
  // than the field's 6, so the field is filled with asterisks.
  w.begin(true);
  w.text(0, "X");
  w.number(1, 12345.0);
  w.end();
  ASSERT_TRUE(w.close(err)) << err;
  const Table t = readTable(p);
  ASSERT_EQ(t.records.size(), 2u);
  EXPECT_EQ(t.records[0], " ABC -3.50");
  EXPECT_EQ(t.records[1], "*X  ******");
  const std::string b = testing::readFile(p);
  EXPECT_EQ(b[1], 124);
  EXPECT_EQ(b[2], 6);
  EXPECT_EQ(b[3], 11);
  // A name over 10 characters and a date field not 8 wide are refused; an 8-wide date field takes
  // its value as text in YYYYMMDD form.
  EXPECT_FALSE(w.open(dir.file("U.DBF"), {{"LONGFIELDNAME", 'C', 3}}, {2024, 1, 1}, err));
  EXPECT_FALSE(w.open(dir.file("U.DBF"), {{"D", 'D', 6}}, {2024, 1, 1}, err));
  ASSERT_TRUE(w.open(dir.file("D.DBF"), {{"D", 'D', 8}}, {2024, 1, 1}, err)) << err;
  w.begin();
  w.text(0, "20240611");
  w.end();
  ASSERT_TRUE(w.close(err)) << err;
  const Table d = readTable(dir.file("D.DBF"));
  EXPECT_EQ(d.fields[0].type, 'D');
  EXPECT_EQ(d.records[0], " 20240611");
}

}  // namespace
}  // namespace pos::tools
