// ncursesw backend of the console. This file alone includes curses: its
// macros (clear, box, scroll, move...) must not meet the console's names.
#include "platform/console/curses_terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <clocale>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
#include <term.h>
// term.h names every terminfo capability as a macro; one of them is ours.
#undef tone

#include "platform/console/cp437.h"
#include "platform/console/keys.h"

namespace pos {
namespace {

// --- process-wide signal plumbing ---------------------------------------
// Signal handlers can reach nothing but statics. They hold only what the
// handlers need: flags, the saved terminal modes and a byte string that
// resets the terminal. One terminal at a time owns them (gOwned).

volatile sig_atomic_t gInterrupt = 0;
volatile sig_atomic_t gTerminate = 0;
volatile sig_atomic_t gResize = 0;
struct termios gSavedModes;
volatile sig_atomic_t gHaveModes = 0;
char gResetBytes[512];
volatile sig_atomic_t gResetLen = 0;
std::atomic<bool> gOwned{false};

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGABRT};
constexpr int kEndSignals[] = {SIGTERM, SIGHUP};

// Async-signal-safe: write() and tcsetattr() only.
void restoreFromSignal() {
  if (gResetLen > 0) {
    ssize_t r = ::write(STDOUT_FILENO, gResetBytes, size_t(gResetLen));
    (void)r;
  }
  if (gHaveModes) ::tcsetattr(STDIN_FILENO, TCSANOW, &gSavedModes);
}

extern "C" void onBreak(int) { gInterrupt = 1; }

extern "C" void onResize(int) { gResize = 1; }

extern "C" void onEnd(int sig) {
  if (gTerminate) {  // asked twice: give the terminal back and go
    restoreFromSignal();
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    ::raise(sig);
    return;
  }
  gTerminate = 1;
}

extern "C" void onCrash(int sig) {
  restoreFromSignal();
  // SA_RESETHAND has put the default action back.
  ::raise(sig);
}

int64_t monotonicMs() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// A terminfo string with its padding marks ("$<5>") taken out.
std::string capability(const char* name) {
  char* s = ::tigetstr(const_cast<char*>(name));
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
  std::string out;
  for (const char* p = s; *p; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end != nullptr) {
        p = end;
        continue;
      }
    }
    out.push_back(*p);
  }
  return out;
}

// False when the terminfo entry of `type` is known and has no cursor
// addressing (cup), as "dumb": the screen could not be drawn. Read before
// curses takes the terminal, so that nothing is written to it; an unknown
// type is left to newterm(), which refuses it.
bool canPlaceCursor(const char* type) {
  int status = 0;
  if (::setupterm(type, STDOUT_FILENO, &status) != OK) return true;
  const bool can = !capability("cup").empty();
  ::del_curterm(cur_term);
  return can;
}

// Writes all of `bytes` to the terminal, past the buffers of curses and
// stdio (both are flushed before).
void writeOut(std::string_view bytes) {
  std::fflush(stdout);
  while (!bytes.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(size_t(n));
  }
}

bool terminalSize(int& cols, int& rows) {
  winsize ws{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return false;
  cols = ws.ws_col;
  rows = ws.ws_row;
  return true;
}

// Colour numbers of the screen model (blue = 1, red = 4) to curses'.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

enum class ColourMode { Full16, Eight, Mono };

}  // namespace

struct CursesTerminal::Impl {
  SCREEN* screen = nullptr;
  bool open = false;
  ColourMode mode = ColourMode::Mono;
  std::array<bool, 256> pairReady{};
  std::string styleSet;    // DECSCUSR-like capability (Ss), may be empty
  std::string styleReset;  // Se
  bool bellPitch = false;  // the Linux console's bell
  bool altScreen = false;  // the terminal has an alternate screen
  int shownStyle = -1;
  int shownVisibility = -1;
  Screen shown;
  bool shownValid = false;
  console::KeyDecoder decoder;
  std::deque<int> keys;
  bool inputGone = false;
  struct sigaction oldActions[NSIG];
  std::vector<int> handled;
  stack_t oldStack{};
  std::vector<char> altStack;

