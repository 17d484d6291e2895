// Index builds through the engine when the new file cannot be made durable.
#include <algorithm>
#include <filesystem>

#include "platform/table/table_test_util.h"

namespace pos::table::test {
namespace {

class IndexBuildTest : public EngineFixture {
 protected:
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(dir.path()))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

// A rebuild whose new file cannot be synced is an index that cannot be
// created: "Create error" with the system's code goes to the error
// handler. Default gives up with the old index in place byte for byte;
// Retry builds again. No temporary file is left either way.
TEST_F(IndexBuildTest, NewFileThatCannotBeSyncedIsACreateErrorAndKeepsTheOldIndex) {
  writeFourItems(p("T.dbf"));
  ASSERT_TRUE(engine.use(p("T"), std::nullopt, false));
  ASSERT_TRUE(engine.area().createIndex(p("CODE"), "CODE"));
  engine.closeAll();
  const std::string before = readFile(p("CODE.ntx"));
  const std::vector<std::string> names = {"CODE.ntx", "T.dbf"};

  // The build's temporary file is the one made new.
  SyncFails failing(env, [](const std::string&, OpenMode mode) { return mode == OpenMode::CreateNew; });
  TableEngine eng(failing, handler);
  ASSERT_TRUE(eng.use(p("T"), std::nullopt, false));
  failing.failures = 100;
  handler.script = {ErrorChoice::Default};
  EXPECT_FALSE(eng.area().createIndex(p("CODE"), "NAME"));
  ASSERT_EQ(handler.errors.size(), 1u);
  EXPECT_EQ(handler.last(), "Error DBFNTX/1004  Create error: " + p("CODE.ntx"));
  EXPECT_EQ(handler.errors[0].osCode, EIO);
  EXPECT_TRUE(handler.errors[0].canRetry);
  EXPECT_EQ(readFile(p("CODE.ntx")), before);
  EXPECT_EQ(files(), names);

  handler.errors.clear();
  failing.failures = 1;
  handler.script = {ErrorChoice::Retry};
  ASSERT_TRUE(eng.area().createIndex(p("CODE"), "NAME"));
  EXPECT_EQ(handler.errors.size(), 1u);
  EXPECT_EQ(eng.area().orderKey(1), "NAME");
  EXPECT_EQ(ntx::checkTree(env, p("CODE.ntx")), "");
  EXPECT_EQ(files(), names);
}

}  // namespace
}  // namespace pos::table::test
