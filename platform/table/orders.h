// The parts of a work area that belong to its orders: one open index with
// its key, and the way through the table that the controlling order gives
// the cursor.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/expr/expr.h"
#include "platform/ntx/ntx.h"
#include "platform/table/cursor.h"
#include "platform/table/table.h"

namespace pos::table {

struct WorkArea::Order {
  std::string shown;  // name as the caller gave it, with extension
  std::string path;
  std::unique_ptr<ntx::NtxIndex> idx;
  std::unique_ptr<expr::Expression> key;
  int field = -1;  // the key is this field of the table, read from the record
  bool trusted = false;  // key text given by this program, not read from the file
  uint16_t keySize = 0;
  uint16_t decimals = 0;
  bool listsEveryRecord = false;  // ntx::NtxIndex::listsEveryRecord()
};

// The entries of one index in key order, or only those whose key begins
// with `prefix`. Each step lands on the entry's record and keeps the entry
// as the area's position in the order; next() and prev() go from the
// area's current record (its entry is made from the record's key when the
// area came there otherwise, by goTo() or a change). An entry outside the
// prefix ends the order without its record being read.
//
// A step that meets a damaged index (a bad page, a step that does not move
// on in index order, a record number outside the table) is reported
// without Default: Retry takes the same step again, and nothing but Quit
// ends the walk early, so a walk never ends as if it had seen every entry.
class WorkArea::IndexOrder final : public RecordOrder {
 public:
  IndexOrder(WorkArea& area, Order& order, std::string_view prefix = {})
      : a_(area), o_(order), prefix_(prefix) {}
  Step first() override {
    return retrying([&] { return land(o_.idx->first(a_.step_), true); });
  }
  Step last() override {
    return retrying([&] { return land(o_.idx->last(a_.step_), false); });
  }
  Step next() override {
    return retrying([&] {
      a_.ensureCurrentEntry();
      return land(o_.idx->next(a_.cur_, a_.step_), true);
    });
  }
  Step prev() override {
    return retrying([&] {
      a_.ensureCurrentEntry();
      return land(o_.idx->prev(a_.cur_, a_.step_), false);
    });
  }
  // The first entry of the prefix.
  Step seek() {
    return retrying([&] { return land(o_.idx->seek(prefix_, a_.step_), true); });
  }

 private:
  // A step's outcome; nullopt: try it again.
  using Outcome = std::optional<Step>;

  template <class F>
  static Step retrying(F&& step) {
    for (;;) {
      if (Outcome s = step()) return *s;
    }
  }

  // Loads the entry's record, and asks for the next record in the
  // direction of the walk to be brought in meanwhile: records lie in the
  // file in another order than the index's.
  Outcome land(bool found, bool forward) {
    if (!found) {
      if (o_.idx->lastStatus().ok()) return Step::End;
      return a_.indexErrorRetry(o_) ? Outcome() : Step::Error;
    }
    if (a_.step_.key.compare(0, prefix_.size(), prefix_) != 0) return Step::End;
    switch (a_.loadEntry(o_, a_.step_)) {
      case Landed::Record:
        break;
      case Landed::Retry:
        return Outcome();
      case Landed::Refused:
        return Step::Error;
    }
    a_.rec_.prefetch(o_.idx->recnoBeside(forward));
    return Step::Record;
  }

  WorkArea& a_;
  Order& o_;
  std::string_view prefix_;
};

}  // namespace pos::table
