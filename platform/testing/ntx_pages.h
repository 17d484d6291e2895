// An index file's entries read straight from its bytes, apart from the
// index code, so that tests can damage one entry or one page pointer the
// way a crash or a bad copy would, and see what the engine makes of it.
//
// The layout read here (little-endian): header page at 0 with the root
// page's offset at 4, the key size at 14 and the most keys per page at 18;
// a tree page holds its key count at 0 and from 2 the offsets of its items
// within the page; an item is the child page's offset, the record number
// and the key.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/table/dbf_format.h"
#include "platform/testing/files.h"

namespace pos::testing {

class NtxPages {
 public:
  // One entry: where its record number and child pointer lie in the file.
  struct Entry {
    std::string key;
    uint32_t recno = 0;
    uint64_t recnoAt = 0;  // file offset of the record number
  };

  explicit NtxPages(std::string path) : path_(std::move(path)), bytes_(readFile(path_)) {}

  uint32_t root() const { return u32(4); }
  int keySize() const { return u16(14); }

  // Every entry in key order (depth first, each key after its subtree).
  std::vector<Entry> entries() const {
    std::vector<Entry> out;
    walk(root(), out, 0);
    return out;
  }

  // The file offset of child pointer `i` (0..n) of the page at `page`, and
  // the page it points at.
  uint64_t childAt(uint32_t page, int i) const { return page + u16(page + 2 + 2 * i); }
  uint32_t child(uint32_t page, int i) const { return u32(childAt(page, i)); }
  int keyCount(uint32_t page) const { return u16(page); }

  // Writes a little-endian number into the file at `at`.
  void put32(uint64_t at, uint32_t v) {
    table::putU32(bytes_.data() + at, v);
    writeFile(path_, bytes_);
  }

 private:
  uint32_t u16(uint64_t at) const { return table::getU16(bytes_.data() + at); }
  uint32_t u32(uint64_t at) const { return table::getU32(bytes_.data() + at); }

  void walk(uint32_t page, std::vector<Entry>& out, int depth) const {
    if (depth > 8) return;  // a damaged file; the tests damage it after reading
    const int n = keyCount(page);
    for (int i = 0; i <= n; ++i) {
      const uint64_t item = childAt(page, i);
      if (const uint32_t child = u32(item); child != 0) walk(child, out, depth + 1);
      if (i < n)
        out.push_back(
            {bytes_.substr(item + 8, static_cast<size_t>(keySize())), u32(item + 4), item + 4});
    }
  }

  std::string path_;
  std::string bytes_;
};

}  // namespace pos::testing
