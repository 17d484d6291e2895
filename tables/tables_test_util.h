// What the tests of the table-access routines share: a headless runtime
// with this folder's and the screen's routines, a second station (its own
// engine on the same files, which conflicts with ours like another
// program), tables made byte by byte, and the table-file marker.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/testing/dbf_writer.h"
#include "platform/testing/files.h"
#include "platform/testing/rig.h"
#include "screen/routines.h"
#include "tables/routines.h"

namespace pos::tables {

inline void setFirstByte(const std::string& path, unsigned char b) {
  std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
  f.seekp(0);
  f.put(static_cast<char>(b));
}

inline unsigned char firstByte(const std::string& path) {
  return static_cast<unsigned char>(testing::readFile(path).at(0));
}

struct TablesTest : ::testing::Test {
  testing::Rig rig;
  Runtime& rt = *rig.rt;
  ThrowingErrorHandler otherErrors;
  table::TableEngine other{rig.env, otherErrors};

  TablesTest() {
    screen::registerScreenRoutines(rt);
    registerTableRoutines(rt);
    rt.vars.makePublic("NO_LYR") = Value(0);
    rt.db.setExclusiveDefault(false);
    other.setExclusiveDefault(false);
  }
  // A table with one field CODE C(4); a code that starts with "*" makes a
  // deleted record of the rest.
  void makeTable(const std::string& name, const std::vector<std::string>& codes) {
    testing::DbfWriter w;
    std::string err;
    ASSERT_TRUE(w.open(rig.dir.file(name), {{"CODE", 'C', 4}}, {2026, 12, 14}, err)) << err;
    for (const auto& c : codes) {
      const bool deleted = !c.empty() && c[0] == '*';
      w.begin(deleted);
      w.text(0, deleted ? c.substr(1) : c);
      w.end();
    }
    ASSERT_TRUE(w.close(err)) << err;
  }
  int64_t now() { return rig.clock.nowMs(); }
};

}  // namespace pos::tables
