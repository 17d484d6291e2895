// Table files both ways: files written by hand read right, bad files refused
// without being touched, values written in the stored forms.
#include <algorithm>
#include <random>

#include "platform/table/table_test_util.h"

namespace pos::table::test {
namespace {

class FormatTest : public EngineFixture {};

// One header variant for DbfBuilder: the marker byte, the year byte, an extra NUL after the
// terminator, and whether the end byte follows the records.
struct Variant {
  const char* name;
  uint8_t marker;
  uint8_t yearByte;
  bool extraNul;
  bool eofByte;
};

TEST_F(FormatTest, ReadsHandWrittenVariants) {
  const Variant variants[] = {
      {"plain", 0x03, 124, false, true},
      {"terminator with NUL", 0x03, 124, true, true},
      {"no end byte", 0x03, 124, false, false},
      {"memo marker", 0x83, 124, false, true},
      {"year mod 100", 0x03, 24, true, false},
  };
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.name);
    DbfBuilder b = itemTable();
    b.marker = v.marker;
    b.yearByte = v.yearByte;
    b.extraNul = v.extraNul;
    b.eofByte = v.eofByte;
    b.add({"A1", "APPLE", "   12.50", "20240229", "T"});
    // The second record is deleted, with a blank date and the logical "n".
    b.add({"B2", "BREAD", "   -3.00", "        ", "n"}, true);
    b.write(p("ITEMS.dbf"));
    // The bytes are kept to prove that opening and reading wrote nothing.
    std::string before = readFile(p("ITEMS.dbf"));

    ASSERT_TRUE(engine.use(p("items"), std::nullopt, false));
    WorkArea& a = engine.area();
    EXPECT_EQ(a.alias(), "ITEMS");
    ASSERT_EQ(a.fieldCount(), 5);
    EXPECT_EQ(a.fieldName(2), "PRICE");
    EXPECT_EQ(a.fieldType(3), 'D');
    EXPECT_EQ(a.fieldDecimals(2), 2);
    EXPECT_EQ(a.lastRec(), 2u);
    EXPECT_EQ(a.recno(), 1u);
    EXPECT_EQ(a.get(0), Value("A1    "));
    EXPECT_EQ(a.get(2), Value(12.5, 2));
    EXPECT_EQ(a.get(3), Value(dateFromYmd(2024, 2, 29)));
    EXPECT_EQ(a.get(4), Value(true));
    EXPECT_FALSE(a.deleted());
    a.skip();
    EXPECT_TRUE(a.deleted());  // deleted records stay visible
    EXPECT_EQ(a.get(2), Value(-3.0, 2));
    EXPECT_TRUE(a.get(3).date().empty());
    EXPECT_EQ(a.get(4), Value(false));
    a.skip();
    EXPECT_TRUE(a.eof());
    engine.closeArea();
    EXPECT_EQ(readFile(p("ITEMS.dbf")), before);  // reading writes nothing
  }
  EXPECT_TRUE(handler.errors.empty());
}

TEST_F(FormatTest, CharacterWidthHighByte) {
  DbfBuilder b;
  b.fields = {{"MEMOTEXT", 'C', 300}, {"X", 'C', 1}};
  // A width of 300 does not fit in one byte. The "z" at the end and the "q" of X show that both
  // fields were located correctly.
  b.add({std::string(299, 'a') + "z", "q"});
  b.write(p("wide.dbf"));
  ASSERT_TRUE(engine.use(p("wide")));
  EXPECT_EQ(engine.area().fieldWidth(0), 300);
  EXPECT_EQ(engine.area().get(0).text().back(), 'z');
  EXPECT_EQ(engine.area().get(1), Value("q"));
}

TEST_F(FormatTest, LogicalAndNumericReadForms) {
  DbfBuilder b;
  b.fields = {{"L", 'L', 1}, {"N", 'N', 6, 1}};
  // Ten records, one for each logical form, with the numeric field left blank.
  for (const char* l : {"T", "t", "Y", "y", "F", "f", "N", "n", "?", " "}) b.add({l, "      "});
  b.write(p("forms.dbf"));
  ASSERT_TRUE(engine.use(p("forms")));
  WorkArea& a = engine.area();
  std::string got;
  for (; !a.eof(); a.skip()) {
    got += a.get(0).logical() ? '1' : '0';
    EXPECT_EQ(a.get(1), Value(0.0, 1));  // blanks read as 0
  }
  // Only T, t, Y and y read true; "?" and blank read false.
  EXPECT_EQ(got, "1111000000");
}

