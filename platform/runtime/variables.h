// Named variables with the visibility rules of the routines: program-wide
// (public) variables, and private variables that belong to the routine that
// created them, are seen by every routine it calls, hide a variable of the
// same name created earlier, and end when that routine returns.
//
// Names match without regard to case. A name assigned without being declared
// changes the most recent visible variable of that name; when there is none,
// it becomes a private of the current routine.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/value.h"

namespace pos {

class Variables {
 public:
  // Frames: one per running routine. enterFrame() returns the new depth.
  int enterFrame();
  // Ends the innermost frame and releases every private it created.
  void leaveFrame();
  int depth() const { return depth_; }

  // The visible variable of that name, or nullptr.
  Value* find(std::string_view name);
  bool exists(std::string_view name) { return find(name) != nullptr; }

  // A private of the current routine (hides callers' and public ones). When
  // the current routine already created one of that name, it is reset.
  Value& makePrivate(std::string_view name, Value v = Value());
  // A program-wide variable; an existing public keeps its value. A new public
  // holds false until something is assigned to it.
  Value& makePublic(std::string_view name);
  // Assignment: the visible variable, or a new private of the current routine.
  Value& assign(std::string_view name, Value v);
  // Releases the most recent variable of that name (no-op when none).
  void release(std::string_view name);

 private:
  struct Binding {
    int depth;  // 0: public
    Value value;
  };
  std::unordered_map<std::string, std::vector<Binding>> vars_;
  std::vector<std::vector<std::string>> created_;  // per frame: names it made private
  int depth_ = 0;
};

}  // namespace pos
