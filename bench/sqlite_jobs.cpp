/*
 * Copies the shop's MASTPOS, GROUP and SARNID tables into an SQLite database, one blob column per
 * field, and records each field's width in a widths table. It then builds UPDATE statements that
 * set items.m_vend from group-name prefixes, barcode lookups in sarnid, ordered rules or a list of
 * group codes. These statements are returned as script text or run and timed, and compareWithShop
 * checks items.m_vend against M_VEND in the shop's MASTPOS. loadShopIntoSqlite must run first,
 * because every statement builder reads field widths from the database it made.
 */
#include "bench/sqlite_jobs.h"

#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <stdexcept>
#include <vector>

#include "platform/core/error.h"
#include "platform/table/table.h"
#include "sarnid/rules.h"
#include "sarnid2/group_codes.h"

namespace pos::bench {
namespace {

// Owns one connection, closed by the destructor; copying is deleted so that two objects never
// close the same handle. Every failure throws std::runtime_error.
class Db {
 public:
  explicit Db(const std::string& path) {
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) {
      // sqlite3_open can hand back a handle even when it fails, so the message is read from it
      // before closing; a null handle means SQLite could not allocate one.
      std::string m = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      throw std::runtime_error("sqlite open " + path + ": " + m);
    }
  }
  ~Db() { sqlite3_close(db_); }
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;
  sqlite3* get() { return db_; }

  void exec(const std::string& sql) {
    char* msg = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &msg) != SQLITE_OK) {
      std::string m = msg ? msg : "?";
      sqlite3_free(msg);
      // The statement is cut to 120 characters so long generated SQL does not swamp the message.
      throw std::runtime_error("sqlite: " + m + " in: " + sql.substr(0, 120));
    }
  }
  sqlite3_stmt* prepare(const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
      throw std::runtime_error(std::string("sqlite prepare: ") + sqlite3_errmsg(db_));
    return st;
  }
  // Runs a prepared statement once and discards any row, then resets it so the same insert can be
  // bound again for the next record.
  void step(sqlite3_stmt* st) {
    int rc = sqlite3_step(st);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
      throw std::runtime_error(std::string("sqlite step: ") + sqlite3_errmsg(db_));
    sqlite3_reset(st);
  }
  // Reads a width stored by copyTable under "TABLE.FIELD", for example "MASTPOS.M_VEND"; w stays
  // -1 when there is no row, and that throws.
  long width(const std::string& name) {
    sqlite3_stmt* st = prepare("SELECT w FROM widths WHERE name = ?");
    sqlite3_bind_text(st, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    long w = -1;
    if (sqlite3_step(st) == SQLITE_ROW) w = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    if (w < 0) throw std::runtime_error("no width of " + name);
    return w;
  }

 private:
  sqlite3* db_ = nullptr;
};

// One table of the shop opened shared, in record order.
struct ShopTable {
  // Members are built in declaration order, so clock, posix and errors exist before env and engine
  // take references to them.
  ShopTable(const std::string& path) : env(posix), engine(env, errors) {
    engine.setExclusiveDefault(false);
    if (!engine.use(path)) throw std::runtime_error("cannot open " + path);
  }
  table::WorkArea& area() { return engine.area(); }
  RealClock clock;
  PosixEnv posix{clock};
  CountingEnv env;
  ThrowingErrorHandler errors;
  table::TableEngine engine;
};

