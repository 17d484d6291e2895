/*
 * Implements HeadlessTerminal's scripted key queue: keys stay sorted by arrival time, and readKey
 * moves the VirtualClock forward instead of sleeping.
 */
#include "platform/console/headless_terminal.h"

#include <algorithm>

namespace pos {

void HeadlessTerminal::pushKeyAt(int64_t atMs, int code) {
  // Keep arrival order; equal times keep the order pushed.
  auto it = std::upper_bound(keys_.begin(), keys_.end(), atMs,
                             [](int64_t t, const Pending& p) { return t < p.atMs; });
  keys_.insert(it, Pending{atMs, code});
}

std::optional<int> HeadlessTerminal::readKey(int64_t timeoutMs) {
  // The interrupt is not cleared here; every read returns nothing until takeInterrupt() is called.
  if (interrupt_ != Interrupt::None) return std::nullopt;
  const int64_t now = clock_.nowMs();
  auto take = [&]() {
    int code = keys_.front().code;
    keys_.pop_front();
    return code;
  };
  if (!keys_.empty() && keys_.front().atMs <= now) return take();
  if (timeoutMs == 0) return std::nullopt;
  if (timeoutMs < 0) {
    if (keys_.empty()) throw NoMoreKeys();
    clock_.advance(keys_.front().atMs - now);
    return take();
  }
  const int64_t deadline = now + timeoutMs;
  if (!keys_.empty() && keys_.front().atMs <= deadline) {
    clock_.advance(keys_.front().atMs - now);
    return take();
  }
  // No key within the limit: with now 0, a key at 10 and a limit of 5, the clock moves to 5,
  // nothing is returned and the key stays queued.
  clock_.advance(deadline - now);
  return std::nullopt;
}

}  // namespace pos
