// The constant tables of the name-rule job.
//
// Group-name prefixes (pass 1): an item whose group's name G_NAMA begins
// with one of the 37 prefixes gets "9006".
//
// Rule table (pass 2): 182 rules in the order of the walk. A rule tests a
// slice of one field of the item, characters `first` to `last` (1-based) of
// the item name M_NAMA or of the barcode M_URT, and holds when the slice
// begins with its literal (byte by byte, case-sensitive, blanks count; a
// field shorter than `last` yields a shorter slice, one shorter than `first`
// an empty slice, and a literal longer than the slice never holds). Every
// rule that holds writes its code; the last one that holds wins.
//
// All texts passed in are whole field texts, trailing blanks included.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

namespace pos::sarnid {

inline constexpr std::size_t kGroupPrefixCount = 37;
inline constexpr std::size_t kRuleCount = 182;

// Category codes of pass 1: every item first gets kUnclassifiedCategory,
// an item whose group name matches a prefix kGroupPrefixCategory.
inline constexpr std::string_view kUnclassifiedCategory = "9999";
inline constexpr std::string_view kGroupPrefixCategory = "9006";

// The group-name prefixes, in the order the job tests them.
extern const std::array<std::string_view, kGroupPrefixCount> kGroupPrefixes;

struct Rule {
  enum Field { Name, Barcode };  // M_NAMA or M_URT
  int position;                  // 1..182, the order of the walk
  Field field;
  int first, last;               // characters tested, 1-based, inclusive
  std::string_view literal;
  std::string_view code;         // category code written when the rule holds
};

// The rules; kRules[i].position == i + 1.
extern const std::array<Rule, kRuleCount> kRules;

// True when `g_nama` begins with one of kGroupPrefixes (a few comparisons,
// not 37); matchesGroupPrefixByWalk is the plain walk in list order.
bool matchesGroupPrefix(std::string_view g_nama);
bool matchesGroupPrefixByWalk(std::string_view g_nama);

// The characters first..last (1-based) of `field`, shortened where the field
// ends early.
std::string_view ruleSlice(std::string_view field, int first, int last);

// The test of one rule against an item's name and barcode.
bool ruleHolds(const Rule& rule, std::string_view m_nama, std::string_view m_urt);

// Clears `out` and fills it, in position order, with every rule that holds
// for the item. Looks only at the rules that can hold for the name's first
// bytes and at the barcode rule; the result equals matchingRulesByWalk.
void matchingRules(std::string_view m_nama, std::string_view m_urt,
                   std::vector<const Rule*>& out);

// The reference: tests all 182 rules in order.
void matchingRulesByWalk(std::string_view m_nama, std::string_view m_urt,
                         std::vector<const Rule*>& out);

// The last rule that holds (the one whose code stays), or nullptr.
const Rule* lastMatchingRule(std::string_view m_nama, std::string_view m_urt);

}  // namespace pos::sarnid
