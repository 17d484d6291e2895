// The open index: navigation, insert and remove on the B-tree of an NTX file,
// with a page cache that is trusted while this index keeps its shared lock,
// after that only while the header's version counter stays unchanged (or
// always while the file is held exclusively).
#include <cerrno>

#include "platform/ntx/ntx.h"
#include "platform/ntx/ntx_format.h"
#include "platform/ntx/page_cache.h"

namespace pos::ntx {

namespace {

using fmt::Node;
constexpr uint32_t kPage = fmt::kPageSize;

// One step of a path from the root. For the last frame `i` is the index of
// the current key; for the frames above it `i` is the child index taken.
struct Frame {
  NodeP node;
  int i = 0;
};
using Path = std::vector<Frame>;

void insertKey(Node& n, int at, std::string_view key, uint32_t recno) {
  n.keys.insert(static_cast<size_t>(at) * key.size(), key);
  n.recnos.insert(n.recnos.begin() + at, recno);
  ++n.n;
}

void eraseKey(Node& n, int at, uint16_t ks) {
  n.keys.erase(static_cast<size_t>(at) * ks, ks);
  n.recnos.erase(n.recnos.begin() + at);
  --n.n;
}

void setKey(Node& n, int at, std::string_view key, uint32_t recno) {
  n.keys.replace(static_cast<size_t>(at) * key.size(), key.size(), key);
  n.recnos[static_cast<size_t>(at)] = recno;
}

class NtxImpl final : public NtxIndex {
 public:
  NtxImpl(std::string name, bool exclusive, bool writable, std::unique_ptr<File> file,
          Clock& clock)
      : name_(std::move(name)),
        exclusive_(exclusive),
        writable_(writable),
        file_(std::move(file)),
        clock_(clock),
        readSpanMs_(kReadLockSpanMs - clock.coarseLagMs()),
        cache_(kCachePages) {}
  ~NtxImpl() override { releaseReadLock(); }
  NtxImpl(const NtxImpl&) = delete;
  NtxImpl& operator=(const NtxImpl&) = delete;

  // Reads the header. Opening is no read of the tree: the lock is not kept.
  Status init() {
    {
      Op op(*this, LockKind::Shared, /*forceHeader=*/true);
      if (!op.ok()) return status_;
    }
    releaseReadLock();
    return Status{};
  }

  void releaseReadLock() override {
    if (!readHeld_) return;
    readHeld_ = false;
    file_->unlock(fmt::kIndexLockOffset, 1);
  }
  bool holdsReadLock() const override { return readHeld_; }

  const std::string& keyExpr() const override { return hdr_.expr; }
  uint16_t keySize() const override { return hdr_.keySize; }
  uint16_t keyDecimals() const override { return hdr_.decimals; }
  bool unique() const override { return hdr_.unique; }
  bool listsEveryRecord() const override { return hdr_.signature == 6 && !hdr_.unique; }
  const Status& lastStatus() const override { return status_; }
  int sync() override { return file_->sync(); }

  bool first(Entry& out) override {
    Op op(*this, LockKind::Shared);
    if (!op.ok()) return false;
    Path& st = readPath();
    if (!descendLeftmost(hdr_.root, st)) return false;
    return finish(st, settleForward(st), out);
  }

  bool last(Entry& out) override {
    Op op(*this, LockKind::Shared);
    if (!op.ok()) return false;
    Path& st = readPath();
    if (!descendRightmost(hdr_.root, st)) return false;
    return finish(st, settleBackward(st), out);
  }

  uint32_t recnoBeside(bool forward) const override {
    if (!pathValid_ || lastPath_.empty()) return 0;
    const Frame& f = lastPath_.back();
    const int j = f.i + (forward ? 1 : -1);
    if (!f.node->leaf || j < 0 || j >= f.node->n) return 0;
    return f.node->recnos[static_cast<size_t>(j)];
  }

  bool next(const Entry& cur, Entry& out) override { return neighbour(cur, out, true); }
  bool prev(const Entry& cur, Entry& out) override { return neighbour(cur, out, false); }

