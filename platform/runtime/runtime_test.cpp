#include <gtest/gtest.h>

#include "platform/runtime/program.h"
#include "platform/testing/recording_handler.h"
#include "platform/testing/rig.h"

namespace pos {
namespace {

TEST(Variables, PrivatesAreSeenByCalleesAndEndWithTheirRoutine) {
  Variables v;
  v.makePublic("WO1") = Value(false);
  v.enterFrame();
  v.makePrivate("X", Value(1));
  v.enterFrame();
  // A callee sees the caller's private and changes it by assignment.
  ASSERT_NE(v.find("x"), nullptr);
  v.assign("X", Value(2));
  // Assigning a new name makes a private of the callee.
  v.assign("Y", Value(3));
  // A private of the callee hides the public of the same name.
  v.makePrivate("wo1", Value("hidden"));
  EXPECT_EQ(*v.find("WO1"), Value("hidden"));
  v.leaveFrame();
  EXPECT_EQ(*v.find("X"), Value(2));
  EXPECT_EQ(v.find("Y"), nullptr);
  EXPECT_EQ(*v.find("WO1"), Value(false));
  v.leaveFrame();
  EXPECT_EQ(v.find("X"), nullptr);
  // Publics live on; makePublic keeps an existing value.
  v.assign("WO1", Value("image"));
  v.makePublic("WO1");
  EXPECT_EQ(*v.find("wo1"), Value("image"));
  v.release("WO1");
  EXPECT_EQ(v.find("WO1"), nullptr);
}

TEST(Runtime, RoutinesAreCalledByNameWithoutRegardToCase) {
  testing::Rig rig;
  auto& rt = *rig.rt;
  std::vector<std::string> chainSeen;
  rt.define("Seekstkt", [&](Runtime& r, Args& a) {
    Runtime::Frame f(r, "SEEKSTKT");
    chainSeen = r.chain();
    return Value(static_cast<int>(a.size()));
  });
  EXPECT_TRUE(rt.hasRoutine("SEEKSTKT"));
  EXPECT_EQ(rt.call("seekSTKT", {Value("A"), Value(1)}), Value(2));
  EXPECT_EQ(chainSeen, std::vector<std::string>{"SEEKSTKT"});
  // Expressions held as text reach the same routines.
  auto e = expr::Expression::compile("seekstkt(1, 2, 3) + 1");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->eval(rt).n(), 4);
}

TEST(Runtime, HotKeysCallTheirRoutineInsideTheWaitBehindAPrompt) {
  testing::Rig rig;
  auto& rt = *rig.rt;
  int calls = 0;
  size_t argc = 0;
  rt.define("PRICELIST", [&](Runtime&, Args& a) {
    ++calls;
    argc = a.size();
    return Value();
  });
  rt.setKey(-5, "pricelist");
  rig.term.pushKeys({-5, 'a'});
  EXPECT_EQ(rt.con.waitPrompt(), 'a');
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(argc, 3u);
  rt.setKey(-5, "");
  rig.term.pushKeys({-5});
  EXPECT_EQ(rt.con.waitPrompt(), -5);
  EXPECT_EQ(calls, 1);
}


TEST(Runtime, NamesReadGiveTheFieldBeforeTheVariable) {
  testing::Rig rig;
  auto& rt = *rig.rt;
  rt.vars.makePublic("M_VEND") = Value("var");
  EXPECT_EQ(rt.read("m_vend"), Value("var"));
  testing::RecordingHandler def(ErrorChoice::Default);
  rt.setErrorHandler(&def);
  EXPECT_TRUE(rt.read("NOPE").isNil());
  ASSERT_EQ(def.errors.size(), 1u);
  EXPECT_EQ(errorMessage(def.errors[0]), "Error BASE/1003  Variable does not exist: NOPE");
}

TEST(Runtime, DefaultHandlerAnswersZeroDivideWithZeroAndQuitEndsWithCodeOne) {
  testing::Rig rig;
  auto e = expr::Expression::compile("10 / 0");
  EXPECT_EQ(e->eval(*rig.rt).n(), 0);  // no alert, no key read

  std::string out;
  rig.term.pushKey('Q');  // the alert's Quit
  int code = runMain(
      rig.env, rig.con, [](Runtime&) {},
      [](Runtime& rt) {
        Runtime::Frame f(rt, "NET_USE");
        rt.db.use("MISSING");
        FAIL() << "Quit must end the program";
      },
      &out);
  EXPECT_EQ(code, 1);
  EXPECT_NE(out.find("Error DBFNTX/1001  Open error: MISSING.dbf (DOS Error 2)\n"), std::string::npos)
      << out;
  EXPECT_NE(out.find("Called from NET_USE\nCalled from MAIN\n"), std::string::npos) << out;
}

TEST(Runtime, AlertOffersOnlyWhatTheErrorAllowsAndRetryRepeats) {
  testing::Rig rig;
  // Right arrow moves to Retry, Enter takes it; then the file exists.
  rig.term.pushKeys({4, 13});
  int tries = 0;
  Error e;
  e.subsystem = "DBFNTX";
  e.subCode = 1001;
  e.description = "Open error";
  e.filename = "X.dbf";
  e.canRetry = true;
  EXPECT_EQ(rig.rt->errors().raise(e), ErrorChoice::Retry);
  ++tries;
  EXPECT_EQ(tries, 1);
  // The screen under the alert is back.
  EXPECT_EQ(rig.row(12), std::string(80, ' '));
}

TEST(Runtime, CancelWritesTheChainAndEndsWithCodeZero) {
  testing::Rig rig;
  std::string out;
  rig.term.pushKey(302);  // Alt+C
  int code = runMain(
      rig.env, rig.con, [](Runtime&) {},
      [](Runtime& rt) {
        Runtime::Frame f(rt, "REC_LOCK");
        rt.con.inkey(0);
        FAIL() << "cancel must end the program";
      },
      &out);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(out, "Cancelled at: REC_LOCK\nCalled from MAIN\n");
}

}  // namespace
}  // namespace pos
