/*
 * Checks plainName and joinPath on tables of cases, then that PosixEnv::resolve takes a joined
 * lower-case name to a file created in upper case.
 */
#include "platform/env/file_names.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/env/env.h"
#include "platform/testing/temp_dir.h"

namespace pos {
namespace {

TEST(FileNames, APlainNameStaysInTheCurrentFolder) {
  // Only exact "." and ".." are refused, so names opening with dots stay plain; the last case is
  // three bytes with a NUL inside.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"26", true},    {"2026", true},   {"..26", true},  {"...DBF", true}, {"FAKTUR.DBF", true},
      {"  ", true},    {"a b;c", true},  {"", false},     {".", false},     {"..", false},
      {"../2", false}, {"2/", false},    {"/26", false},  {"\\26", false},  {"sub\\F.DBF", false},
      {std::string("2\0" "6", 3), false},
  };
  for (const auto& [name, plain] : cases) EXPECT_EQ(plainName(name), plain) << '"' << name << '"';
}

TEST(FileNames, JoinPutsOneSeparatorBetweenFolderAndName) {
  // A folder ending in "\" gets no slash added, so "..\TOKO", which has none, gets "/" and mixes
  // both separators.
  const std::vector<std::pair<std::pair<std::string, std::string>, std::string>> cases = {
      {{"", "MASTPOS"}, "MASTPOS"},
      {{"26", "pers.dbf"}, "26/pers.dbf"},
      {{"/shop/", "MASTPOS1"}, "/shop/MASTPOS1"},
      {{"C:\\TOKO\\", "MASTPOS"}, "C:\\TOKO\\MASTPOS"},
      {{"..\\TOKO", "MASTPOS"}, "..\\TOKO/MASTPOS"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(joinPath(in.first, in.second), want);
  // The joined name still finds its file without regard to case.
  testing::TempDir dir;
  VirtualClock clock;
  PosixEnv env(clock);
  std::unique_ptr<File> f;
  ASSERT_EQ(env.makeDir(dir.file("TOKO")), 0);
  ASSERT_EQ(env.open(dir.file("TOKO/MASTPOS.DBF"), OpenMode::Create, f), 0);
  // The file exists only as MASTPOS.DBF, so resolve must find it by a lookup that ignores case.
  EXPECT_EQ(env.resolve(joinPath(dir.file("TOKO"), "mastpos.dbf")), dir.file("TOKO/MASTPOS.DBF"));
}

}  // namespace
}  // namespace pos