  // The entry after (forward) or before `cur`: one step along the path kept
  // from the last read when `cur` is where it ended, else a descent from the
  // root (forward: to the first entry after cur; backward: to the one before
  // the first entry at or after it).
  bool neighbour(const Entry& cur, Entry& out, bool forward) {
    Op op(*this, LockKind::Shared);
    if (!op.ok()) return false;
    const std::string& key = fitInto(searchKey_, cur.key);
    const bool along =
        pathValid_ && cur.recno == currentRecno(lastPath_) && key == currentKey(lastPath_);
    // The kept path moves in place; a descent builds a new one.
    Path& st = along ? lastPath_ : readPath();
    pathValid_ = false;
    if (along) {
      if (!(forward ? stepForward(st) : stepBackward(st))) return false;
    } else {
      if (!descend(key, cur.recno, /*strict=*/forward, st)) return false;
      if (!forward) st.back().i -= 1;
    }
    bool have = forward ? settleForward(st) : settleBackward(st);
    if (have && !after(st, key, cur.recno, forward)) return false;
    return finish(st, have, out);
  }

  // A walk that has just returned `e` holds the path to it, and the test
  // costs a comparison, without the index lock: the entry was in the file
  // when it was read, under the lock, and the callers ask while they hold
  // the lock of e's record, without which no station takes the entry out
  // (one that changed the record's key meanwhile has moved the entry, and
  // then the caller asks for the entry of the new key, which is not the
  // one at hand). With `lookAgain`, or otherwise, it is the descent that a
  // step from `e` would make anyway, and the path is kept for that step.
  bool contains(const Entry& e, bool lookAgain) override {
    const bool atHand =
        pathValid_ && e.recno == currentRecno(lastPath_) && e.key.size() == hdr_.keySize &&
        fmt::compareBytes(e.key.data(), currentKey(lastPath_).data(), hdr_.keySize) == 0;
    if (atHand && !lookAgain) return true;
    Op op(*this, LockKind::Shared);
    if (!op.ok()) return false;
    const std::string& key = fitInto(searchKey_, e.key);
    if (atHand && pathValid_) return true;  // the file is as it was read
    Path& st = readPath();
    pathValid_ = false;
    if (!descend(key, e.recno, /*strict=*/false, st)) return false;
    const bool have = settleForward(st);
    if (!have || currentKey(st) != key || currentRecno(st) != e.recno) return false;
    return finish(st, have, containsScratch_);
  }

  bool seek(std::string_view prefix, Entry& out) override {
    Op op(*this, LockKind::Shared);
    if (!op.ok()) return false;
    // key[0, len) >= prefix  <=>  key >= prefix followed by zero bytes.
    std::string& target = searchKey_;
    const size_t len = prefix.size() < hdr_.keySize ? prefix.size() : hdr_.keySize;
    target.assign(prefix.data(), len);
    target.resize(hdr_.keySize, '\0');
    Path& st = readPath();
    if (!descend(target, 0, /*strict=*/false, st)) return false;
    return finish(st, settleForward(st), out);
  }

