#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <set>

#include "platform/env/counting_env.h"
#include "platform/ntx/ntx.h"
#include "platform/ntx/ntx_format.h"
#include "platform/ntx/page_cache.h"
#include "platform/testing/temp_dir.h"

namespace pos::ntx {
namespace {

class NtxTest : public ::testing::Test {
 protected:
  std::string file(const std::string& name) const { return dir_.file(name); }

  std::unique_ptr<NtxIndex> openIx(const std::string& path, bool exclusive = false) {
    std::unique_ptr<NtxIndex> ix;
    Status s = NtxIndex::open(env_, path, exclusive, ix);
    EXPECT_TRUE(s.ok()) << s.err << " " << s.why;
    return ix;
  }

  // Every entry of the index, walked with first()/next().
  static std::vector<Entry> walkForward(NtxIndex& ix) {
    std::vector<Entry> out;
    Entry e;
    for (bool ok = ix.first(e); ok; ok = ix.next(Entry(e), e)) out.push_back(e);
    EXPECT_TRUE(ix.lastStatus().ok()) << ix.lastStatus().why;
    return out;
  }
  static std::vector<Entry> walkBackward(NtxIndex& ix) {
    std::vector<Entry> out;
    Entry e;
    for (bool ok = ix.last(e); ok; ok = ix.prev(Entry(e), e)) out.push_back(e);
    EXPECT_TRUE(ix.lastStatus().ok()) << ix.lastStatus().why;
    std::reverse(out.begin(), out.end());
    return out;
  }

  void writeRaw(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::unique_ptr<File> f;
    ASSERT_EQ(env_.open(path, OpenMode::Create, f), 0);
    ASSERT_EQ(f->writeAt(0, bytes.data(), bytes.size()), 0);
  }
  std::vector<unsigned char> readRaw(const std::string& path) {
    std::unique_ptr<File> f;
    EXPECT_EQ(env_.open(path, OpenMode::Read, f), 0);
    uint64_t size = 0;
    f->size(size);
    std::vector<unsigned char> bytes(size);
    size_t got = 0;
    f->readAt(0, bytes.data(), bytes.size(), got);
    return bytes;
  }

  VirtualClock clock_;
  PosixEnv env_{clock_};
  testing::TempDir dir_;
};

bool sameEntries(const std::vector<Entry>& a, const std::vector<Entry>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].key != b[i].key || a[i].recno != b[i].recno) return false;
  }
  return true;
}

std::vector<Entry> sortedEntries(const KeyBatch& b) {
  std::vector<Entry> v;
  for (size_t i = 0; i < b.size(); ++i) {
    v.push_back({b.keys.substr(i * b.keySize, b.keySize), b.recnos[i]});
  }
  std::sort(v.begin(), v.end(), [](const Entry& x, const Entry& y) {
    return x.key != y.key ? x.key < y.key : x.recno < y.recno;
  });
  return v;
}

// Random keys over a small alphabet so that duplicates occur; recnos unique.
KeyBatch randomBatch(uint16_t keySize, size_t n, uint32_t seed, int alphabet = 4) {
  std::mt19937 rng(seed);
  KeyBatch b;
  b.keySize = keySize;
  std::vector<uint32_t> recnos(n);
  for (size_t i = 0; i < n; ++i) recnos[i] = static_cast<uint32_t>(i + 1);
  std::shuffle(recnos.begin(), recnos.end(), rng);
  for (size_t i = 0; i < n; ++i) {
    std::string key(keySize, ' ');
    size_t len = std::min<size_t>(keySize, 3);
    for (size_t j = 0; j < len; ++j) key[j] = static_cast<char>('A' + rng() % alphabet);
    if (keySize > 3 && rng() % 2) key[keySize - 1] = static_cast<char>(0xE0 + rng() % 4);
    b.add(key, recnos[i]);
  }
  return b;
}

// Page reads: the reads of every file opened through `env` other than of
// the header.
long pageReads(const CountingEnv& env) { return env.total().reads - env.total().headerReads; }

TEST_F(NtxTest, BuildChecksAcrossSizesAndKeySizes) {
  for (uint16_t ks : {uint16_t{1}, uint16_t{10}, uint16_t{13}, uint16_t{100}, uint16_t{250}}) {
    const size_t max = static_cast<size_t>(fmt::maxKeysFor(ks));
    for (size_t n : {size_t{0}, size_t{1}, max, max + 1, 2 * max + 1, size_t{10000}}) {
      SCOPED_TRACE("key size " + std::to_string(ks) + ", keys " + std::to_string(n));
      KeyBatch b = randomBatch(ks, n, static_cast<uint32_t>(ks * 7919 + n));
      std::vector<Entry> want = sortedEntries(b);
      std::string path = file("b.ntx");
      Status s = NtxIndex::build(env_, path, "FIELD", 0, false, std::move(b));
      ASSERT_TRUE(s.ok()) << s.why;
      std::vector<Entry> got;
      ASSERT_EQ(checkTree(env_, path, &got), "");
      EXPECT_TRUE(sameEntries(got, want));
      auto ix = openIx(path);
      ASSERT_TRUE(ix);
      EXPECT_EQ(ix->keySize(), ks);
      EXPECT_EQ(ix->keyExpr(), "FIELD");
      EXPECT_TRUE(sameEntries(walkForward(*ix), want));
      EXPECT_TRUE(sameEntries(walkBackward(*ix), want));
    }
  }
}

