/*
 * Holds the name-rule job's two constant tables, the group-name prefixes and the 182 slice rules,
 * and answers which entries hold for one item. Both tables are indexed at compile time by the
 * first two bytes of each indexable literal or prefix, packed with its list index into one sorted
 * integer array. matchesGroupPrefix and matchingRules test only the short run whose two bytes
 * equal the text's first two, plus the rules the index cannot hold; the ByWalk functions test
 * every entry in list order and must give the same answers. lastMatchingRule walks the same
 * candidates backwards and stops at the first rule that holds.
 */
#include "sarnid/rules.h"

#include <algorithm>
#include <cstdint>

#include "platform/core/value.h"

namespace pos::sarnid {

// Every prefix must have at least two bytes, because the prefix index keys on the first two
// (checked by the static_assert below). Only whether some prefix matches is returned, so the order
// here changes no result.
constexpr std::array<std::string_view, kGroupPrefixCount> kGroupPrefixes = {
    "WASLAP", "TOPI", "RAS", "TEMPAT B", "STROL", "SINGLET",
    "SIKAT", "SETELAN", "SEPATU", "SARUNG", "AKSESORIS", "BAJU",
    "BANDANA", "BANTAL", "BEDONG", "BOUNCER", "CARSEAT", "CD BA",
    "CELANA", "DRESS", "GIFT", "HANDUK", "JUMPER", "KAOS",
    "KELAMBU", "MAINAN", "PARFUM", "PERLENGKAPAN", "TAS", "BABY WALK",
    "GENDONGAN", "SELIMUT", "SISIR", "GURITA", "BAK MAN", "KASUR",
    "SLABER",
};

// Literals are exact: a trailing blank belongs to the literal, "G&G" and
// "M&" hold an ampersand, "IGCO" ends with the letter O and "IGC0" with the
// digit zero. Position 96 tests seven characters against the six of
// "JAMBU ", so the name's seventh character plays no part.
constexpr std::array<Rule, kRuleCount> kRules = {{
    {1, Rule::Name, 1, 6, "BONEKA", "9007"},
    {2, Rule::Name, 1, 9, "FAMILY FB", "9007"},
    {3, Rule::Name, 1, 8, "LACTAMIL", "9017"},
    {4, Rule::Name, 1, 9, "SGM BUNDA", "9017"},
    {5, Rule::Name, 1, 4, "ORAL", "9018"},
    {6, Rule::Name, 1, 8, "PRENAGEN", "9017"},
    {7, Rule::Name, 1, 5, "ANMUM", "9017"},
    {8, Rule::Name, 1, 7, "NUSAMIL", "9017"},
    {9, Rule::Name, 1, 3, "JB ", "9001"},
    {10, Rule::Name, 1, 12, "MINYAK CACAP", "9001"},
    {11, Rule::Name, 1, 7, "CALADIN", "9001"},
    {12, Rule::Name, 1, 5, "MITTU", "9001"},
    {13, Rule::Name, 1, 3, "ZWT", "9001"},
    {14, Rule::Name, 1, 6, "SHAMPO", "9001"},
    {15, Rule::Name, 1, 7, "SHAMPOO", "9001"},
    {16, Rule::Name, 1, 16, "PURE BABY LOTION", "9001"},
    {17, Rule::Name, 1, 3, "PT ", "9001"},
    {18, Rule::Name, 1, 3, "PT.", "9001"},
    {19, Rule::Name, 1, 3, "PP ", "9001"},
    {20, Rule::Name, 1, 3, "PP.", "9001"},
    {21, Rule::Name, 1, 10, "MINYAK TEL", "9001"},
    {22, Rule::Name, 1, 10, "MINYAK KAY", "9001"},
    {23, Rule::Name, 1, 7, "JOHNSON", "9001"},
    {24, Rule::Name, 1, 6, "CUSSON", "9001"},
    {25, Rule::Name, 1, 3, "JB.", "9001"},
    {26, Rule::Name, 1, 8, "JB CREAM", "9001"},
    {27, Rule::Name, 1, 3, "CB ", "9001"},
    {28, Rule::Name, 1, 4, "MITU", "9001"},
    {29, Rule::Name, 1, 3, "PB ", "9006"},
    {30, Rule::Name, 1, 4, "MON2", "9006"},
    {31, Rule::Name, 1, 4, "MAM ", "9006"},
    {32, Rule::Name, 1, 3, "BTL", "9006"},
    {33, Rule::Name, 1, 5, "NINIO", "9006"},
    {34, Rule::Name, 1, 5, "AVENT", "9006"},
    {35, Rule::Name, 1, 5, "NIPLE", "9006"},
    {36, Rule::Name, 1, 7, "BABYWOR", "9006"},
    {37, Rule::Name, 1, 8, "PG.BREAS", "9006"},
    {38, Rule::Name, 1, 5, "BOTOL", "9006"},
    {39, Rule::Name, 1, 3, "DOT", "9006"},
    {40, Rule::Name, 1, 10, "SLIM WAIST", "9006"},
    {41, Rule::Name, 1, 5, "NAOKI", "9006"},
    {42, Rule::Barcode, 9, 13, "00000", "9006"},
    {43, Rule::Name, 1, 3, "PB.", "9006"},
    {44, Rule::Name, 1, 6, "PIGEON", "9006"},
    {45, Rule::Name, 1, 4, "HUKI", "9006"},
    {46, Rule::Name, 1, 7, "MAMAMIA", "9002"},
    {47, Rule::Name, 1, 6, "PEMPER", "9002"},
    {48, Rule::Name, 1, 6, "NUPOPO", "9002"},
    {49, Rule::Name, 1, 4, "OTO ", "9002"},
    {50, Rule::Name, 1, 6, "PAMPER", "9002"},
    {51, Rule::Name, 1, 7, "PAMPERS", "9002"},
    {52, Rule::Name, 1, 6, "POKANA", "9002"},
    {53, Rule::Name, 1, 5, "LOLLA", "9002"},
    {54, Rule::Name, 1, 5, "FITTI", "9002"},
    {55, Rule::Name, 1, 11, "HAPPY NAPPY", "9002"},
    {56, Rule::Name, 1, 4, "FOON", "9002"},
    {57, Rule::Name, 1, 5, "HUGGI", "9002"},
    {58, Rule::Name, 1, 6, "SWEETY", "9002"},
    {59, Rule::Name, 1, 7, "PROMINA", "9003"},
    {60, Rule::Name, 1, 3, "KG ", "9003"},
    {61, Rule::Name, 1, 6, "MILNA ", "9003"},
    {62, Rule::Name, 1, 5, "POPOK", "9002"},
    {63, Rule::Name, 1, 3, "G&G", "9002"},
    {64, Rule::Name, 1, 6, "M POKO", "9002"},
    {65, Rule::Name, 1, 6, "M.POKO", "9002"},
    {66, Rule::Name, 1, 7, "MAMY PO", "9002"},
    {67, Rule::Name, 1, 3, "ES ", "9016"},
    {68, Rule::Name, 1, 5, "HI LO", "9010"},
    {69, Rule::Name, 1, 6, "PROMIS", "9010"},
    {70, Rule::Name, 1, 7, "BENDERA", "9010"},
    {71, Rule::Name, 1, 5, "DUTCH", "9010"},
    {72, Rule::Name, 1, 5, "BONNA", "9010"},
    {73, Rule::Name, 1, 8, "PRODUGEN", "9010"},
    {74, Rule::Name, 1, 5, "DUMEX", "9010"},
    {75, Rule::Name, 1, 6, "DANCOW", "9010"},
    {76, Rule::Name, 1, 8, "DANCOW 4", "9010"},
    {77, Rule::Name, 1, 5, "ANDEC", "9010"},
    {78, Rule::Name, 1, 10, "LACTOGEN 2", "9010"},
    {79, Rule::Name, 1, 10, "LACTOGEN 3", "9010"},
    {80, Rule::Name, 1, 10, "DANCOW DAT", "9010"},
    {81, Rule::Name, 1, 7, "CERELAC", "9010"},
    {82, Rule::Name, 1, 5, "DUGRO", "9010"},
    {83, Rule::Name, 1, 7, "BEBELAC", "9010"},
    {84, Rule::Name, 1, 5, "SGM 2", "9010"},
    {85, Rule::Name, 1, 5, "SGM 3", "9010"},
    {86, Rule::Name, 1, 5, "SGM 4", "9010"},
    {87, Rule::Name, 1, 8, "LISTERIN", "9015"},
    {88, Rule::Name, 1, 6, "DIABET", "9015"},
    {89, Rule::Name, 1, 10, "MINYAK CAP", "9015"},
    {90, Rule::Name, 1, 9, "FRESHCARE", "9015"},
    {91, Rule::Name, 1, 7, "KIT KAT", "9011"},
    {92, Rule::Name, 1, 6, "KITKAT", "9011"},
    {93, Rule::Name, 1, 6, "MENTOS", "9011"},
    {94, Rule::Name, 1, 9, "HAPPYDENT", "9011"},
    {95, Rule::Name, 1, 6, "KA MUL", "9015"},
    {96, Rule::Name, 1, 7, "JAMBU ", "9015"},
    {97, Rule::Name, 1, 7, "OMEPROS", "9015"},
    {98, Rule::Name, 1, 6, "PEPAYA", "9015"},
    {99, Rule::Name, 1, 4, "OXGN", "9015"},
    {100, Rule::Name, 1, 8, "ABSOLUTE", "9015"},
    {101, Rule::Name, 1, 7, "SOYALIA", "9015"},
    {102, Rule::Name, 1, 7, "CURCUMA", "9015"},
    {103, Rule::Name, 1, 6, "HUFAGR", "9015"},
    {104, Rule::Name, 1, 10, "MINYAK TAW", "9015"},
    {105, Rule::Name, 1, 3, "WRP", "9015"},
    {106, Rule::Name, 1, 7, "REDOXON", "9015"},
    {107, Rule::Name, 1, 5, "L MEN", "9015"},
    {108, Rule::Name, 1, 5, "BIO X", "9015"},
    {109, Rule::Name, 1, 6, "ANLENE", "9015"},
    {110, Rule::Name, 1, 7, "CALCIUM", "9015"},
    {111, Rule::Name, 1, 8, "LACTACYD", "9015"},
    {112, Rule::Name, 1, 4, "MADU", "9015"},
    {113, Rule::Name, 1, 3, "MDL", "9015"},
    {114, Rule::Name, 1, 7, "CALSIUM", "9015"},
    {115, Rule::Name, 1, 4, "PB B", "9006"},
    {116, Rule::Name, 1, 3, "FC ", "9006"},
    {117, Rule::Name, 1, 4, "PB.B", "9006"},
    {118, Rule::Name, 1, 7, "WETTIES", "9006"},
    {119, Rule::Name, 1, 5, "TOPI ", "9006"},
    {120, Rule::Name, 1, 6, "PB DOT", "9006"},
    {121, Rule::Name, 1, 6, "PB.DOT", "9006"},
    {122, Rule::Name, 1, 5, "SABUN", "9008"},
    {123, Rule::Name, 1, 6, "GARCIA", "9008"},
    {124, Rule::Name, 1, 4, "TEH ", "9009"},
    {125, Rule::Name, 1, 6, "NESLE ", "9009"},
    {126, Rule::Name, 1, 6, "QUAKER", "9009"},
    {127, Rule::Name, 1, 9, "ROKA ROKA", "9009"},
    {128, Rule::Name, 1, 5, "RISOL", "9009"},
    {129, Rule::Name, 1, 6, "RIBENA", "9009"},
    {130, Rule::Name, 1, 4, "MOGU", "9009"},
    {131, Rule::Name, 1, 6, "NESTLE", "9009"},
    {132, Rule::Name, 1, 7, "NESCAFE", "9009"},
    {133, Rule::Name, 1, 6, "MINUTE", "9009"},
    {134, Rule::Name, 1, 5, "MILO ", "9009"},
    {135, Rule::Name, 1, 4, "HOT ", "9009"},
    {136, Rule::Name, 1, 7, "COCONUT", "9009"},
    {137, Rule::Name, 1, 9, "HERBALIFE", "9009"},
    {138, Rule::Name, 1, 4, "SWIS", "9009"},
    {139, Rule::Name, 1, 4, "YEOS", "9009"},
    {140, Rule::Name, 1, 7, "UPTRAND", "9009"},
    {141, Rule::Name, 1, 5, "TEH B", "9009"},
    {142, Rule::Name, 1, 8, "SILVER Q", "9009"},
    {143, Rule::Name, 1, 5, "MUNCH", "9009"},
    {144, Rule::Name, 1, 5, "KWACI", "9009"},
    {145, Rule::Name, 1, 4, "BORO", "9009"},
    {146, Rule::Name, 1, 7, "ORGANIK", "9009"},
    {147, Rule::Name, 1, 5, "REGAL", "9009"},
    {148, Rule::Name, 1, 4, "RIA ", "9009"},
    {149, Rule::Name, 1, 5, "JULIE", "9009"},
    {150, Rule::Name, 1, 4, "KERK", "9009"},
    {151, Rule::Name, 1, 8, "HUP SENG", "9009"},
    {152, Rule::Name, 1, 7, "FAVORIT", "9009"},
    {153, Rule::Name, 1, 3, "EGO", "9009"},
    {154, Rule::Name, 1, 7, "WE CARE", "9014"},
    {155, Rule::Name, 1, 9, "TROPICANA", "9009"},
    {156, Rule::Name, 1, 9, "KOKO KRUN", "9009"},
    {157, Rule::Name, 1, 6, "UPTREN", "9009"},
    {158, Rule::Name, 1, 10, "SUSU ETAWA", "9009"},
    {159, Rule::Name, 1, 5, "LEXUS", "9009"},
    {160, Rule::Name, 1, 12, "SUSU KAMBING", "9009"},
    {161, Rule::Name, 1, 5, "SIRUP", "9009"},
    {162, Rule::Name, 1, 4, "DODO", "9006"},
    {163, Rule::Name, 1, 12, "NIPLE TOPLES", "9006"},
    {164, Rule::Name, 1, 7, "ORGANIC", "9015"},
    {165, Rule::Name, 1, 4, "IGCO", "9015"},
    {166, Rule::Name, 1, 4, "IGC0", "9015"},
    {167, Rule::Name, 1, 6, "TEPUNG", "9015"},
    {168, Rule::Name, 1, 5, "SNICK", "9011"},
    {169, Rule::Name, 1, 6, "PAGODA", "9011"},
    {170, Rule::Name, 1, 6, "FITBAR", "9011"},
    {171, Rule::Name, 1, 6, "RICOLA", "9011"},
    {172, Rule::Name, 1, 7, "RICHOLA", "9011"},
    {173, Rule::Name, 1, 9, "FISHERMAN", "9011"},
    {174, Rule::Name, 1, 2, "M&", "9011"},
    {175, Rule::Name, 1, 8, "BEBELOVE", "9005"},
    {176, Rule::Name, 1, 4, "S-26", "9005"},
    {177, Rule::Name, 1, 6, "NATURA", "9005"},
    {178, Rule::Name, 1, 6, "NAN HA", "9005"},
    {179, Rule::Name, 1, 9, "NUTRIBABY", "9005"},
    {180, Rule::Name, 1, 5, "NAN 1", "9005"},
    {181, Rule::Name, 1, 8, "SGM SOYA", "9005"},
    {182, Rule::Name, 1, 5, "SGM 1", "9005"},
}};

namespace {

// The match functions return &kRules[i] and merge candidates by list index i, so position order
// equals list order only while this holds. Inserting a rule without renumbering the ones after it
// stops the build.
constexpr bool positionsInOrder() {
  for (std::size_t i = 0; i < kRuleCount; ++i)
    if (kRules[i].position != static_cast<int>(i + 1)) return false;
  return true;
}
static_assert(positionsInOrder(), "kRules[i] must hold position i + 1");

// Two-byte filter. A literal of two or more bytes tested against a slice
// that starts at the field's first character can only hold when the field's
// first two bytes equal the literal's. Such literals are kept in a sorted
// array of (first two bytes, list index) packed in one integer, so that the
// candidates for one text are a short run found by binary search; all other
// tests (the barcode rule, an odd slice, a short literal) are always tried.
constexpr uint32_t key2(std::string_view s) {
  // Needs s.size() >= 2: indexable, prefixesIndexable and candidates each ensure it before
  // calling. Going through unsigned char keeps a byte above 0x7F from sign-extending into the high
  // bits. Example: "PB " gives 0x50 << 8 | 0x42 = 0x5042.
  return (uint32_t{static_cast<unsigned char>(s[0])} << 8) | static_cast<unsigned char>(s[1]);
}

// A name rule whose slice starts at character 1 can only hold when the name's first two bytes
// equal the literal's. The barcode rule (position 42, characters 9 to 13 of M_URT) fails this test
// and goes to `others`. With the table as it stands, every name rule passes, so `others` holds
// that one rule alone.
constexpr bool indexable(const Rule& r) {
  return r.field == Rule::Name && r.first == 1 && r.literal.size() >= 2;
}

constexpr std::size_t countIndexable() {
  std::size_t n = 0;
  for (const Rule& r : kRules) n += indexable(r) ? 1 : 0;
  return n;
}

constexpr std::size_t kIndexed = countIndexable();
constexpr std::size_t kOthers = kRuleCount - kIndexed;

// Each byKey entry puts key2 in the upper 16 bits and the list index in the lower 16. Sorting the
// integers therefore sorts by key first and by list index within a key. The indexes fit in 16 bits
// because kRuleCount is 182.
struct RuleIndex {
  std::array<uint32_t, kIndexed> byKey{};   // key2 << 16 | list index, sorted
  std::array<uint16_t, kOthers> others{};   // list indexes, ascending
};

// `others` is filled as i rises, so it is already ascending without a sort. byKey fills exactly
// kIndexed slots because countIndexable applies the same test.
constexpr RuleIndex buildRuleIndex() {
  RuleIndex ix;
  std::size_t k = 0, o = 0;
  for (std::size_t i = 0; i < kRuleCount; ++i) {
    if (indexable(kRules[i]))
      ix.byKey[k++] = key2(kRules[i].literal) << 16 | static_cast<uint32_t>(i);
    else
      ix.others[o++] = static_cast<uint16_t>(i);
  }
  // Entries with equal keys end up in list order. Example: rules 29 "PB ", 43 "PB.", 115 "PB B",
  // 117 "PB.B", 120 "PB DOT" and 121 "PB.DOT" share key 0x5042 and sit in one run as 0x5042001C,
  // 0x5042002A, 0x50420072, 0x50420074, 0x50420077, 0x50420078.
  std::sort(ix.byKey.begin(), ix.byKey.end());
  return ix;
}

constexpr RuleIndex kRuleIndex = buildRuleIndex();

constexpr bool prefixesIndexable() {
  for (auto p : kGroupPrefixes)
    if (p.size() < 2) return false;
  return true;
}
static_assert(prefixesIndexable(), "group-name prefixes of fewer than two bytes need another index");

// Uses the same packing as byKey, with the index into kGroupPrefixes in the low 16 bits.
constexpr std::array<uint32_t, kGroupPrefixCount> buildPrefixIndex() {
  std::array<uint32_t, kGroupPrefixCount> ix{};
  for (std::size_t i = 0; i < kGroupPrefixCount; ++i)
    ix[i] = key2(kGroupPrefixes[i]) << 16 | static_cast<uint32_t>(i);
  std::sort(ix.begin(), ix.end());
  return ix;
}

constexpr std::array<uint32_t, kGroupPrefixCount> kPrefixIndex = buildPrefixIndex();

// The run of `sorted` whose entries carry the first two bytes of `text`.
template <std::size_t N>
std::pair<const uint32_t*, const uint32_t*> candidates(const std::array<uint32_t, N>& sorted,
                                                      std::string_view text) {
  // A text of fewer than two bytes gets an empty run. No indexed literal or prefix is shorter than
  // two bytes, so none of them could begin such a text anyway.
  if (text.size() < 2) return {sorted.data(), sorted.data()};
  const uint32_t k = key2(text);
  // An entry's index bits are never below zero, so k << 16 is no greater than any entry carrying
  // key k. lower_bound therefore lands on the first entry of the run, or on the first entry past
  // where the run would be when none has key k.
  const uint32_t* b = std::lower_bound(sorted.data(), sorted.data() + N, k << 16);
  const uint32_t* e = b;
  while (e != sorted.data() + N && (*e >> 16) == k) ++e;
  return {b, e};
}

}  // namespace

// Example: "TOPI X" has key 'T','O'. Only "TOPI" carries that key ("TAS" and "TEMPAT B" differ in
// the second byte), so one beginsWith call decides the result.
bool matchesGroupPrefix(std::string_view g_nama) {
  auto [b, e] = candidates(kPrefixIndex, g_nama);
  for (; b != e; ++b)
    if (beginsWith(g_nama, kGroupPrefixes[*b & 0xFFFFu])) return true;
  return false;
}

bool matchesGroupPrefixByWalk(std::string_view g_nama) {
  for (auto p : kGroupPrefixes)
    if (beginsWith(g_nama, p)) return true;
  return false;
}

// The first and last positions are clamped rather than rejected. A `first` below 1 counts as 1;
// last < first or a start past the field's end gives an empty slice. A count that runs past the
// end is shortened by substr. Example: a 12-character barcode with first 9 and last 13 yields from
// 8 and count 5, so the slice is 4 characters; the 5-byte literal "00000" then cannot hold.
std::string_view ruleSlice(std::string_view field, int first, int last) {
  if (first < 1) first = 1;
  if (last < first) return {};
  const auto from = static_cast<std::size_t>(first - 1);
  if (from >= field.size()) return {};
  return field.substr(from, static_cast<std::size_t>(last - first + 1));
}

// The Barcode field reads m_urt and the Name field reads m_nama. The other text is ignored.
bool ruleHolds(const Rule& rule, std::string_view m_nama, std::string_view m_urt) {
  const std::string_view field = rule.field == Rule::Name ? m_nama : m_urt;
  return beginsWith(ruleSlice(field, rule.first, rule.last), rule.literal);
}

// `out` is cleared first, so one vector can be reused from item to item.
void matchingRules(std::string_view m_nama, std::string_view m_urt,
                   std::vector<const Rule*>& out) {
  out.clear();
  auto [b, e] = candidates(kRuleIndex.byKey, m_nama);
  // The candidates of the two-byte run come sorted by list index, as do the
  // others: merge the two runs in position order.
  auto o = kRuleIndex.others.begin();
  const auto oe = kRuleIndex.others.end();
  auto test = [&](std::size_t i) {
    if (ruleHolds(kRules[i], m_nama, m_urt)) out.push_back(&kRules[i]);
  };
  // Two-way merge of the key run and `others`, both ascending by list index. Each list index lives
  // in exactly one of the two arrays, so the indexes never tie. Example: "PB DOT X" with a plain
  // barcode tests indexes 28, 41 (barcode), 42, 114, 116, 119 and 120, and collects positions 29
  // and 120.
  while (b != e || o != oe) {
    if (o == oe || (b != e && (*b & 0xFFFFu) < *o)) {
      test(*b++ & 0xFFFFu);
    } else {
      test(*o++);
    }
  }
}

// Tests all 182 rules in list order, so its output is in position order by construction. It is
// what matchingRules must equal.
void matchingRulesByWalk(std::string_view m_nama, std::string_view m_urt,
                         std::vector<const Rule*>& out) {
  out.clear();
  for (const Rule& r : kRules)
    if (ruleHolds(r, m_nama, m_urt)) out.push_back(&r);
}

// Returns the same pointer as the back of matchingRules' output, without testing the rules before
// the winner. In the "PB DOT X" example it tests index 120, then 119 ("PB DOT"), which holds, so
// it returns at once.
const Rule* lastMatchingRule(std::string_view m_nama, std::string_view m_urt) {
  // Walk the candidates from the highest position down; the first that holds
  // is the last in walk order.
  auto [b, e] = candidates(kRuleIndex.byKey, m_nama);
  auto o = kRuleIndex.others.end();
  const auto ob = kRuleIndex.others.begin();
  while (b != e || o != ob) {
    std::size_t i;
    // Compares the last remaining entry of each run and takes the higher index. The short-circuit
    // reads *(e - 1) only when b != e and *(o - 1) only when o != ob.
    if (o == ob || (b != e && (*(e - 1) & 0xFFFFu) > *(o - 1))) {
      i = *--e & 0xFFFFu;
    } else {
      i = *--o;
    }
    // The first rule that holds going downward has the highest position, so its code is the one
    // that stays.
    if (ruleHolds(kRules[i], m_nama, m_urt)) return &kRules[i];
  }
  return nullptr;
}

}  // namespace pos::sarnid
