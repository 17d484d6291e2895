// The device under the console: shows the screen model, delivers keys and
// sounds tones. CursesTerminal drives a real terminal; HeadlessTerminal
// serves tests with scripted keys on a virtual clock.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/console/cells.h"

namespace pos {

// Requests that come from outside the key stream.
enum class Interrupt {
  None,
  Cancel,     // the break key / SIGINT: counts as the cancel key
  Terminate,  // SIGTERM, SIGHUP, or the terminal went away: end cleanly
};

class Terminal {
 public:
  virtual ~Terminal() = default;

  // Makes the terminal show `screen`: cells, cursor position and shape.
  // Only changes since the last call need to be sent.
  virtual void present(const Screen& screen) = 0;

  // Waits for one key: timeoutMs 0 = do not wait, -1 = no limit. Returns the
  // key code (see keys.h), or nothing when the time ran out or the wait was
  // interrupted (the caller then asks takeInterrupt()).
  virtual std::optional<int> readKey(int64_t timeoutMs) = 0;

  // Starts a tone of `hz` whole hertz lasting `ms` milliseconds and returns
  // at once; hz 0 is a silent pause. The caller waits the duration on its
  // clock, so that the tones of a tune follow one another. `ms` is at most
  // kMaxToneMs (the longest bell the Linux console sounds): the console
  // sounds a longer tone as pieces one after the other.
  virtual void tone(int hz, int ms) = 0;
  static constexpr int kMaxToneMs = 1999;

  // The pending interrupt, cleared by the call. Cheap: it is called once
  // per item of long passes.
  virtual Interrupt takeInterrupt() = 0;
};

// The terminal cannot be used (too small, not a terminal...). The message is
// meant for the user as it stands.
class TerminalOpenError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace pos
