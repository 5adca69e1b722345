/*
 * Checks the number parsers against expected outcomes. A table pairs each text and sign rule with
 * whether it is accepted and its value. A second test shows that a refused text leaves the target
 * unchanged and is reported to the operator once, while an accepted one reports nothing. A
 * byte-noise loop and a set of integer bounds cover the remaining cases.
 */
#include "drawing/NumberParser.h"

#include <gtest/gtest.h>

#include "tests/support/ScriptedOperator.h"

namespace tessil {
namespace {

// One table row; `value` is only compared when `valid` is true.
struct Case {
  const char* text;
  SignRule rule;
  bool valid;
  long double value;
};

TEST(NumberParserTest, Table) {
  const Case cases[] = {
      {"2*40", SignRule::Any, true, 80},             // a chain is evaluated
      {"1+2*3", SignRule::Any, true, 9},             // strictly left to right
      {"10/4", SignRule::Any, true, 2.5},
      {"10/0", SignRule::Any, false, 0},             // divisor below 1e-6
      {"1/0.0000001", SignRule::Any, false, 0},
      {"2,5", SignRule::Any, true, 2.5},             // comma as separator
      {"2.5", SignRule::Any, true, 2.5},
      {"-2", SignRule::Any, true, -2},               // leading minus: 0 - 2
      {"-2", SignRule::NonNegative, false, 0},       // sign rule >= 0
      {"-2*3", SignRule::Any, true, -6},             // (0 - 2) * 3
      {"2", SignRule::NonPositive, false, 0},        // sign rule <= 0
      {"0", SignRule::NonPositive, true, 0},
      {"5 comment", SignRule::Any, true, 5},         // cut at the first blank
      {"", SignRule::Any, false, 0},                 // empty text
      {" 5", SignRule::Any, false, 0},               // cut before the number
      {"abc", SignRule::Any, false, 0},
      {"+5", SignRule::Any, false, 0},               // only a minus may lead
      {"2*-3", SignRule::Any, false, 0},             // an empty operand
      {"5-", SignRule::Any, false, 0},
      {"1e3", SignRule::Any, true, 1000},
      {"1e99999", SignRule::Any, false, 0},          // not finite
      {"inf", SignRule::Any, false, 0},
      {"nan", SignRule::Any, false, 0},
      {"0x10", SignRule::Any, false, 0},
      {"1.2.3", SignRule::Any, false, 0},
      {".5", SignRule::Any, true, 0.5},
      {"7.", SignRule::Any, true, 7},
  };
  for (const Case& c : cases) {
    std::optional<Real> value = ParseNumber(c.text, c.rule);
    // The text is quoted so that an empty text or one starting with a blank stays visible in the
    // failure message.
    EXPECT_EQ(value.has_value(), c.valid) << '"' << c.text << '"';
    if (value && c.valid) {
      // Both sides are narrowed to double, so the values agree at double precision, not long
      // double.
      EXPECT_DOUBLE_EQ(static_cast<double>(*value), static_cast<double>(c.value)) << c.text;
    }
  }
}

TEST(NumberParserTest, RefusedTextKeepsTheOldValueAndReportsWhenAsked) {
  testing::ScriptedOperator op;
  // Only this one message is expected; the size check below confirms that the successful call adds
  // none.
  op.Expect("Špatné číslo: 10/0");
  Real value = 42;
  EXPECT_FALSE(ParseNumberInto("10/0", value, SignRule::Any, &op));
  EXPECT_EQ(value, 42);
  EXPECT_TRUE(ParseNumberInto("2*40", value, SignRule::Any, &op));
  EXPECT_EQ(value, 80);
  ASSERT_EQ(op.Seen().size(), 1u);
  EXPECT_EQ(op.Seen()[0].text, "Špatné číslo: 10/0");
}

TEST(NumberParserTest, NeverThrowsOnArbitraryBytes) {
  std::string text;
  for (int i = 0; i < 2000; ++i) {
    // Since 37 is odd, the first 256 steps give every byte value once; the text grows to 2000
    // bytes. Results are discarded, so the test only shows that no exception escapes either
    // parser.
    text.push_back(static_cast<char>((i * 37) % 256));
    ParseNumber(text);
    ParseWholeInteger(text);
  }
}

TEST(NumberParserTest, WholeInteger) {
  EXPECT_EQ(ParseWholeInteger("16711680"), 16711680);
  EXPECT_EQ(ParseWholeInteger("-5"), -5);
  EXPECT_FALSE(ParseWholeInteger("5.0"));
  EXPECT_FALSE(ParseWholeInteger(""));
  EXPECT_FALSE(ParseWholeInteger("-"));
  // 2147483648 is one past the largest signed 32-bit value and is refused, while the smallest
  // value is accepted; the LL suffix keeps the expected literal itself from overflowing.
  EXPECT_FALSE(ParseWholeInteger("2147483648"));
  EXPECT_EQ(ParseWholeInteger("-2147483648"), -2147483648LL);
}

}  // namespace
}  // namespace tessil
