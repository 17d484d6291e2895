#include "library/library.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "banner/routines.h"
#include "dialogs/routines.h"
#include "lookups/routines.h"
#include "platform/core/value.h"
#include "platform/runtime/routine.h"
#include "platform/testing/rig.h"
#include "reports/routines.h"
#include "screen/routines.h"
#include "tables/routines.h"

namespace pos {
namespace {

// Every routine of every subsystem's tables is registered by name, and no
// two of them share a name (the later one would silently replace the
// earlier).
TEST(Library, RegistersEveryRoutineOfItsSubsystemsByName) {
  testing::Rig rig;
  registerLibrary(*rig.rt);
  const struct {
    const char* subsystem;
    std::vector<RoutineTable> tables;
  } subsystems[] = {
      {"windows, boxes and messages", screen::routineTables()},
      {"table access and locking", tables::routineTables()},
      {"dialogs, calculator and date utilities", dialogs::routineTables()},
      {"lookups and unit conversion", lookups::routineTables()},
      {"price list, stock screens, help and printing", reports::routineTables()},
      {"big-letter banner", banner::routineTables()},
  };
  std::map<std::string, std::string> subsystemOf;  // by upper-case name
  for (const auto& s : subsystems) {
    for (RoutineTable table : s.tables) {
      EXPECT_FALSE(table.empty()) << s.subsystem;
      for (const RoutineDef& def : table) {
        const std::string name = def.name;
        EXPECT_TRUE(rig.rt->hasRoutine(name)) << name;
        auto [at, isNew] = subsystemOf.emplace(upper(name), s.subsystem);
        EXPECT_TRUE(isNew) << name << " of " << s.subsystem << " is also one of " << at->second;
      }
    }
  }
}

}  // namespace
}  // namespace pos
