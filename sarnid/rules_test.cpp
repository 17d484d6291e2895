/*
 * Tests for the rule table kRules, the group prefixes kGroupPrefixes, and the rule and prefix
 * matchers. Each rule has a 1-based position, a field (Name or Barcode), a character slice
 * first..last, a literal and a code. The data tests pin every code, slice and notable literal. The
 * edge-case tables check that matching is byte-exact and case-sensitive, and that the last
 * matching rule's code wins. The random test checks that the indexed matchers (matchingRules,
 * matchesGroupPrefix) and their plain walks agree on 100000 generated items.
 */
#include "sarnid/rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>

namespace pos::sarnid {
namespace {

// Keeps the matchers' order, so a result compares directly with an expected list of positions in
// ascending order.
std::vector<int> positions(const std::vector<const Rule*>& rules) {
  std::vector<int> p;
  for (const Rule* r : rules) p.push_back(r->position);
  return p;
}

// The ranges are inclusive and together cover positions 1..182 once each, so every rule has
// exactly one expected code.
TEST(RuleData, CodesSitAtTheirPositions) {
  // Each code with the position ranges of the rules that write it.
  const std::map<std::string_view, std::vector<std::pair<int, int>>> byCode = {
      {"9001", {{9, 28}}},
      {"9002", {{46, 58}, {62, 66}}},
      {"9003", {{59, 61}}},
      {"9005", {{175, 182}}},
      {"9006", {{29, 45}, {115, 121}, {162, 163}}},
      {"9007", {{1, 2}}},
      {"9008", {{122, 123}}},
      {"9009", {{124, 153}, {155, 161}}},
      {"9010", {{68, 86}}},
      {"9011", {{91, 94}, {168, 174}}},
      {"9014", {{154, 154}}},
      {"9015", {{87, 90}, {95, 114}, {164, 167}}},
      {"9016", {{67, 67}}},
      {"9017", {{3, 4}, {6, 8}}},
      {"9018", {{5, 5}}},
  };
  // One slot more than there are rules, so a 1-based position indexes want directly; slot 0 is
  // never read.
  std::vector<std::string_view> want(kRuleCount + 1);
  for (const auto& [code, ranges] : byCode)
    for (auto [a, b] : ranges)
      for (int p = a; p <= b; ++p) want[p] = code;
  // Stops before the loop if rules were added or dropped, since want was sized from kRuleCount.
  ASSERT_EQ(kRules.size(), 182u);
  for (const Rule& r : kRules) EXPECT_EQ(r.code, want[r.position]) << "position " << r.position;
}

// Every rule but 42 compares the name from character 1 over its literal's width; rule 42 compares
// barcode characters 9..13 with "00000".
TEST(RuleData, FieldsSlicesAndLiterals) {
  int trailingBlank = 0;
  for (std::size_t i = 0; i < kRules.size(); ++i) {
    const Rule& r = kRules[i];
    // Positions are dense and follow table order, which is what lets kRules[pos - 1] below stand
    // for rule pos.
    EXPECT_EQ(r.position, static_cast<int>(i + 1));
    // A trailing blank is part of the compared text: "TOPI " (rule 119) matches "TOPI BAYI" but
    // neither "TOPI" nor "TOPIX".
    if (!r.literal.empty() && r.literal.back() == ' ') ++trailingBlank;
    if (r.position == 42) {
      EXPECT_EQ(r.field, Rule::Barcode);
      EXPECT_EQ(r.first, 9);
      EXPECT_EQ(r.last, 13);
      EXPECT_EQ(r.literal, "00000");
      continue;
    }
    EXPECT_EQ(r.field, Rule::Name) << r.position;
    EXPECT_EQ(r.first, 1) << r.position;
    // Rule 96's literal "JAMBU " is six characters but its slice runs to 7. So "JAMBU X" and
    // "JAMBU  " match while "JAMBUX" and "JAMBU" do not.
    const int width = r.position == 96 ? 7 : static_cast<int>(r.literal.size());
    EXPECT_EQ(r.last, width) << r.position;
  }
  EXPECT_EQ(trailingBlank, 18);
  const std::pair<int, std::string_view> spots[] = {
      {1, "BONEKA"},   {10, "MINYAK CACAP"}, {16, "PURE BABY LOTION"}, {30, "MON2"},
      {37, "PG.BREAS"}, {63, "G&G"},          {89, "MINYAK CAP"},       {96, "JAMBU "},
      {119, "TOPI "},   {125, "NESLE "},      {165, "IGCO"},            {166, "IGC0"},
      {174, "M&"},      {176, "S-26"},        {182, "SGM 1"},
  };
  // Spot checks include look-alikes that must stay distinct, such as 165 "IGCO" and 166 "IGC0".
  for (auto [pos, lit] : spots) EXPECT_EQ(kRules[pos - 1].literal, lit);
}

// A pair is recorded when one Name literal is a prefix of another's. The two must share a code, so
// an item hitting both, like "PB BOTOL" at rules 29 and 115, gets 9006 whichever is last.
TEST(RuleData, OnlyTheKnownLiteralsOverlapAndTheyShareACode) {
  std::set<std::pair<std::string_view, std::string_view>> overlaps;
  for (const Rule& a : kRules)
    for (const Rule& b : kRules)
      if (&a != &b && a.field == Rule::Name && b.field == Rule::Name &&
          b.literal.substr(0, a.literal.size()) == a.literal) {
        overlaps.insert({a.literal, b.literal});
        EXPECT_EQ(a.code, b.code) << a.literal << " / " << b.literal;
      }
  const std::set<std::pair<std::string_view, std::string_view>> known = {
      {"SHAMPO", "SHAMPOO"}, {"PB ", "PB B"},        {"PB ", "PB DOT"},
      {"PB.", "PB.B"},       {"PB.", "PB.DOT"},      {"PAMPER", "PAMPERS"},
      {"DANCOW", "DANCOW 4"}, {"DANCOW", "DANCOW DAT"}, {"NIPLE", "NIPLE TOPLES"},
      {"JB ", "JB CREAM"},   {"TEH ", "TEH B"},
  };
  // Any new prefix pair fails here until it is added to known, which forces its codes to be
  // checked.
  EXPECT_EQ(overlaps, known);
}

// The prefix list's size and a few fixed entries; a reordered or dropped prefix fails here.
TEST(RuleData, GroupPrefixes) {
  ASSERT_EQ(kGroupPrefixes.size(), 37u);
  EXPECT_EQ(kGroupPrefixes.front(), "WASLAP");
  EXPECT_EQ(kGroupPrefixes[3], "TEMPAT B");
  EXPECT_EQ(kGroupPrefixes[17], "CD BA");
  EXPECT_EQ(kGroupPrefixes[27], "PERLENGKAPAN");
  EXPECT_EQ(kGroupPrefixes[34], "BAK MAN");
  EXPECT_EQ(kGroupPrefixes.back(), "SLABER");
}

// Prefix matching is a plain case-sensitive byte prefix. "TEMPAT B" needs its B, a leading blank
// fails, and empty or all-blank names match nothing.
TEST(GroupPrefix, EdgeCases) {
  const std::pair<std::string_view, bool> cases[] = {
      {"TOPI", true},          {"TOPI BAYI", true},     {"TOPIX", true},
      {"topi", false},         {"TOP", false},          {" TOPI", false},
      {"BAJU ANAK", true},     {"baju anak", false},    {"Baju", false},
      {"TEMPAT BEDAK", true},  {"TEMPAT SUSU", false},  {"TEMPAT ", false},
      {"PERLENGKAPAN", true},  {"PERLENGKAPA", false},  {"CD BAYI", true},
      {"CD ", false},          {"RAS", true},           {"RA", false},
      {"BABY WALKER", true},   {"BABYWALKER", false},   {"BAK MANDI", true},
      {"SLABER", true},        {"WASLAP", true},        {"", false},
      {"                              ", false},        {"SUSU", false},
  };
  for (auto [name, want] : cases) {
    EXPECT_EQ(matchesGroupPrefix(name), want) << '"' << name << '"';
    EXPECT_EQ(matchesGroupPrefixByWalk(name), want) << '"' << name << '"';
  }
}

// Characters first..last, 1-based and clipped at the field's end: "1234567890" with 9..13 gives
// "90", a field shorter than first gives "", and a longer field's tail is ignored.
TEST(RuleSlice, ShortFields) {
  EXPECT_EQ(ruleSlice("1234567890123", 9, 13), "90123");
  EXPECT_EQ(ruleSlice("123456789012345", 9, 13), "90123");
  EXPECT_EQ(ruleSlice("1234567890", 9, 13), "90");
  EXPECT_EQ(ruleSlice("12345678", 9, 13), "");
  EXPECT_EQ(ruleSlice("", 1, 7), "");
  EXPECT_EQ(ruleSlice("JAMBU", 1, 7), "JAMBU");
}

// One item's name and barcode, the rule positions expected in ascending order, and the code of the
// last of them.
struct ItemCase {
  std::string_view nama;
  std::string_view urt;
  std::vector<int> positions;
  std::string_view finalCode;  // empty: no rule holds
};

TEST(Rules, EdgeCases) {
  // Because its slice is not "00000", rule 42 never fires for plain.
  const std::string_view plain = "8991234567891";  // characters 9..13 "67891"
  const ItemCase cases[] = {
      {"SHAMPOO BAYI 200ML", plain, {14, 15}, "9001"},
      {"SHAMPO", plain, {14}, "9001"},
      {"JAMBU BIJI", plain, {96}, "9015"},
      {"JAMBU ", plain, {96}, "9015"},
      {"JAMBU  ", plain, {96}, "9015"},
      {"JAMBU X", plain, {96}, "9015"},
      {"JAMBUX", plain, {}, ""},
      {"JAMBU", plain, {}, ""},
      {"KERK", plain, {150}, "9009"},
      {"JULIE PEANUT", plain, {149}, "9009"},
      {"G&G POPOK L", plain, {63}, "9002"},
      {"GG POPOK", plain, {}, ""},
      {"M&M'S", plain, {174}, "9011"},
      {"M&", plain, {174}, "9011"},
      {"M & M", plain, {}, ""},
      {"MINYAK CACAP 60ML", plain, {10}, "9001"},
      {"MINYAK CAP LANG", plain, {89}, "9015"},
      {"MINYAK CA", plain, {}, ""},
      {"IGCO", plain, {165}, "9015"},
      {"IGC0 KAPSUL", plain, {166}, "9015"},
      {"IGCD", plain, {}, ""},
      {"shampoo bayi", plain, {}, ""},
      {" SHAMPOO", plain, {}, ""},
      {"TOPI BAYI", plain, {119}, "9006"},
      {"TOPI", plain, {}, ""},
      {"TOPIX", plain, {}, ""},
      {"MON2 BOTOL", plain, {30}, "9006"},
      {"MONZ", plain, {}, ""},
      {"S-26 GOLD", plain, {176}, "9005"},
      {"S26", plain, {}, ""},
      {"PG.BREAS PUMP", plain, {37}, "9006"},
      {"PG BREAS", plain, {}, ""},
      {"PB DOT", plain, {29, 120}, "9006"},
      {"PB.DOT", plain, {43, 121}, "9006"},
      {"PB BOTOL", plain, {29, 115}, "9006"},
      {"PB.BOTOL", plain, {43, 117}, "9006"},
      {"PAMPERS", plain, {50, 51}, "9002"},
      {"DANCOW 4 PLUS", plain, {75, 76}, "9010"},
      {"DANCOW DATITA", plain, {75, 80}, "9010"},
      {"NIPLE TOPLES", plain, {35, 163}, "9006"},
      {"JB CREAM", plain, {9, 26}, "9001"},
      {"TEH BOTOL", plain, {124, 141}, "9009"},
      {"WE CARE", plain, {154}, "9014"},
      {"ES KRIM", plain, {67}, "9016"},
      {"NESLE ", plain, {125}, "9009"},
      {"NESLE", plain, {}, ""},
      {"KG", plain, {}, ""},
      {"", plain, {}, ""},
      {"BONEKA BERUANG", plain, {1}, "9007"},
      // The barcode rule: characters 9..13 of M_URT.
      {"BONEKA BERUANG", "1234567800000", {1, 42}, "9006"},
      {"MAMAMIA POPOK", "1234567800000", {42, 46}, "9002"},
      {"SUSU", "1234567800000", {42}, "9006"},
      {"SUSU", "        00000", {42}, "9006"},
      {"SUSU", "12345678000009999", {42}, "9006"},
      {"SUSU", "123456780000", {}, ""},
      {"SUSU", "12345678 0000", {}, ""},
      {"SUSU", "1234567800001", {}, ""},
      {"SUSU", "", {}, ""},
      {"SUSU", "             ", {}, ""},
      {"", "0000000000000", {42}, "9006"},
  };
  // Both vectors are reused across cases, so the exact comparisons below require each call to
  // replace their contents.
  std::vector<const Rule*> fast, walk;
  for (const ItemCase& c : cases) {
    matchingRules(c.nama, c.urt, fast);
    matchingRulesByWalk(c.nama, c.urt, walk);
    EXPECT_EQ(positions(fast), c.positions) << '"' << c.nama << "\" / \"" << c.urt << '"';
    EXPECT_EQ(positions(walk), c.positions) << '"' << c.nama << "\" / \"" << c.urt << '"';
    // A later position overrides an earlier one: "BONEKA BERUANG" with a zero slice matches 1
    // (9007) and 42 (9006), and 9006 is final.
    const Rule* last = lastMatchingRule(c.nama, c.urt);
    // No match yields a null pointer, shown here as the empty code.
    EXPECT_EQ(last ? last->code : std::string_view{}, c.finalCode) << '"' << c.nama << '"';
  }
}

// Each literal is placed at the start of its field: names get "XYZ" after it, and barcodes get
// eight filler characters so it sits at 9..13. Rule 96's name becomes "JAMBU XYZ", long enough for
// its 7-character slice.
TEST(Rules, EveryLiteralHoldsForItsOwnRule) {
  std::vector<const Rule*> out;
  for (const Rule& r : kRules) {
    std::string nama = r.field == Rule::Name ? std::string(r.literal) + "XYZ" : "TEST";
    std::string urt = r.field == Rule::Barcode ? "12345678" + std::string(r.literal) : "1";
    matchingRules(nama, urt, out);
    // Only membership is checked; another rule may still come after this one.
    EXPECT_TRUE(std::find(out.begin(), out.end(), &r) != out.end()) << r.position;
  }
}

// Names built from the literals' pieces, cut and padded to narrow widths,
// with barcodes of random widths: the indexed matcher must agree with the
// walk on every one.
TEST(Rules, RandomItemsAgreeWithTheWalk) {
  // A fixed seed makes any failing item reproducible.
  std::mt19937 rng(4102);
  std::vector<std::string> pieces;
  for (const Rule& r : kRules) {
    std::string lit(r.literal);
    pieces.push_back(lit);
    // A literal cut by one gives near misses just short of a match.
    pieces.push_back(lit.substr(0, lit.size() - 1));
    std::string lower = lit;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // Lower-cased copies exercise case-sensitivity.
    pieces.push_back(lower);
  }
  for (auto p : kGroupPrefixes) pieces.emplace_back(p);
  for (const char* w : {" ", "  ", "X", ".", "&", "0", "BAYI", "SUSU", "ML", "\xb0"})
    pieces.emplace_back(w);
  std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1), count(1, 3),
      nameWidth(0, 18), urtWidth(0, 16);
  std::uniform_int_distribution<int> digit(0, 9), coin(0, 3);

