#include "dialogs/calc_engine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/console/keys.h"
#include "platform/expr/expr.h"

namespace pos::dialogs {

namespace {

constexpr int kMaxIntegerKeys = 14;
constexpr size_t kMaxDecimals = 2;
constexpr int kQuotientDecimals = 2;
// Decimals beyond what a number's text can carry are not kept (products of
// results could otherwise double the count without end).
constexpr int kDecimalsCap = 30;

bool isOperator(int key) {
  return key == keys::Enter || key == '+' || key == '-' || key == '*' || key == '/';
}

Number apply(char op, Number a, Number b) {
  const int sum = std::max(a.decimals, b.decimals);
  switch (op) {
    case '+': return {a.value + b.value, sum};
    case '-': return {a.value - b.value, sum};
    case '*': return {a.value * b.value, std::min(a.decimals + b.decimals, kDecimalsCap)};
    case '/': return b.value != 0 ? Number{a.value / b.value, kQuotientDecimals} : a;
    default: return a;
  }
}

// A result as the entry's text: written with its decimals (leading blanks
// included, which the value of a text skips), without a point when every
// decimal is 0. A result too large for the number's text (which would be
// asterisks, worth 0) is written in whole digits, so that it still shows as
// too large and the calculation goes on with it.
std::string resultText(const Number& n) {
  std::string s = expr::str(Value(n));
  if (s.find('*') != std::string::npos && std::isfinite(n.value)) {
    char digits[400];
    std::snprintf(digits, sizeof digits, "%.0f", n.value);
    return digits;
  }
  const size_t point = s.find('.');
  if (point != std::string::npos && expr::val(s.substr(point)).value == 0) s.resize(point);
  return s;
}

}  // namespace

Number CalcEngine::shown() const { return expr::val(entry_); }

void CalcEngine::press(int key) {
  if (key == '-' && first_) {
    entry_.insert(entry_.begin(), '-');
    ++keys_;
  } else if (isOperator(key)) {
    operate(key);
  } else if (key >= '0' && key <= '9') {
    digit(key - '0');
  } else if (key == keys::Backspace && !result_) {
    erase();
  } else if (key == 'C' || key == 'c') {
    clear();
  } else if ((key == ',' || key == '.') && !hasPoint()) {
    entry_ += '.';
  } else {
    sounds_.bell();
  }
}

void CalcEngine::operate(int key) {
  if (acc_.value == 0) acc_ = shown();
  if (!first_ && pending_ != 0) acc_ = apply(pending_, acc_, shown());
  pending_ = key == keys::Enter ? 0 : static_cast<char>(key);
  entry_ = resultText(acc_);
  result_ = true;
}

void CalcEngine::digit(int d) {
  sounds_.digit(d);
  if (result_) {
    entry_ = "0";
    keys_ = 0;
    result_ = false;
  }
  first_ = false;
  if (pending_ == 0) acc_ = Number{};
  const size_t point = entry_.find('.');
  const bool room = point != std::string::npos ? entry_.size() - point <= kMaxDecimals
                                               : keys_ < kMaxIntegerKeys;
  if (room) {
    entry_ += static_cast<char>('0' + d);
    ++keys_;
  } else {
    sounds_.bell();
  }
  if (shown().value == 0) {
    entry_ = "0";
    keys_ = 0;
    sounds_.bell();
  }
}

void CalcEngine::erase() {
  const char gone = entry_.empty() ? '0' : entry_.back();
  if (!entry_.empty()) entry_.pop_back();
  if (gone != '.' && keys_ > 0) --keys_;
  if (entry_.empty() || entry_ == "-") {
    entry_ = "0";
    keys_ = 0;
  }
}

void CalcEngine::clear() {
  first_ = true;
  pending_ = 0;
  entry_ = "0";
  acc_ = Number{};
  keys_ = 0;
  result_ = false;
}

}  // namespace pos::dialogs
