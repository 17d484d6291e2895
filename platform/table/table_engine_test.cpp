// Work areas, aliases and their errors, pending changes, orders, seek,
// filters and index building.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>

#include "platform/table/table_test_util.h"

namespace pos::table::test {
namespace {

// A program context with variables only.
class Vars : public expr::Context {
 public:
  // Holds the handler by reference, so the handler must outlive this context.
  explicit Vars(ErrorHandler& h) : h_(h) {}
  // Upper-cases the name before the lookup, so keys in vars must be stored upper case. An unknown
  // name returns false and leaves out untouched.
  bool readName(std::string_view name, Value& out) override {
    auto it = vars.find(upper(name));
    if (it == vars.end()) return false;
    out = it->second;
    return true;
  }
  // Resolves no alias-qualified field at all.
  bool readAliasField(std::string_view, std::string_view, Value&) override { return false; }
  // Answers only TAG, yielding "T" and counting each call in calls. Any other routine name returns
  // false, so tests can tell from calls whether a key expression reached the program's routine.
  bool callRoutine(std::string_view name, Args&, Value& out) override {
    if (!sameName(name, "TAG")) return false;
    ++calls;
    out = Value("T");
    return true;
  }
  ErrorHandler& errors() override { return h_; }
  std::map<std::string, Value> vars;
  int calls = 0;

