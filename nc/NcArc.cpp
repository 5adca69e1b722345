/*
 * Computes the geometry of G2/G3 arcs. ArcCentre takes the centre from the plane's centre words,
 * and ArcEndOnCircle checks the two radii against ArcRadiusTolerance. ArcSpanOf turns the start
 * and end, measured from the centre, into a radius, a start angle and a signed sweep through
 * ArcSweep.
 */
#include "nc/NcArc.h"

#include <cmath>
#include <numbers>

namespace tessil {

Vec4 ArcCentre(const NcLine& line, const Vec4& start, int plane) {
  Vec4 centre = start;
  for (const char* letter = PlaneCentreLetters(plane); *letter != '\0'; ++letter) {
    const NcLine::Axis word = *letter == 'I' ? NcLine::I : *letter == 'J' ? NcLine::J : NcLine::K;
    if (line.Has[word]) centre.*CentreAxis(*letter) = line.Value[word];
  }
  return centre;
}

Real ArcRadiusTolerance(Real radius) {
  // For example, a 100 mm radius gives max(0.02, 0.05) = 0.05 mm. Below 40 mm, the absolute 0.02
  // mm is the larger.
  return std::fmax(kArcRadiusTolerance, kArcRadiusRelTolerance * std::fabs(radius));
}

bool ArcEndOnCircle(Real startRadius, Real endRadius) {
  // Written so that a value that is not a number fails.
  return std::fabs(startRadius - endRadius) <=
         ArcRadiusTolerance(std::fmax(startRadius, endRadius));
}

Real ArcSweep(Real startAngle, Real endAngle, bool clockwise) {
  constexpr Real kPi = std::numbers::pi_v<Real>;
  Real sweep = endAngle - startAngle;
  // A full turn goes round in the arc's own direction.
  if (std::fabs(sweep) < 1e-6L) return clockwise ? -2 * kPi : 2 * kPi;
  // For example, clockwise from 0 to pi/2 gives pi/2 - 2pi = -3pi/2, so the arc goes the long way
  // round.
  if (clockwise && sweep > 0) sweep -= 2 * kPi;
  if (!clockwise && sweep < 0) sweep += 2 * kPi;
  return sweep;
}

ArcSpan ArcSpanOf(Real su, Real sw, Real eu, Real ew, bool clockwise) {
  ArcSpan span;
  span.Radius = std::sqrt(su * su + sw * sw);
  span.StartAngle = std::atan2(sw, su);
  span.Sweep = ArcSweep(span.StartAngle, std::atan2(ew, eu), clockwise);
  return span;
}

ArcSpan ArcSpanOf(const Vec4& start, const Vec4& end, const Vec4& centre, int plane,
                  bool clockwise) {
  // Start and end are taken relative to the centre along U and W, so atan2 measures angles from U
  // towards W.
  Real Vec4::*u = PlaneAxisU(plane);
  Real Vec4::*w = PlaneAxisW(plane);
  return ArcSpanOf(start.*u - centre.*u, start.*w - centre.*w, end.*u - centre.*u,
                   end.*w - centre.*w, clockwise);
}

}  // namespace tessil
