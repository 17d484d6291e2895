/*
 * Reads one argument by its position and type, and applies the routine's ArgumentRule when the
 * argument is wrong or missing. check raises the Argument error through the error handler and
 * loops on Retry. It returns nullptr on Default when the rule lets the body go on, and throws
 * Refused otherwise. Each getter turns nullptr into its type's empty value.
 */
#include "platform/runtime/routine.h"

namespace pos {

const Value* Arguments::check(size_t i, Type t) {
  const ArgumentRule& rule = routine_.ruleFor(i);
  for (;;) {
    if (i < args_.size()) {
      const Type given = args_[i].type();
      // A requested Type::Nil means any type except nil, which is what required() asks for.
      if (t == Type::Nil ? given != Type::Nil : given == t) return &args_[i];
    }
    const std::string operation = rule.operation != nullptr ? rule.operation : std::string(routine_.name);
    ErrorChoice c = rt_.errors().raise(
        baseError(EG_ARG, rule.subCode, "Argument error", operation, rule.retry, rule.allowDefault));
    // The same argument is checked again and, if it is still wrong, raised again.
    if (c == ErrorChoice::Retry && rule.retry) continue;
    if (c == ErrorChoice::Default && rule.allowDefault && rule.defaultGoesOn) return nullptr;
    // Any other choice, including one the rule does not offer, makes the routine return its empty
    // result.
    throw Refused{};
  }
}

const Value& Arguments::any(size_t i) const {
  static const Value nil;
  return passed(i) ? args_[i] : nil;
}

const Value& Arguments::required(size_t i) {
  static const Value nil;
  const Value* v = check(i, Type::Nil);
  return v != nullptr ? *v : nil;
}

double Arguments::number(size_t i) {
  const Value* v = check(i, Type::Number);
  return v != nullptr ? v->n() : 0;
}

Number Arguments::numberWithDecimals(size_t i) {
  const Value* v = check(i, Type::Number);
  return v != nullptr ? v->num() : Number{};
}

const std::string& Arguments::text(size_t i) {
  static const std::string empty;
  const Value* v = check(i, Type::Text);
  return v != nullptr ? v->text() : empty;
}

std::string_view Arguments::textOrEmpty(size_t i) {
  if (!given(i)) return {};
  return text(i);
}

bool Arguments::logical(size_t i) {
  const Value* v = check(i, Type::Logical);
  return v != nullptr && v->logical();
}

Date Arguments::date(size_t i) {
  const Value* v = check(i, Type::Date);
  return v != nullptr ? v->date() : Date{};
}

Array Arguments::array(size_t i) {
  const Value* v = check(i, Type::Array);
  return v != nullptr ? v->arr() : std::make_shared<Items>();
}

}  // namespace pos