  // Keeps the disposition of `sig` as it was before the terminal opened
  // (curses installs handlers of its own in between).
  void keep(int sig) {
    if (::sigaction(sig, nullptr, &oldActions[sig]) == 0) handled.push_back(sig);
  }
  void install(int sig, void (*fn)(int), int flags) {
    struct sigaction sa {};
    sa.sa_handler = fn;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = flags;
    ::sigaction(sig, &sa, nullptr);
  }

  void colourOf(uint8_t attr, attr_t& a, short& pair) {
    a = A_NORMAL;
    pair = 0;
    int fg = attr & 0x0F, bg = (attr >> 4) & 0x0F;
    switch (mode) {
      case ColourMode::Full16: {
        if (attr == 0) {
          a = A_INVIS;  // black on black: pair 0 is the terminal's own
          return;
        }
        if (!pairReady[attr]) {
          ::init_pair(short(attr), short(kCursesColour[fg & 7] + (fg & 8)),
                      short(kCursesColour[bg & 7] + (bg & 8)));
          pairReady[attr] = true;
        }
        pair = short(attr);
        return;
      }
      case ColourMode::Eight: {
        int index = (fg & 7) + (bg & 7) * 8;
        if (fg & 8) a |= A_BOLD;
        if (bg & 8) a |= A_BLINK;
        if (index == 0) {
          a |= A_INVIS;
          return;
        }
        if (!pairReady[size_t(index)]) {
          ::init_pair(short(index), kCursesColour[fg & 7], kCursesColour[bg & 7]);
          pairReady[size_t(index)] = true;
        }
        pair = short(index);
        return;
      }
      case ColourMode::Mono:
        if (fg & 8) a |= A_BOLD;
        if ((bg & 7) != 0 && (bg & 7) >= (fg & 7)) a |= A_REVERSE;
        return;
    }
  }

  void handleResize() {
    gResize = 0;
    int cols = 0, rows = 0;
    if (terminalSize(cols, rows)) ::resize_term(rows, cols);
    ::wclear(stdscr);
    shownValid = false;
  }

  void close() {
    if (!open) return;
    open = false;
    if (!styleReset.empty()) {
      ::putp(styleReset.c_str());
    } else if (!styleSet.empty()) {
      ::putp(::tiparm(styleSet.c_str(), 0));
    }
    ::curs_set(1);
    ::endwin();
    // endwin() left the cursor at the start of the last row, over the
    // program's last screen when the terminal has no other one.
    if (!altScreen) writeOut("\r\n");
    std::fflush(stdout);
    ::delscreen(screen);
    screen = nullptr;
    for (auto it = handled.rbegin(); it != handled.rend(); ++it) ::sigaction(*it, &oldActions[*it], nullptr);
    handled.clear();
    if (!altStack.empty()) ::sigaltstack(&oldStack, nullptr);
    gResetLen = 0;
    gHaveModes = 0;
    gInterrupt = 0;
    gTerminate = 0;
    gResize = 0;
    gOwned = false;
  }
};

std::string CursesTerminal::tooSmallMessage(int cols, int rows) {
  return "This program needs a terminal of at least 80 columns and 25 rows;\nthis one has " +
         std::to_string(cols) + " x " + std::to_string(rows) + ".";
}

std::string CursesTerminal::noCursorMessage(std::string_view term) {
  return "This terminal type cannot place its cursor (TERM=" + std::string(term) +
         "). Start the program in one that can, such as the Linux console or xterm.";
}

bool CursesTerminal::bellHasPitch(std::string_view term) { return term.substr(0, 5) == "linux"; }

std::string CursesTerminal::pitchedBell(int hz, int ms) {
  return "\x1b[10;" + std::to_string(hz) + "]\x1b[11;" + std::to_string(ms) + "]\a\x1b[10]\x1b[11]";
}

