#include "nc/NcArc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "nc/NcLine.h"

namespace tessil {
namespace {

constexpr Real kPi = std::numbers::pi_v<Real>;

// Every plane is seen from the positive end of the axis across it: G17 from
// +Z, G18 from +Y, G19 from +X. Clockwise there is what G2 cuts; CAM output
// of XZ profiles (a ball end mill going down into the part) relies on it.
TEST(NcArcTest, EachPlaneTurnsAsSeenFromThePositiveEndOfItsNormal) {
  const struct {
    const char* what;
    int plane;
    const char* line;  // from the origin
    Vec4 middle;       // the point half way along the arc
    Real sweep;        // its magnitude, rad
  } cases[] = {
      {"G17 G2 half circle passes over +Y", 1, "G2 X10.0 Y0.0 I5.0 J0.0", {5, 5, 0, 0}, kPi},
      {"G17 G3 half circle passes under", 1, "G3 X10.0 Y0.0 I5.0 J0.0", {5, -5, 0, 0}, kPi},
      {"G18 G2 half circle goes down in Z", 2, "G2 X10.0 Z0.0 I5.0 K0.0", {5, 0, -5, 0}, kPi},
      {"G18 G3 half circle goes up in Z", 2, "G3 X10.0 Z0.0 I5.0 K0.0", {5, 0, 5, 0}, kPi},
      {"G18 G2 quarter stays a quarter",
       2,
       "G2 X5.0 Z-5.0 I5.0 K0.0",
       {5 - 5 * std::sqrt(0.5L), 0, -5 * std::sqrt(0.5L), 0},
       kPi / 2},
      {"G19 G2 half circle goes up in Z", 3, "G2 Y10.0 Z0.0 J5.0 K0.0", {0, 5, 5, 0}, kPi},
      {"G19 G3 half circle goes down in Z", 3, "G3 Y10.0 Z0.0 J5.0 K0.0", {0, 5, -5, 0}, kPi},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const NcLine line = ParseNcLine(c.line);
    const Vec4 start;
    const Vec4 end = line.Moved(start);
    const Vec4 centre = ArcCentre(line, start, c.plane);
    const ArcSpan span = ArcSpanOf(start, end, centre, c.plane, line.HasG(2));
    EXPECT_NEAR(static_cast<double>(std::fabs(span.Sweep)), static_cast<double>(c.sweep), 1e-12);
    Vec4 middle = start;
    const Real angle = span.StartAngle + span.Sweep / 2;
    middle.*PlaneAxisU(c.plane) = centre.*PlaneAxisU(c.plane) + span.Radius * std::cos(angle);
    middle.*PlaneAxisW(c.plane) = centre.*PlaneAxisW(c.plane) + span.Radius * std::sin(angle);
    EXPECT_NEAR(static_cast<double>(middle.X), static_cast<double>(c.middle.X), 1e-12);
    EXPECT_NEAR(static_cast<double>(middle.Y), static_cast<double>(c.middle.Y), 1e-12);
    EXPECT_NEAR(static_cast<double>(middle.Z), static_cast<double>(c.middle.Z), 1e-12);
  }
}

}  // namespace
}  // namespace tessil
