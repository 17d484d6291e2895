// Values as the routines of the system pass them around: nil, logical,
// number (with its count of decimals), text (bytes), date, array and a
// callable (a key binding or code block).
//
// Contract:
//  - A number remembers how many decimals it was written or computed with;
//    number pictures and STR() without a width rely on it.
//  - Text is a byte string in the console's code page (CP437); no encoding
//    is ever applied.
//  - A date is a day number (platform/core/date.h, which also holds the
//    calendar); 0 is the empty date.
//  - Arrays are shared by reference: copying a Value that holds an array
//    copies the reference, so a routine that changes an array it was handed
//    changes its caller's array.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/core/date.h"

namespace pos {

class Value;
using Items = std::vector<Value>;  // the elements of an array value
using Args = std::vector<Value>;
using Callable = std::function<Value(Args&)>;

struct Number {
  double value = 0;
  int decimals = 0;
  friend bool operator==(const Number&, const Number&) = default;
};

enum class Type { Nil, Logical, Number, Text, Date, Array, Block };

class Value {
 public:
  Value() = default;
  Value(bool b) : v_(b) {}
  Value(int n) : v_(Number{double(n), 0}) {}
  Value(long n) : v_(Number{double(n), 0}) {}
  Value(double d, int decimals) : v_(Number{d, decimals}) {}
  Value(Number n) : v_(n) {}
  Value(Date d) : v_(d) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(std::string_view s) : v_(std::string(s)) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(std::shared_ptr<Items> a) : v_(std::move(a)) {}
  Value(std::shared_ptr<Callable> c) : v_(std::move(c)) {}

  static Value number(double d, int decimals = 0) { return Value(d, decimals); }
  static Value array(Items items = {}) {
    return Value(std::make_shared<Items>(std::move(items)));
  }
  static Value block(Callable fn) {
    return Value(std::make_shared<Callable>(std::move(fn)));
  }

  Type type() const { return static_cast<Type>(v_.index()); }
  bool isNil() const { return type() == Type::Nil; }
  bool isLogical() const { return type() == Type::Logical; }
  bool isNumber() const { return type() == Type::Number; }
  bool isText() const { return type() == Type::Text; }
  bool isDate() const { return type() == Type::Date; }
  bool isArray() const { return type() == Type::Array; }
  bool isBlock() const { return type() == Type::Block; }

  // Accessors require the matching type (checked by the caller).
  bool logical() const { return std::get<bool>(v_); }
  const Number& num() const { return std::get<Number>(v_); }
  double n() const { return std::get<Number>(v_).value; }
  const std::string& text() const { return std::get<std::string>(v_); }
  std::string& text() { return std::get<std::string>(v_); }
  Date date() const { return std::get<Date>(v_); }
  const std::shared_ptr<Items>& arr() const { return std::get<std::shared_ptr<Items>>(v_); }
  const std::shared_ptr<Callable>& blk() const { return std::get<std::shared_ptr<Callable>>(v_); }
  // The text, or "" for a value of any other type.
  std::string textOrEmpty() const { return isText() ? text() : std::string(); }

  // One-letter type code: U (nil), L (logical), N (number), C (text),
  // D (date), A (array), B (block).
  char typeLetter() const;

  // Exact equality of type and content (arrays and blocks by identity).
  friend bool operator==(const Value& a, const Value& b) { return a.v_ == b.v_; }

 private:
  std::variant<std::monostate, bool, Number, std::string, Date,
               std::shared_ptr<Items>, std::shared_ptr<Callable>>
      v_;
};

// A value as a reader of a failed test wants it (GoogleTest finds it by its
// name; nothing here depends on GoogleTest): its type and its value as the
// user sees it. nil; logical .T. or .F.; number with its count of decimals
// ("number 12.50", the exact value added when the decimals round it);
// text in double quotes, with \", \\ and bytes outside printable ASCII as
// \xNN; date as year-month-day ("date 2025-03-09", "date (empty)"); array
// with its items in braces (nested arrays below a few levels as "...");
// block.
void PrintTo(const Value& v, std::ostream* os);

// Case-insensitive name comparison and upper-casing for routine, variable,
// field and alias names (ASCII letters only).
inline char upperChar(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
std::string upper(std::string_view s);
bool sameName(std::string_view a, std::string_view b);

// The text comparison of the rules: holds when `text` begins with `literal`,
// byte by byte, case-sensitive; a literal longer than the text never holds.
inline bool beginsWith(std::string_view text, std::string_view literal) {
  return literal.size() <= text.size() && text.compare(0, literal.size(), literal) == 0;
}

// A text without its leading blanks, without its trailing blanks, or
// without both (blanks only: other white space stays).
inline std::string_view trimLeft(std::string_view s) {
  const size_t first = s.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string_view() : s.substr(first);
}
inline std::string_view trimRight(std::string_view s) {
  const size_t last = s.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view() : s.substr(0, last + 1);
}
inline std::string_view trimBlanks(std::string_view s) { return trimRight(trimLeft(s)); }

}  // namespace pos
