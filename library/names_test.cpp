// A name that holds a NUL byte, on each route a name takes from a host
// program to a file: the printer name (EJEK, the paper feed, reads PRNT),
// DELETEFILE's argument, a table name through NET_USE and the engine's
// open, and the folder DIREK that the price list puts in front of the item
// master's name. The part before the NUL names a file that is there (the
// printer file LPT1, the item master, marked locked), so a name cut at its
// NUL would act on it. Each route must act on no file: the operation
// raises its own Open or Create error, whose file name holds the whole
// text; the alert and the error output show it whole, the NUL as "^@".
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "library/library.h"
#include "platform/runtime/program.h"
#include "platform/testing/files.h"
#include "platform/testing/recording_handler.h"
#include "platform/testing/rig.h"
#include "platform/testing/shop_tables.h"

namespace pos {
namespace {

using namespace std::string_literals;

using Files = std::map<std::string, std::string>;

// Every file under `dir` with its bytes, by its path inside `dir`.
Files folderFiles(const std::string& dir) {
  Files out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    const std::string inside = std::filesystem::relative(e.path(), dir).string();
    out[inside] = e.is_directory() ? "(folder)" : testing::readFile(e.path().string());
  }
  return out;
}

// The names of the files made, removed or changed between two listings.
std::vector<std::string> changed(const Files& before, const Files& after) {
  std::vector<std::string> out;
  for (const auto& [name, bytes] : before) {
    auto it = after.find(name);
    if (it == after.end()) out.push_back(name + " removed");
    else if (it->second != bytes) out.push_back(name + " changed");
  }
  for (const auto& [name, bytes] : after)
    if (!before.contains(name)) out.push_back(name + " made");
  return out;
}

// What a host has made before it calls the library.
void likeAHost(Runtime& rt) {
  rt.vars.makePublic("NO_LYR") = Value(0);
  rt.vars.makePublic("GETLIST") = Value::array();
}

struct Route {
  const char* what;
  std::string name;  // holds a NUL
  // Hands the name to the library the way a host does, by name.
  void (*run)(Runtime& rt, const std::string& name);
  // The file name of the error raised, and the message line that shows
  // it; both empty for a route that reports nothing.
  std::string file;
  std::string shown;
};

TEST(NamesHoldingANul, ActOnNoFileAndShowWholeInTheError) {
  testing::Rig rig;
  rig.rt.reset();  // each run below makes a runtime of its own
  testing::TestShop shop;
  shop.dir = rig.dir.path();
  shop.items = 20;
  ASSERT_EQ(testing::makeTestShop(rig.env, shop), "");
  testing::writeFile(rig.dir.file("LPT1"), "printed before\n");
  std::string master = testing::readFile(rig.dir.file("MASTPOS.DBF"));
  ASSERT_FALSE(master.empty());
  master[0] = '\x1a';  // the suite's "table locked" marker, which NET_USE sets back
  testing::writeFile(rig.dir.file("MASTPOS.DBF"), master);
  const auto before = folderFiles(rig.dir.path());

  const Route routes[] = {
      {"the printer name in PRNT", "LPT1\0../../x"s,
       [](Runtime& rt, const std::string& name) {
         rt.vars.makePublic("PRNT") = Value(name);
         rt.call("EJEK");
       },
       "LPT1\0../../x"s, "Error BASE/1004  Create error: LPT1^@../../x"},
      {"DELETEFILE", "MASTPOS.DBF\0x"s,
       [](Runtime& rt, const std::string& name) { rt.call("DELETEFILE", {Value(name)}); }, "",
       ""},
      {"a table name through NET_USE", "MASTPOS.DBF\0x"s,
       [](Runtime& rt, const std::string& name) {
         rt.call("NET_USE", {Value(name), Value(false), Value(1)});
       },
       "MASTPOS.DBF\0x"s, "Error DBFNTX/1001  Open error: MASTPOS.DBF^@x"},
      {"the price list's DIREK", "MASTPOS.DBF\0x"s,
       [](Runtime& rt, const std::string& name) {
         rt.vars.makePublic("MASTER") = Value("TOKO");
         rt.vars.makePublic("INVOICE") = Value("FAKTUR");
         rt.vars.makePublic("DIREK") = Value(name);
         rt.call("DAFHRG");
       },
       "MASTPOS.DBF\0x/MASTPOS.dbf"s, "Error DBFNTX/1001  Open error: MASTPOS.DBF^@x/MASTPOS.dbf"},
  };
  for (const Route& route : routes) {
    SCOPED_TRACE(route.what);
    const bool reports = !route.file.empty();

    // The error as raised: the first one ends the run.
    {
      Runtime rt(rig.env, rig.con);
      registerLibrary(rt);
      likeAHost(rt);
      testing::RecordingHandler handler;  // throws: no answer scripted
      rt.setErrorHandler(&handler);
      try {
        route.run(rt, route.name);
      } catch (const PosError&) {
      }
      rt.setErrorHandler(nullptr);
      EXPECT_EQ(handler.errors.size(), reports ? 1u : 0u);
      if (reports && !handler.errors.empty()) {
        EXPECT_EQ(handler.errors[0].filename, route.file);
        EXPECT_EQ(handler.errors[0].osCode, EINVAL);
      }
      rt.db.closeAll();
    }

    // The same through the default error handler: the alert, Quit, the
    // error output.
    std::vector<std::string> alerts;  // the screen at each key wait
    std::string out;
    if (reports) rig.term.pushKey('Q');
    const int code = runMain(
        rig.env, rig.con, registerLibrary,
        [&](Runtime& rt) {
          rt.con.setWaitHook([&] {
            std::string screen;
            for (int r = 0; r < Screen::kRows; ++r) screen += rt.con.screen().rowText(r) + "\n";
            alerts.push_back(screen);
          });
          likeAHost(rt);
          route.run(rt, route.name);
        },
        &out);
    EXPECT_EQ(rig.term.keysLeft(), 0u);
    if (reports) {
      EXPECT_EQ(code, 1);
      EXPECT_EQ(out.substr(0, out.find('\n')), route.shown + " (DOS Error 22)") << out;
      EXPECT_EQ(alerts.size(), 1u);
      if (!alerts.empty()) {
        EXPECT_NE(alerts[0].find(route.shown), std::string::npos) << alerts[0];
      }
    } else {
      EXPECT_EQ(code, 0);
      EXPECT_EQ(out, "");
      EXPECT_TRUE(alerts.empty());
    }
    EXPECT_EQ(changed(before, folderFiles(rig.dir.path())), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace pos