  Status insert(const Entry& e) override {
    Op op(*this, LockKind::Exclusive);
    if (!op.ok()) return status_;
    pathValid_ = false;
    std::string key = fit(e.key);
    Path st;
    if (hdr_.unique) {
      // A unique index keeps the first record of each key only.
      if (!descend(key, 0, false, st)) return status_;
      if (settleForward(st) && currentKey(st) == key) return Status{};
    }
    if (!descend(key, e.recno, false, st)) return status_;
    {
      Path probe = st;
      if (settleForward(probe) && currentKey(probe) == key && currentRecno(probe) == e.recno) {
        return Status{};  // already there
      }
    }
    Work w(st);
    const int leafLv = static_cast<int>(w.nodes.size()) - 1;
    insertKey(w.nodes[leafLv], w.idx[leafLv], key, e.recno);
    w.nodes[leafLv].children.push_back(0);
    w.dirty[leafLv] = true;
    for (int lv = leafLv; lv >= 0; --lv) {
      Node& cur = w.nodes[lv];
      if (cur.n <= hdr_.maxKeys) break;
      // Split: keys [0, m) stay, key m goes up, keys (m, n) move right.
      const uint16_t ks = hdr_.keySize;
      const int m = cur.n / 2;
      Node right;
      if (!allocPage(right.off)) return status_;
      right.leaf = cur.leaf;
      right.n = cur.n - m - 1;
      right.keys = cur.keys.substr(static_cast<size_t>(m + 1) * ks);
      right.recnos.assign(cur.recnos.begin() + m + 1, cur.recnos.end());
      right.children.assign(cur.children.begin() + m + 1, cur.children.end());
      std::string upKey(cur.key(m, ks));
      uint32_t upRec = cur.recnos[static_cast<size_t>(m)];
      cur.n = m;
      cur.keys.resize(static_cast<size_t>(m) * ks);
      cur.recnos.resize(static_cast<size_t>(m));
      cur.children.resize(static_cast<size_t>(m) + 1);
      if (!writeNode(right)) return status_;
      if (lv == 0) {
        Node root;
        if (!allocPage(root.off)) return status_;
        root.leaf = false;
        root.n = 1;
        root.keys = upKey;
        root.recnos = {upRec};
        root.children = {cur.off, right.off};
        if (!writeNode(root)) return status_;
        hdr_.root = root.off;
      } else {
        Node& par = w.nodes[lv - 1];
        const int c = w.idx[lv - 1];
        insertKey(par, c, upKey, upRec);
        par.children.insert(par.children.begin() + c + 1, right.off);
        w.dirty[lv - 1] = true;
      }
    }
    if (!w.flush(*this)) return status_;
    return commitHeader() ? Status{} : status_;
  }

