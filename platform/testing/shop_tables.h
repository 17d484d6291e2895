// The tables of a shop folder as the library's routines read them, for the
// tests and for the tools that make demo shops: the layouts of the item
// master and the group table, the library's own tables made beside them,
// and a small shop of plain items for the library's tests.
//
// The library's tables (makeLibraryTables), every file name in capitals,
// every index built by the table engine from its key:
//   MASTPOS2.NTX  on M_URT, the barcode (the price list browses in it and
//                 positions in it by the first 13 characters of M_URT)
//   MASTPOS4.NTX  on UPPER(M_NAMA), the name in capitals (the price list's
//                 search by name; it takes what is typed in capitals)
//   INDISTK.DBF   the stock: I_SKU C8, I_KRT N6, I_BOX N6, I_PCS N8 (a
//                 quantity in cartons, boxes and pieces by the item's pack
//                 sizes), I_PCSTK N8 (shop stock: 0 for a tenth, beyond
//                 four digits for a hundredth), I_PCSGD N8, I_PCSRS N8; one
//                 row for each item that is not deleted, but for a share
//                 left out, in the master's record order (a sixth of them
//                 with no quantity), then three rows whose item the master
//                 lacks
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
#include "platform/testing/dbf_writer.h"

namespace pos::testing {

// The widths of the item master's fields that a shop may choose.
struct ItemWidths {
  int murt = 13;   // M_URT, the barcode
  int mnama = 30;  // M_NAMA
  int mgroup = 4;  // M_GROUP
  int mvend = 4;   // M_VEND
};

// MASTPOS.DBF, the item master: M_SKU C8, M_NAMA, M_SIZE C8, M_GROUP,
// M_VEND, M_URT, M_SELL N12.2, M_COST1 N12.2, M_BOX N5, M_PCS N5 (boxes in
// a carton, pieces in a box), M_PITA C4, M_PAKAI C1 ("1": in use).
std::vector<DbfField> itemMasterFields(const ItemWidths& widths = {});

// GROUP.DBF, the item groups: G_KODE C4, G_NAMA C30.
std::vector<DbfField> groupFields();

// Every file name that makeLibraryTables() writes, upper case.
std::vector<std::string> libraryFiles();

struct LibraryTables {
  std::string dir;               // the shop folder, MASTPOS.DBF in it
  uint64_t seed = 1;             // draws the stock
  DbfDate date{2026, 1, 5};      // the tables' date of last update
  int withoutStockPercent = 15;  // share of the items left without a stock row
};

// Writes the library's tables into the folder, beside the item master
// MASTPOS.DBF that is there already: the stock table with its three
// indexes (stock rows for the items of the master, read back), the
// master's second and fourth index, the code tables with their indexes,
// NOMOR, the invoice table FAKTUR and PERS. The master itself is only read.
// Returns an empty string on success, else what went wrong; `stockRows`,
// when given, receives the number of stock rows.
std::string makeLibraryTables(Env& env, const LibraryTables& tables, uint32_t* stockRows = nullptr);

// A shop for the library's tests: GROUP.DBF (ten groups, GROUP.NTX on
// G_KODE), MASTPOS.DBF of `items` plain items drawn from `seed`
// (MASTPOS1.NTX on M_SKU: unique eight-digit codes in no order, names of a
// product, a brand and a size, now and then in lower case, a barcode
// beginning 899 or, now and then, blank, a group that GROUP mostly has;
// none deleted, nine in ten in use), then the library's tables with a
// stock row for every item.
struct TestShop {
  std::string dir;  // made when missing
  long items = 200;
  uint64_t seed = 1;
};

// Writes the shop. Returns an empty string on success, else what went
// wrong.
std::string makeTestShop(Env& env, const TestShop& shop);

}  // namespace pos::testing
