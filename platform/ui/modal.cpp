/*
 * Draws, reads a key, shows it to the widget, then runs its hot key or hands it over; draws once
 * more at the end.
 */
#include "platform/ui/modal.h"

namespace pos::ui {

void runModal(Runtime& rt, Widget& w) {
  for (;;) {
    w.draw(rt);
    const int k = rt.con.readKey(-1).value_or(0);
    w.keyRead(rt, k);
    if (rt.runHotKey(k, w.readVariable())) continue;
    if (w.key(rt, k)) break;
  }
  w.draw(rt);
}

}  // namespace pos::ui
