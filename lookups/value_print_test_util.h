// Values printed readably in test failures.
#pragma once

#include <ostream>

#include "platform/core/value.h"
#include "platform/expr/expr.h"

namespace pos {

inline void PrintTo(const Value& v, std::ostream* os) {
  if (v.isText()) *os << '"' << v.text() << '"';
  else *os << v.typeLetter() << ' ' << expr::str(v);
}

}  // namespace pos
