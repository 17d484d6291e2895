// Internal to the index code: parsed tree pages held between reads.
//
// NodeP: a counted handle to one parsed page, shared by the cache and the
// paths that point into the tree. The count is a plain integer, not an
// atomic one: an open index belongs to one work area of one thread, and a
// search takes and drops a handle at every level.
//
// PageCache: at most `capacity` pages; when full, the least recently used
// page goes first. Lookup, use and eviction are O(1): the pages in use
// order in a list, a map from page offset to list position beside it.
// In front of both, a table indexed by page number (modulo the capacity)
// holds the page found last at each slot, so that the pages of an index of
// up to `capacity` pages are found there without the hash lookup and the
// reordering: a page found in front is only marked, and the mark gives it a
// second chance when it comes up for eviction (moved to the recent end
// instead). The front only holds pages that the cache holds: a page leaves
// it when it is changed, erased or evicted, or the cache is cleared. A page
// that leaves the cache stays alive while a handle to it is held.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <list>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/ntx/ntx_format.h"

namespace pos::ntx {

class NodeP {
 public:
  NodeP() = default;
  NodeP(std::nullptr_t) {}  // NOLINT: as a null pointer converts
  // A new page, held by this handle. `serial`, when not 0, tells this page
  // apart from every other page object of its index, also from one made
  // later at the same address (see checkedUnder()).
  static NodeP make(fmt::Node node, uint64_t serial = 0) {
    return NodeP(new Counted{0, false, std::move(node), serial, 0, -1});
  }

  NodeP(const NodeP& o) : p_(o.p_) { take(); }
  NodeP(NodeP&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  NodeP& operator=(const NodeP& o) {
    NodeP(o).swap(*this);
    return *this;
  }
  NodeP& operator=(NodeP&& o) noexcept {
    NodeP(std::move(o)).swap(*this);
    return *this;
  }
  ~NodeP() { drop(); }

  void reset() { NodeP().swap(*this); }
  // The cache's mark that the page was found again since it last moved to
  // the recent end of the use order (PageCache gives such a page a second
  // chance before it evicts it).
  void markUsed() const { p_->used = true; }
  bool takeUsed() const { return std::exchange(p_->used, false); }
  // Whether this page was found to belong under child slot `slot` of the
  // page `parent` as it is now (pages are never changed in place: a changed
  // page is a new object with a new serial), and the mark that it was.
  bool checkedUnder(const NodeP& parent, int slot) const {
    return parent.p_->serial != 0 && p_->checkedParent == parent.p_->serial && p_->checkedSlot == slot;
  }
  void markCheckedUnder(const NodeP& parent, int slot) const {
    p_->checkedParent = parent.p_->serial;
    p_->checkedSlot = slot;
  }
  void swap(NodeP& o) noexcept { std::swap(p_, o.p_); }
  explicit operator bool() const { return p_ != nullptr; }
  const fmt::Node* operator->() const { return &p_->node; }
  const fmt::Node& operator*() const { return p_->node; }

 private:
  struct Counted {
    long refs;  // first: in the cache line of the page's count and offset
    bool used;
    fmt::Node node;
    uint64_t serial;
    uint64_t checkedParent;
    int checkedSlot;
  };
  explicit NodeP(Counted* p) : p_(p) { take(); }
  void take() {
    if (p_ != nullptr) ++p_->refs;
  }
  void drop() {
    if (p_ != nullptr && --p_->refs == 0) delete p_;
  }

  Counted* p_ = nullptr;
};

class PageCache {
 public:
  explicit PageCache(size_t capacity) : cap_(capacity) {}

  NodeP get(uint32_t off) {
    const size_t slot = frontSlot(off);
    if (slot < front_.size() && front_[slot] && front_[slot]->off == off) {
      front_[slot].markUsed();
      return front_[slot];
    }
    auto it = map_.find(off);
    if (it == map_.end()) return nullptr;
    order_.splice(order_.begin(), order_, it->second);
    setFront(slot, *it->second);
    return *it->second;
  }

  // `cold`: the page goes to the end that is evicted first.
  void put(NodeP node, bool cold = false) {
    const uint32_t off = node->off;
    const size_t slot = frontSlot(off);
    if (slot < front_.size() && front_[slot] && front_[slot]->off == off) front_[slot] = node;
    auto it = map_.find(off);
    if (it != map_.end()) {
      *it->second = std::move(node);
      if (!cold) order_.splice(order_.begin(), order_, it->second);
      return;
    }
    if (map_.size() >= cap_) evictOne();
    if (cold) {
      order_.push_back(std::move(node));
      map_.emplace(off, std::prev(order_.end()));
    } else {
      order_.push_front(std::move(node));
      map_.emplace(off, order_.begin());
    }
  }

  void erase(uint32_t off) {
    leaveFront(off);
    auto it = map_.find(off);
    if (it == map_.end()) return;
    order_.erase(it->second);
    map_.erase(it);
  }

  void clear() {
    map_.clear();
    order_.clear();
    front_.clear();
  }

  size_t size() const { return map_.size(); }

 private:
  size_t frontSlot(uint32_t off) const { return (off / fmt::kPageSize) % cap_; }
  // The front grows as pages of higher numbers are met, up to the capacity.
  void setFront(size_t slot, const NodeP& node) {
    if (slot >= front_.size())
      front_.resize(std::min(cap_, std::max(slot + 1, 2 * front_.size())));
    front_[slot] = node;
  }
  void leaveFront(uint32_t off) {
    const size_t slot = frontSlot(off);
    if (slot < front_.size() && front_[slot] && front_[slot]->off == off) front_[slot].reset();
  }
  // The least recently used page goes, unless it was found in front since
  // it last moved: then it moves to the recent end instead, once.
  void evictOne() {
    while (order_.back().takeUsed())
      order_.splice(order_.begin(), order_, std::prev(order_.end()));
    const uint32_t gone = order_.back()->off;
    leaveFront(gone);
    map_.erase(gone);
    order_.pop_back();
  }

  size_t cap_;
  std::vector<NodeP> front_;
  std::list<NodeP> order_;  // most recently used first
  std::unordered_map<uint32_t, std::list<NodeP>::iterator> map_;
};

}  // namespace pos::ntx
