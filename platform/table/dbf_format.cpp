#include "platform/table/dbf_format.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace pos::table {

namespace {

// Digits of |v| rounded half away from zero to `decimals` places, with the
// point inserted ("0.50", "12", "3.14"). The tiny relative nudge makes
// values such as 2.675 (stored as 2.67499999...) round the way they read.
std::string magnitudeText(double v, int decimals) {
  double scale = std::pow(10.0, decimals);
  double x = std::fabs(v) * scale;
  double r = std::floor(x * (1 + 4 * DBL_EPSILON) + 0.5);
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.0f", r);
  std::string digits(buf);
  if (decimals <= 0) return digits;
  size_t d = static_cast<size_t>(decimals);
  if (digits.size() < d + 1) digits.insert(0, d + 1 - digits.size(), '0');
  digits.insert(digits.size() - d, 1, '.');
  return digits;
}

bool isZeroText(const std::string& t) {
  for (char c : t)
    if (c != '0' && c != '.') return false;
  return true;
}

}  // namespace

std::string parseHeader(std::string_view h, uint64_t fileSize, DbfHeader& out) {
  out = DbfHeader{};
  if (h.size() < kHeaderFixed || fileSize < kHeaderFixed) return "file too short for a table header";
  uint8_t marker = static_cast<uint8_t>(h[0]);
  if (markedLocked(marker)) return "marked locked by a program of the suite";
  if (marker != kReleased && marker != kWithMemo) return "first byte is not a table signature";
  out.marker = marker;
  int y = static_cast<uint8_t>(h[1]);
  // year - 1900 is what this engine writes; year mod 100 is read too.
  out.year = y >= 100 ? 1900 + y : (y < 80 ? 2000 + y : 1900 + y);
  out.month = static_cast<uint8_t>(h[2]);
  out.day = static_cast<uint8_t>(h[3]);
  out.recCount = getU32(h.data() + 4);
  out.headerLen = getU16(h.data() + 8);
  out.recLen = getU16(h.data() + 10);
  if (out.headerLen < kHeaderFixed + 32 + 1) return "header length too small";
  if (out.headerLen > fileSize) return "header longer than the file";
  if (h.size() < out.headerLen) return "header incomplete";

  uint32_t sum = 1;
  size_t off = kHeaderFixed;
  bool ended = false;
  while (off < out.headerLen) {
    if (static_cast<uint8_t>(h[off]) == 0x0D) {
      ended = true;
      break;
    }
    if (off + 32 > out.headerLen) break;
    FieldDesc f;
    size_t n = 0;
    while (n < 11 && h[off + n] != '\0') ++n;
    f.name = upper(h.substr(off, n > 10 ? 10 : n));
    if (f.name.empty()) return "field without a name";
    f.type = static_cast<char>(upper(std::string_view(&h[off + 11], 1))[0]);
    uint8_t b16 = static_cast<uint8_t>(h[off + 16]);
    uint8_t b17 = static_cast<uint8_t>(h[off + 17]);
    switch (f.type) {
      case 'C':
        // Character fields may carry the high byte of the width in the
        // decimals byte.
        f.width = static_cast<uint16_t>(b16 + 256 * b17);
        break;
      case 'N':
        f.width = b16;
        f.decimals = b17;
        if (f.decimals > 0 && f.decimals >= f.width) return "numeric field decimals do not fit";
        break;
      case 'D':
        f.width = b16;
        if (f.width != 8) return "date field not 8 wide";
        break;
      case 'L':
        f.width = b16;
        if (f.width != 1) return "logical field not 1 wide";
        break;
      case 'M':
        f.width = b16;
        break;
      default:
        return "unknown field type";
    }
    if (f.width == 0) return "field of width 0";
    f.offset = sum;
    sum += f.width;
    if (sum > 0xFFFF) return "record too long";
    out.fields.push_back(std::move(f));
    off += 32;
  }
  if (!ended) return "field descriptors not terminated";
  // Up to the header length nothing follows the terminator but 0x00 (or a
  // further 0x0D). Any other byte is a record's: the header length is off
  // and every record would be read shifted.
  for (size_t i = off + 1; i < out.headerLen; ++i) {
    const uint8_t b = static_cast<uint8_t>(h[i]);
    if (b != 0x00 && b != 0x0D) {
      return "header length " + std::to_string(out.headerLen) +
             " goes past the end of the field descriptors at " + std::to_string(off + 1);
    }
  }
  if (out.fields.empty()) return "table without fields";
  if (sum != out.recLen) return "record length disagrees with the fields";
  uint64_t need = uint64_t(out.headerLen) + uint64_t(out.recCount) * out.recLen;
  if (need > fileSize) {
    return "file shorter than its record count: " + std::to_string(out.recCount) +
           " records need " + std::to_string(need) + " bytes, the file has " +
           std::to_string(fileSize);
  }
  return "";
}

