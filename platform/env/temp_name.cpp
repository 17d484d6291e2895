/*
 * Makes, recognises and lists temporary names beside a path: the path, ".~", then eight hex digits
 * from std::random_device. tempFilesBeside lists the path's folder and keeps, sorted, the entries
 * that isTempNameBeside accepts.
 */
#include <algorithm>
#include <cstdint>
#include <random>

#include "platform/core/value.h"
#include "platform/env/env.h"
#include "platform/env/file_names.h"

namespace pos {

std::string tempNameBeside(const std::string& path) {
  std::random_device rd;
  static const char* hex = "0123456789abcdef";
  std::string name = path + ".~";
  uint32_t r = rd();
  // Eight four-bit steps use all 32 bits of r, lowest digit first.
  for (int i = 0; i < 8; ++i) {
    name += hex[r & 0xF];
    r >>= 4;
  }
  return name;
}

bool isTempNameBeside(std::string_view name, std::string_view entry) {
  constexpr size_t kDigits = 8;
  // The name part is compared without regard to case, and the digits may be in either case.
  if (name.empty() || entry.size() != name.size() + 2 + kDigits) return false;
  if (!sameName(entry.substr(0, name.size()), name)) return false;
  if (entry.substr(name.size(), 2) != ".~") return false;
  for (char c : entry.substr(name.size() + 2)) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return false;
  }
  return true;
}

std::vector<std::string> tempFilesBeside(Env& env, const std::string& path) {
  const size_t slash = path.find_last_of('/');
  // The folder keeps its slash, so "a/F.DBF" lists "a/" and joinPath adds none.
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string_view name = std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
  std::vector<std::string> entries, out;
  if (env.listDir(folder.empty() ? "." : folder, entries) != 0) return out;
  std::sort(entries.begin(), entries.end());
  for (const std::string& entry : entries) {
    if (isTempNameBeside(name, entry)) out.push_back(joinPath(folder, entry));
  }
  return out;
}

}  // namespace pos
