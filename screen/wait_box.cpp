#include "screen/wait_box.h"

#include <string_view>

#include "screen/box_util.h"
#include "screen/window.h"

namespace pos::screen {

namespace {

// The text to show: `fallback` (at column `fallbackCol`) when none was
// given or it holds only blanks, else the text centred from `base`.
void writeText(Runtime& rt, Arguments& a, std::string_view fallback, double fallbackCol, double base) {
  const std::string_view text = a.textOrEmpty(0);
  if (text.find_first_not_of(' ') == std::string_view::npos) {
    rt.con.say(7, fallbackCol, fallback);
  } else {
    rt.con.say(7, base + (20 - static_cast<double>(text.size())) / 2, text);
  }
}

}  // namespace

std::string body::waiting(Runtime& rt, Arguments& a) {
  if (!rt.vars.exists("WINWAIT")) rt.vars.makePublic("WINWAIT");
  keepColour(rt, "OLD");
  WOPEN(rt, 6, 52, 8, 72);
  rt.vars.assign("WINWAIT", Value());
  rt.con.box(6, 52, 8, 72, kStandardFrame);
  rt.con.setCursorShape(0);
  writeText(rt, a, "Please Wait", 54, 53);
  return "";
}

std::string body::finish(Runtime& rt, Arguments& a) {
  keepColour(rt, "OLD");
  WCLOSE(rt);
  if (requireVariable(rt, "WINWAIT")) rt.vars.release("WINWAIT");
  WOPEN(rt, 6, 50, 8, 70);
  rt.vars.assign("WINFINIS", Value());
  rt.con.box(6, 50, 8, 70, kStandardFrame);
  rt.con.setCursorShape(0);
  writeText(rt, a, "End of Process", 54, 51);
  BELL(rt);
  rt.con.inkey(0);
  rt.con.setCursorShape(3);
  WCLOSE(rt);
  restoreColour(rt, "OLD");
  return "";
}

}  // namespace pos::screen
