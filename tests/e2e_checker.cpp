// e2e_checker: reads a shop folder with the table engine and checks the
// category codes that the jobs left in MASTPOS against an independent
// reference: the plain rule walks of the rule tables and a linear search of
// GROUP and SARNID in place of the index seeks. The rule tables are the
// programs' own, from which the shop maker draws the items' names; the
// programs' example tests pin their contents.
//
//   e2e_checker verify-sarnid DIR     every item holds the code sarnid gives it
//   e2e_checker verify-sarnid2 DIR    every item holds the code sarnid2 gives it
//   e2e_checker split DIR BEFORE AFTER KEY
//       the items before the item KEY (M_SKU) in MASTPOS1 order hold the
//       codes of BEFORE, the item KEY and all after it those of AFTER; a
//       kind is "sarnid", "sarnid2", "pass1" (the codes after sarnid's first
//       pass) or "=TEXT" (that text, as written into the field)
//   e2e_checker pick DIR
//       prints "KEY RECNO LASTKEY LASTRECNO": an item from the middle of
//       MASTPOS1 order whose sarnid code differs from its pass-1 code, and
//       the last item in that order
//
// Exit code 0 when the check holds, 1 when it does not (the first
// differences are printed), 2 on bad arguments or an unreadable shop.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/env/env.h"
#include "platform/core/error.h"
#include "platform/table/table.h"
#include "sarnid/rules.h"
#include "sarnid2/group_codes.h"

namespace {

using pos::table::TableEngine;
using pos::table::WorkArea;

struct Usage {
  std::string message;
};

struct Item {
  uint32_t recno = 0;
  std::string sku, group, vend, urt, nama;
};

struct Row {
  std::string key, value;
};

struct Shop {
  std::vector<Item> items;  // in MASTPOS1 order
  int vendWidth = 0;
  std::vector<Row> groups;   // G_KODE, G_NAMA in record order
  int groupKeyWidth = 0;
  std::vector<Row> sarnid;   // BARCODE, KODE in record order
  int barcodeWidth = 0;
};

int field(WorkArea& a, const char* name) {
  int i = a.fieldIndex(name);
  if (i < 0) throw Usage{std::string("no field ") + name + " in " + a.path()};
  return i;
}

void openReadOnly(TableEngine& db, int area, const std::string& path) {
  db.select(area);
  if (!db.use(path, std::nullopt, false, true)) throw Usage{"cannot open " + path};
}

std::vector<Row> readRows(TableEngine& db, int area, const std::string& path, const char* key,
                          const char* value, int& keyWidth) {
  openReadOnly(db, area, path);
  WorkArea& a = db.area();
  const int k = field(a, key), v = field(a, value);
  keyWidth = a.fieldWidth(k);
  std::vector<Row> rows;
  for (a.goTop(); !a.eof(); a.skip(1)) rows.push_back({std::string(a.raw(k)), std::string(a.raw(v))});
  return rows;
}

Shop readShop(pos::Env& env, const std::string& dir) {
  pos::ThrowingErrorHandler errors;
  TableEngine db(env, errors);
  Shop s;
  openReadOnly(db, 1, dir + "/MASTPOS");
  WorkArea& m = db.area();
  if (!m.ordListAdd(dir + "/MASTPOS1")) throw Usage{"cannot open MASTPOS1 in " + dir};
  const int sku = field(m, "M_SKU"), group = field(m, "M_GROUP"), vend = field(m, "M_VEND"),
            urt = field(m, "M_URT"), nama = field(m, "M_NAMA");
  s.vendWidth = m.fieldWidth(vend);
  for (m.goTop(); !m.eof(); m.skip(1))
    s.items.push_back({m.recno(), std::string(m.raw(sku)), std::string(m.raw(group)),
                       std::string(m.raw(vend)), std::string(m.raw(urt)), std::string(m.raw(nama))});
  s.groups = readRows(db, 2, dir + "/GROUP", "G_KODE", "G_NAMA", s.groupKeyWidth);
  if (env.exists(env.resolve(dir + "/SARNID.dbf")))
    s.sarnid = readRows(db, 3, dir + "/SARNID", "BARCODE", "KODE", s.barcodeWidth);
  return s;
}

// The seek of a text in an index on a text field, by linear search: the
// search text is cut to the key width and compared over its own length;
// among the keys that begin with it the smallest wins, the lowest record
// number among equal keys. -1 when none begins with it.
int seekByScan(const std::vector<Row>& rows, int keyWidth, std::string_view search) {
  const std::string_view s = search.substr(0, static_cast<size_t>(keyWidth));
  int best = -1;
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::string& key = rows[i].key;
    if (key.compare(0, s.size(), s) != 0 || key.size() < s.size()) continue;
    if (best < 0 || key < rows[static_cast<size_t>(best)].key) best = static_cast<int>(i);
  }
  return best;
}

// A value as a write into M_VEND leaves it: cut or blank-padded.
std::string fit(std::string_view code, int width) {
  std::string out(code.substr(0, static_cast<size_t>(width)));
  out.resize(static_cast<size_t>(width), ' ');
  return out;
}

struct Stats {
  long groupPrefix = 0, foundInSarnid = 0, ruleWins = 0;
};

