// The technician's check of a table and its indexes, and the rebuild of an
// index from its own header (table_check.h), on small files damaged the
// ways a crash or a bad copy damages them.
#include "platform/table/table_check.h"

#include <cerrno>
#include <functional>

#include "platform/table/table_test_util.h"

namespace pos::table::test {
namespace {

using Kind = Finding::Kind;

constexpr uint32_t kRecords = 200;

// The code of record r: all different, in another order than the records',
// so that the index's order is not record order.
std::string codeOf(uint32_t r) { return "C" + std::to_string(10000 + (r * 37) % kRecords); }

uint16_t rd16(const std::string& b, size_t at) { return getU16(b.data() + at); }
uint32_t rd32(const std::string& b, size_t at) { return getU32(b.data() + at); }
void wr32(std::string& b, size_t at, uint32_t v) { putU32(b.data() + at, v); }

std::string render(const std::vector<Finding>& findings) {
  std::string out;
  for (const Finding& f : findings) {
    const char* kind[] = {"damage", "missing", "not checked", "note"};
    out += std::string(kind[static_cast<int>(f.kind)]) + " | " + f.file + ": " + f.text + "\n";
  }
  return out;
}

// A table T.DBF of 200 items (CODE C6, NAME C10) dated 2024, with its index
// T.NTX on CODE (two levels of pages) built by the engine.
class CheckTest : public EngineFixture {
 protected:
  void SetUp() override {
    DbfBuilder b;
    b.fields = {{"CODE", 'C', 6}, {"NAME", 'C', 10}};
    for (uint32_t r = 1; r <= kRecords; ++r) b.add({codeOf(r), "ITEM" + std::to_string(r)});
    b.write(p("T.DBF"));
    ASSERT_TRUE(engine.use(p("T"), std::nullopt, true));
    ASSERT_TRUE(engine.area().createIndex(p("T.NTX"), "CODE"));
    engine.closeAll();
    table0 = readFile(p("T.DBF"));
    index0 = readFile(p("T.NTX"));
    headerLen = rd16(table0, 8);
    recLen = rd16(table0, 10);
  }

  std::vector<Finding> check() { return checkTable(env, p("t"), {p("t")}); }

  // Where record r lies in the table file.
  size_t recordAt(uint32_t r) const { return headerLen + size_t(r - 1) * recLen; }
  // The index entry of key `code`: the offset of its item (child, recno,
  // key) in the file, found in whichever page holds it.
  static size_t itemOf(const std::string& ntx, const std::string& code) {
    const uint16_t keySize = rd16(ntx, 14);
    for (size_t page = 1024; page + 1024 <= ntx.size(); page += 1024) {
      for (int i = 0; i < rd16(ntx, page); ++i) {
        const size_t item = page + rd16(ntx, page + 2 + 2 * i);
        if (ntx.compare(item + 8, keySize, code) == 0) return item;
      }
    }
    ADD_FAILURE() << "no entry " << code;
    return 0;
  }
  // Rewrites the record number of the entry of record r.
  void relist(std::string& ntx, uint32_t r, uint32_t recno) { wr32(ntx, itemOf(ntx, codeOf(r)) + 4, recno); }

