// Expressions held as text: index keys, filters, the browser's column texts
// and names built at run time. compile() parses once; eval() runs against a
// Context that answers names and routine calls.
//
// Safety contract: an expression can only read fields and variables, call
// the side-effect-free functions built into this module, and call the
// system's own routines through Context::callRoutine (the caller decides
// which routines that reaches). It can never run a command, open a file or
// change a table.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/runtime/error.h"
#include "platform/runtime/value.h"

namespace pos::expr {

class Context {
 public:
  virtual ~Context() = default;
  // A bare name: the field of that name in the current work area when its
  // table has one, otherwise the variable of that name. False when neither
  // exists.
  virtual bool readName(std::string_view name, Value& out) = 0;
  // ALIAS->FIELD. False when there is no such alias or field.
  virtual bool readAliasField(std::string_view alias, std::string_view field, Value& out) = 0;
  // A routine of the system called by name (case-insensitive). False when
  // no routine of that name exists.
  virtual bool callRoutine(std::string_view name, Args& args, Value& out) = 0;
  // Where evaluation errors go (type mismatch, missing variable, ...).
  virtual ErrorHandler& errors() = 0;
};

class Node;

class Expression {
 public:
  // Parses `text`. On a syntax error returns nullptr and, when `error` is
  // given, fills it with an Error of the default handler ("Syntax error").
  static std::unique_ptr<Expression> compile(std::string_view text, Error* error = nullptr);
  ~Expression();

  // Evaluates. Errors go to ctx.errors(); when the handler answers Default
  // the failing operation yields its default (0 for a division by zero,
  // nil otherwise).
  Value eval(Context& ctx) const;

  const std::string& text() const { return text_; }
  // When the whole expression is one bare name (a field, typically), that
  // name in upper case; otherwise empty. Lets the table engine read a key
  // straight from the record.
  const std::string& bareName() const { return bare_; }

 private:
  Expression() = default;
  std::string text_;
  std::string bare_;
  std::unique_ptr<Node> root_;
};

// Text of a value as STR()/TRANSFORM without picture would give it; used by
// the console's line output too.
std::string str(const Value& v, int width = -1, int decimals = -1);

}  // namespace pos::expr