 private:
  ErrorHandler& h_;
};

class EngineTest : public EngineFixture {
 protected:
  // Four records in record order: C3 PEAR 7.00, A1 APPLE 2.50, B2 BANANA -1.25 (added deleted),
  // and A1 APRICOT 12.00 with a blank date. Records 2 and 4 share the code A1 on purpose, for the
  // tests of equal keys.
  void makeItems(const std::string& file = "ITEMS.dbf") {
    DbfBuilder b = itemTable();
    b.add({"C3", "PEAR", "    7.00", "20240103", "T"});
    b.add({"A1", "APPLE", "    2.50", "20240101", "F"});
    b.add({"B2", "BANANA", "   -1.25", "20231231", "T"}, true);
    b.add({"A1", "APRICOT", "   12.00", "        ", "F"});
    b.write(p(file));
  }
  // Follows the controlling order from top to eof, one skip per step.
  std::vector<std::string> walk(WorkArea& a, int field = 0) {
    std::vector<std::string> out;
    for (a.goTop(); !a.eof(); a.skip()) out.push_back(std::string(a.raw(field)));
    return out;
  }
  std::vector<uint32_t> recnos(WorkArea& a) {
    std::vector<uint32_t> out;
    for (a.goTop(); !a.eof(); a.skip()) out.push_back(a.recno());
    return out;
  }
};

// Four records, then a fifth that the area never opens. The opened tables are ITEMS, taking the
// default alias ITEMS, and OTHER, taking the alias "o". The alias comes back upper case, and
// selectAlias finds it without regard to case.
TEST_F(EngineTest, AreasAndAliases) {
  makeItems();
  makeItems("OTHER.dbf");
  ASSERT_TRUE(engine.use(p("Items")));
  EXPECT_EQ(engine.area().alias(), "ITEMS");
  EXPECT_TRUE(engine.select(2));
  ASSERT_TRUE(engine.use(p("other"), std::string("o")));
  EXPECT_EQ(engine.area().alias(), "O");
  EXPECT_TRUE(engine.selectAlias("iTeMs"));
  EXPECT_EQ(engine.current(), 1);
  // Areas 1 and 2 are in use, so select(0) picks area 3.
  EXPECT_TRUE(engine.select(0));  // lowest unused area
  EXPECT_EQ(engine.current(), 3);
  // A refused select leaves the current area where it was.
  EXPECT_FALSE(engine.select(251));
  EXPECT_EQ(engine.current(), 3);

  // An alias another area uses is refused; Default leaves the area empty.
  handler.script = {ErrorChoice::Default};
  // The third area asks for the alias ITEMS, which area 1 holds. The error offers Default but not
  // Retry, so it can only be given up.
  EXPECT_FALSE(engine.use(p("other"), std::string("items"), false));
  EXPECT_EQ(handler.last(), "Error DBCMD/2015  Alias already in use: ITEMS");
  EXPECT_TRUE(handler.errors.back().canDefault);
  EXPECT_FALSE(handler.errors.back().canRetry);
  EXPECT_FALSE(engine.area().used());

  // Reopening in the same area under the same alias is fine.
  engine.select(1);
  EXPECT_TRUE(engine.use(p("ITEMS")));

  // closeAll empties every area and also moves the current area back to 1.
  engine.closeAll();
  EXPECT_EQ(engine.current(), 1);
  EXPECT_FALSE(engine.areaAt(1).used());
  EXPECT_FALSE(engine.areaAt(2).used());
}

TEST_F(EngineTest, MissingAliasRetriesLookingAgain) {
  makeItems();
  // The script answers Retry once. onRaise runs before that answer: it opens ITEMS as LATE in area
  // 5 and returns to area 1. It clears itself first, so it runs only once.
  handler.script = {ErrorChoice::Retry};
  handler.onRaise = [&](const Error&) {
    handler.onRaise = nullptr;
    engine.select(5);
    ASSERT_TRUE(engine.use(p("items"), std::string("LATE")));
    engine.select(1);
  };
  // The first lookup fails and raises BASE/1002. The Retry repeats the lookup, which now finds
  // LATE and selects area 5.
  EXPECT_TRUE(engine.selectAlias("late"));
  EXPECT_EQ(engine.current(), 5);
  ASSERT_EQ(handler.errors.size(), 1u);
  const Error& e = handler.errors[0];
  // The message keeps the alias as the caller typed it, in lower case.
  EXPECT_EQ(errorMessage(e), "Error BASE/1002  Alias does not exist: late");
  EXPECT_TRUE(e.canRetry);
  EXPECT_FALSE(e.canDefault);

  handler.script = {ErrorChoice::Default};  // a handler that returns anyway
  // Default is not offered for this error, but the handler returns anyway. selectAlias then
  // reports false and stays in area 5.
  EXPECT_FALSE(engine.selectAlias("NONE"));
  EXPECT_EQ(engine.current(), 5);
}

TEST_F(EngineTest, OpenErrorRetryAndDefault) {
  // Only the Retry is used here; the Default is left for the missing table further down.
  handler.script = {ErrorChoice::Retry, ErrorChoice::Default};
  int raised = 0;
  handler.onRaise = [&](const Error&) {
    // The file is written only on the first raise, with a mixed-case name, so the Retry's fresh
    // lookup matches "ITEMS" to "items.DBF".
    if (++raised == 1) makeItems("items.DBF");  // appears before the retry
  };
  // netErr is set beforehand to show that a successful open clears it.
  engine.setNetErr(true);
  ASSERT_TRUE(engine.use(p("ITEMS")));  // found without regard to case
  EXPECT_FALSE(engine.netErr());
  ASSERT_EQ(handler.errors.size(), 1u);
  EXPECT_EQ(errorMessage(handler.errors[0]), "Error DBFNTX/1001  Open error: " + p("ITEMS.dbf"));
  EXPECT_EQ(osErrorPart(handler.errors[0]), "(DOS Error 2)");
  EXPECT_TRUE(handler.errors[0].canRetry && handler.errors[0].canDefault);

  engine.select(2);
  // A missing file answered with Default leaves the area empty and netErr false.
  EXPECT_FALSE(engine.use(p("nothing")));
  EXPECT_FALSE(engine.area().used());
  EXPECT_FALSE(engine.netErr());
}

TEST_F(EngineTest, OperationsOnEmptyAreaRaiseQuitOnlyError) {
  makeItems();
  // Area 4 was never opened; every operation below must leave it that way.
  WorkArea& a = engine.areaAt(4);
  engine.select(4);
  struct Op {
    const char* name;
    std::function<void()> run;
  };
  const Op ops[] = {
      {"ORDLISTCLEAR", [&] { a.ordListClear(); }},
      {"ORDLISTADD", [&] { a.ordListAdd(p("x")); }},
      {"DBGOTOP", [&] { a.goTop(); }},
      {"DBSKIP", [&] { a.skip(); }},
      {"DBGOTO", [&] { a.goTo(1); }},
      {"DBSEEK", [&] { a.seek(Value("A")); }},
      {"FIELDGET", [&] { a.get(0); }},
      {"FIELDPUT", [&] { a.put(0, Value("A")); }},
      {"DBAPPEND", [&] { a.append(); }},
      {"DBRLOCK", [&] { a.rlock(); }},
      {"DBFLOCK", [&] { a.flock(); }},
      {"DBCREATEINDEX", [&] { a.createIndex(p("x"), "CODE"); }},
      {"DBSETFILTER", [&] { a.setFilter("CODE = 'A'"); }},
  };
  for (const Op& op : ops) {
    SCOPED_TRACE(op.name);
    handler.errors.clear();
    // Default is not offered for this error, but the handler returns anyway. The operation must
    // still raise exactly one error and leave the area unused.
    handler.script = {ErrorChoice::Default};  // returns although not allowed
    op.run();
    ASSERT_EQ(handler.errors.size(), 1u);
    const Error& e = handler.errors[0];
    EXPECT_EQ(errorMessage(e), std::string("Error DBCMD/2001  Workarea not in use: ") + op.name);
    EXPECT_FALSE(e.canRetry);
    EXPECT_FALSE(e.canDefault);
    EXPECT_FALSE(a.used());
  }
  // The refused createIndex left no index file behind, and the empty area still reads eof at
  // record 0.
  EXPECT_FALSE(env.exists(p("x.ntx")));
  EXPECT_TRUE(a.eof());
  EXPECT_EQ(a.recno(), 0u);
}

// A change is in the buffer only until one of the named moments.
TEST_F(EngineTest, PendingChangeReachesFileAtEachMoment) {
  makeItems();
  makeItems("OTHER.dbf");
  struct Moment {
    const char* name;
    std::function<void(WorkArea&)> run;
  };
  // Each moment must write the buffered name change and the deletion flag to the file.
  const Moment moments[] = {
      {"lock again", [](WorkArea& a) { a.rlock(); }},
      {"skip", [](WorkArea& a) { a.skip(); }},
      {"skip 0", [](WorkArea& a) { a.skip(0); }},
      {"go top", [](WorkArea& a) { a.goTop(); }},
      {"go bottom", [](WorkArea& a) { a.goBottom(); }},
      {"goto", [](WorkArea& a) { a.goTo(3); }},
      {"unlock", [](WorkArea& a) { a.unlock(); }},
      {"commit", [](WorkArea& a) { a.commit(); }},
      {"file lock", [](WorkArea& a) { a.flock(); }},
      {"append", [](WorkArea& a) { a.append(); }},
      {"flush all", [this](WorkArea&) { engine.flushAll(); }},
      {"close", [this](WorkArea&) { engine.closeArea(); }},
      {"close all", [this](WorkArea&) { engine.closeAll(); }},
      {"reopen area", [this](WorkArea&) { engine.use(p("OTHER"), std::nullopt, false); }},
  };
  for (const Moment& m : moments) {
    SCOPED_TRACE(m.name);
    // The table is rewritten for each moment so a write from the previous one cannot carry over.
    makeItems();
    ASSERT_TRUE(engine.use(p("ITEMS"), std::nullopt, false));
    WorkArea& a = engine.area();
    // Record 2 (APPLE) is locked, renamed and deleted. Both changes stay in the buffer until the
    // moment runs.
    a.goTo(2);
    ASSERT_TRUE(a.rlock());
    a.put(1, Value("CHANGED"));
    a.deleteRecord();
    // NAME is 10 wide, so the stored value is APPLE padded with blanks.
    EXPECT_EQ(DbfImage::parse(readFile(p("ITEMS.dbf"))).field(1, "NAME"), "APPLE     ");
    m.run(a);
    DbfImage im = DbfImage::parse(readFile(p("ITEMS.dbf")));
    EXPECT_EQ(im.field(1, "NAME"), "CHANGED   ");
    // records[1] is record 2, and its first byte is the deletion flag.
    EXPECT_EQ(im.records[1][0], '*');
    // Closing every area before the next makeItems keeps the rewrite from happening under an open
    // table.
    engine.closeAll();
  }
  EXPECT_TRUE(handler.errors.empty());
}

TEST_F(EngineTest, OrdersFollowKeyOrderAndFirstAddedControls) {
  makeItems();
  ASSERT_TRUE(engine.use(p("ITEMS")));
  WorkArea& a = engine.area();
  // Each createIndex leaves only the new index as the single order, so after two creations
  // orderCount is 1.
  ASSERT_TRUE(a.createIndex(p("byname"), "NAME"));
  ASSERT_TRUE(a.createIndex(p("bycode"), "CODE"));
  EXPECT_EQ(a.orderCount(), 1);
  a.ordListClear();
  EXPECT_EQ(a.order(), 0);
  a.goTo(3);
  // In name order (APPLE 2, APRICOT 4, BANANA 3, PEAR 1), the first added order takes control and
  // moves to its top, which is record 2.
  ASSERT_TRUE(a.ordListAdd(p("BYNAME")));  // first added: controls, goes to its top
  EXPECT_EQ(a.order(), 1);
  EXPECT_EQ(a.recno(), 2u);  // APPLE
  a.goTo(3);
  ASSERT_TRUE(a.ordListAdd(p("bycode.ntx")));
  EXPECT_EQ(a.order(), 1);
  EXPECT_EQ(a.recno(), 3u);  // a further order does not move
  EXPECT_EQ(recnos(a), (std::vector<uint32_t>{2, 4, 3, 1}));
  ASSERT_TRUE(a.setOrder(2));
  // Codes A1 (2), A1 (4), B2 (3), C3 (1): the two A1 entries fall in recno order, which here
  // matches the name order.
  EXPECT_EQ(recnos(a), (std::vector<uint32_t>{2, 4, 3, 1}));  // equal codes by recno
  EXPECT_EQ(a.orderKey(2), "CODE");
  // There are only two orders, so setOrder(3) fails and order 2 stays in control.
  EXPECT_FALSE(a.setOrder(3));
  EXPECT_EQ(a.order(), 2);
  ASSERT_TRUE(a.setOrder(0));
  EXPECT_EQ(recnos(a), (std::vector<uint32_t>{1, 2, 3, 4}));

  // Backward in an order, bof at the first entry.
  a.setOrder(1);
  // The bottom of name order is PEAR, record 1. skip(-2) passes BANANA and lands on APRICOT,
  // record 4.
  a.goBottom();
  EXPECT_EQ(a.recno(), 1u);
  a.skip(-2);
  EXPECT_EQ(a.recno(), 4u);
  // Only two entries lie before APRICOT, so skip(-5) runs past the first. It sets bof and stays on
  // that first entry, APPLE (record 2).
  a.skip(-5);
  EXPECT_TRUE(a.bof());
  EXPECT_EQ(a.recno(), 2u);
  a.goBottom();
  a.skip();
  EXPECT_TRUE(a.eof());
  // Stepping back from eof lands on the last entry of the order.
  a.skip(-1);
  EXPECT_EQ(a.recno(), 1u);
}

TEST_F(EngineTest, SeekPrefixRules) {
  DbfBuilder b;
  // BARCODE is 6 wide, so the keys are stored blank-padded. r2 and r5 share "1234  ", and r7 is
  // all blanks, the lowest key.
  b.fields = {{"BARCODE", 'C', 6}, {"KODE", 'C', 4}};
  b.add({"123", "r1"}).add({"1234", "r2"}).add({"12345", "r3"}).add({"123456", "r4"});
  b.add({"1234", "r5"}).add({"12", "r6"}).add({"", "r7"});
  b.write(p("S.dbf"));
  ASSERT_TRUE(engine.use(p("S"), std::nullopt, false));
  WorkArea& a = engine.area();
  ASSERT_TRUE(a.createIndex(p("B"), "BARCODE"));
  struct Case {
    std::string search;
    const char* kode;  // nullptr: not found
  };
  // Worked cases: "12 3" fails against "12    " at its fourth byte. "1234567" is cut to "123456"
  // and finds r4. "12345X" stays six bytes long, and no key holds it.
  const Case cases[] = {
      {"1234  ", "r2"},     // equal widths: equal key, lowest recno of equals
      {"1234", "r2"},       // narrower: first key that begins with it
      {"1234 ", "r2"},      // trailing blanks count
      {"12345", "r3"},
      {"123 ", "r1"},
      {"12  ", "r6"},
      {"12 3", nullptr},
      {"1235", nullptr},
      {"1234567", "r4"},    // wider: cut to the key size
      {"123456789", "r4"},
      {"1234  X", "r2"},
      {"12345X", nullptr},
      {"      ", "r7"},     // blank text finds a blank key
      {"", "r7"},           // empty text: the first key
      {"2", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("[" + c.search + "]");
    // KODE is 4 wide, so a found "r2" reads back as "r2  ".
    bool f = a.seek(Value(c.search));
    EXPECT_EQ(f, c.kode != nullptr);
    EXPECT_EQ(a.found(), f);
    if (c.kode != nullptr) {
      EXPECT_EQ(a.get(1), Value(std::string(c.kode) + "  "));
    } else {
      // A failed seek lands on the phantom record lastRec()+1, whose fields read blank.
      EXPECT_TRUE(a.eof());
      EXPECT_EQ(a.recno(), a.lastRec() + 1);
      EXPECT_EQ(a.get(1), Value("    "));
    }
  }
  a.skip();
  EXPECT_FALSE(a.found());  // moves clear the found flag

  // Without an order seek is an error.
  a.setOrder(0);
  // Default lets the seek return false after the error is raised.
  handler.script = {ErrorChoice::Default};
  EXPECT_FALSE(a.seek(Value("1")));
  EXPECT_EQ(handler.last(), "Error DBCMD/2020  Workarea not indexed: DBSEEK");
}

TEST_F(EngineTest, NumericDateAndExpressionKeys) {
  makeItems();
  // The outer context supplies SUFFIX, which the key expression below reads.
  Vars vars(handler);
  vars.vars["SUFFIX"] = Value("!");
  engine.setOuterContext(&vars);
  ASSERT_TRUE(engine.use(p("ITEMS")));
  WorkArea& a = engine.area();

  ASSERT_TRUE(a.createIndex(p("price"), "PRICE"));
  EXPECT_EQ(recnos(a), (std::vector<uint32_t>{3, 2, 1, 4}));  // -1.25 2.50 7.00 12.00
  // The number is matched by value: 7.0 finds PEAR (record 1), and 7.5 matches no price.
  EXPECT_TRUE(a.seek(Value(7.0, 2)));
  EXPECT_EQ(a.recno(), 1u);
  EXPECT_FALSE(a.seek(Value(7.5, 1)));

  ASSERT_TRUE(a.createIndex(p("day"), "DAY"));
  // The blank date (record 4) sorts first, then 20231231 (3), 20240101 (2) and 20240103 (1).
  EXPECT_EQ(recnos(a), (std::vector<uint32_t>{4, 3, 2, 1}));  // the empty date first
  EXPECT_TRUE(a.seek(Value(dateFromYmd(2024, 1, 1))));
  EXPECT_EQ(a.recno(), 2u);

  // A key expression reading a field and a program variable.
  ASSERT_TRUE(a.createIndex(p("expr"), "UPPER(SUBSTR(NAME, 2, 3)) + SUFFIX"));
  std::vector<ntx::Entry> entries;
  // checkTree returns an empty string when the tree checks out and fills entries in key order.
  ASSERT_EQ(ntx::checkTree(env, p("expr.ntx"), &entries), "");
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].key, "ANA!");
  EXPECT_EQ(entries[3].key, "PRI!");
  // "PPL" is narrower than the key and matches "PPL!" as a prefix, which is APPLE (record 2).
  EXPECT_TRUE(a.seek(Value("PPL")));
  EXPECT_EQ(a.recno(), 2u);