TEST_F(NtxTest, HeaderFieldsOfABuiltFile) {
  KeyBatch b;
  b.keySize = 13;
  b.add("X", 1);
  std::string path = file("h.ntx");
  ASSERT_TRUE(NtxIndex::build(env_, path, "M_URT", 2, true, b).ok());
  auto bytes = readRaw(path);
  ASSERT_EQ(bytes.size(), 2048u);
  EXPECT_EQ(fmt::rd16(&bytes[0]), 6);
  EXPECT_EQ(fmt::rd32(&bytes[4]), 1024u);
  EXPECT_EQ(fmt::rd32(&bytes[8]), 0u);
  EXPECT_EQ(fmt::rd16(&bytes[12]), 21);
  EXPECT_EQ(fmt::rd16(&bytes[14]), 13);
  EXPECT_EQ(fmt::rd16(&bytes[16]), 2);
  EXPECT_EQ(fmt::rd16(&bytes[18]), 43);
  EXPECT_EQ(fmt::rd16(&bytes[20]), 21);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[22])), "M_URT");
  EXPECT_EQ(bytes[278], 1);
  EXPECT_EQ(fmt::maxKeysFor(10), 50);
  auto ix = openIx(path);
  EXPECT_TRUE(ix->unique());
  EXPECT_EQ(ix->keyDecimals(), 2);

  // readHeader gives the same, and the condition bit of the signature.
  IndexHeader h;
  ASSERT_TRUE(readHeader(env_, path, h).ok());
  EXPECT_EQ(h.keyExpr, "M_URT");
  EXPECT_EQ(h.keySize, 13);
  EXPECT_EQ(h.keyDecimals, 2);
  EXPECT_TRUE(h.unique);
  EXPECT_FALSE(h.conditional());
  bytes[0] = 7;
  writeRaw(path, bytes);
  ASSERT_TRUE(readHeader(env_, path, h).ok());
  EXPECT_TRUE(h.conditional());
  bytes[0] = 5;
  writeRaw(path, bytes);
  Status st = readHeader(env_, path, h);
  EXPECT_TRUE(st.corrupt);
  EXPECT_NE(st.why.find("signature"), std::string::npos) << st.why;
  st = readHeader(env_, file("none.ntx"), h);
  EXPECT_EQ(st.err, ENOENT);
  EXPECT_FALSE(st.corrupt);
}

TEST_F(NtxTest, SeekPrefixRules) {
  KeyBatch b;
  b.keySize = 6;
  // Equal keys added out of recno order: the seek must give the lowest.
  b.add("ABC", 9);
  b.add("ABC", 3);
  b.add("ABC", 5);
  b.add("ABCD", 4);
  b.add("AB", 8);
  b.add("B", 1);
  b.add("abc", 2);
  std::string path = file("s.ntx");
  ASSERT_TRUE(NtxIndex::build(env_, path, "K", 0, false, b).ok());
  auto ix = openIx(path);
  struct Case {
    std::string prefix;
    bool found;
    std::string key;
    uint32_t recno;
  } cases[] = {
      {"", true, "AB    ", 8},           // empty prefix: first entry
      {"A", true, "AB    ", 8},          // shorter prefix
      {"ABC", true, "ABC   ", 3},        // equal keys: lowest recno
      {"ABC ", true, "ABC   ", 3},       // trailing blank counts...
      {"ABCD", true, "ABCD  ", 4},       // ...so "ABCD" is not "ABC "
      {"ABC   XYZ", true, "ABC   ", 3},  // longer than the key: cut
      {"ABCDEFGH", true, "B     ", 1},   // cut to "ABCDEF": next key up
      {"AA", true, "AB    ", 8},         // not present: next one up
      {"a", true, "abc   ", 2},          // case-sensitive
      {"b", false, "", 0},               // past the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("prefix '" + c.prefix + "'");
    Entry e;
    ASSERT_EQ(ix->seek(c.prefix, e), c.found);
    if (c.found) {
      EXPECT_EQ(e.key, c.key);
      EXPECT_EQ(e.recno, c.recno);
    }
    EXPECT_TRUE(ix->lastStatus().ok());
  }
  // Seek then step both ways: next() / prev() continue from the seek.
  Entry e, n;
  ASSERT_TRUE(ix->seek("ABC", e));
  ASSERT_TRUE(ix->next(e, n));
  EXPECT_EQ(n.recno, 5u);
  ASSERT_TRUE(ix->prev(e, n));
  EXPECT_EQ(n.recno, 8u);
  // next()/prev() of an entry that is not in the index.
  ASSERT_TRUE(ix->next(Entry{"ABC", 4}, n));
  EXPECT_EQ(n.recno, 5u);
  ASSERT_TRUE(ix->prev(Entry{"ABC", 4}, n));
  EXPECT_EQ(n.recno, 3u);
  EXPECT_FALSE(ix->next(Entry{"abc", 2}, n));
  EXPECT_FALSE(ix->prev(Entry{"AB", 8}, n));
}

TEST_F(NtxTest, SeekAndStepInLargeMultiLevelTree) {
  KeyBatch b = randomBatch(10, 20000, 42, 6);
  std::vector<Entry> all = sortedEntries(b);
  std::string path = file("l.ntx");
  ASSERT_TRUE(NtxIndex::build(env_, path, "K", 0, false, b).ok());
  auto ix = openIx(path);
  std::mt19937 rng(7);
  long hints = 0, steps = 0;
  for (int t = 0; t < 300; ++t) {
    std::string prefix;
    size_t len = rng() % 4;
    for (size_t j = 0; j < len; ++j) prefix += static_cast<char>('A' + rng() % 7);
    auto it = std::find_if(all.begin(), all.end(),
                           [&](const Entry& x) { return x.key.compare(0, len, prefix) >= 0; });
    Entry e;
    bool found = ix->seek(prefix, e);
    ASSERT_EQ(found, it != all.end()) << prefix;
    if (!found) continue;
    EXPECT_EQ(e.key, it->key);
    EXPECT_EQ(e.recno, it->recno);
    // A few steps either way from there. Before each step the read-ahead
    // hint names the entry the step comes to, or nothing.
    size_t pos = static_cast<size_t>(it - all.begin());
    Entry cur = e;
    for (int s = 0; s < 60 && pos + 1 < all.size(); ++s, ++pos) {
      const uint32_t hint = ix->recnoBeside(true);
      ASSERT_TRUE(ix->next(cur, cur));
      EXPECT_EQ(cur.recno, all[pos + 1].recno);
      EXPECT_TRUE(hint == 0 || hint == cur.recno);
      hints += hint != 0;
      ++steps;
    }
    for (int s = 0; s < 120 && pos > 0; ++s, --pos) {
      const uint32_t hint = ix->recnoBeside(false);
      ASSERT_TRUE(ix->prev(cur, cur));
      EXPECT_EQ(cur.recno, all[pos - 1].recno);
      EXPECT_TRUE(hint == 0 || hint == cur.recno);
      hints += hint != 0;
      ++steps;
    }
  }
  EXPECT_GT(hints, steps * 9 / 10) << "the hint is there for nearly every step";
}


