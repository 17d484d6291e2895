// What the tests of the price list, the idle stock display and the help
// screens share: a headless runtime with the routines of this folder and of
// the screen and table helpers, a host's marked screen, a second station
// (an engine of its own on the same files, which conflicts with ours as
// another program does), and screen images read back row by row.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/testing/rig.h"
#include "reports/routines.h"
#include "screen/routines.h"
#include "tables/routines.h"

namespace pos::reports {

// Row `r` of a whole-screen image (Console::saveScreen), its characters.
inline std::string imageRow(const std::string& image, int r) {
  std::string out;
  for (int c = 0; c < 80; ++c) out += image[static_cast<size_t>((r * 80 + c) * 2)];
  return out;
}
inline uint8_t imageAttr(const std::string& image, int r, int c) {
  return static_cast<uint8_t>(image[static_cast<size_t>((r * 80 + c) * 2 + 1)]);
}

// The stock lookup SEEKSTKT, which the price list's stock column calls by
// name, belongs to the lookups, which only the library puts beside the
// reports. In its place: the same answer, I_PCSTK of the item code sought
// in the controlling order of the table under the alias INDISTK, else 0;
// no work area selected.
inline void defineStockLookup(Runtime& rt) {
  rt.define("SEEKSTKT", [](Runtime& r, Args& a) {
    table::WorkArea* stock = r.db.findAlias("INDISTK");
    return stock && !a.empty() && stock->seek(a[0]) ? stock->get("I_PCSTK") : Value(0);
  });
}

// The host's screen is every row filled with its own letter ("a" to "y") in
// `colour`, which stays in force; `host` keeps its image.
struct ReportsTest : ::testing::Test {
  testing::Rig rig;
  Runtime& rt = *rig.rt;
  ThrowingErrorHandler otherErrors;
  table::TableEngine other{rig.env, otherErrors};
  std::string host;  // the host's screen before the routine

  explicit ReportsTest(std::string_view colour) {
    screen::registerScreenRoutines(rt);
    tables::registerTableRoutines(rt);
    defineStockLookup(rt);
    registerReportRoutines(rt);
    rig.likeAHost();
    rt.db.setExclusiveDefault(false);
    other.setExclusiveDefault(false);
    rt.con.setColor(colour);
    for (int r = 0; r < 25; ++r) rt.con.say(r, 0, std::string(80, static_cast<char>('a' + r)));
    host = rt.con.saveScreen();
  }

  // Every work area unused.
  bool noTableOpen() {
    for (int a = 1; a <= table::kMaxAreas; ++a)
      if (rt.db.areaAt(a).used()) return false;
    return true;
  }
};

}  // namespace pos::reports
