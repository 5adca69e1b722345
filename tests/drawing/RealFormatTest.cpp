#include "drawing/RealFormat.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "drawing/NumberParser.h"

namespace tessil {
namespace {

TEST(RealFormatTest, ShortestFormWithoutExponent) {
  const struct {
    Real value;
    const char* text;
  } cases[] = {
      {80, "80"},
      {0.01L, "0.01"},
      {-50, "-50"},
      {2.5L, "2.5"},
      {-0.0L, "0"},           // no "-0"
      {0.00001L, "0.00001"},  // %g would give 1e-05
      {-0.000000123L, "-0.000000123"},
      {1e20L, "100000000000000000000"},
      {123456789012345678.0L, "123456789012346000"},  // 15 significant digits
      {1.0L / 3, "0.333333333333333"},
      {0.1L + 0.2L, "0.3"},  // rounding noise below 15 digits
  };
  for (const auto& c : cases) EXPECT_EQ(FormatReal(c.value), c.text);
}

// What the reader takes from a file prints back identically, so writing a
// file that was read changes nothing.
TEST(RealFormatTest, ValuesReadPrintBackIdentically) {
  const char* texts[] = {"0.1",
                         "0.01",
                         "-5",
                         "1234.5678",
                         "0.000001",
                         "99999999999999.9",
                         "123456789012345",
                         "0.333333333333333",
                         "7.77",
                         "1e-05"};
  for (const char* text : texts) {
    std::optional<Real> value = ParseNumber(text);
    if (!value) continue;  // "1e-05": the chain "1e" - "05", refused
    EXPECT_EQ(FormatReal(*value), text);
  }
  EXPECT_FALSE(ParseNumber("1e-05"));
}

// The GUI runs under the user's locale; a decimal comma there must change
// neither what is written nor what is read.
TEST(RealFormatTest, IndependentOfTheLocale) {
  const char* saved = std::setlocale(LC_NUMERIC, nullptr);
  std::string previous = saved != nullptr ? saved : "C";
  bool switched = false;
  for (const char* name :
       {"cs_CZ.UTF-8", "cs_CZ.utf8", "de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"}) {
    if (std::setlocale(LC_NUMERIC, name) != nullptr) {
      switched = true;
      break;
    }
  }
  if (!switched) GTEST_SKIP() << "no locale with a decimal comma is installed";
  std::string written = FormatReal(2.5L);
  std::optional<Real> read = ParseNumber("2.5");
  std::setlocale(LC_NUMERIC, previous.c_str());
  EXPECT_EQ(written, "2.5");
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, 2.5L);
}

}  // namespace
}  // namespace tessil
