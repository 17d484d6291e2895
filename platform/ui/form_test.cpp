/*
 * Drives readFields through a rig that queues keys, then checks the variables and table fields
 * written, the text and attributes left on screen, tones, hot-key calls and errors raised. Each
 * test adds fields with addField, pushes every key before the read and checks keysLeft() to see
 * that the read took exactly those keys. The case table runs one field per row through the same
 * reset, add, Enter-ended read and checks, while ThreeFields covers moving between fields and the
 * keys that end a read.
 */
#include "platform/ui/form.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/console/keys.h"
#include "platform/expr/picture.h"
#include "platform/testing/dbf_writer.h"
#include "platform/testing/recording_handler.h"
#include "platform/testing/rig.h"

namespace pos {
namespace {

using namespace keys;

// The attribute bytes of the standard and enhanced colours under the colour string the fixture
// sets.
constexpr uint8_t kStandard = 0x07;  // "W/N"
constexpr uint8_t kEnhanced = 0x70;  // "N/W"

struct FormTest : ::testing::Test {
  testing::Rig rig;
  Runtime& rt = *rig.rt;

  FormTest() {
    rt.con.setColor("W/N,N/W");
    // addField needs GETLIST to exist, so each test starts with an empty private list.
    rt.vars.makePrivate("GETLIST", Value::array());
  }
  void keys(const std::vector<int>& ks) {
    for (int k : ks) rig.term.pushKey(k);
  }
  void type(std::string_view text) {
    // The unsigned char cast keeps characters above 127 as key codes 128 to 255 instead of
    // negative numbers.
    for (char c : text) rig.term.pushKey(static_cast<unsigned char>(c));
  }
  // Dereferences without a check, so the name must exist.
  Value var(std::string_view name) { return *rt.vars.find(name); }
  std::string shown(int row, int col, size_t n) { return rig.row(row).substr(static_cast<size_t>(col), n); }
  uint8_t attrAt(int row, int col) { return rt.con.screen().at(row, col).attr; }
};

// One field on the variable X, edited with keys and left with Enter.
struct Case {
  const char* what;
  Value value;
  const char* picture;
  const char* format;
  std::vector<int> keys;
  Value after;
  const char* shownAfter;
};

std::vector<int> typed(std::string_view s) { return {s.begin(), s.end()}; }
std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
Value D(int y, int m, int d) { return Value(dateFromYmd(y, m, d)); }

TEST_F(FormTest, EditingOneField) {
  // In "Left and Right stay in the field" Right stops on b, x gives "ax" and types out, the first
  // Left clears that, the next goes to a and the third stays, so y gives "yx". In "a date: letters
  // refused" x is refused and 1 rewrites the 1 already there, yet the field counts as changed, so
  // the date is rebuilt from its two-digit year under the rig's epoch and comes back as 1926.
  const Case cases[] = {
      {"overwrite by default", Value("abcd"), "", "mm/dd/yy", typed("xy"), Value("xycd"), "xycd"},
      {"Insert toggles", Value("abcd"), "", "mm/dd/yy", std::vector<int>{Ins} + typed("xy"), Value("xyab"),
       "xyab"},
      {"Insert twice overwrites", Value("abcd"), "", "mm/dd/yy", std::vector<int>{Ins, Ins} + typed("x"),
       Value("xbcd"), "xbcd"},
      {"Right, Del", Value("abcd"), "", "mm/dd/yy", {Right, Right, Del}, Value("abd "), "abd "},
      {"Right, Backspace", Value("abcd"), "", "mm/dd/yy", {Right, Right, Backspace}, Value("acd "), "acd "},
      {"Backspace at the first does nothing", Value("abcd"), "", "mm/dd/yy", {Backspace, Left}, Value("abcd"),
       "abcd"},
      {"End goes after the last non-blank", Value("ab  "), "", "mm/dd/yy", std::vector<int>{End} + typed("c"),
       Value("abc "), "abc "},
      {"End, Home", Value("ab  "), "", "mm/dd/yy", std::vector<int>{End, Home} + typed("z"), Value("zb  "),
       "zb  "},
      {"Left and Right stay in the field", Value("ab"), "", "mm/dd/yy",
       std::vector<int>{Right, Right, Right} + typed("x") + std::vector<int>{Left, Left, Left} + typed("y"),
       Value("yx"), "yx"},
      {"typed out: more is ignored, Backspace takes the last", Value("ab"), "", "mm/dd/yy",
       typed("xyz") + std::vector<int>{Backspace} + typed("q"), Value("xq"), "xq"},
      {"@! writes capitals", Value("    "), "@!", "mm/dd/yy", typed("ab1"), Value("AB1 "), "AB1 "},
      {"literals of a text template are skipped", Value("ab"), "!!-99", "mm/dd/yy", typed("cd12"),
       Value("CD-12"), "CD-12"},
      {"a number is replaced by the first key", Value(24), "9999 pcs", "mm/dd/yy", typed("36"), Value(36),
       "  36 pcs"},
      {"a number edited in place", Value(1500), "9999 pcs", "mm/dd/yy", std::vector<int>{Right, Right} + typed("7"),
       Value(1570), "1570 pcs"},
      {"a number with its sign", Value(24), "9999 krt", "mm/dd/yy", typed("-12"), Value(-12), " -12 krt"},
      {"letters refused in a number", Value(5), "9999 pcs", "mm/dd/yy", typed("1a2"), Value(12), "  12 pcs"},
      {"thousands", Value(1500), "999,999,999,999", "mm/dd/yy", typed("36000"), Value(36000),
       "         36,000"},
      {"the point", Value(0), "999.99", "mm/dd/yy", typed("3.14"), Value(3.14, 2), "  3.14"},
      {"@E: the point is a comma", Value(0), "@E 9,999.99", "mm/dd/yy", typed("12,5"), Value(12.5, 2),
       "   12,50"},
      {"no point in the picture: ignored", Value(0), "9999", "mm/dd/yy", typed("1.5"), Value(15), "  15"},
      {"mm/dd/yy", D(2026, 12, 14), "", "mm/dd/yy", typed("010225"), D(1925, 1, 2), "01/02/25"},
      {"dd/mm/yyyy", D(2026, 12, 14), "", "dd/mm/yyyy", typed("31122025"), D(2025, 12, 31), "31/12/2025"},
      {"a date emptied", D(2026, 12, 14), "", "mm/dd/yy", {Del, Del, Del, Del, Del, Del}, Value(Date{}),
       "  /  /  "},
      {"a date: letters refused", D(2026, 12, 14), "", "mm/dd/yy", typed("x1"), D(1926, 12, 14), "12/14/26"},
      {"a logical", Value(false), "", "mm/dd/yy", typed("y"), Value(true), "T"},
  };
  // Every case reuses the fixture, so the date format, X and GETLIST are reset before each.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rt.settings.dateFormat = c.format;
    rt.vars.assign("X", c.value);
    ui::clearFields(rt);
    ui::addField(rt, 5, 10, "X", c.picture);
    // Enter after the keys leaves the only field and ends the read; keysLeft() of 0 shows it ended
    // on that Enter.
    keys(c.keys + std::vector<int>{Enter});
    ui::readFields(rt);
    EXPECT_EQ(rig.term.keysLeft(), 0u);
    const Value got = var("X");
    EXPECT_TRUE(got == c.after) << "got " << expr::str(got, c.format);
    const std::string want = c.shownAfter;
    EXPECT_EQ(shown(5, 10, want.size()), want);
    // After the read the field shows in the standard colour, not the enhanced one used while
    // editing.
    EXPECT_EQ(attrAt(5, 10), kStandard);
  }
}

TEST_F(FormTest, TheFirstDigitTypedReplacesANumberAKeyRefusedChangesNothing) {
  std::vector<std::string> seen;
  // F6 records the eight columns of the field at the moment it is pressed.
  rt.hotKeys.set(F6, [&](const HotKeyCall&) { seen.push_back(shown(5, 10, 8)); });
  rt.vars.assign("X", Value(5));
  ui::addField(rt, 5, 10, "X", "9999 pcs");
  // 'a' is refused as the first key, leaving "   5 pcs" untouched, so '1' still blanks the number
  // and shows at the first position as "1    pcs".
  keys(typed("a") + std::vector<int>{F6} + typed("1") + std::vector<int>{F6, Enter});
  ui::readFields(rt);
  EXPECT_EQ(seen, (std::vector<std::string>{"   5 pcs", "1    pcs"}));
  EXPECT_EQ(var("X"), Value(1));
  EXPECT_EQ(shown(5, 10, 8), "   1 pcs");
}

TEST_F(FormTest, AnImpossibleDateIsRefusedWithATone) {
  for (const char* format : {"mm/dd/yy", "dd/mm/yyyy"}) {
    SCOPED_TRACE(format);
    rt.settings.dateFormat = format;
    rt.vars.assign("D", D(2026, 12, 14));
    ui::clearFields(rt);
    ui::addField(rt, 5, 10, "D");
    // Tones pile up across both formats, so each pass counts from its own baseline.
    const size_t tones = rig.term.tones().size();
    // 30 February, and a date with its year blanked.
    keys(typed(std::string_view(format) == "mm/dd/yy" ? "0230" : "3002") + std::vector<int>{Enter, PgDn});
    // Under mm/dd/yy End stays on the last edit position and the two Backspaces pull the year's 6
    // left over the day, leaving "02/36/  " with no year; Enter is refused again and Esc ends the
    // read.
    keys({End, Backspace, Backspace, Enter, Esc});
    ui::readFields(rt);
    EXPECT_EQ(rig.term.tones().size(), tones + 3);  // Enter, PgDn, Enter refused
    EXPECT_EQ(rig.term.tones().back().hz, static_cast<int>(ui::kRefuseHz));
    EXPECT_EQ(var("D"), D(2026, 12, 14));  // Esc: not written
    // Under dd/mm/yyyy the date field is ten columns wide, so its first eight show "14/12/20".
    EXPECT_EQ(shown(5, 10, 8), std::string(format) == "mm/dd/yy" ? "12/14/26" : "14/12/20");
  }
}

// Three fields: A text, B and C numbers.
struct ThreeFields : FormTest {
  // A has no picture; B and C are numbers, so the first key typed in them replaces their value.
  ThreeFields() {
    rt.vars.assign("A", Value("aaaa"));
    rt.vars.assign("B", Value(1));
    rt.vars.assign("C", Value(2));
    ui::addField(rt, 3, 10, "A");
    ui::addField(rt, 4, 10, "B", "9999 pcs");
    ui::addField(rt, 5, 10, "C", "9999 krt");
  }
  std::vector<Value> values() { return {var("A"), var("B"), var("C")}; }
};

TEST_F(ThreeFields, EndingKeys) {
  // In the Up and Down case Down twice reaches C and the third stays; 7 replaces 2, Up writes it
  // and moves to B, 8 replaces 1, Up reaches A and two more stay, z overwrites the first a, and
  // Down, Down, Enter write A and end past C.
  struct {
    const char* what;
    std::vector<int> keys;
    std::vector<Value> after;
    int lastKey;
  } cases[] = {
      {"Enter past the last field", typed("x") + std::vector<int>{Enter} + typed("5") +
                                        std::vector<int>{Enter} + typed("6") + std::vector<int>{Enter},
       {Value("xaaa"), Value(5), Value(6)}, Enter},
      {"Esc puts back the field being edited", typed("x") + std::vector<int>{Enter} + typed("5") +
                                                   std::vector<int>{Esc},
       {Value("xaaa"), Value(1), Value(2)}, Esc},
      {"PgDn writes at once", typed("x") + std::vector<int>{Enter} + typed("5") + std::vector<int>{PgDn},
       {Value("xaaa"), Value(5), Value(2)}, PgDn},
      {"PgUp writes at once", typed("y") + std::vector<int>{PgUp}, {Value("yaaa"), Value(1), Value(2)}, PgUp},
      {"Ctrl+W writes at once", std::vector<int>{Down, Down} + typed("9") + std::vector<int>{CtrlW},
       {Value("aaaa"), Value(1), Value(9)}, CtrlW},
      {"Up and Down move; Down on the last and Up on the first stay",
       std::vector<int>{Down, Down, Down} + typed("7") + std::vector<int>{Up} + typed("8") +
           std::vector<int>{Up, Up, Up} + typed("z") + std::vector<int>{Down, Down, Enter},
       {Value("zaaa"), Value(8), Value(7)}, Enter},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Values are reset each pass: 'B' - 'A' gives 1 and 'C' - 'A' gives 2, the fixture's values.
    for (const char* n : {"A", "B", "C"}) rt.vars.assign(n, n[0] == 'A' ? Value("aaaa") : Value(n[0] - 'A'));
    keys(c.keys);
    ui::readFields(rt);
    EXPECT_EQ(rig.term.keysLeft(), 0u);
    EXPECT_EQ(values(), c.after);
    // The console keeps the key that ended the read.
    EXPECT_EQ(rt.con.lastKey(), c.lastKey);
    // Every field shows its value in the standard colour afterwards.
    EXPECT_EQ(shown(3, 10, 4), c.after[0].text());
    EXPECT_EQ(shown(4, 10, 8), expr::transform(c.after[1], "9999 pcs"));
    EXPECT_EQ(attrAt(4, 10), kStandard);
  }
  // The read leaves the list as it was.
  EXPECT_EQ(var("GETLIST").arr()->size(), 3u);
}

TEST_F(ThreeFields, HotKeysRunInsideTheReadWithTheNameBeingRead) {
  std::vector<HotKeyCall> calls;
  std::vector<uint8_t> attrs;
  // Records the call and the attributes at that moment; the second F6 comes while C is edited, so
  // only C is enhanced.
  rt.hotKeys.set(F6, [&](const HotKeyCall& c) {
    calls.push_back(c);
    attrs = {attrAt(3, 10), attrAt(4, 10), attrAt(5, 10)};
    rt.con.clear(0, 0, 24, 79);  // the action draws; the read draws again
  });
  rt.define("ENTRY", [&](Runtime& r, Args&) {
    ui::readFields(r);
    return Value();
  });
  // Enter passes A unchanged, 4 replaces B's 1, F6 runs with B being read, 2 makes 42, Enter
  // writes it and moves to C, F6 runs with C, and Esc ends.
  keys(std::vector<int>{Enter} + typed("4") + std::vector<int>{F6} + typed("2") + std::vector<int>{Enter, F6, Esc});
  rt.call("ENTRY");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].routine, "ENTRY");
  EXPECT_EQ(calls[0].line, 0);
  EXPECT_EQ(calls[0].variable, "B");
  EXPECT_EQ(calls[1].variable, "C");
  EXPECT_EQ(attrs, (std::vector<uint8_t>{kStandard, kStandard, kEnhanced}));
  EXPECT_EQ(var("B"), Value(42));
  EXPECT_EQ(shown(3, 10, 4), "aaaa");  // drawn again after the action
  EXPECT_EQ(rt.con.lastKey(), Esc);
}

