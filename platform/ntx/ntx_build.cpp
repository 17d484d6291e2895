// Building a whole index file from a batch of keys: sort once, then write the
// tree bottom-up, level by level, in one sequential pass into a temporary
// file that replaces the target only when complete.
#include <algorithm>
#include <cerrno>

#include "platform/ntx/ntx.h"
#include "platform/ntx/ntx_format.h"

namespace pos::ntx {

namespace {

constexpr uint32_t kPage = fmt::kPageSize;

// Sort item: the first eight key bytes as a big-endian number decide most
// comparisons without touching the key bytes.
struct SortItem {
  uint64_t head;
  uint32_t index;
};

uint64_t headOf(const char* key, uint16_t ks) {
  uint64_t h = 0;
  for (int i = 0; i < 8; ++i) {
    h <<= 8;
    if (i < ks) h |= static_cast<unsigned char>(key[i]);
  }
  return h;
}

// Collects pages in order and writes them in large sequential chunks.
class PageWriter {
 public:
  explicit PageWriter(File& file) : file_(file) { buf_.reserve(kChunk); }
  int add(const unsigned char* page) {
    buf_.insert(buf_.end(), page, page + kPage);
    return buf_.size() >= kChunk ? flush() : 0;
  }
  int flush() {
    if (buf_.empty()) return 0;
    int rc = file_.writeAt(off_, buf_.data(), buf_.size());
    off_ += buf_.size();
    buf_.clear();
    return rc;
  }

 private:
  static constexpr size_t kChunk = 1u << 20;
  File& file_;
  uint64_t off_ = kPage;  // the header page is written last
  std::vector<unsigned char> buf_;
};

// Writes the tree for `order` (indices into the batch, sorted). Returns 0 or
// an errno; sets `root`.
int writeTree(const KeyBatch& batch, const fmt::Header& h, std::vector<uint32_t> order,
              PageWriter& out, uint32_t& root) {
  const uint16_t ks = batch.keySize;
  const size_t maxKeys = h.maxKeys;
  uint32_t nextPage = 1;
  std::vector<uint32_t> below;  // page offsets of the level underneath
  fmt::Node node;
  unsigned char page[kPage];
  auto fill = [&](const uint32_t* items, size_t cnt, const uint32_t* children) {
    node.n = static_cast<int>(cnt);
    node.leaf = children == nullptr;
    node.keys.resize(cnt * ks);
    node.recnos.resize(cnt);
    node.children.assign(cnt + 1, 0);
    for (size_t i = 0; i < cnt; ++i) {
      std::memcpy(node.keys.data() + i * ks, batch.keys.data() + static_cast<size_t>(items[i]) * ks,
                  ks);
      node.recnos[i] = batch.recnos[items[i]];
      if (children) node.children[i] = children[i];
    }
    if (children) node.children[cnt] = children[cnt];
    fmt::writePage(node, h, page);
  };
  for (;;) {
    const size_t k = order.size();
    if (nextPage >= (UINT32_MAX / kPage) - 1) return EFBIG;
    if (k <= maxKeys) {
      fill(order.data(), k, below.empty() ? nullptr : below.data());
      root = nextPage * kPage;
      return out.add(page);
    }
    // Fewest pages that hold the level: p pages hold k - (p - 1) keys, the
    // other p - 1 go up as separators. Spread evenly, so each page holds at
    // least floor(max / 2).
    const size_t p = (k + 1 + maxKeys) / (maxKeys + 1);
    const size_t inPages = k - (p - 1);
    const size_t base = inPages / p, extra = inPages % p;
    std::vector<uint32_t> up;
    std::vector<uint32_t> offs;
    up.reserve(p - 1);
    offs.reserve(p);
    size_t pos = 0, childPos = 0;
    for (size_t j = 0; j < p; ++j) {
      const size_t cnt = base + (j < extra ? 1 : 0);
      fill(order.data() + pos, cnt, below.empty() ? nullptr : below.data() + childPos);
      pos += cnt;
      childPos += cnt + 1;
      offs.push_back(nextPage * kPage);
      ++nextPage;
      if (int rc = out.add(page); rc != 0) return rc;
      if (j + 1 < p) up.push_back(order[pos++]);
    }
    order = std::move(up);
    below = std::move(offs);
  }
}

// Fresh names tried for the temporary file before a build gives up.
constexpr int kTempAttempts = 16;

// Makes the build's temporary file beside `path`: a new file (no open of
// it existed before), locked by the build, and still the file at its name
// once locked. A build that clears left-over files may have opened it
// between its creation and the lock and taken it for a dead build's: that
// one is left to it and another name is made.
int createBuildFile(Env& env, const std::string& path, std::string& tmp,
                    std::unique_ptr<File>& out) {
  int rc = EEXIST;
  for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
    tmp = tempNameBeside(path);
    std::unique_ptr<File> f;
    rc = env.open(tmp, OpenMode::CreateNew, f);
    if (rc == EEXIST) continue;
    if (rc != 0) return rc;
    FileId mine, named;
    if (f->tryLock(kBuildLockOffset, 1, LockKind::Exclusive) && f->identity(mine) == 0 &&
        env.identity(tmp, named) == 0 && mine == named) {
      out = std::move(f);
      return 0;
    }
    rc = EEXIST;
  }
  return rc;
}

}  // namespace