  std::string table0, index0;
  uint16_t headerLen = 0, recLen = 0;
};

TEST_F(CheckTest, NamesEachFaultWithItsFileAndFirstRecordOrPage) {
  struct Case {
    const char* what;
    std::function<void(std::string& dbf, std::string& ntx)> damage;
    std::string file;                  // the file of the first damage line
    std::vector<std::string> lines;    // the damage lines, in order (each a part of the line)
  };
  const std::string root = std::to_string(rd32(index0, 4));
  const size_t rootItem0 = rd32(index0, 4) + rd16(index0, rd32(index0, 4) + 2);
  const size_t rootItem1 = rd32(index0, 4) + rd16(index0, rd32(index0, 4) + 4);
  const std::string child0 = std::to_string(rd32(index0, rootItem0));
  const std::string k17 = "\"" + codeOf(17) + "\"";
  const std::string k40 = "\"" + codeOf(40) + "\"";
  const std::vector<Case> cases = {
      {"record number 0", [&](auto&, auto& ntx) { relist(ntx, 17, 0); }, "T.NTX",
       {"record 0 is listed under key " + k17 + ", and there is no record 0",
        "record 17 is not listed"}},
      {"record past the count", [&](auto&, auto& ntx) { relist(ntx, 17, 201); }, "T.NTX",
       {"record 201 is listed under key " + k17 + ", past the table's 200 records",
        "record 17 is not listed"}},
      {"a record listed twice, another missing", [&](auto&, auto& ntx) { relist(ntx, 40, 17); },
       "T.NTX",
       {"record 17 is listed 2 times", "record 40 is not listed", "record 17 is listed under key"}},
      {"two record numbers swapped",
       [&](auto&, auto& ntx) {
         relist(ntx, 17, 40);
         relist(ntx, 40, 17);
       },
       "T.NTX",
       {"record 17 is listed under key " + k40 + " but its key is " + k17,
        "record 40 is listed under key " + k17 + " but its key is " + k40}},
      {"a key changed in the table only, lower",
       [&](auto& dbf, auto&) { dbf.replace(recordAt(17) + 1, 6, "A00000"); }, "T.NTX",
       {"record 17 is listed under key " + k17 + " but its key is \"A00000\""}},
      {"a key changed in the table only, higher",
       [&](auto& dbf, auto&) { dbf.replace(recordAt(17) + 1, 6, "Z99999"); }, "T.NTX",
       {"record 17 is listed under key " + k17 + " but its key is \"Z99999\""}},
      {"header length one more than the fields need",
       [&](auto& dbf, auto&) { dbf[8] = static_cast<char>(dbf[8] + 1); }, "T.DBF",
       {"header: header length " + std::to_string(headerLen + 1) + " goes past the end"}},
      {"a record's first byte overwritten",
       [&](auto& dbf, auto&) {
         dbf[recordAt(17)] = 'X';
         dbf[recordAt(90)] = '\0';
       },
       "T.DBF", {"record 17 begins with 0x58", "record 90 begins with 0x00"}},
      {"count smaller than the records, the records still in the file",
       [&](auto& dbf, auto&) { wr32(dbf, 4, 195); }, "T.NTX",
       // Five entries past the count: three lines, then how many in all.
       {"record 196 is listed under key \"" + codeOf(196) + "\", past the table's 195 records",
        "record 197 is listed", "record 198 is listed",
        "5 entries whose record number lies outside the table in all"}},
      {"count smaller than the records, the file cut to the count",
       [&](auto& dbf, auto&) {
         wr32(dbf, 4, 195);
         dbf.resize(recordAt(196));
       },
       "T.NTX",
       {"record 196 is listed", "record 197 is listed", "record 198 is listed", "5 entries"}},
      {"the file cut short of its count",
       [&](auto& dbf, auto&) { dbf.resize(recordAt(196)); }, "T.DBF",
       {"header: file shorter than its record count"}},
      {"a pointer back to a page already walked",
       [&](auto&, auto& ntx) { wr32(ntx, rootItem1, rd32(ntx, rootItem0)); }, "T.NTX",
       {"page " + child0 + " reached twice"}},
      {"a cycle back to the root", [&](auto&, auto& ntx) { wr32(ntx, rootItem0, rd32(ntx, 4)); },
       "T.NTX", {"page " + root + " has a child pointer"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string dbf = table0, ntx = index0;
    c.damage(dbf, ntx);
    writeFile(p("T.DBF"), dbf);
    writeFile(p("T.NTX"), ntx);
    const std::vector<Finding> found = check();
    std::vector<const Finding*> damage;
    for (const Finding& f : found)
      if (f.kind == Kind::Damage) damage.push_back(&f);
    ASSERT_EQ(damage.size(), c.lines.size()) << render(found);
    EXPECT_EQ(damage[0]->file, p(c.file)) << render(found);
    for (size_t i = 0; i < c.lines.size(); ++i)
      EXPECT_NE(damage[i]->text.find(c.lines[i]), std::string::npos) << render(found);
    // Only read: both files as they were.
    EXPECT_EQ(readFile(p("T.DBF")), dbf);
    EXPECT_EQ(readFile(p("T.NTX")), ntx);
  }
  // The sound files: nothing at all.
  writeFile(p("T.DBF"), table0);
  writeFile(p("T.NTX"), index0);
  EXPECT_EQ(render(check()), "");
}

TEST_F(CheckTest, NotesAreNoDamage) {
  // Marked locked: a note, and the table is checked as released.
  std::string dbf = table0;
  dbf[0] = 0x1A;
  dbf.replace(recordAt(17) + 1, 6, "A00000");
  writeFile(p("T.DBF"), dbf);
  std::vector<Finding> found = check();
  ASSERT_EQ(found.size(), 2u) << render(found);
  EXPECT_EQ(found[0].kind, Kind::Note);
  EXPECT_NE(found[0].text.find("marked locked by a program of the suite (first byte 0x1A)"),
            std::string::npos);
  EXPECT_EQ(found[1].kind, Kind::Damage);
  EXPECT_NE(found[1].text.find("record 17 is listed under key"), std::string::npos);
  EXPECT_EQ(readFile(p("T.DBF")), dbf);

  // A killed append: records past the count, and the index without them.
  DbfBuilder b;
  b.fields = {{"CODE", 'C', 6}, {"NAME", 'C', 10}};
  for (uint32_t r = 1; r <= kRecords + 2; ++r) b.add({codeOf(r), "ITEM"});
  b.countOverride = kRecords;
  b.write(p("T.DBF"));
  found = check();
  ASSERT_EQ(found.size(), 1u) << render(found);
  EXPECT_EQ(found[0].kind, Kind::Note);
  EXPECT_NE(found[0].text.find("holds 2 record(s) past its count of 200"), std::string::npos);

  // An index with a condition: its pages only.
  writeFile(p("T.DBF"), table0);
  std::string ntx = index0;
  ntx[0] = 7;
  relist(ntx, 17, 0);
  writeFile(p("T.NTX"), ntx);
  found = check();
  ASSERT_EQ(found.size(), 1u) << render(found);
  EXPECT_EQ(found[0].kind, Kind::Note);
  EXPECT_NE(found[0].text.find("an index with a condition (signature 7)"), std::string::npos);

  // A unique index lists each key once: a record missing whose key is not
  // listed either is named.
  ntx = index0;
  ntx[278] = 1;
  relist(ntx, 17, 0);
  writeFile(p("T.NTX"), ntx);
  found = check();
  EXPECT_NE(render(found).find("record 17 is not listed, nor is its key \"" + codeOf(17) + "\""),
            std::string::npos)
      << render(found);
}

TEST_F(CheckTest, LeftoversOfKilledIndexBuilds) {
  // The name as the folder spells it, in any case; 8 hexadecimal digits.
  writeFile(p("T.NTX.~0123abcd"), "left");
  writeFile(p("t.ntx.~89ABCDEF"), "left");
  for (const char* other : {"T.NTX.~0123abc", "T.NTX.~0123abcx", "TT.NTX.~0123abcd", "T.NTX~0123abcd"})
    writeFile(p(other), "other");
  // A build at work holds byte 0 of its file.
  writeFile(p("T.NTX.~feedf00d"), "building");
  std::unique_ptr<File> builder;
  ASSERT_EQ(env.open(p("T.NTX.~feedf00d"), OpenMode::ReadWrite, builder), 0);
  ASSERT_TRUE(builder->tryLock(0, 1, LockKind::Exclusive));

  const std::vector<Finding> found = check();
  ASSERT_EQ(found.size(), 3u) << render(found);
  EXPECT_EQ(found[0].kind, Kind::Damage);
  EXPECT_EQ(found[0].file, p("T.NTX.~0123abcd"));
  EXPECT_NE(found[0].text.find("left behind by a build of T.NTX that was cut short"),
            std::string::npos);
  EXPECT_EQ(found[1].kind, Kind::Note);
  EXPECT_EQ(found[1].file, p("T.NTX.~feedf00d"));
  EXPECT_EQ(found[2].kind, Kind::Damage);
  EXPECT_EQ(found[2].file, p("t.ntx.~89ABCDEF"));
  // The probe let go of the builder's file at once.
  std::unique_ptr<File> probe;
  ASSERT_EQ(env.open(p("T.NTX.~0123abcd"), OpenMode::ReadWrite, probe), 0);
  EXPECT_TRUE(probe->tryLock(0, 1, LockKind::Exclusive));
}

// Files that are not there or cannot be read are named with the reason.
TEST_F(CheckTest, FilesThatCannotBeChecked) {
  std::vector<Finding> found = checkTable(env, p("none"), {p("T"), p("gone")});
  ASSERT_EQ(found.size(), 3u) << render(found);
  EXPECT_EQ(found[0].kind, Kind::Missing);
  EXPECT_EQ(found[0].file, p("none.dbf"));
  EXPECT_EQ(found[1].kind, Kind::Note);  // T.NTX: pages only
  EXPECT_NE(found[1].text.find("not compared"), std::string::npos);
  EXPECT_EQ(found[2].kind, Kind::Missing);
  EXPECT_EQ(found[2].file, p("gone.ntx"));

  // No permission, from the system's code.
  struct Refusing : EnvWrapper {
    using EnvWrapper::EnvWrapper;
    int open(const std::string& path, OpenMode mode, std::unique_ptr<File>& out) override {
      return path.ends_with(".NTX") ? EACCES : EnvWrapper::open(path, mode, out);
    }
  } refusing(env);
  found = checkTable(refusing, p("T"), {p("T")});
  ASSERT_EQ(found.size(), 1u) << render(found);
  EXPECT_EQ(found[0].kind, Kind::NotChecked);
  EXPECT_EQ(found[0].text, "cannot be opened: no permission");

  // Held exclusively by another station.
  ASSERT_TRUE(engine.use(p("T"), std::nullopt, true));
  found = checkTable(env, p("T"), {});
  ASSERT_EQ(found.size(), 1u) << render(found);
  EXPECT_EQ(found[0].kind, Kind::NotChecked);
  EXPECT_NE(found[0].text.find("held exclusively"), std::string::npos);
  engine.closeAll();

  // A key expression the table's fields cannot give.
  std::string ntx = index0;
  ntx.replace(22, 5, "NOFLD");
  writeFile(p("T.NTX"), ntx);
  found = check();
  ASSERT_EQ(found.size(), 1u) << render(found);
  EXPECT_EQ(found[0].kind, Kind::Damage);
  EXPECT_NE(found[0].text.find("NOFLD"), std::string::npos) << render(found);
}

class ReindexTest : public CheckTest {};

TEST_F(ReindexTest, RebuildsFromTheHeaderAndLeavesTheTableAlone) {
  // A stale index: the table's key of record 17 changed behind it.
  std::string dbf = table0;
  dbf.replace(recordAt(17) + 1, 6, "A00000");
  writeFile(p("T.DBF"), dbf);
  ASSERT_FALSE(check().empty());

  const ReindexResult r = reindex(env, p("t"), p("t"));
  EXPECT_EQ(r.outcome, ReindexResult::Outcome::Rebuilt) << r.message;
  EXPECT_EQ(r.message, p("T.NTX") + ": rebuilt on CODE over 200 records");
  EXPECT_EQ(readFile(p("T.DBF")), dbf);  // marker, date and records as they were
  EXPECT_EQ(render(check()), "");

  // Byte for byte the file a fresh build makes.
  ASSERT_TRUE(engine.use(p("T"), std::nullopt, true));
  ASSERT_TRUE(engine.area().createIndex(p("FRESH.NTX"), "CODE"));
  engine.closeAll();
  EXPECT_EQ(readFile(p("T.NTX")), readFile(p("FRESH.NTX")));
  EXPECT_EQ(readFile(p("T.DBF")), dbf);
}

TEST_F(ReindexTest, RefusedWithNothingChanged) {
  using Outcome = ReindexResult::Outcome;
  struct Case {
    const char* what;
    std::function<void(std::string& dbf, std::string& ntx)> prepare;
    std::function<void()> hold;  // another station's open
    Outcome outcome;
    std::string says;
  };
  std::unique_ptr<File> other;
  const std::vector<Case> cases = {
      {"the table open shared at another station", nullptr,
       [&] { ASSERT_TRUE(engine.use(p("T"), std::nullopt, false)); }, Outcome::Refused,
       "T.DBF is open at another station"},
      {"the table open exclusively at another station", nullptr,
       [&] { ASSERT_TRUE(engine.use(p("T"), std::nullopt, true)); }, Outcome::Refused,
       "T.DBF is open at another station"},
      {"the index open at another station", nullptr,
       [&] {
         ASSERT_EQ(env.open(p("T.NTX"), OpenMode::Read, other), 0);
         ASSERT_TRUE(other->tryLock(kShareLockOffset, 1, LockKind::Shared));
       },
       Outcome::Refused, "T.NTX is open at another station"},
      {"the table marked locked", [](auto& dbf, auto&) { dbf[0] = 0x04; }, nullptr,
       Outcome::Refused, "the suite has marked it locked (first byte 0x04)"},
      {"an index header without a valid signature", [](auto&, auto& ntx) { ntx[0] = 5; }, nullptr,
       Outcome::Refused, "its header cannot be read (unknown index signature 5)"},
      {"an index header without a key expression", [](auto&, auto& ntx) { ntx[22] = '\0'; },
       nullptr, Outcome::Refused, "its header cannot be read (no key expression)"},
      {"an index with a condition", [](auto&, auto& ntx) { ntx[0] = 7; }, nullptr,
       Outcome::Refused, "an index with a condition; reindex rebuilds plain indexes only"},
      {"a damaged table", [&](auto& dbf, auto&) { dbf.resize(recordAt(100)); }, nullptr,
       Outcome::Refused, "reindex cannot mend a table"},
      {"the index missing", [](auto&, auto& ntx) { ntx.clear(); }, nullptr, Outcome::Failed,
       "T.ntx: cannot be opened: not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string dbf = table0, ntx = index0;
    if (c.prepare) c.prepare(dbf, ntx);
    writeFile(p("T.DBF"), dbf);
    if (ntx.empty()) {
      std::filesystem::remove(p("T.NTX"));
    } else {
      writeFile(p("T.NTX"), ntx);
    }
    if (c.hold) c.hold();
    const ReindexResult r = reindex(env, p("T"), p("T"));
    EXPECT_EQ(r.outcome, c.outcome) << r.message;
    EXPECT_NE(r.message.find(c.says), std::string::npos) << r.message;
    engine.closeAll();
    other.reset();
    EXPECT_EQ(readFile(p("T.DBF")), dbf);
    if (!ntx.empty()) {
      EXPECT_EQ(readFile(p("T.NTX")), ntx);
    }
  }
}

}  // namespace
}  // namespace pos::table::test