TEST_F(FormTest, AFieldOfTheCurrentTableIsWrittenThroughTheEngine) {
  testing::DbfWriter w;
  std::string err;
  // A one-record table holding SOAP with quantity 3, opened as the current work area below.
  ASSERT_TRUE(w.open(rig.dir.file("ITEMS.DBF"), {{"NAME", 'C', 6}, {"QTY", 'N', 5}}, {2026, 12, 14}, err));
  w.begin();
  w.text(0, "SOAP");
  w.number(1, 3);
  w.end();
  ASSERT_TRUE(w.close(err));
  ASSERT_TRUE(rt.db.use("ITEMS"));
  // A public variable of the same name shows that the table field is read and written when both
  // exist.
  rt.vars.makePublic("NAME") = Value("variable");
  ui::addField(rt, 5, 10, "NAME", "@!");
  ui::addField(rt, 6, 10, "QTY", "9999 pcs");
  EXPECT_EQ(shown(5, 10, 6), "SOAP  ");
  // End goes after SOAP, the @! picture makes y a capital, and 12 replaces QTY's 3.
  keys(std::vector<int>{End} + typed("y") + std::vector<int>{Enter} + typed("12") + std::vector<int>{Enter});
  ui::readFields(rt);
  EXPECT_EQ(var("NAME"), Value("variable"));
  // Reopening the table reads the written values back through the engine.
  rt.db.closeAll();
  ASSERT_TRUE(rt.db.use("ITEMS"));
  EXPECT_EQ(rt.db.area().get("NAME"), Value("SOAPY "));
  EXPECT_EQ(rt.db.area().get("QTY"), Value(12));
}

