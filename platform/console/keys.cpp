/*
 * Decodes terminal input bytes into the console's key codes. feed() and flush() call step()
 * repeatedly; each step consumes one key or one whole sequence from the front of buf_, or returns
 * false to wait for more bytes. Escape sequences go to decodeCsi or decodeSs3, which map them
 * through cursorKey, tildeKey and fnKey onto the codes of keys.h; other bytes go through
 * controlKey or UTF-8 decoding into CP437.
 */
#include "platform/console/keys.h"

#include <algorithm>

#include "platform/console/cp437.h"

namespace pos {

namespace keys {

// n = 1 gives F1 (28); n = 2..10 give -1..-9, so F10 is -9.
int functionKey(int n) { return n == 1 ? F1 : 1 - n; }

int altLetter(char letter) {
  // Keyboard scan codes of the letters A..Z.
  static constexpr int kScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                    0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                    0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  if (letter >= 'a' && letter <= 'z') return 256 + kScan[letter - 'a'];
  if (letter >= 'A' && letter <= 'Z') return 256 + kScan[letter - 'A'];
  return 0;
}

}  // namespace keys

namespace console {
namespace {

// decodeCsi takes the second CSI parameter minus one as these bits, so 5 gives kCtrl and 3 gives
// kAlt.
constexpr int kShift = 1, kAlt = 2, kCtrl = 4;

int fnKey(int n, int mods) {
  // Alt wins over Ctrl and Ctrl over Shift when several are set; n = 6 with Ctrl gives -25.
  if (mods & kAlt) return -29 - n;
  if (mods & kCtrl) return -19 - n;
  if (mods & kShift) return -9 - n;
  return keys::functionKey(n);
}

// A cursor or editing key with its modifiers; 0 when unknown.
int cursorKey(char what, int mods) {
  bool ctrl = (mods & kCtrl) != 0;
  switch (what) {
    case 'A': return keys::Up;
    case 'B': return keys::Down;
    // Only Right, Left, Home and End have Ctrl codes; Up and Down ignore every modifier.
    case 'C': return ctrl ? keys::CtrlRight : keys::Right;
    case 'D': return ctrl ? keys::CtrlLeft : keys::Left;
    case 'H': return ctrl ? keys::CtrlHome : keys::Home;
    case 'F': return ctrl ? keys::CtrlEnd : keys::End;
    default: return 0;
  }
}

// ESC [ n ~ and its rxvt forms; 0 when unknown.
int tildeKey(int n, int mods) {
  bool ctrl = (mods & kCtrl) != 0;
  switch (n) {
    case 1: case 7: return cursorKey('H', mods);
    case 4: case 8: return cursorKey('F', mods);
    case 2: return keys::Ins;
    case 3: return keys::Del;
    case 5: return ctrl ? keys::CtrlPgUp : keys::PgUp;
    case 6: return ctrl ? keys::CtrlPgDn : keys::PgDn;
    // 11..15 are F1..F5 and 17..21 are F6..F10; 16 has no key, hence n - 11 for the second group.
    case 11: case 12: case 13: case 14: case 15: return fnKey(n - 10, mods);
    case 17: case 18: case 19: case 20: case 21: return fnKey(n - 11, mods);
    default: return 0;
  }
}

int decodeCsi(const std::vector<int>& p, char final) {
  int first = p.empty() ? 0 : p[0];
  // A missing or 0 second parameter means no modifier; "\x1b[21;3~" gives mods 2 (Alt) and
  // fnKey(10, kAlt) = -39.
  int mods = p.size() >= 2 && p[1] >= 1 ? p[1] - 1 : 0;
  switch (final) {
    case 'A': case 'B': case 'C': case 'D': case 'H': case 'F':
      return cursorKey(final, mods);
    case 'P': case 'Q': case 'R': case 'S':
      return fnKey(final - 'P' + 1, mods);
    case 'Z': return keys::ShiftTab;
    case 'a': return keys::Up;     // rxvt Shift+arrows
    case 'b': return keys::Down;
    case 'c': return keys::Right;
    case 'd': return keys::Left;
    case '~': return tildeKey(first, mods);
    case '^': return tildeKey(first, mods | kCtrl);   // rxvt Ctrl
    case '$': return tildeKey(first, mods | kShift);  // rxvt Shift
    case '@': return tildeKey(first, mods | kCtrl | kShift);
    default: return 0;
  }
}

int decodeSs3(char final, int mods) {
  switch (final) {
    case 'A': case 'B': case 'C': case 'D': case 'H': case 'F':
      return cursorKey(final, mods);
    case 'P': case 'Q': case 'R': case 'S':
      return fnKey(final - 'P' + 1, mods);
    case 'M': return keys::Enter;
    case 'a': return keys::Up;  // rxvt Ctrl+arrows
    case 'b': return keys::Down;
    case 'c': return keys::CtrlRight;
    case 'd': return keys::CtrlLeft;
    case 'j': return '*';
    case 'k': return '+';
    case 'm': return '-';
    case 'n': return '.';
    case 'o': return '/';
    default:
      if (final >= 'p' && final <= 'y') return '0' + (final - 'p');
      return 0;
  }
}

int controlKey(uint8_t b) {
  switch (b) {
    case 0x00: return 0;  // dropped
    case 0x03: return keys::Cancel;
    case 0x0D: return keys::Enter;
    case 0x7F: return keys::Backspace;
    default: return b;
  }
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes, std::vector<int>& out) {
  buf_.append(bytes);
  // Stops when the buffer is empty or step() needs more bytes; what remains stays in buf_ for the
  // next feed() or flush().
  while (!buf_.empty() && step(out, false)) {
  }
}

void KeyDecoder::flush(std::vector<int>& out) {
  // With final set, every path of step() consumes at least one byte and returns true, so flush()
  // always empties the buffer.
  while (!buf_.empty() && step(out, true)) {
  }
}

bool KeyDecoder::step(std::vector<int>& out, bool final) {
  auto emit = [&](int k) {
    if (k != 0) out.push_back(k);
  };
  const auto b = uint8_t(buf_[0]);

  if (b == 0x1B) {
    // An Esc that the bytes so far do not complete: at the flush it is a
    // plain Esc and whatever followed it is read as typed.
    auto plainEsc = [&] {
      emit(keys::Esc);
      buf_.erase(0, 1);
      return true;
    };
    // A lone Esc may be the start of a sequence still on its way, so it waits unless this is the
    // flush.
    if (buf_.size() == 1) return final ? plainEsc() : false;
    const auto c = uint8_t(buf_[1]);
    if (c == '[') {
      if (buf_.size() >= 3 && buf_[2] == '[') {  // Linux console F1..F5
        if (buf_.size() < 4) return final ? plainEsc() : false;
        char f = buf_[3];
        if (f >= 'A' && f <= 'E') emit(fnKey(f - 'A' + 1, 0));
        buf_.erase(0, 4);
        return true;
      }
      std::vector<int> params;
      int cur = -1;
      for (size_t i = 2; i < buf_.size(); ++i) {
        const auto x = uint8_t(buf_[i]);
        if (x >= '0' && x <= '9') {
          // Digits build the current parameter, capped at 100000 so a long run of digits cannot
          // overflow int.
          cur = (cur < 0 ? 0 : cur) * 10 + (x - '0');
          if (cur > 100000) cur = 100000;
        } else if (x == ';') {
          params.push_back(cur < 0 ? 0 : cur);
          cur = -1;
        } else if (x == '$' || (x >= 0x40 && x <= 0x7E)) {
          if (cur >= 0 || !params.empty()) params.push_back(cur < 0 ? 0 : cur);
          emit(decodeCsi(params, char(x)));
          buf_.erase(0, i + 1);
          return true;
        } else if (x >= 0x20 && x <= 0x3F) {
          // other parameter or intermediate bytes: carried, not used
        } else {
          // Only the Esc byte is removed, so the bytes after it are decoded again as ordinary
          // input.
          return plainEsc();  // not a sequence after all
        }
      }
      return final ? plainEsc() : false;
    }
    if (c == 'O') {
      size_t i = 2;
      int mods = 0;
      while (i < buf_.size() && buf_[i] >= '0' && buf_[i] <= '9') {
        // Only the last digit counts: "\x1bO5C" gives mods 4, Ctrl+Right; a digit 0 gives -1,
        // which is clamped to no modifier.
        mods = (buf_[i] - '0') - 1;
        ++i;
      }
      if (i >= buf_.size()) return final ? plainEsc() : false;
      emit(decodeSs3(buf_[i], mods < 0 ? 0 : mods));
      buf_.erase(0, i + 1);
      return true;
    }
    if (c < 0x80 && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
      emit(keys::altLetter(char(c)));
      buf_.erase(0, 2);
      return true;
    }
    if (c >= 0x20 && c < 0x7F) {  // Alt with a key that has no code
      buf_.erase(0, 2);
      return true;
    }
    // Esc followed by a control byte, DEL or a byte of 0x80 or more gives a plain Esc, and that
    // byte is read again by the next step; so Esc Esc gives Esc at once.
    return plainEsc();
  }

  if (b < 0x80) {
    emit(controlKey(b));
    buf_.erase(0, 1);
    return true;
  }

  // UTF-8, or a raw CP437 byte when the bytes are not valid UTF-8.
  size_t len = 0;
  char32_t cp = 0;
  // Lead bytes 0xC2..0xF4 start 2-, 3- or 4-byte sequences; 0x80..0xC1 and 0xF5..0xFF leave len 0
  // and go out raw.
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2;
    cp = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3;
    cp = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4;
    cp = b & 0x07;
  }
  auto raw = [&] {
    emit(b);
    buf_.erase(0, 1);
    return true;
  };
  if (len == 0) return raw();
  size_t have = std::min(len, buf_.size());
  for (size_t i = 1; i < have; ++i) {
    const auto x = uint8_t(buf_[i]);
    // A byte that is not a continuation byte sends only the lead byte out raw; "\xe9x" gives 0xE9,
    // then 'x'.
    if ((x & 0xC0) != 0x80) return raw();
    cp = (cp << 6) | (x & 0x3F);
  }
  if (have < len) return final ? raw() : false;
  // A code point with no CP437 byte is consumed and dropped.
  if (auto byte = unicodeToCp437(cp)) emit(*byte);
  buf_.erase(0, len);
  return true;
}

}  // namespace console
}  // namespace pos
