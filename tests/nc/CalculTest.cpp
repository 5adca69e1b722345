#include "nc/uCalcul.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/FakeClock.h"

namespace tessil {
namespace {

using testing::FakeClock;

struct Case {
  const char* formula;
  const char* result;
};

class CalculTest : public ::testing::Test {
 protected:
  CalculTest() : calc_(clock_) {}  // 5.3.2026 7:04:09

  std::string Eval(const std::string& formula) {
    std::string result;
    if (!calc_.Evaluate(formula, result)) return "error: " + calc_.ErrorMessage();
    return result;
  }

  FakeClock clock_;
  TCalcul calc_;
};

// Results worked out by hand.
TEST_F(CalculTest, ExpressionsGiveTheirValues) {
  const Case cases[] = {
      // Priorities: + and - between terms; * / div mod and the comparisons
      // all of one priority, left to right; ^ above them.
      {"1+2*3", "7"},
      {"(1+2)*3", "9"},
      {"10-2-3", "5"},
      {"1-(2-3)", "2"},
      {"2^3", "8"},
      {"2^3^2", "64"},
      {"2*3^2", "18"},
      {"7 div 2", "3"},
      {"7 mod 2", "1"},
      {"1+2=3", "1"},        // 1+(2=3)
      {"3>2 and 2>1", "0"},  // ((3>2) and 2) > 1
      {"(3>2) and (2>1)", "1"},
      {"0 or 1", "1"},
      {"0.5 and 1", "0"},  // true is >= 1
      // A leading sign negates the whole term; after an operator a "-"
      // before a digit belongs to the number.
      {"-2^2", "-4"},
      {"-2*3", "-6"},
      {"-7 div 2", "-3"},
      {"2*-3", "-6"},
      {"2^-1", "0.5"},
      {"4+-1", "3"},
      // Numbers: 15 significant digits, whole numbers without a point.
      {"6/4", "1.5"},
      {"1/3", "0.333333333333333"},
      {"2/3", "0.666666666666667"},
      {"0.1+0.2", "0.3"},
      {"1e3+1", "1001"},
      {"1/0", "0"},
      {"1/0.000000001", "0"},
      // Strings and numbers: text is read as a number where one is needed.
      {"\"1,5\"+1", "2.5"},
      {"\" 2 \"*2", "4"},
      {"\"a\"||\"b\"", "\"ab\""},
      {"\"x\"||(1+1)", "\"x2\""},
      {"\"1\"||\"2\"", "12"},  // a number: no quotes
      {"\"1.0\"=\"1\"", "0"},  // = compares the texts
      {"\"10\"<\"9\"", "0"},   // both numbers: compared as numbers
      {"\"abc\"<\"abd\"", "1"},
      {"\"a\"<>\"b\"", "1"},
      {"\"Tessil\" like \"T%s_l\"", "1"},
      {"\"abc\" wildcard \"A*\"", "1"},
      {"\"abc\" wildcard \"a?d\"", "0"},
      {"numeric(\" 1 234,5 \")", "1234.5"},
      {"string(5)", "5"},
      {"1;2", "2"},
      // Functions, angles in degrees.
      {"sin(30)", "0.5"},
      {"cos(60)", "0.5"},
      {"sin(180)", "0"},
      {"cos(90)", "0"},
      {"sin(-90)", "-1"},
      {"tg(45)", "1"},
      {"ctg(45)", "1"},
      {"arcsin(0.5)", "30"},
      {"arccos(0)", "90"},
      {"arctg(1)", "45"},
      {"arcctg(1)", "45"},
      {"sh(0)", "0"},
      {"ch(0)", "1"},
      {"th(0)", "0"},
      {"cth(1)", "1.31303528549933"},
      {"exp(1)", "2.71828182845905"},
      {"ln(exp(2))", "2"},
      {"sqrt(16)", "4"},
      {"abs(-3)", "3"},
      {"frac(-2.75)", "-0.75"},
      {"sign(-0.5)", "-1"},
      {"sign(0.00000001)", "0"},
      {"sign(-0.00000005)", "0"},
      {"sign(2)", "1"},
      {"h(0)", "1"},
      {"heaviside(-1)", "0"},
      {"mytrunc(2.5)", "2"},  // halves to even
      {"mytrunc(3.5)", "4"},
      {"mytrunc(-1.6)", "-2"},
      {"not(1)", "0"},
      {"not(0.5)", "1"},
      {"logic(2)", "1"},
      {"logic(1.5)", "0"},
      {"length(\"abc\")", "3"},
      {"length(\"čšž\")", "3"},  // characters, not bytes
      {"trim(\"  a b  \")", "\"a b\""},
      {"trimleft(\" a \")", "\"a \""},
      {"trimright(\" a \")", "\" a\""},
      {"upper(\"ab\")", "\"AB\""},
      {"lower(\"AB\")", "\"ab\""},
      {"char(65)", "A"},
      {"char(154)", "š"},
      {"ascii(\"A\")", "65"},
      {"ascii(\"č\")", "232"},
      {"copy(\"abcdef\",2,3)", "\"bcd\""},
      {"copy(\"abcdef\",3)", "\"cdef\""},
      {"copyto(\"abcdef\",2,4)", "\"bcd\""},
      {"delete(\"abcdef\",2,3)", "\"aef\""},
      {"insert(\"abef\",\"cd\",3)", "\"abcdef\""},
      {"pos(\"cd\",\"abcdef\")", "3"},
      {"pos(\"x\",\"abc\")", "0"},
      {"iff(2>1,\"yes\",\"no\")", "\"yes\""},
      {"iff(0,2,3)", "3"},
      {"maxval(3,-1,7)", "7"},
      {"minval(3,-1,7)", "-1"},
      {"sumval(1,2,3)", "6"},
      {"avgval(1,2)", "1.5"},
      {"maxval(1+2,3-5)", "3"},  // arguments are whole expressions
      {"numbase(255,16)", "FF"},
      {"numbase(-5,2)", "-101"},
      {"basenum(\"ff\",16)", "255"},
      {"basenum(\"101\",2)", "5"},
      {"eval(\"1+2\")", "3"},
      {"eval(\"[2*3]\")", "6"},
      // Dates: stamps count days from 30.12.1899.
      {"strtostamp(\"1.1.1900\")", "2"},
      {"strtostamp(\"5.3.2026 12:00:00\")", "46086.5"},
      {"stamptostr(46086.5)", "5.3.2026 12:00:00"},
      {"stamptodatestr(2)", "1.1.1900"},
      {"stamptotimestr(0.75)", "18:00:00"},
      {"day(\"5.3.2026\")", "5"},
      {"month(\"5.3.2026\")", "3"},
      {"year(46086.5)", "2026"},
      {"hour(\"7:04:09\")", "7"},
      {"minute(\"7:04:09\")", "4"},
      {"sec(\"7:04:09\")", "9"},
      {"weekday(\"5.3.2026\")", "4"},  // a Thursday
      {"weekday(\"8.3.2026\")", "7"},  // Sunday
      {"lastday(\"1.2.2024\")", "29"},
      {"lastday(\"1.2.2100\")", "28"},
      {"date", "5.3.2026"},
      {"time", "7:04:09"},
      {"now", "5.3.2026 7:04:09"},
      {"stamptostr(strtostamp(now)+1)", "6.3.2026 7:04:09"},
      // Stored formulas are evaluated where they are read.
      {"x:=2*y; y:=3; x+1", "7"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Eval(c.formula), c.result) << c.formula;
  }
}

TEST_F(CalculTest, ErrorsKeepTheFirstMessageAndItsPlace) {
  const struct {
    const char* formula;
    const char* message;
    size_t pos;  // 1-based byte of the formula
  } cases[] = {
      {"1+", "? operand ", 3},
      {"1+)", "? operand )", 3},
      {"(1", "Invalid expression", 3},
      {"1 2", "Invalid expression", 3},
      {"1#2", "Invalid expression", 2},
      {"2^sin(1)", "Invalid values", 3},
      {"1+foo(1)", "Invalid function foo...)", 3},
      {"\"abc", "String value end error", 1},
      {"'ab", "Invalid varaible name ab", 1},
      {"zz+yy", "Unknown variable:zz", 1},
      {"1+\"a\"", "Error, convert to numeric value:a", 2},
      {"sin()", "Not enough params", 1},
      {"copy(\"a\")", "Not enough params", 1},
      {"sin(1,2)", "Too many params", 1},
      {"1 div 0", "Division by zero", 3},
      {"sqrt(-1)", "Invalid floating point operation", 1},
      {"tg(90)", "Invalid floating point operation", 1},
      {"10^5000", "Invalid floating point operation", 3},
      {"strtostamp(\"31.2.2026\")", "Error, convert to date value:31.2.2026", 1},
      {"a:=a+1; a", "Formula nesting too deep", 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.formula);
    std::string result = "unchanged";
    EXPECT_FALSE(calc_.Evaluate(c.formula, result));
    EXPECT_EQ(result, "unchanged");
    EXPECT_TRUE(calc_.Error());
    EXPECT_EQ(calc_.ErrorMessage(), c.message);
    EXPECT_EQ(calc_.ErrorPos(), c.pos);
  }
  // The next evaluation starts clean.
  EXPECT_EQ(Eval("1+1"), "2");
  EXPECT_FALSE(calc_.Error());
}

TEST_F(CalculTest, HugeAndDeepFormulasEndWithoutExhaustingTheStack) {
  // 100,000 characters of additions: a loop, not a recursion.
  std::string sum = "1";
  while (sum.size() < 100000) sum += "+1";
  EXPECT_EQ(Eval(sum), std::to_string(sum.size() / 2 + 1));

  std::string deep(100000, '(');
  EXPECT_EQ(Eval(deep + "1"), "error: Formula nesting too deep");
  EXPECT_EQ(Eval(std::string(150, '(') + "1" + std::string(150, ')')), "1");

  // Stored formulas that double their work at every level.
  std::string chain = "a0:=1;";
  for (int i = 1; i <= 40; ++i) {
    chain += "a" + std::to_string(i) + ":=a" + std::to_string(i - 1) + "+a" +
             std::to_string(i - 1) + ";";
  }
  EXPECT_EQ(Eval(chain + "a40"), "error: Formula too complex");
  // A string value is bounded.
  calc_.SetVariable("s", std::string(600000, 'x'));
  EXPECT_EQ(Eval("length(s||s)"), "error: String too long");
}

TEST_F(CalculTest, VariablesLiveAsLongAsTheCalculator) {
  calc_.SetVariable("Radius", "5");
  EXPECT_EQ(Eval("RADIUS*2"), "10");  // names without regard to case
  EXPECT_EQ(Eval("x:=radius+1"), "");
  EXPECT_EQ(Eval("x*2"), "12");
  calc_.SetVariable("radius", "1");
  EXPECT_EQ(Eval("x*2"), "4");  // a stored formula reads the current values
  EXPECT_EQ(Eval("existvar(x)"), "1");
  EXPECT_EQ(Eval("freevar(x)"), "1");
  EXPECT_EQ(Eval("existvar(x)"), "0");
  EXPECT_EQ(Eval("existvar(\"radius\")"), "1");
  EXPECT_EQ(Eval("x"), "error: Unknown variable:x");
  // A syntax error changes no variable.
  EXPECT_EQ(Eval("freevar(radius)+)"), "error: ? operand )");
  EXPECT_EQ(Eval("radius"), "1");
}

TEST_F(CalculTest, DivisionByZeroIsRememberedThroughVariables) {
  EXPECT_EQ(Eval("5/(2-2)"), "0");
  EXPECT_TRUE(calc_.DividedByZero());
  EXPECT_EQ(Eval("5/2"), "2.5");
  EXPECT_FALSE(calc_.DividedByZero());
  calc_.SetVariable("p1", "0", true);
  EXPECT_EQ(Eval("p1+10"), "10");
  EXPECT_TRUE(calc_.DividedByZero());
  calc_.SetVariable("p1", "4");
  EXPECT_EQ(Eval("p1+10"), "14");
  EXPECT_FALSE(calc_.DividedByZero());
}

TEST(CalculNumbers, FormatsFitTheirRoom) {
  EXPECT_EQ(TCalcul::FormatNumber(-0.0L), "0");
  EXPECT_EQ(TCalcul::FormatNumber(1e20L), "1e+20");
  // A value cut to 20 characters must still be the value.
  EXPECT_EQ(TCalcul::FormatNumber(-1.234567890123456e-15L, 20), "-1.2345678901235e-15");
  long double v;
  EXPECT_TRUE(TCalcul::ReadNumber(" -1,5 ", v));
  EXPECT_EQ(v, -1.5L);
  for (const char* text : {"", "-", "1.2.3", "inf", "nan", "0x10", "1e", "1 2"}) {
    EXPECT_FALSE(TCalcul::ReadNumber(text, v)) << text;
  }
}

}  // namespace
}  // namespace tessil
