// The built-in functions and their table.
#include "platform/expr/builtins.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "platform/expr/node.h"
#include "platform/expr/picture.h"

namespace pos::expr {

namespace {

using Result = std::optional<Value>;
// An empty Result: the arguments have the wrong types.
constexpr std::nullopt_t kBadArgs = std::nullopt;

// Counts and positions come back as numbers with no decimals.
Value counted(size_t n) { return Value(static_cast<double>(n), 0); }

std::string ltrim(const std::string& s) { return std::string(trimLeft(s)); }

void rtrimInPlace(std::string& s) { s.resize(trimRight(s).size()); }

// True for "" as well, so EMPTY("") is true.
bool isBlankText(const std::string& s) {
  for (const char c : s)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  return true;
}

// --- text ------------------------------------------------------------------

Result substr(Call& a) {
  // Start counts from 1, and 0 acts as 1; a negative start counts from the end, floored at the
  // first character; a negative length gives "". SUBSTR("ABCDE", 2, 3): start 1, n is min(4, 3),
  // so "BCD"; SUBSTR("ABCDE", -2): start 3, so "DE".
  if (!a.text(0) || !a.num(1) || !(a.absent(2) || a.num(2))) return kBadArgs;
  const std::string& s = a[0].text();
  const long long len = static_cast<long long>(s.size());
  long long start = a.whole(1);
  if (start > 0) start -= 1;
  else if (start < 0) start = std::max(0LL, len + start);
  // A start past the end gives "" before any length is read.
  if (start >= len) return Value("");
  long long n = len - start;
  if (!a.absent(2)) n = std::min(n, std::max(0LL, a.whole(2)));
  return Value(s.substr(static_cast<size_t>(start), static_cast<size_t>(n)));
}

// LEFT (`fromLeft`) and RIGHT: the first or last n characters.
template <bool fromLeft>
Result side(Call& a) {
  // n is clamped to the text's length, and the argument is changed in place and moved out:
  // RIGHT("ABCDE", 2) erases 3 characters, giving "DE".
  if (!a.text(0) || !a.num(1)) return kBadArgs;
  std::string& s = a[0].text();
  const size_t n = static_cast<size_t>(std::clamp(a.whole(1), 0LL, static_cast<long long>(s.size())));
  if (fromLeft) s.resize(n);
  else s.erase(0, s.size() - n);
  return std::move(a[0]);
}

// UPPER (`from` 'a') and LOWER (`from` 'A'), ASCII letters only.
template <char from>
Result changeCase(Call& a) {
  // Flipping bit 0x20 turns a letter into the other case; from + 25 is 'z' or 'Z', so bytes
  // outside the range are kept.
  if (!a.text(0)) return kBadArgs;
  for (auto& c : a[0].text())
    if (c >= from && c <= from + 25) c = static_cast<char>(c ^ 0x20);
  return std::move(a[0]);
}

Result trim(Call& a) {
  if (!a.text(0)) return kBadArgs;
  rtrimInPlace(a[0].text());
  return std::move(a[0]);
}

Result leftTrim(Call& a) {
  if (!a.text(0)) return kBadArgs;
  return Value(ltrim(a[0].text()));
}

// Right trim in place, then LTRIM's copy of the rest.
Result allTrim(Call& a) {
  if (!a.text(0)) return kBadArgs;
  rtrimInPlace(a[0].text());
  return Value(ltrim(a[0].text()));
}

// SPACE(n) (`withText` false) and REPLICATE(text, n).
template <bool withText>
Result repeat(Call& a) {
  // ni is the count's index. A negative count gives "". The overflow test divides rather than
  // multiplies, so unit times times cannot wrap: with unit 3, times may be at most kMaxText / 3.
  // An empty text skips the test.
  constexpr size_t ni = withText ? 1 : 0;
  if (!a.num(ni) || (withText && !a.text(0))) return kBadArgs;
  const long long times = std::max(0LL, a.whole(ni));
  const size_t unit = withText ? a[0].text().size() : 1;
  if (unit != 0 && static_cast<unsigned long long>(times) > kMaxText / unit) return a.overflow();
  if (!withText) return Value(std::string(static_cast<size_t>(times), ' '));
  std::string out;
  out.reserve(unit * static_cast<size_t>(times));
  for (long long i = 0; i < times; ++i) out += a[0].text();
  return Value(std::move(out));
}

enum class Align { Left, Right, Centre };

// PADR, PADL and PADC: the value as text (a number as STR() writes it,
// trimmed; a date in the date format) filled to a width with blanks or the
// first character of the third argument; a longer text is cut.
template <Align align>
Result pad(Call& a) {
  if (!a.num(1) || !(a.absent(2) || a.text(2))) return kBadArgs;
  std::string s;
  if (a.text(0)) s = std::move(a[0].text());
  else if (a.num(0)) s = ltrim(formatNumber(a[0].num(), -1, -1));
  else if (a.date(0)) s = dtoc(a[0].date(), a.dateFormat());
  else return kBadArgs;
  const long long width = std::max(0LL, a.whole(1));
  if (width > static_cast<long long>(kMaxText)) return a.overflow();
  // An empty third argument fills with blanks.
  const char fill = !a.absent(2) && !a[2].text().empty() ? a[2].text()[0] : ' ';
  const size_t w = static_cast<size_t>(width);
  if (s.size() >= w) {
    s.resize(w);
    return Value(std::move(s));
  }
  const size_t extra = w - s.size();
  // Centre puts the odd blank on the right: "AB" to width 5 has extra 3 and left 1, so " AB  ".
  const size_t left = align == Align::Left ? 0 : align == Align::Right ? extra : extra / 2;
  return Value(std::string(left, fill) + s + std::string(extra - left, fill));
}

// AT (`last` false) and RAT: where the first text stands in the second,
// counted from 1; 0 when it does not, or when it is empty.
template <bool last>
Result find(Call& a) {
  if (!a.text(0) || !a.text(1)) return kBadArgs;
  const std::string& needle = a[0].text();
  const std::string& hay = a[1].text();
  // An empty needle gives 0, not 1. AT("B", "ABAB") is 2, and RAT is 4.
  if (needle.empty()) return Value(0);
  const size_t at = last ? hay.rfind(needle) : hay.find(needle);
  return at == std::string::npos ? Value(0) : counted(at + 1);
}

Result length(Call& a) {
  if (a.text(0)) return counted(a[0].text().size());
  // An array's length is its count of elements.
  if (a[0].isArray()) return counted(a[0].arr()->size());
  return kBadArgs;
}

Result chr(Call& a) {
  if (!a.num(0)) return kBadArgs;
  // C++ % keeps the sign, so adding 256 and taking % again brings any code into 0..255: -1 gives
  // 255, and 256 gives 0.
  const long long code = ((a.whole(0) % 256) + 256) % 256;
  return Value(std::string(1, static_cast<char>(static_cast<unsigned char>(code))));
}

Result asc(Call& a) {
  if (!a.text(0)) return kBadArgs;
  // ASC("") is 0.
  return Value(a[0].text().empty() ? 0 : static_cast<int>(static_cast<unsigned char>(a[0].text()[0])));
}

// --- numbers ---------------------------------------------------------------

// STR(n [, width [, decimals]]) and, with `zeros`, STRZERO: leading blanks
// (and a sign) become zeros, the sign first.
template <bool zeros>
Result numberText(Call& a) {
  if (!a.num(0) || !(a.absent(1) || a.num(1)) || !(a.absent(2) || a.num(2))) return kBadArgs;
  long long width = a.absent(1) ? -1 : a.whole(1);
  if (width > static_cast<long long>(kMaxText)) return a.overflow();
  if (width == 0) width = -1;
  const int decimals = a.absent(2) ? -1 : clampDecimals(a.whole(2));
  std::string s = formatNumber(a[0].num(), static_cast<int>(width), decimals);
  // A result holding '*' is left as it is. Otherwise blanks and the sign become zeros and a minus
  // goes back in front: "   -5" becomes "00005", then "-0005".
  if (zeros && s.find('*') == std::string::npos) {
    const bool negative = s.find('-') != std::string::npos;
    for (auto& c : s)
      if (c == ' ' || c == '-') c = '0';
    if (negative) s[0] = '-';
  }
  return Value(std::move(s));
}

Result absolute(Call& a) {
  if (!a.num(0)) return kBadArgs;
  return Value(std::fabs(a[0].n()), a[0].num().decimals);
}

Result integer(Call& a) {
  if (!a.num(0)) return kBadArgs;
  const double t = std::trunc(a[0].n());
  // trunc(-0.5) is -0.0, which compares equal to 0 and is stored as 0.0, so INT(-0.5) is plain 0.
  return Value(t == 0 ? 0.0 : t, 0);
}

Result roundTo(Call& a) {
  if (!a.num(0) || !a.num(1)) return kBadArgs;
  // Places are clamped to -30..30 before both the rounding and the decimals kept.
  const long long d = std::clamp(a.whole(1), -30LL, 30LL);
  return Value(roundHalfAway(a[0].n(), static_cast<int>(d)), clampDecimals(d));
}

// MAX (`bigger`) and MIN of two numbers or two dates.
template <bool bigger>
Result extreme(Call& a) {
  // A tie returns the first argument; a number paired with a date is a bad argument; dates compare
  // by jdn.
  if (a.num(0) && a.num(1)) return (a[0].n() >= a[1].n()) == bigger ? a[0] : a[1];
  if (a.date(0) && a.date(1)) return (a[0].date().jdn >= a[1].date().jdn) == bigger ? a[0] : a[1];
  return kBadArgs;
}

// --- any type --------------------------------------------------------------

Result isEmpty(Call& a) {
  const Value& v = a[0];
  // A block is never empty; the final return is reached only by a value whose type is none of
  // these.
  switch (v.type()) {
    case Type::Nil: return Value(true);
    case Type::Logical: return Value(!v.logical());
    case Type::Number: return Value(v.n() == 0);
    case Type::Text: return Value(isBlankText(v.text()));
    case Type::Date: return Value(v.date().empty());
    case Type::Array: return Value(v.arr()->empty());
    case Type::Block: return Value(false);
  }
  return kBadArgs;
}

// IIF(condition, then, else): only the branch taken is evaluated.
Result iif(Call& a) {
  // The condition must be logical; otherwise neither branch is evaluated.
  const Value c = a.evaluate(0);
  if (!c.isLogical()) return kBadArgs;
  return a.evaluate(c.logical() ? 1 : 2);
}

Result transformFn(Call& a) {
  // The first argument may be of any type; without a picture, an empty view is passed.
  if (!(a.absent(1) || a.text(1))) return kBadArgs;
  return Value(transform(a[0], a.absent(1) ? std::string_view() : std::string_view(a[1].text()),
                         a.dateFormat()));
}

// --- dates -----------------------------------------------------------------

template <int (*part)(Date)>
Result datePart(Call& a) {
  // One instantiation per part function, chosen in the table.
  if (!a.date(0)) return kBadArgs;
  return Value(part(a[0].date()));
}

// The table. Codes are the subcodes of each function's argument errors.
constexpr std::array kBuiltins{
    Builtin{"SUBSTR", nullptr, 1110, 2, 3, substr},
    Builtin{"LEFT", nullptr, 1124, 2, 2, side<true>},
    Builtin{"RIGHT", nullptr, 1125, 2, 2, side<false>},
    Builtin{"UPPER", nullptr, 1102, 1, 1, changeCase<'a'>},
    Builtin{"LOWER", nullptr, 1103, 1, 1, changeCase<'A'>},
    Builtin{"TRIM", "RTRIM", 1100, 1, 1, trim},
    Builtin{"LTRIM", nullptr, 1101, 1, 1, leftTrim},
    Builtin{"ALLTRIM", nullptr, 1126, 1, 1, allTrim},
    Builtin{"STR", nullptr, 1099, 1, 3, numberText<false>},
    Builtin{"VAL", nullptr, 1098, 1, 1,
            [](Call& a) -> Result { return a.text(0) ? Result(Value(val(a[0].text()))) : kBadArgs; }},
    Builtin{"DTOS", nullptr, 1120, 1, 1,
            [](Call& a) -> Result { return a.date(0) ? Result(Value(dtos(a[0].date()))) : kBadArgs; }},
    Builtin{"DTOC", nullptr, 1118, 1, 1,
            [](Call& a) -> Result {
              return a.date(0) ? Result(Value(dtoc(a[0].date(), a.dateFormat()))) : kBadArgs;
            }},
    Builtin{"CTOD", nullptr, 1119, 1, 1,
            [](Call& a) -> Result {
              // CTOD reads text with the call's date format and epoch.
              return a.text(0) ? Result(Value(ctod(a[0].text(), a.dateFormat(), a.dateEpoch()))) : kBadArgs;
            }},
    Builtin{"LEN", nullptr, 1111, 1, 1, length},
    Builtin{"IIF", "IF", 1066, 3, 3, iif, true},
    Builtin{"SPACE", nullptr, 1105, 1, 1, repeat<false>},
    Builtin{"REPLICATE", nullptr, 1106, 2, 2, repeat<true>},
    Builtin{"PADR", nullptr, 1127, 2, 3, pad<Align::Left>},
    Builtin{"PADL", nullptr, 1128, 2, 3, pad<Align::Right>},
    Builtin{"PADC", nullptr, 1129, 2, 3, pad<Align::Centre>},
    Builtin{"ABS", nullptr, 1089, 1, 1, absolute},
    Builtin{"INT", nullptr, 1090, 1, 1, integer},
    Builtin{"ROUND", nullptr, 1094, 2, 2, roundTo},
    Builtin{"MAX", nullptr, 1093, 2, 2, extreme<true>},
    Builtin{"MIN", nullptr, 1092, 2, 2, extreme<false>},
    Builtin{"EMPTY", nullptr, 1130, 1, 1, isEmpty},
    Builtin{"AT", nullptr, 1108, 2, 2, find<false>},
    Builtin{"RAT", nullptr, 1131, 2, 2, find<true>},
    Builtin{"CHR", nullptr, 1104, 1, 1, chr},
    Builtin{"ASC", nullptr, 1107, 1, 1, asc},
    Builtin{"TRANSFORM", nullptr, 1122, 2, 2, transformFn},
    Builtin{"STRZERO", nullptr, 1123, 1, 3, numberText<true>},
    Builtin{"DATE", nullptr, 1117, 0, 0, [](Call& a) -> Result { return Value(a.today()); }},
    Builtin{"DAY", nullptr, 1114, 1, 1, datePart<dayOf>},
    Builtin{"MONTH", nullptr, 1115, 1, 1, datePart<monthOf>},
    Builtin{"YEAR", nullptr, 1112, 1, 1, datePart<yearOf>},
};

constexpr bool argumentsFit() {
  for (const auto& b : kBuiltins)
    if (b.minArgs < 0 || b.minArgs > b.maxArgs || b.maxArgs > kMaxBuiltinArgs) return false;
  return true;
}
// Checked at compile time: an entry whose counts are negative, reversed or above kMaxBuiltinArgs
// stops the build.
static_assert(argumentsFit(), "a built-in takes more arguments than kMaxBuiltinArgs");

}  // namespace

long long Call::whole(size_t i) const { return expr::whole(args_[i].n()); }

// Raises the string-overflow error with the function's name and returns an empty Value, which
// callers return as their result instead of kBadArgs.
Value Call::overflow() {
  raiseError(ctx_, EG_ARG, 1209, "String overflow", fn_.name);
  return Value();
}

// upperName must already be upper case. Exact names and aliases are tried over the whole table
// first, so "STR" finds STR, not STRZERO. Then a name of at least four characters that is shorter
// than a name or alias and starts it will match, in table order: "SUBS" gives SUBSTR, "RTRI" gives
// TRIM, and "DTO" gives null.
const Builtin* findBuiltin(std::string_view upperName) {
  for (const auto& b : kBuiltins)
    if (upperName == b.name || (b.also && upperName == b.also)) return &b;
  if (upperName.size() < 4) return nullptr;
  auto abbreviates = [&](const char* full) {
    const std::string_view f(full);
    // A full name is not an abbreviation of itself; that case belongs to the first loop.
    return upperName.size() < f.size() && f.compare(0, upperName.size(), upperName) == 0;
  };
  for (const auto& b : kBuiltins)
    if (abbreviates(b.name) || (b.also && abbreviates(b.also))) return &b;
  return nullptr;
}

}  // namespace pos::expr