  Status remove(const Entry& e) override {
    Op op(*this, LockKind::Exclusive);
    if (!op.ok()) return status_;
    pathValid_ = false;
    const uint16_t ks = hdr_.keySize;
    std::string key = fit(e.key);
    Path st;
    if (!descend(key, e.recno, false, st)) return status_;
    if (!settleForward(st) || currentKey(st) != key || currentRecno(st) != e.recno) {
      return Status{};  // not in the index
    }
    std::string repKey;
    uint32_t repRec = 0;
    const size_t found = st.size() - 1;
    if (!st.back().node->leaf) {
      // Replace the key by its predecessor, the last key of the leaf that
      // ends the subtree before it, and remove that one from its leaf.
      const int j = st.back().i;
      if (!descendRightmost(st.back().node->children[static_cast<size_t>(j)], st)) return status_;
      if (st.back().i < 0) return corruptStatus("empty page " + std::to_string(st.back().node->off));
      repKey = std::string(st.back().node->key(st.back().i, ks));
      repRec = st.back().node->recnos[static_cast<size_t>(st.back().i)];
    }
    Work w(st);
    const int leafLv = static_cast<int>(w.nodes.size()) - 1;
    if (static_cast<size_t>(leafLv) != found) {
      setKey(w.nodes[found], w.idx[found], repKey, repRec);
      w.dirty[found] = true;
    }
    eraseKey(w.nodes[leafLv], w.idx[leafLv], ks);
    w.nodes[leafLv].children.pop_back();
    w.dirty[leafLv] = true;
    const int minFill = hdr_.half;
    for (int lv = leafLv; lv > 0; --lv) {
      Node& cur = w.nodes[lv];
      if (cur.n >= minFill) break;
      Node& par = w.nodes[lv - 1];
      const int c = w.idx[lv - 1];
      w.dirty[lv - 1] = true;
      Node left, right;
      bool haveLeft = false, haveRight = false;
      if (c > 0) {
        if (!loadCopy(par.children[static_cast<size_t>(c - 1)], left)) return status_;
        if (left.leaf != cur.leaf) return corruptStatus("leaves at different depths");
        haveLeft = true;
        if (left.n > minFill) {
          // Borrow the left sibling's last key through the parent.
          insertKey(cur, 0, par.key(c - 1, ks), par.recnos[static_cast<size_t>(c - 1)]);
          cur.children.insert(cur.children.begin(), left.children.back());
          setKey(par, c - 1, left.key(left.n - 1, ks), left.recnos.back());
          eraseKey(left, left.n - 1, ks);
          left.children.pop_back();
          if (!writeNode(left)) return status_;
          break;
        }
      }
      if (c < par.n) {
        if (!loadCopy(par.children[static_cast<size_t>(c + 1)], right)) return status_;
        if (right.leaf != cur.leaf) return corruptStatus("leaves at different depths");
        haveRight = true;
        if (right.n > minFill) {
          // Borrow the right sibling's first key through the parent.
          insertKey(cur, cur.n, par.key(c, ks), par.recnos[static_cast<size_t>(c)]);
          cur.children.push_back(right.children.front());
          setKey(par, c, right.key(0, ks), right.recnos.front());
          eraseKey(right, 0, ks);
          right.children.erase(right.children.begin());
          if (!writeNode(right)) return status_;
          break;
        }
      }
      if (haveLeft) {
        // left + separator + cur into left; cur's page is freed.
        insertKey(left, left.n, par.key(c - 1, ks), par.recnos[static_cast<size_t>(c - 1)]);
        left.keys += cur.keys;
        left.recnos.insert(left.recnos.end(), cur.recnos.begin(), cur.recnos.end());
        left.children.insert(left.children.end(), cur.children.begin(), cur.children.end());
        left.n += cur.n;
        eraseKey(par, c - 1, ks);
        par.children.erase(par.children.begin() + c);
        if (!writeNode(left) || !freePage(cur.off)) return status_;
        w.dirty[lv] = false;
      } else if (haveRight) {
        // cur + separator + right into cur; right's page is freed.
        insertKey(cur, cur.n, par.key(c, ks), par.recnos[static_cast<size_t>(c)]);
        cur.keys += right.keys;
        cur.recnos.insert(cur.recnos.end(), right.recnos.begin(), right.recnos.end());
        cur.children.insert(cur.children.end(), right.children.begin(), right.children.end());
        cur.n += right.n;
        eraseKey(par, c, ks);
        par.children.erase(par.children.begin() + c + 1);
        if (!freePage(right.off)) return status_;
      } else {
        break;  // an only child (a branch page without keys): nothing to join
      }
    }
    Node& root = w.nodes[0];
    if (root.n == 0 && !root.leaf) {
      // The root lost its last key: its only child becomes the root.
      hdr_.root = root.children[0];
      if (!freePage(root.off)) return status_;
      w.dirty[0] = false;
    }
    if (!w.flush(*this)) return status_;
    return commitHeader() ? Status{} : status_;
  }

