#include <cstdint>
#include <random>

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

}  // namespace pos