TEST_F(FormTest, AReadTakesTheListAsItStands) {
  ui::readFields(rt);  // an empty list: no key is read
  rt.vars.assign("E", Value(""));
  rt.vars.assign("P", Value("p"));
  ui::addField(rt, 5, 10, "E");  // nothing to edit: passed over
  ui::addField(rt, 6, 10, "P");
  // A field added while the read runs waits for the next read.
  rt.hotKeys.set(F6, [&](const HotKeyCall&) { ui::addField(rt, 7, 10, "E"); });
  // q overwrites p; F6 adds a field during the read, but Enter past P still ends it because the
  // read copied the list at its start.
  keys(typed("q") + std::vector<int>{F6, Enter});
  ui::readFields(rt);
  EXPECT_EQ(rig.term.keysLeft(), 0u);
  EXPECT_EQ(var("P"), Value("q"));
  // The list holds E, P and the field the hot key added.
  EXPECT_EQ(var("GETLIST").arr()->size(), 3u);
  ui::clearFields(rt);
  EXPECT_TRUE(var("GETLIST").arr()->empty());
}

TEST_F(FormTest, MissingNamesAndAMissingListGoToTheErrorHandler) {
  // The handler answers Default to every error and records it.
  testing::RecordingHandler rec(ErrorChoice::Default);
  rt.setErrorHandler(&rec);
  ui::addField(rt, 5, 10, "NOPE");  // Default: nil, shown as nothing
  ui::readFields(rt);               // and passed over
  ASSERT_FALSE(rec.errors.empty());
  EXPECT_EQ(rec.errors.front().description, "Variable does not exist");
  rec.errors.clear();
  // With GETLIST released, addField reports it and returns, and readFields reports it once more,
  // giving two errors.
  rt.vars.release("GETLIST");
  rt.vars.assign("X", Value("x"));
  ui::addField(rt, 5, 10, "X");
  ui::readFields(rt);
  ASSERT_EQ(rec.errors.size(), 2u);  // once for each
  EXPECT_EQ(rec.errors[1].description, "Variable does not exist");
  EXPECT_EQ(rec.errors[1].operation, "GETLIST");
  // A GETLIST that is not an array is an argument error; Default makes addField return without
  // adding.
  rt.vars.assign("GETLIST", Value(false));  // no list
  ui::addField(rt, 5, 10, "X");
  ASSERT_EQ(rec.errors.size(), 3u);
  EXPECT_EQ(rec.errors[2].description, "Argument error");
  // The handler is detached before rec goes out of scope.
  rt.setErrorHandler(nullptr);
}

}  // namespace
}  // namespace pos