  // A numeric expression: 10 + decimals wide.
  ASSERT_TRUE(a.createIndex(p("num"), "PRICE * 2"));
  ASSERT_EQ(ntx::checkTree(env, p("num.ntx"), &entries), "");
  EXPECT_GE(entries[0].key.size(), 10u);
  // Doubling keeps the prices' order, so the walk matches the PRICE index.
  EXPECT_EQ(recnos(a), (std::vector<uint32_t>{3, 2, 1, 4}));
  EXPECT_TRUE(handler.errors.empty());
}

// A key expression read from an index file reaches variables and built-ins
// but no routine of the program; the program's own key may call one.
TEST_F(EngineTest, KeysFromFilesCallNoRoutines) {
  makeItems();
  Vars vars(handler);
  engine.setOuterContext(&vars);
  ASSERT_TRUE(engine.use(p("ITEMS"), std::nullopt, false));
  WorkArea& a = engine.area();
  // Building the key calls TAG at least once for each of the four records.
  ASSERT_TRUE(a.createIndex(p("tagged"), "TAG() + CODE"));
  int built = vars.calls;
  EXPECT_GE(built, 4);
  // Changing record 1's code and unlocking rewrites its key, which calls TAG again.
  a.goTo(1);
  ASSERT_TRUE(a.rlock());
  a.put(0, Value("Q1"));
  a.unlock();
  EXPECT_GT(vars.calls, built);  // the program's own key, kept up to date

  // The key expression is now read back from the file, so from here on TAG must not reach vars.
  a.ordListClear();
  ASSERT_TRUE(a.ordListAdd(p("tagged")));
  int before = vars.calls;
  // The lock, and the change, work the key out (undefined function, then
  // the argument error of "+"): each error is answered with Default.
  handler.fallback = ErrorChoice::Default;
  a.goTo(2);
  a.rlock();
  a.put(0, Value("Q2"));
  a.unlock();
  EXPECT_EQ(vars.calls, before);
  ASSERT_FALSE(handler.errors.empty());
  // The first error is the undefined TAG; vars.calls shows the routine was never called.
  EXPECT_EQ(handler.errors[0].genCode, EG_NOFUNC);
}

TEST_F(EngineTest, FilterSkipsRecords) {
  makeItems();
  ASSERT_TRUE(engine.use(p("ITEMS")));
  WorkArea& a = engine.area();
  // PRICE > 2 passes records 1 (7.00), 2 (2.50) and 4 (12.00), and rejects 3 (-1.25).
  ASSERT_TRUE(a.setFilter("PRICE > 2"));
  EXPECT_EQ(recnos(a), (std::vector<uint32_t>{1, 2, 4}));
  a.goBottom();
  EXPECT_EQ(a.recno(), 4u);
  // The step back from record 4 passes over the rejected record 3.
  a.skip(-1);
  EXPECT_EQ(a.recno(), 2u);
  a.goTo(3);  // goto ignores the filter
  EXPECT_EQ(a.recno(), 3u);

  ASSERT_TRUE(a.createIndex(p("code"), "CODE"));
  // The CODE order 2, 4, 3, 1 without the rejected 3 leaves 2, 4, 1.
  EXPECT_EQ(recnos(a), (std::vector<uint32_t>{2, 4, 1}));
  a.setFilter("PRICE > 10");
  // Only record 4 (12.00) passes now. The seek passes over the first A1, record 2 at 2.50.
  EXPECT_TRUE(a.seek(Value("A1")));  // the first entry for A1 that passes
  EXPECT_EQ(a.recno(), 4u);
  // B2's only record, 3, fails the filter, so the seek ends at eof.
  EXPECT_FALSE(a.seek(Value("B2")));
  EXPECT_TRUE(a.eof());
  a.setFilter("PRICE > 100");
  a.goTop();
  // With no record passing, goTop reports both eof and bof.
  EXPECT_TRUE(a.eof() && a.bof());
  a.clearFilter();
  EXPECT_EQ(recnos(a).size(), 4u);

  handler.script = {ErrorChoice::Default};
  // An incomplete expression raises the error, and setFilter reports false.
  EXPECT_FALSE(a.setFilter("PRICE >"));
  ASSERT_EQ(handler.errors.size(), 1u);
  EXPECT_EQ(handler.errors[0].description, "Syntax error");
}

// skip() reports how far it moved, in record order and in index order,
// with and without a filter; the deleted record counts like any other.
TEST_F(EngineTest, SkipReportsHowFarItMoved) {
  makeItems();  // record order 1..4; index on CODE: 2, 4, 3, 1; PRICE > 2 rejects 3
  struct Case {
    bool indexed;
    const char* filter;
    uint32_t start;  // 0: top, 5: the end, else a record (goTo)
    long n, moved;
    uint32_t recno;
    bool eof, bof;
  };
  // Traced cases: in record order from record 4, skip -10 makes 3 steps back and stops with bof on
  // record 1. From the phantom record 5, skip 1 moves 0. Indexed with the filter, from record 1
  // (the last passing entry), skip -5 steps to 4, then to 2, then hits bof: moved -2.
  const Case cases[] = {
      {false, "", 0, 2, 2, 3, false, false},
      {false, "", 0, 10, 3, 5, true, false},
      {false, "", 4, -10, -3, 1, false, true},
      {false, "", 5, -1, -1, 4, false, false},
      {false, "", 5, -3, -3, 2, false, false},
      {false, "", 5, 1, 0, 5, true, false},
      {false, "", 0, -1, 0, 1, false, true},
      {false, "", 2, 0, 0, 2, false, false},
      {false, "PRICE > 2", 0, 2, 2, 4, false, false},
      {false, "PRICE > 2", 4, -2, -2, 1, false, false},
      {false, "PRICE > 2", 0, 5, 2, 5, true, false},
      {true, "", 0, 3, 3, 1, false, false},
      {true, "", 5, -2, -2, 3, false, false},
      {true, "", 0, -1, 0, 2, false, true},
      {true, "", 3, 1, 1, 1, false, false},
      {true, "PRICE > 2", 0, 2, 2, 1, false, false},
      {true, "PRICE > 2", 1, -5, -2, 2, false, true},
  };
  ASSERT_TRUE(engine.use(p("ITEMS")));
  WorkArea& a = engine.area();
  ASSERT_TRUE(a.createIndex(p("code"), "CODE"));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.indexed ? "index" : "record order") + " filter '" + c.filter +
                 "' from " + std::to_string(c.start) + " skip " + std::to_string(c.n));
    // The order and the filter persist between cases, so both are set every time.
    a.setOrder(c.indexed ? 1 : 0);
    if (*c.filter != 0)
      ASSERT_TRUE(a.setFilter(c.filter));
    else
      a.clearFilter();
    if (c.start == 0)
      a.goTop();
    else
      a.goTo(c.start);
    // skip returns the signed number of steps it really made, not the number asked for.
    EXPECT_EQ(a.skip(c.n), c.moved);
    EXPECT_EQ(a.recno(), c.recno);
    EXPECT_EQ(a.eof(), c.eof);
    EXPECT_EQ(a.bof(), c.bof);
  }
  EXPECT_TRUE(handler.errors.empty());
}