std::string sarnid2Code(const Shop& s, const Item& it) {
  return fit(pos::sarnid2::matchesGroupCodeByWalk(it.group) ? pos::sarnid2::kListedGroupCategory
                                                             : pos::sarnid2::kOtherGroupCategory,
             s.vendWidth);
}

std::string pass1Code(const Shop& s, const Item& it, Stats* st = nullptr) {
  const int g = seekByScan(s.groups, s.groupKeyWidth, it.group);
  if (g >= 0 && pos::sarnid::matchesGroupPrefixByWalk(s.groups[static_cast<size_t>(g)].value)) {
    if (st) ++st->groupPrefix;
    return fit(pos::sarnid::kGroupPrefixCategory, s.vendWidth);
  }
  return fit(pos::sarnid::kUnclassifiedCategory, s.vendWidth);
}

std::string sarnidCode(const Shop& s, const Item& it, Stats* st = nullptr) {
  std::string code = pass1Code(s, it, st);
  const int r = seekByScan(s.sarnid, s.barcodeWidth, it.urt);
  if (r >= 0) {
    code = fit(s.sarnid[static_cast<size_t>(r)].value, s.vendWidth);
    if (st) ++st->foundInSarnid;
  }
  std::vector<const pos::sarnid::Rule*> holding;
  pos::sarnid::matchingRulesByWalk(it.nama, it.urt, holding);
  if (!holding.empty()) {
    code = fit(holding.back()->code, s.vendWidth);
    if (st) ++st->ruleWins;
  }
  return code;
}

std::string expected(const Shop& s, const Item& it, const std::string& kind, Stats* st = nullptr) {
  if (kind == "sarnid") return sarnidCode(s, it, st);
  if (kind == "sarnid2") return sarnid2Code(s, it);
  if (kind == "pass1") return pass1Code(s, it, st);
  if (kind.size() > 1 && kind[0] == '=') return fit(std::string_view(kind).substr(1), s.vendWidth);
  throw Usage{"unknown kind " + kind};
}

// Checks items[from, to) against `kind`; prints the first differences.
long check(const Shop& s, size_t from, size_t to, const std::string& kind, Stats* st = nullptr) {
  long bad = 0;
  for (size_t i = from; i < to; ++i) {
    const Item& it = s.items[i];
    const std::string want = expected(s, it, kind, st);
    if (it.vend == want) continue;
    if (++bad <= 10)
      std::printf("item %zu (record %u, M_SKU \"%s\"): M_VEND \"%s\", expected \"%s\" (%s)\n", i + 1,
                  it.recno, it.sku.c_str(), it.vend.c_str(), want.c_str(), kind.c_str());
  }
  return bad;
}

size_t indexOfKey(const Shop& s, const std::string& key) {
  for (size_t i = 0; i < s.items.size(); ++i)
    if (s.items[i].sku.compare(0, key.size(), key) == 0) return i;
  throw Usage{"no item " + key};
}

int run(pos::Env& env, const std::vector<std::string>& args) {
  const std::string mode = args.empty() ? "" : args[0];
  if ((mode == "verify-sarnid" || mode == "verify-sarnid2") && args.size() == 2) {
    const Shop s = readShop(env, args[1]);
    Stats st;
    const long bad = check(s, 0, s.items.size(), mode.substr(7), &st);
    if (bad) {
      std::printf("%ld of %zu items differ\n", bad, s.items.size());
      return 1;
    }
    std::printf("%zu items as expected", s.items.size());
    if (mode == "verify-sarnid")
      std::printf(" (group prefix %ld, found in SARNID %ld, decided by a rule %ld)", st.groupPrefix,
                  st.foundInSarnid, st.ruleWins);
    std::printf("\n");
    return 0;
  }
  if (mode == "split" && args.size() == 5) {
    const Shop s = readShop(env, args[1]);
    const size_t at = indexOfKey(s, args[4]);
    const long bad = check(s, 0, at, args[2]) + check(s, at, s.items.size(), args[3]);
    if (bad) {
      std::printf("%ld of %zu items differ\n", bad, s.items.size());
      return 1;
    }
    return 0;
  }
  if (mode == "pick" && args.size() == 2) {
    const Shop s = readShop(env, args[1]);
    if (s.items.size() < 4) throw Usage{"too few items"};
    for (size_t i = s.items.size() / 2; i + 1 < s.items.size(); ++i) {
      const Item& it = s.items[i];
      if (sarnidCode(s, it) == pass1Code(s, it)) continue;
      std::printf("%s %u %s %u\n", it.sku.c_str(), it.recno, s.items.back().sku.c_str(),
                  s.items.back().recno);
      return 0;
    }
    throw Usage{"no item in the second half whose code changes in pass 2"};
  }
  throw Usage{
      "usage: e2e_checker verify-sarnid DIR | verify-sarnid2 DIR | split DIR BEFORE AFTER KEY | "
      "pick DIR"};
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  pos::RealClock clock;
  pos::PosixEnv env(clock);
  try {
    return run(env, args);
  } catch (const Usage& u) {
    std::fprintf(stderr, "e2e_checker: %s\n", u.message.c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "e2e_checker: %s\n", e.what());
  }
  return 2;
}
