/*
 * Geometry on the two coordinates of a work plane. PlaneU and PlaneV select them, and the
 * distance, direction and arc functions work on those alone. WithPlane writes a result back into a
 * copy of the first point, so the coordinate outside the plane comes from p. Directions from
 * DirectionAngle and the arc functions pass through NormalizeAngle, so quarter turns compare
 * exactly.
 */
#include "drawing/Geometry.h"

#include <cmath>
#include <numbers>

namespace tessil {

namespace {
constexpr Real kPi = std::numbers::pi_v<Real>;
constexpr Real kTwoPi = 2 * kPi;
constexpr Real kSnap = 1e-15L;    // rad
constexpr Real kNoCurve = 1e-6L;  // rad: an arc this flat is a straight segment

// Only the plane's two coordinates are overwritten; every other field keeps the value from `base`.
Vec4 WithPlane(const Vec4& base, Real u, Real v, WorkPlane plane) {
  Vec4 r = base;
  switch (plane) {
    case WorkPlane::XY:
      r.X = u;
      r.Y = v;
      break;
    case WorkPlane::XZ:
      r.X = u;
      r.Z = v;
      break;
    case WorkPlane::YZ:
      r.Y = u;
      r.Z = v;
      break;
  }
  return r;
}
}  // namespace

Real PlaneU(const Vec4& p, WorkPlane plane) {
  return plane == WorkPlane::YZ ? p.Y : p.X;
}
Real PlaneV(const Vec4& p, WorkPlane plane) {
  return plane == WorkPlane::XY ? p.Y : p.Z;
}

Real NormalizeAngle(Real angle) {
  if (!std::isfinite(angle)) return 0;
  // Within [-2 pi, 4 pi) one addition or subtraction below is enough; fmod keeps the sign, and the
  // branch below lifts a negative remainder.
  if (angle < -kTwoPi || angle >= 2 * kTwoPi) angle = std::fmod(angle, kTwoPi);
  if (angle < 0) {
    angle += kTwoPi;
  } else if (angle >= kTwoPi) {
    angle -= kTwoPi;
  }
  const Real quarters[] = {0, kPi / 2, kPi, 3 * kPi / 2};
  for (Real q : quarters) {
    if (std::fabs(angle - q) <= kSnap) return q;
  }
  // Also catches a sum that rounds up to exactly 2 pi after lifting a small negative angle.
  if (std::fabs(angle - kTwoPi) <= kSnap || angle >= kTwoPi) return 0;
  return angle;
}

Real DirectionAngle(const Vec4& p, const Vec4& q, WorkPlane plane) {
  const Real du = PlaneU(q, plane) - PlaneU(p, plane);
  const Real dv = PlaneV(q, plane) - PlaneV(p, plane);
  const Real au = std::fabs(du);
  const Real av = std::fabs(dv);
  if (au <= kPointTolerance && av <= kPointTolerance) return 0;
  // The smaller over the larger keeps the ratio within [0, 1].
  const Real a = au >= av ? std::atan(av / au) : kPi / 2 - std::atan(au / av);
  Real angle;
  if (du >= 0) {
    // Example: du = 1 and dv = 1 give pi/4; du = -1 and dv = 1 give 3 pi/4.
    angle = dv >= 0 ? a : kTwoPi - a;
  } else {
    angle = dv >= 0 ? kPi - a : kPi + a;
  }
  return NormalizeAngle(angle);
}

Real PlaneDistance(const Vec4& p, const Vec4& q, WorkPlane plane) {
  return std::hypot(PlaneU(q, plane) - PlaneU(p, plane), PlaneV(q, plane) - PlaneV(p, plane));
}

Real Distance3D(const Vec4& p, const Vec4& q) {
  const Real dx = q.X - p.X, dy = q.Y - p.Y, dz = q.Z - p.Z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool SamePoint(const Vec4& p, const Vec4& q) {
  return std::fabs(p.X - q.X) <= kPointTolerance && std::fabs(p.Y - q.Y) <= kPointTolerance &&
         std::fabs(p.Z - q.Z) <= kPointTolerance;
}

Vec4 ArcCentre(const Vec4& p, const Vec4& q, Real a, WorkPlane plane) {
  const Real chord = PlaneDistance(p, q, plane);
  const Real half = std::fabs(a) / 2;
  const Real s = std::sin(half);
  const Real pu = PlaneU(p, plane), pv = PlaneV(p, plane);
  // The negated test also catches a NaN sine. A = 2 pi makes sin(pi) nearly 0, giving the
  // midpoint.
  if (chord <= kPointTolerance || std::fabs(a) <= kNoCurve || !(s > 1e-12L)) {
    return WithPlane(p, (pu + PlaneU(q, plane)) / 2, (pv + PlaneV(q, plane)) / 2, plane);
  }
  // Example: chord 2 and a = pi give radius 1 and turn 0, so the centre lies 1 along the chord, at
  // its midpoint.
  const Real radius = chord / (2 * s);
  const Real turn = (kPi - std::fabs(a)) / 2;
  const Real chordDir = DirectionAngle(p, q, plane);
  const Real dir = a > 0 ? chordDir + turn : chordDir - turn;
  return WithPlane(p, pu + radius * std::cos(dir), pv + radius * std::sin(dir), plane);
}

RadialDirections ArcRadialDirections(const Vec4& p, const Vec4& q, Real a, WorkPlane plane) {
  const Real chordDir = DirectionAngle(p, q, plane);
  RadialDirections r;
  if (a > 0) {
    // Example: p (0,0), q (2,0), a = pi/2 give the centre (1,1), ToP = 5 pi/4 and ToQ = 7 pi/4.
    r.ToP = NormalizeAngle(chordDir - (a + kPi) / 2);
    r.ToQ = NormalizeAngle(chordDir + (a - kPi) / 2);
  } else {
    r.ToP = NormalizeAngle(chordDir - (a - kPi) / 2);
    r.ToQ = NormalizeAngle(chordDir + (a + kPi) / 2);
  }
  return r;
}

}  // namespace tessil
