/*
 * Steps a category job strings together: a start with a cleared screen and no table open, shared
 * opens that fall back to closing everything and showing a message, and field lookups that keep
 * asking through the error handler. Writes go under a record lock, and the job ends in a flush and
 * a final text.
 */
#include "jobs/job_frame.h"

#include "platform/ui/wait_key.h"
#include "screen/window.h"
#include "tables/access.h"

namespace pos::jobs {

void start(Runtime& rt) {
  rt.settings.exclusive = false;
  rt.con.clearScreen();
  rt.vars.makePrivate("GETLIST", Value::array());
  rt.db.closeAll();
  rt.vars.makePrivate("NO_LYR", Value(0));
  rt.db.closeAll();
}

void failurePath(Runtime& rt, std::string_view text) {
  rt.db.closeAll();
  screen::MESS(rt, text);
}

bool openWithOrder(Runtime& rt, int area, std::string_view table, std::string_view order,
                   std::string_view failText) {
  rt.db.select(area);
  if (!tables::NET_USE(rt, std::string(table), false, 5)) {
    failurePath(rt, failText);
    return false;
  }
  auto& a = rt.db.area();
  a.ordListClear();
  a.ordListAdd(std::string(order));
  return true;
}

void keyWait(Runtime& rt) { ui::waitAnyKey(rt); }

void toFirstItem(Runtime& rt) {
  rt.db.select(1);
  rt.db.area().goTop();
}

void finish(Runtime& rt, std::string_view finalText) {
  rt.db.flushAll();
  rt.say(10, 10, finalText);
  ui::waitAnyKeyQuietly(rt);
}

int fieldOf(Runtime& rt, std::string_view name) {
  // Looks again for every answer but Default, so Retry repeats the lookup; Default gives -1, which
  // lockedWrite takes as nothing to write.
  for (;;) {
    int i = rt.db.area().fieldIndex(name);
    if (i >= 0) return i;
    if (rt.errors().raise(noVariableError(std::string(name))) == ErrorChoice::Default) return -1;
  }
}

int fieldOf(Runtime& rt, int area, std::string_view name) {
  // Puts the caller's work area back after the lookup.
  const int current = rt.db.current();
  rt.db.select(area);
  const int i = fieldOf(rt, name);
  rt.db.select(current);
  return i;
}

void lockedWrite(Runtime& rt, int area, int field, std::string_view code) {
  rt.db.select(area);
  tables::REC_LOCK(rt, 0);
  if (field >= 0) rt.db.area().putRaw(field, code);
}

}  // namespace pos::jobs
