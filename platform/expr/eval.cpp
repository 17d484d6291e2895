// Evaluating a compiled expression against a Context.
//
// Errors go to the context's error handler; when it answers Default the
// failing operation yields nil (0 for a division by zero) and evaluation
// goes on with that value.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/expr/expr.h"
#include "platform/expr/node.h"

namespace pos::expr {

namespace {

constexpr int kMaxDecimals = 30;
// Day numbers of 1 January 1 and 31 December 9999.
constexpr long long kMinJdn = 1721426;
constexpr long long kMaxJdn = 5373484;

// A number as a whole count, cut toward zero and held to a sane range, so
// that no conversion can overflow.
long long whole(double d) {
  if (std::isnan(d)) return 0;
  if (d > 1e15) return 1000000000000000LL;
  if (d < -1e15) return -1000000000000000LL;
  return static_cast<long long>(d);
}

int clampDecimals(long long d) {
  return d < 0 ? 0 : d > kMaxDecimals ? kMaxDecimals : static_cast<int>(d);
}

Date dateFromDay(long long jdn) {
  if (jdn < kMinJdn || jdn > kMaxJdn) return Date{};
  return Date{static_cast<int32_t>(jdn)};
}

bool isBlankText(const std::string& s) {
  for (const char c : s)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  return true;
}

// Operator names and codes for argument errors.
struct OpInfo {
  const char* name;
  int code;
};

OpInfo opInfo(Op op) {
  switch (op) {
    case Op::Neg: return {"-", 1080};
    case Op::Plus: return {"+", 1080};
    case Op::Not: return {".NOT.", 1077};
    case Op::And: return {".AND.", 1078};
    case Op::Or: return {".OR.", 1079};
    case Op::Add: return {"+", 1081};
    case Op::Sub: return {"-", 1082};
    case Op::Mul: return {"*", 1083};
    case Op::Div: return {"/", 1084};
    case Op::Mod: return {"%", 1085};
    case Op::Pow: return {"**", 1088};
    case Op::ExactEq: return {"==", 1070};
    case Op::Eq: return {"=", 1071};
    case Op::Ne: return {"<>", 1072};
    case Op::Lt: return {"<", 1073};
    case Op::Le: return {"<=", 1074};
    case Op::Gt: return {">", 1075};
    case Op::Ge: return {">=", 1076};
    case Op::Contains: return {"$", 1109};
    default: return {"?", 1000};
  }
}

struct FnInfo {
  const char* name;
  int code;
  int minArgs;
  int maxArgs;
};

FnInfo fnInfo(Fn fn) {
  switch (fn) {
    case Fn::Substr: return {"SUBSTR", 1110, 2, 3};
    case Fn::Left: return {"LEFT", 1124, 2, 2};
    case Fn::Right: return {"RIGHT", 1125, 2, 2};
    case Fn::Upper: return {"UPPER", 1102, 1, 1};
    case Fn::Lower: return {"LOWER", 1103, 1, 1};
    case Fn::Trim: return {"TRIM", 1100, 1, 1};
    case Fn::Ltrim: return {"LTRIM", 1101, 1, 1};
    case Fn::Alltrim: return {"ALLTRIM", 1126, 1, 1};
    case Fn::Str: return {"STR", 1099, 1, 3};
    case Fn::Val: return {"VAL", 1098, 1, 1};
    case Fn::Dtos: return {"DTOS", 1120, 1, 1};
    case Fn::Dtoc: return {"DTOC", 1118, 1, 1};
    case Fn::Ctod: return {"CTOD", 1119, 1, 1};
    case Fn::Len: return {"LEN", 1111, 1, 1};
    case Fn::Iif: return {"IIF", 1066, 3, 3};
    case Fn::Space: return {"SPACE", 1105, 1, 1};
    case Fn::Replicate: return {"REPLICATE", 1106, 2, 2};
    case Fn::Padr: return {"PADR", 1127, 2, 3};
    case Fn::Padl: return {"PADL", 1128, 2, 3};
    case Fn::Padc: return {"PADC", 1129, 2, 3};
    case Fn::Abs: return {"ABS", 1089, 1, 1};
    case Fn::Int: return {"INT", 1090, 1, 1};
    case Fn::Round: return {"ROUND", 1094, 2, 2};
    case Fn::Max: return {"MAX", 1093, 2, 2};
    case Fn::Min: return {"MIN", 1092, 2, 2};
    case Fn::Empty: return {"EMPTY", 1130, 1, 1};
    case Fn::At: return {"AT", 1108, 2, 2};
    case Fn::Rat: return {"RAT", 1131, 2, 2};
    case Fn::Chr: return {"CHR", 1104, 1, 1};
    case Fn::Asc: return {"ASC", 1107, 1, 1};
    case Fn::Transform: return {"TRANSFORM", 1122, 2, 2};
    case Fn::Strzero: return {"STRZERO", 1123, 1, 3};
    case Fn::Day: return {"DAY", 1114, 1, 1};
    case Fn::Month: return {"MONTH", 1115, 1, 1};
    case Fn::Year: return {"YEAR", 1112, 1, 1};
  }
  return {"?", 1000, 0, 0};
}

constexpr int kMaxBuiltinArgs = 3;

std::string ltrim(std::string s) {
  const size_t lead = s.find_first_not_of(' ');
  s.erase(0, lead == std::string::npos ? s.size() : lead);
  return s;
}

void rtrimInPlace(std::string& s) {
  const size_t last = s.find_last_not_of(' ');
  s.resize(last == std::string::npos ? 0 : last + 1);
}

class Evaluator {
 public:
  explicit Evaluator(Context& ctx) : ctx_(ctx) {}

