// Values through pictures, and the edit positions of a picture.
#include "platform/expr/picture.h"

#include <string>

#include "platform/expr/expr.h"
#include "platform/expr/node.h"

namespace pos::expr {

namespace {

using Slot = EditMask::Slot;

// A picture split into its functions and its template.
struct Parts {
  // Empty when the picture has no "@" part; has() searches only these letters.
  std::string_view functions;  // the letters after "@"
  std::string_view tmpl;

  // "@E 9,999.99" has its blank at 2, so functions is "E" and tmpl is "9,999.99"; "@!" with no
  // blank gives functions "!" and an empty template.
  explicit Parts(std::string_view picture) : tmpl(picture) {
    // Without a leading "@" the whole picture is the template and no function applies.
    if (picture.empty() || picture[0] != '@') return;
    const size_t blank = picture.find(' ');
    functions = picture.substr(1, blank == std::string_view::npos ? std::string_view::npos : blank - 1);
    tmpl = blank == std::string_view::npos ? std::string_view() : picture.substr(blank + 1);
  }

  // Letters match in either case because bit 0x20 is set on both sides, so "@e" acts as "@E"; '!'
  // already has that bit and is unchanged by it.
  bool has(char f) const {
    for (const char c : functions)
      if ((c | 0x20) == (f | 0x20)) return true;
    return false;
  }
};

// '9' and '#' both mark digit positions in a number template, while isDigit tests the characters a
// value writes.
bool isDigitPlace(char t) { return t == '9' || t == '#'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The kind of a position of a text template.
Slot textSlot(char t) {
  // Any character not listed, including '.', ',' and blanks, is a literal that the text template
  // copies.
  switch (t) {
    case '!': return Slot::Upper;
    case 'X': return Slot::Any;
    case '9': return Slot::Digit;
    case '#': return Slot::Numeric;
    case 'A': return Slot::Letter;
    case 'N': return Slot::Alnum;
    case 'L': return Slot::Logical;
    case 'Y': return Slot::YesNo;
    default: return Slot::Literal;
  }
}

// Runs after the whole number is laid out, so the template's separators and the written point
// change together: "1,234.50" becomes "1.234,50".
void swapCommaPoint(std::string& s) {
  for (auto& c : s) {
    if (c == ',') c = '.';
    else if (c == '.') c = ',';
  }
}

// A number through a template that holds at least one digit position.
std::string numberTemplate(const Number& n, std::string_view tmpl) {
  // npos when the template has no point, so every digit position counts as an integer place and i
  // > point never holds below.
  const size_t point = tmpl.find('.');
  int intPlaces = 0, decPlaces = 0;
  for (size_t i = 0; i < tmpl.size(); ++i)
    if (isDigitPlace(tmpl[i])) (i < point ? intPlaces : decPlaces)++;
  // Rounding uses the clamped count; any positions after the point beyond the digits written are
  // filled with '0' below.
  decPlaces = clampDecimals(decPlaces);
  const double r = roundHalfAway(n.value, decPlaces);
  const bool negative = r < 0;
  std::string digits, intDigits, decDigits;
  // A false result from plainDigits counts as overflow, as the tests show for infinity, NaN and
  // 1e40.
  bool overflow = !plainDigits(r, decPlaces, digits);
  if (!overflow) {
    const size_t dot = digits.find('.');
    intDigits = digits.substr(0, dot);
    if (dot != std::string::npos) decDigits = digits.substr(dot + 1);
    // No integer places: a zero integer part is left out (".50").
    if (intPlaces == 0 && intDigits == "0") intDigits.clear();
    // The minus sign needs a place of its own: -100 through "999" needs 3 + 1 = 4 > 3 places and
    // overflows, while -5 needs 2 and fits.
    overflow = intDigits.size() + (negative ? 1 : 0) > static_cast<size_t>(intPlaces);
  }

  std::string out;
  out.reserve(tmpl.size());
  // Integer places before firstDigit stay blank: 7 through "9999 pcs" gives 4 - 1 = 3 blanks, then
  // "7".
  const int firstDigit = intPlaces - static_cast<int>(intDigits.size());  // among the integer places
  int intIndex = 0;
  size_t decIndex = 0, signAt = std::string::npos;
  bool digitBefore = false;
  // Each template character yields exactly one output character, so out's indexes match tmpl's;
  // the asterisk pass below relies on this.
  for (size_t i = 0; i < tmpl.size(); ++i) {
    const char t = tmpl[i];
    if (isDigitPlace(t)) {
      char c;
      if (overflow) c = '*';
      else if (i > point) c = decIndex < decDigits.size() ? decDigits[decIndex++] : '0';
      else if (intIndex < firstDigit) c = ' ';
      else c = intDigits[static_cast<size_t>(intIndex - firstDigit)];
      // intIndex counts only integer places, so literals and commas between them do not shift the
      // digits.
      if (i < point) ++intIndex;
      if (isDigit(c)) {
        // signAt records where the first real digit lands; blanks and asterisks are not digits.
        if (!digitBefore && negative) signAt = out.size();
        digitBefore = true;
      }
      out += c;
    } else if (t == ',') {
      // Before any digit a comma repeats its left neighbour: a blank in the padding, '*' in an
      // overflow, or a literal, as "x,,99" with 5 gives "xxx 5".
      out += digitBefore ? ',' : out.empty() ? ' ' : out.back();
    } else {
      out += t;
    }
  }
  if (signAt != std::string::npos) {
    // The sign takes the place just before the first digit; a template
    // that has no blank there has no room for it.
    if (signAt > 0 && out[signAt - 1] == ' ') {
      out[signAt - 1] = '-';
    } else {
      // "9x9" with -5 lays out " x5"; the place before '5' is 'x', so the result becomes "*x*".
      for (size_t i = 0; i < tmpl.size(); ++i)
        if (isDigitPlace(tmpl[i])) out[i] = '*';
    }
  }
  return out;
}

// A text through a template.
std::string textTemplate(const std::string& s, std::string_view tmpl, bool insert) {
  // i walks the text, and a literal consumes a character of it unless insert ("@R") is set.
  std::string out;
  out.reserve(tmpl.size());
  size_t i = 0;
  for (const char t : tmpl) {
    const Slot slot = textSlot(t);
    if (slot == Slot::Literal) {
      out += t;
      if (!insert) ++i;
      continue;
    }
    // Past the text's end, edit positions get blanks, so the result always has the template's
    // length.
    const char c = i < s.size() ? s[i] : ' ';
    ++i;
    out += slot == Slot::Upper ? upperChar(c) : c;
  }
  return out;
}

// "@E" for dates: day first, keeping the year's length of the format.
std::string dayFirstFormat(std::string_view dateFormat) {
  // Only a run of four Y's, in either case, chooses the four-digit year; any other format gets two
  // digits.
  const bool longYear = upper(dateFormat).find("YYYY") != std::string::npos;
  return longYear ? "dd/mm/yyyy" : "dd/mm/yy";
}

}  // namespace

std::string transform(const Value& v, std::string_view picture, std::string_view dateFormat) {
  const Parts p(picture);
  switch (v.type()) {
    case Type::Text: {
      // 'R' matters only with a template; an empty template returns the text unchanged.
      std::string out = p.tmpl.empty() ? v.text() : textTemplate(v.text(), p.tmpl, p.has('R'));
      // '!' capitals the whole result after the template, so literals copied from the template are
      // upper-cased too.
      if (p.has('!')) out = upper(out);
      return out;
    }
    case Type::Number: {
      // Digit positions decide the branch; a template of only literals, or none at all, falls to
      // formatNumber.
      const bool digitPlaces = p.tmpl.find_first_of("9#") != std::string_view::npos;
      std::string out = digitPlaces ? numberTemplate(v.num(), p.tmpl) : formatNumber(v.num(), -1, -1);
      // The blanking keeps the width: "@Z 999" with 0 gives three blanks.
      if (p.has('Z') && v.n() == 0) out.assign(out.size(), ' ');
      if (p.has('B')) {
        const size_t lead = out.find_first_not_of(' ');
        // Leading blanks move to the end, so the width stays: "  12" becomes "12  "; an all-blank
        // result is left as it is.
        if (lead != std::string::npos) out = out.substr(lead) + std::string(lead, ' ');
      }
      if (p.has('E')) swapCommaPoint(out);
      return out;
    }
    case Type::Date: return dtoc(v.date(), p.has('E') ? dayFirstFormat(dateFormat) : dateFormat);
    case Type::Logical: {
      // Only the template's first character counts; a 'Y' among the function letters does not
      // change the result.
      const bool yesNo = !p.tmpl.empty() && (p.tmpl[0] == 'Y' || p.tmpl[0] == 'y');
      return v.logical() ? (yesNo ? "Y" : "T") : (yesNo ? "N" : "F");
    }
    // Other types give an empty string.
    default: return {};
  }
}

// slots_ gets one entry per character that transform() writes for this value and picture, so
// cursor positions line up with the shown text.
EditMask::EditMask(const Value& value, std::string_view picture, std::string_view dateFormat) {
  const Parts p(picture);
  capitals_ = p.has('!');
  exchanges_ = p.has('E');
  switch (value.type()) {
    case Type::Text:
      // Only text fields set this; every other type keeps the false default.
      literalsInValue_ = !p.has('R');
      // Without a template every position is an Any slot, one for each character the current text
      // has.
      if (p.tmpl.empty()) slots_.assign(value.text().size(), Slot::Any);
      else
        for (const char t : p.tmpl) slots_.push_back(textSlot(t));
      template_ = p.tmpl;
      break;
    case Type::Number: {
      std::string tmpl(p.tmpl);
      if (tmpl.find_first_of("9#") == std::string::npos) {
        // Built with the same formatNumber call that transform() uses, with every character but
        // '.' turned into '9', so even its leading blanks become digit positions: Value(1.5, 1)
        // gives ten positions, a literal point and one more.
        tmpl = formatNumber(value.num(), -1, -1);
        for (auto& c : tmpl)
          if (c != '.') c = '9';
      }
      // Commas and every other template character become literals here, unlike the slot kinds of a
      // text template.
      for (const char t : tmpl) slots_.push_back(isDigitPlace(t) ? Slot::Numeric : Slot::Literal);
      point_ = tmpl.find('.');
      template_ = std::move(tmpl);
      break;
    }
    case Type::Date:
      // dtoc() writes each d, m and y of the format as one digit.
      template_ = p.has('E') ? dayFirstFormat(dateFormat) : std::string(dateFormat);
      for (const char c : template_) {
        // Lower-casing lets "DD/MM/YYYY" and "dd/mm/yyyy" give the same layout.
        const char lc = static_cast<char>(c | 0x20);
        slots_.push_back(lc == 'd' || lc == 'm' || lc == 'y' ? Slot::Digit : Slot::Literal);
      }
      break;
    case Type::Logical:
      slots_.push_back(!p.tmpl.empty() && (p.tmpl[0] == 'Y' || p.tmpl[0] == 'y') ? Slot::YesNo : Slot::Logical);
      break;
    default: break;
  }
}

bool EditMask::editable(size_t pos) const { return pos < slots_.size() && slots_[pos] != Slot::Literal; }

char EditMask::accept(size_t pos, char typed) const {
  // Past the end every character is refused, matching editable().
  if (pos >= slots_.size()) return 0;
  const char up = upperChar(typed);
  bool ok = false;
  switch (slots_[pos]) {
    case Slot::Literal: return 0;
    case Slot::Any: ok = true; break;
    // An Upper slot takes any character and returns it through upperChar, with no check.
    case Slot::Upper: return up;
    case Slot::Digit: ok = isDigit(typed); break;
    case Slot::Numeric: ok = isDigit(typed) || typed == ' ' || typed == '+' || typed == '-'; break;
    case Slot::Letter: ok = isLetter(typed); break;
    case Slot::Alnum: ok = isLetter(typed) || isDigit(typed); break;
    // Logical and YesNo slots return capitals themselves, with or without "@!".
    case Slot::Logical: return up == 'T' || up == 'F' || up == 'Y' || up == 'N' ? up : 0;
    case Slot::YesNo: return up == 'Y' || up == 'N' ? up : 0;
  }
  if (!ok) return 0;
  // Only Any, Digit, Numeric, Letter and Alnum slots reach here; "@!" turns their letters into
  // capitals.
  return capitals_ ? up : typed;
}

}  // namespace pos::expr
