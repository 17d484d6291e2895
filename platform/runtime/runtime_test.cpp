#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <optional>

#include "platform/console/keys.h"
#include "platform/runtime/program.h"
#include "platform/testing/dbf_writer.h"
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
  // The call opens the routine's frame: the body does not name itself.
  rt.define("Seekstkt", [&](Runtime& r, Args& a) {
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

TEST(Runtime, TodayAndTheEvaluatorsDateComeFromTheClock) {
  testing::Rig rig;
  auto& rt = *rig.rt;
  rig.clock.setWallTime(WallTime{2025, 2, 28, 23, 59, 59});
  EXPECT_EQ(rt.today(), dateFromYmd(2025, 2, 28));
  auto e = expr::Expression::compile("DTOC(DATE())");
  ASSERT_TRUE(e);
  rt.settings.dateFormat = "dd/mm/yyyy";
  EXPECT_EQ(e->eval(rt), Value("28/02/2025"));
  rig.clock.advance(1000);  // past midnight
  EXPECT_EQ(e->eval(rt), Value("01/03/2025"));
}

TEST(Runtime, AHotKeyCallsItsRoutineByNameWithTheThreeValues) {
  testing::Rig rig;
  auto& rt = *rig.rt;
  Args seen;
  rt.define("PRICELIST", [&](Runtime&, Args& a) {
    seen = a;
    return Value();
  });
  rt.define("ENTRY", [&](Runtime& r, Args&) { return Value(r.runHotKey(-5, "SKU")); });
  rt.setKey(-5, "pricelist");
  // The routine that waits, line 0 and the name being read.
  EXPECT_EQ(rt.call("ENTRY"), Value(true));
  EXPECT_EQ(seen, (Args{Value("ENTRY"), Value(0), Value("SKU")}));
  seen.clear();
  EXPECT_TRUE(rt.runHotKey(-5));  // at the top: no routine waits
  EXPECT_EQ(seen, (Args{Value(""), Value(0), Value("")}));
  rt.setKey(-5, "");
  seen.clear();
  EXPECT_FALSE(rt.runHotKey(-5));
  EXPECT_TRUE(seen.empty());
}


// A table ITEMS with the character field CODE (width 4) in the rig's folder.
void makeItems(testing::Rig& rig, std::initializer_list<const char*> codes) {
  testing::DbfWriter w;
  std::string err;
  ASSERT_TRUE(w.open(rig.dir.file("ITEMS.DBF"), {{"CODE", 'C', 4}}, {2026, 12, 14}, err)) << err;
  for (const char* c : codes) {
    w.begin();
    w.text(0, c);
    w.end();
  }
  ASSERT_TRUE(w.close(err)) << err;
}

Value eval(Runtime& rt, std::string_view text) {
  auto e = expr::Expression::compile(text);
  EXPECT_TRUE(e) << text;
  return e ? e->eval(rt) : Value();
}

TEST(Runtime, NamesReadGiveTheFieldBeforeTheVariable) {
  testing::Rig rig;
  auto& rt = *rig.rt;
  makeItems(rig, {"FLD"});
  rt.vars.makePublic("CODE") = Value("var");
  ASSERT_TRUE(rt.db.use("ITEMS"));
  rt.db.area().goTop();
  // A field and a variable of the same name: read plainly, the field wins;
  // M-> (MEMVAR->) reads the variable, FIELD-> the field.
  EXPECT_EQ(rt.read("code"), Value("FLD "));
  EXPECT_EQ(eval(rt, "CODE"), Value("FLD "));
  EXPECT_EQ(eval(rt, "M->CODE"), Value("var"));
  EXPECT_EQ(eval(rt, "MEMVAR->code"), Value("var"));
  EXPECT_EQ(eval(rt, "FIELD->CODE"), Value("FLD "));
  // In a work area without a table the plain name is the variable.
  rt.db.select(2);
  EXPECT_EQ(rt.read("CODE"), Value("var"));
  EXPECT_EQ(eval(rt, "CODE"), Value("var"));

  testing::RecordingHandler def(ErrorChoice::Default);
  rt.setErrorHandler(&def);
  EXPECT_TRUE(rt.read("NOPE").isNil());
  ASSERT_EQ(def.errors.size(), 1u);
  EXPECT_EQ(errorMessage(def.errors[0]), "Error BASE/1003  Variable does not exist: NOPE");
}

TEST(Runtime, AssignWritesTheFieldBeforeTheVariable) {
  testing::Rig rig;
  auto& rt = *rig.rt;
  makeItems(rig, {"OLD", "TWO"});
  rt.settings.exclusive = false;
  ASSERT_TRUE(rt.db.use("ITEMS"));
  auto& a = rt.db.area();
  a.goTop();
  rt.vars.makePublic("CODE") = Value("var");
  ThrowingErrorHandler h;
  table::TableEngine other(rig.env, h);
  other.setExclusiveDefault(false);
  ASSERT_TRUE(other.use("ITEMS"));
  auto otherCode = [&] {
    other.area().goTo(1);
    return other.area().get(0);
  };

  // The field, as the engine writes any field: a pending change of the
  // record under its lock, in the file once the lock is released.
  ASSERT_TRUE(a.rlock());
  rt.assign("code", Value("NEW"));
  EXPECT_EQ(rt.read("CODE"), Value("NEW "));
  EXPECT_EQ(otherCode(), Value("OLD "));
  a.unlock();
  EXPECT_EQ(otherCode(), Value("NEW "));
  EXPECT_EQ(rt.var("CODE"), Value("var"));

  // No field of that name, or no table: the variable.
  rt.assign("TOTAL", Value(5));
  EXPECT_EQ(rt.var("TOTAL"), Value(5));
  rt.db.select(2);
  rt.assign("CODE", Value("v2"));
  EXPECT_EQ(rt.var("CODE"), Value("v2"));
  EXPECT_EQ(otherCode(), Value("NEW "));
}

TEST(Runtime, TheSettingsAreTheOnesTheFacilitiesObey) {
  testing::Rig rig;
  auto& rt = *rig.rt;
  const Settings& s = rt.settings;
  EXPECT_EQ(s.dateFormat, "mm/dd/yy");
  EXPECT_EQ(s.epoch, 1900);
  EXPECT_TRUE(s.exclusive);
  EXPECT_TRUE(s.console);
  EXPECT_EQ(s.device, Settings::Device::Screen);
  EXPECT_FALSE(s.printer);
  EXPECT_EQ(s.printerName, "LPT1");
  EXPECT_EQ(s.margin, 0);

  // One value, whoever sets it.
  rt.settings.exclusive = false;
  EXPECT_FALSE(rt.db.exclusiveDefault());
  rt.db.setExclusiveDefault(true);
  EXPECT_TRUE(rt.settings.exclusive);
  rt.con.setConsole(false);
  EXPECT_FALSE(rt.settings.console);
  rt.con.qout("hidden");
  EXPECT_EQ(rig.row(1), std::string(80, ' '));
  rt.settings.console = true;
  rt.con.qout("shown");
  EXPECT_EQ(rig.row(1).substr(0, 5), "shown");

  // The evaluator's date format, also inside a table's filter.
  rt.vars.makePublic("D") = Value(stod("20261214"));
  EXPECT_EQ(eval(rt, "DTOC(D)"), Value("12/14/26"));
  rt.settings.dateFormat = "dd/mm/yyyy";
  EXPECT_EQ(eval(rt, "DTOC(D)"), Value("14/12/2026"));
  makeItems(rig, {"A", "B"});
  ASSERT_TRUE(rt.db.use("ITEMS"));
  ASSERT_TRUE(rt.db.area().setFilter("DTOC(D) = '14/12/2026'"));
  rt.db.area().goTop();
  EXPECT_EQ(rt.db.area().recno(), 1u);
  rt.settings.dateFormat = "mm/dd/yy";
  rt.db.area().goTop();
  EXPECT_TRUE(rt.db.area().eof());
  // Two-digit years count from the epoch.
  EXPECT_EQ(eval(rt, "DTOS(CTOD('01/02/49'))"), Value("19490102"));
  rt.settings.epoch = 1950;
  EXPECT_EQ(eval(rt, "DTOS(CTOD('01/02/49'))"), Value("20490102"));
}

TEST(Runtime, PositionedTextGoesToTheOutputDeviceAndLineOutputToThePrinterWhenOn) {
  testing::Rig rig;
  auto& rt = *rig.rt;
  auto printed = [] {
    std::ifstream in("job.prn", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  rt.printer.setName("job.prn");
  rt.say(2, 3, "screen");
  EXPECT_EQ(rig.row(2).substr(3, 6), "screen");
  rt.settings.device = Settings::Device::Printer;
  rt.say(1, 2, "paper");
  EXPECT_EQ(rig.row(1), std::string(80, ' '));
  EXPECT_EQ(rt.con.row(), 2);  // the screen's cursor stays
  // Line output reaches the printer only while the printer switch is on,
  // whatever the console switch says.
  rt.con.qout("screen only");
  rt.settings.printer = true;
  rt.settings.console = false;
  rt.con.qout("both");
  rt.con.qqout("!");
  EXPECT_EQ(printed(), "\r\n  paper\r\nboth!");
  EXPECT_EQ(rt.settings.printerRow, 2);
  EXPECT_EQ(rt.settings.printerCol, 5);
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

// The words on the alert's button row, read from the screen as the alert
// showed it while it waited for its key.
std::vector<std::string> buttons(const Screen& shown) {
  for (int r = 0; r < Screen::kRows; ++r) {
    std::string row = shown.rowText(r);
    if (row.find(" Quit ") == std::string::npos) continue;
    std::vector<std::string> words;
    std::string w;
    for (char c : row + " ") {
      if (std::isalpha(static_cast<unsigned char>(c))) {
        w += c;
      } else if (!w.empty()) {
        words.push_back(w);
        w.clear();
      }
    }
    return words;
  }
  return {};
}

TEST(Runtime, AlertOffersOnlyWhatTheErrorAllowsAndRetryRepeats) {
  struct Case {
    bool canRetry, canDefault;
    std::vector<int> keys;
    std::vector<std::string> shown;
    std::optional<ErrorChoice> answer;  // none: Quit ends the program
  } cases[] = {
      {false, false, {'Q'}, {"Quit"}, std::nullopt},
      {true, false, {'r'}, {"Quit", "Retry"}, ErrorChoice::Retry},
      {false, true, {'D'}, {"Quit", "Default"}, ErrorChoice::Default},
      {true, true, {'D'}, {"Quit", "Retry", "Default"}, ErrorChoice::Default},
      // Right arrow and Tab move to the next choice, Left to the one
      // before, both round the row; Enter takes the highlighted one.
      {true, true, {keys::Right, keys::Enter}, {"Quit", "Retry", "Default"}, ErrorChoice::Retry},
      {true, true, {keys::Tab, keys::Tab, keys::Enter}, {"Quit", "Retry", "Default"},
       ErrorChoice::Default},
      {true, false, {keys::Tab, keys::Tab, keys::Enter}, {"Quit", "Retry"}, std::nullopt},
      {true, true, {keys::Left, keys::Enter}, {"Quit", "Retry", "Default"}, ErrorChoice::Default},
      {true, true, {keys::Right, keys::Left, keys::Enter}, {"Quit", "Retry", "Default"},
       std::nullopt},
      // A key that is no choice's letter nor a move changes nothing.
      {true, true, {keys::Esc, 'x', keys::Down, keys::Enter}, {"Quit", "Retry", "Default"},
       std::nullopt},
  };
  for (const auto& c : cases) {
    testing::Rig rig;
    std::vector<std::vector<std::string>> seen;
    rig.con.setWaitHook([&] { seen.push_back(buttons(rig.con.screen())); });
    for (int k : c.keys) rig.term.pushKey(k);
    Error e = baseError(EG_OPEN, 1001, "Open error", "");
    e.canRetry = c.canRetry;
    e.canDefault = c.canDefault;
    if (c.answer) {
      EXPECT_EQ(rig.rt->errors().raise(e), *c.answer);
    } else {
      EXPECT_THROW(rig.rt->errors().raise(e), ProgramEnd);
    }
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0], c.shown);
    // The screen under the alert is back.
    EXPECT_EQ(rig.row(12), std::string(80, ' '));
  }

  // Retry repeats the operation: a table open that fails until the file
  // is there. The alert comes again after the first Retry; the file is made
  // while the second alert waits, and the second Retry opens it.
  testing::Rig rig;
  int alerts = 0;
  rig.con.setWaitHook([&] {
    EXPECT_EQ(buttons(rig.con.screen()), (std::vector<std::string>{"Quit", "Retry", "Default"}));
    if (++alerts == 2) makeItems(rig, {"A"});
  });
  rig.term.pushKeys({'R', 'R'});
  EXPECT_TRUE(rig.rt->db.use("ITEMS"));
  EXPECT_EQ(alerts, 2);
  EXPECT_TRUE(rig.rt->db.area().used());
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
