#include <cstdint>
#include <random>

#include "platform/core/value.h"
#include "platform/env/env.h"

namespace pos {

std::string tempNameBeside(const std::string& path) {
  std::random_device rd;
  static const char* hex = "0123456789abcdef";
  std::string name = path + ".~";
  uint32_t r = rd();
  for (int i = 0; i < 8; ++i) {
    name += hex[r & 0xF];
    r >>= 4;
  }
  return name;
}

bool isTempNameBeside(std::string_view name, std::string_view entry) {
  constexpr size_t kDigits = 8;
  if (name.empty() || entry.size() != name.size() + 2 + kDigits) return false;
  if (!sameName(entry.substr(0, name.size()), name)) return false;
  if (entry.substr(name.size(), 2) != ".~") return false;
  for (char c : entry.substr(name.size() + 2)) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return false;
  }
  return true;
}

}  // namespace pos
