#include "nc/NcFormat.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

namespace tessil {
namespace {

TEST(FormatNcNumberTest, Table) {
  const struct {
    Real x;
    const char* text;
  } cases[] = {
      {10, "10.0"},
      {1.5L, "1.5"},
      {-0.25L, "-0.25"},
      {0, "0.0"},
      {-0.0L, "-0.0"},                               // the sign of zero stays, as "%f" shows it
      {-1e-15L, "-0.0"},                             // rounds to zero, keeps its sign
      {0.1L, "0.1"},
      {123.456L, "123.456"},
      {1e-12L, "0.000000000001"},
      {4e-13L, "0.0"},                               // below the last decimal
      {0.0001220703125L, "0.000122070312"},          // 2^-13: a tie, to the even neighbour
      {0.0003662109375L, "0.000366210938"},          // 3 * 2^-13: a tie, up to the even one
      {12345678.123456789L, "12345678.123456789"},   // 21 characters cut to 20
      {123456789.123456789L, "123456789.1234567889"}, // the nearest 80-bit value, cut
      {-1234567.123456789L, "-1234567.123456789"},
      {0.9999999999996L, "1.0"},                     // rounding carries into the integer part
      {-2.9999999999999999L, "-3.0"},
      {123456789012345.5L, "123456789012345.5"},
      {1e15L, "1000000000000000.0"},
      {1e19L, "10000000000000000000.0"},
      {1e20L, "100000000000000000000.0"},            // the cut never reaches the integer part
      {-1e25L, "-10000000000000000000000000.0"},    // exact in 80 bits
  };
  for (const auto& c : cases) EXPECT_EQ(FormatNcNumber(c.x), c.text) << static_cast<double>(c.x);
}

// The integer path must give exactly the text of "%.12Lf", cut and trimmed.
TEST(FormatNcNumberTest, EqualsTheCLibraryTextEverywhere) {
  std::mt19937_64 random(20260305);
  auto check = [](Real x) {
    ASSERT_EQ(FormatNcNumber(x), FormatNcNumberReference(x)) << static_cast<double>(x);
  };
  // Values of every magnitude, both signs, uniformly random bit patterns of
  // the significand.
  std::uniform_real_distribution<double> exponent(-40, 17);
  for (int i = 0; i < 200000; ++i) {
    Real mantissa = static_cast<Real>(random()) / 18446744073709551616.0L;
    Real x = std::ldexp(mantissa, static_cast<int>(exponent(random) * 3.33));
    check(x);
    check(-x);
  }
  // Decimal coordinates as G-code carries them, and their products.
  std::uniform_int_distribution<long long> thousandths(-10000000000LL, 10000000000LL);
  for (int i = 0; i < 100000; ++i) {
    Real x = static_cast<Real>(thousandths(random)) / 1000;
    check(x);
    check(x * 2.54L);
    check(x / 7);
  }
  // Exact ties at the twelfth decimal, and their neighbours.
  for (long long k = -5000; k <= 5000; ++k) {
    Real tie = std::ldexp(static_cast<Real>(2 * k + 1), -13);
    check(tie);
    check(std::nextafter(tie, 1e30L));
    check(std::nextafter(tie, -1e30L));
    check(static_cast<Real>(k) * 1e12L + tie);
  }
  // Edges of the ranges.
  for (Real x : {0.0L, -0.0L, LDBL_MIN, -LDBL_MIN, LDBL_TRUE_MIN, 5e-13L, 4.9999999999999e-13L,
                 999999999999999.9L, 1e15L - 0.5L, 1e15L, 1e15L + 1, std::ldexp(1.0L, 50),
                 std::ldexp(1.0L, 63), 1e30L, LDBL_MAX, -LDBL_MAX}) {
    check(x);
    check(std::nextafter(x, 0.0L));
  }
}

TEST(FormatNcNumberTest, NotFiniteValuesStayReadable) {
  EXPECT_EQ(FormatNcNumber(std::numeric_limits<Real>::infinity()), "inf");
  EXPECT_EQ(FormatNcNumber(-std::numeric_limits<Real>::infinity()), "-inf");
}

TEST(ParseDecimalTest, Table) {
  const struct {
    const char* run;
    bool valid;
    Real value;
  } cases[] = {
      {"5", true, 5},
      {"-12.5", true, -12.5L},
      {".5", true, 0.5L},
      {"-.5", true, -0.5L},
      {"5.", true, 5},
      {"007", true, 7},
      {"0.1", true, 0.1L},
      {"", false, 0},
      {"-", false, 0},
      {".", false, 0},
      {"-.", false, 0},
      {"--5", false, 0},
      {"5-", false, 0},
      {"1-2", false, 0},
      {"1.2.3", false, 0},
  };
  for (const auto& c : cases) {
    Real value = 42;
    EXPECT_EQ(ParseDecimal(c.run, value), c.valid) << c.run;
    if (c.valid) {
      EXPECT_EQ(value, c.value) << c.run;
    }
  }
  Real value;
  ASSERT_TRUE(ParseDecimal("-0", value));
  EXPECT_TRUE(std::signbit(value));
  EXPECT_TRUE(ParseDecimal(std::string(254, '9'), value));  // 1e254 is still an extended real
  EXPECT_FALSE(ParseDecimal(std::string(5000, '9'), value)); // beyond the range
}

// The value is the correctly rounded one, as strtold reads the same text.
TEST(ParseDecimalTest, EqualsStrtold) {
  std::mt19937_64 random(7);
  std::uniform_int_distribution<int> digit(0, 9), length(1, 30), sign(0, 1);
  for (int i = 0; i < 200000; ++i) {
    std::string run = sign(random) ? "-" : "";
    int digits = length(random);
    int point = std::uniform_int_distribution<int>(0, digits)(random);
    for (int d = 0; d < digits; ++d) {
      if (d == point) run += '.';
      run += static_cast<char>('0' + digit(random));
    }
    Real value;
    ASSERT_TRUE(ParseDecimal(run, value)) << run;
    ASSERT_EQ(value, std::strtold(run.c_str(), nullptr)) << run;
  }
}

// The text taken from a number's digits is exactly what formatting its value
// gives; where it cannot be had that way (more than 12 decimals or 6 integer
// digits) there is none.
TEST(ReadDecimalRunTest, TextFromTheDigitsEqualsTheFormattedValue) {
  const struct {
    const char* run;
    const char* text;  // empty: not available
  } cases[] = {
      {"-0", "-0.0"},     {"-.50", "-0.5"},      {"5.", "5.0"},   {"007", "7.0"},
      {"0", "0.0"},       {"12.3400", "12.34"},  {"999999.999999999999", "999999.999999999999"},
      {"0000123456.0000001", "123456.0000001"},  {"000000123456.000000000001", ""},  // 24 digits
      {"1234567.5", ""},  {"0.0000000000001", ""},
  };
  for (const auto& c : cases) {
    Real value;
    NcNumberText text;
    const char* runEnd;
    std::string_view run = c.run;
    ASSERT_TRUE(ReadDecimalRun(run.data(), run.data() + run.size(), runEnd, value, &text)) << c.run;
    EXPECT_EQ(text.View(), c.text) << c.run;
  }

  std::mt19937_64 random(12);
  std::uniform_int_distribution<int> digit(0, 9), count(0, 8), decimalCount(0, 13), coin(0, 3);
  int checked = 0;
  for (int i = 0; i < 300000; ++i) {
    std::string run = coin(random) == 0 ? "-" : "";
    int zeros = coin(random);
    run.append(static_cast<size_t>(zeros), '0');
    for (int d = count(random); d > 0; --d) run += static_cast<char>('0' + digit(random));
    int decimals = decimalCount(random);
    if (decimals > 0 || coin(random) == 0) run += '.';
    for (int d = 0; d < decimals; ++d) run += static_cast<char>('0' + (coin(random) == 0 ? 0 : digit(random)));
    Real value;
    NcNumberText text;
    const char* runEnd;
    if (!ReadDecimalRun(run.data(), run.data() + run.size(), runEnd, value, &text)) continue;
    if (text.size == 0) continue;
    ASSERT_EQ(text.View(), FormatNcNumber(value)) << run;
    ++checked;
  }
  EXPECT_GT(checked, 100000);
}

}  // namespace
}  // namespace tessil
