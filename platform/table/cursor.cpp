// The cursor of a work area: where it stands (record number, buffer, eof
// and bof) and how it moves. The rules of movement are written once, over
// a RecordOrder: record order below, an index in orders.h.
#include <cstring>

#include "platform/table/area_context.h"
#include "platform/table/cursor.h"
#include "platform/table/orders.h"
#include "platform/table/table.h"
#include "platform/table/table_errors.h"

namespace pos::table {

// Records by number, from 1 to the count. A step past the known count reads
// the header's count again first (another station may have appended).
class WorkArea::NaturalOrder final : public RecordOrder {
 public:
  explicit NaturalOrder(WorkArea& area) : a_(area) {}
  Step first() override { return upTo(1); }
  Step last() override { return a_.rec_.lastRec() >= 1 ? land(a_.rec_.lastRec()) : Step::End; }
  Step next() override { return upTo(a_.recno_ + 1); }
  Step prev() override { return a_.recno_ > 1 ? land(a_.recno_ - 1) : Step::End; }

 private:
  Step upTo(uint32_t r) {
    if (r > a_.rec_.lastRec()) a_.rec_.refreshCount();
    return r <= a_.rec_.lastRec() ? land(r) : Step::End;
  }
  Step land(uint32_t r) {
    a_.loadRecord(r);
    return Step::Record;
  }

  WorkArea& a_;
};

// Calls f with the order the area moves in: the controlling order, or
// record order when there is none.
template <class F>
decltype(auto) WorkArea::inOrder(F&& f) {
  if (Order* o = controlling()) {
    IndexOrder order(*this, *o);
    return f(order);
  }
  NaturalOrder order(*this);
  return f(order);
}

// ---------------------------------------------------------------------------
// Position

void WorkArea::loadRecord(uint32_t r) {
  rec_.read(r, buf_.data());
  recno_ = r;
  eof_ = false;
  curValid_ = false;
}

// The current record again, as the file has it now.
void WorkArea::reloadRecord() {
  if (eof_) return;
  rec_.read(recno_, buf_.data());
  curValid_ = false;
}

void WorkArea::toPhantom() {
  rec_.refreshCount();
  recno_ = rec_.lastRec() + 1;
  std::memcpy(buf_.data(), blank_.data(), blank_.size());
  eof_ = true;
  curValid_ = false;
}

bool WorkArea::passes() {
  if (!filter_) return true;
  AreaContext ctx(*this, buf_.data());
  Value v = filter_->eval(ctx);
  return !v.isLogical() || v.logical();
}

// ---------------------------------------------------------------------------
// The rules of movement

void WorkArea::top(RecordOrder& order) {
  bof_ = false;
  for (auto s = order.first(); s == RecordOrder::Step::Record; s = order.next())
    if (passes()) return;
  toPhantom();
  bof_ = true;
}

void WorkArea::bottom(RecordOrder& order) {
  bof_ = false;
  rec_.refreshCount();
  for (auto s = order.last(); s == RecordOrder::Step::Record; s = order.prev())
    if (passes()) return;
  toPhantom();
  bof_ = true;
}

long WorkArea::skipIn(RecordOrder& order, long n) {
  using Step = RecordOrder::Step;
  long moved = 0;
  if (n > 0) {
    bof_ = false;
    for (; moved < n; ++moved) {
      if (eof_) return moved;
      Step s;
      while ((s = order.next()) == Step::Record && !passes()) {
      }
      if (s != Step::Record) {
        toPhantom();
        return moved;
      }
    }
    return moved;
  }
  for (; moved > n; --moved) {
    if (eof_) {
      bottom(order);
      if (eof_) return moved;
      continue;
    }
    Step s;
    while ((s = order.prev()) == Step::Record && !passes()) {
    }
    if (s == Step::Error) {
      toPhantom();
      return moved;
    }
    if (s == Step::End) {
      top(order);
      bof_ = true;
      return moved;
    }
  }
  return moved;
}

void WorkArea::moveTop() {
  inOrder([&](RecordOrder& o) { top(o); });
}

void WorkArea::moveBottom() {
  inOrder([&](RecordOrder& o) { bottom(o); });
}

long WorkArea::moveSkip(long n) {
  return inOrder([&](RecordOrder& o) { return skipIn(o, n); });
}

// ---------------------------------------------------------------------------
// Movement

void WorkArea::goTop() {
  if (!require("DBGOTOP")) return;
  writePending();
  found_ = false;
  moveTop();
}

void WorkArea::goBottom() {
  if (!require("DBGOBOTTOM")) return;
  writePending();
  found_ = false;
  moveBottom();
}

long WorkArea::skip(long n) {
  if (!require("DBSKIP")) return 0;
  writePending();
  found_ = false;
  if (n == 0) {
    reloadRecord();
    return 0;
  }
  return moveSkip(n);
}

void WorkArea::goTo(uint32_t r) {
  if (!require("DBGOTO")) return;
  writePending();
  found_ = false;
  bof_ = false;
  if (r > rec_.lastRec()) rec_.refreshCount();
  if (r == 0 || r > rec_.lastRec()) {
    toPhantom();
    return;
  }
  loadRecord(r);
}

bool WorkArea::seek(const Value& v) {
  if (!require("DBSEEK")) return false;
  Order* o = controlling();
  if (o == nullptr) {
    Error e = tableError("DBCMD", EG_NOORDER, 2020, "Workarea not indexed");
    e.operation = "DBSEEK";
    raise(e);
    return false;
  }
  writePending();
  found_ = false;
  bof_ = false;
  if (v.isText()) {
    const std::string& t = v.text();
    keyB_.assign(t, 0, t.size() < o->keySize ? t.size() : o->keySize);
  } else {
    keyBytes(v, o->keySize, o->decimals, keyB_);
  }
  IndexOrder order(*this, *o, keyB_);
  for (auto s = order.seek(); s == RecordOrder::Step::Record; s = order.next()) {
    if (passes()) {
      found_ = true;
      return true;
    }
  }
  toPhantom();
  return false;
}

}  // namespace pos::table
