// Evaluating a compiled expression against a Context.
//
// Errors go to the context's error handler; when it answers Default the
// failing operation yields nil (0 for a division by zero) and evaluation
// goes on with that value.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/expr/builtins.h"
#include "platform/expr/expr.h"
#include "platform/expr/node.h"

namespace pos::expr {

namespace {

// Operator names and codes for argument errors.
struct OpInfo {
  const char* name;
  int code;
};

// Gives each operator the name and subcode its argument error reports. Unary minus and plus share
// 1080, while binary + and - have 1081 and 1082, so the code tells which form met the wrong type.
// Any operation not listed gets "?" and 1000.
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

// Walks the compiled tree by recursion, one run() per node, and holds nothing but the context.
// Each failing step reports through the handler and then returns a default Value, so the walk goes
// on above it unless the handler throws.
class Evaluator {
 public:
  explicit Evaluator(Context& ctx) : ctx_(ctx) {}

  // Unary minus keeps the operand's decimals, so -2.25 stays a number of 2 decimals; unary plus
  // returns the operand as it is once it is known to be a number.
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

  ErrorChoice raise(int genCode, int subCode, const char* description, std::string operation) {
    return raiseError(ctx_, genCode, subCode, description, std::move(operation));
  }

  Value opError(Op op) {
    const OpInfo info = opInfo(op);
    raise(EG_ARG, info.code, "Argument error", info.name);
    return Value();
  }

  // Yields 0 rather than nil, so after a Default answer "1 / 0 + 5" still adds and gives 5 instead
  // of raising a second argument error.
  Value zeroDivide(int code, const char* op) {
    raise(EG_ZERODIV, code, "Zero divisor", op);
    return Value(0);
  }

  Value overflow(const char* op) {
    raise(EG_ARG, 1209, "String overflow", op);
    return Value();
  }

  // --- names --------------------------------------------------------------

  Value readName(const Node& n) {
    // A Default answer gives nil; any other answer that returns, such as Retry, loops and asks the
    // context again, so a handler that creates the variable before answering Retry lets the read
    // succeed.
    for (;;) {
      Value v;
      if (ctx_.readName(n.name, v)) return v;
      if (ctx_.errors().raise(noVariableError(n.name)) == ErrorChoice::Default) return Value();
    }
  }

  // Picks the lookup by qualifier: FIELD-> uses readField, M-> uses readVariable and ALIAS->FIELD
  // uses readAliasField. The error names "ALIAS->NAME" for the last kind and the bare name
  // otherwise.
  Value readQualified(const Node& n) {
    for (;;) {
      Value v;
      bool found;
      if (n.op == Op::FieldOnly) found = ctx_.readField(n.name, v);
      else if (n.op == Op::VarOnly) found = ctx_.readVariable(n.name, v);
      else found = ctx_.readAliasField(n.alias, n.name, v);
      if (found) return v;
      const std::string what = n.op == Op::AliasField ? n.alias + "->" + n.name : n.name;
      if (ctx_.errors().raise(noVariableError(what)) == ErrorChoice::Default) return Value();
    }
  }

  // --- operators ----------------------------------------------------------