 private:
  // Holds the index lock for one operation and brings the header up to date.
  // A read keeps the shared lock when it ends (see releaseReadLock()); while
  // it is kept no station can change the file, so the header needs no new
  // look. A change gives a kept shared lock back before it waits for the
  // exclusive one (two stations turning shared into exclusive in place
  // would wait for each other), and gives the exclusive one back at its end.
  // An exclusive open takes no locks.
  class Op {
   public:
    Op(NtxImpl& ix, LockKind kind, bool forceHeader = false) : ix_(ix), kind_(kind) {
      if (!ix_.status_.ok() || !ix_.status_.why.empty()) ix_.status_ = Status{};
      if (kind == LockKind::Exclusive) ix_.releaseReadLock();
      if (kind == LockKind::Exclusive && !ix_.writable_) {
        ix_.status_.err = EACCES;
        ix_.status_.why = ix_.name_ + " is open read-only";
        return;
      }
      bool fresh = false;  // the lock was taken just now
      if (!ix_.exclusive_) {
        if (kind == LockKind::Shared && ix_.readHeld_) {
          // The span on the coarse clock, whose lag is taken off the bound
          // (readSpanMs_).
          const int64_t held = ix_.clock_.coarseNowMs() - ix_.readSince_;
          if (ix_.readOps_ >= kReadLockSpanOps || held >= ix_.readSpanMs_) {
            ix_.releaseReadLock();  // a waiting writer gets in here
          }
        }
        if (kind == LockKind::Exclusive || !ix_.readHeld_) {
          int rc = ix_.file_->waitLock(fmt::kIndexLockOffset, 1, kind);
          if (rc != 0) {
            ix_.status_.err = rc;
            ix_.status_.why = "index lock refused";
            return;
          }
          fresh = true;
          if (kind == LockKind::Shared) {
            ix_.readHeld_ = true;
            ix_.readSince_ = ix_.clock_.coarseNowMs();
            ix_.readOps_ = 0;
          } else {
            writeLocked_ = true;
          }
        }
        if (kind == LockKind::Shared) ++ix_.readOps_;
      }
      if (fresh || forceHeader || !ix_.trusted_) {
        if (!ix_.refreshHeader(forceHeader || !ix_.trusted_)) return;
      }
      ok_ = true;
    }
    ~Op() {
      if (writeLocked_) ix_.file_->unlock(fmt::kIndexLockOffset, 1);
      // A read that failed keeps nothing: the cache is dropped and the next
      // read starts from the header under a new lock.
      if (kind_ == LockKind::Shared && !ix_.status_.ok()) ix_.releaseReadLock();
    }
    Op(const Op&) = delete;
    Op& operator=(const Op&) = delete;
    bool ok() const { return ok_; }

   private:
    NtxImpl& ix_;
    LockKind kind_;
    bool writeLocked_ = false;
    bool ok_ = false;
  };

  // Mutable copies of the nodes along a path, with the pages to write.
  struct Work {
    std::vector<Node> nodes;
    std::vector<int> idx;
    std::vector<bool> dirty;
    explicit Work(const Path& st) {
      for (const Frame& f : st) {
        nodes.push_back(*f.node);
        idx.push_back(f.i);
        dirty.push_back(false);
      }
    }
    bool flush(NtxImpl& ix) {
      for (size_t i = 0; i < nodes.size(); ++i) {
        if (dirty[i] && !ix.writeNode(nodes[i])) return false;
      }
      return true;
    }
  };

  bool corrupt(std::string why) {
    status_.corrupt = true;
    status_.why = std::move(why);
    dropCache();
    return false;
  }
  Status corruptStatus(std::string why) {
    corrupt(std::move(why));
    return status_;
  }
  bool ioError(int rc, std::string why) {
    status_.err = rc;
    status_.why = std::move(why);
    dropCache();
    return false;
  }
  void dropCache() {
    trusted_ = false;
    cache_.clear();
    pathValid_ = false;
    lastPath_.clear();
  }

  std::string fit(std::string_view key) const {
    std::string k;
    fitInto(k, key);
    return k;
  }
  // The same into `out`, whose storage is reused.
  const std::string& fitInto(std::string& out, std::string_view key) const {
    out.assign(key.data(), key.size() < hdr_.keySize ? key.size() : hdr_.keySize);
    out.resize(hdr_.keySize, ' ');
    return out;
  }

  // Every change of the index increases the version and rewrites the
  // fields that commitHeader() writes, so while the header's bytes read the
  // same there the cached pages and the known file size still hold.
  bool headerUnchanged(const unsigned char* h) const {
    return fmt::rd16(h) == hdr_.signature && fmt::rd16(h + 2) == hdr_.version &&
           fmt::rd32(h + 4) == hdr_.root && fmt::rd32(h + 8) == hdr_.freeHead;
  }

