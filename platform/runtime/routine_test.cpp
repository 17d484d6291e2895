#include "platform/runtime/routine.h"

#include <gtest/gtest.h>

#include "platform/runtime/program.h"
#include "platform/testing/recording_handler.h"
#include "platform/testing/rig.h"

namespace pos {
namespace {

// Routines made for these tests, in the library's style: typed bodies and
// handles.
namespace body {

std::string typed(Runtime&, double n, const std::string& t, bool l, Date d, Array a) {
  return std::to_string(static_cast<int>(n)) + "|" + t + "|" + (l ? "T" : "F") + "|" + dtos(d) +
         "|" + std::to_string(a->size());
}

// The three ways of an optional argument.
std::string optional(Runtime&, Arguments& a) {
  std::string out = std::to_string(a.count());
  out += a.given(0) ? " given" : " missing";
  out += " [" + std::string(a.textOrEmpty(1)) + "]";
  return out;
}
std::string optionalTyped(Runtime&, std::optional<double> n, std::optional<std::string> t) {
  return (n ? std::to_string(static_cast<int>(*n)) : "-") + "/" + (t ? *t : "-");
}

int runs = 0;
bool counted(Runtime&, double n) {
  ++runs;
  return n == 0;
}

std::vector<std::string> innerChain;
void inner(Runtime& rt) {
  innerChain = rt.chain();
  rt.con.inkey(0);
}
}  // namespace body

inline constexpr Routine<body::typed> TYPED{"TYPED", kDefaultOnArgumentError};
inline constexpr Routine<body::optional> OPTIONAL{"OPTIONAL"};
inline constexpr Routine<body::optionalTyped> OPTTYPED{"OPTTYPED"};
inline constexpr Routine<body::inner> INNER{"INNER"};

namespace body {
Value outer(Runtime& rt) {
  INNER(rt);
  return Value(1);
}
}  // namespace body
inline constexpr Routine<body::outer> OUTER{"OUTER"};

// A rule for each of the first two arguments; the third offers Quit alone.
constexpr ArgumentRule kTwoRules[] = {
    {.allowDefault = true, .subCode = 1111, .operation = "FIRST"},
    {.retry = true, .allowDefault = true, .defaultGoesOn = false, .subCode = 2222, .operation = "SECOND"},
};

// Routines made from the rows of a table: the first two rows only.
struct Row {
  const char* routine;
  int add;
};
constexpr Row kRows[] = {{"PLUS1", 1}, {"PLUS2", 2}, {"NOT_MADE", 3}};

namespace body {
std::string perArgument(Runtime&, Arguments& a) {
  std::string out = a.text(0);
  out += "|" + std::to_string(static_cast<int>(a.number(1)));
  out += "|" + std::to_string(static_cast<int>(a.number(2)));
  return out;
}
std::string required(Runtime&, const RequiredValue& v) { return std::string(1, v.typeLetter()); }

std::vector<std::string> rowChain;
int plus(Runtime& rt, const Row& row, double n) {
  rowChain = rt.chain();
  return static_cast<int>(n) + row.add;
}
}  // namespace body

constexpr auto kRowRoutines =
    routinesFromRows<kRows, body::plus, 2>(&Row::routine, kDefaultOnArgumentError);

const RoutineDef kTestRoutines[] = {
    TYPED, OPTIONAL, OPTTYPED, INNER, OUTER,
    Routine<body::perArgument>{"PERARG", kTwoRules},
    Routine<body::required>{"REQUIRED"},
};

struct RoutineTest : ::testing::Test {
  testing::Rig rig;
  Runtime& rt = *rig.rt;
  RoutineTest() {
    const RoutineTable tables[] = {kTestRoutines, kRowRoutines};
    defineRoutines(rt, tables);
  }
};

TEST_F(RoutineTest, ArgumentsAreReadByTypeAndPositionAndExtraOnesIgnored) {
  Value arr = Value::array({Value(1), Value(2)});
  Value r = rt.call("typed", {Value(7), Value("ab"), Value(true), Value(stod("20261214")), arr,
                              Value("extra")});
  EXPECT_EQ(r, Value("7|ab|T|20261214|2"));
  // From an expression held as text, the same routine.
  rt.vars.makePublic("D") = Value(stod("20260101"));
  rt.vars.makePublic("A") = arr;
  auto e = expr::Expression::compile("TYPED(1.9, 'x', .F., D, A)");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->eval(rt), Value("1|x|F|20260101|2"));
}

TEST_F(RoutineTest, OptionalArgumentsByCountByEmptyTextAndByMissingValue) {
  struct Case {
    Args args;
    std::string optional, typed;
  } cases[] = {
      {{}, "0 missing []", "-/-"},
      {{Value()}, "1 missing []", "-/-"},
      {{Value(3), Value()}, "2 given []", "3/-"},
      {{Value(3), Value("")}, "2 given []", "3/"},
      {{Value(), Value("t")}, "2 missing [t]", "-/t"},
  };
  for (auto& c : cases) {
    EXPECT_EQ(rt.call("OPTIONAL", c.args), Value(c.optional)) << c.optional;
    EXPECT_EQ(rt.call("OPTTYPED", c.args), Value(c.typed)) << c.typed;
  }
}

TEST_F(RoutineTest, AWrongArgumentOffersTheRulesChoices) {
  struct Case {
    const char* what;
    ArgumentRule rule;
    std::deque<ErrorChoice> answers;
    std::string message;
    bool canRetry, canDefault;
    size_t raised;
    int runs;      // times the body ran
    Value result;  // of COUNTED("x")
  } cases[] = {
      // A handler that returns from Quit alone: the routine does nothing.
      {"quit only", kQuitOnArgumentError, {ErrorChoice::Default}, "Error BASE/1003  Argument error: COUNTED",
       false, false, 1, 0, Value(false)},
      // Default: the argument reads as 0 and the routine goes on.
      {"default", kDefaultOnArgumentError, {ErrorChoice::Default}, "Error BASE/1003  Argument error: COUNTED",
       false, true, 1, 1, Value(true)},
      {"default ends the routine",
       {.allowDefault = true, .defaultGoesOn = false, .subCode = 1111, .operation = "LEN"},
       {ErrorChoice::Default}, "Error BASE/1111  Argument error: LEN", false, true, 1, 0, Value(false)},
      // Retry checks the argument again, which raises the error again.
      {"retry", {.retry = true, .allowDefault = true}, {ErrorChoice::Retry, ErrorChoice::Retry, ErrorChoice::Default},
       "Error BASE/1003  Argument error: COUNTED", true, true, 3, 1, Value(true)},
  };
  for (auto& c : cases) {
    Runtime::Frame main(rt, "MAIN");
    testing::RecordingHandler rec;
    rec.script = c.answers;
    std::vector<std::string> chain;
    rec.onRaise = [&](const Error&) { chain = rt.chain(); };
    rt.setErrorHandler(&rec);
    Routine<body::counted> counted{"COUNTED", c.rule};
    body::runs = 0;
    Args args{Value("x")};
    EXPECT_EQ(counted.byName(rt, args), c.result) << c.what;
    ASSERT_EQ(rec.errors.size(), c.raised) << c.what;
    EXPECT_EQ(rec.last(), c.message) << c.what;
    EXPECT_EQ(rec.errors[0].canRetry, c.canRetry) << c.what;
    EXPECT_EQ(rec.errors[0].canDefault, c.canDefault) << c.what;
    EXPECT_EQ(body::runs, c.runs) << c.what;
    // The error is raised inside the routine's frame.
    EXPECT_EQ(chain, (std::vector<std::string>{"MAIN", "COUNTED"})) << c.what;
    rt.setErrorHandler(nullptr);
  }
}

TEST_F(RoutineTest, EachOfTheFirstArgumentsCanHaveARuleOfItsOwn) {
  struct Case {
    Args args;
    std::string message;  // "" when nothing is raised
    bool canRetry, canDefault;
    Value result;
  } cases[] = {
      {{Value("a"), Value(2), Value(3)}, "", false, false, Value("a|2|3")},
      // After Default the text reads as "" and the body goes on.
      {{Value(1), Value(2), Value(3)}, "Error BASE/1111  Argument error: FIRST", false, true,
       Value("|2|3")},
      // After Default the routine returns its empty result.
      {{Value("a"), Value("b"), Value(3)}, "Error BASE/2222  Argument error: SECOND", true, true,
       Value("")},
      // Beyond the rules given: Quit alone, named after the routine.
      {{Value("a"), Value(2)}, "Error BASE/1003  Argument error: PERARG", false, false, Value("")},
  };
  for (auto& c : cases) {
    testing::RecordingHandler rec(ErrorChoice::Default);
    rt.setErrorHandler(&rec);
    EXPECT_EQ(rt.call("PERARG", c.args), c.result) << c.message;
    EXPECT_EQ(rec.errors.size(), c.message.empty() ? 0u : 1u) << c.message;
    EXPECT_EQ(rec.last(), c.message);
    if (!rec.errors.empty()) {
      EXPECT_EQ(rec.errors[0].canRetry, c.canRetry) << c.message;
      EXPECT_EQ(rec.errors[0].canDefault, c.canDefault) << c.message;
    }
    rt.setErrorHandler(nullptr);
  }
}

TEST_F(RoutineTest, ARequiredValueIsAnyValueButNil) {
  testing::RecordingHandler rec(ErrorChoice::Default);
  rt.setErrorHandler(&rec);
  EXPECT_EQ(rt.call("REQUIRED", {Value(0)}), Value("N"));
  EXPECT_EQ(rt.call("REQUIRED", {Value("")}), Value("C"));
  EXPECT_TRUE(rec.errors.empty());
  for (const Args& args : {Args{}, Args{Value()}}) {
    rec.errors.clear();
    EXPECT_EQ(rt.call("REQUIRED", args), Value(""));
    EXPECT_EQ(rec.last(), "Error BASE/1003  Argument error: REQUIRED");
  }
}

TEST_F(RoutineTest, RoutinesMadeFromRowsAreNamedByTheRowAndRunWithIt) {
  EXPECT_EQ(rt.call("plus1", {Value(4)}), Value(5));
  EXPECT_EQ(body::rowChain, std::vector<std::string>{"PLUS1"});
  Args args{Value(4)};
  EXPECT_EQ(kRowRoutines[1].byName(rt, args), Value(6));  // from C++, in its frame
  EXPECT_EQ(body::rowChain, std::vector<std::string>{"PLUS2"});
  EXPECT_FALSE(rt.hasRoutine("NOT_MADE"));
  // The arguments after the row are read by the rule given.
  testing::RecordingHandler rec(ErrorChoice::Default);
  rt.setErrorHandler(&rec);
  EXPECT_EQ(rt.call("PLUS2", {Value("x")}), Value(2));
  EXPECT_EQ(rec.last(), "Error BASE/1003  Argument error: PLUS2");
}

TEST_F(RoutineTest, AMissingArgumentIsWrongAndARightOneRaisesNothing) {
  testing::RecordingHandler rec(ErrorChoice::Default);
  rt.setErrorHandler(&rec);
  EXPECT_EQ(rt.call("TYPED", {Value(1), Value("a")}), Value("1|a|F|        |0"));
  ASSERT_EQ(rec.errors.size(), 3u);  // the logical, the date and the array
  rec.errors.clear();
  body::runs = 0;
  Routine<body::counted> counted{"COUNTED", kQuitOnArgumentError};
  EXPECT_TRUE(counted(rt, 0));  // from C++: typed, nothing to check
  EXPECT_TRUE(rec.errors.empty());
  EXPECT_EQ(body::runs, 1);
}

TEST_F(RoutineTest, EveryCallOpensTheRoutinesFrameByNameAndFromCpp) {
  rig.term.pushKeys({'a', 'b', 'c'});
  rt.call("OUTER");  // by name; OUTER calls INNER from C++
  EXPECT_EQ(body::innerChain, (std::vector<std::string>{"OUTER", "INNER"}));
  OUTER(rt);  // from C++
  EXPECT_EQ(body::innerChain, (std::vector<std::string>{"OUTER", "INNER"}));
  auto e = expr::Expression::compile("inner()");  // from an expression
  e->eval(rt);
  EXPECT_EQ(body::innerChain, std::vector<std::string>{"INNER"});
  EXPECT_TRUE(rt.chain().empty());

  // A key binding calls by name too.
  rt.setKey(-5, "inner");
  rig.term.pushKey('x');  // INNER reads a key
  rt.runHotKey(-5);
  EXPECT_EQ(body::innerChain, std::vector<std::string>{"INNER"});
  body::innerChain.clear();
  rt.setKey(-6, INNER);  // bound through its handle
  rig.term.pushKey('y');
  rt.runHotKey(-6);
  EXPECT_EQ(body::innerChain, std::vector<std::string>{"INNER"});
}

TEST_F(RoutineTest, CancelInsideARoutineCalledFromCppShowsItsFrame) {
  std::string out;
  rig.term.pushKey(302);  // Alt+C
  rig.rt.reset();
  int code = runMain(
      rig.env, rig.con, [](Runtime& r) { defineRoutines(r, kTestRoutines); },
      [](Runtime& r) { OUTER(r); }, &out);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(out, "Cancelled at: INNER\nCalled from OUTER\nCalled from MAIN\n");
}

}  // namespace
}  // namespace pos
