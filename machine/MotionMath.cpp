/*
 * Converts between machine coordinates and motor steps with checked rounding, and derives a
 * segment's pulse rate, the pass-or-stop decision at a corner, and the chord split of an arc.
 * Nearest and NearestClamped underlie the rest: MachineToSteps rejects a whole position if any
 * axis fails to round, while rates and parameters are clamped instead. PlanArc fixes the chord
 * count and chord angle once, and ChordPoint is then called for each chord index to get that
 * chord's end point.
 */
#include "machine/MotionMath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "nc/NcArc.h"

namespace tessil {

namespace {

constexpr Real kPi = std::numbers::pi_v<Real>;
// Magnitudes from here on do not fit a signed 64-bit count (2^63).
constexpr Real kStepLimit = 9223372036854775807.0L;

Real Square(Real x) { return x * x; }

}  // namespace

std::optional<int64_t> Nearest(Real x) {
  if (!std::isfinite(x)) return std::nullopt;
  // The default rounding mode rounds halves to the even neighbour.
  Real r = std::nearbyint(x);
  // The negated test rejects any magnitude at or above kStepLimit, so the cast below never sees a
  // value outside int64_t. For example, 1e19 gives nullopt.
  if (!(std::fabs(r) < kStepLimit)) return std::nullopt;
  return static_cast<int64_t>(r);
}

int64_t NearestClamped(Real x, int64_t lo, int64_t hi) {
  // The negated comparison sends NaN to lo. Values at or past either bound return before the cast,
  // so only in-range values are rounded. For example, (2.5, 0, 10) gives 2.
  if (!(x >= static_cast<Real>(lo))) return lo;
  if (x >= static_cast<Real>(hi)) return hi;
  return std::clamp<int64_t>(static_cast<int64_t>(std::nearbyint(x)), lo, hi);
}

AxisScales ScalesOf(const MachineParams& params) {
  AxisScales s;
  s.S[0] = params.KrNaMmX;
  s.S[1] = params.KrNaMmY;
  s.S[2] = params.KrNaMmZ;
  s.S[3] = params.KrNaStupen;
  return s;
}

bool MachineToSteps(const Vec4& machine, const AxisScales& scales, Steps4& out) {
  // Z is negated, so with a scale of 80, Z = +1 mm becomes -80 steps.
  const Real values[4] = {machine.X, machine.Y, -machine.Z, machine.A};
  Steps4 steps;
  for (int i = 0; i < 4; ++i) {
    std::optional<int64_t> s = Nearest(values[i] * scales.S[i]);
    if (!s) return false;
    steps[i] = *s;
  }
  // `out` is written only after all four axes have converted.
  out = steps;
  return true;
}

Vec4 StepsToMachine(const Steps4& steps, const AxisScales& scales) {
  auto mm = [&](int i) {
    return scales.S[i] > 0 ? static_cast<Real>(steps[i]) / scales.S[i] : Real(0);
  };
  Real z = mm(2);
  // The zero test keeps a zero Z from coming back as -0.
  return {mm(0), mm(1), z == 0 ? Real(0) : -z, mm(3)};
}

int64_t PulseRate(const Steps4& delta, Real feedMmPerS, Real radiusA, const RateLimits& limits) {
  int lead = 0;
  uint64_t leadSteps = 0;
  for (int i = 0; i < 4; ++i) {
    // Negating in unsigned keeps INT64_MIN from overflowing.
    uint64_t magnitude = delta[i] < 0 ? 0 - static_cast<uint64_t>(delta[i])
                                      : static_cast<uint64_t>(delta[i]);
    if (magnitude > leadSteps) {
      leadSteps = magnitude;
      lead = i;
    }
  }
  if (leadSteps == 0) return 1000;

  Real feed = std::max(feedMmPerS, limits.MinFeed);
  Real rate;
  if (limits.ConstantVelocity) {
    // Only the leading axis's gearing counts here: a feed of 10 mm/s at 80 steps/mm gives 800.
    rate = feed * limits.Scales.S[lead];
  } else {
    auto mm = [&](int i) {
      return limits.Scales.S[i] > 0 ? static_cast<Real>(delta[i]) / limits.Scales.S[i] : Real(0);
    };
    // Degrees of A become arc length at radiusA: 90 degrees at radius 10 gives about 15.7 mm.
    Real arc = mm(3) / 360 * 2 * kPi * radiusA;
    Real length = std::sqrt(Square(mm(0)) + Square(mm(1)) + Square(mm(2)) + Square(arc));
    // Example: delta (800,600,0,0) at 80 steps/mm is 10 mm by 7.5 mm, a length of 12.5. At a feed
    // of 5 that takes 2.5 s, so the rate is 800 / 2.5 = 320.
    Real time = length / feed;
    // No length (an A move on the axis itself) or no time: as fast as allowed.
    rate = time > 0 ? static_cast<Real>(leadSteps) / time : static_cast<Real>(limits.MaxPulse);
  }
  // The upper bound is raised to MinPulse so the range stays non-empty when MaxPulse is lower.
  return NearestClamped(rate, limits.MinPulse, std::max(limits.MinPulse, limits.MaxPulse));
}

// A limit of 30 degrees gives cos 150 degrees, about -0.866.
Real CornerCosLimit(Real limitDeg) { return std::cos((180 - limitDeg) * kPi / 180); }

Real CornerDecision::DeviationDeg() const { return 180 - std::acos(CosPhi) * 180 / kPi; }

CornerDecision CornerRule(const Vec4& a, const Vec4& p, const Vec4& b, Real limitDeg) {
  return CornerRuleCos(a, p, b, CornerCosLimit(limitDeg));
}

CornerDecision CornerRuleCos(const Vec4& a, const Vec4& p, const Vec4& b, Real cosLimit) {
  auto dist2 = [](const Vec4& u, const Vec4& v) {
    return Square(u.X - v.X) + Square(u.Y - v.Y) + Square(u.Z - v.Z) + Square(u.A - v.A);
  };
  CornerDecision d;
  Real ap = dist2(a, p), pb = dist2(p, b), ab = dist2(a, b);
  d.AP = std::sqrt(ap);
  d.PB = std::sqrt(pb);
  d.AB = std::sqrt(ab);
  if (ap == 0 || pb == 0) return d;
  // The law of cosines gives the angle at P. The clamp keeps rounding from pushing the value
  // outside acos's domain.
  d.CosPhi = std::clamp<Real>((ap + pb - ab) / (2 * d.AP * d.PB), -1, 1);
  // A straight path (-1) is below -0.866 and gives 'C'. A right angle (0) keeps 'L'.
  if (cosLimit > d.CosPhi) d.Letter = 'C';
  return d;
}

ArcPlan PlanArc(Real su, Real sw, Real eu, Real ew, bool clockwise, Real tolerance,
                int64_t maxChords) {
  ArcPlan plan;
  const ArcSpan span = ArcSpanOf(su, sw, eu, ew, clockwise);
  plan.Radius = span.Radius;
  plan.StartAngle = span.StartAngle;
  plan.Sweep = span.Sweep;
  // Chords therefore never ends up 0, which keeps ChordAngle's divisor nonzero.
  maxChords = std::max<int64_t>(maxChords, 1);
  // When the radius is no larger than the tolerance, Chords stays 1.
  if (plan.Radius > tolerance && plan.Radius > 0) {
    Real v = (plan.Radius - tolerance) / plan.Radius;
    // This is the widest angle whose chord strays at most `tolerance` from the arc. For r = 10 and
    // tolerance 0.01 it is about 0.0894 rad, so a quarter arc gets floor(17.57) + 1 = 18 chords.
    Real largest = 2 * std::acos(std::clamp<Real>(v, -1, 1));
    Real count = largest > 0 ? std::floor(std::fabs(plan.Sweep) / largest) + 1
                             : static_cast<Real>(maxChords);
    plan.Chords = count < static_cast<Real>(maxChords) ? static_cast<int64_t>(count) : maxChords;
  }
  plan.ChordAngle = plan.Sweep / static_cast<Real>(plan.Chords);
  return plan;
}

Vec4 ChordPoint(const ArcPlan& plan, const Vec4& start, const Vec4& end, const Vec4& centre,
                int plane, int64_t i) {
  // The last index returns `end` itself rather than a computed point.
  if (i >= plan.Chords) return end;
  Real f = static_cast<Real>(i) / static_cast<Real>(plan.Chords);
  Real angle = plan.StartAngle + static_cast<Real>(i) * plan.ChordAngle;
  Vec4 p;
  p.*PlaneAxisU(plane) = centre.*PlaneAxisU(plane) + plan.Radius * std::cos(angle);
  p.*PlaneAxisW(plane) = centre.*PlaneAxisW(plane) + plan.Radius * std::sin(angle);
  Real Vec4::*third = PlaneAxisThird(plane);
  // The third axis, like A, moves in proportion i / Chords, which makes a helix.
  p.*third = start.*third + (end.*third - start.*third) * f;
  p.A = start.A + (end.A - start.A) * f;
  return p;
}

int64_t AccelerationParam(Real acceleration, Real scale) {
  // For example, 500 mm/s² at 80 steps/mm gives 40.
  return NearestClamped(acceleration * scale / 1000, 1, 10000);
}

}  // namespace tessil