  Value run(const Node& n) {
    switch (n.op) {
      case Op::Literal: return n.lit;
      case Op::Name: return readName(n);
      case Op::FieldOnly:
      case Op::VarOnly:
      case Op::AliasField: return readQualified(n);
      case Op::Neg:
      case Op::Plus: {
        Value v = run(*n.kids[0]);
        if (!v.isNumber()) return opError(n.op);
        if (n.op == Op::Plus) return v;
        return Value(-v.n(), v.num().decimals);
      }
      case Op::Not: {
        Value v = run(*n.kids[0]);
        if (!v.isLogical()) return opError(n.op);
        return Value(!v.logical());
      }
      case Op::And:
      case Op::Or: {
        Value l = run(*n.kids[0]);
        if (!l.isLogical()) return opError(n.op);
        // Evaluation stops as soon as the result is known.
        if (l.logical() == (n.op == Op::Or)) return l;
        Value r = run(*n.kids[1]);
        if (!r.isLogical()) return opError(n.op);
        return r;
      }
      case Op::Add:
      case Op::Sub:
      case Op::Mul:
      case Op::Div:
      case Op::Mod:
      case Op::Pow: return arithmetic(n.op, run(*n.kids[0]), run(*n.kids[1]));
      case Op::Eq:
      case Op::ExactEq:
      case Op::Ne:
      case Op::Lt:
      case Op::Gt:
      case Op::Le:
      case Op::Ge: {
        Value lt, rt;
        const Value& l = operand(*n.kids[0], lt);
        const Value& r = operand(*n.kids[1], rt);
        return compare(n.op, l, r);
      }
      case Op::Contains: {
        Value lt, rt;
        const Value& l = operand(*n.kids[0], lt);
        const Value& r = operand(*n.kids[1], rt);
        if (!l.isText() || !r.isText()) return opError(n.op);
        // An empty text is not taken as found, as AT() gives 0 for it.
        return Value(!l.text().empty() && r.text().find(l.text()) != std::string::npos);
      }
      case Op::Builtin: return builtin(n);
      case Op::Routine: return routine(n);
    }
    return Value();
  }

 private:
  // An operand that is only read: a literal is used in place, without a
  // copy; anything else is evaluated into `tmp`.
  const Value& operand(const Node& n, Value& tmp) {
    if (n.op == Op::Literal) return n.lit;
    tmp = run(n);
    return tmp;
  }

