// Internal to the index code: the byte layout of NTX header and tree pages,
// with strict parsing (every page read is checked before use) and writing.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace pos::ntx::fmt {

inline constexpr uint32_t kPageSize = 1024;
// Byte of the .ntx locked shared by readers and exclusive by writers.
inline constexpr uint64_t kIndexLockOffset = 1000000000ull;
// Byte that emulates the share mode of the open: shared for a shared open,
// exclusive for an exclusive one.
inline constexpr uint64_t kShareLockOffset = 2147483647ull;
inline constexpr size_t kExprSize = 256;
inline constexpr size_t kExprOffset = 22;
inline constexpr size_t kUniqueOffset = 278;
// Deepest tree accepted; a deeper descent means a cycle or a broken file.
// (A valid tree with at least one key per page would need 2^40 pages.)
inline constexpr int kMaxDepth = 40;

inline uint16_t rd16(const unsigned char* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t rd32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline void wr16(unsigned char* p, uint16_t v) {
  p[0] = static_cast<unsigned char>(v & 0xFF);
  p[1] = static_cast<unsigned char>(v >> 8);
}
inline void wr32(unsigned char* p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v & 0xFF);
  p[1] = static_cast<unsigned char>((v >> 8) & 0xFF);
  p[2] = static_cast<unsigned char>((v >> 16) & 0xFF);
  p[3] = static_cast<unsigned char>(v >> 24);
}

// Largest key count per page for a key size, from the page layout: a count,
// max + 1 offsets and max + 1 items fit in one page.
inline int maxKeysFor(uint32_t keySize) {
  return static_cast<int>(1022 / (keySize + 10)) - 1;
}

struct Header {
  uint16_t signature = 6;
  uint16_t version = 0;
  uint32_t root = 0;
  uint32_t freeHead = 0;
  uint16_t itemSize = 0;
  uint16_t keySize = 0;
  uint16_t decimals = 0;
  uint16_t maxKeys = 0;
  uint16_t half = 0;
  std::string expr;
  bool unique = false;
};

// Parses and checks the header page. `fileSize` bounds the root and the
// free-list head. Returns "" or what is wrong.
std::string parseHeader(const unsigned char* page, uint64_t fileSize, Header& h);
void writeHeader(const Header& h, unsigned char* page);

// One tree page in memory: n keys back to back in `keys`, their recnos, and
// n + 1 child offsets (all 0 in a leaf).
struct Node {
  uint32_t off = 0;
  int n = 0;
  bool leaf = true;
  std::string keys;
  std::vector<uint32_t> recnos;
  std::vector<uint32_t> children;
  std::string_view key(int i, uint16_t ks) const {
    return std::string_view(keys).substr(static_cast<size_t>(i) * ks, ks);
  }
};

// Parses the page at `off` through its offset array, checking the count,
// every item offset and every child pointer. Returns "" or what is wrong.
std::string parsePage(const unsigned char* page, uint32_t off, const Header& h, uint64_t fileSize,
                      Node& out);
// Writes a node in this writer's layout: offsets in slot order, item i in
// slot i, item n carrying only the last child.
void writePage(const Node& node, const Header& h, unsigned char* page);

// The first n bytes of a and b compared unsigned, as memcmp does (its sign),
// eight at a time: keys are short, and this runs in every step of a search.
// A rest of fewer than eight bytes after the first eight is compared as the
// last eight bytes: those before the rest are equal by then (and keys of
// four to seven bytes as their first and last four).
inline int compareBytes(const char* a, const char* b, size_t n) {
  auto order = [](auto x, auto y) {
    if constexpr (std::endian::native == std::endian::little) {
      if constexpr (sizeof x == 8) {
        x = __builtin_bswap64(x);
        y = __builtin_bswap64(y);
      } else {
        x = __builtin_bswap32(x);
        y = __builtin_bswap32(y);
      }
    }
    return x < y ? -1 : 1;
  };
  if (n < 8) {
    if (n >= 4) {  // as the first four bytes and the last four
      uint32_t x, y;
      std::memcpy(&x, a, 4);
      std::memcpy(&y, b, 4);
      if (x == y) {
        std::memcpy(&x, a + n - 4, 4);
        std::memcpy(&y, b + n - 4, 4);
      }
      if (x == y) return 0;
      return order(x, y);
    }
    for (; n > 0; ++a, ++b, --n) {
      const auto c = static_cast<unsigned char>(*a), d = static_cast<unsigned char>(*b);
      if (c != d) return c < d ? -1 : 1;
    }
    return 0;
  }
  uint64_t x, y;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x != y) return order(x, y);
  }
  if (i == n) return 0;
  std::memcpy(&x, a + n - 8, 8);
  std::memcpy(&y, b + n - 8, 8);
  return x == y ? 0 : order(x, y);
}

// (key, recno) order: key bytes unsigned, then recno. `ar` is read only when
// the keys are equal (a search compares keys far more often than records).
inline int compareEntry(std::string_view ak, const uint32_t& ar, std::string_view bk,
                        uint32_t br) {
  int c = compareBytes(ak.data(), bk.data(), ak.size() < bk.size() ? ak.size() : bk.size());
  if (c != 0) return c;
  if (ak.size() != bk.size()) return ak.size() < bk.size() ? -1 : 1;
  if (ar != br) return ar < br ? -1 : 1;
  return 0;
}

}  // namespace pos::ntx::fmt
