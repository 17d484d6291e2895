// Parsing an expression text into a tree of nodes.
//
// Precedence, from the tightest: unary + and -, ** and ^, * / %, binary + and
// -, the comparisons (= == <> # != < > <= >= $, all one level), .NOT. and !,
// .AND., .OR.; binary operators group from the left.
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/expr/builtins.h"
#include "platform/expr/expr.h"
#include "platform/expr/node.h"

namespace pos::expr {

namespace {

enum class Tok : uint8_t {
  End, Bad, Number, String, Ident, True, False, Nil, And, Or, Not,
  LParen, RParen, Comma, Arrow, Plus, Minus, Star, Slash, Percent, Pow,
  Eq, EqEq, Ne, Lt, Gt, Le, Ge, Dollar,
};

bool isIdentStart(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool isIdentChar(unsigned char c) { return isIdentStart(c) || (c >= '0' && c <= '9'); }
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Longest decimals a literal keeps; more digits still count in its value.
constexpr int kMaxLiteralDecimals = 30;

class Lexer {
 public:
  explicit Lexer(std::string_view s) : s_(s) {}

  Tok tok = Tok::End;
  std::string_view lexeme;  // identifier or string contents
  double number = 0;
  int decimals = 0;

  void next() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\r' ||
                                s_[pos_] == '\n'))
      ++pos_;
    if (pos_ >= s_.size()) {
      tok = Tok::End;
      return;
    }
    const size_t start = pos_;
    const unsigned char c = static_cast<unsigned char>(s_[pos_]);
    const unsigned char d = pos_ + 1 < s_.size() ? static_cast<unsigned char>(s_[pos_ + 1]) : 0;
    if (isDigit(c) || (c == '.' && isDigit(d))) {
      lexNumber();
      return;
    }
    if (isIdentStart(c)) {
      while (pos_ < s_.size() && isIdentChar(static_cast<unsigned char>(s_[pos_]))) ++pos_;
      lexeme = s_.substr(start, pos_ - start);
      tok = Tok::Ident;
      return;
    }
    switch (c) {
      case '"':
      case '\'':
      case '[': {
        const char close = c == '[' ? ']' : static_cast<char>(c);
        const size_t end = s_.find(close, pos_ + 1);
        if (end == std::string_view::npos) {
          tok = Tok::Bad;
          return;
        }
        lexeme = s_.substr(pos_ + 1, end - pos_ - 1);
        pos_ = end + 1;
        tok = Tok::String;
        return;
      }
      case '.': lexDotted(); return;
      case '(': one(Tok::LParen); return;
      case ')': one(Tok::RParen); return;
      case ',': one(Tok::Comma); return;
      case '+': one(Tok::Plus); return;
      case '-':
        if (d == '>') two(Tok::Arrow);
        else one(Tok::Minus);
        return;
      case '*':
        if (d == '*') two(Tok::Pow);
        else one(Tok::Star);
        return;
      case '/': one(Tok::Slash); return;
      case '%': one(Tok::Percent); return;
      case '^': one(Tok::Pow); return;
      case '$': one(Tok::Dollar); return;
      case '#': one(Tok::Ne); return;
      case '=':
        if (d == '=') two(Tok::EqEq);
        else one(Tok::Eq);
        return;
      case '!':
        if (d == '=') two(Tok::Ne);
        else one(Tok::Not);
        return;
      case '<':
        if (d == '=') two(Tok::Le);
        else if (d == '>') two(Tok::Ne);
        else one(Tok::Lt);
        return;
      case '>':
        if (d == '=') two(Tok::Ge);
        else one(Tok::Gt);
        return;
      default: tok = Tok::Bad; return;
    }
  }

 private:
  void one(Tok t) { tok = t; pos_ += 1; }
  void two(Tok t) { tok = t; pos_ += 2; }

