// The engine's arithmetic and readers without a controller: rounding to
// steps, pulse rates, the corner rule, arc chords, the position
// answer and the travel check.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "base/Paths.h"
#include "machine/MotionMath.h"
#include "machine/Position.h"
#include "machine/TravelCheck.h"
#include "nc/NcArc.h"
#include "nc/NcProgram.h"
#include "tests/support/EventLog.h"
#include "tests/support/FakeClock.h"
#include "tests/support/ScriptedOperator.h"
#include "tests/support/TempDir.h"

namespace tessil {
namespace {

constexpr Real kPi = std::numbers::pi_v<Real>;

TEST(MotionMathTest, NearestRoundsHalvesToEvenAndRefusesWhatIsNoStepCount) {
  struct Case {
    Real x;
    std::optional<int64_t> expected;
  } cases[] = {
      {0.5L, 0},  {1.5L, 2},   {2.5L, 2},  {-0.5L, 0}, {-1.5L, -2}, {2.4999L, 2},
      {9.2e18L, 9200000000000000000},                               // still fits 64 bits
      {9.3e18L, std::nullopt},                                      // beyond 2^63
      {-9.3e18L, std::nullopt},
      {std::numeric_limits<Real>::infinity(), std::nullopt},
      {std::numeric_limits<Real>::quiet_NaN(), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(Nearest(c.x), c.expected) << static_cast<double>(c.x);
  EXPECT_EQ(NearestClamped(std::numeric_limits<Real>::quiet_NaN(), 40, 16000), 40);
  EXPECT_EQ(NearestClamped(1e30L, 40, 16000), 16000);
}

TEST(MotionMathTest, StepsCountZDownwardsAndRefuseValuesThatDoNotConvert) {
  AxisScales scales;  // 80, 80, 80 per mm, 10 per degree
  Steps4 steps{7, 7, 7, 7};
  ASSERT_TRUE(MachineToSteps({10, 20.0125L, -5, 36}, scales, steps));
  EXPECT_EQ(steps, (Steps4{800, 1601, 400, 360}));  // 1601: 1600.999...
  EXPECT_EQ(StepsToMachine(steps, scales).Z, -5);
  EXPECT_FALSE(MachineToSteps({1e18L, 0, 0, 0}, scales, steps));
  EXPECT_FALSE(MachineToSteps({0, std::numeric_limits<Real>::quiet_NaN(), 0, 0}, scales, steps));
  EXPECT_EQ(steps, (Steps4{800, 1601, 400, 360}));  // unchanged
}

TEST(MotionMathTest, PulseRateOfTheLeadingAxis) {
  RateLimits limits;  // 80 steps/mm, 40 .. 16000 pulses/s
  limits.MinFeed = 0.5L;
  struct Case {
    const char* what;
    Steps4 delta;
    Real feed;
    int64_t expected;
  } cases[] = {
      {"no steps at all", {0, 0, 0, 0}, 10, 1000},
      {"X alone at 10 mm/s", {800, 0, 0, 0}, 10, 800},
      {"a diagonal: the leading axis gets its share", {800, 600, 0, 0}, 10, 640},
      {"a feed below the minimum is raised to it", {80, 0, 0, 0}, 0, 40},
      {"too fast is limited", {8000, 0, 0, 0}, 1000, 16000},
      {"too slow is limited", {8000, 0, 0, 0}, 0.5L, 40},
      {"Z counts like the others", {0, 0, -1600, 0}, 5, 400},
  };
  for (const Case& c : cases) EXPECT_EQ(PulseRate(c.delta, c.feed, 0, limits), c.expected) << c.what;

  // A move of A alone goes along the arc at the radius of the point.
  AxisScales scales;
  limits.Scales = scales;
  const Real radius = 90 / kPi;  // 90 degrees at this radius are 45 mm
  EXPECT_EQ(PulseRate({0, 0, 0, 900}, 45, radius, limits), 900);
  // With constant velocity the rate is the feed times the leading gearing.
  limits.ConstantVelocity = true;
  EXPECT_EQ(PulseRate({800, 600, 0, 0}, 10, 0, limits), 800);
}

TEST(MotionMathTest, CornerRule) {
  struct Case {
    const char* what;
    Vec4 a, p, b;
    Real limit;
    char letter;
  } cases[] = {
      {"three collinear points", {0, 0}, {10, 0}, {20, 0}, 44, 'C'},
      {"a 90 degree corner with a 10 degree limit", {0, 0}, {10, 0}, {10, 10}, 10, 'L'},
      {"a 30 degree turn under a 44 degree limit", {0, 0}, {10, 0}, {20, 10 * std::tan(kPi / 6)}, 44, 'C'},
      {"a 30 degree turn over a 20 degree limit", {0, 0}, {10, 0}, {20, 10 * std::tan(kPi / 6)}, 20, 'L'},
      {"turning back", {0, 0}, {10, 0}, {0, 0}, 44, 'L'},
      {"P equal to A", {5, 5}, {5, 5}, {9, 9}, 44, 'L'},
      {"P equal to B", {0, 0}, {5, 5}, {5, 5}, 44, 'L'},
      {"Z and A count in the distances", {0, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 1, 1}, 44, 'L'},
  };
  for (const Case& c : cases) EXPECT_EQ(CornerRule(c.a, c.p, c.b, c.limit).Letter, c.letter) << c.what;
  CornerDecision d = CornerRule({0, 0}, {3, 0}, {3, 4}, 44);
  EXPECT_NEAR(static_cast<double>(d.DeviationDeg()), 90, 1e-9);
  EXPECT_EQ(d.AP, 3);
  EXPECT_EQ(d.PB, 4);
  EXPECT_EQ(d.AB, 5);
}

TEST(MotionMathTest, ArcChordsKeepWithinTheTolerance) {
  // r = 10, t = 0.01: the largest chord angle is 2 acos(0.999) = 0.0895 rad;
  // a quarter circle is 17.56 of them: 18 chords.
  ArcPlan quarter = PlanArc(10, 0, 0, 10, false, 0.01L, 1000);
  EXPECT_EQ(quarter.Chords, 18);
  EXPECT_NEAR(static_cast<double>(quarter.Sweep), kPi / 2, 1e-12);
  Real sagitta = quarter.Radius * (1 - std::cos(quarter.ChordAngle / 2));
  EXPECT_LE(sagitta, 0.01L);
  // Clockwise the other way round.
  EXPECT_NEAR(static_cast<double>(PlanArc(10, 0, 0, 10, true, 0.01L, 1000).Sweep), -3 * kPi / 2,
              1e-12);
  // A radius within the tolerance is one chord.
  EXPECT_EQ(PlanArc(0.005L, 0, 0, 0.005L, false, 0.01L, 1000).Chords, 1);
  // A full circle goes all the way round in its own direction.
  EXPECT_NEAR(static_cast<double>(PlanArc(10, 0, 10, 0, false, 0.01L, 1000).Sweep), 2 * kPi, 1e-12);
  EXPECT_NEAR(static_cast<double>(PlanArc(10, 0, 10, 0, true, 0.01L, 1000).Sweep), -2 * kPi, 1e-12);
  // Without tolerance the bound decides.
  EXPECT_EQ(PlanArc(10, 0, 0, 10, false, 0, 300).Chords, 300);

  // Chords in the XZ plane: the third axis (Y) and A follow along, the last
  // chord ends exactly on the end point.
  Vec4 start{20, 0, 0, 0}, end{10, 4, 10, 8}, centre{10, 0, 0, 0};
  ArcPlan plan = PlanArc(10, 0, 0, 10, false, 0.01L, 1000);
  Vec4 half = ChordPoint(plan, start, end, centre, 2, 8);
  EXPECT_NEAR(static_cast<double>(std::hypot(half.X - 10, half.Z)), 10, 1e-12);
  EXPECT_NEAR(static_cast<double>(half.Y), 4.0 * 8 / 18, 1e-12);
  EXPECT_EQ(ChordPoint(plan, start, end, centre, 2, plan.Chords), end);
}

TEST(MotionMathTest, ClockwiseArcInTheXzPlaneGoesDownAsSeenFromPlusY) {
  // G18 G2 X10 Z0 I5 K0 from the origin: the chords pass through Z -5.
  const Vec4 start{0, 0, 0, 0}, end{10, 0, 0, 0}, centre{5, 0, 0, 0};
  Real Vec4::*u = PlaneAxisU(2);
  Real Vec4::*w = PlaneAxisW(2);
  ArcPlan plan = PlanArc(start.*u - centre.*u, start.*w - centre.*w, end.*u - centre.*u,
                         end.*w - centre.*w, true, 0.01L, 1000);
  Real lowest = 0;
  for (int64_t i = 1; i <= plan.Chords; ++i) {
    Vec4 p = ChordPoint(plan, start, end, centre, 2, i);
    EXPECT_LE(p.Z, 1e-12L);
    lowest = std::min(lowest, p.Z);
  }
  EXPECT_LT(lowest, -4.99L);
}

TEST(MotionMathTest, AccelerationParameterIsLimited) {
  EXPECT_EQ(AccelerationParam(200, 80), 16);
  EXPECT_EQ(AccelerationParam(0.001L, 80), 1);
  EXPECT_EQ(AccelerationParam(1e9L, 80), 10000);
}

TEST(PositionAnswerTest, ReadsFourCountsAndTurnsZ) {
  struct Case {
    const char* answer;
    bool hasA;
    bool good;
    Steps4 steps;
  } cases[] = {
      {"0:8000,8000,-800,0", true, true, {8000, 8000, 800, 0}},
      {"8:-1,+2,3,-4", true, true, {-1, 2, -3, -4}},  // an interrupt answer reads the same
      {"0:1,2,3", false, true, {1, 2, -3, 0}},        // no A axis: A is 0
      {"0:1,2,3,9", false, true, {1, 2, -3, 0}},
      {"0:1,2,3", true, false, {}},
      {"0:1,2,x,4", true, false, {}},
      {"0:1,2,3,4,5", true, false, {}},
      {"0:1,,3,4", true, false, {}},
      {"0:99999999999999999999,0,0,0", true, false, {}},
      {"0:0,0,-9223372036854775808,0", true, false, {}},  // no upward twin
      {"0", true, false, {}},
  };
  for (const Case& c : cases) {
    Steps4 steps{5, 5, 5, 5};
    EXPECT_EQ(ParsePositionAnswer(c.answer, c.hasA, steps), c.good) << c.answer;
    EXPECT_EQ(steps, c.good ? c.steps : (Steps4{5, 5, 5, 5})) << c.answer;
  }
}

TEST(TravelCheckTest, DataMustStayWithinTheTravel) {
  // Travel 180 x 120, Z down to -50; work zero at machine (10, 20, -5).
  const TravelSpace space{{180, 120, -50, 360}, {{10, 20, -5, 0}, {}}};
  struct Case {
    const char* what;
    Vec4 min, max;
    bool fits;
  } cases[] = {
      {"inside", {0, 0, -10, 0}, {100, 50, 0, 0}, true},
      {"max X exactly at the limit", {0, 0, -10, 0}, {170, 50, 0, 0}, true},
      {"max X 0.001 beyond", {0, 0, -10, 0}, {170.001L, 50, 0, 0}, false},
      {"min X before the origin", {-10.5L, 0, -10, 0}, {100, 50, 0, 0}, false},
      {"max Y beyond", {0, 0, -10, 0}, {100, 100.5L, 0, 0}, false},
      {"Z above the top", {0, 0, -10, 0}, {100, 50, 5.5L, 0}, false},
      {"Z below the travel", {0, 0, -46, 0}, {100, 50, 0, 0}, false},
      {"Z exactly at the bottom", {0, 0, -45, 0}, {100, 50, 0, 0}, true},
  };
  for (const Case& c : cases) {
    NcExtent extent;
    extent.Valid = true;
    extent.Min = c.min;
    extent.Max = c.max;
    EXPECT_EQ(DataFitsTravel(extent, space), c.fits) << c.what;
  }
  EXPECT_TRUE(DataFitsTravel(NcExtent{}, space));  // nothing to check
}

// A program about to run is checked from where the machine stands: an arc
// as its first motion counts with its whole way, not just its end.
TEST(TravelCheckTest, ProgramIsCheckedFromTheMachinePositionArcsIncluded) {
  testing::TempDir dir;
  Paths paths(dir.Path());
  testing::FakeClock clock;
  testing::ScriptedOperator op;
  TLog log(paths, clock, &op);
  const TravelSpace space{{400, 400, -50, 360}, {}};  // work coordinates are machine ones
  const Vec4 machinePos{50, 100, 0, 0};
  NcProgram program;
  // Clockwise from (50, 100) round (50, 200) to (50, 300): out to X -50.
  program.Append("N1 G2 X50.0 Y300.0 Z0.0 I50.0 J200.0");
  program.Append("N2 G0 X60.0 Y60.0 Z-1.0");
  op.Expect("Strojní dráhy mimo prostor stroje");
  EXPECT_FALSE(CheckProgramInTravel(program, space, machinePos, op, log));
  EXPECT_EQ(testing::LoggedEvents(dir).back(), "Error:Data out of limits");
  // Counter-clockwise the same arc stays inside.
  NcProgram inside;
  inside.Append("N1 G3 X50.0 Y300.0 Z0.0 I50.0 J200.0");
  EXPECT_TRUE(CheckProgramInTravel(inside, space, machinePos, op, log));
}

}  // namespace
}  // namespace tessil
