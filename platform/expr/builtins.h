// The functions built into the expression evaluator, in one table
// (builtins.cpp). Internal to the expression module.
//
// Contract of an entry: the evaluator checks the count of arguments against
// minArgs and maxArgs (a left-out argument, as in "f(1,,3)", counts and is
// nil), evaluates them from left to right and hands them to the function.
// The function returns the result, or nothing when an argument does not fit
// (wrong type), which the evaluator raises as "Argument error" (EG_ARG) with
// the entry's name and code. Every built-in is free of side effects: it
// reads its arguments, the context's settings and today's date, never a
// field, variable, file or routine.
//
// Adding a function is adding one entry to the table.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "platform/core/value.h"
#include "platform/expr/expr.h"

namespace pos::expr {

struct Builtin;

// One call of a built-in: its arguments and what it may use besides.
class Call {
 public:
  Call(const Builtin& fn, Context& ctx, std::span<Value> args) : fn_(fn), ctx_(ctx), args_(args) {}
  virtual ~Call() = default;

  Value& operator[](size_t i) { return args_[i]; }
  bool text(size_t i) const { return i < args_.size() && args_[i].isText(); }
  bool num(size_t i) const { return i < args_.size() && args_[i].isNumber(); }
  bool date(size_t i) const { return i < args_.size() && args_[i].isDate(); }
  // Left out, or passed as nil.
  bool absent(size_t i) const { return i >= args_.size() || args_[i].isNil(); }
  // Argument i (a number) as a whole count, cut toward zero and held
  // within +-10^15.
  long long whole(size_t i) const;

  // The date format and epoch in force.
  std::string_view dateFormat() const { return ctx_.dateFormat(); }
  int dateEpoch() const { return ctx_.dateEpoch(); }
  // Today's date, as the context's clock gives it.
  Date today() const { return ctx_.today(); }
  // Raises "String overflow" for this function and gives the result after
  // Default (nil): for a text that would exceed kMaxText.
  Value overflow();

  // Lazy entries only: evaluates argument i now. The others get their
  // arguments already evaluated.
  virtual Value evaluate(size_t i) = 0;

 private:
  const Builtin& fn_;
  Context& ctx_;
  std::span<Value> args_;
};

using BuiltinFn = std::optional<Value> (*)(Call&);

// Most arguments any built-in takes.
constexpr int kMaxBuiltinArgs = 3;

struct Builtin {
  const char* name;        // upper case
  const char* also;        // another full name of the same function, or null
  int code;                // subcode of its argument errors
  int minArgs, maxArgs;
  BuiltinFn fn;
  bool lazy = false;       // evaluates its own arguments (IIF)
};

// A built-in by its full name, or by an abbreviation of four letters or
// more of one, in upper case; null when there is none.
const Builtin* findBuiltin(std::string_view upperName);

}  // namespace pos::expr