  void lexNumber() {
    const size_t start = pos_;
    while (pos_ < s_.size() && isDigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
    int dec = 0;
    // A point belongs to the number only when a digit follows it, so that
    // "5.AND." stays a number and an operator.
    if (pos_ + 1 < s_.size() && s_[pos_] == '.' && isDigit(static_cast<unsigned char>(s_[pos_ + 1]))) {
      ++pos_;
      while (pos_ < s_.size() && isDigit(static_cast<unsigned char>(s_[pos_]))) {
        ++pos_;
        ++dec;
      }
    }
    const std::string text(s_.substr(start, pos_ - start));
    number = std::strtod(text.c_str(), nullptr);
    decimals = dec > kMaxLiteralDecimals ? kMaxLiteralDecimals : dec;
    tok = Tok::Number;
    // A letter straight after a number ("12ab") is no expression.
    if (pos_ < s_.size() && isIdentChar(static_cast<unsigned char>(s_[pos_]))) tok = Tok::Bad;
  }

  // .T. .F. .Y. .N. .AND. .OR. .NOT., any case.
  void lexDotted() {
    const size_t close = s_.find('.', pos_ + 1);
    if (close == std::string_view::npos || close - pos_ - 1 > 3) {
      tok = Tok::Bad;
      return;
    }
    const std::string word = upper(s_.substr(pos_ + 1, close - pos_ - 1));
    static constexpr std::array<std::pair<const char*, Tok>, 7> kWords{{
        {"T", Tok::True}, {"Y", Tok::True}, {"F", Tok::False}, {"N", Tok::False},
        {"AND", Tok::And}, {"OR", Tok::Or}, {"NOT", Tok::Not},
    }};
    for (const auto& [w, t] : kWords) {
      if (word == w) {
        tok = t;
        pos_ = close + 1;
        return;
      }
    }
    tok = Tok::Bad;
  }

  std::string_view s_;
  size_t pos_ = 0;
};

using NodePtr = std::unique_ptr<Node>;

class Parser {
 public:
  explicit Parser(std::string_view text) : lex_(text) { lex_.next(); }

  NodePtr parseAll() {
    NodePtr n = parseOr();
    if (!n || lex_.tok != Tok::End) return nullptr;
    return n;
  }

 private:
  static NodePtr leaf(Op op) {
    auto n = std::make_unique<Node>();
    n->op = op;
    return n;
  }

  // Joins kids under a new node; null when the tree grows too high.
  static NodePtr join(Op op, NodePtr a, NodePtr b = nullptr) {
    auto n = leaf(op);
    int h = a->height;
    n->kids.push_back(std::move(a));
    if (b) {
      if (b->height > h) h = b->height;
      n->kids.push_back(std::move(b));
    }
    n->height = h + 1;
    if (n->height > Expression::kMaxHeight) return nullptr;
    return n;
  }

  bool enter() { return ++depth_ <= Expression::kMaxDepth; }
  void leave() { --depth_; }

  NodePtr parseOr() {
    NodePtr l = parseAnd();
    while (l && lex_.tok == Tok::Or) {
      lex_.next();
      NodePtr r = parseAnd();
      if (!r) return nullptr;
      l = join(Op::Or, std::move(l), std::move(r));
    }
    return l;
  }

  NodePtr parseAnd() {
    NodePtr l = parseNot();
    while (l && lex_.tok == Tok::And) {
      lex_.next();
      NodePtr r = parseNot();
      if (!r) return nullptr;
      l = join(Op::And, std::move(l), std::move(r));
    }
    return l;
  }

  NodePtr parseNot() {
    if (lex_.tok != Tok::Not) return parseRel();
    if (!enter()) return nullptr;
    lex_.next();
    NodePtr operand = parseNot();
    leave();
    if (!operand) return nullptr;
    return join(Op::Not, std::move(operand));
  }

  NodePtr parseRel() {
    NodePtr l = parseAdd();
    while (l) {
      Op op;
      switch (lex_.tok) {
        case Tok::Eq: op = Op::Eq; break;
        case Tok::EqEq: op = Op::ExactEq; break;
        case Tok::Ne: op = Op::Ne; break;
        case Tok::Lt: op = Op::Lt; break;
        case Tok::Gt: op = Op::Gt; break;
        case Tok::Le: op = Op::Le; break;
        case Tok::Ge: op = Op::Ge; break;
        case Tok::Dollar: op = Op::Contains; break;
        default: return l;
      }
      lex_.next();
      NodePtr r = parseAdd();
      if (!r) return nullptr;
      l = join(op, std::move(l), std::move(r));
    }
    return l;
  }

  NodePtr parseAdd() {
    NodePtr l = parseMul();
    while (l && (lex_.tok == Tok::Plus || lex_.tok == Tok::Minus)) {
      const Op op = lex_.tok == Tok::Plus ? Op::Add : Op::Sub;
      lex_.next();
      NodePtr r = parseMul();
      if (!r) return nullptr;
      l = join(op, std::move(l), std::move(r));
    }
    return l;
  }

  NodePtr parseMul() {
    NodePtr l = parsePow();
    while (l && (lex_.tok == Tok::Star || lex_.tok == Tok::Slash || lex_.tok == Tok::Percent)) {
      const Op op = lex_.tok == Tok::Star ? Op::Mul : lex_.tok == Tok::Slash ? Op::Div : Op::Mod;
      lex_.next();
      NodePtr r = parsePow();
      if (!r) return nullptr;
      l = join(op, std::move(l), std::move(r));
    }
    return l;
  }

  NodePtr parsePow() {
    NodePtr l = parseUnary();
    while (l && lex_.tok == Tok::Pow) {
      lex_.next();
      NodePtr r = parseUnary();
      if (!r) return nullptr;
      l = join(Op::Pow, std::move(l), std::move(r));
    }
    return l;
  }

