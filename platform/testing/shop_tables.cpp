/*
 * Writes the tables of a shop folder. Fixed code tables go through writeTable(). The stock table
 * and the test item master are streamed through DbfWriter with draws from Gen. Every index is
 * built by opening the written table in a TableEngine and calling createIndex(). Each table is
 * written and closed before its indexes are built, and makeLibraryTables() needs MASTPOS.DBF to be
 * in the folder already, since it reads the stock rows back from it. Engine errors caught as
 * PosError come back as the returned string, as do the writers' errors; an empty string means
 * every step succeeded.
 */
#include "platform/testing/shop_tables.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <set>
#include <span>
#include <string_view>
#include <vector>

#include "platform/core/error.h"
#include "platform/table/table.h"
#include "platform/testing/generator.h"

namespace pos::testing {

namespace fs = std::filesystem;

namespace {

// A table of fixed rows (written as writeTable() writes them), with an
// index named as the table when `key` is given.
struct FixedTable {
  const char* file;  // upper case, without extension
  std::vector<DbfField> fields;
  const char* key;
  std::vector<DbfRow> rows;
};

// Built once on the first call. libraryFiles() and makeLibraryTables() walk it in the same order,
// so a table added here is both written and listed.
const std::vector<FixedTable>& fixedTables() {
  static const std::vector<FixedTable> tables = {
      {"AREA", {{"A_KODE", 'C', 3}, {"A_NAMA", 'C', 25}}, "A_KODE",
       {{"001", "JAKARTA PUSAT"},
        {"002", "JAKARTA SELATAN"},
        {"003", "BEKASI"},
        {"010", "BANDUNG"},
        {"011", "BOGOR KOTA DAN KABUPATEN"},
        {"020", "SURABAYA"}}},
      {"TYPE", {{"T_KODE", 'C', 2}, {"T_NAMA", 'C', 20}}, "T_KODE",
       {{"01", "TUNAI"}, {"02", "KREDIT 30 HARI"}, {"03", "KONSINYASI"}, {"10", "RETUR"}}},
      {"SALESMAN", {{"S_KODE", 'C', 4}, {"S_NAMA", 'C', 25}}, "S_KODE",
       {{"S001", "BUDI SANTOSO"},
        {"S002", "SITI RAHAYU"},
        {"S003", "AGUS WIBOWO KUSUMANEGARA"},
        {"S010", "DEWI LESTARI"}}},
      {"CUSTOMER",
       {{"C_KODE", 'C', 6}, {"C_NAMA", 'C', 30}, {"C_ALAMAT", 'C', 40}, {"C_GROUP", 'C', 3},
        {"C_AREA", 'C', 3}, {"C_SALES", 'C', 4}},
       "C_KODE",
       {{"C00001", "TOKO SUMBER REJEKI", "JL. PASAR BARU NO. 12, JAKARTA PUSAT", "G01", "001", "S001"},
        {"C00002", "APOTEK SEHAT SELALU", "JL. FATMAWATI RAYA 8", "G02", "002", "S002"},
        {"C00003", "SWALAYAN MAJU BERSAMA SENTOSA", "JL. RAYA BEKASI KM 18 BLOK C NO. 7", "G03", "003",
         "S003"},
        {"C00010", "IBU SRI WAHYUNI", "PERUMAHAN GRIYA ASRI BLOK A3 NO. 15, BOGOR", "G10", "011", "S010"},
        {"C00011", "TOKO BAROKAH", "JL. ASIA AFRIKA 100, BANDUNG", "G01", "010", "S001"}}},
      {"CUSTDLVR", {{"C_KODE", 'C', 6}, {"C_NAMA", 'C', 30}, {"C_ALAMAT", 'C', 40}}, "C_KODE",
       {{"C00001", "GUDANG SUMBER REJEKI", "JL. GUNUNG SAHARI 4, JAKARTA PUSAT"},
        {"C00003", "GUDANG MAJU BERSAMA", "KAWASAN INDUSTRI CIKARANG BLOK F2"},
        {"C00010", "IBU SRI WAHYUNI", "PERUMAHAN GRIYA ASRI BLOK A3 NO. 15, BOGOR"}}},
      {"CUSGROUP", {{"G_KODE", 'C', 3}, {"G_NAMA", 'C', 25}}, "G_KODE",
       {{"G01", "TOKO KELONTONG"},
        {"G02", "APOTEK DAN TOKO OBAT"},
        {"G03", "SUPERMARKET"},
        {"G10", "LANGGANAN RUMAH TANGGA"}}},
      {"VENDOR", {{"V_KODE", 'C', 4}, {"V_NAMA", 'C', 30}, {"V_ALAMAT", 'C', 40}}, "V_KODE",
       {{"V001", "PT NUSANTARA SUSU INDONESIA", "JL. INDUSTRI RAYA 5, CIKARANG"},
        {"V002", "CV MITRA BAYI SEJAHTERA", "JL. KENANGA 21, TANGERANG"},
        {"V003", "PT SANDANG ANAK PRIMA", "JL. DIPONEGORO 77, SEMARANG"},
        {"V010", "UD SUMBER PLASTIK", "JL. PASAR LAMA 3, BEKASI"}}},
      {"BANK", {{"B_KODE", 'C', 3}, {"B_NAMA", 'C', 15}}, "B_KODE",
       {{"B01", "BANK NUSANTARA"}, {"B02", "BANK PASAR RAYA"}, {"B10", "KOPERASI TOKO"}}},
      {"GLACC", {{"A_KODE", 'C', 6}, {"A_NAMA", 'C', 30}}, "A_KODE",
       {{"110100", "KAS"},
        {"110200", "BANK"},
        {"120100", "PIUTANG DAGANG"},
        {"410100", "PENJUALAN BARANG DAGANGAN TUNAI"},
        {"510100", "HARGA POKOK PENJUALAN"}}},
      {"NOMOR", {{"N_KODE", 'C', 4}, {"N_NOMOR", 'N', 8}}, nullptr,
       {{"FAK", 1024}, {"RET", 37}, {"TRM", 512}}},
      {"FAKTUR",
       {{"F_NOMOR", 'C', 8}, {"F_TGL", 'D', 8}, {"F_CUST", 'C', 6}, {"F_SALES", 'C', 4},
        {"F_TOTAL", 'N', 14, 2}},
       nullptr,
       {{"00001021", "20260105", "C00001", "S001", 1250000},
        {"00001022", "20260105", "C00003", "S003", Value(875500.50, 2)},
        {"00001023", "20260106", "C00010", "S010", 98000}}},
      {"PERS",
       {{"NM_PERS3", 'C', 30}, {"ALAMAT", 'C', 40}, {"BACKUP1", 'D', 8}, {"BACKUP2", 'D', 8}},
       nullptr,
       {{"TOKO CONTOH", "JL. MERDEKA NO. 1", "", ""}}},
  };
  return tables;
}

// Indexes built over a table that is already written, by the table engine
// itself, so that their keys are exactly what the engine computes.
struct Index {
  const char* file;
  const char* key;
};

constexpr Index kMasterIndexes[] = {{"MASTPOS2", "M_URT"}, {"MASTPOS4", "UPPER(M_NAMA)"}};
// Built over INDISTK.DBF only after writeStock() has closed it, so its header holds the final
// record count.
constexpr Index kStockIndexes[] = {
    {"INDISTK", "I_SKU"}, {"INDISTK1", "I_PCSTK"}, {"INDISTK2", "I_PCSGD"}};

// Item codes of stock rows whose item the master lacks (item codes are
// digits only, so a letter keeps them apart).
constexpr std::string_view kStockOnlyCodes[] = {"01X00001", "01X00002", "99X00001"};

// For example, dir "/tmp/s", file "AREA" and ext ".DBF" give "/tmp/s/AREA.DBF"; the case of the
// name is kept.
std::string path(const std::string& dir, std::string_view file, std::string_view ext) {
  return (fs::path(dir) / (std::string(file) + std::string(ext))).string();
}

// Builds each index over the table `table`, opened exclusively in `db`.
void buildIndexes(table::TableEngine& db, const std::string& dir, std::string_view table,
                  std::span<const Index> indexes) {
  db.use(path(dir, table, ".DBF"), std::nullopt, true);
  for (const Index& ix : indexes) db.area().createIndex(path(dir, ix.file, ".NTX"), ix.key);
  db.closeArea();
}

// Writes a table of fixed rows and builds its index.
std::string writeFixed(table::TableEngine& db, const std::string& dir, const FixedTable& t, DbfDate date) {
  // A write failure returns before any index is attempted, so no NTX is built over a partly
  // written table.
  if (std::string err = writeTable(path(dir, t.file, ".DBF"), t.fields, t.rows, date); !err.empty())
    return err;
  if (t.key != nullptr) {
    // The index shares the table's name, e.g. AREA.NTX on A_KODE.
    const Index ix[] = {{t.file, t.key}};
    buildIndexes(db, dir, t.file, ix);
  }
  return {};
}

// One stock row for most items: a quantity in pieces split into cartons,
// boxes and pieces by the item's pack sizes, the shop stock (now and then
// beyond four digits), and two further figures.
std::string writeStock(table::TableEngine& db, const LibraryTables& t, uint32_t* stockRows) {
  const std::string& dir = t.dir;
  DbfWriter w;
  std::string err;
  const std::vector<DbfField> fields = {
      {"I_SKU", 'C', 8},   {"I_KRT", 'N', 6},   {"I_BOX", 'N', 6},   {"I_PCS", 'N', 8},
      {"I_PCSTK", 'N', 8}, {"I_PCSGD", 'N', 8}, {"I_PCSRS", 'N', 8},
  };
  if (!w.open(path(dir, "INDISTK", ".DBF"), fields, t.date, err)) return err;
  // The seed is derived rather than used bare, so the stock draws differ from what
  // writeTestItems() takes from Gen(shop.seed). The multiplication wraps modulo 2^64, which is
  // defined for uint64_t.
  Gen g(t.seed * 0x9E3779B97F4A7C15ULL + 0x1D157);
  auto row = [&](std::string_view sku, double perBoxCarton, double perBox) {
    // Pieces in a carton, held at least 1 so the divisions below never divide by zero. For
    // example, M_BOX 4 and M_PCS 6 give 24.
    const double carton = std::max(1.0, perBoxCarton * perBox);
    // 15 rows in a hundred get no quantity; the rest get 0 to 20 cartons' worth, e.g. 0..480
    // pieces for a carton of 24.
    const double pieces = g.chance(15) ? 0 : static_cast<double>(g.below(static_cast<uint64_t>(carton) * 20 + 1));
    // With 130 pieces and a carton of 24 (boxes of 6): 5 cartons take 120, then floor(10 / 6) = 1
    // box, leaving 4 for I_PCS. A box size of 0 gives no boxes.
    const double krt = std::floor(pieces / carton);
    const double box = perBox > 0 ? std::floor((pieces - krt * carton) / perBox) : 0;
    w.begin();
    w.text(0, sku);
    w.number(1, krt);
    w.number(2, box);
    w.number(3, pieces - krt * carton - box * perBox);
    const uint64_t shop = g.below(100);
    // Out of 100 draws: below 10 gives 0, exactly 10 gives 10000..19999 (still within N8), and the
    // rest give 0..499.
    w.number(4, shop < 10 ? 0 : shop < 11 ? static_cast<double>(10000 + g.below(10000)) : static_cast<double>(g.below(500)));
    w.number(5, static_cast<double>(g.below(2000)));
    w.number(6, static_cast<double>(g.below(50)));
    w.end();
  };

  // The master is read in the order goTop() and skip() visit it, and the stock rows follow that
  // order.
  db.use(path(dir, "MASTPOS", ".DBF"), std::nullopt, true);
  table::WorkArea& m = db.area();
  const int sku = m.fieldIndex("M_SKU"), boxes = m.fieldIndex("M_BOX"), pcs = m.fieldIndex("M_PCS");
  for (m.goTop(); !m.eof(); m.skip()) {
    // Deleted records take no draw. Every other record draws the chance even at 0 percent, where
    // it never skips, so the later draws depend on the master's contents.
    if (m.deleted() || g.chance(t.withoutStockPercent)) continue;
    row(m.raw(sku), m.get(boxes).n(), m.get(pcs).n());
  }
  db.closeArea();
  // After the master's rows, these rows use pack sizes 4 and 6, a carton of 24.
  for (std::string_view code : kStockOnlyCodes) row(code, 4, 6);
  if (!w.close(err)) return err;
  // The count includes the three stock-only rows.
  if (stockRows) *stockRows = w.recordCount();
  return {};
}

// The test shop's groups; its items also name groups that GROUP lacks.
const FixedTable& testGroups() {
  // Uses groupFields(), so the layout matches GROUP.DBF; the key gives GROUP.NTX on G_KODE.
  static const FixedTable groups = {
      "GROUP", groupFields(), "G_KODE",
      {{"G001", "MAKANAN"},
       {"G002", "MINUMAN"},
       {"G003", "SUSU DAN OLAHAN SUSU"},
       {"G004", "SABUN DAN SAMPO"},
       {"G005", "PERLENGKAPAN BAYI"},
       {"G010", "BUMBU DAPUR"},
       {"G011", "MAKANAN RINGAN"},
       {"G020", "TISU DAN KAPAS"},
       {"G021", "ALAT TULIS"},
       {"G030", "LAIN-LAIN"}}};
  return groups;
}

// A name is product, brand and an optional size, e.g. "KOPI BUBUK GARUDA 400G". It is at most 27
// characters, within M_NAMA's default width of 30.
constexpr std::string_view kProducts[] = {"SABUN MANDI", "SAMPO",      "PASTA GIGI", "SUSU BUBUK",
                                          "TEH CELUP",   "KOPI BUBUK", "GULA PASIR", "MINYAK GORENG",
                                          "BISKUIT",     "KECAP MANIS", "MIE GORENG", "TISU WAJAH"};
constexpr std::string_view kBrands[] = {"ANGGREK", "BINTANG", "CEMPAKA", "DELIMA",
                                        "ELANG",   "FAJAR",   "GARUDA",  "HARMONI"};
constexpr std::string_view kSizes[] = {"100G", "200ML", "400G", "1KG", "S", "M", "L", "PCS", ""};

// `head` followed by `tail`, appended to a string of its own.
std::string joined(std::string_view head, std::string_view tail) {
  std::string s;
  s.reserve(head.size() + tail.size());
  s.append(head).append(tail);
  return s;
}

// The test shop's item master: one record for each item, drawn from the
// shop's seed.
std::string writeTestItems(const TestShop& shop, DbfDate date) {
  // Uses the bare seed: the same TestShop gives the same items. Changing the order of the draws
  // within one item changes every item after it.
  Gen g(shop.seed);
  DbfWriter w;
  std::string err;
  if (!w.open(path(shop.dir, "MASTPOS", ".DBF"), itemMasterFields(), date, err)) return err;
  const std::vector<DbfRow>& groups = testGroups().rows;
  // Codes already used. A repeated code is redrawn, which ends only while items stays below the
  // 10^8 eight-digit codes.
  std::set<std::string> codes;
  for (long k = 0; k < shop.items; ++k) {
    std::string code = g.digits(8);
    while (!codes.insert(code).second) code = g.digits(8);
    const std::string size(g.pick(kSizes));
    // The brand is drawn before the product, whatever the compiler.
    const std::string_view brand = g.pick(kBrands);
    std::string name = std::string(g.pick(kProducts)) + " " + std::string(brand);
    if (!size.empty()) name += " " + size;
    // One name in 8 is set in lower case, so for those items the UPPER(M_NAMA) key of MASTPOS4
    // differs from the stored name.
    if (g.below(8) == 0)
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const uint64_t r = g.below(20);
    // 17 draws in 20 take the first field of a row of GROUP, 2 in 20 take a "Y" code that GROUP
    // lacks, and the last leaves the group blank.
    const std::string group = r < 17 ? g.pickFrom(groups)[0].text() : r < 19 ? joined("Y", g.digits(3)) : "";
    // From 1000 to 500900 in whole hundreds; the cost below is 70 to 95 percent of it.
    const double sell = static_cast<double>(10 + g.below(5000)) * 100;
    // Field numbers follow itemMasterFields(), from 0 (M_SKU) to 11 (M_PAKAI); reordering that
    // layout breaks these writes.
    w.begin();
    w.text(0, code);
    w.text(1, name);
    w.text(2, size);
    w.text(3, group);
    w.text(4, joined("V", g.digits(3)));
    // "899" and ten digits make 13 characters, the default M_URT width; one barcode in 25 is
    // blank.
    w.text(5, g.below(25) == 0 ? "" : joined("899", g.digits(10)));
    w.number(6, sell);
    w.number(7, sell * static_cast<double>(70 + g.below(26)) / 100);
    // M_BOX is 1..24 and M_PCS is 1..48; writeStock() reads these back as the pack sizes.
    w.number(8, static_cast<double>(1 + g.below(24)));
    w.number(9, static_cast<double>(1 + g.below(48)));
    w.text(10, joined("R", std::to_string(1 + g.below(40))));
    w.text(11, g.below(10) == 0 ? " " : "1");
    w.end();
  }
  return w.close(err) ? std::string() : err;
}

}  // namespace

std::vector<DbfField> itemMasterFields(const ItemWidths& w) {
  return {
      {"M_SKU", 'C', 8},          {"M_NAMA", 'C', w.mnama}, {"M_SIZE", 'C', 8},
      {"M_GROUP", 'C', w.mgroup}, {"M_VEND", 'C', w.mvend}, {"M_URT", 'C', w.murt},
      {"M_SELL", 'N', 12, 2},     {"M_COST1", 'N', 12, 2},  {"M_BOX", 'N', 5, 0},
      {"M_PCS", 'N', 5, 0},       {"M_PITA", 'C', 4},       {"M_PAKAI", 'C', 1},
  };
}

std::vector<DbfField> groupFields() { return {{"G_KODE", 'C', 4}, {"G_NAMA", 'C', 30}}; }

// Lists the files in the order makeLibraryTables() writes them. MASTPOS.DBF is left out because it
// is only read, and a fixed table with no key adds only its DBF.
std::vector<std::string> libraryFiles() {
  std::vector<std::string> files;
  for (const Index& ix : kMasterIndexes) files.push_back(std::string(ix.file) + ".NTX");
  files.emplace_back("INDISTK.DBF");
  for (const Index& ix : kStockIndexes) files.push_back(std::string(ix.file) + ".NTX");
  for (const FixedTable& t : fixedTables()) {
    files.push_back(std::string(t.file) + ".DBF");
    if (t.key != nullptr) files.push_back(std::string(t.file) + ".NTX");
  }
  return files;
}

std::string makeLibraryTables(Env& env, const LibraryTables& tables, uint32_t* stockRows) {
  // Engine errors arrive as PosError and come back as the message. Files written before a failure
  // stay in the folder.
  ThrowingErrorHandler errors;
  table::TableEngine db(env, errors);
  try {
    // The master's indexes come first, then the stock rows read back from the master, then the
    // stock's indexes once writeStock() has closed the table.
    buildIndexes(db, tables.dir, "MASTPOS", kMasterIndexes);
    if (std::string err = writeStock(db, tables, stockRows); !err.empty()) return err;
    buildIndexes(db, tables.dir, "INDISTK", kStockIndexes);
    for (const FixedTable& t : fixedTables())
      if (std::string err = writeFixed(db, tables.dir, t, tables.date); !err.empty()) return err;
  } catch (const PosError& e) {
    return e.what();
  }
  return {};
}

std::string makeTestShop(Env& env, const TestShop& shop) {
  std::error_code ec;
  // A folder that already exists is not an error; the writers then overwrite its tables.
  fs::create_directories(shop.dir, ec);
  if (ec) return "cannot create folder " + shop.dir + ": " + ec.message();
  const DbfDate date{2026, 1, 5};
  // The master is written and closed before any engine opens it for indexing.
  if (std::string err = writeTestItems(shop, date); !err.empty()) return err;
  ThrowingErrorHandler errors;
  table::TableEngine db(env, errors);
  try {
    if (std::string err = writeFixed(db, shop.dir, testGroups(), date); !err.empty()) return err;
    constexpr Index kItemCode[] = {{"MASTPOS1", "M_SKU"}};
    buildIndexes(db, shop.dir, "MASTPOS", kItemCode);
  } catch (const PosError& e) {
    return e.what();
  }
  // Passes withoutStockPercent 0, so with no deleted items every item gets a stock row. The seed
  // and the date carry over.
  return makeLibraryTables(env, {.dir = shop.dir, .seed = shop.seed, .date = date, .withoutStockPercent = 0});
}

}  // namespace pos::testing
