// The console facility that routines use: a 25x80 screen model with colour
// strings, positioned and line output, boxes, screen images, keys with a
// type-ahead buffer, tones, and the cancel key. It stays at device level:
// hot keys and the waits that run them live above the runtime
// (platform/runtime/hot_keys.h, platform/ui).
//
// Contract:
//  - Drawing changes the screen model; the terminal shows it before every
//    key wait and every tone (present()), and also, at most every few tens
//    of milliseconds, during batch drawing and pollBreak(). present() may be
//    called at any time.
//  - Rows and columns given as numbers are cut toward zero (5.9 -> 5,
//    -0.5 -> 0).
//  - Positioned output (say, box, clear, scroll) is drawn whatever the
//    console output switch says; line output (qout, qqout) is suppressed
//    while the switch is off, and then changes neither the screen nor the
//    cursor.
//  - Keys: readKey() and the inkey functions take keys from the type-ahead
//    buffer first, then from the terminal; they run no hot-key action.
//    lastKey() is the code of the key read last by any of them.
//  - Cancel: the cancel key (Alt+C; Ctrl+C reads as it) read anywhere, an
//    interrupt from the break key (SIGINT), or either one seen by
//    pollBreak(), calls the cancel handler. The handler is expected to
//    throw to end the program; when it returns the key is dropped and the
//    wait goes on. Without a handler the console throws ProgramEnd{0}.
//  - Terminate (SIGTERM, SIGHUP, the terminal gone) calls the terminate
//    handler when set and then throws ProgramEnd{1}, so that the program
//    unwinds, closes its tables and restores the terminal.
//  - One thread. The Terminal and Clock given must outlive the Console.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console/cells.h"
#include "platform/console/colour.h"
#include "platform/console/terminal.h"
#include "platform/core/settings.h"
#include "platform/env/env.h"

namespace pos {

class Console {
 public:
  Console(Terminal& terminal, Clock& clock);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // --- colour ---------------------------------------------------------
  // Sets the colour string in force (see colour.h); "" gives the defaults.
  void setColor(std::string_view spec);
  // The colour string in force, exactly as it was set.
  const std::string& color() const { return colour_.text; }
  const Colour& colour() const { return colour_; }
  uint8_t standardAttr() const { return colour_.standard(); }
  uint8_t enhancedAttr() const { return colour_.enhanced(); }
  // The console always shows colours.
  bool isColor() const { return true; }

  // --- screen size and cursor -------------------------------------------
  int maxRow() const { return Screen::kRows - 1; }
  int maxCol() const { return Screen::kCols - 1; }
  void setPos(double row, double col);
  int row() const { return screen_.cursorRow(); }
  int col() const { return screen_.cursorCol(); }
  // 0 hidden, 1 underline, 2 half, 3 full, 4 two thirds; others count as 1.
  void setCursorShape(int shape);
  int shape() const { return screen_.cursorShape(); }

  // --- positioned output (not affected by the console switch) -----------
  // Writes text at (row, col) in the standard colour; the cursor ends just
  // after the text.
  void say(double row, double col, std::string_view text);
  void sayAttr(double row, double col, std::string_view text, uint8_t attr);

  // --- line output (affected by the console switch) ---------------------
  // CR LF, then the text, at the cursor.
  void qout(std::string_view text);
  // The text at the cursor. In line output CR returns to column 0 and LF
  // moves one row down, scrolling the screen up one row on the last row.
  void qqout(std::string_view text);
  // The console output switch, kept in the settings the console was given
  // (see platform/core/settings.h); its own until then.
  void setConsole(bool on) { settings_->console = on; }
  bool console() const { return settings_->console; }
  // From now on the console reads and writes `s` (which must outlive it, or
  // be replaced first); nullptr goes back to the console's own settings.
  void useSettings(Settings* s) { settings_ = s != nullptr ? s : &ownSettings_; }
  // Receives every line output, whether the switch is on or off (for a
  // printer or a log that the runtime keeps): qout() as a line start and
  // its text, qqout() as text.
  using LineOutputTap = std::function<void(std::string_view text, bool lineStart)>;
  void setLineOutputTap(LineOutputTap tap) { tap_ = std::move(tap); }

  // --- boxes, clearing, scrolling (standard colour) ---------------------
  // Frame string rules are those of drawBox() in draw.h; the cursor ends at
  // (top + 1, left + 1).
  void box(double top, double left, double bottom, double right, std::string_view frame);
  // Frame number 2 is the double line, any other number the single line.
  void box(double top, double left, double bottom, double right, int frameNumber);
  // Blanks a rectangle; the cursor does not move.
  void clear(double top, double left, double bottom, double right);
  // Blanks the screen; the cursor goes to (0, 0).
  void clearScreen();
  // Scrolls a rectangle up by n rows (down when negative); 0 blanks it.
  void scroll(double top, double left, double bottom, double right, int n);