  bool refreshHeader(bool first) {
    // The header as every station sees it, without a read call (read under
    // the index lock, so no writer is halfway through it). The mapping is
    // only there where the file system keeps it in step with every station
    // (File::mapPrefix refuses it elsewhere); then the header is read.
    if (!first && trusted_) {
      if (!headerMap_) headerMap_ = file_->mapPrefix(kPage);
      if (headerMap_ && headerUnchanged(headerMap_)) return true;
    }
    unsigned char page[kPage];
    size_t got = 0;
    int rc = file_->readAt(0, page, kPage, got);
    if (rc != 0) return ioError(rc, "cannot read the index header");
    if (got != kPage) return corrupt("index file shorter than its header");
    if (!first && trusted_ && headerUnchanged(page)) return true;
    uint64_t size = 0;
    rc = file_->size(size);
    if (rc != 0) return ioError(rc, "cannot read the index size");
    fmt::Header h;
    std::string why = fmt::parseHeader(page, size, h);
    if (!why.empty()) return corrupt(why);
    if (!first && (h.keySize != hdr_.keySize || h.maxKeys != hdr_.maxKeys || h.half != hdr_.half)) {
      return corrupt("index header changed its layout");
    }
    dropCache();  // another station changed the index
    hdr_ = std::move(h);
    fileSize_ = size;
    trusted_ = true;
    return true;
  }

  bool loadPage(uint32_t off, NodeP& out) {
    out = cache_.get(off);
    return out ? true : readPage(off, out);
  }

  // A page not in the cache: read, parsed and cached.
  [[gnu::noinline]] bool readPage(uint32_t off, NodeP& out) {
    unsigned char page[kPage];
    size_t got = 0;
    int rc = file_->readAt(off, page, kPage, got);
    if (rc != 0) return ioError(rc, "cannot read index page " + std::to_string(off));
    if (got != kPage) return corrupt("index page " + std::to_string(off) + " beyond the end");
    Node node;
    std::string why = fmt::parsePage(page, off, hdr_, fileSize_, node);
    if (!why.empty()) return corrupt(why);
    out = NodeP::make(std::move(node), ++serial_);
    cache_.put(out, stepping_);
    return true;
  }

  bool loadCopy(uint32_t off, Node& out) {
    NodeP p;
    if (!loadPage(off, p)) return false;
    out = *p;
    return true;
  }

  bool writeNode(const Node& node) {
    unsigned char page[kPage];
    fmt::writePage(node, hdr_, page);
    int rc = file_->writeAt(node.off, page, kPage);
    if (rc != 0) return ioError(rc, "cannot write index page");
    cache_.put(NodeP::make(node, ++serial_));
    return true;
  }

  bool allocPage(uint32_t& off) {
    if (hdr_.freeHead != 0) {
      off = hdr_.freeHead;
      unsigned char b[4];
      size_t got = 0;
      int rc = file_->readAt(off, b, 4, got);
      if (rc != 0) return ioError(rc, "cannot read a free index page");
      if (got != 4) return corrupt("free page beyond the end");
      uint32_t nextFree = fmt::rd32(b);
      if (nextFree != 0 && (nextFree % kPage != 0 || nextFree == off ||
                            static_cast<uint64_t>(nextFree) + kPage > fileSize_)) {
        return corrupt("free page list points outside the file");
      }
      hdr_.freeHead = nextFree;
      cache_.erase(off);
      return true;
    }
    uint64_t end = (fileSize_ + kPage - 1) / kPage * kPage;
    if (end + kPage > UINT32_MAX) return ioError(EFBIG, "index file full");
    off = static_cast<uint32_t>(end);
    fileSize_ = end + kPage;
    return true;
  }

  bool freePage(uint32_t off) {
    unsigned char page[kPage] = {};
    fmt::wr32(page, hdr_.freeHead);
    int rc = file_->writeAt(off, page, kPage);
    if (rc != 0) return ioError(rc, "cannot write index page");
    cache_.erase(off);
    hdr_.freeHead = off;
    return true;
  }

  bool commitHeader() {
    hdr_.version = static_cast<uint16_t>(hdr_.version + 1);
    unsigned char page[kPage];
    fmt::writeHeader(hdr_, page);
    // The expression field and the rest of the header page keep their bytes;
    // only the changing fields are written.
    int rc = file_->writeAt(0, page, 12);
    if (rc != 0) return ioError(rc, "cannot write the index header");
    return true;
  }

