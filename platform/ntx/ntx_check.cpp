// Full walk of an index file that checks every invariant of the tree and of
// the free-page stack.
#include <unordered_set>

#include "platform/ntx/ntx.h"
#include "platform/ntx/ntx_format.h"

namespace pos::ntx {

namespace {

constexpr uint32_t kPage = fmt::kPageSize;

// Walks the tree depth first in key order, then the free-page stack. Both share seen_, so a page
// reached twice or found in both is reported. Call walk before freeList, since freeList relies on
// seen_ already holding the tree's pages. The first fault found is returned as a message.
class Checker {
 public:
  Checker(File& file, const fmt::Header& h, uint64_t size, std::vector<Entry>* entries)
      : file_(file), h_(h), size_(size), entries_(entries) {}

  // Visits child i, then key i, for i from 0 to n, so emit receives entries in ascending order
  // when the tree is valid; depth is 0 at the root.
  std::string walk(uint32_t off, int depth) {
    if (depth > fmt::kMaxDepth) return "tree deeper than " + std::to_string(fmt::kMaxDepth);
    // Recording the page before reading it stops cycles and shared children before the recursion
    // can loop.
    if (!seen_.insert(off).second) return "page " + std::to_string(off) + " reached twice";
    unsigned char page[kPage];
    size_t got = 0;
    int rc = file_.readAt(off, page, kPage, got);
    if (rc != 0) return "cannot read page " + std::to_string(off);
    if (got != kPage) return "page " + std::to_string(off) + " beyond the end";
    fmt::Node node;
    std::string why = fmt::parsePage(page, off, h_, size_, node);
    if (!why.empty()) return why;
    const bool isRoot = depth == 0;
    // The root is exempt from the half minimum, and a root leaf may even be empty, but a branch
    // root needs at least one key.
    if (!isRoot && node.n < h_.half) {
      return "page " + std::to_string(off) + " holds " + std::to_string(node.n) +
             " keys, fewer than " + std::to_string(h_.half);
    }
    if (isRoot && !node.leaf && node.n == 0) return "branch root without keys";
    if (node.leaf) {
      // The first leaf reached fixes the depth that every later leaf must match, so the tree is
      // balanced.
      if (leafDepth_ < 0) leafDepth_ = depth;
      if (leafDepth_ != depth) return "leaves at different depths";
    }
    for (int i = 0; i <= node.n; ++i) {
      if (!node.leaf) {
        why = walk(node.children[static_cast<size_t>(i)], depth + 1);
        if (!why.empty()) return why;
      }
      if (i < node.n) {
        why = emit(node.key(i, h_.keySize), node.recnos[static_cast<size_t>(i)], off);
        if (!why.empty()) return why;
      }
    }
    return {};
  }

  std::string freeList() {
    uint32_t off = h_.freeHead;
    while (off != 0) {
      // Each free page must be page-aligned and inside the file; its first four bytes hold the
      // next free page, and 0 ends the stack.
      if (off % kPage != 0 || static_cast<uint64_t>(off) + kPage > size_) {
        return "free page " + std::to_string(off) + " outside the file";
      }
      if (!seen_.insert(off).second) {
        return "free page " + std::to_string(off) + " is in the tree or listed twice";
      }
      unsigned char b[4];
      size_t got = 0;
      if (file_.readAt(off, b, 4, got) != 0 || got != 4) return "cannot read a free page";
      off = fmt::rd32(b);
    }
    return {};
  }

 private:
  std::string emit(std::string_view key, uint32_t recno, uint32_t off) {
    // Order must be strictly increasing, so an equal (key, recno) pair is rejected too; count_
    // skips the comparison for the first entry.
    if (count_ > 0 && fmt::compareEntry(lastKey_, lastRecno_, key, recno) >= 0) {
      return "keys out of order in page " + std::to_string(off);
    }
    lastKey_.assign(key);
    lastRecno_ = recno;
    ++count_;
    if (entries_) entries_->push_back(Entry{std::string(key), recno});
    return {};
  }

  File& file_;
  const fmt::Header& h_;
  uint64_t size_;
  std::vector<Entry>* entries_;
  std::unordered_set<uint32_t> seen_;
  int leafDepth_ = -1;
  size_t count_ = 0;
  std::string lastKey_;
  uint32_t lastRecno_ = 0;
};

}  // namespace

namespace {

// Opens `path` for reading, takes the shared index lock and reads the
// header page into `h`; `size` is the file's size.
Status openChecked(Env& env, const std::string& path, std::unique_ptr<File>& file, uint64_t& size,
                   fmt::Header& h) {
  int rc = env.open(path, OpenMode::Read, file);
  if (rc != 0) return Status{rc, false, "cannot open " + path};
  // Waits for the shared index lock, which lasts as long as `file` stays open, so callers keep it
  // open while reading.
  rc = file->waitLock(fmt::kIndexLockOffset, 1, LockKind::Shared);
  if (rc != 0) return Status{rc, false, "index lock refused"};
  if ((rc = file->size(size)) != 0) return Status{rc, false, "cannot read the size of " + path};
  unsigned char page[kPage];
  size_t got = 0;
  rc = file->readAt(0, page, kPage, got);
  if (rc != 0) return Status{rc, false, "cannot read the header of " + path};
  // A file shorter than one page fails with error 0 and a message.
  if (got != kPage) return Status{0, true, "no header page"};
  std::string why = fmt::parseHeader(page, size, h);
  if (!why.empty()) return Status{0, true, why};
  return Status{};
}

}  // namespace

Status readHeader(Env& env, const std::string& path, IndexHeader& out) {
  std::unique_ptr<File> file;
  uint64_t size = 0;
  fmt::Header h;
  Status st = openChecked(env, path, file, size, h);
  if (!st.ok()) return st;
  out.signature = h.signature;
  out.keyExpr = h.expr;
  out.keySize = h.keySize;
  out.keyDecimals = h.decimals;
  out.unique = h.unique;
  return st;
}

// Returns "" for a valid file, otherwise the first fault.
std::string checkTree(Env& env, const std::string& path, std::vector<Entry>* entries) {
  if (entries) entries->clear();
  std::unique_ptr<File> file;
  uint64_t size = 0;
  fmt::Header h;
  Status st = openChecked(env, path, file, size, h);
  if (!st.ok()) return st.why;
  Checker checker(*file, h, size, entries);
  std::string why = checker.walk(h.root, 0);
  if (why.empty()) why = checker.freeList();
  // Entries are cleared on any failure, so a caller never receives a partial list.
  if (!why.empty() && entries) entries->clear();
  return why;
}

}  // namespace pos::ntx
