/*
 * Checks the plane geometry helpers against tables of hand-worked cases. The cases cover direction
 * angles within a work plane, wrapping of angles into [0, 2π), distances and tolerant point
 * equality. They also cover the centre and radial directions of an arc given by its two ends and a
 * signed sweep. Each row carries its inputs and the expected result, and one loop checks every row
 * with a tolerance near the precision of Real.
 */
#include "drawing/Geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace tessil {
namespace {

constexpr Real kPi = std::numbers::pi_v<Real>;
// Tolerance for angles and lengths of order one; the expected values use L literals so they are
// not first rounded to double.
constexpr Real kEps = 1e-15L;

TEST(GeometryTest, DirectionAngleByQuadrantAndPlane) {
  // Angles run counterclockwise from the plane's first axis towards its second. In XZ the step (0,
  // 4, 1) gives π/2, so Z is the second axis; in YZ the step (5, 0, −1) gives 3π/2. Points that
  // coincide within about 1e-6 in the plane give 0, whatever their other coordinate.
  const struct {
    Vec4 p, q;
    WorkPlane plane;
    Real angle;
  } cases[] = {
      {{0, 0, 0, 0}, {1, 0, 0, 0}, WorkPlane::XY, 0},
      {{0, 0, 0, 0}, {1, 1, 0, 0}, WorkPlane::XY, kPi / 4},
      {{0, 0, 0, 0}, {1, 2, 0, 0}, WorkPlane::XY, std::atan2(2.0L, 1.0L)},  // larger over smaller
      {{0, 0, 0, 0}, {0, 3, 0, 0}, WorkPlane::XY, kPi / 2},
      {{0, 0, 0, 0}, {-1, 1, 0, 0}, WorkPlane::XY, 3 * kPi / 4},
      {{0, 0, 0, 0}, {-2, 0, 0, 0}, WorkPlane::XY, kPi},
      {{0, 0, 0, 0}, {-1, -1, 0, 0}, WorkPlane::XY, 5 * kPi / 4},
      {{0, 0, 0, 0}, {0, -1, 0, 0}, WorkPlane::XY, 3 * kPi / 2},
      {{0, 0, 0, 0}, {2, -1, 0, 0}, WorkPlane::XY, 2 * kPi - std::atan(0.5L)},
      {{5, 5, 0, 0}, {5.0000009L, 4.9999991L, 7, 0}, WorkPlane::XY, 0},  // coincident in the plane
      {{0, 5, 0, 0}, {0, 9, 1, 0}, WorkPlane::XZ, kPi / 2},              // Y does not count
      {{3, 0, 0, 0}, {8, 0, -1, 0}, WorkPlane::YZ, 3 * kPi / 2},         // X does not count
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(DirectionAngle(c.p, c.q, c.plane), c.angle, kEps)
        << c.q.X << " " << c.q.Y << " " << c.q.Z;
  }
}

// Every result must lie in [0, 2π). Values within a few 1e-16 of 0, π/2 or π land on them, a
// far-out input such as 14π + 1 comes back to 1, and NaN becomes 0.
TEST(GeometryTest, NormalizeAngleWrapsAndSnaps) {
  const struct {
    Real in, out;
  } cases[] = {
      {-kPi / 2, 3 * kPi / 2},
      {2 * kPi, 0},
      {5 * kPi / 2, kPi / 2},
      {kPi + 1e-16L, kPi},
      {1e-16L, 0},
      {-1e-16L, 0},
      {kPi / 2 - 5e-16L, kPi / 2},
      {14 * kPi + 1, 1},  // far out: brought back as well
      {std::numeric_limits<Real>::quiet_NaN(), 0},
  };
  for (const auto& c : cases) {
    const Real got = NormalizeAngle(c.in);
    EXPECT_NEAR(got, c.out, 1e-14L) << c.in;
    EXPECT_TRUE(got >= 0 && got < 2 * kPi);
  }
  // Snapped values are exact.
  EXPECT_EQ(NormalizeAngle(kPi + 1e-16L), kPi);
}

// PlaneDistance drops the coordinate off the plane (Z for XY, Y for XZ), so both pairs form the
// 3-4-5 triangle. Distance3D ignores the fourth component. SamePoint accepts 9e-7 per coordinate
// but not 2e-6, and also ignores the fourth component.
TEST(GeometryTest, DistancesAndEquality) {
  EXPECT_EQ(PlaneDistance({0, 0, 9, 0}, {3, 4, -9, 0}, WorkPlane::XY), 5);
  EXPECT_EQ(PlaneDistance({0, 9, 0, 0}, {3, -9, 4, 0}, WorkPlane::XZ), 5);
  EXPECT_NEAR(Distance3D({0, 0, 0, 0}, {1, 2, 2, 7}), 3, kEps);
  EXPECT_TRUE(SamePoint({1, 2, 3, 0}, {1 + 9e-7L, 2 - 9e-7L, 3 + 9e-7L, 45}));
  EXPECT_FALSE(SamePoint({1, 2, 3, 0}, {1, 2, 3 + 2e-6L, 0}));
}

// The sign of the sweep a picks the side. π from (1, 0) to (−1, 0) is the upper half
// counterclockwise and −π the lower half clockwise, both about the origin. For −π/2 from (1, 0) to
// (0, 1) the centre is (1, 1), so the ray to P points along −Y (3π/2) and the ray to Q along −X
// (π).
TEST(GeometryTest, ArcCentreAndRadialDirections) {
  const struct {
    Vec4 p, q;
    Real a;
    Vec4 centre;
    Real toP, toQ;
  } cases[] = {
      {{1, 0, 0, 0}, {-1, 0, 0, 0}, kPi, {0, 0, 0, 0}, 0, kPi},   // upper half, CCW
      {{1, 0, 0, 0}, {-1, 0, 0, 0}, -kPi, {0, 0, 0, 0}, 0, kPi},  // lower half, CW
      {{1, 0, 0, 0}, {0, 1, 0, 0}, kPi / 2, {0, 0, 0, 0}, 0, kPi / 2},
      {{1, 0, 0, 0}, {0, 1, 0, 0}, -kPi / 2, {1, 1, 0, 0}, 3 * kPi / 2, kPi},
      {{1, 0, 0, 0}, {0, -1, 0, 0}, 3 * kPi / 2, {0, 0, 0, 0}, 0, 3 * kPi / 2},  // three quarters
  };
  for (const auto& c : cases) {
    const Vec4 centre = ArcCentre(c.p, c.q, c.a, WorkPlane::XY);
    EXPECT_NEAR(centre.X, c.centre.X, 1e-15L) << c.a;
    EXPECT_NEAR(centre.Y, c.centre.Y, 1e-15L) << c.a;
    const RadialDirections r = ArcRadialDirections(c.p, c.q, c.a, WorkPlane::XY);
    EXPECT_NEAR(r.ToP, c.toP, 1e-15L) << c.a;
    EXPECT_NEAR(r.ToQ, c.toQ, 1e-15L) << c.a;
  }
  // In the XZ plane the centre keeps the point's Y.
  const Vec4 xz = ArcCentre({1, 7, 0, 0}, {-1, 7, 0, 0}, kPi, WorkPlane::XZ);
  EXPECT_NEAR(xz.X, 0, 1e-15L);
  EXPECT_EQ(xz.Y, 7);
  EXPECT_NEAR(xz.Z, 0, 1e-15L);
}

// A zero or tiny sweep, equal ends and a full turn leave no usable chord or radius. The centre is
// expected to fall back to the chord midpoint, X = 1 for (0, 0)–(2, 0), and every result must stay
// finite.
TEST(GeometryTest, DegenerateArcsHaveAFiniteCentre) {
  const struct {
    Vec4 p, q;
    Real a;
  } cases[] = {
      {{0, 0, 0, 0}, {2, 0, 0, 0}, 0},        // no curvature
      {{0, 0, 0, 0}, {2, 0, 0, 0}, 1e-9L},    // next to none
      {{1, 1, 0, 0}, {1, 1, 0, 0}, kPi},      // coincident ends
      {{0, 0, 0, 0}, {2, 0, 0, 0}, 2 * kPi},  // a full turn has no chord
  };
  for (const auto& c : cases) {
    const Vec4 centre = ArcCentre(c.p, c.q, c.a, WorkPlane::XY);
    EXPECT_TRUE(std::isfinite(centre.X) && std::isfinite(centre.Y)) << c.a;
    EXPECT_NEAR(centre.X, (c.p.X + c.q.X) / 2, 1e-15L);
    const RadialDirections r = ArcRadialDirections(c.p, c.q, c.a, WorkPlane::XY);
    EXPECT_TRUE(std::isfinite(r.ToP) && std::isfinite(r.ToQ));
  }
}

}  // namespace
}  // namespace tessil