TEST_F(EngineTest, CreateIndexReplacesFileOnAnotherKey) {
  makeItems();
  ASSERT_TRUE(engine.use(p("ITEMS")));
  WorkArea& a = engine.area();
  ASSERT_TRUE(a.createIndex(p("B"), "NAME"));
  std::vector<ntx::Entry> entries;
  ASSERT_EQ(ntx::checkTree(env, p("B.ntx"), &entries), "");
  EXPECT_EQ(entries[0].key, "APPLE     ");
  // "b" matches B.ntx without regard to case, so that file is rebuilt on CODE rather than a new
  // b.ntx created.
  ASSERT_TRUE(a.createIndex(p("b"), "CODE"));  // same file, found without regard to case
  EXPECT_FALSE(std::filesystem::exists(p("b.ntx")));
  ASSERT_EQ(ntx::checkTree(env, p("B.ntx"), &entries), "");
  ASSERT_EQ(entries.size(), 4u);  // the deleted record is indexed too
  // The two A1 entries come first, for records 2 and 4, in recno order.
  EXPECT_EQ(entries[0].key, "A1    ");
  EXPECT_EQ(entries[0].recno, 2u);
  EXPECT_EQ(entries[1].recno, 4u);
  // The rebuilt index is the only order, in control, and positioned on its first entry.
  EXPECT_EQ(a.orderCount(), 1);
  EXPECT_EQ(a.order(), 1);
  EXPECT_EQ(a.recno(), 2u);  // at its first record
  EXPECT_EQ(a.orderKey(1), "CODE");
}