TEST_F(FormatTest, RefusesBadFilesWithoutTouchingThem) {
  auto good = [] {
    DbfBuilder b = itemTable();
    b.add({"A"}).add({"B"});
    return b;
  };
  struct Case {
    const char* name;
    std::string bytes;
  };
  std::vector<Case> cases;
  for (int m : {0x1A, 0x04, 0x00, 0x8B}) {
    DbfBuilder b = good();
    b.marker = static_cast<uint8_t>(m);
    cases.push_back({"marker", b.bytes()});
  }
  {
    std::string s = good().bytes();
    s.resize(s.size() - 10);  // last record cut short
    cases.push_back({"truncated", s});
  }
  {
    DbfBuilder b = good();
    b.countOverride = 3;
    cases.push_back({"count beyond size", b.bytes()});
  }
  {
    DbfBuilder b = good();
    b.recLenAdjust = 1;
    cases.push_back({"record length disagrees", b.bytes()});
  }
  {
    std::string s = good().bytes();
    // 32 header bytes plus five 32-byte field descriptors lands on the terminator.
    s[32 + 5 * 32] = 'X';  // terminator gone
    cases.push_back({"no terminator", s});
  }
  {
    std::string s = good().bytes();
    s[8] = static_cast<char>(0xFF);
    s[9] = static_cast<char>(0x7F);
    cases.push_back({"header longer than file", s});
  }
  {
    std::string s = good().bytes();
    // Overwrites the type of the first field.
    s[32 + 11] = 'Q';
    cases.push_back({"unknown field type", s});
  }
  for (char first : {' ', '*'}) {
    // The header length one more than the fields need: the byte after the
    // terminator is the first record's flag, and every record would be
    // read one byte shifted. The end byte keeps the size sound.
    DbfBuilder b = good();
    b.records[0][0] = first;
    std::string s = b.bytes();
    s[8] = static_cast<char>(s[8] + 1);
    cases.push_back({"header length one too long", s});
  }
  cases.push_back({"empty file", ""});
  cases.push_back({"short header", std::string("\x03\x7c\x01\x01", 4)});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(p("T.dbf"), c.bytes);
    handler.errors.clear();
    handler.script = {ErrorChoice::Default};
    // netErr is set beforehand to show that a refused open clears it.
    engine.setNetErr(true);
    EXPECT_FALSE(engine.use(p("T")));
    ASSERT_EQ(handler.errors.size(), 1u);
    const Error& e = handler.errors[0];
    EXPECT_EQ(e.subsystem, "DBFNTX");
    EXPECT_EQ(e.subCode, 1012);
    EXPECT_EQ(e.description, "Corruption detected");
    EXPECT_EQ(e.filename, p("T.dbf"));
    EXPECT_TRUE(e.canRetry);
    EXPECT_TRUE(e.canDefault);
    EXPECT_FALSE(engine.netErr());
    EXPECT_FALSE(engine.area().used());
    // After the refusal, the file's bytes are exactly as written.
    EXPECT_EQ(readFile(p("T.dbf")), c.bytes);
  }
}

TEST_F(FormatTest, FileLongerThanCountOpens) {
  // A station that wrote a record but not yet the count leaves this.
  DbfBuilder b = itemTable();
  b.add({"A"}).add({"B"}).add({"C"});
  // Three records are present but the count says 2, so only two are used and the bottom is B.
  b.countOverride = 2;
  b.write(p("T.dbf"));
  ASSERT_TRUE(engine.use(p("T")));
  EXPECT_EQ(engine.area().lastRec(), 2u);
  engine.area().goBottom();
  EXPECT_EQ(engine.area().get(0), Value("B     "));
}