  std::vector<const Rule*> fast, walk;
  std::set<int> seen;
  for (int i = 0; i < 100000; ++i) {
    std::string nama;
    for (std::size_t n = count(rng); n > 0; --n) nama += pieces[piece(rng)];
    // Cutting to 0..18 or padding with blanks imitates the fixed-width field, so slices can run
    // past the end or hit blanks.
    nama.resize(nameWidth(rng), ' ');  // the field's width: cut or blank-padded
    std::string urt;
    for (int d = 0; d < 13; ++d) urt += static_cast<char>('0' + digit(rng));
    // Without this, a random slice of "00000" would be rare and rule 42 barely reached.
    if (coin(rng) == 0) urt.replace(8, 5, "00000");
    // Blanks before character 9 must not stop the barcode rule.
    if (coin(rng) == 0) urt.replace(0, 8, "        ");
    // Widths of 0..16 cut the barcode below the slice or pad it with blanks past 13.
    urt.resize(urtWidth(rng), ' ');

    matchingRules(nama, urt, fast);
    matchingRulesByWalk(nama, urt, walk);
    // ASSERT stops on the first disagreement, printing the item that caused it.
    ASSERT_EQ(fast, walk) << '"' << nama << "\" / \"" << urt << '"';
    const Rule* last = lastMatchingRule(nama, urt);
    // The last matching rule must be the walk's final entry, or null when the walk is empty.
    ASSERT_EQ(last, walk.empty() ? nullptr : walk.back()) << '"' << nama << '"';
    for (const Rule* r : walk) seen.insert(r->position);
    ASSERT_EQ(matchesGroupPrefix(nama), matchesGroupPrefixByWalk(nama)) << '"' << nama << '"';
  }
  // Guards the generator itself: more than 170 of the 182 rules must have matched at least once.
  EXPECT_GT(seen.size(), 170u);  // the generator reaches nearly every rule
}

}  // namespace
}  // namespace pos::sarnid