TEST_F(EngineTest, IndexesFollowChangesAndAppends) {
  makeItems();
  ASSERT_TRUE(engine.use(p("ITEMS"), std::nullopt, false));
  WorkArea& a = engine.area();
  // The second createIndex leaves only NAME, so the list is rebuilt: CODE is order 1 and NAME is
  // order 2.
  ASSERT_TRUE(a.createIndex(p("CODE"), "CODE"));
  ASSERT_TRUE(a.createIndex(p("NAME"), "NAME"));
  a.ordListClear();
  a.ordListAdd(p("CODE"));
  a.ordListAdd(p("NAME"));

  // Rename every record under a lock while walking in name order: the walk
  // visits each record once.
  a.setOrder(2);
  int visits = 0;
  for (a.goTop(); !a.eof(); a.skip()) {
    ASSERT_TRUE(a.rlock());
    // The change goes to CODE, field 0. The walk follows NAME, so it keeps its place while the
    // CODE index is updated.
    a.put(0, Value("Z" + std::to_string(a.recno())));
    ++visits;
  }
  EXPECT_EQ(visits, 4);
  // Thirty records with codes N100 down to N71, and every third one (i = 0, 3, ...) deleted.
  // append leaves the new record locked.
  for (int i = 0; i < 30; ++i) {
    ASSERT_TRUE(a.append());
    a.put(0, Value("N" + std::to_string(100 - i)));
    a.put(1, Value(i % 2 ? "ODD" : "EVEN"));
    if (i % 3 == 0) a.deleteRecord();
  }
  // This changes the name of the last appended record; unlock then writes it out.
  a.put(1, Value("LAST"));
  a.unlock();

  // Both files match the table, read independently.
  DbfImage im = DbfImage::parse(readFile(p("ITEMS.dbf")));
  // 4 original records plus 30 appended make 34.
  ASSERT_EQ(im.count, 34u);
  for (const char* idx : {"CODE", "NAME"}) {
    SCOPED_TRACE(idx);
    std::vector<ntx::Entry> entries;
    ASSERT_EQ(ntx::checkTree(env, p(std::string(idx) + ".ntx"), &entries), "");
    std::vector<std::pair<std::string, uint32_t>> want, got;
    // The expected pairs of text and recno, sorted, put equal keys in recno order and include the
    // deleted records.
    for (uint32_t r = 0; r < im.count; ++r) want.push_back({im.field(r, idx), r + 1});
    std::sort(want.begin(), want.end());
    for (auto& e : entries) got.push_back({e.key, e.recno});
    EXPECT_EQ(got, want);
  }
  a.setOrder(1);
  // N99 comes from i = 1: the fifth and sixth records are N100 and N99, so the seek finds record
  // 6.
  EXPECT_TRUE(a.seek(Value("N99")));
  EXPECT_EQ(a.recno(), 6u);
}

