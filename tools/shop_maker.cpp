/*
 * Builds a fixture shop folder from the parsed options. It first deletes same-named files that
 * differ only in case, then writes GROUP.DBF with GROUP.NTX, MASTPOS.DBF with MASTPOS1.NTX and
 * SARNID.DBF, and optionally the library's tables. Every random choice comes from one Gen seeded
 * with opt.seed, so the order of the draws fixes the content. The item pass collects each item's
 * barcode in a flat buffer, and the SARNID pass samples from that buffer. The library's tables are
 * made after every draw here, so leaving them out does not change these three files.
 */
#include "tools/shop_maker.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <string_view>

#include "platform/ntx/ntx.h"
#include "platform/core/value.h"
#include "platform/testing/dbf_writer.h"
#include "platform/testing/generator.h"
#include "platform/testing/shop_tables.h"
#include "sarnid/rules.h"
#include "sarnid2/group_codes.h"

namespace pos::tools {

namespace fs = std::filesystem;

using testing::DbfDate;
using testing::DbfField;
using testing::DbfWriter;
using testing::Gen;

// ---------------------------------------------------------------- options

std::string shopUsage() {
  // The defaults in parentheses match the ShopOptions initialisers; "items / 10" is what
  // sarnidRecords = -1 selects.
  return "usage: make_shop --dir DIR [options]\n"
         "  --items N             items in MASTPOS, 10..1000000 (200)\n"
         "  --seed S              seed of the generator (1)\n"
         "  --murt-width W        width of M_URT (13)\n"
         "  --barcode-width W     width of SARNID's BARCODE (13)\n"
         "  --mnama-width W       width of M_NAMA (30)\n"
         "  --mgroup-width W      width of M_GROUP (4)\n"
         "  --mvend-width W       width of M_VEND (4)\n"
         "  --kode-width W        width of SARNID's KODE (4)\n"
         "  --deleted-percent P   share of deleted items, 0..100 (2)\n"
         "  --sarnid-records N    rows in SARNID, 0..10000000 (items / 10)\n"
         "  --jobs-only           the jobs' tables only, not the library's\n";
}

namespace {

template <class T>
bool parseNumber(std::string_view text, T& out) {
  // An empty text fails here before from_chars runs.
  if (text.empty()) return false;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  // The whole text must be consumed, so "12x", " 12" and "+12" fail, as does an out-of-range
  // value; an unsigned T also rejects "-1".
  return ec == std::errc() && p == text.data() + text.size();
}

}  // namespace

// Accepts "--name value" and "--name=value". Width and percent options are written into opt as
// they are parsed, but items and sarnidRecords reach opt only when every argument has passed.
std::string parseShopOptions(const std::vector<std::string>& args, ShopOptions& opt) {
  // Exactly one of lval or ival is set per entry, and lo..hi is an inclusive range.
  struct IntOption {
    std::string_view name;
    long lo, hi;
    long* lval;
    int* ival;
  };
  long items = opt.items, sarnid = opt.sarnidRecords;
  const IntOption ints[] = {
      {"--items", 10, 1000000, &items, nullptr},
      {"--murt-width", 1, 254, nullptr, &opt.murtWidth},
      {"--barcode-width", 1, 254, nullptr, &opt.barcodeWidth},
      {"--mnama-width", 1, 254, nullptr, &opt.mnamaWidth},
      {"--mgroup-width", 1, 254, nullptr, &opt.mgroupWidth},
      {"--mvend-width", 1, 254, nullptr, &opt.mvendWidth},
      {"--kode-width", 1, 254, nullptr, &opt.kodeWidth},
      {"--deleted-percent", 0, 100, nullptr, &opt.deletedPercent},
      {"--sarnid-records", 0, 10000000, &sarnid, nullptr},
  };
  for (std::size_t i = 1; i < args.size(); ++i) {
    std::string_view arg = args[i];
    // value is set to the next argument in advance but is consumed only through takeValue. For
    // "--items 500", takeValue advances i so that "500" is not read as an option; for
    // "--items=500", hasValue is already true.
    std::string_view name = arg, value;
    bool hasValue = false;
    // The text is split at '=' only when it starts with "--", so a bare value containing '=' is
    // kept whole.
    if (auto eq = arg.find('='); eq != std::string_view::npos && arg.starts_with("--")) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      hasValue = true;
    } else if (i + 1 < args.size()) {
      value = args[i + 1];
    }
    auto takeValue = [&]() -> bool {
      if (hasValue) return true;
      if (i + 1 >= args.size()) return false;
      ++i;
      return true;
    };
    if (name == "--dir") {
      if (!takeValue() || value.empty()) return "--dir needs a folder";
      opt.dir = std::string(value);
      continue;
    }
    // "--jobs-only=x" does not match here and is reported as an unknown option by the table lookup
    // below.
    if (name == "--jobs-only" && !hasValue) {
      opt.libraryTables = false;
      continue;
    }
    if (name == "--seed") {
      if (!takeValue() || !parseNumber(value, opt.seed)) return "--seed needs a whole number";
      continue;
    }
    const IntOption* o = nullptr;
    // The names in ints are distinct, so the loop finds at most one match even without a break.
    for (const IntOption& c : ints)
      if (c.name == name) o = &c;
    if (!o) return "unknown option " + std::string(arg);
    long v = 0;
    // Bounds are inclusive, so "--deleted-percent 101" returns "needs a number from 0 to 100", and
    // "--items 1e3" fails because the text is not all digits.
    if (!takeValue() || !parseNumber(value, v) || v < o->lo || v > o->hi)
      return std::string(name) + " needs a number from " + std::to_string(o->lo) + " to " +
             std::to_string(o->hi);
    if (o->lval) *o->lval = v;
    else *o->ival = static_cast<int>(v);
  }
  // This is checked after the loop, so --dir may appear anywhere among the arguments.
  if (opt.dir.empty()) return "--dir is required";
  opt.items = items;
  opt.sarnidRecords = sarnid;
  return {};
}

