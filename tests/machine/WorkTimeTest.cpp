// The work-time record: its format, the short run that leaves none, and the
// status bar's text.

#include <gtest/gtest.h>

#include "machine/WorkTime.h"
#include "tests/support/TempDir.h"

namespace tessil {
namespace {

const LocalTime kNow{2026, 3, 5, 7, 4, 9};

TEST(WorkTimeTest, ToolsSevenAndTwelveLineUp) {
  ToolTimes times{};
  times[6] = 90;      // T7: 1.5 min
  times[11] = 754.5;  // T12: 12.575 min
  times[20] = 1e-7;   // T21: not used
  EXPECT_EQ(
      WorkTimeRecord("Priruba", kNow, times),
      (std::vector<std::string>{"", "Soubor: Priruba Date: 5.3.2026 Time: 7:04:09",
                                "T7     1.500 minut", "T12   12.575 minut", "Sum   14.075 minut"}));
}

TEST(WorkTimeTest, RecordsOnlyRunsOfAMoment) {
  struct Case {
    const char* what;
    Real seconds;  // of tool 1
    size_t lines;
  } cases[] = {
      {"a few hundredths of a second", 0.05L, 0},
      {"just under 0.001 min", 0.0599L, 0},
      {"one tool", 0.06L, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ToolTimes times{};
    times[0] = c.seconds;
    EXPECT_EQ(WorkTimeRecord("X", kNow, times).size(), c.lines);
  }
  // Nothing to append: no file.
  testing::TempDir dir;
  Paths paths(dir.Path());
  EXPECT_FALSE(AppendWorkTime(paths, {}));
  EXPECT_FALSE(std::filesystem::exists(dir / kWorkTimeFileName));
}

TEST(WorkTimeTest, PeriodsAddUpAndTextsReadAsTheStatusBarShowsThem) {
  ToolTimes times{};
  AddToolPeriod(times, 7, 10, 70);
  AddToolPeriod(times, 7, 100, 130);
  AddToolPeriod(times, 65, 0, 10);  // no such tool
  AddToolPeriod(times, 3, 50, 40);  // a clock that went back adds nothing
  EXPECT_EQ(times[6], 90);
  EXPECT_EQ(times[2], 0);
  EXPECT_EQ(MinutesText(-0.0001L), "0.000");
  EXPECT_EQ(MinutesText(123.4567L), "123.457");
  EXPECT_EQ(RunTimesText(1.5L, 2, 3.25L, 10),
            "1.500minut (z 2.000minut) 3.250minut (z 10.000minut) ");
}

}  // namespace
}  // namespace tessil
