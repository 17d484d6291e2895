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

#include "platform/core/error.h"
#include "platform/core/value.h"

namespace pos::expr {

// What an expression reads and calls. Names and aliases reach the context
// in upper case.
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

  // M->NAME (also MEMVAR->NAME): the variable only, never a field. The
  // default answers through readName, which is right for a context that
  // has no fields; a context with fields overrides it.
  virtual bool readVariable(std::string_view name, Value& out) { return readName(name, out); }
  // FIELD->NAME (also _FIELD->NAME): a field of the current work area only.
  // The default answers through readName.
  virtual bool readField(std::string_view name, Value& out) { return readName(name, out); }
  // The date format in force for DTOC() and CTOD(), e.g. "mm/dd/yy" or
  // "dd/mm/yyyy".
  virtual std::string_view dateFormat() const { return kDefaultDateFormat; }
  // The year a two-digit year counts from when CTOD() reads one: the year
  // becomes the first from this one on that ends in those two digits.
  virtual int dateEpoch() const { return kDefaultEpoch; }
  // Today's date for DATE(); a context without a clock answers the empty
  // date.
  virtual Date today() { return Date{}; }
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
  // nil otherwise). All are subsystem "BASE" and allow Default:
  //  - EG_NOVAR 1003 "Variable does not exist" (a name, M->, FIELD-> or
  //    ALIAS->FIELD not found; operation = the name), also allows Retry,
  //    which reads the name again;
  //  - EG_ARG "Argument error", operation = the operator or the function
  //    (wrong type or count; e.g. 1081 for "+", 1110 for SUBSTR);
  //  - EG_ZERODIV 1340 "Zero divisor" ("/"; 1341 for "%");
  //  - EG_NOFUNC 1001 "Undefined function" (no built-in and no routine);
  //  - EG_ARG 1209 "String overflow" (a text beyond 65535 bytes).
  // A handler that throws (ProgramEnd, PosError) unwinds through eval().
  Value eval(Context& ctx) const;

  const std::string& text() const { return text_; }
  // When the whole expression is one bare name (a field, typically), that
  // name in upper case; otherwise empty. Lets the table engine read a key
  // straight from the record.
  const std::string& bareName() const { return bare_; }

  // Nesting deeper than kMaxDepth (parentheses, calls, unary operators) or
  // a tree of operations higher than kMaxHeight (long chains of binary
  // operators) is refused as a syntax error, so that neither compiling nor
  // evaluating can run out of stack.
  static constexpr int kMaxDepth = 200;
  static constexpr int kMaxHeight = 1000;

 private:
  Expression() = default;
  std::string text_;
  std::string bare_;
  std::unique_ptr<Node> root_;
};

// Text of a value as STR()/TRANSFORM() without picture would give it; used by
// the console's line output too. Numbers: without a width, 10 places for the
// integer part (more when the number needs them) plus the point and the
// number's own decimals; with a width and no decimals, 0 decimals; rounded
// half away from zero; a number wider than a given width gives that many
// "*". Text as it is, dates through dtoc(), logicals "T"/"F", nil "NIL".
std::string str(const Value& v, int width = -1, int decimals = -1);
// The same with dates written in `dateFormat`.
std::string str(const Value& v, std::string_view dateFormat, int width = -1, int decimals = -1);

// VAL(), the value of a text: blanks, tabs, carriage returns and line feeds
// at the start are skipped; one "+" or "-" may follow; then digits with at
// most one "." among them; the first other character ends the number. It
// carries as many decimals as the text writes after its point. A text with
// no digits there gives 0 (so does one that starts with two signs).
Number val(std::string_view text);

}  // namespace pos::expr