TEST_F(EngineTest, IndexOpenErrors) {
  makeItems();
  ASSERT_TRUE(engine.use(p("ITEMS"), std::nullopt, false));
  WorkArea& a = engine.area();

  handler.script = {ErrorChoice::Default};
  // Open error on the missing index: the name is shown with .ntx added, and no order is added.
  EXPECT_FALSE(a.ordListAdd(p("missing")));
  EXPECT_EQ(handler.last(), "Error DBFNTX/1001  Open error: " + p("missing.ntx"));
  EXPECT_TRUE(handler.errors.back().canRetry && handler.errors.back().canDefault);
  EXPECT_EQ(a.orderCount(), 0);

  // A key size that no page can hold.
  std::string page(1024, '\0');
  page[0] = 6;
  page[4] = 0x00;
  page[5] = 0x04;  // root at 1024
  page[12] = static_cast<char>((400 + 8) & 0xFF);
  page[13] = static_cast<char>((400 + 8) >> 8);
  page[14] = static_cast<char>(400 & 0xFF);
  page[15] = static_cast<char>(400 >> 8);
  page[18] = 1;
  std::memcpy(&page[22], "NAME", 4);
  // A header page and one blank page are written. The whole file is compared after the refusal to
  // show that nothing was written to it.
  writeFile(p("big.ntx"), page + std::string(1024, '\0'));
  handler.script = {ErrorChoice::Default};
  EXPECT_FALSE(a.ordListAdd(p("big")));
  EXPECT_EQ(handler.last(), "Error DBFNTX/1012  Corruption detected: " + p("big.ntx"));
  EXPECT_EQ(a.orderCount(), 0);
  EXPECT_EQ(readFile(p("big.ntx")), page + std::string(1024, '\0'));

  // A broken tree page: reported when it is read, file not written.
  ASSERT_TRUE(a.createIndex(p("code"), "CODE"));
  a.ordListClear();
  std::string bytes = readFile(p("code.ntx"));
  bytes[1024] = static_cast<char>(0xFF);  // key count of the root page
  bytes[1025] = static_cast<char>(0x7F);
  writeFile(p("code.ntx"), bytes);
  // The corruption may surface when the order is added or on the first seek. Three Defaults cover
  // either path, and the seek runs only if the order was added.
  handler.script = {ErrorChoice::Default, ErrorChoice::Default, ErrorChoice::Default};
  handler.errors.clear();
  a.ordListAdd(p("code"));
  if (a.orderCount() == 1) a.seek(Value("A1"));
  ASSERT_FALSE(handler.errors.empty());
  EXPECT_EQ(errorMessage(handler.errors[0]), "Error DBFNTX/1012  Corruption detected: " + p("code.ntx"));
  // After the error, the file's bytes are exactly as they were corrupted.
  EXPECT_EQ(readFile(p("code.ntx")), bytes);
}

