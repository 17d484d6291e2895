// Whole files read and written at once, for tests that look at the bytes a
// routine left on disk or lay down a file byte by byte.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

namespace pos::testing {

// The file's bytes; "" when it cannot be read.
inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Makes or empties the file and writes `bytes` into it.
inline void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace pos::testing