// Keys compare as unsigned bytes, as memcmp does, whatever their length.
TEST(NtxFormat, CompareBytesAgreesWithMemcmp) {
  std::mt19937 rng(11);
  auto sign = [](int v) { return (v > 0) - (v < 0); };
  for (int t = 0; t < 20000; ++t) {
    const size_t n = rng() % 40;
    auto byte = [&] { return static_cast<char>(rng() % 4 == 0 ? 0xC0 + rng() % 3 : 'A' + rng() % 3); };
    std::string a(n, '\0'), b(n, '\0');
    for (char& c : a) c = byte();
    if (rng() % 2 == 0) {
      for (char& c : b) c = byte();  // differs anywhere, often in several bytes
    } else {
      b = a;  // equal, or one byte apart
      if (n > 0 && rng() % 4 != 0) b[rng() % n] = byte();
    }
    ASSERT_EQ(sign(fmt::compareBytes(a.data(), b.data(), n)), sign(std::memcmp(a.data(), b.data(), n)))
        << a << " " << b;
  }
}

// Random inserts and removes against a model, with a full check after each
// batch: splits, borrows, merges, root changes and page reuse all happen.
TEST_F(NtxTest, RandomInsertRemoveMatchesModel) {
  struct Shape {
    uint16_t keySize;
    int alphabet;
  };
  for (Shape shape : {Shape{1, 30}, Shape{10, 3}, Shape{13, 5}, Shape{250, 4}}) {
    for (uint32_t seed = 1; seed <= 6; ++seed) {
      SCOPED_TRACE("key size " + std::to_string(shape.keySize) + ", seed " + std::to_string(seed));
      std::mt19937 rng(seed);
      const uint16_t ks = shape.keySize;
      // Start from a built index of some size (possibly empty).
      KeyBatch b = randomBatch(ks, rng() % 300, seed, shape.alphabet);
      std::set<std::pair<std::string, uint32_t>> model;
      for (size_t i = 0; i < b.size(); ++i) model.insert({b.keys.substr(i * ks, ks), b.recnos[i]});
      std::string path = file("r.ntx");
      ASSERT_TRUE(NtxIndex::build(env_, path, "K", 0, false, b).ok());
      auto ix = openIx(path, seed % 2 == 0);
      ASSERT_TRUE(ix);
      uint32_t nextRec = 1000;
      for (int batch = 0; batch < 12; ++batch) {
        // Alternate phases that grow and shrink the tree.
        const int insertPct = batch % 3 == 2 ? 20 : 65;
        for (int op = 0; op < 250; ++op) {
          if (static_cast<int>(rng() % 100) < insertPct || model.empty()) {
            std::string key(ks, ' ');
            for (size_t j = 0; j < std::min<size_t>(ks, 3); ++j) {
              key[j] = static_cast<char>('A' + rng() % shape.alphabet);
            }
            // Mostly new records, sometimes an entry already present.
            uint32_t rec = rng() % 10 == 0 && !model.empty() ? model.begin()->second : ++nextRec;
            if (rec != nextRec) key = model.begin()->first;
            Status s = ix->insert({key, rec});
            ASSERT_TRUE(s.ok()) << s.why;
            model.insert({key, rec});
          } else {
            auto it = model.begin();
            std::advance(it, rng() % model.size());
            auto victim = *it;
            if (rng() % 8 == 0) victim.second += 100000;  // absent: a no-op
            Status s = ix->remove({victim.first, victim.second});
            ASSERT_TRUE(s.ok()) << s.why;
            model.erase(victim);
          }
        }
        std::vector<Entry> got;
        ASSERT_EQ(checkTree(env_, path, &got), "") << "after batch " << batch;
        std::vector<Entry> want;
        for (auto& [k, r] : model) want.push_back({k, r});
        ASSERT_TRUE(sameEntries(got, want)) << "after batch " << batch;
        ASSERT_TRUE(sameEntries(walkForward(*ix), want));
      }
      // Drain to empty: the root collapses back to an empty leaf.
      while (!model.empty()) {
        auto v = *model.begin();
        ASSERT_TRUE(ix->remove({v.first, v.second}).ok());
        model.erase(model.begin());
      }
      ASSERT_EQ(checkTree(env_, path), "");
      Entry e;
      EXPECT_FALSE(ix->first(e));
      EXPECT_TRUE(ix->lastStatus().ok());
    }
  }
}

// Pages freed by removes are used again before the file grows.
TEST_F(NtxTest, FreedPagesAreReused) {
  KeyBatch b = randomBatch(10, 3000, 5, 26);
  std::vector<Entry> all = sortedEntries(b);
  std::string path = file("f.ntx");
  ASSERT_TRUE(NtxIndex::build(env_, path, "K", 0, false, b).ok());
  auto ix = openIx(path);
  const size_t sizeBuilt = readRaw(path).size();
  for (size_t i = 0; i < 2000; ++i) ASSERT_TRUE(ix->remove(all[i]).ok());
  auto bytes = readRaw(path);
  ASSERT_NE(fmt::rd32(&bytes[8]), 0u);  // free stack not empty
  EXPECT_EQ(bytes.size(), sizeBuilt);
  // Re-insert: whenever the file grows, the free stack must have been used
  // up first.
  bool grew = false;
  for (size_t i = 0; i < 2000; ++i) {
    const auto before = std::filesystem::file_size(path);
    ASSERT_TRUE(ix->insert(all[i]).ok());
    if (std::filesystem::file_size(path) > before) {
      grew = true;
      bytes = readRaw(path);
      EXPECT_EQ(fmt::rd32(&bytes[8]), 0u) << "file grew while free pages were left";
    }
  }
  EXPECT_TRUE(grew);
  EXPECT_EQ(checkTree(env_, path), "");
}

