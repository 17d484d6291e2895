#include "tables/access.h"

namespace pos::tables {

namespace {

// Waits up to `seconds` for a key; a key pressed ends the wait and is
// taken out of the keyboard buffer.
void waitForKey(Runtime& rt, double seconds) { rt.con.inkey(seconds); }

bool isMarker(int b) { return b == kReleased || b == kLockedToo || b == kLocked; }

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

// A required argument of the given type; the argument error when missing.
bool need(Runtime& rt, Args& a, size_t i, Type t, const char* routine) {
  if (i < a.size() && a[i].type() == t) return true;
  rt.fail(argumentError(routine));
  return false;
}

}  // namespace

bool kunci(Runtime& rt, const std::string& file, bool lock) {
  Runtime::Frame frame(rt, "KUNCI");
  bool result = false;
  if (!rt.files.exists(file)) return false;
  const unsigned char marker = lock ? kLocked : kReleased;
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

bool netUse(Runtime& rt, const std::string& file, bool exclusive, double wait) {
  Runtime::Frame frame(rt, "NET_USE");
  kunci(rt, file + ".dbf", false);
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

bool recLock(Runtime& rt, double count) {
  Runtime::Frame frame(rt, "REC_LOCK");
  return retryTwiceThenWait(rt, count, [&] { return rt.db.area().rlock(); });
}

bool addRec(Runtime& rt, double count) {
  Runtime::Frame frame(rt, "ADD_REC");
  return retryTwiceThenWait(rt, count, [&] {
    rt.db.area().append();
    return !rt.db.netErr();
  });
}

bool filLock(Runtime& rt, double count) {
  Runtime::Frame frame(rt, "FIL_LOCK");
  if (rt.db.area().flock()) return true;
  const bool unlimited = count == 0;
  while (unlimited || count > 0) {
    waitForKey(rt, 0.5);
    count -= 0.5;
    if (rt.db.area().flock()) return true;
  }
  return false;
}

void registerAccessRoutines(Runtime& rt) {
  rt.define("NET_USE", [](Runtime& r, Args& a) {
    if (!need(r, a, 0, Type::Text, "NET_USE") || !need(r, a, 1, Type::Logical, "NET_USE") ||
        !need(r, a, 2, Type::Number, "NET_USE"))
      return Value(false);
    return Value(netUse(r, a[0].text(), a[1].logical(), a[2].n()));
  });
  rt.define("KUNCI", [](Runtime& r, Args& a) {
    if (!need(r, a, 0, Type::Text, "KUNCI")) return Value(false);
    bool lock = a.size() > 1 && a[1].isLogical() && a[1].logical();
    return Value(kunci(r, a[0].text(), lock));
  });
  rt.define("REC_LOCK", [](Runtime& r, Args& a) {
    if (!need(r, a, 0, Type::Number, "REC_LOCK")) return Value(false);
    return Value(recLock(r, a[0].n()));
  });
  rt.define("FIL_LOCK", [](Runtime& r, Args& a) {
    if (!need(r, a, 0, Type::Number, "FIL_LOCK")) return Value(false);
    return Value(filLock(r, a[0].n()));
  });
  rt.define("ADD_REC", [](Runtime& r, Args& a) {
    if (!need(r, a, 0, Type::Number, "ADD_REC")) return Value(false);
    return Value(addRec(r, a[0].n()));
  });
}

}  // namespace pos::tables