std::vector<std::string> deadBuilds(Env& env, const std::string& path, bool remove) {
  std::vector<std::string> dead;
  for (const std::string& file : tempFilesBeside(env, path)) {
    std::unique_ptr<File> f;
    if (env.open(file, OpenMode::ReadWrite, f) != 0) continue;
    if (!f->tryLock(kBuildLockOffset, 1, LockKind::Exclusive)) continue;  // being written
    if (remove) {
      FileId opened, named;
      if (f->identity(opened) != 0 || env.identity(file, named) != 0 || !(opened == named))
        continue;
      if (env.remove(file) != 0) continue;
    }
    dead.push_back(file);
  }
  return dead;
}

Status NtxIndex::build(Env& env, const std::string& path, std::string_view keyExpr,
                       uint16_t keyDecimals, bool unique, KeyBatch batch) {
  const uint16_t ks = batch.keySize;
  if (ks == 0 || fmt::maxKeysFor(ks) < 2) {
    return Status{EINVAL, false, "key size " + std::to_string(ks) + " does not fit an index page"};
  }
  const size_t count = batch.recnos.size();
  if (batch.keys.size() != count * ks) return Status{EINVAL, false, "key batch is inconsistent"};
  if (count >= UINT32_MAX) return Status{EFBIG, false, "too many keys"};

  // Another station holding the old file open (shared or exclusive) keeps
  // it from being replaced.
  if (env.exists(path)) {
    std::unique_ptr<File> old;
    int rc = env.open(path, OpenMode::ReadWrite, old);
    if (rc != 0) return Status{rc, false, "cannot replace " + path};
    if (!old->tryLock(fmt::kShareLockOffset, 1, LockKind::Exclusive)) {
      return Status{EACCES, false, path + " is in use"};
    }
  }

  fmt::Header h;
  h.signature = 6;
  h.version = 1;
  h.keySize = ks;
  h.itemSize = static_cast<uint16_t>(ks + 8);
  h.decimals = keyDecimals;
  h.maxKeys = static_cast<uint16_t>(fmt::maxKeysFor(ks));
  h.half = static_cast<uint16_t>(h.maxKeys / 2);
  h.expr.assign(keyExpr.substr(0, fmt::kExprSize - 1));
  h.unique = unique;

  // Sort by (key bytes, recno).
  std::vector<SortItem> items(count);
  for (size_t i = 0; i < count; ++i) {
    items[i] = {headOf(batch.keys.data() + i * ks, ks), static_cast<uint32_t>(i)};
  }
  const char* keys = batch.keys.data();
  const std::vector<uint32_t>& recnos = batch.recnos;
  std::sort(items.begin(), items.end(), [&](const SortItem& a, const SortItem& b) {
    if (a.head != b.head) return a.head < b.head;
    if (ks > 8) {
      int c = std::memcmp(keys + static_cast<size_t>(a.index) * ks + 8,
                          keys + static_cast<size_t>(b.index) * ks + 8, ks - 8u);
      if (c != 0) return c < 0;
    }
    return recnos[a.index] < recnos[b.index];
  });
  std::vector<uint32_t> order;
  order.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const uint32_t ix = items[i].index;
    // A unique index keeps the first record of each key.
    if (unique && !order.empty() &&
        std::memcmp(keys + static_cast<size_t>(order.back()) * ks,
                    keys + static_cast<size_t>(ix) * ks, ks) == 0) {
      continue;
    }
    order.push_back(ix);
  }
  std::vector<SortItem>().swap(items);

  std::string tmp;
  std::unique_ptr<File> file;
  int rc = createBuildFile(env, path, tmp, file);
  if (rc != 0) return Status{rc, false, "cannot create " + tmp};
  deadBuilds(env, path, true);
  // Removed while this build still holds its lock.
  auto fail = [&](int err, const char* what) {
    env.remove(tmp);
    file.reset();
    return Status{err, false, std::string(what) + " " + path};
  };
  PageWriter writer(*file);
  uint32_t root = 0;
  rc = writeTree(batch, h, std::move(order), writer, root);
  if (rc == 0) rc = writer.flush();
  if (rc != 0) return fail(rc, "cannot write");
  h.root = root;
  unsigned char page[kPage];
  fmt::writeHeader(h, page);
  rc = file->writeAt(0, page, kPage);
  if (rc == 0) rc = file->sync();
  if (rc != 0) return fail(rc, "cannot write");
  rc = env.rename(tmp, path);
  if (rc != 0) return fail(rc, "cannot replace");
  file.reset();
  rc = env.syncDir(path);
  if (rc != 0) return Status{rc, false, "cannot sync the folder of " + path};
  return Status{};
}

}  // namespace pos::ntx