// Two NtxIndex objects on one file behave like two stations: a change made
// through one is seen by the other at its next operation.
TEST_F(NtxTest, TwoStationsSeeEachOthersWrites) {
  KeyBatch b = randomBatch(8, 500, 11, 10);
  std::string path = file("t.ntx");
  ASSERT_TRUE(NtxIndex::build(env_, path, "K", 0, false, b).ok());
  auto a = openIx(path);
  auto c = openIx(path);
  ASSERT_TRUE(a && c);
  Entry first, e;
  ASSERT_TRUE(c->first(first));
  ASSERT_TRUE(c->next(first, e));  // c now caches its path and pages
  // A reader keeps its lock until it gives it back; then a writes.
  c->releaseReadLock();
  ASSERT_TRUE(a->insert({"        ", 77}).ok());
  ASSERT_TRUE(c->first(e));
  EXPECT_EQ(e.key, "        ");
  EXPECT_EQ(e.recno, 77u);
  c->releaseReadLock();
  ASSERT_TRUE(a->remove({"        ", 77}).ok());
  ASSERT_TRUE(c->first(e));
  EXPECT_EQ(e.recno, first.recno);
  c->releaseReadLock();
  // Many changes through a, each one visible through c's walk.
  std::vector<Entry> all = walkForward(*a);
  for (size_t i = 0; i < all.size(); i += 2) ASSERT_TRUE(a->remove(all[i]).ok());
  std::vector<Entry> want;
  for (size_t i = 1; i < all.size(); i += 2) want.push_back(all[i]);
  EXPECT_TRUE(sameEntries(walkForward(*c), want));
  c->releaseReadLock();
  // And the other way round, with c writing.
  for (size_t i = 0; i < all.size(); i += 2) ASSERT_TRUE(c->insert(all[i]).ok());
  EXPECT_TRUE(sameEntries(walkBackward(*a), all));
  EXPECT_EQ(checkTree(env_, path), "");
}

// The share-mode byte: an exclusive open keeps out every other open, a
// shared one keeps out exclusive opens, and a rebuild is refused while the
// file is open elsewhere.
TEST_F(NtxTest, ShareModesAndBuildRefusal) {
  KeyBatch b = randomBatch(8, 50, 3);
  std::string path = file("x.ntx");
  ASSERT_TRUE(NtxIndex::build(env_, path, "K", 0, false, b).ok());
  std::unique_ptr<NtxIndex> s1, s2, x;
  ASSERT_TRUE(NtxIndex::open(env_, path, false, s1).ok());
  ASSERT_TRUE(NtxIndex::open(env_, path, false, s2).ok());
  EXPECT_EQ(NtxIndex::open(env_, path, true, x).err, EACCES);
  EXPECT_EQ(NtxIndex::build(env_, path, "K", 0, false, b).err, EACCES);
  s1.reset();
  s2.reset();
  ASSERT_TRUE(NtxIndex::open(env_, path, true, x).ok());
  EXPECT_EQ(NtxIndex::open(env_, path, false, s1).err, EACCES);
  EXPECT_EQ(NtxIndex::build(env_, path, "K", 0, false, b).err, EACCES);
  std::vector<Entry> before;
  ASSERT_EQ(checkTree(env_, path, &before), "");
  EXPECT_EQ(before.size(), 50u);  // the refused build left the file alone
  x.reset();
  KeyBatch small;
  small.keySize = 8;
  small.add("Z", 1);
  ASSERT_TRUE(NtxIndex::build(env_, path, "K", 0, false, small).ok());
  std::vector<Entry> after;
  ASSERT_EQ(checkTree(env_, path, &after), "");
  EXPECT_EQ(after.size(), 1u);
  // No temporary file is left beside the index.
  size_t files = 0;
  for (auto& p : std::filesystem::directory_iterator(dir_.path())) files += p.is_regular_file();
  EXPECT_EQ(files, 1u);
}

TEST_F(NtxTest, OpenMissingFileGivesErrno) {
  std::unique_ptr<NtxIndex> ix;
  EXPECT_EQ(NtxIndex::open(env_, file("none.ntx"), false, ix).err, ENOENT);
  EXPECT_FALSE(ix);
}

TEST_F(NtxTest, UniqueIndexKeepsFirstRecordOfEachKey) {
  KeyBatch b;
  b.keySize = 4;
  b.add("B", 7);
  b.add("A", 5);
  b.add("B", 2);
  b.add("A", 9);
  std::string path = file("u.ntx");
  ASSERT_TRUE(NtxIndex::build(env_, path, "K", 0, true, b).ok());
  auto ix = openIx(path);
  std::vector<Entry> want = {{"A   ", 5}, {"B   ", 2}};
  EXPECT_TRUE(sameEntries(walkForward(*ix), want));
  ASSERT_TRUE(ix->insert({"A", 1}).ok());  // key present: not added
  ASSERT_TRUE(ix->insert({"C", 3}).ok());
  want.push_back({"C   ", 3});
  EXPECT_TRUE(sameEntries(walkForward(*ix), want));
}

// Writes index files page by page, the way another program might: any
// stored key count per page, items in any slot, offset arrays in any order,
// pages anywhere in the file.
class RawNtx {
 public:
  struct Item {
    uint32_t child;
    uint32_t recno;
    std::string key;
  };
  RawNtx(uint16_t keySize, uint16_t maxKeys, uint16_t half)
      : ks_(keySize), max_(maxKeys), half_(half), bytes_(1024, 0) {}

