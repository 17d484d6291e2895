#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>

#include "platform/ntx/ntx.h"
#include "platform/ntx/ntx_format.h"

namespace pos::ntx {
namespace {

class NtxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/ntx_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string file(const std::string& name) const { return dir_ + "/" + name; }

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
  std::string dir_;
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
    // A few steps either way from there.
    size_t pos = static_cast<size_t>(it - all.begin());
    Entry cur = e;
    for (int s = 0; s < 60 && pos + 1 < all.size(); ++s, ++pos) {
      ASSERT_TRUE(ix->next(cur, cur));
      EXPECT_EQ(cur.recno, all[pos + 1].recno);
    }
    for (int s = 0; s < 120 && pos > 0; ++s, --pos) {
      ASSERT_TRUE(ix->prev(cur, cur));
      EXPECT_EQ(cur.recno, all[pos - 1].recno);
    }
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
    const size_t before = readRaw(path).size();
    ASSERT_TRUE(ix->insert(all[i]).ok());
    bytes = readRaw(path);
    if (bytes.size() > before) {
      grew = true;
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
  ASSERT_TRUE(a->insert({"        ", 77}).ok());
  ASSERT_TRUE(c->first(e));
  EXPECT_EQ(e.key, "        ");
  EXPECT_EQ(e.recno, 77u);
  ASSERT_TRUE(a->remove({"        ", 77}).ok());
  ASSERT_TRUE(c->first(e));
  EXPECT_EQ(e.recno, first.recno);
  // Many changes through a, each one visible through c's walk.
  std::vector<Entry> all = walkForward(*a);
  for (size_t i = 0; i < all.size(); i += 2) ASSERT_TRUE(a->remove(all[i]).ok());
  std::vector<Entry> want;
  for (size_t i = 1; i < all.size(); i += 2) want.push_back(all[i]);
  EXPECT_TRUE(sameEntries(walkForward(*c), want));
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
  for (auto& p : std::filesystem::directory_iterator(dir_)) files += p.is_regular_file();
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

}  // namespace
}  // namespace pos::ntx
