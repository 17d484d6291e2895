#include "platform/core/value.h"

namespace pos {

char Value::typeLetter() const {
  switch (type()) {
    case Type::Nil: return 'U';
    case Type::Logical: return 'L';
    case Type::Number: return 'N';
    case Type::Text: return 'C';
    case Type::Date: return 'D';
    case Type::Array: return 'A';
    case Type::Block: return 'B';
  }
  return 'U';
}

std::string upper(std::string_view s) {
  std::string r(s);
  for (auto& c : r) c = upperChar(c);
  return r;
}

bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (upperChar(a[i]) != upperChar(b[i])) return false;
  return true;
}

}  // namespace pos