  // A tree page at page number `pageNo`: items (last one only for its child)
  // placed in slots from the end backward, offset array filled to match.
  void page(uint32_t pageNo, const std::vector<Item>& items, bool reverseSlots = true) {
    grow(pageNo);
    unsigned char* p = bytes_.data() + pageNo * 1024;
    std::memset(p, 0, 1024);
    const uint32_t n = static_cast<uint32_t>(items.size()) - 1;
    fmt::wr16(p, static_cast<uint16_t>(n));
    const uint32_t area = 2 + 2 * (max_ + 1u);
    for (uint32_t i = 0; i <= max_; ++i) {
      uint32_t slot = reverseSlots ? max_ - i : (i * 7 + 3) % (max_ + 1u);
      uint32_t off = area + slot * (ks_ + 8u);
      fmt::wr16(p + 2 + 2 * i, static_cast<uint16_t>(off));
      if (i < items.size()) {
        fmt::wr32(p + off, items[i].child);
        fmt::wr32(p + off + 4, items[i].recno);
        std::string k = items[i].key;
        k.resize(ks_, ' ');
        std::memcpy(p + off + 8, k.data(), ks_);
      }
    }
  }
  void freePage(uint32_t pageNo, uint32_t nextOffset) {
    grow(pageNo);
    fmt::wr32(bytes_.data() + pageNo * 1024, nextOffset);
  }
  std::vector<unsigned char> bytes(uint32_t rootOffset, uint32_t freeHead = 0,
                                   uint16_t signature = 6) const {
    std::vector<unsigned char> b = bytes_;
    fmt::Header h;
    h.signature = signature;
    h.version = 3;
    h.root = rootOffset;
    h.freeHead = freeHead;
    h.keySize = ks_;
    h.itemSize = static_cast<uint16_t>(ks_ + 8);
    h.maxKeys = max_;
    h.half = half_;
    h.expr = "UPPER(NAME)";
    fmt::writeHeader(h, b.data());
    return b;
  }

 private:
  void grow(uint32_t pageNo) {
    if (bytes_.size() < (pageNo + 1) * 1024u) bytes_.resize((pageNo + 1) * 1024u, 0);
  }
  uint16_t ks_, max_, half_;
  std::vector<unsigned char> bytes_;
};

std::string k3(int i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "K%02d", i);
  return buf;
}

// A 3-level tree of 17 keys in a foreign layout: 4 keys per page at most,
// pages out of order in the file, a free page, slots in odd places.
std::vector<unsigned char> foreignThreeLevel(uint32_t* rootOut = nullptr) {
  RawNtx t(5, 4, 2);
  // Leaves (page numbers chosen out of order): keys K01..K17 in order are
  // leaf(1,2) K03 leaf(4,5) K06 leaf(7,8) | K09 | leaf(10,11) K12 leaf(13,14) K15 leaf(16,17)
  auto leaf = [&](uint32_t pg, int a, int b, bool rev) {
    t.page(pg, {{0, static_cast<uint32_t>(100 + a), k3(a)},
                {0, static_cast<uint32_t>(100 + b), k3(b)},
                {0, 0, ""}},
           rev);
  };
  leaf(7, 1, 2, true);
  leaf(2, 4, 5, false);
  leaf(9, 7, 8, true);
  leaf(4, 10, 11, false);
  leaf(1, 13, 14, true);
  leaf(6, 16, 17, false);
  t.page(8, {{7 * 1024, 103, k3(3)}, {2 * 1024, 106, k3(6)}, {9 * 1024, 0, ""}}, false);
  t.page(3, {{4 * 1024, 112, k3(12)}, {1 * 1024, 115, k3(15)}, {6 * 1024, 0, ""}}, true);
  t.page(5, {{8 * 1024, 109, k3(9)}, {3 * 1024, 0, ""}}, false);
  t.freePage(10, 0);
  if (rootOut) *rootOut = 5 * 1024;
  return t.bytes(5 * 1024, 10 * 1024);
}

TEST_F(NtxTest, ReadsForeignLayout) {
  std::string path = file("foreign.ntx");
  writeRaw(path, foreignThreeLevel());
  std::vector<Entry> want;
  for (int i = 1; i <= 17; ++i) want.push_back({k3(i) + "  ", static_cast<uint32_t>(100 + i)});
  std::vector<Entry> got;
  ASSERT_EQ(checkTree(env_, path, &got), "");
  EXPECT_TRUE(sameEntries(got, want));
  auto ix = openIx(path);
  ASSERT_TRUE(ix);
  EXPECT_EQ(ix->keyExpr(), "UPPER(NAME)");
  EXPECT_EQ(ix->keySize(), 5);
  EXPECT_TRUE(sameEntries(walkForward(*ix), want));
  EXPECT_TRUE(sameEntries(walkBackward(*ix), want));
  for (int i = 1; i <= 17; ++i) {
    Entry e;
    ASSERT_TRUE(ix->seek(k3(i), e));
    EXPECT_EQ(e.recno, static_cast<uint32_t>(100 + i));
  }
  // Changes keep the stored page size (4 keys) and use the free page first.
  const size_t size0 = readRaw(path).size();
  for (int i = 18; i <= 40; ++i) {
    ASSERT_TRUE(ix->insert({k3(i), static_cast<uint32_t>(100 + i)}).ok());
    want.push_back({k3(i) + "  ", static_cast<uint32_t>(100 + i)});
    ASSERT_EQ(checkTree(env_, path, &got), "");
    ASSERT_TRUE(sameEntries(got, want));
  }
  auto bytes = readRaw(path);
  EXPECT_GT(bytes.size(), size0);
  EXPECT_EQ(fmt::rd16(&bytes[18]), 4);
  for (int i = 1; i <= 40; i += 2) ASSERT_TRUE(ix->remove({k3(i), 100u + i}).ok());
  ASSERT_EQ(checkTree(env_, path, &got), "");
  EXPECT_EQ(got.size(), 20u);
}