TEST_F(EngineTest, CreateIndexErrors) {
  makeItems();
  ASSERT_TRUE(engine.use(p("ITEMS")));
  WorkArea& a = engine.area();

  handler.script = {ErrorChoice::Default};
  // The incomplete key raises the error before any index file exists.
  EXPECT_FALSE(a.createIndex(p("k"), "NAME +"));
  EXPECT_EQ(handler.errors.back().description, "Syntax error");
  EXPECT_FALSE(env.exists(p("k.ntx")));

  handler.script = {ErrorChoice::Default};
  // REPLICATE of the 10-wide NAME 40 times gives a 400-byte key. It is refused with Create error,
  // and no partial file is left.
  EXPECT_FALSE(a.createIndex(p("k"), "REPLICATE(NAME, 40)"));  // 400-byte key
  EXPECT_EQ(handler.last(), "Error DBFNTX/1004  Create error: " + p("k.ntx"));
  EXPECT_FALSE(env.exists(p("k.ntx")));

  // Another station holds the target: Create error with the system's code;
  // Retry after it lets go succeeds.
  ASSERT_TRUE(a.createIndex(p("held"), "CODE"));
  engine.closeAll();
  RecordingHandler h2;
  TableEngine other(env, h2);
  // A second engine on the same environment opens ITEMS and adds held.ntx, so it holds that file.
  ASSERT_TRUE(other.use(p("ITEMS"), std::string("X"), false, true));
  ASSERT_TRUE(engine.use(p("ITEMS"), std::nullopt, false));
  WorkArea& b = engine.area();
  ASSERT_TRUE(other.area().ordListAdd(p("held")));
  handler.script = {ErrorChoice::Retry};
  // Closing the other engine when the error is raised lets the Retry rebuild held.ntx on NAME.
  handler.onRaise = [&](const Error&) { other.closeAll(); };
  EXPECT_TRUE(b.createIndex(p("held"), "NAME"));
  // errors was not cleared: the syntax error, the first Create error and this one make 3.
  ASSERT_EQ(handler.errors.size(), 3u);
  EXPECT_EQ(handler.errors.back().subCode, 1004);
  EXPECT_NE(handler.errors.back().osCode, 0);
  EXPECT_EQ(b.orderKey(1), "NAME");
}

