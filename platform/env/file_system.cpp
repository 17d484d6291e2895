#include <cstdint>

#include "platform/env/env.h"

namespace pos {

namespace {

// File systems of local disks and of memory: every open of a file, whoever
// makes it, goes through the one cache of its pages.
constexpr uint64_t kCoherent[] = {
    fs_type::kExt4,  // ext2, ext3, ext4
    0x58465342,      // xfs
    0x9123683E,      // btrfs
    0xF2F52010,      // f2fs
    fs_type::kTmpfs,
    0x858458F6,  // ramfs
    0x3153464A,  // jfs
    0x52654973,  // reiserfs
    0xCA451A4E,  // bcachefs
    0x2FC12FC1,  // zfs
    0x3434,      // nilfs2
    0x4D44,      // msdos, vfat
    0x2011BAB0,  // exfat
    0x7366746E,  // ntfs3
};

}  // namespace

bool mappingCoherent(uint64_t fileSystemType) {
  for (uint64_t t : kCoherent)
    if (t == fileSystemType) return true;
  return false;
}

}  // namespace pos
