/*
 * Implements the console over a Terminal and a Clock. Drawing calls change screen_ through draw.h
 * helpers and then call touched(), which presents the screen once kRefreshMs have passed since the
 * last present. Key reads serve the type-ahead deque first and otherwise present and read the
 * terminal. Every terminal read is bracketed by interrupt checks that route to cancel() or
 * terminate(). pollBreak() and pace() reuse the same draining and interrupt paths.
 */
#include "platform/console/console.h"

#include <algorithm>
#include <cmath>

#include "platform/console/draw.h"
#include "platform/console/keys.h"
#include "platform/core/error.h"

namespace pos {

using console::toCell;

namespace {

// Each coordinate is cut toward zero by toCell before any clipping in Screen.
Rect rectOf(double top, double left, double bottom, double right) {
  return Rect{toCell(top), toCell(left), toCell(bottom), toCell(right)};
}

}  // namespace

Console::Console(Terminal& terminal, Clock& clock)
    : terminal_(terminal), clock_(clock), colour_(Colour::parse(kDefaultColour)) {
  // Timing starts at construction, so drawing within the first kRefreshMs only marks the screen
  // dirty.
  lastPresentMs_ = clock_.nowMs();
}

// --- colour and cursor ---------------------------------------------------

void Console::setColor(std::string_view spec) { colour_ = Colour::parse(spec); }

void Console::setPos(double row, double col) {
  screen_.setCursor(toCell(row), toCell(col));
  touched();
}

void Console::setCursorShape(int shape) {
  screen_.setCursorShape(shape);
  touched();
}

// --- output ----------------------------------------------------------------

void Console::touched() {
  dirty_ = true;
  // With the last present at 1000 ms, a change at 1030 only marks the screen dirty; one at 1040
  // presents it.
  if (clock_.nowMs() - lastPresentMs_ >= kRefreshMs) present();
}

void Console::present() {
  terminal_.present(screen_);
  dirty_ = false;
  lastPresentMs_ = clock_.nowMs();
}

void Console::say(double row, double col, std::string_view text) {
  sayAttr(row, col, text, colour_.standard());
}

void Console::sayAttr(double row, double col, std::string_view text, uint8_t attr) {
  console::drawText(screen_, toCell(row), toCell(col), text, attr);
  touched();
}

void Console::qout(std::string_view text) {
  // The tap is called before the switch is checked, so it sees output even while the console is
  // switched off.
  if (tap_) tap_(text, true);
  std::string bytes = "\r\n";
  bytes.append(text);
  lineOutput(bytes);
}

void Console::qqout(std::string_view text) {
  if (tap_) tap_(text, false);
  lineOutput(text);
}

void Console::lineOutput(std::string_view bytes) {
  // With the switch off nothing is drawn, the cursor stays, and touched() is not called.
  if (!console()) return;
  const uint8_t attr = colour_.standard();
  size_t i = 0;
  while (i < bytes.size()) {
    if (bytes[i] == '\r') {
      screen_.setCursor(screen_.cursorRow(), 0);
      ++i;
    } else if (bytes[i] == '\n') {
      int r = screen_.cursorRow();
      // On the last row LF scrolls the whole screen up one row in the standard colour; the cursor
      // stays on row 24 in the same column.
      if (r >= Screen::kRows - 1) {
        console::scrollRect(screen_, 0, 0, Screen::kRows - 1, Screen::kCols - 1, 1, attr);
        r = Screen::kRows - 1;
      } else {
        ++r;
      }
      screen_.setCursor(r, screen_.cursorCol());
      ++i;
    } else {
      // Draws the run up to the next CR or LF in one call.
      size_t j = bytes.find_first_of("\r\n", i);
      if (j == std::string_view::npos) j = bytes.size();
      console::drawText(screen_, screen_.cursorRow(), screen_.cursorCol(), bytes.substr(i, j - i), attr);
      i = j;
    }
  }
  touched();
}

void Console::box(double top, double left, double bottom, double right, std::string_view frame) {
  console::drawBox(screen_, toCell(top), toCell(left), toCell(bottom), toCell(right), frame, colour_.standard());
  touched();
}

void Console::box(double top, double left, double bottom, double right, int frameNumber) {
  box(top, left, bottom, right, console::frameForNumber(frameNumber));
}

void Console::clear(double top, double left, double bottom, double right) {
  Rect r = rectOf(top, left, bottom, right);
  console::clearRect(screen_, r.top, r.left, r.bottom, r.right, colour_.standard());
  touched();
}

void Console::clearScreen() {
  console::clearRect(screen_, 0, 0, Screen::kRows - 1, Screen::kCols - 1, colour_.standard());
  screen_.setCursor(0, 0);
  touched();
}

void Console::scroll(double top, double left, double bottom, double right, int n) {
  Rect r = rectOf(top, left, bottom, right);
  console::scrollRect(screen_, r.top, r.left, r.bottom, r.right, n, colour_.standard());
  touched();
}

void Console::restoreScreen(std::string_view image) {
  screen_.restoreImage(image);
  touched();
}

std::string Console::saveRect(double top, double left, double bottom, double right) const {
  return screen_.saveRect(rectOf(top, left, bottom, right));
}

void Console::restoreRect(double top, double left, double bottom, double right, std::string_view image) {
  screen_.restoreRect(rectOf(top, left, bottom, right), image);
  touched();
}

// --- keys ------------------------------------------------------------------

void Console::cancel() {
  // When the handler returns, cancel() returns too, and the caller decides what happens to the
  // key.
  if (cancelHandler_) {
    // A copy: the handler may replace itself.
    auto handler = cancelHandler_;
    handler();
    return;
  }
  throw ProgramEnd{0};
}

void Console::terminate() {
  if (terminateHandler_) {
    auto handler = terminateHandler_;
    handler();
  }
  // The handler cannot keep the program alive: ProgramEnd{1} is thrown even when it returns.
  throw ProgramEnd{1};
}

void Console::handleInterrupt(Interrupt what) {
  // Any other interrupt value does nothing.
  if (what == Interrupt::Cancel) cancel();
  if (what == Interrupt::Terminate) terminate();
}

std::optional<int> Console::readKey(int64_t timeoutMs) {
  // Type-ahead keys are returned without presenting, waiting or checking interrupts.
  if (!typeAhead_.empty()) {
    int k = typeAhead_.front();
    typeAhead_.pop_front();
    lastKey_ = k;
    return k;
  }
  present();
  // The hook runs only for a real wait; a read with a zero timeout skips it.
  if (timeoutMs != 0 && waitHook_) waitHook_();
  const int64_t start = clock_.nowMs();
  for (;;) {
    handleInterrupt(terminal_.takeInterrupt());
    int64_t wait = timeoutMs;
    // The remaining time is recomputed each pass: with a 500 ms timeout and 120 ms gone, the wait
    // is 380 ms. A timeout of -1 passes through as no limit.
    if (timeoutMs > 0) wait = std::max<int64_t>(0, start + timeoutMs - clock_.nowMs());
    std::optional<int> k = terminal_.readKey(wait);
    handleInterrupt(terminal_.takeInterrupt());
    if (k) {
      if (*k == keys::Cancel) {
        cancel();
        continue;  // the handler returned: the key is dropped
      }
      lastKey_ = *k;
      return k;
    }
    // A zero timeout tries once. A positive one loops until it has elapsed. A timeout of -1 loops
    // until a key comes.
    if (timeoutMs == 0) return std::nullopt;
    if (timeoutMs > 0 && clock_.nowMs() - start >= timeoutMs) return std::nullopt;
  }
}

int Console::inkey(double seconds) {
  int64_t ms = 0;
  // NaN or negative means no wait (0 ms) and 0 means no limit (-1); otherwise 1.5 gives 1500 ms,
  // capped at 1e12 so the cast stays in range.
  if (std::isnan(seconds) || seconds < 0) {
    ms = 0;
  } else if (seconds == 0) {
    ms = -1;
  } else {
    ms = static_cast<int64_t>(std::min(seconds * 1000.0, 1e12));
  }
  return readKey(ms).value_or(0);
}

int Console::inkeyNow() { return readKey(0).value_or(0); }

void Console::addTypeAhead(int code) {
  // Keeps the low byte even for negative codes: ((-5 % 256) + 256) % 256 = 251.
  code = ((code % 256) + 256) % 256;
  if (code == 0) return;
  typeAhead_.push_back(code == ';' ? keys::Enter : code);
}

void Console::keyboard(std::string_view text) {
  typeAhead_.clear();
  for (char c : text) addTypeAhead(uint8_t(c));
}

void Console::pushKey(int code) { addTypeAhead(code); }

void Console::putBack(int code) {
  // The whole code is kept, with no byte reduction or ';' mapping.
  if (code != 0) typeAhead_.push_front(code);
}

// --- tones -----------------------------------------------------------------

int Console::toneMs(double ticks) {
  // NaN and counts below one tick become one tick: 1 tick gives 54 ms and 18.2 ticks give 1000 ms.
  double t = (std::isnan(ticks) || ticks < 1) ? 1.0 : ticks;
  // A hair over the exact value keeps whole results whole despite rounding.
  double ms = t * 1000.0 / 18.2 + 1e-7;
  // The cap keeps the value within int before the cast.
  if (ms > 1e9) ms = 1e9;
  return static_cast<int>(ms);
}

void Console::tone(double hz, double ticks) {
  // NaN plays as 0 Hz; the fraction is dropped before the 37 Hz threshold test.
  double f = std::isnan(hz) ? 0.0 : std::clamp(hz, 0.0, 32767.0);
  int whole = static_cast<int>(f);
  int ms = toneMs(ticks);
  present();
  if (waitHook_) waitHook_();
  // The tone is played in pieces of at most kMaxToneMs, each followed by a sleep of the same
  // length, so the call returns when the sound has ended.
  for (int left = ms; left > 0;) {
    const int piece = std::min(left, Terminal::kMaxToneMs);
    terminal_.tone(whole < 37 ? 0 : whole, piece);
    clock_.sleepMs(piece);
    left -= piece;
  }
}

// --- break polling ---------------------------------------------------------

void Console::pollBreak() {
  // Interrupts are checked on every call; the terminal keys only on calls 0, 64, 128 and so on,
  // and then only once kBreakPollMs have passed since the last real poll.
  handleInterrupt(terminal_.takeInterrupt());
  if (pollCalls_++ % 64 != 0) return;
  const int64_t now = clock_.nowMs();
  if (polledOnce_ && now - lastPollMs_ < kBreakPollMs) return;
  polledOnce_ = true;
  lastPollMs_ = now;
  if (pollHook_) pollHook_();
  drainKeys();
  // Only a dirty screen is presented, and no sooner than kRefreshMs after the last present.
  if (dirty_ && now - lastPresentMs_ >= kRefreshMs) present();
}

void Console::drainKeys() {
  // Reads until the terminal has no key. A cancel key whose handler returns is dropped, and later
  // keys still go to the type-ahead deque.
  while (std::optional<int> k = terminal_.readKey(0)) {
    if (*k == keys::Cancel) {
      cancel();
    } else {
      typeAhead_.push_back(*k);
    }
  }
  handleInterrupt(terminal_.takeInterrupt());
}

// --- pacing ------------------------------------------------------------------

int64_t Console::paceMs(int64_t passes) {
  if (passes <= 0) return 0;
  // 2500 passes give 2500 * 10 / 1000 = 25 ms; 149 give 1 ms, raised to the 20 ms floor.
  return std::max(kMinPaceMs, passes * kPassMicros / 1000);
}

void Console::pace(int64_t passes) {
  const int64_t ms = paceMs(passes);
  if (ms == 0) return;
  present();
  if (waitHook_) waitHook_();
  handleInterrupt(terminal_.takeInterrupt());
  clock_.sleepMs(ms);
  // Keys typed during the sleep go to the type-ahead deque, and the cancel key is acted on.
  drainKeys();
}

}  // namespace pos