std::string lower(std::string s) {
  // The cast to unsigned char keeps std::tolower defined for bytes above 127.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Copies a table: every field becomes a blob column of the same name.
void copyTable(Db& db, const std::string& shopDir, const std::string& name, const std::string& as) {
  // Columns get lowercased field names and rowid holds the record number. Widths are keyed by the
  // file name, not the SQLite name, and INSERT OR REPLACE lets a repeated key overwrite.
  ShopTable t(shopDir + "/" + name);
  auto& a = t.area();
  std::string cols, marks;
  for (int i = 0; i < a.fieldCount(); ++i) {
    cols += ", " + lower(a.fieldName(i)) + " BLOB";
    marks += ", ?";
    db.exec("INSERT OR REPLACE INTO widths VALUES('" + name + "." + a.fieldName(i) + "', " +
            std::to_string(a.fieldWidth(i)) + ")");
  }
  db.exec("CREATE TABLE " + as + "(rowid INTEGER PRIMARY KEY" + cols + ")");
  sqlite3_stmt* ins = db.prepare("INSERT INTO " + as + " VALUES(?" + marks + ")");
  for (a.goTop(); !a.eof(); a.skip(1)) {
    sqlite3_bind_int64(ins, 1, a.recno());
    for (int i = 0; i < a.fieldCount(); ++i) {
      std::string_view v = a.raw(i);
      // SQLITE_STATIC does not copy the bytes, so the views must stay valid until db.step; the
      // step runs before skip(1) moves off the record.
      sqlite3_bind_blob(ins, i + 2, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
    }
    db.step(ins);
  }
  sqlite3_finalize(ins);
}

// Writes the bytes as an SQLite hex literal: "AB" gives X'4142'.
std::string blob(std::string_view bytes) {
  static const char* hex = "0123456789ABCDEF";
  std::string s = "X'";
  for (unsigned char c : bytes) {
    s += hex[c >> 4];
    s += hex[c & 15];
  }
  return s + "'";
}

// A text literal written into a field of `width`: cut or blank-padded.
std::string fieldLiteral(std::string_view text, long width) {
  // "KOPI" at width 6 becomes "KOPI  ", which is X'4B4F50492020'; at width 2 it becomes X'4B4F'.
  std::string s(text.substr(0, static_cast<size_t>(width)));
  s.resize(static_cast<size_t>(width), ' ');
  return blob(s);
}

// An expression of `from` bytes turned into a field value of `to` bytes.
std::string fitted(const std::string& expr, long from, long to) {
  // A 6-byte expression fitted to 4 bytes becomes substr(expr, 1, 4); fitted to 8 bytes, it has
  // two blanks appended.
  if (from == to) return expr;
  if (from > to) return "substr(" + expr + ", 1, " + std::to_string(to) + ")";
  return "(" + expr + " || " + blob(std::string(static_cast<size_t>(to - from), ' ')) + ")";
}

// True when `col` (a blob) begins with one of `prefixes`: one IN list per
// prefix length. A prefix longer than the column never matches (substr
// yields fewer bytes).
std::string beginsWithAny(const std::string& col, const std::vector<std::string_view>& prefixes) {
  // The std::map orders lengths ascending. Prefixes {"AB","C"} give (substr(col, 1, 1) IN (X'43')
  // OR substr(col, 1, 2) IN (X'4142')). An empty prefix adds 1, which always holds, and an empty
  // list gives (0).
  std::map<size_t, std::vector<std::string_view>> byLen;
  for (auto p : prefixes) byLen[p.size()].push_back(p);
  std::string s = "(";
  bool first = true;
  for (const auto& [len, list] : byLen) {
    if (!first) s += " OR ";
    first = false;
    if (len == 0) {
      s += "1";
      continue;
    }
    s += "substr(" + col + ", 1, " + std::to_string(len) + ") IN (";
    for (size_t i = 0; i < list.size(); ++i) s += (i ? ", " : "") + blob(list[i]);
    s += ")";
  }
  return s + (first ? "0)" : ")");
}

// The seek of `search` (a blob of `searchWidth` bytes) in a key column of
// `keyWidth` bytes: the first key in index order (key, then record) that
// begins with the search text cut to the key's width.
std::string seekCondition(const std::string& key, long keyWidth, const std::string& search,
                          long searchWidth) {
  // With a 10-byte key and a 4-byte search, this gives substr(key, 1, 4) = search. With a 12-byte
  // search, it gives key = substr(search, 1, 10).
  if (searchWidth == keyWidth) return key + " = " + search;
  if (searchWidth > keyWidth)
    return key + " = substr(" + search + ", 1, " + std::to_string(keyWidth) + ")";
  return "substr(" + key + ", 1, " + std::to_string(searchWidth) + ") = " + search;
}

// The four statements run in field order: pass1, then index, pass2a and pass2b.
struct NameSql {
  std::string pass1, index, pass2a, pass2b;
};

NameSql nameStatements(Db& db) {
  const long vend = db.width("MASTPOS.M_VEND");
  const long group = db.width("MASTPOS.M_GROUP");
  const long urt = db.width("MASTPOS.M_URT");
  const long kode = db.width("GROUP.G_KODE");
  const long barcode = db.width("SARNID.BARCODE");
  const long sKode = db.width("SARNID.KODE");
  NameSql s;
  std::vector<std::string_view> prefixes(sarnid::kGroupPrefixes.begin(), sarnid::kGroupPrefixes.end());
  // When no group row matches m_group, the subquery yields NULL, so CASE takes the ELSE branch and
  // the item gets the unclassified category.
  s.pass1 = "UPDATE items SET m_vend = CASE WHEN (SELECT " + beginsWithAny("g.g_nama", prefixes) +
            " FROM groups g WHERE " + seekCondition("g.g_kode", kode, "items.m_group", group) +
            " ORDER BY g.g_kode, g.rowid LIMIT 1) THEN " +
            fieldLiteral(sarnid::kGroupPrefixCategory, vend) + " ELSE " +
            fieldLiteral(sarnid::kUnclassifiedCategory, vend) + " END";
  // The index is built between passes, so runNameJobSql times its build apart from pass2a, whose
  // barcode lookups it serves.
  s.index = "CREATE INDEX sarnid_b ON sarnid(barcode)";
  const std::string found = "FROM sarnid s WHERE " + seekCondition("s.barcode", barcode, "items.m_urt", urt);
  // Only items with a matching barcode are rewritten; the rest keep the value from pass1.
  s.pass2a = "UPDATE items SET m_vend = (SELECT " + fitted("s.kode", sKode, vend) + " " + found +
             " ORDER BY s.barcode, s.rowid LIMIT 1) WHERE EXISTS (SELECT 1 " + found + ")";
  // The last rule that holds wins: test them from the last one back.
  s.pass2b = "UPDATE items SET m_vend = CASE";
  // CASE takes its first true WHEN, so walking the rules backwards makes the last rule that holds
  // win.
  for (auto it = sarnid::kRules.rbegin(); it != sarnid::kRules.rend(); ++it) {
    const sarnid::Rule& r = *it;
    // first and last are inclusive: first 3 and last 5 give a 3-byte slice, and a 4-byte literal
    // is skipped. The test compares only the literal's own length from position first, and an
    // empty literal always holds.
    const long sliceLen = r.last - r.first + 1;
    if (static_cast<long>(r.literal.size()) > sliceLen) continue;  // never holds
    const std::string col = r.field == sarnid::Rule::Name ? "m_nama" : "m_urt";
    const std::string cond =
        r.literal.empty() ? std::string("1")
                          : "substr(" + col + ", " + std::to_string(r.first) + ", " +
                                std::to_string(r.literal.size()) + ") = " + blob(r.literal);
    s.pass2b += " WHEN " + cond + " THEN " + fieldLiteral(r.code, vend);
  }
  // When no rule holds, m_vend keeps the value from pass1 or pass2a.
  s.pass2b += " ELSE m_vend END";
  return s;
}

std::string groupStatement(Db& db) {
  const long vend = db.width("MASTPOS.M_VEND");
  std::vector<std::string_view> codes(sarnid2::kGroupCodes.begin(), sarnid2::kGroupCodes.end());
  return "UPDATE items SET m_vend = CASE WHEN " + beginsWithAny("m_group", codes) + " THEN " +
         fieldLiteral(sarnid2::kListedGroupCategory, vend) + " ELSE " +
         fieldLiteral(sarnid2::kOtherGroupCategory, vend) + " END";
}

}  // namespace

void loadShopIntoSqlite(const std::string& shopDir, const std::string& dbPath, Results& out) {
  // Old database and journal files are removed so that the CREATE TABLE statements do not fail on
  // existing tables.
  std::filesystem::remove(dbPath);
  std::filesystem::remove(dbPath + "-journal");
  Db db(dbPath);
  Timer t;
  // The whole copy is one transaction; load_seconds covers everything after the connection opens.
  db.exec("BEGIN");
  db.exec("CREATE TABLE widths(name TEXT PRIMARY KEY, w INTEGER)");
  copyTable(db, shopDir, "MASTPOS", "items");
  copyTable(db, shopDir, "GROUP", "groups");
  copyTable(db, shopDir, "SARNID", "sarnid");
  // Serves pass1's per-item seek in groups, which is ordered by g_kode.
  db.exec("CREATE INDEX groups_kode ON groups(g_kode)");
  db.exec("COMMIT");
  out["load_seconds"] = t.seconds();
}

// Opens the database only to read widths; the script is returned without being run.
std::string groupJobSql(const std::string& dbPath) {
  Db db(dbPath);
  return "BEGIN;\n" + groupStatement(db) + ";\nCOMMIT;\n";
}

std::string nameJobSql(const std::string& dbPath) {
  Db db(dbPath);
  NameSql s = nameStatements(db);
  return "BEGIN;\n" + s.pass1 + ";\n" + s.index + ";\n" + s.pass2a + ";\n" + s.pass2b + ";\nCOMMIT;\n";
}

void runGroupJobSql(const std::string& dbPath, Results& out) {
  Db db(dbPath);
  const std::string sql = groupStatement(db);
  Timer t;
  db.exec("BEGIN");
  db.exec(sql);
  db.exec("COMMIT");
  out["seconds"] = t.seconds();
}

void runNameJobSql(const std::string& dbPath, Results& out) {
  Db db(dbPath);
  // Dropping an index left by an earlier run keeps the later CREATE INDEX from failing.
  db.exec("DROP INDEX IF EXISTS sarnid_b");
  NameSql s = nameStatements(db);
  Timer total;
  auto timed = [&](const std::string& sql, const char* key) {
    Timer t;
    db.exec(sql);
    out[key] = t.seconds();
  };
  // Each pass runs inside a single transaction; seconds covers the passes and the commit, but not
  // the building of the statements.
  db.exec("BEGIN");
  timed(s.pass1, "pass1_seconds");
  timed(s.index, "index_seconds");
  timed(s.pass2a, "pass2a_seconds");
  timed(s.pass2b, "pass2b_seconds");
  timed("COMMIT", "commit_seconds");
  out["seconds"] = total.seconds();
}

long compareWithShop(const std::string& shopDir, const std::string& dbPath) {
  Db db(dbPath);
  ShopTable t(shopDir + "/MASTPOS");
  auto& a = t.area();
  const int vend = a.fieldIndex("M_VEND");
  sqlite3_stmt* st = db.prepare("SELECT rowid, m_vend FROM items ORDER BY rowid");
  long bad = 0;
  a.goTop();
  // Walks SQLite rows in rowid order alongside the table in record order. A row whose record
  // number does not match, or that comes after the table has ended, is counted and the table does
  // not move; a differing M_VEND is counted, and the first five are printed.
  while (sqlite3_step(st) == SQLITE_ROW) {
    const uint32_t recno = static_cast<uint32_t>(sqlite3_column_int64(st, 0));
    const auto* p = static_cast<const char*>(sqlite3_column_blob(st, 1));
    // A NULL or empty blob gives a null pointer, so it is read as an empty view.
    std::string_view mine(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(st, 1)));
    if (a.eof() || a.recno() != recno) {
      ++bad;
      continue;
    }
    if (a.raw(vend) != mine) {
      if (++bad <= 5)
        std::fprintf(stderr, "  item %u: job wrote '%.*s', SQLite '%.*s'\n", recno,
                     static_cast<int>(a.raw(vend).size()), a.raw(vend).data(),
                     static_cast<int>(mine.size()), mine.data());
    }
    a.skip(1);
  }
  sqlite3_finalize(st);
  // Table records left after the last SQLite row add one to the count, however many remain.
  if (!a.eof()) ++bad;
  return bad;
}

}  // namespace pos::bench
