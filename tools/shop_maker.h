// Makes a demo or fixture shop folder for the category jobs and the
// library routines.
//
// The jobs' tables:
//   MASTPOS.DBF   the item master, with MASTPOS1.NTX on its item code
//                 (its fields: platform/testing/shop_tables.h)
//   GROUP.DBF     the item groups, with GROUP.NTX on the group code
//   SARNID.DBF    the category table (its barcode index is the job's own)
// The data is drawn from a seeded generator, so one seed gives one shop:
// item names from the shop's product vocabulary (many start with a rule
// literal, many with near misses or other words), group codes from the
// listed codes and others, group names from the listed prefixes and others,
// 13-digit barcodes (some with "00000" as characters 9 to 13, some blank),
// junk category codes, and a share of deleted items. These files are the
// same for the same options whether or not the library's tables are made.
//
// The library's tables (unless libraryTables is off) are those of
// platform/testing/shop_tables.h (makeLibraryTables), made beside these.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/env/env.h"

namespace pos::tools {

struct ShopOptions {
  std::string dir;            // required
  long items = 200;           // 10 .. 1,000,000
  uint64_t seed = 1;
  int murtWidth = 13;         // M_URT
  int barcodeWidth = 13;      // SARNID BARCODE
  int mnamaWidth = 30;        // M_NAMA
  int mgroupWidth = 4;        // M_GROUP
  int mvendWidth = 4;         // M_VEND
  int kodeWidth = 4;          // SARNID KODE
  int deletedPercent = 2;     // share of items flagged deleted
  long sarnidRecords = -1;    // -1: items / 10
  bool libraryTables = true;  // false: the jobs' tables only
};

// Reads the command-line options (argv[0] is skipped). Returns an empty
// string when they are good, else the message to show.
std::string parseShopOptions(const std::vector<std::string>& args, ShopOptions& opt);

// The usage text of make_shop.
std::string shopUsage();

struct ShopSummary {
  uint32_t items = 0, deletedItems = 0, groups = 0, sarnidRows = 0;
  uint32_t stockRows = 0;  // 0 when the library's tables were not made
};

// Writes the shop into opt.dir (created when missing; files of the same
// names, in any case, are replaced; without the library's tables, their
// files are removed, so that no index is left over a new table). Returns an empty string on success,
// else what went wrong.
std::string makeShop(Env& env, const ShopOptions& opt, ShopSummary* summary = nullptr);

}  // namespace pos::tools