// The open alert answered Retry after the technician put the file back in
// another case, or its folder: the retry matches the name again.
TEST_F(EngineTest, RetryFindsAFileThatCameBackInAnotherCase) {
  namespace fs = std::filesystem;
  makeItems();
  ASSERT_TRUE(engine.use(p("ITEMS"), std::nullopt, false));
  ASSERT_TRUE(engine.area().createIndex(p("spare"), "CODE"));
  struct Case {
    const char* what;
    std::function<void()> comeBack;
    std::function<bool()> open;
    const char* key;  // the order's key after it, or null
  };
  const Case cases[] = {
      {"index", [&] { fs::copy_file(p("spare.ntx"), p("GROUP.NTX")); },
       [&] { return engine.area().ordListAdd(p("group")); }, "CODE"},
      {"index in a folder",
       [&] {
         fs::create_directory(p("IDX"));
         fs::copy_file(p("spare.ntx"), p("IDX/Group.Ntx"));
       },
       [&] { return engine.area().ordListAdd(p("idx/group")); }, "CODE"},
      {"index built in a folder", [&] { fs::create_directory(p("OUT")); },
       [&] { return engine.area().createIndex(p("out/k"), "NAME"); }, "NAME"},
      {"table in a folder",
       [&] {
         fs::create_directory(p("DATA"));
         makeItems("DATA/Items.DBF");
       },
       [&] { return engine.use(p("data\\items"), std::string("MOVED"), false); }, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from ITEMS reopened alone in the area, with cleared errors and a Retry then
    // a Default scripted.
    engine.closeAll();
    ASSERT_TRUE(engine.use(p("ITEMS"), std::nullopt, false));
    handler.errors.clear();
    handler.script = {ErrorChoice::Retry, ErrorChoice::Default};
    handler.onRaise = [&](const Error&) {
      // comeBack runs only on the first raise.
      if (handler.errors.size() == 1) c.comeBack();
    };
    EXPECT_TRUE(c.open());
    // A single error means the Retry succeeded; the Default was never needed.
    EXPECT_EQ(handler.errors.size(), 1u);
    if (c.key != nullptr) {
      EXPECT_EQ(engine.area().orderKey(1), c.key);
    }
    handler.onRaise = nullptr;
  }
  // The last case left MOVED open in the current area.
  EXPECT_TRUE(fs::exists(p("OUT/k.ntx")));
  EXPECT_EQ(engine.area().alias(), "MOVED");
}

TEST_F(EngineTest, CommitReportsAnIndexThatCannotBeSyncedAndRetrySyncsItAgain) {
  makeItems();
  // The predicate picks index files by their extension, in any case.
  SyncFails failing(env, [](const std::string& path, OpenMode) {
    return path.size() > 4 && sameName(path.substr(path.size() - 4), ".ntx");
  });
  TableEngine eng(failing, handler);
  eng.use(p("ITEMS"), std::nullopt, true);
  WorkArea& a = eng.area();
  ASSERT_TRUE(a.createIndex(p("bycode"), "CODE"));
  // One failure is armed before the commit.
  failing.failures = 1;
  handler.script = {ErrorChoice::Retry};
  // The commit meets EIO on the index and raises an error offering Retry. Answering Retry syncs
  // the index again, which the counter confirms.
  a.commit();
  ASSERT_EQ(handler.errors.size(), 1u);
  EXPECT_EQ(handler.errors[0].osCode, EIO);
  EXPECT_TRUE(handler.errors[0].canRetry);
  EXPECT_NE(handler.errors[0].filename.find("bycode"), std::string::npos) << handler.last();
  EXPECT_EQ(failing.failures, -1);  // synced again after Retry
}

}  // namespace
}  // namespace pos::table::test