  // --- screen images ----------------------------------------------------
  // Images as described in cells.h. Rectangle coordinates off the screen
  // are moved to the nearest edge, the same way for saving and restoring.
  std::string saveScreen() const { return screen_.saveImage(); }
  void restoreScreen(std::string_view image);
  std::string saveRect(double top, double left, double bottom, double right) const;
  void restoreRect(double top, double left, double bottom, double right, std::string_view image);

  // --- keys ---------------------------------------------------------------
  // One key: timeoutMs 0 = no wait, -1 = no limit. Nothing when none came.
  std::optional<int> readKey(int64_t timeoutMs);
  // A key within `seconds` (fractions allowed; 0 = no limit; negative = no
  // wait); 0 when none came.
  int inkey(double seconds);
  // A key that is already there, or 0.
  int inkeyNow();
  int lastKey() const { return lastKey_; }

  // Empties the type-ahead buffer and fills it with `text`: each byte one
  // key of its value, ";" read as Enter (13), byte 0 skipped.
  void keyboard(std::string_view text);
  // Adds one key at the end of the type-ahead buffer as one character: the
  // code is reduced to its low byte (-5 becomes 251), then the rules of
  // keyboard() apply.
  void pushKey(int code);
  // Puts a key that was read back in front of the type-ahead buffer with
  // its whole code (F6 stays -5), so that the next read takes it again;
  // code 0 (no key) puts nothing back.
  void putBack(int code);
  void clearTypeAhead() { typeAhead_.clear(); }
  size_t typeAheadCount() const { return typeAhead_.size(); }

  // --- tones ----------------------------------------------------------------
  // Frequency held within 0..32767 and sounded in whole hertz; duration
  // max(ticks, 1) / 18.2 seconds in whole milliseconds; below 37 Hz a silent
  // pause. Returns when the tone has ended; reads no keys.
  void tone(double hz, double ticks);
  // The duration of a tone of `ticks` clock ticks, in milliseconds.
  static int toneMs(double ticks);

  // --- pacing ---------------------------------------------------------------
  // The pause of a screen effect, given as a busy count: `passes` passes of
  // a loop that only counts. It lasts the same on every machine, on the
  // clock: passes x kPassMicros, and never less than kMinPaceMs (none for
  // 0 passes or fewer), so that every step of an effect stays on the screen
  // long enough for a person to see it. At 10 microseconds a pass, a count
  // of 25 or 149 gives the 20 ms floor, 2,500 gives 25 ms, 3,999 gives
  // 39 ms and 40,000 gives 400 ms. The screen is shown first; no key is
  // read: the cancel key and the break key are noticed, other keys typed
  // meanwhile go to the type-ahead buffer.
  void pace(int64_t passes);
  static int64_t paceMs(int64_t passes);
  static constexpr int64_t kPassMicros = 10;
  static constexpr int64_t kMinPaceMs = 20;

  // Runs before every wait for a key (a read with a time limit or without
  // one), before every tone and every pause of pace(): the runtime gives
  // back the locks it keeps between operations, so that no other station
  // waits for a program that waits for its user or paces an effect.
  void setWaitHook(std::function<void()> hook) { waitHook_ = std::move(hook); }
  // Runs whenever pollBreak() really polls (at most every kBreakPollMs): a
  // long pass gives back, at that pace, the locks kept between operations
  // on tables it no longer reads.
  void setPollHook(std::function<void()> hook) { pollHook_ = std::move(hook); }

  // --- cancel -------------------------------------------------------------
  void setCancelHandler(std::function<void()> handler) { cancelHandler_ = std::move(handler); }
  void setTerminateHandler(std::function<void()> handler) { terminateHandler_ = std::move(handler); }
  // For long loops: notices the break key and the cancel key; other keys
  // typed meanwhile go to the type-ahead buffer. Cheap: the terminal itself
  // is polled at most every 64 calls and every kBreakPollMs of clock time.
  void pollBreak();
  static constexpr int64_t kBreakPollMs = 20;

  // --- output to the terminal ---------------------------------------------
  void present();
  static constexpr int64_t kRefreshMs = 40;

  // The screen model, for facilities that draw cells directly. Changes made
  // here reach the terminal at the next present().
  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }

 private:
  void touched();
  void lineOutput(std::string_view bytes);
  void handleInterrupt(Interrupt what);
  // Takes the keys the terminal holds: the cancel key cancels, the others
  // go to the type-ahead buffer.
  void drainKeys();
  void cancel();
  [[noreturn]] void terminate();
  void addTypeAhead(int code);

  Terminal& terminal_;
  Clock& clock_;
  Screen screen_;
  Colour colour_;
  Settings ownSettings_;
  Settings* settings_ = &ownSettings_;
  LineOutputTap tap_;
  std::deque<int> typeAhead_;
  int lastKey_ = 0;
  std::function<void()> cancelHandler_;
  std::function<void()> terminateHandler_;
  std::function<void()> waitHook_;
  std::function<void()> pollHook_;
  bool dirty_ = true;
  int64_t lastPresentMs_ = 0;
  uint64_t pollCalls_ = 0;
  bool polledOnce_ = false;
  int64_t lastPollMs_ = 0;
};

}  // namespace pos
