// The light-bar menu: items written at fixed places, one of them shown as
// the bar, chosen with the cursor keys, Enter or an item's first letter.
//
// Contract of run():
//  - Start: the item numbered `start`; a value that is not a number, or is
//    below 1, starts on the first item, one above the count on the last.
//  - While it waits the cursor is hidden; the current item shows in the
//    enhanced colour of the colour string in force (the bar), the others in
//    its standard colour.
//  - Down and Right move to the next item, Up and Left to the previous one,
//    without wrapping; Home goes to the first item, End to the last. Enter,
//    PgUp and PgDn choose the current item; Esc ends with 0. Any other key
//    is compared, ignoring case, with the first non-blank character of each
//    item in turn and chooses the first item that matches at once; a key
//    that matches none is ignored. A key with a hot-key binding runs it and
//    the menu goes on (platform/ui/modal.h).
//  - At the end the cursor shape is set back to what it was when run()
//    started and the cursor goes to row 23, column 0. The bar stays on the
//    chosen item (after Esc on the item that was current) until something
//    draws over it.
//  - run() takes the items it ran: afterwards the menu holds none, and the
//    next add() begins a new menu. With no items it returns 0 at once.
#pragma once

#include <string>
#include <vector>

#include "platform/core/value.h"
#include "platform/runtime/runtime.h"

namespace pos::ui {

class LightBarMenu {
 public:
  explicit LightBarMenu(Runtime& rt);
  // Adds an item at (row, col) and writes its text at once in the
  // standard colour of the colour string in force.
  void add(int row, int col, std::string text);
  // Runs the menu from `start` (not a number or below 1: the first
  // item; above the count: the last). Returns the number chosen, or 0
  // after Esc.
  int run(const Value& start);

 private:
  class Bar;  // the menu as a widget of the modal loop
  struct Item {
    int row;
    int col;
    std::string text;
  };
  Runtime& rt_;
  std::vector<Item> items_;
};

}  // namespace pos::ui
