// Makes a demo or fixture shop folder for the category jobs and the
// library routines.
//
// The jobs' tables:
//   MASTPOS.DBF   the item master, with MASTPOS1.NTX on its item code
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
// The library's tables (unless libraryTables is off), every file name in
// capitals, every index built by the table engine from its key:
//   MASTPOS2.NTX  on M_URT, the barcode (the price list browses in it and
//                 positions in it by the first 13 characters of M_URT)
//   MASTPOS4.NTX  on UPPER(M_NAMA), the name in capitals (the price list's
//                 search by name; it takes what is typed in capitals)
//   INDISTK.DBF   the stock: I_SKU C8, I_KRT N6, I_BOX N6, I_PCS N8 (a
//                 quantity in cartons, boxes and pieces by the item's pack
//                 sizes), I_PCSTK N8 (shop stock: 0 for a tenth, beyond
//                 four digits for a hundredth), I_PCSGD N8, I_PCSRS N8; one
//                 row for about 85% of the items that are not deleted, in
//                 the master's record order (a sixth of them with no
//                 quantity), then three rows whose item the master lacks
//                 (01X00001, 01X00002, 99X00001); indexes INDISTK.NTX on
//                 I_SKU, INDISTK1.NTX on I_PCSTK, INDISTK2.NTX on I_PCSGD
//   Code tables, fixed rows, each with an index named as the table on its
//   code (the first field):
//   AREA.DBF      A_KODE C3, A_NAMA C25
//   TYPE.DBF      T_KODE C2, T_NAMA C20
//   SALESMAN.DBF  S_KODE C4, S_NAMA C25
//   CUSTOMER.DBF  C_KODE C6, C_NAMA C30, C_ALAMAT C40, C_GROUP C3,
//                 C_AREA C3, C_SALES C4
//   CUSTDLVR.DBF  C_KODE C6, C_NAMA C30, C_ALAMAT C40
//   CUSGROUP.DBF  G_KODE C3, G_NAMA C25
//   VENDOR.DBF    V_KODE C4, V_NAMA C30, V_ALAMAT C40
//   BANK.DBF      B_KODE C3, B_NAMA C15
//   GLACC.DBF     A_KODE C6, A_NAMA C30
//   NOMOR.DBF     the document counters: N_KODE C4, N_NOMOR N8
//   FAKTUR.DBF    the invoice table (a host names it in INVOICE): F_NOMOR
//                 C8, F_TGL D, F_CUST C6, F_SALES C4, F_TOTAL N14.2
//   PERS.DBF      the shop: NM_PERS3 C30, ALAMAT C40, BACKUP1 D, BACKUP2 D
//                 ("TOKO CONTOH", both dates empty)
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
