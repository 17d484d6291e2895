/*
 * Runs the scratch pad: unbinds Alt+F2 and opens a framed window. It then reads one 30-wide line
 * at a time through an entry field and writes it on the row held in L, until Esc. Last it closes
 * the window and binds the key again.
 */
#include "dialogs/scratch_pad.h"

#include <string>

#include "platform/console/draw.h"
#include "platform/console/keys.h"
#include "platform/ui/form.h"
#include "screen/window.h"

namespace pos::dialogs::body {

namespace {
constexpr int kFirstRow = 3, kLastRow = 12, kLeft = 2, kRight = 31, kEntryRow = 14;
constexpr size_t kWidth = kRight - kLeft + 1;
}  // namespace

int chat(Runtime& rt) {
  rt.setKey(keys::AltF2, "");
  screen::openFramedWindow(rt, 2, 1, 15, 32);
  rt.con.box(13, kLeft, 13, kRight, 1);
  rt.con.setCursorShape(3);
  rt.vars.assign("L", Value(kFirstRow));
  for (;;) {
    rt.vars.assign("PSN", Value(std::string(kWidth, ' ')));
    ui::addField(rt, kEntryRow, kLeft, "PSN");
    ui::readFields(rt);
    ui::clearFields(rt);
    if (rt.con.lastKey() == keys::Esc) break;
    int row = console::toCell(rt.varNumber("L"));
    // After ten lines L holds 13, past the last row: the area scrolls up one row and the line goes
    // on row 12.
    if (row > kLastRow) {
      rt.con.scroll(kFirstRow, kLeft, kLastRow, kRight, 1);
      row = kLastRow;
    }
    const Value line = rt.read("PSN");
    rt.con.say(row, kLeft, line.textOrEmpty());
    rt.vars.assign("L", Value(row + 1));
  }
  screen::WCLOSE(rt);
  rt.setKey(keys::AltF2, CHAT);
  return 0;
}

}  // namespace pos::dialogs::body
