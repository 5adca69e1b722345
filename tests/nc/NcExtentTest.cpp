#include "nc/NcExtent.h"

#include <gtest/gtest.h>

#include <cmath>

#include "nc/NcProgram.h"

namespace tessil {
namespace {

NcExtent ExtentOf(std::initializer_list<const char*> lines) {
  NcProgram program;
  for (const char* line : lines) program.Append(line);
  return ProgramExtent(program);
}

void ExpectNear(const Vec4& a, const Vec4& b) {
  EXPECT_NEAR(static_cast<double>(a.X), static_cast<double>(b.X), 1e-9);
  EXPECT_NEAR(static_cast<double>(a.Y), static_cast<double>(b.Y), 1e-9);
  EXPECT_NEAR(static_cast<double>(a.Z), static_cast<double>(b.Z), 1e-9);
  EXPECT_NEAR(static_cast<double>(a.A), static_cast<double>(b.A), 1e-9);
}

TEST(NcExtentTest, StartsAtTheFirstFullPointAndFollowsMoves) {
  NcExtent e = ExtentOf({"N1 T1", "N2 G0 X50.0", "N3 G0 X10.0 Y20.0 Z5.0 A0.0", "N4 G1 Z-2.0",
                         "N5 G4 X99.0 ;Prodleva", "N6 G1 X30.0 A90.0", "N7 G0 Y-5.0"});
  ASSERT_TRUE(e.Valid);
  ExpectNear(e.Min, {10, -5, -2, 0});  // the X50 before the full point and the dwell do not count
  ExpectNear(e.Max, {30, 20, 5, 90});
  EXPECT_FALSE(ExtentOf({"N1 T1", "N2 G0 X1.0 Y1.0"}).Valid);
}

TEST(NcExtentTest, ArcsWidenByTheQuarterPointsTheyPass) {
  // Clockwise half circle from (0,0) over the top of the circle around (5,0):
  // it reaches Y 5; the counter-clockwise one below reaches Y -5.
  ExpectNear(ExtentOf({"N1 G0 X0.0 Y0.0 Z0.0", "N2 G2 X10.0 Y0.0 I5.0 J0.0"}).Max, {10, 5, 0, 0});
  ExpectNear(ExtentOf({"N1 G0 X0.0 Y0.0 Z0.0", "N2 G3 X10.0 Y0.0 I5.0 J0.0"}).Min, {0, -5, 0, 0});
  // A full circle as two halves.
  NcExtent full = ExtentOf({"N1 G0 X0.0 Y0.0 Z0.0", "N2 G3 X10.0 Y0.0 Z0.0 I5.0 J0.0 K0.0",
                            "N3 G3 X0.0 Y0.0 Z0.0 I5.0 J0.0 K0.0"});
  ExpectNear(full.Min, {0, -5, 0, 0});
  ExpectNear(full.Max, {10, 5, 0, 0});
  // A full circle in one line goes all the way round, clockwise too.
  NcExtent round = ExtentOf({"N1 G0 X0.0 Y0.0 Z0.0", "N2 G2 X0.0 Y0.0 I5.0 J0.0"});
  ExpectNear(round.Min, {0, -5, 0, 0});
  ExpectNear(round.Max, {10, 5, 0, 0});
  // In the XZ plane the bulge is in Z; seen from +Y a clockwise arc from
  // X0 to X10 goes down.
  NcExtent xz = ExtentOf({"N1 G18", "N2 G0 X0.0 Y0.0 Z0.0", "N3 G2 X10.0 Z0.0 I5.0 K0.0"});
  ExpectNear(xz.Min, {0, 0, -5, 0});
  ExpectNear(xz.Max, {10, 0, 0, 0});
}

// From where the machine stands, the first motion counts, an arc with its
// whole way: the extent the travel check holds against the machine.
TEST(NcExtentTest, FromTheStartEveryMotionCountsTheFirstArcToo) {
  NcProgram program;
  for (const char* line : {"N1 G2 X-200.0 Y0.0 Z0.0 I-100.0 J0.0", "N2 G0 X10.0 Y10.0 Z-1.0"})
    program.Append(line);
  // Clockwise from (0, 0) round (-100, 0): down to Y -100 on the way.
  NcExtent e = ProgramExtent(program, {0, 0, 0, 0});
  ASSERT_TRUE(e.Valid);
  ExpectNear(e.Min, {-200, -100, -1, 0});
  ExpectNear(e.Max, {10, 10, 0, 0});
  // Axes a line does not give stay where the machine is.
  NcProgram partial;
  partial.Append("N1 G1 X5.0");
  e = ProgramExtent(partial, {1, 2, 3, 4});
  ExpectNear(e.Min, {5, 2, 3, 4});
  ExpectNear(e.Max, {5, 2, 3, 4});
  EXPECT_FALSE(ProgramExtent(NcProgram(), {1, 2, 3, 4}).Valid);
}

}  // namespace
}  // namespace tessil
