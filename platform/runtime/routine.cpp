#include "platform/runtime/routine.h"

namespace pos {

const Value* Arguments::check(size_t i, Type t) {
  for (;;) {
    if (i < args_.size() && args_[i].type() == t) return &args_[i];
    const std::string operation = rule_.operation != nullptr ? rule_.operation : std::string(routine_);
    ErrorChoice c = rt_.errors().raise(
        baseError(EG_ARG, rule_.subCode, "Argument error", operation, rule_.retry, rule_.allowDefault));
    if (c == ErrorChoice::Retry && rule_.retry) continue;
    if (c == ErrorChoice::Default && rule_.allowDefault && rule_.defaultGoesOn) return nullptr;
    throw Refused{};
  }
}

const Value& Arguments::any(size_t i) const {
  static const Value nil;
  return passed(i) ? args_[i] : nil;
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
