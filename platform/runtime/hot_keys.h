// Hot-key bindings: a key code bound to an action. The waits of the user
// interface (form entry, the light-bar menu, the wait for any key) run the
// action bound to a key they read and then go on waiting; a plain key read
// (Console::readKey, inkey) never runs one.
//
// Contract:
//  - An action receives the three values a wait hands on (HotKeyCall); the
//    library's hot-key routines ignore them.
//  - run() runs a copy of the action, so an action may clear or rebind its
//    own key (the library's hot-key routines clear theirs on entry and bind
//    it again on the way out).
#pragma once

#include <functional>
#include <map>
#include <string>

namespace pos {

// What a wait hands to the action bound to the key it read.
struct HotKeyCall {
  int key = 0;
  std::string routine;   // the routine that was waiting ("" at the top)
  int line = 0;          // its line: always 0 here
  std::string variable;  // the name being read in a form entry, else ""
};

class HotKeys {
 public:
  using Action = std::function<void(const HotKeyCall&)>;

  // Binds `code` to `action`; an empty action clears the binding.
  void set(int code, Action action);
  void clear(int code) { bound_.erase(code); }
  bool bound(int code) const { return bound_.count(code) != 0; }
  // Runs the action bound to call.key; false when there is none.
  bool run(const HotKeyCall& call);

 private:
  std::map<int, Action> bound_;
};

}  // namespace pos