  // --- errors -------------------------------------------------------------

  ErrorChoice raise(int genCode, int subCode, const char* description, std::string operation,
                    bool canRetry) {
    Error e;
    e.subsystem = "BASE";
    e.genCode = genCode;
    e.subCode = subCode;
    e.description = description;
    e.operation = std::move(operation);
    e.canRetry = canRetry;
    e.canDefault = true;
    return ctx_.errors().raise(e);
  }

  Value opError(Op op) {
    const OpInfo info = opInfo(op);
    raise(EG_ARG, info.code, "Argument error", info.name, false);
    return Value();
  }

  Value fnError(Fn fn) {
    const FnInfo info = fnInfo(fn);
    raise(EG_ARG, info.code, "Argument error", info.name, false);
    return Value();
  }

  Value zeroDivide(int code, const char* op) {
    raise(EG_ZERODIV, code, "Zero divisor", op, false);
    return Value(0);
  }

  Value overflow(const char* op) {
    raise(EG_ARG, 1209, "String overflow", op, false);
    return Value();
  }

  // --- names --------------------------------------------------------------

  Value readName(const Node& n) {
    for (;;) {
      Value v;
      if (ctx_.readName(n.name, v)) return v;
      if (raise(EG_NOVAR, 1003, "Variable does not exist", n.name, true) == ErrorChoice::Default)
        return Value();
    }
  }

  Value readQualified(const Node& n) {
    for (;;) {
      Value v;
      bool found;
      if (n.op == Op::FieldOnly) found = ctx_.readField(n.name, v);
      else if (n.op == Op::VarOnly) found = ctx_.readVariable(n.name, v);
      else found = ctx_.readAliasField(n.alias, n.name, v);
      if (found) return v;
      const std::string what = n.op == Op::AliasField ? n.alias + "->" + n.name : n.name;
      if (raise(EG_NOVAR, 1003, "Variable does not exist", what, true) == ErrorChoice::Default)
        return Value();
    }
  }

  // --- operators ----------------------------------------------------------

  Value arithmetic(Op op, Value l, Value r) {
    if (l.isNumber() && r.isNumber()) {
      const double a = l.n(), b = r.n();
      const int da = l.num().decimals, db = r.num().decimals;
      switch (op) {
        case Op::Add: return Value(a + b, std::max(da, db));
        case Op::Sub: return Value(a - b, std::max(da, db));
        case Op::Mul: return Value(a * b, clampDecimals(da + db));
        case Op::Div:
          if (b == 0) return zeroDivide(1340, "/");
          // A quotient shows at least two decimals.
          return Value(a / b, std::max({2, da, db}));
        case Op::Mod:
          if (b == 0) return zeroDivide(1341, "%");
          return Value(std::fmod(a, b), std::max(da, db));
        case Op::Pow: {
          const double p = std::pow(a, b);
          const bool smallWhole = b >= 0 && b <= kMaxDecimals && b == std::floor(b);
          return Value(p, smallWhole ? clampDecimals(da * whole(b)) : std::max(2, da));
        }
        default: break;
      }
      return opError(op);
    }
    if (op == Op::Add) {
      if (l.isText() && r.isText()) {
        if (l.text().size() + r.text().size() > kMaxText) return overflow("+");
        l.text() += r.text();
        return l;
      }
      if (l.isDate() && r.isNumber()) return Value(dateFromDay(l.date().jdn + whole(r.n())));
      if (l.isNumber() && r.isDate()) return Value(dateFromDay(r.date().jdn + whole(l.n())));
    } else if (op == Op::Sub) {
      if (l.isText() && r.isText()) {
        if (l.text().size() + r.text().size() > kMaxText) return overflow("-");
        // The left side's trailing blanks move to the end.
        std::string& s = l.text();
        const size_t keep = s.find_last_not_of(' ') + 1;  // npos + 1 == 0
        const size_t blanks = s.size() - keep;
        s.resize(keep);
        s += r.text();
        s.append(blanks, ' ');
        return l;
      }
      if (l.isDate() && r.isNumber()) return Value(dateFromDay(l.date().jdn - whole(r.n())));
      if (l.isDate() && r.isDate()) return Value(static_cast<double>(l.date().jdn - r.date().jdn), 0);
    }
    return opError(op);
  }

