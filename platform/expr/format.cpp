// Numbers and other values as text (STR()), and text as a number (VAL()).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/expr/expr.h"
#include "platform/expr/node.h"

namespace pos::expr {

namespace {

// Numbers this large or larger are not written digit by digit.
constexpr double kMaxWritable = 1e30;

// Rounds `av` (positive) half away from zero at 10^-decimals, reading it as
// `sig` significant decimal digits; false when the rounding would keep all
// of them (nothing to round).
bool roundDecimal(double av, int decimals, int sig, double& out) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*e", sig - 1, av);  // d.ddd...e+XX
  char* e = std::strchr(buf, 'e');
  if (e == nullptr) return false;
  const int exponent = std::atoi(e + 1);
  const int keep = exponent + decimals + 1;  // digits at or above 10^-decimals
  if (keep >= sig) return false;
  if (keep < 0) {
    out = 0;
    return true;
  }
  std::string digits(1, buf[0]);
  digits.append(buf + 2, static_cast<size_t>(e - (buf + 2)));
  unsigned long long n = 0;
  for (int i = 0; i < keep; ++i) n = n * 10 + static_cast<unsigned>(digits[static_cast<size_t>(i)] - '0');
  if (digits[static_cast<size_t>(keep)] >= '5') ++n;
  std::snprintf(buf, sizeof buf, "%llue%d", n, -decimals);
  out = std::strtod(buf, nullptr);
  return true;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLeadingSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

bool plainDigits(double v, int decimals, std::string& out) {
  if (!std::isfinite(v) || std::fabs(v) >= kMaxWritable) return false;
  char buf[128];
  const int len = std::snprintf(buf, sizeof buf, "%.*f", decimals, std::fabs(v));
  if (len <= 0 || static_cast<size_t>(len) >= sizeof buf) return false;
  out.assign(buf, static_cast<size_t>(len));
  return true;
}

double roundHalfAway(double v, int decimals) {
  if (!std::isfinite(v) || v == 0) return v == 0 ? 0.0 : v;
  if (decimals > kMaxDecimals) decimals = kMaxDecimals;
  if (decimals < -kMaxDecimals) decimals = -kMaxDecimals;
  // Read back to fifteen significant digits, every number written with at
  // most fifteen comes back as written, without the binary error of its
  // fraction or of the arithmetic on it (2.675 is 2.67499999999999982 in
  // binary, 1.15 * 3 is 3.4499999999999997), so it rounds as written. A
  // rounding that keeps more digits than that reads all seventeen.
  double r;
  if (!roundDecimal(std::fabs(v), decimals, 15, r) && !roundDecimal(std::fabs(v), decimals, 17, r)) return v;
  return r == 0 ? 0.0 : std::copysign(r, v);
}

std::string formatNumber(const Number& n, int width, int decimals) {
  const bool widthGiven = width > 0;
  const int d = clampDecimals(decimals >= 0 ? decimals : widthGiven ? 0 : n.decimals);
  const double r = roundHalfAway(n.value, d);
  std::string digits;
  const bool ok = plainDigits(r, d, digits);
  if (ok && r < 0) digits.insert(digits.begin(), '-');
  if (!widthGiven) {
    const int fracPart = d > 0 ? d + 1 : 0;
    const int intPart = ok ? static_cast<int>(digits.size()) - fracPart : 10;
    width = (intPart > 10 ? intPart : 10) + fracPart;
  }
  const size_t w = static_cast<size_t>(width) > kMaxText ? kMaxText : static_cast<size_t>(width);
  if (!ok || digits.size() > w) return std::string(w, '*');
  return std::string(w - digits.size(), ' ') + digits;
}

Number val(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && isLeadingSpace(text[i])) ++i;
  const size_t start = i;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  const size_t digitsStart = i;
  while (i < text.size() && isDigit(text[i])) ++i;
  bool any = i > digitsStart;
  int decimals = 0;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && isDigit(text[i])) {
      ++i;
      ++decimals;
    }
    any = any || decimals > 0;
  }
  if (!any) return Number{0, 0};
  const std::string s(text.substr(start, i - start));
  double v = std::strtod(s.c_str(), nullptr);
  if (v == 0) v = 0;  // no negative zero
  return Number{v, clampDecimals(decimals)};
}

std::string str(const Value& v, std::string_view dateFormat, int width, int decimals) {
  switch (v.type()) {
    case Type::Number: return formatNumber(v.num(), width, decimals);
    case Type::Text: return v.text();
    case Type::Date: return dtoc(v.date(), dateFormat);
    case Type::Logical: return v.logical() ? "T" : "F";
    case Type::Nil: return "NIL";
    case Type::Array: return "{ Array }";
    case Type::Block: return "{ Block }";
  }
  return {};
}

std::string str(const Value& v, int width, int decimals) {
  return str(v, kDefaultDateFormat, width, decimals);
}

}  // namespace pos::expr
