/*
 * Holds the 80 group codes and tests whether a field begins with one of them. At compile time
 * buildIndex packs each code's bytes into a 64-bit integer, sorts them by length then value, and
 * records where each length's run begins. matchesGroupCode then packs the field's first len bytes
 * for each length with codes and binary-searches that run. matchesGroupCodeByWalk is the plain
 * loop with beginsWith, kept as the reference the tests compare against.
 */
#include "sarnid2/group_codes.h"

#include <algorithm>
#include <cstdint>

#include "platform/core/value.h"

namespace pos::sarnid2 {

constexpr std::array<std::string_view, kGroupCodeCount> kGroupCodes = {
    "A002", "A003", "A001", "B002", "B001", "B012", "B013", "C008", "C001", "C002",
    "C013", "D002", "D005", "D001", "D004", "D003", "D009", "E003", "E002", "E001",
    "F001", "F003", "F002", "F007", "G002", "G003", "G001", "H002", "H001", "I001",
    "J001", "K005", "K004", "K003", "K002", "K001", "L003", "L002", "M009", "M002",
    "M007", "M008", "M003", "M004", "M006", "M011", "M001", "M010", "M005", "M012",
    "N002", "M016", "N005", "N003", "N001", "N004", "N009", "O001", "O003", "P005",
    "010",  "P 01", "P001", "P008", "P003", "P007", "P009", "S003", "S009", "S010",
    "S002", "S007", "S008", "S006", "S001", "S005", "T001", "V001", "V003", "W001",
};

namespace {

// A code of up to eight bytes packed into one integer. Codes are grouped by
// length, so equal packed values of one length mean equal bytes.
constexpr std::size_t kMaxPacked = 8;

// The first byte lands highest, e.g. "010" packs to 0x303130. The unsigned cast keeps a byte of
// 0x80 or more from spreading sign bits.
constexpr uint64_t pack(std::string_view s) {
  uint64_t v = 0;
  for (char c : s) v = (v << 8) | static_cast<unsigned char>(c);
  return v;
}

struct CodeIndex {
  // Packed codes sorted by (length, value); codes of length L occupy
  // [start[L], start[L + 1]).
  std::array<uint64_t, kGroupCodeCount> packed{};
  // Two more entries than kMaxPacked, so start[len + 1] exists for len up to 8.
  std::array<std::size_t, kMaxPacked + 2> start{};
  bool hasEmpty = false;  // an empty code matches every field
};

// Traced on these codes: "010" sorts first, giving start[1..3] = 0 and start[4] = 1. The trailing
// loop sets start[5..9] = 80, so length 3 is [0, 1) and length 4 is [1, 80).
constexpr CodeIndex buildIndex() {
  CodeIndex ix;
  std::array<std::pair<std::size_t, uint64_t>, kGroupCodeCount> tmp{};
  for (std::size_t i = 0; i < kGroupCodeCount; ++i) {
    tmp[i] = {kGroupCodes[i].size(), pack(kGroupCodes[i])};
    if (kGroupCodes[i].empty()) ix.hasEmpty = true;
  }
  std::sort(tmp.begin(), tmp.end());
  std::size_t len = 0;
  for (std::size_t i = 0; i < kGroupCodeCount; ++i) {
    while (len < tmp[i].first) ix.start[++len] = i;
    ix.packed[i] = tmp[i].second;
  }
  while (len <= kMaxPacked) ix.start[++len] = kGroupCodeCount;
  return ix;
}

constexpr bool allCodesPackable() {
  for (auto c : kGroupCodes)
    if (c.size() > kMaxPacked) return false;
  return true;
}
// Keeps pack from losing leading bytes of a longer code.
static_assert(allCodesPackable(), "group codes longer than eight bytes need another index");

constexpr CodeIndex kIndex = buildIndex();

}  // namespace

bool matchesGroupCode(std::string_view m_group) {
  if (kIndex.hasEmpty) return true;
  // A code longer than the field can never match, and no code is longer than eight bytes.
  const std::size_t maxLen = std::min(m_group.size(), kMaxPacked);
  for (std::size_t len = 1; len <= maxLen; ++len) {
    const std::size_t b = kIndex.start[len], e = kIndex.start[len + 1];
    // Here that skips lengths 1, 2 and 5 to 8, leaving at most two searches per call.
    if (b == e) continue;
    // For "010x", len 3 packs "010" and finds it, while len 4 packs "010x" and does not.
    const uint64_t key = pack(m_group.substr(0, len));
    if (std::binary_search(kIndex.packed.begin() + static_cast<std::ptrdiff_t>(b),
                           kIndex.packed.begin() + static_cast<std::ptrdiff_t>(e), key))
      return true;
  }
  return false;
}

// Compares in list order and stops at the first code that is a prefix.
bool matchesGroupCodeByWalk(std::string_view m_group) {
  for (auto code : kGroupCodes)
    if (beginsWith(m_group, code)) return true;
  return false;
}

}  // namespace pos::sarnid2