  // Descends from the root to a leaf; each frame's i is the first key that
  // is > (key, recno) when strict, >= otherwise.
  bool descend(std::string_view key, uint32_t recno, bool strict, Path& st) {
    st.clear();
    uint32_t off = hdr_.root;
    const uint16_t ks = hdr_.keySize;
    for (;;) {
      if (st.size() >= static_cast<size_t>(fmt::kMaxDepth)) return corrupt("index tree too deep");
      NodeP p;
      if (!loadPage(off, p) || !underParent(st, p)) return false;
      // Binary search over the page's keys, its next step chosen without a
      // branch: the compared keys fall either way at random.
      int lo = 0, len = p->n;
      while (len > 0) {
        const int half = len / 2;
        const int mid = lo + half;
        const int c =
            fmt::compareEntry(p->key(mid, ks), p->recnos[static_cast<size_t>(mid)], key, recno);
        const bool before = strict ? c <= 0 : c < 0;  // the entry lies before the first wanted
        lo = before ? mid + 1 : lo;
        len = before ? len - half - 1 : half;
      }
      const bool leaf = p->leaf;
      if (!leaf) off = p->children[static_cast<size_t>(lo)];
      st.push_back({std::move(p), lo});
      if (leaf) return true;
    }
  }

  bool descendLeftmost(uint32_t off, Path& st) {
    for (;;) {
      if (st.size() >= static_cast<size_t>(fmt::kMaxDepth)) return corrupt("index tree too deep");
      NodeP p;
      if (!loadPage(off, p) || !underParent(st, p)) return false;
      st.push_back({p, 0});
      if (p->leaf) return true;
      off = p->children[0];
    }
  }

  bool descendRightmost(uint32_t off, Path& st) {
    for (;;) {
      if (st.size() >= static_cast<size_t>(fmt::kMaxDepth)) return corrupt("index tree too deep");
      NodeP p;
      if (!loadPage(off, p) || !underParent(st, p)) return false;
      if (p->leaf) {
        st.push_back({p, p->n - 1});
        return true;
      }
      st.push_back({p, p->n});
      off = p->children[static_cast<size_t>(p->n)];
    }
  }

  // A page reached from the last frame of `st` (through its child i) holds
  // keys between the parent's keys on either side of that child: otherwise a
  // page pointer leads into another part of the tree, and a descent or a
  // step would pass over entries or come back to ones already passed.
  // (Two compares, once for each page under each parent as they are now.)
  bool underParent(const Path& st, const NodeP& page) {
    return st.empty() || page.checkedUnder(st.back().node, st.back().i) ||
           checkUnderParent(st, page);
  }
  [[gnu::noinline]] bool checkUnderParent(const Path& st, const NodeP& page) {
    if (page->n == 0) return true;
    const Frame& up = st.back();
    const Node& child = *page;
    const Node& parent = *up.node;
    const int i = up.i;
    const uint16_t ks = hdr_.keySize;
    const bool lowOk =
        i <= 0 || fmt::compareEntry(child.key(0, ks), child.recnos.front(), parent.key(i - 1, ks),
                                    parent.recnos[static_cast<size_t>(i - 1)]) > 0;
    const bool highOk =
        i >= parent.n ||
        fmt::compareEntry(child.key(child.n - 1, ks), child.recnos.back(), parent.key(i, ks),
                          parent.recnos[static_cast<size_t>(i)]) < 0;
    if (lowOk && highOk) {
      page.markCheckedUnder(up.node, i);
      return true;
    }
    return corrupt("index page " + std::to_string(child.off) + " out of order under page " +
                   std::to_string(parent.off));
  }

  // Pops finished pages until the last frame names a key; false at the end.
  static bool settleForward(Path& st) {
    while (!st.empty() && st.back().i >= st.back().node->n) st.pop_back();
    return !st.empty();
  }
  static bool settleBackward(Path& st) {
    while (!st.empty() && st.back().i < 0) {
      st.pop_back();
      if (!st.empty()) st.back().i -= 1;
    }
    return !st.empty();
  }