  Value compare(Op op, const Value& l, const Value& r) {
    if (l.isNil() || r.isNil()) {
      const bool both = l.isNil() && r.isNil();
      if (op == Op::Eq || op == Op::ExactEq) return Value(both);
      if (op == Op::Ne) return Value(!both);
      return opError(op);
    }
    if (l.type() != r.type()) return opError(op);
    int c = 0;
    switch (l.type()) {
      case Type::Text: {
        const std::string& a = l.text();
        const std::string& b = r.text();
        if (op == Op::ExactEq) return Value(a == b);
        // Otherwise over the right side's length: a left side that begins
        // with the right side is equal, and an empty right side always is.
        const size_t n = std::min(a.size(), b.size());
        c = n == 0 ? 0 : std::memcmp(a.data(), b.data(), n);
        if (c == 0 && a.size() < b.size()) c = -1;
        break;
      }
      case Type::Number: c = l.n() < r.n() ? -1 : l.n() > r.n() ? 1 : 0; break;
      case Type::Date: c = l.date().jdn < r.date().jdn ? -1 : l.date().jdn > r.date().jdn ? 1 : 0; break;
      case Type::Logical: c = int(l.logical()) - int(r.logical()); break;
      case Type::Array:
      case Type::Block:
        if (op == Op::Eq || op == Op::ExactEq) return Value(l == r);
        if (op == Op::Ne) return Value(!(l == r));
        return opError(op);
      case Type::Nil: break;
    }
    switch (op) {
      case Op::Eq:
      case Op::ExactEq: return Value(c == 0);
      case Op::Ne: return Value(c != 0);
      case Op::Lt: return Value(c < 0);
      case Op::Gt: return Value(c > 0);
      case Op::Le: return Value(c <= 0);
      case Op::Ge: return Value(c >= 0);
      default: return opError(op);
    }
  }

  // --- calls --------------------------------------------------------------

  Value routine(const Node& n) {
    Args args;
    args.reserve(n.kids.size());
    for (const auto& k : n.kids) args.push_back(run(*k));
    Value out;
    if (ctx_.callRoutine(n.name, args, out)) return out;
    raise(EG_NOFUNC, 1001, "Undefined function", n.name, false);
    return Value();
  }

  Value builtin(const Node& n) {
    const FnInfo info = fnInfo(n.fn);
    const int count = static_cast<int>(n.kids.size());
    if (count < info.minArgs || count > info.maxArgs) return fnError(n.fn);
    if (n.fn == Fn::Iif) {
      // Only the branch taken is evaluated.
      Value c = run(*n.kids[0]);
      if (!c.isLogical()) return fnError(n.fn);
      return run(*n.kids[c.logical() ? 1 : 2]);
    }
    Value a[kMaxBuiltinArgs];
    for (int i = 0; i < count; ++i) a[i] = run(*n.kids[static_cast<size_t>(i)]);
    return call(n.fn, a, count);
  }

  // Pads `s` to `width` with `fill` (PADR, PADL, PADC); a longer text is cut.
  static std::string pad(Fn fn, std::string s, size_t width, char fill) {
    if (s.size() >= width) {
      s.resize(width);
      return s;
    }
    const size_t extra = width - s.size();
    const size_t left = fn == Fn::Padr ? 0 : fn == Fn::Padl ? extra : extra / 2;
    return std::string(left, fill) + s + std::string(extra - left, fill);
  }