  NodePtr parseUnary() {
    if (lex_.tok != Tok::Plus && lex_.tok != Tok::Minus) return parsePrimary();
    const Op op = lex_.tok == Tok::Plus ? Op::Plus : Op::Neg;
    if (!enter()) return nullptr;
    lex_.next();
    NodePtr operand = parseUnary();
    leave();
    if (!operand) return nullptr;
    if (op == Op::Neg && operand->op == Op::Literal && operand->lit.isNumber()) {
      const Number& v = operand->lit.num();
      operand->lit = Value(-v.value, v.decimals);
      return operand;
    }
    return join(op, std::move(operand));
  }

  NodePtr parsePrimary() {
    switch (lex_.tok) {
      case Tok::Number: {
        auto n = leaf(Op::Literal);
        n->lit = Value(lex_.number, lex_.decimals);
        lex_.next();
        return n;
      }
      case Tok::String: {
        auto n = leaf(Op::Literal);
        n->lit = Value(lex_.lexeme);
        lex_.next();
        return n;
      }
      case Tok::True:
      case Tok::False: {
        auto n = leaf(Op::Literal);
        n->lit = Value(lex_.tok == Tok::True);
        lex_.next();
        return n;
      }
      case Tok::LParen: {
        if (!enter()) return nullptr;
        lex_.next();
        NodePtr inner = parseOr();
        leave();
        if (!inner || lex_.tok != Tok::RParen) return nullptr;
        lex_.next();
        return inner;
      }
      case Tok::Ident: return parseName();
      // .NOT. as an operand ("a = !b") takes the comparison that follows
      // it: "a = !b = c" is a = !(b = c).
      case Tok::Not: return parseNot();
      default: return nullptr;
    }
  }

  NodePtr parseName() {
    std::string name = upper(lex_.lexeme);
    lex_.next();
    if (lex_.tok == Tok::LParen) return parseCall(std::move(name));
    if (lex_.tok == Tok::Arrow) {
      lex_.next();
      if (lex_.tok != Tok::Ident) return nullptr;
      Op op = Op::AliasField;
      if (name == "M" || name == "MEMVAR") op = Op::VarOnly;
      else if (name == "FIELD" || name == "_FIELD") op = Op::FieldOnly;
      auto n = leaf(op);
      if (op == Op::AliasField) n->alias = std::move(name);
      n->name = upper(lex_.lexeme);
      lex_.next();
      return n;
    }
    if (name == "NIL") return leaf(Op::Literal);
    auto n = leaf(Op::Name);
    n->name = std::move(name);
    return n;
  }

  // name( [arg] {, [arg]} ); an argument left out is nil.
  NodePtr parseCall(std::string name) {
    if (!enter()) return nullptr;
    lex_.next();  // (
    auto call = leaf(Op::Routine);
    if (const Builtin* fn = findBuiltin(name)) {
      call->op = Op::Builtin;
      call->builtin = fn;
    }
    call->name = std::move(name);
    int h = 0;
    if (lex_.tok != Tok::RParen) {
      for (;;) {
        NodePtr arg;
        if (lex_.tok == Tok::Comma || lex_.tok == Tok::RParen) {
          arg = leaf(Op::Literal);
        } else {
          arg = parseOr();
          if (!arg) return nullptr;
        }
        if (arg->height > h) h = arg->height;
        call->kids.push_back(std::move(arg));
        if (lex_.tok == Tok::Comma) {
          lex_.next();
          continue;
        }
        if (lex_.tok == Tok::RParen) break;
        return nullptr;
      }
    }
    lex_.next();  // )
    leave();
    call->height = h + 1;
    if (call->height > Expression::kMaxHeight) return nullptr;
    return call;
  }

  Lexer lex_;
  int depth_ = 0;
};

}  // namespace

Expression::~Expression() = default;

std::unique_ptr<Expression> Expression::compile(std::string_view text, Error* error) {
  Parser parser(text);
  NodePtr root = parser.parseAll();
  // A null root stands for every kind of failure, whether a bad token, leftover input, too deep a
  // nesting or too high a tree, so each one is reported as the same syntax error, with the whole
  // text as the operation.
  if (!root) {
    if (error) {
      *error = Error{};
      error->subsystem = "BASE";
      error->genCode = EG_SYNTAX;
      error->subCode = 1449;
      error->description = "Syntax error";
      error->operation = std::string(text);
    }
    return nullptr;
  }
  std::unique_ptr<Expression> e(new Expression());
  e->text_ = std::string(text);
  // Only an expression that is one bare name, with no alias, call or operator, records that name
  // in bare_; "a" does, while "(a)" does too, since parentheses leave no node of their own.
  if (root->op == Op::Name) e->bare_ = root->name;
  e->root_ = std::move(root);
  return e;
}

}  // namespace pos::expr
