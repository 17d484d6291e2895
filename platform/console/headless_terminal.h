// A terminal for tests: keys come from a script, time from a VirtualClock.
//
// Contract:
//  - Keys are queued with the clock time at which they arrive (at once by
//    default); they are delivered in arrival order, keys of equal time in
//    the order pushed.
//  - readKey(t) delivers the first key that has arrived. Otherwise, with a
//    limit, it moves the clock to the next key's arrival when that lies
//    within the limit, or else to the end of the limit and returns nothing;
//    without a limit it moves the clock to the next key's arrival, and
//    throws NoMoreKeys when no key is left, so that a test never hangs.
//  - An interrupt raised with raiseInterrupt() ends the next wait at once
//    (as a signal would) and is reported by takeInterrupt().
//  - tone() only logs {hz, ms, clock time}; the console does the waiting.
//  - present() keeps a copy of the screen shown.
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/console/terminal.h"
#include "platform/env/env.h"

namespace pos {

class HeadlessTerminal : public Terminal {
 public:
  struct ToneEvent {
    int hz = 0;
    int ms = 0;
    int64_t atMs = 0;
    friend bool operator==(const ToneEvent&, const ToneEvent&) = default;
  };

  class NoMoreKeys : public std::runtime_error {
   public:
    NoMoreKeys() : std::runtime_error("HeadlessTerminal: a wait without limit found no key left in the script") {}
  };

  explicit HeadlessTerminal(VirtualClock& clock) : clock_(clock) {}

  void pushKey(int code) { pushKeyAt(clock_.nowMs(), code); }
  void pushKeys(std::initializer_list<int> codes) {
    for (int c : codes) pushKey(c);
  }
  // Each byte of `text` as one key.
  void pushText(const std::string& text) {
    for (char c : text) pushKey(uint8_t(c));
  }
  void pushKeyAt(int64_t atMs, int code);
  void raiseInterrupt(Interrupt what) { interrupt_ = what; }

  size_t keysLeft() const { return keys_.size(); }
  const std::vector<ToneEvent>& tones() const { return tones_; }
  // The screen as last presented, and how often present() ran.
  const Screen& shown() const { return shown_; }
  int presentCount() const { return presents_; }

  void present(const Screen& screen) override {
    shown_ = screen;
    ++presents_;
  }
  std::optional<int> readKey(int64_t timeoutMs) override;
  void tone(int hz, int ms) override { tones_.push_back({hz, ms, clock_.nowMs()}); }
  Interrupt takeInterrupt() override {
    Interrupt i = interrupt_;
    interrupt_ = Interrupt::None;
    return i;
  }

 private:
  struct Pending {
    int64_t atMs;
    int code;
  };
  VirtualClock& clock_;
  std::deque<Pending> keys_;
  std::vector<ToneEvent> tones_;
  Screen shown_;
  int presents_ = 0;
  Interrupt interrupt_ = Interrupt::None;
};

}  // namespace pos
