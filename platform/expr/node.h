// The compiled form of an expression: a tree of nodes, built once by the
// parser and walked by the evaluator. Internal to the expression module.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/error.h"
#include "platform/core/value.h"

namespace pos::expr {

enum class Op : uint8_t {
  Literal,     // lit
  Name,        // name: field first, then variable
  FieldOnly,   // FIELD->name
  VarOnly,     // M->name
  AliasField,  // alias->name
  Neg,         // unary minus
  Plus,        // unary plus (checks for a number)
  Not,
  And,
  Or,
  Add,
  Sub,
  Mul,
  Div,
  Mod,
  Pow,
  Eq,       // =  (text: prefix over the right operand's length)
  ExactEq,  // ==
  Ne,       // <> # !=
  Lt,
  Gt,
  Le,
  Ge,
  Contains,  // $
  Builtin,   // builtin, kids = arguments (a missing argument is a nil literal)
  Routine,   // name, kids = arguments
};

struct Builtin;  // builtins.h

class Node {
 public:
  Op op = Op::Literal;
  const Builtin* builtin = nullptr;
  Value lit;
  std::string name;   // upper case
  std::string alias;  // upper case
  std::vector<std::unique_ptr<Node>> kids;
  int height = 1;  // of the subtree, for the parser's limit
};

// Helpers shared by the evaluator, the built-ins and the formatting.

class Context;
// Raises an error of subsystem "BASE" that allows Default (not Retry)
// through the context's handler and gives the handler's answer.
ErrorChoice raiseError(Context& ctx, int genCode, int subCode, const char* description,
                       std::string operation);
// A number as a whole count, cut toward zero and held within +-10^15, so
// that no conversion can overflow (NaN gives 0).
long long whole(double d);

// Rounds half away from zero to `decimals` places (negative: to tens,
// hundreds...), forgiving the binary error of decimal fractions, so that
// 2.675 rounds to 2.68 and 1.15 * 3 to one place 3.5; never a negative zero.
double roundHalfAway(double v, int decimals);
// |v| rounded to `decimals` places as plain digits ("1234.50"); false when
// the number cannot be written (not finite or too large).
bool plainDigits(double v, int decimals, std::string& out);
// STR(): `width` < 0 means the default width; `decimals` < 0 means the
// number's own (or 0 when a width is given).
std::string formatNumber(const Number& n, int width, int decimals);
// Most decimals a number carries.
constexpr int kMaxDecimals = 30;
inline int clampDecimals(long long d) {
  return d < 0 ? 0 : d > kMaxDecimals ? kMaxDecimals : static_cast<int>(d);
}
// Longest text any operation builds ("String overflow" beyond).
constexpr size_t kMaxText = 65535;

}  // namespace pos::expr
