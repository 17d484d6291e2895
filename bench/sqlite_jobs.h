// The two category jobs done the way a shop might do them without this
// system: the item master, the groups and the category table copied into an
// SQLite database, then UPDATE statements in one transaction. Every text
// is held as a blob of the field's full width, so that substr() and '='
// compare bytes exactly as the jobs do (case and blanks count).
#pragma once

#include <string>

#include "bench/bench_util.h"

namespace pos::bench {

// Copies MASTPOS (every field, rowid = record number), GROUP (with an index
// on its code, like GROUP.NTX) and SARNID from `shopDir` into a new database
// at `dbPath`. Records the field widths the statements need into `out`.
void loadShopIntoSqlite(const std::string& shopDir, const std::string& dbPath, Results& out);

// The statements, as run (for reading).
std::string groupJobSql(const std::string& dbPath);
std::string nameJobSql(const std::string& dbPath);

// sarnid2: one UPDATE with a CASE over the 80 group codes, in one
// transaction. Records "seconds".
void runGroupJobSql(const std::string& dbPath, Results& out);

// sarnid: pass 1 (a subquery on the groups and the 37 prefixes), the
// category table's barcode index (built on every run, like B), the
// category-table lookup by barcode, then the 182 rules as one CASE, last
// matching rule first; all in one transaction. Records "seconds" and the
// time of each statement.
void runNameJobSql(const std::string& dbPath, Results& out);

// Items whose M_VEND in the shop differs from m_vend in the database (the
// first few are printed).
long compareWithShop(const std::string& shopDir, const std::string& dbPath);

}  // namespace pos::bench