// ------------------------------------------------------------- vocabulary

namespace {

// Starts of item names that no rule knows, some of them near misses of rule
// literals ("SGM EKSPLOR", "LACTOGEN 1", "NAN PRO", "MILNA" without its
// blank), and a few that do hold ("POPOK KAIN", "SABUN CAIR").
constexpr std::string_view kOtherNames[] = {
    "SUSU UHT", "BEDAK BAYI", "TISU BASAH", "KAOS KAKI", "SELIMUT BAYI", "GENDONGAN",
    "KERETA DORONG", "BISKUIT", "ROTI TAWAR", "AIR MINERAL", "DETERJEN", "PEMBALUT",
    "SIKAT GIGI", "PASTA GIGI", "CHIL KID", "CHILGO", "ENFAGROW", "MORINAGA",
    "FRISIAN FLAG", "ZWITSAL", "MERRIES", "MAKUKU", "SGM EKSPLOR", "LACTOGEN 1",
    "NAN PRO", "MILNA", "KIT-KAT", "CUP BAYI", "PLAYMAT", "SENDOK BAYI", "MANGKOK",
    "VITAMIN C", "PARASETAMOL", "TERMOMETER", "KAPAS", "CUTTON BUD", "GUNTING KUKU",
    "BAJU KODOK", "CELANA PENDEK", "POPOK KAIN", "SABUN CAIR", "KECAP", "MIE INSTAN",
    "KOPI", "GULA PASIR", "BERAS", "TEH", "HOTEL", "MINYAK GORENG", "SUSU KEDELAI",
};

constexpr std::string_view kSuffixes[] = {
    "200ML", "400G", "800G", "1KG", "BAYI", "ANAK", "VANILA", "COKLAT", "MADU",
    "STRAWBERRY", "PINK", "BIRU", "S", "M", "L", "XL", "ISI 10", "ISI 24", "NB 52",
    "REFILL", "BOX", "TIN", "PCH", "60ML", "100ML", "ORIGINAL", "PLUS", "GOLD",
};

// The final "" leaves the size field empty.
constexpr std::string_view kSizes[] = {"200ML", "400G", "800G", "1KG", "S",    "M",   "L",
                                       "XL",    "NB",   "PCS",  "BOX", "60ML", "100ML", ""};

constexpr std::string_view kJunkVend[] = {"ZZ01", "9019", "9999", "X",    "    ",
                                          "AB12", "9006", "0000", "v01",  "9020"};

constexpr std::string_view kKodes[] = {
    "9001", "9002", "9003", "9005", "9006", "9007", "9008", "9009", "9010", "9011",
    "9014", "9015", "9016", "9017", "9018", "9999", "9019", "9020", "K01",  "abcd",
};

constexpr std::string_view kOtherGroupNames[] = {
    "SUSU FORMULA", "MAKANAN BAYI", "MINUMAN", "SNACK", "OBAT", "VITAMIN",
    "SABUN & SHAMPOO", "POPOK", "TISU", "LAIN-LAIN", "KOSMETIK", "TEMPAT SUSU",
    "CD ANAK", "TOP", "BABYWALKER", "PERLENGKAPA", " BAJU", "Kaos kaki",
};

// Each tail is appended to a group prefix: "" leaves the prefix bare, and "AN" joins without a
// blank.
constexpr std::string_view kGroupNameTails[] = {"", " ANAK", " BAYI", " DEWASA", "AN", " IMPORT"};

// Items every shop carries, so that each fixture holds the classic cases:
// the barcode rule against an earlier and a later name rule, JAMBU with and
// without its blank, case and a leading blank, TOPI with and without its
// blank, and an item with a blank barcode.
struct SpecialItem {
  std::string_view name;
  std::string_view barcode;  // empty: a random one
  bool blankBarcode = false;
};
// There are exactly 10 specials and --items is at least 10, so all of them are always written, as
// records 1 to 10.
constexpr SpecialItem kSpecials[] = {
    {"BONEKA BERUANG", "8991234500000"},
    {"MAMAMIA POPOK L", "8995678900000"},
    {"JAMBU BIJI 200ML", ""},
    {"JAMBUX", ""},
    {"shampoo bayi", ""},
    {" SHAMPOO BAYI", ""},
    {"TOPI BAYI", ""},
    {"TOPIBAYI", ""},
    {"G&G POPOK M", ""},
    {"SUSU UHT COKLAT", "", true},
};

// Only ASCII A to Z are changed; every other byte passes through unchanged.
std::string lower(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

// Collects only the rules whose field is Name, in the order of kRules.
std::vector<std::string_view> nameLiterals() {
  std::vector<std::string_view> v;
  for (const sarnid::Rule& r : sarnid::kRules)
    if (r.field == sarnid::Rule::Name) v.push_back(r.literal);
  return v;
}

// Buckets of r: 0 to 54 start with a literal, 55 to 84 with another word, 85 to 94 with a near
// miss, and 95 to 99 return a bare name at once, with no suffixes.
std::string itemName(Gen& g, const std::vector<std::string_view>& literals) {
  std::string s;
  const uint64_t r = g.below(100);
  if (r < 55) {  // starts with a rule literal
    s = g.pickFrom(literals);
    if (s.back() != ' ' && g.chance(90)) s += ' ';
  } else if (r < 85) {
    s = g.pick(kOtherNames);
    s += ' ';
  } else if (r < 95) {  // near misses of a literal
    std::string lit(g.pickFrom(literals));
    switch (g.below(4)) {
      case 0: s = lower(lit); break;
      case 1: s = " " + lit; break;
      // For example, "MILNA " becomes "MILNA" and "TOPI" becomes "TOPX"; a literal ending in X
      // ends in Y instead.
      case 2:  // last character changed or a trailing blank dropped
        if (lit.back() == ' ') lit.pop_back();
        else lit.back() = lit.back() == 'X' ? 'Y' : 'X';
        s = lit;
        break;
      // The default case drops the last character, for example "TOPI" becomes "TOP".
      default: s = lit.substr(0, lit.size() - 1); break;
    }
    s += ' ';
  } else {  // bare or odd names
    switch (g.below(5)) {
      case 0: return "";
      case 1: return std::string(g.pickFrom(literals));
      case 2: return "JAMBU  MERAH";
      case 3: return "M&M'S PEANUT";
      default: return "IGC0 KAPSUL";
    }
  }
  // Appends one to three suffixes, each followed by a blank; the trim below then removes the final
  // separator.
  for (uint64_t n = 1 + g.below(3); n > 0; --n) {
    s += g.pick(kSuffixes);
    s += ' ';
  }
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// "899" plus 10 digits always gives 13 characters.
std::string barcode13(Gen& g) { return "899" + g.digits(10); }

// 50% of names are a prefix with a tail, 10% a lower-cased prefix, and 40% a name from
// kOtherGroupNames.
std::string groupName(Gen& g) {
  const uint64_t r = g.below(100);
  if (r < 50) {
    // The tail is drawn before the prefix, whatever the compiler.
    const std::string_view tail = g.pick(kGroupNameTails);
    return std::string(g.pickFrom(sarnid::kGroupPrefixes)) + std::string(tail);
  }
  if (r < 60) return lower(g.pickFrom(sarnid::kGroupPrefixes));
  return std::string(g.pick(kOtherGroupNames));
}

DbfDate today() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  // localtime_r counts years from 1900 and months from 0, hence the offsets on the next line.
  localtime_r(&t, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

// Removes files whose names equal `name` but for case, so that the
// upper-case file written next is the only one the engine can resolve.
void removeCaseVariants(const fs::path& dir, const std::string& name) {
  // Errors are collected in ec rather than thrown; a folder that cannot be read yields no entries,
  // so nothing is removed.
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    const std::string f = e.path().filename().string();
    // The file with exactly the given name is kept; only its case variants go.
    if (f != name && sameName(f, name)) fs::remove(e.path(), ec);
  }
}

std::string ntxError(const ntx::Status& st, const std::string& path) {
  // A corrupt status carries a reason text; any other failure is reported by its numeric code.
  if (st.corrupt) return "cannot build " + path + ": " + st.why;
  return "cannot build " + path + ": error " + std::to_string(st.err);
}

}  // namespace

// ------------------------------------------------------------------ shop

std::string makeShop(Env& env, const ShopOptions& opt, ShopSummary* summary) {
  // The counts are gathered locally and copied to *summary only when every step succeeds.
  ShopSummary sum;
  std::error_code ec;
  const fs::path dir(opt.dir);
  fs::create_directories(dir, ec);
  if (ec) return "cannot create folder " + opt.dir + ": " + ec.message();
  for (const char* n : {"MASTPOS.DBF", "MASTPOS1.NTX", "GROUP.DBF", "GROUP.NTX", "SARNID.DBF"})
    removeCaseVariants(dir, n);
  for (const std::string& n : testing::libraryFiles()) {
    removeCaseVariants(dir, n);
    // With the library's tables switched off, their old files are removed, so no stale index is
    // left beside the new tables.
    if (!opt.libraryTables) fs::remove(dir / n, ec);
  }
  const DbfDate date = today();
  Gen g(opt.seed);
  std::string err;

  // Groups: every listed code, codes the job does not list (some near
  // misses of listed ones), names from the prefix list and others.
  std::vector<std::string> groupCodes(sarnid2::kGroupCodes.begin(), sarnid2::kGroupCodes.end());
  // Adds codes that are not in the listed set; the loop on the next line adds "X011" to "X025".
  for (const char* c : {"a002", "P01 ", "01 0", "010A", "Q100", "M013", "N006"}) groupCodes.emplace_back(c);
  for (int i = 1; i <= 15; ++i) groupCodes.push_back("X0" + std::to_string(10 + i));
  std::shuffle(groupCodes.begin(), groupCodes.end(), g.rng());
  {
    DbfWriter w;
    if (!w.open((dir / "GROUP.DBF").string(), testing::groupFields(), date, err))
      return err;
    // Exactly one group record is flagged deleted, yet its key still goes into GROUP.NTX like
    // every other.
    const uint64_t deletedGroup = g.below(groupCodes.size());
    ntx::KeyBatch keys;
    keys.keySize = 4;
    for (std::size_t i = 0; i < groupCodes.size(); ++i) {
      w.begin(i == deletedGroup);
      w.text(0, groupCodes[i]);
      w.text(1, groupName(g));
      w.end();
      // Record numbers start at 1, so the i-th record written is recno i + 1.
      keys.add(groupCodes[i], static_cast<uint32_t>(i + 1));
    }
    if (!w.close(err)) return err;
    sum.groups = w.recordCount();
    const std::string path = (dir / "GROUP.NTX").string();
    ntx::Status st = ntx::NtxIndex::build(env, path, "G_KODE", 0, false, std::move(keys));
    if (!st.ok()) return ntxError(st, path);
  }

  // Items.
  const auto items = static_cast<uint64_t>(opt.items);
  // Every urt below is exactly 13 characters long, so item k's barcode sits at offset k * 13.
  std::string barcodes;  // 13 bytes per item, blanks for a blank M_URT
  barcodes.reserve(items * 13);
  {
    DbfWriter w;
    const std::vector<DbfField> fields = testing::itemMasterFields(
        {.murt = opt.murtWidth, .mnama = opt.mnamaWidth, .mgroup = opt.mgroupWidth, .mvend = opt.mvendWidth});
    if (!w.open((dir / "MASTPOS.DBF").string(), fields, date, err)) return err;
    const std::vector<std::string_view> literals = nameLiterals();
    ntx::KeyBatch keys;
    keys.keySize = 8;
    keys.keys.reserve(items * 8);
    keys.recnos.reserve(items);
    // Item codes: k -> (k * 61803399 + base) mod 10^8 is a permutation of
    // 0..10^8-1 (the multiplier is prime to 10^8), so codes are unique, and
    // consecutive records get far-apart codes: index order is not record
    // order.
    const uint64_t skuBase = g.below(100000000);
    // Eight digits and the terminating NUL fit in 16 bytes.
    char sku[16];
    for (uint64_t k = 0; k < items; ++k) {
      const bool deleted = g.chance(opt.deletedPercent);
      w.begin(deleted);
      sum.deletedItems += deleted ? 1 : 0;
      // For example, with skuBase 50000000, k = 0 gives "50000000" and k = 1 gives 111803399 mod
      // 10^8 = "11803399". Because k is below 10^6, the product stays far below the range of
      // uint64_t.
      std::snprintf(sku, sizeof sku, "%08llu",
                    static_cast<unsigned long long>((k * 61803399 + skuBase) % 100000000));
      w.text(0, sku);
      keys.add(sku, static_cast<uint32_t>(k + 1));

      std::string name, urt;
      if (k < std::size(kSpecials)) {
        const SpecialItem& s = kSpecials[k];
        name = s.name;
        urt = s.blankBarcode ? std::string(13, ' ') : s.barcode.empty() ? barcode13(g) : std::string(s.barcode);
      } else {
        name = itemName(g, literals);
        const uint64_t b = g.below(100);
        // 3% of barcodes are blank, 5% are "899" plus five digits and "00000", 2% are six digits
        // followed by blanks, and 90% are full random barcodes.
        if (b < 3) urt.assign(13, ' ');
        else if (b < 8) urt = "899" + g.digits(5) + "00000";
        else if (b < 10) urt = g.digits(6) + std::string(7, ' ');  // a shop's own short code
        else urt = barcode13(g);
      }
      w.text(1, name);
      w.text(2, g.pick(kSizes));

      std::string group;
      // 80% of items take a code from groupCodes, which includes the unlisted codes and the
      // deleted group; the remaining 20% split into codes missing from GROUP, lower-cased listed
      // codes, empty codes and listed codes with a trailing Z, 8%, 4%, 4% and 4%.
      const uint64_t gr = g.below(100);
      if (gr < 80) group = g.pickFrom(groupCodes);
      else if (gr < 88) group = "Y" + g.digits(3);  // not in GROUP
      else if (gr < 92) group = lower(g.pickFrom(sarnid2::kGroupCodes));
      else if (gr < 96) group = "";
      else group = std::string(g.pickFrom(sarnid2::kGroupCodes)) + "Z";
      w.text(3, group);

      // 30% of items get four random capital letters; the rest get an entry from kJunkVend.
      if (g.chance(30)) {
        std::string junk;
        for (int i = 0; i < 4; ++i) junk += static_cast<char>('A' + g.below(26));
        w.text(4, junk);
      } else {
        w.text(4, g.pick(kJunkVend));
      }
      w.text(5, urt);
      barcodes += urt;

      // Prices are whole hundreds from 1000 to 500900. The cost is 70 to 95 percent of the price,
      // rounded to cents; for example, a price of 1000 at 80 gives a cost of 800.
      const double sell = static_cast<double>(10 + g.below(5000)) * 100.0;
      const double cost = std::floor(sell * (70.0 + static_cast<double>(g.below(26))) + 0.5) / 100.0;
      w.number(6, sell);
      w.number(7, cost);
      w.number(8, static_cast<double>(1 + g.below(24)));
      w.number(9, static_cast<double>(1 + g.below(48)));
      w.text(10, "R" + std::to_string(1 + g.below(40)));
      w.text(11, g.chance(90) ? "1" : " ");
      w.end();
    }
    if (!w.close(err)) return err;
    sum.items = w.recordCount();
    const std::string path = (dir / "MASTPOS1.NTX").string();
    ntx::Status st = ntx::NtxIndex::build(env, path, "M_SKU", 0, false, std::move(keys));
    if (!st.ok()) return ntxError(st, path);
  }

  // Category table: barcodes of items (some twice, with another code),
  // barcodes no item has, and exactly one blank barcode.
  {
    DbfWriter w;
    if (!w.open((dir / "SARNID.DBF").string(),
                {{"BARCODE", 'C', opt.barcodeWidth}, {"KODE", 'C', opt.kodeWidth}}, date, err))
      return err;
    // With the default of -1, 200 items give 20 rows.
    const uint64_t rows =
        opt.sarnidRecords >= 0 ? static_cast<uint64_t>(opt.sarnidRecords) : items / 10;
    // When rows is 0, the loop does not run and no blank row is written.
    const uint64_t blankRow = rows > 0 ? g.below(rows) : 0;
    std::vector<std::string> written;
    for (uint64_t i = 0; i < rows; ++i) {
      std::string bc;
      const uint64_t r = g.below(100);
      if (i == blankRow) {
        bc.assign(13, ' ');
      } else if (r < 10 && !written.empty()) {
        bc = g.pickFrom(written);
      } else if (r < 80) {
        // Makes up to eight draws for a non-blank item barcode. A short shop code counts as
        // non-blank. If every draw is blank, a random barcode is used instead.
        for (int tries = 0; tries < 8 && (bc.empty() || bc.find_first_not_of(' ') == std::string::npos);
             ++tries)
          bc = barcodes.substr(g.below(items) * 13, 13);
        if (bc.find_first_not_of(' ') == std::string::npos) bc = barcode13(g);
      } else {
        bc = barcode13(g);
      }
      // The blank row never enters the pool, so repeats cannot add a second blank barcode. The
      // pool is also capped at 4096 entries.
      if (i != blankRow && written.size() < 4096) written.push_back(bc);
      w.begin(false);
      w.text(0, bc);
      // 5% of rows get an empty KODE.
      w.text(1, g.chance(5) ? std::string_view{} : g.pick(kKodes));
      w.end();
    }
    if (!w.close(err)) return err;
    sum.sarnidRows = w.recordCount();
  }
  if (opt.libraryTables) {
    const testing::LibraryTables tables{.dir = opt.dir, .seed = opt.seed, .date = date};
    // stockRows is filled only on this path and stays 0 otherwise.
    if (std::string e = testing::makeLibraryTables(env, tables, &sum.stockRows); !e.empty()) return e;
  }
  if (summary) *summary = sum;
  return {};
}

}  // namespace pos::tools