Value decodeField(const FieldDesc& f, const char* rec) {
  const char* p = rec + f.offset;
  switch (f.type) {
    case 'N': {
      // Leading blanks, an optional sign, digits, an optional point and
      // digits; anything after that (trailing blanks, junk) ends the number.
      size_t i = 0, w = f.width;
      while (i < w && p[i] == ' ') ++i;
      bool neg = false;
      if (i < w && (p[i] == '-' || p[i] == '+')) {
        neg = p[i] == '-';
        ++i;
      }
      double v = 0;
      while (i < w && p[i] >= '0' && p[i] <= '9') v = v * 10 + (p[i++] - '0');
      if (i < w && (p[i] == '.' || p[i] == ',')) {
        ++i;
        double scale = 1;
        double frac = 0;
        while (i < w && p[i] >= '0' && p[i] <= '9') {
          frac = frac * 10 + (p[i++] - '0');
          scale *= 10;
        }
        v += frac / scale;
      }
      return Value(neg ? -v : v, f.decimals);
    }
    case 'D':
      return Value(stod(std::string_view(p, 8)));
    case 'L': {
      char c = p[0];
      return Value(c == 'T' || c == 't' || c == 'Y' || c == 'y');
    }
    default:  // C, M (the memo's block number as text)
      return Value(std::string(p, f.width));
  }
}

std::string formatNumber(double v, int width, int decimals) {
  if (width <= 0) return {};
  if (!std::isfinite(v)) return std::string(static_cast<size_t>(width), '*');
  std::string t = magnitudeText(v, decimals);
  if (v < 0 && !isZeroText(t)) t.insert(0, 1, '-');
  if (t.size() > static_cast<size_t>(width)) return std::string(static_cast<size_t>(width), '*');
  return std::string(static_cast<size_t>(width) - t.size(), ' ') + t;
}

bool encodeField(const FieldDesc& f, const Value& v, char* rec) {
  char* p = rec + f.offset;
  switch (f.type) {
    case 'C': {
      if (!v.isText()) return false;
      const std::string& s = v.text();
      size_t n = s.size() < f.width ? s.size() : f.width;
      std::memcpy(p, s.data(), n);
      std::memset(p + n, ' ', f.width - n);
      return true;
    }
    case 'N': {
      if (!v.isNumber()) return false;
      std::string t = formatNumber(v.n(), f.width, f.decimals);
      std::memcpy(p, t.data(), f.width);
      return true;
    }
    case 'D': {
      if (!v.isDate()) return false;
      std::string t = dtos(v.date());
      std::memcpy(p, t.data(), 8);
      return true;
    }
    case 'L':
      if (!v.isLogical()) return false;
      p[0] = v.logical() ? 'T' : 'F';
      return true;
    default:
      return false;
  }
}

// Numeric keys. A key of width w with d decimals is w bytes with the point,
// when d > 0, always at byte w-d-1:
//  - zero and positive numbers: the rounded value, zero-padded on the left
//    to w bytes ("0012.50"); a value too large gives all nines;
//  - negative numbers: "-" (0x2D, below every digit) and then the magnitude
//    zero-padded to w-1 bytes with every digit c replaced by '9'-c, so that
//    a larger magnitude gives smaller bytes ("-987.49" for -12.50 at w=7,
//    d=2); a magnitude too large gives all zeros after the sign.
// Comparing these bytes unsigned, left to right, gives numeric order.
void numericKey(double v, int width, int decimals, std::string& out) {
  out.clear();
  if (width <= 0) return;
  std::string t = std::isfinite(v) ? magnitudeText(v, decimals) : std::string();
  bool neg = v < 0 && !t.empty() && !isZeroText(t);
  size_t room = static_cast<size_t>(neg ? width - 1 : width);
  std::string body;
  if (!std::isfinite(v) || t.size() > room) {
    // Clamp to the largest magnitude the width holds.
    body.assign(room, '9');
    if (decimals > 0 && room > static_cast<size_t>(decimals)) body[room - decimals - 1] = '.';
  } else {
    body.assign(room - t.size(), '0');
    body += t;
  }
  if (neg) {
    out.push_back('-');
    for (char c : body) out.push_back(c >= '0' && c <= '9' ? static_cast<char>('9' - (c - '0')) : c);
  } else {
    out = body;
  }
}

void keyBytes(const Value& v, uint16_t keySize, uint16_t decimals, std::string& out) {
  out.clear();
  switch (v.type()) {
    case Type::Text:
      out.assign(v.text(), 0, v.text().size() < keySize ? v.text().size() : keySize);
      break;
    case Type::Date:
      out = dtos(v.date());
      break;
    case Type::Logical:
      out.assign(1, v.logical() ? 'T' : 'F');
      break;
    case Type::Number:
      numericKey(v.n(), keySize, decimals, out);
      break;
    default:
      break;
  }
  if (out.size() > keySize) out.resize(keySize);
  if (out.size() < keySize) out.append(keySize - out.size(), ' ');
}

}  // namespace pos::table
