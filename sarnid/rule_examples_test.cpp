// One example item for every rule and every group-name prefix of the
// name-rule job, with the code the job must give it written out here, never
// read from the job's tables: a changed literal, code, slice or order of the
// rule data, or a changed prefix, fails these tests. Each example goes
// through the matching the job uses (and the plain walk that the end-to-end
// checker uses), and all of them together through a whole headless run of
// the job on a small shop.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "jobs/job_test_util.h"
#include "sarnid/name_job.h"
#include "sarnid/rules.h"

namespace pos::sarnid {
namespace {

using jobs::testing::Item;
using jobs::testing::Shop;

// Barcodes: characters 9 to 13 of the first are "67891", of the second
// "00000" (the barcode rule, position 42).
constexpr std::string_view kPlainBarcode = "8991234567891";
constexpr std::string_view kZerosBarcode = "8991234500000";
constexpr int kBarcodeRule = 42;

// A name rule's example: an item name that begins with the rule's literal
// (its first `literal` characters, a trailing blank included) and goes on
// so that no later rule holds; `code` is the code the item must end with.
struct RuleExample {
  int position;
  std::string_view name;
  int literal;
  std::string_view code;
};

// Every name rule, in position order (42 is the barcode rule, below).
constexpr RuleExample kRuleExamples[] = {
    {1, "BONEKA X", 6, "9007"},        {2, "FAMILY FB X", 9, "9007"},     {3, "LACTAMIL X", 8, "9017"},
    {4, "SGM BUNDA X", 9, "9017"},     {5, "ORAL X", 4, "9018"},          {6, "PRENAGEN X", 8, "9017"},
    {7, "ANMUM X", 5, "9017"},         {8, "NUSAMIL X", 7, "9017"},       {9, "JB X", 3, "9001"},
    {10, "MINYAK CACAP X", 12, "9001"}, {11, "CALADIN X", 7, "9001"},     {12, "MITTU X", 5, "9001"},
    {13, "ZWT X", 3, "9001"},          {14, "SHAMPO X", 6, "9001"},       {15, "SHAMPOO X", 7, "9001"},
    {16, "PURE BABY LOTION X", 16, "9001"}, {17, "PT X", 3, "9001"},      {18, "PT. X", 3, "9001"},
    {19, "PP X", 3, "9001"},           {20, "PP. X", 3, "9001"},          {21, "MINYAK TEL X", 10, "9001"},
    {22, "MINYAK KAY X", 10, "9001"},  {23, "JOHNSON X", 7, "9001"},      {24, "CUSSON X", 6, "9001"},
    {25, "JB. X", 3, "9001"},          {26, "JB CREAM X", 8, "9001"},     {27, "CB X", 3, "9001"},
    {28, "MITU X", 4, "9001"},         {29, "PB X", 3, "9006"},           {30, "MON2 X", 4, "9006"},
    {31, "MAM X", 4, "9006"},          {32, "BTL X", 3, "9006"},          {33, "NINIO X", 5, "9006"},
    {34, "AVENT X", 5, "9006"},        {35, "NIPLE X", 5, "9006"},        {36, "BABYWOR X", 7, "9006"},
    {37, "PG.BREAS X", 8, "9006"},     {38, "BOTOL X", 5, "9006"},        {39, "DOT X", 3, "9006"},
    {40, "SLIM WAIST X", 10, "9006"},  {41, "NAOKI X", 5, "9006"},        {43, "PB. X", 3, "9006"},
    {44, "PIGEON X", 6, "9006"},       {45, "HUKI X", 4, "9006"},         {46, "MAMAMIA X", 7, "9002"},
    {47, "PEMPER X", 6, "9002"},       {48, "NUPOPO X", 6, "9002"},       {49, "OTO X", 4, "9002"},
    {50, "PAMPER X", 6, "9002"},       {51, "PAMPERS X", 7, "9002"},      {52, "POKANA X", 6, "9002"},
    {53, "LOLLA X", 5, "9002"},        {54, "FITTI X", 5, "9002"},        {55, "HAPPY NAPPY X", 11, "9002"},
    {56, "FOON X", 4, "9002"},         {57, "HUGGI X", 5, "9002"},        {58, "SWEETY X", 6, "9002"},
    {59, "PROMINA X", 7, "9003"},      {60, "KG X", 3, "9003"},           {61, "MILNA X", 6, "9003"},
    {62, "POPOK X", 5, "9002"},        {63, "G&G X", 3, "9002"},          {64, "M POKO X", 6, "9002"},
    {65, "M.POKO X", 6, "9002"},       {66, "MAMY PO X", 7, "9002"},      {67, "ES X", 3, "9016"},
    {68, "HI LO X", 5, "9010"},        {69, "PROMIS X", 6, "9010"},       {70, "BENDERA X", 7, "9010"},
    {71, "DUTCH X", 5, "9010"},        {72, "BONNA X", 5, "9010"},        {73, "PRODUGEN X", 8, "9010"},
    {74, "DUMEX X", 5, "9010"},        {75, "DANCOW X", 6, "9010"},       {76, "DANCOW 4 X", 8, "9010"},
    {77, "ANDEC X", 5, "9010"},        {78, "LACTOGEN 2 X", 10, "9010"},  {79, "LACTOGEN 3 X", 10, "9010"},
    {80, "DANCOW DAT X", 10, "9010"},  {81, "CERELAC X", 7, "9010"},      {82, "DUGRO X", 5, "9010"},
    {83, "BEBELAC X", 7, "9010"},      {84, "SGM 2 X", 5, "9010"},        {85, "SGM 3 X", 5, "9010"},
    {86, "SGM 4 X", 5, "9010"},        {87, "LISTERIN X", 8, "9015"},     {88, "DIABET X", 6, "9015"},
    {89, "MINYAK CAP X", 10, "9015"},  {90, "FRESHCARE X", 9, "9015"},    {91, "KIT KAT X", 7, "9011"},
    {92, "KITKAT X", 6, "9011"},       {93, "MENTOS X", 6, "9011"},       {94, "HAPPYDENT X", 9, "9011"},
    {95, "KA MUL X", 6, "9015"},       {96, "JAMBU X", 6, "9015"},        {97, "OMEPROS X", 7, "9015"},
    {98, "PEPAYA X", 6, "9015"},       {99, "OXGN X", 4, "9015"},         {100, "ABSOLUTE X", 8, "9015"},
    {101, "SOYALIA X", 7, "9015"},     {102, "CURCUMA X", 7, "9015"},     {103, "HUFAGR X", 6, "9015"},
    {104, "MINYAK TAW X", 10, "9015"}, {105, "WRP X", 3, "9015"},         {106, "REDOXON X", 7, "9015"},
    {107, "L MEN X", 5, "9015"},       {108, "BIO X X", 5, "9015"},       {109, "ANLENE X", 6, "9015"},
    {110, "CALCIUM X", 7, "9015"},     {111, "LACTACYD X", 8, "9015"},    {112, "MADU X", 4, "9015"},
    {113, "MDL X", 3, "9015"},         {114, "CALSIUM X", 7, "9015"},     {115, "PB B X", 4, "9006"},
    {116, "FC X", 3, "9006"},          {117, "PB.B X", 4, "9006"},        {118, "WETTIES X", 7, "9006"},
    {119, "TOPI X", 5, "9006"},        {120, "PB DOT X", 6, "9006"},      {121, "PB.DOT X", 6, "9006"},
    {122, "SABUN X", 5, "9008"},       {123, "GARCIA X", 6, "9008"},      {124, "TEH X", 4, "9009"},
    {125, "NESLE X", 6, "9009"},       {126, "QUAKER X", 6, "9009"},      {127, "ROKA ROKA X", 9, "9009"},
    {128, "RISOL X", 5, "9009"},       {129, "RIBENA X", 6, "9009"},      {130, "MOGU X", 4, "9009"},
    {131, "NESTLE X", 6, "9009"},      {132, "NESCAFE X", 7, "9009"},     {133, "MINUTE X", 6, "9009"},
    {134, "MILO X", 5, "9009"},        {135, "HOT X", 4, "9009"},         {136, "COCONUT X", 7, "9009"},
    {137, "HERBALIFE X", 9, "9009"},   {138, "SWIS X", 4, "9009"},        {139, "YEOS X", 4, "9009"},
    {140, "UPTRAND X", 7, "9009"},     {141, "TEH B X", 5, "9009"},       {142, "SILVER Q X", 8, "9009"},
    {143, "MUNCH X", 5, "9009"},       {144, "KWACI X", 5, "9009"},       {145, "BORO X", 4, "9009"},
    {146, "ORGANIK X", 7, "9009"},     {147, "REGAL X", 5, "9009"},       {148, "RIA X", 4, "9009"},
    {149, "JULIE X", 5, "9009"},       {150, "KERK X", 4, "9009"},        {151, "HUP SENG X", 8, "9009"},
    {152, "FAVORIT X", 7, "9009"},     {153, "EGO X", 3, "9009"},         {154, "WE CARE X", 7, "9014"},
    {155, "TROPICANA X", 9, "9009"},   {156, "KOKO KRUN X", 9, "9009"},   {157, "UPTREN X", 6, "9009"},
    {158, "SUSU ETAWA X", 10, "9009"}, {159, "LEXUS X", 5, "9009"},       {160, "SUSU KAMBING X", 12, "9009"},
    {161, "SIRUP X", 5, "9009"},       {162, "DODO X", 4, "9006"},        {163, "NIPLE TOPLES X", 12, "9006"},
    {164, "ORGANIC X", 7, "9015"},     {165, "IGCO X", 4, "9015"},        {166, "IGC0 X", 4, "9015"},
    {167, "TEPUNG X", 6, "9015"},      {168, "SNICK X", 5, "9011"},       {169, "PAGODA X", 6, "9011"},
    {170, "FITBAR X", 6, "9011"},      {171, "RICOLA X", 6, "9011"},      {172, "RICHOLA X", 7, "9011"},
    {173, "FISHERMAN X", 9, "9011"},   {174, "M& X", 2, "9011"},          {175, "BEBELOVE X", 8, "9005"},
    {176, "S-26 X", 4, "9005"},        {177, "NATURA X", 6, "9005"},      {178, "NAN HA X", 6, "9005"},
    {179, "NUTRIBABY X", 9, "9005"},   {180, "NAN 1 X", 5, "9005"},       {181, "SGM SOYA X", 8, "9005"},
    {182, "SGM 1 X", 5, "9005"},
};

// A group-name prefix's example: a group name that begins with the prefix
// (its first `prefix` characters); each gives its items "9006".
struct PrefixExample {
  std::string_view groupName;
  int prefix;
};

constexpr PrefixExample kPrefixExamples[] = {
    {"WASLAP X", 6},   {"TOPI X", 4},     {"RAS X", 3},      {"TEMPAT B X", 8},      {"STROL X", 5},
    {"SINGLET X", 7},  {"SIKAT X", 5},    {"SETELAN X", 7},  {"SEPATU X", 6},        {"SARUNG X", 6},
    {"AKSESORIS X", 9}, {"BAJU X", 4},    {"BANDANA X", 7},  {"BANTAL X", 6},        {"BEDONG X", 6},
    {"BOUNCER X", 7},  {"CARSEAT X", 7},  {"CD BA X", 5},    {"CELANA X", 6},        {"DRESS X", 5},
    {"GIFT X", 4},     {"HANDUK X", 6},   {"JUMPER X", 6},   {"KAOS X", 4},          {"KELAMBU X", 7},
    {"MAINAN X", 6},   {"PARFUM X", 6},   {"PERLENGKAPAN X", 12}, {"TAS X", 3},      {"BABY WALK X", 9},
    {"GENDONGAN X", 9}, {"SELIMUT X", 7}, {"SISIR X", 5},    {"GURITA X", 6},        {"BAK MAN X", 7},
    {"KASUR X", 5},    {"SLABER X", 6},
};

constexpr std::string_view kPrefixCode = "9006";
constexpr std::string_view kNothingCode = "9999";

// A character that stands in no literal and no prefix.
constexpr char kForeign = '#';

// The positions of the rules that hold, by the job's matching and by the
// plain walk (which must agree).
std::vector<int> holding(std::string_view name, std::string_view urt) {
  std::vector<const Rule*> fast, walk;
  matchingRules(name, urt, fast);
  matchingRulesByWalk(name, urt, walk);
  EXPECT_EQ(fast, walk) << '"' << name << "\" / \"" << urt << '"';
  std::vector<int> p;
  for (const Rule* r : fast) p.push_back(r->position);
  return p;
}

struct Decision {
  int position = 0;  // of the last rule that holds, 0 when none
  std::string_view code;
};

Decision decide(std::string_view name, std::string_view urt) {
  std::vector<const Rule*> out;
  matchingRules(name, urt, out);
  const Rule* last = lastMatchingRule(name, urt);
  EXPECT_EQ(last, out.empty() ? nullptr : out.back()) << '"' << name << '"';
  return out.empty() ? Decision{} : Decision{out.back()->position, out.back()->code};
}

bool holdsAt(const std::vector<int>& positions, int position) {
  return std::find(positions.begin(), positions.end(), position) != positions.end();
}

TEST(RuleExamples, EveryRuleHasOneExample) {
  std::vector<int> positions;
  for (const RuleExample& e : kRuleExamples) positions.push_back(e.position);
  positions.push_back(kBarcodeRule);
  std::sort(positions.begin(), positions.end());
  std::vector<int> all(182);
  for (int i = 0; i < 182; ++i) all[static_cast<size_t>(i)] = i + 1;
  EXPECT_EQ(positions, all);
  EXPECT_EQ(std::size(kPrefixExamples), 37u);
}

// Each example name ends with its own rule's code, decided by that rule;
// its literal alone is enough; a change of any one character of the
// literal, or the literal cut short by one, makes that rule fail.
TEST(RuleExamples, EachNameIsDecidedByItsRule) {
  for (const RuleExample& e : kRuleExamples) {
    SCOPED_TRACE(::testing::Message() << "position " << e.position << " \"" << e.name << '"');
    const Decision d = decide(e.name, kPlainBarcode);
    EXPECT_EQ(d.position, e.position);
    EXPECT_EQ(d.code, e.code);
    const std::string literal(e.name.substr(0, static_cast<size_t>(e.literal)));
    EXPECT_TRUE(holdsAt(holding(literal, kPlainBarcode), e.position)) << "the literal alone";
    EXPECT_FALSE(holdsAt(holding(literal.substr(0, literal.size() - 1), kPlainBarcode), e.position))
        << "the literal cut short";
    for (size_t k = 0; k < literal.size(); ++k) {
      std::string miss(e.name);
      miss[k] = kForeign;
      EXPECT_FALSE(holdsAt(holding(miss, kPlainBarcode), e.position)) << '"' << miss << '"';
    }
  }
}

// The barcode rule overrides the name rules before it and is overridden by
// those after it.
TEST(RuleExamples, TheBarcodeRuleStandsAtFortyTwo) {
  const Decision alone = decide("KURSI", kZerosBarcode);
  EXPECT_EQ(alone.position, kBarcodeRule);
  EXPECT_EQ(alone.code, "9006");
  for (size_t k = 8; k < 13; ++k) {
    std::string miss(kZerosBarcode);
    miss[k] = kForeign;
    EXPECT_EQ(decide("KURSI", miss).position, 0) << miss;
  }
  EXPECT_EQ(decide("KURSI", kZerosBarcode.substr(0, 12)).position, 0);
  for (const RuleExample& e : kRuleExamples) {
    const Decision d = decide(e.name, kZerosBarcode);
    EXPECT_EQ(d.position, std::max(e.position, kBarcodeRule)) << e.name;
    EXPECT_EQ(d.code, e.position < kBarcodeRule ? "9006" : e.code) << e.name;
  }
}

TEST(RuleExamples, EachGroupNameMatchesAPrefix) {
  for (const PrefixExample& e : kPrefixExamples) {
    SCOPED_TRACE(::testing::Message() << '"' << e.groupName << '"');
    EXPECT_TRUE(matchesGroupPrefix(e.groupName));
    EXPECT_TRUE(matchesGroupPrefixByWalk(e.groupName));
    const std::string prefix(e.groupName.substr(0, static_cast<size_t>(e.prefix)));
    EXPECT_TRUE(matchesGroupPrefix(prefix));
    EXPECT_FALSE(matchesGroupPrefix(prefix.substr(0, prefix.size() - 1)));
    for (size_t k = 0; k < prefix.size(); ++k) {
      std::string miss(e.groupName);
      miss[k] = kForeign;
      EXPECT_FALSE(matchesGroupPrefix(miss)) << '"' << miss << '"';
      EXPECT_FALSE(matchesGroupPrefixByWalk(miss)) << '"' << miss << '"';
    }
  }
}

// Every example as an item of one shop, through a whole run of the job:
// each rule's name with a plain barcode and with the barcode rule's zeros,
// each prefix's group with an item that no rule decides, and one item that
// nothing decides.
TEST(RuleExamples, TheJobGivesEveryExampleItsCode) {
  std::vector<Item> items;
  std::vector<std::string> expected;
  auto add = [&](std::string name, std::string group, std::string_view urt, std::string_view code) {
    std::string sku = "E";
    sku += std::to_string(items.size());
    items.push_back({std::move(sku), std::move(name), std::move(group), "JUNK", std::string(urt)});
    expected.emplace_back(code);
  };
  for (const RuleExample& e : kRuleExamples) {
    add(std::string(e.name), "G000", kPlainBarcode, e.code);
    add(std::string(e.name), "G000", kZerosBarcode, e.position < kBarcodeRule ? "9006" : e.code);
  }
  add("KURSI", "G000", kZerosBarcode, "9006");
  add("KURSI", "G000", kPlainBarcode, kNothingCode);
  std::vector<std::pair<std::string, std::string>> groups = {{"G000", "MEJA"}};
  for (const PrefixExample& e : kPrefixExamples) {
    std::string code = "P";
    code += std::to_string(100 + groups.size());
    groups.push_back({code, std::string(e.groupName)});
    add("KURSI", code, kPlainBarcode, kPrefixCode);
  }
  Shop s;
  s.items(items);
  s.groups(groups);
  s.categories({});
  ASSERT_EQ(s.run(nameJob), 0) << s.errors;
  const std::vector<std::string> codes = s.codes();
  ASSERT_EQ(codes.size(), items.size());
  for (size_t i = 0; i < items.size(); ++i)
    EXPECT_EQ(codes[i], expected[i]) << '"' << items[i].name << "\" / " << items[i].group << " / "
                                     << items[i].urt;
}

}  // namespace
}  // namespace pos::sarnid
