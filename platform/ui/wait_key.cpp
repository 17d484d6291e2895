/*
 * Writes the prompt, then runs an AnyKey widget through the modal loop; its keyRead echoes
 * printable codes as each key is read, before any hot key runs, and the first unbound key ends the
 * wait and is returned. The quiet variant clears the console-output setting around the wait and
 * sets it to true afterwards.
 */
#include "platform/ui/wait_key.h"

#include <string>
#include <string_view>

#include "platform/ui/modal.h"

namespace pos::ui {

namespace {

constexpr std::string_view kPrompt = "Press any key to continue...";

class AnyKey : public Widget {
 public:
  void draw(Runtime&) override {}
  void keyRead(Runtime& rt, int k) override {
    if (k >= 32 && k <= 255) rt.con.qqout(std::string(1, static_cast<char>(k)));
  }
  bool key(Runtime&, int k) override {
    taken = k;
    return true;
  }
  int taken = 0;
};

}  // namespace

int waitAnyKey(Runtime& rt) {
  rt.con.qout(kPrompt);
  AnyKey w;
  runModal(rt, w);
  return w.taken;
}

int waitAnyKeyQuietly(Runtime& rt) {
  rt.settings.console = false;
  const int key = waitAnyKey(rt);
  rt.settings.console = true;
  return key;
}

}  // namespace pos::ui
