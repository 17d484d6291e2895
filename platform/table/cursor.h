// A way through the records of a work area, as the cursor (cursor.cpp)
// moves over it: record order, or the entries of an index. The cursor adds
// what every order shares: records the filter rejects are passed over, a
// step past the last record lands on the end (the phantom record), a step
// back before the first leaves the area on the first with bof set, and a
// step back from the end lands on the last record.
#pragma once

namespace pos::table {

class RecordOrder {
 public:
  // Where a step ended: on a record, now loaded into the area's buffer;
  // past the end of the order; or on an error, already reported to the
  // error handler.
  enum class Step { Record, End, Error };

  virtual ~RecordOrder() = default;
  virtual Step first() = 0;
  virtual Step last() = 0;   // the caller has read the record count again
  virtual Step next() = 0;   // the record after the area's current one
  virtual Step prev() = 0;   // the record before it
};

}  // namespace pos::table
