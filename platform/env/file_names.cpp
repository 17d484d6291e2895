/*
 * Text-only name checks and joining; neither touches the file system.
 */
#include "platform/env/file_names.h"

namespace pos {

namespace {
// Length 3 keeps the NUL byte; the literal alone would end before it.
constexpr std::string_view kNotInAName("/\\\0", 3);
}

bool plainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(kNotInAName) == std::string_view::npos;
}

std::string joinPath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
  path += name;
  return path;
}

}  // namespace pos
