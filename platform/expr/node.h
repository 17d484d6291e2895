// The compiled form of an expression: a tree of nodes, built once by the
// parser and walked by the evaluator. Internal to the expression module.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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
  Builtin,   // fn, kids = arguments (a missing argument is a nil literal)
  Routine,   // name, kids = arguments
};

// Built-in functions, side-effect free.
enum class Fn : uint8_t {
  Substr, Left, Right, Upper, Lower, Trim, Ltrim, Alltrim, Str, Val, Dtos, Dtoc,
  Ctod, Len, Iif, Space, Replicate, Padr, Padl, Padc, Abs, Int, Round, Max, Min,
  Empty, At, Rat, Chr, Asc, Transform, Strzero, Day, Month, Year,
};

class Node {
 public:
  Op op = Op::Literal;
  Fn fn = Fn::Substr;
  Value lit;
  std::string name;   // upper case
  std::string alias;  // upper case
  std::vector<std::unique_ptr<Node>> kids;
  int height = 1;  // of the subtree, for the parser's limit
};

// Helpers shared by the evaluator and the formatting.

// Rounds half away from zero to `decimals` places (negative: to tens,
// hundreds...), forgiving the binary error of decimal fractions, so that
// 2.675 rounds to 2.68.
double roundHalfAway(double v, int decimals);
// STR(): `width` < 0 means the default width; `decimals` < 0 means the
// number's own (or 0 when a width is given).
std::string formatNumber(const Number& n, int width, int decimals);
// Longest text any operation builds ("String overflow" beyond).
constexpr size_t kMaxText = 65535;

}  // namespace pos::expr
