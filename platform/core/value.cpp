#include "platform/core/value.h"

#include <cctype>
#include <cstdio>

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
  return 'U';
}

// Gregorian calendar <-> Julian Day Number (Fliegel and Van Flandern).
static int32_t toJdn(int y, int m, int d) {
  int a = (14 - m) / 12;
  int yy = y + 4800 - a;
  int mm = m + 12 * a - 3;
  return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

void ymdFromDate(Date date, int& y, int& m, int& d) {
  if (date.empty()) {
    y = m = d = 0;
    return;
  }
  int32_t a = date.jdn + 32044;
  int32_t b = (4 * a + 3) / 146097;
  int32_t c = a - 146097 * b / 4;
  int32_t dd = (4 * c + 3) / 1461;
  int32_t e = c - 1461 * dd / 4;
  int32_t mm = (5 * e + 2) / 153;
  d = e - (153 * mm + 2) / 5 + 1;
  m = mm + 3 - 12 * (mm / 10);
  y = 100 * b + dd - 4800 + mm / 10;
}

Date dateFromYmd(int y, int m, int d) {
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31) return Date{};
  Date r{toJdn(y, m, d)};
  int yy, mm, dd;
  ymdFromDate(r, yy, mm, dd);
  if (yy != y || mm != m || dd != d) return Date{};
  return r;
}

std::string dtos(Date date) {
  if (date.empty()) return std::string(8, ' ');
  int y, m, d;
  ymdFromDate(date, y, m, d);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
  return std::string(buf, 8);
}

Date stod(std::string_view s) {
  if (s.size() < 8) return Date{};
  int v[3] = {0, 0, 0};
  const int len[3] = {4, 2, 2};
  size_t pos = 0;
  for (int k = 0; k < 3; ++k) {
    for (int i = 0; i < len[k]; ++i, ++pos) {
      unsigned char c = static_cast<unsigned char>(s[pos]);
      if (!std::isdigit(c)) return Date{};
      v[k] = v[k] * 10 + (c - '0');
    }
  }
  return dateFromYmd(v[0], v[1], v[2]);
}

std::string upper(std::string_view s) {
  std::string r(s);
  for (auto& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

}  // namespace pos
