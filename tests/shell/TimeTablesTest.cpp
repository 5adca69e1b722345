/*
 * Checks the two time tables built for display: the estimate table turns each tool line's seconds
 * into minutes and ends with a sum row, and the real-time table lists minutes per tool, labelled
 * with the tool's name.
 */
#include "shell/TimeTables.h"

#include <gtest/gtest.h>

namespace tessil {
namespace {

TEST(TimeTablesTest, EstimateRowsInMinutesWithTheSum) {
  TimeEstimate estimate;
  estimate.Rows[0].RapidS = 6;  // before the first tool line: only in the sum
  estimate.Rows[3] = {.LengthMm = 250, .PlungeS = 0, .FeedS = 90, .RapidS = 30, .DwellS = 3};
  // Two header rows, then one row for each of estimate rows 1 to 64, then the sum, which gives 67
  // rows; estimate row 3 therefore sits at index 4.
  const std::vector<TableRow> rows = EstimateTable(estimate);
  ASSERT_EQ(rows.size(), 2u + 64u + 1u);
  EXPECT_EQ(rows[0][1], "Délky");
  EXPECT_EQ(rows[1][1], " [mm]");
  // Seconds become minutes: 90 s of feed is 1.500, 30 s of rapid is 0.500 and 3 s of dwell is
  // 0.050, so the row totals 2.050.
  EXPECT_EQ(rows[2 + 2], (TableRow{"3", "250.0", "0.000", "1.500", "0.500", "0.050", "2.050"}));
  // The sum also takes row 0's 6 s of rapid: 36 s is 0.600, and the total is 2.150.
  EXPECT_EQ(rows.back(), (TableRow{"Součet", "250.0", "0.000", "1.500", "0.600", "0.050", "2.150"}));
}

TEST(TimeTablesTest, RealTimePerToolWithItsName) {
  std::array<Real, kToolCount> seconds{};
  seconds[0] = 90;
  seconds[11] = 15;
  ToolTable tools;
  tools[11].JmNastroje = "fréza 3";
  const std::vector<TableRow> rows = RealTimeTable(seconds, tools);
  ASSERT_EQ(rows.size(), 65u);
  EXPECT_EQ(rows[0], (TableRow{"T1", "1.500"}));   // "???" is not shown
  EXPECT_EQ(rows[11], (TableRow{"T12 fréza 3", "0.250"}));
  // 90 s plus 15 s is 105 s, which is 1.750 min.
  EXPECT_EQ(rows.back(), (TableRow{"Součet", "1.750"}));
}

}  // namespace
}  // namespace tessil
