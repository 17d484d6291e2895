/*
 * Tests the expression module end to end: compile a text, evaluate it against a fresh FakeContext,
 * then check the value and the errors the RecordingHandler collected. FakeContext answers names
 * from maps of fields, variables and one alias, and answers one routine; a field shadows a
 * variable of the same name. Table-driven cases cover literals, precedence, decimals, text and
 * date operators, comparisons and built-ins with their abbreviations. Further tests cover bare
 * names, syntax errors, nesting limits, error codes under Default and Retry, a throwing handler,
 * and random input that must neither crash nor hang.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/expr/expr.h"
#include "platform/expr/picture.h"
#include "platform/testing/recording_handler.h"

namespace pos::expr {
namespace {

using pos::testing::RecordingHandler;


// A work area with a few fields of an item, some variables, one other alias
// and the stock lookup SEEKSTKT.
class FakeContext : public Context {
 public:
  // The texts keep their trailing blanks so that TRIM, LEN and text minus see them. Stock is keyed
  // by the padded SKU, so seekstkt(m_sku) finds 42. M_SKU exists as both a field and a variable,
  // so each qualifier's reach shows in the results. EMPTYD holds the empty date.
  FakeContext() {
    fields["M_SKU"] = Value("A001      ");
    fields["M_NAMA"] = Value("SABUN MANDI         ");
    fields["M_SIZE"] = Value("100G ");
    fields["M_SELL"] = Value(12500.0, 2);
    fields["M_URT"] = Value("8991234567890");
    fields["M_GROUP"] = Value("010 ");
    fields["BARCODE"] = Value("8990001");
    fields["M_DATE"] = Value(dateFromYmd(2024, 2, 28));
    vars["M_SKU"] = Value("VAR-SKU");
    vars["NAMA"] = Value("budi");
    vars["QTY"] = Value(3);
    vars["PRICE"] = Value(1.5, 2);
    vars["FLAG"] = Value(true);
    vars["EMPTYD"] = Value(Date{});
    aliases["GROUP"]["G_NAMA"] = Value("MAKANAN RINGAN");
    stock["A001      "] = Value(42);
  }

  // Fields are tried first, so m_sku gives the field's "A001      " while M->M_SKU gives
  // "VAR-SKU".
  bool readName(std::string_view name, Value& out) override {
    return readField(name, out) || readVariable(name, out);
  }
  bool readField(std::string_view name, Value& out) override { return find(fields, name, out); }
  bool readVariable(std::string_view name, Value& out) override { return find(vars, name, out); }
  // The alias is upper-cased here and the field name inside find(), so "Group->G_NAMA" and
  // "group->g_nama" reach the same value.
  bool readAliasField(std::string_view alias, std::string_view field, Value& out) override {
    auto a = aliases.find(upper(alias));
    return a != aliases.end() && find(a->second, field, out);
  }
  // Any name but SEEKSTKT answers false, which the evaluator reports as "Undefined function".
  // Wrong arguments still answer true, with -1, so the routine counts as found. routineCalls lets
  // a test count how often the routine was reached.
  bool callRoutine(std::string_view name, Args& args, Value& out) override {
    if (!sameName(name, "SEEKSTKT")) return false;
    ++routineCalls;
    if (args.size() != 1 || !args[0].isText()) {
      out = Value(-1);
      return true;
    }
    auto s = stock.find(args[0].text());
    out = s == stock.end() ? Value(0) : s->second;
    return true;
  }
  ErrorHandler& errors() override { return handler; }
  std::string_view dateFormat() const override { return format; }
  int dateEpoch() const override { return epoch; }
  // A fixed day keeps DATE() results the same on every run, so DATE() + 18 has one known answer.
  Date today() override { return dateFromYmd(2026, 12, 14); }

  // Keys are stored in upper case and the name is upper-cased before the lookup, so the lookup
  // ignores case; out is left untouched on a miss.
  static bool find(const std::map<std::string, Value>& m, std::string_view name, Value& out) {
    auto it = m.find(upper(name));
    if (it == m.end()) return false;
    out = it->second;
    return true;
  }

  std::map<std::string, Value> fields, vars, stock;
  std::map<std::string, std::map<std::string, Value>> aliases;
  // Answers Default unless a test scripts otherwise, so each error yields its default value and
  // evaluation continues; every raised Error is kept in order for the tests to inspect.
  RecordingHandler handler{ErrorChoice::Default};
  std::string format = "mm/dd/yy";
  int epoch = 1900;
  int routineCalls = 0;
};

// A text that fails to compile is recorded as a test failure and yields nil, so the remaining
// cases of a table still run.
Value evalText(FakeContext& ctx, std::string_view text) {
  Error err;
  auto e = Expression::compile(text, &err);
  if (!e) {
    ADD_FAILURE() << "does not compile: " << text;
    return Value();
  }
  return e->eval(ctx);
}

// Numbers show their decimals as well as their value, so a failure message shows a difference of
// decimals too; types without a case show only their letter.
std::string show(const Value& v) {
  switch (v.type()) {
    case Type::Number: return "N(" + std::to_string(v.n()) + "," + std::to_string(v.num().decimals) + ")";
    case Type::Text: return "C\"" + v.text() + "\"";
    case Type::Logical: return v.logical() ? "L.T." : "L.F.";
    case Type::Date: return "D" + dtos(v.date());
    default: return std::string(1, v.typeLetter());
  }
}

struct Case {
  const char* text;
  Value expected;
};

// Each case gets its own context, so no error or changed setting carries over. The message that
// reads errors.front() is only built when the expectation fails, which is exactly when the list is
// not empty.
void runCases(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    FakeContext ctx;
    const Value got = evalText(ctx, c.text);
    EXPECT_TRUE(got == c.expected) << c.text << " gave " << show(got) << ", expected " << show(c.expected);
    EXPECT_TRUE(ctx.handler.errors.empty()) << c.text << " raised " << errorMessage(ctx.handler.errors.front());
  }
}

// N takes the decimals as its second argument, 0 when left out, matching how the evaluator counts
// decimals.
Value N(double v, int d = 0) { return Value(v, d); }
Value D(int y, int m, int d) { return Value(dateFromYmd(y, m, d)); }

// Some traces: "-2 ** 2" gives 4, so the unary minus binds tighter than power. "10 - 4 - 3" gives
// 3, grouping from the left. CTOD('03/01/24') gives the year 1924 under the default epoch of 1900.
// "DATE() + 18" moves into the next year.
TEST(ExprEval, Table) {
  runCases({
      // literals
      {"1.50", N(1.5, 2)},
      {"  42 ", N(42)},
      {".5", N(0.5, 1)},
      {"\"ab\"", Value("ab")},
      {"'a\"b'", Value("a\"b")},
      {"[x'y\"]", Value("x'y\"")},
      {".t.", Value(true)},
      {".Y.", Value(true)},
      {".n.", Value(false)},
      {"NIL == nil", Value(true)},
      // names: a field wins over a variable of the same name
      {"m_sku", Value("A001      ")},
      {"M->M_SKU", Value("VAR-SKU")},
      {"memvar->nama", Value("budi")},
      {"FIELD->M_SKU", Value("A001      ")},
      {"group->g_nama", Value("MAKANAN RINGAN")},
      {"Group->G_NAMA = 'MAKAN'", Value(true)},
      // precedence
      {"1 + 2 * 3", N(7)},
      {"(1 + 2) * 3", N(9)},
      {"-2 ** 2", N(4)},
      {"2 ^ 3 * 2", N(16)},
      {"10 - 4 - 3", N(3)},
      {"7 % 4 + 1", N(4)},
      {"-(3)", N(-3)},
      {"- -3", N(3)},
      {"1 + 1 = 2 .AND. 2 > 1", Value(true)},
      {".NOT. 1 = 2", Value(true)},
      {"!.F. .and. .f.", Value(false)},
      {".T. .OR. .F. .AND. .F.", Value(true)},
      {"(.T. .OR. .F.) .AND. .F.", Value(false)},
      {"1 < 2 = .T.", Value(true)},
      {".T. = !.F.", Value(true)},
      {".F. = !1 = 2", Value(false)},
      {".T. .AND. !.F. .AND. .T.", Value(true)},
      // decimals of arithmetic
      {"1.5 + 1.25", N(2.75, 2)},
      {"1.5 * 1.25", N(1.875, 3)},
      {"qty * price", N(4.5, 2)},
      {"10 / 4", N(2.5, 2)},
      {"m_sell - 500", N(12000, 2)},
      // text operators
      {"'ab ' + 'cd'", Value("ab cd")},
      {"'ab  ' - 'cd '", Value("abcd   ")},
      {"'    ' - 'x'", Value("x    ")},
      {"m_nama - '/' + m_size", Value("SABUN MANDI/         100G ")},
      {"'bc' $ 'abcd'", Value(true)},
      {"'x' $ 'abcd'", Value(false)},
      {"'' $ 'abcd'", Value(false)},
      // comparisons: = over the right side's length, == exact
      {"'abc' = 'ab'", Value(true)},
      {"'ab' = 'abc'", Value(false)},
      {"'abc' = ''", Value(true)},
      {"'' = 'a'", Value(false)},
      {"'abc' == 'ab'", Value(false)},
      {"'ab' == 'ab'", Value(true)},
      {"'ab ' == 'ab'", Value(false)},
      {"'abc' <> 'ab'", Value(false)},
      {"'abc' # 'abd'", Value(true)},
      {"'abc' != 'ab'", Value(false)},
      {"'a' < 'b'", Value(true)},
      {"'ab' < 'abc'", Value(true)},
      {"'abc' <= 'ab'", Value(true)},
      {"'B' > 'a'", Value(false)},
      {"CHR(200) > 'z'", Value(true)},
      {"m_group = '010'", Value(true)},
      {"m_group = '0101'", Value(false)},
      {"1.0 = 1", Value(true)},
      {"2.50 == 2.5", Value(true)},
      {"3 >= 3.01", Value(false)},
      {".F. < .T.", Value(true)},
      {"NIL = 1", Value(false)},
      {"NIL <> 'a'", Value(true)},
      // dates
      {"m_date + 2", D(2024, 3, 1)},
      {"2 + m_date", D(2024, 3, 1)},
      {"m_date - 28", D(2024, 1, 31)},
      {"CTOD('03/01/2024') - m_date", N(2)},
      {"CTOD('03/01/24')", D(1924, 3, 1)},
      {"m_date > CTOD('02/27/2024')", Value(true)},
      {"DTOS(m_date)", Value("20240228")},
      {"DTOS(emptyd)", Value("        ")},
      {"DTOC(m_date)", Value("02/28/24")},
      {"DTOC(emptyd)", Value("  /  /  ")},
      {"CTOD('')", Value(Date{})},
      {"CTOD('02/30/24')", Value(Date{})},
      {"CTOD('1/2/1999')", D(1999, 1, 2)},
      {"DAY(m_date) + MONTH(m_date) * 100 + YEAR(m_date)", N(2252)},
      {"YEAR(emptyd)", N(0)},
      {"DATE() + 18", D(2027, 1, 1)},
      {"EMPTY(emptyd)", Value(true)},
      // the browser's column and routine calls
      {"seekstkt(m_sku)", N(42)},
      {"SEEKSTKT('NONE')", N(0)},
      {"IIF(seekstkt(m_sku) > 40, 'ADA', 'HABIS')", Value("ADA")},
      {"m_nama + '  ' + m_size", Value("SABUN MANDI           100G ")},
  });
}

// Four-letter abbreviations such as SUBS, LOWE, ALLT and SPAC reach their full functions. SUBSTR
// with a negative start counts from the end. CHR(321) gives "A", because 321 - 256 = 65. ROUND
// rounds halves away from zero, so ROUND(-1.5, 0) is -2.
TEST(ExprEval, StringFunctionsAndAbbreviations) {
  runCases({
      {"SUBSTR('abcdef', 2, 3)", Value("bcd")},
      {"substr('abcdef', 4)", Value("def")},
      {"SUBS('abcdef', 0, 2)", Value("ab")},
      {"SUBSTR('abcdef', -2)", Value("ef")},
      {"SUBSTR('abcdef', 9)", Value("")},
      {"SUBSTR('abcdef', 2, -1)", Value("")},
      {"SUBSTR(m_urt, 9, 5)", Value("67890")},
      {"LEFT('abc', 2) + RIGHT('xyz', 2)", Value("abyz")},
      {"LEFT('abc', 9) + RIGHT('xyz', -1)", Value("abc")},
      {"UPPER('aBc1') + LOWE('XyZ')", Value("ABC1xyz")},
      {"TRIM('  a  ') + '|'", Value("  a|")},
      {"RTRIM('a ') + LTRIM('  b ') + ALLT('  c  ') + '|'", Value("ab c|")},
      {"LEN(m_nama)", N(20)},
      {"LEN(TRIM(m_nama))", N(11)},
      {"SPACE(3) + 'x'", Value("   x")},
      {"SPAC(-1)", Value("")},
      {"REPL('ab', 3)", Value("ababab")},
      {"REPLICATE('ab', 0)", Value("")},
      {"PADR('ab', 4) + '|'", Value("ab  |")},
      {"PADL('ab', 4, '*')", Value("**ab")},
      {"PADC('ab', 5, '-')", Value("-ab--")},
      {"PADR('abcdef', 3)", Value("abc")},
      {"PADL(12, 5)", Value("   12")},
      {"AT('b', 'abcb') + RAT('b', 'abcb') * 10", N(42)},
      {"AT('', 'abc') + AT('z', 'abc')", N(0)},
      {"CHR(65) + CHR(321)", Value("AA")},
      {"ASC('a') + ASC('')", N(97)},
      {"ASC(CHR(255))", N(255)},
      {"EMPTY('  ') .AND. EMPTY(0) .AND. EMPTY(.F.) .AND. EMPTY(NIL)", Value(true)},
      {"EMPTY('a') .OR. EMPTY(1) .OR. EMPTY(.T.)", Value(false)},
      {"IIF(.F., 'y', 'n')", Value("n")},
      {"IF(flag, 1, 2)", N(1)},
      {"MAX(1, 2.5) + MIN(3, -1)", N(1.5, 1)},
      {"ABS(-2.25)", N(2.25, 2)},
      {"INT(-7.9)", N(-7)},
      {"ROUND(2.675, 2)", N(2.68, 2)},
      {"ROUND(-1.5, 0)", N(-2)},
      {"ROUND(1250, -2)", N(1300)},
      {"ROUND(1.15 * 3, 1)", N(3.5, 1)},
      {"ROUND(0.005, 2)", N(0.01, 2)},
      {"ROUND(-0.004, 2)", N(0, 2)},
      {"ROUND(1.4999999, 0)", N(1)},
      {"ROUND(12345678901234.5, 0)", N(12345678901235)},
      {"STR(12345678901234, 17, 2)", Value("12345678901234.00")},
      {"TRANSFORM('abc', '@!')", Value("ABC")},
      {"TRANSFORM(m_sku, '@!')", Value("A001      ")},
      {"TRANSFORM(1234567, '9,999,999')", Value("1,234,567")},
      {"TRANSFORM(5, '9,999')", Value("    5")},
      {"TRANS(12345, '9,999')", Value("*****")},
      {"TRANSFORM(-12, '9,999')", Value("  -12")},
      {"TRANSFORM(-123, '9,999')", Value(" -123")},
      {"TRANSFORM(1234.5, '@E 9,999.99')", Value("1.234,50")},
      {"TRANSFORM(0.125, '99.99')", Value(" 0.13")},
      {"TRANSFORM(7, 'Rp 999')", Value("Rp   7")},
      {"TRANSFORM('abcdef', '!!-XX')", Value("AB-de")},
      {"TRANSFORM('abcdef', '@R !!-XX')", Value("AB-cd")},
      {"TRANSFORM('ab', '@R XXX-X')", Value("ab - ")},
      {"TRANSFORM(m_date, '@E')", Value("28/02/24")},
      {"TRANSFORM(m_date, '')", Value("02/28/24")},
      {"TRANSFORM(.T., 'Y')", Value("Y")},
      {"TRANSFORM(m_sell, '')", Value("     12500.00")},
  });
}

// Without a width, STR gives 10 places for the integer part plus the point and the number's
// decimals: STR(1.5) is nine blanks then "1.5". VAL keeps the decimals the text writes, so
// STR(VAL('1.50')) shows "1.50", and VAL(' 2.5') * 2 keeps 1 decimal and shows "5.0".
TEST(ExprEval, StrAndValDecimals) {
  runCases({
      {"STR(5)", Value("         5")},
      {"STR(1.5)", Value("         1.5")},
      {"STR(m_sell)", Value("     12500.00")},
      {"STR(-1.25)", Value("        -1.25")},
      {"STR(1.5, 5)", Value("    2")},
      {"STR(2.5, 5)", Value("    3")},
      {"STR(-2.5, 5)", Value("   -3")},
      {"STR(3.14159, 6, 2)", Value("  3.14")},
      {"STR(123456, 3)", Value("***")},
      {"STR(1.5, 2, 1)", Value("**")},
      {"STR(12345678901)", Value("12345678901")},
      {"STR(1, 3, 0)", Value("  1")},
      {"STR(-0.001, 5, 2)", Value(" 0.00")},
      {"STRZERO(42, 5)", Value("00042")},
      {"STRZ(-5, 4)", Value("-005")},
      {"STRZERO(1.5, 5, 1)", Value("001.5")},
      {"STRZERO(123, 2)", Value("**")},
      {"VAL('1.50')", N(1.5, 2)},
      {"VAL('  -12.250xyz')", N(-12.25, 3)},
      {"VAL('abc')", N(0)},
      {"VAL('')", N(0)},
      {"VAL('7')", N(7)},
      {"STR(VAL('1.50'))", Value("         1.50")},
      {"VAL('1.5') + VAL('2.25')", N(3.75, 2)},
      {"STR(VAL(' 2.5') * 2)", Value("         5.0")},
      {"STR(1 / 4)", Value("         0.25")},
  });
}

// No error is recorded, which shows that NOSUCH was never read, 1/0 never divided, and IIF's third
// argument never evaluated.
TEST(ExprEval, ShortCircuitSkipsTheOtherSide) {
  FakeContext ctx;
  EXPECT_TRUE(evalText(ctx, ".F. .AND. NOSUCH") == Value(false));
  EXPECT_TRUE(evalText(ctx, ".T. .OR. 1/0 = 1") == Value(true));
  EXPECT_TRUE(evalText(ctx, "IIF(.T., 1, NOSUCH)") == Value(1));
  EXPECT_TRUE(ctx.handler.errors.empty());
}

// Under "dd/mm/yyyy" the day comes first both ways. With epoch 1900 the two digits '24' read as
// 1924; with epoch 1950 the first year from 1950 on that ends in 24 is 2024, and '50' gives 1950
// itself.
TEST(ExprEval, DateFormatOfTheContext) {
  FakeContext ctx;
  ctx.format = "dd/mm/yyyy";
  EXPECT_TRUE(evalText(ctx, "DTOC(m_date)") == Value("28/02/2024"));
  EXPECT_TRUE(evalText(ctx, "CTOD('01/03/2024') - m_date") == Value(2));
  EXPECT_TRUE(evalText(ctx, "CTOD('28/02/24')") == Value(dateFromYmd(1924, 2, 28)));
  ctx.epoch = 1950;
  EXPECT_TRUE(evalText(ctx, "CTOD('28/02/24') = m_date") == Value(true));
  EXPECT_TRUE(evalText(ctx, "YEAR(CTOD('1/1/50'))") == Value(1950));
  EXPECT_EQ(dtoc(Date{}, "dd/mm/yyyy"), "  /  /    ");
  EXPECT_EQ(ctod("31.12.1999", "dd.mm.yyyy"), dateFromYmd(1999, 12, 31));
}

// Only a lone unqualified name has a bare name, upper-cased and without blanks, while text() keeps
// the source exactly, surrounding blanks included.
TEST(ExprCompile, BareName) {
  struct {
    const char* text;
    const char* bare;
  } cases[] = {
      {"BARCODE", "BARCODE"}, {"m_sku", "M_SKU"}, {"  m_Sku ", "M_SKU"},
      {"m_sku + ''", ""},     {"UPPER(m_sku)", ""}, {"M->SKU", ""},
      {"NIL", ""},            {"'BARCODE'", ""},    {".T.", ""},
  };
  for (const auto& c : cases) {
    auto e = Expression::compile(c.text);
    ASSERT_TRUE(e) << c.text;
    EXPECT_EQ(e->bareName(), c.bare) << c.text;
    EXPECT_EQ(e->text(), c.text);
  }
}

// Every refusal is BASE/1449 "Syntax error" with the whole text as the operation. subCode starts
// at -1, so the check proves compile() writes it. Assignment, macros and a second statement after
// ";" are among the refused forms.
TEST(ExprCompile, SyntaxErrors) {
  const char* bad[] = {
      "",        "   ",      "1 +",        "(1",        "1)",      "'abc",     "[abc",
      "a b",     "f(1,2",    "x := 1",     "&macro",    "a->",     "->a",      ".x.",
      "1..2",    "12ab",     "{|| 1}",     "a[1]",      "1 ==",    ".AND.",    "f(1 2)",
      "SEEKSTKT(m_sku",     "m_sku;run('x')", "\x01",
  };
  for (const char* text : bad) {
    Error err;
    err.subCode = -1;
    EXPECT_EQ(Expression::compile(text, &err), nullptr) << text;
    EXPECT_EQ(err.subsystem, "BASE") << text;
    EXPECT_EQ(err.genCode, EG_SYNTAX) << text;
    EXPECT_EQ(err.subCode, 1449) << text;
    EXPECT_EQ(err.description, "Syntax error") << text;
    EXPECT_EQ(err.operation, text);
  }
  EXPECT_EQ(errorMessage([] {
              Error e;
              Expression::compile("1 +", &e);
              return e;
            }()),
            "Error BASE/1449  Syntax error: 1 +");
}

// 150 levels stay under kMaxDepth and compile, while 100000 levels are refused whether made of
// parentheses, calls or unary operators. The chain holds kMaxHeight - 1 = 999 ones and evaluates
// to 999; adding 200000 more terms exceeds kMaxHeight and is refused.
TEST(ExprCompile, DeepNestingIsASyntaxErrorNotACrash) {
  auto nested = [](int depth, const char* open, const char* close) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += open;
    s += "1";
    for (int i = 0; i < depth; ++i) s += close;
    return s;
  };
  EXPECT_TRUE(Expression::compile(nested(150, "(", ")")));
  EXPECT_TRUE(Expression::compile(nested(150, "ABS(", ")")));
  EXPECT_FALSE(Expression::compile(nested(100000, "(", ")")));
  EXPECT_FALSE(Expression::compile(nested(100000, "ABS(", ")")));
  EXPECT_FALSE(Expression::compile(nested(100000, "-", "")));
  EXPECT_FALSE(Expression::compile(nested(100000, "!", "")));

  std::string chain = "1";
  for (int i = 0; i < Expression::kMaxHeight - 2; ++i) chain += "+1";
  auto e = Expression::compile(chain);
  ASSERT_TRUE(e);
  FakeContext ctx;
  EXPECT_TRUE(e->eval(ctx) == Value(Expression::kMaxHeight - 1));
  for (int i = 0; i < 200000; ++i) chain += "+1";
  EXPECT_FALSE(Expression::compile(chain));
}

// M->M_NAMA fails because M_NAMA exists only as a field and M-> reaches variables only. The
// operation comes out in upper case, as "NOSUCHALIAS->X" shows.
TEST(ExprErrors, MissingVariableRaisesAndDefaultsToNil) {
  FakeContext ctx;
  EXPECT_TRUE(evalText(ctx, "NOSUCH").isNil());
  ASSERT_EQ(ctx.handler.errors.size(), 1u);
  const Error& e = ctx.handler.errors[0];
  EXPECT_EQ(e.genCode, EG_NOVAR);
  EXPECT_EQ(errorMessage(e), "Error BASE/1003  Variable does not exist: NOSUCH");
  EXPECT_TRUE(e.canRetry);

  ctx.handler.errors.clear();
  EXPECT_TRUE(evalText(ctx, "M->M_NAMA").isNil());  // a field, not a variable
  EXPECT_TRUE(evalText(ctx, "nosuchalias->x").isNil());
  ASSERT_EQ(ctx.handler.errors.size(), 2u);
  EXPECT_EQ(ctx.handler.errors[0].operation, "M_NAMA");
  EXPECT_EQ(ctx.handler.errors[1].operation, "NOSUCHALIAS->X");
}

// The variable comes into being while the error is raised, and the scripted Retry makes the
// evaluator read the name again and find it, so exactly one error is recorded.
TEST(ExprErrors, RetryReadsTheNameAgain) {
  FakeContext ctx;
  // The first answer is Retry, after the variable has come into being.
  ctx.handler.onRaise = [&](const Error&) { ctx.vars["LATE"] = Value("now here"); };
  ctx.handler.script = {ErrorChoice::Retry};
  EXPECT_TRUE(evalText(ctx, "late + '!'") == Value("now here!"));
  EXPECT_EQ(ctx.handler.errors.size(), 1u);
}

// Only the first error's fields are checked; "qty % 0" also yields 0 after Default, adding the
// second entry.
TEST(ExprErrors, ZeroDivideGivesZeroOnDefault) {
  FakeContext ctx;
  EXPECT_TRUE(evalText(ctx, "1 / 0 + 5") == Value(5));
  EXPECT_TRUE(evalText(ctx, "qty % 0") == Value(0));
  ASSERT_EQ(ctx.handler.errors.size(), 2u);
  const Error& e = ctx.handler.errors[0];
  EXPECT_EQ(e.genCode, EG_ZERODIV);
  EXPECT_EQ(e.subsystem, "BASE");
  EXPECT_EQ(e.subCode, 1340);
  EXPECT_EQ(e.description, "Zero divisor");
  EXPECT_TRUE(e.canDefault);
  EXPECT_FALSE(e.canRetry);
}

// Both a wrong count and a wrong type raise the error. An abbreviation or another full name
// reports the entry's own name: SUBS gives SUBSTR, RTRI gives TRIM, REPLI gives REPLICATE and IF
// gives IIF.
TEST(ExprErrors, ArgumentErrorsNameTheOperation) {
  struct {
    const char* text;
    const char* operation;
    int code;
  } cases[] = {
      {"SUBSTR(1, 2)", "SUBSTR", 1110},     {"SUBSTR('a')", "SUBSTR", 1110},
      {"SUBS('a', 'b')", "SUBSTR", 1110},   {"LEN(5)", "LEN", 1111},
      {"UPPER()", "UPPER", 1102},           {"STR('x')", "STR", 1099},
      {"VAL(1, 2)", "VAL", 1098},           {"IIF(1, 2, 3)", "IIF", 1066},
      {"IF(1, 2, 3)", "IIF", 1066},         {"RTRI(1)", "TRIM", 1100},
      {"REPLI('a', 'b')", "REPLICATE", 1106}, {"CTOD(m_date)", "CTOD", 1119},
      {"'a' + 1", "+", 1081},               {"1 - 'a'", "-", 1082},
      {"'a' * 2", "*", 1083},               {"1 < 'a'", "<", 1073},
      {"'a' = 1", "=", 1071},               {"-'a'", "-", 1080},
      {".NOT. 1", ".NOT.", 1077},           {"1 .AND. .T.", ".AND.", 1078},
      {"m_date + m_date", "+", 1081},       {"1 $ 'a'", "$", 1109},
  };
  for (const auto& c : cases) {
    FakeContext ctx;
    EXPECT_TRUE(evalText(ctx, c.text).isNil()) << c.text;
    ASSERT_EQ(ctx.handler.errors.size(), 1u) << c.text;
    const Error& e = ctx.handler.errors[0];
    EXPECT_EQ(e.genCode, EG_ARG) << c.text;
    EXPECT_EQ(e.subsystem, "BASE") << c.text;
    EXPECT_EQ(e.description, "Argument error") << c.text;
    EXPECT_EQ(e.operation, c.operation) << c.text;
    EXPECT_EQ(e.subCode, c.code) << c.text;
    EXPECT_TRUE(e.canDefault) << c.text;
  }
}

// SPACE(65535) sits exactly at the limit and works. SPACE(60000) + SPACE(60000) overflows in "+"
// and yields nil, and LEN then rejects nil, which is why the last error is "Argument error". PADL
// reports its own overflow under its name.
TEST(ExprErrors, UnknownRoutineAndTextLimit) {
  FakeContext ctx;
  EXPECT_TRUE(evalText(ctx, "DELETEALL(1)").isNil());
  ASSERT_EQ(ctx.handler.errors.size(), 1u);
  EXPECT_EQ(ctx.handler.errors[0].genCode, EG_NOFUNC);
  EXPECT_EQ(errorMessage(ctx.handler.errors[0]), "Error BASE/1001  Undefined function: DELETEALL");

  // Texts stay within 65535 bytes, whatever the nesting asks for.
  ctx.handler.errors.clear();
  EXPECT_TRUE(evalText(ctx, "REPL(REPL('x', 60000), 60000)").isNil());
  EXPECT_TRUE(evalText(ctx, "LEN(SPACE(65535))") == Value(65535));
  EXPECT_TRUE(evalText(ctx, "SPACE(1000000000)").isNil());
  EXPECT_TRUE(evalText(ctx, "LEN(SPACE(60000) + SPACE(60000))").isNil());
  EXPECT_EQ(ctx.handler.errors.back().description, "Argument error");
  EXPECT_TRUE(evalText(ctx, "PADL('a', 70000)").isNil());
  EXPECT_EQ(errorMessage(ctx.handler.errors.back()), "Error BASE/1209  String overflow: PADL");
}

// The routine runs once per occurrence, so 42 + 42 = 84 with two calls. With a throwing handler,
// the PosError raised for a missing name leaves eval() instead of yielding nil.
TEST(ExprEval, RoutineGetsItsArgumentsAndThrowingHandlerPropagates) {
  FakeContext ctx;
  EXPECT_TRUE(evalText(ctx, "seekstkt(m_sku) + SEEKSTKT(M_SKU)") == Value(84));
  EXPECT_EQ(ctx.routineCalls, 2);

  struct ThrowingContext : FakeContext {
    ThrowingErrorHandler thrower;
    ErrorHandler& errors() override { return thrower; }
  } tctx;
  auto e = Expression::compile("nosuch");
  EXPECT_THROW(e->eval(tctx), PosError);
}

// A number wider than the width gives stars, an infinity included. @Z blanks a zero, @B
// left-justifies, and val() keeps the three decimals the text writes even though the value is
// 12.34.
TEST(ExprFormat, StrOfEveryType) {
  EXPECT_EQ(str(Value(1.5, 1)), "         1.5");
  EXPECT_EQ(str(Value(7), 3), "  7");
  EXPECT_EQ(str(Value(7), 1), "7");
  EXPECT_EQ(str(Value(70), 1), "*");
  EXPECT_EQ(str(Value(1.0 / 0.0, 0), 4), "****");
  EXPECT_EQ(str(Value("abc")), "abc");
  EXPECT_EQ(str(Value(true)), "T");
  EXPECT_EQ(str(Value()), "NIL");
  EXPECT_EQ(str(Value(dateFromYmd(2001, 9, 3))), "09/03/01");
  EXPECT_EQ(str(Value(dateFromYmd(2001, 9, 3)), "dd/mm/yyyy"), "03/09/2001");
  EXPECT_EQ(transform(Value(1234.5, 2), "@E 9,999.99"), "1.234,50");
  EXPECT_EQ(transform(Value(0), "@Z 999"), "   ");
  EXPECT_EQ(transform(Value(12), "@B 9999"), "12  ");
  Number n = val("12.340");
  EXPECT_EQ(n.decimals, 3);
  EXPECT_DOUBLE_EQ(n.value, 12.34);
}

// Random texts must compile or be refused, and evaluate, without crashing
// or hanging: random bytes, and random well-formed expressions that mix
// every operator and built-in with values of every type.
class RandomExpressions {
 public:
  // A fixed seed makes every run produce the same texts, so a failure can be repeated.
  explicit RandomExpressions(unsigned seed) : rng_(seed) {}

  // Up to 31 bytes of any value, control bytes included, so most results fail to compile.
  std::string bytes() {
    std::string s;
    const size_t len = rng_() % 32;
    for (size_t i = 0; i < len; ++i) s += static_cast<char>(rng_() % 256);
    return s;
  }

  // At depth 0 or less the result is always an atom. Otherwise there is one chance in six each for
  // a binary operator, a unary operator and parentheses, and two in six for a call. A call has 0
  // to 3 arguments, each left out one time in eight, which produces texts such as "f(,x)". Atoms
  // include huge numbers, unknown names and an unknown alias.
  std::string expression(int depth) {
    static const char* atoms[] = {
        ".T.", "NIL", "0", "2.50", "-1", "65535", "1000000000", "99999999999999999999999999999",
        "0.000000001", "'ab '", "''", "'@E 9,9.9'", "'@R !!-9'", "'12/31/1999'", "'9,999.99'",
        "m_sku", "m_sell", "m_date", "emptyd", "qty", "flag", "nosuch", "M->nama", "FIELD->m_nama",
        "group->g_nama", "x->y",
    };
    static const char* ops[] = {"+", "-", "*", "/", "%", "**", "=", "==", "<>", "#",
                                "!=", "<", "<=", ">", ">=", "$", ".AND.", ".OR."};
    static const char* fns[] = {
        "SUBSTR", "LEFT", "RIGHT", "UPPER", "LOWER", "TRIM", "LTRIM", "ALLTRIM", "STR", "VAL",
        "DTOS", "DTOC", "CTOD", "LEN", "IIF", "SPACE", "REPLICATE", "PADR", "PADL", "PADC",
        "ABS", "INT", "ROUND", "MAX", "MIN", "EMPTY", "AT", "RAT", "CHR", "ASC", "TRANSFORM",
        "STRZERO", "DAY", "MONTH", "YEAR", "SEEKSTKT", "NOFUNC",
    };
    switch (depth <= 0 ? 0 : rng_() % 6) {
      case 0: return pick(atoms);
      case 1: return expression(depth - 1) + pick(ops) + expression(depth - 1);
      case 2: return std::string(rng_() % 2 ? "-" : "!") + expression(depth - 1);
      case 3: return "(" + expression(depth - 1) + ")";
      default: {
        std::string s = std::string(pick(fns)) + "(";
        const unsigned n = rng_() % 4;
        for (unsigned i = 0; i < n; ++i) {
          if (i) s += ",";
          if (rng_() % 8) s += expression(depth - 1);  // sometimes left out
        }
        return s + ")";
      }
    }
  }

  // Raw draws for the caller: the depth of an expression and the width and decimals given to
  // str().
  unsigned next() { return static_cast<unsigned>(rng_()); }

 private:
  template <size_t N>
  const char* pick(const char* (&a)[N]) { return a[rng_() % N]; }
  std::mt19937 rng_;
};

// Even rounds feed random bytes and odd rounds generated expressions; a generated text must
// compile, and any refusal must carry 1449. Each value is also passed through str() with widths
// from -5 to 24 and decimals from -2 to 5, and through transform(), so formatting of arbitrary
// results is exercised too.
TEST(ExprRobustness, RandomInput) {
  RandomExpressions gen(12345);
  for (int round = 0; round < 20000; ++round) {
    const bool wellFormed = round % 2 == 1;
    const std::string text = wellFormed ? gen.expression(static_cast<int>(gen.next() % 6)) : gen.bytes();
    Error err;
    auto e = Expression::compile(text, &err);
    if (!e) {
      EXPECT_FALSE(wellFormed) << text;
      EXPECT_EQ(err.subCode, 1449);
      continue;
    }
    FakeContext ctx;
    const Value v = e->eval(ctx);
    (void)str(v, static_cast<int>(gen.next() % 30) - 5, static_cast<int>(gen.next() % 8) - 2);
    (void)transform(v, "@E 9,999.99");
  }
}

}  // namespace
}  // namespace pos::expr
