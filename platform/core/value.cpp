/*
 * Implements the parts of Value that are not inline: its type letter, the readable form GoogleTest
 * shows for a value, and name comparison by ASCII upper case.
 */
#include "platform/core/value.h"

#include <cstdio>
#include <cstdlib>
#include <ostream>

namespace pos {

char Value::typeLetter() const {
  switch (type()) {
    case Type::Nil: return 'U';
    case Type::Logical: return 'L';
    case Type::Number: return 'N';
    case Type::Text: return 'C';
    case Type::Date: return 'D';
    case Type::Array: return 'A';
    case Type::Block: return 'B';
  }
  // Reached only for a Type value outside the enumerators, which is then treated as nil.
  return 'U';
}

namespace {

// Arrays may hold themselves: printing stops at this depth.
constexpr int kPrintDepth = 4;

void print(const Value& v, std::ostream& os, int depth) {
  switch (v.type()) {
    case Type::Nil: os << "nil"; return;
    case Type::Logical: os << "logical " << (v.logical() ? ".T." : ".F."); return;
    case Type::Number: {
      const Number& n = v.num();
      // Decimals are clamped to 0 through 30, so a bad count can neither break the format nor
      // overflow the 512-byte buffer; the true count is reported afterwards when it differs.
      const int decimals = n.decimals < 0 ? 0 : n.decimals > 30 ? 30 : n.decimals;
      char buf[512];
      std::snprintf(buf, sizeof buf, "%.*f", decimals, n.value);
      os << "number " << buf;
      // When the printed digits do not read back as the stored double, the exact value follows:
      // 1.25 with one decimal prints as 1.2 (exactly 1.25).
      if (std::strtod(buf, nullptr) != n.value) {
        std::snprintf(buf, sizeof buf, "%.17g", n.value);
        os << " (exactly " << buf << ")";
      }
      if (n.decimals != decimals) os << " (" << n.decimals << " decimals)";
      return;
    }
    case Type::Text: {
      os << "text \"";
      for (char c : v.text()) {
        const auto b = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
          os << '\\' << c;
        } else if (b < 0x20 || b > 0x7E) {
          // Bytes below a blank or above '~' appear as \xNN in upper-case hex, so the CP437 byte
          // 0xB3 shows as \xB3.
          static const char* hex = "0123456789ABCDEF";
          os << "\\x" << hex[b >> 4] << hex[b & 0xF];
        } else {
          os << c;
        }
      }
      os << '"';
      return;
    }
    case Type::Date:
      os << "date " << (v.date().empty() ? std::string("(empty)") : dtoc(v.date(), "yyyy-mm-dd"));
      return;
    case Type::Array: {
      os << "array {";
      // The depth limit ends the recursion for arrays that contain themselves; the level at the
      // limit prints as {...}.
      if (depth >= kPrintDepth) {
        os << "...}";
        return;
      }
      const Items& items = *v.arr();
      for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) os << ", ";
        print(items[i], os, depth + 1);
      }
      os << '}';
      return;
    }
    case Type::Block: os << "block"; return;
  }
}

}  // namespace

void PrintTo(const Value& v, std::ostream* os) { print(v, *os, 0); }

std::string upper(std::string_view s) {
  std::string r(s);
  for (auto& c : r) c = upperChar(c);
  return r;
}

bool sameName(std::string_view a, std::string_view b) {
  // Views of different lengths never match, which also lets the loop index both of them safely.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (upperChar(a[i]) != upperChar(b[i])) return false;
  return true;
}

}  // namespace pos
