/*
 * Tests for the group-code list and matcher. They pin the list's size, order and odd entries, and
 * check a table of edge cases for both matchers and the category. Every one-byte change of every
 * code is compared against the walk, and so are 200000 random fields.
 */
#include "sarnid2/group_codes.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace pos::sarnid2 {
namespace {

using namespace std::literals;

TEST(GroupCodes, ListIsTheJobsList) {
  ASSERT_EQ(kGroupCodes.size(), 80u);
  EXPECT_EQ(kGroupCodes.front(), "A002");
  EXPECT_EQ(kGroupCodes[51], "M016");  // between N002 and N005
  EXPECT_EQ(kGroupCodes[60], "010");
  EXPECT_EQ(kGroupCodes[61], "P 01");
  EXPECT_EQ(kGroupCodes.back(), "W001");
  int threeChar = 0;
  for (auto c : kGroupCodes) {
    if (c.size() == 3) ++threeChar;
    else EXPECT_EQ(c.size(), 4u) << c;
  }
  // Exactly one code has three characters and every other has four, matching the index's length
  // runs.
  EXPECT_EQ(threeChar, 1);
  // No code begins with another, so at most one can match.
  for (auto a : kGroupCodes)
    for (auto b : kGroupCodes)
      if (a.data() != b.data()) {
        // Comparing data pointers skips a code against itself.
        EXPECT_FALSE(b.substr(0, a.size()) == a) << a << " / " << b;
      }
}

TEST(GroupCodes, EdgeCases) {
  struct Case {
    std::string_view group;
    bool listed;
  };
  // A field matches when it begins with a code, whatever follows: "0100" matches through "010" and
  // "A002\0" through "A002". "01 0" and "P01 " move a blank and fail.
  const Case cases[] = {
      {"A002", true},   {"A002    ", true}, {"A002XYZ", true}, {"a002", false},
      {"A00", false},   {"A0", false},      {" A002", false},  {"A 002", false},
      {"010x", true},   {"010", true},      {"010 ", true},    {"0100", true},
      {"01 0", false},  {"01", false},      {"P 01", true},    {"P 01X", true},
      {"P01 ", false},  {"P001", true},     {"P002", false},   {"    ", false},
      {"", false},      {"W001", true},     {"S010", true},    {"M016", true},
      {"M013", false},  {"N006", false},    {"A002\0"sv, true},  {"Z999", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(matchesGroupCode(c.group), c.listed) << '"' << c.group << '"';
    EXPECT_EQ(matchesGroupCodeByWalk(c.group), c.listed) << '"' << c.group << '"';
    EXPECT_EQ(groupCategory(c.group), c.listed ? "9019" : "9020");
  }
}

TEST(GroupCodes, EveryCodeAndEveryOneByteChangeAgreeWithTheWalk) {
  // Lowercase a and a blank test case-sensitivity and blanks.
  const std::string bytes = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZa ";
  for (auto code : kGroupCodes) {
    EXPECT_TRUE(matchesGroupCode(code)) << code;
    for (std::size_t pos = 0; pos < code.size(); ++pos)
      for (char b : bytes) {
        std::string s(code);
        s[pos] = b;
        // Each changed code is also tried cut by one byte, with a blank appended, and with a
        // letter appended.
        for (std::string t : {s, s.substr(0, code.size() - 1), s + " ", s + "Q"})
          ASSERT_EQ(matchesGroupCode(t), matchesGroupCodeByWalk(t)) << '"' << t << '"';
      }
  }
}

TEST(GroupCodes, RandomFieldsAgreeWithTheWalk) {
  // A fixed seed makes any failure reproducible.
  std::mt19937 rng(20240611);
  const std::string bytes = "0123ABMPS 9a\xff";
  std::uniform_int_distribution<std::size_t> len(0, 6), pick(0, bytes.size() - 1),
      code(0, kGroupCodeCount - 1);
  int listed = 0;
  for (int i = 0; i < 200000; ++i) {
    std::string s;
    // Every third field starts from a real code, so listed answers are common.
    if (i % 3 == 0) s = kGroupCodes[code(rng)];
    const std::size_t n = len(rng);
    while (s.size() < n) s += bytes[pick(rng)];
    // Dropping a last byte turns some listed fields into near misses.
    if (i % 5 == 0 && !s.empty()) s.resize(s.size() - 1);
    const bool want = matchesGroupCodeByWalk(s);
    listed += want;
    ASSERT_EQ(matchesGroupCode(s), want) << '"' << s << '"';
  }
  // Guards the generator: without enough listed fields the test would check almost only false
  // answers.
  EXPECT_GT(listed, 1000);  // the generator reaches both answers
}

}  // namespace
}  // namespace pos::sarnid2
