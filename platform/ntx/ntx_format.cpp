/*
 * Converts NTX header and tree pages between raw 1024-byte pages and the Header and Node structs,
 * storing every number little-endian through rd16/rd32 and wr16/wr32. parseHeader and parsePage
 * check each field against the page size and the file size before it is used, and return "" on
 * success or a message naming the fault. writeHeader and writePage zero the whole page first, then
 * lay it out so the parsers accept it. pageRefOk is the shared test for a page reference.
 */
#include "platform/ntx/ntx_format.h"

namespace pos::ntx::fmt {

namespace {

// Offset 0 is the header page, so it is never a valid tree or free page; e.g. in a 3072-byte file
// only 1024 and 2048 pass, and 1000 fails alignment.
bool pageRefOk(uint32_t off, uint64_t fileSize) {
  return off != 0 && off % kPageSize == 0 && static_cast<uint64_t>(off) + kPageSize <= fileSize;
}

}  // namespace

std::string parseHeader(const unsigned char* page, uint64_t fileSize, Header& h) {
  h.signature = rd16(page);
  if (h.signature != 6 && h.signature != 7) {
    return "unknown index signature " + std::to_string(h.signature);
  }
  h.version = rd16(page + 2);
  h.root = rd32(page + 4);
  h.freeHead = rd32(page + 8);
  h.itemSize = rd16(page + 12);
  h.keySize = rd16(page + 14);
  h.decimals = rd16(page + 16);
  h.maxKeys = rd16(page + 18);
  h.half = rd16(page + 20);
  if (h.keySize == 0) return "key size 0";
  // An item is a 4-byte child offset, a 4-byte recno, then the key, hence keySize + 8.
  if (h.itemSize != h.keySize + 8) return "item size does not match the key size";
  if (h.maxKeys < 2) return "fewer than two keys per page";
  // Count (2 bytes) plus maxKeys + 1 offsets (2 each) plus maxKeys + 1 items (keySize + 8 each);
  // e.g. keySize 8, maxKeys 55 gives 2 + 56 * 18 = 1010 and fits, while 56 gives 1028 and is
  // refused.
  if (2 + (static_cast<uint32_t>(h.maxKeys) + 1) * (static_cast<uint32_t>(h.keySize) + 10) >
      kPageSize) {
    return "key size and key count do not fit a page";
  }
  // half is the fewest keys a non-root page may hold, which the checker enforces.
  if (h.half < 1 || h.half > h.maxKeys / 2) return "half page count out of range";
  if (!pageRefOk(h.root, fileSize)) return "root page outside the file";
  if (h.freeHead != 0 && !pageRefOk(h.freeHead, fileSize)) return "free page outside the file";
  const char* e = reinterpret_cast<const char*>(page + kExprOffset);
  size_t len = 0;
  while (len < kExprSize && e[len] != '\0') ++len;
  h.expr.assign(e, len);
  h.unique = page[kUniqueOffset] != 0;
  return {};
}

void writeHeader(const Header& h, unsigned char* page) {
  std::memset(page, 0, kPageSize);
  wr16(page, h.signature);
  wr16(page + 2, h.version);
  wr32(page + 4, h.root);
  wr32(page + 8, h.freeHead);
  wr16(page + 12, h.itemSize);
  wr16(page + 14, h.keySize);
  wr16(page + 16, h.decimals);
  wr16(page + 18, h.maxKeys);
  wr16(page + 20, h.half);
  // At most kExprSize - 1 bytes are copied, so the zeroed page keeps a NUL inside the field.
  size_t len = h.expr.size() < kExprSize - 1 ? h.expr.size() : kExprSize - 1;
  std::memcpy(page + kExprOffset, h.expr.data(), len);
  page[kUniqueOffset] = h.unique ? 1 : 0;
}

std::string parsePage(const unsigned char* page, uint32_t off, const Header& h, uint64_t fileSize,
                      Node& out) {
  const int n = rd16(page);
  if (n > h.maxKeys) {
    return "page " + std::to_string(off) + " holds " + std::to_string(n) + " keys, more than " +
           std::to_string(h.maxKeys);
  }
  // First byte after the count and the maxKeys + 1 offset slots; no item may start before it.
  const uint32_t areaEnd = 2 + 2 * (static_cast<uint32_t>(h.maxKeys) + 1);
  const uint16_t ks = h.keySize;
  out.off = off;
  out.n = n;
  out.keys.resize(static_cast<size_t>(n) * ks);
  out.recnos.resize(static_cast<size_t>(n));
  out.children.resize(static_cast<size_t>(n) + 1);
  for (int i = 0; i <= n; ++i) {
    const uint32_t o = rd16(page + 2 + 2 * i);
    // Each of the n + 1 items, including the last one that carries only a child, must lie wholly
    // inside the page.
    if (o < areaEnd || o + h.itemSize > kPageSize) {
      return "page " + std::to_string(off) + " has an item offset outside its item area";
    }
    const unsigned char* item = page + o;
    out.children[static_cast<size_t>(i)] = rd32(item);
    if (i < n) {
      out.recnos[static_cast<size_t>(i)] = rd32(item + 4);
      std::memcpy(out.keys.data() + static_cast<size_t>(i) * ks, item + 8, ks);
    }
  }
  // Child 0 decides leaf or branch, and every other child must agree with it.
  out.leaf = out.children[0] == 0;
  for (uint32_t c : out.children) {
    if (out.leaf) {
      if (c != 0) return "page " + std::to_string(off) + " mixes leaf and branch items";
    } else if (!pageRefOk(c, fileSize) || c == off) {
      return "page " + std::to_string(off) + " has a child pointer outside the file";
    }
  }
  return {};
}

void writePage(const Node& node, const Header& h, unsigned char* page) {
  std::memset(page, 0, kPageSize);
  const uint16_t ks = h.keySize;
  const uint32_t areaEnd = 2 + 2 * (static_cast<uint32_t>(h.maxKeys) + 1);
  wr16(page, static_cast<uint16_t>(node.n));
  // All maxKeys + 1 slots are filled, unused ones too, putting item i at areaEnd + i * itemSize.
  for (uint32_t i = 0; i <= h.maxKeys; ++i) {
    wr16(page + 2 + 2 * i, static_cast<uint16_t>(areaEnd + i * h.itemSize));
  }
  for (int i = 0; i <= node.n; ++i) {
    unsigned char* item = page + areaEnd + static_cast<uint32_t>(i) * h.itemSize;
    // A leaf gets zero children whatever node.children holds.
    wr32(item, node.leaf ? 0 : node.children[static_cast<size_t>(i)]);
    if (i < node.n) {
      wr32(item + 4, node.recnos[static_cast<size_t>(i)]);
      std::memcpy(item + 8, node.keys.data() + static_cast<size_t>(i) * ks, ks);
    }
  }
}

}  // namespace pos::ntx::fmt
