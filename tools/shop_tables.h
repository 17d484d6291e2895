// The tables of the library routines in a demo or fixture shop, made beside
// the jobs' tables by makeShop() (shop_maker.h lists them with their fields
// and index keys). The jobs' own files are only read here, never changed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/env/env.h"
#include "platform/testing/dbf_writer.h"
#include "tools/shop_maker.h"

namespace pos::tools {

using testing::DbfDate;
using testing::DbfField;
using testing::DbfRow;
using testing::DbfWriter;
using testing::writeTable;

// Every file name that makeLibraryTables() writes, upper case.
std::vector<std::string> libraryFiles();

// Writes the stock table with its three indexes (one stock row for most
// items of MASTPOS.DBF, read back from opt.dir), the item master's second
// and fourth index, the code tables with their indexes, NOMOR, the invoice
// table FAKTUR and PERS. Returns an empty string on success, else what went
// wrong.
std::string makeLibraryTables(Env& env, const ShopOptions& opt, DbfDate date, ShopSummary& sum);

}  // namespace pos::tools
