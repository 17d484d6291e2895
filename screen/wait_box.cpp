#include "screen/wait_box.h"

#include <string_view>

#include "screen/box_util.h"
#include "screen/window.h"

namespace pos::screen {

namespace {

// Both boxes stand on rows 6 to 8, 21 columns wide, and show their text on
// row 7.
constexpr double kTop = 6, kBottom = 8, kWidth = 21, kTextRow = 7, kFallbackCol = 54;

// Opens the box from column `left` as a window of the stack (`handle` is
// assigned what WOPEN returned), frames it in the colour in force, hides
// the cursor and writes the text: `fallback` at column 54 when none was
// given or it holds only blanks, else the text centred from left + 1.
void openBox(Runtime& rt, Arguments& a, double left, std::string_view handle, std::string_view fallback) {
  const double right = left + kWidth - 1;
  openFramedWindow(rt, kTop, left, kBottom, right);
  rt.vars.assign(handle, Value());
  rt.con.setCursorShape(0);
  const std::string_view text = a.textOrEmpty(0);
  if (text.find_first_not_of(' ') == std::string_view::npos) {
    rt.con.say(kTextRow, kFallbackCol, fallback);
  } else {
    rt.con.say(kTextRow, left + 1 + (kWidth - 1 - static_cast<double>(text.size())) / 2, text);
  }
}

}  // namespace

std::string body::waiting(Runtime& rt, Arguments& a) {
  if (!rt.vars.exists("WINWAIT")) rt.vars.makePublic("WINWAIT");
  keepColour(rt, "OLD");
  openBox(rt, a, 52, "WINWAIT", "Please Wait");
  return "";
}

std::string body::finish(Runtime& rt, Arguments& a) {
  keepColour(rt, "OLD");
  WCLOSE(rt);
  if (requireVariable(rt, "WINWAIT")) rt.vars.release("WINWAIT");
  openBox(rt, a, 50, "WINFINIS", "End of Process");
  BELL(rt);
  rt.con.inkey(0);
  rt.con.setCursorShape(3);
  WCLOSE(rt);
  restoreColour(rt, "OLD");
  return "";
}

}  // namespace pos::screen
