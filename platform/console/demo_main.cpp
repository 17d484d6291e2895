// A small program that shows the console at work: a framed box with a text
// in the middle of the screen, in colour, until a key is pressed.
#include <cstdio>
#include <exception>

#include "platform/console/console.h"
#include "platform/console/curses_terminal.h"
#include "platform/console/draw.h"
#include "platform/runtime/error.h"

int main() {
  std::unique_ptr<pos::CursesTerminal> terminal;
  try {
    terminal = pos::CursesTerminal::open();
  } catch (const pos::TerminalOpenError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  int code = 0;
  try {
    pos::RealClock clock;
    pos::Console console(*terminal, clock);
    console.setCancelHandler([] { throw pos::ProgramEnd{0}; });
    console.setColor("W/B");
    console.clearScreen();
    console.setColor("GR+/1");
    console.box(8, 20, 16, 59, std::string(pos::console::kDoubleFrame) + " ");
    console.setColor("W+/1");
    const std::string_view text = "Console ready \xFE press any key";
    console.say(12, 40 - int(text.size()) / 2, text);
    console.setColor("R*/w");
    console.say(14, 33, " \x10 colours \x11 ");
    console.setCursorShape(0);
    console.tone(523.23, 2);
    console.inkey(0);
  } catch (const pos::ProgramEnd& end) {
    code = end.code;
  } catch (const std::exception& e) {
    terminal->close();
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  terminal->close();
  return code;
}