CursesTerminal::CursesTerminal(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

CursesTerminal::~CursesTerminal() { close(); }

void CursesTerminal::close() {
  if (impl_) impl_->close();
}

std::unique_ptr<CursesTerminal> CursesTerminal::open() {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO))
    throw TerminalOpenError("This program needs a terminal for its screen and keyboard.");
  int cols = 0, rows = 0;
  if (terminalSize(cols, rows) && (cols < Screen::kCols || rows < Screen::kRows))
    throw TerminalOpenError(tooSmallMessage(cols, rows));
  bool expected = false;
  if (!gOwned.compare_exchange_strong(expected, true))
    throw TerminalOpenError("The terminal is already in use by this program.");

  auto impl = std::make_unique<Impl>();
  // Wide characters need a UTF-8 character type.
  const char* ctype = std::setlocale(LC_CTYPE, "");
  if (ctype == nullptr || std::strcmp(::nl_langinfo(CODESET), "UTF-8") != 0)
    std::setlocale(LC_CTYPE, "C.UTF-8");

  for (int sig : {SIGINT, SIGWINCH, SIGTSTP}) impl->keep(sig);
  for (int sig : kEndSignals) impl->keep(sig);
  for (int sig : kCrashSignals) impl->keep(sig);
  if (::tcgetattr(STDIN_FILENO, &gSavedModes) == 0) gHaveModes = 1;
  const char* termType = std::getenv("TERM");  // the type newterm() takes
  const std::string term = termType != nullptr ? termType : "";
  if (!canPlaceCursor(termType)) {
    impl->handled.clear();
    gHaveModes = 0;
    gOwned = false;
    throw TerminalOpenError(noCursorMessage(term));
  }
  impl->screen = ::newterm(nullptr, stdout, stdin);
  if (impl->screen == nullptr) {
    impl->handled.clear();
    gHaveModes = 0;
    gOwned = false;
    throw TerminalOpenError("This terminal type cannot be used (TERM=" + term + ").");
  }
  impl->open = true;
  impl->altScreen = !capability("rmcup").empty();
  if (COLS < Screen::kCols || LINES < Screen::kRows) {
    int c = COLS, l = LINES;
    impl->close();
    throw TerminalOpenError(tooSmallMessage(c, l));
  }
  ::raw();
  ::noecho();
  ::nonl();
  ::intrflush(stdscr, FALSE);
  ::keypad(stdscr, FALSE);
  ::meta(stdscr, TRUE);
  ::scrollok(stdscr, FALSE);
  ::leaveok(stdscr, FALSE);
  if (::has_colors() && ::start_color() == OK) {
    if (COLORS >= 16 && COLOR_PAIRS >= 256) {
      impl->mode = ColourMode::Full16;
    } else if (COLORS >= 8 && COLOR_PAIRS >= 64) {
      impl->mode = ColourMode::Eight;
    }
  }
  impl->styleSet = capability("Ss");
  impl->styleReset = capability("Se");
  impl->bellPitch = bellHasPitch(term);

  // What a crash handler writes to give the terminal back.
  std::string reset = capability("sgr0") + capability("cnorm") + capability("rmcup") + impl->styleReset;
  if (reset.size() < sizeof gResetBytes) {
    std::memcpy(gResetBytes, reset.data(), reset.size());
    gResetLen = sig_atomic_t(reset.size());
  }

  // A stack of its own for the crash handlers, so that a stack overflow
  // still gives the terminal back.
  impl->altStack.resize(size_t(64) * 1024);
  stack_t ss{};
  ss.ss_sp = impl->altStack.data();
  ss.ss_size = impl->altStack.size();
  if (::sigaltstack(&ss, &impl->oldStack) != 0) impl->altStack.clear();

  impl->install(SIGINT, onBreak, 0);
  impl->install(SIGWINCH, onResize, 0);
  for (int sig : kEndSignals) impl->install(sig, onEnd, 0);
  for (int sig : kCrashSignals) impl->install(sig, onCrash, SA_RESETHAND | SA_NODEFER | SA_ONSTACK);

  ::wclear(stdscr);
  ::wrefresh(stdscr);
  return std::unique_ptr<CursesTerminal>(new CursesTerminal(std::move(impl)));
}

