// The group codes of the group-code job: an item whose group code M_GROUP
// begins with one of these codes is a milk-shop or baby-shop item and gets
// the category "9019"; every other item gets "9020".
//
// The test is the system's text comparison: byte by byte, case-sensitive,
// blanks count like any other character, and a code longer than the field
// never matches. "010" is the one three-character code; "P 01" has a blank
// as its second character.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace pos::sarnid2 {

inline constexpr std::size_t kGroupCodeCount = 80;

// The codes, in the order the job tests them.
extern const std::array<std::string_view, kGroupCodeCount> kGroupCodes;

// Category codes the job writes.
inline constexpr std::string_view kListedGroupCategory = "9019";
inline constexpr std::string_view kOtherGroupCategory = "9020";

// True when `m_group` (the field's whole text, trailing blanks included)
// begins with one of kGroupCodes. A few comparisons per call, not one per
// code; gives exactly what matchesGroupCodeByWalk gives.
bool matchesGroupCode(std::string_view m_group);

// The plain walk over kGroupCodes in order; the reference for the above.
bool matchesGroupCodeByWalk(std::string_view m_group);

// The category that the job writes for an item of group `m_group`.
inline std::string_view groupCategory(std::string_view m_group) {
  return matchesGroupCode(m_group) ? kListedGroupCategory : kOtherGroupCategory;
}

}  // namespace pos::sarnid2
