// The one modal loop of the user interface. A widget (form entry, the
// light-bar menu, the wait for any key, the table browser) is its state, a
// draw of that state onto the console and a key handler; runModal() drives
// it, so hot keys, the last-key value and the order of drawing and reading
// live in one place.
#pragma once

#include <string>

#include "platform/runtime/runtime.h"

namespace pos::ui {

class Widget {
 public:
  virtual ~Widget() = default;
  // Draws the widget's state and places the cursor. Called before every
  // key wait and once more when the widget has ended.
  virtual void draw(Runtime& rt) = 0;
  // Sees every key read, before its hot-key binding (if any) runs.
  virtual void keyRead(Runtime& rt, int key) {
    (void)rt;
    (void)key;
  }
  // Takes a key that has no hot-key binding; true when the widget has
  // ended.
  virtual bool key(Runtime& rt, int key) = 0;
  // The name being read, handed to hot-key actions as their third value.
  virtual std::string readVariable() const { return {}; }
};

// Runs `w` until its key handler says it has ended: draws it, reads a key
// (the type-ahead buffer first, then the terminal, waiting without limit;
// the console keeps it as the last key), runs the key's hot-key binding
// when it has one (handed the routine that waits, line 0 and the widget's
// readVariable()) and then goes on, and hands every other key to the
// widget. The cancel key ends the program from inside the read as
// everywhere.
void runModal(Runtime& rt, Widget& w);

}  // namespace pos::ui