void CursesTerminal::present(const Screen& screen) {
  Impl& m = *impl_;
  if (!m.open) return;
  if (gResize) m.handleResize();
  for (int r = 0; r < Screen::kRows; ++r) {
    for (int c = 0; c < Screen::kCols; ++c) {
      const Cell& cell = screen.at(r, c);
      if (m.shownValid && m.shown.at(r, c) == cell) continue;
      wchar_t text[2] = {wchar_t(console::cp437ToUnicode(cell.ch)), L'\0'};
      if (cell.ch == 0) text[0] = L' ';
      attr_t a = A_NORMAL;
      short pair = 0;
      m.colourOf(cell.attr, a, pair);
      cchar_t cc{};
      ::setcchar(&cc, text, a, pair, nullptr);
      // The bottom-right cell reports an error (the cursor cannot move on)
      // but is drawn.
      mvwadd_wch(stdscr, r, c, &cc);
    }
  }
  m.shown = screen;
  m.shownValid = true;

  const int shape = screen.cursorShape();
  const int row = std::clamp(screen.cursorRow(), 0, Screen::kRows - 1);
  const int col = std::clamp(screen.cursorCol(), 0, Screen::kCols - 1);
  ::wmove(stdscr, row, col);
  int visibility = shape == 0 ? 0 : (shape == 1 ? 1 : 2);
  if (visibility != m.shownVisibility) {
    // Some terminals' "very visible" sequence (tmux's, for one) only
    // changes how a shown cursor looks and does not show a hidden one: a
    // cursor hidden before is shown first.
    if (visibility == 2 && m.shownVisibility <= 0) ::curs_set(1);
    ::curs_set(visibility);
    m.shownVisibility = visibility;
  }
  ::wnoutrefresh(stdscr);
  ::doupdate();
  // Blinking underline for shape 1, blinking block for the taller shapes.
  int style = shape == 1 ? 3 : 1;
  if (shape != 0 && style != m.shownStyle && !m.styleSet.empty()) {
    ::putp(::tiparm(m.styleSet.c_str(), style));
    m.shownStyle = style;
  }
  std::fflush(stdout);
}

std::optional<int> CursesTerminal::readKey(int64_t timeoutMs) {
  Impl& m = *impl_;
  constexpr int kEscDelayMs = 30;
  const int64_t deadline = timeoutMs > 0 ? monotonicMs() + timeoutMs : 0;
  for (;;) {
    if (!m.keys.empty()) {
      int k = m.keys.front();
      m.keys.pop_front();
      return k;
    }
    if (gInterrupt || gTerminate || m.inputGone || !m.open) return std::nullopt;
    if (gResize) {
      m.handleResize();
      present(m.shown);
    }
    int64_t remaining = timeoutMs < 0 ? -1 : std::max<int64_t>(0, deadline - monotonicMs());
    if (timeoutMs == 0) remaining = 0;
    int wait = remaining < 0 ? -1 : int(std::min<int64_t>(remaining, INT_MAX));
    if (m.decoder.pending()) wait = wait < 0 ? kEscDelayMs : std::min(wait, kEscDelayMs);
    pollfd pfd{STDIN_FILENO, POLLIN, 0};
    int r = ::poll(&pfd, 1, wait);
    if (r < 0) {
      if (errno != EINTR) m.inputGone = true;
      continue;
    }
    if (r == 0) {
      if (m.decoder.pending()) {
        std::vector<int> out;
        m.decoder.flush(out);
        m.keys.insert(m.keys.end(), out.begin(), out.end());
        continue;
      }
      if (timeoutMs == 0 || (timeoutMs > 0 && monotonicMs() >= deadline)) return std::nullopt;
      continue;
    }
    char buf[256];
    ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n > 0) {
      std::vector<int> out;
      m.decoder.feed(std::string_view(buf, size_t(n)), out);
      m.keys.insert(m.keys.end(), out.begin(), out.end());
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      m.inputGone = true;
    }
  }
}

void CursesTerminal::tone(int hz, int ms) {
  if (hz <= 0 || !impl_->open) return;
  if (impl_->bellPitch) {
    writeOut(pitchedBell(hz, ms));
  } else {
    ::beep();
  }
}

Interrupt CursesTerminal::takeInterrupt() {
  if (gInterrupt) {
    gInterrupt = 0;
    return Interrupt::Cancel;
  }
  Impl& m = *impl_;
  // Stays reported: every later wait must end too.
  if (gTerminate || m.inputGone) return Interrupt::Terminate;
  return Interrupt::None;
}

}  // namespace pos