// Files that are no valid index: every call reports it through Status and
// nothing crashes or hangs.
TEST_F(NtxTest, CorruptFilesGiveStatus) {
  uint32_t root = 0;
  const std::vector<unsigned char> good = foreignThreeLevel(&root);
  struct Case {
    const char* what;
    std::function<void(std::vector<unsigned char>&)> damage;
    bool openFails;
  };
  auto setHdr16 = [](size_t off, uint16_t v) {
    return [=](std::vector<unsigned char>& b) { fmt::wr16(&b[off], v); };
  };
  // Offset of the item slot that the offset array's entry i names.
  auto itemAt = [](std::vector<unsigned char>& b, uint32_t pg, int i) {
    return pg * 1024 + fmt::rd16(&b[pg * 1024 + 2 + 2 * i]);
  };
  std::vector<Case> cases = {
      {"bad signature", setHdr16(0, 5), true},
      {"later variant signature", setHdr16(0, 0x0106), true},
      {"key size too big for a page",
       [](std::vector<unsigned char>& b) {
         fmt::wr16(&b[14], 400);
         fmt::wr16(&b[12], 408);
         fmt::wr16(&b[18], 2);
         fmt::wr16(&b[20], 1);
       },
       true},
      {"item size not key size + 8", setHdr16(12, 12), true},
      {"max keys below 2", setHdr16(18, 1), true},
      {"root outside the file", [](std::vector<unsigned char>& b) { fmt::wr32(&b[4], 50 * 1024); },
       true},
      {"root not on a page boundary",
       [](std::vector<unsigned char>& b) { fmt::wr32(&b[4], 5 * 1024 + 10); }, true},
      {"file shorter than a header", [](std::vector<unsigned char>& b) { b.resize(100); }, true},
      {"page with N > max", [](std::vector<unsigned char>& b) { fmt::wr16(&b[7 * 1024], 5); },
       false},
      {"child pointer outside the file",
       [&](std::vector<unsigned char>& b) { fmt::wr32(&b[itemAt(b, 8, 1)], 99 * 1024); }, false},
      {"child pointer off a page boundary",
       [&](std::vector<unsigned char>& b) { fmt::wr32(&b[itemAt(b, 8, 1)], 2 * 1024 + 1); }, false},
      {"cycle back to the root",
       [&](std::vector<unsigned char>& b) { fmt::wr32(&b[itemAt(b, 8, 0)], root); }, false},
      {"page pointing at itself",
       [&](std::vector<unsigned char>& b) { fmt::wr32(&b[itemAt(b, 8, 2)], 8 * 1024); }, false},
      {"item offset inside the offset array",
       [](std::vector<unsigned char>& b) { fmt::wr16(&b[9 * 1024 + 2], 4); }, false},
      {"item offset past the page end",
       [](std::vector<unsigned char>& b) { fmt::wr16(&b[9 * 1024 + 4], 1020); }, false},
      {"leaf and branch items mixed",
       [&](std::vector<unsigned char>& b) { fmt::wr32(&b[itemAt(b, 7, 1)], 2 * 1024); }, false},
      {"keys out of order",
       [&](std::vector<unsigned char>& b) { b[itemAt(b, 2, 0) + 8] = 'Z'; }, false},
      {"truncated inside the tree", [](std::vector<unsigned char>& b) { b.resize(9 * 1024 + 10); },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<unsigned char> bytes = good;
    c.damage(bytes);
    std::string path = file("bad.ntx");
    writeRaw(path, bytes);
    EXPECT_NE(checkTree(env_, path), "");
    std::unique_ptr<NtxIndex> ix;
    Status s = NtxIndex::open(env_, path, false, ix);
    if (c.openFails) {
      EXPECT_TRUE(s.corrupt) << s.why;
      EXPECT_FALSE(ix);
      continue;
    }
    ASSERT_TRUE(s.ok()) << s.why;
    // Walk both ways and seek everywhere: a fault must show in lastStatus.
    bool sawCorrupt = false;
    Entry e;
    int steps = 0;
    // A read that fails keeps no lock.
    auto failed = [&] {
      if (!ix->lastStatus().corrupt) return false;
      EXPECT_FALSE(ix->holdsReadLock());
      return true;
    };
    for (bool ok = ix->first(e); ok && steps < 100; ok = ix->next(Entry(e), e)) ++steps;
    sawCorrupt |= failed();
    for (bool ok = ix->last(e); ok && steps < 200; ok = ix->prev(Entry(e), e)) ++steps;
    sawCorrupt |= failed();
    for (int i = 0; i <= 18; ++i) {
      ix->seek(k3(i), e);
      sawCorrupt |= failed();
    }
    EXPECT_LT(steps, 100 + 100);
    EXPECT_TRUE(sawCorrupt);
    Status w = ix->insert({"K00", 1});
    Status r = ix->remove({k3(9), 109});
    EXPECT_FALSE(w.ok() && r.ok() && checkTree(env_, path).empty());
  }
}

// Faults that only a walk of the whole file can see.
TEST_F(NtxTest, CheckTreeFindsStructuralFaults) {
  const std::vector<unsigned char> good = foreignThreeLevel();
  auto itemAt = [](std::vector<unsigned char>& b, uint32_t pg, int i) {
    return pg * 1024 + fmt::rd16(&b[pg * 1024 + 2 + 2 * i]);
  };
  struct Case {
    const char* what;
    std::function<void(std::vector<unsigned char>&)> damage;
    const char* expect;
  } cases[] = {
      {"free stack names a tree page",
       [](std::vector<unsigned char>& b) { fmt::wr32(&b[8], 7 * 1024); }, "free page"},
      {"free stack cycle",
       [](std::vector<unsigned char>& b) { fmt::wr32(&b[10 * 1024], 10 * 1024); }, "free page"},
      {"page below half",
       [](std::vector<unsigned char>& b) { fmt::wr16(&b[7 * 1024], 1); }, "fewer than"},
      {"leaves at different depths",
       [&](std::vector<unsigned char>& b) { fmt::wr32(&b[itemAt(b, 5, 0)], 7 * 1024); },
       "different depths"},
      {"page reached twice",
       [&](std::vector<unsigned char>& b) { fmt::wr32(&b[itemAt(b, 5, 1)], 8 * 1024); },
       "reached twice"},
      {"equal entries",
       [&](std::vector<unsigned char>& b) { fmt::wr32(&b[itemAt(b, 7, 1)] + 4, 101); 
                                            b[itemAt(b, 7, 1) + 10] = '1'; },
       "out of order"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<unsigned char> bytes = good;
    c.damage(bytes);
    std::string path = file("bad.ntx");
    writeRaw(path, bytes);
    std::string why = checkTree(env_, path);
    EXPECT_NE(why.find(c.expect), std::string::npos) << why;
  }
}

// Reading a tree in order costs about one page read per page; the pages on
// the path are not read again for every step.
TEST_F(NtxTest, SequentialWalkReadsEachPageOnce) {
  CountingEnv env(env_);
  KeyBatch b = randomBatch(13, 20000, 9, 20);
  std::string path = file("w.ntx");
  ASSERT_TRUE(NtxIndex::build(env, path, "K", 0, false, b).ok());
  const size_t pages = readRaw(path).size() / 1024 - 1;
  for (bool exclusive : {false, true}) {
    std::unique_ptr<NtxIndex> ix;
    ASSERT_TRUE(NtxIndex::open(env, path, exclusive, ix).ok());
    env.reset();
    EXPECT_EQ(walkForward(*ix).size(), 20000u);
    EXPECT_LE(static_cast<size_t>(pageReads(env)), pages + 5);
    env.reset();
    EXPECT_EQ(walkBackward(*ix).size(), 20000u);
    EXPECT_LE(static_cast<size_t>(pageReads(env)), pages + 5);
  }
}

// The shared index lock is kept from read to read, given back on request,
// by a change and after its span, and a change made by another station in
// such a gap is seen by the next read.
TEST_F(NtxTest, ReadLockKeptAcrossReadsAndGivenBack) {
  auto key = [](int i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%06d", i);
    return std::string(buf);
  };
  KeyBatch b;
  b.keySize = 6;
  for (int i = 0; i < 2000; ++i) b.add(key(2 * i), static_cast<uint32_t>(i + 1));
  std::string path = file("k.ntx");
  ASSERT_TRUE(NtxIndex::build(env_, path, "K", 0, false, b).ok());
  CountingEnv env(env_);
  std::unique_ptr<NtxIndex> reader, writer;
  ASSERT_TRUE(NtxIndex::open(env, path, false, reader).ok());
  CountingFile* readerFile = env.lastOpened();
  ASSERT_TRUE(NtxIndex::open(env_, path, false, writer).ok());
  // A third open, as a third station would try the lock.
  std::unique_ptr<File> probe;
  ASSERT_EQ(env_.open(path, OpenMode::ReadWrite, probe), 0);
  auto lockFree = [&] {
    if (!probe->tryLock(fmt::kIndexLockOffset, 1, LockKind::Exclusive)) return false;
    probe->unlock(fmt::kIndexLockOffset, 1);
    return true;
  };
  auto expectFree = [&](bool free) {
    EXPECT_EQ(reader->holdsReadLock(), !free);
    EXPECT_EQ(lockFree(), free);
  };
  Entry e;
  expectFree(true);  // opening keeps nothing
  ASSERT_TRUE(reader->first(e));
  expectFree(false);
  reader->releaseReadLock();
  expectFree(true);

  // Span in reads: kReadLockSpanOps reads under one lock, the next one
  // gives it back and takes it again.
  env.reset();
  ASSERT_TRUE(reader->first(e));
  for (int i = 1; i < NtxIndex::kReadLockSpanOps; ++i) ASSERT_TRUE(reader->next(Entry(e), e));
  EXPECT_EQ(env.total().waitLocks, 1);
  EXPECT_EQ(env.total().unlocks, 0);
  ASSERT_TRUE(reader->next(Entry(e), e));
  EXPECT_EQ(e.key, key(2 * NtxIndex::kReadLockSpanOps));
  EXPECT_EQ(env.total().waitLocks, 2);
  EXPECT_EQ(env.total().unlocks, 1);
  expectFree(false);

  // Span in time, on the clock.
  reader->releaseReadLock();
  env.reset();
  ASSERT_TRUE(reader->seek(key(100), e));
  clock_.advance(NtxIndex::kReadLockSpanMs - 1);
  ASSERT_TRUE(reader->next(Entry(e), e));
  EXPECT_EQ(env.total().waitLocks, 1);
  EXPECT_EQ(env.total().unlocks, 0);
  clock_.advance(1);
  ASSERT_TRUE(reader->next(Entry(e), e));
  EXPECT_EQ(e.key, key(104));
  EXPECT_EQ(env.total().waitLocks, 2);
  EXPECT_EQ(env.total().unlocks, 1);
  expectFree(false);

  // Another station writes in the gap at the end of a span: the reader's
  // next step, which had its path and pages cached, sees the change.
  struct Gap {
    const char* what;
    std::function<Status()> write;
    std::string nextKey;
    uint32_t nextRecno;
  } gaps[] = {
      {"insert after the current entry", [&] { return writer->insert({key(105), 9999}); },
       key(105), 9999},
      {"remove the next entry", [&] { return writer->remove({key(105), 9999}); }, key(106), 54},
  };
  for (const Gap& g : gaps) {
    SCOPED_TRACE(g.what);
    const Entry cur = e;
    bool pending = true;
    readerFile->onUnlock = [&] {
      if (!pending) return;
      pending = false;
      Status s = g.write();
      EXPECT_TRUE(s.ok()) << s.why;
      EXPECT_FALSE(writer->holdsReadLock());
    };
    clock_.advance(NtxIndex::kReadLockSpanMs);
    ASSERT_TRUE(reader->next(cur, e));
    readerFile->onUnlock = nullptr;
    EXPECT_FALSE(pending);
    EXPECT_EQ(e.key, g.nextKey);
    EXPECT_EQ(e.recno, g.nextRecno);
    ASSERT_TRUE(reader->prev(e, e));
    EXPECT_EQ(e.key, key(104));
  }

  // A change through the reader gives its shared lock back first and keeps
  // no lock when done.
  ASSERT_TRUE(reader->first(e));
  ASSERT_TRUE(reader->insert({key(1), 7777}).ok());
  expectFree(true);
  ASSERT_TRUE(reader->seek(key(1), e));
  EXPECT_EQ(e.recno, 7777u);
  ASSERT_TRUE(reader->remove(e).ok());
  expectFree(true);
  std::vector<Entry> got;
  ASSERT_EQ(checkTree(env_, path, &got), "");
  EXPECT_EQ(got.size(), 2000u);

  // An exclusive open takes no index locks at all.
  reader.reset();
  writer.reset();
  probe.reset();
  ASSERT_TRUE(NtxIndex::open(env, path, true, reader).ok());
  env.reset();
  EXPECT_EQ(walkForward(*reader).size(), 2000u);
  EXPECT_FALSE(reader->holdsReadLock());
  EXPECT_EQ(env.total().waitLocks, 0);
  EXPECT_EQ(env.total().unlocks, 0);
}

// On a clock whose coarse reading moves in ticks, the read lock is still
// given back by the first read after it has been held for the span: the
// lag of the coarse reading is taken off the span (so it may be given back
// up to twice that lag early, never late).
TEST_F(NtxTest, ReadLockSpanHoldsOnACoarseClock) {
  KeyBatch b;
  b.keySize = 4;
  for (int i = 0; i < 100; ++i) b.add(std::to_string(1000 + i), static_cast<uint32_t>(i + 1));
  std::string path = file("c.ntx");
  ASSERT_TRUE(NtxIndex::build(env_, path, "K", 0, false, b).ok());
  CountingEnv env(env_);
  for (int64_t tick : {1, 3, 4, 7}) {
    clock_.setCoarseTick(tick);  // before the open: a clock's lag stays what it is
    std::unique_ptr<NtxIndex> ix;
    ASSERT_TRUE(NtxIndex::open(env, path, false, ix).ok());
    for (int64_t start = 0; start < tick; ++start) {
      SCOPED_TRACE("tick " + std::to_string(tick) + ", start " + std::to_string(start));
      clock_.advance(tick - clock_.nowMs() % tick + start);
      ix->releaseReadLock();
      env.reset();
      Entry e;
      ASSERT_TRUE(ix->first(e));
      const int64_t taken = clock_.nowMs();
      int64_t heldFor = -1;
      while (heldFor < 0) {
        clock_.advance(1);
        ASSERT_TRUE(ix->next(Entry(e), e));
        if (env.total().waitLocks == 2) heldFor = clock_.nowMs() - taken;
      }
      EXPECT_LE(heldFor, NtxIndex::kReadLockSpanMs);
      EXPECT_GE(heldFor, NtxIndex::kReadLockSpanMs - 2 * clock_.coarseLagMs());
    }
  }
  clock_.setCoarseTick(1);
}

// The page cache keeps at most its capacity, evicts the least recently used
// page (pages put cold first; a page found in front since it last moved has
// a second chance), never answers from its front table with a page it no
// longer holds, and a page it dropped lives on while a handle to it is held.
TEST(PageCacheTest, BoundedLeastRecentlyUsedWithACoherentFront) {
  auto page = [](uint32_t number) {
    fmt::Node n;
    n.off = number * fmt::kPageSize;
    n.n = static_cast<int>(number);
    return NodeP::make(std::move(n));
  };
  auto has = [](PageCache& c, uint32_t number) {
    NodeP p = c.get(number * fmt::kPageSize);
    return p && p->n == static_cast<int>(number);
  };
  PageCache cache(4);
  const NodeP second = page(2);
  cache.put(page(1));
  cache.put(second);
  for (uint32_t k = 3; k <= 4; ++k) cache.put(page(k));
  for (uint32_t k = 1; k <= 4; ++k) EXPECT_TRUE(has(cache, k));  // 1 is the least recent
  EXPECT_TRUE(has(cache, 1));  // found in front: marked, keeps its place in the order
  cache.put(page(9), /*cold=*/true);  // 1 has its second chance: 2 goes
  EXPECT_FALSE(has(cache, 2)) << "an evicted page leaves the front";
  EXPECT_EQ(second->n, 2) << "alive while a handle holds it";
  cache.put(page(5));  // evicts 9, put cold
  EXPECT_EQ(cache.size(), 4u);
  EXPECT_FALSE(has(cache, 9));
  for (uint32_t k : {1u, 3u, 4u, 5u}) EXPECT_TRUE(has(cache, k));
  cache.erase(5 * fmt::kPageSize);
  EXPECT_FALSE(has(cache, 5));
  cache.clear();
  EXPECT_EQ(cache.size(), 0u);
  EXPECT_FALSE(has(cache, 1));
}

// Random seeks in an index that fits the cache read each page at most once; an
// index larger than the cache is read again, so the cache stays bounded.
TEST_F(NtxTest, PageCacheHoldsMidSizeIndexAndStaysBounded) {
  CountingEnv env(env_);
  {
    KeyBatch b = randomBatch(13, 30000, 3, 26);
    std::vector<Entry> all = sortedEntries(b);
    std::string path = file("m.ntx");
    ASSERT_TRUE(NtxIndex::build(env_, path, "K", 0, false, std::move(b)).ok());
    const size_t pages = readRaw(path).size() / 1024 - 1;
    ASSERT_LT(pages, NtxIndex::kCachePages);
    std::unique_ptr<NtxIndex> ix;
    ASSERT_TRUE(NtxIndex::open(env, path, false, ix).ok());
    std::mt19937 rng(5);
    std::shuffle(all.begin(), all.end(), rng);
    for (int round = 0; round < 2; ++round) {
      env.reset();
      Entry e;
      for (size_t i = 0; i < all.size(); i += 7) ASSERT_TRUE(ix->seek(all[i].key, e));
      EXPECT_LE(static_cast<size_t>(pageReads(env)), pages);
      if (round == 1) {
        EXPECT_EQ(pageReads(env), 0);
      }
    }
  }
  // Two keys per page: more pages than the cache holds.
  KeyBatch b = randomBatch(250, 2 * NtxIndex::kCachePages + 2000, 4, 26);
  std::string path = file("big.ntx");
  ASSERT_TRUE(NtxIndex::build(env_, path, "K", 0, false, std::move(b)).ok());
  const size_t pages = readRaw(path).size() / 1024 - 1;
  ASSERT_GT(pages, NtxIndex::kCachePages + 500u);
  std::unique_ptr<NtxIndex> ix;
  ASSERT_TRUE(NtxIndex::open(env, path, false, ix).ok());
  for (int round = 0; round < 2; ++round) {
    env.reset();
    EXPECT_EQ(walkForward(*ix).size(), 2 * NtxIndex::kCachePages + 2000);
    EXPECT_LE(static_cast<size_t>(pageReads(env)), pages + 5);
    EXPECT_GE(static_cast<size_t>(pageReads(env)), pages - NtxIndex::kCachePages);
  }
}

}  // namespace
}  // namespace pos::ntx
