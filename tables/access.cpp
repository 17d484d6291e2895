#include "tables/access.h"

#include "platform/table/dbf_format.h"

namespace pos::tables {

namespace {

// Waits up to `seconds` for a key; a key pressed ends the wait and is
// taken out of the keyboard buffer.
void waitForKey(Runtime& rt, double seconds) { rt.con.inkey(seconds); }

using table::kLocked;
using table::kReleased;

// A marker value: the released marker, or one that marks the table locked.
bool isMarker(unsigned char b) { return b == kReleased || table::markedLocked(b); }

template <typename Try>
bool retryTwiceThenWait(Runtime& rt, double count, Try attempt) {
  if (attempt()) return true;
  const bool unlimited = count == 0;
  while (unlimited || count > 0) {
    if (attempt()) return true;
    waitForKey(rt, 0.5);
    count -= 0.5;
  }
  return false;
}

}  // namespace

bool body::kunci(Runtime& rt, const std::string& file, const Value& lock) {
  bool result = false;
  if (!rt.files.exists(file)) return false;
  const unsigned char marker = lock.isLogical() && lock.logical() ? kLocked : kReleased;
  // Opened for reading and writing, sharing both with other programs: this
  // fails while another program holds the table exclusively.
  int h = rt.files.open(file, files::Access::ReadWrite, files::Share::DenyNone);
  unsigned char byte = 0;
  if (h >= 0 && rt.files.read(h, &byte, 1) != 1) byte = 0;
  if (h >= 0) {
    rt.files.seek(h, 0);
    if (isMarker(byte)) {
      rt.files.write(h, &marker, 1);
      result = true;
    }
    rt.files.close(h);
  }
  return result;
}

bool body::netUse(Runtime& rt, const std::string& file, bool exclusive, double wait) {
  KUNCI(rt, file + ".dbf", false);
  const bool unlimited = wait == 0;
  while (unlimited || wait > 0) {
    // An exclusive open when asked; otherwise the default mode, which the
    // jobs switch to shared before their first open.
    rt.db.use(file, std::nullopt, exclusive ? std::optional<bool>(true) : std::nullopt);
    if (!rt.db.netErr()) return true;
    waitForKey(rt, 1);
    wait -= 1;
  }
  return false;
}

bool body::recLock(Runtime& rt, double count) {
  return retryTwiceThenWait(rt, count, [&] { return rt.db.area().rlock(); });
}

bool body::addRec(Runtime& rt, double count) {
  return retryTwiceThenWait(rt, count, [&] {
    rt.db.area().append();
    return !rt.db.netErr();
  });
}

bool body::filLock(Runtime& rt, double count) {
  if (rt.db.area().flock()) return true;
  const bool unlimited = count == 0;
  while (unlimited || count > 0) {
    waitForKey(rt, 0.5);
    count -= 0.5;
    if (rt.db.area().flock()) return true;
  }
  return false;
}

}  // namespace pos::tables