  Value call(Fn fn, Value* a, int count) {
    auto text = [&](int i) { return i < count && a[i].isText(); };
    auto num = [&](int i) { return i < count && a[i].isNumber(); };
    auto date = [&](int i) { return i < count && a[i].isDate(); };
    auto absent = [&](int i) { return i >= count || a[i].isNil(); };
    switch (fn) {
      case Fn::Substr: {
        if (!text(0) || !num(1) || !(absent(2) || num(2))) break;
        std::string& s = a[0].text();
        const long long len = static_cast<long long>(s.size());
        long long start = whole(a[1].n());
        if (start > 0) start -= 1;
        else if (start < 0) start = std::max(0LL, len + start);
        if (start >= len) return Value("");
        long long n = len - start;
        if (!absent(2)) n = std::min(n, std::max(0LL, whole(a[2].n())));
        return Value(s.substr(static_cast<size_t>(start), static_cast<size_t>(n)));
      }
      case Fn::Left:
      case Fn::Right: {
        if (!text(0) || !num(1)) break;
        std::string& s = a[0].text();
        const size_t n = static_cast<size_t>(std::clamp(whole(a[1].n()), 0LL, static_cast<long long>(s.size())));
        if (fn == Fn::Left) s.resize(n);
        else s.erase(0, s.size() - n);
        return std::move(a[0]);
      }
      case Fn::Upper:
      case Fn::Lower: {
        if (!text(0)) break;
        for (auto& c : a[0].text()) {
          if (fn == Fn::Upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
          if (fn == Fn::Lower && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return std::move(a[0]);
      }
      case Fn::Trim:
        if (!text(0)) break;
        rtrimInPlace(a[0].text());
        return std::move(a[0]);
      case Fn::Ltrim:
        if (!text(0)) break;
        return Value(ltrim(std::move(a[0].text())));
      case Fn::Alltrim:
        if (!text(0)) break;
        rtrimInPlace(a[0].text());
        return Value(ltrim(std::move(a[0].text())));
      case Fn::Str:
      case Fn::Strzero: {
        if (!num(0) || !(absent(1) || num(1)) || !(absent(2) || num(2))) break;
        long long width = absent(1) ? -1 : whole(a[1].n());
        if (width > static_cast<long long>(kMaxText)) return overflow(fn == Fn::Str ? "STR" : "STRZERO");
        if (width == 0) width = -1;
        const int decimals = absent(2) ? -1 : clampDecimals(whole(a[2].n()));
        std::string s = formatNumber(a[0].num(), static_cast<int>(width), decimals);
        if (fn == Fn::Strzero && s.find('*') == std::string::npos) {
          const bool negative = s.find('-') != std::string::npos;
          for (auto& c : s)
            if (c == ' ' || c == '-') c = '0';
          if (negative) s[0] = '-';
        }
        return Value(std::move(s));
      }
      case Fn::Val:
        if (!text(0)) break;
        return Value(val(a[0].text()));
      case Fn::Dtos:
        if (!date(0)) break;
        return Value(dtos(a[0].date()));
      case Fn::Dtoc:
        if (!date(0)) break;
        return Value(dtoc(a[0].date(), ctx_.dateFormat()));
      case Fn::Ctod:
        if (!text(0)) break;
        return Value(ctod(a[0].text(), ctx_.dateFormat()));
      case Fn::Len:
        if (text(0)) return Value(static_cast<double>(a[0].text().size()), 0);
        if (a[0].isArray()) return Value(static_cast<double>(a[0].arr()->size()), 0);
        break;
      case Fn::Space:
      case Fn::Replicate: {
        const int ni = fn == Fn::Space ? 0 : 1;
        if (!num(ni) || (fn == Fn::Replicate && !text(0))) break;
        const long long times = std::max(0LL, whole(a[ni].n()));
        const size_t unit = fn == Fn::Space ? 1 : a[0].text().size();
        if (unit != 0 && static_cast<unsigned long long>(times) > kMaxText / unit)
          return overflow(fn == Fn::Space ? "SPACE" : "REPLICATE");
        if (fn == Fn::Space) return Value(std::string(static_cast<size_t>(times), ' '));
        std::string out;
        out.reserve(unit * static_cast<size_t>(times));
        for (long long i = 0; i < times; ++i) out += a[0].text();
        return Value(std::move(out));
      }
      case Fn::Padr:
      case Fn::Padl:
      case Fn::Padc: {
        if (!num(1) || !(absent(2) || text(2))) break;
        std::string s;
        if (text(0)) s = std::move(a[0].text());
        else if (num(0)) s = ltrim(formatNumber(a[0].num(), -1, -1));
        else if (date(0)) s = dtoc(a[0].date(), ctx_.dateFormat());
        else break;
        const long long width = std::max(0LL, whole(a[1].n()));
        if (width > static_cast<long long>(kMaxText)) return overflow(fnInfo(fn).name);
        const char fill = !absent(2) && !a[2].text().empty() ? a[2].text()[0] : ' ';
        return Value(pad(fn, std::move(s), static_cast<size_t>(width), fill));
      }
      case Fn::Abs:
        if (!num(0)) break;
        return Value(std::fabs(a[0].n()), a[0].num().decimals);
      case Fn::Int:
        if (!num(0)) break;
        return Value(std::trunc(a[0].n()) == 0 ? 0.0 : std::trunc(a[0].n()), 0);
      case Fn::Round: {
        if (!num(0) || !num(1)) break;
        const long long d = std::clamp(whole(a[1].n()), -30LL, 30LL);
        return Value(roundHalfAway(a[0].n(), static_cast<int>(d)), clampDecimals(d));
      }
      case Fn::Max:
      case Fn::Min: {
        const bool bigger = fn == Fn::Max;
        if (num(0) && num(1)) return (a[0].n() >= a[1].n()) == bigger ? a[0] : a[1];
        if (date(0) && date(1)) return (a[0].date().jdn >= a[1].date().jdn) == bigger ? a[0] : a[1];
        break;
      }
      case Fn::Empty:
        switch (a[0].type()) {
          case Type::Nil: return Value(true);
          case Type::Logical: return Value(!a[0].logical());
          case Type::Number: return Value(a[0].n() == 0);
          case Type::Text: return Value(isBlankText(a[0].text()));
          case Type::Date: return Value(a[0].date().empty());
          case Type::Array: return Value(a[0].arr()->empty());
          case Type::Block: return Value(false);
        }
        break;
      case Fn::At:
      case Fn::Rat: {
        if (!text(0) || !text(1)) break;
        const std::string& needle = a[0].text();
        const std::string& hay = a[1].text();
        if (needle.empty()) return Value(0);
        const size_t at = fn == Fn::At ? hay.find(needle) : hay.rfind(needle);
        return Value(at == std::string::npos ? 0.0 : static_cast<double>(at + 1), 0);
      }
      case Fn::Chr: {
        if (!num(0)) break;
        const long long code = ((whole(a[0].n()) % 256) + 256) % 256;
        return Value(std::string(1, static_cast<char>(static_cast<unsigned char>(code))));
      }
      case Fn::Asc:
        if (!text(0)) break;
        return Value(a[0].text().empty() ? 0 : static_cast<int>(static_cast<unsigned char>(a[0].text()[0])));
      case Fn::Transform:
        if (!(absent(1) || text(1))) break;
        return Value(transform(a[0], absent(1) ? std::string_view() : std::string_view(a[1].text()),
                               ctx_.dateFormat()));
      case Fn::Day:
      case Fn::Month:
      case Fn::Year: {
        if (!date(0)) break;
        int y, m, d;
        ymdFromDate(a[0].date(), y, m, d);
        return Value(fn == Fn::Day ? d : fn == Fn::Month ? m : y);
      }
      case Fn::Iif: break;  // handled by builtin()
    }
    return fnError(fn);
  }

  Context& ctx_;
};

}  // namespace

Value Expression::eval(Context& ctx) const {
  Evaluator ev(ctx);
  return ev.run(*root_);
}

}  // namespace pos::expr
