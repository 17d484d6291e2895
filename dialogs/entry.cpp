/*
 * Entry helpers that fill the key buffer, read a hidden entry of up to ten printable characters,
 * and delete a file. In acceptat a read that yields no key counts as key 0 and is ignored, so only
 * Enter or Esc ends the loop.
 */
#include "dialogs/entry.h"

#include "platform/console/keys.h"

namespace pos::dialogs::body {

namespace {
constexpr size_t kMaxTyped = 10;
}  // namespace

void rkey(Runtime& rt) {
  rt.con.keyboard(std::string{char(keys::Esc), char(keys::Right), char(keys::Enter)});
}

void lkey(Runtime& rt) {
  rt.con.keyboard(std::string{char(keys::Esc), char(keys::Left), char(keys::Enter)});
}

std::string acceptat(Runtime& rt, double row, double col, std::string_view prompt) {
  std::string typed;
  rt.con.say(row, col, prompt);
  for (;;) {
    const int key = rt.con.readKey(-1).value_or(0);
    if (key == keys::Enter || key == keys::Esc) return typed;
    if (key >= 32 && key <= 126 && typed.size() < kMaxTyped) {
      typed += static_cast<char>(key);
      // Writing at the cursor moves it on, so "PIN:" at column 10 leaves it at 14 and three keys
      // end it at 17.
      rt.con.say(rt.con.row(), rt.con.col(), "*");
    } else if ((key == keys::Backspace || key == keys::Left) && !typed.empty()) {
      // Steps back one column and blanks that asterisk, then returns the cursor to the blank so
      // the next asterisk overwrites it.
      const int r = rt.con.row(), c = rt.con.col() - 1;
      rt.con.say(r, c, " ");
      rt.con.setPos(r, c);
      typed.pop_back();
    }
  }
}

void deletefile(Runtime& rt, const std::string& name) { rt.files.remove(name); }

}  // namespace pos::dialogs::body