TEST_F(FormatTest, WritesStoredForms) {
  DbfBuilder b;
  b.fields = {{"C", 'C', 5}, {"N", 'N', 7, 2}, {"I", 'N', 4}, {"D", 'D', 8}, {"L", 'L', 1}};
  b.add({});
  b.write(p("W.dbf"));
  struct Case {
    int field;
    Value v;
    const char* stored;
  };
  // Worked cases: 12345.678 in N(7,2) needs "12345.68", 8 characters, so it is stored as stars.
  // 10000 has five digits and overflows the 4-wide integer field. 2.5 rounds away from zero to 3.
  const Case cases[] = {
      {0, Value("ab"), "ab   "},
      {0, Value("abcdefgh"), "abcde"},
      {0, Value(""), "     "},
      {1, Value(3.14159, 5), "   3.14"},
      {1, Value(-2.5, 1), "  -2.50"},
      {1, Value(2.675, 3), "   2.68"},   // half away from zero, as written
      {1, Value(-0.001, 3), "   0.00"},   // no minus on a zero
      {1, Value(12345.678, 3), "*******"},
      {1, Value(9999.99, 2), "9999.99"},
      {2, Value(42), "  42"},
      {2, Value(-999), "-999"},
      {2, Value(10000), "****"},
      {2, Value(2.5, 1), "   3"},
      {3, Value(dateFromYmd(1999, 12, 31)), "19991231"},
      {3, Value(Date{}), "        "},
      {4, Value(true), "T"},
      {4, Value(false), "F"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    // Each case reopens the table, so closing it writes the single change.
    ASSERT_TRUE(engine.use(p("W")));
    engine.area().put(c.field, c.v);
    engine.closeArea();
    DbfImage im = DbfImage::parse(readFile(p("W.dbf")));
    EXPECT_EQ(im.field(0, im.fields[static_cast<size_t>(c.field)].name), c.stored);
    EXPECT_EQ(im.year, 125);  // written as year - 1900 on close
    EXPECT_EQ(im.month, 3);
    EXPECT_EQ(im.day, 9);
  }
  EXPECT_TRUE(handler.errors.empty());
}

TEST_F(FormatTest, WrongTypeIsRefused) {
  DbfBuilder b = itemTable();
  b.add({"A1", "APPLE"});
  b.write(p("T.dbf"));
  ASSERT_TRUE(engine.use(p("T")));
  // Each pair gives a field a value of the wrong kind; the empty Value goes to NAME.
  const std::pair<int, Value> bad[] = {{0, Value(1)}, {2, Value("1")}, {3, Value("20240101")},
                                       {4, Value(1)}, {1, Value()}};
  for (auto& [i, v] : bad) {
    handler.script = {ErrorChoice::Default};
    engine.area().put(i, v);
    ASSERT_FALSE(handler.errors.empty());
    EXPECT_EQ(handler.last(), "Error DBFNTX/1020  Data type error: " + engine.area().fieldName(i));
  }
  engine.closeArea();
  DbfImage im = DbfImage::parse(readFile(p("T.dbf")));
  EXPECT_EQ(im.year, 124);  // nothing written, date untouched
  EXPECT_EQ(im.field(0, "CODE"), "A1    ");
}

TEST_F(FormatTest, PhantomRecordAtTheEnd) {
  DbfBuilder b = itemTable();
  b.add({"A1", "APPLE", "    1.00", "20240101", "T"});
  b.write(p("T.dbf"));
  ASSERT_TRUE(engine.use(p("T")));
  WorkArea& a = engine.area();
  // Past the only record is the phantom record 2, which reads as blank values.
  a.skip();
  EXPECT_TRUE(a.eof());
  EXPECT_FALSE(a.bof());
  EXPECT_EQ(a.recno(), 2u);
  EXPECT_EQ(a.get(0), Value("      "));
  EXPECT_EQ(a.get(2), Value(0.0, 2));
  EXPECT_TRUE(a.get(3).date().empty());
  EXPECT_EQ(a.get(4), Value(false));
  a.put(0, Value("ZZ"));  // no record there: nothing happens
  a.skip(-1);
  EXPECT_EQ(a.recno(), 1u);
  a.skip(-1);
  EXPECT_TRUE(a.bof());
  EXPECT_EQ(a.recno(), 1u);
  // goTo past the end also lands on the phantom record.
  a.goTo(7);
  EXPECT_TRUE(a.eof());
  EXPECT_EQ(a.recno(), 2u);
  engine.closeArea();
  // The put on the phantom record added nothing, so the count is still 1.
  EXPECT_EQ(DbfImage::parse(readFile(p("T.dbf"))).count, 1u);

  DbfBuilder empty = itemTable();
  empty.write(p("E.dbf"));
  ASSERT_TRUE(engine.use(p("E")));
  EXPECT_TRUE(engine.area().eof());
  EXPECT_TRUE(engine.area().bof());
  // In an empty table the phantom record is record 1, with both eof and bof.
  EXPECT_EQ(engine.area().recno(), 1u);
}

TEST_F(FormatTest, AppendWritesRecordEndByteAndCount) {
  DbfBuilder b = itemTable();
  // The builder writes no end byte, so the append must add one.
  b.eofByte = false;
  b.add({"A1"});
  b.write(p("T.dbf"));
  ASSERT_TRUE(engine.use(p("T"), std::nullopt, false));
  WorkArea& a = engine.area();
  ASSERT_TRUE(a.append());
  EXPECT_EQ(a.recno(), 2u);
  // append leaves the new record locked.
  EXPECT_EQ(a.lockedRecord(), 2u);
  a.put(0, Value("N2"));
  a.deleteRecord();
  a.unlock();
  DbfImage im = DbfImage::parse(readFile(p("T.dbf")));
  EXPECT_EQ(im.count, 2u);
  EXPECT_TRUE(im.eofByteAfterLast);
  // The deletion flag, then "N2" in the 6-wide CODE, then blanks for NAME, PRICE, DAY and FLAG.
  EXPECT_EQ(im.records[1], "*N2    " + std::string(10 + 8 + 8 + 1, ' '));
  EXPECT_EQ(im.year, 125);
  // recall clears the flag in the buffer, and closing writes it.
  a.recall();
  engine.closeArea();
  EXPECT_EQ(DbfImage::parse(readFile(p("T.dbf"))).records[1][0], ' ');
}

TEST(NumericKey, ByteOrderIsNumericOrder) {
  std::mt19937 rng(7);
  for (int decimals : {0, 2}) {
    const int width = 10;
    std::vector<double> values = {0, -0.0, 1, -1, 0.5, -0.5, 99999.99, -99999.99, 1e12, -1e12};
    std::uniform_real_distribution<double> dist(-5e5, 5e5);
    // Random values rounded to two decimals, added to the edge values above.
    for (int i = 0; i < 2000; ++i) values.push_back(std::round(dist(rng) * 100) / 100);
    std::vector<std::pair<std::string, double>> keyed;
    for (double v : values) {
      std::string k;
      numericKey(v, width, decimals, k);
      ASSERT_EQ(k.size(), size_t(width));
      if (decimals > 0) {
        ASSERT_EQ(k[width - decimals - 1], '.') << k;
      }
      keyed.push_back({k, v});
    }
    // The keys are sorted as bytes. Whenever two adjacent keys differ, their rounded values must
    // strictly increase.
    std::sort(keyed.begin(), keyed.end());
    for (size_t i = 1; i < keyed.size(); ++i) {
      std::string a = formatNumber(keyed[i - 1].second, 40, decimals);
      std::string b = formatNumber(keyed[i].second, 40, decimals);
      double ra = std::stod(a), rb = std::stod(b);
      // Out-of-range values clamp, so equal keys may hold unequal values.
      if (keyed[i - 1].first != keyed[i].first) {
        EXPECT_LT(ra, rb) << keyed[i - 1].first << " " << keyed[i].first;
      }
    }
  }
  std::string k;
  numericKey(-12.5, 7, 2, k);
  // 999.99 minus 12.50 is 987.49, behind a minus. A larger magnitude gives smaller digits, and "-"
  // sorts before "0".
  EXPECT_EQ(k, "-987.49");
  numericKey(12.5, 7, 2, k);
  EXPECT_EQ(k, "0012.50");
}

}  // namespace
}  // namespace pos::table::test
