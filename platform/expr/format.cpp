// Values as text: STR(), TRANSFORM(), dates through a date format, VAL().
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/expr/expr.h"
#include "platform/expr/node.h"

namespace pos::expr {

namespace {

constexpr int kMaxDecimals = 30;
// Numbers this large or larger are not written digit by digit.
constexpr double kMaxWritable = 1e30;

int clampDecimals(int d) { return d < 0 ? 0 : d > kMaxDecimals ? kMaxDecimals : d; }

// |v| rounded to `decimals` places as plain digits ("1234.50"); false when
// the number cannot be written (not finite or too large).
bool plainDigits(double v, int decimals, std::string& out) {
  if (!std::isfinite(v) || std::fabs(v) >= kMaxWritable) return false;
  char buf[128];
  const int len = std::snprintf(buf, sizeof buf, "%.*f", decimals, std::fabs(v));
  if (len <= 0 || static_cast<size_t>(len) >= sizeof buf) return false;
  out.assign(buf, static_cast<size_t>(len));
  return true;
}

bool isBlankOnly(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

void swapCommaPoint(std::string& s) {
  for (auto& c : s) {
    if (c == ',') c = '.';
    else if (c == '.') c = ',';
  }
}

// A number through a template that holds at least one digit position.
std::string numberPicture(const Number& n, std::string_view tmpl) {
  const size_t point = tmpl.find('.');
  int intPlaces = 0, decPlaces = 0;
  for (size_t i = 0; i < tmpl.size(); ++i) {
    if (tmpl[i] == '9' || tmpl[i] == '#') (point == std::string_view::npos || i < point ? intPlaces : decPlaces)++;
  }
  const double r = roundHalfAway(n.value, clampDecimals(decPlaces));
  const bool negative = r < 0;
  std::string digits;
  bool overflow = !plainDigits(r, clampDecimals(decPlaces), digits);
  std::string intDigits, decDigits;
  if (!overflow) {
    const size_t dot = digits.find('.');
    intDigits = digits.substr(0, dot);
    if (dot != std::string::npos) decDigits = digits.substr(dot + 1);
    // No integer places: a zero integer part is left out (".50").
    if (intPlaces == 0 && intDigits == "0") intDigits.clear();
    const size_t need = intDigits.size() + (negative ? 1 : 0);
    overflow = need > static_cast<size_t>(intPlaces);
  }

  std::string out;
  out.reserve(tmpl.size());
  int intIndex = 0;  // digit positions of the integer part seen so far
  size_t decIndex = 0;
  bool digitBefore = false;
  const int firstDigitPlace = intPlaces - static_cast<int>(intDigits.size());
  for (size_t i = 0; i < tmpl.size(); ++i) {
    const char t = tmpl[i];
    const bool inInt = point == std::string_view::npos || i < point;
    if (t == '9' || t == '#') {
      char c;
      if (overflow) {
        c = '*';
      } else if (inInt) {
        c = intIndex >= firstDigitPlace ? intDigits[static_cast<size_t>(intIndex - firstDigitPlace)] : ' ';
      } else {
        c = decIndex < decDigits.size() ? decDigits[decIndex] : '0';
        ++decIndex;
      }
      if (inInt) ++intIndex;
      if (c != ' ') digitBefore = true;
      out += c;
    } else if (t == ',' && inInt) {
      if (digitBefore) out += ',';
      else out += out.empty() ? ' ' : out.back();
    } else {
      out += t;
    }
  }
  if (negative && !overflow) {
    // The sign takes the place just before the first digit.
    const size_t first = out.find_first_of("0123456789.");
    size_t at = first == std::string::npos ? out.size() : first;
    if (at > 0 && out[at - 1] == ' ') {
      out[at - 1] = '-';
    } else {
      for (size_t i = 0; i < tmpl.size(); ++i)
        if (tmpl[i] == '9' || tmpl[i] == '#') out[i] = '*';
    }
  }
  return out;
}

// Other characters of the template take the place of a character of the
// text, or, with `insert` ("@R"), are put in between.
std::string textPicture(const std::string& s, std::string_view tmpl, bool insert) {
  std::string out;
  out.reserve(tmpl.size());
  size_t i = 0;
  for (const char t : tmpl) {
    switch (t) {
      case '!':
      case 'A':
      case 'N':
      case 'X':
      case '9':
      case '#':
      case 'L':
      case 'Y': {
        char c = i < s.size() ? s[i] : ' ';
        ++i;
        if (t == '!' && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        out += c;
        break;
      }
      default:
        out += t;
        if (!insert) ++i;
        break;
    }
  }
  return out;
}

}  // namespace

double roundHalfAway(double v, int decimals) {
  if (!std::isfinite(v)) return v;
  if (decimals > kMaxDecimals) decimals = kMaxDecimals;
  if (decimals < -kMaxDecimals) decimals = -kMaxDecimals;
  const double p = std::pow(10.0, decimals < 0 ? -decimals : decimals);
  const double x = decimals >= 0 ? v * p : v / p;
  const double ax = std::fabs(x);
  if (!std::isfinite(x) || ax >= 1e17) return v;  // no fraction left to round
  // The margin covers the binary error of v and of the scaling.
  const double r = std::floor(ax + 0.5 + ax * 4 * DBL_EPSILON);
  const double back = decimals >= 0 ? r / p : r * p;
  return std::copysign(back, v) == 0 ? 0.0 : std::copysign(back, v);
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

std::string dtoc(Date date, std::string_view format) {
  int y = 0, m = 0, d = 0;
  ymdFromDate(date, y, m, d);
  std::string out;
  out.reserve(format.size());
  for (size_t i = 0; i < format.size();) {
    const char c = format[i];
    const char lc = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (lc != 'd' && lc != 'm' && lc != 'y') {
      out += c;
      ++i;
      continue;
    }
    size_t run = 0;
    while (i + run < format.size() && (format[i + run] | 0x20) == lc) ++run;
    i += run;
    if (date.empty()) {
      out.append(run, ' ');
      continue;
    }
    long value = lc == 'd' ? d : lc == 'm' ? m : y;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*ld", run > 9 ? 9 : static_cast<int>(run), value);
    std::string digits(buf);
    if (digits.size() > run) digits = digits.substr(digits.size() - run);  // last digits
    out += digits;
  }
  return out;
}

Date ctod(std::string_view text, std::string_view format) {
  // The order of day, month and year in the format.
  char order[3];
  int fields = 0;
  for (const char c : format) {
    const char lc = static_cast<char>(c | 0x20);
    if ((lc == 'd' || lc == 'm' || lc == 'y') && (fields == 0 || order[fields - 1] != lc)) {
      bool seen = false;
      for (int k = 0; k < fields; ++k) seen = seen || order[k] == lc;
      if (!seen && fields < 3) order[fields++] = lc;
    }
  }
  if (fields != 3) return Date{};
  long numbers[3] = {0, 0, 0};
  int found = 0;
  for (size_t i = 0; i < text.size() && found < 3;) {
    if (text[i] < '0' || text[i] > '9') {
      ++i;
      continue;
    }
    long v = 0;
    int len = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      if (len < 9) v = v * 10 + (text[i] - '0');
      ++len;
      ++i;
    }
    numbers[found++] = v;
  }
  if (found < 3) return Date{};
  int d = 0, m = 0, y = 0;
  for (int k = 0; k < 3; ++k) {
    const int v = numbers[k] > 99999 ? 99999 : static_cast<int>(numbers[k]);
    if (order[k] == 'd') d = v;
    else if (order[k] == 'm') m = v;
    else y = v;
  }
  if (y < 100) y += 1900;
  return dateFromYmd(y, m, d);
}

Number val(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  const size_t start = i;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  const size_t digitsStart = i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  bool any = i > digitsStart;
  int decimals = 0;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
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
  return str(v, "mm/dd/yy", width, decimals);
}

std::string transform(const Value& v, std::string_view picture, std::string_view dateFormat) {
  std::string_view functions, tmpl = picture;
  if (!picture.empty() && picture[0] == '@') {
    const size_t blank = picture.find(' ');
    functions = picture.substr(1, blank == std::string_view::npos ? std::string_view::npos : blank - 1);
    tmpl = blank == std::string_view::npos ? std::string_view() : picture.substr(blank + 1);
  }
  auto has = [&](char f) {
    for (const char c : functions)
      if ((c | 0x20) == (f | 0x20)) return true;
    return false;
  };
  switch (v.type()) {
    case Type::Text: {
      std::string out = tmpl.empty() ? v.text() : textPicture(v.text(), tmpl, has('R'));
      if (has('!')) out = upper(out);
      return out;
    }
    case Type::Number: {
      const bool digitPlaces = tmpl.find_first_of("9#") != std::string_view::npos;
      std::string out = digitPlaces ? numberPicture(v.num(), tmpl) : formatNumber(v.num(), -1, -1);
      if (has('Z') && v.n() == 0) out.assign(out.size(), ' ');
      if (has('B') && !isBlankOnly(out)) {
        const size_t lead = out.find_first_not_of(' ');
        out = out.substr(lead) + std::string(lead, ' ');
      }
      if (has('E')) swapCommaPoint(out);
      return out;
    }
    case Type::Date: {
      // "@E": day first, keeping the year's length of the format in force.
      if (has('E')) {
        const bool longYear = upper(dateFormat).find("YYYY") != std::string::npos;
        return dtoc(v.date(), longYear ? "dd/mm/yyyy" : "dd/mm/yy");
      }
      return dtoc(v.date(), dateFormat);
    }
    case Type::Logical: {
      const bool yesNo = !tmpl.empty() && (tmpl[0] == 'Y' || tmpl[0] == 'y');
      return v.logical() ? (yesNo ? "Y" : "T") : (yesNo ? "N" : "F");
    }
    default: return {};
  }
}

}  // namespace pos::expr
