// The order list of a work area: index files added and cleared, the
// controlling order, keys of records, and the indexes kept up to date with
// every change and append.
#include "platform/table/orders.h"

#include <cstring>

#include "platform/table/area_context.h"
#include "platform/table/table_errors.h"

namespace pos::table {

bool WorkArea::keyOf(const Order& o, const char* rec, std::string& out) {
  if (o.field >= 0) {
    const FieldDesc& f = field(o.field);
    if (f.type == 'C') {
      size_t n = f.width < o.keySize ? f.width : o.keySize;
      out.assign(rec + f.offset, n);
      if (n < o.keySize) out.append(o.keySize - n, ' ');
      return true;
    }
    keyBytes(decodeField(f, rec), o.keySize, o.decimals, out);
    return true;
  }
  AreaContext ctx(*this, rec, o.trusted);
  keyBytes(o.key->eval(ctx), o.keySize, o.decimals, out);
  return !ctx.raisedError();
}

bool WorkArea::keyView(const Order& o, const char* rec, std::string_view& out) {
  if (o.field >= 0) {
    const FieldDesc& f = field(o.field);
    if (f.type == 'C' && f.width >= o.keySize) {
      out = std::string_view(rec + f.offset, o.keySize);
      return true;
    }
  }
  const bool ok = keyOf(o, rec, keyA_);
  out = keyA_;
  return ok;
}

bool WorkArea::keyInOrder(int n, std::string& out) {
  out.clear();
  if (!used() || n < 1 || n > orderCount()) return false;
  return keyOf(*orders_[static_cast<size_t>(n - 1)], buf_.data(), out);
}

WorkArea::Order* WorkArea::controlling() {
  if (ctrl_ < 1 || ctrl_ > static_cast<int>(orders_.size())) return nullptr;
  return orders_[static_cast<size_t>(ctrl_ - 1)].get();
}

bool WorkArea::indexErrorRetry(const Order& o) {
  const ntx::Status& st = o.idx->lastStatus();
  Error e = st.corrupt ? corruptError(o.shown) : readError(o.shown, st.err);
  return raiseChoice(withoutDefault(e)) == ErrorChoice::Retry;
}

WorkArea::Landed WorkArea::loadEntry(const Order& o, const ntx::Entry& e) {
  if (e.recno > rec_.lastRec()) rec_.refreshCount();
  if (e.recno == 0 || e.recno > rec_.lastRec()) {
    const bool retry = raiseChoice(withoutDefault(corruptError(o.shown))) == ErrorChoice::Retry;
    return retry ? Landed::Retry : Landed::Refused;
  }
  loadRecord(e.recno);
  cur_.key.assign(e.key);
  cur_.recno = e.recno;
  curValid_ = true;
  return Landed::Record;
}

bool WorkArea::lockedRecordStands(bool onEntry) {
  Order* o = controlling();
  if (o == nullptr || eof_) return true;
  // Where there is nothing to look up (an index that leaves records out by
  // its condition or as duplicates of a unique key, or a key that cannot
  // be worked out, which has had its own report), the walk goes on from the
  // entry it came by: a step from the record's key as read now could take
  // it back over entries it has passed, again and again.
  if (!o->listsEveryRecord) {
    curValid_ = onEntry;
    return true;
  }
  for (;;) {
    std::string_view key;
    if (!keyView(*o, buf_.data(), key)) {
      curValid_ = onEntry;
      return true;
    }
    // A station that changes a key holds the record's lock while it changes
    // the index. So under the lock, the entry the area came by must name the
    // record's key, unless that station has moved it meanwhile (then it is
    // gone); and the record must stand at its key. Mostly the area stands
    // on the record's own entry, which the index has at hand.
    bool stands;
    if (onEntry && key.size() == cur_.key.size() &&
        std::memcmp(key.data(), cur_.key.data(), key.size()) == 0) {
      stands = o->idx->contains(cur_);
    } else {
      stands = !onEntry ||
               (!o->idx->contains(cur_, /*lookAgain=*/true) && o->idx->lastStatus().ok());
      if (stands) {
        step_.key.assign(key);
        step_.recno = recno_;
        stands = o->idx->contains(step_);
        if (stands) cur_.key.swap(step_.key);
      }
    }
    if (stands) {
      cur_.recno = recno_;
      curValid_ = true;
      return true;
    }
    const ntx::Status& st = o->idx->lastStatus();
    Error e = st.ok() || st.corrupt ? corruptError(o->shown) : readError(o->shown, st.err);
    if (raiseChoice(withoutDefault(e)) != ErrorChoice::Retry) return false;
    reloadRecord();  // cur_ keeps the entry the area came by
  }
}

void WorkArea::ensureCurrentEntry() {
  if (curValid_) return;
  cur_.recno = recno_;
  keyOf(*controlling(), buf_.data(), cur_.key);
  curValid_ = true;
}

// Brings every order in line with the current record as it now stands in
// the file: `before` is the record as it was (its entries move where the
// key changed), or null for a new record (entries are added).
void WorkArea::updateOrders(const char* before) {
  bool released = false;
  for (size_t i = 0; i < orders_.size(); ++i) {
    Order& o = *orders_[i];
    if (before != nullptr && o.field >= 0) {
      // A key that is one field depends on that field's bytes alone.
      const FieldDesc& f = field(o.field);
      if (std::memcmp(before + f.offset, buf_.data() + f.offset, f.width) == 0) continue;
    }
    if (before != nullptr) keyOf(o, before, keyA_);
    keyOf(o, buf_.data(), keyB_);
    if (before != nullptr && keyA_ == keyB_) continue;
    if (!released) {
      // The update waits for the index's exclusive lock: no read lock of
      // ours may be kept meanwhile (another station could be waiting for
      // it while holding what we wait for).
      eng_.releaseReadLocks();
      released = true;
    }
    // Both steps do nothing when already done, so Retry repeats both. An
    // index left without the change would be stale: no Default.
    for (;;) {
      step_.recno = recno_;
      ntx::Status st;
      if (before != nullptr) {
        step_.key = keyA_;
        st = o.idx->remove(step_);
      }
      if (st.ok()) {
        step_.key = keyB_;
        st = o.idx->insert(step_);
      }
      if (st.ok()) break;
      Error e = st.corrupt ? corruptError(o.shown) : writeError(o.shown, st.err);
      if (raiseChoice(withoutDefault(e)) != ErrorChoice::Retry) break;
    }
    if (static_cast<int>(i) + 1 == ctrl_) {
      cur_.key = keyB_;
      cur_.recno = recno_;
      curValid_ = true;
    }
  }
}

// ---------------------------------------------------------------------------
// The order list

OpenResult WorkArea::openOrder(const std::string& shown, const std::string& path, Error& err) {
  auto o = std::make_unique<Order>();
  ntx::Status st = ntx::NtxIndex::open(eng_.env(), path, exclusive(), o->idx);
  if (!st.ok()) {
    if (!st.corrupt && sharingRefusal(st.err)) return OpenResult::Sharing;
    err = st.corrupt ? corruptError(shown) : openError(shown, st.err);
    return OpenResult::Failed;
  }
  Error ce;
  o->key = expr::Expression::compile(o->idx->keyExpr(), &ce);
  if (!o->key) {
    err = ce;
    if (err.description.empty()) err = corruptError(shown);
    return OpenResult::Failed;
  }
  if (!o->key->bareName().empty()) o->field = fieldIndex(o->key->bareName());
  o->shown = shown;
  o->path = path;
  o->keySize = o->idx->keySize();
  o->decimals = o->idx->keyDecimals();
  o->listsEveryRecord = o->idx->listsEveryRecord();
  orders_.push_back(std::move(o));
  return OpenResult::Ok;
}

bool WorkArea::addOrderWithRetry(const std::string& file) {
  const std::string shown = withExtension(file, ".ntx");
  for (;;) {
    // Matched on every try: the file may come back under another case.
    Error err;
    switch (openOrder(shown, eng_.env().resolve(shown), err)) {
      case OpenResult::Ok:
        return true;
      case OpenResult::Sharing:
        eng_.setNetErr(true);
        eng_.releaseReadLocks();  // the caller waits and tries again
        return false;
      case OpenResult::Failed:
        if (raiseChoice(err) != ErrorChoice::Retry) return false;
        break;
    }
  }
}

void WorkArea::ordListClear() {
  if (!require("ORDLISTCLEAR")) return;
  writePending();
  orders_.clear();
  ctrl_ = 0;
  curValid_ = false;
}

bool WorkArea::ordListAdd(const std::string& file) {
  if (!require("ORDLISTADD")) return false;
  writePending();
  if (!addOrderWithRetry(file)) return false;
  if (orders_.size() == 1) {
    ctrl_ = 1;
    found_ = false;
    moveTop();
  }
  return true;
}

bool WorkArea::setOrder(int n) {
  if (!require("ORDSETFOCUS")) return false;
  if (n < 0 || n > static_cast<int>(orders_.size())) return false;
  ctrl_ = n;
  curValid_ = false;
  return true;
}

const std::string& WorkArea::orderKey(int n) const {
  static const std::string none;
  if (n < 1 || n > static_cast<int>(orders_.size())) return none;
  return orders_[static_cast<size_t>(n - 1)]->idx->keyExpr();
}

const std::string& WorkArea::orderPath(int n) const {
  static const std::string none;
  if (n < 1 || n > static_cast<int>(orders_.size())) return none;
  return orders_[static_cast<size_t>(n - 1)]->path;
}

}  // namespace pos::table