  Value arithmetic(Op op, Value l, Value r) {
    // Decimals come from the operands: the larger of the two for +, - and %, and their sum for *.
    // For example, 1.5 * 1.25 has 1 + 2 = 3 decimals and gives 1.875. Operands arrive by value, so
    // the text cases below append to l in place.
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
          // A whole exponent from 0 to kMaxDecimals multiplies the base's decimals, so 1.5 ** 2
          // gets 2 decimals; a negative or fractional exponent gets at least 2. The bound keeps
          // whole(b) exact and the product small.
          const bool smallWhole = b >= 0 && b <= kMaxDecimals && b == std::floor(b);
          return Value(p, smallWhole ? clampDecimals(da * whole(b)) : std::max(2, da));
        }
        default: break;
      }
      return opError(op);
    }
    // A date plus or minus a number moves by whole(n) days, cut toward zero, so adding 2.9 adds 2
    // days. Date minus date gives the days between as a number with 0 decimals. Every other pair
    // is an argument error.
    if (op == Op::Add) {
      if (l.isText() && r.isText()) {
        if (l.text().size() + r.text().size() > kMaxText) return overflow("+");
        l.text() += r.text();
        return l;
      }
      if (l.isDate() && r.isNumber()) return Value(addDays(l.date(), whole(r.n())));
      if (l.isNumber() && r.isDate()) return Value(addDays(r.date(), whole(l.n())));
    } else if (op == Op::Sub) {
      if (l.isText() && r.isText()) {
        if (l.text().size() + r.text().size() > kMaxText) return overflow("-");
        // The left side's trailing blanks move to the end.
        std::string& s = l.text();
        // For 'ab  ' - 'cd ', keep is 2 and blanks is 2, so the result is "ab" + "cd " + two
        // blanks, "abcd   ". An all-blank left side keeps nothing, so '    ' - 'x' gives "x    ".
        const size_t keep = s.find_last_not_of(' ') + 1;  // npos + 1 == 0
        const size_t blanks = s.size() - keep;
        s.resize(keep);
        s += r.text();
        s.append(blanks, ' ');
        return l;
      }
      if (l.isDate() && r.isNumber()) return Value(addDays(l.date(), -whole(r.n())));
      if (l.isDate() && r.isDate()) return Value(static_cast<double>(l.date().jdn - r.date().jdn), 0);
    }
    return opError(op);
  }

  Value compare(Op op, const Value& l, const Value& r) {
    // Nil compares only for equality: = and == are true when both sides are nil, and <> when
    // exactly one is. An ordering such as NIL < 1 is an argument error.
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
        // memcmp compares bytes as unsigned, so CHR(200) sorts after 'z'. For 'abc' = 'ab', 2
        // bytes match and the left side is not shorter, so the two are equal; 'ab' = 'abc' gets c
        // = -1. Ordering uses the same c, so 'abc' <= 'ab' is true.
        c = n == 0 ? 0 : std::memcmp(a.data(), b.data(), n);
        if (c == 0 && a.size() < b.size()) c = -1;
        break;
      }
      // Numbers compare by value alone, with decimals ignored, so 2.50 == 2.5 is true.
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
    // Every argument is evaluated before the call, with no short cut. A false answer from the
    // context means no routine of that name and is reported as "Undefined function"; the result is
    // then nil.
    Args args;
    args.reserve(n.kids.size());
    for (const auto& k : n.kids) args.push_back(run(*k));
    Value out;
    if (ctx_.callRoutine(n.name, args, out)) return out;
    raise(EG_NOFUNC, 1001, "Undefined function", n.name);
    return Value();
  }

  // The arguments of a built-in: all evaluated before the call, or, for a
  // lazy one, when it asks.
  class NodeCall final : public Call {
   public:
    NodeCall(Evaluator& ev, const Node& n, std::span<Value> args)
        : Call(*n.builtin, ev.ctx_, args), ev_(ev), n_(n) {}
    // Also stores the value in the argument slot, so after a lazy entry asks for argument i,
    // operator[] and the type tests see that value.
    Value evaluate(size_t i) override { return (*this)[i] = ev_.run(*n_.kids[i]); }

   private:
    Evaluator& ev_;
    const Node& n_;
  };

  // The count is checked before anything is evaluated, so a call with a wrong count runs none of
  // its arguments. Slots start as nil, and a lazy entry leaves them so until it asks. A wrong
  // count and an empty result raise the same error with the entry's name, so SUBS('a', 'b')
  // reports SUBSTR.
  Value builtin(const Node& n) {
    const Builtin& fn = *n.builtin;
    const int count = static_cast<int>(n.kids.size());
    std::optional<Value> result;
    if (count >= fn.minArgs && count <= fn.maxArgs) {
      std::array<Value, kMaxBuiltinArgs> args;
      if (!fn.lazy)
        for (size_t i = 0; i < n.kids.size(); ++i) args[i] = run(*n.kids[i]);
      NodeCall call(*this, n, std::span<Value>(args.data(), n.kids.size()));
      result = fn.fn(call);
    }
    if (result) return std::move(*result);
    raise(EG_ARG, fn.code, "Argument error", fn.name);
    return Value();
  }

  Context& ctx_;
};

}  // namespace

// NaN gives 0, values beyond +-10^15 are held at that bound, and the rest are cut toward zero. So
// -7.9 gives -7 and 1e20 gives 10^15, always within the range of long long.
long long whole(double d) {
  if (std::isnan(d)) return 0;
  if (d > 1e15) return 1000000000000000LL;
  if (d < -1e15) return -1000000000000000LL;
  return static_cast<long long>(d);
}

ErrorChoice raiseError(Context& ctx, int genCode, int subCode, const char* description,
                       std::string operation) {
  return ctx.errors().raise(
      baseError(genCode, subCode, description, std::move(operation), false, true));
}

// A fresh Evaluator per call, so nothing carries from one evaluation to the next and one compiled
// expression can run against different contexts.
Value Expression::eval(Context& ctx) const {
  Evaluator ev(ctx);
  return ev.run(*root_);
}

}  // namespace pos::expr