  // From the current key to the one after / before it (then settle).
  bool stepForward(Path& st) {
    Frame& t = st.back();
    t.i += 1;
    if (t.node->leaf) return true;
    stepping_ = true;
    bool ok = descendLeftmost(t.node->children[static_cast<size_t>(t.i)], st);
    stepping_ = false;
    return ok;
  }
  bool stepBackward(Path& st) {
    Frame& t = st.back();
    if (t.node->leaf) {
      t.i -= 1;
      return true;
    }
    stepping_ = true;
    bool ok = descendRightmost(t.node->children[static_cast<size_t>(t.i)], st);
    stepping_ = false;
    return ok;
  }

  std::string_view currentKey(const Path& st) const {
    return st.back().node->key(st.back().i, hdr_.keySize);
  }
  static uint32_t currentRecno(const Path& st) {
    return st.back().node->recnos[static_cast<size_t>(st.back().i)];
  }

  // Guards callers' loops: a step must move strictly forward (or backward).
  bool after(const Path& st, std::string_view key, uint32_t recno, bool forward) {
    int c = fmt::compareEntry(currentKey(st), currentRecno(st), key, recno);
    if (forward ? c > 0 : c < 0) return true;
    return corrupt("index keys out of order");
  }

  bool finish(Path& st, bool have, Entry& out) {
    if (!status_.ok()) return false;
    if (!have) {
      pathValid_ = false;
      return false;
    }
    out.key.assign(currentKey(st));
    out.recno = currentRecno(st);
    if (&st != &lastPath_) {
      lastPath_.swap(st);
      st.clear();
    }
    pathValid_ = true;
    return true;
  }

  // The path a read builds, empty: the spare one, so that reads allocate
  // nothing (finish() swaps it with the path kept).
  Path& readPath() {
    spare_.clear();
    return spare_;
  }

  std::string name_;  // file name, for messages
  bool exclusive_;
  bool writable_;
  std::unique_ptr<File> file_;
  Clock& clock_;
  // The shared index lock kept between reads: since when (the coarse
  // reading of clock_) and for how many reads.
  bool readHeld_ = false;
  int64_t readSince_ = 0;
  int readOps_ = 0;
  // The span on the coarse reading: kReadLockSpanMs less its lag.
  const int64_t readSpanMs_;
  fmt::Header hdr_;
  uint64_t fileSize_ = 0;
  bool trusted_ = false;  // hdr_, fileSize_ and the cache match the file
  const uint8_t* headerMap_ = nullptr;  // page 0, shared with every station
  PageCache cache_;
  Status status_;
  // The path to the entry last returned, for a cheap next() / prev().
  Path lastPath_;
  Path spare_;
  std::string searchKey_;  // the key a read searches for, kept for its storage
  Entry containsScratch_;  // what contains() found, kept for its storage
  uint64_t serial_ = 0;  // of the last page object made
  bool pathValid_ = false;  // lastPath_ ends at the entry last returned
  bool stepping_ = false;  // pages loaded now go to the cache's cold end
};

}  // namespace

Status NtxIndex::open(Env& env, const std::string& path, bool exclusive,
                      std::unique_ptr<NtxIndex>& out) {
  std::unique_ptr<File> file;
  bool writable = true;
  int rc = env.open(path, OpenMode::ReadWrite, file);
  if (rc == EACCES || rc == EROFS || rc == EPERM) {
    writable = false;
    rc = env.open(path, OpenMode::Read, file);
  }
  if (rc != 0) return Status{rc, false, "cannot open " + path};
  if (!file->tryLock(fmt::kShareLockOffset, 1, exclusive ? LockKind::Exclusive : LockKind::Shared)) {
    return Status{EACCES, false, path + " is in use"};
  }
  auto impl = std::make_unique<NtxImpl>(path, exclusive, writable, std::move(file), env.clock());
  Status s = impl->init();
  if (!s.ok()) return s;
  out = std::move(impl);
  return Status{};
}

}  // namespace pos::ntx
