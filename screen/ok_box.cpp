/*
 * Draws the yes/no box in a window that it opens, in the box's own colours. It then puts the
 * caller's colours back from OLD and runs the light-bar menu until No or Yes is chosen. AA carries
 * the highlighted item from one menu run to the next, and the window closes before the tones
 * sound.
 */
#include "screen/ok_box.h"

#include <string>

#include "platform/console/draw.h"
#include "platform/ui/menu.h"
#include "screen/box_util.h"
#include "screen/frames.h"
#include "screen/window.h"

namespace pos::screen {

namespace {

constexpr int kNo = 1, kYes = 2;
constexpr double kToneHz = 5000;

}  // namespace

bool body::ok(Runtime& rt, Arguments& a) {
  rt.vars.makePrivate("AA");
  const bool placed = a.count() >= 2;
  const double row = placed ? a.number(1) : 16;
  // Both numbers are read before WOPEN, so a call with two arguments fails with no window open.
  const double col = placed ? a.number(2) : 51;
  rt.vars.assign("AA", Value(kYes));
  WOPEN(rt, row, col, row + 5, col + 9);
  rt.vars.assign("WINOK", Value());
  keepColour(rt, "OLD");
  rt.con.setColor("Gr+/n");
  rt.con.box(row, col, row + 5, col + 9, kStandardFrame);
  rt.con.setColor("bg+/n");
  rt.con.say(row + 1, col + 1, a.count() == 0 ? std::string("Correct?") : a.text(0).substr(0, 8));
  rt.con.setColor("Gr+/n");
  rt.con.say(row + 2, col, separator(kStandardTitled, 8));
  restoreColour(rt, "OLD");
  for (;;) {
    ui::LightBarMenu menu(rt);
    menu.add(console::toCell(row) + 3, console::toCell(col) + 2, " No   ");
    menu.add(console::toCell(row) + 4, console::toCell(col) + 2, " Yes  ");
    // Esc returns 0, which is stored in AA, so the next run starts from the first item.
    const int chosen = menu.run(rt.var("AA"));
    rt.vars.assign("AA", Value(chosen));
    if (chosen == kNo || chosen == kYes) {
      restoreColour(rt, "OLD");
      WCLOSE(rt);
      rt.con.tone(kToneHz, 1);
      if (chosen == kNo) rt.con.tone(kToneHz, 1);
      return chosen == kYes;
    }
  }
}

}  // namespace pos::screen
